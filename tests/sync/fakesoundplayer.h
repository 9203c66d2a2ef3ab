#pragma once

// A sound player for the speaker's tests: it plays nothing, records what it
// was asked to play and changes state the way a Phonon media object does.
// (No Q_OBJECT: a header of the tests is not seen by moc; dynamic_cast finds it.)

#include "vesoundplayer.h"

#include <QStringList>
#include <QTimer>

class FakeSoundPlayer : public VeSoundPlayer
{
public:
    explicit FakeSoundPlayer(QObject *owner) : VeSoundPlayer(owner) {}

    // As with the GStreamer back-end: a new source loads, and playing it
    // reports "stopped" (loaded), then paused, then playing, a little later.
    void setCurrentSource(const QString &file) override
    {
        m_source = file;
        ++m_generation;
        setState(Phonon::LoadingState);
    }
    void play() override
    {
        played << m_source;
        const int generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation != m_generation)
                return;
            setState(Phonon::StoppedState);
            setState(Phonon::PausedState);
            setState(Phonon::PlayingState);
        });
    }
    void stop() override
    {
        ++stops;
        ++m_generation;
        setState(Phonon::StoppedState);
    }
    void clearQueue() override {}
    Phonon::State state() const override { return m_state; }

    // The sound played to its end: finished, then stopped.
    void finish()
    {
        ++m_generation;
        emit finished();
        setState(Phonon::StoppedState);
    }
    void fail() { setState(Phonon::ErrorState); }

    QStringList played;
    int stops = 0;

private:
    void setState(Phonon::State state)
    {
        if (state == m_state)
            return;
        const Phonon::State old = m_state;
        m_state = state;
        emit stateChanged(state, old);
    }

    QString m_source;
    int m_generation = 0;
    Phonon::State m_state = Phonon::StoppedState;
};
