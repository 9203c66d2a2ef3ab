#pragma once

#include <QString>

// What the question panels ask of the pronunciation player. The player lives
// with the media code; it installs itself here when it is created, so the
// panels neither link nor start it. Without an installed player the calls do
// nothing.
class SpeakerInterface
{
public:
    virtual ~SpeakerInterface() = default;

    // Says the krecord with this object id, at once or right after the sound
    // that is playing; `displayType` is the asking panel's display type.
    virtual void speakForMe(const QString &krecordId, int displayType) = 0;
    // Empties the waiting queue and stops the sound being played.
    virtual void cancelSpeakForMe(const QString &krecordId, int displayType) = 0;
    // Empties the waiting queue; a sound that is playing goes on.
    virtual void clearWaiting() = 0;

    // The installed player, or nullptr.
    static SpeakerInterface *instance();
    // Installs (or with nullptr removes) the player; the caller keeps
    // ownership and removes it before it is destroyed.
    static void setInstance(SpeakerInterface *speaker);

    // The calls of the panels: they go to the installed player, or nowhere.
    static void speak(const QString &krecordId, int displayType);
    static void cancel(const QString &krecordId, int displayType);
    static void clearQueue();
};
