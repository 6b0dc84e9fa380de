/*
 * Owns resources in numbered slots and finds them through a hash from name to slot. The slots hold
 * ownership and the index holds only numbers, so Add and Rename must keep the two in step with
 * each resource's own name. Unloading frees data but leaves slot, name and index entry in place,
 * so a later Find still succeeds.
 */
#include "core/io/ResourceRegistry.h"

#include "core/io/Resource.h"
#include "core/text/PathUtils.h"

#include <algorithm>
#include <cstdint>

std::size_t ResourceNameHash::operator()(std::string_view name) const
{
    // FNV-1a over the folded bytes.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    // Folding must match the equality test: names that compare equal but hash differently would
    // not be found.
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(ToLowerAscii(c));
        hash *= 0x100000001B3ull;
    }
    return static_cast<std::size_t>(hash);
}

ResourceRegistry::ResourceRegistry() = default;

ResourceRegistry::~ResourceRegistry() = default;

Resource* ResourceRegistry::Find(std::string_view name)
{
    const auto it = index.find(ResolveDataPath(name));
    return it == index.end() ? nullptr : At(it->second);
}

Resource* ResourceRegistry::Add(std::unique_ptr<Resource> resource)
{
    if (!resource)
        return nullptr;
    // Taken before the move, which leaves the unique_ptr null.
    Resource* added = resource.get();
    // Every slot before firstFree is taken: the search starts there, so that a registry of a landscape's thousands
    // of model copies adds each without walking the others.
    const auto empty =
        std::find(items.begin() + static_cast<std::ptrdiff_t>(std::min(firstFree, items.size())), items.end(), nullptr);
    std::size_t slot = 0;
    if (empty != items.end()) {
        slot = static_cast<std::size_t>(empty - items.begin());
        *empty = std::move(resource);
    } else {
        slot = items.size();
        items.push_back(std::move(resource));
    }
    // This is the registry's own reference, the one that UnloadUnused expects when it tests for a
    // count of 1.
    added->AddRef();
    index[added->name] = slot;
    firstFree = slot + 1;
    return added;
}

void ResourceRegistry::UnloadUnused(uint32_t time)
{
    // With a clock at 600, time is 600 - 1000, wrapped to 4294966896. A stamp of 500 minus that is
    // 900, not negative, so the resource stays loaded.
    for (const auto& resource : items) {
        if (!resource || resource->lastUse == 0 || resource->refCount != 1)
            continue;
        // Older than time: the stamp lies before it on the wrapping clock.
        if (static_cast<int32_t>(resource->lastUse - time) < 0)
            resource->Unload();
    }
}

void ResourceRegistry::ReleaseDeviceObjects()
{
    for (const auto& resource : items) {
        if (resource)
            resource->ReleaseDeviceObjects();
    }
}

void ResourceRegistry::RestoreDeviceObjects()
{
    for (const auto& resource : items) {
        if (resource)
            resource->RestoreDeviceObjects();
    }
}

void ResourceRegistry::Rename(std::string_view oldName, std::string_view newName)
{
    const auto it = index.find(ResolveDataPath(oldName));
    if (it == index.end())
        return;
    // The slot is copied out because erasing invalidates the iterator.
    const std::size_t slot = it->second;
    std::string newKey = ResolveDataPath(newName);
    if (Resource* resource = At(slot))
        resource->name = newKey;
    // Erasing before inserting lets a rename that changes only case store the new spelling, as
    // assigning to an existing key would keep the old one.
    index.erase(it);
    index[std::move(newKey)] = slot;
}
