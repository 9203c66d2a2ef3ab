#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// Small utilities shared by every subsystem.
namespace Ve {

bool isGreenware();
void initNoFocus(QObject *object);
bool isEmailAddress(const QString &text);
QString priorPath(const QString &part);
bool openNewProcessWithNoJob(const QString &program, const QStringList &arguments,
                             const QString &folder);
QString docPath();
// The updater's download folder below the user's documents, created when missing.
QString appDataPath();
// The last part of a path or URL: after the last "/", then after the last "\\".
QString getFileName(const QString &path);
void moveWindowInDesktop(QWidget *widget, const QPoint &point, bool force);
void moveWindowInDesktop(QWidget *widget);
void moveCenter(QWidget *widget);
void bringWidgetToTop(QWidget *widget);

// The function that starts a detached process. Test builds put a hook in
// front of it (tests/support); the programs keep the plain start.
using ProcessStarter = bool (*)(const QString &program, const QStringList &arguments,
                                const QString &folder);
void setProcessStarter(ProcessStarter starter);
bool startDetachedPlain(const QString &program, const QStringList &arguments,
                        const QString &folder);

} // namespace Ve
