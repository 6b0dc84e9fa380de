/*
 * Checks the line drawing helpers by the device calls they leave behind. The fixture's device
 * records strips, lists and mode changes, and its draw host records overlay lines, so a test draws
 * something and then compares vertices, batch sizes and call order. Calls are cleared between the
 * steps of a test to keep earlier drawing out of the counts. Helpers that need a view get a
 * context with the eye at (0, 0, -50) looking along +z, which the expected positions rely on.
 */
#include "engine/draw/LineDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/GroundHeightHost.h"
#include "core/math/Box.h"
#include "engine/device/Device.h"
#include "engine/mesh/MeshVertex.h"
#include "tests/engine/draw/DrawRecording.h"

namespace {

class LineDrawingTest : public DrawFixture
{
};

TEST_F(LineDrawingTest, LongStripsGoOutInBatchesThatShareTheirEnds)
{
    std::vector<Vec3> points;
    // The x of each point is its index, so a vertex tells which point it came from.
    for (int i = 0; i < 250; ++i)
        points.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
    DrawLineStrip3D(points.data(), 250, 0xFF112233u, RenderModeLine3D);
    const std::vector<DeviceCall> strips = device->CallsNamed("DrawLineStrip");
    ASSERT_EQ(strips.size(), 3u);
    // A batch holds at most 100 vertices and starts again at the last vertex of the one before, or
    // the line would have gaps. The batches cover points 0 to 99, 99 to 198 and 198 to 249; the
    // two repeated points make 252 vertices, 100 + 100 + 52.
    const int sizes[3] = {100, 100, 52};
    const float starts[3] = {0, 99, 198};
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        ASSERT_EQ(strips[b].ints.at(0), sizes[b]);
        ASSERT_EQ(strips[b].lineVertices.size(), static_cast<size_t>(sizes[b]));
        EXPECT_EQ(strips[b].lineVertices.front().x, starts[b]);
        EXPECT_EQ(strips[b].lineVertices.front().color, 0xFF112233u);
    }
    EXPECT_EQ(strips[2].lineVertices.back().x, 249.0f);
    // Every batch sets the mode before it draws.
    const std::vector<std::string> names = device->CallNames();
    ASSERT_EQ(names.size(), 6u);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(names[2 * b], "SetRenderMode");
        EXPECT_EQ(names[2 * b + 1], "DrawLineStrip");
    }
    EXPECT_EQ(device->CallsNamed("SetRenderMode").front().ints.at(0), RenderModeLine3D);
}

TEST_F(LineDrawingTest, StripsOfExactlyOneBatchAndOfOneMoreVertex)
{
    std::vector<Vec3> points(101);
    DrawLineStrip3D(points.data(), 100, 0, RenderModeLine2D);
    EXPECT_EQ(device->CountOf("DrawLineStrip"), 1);
    device->ClearCalls();
    DrawLineStrip3D(points.data(), 101, 0, RenderModeLine2D);
    const std::vector<DeviceCall> strips = device->CallsNamed("DrawLineStrip");
    ASSERT_EQ(strips.size(), 2u);
    // The first strip ends at point 99, so the second holds points 99 and 100.
    EXPECT_EQ(strips[1].ints.at(0), 2);
}

// A line needs two vertices, and a single coordinate that is not finite drops the whole strip,
// good points included. The refusal comes before the mode is set, as the empty call record shows.
TEST_F(LineDrawingTest, OneVertexOrBrokenPointsDrawNothing)
{
    const Vec3 one[1] = {{1, 2, 3}};
    DrawLineStrip3D(one, 1, 0, RenderModeLine2D);
    const LineVertex vertex{0, 0, 0, 0};
    DrawLineListMode(&vertex, 1, RenderModeLine2D);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 broken[3] = {{0, 0, 0}, {nan, 0, 0}, {1, 1, 1}};
    DrawLineStrip3D(broken, 3, 0, RenderModeLine2D);
    const Vec3 infinite[2] = {{0, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}};
    DrawLineStrip3D(infinite, 2, 0, RenderModeLine2D);
    EXPECT_TRUE(device->Calls().empty());
}

TEST_F(LineDrawingTest, BoxWireframeIsOneListOfTwelveEdges)
{
    DrawBoxWireframe(Box(Vec3(-1, 0, 2), Vec3(3, 4, 5)), 0xFFFFFFFFu);
    const std::vector<DeviceCall> lists = device->CallsNamed("DrawLineList");
    ASSERT_EQ(lists.size(), 1u);
    // Twelve edges with two ends each make 24 vertices; a list, unlike a strip, shares none of
    // them.
    ASSERT_EQ(lists[0].lineVertices.size(), 24u);
    EXPECT_EQ(device->CallsNamed("SetRenderMode").at(0).ints.at(0), RenderModeLine2D);
    // Every edge runs along one axis, between corners of the box.
    for (size_t e = 0; e < 12; ++e) {
        const LineVertex& a = lists[0].lineVertices[2 * e];
        const LineVertex& b = lists[0].lineVertices[2 * e + 1];
        // Each comparison adds 0 or 1, so the sum counts the axes on which the two ends differ. An
        // edge gives 1, a face diagonal would give 2 and a diagonal through the box 3.
        const int changed = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
        EXPECT_EQ(changed, 1) << e;
        EXPECT_TRUE(a.x == -1 || a.x == 3);
        EXPECT_TRUE(a.y == 0 || a.y == 4);
        EXPECT_TRUE(a.z == 2 || a.z == 5);
    }
}

TEST_F(LineDrawingTest, ScreenRectOutlinesLeaveOutEdgesOnTheScreenBorder)
{
    auto context = Context();
    struct Case
    {
        ScreenRect rect;
        int vertices;
    };
    // Each edge drawn adds two vertices. The border counts as reached at 0 and at the last pixel,
    // 639 or 479, so {10, 0, 639, 479} keeps just its left edge at x = 10.
    const Case cases[] = {
        {{0, 0, 640, 480}, 0},   // the whole screen
        {{10, 10, 50, 50}, 8},   // inside
        {{0, 10, 50, 50}, 6},    // on the left border
        {{10, 0, 639, 479}, 2},  // top, right and bottom on the border
        {{-5, -5, 700, 700}, 0}, // beyond every border
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        device->ClearCalls();
        DrawScreenRectOutline(*context, c.rect, 0xFF00FF00u);
        const std::vector<DeviceCall> lists = device->CallsNamed("DrawLineList");
        // With no edge left, no list is sent at all, rather than an empty one.
        if (c.vertices == 0) {
            EXPECT_TRUE(lists.empty());
            continue;
        }
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0].ints.at(0), c.vertices);
    }
}

// The largest distance of the arrow's points behind its tip, along the arrow.
float ShaftLength(const std::vector<DeviceCall>& strips, const Vec3& tip, const Vec3& along)
{
    // A point behind the tip has a negative dot product with the direction, so the sign is turned
    // to get a distance. The direction must have unit length. For the tip (5, 0, 0) and a point at
    // x = -15 the result is 20.
    float longest = 0.0f;
    for (const DeviceCall& strip : strips)
        for (const LineVertex& v : strip.lineVertices)
            longest = std::max(longest, -(Vec3(v.x, v.y, v.z) - tip).Dot(along));
    return longest;
}

TEST_F(LineDrawingTest, SlopeArrowShaftsReachBackButNeverShorterThanTheHead)
{
    auto context = Context();
    device->ClearCalls();
    DrawSlopeArrow(*context, Vec3(0, 0, 0), Vec3(5, 0, 0), 1.0f, 0xFFFF0000u, 0);
    std::vector<DeviceCall> strips = device->CallsNamed("DrawLineStrip");
    ASSERT_FALSE(strips.empty());
    // The arrow spans just 5 units, less than its head needs, so the shaft is lengthened backwards
    // to 20 and starts at x = -15. The 50-unit arrow below keeps its own length.
    EXPECT_NEAR(ShaftLength(strips, Vec3(5, 0, 0), Vec3(1, 0, 0)), 20.0f, 1e-3f);
    for (const DeviceCall& strip : strips)
        for (const LineVertex& v : strip.lineVertices)
            EXPECT_NEAR(v.y, 0.0f, 1e-5f);

    device->ClearCalls();
    DrawSlopeArrow(*context, Vec3(0, 0, 0), Vec3(0, 0, 50), 1.0f, 0xFFFF0000u, 0);
    strips = device->CallsNamed("DrawLineStrip");
    EXPECT_NEAR(ShaftLength(strips, Vec3(0, 0, 50), Vec3(0, 0, 1)), 50.0f, 1e-3f);
    // The head is 10 wide at scale 1.
    float widest = 0.0f;
    for (const DeviceCall& strip : strips)
        for (const LineVertex& v : strip.lineVertices)
            widest = std::max(widest, std::fabs(v.x));
    // The head is centred on the shaft, so its width of 10 shows as a largest offset of 5 to
    // either side.
    EXPECT_NEAR(widest, 5.0f, 1e-4f);
}

TEST_F(LineDrawingTest, SlopeArrowsLieOnTheGroundOfTheirMode)
{
    class Ground : public GroundHeightHost
    {
    public:
        // Other modes give back the point's own height, here 0. A height of 7 on every vertex thus
        // proves that the mode handed to DrawSlopeArrow reaches the host.
        float GroundHeight(const Vec3& p, int mode) override { return mode == 1 ? 7.0f : p.y; }
    } ground;
    // Declared after ground and so destroyed before it, which keeps the host alive for as long as
    // the install object exists.
    ScopedInstall<GroundHeightHost> install(&ground);
    auto context = Context();
    device->ClearCalls();
    DrawSlopeArrow(*context, Vec3(0, 0, 0), Vec3(30, 0, 0), 1.0f, 0xFFFF0000u, 1);
    const std::vector<DeviceCall> strips = device->CallsNamed("DrawLineStrip");
    ASSERT_FALSE(strips.empty());
    for (const DeviceCall& strip : strips)
        for (const LineVertex& v : strip.lineVertices)
            EXPECT_FLOAT_EQ(v.y, 7.0f);
}

TEST_F(LineDrawingTest, DirectionMarkersFaceTheEye)
{
    auto context = Context();
    device->ClearCalls();
    // The eye looks along +z from (0, 0, -50); a marker along +x lies in the plane facing it (z = 0).
    DrawDirectionMarker(*context, Vec3(0, 0, 0), Vec3(10, 0, 0), 0.5f, 0xFF0000FFu);
    const std::vector<DeviceCall> strips = device->CallsNamed("DrawLineStrip");
    ASSERT_EQ(strips.size(), 1u);
    ASSERT_EQ(strips[0].lineVertices.size(), 4u);
    float spread = 0.0f;
    for (const LineVertex& v : strips[0].lineVertices) {
        EXPECT_NEAR(v.z, 0.0f, 1e-4f);
        spread = std::max(spread, std::fabs(v.y));
    }
    // The marker is 10 long at scale 0.5, so it spreads 5 across, 2.5 to each side of its axis.
    EXPECT_NEAR(spread, 2.5f, 1e-4f) << "half of length x scale";
    EXPECT_NEAR(strips[0].lineVertices[1].x, 10.0f, 1e-4f);
}

TEST_F(LineDrawingTest, VertexNormalsGoToTheOverlayLinesThroughTheWorldMatrix)
{
    const MeshVertex vertices[2] = {MeshVertex(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec2()),
                                    MeshVertex(Vec3(0, 0, 2), Vec3(1, 0, 0), Vec2())};
    GfxRef<GfxVertexBuffer> buffer;
    // The buffer is sized for exactly two vertices. DrawVertexNormals is given no count, so the
    // two lines expected below follow from the buffer itself.
    ASSERT_TRUE(GfxSucceeded(device->CreateVertexBuffer(sizeof vertices, 0, 0, D3DPOOL_SYSTEMMEM, buffer.Put())));
    void* data = nullptr;
    ASSERT_TRUE(GfxSucceeded(buffer->Lock(0, 0, &data, 0)));
    std::memcpy(data, vertices, sizeof vertices);
    buffer->Unlock();

    auto context = Context();
    Matrix world;
    world.SetTranslationXYZ(10, 20, 30);
    context->ApplyWorld(world);
    // Cleared after the world matrix is applied, so that the check for no calls concerns
    // DrawVertexNormals alone.
    device->ClearCalls();
    DrawVertexNormals(*context, buffer.Get());
    EXPECT_TRUE(device->Calls().empty()) << "nothing is drawn at once";
    ASSERT_EQ(host.lines.size(), 2u);
    // The position is moved by the world matrix and the line then runs 3 units along the normal:
    // (1, 0, 0) becomes (11, 20, 30) and ends at (11, 23, 30), while (0, 0, 2) becomes (10, 20,
    // 32) and ends at (13, 20, 32).
    EXPECT_EQ(host.lines[0].from, Vec3(11, 20, 30));
    EXPECT_EQ(host.lines[0].to, Vec3(11, 23, 30));
    EXPECT_EQ(host.lines[1].to, Vec3(13, 20, 32));
    EXPECT_EQ(host.lines[0].color, 0xFFFFFF00u);
}

TEST_F(LineDrawingTest, WithoutADeviceNothingIsDrawn)
{
    // The global is put back before the check. Nothing in between may return early, or the rest of
    // the test program would run without a current device. The record is read through the
    // fixture's own pointer, which stays set.
    Device* saved = CurrentDevice;
    CurrentDevice = nullptr;
    const Vec3 points[2] = {{0, 0, 0}, {1, 1, 1}};
    DrawLineStrip3D(points, 2, 0, RenderModeLine2D);
    DrawBoxWireframe(Box(Vec3(0, 0, 0), Vec3(1, 1, 1)), 0);
    CurrentDevice = saved;
    EXPECT_TRUE(device->Calls().empty());
}

} // namespace
