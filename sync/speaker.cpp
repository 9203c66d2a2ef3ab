#include "speaker.h"

#include "apppref.h"
#include "downloader.h"
#include "picturerules.h"
#include "vekrecords.h"
#include "vephononplayer.h"

#include <QTimer>

namespace {
Speaker *theSpeaker = nullptr;

Speaker::PlayerFactory &playerFactory()
{
    static Speaker::PlayerFactory factory;
    return factory;
}
} // namespace

Speaker *Speaker::instance()
{
    if (!theSpeaker)
        theSpeaker = new Speaker;
    return theSpeaker;
}

void Speaker::destroyInstance()
{
    delete theSpeaker;
    theSpeaker = nullptr;
}

void Speaker::setPlayerFactory(PlayerFactory factory)
{
    playerFactory() = std::move(factory);
}

Speaker::Speaker()
{
    connect(Downloader::instance(), &Downloader::downLoadFininshed, this,
            &Speaker::soundSourceArrived);
    SpeakerInterface::setInstance(this);
}

Speaker::~Speaker()
{
    if (SpeakerInterface::instance() == this)
        SpeakerInterface::setInstance(nullptr);
}

void Speaker::initPhononObject()
{
    if (m_player)
        return;
    m_player = playerFactory() ? playerFactory()(this) : new VePhononPlayer(this);
    connect(m_player, &VeSoundPlayer::stateChanged, this, &Speaker::stateChanged);
    connect(m_player, &VeSoundPlayer::finished, this, &Speaker::speaked);
}

QString Speaker::localPathFromId(const QString &krecordId) const
{
    if (!PictureRules::isObjectId(krecordId))
        return QString();
    const VeKrecord krecord = VeKrecords::instance()->krecordByMongoId(krecordId);
    const QString path = Downloader::voicePath(krecord);
    if (path.isEmpty())
        return QString();
    return AppPref::filePath(AppPref::instance()->voiceDirForRead(), path);
}

void Speaker::speakForMe(const QString &krecordId, int n)
{
    m_waiting.clear();
    m_waiting.prepend(qMakePair(krecordId, n));
    if (!m_current.isEmpty() && m_player) {
        // Said when the sound that plays now has stopped.
        if (m_player->state() == Phonon::PlayingState)
            return;
        m_current.clear();
    }
    speak();
}

void Speaker::speak()
{
    if (m_waiting.isEmpty())
        return;
    // A late timer never cuts off a sound: its stop starts the next one.
    if (!m_current.isEmpty() && m_player && m_player->state() == Phonon::PlayingState)
        return;
    const QString id = m_waiting.first().first;
    const QString file = localPathFromId(id);
    if (file.isEmpty()) {
        // Waits at the head until the downloader answers for it.
        Downloader::instance()->downLoadAudioFileForKrecord(id, false);
        return;
    }
    initPhononObject();
    m_player->stop();
    m_player->clearQueue();
    m_player->setCurrentSource(file);
    m_current = id;
    m_player->play();
    if (!m_waiting.isEmpty() && m_waiting.first().first == id)
        m_waiting.removeFirst();
}

void Speaker::soundSourceArrived(const QString &krecordId, int index, bool ok)
{
    // Pictures of the same krecord are no concern of the speaker.
    if (index != -1)
        return;
    if (ok) {
        if (m_waiting.isEmpty() || m_waiting.first().first != krecordId)
            return;
        if (!m_current.isEmpty() && m_player && m_player->state() == Phonon::PlayingState)
            return;
        QTimer::singleShot(0, this, &Speaker::speak);
        return;
    }
    for (int i = m_waiting.size() - 1; i >= 0; --i) {
        if (m_waiting.at(i).first == krecordId)
            m_waiting.removeAt(i);
    }
}

void Speaker::prepareGainSoundSource(const QString &krecordId)
{
    Downloader::instance()->downLoadAudioFileForKrecord(krecordId, false);
}

void Speaker::clearWaiting()
{
    m_waiting.clear();
}

void Speaker::cancelSpeakForMe(const QString &, int)
{
    // Also before the first playback: a panel that goes must not be spoken
    // for when its file arrives later.
    m_waiting.clear();
    if (!m_current.isEmpty() && m_player) {
        m_player->stop();
        m_player->clearQueue();
    }
    m_current.clear();
}

void Speaker::soundEnded()
{
    if (m_current.isEmpty())
        return;
    m_current.clear();
    if (!m_waiting.isEmpty())
        QTimer::singleShot(kPauseMs, this, &Speaker::speak);
}

void Speaker::stateChanged(Phonon::State newState, Phonon::State oldState)
{
    // A source that has just loaded reports "stopped" on its way to playing:
    // that is no end of the sound.
    if (newState == Phonon::ErrorState ||
        (newState == Phonon::StoppedState && oldState != Phonon::LoadingState))
        soundEnded();
}

void Speaker::speaked()
{
    soundEnded();
}
