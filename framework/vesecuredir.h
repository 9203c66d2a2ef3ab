#pragma once

#include <QString>

// Folders in the shared temporary folder: ours only, private, and removed
// without ever following a link.
namespace VeSecureDir {

// Makes the folder (with parents) with mode 0700. Refuses (returns false) when
// the path is a symbolic link or a folder owned by another user.
bool ensurePrivateDir(const QString &path);

// Removes the folder and everything visible in it. Links are removed as links.
// Only folders strictly below the system temporary folder are touched; any other
// path returns false. Hidden entries are left, so such a folder stays.
bool removeTree(const QString &path);

// Whether path lies strictly below base (both cleaned and absolute).
bool isBelow(const QString &path, const QString &base);

} // namespace VeSecureDir
