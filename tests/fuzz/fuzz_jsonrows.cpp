// The JSON row writers: dataForSync over rows of any text, numbers, NULLs and
// blobs writes JSON that parses and gives the values back; updateRow,
// updateRows and insertRows fed any JSON write only columns of the table and
// never fail on an SQL syntax error made from a value.
//
// Input: the JSON records for the writers; after "\n%%\n", the values of the
// rows for dataForSync, separated by tabs, four to a row, each led by its
// kind ('n' NULL, 'i' integer, 'r' real, 'b' blob, anything else text).
#include "fuzzdatabase.h"
#include "fuzzsupport.h"

#include "vedatabase.h"
#include "vejson.h"
#include "vesqlutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

const char *const kTables[] = {"books", "kbases", "mems", "allmemstats", "userinfos", "favbooks"};

// Reads the columns from the live connection, so comparing two calls shows whether a writer
// changed the table's structure.
QStringList columnsOf(const QString &table)
{
    QStringList names;
    const QSqlRecord record = VeDatabase::database().record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// Takes the messages collected so far and fails on those that show a value or key ended up as SQL
// text. Other database errors, such as a broken constraint, are accepted, because arbitrary
// records may well cause them.
void checkMessages(const QString &what)
{
    for (const QString &message : VeFuzz::takeMessages()) {
        const bool syntax = message.contains(QLatin1String("syntax error")) ||
                            message.contains(QLatin1String("unrecognized token")) ||
                            message.contains(QLatin1String("no such column")) ||
                            message.contains(QLatin1String("has no column named"));
        VE_FUZZ_CHECK(!syntax, what + QLatin1String(": ") + message);
    }
}

void writeRecords(const QByteArray &json)
{
    const QVariant records = VeJson::parse(json).toVariant();
    VeDatabase *db = VeDatabase::instance();
    for (const char *name : kTables) {
        const QString table = QLatin1String(name);
        const QStringList before = columnsOf(table);
        // Each table gets its own transaction, rolled back at the end, so the next table starts
        // from the same data.
        VE_FUZZ_CHECK(db->transaction(), table);
        VeSqlUtil::updateRows(table, records);
        checkMessages(table + QLatin1String(" updateRows"));
        // updateRow() takes a single map, so it runs only when the input is a JSON object; the
        // other two writers get whatever was parsed.
        if (records.type() == QVariant::Map) {
            VeSqlUtil::updateRow(table, records.toMap());
            checkMessages(table + QLatin1String(" updateRow"));
        }
        VeSqlUtil::insertRows(table, records);
        checkMessages(table + QLatin1String(" insertRows"));
        VE_FUZZ_CHECK(columnsOf(table) == before, table);
        // Checked before the rollback, while the writers' changes are still in place.
        const QString integrity = VeFuzz::integrity(VeDatabase::database());
        VE_FUZZ_CHECK(integrity == QLatin1String("ok"), integrity);
        VE_FUZZ_CHECK(db->rollback(), table);
        VeSqlUtil::clearLastIds();
    }
}

// Turns one field into a bound value by its first byte: "i42" gives 42 and "r1.5" gives 1.5. Plain
// text keeps its first letter, so "hello" stays whole, but "note" becomes NULL. An empty field is
// NULL too, and "ix" gives 0 because the number does not parse.
QVariant valueOf(const QByteArray &field)
{
    const char kind = field.isEmpty() ? 'n' : field.at(0);
    const QByteArray rest = field.mid(1);
    switch (kind) {
    case 'n':
        return QVariant(QVariant::String);
    case 'i':
        return rest.toLongLong();
    case 'r':
        return rest.toDouble();
    case 'b':
        return rest;
    default:
        return QString::fromUtf8(field);
    }
}

void checkValue(const QVariant &stored, const QJsonValue &written)
{
    if (stored.isNull()) {
        // A NULL has to be written as an empty string. The default "x" comes back for anything
        // that is not a string, so a JSON null or a missing key fails here.
        VE_FUZZ_CHECK(written.toString(QStringLiteral("x")).isEmpty(), QString());
        return;
    }
    switch (stored.userType()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        // Both sides are compared as doubles, so integers beyond 2^53 are rounded alike:
        // 9007199254740993 is compared as 9007199254740992.
        VE_FUZZ_CHECK(written.isDouble() && written.toDouble() == double(stored.toLongLong()),
                      stored.toString());
        break;
    case QMetaType::Double: {
        const double d = stored.toDouble();
        // JSON has no way to write infinity, so a field such as "rinf" must come out as null.
        if (std::isfinite(d))
            VE_FUZZ_CHECK(written.isDouble() && written.toDouble() == d, stored.toString());
        else
            VE_FUZZ_CHECK(written.isNull(), stored.toString());
        break;
    }
    case QMetaType::QByteArray:
        VE_FUZZ_CHECK(written.toString() == QString::fromUtf8(stored.toByteArray()),
                      stored.toString());
        break;
    default:
        // The trip through UTF-8 replaces lone surrogates in the expected text, as they have no
        // valid UTF-8 form.
        VE_FUZZ_CHECK(written.toString() == QString::fromUtf8(stored.toString().toUtf8()),
                      stored.toString());
    }
}

void writeUpload(const QByteArray &values)
{
    QSqlQuery query(VeDatabase::database());
    // The columns have no declared type, so SQLite keeps each value's own kind. The name with a
    // space tests a key that is not a plain identifier.
    VE_FUZZ_CHECK(query.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS fuzz_rows "
                                            "(a, b, c, \"d e\")")),
                  QString());
    // The temporary table lasts as long as the connection, so rows of an earlier input are removed
    // first.
    VE_FUZZ_CHECK(query.exec(QStringLiteral("DELETE FROM fuzz_rows")), QString());
    const QList<QByteArray> fields = values.split('\t');
    QSqlQuery insert(VeDatabase::database());
    insert.prepare(QStringLiteral("INSERT INTO fuzz_rows VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < fields.size(); i += 4) {
        // Fields past the end read as empty and become NULL: five fields give two rows, the second
        // with one value and three NULLs.
        for (int c = 0; c < 4; ++c)
            insert.bindValue(c, valueOf(fields.value(i + c)));
        VE_FUZZ_CHECK(insert.exec(), QString());
    }
    const QByteArray json =
        VeSqlUtil::dataForSync(QStringLiteral("SELECT * FROM fuzz_rows ORDER BY rowid"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    VE_FUZZ_CHECK(error.error == QJsonParseError::NoError, error.errorString());
    const QJsonArray rows = doc.array();

    QSqlQuery read(VeDatabase::database());
    // Same query and order as the one given to dataForSync(), so row n here matches array element
    // n.
    VE_FUZZ_CHECK(read.exec(QStringLiteral("SELECT * FROM fuzz_rows ORDER BY rowid")), QString());
    int row = 0;
    while (read.next()) {
        const QJsonObject object = rows.at(row++).toObject();
        // QJsonObject returns its keys sorted, so the expected list is sorted as well. If the
        // array is too short, the object is empty and this check fails; an array that is too long
        // is caught after the loop.
        VE_FUZZ_CHECK(object.keys() == (QStringList{"a", "b", "c", "d e"}), QString());
        checkValue(read.value(0), object.value(QLatin1String("a")));
        checkValue(read.value(1), object.value(QLatin1String("b")));
        checkValue(read.value(2), object.value(QLatin1String("c")));
        checkValue(read.value(3), object.value(QLatin1String("d e")));
    }
    VE_FUZZ_CHECK(row == rows.size(), QString::number(rows.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VeFuzz::openFixtureDatabase();
    const QList<QByteArray> parts = VeFuzz::parts(data, size);
    // Drops messages left from opening the database, so that checkMessages() sees only those of
    // the writers.
    VeFuzz::takeMessages();
    writeRecords(parts.value(0));
    if (parts.size() > 1)
        writeUpload(parts.at(1));
    return 0;
}
