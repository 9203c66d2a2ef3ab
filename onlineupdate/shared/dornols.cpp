/*
 * Binds the online-service library at run time and passes update requests on to it. The
 * constructor loads the file chosen by libraryPath(), runs the init entry with the service address
 * and only then looks up the update entry; a failure on the way leaves the pointer null, and
 * getUpdateInfo() answers -1. instance() builds its one wrapper under a mutex on first use, so a
 * test path has to be set before that.
 */
#include "dornols.h"

#include "veapplication.h"
#include "vepref.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>

namespace {

QString &testLibraryPath()
{
    static QString path;
    return path;
}

} // namespace

QString mac_dornols_path()
{
    const QString parent = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))
                               .absolutePath();
    return parent + QStringLiteral("/Frameworks/vozodurevova.1.0.0.so");
}

void dornols::setLibraryPathForTesting(const QString &path)
{
    testLibraryPath() = path;
}

QString dornols::libraryPath()
{
    return testLibraryPath().isEmpty() ? mac_dornols_path() : testLibraryPath();
}

dornols::dornols(char *url)
{
    m_library = new QLibrary(libraryPath());
    if (!m_library->load())
        return;
    auto init = reinterpret_cast<dornolsop_init_fn>(m_library->resolve("dornolsop_init"));
    if (!init || init(url ? url : "") != 0)
        return;
    m_getUpdateInfo = reinterpret_cast<dornolsop__getUpdateInfo_fn>(
        m_library->resolve("dornolsop__getUpdateInfo"));
}

dornols::~dornols()
{
    // QLibrary's destructor leaves the library loaded.
    delete m_library;
}

int dornols::getUpdateInfo(std::string productKey, std::string version, std::string third,
                           ns2__getUpdateInfoResponse &answer)
{
    if (!m_getUpdateInfo)
        return -1;
    return m_getUpdateInfo(productKey, version, third, answer);
}

dornols *dornols::instance()
{
    static QMutex mutex;
    static dornols *wrapper = nullptr;
    QMutexLocker lock(&mutex);
    if (!wrapper) {
        // The address is read once, when the wrapper is built. Without an application object or
        // settings it stays empty.
        QByteArray url;
        if (auto *app = VeApplication::veInstance(); app && app->pref())
            url = app->pref()->updateUrl().toUtf8();
        wrapper = new dornols(url.data());
    }
    return wrapper;
}
