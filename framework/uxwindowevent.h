#pragma once

#include <QEvent>

// The framework's own event types, exchanged between the outer frame, the
// frameless widgets, the dialogs and the main window. They carry no data.
namespace UxWindowEvent {

enum Type {
    MainWindowActivated = QEvent::User + 11,
    MainWindowDeactivated = QEvent::User + 12,
    MainWindowMaximized = QEvent::User + 13,
    MainWindowFullScreen = QEvent::User + 14,
    MainWindowNormal = QEvent::User + 15,
    RepaintRequest = QEvent::User + 16,
    ShowRequest = QEvent::User + 17,
};

inline QEvent::Type eventType(Type type)
{
    return static_cast<QEvent::Type>(type);
}

} // namespace UxWindowEvent
