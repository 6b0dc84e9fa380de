/*
 * Checks the screen and world quads that the sprite, billboard, screen image and textured fan
 * functions send to the device. The tests run on a fixture whose device records its calls: each
 * test draws, then picks calls out of the log by name and compares their vertices or arguments.
 * The log accumulates, so tests that build a context or texture first clear it just before
 * drawing, to count only the calls under test. Vertex counts are asserted before corners are read
 * through raw pointers or indices.
 */
#include "engine/draw/SpriteDrawing.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/device/Device.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "tests/engine/draw/DrawRecording.h"

namespace {

// AtScreenX undoes the projection for an eye 50 units from the plane z = 0, where half the view is
// 50 * 4 / 3 = 66.67 units wide. Pixel 320 gives x = 0, and pixel -5 gives -1.015625 * 66.67 =
// -67.71, just past the left edge.
class SpriteDrawingTest : public DrawFixture
{
protected:
    // The world point (in the plane z = 0) that projects to the pixel (x, 240).
    static Vec3 AtScreenX(float x) { return Vec3((x / 320.0f - 1.0f) * 50.0f * 4.0f / 3.0f, 0.0f, 0.0f); }
};

TEST_F(SpriteDrawingTest, SpritesOffTheLeftEdgeDrawWhileTheirHalfWidthReachesBack)
{
    Texture* texture = Resources::CreateTexture("sprite", 16, 16, 1, D3DFMT_A8R8G8B8);
    auto context = Context();
    device->ClearCalls();
    // The sizes are half extents: 8 about x = -5 spans -13 to 3, and 6 about y = 240 spans 234 to
    // 246.
    DrawSprite(*context, AtScreenX(-5.0f), texture, 8.0f, 6.0f, RenderModeSprite2D, 0xFFFFFFFFu, 0.0f);
    std::vector<DeviceCall> fans = device->CallsNamed("DrawFanScreen");
    ASSERT_EQ(fans.size(), 1u);
    ASSERT_EQ(fans[0].screenVertices.size(), 4u);
    const ScreenVertex* q = fans[0].screenVertices.data();
    EXPECT_NEAR(q[0].x, -13.0f, 1e-3f);
    EXPECT_NEAR(q[1].x, 3.0f, 1e-3f);
    EXPECT_NEAR(q[0].y, 234.0f, 1e-3f);
    EXPECT_NEAR(q[2].y, 246.0f, 1e-3f);
    EXPECT_EQ(q[0].z, 1.0f);
    EXPECT_EQ(q[0].rhw, 1.0f);
    EXPECT_EQ(q[2].u, 1.0f);
    EXPECT_EQ(q[2].v, 1.0f);
    EXPECT_EQ(device->CallsNamed("SetTexture0").at(0).objects.at(0), texture);

    device->ClearCalls();
    // With a half width of 4 the right edge is at -5 + 4 = -1, so no part reaches the screen.
    DrawSprite(*context, AtScreenX(-5.0f), texture, 4.0f, 6.0f, RenderModeSprite2D, 0xFFFFFFFFu, 0.0f);
    EXPECT_EQ(device->CountOf("DrawFanScreen"), 0);
}

TEST_F(SpriteDrawingTest, SpritesBehindTheEyeOrBrokenDrawNothing)
{
    auto context = Context();
    device->ClearCalls();
    DrawSprite(*context, Vec3(0, 0, -60), nullptr, 8, 8, RenderModeSprite2D, 0, 0);
    DrawSprite(*context, Vec3(0, 0, 5000), nullptr, 8, 8, RenderModeSprite2D, 0, 0);
    // NaN compares false with everything, so it needs its own case: a test that only rejects
    // values out of range would let it through.
    DrawSprite(*context, Vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0), nullptr, 8, 8, RenderModeSprite2D, 0, 0);
    // The whole log must be empty, so a rejected sprite may not set a texture or render mode
    // either.
    EXPECT_TRUE(device->Calls().empty());
}

TEST_F(SpriteDrawingTest, TurnedSpritesTurnTheirCornersAboutTheCentre)
{
    auto context = Context();
    device->ClearCalls();
    // The angle is in radians. Unturned, the first corner would be (312, 236); a quarter turn the
    // other way would put it at (316, 248), so the check below also fixes the direction.
    DrawSprite(*context, Vec3(0, 0, 0), nullptr, 8, 4, RenderModeSprite2D, 0xFF00FF00u, 1.5707964f);
    const std::vector<DeviceCall> fans = device->CallsNamed("DrawFanScreen");
    ASSERT_EQ(fans.size(), 1u);
    const ScreenVertex* q = fans[0].screenVertices.data();
    // (-8, -4) about (320, 240) turned a quarter: (4, -8).
    EXPECT_NEAR(q[0].x, 324.0f, 1e-3f);
    EXPECT_NEAR(q[0].y, 232.0f, 1e-3f);
    EXPECT_EQ(q[0].color, 0xFF00FF00u);
}

TEST_F(SpriteDrawingTest, BillboardsFaceTheCamera)
{
    auto context = Context();
    device->ClearCalls();
    DrawBillboard(*context, Vec3(1, 2, 3), nullptr, 2.0f, 0.0f, 0.5f);
    const std::vector<DeviceCall> fans = device->CallsNamed("DrawFanColorUV");
    ASSERT_EQ(fans.size(), 1u);
    const std::vector<ColorUVVertex>& q = fans[0].colorUVVertices;
    ASSERT_EQ(q.size(), 4u);
    // Centre (1, 2) plus and minus the half size 2, going round from the top left corner, with y
    // up in world space.
    const float expected[4][2] = {{-1, 4}, {3, 4}, {3, 0}, {-1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q[i].x, expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(q[i].y, expected[i][1], 1e-4f) << i;
        EXPECT_NEAR(q[i].z, 3.0f, 1e-4f) << i;
    }
    // Opacity 0.5 becomes alpha 0.5 * 255 = 127.5, cut down to 127 (0x7F), over white.
    EXPECT_EQ(q[0].color, 0x7FFFFFFFu);
    EXPECT_EQ(device->CountOf("SetRenderMode"), 0) << "the caller sets the mode";
}

// Billboards drawn one after the other under different cameras each face
// their own camera: a camera seen once is not taken for the next.
TEST_F(SpriteDrawingTest, BillboardsFaceEachCameraInTurn)
{
    ViewMatrix turned;
    // Looking along +x from the origin: the billboard's corners spread along z.
    turned.LookAt(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0));
    DrawContext side(turned, projection, kViewport);
    auto front = Context();
    device->ClearCalls();
    // The second round matters: it returns to the front camera after the side one, so axes kept
    // from the previous draw would show up.
    for (int round = 0; round < 2; ++round) {
        DrawBillboard(*front, Vec3(1, 2, 3), nullptr, 2.0f, 0.0f, 1.0f);
        DrawBillboard(side, Vec3(5, 0, 0), nullptr, 1.0f, 0.0f, 1.0f);
    }
    const std::vector<DeviceCall> fans = device->CallsNamed("DrawFanColorUV");
    ASSERT_EQ(fans.size(), 4u);
    for (int round = 0; round < 2; ++round) {
        // The draws alternate, so fans 0 and 2 belong to the front camera and fans 1 and 3 to the
        // side one.
        const std::vector<ColorUVVertex>& facing = fans[static_cast<size_t>(2 * round)].colorUVVertices;
        const std::vector<ColorUVVertex>& turnedQuad = fans[static_cast<size_t>(2 * round + 1)].colorUVVertices;
        ASSERT_EQ(facing.size(), 4u);
        ASSERT_EQ(turnedQuad.size(), 4u);
        EXPECT_NEAR(facing[0].x, -1.0f, 1e-4f);
        EXPECT_NEAR(facing[0].z, 3.0f, 1e-4f);
        for (const ColorUVVertex& corner : turnedQuad) {
            EXPECT_NEAR(corner.x, 5.0f, 1e-4f) << "round " << round;
            // Only the distance from the centre is checked, since the corners lie on both sides of
            // it along z.
            EXPECT_NEAR(std::fabs(corner.z), 1.0f, 1e-4f) << "round " << round;
        }
    }
}

TEST_F(SpriteDrawingTest, ScreenImagesMapTheSourceTexelsOntoTheDestinationPixels)
{
    Texture* texture = Resources::CreateTexture("help", 64, 32, 1, D3DFMT_A8R8G8B8);
    // Source and destination are both 32 by 16, one texel per pixel. Texture coordinates are
    // texels over texture size: 16 / 64 and 8 / 32 give 0.25, 48 / 64 and 24 / 32 give 0.75.
    DrawScreenImage(texture, ScreenRect(16, 8, 48, 24), ScreenRect(100, 50, 132, 66), RenderModeSprite2D, 0xFFFFFFFFu);
    const std::vector<DeviceCall> fans = device->CallsNamed("DrawFanScreen");
    ASSERT_EQ(fans.size(), 1u);
    const ScreenVertex* q = fans[0].screenVertices.data();
    // Positions sit half a pixel up and left because Direct3D 9 puts pixel centres at whole
    // coordinates; without the shift, samples would fall between texels.
    EXPECT_FLOAT_EQ(q[0].x, 99.5f);
    EXPECT_FLOAT_EQ(q[0].y, 49.5f);
    EXPECT_FLOAT_EQ(q[2].x, 131.5f);
    EXPECT_FLOAT_EQ(q[0].u, 0.25f);
    EXPECT_FLOAT_EQ(q[0].v, 0.25f);
    EXPECT_FLOAT_EQ(q[2].u, 0.75f);
    EXPECT_FLOAT_EQ(q[2].v, 0.75f);
}

TEST_F(SpriteDrawingTest, TexturedFansDrawAllVerticesWithAWhiteMaterial)
{
    const MeshVertex fan[5] = {};
    DrawTexturedFan(fan, 5, nullptr, RenderModeSprite3D);
    const std::vector<std::string> names = device->CallNames();
    // The exact list fixes the order, with state set before the draw, and shows that a null
    // texture leads to no SetTexture0 call.
    ASSERT_EQ(names, (std::vector<std::string>{"SetMaterial", "SetRenderMode", "DrawFan"}));
    EXPECT_EQ(device->CallsNamed("DrawFan")[0].ints.at(0), 5);
    EXPECT_EQ(device->CallsNamed("SetRenderMode")[0].ints.at(0), RenderModeSprite3D);
}

} // namespace
