/*
 * Opens an OpenAL output or a loopback device, wraps it in a SoundContext and makes the buffers
 * played on it. Open and OpenLoopback get the device and its attributes in different ways, then
 * both end in Finish, which builds the shared context and the SoundDevice around it. The context
 * is shared with the listener, the samples and the buffers, so it can outlive the device. Making
 * or duplicating a buffer first wakes an output at rest, and the restore callback puts the
 * distance model, listener and volume back on an output opened again.
 */
#include "platform/sound/SoundDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/sound/LibraryMessages.h"
#include "platform/sound/SoundContext.h"
#include "platform/sound/SoundSamples.h"
#include "platform/sound/SoundVolume.h"

namespace {

// CreateSoundBuffer and DuplicateSoundBuffer refuse flags with a bit outside this mask, so a new
// flag must be added here before a buffer can be made with it.
constexpr uint32_t kKnownFlags = SoundBuffer::kLocSoftware | SoundBuffer::kControl3D | SoundBuffer::kControlFrequency |
                                 SoundBuffer::kControlPan | SoundBuffer::kControlVolume |
                                 SoundBuffer::kMute3DAtMaxDistance;

// The loopback extension's entry points, looked up once.
struct Loopback
{
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT isFormatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;

    // The table is either complete or all null, so a caller that finds open set may use the other
    // two entries without testing them.
    static const Loopback& Get()
    {
        static const Loopback entries = [] {
            Loopback found;
            if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE)
                return found;
            found.open =
                reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            found.isFormatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
                alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
            found.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            // One missing entry empties the whole table, which keeps a half-found extension from
            // looking usable.
            if (!found.open || !found.isFormatSupported || !found.render)
                found = Loopback{};
            return found;
        }();
        return entries;
    }
};

// The OpenAL buffer format of samples we play, or 0.
ALenum BufferFormat(const SoundFormat& format)
{
    // Only mono is taken because OpenAL places mono buffers in space and plays multichannel ones
    // without 3D placement.
    if (format.formatTag != SoundFormat::kPcm || format.channels != 1 || format.samplesPerSec == 0)
        return 0;
    // The frame size must agree with the sample width, since CreateSoundBuffer cuts the data by
    // blockAlign: 16-bit mono with a blockAlign of 4 gives 0 here and is refused.
    if (format.bitsPerSample == 8 && format.blockAlign == 1)
        return AL_FORMAT_MONO8;
    if (format.bitsPerSample == 16 && format.blockAlign == 2)
        return AL_FORMAT_MONO16;
    return 0;
}

} // namespace

// The listener is built from the member context, not from the parameter, which has been moved from
// by then. This relies on context being declared before listener in the class.
SoundDevice::SoundDevice(std::shared_ptr<SoundContext> openedContext, uint32_t mixFrequency, uint32_t mixChannels,
                         SoundSampleType type)
    : context(std::move(openedContext)), listener(std::make_unique<SoundListener>(context)), frequency(mixFrequency),
      channels(mixChannels), sampleType(type)
{
    // The library may return null here, and a std::string must not be assigned a null pointer.
    if (const ALCchar* text = alcGetString(static_cast<ALCdevice*>(context->GetDevice()), ALC_DEVICE_SPECIFIER))
        name = text;
    // An output opened again after resting gets what the device holds beside its buffers.
    context->restore = [this] {
        // The distance model belongs to the OpenAL context, so a newly made context would start
        // with the library's default model.
        alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
        // Buffers are left out: this callback restores only what the device itself holds.
        listener->Apply(false);
        alListenerf(AL_GAIN, AttenuationToGain(volume));
    };
}

SoundDevice::~SoundDevice()
{
    // The callback captures this, while buffers and samples may keep the context alive after the
    // device is gone. It is cleared before closing so that it cannot run on a destroyed device.
    context->restore = nullptr;
    context->Close();
}

bool SoundDevice::PauseWhenSilent()
{
    // An output already at rest counts as success, so repeated calls do no harm; a closed one
    // gives false.
    if (context->IsPaused())
        return true;
    if (!context->IsOpen())
        return false;
    // A single playing buffer is enough to keep the output running.
    for (const SoundBuffer* buffer : context->GetBuffers()) {
        if (buffer->IsPlaying())
            return false;
    }
    return context->Pause();
}

bool SoundDevice::IsPaused() const
{
    return context->IsPaused();
}

void SoundDevice::RestByClosing(bool on)
{
    SoundContext::ReopenToRest(on);
}

std::unique_ptr<SoundDevice> SoundDevice::Finish(void* device, void* openedContext, bool loopback, uint32_t channels,
                                                 SoundSampleType type, const char* outputName,
                                                 const std::vector<int>& attributes)
{
    SoundContext::Opening opening;
    // A null name asks for the default device. The string alone could not tell that from an empty
    // name, so named keeps the difference.
    opening.named = outputName != nullptr;
    opening.name = outputName ? outputName : "";
    opening.attributes = attributes;
    auto context = std::make_shared<SoundContext>(device, openedContext, loopback, std::move(opening));
    // The distance model below acts on the current context, so this has to come first.
    context->MakeCurrent();
    // Attenuation as a power of the distance over the minimum distance, held beyond the maximum.
    alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
    // The rate is read back from the device because the one passed to Open is only a request that
    // the output may not follow.
    ALCint mixFrequency = 0;
    alcGetIntegerv(static_cast<ALCdevice*>(device), ALC_FREQUENCY, 1, &mixFrequency);
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<SoundDevice>(
        new SoundDevice(std::move(context), static_cast<uint32_t>(mixFrequency), channels, type));
}

std::unique_ptr<SoundDevice> SoundDevice::Open(const char* deviceName, uint32_t frequency, SoundOpenError* error,
                                               std::string* libraryMessages)
{
    if (error)
        *error = SoundOpenError::None;
    // Catching starts before the device opens and only when the caller asked for the messages;
    // each way out below calls take to hand them over.
    std::optional<LibraryMessages> messages;
    if (libraryMessages)
        messages.emplace();
    const auto take = [&] {
        if (messages)
            *libraryMessages = messages->Take();
    };
    ALCdevice* device = alcOpenDevice(deviceName);
    if (!device) {
        take();
        if (error)
            *error = SoundOpenError::NoDevice;
        return nullptr;
    }
    std::vector<ALCint> attributes;
    // The list holds pairs of key and value ended by 0: a frequency of 44100 gives {ALC_FREQUENCY,
    // 44100, 0}, a frequency of 0 just {0}, which leaves the rate to the output.
    if (frequency != 0)
        attributes = {ALC_FREQUENCY, static_cast<ALCint>(frequency)};
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context) {
        // Nothing owns the device until Finish takes it over, so a failure before that has to
        // close it here. Closing before take lets messages written while closing be caught too.
        alcCloseDevice(device);
        take();
        if (error)
            *error = SoundOpenError::NoContext;
        return nullptr;
    }
    take();
    return Finish(device, context, false, 2, SoundSampleType::Int16, deviceName, attributes);
}

std::unique_ptr<SoundDevice> SoundDevice::OpenLoopback(uint32_t frequency, uint32_t channels, SoundSampleType type,
                                                       SoundOpenError* error)
{
    if (error)
        *error = SoundOpenError::None;
    const Loopback& loopback = Loopback::Get();
    // Testing open covers the other entry points as well, since Loopback::Get empties the table
    // when one is missing.
    if (!loopback.open || frequency == 0 || (channels != 1 && channels != 2)) {
        if (error)
            *error = SoundOpenError::NoLoopback;
        return nullptr;
    }
    ALCdevice* device = loopback.open(nullptr);
    if (!device) {
        if (error)
            *error = SoundOpenError::NoDevice;
        return nullptr;
    }
    const ALCint channelFormat = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    const ALCint sampleFormat = type == SoundSampleType::Float32 ? ALC_FLOAT_SOFT : ALC_SHORT_SOFT;
    // Asking first lets an unsupported format be reported as NoLoopback instead of as a context
    // that failed.
    if (loopback.isFormatSupported(device, static_cast<ALCsizei>(frequency), channelFormat, sampleFormat) != ALC_TRUE) {
        alcCloseDevice(device);
        if (error)
            *error = SoundOpenError::NoLoopback;
        return nullptr;
    }
    // A loopback context has no hardware to take defaults from, so channels, sample type and rate
    // are all stated.
    std::vector<ALCint> attributes = {
        ALC_FORMAT_CHANNELS_SOFT,      channelFormat, ALC_FORMAT_TYPE_SOFT, sampleFormat, ALC_FREQUENCY,
        static_cast<ALCint>(frequency)};
    // Memory gets the plain mix: no head-related filtering whatever the user's configuration says.
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF") == ALC_TRUE) {
        attributes.push_back(ALC_HRTF_SOFT);
        attributes.push_back(ALC_FALSE);
    }
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context) {
        alcCloseDevice(device);
        if (error)
            *error = SoundOpenError::NoContext;
        return nullptr;
    }
    return Finish(device, context, true, channels, type, nullptr, attributes);
}

std::unique_ptr<SoundBuffer> SoundDevice::CreateSoundBuffer(uint32_t flags, const SoundFormat& format,
                                                            const void* samples, uint32_t size)
{
    const ALenum alFormat = BufferFormat(format);
    // The cheap checks stand first, so a call refused for its arguments does not wake a resting
    // output. Resume comes before MakeCurrent because an output resting closed has no context to
    // make current.
    if (alFormat == 0 || (flags & ~kKnownFlags) != 0 || !samples || !context->Resume() || !context->MakeCurrent())
        return nullptr;
    // BufferFormat let through only a blockAlign of 1 or 2, so this cannot divide by zero. With
    // 16-bit mono, 7 bytes become 6, and a single byte becomes 0 and is refused.
    const uint32_t whole = size - size % format.blockAlign;
    if (whole == 0)
        return nullptr;
    // OpenAL holds an error until it is read; an old one is dropped here so the checks below see
    // only their own calls.
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    alBufferData(id, alFormat, samples, static_cast<ALsizei>(whole), static_cast<ALsizei>(format.samplesPerSec));
    if (alGetError() != AL_NO_ERROR) {
        // No SoundSamples owns the id yet, so it must be deleted by hand.
        alDeleteBuffers(1, &id);
        return nullptr;
    }
    SoundFormat kept = format;
    kept.extraSize = 0;
    // From here on the SoundSamples owns the OpenAL buffer and deletes it, whatever happens to the
    // SoundBuffer.
    auto shared = std::make_shared<SoundSamples>(context, id, kept, whole, alFormat);
    // An output that rests by closing loads its samples again when it opens.
    if (context->KeepsSamples())
        shared->kept.assign(static_cast<const uint8_t*>(samples), static_cast<const uint8_t*>(samples) + whole);
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(context, std::move(shared), flags));
}

std::unique_ptr<SoundBuffer> SoundDevice::DuplicateSoundBuffer(const SoundBuffer& original)
{
    return DuplicateSoundBuffer(original, original.flags);
}

std::unique_ptr<SoundBuffer> SoundDevice::DuplicateSoundBuffer(const SoundBuffer& original, uint32_t flags)
{
    // Sharing works only within one context, as the id means nothing in another device. The id is
    // tested after Resume, because samples released for a rest have none until they are reloaded.
    if (original.context != context || !context->Resume() || original.samples->id == 0 || (flags & ~kKnownFlags) != 0)
        return nullptr;
    auto copy = std::unique_ptr<SoundBuffer>(new SoundBuffer(context, original.samples, flags));
    // Only settings that the new flags control are copied; pan is also left out for a 3D copy.
    if (flags & SoundBuffer::kControlVolume)
        copy->volume = original.volume;
    if ((flags & SoundBuffer::kControlPan) && !copy->Is3D())
        copy->pan = original.pan;
    if (flags & SoundBuffer::kControlFrequency)
        copy->frequency = original.frequency;
    // Placement carries over only between two 3D buffers; otherwise the copy keeps its default
    // position and distances.
    if (copy->Is3D() && original.Is3D()) {
        original.GetPosition(copy->position);
        copy->minDistance = original.minDistance;
        copy->maxDistance = original.maxDistance;
    }
    // The fields above were written directly, so the mute has to be worked out again from the
    // copied position and distances.
    copy->UpdateMute();
    return copy;
}

bool SoundDevice::SetVolume(int32_t newVolume)
{
    if (newVolume < SoundBuffer::kVolumeMin || newVolume > SoundBuffer::kVolumeMax || !context->IsOpen())
        return false;
    // The value is stored before OpenAL is tried, so the restore callback finds it when a resting
    // output opens again.
    volume = newVolume;
    // An output resting closed takes it when it opens again.
    if (context->MakeCurrent())
        alListenerf(AL_GAIN, AttenuationToGain(volume));
    return true;
}

bool SoundDevice::IsLoopback() const
{
    return context->IsLoopback();
}

uint32_t SoundDevice::GetFrameSize() const
{
    // A stereo Float32 frame takes 2 * 4 = 8 bytes, a mono Int16 frame 1 * 2 = 2.
    return channels * (sampleType == SoundSampleType::Float32 ? 4u : 2u);
}

bool SoundDevice::Render(void* out, uint32_t frames)
{
    // ALCsizei is a signed 32-bit integer, so a frame count above 0x7FFFFFFF would turn negative
    // in the cast below.
    if (!context->IsLoopback() || !context->IsOpen() || (!out && frames > 0) || frames > 0x7FFFFFFFu)
        return false;
    if (frames == 0)
        return true;
    Loopback::Get().render(static_cast<ALCdevice*>(context->GetDevice()), out, static_cast<ALCsizei>(frames));
    return true;
}
