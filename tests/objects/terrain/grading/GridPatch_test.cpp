// The control grid of the height grid on its own: the lattice and its interior, heights and their limits, the
// common height, size changes through the caches and the saved state, picking within 8 pixels, the surface it
// writes, and damaged records.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropBlob.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/ScreenRect.h"
#include "objects/terrain/grading/GridPatch.h"
#include "tests/app/document/MemoryText.h"

namespace {

// A top-down orthographic view in which one world unit is one pixel.
class TopDownView : public CurrentViewSource
{
public:
    // Makes this the view that picking asks for. The installer is a member, so it lives exactly as
    // long as the view object and a test must keep that object in scope while it picks.
    TopDownView() { install.Install(this); }
    bool GetState(CurrentViewState& out) override
    {
        // The view looks straight down, so y cannot serve as its up direction; z is used instead.
        Matrix::SetLookAt(out.view, Vec3(0.0f, 500.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
        // 300 is half the height shown: 600 units over 600 pixels, and 800 over 800 across. This
        // is what lets the tests give pixel distances as world units.
        Matrix::SetOrtho(out.projection, 300.0f, 800.0f / 600.0f, -1000.0f, 1000.0f);
        out.viewRect = ScreenRect(0, 0, 800, 600);
        out.clientRect = out.viewRect;
        return true;
    }

private:
    ScopedInstall<CurrentViewSource> install;
};

// A scene in sub-object mode: the common height asks only the selected points.
class SubObjectScene : public SceneHost
{
public:
    // Takes effect from the point of declaration to the end of the enclosing scope, so a test can
    // check ordinary mode first and declare this later.
    SubObjectScene() { install.Install(this); }
    bool IsSubObjectMode() const override { return true; }

private:
    ScopedInstall<SceneHost> install;
};

// The points are one unit apart until Build is given a real width and depth.
GridPatch Lattice(int nu, int nv)
{
    GridPatch grid;
    grid.InitGrid(nu, nv);
    return grid;
}

std::string SaveText(const GridPatch& grid)
{
    MemoryText text;
    grid.Save(text.out);
    return text.Rewind();
}

// Loads into a fresh grid, so whatever the record leaves out shows the grid's own default.
GridPatch Loaded(const std::string& record)
{
    MemoryText text;
    text.Read(record);
    GridPatch grid;
    grid.Load(text.in);
    return grid;
}

} // namespace

TEST(GridPatchTest, LatticeSizesAreLimitedAndOnlyInteriorPointsCanBeSelected)
{
    struct Case
    {
        int nu, nv;
        int numU, numV, interior;
    };
    // Sizes are brought into 5 to 17 on each axis: 3 and -7 become 5, 40 and 1000000 become 17.
    // The interior leaves out the outer ring, (numU - 2) * (numV - 2), so 5 by 17 has 3 * 15 = 45
    // points.
    const Case cases[] = {{5, 5, 5, 5, 9}, {17, 17, 17, 17, 225}, {3, 40, 5, 17, 45}, {-7, 1000000, 5, 17, 45}};
    for (const Case& c : cases) {
        GridPatch grid = Lattice(c.nu, c.nv);
        EXPECT_EQ(grid.GetNumU(), c.numU);
        EXPECT_EQ(grid.GetNumV(), c.numV);
        EXPECT_EQ(grid.GetNumPoints(), c.numU * c.numV);
        int interior = 0, selected = 0;
        for (int i = 0; i < grid.GetNumPoints(); ++i) {
            interior += grid.IsInterior(i) ? 1 : 0;
            // Tried on border points too, where the call must leave the point unselected.
            grid.SetPointSelected(i, true);
            selected += grid.IsPointSelected(i) ? 1 : 0;
            EXPECT_EQ(grid.IsPointSelected(i), grid.IsInterior(i)) << i;
        }
        EXPECT_EQ(interior, c.interior);
        EXPECT_EQ(selected, c.interior);
        EXPECT_EQ(grid.InteriorCount(), c.interior);
        // Lattice positions centred on 0, one apart.
        EXPECT_EQ(grid.GetPoint(0), Vec3(-(c.numU - 1) * 0.5f, 0.0f, -(c.numV - 1) * 0.5f));
    }
}

TEST(GridPatchTest, PointHeightsAreLimitedAndOnlyTheHeightChanges)
{
    GridPatch grid = Lattice(5, 5);
    // 400 units over 5 points puts them 100 apart. Point 12 is row 2, column 2, the centre.
    grid.Build(Matrix(), 400.0f, 400.0f);
    const Vec3 before = grid.GetPoint(12);
    struct Case
    {
        float asked, kept;
        bool changed;
    };
    // The cases run in order on the same point, and the result tells whether the stored height
    // changed. 900 is cut to 600, while asking for 100 twice changes nothing the second time.
    // -600.0000001f rounds to exactly -600 as a float, so it is no change either.
    const Case cases[] = {{100.0f, 100.0f, true},   {100.0f, 100.0f, false},         {900.0f, 600.0f, true},
                          {-900.0f, -600.0f, true}, {-600.0000001f, -600.0f, false}, {0.0f, 0.0f, true}};
    for (const Case& c : cases) {
        // The asked x and z are moved off the point on purpose; they must be ignored.
        EXPECT_EQ(grid.SetPointHeight(12, Vec3(before.x + 55.0f, c.asked, before.z - 30.0f)), c.changed) << c.asked;
        const Vec3 after = grid.GetPoint(12);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.z, before.z);
        EXPECT_EQ(after.y, c.kept);
    }
    EXPECT_FALSE(grid.SetPointHeight(12, Vec3(0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f)));
    // Index 25 is one past the last point of a 5 by 5 lattice.
    EXPECT_FALSE(grid.SetPointHeight(25, Vec3(0.0f, 5.0f, 0.0f)));
    EXPECT_FALSE(grid.SetPointHeight(-1, Vec3(0.0f, 5.0f, 0.0f)));
}

TEST(GridPatchTest, CommonHeightIsRefusedOutOfRangeAndTellsMixedAndNone)
{
    GridPatch grid = Lattice(5, 5);
    EXPECT_EQ(grid.GetCommonHeight(true), 0.0f);
    // Unlike a single point's height, which is cut to the limit, a common height outside -600 to
    // 600 is refused and nothing changes.
    for (float refused :
         {600.5f, -601.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(grid.SetCommonHeight(refused)) << refused;
    EXPECT_TRUE(grid.SetCommonHeight(600.0f));
    // The same height again is no change, so the answer is false.
    EXPECT_FALSE(grid.SetCommonHeight(600.0f));
    EXPECT_EQ(grid.GetCommonHeight(false), 600.0f);
    // Border points keep 0.
    EXPECT_EQ(grid.GetHeight(0), 0.0f);
    // Point 6 is row 1, column 1, the first interior point. One differing interior height is
    // enough to make the common height mixed.
    grid.SetPointHeight(6, Vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(grid.GetCommonHeight(true), GridPatch::kMixedHeight);
    std::string text;
    PropBlob blob;
    grid.GetHeightText(text, &blob);
    EXPECT_EQ(text, "");
    // The text cannot express mixed heights, so the blob carries one float for each of the 25
    // points, border included.
    EXPECT_EQ(blob.GetSize(), 25u * 4u);

    // From here to the end of the test the scene is in sub-object mode.
    SubObjectScene subObjects;
    // Nothing is selected yet, which is reported apart from mixed heights.
    EXPECT_EQ(grid.GetCommonHeight(false), GridPatch::kNoHeight);
    grid.SetPointSelected(7, true);
    grid.SetPointSelected(8, true);
    EXPECT_EQ(grid.GetCommonHeight(false), 600.0f);
    // Passing true asks about the whole interior whatever the mode, so point 6 with its 5 still
    // makes it mixed; passing false asks about points 7 and 8 alone.
    EXPECT_EQ(grid.GetCommonHeight(true), GridPatch::kMixedHeight);
    // In sub-object mode only the selected points take the height.
    EXPECT_TRUE(grid.SetCommonHeight(-20.0f));
    EXPECT_EQ(grid.GetHeight(7), -20.0f);
    EXPECT_EQ(grid.GetHeight(6), 5.0f);
    // The text follows the selection as well: it shows -20 although other points keep other
    // heights.
    grid.GetHeightText(text, nullptr);
    EXPECT_EQ(text, "-20.000000");
}

TEST(GridPatchTest, WidthPointsNineToFiveToNineKeepsEveryOffset)
{
    GridPatch grid = Lattice(9, 9);
    // The height is column * 10 + row, different for every point, so a value that lands in the
    // wrong place cannot go unnoticed.
    for (int i = 0; i < grid.GetNumPoints(); ++i)
        grid.SetPointHeight(i, Vec3(0.0f, static_cast<float>(i % 9 * 10 + i / 9), 0.0f));
    grid.SetPointSelected(10, true);
    std::vector<float> before;
    for (int i = 0; i < grid.GetNumPoints(); ++i)
        before.push_back(grid.GetHeight(i));
    grid.SetDimensions(5, 9, nullptr);
    EXPECT_EQ(grid.GetNumU(), 5);
    // Point (u, v) moves from index v * 9 + u to v * 5 + u. Heights must follow the column and
    // row, not the index.
    for (int v = 0; v < 9; ++v)
        for (int u = 0; u < 5; ++u)
            EXPECT_EQ(grid.GetHeight(v * 5 + u), before[static_cast<size_t>(v * 9 + u)]) << u << "," << v;
    // Columns 5 to 8 were outside the smaller lattice; growing again must bring back their heights
    // rather than zeros.
    grid.SetDimensions(9, 9, nullptr);
    for (int i = 0; i < grid.GetNumPoints(); ++i)
        EXPECT_EQ(grid.GetHeight(i), before[static_cast<size_t>(i)]) << i;
    // Index 10 is column 1, row 1 at width 9. Its selection survives the round trip along with the
    // heights.
    EXPECT_TRUE(grid.IsPointSelected(10));
}

TEST(GridPatchTest, TheSavedStateUndoesASizeChange)
{
    GridPatch grid = Lattice(7, 6);
    grid.SetPointHeight(8, Vec3(0.0f, 42.0f, 0.0f));
    grid.SetPointSelected(9, true);
    std::string text;
    PropBlob state;
    grid.GetNumUText(text, &state);
    EXPECT_EQ(text, "7");
    // The record is two 4-byte sizes, then 4 bytes of height and 1 byte of selection for each of
    // the 7 * 6 = 42 points: 8 + 210 = 218 bytes.
    EXPECT_EQ(state.GetSize(), 5u * 42u + 8u);
    grid.GetNumVText(text, nullptr);
    EXPECT_EQ(text, "6");

    // The lattice grows and the height changes; the record brings back both.
    grid.SetDimensions(12, 6, nullptr);
    grid.SetPointHeight(8, Vec3(0.0f, -3.0f, 0.0f));
    grid.SetDimensions(7, 6, &state);
    EXPECT_EQ(grid.GetNumU(), 7);
    EXPECT_EQ(grid.GetNumV(), 6);
    EXPECT_EQ(grid.GetHeight(8), 42.0f);
    EXPECT_TRUE(grid.IsPointSelected(9));
    PropBlob again;
    grid.SaveState(again);
    // Saving once more must give the same bytes, which covers all the points and not just the two
    // checked above.
    EXPECT_EQ(again, state);
}

TEST(GridPatchTest, DamagedStateRecordsAreReadOnlyAsFarAsRecordAndLatticeReach)
{
    // Records of the wrong size: short, cut inside the heights, with huge or negative sizes, longer than the
    // lattice. None reads past its bytes or writes past the lattice (AddressSanitizer watches).
    auto record = [](int32_t nu, int32_t nv, size_t floats, size_t bytes, float value) {
        // Everything starts as 1, so any selection bytes in the record claim that their points are
        // selected, border points among them. The sizes and heights are then written over the
        // front.
        std::vector<uint8_t> data(8 + floats * 4 + bytes, 1);
        std::memcpy(data.data(), &nu, 4);
        std::memcpy(data.data() + 4, &nv, 4);
        for (size_t i = 0; i < floats; ++i)
            std::memcpy(data.data() + 8 + 4 * i, &value, 4);
        return PropBlob(data.data(), data.size());
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In order: too short for its own sizes; 3 heights where 25 are due; sizes out of range; the
    // largest lattice with 500 bytes too many; heights that are no numbers; and a complete record
    // that also selects the border.
    const PropBlob records[] = {PropBlob("abc", 3),
                                record(5, 5, 3, 0, 7.0f),
                                record(1 << 30, -5, 2, 0, 7.0f),
                                record(17, 17, 289, 289 + 500, 7.0f),
                                record(5, 5, 25, 0, nan),
                                record(5, 5, 25, 25, 7.0f)};
    for (const PropBlob& blob : records) {
        GridPatch grid = Lattice(9, 9);
        grid.SetDimensions(6, 6, &blob);
        EXPECT_GE(grid.GetNumU(), GridPatch::kMinPoints);
        EXPECT_LE(grid.GetNumU(), GridPatch::kMaxPoints);
        for (int i = 0; i < grid.GetNumPoints(); ++i) {
            // A NaN in the record must not become a height.
            EXPECT_TRUE(std::isfinite(grid.GetHeight(i)));
            if (!grid.IsInterior(i))
                EXPECT_FALSE(grid.IsPointSelected(i));
        }
    }
    // A heights blob shorter or longer than the lattice: only as far as both reach.
    GridPatch grid = Lattice(5, 5);
    // Three floats reach points 0 to 2, so point 2 takes 3 and point 3 keeps 0.
    const float some[3] = {1.0f, 2.0f, 3.0f};
    const PropBlob shortBlob(some, sizeof(some));
    EXPECT_TRUE(grid.SetHeightText("", &shortBlob));
    EXPECT_EQ(grid.GetHeight(2), 3.0f);
    EXPECT_EQ(grid.GetHeight(3), 0.0f);
    const std::vector<float> many(1000, 4.0f);
    const PropBlob longBlob(many.data(), many.size() * sizeof(float));
    EXPECT_TRUE(grid.SetHeightText("", &longBlob));
    // Point 24 is the last corner. A heights blob writes border points as well, and the 975 floats
    // beyond it are dropped.
    EXPECT_EQ(grid.GetHeight(24), 4.0f);
}

TEST(GridPatchTest, SaveWritesEveryPointAndLoadKeepsOnlyTheLatticesHeights)
{
    GridPatch grid = Lattice(5, 6);
    grid.SetPointHeight(6, Vec3(0.0f, 12.5f, 0.0f));
    const std::string text = SaveText(grid);
    // rfind from position 0 compares the start of the text only, which fixes the order of the
    // keys: the sizes and the count come before the points.
    EXPECT_EQ(text.rfind("NumU=5\nNumV=6\nNumPoints=30\nP0=0.000000\n", 0), 0u) << text;
    EXPECT_NE(text.find("P6=12.500000\n"), std::string::npos);
    EXPECT_NE(text.find("P29=0.000000\n"), std::string::npos);
    // Loading and saving again gives the same text, so nothing is lost on the way.
    EXPECT_EQ(SaveText(Loaded(text)), text);

    // A count far beyond the lattice, keys beyond it, sizes out of range, heights that are no numbers.
    std::string many = "NumU=5\r\nNumV=5\r\nNumPoints=400\r\n";
    // Each height equals its index, so a key read into the wrong point would show.
    for (int i = 0; i < 400; ++i)
        many += "P" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    struct Case
    {
        std::string record;
        int numU, numV;
        float p6;
    };
    // In order: the 375 surplus keys are ignored; sizes are limited to 5 and 17 and a negative
    // count reads no points; NaN and infinity become 0 under a huge count; a finite 1e30 is kept,
    // as loading does not apply the limit of 600; and without sizes the lattice is 5 by 5.
    const Case cases[] = {
        {many, 5, 5, 6.0f},
        {"NumU=-2147483648\r\nNumV=2147483647\r\nNumPoints=-5\r\nP0=1\r\n", 5, 17, 0.0f},
        {"NumU=5\r\nNumV=5\r\nNumPoints=2147483647\r\nP6=nan\r\nP7=inf\r\n", 5, 5, 0.0f},
        {"NumU=5\r\nNumV=5\r\nNumPoints=9\r\nP6=1e30\r\n", 5, 5, 1e30f},
        {"NumPoints=25\r\nP0=1\r\nP1=2\r\n", 5, 5, 0.0f},
    };
    for (const Case& c : cases) {
        const GridPatch loaded = Loaded(c.record);
        EXPECT_EQ(loaded.GetNumU(), c.numU);
        EXPECT_EQ(loaded.GetNumV(), c.numV);
        EXPECT_EQ(loaded.GetHeight(6), c.p6);
    }
}

TEST(GridPatchTest, PointsArePickedWithinEightPixelsAndBorderPointsNever)
{
    // Declared first because the 8 pixels are measured in the current view.
    TopDownView view;
    GridPatch grid = Lattice(5, 5);
    grid.Build(Matrix(), 400.0f, 400.0f);
    // Point 12 (the centre) at (0, 0); point 6 at (-100, -100); point 0 (a border corner) at (-200, -200).
    struct Case
    {
        float x, z;
        int part;
    };
    // 7.9 units from the centre hits and 8.1 misses. (-95, -97) is about 5.8 away from point 6.
    // The last two rays go through or within 1 unit of a border point, which is not offered for
    // picking.
    const Case cases[] = {{0.0f, 0.0f, 12},    {7.9f, 0.0f, 12},       {0.0f, -7.5f, 12},  {8.1f, 0.0f, -1},
                          {-95.0f, -97.0f, 6}, {-200.0f, -200.0f, -1}, {-199.0f, 0.0f, -1}};
    for (const Case& c : cases) {
        // The ray drops straight down through (x, z), so its distance from a point in pixels is
        // simply the horizontal distance.
        RayQuery query(Vec3(c.x, 200.0f, c.z), Vec3(c.x, -200.0f, c.z), RayQuery::kEverything);
        grid.HitTestPoints(query, nullptr);
        EXPECT_EQ(query.HasHit() ? query.hitPart : -1, c.part) << c.x << "," << c.z;
    }
    ScreenRect rect;
    EXPECT_TRUE(grid.GetPointScreenRect(12, rect));
    // A border point has no screen rectangle either, matching the picking.
    EXPECT_FALSE(grid.GetPointScreenRect(0, rect));
}

TEST(GridPatchTest, ZeroHeightsWriteAnAllZeroDeltaGrid)
{
    GridPatch grid = Lattice(9, 7);
    grid.Build(Matrix(), 600.0f, 480.0f);
    std::vector<int16_t> deltas(120 * 100, 0);
    // The window starts at cell (-60, -50). With cells of 6 units it runs from -360 to 354 along x
    // and from -300 to 294 along z, so it holds the whole 600 by 480 patch with about ten cells to
    // spare around it.
    grid.Rasterise(deltas.data(), 120, 100, -60, -50, 1.0f / 6.0f);
    for (int16_t d : deltas)
        ASSERT_EQ(d, 0);
}
