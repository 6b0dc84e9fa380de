#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/gfx/GfxBacking.h"
#include "platform/gfx/GfxSurfaceBase.h"

// What a texture is made of, as its creation asked for it (levels already counted).
struct GfxTextureShape
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
    uint32_t usage = 0;
    GfxFormat format = D3DFMT_UNKNOWN;
    GfxPool pool = D3DPOOL_DEFAULT;
    uint32_t faces = 1; // 6 for a cube texture
};

// Makes one level surface of a texture: the texture (whose count the level shares), what the
// backend keeps beside the texture, the face and level, its description and whether it locks.
// Null when its memory cannot be had.
using GfxLevelMaker = std::function<std::unique_ptr<GfxSurfaceBase>(
    GfxObject* texture, GfxBacking* backing, uint32_t face, uint32_t level, const GfxSurfaceDesc& desc, bool lockable)>;

// The part of plain and cube textures every backend has the same: the level surfaces of each face
// (made by the backend), their descriptions and locks, the pool, and what the backend keeps beside
// the texture (the OpenGL texture object). Interface is GfxTexture or GfxCubeTexture.
template <class Interface>
class GfxTextureBase : public GfxResourceBase<Interface>
{
public:
    static constexpr uint32_t kFaces = std::is_same_v<Interface, GfxCubeTexture> ? 6 : 1;

    uint32_t GetLevelCount() override { return levelCount; }
    GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) override;

    GfxTextureBase(std::shared_ptr<GfxDeviceCore> deviceCore, const GfxTextureShape& textureShape,
                   std::unique_ptr<GfxBacking> textureBacking);

    // Makes every level of every face; E_OUTOFMEMORY when one cannot be made.
    GfxResult Build(const GfxLevelMaker& make);

    GfxPool Pool() const { return shape.pool; }
    const GfxTextureShape& Shape() const { return shape; }
    GfxBacking* Backing() const { return backing.get(); }
    // The level of a face; null outside the texture.
    GfxSurfaceBase* Level(uint32_t face, uint32_t level) const;

protected:
    ~GfxTextureBase() override;

    // GetSurfaceLevel and GetCubeMapSurface: the level with a reference.
    GfxResult HandLevel(uint32_t face, uint32_t level, GfxSurface** surface) const;
    GfxResult LockLevel(uint32_t face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags);
    GfxResult UnlockLevel(uint32_t face, uint32_t level);

private:
    GfxTextureShape shape;
    uint32_t levelCount = 0;
    // face * levelCount + level; destroyed before the backing they may use.
    std::unique_ptr<GfxBacking> backing;
    std::vector<std::unique_ptr<GfxSurfaceBase>> levels;
};

extern template class GfxTextureBase<GfxTexture>;
extern template class GfxTextureBase<GfxCubeTexture>;
