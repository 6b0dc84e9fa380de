/*
 * Loads the sky of a new landscape and checks its textures, its draw calls and its sun and moon.
 * The fixture brings up the services over a headless device, creates a document and keeps the
 * scene's own sky in a pointer that the tests share. Most changes go through the settings, and the
 * tests then look at the sky to see whether it followed. Drawing is judged by counting calls in
 * the device's journal after one frame. The software variant differs only in a flag that must be
 * set before the common setup runs.
 */
#include "app/document/Skybox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/base/ClassTable.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/effects/Corona.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelMeshIterator.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "tests/app/document/MemoryText.h"
#include "tests/core/DataTestSupport.h"
#include "tests/app/document/SceneDeviceFixture.h"

namespace {

// A device that answers as the software device does.
class SoftHeadlessDevice : public HeadlessDevice
{
public:
    // Passes the same argument as the plain device in SetUp, so the two fixtures differ only in
    // the answer of IsSoftware.
    SoftHeadlessDevice() : HeadlessDevice(true) {}
    bool IsSoftware() const override { return true; }
};

// The scene of a new landscape over the program's data folder (the build's), the settings and a headless
// device that keeps a journal of what it is asked to draw.
class SkyboxTest : public SceneDeviceFixture
{
protected:
    void SetUp() override
    {
        SceneDeviceFixture::SetUp();
        StartServices(software ? std::make_unique<SoftHeadlessDevice>() : std::make_unique<HeadlessDevice>(true));
        // A fatal assertion inside a helper returns from that helper only, so without this check
        // the setup would go on to use a scene that may not exist.
        if (HasFatalFailure())
            return;
        scene->NewDocument();
        Object* object = scene->GetSkybox();
        ASSERT_NE(object, nullptr);
        // The class is checked before the cast below, because static_cast does not test it.
        ASSERT_TRUE(object->IsKindOf(ClassIds::Skybox));
        sky = static_cast<Skybox*>(object);
    }
    // The main texture names of the sky model's meshes.
    std::vector<std::string> TextureNames()
    {
        std::vector<std::string> names;
        // Without a model the list is empty, so a test that expects six names fails instead of
        // following a null pointer.
        if (!sky->GetSkyModel())
            return names;
        ModelMeshIterator meshes(*sky->GetSkyModel());
        while (Mesh* mesh = meshes.Next()) {
            EXPECT_EQ(mesh->Material.RenderMode, RenderModeSkybox);
            // A mesh without a texture adds an empty name, which keeps the list as long as the
            // number of meshes.
            names.push_back(mesh->Material.Texture ? mesh->Material.Texture->GetName() : std::string());
        }
        return names;
    }
    static int CountContaining(const std::vector<std::string>& names, const std::string& part)
    {
        // Counts names, not occurrences: a name that holds the part twice still adds one.
        int count = 0;
        for (const std::string& name : names)
            count += name.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    // Draws the sky in one frame and answers the device's journal of it.
    void DrawFrame(const Vec3& at = Vec3(300, 60, 400))
    {
        ViewMatrix camera;
        camera.LookAt(Vec3(100, 50, 100), at, Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.2f, 4.0f / 3.0f, 6.0f, 30000.0f);
        // Earlier frames are dropped from the journal, so the counts a test reads belong to this
        // frame alone.
        device->ClearCalls();
        DrawContext context(camera, projection, ScreenRect(0, 0, 640, 480));
        sky->Draw(context);
        // Whatever the draw queued is flushed here, before the test counts the device's calls.
        context.FlushRenderItems();
    }

    bool software = false;
    Skybox* sky = nullptr;
};

class SoftwareSkyboxTest : public SkyboxTest
{
protected:
    void SetUp() override
    {
        // Must come before the base setup, which reads the flag once to choose the device.
        software = true;
        SkyboxTest::SetUp();
    }
};

TEST_F(SkyboxTest, ANewLandscapeHasTheMorningSkyThatTakesNoRoomAndIsNeverSelected)
{
    EXPECT_EQ(sky->GetTimeOfDay(), Settings::kDefaultTimeOfDay);
    const std::vector<std::string> names = TextureNames();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(CountContaining(names, "morning_"), 6);
    EXPECT_EQ(sky->GetMoonTexture(), nullptr);
    EXPECT_EQ(sky->GetBounds(), Box(Vec3(), Vec3()));
    EXPECT_EQ(sky->GetPosition(), Vec3());
    EXPECT_EQ(sky->GetSize(), Vec3(1, 1, 1));
    EXPECT_EQ(sky->GetRenderPriority(), 0x01000000u);
    EXPECT_EQ(sky->GetRenderBand(), 0x01000000u);
    // The dirty bit is masked out, so the sky may be dirty or not. Persistent must be the only
    // other flag, unlike a plain object, which also receives lightmaps and casts shadows.
    EXPECT_EQ(sky->GetFlags() & ~Object::kFlagDirty, Object::kFlagPersistent);
    sky->SetSelected(true);
    EXPECT_FALSE(sky->IsSelected());
    scene->SelectAll(true);
    EXPECT_FALSE(sky->IsSelected());
}

TEST_F(SkyboxTest, TheTimeOfDayRenamesTheMorningTextures)
{
    Model* morning = sky->GetSkyModel();
    // Only the settings are told; the sky has to pick up the change without a call of its own.
    settings->SetTimeOfDay(2);
    EXPECT_EQ(sky->GetTimeOfDay(), 2);
    Model* noon = sky->GetSkyModel();
    EXPECT_NE(noon, morning);
    EXPECT_EQ(CountContaining(TextureNames(), "noon_"), 6);
    // The same index again changes nothing.
    sky->SetTimeOfDay(2);
    // The same pointer shows that the model was kept and not built again.
    EXPECT_EQ(sky->GetSkyModel(), noon);

    settings->SetTimeOfDay(5);
    const std::vector<std::string> names = TextureNames();
    EXPECT_EQ(CountContaining(names, "evening_"), 6);
    // Neither the preset just left nor the one the names are derived from may remain in a name.
    EXPECT_EQ(CountContaining(names, "noon"), 0);
    EXPECT_EQ(CountContaining(names, "morning"), 0);
    EXPECT_NE(sky->GetMoonTexture(), nullptr);
    // Every texture was found: none fell back to the default.
    EXPECT_EQ(log->Count("not found"), 0) << log->Text();

    // A time of day that is no preset (a damaged landscape) gives the morning sky.
    settings->SetTimeOfDay(9);
    EXPECT_EQ(sky->GetTimeOfDay(), 1);
    EXPECT_EQ(CountContaining(TextureNames(), "morning_"), 6);
    EXPECT_EQ(sky->GetMoonTexture(), nullptr);
}

TEST_F(SkyboxTest, TheSkyIsSavedWithItsHandlesOnly)
{
    MemoryText text;
    sky->Save(text.out);
    const std::string written = text.Rewind();
    EXPECT_EQ(written, "Index=-1\nMagic=0\n");
}

TEST_F(SkyboxTest, TheSkyDrawsItsSixFacesUnlessHiddenOrBehindTheBackgroundPicture)
{
    DrawFrame();
    EXPECT_EQ(device->CountOf("DrawIndexedTriList"), 6);

    settings->SetDebugFlags(Settings::kDebugHideSky);
    DrawFrame();
    EXPECT_EQ(device->CountOf("DrawIndexedTriList"), 0);
    // Cleared again so that the next count of zero can come only from the background picture.
    settings->SetDebugFlags(0);

    BackPictureSettings back;
    back.enabled = true;
    back.picture = "data\\default\\default.jpg";
    settings->SetBackPicture(back);
    // If the picture were not in force, the zero below would prove nothing about it.
    ASSERT_TRUE(settings->IsBackPictureEnabled());
    DrawFrame();
    EXPECT_EQ(device->CountOf("DrawIndexedTriList"), 0);
}

TEST_F(SkyboxTest, TheWalkthroughShowsTheSunAsACoronaWithCoronasOn)
{
    sky->PrepareLiveview();
    ASSERT_NE(sky->GetSunCorona(), nullptr);
    EXPECT_EQ(sky->GetSunCorona()->radius, 80.0f);
    EXPECT_EQ(sky->GetSunCorona()->maxDistance, Corona::kUnlimited);
    sky->EndLiveview();
    EXPECT_EQ(sky->GetSunCorona(), nullptr);

    settings->SetCoronas(false);
    sky->PrepareLiveview();
    EXPECT_EQ(sky->GetSunCorona(), nullptr);
    // Coronas are on again, so the missing sun below is due to preset 0 and not to the setting.
    settings->SetCoronas(true);
    // No sun in a preset without it.
    settings->SetTimeOfDay(0);
    sky->PrepareLiveview();
    EXPECT_EQ(sky->GetSunCorona(), nullptr);
}

TEST_F(SkyboxTest, AMoonPresetDrawsTheMoonSpriteInTheWalkthrough)
{
    settings->SetTimeOfDay(5);
    sky->PrepareLiveview();
    EXPECT_EQ(sky->GetSunCorona(), nullptr);
    DrawFrame();
    // Preparing the walkthrough is not enough: the moon stays away until the scene reports that it
    // is running.
    EXPECT_EQ(device->CountOf("DrawFanScreen"), 0);
    scene->SetLiveviewRunning(true);
    // The moon stands where the light comes from, twice the terrain's size away: look there.
    const Vec3 moon = Vec3(100, 0, 100) - settings->GetSunDirection() * (2.0f * settings->terrainSize);
    DrawFrame(moon);
    EXPECT_EQ(device->CountOf("DrawFanScreen"), 1);
    scene->SetLiveviewRunning(false);
}

TEST_F(SoftwareSkyboxTest, TheSoftwareDeviceShowsNoSun)
{
    // Time of day and coronas are left as they are in a new landscape, where the other device does
    // get a corona, so the device makes the difference.
    sky->PrepareLiveview();
    EXPECT_EQ(sky->GetSunCorona(), nullptr);
}

} // namespace
