/*
 * Keeps the one installed player in a file-local pointer and forwards each call to it; the pointer
 * is tested on every call, so a player may come or go in between.
 */
#include "speakerinterface.h"

namespace {
SpeakerInterface *installed = nullptr;
}

SpeakerInterface *SpeakerInterface::instance()
{
    return installed;
}

void SpeakerInterface::setInstance(SpeakerInterface *speaker)
{
    installed = speaker;
}

void SpeakerInterface::speak(const QString &krecordId, int displayType)
{
    if (installed)
        installed->speakForMe(krecordId, displayType);
}

void SpeakerInterface::cancel(const QString &krecordId, int displayType)
{
    if (installed)
        installed->cancelSpeakForMe(krecordId, displayType);
}

void SpeakerInterface::clearQueue()
{
    if (installed)
        installed->clearWaiting();
}
