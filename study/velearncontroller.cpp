/*
 * Runs a study session page by page: it loads krecords for the chosen mode, lets the scheduler
 * pick among them and saves the results. After start(), next() or moveTo() sets the current
 * position and pass() hands the answer to the scheduler, whose signals come straight back here to
 * fill in levels or change the page. page and algorithm.items share one index, so they must be
 * replaced together. stop() has to run before a page is dropped, since it saves and counts the
 * answers.
 */
#include "velearncontroller.h"

#include "apppref.h"
#include "downloaderinterface.h"
#include "vebooks.h"
#include "vekbases.h"
#include "vekrecords.h"
#include "vemem.h"
#include "vememsave.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

VeLearnController *VeLearnController::instance()
{
    static VeLearnController controller;
    return &controller;
}

VeLearnController::VeLearnController()
{
    reset();
    // Direct, so onPassed() has filled in the result before the scheduler goes on, perhaps to
    // finish the page and have it saved.
    connect(&algorithm, &VeLearnAlgorithm::passed, this, &VeLearnController::onPassed,
            Qt::DirectConnection);
    connect(&algorithm, &VeLearnAlgorithm::addItem, this, &VeLearnController::showKrecord,
            Qt::DirectConnection);
    connect(&algorithm, &VeLearnAlgorithm::removeItem, this, &VeLearnController::removeKrecord,
            Qt::DirectConnection);
    connect(&algorithm, &VeLearnAlgorithm::finishStudy, this, &VeLearnController::onPageFinishLearn,
            Qt::DirectConnection);
}

// Leaves skipCount, learnedBeforeRestart, changed, mode, bookId and kbaseId alone: restart() needs
// them kept, and start() sets them itself.
void VeLearnController::reset()
{
    curIndex = -1;
    m_itemCount = 0;
    countBeforeRestart = 0;
    learnedInPages = 0;
    rowsBefore = 0;
    pageSize = 100;
    page.clear();
    choicePool.clear();
    currentKbaseId.clear();
    hasMore = 1;
    saved = false;
}

void VeLearnController::start(int studyMode, int requested, int reviewCount,
                              const QString &studyBookId, const QString &studyKbaseId)
{
    reset();
    skipCount = 0;
    learnedBeforeRestart = 0;
    // Answers of an earlier run were saved with it; without this a run with
    // no answers would still ask for a sync.
    changed = false;
    mode = studyMode;
    newCount = requested;
    kbaseId = studyKbaseId;
    bookId = studyBookId;

    if (!bookId.isEmpty()) {
        book = VeBooks::instance()->bookById(bookId);
        if (kbaseId.isEmpty())
            kbaseId = book.kbid;
    } else {
        book = VeBook();
    }

    int count = 0;
    // A first total; loadPage() raises it when more krecords turn up.
    switch (mode) {
    case 1:
        count = reviewCount;
        break;
    case 2:
        count = newCount + reviewCount;
        break;
    case 3:
        count = book.itemCount();
        newCount = count;
        break;
    default:
        count = newCount;
        break;
    }
    m_itemCount = count;
    emit itemCountChanged(m_itemCount);

    loadPage();
    checkKbase(kbaseId);
}

int VeLearnController::loadMixed()
{
    VeKrecords *krecords = VeKrecords::instance();
    int newLoaded = 0;
    // New krecords are asked for on the first page only, at most 10; later pages hold reviews
    // alone.
    if (rowsBefore == 0)
        newLoaded = krecords->getKrecordsOfUnLearned(bookId, kbaseId, page, 0, 10, true);
    if (newLoaded >= pageSize)
        return newLoaded;

    std::vector<VeKrecord> reviews;
    const int asked = pageSize - newLoaded;
    const int reviewLoaded =
        krecords->getKrecordsOfReview(bookId, kbaseId, reviews, 0, asked, true);
    if (reviewLoaded < asked)
        hasMore = 0;

    if (VeKbases::instance()->kbaseTypeById(kbaseId) == 2) {
        // Krecords of this kind are studied in book order.
        for (const VeKrecord &review : reviews) {
            // Goes before the first krecord with the same or a higher ord: review 5 put into 2, 5,
            // 9 lands at index 1.
            auto at = std::find_if(page.begin(), page.end(),
                                   [&](const VeKrecord &k) { return k.ord >= review.ord; });
            page.insert(at, review);
        }
    } else {
        const std::size_t alternate = std::min(reviews.size(), std::size_t(newLoaded));
        // Reviews take the odd places: new a, b, c with reviews r, s, t, u give a r b s c t, and u
        // follows at the end. The index stays within the page because i is below the number of new
        // krecords.
        for (std::size_t i = 0; i < alternate; ++i)
            page.insert(page.begin() + std::ptrdiff_t(2 * i + 1), reviews[i]);
        page.insert(page.end(), reviews.begin() + std::ptrdiff_t(alternate), reviews.end());
    }
    return newLoaded + reviewLoaded;
}

int VeLearnController::loadReview()
{
    VeKrecords *krecords = VeKrecords::instance();
    int loaded = 0;
    if (!bookId.isEmpty() || !kbaseId.isEmpty()) {
        loaded = krecords->getKrecordsOfReview(bookId, kbaseId, page, 0, pageSize, true);
    } else {
        for (const QString &kbase : kbaseIds) {
            if (loaded >= pageSize)
                break;
            loaded +=
                krecords->getKrecordsOfReview(QString(), kbase, page, 0, pageSize - loaded, true);
        }
    }
    if (loaded < pageSize)
        hasMore = 0;
    return loaded;
}

int VeLearnController::loadBook()
{
    const int loaded =
        VeKrecords::instance()->getKrecords(bookId, page, rowsBefore, pageSize, true, true);
    // The second test spares an empty query: with 200 items the second page is full, but 100 + 100
    // reaches newCount.
    if (loaded < pageSize || loaded + rowsBefore >= newCount)
        hasMore = 0;
    return loaded;
}

int VeLearnController::loadNew()
{
    // Later pages ask only for what is still missing of the requested count.
    const int limit = std::min(newCount - learnedInPages, pageSize);
    // Skipped krecords are not in learnedInPages, so others take their place: of 150 requested, a
    // first page of 100 with 10 skipped leaves a limit of 60.
    if (limit <= 0) {
        hasMore = 0;
        return 0;
    }
    const int loaded =
        VeKrecords::instance()->getKrecordsOfUnLearned(bookId, kbaseId, page, 0, limit, true);
    if (loaded < limit || loaded + learnedInPages >= newCount)
        hasMore = 0;
    return loaded;
}

void VeLearnController::loadPage()
{
    switch (mode) {
    case 1:
        loadReview();
        break;
    case 2:
        loadMixed();
        break;
    case 3:
        loadBook();
        break;
    default:
        loadNew();
        break;
    }
    if (page.empty())
        return;

    // Sent before init(), which already announces the first positions through addItem.
    emit dataReset();
    algorithm.setSize(unsigned(page.size()));
    algorithm.init();
    saved = false;
    // After a restart at 100 items, a page of 100 makes n 200; a smaller n leaves the total as it
    // is.
    const int n = int(page.size()) + learnedInPages + countBeforeRestart;
    if (n > m_itemCount) {
        m_itemCount = n;
        emit itemCountChanged(n);
    }
}

void VeLearnController::checkKbase(const QString &id)
{
    if (id == currentKbaseId)
        return;
    rankNames = VeKbases::instance()->rankNames(id);
    currentKbaseId = id;
    emit kbaseChanged(id);
}

bool VeLearnController::next()
{
    const int position = algorithm.next();
    curIndex = position;
    if (position < 0 || !inPage(position))
        return false;
    checkKbase(page[std::size_t(position)].kbid);
    // Deferred to the event loop, so curIndex is read when the timer fires, not now.
    QTimer::singleShot(0, this, &VeLearnController::checkExternalFile);
    return true;
}

void VeLearnController::pass(int code, unsigned int seconds)
{
    // Added before algorithm.pass(), which may end the page, save its items and load others at the
    // same indexes.
    if (seconds != 0 && inPage(curIndex) && std::size_t(curIndex) < algorithm.items.size())
        algorithm.items[std::size_t(curIndex)].seconds += int(seconds);
    algorithm.pass(code);
    if (code == -1)
        ++skipCount;
}

bool VeLearnController::moveTo(int index)
{
    if (!inPage(index))
        return false;
    curIndex = index;
    algorithm.moveTo(index);
    checkKbase(page[std::size_t(index)].kbid);
    QTimer::singleShot(0, this, &VeLearnController::checkExternalFile);
    return true;
}

void VeLearnController::markAs(int rank)
{
    if (!inPage(curIndex) || std::size_t(curIndex) >= algorithm.items.size())
        return;
    const VeKrecord &k = page[std::size_t(curIndex)];
    // Meant to be followed by pass(2), for which onPassed() keeps newLevel; an ordinary pass(1)
    // would compute it anew.
    algorithm.items[std::size_t(curIndex)].newLevel =
        VeKbases::instance()->levelFromRank(k.kbid, rank).first;
}

void VeLearnController::onPassed(uint index, int passed, int noTimes)
{
    if (index >= page.size() || index >= algorithm.items.size())
        return;
    const VeKrecord &k = page[index];
    MEMORIZE_ITEM &result = algorithm.items[index];
    const int L = k.mem.level;
    result.prevLevel = L;
    if (passed == 2) {
        // -1 marks newLevel as set by hand; failIt() wipes the mark by writing a real time.
        result.reshowTime = -1;
    } else if (passed == 1 && result.reshowTime == -1) {
        // A level set by hand outlives another look at the item that is
        // answered right.
    } else {
        if (passed == 0 || noTimes != 0) {
            // Worked out from the stored L, not from newLevel, so a second look does not move the
            // level twice. One failure on this page lowers it even if the item was passed later: L
            // 5 with a downgrade of 2 gives 3, and the result is at least 1.
            const int level = L - VeKbases::instance()->downgradeScheme(k.kbid, L);
            result.newLevel = level <= 0 ? 1 : level;
        } else {
            // Right without a failure: 3 becomes 4, 15 stays 15, and 0 or less starts at 1.
            result.newLevel = L <= 0 ? 1 : std::min(L + 1, 15);
        }
        if (result.reshowTime == -1)
            result.reshowTime = 0;
    }
    result.kbid = k.kbid;
    changed = true;
}

void VeLearnController::checkExternalFile()
{
    if (!inPage(curIndex))
        return;
    DownloaderInterface *downloader = DownloaderInterface::instance();
    if (!downloader)
        return;
    const bool autoread = AppPref::instance()->value(QStringLiteral("autoread"), true).toBool();
    for (int i = curIndex; i <= curIndex + 2 && inPage(i); ++i) {
        const VeKrecord &k = page[std::size_t(i)];
        if (k.qtype == 1)
            DownloaderInterface::requestPictures(k._id);
        else if (autoread)
            downloader->downLoadAudioFileForKrecord(k._id, false);
    }
}

void VeLearnController::onPageFinishLearn()
{
    if (hasMore) {
        // Answers are saved before loadPage() queries again, from offset 0 in every mode but 3.
        // With hasMore 0 this step is left out, and the page waits for another call of stop().
        stop();
        std::vector<VeKrecord> previous;
        previous.swap(page);
        const int previousRows = int(previous.size());
        // Raised before loadPage(), where loadBook() takes it as offset and loadMixed() as the
        // sign of a later page.
        rowsBefore += previousRows;
        loadPage();
        if (page.empty()) {
            // An empty load did not reset the scheduler, so its positions need the former page
            // back.
            page.swap(previous);
            rowsBefore -= previousRows;
            hasMore = 0;
            emit allLearned();
        } else {
            curIndex = -1;
        }
    }
    if (!hasMore)
        emit allLearned();
}

void VeLearnController::stop()
{
    // Reports the items still failed through onPassed(), which sets their results and `changed`
    // before the test below.
    algorithm.stop();
    if (changed && !saved) {
        VeMem::instance()->saveMems(page, algorithm.items);
        waitMemSaveThread();
        // A page of 100 with 5 skipped adds 95; `saved` keeps a second call from adding it again.
        learnedInPages += int(page.size()) - int(algorithm.skippedItems().size());
        saved = true;
    }
}

void VeLearnController::restart()
{
    stop();
    // Read before reset() clears them; the old total returns through countBeforeRestart, the
    // learned ones through the running sum.
    const int count = m_itemCount;
    const int learned = learnedInPages;
    reset();
    countBeforeRestart = count;
    learnedBeforeRestart += learned;
    loadPage();
}

void VeLearnController::waitMemSaveThread()
{
    VeMemSave *thread = VeMemSave::instance();
    if (!thread->isRunning())
        return;
    // User input stays queued: an answer handled now would reach a scheduler
    // whose page is being closed.
    for (int i = 0; i < 19; ++i) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 200);
        if (thread->wait(200))
            break;
    }
}

QVector<VeKrecord> VeLearnController::siblings(int count, bool before) const
{
    QVector<VeKrecord> result;
    if (!inPage(curIndex))
        return result;
    const VeKrecord &k = page[std::size_t(curIndex)];
    std::vector<VeKrecord> found;
    VeKrecords::instance()->getKrecordOfgetKrecordsOfSiblings(k.bkid, found, count, k.ord, before,
                                                              true);
    result.reserve(int(found.size()));
    for (const VeKrecord &s : found)
        result.append(s);
    return result;
}

int VeLearnController::passedCount() const
{
    return learnedBeforeRestart + learnedInPages + int(algorithm.passedItems().size());
}

int VeLearnController::unlearnedCount() const
{
    // Skipped items are taken off separately, as learnedInPages leaves them out: 100 less 40
    // learned, 5 skipped and 10 passed leaves 45.
    const int n = m_itemCount - (learnedInPages + skipCount + learnedBeforeRestart +
                                 int(algorithm.passedItems().size()));
    return n < 0 ? 0 : n;
}

bool VeLearnController::itemLearned() const
{
    if (!inPage(curIndex) || std::size_t(curIndex) >= algorithm.items.size())
        return false;
    // failIt() sets learnTime too, so an item answered wrong also gives true.
    return algorithm.items[std::size_t(curIndex)].learnTime != 0;
}

uint VeLearnController::lastLearnTime() const
{
    if (!inPage(curIndex) || std::size_t(curIndex) >= algorithm.items.size())
        return 0;
    const uint t = algorithm.items[std::size_t(curIndex)].learnTime;
    return t != 0 ? t : page[std::size_t(curIndex)].mem.ts;
}

int VeLearnController::level() const
{
    if (!inPage(curIndex) || std::size_t(curIndex) >= algorithm.items.size())
        return 0;
    const int newLevel = algorithm.items[std::size_t(curIndex)].newLevel;
    // A newLevel below -1 counts as not set on this page, and the stored level is used.
    return newLevel >= -1 ? newLevel : page[std::size_t(curIndex)].mem.level;
}
