// The application's resource registries and getters, on a device over the
// memory backend with a scratch data folder.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "core/io/DataFileSystem.h"
#include "core/io/Resource.h"
#include "core/io/ResourceRegistry.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/CubeTexture.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "support/FatalError.h"
#include "support/app/AppFixture.h"
#include "tests/core/DataTestSupport.h"

namespace {

constexpr uint32_t kMagenta = 0xFFFF00FF;

// A resource that records its device-reset calls into a shared journal.
class RecordingResource : public Resource
{
public:
    // The journal is held by reference, so the test's vector must be alive whenever a release or
    // restore call is made.
    RecordingResource(std::string_view fileName, std::vector<std::string>& calls) : Resource(fileName), journal(calls)
    {
    }
    void ReleaseDeviceObjects() override { journal.push_back("release " + name); }
    void RestoreDeviceObjects() override { journal.push_back("restore " + name); }
    // Loading and unloading write only lastUse, so the journal holds nothing but device-reset
    // calls.
    void Load() override { lastUse = 1; }
    void Unload() override { lastUse = 0; }

private:
    std::vector<std::string>& journal;
};

class AppResourcesTest : public AppFixture
{
protected:
    // The steps build on each other: the scratch folder must exist before a picture is written to
    // it, and the device is started before the registries are made. A failed ASSERT returns from
    // SetUp early, and gtest then skips the test body.
    void SetUp() override
    {
        AppFixture::SetUp();
        services.MakeScratchFolder(folder);
        // A texture whose file is missing gets this picture. Without it the same request is a
        // fatal error, which AMissingDefaultTextureEndsTheProgram provokes by removing the file.
        WritePng("data/default/default.jpg", Image32(8, 8, 0xFF203040));
        services.OpenDataFiles(files);
        services.CaptureLog(log);
        device = std::make_unique<HeadlessDevice>();
        services.KeepDevice(device);
        ASSERT_TRUE(device->Start());
        services.CreateRegistries();
    }

    void WritePng(const std::string& relative, const Image32& picture)
    {
        std::vector<uint8_t> bytes;
        // ASSERT_EQ returns from this helper only: when encoding fails, no file is written and the
        // calling test goes on with a failure recorded.
        ASSERT_EQ(ImageCodec::Encode(picture, ImageFileFormat::Png, bytes), D3D_OK);
        folder->WriteBytes(relative, bytes);
    }

    // Level 0 of a texture.
    static Image32 Pixels(Texture& texture)
    {
        // The pixels are converted from the texture's own format to 32-bit ARGB, so tests can
        // compare colours whatever the storage format is. Asking for the texture also loads an
        // unloaded one, which the colour key tests rely on.
        GfxSurfaceDesc desc;
        EXPECT_EQ(texture.GetD3DTexture()->GetLevelDesc(0, &desc), D3D_OK);
        uint32_t pitch = 0;
        const auto* bits = static_cast<const uint8_t*>(texture.Lock(1, &pitch, 0));
        Image32 picture;
        EXPECT_TRUE(PixelConvert::ToArgb(desc.Format, bits, pitch, desc.Width, desc.Height, picture));
        texture.Unlock(0);
        return picture;
    }

    int LogCount(const std::string& line) const { return log->CountLines(line); }

    // An 8 x 8 grey picture with a magenta pixel at (3, 4).
    void WriteSprite(const std::string& relative)
    {
        Image32 picture(8, 8, 0xFF808080);
        picture.At(3, 4) = kMagenta;
        WritePng(relative, picture);
    }

    // Whatever these still hold at the end goes in reverse order of declaration: the device first,
    // then the log and the data files, and the folder last.
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<HeadlessDevice> device;
};

TEST_F(AppResourcesTest, OneTexturePerNameWhateverTheCase)
{
    // The picture is 700 pixels wide so that the ordinary size limit shows: the texture comes out
    // 512 wide.
    WritePng("data/region/grass.png", Image32(700, 300, 0xFF00FF00));
    Texture* texture = App::GetTexture("data\\region\\grass.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->refCount, 1) << "the registry's reference only";
    EXPECT_EQ(App::GetTexture("DATA\\Region\\GRASS.PNG"), texture);
    EXPECT_EQ(App::GetTexture(".\\data\\region\\grass.png"), texture);
    EXPECT_EQ(App::GetTexture(folder->Path("data/region/grass.png")), texture) << "the home folder is stripped";
    // Allowing the larger size has no effect on a texture that exists.
    EXPECT_EQ(App::GetTexture("data\\region\\grass.png", false, true), texture);
    // Still 512 after the request that allowed the larger size, because the limit is applied when
    // the texture is made and not when it is found again. The four lookups also left the reference
    // count at 1, so GetTexture adds no reference for its caller.
    EXPECT_EQ(texture->Width, 512);
    EXPECT_EQ(texture->refCount, 1);

    // No such file exists, so the result is a separate texture with the default's picture.
    // IsFromFile is false for it, and the log names the file that was asked for.
    Texture* large = App::GetTexture("data\\region\\GRASS2.png", false, true);
    EXPECT_NE(large, texture);
    EXPECT_FALSE(large->IsFromFile());
    EXPECT_EQ(LogCount("Texture data\\region\\GRASS2.png not found, loading default"), 1);
}

TEST_F(AppResourcesTest, AskingALoadedTextureForTheColorKeyKeysItOnce)
{
    WriteSprite("data/ui/sprite.png");
    Texture* texture = App::GetTexture("data\\ui\\sprite.png");
    ASSERT_EQ(Pixels(*texture).At(3, 4), kMagenta);
    ASSERT_FALSE(texture->IsTransparent());

    // The frame's start time is what a keyed request stamps into lastUse, so 4321 here must come
    // back from the texture below.
    app.SetFrameStartTime(4321);
    EXPECT_EQ(App::GetTexture("data\\ui\\sprite.png", true), texture);
    // Keying loaded pixels clears only the alpha: 0xFFFF00FF becomes 0x00FF00FF. Keying during a
    // load gives 0 instead, as the next test expects.
    EXPECT_EQ(Pixels(*texture).At(3, 4), 0x00FF00FFu) << "magenta made transparent in place";
    EXPECT_EQ(Pixels(*texture).At(0, 0), 0xFF808080u);
    EXPECT_TRUE(texture->IsTransparent());
    EXPECT_EQ(texture->lastUse, 4321u);

    // A second such call returns at once: a magenta pixel painted since stays as it is.
    {
        TextureLock lock(*texture, 0);
        // Four bytes at the start of the locked bits are pixel (0, 0) of a 32-bit texture. That
        // pixel was grey, so a second keying pass would show as a cleared alpha there.
        std::memcpy(lock.Bits(), &kMagenta, 4);
    }
    app.SetFrameStartTime(5000);
    EXPECT_EQ(App::GetTexture("data\\ui\\sprite.png", true), texture);
    EXPECT_EQ(Pixels(*texture).At(0, 0), kMagenta);
    EXPECT_EQ(texture->lastUse, 5000u) << "stamped";
}

TEST_F(AppResourcesTest, AnUnloadedTextureGetsTheColorKeyWhenItNextLoads)
{
    WriteSprite("data/ui/sprite.png");
    Texture* texture = App::GetTexture("data\\ui\\sprite.png");
    // With its pixels gone, the texture can only remember the request for the key. The Pixels call
    // further down triggers the load that applies it.
    texture->Unload();
    EXPECT_EQ(App::GetTexture("data\\ui\\sprite.png", true), texture);
    EXPECT_FALSE(texture->IsLoaded()) << "no pixels to change: nothing is loaded here";
    EXPECT_TRUE(texture->IsTransparent()) << "the key is asked for";
    EXPECT_EQ(Pixels(*texture).At(3, 4), 0u) << "keyed by the load: transparent black";
    EXPECT_TRUE(texture->IsTransparent());

    // A new texture asked with the key is keyed by its first load.
    WriteSprite("data/ui/other.png");
    Texture* other = App::GetTexture("data\\ui\\other.png", true);
    EXPECT_EQ(Pixels(*other).At(3, 4), 0u);
}

TEST_F(AppResourcesTest, CreatedTexturesAreRegisteredOnce)
{
    // The name matches no file: the texture is made in memory and registered under it. Level count
    // 0 asks for 4 x 4, 2 x 2 and 1 x 1, which are the 3 levels checked below.
    Texture* mask = App::CreateTexture("__RegionMask1__", 4, 4, 0, D3DFMT_A4R4G4B4);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(App::GetTexture("__regionmask1__"), mask);
    EXPECT_EQ(mask->refCount, 1);
    EXPECT_TRUE(mask->IsLoaded());
    // A created texture reports IsFromFile as well, so the flag does not prove that a file was
    // read.
    EXPECT_TRUE(mask->IsFromFile());
    EXPECT_EQ(mask->GetLevelCount(), 3u) << "level count 0: the full chain";
    try {
        // Names are compared without regard to case, so this is a duplicate although its level
        // count and format differ. The error quotes the name as passed here, not as first
        // registered.
        App::CreateTexture("__REGIONMASK1__", 4, 4, 1, D3DFMT_A8R8G8B8);
        FAIL() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Texture __REGIONMASK1__ already exists");
    }
}

TEST_F(AppResourcesTest, AssignResourceCountsReferences)
{
    // Neither file exists, yet each name gets its own texture, and each starts with the registry's
    // one reference.
    Texture* a = App::GetTexture("data\\a.png");
    Texture* b = App::GetTexture("data\\b.png");
    Texture* slot = nullptr;
    AssignResource(slot, a);
    EXPECT_EQ(a->refCount, 2);
    AssignResource(slot, a);
    EXPECT_EQ(a->refCount, 2) << "the resource the slot holds already";
    // Replacing moves the slot's reference: a falls from 2 to 1 while b rises from 1 to 2. The
    // call returns the resource that the slot now holds.
    EXPECT_EQ(AssignResource(slot, b), b);
    EXPECT_EQ(a->refCount, 1);
    EXPECT_EQ(b->refCount, 2);
    AssignResource(slot, static_cast<Texture*>(nullptr));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(b->refCount, 1);
    EXPECT_TRUE(b->IsLoaded()) << "nothing is unloaded here";
}

TEST_F(AppResourcesTest, UITexturesAreHeldAndTheDetailTexturesMade)
{
    // The files hold PNG data under .jpg names, so loading goes by content. PNG is lossless, which
    // lets the checks below expect exact pixel values.
    for (const char* name :
         {"default_white.jpg", "default_lmap.jpg", "default_near_detail.jpg", "default_far_detail.jpg"})
        WritePng(std::string("data/default/") + name, Image32(16, 16, 0xFFFFFFFF));
    app.LoadUITextures();
    for (int i = 0; i < static_cast<int>(App::UITexture::Count); ++i) {
        Texture* texture = app.GetUITexture(static_cast<App::UITexture>(i));
        ASSERT_NE(texture, nullptr) << i;
        // One reference is the registry's and the other the application's, also for sprites that
        // fell back on the default picture.
        EXPECT_EQ(texture->refCount, 2) << texture->GetName();
    }
    EXPECT_EQ(app.GetUITexture(App::UITexture::White)->GetName(), "data\\default\\default_white.jpg");
    EXPECT_TRUE(app.GetUITexture(App::UITexture::White)->IsFromFile());
    // The control-point sprites are not in the scratch folder.
    EXPECT_EQ(LogCount("Texture data\\ui\\CtrlPoint.tga not found, loading default"), 1);

    Texture* nearDetail = app.GetUITexture(App::UITexture::NearDetail);
    Texture* farDetail = app.GetUITexture(App::UITexture::FarDetail);
    EXPECT_TRUE(nearDetail->GetFlags() & Texture::DetailDone);
    EXPECT_TRUE(farDetail->GetFlags() & Texture::DetailDone);
    // Both detail files are plain white, 255 in each channel. The near one ends at 254 (0xFE) and
    // the far one at 172 (0xAC), so the same input tells the two treatments apart.
    EXPECT_EQ(Pixels(*nearDetail).At(0, 0), 0xFFFEFEFEu) << "fading: level 0 keeps its contrast";
    EXPECT_EQ(Pixels(*farDetail).At(0, 0), 0xFFACACACu) << "constant contrast 89";
    EXPECT_FALSE(app.GetUITexture(App::UITexture::White)->GetFlags() & Texture::DetailDone);

    app.ReleaseUITextures();
    // Only the application's reference is dropped. The registry still holds the texture, so the
    // local pointer stays usable while the application's own slot is null.
    EXPECT_EQ(nearDetail->refCount, 1);
    EXPECT_EQ(app.GetUITexture(App::UITexture::NearDetail), nullptr);
}

TEST_F(AppResourcesTest, RegistriesAndDeviceResets)
{
    std::vector<ResourceRegistry*> seen;
    for (int i = 0; i < static_cast<int>(App::RegistryKind::Count); ++i) {
        ResourceRegistry* registry = app.GetRegistry(static_cast<App::RegistryKind>(i));
        ASSERT_NE(registry, nullptr);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), registry), 0);
        seen.push_back(registry);
        // The shader registry is the one whose unload flag is off.
        EXPECT_EQ(registry->GetUnloadFlag(), static_cast<App::RegistryKind>(i) != App::RegistryKind::Shaders);
    }
    // Count is one past the last kind and gives null instead of reading outside the registries.
    EXPECT_EQ(app.GetRegistry(App::RegistryKind::Count), nullptr);

    std::vector<std::string> journal;
    // The resources are added as cube, shader, clip, so the order expected below can only come
    // from the registry list. Restoring runs in the same order as releasing, not in reverse.
    app.GetRegistry(App::RegistryKind::CubeTextures)->Add(std::make_unique<RecordingResource>("cube", journal));
    app.GetRegistry(App::RegistryKind::Shaders)->Add(std::make_unique<RecordingResource>("shader", journal));
    app.GetRegistry(App::RegistryKind::Animations)->Add(std::make_unique<RecordingResource>("clip", journal));
    app.ReleaseDeviceObjects();
    app.RestoreDeviceObjects();
    // The registry list's order: animations, models, shaders, textures, cube textures, sounds.
    EXPECT_EQ(journal, (std::vector<std::string>{"release clip", "release shader", "release cube", "restore clip",
                                                 "restore shader", "restore cube"}));
}

TEST_F(AppResourcesTest, AMissingDefaultTextureEndsTheProgram)
{
    std::filesystem::remove(folder->Path("data/default/default.jpg"));
    EXPECT_THROW(App::GetTexture("data\\nothing.png"), FatalError);
    const std::vector<std::string> lines = log->Lines();
    // Guards the index below: with fewer than two lines, size() - 2 would wrap around to a huge
    // unsigned number.
    ASSERT_GE(lines.size(), 2u);
    // The warning about the requested file comes first, then the fatal message about the default,
    // which names it relative to the current folder.
    EXPECT_EQ(lines[lines.size() - 2], "Texture data\\nothing.png not found, loading default");
    EXPECT_EQ(lines.back(), "Default texture .\\data\\default\\default.jpg not found");
}

TEST_F(AppResourcesTest, CubeTexturesAreSharedByName)
{
    CubeTexture* cube = App::GetCubeTexture("data\\envmap\\noon_env.dds");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(App::GetCubeTexture("Data\\EnvMap\\NOON_ENV.dds"), cube);
    // A missing default cube map is not fatal, unlike a missing default texture: the object is
    // registered without a device texture.
    EXPECT_FALSE(cube->FromFile);
    EXPECT_EQ(cube->D3DCubeTexture, nullptr) << "no default cube map in the scratch folder";
    // One line for two requests: the second finds the registered object and does not try to load
    // again.
    EXPECT_EQ(LogCount("Default cube texture .\\data\\default\\default_cube.dds not found"), 1);
}

} // namespace
