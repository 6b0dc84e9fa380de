/*
 * Settles a resource's file name at construction, with an alias overriding the resolved path, and
 * loads it on first use.
 */
#include "core/Resource.h"

#include "app/App.h"
#include "core/DataFileSystem.h"
#include "core/PathUtils.h"

Resource::Resource(std::string_view fileName) : name(ResolveDataPath(fileName))
{
    if (const DataFileSystem* files = DataFileSystem::Get()) {
        if (const std::string* target = files->ResolveAlias(fileName))
            name = *target;
    }
}

Resource::~Resource() = default;

void Resource::ReleaseDeviceObjects() {}

void Resource::RestoreDeviceObjects() {}

void Resource::Use(uint32_t now)
{
    if (lastUse == 0)
        Load();
    // Zero means not loaded, so a use at time 0 is stored as 1; otherwise the next use would load
    // again.
    lastUse = now != 0 ? now : 1;
}

void Resource::Use()
{
    Use(App::Get().GetFrameStartTime());
}

void Resource::ForceUnload()
{
    if (lastUse == 0)
        return;
    App::Log("Force-unloading %s", name.c_str());
    Unload();
}
