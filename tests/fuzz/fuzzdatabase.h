#pragma once

// The fixture database of the fuzz targets that write tables: built once from
// the schema in the world's temporary folder, opened for the user "u1", with
// synchronised and offline rows of "u1" and rows of another user "u2" in the
// memory and statistics tables.

#include <QString>

namespace VeFuzz {

extern const char kUser[];
extern const char kOtherUser[];

// Builds and opens the fixture the first time; later calls only check that it
// is open. Aborts when it cannot be built.
void openFixtureDatabase();
// Puts the fixture back as built (closes the file, copies the pristine one
// over it, opens it again): for inputs whose call committed.
void restoreFixtureDatabase();

} // namespace VeFuzz
