#include "vejson.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// One member of an object still open: where it starts (its name's opening
// quote) and its name as written, between the quotes.
struct Member
{
    int start;
    int nameFrom;
    int nameTo;
    bool escaped;
};

struct Frame
{
    bool object;
    int firstMember;
};

using Cuts = std::vector<std::pair<int, int>>;

// The offset of the closing quote of the string opened at `from`, or -1.
int stringEnd(const char *p, int n, int from, bool *escaped)
{
    for (int i = from + 1; i < n; ++i) {
        if (p[i] == '\\') {
            *escaped = true;
            ++i;
        } else if (p[i] == '"') {
            return i;
        }
    }
    return -1;
}

QByteArray nameOf(const QByteArray &text, const Member &m)
{
    if (!m.escaped)
        return QByteArray::fromRawData(text.constData() + m.nameFrom, m.nameTo - m.nameFrom);
    // Qt reads the escapes itself, from an array of one string: no object, so
    // nothing is dropped there.
    const QByteArray quoted = '[' + text.mid(m.nameFrom - 1, m.nameTo - m.nameFrom + 2) + ']';
    return QJsonDocument::fromJson(quoted).array().at(0).toString().toUtf8();
}

bool sameRawName(const char *p, const Member &a, const Member &b)
{
    const int length = a.nameTo - a.nameFrom;
    return length == b.nameTo - b.nameFrom &&
           std::memcmp(p + a.nameFrom, p + b.nameFrom, size_t(length)) == 0;
}

// The object whose members are members[first..] has just closed: every member
// whose name comes again later is cut, up to the start of the member after it
// (so its comma goes with it).
void cutRepeated(const QByteArray &text, const std::vector<Member> &members, int first, Cuts &cuts)
{
    const int end = int(members.size());
    if (end - first < 2)
        return;
    const bool plain = end - first <= 16 &&
                       std::none_of(members.begin() + first, members.end(),
                                    [](const Member &m) { return m.escaped; });
    if (plain) {
        const char *p = text.constData();
        for (int i = first; i < end - 1; ++i) {
            for (int j = i + 1; j < end; ++j) {
                if (sameRawName(p, members[i], members[j])) {
                    cuts.emplace_back(members[i].start, members[i + 1].start);
                    break;
                }
            }
        }
        return;
    }
    QSet<QByteArray> later;
    for (int i = end - 1; i >= first; --i) {
        const QByteArray name = nameOf(text, members[i]);
        if (later.contains(name))
            cuts.emplace_back(members[i].start, members[i + 1].start);
        else
            later.insert(name);
    }
}

} // namespace

QByteArray VeJson::withoutRepeatedNames(const QByteArray &text)
{
    const char *p = text.constData();
    const int n = text.size();
    if (!std::memchr(p, '{', size_t(n)))
        return text;
    std::vector<Frame> frames;
    std::vector<Member> members;
    Cuts cuts;
    bool wantName = false;
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '"') {
            bool escaped = false;
            const int end = stringEnd(p, n, i, &escaped);
            if (end < 0)
                break;
            if (wantName) {
                members.push_back({i, i + 1, end, escaped});
                wantName = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            frames.push_back({c == '{', int(members.size())});
            wantName = c == '{';
        } else if (c == ',') {
            wantName = !frames.empty() && frames.back().object;
        } else if (c == '}' || c == ']') {
            // Brackets that do not match: Qt refuses the text from here on.
            if (frames.empty() || frames.back().object != (c == '}'))
                break;
            if (c == '}')
                cutRepeated(text, members, frames.back().firstMember, cuts);
            members.resize(size_t(frames.back().firstMember));
            frames.pop_back();
            wantName = false;
        }
    }
    if (cuts.empty())
        return text;
    // An inner object's cuts come first but may lie inside an outer cut.
    std::sort(cuts.begin(), cuts.end());
    QByteArray out;
    out.reserve(n);
    int from = 0;
    for (const auto &cut : cuts) {
        if (cut.first < from)
            continue;
        out.append(p + from, cut.first - from);
        from = cut.second;
    }
    out.append(p + from, n - from);
    return out;
}

QJsonDocument VeJson::parse(const QByteArray &text, QJsonParseError *error)
{
    return QJsonDocument::fromJson(withoutRepeatedNames(text), error);
}
