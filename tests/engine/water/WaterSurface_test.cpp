/*
 * Tests the rippling water: a grid of cells with a height and a velocity, a vertex buffer whose
 * normals follow the heights, and an index strip shared by grids of one size. Build sets the size
 * and has to come first; AddDrop pushes cells down, and Step moves velocity into height, shifts
 * rows with the flow and hands ripples over links to other surfaces. Draw calls Step and queues a
 * render item. Step depends on the global frame number, the running time and the walkthrough flag
 * of the host, so the tests drive these by hand. A NumPy script recomputes the step independently
 * at the end.
 */
#include "engine/water/WaterSurface.h"

#include <cmath>
#include <memory>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "engine/effects/EffectHost.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Texture.h"
#include "support/OutsideJudge.h"
#include "tests/core/DataTestSupport.h"
#include "tests/engine/MeshFixture.h"

namespace {

// Gives the tests a switch for the question that Draw asks before it steps the water.
class WaterHost : public EffectHost
{
public:
    bool IsWaterAnimationStopped() const override { return stopped; }
    bool stopped = false;
};

class WaterSurfaceTest : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        FrameClock::Reset();
        // Water steps only during the walkthrough, so without this flag nearly all the tests here
        // would see a still surface.
        host.walkthrough = true;
        waterHostInstall.Install(&waterHost);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the host installed before comes back while the
        // base fixture still exists.
        waterHostInstall.Restore();
        FrameClock::Reset();
        MeshFixture::TearDown();
    }

    // The next frame, dt seconds later.
    static void NextFrame(float dt)
    {
        // Number and time have to move together: Step does nothing twice in one frame, and nothing
        // until enough time has passed since its last step.
        FrameClock::SetFrameNumber(FrameClock::GetFrameNumber() + 1);
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + dt);
        FrameClock::SetTimeStep(dt);
    }

    // Copies the normals out of the vertex buffer, so the checks see what would be drawn and hold
    // no lock while they compare.
    static std::vector<Vec3> Normals(const WaterSurface& water)
    {
        MeshBufferLock<GfxVertexBuffer> lock(water.VertexBuffer, D3DLOCK_READONLY);
        std::vector<Vec3> normals;
        for (uint32_t i = 0; i < lock.CountOf<MeshVertex>(); ++i)
            normals.push_back(lock.As<MeshVertex>()[i].normal);
        return normals;
    }

    // A flat grid of unit cells in the plane y = 0, normals up.
    static void WriteFlatVertices(WaterSurface& water)
    {
        MeshBufferLock<GfxVertexBuffer> lock(water.VertexBuffer, 0);
        MeshVertex* v = lock.As<MeshVertex>();
        for (int32_t r = 0; r < water.Rows; ++r) {
            // Vertex (r, c) lies at index r * Cols + c with x = c and z = r. Starting from known
            // upright normals, a tilt found later must come from a step.
            for (int32_t c = 0; c < water.Cols; ++c)
                v[r * water.Cols + c] = MeshVertex(Vec3(float(c), 0.0f, float(r)), Vec3(0.0f, 1.0f, 0.0f), 0.0f, 0.0f);
        }
    }

    WaterHost waterHost;
    ScopedInstall<EffectHost> waterHostInstall;
};

TEST_F(WaterSurfaceTest, BuildMakesTheStripBuffersAndStillCells)
{
    WaterSurface water;
    EXPECT_EQ(water.LastFrame, -1);
    EXPECT_EQ(water.SortKey, 9999999.0f);
    water.Build(9, 7, 4.0f, 0.25f, 13);
    // 9 * 7 = 63 vertices. The strip has 6 bands of 18 indices and 2 joining indices between
    // neighbouring bands: 108 + 10 = 118, which is what the formula gives.
    EXPECT_EQ(water.VertexCount, 63u);
    EXPECT_EQ(water.IndexCount, uint32_t((2 * 7 - 2) * 9 + 2 * 7 - 4));
    // No cells until a ripple needs them; then one for each vertex, all still.
    EXPECT_TRUE(water.Cells.empty());
    EXPECT_EQ(water.GetHeight(40), 0.0f);
    // GetCells makes the cells on request, whereas the member Cells shows whether they exist
    // without making them.
    ASSERT_EQ(water.GetCells().size(), 63u);
    for (const WaterCell& cell : water.Cells)
        EXPECT_TRUE(cell.h == 0.0f && cell.v == 0.0f);
    EXPECT_EQ(water.OwnerValue, 4.0f);
    EXPECT_EQ(water.Flow, 0.25f);
    EXPECT_EQ(water.Material.RenderMode, RenderModeWater);
    EXPECT_EQ(water.Material.IsWater, 1);
    EXPECT_FLOAT_EQ(water.Material.Color.a, 0.85f);
    // The strip runs over the whole grid: the first pair is the first column of the first two rows.
    MeshBufferLock<GfxIndexBuffer> lock(water.IndexBuffer, D3DLOCK_READONLY);
    ASSERT_EQ(lock.CountOf<uint16_t>(), water.IndexCount);
    EXPECT_EQ(lock.As<uint16_t>()[0], 0);
    EXPECT_EQ(lock.As<uint16_t>()[1], 9);
    // The strip ends at vertex 62, the last column of the last row, so no band is left out at the
    // end.
    EXPECT_EQ(lock.As<uint16_t>()[water.IndexCount - 1], 62);
}

// The strip over one grid, read back.
std::vector<uint16_t> StripOf(const WaterSurface& water)
{
    MeshBufferLock<GfxIndexBuffer> lock(water.IndexBuffer, D3DLOCK_READONLY);
    // A copy, so the result can still be compared after the lock, or even the surface itself, is
    // gone.
    return std::vector<uint16_t>(lock.As<uint16_t>(), lock.As<uint16_t>() + lock.CountOf<uint16_t>());
}

TEST_F(WaterSurfaceTest, SurfacesOfOneSizeShareOneStripThatOutlivesAnyOfThem)
{
    auto first = std::make_unique<WaterSurface>();
    first->Build(9, 7, 4.0f, 0.0f, 13);
    const std::vector<uint16_t> strip = StripOf(*first);
    ASSERT_EQ(strip.size(), first->IndexCount);
    WaterSurface second;
    second.Build(9, 7, 2.0f, 0.5f, 13);
    WaterSurface wider;
    wider.Build(10, 7, 2.0f, 0.0f, 13);
    WaterSurface turned;
    // 7 by 9 has the same 63 vertices as 9 by 7 but needs another strip, 126 indices instead of
    // 118. The vertex count alone would therefore be too weak a key for sharing.
    turned.Build(7, 9, 2.0f, 0.0f, 13);
    EXPECT_EQ(second.IndexBuffer, first->IndexBuffer);
    EXPECT_NE(wider.IndexBuffer, first->IndexBuffer);
    EXPECT_NE(turned.IndexBuffer, first->IndexBuffer);
    EXPECT_EQ(StripOf(wider).size(), wider.IndexCount);
    EXPECT_EQ(StripOf(turned).size(), turned.IndexCount);
    // The second index is the start of the second row and so equals the column count, here 7.
    EXPECT_EQ(StripOf(turned)[1], 7);
    // Built again at its size, a surface keeps the strip; at another size it takes that size's.
    second.Build(9, 7, 2.0f, 0.5f, 13);
    EXPECT_EQ(second.IndexBuffer, first->IndexBuffer);
    // The surface that built the strip goes first; the other one's reference has to keep the
    // buffer alive.
    first.reset();
    EXPECT_EQ(StripOf(second), strip);
    // This gives up the last use of the 9 by 7 strip, which the block below relies on.
    second.Build(10, 7, 2.0f, 0.0f, 13);
    EXPECT_EQ(second.IndexBuffer, wider.IndexBuffer);
    // With every surface of a size gone, a new one builds the strip anew, the same.
    WaterSurface again;
    again.Build(9, 7, 2.0f, 0.0f, 13);
    // Only the contents are compared, because a newly built buffer may happen to lie at the old
    // address.
    EXPECT_EQ(StripOf(again), strip);
}

TEST_F(WaterSurfaceTest, ASurfaceOnANewDeviceTakesNoStripOfTheOldOne)
{
    // Kept alive through the whole test, so its buffer still occupies its address and the
    // inequality below cannot fail by reuse of memory.
    WaterSurface old;
    old.Build(6, 5, 2.0f, 0.0f, 13);
    const std::vector<uint16_t> strip = StripOf(old);
    ASSERT_FALSE(strip.empty());
    // The old device is let go before its successor is made, as happens when a device is replaced.
    device.reset();
    device = std::make_unique<HeadlessDevice>(true);
    services.KeepDevice(device);
    ASSERT_TRUE(InitDevice());
    WaterSurface fresh;
    fresh.Build(6, 5, 2.0f, 0.0f, 13);
    ASSERT_TRUE(fresh.IndexBuffer);
    EXPECT_NE(fresh.IndexBuffer, old.IndexBuffer);
    GfxRef<GfxDevice> owner;
    // GetDevice hands out a counted reference, which the holder gives back at the end of the test.
    ASSERT_FALSE(GfxFailed(fresh.IndexBuffer->GetDevice(owner.Put())));
    EXPECT_EQ(owner.Get(), CurrentDevice->D3DDevice);
    EXPECT_EQ(StripOf(fresh), strip);
    WaterSurface next;
    // After the change of device, sharing has to work again between surfaces of the new one.
    next.Build(6, 5, 2.0f, 0.0f, 13);
    EXPECT_EQ(next.IndexBuffer, fresh.IndexBuffer);
}

TEST_F(WaterSurfaceTest, CellsAreMadeOnlyWhenARippleNeedsThemAndGoWhenCalmed)
{
    WaterSurface water;
    water.Build(9, 9, 2.0f, 0.0f, 13);
    WriteFlatVertices(water);
    // Out of the walkthrough nothing steps and nothing is made.
    host.walkthrough = false;
    NextFrame(0.1f);
    water.Step();
    EXPECT_TRUE(water.Cells.empty());
    host.walkthrough = true;
    NextFrame(0.1f);
    water.Step();
    // A step that really runs needs the cells, even without a drop: 9 * 9 = 81.
    EXPECT_EQ(water.Cells.size(), 81u);
    water.ClearRipples();
    EXPECT_TRUE(water.Cells.empty());
    // A drop at the border is ignored and makes none; one inside makes them all.
    water.AddDrop(0, 1.0f);
    EXPECT_TRUE(water.Cells.empty());
    water.AddDrop(40, 1.0f);
    ASSERT_EQ(water.Cells.size(), 81u);
    EXPECT_EQ(water.Cells[40].v, -1.0f);
    // A link passes a ripple into a surface that had no cells yet.
    WaterSurface other;
    other.Build(9, 9, 2.0f, 0.0f, 13);
    // The arguments are the other surface, its cell 30 and this surface's own cell 40.
    water.AddEdge(&other, 30, 40);
    // Making a link alone must not allocate cells; only a ripple that passes over it does.
    EXPECT_TRUE(other.Cells.empty());
    NextFrame(0.1f);
    water.Step();
    ASSERT_EQ(other.Cells.size(), 81u);
    // The drop's velocity of -1 is damped by 0.98 and added to the height, and all heights were
    // zero before, so exactly -0.98 arrives.
    EXPECT_NEAR(other.Cells[30].h, -0.98f, 1e-6f);
    // The ripple is moved, not copied; the sending cell is left at zero.
    EXPECT_EQ(water.Cells[40].h, 0.0f);
    // Built again, the water is still and holds no cells.
    water.Build(9, 9, 2.0f, 0.0f, 13);
    EXPECT_TRUE(water.Cells.empty());
    EXPECT_EQ(water.GetHeight(41), 0.0f);
}

TEST_F(WaterSurfaceTest, ADropSpreadsOverItsNeighboursAndOneStepMovesTheCentre)
{
    WaterSurface water;
    water.Build(9, 9, 2.0f, 0.0f, 13);
    WriteFlatVertices(water);
    // Row 4, column 4 gives cell 40, with two or more cells to the border on each side.
    const int centre = 4 * 9 + 4;
    water.AddDrop(centre, 1.0f);
    EXPECT_FLOAT_EQ(water.Cells[centre].v, -1.0f);
    for (int n : {centre - 9, centre + 9, centre - 1, centre + 1})
        EXPECT_FLOAT_EQ(water.Cells[n].v, -0.5f);
    // The four diagonal neighbours get a quarter and the direct ones a half; two cells away
    // nothing arrives.
    for (int n : {centre - 10, centre - 8, centre + 8, centre + 10})
        EXPECT_FLOAT_EQ(water.Cells[n].v, -0.25f);
    EXPECT_FLOAT_EQ(water.Cells[centre - 2].v, 0.0f);

    // 0.04 s is just more than the 1/30 s a step needs, so exactly one step follows.
    NextFrame(0.04f);
    water.Step();
    EXPECT_NEAR(water.GetHeight(centre), -0.98f, 1e-6f);
    const std::vector<Vec3> normals = Normals(water);
    // The x of a normal is the sum of heights on its left minus that on its right. To the right of
    // the centre this is -0.49 - 0.98 = -1.47. To its left only the row above is already new,
    // which gives +0.49, so the test asks for the signs and not for equal sizes.
    EXPECT_LT(normals[centre + 1].x, 0.0f);
    EXPECT_GT(normals[centre - 1].x, 0.0f);
    // The y part stays at 1 and the normal is not scaled to unit length; the slope alone lies in x
    // and z.
    EXPECT_EQ(normals[centre + 1].y, 1.0f);
}

TEST_F(WaterSurfaceTest, DropsOutsideTheInteriorAndBadStrengthsLeaveTheGridStillOrFinite)
{
    WaterSurface water;
    water.Build(9, 9, 2.0f, 0.0f, 13);
    // On a 9 by 9 grid these are the top row (0, 4, 8), the left column (9), the right column
    // (17), the bottom row (72, 80) and numbers outside the grid. A border cell lacks neighbours,
    // so spreading a drop there would reach past the grid.
    for (int cell : {-1, 0, 4, 8, 9, 17, 72, 80, 81, 1000})
        water.AddDrop(cell, 1.0f);
    for (const WaterCell& cell : water.Cells)
        EXPECT_EQ(cell.v, 0.0f);
    water.AddDrop(40, std::numeric_limits<float>::quiet_NaN());
    water.AddDrop(40, std::numeric_limits<float>::infinity());
    for (const WaterCell& cell : water.Cells)
        EXPECT_EQ(cell.v, 0.0f);
    water.AddDrop(40, 1e30f);
    // This strength is close to the largest float, about 3.4e38, so a few sums of neighbours would
    // overflow to infinity if the values were not held in range.
    water.AddDrop(30, -3e38f);
    for (int i = 0; i < 300; ++i) {
        NextFrame(0.05f);
        water.Step();
        // The drop is repeated after each step, so that the velocity cannot simply die away
        // through damping during the 300 steps.
        water.AddDrop(40, 1e30f);
    }
    for (const WaterCell& cell : water.Cells) {
        EXPECT_TRUE(std::isfinite(cell.h));
        EXPECT_TRUE(std::isfinite(cell.v));
    }
    for (const Vec3& n : Normals(water))
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.z));
}

TEST_F(WaterSurfaceTest, StillWaterStaysStill)
{
    WaterSurface water;
    // With a flow of 0.5 rows are shifted as well, and moving still rows must not create any
    // motion.
    water.Build(12, 10, 2.0f, 0.5f, 13);
    WriteFlatVertices(water);
    for (int i = 0; i < 50; ++i) {
        NextFrame(0.05f);
        water.Step();
    }
    for (const WaterCell& cell : water.Cells) {
        // The comparison is exact: sums of zeros leave no rounding error, so any other value would
        // come from the step itself.
        EXPECT_EQ(cell.h, 0.0f);
        EXPECT_EQ(cell.v, 0.0f);
    }
    for (const Vec3& n : Normals(water)) {
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.y, 1.0f);
        EXPECT_EQ(n.z, 0.0f);
    }
}

TEST_F(WaterSurfaceTest, StepsOncePerFrameAtMostThirtyTimesASecondAndOnlyInTheWalkthrough)
{
    WaterSurface water;
    water.Build(9, 9, 2.0f, 0.0f, 13);
    water.AddDrop(40, 1.0f);
    NextFrame(0.1f);
    water.Step();
    const float afterFirst = water.GetHeight(40);
    EXPECT_NE(afterFirst, 0.0f);
    // The same frame again, later: nothing.
    FrameClock::SetRunningTime(FrameClock::GetRunningTime() + 0.05f);
    water.Step();
    EXPECT_EQ(water.GetHeight(40), afterFirst);
    // A new frame: the step is due.
    NextFrame(0.0f);
    water.Step();
    const float afterSecond = water.GetHeight(40);
    EXPECT_NE(afterSecond, afterFirst);
    // Within 1/30 s of the last step: nothing; then due again.
    NextFrame(0.02f);
    water.Step();
    EXPECT_EQ(water.GetHeight(40), afterSecond);
    NextFrame(0.02f);
    water.Step();
    EXPECT_NE(water.GetHeight(40), afterSecond);
    // Outside the walkthrough the surface never steps.
    host.walkthrough = false;
    const float before = water.GetHeight(40);
    // The 0.1 s would be ample for a step, so only the walkthrough flag can hold the water still.
    NextFrame(0.1f);
    water.Step();
    EXPECT_EQ(water.GetHeight(40), before);
}

TEST_F(WaterSurfaceTest, FlowShiftsTheRowsOnItsOwnPeriod)
{
    // Flow 0.5: a shift every (1 - 0.5) * 0.1 = 0.05 s; a marker row moves one row per shift.
    WaterSurface water;
    water.Build(5, 40, 2.0f, 0.5f, 13);
    FrameClock::SetRunningTime(1.0f);
    int shifts = 0;
    float lastShift = -1.0f;
    for (int i = 0; i < 100; ++i) {
        NextFrame(0.01f);
        // Each shift sets NextShift anew, so a change of that value serves as the sign that one
        // took place.
        const float before = water.NextShift;
        water.Step();
        if (water.NextShift != before) {
            ++shifts;
            // The next shift is counted from the present frame, not from the moment that was
            // planned; a late frame does not lead to several shifts in a row.
            EXPECT_NEAR(water.NextShift - FrameClock::GetRunningTime(), 0.05f, 1e-5f);
            if (lastShift >= 0.0f)
                EXPECT_GE(FrameClock::GetRunningTime() - lastShift, 0.05f - 1e-4f);
            lastShift = FrameClock::GetRunningTime();
        }
    }
    // One second of steps 1/30 s apart (every 0.04 s at 0.01 s frames): a shift at every step once 0.05 s
    // has passed, so about every second step.
    EXPECT_GE(shifts, 10);
    // Steps come every 0.04 s, so the first one at or after 0.05 s falls at 0.08 s, which makes
    // about 12 shifts in the second. The limits leave room for rounding in the clock.
    EXPECT_LE(shifts, 21);

    WaterSurface still;
    still.Build(5, 40, 2.0f, 0.0f, 13);
    // A known value that must still stand after 50 steps: without flow no shift is ever planned.
    still.NextShift = 0.0f;
    for (int i = 0; i < 50; ++i) {
        NextFrame(0.05f);
        still.Step();
    }
    EXPECT_EQ(still.NextShift, 0.0f);
}

TEST_F(WaterSurfaceTest, AShiftMovesEachInteriorRowDownWithItsVelocity)
{
    WaterSurface water;
    water.Build(4, 6, 2.0f, 0.5f, 13);
    // Heights and velocities by row, in the interior columns only; the simulation is what moves them, so
    // compare with a copy stepped without flow.
    WaterSurface reference;
    reference.Build(4, 6, 2.0f, 0.0f, 13);
    for (int r = 1; r < 5; ++r) {
        for (int c = 1; c < 3; ++c) {
            // Each cell gets its own height, for example 0.21 in row 2, column 1, so a value that
            // lands in the wrong row or column is noticed.
            water.GetCells()[r * 4 + c] = reference.GetCells()[r * 4 + c] = WaterCell{0.1f * r + 0.01f * c, 0.05f * r};
        }
    }
    NextFrame(0.1f);
    water.Step();
    // Both surfaces step in the same frame from the same cells, and they differ only in the shift
    // that follows the simulation.
    reference.Step();
    for (int c = 1; c < 3; ++c) {
        for (int r = 4; r >= 2; --r) {
            // Row r must hold what the reference has in row r - 1, bit for bit, since the shift
            // only copies. The last interior row's own values drop out at the lower end.
            EXPECT_EQ(water.Cells[r * 4 + c].h, reference.Cells[(r - 1) * 4 + c].h) << r << "," << c;
            EXPECT_EQ(water.Cells[r * 4 + c].v, reference.Cells[(r - 1) * 4 + c].v) << r << "," << c;
        }
        // Row 1 takes the border row's (still) values.
        EXPECT_EQ(water.Cells[1 * 4 + c].h, 0.0f);
        EXPECT_EQ(water.Cells[1 * 4 + c].v, 0.0f);
    }
}

TEST_F(WaterSurfaceTest, CellAtKeepsToTheInterior)
{
    WaterSurface water;
    water.Build(10, 8, 2.0f, 0.0f, 13);
    // The box is 20 wide for 10 columns and 16 deep for 8 rows, so each cell covers 2 by 2 units.
    // The point (5.5, 33.9) lies 15.5 and 13.9 from the corner, which gives column 7, row 6 and
    // cell 67.
    const Box box(Vec3(-10.0f, 0.0f, 20.0f), Vec3(10.0f, 5.0f, 36.0f));
    struct Case
    {
        Vec3 point;
        int cell;
    };
    const Case cases[] = {
        {{-10.0f, 0.0f, 20.0f}, -1},        // the minimum corner: column 0
        {{-7.9f, 0.0f, 22.1f}, 1 * 10 + 1}, // cell (1, 1)
        {{9.9f, 0.0f, 30.0f}, -1},          // last column
        {{5.5f, 0.0f, 33.9f}, 6 * 10 + 7},  {{-11.0f, 0.0f, 25.0f}, -1}, {{0.0f, 0.0f, 40.0f}, -1},
        {{std::nanf(""), 0.0f, 25.0f}, -1}, {{1e30f, 0.0f, 25.0f}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + " " + std::to_string(c.point.z));
        EXPECT_EQ(water.CellAt(box, c.point), c.cell);
    }
    // A box without extent would lead to a division by zero when the cell is worked out; the
    // answer is "no cell".
    EXPECT_EQ(water.CellAt(Box(Vec3(0, 0, 0), Vec3(0, 0, 0)), Vec3(0, 0, 0)), -1);
}

TEST_F(WaterSurfaceTest, NearestVertexIsAnInteriorOne)
{
    WaterSurface water;
    water.Build(6, 5, 2.0f, 0.0f, 13);
    WriteFlatVertices(water);
    // The corner vertex 0 lies exactly at the point, but it belongs to the border, so the nearest
    // interior vertex 7 is the answer. A point far outside ends at the opposite interior corner,
    // 22.
    EXPECT_EQ(water.FindNearestVertex(Vec3(0.0f, 0.0f, 0.0f)), 1 * 6 + 1);
    EXPECT_EQ(water.FindNearestVertex(Vec3(3.2f, 1.0f, 2.1f)), 2 * 6 + 3);
    EXPECT_EQ(water.FindNearestVertex(Vec3(100.0f, 0.0f, 100.0f)), 3 * 6 + 4);
    WaterSurface thin;
    // Two columns are both border, so there is no interior vertex to find.
    thin.Build(2, 5, 2.0f, 0.0f, 13);
    EXPECT_EQ(thin.FindNearestVertex(Vec3()), -1);
}

TEST_F(WaterSurfaceTest, EdgesPassRipplesOnAndAreKeptOnce)
{
    WaterSurface a;
    WaterSurface b;
    a.Build(5, 5, 2.0f, 0.0f, 13);
    b.Build(5, 5, 2.0f, 0.0f, 13);
    a.AddEdge(&b, 7, 12);
    a.AddEdge(&b, 7, 13);
    a.AddEdge(&b, 8, 12);
    // The first two calls share the other surface's cell 7, the first and the third share the own
    // cell 12, and two links are kept out of the three calls.
    ASSERT_EQ(a.GetEdges().size(), 2u);
    a.AddDrop(12, 1.0f);
    NextFrame(0.1f);
    a.Step();
    // Height and velocity both leave the linked cell, so the ripple does not go on swinging here
    // as well as in the other surface.
    EXPECT_EQ(a.Cells[12].h, 0.0f);
    EXPECT_EQ(a.Cells[12].v, 0.0f);
    EXPECT_NEAR(b.Cells[7].h, -0.98f, 1e-6f);
    // Calming the water forgets its links too, so they have to be added again afterwards.
    a.ClearRipples();
    EXPECT_TRUE(a.GetEdges().empty());
}

// Links in both directions go when either surface goes or is calmed, so no surface keeps a link to freed water.
TEST_F(WaterSurfaceTest, AFreedOrCalmedSurfaceLeavesNoLinkBehind)
{
    struct Case
    {
        const char* name;
        int ends; // 0 the linked-to surface is freed, 1 the linking one is freed, 2 the linking one is calmed
    };
    for (const Case& c : {Case{"target freed", 0}, Case{"source freed", 1}, Case{"source calmed", 2}}) {
        SCOPED_TRACE(c.name);
        auto stream = std::make_unique<WaterSurface>();
        auto pond = std::make_unique<WaterSurface>();
        // A link to a third surface shows that only the links of the surface that goes are removed
        // and not the whole list.
        WaterSurface third;
        stream->Build(5, 5, 2.0f, 0.0f, 13);
        pond->Build(5, 5, 2.0f, 0.0f, 13);
        third.Build(5, 5, 2.0f, 0.0f, 13);
        stream->AddEdge(pond.get(), 7, 12);
        stream->AddEdge(&third, 6, 11);
        // The second link runs back the other way, so each of the two surfaces has both an
        // outgoing link and an entry for an incoming one.
        pond->AddEdge(stream.get(), 12, 7);
        // Each surface also records who links to it; with this list a surface that goes can find
        // the links that point at it.
        ASSERT_EQ(pond->GetLinkedFrom(), std::vector<WaterSurface*>{stream.get()});
        ASSERT_EQ(stream->GetLinkedFrom(), std::vector<WaterSurface*>{pond.get()});
        if (c.ends == 0) {
            pond.reset();
            ASSERT_EQ(stream->GetEdges().size(), 1u);
            EXPECT_EQ(stream->GetEdges()[0].other, &third);
            EXPECT_TRUE(stream->GetLinkedFrom().empty());
            // A step passes the ripple on to the remaining link only.
            stream->AddDrop(12, 1.0f);
            NextFrame(0.1f);
            stream->Step();
        } else if (c.ends == 1) {
            // Now the linking side goes: both surfaces it pointed at must drop it from their
            // lists, and the pond must lose its own link back.
            stream.reset();
            EXPECT_TRUE(pond->GetEdges().empty());
            EXPECT_TRUE(pond->GetLinkedFrom().empty());
            EXPECT_TRUE(third.GetLinkedFrom().empty());
        } else {
            // Calming removes outgoing links only, as the surface lives on and can still receive
            // ripples.
            stream->ClearRipples();
            EXPECT_TRUE(stream->GetEdges().empty());
            EXPECT_TRUE(pond->GetLinkedFrom().empty());
            EXPECT_TRUE(third.GetLinkedFrom().empty());
            ASSERT_EQ(pond->GetEdges().size(), 1u) << "the pond's own link into the stream stays";
        }
    }
}

TEST_F(WaterSurfaceTest, DrawStepsUnlessTheAnimationIsStoppedAndQueuesItsItem)
{
    WaterSurface water;
    water.Build(9, 9, 2.0f, 0.0f, 13);
    water.SortKey = 12.0f;
    DrawContext context(ViewMatrix(), Matrix::Identity(), ScreenRect{0, 0, 640, 480});
    water.AddDrop(40, 1.0f);
    // While the animation is stopped the water still has to be drawn, so the item is queued
    // although no step runs.
    waterHost.stopped = true;
    NextFrame(0.1f);
    water.Draw(context);
    EXPECT_EQ(water.GetHeight(40), 0.0f);
    ASSERT_EQ(RenderList::Get().items.GetCount(), 1);
    EXPECT_EQ(RenderList::Get().items[0]->sortKey, 12.0f);
    waterHost.stopped = false;
    NextFrame(0.1f);
    water.Draw(context);
    EXPECT_NE(water.GetHeight(40), 0.0f);
    // The first item was not flushed, so the second Draw adds to it and the list holds two.
    EXPECT_EQ(RenderList::Get().items.GetCount(), 2);
    context.FlushRenderItems();
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
}

// The water mirrors the sky's picture of the moment: a time of day chosen after the water was built shows on it at
// the next frame, and the picture it let go is released.
TEST_F(WaterSurfaceTest, EachDrawTakesTheEnvironmentPictureOfTheMoment)
{
    // The pictures are declared before the water and so outlive it, which lets the water give back
    // its reference to a texture that still exists.
    auto morning = std::make_unique<Texture>("morning");
    auto evening = std::make_unique<Texture>("evening");
    host.environment = morning.get();
    WaterSurface water;
    water.Build(9, 9, 2.0f, 0.0f, 13);
    EXPECT_EQ(water.Material.Texture, morning.get());
    // Read after Build, so the water's own reference is included and its release shows as exactly
    // one less.
    const int64_t held = morning->refCount;
    DrawContext context(ViewMatrix(), Matrix::Identity(), ScreenRect{0, 0, 640, 480});
    host.environment = evening.get();
    NextFrame(0.1f);
    water.Draw(context);
    EXPECT_EQ(water.Material.Texture, evening.get());
    EXPECT_EQ(morning->refCount, held - 1);
    // Drawing again with an unchanged picture must keep it in place.
    NextFrame(0.1f);
    water.Draw(context);
    EXPECT_EQ(water.Material.Texture, evening.get());
    // Having no picture is a valid state: the material must drop the old one instead of keeping
    // it.
    host.environment = nullptr;
    NextFrame(0.1f);
    water.Draw(context);
    EXPECT_EQ(water.Material.Texture, nullptr);
    context.FlushRenderItems();
}

// A frame allocates nothing for the queue: the surface lends the same item of its own every frame, and a
// surface that goes while queued takes it back out.
TEST_F(WaterSurfaceTest, TheSurfaceLendsItsOwnRenderItemEveryFrame)
{
    auto water = std::make_unique<WaterSurface>();
    water->Build(9, 9, 2.0f, 0.0f, 13);
    DrawContext context(ViewMatrix(), Matrix::Identity(), ScreenRect{0, 0, 640, 480});
    RenderList& list = RenderList::Get();
    const RenderItem* first = nullptr;
    for (int frame = 0; frame < 3; ++frame) {
        // A new key for each frame proves that the reused item is filled in again and does not
        // keep the values of its first use.
        water->SortKey = static_cast<float>(frame);
        NextFrame(0.1f);
        water->Draw(context);
        ASSERT_EQ(list.items.GetCount(), 1);
        EXPECT_TRUE(list.items[0]->IsLent());
        EXPECT_EQ(list.items[0]->sortKey, static_cast<float>(frame));
        if (frame == 0)
            first = list.items[0];
        EXPECT_EQ(list.items[0], first) << frame;
        context.FlushRenderItems();
        // The item can still be read after the flush because it belongs to the surface; the flush
        // only ends the loan.
        EXPECT_FALSE(first->IsLent());
    }
    water->Draw(context);
    ASSERT_EQ(list.items.GetCount(), 1);
    // The queue holds a plain pointer to an item inside the surface. If it were not taken out
    // here, the next flush would read freed memory.
    water.reset();
    EXPECT_EQ(list.items.GetCount(), 0);
}

// The step written again with NumPy, whole arrays at a time: velocities from the old heights, heights
// advanced, and each normal from the block as the in-place pass sees it (rows above and cells to the left
// new, the rest old).
const char* const kJudge = R"PY(
import sys
import numpy as np
cols, rows, steps = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
drops = np.fromfile('drops.bin', dtype=np.float32).reshape(steps, -1, 2)
got = np.fromfile('states.bin', dtype=np.float32).reshape(steps, rows, cols, 4)
h = np.zeros((rows, cols)); v = np.zeros((rows, cols))
worst = 0.0
for s in range(steps):
    for cell, strength in drops[s]:
        r, c = divmod(int(cell), cols)
        v[r, c] -= strength
        v[r-1, c] -= strength / 2; v[r+1, c] -= strength / 2; v[r, c-1] -= strength / 2; v[r, c+1] -= strength / 2
        for dr in (-1, 1):
            for dc in (-1, 1):
                v[r+dr, c+dc] -= strength / 4
    i = np.s_[1:-1, 1:-1]
    orth = h[:-2, 1:-1] + h[2:, 1:-1] + h[1:-1, :-2] + h[1:-1, 2:]
    diag = h[:-2, :-2] + h[:-2, 2:] + h[2:, :-2] + h[2:, 2:]
    v[i] = 2 * (orth / 6 + diag / 12 - h[i]) + 0.98 * v[i]
    old = h.copy()
    h[i] = h[i] + v[i]
    new = h
    nx = np.zeros((rows, cols)); nz = np.zeros((rows, cols))
    nx[i] = (new[:-2, :-2] + new[1:-1, :-2] + old[2:, :-2]) - (new[:-2, 2:] + old[1:-1, 2:] + old[2:, 2:])
    nz[i] = (new[:-2, :-2] + new[:-2, 1:-1] + new[:-2, 2:]) - (old[2:, :-2] + old[2:, 1:-1] + old[2:, 2:])
    for name, ours, ref in (('h', got[s, ..., 0], h), ('v', got[s, ..., 1], v), ('nx', got[s, 1:-1, 1:-1, 2], nx[i]),
                            ('nz', got[s, 1:-1, 1:-1, 3], nz[i])):
        err = np.max(np.abs(ours - ref))
        worst = max(worst, err)
        if err > 1e-5:
            print('step', s, name, 'differs by', err); sys.exit(1)
print('worst', worst)
)PY";

// Random drops run through the real step and are recorded together with the resulting states, and
// the script above repeats them from the drops alone. The flow is 0 because the script has no row
// shift.
TEST_F(WaterSurfaceTest, StepsAgreeWithANumPyReferenceOverRandomDrops)
{
    if (!OutsideJudge::Has("numpy"))
        GTEST_SKIP() << "python3 with NumPy is not available";
    constexpr int kSize = 33;
    constexpr int kSteps = 40;
    constexpr int kDropsPerStep = 3;
    WaterSurface water;
    water.Build(kSize, kSize, 2.0f, 0.0f, 13);
    WriteFlatVertices(water);
    // The fixed seed repeats the same sequence of drops in each run, so a reported step can be
    // looked at again.
    std::mt19937 random(123);
    // Rows and columns run from 1 to 31, so no drop meets the border, where the water would ignore
    // it but the script would not.
    std::uniform_int_distribution<int> coordinate(1, kSize - 2);
    std::uniform_real_distribution<float> strength(-0.5f, 1.0f);
    std::vector<float> drops;
    std::vector<float> states;
    for (int s = 0; s < kSteps; ++s) {
        for (int d = 0; d < kDropsPerStep; ++d) {
            const int cell = coordinate(random) * kSize + coordinate(random);
            // Drops fall in the first 30 steps; in the last 10 the ripples run freely, so
            // spreading and damping are compared without new input.
            const float amount = s < 30 ? strength(random) : 0.0f;
            water.AddDrop(cell, amount);
            // Each drop is recorded as a pair of cell and strength, zero strengths included,
            // because the script expects three pairs for every step.
            drops.push_back(float(cell));
            drops.push_back(amount);
        }
        // Slightly more than 1/30 s, so that rounding in the running time cannot skip a step and
        // put the two recordings out of line.
        NextFrame(1.0f / 30.0f + 0.001f);
        water.Step();
        const std::vector<Vec3> normals = Normals(water);
        for (int i = 0; i < kSize * kSize; ++i) {
            // Four values per cell in this order match the last axis of the script's array. The y
            // of the normal is left out, as the script does not work it out.
            states.push_back(water.Cells[i].h);
            states.push_back(water.Cells[i].v);
            states.push_back(normals[i].x);
            states.push_back(normals[i].z);
        }
    }
    ScratchFolder folder;
    auto write = [&folder](const char* name, const std::vector<float>& values) {
        std::string bytes(values.size() * sizeof(float), '\0');
        // The floats are written as raw 32-bit values, which is how np.fromfile reads them back.
        std::memcpy(bytes.data(), values.data(), bytes.size());
        folder.Write(name, bytes);
    };
    write("drops.bin", drops);
    write("states.bin", states);
    // The arguments are columns, rows and steps in the order the script reads them. It runs in the
    // scratch folder because it opens both files by bare name.
    const JudgeRun run = OutsideJudge::Run(
        kJudge, {std::to_string(kSize), std::to_string(kSize), std::to_string(kSteps)}, folder.Path());
    // The script ends with an error at the first difference above 1e-5 and prints the step and the
    // quantity, so its output is added to the failure message.
    EXPECT_TRUE(run.Ok()) << run.output << run.errors;
}

} // namespace
