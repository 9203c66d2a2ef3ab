#pragma once

#include <QString>

// The four-number margin texts that skins set on frameless windows: top,
// right, bottom and left joined by commas.
namespace UxMargins {

QString format(int top, int right, int bottom, int left);
// Parses a margin text into the four values. Returns false, leaving them
// unchanged, for an empty text, a text equal to the current value, or a text
// that does not split into exactly four comma-separated parts; a part that is
// no number gives 0.
bool parse(const QString &text, int &top, int &right, int &bottom, int &left);

} // namespace UxMargins
