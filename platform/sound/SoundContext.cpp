/*
 * Owns one OpenAL device and context and the list of buffers made on it, and lets the output rest
 * and wake. Pause uses the device's pause extension, or else closes the output after releasing
 * sources and samples; Resume undoes whichever was done, and closedToRest tells it which. After a
 * closed rest the order is device, context, the restore callback, then the samples, while sources
 * wait for the next Play. Close ends the output in either state and empties the list, so buffers
 * that live longer find no context to use.
 */
#include "platform/sound/SoundContext.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>

#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundSamples.h"

namespace {

// One switch for every context of the process.
std::atomic<bool> reopenToRest{false};

// The pause extension's entry points of a device; null where it has none.
struct PauseEntries
{
    LPALCDEVICEPAUSESOFT pause = nullptr;
    LPALCDEVICERESUMESOFT resume = nullptr;
};

PauseEntries PauseOf(ALCdevice* device)
{
    PauseEntries entries;
    if (!device || alcIsExtensionPresent(device, "ALC_SOFT_pause_device") != ALC_TRUE)
        return entries;
    entries.pause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
    entries.resume = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
    // Half a pair is treated as none, since a device paused without a way to resume would stay
    // silent.
    if (!entries.pause || !entries.resume)
        entries = PauseEntries{};
    return entries;
}

} // namespace

SoundContext::SoundContext(void* openedDevice, void* openedContext, bool isLoopback, Opening how)
    : device(openedDevice), context(openedContext), loopback(isLoopback), opening(std::move(how))
{
}

// With an empty Opening, a reopened output gets the default device and default context attributes.
SoundContext::SoundContext(void* openedDevice, void* openedContext, bool isLoopback)
    : SoundContext(openedDevice, openedContext, isLoopback, Opening{})
{
}

void SoundContext::ReopenToRest(bool on)
{
    reopenToRest.store(on);
}

// Follows the choice made in Pause: samples are needed again wherever resting means closing, that
// is with the switch on, or on a device that is not loopback and has no pause entry points.
bool SoundContext::KeepsSamples() const
{
    return reopenToRest.load() || (!loopback && !PauseOf(static_cast<ALCdevice*>(device)).pause);
}

bool SoundContext::Pause()
{
    if (paused)
        return true;
    if (!context || (loopback && !reopenToRest.load()))
        return false;
    const PauseEntries entries = PauseOf(static_cast<ALCdevice*>(device));
    if (entries.pause && !reopenToRest.load()) {
        entries.pause(static_cast<ALCdevice*>(device));
        paused = true;
        return true;
    }
    // A refusal by CloseToRest leaves paused false, and the output goes on mixing.
    paused = CloseToRest();
    return paused;
}

bool SoundContext::Resume()
{
    // Play calls this each time, so an output that is not resting just answers whether it is open.
    if (!paused)
        return IsOpen();
    if (closedToRest) {
        if (!OpenAfterRest())
            return false;
    } else if (const PauseEntries entries = PauseOf(static_cast<ALCdevice*>(device)); entries.resume) {
        entries.resume(static_cast<ALCdevice*>(device));
    }
    paused = false;
    return true;
}

bool SoundContext::CloseToRest()
{
    // The source states below are read from the current context, so it has to be this one.
    if (!MakeCurrent())
        return false;
    // A sound stopped half way would go on as a new sound: its start would be heard differently. The output
    // stays open until it is rewound or let go.
    for (SoundBuffer* buffer : buffers) {
        if (buffer->source == 0)
            continue;
        // Every buffer is checked before anything is released, so a refusal leaves the output as
        // it was.
        ALint state = AL_INITIAL;
        alGetSourcei(buffer->source, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED)
            return false;
    }
    // The sources (each made again by the next Play), the samples, then the output.
    for (SoundBuffer* buffer : buffers)
        buffer->ReleaseSource();
    // Duplicates share samples; the set releases each block once.
    std::set<SoundSamples*> samples;
    for (SoundBuffer* buffer : buffers)
        samples.insert(buffer->samples.get());
    for (SoundSamples* sample : samples)
        sample->Release();
    auto* own = static_cast<ALCcontext*>(context);
    // A context must not be current when it is destroyed, and a device closes only after its
    // contexts are gone.
    if (alcGetCurrentContext() == own)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(own);
    alcCloseDevice(static_cast<ALCdevice*>(device));
    context = nullptr;
    device = nullptr;
    closedToRest = true;
    return true;
}

bool SoundContext::OpenAfterRest()
{
    ALCdevice* opened = nullptr;
    if (loopback) {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        opened = open ? open(nullptr) : nullptr;
    } else {
        opened = alcOpenDevice(opening.named ? opening.name.c_str() : nullptr);
    }
    ALCcontext* created =
        opened ? alcCreateContext(opened, opening.attributes.empty() ? nullptr : opening.attributes.data()) : nullptr;
    // Cleared before the outcome is known: if opening failed, context is null too, and IsOpen
    // answers false from then on.
    closedToRest = false;
    if (!created) {
        // The output is gone: closed for good, as a device that did not open.
        if (opened)
            alcCloseDevice(opened);
        buffers.clear();
        return false;
    }
    device = opened;
    context = created;
    // The new context becomes current before the callback and the reloading, which fill it.
    MakeCurrent();
    if (restore)
        restore();
    std::set<SoundSamples*> samples;
    for (SoundBuffer* buffer : buffers)
        samples.insert(buffer->samples.get());
    for (SoundSamples* sample : samples)
        sample->Reload();
    return true;
}

// Each buffer holds a share of the context and detaches as it dies, so no attached buffer is left
// by now.
SoundContext::~SoundContext()
{
    Close();
}

// OpenAL calls act on whichever context is current, so with several outputs open each call has to
// switch to its own; the switch is skipped when it is already in place.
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
    if (closedToRest) {
        // Resting closed: nothing of the library is held any more.
        closedToRest = false;
        for (SoundBuffer* buffer : buffers)
            buffer->source = 0;
        std::set<SoundSamples*> samples;
        for (SoundBuffer* buffer : buffers)
            samples.insert(buffer->samples.get());
        for (SoundSamples* sample : samples)
            sample->Release();
        buffers.clear();
        paused = false;
        return;
    }
    // A second Close, or one after a failed reopening, ends here.
    if (!context)
        return;
    paused = false;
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
    // A buffer is listed once, however often it is attached.
    if (buffer && std::find(buffers.begin(), buffers.end(), buffer) == buffers.end())
        buffers.push_back(buffer);
}

void SoundContext::Detach(SoundBuffer* buffer)
{
    // Finding nothing is fine: Close empties the list while buffers may live on and detach later.
    buffers.erase(std::remove(buffers.begin(), buffers.end(), buffer), buffers.end());
}
