// The dictionary's search history: adding, renewing and capping entries, the
// popup's clicks, clearing, and writes that fail.

#include "dictfixture.h"
#include "historylistwidget.h"
#include "vetestmain.h"
#include "writelog.h"

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>

using namespace DictFixture;

namespace {

// The words as the popup shows them, from top to bottom. The list is not filled by addHisRec()
// itself, so tests call updateListItem() before they read it.
QStringList listed(HistoryListWidget &w)
{
    QStringList words;
    for (int i = 0; i < w.list()->count(); ++i)
        words << w.list()->item(i)->text();
    return words;
}

// Newest first, since a newer or renewed entry has the higher id. Comparing with this list
// therefore checks the order of the ids as well as the words.
QStringList stored(const QString &uid, const QString &kbid)
{
    QStringList words;
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral(
        "select search_string from dict_histories where uid = ? and kbid = ? order by id desc"));
    query.addBindValue(uid);
    query.addBindValue(kbid);
    query.exec();
    while (query.next())
        words << query.value(0).toString();
    return words;
}

// Counts the rows of all users and kbases, so rows from addForeignRows() are included.
int rows()
{
    return scalar(QStringLiteral("select count(*) from dict_histories")).toInt();
}

QString traceText()
{
    // The file is opened anew for each call, so lines written since the last call are included.
    QFile file(traceFilePath(QCoreApplication::applicationFilePath()));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

void addForeignRows()
{
    // The first row differs from the tested entries in the user alone, the second in the kbase
    // alone. A statement that left out either condition would reach one of them.
    exec(QStringLiteral("insert into dict_histories (id, uid, kbid, search_string, answer) values "
                        "(1000, ?, ?, 'theirs', 'x'), (1001, ?, ?, 'other kbase', 'y')"),
         {user(2), kbase(1), user(1), kbase(2)});
}

} // namespace

// Each test creates its own widget, and what they share is the dict_histories table, which init()
// empties. Words go in through addHisRec(), are read back from the table with stored(), and appear
// in the popup after updateListItem(). Checking both places shows whether the popup and the table
// agree.
class TestHistoryList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void capsAtTwenty();
    void renews();
    void addsNothing_data();
    void addsNothing();
    void quoteStoredAndRenewed();
    void idsNeverTwice();
    void clickDeletesOrSearches();
    void clears();
    void failingWriteLogged();
    void paintsElidedAnswer();

private:
    QString m_file;
};

void TestHistoryList::initTestCase()
{
    m_file = build(QStringLiteral("history"));
    QVERIFY(!m_file.isEmpty());
    // The tests look for their rows under kbase(1), which is right only while the dictionary
    // belongs to that kbase.
    QCOMPARE(VeDict::instance()->getKbaseId(), kbase(1));
}

void TestHistoryList::init()
{
    // The trigger of failingWriteLogged() refuses deletes on this table, so it has to go before
    // the next line can empty it.
    exec(QStringLiteral("drop trigger if exists refuse"));
    exec(QStringLiteral("delete from dict_histories"));
    // renews() ends with the second user signed in.
    signIn(user(1), m_file);
}

void TestHistoryList::capsAtTwenty()
{
    addForeignRows();
    HistoryListWidget w;
    const QStringList words = headwords();
    // One word more than the limit: words 0 to 20 are added, so word 0 must drop out and words 1
    // to 20 remain, newest first.
    for (int i = 0; i < 21; ++i)
        w.addHisRec(words[i]);
    const QStringList expected = [&] {
        QStringList l = words.mid(1, 20);
        std::reverse(l.begin(), l.end());
        return l;
    }();
    QCOMPARE(stored(user(1), kbase(1)), expected);
    // The rows of others neither count towards the twenty nor get removed to make room.
    QCOMPARE(stored(user(2), kbase(1)), QStringList{"theirs"});
    QCOMPARE(stored(user(1), kbase(2)), QStringList{"other kbase"});
    w.updateListItem();
    QCOMPARE(listed(w), expected);
    // UserRole + 1 holds the answer that belongs to the word.
    QCOMPARE(w.list()->item(0)->data(Qt::UserRole + 1).toString(),
             QStringLiteral("meaning of ") + expected.first());
}

void TestHistoryList::renews()
{
    HistoryListWidget w;
    for (const char *word : {"apple", "able", "arc"})
        w.addHisRec(QString::fromLatin1(word));
    // Before this call the order is arc, able, apple. Adding "apple" again moves it to the front
    // and creates no second entry.
    w.addHisRec(QStringLiteral("apple"));
    QCOMPARE(stored(user(1), kbase(1)), (QStringList{"apple", "arc", "able"}));
    const int last = w.getLastItemId();
    w.addHisRec(QStringLiteral("apple"));
    // The word is already the newest entry, so adding it again changes nothing, not even its id.
    QCOMPARE(w.getLastItemId(), last);
    QCOMPARE(stored(user(1), kbase(1)), (QStringList{"apple", "arc", "able"}));
    // Another user's confirmed word is an entry of their own.
    signIn(user(2), m_file);
    // The widget is the same one as before, so it has to ask for the current user at each call and
    // not keep the first one.
    w.addHisRec(QStringLiteral("able"));
    QCOMPARE(stored(user(2), kbase(1)), QStringList{"able"});
    QCOMPARE(stored(user(1), kbase(1)), (QStringList{"apple", "arc", "able"}));
}

void TestHistoryList::addsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("not in the dictionary") << "pear";
    // As a search, "ap*" would find "apple". The history takes headwords only, so the pattern is
    // not stored.
    QTest::newRow("a pattern") << "ap*";
}

void TestHistoryList::addsNothing()
{
    QFETCH(QString, text);
    HistoryListWidget w;
    w.addHisRec(text);
    QCOMPARE(rows(), 0);
    QCOMPARE(w.getCurrentUserItemCount(), 0);
}

void TestHistoryList::quoteStoredAndRenewed()
{
    HistoryListWidget w;
    // The quote has to survive both statements: the insert, and the lookup that recognises the
    // word when it comes again.
    w.addHisRec(QStringLiteral("o'clock"));
    w.addHisRec(QStringLiteral("apple"));
    w.addHisRec(QStringLiteral("o'clock"));
    QCOMPARE(stored(user(1), kbase(1)), (QStringList{"o'clock", "apple"}));
    QVERIFY(w.getCurrentUserItemCount() > 0);
}

void TestHistoryList::idsNeverTwice()
{
    HistoryListWidget w;
    const QStringList words = headwords();
    // The table is empty at this point, so words 0 to 4 get the ids 1 to 5.
    for (int i = 0; i < 5; ++i)
        w.addHisRec(words[i]);
    w.addHisRec(words[2]); // renewed: 6
    w.addHisRec(words[5]); // new: 7
    w.addHisRec(words[0]); // renewed: 8
    w.addHisRec(words[6]); // new: 9
    // Seven words make seven rows. Renewing gave word 2 the id 6 in place of 3 and word 0 the id 8
    // in place of 1, and the freed numbers were not used again.
    QCOMPARE(scalar(QStringLiteral("select count(distinct id) from dict_histories")).toInt(), 7);
    QCOMPARE(stored(user(1), kbase(1)),
             (QStringList{words[6], words[0], words[5], words[2], words[4], words[3], words[1]}));
    QCOMPARE(w.getLastItemId(), 9);
}

void TestHistoryList::clickDeletesOrSearches()
{
    QWidget host;
    host.resize(400, 400);
    HistoryListWidget w;
    w.addHisRec(QStringLiteral("apple"));
    w.addHisRec(QStringLiteral("able"));
    w.updateListItem();
    w.resize(300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList searched;
    connect(&w, &HistoryListWidget::sglChangeItem, this,
            [&](QListWidgetItem *item) { searched << item->text(); });
    QListWidgetItem *first = w.list()->item(0);
    const QRect rect = w.list()->visualItemRect(first);
    // slotClickedItem() gets the item but no position, so the cursor decides what the click means.
    // At 50 pixels from the right edge it still deletes, and at 51 it searches.
    QCursor::setPos(w.list()->viewport()->mapToGlobal(QPoint(rect.right() - 50, rect.center().y())));
    w.slotClickedItem(first);
    QVERIFY(w.isVisible());
    QVERIFY(searched.isEmpty());
    // "able" was added last and stood on top, so it is the one deleted. The popup stays open and
    // no search is started.
    QCOMPARE(listed(w), QStringList{"apple"});
    // The old rectangle can be used again, as "apple" has moved up into the first row.
    QCursor::setPos(w.list()->viewport()->mapToGlobal(QPoint(rect.right() - 51, rect.center().y())));
    w.slotClickedItem(w.list()->item(0));
    QVERIFY(!w.isVisible());
    QCOMPARE(searched, QStringList{"apple"});
    // Searching for an entry leaves it in the history.
    QCOMPARE(rows(), 1);
}

void TestHistoryList::clears()
{
    addForeignRows();
    HistoryListWidget w;
    w.addHisRec(QStringLiteral("apple"));
    w.updateListItem();
    QSignalSpy updated(&w, &HistoryListWidget::sglUpdateItem);
    w.clearButton()->click();
    QCOMPARE(updated.count(), 1);
    QCOMPARE(w.list()->count(), 0);
    QCOMPARE(w.getCurrentUserItemCount(), 0);
    // The user's own entry is gone, and the two rows of addForeignRows() remain.
    QCOMPARE(rows(), 2);
}

void TestHistoryList::failingWriteLogged()
{
    HistoryListWidget w;
    w.addHisRec(QStringLiteral("apple"));
    w.updateListItem();
    // From here on the database refuses deletes on the table, both for a single entry and for the
    // whole history.
    exec(QStringLiteral("create trigger refuse before delete on dict_histories begin "
                        "select raise(abort, 'refused'); end"));
    w.resize(300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QListWidgetItem *item = w.list()->item(0);
    const QRect rect = w.list()->visualItemRect(item);
    // 5 pixels from the right edge is well inside the delete area.
    QCursor::setPos(w.list()->viewport()->mapToGlobal(QPoint(rect.right() - 5, rect.center().y())));
    w.slotClickedItem(item);
    QVERIFY(traceText().contains(
        QStringLiteral("deleteItem Sql: DELETE FROM dict_histories WHERE id = ?")));
    // The delete failed, so the popup must keep showing the word.
    QCOMPARE(listed(w), QStringList{"apple"});
    w.slotClearListItem();
    QVERIFY(traceText().contains(QStringLiteral("clearItem Sql: ")));
    // Filling the list again from the table shows that the entry survived the failed clearing.
    w.updateListItem();
    QCOMPARE(listed(w), QStringList{"apple"});
}

void TestHistoryList::paintsElidedAnswer()
{
    // An answer of 200 letters is far too wide for the 300 pixels below, so painting has to
    // shorten it. It is changed before the word is added, because a history row has an answer
    // column of its own.
    exec(QStringLiteral("update krecords set answer = ? where question = 'apple'"),
         {QString(200, QLatin1Char('m'))});
    HistoryListWidget w;
    w.addHisRec(QStringLiteral("apple"));
    w.updateListItem();
    // The size hint is fixed, so it must work even with an invalid index.
    QCOMPARE(w.list()->itemDelegate()->sizeHint(QStyleOptionViewItem(), QModelIndex()),
             QSize(200, 25));
    w.resize(300, 120);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // grab() makes the delegate paint the long answer right here.
    const QImage image = w.grab().toImage();
    QVERIFY(!image.isNull());
}

VE_TEST_MAIN(TestHistoryList)
#include "tst_historylist.moc"
