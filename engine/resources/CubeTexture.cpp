/*
 * Turns a six-face image file into a managed device cube texture on first request.
 * GetD3DCubeTexture calls Load while lastUse is 0; Load tries the resource's own file and then the
 * default through ReadCubeMap, whose counted reference it detaches into the raw D3DCubeTexture
 * pointer. From there Load and Unload release that pointer by hand. A nonzero lastUse doubles as
 * the mark that loading was attempted.
 */
#include "engine/resources/CubeTexture.h"

#include <memory>

#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "engine/device/Device.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

constexpr uint32_t kCubeFaces = 6;

// Zero is reserved for "not loaded", so a frame time of 0 is stored as 1; otherwise the next
// request would load the texture again.
void Stamp(uint32_t& lastUse)
{
    const uint32_t now = FrameClock::GetFrameStartTime();
    lastUse = now != 0 ? now : 1;
}

} // namespace

CubeTexture::CubeTexture(std::string_view fileName) : Resource(fileName) {}

CubeTexture::~CubeTexture()
{
    Unload();
}

void CubeTexture::Load()
{
    // A repeated Load must give back the earlier texture here, because the assignment from Detach
    // below overwrites the pointer without releasing it.
    if (D3DCubeTexture) {
        D3DCubeTexture->Release();
        D3DCubeTexture = nullptr;
    }
    FromFile = false;
    std::string reason;
    GfxRef<GfxCubeTexture> cube = ReadCubeMap(name, reason);
    if (cube) {
        FromFile = true;
    } else {
        // A file that is there but refused says why, so it is not taken for a missing one.
        if (!reason.empty())
            Program::Log("Cube texture %s cannot be read: %s", name.c_str(), reason.c_str());
        Program::Log("Cube texture %s not found, loading default", name.c_str());
        // ReadCubeMap clears reason on entry, so the message below speaks of the default file
        // only.
        cube = ReadCubeMap(kDefaultFile, reason);
        if (!cube) {
            if (!reason.empty())
                Program::Log("Cube texture %s cannot be read: %s", kDefaultFile, reason.c_str());
            Program::Log("Default cube texture %s not found", kDefaultFile);
        }
    }
    D3DCubeTexture = cube.Detach();
    // Stamped even when both reads failed: the null result is remembered, and the files are not
    // opened again on each request until Unload resets lastUse.
    Stamp(lastUse);
}

void CubeTexture::Unload()
{
    if (D3DCubeTexture) {
        D3DCubeTexture->Release();
        D3DCubeTexture = nullptr;
    }
    lastUse = 0;
}

GfxCubeTexture* CubeTexture::GetD3DCubeTexture()
{
    if (lastUse == 0)
        Load();
    Stamp(lastUse);
    return D3DCubeTexture;
}

GfxRef<GfxCubeTexture> CubeTexture::ReadCubeMap(std::string_view file, std::string& reason) const
{
    reason.clear();
    GfxDevice* device = CurrentDevice ? CurrentDevice->D3DDevice : nullptr;
    DataFileSystem* files = DataFileSystem::Get();
    if (!device || !files)
        return {};
    std::unique_ptr<MemoryDataStream> stream = files->Open(file, true);
    if (!stream)
        return {};
    if (!stream->GetData() || stream->GetSize() == 0) {
        reason = "empty file";
        return {};
    }
    ImageSet set;
    if (GfxFailed(ImageCodec::DecodeAll(stream->GetData(), stream->GetSize(), set, {}, &reason))) {
        if (reason.empty())
            reason = "not a picture that can be read";
        return {};
    }
    stream.reset();
    // A set of 6 faces with 4 levels must hold 24 surfaces, so each face and level read below has
    // its image.
    if (set.Faces != kCubeFaces || set.Levels == 0 || set.Surfaces.size() != kCubeFaces * set.Levels) {
        reason = "not a cube map of six faces";
        return {};
    }
    // Only the top level is compared here; smaller stored levels are checked against the device's
    // own level sizes before copying.
    const uint32_t edge = set.Surface(0, 0).Width();
    for (uint32_t face = 0; face < kCubeFaces; ++face) {
        const Image32& top = set.Surface(face, 0);
        if (top.Width() != edge || top.Height() != edge) {
            reason = "cube map faces are not squares of one size";
            return {};
        }
    }

    // Stored mip levels are kept; a map without them gets a full chain.
    const uint32_t levels = set.Levels > 1 ? set.Levels : ImageResize::MipLevelCount(edge, edge);
    const GfxFormat format = GfxFormatHasAlpha(set.Info.Format) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    GfxRef<GfxCubeTexture> cube;
    if (GfxFailed(device->CreateCubeTexture(edge, levels, 0, format, D3DPOOL_MANAGED, cube.Put())) || !cube)
        return {};
    for (uint32_t face = 0; face < kCubeFaces; ++face) {
        std::vector<Image32> chain;
        if (set.Levels > 1) {
            for (uint32_t level = 0; level < set.Levels; ++level)
                chain.push_back(set.Surface(face, level));
        } else {
            chain = ImageResize::BuildMipChain(set.Surface(face, 0), ImageFilter::Box, levels);
        }
        for (uint32_t level = 0; level < levels && level < chain.size(); ++level) {
            const auto cubeFace = static_cast<GfxCubeFace>(face);
            GfxSurfaceDesc desc;
            GfxLockedRect locked;
            // With an edge of 64, level 1 must be 32 x 32. The converter is given no target size,
            // only the image and the pitch, so a mismatch has to be refused before locking.
            if (GfxFailed(cube->GetLevelDesc(level, &desc)) || chain[level].Width() != desc.Width ||
                chain[level].Height() != desc.Height)
                return {};
            if (GfxFailed(cube->LockRect(cubeFace, level, &locked, nullptr, 0)))
                return {};
            const bool written = PixelConvert::FromArgb(chain[level], format, static_cast<uint8_t*>(locked.pBits),
                                                        static_cast<size_t>(locked.Pitch));
            // Unlocked before the result is tested, so a failed conversion does not leave the
            // level locked on return.
            cube->UnlockRect(cubeFace, level);
            if (!written)
                return {};
        }
    }
    return cube;
}
