/*
 * Turns server records into rows of the local SQLite file and makes the ids and times that go with
 * them. A record passes through keptColumns(), which keeps the members that are real columns and
 * turns their values into text with fieldValue(). RowWriter then updates or inserts single rows,
 * while insertRows() packs many into multi-row statements inside one savepoint. Local id counters
 * and column names are cached for the whole process, each cache under its own mutex.
 * clearLastIds() must run when the database file is reopened, or ids and names of the old file
 * would be used.
 */
#include "vesqlutil.h"

#include "apppref.h"
#include "veclock.h"
#include "vedatabase.h"
#include "velog.h"
#include "verandom.h"
#include "vesavepoint.h"
#include "vesqlutil_p.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <cmath>

#include <sqlite3.h>

namespace {

// SQLite accepts at most 500 rows in one compound statement and 32766 bound
// values; a batch also stops once the text it stands for passes 20480 characters.
constexpr int kMaxBatchRows = 500;
constexpr int kMaxBoundValues = 32766;
constexpr int kMaxBatchChars = 20480;

// Object-id state: five bytes fixed for the run and the counter.
QMutex g_idMutex;
// Guarded by g_idMutex together with the bytes and the counter below, which mean nothing until
// this is true.
bool g_idReady = false;
quint8 g_processBytes[5] = {0, 0, 0, 0, 0};
quint32 g_inc = 0;

// Local ids handed out per table (lower-case name).
QMutex g_lastIdMutex;
// Holds the last id handed out, not the next one. A missing entry means that the table has still
// to be read.
QHash<QString, int> g_lastIds;

// The real column names of each table, lower-case name -> name as the schema
// spells it, read from the open file. Cleared with the local ids on reopening.
QMutex g_columnMutex;
// Keyed by the table name as the caller spells it, unlike g_lastIds, so two spellings of one table
// get two entries with the same content.
QHash<QString, QHash<QString, QString>> g_columns;
// The integer columns of each table (lower-case names), read with them.
QHash<QString, QSet<QString>> g_integerColumns;

QMutex g_observerMutex;
VeSqlUtil::BatchObserver g_batchObserver;

// Columns stored as "1" or "0" whatever form the value arrives in. Names are compared exactly, so
// table and column must be given in the spelling used here.
const QHash<QString, QSet<QString>> &booleanColumns()
{
    static const QHash<QString, QSet<QString>> columns = {
        {QStringLiteral("books"), {QStringLiteral("coupon"), QStringLiteral("comment_closed")}},
        {QStringLiteral("kbases"),
         {QStringLiteral("has_guide"), QStringLiteral("has_dict"), QStringLiteral("has_notes1"),
          QStringLiteral("read_aided")}},
        {QStringLiteral("userexts"), {QStringLiteral("auto_renew")}},
        {QStringLiteral("userinfos"), {QStringLiteral("isintegrity")}},
        {QStringLiteral("krecords"), {QStringLiteral("audio"), QStringLiteral("decoration")}},
        {QStringLiteral("usedbooks"), {QStringLiteral("reading")}},
    };
    return columns;
}

bool isBooleanColumn(const QString &column, const QString &table)
{
    // This column counts as a boolean in any table, so it is missing from the list above.
    if (column == QLatin1String("del"))
        return true;
    const auto it = booleanColumns().constFind(table);
    return it != booleanColumns().constEnd() && it->contains(column);
}

bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The text of a plain value. JSON numbers arrive as doubles; a whole number is
// written as an integer, not in exponent form ("1.5e+09" would be stored as text).
QString scalarText(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        // The bound keeps the cast inside the range of qint64, which ends near 9.223e18; a cast
        // beyond it is undefined. 1500000000.0 becomes "1500000000", while 2.5 fails the floor
        // test and is written as "2.5" below.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    // Containers have no plain text and give a null string, which boundText() later turns into an
    // empty one.
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash ||
        type == QMetaType::QVariantList || type == QMetaType::QStringList)
        return QString();
    return value.toString();
}

bool booleanOf(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::Bool)
        return value.toBool();
    if (isNumberType(type))
        return value.toDouble() != 0.0;
    // Text counts as true when it reads "true" in any case or is a number other than zero: " 1 "
    // and "TRUE" are true, while "0", "yes" and an empty text are false.
    const QString text = scalarText(value).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && number != 0.0;
}

} // namespace

namespace VeSqlUtilPrivate {

// Makes an identifier fit to stand in a statement, where names cannot be bound as values. A quote
// inside is doubled, so a"b becomes "a""b" and cannot end the name early.
QString quoted(const QString &identifier)
{
    QString name = identifier;
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Text bound as a value: a null QString would be bound as NULL, and the row
// writers store every value as text.
QVariant boundText(const QString &text)
{
    return QVariant(nonNull(text));
}

QString nonNull(const QString &text)
{
    // QLatin1String("") makes a string that is empty but not null; a plain QString() would be null
    // again.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// The schema's spelling of a column, or empty when the name is not exactly a
// column of the table. A name such as "books.name" is refused even though the
// database's field lookup would accept it. Checking matters even for names the
// program writes itself: SQLite reads a double-quoted name that is not a column
// as a text literal.
namespace {

// Reads the table's columns from the open file into the caches.
QHash<QString, QString> readColumns(const QString &table)
{
    QHash<QString, QString> columns;
    QSet<QString> integers;
    QSqlDatabase db = VeDatabase::database();
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        columns.insert(field.name().toLower(), field.name());
        const int type = int(field.type());
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
            type == QMetaType::ULongLong)
            integers.insert(field.name().toLower());
    }
    // With the connection closed the record is empty. Caching that would make each column of the
    // table look unknown until the next clearLastIds(), so nothing is stored.
    if (db.isOpen()) {
        QMutexLocker lock(&g_columnMutex);
        g_columns.insert(table, columns);
        g_integerColumns.insert(table, integers);
    }
    return columns;
}

} // namespace

QString schemaColumn(const QString &table, const QString &name)
{
    if (!VeDatabase::instance()->isValidField(table, name))
        return QString();
    // Copied under the lock, which is cheap because the hash is implicitly shared. The lock has to
    // end before readColumns() runs, since that takes the same non-recursive mutex and would wait
    // for itself.
    QHash<QString, QString> columns;
    bool cached;
    {
        QMutexLocker lock(&g_columnMutex);
        const auto it = g_columns.constFind(table);
        cached = it != g_columns.constEnd();
        if (cached)
            columns = *it;
    }
    if (!cached)
        columns = readColumns(table);
    return columns.value(name.toLower());
}

bool isIntegerColumn(const QString &table, const QString &column)
{
    {
        QMutexLocker lock(&g_columnMutex);
        const auto it = g_integerColumns.constFind(table);
        if (it != g_integerColumns.constEnd())
            return it->contains(column.toLower());
    }
    // readColumns() returns just the names, so the integer set is looked up again afterwards. If
    // nothing could be cached, value() gives an empty set and the answer is false.
    readColumns(table);
    QMutexLocker lock(&g_columnMutex);
    return g_integerColumns.value(table).contains(column.toLower());
}

// Accepts an optional sign followed by digits whose value fits a qint64, and nothing else: an
// empty text, a lone sign, spaces and decimals are refused. number may be null when the caller
// needs only the answer; it is left untouched on refusal.
bool isIntegerText(const char *text, int length, qint64 *number)
{
    int i = 0;
    bool negative = false;
    if (length > 0 && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == length)
        return false;
    // Compared as magnitudes: 9223372036854775807, or ...808 when negative.
    quint64 value = 0;
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        const quint64 digit = quint64(c - '0');
        // Tests before multiplying, so value cannot pass the limit. For a positive number at
        // 922337203685477580, a next digit of 7 gives (limit - 7) / 10 = 922337203685477580 and is
        // accepted; with 8 the quotient is one lower and the text is refused.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Negated while still unsigned: the magnitude 9223372036854775808 has no positive qint64, so
    // negating after the conversion would overflow.
    if (number)
        *number = negative ? qint64(0 - value) : qint64(value);
    return true;
}

bool isIntegerText(const QString &text)
{
    // Characters outside Latin-1 may be dropped or replaced by '?' here. The size comparison
    // catches the first case and the digit test the second, so digits of other scripts do not pass
    // as an integer.
    const QByteArray bytes = text.toLatin1();
    return text.size() == bytes.size() && isIntegerText(bytes.constData(), bytes.size());
}

// The column a record member is written to; the local id is the program's own
// and never comes from a record.
QString columnName(const QString &table, const QString &member)
{
    if (member.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
        return QString();
    return schemaColumn(table, member);
}

} // namespace VeSqlUtilPrivate

using namespace VeSqlUtilPrivate;

namespace {

// What keptColumns() takes from one record. names and values run in parallel, and an empty
// notInteger means that the record can be written.
struct KeptColumns
{
    QStringList names;  // the schema's spelling, in ascending order of member name
    QStringList values; // column texts
    // A column of integers whose value is not one: the record is refused.
    QString notInteger;
};

// Members that match no column are dropped without a message. The map is walked in key order, so
// records with the same members give the same list of names; RowWriter relies on this to reuse a
// statement and insertRows() to join rows into one.
KeptColumns keptColumns(const QString &table, const QMap<QString, QVariant> &record)
{
    KeptColumns kept;
    QHash<QString, int> seen;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        const QString name = columnName(table, it.key());
        if (name.isEmpty())
            continue;
        QString text = VeSqlUtil::fieldValue(it.value(), name, table);
        if (isIntegerColumn(table, name)) {
            // Outside the boolean columns fieldValue() writes a bool as "true" or "false", which
            // the integer test below would refuse.
            if (it.value().userType() == QMetaType::Bool)
                text = it.value().toBool() ? QStringLiteral("1") : QStringLiteral("0");
            // An empty value stays empty, as the server sends it for a
            // column it has no value for.
            else if (!text.isEmpty() && !isIntegerText(text) && kept.notInteger.isEmpty())
                kept.notInteger = name;
        }
        const QString key = name.toLower();
        const auto found = seen.constFind(key);
        if (found != seen.constEnd()) {
            // Two members naming one column in different case: the exact
            // spelling wins.
            if (it.key() == name)
                kept.values[*found] = text;
            continue;
        }
        // Remembers the position in the lists, so that a second spelling of the column can replace
        // the text in place and the lists stay parallel.
        seen.insert(key, kept.names.size());
        kept.names << name;
        kept.values << text;
    }
    return kept;
}

// The server's id comes either as plain text or as a map with a "$id" member. A record without one
// gives a null string, bound as NULL in the lookup; NULL equals no row, so such a record is
// inserted.
QString objectIdOf(const QMap<QString, QVariant> &record)
{
    const QVariant id = record.value(QStringLiteral("_id"));
    if (id.userType() == QMetaType::QString)
        return id.toString();
    return VeSqlUtil::mongoId(id);
}

} // namespace

// Reserves count consecutive ids and returns the first. With 41 as the highest stored id and a
// count of 3, it returns 42 and remembers 44, so the next call starts at 45. An empty table starts
// at 1. Reserved ids are not given back when the insert fails, which leaves gaps.
int VeSqlUtilPrivate::reserveIds(const QString &table, int count)
{
    const QString key = table.toLower();
    {
        QMutexLocker lock(&g_lastIdMutex);
        auto it = g_lastIds.find(key);
        if (it != g_lastIds.end()) {
            const int first = *it + 1;
            *it += count;
            return first;
        }
    }
    // Read outside the lock: another thread may fill the entry meanwhile, and
    // then its value (which already covers this file's rows) is used.
    int next = 1;
    QSqlQuery query(VeDatabase::database());
    if (query.exec(
            QStringLiteral("SELECT id FROM %1 ORDER BY id DESC LIMIT 1").arg(quoted(table)))) {
        if (query.next())
            next = query.value(0).toInt() + 1;
    } else {
        qWarning("VeSqlUtil::lastId %s", qPrintable(query.lastError().text()));
    }
    QMutexLocker lock(&g_lastIdMutex);
    auto it = g_lastIds.find(key);
    if (it != g_lastIds.end()) {
        const int first = *it + 1;
        *it += count;
        return first;
    }
    g_lastIds.insert(key, next + count - 1);
    return next;
}

namespace {

void observeBatch(int rows)
{
    // The observer is copied under the lock and called outside it, so it may call
    // setBatchObserver() itself without waiting for its own thread.
    VeSqlUtil::BatchObserver observer;
    {
        QMutexLocker lock(&g_observerMutex);
        observer = g_batchObserver;
    }
    if (observer)
        observer(rows);
}

} // namespace

// ---- object ids and times ----------------------------------------------------

QString VeSqlUtil::newMongoId()
{
    // The 12 bytes are four of seconds with the highest first, five fixed for the run and three of
    // counter. The mutex is held while they are put together, so two threads cannot take the same
    // counter value.
    quint8 bytes[12];
    {
        QMutexLocker lock(&g_idMutex);
        if (!g_idReady) {
            const quint32 pid = static_cast<quint32>(QCoreApplication::applicationPid());
            const quint64 r1 = VeRandom::generate() & 0x7fffffffu;
            const quint64 r2 = VeRandom::generate() & 0x7fffffffu;
            const quint64 both = (r1 << 32) | r2;
            // Takes the whole of r2 (bytes 0 to 3) and the lowest byte of r1 (byte 4). Mixing in
            // the process id makes two processes differ even if their random numbers were equal.
            for (int i = 0; i < 5; ++i)
                g_processBytes[i] = static_cast<quint8>(both >> (8 * i));
            g_processBytes[3] ^= static_cast<quint8>(pid);
            g_processBytes[4] ^= static_cast<quint8>(pid >> 8);
            g_processBytes[1] ^= static_cast<quint8>(pid >> 16);
            g_processBytes[2] ^= static_cast<quint8>(pid >> 24);
            g_inc = VeRandom::generate() & 0x7fffffffu;
            g_idReady = true;
        }
        const quint32 t = static_cast<quint32>(adjustedNowUtc().toSecsSinceEpoch());
        bytes[0] = static_cast<quint8>(t >> 24);
        bytes[1] = static_cast<quint8>(t >> 16);
        bytes[2] = static_cast<quint8>(t >> 8);
        bytes[3] = static_cast<quint8>(t);
        for (int i = 0; i < 5; ++i)
            bytes[4 + i] = g_processBytes[i];
        // Only the low 24 bits of the counter fit, so its part of the id repeats after 16777216
        // ids. The seconds in front keep ids apart unless that many are made within one second.
        bytes[9] = static_cast<quint8>(g_inc >> 16);
        bytes[10] = static_cast<quint8>(g_inc >> 8);
        bytes[11] = static_cast<quint8>(g_inc);
        ++g_inc;
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
}

// Reads the seconds back from the first eight hex digits: an id beginning with 5f5e1000 gives
// 1600000000. A wrong length or a non-hex digit among those eight gives 0; the other sixteen are
// not checked.
int VeSqlUtil::timestamp(const QString &mongoId)
{
    if (mongoId.size() != 24)
        return 0;
    bool ok = false;
    const uint seconds = mongoId.leftRef(8).toUInt(&ok, 16);
    return ok ? static_cast<int>(seconds) : 0;
}

uint VeSqlUtil::timestampFromMongoDate(const QVariant &value)
{
    const int type = value.userType();
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash)
        return 0;
    const QVariant sec = type == QMetaType::QVariantMap
                             ? value.toMap().value(QStringLiteral("sec"))
                             : value.toHash().value(QStringLiteral("sec"));
    bool ok = false;
    const qlonglong seconds = sec.toLongLong(&ok);
    if (ok)
        return static_cast<uint>(seconds);
    // Reached by text that is a number but not a plain integer, such as "1.6e9", which gives
    // 1600000000. A missing or unreadable "sec" ends as 0.
    const double d = sec.toDouble(&ok);
    return ok ? static_cast<uint>(static_cast<qint64>(d)) : 0;
}

// Reads the id from the map form alone; plain text gives an empty result, which is why
// objectIdOf() tests for a string first.
QString VeSqlUtil::mongoId(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::QVariantMap)
        return value.toMap().value(QStringLiteral("$id")).toString();
    if (type == QMetaType::QVariantHash)
        return value.toHash().value(QStringLiteral("$id")).toString();
    return QString();
}

bool VeSqlUtil::isObjectId(const QString &id)
{
    if (id.size() != 24)
        return false;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

namespace {
// Kept per thread, so one thread does not pick up a failure met by another. Once set, it stays
// until takeDatabaseFailure() reads it.
thread_local bool t_databaseFailure = false;
}

bool VeSqlUtil::isDatabaseFailure(int sqliteCode)
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR. The codes listed concern the file, its locks or memory; errors of
    // the statement or its data, such as a constraint, give false.
    switch (sqliteCode & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

bool VeSqlUtil::isDatabaseFailure(const QSqlError &error)
{
    bool ok = false;
    // The driver gives the code as text. Without a number in it, as when no error occurred, the
    // answer is false.
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && isDatabaseFailure(code);
}

void VeSqlUtil::noteSqlError(int sqliteCode)
{
    if (isDatabaseFailure(sqliteCode))
        t_databaseFailure = true;
}

void VeSqlUtil::noteSqlError(const QSqlError &error)
{
    if (isDatabaseFailure(error))
        t_databaseFailure = true;
}

bool VeSqlUtil::takeDatabaseFailure()
{
    // Reading clears the mark. A caller that wants to know about its own statements alone has to
    // call this once before them, or an earlier failure on the thread is reported too.
    const bool failed = t_databaseFailure;
    t_databaseFailure = false;
    return failed;
}

QString VeSqlUtil::id2MongoId(int id, const QString &table, const QString &column)
{
    if (id <= 0)
        return QString();
    const QString name = schemaColumn(table, column);
    if (name.isEmpty())
        return QString();
    QSqlQuery query(VeDatabase::database());
    query.prepare(
        QStringLiteral("SELECT _id FROM %1 WHERE %2=? LIMIT 1").arg(quoted(table), quoted(name)));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

int VeSqlUtil::mongoId2Id(const QString &mongoId, const QString &table)
{
    if (mongoId.isEmpty())
        return 0;
    QSqlQuery query(VeDatabase::database());
    query.prepare(QStringLiteral("SELECT id FROM %1 WHERE _id=? LIMIT 1").arg(quoted(table)));
    query.addBindValue(mongoId);
    if (!query.exec() || !query.next())
        return 0;
    // Returning 0 for "not found" is unambiguous for ids from reserveIds(), which start at 1 in an
    // empty table.
    return query.value(0).toInt();
}

uint VeSqlUtil::lastModified(const QString &table, const QString &column)
{
    const QString name = schemaColumn(table, column);
    if (name.isEmpty()) {
        qWarning("VeSqlUtil::lastModified %s has no column %s", qPrintable(table),
                 qPrintable(column));
        return 0;
    }
    QSqlQuery query(VeDatabase::database());
    if (!query.exec(QStringLiteral("SELECT %2 FROM %1 ORDER BY %2 DESC LIMIT 1")
                        .arg(quoted(table), quoted(name)))) {
        qWarning("VeSqlUtil::lastModified %s", qPrintable(query.lastError().text()));
        return 0;
    }
    if (!query.next())
        return 0;
    // The column may hold a number or text. Text such as "1.6e9" is not a whole number to
    // toLongLong() and goes through double; a value that is no number at all gives 0.
    const QVariant value = query.value(0);
    bool ok = false;
    const qlonglong whole = value.toLongLong(&ok);
    if (ok)
        return static_cast<uint>(whole);
    return static_cast<uint>(static_cast<qint64>(value.toDouble()));
}

// Reserves a new id on each call and moves the counter on; it does not report the last id in use.
// Calling it just to look leaves a gap.
int VeSqlUtil::lastId(const QString &table)
{
    return reserveIds(table, 1);
}

// The two locks are taken one after the other, not nested, so no lock order has to be kept with
// the other functions. Counters left from another file could hand out ids that already exist in
// the new one.
void VeSqlUtil::clearLastIds()
{
    {
        QMutexLocker lock(&g_lastIdMutex);
        g_lastIds.clear();
    }
    QMutexLocker lock(&g_columnMutex);
    g_columns.clear();
    g_integerColumns.clear();
}

QDateTime VeSqlUtil::adjustedNowUtc()
{
    return VeClock::currentDateTimeUtc().addSecs(AppPref::instance()->timeDiff());
}

QDateTime VeSqlUtil::adjustedNow()
{
    return VeClock::currentDateTime().addSecs(AppPref::instance()->timeDiff());
}

// The division drops the remainder toward zero: UTC+5:30 is 19800 seconds and gives 5, UTC-3:30 is
// -12600 and gives -3.
int VeSqlUtil::timeZone()
{
    // The whole offset, minutes dropped: comparing hour fields instead would
    // give 6 for UTC+5:30 during the first half of every local hour.
    return VeClock::currentDateTime().offsetFromUtc() / 3600;
}

// ---- server values and rows --------------------------------------------------

QString VeSqlUtil::fieldValue(const QVariant &value, const QString &column, const QString &table)
{
    // The shape of the value is tested before the column: a map or list is reduced to one member
    // even for a boolean column. {"sec": 1600000000, "usec": 0} becomes "1600000000", and a map
    // with neither "$id" nor "sec" becomes an empty text.
    const int type = value.userType();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        const QVariantMap map = type == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
        const QVariantHash hash = type == QMetaType::QVariantHash ? value.toHash() : QVariantHash();
        auto member = [&](const QString &key, QVariant *out) {
            if (type == QMetaType::QVariantMap && map.contains(key)) {
                *out = map.value(key);
                return true;
            }
            if (type == QMetaType::QVariantHash && hash.contains(key)) {
                *out = hash.value(key);
                return true;
            }
            return false;
        };
        QVariant inner;
        if (member(QStringLiteral("$id"), &inner) || member(QStringLiteral("sec"), &inner))
            return scalarText(inner);
        return QString(QLatin1String(""));
    }
    // Only the first element is stored: [5, 7] becomes "5". If that element is itself a map or
    // list, scalarText() gives an empty text.
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        return list.isEmpty() ? QString(QLatin1String("")) : scalarText(list.first());
    }
    if (isBooleanColumn(column, table))
        return booleanOf(value) ? QStringLiteral("1") : QStringLiteral("0");
    return scalarText(value);
}

// Doubles apostrophes for use inside a quoted SQL literal: it's becomes it''s. The surrounding
// quotes are left to the caller.
QString VeSqlUtil::escapeString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return escaped;
}

namespace {

// Writes records into one table, preparing each distinct statement once: a
// list of server records mostly repeats the same few statements.
class RowWriter
{
public:
    explicit RowWriter(const QString &table) : m_table(table), m_db(VeDatabase::database()) {}

    // Updates the row found by _id, or by condition when one is given, and inserts the record when
    // there is none. Returns 0 when written, -3 when the lookup failed and -2 when the write
    // failed or was refused. condition becomes part of the SQL as it stands, so values belong in
    // conditionValues, one for each placeholder and in the same order.
    int write(const QMap<QString, QVariant> &record, const QString &condition,
              const QVariantList &conditionValues)
    {
        const QString lookupSql =
            condition.isEmpty()
                ? QStringLiteral("SELECT id FROM %1 WHERE _id=? LIMIT 1").arg(quoted(m_table))
                : QStringLiteral("SELECT id FROM %1 WHERE %2 LIMIT 1")
                      .arg(quoted(m_table), condition);
        QSqlQuery *lookup = statement(lookupSql);
        bool ok = lookup != nullptr;
        if (ok) {
            if (condition.isEmpty()) {
                lookup->bindValue(0, objectIdOf(record));
            } else {
                for (int i = 0; i < conditionValues.size(); ++i)
                    lookup->bindValue(i, conditionValues.at(i));
            }
            ok = lookup->exec();
        }
        if (!ok) {
            warn("VeSqlUtil::updateRow %1,%2", lookupSql, lookup);
            return -3;
        }
        const bool found = lookup->next();
        const int localId = found ? lookup->value(0).toInt() : 0;
        // The id has to be read before this. Finishing releases the row, so the statement does not
        // stay busy during the write and can be run again for the next record.
        lookup->finish();
        if (!found)
            return insert(record, "VeSqlUtil::updateRow %1,%2");

        const KeptColumns kept = keptColumns(m_table, record);
        if (!kept.notInteger.isEmpty())
            return refuse(kept);
        QStringList sets;
        for (const QString &name : kept.names)
            sets << quoted(name) + QLatin1String("=?");
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE id=?")
                                .arg(quoted(m_table), sets.join(QLatin1Char(',')));
        veVerboseLog(sql);
        // An UPDATE with an empty SET list is not valid SQL, so a record without a known column is
        // reported here instead of being prepared.
        if (kept.names.isEmpty()) {
            warn("VeSqlUtil::updateRow %1,%2", sql, nullptr, QStringLiteral("no column to write"));
            return -2;
        }
        QSqlQuery *update = statement(sql);
        ok = update != nullptr;
        if (ok) {
            int position = 0;
            for (const QString &text : kept.values)
                update->bindValue(position++, boundText(text));
            // The values filled the placeholders of the SET list, so the next position is the one
            // in WHERE id=?.
            update->bindValue(position, localId);
            ok = update->exec();
        }
        if (!ok) {
            warn("VeSqlUtil::updateRow %1,%2", sql, update);
            return -2;
        }
        return 0;
    }

    int insert(const QMap<QString, QVariant> &record, const char *label)
    {
        const KeptColumns kept = keptColumns(m_table, record);
        if (!kept.notInteger.isEmpty())
            return refuse(kept);
        // The local id comes first, so even a record without a known column gives a valid
        // statement, with the id as its only value.
        QStringList names{QStringLiteral("id")};
        for (const QString &name : kept.names)
            names << quoted(name);
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoted(m_table), names.join(QLatin1Char(',')),
                     QStringLiteral("?,").repeated(kept.names.size()) + QLatin1Char('?'));
        veVerboseLog(sql);
        QSqlQuery *query = statement(sql);
        bool ok = query != nullptr;
        if (ok) {
            int position = 0;
            // The id is reserved after the statement was prepared, so a failed preparation uses
            // none up.
            query->bindValue(position++, VeSqlUtil::lastId(m_table));
            for (const QString &text : kept.values)
                query->bindValue(position++, boundText(text));
            ok = query->exec();
        }
        if (!ok) {
            warn(label, sql, query);
            return -2;
        }
        return 0;
    }

private:
    int refuse(const KeptColumns &kept) const
    {
        qWarning("VeSqlUtil::updateRow %s: the value of %s is not an integer; row refused",
                 qPrintable(m_table), qPrintable(kept.notInteger));
        return -2;
    }

    // Returns the statement kept for this text, preparing it on first use, or null when that
    // fails. The pointer belongs to m_statements. A failed query is removed again, so the next
    // record tries anew, and its message is saved in m_failedPrepare for warn().
    QSqlQuery *statement(const QString &sql)
    {
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) {
            QSqlQuery query(m_db);
            const bool prepared = query.prepare(sql);
            it = m_statements.insert(sql, query);
            if (!prepared) {
                m_failedPrepare = query.lastError().text();
                m_statements.erase(it);
                return nullptr;
            }
        }
        return &it.value();
    }

    void warn(const char *label, const QString &sql, const QSqlQuery *query,
              const QString &error = QString())
    {
        if (query)
            VeSqlUtil::noteSqlError(query->lastError());
        const QString text = !error.isEmpty() ? error
                             : query          ? query->lastError().text()
                                              : m_failedPrepare;
        // Both placeholders are filled by one arg() call. With two chained calls, a "%2" inside
        // the SQL would be taken for the second placeholder.
        qWarning("%s", qPrintable(QString::fromLatin1(label).arg(sql, text)));
    }

    QString m_table;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_statements;
    QString m_failedPrepare;
};

} // namespace

int VeSqlUtil::updateRow(const QString &table, const QMap<QString, QVariant> &record,
                         const QString &condition, const QVariantList &conditionValues)
{
    return RowWriter(table).write(record, condition, conditionValues);
}

int VeSqlUtil::insertRow(const QString &table, const QMap<QString, QVariant> &record)
{
    return RowWriter(table).insert(record, "VeSqlUtil::insertRow \"%1\",%2");
}

// Goes on after a failed record and returns minus the number of failures, so -2 means two records
// here and is not an error code. No transaction is opened: the other rows stay written unless the
// caller undoes them.
int VeSqlUtil::updateRows(const QString &table, const QVariant &records)
{
    RowWriter writer(table);
    int failed = 0;
    const QVariantList list = records.toList();
    for (const QVariant &record : list) {
        if (writer.write(record.toMap(), QString(), QVariantList()) != 0)
            ++failed;
    }
    return -failed;
}

// Joins neighbouring records with the same columns into one statement and looks for no existing
// row. The order of the list is kept, so records with column sets A, A, B, A need three
// statements, not two.
int VeSqlUtil::insertRows(const QString &table, const QVariant &records)
{
    const QVariantList list = records.toList();
    if (list.isEmpty())
        return 0;

    QSqlDatabase db = VeDatabase::database();
    // A savepoint makes the call all or nothing, inside a caller's transaction
    // as well as on its own.
    VeSavepoint savepoint(db);
    if (!savepoint.isOpen())
        return -2;

    QStringList batchNames;
    QVariantList batchValues;
    int batchRows = 0;
    int batchChars = 0;
    int rowCap = kMaxBatchRows;
    bool ok = true;

    const QString head = QStringLiteral("INSERT INTO %1 (").arg(quoted(table));
    // Writes the collected rows and empties the batch whether or not that worked; an empty batch
    // counts as success. batchNames keeps its old content, which does no harm because the first
    // row of the next batch replaces it.
    auto flush = [&]() {
        if (batchRows == 0)
            return true;
        QStringList names{QStringLiteral("id")};
        for (const QString &name : batchNames)
            names << quoted(name);
        const QString row = QLatin1Char('(') + QStringLiteral("?,").repeated(batchNames.size()) +
                            QLatin1String("?)");
        QString sql = head + names.join(QLatin1Char(',')) + QLatin1String(") VALUES ");
        sql.reserve(sql.size() + batchRows * (row.size() + 1));
        for (int i = 0; i < batchRows; ++i) {
            if (i)
                sql += QLatin1Char(',');
            sql += row;
        }
        // Called before the statement is prepared, so a batch that then fails is observed too.
        observeBatch(batchRows);
        QSqlQuery query(db);
        bool done = query.prepare(sql);
        if (done) {
            // The values lie in one flat list, row after row with the id first, which is the order
            // of the placeholders.
            for (const QVariant &value : qAsConst(batchValues))
                query.addBindValue(value);
            done = query.exec();
        }
        if (!done)
            qWarning("VeSqlUtil::insertRows \"%s\",%s", qPrintable(sql),
                     qPrintable(query.lastError().text()));
        batchRows = 0;
        batchChars = 0;
        batchValues.clear();
        return done;
    };

    for (const QVariant &item : list) {
        const KeptColumns kept = keptColumns(table, item.toMap());
        if (!kept.notInteger.isEmpty()) {
            qWarning("VeSqlUtil::insertRows %s: the value of %s is not an integer; nothing written",
                     qPrintable(table), qPrintable(kept.notInteger));
            ok = false;
            break;
        }
        // One statement holds rows of one column set only.
        if (batchRows > 0 && kept.names != batchNames) {
            if (!(ok = flush()))
                break;
        }
        if (batchRows == 0) {
            batchNames = kept.names;
            // Each row binds its columns and the id. With 99 columns that makes 100 values and a
            // cap of 32766 / 100 = 327 rows; with 10 columns the quotient is 2978 and the 500 rows
            // apply.
            rowCap = qMax(1, qMin(kMaxBatchRows, kMaxBoundValues / (kept.names.size() + 1)));
            // Counted as the statement would read with its values written in
            // as quoted literals: INSERT INTO "t" (id,"a",...) VALUES (1,'x',...),...
            batchChars = head.size() + 2 + QStringLiteral(") VALUES ").size();
            for (const QString &name : batchNames)
                batchChars += 1 + quoted(name).size();
        }
        const int id = lastId(table);
        batchValues << id;
        // Counts the comma between rows, two parentheses and the digits of the id; each value
        // below adds a comma, two quotes and its doubled apostrophes. A first row (12,'it''s')
        // counts 4 for the id and 8 for the text, 12 in all.
        batchChars += (batchRows ? 1 : 0) + 2 + QString::number(id).size();
        for (const QString &text : kept.values) {
            batchValues << boundText(text);
            batchChars += 3 + text.size() + text.count(QLatin1Char('\''));
        }
        ++batchRows;
        // Tested after the row was added, so a batch may pass the character limit by its last row,
        // and a single very long row is still written.
        if (batchChars > kMaxBatchChars || batchRows >= rowCap) {
            if (!(ok = flush()))
                break;
        }
    }
    // Writes the rows left over from the loop; after a failure they are dropped.
    if (ok)
        ok = flush();

    // When ok is false, release() is not called and the destructor of savepoint undoes the batches
    // already written. The ids they took stay used.
    if (!ok || !savepoint.release())
        return -2;
    return 0;
}

void VeSqlUtil::setBatchObserver(BatchObserver observer)
{
    QMutexLocker lock(&g_observerMutex);
    // Replaces the observer for all threads; an empty one turns the calls off.
    g_batchObserver = std::move(observer);
}
