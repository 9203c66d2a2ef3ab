#pragma once

#include <QObject>
#include <QString>

// The results of the picture and voice fetcher and of the thumbnail maker,
// carried on the GUI thread. The media code reports through it whatever
// thread it runs on; widgets connect to it once, whether or not the media
// code exists yet, so a viewer made before the fetcher still hears results.
class MediaRelay : public QObject
{
    Q_OBJECT
public:
    // The process-wide relay, living on the application's thread.
    static MediaRelay *instance();

    // A fetch ended: `index` is the picture number, -1 for a voice file;
    // `available` is true when the file is stored. Delivered at once on the
    // GUI thread, queued from any other.
    void reportDownload(const QString &krecordId, int index, bool available);
    // A thumbnail job ended (whether or not a thumbnail was written); always
    // delivered queued on the GUI thread.
    void reportCrop(const QString &oriPath, const QString &productPath, const QString &kid,
                    int index);

signals:
    void downLoadFininshed(const QString &krecordId, int index, bool available);
    void imageCropFinished(const QString &oriPath, const QString &productPath, const QString &kid,
                           int index);

private:
    MediaRelay();
};
