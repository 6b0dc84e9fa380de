/*
 * Checks the span routines, which draw a run of neighbouring pixels from the registers in the
 * global TheRasterState, against hand-worked numbers and against each other. A test loads
 * textures, mask and colour and sets the coordinates it cares about; Run then points the registers
 * at row 0 and calls the routine of one kind, and the test reads back pixels, depths or registers.
 * The routines move the registers on as they draw, so a test with several runs must set again
 * whatever Run leaves alone. One random test holds the fast and short forms to the reference
 * routines, calling them directly instead of through Run.
 */
#include <random>

#include <gtest/gtest.h>

#include "engine/soft/SoftSpans.h"
#include "tests/engine/SoftRasterFixture.h"

namespace {

// Nothing is masked, so each argument must be 0..255: a green of 256 would set the lowest red bit.
// Unsigned arguments let an alpha of 128 or more reach bit 31 without signed overflow.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A colour register counts 64 units to one colour level, so 255 becomes 16320. The largest level
// that fits is 511 (32704).
int16_t C64(int c)
{
    return static_cast<int16_t>(c * 64);
}

// One run of a span routine over row 0 of the target, from column 0.
class SoftSpansTest : public SoftRasterFixture
{
protected:
    // Colour registers from 0..255 values (blue, green, red, alpha lanes).
    void SetColor(int r, int g, int b, int a)
    {
        // The lanes follow the bytes of an ARGB word from the lowest up, so red and blue change
        // places between the arguments and the register.
        TheRasterState.regs.color = {C64(b), C64(g), C64(r), C64(a)};
        // With a zero step the whole run has one colour and the registers end as they began, so a
        // second Run can reuse them without another SetColor.
        TheRasterState.regs.colorStep = {};
    }
    // The default z is nearer than a cleared depth of 0xFFFFFFFF, so a run passes the depth test
    // unless the test arranges otherwise. Texture coordinates, colours and all steps are not
    // rewound: after a run they stand where it ended.
    void Run(SpanKind kind, uint32_t count, uint32_t z = 0x100000u)
    {
        RasterState& s = TheRasterState;
        // Taken at every run, not once in a setup, because tests replace the texture of unit 0
        // between runs.
        s.current = s.unit0.levels[0];
        s.regs.target = &Pixel(0, 0);
        s.regs.depthTarget = &Depth(0, 0);
        s.regs.count = count;
        s.regs.z = z;
        GetSpanRoutine(kind)(s);
    }
};

TEST_F(SoftSpansTest, ModulateIsTexelTimesColorOver256InTheFixedPointFormat)
{
    SetSolidTexture(0, Argb(255, 200, 100, 50));
    SetColor(128, 255, 0, 255);
    // Red in full: 12800 x 8192 >> 16 = 1600, then 1600 >> 4 = 100. Green: 6400 x 16320 >> 16 =
    // 1593, then 99. Both shifts round down, so even 255 x 255 loses one level.
    Run(SpanKind::TexturedLit, 1);
    // ((T x 64) x C64 >> 16) >> 4: red 200 x 128 -> 100, green 100 x 255 ->
    // 99, blue 0, alpha 255 x 255 -> 254.
    EXPECT_EQ(Pixel(0, 0), Argb(254, 100, 99, 0));
    EXPECT_EQ(Depth(0, 0), 0x100000u);

    // Vertex-lit divides by 128 and stops at 255.
    Run(SpanKind::VertexLit, 1);
    // Green is 100 x 255 / 128 = 199, not twice the 99 above, because rounding comes after the
    // smaller division. The run can draw over the first one because its z equals the depth just
    // stored.
    EXPECT_EQ(Pixel(0, 0), Argb(255, 200, 199, 0));
}

TEST_F(SoftSpansTest, DepthIsTestedAsAnUnsignedNumberAndWrittenWhereTheTableSays)
{
    SetSolidTexture(0, Argb(255, 9, 9, 9));
    SetColor(255, 255, 255, 255);
    // The two depths sit on either side of the sign bit. Compared as signed numbers, 0x80000000
    // would be the most negative value and would wrongly pass in front of 0x7FFFFFFF.
    Depth(0, 0) = 0x7FFFFFFFu;
    Depth(1, 0) = 0x80000000u;
    Run(SpanKind::TexturedLit, 2, 0x80000000u);
    EXPECT_EQ(Pixel(0, 0), kBackground); // 0x80000000 > 0x7FFFFFFF
    EXPECT_NE(Pixel(1, 0), kBackground); // equal passes "<="

    // No test, no write.
    Depth(0, 0) = 5;
    // z 9 lies behind the stored 5, so a depth test would reject this pixel. That it is drawn
    // shows there is no test; that the 5 stays shows there is no write.
    Run(SpanKind::TexturedLitNoDepth, 1, 9);
    EXPECT_NE(Pixel(0, 0), kBackground);
    EXPECT_EQ(Depth(0, 0), 5u);

    // Clamped: tested, not written; clamped-write: written.
    Pixel(0, 0) = kBackground;
    Depth(0, 0) = 20;
    // 10 is in front of 20, so both clamped kinds pass the test and only the stored depth tells
    // them apart.
    Run(SpanKind::Clamped, 1, 10);
    EXPECT_NE(Pixel(0, 0), kBackground);
    EXPECT_EQ(Depth(0, 0), 20u);
    Run(SpanKind::ClampedWrite, 1, 10);
    EXPECT_EQ(Depth(0, 0), 10u);
}

TEST_F(SoftSpansTest, KeyedOutTexelsLeaveColorAndOnlySomeRoutinesStoreTheirDepth)
{
    // Alpha 0: keyed out.
    SetSolidTexture(0, Argb(0, 255, 255, 255), true);
    TheRasterState.unit1 = {};
    // Lightmapped-keyed takes its light from unit 1; 128 is the neutral level there.
    SetSolidTexture(1, Argb(255, 128, 128, 128));
    SetColor(255, 255, 255, 255);

    struct Case
    {
        SpanKind kind;
        bool storesDepth;
    };
    for (const Case& c : {Case{SpanKind::TexturedLitKeyed, false}, Case{SpanKind::VertexLitKeyed, false},
                          Case{SpanKind::LightmappedKeyed, true}, Case{SpanKind::ClampedWriteKeyed, true},
                          Case{SpanKind::ClampedKeyed, false}, Case{SpanKind::KeyedCopy, false},
                          Case{SpanKind::TexturedLitNoDepthKeyed, false}}) {
        Pixel(0, 0) = kBackground;
        // The farthest depth lets z 1234 pass, so the colour key is the only thing that can hold
        // the pixel back.
        Depth(0, 0) = 0xFFFFFFFFu;
        Run(c.kind, 1, 1234);
        EXPECT_EQ(Pixel(0, 0), kBackground) << SpanKindName(c.kind);
        EXPECT_EQ(Depth(0, 0), c.storesDepth ? 1234u : 0xFFFFFFFFu) << SpanKindName(c.kind);
    }
}

TEST_F(SoftSpansTest, TheColorKeyThresholdIsTheUnsignedValue7FFFFFFF)
{
    // The key compares the whole word, not just alpha: 0x7F000000 and 0x7FFFFFFF share alpha 127,
    // yet only the second passes. As a signed number 0x80000000 would be negative and fail.
    EXPECT_TRUE(PassesColorKey(0x7FFFFFFFu));
    EXPECT_FALSE(PassesColorKey(0x7FFFFFFEu));
    EXPECT_TRUE(PassesColorKey(0x80000000u));
    EXPECT_FALSE(PassesColorKey(0x7F000000u));
    // Drawn through a routine: white at alpha 127 passes, grey at alpha 127 does not.
    SetTexture(0, 2, 1, {0x7FFFFFFFu, 0x7FFFFFFEu}, true);
    SetColor(255, 255, 255, 255);
    TheRasterState.regs.u = 0;
    // Coordinates carry 12 fraction bits, so 4096 moves one texel per pixel: pixel 0 reads the
    // first texel and pixel 1 the second.
    TheRasterState.regs.uStep = 4096;
    TheRasterState.regs.v = 0;
    TheRasterState.regs.vStep = 0;
    Run(SpanKind::KeyedCopy, 2);
    EXPECT_EQ(Pixel(0, 0), 0x7FFFFFFFu);
    EXPECT_EQ(Pixel(1, 0), kBackground);
}

TEST_F(SoftSpansTest, ALightmapTexelOf128IsNeutralAnd255Doubles)
{
    SetSolidTexture(0, Argb(255, 100, 200, 7));
    SetSolidTexture(1, Argb(128, 128, 128, 128));
    Run(SpanKind::Lightmapped, 1);
    // At 128 the product is 100 x 128 / 128 = 100 (0x64), and likewise for 200 and 7. The mask
    // drops alpha, which this test does not check.
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFFu, 0x64C807u);
    SetSolidTexture(1, Argb(255, 255, 255, 255));
    // Same z as the run before, so it passes "<=" whether or not that run stored its depth.
    Run(SpanKind::Lightmapped, 1);
    // 100 x 255 / 128 = 199, 200 x 255 / 128 saturates, 7 x 255 / 128 = 13.
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFFu, 0xC7FF0Du);
}

TEST_F(SoftSpansTest, TheMaskDrawsFrom7FFFAndNotOutsideItsTexture)
{
    SetSolidTexture(0, Argb(255, 255, 255, 255));
    SetColor(255, 255, 255, 255);
    // 0x7FFF and 0x7FFE are the two sides of the threshold. 0xFFFF must draw, which it would not
    // if the mask were read as signed, where it is -1.
    SetMask(4, 1, {0x7FFF, 0x7FFE, 0xFFFF, 0x0000});
    RasterState& s = TheRasterState;
    s.regs.u2 = 0;
    s.regs.v2 = 0;
    s.regs.u2Step = 4096;
    s.regs.v2Step = 0;
    Run(SpanKind::Masked, 4);
    EXPECT_NE(Pixel(0, 0), kBackground);
    EXPECT_EQ(Pixel(1, 0), kBackground);
    EXPECT_NE(Pixel(2, 0), kBackground);
    EXPECT_EQ(Pixel(3, 0), kBackground);
    EXPECT_EQ(Depth(0, 0), 0xFFFFFFFFu); // masked does not write depth

    // Negative and too large coordinates lie outside (no wrapping).
    std::fill(color.begin(), color.end(), kBackground);
    s.regs.u2 = static_cast<uint32_t>(-4096);
    // The two pixels read columns -1 and -1 + 5 = 4, one past either end of the four-wide mask.
    // Wrapped, column 4 would become column 0, whose 0x7FFF draws, so the untouched second pixel
    // rules out wrapping.
    s.regs.u2Step = 4 * 4096 + 4096;
    Run(SpanKind::MaskedWrite, 2);
    EXPECT_EQ(Pixel(0, 0), kBackground);
    EXPECT_EQ(Pixel(1, 0), kBackground);
    // masked-write stores depth where it draws.
    s.regs.u2 = 2 * 4096;
    s.regs.u2Step = 0;
    Run(SpanKind::MaskedWrite, 1, 77);
    EXPECT_EQ(Depth(0, 0), 77u);
}

TEST_F(SoftSpansTest, ClampedAddressingTakesTheLastColumnForNegativeAndLargeCoordinates)
{
    // Blue holds the column number, so the blue of a drawn pixel tells which column was read.
    std::vector<uint32_t> columns(4 * 4);
    for (uint32_t i = 0; i < columns.size(); ++i)
        columns[i] = Argb(255, 255, 255, i % 4);
    SetTexture(0, 4, 4, columns);
    SetColor(255, 255, 255, 255);
    RasterState& s = TheRasterState;
    // -0.1 texel, then 1.5 texture widths (6 texels), then column 2.
    s.regs.u = static_cast<uint32_t>(-410);
    // The extra 410 cancels the negative start, so the second pixel lands exactly on 6 x 4096.
    s.regs.uStep = 6 * 4096 + 410;
    s.regs.v = 0;
    s.regs.vStep = 0;
    Run(SpanKind::Clamped, 2);
    // Column 2 would give 2 x 255 / 256 = 1, so a 2 can only come from column 3.
    EXPECT_EQ(Pixel(0, 0) & 0xFFu, 2u); // blue 3 x 255 / 256 truncated
    EXPECT_EQ(Pixel(1, 0) & 0xFFu, 2u);
    s.regs.u = 1 * 4096;
    s.regs.uStep = 0;
    Run(SpanKind::Clamped, 1);
    EXPECT_EQ(Pixel(0, 0) & 0xFFu, 0u); // column 1: 1 x 255 / 256
    // Wrapping takes column 3 for -0.1 texel too, but column 2 for 6 texels.
    s.regs.u = static_cast<uint32_t>(-410);
    s.regs.uStep = 6 * 4096 + 410;
    // Copy does not multiply by the colour, so column 3 shows as 3 here, not as 2. Texel 6 wraps
    // in a width of 4 to 6 - 4 = 2.
    Run(SpanKind::Copy, 2);
    EXPECT_EQ(Pixel(0, 0) & 0xFFu, 3u);
    EXPECT_EQ(Pixel(1, 0) & 0xFFu, 2u);
}

TEST_F(SoftSpansTest, MultiplyEqualDrawsOnlyWhereTheDepthIsEqual)
{
    SetSolidTexture(0, Argb(255, 64, 255, 128));
    Pixel(0, 0) = Argb(255, 200, 200, 200);
    Pixel(1, 0) = Argb(255, 200, 200, 200);
    Depth(0, 0) = 500;
    Depth(1, 0) = 501;
    // Both pixels must have z 500. The second would pass "<=" against 501, so its unchanged colour
    // shows that the test is for equality.
    TheRasterState.regs.zStep = 0;
    Run(SpanKind::MultiplyEqual, 2, 500);
    // D x T / 128: 200 x 64 / 128 = 100, saturated 255, 200.
    EXPECT_EQ(Pixel(0, 0) & 0xFFFFFFu, 0x64FFC8u);
    EXPECT_EQ(Pixel(1, 0), Argb(255, 200, 200, 200));
    EXPECT_EQ(Depth(0, 0), 500u);
}

TEST_F(SoftSpansTest, BlendsMixTheTargetByTheirFactor)
{
    SetSolidTexture(0, Argb(255, 255, 0, 255));
    SetColor(255, 255, 255, 128);
    Pixel(0, 0) = Argb(255, 0, 255, 0);
    Run(SpanKind::BlendVertexAlpha, 1);
    // D + (S - D) x 128 / 256, rounded down: 127 from 0 and from 255.
    EXPECT_EQ(Pixel(0, 0), Argb(255, 127, 127, 127));

    // Texel alpha 0 leaves the target; vertex alpha 255 and texel alpha 255
    // reach 253 of 255.
    SetSolidTexture(0, Argb(0, 255, 255, 255));
    SetColor(255, 255, 255, 255);
    Pixel(0, 0) = Argb(255, 0, 0, 0);
    Run(SpanKind::BlendTexelAlpha, 1);
    EXPECT_EQ(Pixel(0, 0), Argb(255, 0, 0, 0));
    SetSolidTexture(0, Argb(255, 255, 255, 255));
    // The target is still black, since alpha 0 left it so. The two alphas multiply to 254, and 255
    // x 254 / 256 = 253.
    Run(SpanKind::BlendTexelAlphaDepth, 1);
    EXPECT_EQ(Pixel(0, 0), Argb(255, 253, 253, 253));
    // Despite the Depth in its name, this kind leaves the stored depth alone.
    EXPECT_EQ(Depth(0, 0), 0xFFFFFFFFu);

    // Blend-modulated blends T x C / 256.
    SetColor(0, 255, 0, 255);
    Pixel(0, 0) = Argb(255, 0, 0, 0);
    Run(SpanKind::BlendModulated, 1);
    // Green is rounded down twice: 255 x 255 / 256 = 254 as the source, then 254 x 255 / 256 = 253
    // as the blend over black. Alpha is blended too, from 255 towards 254.
    EXPECT_EQ(Pixel(0, 0), Argb(254, 0, 253, 0));
}

TEST_F(SoftSpansTest, RegistersAreLeftSteppedPastTheRun)
{
    SetSolidTexture(0, Argb(255, 255, 255, 255));
    RasterState& s = TheRasterState;
    // Written directly because SetColor would clear the steps. The last two lanes start near the
    // limits of 16 bits.
    s.regs.color = {100, 200, 32700, -5};
    s.regs.colorStep = {10, -20, 30, -32768};
    s.regs.zStep = -3;
    s.regs.u = 7;
    s.regs.uStep = 1000;
    s.regs.v = 0;
    s.regs.vStep = 5;
    Run(SpanKind::TexturedLitNoDepth, 5, 100);
    // Five steps of -3 from 100. The other registers also end one step past the last pixel, where
    // a following run would begin.
    EXPECT_EQ(s.regs.z, 85u);
    EXPECT_EQ(s.regs.u, 5007u);
    EXPECT_EQ(s.regs.v, 25u);
    EXPECT_EQ(s.regs.target, &Pixel(5, 0));
    EXPECT_EQ(s.regs.depthTarget, &Depth(5, 0));
    // 16-bit saturating steps.
    EXPECT_EQ(s.regs.color[0], 150);
    EXPECT_EQ(s.regs.color[1], 100);
    // 32700 reaches 32760 after two steps and the third stops at 32767 instead of turning
    // negative. Lane 3 hits its floor on the first step.
    EXPECT_EQ(s.regs.color[2], 32767);
    EXPECT_EQ(s.regs.color[3], -32768);
}

// The fast forms give the pixels, depths and registers of the reference
// routines, on random runs of every kind; the short forms the same pixels and
// depths on the runs of at most eight pixels among them.
TEST_F(SoftSpansTest, FastFormsMatchTheReferenceRoutines)
{
    // Runs start at column 3 of row 1 and are at most 32 pixels long, so they end by column 34 of
    // 40. The pixels around them are compared too, which catches a routine that writes outside its
    // run.
    MakeTarget(40, 2);
    // The fixed seed repeats the same runs with the same standard library, so a trial number in a
    // failure can be found again. Adding or moving a draw changes every later trial.
    std::mt19937 random(3);
    std::uniform_int_distribution<uint32_t> word;
    std::vector<uint32_t> texels(16 * 8);
    std::vector<uint32_t> lightmap(8 * 8);
    std::vector<uint16_t> maskTexels(8 * 4);
    for (int kind = 0; kind < kSpanKindCount; ++kind) {
        const SpanKind k = static_cast<SpanKind>(kind);
        const SpanRoutine fast = GetSpanRoutine(k);
        const SpanRoutine reference = GetReferenceSpanRoutine(k);
        const SpanRoutine shortForm = GetShortSpanRoutine(k);
        ASSERT_NE(fast, nullptr);
        ASSERT_NE(shortForm, nullptr);
        for (int trial = 0; trial < 400; ++trial) {
            // Odd trials use either zero or white with a random alpha, which gives many keyed-out
            // texels and some close to the key threshold. Even trials use any word.
            for (uint32_t& t : texels)
                t = (trial & 1) ? (word(random) | 0x00FFFFFFu) * (word(random) & 1) : word(random);
            for (uint32_t& t : lightmap)
                t = word(random);
            // Values 0x7FFD to 0x8000 lie around the mask threshold, so about half of them draw.
            for (uint16_t& t : maskTexels)
                t = static_cast<uint16_t>(0x7FFD + word(random) % 4);
            SetTexture(0, 16, 8, texels, true);
            SetTexture(1, 8, 8, lightmap);
            SetMask(8, 4, maskTexels);
            RasterState& s = TheRasterState;
            // These calls bypass Run, so the texture level has to be set here, after SetTexture.
            s.current = s.unit0.levels[0];

            SpanRegisters start;
            start.count = 1 + word(random) % 32;
            // z shares the range of the random depths, so both outcomes of the depth test occur. A
            // small z with a negative step also wraps below zero to a huge unsigned value: 10 - 32
            // becomes 0xFFFFFFEA.
            start.z = word(random) % 4096;
            start.zStep = static_cast<int32_t>(word(random) % 64) - 32;
            start.u = word(random);
            start.v = word(random);
            start.uStep = static_cast<int32_t>(word(random) % 20000) - 10000;
            start.vStep = static_cast<int32_t>(word(random) % 20000) - 10000;
            start.u1 = word(random);
            start.v1 = word(random);
            start.u1Step = static_cast<int32_t>(word(random) % 20000) - 10000;
            start.v1Step = static_cast<int32_t>(word(random) % 20000) - 10000;
            // Starts lie from 2 texels before the mask to 2 past its width of 8, and v2 from 1
            // before to 1 past its height of 4, so runs cross the edges. Negative starts are held
            // as wrapped unsigned values.
            start.u2 = word(random) % (12 * 4096) - 2 * 4096;
            start.v2 = word(random) % (6 * 4096) - 1 * 4096;
            start.u2Step = static_cast<int32_t>(word(random) % 4000) - 2000;
            start.v2Step = static_cast<int32_t>(word(random) % 4000) - 2000;
            for (size_t lane = 0; lane < 4; ++lane) {
                // Every seventh trial takes any 16-bit colour and step to reach saturation; the
                // others stay between 0 and just above full colour (16320) at the start, with
                // small steps.
                const bool extreme = trial % 7 == 0;
                start.color[lane] = static_cast<int16_t>(extreme ? word(random) : word(random) % 17000);
                // The subtraction wraps in unsigned arithmetic and the cast brings the sign back:
                // 200 - 500 becomes -300.
                start.colorStep[lane] = static_cast<int16_t>(extreme ? word(random) : word(random) % 1000 - 500);
            }

            std::vector<uint32_t> initialColor(40 * 2);
            std::vector<uint32_t> initialDepth(40 * 2);
            for (size_t i = 0; i < initialColor.size(); ++i) {
                initialColor[i] = word(random);
                initialDepth[i] = (trial % 3 == 0)
                                      ? start.z + static_cast<uint32_t>(start.zStep) * static_cast<uint32_t>(i)
                                      : word(random) % 4096;
            }

            // Restores target, depth and registers before each call, so every form starts from the
            // same state and none sees what another drew.
            auto runWith = [&](SpanRoutine routine, std::vector<uint32_t>& outColor, std::vector<uint32_t>& outDepth,
                               SpanRegisters& outRegs) {
                std::copy(initialColor.begin(), initialColor.end(), color.begin());
                std::copy(initialDepth.begin(), initialDepth.end(), depthBlock.begin() + kGuard);
                s.regs = start;
                // The pointers must follow the assignment of start, which overwrites them.
                s.regs.target = &Pixel(3, 1);
                s.regs.depthTarget = &Depth(3, 1);
                routine(s);
                outColor.assign(color.begin(), color.end());
                outDepth.assign(depthBlock.begin() + kGuard, depthBlock.end() - kGuard);
                outRegs = s.regs;
            };
            std::vector<uint32_t> colorA, depthA, colorB, depthB;
            SpanRegisters regsA, regsB;
            runWith(reference, colorA, depthA, regsA);
            runWith(fast, colorB, depthB, regsB);
            // An ASSERT ends the whole test at the first mismatch, so later kinds are not tried
            // after a failure.
            ASSERT_EQ(colorA, colorB) << SpanKindName(k) << " trial " << trial;
            ASSERT_EQ(depthA, depthB) << SpanKindName(k) << " trial " << trial;
            ASSERT_EQ(regsA.target, regsB.target) << SpanKindName(k);
            ASSERT_EQ(regsA.depthTarget, regsB.depthTarget) << SpanKindName(k);
            ASSERT_EQ(regsA.z, regsB.z) << SpanKindName(k);
            ASSERT_EQ(regsA.u, regsB.u) << SpanKindName(k);
            ASSERT_EQ(regsA.v, regsB.v) << SpanKindName(k);
            ASSERT_EQ(regsA.color, regsB.color) << SpanKindName(k) << " trial " << trial;
            // The second and third coordinate pairs are compared only for the kinds that sample
            // with them; for other kinds a difference there is accepted.
            if (k == SpanKind::Lightmapped || k == SpanKind::LightmappedKeyed) {
                ASSERT_EQ(regsA.u1, regsB.u1);
                ASSERT_EQ(regsA.v1, regsB.v1);
            }
            if (k == SpanKind::Masked || k == SpanKind::MaskedWrite) {
                ASSERT_EQ(regsA.u2, regsB.u2);
                ASSERT_EQ(regsA.v2, regsB.v2);
            }
            // The short form of a run it takes: the same pixels and depths
            // (its registers are not held to anything).
            if (start.count <= kShortRun) {
                std::vector<uint32_t> colorC, depthC;
                SpanRegisters regsC;
                runWith(shortForm, colorC, depthC, regsC);
                ASSERT_EQ(colorA, colorC) << SpanKindName(k) << " short, trial " << trial;
                ASSERT_EQ(depthA, depthC) << SpanKindName(k) << " short, trial " << trial;
            }
        }
    }
}

// Needs no raster state, hence no fixture.
TEST(SoftSpanNamesTest, EveryKindHasItsNameAndIsKnownByItsRoutine)
{
    for (int kind = 0; kind < kSpanKindCount; ++kind) {
        const SpanKind k = static_cast<SpanKind>(kind);
        EXPECT_STRNE(SpanKindName(k), "");
        // The lookup goes from function pointer back to kind, for fast and reference routines
        // alike, so each kind needs functions of its own: two kinds sharing one would fail here
        // for one of them.
        EXPECT_EQ(SpanKindOf(GetSpanRoutine(k)), k);
        EXPECT_EQ(SpanKindOf(GetReferenceSpanRoutine(k)), k);
    }
    EXPECT_STREQ(SpanKindName(SpanKind::TexturedLit), "textured-lit");
    // An unknown pointer gives Count, which is not a drawable kind, so callers can tell it from a
    // real result.
    EXPECT_EQ(SpanKindOf(nullptr), SpanKind::Count);
}

} // namespace
