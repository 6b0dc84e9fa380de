/*
 * Checks the software rasteriser's table of modes by calling its entries directly, without drawing
 * triangles. Each test writes its inputs into the global TheRasterState, fetches a row with
 * GetSoftwareMode, calls that row's chooser or vertex routine, and reads back the span picked or
 * the vertex made. The last test instead runs whole draws through TransformVertices, once with the
 * fast path off and once with it on, and compares the results. The vertex streams are raw pointers
 * into vectors local to the test, so those vectors must stay alive and unmoved while a routine
 * reads them.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/device/Device.h"
#include "engine/soft/SoftRasterizerModes.h"
#include "tests/engine/SoftRasterFixture.h"

namespace {

class SoftRasterizerModesTest : public SoftRasterFixture
{
protected:
    // The span kind the mode's chooser picks with the textures bound now;
    // Count when it picks none.
    SpanKind Chosen(int32_t mode)
    {
        // The row is used without a null check, so the mode must be one of the table's, 0 to 26.
        const SoftwareMode* row = GetSoftwareMode(mode);
        // The chooser leaves its answer in TheRasterState.span, and SpanKindOf maps that routine
        // back to a comparable kind. The textures have to be bound before this call, since the
        // choice depends on them.
        row->chooser(TheRasterState);
        return SpanKindOf(TheRasterState.span);
    }
};

// Which routine every mode draws with: without textures, with units 0, 1
// and 2, and with a colour-keyed unit 0.
TEST_F(SoftRasterizerModesTest, EachModeChoosesItsSpanRoutineFromTheBoundTextures)
{
    // Count lies outside the real kinds, so it can stand for a mode that draws nothing with the
    // given textures.
    constexpr SpanKind None = SpanKind::Count;
    struct Row
    {
        // The three kinds follow the order in which the loop below binds textures. The keyed
        // column is taken with units 1 and 2 still bound, which is why mode 2 expects
        // LightmappedKeyed there although unit 0 alone gives it nothing.
        int32_t mode;
        SpanKind unit0Only;
        SpanKind allUnits;
        SpanKind keyed;
        // Compared for equality, so a surplus flag fails just as a missing one does.
        uint32_t flags;
    };
    // Modes 2, 4, 9, 11 and 12 pick nothing until more than unit 0 is bound, and modes 21 to 24
    // pick nothing at all. Where the keyed column repeats the one before it, as for mode 5, the
    // colour key makes no difference to the choice.
    const Row rows[] = {
        {0, SpanKind::TexturedLit, SpanKind::TexturedLit, SpanKind::TexturedLitKeyed, kRasterColor},
        {1, SpanKind::VertexLit, SpanKind::VertexLit, SpanKind::VertexLitKeyed, kRasterColor},
        {2, None, SpanKind::Lightmapped, SpanKind::LightmappedKeyed, kRasterUV1},
        {3, SpanKind::TexturedLit, SpanKind::TexturedLit, SpanKind::TexturedLitKeyed, kRasterColor},
        {4, None, SpanKind::Lightmapped, SpanKind::LightmappedKeyed, kRasterUV1},
        {5, SpanKind::BlendTexelAlpha, SpanKind::BlendTexelAlpha, SpanKind::BlendTexelAlpha, kRasterColor},
        {6, SpanKind::BlendTexelAlphaDepth, SpanKind::BlendTexelAlphaDepth, SpanKind::BlendTexelAlphaDepth,
         kRasterColor},
        {7, SpanKind::BlendModulated, SpanKind::BlendModulated, SpanKind::BlendModulated, kRasterColor},
        {8, SpanKind::TexturedLit, SpanKind::TexturedLit, SpanKind::TexturedLit, kRasterColor},
        {9, None, SpanKind::CopyDepth, SpanKind::CopyDepth, 0},
        {10, SpanKind::MultiplyEqual, SpanKind::MultiplyEqual, SpanKind::MultiplyEqual, 0},
        {11, None, SpanKind::Masked, SpanKind::Masked, kRasterUV2 | kRasterColor},
        {12, None, SpanKind::MaskedWrite, SpanKind::MaskedWrite, kRasterUV2 | kRasterColor},
        {13, SpanKind::BlendVertexAlpha, SpanKind::BlendVertexAlpha, SpanKind::BlendVertexAlpha, kRasterColor},
        {14, SpanKind::BlendVertexAlpha, SpanKind::BlendVertexAlpha, SpanKind::BlendVertexAlpha, kRasterColor},
        {15, SpanKind::Clamped, SpanKind::Clamped, SpanKind::ClampedKeyed, kRasterColor},
        {16, SpanKind::ClampedWrite, SpanKind::ClampedWrite, SpanKind::ClampedWriteKeyed, kRasterColor},
        {17, SpanKind::TexturedLitNoDepth, SpanKind::TexturedLitNoDepth, SpanKind::TexturedLitNoDepth, kRasterColor},
        {18, SpanKind::Copy, SpanKind::Copy, SpanKind::Copy, 0},
        {19, SpanKind::KeyedCopy, SpanKind::KeyedCopy, SpanKind::KeyedCopy, 0},
        {20, SpanKind::BlendTexelAlphaDepth, SpanKind::BlendTexelAlphaDepth, SpanKind::BlendTexelAlphaDepth,
         kRasterColor},
        {21, None, None, None, kRasterColor},
        {22, None, None, None, kRasterColor},
        {23, None, None, None, 0},
        {24, None, None, None, 0},
        {25, SpanKind::TexturedLit, SpanKind::TexturedLit, SpanKind::TexturedLitKeyed, kRasterColor},
        {26, SpanKind::TexturedLitNoDepth, SpanKind::TexturedLitNoDepth, SpanKind::TexturedLitNoDepthKeyed,
         kRasterColor},
    };
    // A mode added to the enumeration without a row here stops the test instead of going
    // unchecked.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(RenderModeCount));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(GetSoftwareMode(row.mode)->flags, row.flags);
        // The previous row leaves all three units bound, so each row has to start by clearing
        // them. From here on the bindings build up: nothing, unit 0, all units, then a keyed unit
        // 0 in place of the plain one.
        ClearRasterTexture(0);
        ClearRasterTexture(1);
        ClearRasterTexture(2);
        // Untextured draws draw nothing in any mode (the sky box included).
        EXPECT_EQ(Chosen(row.mode), None);
        SetSolidTexture(0, 0xFFFFFFFFu);
        EXPECT_EQ(Chosen(row.mode), row.unit0Only);
        SetSolidTexture(1, 0xFFFFFFFFu);
        // The mask has 4 x 4 = 16 entries, so the vector's length must follow the two sizes.
        SetMask(4, 4, std::vector<uint16_t>(16, 0xFFFF));
        EXPECT_EQ(Chosen(row.mode), row.allUnits);
        SetSolidTexture(0, 0xFFFFFFFFu, true);
        EXPECT_EQ(Chosen(row.mode), row.keyed);
    }
    EXPECT_EQ(GetSoftwareMode(-1), nullptr);
    // The rows run from 0 to 26, so 27 is the first number past the end.
    EXPECT_EQ(GetSoftwareMode(27), nullptr);
}

TEST_F(SoftRasterizerModesTest, PackedColorsAreUnpackedAsARGBWords)
{
    // The four bytes all differ, so two swapped channels would show: C0 is 192 for alpha, B8 is
    // 184 for red, DB is 219 for green and FE is 254 for blue. The channels stay on the 0 to 255
    // scale, where whole numbers are exact in a float and can be compared for equality.
    RasterVertex v;
    UnpackVertexColor(0xC0B8DBFEu, v);
    EXPECT_EQ(v.a, 192.0f);
    EXPECT_EQ(v.r, 184.0f);
    EXPECT_EQ(v.g, 219.0f);
    EXPECT_EQ(v.b, 254.0f);
}

TEST_F(SoftRasterizerModesTest, LitVerticesTakeDiffuseLightWhereTheyFaceItAndAmbientWhereNot)
{
    // Each channel is expected to be light times diffuse times d plus ambient, with d the cosine
    // between the normal and lightTowards. The factors differ per channel so that a mix-up shows,
    // and alpha is the material's own 77, untouched by the light.
    RasterState& s = TheRasterState;
    s.lightTowards = Vec3(0, 0, -1);
    s.ambient = {20.0f, 40.0f, 60.0f};
    s.lightDiffuse = {1.0f, 0.5f, 0.25f};
    s.diffuse = {200.0f, 200.0f, 255.0f, 77.0f};
    std::vector<ModelVertex> vertices = {
        {0, 0, 0, 0, 0, -2, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0.6f, -0.8f, 0, 0}};
    s.modelVertices = {reinterpret_cast<const uint8_t*>(vertices.data()), 3};
    RasterVertex out;
    const SoftwareMode* model = GetSoftwareMode(0);
    // Facing the light (the normal is normalised first).
    model->vertex(s, out, 0);
    // With d = 1, red is 1 x 200 + 20 = 220, green 0.5 x 200 + 40 = 140 and blue 0.25 x 255 + 60 =
    // 123.75. Without normalising, the normal of length 2 would double the diffuse part.
    EXPECT_FLOAT_EQ(out.r, 220.0f);
    EXPECT_FLOAT_EQ(out.g, 140.0f);
    EXPECT_FLOAT_EQ(out.b, 123.75f);
    EXPECT_FLOAT_EQ(out.a, 77.0f);
    // Facing away: the ambient light alone.
    model->vertex(s, out, 1);
    EXPECT_FLOAT_EQ(out.r, 20.0f);
    EXPECT_FLOAT_EQ(out.g, 40.0f);
    EXPECT_FLOAT_EQ(out.b, 60.0f);
    // At an angle: d = 0.8.
    model->vertex(s, out, 2);
    EXPECT_NEAR(out.r, 200.0f * 0.8f + 20.0f, 1e-3f);
    // Saturated at 255; the constant light has no normal.
    s.ambient = {200.0f, 0.0f, 0.0f};
    // Red would be 200 + 200 = 400 here and is cut to 255.
    model->vertex(s, out, 0);
    EXPECT_FLOAT_EQ(out.r, 255.0f);
    // Vertex 1 faces away from the light, yet mode 25 gives it the full diffuse part: green is 0.5
    // x 200 + 0 = 100 and blue 0.25 x 255 = 63.75.
    GetSoftwareMode(25)->vertex(s, out, 1);
    EXPECT_FLOAT_EQ(out.r, 255.0f);
    EXPECT_FLOAT_EQ(out.g, 100.0f);
    EXPECT_FLOAT_EQ(out.b, 63.75f);
}

// The light of a vertex is bit for bit that of its normal turned into camera
// space and normalised by Vec3::NormalizeVec3 (the pictures depend on every
// bit): random normals, long, short and below the normalising threshold,
// under random camera rotations and scales.
TEST_F(SoftRasterizerModesTest, LitColorsComeBitForBitFromTheNormalisedNormal)
{
    RasterState& s = TheRasterState;
    // A fixed seed repeats the same draws from run to run, so the trial number printed on a
    // failure is enough to find the case again.
    std::mt19937 random(27);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> scale(0.1f, 4.0f);
    // The trials cycle through these six lengths, 500 trials each; the last one gives a normal of
    // no length at all.
    const float lengths[] = {1.0f, 1e-7f, 3e-7f, 1e-3f, 250.0f, 0.0f};
    s.ambient = {12.5f, 30.0f, 0.25f};
    s.lightDiffuse = {0.9f, 0.7f, 1.0f};
    s.diffuse = {255.0f, 180.0f, 91.0f, 200.0f};
    std::vector<ModelVertex> vertices(1);
    s.modelVertices = {reinterpret_cast<const uint8_t*>(vertices.data()), 1};
    for (int trial = 0; trial < 3000; ++trial) {
        float m[16] = {};
        // Only the 3 x 3 part is random. The fourth column stays 0, 0, 0, 1 and the translation in
        // m[12] to m[14] stays 0, as a normal is a direction.
        for (int i = 0; i < 12; ++i)
            m[i] = (i % 4 == 3) ? 0.0f : unit(random) * scale(random);
        m[15] = 1.0f;
        s.worldView = Matrix(m);
        Vec3 towards(unit(random), unit(random), unit(random));
        towards.NormalizeVec3();
        s.lightTowards = towards;
        Vec3 normal(unit(random), unit(random), unit(random));
        normal.NormalizeVec3();
        normal = normal * lengths[trial % std::size(lengths)];
        vertices[0] = {0, 0, 0, normal.x, normal.y, normal.z, 0, 0};

        // The normal is multiplied as a row vector. The order of the products and sums matters,
        // because float addition rounds differently when regrouped and the results below are
        // compared bit for bit.
        Vec3 n{normal.x * m[0] + normal.y * m[4] + normal.z * m[8], normal.x * m[1] + normal.y * m[5] + normal.z * m[9],
               normal.x * m[2] + normal.y * m[6] + normal.z * m[10]};
        n.NormalizeVec3();
        const float d = n.Dot(towards);
        float expected[3];
        // Light times diffuse comes first, then d, then the ambient part; another grouping could
        // change the last bit. A d of exactly 0 takes the ambient branch, which is not capped at
        // 255, though the ambient values here lie far below that.
        for (size_t i = 0; i < 3; ++i)
            expected[i] =
                d <= 0.0f ? s.ambient[i] : std::min(255.0f, s.lightDiffuse[i] * s.diffuse[i] * d + s.ambient[i]);

        RasterVertex out;
        GetSoftwareMode(0)->vertex(s, out, 0);
        // Comparing the bits is stricter than comparing the floats: even 0 and -0 count as
        // different.
        ASSERT_EQ(std::bit_cast<uint32_t>(out.r), std::bit_cast<uint32_t>(expected[0])) << trial;
        ASSERT_EQ(std::bit_cast<uint32_t>(out.g), std::bit_cast<uint32_t>(expected[1])) << trial;
        ASSERT_EQ(std::bit_cast<uint32_t>(out.b), std::bit_cast<uint32_t>(expected[2])) << trial;
        ASSERT_EQ(out.a, 200.0f);
    }
}

TEST_F(SoftRasterizerModesTest, ScreenVerticesProjectBackToTheirPixels)
{
    // The vertex is already in pixels, with 0.5 as the reciprocal of its w. The routine has to
    // undo the projection, giving w = 1 / 0.5 = 2, so that ProjectVertex can bring it back to
    // where it started.
    MakeTarget(64, 48);
    std::vector<ScreenVertex> vertices = {{10.0f, 40.0f, 0.25f, 0.5f, 0, 0.5f, 0.75f}};
    TheRasterState.screenVertices = {reinterpret_cast<const uint8_t*>(vertices.data()), 1};
    RasterVertex v;
    GetSoftwareMode(19)->vertex(TheRasterState, v, 0);
    EXPECT_FLOAT_EQ(v.w, 2.0f);
    // ProjectVertex works in place: w is 2 before the call and holds the reciprocal 0.5 after it,
    // so the check of w = 2 has to come first.
    ASSERT_TRUE(ProjectVertex(v));
    EXPECT_FLOAT_EQ(v.x, 10.0f);
    EXPECT_FLOAT_EQ(v.y, 40.0f);
    EXPECT_FLOAT_EQ(v.z, 0.25f);
    EXPECT_FLOAT_EQ(v.w, 0.5f);
    EXPECT_FLOAT_EQ(v.u0, 0.5f);
    EXPECT_FLOAT_EQ(v.v0, 0.75f);
}

TEST_F(SoftRasterizerModesTest, WaterReflectsTheEyeRayAndScalesItsAlpha)
{
    // Colours come from a stream of their own, read at the same index as the vertex. The normal
    // has length 3 but points straight up, and the eye stands 10 above the vertex.
    RasterState& s = TheRasterState;
    s.eye = Vec3(0, 10, 0);
    s.waterAlpha = 0.5f;
    std::vector<ModelVertex> vertices = {{0, 0, 0, 0, 3, 0, 0, 0}};
    std::vector<uint32_t> colors = {0x80FF0000u};
    s.modelVertices = {reinterpret_cast<const uint8_t*>(vertices.data()), 1};
    s.colorStream = {reinterpret_cast<const uint8_t*>(colors.data()), 1};
    RasterVertex v;
    GetSoftwareMode(13)->vertex(s, v, 0);
    // Straight down onto a level surface: the ray comes back up, r = (0, 1, 0).
    EXPECT_FLOAT_EQ(v.u0, 0.5f);
    // A ray with no sideways part lands in the middle of the texture. The packed alpha 0x80 is 128
    // and waterAlpha halves it to 64, while red keeps its full 255.
    EXPECT_FLOAT_EQ(v.v0, 0.5f);
    EXPECT_FLOAT_EQ(v.r, 255.0f);
    EXPECT_FLOAT_EQ(v.a, 64.0f);
}

TEST_F(SoftRasterizerModesTest, TerrainAndRegionsTakeTheirCoordinatesFromTheirMatrices)
{
    // Each matrix gets different entries, so the coordinate that comes out tells which matrix was
    // used. The expected values count on the entries not set here being those of an identity
    // matrix.
    RasterState& s = TheRasterState;
    s.worldToDetailUV._11 = 2.0f;
    s.worldToDetailUV._32 = 3.0f;
    s.worldToUV._41 = 0.25f;
    s.worldToMaskUV._22 = -1.0f;
    s.worldToLMapUV._11 = 0.5f;
    std::vector<LineVertex> vertices = {{1.0f, 2.0f, 4.0f, 0xFF102030u}};
    s.lineVertices = {reinterpret_cast<const uint8_t*>(vertices.data()), 1};
    RasterVertex v;
    // The terrain's modes read the ground texture through the ground mapping, never the detail mapping (under
    // which the ground picture would repeat every 72 units).
    for (int mode : {8, 9}) {
        // The ground mapping takes (1, 2, 4) to u = 1 + 0.25 = 1.25 and v = 2. The detail mapping
        // would give u = 2 x 1 = 2 and v = 2 + 3 x 4 = 14 instead.
        GetSoftwareMode(mode)->vertex(s, v, 0);
        EXPECT_FLOAT_EQ(v.u0, 1.25f) << mode;
        EXPECT_FLOAT_EQ(v.v0, 2.0f) << mode;
    }
    // The loop ended on mode 9, which carries no colour flag, so mode 8 is run again before the
    // colour is read. Red is the byte 0x10, which is 16.
    GetSoftwareMode(8)->vertex(s, v, 0);
    EXPECT_FLOAT_EQ(v.r, 16.0f);
    // Mode 10 reads through the light map's matrix, 0.5 x 1 = 0.5. Mode 11 uses the ground mapping
    // for unit 0 and the mask's matrix for unit 2, where v = -1 x 2 = -2.
    GetSoftwareMode(10)->vertex(s, v, 0);
    EXPECT_FLOAT_EQ(v.u0, 0.5f);
    GetSoftwareMode(11)->vertex(s, v, 0);
    EXPECT_FLOAT_EQ(v.u0, 1.25f);
    EXPECT_FLOAT_EQ(v.v2, -2.0f);
}

// The lit model vertices made eight at a time are the vertex routine's, with
// their outcodes and projections: random positions, normals, matrices and
// lights, with points on and beyond every clip plane, behind the eye, at w 0,
// huge, not numbers and infinite, normals of no length and about the
// normalising threshold, and draws of counts that are not multiples of eight.
TEST_F(SoftRasterizerModesTest, LitModelVerticesEightAtATimeAreTheRoutinesVertices)
{
    MakeTarget(64, 48);
    RasterState& s = TheRasterState;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto any = [&](int trial) {
        const float specials[] = {0.0f,     -0.0f,     1.0f, -1.0f, 1e30f, -1e30f, 1e-30f,
                                  INFINITY, -INFINITY, NAN,  1e-7f, 5e-7f, 1e-6f,  2e-6f};
        // About one value in 41 is a special one; with eight values to a vertex, many vertices get
        // one while most values stay ordinary.
        if (std::uniform_int_distribution<int>(0, 40)(random) == 0)
            return specials[std::uniform_int_distribution<size_t>(0, std::size(specials) - 1)(random)];
        // Every third trial spreads its values up to 1000 from zero, the others up to 3.
        return unit(random) * (trial % 3 == 0 ? 1000.0f : 3.0f);
    };
    size_t compared = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Counts from 1 to 150 include draws of fewer than eight vertices, which have no full
        // group, and draws that leave a remainder of one to seven.
        const auto count = static_cast<uint32_t>(std::uniform_int_distribution<int>(1, 150)(random));
        std::vector<ModelVertex> vertices(count);
        for (ModelVertex& v : vertices) {
            v = {any(trial), any(trial), any(trial), any(trial), any(trial), any(trial), any(trial), any(trial)};
            // Normals about the normalising threshold.
            if (trial % 4 == 1)
                v.nx *= 1e-6f, v.ny *= 1e-6f, v.nz *= 1e-6f;
        }
        // Matrices of a perspective camera now and then, so that many vertices fall inside.
        for (Matrix* m : {&s.worldViewProj, &s.worldView}) {
            float values[16];
            for (float& value : values)
                value = unit(random);
            // In even trials the fourth column is 0, 0, 0, 1, so a finite position gets w = 1, and
            // values[14] moves its depth by -0.5 to 1.5. Odd trials keep a random fourth column,
            // so w can take either sign.
            if (trial % 2 == 0) {
                values[3] = values[7] = values[11] = 0.0f;
                values[15] = 1.0f;
                values[14] = 0.5f + unit(random);
            }
            *m = Matrix(values);
        }
        s.lightTowards = Vec3(unit(random), unit(random), unit(random));
        for (size_t c = 0; c < 3; ++c) {
            // Ambient reaches up to 300 and the light up to 2, so the cut at 255 is exercised too.
            s.ambient[c] = (unit(random) + 1.0f) * 150.0f;
            s.lightDiffuse[c] = unit(random) + 1.0f;
        }
        s.diffuse = {(unit(random) + 1.0f) * 128.0f, 255.0f, 12.0f, (unit(random) + 1.0f) * 128.0f};
        // Index 0 holds the results of the plain routine and index 1 those of the fast path.
        std::vector<RasterVertex> made[2];
        std::vector<uint8_t> codes[2];
        // Zero changes nothing in an OR and all ones change nothing in an AND, so both totals
        // start neutral.
        uint32_t orCodes[2] = {0, 0};
        uint32_t andCodes[2] = {~0u, ~0u};
        for (int fast = 0; fast < 2; ++fast) {
            made[fast].assign(count, RasterVertex{});
            // The filler makes an outcode that only one of the two paths writes stand out.
            codes[fast].assign(count, 0xEE);
            s.modelVertices = {reinterpret_cast<const uint8_t*>(vertices.data()), count};
            s.vertexCount = count;
            // The cache and the outcodes are the test's own vectors, of exactly count entries, and
            // cacheCapacity has to say so.
            s.vertexCache = made[fast].data();
            s.outcodes = codes[fast].data();
            s.cacheCapacity = count;
            SetRasterMode(trial % 5 == 0 ? 17 : 0);
            // The switch outlives this call, so the old setting is kept and put back right after
            // the draw; otherwise the next plain pass or a later test could run on the wrong path.
            const bool previous = SetFastRasterVertices(fast != 0);
            TransformVertices(orCodes[fast], andCodes[fast]);
            SetFastRasterVertices(previous);
        }
        // The outcodes are compared first, so a wrong clip decision is reported before differences
        // in single values.
        ASSERT_EQ(codes[1], codes[0]);
        EXPECT_EQ(orCodes[1], orCodes[0]);
        EXPECT_EQ(andCodes[1], andCodes[0]);
        for (uint32_t i = 0; i < count; ++i) {
            // The vertex is read as fourteen floats in a row starting at x, so this loop must
            // follow any change to the layout of RasterVertex.
            const float* fast = &made[1][i].x;
            const float* plain = &made[0][i].x;
            for (int k = 0; k < 14; ++k) {
                // Bit for bit; a value that is not a number may be any of them.
                const bool same = std::bit_cast<uint32_t>(fast[k]) == std::bit_cast<uint32_t>(plain[k]) ||
                                  (std::isnan(fast[k]) && std::isnan(plain[k]));
                ASSERT_TRUE(same) << "vertex " << i << " of " << count << ", value " << k << ": " << fast[k]
                                  << " against " << plain[k];
            }
        }
        compared += count;
    }
    // With counts averaging about 75 over 300 trials, some 22,000 vertices are expected; the check
    // makes sure the comparison did not pass for lack of vertices.
    EXPECT_GT(compared, 10000u);
    // The vectors behind these pointers died with the last trial, while TheRasterState lives on,
    // so it must not keep their addresses.
    s.vertexCache = nullptr;
    s.outcodes = nullptr;
    s.cacheCapacity = 0;
}

} // namespace
