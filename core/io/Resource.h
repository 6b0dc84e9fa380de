#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A named, reference-counted asset that loads its data on demand and can drop
// it when idle (textures, shaders, models, sounds, animations, previews).
// Its registry holds one reference; every object that keeps the resource holds
// one more. The object itself stays for the whole run: only its data comes and
// goes.
class Resource
{
public:
    // name: the data file; kept in its ResolveDataPath form, or replaced by its
    // alias target when the data file system's alias table has one.
    explicit Resource(std::string_view fileName);
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    virtual ~Resource();

    virtual void ReleaseDeviceObjects();
    virtual void RestoreDeviceObjects();
    // Loads the data and sets lastUse.
    virtual void Load() = 0;
    // Frees the data and sets lastUse to 0; the object (and its name) stay so
    // it can load again.
    virtual void Unload() = 0;

    // The access rule of every operation that needs the data: load when not
    // loaded, then stamp lastUse with now (the frame-start time). Never stamps
    // 0, which would read as "not loaded".
    void Use(uint32_t now);
    // The same with the application's frame-start time.
    void Use();
    // Unloads a loaded resource at once ("Force-unloading %s"), used before
    // its file is replaced on disk.
    void ForceUnload();
    bool IsLoaded() const { return lastUse != 0; }

    void AddRef() { ++refCount; }
    void Release() { --refCount; }
    const std::string& GetName() const { return name; }

    // References held; the registry's is one of them.
    int32_t refCount = 0;
    // Frame-clock milliseconds of the last use; 0 while not loaded.
    uint32_t lastUse = 0;
    // The data file name, the registry's key.
    std::string name;
};

// Points a holder's slot at a resource: the resource the slot held loses one
// reference, the new one (may be null) gains one. Nothing is unloaded or
// deleted here. Assigning the resource the slot already holds changes nothing.
template <class T>
T*& AssignResource(T*& slot, T* resource)
{
    if (resource)
        resource->AddRef();
    if (slot)
        slot->Release();
    slot = resource;
    return slot;
}
