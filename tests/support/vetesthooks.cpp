/*
 * Gives Ve a starter function that reads the hook file anew at every start, so a test may write,
 * change or remove that file after install(); with no usable loader, the start goes to Ve's plain
 * one.
 */
#include "vetesthooks.h"

#include "ve.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace {
bool hookedStart(const QString &program, const QStringList &arguments, const QString &folder)
{
    const QString hook = VeTestHooks::hookFile();
    if (QFileInfo::exists(hook)) {
        QSettings ini(hook, QSettings::IniFormat);
        const QString loader = ini.value(QStringLiteral("test/loader")).toString();
        if (!loader.isEmpty() && QFileInfo::exists(loader))
            return QProcess::startDetached(loader, QStringList{program} + arguments, folder);
    }
    return Ve::startDetachedPlain(program, arguments, folder);
}
} // namespace

namespace VeTestHooks {

QString hookFile()
{
    // An empty variable counts the same as an unset one.
    const QByteArray over = qgetenv("VELMORA_TEST_HOOK_FILE");
    if (!over.isEmpty())
        return QString::fromLocal8Bit(over);
    return QStringLiteral("/autotest_uxfc/test.ini");
}

void install()
{
    Ve::setProcessStarter(&hookedStart);
}

} // namespace VeTestHooks
