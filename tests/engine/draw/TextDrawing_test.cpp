/*
 * Checks text drawing by what reaches a recording device: each label is expected as one
 * DrawFanScreen call with four corners, and the tests measure those corners instead of looking at
 * pixels. The fixture gives the host a new font cache for each test, and the tests ask that same
 * cache for sizes, textures and slots to compare with the recorded calls. Screen text takes
 * another way and is read from the journal of TestScreenFont. Since the device keeps adding calls,
 * the tests clear it before each drawing they want to count on its own.
 */
#include "engine/draw/TextDrawing.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "core/text/Units.h"
#include "engine/device/Device.h"
#include "engine/resources/Texture.h"
#include "support/GuiApplication.h"
#include "tests/engine/draw/DrawRecording.h"

namespace {

class TextDrawingTest : public DrawFixture
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("engine_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function, so it is asked for
        // below before the host and device are used.
        DrawFixture::SetUp();
        if (HasFatalFailure())
            return;
        BRELLOW_REQUIRE_GUI();
        FrameClock::SetFrameStartTime(1000);
        host.cache = std::make_unique<FontCache>();
        // Setting up may already have made device calls; the tests count only their own.
        device->ClearCalls();
    }

    // Expects exactly one fan since the last ClearCalls and returns its corners. With no fan it
    // returns an empty vector, so callers assert a size of 4 before they index.
    std::vector<ScreenVertex> OnlyQuad()
    {
        const std::vector<DeviceCall> fans = device->CallsNamed("DrawFanScreen");
        EXPECT_EQ(fans.size(), 1u);
        return fans.empty() ? std::vector<ScreenVertex>() : fans[0].screenVertices;
    }
};

TEST_F(TextDrawingTest, LabelsAreQuadsOfTheTextsSizeAroundThePoint)
{
    DrawScreenLabel(ScreenPoint(100, 50), "Label", 0xFF00FF00u, 1);
    const std::vector<ScreenVertex> q = OnlyQuad();
    ASSERT_EQ(q.size(), 4u);
    TextExtent extent;
    // Asked for after drawing, with the same text and the same font number 1, so the cache has to
    // give the very texture the label set on the device; the last check compares the pointers.
    Texture* texture = host.cache->TextTexture("Label", 1, extent);
    ASSERT_NE(texture, nullptr);
    // The corners run around the quad: 0 to 1 is the top edge, 1 to 2 the right side. The quad is
    // one larger than the extent each way, so a text 40 wide spans 41, and in a texture 64 wide
    // its right edge has u = 41 / 64.
    EXPECT_FLOAT_EQ(q[1].x - q[0].x, static_cast<float>(extent.width + 1));
    EXPECT_FLOAT_EQ(q[2].y - q[1].y, static_cast<float>(extent.height + 1));
    EXPECT_FLOAT_EQ((q[0].x + q[1].x) / 2.0f, 100.0f);
    EXPECT_FLOAT_EQ((q[1].y + q[2].y) / 2.0f, 50.0f);
    // Only the used part of the texture is shown.
    EXPECT_FLOAT_EQ(q[2].u, static_cast<float>(extent.width + 1) / texture->GetWidth());
    EXPECT_EQ(q[0].color, 0xFF00FF00u);
    EXPECT_EQ(device->CallsNamed("SetRenderMode").at(0).ints.at(0), RenderModeSprite2D);
    EXPECT_EQ(device->CallsNamed("SetTexture0").at(0).objects.at(0), texture);
}

TEST_F(TextDrawingTest, LabelsAlongASegmentDrawnRightToLeftReadLeftToRight)
{
    auto context = Context();
    device->ClearCalls();
    // The segment runs from x = 300 to x = 100, so its middle is 200. Corners 0 and 2 lie opposite
    // each other, and their average is the middle of the label whatever its turn.
    DrawRotatedLabel(*context, "12'", ScreenPoint(300, 100), ScreenPoint(100, 100), 0xFFFFFFFFu);
    std::vector<ScreenVertex> q = OnlyQuad();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_LT(q[0].x, q[1].x) << "the text's start (u = 0) is on the left";
    EXPECT_NEAR(q[0].y, q[1].y, 1e-3f);
    EXPECT_LT(q[0].y, q[3].y) << "and upright";
    EXPECT_NEAR((q[0].x + q[2].x) / 2.0f, 200.0f, 1e-3f);

    // Down and to the right: the text runs along the segment.
    device->ClearCalls();
    DrawRotatedLabel(*context, "12'", ScreenPoint(0, 0), ScreenPoint(100, 100), 0xFFFFFFFFu);
    q = OnlyQuad();
    ASSERT_EQ(q.size(), 4u);
    // The top edge gives the direction of the text. On a segment of 45 degrees both parts are
    // equal, and positive when the text runs down to the right.
    const float dx = q[1].x - q[0].x;
    const float dy = q[1].y - q[0].y;
    EXPECT_NEAR(dx, dy, 1e-3f);
    EXPECT_GT(dx, 0.0f);

    // Up and to the left: turned by half a turn, so still read from the left.
    device->ClearCalls();
    DrawRotatedLabel(*context, "12'", ScreenPoint(100, 100), ScreenPoint(0, 0), 0xFFFFFFFFu);
    q = OnlyQuad();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_GT(q[1].x - q[0].x, 0.0f);
}

TEST_F(TextDrawingTest, TextBoxesDrawTheirBackgroundFirst)
{
    DrawScreenTextBox("Box", ScreenPoint(200, 200), 0xFFFFFFFFu, 0xFF000080u);
    const std::vector<DeviceCall> fans = device->CallsNamed("DrawFanScreen");
    ASSERT_EQ(fans.size(), 2u);
    const std::vector<ScreenVertex>& box = fans[0].screenVertices;
    const std::vector<ScreenVertex>& text = fans[1].screenVertices;
    EXPECT_EQ(box[0].color, 0xFF000080u);
    // The box stands out from the text by a quarter of half the text's height, the same on the
    // left as at the top: a text quad 16 high has a half height of 8 and a margin of 2.
    const float halfHeight = (text[2].y - text[1].y) / 2.0f;
    EXPECT_NEAR(text[0].x - box[0].x, 0.25f * halfHeight, 1e-3f);
    EXPECT_NEAR(text[0].y - box[0].y, 0.25f * halfHeight, 1e-3f);
    EXPECT_EQ(device->CountOf("SetMaterial"), 1);

    device->ClearCalls();
    // A background colour of 0 means no box, which leaves the text's quad alone.
    DrawScreenTextBox("Box", ScreenPoint(200, 200), 0xFFFFFFFFu, 0);
    EXPECT_EQ(device->CountOf("DrawFanScreen"), 1);
}

TEST_F(TextDrawingTest, VeryLongTextsAreCutAtTheTexturesEdge)
{
    // Far wider than a texture can be, so the quad must stop at kMaxTextureSide and its texture
    // coordinates must not pass 1.
    const std::string text(5000, 'W');
    DrawScreenLabel(ScreenPoint(300, 300), text, 0xFFFFFFFFu, 0);
    const std::vector<ScreenVertex> q = OnlyQuad();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_LE(q[1].x - q[0].x, static_cast<float>(FontCache::kMaxTextureSide));
    EXPECT_LE(q[2].u, 1.0f);
    EXPECT_LE(q[2].v, 1.0f);
}

TEST_F(TextDrawingTest, NothingGoesIntoImagesOrWithoutAFontCache)
{
    // All three functions are tried while the device renders to an image; neither the device nor
    // the overlay font may hear of them.
    device->RenderingToImage = true;
    DrawScreenLabel(ScreenPoint(10, 10), "x", 0xFFFFFFFFu, 0);
    DrawScreenTextBox("x", ScreenPoint(10, 10), 0xFFFFFFFFu, 0xFF000000u);
    DrawScreenText("x", ScreenPoint(10, 10), 0xFFFFFFFFu);
    device->RenderingToImage = false;
    EXPECT_TRUE(device->Calls().empty());
    EXPECT_TRUE(TestScreenFont::journal.empty());

    host.cache.reset();
    DrawScreenLabel(ScreenPoint(10, 10), "x", 0xFFFFFFFFu, 0);
    EXPECT_TRUE(device->Calls().empty());
}

TEST_F(TextDrawingTest, ScreenTextGoesToTheOverlayFont)
{
    DrawScreenText("12.5 fps", ScreenPoint(4, 6), 0xFFFFFF00u);
    ASSERT_EQ(TestScreenFont::journal.size(), 1u);
    EXPECT_NE(TestScreenFont::journal[0].find("12.5 fps@4,6"), std::string::npos) << TestScreenFont::journal[0];
}

TEST_F(TextDrawingTest, EdgeLengthsLabelEveryEdgeInFront)
{
    auto context = Context();
    device->ClearCalls();
    // Two sides of 30 and two of 20. The first call closes the outline and gets four labels; the
    // open one leaves out the edge from the last point to the first.
    const Vec3List square{{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}};
    DrawEdgeLengths(*context, square, Matrix(), true, false);
    EXPECT_EQ(device->CountOf("DrawFanScreen"), 4);
    // A slot of 0 or more shows that the cache holds exactly this text, so the label was drawn
    // with the edge's formatted length.
    EXPECT_GE(host.cache->FindSlot(FormatValue(UnitKind::Length, 30.0f, 0), 0), 0);
    EXPECT_GE(host.cache->FindSlot(FormatValue(UnitKind::Length, 20.0f, 0), 0), 0);

    device->ClearCalls();
    DrawEdgeLengths(*context, square, Matrix(), false, false);
    EXPECT_EQ(device->CountOf("DrawFanScreen"), 3) << "open: no closing edge";

    // Flat: measured in plan, the vertical edges have no length.
    device->ClearCalls();
    // The edge is 12 long but runs only along y, so in plan its length is 0, and the label still
    // appears with that value.
    DrawEdgeLengths(*context, Vec3List{{0, 0, 0}, {0, 12, 0}}, Matrix(), false, true);
    EXPECT_GE(host.cache->FindSlot(FormatValue(UnitKind::Length, 0.0f, 0), 0), 0);

    // Behind the eye: nothing.
    device->ClearCalls();
    DrawEdgeLengths(*context, Vec3List{{0, 0, -80}, {10, 0, -80}}, Matrix(), false, false);
    EXPECT_EQ(device->CountOf("DrawFanScreen"), 0);

    // Broken points: nothing, and no crash.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DrawEdgeLengths(*context, Vec3List{{0, 0, 0}, {nan, 0, 0}}, Matrix(), false, false);
    EXPECT_EQ(device->CountOf("DrawFanScreen"), 0);
}

} // namespace
