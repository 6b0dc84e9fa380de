/*
 * Opens the output device, either in place or on a thread started earlier, sets up its 3D listener
 * and publishes the system through the static active pointer. BeginOpen is optional; when it has
 * run, Init joins its thread before reading the results and passes the device to the Init overload
 * that does the set-up. Shutdown puts the volume back and closes the device. While there is no
 * device, the listener and volume calls simply return.
 */
#include "engine/sound/SoundSystem.h"

#include <cmath>
#include <string>
#include <thread>
#include <utility>

#include "core/base/Program.h"
#include "platform/sound/SoundDevice.h"

SoundSystem* SoundSystem::active = nullptr;

// The default output device as it opened, with the sound libraries' complaints (a dozen lines without a sound card)
// as one line.
struct SoundSystem::Opening
{
    std::unique_ptr<SoundDevice> device;
    SoundOpenError error = SoundOpenError::None;
    std::string messages;
    std::thread thread;

    // Runs on the opening thread after BeginOpen, or on the caller's thread from Init. The fields
    // have no lock, so read them only once the thread is joined.
    void Open() { device = SoundDevice::Open(nullptr, kPrimaryFrequency, &error, &messages); }
    // Destroying a joinable std::thread ends the program, so an opening that Init never took is
    // waited for here.
    ~Opening()
    {
        if (thread.joinable())
            thread.join();
    }
};

int32_t VolumeToAttenuation(int32_t percent)
{
    // percent x 0.01 kept within [0.000001, 1], as a logarithm: log10(percent) - 2 is the same
    // value, and exact where percent is a power of ten (10 % must give -2000, not -1999).
    const double clamped = std::fmin(std::fmax(static_cast<double>(percent), 0.0001), 100.0);
    // 50 gives (1.69897 - 2) x 2000 = -602.06, truncated to -602. 0 is raised to 0.0001 and gives
    // -12000, which the lower bound turns into -10000.
    const double attenuation = std::trunc((std::log10(clamped) - 2.0) * 2000.0);
    if (attenuation >= 0.0)
        return 0;
    if (attenuation <= -10000.0)
        return -10000;
    return static_cast<int32_t>(attenuation);
}

SoundSystem::SoundSystem() = default;

SoundSystem::~SoundSystem()
{
    Shutdown();
    // A device opened for an Init that never came closes here.
    opening.reset();
}

SoundSystem* SoundSystem::GetActive()
{
    return active;
}

SoundDevice* SoundSystem::GetDevice()
{
    return active ? active->device.get() : nullptr;
}

void SoundSystem::BeginOpen()
{
    if (opening)
        return;
    opening = std::make_unique<Opening>();
    // The thread keeps a raw pointer to the heap object; moving the unique_ptr in Init leaves that
    // address unchanged.
    opening->thread = std::thread([run = opening.get()] { run->Open(); });
}

void SoundSystem::Init()
{
    std::unique_ptr<Opening> opened = std::move(opening);
    if (!opened) {
        opened = std::make_unique<Opening>();
        opened->Open();
    } else if (opened->thread.joinable()) {
        opened->thread.join();
    }
    if (!opened->messages.empty())
        Program::Log("Sound library: %s", opened->messages.c_str());
    // Other failures go on with a null device, which the overload logs.
    if (!opened->device && opened->error == SoundOpenError::NoContext) {
        Shutdown();
        Program::Log("Failed to create primary sound buffer");
        return;
    }
    Init(std::move(opened->device));
}

void SoundSystem::Init(std::unique_ptr<SoundDevice> opened)
{
    Shutdown();
    if (!opened) {
        Program::Log("Failed to create DirectSound object");
        return;
    }
    device = std::move(opened);
    SoundListener& listener = device->GetListener();
    listener.SetDistanceFactor(kDistanceFactor, SoundApply::Deferred);
    listener.SetDopplerFactor(kDopplerFactor, SoundApply::Deferred);
    listener.SetRolloffFactor(kRolloffFactor, SoundApply::Deferred);
    listener.SetPosition(0.0f, 0.0f, 0.0f, SoundApply::Deferred);
    listener.SetVelocity(0.0f, 0.0f, 0.0f, SoundApply::Deferred);
    listener.CommitDeferredSettings();
    // Must be read before SetMasterVolume changes it, as Shutdown restores this value.
    savedVolume = device->GetVolume();
    active = this;
}

void SoundSystem::SetListener(const Vec3& position, const Vec3& front, const Vec3& top)
{
    if (!device)
        return;
    SoundListener& listener = device->GetListener();
    listener.SetPosition(position.x, position.y, position.z, SoundApply::Deferred);
    listener.SetOrientation(front.x, front.y, front.z, top.x, top.y, top.z, SoundApply::Deferred);
    listener.CommitDeferredSettings();
}

void SoundSystem::Commit()
{
    if (device)
        device->GetListener().CommitDeferredSettings();
}

void SoundSystem::SetMasterVolume(int32_t percent)
{
    if (device)
        device->SetVolume(VolumeToAttenuation(percent));
}

void SoundSystem::PauseWhenSilent()
{
    if (device)
        device->PauseWhenSilent();
}

void SoundSystem::Shutdown()
{
    if (device) {
        device->SetVolume(savedVolume);
        device.reset();
    }
    // A system set up later may have taken over the pointer, and its entry must survive this
    // shutdown.
    if (active == this)
        active = nullptr;
}
