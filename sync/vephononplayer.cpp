/*
 * Plays local sound files through Phonon: the constructor joins a media object to an audio output
 * and passes the media object's signals on as the player's own, and the other methods hand their
 * calls to that media object.
 */
#include "vephononplayer.h"

#include <phonon/AudioOutput>
#include <phonon/BackendCapabilities>
#include <phonon/MediaObject>
#include <phonon/MediaSource>
#include <phonon/Path>

#include <QUrl>

VePhononPlayer::VePhononPlayer(QObject *owner) : VeSoundPlayer(owner)
{
    m_output = new Phonon::AudioOutput(Phonon::MusicCategory, owner);
    m_media = new Phonon::MediaObject(owner);
    Phonon::createPath(m_media, m_output);
    connect(m_media, &Phonon::MediaObject::stateChanged, this, &VeSoundPlayer::stateChanged);
    connect(m_media, &Phonon::MediaObject::finished, this, &VeSoundPlayer::finished);
}

void VePhononPlayer::setCurrentSource(const QString &file)
{
    // Built as a local file URL, so characters such as "#" in a file name stay part of the path.
    m_media->setCurrentSource(Phonon::MediaSource(QUrl::fromLocalFile(file)));
}

void VePhononPlayer::play()
{
    m_media->play();
}

void VePhononPlayer::stop()
{
    m_media->stop();
}

void VePhononPlayer::clearQueue()
{
    m_media->clearQueue();
}

Phonon::State VePhononPlayer::state() const
{
    return m_media->state();
}

bool VePhononPlayer::hasBackend()
{
    // No playable MIME type is taken to mean no back-end.
    return !Phonon::BackendCapabilities::availableMimeTypes().isEmpty();
}
