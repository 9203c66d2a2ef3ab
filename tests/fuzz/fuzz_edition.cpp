// The stand-in server's edition reader: any edition.json and CSV files give
// an edition or a clear error, and the CSV reader gives back what it read.
//
// Input: edition.json, then (after each "\n%%\n") a CSV file whose first line
// is its name.
#include "fuzzsupport.h"

#include "vesyncedition.h"
#include "vetestworld.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Without quotes and carriage returns a CSV text is its non-empty lines split
// at every comma: the reader must agree.
void checkCsv(const QString &text)
{
    const QList<QStringList> rows = VeSyncEdition::parseCsv(text);
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\r')))
        return;
    QList<QStringList> expected;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            expected << line.split(QLatin1Char(','));
    }
    VE_FUZZ_CHECK(rows == expected, text.left(200));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VeFuzz::init();
    const QString folder = VeTestWorld::instance()->tempDir() + QStringLiteral("/edition");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    const QList<QByteArray> parts = VeFuzz::parts(data, size);
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    for (int i = 0; i < parts.size(); ++i) {
        QByteArray content = parts.at(i);
        QString name = QStringLiteral("edition.json");
        if (i > 0) {
            const int end = content.indexOf('\n');
            name = QString::fromUtf8(content.left(end < 0 ? content.size() : end)).trimmed();
            content = end < 0 ? QByteArray() : content.mid(end + 1);
            if (!safeName.match(name).hasMatch() || name.startsWith(QLatin1Char('.')))
                name = QStringLiteral("part%1.csv").arg(i);
            checkCsv(QString::fromUtf8(content));
        }
        QFile file(folder + QLatin1Char('/') + name);
        VE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), name);
        file.write(content);
    }

    VeSyncEdition edition;
    QString error;
    const bool loaded = edition.load(folder, &error);
    VE_FUZZ_CHECK(loaded || !error.isEmpty(), QStringLiteral("a refusal without a reason"));
    return 0;
}
