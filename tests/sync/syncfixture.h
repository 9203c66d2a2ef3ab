#pragma once

// The settings world of the sync tests: an edition named "velmora" with client
// id 12 and version 2.0, private data and program folders with a template
// database, no desktop secret store, and a capture of every log line.

#include "apppref.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vetestworld.h"

#include "velog.h"
#include "vesessioncontroller.h"
#include "vesyncserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

#include <memory>

namespace SyncFixture {

// One value read, or a statement run, on this thread's connection with bound
// values.
inline QVariant scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec() && query.next() ? query.value(0) : QVariant();
}

inline bool exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}

inline void setUpWorld()
{
    AppPref::setSecretStoreEnabled(false);
    AppPref *pref = AppPref::instance();
    pref->setAppKey(QStringLiteral("velmora"));
    pref->setClientId(12);
    pref->setAppVersion(QStringLiteral("2.0"));
    VeTestWorld *world = VeTestWorld::instance();
    const QString data = world->newFolder(QStringLiteral("data"));
    const QString program = world->newFolder(QStringLiteral("program"));
    pref->setFolderOverride(data, program);
    QVERIFY(veBuildFixtureDatabase(program + QStringLiteral("/velmora-dict.vdb")));
    pref->setServerName(QStringLiteral("velmora-quenza"));
    VeDatabase *db = VeDatabase::instance();
    db->setQuestionHandler([](const QString &, const QString &) { return false; });
    db->setWarningHandler([](const QString &, const QString &) {});
}

// An online login of the account through the session controller.
inline bool loginOnline(const QString &email, const QString &password)
{
    VeSessionController *session = VeSessionController::instance();
    QSignalSpy succeed(session, &VeSessionController::loginSucceed);
    if (!session->login(email, password, QString()))
        return false;
    return succeed.wait(10000) && session->loginState() == 2;
}

// Every message of the process, kept while the capture is installed.
struct LogCapture
{
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker lock(&mutex());
        lines().append(message);
    }
    static void install() { qInstallMessageHandler(&LogCapture::handler); }
    static QString all()
    {
        QMutexLocker lock(&mutex());
        return lines().join(QLatin1Char('\n'));
    }
    static void clear()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
    }
};

// Where a job reads the stored MD5 copy of a user's file, and where it writes
// the copy of a shared one.
inline QString readCopy(const QString &name)
{
    AppPref *pref = AppPref::instance();
    return QStringLiteral("%1/velmora_%2_%3").arg(pref->md5DirForWrite(), pref->userId(), name);
}

inline QString writtenCopy(const QString &name)
{
    return QStringLiteral("%1/velmora_%2").arg(AppPref::instance()->md5DirForWrite(), name);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The world with a stand-in on a free port as the current server.
inline bool startServer(std::unique_ptr<VeSyncServer> &server)
{
    setUpWorld();
    server.reset(new VeSyncServer);
    QString error;
    if (!server->start(&error)) {
        qWarning("the stand-in did not start: %s", qPrintable(error));
        return false;
    }
    AppPref::instance()->setServerDomain(server->baseUrl());
    return true;
}

// The world of a job test: general log lines captured, a stand-in on a free
// port as the server, and the demo account logged in online.
inline bool startServerAndLogIn(std::unique_ptr<VeSyncServer> &server)
{
    VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
    LogCapture::install();
    return startServer(server)
        && loginOnline(QStringLiteral("demo@velmora.test"), QStringLiteral("demo-velmora-24"));
}

} // namespace SyncFixture
