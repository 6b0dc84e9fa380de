#pragma once

#include "core/text/TextUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Resource;

// Hashing and equality of resource names, case ignored (ASCII letters folded, as CompareNoCase folds them): names
// that differ in case alone hash alike and are one name.
struct ResourceNameHash
{
    std::size_t operator()(std::string_view name) const;
};
struct ResourceNameEqual
{
    bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};

// A name-indexed table of one kind of resource, owned by the application.
// The registry owns its resources and holds one reference on each; once a
// second the application asks it to unload what nobody else holds and nobody
// used for a while, and around a device reset it releases and restores the
// resources' device objects.
class ResourceRegistry
{
public:
    ResourceRegistry();
    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;
    // Deletes every resource.
    virtual ~ResourceRegistry();

    // The resource registered under ResolveDataPath of name (case ignored), or null.
    virtual Resource* Find(std::string_view name);
    // Stores the resource in the first empty slot (or at the end), takes one
    // reference on it and maps its name to the slot (a name already mapped
    // takes the new slot). Returns the resource.
    virtual Resource* Add(std::unique_ptr<Resource> resource);
    // Unloads every loaded resource that only the registry holds (refCount 1)
    // and whose last use is older than time. Times are compared by their
    // wrapping difference, so the comparison holds across the clock's wrap
    // and for the first second after start (when now - 1000 wraps).
    virtual void UnloadUnused(uint32_t time);

    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();
    // Moves the resource registered under oldName to newName (both in
    // ResolveDataPath form); nothing when oldName is not registered.
    void Rename(std::string_view oldName, std::string_view newName);

    // Housekeeping calls UnloadUnused only while this is set (the default);
    // the shader registry clears it.
    bool GetUnloadFlag() const { return unloadFlag; }
    void SetUnloadFlag(bool unload) { unloadFlag = unload; }

    // Slots, some of which may be empty.
    std::size_t SlotCount() const { return items.size(); }
    Resource* At(std::size_t slot) const { return slot < items.size() ? items[slot].get() : nullptr; }

protected:
    // A registry that empties a slot lowers firstFree to it (or below): Add looks for an empty slot from there on.
    std::vector<std::unique_ptr<Resource>> items;
    std::size_t firstFree = 0;
    // Names to slots, case ignored: a registry of a landscape's tens of thousands of model copies finds a name by
    // its hash instead of comparing it along a path of names that share most of their letters.
    std::unordered_map<std::string, std::size_t, ResourceNameHash, ResourceNameEqual> index;
    bool unloadFlag = true;
};
