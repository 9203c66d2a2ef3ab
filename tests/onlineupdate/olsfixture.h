#pragma once

#include "shared/dornols.h"
#include "veapplication.h"
#include "vepref.h"
#include "veupdateserver.h"

#include <QString>

// The stand-in online-service library of the build and an update server for it.
namespace OlsFixture {

inline QString libraryPath()
{
    return QStringLiteral(VELMORA_OUTPUT_DIR "/../Frameworks/vozodurevova.1.0.0.so");
}

// The test programs live in another folder than the programs: point the
// binding at the build's library.
inline void useBuiltLibrary()
{
    dornols::setLibraryPathForTesting(libraryPath());
}

// Settings for the product key "velmora", made the application's.
inline VePref *installPref(QObject *parent = nullptr)
{
    auto *pref = new VePref(parent);
    pref->setAppKey(QStringLiteral("velmora"));
    VeApplication::veInstance()->setPref(pref);
    return pref;
}

// Takes back what installPref() gave.
inline void removePref(VePref *&pref)
{
    VeApplication::veInstance()->setPref(nullptr);
    delete pref;
    pref = nullptr;
}

} // namespace OlsFixture
