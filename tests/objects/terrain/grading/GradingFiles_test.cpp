// The grading objects in landscape files: save, open and save again give the same file and the same ground; the
// opened landscape shapes its ground (judged from outside by shapely); damaged records give the designed default;
// the landscapes join the landscape fuzz target's seeds.

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"
#include "support/OutsideJudge.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/objects/terrain/grading/GradingFixture.h"

namespace {

enum Kind
{
    kArea = 1,
    kPath = 2,
    kSlope = 4,
};

const Vec3List kPentagon{{800, 0, 900}, {1500, 0, 800}, {1700, 0, 1400}, {1200, 0, 1800}, {700, 0, 1500}};

class GradingFilesTest : public GradingFixture
{
protected:
    // A landscape with the kinds asked for: an area levelled at 24, a strip of width 120 at 10 from z 600 to 1800
    // along x = 2000, a bank of rise 60 over 240 across the lot's far end.
    void Build(int kinds)
    {
        scene->NewDocument();
        Settle();
        if (kinds & kArea) {
            AreaGrader* grader = Make<AreaGrader>(ClassIds::AreaGrader);
            grader->Init(kPentagon, std::vector<float>(5, 1.0f), 100, 24, 20, true);
            Place(grader);
        }
        if (kinds & kPath) {
            PathGrader* grader = Make<PathGrader>(ClassIds::PathGrader);
            grader->Init(Vec3List{{2000, 0, 600}, {2000, 0, 1200}, {2100, 0, 1800}}, {0, 0.5f, 0}, {120, 120, 120},
                         {10, 10, 10});
            Place(grader);
        }
        if (kinds & kSlope) {
            Slope* slope = Make<Slope>(ClassIds::Slope);
            slope->Init(Vec3(1344, 0, 2200), Vec3(1344, 0, 2440), 60);
            Place(slope);
        }
    }
    // The text with the first line of the key after the record of the class given the value.
    static std::string WithKey(std::string text, const std::string& className, const std::string& key,
                               const std::string& value)
    {
        const size_t record = text.find("[Class]=" + className + "\n");
        if (record == std::string::npos)
            return text;
        const size_t at = text.find("\n" + key + "=", record);
        if (at == std::string::npos)
            return text;
        const size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
        return text;
    }
    // The text with each record's own handle (the two lines after its class) left out: an open gives the objects
    // new handles.
    static std::string WithoutOwnHandles(const std::string& text)
    {
        std::istringstream in(text);
        std::string out, line;
        int skip = 0;
        while (std::getline(in, line)) {
            if (skip > 0) {
                --skip;
                continue;
            }
            out += line + "\n";
            if (line.rfind("[Class]=", 0) == 0)
                skip = 2;
        }
        return out;
    }
    int16_t Highest() { return *std::max_element(Ground().Heights().begin(), Ground().Heights().end()); }
};

} // namespace

TEST_F(GradingFilesTest, SaveOpenSaveGivesEqualFilesAndTheSameGround)
{
    for (int kinds : {int{kArea}, int{kPath}, int{kSlope}, kArea | kPath | kSlope}) {
        SCOPED_TRACE(kinds);
        Build(kinds);
        const std::vector<int16_t> ground = Grid();
        EXPECT_FALSE(Flat());
        const std::string text = SaveText();
        ASSERT_TRUE(OpenText(text));
        EXPECT_EQ(Grid(), ground);
        EXPECT_EQ(WithoutOwnHandles(SaveText()), WithoutOwnHandles(text));
    }
}

TEST_F(GradingFilesTest, AnOpenedLandscapeShapesItsGroundAsShapelySeesIt)
{
    if (!OutsideJudge::Has("shapely"))
        GTEST_SKIP() << "python3 with shapely is not available";
    Build(kArea | kPath);
    ASSERT_TRUE(OpenText(SaveText()));
    // Every sample: its world position and height, for the judge.
    std::string folder = (std::filesystem::temp_directory_path() / "brellow-grading-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    {
        std::ofstream out(std::filesystem::path(folder) / "ground.txt");
        const int w = Ground().GetWidth();
        for (int z = 0; z < w; ++z)
            for (int x = 0; x < w; ++x)
                if (const int16_t h = At(x, z); h != 0 || (x % 4 == 0 && z % 4 == 0))
                    out << x * 6 << " " << z * 6 << " " << h << "\n";
    }
    // The level area: 24 units (384) on every sample at least 30 units inside the pentagon; nothing changed
    // farther than its band (D = 120) and the smoothing's reach outside it. The strip: 160 on every sample at least
    // 42 units inside its edges (its bend is smoothed) and away from its ends; nothing beyond its bounds.
    const JudgeRun run = OutsideJudge::Run(R"PY(
import sys
from shapely.geometry import Polygon, LineString, Point
area = Polygon([(800, 900), (1500, 800), (1700, 1400), (1200, 1800), (700, 1500)])
strip = LineString([(2000, 600), (2000, 1200), (2100, 1800)])
inner = area.buffer(-30)
reach = area.buffer(120 + 30)
core = strip.buffer(60 - 42, cap_style=2).difference(Point(2000, 600).buffer(60)).difference(
    Point(2100, 1800).buffer(60))
band = strip.buffer(60 + 120, cap_style=3)
bad = 0
for line in open('ground.txt'):
    x, z, h = (float(v) for v in line.split())
    p = Point(x, z)
    if inner.contains(p) and h != 384:
        bad += 1; print('inside the area', x, z, h)
    elif core.contains(p) and h != 160:
        bad += 1; print('inside the strip', x, z, h)
    elif h != 0 and not reach.contains(p) and not band.contains(p):
        bad += 1; print('outside both', x, z, h)
    if bad > 20:
        break
sys.exit(1 if bad else 0)
)PY",
                                           {}, folder);
    EXPECT_TRUE(run.Ok()) << run.output << run.errors;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(GradingFilesTest, DamagedRecordsGiveTheDesignedDefault)
{
    enum Expect
    {
        kFlat,      // nothing graded
        kSaturated, // graded, the highest sample at the 16-bit limit
        kBounded,   // whatever is graded, the open ends and the file writes itself back
        kNoWrap,    // saturated or nothing graded: no sample wrapped below 0
    };
    struct Case
    {
        int kind;
        const char* className;
        const char* key;
        const char* value;
        Expect expect;
    };
    const Case cases[] = {
        {kArea, "AreaGrader", "NumPoints", "2", kFlat},
        {kArea, "AreaGrader", "NumPoints", "1", kFlat},
        {kArea, "AreaGrader", "NumPoints", "0", kFlat},
        {kArea, "AreaGrader", "NumPoints", "-7", kFlat},
        {kArea, "AreaGrader", "P1", "800.000000,0.000000,900.000000,1.000000,1001", kBounded},
        {kArea, "AreaGrader", "Height", "1000000000", kSaturated},
        {kArea, "AreaGrader", "Height", "-1e30", kBounded},
        {kArea, "AreaGrader", "Height", "nan", kFlat},
        {kArea, "AreaGrader", "Amount", "nan", kFlat},
        {kArea, "AreaGrader", "Amount", "1e30", kBounded},
        {kArea, "AreaGrader", "EdgeSmoothing", "-1e30", kFlat},
        {kArea, "AreaGrader", "EdgeSmoothing", "1e30", kBounded},
        {kArea, "AreaGrader", "EdgeSmoothing", "nan", kBounded},
        {kArea, "AreaGrader", "P2", "1e30,0,1e30,1,1002", kBounded},
        {kArea, "AreaGrader", "Level", "0", kBounded},
        {kPath, "PathGrader", "NumPoints", "1", kFlat},
        {kPath, "PathGrader", "NumPoints", "0", kFlat},
        {kPath, "PathGrader", "NumData", "0", kBounded},
        {kPath, "PathGrader", "D0,1", "1000000000", kNoWrap},
        {kPath, "PathGrader", "D0,0", "1e30", kBounded},
        {kPath, "PathGrader", "D1,0", "0", kBounded},
        {kPath, "PathGrader", "P1", "1e30,0,1e30,0,1001", kBounded},
        {kPath, "PathGrader", "P0", "nan,nan,nan,0,1000", kBounded},
        {kSlope, "Slope", "NumPoints", "1", kFlat},
        {kSlope, "Slope", "NumPoints", "0", kFlat},
        {kSlope, "Slope", "NumData", "0", kFlat},
        {kSlope, "Slope", "NumData", "16", kBounded},
        {kSlope, "Slope", "D1,0", "1000000000", kNoWrap},
        {kSlope, "Slope", "D1,1", "1e30", kBounded},
        {kSlope, "Slope", "P1", "1e30,0,1e30,0,1001", kBounded},
        {kSlope, "Slope", "P0", "1344.000000,0.000000,2200.000000,0.000000,1000", kBounded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.className << " " << c.key << "=" << c.value);
        Build(c.kind);
        const std::string damaged = WithKey(SaveText(), c.className, c.key, c.value);
        ASSERT_NE(damaged.find(std::string(c.key) + "=" + c.value), std::string::npos);
        ASSERT_TRUE(OpenText(damaged));
        ASSERT_EQ(OfClass(c.kind == kArea   ? ClassIds::AreaGrader
                          : c.kind == kPath ? ClassIds::PathGrader
                                            : ClassIds::Slope)
                      .size(),
                  1u);
        switch (c.expect) {
        case kFlat:
            EXPECT_TRUE(Flat());
            break;
        case kSaturated:
            EXPECT_EQ(Highest(), 32767);
            break;
        case kNoWrap:
            EXPECT_GE(*std::min_element(Ground().Heights().begin(), Ground().Heights().end()), 0);
            break;
        case kBounded:
            break;
        }
        const std::string again = SaveText();
        ASSERT_TRUE(OpenText(again));
        EXPECT_EQ(WithoutOwnHandles(SaveText()), WithoutOwnHandles(again));
    }
}

TEST_F(GradingFilesTest, OutlinesOutsideTheTerrainOrInALineAndStripsOfNoWidthGradeNothing)
{
    AreaGrader* outside = Make<AreaGrader>(ClassIds::AreaGrader);
    outside->Init(Vec3List{{4000, 0, 4000}, {4600, 0, 4000}, {4600, 0, 4600}}, {1, 1, 1}, 100, 24, 100, true);
    Place(outside);
    EXPECT_TRUE(Flat()) << "outside";
    AreaGrader* line = Make<AreaGrader>(ClassIds::AreaGrader);
    line->Init(Vec3List{{611, 0, 733}, {1857, 0, 2021}, {1234, 0, 1377}}, {1, 1, 1}, 100, 24, 100, true);
    Place(line);
    EXPECT_TRUE(Flat()) << "three points in a line";
    PathGrader* narrow = Make<PathGrader>(ClassIds::PathGrader);
    narrow->Init(Vec3List{{1200, 0, 600}, {1200, 0, 1800}}, {0, 0}, {0, 0}, {10, 10});
    Place(narrow);
    EXPECT_TRUE(Flat()) << "narrow";
    PathGrader* one = Make<PathGrader>(ClassIds::PathGrader);
    one->Init(Vec3List{{1800, 0, 600}}, {0}, {120}, {10});
    Place(one);
    EXPECT_TRUE(Flat()) << "one";
    PathGrader* same = Make<PathGrader>(ClassIds::PathGrader);
    same->Init(Vec3List{{1800, 0, 600}, {1800, 0, 600}}, {0, 0}, {120, 120}, {10, 10});
    Place(same);
    EXPECT_TRUE(Flat()) << "same";
}

TEST_F(GradingFilesTest, TheLandscapesAreSeedsOfTheLandscapeFuzzTarget)
{
    struct Seed
    {
        const char* name;
        int kinds;
    };
    for (const Seed& seed : {Seed{"grading_area.qdt", kArea}, Seed{"grading_path.qdt", kPath},
                             Seed{"grading_slope.qdt", kSlope}, Seed{"grading_all.qdt", kArea | kPath | kSlope}}) {
        Build(seed.kinds);
        ExpectFuzzSeed("scene_open", seed.name, SaveText());
    }
    Build(kArea | kPath | kSlope);
    std::string damaged = WithKey(SaveText(), "AreaGrader", "Height", "1e30");
    damaged = WithKey(damaged, "PathGrader", "NumPoints", "1");
    damaged = WithKey(damaged, "Slope", "D1,0", "nan");
    ExpectFuzzSeed("scene_open", "grading_damaged.qdt", damaged);
}
