/*
 * Drives the study controller singleton through whole runs against a test database and checks the
 * pages it builds, the levels it assigns and the rows it saves. A case fills books and memories,
 * calls start with a mode, a number of new items, a number of reviews and a book or kbase, then
 * alternates next and pass as a user would. Finishing a page brings in the following one if there
 * is more to study, and stop ends the run so that the saved rows can be counted. The controller
 * and the clock outlive a case, so init has to bring them back to a known state first.
 */
#include "learnfixture.h"
#include "vetestmain.h"

#include "recordingdownloader.h"
#include "velearncontroller.h"
#include "vememsave.h"
#include "verandom.h"

#include <QSignalSpy>

using namespace LearnFixture;

namespace {

VeLearnController *lc()
{
    return VeLearnController::instance();
}

// Reads the questions in page order, so comparing the result checks both which rows were loaded
// and how they were arranged.
QStringList pageQuestions()
{
    QStringList out;
    for (int i = 0; i < lc()->pageItemCount(); ++i)
        out << lc()->item(i).question;
    return out;
}

// A book of n krecords with ids first.., questions q<id>, ord 1..n.
void addBookKrecords(int bookNo, int kbNo, int first, int n)
{
    QSqlDatabase db = VeDatabase::database();
    // One transaction around the loop means a book of 300 krecords costs one commit instead of
    // 300.
    db.transaction();
    for (int i = 0; i < n; ++i)
        addKrecord({first + i, bookNo, kbNo, i + 1, QStringLiteral("q%1").arg(first + i)});
    db.commit();
}

// Answers every item the scheduler offers with `code` until the page ends.
int answerAll(int code, unsigned int seconds = 1)
{
    int answered = 0;
    // The spies are created here, so signals from an earlier page do not end the loop before it
    // starts.
    QSignalSpy reset(lc(), &VeLearnController::dataReset);
    QSignalSpy done(lc(), &VeLearnController::allLearned);
    // The signals are tested before next() is called. Finishing the last item can load another
    // page inside pass(), and calling next() again would already start on that new page. Callers
    // pass 1, which lets the page end; an item answered 0 stays open.
    while (reset.isEmpty() && done.isEmpty() && lc()->next()) {
        lc()->pass(code, seconds);
        ++answered;
    }
    return answered;
}

int memRows()
{
    return scalar("SELECT count(*) FROM mems WHERE uid = ?", {kUser}).toInt();
}

int studySeconds()
{
    // A sum over no rows is NULL, which coalesce turns into 0 for a user without any study time.
    return scalar("SELECT coalesce(sum(time), 0) FROM allmemstats WHERE uid = ?", {kUser}).toInt();
}

} // namespace

class TestLearnController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        QVERIFY(open());
    }
    void init()
    {
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        VeRandom::seed(3);
        // The order matters: stop() may still save answers of the preceding case, and wait() lets
        // that save end before clear() empties the tables. Clearing first could leave old rows
        // among the new ones.
        lc()->stop();
        VeMemSave::instance()->wait();
        clear();
        addBook(1, 1, 0);
    }
    void cleanupTestCase()
    {
        lc()->stop();
        VeMemSave::instance()->wait();
        VeClock::setFixedTime(QDateTime());
    }

    void mixedFirstPageAlternates();
    void mixedLaterPagesReviewOnly();
    void mixedInBookOrder();
    void levelRule_data();
    void levelRule();
    void answersFlowIntoLevelsAndSaveOnce();
    void handMarkSurvivesAnotherRightAnswer();
    void newItemsPageByRequestedCount();
    void wholeBookPagesByRowsLoaded();
    void reviewAcrossKbases();
    void restartCarriesCounters();
    void newRunClearsChanged();
    void emptyStudy();
    void prefetchesCurrentAndNextTwo();
    void randomSamplingExcludesSameMeanings();
    void siblingsOfCurrentItem();
};

void TestLearnController::mixedFirstPageAlternates()
{
    // Four new krecords get ids 1 to 4 and seven reviews get ids 11 to 17, so the new ones run out
    // first and the page has to end with reviews alone.
    for (int i = 1; i <= 4; ++i)
        addKrecord({i, 1, 1, i, QStringLiteral("n%1").arg(i)});
    for (int i = 1; i <= 7; ++i) {
        addKrecord({10 + i, 1, 1, 10 + i, QStringLiteral("r%1").arg(i)});
        // Reviews come newest first: r1 has the latest study time.
        addMem(10 + i, 1, 3, true, kNow - 100 - uint(i));
    }
    QSignalSpy kbaseSpy(lc(), &VeLearnController::kbaseChanged);
    QSignalSpy shown(lc(), &VeLearnController::showKrecord);
    QSignalSpy reset(lc(), &VeLearnController::dataReset);
    QSignalSpy count(lc(), &VeLearnController::itemCountChanged);

    lc()->start(2, 10, 7, book(1), QString());
    QCOMPARE(pageQuestions(),
             (QStringList{"n1", "r1", "n2", "r2", "n3", "r3", "n4", "r4", "r5", "r6", "r7"}));
    QVERIFY(!lc()->hasMorePages()); // 7 reviews, 96 asked
    QCOMPARE(reset.count(), 1);
    QCOMPARE(shown.count(), 1);
    // The arguments are the first position, 0, and the size of the page, 4 + 7 = 11.
    QCOMPARE(shown.at(0), (QVariantList{0, 11}));
    // The total is what was asked for, 10 new plus 7 reviews, although only 4 new krecords exist.
    QCOMPARE(lc()->itemCount(), 17);
    QCOMPARE(count.count(), 1);
    // The book's kbase is the study's; items of that kbase change nothing.
    QCOMPARE(kbaseSpy.count(), 1);
    QCOMPARE(kbaseSpy.at(0).at(0).toString(), kbase(1));
    QCOMPARE(lc()->getCurKbaseId(), kbase(1));
    // Three moves show n1, r1 and n2, all from kbase 1, so no further kbaseChanged may arrive.
    for (int i = 0; i < 3; ++i)
        QVERIFY(lc()->next());
    QCOMPARE(kbaseSpy.count(), 1);
}

void TestLearnController::mixedLaterPagesReviewOnly()
{
    // Book 1 holds the new krecords and book 2 the reviews. Both belong to kbase 1, and the study
    // is started on that kbase with no book, so it draws from the two together.
    addBook(2, 1, 0);
    addBookKrecords(1, 1, 1, 12);
    addBookKrecords(2, 1, 101, 95);
    for (int i = 101; i <= 195; ++i)
        addMem(i, 1, 4, true, kNow - 5000 + uint(i));
    lc()->start(2, 12, 95, QString(), kbase(1));
    QCOMPARE(lc()->pageItemCount(), 100); // 10 new, 90 reviews
    QVERIFY(lc()->hasMorePages());
    // 12 new and 95 reviews were asked for; the total covers all pages, not just the 100 items
    // loaded.
    QCOMPARE(lc()->itemCount(), 107);

    // The hundredth answer already loads the second page, so the checks below see that page and
    // not the finished one.
    QCOMPARE(answerAll(1), 100);
    // The five reviews left; the two new krecords left wait for another run.
    QCOMPARE(lc()->pageItemCount(), 5);
    // Level 4 was given only to the reviews above, so it proves that none of the new krecords
    // slipped in.
    for (int i = 0; i < 5; ++i)
        QVERIFY(lc()->item(i).mem.level == 4);
    QVERIFY(!lc()->hasMorePages());
    QCOMPARE(lc()->itemCount(), 107);
}

void TestLearnController::mixedInBookOrder()
{
    addBook(3, 3, 0);
    // Odd ords become new krecords and even ords become reviews, so a page in ord order mixes the
    // two kinds.
    for (int ord : {1, 3, 5})
        addKrecord({ord, 3, 3, ord, QStringLiteral("n%1").arg(ord)});
    for (int ord : {6, 2, 4}) {
        addKrecord({ord, 3, 3, ord, QStringLiteral("r%1").arg(ord)});
        addMem(ord, 3, 2, true, kNow - 100 - uint(ord));
    }
    lc()->start(2, 10, 3, book(3), QString());
    QCOMPARE(pageQuestions(), (QStringList{"n1", "r2", "n3", "r4", "n5", "r6"}));
}

void TestLearnController::levelRule_data()
{
    // The columns are the level stored before the run, the answer code (1 right, 0 still failed),
    // the number of failures and the level expected afterwards.
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("noTimes");
    QTest::addColumn<int>("expected");

    QTest::newRow("clean pass from 0") << 0 << 1 << 0 << 1;
    QTest::newRow("clean pass from 14") << 14 << 1 << 0 << 15;
    QTest::newRow("clean pass at 15 stays") << 15 << 1 << 0 << 15;
    // The downgrade table is indexed by level minus one: an item loaded at level 8 loses
    // kDowngrade[7], even though it was answered right in the end.
    QTest::newRow("pass after a failure") << 8 << 1 << 1 << 8 - kDowngrade[7];
    QTest::newRow("pass after a failure, at least 1") << 1 << 1 << 2 << 1;
    QTest::newRow("still failed at the end") << 13 << 0 << 1 << 13 - kDowngrade[12];
    // Level 0 has no entry in the downgrade table, as its index would be -1; the item ends at the
    // lowest studied level, 1.
    QTest::newRow("failed from 0") << 0 << 0 << 1 << 1;
}

void TestLearnController::levelRule()
{
    QFETCH(int, loaded);
    QFETCH(int, code);
    QFETCH(int, noTimes);
    QFETCH(int, expected);
    addBook(2, 2, 1);
    addKrecord({1, 2, 2, 1, "q"});
    addMem(1, 2, loaded, false, kNow - 50);

    lc()->start(3, 0, 0, book(2), QString());
    QCOMPARE(lc()->pageItemCount(), 1);
    // Calls the handler directly instead of going through next() and pass(), so the rule is tested
    // for any failure count without playing out the failures.
    lc()->onPassed(0, code, noTimes);
    const MEMORIZE_ITEM &r = lc()->scheduler().items[0];
    QCOMPARE(r.newLevel, expected);
    QCOMPARE(r.prevLevel, loaded);
    QCOMPARE(r.kbid, kbase(2));
    // 0 means the level was computed; a level chosen by hand leaves -1 here.
    QCOMPARE(r.reshowTime, 0);
    QVERIFY(lc()->hasChanges());

    // Outside the page: ignored.
    lc()->onPassed(5, 1, 0);
    QCOMPARE(lc()->scheduler().items.size(), std::size_t(1));
}

void TestLearnController::answersFlowIntoLevelsAndSaveOnce()
{
    addBookKrecords(1, 1, 1, 3);
    // Only q2 has a memory before the run. The other two start from level 0 and get their first
    // rows when the run is saved.
    addMem(2, 1, 5, true, kNow - 50000);
    QSignalSpy done(lc(), &VeLearnController::allLearned);
    QSignalSpy removed(lc(), &VeLearnController::removeKrecord);
    lc()->start(3, 0, 0, book(1), QString());
    QCOMPARE(lc()->itemCount(), 3);

    // q1 wrong, q2 right (5 -> 6), q3 right, q1 back after 5 s and right:
    // the page ends and q1 is reported still failed.
    QVERIFY(lc()->next());
    QCOMPARE(lc()->currentIndex(), 0);
    lc()->pass(0, 4);
    QVERIFY(lc()->next());
    lc()->pass(1, 3);
    QVERIFY(lc()->next());
    lc()->pass(1, 2);
    // A failed item is due once more than 5 seconds have gone by, so 6 is the smallest whole step
    // that brings q1 back.
    VeClock::advance(6);
    QVERIFY(lc()->next());
    QCOMPARE(lc()->currentIndex(), 0);
    lc()->pass(1, 5);
    QCOMPARE(done.count(), 1);
    // q2 and q3 were removed from the screen; q1 ends the page without a removal of its own.
    QCOMPARE(removed.count(), 2);

    lc()->stop();
    const std::vector<MEMORIZE_ITEM> &items = lc()->scheduler().items;
    // stop() reports q1 with its failure, so it goes from level 0 to 1 by the rule for failed
    // items; repassCount -1 marks that outcome.
    QCOMPARE(items[0].newLevel, 1);
    QCOMPARE(items[0].repassCount, -1);
    // The seconds of both answers to q1 add up: 4 + 5.
    QCOMPARE(items[0].seconds, 9);
    QCOMPARE(items[1].newLevel, 6);
    QCOMPARE(items[2].newLevel, 1);
    QCOMPARE(lc()->learnedInPagesCount(), 3);
    QCOMPARE(memRows(), 3);
    QCOMPARE(scalar("SELECT level FROM mems WHERE krid = ?", {krecordId(2)}).toInt(), 6);
    // All four answers count towards the study time, the wrong one included: 4 + 3 + 2 + 5 = 14.
    QCOMPARE(studySeconds(), 14);

    // A second stop saves nothing more.
    lc()->stop();
    // Waiting first makes a save queued by the second stop() visible to the checks below.
    VeMemSave::instance()->wait();
    QCOMPARE(lc()->learnedInPagesCount(), 3);
    QCOMPARE(studySeconds(), 14);
    // The 3 matches the learned count after the save, and the 2 matches q2 and q3, the items
    // passed without a failure.
    QCOMPARE(lc()->passedCount(), 3 + 2);
}

void TestLearnController::handMarkSurvivesAnotherRightAnswer()
{
    addBookKrecords(1, 1, 1, 2);
    addMem(1, 1, 2, false, kNow - 500);
    lc()->start(3, 0, 0, book(1), QString());
    QVERIFY(lc()->next());
    // The rank has to be chosen before pass(2), the code for a hand mark, which then finishes the
    // item at the level of that rank.
    lc()->markAs(3);
    lc()->pass(2, 1);
    const MEMORIZE_ITEM &marked = lc()->scheduler().items[0];
    QCOMPARE(marked.newLevel, 7); // first level of the rank
    // -1 records that the level was set by hand; the later right answer must leave both this mark
    // and the level alone.
    QCOMPARE(marked.reshowTime, -1);
    QCOMPARE(marked.prevLevel, 2);

    // The window is low, so the marked item comes back; a right answer keeps
    // the level the user chose.
    QVERIFY(lc()->next());
    QCOMPARE(lc()->currentIndex(), 1);
    lc()->pass(1, 1);
    QVERIFY(lc()->next());
    QCOMPARE(lc()->currentIndex(), 0);
    lc()->pass(1, 1);
    QCOMPARE(lc()->scheduler().items[0].newLevel, 7);
    QCOMPARE(lc()->scheduler().items[0].reshowTime, -1);
    // The current item reports its new level, not the 2 it was loaded with.
    QCOMPARE(lc()->level(), 7);
}

void TestLearnController::newItemsPageByRequestedCount()
{
    // The book holds 300 new krecords but only 150 are asked for, so paging has to stop at the
    // request and not at the end of the book.
    addBook(2, 1, 300);
    addBookKrecords(2, 1, 1, 300);
    QSignalSpy done(lc(), &VeLearnController::allLearned);
    lc()->start(0, 150, 0, book(2), QString());
    QCOMPARE(lc()->pageItemCount(), 100);
    QVERIFY(lc()->hasMorePages());
    QCOMPARE(lc()->itemCount(), 150);

    QCOMPARE(answerAll(1), 100);
    // The second page holds what is still missing of the 150.
    QCOMPARE(lc()->learnedInPagesCount(), 100);
    QCOMPARE(lc()->pageItemCount(), 50);
    QCOMPARE(pageQuestions().first(), QStringLiteral("q101"));
    QVERIFY(!lc()->hasMorePages());
    // allLearned is emitted at the end of the first page too, although a second page follows.
    QCOMPARE(done.count(), 1);
    QCOMPARE(lc()->itemCount(), 150);
    // A freshly loaded page has no current item until next() or moveTo() is called.
    QCOMPARE(lc()->currentIndex(), -1);

    QCOMPARE(answerAll(1), 50);
    lc()->stop();
    QCOMPARE(memRows(), 150);
    // 150 items were learned over both pages, and the 50 passed on the last page are added to
    // them.
    QCOMPARE(lc()->passedCount(), 150 + 50);
}

void TestLearnController::wholeBookPagesByRowsLoaded()
{
    addBook(2, 1, 105);
    addBookKrecords(2, 1, 1, 105);
    lc()->start(3, 0, 0, book(2), QString());
    QCOMPARE(lc()->itemCount(), 105);
    QCOMPARE(lc()->pageItemCount(), 100);
    QVERIFY(lc()->hasMorePages());

    // Every tenth item is skipped; the next page still starts after the
    // hundredth row.
    int n = 0;
    QSignalSpy reset(lc(), &VeLearnController::dataReset);
    // The counter is raised after the test, so items 0, 10, 20 and so on up to 90 get -1: 10
    // skipped and 90 answered right.
    while (reset.isEmpty() && lc()->next())
        lc()->pass(n++ % 10 == 0 ? -1 : 1, 1);
    QCOMPARE(n, 100);
    QCOMPARE(lc()->skippedCount(), 10);
    QCOMPARE(lc()->learnedInPagesCount(), 90);
    QCOMPARE(pageQuestions(), (QStringList{"q101", "q102", "q103", "q104", "q105"}));
    QVERIFY(!lc()->hasMorePages());
    QCOMPARE(lc()->unlearnedCount(), 105 - 90 - 10);
}

void TestLearnController::reviewAcrossKbases()
{
    addBook(2, 2, 0);
    addBookKrecords(1, 1, 1, 60);
    addBookKrecords(2, 2, 101, 50);
    for (int i = 1; i <= 60; ++i)
        addMem(i, 1, 2, true, kNow - 1000);
    for (int i = 101; i <= 150; ++i)
        addMem(i, 2, 2, true, kNow - 1000);
    // With neither a book nor a kbase given to start(), the study covers the kbases set here.
    lc()->setKbaseIds({kbase(1), kbase(2)});
    QSignalSpy kbaseSpy(lc(), &VeLearnController::kbaseChanged);
    lc()->start(1, 0, 110, QString(), QString());
    QCOMPARE(lc()->pageItemCount(), 100);
    int first = 0;
    for (int i = 0; i < 100; ++i)
        first += lc()->item(i).kbid == kbase(1) ? 1 : 0;
    // All 60 reviews of kbase 1 fit, which leaves 40 places for kbase 2 and 10 of its reviews for
    // the next page.
    QCOMPARE(first, 60);
    QVERIFY(lc()->hasMorePages());
    QCOMPARE(lc()->itemCount(), 110);

    // A study over several kbases has none to announce at the start; the signal comes with the
    // first item shown and again when a move crosses into another kbase.
    QVERIFY(kbaseSpy.isEmpty());
    QVERIFY(lc()->next());
    QCOMPARE(kbaseSpy.count(), 1);
    QVERIFY(lc()->moveTo(70));
    QCOMPARE(kbaseSpy.count(), 2);
    QCOMPARE(kbaseSpy.last().at(0).toString(), kbase(2));
    QCOMPARE(lc()->currentRankNames().value(3), QStringLiteral("Almost"));
    // Positions run from 0 to 99. A refused move returns false and keeps the current item.
    QVERIFY(!lc()->moveTo(100));
    QCOMPARE(lc()->currentIndex(), 70);
    // The controller is shared, so the list is emptied to keep it out of the following cases.
    lc()->setKbaseIds({});
}

void TestLearnController::restartCarriesCounters()
{
    addBookKrecords(1, 1, 1, 5);
    lc()->start(0, 3, 0, book(1), QString());
    QCOMPARE(lc()->pageItemCount(), 3);
    QVERIFY(!lc()->hasMorePages());
    QCOMPARE(answerAll(1), 3);
    QCOMPARE(lc()->passedCount(), 3);
    // Ends the first run and saves q1 to q3, so they no longer count as new and the restart finds
    // q4 and q5.
    lc()->stop();

    QSignalSpy count(lc(), &VeLearnController::itemCountChanged);
    lc()->restart();
    QCOMPARE(lc()->countBeforeRestartCount(), 3);
    QCOMPARE(lc()->learnedBeforeRestartCount(), 3);
    QCOMPARE(lc()->learnedInPagesCount(), 0);
    QCOMPARE(pageQuestions(), (QStringList{"q4", "q5"}));
    // 3 items from before the restart plus the 2 on the new page; only two of the three asked for
    // are left in the book.
    QCOMPARE(lc()->itemCount(), 5);
    QCOMPARE(count.count(), 1);
    QCOMPARE(lc()->passedCount(), 3);
    QCOMPARE(lc()->unlearnedCount(), 2);

    QCOMPARE(answerAll(1), 2);
    QCOMPARE(lc()->passedCount(), 5);
    QCOMPARE(lc()->unlearnedCount(), 0);
}

void TestLearnController::newRunClearsChanged()
{
    addBookKrecords(1, 1, 1, 3);
    lc()->start(0, 3, 0, book(1), QString());
    QVERIFY(lc()->next());
    lc()->pass(1, 1);
    QVERIFY(lc()->hasChanges());
    lc()->stop();
    // Only the answered item gets a row; the two others on the page were never answered.
    QCOMPARE(memRows(), 1);

    lc()->start(0, 3, 0, book(1), QString());
    QVERIFY(!lc()->hasChanges());
    lc()->stop();
    QCOMPARE(lc()->learnedInPagesCount(), 0);
}

void TestLearnController::emptyStudy()
{
    QSignalSpy reset(lc(), &VeLearnController::dataReset);
    lc()->start(1, 0, 0, book(1), QString());
    QCOMPARE(lc()->pageItemCount(), 0);
    QVERIFY(!lc()->next());
    // An empty page is not announced, so a listener must not count on dataReset after each
    // start().
    QVERIFY(reset.isEmpty());
    // A position outside the page yields a placeholder item with id -1.
    QCOMPARE(lc()->item(0).id, -1);
    QCOMPARE(lc()->level(), 0);
    QCOMPARE(lc()->lastLearnTime(), 0u);
    QVERIFY(lc()->randomSampling(3).isEmpty());
    QVERIFY(lc()->siblings(2, true).isEmpty());
    // With nothing on screen, pass() and stop() have nothing to record; here they only have to
    // return.
    lc()->pass(1, 5);
    lc()->stop();
}

void TestLearnController::prefetchesCurrentAndNextTwo()
{
    // Krecords 1 and 3 end with a 1 and are expected to fetch images; 2 and 4 lack it and are
    // expected to fetch audio.
    addKrecord({1, 1, 1, 1, "q1", "a", 1});
    addKrecord({2, 1, 1, 2, "q2"});
    addKrecord({3, 1, 1, 3, "q3", "a", 1});
    addKrecord({4, 1, 1, 4, "q4"});
    // Moves of the earlier cases leave their fetches queued: they run before
    // this case's fetcher is installed.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    RecordingDownloader downloader;
    DownloaderInterface::setInstance(&downloader);

    lc()->start(3, 0, 0, book(1), QString());
    QVERIFY(lc()->next());
    // The fetches run from the event loop and not inside next(), so the check retries until they
    // arrive.
    QTRY_COMPARE(downloader.calls,
                 (QStringList{"images " + krecordId(1), "audio " + krecordId(2) + " 0",
                              "images " + krecordId(3)}));

    downloader.calls.clear();
    AppPref::instance()->setValue("autoread", false);
    QVERIFY(lc()->moveTo(3));
    // Runs the event loop once, so a fetch that was wrongly queued would be recorded before the
    // list is checked.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(downloader.calls.isEmpty()); // the last item is spoken only with autoread
    // q3 fetches its images again, while the audio of q4 after it is left out because autoread is
    // off.
    QVERIFY(lc()->moveTo(2));
    QTRY_COMPARE(downloader.calls, (QStringList{"images " + krecordId(3)}));
    AppPref::instance()->setValue("autoread", true);
    // The downloader lives on this function's stack, so the global pointer must be dropped before
    // it goes away.
    DownloaderInterface::setInstance(nullptr);
}

void TestLearnController::randomSamplingExcludesSameMeanings()
{
    addBook(2, 2, 0);
    // Without the word class and the note in brackets this leaves the meanings apple and pome, the
    // same pair that malus gives below.
    addKrecord({1, 2, 2, 1, "apple", "n. apple, (fruit) pome"});
    // The same meanings in another order and wording count as the same answer.
    addKrecord({2, 2, 2, 2, "malus", "pome; (bot) apple"});
    addKrecord({3, 2, 2, 3, "pear", "pear"});
    addKrecord({4, 2, 2, 4, "plum", "plum"});
    addKrecord({5, 2, 2, 5, "fig", "fig"});
    // Shares its memory key with the current item.
    addKrecord({6, 2, 2, 6, "apple2", "crab", 0, krecordId(1)});

    lc()->start(3, 0, 0, book(2), QString());
    QVERIFY(lc()->next());
    QCOMPARE(lc()->item().question, QStringLiteral("apple"));
    QVERIFY(lc()->randomSampling(6).isEmpty()); // pool of 6: too small

    // The draw is random, so ten rounds make it likely that a wrongly accepted item would show up.
    // Of the six krecords, apple is on screen and malus and apple2 count as the same answer, which
    // leaves three.
    for (int round = 0; round < 10; ++round) {
        const QVector<VeKrecord> picked = lc()->randomSampling(3);
        QCOMPARE(picked.size(), 3);
        QStringList questions;
        for (const VeKrecord &k : picked)
            questions << k.question;
        // The order of the draw is not fixed; sorting leaves only the choice of items to compare.
        std::sort(questions.begin(), questions.end());
        QCOMPARE(questions, (QStringList{"fig", "pear", "plum"}));
    }
    // Four wanted, three acceptable: what there is.
    QCOMPARE(lc()->randomSampling(4).size(), 3);
}

void TestLearnController::siblingsOfCurrentItem()
{
    addBookKrecords(1, 1, 1, 5);
    lc()->start(3, 0, 0, book(1), QString());
    QVERIFY(lc()->siblings(2, true).isEmpty()); // nothing on screen yet
    QVERIFY(lc()->moveTo(2));
    QStringList before;
    for (const VeKrecord &k : lc()->siblings(5, true))
        before << k.question;
    // Earlier siblings come nearest first, and asking for 5 gives just the 2 that exist before q3.
    QCOMPARE(before, (QStringList{"q2", "q1"}));
    QStringList after;
    for (const VeKrecord &k : lc()->siblings(1, false))
        after << k.question;
    QCOMPARE(after, QStringList{"q4"});
}

VE_TEST_MAIN(TestLearnController)
#include "tst_velearncontroller.moc"
