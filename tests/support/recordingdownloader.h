#pragma once

#include "downloaderinterface.h"

#include <QStringList>

// A media fetcher that records what it is asked, as short texts in order;
// it is the installed fetcher while it lives.
class RecordingDownloader : public DownloaderInterface
{
public:
    RecordingDownloader() { DownloaderInterface::setInstance(this); }
    ~RecordingDownloader() override
    {
        if (DownloaderInterface::instance() == this)
            DownloaderInterface::setInstance(nullptr);
    }

    void clearWaiting() override { calls << QStringLiteral("clear"); }
    void downLoadImageFileForKrecord(const QString &bookId, const QString &krecordId,
                                     int number) override
    {
        calls << QStringLiteral("image %1 %2 %3").arg(bookId, krecordId).arg(number);
    }
    void downLoadImageFilesForKrecord(const QString &krecordId) override
    {
        calls << QStringLiteral("images ") + krecordId;
    }
    void downLoadAudioFileForKrecord(const QString &krecordId, bool tts) override
    {
        calls << QStringLiteral("audio %1 %2").arg(krecordId).arg(tts);
    }
    // The calls other than "clear".
    QStringList requests() const
    {
        QStringList out = calls;
        out.removeAll(QStringLiteral("clear"));
        return out;
    }

    QStringList calls;
};
