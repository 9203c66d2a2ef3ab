#pragma once

// Answers a modal box from inside its event loop: runs fn on the first
// visible UxMessageBox under frame once it is up. Building a box processes
// events, so a plain zero timer could fire while the box is still being made.

#include "uxmessagebox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

// Without a frame (no main window), the box is a window of its own.
inline void whenShown(QWidget *frame, std::function<void(UxMessageBox *)> fn)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, frame, fn] {
        UxMessageBox *box = nullptr;
        if (frame) {
            box = frame->findChild<UxMessageBox *>();
        } else {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *found = qobject_cast<UxMessageBox *>(w);
                if (!found)
                    found = w->findChild<UxMessageBox *>();
                if (found && found->isVisible())
                    box = found;
            }
        }
        if (!box || !box->isVisible())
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
