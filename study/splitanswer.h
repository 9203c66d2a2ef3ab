#pragma once

#include <QString>
#include <QStringList>

// Cuts an answer text into its meanings at "," and ";" (ASCII and
// full-width) outside brackets. Pieces come back in order and untrimmed.
QStringList splitAnswer_internal(QString text);

// Picks from the meanings of `text`: with `all` false one random non-empty
// meaning, trimmed; with `all` true up to five random meanings, cleaned of
// numbering, abbreviations and bracket groups, each once, joined by ", ".
// When nothing is left the text itself comes back. `index` is not used.
QString splitAnswer(const QString &text, int index, bool all);

// One meaning without leading "1." / "n." prefixes and without leading and
// trailing bracket groups, trimmed; may be empty.
QString cleanAnswerMeaning(const QString &piece);
