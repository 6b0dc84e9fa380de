/*
 * Implements a Direct3D 9 style graphics API whose surfaces, textures and buffers live in ordinary
 * process memory. MemoryApi answers adapter queries from its configured options and creates a
 * MemoryDevice, which owns a swap chain and hands out resources. The device and its resources
 * share one MemoryDeviceCore, which tells them whose they are, whether the device still exists and
 * how many default-pool objects block a Reset. Clears, fills, copies and Present really change
 * pixels, with Present moving a back buffer into the front buffer and passing it to an optional
 * presenter callback. Draw calls are validated and counted but rasterise nothing. A simulated loss
 * state decides whether operations run, quietly do nothing or report a lost device.
 */
#include "platform/gfx/memory/MemoryBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/PixelConvert.h"

// What a device and its resources share. Resources keep it (not the device) alive, so a device
// can go while resources are still held; `device` is null from then on.
struct MemoryDeviceCore
{
    // A plain pointer without a reference: the device sets it in its constructor and clears it in
    // its destructor. A counted reference here would keep the device alive for as long as one
    // resource existed.
    MemoryDevice* device = nullptr;
    // Live resources that Reset has to wait for. Textures, buffers and counted surfaces raise it
    // when constructed and lower it when destroyed; swap-chain buffers and texture levels stay out
    // of it.
    uint32_t defaultPoolObjects = 0;
    // The device's own copy of the adapter caps, with the device type and ordinal filled in.
    // Argument checks and draw limits read this copy.
    GfxCaps caps{};
};

namespace {

// Textures of the memory backend hold every surface format and render into all but the
// block-compressed ones.
bool CanRenderInto(GfxFormat format)
{
    return !GfxFormatIsBlockCompressed(format);
}
const GfxTextureRules kTextureRules{nullptr, CanRenderInto};

// Whole bytes only: the division drops a remainder, so a format of fewer than 8 bits per pixel
// gives 0. Pixel addressing built on it therefore makes sense only for formats with whole-byte
// pixels.
uint32_t BytesPerPixel(GfxFormat format)
{
    return GfxFormatBitsPerPixel(format) / 8;
}

// Extracts one 8-bit channel; for example 0x80FF4020 with shift 16 gives 0xFF.
uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFF;
}

// Packed depth (and stencil) of the depth formats: D16 as a 16-bit fraction, D24X8 and D24S8 as a
// 24-bit fraction in the top bits with the stencil in the low byte, D32 as a 32-bit fraction.
void WriteDepth(GfxFormat format, uint8_t* pixel, bool writeDepth, float z, bool writeStencil, uint32_t stencil)
{
    // z is scaled without clamping, so callers must pass 0 to 1. Clear checks that range before it
    // gets here, and the swap chain passes a constant 1.0.
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: {
        if (!writeDepth)
            return;
        // Rounds to the nearest step instead of truncating: z = 0.5 gives 32767.5, which becomes
        // 32768 (0x8000), and z = 1 gives exactly 0xFFFF.
        auto v = static_cast<uint16_t>(std::lround(static_cast<double>(z) * 65535.0));
        std::memcpy(pixel, &v, 2);
        return;
    }
    case D3DFMT_D24X8:
    case D3DFMT_D24S8: {
        // Depth and stencil share one 32-bit word, so the old word is read first and just the
        // requested part replaced. With z = 0.5 and stencil untouched, an old 0x00000007 becomes
        // 0x80000007.
        uint32_t v;
        std::memcpy(&v, pixel, 4);
        if (writeDepth)
            v = (static_cast<uint32_t>(std::lround(static_cast<double>(z) * 16777215.0)) << 8) | (v & 0xFF);
        // The low byte of D24X8 is not stencil, so a stencil write leaves that format unchanged.
        if (writeStencil && format == D3DFMT_D24S8)
            v = (v & 0xFFFFFF00u) | (stencil & 0xFF);
        std::memcpy(pixel, &v, 4);
        return;
    }
    case D3DFMT_D32: {
        if (!writeDepth)
            return;
        // Uses llround because the largest result, 4294967295, does not fit a 32-bit long. The
        // product is formed in double, since a float cannot hold 32 significant bits.
        auto v = static_cast<uint32_t>(std::llround(static_cast<double>(z) * 4294967295.0));
        std::memcpy(pixel, &v, 4);
        return;
    }
    default:
        return;
    }
}

// Inverse of the depth half of WriteDepth: divides the stored integer by the format's largest
// value and ignores stencil bits. A D16 value of 0x8000 reads back as about 0.500008, so a round
// trip is close but not exact. Formats other than the listed depth formats give 0.
float ReadDepthValue(GfxFormat format, const uint8_t* pixel)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: {
        uint16_t v;
        std::memcpy(&v, pixel, 2);
        return static_cast<float>(v / 65535.0);
    }
    // The shift drops the low byte, so stencil contents cannot disturb the depth that is returned.
    case D3DFMT_D24X8:
    case D3DFMT_D24S8: {
        uint32_t v;
        std::memcpy(&v, pixel, 4);
        return static_cast<float>((v >> 8) / 16777215.0);
    }
    case D3DFMT_D32: {
        uint32_t v;
        std::memcpy(&v, pixel, 4);
        return static_cast<float>(v / 4294967295.0);
    }
    default:
        return 0.0f;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pixel memory of one surface or texture level: packed rows, pitch = the row's bytes.

struct MemoryPixels
{
    GfxFormat format = D3DFMT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t rows = 0;
    // Row data without padding. Present and the whole-surface copies swap or assign this vector
    // directly, which works only between surfaces of equal format and size.
    std::vector<uint8_t> bytes;

    // Sets the layout and zero-fills the memory. A failure can leave the dimensions set while
    // bytes is empty, so the owner must be discarded and not used. No sample count is taken: a
    // multisampled surface also stores one value per pixel.
    GfxResult Allocate(GfxFormat f, uint32_t w, uint32_t h)
    {
        format = f;
        width = w;
        height = h;
        pitch = GfxFormatRowBytes(f, w);
        rows = GfxFormatRowCount(f, h);
        // Multiplied in 64 bits, because a pitch of 65536 with 65536 rows would wrap to 0 in 32
        // bits and slip past the size limit.
        uint64_t size = static_cast<uint64_t>(pitch) * rows;
        // A zero pitch means the format and width give no usable row, and it is reported like an
        // oversized request. The limit is tested before memory is requested.
        if (pitch == 0 || size > kGfxMaxResourceBytes)
            return E_OUTOFMEMORY;
        try {
            bytes.assign(static_cast<size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }

    // For block-compressed formats y counts rows of blocks, matching the rows field. The index is
    // widened before the multiplication so that large surfaces do not overflow 32 bits.
    uint8_t* Row(uint32_t y) { return bytes.data() + static_cast<size_t>(y) * pitch; }
    const uint8_t* Row(uint32_t y) const { return bytes.data() + static_cast<size_t>(y) * pitch; }
    // No bounds check: x and y must lie inside the surface, and the format must have whole-byte
    // pixels.
    uint8_t* At(uint32_t x, uint32_t y) { return Row(y) + static_cast<size_t>(x) * BytesPerPixel(format); }
    const uint8_t* At(uint32_t x, uint32_t y) const { return Row(y) + static_cast<size_t>(x) * BytesPerPixel(format); }

    void FillDiscarded() { GfxFillDiscarded(bytes, format); }

    void Fill(uint32_t argb) { FillRect(GfxFullRect(width, height), argb); }

    // Converts the colour once and then copies the resulting bytes to each pixel. The rectangle
    // must already be clipped to the surface, since nothing is checked here. An empty rectangle
    // writes nothing, and neither does a format that PixelConvert cannot write.
    void FillRect(const GfxRect& r, uint32_t argb)
    {
        if (!PixelConvert::CanWrite(format))
            return;
        // Holds one converted pixel, so the formats accepted by CanWrite must need no more than 4
        // bytes.
        uint8_t pixel[4] = {};
        PixelConvert::WritePixel(format, argb, pixel);
        const uint32_t bpp = BytesPerPixel(format);
        for (int32_t y = r.top; y < r.bottom; ++y) {
            uint8_t* p = At(static_cast<uint32_t>(r.left), static_cast<uint32_t>(y));
            for (int32_t x = r.left; x < r.right; ++x, p += bpp)
                std::memcpy(p, pixel, bpp);
        }
    }
};

namespace {

// Copies (and converts, and scales) a rectangle of colour pixels into another. Both formats are
// convertible colour formats; the rectangles lie inside their surfaces.
void CopyPixels(const MemoryPixels& src, const GfxRect& s, MemoryPixels& dst, const GfxRect& d, GfxTextureFilter filter)
{
    // Three paths follow: equal size and format copies rows, equal size with different formats
    // converts pixel by pixel, and different sizes resample. The resampling needs a source at
    // least one pixel wide and high, because sw - 1 and sh - 1 wrap at zero.
    const uint32_t sw = static_cast<uint32_t>(s.right - s.left);
    const uint32_t sh = static_cast<uint32_t>(s.bottom - s.top);
    const uint32_t dw = static_cast<uint32_t>(d.right - d.left);
    const uint32_t dh = static_cast<uint32_t>(d.bottom - d.top);

    if (sw == dw && sh == dh) {
        if (src.format == dst.format) {
            const size_t rowBytes = static_cast<size_t>(sw) * BytesPerPixel(src.format);
            for (uint32_t y = 0; y < sh; ++y)
                std::memmove(dst.At(static_cast<uint32_t>(d.left), static_cast<uint32_t>(d.top) + y),
                             src.At(static_cast<uint32_t>(s.left), static_cast<uint32_t>(s.top) + y), rowBytes);
            return;
        }
    }

    // Coordinates given to read and write are relative to the two rectangles. Pixels travel
    // between them as 32-bit ARGB, whatever the two surface formats are.
    auto read = [&](uint32_t x, uint32_t y) {
        return PixelConvert::ReadPixel(src.format,
                                       src.At(static_cast<uint32_t>(s.left) + x, static_cast<uint32_t>(s.top) + y));
    };
    auto write = [&](uint32_t x, uint32_t y, uint32_t argb) {
        PixelConvert::WritePixel(dst.format, argb,
                                 dst.At(static_cast<uint32_t>(d.left) + x, static_cast<uint32_t>(d.top) + y));
    };
    if (sw == dw && sh == dh) {
        for (uint32_t y = 0; y < sh; ++y)
            for (uint32_t x = 0; x < sw; ++x)
                write(x, y, read(x, y));
        return;
    }
    for (uint32_t y = 0; y < dh; ++y) {
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t argb;
            if (filter == D3DTEXF_LINEAR) {
                // Bilinear between the four source pixels around the destination pixel's centre.
                double fx = (x + 0.5) * sw / dw - 0.5;
                // The half-pixel offsets line up pixel centres. Stretching 2 source pixels to 4
                // gives positions -0.25, 0.25, 0.75 and 1.25.
                double fy = (y + 0.5) * sh / dh - 0.5;
                // Clamping keeps the outer positions on the edge pixels: in the 2 to 4 case -0.25
                // becomes 0 and 1.25 becomes 1. It also has to come before the casts below, since
                // a negative double does not convert to an unsigned index.
                fx = std::clamp(fx, 0.0, static_cast<double>(sw - 1));
                fy = std::clamp(fy, 0.0, static_cast<double>(sh - 1));
                auto x0 = static_cast<uint32_t>(fx);
                auto y0 = static_cast<uint32_t>(fy);
                // On the last column or row the neighbour is the pixel itself, so the blend
                // returns the edge colour and does not read outside the source.
                uint32_t x1 = std::min(x0 + 1, sw - 1);
                uint32_t y1 = std::min(y0 + 1, sh - 1);
                double tx = fx - x0;
                double ty = fy - y0;
                uint32_t p00 = read(x0, y0), p10 = read(x1, y0), p01 = read(x0, y1), p11 = read(x1, y1);
                argb = 0;
                // Each of the four bytes, alpha included, is blended on its own. With neighbours
                // 100 and 200 and tx = 0.25, a channel becomes 100 * 0.75 + 200 * 0.25 = 125.
                for (int shift = 0; shift < 32; shift += 8) {
                    double top = Channel(p00, shift) * (1 - tx) + Channel(p10, shift) * tx;
                    double bottom = Channel(p01, shift) * (1 - tx) + Channel(p11, shift) * tx;
                    auto c = static_cast<uint32_t>(std::lround(top * (1 - ty) + bottom * ty));
                    argb |= std::min(c, 255u) << shift;
                }
            } else {
                // Nearest pixel in integers: takes the source pixel under the destination pixel's
                // centre. Shrinking 4 to 2 picks columns 1 and 3; stretching 2 to 4 picks 0, 0, 1,
                // 1. The 64-bit constants keep the product from overflowing.
                uint32_t sx = static_cast<uint32_t>((2ull * x + 1) * sw / (2ull * dw));
                uint32_t sy = static_cast<uint32_t>((2ull * y + 1) * sh / (2ull * dh));
                argb = read(std::min(sx, sw - 1), std::min(sy, sh - 1));
            }
            write(x, y, argb);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Surfaces (stand-alone, swap-chain buffers, or levels of a texture).

class MemorySurface final : public GfxSurface
{
public:
    // owner is the texture for a level and null for a stand-alone surface. countsAsDefault is
    // passed as false for levels, whose texture is counted once as a whole, and for swap-chain
    // buffers, which Reset checks by reference count.
    MemorySurface(std::shared_ptr<MemoryDeviceCore> deviceCore, GfxObject* owner, const GfxSurfaceDesc& description,
                  bool canLock, bool countsAsDefault)
        : core(std::move(deviceCore)), container(owner), desc(description), lockable(canLock),
          countedDefault(countsAsDefault)
    {
        if (countedDefault)
            ++core->defaultPoolObjects;
    }
    // The counter can still be reached when the device is already gone, because this surface holds
    // the core itself.
    ~MemorySurface() override
    {
        if (countedDefault)
            --core->defaultPoolObjects;
    }

    // Must succeed before the surface is used. It is separate from the constructor so that a
    // failure can be returned as a result code.
    GfxResult Allocate() { return pixels.Allocate(desc.Format, desc.Width, desc.Height); }

    // A level shares the reference count of its texture.
    uint32_t AddRef() override { return container ? container->AddRef() : GfxObject::AddRef(); }
    // For a level this may drop the texture's last reference and destroy the level along with it,
    // so do not touch the surface after releasing it.
    uint32_t Release() override { return container ? container->Release() : GfxObject::Release(); }
    // The count of a stand-alone surface (0 for a texture level).
    uint32_t References() const { return container ? 0 : RefCount(); }

    GfxResult GetDevice(GfxDevice** device) override;
    GfxResourceType GetType() const override { return D3DRTYPE_SURFACE; }

    GfxResult GetDesc(GfxSurfaceDesc* out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = desc;
        return D3D_OK;
    }

    // Allows one lock at a time. The output is cleared before the other checks, so a failed call
    // leaves null bits in it, and the locked state changes only once everything has passed. The
    // returned pitch is that of the whole surface even when a rectangle is locked.
    GfxResult LockRect(GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override
    {
        if (!locked)
            return D3DERR_INVALIDCALL;
        *locked = GfxLockedRect{};
        if (!lockable || isLocked)
            return D3DERR_INVALIDCALL;
        GfxResult result = GfxCheckSurfaceLock(desc.Usage, flags);
        // Byte position of the rectangle's first pixel, or 0 for the whole surface; GfxLockOffset
        // also has the say on whether the rectangle is acceptable.
        size_t offset = 0;
        if (GfxSucceeded(result))
            result = GfxLockOffset(desc, pixels.pitch, rect, &offset);
        if (GfxFailed(result))
            return result;
        // Discard overwrites the whole surface and not just the locked rectangle, so earlier
        // contents outside the rectangle are lost too.
        if (flags & D3DLOCK_DISCARD)
            pixels.FillDiscarded();
        isLocked = true;
        locked->Pitch = static_cast<int32_t>(pixels.pitch);
        locked->pBits = pixels.bytes.data() + offset;
        return D3D_OK;
    }

    // Locks do not nest, so a second unlock in a row fails.
    GfxResult UnlockRect() override
    {
        if (!isLocked)
            return D3DERR_INVALIDCALL;
        isLocked = false;
        return D3D_OK;
    }

    // Compares cores and not device pointers; this still works when the device is gone and
    // core->device is null.
    bool BelongsTo(const MemoryDeviceCore* deviceCore) const { return core.get() == deviceCore; }
    bool IsTextureLevel() const { return container != nullptr; }
    bool IsDepth() const { return GfxFormatIsDepth(desc.Format); }
    bool IsRenderTarget() const { return (desc.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool IsLocked() const { return isLocked; }

    std::shared_ptr<MemoryDeviceCore> core;
    // Not owned and not counted: the texture owns its levels, so it outlives this pointer.
    GfxObject* container;
    GfxSurfaceDesc desc;
    MemoryPixels pixels;

private:
    bool lockable;
    bool countedDefault;
    bool isLocked = false;
};

// Hands out a counted reference that the caller must release. Once the device is destroyed the
// output is null and the call fails, although the surface itself can still be used.
GfxResult MemorySurface::GetDevice(GfxDevice** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = core->device;
    if (!*device)
        return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

namespace {

// GetDevice for textures, buffers and declarations, with the same rule as for surfaces: the caller
// gets a counted reference, or null and a failure once the device has gone.
GfxResult DeviceOf(const std::shared_ptr<MemoryDeviceCore>& core, GfxDevice** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = core->device;
    if (!*device)
        return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Textures.

class MemoryTexture final : public GfxTexture
{
public:
    MemoryTexture(std::shared_ptr<MemoryDeviceCore> deviceCore, GfxPool texturePool)
        : core(std::move(deviceCore)), pool(texturePool)
    {
        // Counted once per texture, however many levels it has. This happens before Build, and the
        // destructor undoes it, so a texture whose Build fails leaves the count balanced.
        if (pool == D3DPOOL_DEFAULT)
            ++core->defaultPoolObjects;
    }
    ~MemoryTexture() override
    {
        if (pool == D3DPOOL_DEFAULT)
            --core->defaultPoolObjects;
    }

    // Creates the levels from largest to smallest. Call it once, right after construction; on
    // failure the levels made so far stay in place and the caller releases the whole texture.
    GfxResult Build(uint32_t width, uint32_t height, uint32_t levelCount, uint32_t usage, GfxFormat format)
    {
        const bool lockable = GfxTextureLevelsLockable(usage, pool);
        for (uint32_t i = 0; i < levelCount; ++i) {
            GfxSurfaceDesc d;
            d.Format = format;
            d.Type = D3DRTYPE_SURFACE;
            d.Usage = usage;
            d.Pool = pool;
            // Each level halves the previous size and stops at 1. A 256x64 texture has 32x8 at
            // level 3 and 2x1 at level 7, where 64 >> 7 would otherwise be 0.
            d.Width = std::max(1u, width >> i);
            d.Height = std::max(1u, height >> i);
            // The texture passes itself as container, and false so that the level is not counted a
            // second time.
            auto level = std::make_unique<MemorySurface>(core, this, d, lockable, false);
            GfxResult r = level->Allocate();
            if (GfxFailed(r))
                return r;
            levels.push_back(std::move(level));
        }
        return D3D_OK;
    }

    GfxResult GetDevice(GfxDevice** device) override { return DeviceOf(core, device); }
    GfxResourceType GetType() const override { return D3DRTYPE_TEXTURE; }
    uint32_t GetLevelCount() override { return static_cast<uint32_t>(levels.size()); }

    GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) override
    {
        if (level >= levels.size())
            return D3DERR_INVALIDCALL;
        return levels[level]->GetDesc(desc);
    }
    // The reference taken here lands on the texture. The pointer stays valid as long as the
    // texture lives, since levels are added only in Build and none are removed.
    GfxResult GetSurfaceLevel(uint32_t level, GfxSurface** surface) override
    {
        if (!surface)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        if (level >= levels.size())
            return D3DERR_INVALIDCALL;
        *surface = levels[level].get();
        (*surface)->AddRef();
        return D3D_OK;
    }
    GfxResult LockRect(uint32_t level, GfxLockedRect* locked, const GfxRect* rect, uint32_t flags) override
    {
        // The level's own LockRect cannot clear the output when there is no such level, so that is
        // done here to give callers the same result on failure.
        if (level >= levels.size()) {
            if (locked)
                *locked = GfxLockedRect{};
            return D3DERR_INVALIDCALL;
        }
        return levels[level]->LockRect(locked, rect, flags);
    }
    GfxResult UnlockRect(uint32_t level) override
    {
        if (level >= levels.size())
            return D3DERR_INVALIDCALL;
        return levels[level]->UnlockRect();
    }

    bool BelongsTo(const MemoryDeviceCore* deviceCore) const { return core.get() == deviceCore; }
    GfxPool Pool() const { return pool; }

private:
    std::shared_ptr<MemoryDeviceCore> core;
    GfxPool pool;
    std::vector<std::unique_ptr<MemorySurface>> levels;
};

// Six mip chains of square surfaces, one per face, under a single reference count. Ownership, pool
// counting and lock forwarding follow the pattern of MemoryTexture, with Level as the common
// lookup by face and level.
class MemoryCubeTexture final : public GfxCubeTexture
{
public:
    MemoryCubeTexture(std::shared_ptr<MemoryDeviceCore> deviceCore, GfxPool texturePool)
        : core(std::move(deviceCore)), pool(texturePool)
    {
        if (pool == D3DPOOL_DEFAULT)
            ++core->defaultPoolObjects;
    }
    ~MemoryCubeTexture() override
    {
        if (pool == D3DPOOL_DEFAULT)
            --core->defaultPoolObjects;
    }

    // Fills one face completely before the next. Every face gets the same level count and sizes,
    // so after a successful Build face 0 can answer for the others in GetLevelCount and
    // GetLevelDesc.
    GfxResult Build(uint32_t edge, uint32_t levelCount, uint32_t usage, GfxFormat format)
    {
        const bool lockable = GfxTextureLevelsLockable(usage, pool);
        for (auto& face : faces) {
            for (uint32_t i = 0; i < levelCount; ++i) {
                GfxSurfaceDesc d;
                d.Format = format;
                d.Type = D3DRTYPE_SURFACE;
                d.Usage = usage;
                d.Pool = pool;
                d.Width = d.Height = std::max(1u, edge >> i);
                auto level = std::make_unique<MemorySurface>(core, this, d, lockable, false);
                GfxResult r = level->Allocate();
                if (GfxFailed(r))
                    return r;
                face.push_back(std::move(level));
            }
        }
        return D3D_OK;
    }

    GfxResult GetDevice(GfxDevice** device) override { return DeviceOf(core, device); }
    GfxResourceType GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    uint32_t GetLevelCount() override { return static_cast<uint32_t>(faces[0].size()); }

    GfxResult GetLevelDesc(uint32_t level, GfxSurfaceDesc* desc) override
    {
        if (level >= faces[0].size())
            return D3DERR_INVALIDCALL;
        return faces[0][level]->GetDesc(desc);
    }
    GfxResult GetCubeMapSurface(GfxCubeFace face, uint32_t level, GfxSurface** surface) override
    {
        if (!surface)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        MemorySurface* s = Level(face, level);
        if (!s)
            return D3DERR_INVALIDCALL;
        *surface = s;
        s->AddRef();
        return D3D_OK;
    }
    GfxResult LockRect(GfxCubeFace face, uint32_t level, GfxLockedRect* locked, const GfxRect* rect,
                       uint32_t flags) override
    {
        MemorySurface* s = Level(face, level);
        if (!s) {
            if (locked)
                *locked = GfxLockedRect{};
            return D3DERR_INVALIDCALL;
        }
        return s->LockRect(locked, rect, flags);
    }
    GfxResult UnlockRect(GfxCubeFace face, uint32_t level) override
    {
        MemorySurface* s = Level(face, level);
        return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
    }

    bool BelongsTo(const MemoryDeviceCore* deviceCore) const { return core.get() == deviceCore; }
    GfxPool Pool() const { return pool; }

private:
    // Returns null for an unknown face or level. The cast to unsigned also turns a negative face
    // value into a large one that fails the test, and the face is tested before it is used as an
    // index.
    MemorySurface* Level(GfxCubeFace face, uint32_t level) const
    {
        if (static_cast<uint32_t>(face) >= 6 || level >= faces[face].size())
            return nullptr;
        return faces[face][level].get();
    }

    std::shared_ptr<MemoryDeviceCore> core;
    GfxPool pool;
    std::array<std::vector<std::unique_ptr<MemorySurface>>, 6> faces;
};

// ---------------------------------------------------------------------------------------------
// Vertex and index buffers.

namespace {

// Storage and lock bookkeeping common to vertex and index buffers. The owning buffer sets usage
// and pool in its constructor and the device calls Allocate afterwards.
struct BufferMemory
{
    std::vector<uint8_t> bytes;
    uint32_t usage = 0;
    GfxPool pool = D3DPOOL_DEFAULT;
    // Buffer locks nest, unlike surface locks: each successful Lock needs its own Unlock.
    uint32_t lockCount = 0;

    // Called once at creation. A later call could move the memory and leave pointers handed out by
    // Lock dangling.
    GfxResult Allocate(uint32_t length)
    {
        try {
            bytes.assign(length, 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }

    GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
    {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = nullptr;
        // The range and flags are judged against the real buffer size before the contents or the
        // lock count change, so a refused lock has no effect beyond the nulled output.
        const GfxResult r = GfxCheckBufferLock(static_cast<uint32_t>(bytes.size()), usage, offset, &size, flags);
        if (GfxFailed(r))
            return r;
        // Discard overwrites the whole buffer, including bytes outside the requested range.
        if (flags & D3DLOCK_DISCARD)
            std::fill(bytes.begin(), bytes.end(), kGfxDiscardedByte);
        ++lockCount;
        *data = bytes.data() + offset;
        return D3D_OK;
    }

    GfxResult Unlock()
    {
        if (lockCount == 0)
            return D3DERR_INVALIDCALL;
        --lockCount;
        return D3D_OK;
    }
};

} // namespace

// Wraps BufferMemory for vertices and keeps the vertex format code it was created with, which
// GetDesc reports back. Like textures, a default-pool buffer counts against Reset from
// construction to destruction.
class MemoryVertexBuffer final : public GfxVertexBuffer
{
public:
    MemoryVertexBuffer(std::shared_ptr<MemoryDeviceCore> deviceCore, uint32_t usage, uint32_t vertexFormat,
                       GfxPool pool)
        : core(std::move(deviceCore)), vertexFvf(vertexFormat)
    {
        memory.usage = usage;
        memory.pool = pool;
        if (pool == D3DPOOL_DEFAULT)
            ++core->defaultPoolObjects;
    }
    ~MemoryVertexBuffer() override
    {
        if (memory.pool == D3DPOOL_DEFAULT)
            --core->defaultPoolObjects;
    }

    GfxResult GetDevice(GfxDevice** device) override { return DeviceOf(core, device); }
    GfxResourceType GetType() const override { return D3DRTYPE_VERTEXBUFFER; }
    GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        return memory.Lock(offset, size, data, flags);
    }
    GfxResult Unlock() override { return memory.Unlock(); }
    GfxResult GetDesc(GfxVertexBufferDesc* desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        desc->Format = D3DFMT_VERTEXDATA;
        desc->Type = D3DRTYPE_VERTEXBUFFER;
        desc->Usage = memory.usage;
        desc->Pool = memory.pool;
        desc->Size = static_cast<uint32_t>(memory.bytes.size());
        desc->FVF = vertexFvf;
        return D3D_OK;
    }

    bool BelongsTo(const MemoryDeviceCore* deviceCore) const { return core.get() == deviceCore; }
    uint32_t Size() const { return static_cast<uint32_t>(memory.bytes.size()); }

    std::shared_ptr<MemoryDeviceCore> core;
    BufferMemory memory;
    uint32_t vertexFvf;
};

// Wraps BufferMemory for indices of 16 or 32 bits and gives DrawIndexedPrimitive typed access to
// them. Pool counting works as in the vertex buffer.
class MemoryIndexBuffer final : public GfxIndexBuffer
{
public:
    MemoryIndexBuffer(std::shared_ptr<MemoryDeviceCore> deviceCore, uint32_t usage, GfxFormat indexFormat, GfxPool pool)
        : core(std::move(deviceCore)), format(indexFormat)
    {
        memory.usage = usage;
        memory.pool = pool;
        if (pool == D3DPOOL_DEFAULT)
            ++core->defaultPoolObjects;
    }
    ~MemoryIndexBuffer() override
    {
        if (memory.pool == D3DPOOL_DEFAULT)
            --core->defaultPoolObjects;
    }

    GfxResult GetDevice(GfxDevice** device) override { return DeviceOf(core, device); }
    GfxResourceType GetType() const override { return D3DRTYPE_INDEXBUFFER; }
    GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        return memory.Lock(offset, size, data, flags);
    }
    GfxResult Unlock() override { return memory.Unlock(); }
    GfxResult GetDesc(GfxIndexBufferDesc* desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        desc->Format = format;
        desc->Type = D3DRTYPE_INDEXBUFFER;
        desc->Usage = memory.usage;
        desc->Pool = memory.pool;
        desc->Size = static_cast<uint32_t>(memory.bytes.size());
        return D3D_OK;
    }

    bool BelongsTo(const MemoryDeviceCore* deviceCore) const { return core.get() == deviceCore; }
    // Anything but INDEX32 counts as 16-bit; CreateIndexBuffer admits no formats other than these
    // two.
    uint32_t IndexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
    // Counts whole indices, so trailing bytes are left out: 7 bytes of 16-bit indices give 3.
    uint32_t IndexCount() const { return static_cast<uint32_t>(memory.bytes.size()) / IndexSize(); }
    // Widens a 16-bit index to 32 bits. There is no range check, so i must be below IndexCount;
    // DrawIndexedPrimitive tests its whole range before it reads.
    uint32_t IndexAt(uint32_t i) const
    {
        if (IndexSize() == 4) {
            uint32_t v;
            std::memcpy(&v, memory.bytes.data() + static_cast<size_t>(i) * 4, 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, memory.bytes.data() + static_cast<size_t>(i) * 2, 2);
        return v;
    }

    std::shared_ptr<MemoryDeviceCore> core;
    BufferMemory memory;
    GfxFormat format;
};

// ---------------------------------------------------------------------------------------------
// Vertex declarations.

class MemoryVertexDeclaration final : public GfxVertexDeclaration
{
public:
    explicit MemoryVertexDeclaration(std::shared_ptr<MemoryDeviceCore> deviceCore) : core(std::move(deviceCore)) {}

    GfxResult GetDevice(GfxDevice** device) override { return DeviceOf(core, device); }
    // With a null array it reports just the count, so a caller can ask for the size first and then
    // fetch. The count includes the terminator. The incoming value is not read as a capacity, so
    // the array must have room for every element.
    GfxResult GetDeclaration(GfxVertexElement* out, uint32_t* count) override
    {
        if (!count)
            return D3DERR_INVALIDCALL;
        if (out)
            std::copy(elements.begin(), elements.end(), out);
        *count = static_cast<uint32_t>(elements.size());
        return D3D_OK;
    }

    bool BelongsTo(const MemoryDeviceCore* deviceCore) const { return core.get() == deviceCore; }

    std::shared_ptr<MemoryDeviceCore> core;
    std::vector<GfxVertexElement> elements; // with the terminator
    // Per stream: the end of its last element in a vertex; 0 when the stream is not used.
    std::array<uint32_t, 16> streamEnd{};
};

// ---------------------------------------------------------------------------------------------
// The API object.

GfxCaps MemoryDefaultCaps()
{
    GfxCaps c;
    // A placeholder for real queries: GetDeviceCaps and the device constructor replace type and
    // ordinal with those of the adapter and device in question.
    c.DeviceType = D3DDEVTYPE_HAL;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                          D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    c.MaxTextureWidth = 8192;
    c.MaxTextureHeight = 8192;
    c.MaxAnisotropy = 16;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = GfxVertexShaderVersion(3, 0);
    c.PixelShaderVersion = GfxPixelShaderVersion(3, 0);
    // A single target means SetRenderTarget and GetRenderTarget refuse every index above 0.
    c.NumSimultaneousRTs = 1;
    return c;
}

MemoryApi::MemoryApi(MemoryApiOptions apiOptions) : settings(std::move(apiOptions)) {}

uint32_t MemoryApi::GetAdapterCount()
{
    return static_cast<uint32_t>(settings.adapters.size());
}

GfxResult MemoryApi::GetAdapterIdentifier(uint32_t adapter, uint32_t /*flags*/, GfxAdapterIdentifier* identifier)
{
    if (adapter >= settings.adapters.size() || !identifier)
        return D3DERR_INVALIDCALL;
    const MemoryAdapterConfig& a = settings.adapters[adapter];
    *identifier = GfxAdapterIdentifier{};
    identifier->Driver = a.driver;
    identifier->Description = a.description;
    identifier->DeviceName = "memory" + std::to_string(adapter);
    return D3D_OK;
}

// An explicitly configured mode list wins; otherwise the list is derived from the desktop mode. An
// unknown adapter gives an empty list, so GetAdapterModeCount reports 0 for it.
std::vector<GfxDisplayMode> MemoryApi::ModesOf(uint32_t adapter) const
{
    if (adapter >= settings.adapters.size())
        return {};
    const MemoryAdapterConfig& a = settings.adapters[adapter];
    if (!a.modes.empty())
        return a.modes;
    return GfxOfferedDisplayModes(a.displayMode.Width, a.displayMode.Height, a.displayMode.Format,
                                  a.displayMode.RefreshRate);
}

uint32_t MemoryApi::GetAdapterModeCount(uint32_t adapter, GfxFormat format)
{
    uint32_t count = 0;
    for (const GfxDisplayMode& m : ModesOf(adapter))
        count += m.Format == format ? 1 : 0;
    return count;
}

// The index counts only modes of the requested format. In a list with formats A, B, A, index 1 for
// A is the third entry. Valid indices run from 0 to GetAdapterModeCount - 1 for the same format.
GfxResult MemoryApi::EnumAdapterModes(uint32_t adapter, GfxFormat format, uint32_t index, GfxDisplayMode* mode)
{
    if (adapter >= settings.adapters.size() || !mode)
        return D3DERR_INVALIDCALL;
    uint32_t i = 0;
    for (const GfxDisplayMode& m : ModesOf(adapter)) {
        if (m.Format != format)
            continue;
        // The counter advances after the format test, so modes of other formats do not use up an
        // index.
        if (i++ == index) {
            *mode = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

GfxResult MemoryApi::GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode)
{
    if (adapter >= settings.adapters.size() || !mode)
        return D3DERR_INVALIDCALL;
    // Lets a configuration make this query fail for an adapter that otherwise exists.
    if (settings.adapters[adapter].displayModeFails)
        return D3DERR_NOTAVAILABLE;
    *mode = settings.adapters[adapter].displayMode;
    return D3D_OK;
}

namespace {

// Device types other than HAL and REF are never available.
bool DeviceTypeAvailable(const MemoryAdapterConfig& a, GfxDeviceType type)
{
    return (type == D3DDEVTYPE_HAL && a.halAvailable) || (type == D3DDEVTYPE_REF && a.refAvailable);
}

// No multisampling is accepted without being listed in the configuration.
bool HasMultisample(const MemoryAdapterConfig& a, GfxMultisampleType type)
{
    return type == D3DMULTISAMPLE_NONE ||
           std::find(a.multisampleTypes.begin(), a.multisampleTypes.end(), type) != a.multisampleTypes.end();
}

bool HasDepthFormat(const MemoryAdapterConfig& a, GfxFormat format)
{
    return std::find(a.depthFormats.begin(), a.depthFormats.end(), format) != a.depthFormats.end();
}

// Formats a back buffer may have.
bool IsBackBufferFormat(GfxFormat format)
{
    return GfxFormatIsAcceptedDisplayFormat(format) || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

} // namespace

GfxResult MemoryApi::CheckDeviceMultiSampleType(uint32_t adapter, GfxDeviceType type, GfxFormat surfaceFormat,
                                                bool /*windowed*/, GfxMultisampleType multisample,
                                                uint32_t* qualityLevels)
{
    // Arguments that make no sense give INVALIDCALL; combinations that are valid but not
    // configured give NOTAVAILABLE below. Callers can tell the two apart, so keep the order of the
    // tests.
    if (adapter >= settings.adapters.size() || !GfxFormatIsSurfaceFormat(surfaceFormat) ||
        GfxFormatIsBlockCompressed(surfaceFormat))
        return D3DERR_INVALIDCALL;
    const MemoryAdapterConfig& a = settings.adapters[adapter];
    if (!DeviceTypeAvailable(a, type) || !HasMultisample(a, multisample))
        return D3DERR_NOTAVAILABLE;
    if (GfxFormatIsDepth(surfaceFormat) && !HasDepthFormat(a, surfaceFormat))
        return D3DERR_NOTAVAILABLE;
    // One level means quality 0 is the only valid value, which agrees with device and surface
    // creation refusing any other. The output is written on success only.
    if (qualityLevels)
        *qualityLevels = 1;
    return D3D_OK;
}

GfxResult MemoryApi::GetDeviceCaps(uint32_t adapter, GfxDeviceType type, GfxCaps* caps)
{
    if (adapter >= settings.adapters.size() || !caps)
        return D3DERR_INVALIDCALL;
    const MemoryAdapterConfig& a = settings.adapters[adapter];
    if (!DeviceTypeAvailable(a, type))
        return D3DERR_NOTAVAILABLE;
    *caps = a.caps;
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}

// Fetches the window's rectangle from the configured callback, or reports 640x480 at the origin
// when there is none. A null window fails before the callback is asked.
bool MemoryApi::WindowRect(GfxWindow window, GfxRect* rect) const
{
    if (!window || !rect)
        return false;
    if (settings.windowRect)
        return settings.windowRect(window, rect);
    *rect = GfxRect{0, 0, 640, 480};
    return true;
}

// Validates presentation parameters and fills in those the caller may leave open. CreateDevice and
// Reset both go through it, so a device meets the same rules in both. The parameters are changed
// step by step and may be half completed on failure, so callers pass a copy. The adapter index
// must already be valid.
GfxResult MemoryApi::CompleteParameters(uint32_t adapter, GfxWindow focusWindow, GfxPresentParameters* pp) const
{
    const MemoryAdapterConfig& a = settings.adapters[adapter];
    // Settled first because the windowed branch measures this window to find a missing back buffer
    // size.
    if (!pp->hDeviceWindow)
        pp->hDeviceWindow = focusWindow;
    if (!pp->hDeviceWindow)
        return D3DERR_INVALIDCALL;
    // Zero back buffers means one. Done before the swap effect test below, so that COPY with a
    // count of 0 is accepted as one buffer.
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    if (pp->BackBufferCount > 3)
        return D3DERR_INVALIDCALL;
    if (pp->SwapEffect != D3DSWAPEFFECT_DISCARD && pp->SwapEffect != D3DSWAPEFFECT_FLIP &&
        pp->SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    // COPY presents from the first back buffer without rotating, so further buffers would never be
    // shown.
    if (pp->SwapEffect == D3DSWAPEFFECT_COPY && pp->BackBufferCount != 1)
        return D3DERR_INVALIDCALL;
    constexpr uint32_t kFlags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL | 0x4;
    if ((pp->Flags & ~kFlags) != 0)
        return D3DERR_INVALIDCALL;
    switch (pp->PresentationInterval) {
    case D3DPRESENT_INTERVAL_DEFAULT:
    case D3DPRESENT_INTERVAL_ONE:
    case 2:
    case 4:
    case 8:
    case D3DPRESENT_INTERVAL_IMMEDIATE:
        break;
    default:
        return D3DERR_INVALIDCALL;
    }

    if (pp->Windowed) {
        // A window cannot choose the refresh rate, so any value other than 0 is refused.
        if (pp->FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        // Width and height are completed independently: a width of 800 with height 0 keeps the 800
        // and takes just the height from the window.
        if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
            GfxRect client;
            if (!WindowRect(pp->hDeviceWindow, &client))
                return D3DERR_INVALIDCALL;
            // A window without any client area would give 0, and a surface needs at least one
            // pixel.
            if (pp->BackBufferWidth == 0)
                pp->BackBufferWidth = static_cast<uint32_t>(std::max(1, client.right - client.left));
            if (pp->BackBufferHeight == 0)
                pp->BackBufferHeight = static_cast<uint32_t>(std::max(1, client.bottom - client.top));
        }
        if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
            pp->BackBufferFormat = a.displayMode.Format;
    } else {
        // Full screen: one of the adapter's modes, in its display format (a back buffer with
        // alpha over a display without is fine).
        GfxFormat displayFormat = pp->BackBufferFormat;
        if (displayFormat == D3DFMT_A8R8G8B8)
            displayFormat = D3DFMT_X8R8G8B8;
        // Width, height and format must all match one mode, so zero sizes are not completed here
        // as they are for a window.
        bool found = false;
        for (const GfxDisplayMode& m : ModesOf(adapter)) {
            if (m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight && m.Format == displayFormat)
                found = true;
        }
        if (!found)
            return D3DERR_INVALIDCALL;
    }
    // Checked after both branches, so that it also covers a format taken over from the desktop.
    if (!IsBackBufferFormat(pp->BackBufferFormat))
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferWidth > kGfxMaxSurfaceSide || pp->BackBufferHeight > kGfxMaxSurfaceSide)
        return D3DERR_INVALIDCALL;

    // Multisampling demands the DISCARD effect and a back buffer that cannot be locked.
    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) {
        if (!HasMultisample(a, pp->MultiSampleType))
            return D3DERR_NOTAVAILABLE;
        if (pp->SwapEffect != D3DSWAPEFFECT_DISCARD || (pp->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
            return D3DERR_INVALIDCALL;
    }
    if (pp->MultiSampleQuality != 0)
        return D3DERR_INVALIDCALL;
    // A format that is not a depth format is a wrong argument, while a depth format the adapter
    // does not list is merely unavailable; the two give different codes.
    if (pp->EnableAutoDepthStencil) {
        if (!GfxFormatIsDepth(pp->AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;
        if (!HasDepthFormat(a, pp->AutoDepthStencilFormat))
            return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

// Creates the bare object with one reference. It has no swap chain until Initialize succeeds.
MemoryDevice* MemoryApi::NewDevice(uint32_t adapter, GfxDeviceType type, uint32_t behaviorFlags)
{
    return new MemoryDevice(this, adapter, type, behaviorFlags);
}

// Works from plain argument checks towards side effects: arguments, device type, behaviour flags,
// configured failures, parameters, and last the device itself. The caller's parameters are
// overwritten with the completed ones only on success; the device output is null on any later
// failure.
GfxResult MemoryApi::CreateDevice(uint32_t adapter, GfxDeviceType type, GfxWindow focusWindow, uint32_t behaviorFlags,
                                  GfxPresentParameters* presentParams, GfxDevice** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter >= settings.adapters.size() || !presentParams)
        return D3DERR_INVALIDCALL;
    // A non-const reference because the failure counter below is used up in the stored
    // configuration.
    MemoryAdapterConfig& a = settings.adapters[adapter];
    if (!DeviceTypeAvailable(a, type))
        return D3DERR_NOTAVAILABLE;
    constexpr uint32_t kProcessing =
        D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
    // Exactly one processing mode is required. Masking first lets other flags through, and a
    // combination such as software plus hardware equals none of the three values and is refused.
    const uint32_t processing = behaviorFlags & kProcessing;
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Software processing needs no capability; hardware and mixed processing need the transform
    // and lighting bit.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(a.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Simulates transient failures. With a counter of 2, the next two calls that get this far fail
    // and the third goes on; calls refused earlier do not use it up.
    if (a.failingCreateDevices > 0) {
        --a.failingCreateDevices;
        return D3DERR_NOTAVAILABLE;
    }
    GfxPresentParameters completed = *presentParams;
    GfxResult r = CompleteParameters(adapter, focusWindow, &completed);
    if (GfxFailed(r))
        return r;
    MemoryDevice* created = NewDevice(adapter, type, behaviorFlags);
    r = created->Initialize(completed);
    // Releasing the only reference destroys the device, and its destructor gives back the API
    // reference taken in the constructor.
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *presentParams = completed;
    *device = created;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// The device.

MemoryDevice::MemoryDevice(MemoryApi* owner, uint32_t adapterIndex, GfxDeviceType type, uint32_t behaviorFlags)
    : ownerApi(owner), adapter(adapterIndex), deviceType(type), behavior(behaviorFlags),
      core(std::make_shared<MemoryDeviceCore>()), presenter(owner->Options().presenter)
{
    // The device uses the API object throughout its life, for configuration and parameter checks,
    // and so keeps it alive.
    ownerApi->AddRef();
    core->device = this;
    core->caps = owner->Adapter(adapterIndex).caps;
    core->caps.DeviceType = type;
    core->caps.AdapterOrdinal = adapterIndex;
    // Identity ramp: multiplying by 257 spreads 0 to 255 evenly over 16 bits, so 1 becomes 257 and
    // 255 becomes 65535.
    for (uint32_t i = 0; i < 256; ++i)
        gamma.red[i] = gamma.green[i] = gamma.blue[i] = static_cast<uint16_t>(i * 257);
}

// Bindings go before the swap chain because they hold references to its buffers. The core's
// pointer is cleared so that surviving resources report no device. The API object goes last, as
// this may be its final reference.
MemoryDevice::~MemoryDevice()
{
    ReleaseBindings();
    ReleaseSwapChain();
    core->device = nullptr;
    ownerApi->Release();
}

const MemoryAdapterConfig& MemoryDevice::Config() const
{
    return ownerApi->Adapter(adapter);
}

// Second half of construction, run once by CreateDevice. The parameters are stored only when the
// chain exists, and ResetStates comes last because it binds the first back buffer.
GfxResult MemoryDevice::Initialize(const GfxPresentParameters& completed)
{
    GfxResult r = BuildSwapChain(completed);
    if (GfxFailed(r))
        return r;
    presentParams = completed;
    ResetStates();
    return D3D_OK;
}

// Creates back buffers, front buffer and optional depth buffer, or nothing: any failure releases
// what was made so far. The previous chain must be released beforehand, since new back buffers are
// appended. Parameters must have passed CompleteParameters.
GfxResult MemoryDevice::BuildSwapChain(const GfxPresentParameters& pp)
{
    GfxSurfaceDesc d;
    d.Format = pp.BackBufferFormat;
    d.Type = D3DRTYPE_SURFACE;
    d.Usage = D3DUSAGE_RENDERTARGET;
    d.Pool = D3DPOOL_DEFAULT;
    d.MultiSampleType = pp.MultiSampleType;
    d.MultiSampleQuality = pp.MultiSampleQuality;
    d.Width = pp.BackBufferWidth;
    d.Height = pp.BackBufferHeight;
    const bool lockable = (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    GfxResult r = D3D_OK;
    for (uint32_t i = 0; i < pp.BackBufferCount && GfxSucceeded(r); ++i) {
        auto* back = new MemorySurface(core, nullptr, d, lockable, false);
        // Stored before Allocate, so that the cleanup at the end also reaches a buffer whose
        // allocation failed.
        backBuffers.push_back(back);
        r = back->Allocate();
    }
    if (GfxSucceeded(r)) {
        // The front buffer keeps the size and format of the back buffers, because Present
        // exchanges pixel memory between them. It cannot be locked or used as a render target.
        GfxSurfaceDesc f = d;
        f.Usage = 0;
        f.MultiSampleType = D3DMULTISAMPLE_NONE;
        f.MultiSampleQuality = 0;
        frontBuffer = new MemorySurface(core, nullptr, f, false, false);
        r = frontBuffer->Allocate();
        if (GfxSucceeded(r))
            frontBuffer->pixels.Fill(0xFF000000u);
    }
    if (GfxSucceeded(r) && pp.EnableAutoDepthStencil) {
        // Copied from the back buffer description, so size and multisampling match the render
        // target it is used with.
        GfxSurfaceDesc z = d;
        z.Format = pp.AutoDepthStencilFormat;
        z.Usage = D3DUSAGE_DEPTHSTENCIL;
        autoDepth = new MemorySurface(core, nullptr, z, GfxFormatIsLockableDepth(z.Format), false);
        r = autoDepth->Allocate();
        if (GfxSucceeded(r)) {
            const uint32_t bpp = BytesPerPixel(z.Format);
            // Starts at the far plane with stencil 0, as though the buffer had been cleared with z
            // = 1.
            for (uint32_t y = 0; y < z.Height; ++y)
                for (uint32_t x = 0; x < z.Width; ++x)
                    WriteDepth(z.Format, autoDepth->pixels.Row(y) + static_cast<size_t>(x) * bpp, true, 1.0f, true, 0);
        }
    }
    if (GfxFailed(r))
        ReleaseSwapChain();
    return r;
}

// Gives up the device's references; a buffer that someone else still holds survives on its own.
// Also copes with a partly built or already released chain, since missing buffers are skipped.
void MemoryDevice::ReleaseSwapChain()
{
    for (MemorySurface* s : backBuffers)
        s->Release();
    backBuffers.clear();
    if (frontBuffer)
        std::exchange(frontBuffer, nullptr)->Release();
    if (autoDepth)
        std::exchange(autoDepth, nullptr)->Release();
}

// Drops the device's references to the bound target, depth buffer and remaining state. It must run
// before ReleaseSwapChain and before Reset counts references.
void MemoryDevice::ReleaseBindings()
{
    if (currentTarget)
        std::exchange(currentTarget, nullptr)->Release();
    if (depthStencil)
        std::exchange(depthStencil, nullptr)->Release();
    ReleaseStateBindings();
}

// Binds the first back buffer and the automatic depth buffer, if there is one, and restores the
// default state. Needs a built swap chain, because it takes the front element of the back buffer
// list. Each binding takes its own reference beside the one the chain holds.
void MemoryDevice::ResetStates()
{
    ReleaseBindings();
    currentTarget = backBuffers.front();
    currentTarget->AddRef();
    depthStencil = autoDepth;
    if (depthStencil)
        depthStencil->AddRef();
    ResetStateDefaults();
}

// The number Reset requires to be 0. Swap-chain buffers are not part of it.
uint32_t MemoryDevice::DefaultPoolObjectCount() const
{
    return core->defaultPoolObjects;
}

// Gate for surfaces passed in by callers: null, a foreign implementation and a surface of another
// device all come back as null, so one test covers the three cases.
MemorySurface* MemoryDevice::OwnSurface(GfxSurface* surface) const
{
    auto* s = dynamic_cast<MemorySurface*>(surface);
    return s && s->BelongsTo(core.get()) ? s : nullptr;
}

const GfxCaps& MemoryDevice::StateCaps() const
{
    return core->caps;
}

bool MemoryDevice::RenderTargetSize(uint32_t* width, uint32_t* height) const
{
    if (!currentTarget)
        return false;
    *width = currentTarget->desc.Width;
    *height = currentTarget->desc.Height;
    return true;
}

// Accepts a 2D or cube texture of this device whose pool can be drawn from. Null and foreign
// textures fail both casts and are refused.
bool MemoryDevice::CanSample(GfxBaseTexture* texture) const
{
    GfxPool pool;
    if (auto* t = dynamic_cast<MemoryTexture*>(texture); t && t->BelongsTo(core.get()))
        pool = t->Pool();
    else if (auto* c = dynamic_cast<MemoryCubeTexture*>(texture); c && c->BelongsTo(core.get()))
        pool = c->Pool();
    else
        return false;
    // Scratch memory is never drawn from.
    return pool != D3DPOOL_SCRATCH;
}

bool MemoryDevice::OwnsVertexBuffer(GfxVertexBuffer* buffer) const
{
    auto* b = dynamic_cast<MemoryVertexBuffer*>(buffer);
    return b && b->BelongsTo(core.get());
}

bool MemoryDevice::OwnsIndexBuffer(GfxIndexBuffer* buffer) const
{
    auto* b = dynamic_cast<MemoryIndexBuffer*>(buffer);
    return b && b->BelongsTo(core.get());
}

bool MemoryDevice::OwnsDeclaration(GfxVertexDeclaration* declaration) const
{
    auto* d = dynamic_cast<MemoryVertexDeclaration*>(declaration);
    return d && d->BelongsTo(core.get());
}

// The cast is unchecked, so the buffer must be one that OwnsVertexBuffer has accepted.
uint32_t MemoryDevice::BufferSize(const GfxVertexBuffer* buffer) const
{
    return static_cast<const MemoryVertexBuffer*>(buffer)->Size();
}

// Needs a bound declaration created by this backend and a stream number below 16; neither is
// checked here. A result of 0 means the declaration does not use the stream.
uint32_t MemoryDevice::DeclarationStreamEnd(uint32_t stream) const
{
    return static_cast<const MemoryVertexDeclaration*>(vertexDeclaration)->streamEnd[stream];
}

// First step of the loss cycle: Operational goes to Lost here, to NotReset through EndDeviceLoss,
// and back to Operational through a successful Reset. Resources keep their contents.
void MemoryDevice::SimulateDeviceLoss()
{
    loss = LossState::Lost;
}

// Acts only on a lost device, so a stray call cannot push a working one into NotReset.
void MemoryDevice::EndDeviceLoss()
{
    if (loss == LossState::Lost)
        loss = LossState::NotReset;
}

// Tells the caller what to do next: wait while the device is lost, call Reset once it reports
// NOTRESET.
GfxResult MemoryDevice::TestCooperativeLevel()
{
    switch (loss) {
    case LossState::Operational:
        return D3D_OK;
    case LossState::Lost:
        return D3DERR_DEVICELOST;
    case LossState::NotReset:
        return D3DERR_DEVICENOTRESET;
    }
    return D3DERR_DEVICELOST;
}

uint32_t MemoryDevice::GetAvailableTextureMem()
{
    return Config().textureMemory;
}

GfxResult MemoryDevice::GetDirect3D(GfxApi** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = ownerApi;
    ownerApi->AddRef();
    return D3D_OK;
}

GfxResult MemoryDevice::GetDeviceCaps(GfxCaps* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = core->caps;
    return D3D_OK;
}

// A windowed device reports the desktop mode. A full-screen one reports the mode it set, with an
// alpha back buffer format shown as X8R8G8B8, the same mapping CompleteParameters uses to find the
// mode.
GfxResult MemoryDevice::GetDisplayMode(uint32_t swapChain, GfxDisplayMode* mode)
{
    if (swapChain != 0 || !mode)
        return D3DERR_INVALIDCALL;
    if (presentParams.Windowed) {
        *mode = Config().displayMode;
    } else {
        GfxFormat format =
            presentParams.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : presentParams.BackBufferFormat;
        *mode = GfxDisplayMode{presentParams.BackBufferWidth, presentParams.BackBufferHeight,
                               presentParams.FullScreen_RefreshRateInHz, format};
    }
    return D3D_OK;
}

// Rebuilds the swap chain with new parameters. It fails while the device is lost, when the
// parameters are refused, or when the application still holds default-pool objects or chain
// buffers. All failures but the first two early returns leave the device in NotReset, from which a
// later Reset can recover.
GfxResult MemoryDevice::Reset(GfxPresentParameters* pp)
{
    if (!pp)
        return D3DERR_INVALIDCALL;
    if (loss == LossState::Lost)
        return D3DERR_DEVICELOST;
    // Works on a copy, so the caller's parameters stay as they were unless the whole reset
    // succeeds. The present device window stands in when no window is named.
    GfxPresentParameters completed = *pp;
    GfxResult r = ownerApi->CompleteParameters(adapter, presentParams.hDeviceWindow, &completed);
    if (GfxFailed(r)) {
        loss = LossState::NotReset;
        return r;
    }
    // Reset starts from the default state: nothing stays bound.
    ReleaseBindings();
    inScene = false;
    bool chainHeld = false;
    for (MemorySurface* s : backBuffers)
        chainHeld = chainHeld || s->References() > 1;
    if (frontBuffer)
        chainHeld = chainHeld || frontBuffer->References() > 1;
    if (autoDepth)
        chainHeld = chainHeld || autoDepth->References() > 1;
    // The old chain is still in place when this refuses, but the bindings are already gone and any
    // open scene has ended.
    if (core->defaultPoolObjects > 0 || chainHeld) {
        loss = LossState::NotReset;
        return D3DERR_INVALIDCALL;
    }
    ReleaseSwapChain();
    r = BuildSwapChain(completed);
    // The old chain has been released by now, so the device has no buffers until a later Reset
    // succeeds. NotReset keeps Present and Clear from touching them.
    if (GfxFailed(r)) {
        loss = LossState::NotReset;
        return r;
    }
    presentParams = completed;
    ResetStates();
    loss = LossState::Operational;
    *pp = completed;
    return D3D_OK;
}

// Shows the first back buffer. COPY copies it, optionally from and to rectangles with point
// scaling; the other effects rotate the pixel memory through the chain. The presenter, if set,
// then receives the new front buffer. Refused inside a scene or while the back buffer is locked.
GfxResult MemoryDevice::Present(const GfxRect* sourceRect, const GfxRect* destRect, GfxWindow destWindow)
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    // Must come before the chain is used: after a failed Reset the back buffer list can be empty.
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    if ((sourceRect || destRect) && presentParams.SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    MemorySurface* back = backBuffers.front();
    if (back->IsLocked())
        return D3DERR_INVALIDCALL;

    // The area reported to the presenter: the whole front buffer unless a COPY present names
    // rectangles.
    GfxRect changed = GfxFullRect(frontBuffer->desc.Width, frontBuffer->desc.Height);
    if (sourceRect || destRect) {
        GfxRect s = sourceRect ? *sourceRect : GfxFullRect(back->desc.Width, back->desc.Height);
        GfxRect d = destRect ? *destRect : changed;
        if (!GfxRectInside(s, back->desc.Width, back->desc.Height) ||
            !GfxRectInside(d, frontBuffer->desc.Width, frontBuffer->desc.Height))
            return D3DERR_INVALIDCALL;
        CopyPixels(back->pixels, s, frontBuffer->pixels, d, D3DTEXF_POINT);
        changed = d;
    } else if (presentParams.SwapEffect == D3DSWAPEFFECT_COPY) {
        // Whole-buffer copy; it works as plain bytes because front and back share size and format.
        frontBuffer->pixels.bytes = back->pixels.bytes;
    } else {
        // The shown buffer becomes the front buffer; the others move up the chain.
        std::swap(frontBuffer->pixels.bytes, backBuffers[0]->pixels.bytes);
        // Bubbles the old front memory to the end. With front F and backs A, B, C the first swap
        // gives front A and backs F, B, C, and the loop turns the backs into B, C, F. Only memory
        // moves: surface objects keep their index, so pointers from GetBackBuffer stay valid and
        // index 0 is again the next to be shown.
        for (size_t i = 0; i + 1 < backBuffers.size(); ++i)
            std::swap(backBuffers[i]->pixels.bytes, backBuffers[i + 1]->pixels.bytes);
        // DISCARD promises nothing about the back buffers after a present, so the contents of all
        // of them are overwritten.
        if (presentParams.SwapEffect == D3DSWAPEFFECT_DISCARD) {
            for (MemorySurface* s : backBuffers)
                s->pixels.FillDiscarded();
        }
    }
    // Counted whether or not a presenter is set.
    ++presentCount;
    if (presenter) {
        // The frame only borrows: bits point into the front buffer and gamma into the device. A
        // presenter that needs the picture after a later Present or Reset has to copy it.
        MemoryFrame frame;
        frame.bits = frontBuffer->pixels.bytes.data();
        frame.pitch = frontBuffer->pixels.pitch;
        frame.width = frontBuffer->desc.Width;
        frame.height = frontBuffer->desc.Height;
        frame.format = frontBuffer->desc.Format;
        frame.window = destWindow ? destWindow : presentParams.hDeviceWindow;
        frame.changed = changed;
        frame.windowed = presentParams.Windowed;
        frame.gamma = &gamma;
        presenter(frame);
    }
    return D3D_OK;
}

// There is one swap chain and no stereo, so only chain 0 and the mono type are accepted. The
// caller gets a counted reference, which blocks Reset until it is released.
GfxResult MemoryDevice::GetBackBuffer(uint32_t swapChain, uint32_t index, GfxBackBufferType type, GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (swapChain != 0 || type != D3DBACKBUFFER_TYPE_MONO || index >= backBuffers.size())
        return D3DERR_INVALIDCALL;
    *surface = backBuffers[index];
    (*surface)->AddRef();
    return D3D_OK;
}

// Writes a screenshot into an unlocked A8R8G8B8 system-memory surface. Full screen copies the
// front buffer as it is; windowed composes the desktop with the picture at the window's place. The
// destination may be larger than needed but not smaller.
GfxResult MemoryDevice::GetFrontBufferData(uint32_t swapChain, GfxSurface* destination)
{
    MemorySurface* dst = OwnSurface(destination);
    if (swapChain != 0 || !dst || dst->desc.Pool != D3DPOOL_SYSTEMMEM || dst->desc.Format != D3DFMT_A8R8G8B8 ||
        dst->IsLocked())
        return D3DERR_INVALIDCALL;
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    const MemoryPixels& front = frontBuffer->pixels;
    auto frontPixel = [&](uint32_t x, uint32_t y) {
        // The screen has no transparency, so alpha is forced to opaque whatever the front buffer
        // holds.
        return PixelConvert::ReadPixel(front.format, front.At(x, y)) | 0xFF000000u;
    };
    if (!presentParams.Windowed) {
        if (dst->desc.Width < front.width || dst->desc.Height < front.height)
            return D3DERR_INVALIDCALL;
        // A larger destination keeps its old contents to the right of and below the picture.
        for (uint32_t y = 0; y < front.height; ++y)
            for (uint32_t x = 0; x < front.width; ++x)
                PixelConvert::WritePixel(D3DFMT_A8R8G8B8, frontPixel(x, y), dst->pixels.At(x, y));
        return D3D_OK;
    }
    // Windowed: the desktop, black, with the presented picture in the window's client area.
    const GfxDisplayMode& desktop = Config().displayMode;
    if (dst->desc.Width < desktop.Width || dst->desc.Height < desktop.Height)
        return D3DERR_INVALIDCALL;
    dst->pixels.Fill(0xFF000000u);
    GfxRect client;
    // Without a window rectangle, or with the window outside the desktop, the result is a plain
    // black desktop and still a success.
    if (!ownerApi->WindowRect(presentParams.hDeviceWindow, &client))
        return D3D_OK;
    // Only the visible part is drawn, which keeps the destination coordinates inside the desktop
    // and so inside the surface. A non-empty result also means that the client width and height
    // used as divisors are above 0.
    const GfxRect shown = GfxIntersect(client, GfxFullRect(desktop.Width, desktop.Height));
    if (GfxIsEmptyRect(shown))
        return D3D_OK;
    const auto cw = static_cast<uint64_t>(client.right - client.left);
    const auto ch = static_cast<uint64_t>(client.bottom - client.top);
    for (int32_t y = shown.top; y < shown.bottom; ++y) {
        // Scales the client area to the front buffer and measures from the window's own edge, so a
        // window partly off screen shows the right part. With a 640-wide front buffer, a 320-wide
        // client and left at 100, x = 110 reads column 10 * 640 / 320 = 20.
        auto fy = static_cast<uint32_t>(static_cast<uint64_t>(y - client.top) * front.height / ch);
        for (int32_t x = shown.left; x < shown.right; ++x) {
            auto fx = static_cast<uint32_t>(static_cast<uint64_t>(x - client.left) * front.width / cw);
            PixelConvert::WritePixel(D3DFMT_A8R8G8B8, frontPixel(fx, fy),
                                     dst->pixels.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
        }
    }
    return D3D_OK;
}

// Stores the ramp and leaves the pixels alone; the presenter gets it with each frame. Another
// chain number or a null ramp is ignored, as there is no result code to report it.
void MemoryDevice::SetGammaRamp(uint32_t swapChain, uint32_t /*flags*/, const GfxGammaRamp* ramp)
{
    if (swapChain == 0 && ramp)
        gamma = *ramp;
}

void MemoryDevice::GetGammaRamp(uint32_t swapChain, GfxGammaRamp* ramp)
{
    if (swapChain == 0 && ramp)
        *ramp = gamma;
}

// Common creation pattern of this device: null the output, check the arguments, construct,
// allocate, and on failure release the only reference. The release also undoes the pool count
// taken in the constructor.
GfxResult MemoryDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      GfxFormat format, GfxPool pool, GfxTexture** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // levels goes in by address, so the check can replace the requested count, and Build uses the
    // value it leaves behind.
    GfxResult r = GfxCheckTextureArguments(core->caps, width, height, &levels, usage, format, pool, kTextureRules);
    if (GfxFailed(r))
        return r;
    auto* created = new MemoryTexture(core, pool);
    r = created->Build(width, height, levels, usage, format);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *texture = created;
    return D3D_OK;
}

GfxResult MemoryDevice::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, GfxFormat format,
                                          GfxPool pool, GfxCubeTexture** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    GfxResult r =
        GfxCheckTextureArguments(core->caps, edgeLength, edgeLength, &levels, usage, format, pool, kTextureRules);
    if (GfxFailed(r))
        return r;
    auto* created = new MemoryCubeTexture(core, pool);
    r = created->Build(edgeLength, levels, usage, format);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *texture = created;
    return D3D_OK;
}

GfxResult MemoryDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat, GfxPool pool,
                                           GfxVertexBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    GfxResult r = GfxCheckBufferArguments(length, usage, pool);
    if (GfxFailed(r))
        return r;
    auto* created = new MemoryVertexBuffer(core, usage, vertexFormat, pool);
    // The constructor leaves the buffer empty; this gives it its zeroed memory and so its size.
    r = created->memory.Allocate(length);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *buffer = created;
    return D3D_OK;
}

GfxResult MemoryDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                          GfxIndexBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // The two index formats are checked here because the buffer argument check is not given the
    // format.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return D3DERR_INVALIDCALL;
    GfxResult r = GfxCheckBufferArguments(length, usage, pool);
    if (GfxFailed(r))
        return r;
    auto* created = new MemoryIndexBuffer(core, usage, format, pool);
    r = created->memory.Allocate(length);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *buffer = created;
    return D3D_OK;
}

// Creates a default-pool surface that counts against Reset until it is released. The format must
// be one PixelConvert can write, since clears, fills and scaled copies of the surface go through
// it.
GfxResult MemoryDevice::CreateRenderTarget(uint32_t width, uint32_t height, GfxFormat format,
                                           GfxMultisampleType multisample, uint32_t quality, bool lockable,
                                           GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!GfxSurfaceSizeOk(width, height, kGfxMaxSurfaceSide) || !PixelConvert::CanWrite(format) || quality != 0)
        return D3DERR_INVALIDCALL;
    // A multisampled target cannot be lockable, the same rule CompleteParameters applies to back
    // buffers.
    if (!HasMultisample(Config(), multisample) || (lockable && multisample != D3DMULTISAMPLE_NONE))
        return D3DERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.Format = format;
    d.Usage = D3DUSAGE_RENDERTARGET;
    d.Pool = D3DPOOL_DEFAULT;
    d.MultiSampleType = multisample;
    d.Width = width;
    d.Height = height;
    auto* created = new MemorySurface(core, nullptr, d, lockable, true);
    GfxResult r = created->Allocate();
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *surface = created;
    return D3D_OK;
}

// Takes only depth formats configured for the adapter. The discard argument has no effect. Whether
// the surface can be locked follows from its format and not from a parameter.
GfxResult MemoryDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                                  GfxMultisampleType multisample, uint32_t quality, bool /*discard*/,
                                                  GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!GfxSurfaceSizeOk(width, height, kGfxMaxSurfaceSide) || !GfxFormatIsDepth(format) ||
        !HasDepthFormat(Config(), format) || quality != 0 || !HasMultisample(Config(), multisample))
        return D3DERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.Format = format;
    d.Usage = D3DUSAGE_DEPTHSTENCIL;
    d.Pool = D3DPOOL_DEFAULT;
    d.MultiSampleType = multisample;
    d.Width = width;
    d.Height = height;
    auto* created = new MemorySurface(core, nullptr, d, GfxFormatIsLockableDepth(format), true);
    GfxResult r = created->Allocate();
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *surface = created;
    return D3D_OK;
}

// Creates a lockable surface without usage flags. The managed pool is refused, and depth formats
// have their own creation method. Only a default-pool surface counts against Reset, so
// system-memory surfaces may stay alive through it.
GfxResult MemoryDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GfxFormat format, GfxPool pool,
                                                    GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!GfxSurfaceSizeOk(width, height, kGfxMaxSurfaceSide) || !GfxFormatIsSurfaceFormat(format) ||
        GfxFormatIsDepth(format) || !GfxIsKnownPool(pool) || pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.Format = format;
    d.Usage = 0;
    d.Pool = pool;
    d.Width = width;
    d.Height = height;
    auto* created = new MemorySurface(core, nullptr, d, true, pool == D3DPOOL_DEFAULT);
    GfxResult r = created->Allocate();
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    *surface = created;
    return D3D_OK;
}

// Validates and copies the caller's array up to its terminator and records how many bytes of a
// vertex each stream needs. The object is built while checking and released again if the list
// proves invalid.
GfxResult MemoryDevice::CreateVertexDeclaration(const GfxVertexElement* elements, GfxVertexDeclaration** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!elements)
        return D3DERR_INVALIDCALL;
    auto* created = new MemoryVertexDeclaration(core);
    // Becomes true only when a proper terminator is found. Leaving the loop for an invalid
    // element, or running through the maximum count without a terminator, keeps it false.
    bool ok = false;
    for (uint32_t i = 0; i < kGfxMaxVertexElements; ++i) {
        const GfxVertexElement& e = elements[i];
        // Tested before the element checks, because the terminator's stream number 0xFF would
        // itself fail the stream limit.
        if (e.Stream == 0xFF) {
            ok = e.Type == D3DDECLTYPE_UNUSED;
            created->elements.push_back(D3DDECL_END);
            break;
        }
        const uint32_t size = GfxDeclTypeSize(e.Type);
        // The stream limit has to hold before the number is used as an index into streamEnd.
        // Offsets must be multiples of 4.
        if (e.Stream >= kStreams || size == 0 || e.Method != D3DDECLMETHOD_DEFAULT || e.Usage > D3DDECLUSAGE_FOG ||
            e.Offset % 4 != 0)
            break;
        // A usage and usage index may occur once per declaration, even across different streams.
        bool duplicate = false;
        for (const GfxVertexElement& other : created->elements)
            duplicate = duplicate || (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex);
        if (duplicate)
            break;
        created->elements.push_back(e);
        created->streamEnd[e.Stream] = std::max(created->streamEnd[e.Stream], static_cast<uint32_t>(e.Offset) + size);
    }
    // Fewer than two entries means the terminator stands alone, and a declaration without elements
    // is refused.
    if (!ok || created->elements.size() < 2) {
        created->Release();
        return D3DERR_INVALIDCALL;
    }
    *out = created;
    return D3D_OK;
}

// Copies between two different default-pool surfaces of this device, scaling and converting colour
// as needed. Arguments are checked in any loss state; on a device that is not operational a valid
// call succeeds without copying.
GfxResult MemoryDevice::StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* destination,
                                    const GfxRect* destRect, GfxTextureFilter filter)
{
    MemorySurface* src = OwnSurface(source);
    MemorySurface* dst = OwnSurface(destination);
    if (!src || !dst || src == dst || src->IsLocked() || dst->IsLocked())
        return D3DERR_INVALIDCALL;
    if (src->desc.Pool != D3DPOOL_DEFAULT || dst->desc.Pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    if (src->IsDepth() || dst->IsDepth()) {
        // Depth buffers: whole, same size and format, outside a scene, no filtering.
        if (!src->IsDepth() || !dst->IsDepth() || sourceRect || destRect || inScene || filter == D3DTEXF_LINEAR ||
            src->desc.Format != dst->desc.Format || src->desc.Width != dst->desc.Width ||
            src->desc.Height != dst->desc.Height)
            return D3DERR_INVALIDCALL;
        // Equal format and size make the byte layouts identical, so depth and stencil move
        // together as raw bytes.
        if (loss == LossState::Operational)
            dst->pixels.bytes = src->pixels.bytes;
        return D3D_OK;
    }
    // Plain texture levels take part only as render targets.
    if ((src->IsTextureLevel() && !src->IsRenderTarget()) || (dst->IsTextureLevel() && !dst->IsRenderTarget()))
        return D3DERR_INVALIDCALL;
    // CopyPixels reads and writes through PixelConvert, so both formats must be ones it handles.
    if (!PixelConvert::CanWrite(src->desc.Format) || !PixelConvert::CanWrite(dst->desc.Format))
        return D3DERR_INVALIDCALL;
    GfxRect s = sourceRect ? *sourceRect : GfxFullRect(src->desc.Width, src->desc.Height);
    GfxRect d = destRect ? *destRect : GfxFullRect(dst->desc.Width, dst->desc.Height);
    if (!GfxRectInside(s, src->desc.Width, src->desc.Height) || !GfxRectInside(d, dst->desc.Width, dst->desc.Height))
        return D3DERR_INVALIDCALL;
    // LINEAR blends when the sizes differ; NONE and POINT both take the nearest pixel. At equal
    // size the filter makes no difference.
    if (loss == LossState::Operational)
        CopyPixels(src->pixels, s, dst->pixels, d, filter);
    return D3D_OK;
}

// Reads a render target back into system memory. Format and size must match exactly, so no
// conversion or scaling happens, and a multisampled source is refused. Unlike StretchRect, it
// reports a device that is not operational, since the caller would otherwise read stale pixels.
GfxResult MemoryDevice::GetRenderTargetData(GfxSurface* renderTargetSurface, GfxSurface* destination)
{
    MemorySurface* src = OwnSurface(renderTargetSurface);
    MemorySurface* dst = OwnSurface(destination);
    if (!src || !dst || !src->IsRenderTarget() || src->desc.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (dst->desc.Pool != D3DPOOL_SYSTEMMEM || dst->desc.Format != src->desc.Format ||
        dst->desc.Width != src->desc.Width || dst->desc.Height != src->desc.Height || dst->IsLocked() ||
        src->IsLocked())
        return D3DERR_INVALIDCALL;
    if (loss != LossState::Operational)
        return D3DERR_DEVICELOST;
    dst->pixels.bytes = src->pixels.bytes;
    return D3D_OK;
}

// Fills a rectangle, or the whole surface for a null one, with a colour given as ARGB and
// converted to the surface's format. It takes default-pool surfaces only, and texture levels only
// if they are render targets. The viewport plays no part, unlike in Clear.
GfxResult MemoryDevice::ColorFill(GfxSurface* surface, const GfxRect* rect, GfxColor color)
{
    MemorySurface* s = OwnSurface(surface);
    if (!s || s->IsLocked() || s->desc.Pool != D3DPOOL_DEFAULT || !PixelConvert::CanWrite(s->desc.Format))
        return D3DERR_INVALIDCALL;
    if (s->IsTextureLevel() && !s->IsRenderTarget())
        return D3DERR_INVALIDCALL;
    GfxRect r = rect ? *rect : GfxFullRect(s->desc.Width, s->desc.Height);
    if (!GfxRectInside(r, s->desc.Width, s->desc.Height))
        return D3DERR_INVALIDCALL;
    if (loss == LossState::Operational)
        s->pixels.FillRect(r, color);
    return D3D_OK;
}

// Index 0 needs a render target of this device and cannot be cleared with null. Higher indices
// within the caps accept null alone, as nothing is stored for them.
GfxResult MemoryDevice::SetRenderTarget(uint32_t index, GfxSurface* surface)
{
    if (index >= std::max(1u, core->caps.NumSimultaneousRTs))
        return D3DERR_INVALIDCALL;
    if (index > 0)
        return surface ? D3DERR_INVALIDCALL : D3D_OK;
    MemorySurface* s = OwnSurface(surface);
    if (!s || !s->IsRenderTarget())
        return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped: if the same surface is set again
    // and the device holds its last reference, releasing first would destroy it.
    s->AddRef();
    if (currentTarget)
        currentTarget->Release();
    currentTarget = s;
    // A new render target brings a viewport over all of it.
    currentViewport = GfxViewport{0, 0, s->desc.Width, s->desc.Height, 0.0f, 1.0f};
    return D3D_OK;
}

GfxResult MemoryDevice::GetRenderTarget(uint32_t index, GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index >= std::max(1u, core->caps.NumSimultaneousRTs))
        return D3DERR_INVALIDCALL;
    // A valid index without a bound target is reported as NOTFOUND, not as a wrong argument.
    if (index > 0 || !currentTarget)
        return D3DERR_NOTFOUND;
    return Hand<GfxSurface>(currentTarget, surface);
}

// Null unbinds the depth buffer, after which a Clear with depth or stencil flags is refused. The
// size is not compared with the render target; Clear clips to each surface separately.
GfxResult MemoryDevice::SetDepthStencilSurface(GfxSurface* surface)
{
    MemorySurface* s = nullptr;
    if (surface) {
        s = OwnSurface(surface);
        if (!s || !(s->desc.Usage & D3DUSAGE_DEPTHSTENCIL))
            return D3DERR_INVALIDCALL;
        // Taken before the old reference is released, so that setting the current surface again
        // cannot destroy it.
        s->AddRef();
    }
    if (depthStencil)
        depthStencil->Release();
    depthStencil = s;
    return D3D_OK;
}

GfxResult MemoryDevice::GetDepthStencilSurface(GfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!depthStencil)
        return D3DERR_NOTFOUND;
    return Hand<GfxSurface>(depthStencil, surface);
}

// Scenes do not nest. An open scene blocks Present and depth copies in StretchRect; Reset ends it.
GfxResult MemoryDevice::BeginScene()
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
}

GfxResult MemoryDevice::EndScene()
{
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

// Clears any mix of colour, depth and stencil inside the given rectangles, or in the whole
// viewport when count is 0. Rectangles are clipped to the viewport first. Flags and z are checked
// in any loss state, while the bound surfaces are examined only on an operational device.
GfxResult MemoryDevice::Clear(uint32_t count, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                              uint32_t stencil)
{
    constexpr uint32_t kKnown = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if (flags == 0 || (flags & ~kKnown) != 0 || (count > 0 && !rects))
        return D3DERR_INVALIDCALL;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. WriteDepth relies on this range.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f))
        return D3DERR_INVALIDCALL;
    // Must stay ahead of the target check: after a failed Reset nothing is bound, and the call
    // should still succeed without effect.
    if (loss != LossState::Operational)
        return D3D_OK;
    if (!currentTarget)
        return D3DERR_INVALIDCALL;
    const bool depthFlags = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
    if (depthFlags && !depthStencil)
        return D3DERR_INVALIDCALL;
    // Asking for a stencil clear on a depth format without stencil is an error, not a silent skip.
    if ((flags & D3DCLEAR_STENCIL) && !GfxFormatHasStencil(depthStencil->desc.Format))
        return D3DERR_INVALIDCALL;

    const GfxRect view{static_cast<int32_t>(currentViewport.X), static_cast<int32_t>(currentViewport.Y),
                       static_cast<int32_t>(currentViewport.X + currentViewport.Width),
                       static_cast<int32_t>(currentViewport.Y + currentViewport.Height)};
    auto clear = [&](const GfxRect& area) {
        // With a viewport from 100 to 300, a rectangle from 0 to 150 clears only 100 to 150 on
        // that axis.
        const GfxRect r = GfxIntersect(area, view);
        if (GfxIsEmptyRect(r))
            return;
        if (flags & D3DCLEAR_TARGET) {
            // Clipped again to the target itself, and below to the depth buffer, because the
            // viewport can reach past either and the two may differ in size. FillRect and
            // WriteDepth do no bounds checks.
            const GfxRect t = GfxIntersect(r, GfxFullRect(currentTarget->desc.Width, currentTarget->desc.Height));
            if (!GfxIsEmptyRect(t))
                currentTarget->pixels.FillRect(t, color);
        }
        if (depthFlags) {
            const GfxRect t = GfxIntersect(r, GfxFullRect(depthStencil->desc.Width, depthStencil->desc.Height));
            for (int32_t y = t.top; y < t.bottom; ++y)
                for (int32_t x = t.left; x < t.right; ++x)
                    WriteDepth(depthStencil->desc.Format,
                               depthStencil->pixels.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)),
                               (flags & D3DCLEAR_ZBUFFER) != 0, z, (flags & D3DCLEAR_STENCIL) != 0, stencil);
        }
    };
    if (count == 0) {
        clear(view);
    } else {
        for (uint32_t i = 0; i < count; ++i)
            clear(rects[i]);
    }
    return D3D_OK;
}

// Checks state and vertex ranges, then adds to the draw counters; no pixel changes. Zero
// primitives or a device that is not operational ends the call with success before the ranges are
// checked and without counting.
GfxResult MemoryDevice::DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    GfxResult r = CheckDrawCommon(type);
    if (GfxFailed(r) || primitiveCount == 0 || loss != LossState::Operational)
        return r;
    if (primitiveCount > core->caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    // The number of vertices follows from the primitive type and count, and the bound streams must
    // cover that many from startVertex on.
    r = CheckVertexStreams(startVertex, GfxVertexCountOf(type, primitiveCount), false);
    if (GfxFailed(r))
        return r;
    ++drawCalls;
    drawnPrimitives += primitiveCount;
    return D3D_OK;
}

// Like DrawPrimitive, but also reads each index the draw would use, so the cost grows with the
// index count. An index outside the range the caller named fails the whole call before anything is
// counted.
GfxResult MemoryDevice::DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                             uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount)
{
    GfxResult r = CheckDrawCommon(type);
    if (GfxFailed(r) || primitiveCount == 0 || loss != LossState::Operational)
        return r;
    if (primitiveCount > core->caps.MaxPrimitiveCount || !indices || numVertices == 0)
        return D3DERR_INVALIDCALL;
    const auto* indexBuffer = static_cast<const MemoryIndexBuffer*>(indices);
    const uint32_t indexCount = GfxVertexCountOf(type, primitiveCount);
    // Added in 64 bits so that a large startIndex cannot wrap past the test. It guards the
    // unchecked IndexAt calls below.
    if (static_cast<uint64_t>(startIndex) + indexCount > indexBuffer->IndexCount())
        return D3DERR_INVALIDCALL;
    // Every index must fall into the vertex range the caller named.
    const uint64_t rangeEnd = static_cast<uint64_t>(minIndex) + numVertices;
    // Indices are compared before the base is added. With minIndex 10 and numVertices 4, the
    // values 10 to 13 pass.
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint32_t index = indexBuffer->IndexAt(startIndex + i);
        if (index < minIndex || index >= rangeEnd)
            return D3DERR_INVALIDCALL;
    }
    // The base may be negative, hence the signed 64-bit sum: base -10 with minIndex 10 starts at
    // vertex 0.
    r = CheckVertexStreams(static_cast<int64_t>(baseVertexIndex) + minIndex, numVertices, false);
    if (GfxFailed(r))
        return r;
    ++drawCalls;
    drawnPrimitives += primitiveCount;
    return D3D_OK;
}

// Draws from the caller's memory, so the vertex pointer and a non-zero stride are required even
// for zero primitives. The vertex data itself is not read.
GfxResult MemoryDevice::DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                        uint32_t stride)
{
    GfxResult r = CheckDrawCommon(type);
    if (GfxFailed(r))
        return r;
    if (!vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || loss != LossState::Operational)
        return D3D_OK;
    if (primitiveCount > core->caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    r = CheckVertexStreams(0, GfxVertexCountOf(type, primitiveCount), true);
    if (GfxFailed(r))
        return r;
    // Drawing from the caller's memory leaves stream 0 unset.
    UnbindStream0();
    ++drawCalls;
    drawnPrimitives += primitiveCount;
    return D3D_OK;
}

// Gives direct access to a surface's pixels without locking it, even if it cannot be locked. The
// view borrows the memory, so it must not outlive the surface. A view of a back buffer is also
// outdated after a rotating Present, because the memory it points to has moved to another buffer
// of the chain.
bool MemoryDevice::PeekSurface(GfxSurface* surface, MemorySurfaceView* view)
{
    auto* s = dynamic_cast<MemorySurface*>(surface);
    if (!s || !view)
        return false;
    view->bits = s->pixels.bytes.data();
    view->pitch = s->pixels.pitch;
    view->width = s->desc.Width;
    view->height = s->desc.Height;
    view->format = s->desc.Format;
    return true;
}

// Reads one depth value as a fraction from 0 to 1, without a lock and with the rounding of the
// stored format. Surfaces that are not depth buffers and coordinates outside the surface return
// false and leave the output untouched.
bool MemoryDevice::PeekDepth(GfxSurface* surface, uint32_t x, uint32_t y, float* depth)
{
    auto* s = dynamic_cast<MemorySurface*>(surface);
    if (!s || !depth || !s->IsDepth() || x >= s->desc.Width || y >= s->desc.Height)
        return false;
    *depth = ReadDepthValue(s->desc.Format, s->pixels.At(x, y));
    return true;
}
