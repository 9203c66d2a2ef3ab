#pragma once

#include "shared/dornols.h"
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

} // namespace OlsFixture
