// The settings on a graphics device: the environment maps of the time of
// day, the full-screen resolution for the device, and the render host that
// forwards the settings' answers to the engine.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "app/document/SettingsRenderHost.h"
#include "core/io/DataFileSystem.h"
#include "core/DataTestSupport.h"
#include "engine/resources/CubeTexture.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/device/RenderHost.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/app/AppFixture.h"

namespace {

namespace fs = std::filesystem;

// Describes a desktop through the first adapter's display mode and leaves the other options at
// their defaults. The width is what the resolution test varies.
MemoryApiOptions DesktopOf(uint32_t width, uint32_t height)
{
    MemoryApiOptions options;
    options.adapters[0].displayMode = GfxDisplayMode{width, height, 60, D3DFMT_X8R8G8B8};
    return options;
}

// Runs the settings with a device on the memory backend. The scratch data holds the morning and
// default pictures and no others, and the tests depend on that: a different time of day has to
// fall back to the default.
class SettingsOnADeviceTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        services.MakeScratchFolder(folder);
        std::vector<uint8_t> picture;
        // The bytes are PNG although the files written from them end in .jpg. The morning texture
        // is still expected to load from its file, so the loader must go by the content.
        ASSERT_EQ(ImageCodec::Encode(Image32(8, 8, 0xFF405060), ImageFileFormat::Png, picture), D3D_OK);
        folder->WriteBytes("data/default/default.jpg", picture);
        folder->WriteBytes("data/envmap/morning_env.jpg", picture);
        const fs::path cube = fs::path(BRELLOW_SOURCE_DIR) / "data" / "default" / "default_cube.dds";
        fs::copy_file(cube, folder->root / "data" / "default" / "default_cube.dds");
        fs::copy_file(cube, folder->root / "data" / "envmap" / "morning_env.dds");
        services.OpenDataFiles(files);
        services.CaptureLog(log);
        device = std::make_unique<HeadlessDevice>();
        services.KeepDevice(device);
        ASSERT_TRUE(device->Start(HeadlessDevice::Api::Memory, DesktopOf(1024, 768)));
        services.CreateRegistries();
    }

    MemorySettingsStore store;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<LogCapture> log;
    // Declared last and so destroyed first among these members, ahead of the data files and the
    // scratch folder.
    std::unique_ptr<HeadlessDevice> device;
};

TEST_F(SettingsOnADeviceTest, AResetLoadsTheMorningEnvironmentMapsAndTheTimeOfDayReplacesThem)
{
    // Held by pointer so that the test can destroy the settings midway and watch the reference
    // counts fall.
    auto settings = std::make_unique<Settings>(store);
    CubeTexture* morningCube = settings->GetEnvironmentCube();
    Texture* morningTexture = settings->GetEnvironmentTexture();
    ASSERT_NE(morningCube, nullptr);
    ASSERT_NE(morningTexture, nullptr);
    EXPECT_EQ(morningCube->GetName(), "data\\envmap\\morning_env.dds");
    EXPECT_TRUE(morningCube->FromFile);
    EXPECT_EQ(morningTexture->GetName(), "data\\envmap\\morning_env.jpg");
    EXPECT_TRUE(morningTexture->IsFromFile());
    EXPECT_EQ(morningCube->refCount, 2) << "the registry's and the settings'";
    EXPECT_EQ(morningTexture->refCount, 2);

    // No noon files exist. The maps keep the requested names, but the cube reports that it is not
    // from its file because the default picture fills it. The morning maps drop from two
    // references to one, the registry's.
    settings->SetTimeOfDay(2);
    CubeTexture* noonCube = settings->GetEnvironmentCube();
    Texture* noonTexture = settings->GetEnvironmentTexture();
    ASSERT_NE(noonCube, nullptr) << "a missing map stands in with the default's picture";
    EXPECT_EQ(noonCube->GetName(), "data\\envmap\\noon_env.dds");
    EXPECT_FALSE(noonCube->FromFile);
    EXPECT_EQ(noonTexture->GetName(), "data\\envmap\\noon_env.jpg");
    EXPECT_EQ(morningCube->refCount, 1) << "the previous maps are released";
    EXPECT_EQ(morningTexture->refCount, 1);

    // Back to morning. The registry kept the maps, so the same cube object returns and nothing is
    // loaded again.
    settings->Reset();
    EXPECT_EQ(settings->GetEnvironmentCube(), morningCube);
    EXPECT_EQ(noonCube->refCount, 1);

    settings.reset();
    EXPECT_EQ(morningCube->refCount, 1) << "gone with the settings";
    EXPECT_EQ(morningTexture->refCount, 1);
}

TEST_F(SettingsOnADeviceTest, ACubeMapThatLoadsNothingIsNone)
{
    // Without the default cube there is nothing left to fall back on and the cube is null. The
    // default picture for the texture is still there, so the texture is not affected.
    fs::remove(folder->root / "data" / "default" / "default_cube.dds");
    Settings settings(store);
    settings.SetTimeOfDay(5);
    EXPECT_EQ(settings.GetEnvironmentCube(), nullptr);
    EXPECT_NE(settings.GetEnvironmentTexture(), nullptr);
}

TEST_F(SettingsOnADeviceTest, TheFullScreenResolutionSuitsTheDeviceAndTheDesktop)
{
    // A device marked as low on memory gets 640 by 480 whatever the desktop. Otherwise the desktop
    // width decides, with the limit at 800: a width of 800 still gives 800 by 600, while 799 gives
    // 640 by 480.
    const struct
    {
        bool lowEnd;
        uint32_t desktopWidth;
        ScreenPoint resolution;
    } cases[] = {
        {true, 1024, {640, 480}},
        {false, 1024, {800, 600}},
        {false, 800, {800, 600}},
        {false, 799, {640, 480}},
    };
    for (const auto& c : cases) {
        // Destroyed before the next one is built. A plain assignment would construct the new
        // device while the old one still existed.
        device.reset();
        device = std::make_unique<HeadlessDevice>();
        ASSERT_TRUE(device->Start(HeadlessDevice::Api::Memory, DesktopOf(c.desktopWidth, 600)));
        // Set before the settings are constructed, because their constructor is what picks the
        // resolution.
        device->LowMemory = c.lowEnd;
        Settings settings(store);
        EXPECT_EQ(settings.fullScreenRes, c.resolution) << c.lowEnd << " " << c.desktopWidth;
    }
}

TEST_F(SettingsOnADeviceTest, TheRenderHostForwardsTheCurrentPresetOfTheProgramsSettings)
{
    SettingsRenderHost host;
    ScopedInstall<RenderHost> install(&host);
    const RenderHost& asked = RenderHost::Get();
    // The questions go through the installed interface. Before any settings exist the host has to
    // answer with the defaults, and again after the inner block has destroyed them.
    EXPECT_FALSE(asked.HasSettings());
    float ambient[3];
    float diffuse[3];
    asked.GetLightColors(ambient, diffuse);
    EXPECT_EQ(ambient[0], 0.5f) << "the default host's light without settings";
    {
        Settings settings(store);
        EXPECT_TRUE(asked.HasSettings());
        for (int32_t time = 0; time < 6; ++time) {
            SCOPED_TRACE("time of day " + std::to_string(time));
            settings.SetTimeOfDay(time);
            // The angle grows with the time of day, 0 to 150 degrees, so the sun direction also
            // depends on the compass and a host that ignored the angle would fail.
            settings.compassAngle = 30.0f * static_cast<float>(time);
            const TimeOfDayPreset& preset = settings.GetTimeOfDayPreset();
            asked.GetLightColors(ambient, diffuse);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(ambient[k], preset.ambient[k]);
                EXPECT_EQ(diffuse[k], preset.diffuse[k]);
            }
            // A starting value outside the presets, so that a call that writes nothing is noticed.
            float black = -1.0f;
            float white = -1.0f;
            asked.GetGammaPoints(black, white);
            EXPECT_EQ(black, preset.gammaBlack);
            EXPECT_EQ(white, preset.gammaWhite);
            const Vec3 sun = asked.GetSunDirection();
            const Vec3 expected = settings.GetSunDirection();
            EXPECT_EQ(sun.x, expected.x);
            EXPECT_EQ(sun.y, expected.y);
            EXPECT_EQ(sun.z, expected.z);
            CubeTexture* cube = nullptr;
            Texture* texture = nullptr;
            asked.GetEnvironmentMap(cube, texture);
            EXPECT_EQ(cube, settings.GetEnvironmentCube());
            EXPECT_EQ(texture, settings.GetEnvironmentTexture());
            EXPECT_EQ(texture->GetName(), "data\\envmap\\" + preset.name + "_env.jpg");
        }
        EXPECT_TRUE(asked.IsGammaEnabled());
        settings.SetGamma(false);
        EXPECT_FALSE(asked.IsGammaEnabled());

        // The file has to exist before the picture is set, because settings switch off a picture
        // whose file is missing.
        folder->Write("data/pictures/site.jpg", "picture");
        BackPictureSettings picture;
        picture.enabled = true;
        picture.picture = "data\\pictures\\site.jpg";
        settings.SetBackPicture(picture);
        EXPECT_TRUE(asked.IsBackPictureEnabled());
        EXPECT_FALSE(asked.IsWalkthroughRunning()) << "not the settings' to answer";

        settings.fullScreenRes = ScreenPoint(1024, 768);
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_TRUE(asked.GetFullscreenResolution(width, height));
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 768);
    }
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_FALSE(asked.GetFullscreenResolution(width, height)) << "no settings, no resolution";
    EXPECT_FALSE(asked.HasSettings());
    EXPECT_FALSE(asked.IsGammaEnabled());
    EXPECT_FALSE(asked.IsBackPictureEnabled());
    const Vec3 sun = asked.GetSunDirection();
    EXPECT_EQ(sun.y, -1.0f);
    // Any address that is not null will do, since the pointers are not followed. They show that
    // the host writes null itself and does not just leave its arguments alone.
    CubeTexture* cube = reinterpret_cast<CubeTexture*>(&host);
    Texture* texture = reinterpret_cast<Texture*>(&host);
    asked.GetEnvironmentMap(cube, texture);
    EXPECT_EQ(cube, nullptr);
    EXPECT_EQ(texture, nullptr);
}

} // namespace
