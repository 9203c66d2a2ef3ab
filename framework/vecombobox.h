#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

// Paints list items without the focus rectangle, so the item under the
// keyboard focus looks like the others apart from selection and hover.
class NoFocusDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// A combo box whose pop-up is a plain frameless list, so the skin's style
// sheets alone decide how the list looks.
class VeComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit VeComboBox(QWidget *parent = nullptr);
    ~VeComboBox() override;
};
