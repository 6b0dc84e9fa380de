/*
 * Carries out the shared side of a surface: reference counting, description and the lock cycle.
 * LockRect checks the request, gets the memory from the backend through BytesToLock and returns a
 * pointer into it; UnlockRect ends the lock and hands the same flags to Unlocked. One lock may be
 * open at a time, so the two calls must alternate.
 */
#include "platform/gfx/GfxSurfaceBase.h"

#include "platform/gfx/GfxResourceChecks.h"

GfxSurfaceBase::GfxSurfaceBase(std::shared_ptr<GfxDeviceCore> deviceCore, const GfxSurfaceDesc& description,
                               bool canLock, bool countsAsDefault)
    : GfxResourceBase<GfxSurface>(std::move(deviceCore), countsAsDefault), desc(description), lockable(canLock)
{
}

GfxSurfaceBase::GfxSurfaceBase(std::shared_ptr<GfxDeviceCore> deviceCore, GfxObject* texture,
                               const GfxSurfaceDesc& description, bool canLock)
    : GfxResourceBase<GfxSurface>(std::move(deviceCore), false), desc(description), container(texture),
      lockable(canLock)
{
}

uint32_t GfxSurfaceBase::AddRef()
{
    // A texture level has no lifetime of its own: a reference to it keeps the whole texture alive.
    return container ? container->AddRef() : GfxObject::AddRef();
}

uint32_t GfxSurfaceBase::Release()
{
    return container ? container->Release() : GfxObject::Release();
}

GfxResult GfxSurfaceBase::GetDesc(GfxSurfaceDesc* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

GfxResult GfxSurfaceBase::LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags)
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    *locked = GfxLockedRect{};
    // A refused second lock clears the caller's record but leaves the open lock as it was.
    if (!lockable || isLocked)
        return D3DERR_INVALIDCALL;
    GfxResult result = GfxCheckSurfaceLock(desc.Usage, flags);
    const uint32_t pitch = GfxFormatRowBytes(desc.Format, desc.Width);
    size_t offset = 0;
    if (GfxSucceeded(result))
        result = GfxLockOffset(desc, pitch, rect, &offset);
    if (GfxFailed(result))
        return result;
    std::vector<uint8_t>* bytes = BytesToLock(flags);
    if (!bytes || bytes->size() < GfxFormatLevelBytes(desc.Format, desc.Width, desc.Height))
        return D3DERR_INVALIDCALL;
    // The marker covers the whole surface, even when rect names only a part.
    if (flags & D3DLOCK_DISCARD)
        GfxFillDiscarded(*bytes, desc.Format);
    isLocked = true;
    lockFlags = flags;
    locked->Pitch = static_cast<int32_t>(pitch);
    locked->pBits = bytes->data() + offset;
    return D3D_OK;
}

GfxResult GfxSurfaceBase::UnlockRect()
{
    if (!isLocked)
        return D3DERR_INVALIDCALL;
    // Cleared first, so the hook already sees an unlocked surface.
    isLocked = false;
    Unlocked(lockFlags);
    return D3D_OK;
}
