/*
 * Checks the curve, arc and band samplers against points worked out by hand, and the polyline
 * sampler also against SciPy's cubic Hermite splines. A test passes control points, tensions, a
 * closed flag, a transform, a ground mode and a step count, then reads a flat list in which the
 * samples of one segment follow those of the one before. Ground heights come from an installed
 * host, which a SlopedGround object replaces for as long as it lives. The SciPy comparison writes
 * inputs and outputs as JSON to a scratch folder and runs a Python script whose exit status
 * decides the result.
 */
#include "core/geometry/SplineCurves.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/GroundHeightHost.h"
#include "core/math/MathUtil.h"
#include "tests/core/DataTestSupport.h"

namespace {

// Compares component by component, so a failure names the axis that is off. The default tolerance
// suits coordinates of around ten units.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A ground whose height is half the point's x, counting its probes.
class SlopedGround : public GroundHeightHost
{
public:
    // Installs itself and keeps the host that was there, which the destructor puts back. Objects
    // of this class must therefore end in the reverse order of their creation, as locals do.
    SlopedGround() { previous = Install(this); }
    ~SlopedGround() override { Install(previous); }
    // Modes 1 to 3 answer with the slope, so a point at x = 10 gets height 5. For another mode the
    // point's own height comes back, but the probe is still counted.
    float GroundHeight(const Vec3& point, int mode) override
    {
        ++probes;
        lastMode = mode;
        if (mode >= 1 && mode <= 3)
            return point.x * 0.5f;
        return point.y;
    }
    int probes = 0;
    // Stays at -1, a mode no test here passes, until the first probe.
    int lastMode = -1;

private:
    GroundHeightHost* previous = nullptr;
};

// ---- SplinePolyline

TEST(SplinePolylineTest, TwoPointsWithThreeStepsGiveTheEndsAndTheMiddle)
{
    Vec3List out;
    // Three steps sample the one segment at 0, 1/2 and 1, both ends included.
    SplinePolyline(Vec3List{{0, 0, 0}, {10, 0, 0}}, nullptr, out, false, nullptr, 0, 3);
    ASSERT_EQ(out.Size(), 3);
    ExpectNear(out[0], {0, 0, 0});
    ExpectNear(out[1], {5, 0, 0});
    ExpectNear(out[2], {10, 0, 0});
}

TEST(SplinePolylineTest, ThreeOpenPointsWithFourStepsRepeatTheMiddlePoint)
{
    Vec3List out;
    SplinePolyline(Vec3List{{0, 0, 0}, {4, 0, 2}, {8, 1, 0}}, nullptr, out, false, nullptr, 0, 4);
    // Two segments of four samples each. The first ends at index 3 and the second starts at index
    // 4, so the shared control point stands in the list twice.
    ASSERT_EQ(out.Size(), 8);
    ExpectNear(out[0], {0, 0, 0});
    ExpectNear(out[3], {4, 0, 2});
    ExpectNear(out[4], {4, 0, 2});
    ExpectNear(out[7], {8, 1, 0});
}

TEST(SplinePolylineTest, ClosedSquareWithTwoStepsGivesEachCornerAndTheNext)
{
    const Vec3List square{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    Vec3List out;
    // Closing adds a fourth segment from the last corner back to the first, which gives 4 * 2 = 8
    // samples. The modulo below wraps the end of that last segment to corner 0.
    SplinePolyline(square, nullptr, out, true, nullptr, 0, 2);
    ASSERT_EQ(out.Size(), 8);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(out[2 * i], square[i]);
        ExpectNear(out[2 * i + 1], square[(i + 1) % 4]);
    }
}

TEST(SplinePolylineTest, TensionOneEverywhereFollowsTheStraightSegments)
{
    const Vec3List points{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    // A tangent is scaled by one minus the tension, so tension 1 leaves no sideways pull and the
    // samples stay on the straight lines between control points.
    const float tensions[] = {1, 1, 1};
    Vec3List out;
    SplinePolyline(points, tensions, out, false, nullptr, 0, 5);
    ASSERT_EQ(out.Size(), 10);
    // Indices 0 to 4 belong to the segment along x and 5 to 9 to the one along z.
    for (int j = 0; j < 5; ++j) {
        EXPECT_NEAR(out[j].z, 0.0f, 1e-6f) << j; // on the first segment
        EXPECT_NEAR(out[5 + j].x, 10.0f, 1e-6f) << j;
    }
    // Zero tangents at the control points: the spacing is eased, the middle sample is the middle.
    ExpectNear(out[2], {5, 0, 0});
    // With zero tangents the share of the way at s is 3s² - 2s³. At s = 0.25 that is 0.15625, so x
    // is about 1.56, where even spacing would give 2.5.
    EXPECT_LT(out[1].x, 2.5f);
}

TEST(SplinePolylineTest, StepsOfOneGiveTheSegmentStartsAndNoneGiveNothing)
{
    const Vec3List points{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    Vec3List out;
    SplinePolyline(points, nullptr, out, false, nullptr, 0, 1);
    // A single step samples a segment only at its start, so the last control point (10, 0, 10)
    // does not appear.
    ASSERT_EQ(out.Size(), 2);
    ExpectNear(out[1], points[1]);
    // The list still holds two points from the call before, so finding it empty shows that the
    // sampler clears it even when there is nothing to sample.
    SplinePolyline(points, nullptr, out, false, nullptr, 0, 0);
    EXPECT_TRUE(out.Empty());
    SplinePolyline(points, nullptr, out, false, nullptr, 0, -3);
    EXPECT_TRUE(out.Empty());
}

TEST(SplinePolylineTest, LongCurvesTakeTheStepsThatFitTheirBudgetAndShortOnesKeepThemAll)
{
    struct Case
    {
        int segments, steps, budget, expected;
    };
    // The budget is a number of samples shared by the segments: 262144 / 8193 is just under 32 and
    // rounds down to 31. The quotient is raised to at least 2, but the count asked for remains the
    // upper limit, as the last row shows.
    const Case cases[] = {
        {3, 32, 1 << 18, 32},      // an ordinary outline
        {8192, 32, 1 << 18, 32},   // exactly the budget
        {8193, 32, 1 << 18, 31},   // one segment over
        {131072, 32, 1 << 18, 2},  // the closed band of a 65,536-point line
        {1 << 30, 32, 1 << 18, 2}, // never fewer than a segment's ends, and no overflow
        {0, 32, 16, 32},           // nothing to sample
        {10, 1, 4, 1},             // never more than asked
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepsWithinBudget(c.segments, c.steps, c.budget), c.expected) << c.segments;
}

TEST(SplinePolylineTest, TooFewOrBrokenControlPointsGiveNothing)
{
    // Starts with a point in the list, so the checks below also prove that old content is removed
    // on failure.
    Vec3List out{{1, 2, 3}};
    SplinePolyline(Vec3List{}, nullptr, out, true, nullptr, 0, 8);
    EXPECT_TRUE(out.Empty());
    SplinePolyline(Vec3List{{1, 1, 1}}, nullptr, out, false, nullptr, 0, 8);
    EXPECT_TRUE(out.Empty());
    // One component that is not finite is enough to reject the whole curve; NaN is tried on an
    // open one and infinity on a closed one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    SplinePolyline(Vec3List{{0, 0, 0}, {nan, 0, 0}, {5, 0, 5}}, nullptr, out, false, nullptr, 0, 8);
    EXPECT_TRUE(out.Empty());
    SplinePolyline(Vec3List{{0, 0, 0}, {1, inf, 0}, {5, 0, 5}}, nullptr, out, true, nullptr, 0, 8);
    EXPECT_TRUE(out.Empty());
}

TEST(SplinePolylineTest, TheTransformTakesTheControlPoints)
{
    Matrix move;
    move.SetTranslationXYZ(100, 0, 50);
    Vec3List out;
    // The middle sample (5, 0, 0) moves by (100, 0, 50) to (105, 0, 50).
    SplinePolyline(Vec3List{{0, 0, 0}, {10, 0, 0}}, nullptr, out, false, &move, 0, 3);
    ASSERT_EQ(out.Size(), 3);
    ExpectNear(out[1], {105, 0, 50});
}

TEST(SplinePolylineTest, GroundModesTakeEveryPointsHeightFromTheGround)
{
    SlopedGround ground;
    Vec3List out;
    SplinePolyline(Vec3List{{0, 7, 0}, {10, 7, 0}}, nullptr, out, false, nullptr, 3, 5);
    ASSERT_EQ(out.Size(), 5);
    // One probe for each output point: the ground is asked about samples, not just about the two
    // control points.
    EXPECT_EQ(ground.probes, 5);
    EXPECT_EQ(ground.lastMode, 3);
    for (const Vec3& p : out)
        EXPECT_NEAR(p.y, p.x * 0.5f, 1e-6f);
    // The counter is reset so that the next check sees the mode 0 call alone, which must leave the
    // ground unasked and keep the height of 7.
    ground.probes = 0;
    SplinePolyline(Vec3List{{0, 7, 0}, {10, 7, 0}}, nullptr, out, false, nullptr, 0, 5);
    EXPECT_EQ(ground.probes, 0);
    EXPECT_FLOAT_EQ(out[2].y, 7.0f);
}

TEST(SplinePolylineTest, WithoutASceneTheGroundModesMissAndOtherModesKeepTheHeight)
{
    Vec3List out;
    // No SlopedGround lives here, so the host that was already installed answers: mode 1 yields
    // height 0 and mode 7 leaves the 7 in place.
    SplinePolyline(Vec3List{{0, 7, 0}, {10, 7, 0}}, nullptr, out, false, nullptr, 1, 3);
    EXPECT_FLOAT_EQ(out[1].y, 0.0f);
    SplinePolyline(Vec3List{{0, 7, 0}, {10, 7, 0}}, nullptr, out, false, nullptr, 7, 3);
    EXPECT_FLOAT_EQ(out[1].y, 7.0f);
}

// ---- The SciPy judge: every sample of SplinePolyline against scipy's CubicHermiteSpline of the
// same segment, the tangents made from the same control points and tensions by the judge itself.

struct JudgeCase
{
    // Goes into the JSON text without escaping, so it must hold no quotes or backslashes.
    std::string name;
    Vec3List points;
    // If not empty, it needs one value for each control point, since the script looks tensions up
    // by point index.
    std::vector<float> tensions; // empty: none
    bool closed;
    int steps;
};

// Nine significant digits let a float survive the trip through text unchanged. Only finite values
// give valid JSON numbers.
std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// Builds an array of [x, y, z] triples, with a comma before each one but the first. An empty list
// gives "[]".
std::string PointsJson(const Vec3List& points)
{
    std::string json = "[";
    for (int i = 0; i < points.Size(); ++i)
        json += (i ? "," : "") + std::string("[") + Number(points[i].x) + "," + Number(points[i].y) + "," +
                Number(points[i].z) + "]";
    return json + "]";
}

// Rebuilds each segment from its two ends and their outer neighbours: closed curves wrap the
// indices, open ones clamp them, so the first point serves as its own predecessor. When tensions
// are given, an open curve's two end tangents are forced to zero by tension 1. The parameter is
// summed in single precision, then the curve is evaluated in double. The exit status is 1 when a
// point count differs or the worst error reaches 1e-5.
constexpr const char* kJudge = R"PY(
import json, sys
import numpy as np
from scipy.interpolate import CubicHermiteSpline

worst = 0.0
for case in json.load(open('cases.json')):
    P = np.array(case['points'], dtype=float)
    n = len(P)
    closed = case['closed']
    steps = case['steps']
    T = case['tensions']
    segments = n if closed else n - 1
    step = np.float32(1) / np.float32(steps - 1) if steps > 1 else np.float32(1)
    expected = []
    for i in range(segments):
        if closed:
            i0, i2, i3 = (i - 1) % n, (i + 1) % n, (i + 2) % n
        else:
            i0, i2, i3 = max(i - 1, 0), min(i + 1, n - 1), min(i + 2, n - 1)
        t1 = t2 = 0.0
        if T:
            t1, t2 = T[i], T[i2]
            if not closed:
                if i == 0: t1 = 1.0
                if i == segments - 1: t2 = 1.0
        d1 = 0.5 * (1 - t1) * (P[i2] - P[i0])
        d2 = 0.5 * (1 - t2) * (P[i3] - P[i])
        curve = CubicHermiteSpline([0.0, 1.0], np.stack([P[i], P[i2]]), np.stack([d1, d2]))
        s = np.float32(0)
        for j in range(steps):
            expected.append(curve(float(s)))
            s = np.float32(s + step)
    got = np.array(case['out'], dtype=float)
    if got.shape != (len(expected), 3):
        print(case['name'], 'has', got.shape, 'points, the judge', len(expected))
        sys.exit(1)
    error = float(np.abs(got - np.array(expected)).max()) if len(expected) else 0.0
    if error >= 1e-5:
        print(case['name'], 'differs by', error)
    worst = max(worst, error)
print('worst', worst)
sys.exit(0 if worst < 1e-5 else 1)
)PY";

TEST(SplinePolylineJudgeTest, AgreesWithScipyCubicHermiteSplines)
{
    std::vector<JudgeCase> cases = {
        {"open-line", {{0, 0, 0}, {4, 0, 0}}, {}, false, 7},
        {"open-bend", {{0, 0, 0}, {4, 1, 0}, {4, 0, 4}, {-2, 2, 3}}, {}, false, 9},
        {"open-bend-tensions", {{0, 0, 0}, {4, 1, 0}, {4, 0, 4}, {-2, 2, 3}}, {0.25f, 0.5f, 0.0f, 0.75f}, false, 9},
        {"closed-square", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, {}, true, 32},
        {"closed-sharp-corner", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, {0, 1, 0, 0.5f}, true, 6},
        {"closed-triangle-steps-2", {{-3, 1, 0}, {3, 0, 1}, {0, -1, 4}}, {}, true, 2},
        {"open-steps-1", {{-3, 1, 0}, {3, 0, 1}, {0, -1, 4}}, {}, false, 1},
    };
    // The fixed seed gives the same curves on each run with the same standard library.
    std::mt19937 random(19);
    std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
    std::uniform_int_distribution<int> tension(0, 4);
    // Varies the settings by index: even cases are closed, steps go from 3 to 36, point counts
    // from 2 to 8, and each third case has no tensions. Case 5, for example, is open with 7 points
    // and 18 steps.
    for (int c = 0; c < 12; ++c) {
        JudgeCase random_case{"random-" + std::to_string(c), {}, {}, c % 2 == 0, 3 + c * 3};
        const int n = 2 + c % 7;
        for (int i = 0; i < n; ++i) {
            // Braced initializers are evaluated from left to right, so x, y and z take their
            // random numbers in a fixed order.
            random_case.points.PushBack({coordinate(random), coordinate(random), coordinate(random)});
            if (c % 3 != 0)
                random_case.tensions.push_back(static_cast<float>(tension(random)) * 0.25f);
        }
        cases.push_back(random_case);
    }

    std::string json = "[";
    for (size_t c = 0; c < cases.size(); ++c) {
        const JudgeCase& k = cases[c];
        Vec3List out;
        SplinePolyline(k.points, k.tensions.empty() ? nullptr : k.tensions.data(), out, k.closed, nullptr, 0, k.steps);
        std::string tensions = "[";
        for (size_t i = 0; i < k.tensions.size(); ++i)
            tensions += (i ? "," : "") + Number(k.tensions[i]);
        tensions += "]";
        // The std::string in the middle turns the additions into concatenation; two plain literals
        // could not be added.
        json += (c ? "," : "") + std::string("{\"name\":\"") + k.name + "\",\"points\":" + PointsJson(k.points) +
                ",\"tensions\":" + tensions + ",\"closed\":" + (k.closed ? "true" : "false") +
                ",\"steps\":" + std::to_string(k.steps) + ",\"out\":" + PointsJson(out) + "}";
    }
    json += "]";

    ScratchFolder folder;
    folder.Write("cases.json", json);
    folder.Write("judge.py", kJudge);
    // Error output goes to judge.out as well, so a Python traceback appears in the failure
    // message. A machine without python3, NumPy or SciPy fails this test; it is not skipped.
    const std::string command = "cd '" + folder.Path() + "' && /usr/bin/python3 judge.py > judge.out 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << folder.Read("judge.out");
}

// ---- CardinalSplinePoint

TEST(CardinalSplinePointTest, EndsAreTheInnerControlPoints)
{
    const Vec3 p0{-1, 0, 2}, p1{0, 1, 0}, p2{3, 2, 1}, p3{5, 0, 0};
    Vec3 out;
    // The curve runs from p1 to p2, while p0 and p3 only shape it. The two tensions must not move
    // the ends.
    CardinalSplinePoint(out, p0, p1, p2, p3, 0.0f, 0.3f, 0.7f);
    ExpectNear(out, p1);
    CardinalSplinePoint(out, p0, p1, p2, p3, 1.0f, 0.3f, 0.7f);
    ExpectNear(out, p2);
}

// ---- SplineArc

TEST(SplineArcTest, FullCircleWithOneStepGivesSixteenEvenPoints)
{
    Vec3List out;
    SplineArc(Vec3(0, 0, 0), out, 0.0f, kTwoPi, 5.0f, 0, 1, false);
    ASSERT_EQ(out.Size(), 16);
    ExpectNear(out[0], {5, 0, 0});
    // Sixteen points lie 22.5 degrees apart, which puts this one at about (4.62, 0, -1.91).
    // Growing angles turn towards negative z.
    ExpectNear(out[1], {5.0f * std::cos(kPi / 8), 0, -5.0f * std::sin(kPi / 8)});
    EXPECT_LT(out[1].z, 0.0f);
    for (const Vec3& p : out)
        EXPECT_NEAR(p.Length(), 5.0f, 1e-5f);
}

TEST(SplineArcTest, HalfCircleWithTwoStepsGivesThirtyPointsEndingOpposite)
{
    Vec3List out;
    SplineArc(Vec3(0, 0, 0), out, 0.0f, kPi, 5.0f, 0, 2, false);
    // Fifteen segments with two samples each. Unlike the full circle, the arc is open and its last
    // sample is the end angle itself.
    ASSERT_EQ(out.Size(), 30);
    ExpectNear(out[0], {5, 0, 0});
    ExpectNear(out[29], {-5, 0, 0}, 1e-5f);
}

TEST(SplineArcTest, ShortestTurnSweepsTwentyDegreesThroughZero)
{
    const float degree = kPi / 180.0f;
    Vec3List out;
    // The last argument asks for the short way from 350 to 10 degrees. The bound below uses 10.5
    // degrees, leaving half a degree for rounding.
    SplineArc(Vec3(1, 2, 3), out, 350.0f * degree, 10.0f * degree, 4.0f, 0, 1, true);
    ASSERT_EQ(out.Size(), 15);
    for (const Vec3& p : out) {
        // Every control point lies within 10 degrees of +x around the centre.
        EXPECT_GT(p.x - 1.0f, 4.0f * std::cos(10.5f * degree));
        EXPECT_FLOAT_EQ(p.y, 2.0f);
    }
    Vec3List longWay;
    SplineArc(Vec3(1, 2, 3), longWay, 350.0f * degree, 10.0f * degree, 4.0f, 0, 1, false);
    ASSERT_EQ(longWay.Size(), 15);
    // The middle of a 340-degree sweep lies near 180 degrees, left of the centre.
    EXPECT_LT(longWay[7].x - 1.0f, 0.0f); // the long way round passes the far side
}

TEST(SplineArcTest, BrokenAnglesGiveNothing)
{
    Vec3List out;
    SplineArc(Vec3(0, 0, 0), out, std::numeric_limits<float>::quiet_NaN(), 1.0f, 5.0f, 0, 4, false);
    EXPECT_TRUE(out.Empty());
}

// ---- SplineBandEdges

TEST(SplineBandEdgesTest, StraightLineGivesEdgesOneHalfWidthToEachSide)
{
    Vec3List first, second;
    // The widths are full widths, so 2 puts each edge one unit from the line. One segment yields
    // 32 samples, and for a line along +x the first edge lies on the +z side.
    SplineBandEdges(first, second, Vec3List{{0, 0, 0}, {10, 0, 0}}, {}, {2, 2}, false, nullptr, 0);
    ASSERT_EQ(first.Size(), 32);
    ASSERT_EQ(second.Size(), 32);
    for (int i = 0; i < 32; ++i) {
        EXPECT_NEAR(first[i].z, 1.0f, 1e-5f) << i;
        EXPECT_NEAR(second[i].z, -1.0f, 1e-5f) << i;
    }
    EXPECT_NEAR(first[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(first[31].x, 10.0f, 1e-5f);
}

TEST(SplineBandEdgesTest, RightAngleCornerMitresAlongTheBisector)
{
    Vec3List first, second;
    // Tension 1 everywhere: the edges pass through their control points, which are the mitres.
    SplineBandEdges(first, second, Vec3List{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, {1, 1, 1}, {2, 2, 2}, false, nullptr,
                    0);
    ASSERT_EQ(first.Size(), 64);
    // The corner's control point is the end of the first segment.
    const Vec3 corner{10, 0, 0};
    // At a right angle the mitre is the half width divided by cos 45 degrees, here √2. Index 31 is
    // the last of the first segment's 32 samples.
    EXPECT_NEAR((first[31] - corner).Length(), std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR((second[31] - corner).Length(), std::sqrt(2.0f), 1e-5f);
    ExpectNear(second[31], {11, 0, -1});
}

TEST(SplineBandEdgesTest, MitresStopAtFourHalfWidthsAndVanishAtAnExactReversal)
{
    Vec3List first, second;
    // A near reversal: the mitre would reach far out.
    SplineBandEdges(first, second, Vec3List{{0, 0, 0}, {10, 0, 0}, {0, 0, 0.2f}}, {1, 1, 1}, {2, 2, 2}, false, nullptr,
                    0);
    ASSERT_EQ(first.Size(), 64);
    // The legs are about 0.02 radians apart, so an unlimited mitre would reach about 100 units.
    // The limit is four half widths, here 4.
    EXPECT_NEAR((first[31] - Vec3(10, 0, 0)).Length(), 4.0f, 1e-4f);
    // An exact reversal: both edges pass through the centre point.
    SplineBandEdges(first, second, Vec3List{{0, 0, 0}, {10, 0, 0}, {0, 0, 0}}, {1, 1, 1}, {2, 2, 2}, false, nullptr, 0);
    ExpectNear(first[31], {10, 0, 0});
    ExpectNear(second[31], {10, 0, 0});
}

TEST(SplineBandEdgesTest, FewerThanTwoPointsGiveEmptyEdges)
{
    // Both lists start filled, to show that they are emptied when no band can be made.
    Vec3List first{{1, 1, 1}}, second{{1, 1, 1}};
    SplineBandEdges(first, second, Vec3List{{0, 0, 0}}, {}, {2}, false, nullptr, 0);
    EXPECT_TRUE(first.Empty());
    EXPECT_TRUE(second.Empty());
}

} // namespace
