#pragma once

#include <QObject>
#include <QString>

#include <phonon/phononnamespace.h>

// What the pronunciation player needs of a sound player: one source at a
// time, play and stop, the state it is in and when a sound has played to its
// end. The program plays through Phonon (VePhononPlayer); tests put a player
// of their own in its place, as Phonon back-ends differ on bad sources.
class VeSoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit VeSoundPlayer(QObject *parent = nullptr) : QObject(parent) {}
    ~VeSoundPlayer() override = default;

    virtual void setCurrentSource(const QString &file) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void clearQueue() = 0;
    virtual Phonon::State state() const = 0;

signals:
    void stateChanged(Phonon::State newState, Phonon::State oldState);
    void finished();
};
