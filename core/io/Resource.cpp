/*
 * Keeps an asset's data loaded only while it is wanted. One field, lastUse, is both the loaded
 * flag and the idle clock, so Use, ForceUnload and the subclasses' Load and Unload must agree that
 * 0 means not loaded.
 */
#include "core/io/Resource.h"

#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"

Resource::Resource(std::string_view fileName) : name(ResolveDataPath(fileName))
{
    // The alias table is asked for the name as given, not for its resolved form.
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
    // Unchanged within a frame: hit tests on several threads use a resource readied for the frame without writing.
    const uint32_t stamp = now != 0 ? now : 1;
    if (lastUse != stamp)
        lastUse = stamp;
}

void Resource::Use()
{
    Use(FrameClock::GetFrameStartTime());
}

void Resource::ForceUnload()
{
    if (lastUse == 0)
        return;
    Program::Log("Force-unloading %s", name.c_str());
    Unload();
}
