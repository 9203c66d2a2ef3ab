/*
 * Counts down write calls in front of the real file system. install() registers a copy of the
 * default VFS with its own xOpen, which gives each file a wrapper block with the real file behind
 * it and a method table of matching version. The methods forward through File::real, and xWrite
 * alone draws on the shared counter. Call install() before opening a database, as connections
 * opened earlier keep their old file system; the allowance can be changed at any time.
 */
#pragma once

// A disk that fills up: an SQLite file system, made the default of the test
// process, that hands every call to the real one and answers SQLITE_FULL to
// writes once the allowance set with setWritesLeft is spent.

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace FullDiskVfs {

// Writes still allowed; negative: no limit.
inline std::atomic<int> &writesLeft()
{
    static std::atomic<int> left{-1};
    return left;
}

inline void setWritesLeft(int writes)
{
    writesLeft().store(writes);
}

namespace detail {

// base must stay the first member, because SQLite's sqlite3_file pointer is cast straight to File.
struct File
{
    sqlite3_file base;
    sqlite3_file *real;
};

inline sqlite3_vfs *&realVfs()
{
    static sqlite3_vfs *vfs = nullptr;
    return vfs;
}

inline sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

inline int xClose(sqlite3_file *f)
{
    sqlite3_file *r = real(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
inline int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
// Counts calls, not bytes: with 2 left, two writes pass and the third fails. The exchange loop
// keeps the counter from dropping below 0, which would lift the limit. If two threads both see 1,
// one stores 0 and the other reloads 0 and gets SQLITE_FULL.
inline int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    std::atomic<int> &left = writesLeft();
    int now = left.load();
    while (now >= 0) {
        if (now == 0)
            return SQLITE_FULL;
        if (left.compare_exchange_weak(now, now - 1))
            break;
    }
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
inline int xTruncate(sqlite3_file *f, sqlite3_int64 s)
{
    return real(f)->pMethods->xTruncate(real(f), s);
}
inline int xSync(sqlite3_file *f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int xFileSize(sqlite3_file *f, sqlite3_int64 *s)
{
    return real(f)->pMethods->xFileSize(real(f), s);
}
inline int xLock(sqlite3_file *f, int l)
{
    return real(f)->pMethods->xLock(real(f), l);
}
inline int xUnlock(sqlite3_file *f, int l)
{
    return real(f)->pMethods->xUnlock(real(f), l);
}
inline int xCheckReservedLock(sqlite3_file *f, int *r)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), r);
}
inline int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
inline int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
inline int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
// The shared memory calls exist from version 2 of the real methods, xFetch and xUnfetch from
// version 3; methods() sees to it that SQLite does not call them on an older file.
inline int xShmMap(sqlite3_file *f, int pg, int sz, int extend, void volatile **p)
{
    return real(f)->pMethods->xShmMap(real(f), pg, sz, extend, p);
}
inline int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
inline void xShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
inline int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
inline int xFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p)
{
    return real(f)->pMethods->xFetch(real(f), o, n, p);
}
inline int xUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p)
{
    return real(f)->pMethods->xUnfetch(real(f), o, p);
}

// SQLite reads iVersion to learn which calls it may make, so the table must not promise more than
// the real file has. A real version of 2 gets v2, and anything above 3 gets v3.
inline const sqlite3_io_methods *methods(int version)
{
    static sqlite3_io_methods v3 = {3,        xClose,       xRead,        xWrite,
                                    xTruncate, xSync,       xFileSize,    xLock,
                                    xUnlock,  xCheckReservedLock, xFileControl, xSectorSize,
                                    xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
                                    xShmUnmap, xFetch, xUnfetch};
    static sqlite3_io_methods v1 = [] {
        sqlite3_io_methods m = v3;
        m.iVersion = 1;
        return m;
    }();
    static sqlite3_io_methods v2 = [] {
        sqlite3_io_methods m = v3;
        m.iVersion = 2;
        return m;
    }();
    return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

inline int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = reinterpret_cast<File *>(f);
    // The real file lies directly behind the wrapper, in the space that install() adds to
    // szOsFile.
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    const int rc = realVfs()->xOpen(realVfs(), name, file->real, flags, outFlags);
    f->pMethods = rc == SQLITE_OK && file->real->pMethods
                      ? methods(file->real->pMethods->iVersion)
                      : nullptr;
    return rc;
}

} // namespace detail

// Makes the filling disk the default file system; true once it is.
inline bool install()
{
    static sqlite3_vfs vfs;
    // A second pass would find this VFS as the default and make it forward to itself without end.
    static bool done = false;
    if (done)
        return true;
    detail::realVfs() = sqlite3_vfs_find(nullptr);
    if (!detail::realVfs())
        return false;
    vfs = *detail::realVfs();
    vfs.zName = "velmora-full-disk";
    // SQLite allocates this many bytes per file: a 16-byte File and a real size of 120 give 136.
    vfs.szOsFile = int(sizeof(detail::File)) + detail::realVfs()->szOsFile;
    vfs.xOpen = detail::xOpen;
    done = sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
    return done;
}

} // namespace FullDiskVfs
