#pragma once

#include <QString>

// What the study engine asks of the fetcher of krecord pictures and voice
// files. The fetcher itself lives with the network code; it installs itself
// here when it is created, so the engine neither links nor starts it. Without
// an installed fetcher nothing is prefetched.
class DownloaderInterface
{
public:
    virtual ~DownloaderInterface() = default;

    // Empties the queue of waiting downloads; the one in flight goes on.
    virtual void clearWaiting() = 0;
    // Picture `number` of a krecord of the book.
    virtual void downLoadImageFileForKrecord(const QString &bookId, const QString &krecordId,
                                             int number) = 0;
    // Every picture of a picture krecord.
    virtual void downLoadImageFilesForKrecord(const QString &krecordId) = 0;
    // The pronunciation file: the server's voice file, or with `tts` the
    // text-to-speech service's.
    virtual void downLoadAudioFileForKrecord(const QString &krecordId, bool tts) = 0;

    // The installed fetcher, or nullptr.
    static DownloaderInterface *instance();
    // Installs (or with nullptr removes) the fetcher; the caller keeps
    // ownership and removes it before it is destroyed.
    static void setInstance(DownloaderInterface *downloader);

    // The picture calls of the study code: they reach the installed fetcher only with
    // ids in the object-id form (a book id and a krecord object id become
    // parts of a file path there), and go nowhere without a fetcher. Results
    // arrive through MediaRelay::downLoadFininshed.
    static void requestPicture(const QString &bookId, const QString &krecordId, int number);
    static void requestPictures(const QString &krecordId);
    static void clearQueue();
};
