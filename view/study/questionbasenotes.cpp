// The notes of a krecord cut into what the panels show. The notes are HTML in
// the house format: a mnemonic division and an example-sentence division,
// each opening with a fixed element id, each with a heading the panels drop.

#include "questionbase.h"

#include "vekbases.h"
#include "vekrecords.h"

#include <QRegExp>

namespace {

const QString kMmethodDiv = QStringLiteral("<div id=\"notes_mmethod\">");
const QString kSamplesDiv = QStringLiteral("<div id=\"notes_samples\">");
const QString kBriefStyle = QStringLiteral(
    "<style type=\"text/css\">#notes_mmethod p{line-height:1.2em; margin-top:0px;"
    "margin-bottom:10px;}#notes_samples p{line-height:1.2em; margin-top:0px;"
    "margin-bottom:0px;}</style>");

// QRegExp keeps the shortest-match mode these patterns were written for, with
// "." matching line feeds as well.
QRegExp minimal(const QString &pattern)
{
    QRegExp re(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    re.setMinimal(true);
    return re;
}

QRegExp insensitive(const QString &pattern)
{
    return QRegExp(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
}

// Drops the heading line of the mnemonic and the heading paragraph of the
// samples.
QString strip(QString text)
{
    static const QRegExp firstLine = minimal(QStringLiteral("<div id=\"notes_mmethod\"><p>.*<br>"));
    static const QRegExp firstParagraph =
        minimal(QStringLiteral("<div id=\"notes_samples\"><p>.*</p>"));
    text.replace(firstLine, kMmethodDiv + QStringLiteral("<p>"));
    text.replace(firstParagraph, kSamplesDiv);
    return text;
}

const QRegExp &paragraphStart()
{
    static const QRegExp re = insensitive(QStringLiteral("<\\ ?p\\ ?>"));
    return re;
}

} // namespace

bool QuestionBase::referencesDictionary() const
{
    if (kbaseId.isEmpty() || bookId.isEmpty())
        return false;
    const QString dictBook = VeKbases::instance()->kbaseById(kbaseId).dict_bkid;
    return !dictBook.isEmpty() && bookId != dictBook;
}

QString QuestionBase::referencedNotes() const
{
    return VeKrecords::instance()->krecordByMongoId(refId).notes;
}

QString QuestionBase::extendNotes() const
{
    QString result = notes;
    if (referencesDictionary()) {
        if (!result.isEmpty())
            result += QStringLiteral("<br>");
        result += strip(referencedNotes());
    }
    return result;
}

QString QuestionBase::strippedNotes() const
{
    QString text = notes.isEmpty() ? notes : strip(notes);
    if (referencesDictionary())
        text += strip(referencedNotes());
    return text;
}

QString QuestionBase::samples(bool markSite) const
{
    const QString text = strippedNotes();
    const int at = text.indexOf(kSamplesDiv);
    QString result = at < 0 ? QString() : text.mid(at);
    if (!markSite || result.isEmpty())
        return result;

    // In every list item the last plain paragraph before its end names the
    // source of the sentence.
    QRegExp itemEnd = insensitive(QStringLiteral("<\\ ?/li\\ ?>"));
    QRegExp pStart = paragraphStart();
    int i = itemEnd.indexIn(result);
    while (i != -1) {
        const int before = result.length();
        const int j = pStart.lastIndexIn(result, i);
        if (j != -1) {
            const int k = result.indexOf(QLatin1Char('>'), j);
            result.replace(j, k - j + 1, QStringLiteral("<p class=\"site\">"));
        }
        i = itemEnd.indexIn(result, i + (result.length() - before) + 1);
    }
    return result;
}

QString QuestionBase::mmethod() const
{
    QString text = strippedNotes();
    if (!text.contains(kMmethodDiv))
        return QString();
    const int at = text.indexOf(kSamplesDiv);
    if (at >= 0)
        text.truncate(at);
    while (text.endsWith(QLatin1String("<br>"), Qt::CaseInsensitive))
        text.chop(4);
    return text;
}

QString QuestionBase::mmethodAndFirstSample() const
{
    const QString m = mmethod();
    QString s = samples(false);
    QString result = m;
    if (!s.isEmpty()) {
        const int a = s.indexOf(QLatin1String("<p>"));
        const int b = s.indexOf(QLatin1String("</li>"));
        if (a != -1 && b != -1) {
            s = b < a ? s.mid(a) : s.mid(a, b - a);
            QRegExp pStart = paragraphStart();
            const int p = pStart.lastIndexIn(s);
            if (p != -1) {
                const QRegExp siteLike = insensitive(QStringLiteral(".*\\.[a-z]{2,6}"));
                if (siteLike.indexIn(s.mid(p)) != -1)
                    s.truncate(p);
            }
            result = m + kSamplesDiv + s + QStringLiteral("</div>");
        }
    }
    if (!result.isEmpty())
        result.prepend(kBriefStyle);
    return result;
}
