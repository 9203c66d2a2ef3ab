// The book-app tables: the catalogue written whole, the order of books and
// children, links to missing rows, the related-books cache and failed writes.

#include "tablefixture.h"
#include "vebookapps.h"
#include "vetestmain.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>

using namespace TableFixture;

namespace {

// Builds one catalogue record in the form update() takes, with the id wrapped as an object id.
// Empty lists are left out, so the record then has no such key at all. The fixed values, 20
// session items and ts 77, are what the queries below look for.
QVariantMap app(const QString &id, int type, const QStringList &books = {},
                const QStringList &children = {})
{
    QVariantMap record{
        {QStringLiteral("_id"), oid(id)}, {QStringLiteral("name"), QStringLiteral("app ") + id},
        {QStringLiteral("type"), type},   {QStringLiteral("session_items"), 20},
        {QStringLiteral("shortcut"), 1},  {QStringLiteral("ts"), 77},
        {QStringLiteral("__myid"), 5}};
    if (!books.isEmpty())
        record.insert(QStringLiteral("books"), books);
    if (!children.isEmpty())
        record.insert(QStringLiteral("children"), children);
    return record;
}

int rows(const char *table)
{
    return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
}

} // namespace

// Each case writes a catalogue with update() and reads it back, either by SQL on the tables or
// through getApps and getRelatedBooks.
class TestBookapps : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void catalogue_data();
    void catalogue();
    void missingChildGivesAnEmptyMap();
    void laterUpdateIsSeen();
    void failedWriteIsReported();
    void hookRunsOnTheGuiThread();
};

// Runs before every case and every data row, so tables and triggers never carry over. The database
// has to be open before the books are added, since they go to the current connection. Only b1, b2
// and b3 get a books row.
void TestBookapps::init()
{
    // This number is expected back in the ve_id column of the catalogue.
    AppPref::instance()->setClientId(12);
    QVERIFY(openFresh(QStringLiteral("u1")));
    for (const char *id : {"b1", "b2", "b3"})
        QVERIFY(addBook({QLatin1String(id), QStringLiteral("kb")}));
}

void TestBookapps::catalogue_data()
{
    QTest::addColumn<QVariantList>("apps");
    QTest::addColumn<QString>("query"); // one value, compared as text
    QTest::addColumn<QString>("expected");
    // Type 1 is a folder and type 0 an app. The root holds a1, a2 and the empty folder f1; a3 is
    // in no folder, and zz in a2 has no books row.
    const QVariantList tree{app("root", 1, {}, {"a1", "a2", "f1"}),
                            app("a1", 0, {"b1", "b2", "b3"}), app("a2", 0, {"b2", "zz"}),
                            app("f1", 1), app("a3", 0)};
    // The inner select sorts the rows before they are joined to one text: the three books of a1
    // give 0,1,2.
    QTest::newRow("books count from 0")
        << tree
        << "SELECT group_concat(ord) FROM (SELECT ord FROM bookapp_books"
           " WHERE bookapp_id = 'a1' ORDER BY ord)"
        << "0,1,2";
    QTest::newRow("children count from 1")
        << tree
        << "SELECT group_concat(ord) FROM (SELECT ord FROM bookapp_folders_bookapps"
           " WHERE folder_id = 'root' ORDER BY ord)"
        << "1,2,3";
    // Counts the links whose ts differs, so 0 means that all five book links took the 77 of their
    // app.
    QTest::newRow("links carry the app's ts")
        << tree << "SELECT count(*) FROM bookapp_books WHERE ts != 77"
        << "0";
    QTest::newRow("an app without books or children: its row only")
        << tree << "SELECT count(*) FROM bookapps WHERE _id = 'a3'"
        << "1";
    // The link is kept in the table although getRelatedBooks leaves zz out when reading.
    QTest::newRow("a book without a books row is stored")
        << tree << "SELECT count(*) FROM bookapp_books WHERE bkid = 'zz'"
        << "1";
    // DISTINCT folds equal values, so a single 12 shows that all the app rows carry the same id.
    QTest::newRow("ve_id is the client id")
        << tree << "SELECT group_concat(DISTINCT ve_id) FROM bookapps"
        << "12";
    QTest::newRow("names and session items")
        << tree << "SELECT name || ':' || session_items FROM bookapps WHERE _id = 'a2'"
        << "app a2:20";
    QTest::newRow("an empty list empties the tables")
        << QVariantList()
        << "SELECT (SELECT count(*) FROM bookapps) + (SELECT count(*) FROM"
           " bookapp_books) + (SELECT count(*) FROM bookapp_folders_bookapps)"
        << "0";
}

void TestBookapps::catalogue()
{
    QFETCH(QVariantList, apps);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    // An older catalogue first: it must not survive.
    QList<QVariant> old{app("old", 0, {"b1"}, {"x"})};
    // This record has a book and a child, so all three tables hold rows that the next update must
    // clear, even when its list is empty.
    QVERIFY(VeBookapps::instance()->update(old));
    QList<QVariant> list = apps;
    QVERIFY(VeBookapps::instance()->update(list));
    QCOMPARE(scalar(query).toString(), expected);
    QCOMPARE(scalar("SELECT count(*) FROM bookapps WHERE _id = 'old'").toInt(), 0);
    // The rows that are not empty share the same tree, so these checks hold for each of them.
    if (!apps.isEmpty()) {
        // Related books: only those with a books row, in order; a folder has none.
        QCOMPARE(VeBookapps::instance()->getRelatedBooks("a1"),
                 (QVector<QString>{"b1", "b2", "b3"}));
        QCOMPARE(VeBookapps::instance()->getRelatedBooks("a2"), QVector<QString>{"b2"});
        QVERIFY(VeBookapps::instance()->getRelatedBooks("f1").isEmpty());
        const auto children = VeBookapps::instance()->getApps("root");
        QCOMPARE(children.size(), 3);
        // Children come in the order of the folder's list. The keys differ from those of the
        // record: _id is read as id and session_items as session_count.
        QCOMPARE(children.at(0).value("id").toString(), QStringLiteral("a1"));
        QCOMPARE(children.at(0).value("session_count").toInt(), 20);
        QCOMPARE(children.at(0).value("shortcut").toInt(), 1);
        QCOMPARE(children.at(2).value("type").toInt(), 1);
        QVERIFY(VeBookapps::instance()->getApps("f1").isEmpty());
    }
}

// A link to a child without a row still takes its place in the result. A caller can tell it by the
// empty id, as type 0 alone looks like an ordinary app.
void TestBookapps::missingChildGivesAnEmptyMap()
{
    QList<QVariant> list{app("root", 1, {}, {"ghost"})};
    QVERIFY(VeBookapps::instance()->update(list));
    const auto children = VeBookapps::instance()->getApps("root");
    QCOMPARE(children.size(), 1);
    QCOMPARE(children.first().value("id").toString(), QString());
    QCOMPARE(children.first().value("name").toString(), QString());
    QCOMPARE(children.first().value("type").toInt(), 0);
}

void TestBookapps::laterUpdateIsSeen()
{
    QList<QVariant> first{app("a1", 0, {"b1"})};
    QVERIFY(VeBookapps::instance()->update(first));
    // This read puts the books of a1 in the cache; without it the second update would have nothing
    // stale to discard.
    QCOMPARE(VeBookapps::instance()->getRelatedBooks("a1"), QVector<QString>{"b1"});
    QList<QVariant> second{app("a1", 0, {"b3", "b2"})};
    QVERIFY(VeBookapps::instance()->update(second));
    // The order follows the new list, b3 before b2, and not the ids.
    QCOMPARE(VeBookapps::instance()->getRelatedBooks("a1"), (QVector<QString>{"b3", "b2"}));
}

void TestBookapps::failedWriteIsReported()
{
    // The trigger lets the b1 link in and aborts the b2 link, so the failure comes in the middle
    // of the write and update() must still return false.
    QVERIFY(exec("CREATE TRIGGER refuse_link BEFORE INSERT ON bookapp_books"
                 " WHEN NEW.bkid = 'b2' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QList<QVariant> list{app("a1", 0, {"b1", "b2"})};
    QVERIFY(!VeBookapps::instance()->update(list));
}

void TestBookapps::hookRunsOnTheGuiThread()
{
    int calls = 0;
    Qt::HANDLE thread = nullptr;
    VeBookapps::instance()->setAppsChangedHook([&] {
        ++calls;
        thread = QThread::currentThreadId();
    });
    // The change is raised on another thread, and the join makes sure it is over before calls is
    // read.
    std::thread worker([] { VeBookapps::instance()->updateApp(); });
    worker.join();
    // Still 0 after the worker has ended: the hook was queued and not run on the worker.
    // QTRY_COMPARE then runs the event loop, which delivers it on this thread.
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    QCOMPARE(thread, QThread::currentThreadId());
    // The hook refers to local variables of this function, so it must be removed before they go
    // out of scope.
    VeBookapps::instance()->setAppsChangedHook({});
}

VE_TEST_MAIN(TestBookapps)
#include "tst_bookapps.moc"
