#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class QSqlDatabase;
struct sqlite3;

// Helpers shared by the sources of VeSqlUtil and the table classes that bind
// their own values.
namespace VeSqlUtilPrivate {

// A name quoted as an SQL identifier.
QString quoted(const QString &identifier);
// Text to bind: a null string would bind as NULL, which matches no row and
// would store NULL where the schema keeps ''.
QString nonNull(const QString &text);
// Text as a bound value: never NULL, the row writers store text.
QVariant boundText(const QString &text);
// The schema's spelling of a column of the table, or empty when the name is
// not exactly one of its columns.
QString schemaColumn(const QString &table, const QString &name);
// Whether the column of the table holds integers (declared INTEGER).
bool isIntegerColumn(const QString &table, const QString &column);
// Whether the text is a whole number that fits a 64-bit integer, written in
// digits with an optional sign (no blanks, no exponent, no fraction); its
// value goes to `number` when given.
bool isIntegerText(const char *text, int length, qint64 *number = nullptr);
bool isIntegerText(const QString &text);
// The column a record member is written to (never the local id), or empty.
QString columnName(const QString &table, const QString &member);
// Hands out count consecutive local ids of a table; returns the first.
int reserveIds(const QString &table, int count);
// The SQLite handle under a Qt connection, for the bulk paths that bind bytes
// directly; null when the connection is not an open SQLite one.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
// The memo escapes of the sync text ("&dot;", "&ln;", "&amp;"), decoded in
// the order they were made.
QByteArray decodeMemoBytes(QByteArray memo);

} // namespace VeSqlUtilPrivate
