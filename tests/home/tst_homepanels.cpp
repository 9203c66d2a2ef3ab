/*
 * Drives the panels of the home screen one by one, then the frame and sheet that hold them,
 * against a database opened in the test world's temporary folder and a fixed clock. The usual path
 * is to write rows with SQL, reset the caches that would hide them, build the widget, and read its
 * child widgets by object name. Preferences, the user id, the database and the singletons are
 * shared by all tests, so a test that changes them mostly puts them back before it ends. Task and
 * statistics counts come from the reminder controller's worker, and tests that depend on its
 * answers wait for it to become idle first.
 */
#include "bookappview.h"
#include "currentbookwidget.h"
#include "homefixture.h"
#include "learnprogressbar.h"
#include "mainframe.h"
#include "mainsheet.h"
#include "uxlabel.h"
#include "uxmainwindow.h"
#include "veapplication.h"
#include "veclock.h"
#include "vedatasynccontroller.h"
#include "vereminddialog.h"
#include "veremindercontroller.h"
#include "vesessioncontroller.h"
#include "vestatbardialog.h"
#include "vestatwidget.h"
#include "vebuiltskin.h"
#include "vetestmain.h"
#include "vethermometer.h"
#include "veuserbanner.h"
#include "veuserinfostat.h"
#include "veuserremind.h"
#include "vebooklistview.h"
#include "veabstractbookmodel.h"
#include "vevelmora.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QToolButton>

using namespace HomeFixture;

namespace {

// Seconds since the epoch, read as UTC. The clock is fixed to it in initTestCase, and
// bannerHardIndex subtracts 86400 from it to land on the day before.
const uint kNow = 1700000000u;
// These books are inserted by the tests that need them and deleted there again, so between tests
// the ids have no row.
const QString kThirdBook = QStringLiteral("bk0000000000000000000003");
const QString kFourthBook = QStringLiteral("bk0000000000000000000004");
const QString kEvalBook = QStringLiteral("bk0000000000000000000005");
const QString kStrangerBook = QStringLiteral("bk0000000000000000000006");
// A kbase id that is given to a book but to no kbase, for the case where a book points to an
// unlisted one.
const QString kNoKbase = QStringLiteral("kb00000000000000000000ff");

// The registered window: the remind dialog sends its study requests here.
class RemindWindow : public UxMainWindow
{
    Q_OBJECT
public:
    // The application holds a plain pointer to the window, so the destructor has to take it back.
    // Declare the window before the dialog in a test: it is then destroyed last and still
    // registered while the dialog lives.
    RemindWindow() { VeApplication::veInstance()->setMainWindow(this); }
    ~RemindWindow() override { VeApplication::veInstance()->setMainWindow(nullptr); }
    QList<QVariantList> requests;
public slots:
    // Stores each request as {mode, count, bookId}; tests pick the parts by index, so the count is
    // at(1).
    void onRemindLearn(int mode, int count, const QString &bookId)
    {
        requests.append({mode, count, bookId});
    }
};

// Inserts a book row that is not marked deleted. It neither looks for a row with the same _id nor
// resets a cache, so a caller deletes a possible older row first and resets the caches it depends
// on afterwards.
void addBook(const QString &id, const QString &name, int type = 0, int onServer = 0,
             const QString &kbid = kKbase, const QString &fullName = QString(), int count = 0)
{
    exec("INSERT INTO books (id, _id, kbid, name, full_name, type, on_server, count, del) "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
         {VeSqlUtil::lastId("books"), id, kbid, name, fullName, type, onServer, count});
}

// Records a use of the book by the fixture user. A larger ts is a more recent use: with 100 and
// 200, the book of 200 counts as the first recent one.
void useBook(const QString &bkid, uint ts)
{
    exec("INSERT INTO usedbooks (id, uid, bkid, kbid, ts) VALUES (?, ?, ?, ?, ?)",
         {VeSqlUtil::lastId("usedbooks"), kUser, bkid, kKbase, ts});
}

// Gives null when no descendant has both this type and this object name. The tests dereference the
// result directly, so the object names of the widgets are part of what they rely on.
template <typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Waits until the reminder controller has no work left, then delivers the signals its answers have
// queued for the widgets. Without the second step a widget could still show its old state. A
// timeout records a failure and returns from this helper, not from the calling test.
void settle()
{
    QTRY_VERIFY(VeReminderController::instance()->isIdle());
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs the slots in the order of their declaration and calls init() before each data row
// as well. Rows left in the database are therefore seen by the tests further down, which is why
// many tests end by restoring them.
class TestHomePanels : public QObject
{
    Q_OBJECT

private slots:
    // The clock is fixed and the tables are filled before the controller starts, so its first pass
    // already sees the final time and data.
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/panels.vdb"));
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        // Has to equal the ve_id of the row inserted next, which makes that row the running
        // edition and kKbase its kbase.
        AppPref::instance()->setClientId(7);
        exec("INSERT INTO velmora (id, ve_id, name, kbid, app_key, bkid) "
             "VALUES (1, 7, 'Edition', ?, 'edkey', '')",
             {kKbase});
        fillBook();
        VeReminderController::instance()->startController();
    }
    void cleanupTestCase() { VeReminderController::instance()->shutdown(); }
    // A panel built in a test starts without a current book unless the test sets one itself.
    void init() { AppPref::instance()->setCurrentBookId(QString()); }

    // ---- study statistics panel ----

    void statPanelKbaseChoice_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("kbase");
        QTest::addColumn<QString>("button");
        QTest::newRow("no current book: the edition's kbase") << QString() << kKbase << "Words";
        QTest::newRow("a book of another kbase switches") << kBook2 << kOtherKbase << "Phrases";
    }
    // The stored kbase is emptied first, so the panel has to choose one itself. The choice must
    // then agree in four places: the panel, the preferences, the button's text and the bar widget.
    void statPanelKbaseChoice()
    {
        QFETCH(QString, book);
        QFETCH(QString, kbase);
        QFETCH(QString, button);
        AppPref::instance()->setCurrentKbaseId(QString());
        AppPref::instance()->setCurrentBookId(book);
        VeUserinfoStat panel;
        QCOMPARE(panel.getKbaseId(), kbase);
        QCOMPARE(AppPref::instance()->currentKbaseId(), kbase);
        QCOMPARE(child<QPushButton>(&panel, "kbaseButton")->text(), button);
        QCOMPARE(child<VeStatWidget>(&panel, "memStat")->kbaseId(), kbase);
    }

    // One panel stays alive while the current book changes, so this covers its reaction to the
    // change and not only the choice made in the constructor.
    void statPanelFollowsTheCurrentBook()
    {
        VeUserinfoStat panel;
        QCOMPARE(panel.getKbaseId(), kKbase);
        // A book whose kbase is not listed: the id changes, nothing shown does.
        addBook(kStrangerBook, "Stranger", 0, 0, kNoKbase);
        AppPref::instance()->setCurrentBookId(kStrangerBook);
        QCOMPARE(panel.getKbaseId(), kNoKbase);
        QCOMPARE(AppPref::instance()->currentKbaseId(), kKbase);
        QCOMPARE(child<QPushButton>(&panel, "kbaseButton")->text(), QString("Words"));
        // A book of a listed kbase brings the panel's id and the stored id together again.
        AppPref::instance()->setCurrentBookId(kBook2);
        QCOMPARE(panel.getKbaseId(), kOtherKbase);
        QCOMPARE(AppPref::instance()->currentKbaseId(), kOtherKbase);
        // currentBookUnknownIdCleared uses the same id later and needs it to have no row.
        exec("DELETE FROM books WHERE _id = ?", {kStrangerBook});
    }

    // The layout switches between 479 and 480 pixels. Below the limit the bars are hidden, a
    // button stands in for them and the button frame sits in column 0; from 480 on the bars show
    // and the frame moves to column 1.
    void statPanelWidthSwitch()
    {
        AppPref::instance()->setCurrentKbaseId(kKbase);
        VeUserinfoStat panel;
        auto *grid = qobject_cast<QGridLayout *>(panel.layout());
        QWidget *buttons = child<QWidget>(&panel, "buttonfm");
        VeStatWidget *bars = child<VeStatWidget>(&panel, "memStat");
        // Asks the grid afresh on each call, because the panel moves the button frame to another
        // cell when its width crosses the limit.
        auto column = [&] {
            int r, c, rs, cs;
            grid->getItemPosition(grid->indexOf(buttons), &r, &c, &rs, &cs);
            return c;
        };
        panel.resize(479, 200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(!bars->isVisible());
        QVERIFY(child<QToolButton>(&panel, "colorBarButton")->isVisible());
        QCOMPARE(column(), 0);
        // Counts that come while narrow are dropped: the plain name stays.
        settle();
        QCOMPARE(child<QPushButton>(&panel, "kbaseButton")->text(), QString("Words"));

        panel.resize(480, 200);
        // The resize takes effect through events, so the first check after it has to poll; the
        // ones below can then compare at once.
        QTRY_VERIFY(bars->isVisible());
        QVERIFY(!child<QToolButton>(&panel, "colorBarButton")->isVisible());
        QCOMPARE(column(), 1);
        // Shown again: the bars ask, and the button carries "name(count)".
        QTRY_COMPARE(child<QPushButton>(&panel, "kbaseButton")->text(), QString("Words(6)"));
    }

    // ---- reminders ----

    void remindFormTexts()
    {
        // Neither initPanel() nor any task info has reached this panel, so these are the texts it
        // is born with.
        VeUserRemind panel;
        QCOMPARE(child<QLabel>(&panel, "lbtaskstip")->text(), QString("你还没有开始学习"));
        QCOMPARE(child<QLabel>(&panel, "lbtaskvalue")->text(), QString("(0/0)"));
        QCOMPARE(child<QPushButton>(&panel, "btntaskreview")->text(), QString("复习"));
        panel.show();
        QTest::mouseClick(child<QLabel>(&panel, "lbtaskstip"), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Top-level widgets may include dialogs that earlier code closed but did not delete, hence
        // a hidden dialog is accepted and only a visible one fails.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<VeRemindDialog *>(w) || !w->isVisible());
    }

    // In the value text the first number is what is left to learn and the second the reviews due:
    // a schedule of 10 gives 10/0, two due items give 0/2. The colours are the panel's default
    // remind colours. The markup is compared character for character, so a change of spacing in
    // the panel's strings has to be repeated here.
    void remindStates_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("review");
        const QString link =
            "<a style=\"color:black; font-weight:bold; text-decoration: none;\"href='#'>";
        QTest::newRow("not studied") << "" << 0 << "no study" << "" << false;
        QTest::newRow("done today") << "studied" << -1 << "mission complete" << "" << false;
        QTest::newRow("reviews due")
            << "due" << 1 << link + "You have schedules: </a>"
            << link + "(<span style=\"color:#55B0B0; font-weight:bold;\">0</span>/"
                      "<span style=\"color:#C26767;font-weight:bold;\">2</span>)</a>"
            << true;
        QTest::newRow("a task left")
            << "schedule" << 2 << link + "You have schedules: </a>"
            << link + "(<span style=\"color:#55B0B0; font-weight:bold;\">10</span>/"
                      "<span style=\"color:#C26767;font-weight:bold;\">0</span>)</a>"
            << false;
    }
    // Builds each state from database rows and then hands the panel the tasks that VeMem works out
    // from them, without waiting for the controller's signal.
    void remindStates()
    {
        QFETCH(QString, setup);
        QFETCH(int, state);
        QFETCH(QString, tip);
        QFETCH(QString, value);
        QFETCH(bool, review);
        // The items that fillBook() made would otherwise count in the task totals, so every row
        // starts without memories and schedules.
        clearMemories();
        exec("DELETE FROM schedules");
        // Leaves a study record for today in every row but the first; that is what tells "mission
        // complete" from "no study".
        if (setup == "studied" || setup == "due" || setup == "schedule")
            QVERIFY(VeMemStat::instance()->learn(kUser, kKbase) == 0);
        if (setup == "due") {
            addMem("ref0", 2);
            addMem("ref1", 2);
            // A next review time of 0 lies far before the fixed clock, so both items are due and
            // the second number becomes 2.
            exec("UPDATE mems SET nrt = 0");
        }
        if (setup == "schedule")
            exec("INSERT INTO schedules (id, uid, kbid, count, time) VALUES (1, ?, ?, 10, 0)",
                 {kUser, kKbase});
        // The rows above were written behind VeMem's back; without the reset its tasks could come
        // from the previous data row.
        VeMem::instance()->reset();
        VeUserRemind panel;
        panel.initPanel();
        QCOMPARE(panel.state(), state);
        panel.onTaskInfoChanged(QVariant::fromValue(VeMem::instance()->tasks()));
        QCOMPARE(child<QLabel>(&panel, "lbtaskstip")->text(), tip);
        QCOMPARE(child<QLabel>(&panel, "lbtaskvalue")->text(), value);
        QCOMPARE(child<QPushButton>(&panel, "btntaskreview")->isEnabled(), review);
        exec("DELETE FROM schedules");
        clearMemories();
        // Later tests count on the filled book, so its items are made again after the clearing.
        fillBook();
    }

    // The text is split at commas and empty parts are dropped. Exactly three colours must remain:
    // "red,,green,blue" leaves three and is taken, while two or four leave the default set in
    // place.
    void remindColors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("two colours") << "red,blue" << "black,#55B0B0,#C26767";
        QTest::newRow("three colours") << "red,,green,blue" << "red,green,blue";
        QTest::newRow("four colours") << "a,b,c,d" << "black,#55B0B0,#C26767";
    }
    void remindColors()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        VeUserRemind panel;
        panel.setRemindColors(text);
        QCOMPARE(panel.remindColors(), read);
    }

    // The double click must not be reported once per press. The signal carries the label's text.
    void labelClickedOncePerDoubleClick()
    {
        Uxlabel label;
        label.setText("abc");
        label.show();
        QSignalSpy spy(&label, &Uxlabel::labelClicked);
        QTest::mouseDClick(&label, Qt::LeftButton);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), QString("abc"));
    }

    // Review with tasks asks the window; without, it opens the dialog.
    void reviewButton()
    {
        VeUserRemind panel;
        QSignalSpy spy(&panel, &VeUserRemind::reviewKbase);
        // One kbase has only reviews and the other only new items, so a count that mixed the two
        // would show up.
        TASKMAP tasks;
        tasks[kKbase].reviews = 3;
        tasks[kOtherKbase].newLeft = 4;
        panel.onTaskInfoChanged(QVariant::fromValue(tasks));
        // The slot is called by name through the meta-object. With a direct connection its effects
        // are complete when the call returns.
        QMetaObject::invokeMethod(&panel, "onReviewKbase", Qt::DirectConnection);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), QString());
        // A null kbase id asks for the reviews of the whole map: 3 from the first kbase and none
        // from the second, whose 4 items are new. For the same reason only the first is listed as
        // a review kbase.
        QCOMPARE(panel.reviewCount(QString()), 3);
        QCOMPARE(panel.reviewCount(kKbase), 3);
        QCOMPARE(panel.reviewKbaseIds(), std::vector<QString>({kKbase}));

        // Drops the task info, so the same slot now finds nothing to review and takes the other
        // branch.
        panel.reset();
        spy.clear();
        QMetaObject::invokeMethod(&panel, "onReviewKbase", Qt::DirectConnection);
        QCOMPARE(spy.size(), 0);
        VeRemindDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<VeRemindDialog *>(w); d && d->isVisible())
                dialog = d;
        QVERIFY(dialog);
        // Left open, the dialog would be found by other code that searches the top-level widgets.
        dialog->close();
        QCoreApplication::processEvents();
    }

    // The first item means 5 to learn, 600 seconds and 3 reviews, which reads as 10 minutes; the
    // second has 120 seconds alone and reads as 2 minutes. The window stands before the dialog so
    // that it outlives it.
    void remindDialogRows()
    {
        RemindWindow window;
        VeRemindDialog dialog;
        TASKMAP tasks;
        tasks[kKbase] = TASK_ITEM{5, 600, 3};
        tasks[kOtherKbase] = TASK_ITEM{0, 120, 0};
        dialog.drawRemindItem(tasks);
        // Keeps the texts of the rows only: labels directly under the dialog, empty ones and those
        // containing "remind" are left out.
        QStringList texts;
        for (QLabel *l : dialog.findChildren<QLabel *>())
            if (!l->text().isEmpty() && l->parent() != &dialog && !l->text().contains("remind"))
                texts << l->text();
        QVERIFY(texts.contains("Words:"));
        QVERIFY(texts.contains("5need to study, 3need to review\nneed to study today10minutes"));
        QVERIFY(texts.contains("need to study today2minutes"));
        // Both rows can be studied, but only the first has reviews and so gets a review button.
        QCOMPARE(dialog.findChildren<QPushButton *>("learnButton").size(), 2);
        QCOMPARE(dialog.findChildren<QPushButton *>("btntaskreview").size(), 1);
        // Study seconds alone: a Study button, no count, so 20 items.
        QCOMPARE(dialog.studyCounts(), (QMap<int, int>{{1, 5}}));
        // The last button belongs to the second row, which has no entry in studyCounts(); rows are
        // numbered from 1 there.
        dialog.findChildren<QPushButton *>("learnButton").last()->click();
        QCOMPARE(window.requests.size(), 1);
        QCOMPARE(window.requests.last().at(1).toInt(), 20);
    }

    // Kbase names are data and may hold markup characters. The label must be in plain text mode,
    // or Qt would guess rich text and swallow the tags.
    void remindDialogShowsNamesAsText()
    {
        exec("UPDATE kbases SET name = '<b>Bold</b>' WHERE _id = ?", {kOtherKbase});
        // The name was changed with SQL, so the kbase list has to be read again, here and after
        // the name is put back.
        VeKbases::instance()->reset();
        VeRemindDialog dialog;
        TASKMAP tasks;
        tasks[kOtherKbase] = TASK_ITEM{1, 0, 0};
        dialog.drawRemindItem(tasks);
        bool found = false;
        for (QLabel *l : dialog.findChildren<QLabel *>())
            if (l->text() == "<b>Bold</b>:") {
                found = true;
                QCOMPARE(l->textFormat(), Qt::PlainText);
            }
        QVERIFY(found);
        exec("UPDATE kbases SET name = 'Phrases' WHERE _id = ?", {kOtherKbase});
        VeKbases::instance()->reset();
    }

    // findChild() without a name takes the first label it meets, which is enough because the
    // dialog holds no task rows here.
    void remindEmptyTip()
    {
        VeRemindDialog dialog;
        dialog.drawEmptyTip();
        auto *tip = dialog.findChild<QLabel *>();
        QVERIFY(tip);
        QVERIFY(tip->wordWrap());
        QCOMPARE(tip->text(),
                 QString("some review tasks do not completed this client, please visit the web "
                         "version!"));
    }

    // The setup word is the whole recipe for the database; studyBookChoice() turns it into rows. A
    // null book id as the expected value means the request is still sent, but names no book.
    void studyBookChoice_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("book");
        // Book 1 has unlearned items; kBook... others are made per row.
        QTest::newRow("nothing") << "" << QString();
        QTest::newRow("schedule book usable, nothing unlearned elsewhere")
            << "schedule:" + kThirdBook << kThirdBook;
        QTest::newRow("schedule book downloading") << "schedule-downloading" << QString();
        QTest::newRow("schedule book cancelled") << "schedule-cancelled" << QString();
        QTest::newRow("recent book with unlearned items") << "recent-unlearned" << kBook;
        QTest::newRow("recent books all learned: the first recent one")
            << "recent-learned" << kFourthBook;
        QTest::newRow("evaluation books") << "estvocab" << kBook;
        QTest::newRow("listed books of type 0 or 3") << "listed" << kBook;
    }
    // Checks which book the dialog picks when Study is pressed. Each row is arranged so that only
    // the rule it names can give the expected answer.
    void studyBookChoice()
    {
        QFETCH(QString, setup);
        QFETCH(QString, book);
        // Removes Book 1 as well; only the rows that need it add it again. Its items in krecords
        // are not touched, which is what gives it unlearned items.
        exec("DELETE FROM books WHERE _id NOT IN (?, ?)", {kBook2, kDictBook});
        exec("DELETE FROM usedbooks");
        exec("DELETE FROM estvocabbooks");
        exec("DELETE FROM schedules");
        // Fully learned books, and book 1 with unlearned items when asked.
        exec("DELETE FROM krecords WHERE bkid IN (?, ?)", {kThirdBook, kFourthBook});
        exec("DELETE FROM mems WHERE krid IN ('third0', 'fourth0')");
        // In the cancelled case the book has type 1, so the rule for listed books of type 0 or 3
        // cannot pick it either.
        addBook(kThirdBook, "Third", setup == "schedule-cancelled" ? 1 : 0);
        addBook(kFourthBook, "Fourth", 3);
        addKrecord("third0", kThirdBook);
        // The book's only item now has a memory, so nothing in it is left to learn. The fourth
        // book is made the same way.
        addMem("third0", 3);
        addKrecord("fourth0", kFourthBook);
        addMem("fourth0", 3);
        if (setup.startsWith("schedule")) {
            if (setup == "schedule-downloading")
                exec("UPDATE books SET on_server = 1 WHERE _id = ?", {kThirdBook});
            if (setup == "schedule-cancelled")
                exec("UPDATE books SET on_server = 4 WHERE _id = ?", {kThirdBook});
            // With the fourth book gone, the scheduled book is the only candidate. If its
            // on_server value rules it out, the answer must be no book.
            exec("DELETE FROM books WHERE _id = ?", {kFourthBook});
            exec("INSERT INTO schedules (id, uid, kbid, bkid, count) VALUES (1, ?, ?, ?, 5)",
                 {kUser, kKbase, kThirdBook});
        }
        if (setup == "recent-unlearned" || setup == "recent-learned") {
            // The uses are 100, 200 and, for Book 1, 50. Book 1 is the oldest, yet it wins because
            // it has unlearned items; without it the newest, the fourth book, is taken although it
            // is fully learned.
            useBook(kThirdBook, 100);
            useBook(kFourthBook, 200);
            if (setup == "recent-unlearned") {
                // Type 2 keeps Book 1 out of the listed books, so it can be found through the
                // recent uses alone. The evaluation case below does the same.
                addBook(kBook, "Book 1", 2);
                useBook(kBook, 50);
            }
        }
        if (setup == "estvocab") {
            addBook(kBook, "Book 1", 2);
            // The first of the two evaluation books is fully learned, so the choice has to go on
            // to the second.
            exec("INSERT INTO estvocabbooks (id, kbid, book1_id, book2_id) VALUES (1, ?, ?, ?)",
                 {kKbase, kThirdBook, kBook});
        }
        if (setup == "listed")
            addBook(kBook, "Book 1", 3);
        if (setup.isEmpty())
            exec("DELETE FROM books WHERE _id IN (?, ?)", {kThirdBook, kFourthBook});
        // Must come after the last change of the tables and before the dialog looks for unlearned
        // items.
        VeMem::instance()->reset();
        

        RemindWindow window;
        VeRemindDialog dialog;
        TASKMAP tasks;
        tasks[kKbase] = TASK_ITEM{0, 60, 0};
        dialog.drawRemindItem(tasks);
        // Row 1 is the only row drawn. Its item has study seconds but no new items, so the count
        // falls back to 20.
        dialog.onStudyKbaseDlg(1);
        QCOMPARE(window.requests.size(), 1);
        QCOMPARE(window.requests.first(), (QVariantList{0, 20, book}));

        exec("DELETE FROM books WHERE _id NOT IN (?, ?)", {kBook2, kDictBook});
        exec("DELETE FROM schedules");
        exec("DELETE FROM usedbooks");
        exec("DELETE FROM estvocabbooks");
        // Book 1 comes back under the name that currentBookNames and currentBookStatAction expect
        // to read.
        addBook(kBook, "Book 1");
        
        VeMem::instance()->reset();
    }

    void bookIdForLearnOfAnEmptyList()
    {
        // An empty list of candidates gives a null id, so a caller needs no check of its own
        // before asking.
        QCOMPARE(VeRemindDialog::bookIdForLearn({}, kKbase), QString());
    }

    // ---- current book ----

    void currentBookNone()
    {
        // init() has emptied the current book id. The last menu action, the book's graph, is then
        // disabled, and a click on the progress bar must not create the chart dialog either.
        CurrentBookWidget w;
        QCOMPARE(child<QLabel>(&w, "bookName")->text(), QString("Click here to choose a book"));
        auto *bar = child<LearnProgressBar>(&w, "currentBookProgress");
        QCOMPARE(bar->learned(), 0);
        QCOMPARE(w.menu()->actions().last()->isEnabled(), false);
        emit bar->clicked();
        QVERIFY(!w.chartDialog());
    }

    // The widget itself clears an id that has no book. It does so without currentBookChanged, so
    // other listeners are not told; the spy is made after the id is set, so that signal is not
    // counted.
    void currentBookUnknownIdCleared()
    {
        AppPref::instance()->setCurrentBookId(kStrangerBook);
        QSignalSpy spy(AppPref::instance(), &AppPref::currentBookChanged);
        CurrentBookWidget w;
        QCOMPARE(AppPref::instance()->currentBookId(), QString());
        QCOMPARE(spy.size(), 0);
        QCOMPARE(child<QLabel>(&w, "bookName")->text(), QString("Click here to choose a book"));
    }

    void currentBookNames_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full name") << "Book One, Complete" << "Book One, Complete";
        QTest::newRow("name") << "" << "Book 1";
        QTest::newRow("markup shown literally") << "<i>x</i>" << "<i>x</i>";
    }
    // The full name is preferred and the short name stands in when it is empty. The update comes
    // before the widget is built, because the name is read at that point.
    void currentBookNames()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, shown);
        exec("UPDATE books SET full_name = ? WHERE _id = ?", {fullName, kBook});
        
        AppPref::instance()->setCurrentBookId(kBook);
        CurrentBookWidget w;
        QCOMPARE(child<QLabel>(&w, "bookName")->text(), shown);
        QCOMPARE(child<QLabel>(&w, "bookName")->textFormat(), Qt::PlainText);
        QVERIFY(w.menu()->actions().last()->isEnabled());
        exec("UPDATE books SET full_name = '' WHERE _id = ?", {kBook});
        
    }

    // The expected numbers are percentages of the book's 200 items. Ranks 1, 4 and -1 make up the
    // learned part, (50 + 30 + 10) / 200 = 45, and ranks 4 and -1 the finished part, (30 + 10) /
    // 200 = 20. The 110 items of rank 0 count for neither.
    void currentBookProgress_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<int>("learned");
        QTest::addColumn<int>("finished");
        QTest::newRow("45/20") << 200 << kBook << 45 << 20;
        QTest::newRow("no items") << -1 << kBook << 0 << 0;
        QTest::newRow("another book") << 200 << kBook2 << 0 << 0;
    }
    // The same rank counts are sent in every row; only the book's size and the id they are sent
    // for differ. The percentage is taken of the book's own number of items, so a book of none
    // must give 0 and not divide by zero.
    void currentBookProgress()
    {
        QFETCH(int, items);
        QFETCH(QString, bookId);
        QFETCH(int, learned);
        QFETCH(int, finished);
        // The book of no items has neither a count nor krecords.
        const QString shown = items < 0 ? kEvalBook : kBook;
        if (items < 0) {
            addBook(kEvalBook, "Empty");
            if (bookId == kBook)
                bookId = kEvalBook;
        } else {
            exec("UPDATE books SET count = ? WHERE _id = ?", {items, kBook});
        }
        VeMem::instance()->reset();
        AppPref::instance()->setCurrentBookId(shown);
        CurrentBookWidget w;
        // Lets the worker's own answer for the new current book arrive first. If it came after the
        // counts sent by hand, it would overwrite them.
        settle();
        RANK_COUNT_MAP map;
        map[1].count = 50;
        map[4].count = 30;
        map[-1].count = 10;
        map[0].count = 110;
        auto *bar = child<LearnProgressBar>(&w, "currentBookProgress");
        // Taken before the call, because counts for a book that is not shown must leave both
        // numbers exactly as they were.
        const int learnedBefore = bar->learned(), finishedBefore = bar->finished();
        w.onBookRankCounts(bookId, QVariant::fromValue(map));
        // Another book's counts leave the bar as the worker's answer set it.
        QCOMPARE(bar->learned(), bookId == shown ? learned : learnedBefore);
        QCOMPARE(bar->finished(), bookId == shown ? finished : finishedBefore);
        exec("UPDATE books SET count = 0 WHERE _id = ?", {kBook});
        exec("DELETE FROM books WHERE _id = ?", {kEvalBook});
    }

    // An action of 0 or more is an index into the widget's menu. The negative ones are clicks on
    // the book's name: -1 with no list type stored, which gives 2, and -2 with 1 stored, which is
    // then used.
    void currentBookRequests_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("listType");
        QTest::newRow("All Books") << 0 << 0;
        QTest::newRow("Favarite Books") << 1 << 1;
        QTest::newRow("Used Books") << 2 << 2;
        QTest::newRow("name click, never stored") << -1 << 2;
        QTest::newRow("name click, stored favourite") << -2 << 1;
    }
    void currentBookRequests()
    {
        QFETCH(int, action);
        QFETCH(int, listType);
        AppPref *pref = AppPref::instance();
        // The list type is remembered per user, so the key begins with the user id.
        const QString key = QString("%1/booklist_filter").arg(pref->userId());
        if (action == -2)
            pref->setValue(key, 1, false);
        CurrentBookWidget w;
        QSignalSpy spy(&w, &CurrentBookWidget::showBookSheet);
        if (action >= 0)
            w.menu()->actions().at(action)->trigger();
        else
            emit child<Uxlabel>(&w, "bookName")->labelClicked(QString());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().at(0).toInt(), listType);
        QCOMPARE(spy.first().at(1).toBool(), false);
        // Drops everything stored under the user, so that a list type from this row cannot decide
        // the next one. The "never stored" row depends on it.
        pref->removeGroupValue(pref->userId());
    }

    // The chart dialog is made on demand, by the last menu action. Its title holds the short name,
    // as the full name is empty again by now.
    void currentBookStatAction()
    {
        AppPref::instance()->setCurrentBookId(kBook);
        CurrentBookWidget w;
        w.menu()->actions().last()->trigger();
        QVERIFY(w.chartDialog());
        QVERIFY(w.chartDialog()->isVisible());
        QCOMPARE(w.chartDialog()->windowTitle(), QString("book:Book 1 graph"));
        w.chartDialog()->close();
    }

    // ---- user banner ----

    void bannerRoles_data()
    {
        QTest::addColumn<int>("gender");
        QTest::addColumn<int>("grpid");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<bool>("visitor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("picture");
        QTest::newRow("grade only") << 1 << 3 << "Gold" << false << "Gold" << "" << "male_50.png";
        QTest::newRow("group with grade")
            << 2 << 1 << "Gold" << false << "Team..." << "Team, Gold" << "female_50.png";
        QTest::newRow("group without grade")
            << 0 << 1 << "" << false << "Team" << "" << "unknown_50.png";
        QTest::newRow("group 4") << 5 << 4 << "Gold" << false << "Team" << "" << "unknown_50.png";
        QTest::newRow("visitor") << 1 << 1 << "Gold" << true << "visitor" << "Team, Gold"
                                 << "male_50.png";
        QTest::newRow("markup in names")
            << 1 << 1 << "<b>G</b>" << false << "Team..." << "Team, &lt;b&gt;G&lt;/b&gt;"
            << "male_50.png";
    }
    void bannerRoles()
    {
        QFETCH(int, gender);
        QFETCH(int, grpid);
        QFETCH(QString, grade);
        QFETCH(bool, visitor);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(QString, picture);
        const QString uid = visitor ? AppPref::visitorId() : kUser;
        // The same database file for the visitor: no user switch.
        {
            // The blocker ends with this block, so signals are on again by the time the banner is
            // built.
            const QSignalBlocker blocker(AppPref::instance());
            AppPref::instance()->setUserId(uid);
        }
        // All four tables are emptied, so the banner can find only what this row inserts.
        exec("DELETE FROM users");
        exec("DELETE FROM groups");
        exec("DELETE FROM vip_indexes");
        exec("DELETE FROM userinfos");
        // The vip value 2 is what links the user to the grade row inserted below with grade 2.
        exec("INSERT INTO users (id, _id, username, grpid, vip) VALUES (1, ?, '<i>Ann</i>', ?, 2)",
             {uid, grpid});
        exec("INSERT INTO groups (id, grpid, name) VALUES (1, ?, 'Team')", {grpid});
        if (!grade.isEmpty())
            exec("INSERT INTO vip_indexes (id, grade, name) VALUES (1, 2, ?)", {grade});
        exec("INSERT INTO userinfos (id, uid, gender) VALUES (1, ?, ?)", {uid, gender});
        VeUserBanner banner;
        QCOMPARE(child<QLabel>(&banner, "lbvip")->text(), text);
        QCOMPARE(child<QLabel>(&banner, "lbvip")->toolTip(), tip);
        QCOMPARE(child<QLabel>(&banner, "lbuname")->text(), QString("<i>Ann</i>"));
        QCOMPARE(child<QLabel>(&banner, "lbuname")->textFormat(), Qt::PlainText);
        QCOMPARE(child<QLabel>(&banner, "lbvip")->textFormat(), Qt::PlainText);
        QCOMPARE(banner.user.grpid, grpid);
        Q_UNUSED(picture);
        QCOMPARE(banner.drawGender(), gender);
        // The shared user id goes back to the fixture user, again with signals blocked so that no
        // user switch starts.
        const QSignalBlocker blocker(AppPref::instance());
        AppPref::instance()->setUserId(kUser);
    }

    // At the window's narrow width the user's name, the logout link and the
    // thermometer all show whole inside the banner, in both skins.
    void bannerFitsTheNarrowWidth_data()
    {
        // A true value expects the full name on the label and no tooltip; false expects a
        // shortened one. One very long word is included because it has no blank at which it could
        // be wrapped.
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        for (const char *skin : {"default", "blue"}) {
            QTest::newRow(QByteArray(skin) + " two words") << skin << "Demo Learner" << true;
            QTest::newRow(QByteArray(skin) + " three words")
                << skin << "Maria Fernanda Oliveira" << true;
            QTest::newRow(QByteArray(skin) + " more than two lines")
                << skin << "Maria Fernanda Oliveira dos Santos Pereira da Silva Lima" << false;
            QTest::newRow(QByteArray(skin) + " one long word")
                << skin << "Wolfeschlegelsteinhausenbergerdorffwelchevoralternwarengewissenhaft"
                << false;
        }
    }
    void bannerFitsTheNarrowWidth()
    {
        QFETCH(QString, skin);
        QFETCH(QString, name);
        QFETCH(bool, whole);
        QVERIFY(veUseBuiltSkin(skin));
        // Runs on every way out, also when a failed check returns early, so the skin cannot change
        // the sizes seen by later tests.
        const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        exec("DELETE FROM users");
        exec("INSERT INTO users (id, _id, username, grpid, vip) VALUES (1, ?, ?, 1, 2)",
             {kUser, name});
        QWidget page;
        page.resize(320, 200);
        VeUserBanner banner(&page);
        banner.setObjectName(QStringLiteral("userBannerFrame"));
        page.show();
        // Label sizes are meaningful only once the page is really on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        placeAtWidth(&banner, 320);
        auto *uname = child<QLabel>(&banner, "lbuname");
        if (whole) {
            QCOMPARE(uname->text(), name);
            QVERIFY(uname->toolTip().isEmpty());
        } else {
            // The beginning of the name on two lines, ended by an ellipsis,
            // and the whole name in the tooltip.
            QString shown = uname->text();
            // One line break means exactly two lines.
            QCOMPARE(shown.count(QLatin1Char('\n')), 1);
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            shown.chop(1);
            shown.remove(QLatin1Char('\n'));
            // Guards against a result that is formally right but shows next to nothing of the
            // name.
            QVERIFY2(shown.size() > 10, qPrintable(shown));
            // Blanks are taken out on both sides before comparing, because the line break may
            // stand where the name has one.
            QVERIFY2(QString(name).remove(QLatin1Char(' ')).startsWith(shown.remove(QLatin1Char(' '))),
                     qPrintable(uname->text()));
            QCOMPARE(uname->toolTip(), name);
        }
        for (const char *label : {"lbuname", "lblogout", "lbvip"}) {
            const QString clipped = clippedLabel(child<QLabel>(&banner, label), &banner);
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
        }
        auto *thermo = child<VeThermometer>(&banner, "pbhardindex");
        // The thermometer's rectangle is mapped into the banner's coordinates, as it may sit
        // inside a nested widget.
        const QRect at(thermo->mapTo(&banner, QPoint()), thermo->size());
        QVERIFY(banner.rect().contains(at));
        // A wider window has room for the whole name again.
        placeAtWidth(&banner, 1200);
        // The banner has to keep the whole name apart from the text on the label; from the
        // shortened text it could not be restored.
        QCOMPARE(uname->text(), name);
        const QString clipped = clippedLabel(uname, &banner);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }

    // The mean is taken over seven days: 18900 / 7 = 2700. The row's day is derived from the fixed
    // clock, so the result does not depend on when the test runs.
    void bannerHardIndex()
    {
        // 18900 s yesterday: a mean of 2700 s a day, 0.75 h printed as 0.8.
        exec(QString("INSERT INTO %1 (id, uid, ts0, time) VALUES (1, ?, ?, 18900)")
                 .arg(VeMemStat::tablePrefix(VeMemStat::STAT_PERIOD_DAILY, false)),
             {kUser, VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow - 86400)});
        VeUserBanner banner;
        auto *thermo = child<VeThermometer>(&banner, "pbhardindex");
        QCOMPARE(thermo->toolTip(), QString("Hard index:36.3 ,0.8hours per day"));
        // The thermometer holds tenths as a whole number, so 36.3 is stored as 363 and 49.9 as
        // 499.
        QCOMPARE(thermo->value(), 363);
        QCOMPARE(thermo->valueLabel()->text(), QString("36.3'C"));
        QCOMPARE(thermo->property("full").toBool(), false);
        // The "full" property turns on at 50.0 and off again just below it, in both directions of
        // change.
        thermo->setValue(50.0);
        QCOMPARE(thermo->property("full").toBool(), true);
        thermo->setValue(49.9);
        QCOMPARE(thermo->property("full").toBool(), false);
        QCOMPARE(thermo->value(), 499);
        clearMemories();
    }

    // The logout text takes exactly two colours after empty parts are dropped, so one or three
    // leave the default pair. The first colours the brackets, the second the link.
    void bannerProperties()
    {
        VeUserBanner banner;
        banner.setLogoutColors("red");
        QCOMPARE(banner.logoutColors(), QString("white,#b2c4a4"));
        banner.setLogoutColors("a,b,c");
        QCOMPARE(banner.logoutColors(), QString("white,#b2c4a4"));
        banner.setLogoutColors("red,,blue");
        QCOMPARE(banner.logoutColors(), QString("red,blue"));
        QCOMPARE(child<QLabel>(&banner, "lblogout")->text(),
                 QString("<span style=\"color:red;\">(<a href=\"#\" style=\"color:blue;\">Logout"
                         "</a>)</span>"));
        auto *thermo = child<VeThermometer>(&banner, "pbhardindex");
        // A margin needs four numbers separated by blanks. Three are refused and leave the zeros;
        // extra blanks do no harm, and the value reads back with commas.
        thermo->setChunkMargin("1 2 3");
        QCOMPARE(thermo->chunkMargin(), QString("0,0,0,0"));
        thermo->setChunkMargin(" 4  5 6 7 ");
        QCOMPARE(thermo->chunkMargin(), QString("4,5,6,7"));

        const QString site = child<QLabel>(&banner, "siteUrl")->text();
        // The feedback link names the product by its key in the path and must not carry an app_key
        // parameter; the visible text is the bare host name.
        QVERIFY(!site.contains("app_key"));
        QVERIFY(site.contains(UxMainWindow::officialWebsite() + "site/feedback/app/" +
                              AppPref::instance()->product_key()));
        QVERIFY(site.contains(">www.velmora.example<"));
        QSignalSpy logout(&banner, &VeUserBanner::logoutFromUserinfo);
        emit child<QLabel>(&banner, "lblogout")->linkActivated("#");
        QCOMPARE(logout.size(), 1);
    }

    // ---- home frame and sheet ----

    void sheetRelaysEveryRequestOnce()
    {
        MainSheet sheet(true);
        MainFrame *frame = sheet.getMainView();
        const char *names[] = {"showBookSheet", "learnClicked",  "learnAppBook", "enterAppShortCut",
                               "bookNotExist",  "enterSubApp",   "enterBook",    "showChildBooks"};
        QList<QSignalSpy *> spies;
        for (const char *name : names) {
            const QMetaObject *mo = sheet.metaObject();
            // Searches only the methods that the sheet declares itself, from methodOffset() on.
            // The "2" in front of the signature is the mark that the SIGNAL() macro adds.
            for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
                if (mo->method(i).name() == name)
                    spies << new QSignalSpy(&sheet, QByteArray("2") + mo->method(i).methodSignature());
        }
        // The outer loop runs over the names, so the spies stand in that order and can be used by
        // index below. The count also catches a signal that was renamed or overloaded.
        QCOMPARE(spies.size(), 8);
        emit frame->showBookSheet(1, false);
        emit frame->learnClicked();
        frame->onLearnAppBook(kBook, 3);
        emit frame->enterAppShortCut({kBook}, "t");
        emit frame->bookNotExist(kBook);
        emit frame->enterSubApp(QModelIndex());
        emit frame->enterBook(kBook);
        emit frame->showChildBooks(kBook);
        for (QSignalSpy *spy : spies)
            QCOMPARE(spy->size(), 1);
        QCOMPARE(spies[2]->first(), (QVariantList{kBook, 3}));
        // The current-book panel's requests pass through the frame.
        emit frame->currentBookWidget()->learnClicked();
        // The second emission comes from the current-book panel; the first was the frame's own.
        QCOMPARE(spies[1]->size(), 2);
        qDeleteAll(spies);
    }

    void navigationChoice_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("bookList");
        for (int type : {0, 1, 2, 3, 4})
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type)))
                << type << (type == 1 || type == 2);
        QTest::newRow("no book") << -1 << false;
    }
    // Swaps the edition's book in memory only, unlike navigationCatalogue, which changes the
    // stored row and reads it again.
    void navigationChoice()
    {
        // The edition's own book lists its members when it holds books;
        // otherwise the catalogue takes its place.
        QFETCH(int, type);
        QFETCH(bool, bookList);
        // Adding the type gives each row ids of its own, ending in 10 to 14 for the roots and 30
        // to 34 for the members, so the books left by earlier rows do not clash. For -1 nothing is
        // inserted and the id has no book.
        const QString root = QStringLiteral("bk00000000000000000000%1").arg(type + 10);
        const QString member = QStringLiteral("bk00000000000000000000%1").arg(type + 30);
        if (type >= 0) {
            addBook(root, QStringLiteral("Root"), type);
            addBook(member, QStringLiteral("Member"));
            exec("INSERT INTO books_collections (id, collection_id, bkid, ord) VALUES (?, ?, ?, 1)",
                 {VeSqlUtil::lastId("books_collections"), root, member});
        }
        VelmoraData *edition = VeVelmora::instance()->velmora();
        const QString kept = edition->bkid;
        edition->bkid = root;
        MainFrame frame(true);
        // The edition's data is shared. The frame reads the book id while it is built, so the old
        // one can go back right after.
        edition->bkid = kept;
        auto *view = qobject_cast<VeBookListView *>(frame.navigation());
        QCOMPARE(bool(view), bookList);
        QCOMPARE(frame.navigation()->objectName(), QStringLiteral("navigationView"));
        if (!view)
            return;
        QCOMPARE(view->m_parentBookId, root);
        QCOMPARE(view->bookModel()->rowCount(), 1);
        QSignalSpy spy(&frame, &MainFrame::showChildBooks);
        // A request of the nested list must come out of the frame.
        emit view->showChildBooks(member);
        QCOMPARE(spy.size(), 1);
    }

    void navigationShownAfterLogin()
    {
        MainFrame hidden(false);
        // isHidden() reports the view's own flag. The frame is never shown here, so isVisible()
        // would be false in any case.
        QVERIFY(hidden.navigation()->isHidden());
        emit VeSessionController::instance()->loginSucceed();
        QVERIFY(!hidden.navigation()->isHidden());
        MainFrame shown(true);
        QVERIFY(!shown.navigation()->isHidden());
    }

    // The edition's own book picks the navigation view: a book holding child
    // books shows their tree, anything else the book-app catalogue.
    void navigationCatalogue_data()
    {
        QTest::addColumn<QString>("bookId");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("catalogue");
        // One id serves all rows, so the book is deleted and added again each time with another
        // type. In the last row the edition points to a different id that has no book, and its
        // type 1 must then not matter.
        const QString id = QStringLiteral("bk00000000000000000000e0");
        QTest::newRow("type 0") << id << 0 << true;
        QTest::newRow("type 1") << id << 1 << false;
        QTest::newRow("type 2") << id << 2 << false;
        QTest::newRow("type 3") << id << 3 << true;
        QTest::newRow("type 4") << id << 4 << true;
        QTest::newRow("no such book") << QStringLiteral("bk00000000000000000000e1") << 1 << true;
    }
    void navigationCatalogue()
    {
        QFETCH(QString, bookId);
        QFETCH(int, type);
        QFETCH(bool, catalogue);
        const QString id = QStringLiteral("bk00000000000000000000e0");
        exec("DELETE FROM books WHERE _id = ?", {id});
        addBook(id, "Edition book", type);
        exec("UPDATE velmora SET bkid = ? WHERE id = 1", {bookId});
        // Both caches are refreshed before the frame is built: the book's type and the edition's
        // book id decide the view in its constructor.
        VeBooks::instance()->reset();
        VeVelmora::instance()->getData();
        MainFrame frame(true);
        QCOMPARE(qobject_cast<BookAppView *>(frame.navigation()) != nullptr, catalogue);
        QCOMPARE(frame.navigation()->parentWidget()->objectName(), QStringLiteral("folderFrame"));
        if (auto *view = qobject_cast<BookAppView *>(frame.navigation())) {
            // Its requests leave through the frame.
            QSignalSpy learn(&frame, &MainFrame::learnAppBook);
            QSignalSpy folder(&frame, &MainFrame::enterSubApp);
            emit view->learnBook(kBook, 4);
            emit view->enterSubApp(QModelIndex());
            QCOMPARE(learn.size(), 1);
            QCOMPARE(folder.size(), 1);
        }
        // Takes the edition's own book away again, in the table and in memory, so later frames do
        // not inherit this choice.
        exec("UPDATE velmora SET bkid = '' WHERE id = 1");
        VeVelmora::instance()->getData();
    }

    void learnInfoRefresh_data()
    {
        QTest::addColumn<bool>("visitor");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("logged out or online") << false << false;
        QTest::newRow("visitor") << true << true;
    }
    // Only a visitor's learning starts a refresh here; for the other user the same call must cause
    // neither the pass nor the signal.
    void learnInfoRefresh()
    {
        QFETCH(bool, visitor);
        QFETCH(bool, refreshes);
        MainFrame frame(true);
        // The work set off by building the frame has to be over before the hook starts counting.
        settle();
        QList<int> passes;
        // The hook is called from the controller's side, which may be another thread, so the list
        // is guarded.
        QMutex mutex;
        VeReminderController::instance()->setPassHook([&](int bits) {
            QMutexLocker lock(&mutex);
            passes << bits;
        });
        if (visitor) {
            const QSignalBlocker blocker(AppPref::instance());
            AppPref::instance()->setUserId(AppPref::visitorId());
        }
        QSignalSpy learn(VeReminderController::instance(), &VeReminderController::learnInfoChanged);
        frame.onUserLearnInfoChanged();
        settle();
        // The hook refers to local variables, so it must be taken out before they go out of scope.
        // The controller is idle by now, which also allows reading the list without the lock.
        VeReminderController::instance()->setPassHook({});
        // Looks for one pass with both low bits set, 1 + 2 = 3; two separate passes of 1 and 2
        // would not do.
        QCOMPARE(passes.contains(3), refreshes);
        QCOMPARE(learn.size(), refreshes ? 1 : 0);
        const QSignalBlocker blocker(AppPref::instance());
        AppPref::instance()->setUserId(kUser);
    }

    void booksChangedRefreshes_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("the current book") << kBook << kBook << true;
        QTest::newRow("another book") << kBook << kBook2 << false;
        QTest::newRow("every book, a current one set") << kBook << "" << false;
        QTest::newRow("every book, none current") << "" << "" << true;
    }
    // The panel refreshes only when the changed id equals the current one. An empty id for "every
    // book" therefore matches only when no book is current.
    void booksChangedRefreshes()
    {
        QFETCH(QString, current);
        QFETCH(QString, changed);
        QFETCH(bool, refreshes);
        AppPref::instance()->setCurrentBookId(current);
        MainFrame frame(true);
        auto *name = child<QLabel>(frame.currentBookWidget(), "bookName");
        // A mark that no book name equals; if it is gone after the signal, the panel has drawn
        // itself anew.
        name->setText("stale");
        emit VeBooks::instance()->booksChanged(changed);
        QCOMPARE(name->text() != "stale", refreshes);
    }

    // Choosing the book that is already current changes nothing in the preferences, so no change
    // signal can be relied on to start learning. The frame must ask for it in both cases.
    void learnBookWithTheCurrentId()
    {
        AppPref::instance()->setCurrentBookId(kBook);
        MainFrame frame(true);
        QSignalSpy changed(AppPref::instance(), &AppPref::currentBookChanged);
        QSignalSpy learn(&frame, &MainFrame::learnClicked);
        frame.onLearnBook(kBook);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(learn.size(), 1);
        frame.onLearnBook(kBook2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(AppPref::instance()->currentBookId(), kBook2);
        QCOMPARE(learn.size(), 2);
    }

    void syncEndRefreshesThePanels()
    {
        MainFrame frame(true);
        // Answers to the frame's own first requests would otherwise be counted as results of the
        // sync.
        settle();
        QSignalSpy tasks(VeReminderController::instance(), &VeReminderController::taskInfoChanged);
        QSignalSpy learn(VeReminderController::instance(), &VeReminderController::learnInfoChanged);
        emit VeDataSyncController::instance()->syncEnded();
        settle();
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(learn.size(), 1);
        QVERIFY(!child<QLabel>(&frame, "lbtimevalue")->text().isEmpty());
        // The end of a sync must leave the worker running, ready for the next request.
        QVERIFY(VeReminderController::instance()->isRunning());
    }
};

// The application class has to be VeApplication, as RemindWindow registers itself with its
// instance. The moc include that follows is needed because classes with Q_OBJECT are declared in
// this source file and not in a header.
VE_TEST_MAIN_APP(TestHomePanels, VeApplication)
#include "tst_homepanels.moc"
