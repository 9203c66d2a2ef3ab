#pragma once

#include "speakerinterface.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

#include <phonon/phononnamespace.h>

class VeSoundPlayer;

// Plays the pronunciation of krecords. A krecord's voice file is looked up
// in the voice folders and played; a missing file is asked of the Downloader
// and played when it arrives. Only the latest request counts: a new one throws
// away those still waiting, and it starts 400 ms after a sound that is
// playing has stopped.
//
// The singleton installs itself as the panels' speaker when it is made and
// removes itself before it goes (destroyInstance()).
class Speaker : public QObject, public SpeakerInterface
{
    Q_OBJECT
public:
    // Makes the sound player at the first playback; the player is a child of
    // the owner given. The program plays through Phonon.
    using PlayerFactory = std::function<VeSoundPlayer *(QObject *owner)>;

    static constexpr int kPauseMs = 400;

    static Speaker *instance();
    static void destroyInstance();
    // Tests put their own player in place of Phonon's; an empty factory
    // restores it. Takes effect at the next first playback.
    static void setPlayerFactory(PlayerFactory factory);

    QString currentId() const { return m_current; }
    QList<QPair<QString, int>> waitingRequests() const { return m_waiting; }
    VeSoundPlayer *player() const { return m_player; }

    QString localPathFromId(const QString &krecordId) const;

public slots:
    void speakForMe(const QString &krecordId, int n) override;
    void cancelSpeakForMe(const QString &krecordId, int n) override;
    void soundSourceArrived(const QString &krecordId, int index, bool ok);
    void prepareGainSoundSource(const QString &krecordId);
    void clearWaiting() override;

private slots:
    void speaked();
    void stateChanged(Phonon::State newState, Phonon::State oldState);
    void speak();

private:
    Speaker();
    ~Speaker() override;

    void initPhononObject();
    void soundEnded();

    QList<QPair<QString, int>> m_waiting;
    QString m_current;
    VeSoundPlayer *m_player = nullptr;
};
