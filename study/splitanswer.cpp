/*
 * Cuts an answer text into meanings and hands back a random choice of them. splitAnswer() lets
 * splitAnswer_internal() cut the text with a bracket depth counter, then draws pieces without
 * putting them back; only with `all` does each go through cleanAnswerMeaning(). The bracket
 * patterns are built once and shared.
 */
#include "splitanswer.h"

#include "verandom.h"

#include <QRegExp>

namespace {

bool isSeparator(QChar c)
{
    const ushort u = c.unicode();
    return u == ',' || u == ';' || u == 0xFF0C || u == 0xFF1B;
}

bool isOpening(QChar c)
{
    const ushort u = c.unicode();
    return u == '(' || u == '[' || u == '{' || u == 0xFF08 || u == 0x3010 || u == 0xFF5B;
}

bool isClosing(QChar c)
{
    const ushort u = c.unicode();
    return u == ')' || u == ']' || u == '}' || u == 0xFF09 || u == 0x3011 || u == 0xFF5D;
}

// Minimal matching makes "[a] b [c]" lose "[a]" first instead of the whole
// text; QRegularExpression has no switch for that, QRegExp does.
QRegExp makeBracketExpression(const char *pattern)
{
    // The pattern arrives as Latin-1, which cannot hold these brackets, so they are filled in: %1
    // and %2 are one pair, %3 and %4 the other.
    QRegExp re(QString::fromLatin1(pattern)
                   .arg(QChar(0x3010))
                   .arg(QChar(0x3011))
                   .arg(QChar(0xFF5B))
                   .arg(QChar(0xFF5D)),
               Qt::CaseSensitive, QRegExp::RegExp);
    re.setMinimal(true);
    return re;
}

const QRegExp &leftReg()
{
    static const QRegExp re = makeBracketExpression("^\\[.*\\]|^\\(.*\\)|^<.*>|^%1.*%2|^%3.*%4");
    return re;
}

const QRegExp &rightReg()
{
    static const QRegExp re = makeBracketExpression("\\[.*\\]$|\\(.*\\)$|<.*>$|%1.*%2$|%3.*%4$");
    return re;
}

} // namespace

QStringList splitAnswer_internal(QString text)
{
    QStringList pieces;
    // One counter serves all bracket kinds, so kinds are not matched against each other: "(a, b],
    // c" is cut only at the second comma.
    int depth = 0;
    int start = 0;
    const int length = text.size();
    for (int i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        if (depth == 0 && isSeparator(c)) {
            if (i <= start)
                continue; // a leading separator stays with the next piece
            const QString piece = text.mid(start, i - start);
            // A ";" may close a character entity such as "&amp;".
            if (c == QLatin1Char(';') && piece.contains(QLatin1Char('&')))
                continue;
            pieces.append(piece);
            start = i + 1;
        } else if (isOpening(c)) {
            ++depth;
        } else if (isClosing(c)) {
            --depth;
        }
    }
    // After a closing separator start equals the length, so no empty piece is added.
    if (start < length)
        pieces.append(text.mid(start));
    return pieces;
}

QString cleanAnswerMeaning(const QString &meaning)
{
    QString piece = meaning;
    // Numbering ("1.") and abbreviations ("n.", "vt.") end in a dot and are
    // written in Latin characters; a dot after Chinese text is part of it.
    for (;;) {
        // Each round drops at least the dot, so the loop ends: "1. n. apple" becomes " n. apple",
        // then " apple".
        const int dot = piece.indexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        bool prefix = true;
        for (int i = 0; i < dot; ++i) {
            if (piece.at(i).unicode() > 0x100) {
                prefix = false;
                break;
            }
        }
        if (!prefix)
            break;
        piece = piece.mid(dot + 1);
    }
    piece = piece.trimmed();

    // A copy, because a QRegExp keeps its last match in the object.
    QRegExp left = leftReg();
    while (!piece.isEmpty() && left.indexIn(piece) == 0 && left.matchedLength() > 0)
        piece = piece.mid(left.matchedLength());
    piece = piece.trimmed();

    QRegExp right = rightReg();
    for (;;) {
        const int at = right.indexIn(piece);
        if (at <= 0 || right.matchedLength() <= 0)
            break;
        // The match reaches the end of the text, so chopping its length removes just what matched:
        // "apple (fruit)" loses 7 characters.
        piece.chop(right.matchedLength());
    }
    return piece.trimmed();
}

QString splitAnswer(const QString &text, int index, bool all)
{
    Q_UNUSED(index)
    QStringList parts = splitAnswer_internal(text);
    QString result;
    QStringList collected;
    // takeAt() removes what it draws, so no piece comes twice; an empty piece still uses up one of
    // the five draws.
    for (int draw = 0; draw < 5 && !parts.isEmpty(); ++draw) {
        const int r = VeRandom::bounded(parts.size());
        const QString piece = parts.takeAt(r).trimmed();
        if (!all) {
            if (!piece.isEmpty()) {
                result = piece;
                break;
            }
            continue;
        }
        const QString cleaned = cleanAnswerMeaning(piece);
        if (!cleaned.isEmpty())
            collected.append(cleaned);
    }
    if (all) {
        // Equal meanings can stand in separate pieces, as in "red; n. red".
        collected.removeDuplicates();
        result = collected.join(QStringLiteral(", "));
    }
    if (result.isEmpty())
        result = text;
    return result;
}
