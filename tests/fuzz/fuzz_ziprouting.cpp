// Zip-entry routing: an archive from the server is unpacked into the book and
// app-picture folders and its data entries are read as JSON, as a sync job
// does. Whatever the archive, nothing is written outside those folders, no
// link is made, and a refused archive writes nothing at all, not even an
// empty folder.
//
// Input: the archive's bytes.
#include "fuzzsupport.h"

#include "apppref.h"
#include "vememsync.h"
#include "vetestworld.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

namespace {

// Every path below the root, links not followed.
QSet<QString> tree(const QString &root)
{
    QSet<QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path);
        VE_FUZZ_CHECK(!QFileInfo(path).isSymLink(), path);
    }
    return out;
}

bool below(const QString &path, const QString &folder)
{
    return path.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VeFuzz::init();
    static VeMemSync *job = [] {
        VeTestWorld *world = VeTestWorld::instance();
        AppPref::instance()->setFolderOverride(world->newFolder(QStringLiteral("data")),
                                               world->newFolder(QStringLiteral("program")));
        return new VeMemSync;
    }();
    const QString root = VeTestWorld::instance()->root();
    const QString books = QDir::cleanPath(job->bookDirForWrite());
    const QString apps = QDir::cleanPath(job->appImgDirForWrite());
    VE_FUZZ_CHECK(below(books, root) && below(apps, root), books + QLatin1Char(' ') + apps);
    QDir(books).removeRecursively();
    QDir(apps).removeRecursively();
    QDir().mkpath(books);
    QDir().mkpath(apps);

    const QString archive = VeTestWorld::instance()->tempDir() + QStringLiteral("/fuzz.zip");
    {
        QFile file(archive);
        VE_FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), archive);
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QSet<QString> before = tree(root);
    QList<QByteArray> entries;
    const bool unpacked = job->unzipFile(archive, entries, true);
    for (const QByteArray &entry : qAsConst(entries))
        QJsonDocument::fromJson(entry).toVariant();

    const QSet<QString> after = tree(root);
    for (const QString &path : after) {
        if (before.contains(path))
            continue;
        VE_FUZZ_CHECK(unpacked, QStringLiteral("a refused archive wrote ") + path);
        VE_FUZZ_CHECK(below(path, books) || below(path, apps), path);
    }
    return 0;
}
