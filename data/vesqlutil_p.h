#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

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

// ---- sync text as bytes: the bulk paths read a reply without copying it ----

// A line of a section: its first byte and the byte after it.
using LineView = QPair<const char *, const char *>;
// A value of a line: its first byte and its length.
using ValueView = QPair<const char *, int>;

// The text cut at each newline, a carriage return before it dropped; empty
// lines are kept, and so is the empty part after a final newline.
QVector<LineView> splitLines(const QByteArray &text);

// One line cut at its commas (views into the line's bytes).
struct Fields
{
    QVector<ValueView> values;
    void split(const char *begin, const char *end);
};

// The value of integer text that isIntegerText accepted.
qint64 integerValue(const char *text, int length);

// The header of a sync text section: its names (blanks trimmed) and which of
// their values must be integers (integer columns of the table other than the
// local id and `sync`, which are never taken from the server).
struct SectionHeader
{
    QStringList names;
    QVector<bool> integer;
};
// Reads the header line; a name given twice (in any case) is a fault, since it
// would leave open which value counts. Empty when the header is sound.
QString readHeader(const QString &table, const QString &line, SectionHeader &header);
// Why line number `number` of a section does not fit its header: another
// count of values, or an integer column holding something other than an
// integer in range (an empty value is allowed). Empty when it fits.
QString lineFault(const SectionHeader &header, int number, const char *begin, const char *end);
// The same for every line after the header; a final empty line is allowed.
QString linesFault(const SectionHeader &header, const QVector<LineView> &lines);

// A prepared statement finalized on every way out.
struct Statement
{
    sqlite3_stmt *handle = nullptr;
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();
    // Prepares sql, reporting a failure as a warning under label.
    bool prepare(sqlite3 *db, const QByteArray &sql, const char *label);
};

// Raises the connection's page cache for its lifetime: applying a large reply
// reaches into every index of its table, and building an index sorts in it.
class PageCache
{
public:
    explicit PageCache(sqlite3 *db);
    ~PageCache();
    PageCache(const PageCache &) = delete;
    PageCache &operator=(const PageCache &) = delete;

private:
    sqlite3 *m_db;
    qint64 m_size = -2000;
};

// Whether the table holds fewer rows than `rows`, of every user or of the
// user given (false when that cannot be read): building its indexes afresh
// then costs less than keeping them up row by row.
bool holdsFewerRowsThan(sqlite3 *db, const QString &table, int rows,
                        const QByteArray *uid = nullptr);

// The secondary indexes of a table taken away for a bulk load inside the
// caller's savepoint, and built once again for all the rows written. Leaving
// without rebuild() leaves them away until the savepoint rolls back, which
// puts them back.
class TableIndexes
{
public:
    TableIndexes(sqlite3 *db, const QString &table, const char *label);
    bool takeAway();
    bool rebuild();

private:
    bool exec(const QByteArray &sql);

    sqlite3 *m_db;
    QString m_table;
    const char *m_label;
    QVector<QPair<QByteArray, QByteArray>> m_indexes; // name, statement
};

} // namespace VeSqlUtilPrivate
