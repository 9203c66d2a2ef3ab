#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class QSqlError;

// Generic row and id functions shared by every table class: object ids and the
// times they carry, local ids, the server's records and sync text lines written
// into any table, and the upload JSON of a query.
//
// All statements run on the calling thread's connection (VeDatabase::database()).
// Table arguments are names the caller writes as constants; column names coming
// with a record are checked against the table and written as quoted identifiers,
// and every value is bound, never pasted into the SQL text.
class VeSqlUtil
{
public:
    VeSqlUtil() = delete;

    // Object ids: 24 lower-case hexadecimal digits of 12 bytes: creation time
    // (seconds, most significant byte first), five bytes fixed for this run of
    // the program, and the low 24 bits of a counter.
    static QString newMongoId();
    // Seconds of the first eight digits; 0 unless the text is 24 characters long.
    static int timestamp(const QString &mongoId);
    // The "sec" member of a server date value; 0 for anything else.
    static uint timestampFromMongoDate(const QVariant &value);
    // The "$id" member of a server object-id value; empty for anything else.
    static QString mongoId(const QVariant &value);
    // Whether the text has the form of an object id (24 hexadecimal digits).
    // An id from outside becomes part of a file name or an address only
    // after this check.
    static bool isObjectId(const QString &id);

    // `_id` of the first row whose column equals the local id; empty when none.
    static QString id2MongoId(int id, const QString &table, const QString &column);
    // `id` of the first row whose `_id` equals the object id; 0 when none.
    static int mongoId2Id(const QString &mongoId, const QString &table);
    // The greatest value of the column (0 for an empty table or a failure).
    static uint lastModified(const QString &table, const QString &column);
    // The next free local id of the table; every call hands out a new one.
    // Table names compare without regard to case.
    static int lastId(const QString &table);
    // Forgets the handed-out local ids; the database calls it whenever its
    // file is (re)opened, so that ids continue from the new file's rows.
    static void clearLastIds();

    // The clocks rows are stamped with: now shifted by the server time difference.
    static QDateTime adjustedNowUtc();
    static QDateTime adjustedNow();
    // The local offset from UTC in whole hours.
    static int timeZone();

    // The column text of a server value.
    static QString fieldValue(const QVariant &value, const QString &column, const QString &table);
    // Doubles every single quote.
    static QString escapeString(const QString &text);

    // Writes one server record: updates the row the condition selects (its
    // "?" placeholders bound to conditionValues in order; by default the row
    // whose `_id` is the record's object id), else inserts it with a new local
    // id. Returns 0, -2 (write failed) or -3 (lookup failed). The condition is
    // SQL text the caller writes; values only ever go in as placeholders.
    static int updateRow(const QString &table, const QMap<QString, QVariant> &record,
                         const QString &condition = QString(),
                         const QVariantList &conditionValues = QVariantList());
    // Inserts the record as a new row with a new local id; 0 or -2.
    static int insertRow(const QString &table, const QMap<QString, QVariant> &record);
    // updateRow for every record of the list; 0 when all were written, else
    // minus the number of records that failed.
    static int updateRows(const QString &table, const QVariant &records);
    // Inserts every record with a new local id in batched statements; 0 or -2.
    // On failure nothing of the call stays written.
    static int insertRows(const QString &table, const QVariant &records);

    // The record of one sync text line (empty when the count of values differs
    // from the count of names, or for an empty line).
    static QMap<QString, QVariant> data(const QString &line, const QStringList &fields);
    // Whether every line of a sync text section (names first) has as many
    // values as names; a final empty line is allowed.
    static bool isWellFormedSection(const QStringList &lines);
    // Why a sync text section (names first) cannot be written into the
    // table: a name given twice, a line whose count of values differs from
    // the count of names, or a value of an integer column that is not an
    // integer in range. Empty when the section is well formed.
    static QString sectionFault(const QString &table, const QStringList &lines);
    // The first-sync bulk insert of a sync text section (names first), whole
    // or not at all: the number of rows written. A malformed section (see
    // sectionFault) or a name that is not a column of the table gives -1, a
    // row that fails minus the number of rows; nothing is written then.
    // Every row gets `sync` 1 (when the table has the column), whatever the
    // section says: it is the server's.
    static int insertRow(const QString &table, const QStringList &lines);
    // Decodes the escapes of a first-sync `memo` value.
    static QString decodeMemo(const QString &memo);

    // The upload JSON of a SELECT statement (values bound to its placeholders):
    // one object per row, members sorted by name, NULL as "". No row, or a
    // failed statement, gives an empty byte array.
    static QByteArray dataForSync(const QString &query,
                                  const QVariantList &values = QVariantList());

    // Failures of the database itself, as opposed to failures caused by the
    // values written (a constraint): the file cannot be written (read-only,
    // full, an I/O error, gone, not a database, corrupt) or stayed busy past
    // the timeout. Takes an SQLite result code, primary or extended.
    static bool isDatabaseFailure(int sqliteCode);
    static bool isDatabaseFailure(const QSqlError &error);
    // Writers report their failed statements here; a unit of work that must
    // not go on after a failure of the database (a study page) asks, on the
    // same thread, whether one was reported since it last asked.
    static void noteSqlError(int sqliteCode);
    static void noteSqlError(const QSqlError &error);
    static bool takeDatabaseFailure();

    // Tests watch the batches of insertRows: called with the row count of each
    // statement before it runs.
    using BatchObserver = std::function<void(int rows)>;
    static void setBatchObserver(BatchObserver observer);
};
