#pragma once

#include "engine/soft/SoftSpansTraits.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRELLOW_SPAN_BLOCKS 1

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

// The span routines with AVX2, eight pixels at a time: one block of eight
// pixels, which the fast span routines repeat over a run and which the rows of
// a few pixels (SoftRasterizer.cpp) draw directly with their values still in
// registers, and the routines themselves (chosen at run time by
// SoftSpansFast.cpp). The arithmetic is the reference routines' own, lane for
// lane:
// - depth, texture coordinates: start + i x step in wrapping 32-bit lanes;
// - colour: the reference steps each channel with 16-bit saturating addition;
//   for a constant step that equals start + i x step computed in 32 bits and
//   then saturated, which packs_epi32 does;
// - T x C: mulhi_epi16 is the high half of the signed 32-bit product, i.e.
//   (a x b) >> 16 rounded down, as the reference computes it;
// - (a x b) >> 14 for the blends: the high half shifted left by 2 plus the top
//   two bits of the low half (the result always fits 16 bits).
// The masked kinds have no block: the mask texture must not be read where the
// coordinates lie outside it.

#define BRELLOW_SPAN_AVX2 __attribute__((target("avx2")))

namespace SpanBlocks {

BRELLOW_SPAN_AVX2 inline __m256i LaneIndex()
{
    return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}

// start + lane x step, wrapping.
BRELLOW_SPAN_AVX2 inline __m256i Ramp(uint32_t start, int32_t step)
{
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(start)),
                            _mm256_mullo_epi32(LaneIndex(), _mm256_set1_epi32(step)));
}

// The lanes of a block of n pixels (0..8): all ones for the first n.
struct ActiveLaneTable
{
    alignas(32) int32_t mask[9][8] = {};
    constexpr ActiveLaneTable()
    {
        for (int n = 0; n <= 8; ++n)
            for (int i = 0; i < 8; ++i)
                mask[n][i] = i < n ? -1 : 0;
    }
};
inline constexpr ActiveLaneTable kActiveLanes;

BRELLOW_SPAN_AVX2 inline __m256i ActiveLanes(uint32_t count)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(kActiveLanes.mask[count]));
}

// a <= b as unsigned numbers.
BRELLOW_SPAN_AVX2 inline __m256i LessEqualUnsigned(__m256i a, __m256i b)
{
    return _mm256_cmpeq_epi32(_mm256_max_epu32(a, b), b);
}

// ((a x b) >> 14) per signed 16-bit lane, for results that fit 16 bits.
BRELLOW_SPAN_AVX2 inline __m256i MulShift14(__m256i a, __m256i b)
{
    const __m256i hi = _mm256_mulhi_epi16(a, b);
    const __m256i lo = _mm256_mullo_epi16(a, b);
    return _mm256_add_epi16(_mm256_slli_epi16(hi, 2), _mm256_srli_epi16(lo, 14));
}

// Word 3 of every pixel (its alpha) in all four words of the pixel.
BRELLOW_SPAN_AVX2 inline __m256i BroadcastAlpha(__m256i words)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(words, 0xFF), 0xFF);
}

// The 64-per-unit channels of pixels {0, 1, 4, 5} (lo) and {2, 3, 6, 7} (hi).
struct Channels
{
    __m256i lo;
    __m256i hi;
};

BRELLOW_SPAN_AVX2 inline Channels Widen64(__m256i pixels)
{
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_slli_epi16(_mm256_unpacklo_epi8(pixels, zero), 6),
            _mm256_slli_epi16(_mm256_unpackhi_epi8(pixels, zero), 6)};
}

BRELLOW_SPAN_AVX2 inline __m256i Narrow(__m256i lo, __m256i hi)
{
    return _mm256_packus_epi16(lo, hi);
}

template <int Shift>
BRELLOW_SPAN_AVX2 inline __m256i Product(const Channels& a, const Channels& b)
{
    return Narrow(_mm256_srai_epi16(_mm256_mulhi_epi16(a.lo, b.lo), Shift),
                  _mm256_srai_epi16(_mm256_mulhi_epi16(a.hi, b.hi), Shift));
}

// D + (S - D) x a / 256 in the 64-per-unit format, saturated, back to bytes.
BRELLOW_SPAN_AVX2 inline __m256i BlendHalf(__m256i s64, __m256i d64, __m256i a64)
{
    const __m256i mixed = _mm256_adds_epi16(d64, MulShift14(_mm256_sub_epi16(s64, d64), a64));
    return _mm256_srai_epi16(mixed, 6);
}

BRELLOW_SPAN_AVX2 inline __m256i Blend(const Channels& s, const Channels& d, const Channels& a)
{
    return Narrow(BlendHalf(s.lo, d.lo, a.lo), BlendHalf(s.hi, d.hi, a.hi));
}

// Four 16-bit colour channels as 32-bit lanes.
BRELLOW_SPAN_AVX2 inline __m128i WidenColor(const std::array<int16_t, 4>& channels)
{
    return _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(channels.data())));
}

// The 16-bit colour channels of eight pixels from the 32-bit channels of the
// pixel pairs (0, 4), (1, 5), (2, 6), (3, 7), saturated.
BRELLOW_SPAN_AVX2 inline Channels PackColor(__m256i c04, __m256i c15, __m256i c26, __m256i c37)
{
    return {_mm256_packs_epi32(c04, c15), _mm256_packs_epi32(c26, c37)};
}

// What a block reads of the textures, loaded once for many blocks.
struct Textures
{
    const int* texels;
    __m256i widthMask;
    __m256i heightMask;
    __m128i rowShift;
    const int* lightmap;
    __m256i lightmapWidthMask;
    __m256i lightmapHeightMask;
    __m128i lightmapRowShift;
};

BRELLOW_SPAN_AVX2 inline Textures LoadTextures(const RasterState& s)
{
    const RasterTextureLevel& tex = s.current;
    const RasterTextureLevel& lmap = s.unit1.levels[0];
    return {reinterpret_cast<const int*>(tex.bits),
            _mm256_set1_epi32(static_cast<int32_t>(tex.widthMask)),
            _mm256_set1_epi32(static_cast<int32_t>(tex.heightMask)),
            _mm_cvtsi32_si128(static_cast<int>(tex.rowShift)),
            reinterpret_cast<const int*>(lmap.bits),
            _mm256_set1_epi32(static_cast<int32_t>(lmap.widthMask)),
            _mm256_set1_epi32(static_cast<int32_t>(lmap.heightMask)),
            _mm_cvtsi32_si128(static_cast<int>(lmap.rowShift))};
}

// The registers of eight pixels: depth, unit-0 and unit-1 coordinates (20.12)
// and the colour channels.
struct Lanes
{
    __m256i z;
    __m256i u;
    __m256i v;
    __m256i u1;
    __m256i v1;
    Channels color;
};

// How a block reaches the target and the depth buffer.
enum class BlockAccess
{
    // All eight pixels belong to the run: plain loads and stores, blending in
    // what is kept.
    Whole,
    // The first count (1..8) belong to the run and the eight pixels from the
    // first on lie in the same row: plain loads and stores as well, the
    // pixels beyond the run written back as they were read.
    Plain,
    // The first count (1..7) only, with masked loads and stores, so that
    // nothing beyond the run is touched.
    Masked,
};

// Block of kind K over the pixels from target and depth on.
template <int K, BlockAccess Access>
BRELLOW_SPAN_AVX2 inline void Block(const Textures& tex, uint32_t* target, uint32_t* depthTarget, uint32_t count,
                                    const Lanes& in)
{
    constexpr SpanTraits t = kSpanTraits[K];
    static_assert(!t.mask, "the masked kinds have no block");
    constexpr bool kMasked = Access == BlockAccess::Masked;
    const __m256i active = Access == BlockAccess::Whole ? _mm256_set1_epi32(-1) : ActiveLanes(count);
    auto* target32 = reinterpret_cast<int*>(target);
    auto* depth32 = reinterpret_cast<int*>(depthTarget);
    auto load = [&](int* at) BRELLOW_SPAN_AVX2 {
        if constexpr (kMasked)
            return _mm256_maskload_epi32(at, active);
        else
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    };
    // Writes value where mask is set; old holds what is there (plain access).
    auto store = [&](int* at, __m256i mask, __m256i value, __m256i old) BRELLOW_SPAN_AVX2 {
        if constexpr (kMasked)
            _mm256_maskstore_epi32(at, mask, value);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(old, value, mask));
    };

    __m256i pass = active;
    __m256i stored = _mm256_setzero_si256();
    if constexpr (t.depth != SpanDepthTest::None || t.write != SpanDepthWrite::No)
        stored = load(depth32);
    if constexpr (t.depth == SpanDepthTest::LessEqual)
        pass = _mm256_and_si256(pass, LessEqualUnsigned(in.z, stored));
    else if constexpr (t.depth == SpanDepthTest::Equal)
        pass = _mm256_and_si256(pass, _mm256_cmpeq_epi32(in.z, stored));

    __m256i column = _mm256_srli_epi32(in.u, 12);
    __m256i row = _mm256_srli_epi32(in.v, 12);
    if constexpr (t.address == SpanAddress::Edge) {
        const __m256i zero = _mm256_setzero_si256();
        column = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(in.u, 12), zero), tex.widthMask);
        row = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(in.v, 12), zero), tex.heightMask);
    } else if constexpr (t.address == SpanAddress::Clamp) {
        column = _mm256_min_epu32(column, tex.widthMask);
        row = _mm256_min_epu32(row, tex.heightMask);
    } else {
        column = _mm256_and_si256(column, tex.widthMask);
        row = _mm256_and_si256(row, tex.heightMask);
    }
    // Every index lies inside the level, so all eight lanes may be read.
    const __m256i index = _mm256_add_epi32(column, _mm256_sll_epi32(row, tex.rowShift));
    const __m256i texel = _mm256_i32gather_epi32(tex.texels, index, 4);

    if constexpr (t.write == SpanDepthWrite::BeforeKey)
        store(depth32, pass, in.z, stored);

    __m256i draw = pass;
    if constexpr (t.key)
        draw = _mm256_and_si256(draw, LessEqualUnsigned(_mm256_set1_epi32(0x7FFFFFFF), texel));

    if (_mm256_testz_si256(draw, draw))
        return;
    __m256i pixel;
    __m256i old = _mm256_setzero_si256();
    if constexpr (!kMasked || t.op == SpanColorOp::MultiplyDest || t.op == SpanColorOp::BlendVertexAlpha ||
                  t.op == SpanColorOp::BlendTexelAlpha || t.op == SpanColorOp::BlendModulated)
        old = load(target32);
    const Channels& color = in.color;
    if constexpr (t.op == SpanColorOp::Copy) {
        pixel = texel;
    } else if constexpr (t.op == SpanColorOp::Modulate) {
        pixel = Product<4>(Widen64(texel), color);
    } else if constexpr (t.op == SpanColorOp::Modulate2x) {
        pixel = Product<3>(Widen64(texel), color);
    } else if constexpr (t.op == SpanColorOp::Lightmap) {
        const __m256i lc = _mm256_and_si256(_mm256_srli_epi32(in.u1, 12), tex.lightmapWidthMask);
        const __m256i lr = _mm256_and_si256(_mm256_srli_epi32(in.v1, 12), tex.lightmapHeightMask);
        const __m256i li = _mm256_add_epi32(lc, _mm256_sll_epi32(lr, tex.lightmapRowShift));
        pixel = Product<3>(Widen64(texel), Widen64(_mm256_i32gather_epi32(tex.lightmap, li, 4)));
    } else if constexpr (t.op == SpanColorOp::MultiplyDest) {
        pixel = Product<3>(Widen64(old), Widen64(texel));
    } else if constexpr (t.op == SpanColorOp::BlendVertexAlpha) {
        const Channels alpha{BroadcastAlpha(color.lo), BroadcastAlpha(color.hi)};
        pixel = Blend(Widen64(texel), Widen64(old), alpha);
    } else if constexpr (t.op == SpanColorOp::BlendTexelAlpha) {
        const Channels source = Widen64(texel);
        const Channels alpha{MulShift14(BroadcastAlpha(source.lo), BroadcastAlpha(color.lo)),
                             MulShift14(BroadcastAlpha(source.hi), BroadcastAlpha(color.hi))};
        pixel = Blend(source, Widen64(old), alpha);
    } else {
        static_assert(t.op == SpanColorOp::BlendModulated);
        const Channels alpha{BroadcastAlpha(color.lo), BroadcastAlpha(color.hi)};
        const Channels source = Widen64(Product<4>(Widen64(texel), color));
        pixel = Blend(source, Widen64(old), alpha);
    }
    store(target32, draw, pixel, old);
    if constexpr (t.write == SpanDepthWrite::Drawn)
        store(depth32, draw, in.z, stored);
}

// Block of kind K over a run of 1..8 pixels. Inside: the eight pixels from
// the first on lie in the same row (the plain access).
template <int K>
BRELLOW_SPAN_AVX2 inline void ShortBlock(const Textures& tex, uint32_t* target, uint32_t* depthTarget, uint32_t count,
                                         bool inside, const Lanes& in)
{
    if (inside || count == 8)
        Block<K, BlockAccess::Plain>(tex, target, depthTarget, count, in);
    else
        Block<K, BlockAccess::Masked>(tex, target, depthTarget, count, in);
}

BRELLOW_SPAN_AVX2 inline __m256i Step8(int32_t step)
{
    return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step) * 8u));
}

// The colour channels after count steps of 16-bit saturating addition: for a
// constant step, start + count x step saturated once. Beyond 65,535 steps a
// step other than 0 has saturated anyway, and with at most 65,535 the sum
// fits 32 bits.
BRELLOW_SPAN_AVX2 inline void AdvanceColor(std::array<int16_t, 4>& channels, const std::array<int16_t, 4>& steps,
                                           uint32_t count)
{
    const __m128i times = _mm_set1_epi32(static_cast<int32_t>(std::min(count, 65535u)));
    const __m128i sum = _mm_add_epi32(WidenColor(channels), _mm_mullo_epi32(WidenColor(steps), times));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(channels.data()), _mm_packs_epi32(sum, sum));
}

// The span routine of kind K. Short: the form for runs of at most eight pixels
// (one block), which leaves the registers as they were instead of stepping
// them past the run. A template has one address in the whole program, so
// &FastSpan<K, true> tells the rows which short form they were given.
template <int K, bool Short>
BRELLOW_SPAN_AVX2 void FastSpan(RasterState& s)
{
    constexpr SpanTraits t = kSpanTraits[K];
    SpanRegisters& r = s.regs;
    const uint32_t count = r.count;
    const Textures tex = LoadTextures(s);

    Lanes lanes;
    lanes.z = Ramp(r.z, r.zStep);
    lanes.u = Ramp(r.u, r.uStep);
    lanes.v = Ramp(r.v, r.vStep);
    lanes.u1 = _mm256_setzero_si256();
    lanes.v1 = _mm256_setzero_si256();
    if constexpr (t.op == SpanColorOp::Lightmap) {
        lanes.u1 = Ramp(r.u1, r.u1Step);
        lanes.v1 = Ramp(r.v1, r.v1Step);
    }
    // Colour channels of the pixel pairs (0, 4), (1, 5), (2, 6), (3, 7), as
    // 32-bit values: the start plus the pixel's index times the step.
    __m256i c04 = _mm256_setzero_si256();
    __m256i c15 = c04;
    __m256i c26 = c04;
    __m256i c37 = c04;
    __m256i cStep8 = c04;
    if constexpr (t.usesColor) {
        const __m128i start = WidenColor(r.color);
        const __m128i step = WidenColor(r.colorStep);
        const __m256i step2 = _mm256_set_m128i(step, step);
        c04 = _mm256_set_m128i(_mm_add_epi32(start, _mm_slli_epi32(step, 2)), start);
        c15 = _mm256_add_epi32(c04, step2);
        c26 = _mm256_add_epi32(c15, step2);
        c37 = _mm256_add_epi32(c26, step2);
        cStep8 = _mm256_slli_epi32(step2, 3);
    }
    lanes.color = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    if constexpr (t.usesColor)
        lanes.color = PackColor(c04, c15, c26, c37);

    if constexpr (Short) {
        ShortBlock<K>(tex, r.target, r.depthTarget, count, false, lanes);
        return;
    }
    const __m256i z8 = Step8(r.zStep);
    const __m256i u8 = Step8(r.uStep);
    const __m256i v8 = Step8(r.vStep);
    const __m256i u18 = Step8(r.u1Step);
    const __m256i v18 = Step8(r.v1Step);
    uint32_t i = 0;
    for (;;) {
        if (i + 8 > count) {
            if (i < count)
                Block<K, BlockAccess::Masked>(tex, r.target + i, r.depthTarget + i, count - i, lanes);
            break;
        }
        Block<K, BlockAccess::Whole>(tex, r.target + i, r.depthTarget + i, 8, lanes);
        i += 8;
        lanes.z = _mm256_add_epi32(lanes.z, z8);
        lanes.u = _mm256_add_epi32(lanes.u, u8);
        lanes.v = _mm256_add_epi32(lanes.v, v8);
        if constexpr (t.op == SpanColorOp::Lightmap) {
            lanes.u1 = _mm256_add_epi32(lanes.u1, u18);
            lanes.v1 = _mm256_add_epi32(lanes.v1, v18);
        }
        if constexpr (t.usesColor) {
            c04 = _mm256_add_epi32(c04, cStep8);
            c15 = _mm256_add_epi32(c15, cStep8);
            c26 = _mm256_add_epi32(c26, cStep8);
            c37 = _mm256_add_epi32(c37, cStep8);
            lanes.color = PackColor(c04, c15, c26, c37);
        }
    }

    // The registers past the run, as the reference leaves them.
    r.z += static_cast<uint32_t>(r.zStep) * count;
    r.u += static_cast<uint32_t>(r.uStep) * count;
    r.v += static_cast<uint32_t>(r.vStep) * count;
    if constexpr (t.op == SpanColorOp::Lightmap) {
        r.u1 += static_cast<uint32_t>(r.u1Step) * count;
        r.v1 += static_cast<uint32_t>(r.v1Step) * count;
    }
    if constexpr (t.usesColor)
        AdvanceColor(r.color, r.colorStep, count);
    r.target += count;
    r.depthTarget += count;
}

} // namespace SpanBlocks

#endif
