#include "platform/gfx/codecs/ImageResize.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Weights are fixed-point numbers with this many fraction bits; each destination pixel's
// weights sum to exactly 1 << kShift, so a flat area keeps its exact value.
constexpr int kShift = 14;
constexpr int32_t kOne = 1 << kShift;

// The source pixels and weights that make each destination pixel along one axis.
struct Taps
{
    uint32_t stride = 0;          // weights per destination pixel
    std::vector<uint32_t> first;  // first source pixel
    std::vector<uint32_t> count;  // number of source pixels
    std::vector<int32_t> weights; // stride entries per destination pixel
};

Taps MakeTaps(uint32_t sourceSize, uint32_t destSize, ImageFilter filter)
{
    const double scale = static_cast<double>(sourceSize) / destSize;
    const double widen = std::max(scale, 1.0);
    // Area filter: the destination pixel covers [i * scale, (i + 1) * scale).
    // Tent filter: centred on the destination pixel's centre, half-width `widen` source pixels.
    const bool box = filter == ImageFilter::Box;
    const double support = box ? scale / 2 : widen;

    Taps taps;
    taps.stride = static_cast<uint32_t>(std::ceil(2 * support)) + 2;
    taps.first.resize(destSize);
    taps.count.resize(destSize);
    taps.weights.assign(static_cast<size_t>(destSize) * taps.stride, 0);

    std::vector<double> w(taps.stride);
    for (uint32_t i = 0; i < destSize; ++i) {
        const double center = (i + 0.5) * scale;
        const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(std::floor(center - support)));
        const int64_t hi = std::min<int64_t>(sourceSize, static_cast<int64_t>(std::ceil(center + support)));
        double total = 0;
        uint32_t n = 0;
        for (int64_t j = lo; j < hi && n < taps.stride; ++j, ++n) {
            double weight;
            if (box) {
                const double a = std::max<double>(static_cast<double>(j), i * scale);
                const double b = std::min<double>(static_cast<double>(j + 1), (i + 1) * scale);
                weight = std::max(0.0, b - a);
            } else {
                weight = std::max(0.0, 1.0 - std::abs(j + 0.5 - center) / widen);
            }
            w[n] = weight;
            total += weight;
        }
        // Drop zero weights at both ends.
        uint32_t start = 0;
        while (start < n && w[start] <= 0)
            ++start;
        while (n > start && w[n - 1] <= 0)
            --n;
        if (total <= 0 || start == n) {
            // Cannot happen for sane sizes; fall back to the nearest pixel.
            taps.first[i] = std::min<uint32_t>(sourceSize - 1, static_cast<uint32_t>(center));
            taps.count[i] = 1;
            taps.weights[static_cast<size_t>(i) * taps.stride] = kOne;
            continue;
        }
        int32_t* out = &taps.weights[static_cast<size_t>(i) * taps.stride];
        int32_t sum = 0;
        uint32_t largest = 0;
        for (uint32_t k = start; k < n; ++k) {
            const int32_t f = static_cast<int32_t>(std::lround(w[k] / total * kOne));
            out[k - start] = f;
            sum += f;
            if (f > out[largest])
                largest = k - start;
        }
        out[largest] += kOne - sum;
        taps.first[i] = static_cast<uint32_t>(lo) + start;
        taps.count[i] = n - start;
    }
    return taps;
}

// Storage whose new elements are left as they are: every buffer below is written whole before it is read, so
// clearing it first would only cost a pass over memory.
template <class T>
struct UninitializedAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    explicit UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Between the two passes channels are kept in 8.8 fixed point (a, r, g, b per pixel), so the
// picture is rounded once, at the end, not after each pass.
struct WideImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint16_t, UninitializedAllocator<uint16_t>> channels;

    WideImage(uint32_t w, uint32_t h) : width(w), height(h), channels(size_t(w) * h * 4) {}
    // A new size over the same storage (it grows when needed); the values are
    // left as they are, to be overwritten.
    void Reshape(uint32_t w, uint32_t h)
    {
        width = w;
        height = h;
        if (channels.size() < size_t(w) * h * 4)
            channels.resize(size_t(w) * h * 4);
    }
    uint16_t* Row(uint32_t y) { return channels.data() + size_t(y) * width * 4; }
    const uint16_t* Row(uint32_t y) const { return channels.data() + size_t(y) * width * 4; }
};

WideImage Widen(const Image32& src)
{
    WideImage dst(src.Width(), src.Height());
    uint16_t* out = dst.channels.data();
    for (size_t i = 0; i < src.PixelCount(); ++i, out += 4) {
        const uint32_t c = src.Bits()[i];
        out[0] = static_cast<uint16_t>((c >> 24) << 8);
        out[1] = static_cast<uint16_t>(((c >> 16) & 0xFF) << 8);
        out[2] = static_cast<uint16_t>(((c >> 8) & 0xFF) << 8);
        out[3] = static_cast<uint16_t>((c & 0xFF) << 8);
    }
    return dst;
}

uint32_t Narrow(uint32_t wide)
{
    return std::min<uint32_t>(255, (wide + 128) >> 8);
}

Image32 Narrow(const WideImage& src)
{
    Image32 dst(src.width, src.height);
    const uint16_t* in = src.channels.data();
    for (size_t i = 0; i < dst.PixelCount(); ++i, in += 4)
        dst.Bits()[i] = Image32::Argb(Narrow(in[0]), Narrow(in[1]), Narrow(in[2]), Narrow(in[3]));
    return dst;
}

#if defined(__SSE2__)
// Four 32-bit lanes of values below 65536 as four 16-bit values (the low half of the register): shifted into the
// signed range, packed, shifted back.
inline __m128i PackLanes16(__m128i lanes)
{
    const __m128i shifted = _mm_sub_epi32(lanes, _mm_set1_epi32(32768));
    return _mm_xor_si128(_mm_packs_epi32(shifted, shifted), _mm_set1_epi16(-32768));
}
#endif

// One row filtered along x from 8-bit pixels into 8.8 channels.
void FilterNarrowRow(const uint32_t* in, uint32_t width, const Taps& taps, uint16_t* out)
{
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        const int32_t* w = &taps.weights[static_cast<size_t>(x) * taps.stride];
        const uint32_t* p = in + taps.first[x];
        const uint32_t count = taps.count[x];
#if defined(__SSE2__)
        // The channels (blue, green, red, alpha in memory) of two taps side by side, times their weights, summed
        // in pairs: the same sums as the plain form's (weights and channels fit 16 bits, the sums 32).
        const __m128i zero = _mm_setzero_si128();
        __m128i sum = zero;
        uint32_t k = 0;
        for (; k + 1 < count; k += 2) {
            const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k)), zero);
            const __m128i pairs = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
            const int32_t weights = (w[k + 1] << 16) | (w[k] & 0xFFFF);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(pairs, _mm_set1_epi32(weights)));
        }
        if (k < count) {
            const __m128i one = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(p[k])), zero);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_unpacklo_epi16(one, zero), _mm_set1_epi32(w[k] & 0xFFFF)));
        }
        // 8-bit channels times 14-bit weights: keep 8 fraction bits; alpha, red, green, blue.
        const __m128i kept = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(32)), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         PackLanes16(_mm_shuffle_epi32(kept, _MM_SHUFFLE(0, 1, 2, 3))));
#else
        int32_t a = 0, r = 0, g = 0, b = 0;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t c = p[k];
            a += static_cast<int32_t>(c >> 24) * w[k];
            r += static_cast<int32_t>((c >> 16) & 0xFF) * w[k];
            g += static_cast<int32_t>((c >> 8) & 0xFF) * w[k];
            b += static_cast<int32_t>(c & 0xFF) * w[k];
        }
        // 8-bit channels times 14-bit weights: keep 8 fraction bits.
        out[0] = static_cast<uint16_t>((a + 32) >> 6);
        out[1] = static_cast<uint16_t>((r + 32) >> 6);
        out[2] = static_cast<uint16_t>((g + 32) >> 6);
        out[3] = static_cast<uint16_t>((b + 32) >> 6);
#endif
    }
}

// Filters along x: source width -> destination width, height unchanged.
WideImage FilterRows(const Image32& src, uint32_t width, const Taps& taps)
{
    WideImage dst(width, src.Height());
    for (uint32_t y = 0; y < src.Height(); ++y)
        FilterNarrowRow(src.Row(y), width, taps, dst.Row(y));
    return dst;
}

// Filters along y: source height -> destination height, width unchanged.
Image32 FilterColumns(const WideImage& src, uint32_t height, const Taps& taps)
{
    const uint32_t width = src.width;
    Image32 dst(width, height);
    // At most 65280 x 16384 per channel: fits a signed 32-bit sum because the weights add to 1.
    std::vector<int32_t> acc(static_cast<size_t>(width) * 4);
    constexpr int shift = kShift + 8;
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const int32_t* w = &taps.weights[static_cast<size_t>(y) * taps.stride];
        for (uint32_t k = 0; k < taps.count[y]; ++k) {
            const uint16_t* in = src.Row(taps.first[y] + k);
            const int32_t wk = w[k];
            for (size_t i = 0; i < acc.size(); ++i)
                acc[i] += static_cast<int32_t>(in[i]) * wk;
        }
        uint32_t* out = dst.Row(y);
        const int32_t* s = acc.data();
        for (uint32_t x = 0; x < width; ++x, s += 4) {
            auto channel = [](int32_t v) {
                return static_cast<uint32_t>(std::clamp((v + (1 << (shift - 1))) >> shift, 0, 255));
            };
            out[x] = Image32::Argb(channel(s[0]), channel(s[1]), channel(s[2]), channel(s[3]));
        }
    }
    return dst;
}

// ---------------------------------------------------------------- mip chains
//
// A chain is filtered level by level, each level from the one above, which keeps
// the work of the whole chain at a third more than its first level. Between
// levels the channels stay in 8.8 fixed point, so the rounding of one level is
// not passed on to the next: a box chain of a power-of-two picture is the exact
// area average down to level 4 and within a 512th of it below.

// One row of a wide level filtered along x into 8.8 channels.
void FilterWideRow(const uint16_t* in, uint32_t width, const Taps& taps, uint16_t* out)
{
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        const int32_t* w = &taps.weights[static_cast<size_t>(x) * taps.stride];
        const uint16_t* p = in + static_cast<size_t>(taps.first[x]) * 4;
        const uint32_t count = taps.count[x];
#if defined(__SSE2__)
        // Unsigned 16-bit channels times 16-bit weights as 32-bit products (low and high halves), two taps at a
        // time; 8.8 channels times 14-bit weights that add up to one stay below 2^30.
        __m128i sum = _mm_setzero_si128();
        uint32_t k = 0;
        for (; k + 1 < count; k += 2) {
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * 4));
            const __m128i weights = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(w[k])),
                                                       _mm_set1_epi16(static_cast<int16_t>(w[k + 1])));
            const __m128i low = _mm_mullo_epi16(two, weights);
            const __m128i high = _mm_mulhi_epu16(two, weights);
            sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)));
        }
        if (k < count) {
            const __m128i one = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * 4));
            const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(w[k]));
            sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(_mm_mullo_epi16(one, weight), _mm_mulhi_epu16(one, weight)));
        }
        const __m128i kept = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (kShift - 1))), kShift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), PackLanes16(kept));
#else
        // 8.8 channels times 14-bit weights that add up to one: below 2^30.
        int32_t sum[4] = {0, 0, 0, 0};
        for (uint32_t k = 0; k < count; ++k)
            for (int c = 0; c < 4; ++c)
                sum[c] += static_cast<int32_t>(p[k * 4 + c]) * w[k];
        for (int c = 0; c < 4; ++c)
            out[c] = static_cast<uint16_t>((sum[c] + (1 << (kShift - 1))) >> kShift);
#endif
    }
}

// One row of 8-bit pixels as 8.8 channels.
void WidenRow(const uint32_t* in, uint32_t width, uint16_t* out)
{
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        const uint32_t c = in[x];
        out[0] = static_cast<uint16_t>((c >> 24) << 8);
        out[1] = static_cast<uint16_t>(((c >> 16) & 0xFF) << 8);
        out[2] = static_cast<uint16_t>(((c >> 8) & 0xFF) << 8);
        out[3] = static_cast<uint16_t>((c & 0xFF) << 8);
    }
}

// A level's picture row from its 8.8 channels.
void NarrowRow(const uint16_t* in, uint32_t width, uint32_t* out)
{
    uint32_t x = 0;
#if defined(__SSE2__)
    // (v + 128) >> 8 of 16-bit values is at most 255: the limit of Narrow holds by itself. Two pixels at a time,
    // their channels turned from alpha, red, green, blue to the word's byte order.
    for (; x + 1 < width; x += 2, in += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        v = _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(128)), 8);
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
    }
#endif
    for (; x < width; ++x, in += 4)
        out[x] = Image32::Argb(Narrow(in[0]), Narrow(in[1]), Narrow(in[2]), Narrow(in[3]));
}

// One row of a level along y: the rows of the level above (filtered along x) times their weights, summed and
// rounded to 8.8 channels.
void ColumnSums(const uint16_t* const* rows, const int32_t* weights, uint32_t count, size_t values, int32_t* sums,
                uint16_t* out)
{
    std::fill_n(sums, values, 0);
    for (uint32_t k = 0; k < count; ++k) {
        const uint16_t* in = rows[k];
        const int32_t wk = weights[k];
        size_t i = 0;
#if defined(__SSE2__)
        // Unsigned 16-bit values times a 16-bit weight as 32-bit products, eight at a time.
        const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(wk));
        for (; i + 8 <= values; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i low = _mm_mullo_epi16(v, weight);
            const __m128i high = _mm_mulhi_epu16(v, weight);
            auto* sum = reinterpret_cast<__m128i*>(sums + i);
            _mm_storeu_si128(sum, _mm_add_epi32(_mm_loadu_si128(sum), _mm_unpacklo_epi16(low, high)));
            _mm_storeu_si128(sum + 1, _mm_add_epi32(_mm_loadu_si128(sum + 1), _mm_unpackhi_epi16(low, high)));
        }
#endif
        for (; i < values; ++i)
            sums[i] += static_cast<int32_t>(in[i]) * wk;
    }
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= values; i += 4) {
        const __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
        const __m128i kept = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (kShift - 1))), kShift);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), PackLanes16(kept));
    }
#endif
    for (; i < values; ++i)
        out[i] = static_cast<uint16_t>((sums[i] + (1 << (kShift - 1))) >> kShift);
}

// What the filtered levels of a chain reuse from level to level: the rows of the level above filtered along x
// (a ring of the few a row of the level needs) and the sums of a row's column filter.
struct ChainScratch
{
    WideImage ring{0, 0};
    std::vector<int64_t> ringRow;
    std::vector<int32_t, UninitializedAllocator<int32_t>> sums;
    std::vector<const uint16_t*> sources;
};

// One level of a filtered chain (any filter, any sizes) from the level above, level 0's 8-bit pixels or a wide
// level: along x, then along y, an axis that keeps its size skipped, as a level filtered whole would be. Each
// row of the level above is filtered along x when a row of the level first needs it, and each row of the level
// is written into its wide form (the next level's source) and its picture in the same pass.
void FilterLevel(const Image32* narrowSource, const WideImage* wideSource, ImageFilter filter, WideImage& wide,
                 Image32& picture, ChainScratch& scratch)
{
    const uint32_t sourceWidth = narrowSource ? narrowSource->Width() : wideSource->width;
    const uint32_t sourceHeight = narrowSource ? narrowSource->Height() : wideSource->height;
    const uint32_t width = wide.width;
    const uint32_t height = wide.height;
    const bool alongX = width != sourceWidth;
    const bool alongY = height != sourceHeight;
    const Taps columns = alongX ? MakeTaps(sourceWidth, width, filter) : Taps{};
    const Taps rows = alongY ? MakeTaps(sourceHeight, height, filter) : Taps{};

    // A row of the level above along x, into out; a wide row that keeps its size is read where it is.
    auto filterRow = [&](uint32_t y, uint16_t* out) -> const uint16_t* {
        if (wideSource && !alongX)
            return wideSource->Row(y);
        if (narrowSource && alongX)
            FilterNarrowRow(narrowSource->Row(y), width, columns, out);
        else if (narrowSource)
            WidenRow(narrowSource->Row(y), width, out);
        else
            FilterWideRow(wideSource->Row(y), width, columns, out);
        return out;
    };

    if (!alongY) {
        for (uint32_t y = 0; y < height; ++y) {
            uint16_t* out = wide.Row(y);
            const uint16_t* filtered = filterRow(y, out);
            if (filtered != out)
                std::copy_n(filtered, static_cast<size_t>(width) * 4, out);
            NarrowRow(out, width, picture.Row(y));
        }
        return;
    }

    // The ring holds as many rows as the widest column filter reads.
    const uint32_t ringRows = rows.stride;
    scratch.ring.Reshape(width, ringRows);
    scratch.ringRow.assign(ringRows, -1);
    const size_t values = static_cast<size_t>(width) * 4;
    scratch.sums.resize(values);
    int32_t* sums = scratch.sums.data();
    scratch.sources.resize(ringRows);
    const uint16_t** source = scratch.sources.data();
    for (uint32_t y = 0; y < height; ++y) {
        const int32_t* w = &rows.weights[static_cast<size_t>(y) * rows.stride];
        const uint32_t count = rows.count[y];
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t sy = rows.first[y] + k;
            const uint32_t slot = sy % ringRows;
            uint16_t* held = scratch.ring.Row(slot);
            if (wideSource && !alongX)
                source[k] = wideSource->Row(sy);
            else if (scratch.ringRow[slot] == static_cast<int64_t>(sy))
                source[k] = held;
            else {
                source[k] = filterRow(sy, held);
                scratch.ringRow[slot] = sy;
            }
        }
        uint16_t* out = wide.Row(y);
        ColumnSums(source, w, count, values, sums, out);
        NarrowRow(out, width, picture.Row(y));
    }
}

// A side halves exactly (even) or is 1 and stays 1: the box filter of such a
// step averages whole pairs, which the two functions below do directly.
bool HalvesExactly(uint32_t source, uint32_t dest)
{
    return source == 2 * dest || (source == 1 && dest == 1);
}

// One row of a box step of level 0 (8-bit channels) from its source rows:
// the sum of the 1, 2 or 4 pixels is exact, so the wide row holds the exact
// average. The channels are summed two at a time in 16-bit lanes (alpha with
// green, red with blue). The level's own picture row is written in the same
// pass. dx, dy: 1 where the axis halves, 0 where it stays 1.
void HalveBoxRowFromNarrow(const uint32_t* row0, const uint32_t* row1, uint32_t width, uint32_t dx, uint32_t dy,
                           uint16_t* out, uint32_t* pixels)
{
    // Four pixels are summed; where an axis keeps its size two of them are
    // copies, halved away again.
    const uint32_t copies = (1 - dx) + (1 - dy);
    const uint32_t shift = 8 - (dx + dy);     // the sum of 2^(dx+dy) pixels -> 8.8 average
    const uint32_t round = 1u << (7 - shift); // half of the last kept bit, in sum units
    const uint32_t keep = 8 - shift;
    for (uint32_t x = 0; x < width; ++x, out += 4) {
        const uint32_t x0 = x << dx;
        const uint32_t x1 = x0 + dx;
        const uint32_t p0 = row0[x0], p1 = row0[x1], p2 = row1[x0], p3 = row1[x1];
        uint32_t rb = (p0 & 0x00FF00FFu) + (p1 & 0x00FF00FFu) + (p2 & 0x00FF00FFu) + (p3 & 0x00FF00FFu);
        uint32_t ag = ((p0 >> 8) & 0x00FF00FFu) + ((p1 >> 8) & 0x00FF00FFu) + ((p2 >> 8) & 0x00FF00FFu) +
                      ((p3 >> 8) & 0x00FF00FFu);
        rb >>= copies;
        ag >>= copies;
        out[0] = static_cast<uint16_t>((ag >> 16) << shift);
        out[1] = static_cast<uint16_t>((rb >> 16) << shift);
        out[2] = static_cast<uint16_t>((ag & 0xFFFFu) << shift);
        out[3] = static_cast<uint16_t>((rb & 0xFFFFu) << shift);
        // Rounded to 8 bits: (8.8 value + 128) >> 8 of each lane at once.
        const uint32_t rb8 = ((rb + (round | round << 16)) >> keep) & 0x00FF00FFu;
        const uint32_t ag8 = ((ag + (round | round << 16)) >> keep) & 0x00FF00FFu;
        pixels[x] = rb8 | (ag8 << 8);
    }
}

void HalveBoxFromNarrow(const Image32& src, WideImage& wide, Image32& narrow)
{
    const uint32_t dx = src.Width() == wide.width ? 0 : 1;
    const uint32_t dy = src.Height() == wide.height ? 0 : 1;
    for (uint32_t y = 0; y < wide.height; ++y)
        HalveBoxRowFromNarrow(src.Row(y << dy), src.Row((y << dy) + dy), wide.width, dx, dy, wide.Row(y),
                              narrow.Row(y));
}

// One row of a box step of a wide level: the rounded average of the 1, 2 or 4
// values, and the level's own picture row.
void HalveBoxRowFromWide(const uint16_t* row0, const uint16_t* row1, uint32_t width, uint32_t dx, uint32_t dy,
                         uint16_t* out, uint32_t* pixels)
{
    const uint32_t shift = dx + dy;
    const uint32_t half = (1u << shift) >> 1;
    for (uint32_t i = 0; i < width * 4; ++i) {
        const uint32_t x0 = dx ? (i >> 2) * 8 + (i & 3) : i;
        const uint32_t x1 = x0 + dx * 4;
        const uint32_t sum = uint32_t(row0[x0]) + row0[x1] + row1[x0] + row1[x1];
        // Rows or columns that keep their size were counted twice.
        out[i] = static_cast<uint16_t>(((sum >> (2 - shift)) + half) >> shift);
    }
    for (uint32_t x = 0; x < width; ++x, out += 4)
        pixels[x] = Image32::Argb(Narrow(out[0]), Narrow(out[1]), Narrow(out[2]), Narrow(out[3]));
}

void HalveBoxFromWide(const WideImage& src, WideImage& wide, Image32& narrow)
{
    const uint32_t dx = src.width == wide.width ? 0 : 1;
    const uint32_t dy = src.height == wide.height ? 0 : 1;
    for (uint32_t y = 0; y < wide.height; ++y)
        HalveBoxRowFromWide(src.Row(y << dy), src.Row((y << dy) + dy), wide.width, dx, dy, wide.Row(y), narrow.Row(y));
}

// Levels 1 and 2 of a box chain in one pass over level 0, one or two rows of
// level 1 at a time: the largest wide level is never held whole.
void HalveBoxTwice(const Image32& level0, Image32& level1, WideImage& wide2, Image32& level2)
{
    const uint32_t width1 = level1.Width();
    const uint32_t dx1 = level0.Width() == width1 ? 0 : 1;
    const uint32_t dy1 = level0.Height() == level1.Height() ? 0 : 1;
    const uint32_t dx2 = width1 == wide2.width ? 0 : 1;
    const uint32_t dy2 = level1.Height() == wide2.height ? 0 : 1;
    WideImage strip(width1, 2);
    for (uint32_t y2 = 0; y2 < wide2.height; ++y2) {
        for (uint32_t k = 0; k <= dy2; ++k) {
            const uint32_t y1 = (y2 << dy2) + k;
            HalveBoxRowFromNarrow(level0.Row(y1 << dy1), level0.Row((y1 << dy1) + dy1), width1, dx1, dy1, strip.Row(k),
                                  level1.Row(y1));
        }
        HalveBoxRowFromWide(strip.Row(0), strip.Row(dy2), wide2.width, dx2, dy2, wide2.Row(y2), level2.Row(y2));
    }
}

Image32 ResizePoint(const Image32& src, uint32_t width, uint32_t height)
{
    // The source pixel under the destination pixel's centre: floor((i + 0.5) * src / dst).
    std::vector<uint32_t> xs(width);
    for (uint32_t x = 0; x < width; ++x)
        xs[x] = static_cast<uint32_t>((2ull * x + 1) * src.Width() / (2ull * width));
    Image32 dst(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t sy = static_cast<uint32_t>((2ull * y + 1) * src.Height() / (2ull * height));
        const uint32_t* in = src.Row(sy);
        uint32_t* out = dst.Row(y);
        for (uint32_t x = 0; x < width; ++x)
            out[x] = in[xs[x]];
    }
    return dst;
}

Image32 CopyUnscaled(const Image32& src, uint32_t width, uint32_t height)
{
    Image32 dst(width, height, 0);
    const uint32_t w = std::min(width, src.Width());
    const uint32_t h = std::min(height, src.Height());
    for (uint32_t y = 0; y < h; ++y)
        std::copy_n(src.Row(y), w, dst.Row(y));
    return dst;
}

} // namespace

Image32 ImageResize::Resize(const Image32& source, uint32_t width, uint32_t height, ImageFilter filter)
{
    if (source.IsEmpty() || width == 0 || height == 0)
        return Image32();
    if (width == source.Width() && height == source.Height())
        return source;
    switch (filter) {
    case ImageFilter::None:
        return CopyUnscaled(source, width, height);
    case ImageFilter::Point:
        return ResizePoint(source, width, height);
    case ImageFilter::Linear:
    case ImageFilter::Triangle:
    case ImageFilter::Box:
        break;
    }
    // Separable: along x first, then along y, each axis skipped when it keeps its size.
    if (height == source.Height())
        return Narrow(FilterRows(source, width, MakeTaps(source.Width(), width, filter)));
    const Taps columns = MakeTaps(source.Height(), height, filter);
    if (width == source.Width())
        return FilterColumns(Widen(source), height, columns);
    return FilterColumns(FilterRows(source, width, MakeTaps(source.Width(), width, filter)), height, columns);
}

uint32_t ImageResize::MipLevelCount(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return 0;
    uint32_t side = std::max(width, height);
    uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

uint32_t ImageResize::MipSide(uint32_t side, uint32_t level)
{
    if (level >= 32)
        return 1;
    return std::max<uint32_t>(1, side >> level);
}

std::vector<Image32> ImageResize::BuildMipChain(const Image32& level0, ImageFilter filter, uint32_t levels)
{
    std::vector<Image32> chain;
    const uint32_t full = MipLevelCount(level0.Width(), level0.Height());
    if (full == 0)
        return chain;
    if (levels == 0 || levels > full)
        levels = full;
    chain.reserve(levels);
    chain.push_back(level0);
    if (levels == 1)
        return chain;
    // None and point pick pixels and do not filter: each level from level 0,
    // as a level above would give the same pixels.
    if (filter != ImageFilter::Linear && filter != ImageFilter::Triangle && filter != ImageFilter::Box) {
        for (uint32_t i = 1; i < levels; ++i)
            chain.push_back(Resize(level0, MipSide(level0.Width(), i), MipSide(level0.Height(), i), filter));
        return chain;
    }
    // The wide levels take turns in two buffers, and the filtered levels share one scratch.
    WideImage above(0, 0);
    WideImage next(0, 0);
    ChainScratch scratch;
    uint32_t i = 1;
    if (filter == ImageFilter::Box && levels > 2) {
        const uint32_t width1 = MipSide(level0.Width(), 1);
        const uint32_t height1 = MipSide(level0.Height(), 1);
        const uint32_t width2 = MipSide(level0.Width(), 2);
        const uint32_t height2 = MipSide(level0.Height(), 2);
        if (HalvesExactly(level0.Width(), width1) && HalvesExactly(level0.Height(), height1) &&
            HalvesExactly(width1, width2) && HalvesExactly(height1, height2)) {
            Image32 level1(width1, height1);
            Image32 level2(width2, height2);
            above.Reshape(width2, height2);
            HalveBoxTwice(level0, level1, above, level2);
            chain.push_back(std::move(level1));
            chain.push_back(std::move(level2));
            i = 3;
        }
    }
    for (; i < levels; ++i) {
        const uint32_t width = MipSide(level0.Width(), i);
        const uint32_t height = MipSide(level0.Height(), i);
        const uint32_t sourceWidth = i == 1 ? level0.Width() : above.width;
        const uint32_t sourceHeight = i == 1 ? level0.Height() : above.height;
        next.Reshape(width, height);
        Image32 level(width, height);
        if (filter != ImageFilter::Box || !HalvesExactly(sourceWidth, width) || !HalvesExactly(sourceHeight, height))
            FilterLevel(i == 1 ? &level0 : nullptr, i == 1 ? nullptr : &above, filter, next, level, scratch);
        else if (i == 1)
            HalveBoxFromNarrow(level0, next, level);
        else
            HalveBoxFromWide(above, next, level);
        chain.push_back(std::move(level));
        std::swap(above, next);
    }
    return chain;
}
