# Every third-party library of the build, found once here.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Sql Network Test LinguistTools Svg)
find_package(Qt5WebKitWidgets QUIET)
find_package(Threads REQUIRED)
# The bulk first-sync insert binds on the SQLite handle of its Qt connection.
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)

# Qwt ships no CMake config and its pkg-config file wants OpenGL headers.
find_path(QWT_INCLUDE_DIR qwt_plot.h PATH_SUFFIXES qwt qwt-qt5)
find_library(QWT_LIBRARY NAMES qwt-qt5)
if(QWT_INCLUDE_DIR AND QWT_LIBRARY AND NOT TARGET Qwt::Qwt)
    add_library(Qwt::Qwt UNKNOWN IMPORTED)
    set_target_properties(Qwt::Qwt PROPERTIES
        IMPORTED_LOCATION ${QWT_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${QWT_INCLUDE_DIR}
        INTERFACE_LINK_LIBRARIES Qt5::Widgets)
endif()

find_package(QuaZip-Qt5 QUIET)
find_package(Phonon4Qt5 NO_MODULE QUIET)
find_package(Qt5Keychain QUIET)

# cpp-httplib is a compiled library in Debian; its flags change class layouts.
pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
