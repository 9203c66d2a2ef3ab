#pragma once

// What every fuzz target needs: a private world and an application object made
// once per process, quiet Qt messages, the input split into its parts, and a
// check that aborts (so that the fuzzer keeps the input) when an invariant
// does not hold.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

class QSqlDatabase;

namespace VeFuzz {

// Makes the world (temporary HOME, TMPDIR, ...) and a QGuiApplication once.
// Qt messages are collected, and printed only when VELMORA_FUZZ_VERBOSE is set.
void init();
// The warnings and errors collected since the last call.
QStringList takeMessages();

// The parts of an input: its bytes split at each "\n%%\n".
QList<QByteArray> parts(const uint8_t *data, size_t size);
// The separator itself, for writing seeds.
QByteArray separator();

// A hash of every row of the table (ordered by its rowid), optionally only
// of the rows the condition selects.
QByteArray tableHash(const QSqlDatabase &db, const QString &table,
                     const QString &condition = QString());
// The result of PRAGMA integrity_check ("ok" for a sound file).
QString integrity(const QSqlDatabase &db);

[[noreturn]] void fail(const char *what, const QString &detail = QString());

} // namespace VeFuzz

#define VE_FUZZ_CHECK(condition, detail)                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            VeFuzz::fail(#condition, detail);                                                      \
    } while (false)
