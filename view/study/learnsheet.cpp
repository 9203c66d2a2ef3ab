/*
 * Runs a study session on screen: start() opens a run on the controller, onStart() shows the first
 * item or the finish dialog, and updateItem() refreshes the panel, notes, rank and bars for each
 * item shown. The controller's signals fill and trim the cloud and announce the end of a page. The
 * ways out, onOK() and onCancel(), as well as the change to a further page in onFinish(), pass
 * through endRun(), which blocks input and waits for the save. The dynamic property
 * allLearnedMsgShown keeps the finish dialog and the finish question from both opening, and
 * runOpen limits learnFinished to one emission per run.
 */
#include "learnsheet.h"

#include "apppref.h"
#include "bookappmodel.h"
#include "questionbase.h"
#include "questioncreator.h"
#include "splitanswer.h"
#include "studyoptionsheet.h"
#include "uxmessagebox.h"
#include "uxskinitemmodel.h"
#include "vebooks.h"
#include "vecloudwidget.h"
#include "vecombobox.h"
#include "vekbases.h"
#include "vekrecords.h"
#include "velearncontroller.h"
#include "velearnfinishdialog.h"
#include "velearntimer.h"
#include "vememsave.h"
#include "vescrolladwidget.h"
#include "vesheetmanager.h"
#include "vesqlutil.h"
#include "veuserprefs.h"

#include <QButtonGroup>
#include <QCommonStyle>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Created without a parent by onStart() or onAllLearned(), whichever needs it first, so
// finishDialog() returns null until then.
VeLearnFinishDialog *g_finishDialog = nullptr;

QString bookTitle(const VeBook &book)
{
    return book.full_name.isEmpty() ? book.name : book.full_name;
}
} // namespace

QString cloudText(const VeKrecord &item, int kind)
{
    QString text;
    if (kind == 2)
        text = item.notes1;
    else if (kind == 1)
        text = splitAnswer(item.answer, -1, false);
    if (text.isEmpty())
        text = item.question;
    return text;
}

VeLearnFinishDialog *LearnSheet::finishDialog()
{
    return g_finishDialog;
}

LearnSheet::LearnSheet(QWidget *parent) : VeSheet(parent)
{
    setTitle(tr("Learn"));
    // Has to come before the connections below, because dataReset is wired straight to the cloud
    // widget that is created here.
    createUi();
    showTopBar(false);
    showBottomBar(false);

    controller = VeLearnController::instance();
    connect(controller, &VeLearnController::kbaseChanged, this, &LearnSheet::onKbaseIdChanged);
    connect(controller, &VeLearnController::showKrecord, this, &LearnSheet::onKrecordVisible);
    connect(controller, &VeLearnController::removeKrecord, this, &LearnSheet::onRemoveKrecord);
    connect(controller, &VeLearnController::allLearned, this, &LearnSheet::onAllLearned);
    connect(controller, &VeLearnController::itemCountChanged, this,
            &LearnSheet::onItemCountChanged);
    connect(controller, &VeLearnController::dataReset, cloud, &VeCloudWidget::clear);
    learnTimer = VeLearnTimer::instance();
    connect(learnTimer, &VeLearnTimer::timeChanged, this, &LearnSheet::onLearnTimerChanged);
}

LearnSheet::~LearnSheet()
{
    // createUi() reads the same key, so the next sheet opens with the split the user left.
    AppPref::instance()->setValue(QStringLiteral("learn_splitter_state"), splitter->saveState(),
                                  false);
}

void LearnSheet::createUi()
{
    auto *center = new QVBoxLayout;
    center->setContentsMargins(0, 0, 0, 0);

    // Title row: the book, the clock and the finish button.
    auto *title = new QFrame(this);
    title->setObjectName(QStringLiteral("studyTitle"));
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("studyTitleName"));
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titleRow->addWidget(titleLabel, 0, Qt::AlignVCenter);
    titleRow->addStretch();
    auto *time = new QFrame(title);
    time->setObjectName(QStringLiteral("learnTime"));
    auto *timeRow = new QHBoxLayout(time);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->setSpacing(0);
    auto number = [time](const char *name) {
        auto *l = new QLabel(QStringLiteral("00"), time);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    auto separator = [time]() {
        auto *l = new QLabel(QStringLiteral(":"), time);
        l->setObjectName(QStringLiteral("timerSep"));
        return l;
    };
    hourLabel = number("hour");
    minuteLabel = number("minute");
    secondLabel = number("second");
    timeRow->addWidget(hourLabel);
    timeRow->addWidget(separator());
    timeRow->addWidget(minuteLabel);
    timeRow->addWidget(separator());
    timeRow->addWidget(secondLabel);
    finishButton = new QToolButton(time);
    finishButton->setObjectName(QStringLiteral("finishLearn"));
    finishButton->setToolTip(tr("Finish Learn"));
    connect(finishButton, &QToolButton::clicked, this, &LearnSheet::onFinishBtnClicked);
    timeRow->addWidget(finishButton);
    titleRow->addWidget(time, 0, Qt::AlignVCenter);

    // Header: rank, last learned, level and difficulty.
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("studyheader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    rankCombo = new VeComboBox(header);
    rankCombo->setFocusPolicy(Qt::NoFocus);
    // This signal also fires when code changes the index, not just the user. Code that fills the
    // combo or selects an entry must therefore block its signals, or onMarkAs would run for a mere
    // display update.
    connect(rankCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &LearnSheet::onMarkAs);
    lastLearnedLabel = new QLabel(header);
    // QWidget::setStyle does not take ownership, so one static style serves both bars and the bars
    // of later sheets, and it has to outlive them.
    static QCommonStyle *barStyle = new QCommonStyle;
    levelBar = new QProgressBar(header);
    levelBar->setObjectName(QStringLiteral("level"));
    difficultyBar = new QProgressBar(header);
    difficultyBar->setObjectName(QStringLiteral("difficulty"));
    for (QProgressBar *bar : {levelBar, difficultyBar}) {
        bar->setTextVisible(false);
        bar->setStyle(barStyle);
    }
    headerRow->addWidget(rankCombo);
    headerRow->addWidget(lastLearnedLabel, 1);
    headerRow->addWidget(new QLabel(tr("Level:"), header));
    headerRow->addWidget(levelBar);
    headerRow->addWidget(new QLabel(tr("Difficulty:"), header));
    headerRow->addWidget(difficultyBar);

    // Content: the question above the notes.
    auto *content = new QFrame(this);
    content->setObjectName(QStringLiteral("contentFrame"));
    auto *contentBox = new QVBoxLayout(content);
    contentBox->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Vertical, content);
    splitter->setObjectName(QStringLiteral("learnSplitter"));
    contentBox->addWidget(splitter);

    questionFrame = new QFrame(splitter);
    questionFrame->setObjectName(QStringLiteral("questionFrame"));
    auto *questionBox = new QVBoxLayout(questionFrame);
    questionBox->setContentsMargins(0, 0, 0, 0);
    questionBox->setSpacing(4);
    auto *adFrame = new QFrame(questionFrame);
    adFrame->setObjectName(QStringLiteral("adFrame"));
    auto *adRow = new QHBoxLayout(adFrame);
    adRow->setContentsMargins(0, 0, 0, 0);
    ticker = new VeScrollAdWidget(adFrame);
    adRow->addWidget(ticker, 1);
    countFrame = new QFrame(adFrame);
    countFrame->setObjectName(QStringLiteral("countFrame"));
    auto *countRow = new QHBoxLayout(countFrame);
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(0);
    learnedCountLabel = new QLabel(countFrame);
    learnedCountLabel->setObjectName(QStringLiteral("learnedCount"));
    totalCountLabel = new QLabel(countFrame);
    totalCountLabel->setObjectName(QStringLiteral("totalCount"));
    countRow->addStretch();
    countRow->addWidget(learnedCountLabel);
    countRow->addWidget(totalCountLabel);
    adRow->addWidget(countFrame);
    questionBox->addWidget(adFrame);

    auto *buttonRow = new QHBoxLayout;
    answerButtons = new QButtonGroup(this);
    answerButtons->setExclusive(false);
    auto button = [this](const QString &text, const char *name, int id, const QString &tip) {
        auto *b = new QPushButton(text, questionFrame);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        answerButtons->addButton(b, id);
        return b;
    };
    buttonRow->addWidget(button(tr("Show Answer"), "showAnswer", 3, tr("hotKey: space")));
    buttonRow->addSpacing(10);
    buttonRow->addWidget(button(tr("Known"), "known", 0, tr("hotKey: N;Z")));
    buttonRow->addSpacing(10);
    buttonRow->addWidget(button(tr("Forget"), "forget", 1, tr("hotKey: M;X")));
    buttonRow->addStretch();
    buttonRow->addWidget(button(tr("Skip"), "skip", 2, tr("hotKey: .")));
    questionBox->addLayout(buttonRow);
    // The ids reach onLearnButtonClicked unchanged: 0 known, 1 forget, 2 skip, 3 show answer. The
    // panels' sglHotKeyEvent is connected to the same slot, so changing an id here also means
    // checking the hot keys.
    connect(answerButtons, &QButtonGroup::idClicked, this, &LearnSheet::onLearnButtonClicked);

    auto *notesFrame = new QFrame(splitter);
    notesFrame->setObjectName(QStringLiteral("notesFrame"));
    auto *notesBox = new QVBoxLayout(notesFrame);
    notesBox->setContentsMargins(0, 0, 0, 0);
    notesTabs = new QTabWidget(notesFrame);
    notesTabs->setObjectName(QStringLiteral("notesTabs"));
    notesTabs->setIconSize(QSize(24, 24));
    notesText = new QTextEdit(notesTabs);
    notesText->setObjectName(QStringLiteral("notesText"));
    notesText->setReadOnly(true);
    notesText->setFrameShape(QFrame::NoFrame);
    notesTip = new QLabel(tr("Click here to display answer."), notesText);
    notesTip->setObjectName(QStringLiteral("notesTip"));
    notesTip->setToolTip(tr("Click here to show the answer") + QLatin1Char(' ') +
                         tr("hotKey: space"));
    notesTip->setCursor(Qt::PointingHandCursor);
    // A QLabel emits no clicked signal, so the sheet watches the tip's events through eventFilter
    // instead.
    notesTip->installEventFilter(this);
    // The layout sits on the text edit itself, which keeps the tip centred over the notes at any
    // size.
    auto *tipBox = new QVBoxLayout(notesText);
    tipBox->addWidget(notesTip, 0, Qt::AlignCenter);
    cloudScrollArea = new QScrollArea(notesTabs);
    cloudScrollArea->setFrameShape(QFrame::NoFrame);
    cloudScrollArea->setWidgetResizable(true);
    cloud = new VeCloudWidget(cloudScrollArea);
    cloudScrollArea->setWidget(cloud);
    connect(cloud, &VeCloudWidget::selectionChanged, this, &LearnSheet::onCloudSelectionChanged);
    UxSkinItemModel *skins = UxSkinItemModel::instance();
    // The order matters: resetItem() takes the cloud tab out and puts it back at index 1, with the
    // notes at 0.
    notesTabs->addTab(notesText, QIcon(skins->priorSkinPath(QStringLiteral("notes.png"))),
                      tr("notes"));
    notesTabs->addTab(cloudScrollArea, QIcon(skins->priorSkinPath(QStringLiteral("cloud.png"))),
                      tr("cloud"));
    notesBox->addWidget(notesTabs);

    splitter->setStretchFactor(0, 0);
    splitter->setChildrenCollapsible(false);
    connect(splitter, &QSplitter::splitterMoved, this, &LearnSheet::onSplitterMoved);
    const QByteArray state =
        AppPref::instance()->value(QStringLiteral("learn_splitter_state")).toByteArray();
    // restoreState returns false for data it can't use, so a first run and an unusable value both
    // get the default. The sizes act as weights when the splitter has another height, which gives
    // the question about three quarters of it.
    if (state.isEmpty() || !splitter->restoreState(state))
        splitter->setSizes({300, 100});

    center->addWidget(title);
    center->addWidget(header);
    center->addWidget(content);
    setCenterLayout(center);
}

void LearnSheet::setOptionSheet(StudyOptionSheet *sheet)
{
    optionSheet = sheet;
    // Call this once per sheet: a second call would add a second connection, and start() would
    // then run twice for one learn signal.
    connect(sheet, &StudyOptionSheet::learn, this, &LearnSheet::start);
}

// ---- run life ----

void LearnSheet::start(int mode, int count, int reviewCount, const QString &book,
                       const QString &kbaseId)
{
    // This copy serves only to decide on the cloud tab. When a book is given, the book's own kbid
    // replaces it, while the controller still receives the kbaseId the caller passed.
    QString kbase = kbaseId;
    bookId = book;
    if (!book.isEmpty()) {
        const VeBook b = VeBooks::instance()->bookById(book);
        titleLabel->setText(bookTitle(b));
        kbase = b.kbid;
    } else {
        titleLabel->clear();
    }
    // Only a kbase of type 0 has the cloud tab. The flag takes effect in resetItem(), which
    // onStart() calls.
    showCloudTab = VeKbases::instance()->kbaseTypeById(kbase) == 0;
    const VeUserPref pref = VeUserPrefs::instance()->userPrefById(AppPref::instance()->userId());
    pauseYes = pref.pause_yes;
    pauseNo = pref.pause_no;

    onLearnTimerChanged(0);
    learnTimer->reset();
    // Emptied before controller->start, so that entries arriving through showKrecord for the new
    // run are not wiped.
    cloud->clear();
    VeSheetManager::instance()->closeTopSheets(this);
    // Set back to 0 to match the texts onKrecordVisible() builds at the start of a run;
    // updateCloudKind() compares against this value and relabels the entries only when it differs.
    setProperty("cloud_show_type", 0);

    saveFailureShown = false;
    // Opens the run for onOK() and onCancel(), which emit learnFinished only while this is set and
    // clear it on the way out.
    runOpen = true;
    controller->start(mode, count, reviewCount, book, kbaseId);
    onStart();
}

// Brings the state kept between items back to its beginning. It runs for a new run and again for
// each further page, so the tab count is tested first to avoid adding or removing the cloud tab
// twice. removeTab does not delete the page widget, which is why cloudScrollArea can be inserted
// again later.
void LearnSheet::resetItem()
{
    uiState = 0;
    if (showCloudTab && notesTabs->count() == 1)
        notesTabs->insertTab(
            1, cloudScrollArea,
            QIcon(UxSkinItemModel::instance()->priorSkinPath(QStringLiteral("cloud.png"))),
            tr("cloud"));
    else if (!showCloudTab && notesTabs->count() == 2)
        notesTabs->removeTab(1);
    if (pauseTimer)
        pauseTimer->stop();
    setProperty("allLearnedMsgShown", false);
    autoShownIndexes.clear();
}

void LearnSheet::onStart()
{
    resetItem();
    setAnswerInputEnabled(true);
    // With items on the page the method ends here, whether or not next() finds one to show; the
    // finish dialog below is for an empty page only.
    if (controller->pageItemCount() > 0) {
        if (controller->next())
            updateItem();
        return;
    }
    if (!g_finishDialog) {
        g_finishDialog = new VeLearnFinishDialog;
        connect(g_finishDialog, &VeLearnFinishDialog::finish, this, &LearnSheet::onFinish);
    }
    g_finishDialog->setHasMore(false);
    // Raised before the dialog opens, so that neither allLearned nor the finish button brings up a
    // second prompt.
    setProperty("allLearnedMsgShown", true);
    // While the sheet is still hidden the dialog is not opened directly. It gets a User event at
    // low priority instead, which is delivered after the normal events already waiting. The event
    // queue owns and deletes the event.
    if (isVisible())
        g_finishDialog->showDialog();
    else
        QCoreApplication::postEvent(g_finishDialog, new QEvent(QEvent::User), Qt::LowEventPriority);
}

void LearnSheet::onAllLearned()
{
    // allLearned may arrive while the finish question or the dialog is already up; the flag makes
    // such a repeat harmless, and resetItem() lowers it for the next page.
    if (property("allLearnedMsgShown").toBool())
        return;
    setProperty("allLearnedMsgShown", true);
    learnTimer->stopTimer();
    if (!g_finishDialog) {
        g_finishDialog = new VeLearnFinishDialog;
        connect(g_finishDialog, &VeLearnFinishDialog::finish, this, &LearnSheet::onFinish);
    }
    g_finishDialog->setHasMore(true);
    g_finishDialog->showDialog();
}

void LearnSheet::setAnswerInputEnabled(bool enabled)
{
    // Disabled buttons do not stop clicks in the cloud, so onCloudSelectionChanged() tests this
    // flag itself. The cast below gives null when there is no panel yet, and the panel step is
    // then skipped.
    inputHeld = !enabled;
    for (QAbstractButton *b : answerButtons->buttons())
        b->setEnabled(enabled);
    if (auto *panel = qobject_cast<QuestionBase *>(currentPanel))
        panel->setHotKeyActionEnabled(enabled);
}

// Leaves the input disabled on return. The callers enable it again: onFinish() through onStart(),
// and onOK() and onCancel() as their last step. It may run twice for one page, as onFinish(0)
// calls it and then onOK() calls it again.
bool LearnSheet::endRun()
{
    if (pauseTimer)
        pauseTimer->stop();
    // No answer may reach the scheduler while its page is being saved.
    setAnswerInputEnabled(false);
    controller->stop();
    // The wait has to come before reportFailedSave() and hasChanges(), so that both see the
    // outcome of this save and not the state while it is still running.
    VeLearnController::waitMemSaveThread();
    reportFailedSave();
    return controller->hasChanges();
}

void LearnSheet::reportFailedSave()
{
    // Once per run: a page end and the exit that follows save the same page.
    if (saveFailureShown || !controller->hasChanges() || !VeMemSave::instance()->lastSaveFailed())
        return;
    saveFailureShown = true;
    UxMessageBox *box = UxMessageBox::alert(
        tr("The answers of this page could not be stored. They are kept and stored again "
           "with the next page."));
    if (box)
        box->setObjectName(QStringLiteral("saveFailed"));
}

void LearnSheet::onFinish(int more)
{
    endRun();
    // The finish question also leads here, at a time when the dialog may not exist or may be
    // hidden, hence both tests.
    if (g_finishDialog && g_finishDialog->isVisible())
        g_finishDialog->close();
    if (more == 0) {
        onOK();
        return;
    }
    // Any value of more other than 0 goes on with a further page; onStart() resets the item state
    // and enables the input that endRun() turned off.
    controller->restart();
    onStart();
}

void LearnSheet::onFinishBtnClicked()
{
    if (property("allLearnedMsgShown").toBool())
        return;
    const QString text =
        tr("You have <b>%1</b> items need to study/review, please confirm if you want to end "
           "study?")
            .arg(controller->unlearnedCount()) +
        QStringLiteral("\n\n<br><br>") +
        tr("Notes: You can continue to study/review at anytime, but the sooner the better "
           "memory review");
    // The clock stands still while the user decides. The flag set next keeps a second click, or an
    // allLearned signal, from opening another prompt over this one.
    learnTimer->stopTimer();
    setProperty("allLearnedMsgShown", true);
    UxMessageBox *box = UxMessageBox::question(
        text, QString(), QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No, false);
    if (!box)
        return;
    box->setObjectName(QStringLiteral("finishStudy"));
    // Centred on the study sheet, in the coordinates of the box's parent or
    // of the screen.
    const QPoint local((width() - box->width()) / 2, (height() - box->height()) / 2);
    const QPoint global = mapToGlobal(local);
    box->move(box->parentWidget() ? box->parentWidget()->mapFromGlobal(global) : global);
    connect(box, &UxMessageBox::clicked, this, &LearnSheet::onMsgClicked);
    finishQuestion = box;
    // Keys pressed while the question is open must not answer the item behind it; onMsgClicked()
    // turns the hot keys on again when the study goes on.
    if (auto *panel = qobject_cast<QuestionBase *>(currentPanel))
        panel->setHotKeyActionEnabled(false);
}

void LearnSheet::onMsgClicked(int button)
{
    QObject *from = sender();
    VeSheet::onMsgClicked(button);
    // A direct call, not made through a signal, has no sender and ends after the base class
    // handling.
    if (!from)
        return;
    setProperty("allLearnedMsgShown", false);
    // The object name tells the finish question from other message boxes that reach this slot. Yes
    // ends the run through onFinish(0); any other answer falls through and returns the hot keys to
    // the panel.
    if (from->objectName() == QLatin1String("finishStudy") && button == QDialogButtonBox::Yes) {
        onFinish(0);
        return;
    }
    if (auto *panel = qobject_cast<QuestionBase *>(currentPanel))
        panel->setHotKeyActionEnabled(true);
}

void LearnSheet::onOK()
{
    learnTimer->stopTimer();
    // Every way out saves the page in progress and queues its sync, once.
    if (endRun() && runOpen) {
        BookAppModel::instance()->resetMemInfo(QModelIndex());
        emit learnFinished();
    }
    // Cleared after the test above, so a later exit still saves but emits no second learnFinished.
    runOpen = false;
    VeSheetManager::instance()->closeTopSheets(this);
    VeSheet::onOK();
    // Closing this way deletes the cached question panels, and getMatchedQPanel() builds new ones
    // in the next run. onCancel() keeps them.
    for (QWidget *panel : qAsConst(panels)) {
        if (QLayout *box = questionFrame->layout())
            box->removeWidget(panel);
        delete panel;
    }
    panels.clear();
    // The panel it pointed to has just been deleted, and setAnswerInputEnabled() below uses this
    // pointer, so it must be null by then.
    currentPanel = nullptr;
    setAnswerInputEnabled(true);
}

void LearnSheet::onCancel()
{
    // endRun() stands to the left of && so that the page is saved even when runOpen is already
    // false. The result is kept because runOpen is cleared before the signal is sent.
    const bool changed = endRun() && runOpen;
    runOpen = false;
    learnTimer->stopTimer();
    VeSheet::onCancel();
    if (changed)
        emit learnFinished();
    setAnswerInputEnabled(true);
}

// ---- per-item display ----

void LearnSheet::updateItem()
{
    // Every item change ends a pause: the next() it would call belongs to
    // the item that was on screen before.
    if (pauseTimer)
        pauseTimer->stop();
    learnTimer->startTimer();
    revealByButton = false;
    changeUiState(0);
    const int level = controller->level();
    const VeKrecord item = controller->item();

    // Comes before showAnswer below, which acts on currentPanel: the panel that fits this item
    // must already be in place.
    updateUiForCurrentQuestion(item);

    answerVisible = itemNeedShowAnswer(item, level);
    // Both properties still describe the notes of the item shown before, so they are cleared
    // before onShowNotes runs for the new one.
    notesText->setProperty("notes_html", QVariant());
    notesText->setProperty("notes_rendered", false);
    onShowNotes(answerVisible, true);
    if (auto *panel = qobject_cast<QuestionBase *>(currentPanel))
        panel->showAnswer(answerVisible, false);

    // An item at level 0 that has been learned is ranked as level 1, which sets it apart from one
    // at level 0 that has not been learned.
    const int r = (level == 0 && controller->itemLearned()) ? 1 : level;
    const int rank = VeKbases::instance()->rankFromLevel(item.kbid, r);
    {
        // Without the blocker, selecting the entry would call onMarkAs as if the user had picked
        // that rank. A rank missing from the combo gives -1 from findData, and nothing is
        // selected.
        const QSignalBlocker block(rankCombo);
        rankCombo->setCurrentIndex(rankCombo->findData(rank));
    }
    learnedCountLabel->setText(
        QStringLiteral("%1").arg(qMin(controller->passedCount(), controller->itemCount())));
    cloud->setCurrentItemData(controller->currentIndex());
    updateTitle(item);
    updateLastLearned();

    // Level 15 fills the bar; level 7 gives 700 / 15 = 46 in whole numbers.
    levelBar->setValue(level * 100 / 15);
    levelBar->setToolTip(QStringLiteral("%1").arg(level));
    // Each step of df adds 20, so 3 shows 60, and from 5 upwards the bar stays at 100.
    difficultyBar->setValue(qMin(item.mem.df * 20, 100));
    difficultyBar->setToolTip(QStringLiteral("%1").arg(item.mem.df));
    updateCloudKind(item, level);
}

// Tries sources in order. In a book run a title already on screen stays, and an empty one is
// looked up again. Otherwise, or if that lookup fails, the item's krid1 leads to a krecord and
// from there to its book. The name of the item's kbase is the last resort.
void LearnSheet::updateTitle(const VeKrecord &item)
{
    if (!bookId.isEmpty()) {
        if (!titleLabel->text().isEmpty())
            return;
        const VeBook b = VeBooks::instance()->bookById(bookId);
        if (!b._id.isEmpty()) {
            titleLabel->setText(bookTitle(b));
            return;
        }
    }
    if (!item.mem.krid1.isEmpty()) {
        const VeKrecord k = VeKrecords::instance()->krecordByMongoId(item.mem.krid1);
        if (k.id > 0) {
            const VeBook b = VeBooks::instance()->bookById(k.bkid);
            if (!b._id.isEmpty()) {
                titleLabel->setText(bookTitle(b));
                return;
            }
        }
    }
    titleLabel->setText(VeKbases::instance()->kbaseById(item.kbid).name);
}

void LearnSheet::updateLastLearned()
{
    const uint t = controller->lastLearnTime();
    if (t == 0) {
        lastLearnedLabel->clear();
        lastLearnedLabel->setToolTip(QString());
        return;
    }
    // A learn time later than the adjusted clock would give a negative age; it is raised to 0 and
    // shown as just learned.
    const qint64 s = qMax<qint64>(0, VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch() - qint64(t));
    const qint64 d = s / 86400;
    // For s = 93784: d = 1, h = 26 - 24 = 2, m = 1563 - 1560 = 3 and x = 93784 - 93780 = 4.
    const qint64 h = s / 3600 - 24 * d;
    const qint64 m = s / 60 - 60 * (s / 3600);
    const qint64 x = s - 60 * (s / 60);
    auto part = [](qint64 n, const QString &unit) {
        return n ? QStringLiteral("%1").arg(n) + unit : QString();
    };
    const QString dp = part(d, tr("days"));
    const QString hp = part(h, tr("hours"));
    const QString mp = part(m, tr("minutes"));
    const QString sp = part(x, tr("seconds"));
    QString tip = dp + hp + mp + sp;
    // The label is coarser than the tip: days alone from one day on, hours and minutes below that,
    // and seconds only under an hour. For 3700 seconds it shows 1 hour and 1 minute, and the tip
    // adds the 40 seconds.
    QString text = d > 0 ? dp : hp + mp + (h == 0 ? sp : QString());
    // The tip is dropped when it would add nothing, as for exactly 7200 seconds. The comparison
    // must come before the word for learned is appended to the text.
    if (tip == text)
        tip.clear();
    text += tr("learned");
    if (s == 0)
        text = tr("just learned");
    lastLearnedLabel->setText(text);
    lastLearnedLabel->setToolTip(tip);
}

void LearnSheet::updateCloudKind(const VeKrecord &item, int level)
{
    const int mask = VeKbases::instance()->targetViewScheme(item.kbid, level);
    // Kind 1 needs bit 1 set and bit 2 clear: a mask of 1 gives 1, while 0, 2 and 3 give 0.
    const int kind = ((mask & 1) && !(mask & 2)) ? 1 : 0;
    if (kind == property("cloud_show_type").toInt())
        return;
    setProperty("cloud_show_type", kind);
    for (int i = 0; i < cloud->count(); ++i)
        cloud->setItemText(i, cloudText(controller->item(cloud->itemData(i)), kind));
    cloud->update();
}

QWidget *LearnSheet::getMatchedQPanel(const VeKrecord &item)
{
    const int level = controller->level();
    // A level at which the kbase asks choice questions overrides the item's own qtype, so one item
    // can appear in different panels as its level changes.
    const int key = VeKbases::instance()->isChoiceQuestion(item.kbid, level)
                        ? int(VE_QUESTION_TYPE_EXAMCHOICE)
                        : item.qtype;
    QVariant options;
    if (key == VE_QUESTION_TYPE_RECITE) {
        QMap<QString, QVariant> map;
        map.insert(QStringLiteral("prompts"), QVariant::fromValue(controller->siblings(1, true)));
        options = map;
    } else if (key == VE_QUESTION_TYPE_EXAMCHOICE) {
        QMap<QString, QVariant> map;
        map.insert(QStringLiteral("type"), 16);
        map.insert(QStringLiteral("interferent"),
                   QVariant::fromValue(controller->randomSampling(3)));
        options = map;
    }
    // A panel of this type that already exists is reused and only gets the new item and options.
    // That path returns before the connections below, so each panel is connected once.
    if (QWidget *panel = panels.value(VE_QUESTION_TYPE(key))) {
        QuestionCreator::instance()->resetQuestionBaseData(qobject_cast<QuestionBase *>(panel),
                                                           item, options);
        return panel;
    }
    QuestionBase *panel =
        QuestionCreator::instance()->create(item, this, options, VE_QUESTION_DISPLAY_STUDY);
    if (!panel)
        return nullptr;
    connect(panel, &QuestionBase::manualInputFinish, this, &LearnSheet::onManualFinished);
    connect(panel, &QuestionBase::answerDidDisappear, this, &LearnSheet::onAnswerDidDisappear);
    connect(panel, &QuestionBase::answerDidAppear, this, &LearnSheet::onAnswerDidAppear);
    connect(panel, &QuestionBase::sglHotKeyEvent, this, &LearnSheet::onLearnButtonClicked);
    connect(panel, &QuestionBase::sglHotCtrlKey, this, &LearnSheet::onMarkAs);
    panels.insert(VE_QUESTION_TYPE(panel->questionType), panel);
    return panel;
}

void LearnSheet::updateUiForCurrentQuestion(const VeKrecord &item)
{
    QWidget *panel = getMatchedQPanel(item);
    // With no panel for the item, or the same one as before, the layout stays as it is.
    if (!panel || panel == currentPanel)
        return;
    auto *box = qobject_cast<QVBoxLayout *>(questionFrame->layout());
    if (currentPanel)
        box->removeWidget(currentPanel);
    // Index 1 places the panel between the ticker row at 0 and the row of answer buttons.
    box->insertWidget(1, panel, 0);
    panel->show();
    if (currentPanel)
        currentPanel->hide();
    currentPanel = panel;
}

void LearnSheet::onKrecordVisible(int first, int count)
{
    const int kind = property("cloud_show_type").toInt();
    for (int i = 0; i < count; ++i) {
        const VeKrecord k = controller->item(first + i);
        if (k.id < 0)
            continue;
        VE_CLOUD_ITEM entry;
        // The number shown counts from 1, while data holds the controller's index from 0: with
        // first = 20 the first entry is number 21 with data 20.
        entry.number = first + i + 1;
        entry.text = cloudText(k, kind);
        entry.data = first + i;
        entry.rank = short(VeKbases::instance()->rankFromLevel(k.kbid, k.mem.level));
        entry.fontIndex = short(k.mem.level);
        cloud->addItem(entry);
    }
}

void LearnSheet::onRemoveKrecord(int index)
{
    cloud->removeItem(index);
}

void LearnSheet::onCloudSelectionChanged(int index)
{
    // The order matters: while input is held, moveTo() is not even called, so the controller's
    // current item stays put. A refused move leaves the screen unchanged.
    if (inputHeld || !controller->moveTo(index))
        return;
    // A jump leaves the wait for "Next": the item waited for stays in flight.
    uiState = 0;
    updateItem();
}

void LearnSheet::onKbaseIdChanged(const QString &)
{
    // Clearing and refilling changes the current index, which would otherwise call onMarkAs.
    const QSignalBlocker block(rankCombo);
    rankCombo->clear();
    const QMap<int, QString> names = controller->currentRankNames();
    // Entries run from rank 5 down to 1, then -1, leaving out ranks without a name. With names for
    // 5, 3 and -1 they take positions 0, 1 and 2. The rank is kept as item data for updateItem()
    // to find, while onMarkAs receives the position.
    for (int rank : {5, 4, 3, 2, 1, -1}) {
        if (!names.contains(rank))
            continue;
        const int index = rankCombo->count();
        rankCombo->addItem(names.value(rank), rank);
        rankCombo->setItemData(index,
                               QStringLiteral("%1+%2").arg(QStringLiteral("command")).arg(index),
                               Qt::ToolTipRole);
    }
    AppPref::instance()->setValue(QStringLiteral("combox_item_num"), rankCombo->count(), false);
}

void LearnSheet::onItemCountChanged(int n)
{
    // The slash joins this to the passed count in the label on its left, so the two read like
    // 3/20.
    totalCountLabel->setText(QStringLiteral("/%1").arg(n));
}

void LearnSheet::onLearnTimerChanged(uint secs)
{
    const QStringList parts = VeLearnTimer::formatTime(int(secs)).split(QLatin1Char(':'));
    // Anything but three parts separated by colons leaves the clock labels as they were.
    if (parts.size() != 3)
        return;
    hourLabel->setText(parts.at(0));
    minuteLabel->setText(parts.at(1));
    secondLabel->setText(parts.at(2));
}

void LearnSheet::onSplitterMoved() {}

void LearnSheet::resizeEvent(QResizeEvent *event)
{
    VeSheet::resizeEvent(event);
}
