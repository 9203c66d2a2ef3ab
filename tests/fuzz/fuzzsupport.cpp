/*
 * Sets up the process for a fuzz target, splits its input and gives it fingerprints of database
 * tables. init() installs a message handler that fills a shared list, and takeMessages() empties
 * that list, so messages are found there only once init() has run. Broken expectations end in
 * fail(), which prints the reason and aborts.
 */
#include "fuzzsupport.h"

#include "velog.h"
#include "vetestworld.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cstdio>
#include <cstdlib>

namespace {

QStringList s_messages;
bool s_verbose = false;

// Keeps warnings and worse, up to 1000 of them, so that a target that does not call takeMessages()
// cannot grow the list without end; further ones are dropped until it is emptied. A fatal message
// is printed even in quiet mode, then aborts.
void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (s_verbose || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
    if (type != QtDebugMsg && type != QtInfoMsg && s_messages.size() < 1000)
        s_messages << message;
}

} // namespace

void VeFuzz::init()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so that a nested call returns at once instead of making a second world.
    done = true;
    // Kept for the whole process: the fuzzer never returns to main's end.
    static VeTestWorld *world = new VeTestWorld;
    Q_UNUSED(world);
    // Qt reads this when the application object is made, so it must be set earlier.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    s_verbose = !qEnvironmentVariableIsEmpty("VELMORA_FUZZ_VERBOSE");
    // The program's logger installs a handler of its own when it is made:
    // made first, so that this one is the one in use.
    VeLog::instance();
    qInstallMessageHandler(collect);
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
    // hence static.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

QStringList VeFuzz::takeMessages()
{
    QStringList out;
    out.swap(s_messages);
    return out;
}

// N separators give N + 1 parts, and empty parts are kept: an empty input is one empty part, and
// "a\n%%\n" gives "a" and "". A newline that ends one separator cannot start the next, so
// "\n%%\n%%\n" gives "" and "%%\n".
QList<QByteArray> VeFuzz::parts(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    QList<QByteArray> out;
    const QByteArray sep = separator();
    int from = 0;
    for (;;) {
        const int at = input.indexOf(sep, from);
        if (at < 0) {
            out << input.mid(from);
            return out;
        }
        out << input.mid(from, at - from);
        from = at + sep.size();
    }
}

QByteArray VeFuzz::separator()
{
    return QByteArrayLiteral("\n%%\n");
}

QByteArray VeFuzz::tableHash(const QSqlDatabase &db, const QString &table,
                             const QString &condition)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT * FROM \"%1\"").arg(table);
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    // A fixed order makes equal contents hash equally; the table must have a rowid.
    sql += QStringLiteral(" ORDER BY rowid");
    if (!query.exec(sql))
        fail("table readable", table);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (query.next()) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = query.value(i);
            // The leading byte keeps null apart from empty text, and the zero byte after each
            // value keeps "ab", "c" apart from "a", "bc". Values are hashed as text, so the number
            // 1 and the text "1" count as equal.
            hash.addData(value.isNull() ? QByteArrayLiteral("\x01N")
                                        : QByteArrayLiteral("\x02") + value.toString().toUtf8());
            hash.addData("\x00", 1);
        }
        hash.addData("\n", 1);
    }
    return hash.result();
}

QString VeFuzz::integrity(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    // A check that cannot run returns a text other than "ok", so a caller comparing with "ok"
    // notices it too.
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")) || !query.next())
        return QStringLiteral("integrity_check did not run");
    return query.value(0).toString();
}

void VeFuzz::fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz invariant broken: %s %s\n", what, qPrintable(detail));
    std::abort();
}
