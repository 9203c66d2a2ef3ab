// Dictionary lookups: the word-list searches, the exact lookup, the memory key
// and the index the statements use.

#include "dictfixture.h"
#include "vetestmain.h"

#include <QSet>

using namespace DictFixture;

namespace {

// Filled by collect() for the whole run, so a test that counts messages clears it first.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

// Keeps the text of each message for countOf(). Debug messages end here, while warnings and worse
// are also passed on, so that they still reach the test log.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_messages << text;
    if (type != QtDebugMsg && g_previous)
        g_previous(type, context, text);
}

// Looks at the start of the message only, as what follows it can vary, such as a time or a
// statement.
int countOf(const QString &prefix)
{
    int n = 0;
    for (const QString &m : g_messages)
        n += m.startsWith(prefix) ? 1 : 0;
    return n;
}

// Leaves the order out of the comparison. Duplicates collapse in a set, so wordList() checks the
// number of rows as well.
QSet<QString> wordSet(const QList<SimilarSpellingWord> &words)
{
    QSet<QString> set;
    for (const SimilarSpellingWord &w : words)
        set.insert(w.word);
    return set;
}

} // namespace

// The tests share one database, but each creates its own VeDict, whose lookups depend on the kbase
// settings and the signed-in user. Some tests change the data: noDictionary() puts the dictionary
// back at its end, while memoryKey() leaves its rows behind. The order of the slots therefore
// matters. The message handler is in place throughout, so tests can check from the log whether a
// statement was run.
class TestVeDict : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void choosesBook();
    void wordList_data();
    void wordList();
    void quotesAreText();
    void emptyTextRunsNoStatement();
    void invalidRegexp();
    void noDictionary();
    void exactLookup_data();
    void exactLookup();
    void memoryKey();
    void queryPlans_data();
    void queryPlans();
    void olderTemplateGetsIndex();
};

void TestVeDict::initTestCase()
{
    QVERIFY(!build(QStringLiteral("dict")).isEmpty());
    // Installed after build(), so the messages of creating the database are not collected.
    g_previous = qInstallMessageHandler(collect);
}

void TestVeDict::cleanupTestCase()
{
    qInstallMessageHandler(g_previous);
}

void TestVeDict::choosesBook()
{
    VeDict dict;
    // Nothing is passed in: the dictionary finds its book through the dict_bkid of a kbase, which
    // noDictionary() empties to show the opposite case.
    QCOMPARE(dict.bookId(), book(1));
    QCOMPARE(dict.getKbaseId(), kbase(1));
}

void TestVeDict::wordList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("rows"); // empty: only the count is checked
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first"); // empty: no row is put first

    // Plain text matches the start of a word in either case. "ABC" equals the whole text apart
    // from case, so it comes before the longer words.
    QTest::newRow("prefix in any case") << "abc" << 30
                                        << QStringList{"ABC", "abcd", "abcde"} << 3 << "ABC";
    // With a wildcard the pattern covers the whole word: "ABC" fits "a?c", but "abcd" is too long.
    QTest::newRow("one-letter wildcard")
        << "a?c" << 30 << QStringList{"ABC", "arc", "a%c", "a_c"} << 4 << "";
    QTest::newRow("trailing star") << "ab*" << 30
                                   << QStringList{"ABC", "abcd", "abcde", "able"} << 4 << "";
    QTest::newRow("leading star") << "*ing" << 30 << QStringList{"sing", "ring", "going"} << 3
                                  << "";
    QTest::newRow("prefix ab") << "ab" << 30
                               << QStringList{"ABC", "abcd", "abcde", "able"} << 4 << "";
    // After a tilde the rest is a regular expression, and it respects case: "ABC" is missing here
    // although the prefix "ab" finds it.
    QTest::newRow("regexp") << "~^ab" << 30 << QStringList{"abcd", "abcde", "able"} << 3
                            << "";
    // An empty expression matches all headwords. The limit of 100 has to stay above their number
    // for the count to be right.
    QTest::newRow("lone tilde") << "~" << 100 << QStringList() << headwords().size() << "";
    // In plain text the percent sign stands for any run of letters, so "abcd" and "arc" match too.
    // The word spelled exactly like the text still comes first.
    QTest::newRow("percent keeps its meaning")
        << "a%c" << 30 << QStringList{"ABC", "abcd", "abcde", "arc", "a%c", "a_c"} << 6
        << "a%c";
    QTest::newRow("underscore keeps its meaning")
        << "a_c" << 30 << QStringList{"ABC", "abcd", "abcde", "arc", "a%c", "a_c"} << 6
        << "a_c";
    // A limit of 5 is below the minimum, so ten rows come back.
    QTest::newRow("limit raised to ten") << "ax" << 5 << QStringList() << 10 << "";
    // More words begin with "a" than the limit lets through, and the headword "a" itself must not
    // be among those cut off.
    QTest::newRow("headword first beyond the limit") << "a" << 10 << QStringList() << 10 << "a";
    // Only ASCII letters are matched regardless of case, so the capital letter at the front finds
    // nothing.
    QTest::newRow("non-ascii first") << QString::fromUtf8("ÄRGER") << 30 << QStringList() << 0
                                     << "";
}

void TestVeDict::wordList()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, rows);
    QFETCH(int, count);
    QFETCH(QString, first);
    VeDict dict;
    QList<SimilarSpellingWord> words;
    // getWordList() has to replace what the list holds. If this entry stayed, the count would be
    // one too high.
    words.append(SimilarSpellingWord{"stale", 1, true, "stale"});
    dict.getWordList(text, words, limit);
    QCOMPARE(words.size(), count);
    if (!rows.isEmpty())
        QCOMPARE(wordSet(words), QSet<QString>(rows.begin(), rows.end()));
    if (!first.isEmpty())
        QCOMPARE(words.first().word, first);
    // The ids must be those of the dictionary's own records, not of the same word in another book.
    for (const SimilarSpellingWord &w : words)
        QCOMPARE(w.id, krecord(dictId(w.word)));
}

void TestVeDict::quotesAreText()
{
    VeDict dict;
    QList<SimilarSpellingWord> words;
    dict.getWordList(QStringLiteral("o'clock"), words, 30);
    QCOMPARE(words.size(), 1);
    QCOMPARE(words.first().word, QStringLiteral("o'clock"));
    // Pasted into a statement, this text would close the string and add a condition that is true
    // for all rows. As a bound value it is just a word that does not exist.
    dict.getWordList(QStringLiteral("x' OR '1'='1"), words, 30);
    QVERIFY(words.isEmpty());
    QCOMPARE(dict.getKrecord(QStringLiteral("x' OR '1'='1")).isValid(), false);
    QCOMPARE(dict.getKrecord(QStringLiteral("o'clock")).question, QStringLiteral("o'clock"));
    // The number is that of the fixture alone, so this has to run before memoryKey() adds a
    // record.
    QCOMPARE(scalar(QStringLiteral("select count(*) from krecords")).toInt(),
             2 * headwords().size());
}

void TestVeDict::emptyTextRunsNoStatement()
{
    VeDict dict;
    QList<SimilarSpellingWord> words;
    g_messages.clear();
    dict.getWordList(QString(), words, 30);
    QVERIFY(words.isEmpty());
    QCOMPARE(countOf(QStringLiteral("search sql:")), 0);
    // The time is logged even when there was nothing to search for.
    QCOMPARE(countOf(QStringLiteral("getWordList time ")), 1);
    dict.getWordList(QStringLiteral("ab"), words, 30);
    // The counter-check: a real search does log this prefix, so the zero above is not due to a
    // changed message text.
    QCOMPARE(countOf(QStringLiteral("search sql:")), 1);
}

void TestVeDict::invalidRegexp()
{
    VeDict dict;
    QList<SimilarSpellingWord> words;
    g_messages.clear();
    // The bracket is never closed, so the expression is invalid. The result is an empty list and a
    // single message.
    dict.getWordList(QStringLiteral("~("), words, 30);
    QVERIFY(words.isEmpty());
    QCOMPARE(countOf(QStringLiteral("VeDict::getWordList")), 1);
}

void TestVeDict::noDictionary()
{
    VeKbases::instance()->reset();
    // The change reaches the code through reloadKbases() and the reset of the books, so the VeDict
    // has to be created after both.
    exec(QStringLiteral("update kbases set dict_bkid = ''"));
    reloadKbases();
    VeBooks::instance()->reset();
    VeDict dict;
    QList<SimilarSpellingWord> words;
    dict.getWordList(QStringLiteral("abc"), words, 30);
    QVERIFY(words.isEmpty());
    QVERIFY(dict.getKbaseId().isEmpty());
    QVERIFY(!dict.getKrecord(QStringLiteral("apple")).isValid());
    // Puts back the dictionary of kbase(1) and reloads again, as the tests that follow look words
    // up.
    exec(QStringLiteral("update kbases set dict_bkid = ? where _id = ?"), {book(1), kbase(1)});
    reloadKbases();
    VeBooks::instance()->reset();
}

void TestVeDict::exactLookup_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("found"); // empty: the default record

    QTest::newRow("other ascii case") << "Apple" << "apple";
    // NOCASE in SQLite folds ASCII letters only. "Apple" therefore finds "apple", but a capital
    // umlaut does not find the small one.
    QTest::newRow("other non-ascii case") << QString::fromUtf8("Ärger") << "";
    QTest::newRow("same non-ascii case") << QString::fromUtf8("ärger") << QString::fromUtf8("ärger");
    QTest::newRow("missing") << "pear" << "";
    // The exact lookup compares for equality, so the percent sign, a wildcard in the word list, is
    // an ordinary character here.
    QTest::newRow("like characters are literal") << "a%" << "";
}

void TestVeDict::exactLookup()
{
    QFETCH(QString, word);
    QFETCH(QString, found);
    VeDict dict;
    const VeKrecord record = dict.getKrecord(word);
    if (found.isEmpty()) {
        QCOMPARE(record, VeKrecord());
        return;
    }
    QCOMPARE(record.question, found);
    QCOMPARE(record.id, dictId(found));
    QCOMPARE(record._id, krecord(dictId(found)));
    QCOMPARE(record.kbid, kbase(1));
    QCOMPARE(record.answer, QStringLiteral("meaning of ") + found);
    // The book is left unset in the result, although the record was found in the dictionary's
    // book.
    QCOMPARE(record.bkid, VeKrecord::noId());
}

void TestVeDict::memoryKey()
{
    // "apple" of the dictionary is a copy of a studied course word.
    addKrecord({900, krecord(900), book(3), kbase(1), 1, QStringLiteral("apple")});
    // The memory row below belongs to the course record 900. The dictionary's "apple" has an id of
    // its own and reaches that row through ref_id.
    exec(QStringLiteral("update krecords set ref_id = ? where id = ?"),
         {krecord(900), dictId(QStringLiteral("apple"))});
    addMem({user(1), krecord(900), kbase(1), 12, 1000});
    addMem({user(2), krecord(dictId(QStringLiteral("able"))), kbase(1), 7, 1000});
    VeDict dict;
    QList<SimilarSpellingWord> words;
    dict.getWordList(QStringLiteral("ap"), words, 30);
    // Record 900 is also an "apple" but belongs to book(3), so the search must not list it.
    QCOMPARE(words.size(), 1);
    QCOMPARE(words.first().level, 12);
    QVERIFY(words.first().studied);
    // Another user's memory row is not this user's.
    dict.getWordList(QStringLiteral("able"), words, 30);
    QCOMPARE(words.size(), 1);
    QCOMPARE(words.first().level, 0);
    QVERIFY(!words.first().studied);
}

void TestVeDict::queryPlans_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QString pattern;
    // searchStatement() also fills pattern, which the list reads afterwards. That order is certain
    // because C++17 evaluates the left side of << first. The values follow the order of the
    // placeholders: user, book, pattern, limit.
    QTest::newRow("prefix") << VeDict::searchStatement(QStringLiteral("ab"), &pattern)
                            << QVariantList{user(1), book(1), pattern, 30};
    // This statement is written out here and not taken from VeDict, so the row checks the plan of
    // this very text.
    QTest::newRow("exact") << QStringLiteral(
        "SELECT id, _id, ref_id, kbid, question, answer, notes1, notes FROM krecords "
        "WHERE bkid = ? AND question = ? COLLATE NOCASE LIMIT 1")
                           << QVariantList{book(1), QStringLiteral("apple")};
}

void TestVeDict::queryPlans()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QSqlQuery query(VeDatabase::database());
    QVERIFY(query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
    for (const QVariant &v : values)
        query.addBindValue(v);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    QString plan;
    // Column 3 of the result holds the readable description of a step.
    while (query.next())
        plan += query.value(3).toString() + QLatin1Char('\n');
    // Either form means that the index narrows the book and the question together, as a range for
    // a prefix and as one value for the exact word. With the book alone, all its records would be
    // read.
    QVERIFY2(plan.contains(QStringLiteral("krecords_bkid_question (bkid=? AND question>? AND "
                                          "question<?)")) ||
                 plan.contains(QStringLiteral("krecords_bkid_question (bkid=? AND question=?)")),
             qPrintable(plan));
    // A temporary B-tree would mean that SQLite sorts the rows in a separate step instead of
    // taking them in index order.
    QVERIFY2(!plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan));
}

void TestVeDict::olderTemplateGetsIndex()
{
    // Stands for a database built without the index. Creating a VeDict and looking up one word
    // must be enough to bring it back. It runs after queryPlans(), which needs the index to exist.
    exec(QStringLiteral("drop index krecords_bkid_question"));
    VeDict dict;
    QCOMPARE(dict.getKrecord(QStringLiteral("apple")).question, QStringLiteral("apple"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where name = "
                                   "'krecords_bkid_question'"))
                 .toInt(),
             1);
}

VE_TEST_MAIN(TestVeDict)
#include "tst_vedict.moc"
