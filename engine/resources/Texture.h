#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/Resource.h"
#include "engine/resources/Resources.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/codecs/ImageResize.h"
#include "platform/seam/Seam.h"

class Image32;

// One picture file of the data folder as a mip-mapped device texture, loaded by
// name on first use and again on the next use after it was unloaded, replaced
// by the default picture when the file is missing or unreadable, and kept at a
// power-of-two size of at most 512 (1024 when allowed). Textures can also be
// created empty and filled by their owners, locked level by level, converted,
// and given alpha treatments (colour key, per-level fade, border alpha, detail
// contrast). The application's texture registry hands them out (Resources::GetTexture).
//
// Access rule: every operation that needs the texture's data first loads it
// when lastUse is 0, then stamps lastUse with the frame-start time; this keeps
// a texture that is drawn from being unloaded.
class Texture : public Resource
{
public:
    // Flags bits.
    enum : uint16_t
    {
        // The named file (or, for a created texture, the creation) succeeded;
        // cleared at the start of every load.
        FromFile = 0x1,
        // Before loading: the colour key is asked for (opaque magenta becomes
        // transparent, alpha format). After every load: level 0 holds a pixel
        // with alpha below 255.
        Transparent = 0x2,
        MipFadeDone = 0x4,
        DetailDone = 0x8,
        BorderAlphaDone = 0x10,
        // 1024 instead of 512 is the largest side.
        AllowLarge = 0x20,
    };

    // The picture that replaces a missing one; ending the program when it is
    // missing too.
    static constexpr const char* kDefaultFile = ".\\data\\default\\default.jpg";
    // The colour key: opaque magenta.
    static constexpr uint32_t kColorKey = 0xFFFF00FF;

    // One record per mip level: nested locks of a level share one device lock.
    struct LockRecord
    {
        uint16_t lockCount = 0;
        uint32_t pitch = 0;
        bool readOnly = false;
        void* bits = nullptr;
    };

    explicit Texture(std::string_view fileName);
    ~Texture() override;

    // Managed textures survive a device reset: nothing to do.
    void ReleaseDeviceObjects() override;
    void RestoreDeviceObjects() override;
    // Loads the named picture (the default one when it cannot be read), sizes
    // it to a power of two and finds out whether it is transparent.
    void Load() override;
    // Unlocks every locked level, drops the device texture and the derived
    // flags (FromFile and AllowLarge stay); lastUse = 0.
    void Unload() override;

    // Set before the first use.
    void SetColorKey(bool on);
    void SetAllowLarge(bool on);

    // An empty managed texture of that size, level count (0: the full chain)
    // and format, counted as loaded. A failing creation is fatal.
    void Create(uint32_t width, uint32_t height, uint32_t levels, GfxFormat format, uint32_t usage = 0);

    // The bits of a mip level (mode 1: read-only); the row pitch in bytes goes
    // to pitch when given. Nested locks of a level share one device lock.
    void* Lock(int mode, uint32_t* pitch, uint32_t level);
    // Counts a lock of the level down and unlocks it at 0; nothing when the
    // level is not locked.
    void Unlock(uint32_t level);

    // A new texture of that size and format with a full mip chain, level 0
    // copied from the old one with point filtering; nothing when size and
    // format already match. Then the lower levels are rebuilt (linear) and the
    // transparency found again, when asked.
    void Resize(uint32_t width, uint32_t height, GfxFormat format, bool buildMipmaps, bool detectTransparency);
    // Every level from 1 on, filtered from level 0 itself.
    void BuildMipmaps(ImageFilter filter);
    // Transparent = level 0 (A8R8G8B8) holds a pixel with alpha below 255;
    // A4R4G4B4 is always transparent; other formats never.
    void DetectTransparency();
    // Converts to A8R8G8B8 and sets the alpha of every pixel (keyOnly: of every
    // pixel whose colour is keyColor's), then rebuilds the lower levels.
    void SetAlpha(uint8_t alpha, uint32_t keyColor, bool keyOnly);
    // Once: A8R8G8B8 with mip levels whose alpha rises from 0 (level 0) to
    // 255 (the last level): alpha = (1 - t x t) x 255, t = 1 - i / (n - 1).
    void FadeAlphaByLevel();
    // Once: X8R8G8B8 with mip levels whose colours are pulled toward mid-grey,
    // c = ((c - 128) x factor >> 8) + 128, factor 89, or with fading
    // (1 - i / (n - 1)) x 255 on level i of n.
    void MakeDetailTexture(bool fadeWithLevel);
    // Once: A8R8G8B8 with mip levels whose outermost rows and columns get the
    // alpha.
    void SetBorderAlpha(uint8_t alpha);
    // The size of the picture file itself (not of the resized texture); the
    // texture's own size when the file cannot be read. Either may be null. A
    // size read from the file is answered while the file is there, until the
    // texture is next loaded or unloaded.
    void GetImageSize(uint32_t* width, uint32_t* height);

    // Load when needed, stamp and answer.
    uint16_t GetWidth();
    uint16_t GetHeight();
    uint32_t GetLevelCount();
    // The device texture to bind (load when needed, stamp).
    GfxTexture* GetD3DTexture();

    uint16_t GetFlags() const { return Flags; }
    bool IsFromFile() const { return (Flags & FromFile) != 0; }
    bool IsTransparent() const { return (Flags & Transparent) != 0; }

    // Null while not loaded.
    GfxTexture* D3DTexture = nullptr;
    // The size of level 0.
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Flags = 0;
    std::vector<LockRecord> LockRecords;

private:
    // lastUse = the frame-start time (never 0).
    void Stamp();
    // Loads when not loaded, then stamps.
    void UseData();
    // Decodes the data file into level 0 of a picture; false when it is
    // missing (reason empty) or not a picture that can be read (reason says
    // why: the reader's own words).
    bool ReadPicture(std::string_view file, uint32_t colorKey, Image32& picture, std::string& reason) const;
    // Releases the device texture after unlocking every locked level.
    void ReleaseD3DTexture();
    // Empties the lock records unless a level is still locked.
    void FreeLockRecords();
    // A new managed texture through the current device; fatal on failure.
    GfxRef<GfxTexture> NewD3DTexture(uint32_t width, uint32_t height, uint32_t levels, GfxFormat format,
                                     uint32_t usage) const;
    GfxFormat LevelFormat(uint32_t level) const;
    // Level contents as 32-bit pictures, through Lock and Unlock.
    Image32 ReadLevel(uint32_t level);
    void WriteLevel(uint32_t level, const Image32& picture);

    // The picture file's size as GetImageSize last read it, until the texture is loaded or unloaded again or the
    // file is gone: the pictures and overlays of a landscape that share a file read it once.
    bool imageSizeKnown = false;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
};

// Keeps one level of a texture locked for a scope.
class TextureLock
{
public:
    TextureLock(Texture& lockedTexture, int mode, uint32_t lockedLevel = 0)
        : texture(lockedTexture), level(lockedLevel), bits(lockedTexture.Lock(mode, &pitch, lockedLevel))
    {
    }
    ~TextureLock() { texture.Unlock(level); }
    TextureLock(const TextureLock&) = delete;
    TextureLock& operator=(const TextureLock&) = delete;

    void* Bits() const { return bits; }
    uint32_t Pitch() const { return pitch; }

private:
    Texture& texture;
    uint32_t level;
    uint32_t pitch = 0;
    void* bits;
};

// Told before a texture's storage goes: the texture is unloaded, created again or deleted. A renderer that keeps
// textures locked beyond one draw forgets this one then, however its owner ends it; the storage's locks go with
// the storage. The default keeps nothing.
class TextureStorageWatch : public Seam<TextureStorageWatch>
{
public:
    virtual void StorageGoes(Texture& texture);
};

extern template class Seam<TextureStorageWatch>;
