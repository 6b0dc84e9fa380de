#pragma once

#include <string>
#include <string_view>

#include "core/io/Resource.h"
#include "platform/gfx/Gfx.h"

// A cube map (".dds" with six faces) as a device cube texture: the sky's
// environment map. Loaded by name on first use and again after it was
// unloaded; a missing or unreadable file is replaced by the default cube map,
// and when that cannot be loaded either the cube texture stays empty (callers
// then set no environment map).
class CubeTexture : public Resource
{
public:
    static constexpr const char* kDefaultFile = ".\\data\\default\\default_cube.dds";

    explicit CubeTexture(std::string_view fileName);
    ~CubeTexture() override;

    // Loads the named cube map, or the default one; stamps lastUse in every case.
    void Load() override;
    // Drops the device cube texture; lastUse = 0.
    void Unload() override;

    // The device cube texture to bind (load when needed, stamp); null when
    // neither the file nor the default could be loaded.
    GfxCubeTexture* GetD3DCubeTexture();

    GfxCubeTexture* D3DCubeTexture = nullptr;
    // The named file was loaded (not the default).
    bool FromFile = false;

private:
    // The cube map of the data file, or null: reason empty when the file is
    // missing or the device failed, else why the file was refused.
    GfxRef<GfxCubeTexture> ReadCubeMap(std::string_view file, std::string& reason) const;
};
