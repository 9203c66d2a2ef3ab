/*
 * Checks how an answer text is cut into meanings, in three stages: splitAnswer_internal() finds
 * the pieces, cleanAnswerMeaning() strips one piece, and splitAnswer() builds on both to give
 * either one meaning or a joined list. The first two have fixed results and are compared exactly.
 * The last one picks at random, so its tests repeat the call and check what must hold for every
 * pick. init() seeds the generator so that a failure can be repeated.
 */
#include "splitanswer.h"
#include "vetestmain.h"

#include "verandom.h"

#include <QSet>

namespace {

// Builds full-width marks from their code, as in print they are hard to tell from the ASCII ones.
QString fw(ushort code)
{
    return QString(QChar(code));
}

// As a set the meanings compare equal in any order. Doubles vanish here too, so a test that cares
// about them must also count the list.
QSet<QString> meaningsOf(const QString &joined)
{
    const QStringList list = joined.split(QStringLiteral(", "));
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

class TestSplitAnswer : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so the picks in one do not depend on how
    // many were made before it.
    void init() { VeRandom::seed(7); }

    void internal_data();
    void internal();
    void cleaned_data();
    void cleaned();
    void oneMeaning_data();
    void oneMeaning();
    void allModeCleansAndDeduplicates();
    void allModeTakesAtMostFive();
};

// The expected pieces keep their blanks, as in " b", because splitting does not trim.
void TestSplitAnswer::internal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");

    // No pieces at all, not one empty piece.
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("brackets keep separators")
        << "a, b (c, d); e" << QStringList{"a", " b (c, d)", " e"};
    QTest::newRow("all three ASCII bracket kinds")
        << "x [1, 2], y {3; 4}" << QStringList{"x [1, 2]", " y {3; 4}"};
    // A separator ends a piece only when the piece already has text. The second comma finds
    // nothing before it and so becomes the start of the next piece; the leading comma in the row
    // below does the same.
    QTest::newRow("double separator") << "a,,b" << QStringList{"a", ",b"};
    QTest::newRow("leading separator") << ",x" << QStringList{",x"};
    QTest::newRow("trailing separator") << "a," << QStringList{"a"};
    // The semicolons that close the entities must not split, and here even the one after them
    // leaves the text whole.
    QTest::newRow("semicolon after an entity") << "&lt;b&gt;; c" << QStringList{"&lt;b&gt;; c"};
    // The comma ends the piece that holds the entity, and from there on a semicolon splits again.
    QTest::newRow("comma still splits after an entity")
        << "&lt;b, c; d" << QStringList{"&lt;b", " c", " d"};
    QTest::newRow("plain semicolon") << "a; b" << QStringList{"a", " b"};
    // A closing bracket that was never opened keeps the rest of the text in one piece, commas
    // included.
    QTest::newRow("unbalanced closing bracket stops splitting")
        << "a), b, c" << QStringList{"a), b, c"};
    QTest::newRow("full-width separators")
        << QString("甲") + fw(0xFF0C) + "乙" + fw(0xFF1B) + "丙" << QStringList{"甲", "乙", "丙"};
    QTest::newRow("full-width parentheses")
        << QString("甲") + fw(0xFF08) + "乙" + fw(0xFF0C) + "丙" + fw(0xFF09)
        << QStringList{QString("甲") + fw(0xFF08) + "乙" + fw(0xFF0C) + "丙" + fw(0xFF09)};
    QTest::newRow("full-width square and curly brackets")
        << fw(0x3010) + "a,b" + fw(0x3011) + "," + fw(0xFF5B) + "c;d" + fw(0xFF5D)
        << QStringList{fw(0x3010) + "a,b" + fw(0x3011), fw(0xFF5B) + "c;d" + fw(0xFF5D)};
}

void TestSplitAnswer::internal()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(splitAnswer_internal(text), pieces);
}

void TestSplitAnswer::cleaned_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("meaning");

    QTest::newRow("numbering and abbreviation") << "1. n. apple"
                                                << "apple";
    // The dot ends an abbreviation only after Latin letters: "vt." is cut here, while the Chinese
    // word before the dot in the next row stays.
    QTest::newRow("abbreviation before Chinese") << QString("vt.苹果") << QString("苹果");
    QTest::newRow("dot after Chinese stays") << QString("苹果.树") << QString("苹果.树");
    QTest::newRow("leading group") << "(fruit) pear"
                                   << "pear";
    QTest::newRow("two leading groups") << "[a](b) pear"
                                        << "pear";
    // The blanks are trimmed once, after the leading groups are cut.
    QTest::newRow("blank between leading groups") << "[a] (b) pear"
                                                  << "(b) pear";
    QTest::newRow("trailing group") << "pear [rare]"
                                    << "pear";
    // The angle brackets are treated as a leading group, not as markup, so only the first one goes
    // and the closing tag in the middle stays.
    QTest::newRow("angle brackets") << "<i>x</i> y"
                                    << "x</i> y";
    QTest::newRow("full-width square group") << fw(0x3010) + "bot" + fw(0x3011) + " malus"
                                             << "malus";
    // Cleaning may leave nothing. splitAnswer() has to deal with that, as the all-mode test below
    // shows with the same text.
    QTest::newRow("one group as a whole is emptied") << "[bracketed]"
                                                     << "";
    QTest::newRow("group only at the end stays when it is everything") << "x (y)"
                                                                       << "x";
}

void TestSplitAnswer::cleaned()
{
    QFETCH(QString, piece);
    QFETCH(QString, meaning);
    QCOMPARE(cleanAnswerMeaning(piece), meaning);
}

void TestSplitAnswer::oneMeaning_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("allowed");

    QTest::newRow("empty") << "" << QStringList{""};
    QTest::newRow("single") << "apple" << QStringList{"apple"};
    // When no meaning is left after trimming, the text comes back unchanged, blanks and all.
    QTest::newRow("only separators and blanks") << " , " << QStringList{" , "};
    QTest::newRow("one of three, trimmed, not cleaned")
        << "n. apple; (fruit) pome, malus" << QStringList{"n. apple", "(fruit) pome", "malus"};
    QTest::newRow("brackets keep one meaning")
        << "to go (away, off)" << QStringList{"to go (away, off)"};
}

void TestSplitAnswer::oneMeaning()
{
    QFETCH(QString, text);
    QFETCH(QStringList, allowed);
    // The pick is random, so twenty calls give each allowed meaning a chance to come up; any other
    // result fails.
    for (int i = 0; i < 20; ++i) {
        const QString picked = splitAnswer(text, -1, false);
        QVERIFY2(allowed.contains(picked), qPrintable(picked));
    }
}

void TestSplitAnswer::allModeCleansAndDeduplicates()
{
    // Collects the joined texts themselves, in which "apple, pear" and "pear, apple" are two
    // different entries.
    QSet<QString> orders;
    for (int i = 0; i < 30; ++i) {
        const QString result = splitAnswer("n. apple, (fruit) pear [rare]", -1, true);
        QCOMPARE(meaningsOf(result), (QSet<QString>{"apple", "pear"}));
        orders.insert(result);
    }
    QCOMPARE(orders.size(), 2); // both orders occur

    // All three pieces become "pear" once cleaned, so doubles must be dropped after cleaning, not
    // before.
    QCOMPARE(splitAnswer("pear, 2. pear; (x) pear", -1, true), QStringLiteral("pear"));
    // Cleaning empties the only piece, and the original text is given back so that the learner
    // does not see a blank answer.
    QCOMPARE(splitAnswer("[bracketed]", -1, true), QStringLiteral("[bracketed]"));
    QCOMPARE(splitAnswer("", -1, true), QString());
}

void TestSplitAnswer::allModeTakesAtMostFive()
{
    const QSet<QString> seven{"a", "b", "c", "d", "e", "f", "g"};
    for (int i = 0; i < 30; ++i) {
        const QString result = splitAnswer("a; b; c; d; e; f; g", -1, true);
        const QStringList list = result.split(QStringLiteral(", "));
        QCOMPARE(list.size(), 5);
        // The set drops doubles, so a size of 5 shows that the five picks out of seven all differ.
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 5);
        for (const QString &m : list)
            QVERIFY(seven.contains(m));
    }
}

VE_TEST_MAIN(TestSplitAnswer)
#include "tst_splitanswer.moc"
