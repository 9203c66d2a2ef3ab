#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>

#include <initializer_list>

// Small builders shared by the forms of the two update windows.
namespace VeUpdateForm {

inline QWidget *page(QStackedWidget *stack, const char *name)
{
    auto *w = new QWidget(stack);
    w->setObjectName(QLatin1String(name));
    stack->addWidget(w);
    return w;
}

template <typename W> W *make(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A row of buttons at the right end.
inline QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

// Buttons carry their text also as tool tip.
inline void setButton(QPushButton *button, const char *context, const char *text)
{
    const QString t = QCoreApplication::translate(context, text);
    button->setText(t);
    button->setToolTip(t);
}

} // namespace VeUpdateForm
