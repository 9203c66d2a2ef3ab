#pragma once

#include <QString>

// What the picture widgets ask of the thumbnail maker, which lives with the
// media code and installs itself here when it is created. It reports each
// finished job through MediaRelay::reportCrop. Without an installed maker no
// thumbnail is made.
class ImageTrimmerInterface
{
public:
    virtual ~ImageTrimmerInterface() = default;

    // Queues one job: the picture, the thumbnail file to write, the caller's
    // key and picture number (both handed back with the result). Safe while
    // the maker runs.
    virtual void FeesIn(const QString &oriPath, const QString &productPath, const QString &kid,
                        int index) = 0;
    // Starts working through the queue; callers test isRunning() first.
    virtual void start() = 0;
    virtual bool isRunning() const = 0;

    // The installed maker, or nullptr.
    static ImageTrimmerInterface *instance();
    // Installs (or with nullptr removes) the maker; the caller keeps
    // ownership and removes it before it is destroyed.
    static void setInstance(ImageTrimmerInterface *trimmer);

    // Queues the thumbnail of picture `number` of a krecord (its picture read
    // by the path rule, the thumbnail written below the write book folder);
    // nothing for ids that are no object ids, a missing picture, or without
    // a maker. True when a job was queued.
    static bool queueThumbnail(const QString &bookId, const QString &objectId, int number);
    // Starts the installed maker unless it runs.
    static void startWhenIdle();
};
