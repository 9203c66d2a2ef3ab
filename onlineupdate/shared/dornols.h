#pragma once

#include "ns2__getupdateinforesponse.h"

#include <QString>

#include <string>

class QLibrary;

// Where the online-service library lives: the "Frameworks" folder beside the
// program folder.
QString mac_dornols_path();

// The binding of the online-service library. A missing library, a missing
// entry or a refused service address leaves it unbound; every call then
// answers -1. The library is never unloaded: the wrapper only drops its handle.
class dornols
{
public:
    explicit dornols(char *url);
    ~dornols();
    dornols(const dornols &) = delete;
    dornols &operator=(const dornols &) = delete;

    int getUpdateInfo(std::string productKey, std::string version, std::string third,
                      ns2__getUpdateInfoResponse &answer);
    bool isBound() const { return m_getUpdateInfo != nullptr; }

    // The process-wide wrapper for the service address of the settings.
    static dornols *instance();

    // Tests load another library file; an empty path restores the default.
    static void setLibraryPathForTesting(const QString &path);
    static QString libraryPath();

private:
    QLibrary *m_library = nullptr;
    dornolsop__getUpdateInfo_fn m_getUpdateInfo = nullptr;
};
