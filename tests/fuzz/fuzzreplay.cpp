// main() of a fuzz target in the ordinary build: every file of the folders
// (or the files) named on the command line goes once through the target's
// entry function, in name order. A broken invariant aborts, as under the
// fuzzer; a folder that does not exist is skipped, an empty run fails.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    // Every name is taken before the first input runs: a target may change
    // the working folder.
    QStringList all;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo where(QString::fromLocal8Bit(argv[i]));
        if (where.isDir()) {
            const QDir dir(where.absoluteFilePath());
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                all << dir.absoluteFilePath(name);
        } else if (where.isFile()) {
            all << where.absoluteFilePath();
        }
    }
    int replayed = 0;
    for (const QString &path : qAsConst(all)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray input = file.readAll();
        std::fprintf(stderr, "replay %s (%d bytes)\n", qPrintable(path), int(input.size()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                               size_t(input.size()));
        ++replayed;
    }
    std::fprintf(stderr, "%d inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
