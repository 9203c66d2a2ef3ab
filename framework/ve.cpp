/*
 * Collects helpers that check text, build paths, start processes and place windows. The path
 * helpers take a key from the settings object registered with the application and go on with an
 * empty key when there is none. Placement works on frame rectangles, so decorations count towards
 * the size. The only state kept here is the pointer to the process starter.
 */
#include "ve.h"

#include "veapplication.h"
#include "vepref.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

namespace Ve {

bool isGreenware()
{
    return true;
}

void initNoFocus(QObject *)
{
}

bool isEmailAddress(const QString &text)
{
    if (text.isEmpty())
        return false;
    static const QRegularExpression re(QStringLiteral(
        "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\\.)+"
        "[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?$"));
    return re.match(text).hasMatch();
}

// The part is appended without a separator, so it has to begin with a slash. For the folder
// /opt/app, key k1 and part /skin, the result is /opt/app/clients.dist/k1/skin if that exists,
// otherwise /opt/app/skin, which is not checked.
QString priorPath(const QString &part)
{
    const QString dir = VePref::programFileDir();
    QString key;
    if (VeApplication *app = VeApplication::veInstance()) {
        if (app->pref())
            key = app->pref()->appKey();
    }
    const QString edition = dir + QStringLiteral("/clients.dist/") + key + part;
    if (QFileInfo::exists(edition))
        return edition;
    return dir + part;
}

bool startDetachedPlain(const QString &program, const QStringList &arguments,
                        const QString &folder)
{
    return QProcess::startDetached(program, arguments, folder);
}

static ProcessStarter s_starter = &startDetachedPlain;

void setProcessStarter(ProcessStarter starter)
{
    // Null brings back the plain start, so the pointer is never null and openNewProcessWithNoJob
    // can call it unchecked. There is no lock around it.
    s_starter = starter ? starter : &startDetachedPlain;
}

bool openNewProcessWithNoJob(const QString &program, const QStringList &arguments,
                             const QString &folder)
{
    if (program.isEmpty())
        return false;
    return s_starter(program, arguments, folder);
}

QString docPath()
{
    const QString path = QDir::homePath() + QStringLiteral("/Documents");
    QDir().mkpath(path);
    return path;
}

QString appDataPath()
{
    const QString org = VePref::organizationName();
    QString key;
    if (auto *app = VeApplication::veInstance(); app && app->pref())
        key = app->pref()->product_key();
    const QString path = QDir::homePath() + QStringLiteral("/Documents/") + org +
                         QLatin1Char(' ') + key + QStringLiteral(" User Data");
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
    return path;
}

QString getFileName(const QString &path)
{
    // Two cuts handle mixed separators: a/b\c.txt becomes b\c.txt, then c.txt. Without a slash
    // lastIndexOf gives -1 and the whole string is kept; a path ending in a slash gives an empty
    // name.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int back = name.lastIndexOf(QLatin1Char('\\'));
    if (back >= 0)
        name = name.mid(back + 1);
    return name;
}

static QRect availableDesktop()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void moveWindowInDesktop(QWidget *widget, const QPoint &point, bool force)
{
    if (!widget || !widget->isWindow())
        return;
    const QRect ref = availableDesktop();
    const QSize size = widget->frameGeometry().size();
    bool changed = false;
    int x = point.x();
    if (size.width() >= ref.width()) {
        x = ref.left();
        changed = true;
    } else if (x + size.width() - 1 > ref.right()) {
        x = ref.right() - size.width() + 1;
        changed = true;
    } else if (x < ref.left()) {
        x = ref.left();
        changed = true;
    }
    int y = point.y();
    if (size.height() >= ref.height()) {
        y = ref.top();
        changed = true;
    } else if (y + size.height() - 1 > ref.bottom()) {
        y = ref.bottom() - size.height() + 1;
        changed = true;
    } else if (y < ref.top()) {
        y = ref.top();
        changed = true;
    }
    // A point that already fits causes a move only with force. The overload below passes the
    // current corner without force, so a window that fits is left alone.
    if (changed)
        widget->move(x, y);
    else if (force)
        widget->move(point);
}

void moveWindowInDesktop(QWidget *widget)
{
    if (!widget)
        return;
    moveWindowInDesktop(widget, widget->frameGeometry().topLeft(), false);
}

void moveCenter(QWidget *widget)
{
    if (!widget)
        return;
    QRect ref;
    if (QWidget *parent = widget->parentWidget())
        ref = parent->frameGeometry();
    else
        ref = availableDesktop();
    const QRect frame = widget->frameGeometry();
    // A parent frame of 800 by 600 at (100,100) puts a 400 by 200 widget at (300,300). The result
    // is not clamped to the desktop.
    widget->move(ref.left() + (ref.width() - frame.width()) / 2,
                 ref.top() + (ref.height() - frame.height()) / 2);
}

void bringWidgetToTop(QWidget *widget)
{
    if (!widget || !widget->isWindow())
        return;
    widget->raise();
    widget->activateWindow();
}

} // namespace Ve
