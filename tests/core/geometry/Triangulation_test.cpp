/*
 * Checks polygon triangulation against independent judges: the GLU tessellator, CGAL's simplicity
 * test and earcut run through Python. Outlines are built in the ground plane, or read as real
 * rings, and triangulated in both directions of travel. The resulting corners are flattened to (x,
 * z), and their area and the number of triangles covering random sample points are compared with
 * the judges' triangles. Rings are first sorted by how they meet themselves, which decides whether
 * triangulation has to succeed or fail. Random inputs and sample points use fixed seeds, so a
 * failure can be repeated.
 */
#include "core/geometry/Triangulation.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <iostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>

#include "core/geometry/OutlineCleanup.h"
#include "core/math/Vec2.h"
#include "tests/core/DataTestSupport.h"
#include "tests/core/geometry/RealOutlines.h"

namespace {

using ::testing::ElementsAre;

constexpr double kPi = 3.14159265358979323846;

// ---- The GLU tessellator as the outside judge

struct GluTriangles
{
    // GluCombine appends here while the tessellator still holds pointers to earlier entries.
    // Appending to a deque leaves its elements where they are, whereas a vector could move them.
    std::deque<std::array<double, 3>> vertices; // stable addresses for the tessellator
    // Holds copies, so the triangles stay usable after the tessellator and its vertices are gone.
    std::vector<Vec2> corners;                  // three per triangle
    bool failed = false;
};

// The kind of primitive can be ignored, because the edge-flag callback below limits the output to
// separate triangles.
void GLAPIENTRY GluBegin(GLenum, void*) {}
void GLAPIENTRY GluEdgeFlag(GLboolean, void*) {} // with an edge-flag callback only GL_TRIANGLES come
// Receives the pointer that was given to gluTessVertex, or the one GluCombine handed back. The
// first two numbers are the ground x and z.
void GLAPIENTRY GluVertex(void* vertex, void* data)
{
    const auto* v = static_cast<const double*>(vertex);
    static_cast<GluTriangles*>(data)->corners.emplace_back(static_cast<float>(v[0]), static_cast<float>(v[1]));
}
// Called where edges cross or points merge. The tessellator needs a lasting vertex in return, so
// the new position is stored in the result and its address handed back. The weights are not used,
// as vertices carry nothing but a position.
void GLAPIENTRY GluCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    auto* result = static_cast<GluTriangles*>(data);
    result->vertices.push_back({coords[0], coords[1], coords[2]});
    *out = result->vertices.back().data();
}
// Only notes the failure, since an exception must not pass through the C library; the caller can
// check the flag afterwards.
void GLAPIENTRY GluError(GLenum, void* data)
{
    static_cast<GluTriangles*>(data)->failed = true;
}

// The triangulation of the ground outline (x, z) by the GLU tessellator, by default of the parts
// an odd number of turns of the outline go round.
GluTriangles GluTriangulate(const Vec3List& outline, GLenum windingRule = GLU_TESS_WINDING_ODD)
{
    GluTriangles result;
    GLUtesselator* tess = gluNewTess();
    using Callback = void(GLAPIENTRY*)();
    // The _DATA forms of the callbacks also receive the pointer passed to gluTessBeginPolygon,
    // which is how they reach the result without a global.
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(GluBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(GluEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(GluVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(GluCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(GluError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, windingRule);
    // Fixes the projection plane, so the tessellator does not have to estimate one from the points
    // and the output orientation does not depend on the outline's direction.
    gluTessNormal(tess, 0, 0, 1);
    // The outline is stored first, so entries 0 to Size() - 1 are its points and combined vertices
    // come after them.
    for (const Vec3& p : outline)
        result.vertices.push_back({p.x, p.z, 0.0});
    gluTessBeginPolygon(tess, &result);
    gluTessBeginContour(tess);
    // The address is passed twice: once as the coordinates to read and once as the vertex data
    // that comes back in GluVertex.
    for (size_t i = 0; i < static_cast<size_t>(outline.Size()); ++i)
        gluTessVertex(tess, result.vertices[i].data(), result.vertices[i].data());
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return result;
}

// Widens to double before subtracting, to keep precision with float input. The result is positive
// for a counterclockwise turn: (0,0), (1,0), (0,1) gives 1.
double TwiceSignedArea(const Vec2& a, const Vec2& b, const Vec2& c)
{
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y);
}

// Strictly inside, whichever way round the triangle runs.
bool StrictlyInside(const Vec2& a, const Vec2& b, const Vec2& c, double x, double y)
{
    // Tells by its sign on which side of the line from p to q the point lies; zero means on the
    // line. A point on an edge is thus outside, and a triangle without area contains nothing,
    // because the three values add up to twice its area.
    auto side = [x, y](const Vec2& p, const Vec2& q) {
        return (static_cast<double>(q.x) - p.x) * (y - p.y) - (static_cast<double>(q.y) - p.y) * (x - p.x);
    };
    const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    return (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
}

// Counts the triangles that hold the point, so 2 or more means overlap. A point exactly on an edge
// shared by two triangles is counted in neither.
int CoverCount(const std::vector<Vec2>& corners, double x, double y)
{
    int count = 0;
    for (size_t t = 0; t + 2 < corners.size(); t += 3)
        count += StrictlyInside(corners[t], corners[t + 1], corners[t + 2], x, y) ? 1 : 0;
    return count;
}

// Here j trails i and starts at the last point, so the closing edge is included. An empty outline
// gives 0. Loops that run in opposite directions cancel out before the absolute value is taken.
double ShoelaceArea(const Vec3List& outline)
{
    double sum = 0.0;
    for (int i = 0, j = outline.Size() - 1; i < outline.Size(); j = i++)
        sum += static_cast<double>(outline[j].x) * outline[i].z - static_cast<double>(outline[j].z) * outline[i].x;
    return std::fabs(sum) / 2.0;
}

// ---- Test polygons, in the ground plane (x, z)

Vec3List Ground(std::initializer_list<Vec2> points)
{
    // The second coordinate of each Vec2 becomes z, and y stays 0.
    Vec3List list;
    for (const Vec2& p : points)
        list.PushBack(Vec3(p.x, 0.0f, p.y));
    return list;
}

// Calls the radius function once per point, in index order, which a random radius relies on for
// repeatable shapes. With positive radii and at least three points the outline goes round the
// origin once and cannot cross itself.
Vec3List RadialPolygon(int n, const std::function<double(int)>& radius)
{
    Vec3List list;
    for (int i = 0; i < n; ++i) {
        const double angle = 2.0 * kPi * i / n;
        const double r = radius(i);
        list.PushBack(Vec3(static_cast<float>(r * std::cos(angle)), 0.0f, static_cast<float>(r * std::sin(angle))));
    }
    return list;
}

// Alternates between two radii, so 1000 points make 500 tips. An even count is needed for the
// alternation to hold across the closing edge.
Vec3List Star(int n)
{
    return RadialPolygon(n, [](int i) { return i % 2 ? 400.0 : 1000.0; });
}

// Radii stay between 700 and 1300, well away from zero, so the polygon is simple whatever the
// seed.
Vec3List Noise(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-300.0, 300.0);
    return RadialPolygon(n, [&](int) { return 1000.0 + jitter(random); });
}

// Goes along the base and then back over the teeth from right to left. Each tooth is 1 wide, 39
// tall and 1 from the next. The first point of a tooth is collinear with its neighbours except at
// the right end, so clean-up has something to drop. Sixty teeth give 302 points.
Vec3List Comb(int teeth)
{
    Vec3List list;
    list.PushBack(Vec3(0, 0, 0));
    list.PushBack(Vec3(static_cast<float>(teeth * 2), 0, 0));
    for (int t = teeth - 1; t >= 0; --t) {
        const float x = static_cast<float>(2 * t);
        list.PushBack(Vec3(x + 2.0f, 0, 1));
        list.PushBack(Vec3(x + 1.5f, 0, 1));
        list.PushBack(Vec3(x + 1.5f, 0, 40));
        list.PushBack(Vec3(x + 0.5f, 0, 40));
        list.PushBack(Vec3(x + 0.5f, 0, 1));
    }
    return list;
}

// Two arms of a spiral, 20 apart, joined at both ends.
Vec3List Spiral(int pointsPerArm, double turns)
{
    // The outer arm runs outwards and the inner one back, giving twice pointsPerArm points. A full
    // turn adds about 314 to the radius, far more than the gap of 20, so neighbouring turns do not
    // meet. At least two points per arm are needed, because of the division by pointsPerArm - 1.
    Vec3List list;
    auto at = [](double angle, double r) {
        return Vec3(static_cast<float>(r * std::cos(angle)), 0.0f, static_cast<float>(r * std::sin(angle)));
    };
    const double end = 2.0 * kPi * turns;
    for (int i = 0; i < pointsPerArm; ++i) {
        const double angle = end * i / (pointsPerArm - 1);
        list.PushBack(at(angle, 100.0 + 50.0 * angle));
    }
    for (int i = pointsPerArm - 1; i >= 0; --i) {
        const double angle = end * i / (pointsPerArm - 1);
        list.PushBack(at(angle, 80.0 + 50.0 * angle));
    }
    return list;
}

// An edge of points every unit (collinear runs) on each side of a 20 x 10 rectangle.
Vec3List CollinearRuns()
{
    // Each loop stops one short of the corner at which the next begins, so no point is repeated:
    // 20 + 10 + 20 + 10 = 60 points, of which just the four corners matter.
    Vec3List list;
    for (int x = 0; x < 20; ++x)
        list.PushBack(Vec3(static_cast<float>(x), 0, 0));
    for (int z = 0; z < 10; ++z)
        list.PushBack(Vec3(20, 0, static_cast<float>(z)));
    for (int x = 20; x > 0; --x)
        list.PushBack(Vec3(static_cast<float>(x), 0, 10));
    for (int z = 10; z > 0; --z)
        list.PushBack(Vec3(0, 0, static_cast<float>(z)));
    return list;
}

// A long edge that wavers by 0.15 (just over the clean-up tolerance), leaving thin slivers.
Vec3List WaveringEdge()
{
    // The 101 points of the wavering side begin and end at z = 0, because 0 and 100 are even. Two
    // far corners complete the outline.
    Vec3List list;
    for (int i = 0; i <= 100; ++i)
        list.PushBack(Vec3(static_cast<float>(i), 0, i % 2 ? 0.15f : 0.0f));
    list.PushBack(Vec3(100, 0, 30));
    list.PushBack(Vec3(0, 0, 30));
    return list;
}

struct PolygonCase
{
    std::string name;
    Vec3List outline;
};

// Mixes plain shapes with ones that strain clean-up or cutting: points closer together than the
// tolerance, needle-like spikes, long narrow passages and large point counts. None of them crosses
// itself, so each has to be filled.
std::vector<PolygonCase> PolygonTable()
{
    return {
        {"square", Ground({{0, 0}, {10, 0}, {10, 10}, {0, 10}})},
        {"L", Ground({{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}})},
        {"U", Ground({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}})},
        {"collinear runs", CollinearRuns()},
        {"very short edges", Ground({{0, 0}, {0.05f, 0}, {10, 0}, {10, 10}, {10, 10.03f}, {0, 10}, {0, 0.02f}})},
        {"spike", Ground({{0, 0}, {10, 0}, {10, 10}, {5.2f, 10}, {5, 300}, {4.8f, 10}, {0, 10}})},
        {"inward spike", Ground({{0, 0}, {10, 0}, {10, 10}, {5.3f, 10}, {5, 0.5f}, {4.7f, 10}, {0, 10}})},
        {"wavering edge", WaveringEdge()},
        {"comb", Comb(60)},
        {"spiral", Spiral(300, 3.0)},
        {"star 1000", Star(1000)},
        {"noise 1000", Noise(1000, 7)},
        {"noise 94", Noise(94, 11)},
    };
}

// The last point comes first, so both the direction and the starting point change.
Vec3List Reversed(const Vec3List& outline)
{
    Vec3List list;
    for (int i = outline.Size() - 1; i >= 0; --i)
        list.PushBack(outline[i]);
    return list;
}

// Our triangles of the outline against the tessellator's: both cover the cleaned outline once
// (equal areas and the same random sample points inside), and ours are n - 2 triangles whose
// corners turn about the normal.
void ExpectMatchesGlu(const Vec3List& outline, const std::string& name)
{
    Vec3List cleaned = outline;
    // Repeats the clean-up to learn how many points should remain, since a simple polygon with n
    // points is cut into exactly n - 2 triangles.
    RemoveRedundantPoints(cleaned, true, nullptr, 0.1f);
    const double area = ShoelaceArea(cleaned);

    Vec3List ours;
    // A failed ASSERT leaves only this helper; the calling test goes on with its next polygon.
    ASSERT_TRUE(TriangulatePolygon(outline, Vec3(0, 1, 0), ours)) << name;
    ASSERT_EQ(ours.Size(), 3 * (cleaned.Size() - 2)) << name;
    std::vector<Vec2> corners;
    double ourArea = 0.0;
    for (int t = 0; t < ours.Size(); t += 3) {
        // The y part of this cross product has the opposite sign of the turn seen in (x, z).
        // Triangles facing up therefore have a negative TwiceSignedArea, hence the absolute value
        // in the area sum below.
        const Vec3 n = (ours[t + 1] - ours[t]).Cross(ours[t + 2] - ours[t]);
        EXPECT_GT(n.y, 0.0f) << name << ": triangle " << t / 3 << " turns the wrong way";
        for (int k = 0; k < 3; ++k)
            corners.emplace_back(ours[t + k].x, ours[t + k].z);
        ourArea +=
            std::fabs(TwiceSignedArea(corners[corners.size() - 3], corners[corners.size() - 2], corners.back())) / 2.0;
    }

    // Gets the cleaned outline, so that differences caused by clean-up do not count as
    // triangulation errors.
    const GluTriangles glu = GluTriangulate(cleaned);
    ASSERT_FALSE(glu.failed) << name;
    double gluArea = 0.0;
    for (size_t t = 0; t + 2 < glu.corners.size(); t += 3)
        gluArea += std::fabs(TwiceSignedArea(glu.corners[t], glu.corners[t + 1], glu.corners[t + 2])) / 2.0;

    // Equal area alone could hide an overlap balanced by a gap; the sample points below tell those
    // apart.
    EXPECT_NEAR(ourArea, area, area * 1e-5) << name;
    EXPECT_NEAR(ourArea, gluArea, area * 1e-5) << name;

    // Starts with an inverted box, which the first point replaces. The order of the declarators
    // matters, as the later ones read minX.
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    for (const Vec3& p : cleaned) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    std::mt19937 random(1);
    std::uniform_real_distribution<double> sx(minX, maxX), sz(minZ, maxZ);
    int insideSamples = 0;
    for (int s = 0; s < 400; ++s) {
        // The declarators are evaluated in order, so x takes its random number before z.
        const double x = sx(random), z = sz(random);
        const int ourCover = CoverCount(corners, x, z);
        const int gluCover = CoverCount(glu.corners, x, z);
        EXPECT_LE(ourCover, 1) << name << " overlaps at " << x << ", " << z;
        // No band along the edges is left out here, unlike in CoversLikeTheJudges, because both
        // sets of triangles should fill the same cleaned outline.
        EXPECT_EQ(ourCover, gluCover) << name << " at " << x << ", " << z;
        insideSamples += gluCover;
    }
    // Guards against a comparison that passes because every sample missed the polygon.
    EXPECT_GT(insideSamples, 0) << name;
}

// ---- Real outlines (see data/README.md), judged by the GLU tessellator and by earcut

double SignedShoelaceArea(const Vec3List& outline)
{
    // Keeps the sign, so parts gone round in opposite directions cancel: two equal squares
    // traversed in opposite ways give 0. Classify relies on this.
    double sum = 0.0;
    for (int i = 0, j = outline.Size() - 1; i < outline.Size(); j = i++)
        sum += static_cast<double>(outline[j].x) * outline[i].z - static_cast<double>(outline[j].z) * outline[i].x;
    return sum / 2.0;
}

// Adds absolute areas, so triangles that overlap are counted twice and do not cancel.
double TrianglesArea(const std::vector<Vec2>& corners)
{
    double area = 0.0;
    for (size_t t = 0; t + 2 < corners.size(); t += 3)
        area += std::fabs(TwiceSignedArea(corners[t], corners[t + 1], corners[t + 2])) / 2.0;
    return area;
}

// The kind settles the expected outcome: simple and touching rings must be filled, crossing and
// empty ones refused.
enum class RingKind
{
    Simple,   // no two edges meet but neighbours at their shared point
    Touching, // meets itself only at points: every part inside is gone round once, all the same way
    Crossing,
    Empty, // fewer than three points, or no area
};

const char* KindName(RingKind kind)
{
    // Indexed by the enumerator's value, so the names must stay in the order of RingKind.
    static const char* const names[] = {"simple", "touching", "crossing", "empty"};
    return names[static_cast<int>(kind)];
}

// Simple by CGAL; otherwise touching when the tessellator finds no part gone round twice or the
// other way (the parts gone round an odd number of times have the ring's signed area).
RingKind Classify(const Vec3List& ring)
{
    // Deals with rings that have no area first, such as points on one line, so the later tests can
    // assume there is something to fill.
    if (ring.Size() < 3 || TrianglesArea(GluTriangulate(ring).corners) == 0.0)
        return RingKind::Empty;
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    // Float coordinates convert to this kernel's numbers without loss and its predicates are
    // exact, so rounding cannot blur the answer.
    std::vector<K::Point_2> points;
    for (const Vec3& p : ring)
        points.emplace_back(p.x, p.z);
    if (CGAL::is_simple_2(points.begin(), points.end(), K()))
        return RingKind::Simple;
    const double odd = TrianglesArea(GluTriangulate(ring).corners);
    // Both checks are needed. A part of area 5 gone round backwards and another of area 5 gone
    // round twice would leave the odd area equal to the signed one, and only the second measure
    // reveals them. Two squares of 100 joined at a corner give 200, 200 and 0 when they run the
    // same way, which is touching, but a signed area of 0 when they run opposite ways, which is
    // crossing.
    const double twice = TrianglesArea(GluTriangulate(ring, GLU_TESS_WINDING_ABS_GEQ_TWO).corners);
    const double tolerance = 1e-9 * odd;
    return std::fabs(odd - std::fabs(SignedShoelaceArea(ring))) <= tolerance && twice <= tolerance ? RingKind::Touching
                                                                                                   : RingKind::Crossing;
}

// earcut's triangles of every ring (through Debian's Python binding, all rings in one run), as
// corners in (x, z), three per triangle.
std::vector<std::vector<Vec2>> EarcutTriangles(const std::vector<RealRing>& rings)
{
    const ScratchFolder folder;
    std::ostringstream text;
    // Nine digits bring each float back exactly when it is read as text.
    text.precision(9);
    for (const RealRing& ring : rings) {
        // Each ring is written as its point count followed by its points, which lets the script
        // find where the next ring starts.
        text << ring.outline.Size() << "\n";
        for (const Vec3& p : ring.outline)
            text << p.x << " " << p.z << "\n";
    }
    folder.Write("rings.txt", text.str());
    // Reads the rings back in order and writes one line of point indices per ring. The array
    // holding just n marks the end of a single contour without holes.
    folder.Write("earcut.py",
                 "import mapbox_earcut, numpy\n"
                 "words = open('rings.txt').read().split()\n"
                 "out, at = [], 0\n"
                 "while at < len(words):\n"
                 "    n = int(words[at]); at += 1\n"
                 "    ring = numpy.array(words[at:at + 2 * n], dtype=numpy.float64).reshape(n, 2)\n"
                 "    at += 2 * n\n"
                 "    found = mapbox_earcut.triangulate_float64(ring, numpy.array([n], dtype=numpy.uint32))\n"
                 "    out.append(' '.join(str(i) for i in found))\n"
                 "open('triangles.txt', 'w').write('\\n'.join(out) + '\\n')\n");
    const std::string command = "cd '" + folder.Path() + "' && /usr/bin/python3 earcut.py > earcut.log 2>&1";
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(std::system(command.c_str()), 0) << folder.Read("earcut.log");
    std::vector<std::vector<Vec2>> all;
    std::istringstream lines(folder.Read("triangles.txt"));
    std::string line;
    for (const RealRing& ring : rings) {
        // Reads one line per ring, even a blank one, so a ring without triangles does not shift
        // the results of those after it.
        std::getline(lines, line);
        std::istringstream indices(line);
        std::vector<Vec2> corners;
        int i = 0;
        while (indices >> i)
            corners.emplace_back(ring.outline[i].x, ring.outline[i].z);
        all.push_back(std::move(corners));
    }
    return all;
}

// Projects the point onto the segment and clamps to its ends. For the segment from (0,0) to
// (10,0), the point (13,4) has t = 1.3, clamped to 1, and a distance of 5. A segment of zero
// length is treated as a point, which avoids dividing by zero where a ring repeats a point.
double DistanceToSegment(double x, double z, const Vec3& a, const Vec3& b)
{
    const double dx = static_cast<double>(b.x) - a.x, dz = static_cast<double>(b.z) - a.z;
    const double length2 = dx * dx + dz * dz;
    double t = length2 > 0.0 ? ((x - a.x) * dx + (z - a.z) * dz) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), z - (a.z + t * dz));
}

// Our triangles of a real ring against the judges' (each a list of corners in (x, z)): the same
// area as the tessellator's (but for the band the clean-up may move the outline by), and at
// random points clear of that band, covered once where the judges cover and nowhere else.
::testing::AssertionResult CoversLikeTheJudges(const Vec3List& ring, const Vec3List& ours,
                                               const std::vector<std::pair<std::string, std::vector<Vec2>>>& judges)
{
    // Matches the 0.1 clean-up tolerance used in ExpectMatchesGlu. Samples closer than twice this
    // to an edge are skipped, since a moved outline may rightly differ there.
    constexpr double kBand = 0.1;
    std::vector<Vec2> corners;
    for (const Vec3& p : ours)
        corners.emplace_back(p.x, p.z);
    // Negative means facing up, so this suits only rings triangulated about (0, 1, 0). A triangle
    // without area is rejected too.
    for (size_t t = 0; t + 2 < corners.size(); t += 3)
        if (TwiceSignedArea(corners[t], corners[t + 1], corners[t + 2]) >= 0.0)
            return ::testing::AssertionFailure() << "triangle " << t / 3 << " turns the wrong way";
    // Reads the first point straight away, so the ring must not be empty.
    double perimeter = 0.0, minX = ring[0].x, maxX = minX, minZ = ring[0].z, maxZ = minZ;
    for (int i = 0, j = ring.Size() - 1; i < ring.Size(); j = i++) {
        perimeter += (ring[i] - ring[j]).Length();
        minX = std::min<double>(minX, ring[i].x);
        maxX = std::max<double>(maxX, ring[i].x);
        minZ = std::min<double>(minZ, ring[i].z);
        maxZ = std::max<double>(maxZ, ring[i].z);
    }
    const double area = TrianglesArea(corners);
    // The first judge supplies the reference area, so the list needs at least one entry and its
    // order matters; the others are compared by coverage alone. For a 10 x 10 square the area may
    // differ by 0.1 * 40, or 4, plus a tiny relative share.
    const double reference = TrianglesArea(judges.front().second);
    if (std::fabs(area - reference) > kBand * perimeter + 1e-5 * reference)
        return ::testing::AssertionFailure() << "area " << area << " where " << judges.front().first << " has "
                                             << reference << " (perimeter " << perimeter << ")";
    std::mt19937 random(5);
    std::uniform_real_distribution<double> sx(minX, maxX), sz(minZ, maxZ);
    int inside = 0;
    for (int s = 0; s < 300; ++s) {
        const double x = sx(random), z = sz(random);
        bool nearEdge = false;
        // Stops at the first edge that is near enough, as one is sufficient to drop the sample.
        for (int i = 0, j = ring.Size() - 1; i < ring.Size() && !nearEdge; j = i++)
            nearEdge = DistanceToSegment(x, z, ring[j], ring[i]) < 2.0 * kBand;
        if (nearEdge)
            continue;
        const int cover = CoverCount(corners, x, z);
        if (cover > 1)
            return ::testing::AssertionFailure() << "triangles overlap at " << x << ", " << z;
        // The cover is 0 or 1 by now, so equality asks both that the inside is filled and that
        // nothing outside is.
        for (const auto& [judge, theirs] : judges)
            if (CoverCount(theirs, x, z) != cover)
                return ::testing::AssertionFailure()
                       << "covered " << cover << " times at " << x << ", " << z << " where " << judge << " differs";
        inside += cover;
    }
    // A ring too narrow to hold a sample clear of its edges ends here as a failure, not as a
    // silent pass.
    if (inside == 0)
        return ::testing::AssertionFailure() << "no sample point inside";
    return ::testing::AssertionSuccess();
}

// ---- Tests

TEST(TriangulationTest, ASquareGivesTwoClockwiseTrianglesInItsProjection)
{
    // Seen along -z the projection is (x, y); the counterclockwise square gives the two triangles
    // (1,0) (0,0) (0,1) and (0,1) (1,1) (1,0).
    const Vec3List square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Vec3List out;
    ASSERT_TRUE(TriangulatePolygon(square, Vec3(0, 0, -1), out));
    // Pins the exact corner order as well as the shape. Each triple turns clockwise in (x, y):
    // (1,0), (0,0), (0,1) has a signed double area of -1.
    EXPECT_THAT(std::vector<Vec3>(out.begin(), out.end()),
                ElementsAre(Vec3(1, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(0, 1, 0), Vec3(1, 1, 0), Vec3(1, 0, 0)));

    // Given the other way round: the same winding.
    Vec3List fromClockwise;
    ASSERT_TRUE(TriangulatePolygon(Reversed(square), Vec3(0, 0, -1), fromClockwise));
    ASSERT_EQ(fromClockwise.Size(), 6);
    for (int t = 0; t < 6; t += 3) {
        const Vec3& a = fromClockwise[t];
        const Vec3& b = fromClockwise[t + 1];
        const Vec3& c = fromClockwise[t + 2];
        EXPECT_LT((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), 0.0f);
    }
}

TEST(TriangulationTest, TrianglesTurnAboutTheNormalForEveryDominantAxis)
{
    // An L in the plane of each axis direction (and tilted normals near them): the corners of every
    // triangle turn about the normal, (b - a) x (c - a) pointing along it.
    const Vec2 shape[] = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
    // The last three are not of unit length, so the direction alone may matter to the result.
    const Vec3 normals[] = {{1, 0, 0},          {-1, 0, 0}, {0, 1, 0},          {0, -1, 0},
                            {0, 0, 1},          {0, 0, -1}, {0.9f, 0.3f, 0.2f}, {-0.2f, -0.9f, 0.3f},
                            {0.3f, 0.2f, -0.9f}};
    for (const Vec3& normal : normals) {
        // Two unit vectors across the normal span the plane.
        const Vec3 helper = std::fabs(normal.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        const Vec3 e1 = normal.Cross(helper).Normalized();
        const Vec3 e2 = normal.Normalized().Cross(e1);
        for (bool reversed : {false, true}) {
            Vec3List outline;
            // The two unit vectors keep lengths and areas unchanged, and the added multiple of the
            // normal moves the plane away from the origin.
            for (const Vec2& p : shape)
                outline.PushBack(e1 * p.x + e2 * p.y + normal * 3.0f);
            if (reversed)
                outline = Reversed(outline);
            Vec3List out;
            ASSERT_TRUE(TriangulatePolygon(outline, normal, out));
            ASSERT_EQ(out.Size(), 12);
            float area = 0.0f;
            for (int t = 0; t < out.Size(); t += 3) {
                const Vec3 n = (out[t + 1] - out[t]).Cross(out[t + 2] - out[t]);
                EXPECT_GT(n.Dot(normal), 0.0f) << normal.x << ", " << normal.y << ", " << normal.z;
                area += n.Length() / 2.0f;
            }
            EXPECT_NEAR(area, 12.0f, 1e-4f);
        }
    }
}

TEST(TriangulationTest, RepeatedAndCollinearPointsAreDroppedFirst)
{
    // A square with a repeated corner, a point on an edge and one 0.05 off an edge: two triangles
    // of the four true corners.
    const Vec3List outline = Ground({{0, 0}, {0, 0}, {5, 0}, {10, 0}, {10, 5.0f}, {10.05f, 7}, {10, 10}, {0, 10}});
    Vec3List out;
    ASSERT_TRUE(TriangulatePolygon(outline, Vec3(0, 1, 0), out));
    ASSERT_EQ(out.Size(), 6);
    // The exact comparison is intended: kept corners must come through unaltered, and the 10.05 of
    // the dropped point must not appear.
    for (const Vec3& p : out)
        EXPECT_TRUE((p.x == 0 || p.x == 10) && (p.z == 0 || p.z == 10)) << p.x << ", " << p.z;
}

TEST(TriangulationTest, FewerThanThreeDistinctPointsOrUnusableNumbersFail)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Covers three ways to fail: too few points given, too few left once close or collinear points
    // are dropped, and a coordinate that is not a number.
    const Vec3List cases[] = {
        {},
        Ground({{0, 0}, {1, 0}}),
        Ground({{0, 0}, {0, 0.01f}, {0, 0.02f}}),
        Ground({{0, 0}, {5, 0}, {10, 0}, {15, 0.05f}}), // all on one line
        Ground({{0, 0}, {0.05f, 0.05f}, {0, 0.05f}}),   // within the tolerance of each other
        Ground({{0, 0}, {10, 0}, {nan, 10}, {0, 10}}),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Vec3List out;
        EXPECT_FALSE(TriangulatePolygon(cases[i], Vec3(0, 1, 0), out)) << "case " << i;
    }
}

TEST(TriangulationTest, TrianglesAreAppendedToWhatTheOutputHeld)
{
    Vec3List out{{7, 7, 7}};
    ASSERT_TRUE(TriangulatePolygon(Ground({{0, 0}, {1, 0}, {0, 1}}), Vec3(0, 1, 0), out));
    // One point from before plus one triangle. TriangulatePolygon does not clear its output, so
    // callers who want a fresh list must empty it themselves.
    ASSERT_EQ(out.Size(), 4);
    EXPECT_EQ(out[0], Vec3(7, 7, 7));
}

TEST(TriangulationTest, AgreesWithTheGluTessellatorOnATableOfPolygons)
{
    for (const PolygonCase& c : PolygonTable()) {
        // Tries each shape in both directions, as the facing of the triangles must follow the
        // normal and not the outline.
        ExpectMatchesGlu(c.outline, c.name);
        ExpectMatchesGlu(Reversed(c.outline), c.name + " reversed");
    }
}

TEST(TriangulationTest, AgreesWithTheGluTessellatorOnRandomStarShapedPolygons)
{
    // This generator picks only the point counts; the radii come from the loop's own seed. The
    // failure text names both, so one polygon can be rebuilt with Noise(n, seed).
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> count(3, 60);
    for (unsigned seed = 0; seed < 150; ++seed) {
        const int n = count(random);
        ExpectMatchesGlu(Noise(n, seed), "noise " + std::to_string(n) + " seed " + std::to_string(seed));
    }
}

TEST(TriangulationTest, SignedAreaIsNegativeCounterclockwise)
{
    const Vec2 square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // Yields the plain area, not twice it, and its sign is the opposite of TwiceSignedArea's: the
    // 2 x 2 square gives -4. With a count of 0 the result is 0.
    EXPECT_FLOAT_EQ(PolygonSignedArea(square, 4), -4.0f);
    const Vec2 clockwise[] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    EXPECT_FLOAT_EQ(PolygonSignedArea(clockwise, 4), 4.0f);
    EXPECT_EQ(PolygonSignedArea(square, 0), 0.0f);
}

TEST(TriangulationTest, PointInTriangleCountsTheEdgesAndCorners)
{
    const Vec2 a(0, 0), b(4, 0), c(0, 4);
    struct Case
    {
        Vec2 q;
        bool inside;
    };
    // The point (2, 2) lies exactly on the slanted edge, where x + y = 4, and counts as inside;
    // 0.01 further out does not.
    const Case cases[] = {{{1, 1}, true},      {{0, 0}, true},       {{2, 0}, true},      {{2, 2}, true},
                          {{2.01f, 2}, false}, {{-0.01f, 1}, false}, {{1, -0.01f}, false}};
    for (const Case& k : cases)
        EXPECT_EQ(PointInTriangle2D(a, b, c, k.q), k.inside) << k.q.x << ", " << k.q.y;
}

TEST(TriangulationTest, RealRingsAreCutAsTheJudgesCutThem)
{
    // Every simple ring and every ring that only touches itself is filled whole, either way round;
    // rings that cross themselves, and those without area, are refused.
    std::vector<RealRing> rings = PolygonRings();
    for (const RealRing& r : HouseFootprints())
        rings.push_back(r);
    // Runs once for all rings, to start Python a single time. The entries line up with the rings
    // by index, which the size check below confirms.
    const std::vector<std::vector<Vec2>> earcut = EarcutTriangles(rings);
    ASSERT_EQ(earcut.size(), rings.size());
    std::map<RingKind, int> counts;
    for (size_t r = 0; r < rings.size(); ++r) {
        const RealRing& ring = rings[r];
        // Classified once, since reversing a ring changes neither where it meets itself nor the
        // size of its area.
        const RingKind kind = Classify(ring.outline);
        ++counts[kind];
        const std::string name = ring.name + " (" + KindName(kind) + ")";
        for (bool reversed : {false, true}) {
            const Vec3List outline = reversed ? Reversed(ring.outline) : ring.outline;
            Vec3List ours;
            const bool filled = TriangulatePolygon(outline, Vec3(0, 1, 0), ours);
            if (kind == RingKind::Crossing || kind == RingKind::Empty) {
                EXPECT_FALSE(filled) << name;
                continue;
            }
            ASSERT_TRUE(filled) << name << (reversed ? " reversed" : "");
            // The earcut triangles made from the unreversed ring serve for both directions,
            // because the region covered is the same. GLU stands first, as its area is the
            // reference.
            EXPECT_TRUE(
                CoversLikeTheJudges(outline, ours, {{"GLU", GluTriangulate(outline).corners}, {"earcut", earcut[r]}}))
                << name << (reversed ? " reversed" : "");
        }
    }
    // The data holds rings of every kind.
    EXPECT_GE(counts[RingKind::Simple], 340);
    // Lower bounds keep the test from passing with hardly any rings of a kind, should the data or
    // the classification change.
    EXPECT_GE(counts[RingKind::Touching], 12);
    EXPECT_GE(counts[RingKind::Crossing], 3);
    std::cout << counts[RingKind::Simple] << " simple, " << counts[RingKind::Touching] << " touching, "
              << counts[RingKind::Crossing] << " crossing, " << counts[RingKind::Empty] << " empty rings\n";
}

TEST(TriangulationTest, OutlinesThatTouchThemselvesAreFilled)
{
    const PolygonCase cases[] = {
        // Two squares meeting at a corner, and three around one point.
        {"corner to corner", Ground({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}})},
        {"three lobes",
         Ground({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {10, 20}, {5, 5}, {0, 20}, {-10, 10}, {5, 5}, {-10, 0}})},
        // A notch whose tip touches the opposite wall, and one whose tip is a corner of the outline.
        {"notch touching a wall", Ground({{0, 0}, {20, 0}, {20, 10}, {12, 10}, {10, 0}, {8, 10}, {0, 10}})},
        {"notch touching a corner", Ground({{0, 0}, {10, 0}, {20, -5}, {20, 10}, {14, 10}, {10, 0}, {6, 10}, {0, 10}})},
        // A spike out and back along one line, and a wall gone over twice.
        {"spike", Ground({{0, 0}, {10, 0}, {10, 10}, {10, 20}, {10, 10}, {0, 10}})},
        {"slit", Ground({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {6, 10}, {0, 10}})},
    };
    for (const PolygonCase& c : cases) {
        // Checks the table itself first, so an outline entered wrongly is reported as such and not
        // as a triangulation error. The first entry, for example, has odd and signed areas of 200
        // and nothing gone round twice.
        ASSERT_EQ(Classify(c.outline), RingKind::Touching) << c.name;
        for (bool reversed : {false, true}) {
            const Vec3List outline = reversed ? Reversed(c.outline) : c.outline;
            Vec3List ours;
            ASSERT_TRUE(TriangulatePolygon(outline, Vec3(0, 1, 0), ours)) << c.name;
            EXPECT_TRUE(CoversLikeTheJudges(outline, ours, {{"GLU", GluTriangulate(outline).corners}}))
                << c.name << (reversed ? " reversed" : "");
        }
    }
}

TEST(TriangulationTest, OutlinesThatCrossThemselvesFail)
{
    const PolygonCase cases[] = {
        {"bow tie", Ground({{0, 0}, {10, 10}, {10, 0}, {0, 10}})},
        // Two squares meeting at a corner, the second gone round the other way.
        {"crossing at a point", Ground({{0, 0}, {10, 0}, {10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}, {0, 10}})},
        {"through a wall at a corner", Ground({{0, 0}, {20, 0}, {20, 10}, {10, 0}, {10, -10}, {0, 10}})},
        {"small loop in a wall", Ground({{0, 0}, {10, 0}, {12, 2}, {11, 3}, {10.5f, -1}, {20, 0}, {20, 10}, {0, 10}})},
    };
    for (const PolygonCase& c : cases) {
        // The bow tie shows how the areas give a crossing away: its two halves fill 50 by the odd
        // rule, but they run in opposite directions and their signed area is 0.
        EXPECT_EQ(Classify(c.outline), RingKind::Crossing) << c.name;
        for (bool reversed : {false, true}) {
            Vec3List out;
            EXPECT_FALSE(TriangulatePolygon(reversed ? Reversed(c.outline) : c.outline, Vec3(0, 1, 0), out)) << c.name;
        }
    }
}

TEST(TriangulationTest, ACleanUpThatWouldCrossTheOutlineKeepsItAsItWas)
{
    // The shortcut from (0,0) to (10,0) over the dropped (5,-0.09) would cut through the slot's
    // walls at z = -0.05: the outline is triangulated as given.
    const Vec3List outline = Ground(
        {{0, 0}, {5, -0.09f}, {10, 0}, {10, 10}, {5.1f, 10}, {5.1f, -0.05f}, {4.9f, -0.05f}, {4.9f, 10}, {0, 10}});
    Vec3List ours;
    ASSERT_TRUE(TriangulatePolygon(outline, Vec3(0, 1, 0), ours));
    // All nine points must survive to give seven triangles; with (5,-0.09) dropped there would be
    // at most six. At x = 4.9 the given edge lies at about -0.088, just below the slot's end at
    // -0.05, so the outline as given does not cross itself.
    EXPECT_EQ(ours.Size(), 3 * 7);
    double area = 0.0;
    for (int t = 0; t < ours.Size(); t += 3)
        area += std::fabs(TwiceSignedArea(Vec2(ours[t].x, ours[t].z), Vec2(ours[t + 1].x, ours[t + 1].z),
                                          Vec2(ours[t + 2].x, ours[t + 2].z))) /
                2.0;
    EXPECT_NEAR(area, ShoelaceArea(outline), 1e-4);
    EXPECT_NEAR(area, TrianglesArea(GluTriangulate(outline).corners), 1e-4);
}

TEST(TriangulationTest, ARoundPondKeepsItsArea)
{
    const Vec3List pond = RadialPolygon(200, [](int) { return 10.0; });
    Vec3List ours;
    ASSERT_TRUE(TriangulatePolygon(pond, Vec3(0, 1, 0), ours));
    std::vector<Vec2> corners;
    for (const Vec3& p : ours)
        corners.emplace_back(p.x, p.z);
    // Many small removals can add up on a curve. A 24-sided polygon on this circle strays from it
    // by less than 0.09, within the tolerance, yet holds only about 310.6 of the pond's 314.1, a
    // loss of over one per cent. The limit here is half a per cent.
    EXPECT_NEAR(TrianglesArea(corners), ShoelaceArea(pond), 0.005 * ShoelaceArea(pond));
}

} // namespace
