#include "vecombobox.h"

#include <QFrame>
#include <QListView>

void NoFocusDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    if (plain.state & QStyle::State_HasFocus)
        plain.state ^= QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}

VeComboBox::VeComboBox(QWidget *parent) : QComboBox(parent)
{
    auto *list = new QListView(this);
    list->setFrameStyle(0);
    // The delegate is a child of the combo box so it lives as long as the box,
    // whatever happens to the view.
    list->setItemDelegate(new NoFocusDelegate(this));
    setView(list);
    if (auto *container = qobject_cast<QFrame *>(list->parentWidget()))
        container->setFrameStyle(0);
}

VeComboBox::~VeComboBox() = default;
