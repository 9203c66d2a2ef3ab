// The study sheet over the fixture database with the real study controller
// and clock: the answer flow, the pause, marking by rank, the automatic
// reveal, the notes pane, the per-item display and the life of a run.

#include "learnfixture.h"
#include "vetestmain.h"

#include "learnsheet.h"
#include "questionbase.h"
#include "splitanswer.h"
#include "uxmessagebox.h"
#include "uxskinitemmodel.h"
#include "vecloudwidget.h"
#include "vecombobox.h"
#include "velearncontroller.h"
#include "velearnfinishdialog.h"
#include "vememsave.h"
#include "verandom.h"
#include "vesheetmanager.h"
#include "veuserprefs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace LearnFixture;

namespace {

// Drives one shared LearnSheet through study runs and checks it against the scheduler and the
// saved mems rows. init() ends the previous run, waits for the writer and empties the tables;
// startRun() then sets the pause preferences, writes a small book and starts the sheet on it.
// Answers go in through the buttons, the panel's signals, the rank combo or the cloud, and
// codeOf() reads back what the scheduler recorded. finishPage() plays a page to its end so that a
// test can count saved rows. VeClock stands still unless a test advances it, while the pause is a
// QTimer running in real time.
VeLearnController *lc()
{
    return VeLearnController::instance();
}

// The code the scheduler took for a page position: -1 skipped, 0 failed,
// 1 answered right, -9 not answered.
int codeOf(int position)
{
    // The order of the checks matters. The skipped list is asked first, since a skip is not read
    // from the item itself. A fail count above zero then wins over learnTime, so an item with both
    // reads as 0 and not as 1.
    const VeLearnAlgorithm &a = lc()->scheduler();
    const auto &skipped = a.skippedItems();
    if (std::find(skipped.begin(), skipped.end(), position) != skipped.end())
        return -1;
    // at() throws on a position outside the page, so a wrong index stops the test instead of
    // reading stray memory.
    const MEMORIZE_ITEM &r = a.items.at(std::size_t(position));
    if (r.failCount > 0)
        return 0;
    return r.learnTime != 0 ? 1 : -9;
}

// Counts the user's rows over all kbases. init() empties mems before each test, so after a run the
// number is what that run saved, as long as the test added no rows of its own.
int memRows()
{
    return scalar("SELECT count(*) FROM mems WHERE uid = ?", {kUser}).toInt();
}

// Finds top-level boxes that are not children of the sheet. The visibility check passes over a box
// of the same name that was closed but not yet deleted; nullptr means none is on screen.
QWidget *shownNamed(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// A cloud entry other than the item on screen.
int otherEntry(VeCloudWidget *cloud)
{
    // Entries are compared by their data, the page position, and not by their place in the cloud,
    // because the caller passes the result on to selectionChanged(). With no entry but the current
    // one the result is -1.
    for (int i = 0; i < cloud->count(); ++i)
        if (cloud->itemData(i) != VeLearnController::instance()->currentIndex())
            return cloud->itemData(i);
    return -1;
}

} // namespace

// One sheet serves all the tests, so a test must not rely on what an earlier one left in it.
// States seen here: 0 is a hidden answer, 1 a shown answer, 2 the timed pause after an answer, 4
// the wait for a press after a wrong one.
class TestLearnSheet : public QObject
{
    Q_OBJECT

    LearnSheet *sheet = nullptr;

    // Joins the button texts in the order 3, 0, 1, 2, so a whole row can be compared at once, as
    // in "Show Answer|Known|Forget|Skip".
    QString texts() const
    {
        QStringList out;
        for (int id : {3, 0, 1, 2})
            out << sheet->buttons()->button(id)->text();
        return out.join(QLatin1Char('|'));
    }
    // Ids: 0 is Known or Right, 1 is Forget, Wrong or Next, 2 is Skip, 3 shows or hides the
    // answer. click() runs the connected slots before it returns, so a test can check the result
    // on the following line.
    void press(int id) { sheet->buttons()->button(id)->click(); }
    QTextEdit *notes() const { return sheet->findChild<QTextEdit *>(QStringLiteral("notesText")); }
    QLabel *label(const char *name) const
    {
        return sheet->findChild<QLabel *>(QLatin1String(name));
    }

    // A book of n new krecords in kbase 1 and a run over it.
    void startRun(int n, int pauseYes = 1000, int pauseNo = -1, int showNew = 0, int kb = 1)
    {
        // The preferences go in before start() so that the new run works with them. A pauseNo of
        // -1 means no timer after a wrong answer: the sheet waits for a press.
        VeUserPrefs::instance()->setPauseScheme(true, pauseYes, kUser);
        VeUserPrefs::instance()->setPauseScheme(false, pauseNo, kUser);
        VeUserPrefs::instance()->setFirstStudyAnswer(showNew, kUser);
        // Book 1 and krecords from 100 up lie inside the id ranges init() deletes (below 40 and
        // below 400). A test that uses higher ids would leave rows behind for the next one.
        addBook(1, kb, n);
        for (int i = 0; i < n; ++i)
            addKrecord({100 + i, 1, kb, i + 1, QStringLiteral("q%1").arg(i),
                        QStringLiteral("a%1").arg(i)});
        // The sheet is shown before the start because several tests check isVisible() on its
        // children, which is false while the window is hidden.
        sheet->show();
        sheet->start(0, n, 0, book(1), QString());
    }

    // Answers right with the answer shown until the page ends.
    bool finishPage()
    {
        // The spy is made here, so an allLearned from before the call does not count. The guard of
        // 2000 rounds turns a page that never ends into a false result instead of a hang.
        QSignalSpy done(lc(), &VeLearnController::allLearned);
        for (int guard = 0; guard < 2000 && done.isEmpty(); ++guard) {
            // Failed items come back after some seconds.
            VeClock::advance(40);
            // The pause runs in real time, so moveNext is called directly instead of waiting for
            // the timer. continue then rechecks the spy, because this step may have ended the
            // page.
            if (sheet->state() == 2) {
                QMetaObject::invokeMethod(sheet, "moveNext");
                continue;
            }
            if (sheet->state() == 4) {
                press(0);
                continue;
            }
            // With the answer already shown, Right moves on without a pause, which keeps the loop
            // short.
            if (!sheet->isAnswerVisible())
                press(3);
            press(0);
        }
        return !done.isEmpty();
    }

private slots:
    void initTestCase()
    {
        // The clock is fixed before the fixture is opened, so that times taken during the set-up
        // are relative to kNow as well.
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        QVERIFY(open());
        panelWorld();
        // Created after the database and its contents, and kept until cleanupTestCase().
        sheet = new LearnSheet;
        sheet->resize(700, 600);
    }
    void init()
    {
        // Tests advance the clock, by 40 seconds a round in finishPage(), so it goes back to kNow
        // for each test. The fixed seed makes random choices repeat from run to run.
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        VeRandom::seed(5);
        // Order matters from here on. The old run is ended and its dialog closed first, since
        // ending a run may save. wait() then lets the writer finish, because a late save after the
        // DELETE would put rows back and spoil memRows().
        sheet->onOK();
        if (VeLearnFinishDialog *d = LearnSheet::finishDialog())
            d->close();
        lc()->stop();
        VeMemSave::instance()->wait();
        exec("DELETE FROM mems");
        exec("DELETE FROM books WHERE id < 40");
        exec("DELETE FROM krecords WHERE id < 400");
        // Comes after the deletes, so that nothing VeKbases kept from the previous test outlives
        // the rows it came from.
        VeKbases::instance()->reset();
    }
    void cleanupTestCase()
    {
        // Ends a run left open by the last test while the sheet still exists.
        sheet->onOK();
        delete sheet;
    }

    void answerFlow_data();
    void answerFlow();
    void pressesDuringThePauseAreIgnored();
    void cloudJumpDuringThePauseLosesNothing();
    void nextAfterAJumpFromTheWaitAnswersTheJumpedItem();
    void showAnswerDuringThePauseKeepsOneAnswer();
    void leavingMidPageSaves_data();
    void leavingMidPageSaves();
    void markAs();
    void itemNeedShowAnswer_data();
    void itemNeedShowAnswer();
    void notesRendering();
    void notesWithOneItemDropTheSamples();
    void notesAfterKnownAreRenderedOnce();
    void notesTip();
    void perItemDisplay_data();
    void perItemDisplay();
    void titleRules_data();
    void titleRules();
    void rankComboAndCloudTab();
    void cloudShowsAnswersOfReversedCards();
    void nothingToStudy();
    void pageEndContinueAndFinish();
    void finishButtonQuestion();
    void panelsLiveForOneRun();
    void splitterState();
    void failedSaveIsReported();
};

void TestLearnSheet::answerFlow_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("input"); // button id, or "panel+" / "panel-" / "hot0"
    QTest::addColumn<int>("pauseYes");
    QTest::addColumn<int>("pauseNo");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<int>("interval"); // -1: no pause runs
    QTest::addColumn<bool>("movedOn");

    // The two texts differ in button 1 alone: Forget turns into Next while the sheet waits after a
    // wrong answer.
    const QString plain = QStringLiteral("Show Answer|Known|Forget|Skip");
    const QString next = QStringLiteral("Show Answer|Known|Next|Skip");
    // A right answer given while the answer is hidden reveals it and pauses for pauseYes
    // milliseconds, so the item is still on screen (movedOn is false).
    QTest::newRow("known hidden") << false << "0" << 1000 << -1 << 1 << 7 << 2 << plain << 1000
                                  << false;
    // A pause of 0 does not mean no pause: the revealed answer stays for 300 ms. The same floor
    // holds for pauseNo in "forget hidden, pause 0".
    QTest::newRow("known hidden, pause 0")
        << false << "0" << 0 << -1 << 1 << 7 << 2 << plain << 300 << false;
    // pauseNo is -1, so no timer runs. The sheet goes to state 4 and stays there until a button is
    // pressed.
    QTest::newRow("forget hidden waits")
        << false << "1" << 1000 << -1 << 0 << 7 << 4 << next << -1 << false;
    QTest::newRow("forget hidden, pause 0")
        << false << "1" << 1000 << 0 << 0 << 7 << 2 << plain << 300 << false;
    QTest::newRow("forget hidden, pause 500")
        << false << "1" << 1000 << 500 << 0 << 7 << 2 << plain << 500 << false;
    // Once the answer has been seen there is nothing to reveal. Both visible rows go straight to
    // the next item, hence state 0, the plain texts and no interval.
    QTest::newRow("known visible")
        << true << "0" << 1000 << -1 << 1 << 7 << 0 << plain << -1 << true;
    QTest::newRow("forget visible")
        << true << "1" << 1000 << -1 << 0 << 7 << 0 << plain << -1 << true;
    // A skip records no time: seconds stays 0 although the clock moves on 7 before the press.
    QTest::newRow("skip") << false << "2" << 1000 << -1 << -1 << 0 << 0 << plain << -1 << true;
    // The panel's own input must end exactly like the matching button, so these rows repeat the
    // values of "known hidden" and "forget hidden waits".
    QTest::newRow("panel right") << false << "panel+" << 1000 << -1 << 1 << 7 << 2 << plain << 1000
                                 << false;
    QTest::newRow("panel wrong") << false << "panel-" << 1000 << -1 << 0 << 7 << 4 << next << -1
                                 << false;
    QTest::newRow("hot key known")
        << false << "hot0" << 1000 << -1 << 1 << 7 << 2 << plain << 1000 << false;
}

void TestLearnSheet::answerFlow()
{
    QFETCH(bool, visible);
    QFETCH(QString, input);
    QFETCH(int, pauseYes);
    QFETCH(int, pauseNo);
    startRun(5, pauseYes, pauseNo);
    QCOMPARE(sheet->state(), 0);
    QCOMPARE(texts(), QStringLiteral("Show Answer|Known|Forget|Skip"));
    if (visible) {
        press(3);
        QCOMPARE(sheet->state(), 1);
        QCOMPARE(texts(), QStringLiteral("Hide Answer|Right|Wrong|Skip"));
    }
    // Taken before the answer, because in the visible and skip rows the sheet has moved to another
    // item by the time the checks run.
    const int position = lc()->currentIndex();
    auto *panel = qobject_cast<QuestionBase *>(sheet->currentQuestionPanel());
    QVERIFY(panel);
    // The 7 seconds spent on the item, which the scheduler must record for an answer.
    VeClock::advance(7);
    if (input == QLatin1String("panel+"))
        emit panel->manualInputFinish(true);
    else if (input == QLatin1String("panel-"))
        emit panel->manualInputFinish(false);
    else if (input == QLatin1String("hot0"))
        emit panel->sglHotKeyEvent(0);
    else
        press(input.toInt());

    // QTEST compares with the column of that name in the current data row, so these lines hold for
    // all the rows.
    QTEST(codeOf(position), "code");
    QTEST(int(lc()->scheduler().items.at(std::size_t(position)).seconds), "seconds");
    QTEST(sheet->state(), "state");
    QTEST(texts(), "texts");
    // The timer object may be null when no pause has been started, so it is tested first; -1
    // stands for no running pause.
    QTimer *pause = sheet->pauseTimerObject();
    QTEST((pause && pause->isActive()) ? pause->interval() : -1, "interval");
    QTEST(lc()->currentIndex() != position, "movedOn");
    // An answer given on a hidden item must reveal it. Skip is left out because it moves on with
    // the next answer still hidden.
    if (!visible && input != QLatin1String("2"))
        QVERIFY(sheet->isAnswerVisible());
}

void TestLearnSheet::pressesDuringThePauseAreIgnored()
{
    // 40 ms is short enough to wait out for real. The timer needs the event loop to fire, and the
    // test does not enter it before QTRY_VERIFY.
    startRun(5, 40);
    const int position = lc()->currentIndex();
    press(0);
    QCOMPARE(sheet->state(), 2);
    // A copy and not a reference: a reference would follow later changes and the comparison would
    // prove nothing.
    const MEMORIZE_ITEM before = lc()->scheduler().items.at(std::size_t(position));
    for (int id : {0, 1, 2})
        press(id);
    const MEMORIZE_ITEM after = lc()->scheduler().items.at(std::size_t(position));
    // Both counters are compared because a second answer could be booked either way: press(1)
    // would raise failCount, press(0) could change repassCount.
    QCOMPARE(after.failCount, before.failCount);
    QCOMPARE(after.repassCount, before.repassCount);
    QCOMPARE(lc()->currentIndex(), position);
    // Now the event loop runs, the pause ends by itself and the next item comes up with its answer
    // hidden.
    QTRY_VERIFY(lc()->currentIndex() != position);
    QCOMPARE(sheet->state(), 0);
}

void TestLearnSheet::cloudJumpDuringThePauseLosesNothing()
{
    startRun(4);
    press(0);
    QVERIFY(sheet->pauseTimerObject()->isActive());
    const int target = otherEntry(sheet->cloudWidget());
    QVERIFY(target >= 0);
    // Emitting the cloud's signal stands for a click on an entry. The jump must stop the timer, or
    // its later timeout would move the sheet away from the chosen item.
    emit sheet->cloudWidget()->selectionChanged(target);
    QVERIFY(!sheet->pauseTimerObject()->isActive());
    QCOMPARE(lc()->currentIndex(), target);
    QCOMPARE(sheet->state(), 0);
    QVERIFY(finishPage());
    // Called by name through the meta-object, as moveNext is. Four rows show that the answer given
    // just before the jump was saved along with the other three.
    QMetaObject::invokeMethod(sheet, "onFinish", Q_ARG(int, 0));
    QCOMPARE(memRows(), 4);
}

void TestLearnSheet::nextAfterAJumpFromTheWaitAnswersTheJumpedItem()
{
    startRun(4);
    // With pauseNo at -1 this leads to state 4, where button 1 reads Next.
    press(1);
    QCOMPARE(sheet->state(), 4);
    const int target = otherEntry(sheet->cloudWidget());
    emit sheet->cloudWidget()->selectionChanged(target);
    QCOMPARE(sheet->state(), 0);
    QCOMPARE(texts(), QStringLiteral("Show Answer|Known|Forget|Skip"));
    // After the jump the press must count as an answer to the target and not as leave to move on
    // from the failed item. codeOf(target) would be -9 if the wait had survived the jump.
    press(0);
    QCOMPARE(codeOf(target), 1);
    QCOMPARE(sheet->state(), 2);
    // The first item failed, so it has to come back before the page ends; finishPage() moves the
    // clock on for that.
    QVERIFY(finishPage());
    QMetaObject::invokeMethod(sheet, "onFinish", Q_ARG(int, 0));
    QCOMPARE(memRows(), 4);
}

void TestLearnSheet::showAnswerDuringThePauseKeepsOneAnswer()
{
    startRun(4);
    const int position = lc()->currentIndex();
    press(0);
    const MEMORIZE_ITEM before = lc()->scheduler().items.at(std::size_t(position));
    // Hides the revealed answer, and the second press shows it again. Neither may end the pause or
    // fall back to state 0 or 1, where the following press(0) would be booked as a second answer.
    press(3);
    QCOMPARE(sheet->state(), 2);
    press(3);
    QCOMPARE(sheet->state(), 2);
    press(0);
    const MEMORIZE_ITEM after = lc()->scheduler().items.at(std::size_t(position));
    QCOMPARE(after.repassCount, before.repassCount);
    QCOMPARE(lc()->currentIndex(), position);
    QVERIFY(finishPage());
    QMetaObject::invokeMethod(sheet, "onFinish", Q_ARG(int, 0));
    QCOMPARE(memRows(), 4);
}

void TestLearnSheet::leavingMidPageSaves_data()
{
    QTest::addColumn<bool>("byBackRoad");
    QTest::newRow("closeTopSheets") << true;
    QTest::newRow("onCancel") << false;
}

void TestLearnSheet::leavingMidPageSaves()
{
    QFETCH(bool, byBackRoad);
    // A second sheet below gives closeTopSheets() a place to go back to. It is shown first and the
    // study sheet raised over it, so that the study sheet is the one to be closed.
    VeSheet home;
    home.show();
    startRun(5);
    sheet->raise();
    // One right and one wrong answer, both with the answer shown, so no pause is in the way. Three
    // of the five items stay unanswered.
    press(3);
    press(0);
    press(3);
    press(1);
    // Set up before the exit, since the signal is expected during the exit itself.
    QSignalSpy finished(sheet, &LearnSheet::learnFinished);
    if (byBackRoad)
        VeSheetManager::instance()->closeTopSheets(&home);
    else
        sheet->onCancel();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(finished.count(), 1);
    // Two rows: the failed item is saved as well as the right one, and the unanswered ones are
    // not.
    QCOMPARE(memRows(), 2);
    // A later exit of the ended run asks for nothing more.
    sheet->onOK();
    QCOMPARE(finished.count(), 1);
}

void TestLearnSheet::markAs()
{
    startRun(4);
    VeComboBox *combo = sheet->rankComboBox();
    // Entries are found by rank, the item data, because onMarkAs takes a combo index and the order
    // of the entries is the sheet's business.
    const int known = combo->findData(5);
    QVERIFY(known >= 0);
    // Ctrl+digit for the entry on show does nothing; rank 0 does nothing.
    combo->blockSignals(true);
    // Signals are blocked so that selecting the entry does not already mark the item. The direct
    // onMarkAs call then meets an index that is already current.
    combo->setCurrentIndex(known);
    combo->blockSignals(false);
    QMetaObject::invokeMethod(sheet, "onMarkAs", Q_ARG(int, known));
    QCOMPARE(sheet->state(), 0);
    const int position = lc()->currentIndex();
    // Clears the selection, so that choosing the added rank 0 entry is a real change of index. The
    // item must still read as not answered (-9).
    combo->setCurrentIndex(-1);
    combo->addItem(QStringLiteral("none"), 0);
    combo->setCurrentIndex(combo->count() - 1);
    QCOMPARE(sheet->state(), 0);
    QCOMPARE(codeOf(position), -9);
    // The combo itself marks: code 2, the level of the rank, a pause.
    combo->setCurrentIndex(known);
    QCOMPARE(codeOf(position), 1);
    // The level comes from the rank through the kbase, so the expected value is computed with the
    // same call and not written as a number.
    QCOMPARE(lc()->scheduler().items.at(std::size_t(position)).newLevel,
             VeKbases::instance()->levelFromRank(kbase(1), 5).first);
    QCOMPARE(sheet->state(), 2);
    QVERIFY(sheet->isAnswerVisible());
    // Ignored during the pause.
    const int learning = combo->findData(1);
    // A lower rank during the pause would change newLevel if it got through, so the level of rank
    // 5 must still stand.
    QMetaObject::invokeMethod(sheet, "onMarkAs", Q_ARG(int, learning));
    QCOMPARE(lc()->scheduler().items.at(std::size_t(position)).newLevel,
             VeKbases::instance()->levelFromRank(kbase(1), 5).first);
}

void TestLearnSheet::itemNeedShowAnswer_data()
{
    // showNew is the first-study preference. "first" is whether the answer is open when the item
    // first appears, "again" whether it is open on coming back to the same item.
    QTest::addColumn<int>("showNew");
    QTest::addColumn<int>("kbaseNo");
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("again");
    // Kbase 1 keeps the default views (answer bit set); kbase 6 asks only
    // the question at level 0.
    QTest::newRow("0, mask with answer") << 0 << 1 << false << false;
    QTest::newRow("0, mask without answer") << 0 << 6 << true << true;
    // Separates a first visit from a later one: on the return the answer stays hidden even though
    // the item has not been answered.
    QTest::newRow("1, first time only") << 1 << 1 << true << false;
    QTest::newRow("2 never") << 2 << 6 << false << false;
}

void TestLearnSheet::itemNeedShowAnswer()
{
    QFETCH(int, showNew);
    QFETCH(int, kbaseNo);
    // IGNORE because init() does not delete kbases, so the row from the first data row is still
    // there for the later ones. It has to exist before startRun() puts a book in kbase 6.
    exec("INSERT OR IGNORE INTO kbases (id, _id, name, type, pronounced, settings) "
         "VALUES (6, ?, 'Kbase 6', 1, 1, ?)",
         {kbase(6), QStringLiteral("{\"target_view_schemes\":{\"0\":{\"question\":0}}}")});
    startRun(3, 1000, -1, showNew, kbaseNo);
    const int first = lc()->currentIndex();
    QTEST(sheet->isAnswerVisible(), "first");
    // Never for a level above 0.
    QVERIFY(!sheet->itemNeedShowAnswer(lc()->item(), 1));
    // The same position again (after a look at another one).
    emit sheet->cloudWidget()->selectionChanged(otherEntry(sheet->cloudWidget()));
    // Going away and back makes the sheet decide afresh for the same position, which is what tells
    // "first time only" from "each time".
    emit sheet->cloudWidget()->selectionChanged(first);
    QCOMPARE(lc()->currentIndex(), first);
    QTEST(sheet->isAnswerVisible(), "again");
}

void TestLearnSheet::notesRendering()
{
    sheet->show();
    sheet->start(3, 3, 0, book(kCourseBook), QString());
    // Walks the cloud until the wanted item is on screen, as the page order is not assumed. If it
    // is not on the page, the loop just ends, so the comparison after it is needed.
    for (int i = 0; i < lc()->pageItemCount() && lc()->item().id != kCourseWord; ++i)
        emit sheet->cloudWidget()->selectionChanged(i);
    QCOMPARE(lc()->item().id, kCourseWord);
    QVERIFY(!sheet->isAnswerVisible());
    press(3);
    // The property holds the HTML as the sheet built it. QTextEdit turns its content into its own
    // document form, so toHtml() would not give these exact strings back.
    const QString html = notes()->property("notes_html").toString();
    // A single style block at the very start shows that the text was built once and not appended
    // to earlier notes.
    QCOMPARE(html.count(QStringLiteral("<style")), 1);
    QVERIFY(html.startsWith(LearnSheet::notesStyle()));
    QVERIFY(html.contains(QStringLiteral("<p id=\"notes_answer\">n. apple</p>")));
    QVERIFY(!html.contains(QStringLiteral("She ate an apple.")));
    QVERIFY(html.contains(QStringLiteral("<p class=\"site\">dict.example.org</p>")));
    // Image paths depend on the skin, so the expected ones are looked up in the same model.
    UxSkinItemModel *skins = UxSkinItemModel::instance();
    QVERIFY(html.contains(QStringLiteral("<div id=\"notes_mmethod\"><img src=\"") +
                          skins->priorSkinPath(QStringLiteral("mnemonics.png")) +
                          QStringLiteral("\"/><p>an apple a day")));
    QVERIFY(html.contains(QStringLiteral("<div id=\"notes_samples\"><img src=\"") +
                          skins->priorSkinPath(QStringLiteral("illustration.png")) +
                          QStringLiteral("\"/><ul>")));
    QVERIFY(!notes()->toPlainText().isEmpty());
    // Hiding the answer must empty the pane, or the notes would give it away. Showing it again
    // must give identical HTML, with nothing doubled.
    press(3); // hide
    QVERIFY(notes()->toPlainText().isEmpty());
    press(3); // and show again: the same text
    QCOMPARE(notes()->property("notes_html").toString(), html);
}

void TestLearnSheet::notesWithOneItemDropTheSamples()
{
    sheet->show();
    sheet->start(3, 3, 0, book(kCourseBook), QString());
    for (int i = 0; i < lc()->pageItemCount() && lc()->item().id != kCourseMissing; ++i)
        emit sheet->cloudWidget()->selectionChanged(i);
    QCOMPARE(lc()->item().id, kCourseMissing);
    press(3);
    const QString html = notes()->property("notes_html").toString();
    // The whole samples block is missing, not just its list, while the mnemonic block stays. The
    // HTML is printed on failure.
    QVERIFY2(!html.contains(QStringLiteral("<div id=\"notes_samples\">")), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("notes_mmethod")));
}

void TestLearnSheet::notesAfterKnownAreRenderedOnce()
{
    sheet->show();
    sheet->start(3, 3, 0, book(kCourseBook), QString());
    for (int i = 0; i < lc()->pageItemCount() && lc()->item().id != kCourseWord; ++i)
        emit sheet->cloudWidget()->selectionChanged(i);
    // "Known" on the hidden answer shows it for the pause, not the notes.
    press(0);
    // The answer is open for the pause but the notes pane is still empty, so the notes have to be
    // rendered later, at the first full show.
    QCOMPARE(sheet->state(), 2);
    QVERIFY(notes()->toPlainText().isEmpty());
    // The first press hides the answer, the second shows it again, this time with the notes.
    press(3);
    press(3);
    const QString html = notes()->property("notes_html").toString();
    QCOMPARE(html.count(QStringLiteral("<style")), 1);
    QVERIFY(html.contains(QStringLiteral("<p class=\"site\">dict.example.org</p>")));
    QVERIFY(!notes()->toPlainText().isEmpty());
    // One more round of hide and show must leave the HTML as it was.
    press(3);
    press(3);
    QCOMPARE(notes()->property("notes_html").toString(), html);
}

void TestLearnSheet::notesTip()
{
    startRun(3);
    QLabel *tip = label("notesTip");
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("Click here to display answer."));
    QCOMPARE(tip->toolTip(), QStringLiteral("Click here to show the answer hotKey: space"));
    // A real mouse click on the label must act like button 3: state 1, answer open and the tip
    // gone.
    QTest::mouseClick(tip, Qt::LeftButton);
    QVERIFY(sheet->isAnswerVisible());
    QVERIFY(!tip->isVisible());
    QCOMPARE(sheet->state(), 1);
}

void TestLearnSheet::perItemDisplay_data()
{
    QTest::addColumn<int>("ago");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("df");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("levelBar");
    QTest::addColumn<int>("dfBar");
    QTest::addColumn<QString>("rank");
    // The level bar is level * 100 / 15 rounded down: 15 gives 100, 2 gives 13, 8 gives 53, 4
    // gives 26. The difficulty bar is df * 20 held at 100: 1 gives 20, 5 gives 100 and so does 9.
    QTest::newRow("0 s") << 0 << 15 << 5 << "just learned"
                         << "" << 100 << 100 << "Known";
    // Below a minute the text already says it all, so the tip stays empty.
    QTest::newRow("59 s") << 59 << 2 << 1 << "59secondslearned"
                          << "" << 13 << 20 << "Learning";
    // 3725 s is 1 h, 2 min and 5 s. The text drops the seconds, the tip keeps them.
    QTest::newRow("3725 s") << 3725 << 8 << 0 << "1hours2minuteslearned"
                            << "1hours2minutes5seconds" << 53 << 0 << "Almost";
    // 90061 is 86400 + 3600 + 60 + 1, so each unit is 1. From a day on the text names the days
    // alone, while the tip lists all four.
    QTest::newRow("90061 s") << 90061 << 4 << 9 << "1dayslearned"
                             << "1days1hours1minutes1seconds" << 26 << 100 << "Learning";
}

void TestLearnSheet::perItemDisplay()
{
    QFETCH(int, ago);
    QFETCH(int, level);
    QFETCH(int, df);
    addBook(1, 1, 1);
    addKrecord({100, 1, 1, 1, QStringLiteral("q"), QStringLiteral("a")});
    // Puts the last study the given number of seconds before the fixed clock, so the elapsed time
    // comes out exact.
    addMem(100, 1, level, true, kNow - uint(ago));
    // No WHERE is needed: init() emptied the table and the line before added its single row.
    exec("UPDATE mems SET df = ?", {df});
    sheet->show();
    sheet->start(3, 1, 0, book(1), QString());
    QCOMPARE(lc()->pageItemCount(), 1);
    QTEST(sheet->lastLearned()->text(), "text");
    QTEST(sheet->lastLearned()->toolTip(), "tip");
    QTEST(sheet->findChild<QProgressBar *>(QStringLiteral("level"))->value(), "levelBar");
    QTEST(sheet->findChild<QProgressBar *>(QStringLiteral("difficulty"))->value(), "dfBar");
    QTEST(sheet->rankComboBox()->currentText(), "rank");
    // Nothing is answered yet and the clock has not moved since the start, so the count is 0 and
    // the three time labels read "00" each.
    QCOMPARE(label("learnedCount")->text(), QStringLiteral("0"));
    QCOMPARE(label("totalCount")->text(), QStringLiteral("/1"));
    QCOMPARE(label("studyTitleName")->text(), QStringLiteral("Book 1"));
    QCOMPARE(label("hour")->text() + label("minute")->text() + label("second")->text(),
             QStringLiteral("000000"));
}

void TestLearnSheet::titleRules_data()
{
    QTest::addColumn<int>("bookNo"); // 0: a kbase study
    QTest::addColumn<bool>("krid1");
    QTest::addColumn<QString>("title");
    // A book with a full name shows that; the next row's book has none and shows its plain name.
    QTest::newRow("full name") << int(kReciteBook) << false << "Poems of the Sea";
    QTest::newRow("name") << 1 << false << "Book 1";
    // In a kbase study no book is passed in. The title can still name one if krid1 of the memory
    // row leads to a krecord of that book; otherwise the kbase's name is used.
    QTest::newRow("kbase, krid1 book") << 0 << true << "Book 1";
    QTest::newRow("kbase, no krid1") << 0 << false << "Kbase 1";
}

void TestLearnSheet::titleRules()
{
    QFETCH(int, bookNo);
    QFETCH(bool, krid1);
    addBook(1, 1, 1);
    addKrecord({100, 1, 1, 1, QStringLiteral("q"), QStringLiteral("a")});
    // An item studied 5000 seconds ago at level 2 gives the studies over kbase 1 something to
    // show.
    addMem(100, 1, 2, true, kNow - 5000);
    if (krid1)
        exec("UPDATE mems SET krid1 = ?", {krecordId(100)});
    sheet->show();
    if (bookNo)
        sheet->start(3, 4, 0, book(bookNo), QString());
    else
        sheet->start(1, 0, 1, QString(), kbase(1));
    // Checked first, as a title on an empty page would say nothing about the rules.
    QVERIFY(lc()->pageItemCount() > 0);
    QTEST(label("studyTitleName")->text(), "title");
}

void TestLearnSheet::rankComboAndCloudTab()
{
    startRun(3);
    VeComboBox *combo = sheet->rankComboBox();
    QStringList entries, tips;
    for (int i = 0; i < combo->count(); ++i) {
        // Written as "rank text", so an entry of rank 0 would show up as "0 " in the joined list
        // tested below.
        entries << QStringLiteral("%1 %2").arg(combo->itemData(i).toInt()).arg(combo->itemText(i));
        tips << combo->itemData(i, Qt::ToolTipRole).toString();
    }
    QCOMPARE(entries.first(), QStringLiteral("5 Known"));
    QVERIFY(!entries.join(QLatin1Char(',')).contains(QStringLiteral("0 ")));
    QCOMPARE(tips.first(), QStringLiteral("command+0"));
    // The number of entries is also stored as a preference, which must agree with the combo.
    QCOMPARE(AppPref::instance()->value(QStringLiteral("combox_item_num")).toInt(), combo->count());
    QCOMPARE(sheet->tabs()->count(), 2);
    QCOMPARE(sheet->cloudWidget()->count(), 3);

    // The silent kbase is of another kind: no cloud; back to kind 0: at 1.
    sheet->start(3, 1, 0, book(kSilentBook), QString());
    // Starting over a running run must take the cloud tab away for this kbase, and the next start
    // must put it back behind the first tab.
    QCOMPARE(sheet->tabs()->count(), 1);
    sheet->start(0, 3, 0, book(1), QString());
    QCOMPARE(sheet->tabs()->count(), 2);
    QCOMPARE(sheet->tabs()->tabText(1), QStringLiteral("cloud"));

    // A change of the cloud's text kind retexts every entry.
    sheet->setProperty("cloud_show_type", 1);
    emit sheet->cloudWidget()->selectionChanged(sheet->cloudWidget()->itemData(1));
    QCOMPARE(sheet->property("cloud_show_type").toInt(), 0);
    for (int i = 0; i < sheet->cloudWidget()->count(); ++i)
        QCOMPARE(sheet->cloudWidget()->itemAt(i).text,
                 lc()->item(sheet->cloudWidget()->itemData(i)).question);
}

void TestLearnSheet::cloudShowsAnswersOfReversedCards()
{
    // The spoken kbase asks the question at level 1: the answer is on screen.
    // Memory rows go by the referenced krecord.
    addMem(kDictWord, kSpokenKbase, 1, true, kNow - 5000);
    sheet->show();
    sheet->start(3, 3, 0, book(kCourseBook), QString());
    for (int i = 0; i < lc()->pageItemCount() && lc()->item().id != kCourseWord; ++i)
        emit sheet->cloudWidget()->selectionChanged(i);
    QCOMPARE(lc()->item().id, int(kCourseWord));
    const int entry = lc()->currentIndex();
    QCOMPARE(lc()->level(), 1);
    // View scheme 1 at this level is why the cloud switches to kind 1. Its entries then carry the
    // answer, shortened by splitAnswer().
    QCOMPARE(VeKbases::instance()->targetViewScheme(kbase(kSpokenKbase), 1), 1);
    QCOMPARE(sheet->property("cloud_show_type").toInt(), 1);
    for (int i = 0; i < sheet->cloudWidget()->count(); ++i)
        if (sheet->cloudWidget()->itemData(i) == entry)
            QCOMPARE(sheet->cloudWidget()->itemAt(i).text,
                     splitAnswer(lc()->item().answer, -1, false));
    // cloudText() is also tried directly with the other kinds: 0 gives the question, 2 the first
    // notes.
    QCOMPARE(cloudText(lc()->item(), 0), QStringLiteral("apple"));
    QCOMPARE(cloudText(lc()->item(), 2), lc()->item().notes1);
}

void TestLearnSheet::nothingToStudy()
{
    addBook(1, 1, 0);
    // Started while hidden on a book without krecords. The dialog gets its text at once but must
    // wait for the sheet, or it would appear with no window behind it.
    sheet->hide();
    sheet->start(1, 0, 0, book(1), QString());
    VeLearnFinishDialog *dialog = LearnSheet::finishDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->textLabel()->text(), QStringLiteral("All item learned."));
    QVERIFY(!dialog->isVisible());
    sheet->show();
    // The dialog may come up only after the event loop has run, hence the retry instead of a plain
    // check.
    QTRY_VERIFY(dialog->isVisible());
    dialog->finishButton()->click();
    QVERIFY(!sheet->isVisible());
    QVERIFY(!dialog->isVisible());
}

void TestLearnSheet::pageEndContinueAndFinish()
{
    startRun(3);
    QVERIFY(finishPage());
    VeLearnFinishDialog *dialog = LearnSheet::finishDialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->textLabel()->text(),
             QStringLiteral("Learn finished. Do you want to continue learn?"));
    QVERIFY(sheet->property("allLearnedMsgShown").toBool());
    // Continue first saves the page, which gives the three rows, and then asks for the next one.
    // All three krecords are learned, so that page is empty and the same dialog returns with the
    // other text.
    dialog->continueButton()->click();
    QCOMPARE(memRows(), 3);
    QVERIFY(sheet->isVisible());
    // Nothing new is left: the next page is empty and says so.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->textLabel()->text(), QStringLiteral("All item learned."));
    dialog->finishButton()->click();
    QVERIFY(!sheet->isVisible());
}

void TestLearnSheet::finishButtonQuestion()
{
    startRun(3);
    auto *panel = qobject_cast<QuestionBase *>(sheet->currentQuestionPanel());
    // The hot keys are used below, so the test needs at least one.
    QVERIFY(panel && !panel->hotKeys().isEmpty());
    auto *finish = sheet->findChild<QToolButton *>(QStringLiteral("finishLearn"));
    finish->click();
    // click() has returned while the box is still up, so the box does not block the caller. That
    // is what lets the test press the button a second time.
    auto *box = qobject_cast<UxMessageBox *>(shownNamed(QStringLiteral("finishStudy")));
    QVERIFY(box);
    QCOMPARE(box->textLabel()->text(),
             QStringLiteral("You have <b>3</b> items need to study/review, please confirm if you "
                            "want to end study?\n\n<br><br>Notes: You can continue to "
                            "study/review at anytime, but the sooner the better memory review"));
    QVERIFY(box->buttonBox()->button(QDialogButtonBox::Yes));
    // No is the default, so a stray Enter does not end the study.
    QVERIFY(box->buttonBox()->button(QDialogButtonBox::No)->isDefault());
    // With the panel's keys still on, typing at the question could answer the item behind it.
    QVERIFY(!panel->hotKeys().first()->isEnabled());
    finish->click(); // ignored while the question is up
    int boxes = 0;
    for (QWidget *w : QApplication::allWidgets())
        boxes += w->objectName() == QLatin1String("finishStudy") && w->isVisible();
    QCOMPARE(boxes, 1);
    // No must undo everything: sheet open, hot keys back on and the flag for the end message
    // cleared.
    box->buttonBox()->button(QDialogButtonBox::No)->click();
    QVERIFY(sheet->isVisible());
    QVERIFY(panel->hotKeys().first()->isEnabled());
    QVERIFY(!sheet->property("allLearnedMsgShown").toBool());

    finish->click();
    // Looked up afresh, since the box answered with No need not be the one now on screen.
    box = qobject_cast<UxMessageBox *>(shownNamed(QStringLiteral("finishStudy")));
    QVERIFY(box);
    box->buttonBox()->button(QDialogButtonBox::Yes)->click();
    QVERIFY(!sheet->isVisible());
}

void TestLearnSheet::panelsLiveForOneRun()
{
    startRun(3);
    // QPointer turns null when the widget is deleted. The test runs no event loop between onOK()
    // and the check, so the panel has to be gone when onOK() returns.
    QPointer<QWidget> panel = sheet->currentQuestionPanel();
    QVERIFY(panel);
    sheet->onOK();
    QVERIFY(panel.isNull());
    QCOMPARE(sheet->currentQuestionPanel(), nullptr);
    sheet->show();
    // The book from startRun() is still there, so the same sheet can start again and must build
    // new panels.
    sheet->start(0, 3, 0, book(1), QString());
    QVERIFY(sheet->currentQuestionPanel());
}

void TestLearnSheet::splitterState()
{
    // An empty value removes a layout stored by an earlier sheet, so the fresh one shows its
    // default sizes.
    AppPref::instance()->setValue(QStringLiteral("learn_splitter_state"), QByteArray());
    QByteArray stored;
    {
        LearnSheet fresh;
        fresh.resize(700, 600);
        fresh.show();
        // The splitter gets its real sizes only once the show and layout events are handled.
        QCoreApplication::processEvents();
        const QList<int> sizes = fresh.learnSplitter()->sizes();
        QVERIFY2(sizes.at(0) > 2 * sizes.at(1),
                 qPrintable(QString::number(sizes.at(0)) + " " + QString::number(sizes.at(1))));
        QVERIFY(!fresh.learnSplitter()->childrenCollapsible());
        // The state is taken from the splitter after setSizes(), because Qt scales the two numbers
        // to the room there is.
        fresh.learnSplitter()->setSizes({250, 150});
        stored = fresh.learnSplitter()->saveState();
    }
    // Read after the block, when the fresh sheet has been destroyed and has had its chance to
    // store the layout.
    QCOMPARE(AppPref::instance()->value(QStringLiteral("learn_splitter_state")).toByteArray(),
             stored);
    LearnSheet again;
    // This sheet is never shown, so the stored layout must be restored by its constructor.
    QCOMPARE(again.learnSplitter()->saveState(), stored);
}

void TestLearnSheet::failedSaveIsReported()
{
    startRun(3);
    // One answer is enough to give the run something to save.
    press(3);
    press(0);
    // The writing thread's connection refuses writes.
    QString writerSql = QStringLiteral("PRAGMA query_only=1");
    const auto writer = connect(
        VeMemSave::instance(), &VeMemSave::started, VeMemSave::instance(),
        [&writerSql] { QSqlQuery(VeDatabase::database()).exec(writerSql); }, Qt::DirectConnection);
    QSignalSpy finished(sheet, &LearnSheet::learnFinished);
    sheet->onCancel();
    QVERIFY(VeMemSave::instance()->lastSaveFailed());
    QVERIFY(shownNamed(QStringLiteral("saveFailed")));
    // A failed save must not keep the run from ending: learnFinished still comes once.
    QCOMPARE(finished.count(), 1);
    // Said once for the run, though the exit saves again.
    sheet->onOK();
    // Counted over all widgets, since shownNamed() stops at the first match and would miss a
    // second box.
    int boxes = 0;
    for (QWidget *w : QApplication::allWidgets())
        boxes += w->objectName() == QLatin1String("saveFailed") && w->isVisible();
    QCOMPARE(boxes, 1);
    QCOMPARE(memRows(), 0);
    // The lambda refers to the local writerSql, so the connection must be cut before that string
    // goes out of scope. Later saves would otherwise run it too.
    disconnect(writer);
}

VE_TEST_MAIN(TestLearnSheet)
#include "tst_learnsheet.moc"
