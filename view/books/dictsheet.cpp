/*
 * Puts the dictionary view into a sheet and ties two bottom-bar commands to it. The view's signals
 * about the current row and the history switch these commands on and off. Rank changes travel
 * through the view's "rankChanged" property: start clears it, the view sets it, and onOK turns it
 * into one dictFinished signal.
 */
#include "dictsheet.h"

#include "dictview.h"
#include "uxmessagebox.h"

#include <QAction>
#include <QListWidgetItem>

DictSheet::DictSheet(QWidget *parent) : VeSheet(parent)
{
    showTopBar(true);
    setTitle(tr("Dict"));
    m_view = new DictView(this);
    connect(m_view, &DictView::currentItemChange, this, &DictSheet::onItemChanged);
    connect(m_view, &DictView::sglUpdateButtonUi, this, &DictSheet::slotUpdateButtonUi);
    setCenterWidget(m_view);
    m_remember = addBottomBarAction(tr("remember"), QString(), false);
    m_remember->setEnabled(false);
    connect(m_remember, &QAction::triggered, this, &DictSheet::onStudy);
    // The back button shows the title of the sheet below.
    setFixedBackText(false);
    m_clearCache = addBottomBarAction(tr("Clear Cache"), QString(), false);
    connect(m_clearCache, &QAction::triggered, this, &DictSheet::emptyHisRec);
    // Has to come last: it makes the view emit sglUpdateButtonUi, whose slot uses m_clearCache.
    m_view->onUpdateUiState();
}

void DictSheet::start()
{
    m_view->setProperty("rankChanged", false);
    m_view->onClear();
}

void DictSheet::onOK()
{
    if (m_view->property("rankChanged").toBool()) {
        // One notice per visit, however the sheet is left.
        m_view->setProperty("rankChanged", false);
        emit dictFinished();
    }
    VeSheet::onOK();
}

void DictSheet::onStudy()
{
    // The bottom bar's entries are commands, not switches.
    m_remember->setChecked(false);
    m_view->learn();
}

// "remember" is offered only for a row with rank 0 that is not yet studied; without a current row
// it is off.
void DictSheet::onItemChanged(QListWidgetItem *item)
{
    m_remember->setEnabled(item && item->data(Qt::UserRole + 1).toInt() == 0 &&
                           !item->data(Qt::UserRole + 3).toBool());
}

void DictSheet::slotUpdateButtonUi(bool enabled)
{
    m_clearCache->setEnabled(enabled);
}

void DictSheet::emptyHisRec()
{
    m_clearCache->setChecked(false);
    const int answer = UxMessageBox::questionEx(
        tr("You confirm whether empty inquires the history items?"), QString(), 160,
        QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No, true);
    if (answer == QDialogButtonBox::Yes)
        m_view->onClearHistory();
}
