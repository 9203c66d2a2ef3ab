#pragma once

// Answers a modal box from inside its event loop: runs fn on the first
// visible UxMessageBox under frame once it is up. Building a box processes
// events, so a plain zero timer could fire while the box is still being made.

#include "uxmessagebox.h"

#include <QTimer>
#include <QWidget>
#include <functional>

inline void whenShown(QWidget *frame, std::function<void(UxMessageBox *)> fn)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, frame, fn] {
        auto *box = frame->findChild<UxMessageBox *>();
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        fn(box);
    });
    timer->start();
}
