#pragma once

#include "vesoundplayer.h"

namespace Phonon {
class AudioOutput;
class MediaObject;
} // namespace Phonon

// The sound player of the program: a Phonon media object joined to a music
// output. Both are made as children of the given owner (the speaker), so they
// go with it.
class VePhononPlayer : public VeSoundPlayer
{
    Q_OBJECT
public:
    explicit VePhononPlayer(QObject *owner);

    void setCurrentSource(const QString &file) override;
    void play() override;
    void stop() override;
    void clearQueue() override;
    Phonon::State state() const override;

    // Whether a Phonon back-end answers at all on this machine.
    static bool hasBackend();

private:
    Phonon::MediaObject *m_media = nullptr;
    Phonon::AudioOutput *m_output = nullptr;
};
