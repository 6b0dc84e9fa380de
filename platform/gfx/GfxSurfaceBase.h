#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxResourceBase.h"

// The part of a surface every backend has the same: its description, the lock rules (one lock at a
// time, checked flags and rectangles, whole blocks of the block formats, discarded memory filled
// with a marker), and the reference count it shares with its texture when it is a texture level.
// A backend says where the bytes of a lock are and what an unlock means for its copy elsewhere,
// and how the whole picture is read and written (GetRenderTargetData, the front buffer).
class GfxSurfaceBase : public GfxResourceBase<GfxSurface>
{
public:
    // A stand-alone surface with its own count (countsAsDefault: it keeps a Reset from working).
    GfxSurfaceBase(std::shared_ptr<GfxDeviceCore> deviceCore, const GfxSurfaceDesc& description, bool canLock,
                   bool countsAsDefault);
    // A level of a texture: the texture's count is its count.
    GfxSurfaceBase(std::shared_ptr<GfxDeviceCore> deviceCore, GfxObject* texture, const GfxSurfaceDesc& description,
                   bool canLock);
    ~GfxSurfaceBase() override = default;

    uint32_t AddRef() override;
    uint32_t Release() override;
    // The count of a stand-alone surface (0 for a texture level).
    uint32_t References() const { return container ? 0 : RefCount(); }

    GfxResourceType GetType() const override { return D3DRTYPE_SURFACE; }
    GfxResult GetDesc(GfxSurfaceDesc* out) override;
    GfxResult LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) final;
    GfxResult UnlockRect() final;

    // The whole picture in its format, rows packed top-down (pitch = the row's bytes); false when
    // it cannot be read.
    virtual bool Load(std::vector<uint8_t>* bytes) = 0;
    // Writes the whole picture from bytes in its format; false when it cannot be written.
    virtual bool Store(const std::vector<uint8_t>& bytes) = 0;

    const GfxSurfaceDesc& Desc() const { return desc; }
    uint32_t Width() const { return desc.Width; }
    uint32_t Height() const { return desc.Height; }
    GfxFormat Format() const { return desc.Format; }
    bool IsTextureLevel() const { return container != nullptr; }
    bool IsDepth() const { return GfxFormatIsDepth(desc.Format); }
    bool IsRenderTarget() const { return (desc.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool IsMultisampled() const { return desc.MultiSampleType != D3DMULTISAMPLE_NONE; }
    bool IsLocked() const { return isLocked; }

protected:
    // The bytes of the whole surface (packed rows of the format) for a lock with these flags;
    // null when it cannot be locked now.
    virtual std::vector<uint8_t>* BytesToLock(uint32_t flags) = 0;
    // The lock with these flags ended.
    virtual void Unlocked(uint32_t flags) { (void)flags; }

    GfxSurfaceDesc desc;

private:
    GfxObject* container = nullptr;
    bool lockable;
    bool isLocked = false;
    uint32_t lockFlags = 0;
};
