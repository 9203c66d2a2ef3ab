#pragma once

#include <QString>
#include <QStringList>

// The servers the program may talk to: the top-level entries of
// "servers_local.txt", then of "servers.txt", in the program folder; each
// entry's key is the server's name and its value the base URL.
class VeServerList
{
public:
    // The URLs, in order; names receives the entry names.
    static QStringList getLoginDomain(QStringList &names);
    // Selects the first entry whose URL equals url as the server domain and
    // name; false (and nothing changed) when no entry has that URL.
    static bool initServerDomain(const QString &url);
};
