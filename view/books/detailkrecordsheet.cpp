/*
 * Shows one card of a book in a question panel and steps through the book's cards by buttons or
 * keys. enter() reads the list of card ids, and switchTo() is the one path to another position: it
 * loads the card, finds a panel for it and brings buttons and counter up to date. Panels are kept
 * by question type and refilled for later cards until onOK() deletes them. Shortcuts exist only
 * while the sheet is shown, and the navigation is enabled only in browse mode.
 */
#include "detailkrecordsheet.h"

#include "apppref.h"
#include "questionbase.h"
#include "questioncreator.h"
#include "vebooks.h"
#include "vekrecords.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const char kDetailSheetKey[] = "detail_krecord_sheet";

void setDetailSheetFlag(bool on)
{
    AppPref::instance()->setValue(QLatin1String(kDetailSheetKey), on, false);
}

} // namespace

DetailKrecordSheet::DetailKrecordSheet(QWidget *parent) : VeSheet(parent)
{
    // A crash while a panel was made must not leave picture panels in the
    // detail mode at the next start.
    setDetailSheetFlag(false);
    m_progress = new QLabel(bottomBar());
    m_progress->setObjectName(QStringLiteral("progressPanel"));
    m_progress->setIndent(10);
    bottomBar()->addWidget(m_progress);
    addToolbarSpacer();
    m_first = addNavigation(tr("first record"), "toFirstAlbum", tr("hotKey: command + home"),
                            &DetailKrecordSheet::onToFirstItem);
    m_previous = addNavigation(tr("previous record"), "toPreAlbum", tr("hotKey: Key_Left"),
                               &DetailKrecordSheet::onToPreItem);
    m_next = addNavigation(tr("next record"), "toNextAlbum", tr("hotKey: Key_Right"),
                           &DetailKrecordSheet::onToNextItem);
    m_last = addNavigation(tr("last record"), "toLastAlbum", tr("hotKey: command + end"),
                           &DetailKrecordSheet::onToLastItem);
    updateUI();
}

QAction *DetailKrecordSheet::addNavigation(const QString &text, const char *objectName,
                                           const QString &keyHint,
                                           void (DetailKrecordSheet::*slot)())
{
    QAction *action = addBottomBarAction(text, QLatin1String(objectName), false);
    action->setToolTip(text + QStringLiteral(";  ") + keyHint);
    connect(action, &QAction::triggered, this, [this, action, slot] {
        // Unchecked after each trigger, so a checkable button does not stay pressed once its step
        // is done.
        action->setChecked(false);
        (this->*slot)();
    });
    return action;
}

void DetailKrecordSheet::enter(const QString &bookId, int krecordId, int subIndex, bool browse)
{
    m_browse = browse;
    m_bookId = bookId;
    // Forgets the former position. Otherwise opening another book at the same position would look
    // like no move to switchTo(), and the old card would stay.
    m_current = -1;
    const VeBook book = VeBooks::instance()->bookById(bookId);
    setTitle(book.full_name.isEmpty() ? book.name : book.full_name);
    if (!m_panelLayout) {
        auto *centre = new QFrame(this);
        m_panelLayout = new QVBoxLayout(centre);
        m_panelLayout->setContentsMargins(0, 0, 0, 0);
        setCenterWidget(centre);
    }
    VeKrecords::instance()->krecordIdsFromBook(bookId, m_ids);
    // A card that is not in the book gives -1 and leads to an empty sheet with the navigation off.
    const int position = m_ids.indexOf(krecordId);
    if (position < 0) {
        // Nothing to show: no card of another visit stays on screen.
        showPanel(nullptr);
        updateProgress();
        updateUI();
        return;
    }
    switchTo(position, subIndex);
}

void DetailKrecordSheet::switchTo(int position, int subIndex)
{
    // The navigation slots rely on this check and pass positions unchecked: a step back from 0
    // asks for -1, a step on from the last card asks for the list's size, and an empty list makes
    // "last" -1. A move to the current position is dropped too, which keeps its sub-question.
    if (position < 0 || position >= m_ids.size() || position == m_current)
        return;
    // Set before the content is updated, because updateUI(), called from there, reads it to enable
    // the buttons.
    m_current = position;
    const VeKrecord krecord = VeKrecords::instance()->krecordById(m_ids.at(position));
    updateContent(krecord, subIndex);
    updateProgress();
}

void DetailKrecordSheet::onToFirstItem()
{
    switchTo(0, 0);
}

void DetailKrecordSheet::onToPreItem()
{
    switchTo(m_current - 1, 0);
}

void DetailKrecordSheet::onToNextItem()
{
    switchTo(m_current + 1, 0);
}

void DetailKrecordSheet::onToLastItem()
{
    switchTo(m_ids.size() - 1, 0);
}

QWidget *DetailKrecordSheet::getMatchedQPanel(const VeKrecord &krecord)
{
    // A stored panel still holds the card it showed last; updateContent() has to refill it.
    if (QWidget *stored = m_panels.value(krecord.qtype, nullptr))
        return stored;
    // A picture panel made while the flag is on hands its picture frame over
    // through "sender_object".
    setDetailSheetFlag(true);
    QWidget *panel = QuestionCreator::instance()->create(krecord, this, QVariant(),
                                                         VE_QUESTION_DISPLAY_DETAIL);
    // Switched off right after the creation, so panels made elsewhere do not see the flag.
    setDetailSheetFlag(false);
    return panel;
}

void DetailKrecordSheet::updateContent(const VeKrecord &krecord, int subIndex)
{
    QWidget *panel = getMatchedQPanel(krecord);
    if (!panel) {
        // A card without a panel must not leave the former card on screen.
        showPanel(nullptr);
        updateUI();
        return;
    }
    panel->setObjectName(QStringLiteral("matchedPanel"));
    auto *question = qobject_cast<QuestionBase *>(panel);
    // A new panel was created from this very card and is only stored; a reused one gets the new
    // card's data. Two cards of one type in a row therefore create a panel and then reset it.
    if (!m_panels.contains(krecord.qtype))
        m_panels.insert(krecord.qtype, panel);
    else if (question)
        QuestionCreator::instance()->resetQuestionBaseData(question, krecord, QVariant());
    showPanel(panel);
    if (question)
        question->switchToSub(subIndex);
    updateUI();
}

void DetailKrecordSheet::showPanel(QWidget *panel)
{
    // A panel reused for the next card is already in place and has been refilled, so nothing has
    // to move.
    if (panel == m_currentPanel)
        return;
    // Deletes the layout's item, not the widget: the panel stays alive in m_panels, hidden, for
    // the next card of its type.
    if (m_panelLayout && m_panelLayout->count() > 0)
        delete m_panelLayout->takeAt(0);
    if (m_currentPanel)
        m_currentPanel->hide();
    m_currentPanel = panel;
    if (panel) {
        // Needs the layout that enter() creates; a null panel just leaves the frame empty.
        m_panelLayout->insertWidget(0, panel, 0);
        panel->show();
    }
}

void DetailKrecordSheet::updateProgress()
{
    // Positions count from 0 but are shown from 1: the first of 12 cards reads "1/12". Outside
    // browse mode the counter is blank.
    if (m_browse && m_current >= 0)
        m_progress->setText(QStringLiteral("<span style=\"color:red;\">%1</span><span>/%2</span>")
                                .arg(m_current + 1)
                                .arg(m_ids.size()));
    else
        m_progress->clear();
}

void DetailKrecordSheet::updateUI()
{
    const int count = m_ids.size();
    if (m_current != -1 && count > 0 && m_browse) {
        // At the first of 3 cards only "next" and "last" are enabled, in the middle all four, at
        // the last only "first" and "previous". A single card disables all of them.
        m_first->setEnabled(m_current != 0);
        m_previous->setEnabled(m_current > 0);
        m_next->setEnabled(m_current < count - 1);
        m_last->setEnabled(m_current != count - 1);
        return;
    }
    for (QAction *action : navigationActions())
        action->setEnabled(false);
    // New shortcuts start out enabled, so they must be switched off here when there is nothing to
    // browse.
    setHotKeyActionEnabled(false);
}

void DetailKrecordSheet::setHotKeyActionEnabled(bool enabled)
{
    for (QShortcut *shortcut : qAsConst(m_shortcuts))
        shortcut->setEnabled(enabled);
}

void DetailKrecordSheet::clearHotKeys()
{
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
}

void DetailKrecordSheet::initHotKey()
{
    // A repeated show must not add a second set: Qt treats two shortcuts on one key as ambiguous
    // and would no longer send activated.
    clearHotKeys();
    static QStringList lsKeys;
    if (lsKeys.isEmpty())
        lsKeys << QStringLiteral("Ctrl+Home") << QStringLiteral("Ctrl+End")
               << QStringLiteral("Ctrl+PgUp") << QStringLiteral("Ctrl+PgDown")
               << QStringLiteral("Left") << QStringLiteral("Right");
    for (const QString &text : qAsConst(lsKeys)) {
        auto *shortcut = new QShortcut(QKeySequence(text), this);
        // The name carries the key to slotHotKeyAction(): "Ctrl+PgUp" becomes "hotkey_CtrlPgUp"
        // and is compared there as "ctrlpgup". The copy is needed because remove() changes the
        // string in place.
        shortcut->setObjectName(QStringLiteral("hotkey_") + QString(text).remove(QLatin1Char('+')));
        // Works wherever the focus is in the application, which is why the shortcuts must be gone
        // while the sheet is hidden: they would take the arrow keys from other windows.
        shortcut->setContext(Qt::ApplicationShortcut);
        m_shortcuts.append(shortcut);
        connect(shortcut, &QShortcut::activated, this, &DetailKrecordSheet::slotHotKeyAction);
    }
}

void DetailKrecordSheet::slotHotKeyAction()
{
    const QObject *source = sender();
    QString name = source ? source->objectName() : QString();
    if (name.isEmpty() || !name.contains(QLatin1String("hotkey_")))
        return;
    name = name.remove(QLatin1String("hotkey_")).toLower();
    if (name == QLatin1String("ctrlhome"))
        switchTo(0, 0);
    else if (name == QLatin1String("ctrlend"))
        switchTo(m_ids.size() - 1, 0);
    else if (name == QLatin1String("left"))
        switchTo(m_current - 1, 0);
    else if (name == QLatin1String("right"))
        switchTo(m_current + 1, 0);
    else if (name == QLatin1String("ctrlpgup"))
        forwardPageKey(Qt::Key_PageUp);
    else if (name == QLatin1String("ctrlpgdown"))
        forwardPageKey(Qt::Key_PageDown);
}

void DetailKrecordSheet::forwardPageKey(int key)
{
    if (!m_currentPanel)
        return;
    // The panel names its receiver in this property; a panel without one ignores the page keys.
    QObject *target = m_currentPanel->property("sender_object").value<QObject *>();
    if (!target)
        return;
    // The type is User, not KeyPress, so the receiver gets it as a custom event and not in
    // keyPressEvent(). It is delivered before sendEvent() returns, so an event on the stack is
    // enough.
    QKeyEvent event(QEvent::User, key, Qt::ControlModifier, QString(), false, 1);
    QCoreApplication::sendEvent(target, &event);
}

void DetailKrecordSheet::showEvent(QShowEvent *event)
{
    // The shortcuts must exist before updateUI(), which may have to disable them.
    initHotKey();
    updateUI();
    VeSheet::showEvent(event);
}

void DetailKrecordSheet::hideEvent(QHideEvent *event)
{
    clearHotKeys();
    VeSheet::hideEvent(event);
}

void DetailKrecordSheet::onOK()
{
    for (QWidget *panel : qAsConst(m_panels)) {
        // The shown panel's layout item goes before the panel, so the layout keeps no item for a
        // deleted widget.
        if (m_panelLayout && m_panelLayout->count() > 0 &&
            m_panelLayout->itemAt(0)->widget() == panel)
            delete m_panelLayout->takeAt(0);
        delete panel;
    }
    // Must be cleared with the panels, or the next showPanel() would hide a deleted widget. The
    // next visit creates its panels anew.
    m_currentPanel = nullptr;
    m_panels.clear();
    m_ids.clear();
    m_current = -1;
    VeSheet::onOK();
}
