#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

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
    // The first-sync bulk insert of a sync text section (names first): the
    // number of rows written, negated when a row failed. A malformed line or a
    // name that is not a column of the table writes nothing and gives -1.
    static int insertRow(const QString &table, const QStringList &lines);
    // Decodes the escapes of a first-sync `memo` value.
    static QString decodeMemo(const QString &memo);

    // The upload JSON of a SELECT statement (values bound to its placeholders):
    // one object per row, members sorted by name, NULL as "". No row, or a
    // failed statement, gives an empty byte array.
    static QByteArray dataForSync(const QString &query,
                                  const QVariantList &values = QVariantList());

    // Tests watch the batches of insertRows: called with the row count of each
    // statement before it runs.
    using BatchObserver = std::function<void(int rows)>;
    static void setBatchObserver(BatchObserver observer);
};
