/*
 * Forwards picture requests to one shared, replaceable downloader, dropping them silently while
 * none is installed or when the ids fail PictureRules.
 */
#include "downloaderinterface.h"

#include "picturerules.h"

namespace {
DownloaderInterface *installed = nullptr;
}

DownloaderInterface *DownloaderInterface::instance()
{
    return installed;
}

// Stores only the pointer and deletes nothing, so the caller must reset it to null before
// destroying the object.
void DownloaderInterface::setInstance(DownloaderInterface *downloader)
{
    installed = downloader;
}

void DownloaderInterface::requestPicture(const QString &bookId, const QString &krecordId,
                                         int number)
{
    if (installed && PictureRules::acceptIds(bookId, krecordId))
        installed->downLoadImageFileForKrecord(bookId, krecordId, number);
}

void DownloaderInterface::requestPictures(const QString &krecordId)
{
    // The null test comes first, so ids go unchecked when no downloader exists.
    if (installed && PictureRules::isObjectId(krecordId))
        installed->downLoadImageFilesForKrecord(krecordId);
}

void DownloaderInterface::clearQueue()
{
    if (installed)
        installed->clearWaiting();
}
