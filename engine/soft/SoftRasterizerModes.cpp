#include "engine/soft/SoftRasterizerModes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/MathUtil.h"
#include "engine/soft/SoftSpans.h"

namespace {

// The vertex layouts as the routines read them (memory order of the buffers).
struct ModelVertexData
{
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};
struct LineVertexData
{
    float x, y, z;
    uint32_t color;
};
struct ColorUVVertexData
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct ScreenVertexData
{
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ModelVertexData) == 32);
static_assert(sizeof(LineVertexData) == 16);
static_assert(sizeof(ColorUVVertexData) == 24);
static_assert(sizeof(ScreenVertexData) == 28);

template <class T>
T ReadElement(const uint8_t* base, uint32_t index)
{
    T value;
    std::memcpy(&value, base + static_cast<size_t>(index) * sizeof(T), sizeof(T));
    return value;
}

uint32_t ReadColorStream(const RasterState& s, uint32_t index)
{
    return ReadElement<uint32_t>(s.colorStream.data, index);
}

// Every field the routine does not fill is zero.
void ClearVertex(RasterVertex& out)
{
    out = RasterVertex{};
}

// (x, y, z, 1) x worldViewProj.
void SetClipPosition(const RasterState& s, float x, float y, float z, RasterVertex& out)
{
    const Matrix& m = s.worldViewProj;
    out.x = x * m._11 + y * m._21 + z * m._31 + m._41;
    out.y = x * m._12 + y * m._22 + z * m._32 + m._42;
    out.z = x * m._13 + y * m._23 + z * m._33 + m._43;
    out.w = x * m._14 + y * m._24 + z * m._34 + m._44;
}

// The first two components of (x, y, z, 1) x m.
void MatrixCoordinates(const Matrix& m, float x, float y, float z, float& u, float& v)
{
    u = x * m._11 + y * m._21 + z * m._31 + m._41;
    v = x * m._12 + y * m._22 + z * m._32 + m._42;
}

// Vec3::NormalizeVec3 inline, operation for operation (the length from the
// squares summed in x, y, z order, each component divided by it when it is
// above kEpsilon): it runs for every lit vertex.
[[gnu::always_inline]] inline void Normalize(Vec3& n)
{
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > kEpsilon) {
        n.x /= length;
        n.y /= length;
        n.z /= length;
    }
}

// Per-vertex light: the normal turned into camera space against the
// direction towards the light.
void SetLitColor(const RasterState& s, const ModelVertexData& vertex, RasterVertex& out)
{
    const Matrix& m = s.worldView;
    Vec3 n{vertex.nx * m._11 + vertex.ny * m._21 + vertex.nz * m._31,
           vertex.nx * m._12 + vertex.ny * m._22 + vertex.nz * m._32,
           vertex.nx * m._13 + vertex.ny * m._23 + vertex.nz * m._33};
    Normalize(n);
    const float d = n.Dot(s.lightTowards);
    float rgb[3];
    for (int i = 0; i < 3; ++i) {
        if (d <= 0.0f)
            rgb[i] = s.ambient[static_cast<size_t>(i)];
        else
            rgb[i] = std::min(255.0f, s.lightDiffuse[static_cast<size_t>(i)] * s.diffuse[static_cast<size_t>(i)] * d +
                                          s.ambient[static_cast<size_t>(i)]);
    }
    out.r = rgb[0];
    out.g = rgb[1];
    out.b = rgb[2];
    out.a = s.diffuse[3];
}

void SetConstantLight(const RasterState& s, RasterVertex& out)
{
    float rgb[3];
    for (size_t i = 0; i < 3; ++i)
        rgb[i] = std::min(255.0f, s.lightDiffuse[i] * s.diffuse[i] + s.ambient[i]);
    out.r = rgb[0];
    out.g = rgb[1];
    out.b = rgb[2];
    out.a = s.diffuse[3];
}

// The reflection of the eye ray about the normal (both as stored), mapped to
// 0..1 from its x and z.
void SetEnvironmentCoordinates(const RasterState& s, const ModelVertexData& vertex, RasterVertex& out)
{
    Vec3 n{vertex.nx, vertex.ny, vertex.nz};
    n.NormalizeVec3();
    Vec3 e = Vec3{vertex.px, vertex.py, vertex.pz} - s.eye;
    e.NormalizeVec3();
    const Vec3 r = e - n * (2.0f * n.Dot(e));
    out.u0 = (r.x + 1.0f) * 0.5f;
    out.v0 = (r.z + 1.0f) * 0.5f;
}

// ---- Vertex routines ----

// Modes 0, 3, 5, 6, 17: position, uv0, lit colour.
void VertexModelLit(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<ModelVertexData>(s.modelVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.px, vertex.py, vertex.pz, out);
    out.u0 = vertex.u;
    out.v0 = vertex.v;
    SetLitColor(s, vertex, out);
}

// Mode 1: position, uv0, packed colour from the colour stream.
void VertexModelColor(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<ModelVertexData>(s.modelVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.px, vertex.py, vertex.pz, out);
    out.u0 = vertex.u;
    out.v0 = vertex.v;
    UnpackVertexColor(ReadColorStream(s, index), out);
}

// Modes 2, 4: position, uv0, uv1 from the lightmap stream.
void VertexModelLightmap(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<ModelVertexData>(s.modelVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.px, vertex.py, vertex.pz, out);
    out.u0 = vertex.u;
    out.v0 = vertex.v;
    float uv1[2];
    std::memcpy(uv1, s.lightmapStream.data + static_cast<size_t>(index) * 8, 8);
    out.u1 = uv1[0];
    out.v1 = uv1[1];
}

// Mode 7: as mode 0, then the alpha of the colour-stream entry.
void VertexModelVertexAlpha(const RasterState& s, RasterVertex& out, uint32_t index)
{
    VertexModelLit(s, out, index);
    out.a = static_cast<float>(ReadColorStream(s, index) >> 24);
}

// Mode 8: 16-byte vertex: position, uv0 from WorldToUV, packed colour. Unit 0 holds the ground texture, whose
// mapping is WorldToUV (one picture over 1200 units); the detail mapping (one over 72 units) belongs to the detail
// picture, which this device does not draw. Taken from the detail mapping, the ground picture would repeat every
// 72 units.
void VertexTerrain(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<LineVertexData>(s.lineVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.x, vertex.y, vertex.z, out);
    MatrixCoordinates(s.worldToUV, vertex.x, vertex.y, vertex.z, out.u0, out.v0);
    UnpackVertexColor(vertex.color, out);
}

// Mode 9: position, uv0 from WorldToUV (the ground texture's mapping, as mode 8).
void VertexTerrainDetail(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<LineVertexData>(s.lineVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.x, vertex.y, vertex.z, out);
    MatrixCoordinates(s.worldToUV, vertex.x, vertex.y, vertex.z, out.u0, out.v0);
}

// Mode 10: position, uv0 from WorldToLMapUV.
void VertexTerrainLightmap(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<LineVertexData>(s.lineVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.x, vertex.y, vertex.z, out);
    MatrixCoordinates(s.worldToLMapUV, vertex.x, vertex.y, vertex.z, out.u0, out.v0);
}

// Modes 11, 12, 15, 16: position, packed colour, uv0 from WorldToUV, uv2 from
// WorldToMaskUV.
void VertexRegion(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<LineVertexData>(s.lineVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.x, vertex.y, vertex.z, out);
    UnpackVertexColor(vertex.color, out);
    MatrixCoordinates(s.worldToUV, vertex.x, vertex.y, vertex.z, out.u0, out.v0);
    MatrixCoordinates(s.worldToMaskUV, vertex.x, vertex.y, vertex.z, out.u2, out.v2);
}

// Modes 13, 14: position, packed colour from the colour stream, environment
// coordinates, alpha times the water alpha.
void VertexWater(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<ModelVertexData>(s.modelVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.px, vertex.py, vertex.pz, out);
    UnpackVertexColor(ReadColorStream(s, index), out);
    SetEnvironmentCoordinates(s, vertex, out);
    out.a *= s.waterAlpha;
}

// Mode 18: position, uv0.
void VertexSky(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<ModelVertexData>(s.modelVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.px, vertex.py, vertex.pz, out);
    out.u0 = vertex.u;
    out.v0 = vertex.v;
}

// Modes 19, 23, 24: a pre-transformed screen vertex back into clip space; its
// colour is not used.
void VertexScreen(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<ScreenVertexData>(s.screenVertices.data, index);
    ClearVertex(out);
    const float w = 1.0f / vertex.rhw;
    out.x = (vertex.x - s.halfWidth) * w / s.halfWidth;
    out.y = (s.halfHeight - vertex.y) * w / s.halfHeight;
    out.z = vertex.z * w;
    out.w = w;
    out.u0 = vertex.u;
    out.v0 = vertex.v;
}

// Mode 20: 24-byte vertex: position, packed colour, uv0.
void VertexColorUV(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<ColorUVVertexData>(s.colorUVVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.x, vertex.y, vertex.z, out);
    UnpackVertexColor(vertex.color, out);
    out.u0 = vertex.u;
    out.v0 = vertex.v;
}

// Modes 25, 26: position, uv0, constant light.
void VertexConstantLit(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<ModelVertexData>(s.modelVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.px, vertex.py, vertex.pz, out);
    out.u0 = vertex.u;
    out.v0 = vertex.v;
    SetConstantLight(s, out);
}

// ---- Span choosers ----

bool HasUnit0(const RasterState& s)
{
    return s.unit0.levelCount > 0;
}

bool HasUnit(const RasterTextureUnit& unit)
{
    return unit.levelCount > 0;
}

void ChooseNone(RasterState& s)
{
    s.span = nullptr;
    s.shortSpan = nullptr;
    s.shortSpanOf = nullptr;
}

void Choose(RasterState& s, bool available, SpanKind plain, SpanKind keyed)
{
    if (!available) {
        ChooseNone(s);
        return;
    }
    SpanKind kind = s.unit0.colorKey ? keyed : plain;
    if (s.clampUnit0)
        kind = EdgeFormOf(kind);
    s.span = GetSpanRoutine(kind);
    s.shortSpan = GetShortSpanRoutine(kind);
    s.shortSpanOf = s.span;
}

void ChooseModel(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::TexturedLit, SpanKind::TexturedLitKeyed);
}

void ChooseVertexLit(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::VertexLit, SpanKind::VertexLitKeyed);
}

void ChooseLightmapped(RasterState& s)
{
    Choose(s, HasUnit0(s) && HasUnit(s.unit1), SpanKind::Lightmapped, SpanKind::LightmappedKeyed);
}

void ChooseIcon(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::BlendTexelAlpha, SpanKind::BlendTexelAlpha);
}

void ChooseAlpha(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::BlendTexelAlphaDepth, SpanKind::BlendTexelAlphaDepth);
}

void ChooseVertexAlpha(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::BlendModulated, SpanKind::BlendModulated);
}

void ChooseTerrain(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::TexturedLit, SpanKind::TexturedLit);
}

void ChooseTerrainLightmap0(RasterState& s)
{
    Choose(s, HasUnit0(s) && HasUnit(s.unit1), SpanKind::CopyDepth, SpanKind::CopyDepth);
}

void ChooseTerrainLightmap1(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::MultiplyEqual, SpanKind::MultiplyEqual);
}

void ChooseRegion(RasterState& s)
{
    Choose(s, HasUnit0(s) && HasUnit(s.unit2), SpanKind::Masked, SpanKind::Masked);
}

void ChooseRegionZ(RasterState& s)
{
    Choose(s, HasUnit0(s) && HasUnit(s.unit2), SpanKind::MaskedWrite, SpanKind::MaskedWrite);
}

void ChooseWater(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::BlendVertexAlpha, SpanKind::BlendVertexAlpha);
}

void ChooseHeightmap(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::Clamped, SpanKind::ClampedKeyed);
}

void ChooseHeightmapZ(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::ClampedWrite, SpanKind::ClampedWriteKeyed);
}

void ChooseText(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::TexturedLitNoDepth, SpanKind::TexturedLitNoDepth);
}

// The sky box copies its texture. Without a unit-0 texture there is nothing
// to copy, so nothing is drawn, as in every other mode that reads unit 0.
// The sky's faces clamp through unit 0's sampler (edge-copy).
void ChooseSky(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::Copy, SpanKind::Copy);
}

void ChooseSprite2D(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::KeyedCopy, SpanKind::KeyedCopy);
}

void ChooseBackPicture(RasterState& s)
{
    Choose(s, HasUnit0(s), SpanKind::TexturedLitNoDepth, SpanKind::TexturedLitNoDepthKeyed);
}

constexpr uint32_t kModelColor = kSourceModel | kSourceColorStream;
constexpr uint32_t kModelLightmap = kSourceModel | kSourceLightmapStream;

} // namespace

void UnpackVertexColor(uint32_t argb, RasterVertex& out)
{
    out.r = static_cast<float>((argb >> 16) & 0xFFu);
    out.g = static_cast<float>((argb >> 8) & 0xFFu);
    out.b = static_cast<float>(argb & 0xFFu);
    out.a = static_cast<float>(argb >> 24);
}

// Modes 21, 22.
void VertexLine(const RasterState& s, RasterVertex& out, uint32_t index)
{
    const auto vertex = ReadElement<LineVertexData>(s.userLineVertices.data, index);
    ClearVertex(out);
    SetClipPosition(s, vertex.x, vertex.y, vertex.z, out);
    UnpackVertexColor(vertex.color, out);
}

const SoftwareMode SoftwareModeTable[27] = {
    {VertexModelLit, ChooseModel, kRasterColor, kSourceModel},              // 0 model
    {VertexModelColor, ChooseVertexLit, kRasterColor, kModelColor},         // 1 model_vlit
    {VertexModelLightmap, ChooseLightmapped, kRasterUV1, kModelLightmap},   // 2 model_lmap
    {VertexModelLit, ChooseModel, kRasterColor, kSourceModel},              // 3 modelenv
    {VertexModelLightmap, ChooseLightmapped, kRasterUV1, kModelLightmap},   // 4 modelenv_lmap
    {VertexModelLit, ChooseIcon, kRasterColor, kSourceModel},               // 5 model_icon
    {VertexModelLit, ChooseAlpha, kRasterColor, kSourceModel},              // 6 model_alpha
    {VertexModelVertexAlpha, ChooseVertexAlpha, kRasterColor, kModelColor}, // 7 model_valpha
    {VertexTerrain, ChooseTerrain, kRasterColor, kSourceLine},              // 8 terrain
    {VertexTerrainDetail, ChooseTerrainLightmap0, 0, kSourceLine},          // 9 terrain_lmap0
    {VertexTerrainLightmap, ChooseTerrainLightmap1, 0, kSourceLine},        // 10 terrain_lmap1
    {VertexRegion, ChooseRegion, kRasterUV2 | kRasterColor, kSourceLine},   // 11 region
    {VertexRegion, ChooseRegionZ, kRasterUV2 | kRasterColor, kSourceLine},  // 12 regionz
    {VertexWater, ChooseWater, kRasterColor, kModelColor},                  // 13 water
    {VertexWater, ChooseWater, kRasterColor, kModelColor},                  // 14 fountain
    {VertexRegion, ChooseHeightmap, kRasterColor, kSourceLine},             // 15 heightmap
    {VertexRegion, ChooseHeightmapZ, kRasterColor, kSourceLine},            // 16 heightmapz
    {VertexModelLit, ChooseText, kRasterColor, kSourceModel},               // 17 text
    {VertexSky, ChooseSky, 0, kSourceModel},                                // 18 skybox
    {VertexScreen, ChooseSprite2D, 0, kSourceScreen},                       // 19 sprite2d
    {VertexColorUV, ChooseAlpha, kRasterColor, kSourceColorUV},             // 20 sprite3d
    {VertexLine, ChooseNone, kRasterColor, kSourceUserLine},                // 21 line2d
    {VertexLine, ChooseNone, kRasterColor, kSourceUserLine},                // 22 line3d
    {VertexScreen, ChooseNone, 0, kSourceScreen},                           // 23 corona
    {VertexScreen, ChooseNone, 0, kSourceScreen},                           // 24 copytexture
    {VertexConstantLit, ChooseModel, kRasterColor, kSourceModel},           // 25 billboard
    {VertexConstantLit, ChooseBackPicture, kRasterColor, kSourceModel},     // 26 backpicture
};

VertexRoutine ModelLitVertexRoutine()
{
    return VertexModelLit;
}

const SoftwareMode* GetSoftwareMode(int32_t mode)
{
    if (mode < 0 || mode >= 27)
        return nullptr;
    return &SoftwareModeTable[mode];
}
