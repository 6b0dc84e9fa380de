/*
 * Checks clipping of polygons, polylines and segments against planes, and the planes built from a
 * rectangle. A single-plane clip writes to a separate output; the sequences apply several planes
 * within a given room and answer 0 when too little is left or the room runs out. The in-place list
 * forms are held to the same results as the sequences, and empty the list when they answer false.
 * The tests also fix the edge rules: points on a plane, rounding near it, lists too short to use,
 * and the state of the clipped flag.
 */
#include "core/geometry/PolygonClipping.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/math/Vec3List.h"

namespace {

using ::testing::ElementsAre;

// A point is inside when x * a + y * b + z * c + d is not negative. For the second plane x = 6
// gives -6 + 4 = -2, outside, and x = 4 gives 0, on the plane. All four ignore height.
const Plane kXAtLeast0(1, 0, 0, 0); // x >= 0
const Plane kXAtMost4(-1, 0, 0, 4); // x <= 4
const Plane kZAtLeast0(0, 0, 1, 0); // z >= 0
const Plane kZAtMost4(0, 0, -1, 4); // z <= 4

// Pads the points with a marker value up to the room a sequence is told it has. The room must not
// be smaller than the number of points, or the resize would cut the shape short.
std::vector<Vec3> Buffer(std::initializer_list<Vec3> points, size_t room)
{
    std::vector<Vec3> buffer(points);
    buffer.resize(room, Vec3(-99, -99, -99));
    return buffer;
}

TEST(PolygonClippingTest, SignWithToleranceHasADeadBandAroundZero)
{
    struct Case
    {
        float v;
        int sign;
    };
    // The band's edge lies between 0.0000005 and 0.000002 on either side. NaN has no sign and
    // falls in with zero, while the infinities keep theirs.
    const Case cases[] = {
        {0.0f, 0},
        {0.0000005f, 0},
        {-0.0000005f, 0},
        {0.000002f, 1},
        {-0.000002f, -1},
        {5.0f, 1},
        {-5.0f, -1},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 1},
        {-std::numeric_limits<float>::infinity(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SignWithTolerance(c.v), c.sign) << c.v;
}

// ---- Polygons

TEST(PolygonClippingTest, APolygonInsideEveryPlaneComesBackUnchangedInTheOutputBuffer)
{
    const Plane planes[] = {kXAtLeast0, kXAtMost4, kZAtLeast0, kZAtMost4};
    // Counts from 0 to 4 cover no pass at all as well as odd and even numbers of passes; after any
    // of them the result has to be in `out`.
    for (int planeCount = 0; planeCount <= 4; ++planeCount) {
        // Built afresh for each count, so a round does not depend on what the one before left in
        // the input buffer.
        auto in = Buffer({{1, 0, 1}, {3, 0, 1}, {3, 5, 3}, {1, 0, 3}}, 16);
        std::vector<Vec3> out(16);
        ASSERT_EQ(ClipPolygonSequence(in.data(), 4, out.data(), 16, planes, planeCount), 4) << planeCount;
        EXPECT_THAT(std::vector<Vec3>(out.begin(), out.begin() + 4),
                    ElementsAre(Vec3(1, 0, 1), Vec3(3, 0, 1), Vec3(3, 5, 3), Vec3(1, 0, 3)))
            << planeCount << " planes";
    }
}

TEST(PolygonClippingTest, OnePlaneCuttingTwoEdgesOfATriangleGivesAQuadrilateral)
{
    // x >= 0 cuts off the corner at x = -2; the crossings are interpolated from the inside end.
    const Vec3 in[] = {{-2, 0, 0}, {2, 0, -2}, {2, 0, 2}};
    // Twice the input size, enough for three vertices and a crossing on each of the three edges.
    Vec3 out[6];
    ASSERT_EQ(ClipPolygonByPlane(in, 3, out, kXAtLeast0), 4);
    // The first vertex is outside, so the output opens with the crossing on the edge to (2, 0,
    // -2): halfway from x = 2 to x = -2, at z = -1. The last edge crosses at z = 1 in the same
    // way.
    EXPECT_THAT(std::vector<Vec3>(out, out + 4),
                ElementsAre(Vec3(0, 0, -1), Vec3(2, 0, -2), Vec3(2, 0, 2), Vec3(0, 0, 1)));
}

TEST(PolygonClippingTest, AVertexOnThePlaneIsInsideAndAnEdgeOnThePlaneKeepsTheSquareWhole)
{
    // Only one vertex on the plane, the others outside: that vertex and its zero-length crossing,
    // which the sequence calls gone.
    auto in = Buffer({{0, 0, 0}, {-1, 0, 1}, {-1, 0, -1}}, 8);
    std::vector<Vec3> out(8);
    EXPECT_EQ(ClipPolygonByPlane(in.data(), 3, out.data(), kXAtLeast0), 2);
    EXPECT_EQ(out[0], Vec3(0, 0, 0));
    EXPECT_EQ(out[1], Vec3(0, 0, 0));
    // Two points enclose no area; a polygon needs three, so the sequence answers 0 where the
    // single clip answered 2.
    EXPECT_EQ(ClipPolygonSequence(in.data(), 3, out.data(), 8, &kXAtLeast0, 1), 0);

    // The edge from (0, 0, 2) back to the origin lies on the plane. Its ends count as inside, so
    // no crossing is added and four points stay four.
    const Vec3 square[] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    Vec3 whole[8];
    ASSERT_EQ(ClipPolygonByPlane(square, 4, whole, kXAtLeast0), 4);
    EXPECT_THAT(std::vector<Vec3>(whole, whole + 4), ElementsAre(square[0], square[1], square[2], square[3]));
}

TEST(PolygonClippingTest, SequencesStopAtTheFirstPlaneThatLeavesTooFewPoints)
{
    // The second plane removes everything; the third is never applied.
    const Plane planes[] = {kXAtLeast0, Plane(1, 0, 0, -10), kXAtMost4};
    auto in = Buffer({{1, 0, 0}, {3, 0, 0}, {3, 0, 3}}, 12);
    std::vector<Vec3> out(12);
    EXPECT_EQ(ClipPolygonSequence(in.data(), 3, out.data(), 12, planes, 3), 0);
}

TEST(PolygonClippingTest, ASquareClippedByTheFourPlanesOfAGridGetsTheirCorners)
{
    Plane planes[4];
    ClipPlanesOfRect(GridRect(0, 0, 4, 4), 0.0f, planes);
    Vec3List list{{-2, 0, -2}, {6, 0, -2}, {6, 0, 6}, {-2, 0, 6}};
    ASSERT_TRUE(ClipPolygonInPlace(list, planes, 4));
    ASSERT_EQ(list.Size(), 4);
    // Checks coordinates rather than order, because the vertex the clipped list starts with is not
    // part of what is promised here.
    for (const Vec3& p : list) {
        EXPECT_TRUE(p.x == 0 || p.x == 4) << p.x;
        EXPECT_TRUE(p.z == 0 || p.z == 4) << p.z;
    }
}

TEST(PolygonClippingTest, ASequenceNeverWritesPastItsCapacity)
{
    // A zigzag that crosses x = 0 at every edge grows from 6 points to 8 (3 inside points and 5
    // crossings); with room for only 7 the clip is refused and nothing beyond the room is touched.
    auto zigzag = [](std::vector<Vec3>& buffer) {
        for (int i = 0; i < 6; ++i)
            buffer[static_cast<size_t>(i)] = Vec3(i % 2 ? 1.0f : -1.0f, 0, static_cast<float>(i));
    };
    std::vector<Vec3> in(12, Vec3(-99, -99, -99));
    std::vector<Vec3> out(12, Vec3(-99, -99, -99));
    zigzag(in);
    const Plane planes[] = {kXAtLeast0, kXAtMost4};
    EXPECT_EQ(ClipPolylineSequence(in.data(), 6, out.data(), 7, planes, 2), 0);
    // Both buffers are checked, since the markers from place 7 on must survive in the input as
    // well as in the output.
    for (size_t i = 7; i < 12; ++i) {
        EXPECT_EQ(in[i], Vec3(-99, -99, -99));
        EXPECT_EQ(out[i], Vec3(-99, -99, -99));
    }
    // Refilled, so the second call does not rely on the refused clip having left the points alone.
    zigzag(in);
    EXPECT_EQ(ClipPolylineSequence(in.data(), 6, out.data(), 8, planes, 2), 8);
}

// ---- Polylines

TEST(PolygonClippingTest, APolylineThatDipsOutsideStaysOneListWithTwoCrossings)
{
    Vec3List line{{1, 0, 0}, {-1, 0, 1}, {1, 0, 2}};
    ASSERT_TRUE(ClipPolylineInPlace(line, &kXAtLeast0, 1));
    // Both crossings fall halfway along their edges. The outside point is replaced by the stretch
    // between them along x = 0, so the line is not split in two.
    EXPECT_THAT(std::vector<Vec3>(line.begin(), line.end()),
                ElementsAre(Vec3(1, 0, 0), Vec3(0, 0, 0.5f), Vec3(0, 0, 1.5f), Vec3(1, 0, 2)));
}

TEST(PolygonClippingTest, APolylineKeepsItsLastPointOnlyWhenInside)
{
    const Vec3 in[] = {{1, 0, 0}, {3, 0, 0}, {5, 0, 0}};
    Vec3 out[6];
    ASSERT_EQ(ClipPolylineByPlane(in, 3, out, kXAtMost4), 3);
    // The last edge runs from x = 3 to x = 5 and is cut at 4; the end point itself is outside and
    // is not written.
    EXPECT_THAT(std::vector<Vec3>(out, out + 3), ElementsAre(Vec3(1, 0, 0), Vec3(3, 0, 0), Vec3(4, 0, 0)));
    // A single point is kept when inside and dropped when outside.
    EXPECT_EQ(ClipPolylineByPlane(in, 1, out, kXAtMost4), 1);
    // Starts at the third point, x = 5, as a list of one.
    EXPECT_EQ(ClipPolylineByPlane(in + 2, 1, out, kXAtMost4), 0);
}

TEST(PolygonClippingTest, ListsLeftTooShortAreEmptiedAndAnswerFalse)
{
    // Clipped to one point (only the end touches the plane).
    Vec3List toOnePoint{{-2, 0, 0}, {0, 0, 0}};
    EXPECT_FALSE(ClipPolylineInPlace(toOnePoint, &kXAtLeast0, 1));
    EXPECT_TRUE(toOnePoint.Empty());

    Vec3List single{{1, 0, 0}};
    // The point is inside, and a single clip would keep it, but the list form asks for at least
    // two points in a line.
    EXPECT_FALSE(ClipPolylineInPlace(single, &kXAtLeast0, 1));
    EXPECT_TRUE(single.Empty());

    Vec3List twoPointPolygon{{1, 0, 0}, {2, 0, 0}};
    // Both points are inside; the list is refused because a polygon needs three.
    EXPECT_FALSE(ClipPolygonInPlace(twoPointPolygon, &kXAtLeast0, 1));
    EXPECT_TRUE(twoPointPolygon.Empty());

    Vec3List outside{{-1, 0, 0}, {-2, 0, 0}, {-2, 0, 1}};
    EXPECT_FALSE(ClipPolygonInPlace(outside, &kXAtLeast0, 1));
    EXPECT_TRUE(outside.Empty());
}

TEST(PolygonClippingTest, ListsClippedByNoPlanesComeBackAsTheyWere)
{
    // The scratch room must hold the list itself even when there are no planes.
    Vec3List polygon{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {-1, 0, 0.5f}};
    const Vec3List before = polygon;
    // A null plane pointer is allowed with a count of 0. The five points must come back in the
    // same order and unaltered.
    EXPECT_TRUE(ClipPolygonInPlace(polygon, nullptr, 0));
    EXPECT_EQ(polygon, before);
    Vec3List line{{0, 0, 0}, {1, 0, 0}};
    EXPECT_TRUE(ClipPolylineInPlace(line, nullptr, 0));
    EXPECT_EQ(line.Size(), 2);
}

TEST(PolygonClippingTest, AConcaveCombClippedByFourPlanesKeepsEveryTooth)
{
    // A comb of 20 teeth reaching past z = 4 in a lot of x in [0, 40]: the clip adds a crossing
    // pair per tooth, which the list form's scratch room must hold.
    Vec3List comb{{-1, 0, -1}, {-1, 0, 1}};
    for (int t = 0; t < 20; ++t) {
        const float x = static_cast<float>(2 * t);
        comb.PushBack(Vec3(x + 0.5f, 0, 1));
        // Each tooth is 1 wide and rises from z = 1 to z = 6, so the plane z <= 4 cuts both of its
        // sides and leaves 3 of its height.
        comb.PushBack(Vec3(x + 0.5f, 0, 6));
        comb.PushBack(Vec3(x + 1.5f, 0, 6));
        comb.PushBack(Vec3(x + 1.5f, 0, 1));
    }
    comb.PushBack(Vec3(41, 0, 1));
    comb.PushBack(Vec3(41, 0, -1));
    Plane planes[4];
    ClipPlanesOfRect(GridRect(0, 0, 40, 4), 0.0f, planes);
    ASSERT_TRUE(ClipPolygonInPlace(comb, planes, 4));
    float twiceArea = 0.0f;
    for (int i = 0, j = comb.Size() - 1; i < comb.Size(); j = i++) {
        // The bounds have no tolerance, so crossings must not round to the wrong side of a plane.
        EXPECT_GE(comb[i].x, 0.0f);
        EXPECT_LE(comb[i].x, 40.0f);
        EXPECT_GE(comb[i].z, 0.0f);
        EXPECT_LE(comb[i].z, 4.0f);
        // Shoelace sum over the result. Stretches that run along a plane and back again cancel
        // out, so bridges between teeth would not change the area.
        twiceArea += comb[j].x * comb[i].z - comb[j].z * comb[i].x;
    }
    // The base strip 40 x 1 plus 20 teeth of 1 x 3.
    EXPECT_NEAR(std::fabs(twiceArea) / 2.0f, 40.0f + 20.0f * 3.0f, 1e-3f);
}

// ---- Segments

TEST(PolygonClippingTest, ASegmentTouchingThePlaneFromOutsideIsRejected)
{
    // 0.0000005 lies within the dead band and counts as on the plane. With the other end outside,
    // only a touching point would remain, and a segment needs more; polygons and polylines do keep
    // such a point.
    Vec3 p0(0.0000005f, 0, 0), p1(-3, 0, 0);
    bool clipped = true;
    EXPECT_FALSE(ClipSegmentByPlane(p0, p1, kXAtLeast0, clipped));
    EXPECT_FALSE(clipped);

    Vec3 q0(-1, 0, 0), q1(-3, 0, 0);
    EXPECT_FALSE(ClipSegmentByPlane(q0, q1, kXAtLeast0, clipped));

    // Inside or on the plane at both ends: kept, not clipped.
    Vec3 r0(0.0000005f, 0, 0), r1(3, 0, 0);
    EXPECT_TRUE(ClipSegmentByPlane(r0, r1, kXAtLeast0, clipped));
    EXPECT_FALSE(clipped);
    // A kept end is not snapped to the plane, even inside the dead band.
    EXPECT_EQ(r0, Vec3(0.0000005f, 0, 0));
}

TEST(PolygonClippingTest, ASegmentCrossingThePlaneHasExactlyItsOutsideEndMoved)
{
    for (bool reversed : {false, true}) {
        Vec3 inside(3, 1, 2), outside(-1, 5, 2);
        // References let the same two points be passed in either order, while the checks below go
        // on naming them by their place relative to the plane.
        Vec3& p0 = reversed ? outside : inside;
        Vec3& p1 = reversed ? inside : outside;
        bool clipped = false;
        ASSERT_TRUE(ClipSegmentByPlane(p0, p1, kXAtLeast0, clipped));
        EXPECT_TRUE(clipped);
        EXPECT_EQ(inside, Vec3(3, 1, 2));
        EXPECT_NEAR(outside.x, 0.0f, 1e-6f);
        // The crossing is 3/4 of the way from x = 3 to x = -1, so y = 1 + 0.75 * 4 = 4.
        EXPECT_NEAR(outside.y, 4.0f, 1e-6f);
        EXPECT_EQ(outside.z, 2.0f);
    }
}

TEST(PolygonClippingTest, SegmentsByPlanesKeepEarlierTrimsAndReportAnyTrim)
{
    const Plane planes[] = {kXAtLeast0, kXAtMost4, Plane(0, 1, 0, -10)}; // the last wants y >= 10
    Vec3 p0(-2, 0, 0), p1(6, 0, 0);
    bool clipped = false;
    EXPECT_FALSE(ClipSegmentByPlanes(p0, p1, planes, 3, clipped));
    // The third plane rejects the segment, but the trims by the first two have already been
    // written to the ends and stay there.
    EXPECT_EQ(p0, Vec3(0, 0, 0));
    EXPECT_EQ(p1, Vec3(4, 0, 0));

    Vec3 a(-2, 0, 0), b(2, 0, 0);
    EXPECT_TRUE(ClipSegmentByPlanes(a, b, planes, 2, clipped));
    // The second plane leaves the segment alone; its untrimmed result must not wipe out the trim
    // reported for the first.
    EXPECT_TRUE(clipped) << "trimmed by the first plane only";
    EXPECT_EQ(a, Vec3(0, 0, 0));

    Vec3 c(1, 0, 0), d(2, 0, 0);
    // Set to true beforehand, so the check shows that the call resets the flag itself, also when
    // there are no planes.
    clipped = true;
    EXPECT_TRUE(ClipSegmentByPlanes(c, d, planes, 2, clipped));
    EXPECT_FALSE(clipped);
    clipped = true;
    EXPECT_TRUE(ClipSegmentByPlanes(c, d, nullptr, 0, clipped));
    EXPECT_FALSE(clipped);
}

// ---- Planes of a rectangle

TEST(PolygonClippingTest, PlanesOfARectBoundItsOwnCoordinatesMovedInwardByTheMargin)
{
    Plane planes[4];
    ClipPlanesOfRect(GridRect(10, 20, 42, 52), 1.0f, planes);
    // The rectangle spans 32 each way, and its offset of 10, 20 does not appear in the planes:
    // they bound 0 to 32, drawn in to 1 to 31. The order is z at most, z at least, x at least, x
    // at most.
    EXPECT_EQ(planes[0], Plane(0, 0, -1, 31));
    EXPECT_EQ(planes[1], Plane(0, 0, 1, -1));
    EXPECT_EQ(planes[2], Plane(1, 0, 0, -1));
    EXPECT_EQ(planes[3], Plane(-1, 0, 0, 31));
    struct Probe
    {
        float x, z;
        bool inside;
    };
    // Points exactly on a bound, such as (1, 1) and (31, 31), count as inside. At x = 31.1 the
    // last plane gives about -0.1.
    const Probe probes[] = {{1, 1, true},      {31, 31, true},   {16, 16, true},   {0.9f, 5, false},
                            {31.1f, 5, false}, {5, 0.9f, false}, {5, 31.1f, false}};
    for (const Probe& probe : probes) {
        bool all = true;
        for (const Plane& plane : planes)
            all = all && plane.DotCoord(Vec3(probe.x, 7, probe.z)) >= 0.0f;
        EXPECT_EQ(all, probe.inside) << probe.x << ", " << probe.z;
    }
    // A negative margin widens the rectangle.
    ClipPlanesOfRect(GridRect(0, 0, 8, 4), -2.0f, planes);
    // Widened by 2, the 8 x 4 rectangle reaches from -2 to 10 in x and from -2 to 6 in z.
    EXPECT_GE(planes[2].DotCoord(Vec3(-2, 0, 0)), 0.0f);
    EXPECT_GE(planes[0].DotCoord(Vec3(0, 0, 6)), 0.0f);
    EXPECT_LT(planes[3].DotCoord(Vec3(10.5f, 0, 0)), 0.0f);
}

} // namespace

TEST(PolygonClippingTest, ListsClipAsTheSequencesDoWithRoomToSpare)
{
    // Random outlines of 1 to 300 points (zigzags across the planes, far points, points on them) against one to four
    // planes: a list keeps exactly what a sequence over a buffer of 8 times its points keeps, and is emptied where
    // the sequence keeps too few.
    uint32_t seed = 5;
    // Unsigned arithmetic wraps by definition, so the sequence is the same on each run. The shift
    // drops the low bits, which repeat soonest in such a generator.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // One value in ten is 0, exactly on a plane, and one in ten is a million either way. The rest
    // run from -5.00 to 14.99, which straddles both the 10 and the 8 of the rectangle.
    const auto coordinate = [&next] {
        const uint32_t kind = next() % 10;
        if (kind == 0)
            return 0.0f;
        if (kind == 1)
            return next() % 2 ? 1e6f : -1e6f;
        return static_cast<float>(static_cast<int>(next() % 2000) - 500) / 100.0f;
    };
    Plane planes[4];
    ClipPlanesOfRect(GridRect(0, 0, 10, 8), 0.0f, planes);
    for (int round = 0; round < 400; ++round) {
        // Each tenth round may have up to 300 points, the others up to 9. The small counts bring
        // up lists too short to be a line or a polygon.
        const int n = 1 + static_cast<int>(next() % (round % 10 == 0 ? 300 : 9));
        const int planeCount = 1 + round % 4;
        const bool polygon = round % 2 == 0;
        Vec3List list;
        for (int i = 0; i < n; ++i)
            list.Add(Vec3(coordinate(), 0.0f, coordinate()));
        const int room = 8 * n + 8;
        // The copy has to be taken before the in-place call below changes the list.
        std::vector<Vec3> in(list.begin(), list.end());
        in.resize(static_cast<size_t>(room));
        std::vector<Vec3> out(static_cast<size_t>(room));
        const int kept = polygon ? ClipPolygonSequence(in.data(), n, out.data(), room, planes, planeCount)
                                 : ClipPolylineSequence(in.data(), n, out.data(), room, planes, planeCount);
        const bool answered =
            polygon ? ClipPolygonInPlace(list, planes, planeCount) : ClipPolylineInPlace(list, planes, planeCount);
        SCOPED_TRACE("round " + std::to_string(round));
        // A sequence answers 0 both for nothing left and for too few points, which is just when
        // the list form answers false.
        EXPECT_EQ(answered, kept > 0);
        ASSERT_EQ(list.Size(), kept);
        // Compared exactly, without a tolerance: both forms must come to the same floats in the
        // same order.
        EXPECT_EQ(std::vector<Vec3>(list.begin(), list.end()), std::vector<Vec3>(out.begin(), out.begin() + kept));
    }
}
