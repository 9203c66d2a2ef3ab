/*
 * Draws one block per kbase from a task map and turns a button press into a signal naming a kbase
 * or a book. The caller uses either drawRemindItem or drawEmptyTip, once, since each hands
 * m_itemsLayout to a widget. Buttons carry integer local ids, which the slots translate back to
 * kbase ids. For studying, m_studyCounts carries the number of new items from drawing to the
 * click, and bookIdForLearn picks the book.
 */
#include "vereminddialog.h"

#include "apppref.h"
#include "uxmainwindow.h"
#include "uxwidgethelper.h"
#include "veapplication.h"
#include "vebooks.h"
#include "veestvocabbooks.h"
#include "vekbases.h"
#include "vemem.h"
#include "veschedules.h"
#include "vesqlutil.h"
#include "veusedbook.h"
#include "veuserinfostat.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

VeRemindDialog::VeRemindDialog(Qt::WindowFlags flags) : UxDialog(flags)
{
    m_itemsLayout = new QVBoxLayout;
    initRemindDlg();
    VeApplication *app = VeApplication::veInstance();
    QObject *window = app ? app->mainWindow() : nullptr;
    // The slot is looked up by name at run time, so the dialog needs no knowledge of the window's
    // class; a window without it is left unconnected, where a string-based connect would only fail
    // with a warning.
    if (window &&
        window->metaObject()->indexOfSlot("onRemindLearn(int,int,QString)") >= 0)
        connect(this, SIGNAL(learnBookByNum(int, int, QString)), window,
                SLOT(onRemindLearn(int, int, QString)));
}

VeRemindDialog::~VeRemindDialog()
{
    // Not yet handed to a widget when no content was drawn.
    if (m_itemsLayout && !m_itemsLayout->parent())
        delete m_itemsLayout;
}

void VeRemindDialog::initRemindDlg()
{
    widgetHelper()->setAllWindowTitle(tr("remind"));
}

void VeRemindDialog::hideRemind()
{
    hide();
}

void VeRemindDialog::drawRemindItem(const TASKMAP &tasks)
{
    m_studyCounts.clear();
    auto *reviewGroup = new QButtonGroup(this);
    // The groups serve to map a button to its id, not to keep one checked, so exclusivity is off.
    reviewGroup->setExclusive(false);
    auto *studyGroup = new QButtonGroup(this);
    studyGroup->setExclusive(false);
    for (auto it = tasks.cbegin(); it != tasks.cend(); ++it) {
        const TASK_ITEM &task = it.value();
        // QButtonGroup ids are integers, so the string id is mapped to a local one here and mapped
        // back in onReviewKbase and onStudyKbaseDlg.
        const int localId = VeSqlUtil::mongoId2Id(it.key(), QStringLiteral("kbases"));

        auto *first = new QFrame;
        auto *firstLayout = new QHBoxLayout(first);
        // The kbase name comes from the server: text, never markup.
        auto *name = new QLabel(VeKbases::instance()->kbaseById(it.key()).name +
                                QStringLiteral(":"));
        name->setTextFormat(Qt::PlainText);
        firstLayout->addWidget(name);
        firstLayout->addSpacerItem(
            new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        // Study time alone is enough for a Study button: with newLeft 0 and secondsLeft 600 the
        // button appears, but no count is stored for it.
        if (task.newLeft > 0 || task.secondsLeft > 0) {
            auto *study = new QPushButton(tr("Study"));
            study->setObjectName(QStringLiteral("learnButton"));
            studyGroup->addButton(study, localId);
            if (task.newLeft != 0)
                m_studyCounts.insert(localId, task.newLeft);
            firstLayout->addWidget(study);
        }
        if (task.reviews > 0) {
            auto *review = new QPushButton(tr("Review"));
            review->setObjectName(QStringLiteral("btntaskreview"));
            reviewGroup->addButton(review, localId);
            firstLayout->addWidget(review);
        }

        auto *second = new QFrame;
        auto *secondLayout = new QHBoxLayout(second);
        secondLayout->addSpacing(50);
        // The new and review counts share a line, joined by a comma when both are present; the
        // remaining time goes on a line of its own below them.
        QString text;
        if (task.newLeft > 0)
            text = QString::number(task.newLeft) + tr("need to study");
        if (task.reviews > 0) {
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += QString::number(task.reviews) + tr("need to review");
        }
        if (task.secondsLeft > 0) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += tr("need to study today") +
                    VeUserinfoStat::formatStudyTime(uint(task.secondsLeft), 2);
        }
        auto *detail = new QLabel(text);
        detail->setTextFormat(Qt::PlainText);
        detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        secondLayout->addWidget(detail);

        auto *block = new QFrame;
        auto *blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(1, 1, 1, 1);
        blockLayout->addWidget(first);
        blockLayout->addWidget(second);
        m_itemsLayout->addWidget(block);
    }
    connect(reviewGroup, &QButtonGroup::idClicked, this, &VeRemindDialog::onReviewKbase);
    connect(studyGroup, &QButtonGroup::idClicked, this, &VeRemindDialog::onStudyKbaseDlg);

    auto *content = new QWidget(this);
    // setLayout makes content the layout's owner, so the destructor no longer deletes it.
    content->setLayout(m_itemsLayout);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("remindDialogsFrame"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // The rows set the width; the scroll area would otherwise shrink them.
    content->adjustSize();
    // The 4 extra pixels leave a little slack around the rows. Height is capped: rows 250 high
    // give a minimum of 254, rows 600 high give 400 and scroll vertically.
    scroll->setMinimumSize(content->sizeHint().width() + 4,
                           qMin(content->sizeHint().height() + 4, 400));
    adjustSizeV2();
}

void VeRemindDialog::drawEmptyTip()
{
    auto *tip = new QLabel(
        tr("some review tasks do not completed this client, please visit the web version!"));
    tip->setWordWrap(true);
    m_itemsLayout->addWidget(tip);
    // The tip needs no scroll area, so the items layout becomes the dialog's own and is deleted
    // with it.
    setLayout(m_itemsLayout);
    adjustSizeV2();
}

void VeRemindDialog::onReviewKbase(int kbaseLocalId)
{
    const QString kbaseId =
        VeSqlUtil::id2MongoId(kbaseLocalId, QStringLiteral("kbases"), QStringLiteral("id"));
    close();
    emit reviewKbase(kbaseId);
}

// The order of bookIds is the order of preference: the search stops at the first book whose rank 0
// entry has a count above zero. A book with no rank 0 entry is passed over like one with a zero
// count.
QString VeRemindDialog::bookIdForLearn(const std::vector<QString> &bookIds, const QString &kbaseId)
{
    const QString userId = AppPref::instance()->userId();
    for (const QString &bookId : bookIds) {
        const RANK_COUNT_MAP counts = VeMem::instance()->bookRankCount(userId, bookId, kbaseId);
        const auto it = counts.constFind(0);
        if (it != counts.cend() && it.value().count > 0)
            return bookId;
    }
    return QString();
}

// Looks for a book with unlearned items among the recent books first, then among the kbase's
// candidates. A fallback is remembered on the way for when none has any: the scheduled book, else
// the first recent one, else the first candidate. For recent books A and B with 0 and 12 items at
// rank 0, B is sent and the candidates are never loaded.
void VeRemindDialog::onStudyKbaseDlg(int kbaseLocalId)
{
    const QString kbaseId =
        VeSqlUtil::id2MongoId(kbaseLocalId, QStringLiteral("kbases"), QStringLiteral("id"));
    // A kbase whose task had no new items left was not stored while drawing, so 20 is used for it.
    const int count = m_studyCounts.value(kbaseLocalId, 20);
    const VeSchedule schedule = VeSchedules::instance()->scheduleByKbase(kbaseId);
    close();

    QString fallback;
    if (!schedule.bkid.isEmpty()) {
        const VeBook book = VeBooks::instance()->bookById(schedule.bkid);
        // The scheduled book qualifies as fallback only if it is found and its on_server is
        // neither 1 nor 4. It is not tested for unlearned items, so a recent book or candidate
        // that has some goes before it.
        if (!book._id.isEmpty() && book.on_server != 1 && book.on_server != 4)
            fallback = schedule.bkid;
    }
    QString book;
    const std::vector<QString> recent =
        VeUsedBook::recentBooks(AppPref::instance()->userId(), kbaseId, 5);
    if (!recent.empty()) {
        book = bookIdForLearn(recent, kbaseId);
        // The first recent book must not displace a scheduled one already chosen as fallback.
        if (book.isEmpty() && fallback.isEmpty())
            fallback = recent.front();
    }
    if (book.isEmpty()) {
        std::vector<QString> candidates =
            VeEstvocabBooks::instance()->estvocabBookIdsByKbaseId(kbaseId);
        // The general book list is asked only when the kbase has no estvocab books.
        if (candidates.empty())
            candidates = VeBooks::instance()->bookIdList(kbaseId, {0, 3}, 5);
        book = bookIdForLearn(candidates, kbaseId);
        if (book.isEmpty() && fallback.isEmpty() && !candidates.empty())
            fallback = candidates.front();
    }
    if (book.isEmpty())
        book = fallback;
    // The book id is empty when there is no usable schedule, recent book or candidate, so
    // receivers must cope with that.
    emit learnBookByNum(0, count, book);
}
