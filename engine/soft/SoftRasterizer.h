#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/math/Matrix.h"
#include "core/math/Vec3.h"

class GfxIndexBuffer;
class GfxVertexBuffer;
class Texture;
struct RasterState;

// The software device's rasterizer: it draws triangles and lines into a 32-bit
// colour target and a 32-bit depth buffer in memory. A vertex stage turns the
// caller's vertices into working vertices with the routine of the current
// render mode (SoftRasterizerModes), a primitive stage rejects, clips and culls
// in homogeneous clip space, and scan conversion walks each triangle row by row
// with perspective-correct texture coordinates, handing runs of at most 32
// pixels to a span routine (SoftSpans). The pipelines run on the calling thread
// and work on one process-wide state block, TheRasterState; while the software
// device draws a frame by tiles (SoftTiles), they hand the triangles and lines
// they accept to the tiles instead of drawing them, and the tiles' workers draw
// them with states of their own.
//
// Arithmetic rules kept throughout (one rule per open detail):
// - "round" is round half up, floor(x + 0.5), evaluated in double and
//   saturated to the 32-bit signed range; a value that is not a number gives 0
//   (RasterRound). Every float-to-fixed conversion goes through it, so no input
//   reaches an undefined conversion.
// - A division of a rounded negative value by 4 (the colour fixed point)
//   truncates toward zero, as C++ integer division does, so that a gradient
//   and its mirror image get steps of equal size.
// - Depth is 2^24 per unit of z/w in an unsigned 32-bit word (smaller is
//   nearer; cleared to 0xFFFFFFFF); texture coordinates are 20.12 fixed point
//   in 32-bit words; fixed-point registers step with wrapping 32-bit addition.

// The working vertex: 14 floats. Before projection x, y, z, w are the clip
// position; after it screen x, screen y, depth z/w and 1/w. An aggregate of
// floats: blocks of uncleared memory may hold working vertices, which the
// vertex routines fill before anything reads them.
struct RasterVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    // Unit 0, in texture units (0..1 spans the texture once).
    float u0 = 0.0f;
    float v0 = 0.0f;
    // Unit 1 (lightmap); after projection times 1/w and the unit-1 size.
    float u1 = 0.0f;
    float v1 = 0.0f;
    // Unit 2 (mask); after projection times 1/w and the unit-2 size.
    float u2 = 0.0f;
    float v2 = 0.0f;
    // 0..255 each.
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};
static_assert(sizeof(RasterVertex) == 56);
static_assert(std::is_aggregate_v<RasterVertex> && std::is_trivially_copyable_v<RasterVertex> &&
              std::is_trivially_destructible_v<RasterVertex>);

// Attribute flags of a render mode: which optional groups its vertices carry.
constexpr uint32_t kRasterUV1 = 1;
constexpr uint32_t kRasterUV2 = 2;
constexpr uint32_t kRasterColor = 4;

// The clip outcode bits (x < -w, x > w, y > w, y < -w, z < 0, z > w) and one
// of the rasterizer's own: a vertex whose clip position is not a finite number
// (bad input). A primitive with such a vertex is never drawn.
constexpr uint8_t kOutLeft = 1;
constexpr uint8_t kOutRight = 2;
constexpr uint8_t kOutTop = 4;
constexpr uint8_t kOutBottom = 8;
constexpr uint8_t kOutNear = 16;
constexpr uint8_t kOutFar = 32;
constexpr uint8_t kOutNotFinite = 64;

// One mip level of a bound texture as the span routines address it.
struct RasterTextureLevel
{
    const uint8_t* bits = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    // Bytes per row.
    uint32_t pitch = 0;
    // width - 1 and height - 1: the wrap masks (textures are powers of two).
    uint32_t widthMask = 0;
    uint32_t heightMask = 0;
    // log2 of the row length in texels.
    uint32_t rowShift = 0;
};
// Compared as bytes: no padding.
static_assert(sizeof(RasterTextureLevel) == 32);

constexpr int kRasterMaxLevels = 12;

// A texture unit: its levels (unit 0 all of them, units 1 and 2 level 0
// only) and the colour-key flag of the texture.
struct RasterTextureUnit
{
    std::array<RasterTextureLevel, kRasterMaxLevels> levels{};
    int levelCount = 0;
    bool colorKey = false;
};

// The span registers: set by RasterScanline for each run of pixels and left
// advanced past the run by the span routine.
struct SpanRegisters
{
    // The run's first pixel in the colour target and in the depth buffer.
    uint32_t* target = nullptr;
    uint32_t* depthTarget = nullptr;
    // Pixels in the run, 1..32.
    uint32_t count = 0;
    // Depth, 2^24 per unit, and its step per pixel.
    uint32_t z = 0;
    int32_t zStep = 0;
    // Texture coordinates in texels, 20.12 fixed point, and their steps.
    uint32_t u = 0;
    uint32_t v = 0;
    int32_t uStep = 0;
    int32_t vStep = 0;
    uint32_t u1 = 0;
    uint32_t v1 = 0;
    int32_t u1Step = 0;
    int32_t v1Step = 0;
    uint32_t u2 = 0;
    uint32_t v2 = 0;
    int32_t u2Step = 0;
    int32_t v2Step = 0;
    // Colour in the target's byte order (blue, green, red, alpha), 64 per unit
    // of the 0..255 scale (255 is 16,320), and the step per pixel.
    std::array<int16_t, 4> color{};
    std::array<int16_t, 4> colorStep{};
};

// The interpolated attributes of a triangle, in the order the edge walker
// and the gradients keep them.
enum RasterAttribute : int
{
    AttrZ = 0,
    AttrW,
    AttrU0,
    AttrV0,
    AttrU1,
    AttrV1,
    AttrU2,
    AttrV2,
    AttrR,
    AttrG,
    AttrB,
    AttrA,
    AttrCount,
};

// The left side of a triangle while it is walked: x and every attribute at the
// centre of the current row, and their steps per row.
struct RasterEdge
{
    float x = 0.0f;
    float xStep = 0.0f;
    std::array<float, AttrCount> value{};
    std::array<float, AttrCount> step{};
};

class SoftTiles;
struct RasterTileState;

using SpanRoutine = void (*)(RasterState& state);
using VertexRoutine = void (*)(const RasterState& state, RasterVertex& out, uint32_t index);
using SpanChooser = void (*)(RasterState& state);

// Statistics of the rasterizer, for the frame statistics and the tests.
struct RasterCounters
{
    uint64_t submitted = 0;
    uint64_t rejected = 0;
    uint64_t culled = 0;
    uint64_t drawn = 0;
    // Of the drawn: those whose rows cover no pixel centre, passed over
    // before they were set up.
    uint64_t empty = 0;
    uint64_t transformed = 0;
    uint64_t clipped = 0;
};

// A source of vertex data: the locked buffer or the caller's array, and how
// many elements it holds (reading stops there).
template <class T>
struct RasterSource
{
    const T* data = nullptr;
    uint32_t count = 0;
};

// The process-wide state block: the software device fills it, the routines
// read it.
struct RasterState
{
    // ---- Mode ----
    // The current render mode, -1 for none.
    int32_t mode = -1;
    uint32_t flags = 0;
    SpanRoutine span = nullptr;
    // The form of span for runs of at most kShortRun pixels (SoftSpans.h),
    // which may leave the registers unstepped; it stands only while span is
    // still shortSpanOf (a caller may set span alone).
    SpanRoutine shortSpan = nullptr;
    SpanRoutine shortSpanOf = nullptr;

    // ---- Viewport ----
    int32_t width = 0;
    int32_t height = 0;
    float widthF = 0.0f;
    float heightF = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    // The rows drawn into: 0 to height, or the rows of one tile. A triangle
    // or line is walked from its first row whatever these are, so each row
    // gets exactly the values it gets when everything is drawn.
    int32_t firstRow = 0;
    int32_t endRow = 0;
    // The tile of the rows when they are one tile's.
    int32_t tile = 0;

    // ---- Shared parameters ----
    Matrix worldView;
    Matrix worldViewProj;
    Matrix worldToUV;
    Matrix worldToMaskUV;
    Matrix worldToLMapUV;
    Matrix worldToDetailUV;
    Vec3 eye;
    // r, g, b, a on the 0..255 scale.
    std::array<float, 4> diffuse{255.0f, 255.0f, 255.0f, 255.0f};
    float waterAlpha = 1.0f;
    // The direction towards the light (the negated light direction).
    Vec3 lightTowards{0.0f, 0.0f, 1.0f};
    // r, g, b on the 0..255 scale.
    std::array<float, 3> ambient{0.0f, 0.0f, 0.0f};
    // r, g, b, 0..1.
    std::array<float, 3> lightDiffuse{1.0f, 1.0f, 1.0f};

    // ---- Targets ----
    uint32_t* colorBits = nullptr;
    // In pixels.
    uint32_t colorPitch = 0;
    uint32_t* depthBits = nullptr;
    // In pixels (the viewport width).
    uint32_t depthPitch = 0;

    // ---- Textures ----
    RasterTextureUnit unit0;
    RasterTextureUnit unit1;
    RasterTextureUnit unit2;
    // The unit-0 level chosen for the triangle being drawn.
    RasterTextureLevel current;

    // ---- Vertex data ----
    RasterSource<uint8_t> modelVertices;    // 32 bytes: position, normal, uv
    RasterSource<uint8_t> lineVertices;     // 16 bytes: position, colour (line and terrain buffers)
    RasterSource<uint8_t> colorUVVertices;  // 24 bytes: position, colour, uv
    RasterSource<uint8_t> screenVertices;   // 28 bytes: x, y, z, rhw, colour, u, v
    RasterSource<uint8_t> userLineVertices; // 16 bytes: the caller's line vertices
    RasterSource<uint8_t> colorStream;      // 4 bytes per vertex
    RasterSource<uint8_t> lightmapStream;   // 8 bytes per vertex: U1, V1
    RasterSource<uint16_t> indices;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // The sources are buffers' memory (LockBuffers), which a write may
    // change under the work handed over; otherwise the caller's arrays,
    // which the device keeps as they were for the frame.
    bool sourcesInBuffers = false;

    // ---- Vertex cache ----
    // The device's cache of transformed vertices and their outcodes; both
    // hold cacheCapacity entries.
    RasterVertex* vertexCache = nullptr;
    uint8_t* outcodes = nullptr;
    uint32_t cacheCapacity = 0;
    // Vertices made by clipping.
    std::array<RasterVertex, 20> clipPool{};
    int clipPoolUsed = 0;

    // ---- Per triangle and per span ----
    // Gradients along x of every attribute (constant over a triangle).
    std::array<float, AttrCount> gradient{};
    SpanRegisters regs;

    bool inPass = false;
    // Unit 0's texel addresses are clamped to its edges (its sampler's address mode), not wrapped.
    bool clampUnit0 = false;
    RasterCounters counters;

    // ---- Filing (the state of a piece of the tiles' geometry work) ----
    // The tiles the pipelines file what they accept with, and the state the
    // draw being filed is drawn in; none: drawn at once.
    SoftTiles* tiles = nullptr;
    const RasterTileState* tileState = nullptr;
    // The numbers of the shared parts of the draw last applied to this
    // block (0: none): a draw that shares them finds them here already.
    uint64_t appliedSetting = 0;
    uint64_t appliedTileState = 0;
};

// The one state block of the process.
extern RasterState TheRasterState;

// While tiles are set, the primitive pipelines hand every draw over to them
// as work (the tiles' workers transform, clip, set up and file it, and draw
// it later, in the same order per pixel); null draws at once, on the calling
// thread. While tiles are set, what a draw reads (its vertices and indices)
// must stay as it is until the tiles' geometry is finished
// (SoftTiles::FinishGeometry); the caller keeps the tiles alive while they
// are set.
void SetRasterTiles(SoftTiles* tiles);
SoftTiles* GetRasterTiles();

// What the tiles' workers draw with. A triangle routine sets up and walks a
// triangle already accepted (counted, its unit-0 level in current), within the
// state's rows; a shared routine walks, within the state's rows, a triangle
// set up once where it was filed. The routines of a draw are chosen once,
// where it is handed over.
using RasterTriangleRoutine = void (*)(RasterState& state, const RasterVertex& a, const RasterVertex& b,
                                       const RasterVertex& c);
using RasterSharedRoutine = void (*)(RasterState& state, const void* setUp);
// A projected segment of a line draw within the state's rows.
void DrawRasterLine(RasterState& state, const RasterVertex& a, const RasterVertex& b, bool depthTested);

// What the tiles draw a draw's primitives with: its routines, targets and
// texture levels as they stood when it was handed over. Draws handed over one
// after the other share one while none of it changes between them. Aligned
// to a cache line: the tiles' lists keep small values in the low bits of its
// address.
struct alignas(64) RasterTileState
{
    // Numbered on over the process's life, never 0: a state block that
    // applied this number holds these values still.
    uint64_t number = 0;
    RasterTriangleRoutine triangle = nullptr;
    RasterSharedRoutine shared = nullptr;
    SpanRoutine span = nullptr;
    SpanRoutine shortSpan = nullptr;
    SpanRoutine shortSpanOf = nullptr;
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;
    float widthF = 0.0f;
    float heightF = 0.0f;
    uint32_t* colorBits = nullptr;
    uint32_t colorPitch = 0;
    uint32_t* depthBits = nullptr;
    uint32_t depthPitch = 0;
    // Unit 0's levels, unit0Count of them (with none, one empty level): kept
    // for the frame and shared by the states of consecutive draws.
    const RasterTextureLevel* unit0 = nullptr;
    int32_t unit0Count = 0;
    bool unit0ColorKey = false;
    RasterTextureLevel unit1;
    RasterTextureLevel unit2;
};

// What ResetRasterState takes from the device: the viewport, the depth
// values (the device's depth block + 4,096 bytes) and the vertex cache.
struct RasterDeviceSetup
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t* depthBits = nullptr;
    RasterVertex* vertexCache = nullptr;
    uint8_t* outcodes = nullptr;
    uint32_t cacheCapacity = 0;
};

// Clears the block: identity matrices (WorldToDetailUV zero), diffuse
// (255, 255, 255, 255), light towards (0, 0, 1), water alpha 1, diffuse light
// (1, 1, 1), ambient 0, the device's viewport, depth buffer and vertex cache,
// mode -1, no textures, not in a pass. The counters are kept.
void ResetRasterState(const RasterDeviceSetup& device);
// The viewport: width and height as integers and floats, half width and half
// height.
void SetRasterViewport(uint32_t width, uint32_t height);
// The render mode (-1 or outside the table: none).
void SetRasterMode(int32_t mode);

// Texture units from already locked levels. Unit 0 takes up to 12 levels;
// units 1 and 2 one. Unit 0 and 1 texels are 4 bytes, unit 2 texels 2 bytes.
// A level whose pitch cannot hold its width, or whose sizes are not positive,
// makes the unit empty: the span routines never read outside a level.
struct RasterLevelSource
{
    const void* bits = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
};
void SetRasterTexture(int unit, const RasterLevelSource* levels, int levelCount, bool colorKey);
void ClearRasterTexture(int unit);

// Texture preparation (SoftRasterizerTextures.cpp): a unit's texture is
// loaded when needed and stamped, its levels locked read-only and described
// (unit 0 every level, at most 12, with the texture's Transparent flag as the
// colour key; units 1 and 2 level 0). A null texture, or one whose texels are
// not 4 bytes (units 0 and 1) or 2 bytes (unit 2), leaves the unit empty.
// Release unlocks what was locked and empties the unit.
void PrepareTexture0(Texture* texture);
void PrepareTexture1(Texture* texture);
void PrepareTexture2(Texture* texture);
void ReleaseTexture0();
void ReleaseTexture1();
void ReleaseTexture2();
// The same for unit 0, 1 or 2, keeping what it locks: a texture whose levels
// are read in place stays locked, its levels described, until
// ReleaseKeptTextures, and the next preparation of it for that unit takes
// them from there (a texture given new storage meanwhile is locked again).
// Levels resampled to powers of two are the unit's own, as above.
void PrepareKeptTexture(int unit, Texture* texture);
// The unit holds no locks of its own: it is empty or reads a kept texture.
bool TextureUnitIsKept(int unit);
// Empties the units that read kept textures and unlocks and forgets those.
void ReleaseKeptTextures();
// The texture's storage goes, and its locks with it: the units that read it
// are emptied and the kept texture is forgotten, without unlocking, so that
// nothing reaches the texture once its owner has deleted it.
void ForgetTexture(Texture* texture);

// Locks the five buffers read-only for the whole buffer and stores their data
// pointers and element counts (a buffer that is not set gives none). A lock
// failure is a DirectX error. Only 16-bit index buffers are read.
void LockBuffers(GfxVertexBuffer* vertices, GfxVertexBuffer* lines, GfxVertexBuffer* colors,
                 GfxVertexBuffer* lightmapUVs, GfxIndexBuffer* indices);
void UnlockBuffers(GfxVertexBuffer* vertices, GfxVertexBuffer* lines, GfxVertexBuffer* colors,
                   GfxVertexBuffer* lightmapUVs, GfxIndexBuffer* indices);
// Forgets every vertex and index source.
void ClearRasterSources();

// The primitive pipelines over the state (mode, sources, counts). A draw is
// refused as a whole, before anything is transformed, when it names a vertex
// the sources do not hold: an index at or beyond the vertex count, a vertex
// count beyond a source the mode's vertex routine reads, or beyond the vertex
// cache.
void DrawTriangleList();
void DrawTriangleStrip();
// Vertex count / 2 segments, or vertex count - 1, from the user line
// vertices. Lines always take the line vertex routine: no other routine reads
// their 16-byte layout.
void DrawLineList(bool depthTested);
void DrawLineStrip(bool depthTested);

// The steps of the pipelines, exposed for the tests.
void TransformVertices(uint32_t& orCodes, uint32_t& andCodes);
// Clip position to screen: false when the vertex has no finite projection
// (it is then left unusable and its primitive is not drawn).
bool ProjectVertex(RasterVertex& vertex);
// Sutherland-Hodgman against the planes whose bits are in planes, in the
// order near, left, right, top, bottom, far. The result goes to out (room for
// 20); the count is returned (0 when fewer than 3 remain).
int ClipPolygon(const RasterVertex* in, int inCount, uint32_t planes, RasterVertex* out);
// Cohen-Sutherland in clip space; false when the segment is rejected.
bool ClipLine(RasterVertex& a, RasterVertex& b, uint8_t codeA, uint8_t codeB);
void RasterTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
void SelectMipLevel(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
void RasterScanline(const RasterEdge& left, float rightX, int32_t y);
void DrawLinePlain(const RasterVertex& a, const RasterVertex& b);
void DrawLineDepth(const RasterVertex& a, const RasterVertex& b);

// Triangles and their rows are set up with the processor's vector
// instructions where it has them (the modes without the second and third
// texture units), with exactly the values of the plain form; false makes every
// triangle take the plain form (the tests compare the two). Returns the
// previous setting.
bool SetFastRasterRows(bool on);

// The lit model vertices are made eight at a time with the processor's vector
// instructions where it has them, with exactly the values of the vertex
// routine; false makes every vertex take the routine (the tests compare the
// two). Returns the previous setting.
bool SetFastRasterVertices(bool on);

// Triangles of a few rows are looked at row by row for a pixel centre they
// cover before they are set up, and passed over without one (counted as
// empty); false sets every accepted triangle up and walks its rows (the tests
// compare the two). Returns the previous setting.
bool SetEmptyTriangleCheck(bool on);

// Small triangles (those of at most eight rows, in the vector form) are
// filed with quicker forms that give exactly the pixels of the general ones:
// the rows they cover are looked for eight rows at once, and one that
// crosses tiles is set up by each tile instead of once for all of them;
// false makes them take the general forms (the tests compare the two).
// Returns the previous setting.
bool SetQuickSmallTriangles(bool on);

// The clip outcode of a working vertex, with the not-finite bit.
uint8_t RasterOutcode(const RasterVertex& v);

// round(x) of the rasterizer: floor(x + 0.5), saturated to int32, not a
// number 0. Inline: it runs for every run of pixels.
inline int32_t RasterRound(double x)
{
    if (!(x >= -2147483648.0))
        return x != x ? 0 : -2147483647 - 1;
    if (x >= 2147483646.5)
        return 2147483647;
    const double r = x + 0.5;
    int64_t t = static_cast<int64_t>(r); // toward zero
    if (static_cast<double>(t) > r)
        --t; // down for negative values
    return static_cast<int32_t>(t);
}
