#pragma once

// What the picture tests share: picture krecords in the panel world, picture
// files written into the book folders, a recording downloader, and a
// thumbnail maker that answers from a thread of its own.

#include "panelfixture.h"

#include "imagetrimmerinterface.h"
#include "mediarelay.h"
#include "picturerules.h"
#include "recordingdownloader.h"
#include "uxskinitemmodel.h"
#include "vebuiltskin.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QThread>

namespace PictureFixture {

using LearnFixture::book;
using LearnFixture::krecordId;

enum : int {
    kPictureBook = 44,
    kTwoPictures = 440,   // "1(640x480),2(320x200)"
    kThreePictures = 441, // "1(100x50),2(1000x500),3(500x1000)"
    kNoPictures = 442,    // empty picture list
    kHighNumbers = 443,   // "3(640x480),4(320x200)": numbers above the count
};

inline QString pictureBook()
{
    return book(kPictureBook);
}

inline void pictureWorld()
{
    LearnFixture::addPanelBook(kPictureBook, LearnFixture::kSilentKbase, QStringLiteral("Shapes"),
                               QString(), QString());
    const struct
    {
        int id;
        const char *answer;
        const char *list;
    } rows[] = {{kTwoPictures, "Red circle", "1(640x480),2(320x200)"},
                {kThreePictures, "Blue square", "1(100x50),2(1000x500),3(500x1000)"},
                {kNoPictures, "Nothing", ""},
                {kHighNumbers, "Green star", "3(640x480),4(320x200)"}};
    for (const auto &r : rows)
        LearnFixture::addKrecord({r.id, kPictureBook, LearnFixture::kSilentKbase, r.id - 439,
                                  QStringLiteral("picture"), QLatin1String(r.answer), 1, QString(),
                                  QStringLiteral("Drawn<br>by hand"), QLatin1String(r.list)});
}

// A picture of this size in a colour, drawn with its number so that tests
// and screenshots can tell pictures apart.
inline QImage picture(const QSize &size, const QColor &colour, int number)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    const int d = qMin(size.width(), size.height()) * 3 / 4;
    p.drawEllipse(QRect((size.width() - d) / 2, (size.height() - d) / 2, d, d));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(qMax(8, d / 3));
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(number));
    return img;
}

// Writes picture `number` (kind 1) or its thumbnail (kind 0) of a krecord
// below the book folder `folder` (0 the write folder, 1 the second read
// folder); returns the path.
inline QString writePicture(int krecord, int number, int kind = PictureRules::Picture,
                            int folder = 0, const QSize &size = QSize(320, 200),
                            const QColor &colour = QColor("#d9534f"))
{
    const QString relative =
        PictureRules::relativePath(pictureBook(), krecordId(krecord), number, kind);
    const QString base = AppPref::instance()->bookDirForRead().at(folder);
    const QString path = base + relative;
    QDir().mkpath(QFileInfo(path).path());
    picture(kind == PictureRules::Thumbnail ? QSize(size.width() * 60 / size.height(), 60) : size,
            colour, number)
        .save(path, "JPG");
    return path;
}

// Removes every picture file of the test world's book folders.
inline void clearPictures()
{
    for (const QString &dir : AppPref::instance()->bookDirForRead())
        QDir(dir).removeRecursively();
}

// A thumbnail maker that records its jobs and, on finish(), makes them on a
// thread of its own and reports each through the relay from there.
class ThreadedTrimmer : public ImageTrimmerInterface
{
public:
    ThreadedTrimmer() { ImageTrimmerInterface::setInstance(this); }
    ~ThreadedTrimmer() override { ImageTrimmerInterface::setInstance(nullptr); }

    struct Job
    {
        QString ori, product, kid;
        int index;
    };

    void FeesIn(const QString &ori, const QString &product, const QString &kid, int index) override
    {
        QMutexLocker lock(&mutex);
        jobs.append({ori, product, kid, index});
        calls << QStringLiteral("job %1 %2").arg(kid).arg(index);
    }
    void start() override
    {
        calls << QStringLiteral("start");
        running = true;
    }
    bool isRunning() const override { return running; }

    // Makes every queued job on a worker thread (a 60-pixel-high copy) and
    // reports it from there; returns when the thread is done.
    void finish()
    {
        QVector<Job> todo;
        {
            QMutexLocker lock(&mutex);
            todo.swap(jobs);
        }
        QThread *worker = QThread::create([todo] {
            for (const Job &j : todo) {
                const QImage img = PictureRules::loadImage(j.ori);
                if (!img.isNull()) {
                    QDir().mkpath(QFileInfo(j.product).path());
                    img.scaledToHeight(60, Qt::SmoothTransformation).save(j.product, "JPG");
                }
                MediaRelay::instance()->reportCrop(j.ori, j.product, j.kid, j.index);
            }
        });
        worker->start();
        worker->wait();
        delete worker;
        running = false;
    }

    QMutex mutex;
    QVector<Job> jobs;
    QStringList calls;
    bool running = false;
};

#ifdef VELMORA_OUTPUT_DIR
// The skins built beside the programs, with the default one current.
inline bool useBuiltSkin(const QString &folder = QStringLiteral("default"))
{
    return veUseBuiltSkin(folder);
}

// The fixture database with the panel and picture krecords, the default
// skin current.
inline bool openWorld()
{
    if (!LearnFixture::open())
        return false;
    LearnFixture::panelWorld();
    pictureWorld();
    return useBuiltSkin();
}
#endif

} // namespace PictureFixture
