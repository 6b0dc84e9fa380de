/*
 * Exercises the Shape outline class through its public calls: point ids, curve sampling, ground
 * heights, sharpness, channels, picking, inserting, deleting and the text format. A typical test
 * fills a Shape with SetPoints, calls Rebuild to derive the curve, then reads points or curve
 * back. Tests that measure in pixels also keep a TopDownView alive, because a Shape takes the
 * current view from the installed source and not from an argument. Text tests run through SaveText
 * and LoadText and mostly compare whole strings. At the end a ShapedObject shows how an Object
 * forwards the same operations to its outline and counts the change notices.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/Object.h"
#include "app/document/objects/Shape.h"
#include "app/document/properties/PropBlob.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "tests/app/document/MemoryText.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

// The corners run around the square from the origin, so index 2 is the corner diagonally opposite
// index 0. Tests rely on this order when they name edges and neighbours by index.
Vec3List Square(float size)
{
    return Vec3List{Vec3(0.0f, 0.0f, 0.0f), Vec3(size, 0.0f, 0.0f), Vec3(size, 0.0f, size), Vec3(0.0f, 0.0f, size)};
}

// A top-down orthographic view of 800 x 600 pixels in which one world unit is one pixel, so pixel distances of
// the pick tests are distances in the ground plane.
class TopDownView : public CurrentViewSource
{
public:
    // Installing in the constructor makes the view current as soon as a local is declared, so a
    // test has to declare one before its first pick.
    TopDownView() { install.Install(this); }
    bool GetState(CurrentViewState& out) override
    {
        // The eye looks straight down the Y axis, so the up vector has to be another axis; an up
        // vector parallel to the line of sight would leave the view without an orientation.
        Matrix::SetLookAt(out.view, Vec3(0.0f, 500.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
        // 300 is half the height in world units: 600 units over 600 pixels. The aspect ratio makes
        // the half width 400, so the world origin falls on pixel (400, 300).
        Matrix::SetOrtho(out.projection, 300.0f, 800.0f / 600.0f, -1000.0f, 1000.0f);
        out.viewRect = ScreenRect(0, 0, 800, 600);
        out.clientRect = out.viewRect;
        return true;
    }

private:
    ScopedInstall<CurrentViewSource> install;
};

// The vertical pick ray through the ground point (x, z).
RayQuery RayDownAt(float x, float z)
{
    // The ray starts 200 above the ground, which is why hit distances in the pick tests are built
    // on 200.
    return RayQuery(Vec3(x, 200.0f, z), Vec3(x, -200.0f, z), RayQuery::kEverything);
}

// The Catmull-Rom point of a span, written out on its own as the judge of the smooth curve.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t)
{
    // At t = 0 the formula gives p1 and at t = 1 it gives p2; p0 and p3 only shape the tangents.
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

std::string SaveText(const Shape& shape, bool relative = false)
{
    MemoryText text;
    shape.Save(text.out, relative);
    return text.Rewind();
}

Shape LoadText(const std::string& content)
{
    MemoryText text;
    text.Read(content);
    Shape shape;
    shape.Load(text.in, false);
    return shape;
}

} // namespace

TEST(ShapeTest, NewPointsCountIdsOnFromOneThousandAndLoadedIdsMoveTheCounterPastTheLargest)
{
    Shape shape;
    // An empty sharpness list and a null id list are both allowed: the ids are then numbered by
    // the shape, here 1000 to 1003.
    shape.SetPoints(Matrix(), Square(10.0f), {}, true, nullptr);
    EXPECT_EQ(shape.GetPointId(0), 1000);
    EXPECT_EQ(shape.GetPointId(3), 1003);
    EXPECT_EQ(shape.GetNextPointId(), 1004);
    EXPECT_EQ(shape.CountSelectedPoints(), 0);

    // The largest id stands in the middle, so a counter taken from the last point would give 1003
    // and not the 1006 expected below.
    const std::vector<int32_t> ids{1000, 1005, 1002};
    Shape loaded;
    loaded.SetPoints(Matrix(), Vec3List{Vec3(0, 0, 0), Vec3(100, 0, 0), Vec3(100, 0, 100)}, {1.0f, 1.0f, 1.0f}, false,
                     &ids);
    // InsertPointAt looks for the cursor on the built curve, so Rebuild has to come first. With
    // mode 0 the second argument is the height given to the points, and -1 adds no channel.
    loaded.Rebuild(0, 0.0f, -1);
    TopDownView view;
    const int index = loaded.InsertPointAt(RayDownAt(50.0f, 0.0f));
    ASSERT_EQ(index, 1);
    EXPECT_EQ(loaded.GetPointId(1), 1006);
    // The point with id 1005 moved from index 1 to 2 while keeping its id: ids identify points
    // across insertions, indices do not.
    EXPECT_EQ(loaded.FindPointId(1005), 2);
    EXPECT_EQ(loaded.FindPointId(4711), -1);
}

TEST(ShapeTest, TheLargestIdLeavesTheCounterThereInsteadOfWrapping)
{
    // 2147483647 is the largest int32_t, so one more than it cannot be represented.
    const std::vector<int32_t> ids{5, 2147483647};
    Shape shape;
    shape.SetPoints(Matrix(), Vec3List{Vec3(0, 0, 0), Vec3(1, 0, 0)}, {}, false, &ids);
    EXPECT_EQ(shape.GetNextPointId(), 2147483647);
}

TEST(ShapeTest, CurveHasThirtyTwoPointsPerSpan)
{
    struct Case
    {
        bool closed;
        int points;
        int expected;
    };
    // A closed outline has as many spans as points, an open one has one fewer: 4 points give 4 *
    // 32 = 128 closed and 3 * 32 = 96 open.
    const Case cases[] = {{true, 4, 128}, {false, 4, 96}, {false, 2, 32}, {true, 3, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "closed " << c.closed << ", " << c.points << " points");
        Vec3List points;
        for (int i = 0; i < c.points; ++i)
            points.PushBack(Vec3(static_cast<float>(i * 10), 0.0f, static_cast<float>((i % 2) * 10)));
        Shape shape;
        shape.SetPoints(Matrix(), points, {}, c.closed, nullptr);
        shape.Rebuild(0, 0.0f, -1);
        EXPECT_EQ(shape.GetCurve().points.Size(), c.expected);
        EXPECT_EQ(shape.GetCurve().closed, c.closed);
    }
}

TEST(ShapeTest, AnOutlineOfThousandsOfPointsTakesFewerSamplesASpanWithinTheBudget)
{
    struct Case
    {
        bool closed;
        int points;
        // The expected values are 131,072 samples (4,096 * 32) divided by the number of spans,
        // rounded down and capped at 32. 131,072 / 4,097 gives 31 and 131,072 / 16,384 gives 8.
        // The open outline of 4,097 points has only 4,096 spans and so keeps 32.
        int perSpan;
    };
    // Up to 4,096 spans keep 32 samples each; beyond, as many as the budget allows, never fewer than the ends.
    const Case cases[] = {{true, 4096, 32}, {true, 4097, 31}, {false, 4097, 32},
                          {true, 16384, 8}, {true, 65536, 2}, {false, 65536, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "closed " << c.closed << ", " << c.points << " points");
        Vec3List points;
        for (int i = 0; i < c.points; ++i) {
            // The points lie on a circle, so neighbours stay distinct even at 65,536 points.
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(c.points);
            points.PushBack(Vec3(1000.0f * std::cos(a), 0.0f, 1000.0f * std::sin(a)));
        }
        Shape shape;
        shape.SetPoints(Matrix(), points, {}, c.closed, nullptr);
        shape.Rebuild(0, 0.0f, -1);
        const int spans = c.closed ? c.points : c.points - 1;
        EXPECT_EQ(shape.GetCurve().samplesPerSegment, c.perSpan);
        // This has to be an ASSERT: the loop below indexes the curve by span * perSpan and would
        // run past its end if the size were wrong.
        ASSERT_EQ(shape.GetCurve().points.Size(), spans * c.perSpan);
        EXPECT_LE(shape.GetCurve().points.Size(), Shape::kCurvePointBudget);
        // Each span starts at its control point.
        for (int i = 0; i < spans; i += 101) {
            // The comparison is exact on purpose, since a span's first sample is the control point
            // itself and not a value near it.
            ASSERT_EQ(shape.GetCurve().points[i * c.perSpan].x, points[i].x) << i;
            ASSERT_EQ(shape.GetCurve().points[i * c.perSpan].z, points[i].z) << i;
        }
    }
}

TEST(ShapeTest, APointInsertedIntoAnOutlineOfThousandsOfPointsGoesIntoTheSpanUnderTheCursor)
{
    TopDownView view;
    // 8,192 points along the parabola z = x^2 / 400: 16 samples a span.
    Vec3List points;
    // The open outline has 8,191 spans, and 131,072 / 8,191 rounds down to 16.
    const int n = 8192;
    for (int i = 0; i < n; ++i) {
        // Neighbouring points are only about 0.03 units apart, far less than a pixel, so many
        // spans lie within picking reach and the nearest one has to be found.
        const float x = -120.0f + 240.0f * static_cast<float>(i) / static_cast<float>(n - 1);
        points.PushBack(Vec3(x, 0.0f, x * x / 400.0f));
    }
    Shape shape;
    shape.SetPoints(Matrix(), points, {}, false, nullptr);
    shape.Rebuild(0, 0.0f, -1);
    ASSERT_EQ(shape.GetCurve().samplesPerSegment, 16);
    for (const float x : {-90.013f, -0.017f, 30.011f, 110.003f}) {
        SCOPED_TRACE(x);
        const int index = shape.InsertPointAt(RayDownAt(x, x * x / 400.0f + 1.0f));
        // The new point must have a neighbour on both sides, or the index - 1 and index + 1 reads
        // below would leave the outline.
        ASSERT_GT(index, 0);
        ASSERT_LT(index, shape.GetNumPoints() - 1);
        const float inserted = shape.GetPoint(index).x;
        // The ray passes 1 unit beside the curve in z, and on a slope m the nearest curve point
        // then shifts in x by about m / (1 + m * m). At x = 110 the slope is 0.55 and the shift
        // about 0.42, hence a tolerance of 0.5 despite the dense points.
        EXPECT_NEAR(inserted, x, 0.5f);
        // x grows strictly along the outline, so a point put into the wrong span would break the
        // order with one of its neighbours.
        EXPECT_LT(shape.GetPoint(index - 1).x, inserted);
        EXPECT_GT(shape.GetPoint(index + 1).x, inserted);
        // The next pick needs a curve that includes the new point. After the second insertion
        // there are 8,193 spans, which brings the samples down to 15 each, so the last two picks
        // also cover a changed sampling.
        shape.Rebuild(0, 0.0f, -1);
    }
}

TEST(ShapeTest, SharpPointsFollowTheControlPolygonAndSmoothOnesACatmullRomCurve)
{
    const Vec3List square = Square(100.0f);
    Shape sharp;
    sharp.SetPoints(Matrix(), square, {1.0f, 1.0f, 1.0f, 1.0f}, true, nullptr);
    sharp.Rebuild(0, 0.0f, -1);
    const Vec3List& sharpCurve = sharp.GetCurve().points;
    ASSERT_EQ(sharpCurve.Size(), 128);
    for (int i = 0; i < 128; ++i) {
        // With 32 samples a span, sample 40 belongs to span 1. The last span runs from corner 3
        // back to corner 0, hence the modulo below.
        const int span = i / 32;
        Vec3 nearest;
        // Only the distance from the edge is checked, so the samples may be spaced along it in any
        // way.
        ClosestPointOnSegment(nearest, sharpCurve[i], square[span], square[(span + 1) % 4]);
        EXPECT_LT((nearest - sharpCurve[i]).Length(), 1e-3f) << "curve point " << i;
    }
    // Four edges of 100, the closing one included.
    EXPECT_NEAR(sharp.GetCurve().length, 400.0f, 1e-2f);

    Shape smooth;
    smooth.SetPoints(Matrix(), square, {}, true, nullptr);
    smooth.Rebuild(0, 0.0f, -1);
    const Vec3List& smoothCurve = smooth.GetCurve().points;
    ASSERT_EQ(smoothCurve.Size(), 128);
    for (int span = 0; span < 4; ++span)
        for (int j = 0; j < 32; ++j) {
            // (span + 3) % 4 is the point before the span, without a negative index. Dividing by
            // 31 makes the 32 samples include both ends, so the last sample of a span coincides
            // with the first of the next.
            const Vec3 expected = CatmullRom(square[(span + 3) % 4], square[span], square[(span + 1) % 4],
                                             square[(span + 2) % 4], static_cast<float>(j) / 31.0f);
            EXPECT_LT((expected - smoothCurve[span * 32 + j]).Length(), 1e-3f) << "span " << span << " at " << j;
        }
}

TEST(ShapeTest, RebuildTakesTheGroundHeightsWithinTheirLimitsAndAddsTheChannel)
{
    // The ground rises ten units per unit of x.
    class RisingGround : public GroundHeightHost
    {
    public:
        float GroundHeight(const Vec3& point, int mode) override
        {
            // For kKeepHeight the host has to hand back the height it was given; the slope applies
            // to the other modes.
            return mode == kKeepHeight ? point.y : point.x * 10.0f;
        }
    } rising;
    ScopedInstall<GroundHeightHost> install(&rising);

    Matrix lifted;
    lifted.SetTranslationXYZ(0.0f, 5.0f, 0.0f);
    Shape shape;
    // On the slope, x = 200 gives 2000 and x = -300 gives -3000, so the last two points go beyond
    // the limits on either side.
    shape.SetPoints(lifted, Vec3List{Vec3(10, 0, 0), Vec3(50, 0, 0), Vec3(200, 0, 0), Vec3(-300, 0, 0)}, {}, false,
                    nullptr);
    shape.SetChannelCount(1);
    const std::vector<float> offsets{1.0f, 2.0f, 3.0f, 4.0f};
    ASSERT_TRUE(shape.SetChannelInfo(0, -10.0f, 10.0f, &offsets, false));

    // The last argument names the channel whose values are added to the heights. The addition
    // follows the limiting, so the third point may end at 1083, above the limit of 1080.
    shape.Rebuild(3, 0.0f, 0);
    // World heights: ground limited to -1080 .. 1080, the channel on top; the local points lie 5 lower.
    const float expected[] = {100.0f + 1.0f, 500.0f + 2.0f, 1080.0f + 3.0f, -1080.0f + 4.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(shape.GetPoint(i).y, expected[i]) << i;
        // Heights are found in world space and stored in local space, so the lift of 5 has to be
        // taken off again.
        EXPECT_FLOAT_EQ(shape.GetLocalPoint(i).y, expected[i] - 5.0f) << i;
    }

    // With mode 0 the earlier heights are replaced, not added to, and with -1 the channel stays
    // out although it still holds its offsets.
    shape.Rebuild(0, 7.0f, -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(shape.GetPoint(i).y, 7.0f) << i;
    for (const Vec3& p : shape.GetCurve().points)
        EXPECT_FLOAT_EQ(p.y, 7.0f);
}

TEST(ShapeTest, SharpnessIsReadAndSetAsAPercentage)
{
    Shape shape;
    shape.SetPoints(Matrix(), Square(10.0f), {}, true, nullptr);
    EXPECT_TRUE(shape.SetSharpness(50.0f));
    EXPECT_FLOAT_EQ(shape.GetPointSharpness(2), 0.5f);
    EXPECT_FLOAT_EQ(shape.GetSharpness(), 50.0f);
    // False stands both for an unchanged value and for a refused one, so a caller cannot tell the
    // two apart by the result.
    EXPECT_FALSE(shape.SetSharpness(50.0f)) << "nothing changes";
    EXPECT_FALSE(shape.SetSharpness(100.5f));
    EXPECT_FALSE(shape.SetSharpness(-1.0f));
    // A NaN fails every ordered comparison, so a check that only asks for less than 0 or more than
    // 100 would let it through.
    EXPECT_FALSE(shape.SetSharpness(std::nanf("")));
    EXPECT_FLOAT_EQ(shape.GetPointSharpness(0), 0.5f);

    shape.SetPointSharpness(1, 0.25f);
    EXPECT_EQ(shape.GetSharpness(), Shape::kMixedValue);
    std::string text;
    PropBlob blob;
    shape.GetSharpnessText(text, &blob);
    EXPECT_EQ(text, "");
    // Differing values have no single number to show, so the text stays empty and the blob carries
    // one float for each of the four points.
    ASSERT_EQ(blob.GetSize(), 4 * sizeof(float));

    // The blob puts the exact values back.
    Shape other;
    other.SetPoints(Matrix(), Square(10.0f), {}, true, nullptr);
    EXPECT_TRUE(other.SetSharpnessText("", &blob));
    EXPECT_FLOAT_EQ(other.GetPointSharpness(1), 0.25f);
    EXPECT_FLOAT_EQ(other.GetPointSharpness(3), 0.5f);
    // Without a blob the text is read as a percentage and given to all the points.
    EXPECT_TRUE(other.SetSharpnessText("100", nullptr));
    other.GetSharpnessText(text, nullptr);
    EXPECT_EQ(text, "100.000000");
}

// An open outline's ends are no corners: a path drawn with sharp ends and smooth corners reads as smooth, its corner
// sharpness shown as a number; with two points the ends are all there is.
TEST(ShapeTest, TheEndsOfAnOpenOutlineCountOnlyWithoutCorners)
{
    struct Case
    {
        std::vector<float> sharpness;
        bool closed;
        float expected;
    };
    // The same four values read 0 when open, where only the two middle points count, and mixed
    // when closed, where 1 and 0 are both corners. In the second row the corners themselves
    // differ, 0.25 against 0.5.
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f, 1.0f}, false, 0.0f},
        {{1.0f, 0.25f, 0.5f, 1.0f}, false, Shape::kMixedValue},
        {{1.0f, 0.0f, 0.0f, 1.0f}, true, Shape::kMixedValue},
        {{1.0f, 1.0f}, false, 100.0f},
        {{1.0f, 0.5f}, false, Shape::kMixedValue},
    };
    for (const Case& c : cases) {
        Shape shape;
        Vec3List points;
        for (size_t i = 0; i < c.sharpness.size(); ++i)
            points.PushBack(Vec3(10.0f * static_cast<float>(i), 0.0f, static_cast<float>(i % 2)));
        shape.SetPoints(Matrix(), points, c.sharpness, c.closed, nullptr);
        EXPECT_EQ(shape.GetSharpness(), c.expected) << c.sharpness.size() << (c.closed ? " closed" : " open");
    }
    Shape path;
    path.SetPoints(Matrix(), Vec3List{Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(20, 0, 5)}, {1.0f, 0.0f, 1.0f}, false,
                   nullptr);
    std::string text;
    path.GetSharpnessText(text, nullptr);
    EXPECT_EQ(text, "0.000000");
}

TEST(ShapeTest, ChannelValuesKeepToTheirRange)
{
    Shape shape;
    shape.SetPoints(Matrix(), Square(10.0f), {}, true, nullptr);
    shape.SetChannelCount(2);
    ASSERT_TRUE(shape.SetChannelInfo(1, -2.0f, 6.0f, nullptr, false));
    // Two channels have the indices 0 and 1, so 2 is refused; setting a channel's range does not
    // create the channel.
    EXPECT_FALSE(shape.SetChannelInfo(2, 0.0f, 1.0f, nullptr, false));
    // A value outside the range is refused rather than clamped, and the upper end, 6, belongs to
    // the range.
    EXPECT_FALSE(shape.SetChannelValue(1, 6.5f));
    EXPECT_TRUE(shape.SetChannelValue(1, 6.0f));
    EXPECT_FLOAT_EQ(shape.GetChannelValue(1), 6.0f);
    EXPECT_FLOAT_EQ(shape.GetChannelValue(0), 0.0f);
    EXPECT_FALSE(shape.SetChannelValue(0, 0.5f)) << "the range 0 .. 0 takes nothing else";
    std::string text;
    shape.GetChannelText(1, text, nullptr);
    EXPECT_EQ(text, "6.000000");
    // A missing channel answers with the same marker as an edit without any point, so the marker
    // must be checked before the result is used as a value.
    EXPECT_EQ(shape.GetChannelValue(5), Shape::kNoEditedPoint);
}

// The shape is not handed a scene, yet what it edits depends on the scene's sub-object mode, so
// these tests need the fixture's scene. The separate name is needed because googletest does not
// allow TEST and TEST_F in one suite.
class ShapeSubObjectTest : public SceneFixture
{
};

TEST_F(ShapeSubObjectTest, OnlySelectedPointsAndSegmentsAreEditedWhilePointsAreEditedOneByOne)
{
    Shape shape;
    shape.SetPoints(Matrix(), Square(10.0f), {0.5f, 0.25f, 0.5f, 0.5f}, false, nullptr);
    shape.SetChannelCount(1);
    shape.SetChannelInfo(0, 0.0f, 10.0f, nullptr, true);
    scene->SetSubObjectMode(true);

    // In sub-object mode an empty selection means that nothing is edited, not that everything is.
    EXPECT_EQ(shape.GetSharpness(), Shape::kNoEditedPoint);
    EXPECT_FALSE(shape.SetSharpness(100.0f));
    EXPECT_FLOAT_EQ(shape.GetPointSharpness(0), 0.5f);
    EXPECT_FLOAT_EQ(shape.GetPointSharpness(1), 0.25f);

    shape.SetPointSelected(2, true);
    shape.SetPointSelected(3, true);
    // Points 2 and 3 both hold 0.5; the 0.25 of the unselected point 1 does not make the result
    // mixed.
    EXPECT_FLOAT_EQ(shape.GetSharpness(), 50.0f);
    EXPECT_TRUE(shape.SetSharpness(0.0f));
    EXPECT_FLOAT_EQ(shape.GetPointSharpness(0), 0.5f);
    // Point 3 is an end of the open outline, and being selected it is written all the same.
    EXPECT_FLOAT_EQ(shape.GetPointSharpness(3), 0.0f);

    // Per segment: only the segment (2, 3) has both ends selected; the open outline's last entry never counts.
    EXPECT_EQ(shape.CountSelectedSegments(), 1);
    EXPECT_TRUE(shape.SetChannelValue(0, 4.0f));
    // A segment's value is stored at the index of its first point, so segment (2, 3) writes entry
    // 2 and leaves entry 3 at 0.
    EXPECT_EQ(shape.GetChannel(0).values, (std::vector<float>{0.0f, 0.0f, 4.0f, 0.0f}));

    scene->SetSubObjectMode(false);
    // Outside the mode the selection no longer limits the result: the corners now hold 0.25 and 0.
    EXPECT_EQ(shape.GetSharpness(), Shape::kMixedValue);
}

TEST(ShapeTest, InsertPointAtInterpolatesTheChannelsAndTakesTheSmallerSharpness)
{
    TopDownView view;
    Shape shape;
    shape.SetPoints(Matrix(), Vec3List{Vec3(0, 0, 0), Vec3(100, 0, 0)}, {0.75f, 0.25f}, false, nullptr);
    shape.SetChannelCount(1);
    const std::vector<float> values{2.0f, 4.0f};
    shape.SetChannelInfo(0, 0.0f, 10.0f, &values, false);
    shape.Rebuild(0, 0.0f, -1);

    // A miss returns -1 and leaves the outline as it was.
    EXPECT_EQ(shape.InsertPointAt(RayDownAt(50.0f, 30.0f)), -1) << "30 pixels off the curve";
    EXPECT_EQ(shape.GetNumPoints(), 2);

    const int index = shape.InsertPointAt(RayDownAt(50.0f, 3.0f));
    ASSERT_EQ(index, 1);
    ASSERT_EQ(shape.GetNumPoints(), 3);
    // Halfway between the channel values 2 and 4.
    EXPECT_NEAR(shape.GetChannel(0).values[1], 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(shape.GetPointSharpness(1), 0.25f);
    // The inserted point becomes the selected one, ready to be edited further.
    EXPECT_TRUE(shape.IsPointSelected(1));
    EXPECT_FALSE(shape.IsPointSelected(0));
    EXPECT_NEAR(shape.GetPoint(1).x, 50.0f, 1e-3f);
    // The point lands on the curve at z = 0, not under the cursor at z = 3.
    EXPECT_NEAR(shape.GetPoint(1).z, 0.0f, 1e-3f);
}

TEST(ShapeTest, DeletingStopsAtTheMinimumAndACopiedPointGoesBackWhole)
{
    Shape shape;
    shape.SetPoints(Matrix(), Square(10.0f), {0.1f, 0.2f, 0.3f, 0.4f}, true, nullptr);
    shape.SetChannelCount(1);
    const std::vector<float> values{1.0f, 2.0f, 3.0f, 4.0f};
    shape.SetChannelInfo(0, 0.0f, 10.0f, &values, false);

    // The caller owns the copy, which stays usable after the point is deleted. An index outside
    // the outline gives null.
    std::unique_ptr<ShapePoint> copy = shape.CopyPoint(2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(shape.CopyPoint(4), nullptr);
    EXPECT_EQ(shape.CopyPoint(-1), nullptr);
    EXPECT_FALSE(shape.DeletePoint(-1));
    EXPECT_TRUE(shape.DeletePoint(2));
    EXPECT_FALSE(shape.DeletePoint(0)) << "a closed outline keeps 3 points";
    EXPECT_EQ(shape.GetNumPoints(), 3);
    EXPECT_EQ(shape.FindPointId(1002), -1);

    // The copy remembers its index, so it can go back to its old place; its id 1002 comes back
    // with it and the counter stays put.
    shape.InsertPoint(copy->index, *copy);
    EXPECT_EQ(shape.GetNumPoints(), 4);
    EXPECT_EQ(*shape.CopyPoint(2), *copy);
    // Inserting selects the point although it was not selected when copied, so selection is no
    // part of what the comparison above looks at.
    EXPECT_TRUE(shape.IsPointSelected(2));
    EXPECT_EQ(shape.GetNextPointId(), 1004) << "inserting a copy takes no new id";
}

TEST(ShapeTest, SetPointWorksInWorldCoordinatesAndReportsARealMove)
{
    Matrix moved;
    moved.SetTranslationXYZ(100.0f, 0.0f, 50.0f);
    Shape shape;
    shape.SetPoints(moved, Square(10.0f), {}, true, nullptr);
    // The local corner (10, 0, 0) plus the translation (100, 0, 50).
    EXPECT_EQ(shape.GetPoint(1), Vec3(110.0f, 0.0f, 50.0f));
    EXPECT_TRUE(shape.SetPoint(1, Vec3(120.0f, 0.0f, 50.0f)));
    EXPECT_EQ(shape.GetLocalPoint(1), Vec3(20.0f, 0.0f, 0.0f));
    // Repeating the same position is no move, and a missing index is refused with the same false.
    EXPECT_FALSE(shape.SetPoint(1, Vec3(120.0f, 0.0f, 50.0f)));
    EXPECT_FALSE(shape.SetPoint(9, Vec3(0.0f, 0.0f, 0.0f)));
}

TEST(ShapeTest, PointsArePickedWithinSixteenPixelsAndTheCurveWithinEight)
{
    TopDownView view;
    Shape shape;
    shape.SetPoints(Matrix(), Vec3List{Vec3(0, 0, 0), Vec3(200, 0, 0)}, {}, false, nullptr);
    shape.Rebuild(0, 0.0f, -1);
    struct Case
    {
        // The offsets sit half a pixel either side of each limit, 7.5 and 8.5 around 8 and 15.5
        // and 16.5 around 16, so a limit that shifts by one pixel fails.
        float offset;
        bool pointHit;
        bool curveHit;
    };
    // Offsets across the outline from the second point (x = 200) and from the middle of the curve (x = 100).
    const Case cases[] = {
        {0.0f, true, true}, {7.5f, true, true}, {8.5f, true, false}, {15.5f, true, false}, {16.5f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        // A query keeps its hit, so each test gets a fresh one; a reused query would carry the
        // earlier result along.
        RayQuery points = RayDownAt(200.0f, c.offset);
        shape.HitTestPoints(points, nullptr);
        EXPECT_EQ(points.HasHit(), c.pointHit);
        if (c.pointHit) {
            EXPECT_EQ(points.hitPart, 1);
            // The distance runs from the ray's start to the picked point, not to the ground under
            // the cursor: at an offset of 15.5 it is about 200.6.
            EXPECT_NEAR(points.hitDistance, std::sqrt(200.0f * 200.0f + c.offset * c.offset), 1e-2f);
        }
        RayQuery curve = RayDownAt(100.0f, c.offset);
        shape.HitTestCurve(curve, nullptr);
        EXPECT_EQ(curve.HasHit(), c.curveHit);
        if (c.curveHit) {
            EXPECT_EQ(curve.hitPart, 0);
        }
    }

    // A segment pick reports both ends; the end point wins.
    std::vector<int> parts;
    // The callback runs at each reported hit and notes hitPart as it stands then, which makes both
    // reports visible although the query keeps only the last.
    RayQuery segments(Vec3(100.0f, 200.0f, 2.0f), Vec3(100.0f, -200.0f, 2.0f), RayQuery::kEverything, {},
                      [&parts](RayQuery& query) { parts.push_back(query.hitPart); });
    shape.HitTestSegments(segments, nullptr);
    EXPECT_EQ(parts, (std::vector<int>{0, 1}));
    EXPECT_EQ(segments.hitPart, 1);
}

TEST(ShapeTest, PointScreenRectangleIsThePointsPixel)
{
    TopDownView view;
    Shape shape;
    shape.SetPoints(Matrix(), Vec3List{Vec3(0, 0, 0), Vec3(10000, 0, 0)}, {}, false, nullptr);
    ScreenRect rect;
    ASSERT_TRUE(shape.GetPointScreenRect(0, &rect));
    // The origin lies in the middle of the 800 x 600 view; one pixel of slack covers the integer
    // halving.
    EXPECT_NEAR((rect.left + rect.right) / 2, 400, 1);
    EXPECT_NEAR((rect.top + rect.bottom) / 2, 300, 1);
    EXPECT_FALSE(shape.GetPointScreenRect(1, &rect)) << "far off the screen";
    EXPECT_FALSE(shape.GetPointScreenRect(2, &rect));
}

TEST(ShapeTest, SavesItsKeysInTheFileFormatsOrderAndLoadsThemBackByteForByte)
{
    Shape shape;
    const std::vector<int32_t> ids{1000, 1007, 1003};
    shape.SetPoints(Matrix(), Vec3List{Vec3(1.5f, 2.0f, -3.25f), Vec3(100.0f, 0.0f, 0.125f), Vec3(0.0f, 0.5f, 64.0f)},
                    {0.5f, 1.0f, 0.0f}, true, &ids);
    shape.SetChannelCount(1);
    const std::vector<float> values{0.25f, -1.5f, 3.0f};
    shape.SetChannelInfo(0, -2.0f, 10.0f, &values, true);

    // A P line holds x, y, z, sharpness and id; D1,0 is the value of point 1 in channel 0.
    // DataInfo ends with the per-segment flag. The counts come first and each point's channel
    // values follow it directly.
    const std::string expected = "Closed=1\n"
                                 "NumData=1\n"
                                 "NumPoints=3\n"
                                 "P0=1.500000,2.000000,-3.250000,0.500000,1000\n"
                                 "D0,0=0.250000\n"
                                 "P1=100.000000,0.000000,0.125000,1.000000,1007\n"
                                 "D1,0=-1.500000\n"
                                 "P2=0.000000,0.500000,64.000000,0.000000,1003\n"
                                 "D2,0=3.000000\n"
                                 "DataInfo0=-2.000000,10.000000,1\n";
    const std::string saved = SaveText(shape);
    EXPECT_EQ(saved, expected);

    Shape loaded = LoadText(saved);
    // Comparing a second save covers every written key at once, without a check for each field.
    EXPECT_EQ(SaveText(loaded), saved);
    EXPECT_EQ(loaded.GetNextPointId(), 1008);
    EXPECT_TRUE(loaded.GetChannel(0).perSegment);
    EXPECT_EQ(loaded.CountSelectedPoints(), 0);
}

TEST(ShapeTest, RoundTripsArbitraryValuesByteForByte)
{
    // Seeded values over the range outlines use, with fractions that do not fit six decimals.
    uint32_t seed = 12345u;
    // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The upper
    // 24 bits fit a float exactly, and the result lies in 0 .. 1 with 1 excluded.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    Vec3List points;
    std::vector<float> sharp;
    for (int i = 0; i < 200; ++i) {
        // C++ leaves the order of the three next() calls open, so the coordinates may differ
        // between compilers. That does no harm, as only two saves of the same data are compared.
        points.PushBack(Vec3(next() * 6000.0f - 500.0f, next() * 20.0f - 10.0f, next() * 0.01f));
        sharp.push_back(next());
    }
    Shape shape;
    shape.SetPoints(Matrix(), points, sharp, false, nullptr);
    shape.SetChannelCount(2);
    const std::string first = SaveText(shape);
    const std::string second = SaveText(LoadText(first));
    // The first save may round to six decimals, so the loaded values can differ from the
    // originals. What must hold is that the rounded text reads and writes back unchanged.
    EXPECT_EQ(second, first);
}

TEST(ShapeTest, RelativeSavingIsAroundTheCurvesCentreAndLoadingPutsItBack)
{
    Matrix moved;
    moved.SetTranslationXYZ(1000.0f, 0.0f, 2000.0f);
    Shape shape;
    shape.SetPoints(moved, Square(100.0f), {1.0f, 1.0f, 1.0f, 1.0f}, true, nullptr);
    // The centre is taken from the curve, which has to exist before a relative save.
    shape.Rebuild(0, 0.0f, -1);
    MemoryText text;
    shape.Save(text.out, true);
    const std::string saved = text.Rewind();
    // The square's centre in world space is (1050, 2050), so its first corner at (1000, 2000) is
    // written as -50, -50.
    EXPECT_NE(saved.find("P0=-50.000000,0.000000,-50.000000,1.000000,1000\n"), std::string::npos) << saved;

    Shape pasted;
    pasted.SetPoints(Matrix(), Vec3List{Vec3(10, 0, 10), Vec3(30, 0, 10), Vec3(30, 0, 30)}, {1, 1, 1}, true, nullptr);
    pasted.Rebuild(0, 0.0f, -1);
    pasted.Load(text.in, true);
    // The old triangle's curve is centred at (20, 20), the middle of its extent and not the
    // average of its corners, so -50 becomes -30 and 50 becomes 70. The centre belongs to the
    // outline being replaced.
    EXPECT_EQ(pasted.GetPoint(0), Vec3(-30.0f, 0.0f, -30.0f));
    EXPECT_EQ(pasted.GetPoint(2), Vec3(70.0f, 0.0f, 70.0f));
}

TEST(ShapeTest, MissingKeysTakeTheirDefaults)
{
    // A point the record does not list is not made: the outline holds the listed ones, in their order.
    const Shape shape = LoadText("Closed=1\nNumData=1\nNumPoints=3\nP0=1,2,3,0.5,1000\nD0,0=7\nP2=4,5,6,1,1002\n"
                                 "D2,0=9\n");
    ASSERT_EQ(shape.GetNumPoints(), 2);
    EXPECT_TRUE(shape.IsClosed());
    ASSERT_EQ(shape.GetChannelCount(), 1);
    EXPECT_EQ(shape.GetPoint(0), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(shape.GetPoint(1), Vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(shape.GetPointId(1), 1002);
    // The values move along with their points: D2,0 ends up at index 1. They are kept although no
    // DataInfo0 line gives a range for them.
    EXPECT_EQ(shape.GetChannel(0).values, (std::vector<float>{7.0f, 9.0f}));
    EXPECT_EQ(shape.GetNextPointId(), 1003);

    // Points as some writers of outlines named them read as the same points.
    const Shape older = LoadText("Closed=0\nNumData=0\nNumPoints=2\nBP0=1,0,2,0,1000\nBP1=3,0,4,0,1001\n");
    ASSERT_EQ(older.GetNumPoints(), 2);
    EXPECT_EQ(older.GetPoint(1), Vec3(3.0f, 0.0f, 4.0f));
    // Saving writes the P names whichever names were read.
    EXPECT_EQ(SaveText(older), "Closed=0\nNumData=0\nNumPoints=2\nP0=1.000000,0.000000,2.000000,0.000000,1000\n"
                               "P1=3.000000,0.000000,4.000000,0.000000,1001\n");

    // Fields that are missing keep theirs; the id is read only after four numbers.
    const Shape partial = LoadText("NumPoints=2\nP0=7,8\nP1=1,2,3,0.5\n");
    EXPECT_FALSE(partial.IsClosed());
    EXPECT_EQ(partial.GetPoint(0), Vec3(7.0f, 8.0f, 0.0f));
    // P1 has four numbers and no fifth field, so its id stays 0 instead of being numbered from
    // 1000.
    EXPECT_EQ(partial.GetPointId(1), 0);
    EXPECT_FLOAT_EQ(partial.GetPointSharpness(1), 0.5f);

    // Numbers that are not finite read 0, so the outline keeps a curve and writes back what it read.
    const Shape odd = LoadText("NumData=1\nNumPoints=2\nP0=nan,inf,-inf,2,7\nD0,0=nan\nP1=1e39,-0,5\n"
                               "DataInfo0=-inf,nan,1\n");
    EXPECT_EQ(odd.GetPoint(0), Vec3(0.0f, 0.0f, 0.0f));
    // 2 is finite and is loaded as it stands, although SetSharpness refuses anything above 100
    // percent.
    EXPECT_FLOAT_EQ(odd.GetPointSharpness(0), 2.0f);
    // 1e39 is beyond the largest float, about 3.4e38, and so counts as not finite.
    EXPECT_EQ(odd.GetPoint(1), Vec3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(odd.GetChannel(0).values[0], 0.0f);
    EXPECT_EQ(odd.GetChannel(0).min, 0.0f);
    EXPECT_EQ(SaveText(LoadText(SaveText(odd))), SaveText(odd));
}

TEST(ShapeTest, CountsFromAFileAreBoundedBeforeAnythingIsSized)
{
    // A count claims points; the outline holds those the record lists, at most kMaxPoints, and never more.
    struct Case
    {
        const char* counts;
        int listed;
        int points;
        int channels;
    };
    // The smaller of claimed and listed points wins: 2147483647 claimed with 3 listed gives 3, and
    // 2 claimed with 5 listed gives 2. A negative count reads as none even when points are listed.
    const Case cases[] = {
        {"NumData=0\nNumPoints=2147483647\n", 3, 3, 0},
        {"NumData=0\nNumPoints=65536\n", 0, 0, 0},
        {"NumData=0\nNumPoints=-5\n", 2, 0, 0},
        {"NumData=2147483647\nNumPoints=3\n", 3, 3, Shape::kMaxChannels},
        {"NumData=-1\nNumPoints=65537\n", 65537, Shape::kMaxPoints, 0},
        {"NumData=16\nNumPoints=65536\n", 0, 0, 16},
        {"NumData=1\nNumPoints=2\n", 5, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.counts) + std::to_string(c.listed) + " listed");
        std::string text = c.counts;
        for (int i = 0; i < c.listed; ++i)
            text += "P" + std::to_string(i) + "=" + std::to_string(i) + ",0,1,1," + std::to_string(1000 + i) + "\n";
        const Shape shape = LoadText(text);
        EXPECT_EQ(shape.GetNumPoints(), c.points);
        EXPECT_EQ(shape.GetChannelCount(), c.channels);
        // Each channel holds exactly one value per point, even where the record lists no D line.
        for (int j = 0; j < shape.GetChannelCount(); ++j)
            EXPECT_EQ(static_cast<int>(shape.GetChannel(j).values.size()), c.points);
        if (c.points > 0) {
            // Each point's x equals its number in the record, so this shows that the first points
            // were kept, in order, when the list was cut.
            EXPECT_EQ(shape.GetPoint(c.points - 1), Vec3(static_cast<float>(c.points - 1), 0.0f, 1.0f));
        }
    }
}

namespace {

// An object whose outline is a Shape: the object's point operations go to it.
class ShapedObject : public Object
{
public:
    ShapedObject() : Object(ObjectHandle()) {}
    // Object reaches the outline through this override, which is what makes its point operations
    // work on the shape.
    Shape* GetShape() override { return &shape; }
    // Counting the calls lets a test tell a notified change from a silent one.
    void OnShapeChanged() override { ++changes; }
    const Box& GetBounds() override { return bounds; }
    Matrix GetTransform() override { return shape.GetTransform(); }
    void SetTransform(const Matrix& transform) override { shape.SetTransform(transform); }

    // Being public, the shape can be filled and rebuilt directly, without going through Object and
    // its notices.
    Shape shape;
    Box bounds;
    int changes = 0;
};

} // namespace

TEST(ShapeTest, AnObjectsPointOperationsGoToItsOutlineAndTellItOfChanges)
{
    ShapedObject object;
    object.shape.SetPoints(Matrix(), Square(100.0f), {1.0f, 1.0f, 1.0f, 1.0f}, true, nullptr);
    object.shape.Rebuild(0, 0.0f, -1);
    EXPECT_EQ(object.GetNumPoints(), 4);
    EXPECT_EQ(object.GetMinPoints(), 3);
    EXPECT_EQ(object.GetPoint(2), Vec3(100.0f, 0.0f, 100.0f));

    // An operation that changes nothing must return false and stay silent, even with notification
    // asked for.
    EXPECT_FALSE(object.SetPoint(2, Vec3(100.0f, 0.0f, 100.0f), true)) << "not moved";
    EXPECT_EQ(object.changes, 0);
    EXPECT_TRUE(object.SetPoint(2, Vec3(120.0f, 0.0f, 100.0f), true));
    EXPECT_EQ(object.changes, 1);
    // The last argument asks for the notice: with false the point still moves but the count stays
    // at 1.
    EXPECT_TRUE(object.SetPoint(2, Vec3(100.0f, 0.0f, 100.0f), false));
    EXPECT_EQ(object.changes, 1);

    object.SetPointSelected(1, true);
    EXPECT_TRUE(object.IsPointSelected(1));
    object.ClearPointSelection();
    EXPECT_FALSE(object.IsPointSelected(1));

    std::unique_ptr<ShapePoint> copy = object.CopyPoint(3);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(object.DeletePoint(3, true));
    // The step from 1 to 2 is the deletion alone, so selecting, clearing and copying in between
    // sent no notice.
    EXPECT_EQ(object.changes, 2);
    EXPECT_FALSE(object.DeletePoint(0, true)) << "three points are the least";
    EXPECT_EQ(object.changes, 2);
    object.InsertPoint(3, *copy, true);
    EXPECT_EQ(object.changes, 3);
    EXPECT_EQ(object.GetNumPoints(), 4);

    TopDownView view;
    // The outline was edited above, and the picks below have to run on a curve that matches it.
    object.shape.Rebuild(0, 0.0f, -1);
    // The middle of the square is 50 pixels from each edge, well beyond picking reach.
    RayQuery miss = RayDownAt(50.0f, 50.0f);
    EXPECT_EQ(object.InsertPointAt(miss, 0), -1);
    EXPECT_EQ(object.changes, 3);
    RayQuery hit = RayDownAt(50.0f, 2.0f);
    EXPECT_EQ(object.InsertPointAt(hit, 0), 1);
    EXPECT_EQ(object.changes, 4);
    ScreenRect rect;
    EXPECT_TRUE(object.GetPointScreenRect(1, rect));
}
