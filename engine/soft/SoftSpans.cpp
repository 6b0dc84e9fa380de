/*
 * Draws horizontal runs of pixels, one routine per span kind, and looks those routines up by kind.
 * One template is instantiated for each row of the traits table, and the resulting table backs the
 * lookups, which prefer a fast routine where one exists. A routine takes its whole input from the
 * raster state: the registers hold the coordinates, colour and target pointers, and the bound
 * levels hold the texels. It leaves the registers advanced past its last pixel, so consecutive
 * spans can continue from one another.
 */
#include "engine/soft/SoftSpans.h"

#include <algorithm>

#include "engine/soft/SoftSpansFast.h"
#include "engine/soft/SoftSpansTraits.h"

namespace {

inline uint32_t Lane(uint32_t pixel, int lane)
{
    // Lane 0 is the low byte (blue in an ARGB word) and lane 3 is alpha, whatever the byte order
    // of memory.
    return (pixel >> (8 * lane)) & 0xFFu;
}

// A coordinate (20.12) as a texel number within 0 .. last, read as a signed number.
inline uint32_t EdgeTexel(uint32_t coordinate, uint32_t last)
{
    // The signed reading sends coordinates left of the texture to texel 0: 0xFFFFF000 is -1 here,
    // where an unsigned shift would give 0xFFFFF and end at the last texel.
    const int32_t texel = static_cast<int32_t>(coordinate) >> 12;
    return texel < 0 ? 0u : std::min(static_cast<uint32_t>(texel), last);
}

inline uint32_t ClampByte(int32_t v)
{
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

inline int32_t Saturate16(int32_t v)
{
    return std::clamp(v, -32768, 32767);
}

// ((a64 x b64) >> 16) >> shift per channel, clamped to 0..255: T x C / 256
// (shift 4) and the "/ 128" products (shift 3).
inline uint32_t Product(uint32_t texel, const std::array<int16_t, 4>& c64, int shift)
{
    uint32_t out = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const int32_t t64 = static_cast<int32_t>(Lane(texel, lane)) << 6;
        // With shift 3 a colour of 128 (8192 in 64ths) keeps the texel: 255 gives 16320 x 8192 >>
        // 16 = 2040, and >> 3 = 255. With shift 4 full white stays just short: 255 x 255 gives
        // 4064 >> 4 = 254. An interpolated colour below zero gives a negative product, which the
        // clamp turns into 0.
        const int32_t p = ((t64 * c64[static_cast<size_t>(lane)]) >> 16) >> shift;
        out |= ClampByte(p) << (8 * lane);
    }
    return out;
}

// Like Product, but both factors are packed pixels, so b needs no conversion to 64ths by the
// caller.
inline uint32_t PixelProduct(uint32_t a, uint32_t b, int shift)
{
    uint32_t out = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const int32_t a64 = static_cast<int32_t>(Lane(a, lane)) << 6;
        const int32_t b64 = static_cast<int32_t>(Lane(b, lane)) << 6;
        out |= ClampByte(((a64 * b64) >> 16) >> shift) << (8 * lane);
    }
    return out;
}

inline uint32_t Blend(uint32_t source, uint32_t dest, int32_t a64)
{
    uint32_t out = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const int32_t s64 = static_cast<int32_t>(Lane(source, lane)) << 6;
        const int32_t d64 = static_cast<int32_t>(Lane(dest, lane)) << 6;
        // The weight a64 counts 16384 as one, so alpha 0 keeps dest exactly, while alpha 255
        // (16320) falls just short of source: 255 over 0 gives 16256 >> 6 = 254. The alpha lane is
        // mixed like the colours.
        const int32_t mixed = Saturate16(d64 + (((s64 - d64) * a64) >> 14));
        out |= ClampByte(mixed >> 6) << (8 * lane);
    }
    return out;
}

template <int K>
void ReferenceSpan(RasterState& s)
{
    // The traits are compile-time constants, so the if constexpr branches below leave each kind
    // only the steps it needs.
    constexpr SpanTraits t = kSpanTraits[K];
    SpanRegisters& r = s.regs;
    const RasterTextureLevel& tex = s.current;
    const auto* texels = reinterpret_cast<const uint32_t*>(tex.bits);
    const auto* lightmap = reinterpret_cast<const uint32_t*>(s.unit1.levels[0].bits);
    const RasterTextureLevel& lmap = s.unit1.levels[0];
    const auto* mask = reinterpret_cast<const uint16_t*>(s.unit2.levels[0].bits);
    const RasterTextureLevel& maskLevel = s.unit2.levels[0];
    const uint32_t maskWidth = maskLevel.widthMask + 1;
    const uint32_t maskHeight = maskLevel.heightMask + 1;

    for (uint32_t i = 0; i < r.count; ++i) {
        bool pass = true;
        // Equal depth passes both tests; a kind with neither test keeps pass true.
        if constexpr (t.depth == SpanDepthTest::LessEqual)
            pass = r.z <= r.depthTarget[i];
        else if constexpr (t.depth == SpanDepthTest::Equal)
            pass = r.z == r.depthTarget[i];

        if constexpr (t.mask) {
            if (pass) {
                const uint32_t mu = r.u2 >> 12;
                const uint32_t mv = r.v2 >> 12;
                // Outside the mask nothing is drawn. A negative coordinate becomes a huge unsigned
                // number and fails the range test, which must stay ahead of the read because the
                // mask is not wrapped.
                pass = mu < maskWidth && mv < maskHeight && PassesMask(mask[mu + (mv << maskLevel.rowShift)]);
            }
        }

        if (pass) {
            uint32_t index;
            // Clamp compares unsigned numbers, so a coordinate below zero lands on the last texel,
            // unlike Edge, which takes the first. The last form wraps with the masks and therefore
            // needs power-of-two sides.
            if constexpr (t.address == SpanAddress::Clamp)
                index = std::min(r.u >> 12, tex.widthMask) + (std::min(r.v >> 12, tex.heightMask) << tex.rowShift);
            else if constexpr (t.address == SpanAddress::Edge)
                index = EdgeTexel(r.u, tex.widthMask) + (EdgeTexel(r.v, tex.heightMask) << tex.rowShift);
            else
                index = ((r.u >> 12) & tex.widthMask) + (((r.v >> 12) & tex.heightMask) << tex.rowShift);
            const uint32_t texel = texels[index];

            // Depth is written here even if the colour key then rejects the texel; the Drawn form
            // below writes it only with a pixel.
            if constexpr (t.write == SpanDepthWrite::BeforeKey)
                r.depthTarget[i] = r.z;

            if (!t.key || PassesColorKey(texel)) {
                uint32_t pixel = 0;
                if constexpr (t.op == SpanColorOp::Copy) {
                    pixel = texel;
                } else if constexpr (t.op == SpanColorOp::Modulate) {
                    pixel = Product(texel, r.color, 4);
                } else if constexpr (t.op == SpanColorOp::Modulate2x) {
                    pixel = Product(texel, r.color, 3);
                } else if constexpr (t.op == SpanColorOp::Lightmap) {
                    // The lightmap wraps by its own level's masks, independently of the size of
                    // the base texture.
                    const uint32_t l =
                        lightmap[((r.u1 >> 12) & lmap.widthMask) + (((r.v1 >> 12) & lmap.heightMask) << lmap.rowShift)];
                    pixel = PixelProduct(texel, l, 3);
                } else if constexpr (t.op == SpanColorOp::MultiplyDest) {
                    pixel = PixelProduct(r.target[i], texel, 3);
                } else if constexpr (t.op == SpanColorOp::BlendVertexAlpha) {
                    pixel = Blend(texel, r.target[i], r.color[3]);
                } else if constexpr (t.op == SpanColorOp::BlendTexelAlpha) {
                    // Texel and vertex alpha multiply into one weight on the same 16384 scale: 255
                    // and 255 give 16256.
                    const int32_t ta64 = static_cast<int32_t>(Lane(texel, 3)) << 6;
                    pixel = Blend(texel, r.target[i], (ta64 * r.color[3]) >> 14);
                } else if constexpr (t.op == SpanColorOp::BlendModulated) {
                    pixel = Blend(Product(texel, r.color, 4), r.target[i], r.color[3]);
                }
                r.target[i] = pixel;
                if constexpr (t.write == SpanDepthWrite::Drawn)
                    r.depthTarget[i] = r.z;
            }
        }

        // Rejected pixels step too, or the rest of the span would shift. Negative steps work
        // through unsigned wraparound: adding 0xFFFFF000 to u moves one texel back.
        r.z += static_cast<uint32_t>(r.zStep);
        r.u += static_cast<uint32_t>(r.uStep);
        r.v += static_cast<uint32_t>(r.vStep);
        if constexpr (t.op == SpanColorOp::Lightmap) {
            r.u1 += static_cast<uint32_t>(r.u1Step);
            r.v1 += static_cast<uint32_t>(r.v1Step);
        }
        if constexpr (t.mask) {
            r.u2 += static_cast<uint32_t>(r.u2Step);
            r.v2 += static_cast<uint32_t>(r.v2Step);
        }
        if constexpr (t.usesColor) {
            // Saturation keeps a colour that steps past 32767 at its brightest; plain 16-bit
            // wraparound would make it negative and so black.
            for (size_t lane = 0; lane < 4; ++lane)
                r.color[lane] = static_cast<int16_t>(Saturate16(r.color[lane] + r.colorStep[lane]));
        }
    }
    // Only the pointers move here; count keeps its value, so the caller sets it for the next span.
    r.target += r.count;
    r.depthTarget += r.count;
}

template <int... K>
constexpr std::array<SpanRoutine, sizeof...(K)> MakeReferenceTable(std::integer_sequence<int, K...>)
{
    return {&ReferenceSpan<K>...};
}

// Entry K is built from traits row K, so the numeric value of a SpanKind indexes both tables.
constexpr auto kReferenceSpans = MakeReferenceTable(std::make_integer_sequence<int, kSpanKindCount>{});

// Names follow the numeric order of SpanKind; a kind added without a name here would leave a null
// pointer at the end.
constexpr const char* kSpanNames[kSpanKindCount] = {
    "copy",
    "copy-depth",
    "lightmapped",
    "lightmapped-keyed",
    "multiply-equal",
    "blend-vertex-alpha",
    "blend-texel-alpha",
    "blend-texel-alpha-depth",
    "blend-modulated",
    "textured-lit",
    "vertex-lit",
    "textured-lit-nodepth",
    "textured-lit-keyed",
    "textured-lit-nodepth-keyed",
    "vertex-lit-keyed",
    "masked",
    "masked-write",
    "keyed-copy",
    "clamped-keyed",
    "clamped-write-keyed",
    "clamped",
    "clamped-write",
    "edge-copy",
    "edge-textured-lit",
};

constexpr bool SameButAddress(const SpanTraits& a, const SpanTraits& b)
{
    return a.depth == b.depth && a.write == b.write && a.key == b.key && a.mask == b.mask && a.op == b.op;
}

} // namespace

SpanRoutine GetReferenceSpanRoutine(SpanKind kind)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kSpanKindCount)
        return nullptr;
    return kReferenceSpans[static_cast<size_t>(k)];
}

SpanRoutine GetSpanRoutine(SpanKind kind)
{
    if (SpanRoutine fast = GetFastSpanRoutine(kind))
        return fast;
    return GetReferenceSpanRoutine(kind);
}

// Falls back from the short fast routine to the ordinary fast one, then to the reference one.
SpanRoutine GetShortSpanRoutine(SpanKind kind)
{
    if (SpanRoutine fast = GetShortFastSpanRoutine(kind))
        return fast;
    return GetSpanRoutine(kind);
}

// Finds the kind that differs only in addressing, Edge instead of Wrap. A kind that does not wrap,
// has no such twin or is out of range comes back unchanged.
SpanKind EdgeFormOf(SpanKind kind)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kSpanKindCount || kSpanTraits[k].address != SpanAddress::Wrap)
        return kind;
    for (int twin = 0; twin < kSpanKindCount; ++twin)
        if (kSpanTraits[twin].address == SpanAddress::Edge && SameButAddress(kSpanTraits[twin], kSpanTraits[k]))
            return static_cast<SpanKind>(twin);
    return kind;
}

const char* SpanKindName(SpanKind kind)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kSpanKindCount)
        return "";
    return kSpanNames[k];
}

SpanKind SpanKindOf(SpanRoutine routine)
{
    // Needed before the search: a kind without a fast routine yields null there, and a null
    // argument would match it.
    if (!routine)
        return SpanKind::Count;
    for (int k = 0; k < kSpanKindCount; ++k) {
        const auto kind = static_cast<SpanKind>(k);
        // Either form of a kind identifies it. Short fast routines are not compared, so one that
        // is in neither table gives Count.
        if (routine == GetReferenceSpanRoutine(kind) || routine == GetFastSpanRoutine(kind))
            return kind;
    }
    return SpanKind::Count;
}
