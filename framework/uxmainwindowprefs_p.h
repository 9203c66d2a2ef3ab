#pragma once

// Settings access shared by the main window's sources: the settings object
// through the application instance, tolerating its absence (tests, the
// updater before start-up finished).

#include "veapplication.h"
#include "vepref.h"

#include <QString>
#include <QVariant>

namespace UxMainWindowPrefs {

inline VePref *pref()
{
    VeApplication *app = VeApplication::veInstance();
    return app ? app->pref() : nullptr;
}

inline QVariant prefValue(const QString &key, const QVariant &fallback = QVariant())
{
    VePref *p = pref();
    return p ? p->value(key, fallback) : fallback;
}

inline void setPrefValue(const QString &key, const QVariant &value)
{
    if (VePref *p = pref())
        p->setValue(key, value, false);
}

} // namespace UxMainWindowPrefs
