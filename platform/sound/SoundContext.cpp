#include "platform/sound/SoundContext.h"

#include <AL/alc.h>

#include <algorithm>

#include "platform/sound/SoundBuffer.h"

SoundContext::SoundContext(void* openedDevice, void* openedContext, bool isLoopback)
    : device(openedDevice), context(openedContext), loopback(isLoopback)
{
}

SoundContext::~SoundContext()
{
    Close();
}

bool SoundContext::MakeCurrent()
{
    if (!context)
        return false;
    auto* own = static_cast<ALCcontext*>(context);
    if (alcGetCurrentContext() != own)
        return alcMakeContextCurrent(own) == ALC_TRUE;
    return true;
}

void SoundContext::Close()
{
    if (!context)
        return;
    MakeCurrent();
    // Sources first: a sample buffer still attached to a source cannot be deleted.
    for (SoundBuffer* buffer : buffers)
        buffer->ReleaseSource();
    for (SoundBuffer* buffer : buffers)
        buffer->ReleaseSamples();
    buffers.clear();
    auto* own = static_cast<ALCcontext*>(context);
    if (alcGetCurrentContext() == own)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(own);
    alcCloseDevice(static_cast<ALCdevice*>(device));
    context = nullptr;
    device = nullptr;
}

void SoundContext::Attach(SoundBuffer* buffer)
{
    if (buffer && std::find(buffers.begin(), buffers.end(), buffer) == buffers.end())
        buffers.push_back(buffer);
}

void SoundContext::Detach(SoundBuffer* buffer)
{
    buffers.erase(std::remove(buffers.begin(), buffers.end(), buffer), buffers.end());
}
