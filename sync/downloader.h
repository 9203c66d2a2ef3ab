#pragma once

#include "downloaderinterface.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

struct VeKrecord;

// Fetches the pictures of picture krecords and the pronunciation files of
// krecords on demand. It never talks to the network itself: every file goes
// to the download queue of the session controller, whose answers are matched
// by URL. Pictures come one at a time and further picture requests wait;
// voices start at once. A voice the server cannot give is asked of the
// text-to-speech service when one is set. Every request ends with one
// downLoadFininshed(krecord id, index, ok), index -1 for a voice, on the GUI
// thread.
//
// The singleton installs itself as the study engine's downloader when it is
// made and removes itself before it goes (release()); its answers also reach
// the GUI-thread MediaRelay. Pictures are named and read by PictureRules.
class Downloader : public QObject, public DownloaderInterface
{
    Q_OBJECT
public:
    struct DownloadInfo
    {
        QString bookId;       // the picture's book folder, in waiting entries
        QString krecordId;    // the krecord's object id
        int index = -1;       // the picture number; -1 for a voice
        qint64 startTime = 0; // when it was handed over (program clock, ms)
    };

    // While this many downloads (pictures and voices) are in flight, picture
    // requests wait.
    static constexpr int kLimit = 1;
    // A voice in flight for longer may be asked again.
    static constexpr qint64 kVoiceRetryMs = 10000;

    static Downloader *instance();
    // Removes the installed downloader and deletes it; harmless when none exists.
    static void release();

    // The server address of picture n of a krecord and the file it is kept in.
    static QString subImgUrlForKrecord(const QString &bookId, const QString &krecordId, int n);
    static QString subImgLocalPathForKrecord(const QString &bookId, const QString &krecordId,
                                             int n);
    // The voice path of a krecord: the server path below "/books/voices/" that
    // also names its file below the voice folders; empty when it has none.
    static QString voicePath(const VeKrecord &krecord);

    QMap<QString, DownloadInfo> inFlight() const { return m_inFlight; }
    QVector<DownloadInfo> waiting() const { return m_waiting; }

signals:
    void downLoadFininshed(QString krecordId, int index, bool available);

public slots:
    void downLoadImageFileForKrecord(const QString &bookId, const QString &krecordId,
                                     int n) override;
    void downLoadImageFilesForKrecord(const QString &krecordId) override;
    void downLoadAudioFileForKrecord(const QString &krecordId, bool useSpeechService) override;
    void clearWaiting() override;

private slots:
    void downLoadSucess(const QString &url);
    void downLoadFailed(const QString &url);
    void downLoadNextFile();

private:
    Downloader();
    ~Downloader() override;

    // Reports a stored picture or hands it over; true when it was reported at once.
    bool requestPicture(const DownloadInfo &info);
    void queuePicture(const DownloadInfo &info);
    // Takes the answered URL out of flight; false when it is not in flight.
    bool takeInFlight(const QString &url, DownloadInfo *info, bool *speech);
    void handOver(const QString &url, const QString &localPath, const QString &krecordId,
                  int index);
    static QString withDomain(const QString &domain, const QString &path);

    QMap<QString, DownloadInfo> m_inFlight;
    QVector<DownloadInfo> m_waiting;
    // The URLs in flight that ask the text-to-speech service.
    QSet<QString> m_speechUrls;
};
