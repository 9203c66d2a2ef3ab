// The skin loader: "/*<--" ... "-->*/" header blocks, key/value lines and
// include lines of style sheets that include each other. Whatever the files,
// loading ends, the built sheet stays within a bound of what was read, and
// every property read has a key.
//
// Input: the files a.css, b.css, ... of one skin folder, separated by
// "\n%%\n"; a.css is loaded.
#include "fuzzsupport.h"

#include "uxskin.h"
#include "vetestworld.h"

#include <QDir>
#include <QFile>

namespace {

const int kMaxFiles = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VeFuzz::init();
    const QString folder = VeTestWorld::instance()->tempDir() + QStringLiteral("/skins/fuzz");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/common"));

    const QList<QByteArray> files = VeFuzz::parts(data, size);
    int largest = 0;
    for (int i = 0; i < files.size() && i < kMaxFiles; ++i) {
        // The last file lies in a sub-folder, so relative includes go both ways.
        const QString name = i == kMaxFiles - 1 ? QStringLiteral("common/h.css")
                                                : QStringLiteral("%1.css").arg(QChar('a' + i));
        QFile file(folder + QLatin1Char('/') + name);
        VE_FUZZ_CHECK(file.open(QIODevice::WriteOnly), name);
        file.write(files.at(i));
        largest = qMax(largest, files.at(i).size());
    }

    UxSkin skin(folder);
    const QString sheet = skin.loadCss(folder + QStringLiteral("/a.css"));
    // Each file read gives at most its own text with line ends and resolved
    // paths; the loader reads a bounded number of files per sheet.
    const qint64 bound = qint64(UxSkin::maxIncludedFiles()) * (qint64(largest) * 64 + 4096);
    VE_FUZZ_CHECK(sheet.size() <= bound, QString::number(sheet.size()));

    const QMap<QString, QString> properties = skin.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        VE_FUZZ_CHECK(!it.key().isEmpty() && !it.key().contains(QLatin1Char('=')), it.key());
        VE_FUZZ_CHECK(skin.property(it.key()) == it.value(), it.key());
    }
    return 0;
}
