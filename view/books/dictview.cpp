/*
 * Looks up words while the user types and shows the matches, their ranks and the record of the
 * chosen word. Typing and selecting a row each restart a timer, which leads to onSearch or
 * onSelectWord; both pass a record to setKrecord, which refills a single question panel. A rank
 * from the menu, or a call of learn, goes through onMenuTriggered to the memory store and then
 * into the row's data. The prompt is ordinary text in the word field, so code that reads the field
 * compares it with tipText, and writes that must not start a search block the field's signals.
 */
#include "dictview.h"

#include "apppref.h"
#include "dictdelegate.h"
#include "dictviewform.h"
#include "historylistwidget.h"
#include "questionbase.h"
#include "questioncreator.h"
#include "vedict.h"
#include "vekbases.h"
#include "vekrecords.h"
#include "vemem.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {
const int kWordLimit = 30;
// Width in pixels of the clickable strip at a row's right edge. It covers the delegate's
// right-aligned picture, which starts 20 pixels from that edge.
const int kRankArea = 25;
const int RoleId = Qt::UserRole;
// DictDelegate::paint and DictSheet::onItemChanged read the rank as Qt::UserRole + 1, and the
// sheet reads the studied flag as + 3, so these numbers must change together.
const int RoleRank = Qt::UserRole + 1;
const int RoleLevel = Qt::UserRole + 2;
const int RoleStudied = Qt::UserRole + 3;
} // namespace

QString DictView::tipText()
{
    return tr("Please input word you want to search");
}

DictView::DictView(QWidget *parent) : QFrame(parent), ui(new Ui_dictView)
{
    ui->setupUi(this);
    m_history = new HistoryListWidget(this);
    m_history->hide();
    ui->wordEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    ui->listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Hover and mouse tracking make rows repaint under the mouse, which the delegate needs to
    // outline unranked rows.
    ui->listWidget->viewport()->setAttribute(Qt::WA_Hover, true);
    ui->listWidget->setMouseTracking(true);
    showTip(true);

    connect(ui->wordEdit, &QLineEdit::textChanged, this, &DictView::onTextChanged);
    connect(ui->wordEdit, &QLineEdit::returnPressed, this, &DictView::hilightWord);
    connect(m_history, &HistoryListWidget::sglChangeItem, this, &DictView::slotSelectedHisItem);
    connect(m_history, &HistoryListWidget::sglUpdateItem, this, &DictView::onUpdateUiState);
    connect(ui->clearButton, &QToolButton::clicked, this, &DictView::onClear);
    connect(ui->hisRecToolButton, &QToolButton::clicked, this, &DictView::onHistoryWidget);
    connect(ui->listWidget, &QListWidget::itemSelectionChanged, this, &DictView::onItemSelected);
    connect(ui->listWidget, &QListWidget::itemClicked, this, &DictView::slotPopupMenu);

    ui->desc->installEventFilter(this);
    ui->wordEdit->installEventFilter(this);
    ui->listWidget->installEventFilter(this);
    ui->listWidget->viewport()->installEventFilter(this);

    ui->listWidget->setItemDelegate(DictDelegate::instance());
    ui->clearButton->hide();

    ui->splitter->setStretchFactor(1, 2);
    const QByteArray state =
        AppPref::instance()->value(QStringLiteral("dict_splitter_state")).toByteArray();
    if (!state.isEmpty())
        ui->splitter->restoreState(state);
    else
        ui->splitter->setSizes({200});

    m_searchTimer = new QTimer(this);
    m_searchTimer->setObjectName(QStringLiteral("searchTimer"));
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(250);
    connect(m_searchTimer, &QTimer::timeout, this, &DictView::onSearch);
    m_selectionTimer = new QTimer(this);
    m_selectionTimer->setObjectName(QStringLiteral("selectionTimer"));
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(150);
    connect(m_selectionTimer, &QTimer::timeout, this, &DictView::onSelectWord);

    initStudyLevelMenu();
    m_exactMatch = false;
}

DictView::~DictView()
{
    // The splitter is reached through ui, so its state must be saved before ui is deleted.
    AppPref::instance()->setValue(QStringLiteral("dict_splitter_state"), ui->splitter->saveState());
    delete ui;
}

void DictView::initStudyLevelMenu()
{
    const QString kbid = VeDict::instance()->getKbaseId();
    DictDelegate::initRankMenu(kbid);
    m_menu = DictDelegate::rankMenu(kbid);
    // The menu outlives this call and is shared, so a repeated call must not connect it twice;
    // otherwise one choice would be handled twice.
    if (m_menu)
        connect(m_menu, &QMenu::triggered, this, &DictView::onMenuTriggered, Qt::UniqueConnection);
}

// Blocked signals keep the prompt from being searched for. Hiding it does nothing when the field
// holds other text, so the user's word and its matches stay.
void DictView::showTip(bool show)
{
    if (show) {
        const QSignalBlocker blocker(ui->wordEdit);
        ui->wordEdit->setText(tipText());
        ui->listWidget->clear();
    } else if (ui->wordEdit->text() == tipText()) {
        const QSignalBlocker blocker(ui->wordEdit);
        ui->wordEdit->clear();
        ui->listWidget->clear();
    }
}

bool DictView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->wordEdit) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            showTip(false);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // The word enters the history only while m_exactMatch is set, which a matching search
            // or a selected row does.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_exactMatch) {
                m_history->addHisRec(ui->wordEdit->text());
                onUpdateUiState();
            }
            break;
        }
        case QEvent::FocusOut:
            if (ui->wordEdit->text().isEmpty())
                showTip(true);
            break;
        case QEvent::Hide:
            ui->wordEdit->deselect();
            break;
        default:
            break;
        }
    } else if (watched == ui->listWidget->viewport() && event->type() == QEvent::MouseButtonPress) {
        m_history->hide();
    }
    // The event is only observed above; passing on the base result lets the watched widget still
    // handle it.
    return QFrame::eventFilter(watched, event);
}

// Each change starts the 250 ms anew, so the search runs once typing pauses.
void DictView::onTextChanged(const QString &)
{
    m_searchTimer->stop();
    m_searchTimer->start();
}

void DictView::onSearch()
{
    // slotSelectedHisItem calls this directly, so a search still pending from typing is dropped.
    m_searchTimer->stop();
    const QString tip = tipText();
    QString text = ui->wordEdit->text();
    // Typing next to the prompt leaves both in the field: the prompt followed by "a" becomes just
    // "a".
    if (text.contains(tip) && text != tip) {
        text.remove(tip);
        ui->wordEdit->setText(text);
        m_searchTimer->stop(); // the text above is what is searched now
    }
    if (!text.isEmpty())
        ui->wordEdit->setProperty("empty", false);
    QList<SimilarSpellingWord> words;
    // The prompt alone is not looked up; words stays empty and the list ends up cleared.
    if (text != tip)
        VeDict::instance()->getWordList(text, words, kWordLimit);
    ui->listWidget->clear();
    const QString kbid = VeDict::instance()->getKbaseId();
    for (const SimilarSpellingWord &w : words) {
        auto *item = new QListWidgetItem(w.word, ui->listWidget);
        item->setData(RoleId, w.id);
        // The rank is derived from the stored level by the kbase's own rule. The level is kept
        // too, because marking the word later needs the old one.
        item->setData(RoleRank, VeKbases::instance()->rankFromLevel(kbid, w.level));
        item->setData(RoleLevel, w.level);
        item->setData(RoleStudied, w.studied);
    }
    // Only the first match is compared, ignoring case: "Apple" opens "apple" if that heads the
    // list. Otherwise the empty record hides the panel.
    if (!words.isEmpty() && text.compare(words.first().word, Qt::CaseInsensitive) == 0) {
        showWord(words.first().id);
        m_exactMatch = true;
    } else {
        setKrecord(VeKrecord());
        m_exactMatch = false;
    }
    // The prompt does not count as input, so the clear button stays hidden for it.
    QString rest = text;
    rest.remove(tip);
    ui->clearButton->setVisible(!rest.isEmpty());
    emit currentItemChange(ui->listWidget->currentItem());
}

void DictView::hilightWord()
{
    if (!ui->wordEdit->text().isEmpty())
        ui->wordEdit->selectAll();
}

// Moving quickly through the list restarts the timer, so a record is loaded only for a row that
// stays selected for 150 ms. The signal goes out at once, so the sheet's "remember" does not lag
// behind.
void DictView::onItemSelected()
{
    m_selectionTimer->stop();
    m_selectionTimer->start();
    m_exactMatch = true;
    if (m_history->isVisible())
        m_history->hide();
    emit currentItemChange(ui->listWidget->currentItem());
}

void DictView::onSelectWord()
{
    // The list may have been rebuilt during the delay, leaving no current row.
    QListWidgetItem *item = ui->listWidget->currentItem();
    if (!item)
        return;
    {
        // Without the blocker the new text would start a search, which rebuilds the list and loses
        // the selection.
        const QSignalBlocker blocker(ui->wordEdit);
        ui->wordEdit->setText(item->text());
    }
    showWord(item->data(RoleId).toString());
}

void DictView::showWord(const QString &id)
{
    setKrecord(VeKrecords::instance()->krecordByMongoId(id));
}

// A record with neither question nor answer hides the panel but keeps it for reuse. The first
// record with content creates the panel and the layout of ui->desc; later ones only replace the
// data, as a widget can have just one layout.
void DictView::setKrecord(const VeKrecord &record)
{
    if (record.question.isEmpty() && record.answer.isEmpty()) {
        if (m_panel)
            m_panel->hide();
        return;
    }
    if (m_panel) {
        QuestionCreator::instance()->resetQuestionBaseData(m_panel, record, QVariant());
    } else {
        m_panel = QuestionCreator::instance()->create(record, nullptr, QVariant(),
                                                      VE_QUESTION_DISPLAY_DETAIL);
        // m_panel stays null here, so the next record tries again.
        if (!m_panel)
            return;
        m_panel->setObjectName(QStringLiteral("dictview_question"));
        auto *layout = new QVBoxLayout(ui->desc);
        layout->setContentsMargins(0, 0, 0, 0);
        ui->desc->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_panel);
        m_panel->setSupportHotKey(false);
    }
    m_panel->show();
}

void DictView::slotPopupMenu(QListWidgetItem *item)
{
    if (!item || !m_menu)
        return;
    const QRect rect = ui->listWidget->visualItemRect(item);
    // itemClicked carries no position, so the cursor is read and mapped to the viewport, the
    // coordinates used by visualItemRect.
    const QPoint pos = ui->listWidget->viewport()->mapFromGlobal(QCursor::pos());
    // right() is the last pixel inside the row, hence the + 1: for a row from 0 to 199 the strip
    // runs from 174 to 199.
    const QRect area(rect.right() - kRankArea, rect.top(), kRankArea + 1, rect.height());
    if (!area.contains(pos))
        return;
    QPoint at = mapToParent(rect.bottomRight());
    if (at.x() <= 0 || at.y() <= 0)
        return;
    at.rx() -= m_menu->sizeHint().width();
    at.ry() += 18;
    DictDelegate::updateMenuItemByRank(m_menu, item->data(RoleRank).toInt());
    m_menu->popup(mapToGlobal(at));
}

// A null action comes from learn and stands for rank 0: the word is marked as studied without a
// chosen rank.
void DictView::onMenuTriggered(QAction *action)
{
    // The rank menu of a kbase is shared with the card list of its books: a
    // choice made there is not this view's.
    if (!isVisible())
        return;
    QListWidgetItem *item = ui->listWidget->currentItem();
    if (!item)
        return;
    const int oldRank = item->data(RoleRank).toInt();
    const int newRank = action ? action->data().toInt() : 0;
    // Choosing the rank the row already has changes nothing. learn must pass this test, since an
    // unranked row has rank 0 before and after.
    if (action && newRank == oldRank)
        return;
    // Memory rows are keyed by the record's reference id: mark the record as
    // stored, with its own reference and kbase.
    VeKrecord record = VeKrecords::instance()->krecordByMongoId(item->data(RoleId).toString());
    if (!record.isValid())
        return;
    const int level = VeKbases::instance()->levelFromRank(record.kbid, newRank).first;
    // A negative result ends here, before the row is touched, so the list shows only what was
    // stored.
    if (VeMem::instance()->mark(record, level, item->data(RoleLevel).toInt()) < 0)
        return;
    // The row is updated in place, without a new search. The signal then lets the sheet turn
    // "remember" off, and the property makes it announce the change when it is left.
    item->setData(RoleRank, newRank);
    item->setData(RoleLevel, level);
    item->setData(RoleStudied, true);
    ui->listWidget->viewport()->update(ui->listWidget->visualItemRect(item));
    emit currentItemChange(item);
    setProperty("rankChanged", true);
}

void DictView::learn()
{
    onMenuTriggered(nullptr);
}

void DictView::onHistoryWidget()
{
    historyWidgetPosition();
    if (m_history->isVisible()) {
        m_history->hide();
    } else {
        m_history->show();
        // The popup is a child of this view and overlaps its siblings, so it has to be brought to
        // the front.
        m_history->raise();
        m_history->setFocus(Qt::OtherFocusReason);
    }
}

// Refreshes the entries, then fits the popup to the view. A view 600 wide gives 400 x 450,
// starting 370 left of the history button; one 300 wide gives a width of 270 at x = 7.
void DictView::historyWidgetPosition()
{
    m_history->updateListItem();
    int x;
    QSize size;
    if (width() >= 400) {
        size = QSize(400, 450);
        x = ui->hisRecToolButton->x() - 370;
    } else {
        size = QSize(width() - 30, 450);
        x = 7;
    }
    const QMargins margins = ui->dictInputFrame->contentsMargins();
    const int y = mapToParent(QPoint(margins.right(), margins.bottom())).y() - 7;
    // A view lower than the popup keeps "Clear history" inside it.
    const int room = height() - y - 2;
    // With a view height of 400 and y = 40 the room is 358, which replaces 450. Without any room
    // the height stays as it was.
    if (room > 0 && room < size.height())
        size.setHeight(room);
    m_history->resize(size);
    m_history->move(x, y);
}

void DictView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (m_history->isVisible())
        historyWidgetPosition();
}

void DictView::hideEvent(QHideEvent *event)
{
    m_history->hide();
    QFrame::hideEvent(event);
}

void DictView::keyPressEvent(QKeyEvent *event)
{
    // A key held down repeats its event; only the first press closes the popup.
    if (!event->isAutoRepeat())
        m_history->hide();
    QFrame::keyPressEvent(event);
}

void DictView::mousePressEvent(QMouseEvent *event)
{
    // Both the popup's geometry and the event position are in this view's coordinates, so they
    // compare directly.
    if (!m_history->geometry().contains(event->pos()))
        m_history->hide();
    QFrame::mousePressEvent(event);
}

void DictView::slotSelectedHisItem(QListWidgetItem *item)
{
    if (!item)
        return;
    {
        const QSignalBlocker blocker(ui->wordEdit);
        ui->wordEdit->setText(item->text());
    }
    // Called directly because the blocked signal starts no timer; the result appears without the
    // typing delay.
    onSearch();
}

// Keeps the popup's own clear button and the sheet's "Clear Cache" in step, both enabled only
// while the user has history entries.
void DictView::onUpdateUiState()
{
    const bool has = m_history->getCurrentUserItemCount() > 0;
    m_history->clearButton()->setEnabled(has);
    emit sglUpdateButtonUi(has);
}

void DictView::onClearHistory()
{
    m_history->onHisClear();
    onUpdateUiState();
}

void DictView::onClear()
{
    ui->listWidget->clear();
    // The list is already empty, so this sends null and turns the sheet's "remember" off.
    emit currentItemChange(ui->listWidget->currentItem());
    {
        const QSignalBlocker blocker(ui->wordEdit);
        ui->wordEdit->clear();
    }
    if (m_panel)
        m_panel->hide();
    ui->clearButton->hide();
    ui->wordEdit->setFocus(Qt::OtherFocusReason);
}

void DictView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    AppPref *pref = AppPref::instance();
    // The flag is reset once handled, so only the first showing after a change clears the view.
    // The prompt is written after onClear, which would otherwise empty the field again.
    if (pref->value(QStringLiteral("login_user_changed")).toBool()) {
        onClear();
        pref->setValue(QStringLiteral("login_user_changed"), false);
        const QSignalBlocker blocker(ui->wordEdit);
        ui->wordEdit->setText(tipText());
    }
    // Focus alone leaves the prompt in place; a mouse press removes it, and onSearch strips it
    // from typed text.
    ui->wordEdit->setFocus(Qt::OtherFocusReason);
}
