#pragma once

#include <QObject>
#include <QStringList>

// The process-wide list of strip messages with the position on show. It is
// emptied whenever the current user changes.
class VeAds : public QObject
{
    Q_OBJECT
public:
    static VeAds *instance();

    int current = -1;
    QStringList messages;

    // Drops the message on show; the position wraps to the first message.
    void popMsg();

signals:
    void currentChanged(int current);

public slots:
    void clear();

private:
    VeAds();
};
