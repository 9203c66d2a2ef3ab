#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// The stand-in update server: an HTTP server on the loopback interface that
// answers the online-service library for the products of a release folder and
// serves their packages with an ".md5" beside each. Tests run it in-process:
// start() binds a free port and returns at once; every request is logged and
// faults can be switched on.
class VeUpdateServer
{
public:
    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 0; // 0 picks a free port
        QString releaseDir = sampleReleaseDir();
        // Where the packages of the release are; empty: they are generated in memory.
        QString packageDir;
        QString logPath; // empty: no log file
    };

    // What a request was for.
    enum Target { Service, Package, Md5 };

    struct Request
    {
        Target target = Service;
        QByteArray method;
        QString path;
        QByteArray query;
        int status = 0; // 0 for a dropped connection
    };

    // How the ".md5" is written.
    enum Md5Form { Md5Good, Md5Wrong, Md5TrailingNewline, Md5UpperCase };

    VeUpdateServer();
    explicit VeUpdateServer(const Options &options);
    ~VeUpdateServer();
    VeUpdateServer(const VeUpdateServer &) = delete;
    VeUpdateServer &operator=(const VeUpdateServer &) = delete;

    static QString sampleReleaseDir();
    // The deterministic bytes of a generated package.
    static QByteArray packageBytes(const QString &name, qint64 size);

    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;
    quint16 port() const;
    QString baseUrl() const;    // "http://127.0.0.1:PORT/"
    QString serviceUrl() const; // baseUrl() + "ols"

    QList<Request> requests() const;
    QList<Request> requests(Target target) const;
    void clearRequests();

    // Faults.
    void setStatusFault(Target target, int status);
    // The connection ends after half of the body.
    void setDropConnection(Target target);
    // The first bytes, then nothing until releaseStalls() or stop().
    void setStall(Target target, int bytesFirst = 0);
    void releaseStalls();
    void setRedirect(Target target, const QString &location);
    // The ".md5" is answered only after this delay.
    void setMd5Delay(int milliseconds);
    void setMd5Form(Md5Form form);
    // The package served (and described by the answer) has this many bytes.
    void setPackageSize(qint64 size);
    // Replaces one member of the service's answer ("count", "url", "info",
    // "sha256", "size", "version", "importance", "status"); a null text
    // leaves the member out.
    void setAnswerMember(const QString &name, const QString &value);
    // Package URLs in answers start with this base instead of baseUrl().
    void setPackageBase(const QString &base);
    // Every release's package goes by this name (in answers and on the wire).
    void setPackageName(const QString &name);
    void clearFaults();

    // The package bytes served for the product's release.
    QByteArray package(const QString &productKey) const;
    QString packageName(const QString &productKey) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
