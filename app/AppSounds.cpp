// The application's getter for sound clips and its sound system.

#include "app/App.h"

#include <memory>

#include "core/ResourceRegistry.h"
#include "engine/sound/SoundClip.h"
#include "engine/sound/SoundSystem.h"

// Clips are loaded on the first request for their name and then shared through the sound registry,
// while the sound system belongs to the application object and is built when first asked for.
SoundClip* App::GetSound(std::string_view fileName, bool is3D)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Sounds);
    if (Resource* found = registry->Find(fileName))
        return static_cast<SoundClip*>(found);
    auto clip = std::make_unique<SoundClip>(fileName, is3D);
    clip->Load();
    return static_cast<SoundClip*>(registry->Add(std::move(clip)));
}

SoundSystem& App::GetSoundSystem()
{
    // After the pointer has been reset, the next call builds a new system.
    if (!soundSystem)
        soundSystem = std::make_unique<SoundSystem>();
    return *soundSystem;
}
