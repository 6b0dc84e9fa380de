#include "engine/soft/SoftSpansFast.h"

#include "engine/soft/SoftSpansTraits.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <algorithm>
#include <type_traits>

// Eight pixels at a time with AVX2, chosen at run time. The arithmetic is the
// reference routines' own, lane for lane:
// - depth, texture coordinates: start + i x step in wrapping 32-bit lanes;
// - colour: the reference steps each channel with 16-bit saturating addition;
//   for a constant step that equals start + i x step computed in 32 bits and
//   then saturated, which packs_epi32 does;
// - T x C: mulhi_epi16 is the high half of the signed 32-bit product, i.e.
//   (a x b) >> 16 rounded down, as the reference computes it;
// - (a x b) >> 14 for the blends: the high half shifted left by 2 plus the top
//   two bits of the low half (the result always fits 16 bits).
// The masked routines stay on the reference form: the mask texture must not
// be read where the coordinates lie outside it.

#define BRELLOW_AVX2 __attribute__((target("avx2")))

namespace {

BRELLOW_AVX2 inline __m256i LaneIndex()
{
    return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}

// start + lane x step, wrapping.
BRELLOW_AVX2 inline __m256i Ramp(uint32_t start, int32_t step)
{
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(start)),
                            _mm256_mullo_epi32(LaneIndex(), _mm256_set1_epi32(step)));
}

BRELLOW_AVX2 inline __m256i Step8(int32_t step)
{
    return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step) * 8u));
}

// a <= b as unsigned numbers.
BRELLOW_AVX2 inline __m256i LessEqualUnsigned(__m256i a, __m256i b)
{
    return _mm256_cmpeq_epi32(_mm256_max_epu32(a, b), b);
}

// ((a x b) >> 14) per signed 16-bit lane, for results that fit 16 bits.
BRELLOW_AVX2 inline __m256i MulShift14(__m256i a, __m256i b)
{
    const __m256i hi = _mm256_mulhi_epi16(a, b);
    const __m256i lo = _mm256_mullo_epi16(a, b);
    return _mm256_add_epi16(_mm256_slli_epi16(hi, 2), _mm256_srli_epi16(lo, 14));
}

// Word 3 of every pixel (its alpha) in all four words of the pixel.
BRELLOW_AVX2 inline __m256i BroadcastAlpha(__m256i words)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(words, 0xFF), 0xFF);
}

// The 64-per-unit channels of pixels {0, 1, 4, 5} (lo) and {2, 3, 6, 7} (hi).
struct Channels
{
    __m256i lo;
    __m256i hi;
};

BRELLOW_AVX2 inline Channels Widen64(__m256i pixels)
{
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_slli_epi16(_mm256_unpacklo_epi8(pixels, zero), 6),
            _mm256_slli_epi16(_mm256_unpackhi_epi8(pixels, zero), 6)};
}

BRELLOW_AVX2 inline __m256i Narrow(__m256i lo, __m256i hi)
{
    return _mm256_packus_epi16(lo, hi);
}

template <int Shift>
BRELLOW_AVX2 inline __m256i Product(const Channels& a, const Channels& b)
{
    return Narrow(_mm256_srai_epi16(_mm256_mulhi_epi16(a.lo, b.lo), Shift),
                  _mm256_srai_epi16(_mm256_mulhi_epi16(a.hi, b.hi), Shift));
}

// D + (S - D) x a / 256 in the 64-per-unit format, saturated, back to bytes.
BRELLOW_AVX2 inline __m256i BlendHalf(__m256i s64, __m256i d64, __m256i a64)
{
    const __m256i mixed = _mm256_adds_epi16(d64, MulShift14(_mm256_sub_epi16(s64, d64), a64));
    return _mm256_srai_epi16(mixed, 6);
}

BRELLOW_AVX2 inline __m256i Blend(const Channels& s, const Channels& d, const Channels& a)
{
    return Narrow(BlendHalf(s.lo, d.lo, a.lo), BlendHalf(s.hi, d.hi, a.hi));
}

// Four 16-bit colour channels as 32-bit lanes.
BRELLOW_AVX2 inline __m128i WidenColor(const std::array<int16_t, 4>& channels)
{
    return _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(channels.data())));
}

// The colour channels after count steps of 16-bit saturating addition: for a
// constant step, start + count x step saturated once. Beyond 65,535 steps a
// step other than 0 has saturated anyway, and with at most 65,535 the sum
// fits 32 bits.
BRELLOW_AVX2 inline void AdvanceColor(std::array<int16_t, 4>& channels, const std::array<int16_t, 4>& steps,
                                      uint32_t count)
{
    const __m128i times = _mm_set1_epi32(static_cast<int32_t>(std::min(count, 65535u)));
    const __m128i sum = _mm_add_epi32(WidenColor(channels), _mm_mullo_epi32(WidenColor(steps), times));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(channels.data()), _mm_packs_epi32(sum, sum));
}

// Short: the form for runs of at most eight pixels (one block), which leaves
// the registers as they were instead of stepping them past the run.
template <int K, bool Short>
BRELLOW_AVX2 void FastSpan(RasterState& s)
{
    constexpr SpanTraits t = kSpanTraits[K];
    SpanRegisters& r = s.regs;
    const uint32_t count = r.count;
    const RasterTextureLevel& tex = s.current;
    const auto* texels = reinterpret_cast<const int*>(tex.bits);
    const RasterTextureLevel& lmap = s.unit1.levels[0];
    const auto* lightmap = reinterpret_cast<const int*>(lmap.bits);

    __m256i z = Ramp(r.z, r.zStep);
    __m256i u = Ramp(r.u, r.uStep);
    __m256i v = Ramp(r.v, r.vStep);
    __m256i z8 = _mm256_setzero_si256();
    __m256i u8 = z8;
    __m256i v8 = z8;
    if constexpr (!Short) {
        z8 = Step8(r.zStep);
        u8 = Step8(r.uStep);
        v8 = Step8(r.vStep);
    }
    __m256i u1 = _mm256_setzero_si256();
    __m256i v1 = _mm256_setzero_si256();
    __m256i u18 = _mm256_setzero_si256();
    __m256i v18 = _mm256_setzero_si256();
    if constexpr (t.op == SpanColorOp::Lightmap) {
        u1 = Ramp(r.u1, r.u1Step);
        v1 = Ramp(r.v1, r.v1Step);
        if constexpr (!Short) {
            u18 = Step8(r.u1Step);
            v18 = Step8(r.v1Step);
        }
    }
    const __m256i widthMask = _mm256_set1_epi32(static_cast<int32_t>(tex.widthMask));
    const __m256i heightMask = _mm256_set1_epi32(static_cast<int32_t>(tex.heightMask));
    const __m128i rowShift = _mm_cvtsi32_si128(static_cast<int>(tex.rowShift));
    const __m256i lmapWidthMask = _mm256_set1_epi32(static_cast<int32_t>(lmap.widthMask));
    const __m256i lmapHeightMask = _mm256_set1_epi32(static_cast<int32_t>(lmap.heightMask));
    const __m128i lmapRowShift = _mm_cvtsi32_si128(static_cast<int>(lmap.rowShift));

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
        if constexpr (!Short)
            cStep8 = _mm256_slli_epi32(step2, 3);
    }

    const __m256i key = _mm256_set1_epi32(0x7FFFFFFF);
    // One block of eight pixels. Whole blocks read and write their eight
    // pixels with plain loads and stores (blending in what is kept); the last,
    // partial block uses masked loads and stores so that nothing beyond the
    // run is touched.
    auto block = [&](uint32_t i, auto whole) BRELLOW_AVX2 {
        constexpr bool kWhole = decltype(whole)::value;
        const __m256i active =
            kWhole ? _mm256_set1_epi32(-1)
                   : _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(count - i)), LaneIndex());
        auto* target = reinterpret_cast<int*>(r.target + i);
        auto* depth = reinterpret_cast<int*>(r.depthTarget + i);
        auto load = [&](int* at) BRELLOW_AVX2 {
            if constexpr (kWhole)
                return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            else
                return _mm256_maskload_epi32(at, active);
        };
        // Writes value where mask is set; old holds what is there (whole blocks).
        auto store = [&](int* at, __m256i mask, __m256i value, __m256i old) BRELLOW_AVX2 {
            if constexpr (kWhole)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(old, value, mask));
            else
                _mm256_maskstore_epi32(at, mask, value);
        };

        __m256i pass = active;
        __m256i stored = _mm256_setzero_si256();
        if constexpr (t.depth != SpanDepthTest::None || t.write != SpanDepthWrite::No)
            stored = load(depth);
        if constexpr (t.depth == SpanDepthTest::LessEqual)
            pass = _mm256_and_si256(pass, LessEqualUnsigned(z, stored));
        else if constexpr (t.depth == SpanDepthTest::Equal)
            pass = _mm256_and_si256(pass, _mm256_cmpeq_epi32(z, stored));

        __m256i column = _mm256_srli_epi32(u, 12);
        __m256i row = _mm256_srli_epi32(v, 12);
        if constexpr (t.address == SpanAddress::Clamp) {
            column = _mm256_min_epu32(column, widthMask);
            row = _mm256_min_epu32(row, heightMask);
        } else {
            column = _mm256_and_si256(column, widthMask);
            row = _mm256_and_si256(row, heightMask);
        }
        // Every index lies inside the level, so all eight lanes may be read.
        const __m256i index = _mm256_add_epi32(column, _mm256_sll_epi32(row, rowShift));
        const __m256i texel = _mm256_i32gather_epi32(texels, index, 4);

        if constexpr (t.write == SpanDepthWrite::BeforeKey)
            store(depth, pass, z, stored);

        __m256i draw = pass;
        if constexpr (t.key)
            draw = _mm256_and_si256(draw, LessEqualUnsigned(key, texel));

        if (!_mm256_testz_si256(draw, draw)) {
            __m256i pixel;
            __m256i old = _mm256_setzero_si256();
            if constexpr (kWhole || t.op == SpanColorOp::MultiplyDest || t.op == SpanColorOp::BlendVertexAlpha ||
                          t.op == SpanColorOp::BlendTexelAlpha || t.op == SpanColorOp::BlendModulated)
                old = load(target);
            Channels color{};
            if constexpr (t.usesColor)
                color = {_mm256_packs_epi32(c04, c15), _mm256_packs_epi32(c26, c37)};
            if constexpr (t.op == SpanColorOp::Copy) {
                pixel = texel;
            } else if constexpr (t.op == SpanColorOp::Modulate) {
                pixel = Product<4>(Widen64(texel), color);
            } else if constexpr (t.op == SpanColorOp::Modulate2x) {
                pixel = Product<3>(Widen64(texel), color);
            } else if constexpr (t.op == SpanColorOp::Lightmap) {
                const __m256i lc = _mm256_and_si256(_mm256_srli_epi32(u1, 12), lmapWidthMask);
                const __m256i lr = _mm256_and_si256(_mm256_srli_epi32(v1, 12), lmapHeightMask);
                const __m256i li = _mm256_add_epi32(lc, _mm256_sll_epi32(lr, lmapRowShift));
                pixel = Product<3>(Widen64(texel), Widen64(_mm256_i32gather_epi32(lightmap, li, 4)));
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
            store(target, draw, pixel, old);
            if constexpr (t.write == SpanDepthWrite::Drawn)
                store(depth, draw, z, stored);
        }

        if constexpr (Short)
            return;
        z = _mm256_add_epi32(z, z8);
        u = _mm256_add_epi32(u, u8);
        v = _mm256_add_epi32(v, v8);
        if constexpr (t.op == SpanColorOp::Lightmap) {
            u1 = _mm256_add_epi32(u1, u18);
            v1 = _mm256_add_epi32(v1, v18);
        }
        if constexpr (t.usesColor) {
            c04 = _mm256_add_epi32(c04, cStep8);
            c15 = _mm256_add_epi32(c15, cStep8);
            c26 = _mm256_add_epi32(c26, cStep8);
            c37 = _mm256_add_epi32(c37, cStep8);
        }
    };
    if constexpr (Short) {
        if (count == 8)
            block(0, std::true_type{});
        else
            block(0, std::false_type{});
        return;
    }
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8)
        block(i, std::true_type{});
    if (i < count)
        block(i, std::false_type{});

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

template <int K, bool Short>
constexpr SpanRoutine FastOrNone()
{
    if constexpr (kSpanTraits[K].mask)
        return nullptr;
    else
        return &FastSpan<K, Short>;
}

template <bool Short, int... K>
constexpr std::array<SpanRoutine, sizeof...(K)> MakeFastTable(std::integer_sequence<int, K...>)
{
    return {FastOrNone<K, Short>()...};
}

constexpr auto kFastSpans = MakeFastTable<false>(std::make_integer_sequence<int, kSpanKindCount>{});
constexpr auto kShortFastSpans = MakeFastTable<true>(std::make_integer_sequence<int, kSpanKindCount>{});

bool HasAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

} // namespace

SpanRoutine GetFastSpanRoutine(SpanKind kind)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kSpanKindCount || !HasAvx2())
        return nullptr;
    return kFastSpans[static_cast<size_t>(k)];
}

SpanRoutine GetShortFastSpanRoutine(SpanKind kind)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kSpanKindCount || !HasAvx2())
        return nullptr;
    return kShortFastSpans[static_cast<size_t>(k)];
}

#else

SpanRoutine GetFastSpanRoutine(SpanKind)
{
    return nullptr;
}

SpanRoutine GetShortFastSpanRoutine(SpanKind)
{
    return nullptr;
}

#endif
