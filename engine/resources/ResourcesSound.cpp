// The sound getter of the shared resources: kept apart so that the registries of
// pictures and models need not know the sound layer.

#include <memory>

#include "engine/resources/Resources.h"
#include "engine/sound/SoundClip.h"

SoundClip* Resources::GetSound(std::string_view fileName, bool is3D)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Sounds);
    if (Resource* found = registry->Find(fileName))
        return static_cast<SoundClip*>(found);
    auto clip = std::make_unique<SoundClip>(fileName, is3D);
    clip->Load();
    return static_cast<SoundClip*>(registry->Add(std::move(clip)));
}
