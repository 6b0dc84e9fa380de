/*
 * Keeps the level surfaces of plain and cube textures in one flat list and routes descriptions,
 * references and locks to them. Build must succeed first: it fills the list through the backend's
 * maker, and until then Level finds nothing and the calls that go through it fail with
 * D3DERR_INVALIDCALL. Level holds the one bounds check for face and level that the others rely on.
 */
#include "platform/gfx/GfxTextureBase.h"

#include <algorithm>

#include "platform/gfx/GfxResourceChecks.h"

template <class Interface>
GfxTextureBase<Interface>::GfxTextureBase(std::shared_ptr<GfxDeviceCore> deviceCore,
                                          const GfxTextureShape& textureShape,
                                          std::unique_ptr<GfxBacking> textureBacking)
    : GfxResourceBase<Interface>(std::move(deviceCore), textureShape.pool == D3DPOOL_DEFAULT), shape(textureShape),
      backing(std::move(textureBacking))
{
    shape.faces = kFaces;
}

template <class Interface>
GfxTextureBase<Interface>::~GfxTextureBase()
{
    // The levels go before the backing they may name.
    levels.clear();
}

template <class Interface>
GfxResult GfxTextureBase<Interface>::Build(const GfxLevelMaker& make)
{
    const bool lockable = GfxTextureLevelsLockable(shape.usage, shape.pool);
    for (uint32_t face = 0; face < kFaces; ++face) {
        for (uint32_t i = 0; i < shape.levels; ++i) {
            // Each side halves on its own and stops at 1: four levels from 8 x 2 are 8 x 2, 4 x 1,
            // 2 x 1 and 1 x 1.
            const GfxSurfaceDesc d = GfxSurfaceDescOf(shape.format, shape.usage, shape.pool,
                                                      std::max(1u, shape.width >> i), std::max(1u, shape.height >> i));
            std::unique_ptr<GfxSurfaceBase> level = make(this, backing.get(), face, i, d, lockable);
            if (!level)
                return E_OUTOFMEMORY;
            levels.push_back(std::move(level));
        }
    }
    // Set last: after a failed Build it stays 0, so Level never hands out part of a chain.
    levelCount = shape.levels;
    return D3D_OK;
}

template <class Interface>
GfxSurfaceBase* GfxTextureBase<Interface>::Level(uint32_t face, uint32_t level) const
{
    if (face >= kFaces || level >= levelCount)
        return nullptr;
    // With 4 levels, face 2 level 1 is entry 2 * 4 + 1 = 9.
    return levels[static_cast<size_t>(face) * levelCount + level].get();
}

template <class Interface>
GfxResult GfxTextureBase<Interface>::GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc)
{
    // Face 0 answers for all faces, as Build describes a level alike on each.
    GfxSurfaceBase* s = Level(0, level);
    return s ? s->GetDesc(desc) : D3DERR_INVALIDCALL;
}

template <class Interface>
GfxResult GfxTextureBase<Interface>::HandLevel(uint32_t face, uint32_t level, GfxSurface** surface) const
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = Level(face, level);
    if (!*surface)
        return D3DERR_INVALIDCALL;
    (*surface)->AddRef();
    return D3D_OK;
}

template <class Interface>
GfxResult GfxTextureBase<Interface>::LockLevel(uint32_t face, uint32_t level, GfxLockedRect* locked,
                                               const GfxRect* rect, uint32_t flags)
{
    GfxSurfaceBase* s = Level(face, level);
    if (!s) {
        if (locked)
            *locked = GfxLockedRect{};
        return D3DERR_INVALIDCALL;
    }
    return s->LockRect(locked, rect, flags);
}

template <class Interface>
GfxResult GfxTextureBase<Interface>::UnlockLevel(uint32_t face, uint32_t level)
{
    GfxSurfaceBase* s = Level(face, level);
    return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

// The member bodies are in this source file, so both interfaces are instantiated here to match the
// header's extern declarations.
template class GfxTextureBase<GfxTexture>;
template class GfxTextureBase<GfxCubeTexture>;
