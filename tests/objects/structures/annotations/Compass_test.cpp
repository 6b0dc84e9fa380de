// The scene's north arrow: its size from its picture's proportions, the limits of scaling, the angle of a turn, its
// height over the highest ground under its corners, the walkthrough, the scene that makes it and the landscape file
// that carries its settings.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "app/document/objects/CompassAccess.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "tests/objects/structures/AnnotationsFixture.h"

namespace {

// Drives the compass through its own calls and through the scene's settings, then reads back its
// outline, transform and saved text. The compass holds little of its own: size, angle and position
// live in the shared settings, and the tests write there directly or look there for the result of
// a tool call. After a direct write or a change of the ground the tests call Rebuild or SetPicture
// before they measure. Saving and opening take the same values through the landscape file.
constexpr float kPi = 3.14159265f;

class CompassTest : public AnnotationsFixture
{
protected:
    // The extent of the outline along x and z.
    static Vec3 OutlineExtent(const Compass& compass)
    {
        // The box is reset before it grows, so the extent comes from the outline's points alone.
        Box box;
        box.Reset();
        box.ExtendByPoints(compass.GetOutline());
        return box.max - box.min;
    }
};

TEST_F(CompassTest, ANewSceneMakesItsCompassAndBuildsItThroughTheInterface)
{
    Compass* compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    EXPECT_NE(CompassAccess::Of(compass), nullptr);
    // A null object is a valid question here and gives null back, so callers need no check of
    // their own.
    EXPECT_EQ(CompassAccess::Of(nullptr), nullptr);
    EXPECT_FALSE(compass->HasFlag(Object::kFlagPersistent));
    EXPECT_TRUE(compass->HasFlag(Object::kFlagOnePerScene));
    EXPECT_TRUE(compass->HasFlag(Object::kFlagExcluded));
    // Built at the default place and size: the rose is square.
    EXPECT_EQ(compass->GetOutline().Size(), 4);
    const Vec3 extent = OutlineExtent(*compass);
    EXPECT_NEAR(extent.x, 600.0f, 1e-3f);
    EXPECT_NEAR(extent.z, 600.0f, 1e-3f);
    const Matrix placed = compass->GetTransform();
    EXPECT_NEAR(placed._41, 2768.0f, 1e-3f);
    EXPECT_NEAR(placed._43, 1344.0f, 1e-3f);
    // A compass is never saved with the objects.
    const std::vector<uint8_t> bytes = scene->SaveToMemory();
    // The whole file is searched as text, since the compass must leave no record of its own class;
    // its place, size and angle are stored as settings instead.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("[Class]=Compass"), std::string::npos);
}

TEST_F(CompassTest, ItsWidthFollowsThePicturesProportions)
{
    Compass* compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    // A picture made in memory at 256 x 128, the bundled 512 x 256 one, and a square one, each at size 600.
    ASSERT_NE(Resources::CreateTexture("compass 256x128", 256, 128, 1, D3DFMT_A8R8G8B8), nullptr);
    ASSERT_NE(Resources::CreateTexture("compass 64x64", 64, 64, 1, D3DFMT_A8R8G8B8), nullptr);
    // The size is the depth along z, and the width is that size times the picture's width over its
    // height: 600 * 256 / 128 = 1200, and 600 * 64 / 64 = 600.
    const struct
    {
        const char* picture;
        float width, depth;
    } cases[] = {
        {"compass 256x128", 1200.0f, 600.0f},
        {"data\\ui\\lv_help.tga", 1200.0f, 600.0f},
        {"compass 64x64", 600.0f, 600.0f},
    };
    settings->compassSize = 600.0f;
    for (const auto& c : cases) {
        // Setting the picture must bring the new outline by itself, as no Rebuild follows before
        // the measurements.
        compass->SetPicture(c.picture);
        EXPECT_NEAR(compass->GetWidth(), c.width, 1e-3f) << c.picture;
        EXPECT_NEAR(compass->GetDepth(), c.depth, 1e-3f) << c.picture;
        const Vec3 extent = OutlineExtent(*compass);
        EXPECT_NEAR(extent.x, c.width, 1e-2f) << c.picture;
        EXPECT_NEAR(extent.z, c.depth, 1e-2f) << c.picture;
    }
}

TEST_F(CompassTest, ScalingStopsAtItsLimitsAndATurnStoresWrappedDegrees)
{
    Compass* compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    const Vec3 centre = compass->GetPosition();
    // The grow value is added to 1 to make the factor: 600 * 10 = 6000 stops at 1200, 600 * 0.01 =
    // 6 stops at 120, and 600 * 1.5 = 900 lies between the limits and stays.
    const struct
    {
        float grow;
        float size;
    } cases[] = {{9.0f, 1200.0f}, {-0.99f, 120.0f}, {0.5f, 900.0f}};
    for (const auto& c : cases) {
        // Put back to 600 in each pass, because Scale writes its result into this setting and the
        // next case would otherwise start from it.
        settings->compassSize = 600.0f;
        compass->Scale(compass->GetTransform(), centre, centre, compass->GetSize(), Vec3(c.grow, 0.0f, c.grow));
        EXPECT_NEAR(settings->compassSize, c.size, 1e-3f) << c.grow;
        EXPECT_NEAR(compass->GetDepth(), c.size, 1e-3f);
    }
    settings->compassAngle = 0.0f;
    // 1.5 pi is 270 degrees, which is stored wrapped as -90. The setting is in degrees while
    // GetAngle answers in radians, hence -0.5 pi below.
    compass->Rotate(compass->GetTransform(), centre, centre, compass->GetAngle(), 1.5f * kPi);
    EXPECT_NEAR(settings->compassAngle, -90.0f, 1e-3f);
    EXPECT_NEAR(compass->GetAngle(), -0.5f * kPi, 1e-5f);
    // Turned about another centre, it goes round it.
    const Vec3 pivot = centre + Vec3(-100.0f, 0.0f, 0.0f);
    // The pivot lies 100 to the left of the centre, so a half turn carries the centre to 100 on
    // the pivot's other side, 200 from where it began, with z unchanged.
    compass->Rotate(compass->GetTransform(), pivot, centre, 0.0f, kPi);
    EXPECT_NEAR(settings->compassPos.x, pivot.x - 100.0f, 1e-2f);
    EXPECT_NEAR(settings->compassPos.z, centre.z, 1e-2f);
}

TEST_F(CompassTest, RaisingTheGroundUnderOneCornerLiftsItSixAboveThatCorner)
{
    Compass* compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    // This height already includes the compass's distance above the flat ground. The corner is
    // raised to flat + 50, measured from here, so six above that corner is flat + 56.
    const float flat = compass->GetHeight();
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        // The outline is read anew in each pass, after the rebuild at the end of the pass before,
        // so the corner is that of the compass on flat ground.
        ground.RaiseAround(compass->GetOutline()[corner], flat + 50.0f);
        compass->Rebuild();
        EXPECT_NEAR(compass->GetHeight(), flat + 56.0f, 1e-3f);
        EXPECT_NEAR(compass->GetTransform()._42, flat + 56.0f, 1e-3f);
        // Without levelling the ground, an earlier corner would still hold the compass at the same
        // height, and a later corner that was never looked at would pass unnoticed.
        ground.Flatten();
        compass->Rebuild();
    }
    EXPECT_NEAR(compass->GetHeight(), flat, 1e-3f);
}

TEST_F(CompassTest, ItIsNotDrawnInTheWalkthrough)
{
    Compass* compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    // What a frame asks of the device at once and what it queues for after the scene.
    const auto drawCalls = [&]() {
        // The render list is shared by the whole program, so it is emptied before the draw, to
        // count this draw alone, and again afterwards, to leave no items for others.
        RenderList::Get().Clear();
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 800, 600));
        device->ClearCalls();
        compass->Draw(context);
        const size_t asked = device->Calls().size() + static_cast<size_t>(RenderList::Get().items.GetCount());
        RenderList::Get().Clear();
        return asked;
    };
    // Selected, it draws its outline at once as well.
    compass->SetSelected(true);
    EXPECT_GT(drawCalls(), 0u);
    // The compass is still selected here, so the zero below covers the outline as well as the
    // queued picture.
    scene->SetLiveviewRunning(true);
    EXPECT_EQ(drawCalls(), 0u);
    scene->SetLiveviewRunning(false);
    compass->SetSelected(false);
}

TEST_F(CompassTest, ItsPlaceSizeAndAngleTravelWithTheLandscapesSettings)
{
    Compass* compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    // The move adds its offset to the start position: 500 + 10 = 510 and 700 + 20 = 720, the
    // numbers looked for in the file.
    compass->Move(compass->GetTransform(), Vec3(500.0f, 0.0f, 700.0f), Vec3(10.0f, 0.0f, 20.0f));
    compass->SetPropertyText(Compass::kPropSize, "840", nullptr);
    compass->SetPropertyText(Compass::kPropAngle, "30", nullptr);
    const std::vector<uint8_t> bytes = scene->SaveToMemory();
    const std::string file(bytes.begin(), bytes.end());
    EXPECT_NE(file.find("CompassPos=510.000000,0.000000,720.000000"), std::string::npos);
    EXPECT_NE(file.find("CompassSize=840.000000"), std::string::npos);
    EXPECT_NE(file.find("CompassAngle=30.000000"), std::string::npos);
    scene->NewDocument();
    Settle();
    // The new document is back at the default place, so the 510 found after opening can only have
    // come from the file.
    EXPECT_NEAR(SceneCompass()->GetTransform()._41, 2768.0f, 1e-3f);
    ASSERT_TRUE(scene->OpenFromMemory(bytes.data(), bytes.size(), "north.qdt"));
    Settle();
    // Fetched again, since the pointer taken before the new document and the opening need not be
    // the scene's compass any more.
    compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    EXPECT_NEAR(compass->GetTransform()._41, 510.0f, 1e-3f);
    EXPECT_NEAR(compass->GetTransform()._43, 720.0f, 1e-3f);
    EXPECT_NEAR(compass->GetDepth(), 840.0f, 1e-3f);
    EXPECT_NEAR(compass->GetAngle(), 30.0f * kPi / 180.0f, 1e-5f);
}

TEST_F(CompassTest, SettingsThatAreNoNumbersGiveAFiniteCompassAndStayStored)
{
    Compass* compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    // What is not a number falls back to the default size of 600. The other sizes are held to the
    // limits of 120 and 1200, so even 0 gives a depth of 120.
    const struct
    {
        float x, size, angle;
        float depth;
    } cases[] = {{std::nanf(""), std::nanf(""), std::nanf(""), 600.0f},
                 {1e30f, 1e30f, 1e30f, 1200.0f},
                 {-1e30f, -1e30f, -1e30f, 120.0f},
                 {INFINITY, 0.0f, INFINITY, 120.0f}};
    for (const auto& c : cases) {
        settings->compassPos = Vec3(c.x, 0.0f, c.x);
        settings->compassSize = c.size;
        settings->compassAngle = c.angle;
        compass->Rebuild();
        const Matrix m = compass->GetTransform();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(std::isfinite(m.At(r, k))) << r << "," << k;
        EXPECT_NEAR(compass->GetDepth(), c.depth, 1e-3f);
        // A NaN is unequal to itself, so it needs its own test; the other values must come back
        // exactly, as the limits apply to what is built and not to what is stored.
        EXPECT_TRUE(std::isnan(c.size) ? std::isnan(settings->compassSize) : settings->compassSize == c.size);
    }
}

TEST_F(CompassTest, ResettingThePositionPutsItBesideTheGround)
{
    Compass* compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    // None of the three values is one that the reset gives, so each coordinate has to be written
    // for the test to pass.
    settings->compassPos = Vec3(1.0f, 2.0f, 3.0f);
    compass->ResetPosition();
    const Vec3 extent = Ground().GetExtent();
    // The place is worked out from the ground's extent: 80 beyond its far edge in x, at height 0,
    // and halfway along z.
    EXPECT_NEAR(settings->compassPos.x, extent.x + 80.0f, 1e-3f);
    EXPECT_NEAR(settings->compassPos.y, 0.0f, 1e-6f);
    EXPECT_NEAR(settings->compassPos.z, extent.z * 0.5f, 1e-3f);
}

} // namespace
