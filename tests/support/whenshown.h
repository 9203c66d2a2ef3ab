#pragma once

// Answers a modal box from inside its event loop: runs fn on the first
// visible UxMessageBox under frame once it is up; with a null frame, on the
// first one among the top-level windows (a box made without a main window).
// Building a box processes events, so a plain zero timer could fire while the
// box is still being made.

#include "uxmessagebox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

// The visible message box under frame, or among the top-level windows.
inline UxMessageBox *shownMessageBox(QWidget *frame = nullptr)
{
    const QList<QWidget *> roots = frame ? QList<QWidget *>{frame} : QApplication::topLevelWidgets();
    for (QWidget *root : roots) {
        auto *box = qobject_cast<UxMessageBox *>(root);
        if (!box || !box->isVisible())
            box = root->findChild<UxMessageBox *>();
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

inline void whenShown(QWidget *frame, std::function<void(UxMessageBox *)> fn)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, frame, fn] {
        UxMessageBox *box = shownMessageBox(frame);
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        fn(box);
    });
    timer->start();
}

// Answers every non-modal box open now with the button and returns their
// texts, in no set order.
inline QStringList answerOpenBoxes(QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok)
{
    QStringList texts;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *box = qobject_cast<UxMessageBox *>(w);
        if (!box || !box->isVisible())
            continue;
        texts << box->textLabel()->text();
        if (QPushButton *answer = box->buttonBox()->button(button))
            answer->click();
        else
            box->close();
    }
    return texts;
}
