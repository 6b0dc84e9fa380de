/*
 * Holds a named picture as a Direct3D texture and loads it again when it is needed after an
 * unload. Load decodes the file to 32-bit pixels, fits them to a permitted size, writes level 0,
 * derives the smaller levels and looks for transparency. The treatments work the same way: they
 * bring the texture to the format they need, read a level, change its pixels and write it back
 * through Lock and Unlock. Access passes through UseData, which loads when lastUse is 0 or there
 * is no device texture. Lock records describe the current device texture, so they are cleared
 * after it is released, not before.
 */
#include "engine/resources/Texture.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/base/DirectXErrorLog.h"
#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/MathUtil.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/memory/MemoryPixelGuard.h"

namespace {

// Loaded pictures become power-of-two textures with sides from 4 up to these.
constexpr int32_t kMinSide = 4;
constexpr int32_t kMaxSide = 512;
constexpr int32_t kMaxLargeSide = 1024;

// The side of a loaded picture on the device: rounded up to a power of two
// between 4 and 1024, then capped.
uint32_t TargetSide(uint32_t side, bool allowLarge)
{
    // Capped while still unsigned, so a huge side cannot turn negative in the cast.
    const int32_t clamped = static_cast<int32_t>(std::min<uint32_t>(side, kMaxLargeSide));
    const int32_t rounded = NextPowerOfTwo(clamped, kMinSide, kMaxLargeSide);
    // A side of 700 rounds up to 1024, which is kept with allowLarge and cut to 512 without it; a
    // side of 3 becomes 4.
    return static_cast<uint32_t>(std::min(rounded, allowLarge ? kMaxLargeSide : kMaxSide));
}

} // namespace

template class Seam<TextureStorageWatch>;

// Does nothing by default; ReleaseD3DTexture calls it just before a texture's storage is given up.
void TextureStorageWatch::StorageGoes(Texture&) {}

Texture::Texture(std::string_view fileName) : Resource(fileName) {}

Texture::~Texture()
{
    Unload();
    LockRecords.clear();
}

// Nothing to release or restore: the textures are made in the managed pool, which Direct3D itself
// brings back after a device reset.
void Texture::ReleaseDeviceObjects() {}

void Texture::RestoreDeviceObjects() {}

// ---- Loading ----

void Texture::Load()
{
    if (!CurrentDevice || !CurrentDevice->D3DDevice)
        Program::Fatal("No graphics device to load texture %s", name.c_str());
    // Releasing reads the lock records to end locks still held, so the records are cleared only
    // afterwards.
    ReleaseD3DTexture();
    LockRecords.clear();
    imageSizeKnown = false;

    // Up to here Transparent is a request for the color key; DetectTransparency at the end
    // replaces it with what the pixels show.
    const bool keyed = (Flags & Transparent) != 0;
    // An alpha channel is kept for keyed pictures and for names with ".tga" anywhere in them, in
    // either case. Others get a format without alpha and so never count as transparent after
    // loading.
    const GfxFormat wanted =
        keyed || FindNoCase(std::string_view(name), std::string_view(".tga")) != std::string_view::npos
            ? D3DFMT_A8R8G8B8
            : D3DFMT_X8R8G8B8;
    const uint32_t colorKey = keyed ? kColorKey : 0;

    // Stays cleared when the default picture has to stand in, which tells such a texture from one
    // whose own file was read.
    Flags &= static_cast<uint16_t>(~FromFile);
    Image32 picture;
    std::string reason;
    if (ReadPicture(name, colorKey, picture, reason)) {
        Flags |= FromFile;
    } else {
        // A file that is there but refused says why, so it is not taken for a missing one.
        if (!reason.empty())
            Program::Log("Texture %s cannot be read: %s", name.c_str(), reason.c_str());
        Program::Log("Texture %s not found, loading default", name.c_str());
        if (!ReadPicture(kDefaultFile, colorKey, picture, reason)) {
            if (!reason.empty())
                Program::Log("Texture %s cannot be read: %s", kDefaultFile, reason.c_str());
            Program::Fatal("Default texture %s not found", kDefaultFile);
        }
    }

    const uint32_t loadedWidth = picture.Width();
    const uint32_t loadedHeight = picture.Height();
    const bool allowLarge = (Flags & AllowLarge) != 0;
    // Each side is fitted by itself, so proportions can change: without AllowLarge a 600x100
    // picture becomes 512x128.
    const uint32_t width = TargetSide(loadedWidth, allowLarge);
    const uint32_t height = TargetSide(loadedHeight, allowLarge);
    const bool resized = width != loadedWidth || height != loadedHeight;
    if (resized) {
        Program::Log("Resizing %s from %dx%d to %dx%d", name.c_str(), static_cast<int>(loadedWidth),
                     static_cast<int>(loadedHeight), static_cast<int>(width), static_cast<int>(height));
        // A resize copies level 0 with point filtering and rebuilds the levels
        // below it with the linear filter.
        picture = ImageResize::Resize(picture, width, height, ImageFilter::Point);
    }

    // A level count of 0 asks Direct3D for the full chain down to 1x1.
    GfxRef<GfxTexture> created = NewD3DTexture(width, height, 0, wanted, 0);
    // Detach hands the reference to the plain member pointer; ReleaseD3DTexture gives it back.
    D3DTexture = created.Detach();
    Width = static_cast<uint16_t>(width);
    Height = static_cast<uint16_t>(height);
    // Must precede WriteLevel: that locks through UseData, which would start Load again, without
    // end, while lastUse is still 0.
    Stamp();
    WriteLevel(0, picture);
    BuildMipmaps(resized ? ImageFilter::Linear : ImageFilter::Box);
    DetectTransparency();
}

bool Texture::ReadPicture(std::string_view file, uint32_t colorKey, Image32& picture, std::string& reason) const
{
    // False with an empty reason makes Load report the file as not found only; a filled reason is
    // logged as well.
    reason.clear();
    DataFileSystem* files = DataFileSystem::Get();
    if (!files)
        return false;
    std::unique_ptr<MemoryDataStream> stream = files->Open(file, true);
    if (!stream)
        return false;
    if (!stream->GetData() || stream->GetSize() == 0) {
        reason = "empty file";
        return false;
    }
    ImageDecodeOptions options;
    options.ColorKey = colorKey;
    // The decoder may fail without saying why, so a general reason is put in to keep the file from
    // passing for a missing one.
    if (GfxFailed(ImageCodec::Decode(stream->GetData(), stream->GetSize(), picture, options, nullptr, &reason))) {
        if (reason.empty())
            reason = "not a picture that can be read";
        return false;
    }
    return !picture.IsEmpty();
}

void Texture::Unload()
{
    ReleaseD3DTexture();
    LockRecords.clear();
    imageSizeKnown = false;
    // The marks of finished treatments go along with the pixels, so the treatments can be applied
    // again after a reload. AllowLarge stays because the next Load needs it.
    Flags &= static_cast<uint16_t>(FromFile | AllowLarge);
    // Makes the next UseData load the texture again.
    lastUse = 0;
}

// Sets the flag only; pixels are keyed when Load decodes the file or SetAlpha is called.
void Texture::SetColorKey(bool on)
{
    if (on)
        Flags |= Transparent;
    else
        Flags &= static_cast<uint16_t>(~Transparent);
}

// Takes effect at the next Load; a texture already on the device keeps its size.
void Texture::SetAllowLarge(bool on)
{
    if (on)
        Flags |= AllowLarge;
    else
        Flags &= static_cast<uint16_t>(~AllowLarge);
}

void Texture::Create(uint32_t width, uint32_t height, uint32_t levels, GfxFormat format, uint32_t usage)
{
    ReleaseD3DTexture();
    lastUse = 0;
    LockRecords.clear();
    Flags &= static_cast<uint16_t>(~Transparent);
    // Sides are stored in 16 bits, so they must stay below 65536.
    Width = static_cast<uint16_t>(width);
    Height = static_cast<uint16_t>(height);
    if (!CurrentDevice)
        Program::Fatal("No graphics device to create texture %s", name.c_str());
    GfxRef<GfxTexture> created = NewD3DTexture(width, height, levels, format, usage);
    D3DTexture = created.Detach();
    // Set although no file was read, so that a created texture does not look like one showing the
    // default picture.
    Flags |= FromFile;
    // Without a stamp the first use would call Load and replace the created texture.
    Stamp();
}

// ---- Locks ----

void* Texture::Lock(int mode, uint32_t* pitch, uint32_t level)
{
    // Comes before the records are touched, because a load it triggers clears them.
    UseData();
    const uint32_t levels = D3DTexture->GetLevelCount();
    if (LockRecords.size() != levels)
        LockRecords.resize(levels);
    if (level >= levels)
        LogDirectXError(D3DERR_INVALIDCALL);
    LockRecord& record = LockRecords[level];
    // Only the first of nested locks reaches the device; later ones get the same pointer and pitch
    // and raise the count. Two Locks therefore need two Unlocks, and the second of these unlocks
    // the level.
    if (record.lockCount == 0) {
        GfxLockedRect locked;
        // Mode 1 reads; other modes may write.
        const bool readOnly = mode == 1;
        const GfxResult result = D3DTexture->LockRect(level, &locked, nullptr, readOnly ? D3DLOCK_READONLY : 0);
        if (GfxFailed(result))
            LogDirectXError(result);
        record.pitch = static_cast<uint32_t>(locked.Pitch);
        record.bits = locked.pBits;
        record.readOnly = readOnly;
    } else if (mode != 1 && record.readOnly) {
        // Written through a lock that reads (a texture the software device holds for its pass): work on other
        // threads that reads the level gets done first, as the backend's own locks see to.
        MemoryPixelGuard::Check(static_cast<const uint8_t*>(record.bits), true);
    }
    if (pitch)
        *pitch = record.pitch;
    ++record.lockCount;
    return record.bits;
}

void Texture::Unlock(uint32_t level)
{
    // An Unlock without a matching Lock is ignored, which also covers records cleared since the
    // lock was taken.
    if (level >= LockRecords.size() || LockRecords[level].lockCount == 0)
        return;
    LockRecord& record = LockRecords[level];
    if (--record.lockCount == 0) {
        if (D3DTexture) {
            const GfxResult result = D3DTexture->UnlockRect(level);
            if (GfxFailed(result))
                LogDirectXError(result);
        }
        // Forgets the pointer and pitch, which are no longer valid once the level is unlocked.
        record = LockRecord();
    }
}

// ---- Conversions and treatments ----

void Texture::Resize(uint32_t width, uint32_t height, GfxFormat format, bool buildMipmaps, bool detectTransparency)
{
    UseData();
    // Returns before the mipmap and transparency steps as well, so a caller that needs them
    // regardless must run them itself, as SetAlpha does with BuildMipmaps.
    if (width == Width && height == Height && LevelFormat(0) == format)
        return;
    GfxRef<GfxTexture> created = NewD3DTexture(width, height, 0, format, 0);
    // Level 0 has to be read while the old texture is still there; its pixels are the only ones
    // carried over.
    const Image32 level0 = ImageResize::Resize(ReadLevel(0), width, height, ImageFilter::Point);
    // Pointers obtained from Lock before this are dead afterwards.
    ReleaseD3DTexture();
    D3DTexture = created.Detach();
    Width = static_cast<uint16_t>(width);
    Height = static_cast<uint16_t>(height);
    LockRecords.clear();
    WriteLevel(0, level0);
    // Without this the levels below 0 of the new texture hold no picture yet.
    if (buildMipmaps)
        BuildMipmaps(ImageFilter::Linear);
    if (detectTransparency)
        DetectTransparency();
}

void Texture::BuildMipmaps(ImageFilter filter)
{
    UseData();
    const uint32_t levels = D3DTexture->GetLevelCount();
    if (levels > 1) {
        const Image32 level0 = ReadLevel(0);
        // The chain is filtered level by level; a level the device sizes
        // otherwise than by halving is filtered from level 0.
        const std::vector<Image32> chain = ImageResize::BuildMipChain(level0, filter, levels);
        // Starts at 1, as level 0 is the source and stays untouched.
        for (uint32_t level = 1; level < levels; ++level) {
            GfxSurfaceDesc desc;
            const GfxResult result = D3DTexture->GetLevelDesc(level, &desc);
            if (GfxFailed(result))
                LogDirectXError(result);
            if (level < chain.size() && chain[level].Width() == desc.Width && chain[level].Height() == desc.Height)
                WriteLevel(level, chain[level]);
            else
                WriteLevel(level, ImageResize::Resize(level0, desc.Width, desc.Height, filter));
        }
    }
    FreeLockRecords();
}

void Texture::DetectTransparency()
{
    Flags &= static_cast<uint16_t>(~Transparent);
    if (!D3DTexture)
        return;
    const GfxFormat format = LevelFormat(0);
    // This format counts as transparent without a look at its pixels.
    if (format == D3DFMT_A4R4G4B4) {
        Flags |= Transparent;
        return;
    }
    // The remaining formats are treated as opaque.
    if (format != D3DFMT_A8R8G8B8)
        return;
    uint32_t pitch = 0;
    const auto* bits = static_cast<const uint8_t*>(Lock(1, &pitch, 0));
    // Whole rows of the pitch are scanned, as the device lays the level out.
    const size_t words = static_cast<size_t>(pitch / 4) * Height;
    // Alpha is the fourth byte of a pixel in memory, and a single value below 255 settles the
    // answer.
    for (size_t i = 0; i < words; ++i) {
        if (bits[4 * i + 3] < 255) {
            Flags |= Transparent;
            break;
        }
    }
    Unlock(0);
}

void Texture::SetAlpha(uint8_t alpha, uint32_t keyColor, bool keyOnly)
{
    // Makes no mipmaps here, since they are built below from the changed level 0.
    Resize(Width, Height, D3DFMT_A8R8G8B8, false, false);
    Image32 level0 = ReadLevel(0);
    // The alpha of both the key and the pixel is left out of the comparison, so only the color has
    // to match.
    const uint32_t key = keyColor & 0x00FFFFFFu;
    const uint32_t alphaBits = static_cast<uint32_t>(alpha) << 24;
    for (size_t i = 0; i < level0.PixelCount(); ++i) {
        uint32_t& p = level0.Bits()[i];
        if (!keyOnly || (p & 0x00FFFFFFu) == key)
            p = (p & 0x00FFFFFFu) | alphaBits;
    }
    WriteLevel(0, level0);
    BuildMipmaps(ImageFilter::Linear);
    // Set even when keyOnly matched no pixel.
    if (alpha < 255)
        Flags |= Transparent;
}

void Texture::FadeAlphaByLevel()
{
    if (Flags & MipFadeDone)
        return;
    // Mipmaps are requested because a change of format makes a new texture, and the loop needs a
    // picture in each level.
    Resize(Width, Height, D3DFMT_A8R8G8B8, true, false);
    const uint32_t levels = D3DTexture->GetLevelCount();
    for (uint32_t level = 0; level < levels; ++level) {
        // Level 0 is fully transparent and the last level opaque.
        const float t = levels > 1 ? 1.0f - static_cast<float>(level) / static_cast<float>(levels - 1) : 1.0f;
        // With 5 levels the alphas are 0, 111, 191, 239 and 255: at level 1, t is 0.75 and 1 -
        // 0.5625 times 255 gives 111. A texture with a single level becomes fully transparent.
        const auto alpha = static_cast<uint32_t>((1.0f - t * t) * 255.0f);
        Image32 picture = ReadLevel(level);
        for (size_t i = 0; i < picture.PixelCount(); ++i)
            picture.Bits()[i] = (picture.Bits()[i] & 0x00FFFFFFu) | (alpha << 24);
        WriteLevel(level, picture);
    }
    Flags |= Transparent | MipFadeDone;
    // Lets MakeDetailTexture run again after the fade; it clears MipFadeDone in its turn, because
    // its format drops the alpha.
    Flags &= static_cast<uint16_t>(~DetailDone);
}

void Texture::MakeDetailTexture(bool fadeWithLevel)
{
    if (Flags & DetailDone)
        return;
    Resize(Width, Height, D3DFMT_X8R8G8B8, true, false);
    const uint32_t levels = D3DTexture->GetLevelCount();
    for (uint32_t level = 0; level < levels; ++level) {
        // Out of 256, so about a third of the contrast around middle gray is left.
        int32_t factor = 89;
        if (fadeWithLevel) {
            const float kept = levels > 1 ? 1.0f - static_cast<float>(level) / static_cast<float>(levels - 1) : 1.0f;
            // With 5 levels the factor is 255 at level 0, 127 at level 2 and 0 at the last, which
            // turns plain gray.
            factor = static_cast<int32_t>(kept * 255.0f);
        }
        // Moves a channel towards 128. With factor 89, 200 becomes (72 * 89 >> 8) + 128 = 153, and
        // 0 becomes 83 because the shift rounds down. For factors 0 to 255 the result stays within
        // 0 to 255, so it cannot spill into the neighboring channel.
        auto pull = [factor](uint32_t c) {
            return static_cast<uint32_t>(((static_cast<int32_t>(c) - 128) * factor >> 8) + 128);
        };
        Image32 picture = ReadLevel(level);
        for (size_t i = 0; i < picture.PixelCount(); ++i) {
            const uint32_t p = picture.Bits()[i];
            picture.Bits()[i] =
                (p & 0xFF000000u) | (pull((p >> 16) & 0xFF) << 16) | (pull((p >> 8) & 0xFF) << 8) | pull(p & 0xFF);
        }
        WriteLevel(level, picture);
    }
    Flags |= DetailDone;
    Flags &= static_cast<uint16_t>(~(Transparent | MipFadeDone));
}

void Texture::SetBorderAlpha(uint8_t alpha)
{
    // A later call with another alpha changes nothing while the mark is set.
    if (Flags & BorderAlphaDone)
        return;
    Resize(Width, Height, D3DFMT_A8R8G8B8, true, false);
    const uint32_t levels = D3DTexture->GetLevelCount();
    const uint32_t alphaBits = static_cast<uint32_t>(alpha) << 24;
    // Each level gets its own one-pixel border, so a level with a side of 1 or 2 consists of
    // border alone.
    for (uint32_t level = 0; level < levels; ++level) {
        Image32 picture = ReadLevel(level);
        const uint32_t w = picture.Width();
        const uint32_t h = picture.Height();
        // Replaces the alpha and keeps the color; corners are set twice with the same value.
        auto set = [&](uint32_t x, uint32_t y) { picture.At(x, y) = (picture.At(x, y) & 0x00FFFFFFu) | alphaBits; };
        for (uint32_t x = 0; x < w; ++x) {
            set(x, 0);
            set(x, h - 1);
        }
        for (uint32_t y = 0; y < h; ++y) {
            set(0, y);
            set(w - 1, y);
        }
        WriteLevel(level, picture);
    }
    Flags |= Transparent | BorderAlphaDone;
    Flags &= static_cast<uint16_t>(~(MipFadeDone | DetailDone));
}

void Texture::GetImageSize(uint32_t* width, uint32_t* height)
{
    // The device size is the answer of last resort, kept when the file is missing or unreadable.
    // UseData is not called, so asking does not load an unloaded texture.
    if (width)
        *width = Width;
    if (height)
        *height = Height;
    DataFileSystem* files = DataFileSystem::Get();
    if (!files)
        return;
    // A file still there is taken to be the one read: its header is not read again.
    if (imageSizeKnown && files->Exists(name)) {
        if (width)
            *width = imageWidth;
        if (height)
            *height = imageHeight;
        return;
    }
    imageSizeKnown = false;
    std::unique_ptr<MemoryDataStream> stream = files->Open(name, true);
    if (!stream || !stream->GetData())
        return;
    ImageInfo info;
    if (GfxFailed(ImageCodec::GetInfo(stream->GetData(), stream->GetSize(), info)))
        return;
    // Remembers the size in the file, before Load fitted it: a 600x100 picture held as 512x128 is
    // reported as 600x100. Load and Unload forget it.
    imageSizeKnown = true;
    imageWidth = info.Width;
    imageHeight = info.Height;
    if (width)
        *width = info.Width;
    if (height)
        *height = info.Height;
}

// ---- Access ----

uint16_t Texture::GetWidth()
{
    // Loading comes first because Load sets the side.
    UseData();
    return Width;
}

uint16_t Texture::GetHeight()
{
    UseData();
    return Height;
}

uint32_t Texture::GetLevelCount()
{
    UseData();
    return D3DTexture ? D3DTexture->GetLevelCount() : 0;
}

// Adds no reference for the caller; the pointer is good until this object releases or replaces its
// texture.
GfxTexture* Texture::GetD3DTexture()
{
    UseData();
    return D3DTexture;
}

// ---- Helpers ----

void Texture::Stamp()
{
    const uint32_t now = FrameClock::GetFrameStartTime();
    // 0 is kept for the unloaded state, so a clock reading of 0 becomes 1.
    lastUse = now != 0 ? now : 1;
}

void Texture::UseData()
{
    if (lastUse == 0 || !D3DTexture)
        Load();
    Stamp();
}

void Texture::ReleaseD3DTexture()
{
    if (!D3DTexture)
        return;
    // Told while D3DTexture is still set, so the watch can look at the storage that is going.
    TextureStorageWatch::Get().StorageGoes(*this);
    // Ends locks still held at the device but leaves the records as they are; the callers clear
    // them next.
    for (uint32_t level = 0; level < LockRecords.size(); ++level) {
        if (LockRecords[level].lockCount != 0)
            D3DTexture->UnlockRect(level);
    }
    D3DTexture->Release();
    D3DTexture = nullptr;
}

void Texture::FreeLockRecords()
{
    // One held lock keeps all the records, since its Unlock needs the count stored there.
    for (const LockRecord& record : LockRecords) {
        if (record.lockCount != 0)
            return;
    }
    LockRecords.clear();
}

GfxRef<GfxTexture> Texture::NewD3DTexture(uint32_t width, uint32_t height, uint32_t levels, GfxFormat format,
                                          uint32_t usage) const
{
    GfxRef<GfxTexture> created;
    const GfxResult result =
        CurrentDevice->CreateTexture(width, height, levels, usage, format, D3DPOOL_MANAGED, created.Put());
    if (GfxFailed(result))
        LogDirectXError(result);
    // Covers a call that reports success but delivers no texture.
    if (!created)
        LogDirectXError(E_FAIL);
    return created;
}

GfxFormat Texture::LevelFormat(uint32_t level) const
{
    GfxSurfaceDesc desc;
    const GfxResult result = D3DTexture->GetLevelDesc(level, &desc);
    if (GfxFailed(result))
        LogDirectXError(result);
    return desc.Format;
}

Image32 Texture::ReadLevel(uint32_t level)
{
    GfxSurfaceDesc desc;
    GfxResult result = D3DTexture->GetLevelDesc(level, &desc);
    if (GfxFailed(result))
        LogDirectXError(result);
    uint32_t pitch = 0;
    const auto* bits = static_cast<const uint8_t*>(Lock(1, &pitch, level));
    Image32 picture;
    const bool read = PixelConvert::ToArgb(desc.Format, bits, pitch, desc.Width, desc.Height, picture);
    // Unlocked before a failed conversion is reported, so that the error does not leave the level
    // locked.
    Unlock(level);
    if (!read)
        LogDirectXError(D3DERR_WRONGTEXTUREFORMAT);
    return picture;
}

void Texture::WriteLevel(uint32_t level, const Image32& picture)
{
    GfxSurfaceDesc desc;
    GfxResult result = D3DTexture->GetLevelDesc(level, &desc);
    if (GfxFailed(result))
        LogDirectXError(result);
    // Nothing is scaled here: the picture must have exactly the size of the level.
    if (picture.Width() != desc.Width || picture.Height() != desc.Height)
        LogDirectXError(D3DERR_INVALIDCALL);
    uint32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(Lock(0, &pitch, level));
    const bool written = PixelConvert::FromArgb(picture, desc.Format, bits, pitch);
    Unlock(level);
    if (!written)
        LogDirectXError(D3DERR_WRONGTEXTUREFORMAT);
}
