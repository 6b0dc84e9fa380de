#include "core/geometry/GeometricQueries.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "core/math/MathUtil.h"
#include "core/math/Random.h"

namespace {

void ExpectVecNear(const Vec3& a, const Vec3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// ---- Intersections

TEST(GeometricQueriesTest, RayTriangleIsOneSidedAndBounded)
{
    const Vec3 origin(0, 1, 0), down(0, -1, 0);
    const Vec3 a(0, 0, 0), b(0, 0, 1), c(1, 0, 0);
    Vec3 hit(7, 7, 7);
    Vec2 uv(7, 7);
    EXPECT_TRUE(IntersectRayTriangle(origin, down, 10.0f, a, b, c, &hit, &uv));
    EXPECT_EQ(hit, Vec3(0, 0, 0)); // a corner counts
    EXPECT_EQ(uv, Vec2(0, 0));
    EXPECT_FALSE(IntersectRayTriangle(origin, down, 10.0f, a, c, b, &hit, nullptr)); // back face
    EXPECT_FALSE(IntersectRayTriangle(origin, down, 0.5f, a, b, c));
    EXPECT_TRUE(IntersectRayTriangle(origin, down, 1.0f, a, b, c)); // exactly maxDist

    // Barycentric weights of p1 and p2 inside the triangle.
    EXPECT_TRUE(IntersectRayTriangle(Vec3(0.25f, 3, 0.5f), down, 10.0f, a, b, c, &hit, &uv));
    ExpectVecNear(hit, Vec3(0.25f, 0, 0.5f));
    EXPECT_NEAR(uv.x, 0.5f, 1e-6f);  // weight of b (0, 0, 1)
    EXPECT_NEAR(uv.y, 0.25f, 1e-6f); // weight of c (1, 0, 0)
    // The distance is in units of dir's length; behind the origin nothing is hit.
    EXPECT_TRUE(IntersectRayTriangle(Vec3(0.2f, 4, 0.2f), Vec3(0, -2, 0), 2.0f, a, b, c, &hit));
    EXPECT_FALSE(IntersectRayTriangle(Vec3(0.2f, -1, 0.2f), down, 10.0f, a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Vec3(2, 1, 2), down, 10.0f, a, b, c)); // outside
}

// A computed hit counts near its triangle within a ten-thousandth of the largest coordinate around (at least 1): the
// test's own rounding, never a point far off, as a sliver's rounded distance can give.
TEST(GeometricQueriesTest, AHitCountsNearItsTriangleOnly)
{
    const Vec3 a(0, 0, 0), b(0, 0, 10), c(10, 0, 0);
    const Vec3 start(2, 100, 2);
    const struct
    {
        Vec3 point;
        Vec3 from;
        bool near;
    } cases[] = {
        {Vec3(2, 0, 2), start, true},
        {Vec3(10, 0, 10), start, true},     // within the box, beside the triangle: rounding's due
        {Vec3(2, 0.0099f, 2), start, true}, // within 100 / 10,000 of the plane
        {Vec3(2, 0.0101f, 2), start, false},
        {Vec3(2, 0.0099f, 2), Vec3(2, 10, 2), false}, // nearer starts leave less room, at least 1 / 10,000
        {Vec3(2, 0.00009f, 2), Vec3(2, 10, 2), true},
        {Vec3(2, 37.0f, 2), start, false}, // far above, where nothing was met
        {Vec3(-0.02f, 0, 2), start, false},
        {Vec3(2, std::nanf(""), 2), start, false},
    };
    for (const auto& item : cases)
        EXPECT_EQ(HitNearTriangle(item.point, item.from, a, b, c), item.near)
            << item.point.x << ", " << item.point.y << ", " << item.point.z;
}

TEST(GeometricQueriesTest, RayMeshTakesTheFirstHitInIndexOrder)
{
    // Two stacked floors; the lower one is listed first.
    const Vec3List points{{0, 0, 0}, {0, 0, 10}, {10, 0, 0}, {0, 5, 0}, {0, 5, 10}, {10, 5, 0}};
    const std::vector<uint16_t> indices{0, 1, 2, 3, 4, 5};
    Vec3 hit;
    EXPECT_TRUE(IntersectRayMesh(Vec3(1, 10, 1), Vec3(0, -1, 0), 100.0f, points, indices, &hit));
    ExpectVecNear(hit, Vec3(1, 0, 1)); // first, not nearest
    EXPECT_FALSE(IntersectRayMesh(Vec3(1, 10, 1), Vec3(0, 1, 0), 100.0f, points, indices, &hit));
    // Indices beyond the points and a trailing partial triangle are skipped, not read.
    const std::vector<uint16_t> bad{0, 1, 99, 3, 4, 5, 0, 1};
    EXPECT_TRUE(IntersectRayMesh(Vec3(1, 10, 1), Vec3(0, -1, 0), 100.0f, points, bad, &hit));
    ExpectVecNear(hit, Vec3(1, 5, 1));
}

TEST(GeometricQueriesTest, RayBox)
{
    const Box box(Vec3(0, 0, 0), Vec3(2, 2, 2));
    Vec3 hit;
    EXPECT_TRUE(IntersectRayBox(box, Vec3(1, 1, 1), Vec3(1, 0, 0), 0.0f, &hit));
    EXPECT_EQ(hit, Vec3(1, 1, 1)); // inside: the origin itself
    EXPECT_TRUE(IntersectRayBox(box, Vec3(-3, 1, 1), Vec3(1, 0, 0), 10.0f, &hit));
    EXPECT_EQ(hit, Vec3(0, 1, 1));
    EXPECT_FALSE(IntersectRayBox(box, Vec3(-3, 1, 1), Vec3(1, 0, 0), 3.0f)); // exactly maxDist
    EXPECT_TRUE(IntersectRayBox(box, Vec3(-3, 1, 1), Vec3(1, 0, 0), 3.001f));
    EXPECT_FALSE(IntersectRayBox(box, Vec3(-3, 1, 1), Vec3(-1, 0, 0), 10.0f)); // pointing away
    EXPECT_FALSE(IntersectRayBox(box, Vec3(-3, 3, 1), Vec3(1, 0, 0), 10.0f));  // passes above
    EXPECT_TRUE(IntersectRayBox(box, Vec3(1, 9, 1.5f), Vec3(0, -1, 0), 10.0f, &hit));
    EXPECT_EQ(hit, Vec3(1, 2, 1.5f));
    // Diagonal from a corner region: the plane with the largest t is the one hit.
    const Vec3 d = Vec3(1, 1, 0).Normalized();
    EXPECT_TRUE(IntersectRayBox(box, Vec3(-1, -0.5f, 1), d, 10.0f, &hit));
    ExpectVecNear(hit, Vec3(0, 0.5f, 1));
    // Grazing an edge counts (bounds inclusive).
    EXPECT_TRUE(IntersectRayBox(box, Vec3(-1, 2, 1), Vec3(1, 0, 0), 10.0f, &hit));
}

TEST(GeometricQueriesTest, SegmentAndLineAgainstPlane)
{
    const Plane ground(0, 1, 0, 0);
    Vec3 hit;
    EXPECT_TRUE(IntersectSegmentPlane(Vec3(1, 5, 2), Vec3(1, 0, 2), ground, &hit)); // t = 1
    EXPECT_EQ(hit, Vec3(1, 0, 2));
    EXPECT_TRUE(IntersectSegmentPlane(Vec3(1, 0, 2), Vec3(1, 5, 2), ground, &hit)); // t = 0
    EXPECT_EQ(hit, Vec3(1, 0, 2));
    EXPECT_TRUE(IntersectSegmentPlane(Vec3(0, 2, 0), Vec3(4, -2, 0), ground, &hit));
    EXPECT_EQ(hit, Vec3(2, 0, 0));
    EXPECT_FALSE(IntersectSegmentPlane(Vec3(0, 2, 0), Vec3(0, 1, 0), ground, &hit));
    EXPECT_FALSE(IntersectSegmentPlane(Vec3(0, 1, 0), Vec3(5, 1, 0), ground, &hit)); // parallel
    const Plane raised(0, 1, 0, -3);                                                 // y = 3
    EXPECT_TRUE(IntersectSegmentPlane(Vec3(0, 0, 0), Vec3(0, 6, 6), raised, &hit));
    EXPECT_EQ(hit, Vec3(0, 3, 3));

    // The infinite line reaches beyond its two points; parallel gives (0, 0, 0).
    EXPECT_TRUE(IntersectLinePlane(Vec3(0, 5, 0), Vec3(1, 4, 0), ground, hit));
    ExpectVecNear(hit, Vec3(5, 0, 0));
    hit = Vec3(9, 9, 9);
    EXPECT_FALSE(IntersectLinePlane(Vec3(0, 5, 0), Vec3(1, 5, 0), ground, hit));
    EXPECT_EQ(hit, Vec3(0, 0, 0));
}

TEST(GeometricQueriesTest, LineLineClosestPoints)
{
    Vec3 pa, pb;
    float mua = -1, mub = -1;
    // Crossing lines.
    EXPECT_TRUE(LineLineClosestPoints(Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, -1), Vec3(0, 1, 1), pa, pb, mua, mub));
    ExpectVecNear(pa, Vec3(0, 0, 0));
    ExpectVecNear(pb, Vec3(0, 1, 0));
    EXPECT_NEAR(mua, 0.5f, 1e-6f);
    EXPECT_NEAR(mub, 0.5f, 1e-6f);
    // Parallel and degenerate segments.
    EXPECT_FALSE(LineLineClosestPoints(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(2, 1, 0), pa, pb, mua, mub));
    EXPECT_FALSE(LineLineClosestPoints(Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(2, 1, 0), pa, pb, mua, mub));
    // Skew segments whose line closest points lie outside both: the segment ends, each
    // parameter limited on its own.
    EXPECT_TRUE(LineLineClosestPoints(Vec3(2, 0, 0), Vec3(3, 0, 0), Vec3(0, 1, 2), Vec3(0, 1, 3), pa, pb, mua, mub));
    EXPECT_EQ(mua, 0.0f);
    EXPECT_EQ(mub, 0.0f);
    EXPECT_EQ(pa, Vec3(2, 0, 0));
    EXPECT_EQ(pb, Vec3(0, 1, 2));
}

TEST(GeometricQueriesTest, SegmentsIntersectXZ)
{
    const struct
    {
        Vec3 p1, p2, p3, p4;
        bool crosses;
    } cases[] = {
        {{0, 0, 0}, {2, 0, 2}, {0, 0, 2}, {2, 0, 0}, true},
        {{0, 5, 0}, {2, -5, 2}, {0, 9, 2}, {2, 1, 0}, true},    // y is ignored
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, false},    // collinear, overlapping
        {{0, 0, 0}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1}, false},    // parallel
        {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 5}, true},     // touching at an end
        {{0, 0, 0}, {1, 0, 1}, {10, 0, 10}, {11, 0, 9}, false}, // far apart
        {{0, 0, 0}, {3, 0, 3}, {2, 0, 0}, {3, 0, 1}, false},    // lines cross outside
        {{0, 0, 0}, {4, 0, 0}, {2, 0, -1}, {2, 0, 1}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SegmentsIntersectXZ(c.p1, c.p2, c.p3, c.p4), c.crosses)
            << c.p1.x << "," << c.p1.z << " " << c.p3.x << "," << c.p3.z;
        EXPECT_EQ(SegmentsIntersectXZ(c.p3, c.p4, c.p1, c.p2), c.crosses); // symmetric
    }
}

TEST(GeometricQueriesTest, ClosestPointOnSegment)
{
    Vec3 out;
    float t = 0;
    ClosestPointOnSegment(out, Vec3(5, 3, 0), Vec3(0, 0, 0), Vec3(2, 0, 0), &t);
    EXPECT_EQ(out, Vec3(2, 0, 0));
    EXPECT_GT(t, 1.0f); // the parameter before limiting
    EXPECT_NEAR(t, 2.5f, 1e-6f);
    ClosestPointOnSegment(out, Vec3(1, 3, 0), Vec3(0, 0, 0), Vec3(2, 0, 0), &t);
    EXPECT_EQ(out, Vec3(1, 0, 0));
    ClosestPointOnSegment(out, Vec3(1, 3, 0), Vec3(4, 4, 4), Vec3(4, 4, 4), &t);
    EXPECT_EQ(out, Vec3(4, 4, 4));
    EXPECT_EQ(t, 0.0f);
    // The output may be the query point itself.
    Vec3 p(-3, 1, 0);
    ClosestPointOnSegment(p, p, Vec3(0, 0, 0), Vec3(2, 0, 0));
    EXPECT_EQ(p, Vec3(0, 0, 0));
}

// ---- Normals and polygons

TEST(GeometricQueriesTest, TriangleAndPolygonNormalsAgree)
{
    Vec3 n;
    TriangleNormal(n, Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0));
    EXPECT_EQ(n, Vec3(0, 1, 0));
    TriangleNormal(n, Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0)); // degenerate: as is
    EXPECT_EQ(n, Vec3(0, 0, 0));

    // The same winding gives the same direction; d places the plane.
    const Vec3 tri[3] = {{0, 2, 0}, {0, 2, 1}, {1, 2, 0}};
    Plane plane;
    PolygonNormal(plane, tri, 3);
    ExpectVecNear(plane.Normal(), Vec3(0, 1, 0));
    EXPECT_NEAR(plane.d, -2.0f, 1e-6f);

    const Vec3List square{{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}};
    ExpectVecNear(PolygonNormalOfList(square), Vec3(0, 1, 0));
    const Vec3List reversed{{2, 0, 0}, {2, 0, 2}, {0, 0, 2}, {0, 0, 0}};
    ExpectVecNear(PolygonNormalOfList(reversed), Vec3(0, -1, 0));

    PolygonNormal(plane, tri, 2);
    EXPECT_EQ(plane, Plane(0, 0, 0, 0));
}

TEST(GeometricQueriesTest, PolylineLengths)
{
    const Vec3List path{{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
    EXPECT_EQ(PolylineLength(path, false), 7.0f);
    EXPECT_EQ(PolylineLength(path, true), 12.0f);
    EXPECT_EQ(PolylineLength(Vec3List(), true), 0.0f);
    EXPECT_EQ(PolylineLengthOfArray(path.Data(), 1, true), 0.0f);
}

TEST(GeometricQueriesTest, MoveAlongPolylineWalksIncrementally)
{
    const Vec3List path{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    int segment = 0;
    float start = 0;
    Vec3 out, dir;
    MoveAlongPolyline(path, 15.0f, out, segment, start, false, &dir);
    EXPECT_EQ(out, Vec3(10, 0, 5));
    EXPECT_EQ(segment, 1);
    EXPECT_EQ(start, 10.0f);
    EXPECT_EQ(dir, Vec3(0, 0, 1));
    MoveAlongPolyline(path, 25.0f, out, segment, start, false, &dir); // beyond the end
    EXPECT_EQ(out, Vec3(10, 0, 10));
    EXPECT_EQ(dir, Vec3(0, 0, 1));

    // Without looping a distance before the cursor's segment is not found again.
    segment = 1;
    start = 10;
    MoveAlongPolyline(path, 5.0f, out, segment, start, false);
    EXPECT_EQ(out, Vec3(10, 0, 10));

    // Looping: the closing edge counts and a distance behind the cursor is found after a wrap.
    segment = 1;
    start = 10;
    MoveAlongPolyline(path, 5.0f, out, segment, start, true, &dir);
    EXPECT_EQ(out, Vec3(5, 0, 0));
    EXPECT_EQ(dir, Vec3(1, 0, 0));
    segment = 0;
    start = 0;
    const float closing = 20.0f + std::sqrt(200.0f);
    MoveAlongPolyline(path, 20.0f + 0.5f * std::sqrt(200.0f), out, segment, start, true);
    ExpectVecNear(out, Vec3(5, 0, 5));
    // Beyond the looped length: two wraps, then the last point.
    MoveAlongPolyline(path, closing * 3, out, segment, start, true);
    EXPECT_EQ(out, Vec3(10, 0, 10));

    // A steadily growing distance reuses the cursor.
    segment = 0;
    start = 0;
    for (int d = 0; d <= 20; ++d) {
        MoveAlongPolyline(path, static_cast<float>(d), out, segment, start, false);
        ExpectVecNear(out, d <= 10 ? Vec3(static_cast<float>(d), 0, 0) : Vec3(10, 0, static_cast<float>(d - 10)));
    }

    // A zero-length segment counts as length 1; single points and empty lists are safe.
    const Vec3List doubled{{0, 0, 0}, {0, 0, 0}, {4, 0, 0}};
    segment = 0;
    start = 0;
    MoveAlongPolyline(doubled, 2.0f, out, segment, start, false);
    EXPECT_EQ(out, Vec3(2, 0, 0));
    const Vec3List single{{7, 8, 9}};
    segment = 0;
    start = 0;
    MoveAlongPolyline(single, 3.0f, out, segment, start, false, &dir);
    EXPECT_EQ(out, Vec3(7, 8, 9));
    EXPECT_EQ(dir, Vec3(0, 0, 0));
    out = Vec3(1, 2, 3);
    MoveAlongPolyline(Vec3List(), 3.0f, out, segment, start, true);
    EXPECT_EQ(out, Vec3(1, 2, 3));
    // A cursor beyond the list (the path shrank) does not read outside it.
    segment = 10;
    start = 0;
    MoveAlongPolyline(path, 3.0f, out, segment, start, false);
    EXPECT_EQ(out, Vec3(10, 0, 10));
    segment = -4;
    MoveAlongPolyline(path, 3.0f, out, segment, start, false);
    EXPECT_EQ(out, Vec3(3, 0, 0));
}

TEST(GeometricQueriesTest, SegmentAgainstPolylinesKeepsTheNearestCrossing)
{
    const Vec3List outline{{0, 5, 0}, {10, 5, 0}, {10, 5, 10}, {0, 5, 10}};
    Vec3 point(1, 1, 1);
    float distSq = -1;
    // From outside through both x = 0 and x = 10 edges: the first crossing from a.
    EXPECT_EQ(IntersectSegmentPolyline(Vec3(-5, 3, 5), Vec3(15, 3, 5), outline, point, distSq, true), 3);
    ExpectVecNear(point, Vec3(0, 0, 5)); // flattened to y = 0
    EXPECT_NEAR(distSq, 25.0f, 1e-4f);
    EXPECT_EQ(IntersectSegmentPolyline(Vec3(15, 3, 5), Vec3(-5, 3, 5), outline, point, distSq, true), 1);
    ExpectVecNear(point, Vec3(10, 0, 5));
    // The closing edge is tested only for closed outlines.
    EXPECT_EQ(IntersectSegmentPolyline(Vec3(-5, 0, 5), Vec3(5, 0, 5), outline, point, distSq, false), -1);
    EXPECT_EQ(distSq, 1e14f);
    EXPECT_EQ(point, Vec3(10, 0, 5)); // kept

    const std::vector<Vec3List> outlines{outline, Vec3List{{20, 0, 0}, {30, 0, 0}, {30, 0, 10}, {20, 0, 10}}};
    EXPECT_TRUE(IntersectSegmentPolylines(Vec3(25, 0, 5), Vec3(-5, 0, 5), outlines, point, distSq));
    ExpectVecNear(point, Vec3(20, 0, 5));
    EXPECT_NEAR(distSq, 25.0f, 1e-4f);
    const std::vector<const Vec3List*> pointers{&outlines[1], nullptr, &outlines[0]};
    EXPECT_TRUE(IntersectSegmentPolylines(Vec3(15, 0, 5), Vec3(-5, 0, 5), pointers, point, distSq));
    ExpectVecNear(point, Vec3(10, 0, 5));
    EXPECT_FALSE(IntersectSegmentPolylines(Vec3(40, 0, 5), Vec3(50, 0, 5), outlines, point, distSq));
}

TEST(GeometricQueriesTest, PointInPolygonAndArea)
{
    const Vec3List square{{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    EXPECT_TRUE(PointInPolygon(square, Vec2(1, 1)));
    EXPECT_FALSE(PointInPolygon(square, Vec2(3, 1)));
    EXPECT_TRUE(PointInPolygon(square, Vec2(2, 1)));  // on the edge of largest x
    EXPECT_FALSE(PointInPolygon(square, Vec2(0, 1))); // on the edge of smallest x
    EXPECT_FALSE(PointInPolygon(Vec3List{{0, 0, 0}, {2, 0, 0}}, Vec2(1, 0)));

    // A concave L shape: the notch is outside (even-odd rule).
    const Vec3List shapeL{{0, 0, 0}, {4, 0, 0}, {4, 0, 1}, {1, 0, 1}, {1, 0, 4}, {0, 0, 4}};
    EXPECT_TRUE(PointInPolygon(shapeL, Vec2(0.5f, 3)));
    EXPECT_TRUE(PointInPolygon(shapeL, Vec2(3, 0.5f)));
    EXPECT_FALSE(PointInPolygon(shapeL, Vec2(3, 3)));

    EXPECT_EQ(PolygonArea(square), 4.0f);
    EXPECT_EQ(PolygonArea(Vec3List{{0, 0, 0}, {4, 0, 0}, {0, 9, 3}}), 6.0f);
    EXPECT_EQ(PolygonArea(shapeL), 7.0f);
    EXPECT_EQ(PolygonArea(Vec3List{{0, 0, 0}, {4, 0, 0}}), 0.0f);
}

// ---- Directions and snapping

TEST(GeometricQueriesTest, DirectionYawAndPitch)
{
    EXPECT_EQ(DirectionYaw(Vec3(1, 0, 0)), 0.0f);
    EXPECT_NEAR(DirectionYaw(Vec3(0, 0, 1)), -kHalfPi, 1e-6f);
    EXPECT_NEAR(DirectionYaw(Vec3(-1, 0, 0)), kPi, 1e-6f);
    EXPECT_NEAR(CameraYawOfDirection(Vec3(0, 0, 1)), 0.0f, 1e-6f);
    EXPECT_NEAR(DirectionPitch(Vec3(0, 1, 0)), -kHalfPi, 1e-6f);
    EXPECT_EQ(DirectionPitch(Vec3(1, 0, 0)), 0.0f);
    EXPECT_EQ(DirectionPitch(Vec3(0, 0, 0)), 0.0f);
    EXPECT_NEAR(DirectionPitch(Vec3(0, -1, 1)), kPi / 4, 1e-6f);

    // RotateY by the yaw turns +x onto the heading, and the camera yaw turns +z onto it.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 50; ++i) {
        const Vec3 d(u(rng), u(rng), u(rng));
        const Vec3 flat = Vec3(d.x, 0, d.z).Normalized();
        Matrix m;
        m.RotateY(DirectionYaw(d));
        ExpectVecNear(Vec3(1, 0, 0).TransformNormal(m), flat, 1e-5f);
        Matrix c;
        c.RotateY(CameraYawOfDirection(d));
        ExpectVecNear(Vec3(0, 0, 1).TransformNormal(c), flat, 1e-5f);
    }
}

TEST(GeometricQueriesTest, ReflectAndSnap)
{
    Vec3 out;
    ReflectDirection(out, Vec3(0, 1, 0), Vec3(1, -2, 3));
    EXPECT_EQ(out, Vec3(1, 2, 3));
    SnapToGrid(out, Vec3(13.4f, 7.7f, -13.6f), 6.0f);
    EXPECT_EQ(out, Vec3(12.0f, 7.7f, -12.0f));
    SnapToGrid(out, Vec3(15.0f, 0, -15.0f), 6.0f); // halves away from zero
    EXPECT_EQ(out, Vec3(18.0f, 0, -18.0f));
    EXPECT_EQ(SnapToStep(0.26f, 0.25f), 0.25f);
    EXPECT_EQ(SnapToStep(-0.4f, 0.25f), -0.5f);
}

TEST(GeometricQueriesTest, RandomTurnDirectionKeepsLengthAndStaysInRange)
{
    const uint32_t saved = RandomSeed;
    RandomSeed = 42;
    const Vec3 dir(0, 0, 10);
    for (int i = 0; i < 100; ++i) {
        const uint32_t before = RandomSeed;
        Vec3 out;
        RandomTurnDirection(out, dir, 0.5f, 0.2f);
        EXPECT_EQ(RandomSeed, NextRandomSeed(NextRandomSeed(before))); // two draws
        EXPECT_NEAR(out.Length(), 10.0f, 1e-4f);
        EXPECT_LE(std::fabs(DirectionPitch(out)), 0.2f + 1e-5f);
        EXPECT_LE(std::fabs(AngleDifference(DirectionYaw(dir), DirectionYaw(out))), 0.5f + 1e-5f);
    }
    // No range: the direction itself; a tiny direction draws nothing.
    Vec3 out;
    RandomTurnDirection(out, Vec3(3, 4, 0), 0.0f, 0.0f);
    ExpectVecNear(out, Vec3(3, 4, 0), 1e-5f);
    const uint32_t before = RandomSeed;
    RandomTurnDirection(out, Vec3(1e-7f, 0, 0), 1.0f, 1.0f);
    EXPECT_EQ(out, Vec3(1e-7f, 0, 0));
    EXPECT_EQ(RandomSeed, before);
    RandomSeed = saved;
}

// ---- Screen operations

// A camera 100 units in front of the origin on -z, looking at it, 45 degrees vertical field.
struct Camera
{
    Camera()
    {
        Matrix::SetLookAt(view, Vec3(0, 0, -100), Vec3(0, 0, 0), Vec3(0, 1, 0));
        Matrix::SetPerspective(projection, kPi / 4, 800.0f / 600.0f, 1.0f, 1000.0f);
        state.view = view;
        state.projection = projection;
        state.viewRect = ScreenRect(0, 0, 800, 600);
        state.clientRect = ScreenRect(0, 0, 800, 600);
    }
    Matrix view, projection;
    CurrentViewState state;
};

TEST(GeometricQueriesTest, ProjectAndUnprojectRoundTrip)
{
    Camera cam;
    const Matrix identity;
    const Matrix wvp = cam.view * cam.projection;
    const ScreenRect rect(0, 0, 800, 600);
    Vec2 s;
    EXPECT_EQ(ProjectToScreen(identity, cam.view, cam.projection, wvp, Vec3(0, 0, 0), s, rect), 0);
    EXPECT_NEAR(s.x, 400.0f, 1e-3f);
    EXPECT_NEAR(s.y, 300.0f, 1e-3f);
    // Up in the world is up on screen (smaller rows); +x is to the right.
    ProjectToScreen(identity, cam.view, cam.projection, wvp, Vec3(10, 10, 0), s, rect);
    EXPECT_GT(s.x, 400.0f);
    EXPECT_LT(s.y, 300.0f);

    // Clip flags.
    const struct
    {
        Vec3 p;
        int flags;
    } cases[] = {
        // Behind the camera w is negative, so every side test fails as well.
        {{0, 0, -200}, kClipNear | kClipLeft | kClipRight | kClipTop | kClipBottom},
        {{0, 0, 2000}, kClipFar},
        {{-500, 0, 0}, kClipLeft},
        {{500, 0, 0}, kClipRight},
        {{0, 500, 0}, kClipTop},
        {{0, -500, 0}, kClipBottom},
        {{500, 500, 0}, kClipRight | kClipTop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectToScreen(identity, cam.view, cam.projection, wvp, c.p, s, rect), c.flags)
            << c.p.x << " " << c.p.y << " " << c.p.z;

    // A world matrix moves the point before the view.
    Matrix world;
    world.TranslateXYZ(10, 10, 0);
    Vec2 moved;
    ProjectToScreen(world, cam.view, cam.projection, world * wvp, Vec3(0, 0, 0), moved, rect);
    ProjectToScreen(identity, cam.view, cam.projection, wvp, Vec3(10, 10, 0), s, rect);
    EXPECT_NEAR(moved.x, s.x, 1e-3f);
    EXPECT_NEAR(moved.y, s.y, 1e-3f);

    // The unprojected pixel lies on the pick ray: projecting it back gives the pixel.
    Matrix inverse = wvp;
    inverse.Invert();
    for (const ScreenPoint pixel : {ScreenPoint(400, 300), ScreenPoint(10, 590), ScreenPoint(700, 40)}) {
        Vec3 world3;
        UnprojectScreenPoint(world3, inverse, pixel, rect);
        EXPECT_GT(world3.z, 300.0f); // at depth 0.999, far beyond the target
        EXPECT_EQ(ProjectToScreen(identity, cam.view, cam.projection, wvp, world3, s, rect), 0);
        EXPECT_NEAR(s.x, static_cast<float>(pixel.x), 0.05f);
        EXPECT_NEAR(s.y, static_cast<float>(pixel.y), 0.05f);
    }
}

TEST(GeometricQueriesTest, ScreenRectOfPointsInView)
{
    Camera cam;
    const Matrix identity;
    ScreenRect r;
    const Vec3 centre(0, 0, 0);
    EXPECT_TRUE(ScreenRectOfPointsInState(cam.state, identity, &centre, 1, sizeof(Vec3), r));
    EXPECT_EQ(r, ScreenRect(400, 300, 401, 301)); // one pixel wide and high

    const Vec3 behind[2] = {{0, 0, -150}, {10, 0, -300}};
    EXPECT_FALSE(ScreenRectOfPointsInState(cam.state, identity, behind, 2, sizeof(Vec3), r));
    EXPECT_FALSE(ScreenRectOfPointsInState(cam.state, identity, behind, 0, sizeof(Vec3), r));

    // Points in a strided vertex layout (position then two more floats).
    struct Vertex
    {
        Vec3 p;
        float u, v;
    };
    const Vertex verts[2] = {{{-10, -10, 0}, 0, 0}, {{10, 10, 0}, 1, 1}};
    EXPECT_TRUE(ScreenRectOfPointsInState(cam.state, identity, verts, 2, sizeof(Vertex), r));
    EXPECT_LT(r.left, 400);
    EXPECT_GT(r.right, 400);
    EXPECT_LT(r.top, 300);
    EXPECT_GT(r.bottom, 300);
    EXPECT_NEAR(r.left + r.right, 800, 1);

    // Off-screen points are limited to +-8000; a rectangle wholly off screen is false.
    const Vec3 far[2] = {{100000, 0, 0}, {100001, 1, 0}};
    EXPECT_FALSE(ScreenRectOfPointsInState(cam.state, identity, far, 2, sizeof(Vec3), r));
    EXPECT_EQ(r.right, 8001);

    // Through the current view source.
    EXPECT_FALSE(ScreenRectOfPointsInView(identity, &centre, 1, sizeof(Vec3), r));
    struct FixedSource : CurrentViewSource
    {
        explicit FixedSource(const CurrentViewState& viewState) : state(viewState) {}
        bool GetState(CurrentViewState& out) override
        {
            out = state;
            return true;
        }
        CurrentViewState state;
    } source(cam.state);
    ScopedInstall<CurrentViewSource> install(&source);
    EXPECT_TRUE(ScreenRectOfPointsInView(identity, &centre, 1, sizeof(Vec3), r));
    EXPECT_EQ(r, ScreenRect(400, 300, 401, 301));
}

TEST(GeometricQueriesTest, BoundsOfTransformedPoints)
{
    Box box(Vec3(-1, 0, -1), Vec3(1, 2, 1));
    Matrix m;
    m.RotateY(kPi / 4);
    m.TranslateXYZ(10, 0, 0);
    Vec3 corners[8];
    BoundsOfTransformedPoints(box, m, corners);
    const float r = std::sqrt(2.0f);
    ExpectVecNear(box.min, Vec3(10 - r, 0, -r));
    ExpectVecNear(box.max, Vec3(10 + r, 2, r));
    // Corner order: bottom face first, starting at the minimum corner.
    ExpectVecNear(corners[0], Vec3(-1, 0, -1).TransformCoord(m));
    ExpectVecNear(corners[6], Vec3(1, 2, 1).TransformCoord(m));
    ExpectVecNear(corners[7], Vec3(1, 2, -1).TransformCoord(m));
}

TEST(GeometricQueriesTest, FrameBoxInViewFitsTheBox)
{
    const Box box(Vec3(-50, 0, 20), Vec3(50, 40, 60));
    const ScreenRect rect(0, 0, 512, 512);
    const float fov = kPi / 6;
    Vec3 eye, target;
    FrameBoxInView(box, rect, fov, 1.0f, eye, target);
    EXPECT_EQ(target, Vec3(0, 20, 20)); // the middle of the near face
    EXPECT_EQ(eye.x, 0.0f);
    EXPECT_EQ(eye.y, 20.0f);
    EXPECT_NEAR(20.0f - eye.z, 50.0f / std::tan(fov / 2), 1e-2f);

    // Every corner of the near face is on screen from there.
    Matrix view, proj;
    Matrix::SetLookAt(view, eye, target, Vec3(0, 1, 0));
    Matrix::SetPerspective(proj, fov, 1.0f, 1.0f, 10000.0f);
    const Matrix vp = view * proj;
    for (const Vec3 c : {Vec3(-50, 0, 20), Vec3(50, 40, 20), Vec3(-50, 40, 20)}) {
        Vec2 s;
        const int flags = ProjectToScreen(Matrix(), view, proj, vp, c * 0.999f + target * 0.001f, s, rect);
        EXPECT_EQ(flags, 0);
    }

    FrameBoxInView(Box(Vec3(0, 0, 0), Vec3(0.01f, 0.01f, 0.01f)), rect, fov, 7.0f, eye, target);
    EXPECT_NEAR(target.z - eye.z, 7.0f, 1e-6f); // a tiny box: the minimum distance
    // A view of no width is framed as one pixel wide instead of dividing by zero.
    FrameBoxInView(box, ScreenRect(0, 0, 0, 0), fov, 1.0f, eye, target);
    EXPECT_TRUE(std::isfinite(eye.z));
}

} // namespace
