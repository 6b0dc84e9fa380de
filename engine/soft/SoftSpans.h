#pragma once

#include <cstdint>

#include "engine/soft/SoftRasterizer.h"

// The pixel routines of the software rasterizer: a family of 22 loops over a
// run of at most 32 pixels (the span registers of the state block). They
// differ in depth test and depth write, colour-key test, texture addressing
// and how the colour is formed; each leaves the registers stepped past the run.
//
// Colour arithmetic is done in the 64-per-unit format of the colour registers
// (a channel value c of 0..255 is c x 64):
// - T x C / 256 (modulate): ((T x 64) x C64 >> 16) >> 4, arithmetic shifts,
//   then clamped to 0..255; the same with >> 3 for the "/ 128" products
//   (vertex-lit, lightmap, multiply-equal), which clamp at 255.
// - Blend D + (S - D) x a / 256: D64 + ((S64 - D64) x a64 >> 14), saturated to
//   16 bits, then >> 6 (arithmetic) and clamped to 0..255, where a64 is the
//   blend factor in the 64-per-unit format: the vertex alpha register, or
//   T's alpha x vertex alpha / 256 = (Ta64 x Ca64) >> 14.
// - Colour registers step with 16-bit signed saturating addition.
// Depth is compared and stored as an unsigned 32-bit number.
enum class SpanKind : int
{
    Copy,
    CopyDepth,
    Lightmapped,
    LightmappedKeyed,
    MultiplyEqual,
    BlendVertexAlpha,
    BlendTexelAlpha,
    BlendTexelAlphaDepth,
    BlendModulated,
    TexturedLit,
    VertexLit,
    TexturedLitNoDepth,
    TexturedLitKeyed,
    TexturedLitNoDepthKeyed,
    VertexLitKeyed,
    Masked,
    MaskedWrite,
    KeyedCopy,
    ClampedKeyed,
    ClampedWriteKeyed,
    Clamped,
    ClampedWrite,
    // Copy and textured-lit that sample their texture's own edge texels beyond its edges: the sky's faces, and
    // any draw whose unit-0 sampler clamps.
    EdgeCopy,
    EdgeTexturedLit,
    Count,
};

constexpr int kSpanKindCount = static_cast<int>(SpanKind::Count);

// The routine of a kind: the fastest form this processor runs.
SpanRoutine GetSpanRoutine(SpanKind kind);
// The longest run a short form (GetShortSpanRoutine) takes.
constexpr uint32_t kShortRun = 8;
// The routine of a kind for runs of at most kShortRun pixels: the same pixels
// and depths as GetSpanRoutine's, but the registers may be left as they were
// instead of stepped past the run (for a caller that sets every register anew
// for each run).
SpanRoutine GetShortSpanRoutine(SpanKind kind);
// The kind that differs from the given one only in keeping its texel addresses to the texture's edges (the kind
// itself when it has no such twin).
SpanKind EdgeFormOf(SpanKind kind);
// The plain one-pixel-at-a-time form of the same routine; the fast forms give
// the same pixels, depths and registers (the tests hold them to it).
SpanRoutine GetReferenceSpanRoutine(SpanKind kind);
// "textured-lit" ...
const char* SpanKindName(SpanKind kind);
// The kind of a routine; SpanKind::Count when it is none of them.
SpanKind SpanKindOf(SpanRoutine routine);

// A texel passes the colour key when, read as an unsigned number, it is at
// least 0x7FFFFFFF: alpha 128 or more, and the single value 0x7FFFFFFF.
constexpr bool PassesColorKey(uint32_t texel)
{
    return texel >= 0x7FFFFFFFu;
}
// A mask texel lets its pixel be drawn from 0x7FFF up.
constexpr bool PassesMask(uint16_t texel)
{
    return texel >= 0x7FFFu;
}
