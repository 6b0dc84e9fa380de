#pragma once

#include "engine/soft/SoftSpans.h"

// What sets the 22 span routines apart, as a table the reference and the fast
// forms both read: depth test, depth write, colour key, addressing, mask and
// how the written colour is formed.
enum class SpanDepthTest
{
    None,
    LessEqual,
    Equal,
};

enum class SpanDepthWrite
{
    No,
    // Stored when the depth test passes, before the colour-key test (also for
    // keyed-out texels).
    BeforeKey,
    // Stored only for pixels that are drawn.
    Drawn,
};

enum class SpanAddress
{
    Wrap,
    // u >> 12 and v >> 12 limited to width - 1 and height - 1 as unsigned
    // numbers.
    Clamp,
    // u >> 12 and v >> 12 as signed numbers, limited to 0 .. width - 1 and
    // 0 .. height - 1: each edge texel stands for everything beyond it.
    Edge,
};

enum class SpanColorOp
{
    Copy,             // T
    Modulate,         // T x C / 256
    Modulate2x,       // min(255, T x C / 128)
    Lightmap,         // min(255, T x L / 128), L the unit-1 texel
    MultiplyDest,     // min(255, D x T / 128), D the target pixel
    BlendVertexAlpha, // D + (T - D) x a / 256, a the vertex alpha
    BlendTexelAlpha,  // D + (T - D) x a / 256, a = T's alpha x vertex alpha / 256
    BlendModulated,   // D + (S - D) x a / 256, S = T x C / 256, a the vertex alpha
};

struct SpanTraits
{
    SpanDepthTest depth;
    SpanDepthWrite write;
    bool key;
    SpanAddress address;
    bool mask;
    SpanColorOp op;
    // The colour registers are read (and stepped).
    bool usesColor;
};

constexpr bool SpanUsesColor(SpanColorOp op)
{
    return op == SpanColorOp::Modulate || op == SpanColorOp::Modulate2x || op == SpanColorOp::BlendVertexAlpha ||
           op == SpanColorOp::BlendTexelAlpha || op == SpanColorOp::BlendModulated;
}

constexpr SpanTraits MakeSpanTraits(SpanDepthTest depth, SpanDepthWrite write, bool key, SpanAddress address, bool mask,
                                    SpanColorOp op)
{
    return {depth, write, key, address, mask, op, SpanUsesColor(op)};
}

// In the order of SpanKind.
constexpr SpanTraits kSpanTraits[kSpanKindCount] = {
    // copy
    MakeSpanTraits(SpanDepthTest::None, SpanDepthWrite::No, false, SpanAddress::Wrap, false, SpanColorOp::Copy),
    // copy-depth
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::BeforeKey, false, SpanAddress::Wrap, false,
                   SpanColorOp::Copy),
    // lightmapped
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::BeforeKey, false, SpanAddress::Wrap, false,
                   SpanColorOp::Lightmap),
    // lightmapped-keyed
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::BeforeKey, true, SpanAddress::Wrap, false,
                   SpanColorOp::Lightmap),
    // multiply-equal
    MakeSpanTraits(SpanDepthTest::Equal, SpanDepthWrite::No, false, SpanAddress::Wrap, false,
                   SpanColorOp::MultiplyDest),
    // blend-vertex-alpha
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::No, false, SpanAddress::Wrap, false,
                   SpanColorOp::BlendVertexAlpha),
    // blend-texel-alpha
    MakeSpanTraits(SpanDepthTest::None, SpanDepthWrite::No, false, SpanAddress::Wrap, false,
                   SpanColorOp::BlendTexelAlpha),
    // blend-texel-alpha-depth
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::No, false, SpanAddress::Wrap, false,
                   SpanColorOp::BlendTexelAlpha),
    // blend-modulated
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::No, false, SpanAddress::Wrap, false,
                   SpanColorOp::BlendModulated),
    // textured-lit
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::BeforeKey, false, SpanAddress::Wrap, false,
                   SpanColorOp::Modulate),
    // vertex-lit
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::BeforeKey, false, SpanAddress::Wrap, false,
                   SpanColorOp::Modulate2x),
    // textured-lit-nodepth
    MakeSpanTraits(SpanDepthTest::None, SpanDepthWrite::No, false, SpanAddress::Wrap, false, SpanColorOp::Modulate),
    // textured-lit-keyed
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::Drawn, true, SpanAddress::Wrap, false,
                   SpanColorOp::Modulate),
    // textured-lit-nodepth-keyed
    MakeSpanTraits(SpanDepthTest::None, SpanDepthWrite::No, true, SpanAddress::Wrap, false, SpanColorOp::Modulate),
    // vertex-lit-keyed
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::Drawn, true, SpanAddress::Wrap, false,
                   SpanColorOp::Modulate2x),
    // masked
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::No, false, SpanAddress::Wrap, true, SpanColorOp::Modulate),
    // masked-write (depth stored where the mask lets the pixel be drawn)
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::Drawn, false, SpanAddress::Wrap, true,
                   SpanColorOp::Modulate),
    // keyed-copy
    MakeSpanTraits(SpanDepthTest::None, SpanDepthWrite::No, true, SpanAddress::Wrap, false, SpanColorOp::Copy),
    // clamped-keyed
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::No, true, SpanAddress::Clamp, false,
                   SpanColorOp::Modulate),
    // clamped-write-keyed
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::BeforeKey, true, SpanAddress::Clamp, false,
                   SpanColorOp::Modulate),
    // clamped
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::No, false, SpanAddress::Clamp, false,
                   SpanColorOp::Modulate),
    // clamped-write
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::BeforeKey, false, SpanAddress::Clamp, false,
                   SpanColorOp::Modulate),
    // edge-copy
    MakeSpanTraits(SpanDepthTest::None, SpanDepthWrite::No, false, SpanAddress::Edge, false, SpanColorOp::Copy),
    // edge-textured-lit
    MakeSpanTraits(SpanDepthTest::LessEqual, SpanDepthWrite::BeforeKey, false, SpanAddress::Edge, false,
                   SpanColorOp::Modulate),
};
