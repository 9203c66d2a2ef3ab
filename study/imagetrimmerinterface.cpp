/*
 * Keeps the one installed thumbnail maker and turns a krecord's picture into a job for it.
 * Queueing and starting are separate calls, so several jobs can be queued before one start.
 */
#include "imagetrimmerinterface.h"

#include "picturerules.h"

namespace {
ImageTrimmerInterface *installed = nullptr;
}

ImageTrimmerInterface *ImageTrimmerInterface::instance()
{
    return installed;
}

void ImageTrimmerInterface::setInstance(ImageTrimmerInterface *trimmer)
{
    installed = trimmer;
}

bool ImageTrimmerInterface::queueThumbnail(const QString &bookId, const QString &objectId,
                                           int number)
{
    using namespace PictureRules;
    // Without a maker the test ends here, before acceptIds() can log the pair.
    if (!installed || !acceptIds(bookId, objectId))
        return false;
    const QString picture = readPath(bookId, objectId, number, Picture);
    const QString thumbnail = writePath(bookId, objectId, number, Thumbnail);
    if (picture.isEmpty() || thumbnail.isEmpty())
        return false;
    installed->FeesIn(picture, thumbnail, objectId, number);
    return true;
}

void ImageTrimmerInterface::startWhenIdle()
{
    if (installed && !installed->isRunning())
        installed->start();
}
