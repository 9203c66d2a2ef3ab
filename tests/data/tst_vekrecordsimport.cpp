// Krecord import with sub-krecord links, voice addresses, the text-to-speech
// query and the multiple-choice pool.

#include "krecordfixture.h"
#include "vekrecords.h"
#include "vesubkrecord.h"
#include "vetestmain.h"

#include "framework/verandom.h"

#include <QSignalSpy>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <set>

using namespace KrecordFixture;

namespace {

// Builds one record in the shape update() takes, with n feeding the id, the order and the
// timestamp: record 1 gets 1700000001 as "sec", which a later query looks up. Each record also
// carries the key "not_a_column", so an import that returns 0 also shows that an unknown key does
// no harm.
QVariantMap serverRecord(int n, const QString &bkid, const QString &question)
{
    return {{QStringLiteral("_id"), QVariantMap{{QStringLiteral("$id"), krecord(n)}}},
            {QStringLiteral("ref_id"), krecord(n)},
            {QStringLiteral("bkid"), bkid},
            {QStringLiteral("kbid"), kbase(1)},
            {QStringLiteral("qtype"), 0},
            {QStringLiteral("ord"), n},
            {QStringLiteral("question"), question},
            {QStringLiteral("answer"), QStringLiteral("a")},
            {QStringLiteral("audio"), true},
            {QStringLiteral("decoration"), false},
            {QStringLiteral("ts"), QVariantMap{{QStringLiteral("sec"), 1700000000 + n}}},
            {QStringLiteral("not_a_column"), 1}};
}

// The table name is joined into the statement because SQL cannot bind a table name as a parameter.
// Pass only fixed names from this code.
int rowCount(const QString &table)
{
    return scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

// Sets only the fields that the voice tests vary. The id and the rest keep their defaults, so the
// result does not stand for a stored row.
VeKrecord voiced(const QString &kbid, const QString &question, const QString &answer)
{
    VeKrecord k;
    k.kbid = kbid;
    k.question = question;
    k.answer = answer;
    return k;
}

// Keeps the order of vec, so callers can compare the sequence and not just the set. With from at
// or past the end the list is empty.
QList<int> idsOf(const std::vector<VeKrecord> &vec, size_t from = 0)
{
    QList<int> ids;
    for (size_t i = from; i < vec.size(); ++i)
        ids << vec[i].id;
    return ids;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the database is made once for all of
// them. Order therefore matters: the reimport test expects unchanged row counts, which holds only
// because the test before it has already stored record 1. The class lives in a .cpp file, so the
// moc output has to be included at the end.
class TestVeKrecordsImport : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them.
    void initTestCase();
    // Runs before each test function and again before each row of a data-driven one.
    void init();

    void importWritesKrecordsAndLinks();
    void reimportUpdatesWithoutDuplicates();
    void failingImportChangesNothing();
    void importInsideAnOuterTransaction();
    void importOnAWorkerThread();
    void voiceName_data();
    void voiceName();
    void voiceAddress_data();
    void voiceAddress();
    void speechQueryIsOffByDefault();
    void speechQuery_data();
    void speechQuery();
    void choicePoolRecentFirstAndCapped();
    void choicePoolTopsUp();
    void choicePoolFallbacks();
    void randomWindows_data();
    void randomWindows();

private:
    // Set once from freshDatabase() and passed to signIn() again before each test. Empty means the
    // database could not be made.
    QString m_file;
};

void TestVeKrecordsImport::initTestCase()
{
    m_file = freshDatabase(QStringLiteral("import"), user(1));
    QVERIFY(!m_file.isEmpty());
    // K1 is the English kbase; K2 voices the answer; K3 is another language.
    addKbase(kbase(1), 1, 1, QStringLiteral("en"));
    addKbase(kbase(2), 1, 2, QStringLiteral("fr"));
    addKbase(kbase(3), 1, 1, QStringLiteral("de"), book(33));
    addKbase(kbase(4), 1, 1, QStringLiteral("it"), book(33));
    addBook(book(1), kbase(1));
    addBook(book(4), kbase(4));
    addBook(book(20), kbase(2), 3);
    // The last two arguments are the first number and the count, so this book holds krecords 2000
    // to 2002, the ids the last fallback case expects.
    addKrecords(book(20), kbase(2), 2000, 3);
    // Names book 33 first and book 11 third for K3. Since K3 was also added with book 33, the
    // fallback test can tell the third evaluation book from the other choices.
    QVERIFY(exec(QStringLiteral("insert into estvocabbooks (id, _id, kbid, book1_id, book2_id, "
                                "book3_id) values (1, ?, ?, ?, '', ?)"),
                 {oid('f', 1), kbase(3), book(33), book(11)}));
    // Books 2 and 3 start without krecords; the failing import test relies on a count of 0 for
    // book 2.
    addBook(book(2), kbase(2));
    addBook(book(3), kbase(3));
    addBook(book(33), kbase(3), 40);
    addKrecords(book(33), kbase(3), 3300, 40);

    // Choice fixtures: K1 has 30 studied krecords in book 10 (times 1..30) and a
    // book of 100 krecords.
    addBook(book(10), kbase(1), 30);
    addKrecords(book(10), kbase(1), 1000, 30);
    for (int i = 0; i < 30; ++i)
        addMem({user(1), krecord(1000 + i), kbase(1), 3, 2147483647, i + 1});
    // Krecords 1100 to 1199, with no study entries, so a pool drawn from here cannot be mistaken
    // for the studied ones in book 10.
    addBook(book(11), kbase(1), 100);
    addKrecords(book(11), kbase(1), 1100, 100);
    // Eight and five rows are the border cases for the random windows of five. Changing either
    // size changes the expected counts in randomWindows_data().
    addBook(book(12), kbase(1), 8);
    addKrecords(book(12), kbase(1), 1200, 8);
    addBook(book(13), kbase(1), 5);
    addKrecords(book(13), kbase(1), 1300, 5);
    reloadKbases();

    // A write that the database refuses, to make an import fail half-way.
    QVERIFY(
        exec(QStringLiteral("create trigger refuse_boom before insert on krecords when "
                            "new.question = 'boom' begin select raise(abort, 'refused'); end")));
}

// Undoes what a test may leave behind: the fallback test signs in user 2, and the speech tests
// store a service address. The fixed seed makes the random windows repeat from run to run.
void TestVeKrecordsImport::init()
{
    signIn(user(1), m_file);
    VeRandom::seed(11);
    AppPref::instance()->setValue(QString::fromLatin1(VeKrecords::ttsServiceKey()), QString());
}

void TestVeKrecordsImport::importWritesKrecordsAndLinks()
{
    QVariantMap parent = serverRecord(1, book(1), QStringLiteral("parent"));
    // Neither target is stored when the parent is read: krecord 2 comes later in the same list and
    // krecord 3 is not imported at all. Links must therefore be kept by id without needing the
    // target row.
    parent.insert(QStringLiteral("subs"), QVariantList{krecord(2), krecord(3)});
    const QVariantMap plain = serverRecord(2, book(1), QStringLiteral("plain"));
    QCOMPARE(VeKrecords::instance()->update(QVariantList{parent, plain}, book(1)), 0);

    const VeKrecord k = VeKrecords::instance()->krecordByMongoId(krecord(1));
    QVERIFY(k.id > 0);
    QCOMPARE(k.question, QStringLiteral("parent"));
    QCOMPARE(k.bkid, book(1));
    QCOMPARE(k.audio, true);
    QCOMPARE(VeSubKrecord::subKrecords(krecord(1)), (std::vector<QString>{krecord(2), krecord(3)}));
    // The links take over the timestamp of their parent, 1700000000 + 1.
    QCOMPARE(scalar(QStringLiteral("select count(*) from krecords_krecords where krid = ? and ts = "
                                   "?"),
                    {krecord(1), 1700000001})
                 .toInt(),
             2);
    // Links run one way: krecord 2 is a target of the parent but gets no link back.
    QVERIFY(VeSubKrecord::subKrecords(krecord(2)).empty());

    // The spy is set up after the import, so the one signal it counts comes from reset(), which
    // reports the book that update() changed.
    QSignalSpy spy(VeKrecords::instance(), &VeKrecords::krecordChanged);
    VeKrecords::instance()->reset();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), book(1));
}

void TestVeKrecordsImport::reimportUpdatesWithoutDuplicates()
{
    QVariantMap parent = serverRecord(1, book(1), QStringLiteral("parent, again"));
    // A sub-krecord may be given as a map with "$id" or as a plain id. Both forms must match the
    // links already stored, or the count below would grow.
    parent.insert(QStringLiteral("subs"),
                  QVariantList{QVariantMap{{QStringLiteral("$id"), krecord(2)}}, krecord(3)});
    // insert() replaces the "ts" that serverRecord() set, so the new value can be told from that
    // of the first import.
    parent.insert(QStringLiteral("ts"), QVariantMap{{QStringLiteral("sec"), 1800000000}});
    const int krecordsBefore = rowCount(QStringLiteral("krecords"));
    const int linksBefore = rowCount(QStringLiteral("krecords_krecords"));
    QCOMPARE(VeKrecords::instance()->update(QVariantList{parent}, book(1)), 0);
    QCOMPARE(rowCount(QStringLiteral("krecords")), krecordsBefore);
    QCOMPARE(rowCount(QStringLiteral("krecords_krecords")), linksBefore);
    QCOMPARE(VeKrecords::instance()->krecordByMongoId(krecord(1)).question,
             QStringLiteral("parent, again"));
    // Both links must carry the new time, which shows they were written again although their
    // number stayed the same.
    QCOMPARE(
        scalar(QStringLiteral("select count(*) from krecords_krecords where ts = ?"), {1800000000})
            .toInt(),
        2);

    // A record without "subs" leaves its links alone.
    QCOMPARE(VeKrecords::instance()->update(
                 QVariantList{serverRecord(1, book(1), QStringLiteral("no subs"))}, book(1)),
             0);
    QCOMPARE(VeSubKrecord::subKrecords(krecord(1)).size(), size_t(2));
    // Delivers the pending change now. Left over, it would reach the spy of the next test, which
    // expects no signal after a failed import.
    VeKrecords::instance()->reset();
}

void TestVeKrecordsImport::failingImportChangesNothing()
{
    VeKrecords *k = VeKrecords::instance();
    QCOMPARE(k->krecordsCount(book(2), false), 0);
    QVariantMap good = serverRecord(20, book(2), QStringLiteral("good"));
    // The good record comes first and brings a link, so there is something to undo in both tables
    // when the second record is refused. With the order reversed the test would prove much less.
    good.insert(QStringLiteral("subs"), QVariantList{krecord(21)});
    const QVariantMap bad = serverRecord(21, book(2), QStringLiteral("boom"));
    const int krecordsBefore = rowCount(QStringLiteral("krecords"));
    const int linksBefore = rowCount(QStringLiteral("krecords_krecords"));

    // Set up before the import, unlike in the first test, so it would also catch a signal sent by
    // update() itself.
    QSignalSpy spy(k, &VeKrecords::krecordChanged);
    QVERIFY(k->update(QVariantList{good, bad}, book(2)) < 0);
    QCOMPARE(rowCount(QStringLiteral("krecords")), krecordsBefore);
    QCOMPARE(rowCount(QStringLiteral("krecords_krecords")), linksBefore);
    // An id of -1 is how krecordByMongoId() reports that nothing was found.
    QCOMPARE(k->krecordByMongoId(krecord(20)).id, -1);
    k->reset();
    // A failed import must not leave its book waiting for reset(), or views would be told of a
    // change that was undone.
    QCOMPARE(spy.count(), 0);

    // The same book imports cleanly afterwards.
    QCOMPARE(k->update(QVariantList{good}, book(2)), 0);
    k->reset();
    QCOMPARE(spy.count(), 1);
    // Only the record itself counts; its link to krecord 21 adds no row to the book.
    QCOMPARE(k->krecordsCount(book(2), false), 1);
}

void TestVeKrecordsImport::importInsideAnOuterTransaction()
{
    // The download job brackets several writes; a failed import undoes only
    // its own part.
    QVERIFY(VeDatabase::instance()->transaction());
    // This row stands for earlier work in the same transaction. If the failed import rolled back
    // everything, the nick would be missing after the commit.
    QVERIFY(exec(QStringLiteral("insert into authors (id, _id, nick) values (77, ?, 'kept')"),
                 {oid('f', 77)}));
    QVERIFY(VeKrecords::instance()->update(
                QVariantList{serverRecord(30, book(3), QStringLiteral("boom"))}, book(3)) < 0);
    // Shows that the outer transaction can still be used after the failure: the next import in it
    // must succeed and be committed with the author row.
    QVERIFY(VeKrecords::instance()->update(
                QVariantList{serverRecord(31, book(3), QStringLiteral("fine"))}, book(3)) == 0);
    QVERIFY(VeDatabase::instance()->commit());
    QCOMPARE(scalar(QStringLiteral("select nick from authors where id = 77")).toString(),
             QStringLiteral("kept"));
    QCOMPARE(VeKrecords::instance()->krecordByMongoId(krecord(31)).question,
             QStringLiteral("fine"));
    VeKrecords::instance()->reset();
}

void TestVeKrecordsImport::importOnAWorkerThread()
{
    // The download job imports on the sync thread, on that thread's own
    // connection; the result is visible to the GUI thread at once.
    int result = 1;
    // The lambda writes to a local variable by reference, so result may be read only after wait()
    // has returned. It starts at 1 so that a worker that never ran the import cannot pass for a
    // success, which is 0.
    QScopedPointer<QThread> thread(QThread::create([&result] {
        result = VeKrecords::instance()->update(
            QVariantList{serverRecord(40, book(3), QStringLiteral("from the worker"))}, book(3));
    }));
    thread->start();
    QVERIFY(thread->wait(30000));
    QCOMPARE(result, 0);
    // Read on the test's own thread, so the row must have been committed by the worker's
    // connection.
    QCOMPARE(VeKrecords::instance()->krecordByMongoId(krecord(40)).question,
             QStringLiteral("from the worker"));
    VeKrecords::instance()->reset();
}

// Rows whose question gives the name have "x" as the answer, so a name taken from the wrong side
// shows up at once.
void TestVeKrecordsImport::voiceName_data()
{
    QTest::addColumn<QString>("kbid");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("name");

    QTest::newRow("blank") << kbase(1) << "Apple Pie"
                           << "x"
                           << "apple_pie";
    // The comma and the blank after it give a single underscore, and the closing "!" leaves one at
    // the end instead of being trimmed.
    QTest::newRow("runs and trailing run") << kbase(3) << "hello, world!"
                                           << "x"
                                           << "hello_world_";
    // Nineteen separators, each alone between two letters, so each must give exactly one
    // underscore; one left out of the set would stay visible in the name.
    QTest::newRow("every separator") << kbase(3) << "a-b,c.d?e!f:g;h'i\"j`k(l)m[n]o{p}q*r/s t"
                                     << "x"
                                     << "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t";
    // Only the blank is replaced. "&" and "#" stay in the name, which is why the address has to
    // escape them later.
    QTest::newRow("other characters stay") << kbase(3) << "AT&T #1"
                                           << "x"
                                           << "at&t_#1";
    QTest::newRow("voiced answer") << kbase(2) << "question"
                                   << "Le Chat"
                                   << "le_chat";
}

void TestVeKrecordsImport::voiceName()
{
    QFETCH(QString, kbid);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(QString, name);
    QCOMPARE(VeKrecords::normalizeVoiceFile(voiced(kbid, question, answer)), name);
}

// The expected addresses are relative to the server. An empty address means that none can be
// built, so callers have to check for it.
void TestVeKrecordsImport::voiceAddress_data()
{
    QTest::addColumn<QString>("kbid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");

    const QString en = kbase(1);
    const QString de = kbase(3);
    QTest::newRow("English, first-letter folder")
        << en << "apple_pie"
        << "/books/voices/" + en + "/voice/a/apple_pie.mp3";
    QTest::newRow("other kbase, no folder") << de << "hello_world_"
                                            << "/books/voices/" + de + "/voice/hello_world_.mp3";
    // The literal is split because "e" is a hex digit: written together, it would be read as part
    // of the \x9f escape.
    QTest::newRow("non-ASCII as UTF-8 escapes") << de
                                                << QString::fromUtf8("stra\xc3\x9f"
                                                                     "e")
                                                << "/books/voices/" + de + "/voice/stra%C3%9Fe.mp3";
    // The folder is the first character, not the first byte: both bytes of the letter are escaped
    // together as %C3%A9.
    QTest::newRow("English non-ASCII first letter")
        << en << QString::fromUtf8("\xc3\xa9t\xc3\xa9")
        << "/books/voices/" + en + "/voice/%C3%A9/%C3%A9t%C3%A9.mp3";
    // The slashes inside the name become %2F, so ".." stays within one path segment, and the
    // escaped "?" and "#" cannot start a query or a fragment.
    QTest::newRow("reserved characters cannot change the address")
        << en << "a/../b?c#d"
        << "/books/voices/" + en + "/voice/a/a%2F..%2Fb%3Fc%23d.mp3";
    QTest::newRow("empty name") << en << ""
                                << "";
    QTest::newRow("empty kbase") << ""
                                 << "apple"
                                 << "";
    // The kbase id becomes part of the path, so a value that is not an object id gives no address
    // at all.
    QTest::newRow("kbase id that is no object id") << "../../etc"
                                                   << "apple"
                                                   << "";
}

void TestVeKrecordsImport::voiceAddress()
{
    QFETCH(QString, kbid);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QCOMPARE(VeKrecords::voiceFileUrl(kbid, name), address);
}

void TestVeKrecordsImport::speechQueryIsOffByDefault()
{
    const VeKrecord k = voiced(kbase(1), QStringLiteral("ice_cream"), QString());
    // The second argument chooses the kind of address: true asks for the speech query, false for
    // the stored voice file. The missing query must not fall back to the file by itself.
    QCOMPARE(VeKrecords::voiceFileUrl(k, true), QString());
    QCOMPARE(VeKrecords::voiceFileUrl(k, false),
             "/books/voices/" + kbase(1) + "/voice/i/ice_cream.mp3");
    // A file: address is not accepted as a speech service, so the result stays empty even though
    // the setting is filled.
    AppPref::instance()->setValue(QString::fromLatin1(VeKrecords::ttsServiceKey()),
                                  QStringLiteral("file:///tmp/tts"));
    QCOMPARE(VeKrecords::voiceFileUrl(k, true), QString());
}

void TestVeKrecordsImport::speechQuery_data()
{
    QTest::addColumn<QString>("kbid");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    // The tails start at different points of the query and are compared with endsWith(). The full
    // host and path are checked once for all rows in speechQuery().
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("spoken");

    // The underscore is turned into a blank first, and the blank is then written as "+" in the
    // query.
    QTest::newRow("underscore as blank") << kbase(1) << "ice_cream"
                                         << ""
                                         << "/translate_tts?ie=UTF-8&tl=en&q=ice+cream"
                                         << "ice cream";
    QTest::newRow("voiced answer") << kbase(2) << "q"
                                   << "oui"
                                   << "?ie=UTF-8&tl=fr&q=oui"
                                   << "oui";
    // A plus in the text has to become %2B, because a bare "+" would be read back as a blank.
    // Likewise "&" and "=" are escaped so that the text cannot add a second "tl".
    QTest::newRow("hostile characters") << kbase(1) << "a&tl=xx#b=c%d+e"
                                        << ""
                                        << "?ie=UTF-8&tl=en&q=a%26tl%3Dxx%23b%3Dc%25d%2Be"
                                        << "a&tl=xx#b=c%d+e";
    QTest::newRow("non-ASCII") << kbase(3) << QString::fromUtf8("gr\xc3\xbc\xc3\x9f") << ""
                               << "&tl=de&q=gr%C3%BC%C3%9F"
                               << QString::fromUtf8("gr\xc3\xbc\xc3\x9f");
}

void TestVeKrecordsImport::speechQuery()
{
    QFETCH(QString, kbid);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QFETCH(QString, tail);
    QFETCH(QString, spoken);

    // The setting ends in a slash, yet the address expected below has just one before
    // "translate_tts", so the two parts must be joined without doubling it.
    AppPref::instance()->setValue(QString::fromLatin1(VeKrecords::ttsServiceKey()),
                                  QStringLiteral("https://speech.example.org/"));
    const QString address = VeKrecords::voiceFileUrl(voiced(kbid, question, answer), true);
    QVERIFY2(address.startsWith(QStringLiteral("https://speech.example.org/translate_tts?")),
             qPrintable(address));
    QVERIFY2(address.endsWith(tail), qPrintable(address));

    // Whatever the text holds, the service sees exactly three items.
    const QUrl url(address, QUrl::StrictMode);
    QVERIFY(url.isValid());
    QCOMPARE(url.host(), QStringLiteral("speech.example.org"));
    QVERIFY(!url.hasFragment());
    const QUrlQuery query(url);
    // Three items are "ie", "tl" and "q". An unescaped "&" in the text would raise the count.
    QCOMPARE(query.queryItems().size(), 3);
    QCOMPARE(query.queryItemValue(QStringLiteral("ie")), QStringLiteral("UTF-8"));
    // Decoded as a form value: "+" is a blank, escapes are the characters.
    QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded);
    // Must come before the percent decoding. In "c%25d%2Be" the %2B turns into a plus only
    // afterwards; done the other way round, that real plus would become a blank.
    q.replace(QLatin1Char('+'), QLatin1Char(' '));
    QCOMPARE(QUrl::fromPercentEncoding(q.toUtf8()), spoken);
}

void TestVeKrecordsImport::choicePoolRecentFirstAndCapped()
{
    std::vector<VeKrecord> pool;
    const std::vector<int> excluded{1029, 1027};
    // The return value is the size of the pool. Book 11 is asked for, yet the krecords come from
    // book 10: study history is taken from the whole kbase before the book is used.
    QCOMPARE(VeKrecords::instance()->prepareChoiceItems(book(11), kbase(1), excluded, pool), 20);
    // The most recently studied first (time 30 is krecord 1029), the caller's
    // ids left out, and no random step needed.
    QList<int> expected;
    // Leaves out 1029 and 1027, so the list runs 1028, 1026, 1025 and on down to 1008, which makes
    // twenty.
    for (int id = 1029; id >= 1000 && expected.size() < 20; --id) {
        if (id != 1029 && id != 1027)
            expected << id;
    }
    QCOMPARE(idsOf(pool), expected);
}

void TestVeKrecordsImport::choicePoolTopsUp()
{
    // Filled by hand with ids 1000 to 1014, so five places remain up to the limit of 20.
    std::vector<VeKrecord> pool(15);
    for (int i = 0; i < 15; ++i)
        pool[size_t(i)].id = 1000 + i;
    QCOMPARE(VeKrecords::instance()->prepareChoiceItems(book(11), kbase(1), {}, pool), 20);
    // New entries go after the existing ones, most recent first; from = 15 skips the part the
    // caller supplied.
    QCOMPARE(idsOf(pool, 15), (QList<int>{1029, 1028, 1027, 1026, 1025}));

    // A full pool stays as it is.
    QCOMPARE(VeKrecords::instance()->prepareChoiceItems(book(11), kbase(1), {}, pool), 20);
    QCOMPARE(pool.size(), size_t(20));
}

// Walks down the chain of sources, each case taking away the one before it. The pool has to be
// cleared in between, since a pool that already holds 20 is returned unchanged.
void TestVeKrecordsImport::choicePoolFallbacks()
{
    // Another user has studied nothing: the book's random windows fill the
    // pool.
    signIn(user(2), m_file);
    std::vector<VeKrecord> pool;
    QCOMPARE(VeKrecords::instance()->prepareChoiceItems(book(11), kbase(1), {1100, 1101}, pool),
             20);
    for (const VeKrecord &k : pool) {
        QCOMPARE(k.bkid, book(11));
        QVERIFY(k.id != 1100 && k.id != 1101);
    }

    // Without a book: the kbase's third evaluation book comes first ...
    pool.clear();
    // The krecords of book 11 belong to kbase 1, so the evaluation book is used as named, without
    // regard to the kbase asked for.
    QCOMPARE(VeKrecords::instance()->prepareChoiceItems(QString(), kbase(3), {}, pool), 20);
    for (const VeKrecord &k : pool)
        QCOMPARE(k.bkid, book(11));

    // ... then its dictionary book.
    pool.clear();
    // K4 has no row in estvocabbooks, so the book given when it was added is the next source.
    QCOMPARE(VeKrecords::instance()->prepareChoiceItems(QString(), kbase(4), {}, pool), 20);
    for (const VeKrecord &k : pool)
        QCOMPARE(k.bkid, book(33));

    // A book too small for windows and neither kind of book: the kbase's first
    // rows.
    pool.clear();
    // Three rows less the excluded 2001 leave two. The pool can thus end up below 20, and callers
    // must use the returned count.
    QCOMPARE(VeKrecords::instance()->prepareChoiceItems(book(20), kbase(2), {2001}, pool), 2);
    QCOMPARE(idsOf(pool), (QList<int>{2000, 2002}));
}

// The expected counts agree with a span of the book's rows minus five: book 12 has 8 - 5 = 3,
// enough for a count of 3 but not of 5, and book 13 has 5 - 5 = 0, too little even for 1. A
// request that does not fit gives nothing, not a part of it.
void TestVeKrecordsImport::randomWindows_data()
{
    QTest::addColumn<int>("bookNo");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("exclusion");

    QTest::newRow("span smaller than count") << 12 << 5 << 0 << QString();
    QTest::newRow("book of exactly five") << 13 << 1 << 0 << QString();
    QTest::newRow("12 of 100") << 11 << 12 << 12 << QString();
    QTest::newRow("3 of 8") << 12 << 3 << 3 << QString();
    QTest::newRow("no book") << 0 << 3 << 0 << QString();
    // The exclusion is a piece of SQL with a fixed form, a list of ids on the alias Krecord. The
    // next row shows that text of another form yields no rows.
    QTest::newRow("exclusion of ids")
        << 11 << 12 << 12 << QStringLiteral(" and Krecord.id not in(1100,1101,-1)");
    QTest::newRow("any other fragment is refused") << 11 << 12 << 0 << QStringLiteral(" or 1=1");
}

void TestVeKrecordsImport::randomWindows()
{
    QFETCH(int, bookNo);
    QFETCH(int, count);
    QFETCH(int, expected);
    QFETCH(QString, exclusion);

    // 0 in the table stands for no book and becomes an empty id.
    const QString bkid = bookNo ? book(bookNo) : QString();
    // init() seeds once per row, so the ten rounds go on drawing from the same sequence and try
    // different window positions.
    for (int round = 0; round < 10; ++round) {
        std::vector<VeKrecord> vec;
        QCOMPARE(VeKrecords::instance()->getKrecordsOfRandedOrder(bkid, vec, count, exclusion),
                 expected);
        // Windows that never overlap; without an exclusion every window is
        // five consecutive rows (the last one shorter). With one, a window near
        // the end of the filtered rows may come back short.
        const QList<int> ids = idsOf(vec);
        // A set drops duplicates, so equal sizes mean that no krecord was drawn twice.
        QCOMPARE(int(std::set<int>(ids.begin(), ids.end()).size()), ids.size());
        for (const VeKrecord &k : vec)
            QCOMPARE(k.bkid, bkid);
        if (!exclusion.isEmpty()) {
            QVERIFY(!ids.contains(1100) && !ids.contains(1101));
            // Leaving ids out can open gaps within a window, so the check for consecutive rows
            // does not apply here.
            continue;
        }
        // Steps from window to window: for 12 krecords these are the positions 0 to 4, 5 to 9 and
        // 10 to 11, with qMin() stopping the last at the end. Nothing is asserted across a border,
        // because the windows themselves may come in any order.
        for (int i = 0; i < ids.size(); i += 5)
            for (int j = i + 1; j < qMin(i + 5, ids.size()); ++j)
                QCOMPARE(ids[j], ids[j - 1] + 1);
    }
}

VE_TEST_MAIN(TestVeKrecordsImport)
#include "tst_vekrecordsimport.moc"
