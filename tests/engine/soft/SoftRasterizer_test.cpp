#include <algorithm>
#include <array>
#include <string>
#include <vector>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "engine/soft/SoftRasterizer.h"
#include "tests/engine/SoftRasterFixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The sky box mode: plain copy of unit 0, no depth, no colour.
constexpr int32_t kCopyMode = 18;

// Signed distance of a point from the edge a -> b; positive on the inner side
// of a triangle that is clockwise on the screen (y down).
double EdgeDistance(const RasterVertex& a, const RasterVertex& b, double px, double py)
{
    const double e = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
    return e / std::hypot(b.x - a.x, b.y - a.y);
}

double InsideMargin(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, double px, double py)
{
    return std::min({EdgeDistance(a, b, px, py), EdgeDistance(b, c, px, py), EdgeDistance(c, a, px, py)});
}

class SoftRasterizerTest : public SoftRasterFixture
{
protected:
    struct Drawn
    {
        std::vector<uint32_t> color;
        std::vector<uint32_t> depth;
    };

    // The target's colour and depth after the triangles, drawn from the initial contents on the plain rows (fast
    // false) or on the vector rows.
    Drawn DrawTriangles(const std::vector<RasterVertex>& triangles, const std::vector<uint32_t>& initialColor,
                        const std::vector<uint32_t>& initialDepth, bool fast)
    {
        std::copy(initialColor.begin(), initialColor.end(), color.begin());
        std::copy(initialDepth.begin(), initialDepth.end(), depthBlock.begin() + kGuard);
        const bool previous = SetFastRasterRows(fast);
        for (size_t i = 0; i < triangles.size(); i += 3)
            RasterTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
        SetFastRasterRows(previous);
        return {std::vector<uint32_t>(color.begin(), color.end()),
                std::vector<uint32_t>(depthBlock.begin() + kGuard, depthBlock.end() - kGuard)};
    }

    // Puts the three corners in the order the rows draw (counterclockwise in x, y) and adds them to the list.
    static void AddTriangle(std::vector<RasterVertex>& triangles, RasterVertex p[3])
    {
        if ((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y) < 0.0f)
            std::swap(p[1], p[2]);
        triangles.insert(triangles.end(), p, p + 3);
    }
};

// Scan conversion draws exactly the pixels whose centres lie inside the
// triangle: checked against the edge functions on random triangles, leaving
// out centres within a thousandth of a pixel of an edge.
TEST_F(SoftRasterizerTest, CoversExactlyThePixelCentresInsideRandomTriangles)
{
    MakeTarget(48, 40);
    SetSolidTexture(0, kWhite);
    UseSpan(SpanKind::Copy, 0);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> xs(-2.0f, 50.0f);
    std::uniform_real_distribution<float> ys(-2.0f, 42.0f);
    int drawnTriangles = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::fill(color.begin(), color.end(), kBackground);
        RasterVertex a = ScreenAt(std::clamp(xs(random), 0.0f, 48.0f), std::clamp(ys(random), 0.0f, 40.0f));
        RasterVertex b = ScreenAt(std::clamp(xs(random), 0.0f, 48.0f), std::clamp(ys(random), 0.0f, 40.0f));
        RasterVertex c = ScreenAt(std::clamp(xs(random), 0.0f, 48.0f), std::clamp(ys(random), 0.0f, 40.0f));
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area < 0.0f)
            std::swap(b, c);
        if (std::fabs(area) < 0.1f)
            continue;
        RasterTriangle(a, b, c);
        ++drawnTriangles;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const double margin = InsideMargin(a, b, c, x + 0.5, y + 0.5);
                if (margin > 0.001) {
                    ASSERT_EQ(Pixel(x, y), kWhite) << "trial " << trial << " pixel " << x << "," << y;
                } else if (margin < -0.001) {
                    ASSERT_EQ(Pixel(x, y), kBackground) << "trial " << trial << " pixel " << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(drawnTriangles, 250);
}

// Two triangles sharing a diagonal leave no gap along it.
TEST_F(SoftRasterizerTest, TrianglesSharingAnEdgeLeaveNoGap)
{
    MakeTarget(40, 40);
    SetSolidTexture(0, kWhite);
    UseSpan(SpanKind::Copy, 0);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> jitter(-3.0f, 3.0f);
    for (int trial = 0; trial < 100; ++trial) {
        std::fill(color.begin(), color.end(), kBackground);
        // A convex quad, clockwise on the screen, split along p0 -> p2.
        const RasterVertex p0 = ScreenAt(4.0f + jitter(random), 4.0f + jitter(random));
        const RasterVertex p1 = ScreenAt(35.0f + jitter(random), 5.0f + jitter(random));
        const RasterVertex p2 = ScreenAt(34.0f + jitter(random), 35.0f + jitter(random));
        const RasterVertex p3 = ScreenAt(5.0f + jitter(random), 34.0f + jitter(random));
        RasterTriangle(p0, p1, p2);
        RasterTriangle(p0, p2, p3);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                const double cx = x + 0.5;
                const double cy = y + 0.5;
                const double margin = std::min({EdgeDistance(p0, p1, cx, cy), EdgeDistance(p1, p2, cx, cy),
                                                EdgeDistance(p2, p3, cx, cy), EdgeDistance(p3, p0, cx, cy)});
                if (margin > 0.001) {
                    ASSERT_EQ(Pixel(x, y), kWhite) << "trial " << trial << " pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(SoftRasterizerTest, CullsBackFacesAndSlivers)
{
    SetSolidTexture(0, kWhite);
    UseSpan(SpanKind::Copy, 0);
    // Doubled areas: 0 is culled; a sliver of 0.08 is drawn (dropped, the thin triangles of a closed mesh, such
    // as the terrain's seams far off, would leave holes where they cover a pixel centre).
    RasterTriangle(ScreenAt(1, 1), ScreenAt(1, 1), ScreenAt(1, 2));
    EXPECT_EQ(TheRasterState.counters.culled, 1u);
    RasterTriangle(ScreenAt(1, 1), ScreenAt(1.08f, 1), ScreenAt(1, 2));
    EXPECT_EQ(TheRasterState.counters.drawn, 1u);

    // The same triangle in both windings: only the clockwise one is drawn.
    std::fill(color.begin(), color.end(), kBackground);
    RasterTriangle(ScreenAt(2, 2), ScreenAt(2, 12), ScreenAt(12, 2));
    EXPECT_EQ(CountChanged(), 0);
    RasterTriangle(ScreenAt(2, 2), ScreenAt(12, 2), ScreenAt(2, 12));
    EXPECT_GT(CountChanged(), 40);
}

TEST_F(SoftRasterizerTest, ARowWhoseEdgesMeetAtAPixelCentreDrawsThatPixel)
{
    SetSolidTexture(0, kWhite);
    UseSpan(SpanKind::Copy, 0);
    TheRasterState.current = TheRasterState.unit0.levels[0];
    RasterEdge left;
    left.x = 3.5f;
    left.value[AttrW] = 1.0f;
    RasterScanline(left, 3.5f, 2);
    EXPECT_EQ(Pixel(3, 2), kWhite);
    EXPECT_EQ(CountChanged(), 1);
}

TEST_F(SoftRasterizerTest, AStripKeepsOneWindingForAllItsTriangles)
{
    SetSolidTexture(0, kWhite);
    // Six vertices zig-zagging along a band: four triangles facing the viewer.
    std::vector<ModelVertex> band;
    for (int i = 0; i < 3; ++i) {
        const float x = ClipX(2.0f + 6.0f * static_cast<float>(i));
        band.push_back(At(x, ClipY(13.0f)));
        band.push_back(At(x, ClipY(3.0f)));
    }
    DrawModel(kCopyMode, band, {0, 1, 2, 3, 4, 5}, true);
    EXPECT_EQ(TheRasterState.counters.submitted, 4u);
    EXPECT_EQ(TheRasterState.counters.drawn, 4u);
    EXPECT_EQ(TheRasterState.counters.culled, 0u);
    for (uint32_t y = 3; y < 13; ++y)
        for (uint32_t x = 2; x < 14; ++x)
            EXPECT_EQ(Pixel(x, y), kWhite) << x << "," << y;
}

// A triangle crossing the plane of the eye is cut where it crosses the near
// plane (z = 0) and the rest is drawn as a fan.
TEST_F(SoftRasterizerTest, ClipsATriangleCrossingTheEyeAtTheNearPlane)
{
    MakeTarget(64, 64);
    SetSolidTexture(0, kWhite);
    Matrix projection;
    Matrix::SetPerspective(projection, 1.2f, 1.0f, 1.0f, 100.0f);
    TheRasterState.worldViewProj = projection;
    // A ground triangle below the eye reaching behind it.
    DrawModel(kCopyMode, {At(-3.0f, -1.0f, 6.0f), At(3.0f, -1.0f, 6.0f), At(0.0f, -1.0f, -4.0f)}, {0, 1, 2});
    EXPECT_EQ(TheRasterState.counters.clipped, 1u);
    EXPECT_GE(TheRasterState.counters.drawn, 2u); // the cut polygon has four or more corners
    int drawn = 0;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            if (Pixel(x, y) != kWhite)
                continue;
            ++drawn;
            EXPECT_GE(y, h / 2) << "the ground lies below the horizon";
        }
    }
    // The ground fills the bottom rows across the whole width near the eye.
    EXPECT_GT(drawn, 400);
    for (uint32_t x = 20; x < 44; ++x)
        EXPECT_EQ(Pixel(x, h - 1), kWhite) << x;
}

TEST_F(SoftRasterizerTest, ClipPolygonDropsWhatIsOutsideAndKeepsWhatIsInside)
{
    RasterVertex in[3];
    in[0] = {0.0f, 0.0f, -1.0f, 1.0f};
    in[1] = {0.5f, 0.0f, 0.5f, 1.0f};
    in[2] = {0.0f, 0.5f, 0.5f, 1.0f};
    RasterVertex out[20];
    const int n = ClipPolygon(in, 3, kOutNear, out);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i)
        EXPECT_GE(out[i].z, 0.0f);
    // Entirely outside one plane: nothing remains.
    for (RasterVertex& v : in)
        v.x = 5.0f;
    EXPECT_EQ(ClipPolygon(in, 3, kOutRight, out), 0);
}

TEST_F(SoftRasterizerTest, ChoosesTheMipLevelByTexelToPixelArea)
{
    // Four levels of 64, 32, 16 and 8 texels, each of its own colour.
    std::vector<std::vector<uint32_t>> levels;
    std::vector<RasterLevelSource> sources;
    const uint32_t colors[4] = {0xFF000000u, 0xFF000001u, 0xFF000002u, 0xFF000003u};
    for (uint32_t i = 0; i < 4; ++i)
        levels.emplace_back(static_cast<size_t>(64u >> i) * (64u >> i), colors[i]);
    for (uint32_t i = 0; i < 4; ++i)
        sources.push_back({levels[i].data(), 64u >> i, 64u >> i, (64u >> i) * 4});
    SetRasterTexture(0, sources.data(), 4, false);
    UseSpan(SpanKind::Copy, 0);

    // Screen: doubled area 64. Texels: 64 x 64 x (u extent) x (v extent).
    struct Case
    {
        double ratio;
        uint32_t level;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{17, 2}, Case{1000, 3}}) {
        const float uExtent = static_cast<float>(c.ratio * 64.0 / 4096.0);
        SelectMipLevel(ScreenAt(0, 0, 0.5f, 0, 0), ScreenAt(8, 0, 0.5f, uExtent, 0), ScreenAt(0, 8, 0.5f, 0, 1));
        EXPECT_EQ(TheRasterState.current.bits, sources[c.level].bits) << "ratio " << c.ratio;
    }
}

TEST_F(SoftRasterizerTest, NearerPixelsWinWhateverTheDrawOrder)
{
    SetSolidTexture(0, 0xFF0000FFu);
    UseSpan(SpanKind::CopyDepth, 0);
    RasterTriangle(ScreenAt(0, 0, 0.3f), ScreenAt(16, 0, 0.3f), ScreenAt(0, 16, 0.3f));
    SetSolidTexture(0, 0xFFFF0000u);
    UseSpan(SpanKind::CopyDepth, 0);
    RasterTriangle(ScreenAt(0, 0, 0.6f), ScreenAt(16, 0, 0.6f), ScreenAt(0, 16, 0.6f));
    RasterTriangle(ScreenAt(16, 0, 0.1f), ScreenAt(16, 16, 0.1f), ScreenAt(0, 16, 0.1f));
    EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(Pixel(14, 14), 0xFFFF0000u);
    EXPECT_EQ(Depth(2, 2), static_cast<uint32_t>(RasterRound(0.3 * 16777216.0)));
}

TEST_F(SoftRasterizerTest, TexturesArePerspectiveCorrect)
{
    MakeTarget(64, 64);
    // A texture of 64 columns, each texel holding its column number.
    std::vector<uint32_t> columns(64 * 64);
    for (uint32_t i = 0; i < columns.size(); ++i)
        columns[i] = 0xFF000000u | (i % 64);
    SetTexture(0, 64, 64, columns);
    // A wall receding to the right, through a projection that keeps x and y,
    // puts the vertex depth into w and a constant 0.5 into z: the near edge at
    // depth 1 spans x/w = -0.5, the far edge at depth 4 x/w = 0.6.
    Matrix m;
    m._33 = 0.0f;
    m._43 = 0.5f;
    m._34 = 1.0f;
    m._44 = 0.0f;
    TheRasterState.worldViewProj = m;
    // The triangle spans the near edge and a far corner at mid height, so one
    // triangle covers the whole of row 32.
    const std::vector<ModelVertex> wall = {
        At(-0.5f, 0.5f, 1.0f, 0.0f, 0.0f),
        At(2.4f, 0.0f, 4.0f, 1.0f, 0.5f),
        At(-0.5f, -0.5f, 1.0f, 0.0f, 1.0f),
    };
    DrawModel(kCopyMode, wall, {0, 1, 2});
    ASSERT_GT(CountChanged(), 300);
    // The wall point at parameter t (and u = t) lies at x/w =
    // (-0.5 + 2.9 t) / (1 + 3 t); solved for t at each pixel centre of row 32.
    // Coordinates are divided by w at the start of every run of 32 pixels and
    // stepped linearly inside it: exact there, and never going backwards.
    int first = -1;
    int previous = -1;
    int runStarts = 0;
    for (uint32_t x = 0; x < w; ++x) {
        const uint32_t pixel = Pixel(x, 32);
        if (pixel == kBackground)
            continue;
        if (first < 0)
            first = static_cast<int>(x);
        const int got = static_cast<int>(pixel & 0xFFu);
        EXPECT_GE(got, previous) << "column " << x;
        previous = got;
        if ((static_cast<int>(x) - first) % 32 != 0)
            continue;
        const double ndc = (x + 0.5) / 32.0 - 1.0;
        const double t = (ndc + 0.5) / (2.9 - 3.0 * ndc);
        EXPECT_NEAR(got, t * 64.0, 1.0) << "column " << x;
        ++runStarts;
    }
    EXPECT_EQ(runStarts, 2);
}

TEST_F(SoftRasterizerTest, LinesWriteFromTheStartUpToButNotIncludingTheEnd)
{
    RasterVertex a = ScreenAt(2.2f, 3.4f);
    RasterVertex b = ScreenAt(9.6f, 6.1f);
    a.r = 255.0f;
    a.g = 0.0f;
    a.b = 10.0f;
    a.a = 0.0f;
    DrawLinePlain(a, b);
    // Opaque, red, green and blue of the first vertex.
    const uint32_t lineColor = 0xFFFF000Au;
    EXPECT_EQ(Pixel(2, 3), lineColor);
    EXPECT_EQ(Pixel(10, 6), kBackground);
    EXPECT_EQ(CountPixels(lineColor), 8); // major axis 2 -> 10
    // One pixel per column, stepping down three rows in all.
    for (uint32_t x = 2; x < 10; ++x) {
        int inColumn = 0;
        for (uint32_t y = 0; y < h; ++y)
            inColumn += Pixel(x, y) == lineColor;
        EXPECT_EQ(inColumn, 1) << x;
    }
}

TEST_F(SoftRasterizerTest, ADepthTestedLineShowsOnTheSurfaceItLiesOnButNotBehindIt)
{
    SetSolidTexture(0, 0xFF00FF00u);
    UseSpan(SpanKind::CopyDepth, 0);
    RasterTriangle(ScreenAt(0, 0, 0.5f), ScreenAt(16, 0, 0.5f), ScreenAt(0, 16, 0.5f));
    RasterTriangle(ScreenAt(16, 0, 0.5f), ScreenAt(16, 16, 0.5f), ScreenAt(0, 16, 0.5f));
    RasterVertex a = ScreenAt(1, 4.2f, 0.5f);
    RasterVertex b = ScreenAt(15, 4.2f, 0.5f);
    a.g = a.b = 0.0f;
    DrawLineDepth(a, b);
    EXPECT_EQ(Pixel(5, 4), 0xFFFF0000u);
    RasterVertex c = ScreenAt(1, 9.2f, 0.51f);
    RasterVertex d = ScreenAt(15, 9.2f, 0.51f);
    c.g = c.b = 0.0f;
    DrawLineDepth(c, d);
    EXPECT_EQ(Pixel(5, 9), 0xFF00FF00u);
}

TEST_F(SoftRasterizerTest, AClippedLineStaysInsideTheTarget)
{
    std::vector<LineVertex> lines = {{-3.0f, 0.1f, 0.5f, 0xFFFFFFFFu},
                                     {3.0f, -0.2f, 0.5f, 0xFFFFFFFFu},
                                     {0.0f, 0.0f, -2.0f, 0xFFFFFFFFu},
                                     {0.0f, 0.9f, 0.5f, 0xFFFFFFFFu}};
    TheRasterState.userLineVertices = {reinterpret_cast<const uint8_t*>(lines.data()), 4};
    TheRasterState.vertexCount = 4;
    DrawLineList(false);
    // The first line crosses the whole width.
    int columns = 0;
    for (uint32_t x = 0; x < w; ++x) {
        for (uint32_t y = 0; y < h; ++y) {
            if (Pixel(x, y) == kWhite) {
                ++columns;
                break;
            }
        }
    }
    EXPECT_GE(columns, 15);
}

// A red vertex colour (the ARGB word 0xFFFF0000) gives a red pixel.
TEST_F(SoftRasterizerTest, PackedVertexColorsAreARGBWords)
{
    SetSolidTexture(0, kWhite);
    std::vector<LineVertex> terrain = {
        {-1, 1, 0.5f, 0xFFFF0000u}, {1, 1, 0.5f, 0xFFFF0000u}, {-1, -1, 0.5f, 0xFFFF0000u}};
    std::vector<uint16_t> indices = {0, 1, 2};
    TheRasterState.lineVertices = {reinterpret_cast<const uint8_t*>(terrain.data()), 3};
    TheRasterState.indices = {indices.data(), 3};
    TheRasterState.vertexCount = 3;
    TheRasterState.indexCount = 3;
    SetRasterMode(8);
    DrawTriangleList();
    const uint32_t pixel = Pixel(2, 2);
    EXPECT_GE((pixel >> 16) & 0xFFu, 250u);
    EXPECT_EQ((pixel >> 8) & 0xFFu, 0u);
    EXPECT_EQ(pixel & 0xFFu, 0u);
}

// ---- Bad input ----

TEST_F(SoftRasterizerTest, VerticesThatAreNotNumbersOrHugeDrawNothingWrong)
{
    SetSolidTexture(0, kWhite);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<ModelVertex>> cases = {
        {At(nan, 0, 0.5f), At(1, 1, 0.5f), At(-1, -1, 0.5f)},
        {At(inf, 0, 0.5f), At(1, 1, 0.5f), At(-1, -1, 0.5f)},
        {At(-inf, -inf, 0.5f), At(inf, inf, 0.5f), At(-1, -1, inf)},
        {At(0, 0, nan), At(1, 1, 0.5f), At(-1, -1, 0.5f)},
        {At(3e38f, -3e38f, 0.5f), At(-3e38f, 3e38f, 0.5f), At(3e38f, 3e38f, 0.5f)},
        {At(0, 0, 0.5f, nan, nan), At(1, 1, 0.5f, inf, -inf), At(-1, 1, 0.5f, 1e30f, 1e30f)},
    };
    for (const auto& triangle : cases) {
        DrawModel(kCopyMode, triangle, {0, 1, 2, 0, 2, 1});
        // A triangle whose clip position is not a number touches nothing.
        if (!std::isfinite(triangle[0].x) || !std::isfinite(triangle[0].z)) {
            EXPECT_EQ(CountChanged(), 0);
        }
    }
    // Huge texture coordinates still draw inside the target.
    EXPECT_TRUE(GuardsIntact());
}

TEST_F(SoftRasterizerTest, HugeTrianglesAreClippedToTheTarget)
{
    SetSolidTexture(0, kWhite);
    DrawModel(kCopyMode, {At(-1e6f, 1e6f, 0.5f), At(1e6f, 1e6f, 0.5f), At(0.0f, -1e6f, 0.5f)}, {0, 1, 2});
    EXPECT_EQ(CountPixels(kWhite), static_cast<int>(w * h));
    // A w of 0 (a clip point at the eye) and a negative w.
    ModelVertex atEye = At(0, 0, 0);
    Matrix m;
    m._44 = 0.0f;
    m._34 = 1.0f;
    TheRasterState.worldViewProj = m;
    std::fill(color.begin(), color.end(), kBackground);
    DrawModel(kCopyMode, {atEye, At(0.5f, 0.5f, 0.5f), At(0.5f, -0.5f, -0.5f)}, {0, 1, 2});
    EXPECT_TRUE(GuardsIntact());
    // A triangle wholly at or behind the eye (w of 0 or below) draws nothing.
    std::fill(color.begin(), color.end(), kBackground);
    DrawModel(kCopyMode, {atEye, At(0.5f, 0.5f, -0.5f), At(-0.5f, 0.5f, -1.0f)}, {0, 1, 2, 0, 2, 1});
    EXPECT_EQ(CountChanged(), 0);
    EXPECT_TRUE(GuardsIntact());
}

TEST_F(SoftRasterizerTest, AnEmptyViewportDrawsNothing)
{
    MakeTarget(0, 0);
    SetSolidTexture(0, kWhite);
    DrawModel(kCopyMode, {At(-1, 1, 0.5f), At(1, 1, 0.5f), At(-1, -1, 0.5f)}, {0, 1, 2});
    std::vector<LineVertex> lines = {{-1, 1, 0.5f, kWhite}, {1, -1, 0.5f, kWhite}};
    TheRasterState.userLineVertices = {reinterpret_cast<const uint8_t*>(lines.data()), 2};
    TheRasterState.vertexCount = 2;
    DrawLineList(false);
    DrawLineStrip(true);
    EXPECT_TRUE(color.empty());
}

TEST_F(SoftRasterizerTest, ADrawThatNamesVerticesItDoesNotHaveIsRefused)
{
    SetSolidTexture(0, kWhite);
    const std::vector<ModelVertex> quad = {At(-1, 1), At(1, 1), At(-1, -1), At(1, -1)};
    // An index beyond the vertex count: the whole draw is refused.
    DrawModel(kCopyMode, quad, {0, 1, 2, 2, 1, 4});
    EXPECT_EQ(CountChanged(), 0);
    EXPECT_EQ(TheRasterState.counters.transformed, 0u);

    // A vertex count beyond the vertices the source holds.
    DrawModel(kCopyMode, quad, {0, 1, 2});
    const int drawn = CountChanged();
    EXPECT_GT(drawn, 0);
    std::fill(color.begin(), color.end(), kBackground);
    TheRasterState.vertexCount = 5;
    DrawTriangleList();
    EXPECT_EQ(CountChanged(), 0);

    // More indices than the index source holds.
    TheRasterState.vertexCount = 4;
    TheRasterState.indexCount = 6;
    DrawTriangleList();
    EXPECT_EQ(CountChanged(), 0);

    // More vertices than the cache holds.
    std::vector<ModelVertex> many(100, At(0, 0));
    DrawModel(kCopyMode, many, {0, 1, 2});
    EXPECT_EQ(CountChanged(), 0);

    // A mode whose routine reads a source that is not set (colour stream).
    DrawModel(1, quad, {0, 1, 2});
    EXPECT_EQ(CountChanged(), 0);
}

TEST_F(SoftRasterizerTest, TextureLevelsThatCannotBeAddressedLeaveTheUnitEmpty)
{
    std::vector<uint32_t> texels(16, kWhite);
    const RasterLevelSource tooNarrowPitch{texels.data(), 4, 4, 8};
    SetRasterTexture(0, &tooNarrowPitch, 1, false);
    EXPECT_EQ(TheRasterState.unit0.levelCount, 0);
    const RasterLevelSource noBits{nullptr, 4, 4, 16};
    SetRasterTexture(1, &noBits, 1, false);
    EXPECT_EQ(TheRasterState.unit1.levelCount, 0);
    const RasterLevelSource fine{texels.data(), 4, 4, 16};
    SetRasterTexture(0, &fine, 1, true);
    EXPECT_EQ(TheRasterState.unit0.levelCount, 1);
    EXPECT_TRUE(TheRasterState.unit0.colorKey);
    EXPECT_EQ(TheRasterState.unit0.levels[0].rowShift, 2u);
}

// Random vertices, many of them extreme (huge, tiny, not numbers, infinite),
// through every mode, the strip and the line pipelines: nothing is written
// outside the target and the depth buffer, whose surroundings are watched.
TEST_F(SoftRasterizerTest, RandomBadVerticesNeverWriteOutsideTheTargets)
{
    constexpr uint32_t kW = 23;
    constexpr uint32_t kH = 17;
    constexpr size_t kGuard = 64;
    constexpr uint32_t kCanary = 0xDEADBEEFu;
    std::vector<uint32_t> colorArea(kW * kH + 2 * kGuard, kCanary);
    std::vector<uint32_t> depthArea(kW * kH + 2 * kGuard, kCanary);
    std::vector<RasterVertex> vertexCache(64);
    std::vector<uint8_t> outcodeArray(64);
    RasterDeviceSetup setup{kW, kH, depthArea.data() + kGuard, vertexCache.data(), outcodeArray.data(), 64};
    ResetRasterState(setup);
    RasterState& s = TheRasterState;
    s.colorBits = colorArea.data() + kGuard;
    s.colorPitch = kW;

    std::mt19937 random(99);
    std::uniform_int_distribution<int> pick(0, 15);
    std::uniform_real_distribution<float> plain(-1.5f, 1.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto value = [&]() {
        switch (pick(random)) {
        case 0:
            return nan;
        case 1:
            return inf;
        case 2:
            return -inf;
        case 3:
            return 3e38f;
        case 4:
            return -3e38f;
        case 5:
            return 1e-30f;
        case 6:
            return 0.0f;
        case 7:
            return plain(random) * 1e6f;
        default:
            return plain(random);
        }
    };
    std::vector<uint32_t> texels(8 * 8, 0x80FFFFFFu);
    const RasterLevelSource level{texels.data(), 8, 8, 32};
    std::vector<uint16_t> maskTexels(8 * 8, 0xFFFF);
    const RasterLevelSource maskLevel{maskTexels.data(), 8, 8, 16};

    std::vector<ModelVertex> model(12);
    std::vector<LineVertex> lines(12);
    std::vector<ScreenVertex> screen(12);
    std::vector<uint32_t> colors(12, 0xFFFFFFFFu);
    std::vector<float> lightmapUVs(24);
    std::vector<uint16_t> indices(30);
    for (int trial = 0; trial < 3000; ++trial) {
        for (ModelVertex& v : model)
            v = {value(), value(), value(), value(), value(), value(), value(), value()};
        for (LineVertex& v : lines)
            v = {value(), value(), value(), static_cast<uint32_t>(random())};
        for (ScreenVertex& v : screen)
            v = {value() * 20, value() * 20, value(), value(), 0u, value(), value()};
        for (float& f : lightmapUVs)
            f = value();
        for (uint16_t& index : indices)
            index = static_cast<uint16_t>(random() % 12);
        Matrix m;
        if (trial % 3 == 0)
            Matrix::SetPerspective(m, 1.0f, 1.3f, 0.1f, 50.0f);
        s.worldViewProj = m;
        s.worldView = m;
        const bool keyed = trial % 2 == 0;
        SetRasterTexture(0, &level, 1, keyed);
        SetRasterTexture(1, &level, 1, false);
        SetRasterTexture(2, &maskLevel, 1, false);
        s.modelVertices = {reinterpret_cast<const uint8_t*>(model.data()), 12};
        s.lineVertices = {reinterpret_cast<const uint8_t*>(lines.data()), 12};
        s.colorUVVertices = {reinterpret_cast<const uint8_t*>(model.data()), 16};
        s.screenVertices = {reinterpret_cast<const uint8_t*>(screen.data()), 12};
        s.userLineVertices = {reinterpret_cast<const uint8_t*>(lines.data()), 12};
        s.colorStream = {reinterpret_cast<const uint8_t*>(colors.data()), 12};
        s.lightmapStream = {reinterpret_cast<const uint8_t*>(lightmapUVs.data()), 12};
        s.indices = {indices.data(), static_cast<uint32_t>(indices.size())};
        s.vertexCount = 12;
        s.indexCount = static_cast<uint32_t>(indices.size());
        SetRasterMode(trial % 27);
        if (trial % 4 == 0)
            DrawTriangleStrip();
        else
            DrawTriangleList();
        DrawLineStrip(trial % 2 == 0);
        DrawLineList(trial % 2 == 1);
    }
    for (size_t i = 0; i < kGuard; ++i) {
        ASSERT_EQ(colorArea[i], kCanary);
        ASSERT_EQ(colorArea[colorArea.size() - 1 - i], kCanary);
        ASSERT_EQ(depthArea[i], kCanary);
        ASSERT_EQ(depthArea[depthArea.size() - 1 - i], kCanary);
    }
    // Some of it was drawn.
    EXPECT_GT(s.counters.drawn, 100u);
    ResetRasterState({});
}

// The clip outcode, plane by plane, against the rules written out one test at
// a time: on a table of edge cases (each plane's boundary, signed zeros,
// infinities and values that are not numbers in every component) and on
// random positions around the view volume.
TEST(RasterOutcodeTest, MarksEachPlaneAndEveryValueThatIsNotFinite)
{
    auto expected = [](float x, float y, float z, float w) {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w))
            return kOutNotFinite;
        uint8_t code = 0;
        code |= x < -w ? kOutLeft : 0;
        code |= x > w ? kOutRight : 0;
        code |= y > w ? kOutTop : 0;
        code |= y < -w ? kOutBottom : 0;
        code |= z < 0.0f ? kOutNear : 0;
        code |= z > w ? kOutFar : 0;
        return code;
    };
    auto codeOf = [](float x, float y, float z, float w) {
        RasterVertex v;
        v.x = x;
        v.y = y;
        v.z = z;
        v.w = w;
        return RasterOutcode(v);
    };
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x, y, z, w;
        uint8_t code;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.5f, 1.0f, 0},
        {-1.0f, 1.0f, 1.0f, 1.0f, 0}, // on the left, top and far planes: inside
        {-1.0001f, 0.0f, 0.5f, 1.0f, kOutLeft},
        {1.0001f, 0.0f, 0.5f, 1.0f, kOutRight},
        {0.0f, 1.0001f, 0.5f, 1.0f, kOutTop},
        {0.0f, -1.0001f, 0.5f, 1.0f, kOutBottom},
        {0.0f, 0.0f, -0.0001f, 1.0f, kOutNear},
        {0.0f, 0.0f, -0.0f, 1.0f, 0}, // negative zero is not in front of the near plane
        {0.0f, 0.0f, 1.0001f, 1.0f, kOutFar},
        {-3.0f, 3.0f, -1.0f, 1.0f, kOutLeft | kOutTop | kOutNear},
        {3.0f, -3.0f, 2.0f, 1.0f, kOutRight | kOutBottom | kOutFar},
        {0.0f, 0.0f, 0.0f, -0.0f, 0}, // everything on the planes of w = -0
        {1.0f, 1.0f, 1.0f, -1.0f, kOutRight | kOutTop | kOutFar},
        {-1.0f, -1.0f, 0.0f, -1.0f, kOutLeft | kOutBottom | kOutFar},
        {inf, 0.0f, 0.5f, 1.0f, kOutNotFinite},
        {0.0f, -inf, 0.5f, 1.0f, kOutNotFinite},
        {0.0f, 0.0f, nan, 1.0f, kOutNotFinite},
        {0.0f, 0.0f, 0.5f, nan, kOutNotFinite},
        {0.0f, 0.0f, 0.5f, inf, kOutNotFinite},
        {3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f, 0},
        {-3.4e38f, 0.0f, 0.0f, 3.4e38f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codeOf(c.x, c.y, c.z, c.w), c.code) << c.x << " " << c.y << " " << c.z << " " << c.w;
        EXPECT_EQ(expected(c.x, c.y, c.z, c.w), c.code) << c.x << " " << c.y << " " << c.z << " " << c.w;
    }
    std::mt19937 random(27);
    std::uniform_real_distribution<float> values(-2.0f, 2.0f);
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, nan, 1e-30f};
    std::uniform_int_distribution<int> pick(0, 15);
    for (int trial = 0; trial < 20000; ++trial) {
        float v[4];
        for (float& value : v) {
            const int k = pick(random);
            value = k < 8 ? specials[k] : values(random);
        }
        // Components equal to w or to -w now and then, for the boundaries.
        if (trial % 5 == 0)
            v[trial % 3] = (trial & 8) ? v[3] : -v[3];
        ASSERT_EQ(codeOf(v[0], v[1], v[2], v[3]), expected(v[0], v[1], v[2], v[3]))
            << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
    }
}

TEST(RasterRoundTest, RoundsHalfUpAndSaturates)
{
    EXPECT_EQ(RasterRound(2.5), 3);
    EXPECT_EQ(RasterRound(-2.5), -2);
    EXPECT_EQ(RasterRound(-2.6), -3);
    EXPECT_EQ(RasterRound(1e20), 2147483647);
    EXPECT_EQ(RasterRound(-1e20), -2147483647 - 1);
    EXPECT_EQ(RasterRound(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RasterRound(std::numeric_limits<double>::infinity()), 2147483647);
}

} // namespace

namespace {

// Every run of pixels a span routine is handed, with all of its registers.
struct RecordedRun
{
    uint32_t* target;
    uint32_t* depthTarget;
    uint32_t count, z;
    int32_t zStep;
    uint32_t u, v;
    int32_t uStep, vStep;
    std::array<int16_t, 4> color, colorStep;
    bool operator==(const RecordedRun&) const = default;
};

std::vector<RecordedRun> recordedRuns;

void RecordRun(RasterState& s)
{
    const SpanRegisters& r = s.regs;
    recordedRuns.push_back(
        {r.target, r.depthTarget, r.count, r.z, r.zStep, r.u, r.v, r.uStep, r.vStep, r.color, r.colorStep});
}

} // namespace

// Rows set up with the vector instructions hand the span routines exactly the
// registers of the plain rows: random triangles of every size (rows of more
// than one 32-pixel run among them), perspective (1/w), texture coordinates
// far beyond the 20.12 range, colours beyond the 16-bit colour range and
// below zero, with and without vertex colour.
TEST_F(SoftRasterizerTest, FastRowsGiveTheRegistersOfThePlainRows)
{
    MakeTarget(160, 120);
    SetSolidTexture(0, kWhite);
    std::mt19937 random(27);
    std::uniform_real_distribution<float> xs(0.0f, 160.0f);
    std::uniform_real_distribution<float> ys(0.0f, 120.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> wide(-3.0e5f, 3.0e5f);
    std::uniform_real_distribution<float> colorRange(-400.0f, 700.0f);
    size_t compared = 0;
    for (uint32_t flags : {0u, kRasterColor}) {
        for (int trial = 0; trial < 400; ++trial) {
            SCOPED_TRACE("flags " + std::to_string(flags) + " trial " + std::to_string(trial));
            RasterVertex p[3];
            const float size = trial % 4 == 0   ? 1.0f
                               : trial % 4 == 1 ? 0.1f
                                                : 0.03f; // whole screen down to a few pixels
            const float cx = xs(random);
            const float cy = ys(random);
            for (RasterVertex& v : p) {
                v = ScreenAt(std::clamp(cx + (xs(random) - 80.0f) * size, 0.0f, 160.0f),
                             std::clamp(cy + (ys(random) - 60.0f) * size, 0.0f, 120.0f), unit(random));
                v.w = 0.05f + unit(random) * 2.0f;
                v.u0 = trial % 7 == 0 ? wide(random) : unit(random) * 8.0f - 4.0f;
                v.v0 = trial % 7 == 0 ? wide(random) : unit(random) * 8.0f - 4.0f;
                v.r = colorRange(random);
                v.g = colorRange(random);
                v.b = unit(random) * 255.0f;
                v.a = trial % 5 == 0 ? 1.0e9f : unit(random) * 255.0f;
            }
            if ((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y) < 0.0f)
                std::swap(p[1], p[2]);
            std::vector<RecordedRun> plain;
            for (bool fast : {false, true}) {
                TheRasterState.span = RecordRun;
                TheRasterState.flags = flags;
                recordedRuns.clear();
                const bool previous = SetFastRasterRows(fast);
                RasterTriangle(p[0], p[1], p[2]);
                SetFastRasterRows(previous);
                if (!fast) {
                    plain = recordedRuns;
                    continue;
                }
                ASSERT_EQ(recordedRuns.size(), plain.size());
                for (size_t i = 0; i < plain.size(); ++i)
                    ASSERT_TRUE(recordedRuns[i] == plain[i]) << "run " << i << " of " << plain.size();
                compared += plain.size();
            }
        }
    }
    EXPECT_GT(compared, 5000u);
}

// Rows of a few pixels take the span's short form on the vector rows: random
// small triangles of several span kinds, over a random texture and a target
// they partly cover, leave the same pixels and depths as the plain rows with
// the full routine.
TEST_F(SoftRasterizerTest, ShortRowsDrawThePixelsOfThePlainRows)
{
    MakeTarget(64, 48);
    std::mt19937 random(8);
    std::uniform_int_distribution<uint32_t> word;
    std::vector<uint32_t> texels(16 * 16);
    for (uint32_t& texel : texels)
        texel = word(random);
    std::uniform_real_distribution<float> xs(0.0f, 64.0f);
    std::uniform_real_distribution<float> ys(0.0f, 48.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> offset(-6.0f, 6.0f);
    const SpanKind kinds[] = {SpanKind::TexturedLit,    SpanKind::VertexLit,        SpanKind::TexturedLitKeyed,
                              SpanKind::BlendModulated, SpanKind::BlendVertexAlpha, SpanKind::Copy};
    for (SpanKind kind : kinds) {
        SetTexture(0, 16, 16, texels, true);
        RasterState& s = TheRasterState;
        s.span = GetSpanRoutine(kind);
        s.shortSpan = GetShortSpanRoutine(kind);
        s.shortSpanOf = s.span;
        std::vector<uint32_t> initialColor(color.size());
        std::vector<uint32_t> initialDepth(color.size());
        for (size_t i = 0; i < initialColor.size(); ++i) {
            initialColor[i] = word(random);
            initialDepth[i] = word(random);
        }
        std::vector<RasterVertex> triangles;
        for (int trial = 0; trial < 300; ++trial) {
            const float cx = xs(random);
            const float cy = ys(random);
            RasterVertex p[3];
            for (RasterVertex& v : p) {
                v = ScreenAt(cx + offset(random), cy + offset(random), unit(random));
                v.w = 0.2f + unit(random);
                v.u0 = unit(random) * 4.0f - 2.0f;
                v.v0 = unit(random) * 4.0f - 2.0f;
                v.r = unit(random) * 255.0f;
                v.g = unit(random) * 255.0f;
                v.b = unit(random) * 255.0f;
                v.a = unit(random) * 255.0f;
            }
            AddTriangle(triangles, p);
        }
        for (uint32_t flags : {0u, kRasterColor}) {
            SCOPED_TRACE(std::string(SpanKindName(kind)) + " flags " + std::to_string(flags));
            s.flags = flags;
            const Drawn plain = DrawTriangles(triangles, initialColor, initialDepth, false);
            // Without vertex colour the blends' alpha is 0: they leave the target.
            if (flags != 0) {
                EXPECT_NE(plain.color, initialColor);
            }
            const Drawn fast = DrawTriangles(triangles, initialColor, initialDepth, true);
            EXPECT_EQ(fast.color, plain.color);
            EXPECT_EQ(fast.depth, plain.depth);
        }
    }
}

// Rows of a few pixels on the vector rows are drawn straight from the row's
// set-up for some kinds of span: random small triangles of every kind with a
// fast form, partly off the target, with depths beyond 0..1 (some beyond the
// 32-bit depth range), texture coordinates far beyond the 20.12 range,
// colours beyond the 16-bit colour range and below zero, leave the same
// pixels and depths as the plain rows with the full routine.
TEST_F(SoftRasterizerTest, ShortRowsOfEveryKindKeepThePixelsOfThePlainRowsAtExtremeValues)
{
    MakeTarget(48, 40);
    std::mt19937 random(91);
    std::uniform_int_distribution<uint32_t> word;
    std::vector<uint32_t> texels(32 * 16);
    for (uint32_t& texel : texels)
        texel = word(random);
    std::uniform_real_distribution<float> xs(-6.0f, 54.0f);
    std::uniform_real_distribution<float> ys(-6.0f, 46.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> offset(-5.0f, 5.0f);
    std::uniform_real_distribution<float> depth(-0.5f, 3.0f);
    std::uniform_real_distribution<float> hugeDepth(-400.0f, 400.0f);
    std::uniform_real_distribution<float> wide(-3.0e5f, 3.0e5f);
    std::uniform_real_distribution<float> colorRange(-400.0f, 700.0f);
    size_t kinds = 0;
    for (int k = 0; k < kSpanKindCount; ++k) {
        const auto kind = static_cast<SpanKind>(k);
        // The unit-1 and unit-2 kinds never take the vector rows.
        if (kind == SpanKind::Lightmapped || kind == SpanKind::LightmappedKeyed || kind == SpanKind::Masked ||
            kind == SpanKind::MaskedWrite)
            continue;
        ++kinds;
        SetTexture(0, 32, 16, texels, true);
        RasterState& s = TheRasterState;
        s.span = GetSpanRoutine(kind);
        s.shortSpan = GetShortSpanRoutine(kind);
        s.shortSpanOf = s.span;
        std::vector<uint32_t> initialColor(color.size());
        std::vector<uint32_t> initialDepth(color.size());
        for (size_t i = 0; i < initialColor.size(); ++i) {
            initialColor[i] = word(random);
            initialDepth[i] = i % 3 == 0 ? word(random) : word(random) % (1u << 25);
        }
        std::vector<RasterVertex> triangles;
        for (int trial = 0; trial < 200; ++trial) {
            const float cx = xs(random);
            const float cy = ys(random);
            RasterVertex p[3];
            for (RasterVertex& v : p) {
                v = ScreenAt(cx + offset(random), cy + offset(random),
                             trial % 11 == 0 ? hugeDepth(random) : depth(random));
                v.w = 0.05f + unit(random) * 2.0f;
                v.u0 = trial % 5 == 0 ? wide(random) : unit(random) * 8.0f - 4.0f;
                v.v0 = trial % 5 == 0 ? wide(random) : unit(random) * 8.0f - 4.0f;
                v.r = colorRange(random);
                v.g = colorRange(random);
                v.b = unit(random) * 255.0f;
                v.a = trial % 7 == 0 ? 1.0e9f : colorRange(random);
            }
            AddTriangle(triangles, p);
        }
        for (uint32_t flags : {0u, kRasterColor}) {
            SCOPED_TRACE(std::string(SpanKindName(kind)) + " flags " + std::to_string(flags));
            s.flags = flags;
            const Drawn plain = DrawTriangles(triangles, initialColor, initialDepth, false);
            const Drawn fast = DrawTriangles(triangles, initialColor, initialDepth, true);
            EXPECT_EQ(fast.color, plain.color);
            EXPECT_EQ(fast.depth, plain.depth);
        }
    }
    EXPECT_EQ(kinds, 20u);
}

// Triangles too small or too thin for a pixel centre are passed over before
// they are set up: random small triangles and slivers, many lying along pixel
// centres' rows and columns (where the walk's own arithmetic decides), on the
// plain and the vector rows. One passed over is one whose walk hands no pixel
// to the span routine, and every triangle of a few rows whose walk hands none
// is passed over; the target and the depths are those of every triangle set
// up and walked.
TEST_F(SoftRasterizerTest, TrianglesThatCoverNoPixelCentreArePassedOverAndThePictureStays)
{
    MakeTarget(40, 32);
    SetSolidTexture(0, kWhite);
    std::mt19937 random(63);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> column(0, 39);
    std::uniform_int_distribution<int> row(0, 31);
    std::uniform_real_distribution<float> size(0.01f, 3.0f);
    std::vector<RasterVertex> triangles;
    for (int trial = 0; trial < 3000; ++trial) {
        // Near a pixel centre, or on its row or column exactly.
        float cx = static_cast<float>(column(random)) + 0.5f;
        float cy = static_cast<float>(row(random)) + 0.5f;
        if (trial % 3 != 0) {
            cx += unit(random) - 0.5f;
            cy += unit(random) - 0.5f;
        }
        const float across = size(random);
        // Every fourth a sliver: long and thin.
        const float along = trial % 4 == 0 ? across * 0.02f : size(random);
        const float angle = unit(random) * 6.2831853f;
        RasterVertex p[3];
        p[0] = ScreenAt(cx, cy, unit(random));
        p[1] = ScreenAt(std::clamp(cx + across * std::cos(angle), 0.0f, 40.0f),
                        std::clamp(cy + across * std::sin(angle), 0.0f, 32.0f), unit(random));
        p[2] = ScreenAt(std::clamp(cx + along * std::cos(angle + 1.7f), 0.0f, 40.0f),
                        std::clamp(cy + along * std::sin(angle + 1.7f), 0.0f, 32.0f), unit(random));
        for (RasterVertex& v : p) {
            v.u0 = unit(random);
            v.v0 = unit(random);
        }
        if (trial % 5 == 0) {
            // Corners on pixel centres' coordinates exactly.
            p[1].y = cy;
            p[2].x = cx;
        }
        AddTriangle(triangles, p);
    }
    size_t passedOver = 0;
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "vector rows" : "plain rows");
        const bool previousForm = SetFastRasterRows(fast);
        RasterState& s = TheRasterState;
        for (size_t i = 0; i < triangles.size(); i += 3) {
            SCOPED_TRACE("triangle " + std::to_string(i / 3));
            s.span = RecordRun;
            s.flags = kRasterColor;
            recordedRuns.clear();
            const bool previous = SetEmptyTriangleCheck(false);
            RasterTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
            SetEmptyTriangleCheck(previous);
            const bool walkedNone = recordedRuns.empty();
            const uint64_t empty = s.counters.empty;
            recordedRuns.clear();
            RasterTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
            const bool counted = s.counters.empty > empty;
            if (counted)
                EXPECT_TRUE(walkedNone);
            const float top = std::min({triangles[i].y, triangles[i + 1].y, triangles[i + 2].y});
            const float bottom = std::max({triangles[i].y, triangles[i + 1].y, triangles[i + 2].y});
            if (walkedNone && bottom - top < 6.0f)
                EXPECT_TRUE(counted);
            passedOver += counted;
        }
        std::vector<uint32_t> initialColor(color.size(), kBackground);
        std::vector<uint32_t> initialDepth(color.size(), 0xFFFFFFFFu);
        UseSpan(SpanKind::TexturedLit, kRasterColor);
        const bool previous = SetEmptyTriangleCheck(false);
        const Drawn all = DrawTriangles(triangles, initialColor, initialDepth, fast);
        SetEmptyTriangleCheck(true);
        const Drawn checked = DrawTriangles(triangles, initialColor, initialDepth, fast);
        SetEmptyTriangleCheck(previous);
        EXPECT_NE(all.color, initialColor);
        EXPECT_EQ(checked.color, all.color);
        EXPECT_EQ(checked.depth, all.depth);
        SetFastRasterRows(previousForm);
    }
    // A good share of them covers no pixel centre.
    EXPECT_GT(passedOver, 1000u);
}
