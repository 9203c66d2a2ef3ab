/*
 * Turns comma-separated sync sections into SQLite rows, and query results into upload JSON. A
 * section is a header line of column names followed by one line per row. readHeader() and
 * lineFault() check it, reached through sectionFault() for string lines and linesFault() for the
 * byte views that splitLines() makes. insertRow() runs the check before it writes, then binds
 * values straight from the line's bytes on the raw sqlite3 handle. PageCache and TableIndexes
 * change the connection or a table for a time and put it back afterwards.
 */
#include "vesqlutil.h"

#include "vedatabase.h"
#include "vesavepoint.h"
#include "vesqlutil_p.h"

#include <QLocale>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <cmath>
#include <cstring>

#include <sqlite3.h>

using namespace VeSqlUtilPrivate;

// The handle still belongs to the Qt driver: callers must not close it or keep it after the
// connection closes. The type name is compared before the cast because the variant's bytes are
// read as a sqlite3 pointer, which would be garbage for another driver.
sqlite3 *VeSqlUtilPrivate::sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// "&amp;" has to be decoded last. The text "&amp;dot;" stands for a literal "&dot;"; decoding
// "&amp;" first would produce "&dot;" too early and the next step would turn it into a comma.
QByteArray VeSqlUtilPrivate::decodeMemoBytes(QByteArray memo)
{
    memo.replace("&dot;", ",");
    memo.replace("&ln;", "\n");
    memo.replace("&amp;", "&");
    return memo;
}

namespace {

QByteArray jsonString(const QString &text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                qsnprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Integers are written exactly (a JSON library holding numbers as doubles
// would round ids above 2^53).
QByteArray jsonValue(const QVariant &value)
{
    // NULL is tested before the type, so a NULL in a numeric column is also sent as an empty
    // string.
    if (value.isNull())
        return QByteArrayLiteral("\"\"");
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // JSON has no form for infinity or NaN.
        if (!std::isfinite(d))
            return QByteArrayLiteral("null");
        // The shortest form that reads back as the same double: 0.1 stays 0.1, and 2.0 becomes 2.
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    default:
        return jsonString(value.toString());
    }
}

QString chopCr(const QString &line)
{
    return line.endsWith(QLatin1Char('\r')) ? line.left(line.size() - 1) : line;
}

// Empty names are kept, so the count matches the commas plus one; an empty header gives one empty
// name.
QStringList fieldNames(const QString &header)
{
    QStringList names = chopCr(header).split(QLatin1Char(','));
    for (QString &name : names)
        name = name.trimmed();
    return names;
}

} // namespace

// The views point into text, which must outlive them and stay unmodified. "a\r\nb\n" gives "a",
// "b" and a final empty view, because the part after the last newline counts as a line; callers
// have to allow for it. Empty text gives one empty view.
QVector<LineView> VeSqlUtilPrivate::splitLines(const QByteArray &text)
{
    QVector<LineView> lines;
    const char *cursor = text.constData();
    const char *const end = cursor + text.size();
    for (;;) {
        const char *stop = static_cast<const char *>(memchr(cursor, '\n', size_t(end - cursor)));
        const char *lineEnd = stop ? stop : end;
        const char *trimmed = lineEnd;
        if (trimmed > cursor && trimmed[-1] == '\r')
            --trimmed;
        lines.append(qMakePair(cursor, trimmed));
        if (!stop)
            break;
        cursor = stop + 1;
    }
    return lines;
}

// Replaces the previous values with views into the given range. "a,,b" gives three values with an
// empty one in the middle, and an empty range gives one empty value, which agrees with how
// lineFault() counts.
void VeSqlUtilPrivate::Fields::split(const char *begin, const char *end)
{
    values.clear();
    const char *start = begin;
    for (const char *c = begin;; ++c) {
        if (c == end || *c == ',') {
            values.append(qMakePair(start, int(c - start)));
            if (c == end)
                break;
            start = c + 1;
        }
    }
}

qint64 VeSqlUtilPrivate::integerValue(const char *text, int length)
{
    qint64 value = 0;
    isIntegerText(text, length, &value);
    return value;
}

// Returns an empty string when the header is usable, otherwise the fault; header is then only
// partly filled. Names are compared in lower case because SQLite column names ignore case, so
// "Uid,uid" is refused as a duplicate.
QString VeSqlUtilPrivate::readHeader(const QString &table, const QString &line,
                                     SectionHeader &header)
{
    header.names = fieldNames(line);
    header.integer = QVector<bool>(header.names.size(), false);
    QSet<QString> seen;
    for (int i = 0; i < header.names.size(); ++i) {
        const QString key = header.names.at(i).toLower();
        if (seen.contains(key))
            return QStringLiteral("the header names %1 twice").arg(header.names.at(i));
        seen.insert(key);
        // The id and sync values of a line are not stored by insertRow(), so they are never
        // required to be integers.
        header.integer[i] = key != QLatin1String("id") && key != QLatin1String("sync") &&
                            isIntegerColumn(table, header.names.at(i));
    }
    return QString();
}

// Walks the line once, checking integer columns as it goes and the number of values at the end.
// With the header "a,b", the line "1,2,3" ends with field at 3 and is reported as having 3 values
// for 2 names. An empty line counts as one value.
QString VeSqlUtilPrivate::lineFault(const SectionHeader &header, int number, const char *begin,
                                    const char *end)
{
    const int count = header.names.size();
    int field = 0;
    const char *start = begin;
    for (const char *c = begin;; ++c) {
        if (c != end && *c != ',')
            continue;
        // field < count keeps a line with too many values from indexing past the header; the
        // surplus is reported after the loop. An empty value passes even in an integer column.
        if (field < count && header.integer.at(field) && c != start &&
            !isIntegerText(start, int(c - start)))
            return QStringLiteral("line %1: %2 is not an integer")
                .arg(number)
                .arg(header.names.at(field));
        ++field;
        if (c == end)
            break;
        start = c + 1;
    }
    if (field != count)
        return QStringLiteral("line %1 has %2 values for %3 names")
            .arg(number)
            .arg(field)
            .arg(count);
    return QString();
}

// Element 0 is the header, so the reported number 1 is the first data line. Only an empty last
// line is let through; one further up is checked like the others and fails if the header has more
// than one name.
QString VeSqlUtilPrivate::linesFault(const SectionHeader &header, const QVector<LineView> &lines)
{
    for (int l = 1; l < lines.size(); ++l) {
        const LineView &line = lines.at(l);
        if (line.first == line.second && l == lines.size() - 1)
            break;
        const QString fault = lineFault(header, l, line.first, line.second);
        if (!fault.isEmpty())
            return fault;
    }
    return QString();
}

VeSqlUtilPrivate::Statement::~Statement()
{
    sqlite3_finalize(handle);
}

// Can be called again on the same object: the old statement is finalized first, and finalizing a
// null handle does nothing. After a failure handle is null.
bool VeSqlUtilPrivate::Statement::prepare(sqlite3 *db, const QByteArray &sql, const char *label)
{
    sqlite3_finalize(handle);
    handle = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), sql.size(), &handle, nullptr) == SQLITE_OK)
        return true;
    qWarning("%s \"%s\",%s", label, sql.constData(), sqlite3_errmsg(db));
    return false;
}

// The current size is read before it is overwritten, since the destructor needs it. A negative
// cache_size is an amount in KiB, so -262144 allows 256 MiB. The connection must outlive this
// object.
VeSqlUtilPrivate::PageCache::PageCache(sqlite3 *db) : m_db(db)
{
    Statement size;
    if (size.prepare(db, "PRAGMA cache_size", "VeSqlUtil") &&
        sqlite3_step(size.handle) == SQLITE_ROW)
        m_size = sqlite3_column_int64(size.handle, 0);
    sqlite3_exec(db, "PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
}

VeSqlUtilPrivate::PageCache::~PageCache()
{
    sqlite3_exec(m_db, QByteArray("PRAGMA cache_size=" + QByteArray::number(m_size)).constData(),
                 nullptr, nullptr, nullptr);
}

// The inner LIMIT stops the scan after the given number of rows, so a huge table costs no more
// than that. With rows at 100, a table of 40 gives 40 < 100 and true, while a table of a million
// counts 100 and gives false. An error also gives false.
bool VeSqlUtilPrivate::holdsFewerRowsThan(sqlite3 *db, const QString &table, int rows,
                                          const QByteArray *uid)
{
    Statement count;
    if (!count.prepare(db,
                       "SELECT count(*) FROM (SELECT 1 FROM " + quoted(table).toUtf8() +
                           (uid ? " WHERE uid=?2" : "") + " LIMIT ?1)",
                       "VeSqlUtil"))
        return false;
    sqlite3_bind_int(count.handle, 1, rows);
    if (uid)
        sqlite3_bind_text(count.handle, 2, uid->constData(), uid->size(), SQLITE_STATIC);
    return sqlite3_step(count.handle) == SQLITE_ROW && sqlite3_column_int(count.handle, 0) < rows;
}

VeSqlUtilPrivate::TableIndexes::TableIndexes(sqlite3 *db, const QString &table, const char *label)
    : m_db(db), m_table(table), m_label(label)
{
}

// Remembers the CREATE INDEX texts, then drops the indexes. Those without sql are the ones SQLite
// makes itself for UNIQUE and PRIMARY KEY; they cannot be dropped and are left out. If a DROP
// fails, the earlier ones remain dropped unless the caller rolls back.
bool VeSqlUtilPrivate::TableIndexes::takeAway()
{
    {
        // The inner block finalizes this statement before the first DROP INDEX, which SQLite
        // refuses while a read on the connection is still open.
        Statement list;
        if (!list.prepare(m_db,
                          "SELECT name, sql FROM sqlite_master WHERE type='index' AND "
                          "tbl_name=? AND sql IS NOT NULL",
                          m_label))
            return false;
        const QByteArray table = m_table.toUtf8();
        sqlite3_bind_text(list.handle, 1, table.constData(), table.size(), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(list.handle)) == SQLITE_ROW) {
            // Copies the column, because SQLite's buffer is valid only until the next step.
            const auto text = [&list](int column) {
                return QByteArray(
                    reinterpret_cast<const char *>(sqlite3_column_text(list.handle, column)),
                    sqlite3_column_bytes(list.handle, column));
            };
            m_indexes.append(qMakePair(text(0), text(1)));
        }
        if (rc != SQLITE_DONE) {
            qWarning("%s: the indexes of %s: %s", m_label, qPrintable(m_table),
                     sqlite3_errmsg(m_db));
            return false;
        }
    }
    for (const auto &index : qAsConst(m_indexes)) {
        if (!exec("DROP INDEX " + quoted(QString::fromUtf8(index.first)).toUtf8()))
            return false;
    }
    return true;
}

// Runs the remembered statements and stops at the first failure. A UNIQUE index fails here if rows
// written in the meantime hold duplicates.
bool VeSqlUtilPrivate::TableIndexes::rebuild()
{
    for (const auto &index : qAsConst(m_indexes)) {
        if (!exec(index.second))
            return false;
    }
    return true;
}

bool VeSqlUtilPrivate::TableIndexes::exec(const QByteArray &sql)
{
    if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    qWarning("%s: %s: %s", m_label, sql.constData(), sqlite3_errmsg(m_db));
    return false;
}

// ---- sync text ---------------------------------------------------------------

QMap<QString, QVariant> VeSqlUtil::data(const QString &line, const QStringList &fields)
{
    // An empty map means either an empty line or a count mismatch; only the latter is logged. The
    // values stay text, and only a column named exactly "memo" is decoded.
    QMap<QString, QVariant> record;
    const QString text = chopCr(line);
    if (text.isEmpty())
        return record; // the empty part after a section's last newline
    const QStringList values = text.split(QLatin1Char(','));
    if (values.size() != fields.size()) {
        qWarning("VeSqlUtil::data(): data or fields error");
        return record;
    }
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = chopCr(fields.at(i)).trimmed();
        record.insert(name,
                      name == QLatin1String("memo") ? decodeMemo(values.at(i)) : values.at(i));
    }
    return record;
}

// Compares only the number of values per line; duplicate names and non-integer values are left to
// sectionFault(). A header alone is well formed.
bool VeSqlUtil::isWellFormedSection(const QStringList &lines)
{
    if (lines.isEmpty())
        return false;
    const int count = fieldNames(lines.first()).size();
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = chopCr(lines.at(i));
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        if (line.count(QLatin1Char(',')) + 1 != count)
            return false;
    }
    return true;
}

// The QString counterpart of decodeMemoBytes(), with the same order of replacements. Text without
// "&" can hold no escape and is returned as it is.
QString VeSqlUtil::decodeMemo(const QString &memo)
{
    if (!memo.contains(QLatin1Char('&')))
        return memo;
    QString text = memo;
    text.replace(QLatin1String("&dot;"), QLatin1String(","));
    text.replace(QLatin1String("&ln;"), QLatin1String("\n"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QString VeSqlUtil::sectionFault(const QString &table, const QStringList &lines)
{
    if (lines.isEmpty())
        return QStringLiteral("no header");
    SectionHeader header;
    const QString fault = readHeader(table, lines.first(), header);
    if (!fault.isEmpty())
        return fault;
    for (int l = 1; l < lines.size(); ++l) {
        const QString line = chopCr(lines.at(l));
        if (line.isEmpty() && l == lines.size() - 1)
            break;
        const QByteArray bytes = line.toUtf8();
        const QString lineProblem =
            lineFault(header, l, bytes.constData(), bytes.constData() + bytes.size());
        if (!lineProblem.isEmpty())
            return lineProblem;
    }
    return QString();
}

// Returns the number of rows written, 0 when there are none, -1 when the section or statement is
// refused beforehand, and minus the row count when the savepoint or a row fails. An unknown column
// refuses the whole section.
int VeSqlUtil::insertRow(const QString &table, const QStringList &lines)
{
    if (lines.size() < 2)
        return 0;
    const QStringList names = fieldNames(lines.first());
    QStringList columns;
    // Values the statement does not take from the line: the local id is
    // ours, and so is `sync`, which is 1 for every row the server sent.
    QVector<bool> skipped(names.size(), false);
    int memoIndex = -1;
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 ||
            names.at(i).compare(QLatin1String("sync"), Qt::CaseInsensitive) == 0) {
            skipped[i] = true;
            continue;
        }
        const QString column = columnName(table, names.at(i));
        if (column.isEmpty()) {
            qWarning("VeSqlUtil::insertRow %s has no column %s", qPrintable(table),
                     qPrintable(names.at(i)));
            return -1;
        }
        if (column == QLatin1String("memo"))
            memoIndex = i;
        columns << column;
    }
    // Has to pass before the binding loop, which indexes skipped by field and relies on every line
    // having exactly as many values as the header.
    const QString fault = sectionFault(table, lines);
    if (!fault.isEmpty()) {
        qWarning("VeSqlUtil::insertRow %s: %s; nothing written", qPrintable(table),
                 qPrintable(fault));
        return -1;
    }
    int rows = lines.size() - 1;
    if (chopCr(lines.last()).isEmpty())
        --rows;
    if (rows <= 0)
        return 0;

    QStringList quotedColumns{QStringLiteral("id")};
    for (const QString &column : qAsConst(columns))
        quotedColumns << quoted(column);
    // One placeholder per column plus one for the id in front; two columns give "?,?,?", followed
    // by a literal 1 if the table has a sync column.
    QString values = QStringLiteral("?,").repeated(columns.size()) + QLatin1Char('?');
    const QString syncColumn = schemaColumn(table, QStringLiteral("sync"));
    if (!syncColumn.isEmpty()) {
        quotedColumns << quoted(syncColumn);
        values += QLatin1String(",1");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted(table), quotedColumns.join(QLatin1Char(',')), values);

    // A first sync brings every row of a user at once: the statement runs on
    // the connection's own SQLite handle, and the values are bound straight
    // from each line's bytes.
    const QSqlDatabase db = VeDatabase::database();
    sqlite3 *handle = sqliteHandle(db);
    if (!handle) {
        qWarning("VeSqlUtil::insertRow \"%s\",no open database", qPrintable(sql));
        return -1;
    }
    // The section is written whole or not at all.
    VeSavepoint unit(db);
    if (!unit.isOpen())
        return -rows;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr) !=
        SQLITE_OK) {
        qWarning("VeSqlUtil::insertRow \"%s\",%s", qPrintable(sql), sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        return -1;
    }

    // Ids are reserved as one block, so row i takes firstId + i.
    const int firstId = reserveIds(table, rows);
    QByteArray memo;
    for (int i = 0; i < rows; ++i) {
        const QByteArray bytes = chopCr(lines.at(i + 1)).toUtf8();
        const char *cursor = bytes.constData();
        const char *const end = cursor + bytes.size();
        sqlite3_bind_int(statement, 1, firstId + i);
        int field = 0;
        // Position 1 is the id. Skipped fields advance field but not position: with the header
        // "id,bkid,memo", the line "7,12,a&dot;b" binds "12" at 2 and "a,b" at 3.
        int position = 2;
        for (;;) {
            const char *start = cursor;
            while (cursor < end && *cursor != ',')
                ++cursor;
            const int length = int(cursor - start);
            // Only a memo that contains "&" is copied and decoded. Its buffer is reused for later
            // rows, so SQLite is told to take its own copy.
            if (field == memoIndex && memchr(start, '&', size_t(length))) {
                memo = decodeMemoBytes(QByteArray(start, length));
                sqlite3_bind_text(statement, position++, memo.constData(), memo.size(),
                                  SQLITE_TRANSIENT);
            } else if (!skipped.at(field)) {
                // No copy is needed: bytes lives until the row has been stepped and reset, and the
                // next row binds the same positions again. An empty value is stored as empty text,
                // not NULL.
                sqlite3_bind_text(statement, position++, start, length, SQLITE_STATIC);
            }
            ++field;
            if (cursor >= end)
                break;
            ++cursor;
        }
        if (sqlite3_step(statement) != SQLITE_DONE) {
            // The error is read before the statement is finalized, as later calls on the handle
            // can replace it.
            const int code = sqlite3_extended_errcode(handle);
            noteSqlError(code);
            qWarning("VeSqlUtil::insertRow %s: row %d failed: %s; nothing written",
                     qPrintable(table), i + 1, sqlite3_errmsg(handle));
            sqlite3_finalize(statement);
            return -rows;
        }
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return unit.release() ? rows : -rows;
}

// ---- upload ------------------------------------------------------------------

QByteArray VeSqlUtil::dataForSync(const QString &statement, const QVariantList &values)
{
    // Failure and a result without rows both give an empty array of bytes, not "[]".
    QSqlQuery query(VeDatabase::database());
    query.setForwardOnly(true);
    bool ok = query.prepare(statement);
    if (ok) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        qWarning("VeSqlUtil::dataForSync %s", qPrintable(query.lastError().text()));
        return QByteArray();
    }
    QByteArray json;
    QStringList names;
    QVector<int> order;
    while (query.next()) {
        if (names.isEmpty()) {
            const QSqlRecord record = query.record();
            QMap<QString, int> sorted;
            for (int i = 0; i < record.count(); ++i)
                sorted.insert(record.fieldName(i), i);
            // keys() and values() run in the same sorted order, so names and order stay parallel.
            // Selecting id, bkid gives the names bkid, id and the order 1, 0. If two columns share
            // a name, the later one is sent.
            names = sorted.keys();
            order = sorted.values().toVector();
        }
        // json is empty only before the first row, which therefore opens the array; later rows add
        // a comma.
        json += json.isEmpty() ? '[' : ',';
        json += '{';
        for (int i = 0; i < names.size(); ++i) {
            if (i)
                json += ',';
            json += jsonString(names.at(i));
            json += ':';
            json += jsonValue(query.value(order.at(i)));
        }
        json += '}';
    }
    if (!json.isEmpty())
        json += ']';
    return json;
}
