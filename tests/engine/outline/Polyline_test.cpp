/*
 * Checks Polyline from Build, which stores transformed points and their length, through drawing,
 * containment, distance queries, screen rectangles and clipping. The closed flag decides whether
 * the segment from the last point back to the first counts, and it changes length, drawing and
 * containment alike. Distance queries treat the points as samples, 32 to a control segment, and
 * turn the nearest sample segment s into the insert index s / 32 + 1. The picking variants add a
 * limit in pixels under the current view, and a query that finds nothing answers 9999999.
 */
#include "engine/outline/Polyline.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/math/MathUtil.h"
#include "core/math/Plane.h"
#include "engine/device/Device.h"
#include "tests/engine/draw/DrawRecording.h"

namespace {

class PolylineTest : public DrawFixture
{
protected:
    static Polyline Make(const Vec3List& points, bool closed)
    {
        Polyline line;
        line.Build(points, Matrix(), closed);
        return line;
    }
};

TEST_F(PolylineTest, NewPolylinesAreEmptyAndClosed)
{
    Polyline line;
    EXPECT_TRUE(line.closed);
    EXPECT_EQ(line.length, 0.0f);
    EXPECT_TRUE(line.points.Empty());
}

TEST_F(PolylineTest, BuildTransformsThePointsAndMeasuresTheClosingSegmentWhenClosed)
{
    Matrix move;
    move.SetTranslationXYZ(5, 0, 0);
    Polyline line;
    line.Build(Vec3List{{0, 0, 0}, {3, 0, 0}, {3, 0, 4}}, move, true);
    EXPECT_EQ(line.points[0], Vec3(5, 0, 0));
    // The sides are 3, 4 and the closing 5, so 12 when closed and 7 when open. The second Build
    // also shows that length starts afresh rather than adding to the 12.
    EXPECT_FLOAT_EQ(line.length, 12.0f);
    line.Build(Vec3List{{0, 0, 0}, {3, 0, 0}, {3, 0, 4}}, move, false);
    EXPECT_FLOAT_EQ(line.length, 7.0f);
}

TEST_F(PolylineTest, TwoPointsAreNotDrawnAndAClosedTriangleAddsItsClosingSegment)
{
    auto context = Context();
    device->ClearCalls();
    Polyline two = Make(Vec3List{{0, 0, 0}, {1, 0, 0}}, true);
    two.Draw(*context, 0xFFFFFFFFu);
    // Even a closed polyline needs three points before anything is drawn.
    EXPECT_EQ(device->CountOf("DrawLineStrip"), 0);

    Polyline triangle = Make(Vec3List{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
    triangle.Draw(*context, 0xFF00FF00u);
    const std::vector<DeviceCall> strips = device->CallsNamed("DrawLineStrip");
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].ints.at(0), 3);
    EXPECT_EQ(strips[1].ints.at(0), 2);
    // The second strip is the closing segment: it starts at the last point, whose y is 1, and ends
    // at the first, whose y is 0.
    EXPECT_EQ(strips[1].lineVertices[1].y, 0.0f);
    EXPECT_EQ(strips[1].lineVertices[0].y, 1.0f);
    EXPECT_EQ(device->CallsNamed("SetRenderMode").at(0).ints.at(0), RenderModeLine2D);
}

TEST_F(PolylineTest, OnlyClosedPolylinesContainPoints)
{
    const Vec3List square{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    // The height is ignored: a point at y = 3 is inside a square lying at y = 0.
    EXPECT_TRUE(Make(square, true).Contains(Vec3(5, 3, 5)));
    EXPECT_FALSE(Make(square, true).Contains(Vec3(15, 0, 5)));
    EXPECT_FALSE(Make(square, false).Contains(Vec3(5, 0, 5)));
}

TEST_F(PolylineTest, InsertIndexMapsTheNearestSampleSegmentBackToItsControlPoint)
{
    // 96 samples around a circle: three control segments of 32.
    Vec3List circle;
    for (int i = 0; i < 96; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / 96.0f;
        circle.PushBack(Vec3(100.0f * std::cos(a), 0.0f, 100.0f * std::sin(a)));
    }
    const Polyline line = Make(circle, true);
    const Vec3 middle = (circle[70] + circle[71]) * 0.5f;
    Vec3 closest;
    int insertIndex = -1;
    // The query point is the middle of segment 70 pushed outwards by 1 percent. The push is at
    // right angles to that segment, so the nearest point is the middle itself, and 70 / 32 + 1
    // gives 3.
    const float distance = line.DistanceTo(middle * 1.01f, &closest, &insertIndex);
    EXPECT_EQ(insertIndex, 3);
    EXPECT_NEAR(distance, middle.Length() * 0.01f, 1e-3f);
    EXPECT_NEAR((closest - middle).Length(), 0.0f, 1e-3f);

    // The last, closing segment (95) gives 95 / 32 + 1 = 3; the first gives 1.
    line.DistanceTo((circle[95] + circle[0]) * 0.5f, nullptr, &insertIndex);
    EXPECT_EQ(insertIndex, 3);
    // Sample 0 is the nearest point of both segment 95 and segment 0; the tie goes to segment 0,
    // giving 0 / 32 + 1 = 1 instead of 3.
    line.DistanceTo(circle[0] * 1.1f + circle[1] * 0.0f, nullptr, &insertIndex);
    EXPECT_EQ(insertIndex, 1);
}

TEST_F(PolylineTest, EmptyPolylinesAreFarWithInsertIndexZero)
{
    Polyline empty;
    int insertIndex = -1;
    EXPECT_EQ(empty.DistanceTo(Vec3(1, 2, 3), nullptr, &insertIndex), 9999999.0f);
    EXPECT_EQ(insertIndex, 0);
    EXPECT_FALSE(empty.GetScreenRect(nullptr));
}

TEST_F(PolylineTest, CursorPicksNeedTheOutlineWithinEightPixels)
{
    // In the plane z = 0 one world unit is 4.8 pixels.
    const Polyline line = Make(Vec3List{{-20, 0, 0}, {20, 0, 0}, {0, 20, 0}}, false);
    Vec3 closest;
    int insertIndex = -1;
    // One unit below the line is 4.8 pixels away and is picked; two units are 9.6 pixels, past the
    // limit of 8. The answer itself is in world units.
    EXPECT_NEAR(line.PickDistance(Vec3(0, -1, 0), &closest, &insertIndex), 1.0f, 1e-5f);
    EXPECT_EQ(closest, Vec3(0, 0, 0));
    EXPECT_EQ(line.PickDistance(Vec3(0, -2, 0), nullptr, nullptr), 9999999.0f);
    // Near the eye a world distance below one unit is far more than 8 pixels.
    EXPECT_EQ(line.PickDistance(Vec3(0.5f, -0.5f, -45), nullptr, nullptr), 9999999.0f);
    // Far away, one unit is little more than a pixel, yet the world distance is the answer.
    const Polyline far = Make(Vec3List{{-200, 0, 400}, {200, 0, 400}}, false);
    EXPECT_NEAR(far.PickDistance(Vec3(0, -1, 400), nullptr, nullptr), 1.0f, 1e-4f);
    // Without a current view nothing is picked.
    ScopedInstall<CurrentViewSource> noView(nullptr);
    EXPECT_EQ(line.PickDistance(Vec3(0, -1, 0), nullptr, nullptr), 9999999.0f);
}

TEST_F(PolylineTest, RaysMeetTheNearestSegment)
{
    const Polyline line = Make(Vec3List{{-20, 0, 0}, {20, 0, 0}, {20, 30, 0}}, false);
    Vec3 onRay, onLine;
    int insertIndex = -1;
    // The ray runs along z at x = 5, y = 10. It passes 10 from the first segment and 15 from the
    // upright one at x = 20, so the first wins.
    EXPECT_NEAR(line.RayDistance(Vec3(5, 10, -50), Vec3(5, 10, 50), &onRay, &onLine, &insertIndex), 10.0f, 1e-4f);
    EXPECT_NEAR((onLine - Vec3(5, 0, 0)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((onRay - Vec3(5, 10, 0)).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(insertIndex, 1);

    Vec3 out;
    EXPECT_EQ(line.PickRay(Vec3(5, 10, -50), Vec3(5, 10, 50), &out, nullptr), 9999999.0f) << "48 pixels apart";
    EXPECT_NEAR(line.PickRay(Vec3(5, 1, -50), Vec3(5, 1, 50), &out, nullptr), 1.0f, 1e-4f);
    // The output is the point on the polyline, not the one on the ray, which would have y = 1.
    EXPECT_NEAR((out - Vec3(5, 0, 0)).Length(), 0.0f, 1e-4f);

    // A single point has no segment: far, outputs untouched.
    const Polyline point = Make(Vec3List{{1, 1, 1}}, false);
    onRay = Vec3(7, 7, 7);
    EXPECT_EQ(point.RayDistance(Vec3(0, 0, -5), Vec3(0, 0, 5), &onRay, &onLine, &insertIndex), 9999999.0f);
    EXPECT_EQ(onRay, Vec3(7, 7, 7));
}

TEST_F(PolylineTest, ScreenRectanglesNeedPointsInFrontOfTheEye)
{
    ScreenRect rect;
    EXPECT_TRUE(Make(Vec3List{{-10, -10, 0}, {10, 10, 0}}, false).GetScreenRect(&rect));
    // Ten units either side of the centre are 48 pixels, so the rectangle runs from 320 - 48 = 272
    // to about 320 + 48.
    EXPECT_NEAR(rect.left, 272, 1);
    EXPECT_NEAR(rect.right, 369, 1);
    EXPECT_FALSE(Make(Vec3List{{-10, -10, -60}, {10, 10, -70}}, false).GetScreenRect(&rect));
}

TEST_F(PolylineTest, ClippingKeepsThePartInsideThePlanesAndMeasuresIt)
{
    // The plane keeps what has x - 5 >= 0.
    const Plane rightOfFive{1, 0, 0, -5};
    Polyline square = Make(Vec3List{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, true);
    square.Clip(&rightOfFive, 1);
    // The kept half measures 5 + 10 + 5 along the old sides plus 10 along the cut, because a
    // closed polyline stays closed. The open one below gets no such edge: 5 + 10 = 15.
    EXPECT_FLOAT_EQ(square.length, 30.0f);
    Polyline open = Make(Vec3List{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, false);
    open.Clip(&rightOfFive, 1);
    EXPECT_FLOAT_EQ(open.length, 15.0f);
}

} // namespace
