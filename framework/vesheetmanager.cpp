/*
 * Keeps the shown sheets as guarded pointers, newest first, and updates them from the sheets'
 * show, hide and destroy signals. Each entry point that reads the stack prunes dead pointers
 * first, so positions refer to live sheets. A show puts the sheet on top and covers the previous
 * one; a hide marked as the user's pops the top and shows the next.
 */
#include "vesheetmanager.h"

#include "vesheet.h"

#include <QVariant>

#include <algorithm>

VeSheetManager *VeSheetManager::instance()
{
    static VeSheetManager manager;
    return &manager;
}

VeSheetManager::VeSheetManager() = default;
VeSheetManager::~VeSheetManager() = default;

void VeSheetManager::prune() const
{
    m_stack.erase(std::remove_if(m_stack.begin(), m_stack.end(),
                                 [](const QPointer<VeSheet> &p) { return p.isNull(); }),
                  m_stack.end());
}

int VeSheetManager::indexOf(VeSheet *sheet) const
{
    for (int i = 0; i < m_stack.size(); ++i) {
        if (m_stack.at(i) == sheet)
            return i;
    }
    return -1;
}

int VeSheetManager::size() const
{
    prune();
    return m_stack.size();
}

VeSheet *VeSheetManager::at(int position) const
{
    prune();
    if (position < 0 || position >= m_stack.size())
        return nullptr;
    return m_stack.at(position);
}

void VeSheetManager::slotShowEvent(VeSheet *sheet)
{
    prune();
    // Also absorbs the show event of a sheet that slotHideEvent() uncovers, as that one is still
    // in the stack.
    if (!sheet || indexOf(sheet) >= 0)
        return;
    VeSheet *previous = m_stack.isEmpty() ? nullptr : m_stack.first().data();
    m_stack.prepend(sheet);
    if (!previous)
        return;
    if (!sheet->fixedBackText()) {
        const QString title = previous->title();
        // "Settings" becomes "Sett" with the whole title as tip; "Home" fits and gets an empty
        // tip.
        if (title.size() > 4) {
            sheet->setBackButtonText(title.left(4));
            sheet->setBackButtonTextTip(title);
        } else {
            sheet->setBackButtonText(title);
            sheet->setBackButtonTextTip(QString());
        }
    }
    // Hiding a parent widget would hide its child too, so such a pair stays visible together.
    if (sheet->parentWidget() != previous && previous->parentWidget() != sheet)
        previous->hide();
}

void VeSheetManager::slotHideEvent(VeSheet *sheet)
{
    prune();
    if (!sheet || m_stack.isEmpty() || m_stack.first() != sheet)
        return;
    if (!sheet->property("user_hide").toBool())
        return;
    m_stack.removeFirst();
    if (!m_stack.isEmpty())
        m_stack.first()->show();
}

void VeSheetManager::slotDestroying(VeSheet *sheet)
{
    prune();
    // prune() does not drop this sheet: its QPointer is cleared only by the base class
    // destructors, which run after this signal.
    m_stack.removeAll(sheet);
}

void VeSheetManager::closeTopSheets(VeSheet *sheet)
{
    prune();
    if (!sheet || indexOf(sheet) < 0)
        return;
    while (!m_stack.isEmpty()) {
        VeSheet *top = m_stack.first();
        if (top == sheet)
            return;
        top->onOK();
        prune();
        // An override that keeps its sheet on top would make this loop spin.
        if (!m_stack.isEmpty() && m_stack.first() == top)
            return;
    }
}

void VeSheetManager::mainWindowSizeChanged(const QSize &size)
{
    prune();
    for (int i = m_stack.size() - 1; i >= 0; --i) {
        if (m_stack.at(i))
            m_stack.at(i)->resize(size);
    }
}
