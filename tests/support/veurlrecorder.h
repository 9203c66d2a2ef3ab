#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes the URLs the program hands to the desktop for some schemes and writes
// them down in place of opening them, from handle() until release().
class VeUrlRecorder : public QObject
{
    Q_OBJECT
public:
    ~VeUrlRecorder() override { release(); }

    void handle(const QStringList &schemes)
    {
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
        m_schemes += schemes;
    }
    void release()
    {
        for (const QString &scheme : qAsConst(m_schemes))
            QDesktopServices::unsetUrlHandler(scheme);
        m_schemes.clear();
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }

private:
    QStringList m_schemes;
};
