#include "engine/soft/SoftRasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "core/base/DirectXErrorLog.h"
#include "core/math/MathUtil.h"
#include "engine/soft/SoftRasterizerModes.h"
#include "engine/soft/SoftSpans.h"
#include "engine/soft/SoftSpansAvx2.h"
#include "engine/soft/SoftTiles.h"
#include "platform/gfx/Gfx.h"

RasterState TheRasterState;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRELLOW_FAST_ROWS 1
#define BRELLOW_AVX2 __attribute__((target("avx2")))
#endif

namespace {

#ifdef BRELLOW_FAST_ROWS
bool HasAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

// The lit model vertices are made eight at a time with the vector
// instructions where the processor has them (the tests switch this off to
// compare both forms).
bool fastVertices = true;

constexpr double kDepthScale = 16777216.0; // 2^24 per unit of z/w
constexpr double kFixedScale = 4096.0;     // 20.12 texture coordinates
constexpr uint32_t kMaxRun = 32;

RasterState& S()
{
    return TheRasterState;
}

int16_t Saturate16(int32_t v)
{
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// The colour fixed point: round(c x 256) / 4, the division truncating toward
// zero, held in 16 bits.
int16_t ColorFixed(double c)
{
    return Saturate16(RasterRound(c * 256.0) / 4);
}

uint32_t DepthFixed(double z)
{
    const int32_t d = RasterRound(z * kDepthScale);
    return d < 0 ? 0u : static_cast<uint32_t>(d);
}

uint32_t ByteOf(float v)
{
    return static_cast<uint32_t>(std::clamp(RasterRound(v), 0, 255));
}

float* Attributes(RasterVertex& v)
{
    return &v.x;
}
const float* Attributes(const RasterVertex& v)
{
    return &v.x;
}

RasterVertex Lerp(const RasterVertex& from, const RasterVertex& to, float t)
{
    RasterVertex out;
    const float* a = Attributes(from);
    const float* b = Attributes(to);
    float* o = Attributes(out);
    for (int i = 0; i < 14; ++i)
        o[i] = a[i] + t * (b[i] - a[i]);
    return out;
}

// The value of a clip plane at a vertex (>= 0 inside).
float PlaneValue(const RasterVertex& v, uint32_t plane)
{
    switch (plane) {
    case kOutLeft:
        return v.w + v.x;
    case kOutRight:
        return v.w - v.x;
    case kOutTop:
        return v.w - v.y;
    case kOutBottom:
        return v.w + v.y;
    case kOutNear:
        return v.z;
    case kOutFar:
        return v.w - v.z;
    default:
        return 0.0f;
    }
}

// A triangle's whole way from its three projected vertices to its pixels:
// the cull, the mip level, the set-up and the rows.
using TriangleRoutine = void (*)(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);

// The routine for the state's flags, span and processor: the same for every
// triangle of a draw, so a draw asks once.
TriangleRoutine ChooseTriangleRoutine(const RasterState& s);
// The routines the tiles draw a draw's triangles with (see RasterTileState).
RasterTriangleRoutine ChooseTileTriangleRoutine(const RasterState& s);
RasterSharedRoutine ChooseSharedRoutine(const RasterState& s);

// The tiles the pipelines hand their draws to, or none.
SoftTiles* activeTiles = nullptr;

// A triangle filed with the tiles instead of drawn (in a piece of the tiles'
// geometry work): counted, passed over when its rows cover no pixel centre,
// given its unit-0 level, and set up once when it crosses tiles.
void FileTriangle(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
// The filing routine of a draw drawn in state.
TriangleRoutine FilingRoutineFor(const RasterTileState& state);

// The buffers LockBuffers locked, for UnlockBuffers.
struct LockedBuffers
{
    GfxVertexBuffer* vertex[4] = {};
    GfxIndexBuffer* index = nullptr;
};
LockedBuffers locked;

const uint8_t* LockVertexBuffer(GfxVertexBuffer* buffer, uint32_t stride, RasterSource<uint8_t>& source,
                                GfxVertexBuffer*& record)
{
    source = {};
    record = nullptr;
    if (!buffer)
        return nullptr;
    GfxVertexBufferDesc desc;
    GfxResult result = buffer->GetDesc(&desc);
    if (GfxFailed(result))
        LogDirectXError(result);
    void* data = nullptr;
    result = buffer->Lock(0, 0, &data, D3DLOCK_READONLY);
    if (GfxFailed(result))
        LogDirectXError(result);
    record = buffer;
    source.data = static_cast<const uint8_t*>(data);
    source.count = data ? desc.Size / stride : 0;
    return source.data;
}

// A source the mode reads holds at least count vertices.
bool SourcesHold(const RasterState& s, uint32_t sources, uint32_t count)
{
    auto holds = [count](const auto& source) { return source.data && source.count >= count; };
    if ((sources & kSourceModel) && !holds(s.modelVertices))
        return false;
    if ((sources & kSourceLine) && !holds(s.lineVertices))
        return false;
    if ((sources & kSourceColorUV) && !holds(s.colorUVVertices))
        return false;
    if ((sources & kSourceScreen) && !holds(s.screenVertices))
        return false;
    if ((sources & kSourceUserLine) && !holds(s.userLineVertices))
        return false;
    if ((sources & kSourceColorStream) && !holds(s.colorStream))
        return false;
    if ((sources & kSourceLightmapStream) && !holds(s.lightmapStream))
        return false;
    return true;
}

// Every index the draw reads names a cached vertex.
bool IndicesValid(const RasterState& s, uint32_t used)
{
    if (used == 0)
        return true;
    if (!s.indices.data || s.indices.count < used)
        return false;
    const uint16_t* index = s.indices.data;
    uint16_t highest = 0;
    for (uint32_t i = 0; i < used; ++i)
        highest = std::max(highest, index[i]);
    return highest < s.vertexCount;
}

// The clip outcode of RasterOutcode, inline for the vertex loop.
[[gnu::always_inline]] inline uint8_t Outcode(const RasterVertex& v)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Two vector compares for the six planes: x < -w, y < -w, z < 0 in the
    // low bits of one mask and x > w, y > w, z > w in the other.
    const __m128 p = _mm_loadu_ps(&v.x);
    // x - x is zero exactly when x is finite.
    if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(p, p), _mm_setzero_ps())) != 0xF)
        return kOutNotFinite;
    const __m128 w = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 lowLimit =
        _mm_and_ps(_mm_xor_ps(w, _mm_set1_ps(-0.0f)), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0)));
    const uint32_t below = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(p, lowLimit)));
    const uint32_t above = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(p, w)));
    static_assert(kOutLeft == 1 && kOutBottom == 8 && kOutNear == 16 && kOutRight == 2 && kOutTop == 4 &&
                  kOutFar == 32);
    return static_cast<uint8_t>((below & 1u) | ((below & 6u) << 2) | ((above & 3u) << 1) | ((above & 4u) << 3));
#else
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
        return kOutNotFinite;
    uint8_t code = 0;
    if (v.x < -v.w)
        code |= kOutLeft;
    if (v.x > v.w)
        code |= kOutRight;
    if (v.y > v.w)
        code |= kOutTop;
    if (v.y < -v.w)
        code |= kOutBottom;
    if (v.z < 0.0f)
        code |= kOutNear;
    if (v.z > v.w)
        code |= kOutFar;
    return code;
#endif
}

// ProjectVertex, inline for the vertex loop.
[[gnu::always_inline]] inline bool Project(const RasterState& s, RasterVertex& v)
{
    const float iw = 1.0f / v.w;
    if (!(v.w > 0.0f) || !std::isfinite(iw)) {
        v.x = v.y = NAN;
        return false;
    }
    const float sx = (v.x * iw + 1.0f) * s.halfWidth;
    const float sy = (1.0f - v.y * iw) * s.halfHeight;
    const float z = v.z * iw;
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(z)) {
        v.x = v.y = NAN;
        return false;
    }
    v.x = std::clamp(sx, 0.0f, s.widthF);
    v.y = std::clamp(sy, 0.0f, s.heightF);
    v.z = z;
    v.w = iw;
    if (s.flags & kRasterUV1) {
        v.u1 = v.u1 * iw * s.unit1.levels[0].width;
        v.v1 = v.v1 * iw * s.unit1.levels[0].height;
    }
    if (s.flags & kRasterUV2) {
        v.u2 = v.u2 * iw * s.unit2.levels[0].width;
        v.v2 = v.v2 * iw * s.unit2.levels[0].height;
    }
    return true;
}

#ifdef BRELLOW_FAST_ROWS
// Rows of eight floats turned into columns: row i's element k becomes row
// k's element i.
BRELLOW_AVX2 inline void Transpose8(__m256 (&r)[8])
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
    const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
    const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
    const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
    const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// (x, y, z, 1) x the matrix's column k for eight points, summed in the
// routines' order.
BRELLOW_AVX2 inline __m256 Column(__m256 x, __m256 y, __m256 z, float m1, float m2, float m3, float m4)
{
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, _mm256_set1_ps(m1)), _mm256_mul_ps(y, _mm256_set1_ps(m2))),
                      _mm256_mul_ps(z, _mm256_set1_ps(m3))),
        _mm256_set1_ps(m4));
}

// Whether each lane is a finite number (x - x is zero exactly then).
BRELLOW_AVX2 inline __m256 Finite(__m256 x)
{
    return _mm256_cmp_ps(_mm256_sub_ps(x, x), _mm256_setzero_ps(), _CMP_EQ_OQ);
}

// The outcode bit of the lanes where mask is set.
BRELLOW_AVX2 inline __m256i CodeBit(__m256 mask, int bit)
{
    return _mm256_and_si256(_mm256_castps_si256(mask), _mm256_set1_epi32(bit));
}

// std::clamp(v, 0, size) of each lane: 0 below 0, size above it, else v itself.
BRELLOW_AVX2 inline __m256 ClampLanes(__m256 v, __m256 size)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 upper = _mm256_blendv_ps(v, size, _mm256_cmp_ps(size, v, _CMP_LT_OQ));
    return _mm256_blendv_ps(upper, zero, _mm256_cmp_ps(v, zero, _CMP_LT_OQ));
}

// TransformRange of the lit model vertices (the routine of modes 0, 3, 5, 6
// and 17), eight at a time with the vector instructions: every value the
// routine, the outcode and the projection give, lane for lane, by the same
// operations in the same order (no fused multiply-add), so that the vertices
// are those of the routine. Returns where it stopped (fewer than eight left).
BRELLOW_AVX2 uint32_t TransformModelLit(RasterState& s, uint32_t begin, uint32_t end, uint32_t& orCodes,
                                        uint32_t& andCodes)
{
    const Matrix& m = s.worldViewProj;
    const Matrix& n = s.worldView;
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 epsilon = _mm256_set1_ps(kEpsilon);
    const __m256 limit = _mm256_set1_ps(255.0f);
    const __m256 towardsX = _mm256_set1_ps(s.lightTowards.x);
    const __m256 towardsY = _mm256_set1_ps(s.lightTowards.y);
    const __m256 towardsZ = _mm256_set1_ps(s.lightTowards.z);
    __m256 lit[3];
    __m256 ambient[3];
    for (size_t c = 0; c < 3; ++c) {
        lit[c] = _mm256_set1_ps(s.lightDiffuse[c] * s.diffuse[c]);
        ambient[c] = _mm256_set1_ps(s.ambient[c]);
    }
    const __m256 alpha = _mm256_set1_ps(s.diffuse[3]);
    const __m256 halfWidth = _mm256_set1_ps(s.halfWidth);
    const __m256 halfHeight = _mm256_set1_ps(s.halfHeight);
    const __m256 width = _mm256_set1_ps(s.widthF);
    const __m256 height = _mm256_set1_ps(s.heightF);
    const __m256 notANumber = _mm256_set1_ps(NAN);
    const __m256i notFinite = _mm256_set1_epi32(kOutNotFinite);
    const uint8_t* source = s.modelVertices.data;
    uint32_t i = begin;
    for (; end - i >= 8; i += 8) {
        // The eight vertices' (x, y, z, nx, ny, nz, u, v) as columns.
        __m256 r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = _mm256_loadu_ps(reinterpret_cast<const float*>(source + (static_cast<size_t>(i) + k) * 32));
        Transpose8(r);
        const __m256 cx = Column(r[0], r[1], r[2], m._11, m._21, m._31, m._41);
        const __m256 cy = Column(r[0], r[1], r[2], m._12, m._22, m._32, m._42);
        const __m256 cz = Column(r[0], r[1], r[2], m._13, m._23, m._33, m._43);
        const __m256 cw = Column(r[0], r[1], r[2], m._14, m._24, m._34, m._44);
        // The lit colour: the normal turned (a direction) and normalised
        // when longer than epsilon, against the direction towards the light.
        __m256 nx = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(r[3], _mm256_set1_ps(n._11)), _mm256_mul_ps(r[4], _mm256_set1_ps(n._21))),
            _mm256_mul_ps(r[5], _mm256_set1_ps(n._31)));
        __m256 ny = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(r[3], _mm256_set1_ps(n._12)), _mm256_mul_ps(r[4], _mm256_set1_ps(n._22))),
            _mm256_mul_ps(r[5], _mm256_set1_ps(n._32)));
        __m256 nz = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(r[3], _mm256_set1_ps(n._13)), _mm256_mul_ps(r[4], _mm256_set1_ps(n._23))),
            _mm256_mul_ps(r[5], _mm256_set1_ps(n._33)));
        const __m256 length = _mm256_sqrt_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, nx), _mm256_mul_ps(ny, ny)), _mm256_mul_ps(nz, nz)));
        const __m256 longer = _mm256_cmp_ps(length, epsilon, _CMP_GT_OQ);
        nx = _mm256_blendv_ps(nx, _mm256_div_ps(nx, length), longer);
        ny = _mm256_blendv_ps(ny, _mm256_div_ps(ny, length), longer);
        nz = _mm256_blendv_ps(nz, _mm256_div_ps(nz, length), longer);
        const __m256 d = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, towardsX), _mm256_mul_ps(ny, towardsY)),
                                       _mm256_mul_ps(nz, towardsZ));
        const __m256 away = _mm256_cmp_ps(d, zero, _CMP_LE_OQ);
        __m256 rgb[3];
        for (size_t c = 0; c < 3; ++c) {
            // min gives 255 for a sum that is not a number, as std::min(255, sum) does.
            const __m256 sum = _mm256_min_ps(_mm256_add_ps(_mm256_mul_ps(lit[c], d), ambient[c]), limit);
            rgb[c] = _mm256_blendv_ps(sum, ambient[c], away);
        }

        // The outcodes, and the projection of the vertices inside every plane.
        const __m256 finite =
            _mm256_and_ps(_mm256_and_ps(Finite(cx), Finite(cy)), _mm256_and_ps(Finite(cz), Finite(cw)));
        const __m256 minusW = _mm256_xor_ps(cw, _mm256_set1_ps(-0.0f));
        __m256i code = _mm256_or_si256(
            _mm256_or_si256(_mm256_or_si256(CodeBit(_mm256_cmp_ps(cx, minusW, _CMP_LT_OQ), kOutLeft),
                                            CodeBit(_mm256_cmp_ps(cx, cw, _CMP_GT_OQ), kOutRight)),
                            _mm256_or_si256(CodeBit(_mm256_cmp_ps(cy, cw, _CMP_GT_OQ), kOutTop),
                                            CodeBit(_mm256_cmp_ps(cy, minusW, _CMP_LT_OQ), kOutBottom))),
            _mm256_or_si256(CodeBit(_mm256_cmp_ps(cz, zero, _CMP_LT_OQ), kOutNear),
                            CodeBit(_mm256_cmp_ps(cz, cw, _CMP_GT_OQ), kOutFar)));
        code = _mm256_blendv_epi8(notFinite, code, _mm256_castps_si256(finite));
        const __m256 inside = _mm256_castsi256_ps(_mm256_cmpeq_epi32(code, _mm256_setzero_si256()));
        const __m256 iw = _mm256_div_ps(one, cw);
        const __m256 sx = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(cx, iw), one), halfWidth);
        const __m256 sy = _mm256_mul_ps(_mm256_sub_ps(one, _mm256_mul_ps(cy, iw)), halfHeight);
        const __m256 sz = _mm256_mul_ps(cz, iw);
        const __m256 projects = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(cw, zero, _CMP_GT_OQ), Finite(iw)),
                                              _mm256_and_ps(_mm256_and_ps(Finite(sx), Finite(sy)), Finite(sz)));
        const __m256 projected = _mm256_and_ps(inside, projects);
        const __m256 failed = _mm256_andnot_ps(projects, inside);
        code = _mm256_blendv_epi8(code, notFinite, _mm256_castps_si256(failed));
        __m256 x = _mm256_blendv_ps(cx, ClampLanes(sx, width), projected);
        __m256 y = _mm256_blendv_ps(cy, ClampLanes(sy, height), projected);
        x = _mm256_blendv_ps(x, notANumber, failed);
        y = _mm256_blendv_ps(y, notANumber, failed);
        const __m256 z = _mm256_blendv_ps(cz, sz, projected);
        const __m256 w = _mm256_blendv_ps(cw, iw, projected);

        // Back to working vertices: (x, y, z, w, u0, v0, u1, v1), then
        // (u2, v2, r, g, b, a).
        __m256 head[8] = {x, y, z, w, r[6], r[7], zero, zero};
        __m256 tail[8] = {zero, zero, rgb[0], rgb[1], rgb[2], alpha, zero, zero};
        Transpose8(head);
        Transpose8(tail);
        RasterVertex* out = s.vertexCache + i;
        for (int k = 0; k < 8; ++k) {
            float* to = &out[k].x;
            _mm256_storeu_ps(to, head[k]);
            _mm_storeu_ps(to + 8, _mm256_castps256_ps128(tail[k]));
            _mm_storel_pi(reinterpret_cast<__m64*>(to + 12), _mm256_extractf128_ps(tail[k], 1));
        }
        alignas(32) int32_t codes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(codes), code);
        for (int k = 0; k < 8; ++k) {
            s.outcodes[i + static_cast<uint32_t>(k)] = static_cast<uint8_t>(codes[k]);
            orCodes |= static_cast<uint32_t>(codes[k]);
            andCodes &= static_cast<uint32_t>(codes[k]);
        }
    }
    return i;
}
#endif

// Transforms, clips against the outcodes' planes and projects vertices
// begin .. end of the state's draw into its vertex cache.
void TransformRange(RasterState& s, VertexRoutine routine, uint32_t begin, uint32_t end, uint32_t& orCodes,
                    uint32_t& andCodes)
{
#ifdef BRELLOW_FAST_ROWS
    if (routine == ModelLitVertexRoutine() && (s.flags & (kRasterUV1 | kRasterUV2)) == 0 && fastVertices && HasAvx2())
        begin = TransformModelLit(s, begin, end, orCodes, andCodes);
#endif
    for (uint32_t i = begin; i < end; ++i) {
        RasterVertex& v = s.vertexCache[i];
        routine(s, v, i);
        uint8_t code = Outcode(v);
        if (code == 0 && !Project(s, v))
            code = kOutNotFinite;
        s.outcodes[i] = code;
        orCodes |= code;
        andCodes &= code;
    }
}

void TransformWith(RasterState& s, VertexRoutine routine, uint32_t& orCodes, uint32_t& andCodes)
{
    TransformRange(s, routine, 0, s.vertexCount, orCodes, andCodes);
    s.counters.transformed += s.vertexCount;
}

int ClipPolygonIn(RasterState& s, const RasterVertex* in, int inCount, uint32_t planes, RasterVertex* out);

// Clips a triangle that crosses planes and draws the remaining polygon as a
// fan; odd strip triangles keep their swapped winding.
void DrawClippedTriangle(RasterState& s, VertexRoutine routine, TriangleRoutine triangle, uint32_t ia, uint32_t ib,
                         uint32_t ic, uint32_t planes, bool swap)
{
    RasterVertex in[3];
    routine(s, in[0], ia);
    routine(s, in[1], ib);
    routine(s, in[2], ic);
    RasterVertex out[20];
    ++s.counters.clipped;
    const int n = ClipPolygonIn(s, in, 3, planes, out);
    if (n < 3)
        return;
    for (int i = 0; i < n; ++i) {
        if (!Project(s, out[i]))
            return;
    }
    // The tiles draw the polygon later: its vertices go where they stay.
    const RasterVertex* polygon = out;
    if (s.tiles) {
        RasterVertex* kept = s.tiles->MoreVertices(static_cast<uint32_t>(n));
        std::copy(out, out + n, kept);
        polygon = kept;
    }
    const RasterVertex* const fan = polygon;
    for (int i = 1; i + 1 < n; ++i) {
        if (swap)
            triangle(s, fan[0], fan[i + 1], fan[i]);
        else
            triangle(s, fan[0], fan[i], fan[i + 1]);
    }
}

// Triangles begin .. end of a draw whose vertices are transformed: rejected,
// clipped or handed to the triangle routine, in order. strip: triangle i uses
// indices i, i + 1, i + 2, the last two swapped for odd i.
void DrawTriangleRange(RasterState& s, const SoftwareMode& mode, TriangleRoutine triangle, bool strip, uint32_t begin,
                       uint32_t end, uint32_t orCodes)
{
    const uint16_t* index = s.indices.data;
    const RasterVertex* cache = s.vertexCache;
    for (uint32_t t = begin; t < end; ++t) {
        uint32_t a, b, c;
        bool swap = false;
        if (strip) {
            a = index[t];
            b = index[t + 1];
            c = index[t + 2];
            if (t & 1) {
                std::swap(b, c);
                swap = true;
            }
        } else {
            a = index[3 * t];
            b = index[3 * t + 1];
            c = index[3 * t + 2];
        }
        if (orCodes == 0) {
            triangle(s, cache[a], cache[b], cache[c]);
            continue;
        }
        const uint8_t ca = s.outcodes[a];
        const uint8_t cb = s.outcodes[b];
        const uint8_t cc = s.outcodes[c];
        const uint32_t any = ca | cb | cc;
        if ((ca & cb & cc) != 0 || (any & kOutNotFinite) != 0) {
            ++s.counters.rejected;
        } else if (any == 0) {
            triangle(s, cache[a], cache[b], cache[c]);
        } else if (swap) {
            // The clipped polygon keeps the order (i, i + 1, i + 2); its fan is
            // drawn swapped, as the triangle would have been.
            std::swap(b, c);
            DrawClippedTriangle(s, mode.vertex, triangle, a, b, c, any, true);
        } else {
            DrawClippedTriangle(s, mode.vertex, triangle, a, b, c, any, false);
        }
    }
}

// ---- Draws handed over to the tiles

// Draws this large are shared out to the tiles' workers in parts of these
// sizes (the vertices first, then the triangles); smaller ones are handed over
// whole, gathered into batches.
constexpr uint32_t kWorkerTriangles = 8192;
constexpr uint32_t kPartVertices = 4096;
constexpr uint32_t kPartTriangles = 4096;

// What the vertex stage of draws handed over one after the other reads and
// the device seldom changes between them: the transforms, the lights and the
// viewport's halves. Kept for the frame and shared by the draws that follow
// while none of it changes.
struct DrawSetting
{
    // Numbered on over the process's life with the tiles' states, never 0.
    uint64_t number = 0;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    Matrix worldView;
    Matrix worldViewProj;
    Matrix worldToUV;
    Matrix worldToMaskUV;
    Matrix worldToLMapUV;
    Matrix worldToDetailUV;
    Vec3 eye;
    std::array<float, 4> diffuse{};
    float waterAlpha = 1.0f;
    Vec3 lightTowards;
    std::array<float, 3> ambient{};
    std::array<float, 3> lightDiffuse{};
};

// A draw handed over to the tiles: what its vertex stage, clipping, set-up
// and filing read, taken from the state block when it was handed over (the
// vertices and indices are read where they are; the setting and the state
// its primitives are drawn in may be the draw before's).
struct QueuedDraw
{
    const DrawSetting* setting = nullptr;
    const RasterTileState* tile = nullptr;
    // The mode's row; none for lines.
    const SoftwareMode* mode = nullptr;
    // What files the draw's triangles, chosen where it was handed over.
    TriangleRoutine filing = nullptr;
    int32_t renderMode = -1;
    // Triangles or segments.
    uint32_t count = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    bool strip = false;
    bool depthTested = false;
    bool clampUnit0 = false;
    RasterSource<uint8_t> modelVertices;
    RasterSource<uint8_t> lineVertices;
    RasterSource<uint8_t> colorUVVertices;
    RasterSource<uint8_t> screenVertices;
    RasterSource<uint8_t> userLineVertices;
    RasterSource<uint8_t> colorStream;
    RasterSource<uint8_t> lightmapStream;
    RasterSource<uint16_t> indices;
    // A large draw's, shared by its parts: its vertices and outcodes, each
    // vertex part's codes and the highest index of its share of the indices,
    // and the vertex parts not done yet.
    RasterVertex* vertices = nullptr;
    uint8_t* outcodes = nullptr;
    uint32_t* orParts = nullptr;
    uint32_t* andParts = nullptr;
    uint32_t* highestParts = nullptr;
    uint32_t vertexParts = 0;
    std::atomic<uint32_t> vertexPartsLeft{0};
};

// The numbers of the shared parts of draws.
uint64_t sharedNumbers = 0;

// The shared parts of the draw handed over last, while the frame of stamp
// lasts (its memory is the frame's).
struct LastQueued
{
    const SoftTiles* tiles = nullptr;
    uint64_t stamp = 0;
    const DrawSetting* setting = nullptr;
    const RasterTileState* tile = nullptr;
};
LastQueued lastQueued;

// The same bits (what a copy keeps; a value that is not a number is the same as itself).
template <class T>
bool SameBits(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
static_assert(sizeof(Matrix) == 16 * sizeof(float) && sizeof(Vec3) == 3 * sizeof(float));

bool SameSetting(const DrawSetting& d, const RasterState& s)
{
    return SameBits(d.worldViewProj, s.worldViewProj) && SameBits(d.worldView, s.worldView) &&
           SameBits(d.halfWidth, s.halfWidth) && SameBits(d.halfHeight, s.halfHeight) &&
           SameBits(d.diffuse, s.diffuse) && SameBits(d.worldToUV, s.worldToUV) &&
           SameBits(d.worldToMaskUV, s.worldToMaskUV) && SameBits(d.worldToLMapUV, s.worldToLMapUV) &&
           SameBits(d.worldToDetailUV, s.worldToDetailUV) && SameBits(d.eye, s.eye) &&
           SameBits(d.waterAlpha, s.waterAlpha) && SameBits(d.lightTowards, s.lightTowards) &&
           SameBits(d.ambient, s.ambient) && SameBits(d.lightDiffuse, s.lightDiffuse);
}

// A state with the levels of unit 0 already kept: everything but its number.
bool SameTileState(const RasterTileState& a, const RasterTileState& b)
{
    return a.triangle == b.triangle && a.shared == b.shared && a.span == b.span && a.shortSpan == b.shortSpan &&
           a.shortSpanOf == b.shortSpanOf && a.flags == b.flags && a.width == b.width && a.height == b.height &&
           SameBits(a.widthF, b.widthF) && SameBits(a.heightF, b.heightF) && a.colorBits == b.colorBits &&
           a.colorPitch == b.colorPitch && a.depthBits == b.depthBits && a.depthPitch == b.depthPitch &&
           a.unit0 == b.unit0 && a.unit0Count == b.unit0Count && a.unit0ColorKey == b.unit0ColorKey &&
           SameBits(a.unit1, b.unit1) && SameBits(a.unit2, b.unit2);
}

// The level a unit without levels reads.
const RasterTextureLevel kNoLevel{};

// Unit 0's levels kept for the frame: those the last state kept when they are
// the same, else a copy of the levels the unit has.
const RasterTextureLevel* KeepUnit0(const RasterState& s, SoftTiles& tiles, const RasterTileState* last)
{
    const int count = s.unit0.levelCount;
    if (count <= 0)
        return &kNoLevel;
    const size_t bytes = sizeof(RasterTextureLevel) * static_cast<size_t>(count);
    if (last && last->unit0Count == count && std::memcmp(last->unit0, s.unit0.levels.data(), bytes) == 0)
        return last->unit0;
    auto* kept = static_cast<RasterTextureLevel*>(tiles.FrameBytes(bytes));
    std::memcpy(kept, s.unit0.levels.data(), bytes);
    return kept;
}

// The state block's values a draw reads, and the state it is drawn in.
QueuedDraw& Queue(const RasterState& s, SoftTiles& tiles, const SoftwareMode* mode, RasterTriangleRoutine triangle,
                  RasterSharedRoutine shared)
{
    // First: a frame grown past its limits is finished here, and its memory
    // taken back.
    tiles.NoteDraw(s);
    LastQueued& last = lastQueued;
    if (last.tiles != &tiles || last.stamp != tiles.GetFrameStamp())
        last = LastQueued{&tiles, tiles.GetFrameStamp(), nullptr, nullptr};

    if (!last.setting || !SameSetting(*last.setting, s)) {
        auto* setting = new (tiles.FrameBytes(sizeof(DrawSetting))) DrawSetting;
        setting->number = ++sharedNumbers;
        setting->halfWidth = s.halfWidth;
        setting->halfHeight = s.halfHeight;
        setting->worldView = s.worldView;
        setting->worldViewProj = s.worldViewProj;
        setting->worldToUV = s.worldToUV;
        setting->worldToMaskUV = s.worldToMaskUV;
        setting->worldToLMapUV = s.worldToLMapUV;
        setting->worldToDetailUV = s.worldToDetailUV;
        setting->eye = s.eye;
        setting->diffuse = s.diffuse;
        setting->waterAlpha = s.waterAlpha;
        setting->lightTowards = s.lightTowards;
        setting->ambient = s.ambient;
        setting->lightDiffuse = s.lightDiffuse;
        last.setting = setting;
    }

    RasterTileState t;
    t.triangle = triangle;
    t.shared = shared;
    t.span = s.span;
    t.shortSpan = s.shortSpan;
    t.shortSpanOf = s.shortSpanOf;
    t.flags = s.flags;
    t.width = s.width;
    t.height = s.height;
    t.widthF = s.widthF;
    t.heightF = s.heightF;
    t.colorBits = s.colorBits;
    t.colorPitch = s.colorPitch;
    t.depthBits = s.depthBits;
    t.depthPitch = s.depthPitch;
    t.unit0 = KeepUnit0(s, tiles, last.tile);
    t.unit0Count = s.unit0.levelCount;
    t.unit0ColorKey = s.unit0.colorKey;
    t.unit1 = s.unit1.levels[0];
    t.unit2 = s.unit2.levels[0];
    if (!last.tile || !SameTileState(*last.tile, t)) {
        t.number = ++sharedNumbers;
        last.tile = new (tiles.FrameBytes(sizeof(RasterTileState))) RasterTileState(t);
    }

    auto* d = new (tiles.FrameBytes(sizeof(QueuedDraw))) QueuedDraw;
    d->setting = last.setting;
    d->tile = last.tile;
    d->mode = mode;
    d->renderMode = s.mode;
    d->vertexCount = s.vertexCount;
    d->indexCount = s.indexCount;
    d->clampUnit0 = s.clampUnit0;
    d->modelVertices = s.modelVertices;
    d->lineVertices = s.lineVertices;
    d->colorUVVertices = s.colorUVVertices;
    d->screenVertices = s.screenVertices;
    d->userLineVertices = s.userLineVertices;
    d->colorStream = s.colorStream;
    d->lightmapStream = s.lightmapStream;
    d->indices = s.indices;
    // Only buffers are written while the frame is drawn (the caller's arrays
    // are the device's copies).
    if (!s.sourcesInBuffers)
        return *d;
    for (const void* source :
         {static_cast<const void*>(s.modelVertices.data), static_cast<const void*>(s.lineVertices.data),
          static_cast<const void*>(s.colorUVVertices.data), static_cast<const void*>(s.screenVertices.data),
          static_cast<const void*>(s.userLineVertices.data), static_cast<const void*>(s.colorStream.data),
          static_cast<const void*>(s.lightmapStream.data), static_cast<const void*>(s.indices.data)})
        tiles.ReadsFrom(source);
    return *d;
}

// The running thread's state block as the draw's was when it was handed
// over, filing with the tiles. The shared parts the block applied last are
// not copied again.
void Apply(const QueuedDraw& d, RasterState& s)
{
    const DrawSetting& setting = *d.setting;
    if (s.appliedSetting != setting.number) {
        s.appliedSetting = setting.number;
        s.halfWidth = setting.halfWidth;
        s.halfHeight = setting.halfHeight;
        s.worldView = setting.worldView;
        s.worldViewProj = setting.worldViewProj;
        s.worldToUV = setting.worldToUV;
        s.worldToMaskUV = setting.worldToMaskUV;
        s.worldToLMapUV = setting.worldToLMapUV;
        s.worldToDetailUV = setting.worldToDetailUV;
        s.eye = setting.eye;
        s.diffuse = setting.diffuse;
        s.waterAlpha = setting.waterAlpha;
        s.lightTowards = setting.lightTowards;
        s.ambient = setting.ambient;
        s.lightDiffuse = setting.lightDiffuse;
    }
    const RasterTileState& t = *d.tile;
    if (s.appliedTileState != t.number) {
        s.appliedTileState = t.number;
        s.flags = t.flags;
        s.span = t.span;
        s.shortSpan = t.shortSpan;
        s.shortSpanOf = t.shortSpanOf;
        s.width = t.width;
        s.height = t.height;
        s.widthF = t.widthF;
        s.heightF = t.heightF;
        s.colorBits = t.colorBits;
        s.colorPitch = t.colorPitch;
        s.depthBits = t.depthBits;
        s.depthPitch = t.depthPitch;
        // Only the levels the unit has: no level past them is read.
        std::copy(t.unit0, t.unit0 + std::max(t.unit0Count, 0), s.unit0.levels.begin());
        s.unit0.levelCount = t.unit0Count;
        s.unit0.colorKey = t.unit0ColorKey;
        s.unit1.levels[0] = t.unit1;
        s.unit1.levelCount = t.unit1.bits ? 1 : 0;
        s.unit2.levels[0] = t.unit2;
        s.unit2.levelCount = t.unit2.bits ? 1 : 0;
    }
    s.firstRow = 0;
    s.endRow = t.height;
    s.mode = d.renderMode;
    s.clampUnit0 = d.clampUnit0;
    s.modelVertices = d.modelVertices;
    s.lineVertices = d.lineVertices;
    s.colorUVVertices = d.colorUVVertices;
    s.screenVertices = d.screenVertices;
    s.userLineVertices = d.userLineVertices;
    s.colorStream = d.colorStream;
    s.lightmapStream = d.lightmapStream;
    s.indices = d.indices;
    s.vertexCount = d.vertexCount;
    s.indexCount = d.indexCount;
    s.tiles = activeTiles;
    s.tileState = &t;
}

// Indices a triangle draw reads.
uint32_t IndicesUsed(bool strip, uint32_t triangles)
{
    return strip ? triangles + 2 : triangles * 3;
}

// A whole draw of triangles on the running thread: as DrawTriangles draws it
// at once, filing instead of drawing.
void RunTriangleDraw(void* job, uint32_t, uint32_t, RasterState& own)
{
    const QueuedDraw& d = *static_cast<const QueuedDraw*>(job);
    Apply(d, own);
    if (!IndicesValid(own, IndicesUsed(d.strip, d.count)))
        return;
    own.vertexCache = own.tiles->DrawVertices(d.vertexCount, own.outcodes);
    uint32_t orCodes = 0;
    uint32_t andCodes = ~0u;
    TransformWith(own, d.mode->vertex, orCodes, andCodes);
    if (andCodes != 0) {
        own.counters.rejected += d.count;
        return;
    }
    DrawTriangleRange(own, *d.mode, d.filing, d.strip, 0, d.count, orCodes);
}

// Vertices begin .. end of a large draw, and the highest index of the part's
// share of its indices.
void RunVertexPart(void* job, uint32_t begin, uint32_t end, RasterState& own)
{
    auto& d = *static_cast<QueuedDraw*>(job);
    Apply(d, own);
    own.vertexCache = d.vertices;
    own.outcodes = d.outcodes;
    const uint32_t part = begin / kPartVertices;
    uint32_t orCodes = 0;
    uint32_t andCodes = ~0u;
    TransformRange(own, d.mode->vertex, begin, end, orCodes, andCodes);
    d.orParts[part] = orCodes;
    d.andParts[part] = andCodes;
    const uint64_t used = IndicesUsed(d.strip, d.count);
    const auto from = static_cast<uint32_t>(used * part / d.vertexParts);
    const auto to = static_cast<uint32_t>(used * (part + 1) / d.vertexParts);
    uint16_t highest = 0;
    for (uint32_t i = from; i < to; ++i)
        highest = std::max(highest, d.indices.data[i]);
    d.highestParts[part] = highest;
    d.vertexPartsLeft.fetch_sub(1, std::memory_order_release);
}

// Triangles begin .. end of a large draw, once its vertices are done: the
// whole draw is refused when an index names no vertex.
void RunTrianglePart(void* job, uint32_t begin, uint32_t end, RasterState& own)
{
    const QueuedDraw& d = *static_cast<const QueuedDraw*>(job);
    uint32_t orCodes = 0;
    uint32_t andCodes = ~0u;
    uint32_t highest = 0;
    for (uint32_t part = 0; part < d.vertexParts; ++part) {
        orCodes |= d.orParts[part];
        andCodes &= d.andParts[part];
        highest = std::max(highest, d.highestParts[part]);
    }
    if (highest >= d.vertexCount)
        return;
    Apply(d, own);
    own.vertexCache = d.vertices;
    own.outcodes = d.outcodes;
    if (begin == 0)
        own.counters.transformed += d.vertexCount;
    if (andCodes != 0) {
        own.counters.rejected += end - begin;
        return;
    }
    DrawTriangleRange(own, *d.mode, d.filing, d.strip, begin, end, orCodes);
}

// Hands a draw of triangles over to the tiles: a large one in parts, the
// others whole.
void QueueTriangles(RasterState& s, SoftTiles& tiles, const SoftwareMode& mode, bool strip, uint32_t triangles)
{
    QueuedDraw& d = Queue(s, tiles, &mode, ChooseTileTriangleRoutine(s), ChooseSharedRoutine(s));
    d.filing = FilingRoutineFor(*d.tile);
    d.count = triangles;
    d.strip = strip;
    if (triangles < kWorkerTriangles || tiles.GetWorkerCount() <= 1) {
        tiles.AddWork(RunTriangleDraw, &d, 0, triangles, triangles + s.vertexCount / 2 + 16, false);
        return;
    }
    const uint32_t vertexParts = (s.vertexCount + kPartVertices - 1) / kPartVertices;
    d.vertices = tiles.FrameVertices(s.vertexCount);
    d.outcodes = static_cast<uint8_t*>(tiles.FrameBytes(s.vertexCount));
    auto* codes = static_cast<uint32_t*>(tiles.FrameBytes(sizeof(uint32_t) * 3 * vertexParts));
    d.orParts = codes;
    d.andParts = codes + vertexParts;
    d.highestParts = codes + 2 * vertexParts;
    d.vertexParts = vertexParts;
    d.vertexPartsLeft.store(vertexParts, std::memory_order_relaxed);
    for (uint32_t begin = 0; begin < s.vertexCount; begin += kPartVertices)
        tiles.AddWork(RunVertexPart, &d, begin, std::min(begin + kPartVertices, s.vertexCount), kPartVertices, true);
    for (uint32_t begin = 0; begin < triangles; begin += kPartTriangles)
        tiles.AddWork(RunTrianglePart, &d, begin, std::min(begin + kPartTriangles, triangles), kPartTriangles, true,
                      &d.vertexPartsLeft);
}

// The triangle pipeline; strip: triangle i uses indices i, i + 1, i + 2, the
// last two swapped for odd i.
void DrawTriangles(bool strip)
{
    RasterState& s = S();
    const SoftwareMode* mode = GetSoftwareMode(s.mode);
    uint32_t triangles = 0;
    if (strip)
        triangles = s.indexCount >= 3 ? s.indexCount - 2 : 0;
    else
        triangles = s.indexCount / 3;
    s.counters.submitted += triangles;
    if (!mode || triangles == 0)
        return;
    mode->chooser(s);
    s.flags = mode->flags;
    if (!s.span)
        return;

    // Checked before anything is read: the vertices, the sources and the
    // indices of the whole draw (the index values by the tiles' work, which
    // reads them).
    const uint32_t used = IndicesUsed(strip, triangles);
    if (s.vertexCount > s.cacheCapacity || !s.vertexCache || !s.outcodes ||
        !SourcesHold(s, mode->sources, s.vertexCount))
        return;
    if (activeTiles) {
        if (s.indices.data && s.indices.count >= used)
            QueueTriangles(s, *activeTiles, *mode, strip, triangles);
        return;
    }
    if (!IndicesValid(s, used))
        return;
    uint32_t orCodes = 0;
    uint32_t andCodes = ~0u;
    TransformWith(s, mode->vertex, orCodes, andCodes);
    if (andCodes != 0) {
        s.counters.rejected += triangles;
        return;
    }
    DrawTriangleRange(s, *mode, ChooseTriangleRoutine(s), strip, 0, triangles, orCodes);
}

void DrawSegment(RasterState& s, const RasterVertex& a, const RasterVertex& b, bool depthTested)
{
    if (s.tiles)
        s.tiles->FileLine(*s.tileState, a, b, depthTested);
    else
        DrawRasterLine(s, a, b, depthTested);
}

// The line pipeline over the state (vertex count from the user line
// vertices, its vertex cache), drawing or filing.
void LinesIn(RasterState& s, bool strip, bool depthTested)
{
    uint32_t orCodes = 0;
    uint32_t andCodes = ~0u;
    TransformWith(s, VertexLine, orCodes, andCodes);
    if (andCodes != 0)
        return;

    const uint32_t segments = strip ? s.vertexCount - 1 : s.vertexCount / 2;
    for (uint32_t i = 0; i < segments; ++i) {
        const uint32_t ia = strip ? i : 2 * i;
        const uint32_t ib = ia + 1;
        const uint8_t ca = s.outcodes[ia];
        const uint8_t cb = s.outcodes[ib];
        if ((ca | cb) == 0) {
            DrawSegment(s, s.vertexCache[ia], s.vertexCache[ib], depthTested);
            continue;
        }
        if ((ca & cb) != 0 || ((ca | cb) & kOutNotFinite) != 0)
            continue;
        RasterVertex a;
        RasterVertex b;
        VertexLine(s, a, ia);
        VertexLine(s, b, ib);
        if (!ClipLine(a, b, RasterOutcode(a), RasterOutcode(b)))
            continue;
        if (!Project(s, a) || !Project(s, b))
            continue;
        if (s.tiles) {
            // Kept where the tiles find them when they draw.
            RasterVertex* kept = s.tiles->MoreVertices(2);
            kept[0] = a;
            kept[1] = b;
            DrawSegment(s, kept[0], kept[1], depthTested);
            continue;
        }
        DrawSegment(s, a, b, depthTested);
    }
}

void RunLineDraw(void* job, uint32_t, uint32_t, RasterState& own)
{
    const QueuedDraw& d = *static_cast<const QueuedDraw*>(job);
    Apply(d, own);
    own.vertexCache = own.tiles->DrawVertices(d.vertexCount, own.outcodes);
    LinesIn(own, d.strip, d.depthTested);
}

void DrawLines(bool strip, bool depthTested)
{
    RasterState& s = S();
    if (s.vertexCount < 2)
        return;
    if (s.vertexCount > s.cacheCapacity || !s.vertexCache || !s.outcodes ||
        !SourcesHold(s, kSourceUserLine, s.vertexCount))
        return;
    s.flags = kRasterColor;
    if (activeTiles) {
        QueuedDraw& d = Queue(s, *activeTiles, nullptr, nullptr, nullptr);
        d.strip = strip;
        d.depthTested = depthTested;
        d.count = strip ? s.vertexCount - 1 : s.vertexCount / 2;
        activeTiles->AddWork(RunLineDraw, &d, 0, d.count, d.count + 16, false);
        return;
    }
    LinesIn(s, strip, depthTested);
}

// A triangle's vertices from the one with the smallest y (the first of equals),
// the others after it in cyclic order: with a positive area (clockwise on a
// screen whose y grows downwards) the edge 0 -> 2 is then on the left and
// 0 -> 1 on the right. Chosen without branches.
struct UpperFirst
{
    int i0;
    int i1;
    int i2;
};

inline UpperFirst UpperFirstOf(float ya, float yb, float yc)
{
    const bool bAboveA = yb < ya;
    const int i0 = yc < (bAboveA ? yb : ya) ? 2 : (bAboveA ? 1 : 0);
    return {i0, i0 == 2 ? 0 : i0 + 1, i0 == 0 ? 2 : i0 - 1};
}

// The rows an edge covers: floor(y + 0.5) of its upper end up to, not
// including, that of its lower end.
int32_t RowOf(float y)
{
    return static_cast<int32_t>(std::floor(y + 0.5f));
}

// The left side of a triangle from upper to lower, set at the centre of
// row; attrs are the triangle's per-vertex attribute values. Every attribute
// is set up, those the mode does not read as well (they are zero): without a
// branch per attribute the compiler does them four at a time, with the same
// arithmetic per attribute.
void SetupEdge(RasterEdge& edge, const RasterVertex& upper, const RasterVertex& lower,
               const std::array<float, AttrCount>& upperAttrs, const std::array<float, AttrCount>& lowerAttrs,
               int32_t row)
{
    const float dy = lower.y - upper.y;
    const float offset = static_cast<float>(row) + 0.5f - upper.y;
    edge.xStep = (lower.x - upper.x) / dy;
    edge.x = upper.x + offset * edge.xStep;
    for (size_t k = 0; k < AttrCount; ++k) {
        edge.step[k] = (lowerAttrs[k] - upperAttrs[k]) / dy;
        edge.value[k] = upperAttrs[k] + offset * edge.step[k];
    }
}

// The flags a row's work depends on.
constexpr uint32_t kRowFlags = kRasterUV1 | kRasterUV2 | kRasterColor;

// kFixedScale / n for runs of n pixels, made once.
struct PerPixelTable
{
    double scale[kMaxRun + 1] = {};
    constexpr PerPixelTable()
    {
        for (uint32_t n = 1; n <= kMaxRun; ++n)
            scale[n] = kFixedScale / n;
    }
};
constexpr PerPixelTable kPerPixel;

// One row of a triangle: from the left side's pixel to the right side's, in
// runs of at most kMaxRun pixels. A template over the mode's flags, so that a
// row does only the work its mode reads.
template <uint32_t Flags>
inline void ScanRow(RasterState& s, const RasterEdge& left, float rightX, int32_t y)
{
    constexpr bool uv1 = (Flags & kRasterUV1) != 0;
    constexpr bool uv2 = (Flags & kRasterUV2) != 0;
    constexpr bool color = (Flags & kRasterColor) != 0;
    if (y < s.firstRow || y >= s.endRow)
        return;
    const int32_t first = std::max(0, static_cast<int32_t>(std::ceil(std::max(left.x - 0.5f, -1.0f))));
    const int32_t last = std::min(s.width - 1, static_cast<int32_t>(std::floor(std::min(rightX - 0.5f, s.widthF))));
    if (first > last)
        return;

    const float dx = static_cast<float>(first) + 0.5f - left.x;
    const std::array<float, AttrCount>& g = s.gradient;
    auto at = [&](size_t k, float offset) { return left.value[k] + g[k] * (dx + offset); };

    SpanRegisters& r = s.regs;
    r.z = DepthFixed(at(AttrZ, 0.0f));
    if constexpr (color) {
        static constexpr size_t kLaneAttr[4] = {AttrB, AttrG, AttrR, AttrA};
        for (size_t lane = 0; lane < 4; ++lane)
            r.color[lane] = ColorFixed(at(kLaneAttr[lane], 0.0f));
    } else {
        r.color = {};
        r.colorStep = {};
    }
    r.target = s.colorBits + static_cast<size_t>(y) * s.colorPitch + first;
    r.depthTarget = s.depthBits + static_cast<size_t>(y) * s.depthPitch + first;

    // True texture coordinates at a pixel offset from the first pixel.
    constexpr int kCoordinates = uv2 ? 6 : uv1 ? 4 : 2;
    auto trueCoordinates = [&](float offset, float out[6]) {
        const double w = at(AttrW, offset);
        out[0] = static_cast<float>(at(AttrU0, offset) / w);
        out[1] = static_cast<float>(at(AttrV0, offset) / w);
        if constexpr (uv1) {
            out[2] = static_cast<float>(at(AttrU1, offset) / w);
            out[3] = static_cast<float>(at(AttrV1, offset) / w);
        }
        if constexpr (uv2) {
            out[4] = static_cast<float>(at(AttrU2, offset) / w);
            out[5] = static_cast<float>(at(AttrV2, offset) / w);
        }
    };

    float start[6] = {};
    float end[6] = {};
    trueCoordinates(0.0f, start);
    uint32_t done = 0;
    const uint32_t total = static_cast<uint32_t>(last - first + 1);
    const SpanRoutine span = s.span;
    while (done < total) {
        const uint32_t n = std::min(kMaxRun, total - done);
        trueCoordinates(static_cast<float>(done + n), end);
        const double perPixel = kPerPixel.scale[n];
        r.u = static_cast<uint32_t>(RasterRound(start[0] * kFixedScale));
        r.v = static_cast<uint32_t>(RasterRound(start[1] * kFixedScale));
        r.uStep = RasterRound((static_cast<double>(end[0]) - start[0]) * perPixel);
        r.vStep = RasterRound((static_cast<double>(end[1]) - start[1]) * perPixel);
        if constexpr (uv1) {
            r.u1 = static_cast<uint32_t>(RasterRound(start[2] * kFixedScale));
            r.v1 = static_cast<uint32_t>(RasterRound(start[3] * kFixedScale));
            r.u1Step = RasterRound((static_cast<double>(end[2]) - start[2]) * perPixel);
            r.v1Step = RasterRound((static_cast<double>(end[3]) - start[3]) * perPixel);
        }
        if constexpr (uv2) {
            r.u2 = static_cast<uint32_t>(RasterRound(start[4] * kFixedScale));
            r.v2 = static_cast<uint32_t>(RasterRound(start[5] * kFixedScale));
            r.u2Step = RasterRound((static_cast<double>(end[4]) - start[4]) * perPixel);
            r.v2Step = RasterRound((static_cast<double>(end[5]) - start[5]) * perPixel);
        }
        r.count = n;
        span(s);
        std::copy(end, end + kCoordinates, start);
        done += n;
    }
}

// Ratios of texel to pixel area beyond this all pick the last level (at most
// the twelfth, chosen from 3 x 4^11 on); clamping to it spares the rounding
// its range checks.
constexpr double kMipRatioLimit = 1.0e9;

// The texture level of unit 0 for the triangle: its texel area over its pixel
// area, rounded (floor(x + 0.5)); each level has a quarter of the texels of
// the one before, so level k serves the rounded ratios r with
// 3 x 4^(k-1) <= r < 3 x 4^k. A triangle without pixel area takes the last.
// Inline: it runs once a triangle.
// Answers the level's number (0 with no levels: the empty level).
[[gnu::always_inline]] inline int ChooseMipLevel(RasterState& s, const RasterVertex& a, const RasterVertex& b,
                                                 const RasterVertex& c)
{
    const RasterTextureUnit& unit = s.unit0;
    if (unit.levelCount <= 1) {
        // One level: whatever the ratio, it is the one.
        s.current = unit.levelCount == 0 ? RasterTextureLevel{} : unit.levels[0];
        return 0;
    }
    const double pixels = static_cast<double>(b.x - a.x) * (c.y - a.y) - static_cast<double>(c.x - a.x) * (b.y - a.y);
    if (std::fabs(pixels) < 0.000001) {
        s.current = unit.levels[static_cast<size_t>(unit.levelCount - 1)];
        return unit.levelCount - 1;
    }
    const RasterTextureLevel& base = unit.levels[0];
    const double texels =
        (static_cast<double>(b.u0 - a.u0) * (c.v0 - a.v0) - static_cast<double>(c.u0 - a.u0) * (b.v0 - a.v0)) *
        base.width * base.height;
    double ratio = texels / pixels;
    if (!(ratio >= -kMipRatioLimit && ratio <= kMipRatioLimit)) {
        // Not a number rounds to 0.
        ratio = ratio > 0.0 ? kMipRatioLimit : (ratio < 0.0 ? -kMipRatioLimit : 0.0);
    }
    const double half = ratio + 0.5;
    int64_t rounded = static_cast<int64_t>(half); // toward zero
    if (static_cast<double>(rounded) > half)
        --rounded; // down for negative values
    const uint64_t r = static_cast<uint64_t>(rounded < 0 ? -rounded : rounded);
    const int level = std::min(r < 3 ? 0 : 1 + (static_cast<int>(std::bit_width(r / 3)) - 1) / 2, unit.levelCount - 1);
    s.current = unit.levels[static_cast<size_t>(level)];
    return level;
}

// Twice the signed area of the screen triangle: positive for a front face
// (clockwise on a screen whose y grows downwards).
[[gnu::always_inline]] inline float TriangleArea(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// Back faces, triangles without area and vertices without a position (not a
// number) are counted as culled; the others as drawn. False for a culled
// triangle. Thin slivers are drawn: dropped, those of a closed mesh (the
// terrain's seams far off) leave holes where they cover a pixel centre.
[[gnu::always_inline]] inline bool CountTriangle(RasterState& s, float area)
{
    if (!(area > 0.0f)) {
        ++s.counters.culled;
        return false;
    }
    ++s.counters.drawn;
    return true;
}

// A row's first and last pixel from its left and right side, as every form of
// the rows takes them; false when it has none.
inline bool RowSpan(const RasterState& s, float leftX, float rightX, int32_t& first, int32_t& last)
{
    first = std::max(0, static_cast<int32_t>(std::ceil(std::max(leftX - 0.5f, -1.0f))));
    last = std::min(s.width - 1, static_cast<int32_t>(std::floor(std::min(rightX - 0.5f, s.widthF))));
    return first <= last;
}

#ifdef BRELLOW_FAST_ROWS
// RasterRound of four numbers at once: floor(x + 0.5) of each, saturated to
// the 32-bit range, 0 for a value that is not a number. Every step is the
// scalar form's exact operation (the sum in double, an exact floor).
BRELLOW_AVX2 inline __m128i RoundLanes(__m256d x)
{
    const __m256d sum = _mm256_add_pd(x, _mm256_set1_pd(0.5));
    __m256d down = _mm256_round_pd(sum, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    // max and min give their second operand for a NaN; the NaN lanes are
    // cleared after.
    down = _mm256_max_pd(down, _mm256_set1_pd(-2147483648.0));
    down = _mm256_min_pd(down, _mm256_set1_pd(2147483647.0));
    down = _mm256_and_pd(down, _mm256_cmp_pd(x, x, _CMP_ORD_Q));
    return _mm256_cvttpd_epi32(down);
}
#endif

// Steps the left side one row down.
inline void AdvanceEdge(RasterEdge& edge)
{
    edge.x += edge.xStep;
    for (size_t k = 0; k < AttrCount; ++k)
        edge.value[k] += edge.step[k];
}

struct RightSide
{
    float x = 0.0f;
    float step = 0.0f;
};

// Rows are set up with the vector instructions where the processor has them
// (the tests switch this off to compare both forms).
bool fastRows = true;

RightSide SetupRight(const RasterVertex& upper, const RasterVertex& lower, int32_t row)
{
    RightSide side;
    side.step = (lower.x - upper.x) / (lower.y - upper.y);
    side.x = upper.x + (static_cast<float>(row) + 0.5f - upper.y) * side.step;
    return side;
}

template <uint32_t Flags>
void WalkRows(RasterState& s, RasterEdge& left, RightSide& right, int32_t from, int32_t to)
{
    // Rows past the state's last are not needed: a later part of the triangle
    // starts below them.
    to = std::min(to, s.endRow);
    for (int32_t row = from; row < to; ++row) {
        ScanRow<Flags>(s, left, right.x, row);
        AdvanceEdge(left);
        right.x += right.step;
    }
}

// The sides of a triangle's rows as the walk takes them: the first part of
// the rows, top .. split, and the second, split .. end, in which one side goes
// on from the first part and the other is set up anew at split (the left one
// when newLeft is set, else the right one).
template <class Left>
struct TriangleSides
{
    int32_t top = 0;
    int32_t split = 0;
    int32_t end = 0;
    bool newLeft = false;
    // The first part's sides at top (a side the part does not have is left
    // as it is).
    Left left;
    RightSide right;
    // The second part's new side at split.
    Left nextLeft;
    RightSide nextRight;
};

// The rows of the triangle p0, p1, p2 (p0 the upper vertex, rows r0, r1, r2):
// top, split and end of its sides; false when it has none. When p1 is not
// below p2 the left side is the single edge p0 -> p2 and the right side p0 ->
// p1, then p1 -> p2; otherwise the right side is the single edge p0 -> p1 and
// the left side p0 -> p2, then p2 -> p1.
template <class Left>
inline bool SideRows(TriangleSides<Left>& sides, const RasterVertex& p1, const RasterVertex& p2, int32_t r0, int32_t r1,
                     int32_t r2)
{
    sides.top = r0;
    if (p1.y <= p2.y) {
        sides.split = r1;
        sides.end = r2;
        sides.newLeft = false;
    } else {
        sides.split = r2;
        sides.end = r1;
        sides.newLeft = true;
    }
    return sides.end > sides.top;
}

// Turns the sides of the first part into those of the second, at split.
template <class Left>
inline void SecondPart(const TriangleSides<Left>& sides, Left& left, RightSide& right)
{
    if (sides.newLeft)
        left = sides.nextLeft;
    else
        right = sides.nextRight;
}

// The plain form's sides of the triangle p0, p1, p2 (p0 the upper vertex,
// rows r0, r1, r2, the attributes of each vertex); false when it has no rows.
inline bool PlainSides(TriangleSides<RasterEdge>& sides, const RasterVertex& p0, const RasterVertex& p1,
                       const RasterVertex& p2, const std::array<float, AttrCount>& attrs0,
                       const std::array<float, AttrCount>& attrs1, const std::array<float, AttrCount>& attrs2,
                       int32_t r0, int32_t r1, int32_t r2)
{
    if (!SideRows(sides, p1, p2, r0, r1, r2))
        return false;
    if (!sides.newLeft) {
        SetupEdge(sides.left, p0, p2, attrs0, attrs2, r0);
        if (r1 > r0)
            sides.right = SetupRight(p0, p1, r0);
        if (r2 > r1)
            sides.nextRight = SetupRight(p1, p2, r1);
    } else {
        sides.right = SetupRight(p0, p1, r0);
        if (r2 > r0)
            SetupEdge(sides.left, p0, p2, attrs0, attrs2, r0);
        if (r1 > r2)
            SetupEdge(sides.nextLeft, p2, p1, attrs2, attrs1, r2);
    }
    return true;
}

// The rows of a triangle of the plain form from its sides.
template <uint32_t Flags>
void WalkPlainSides(RasterState& s, TriangleSides<RasterEdge>& sides)
{
    RasterEdge& left = sides.left;
    RightSide& right = sides.right;
    if (sides.top < sides.split)
        WalkRows<Flags>(s, left, right, sides.top, sides.split);
    if (sides.split < sides.end) {
        SecondPart(sides, left, right);
        WalkRows<Flags>(s, left, right, sides.split, sides.end);
    }
}

using PlainSidesWalker = void (*)(RasterState&, TriangleSides<RasterEdge>&);

// The walker of each combination of the row flags, by their value.
constexpr PlainSidesWalker kPlainWalkers[8] = {
    WalkPlainSides<0>, WalkPlainSides<1>, WalkPlainSides<2>, WalkPlainSides<3>,
    WalkPlainSides<4>, WalkPlainSides<5>, WalkPlainSides<6>, WalkPlainSides<7>,
};
static_assert(kRowFlags == 7, "the walkers are indexed by the row flags");

// The rows of a triangle and the first and last in which it covers a pixel
// centre.
struct CoveredRows
{
    int32_t top = 0;
    int32_t end = 0;
};

// Triangles of at most this many rows are looked at row by row for a pixel
// centre before they are set up; taller ones keep all their rows.
constexpr int32_t kCheckedRows = 8;
// Whether they are (the tests switch it off to compare).
bool emptyCheck = true;

// The rows, top .. end, of the triangle in which it covers a pixel centre, by
// the walk's own arithmetic for its sides' x (each side's x at its first row
// and stepped from row to row, the row's first and last pixel as the rows take
// them); false when it covers none. A triangle of more than kCheckedRows rows
// keeps all its rows.
// What a triangle's rows need before they are looked at: none covered, all
// kept (rows set), or a walk of its sides from their first row.
enum class RowCheck
{
    kNone,
    kAll,
    kWalk,
};

// The sides of the triangle for the walk of FindCoveredRows and its vector
// form: only their x, each as its edge's set-up makes it (the same operations
// for a left and a right side).
inline __attribute__((always_inline)) RowCheck SetUpRowCheck(const RasterVertex& a, const RasterVertex& b,
                                                             const RasterVertex& c, TriangleSides<RightSide>& sides,
                                                             RightSide& left, RightSide& right, CoveredRows& rows)
{
    const RasterVertex* v[3] = {&a, &b, &c};
    const auto [i0, i1, i2] = UpperFirstOf(a.y, b.y, c.y);
    const RasterVertex& p0 = *v[i0];
    const RasterVertex& p1 = *v[i1];
    const RasterVertex& p2 = *v[i2];
    const int32_t r0 = RowOf(p0.y);
    const int32_t r1 = RowOf(p1.y);
    const int32_t r2 = RowOf(p2.y);
    if (!SideRows(sides, p1, p2, r0, r1, r2))
        return RowCheck::kNone;
    if (sides.end - sides.top > kCheckedRows || !emptyCheck) {
        rows = {sides.top, sides.end};
        return RowCheck::kAll;
    }
    if (!sides.newLeft) {
        left = SetupRight(p0, p2, r0);
        if (r1 > r0)
            right = SetupRight(p0, p1, r0);
        if (r2 > r1)
            sides.nextRight = SetupRight(p1, p2, r1);
    } else {
        right = SetupRight(p0, p1, r0);
        if (r2 > r0)
            left = SetupRight(p0, p2, r0);
        if (r1 > r2)
            sides.nextLeft = SetupRight(p2, p1, r2);
    }
    return RowCheck::kWalk;
}

inline bool FindCoveredRows(const RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                            CoveredRows& rows)
{
    TriangleSides<RightSide> sides;
    RightSide left;
    RightSide right;
    const RowCheck check = SetUpRowCheck(a, b, c, sides, left, right, rows);
    if (check != RowCheck::kWalk)
        return check == RowCheck::kAll;
    int32_t firstCovered = sides.end;
    int32_t lastCovered = sides.top - 1;
    for (int32_t y = sides.top; y < sides.end; ++y) {
        if (y == sides.split)
            SecondPart(sides, left, right);
        int32_t first = 0;
        int32_t last = 0;
        if (RowSpan(s, left.x, right.x, first, last)) {
            firstCovered = std::min(firstCovered, y);
            lastCovered = y;
        }
        left.x += left.step;
        right.x += right.step;
    }
    if (lastCovered < firstCovered)
        return false;
    rows = {firstCovered, lastCovered + 1};
    return true;
}

#ifdef BRELLOW_FAST_ROWS
// Small triangles take the quicker forms of their filing and set-up (the
// tests switch this off to compare both forms).
bool quickSmall = true;

// FindCoveredRows in the vector form: the sides' x of every row stepped as
// there, then the first and last pixel of up to eight rows at once, each lane
// by the operations RowSpan does for its row (a side that is not a number
// stays one: max and min give their second operand for it).
BRELLOW_AVX2 inline __attribute__((always_inline)) bool FindCoveredRowsQuick(const RasterState& s,
                                                                             const RasterVertex& a,
                                                                             const RasterVertex& b,
                                                                             const RasterVertex& c, CoveredRows& rows)
{
    static_assert(kCheckedRows == 8, "one lane a row");
    TriangleSides<RightSide> sides;
    RightSide left;
    RightSide right;
    const RowCheck check = SetUpRowCheck(a, b, c, sides, left, right, rows);
    if (check != RowCheck::kWalk)
        return check == RowCheck::kAll;
    const int32_t count = sides.end - sides.top;
    // Every lane's row is stepped to (those past the triangle's last row are
    // left out below), so that the lanes stay in registers.
    float lefts[kCheckedRows];
    float rights[kCheckedRows];
#pragma GCC unroll 8
    for (int32_t i = 0; i < kCheckedRows; ++i) {
        if (sides.top + i == sides.split)
            SecondPart(sides, left, right);
        lefts[i] = left.x;
        rights[i] = right.x;
        left.x += left.step;
        right.x += right.step;
    }
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 leftX = _mm256_setr_ps(lefts[0], lefts[1], lefts[2], lefts[3], lefts[4], lefts[5], lefts[6], lefts[7]);
    const __m256 rightX =
        _mm256_setr_ps(rights[0], rights[1], rights[2], rights[3], rights[4], rights[5], rights[6], rights[7]);
    const __m256 leftLimit = _mm256_max_ps(_mm256_set1_ps(-1.0f), _mm256_sub_ps(leftX, half));
    const __m256 rightLimit = _mm256_min_ps(_mm256_set1_ps(s.widthF), _mm256_sub_ps(rightX, half));
    const __m256i first =
        _mm256_max_epi32(_mm256_cvttps_epi32(_mm256_round_ps(leftLimit, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC)),
                         _mm256_setzero_si256());
    const __m256i last =
        _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_round_ps(rightLimit, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)),
                         _mm256_set1_epi32(s.width - 1));
    const uint32_t empty =
        static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(first, last))));
    const uint32_t covered = ~empty & ((1u << count) - 1u);
    if (covered == 0)
        return false;
    rows = {sides.top + std::countr_zero(covered), sides.top + 32 - std::countl_zero(covered)};
    return true;
}
#endif

// Where a tile a triangle crosses starts: the left side (x and attributes) at
// the tile's first row of the triangle and the right side's x, stepped there
// as the walk steps them.
struct PlainSnapshot
{
    float leftX;
    float rightX;
    std::array<float, AttrCount> value;
};

// A triangle of the plain form set up once for the tiles it crosses: its
// gradients and steps, the rows of its two parts, each part's steps of its
// sides, the sides at split, and one snapshot per tile from firstTile on.
struct PlainShared
{
    std::array<float, AttrCount> gradient;
    int32_t zStep;
    std::array<int16_t, 4> colorStep;
    int32_t top;
    int32_t split;
    int32_t end;
    int32_t firstTile;
    float leftXStep[2];
    std::array<float, AttrCount> leftStep[2];
    float rightStep[2];
    PlainSnapshot atSplit;

    PlainSnapshot* Tiles() { return reinterpret_cast<PlainSnapshot*>(this + 1); }
    const PlainSnapshot* Tiles() const { return reinterpret_cast<const PlainSnapshot*>(this + 1); }
};

// A tile's sides of a part from a snapshot.
inline void PlainFromSnapshot(const PlainShared& t, const PlainSnapshot& at, int part, RasterEdge& left,
                              RightSide& right)
{
    left.x = at.leftX;
    left.xStep = t.leftXStep[part];
    left.value = at.value;
    left.step = t.leftStep[part];
    right.x = at.rightX;
    right.step = t.rightStep[part];
}

// The state's rows (one tile's) of a triangle of the plain form set up once.
template <uint32_t Flags>
void DrawPlainShared(RasterState& s, const void* setUp)
{
    const PlainShared& t = *static_cast<const PlainShared*>(setUp);
    s.gradient = t.gradient;
    s.regs.zStep = t.zStep;
    if constexpr ((Flags & kRasterColor) != 0)
        s.regs.colorStep = t.colorStep;
    const int32_t from = std::max(t.top, s.firstRow);
    const int32_t to = std::min(t.end, s.endRow);
    if (from >= to || !s.span)
        return;
    const PlainSnapshot& at = t.Tiles()[s.tile - t.firstTile];
    RasterEdge left;
    RightSide right;
    if (from < t.split) {
        PlainFromSnapshot(t, at, 0, left, right);
        WalkRows<Flags>(s, left, right, from, std::min(to, t.split));
        if (to > t.split) {
            PlainFromSnapshot(t, t.atSplit, 1, left, right);
            WalkRows<Flags>(s, left, right, t.split, to);
        }
    } else {
        PlainFromSnapshot(t, at, 1, left, right);
        WalkRows<Flags>(s, left, right, from, to);
    }
}

constexpr RasterSharedRoutine kPlainSharedWalkers[8] = {
    DrawPlainShared<0>, DrawPlainShared<1>, DrawPlainShared<2>, DrawPlainShared<3>,
    DrawPlainShared<4>, DrawPlainShared<5>, DrawPlainShared<6>, DrawPlainShared<7>,
};

// Steps sides from row `row` to row `to` as the walk steps them, turning
// them into the second part's at split (and keeping them as they are there in
// atSplit).
template <class Left, class Step, class Keep>
inline void StepSides(const TriangleSides<Left>& sides, Left& left, RightSide& right, int32_t& row, int32_t to,
                      Step step, Keep keepAtSplit)
{
    while (row < to) {
        step(left, right);
        ++row;
        if (row == sides.split && row < sides.end) {
            SecondPart(sides, left, right);
            keepAtSplit(left, right);
        }
    }
}

#ifdef BRELLOW_FAST_ROWS
// RasterRound of one number with the vector instructions, exactly as
// RoundLanes does it for four.
BRELLOW_AVX2 inline int32_t RoundOne(double x)
{
    const __m128d value = _mm_set_sd(x);
    __m128d down = _mm_round_sd(value, _mm_add_sd(value, _mm_set_sd(0.5)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    down = _mm_max_sd(down, _mm_set_sd(-2147483648.0));
    down = _mm_min_sd(down, _mm_set_sd(2147483647.0));
    down = _mm_and_pd(down, _mm_cmpord_sd(value, value));
    return _mm_cvttsd_si32(down);
}

// The colour fixed point of four values (r, g, b, a on the 0..255 scale) in
// the target's lane order (blue, green, red, alpha), as ColorFixed makes it:
// round(c x 256) / 4 toward zero, saturated to 16 bits.
BRELLOW_AVX2 inline void StoreColorFixed(__m128 rgba, int16_t* out)
{
    const __m128i rounded = RoundLanes(_mm256_mul_pd(_mm256_cvtps_pd(rgba), _mm256_set1_pd(256.0)));
    const __m128i bias = _mm_and_si128(_mm_srai_epi32(rounded, 31), _mm_set1_epi32(3));
    const __m128i quarter = _mm_srai_epi32(_mm_add_epi32(rounded, bias), 2);
    const __m128i bgra = _mm_shuffle_epi32(quarter, _MM_SHUFFLE(3, 0, 1, 2));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(bgra, bgra));
}

// The left side of a triangle of a mode without the second and third texture
// units, for the vector form: x and the eight attributes such a mode reads
// (z, w, u, v, r, g, b, a) in one register, and their steps per row.
struct FastLeft
{
    float x = 0.0f;
    float xStep = 0.0f;
    __m256 value;
    __m256 step;
};

// SetupEdge for the eight attributes, lane for lane.
BRELLOW_AVX2 inline void SetupFastLeft(FastLeft& edge, const RasterVertex& upper, const RasterVertex& lower,
                                       __m256 upperAttrs, __m256 lowerAttrs, int32_t row)
{
    const float dy = lower.y - upper.y;
    const float offset = static_cast<float>(row) + 0.5f - upper.y;
    edge.xStep = (lower.x - upper.x) / dy;
    edge.x = upper.x + offset * edge.xStep;
    edge.step = _mm256_div_ps(_mm256_sub_ps(lowerAttrs, upperAttrs), _mm256_set1_ps(dy));
    edge.value = _mm256_add_ps(upperAttrs, _mm256_mul_ps(_mm256_set1_ps(offset), edge.step));
}

// The values and gradients a triangle's rows read, loaded once.
struct FastGradients
{
    // (z, w, u, v, r, g, b, a) along x.
    __m256 all;
    // (z, w, u, v) twice.
    __m256 twice;
};

// (u, v at the run's start, u, v at its end) and (w at the start twice, w at
// the end twice) from (z, w, u, v) at both.
BRELLOW_AVX2 inline __m256i SpreadEnds()
{
    return _mm256_setr_epi32(2, 3, 6, 7, 1, 1, 5, 5);
}

// The true coordinates (u, v at both ends) from the spread ends: each u or v
// over its w. A float quotient rounded once is the double quotient of the
// same floats rounded to float (a double carries more than twice a float's
// bits plus two, so rounding twice cannot differ), which the plain rows take.
BRELLOW_AVX2 inline __m128 TrueCoordinates(__m256 spreadEnds)
{
    return _mm_div_ps(_mm256_castps256_ps128(spreadEnds), _mm256_extractf128_ps(spreadEnds, 1));
}

// The runs of one row (total pixels from first), each as ScanRow<Flags> sets
// it up (the same values; the roundings and divisions four at a time);
// values are the left side's attributes at the row, dx the first pixel's
// offset from the left side. A row of at most kShortRun pixels is one run
// whose registers are all set anew (a later run of a longer row goes on from
// where the run before left depth, colour and targets), so it may take the
// span's short form.
template <uint32_t Flags>
BRELLOW_AVX2 inline __attribute__((always_inline)) void
FastRowRuns(RasterState& s, SpanRoutine span, SpanRoutine shortSpan, __m256 values, const FastGradients& g, float dx,
            int32_t first, uint32_t total, int32_t y)
{
    constexpr bool color = (Flags & kRasterColor) != 0;
    SpanRegisters& r = s.regs;
    const __m256i spread = SpreadEnds();
    const float a = dx + 0.0f;
    uint32_t n = std::min(kMaxRun, total);
    const float b = dx + static_cast<float>(n);
    // Every attribute at the first pixel; z, w, u, v at the run's end.
    const __m256 atFirst = _mm256_add_ps(values, _mm256_mul_ps(g.all, _mm256_set1_ps(a)));
    const __m128 atEnd =
        _mm_add_ps(_mm256_castps256_ps128(values), _mm_mul_ps(_mm256_castps256_ps128(g.all), _mm_set1_ps(b)));
    r.z = static_cast<uint32_t>(std::max(0, RoundOne(static_cast<double>(_mm256_cvtss_f32(atFirst)) * kDepthScale)));
    if constexpr (color)
        StoreColorFixed(_mm256_extractf128_ps(atFirst, 1), r.color.data());
    r.target = s.colorBits + static_cast<size_t>(y) * s.colorPitch + first;
    r.depthTarget = s.depthBits + static_cast<size_t>(y) * s.depthPitch + first;

    const __m256 ends = _mm256_permutevar8x32_ps(_mm256_insertf128_ps(atFirst, atEnd, 1), spread);
    __m128 coordinates = TrueCoordinates(ends);
    uint32_t done = 0;
    for (;;) {
        const __m128 start = _mm_movelh_ps(coordinates, coordinates);
        const __m256d startWide = _mm256_cvtps_pd(start);
        const __m256d difference = _mm256_sub_pd(_mm256_cvtps_pd(coordinates), startWide);
        const __m256d operand = _mm256_blend_pd(startWide, difference, 0b1100);
        const double perPixel = kPerPixel.scale[n];
        const __m128i registers =
            RoundLanes(_mm256_mul_pd(operand, _mm256_setr_pd(kFixedScale, kFixedScale, perPixel, perPixel)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&r.u), registers);
        r.count = n;
        (total <= kShortRun ? shortSpan : span)(s);
        done += n;
        if (done >= total)
            break;
        n = std::min(kMaxRun, total - done);
        // The next run starts where this one ended.
        const float end = static_cast<float>(done + n);
        const __m256 at = _mm256_add_ps(_mm256_insertf128_ps(values, _mm256_castps256_ps128(values), 1),
                                        _mm256_mul_ps(g.twice, _mm256_set1_ps(dx + end)));
        const __m256 nextEnds = _mm256_permutevar8x32_ps(at, spread);
        const __m128 next = TrueCoordinates(nextEnds);
        coordinates = _mm_movehl_ps(next, coordinates);
    }
}

// A row's first and last pixel from its left and right side; false when it
// has none.
BRELLOW_AVX2 inline bool RowPixels(const RasterState& s, float leftX, float rightX, int32_t& first, int32_t& last)
{
    first = std::max(0, static_cast<int32_t>(std::ceil(std::max(leftX - 0.5f, -1.0f))));
    last = std::min(s.width - 1, static_cast<int32_t>(std::floor(std::min(rightX - 0.5f, s.widthF))));
    return first <= last;
}

// The rows from..to of one side, the left side kept in registers, every run
// handed to the span routine.
template <uint32_t Flags>
BRELLOW_AVX2 inline __attribute__((always_inline)) void
FastRowsThroughSpans(RasterState& s, FastLeft& left, RightSide& right, const FastGradients& g, int32_t from, int32_t to)
{
    const SpanRoutine span = s.span;
    const SpanRoutine shortSpan = s.shortSpan && s.shortSpanOf == span ? s.shortSpan : span;
    for (int32_t y = from; y < to; ++y) {
        const float leftX = left.x;
        const float rightX = right.x;
        const __m256 values = left.value;
        left.x += left.xStep;
        left.value = _mm256_add_ps(left.value, left.step);
        right.x += right.step;
        int32_t first = 0;
        int32_t last = 0;
        if (y < s.firstRow || !RowPixels(s, leftX, rightX, first, last))
            continue;
        const float dx = static_cast<float>(first) + 0.5f - leftX;
        FastRowRuns<Flags>(s, span, shortSpan, values, g, dx, first, static_cast<uint32_t>(last - first + 1), y);
    }
}

// The scales of a run of n pixels, (4,096, 4,096, 4,096 / n, 4,096 / n): its
// start coordinates to 20.12 and its end minus start to a step per pixel.
struct RunScaleTable
{
    alignas(32) double scale[kShortRun + 1][4] = {};
    constexpr RunScaleTable()
    {
        for (uint32_t n = 1; n <= kShortRun; ++n) {
            scale[n][0] = kFixedScale;
            scale[n][1] = kFixedScale;
            scale[n][2] = kFixedScale / n;
            scale[n][3] = kFixedScale / n;
        }
    }
};
constexpr RunScaleTable kRunScale;

// RasterRound of four numbers at once, as RoundLanes, in one step fewer: a
// value below the 32-bit range converts to its lowest value by itself.
BRELLOW_AVX2 inline __m128i RoundLanesShort(__m256d x)
{
    const __m256d number = _mm256_cmp_pd(x, x, _CMP_ORD_Q);
    __m256d down = _mm256_round_pd(_mm256_add_pd(x, _mm256_set1_pd(0.5)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    down = _mm256_min_pd(_mm256_and_pd(down, number), _mm256_set1_pd(2147483647.0));
    return _mm256_cvttpd_epi32(down);
}

// The rows from..to of one side whose span is of kind K: a row of at most
// kShortRun pixels is drawn here as one block of the span, its registers
// going straight from the row's set-up into the block (the same values as the
// span registers would hold); longer rows go through the span routine.
template <uint32_t Flags, int K>
BRELLOW_AVX2 inline __attribute__((always_inline)) void FastRowsOfKind(RasterState& s, FastLeft& left, RightSide& right,
                                                                       const FastGradients& g, int32_t from, int32_t to)
{
    using namespace SpanBlocks;
    constexpr bool color = (Flags & kRasterColor) != 0 && kSpanTraits[K].usesColor;
    const SpanRoutine span = s.span;
    const Textures tex = LoadTextures(s);
    const __m256i lane = LaneIndex();
    const __m256i zLanes = _mm256_mullo_epi32(lane, _mm256_set1_epi32(s.regs.zStep));
    __m256i colorStep = _mm256_setzero_si256();
    __m256i colorStep4 = colorStep;
    if constexpr (color) {
        const __m128i step = WidenColor(s.regs.colorStep);
        colorStep = _mm256_set_m128i(step, step);
        colorStep4 = _mm256_set_m128i(_mm_slli_epi32(step, 2), _mm_setzero_si128());
    }
    const __m256i spread = SpreadEnds();
    // The row's left and right side in one register (twice), stepped
    // together.
    __m128 sides = _mm_setr_ps(left.x, right.x, left.x, right.x);
    const __m128 sideSteps = _mm_setr_ps(left.xStep, right.step, left.xStep, right.step);
    // The rows' limits: max(x - 0.5, -1) rounded up on the left (as minus
    // the rounded-down negation), min(x - 0.5, width) rounded down on the
    // right; a side that is not a number stays one (max and min give their
    // second operand for it).
    const __m128 sideFloor = _mm_setr_ps(-1.0f, -INFINITY, -1.0f, -INFINITY);
    const __m128 sideCeiling = _mm_setr_ps(INFINITY, s.widthF, INFINITY, s.widthF);
    const __m128 sideSign = _mm_setr_ps(-1.0f, 1.0f, -1.0f, 1.0f);
    const __m128i pixelFloor = _mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN);
    const __m128i pixelCeiling = _mm_setr_epi32(INT32_MAX, s.width - 1, INT32_MAX, s.width - 1);
    __m256 values = left.value;
    uint32_t* const colorBits = s.colorBits;
    uint32_t* const depthBits = s.depthBits;
    const ptrdiff_t colorPitch = s.colorPitch;
    const ptrdiff_t depthPitch = s.depthPitch;
    // The rows' offsets in the targets, stepped with the rows.
    ptrdiff_t colorRow = from * colorPitch;
    ptrdiff_t depthRow = from * depthPitch;
    const uint32_t firstRow = static_cast<uint32_t>(s.firstRow);
    const uint32_t rows = static_cast<uint32_t>(s.endRow - s.firstRow);
    const int32_t width = s.width;
    for (int32_t y = from; y < to; ++y, colorRow += colorPitch, depthRow += depthPitch) {
        const __m128 rowSides = sides;
        const __m256 rowValues = values;
        sides = _mm_add_ps(sides, sideSteps);
        values = _mm256_add_ps(values, left.step);
        if (static_cast<uint32_t>(y) - firstRow >= rows)
            continue;
        __m128 limits = _mm_sub_ps(rowSides, _mm_set1_ps(0.5f));
        limits = _mm_min_ps(sideCeiling, _mm_max_ps(sideFloor, limits));
        limits = _mm_round_ps(_mm_mul_ps(limits, sideSign), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        // (first, last): the negated ceiling back to the ceiling (the lowest
        // value, which a value beyond the range converts to, stays itself).
        __m128i pixels = _mm_sign_epi32(_mm_cvttps_epi32(limits), _mm_castps_si128(sideSign));
        pixels = _mm_min_epi32(_mm_max_epi32(pixels, pixelFloor), pixelCeiling);
        const int32_t first = _mm_cvtsi128_si32(pixels);
        const int32_t last = _mm_extract_epi32(pixels, 1);
        if (first > last)
            continue;
        const float dx = static_cast<float>(first) + 0.5f - _mm_cvtss_f32(rowSides);
        const uint32_t total = static_cast<uint32_t>(last - first + 1);
        if (total > kShortRun) {
            FastRowRuns<Flags>(s, span, span, rowValues, g, dx, first, total, y);
            continue;
        }

        const float a = dx + 0.0f;
        const float b = dx + static_cast<float>(total);
        // Every attribute at the first pixel; z, w, u, v at the last pixel's end.
        const __m256 atFirst = _mm256_add_ps(rowValues, _mm256_mul_ps(g.all, _mm256_set1_ps(a)));
        const __m128 atEnd =
            _mm_add_ps(_mm256_castps256_ps128(rowValues), _mm_mul_ps(_mm256_castps256_ps128(g.all), _mm_set1_ps(b)));
        Lanes lanes;
        // Depth: round(z x 2^24), at least 0 (which a value that is not a
        // number gives as well: max gives its second operand for it), at most
        // the largest 32-bit value.
        {
            const __m128d z =
                _mm_mul_sd(_mm_cvtss_sd(_mm_setzero_pd(), _mm256_castps256_ps128(atFirst)), _mm_set_sd(kDepthScale));
            __m128d down = _mm_round_sd(z, _mm_add_sd(z, _mm_set_sd(0.5)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            down = _mm_min_sd(_mm_max_sd(down, _mm_setzero_pd()), _mm_set_sd(2147483647.0));
            lanes.z = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm_cvttpd_epi32(down)), zLanes);
        }
        if constexpr (color) {
            // ColorFixed of the four channels: round(c x 256) / 4 toward zero,
            // saturated to 16 bits, in the target's lane order (blue, green,
            // red, alpha); a value that is not a number gives 0.
            const __m256d c = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(atFirst, 1)), _mm256_set1_pd(256.0));
            __m256d q =
                _mm256_round_pd(_mm256_add_pd(c, _mm256_set1_pd(0.5)), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            q = _mm256_round_pd(_mm256_mul_pd(q, _mm256_set1_pd(0.25)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            q = _mm256_and_pd(q, _mm256_cmp_pd(c, c, _CMP_ORD_Q));
            q = _mm256_min_pd(_mm256_max_pd(q, _mm256_set1_pd(-32768.0)), _mm256_set1_pd(32767.0));
            const __m128i start = _mm_shuffle_epi32(_mm256_cvttpd_epi32(q), _MM_SHUFFLE(3, 0, 1, 2));
            const __m256i c04 = _mm256_add_epi32(_mm256_broadcastsi128_si256(start), colorStep4);
            const __m256i c15 = _mm256_add_epi32(c04, colorStep);
            const __m256i c26 = _mm256_add_epi32(c15, colorStep);
            const __m256i c37 = _mm256_add_epi32(c26, colorStep);
            lanes.color = PackColor(c04, c15, c26, c37);
        } else {
            lanes.color = {_mm256_setzero_si256(), _mm256_setzero_si256()};
        }

        // The true coordinates at both ends, then (u, v, u step, v step).
        const __m256 ends = _mm256_permutevar8x32_ps(_mm256_insertf128_ps(atFirst, atEnd, 1), spread);
        const __m128 coordinates = TrueCoordinates(ends);
        const __m256d wide = _mm256_cvtps_pd(coordinates);
        const __m256d startWide = _mm256_permute4x64_pd(wide, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256d operand = _mm256_blend_pd(wide, _mm256_sub_pd(wide, startWide), 0b1100);
        const __m128i registers = RoundLanesShort(_mm256_mul_pd(operand, _mm256_load_pd(kRunScale.scale[total])));
        const __m256i both = _mm256_broadcastsi128_si256(registers);
        lanes.u = _mm256_add_epi32(_mm256_broadcastd_epi32(registers),
                                   _mm256_mullo_epi32(lane, _mm256_shuffle_epi32(both, _MM_SHUFFLE(2, 2, 2, 2))));
        lanes.v = _mm256_add_epi32(_mm256_shuffle_epi32(both, _MM_SHUFFLE(1, 1, 1, 1)),
                                   _mm256_mullo_epi32(lane, _mm256_shuffle_epi32(both, _MM_SHUFFLE(3, 3, 3, 3))));
        lanes.u1 = _mm256_setzero_si256();
        lanes.v1 = _mm256_setzero_si256();
        ShortBlock<K>(tex, colorBits + colorRow + first, depthBits + depthRow + first, total, first + 8 <= width,
                      lanes);
    }
    left.x = _mm_cvtss_f32(sides);
    left.value = values;
    right.x = _mm_cvtss_f32(_mm_shuffle_ps(sides, sides, 1));
}

// The short form of kind K: the span the rows were given is of that kind.
template <int K>
BRELLOW_AVX2 inline bool ShortSpanIs(SpanRoutine shortSpan)
{
    return shortSpan == &SpanBlocks::FastSpan<K, true>;
}

using FastRowsRoutine = void (*)(RasterState&, FastLeft&, RightSide&, const FastGradients&, int32_t, int32_t);

// FastRowsOfKind as a function of its own, for the kinds less common than
// textured-lit (whose rows are drawn inline).
template <uint32_t Flags, int K>
BRELLOW_AVX2 __attribute__((noinline)) void FastRowsOfKindCalled(RasterState& s, FastLeft& left, RightSide& right,
                                                                 const FastGradients& g, int32_t from, int32_t to)
{
    FastRowsOfKind<Flags, K>(s, left, right, g, from, to);
}

// A kind's short form and its rows.
struct FastRowsEntry
{
    SpanRoutine shortSpan;
    FastRowsRoutine rows;
};

// The kinds that can reach the vector rows (those without the second and
// third texture units), with their rows; none for the others.
template <uint32_t Flags, int K>
constexpr FastRowsEntry MakeFastRowsEntry()
{
    constexpr SpanTraits t = kSpanTraits[K];
    if constexpr (t.mask || t.op == SpanColorOp::Lightmap)
        return {nullptr, nullptr};
    else
        return {&SpanBlocks::FastSpan<K, true>, &FastRowsOfKindCalled<Flags, K>};
}

template <uint32_t Flags, int... K>
constexpr std::array<FastRowsEntry, sizeof...(K)> MakeFastRowsTable(std::integer_sequence<int, K...>)
{
    return {MakeFastRowsEntry<Flags, K>()...};
}

template <uint32_t Flags>
constexpr auto kFastRowsTable = MakeFastRowsTable<Flags>(std::make_integer_sequence<int, kSpanKindCount>{});

// The rows of the kind whose short form the rows were given; null when no kind
// has that short form.
template <uint32_t Flags>
BRELLOW_AVX2 inline FastRowsRoutine FastRowsOf(SpanRoutine shortSpan)
{
    for (const FastRowsEntry& entry : kFastRowsTable<Flags>) {
        if (entry.shortSpan == shortSpan)
            return entry.rows;
    }
    return nullptr;
}

// The rows from..to of one side, each as ScanRow<Flags> sets it up; the short
// rows of a kind of span with a block are drawn without a call (those of
// textured-lit, the ground's kind, inline).
template <uint32_t Flags>
BRELLOW_AVX2 inline __attribute__((always_inline)) void FastRows(RasterState& s, FastLeft& left, RightSide& right,
                                                                 const FastGradients& g, int32_t from, int32_t to)
{
    constexpr int kTexturedLit = static_cast<int>(SpanKind::TexturedLit);
    // Rows past the state's last are not needed: a later part of the triangle
    // starts below them.
    to = std::min(to, s.endRow);
    if (s.shortSpanOf == s.span && s.shortSpan) {
        if (ShortSpanIs<kTexturedLit>(s.shortSpan)) {
            FastRowsOfKind<Flags, kTexturedLit>(s, left, right, g, from, to);
            return;
        }
        if (const FastRowsRoutine rows = FastRowsOf<Flags>(s.shortSpan)) {
            rows(s, left, right, g, from, to);
            return;
        }
    }
    FastRowsThroughSpans<Flags>(s, left, right, g, from, to);
}

// A triangle of the vector form as set up: its gradients (and the depth and
// colour steps in the state's registers) and its sides.
struct FastTriangleSetUp
{
    FastGradients g;
    TriangleSides<FastLeft> sides;
};

// RasterTriangle's set-up for a mode without the second and third texture
// units, with the vector instructions: only the attributes the mode reads,
// each operation the plain form's, lane for lane; false when the triangle has
// no rows.
template <uint32_t Flags>
BRELLOW_AVX2 inline __attribute__((always_inline)) bool FastPrepare(RasterState& s, const RasterVertex& a,
                                                                    const RasterVertex& b, const RasterVertex& c,
                                                                    float area, FastTriangleSetUp& t)
{
    constexpr bool color = (Flags & kRasterColor) != 0;
    const RasterVertex* const v[3] = {&a, &b, &c};
    const auto [i0, i1, i2] = UpperFirstOf(a.y, b.y, c.y);
    const RasterVertex& p0 = *v[i0];
    const RasterVertex& p1 = *v[i1];
    const RasterVertex& p2 = *v[i2];
    const int32_t r0 = RowOf(p0.y);
    const int32_t r1 = RowOf(p1.y);
    const int32_t r2 = RowOf(p2.y);
    if (!SideRows(t.sides, p1, p2, r0, r1, r2))
        return false;

    // (z, w, u0 x w x width, v0 x w x height, r, g, b, a) of each vertex.
    __m256 attrs[3];
    const __m128 size = _mm_setr_ps(1.0f, 1.0f, s.current.width, s.current.height);
    const __m128 ones = _mm_set1_ps(1.0f);
    for (int i = 0; i < 3; ++i) {
        const RasterVertex& p = *v[i];
        const __m128 w = _mm_blend_ps(ones, _mm_set1_ps(p.w), 0b1100);
        const __m128 base = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(&p.z), w), size);
        const __m128 rgba = color ? _mm_loadu_ps(&p.r) : _mm_setzero_ps();
        attrs[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(base), rgba, 1);
    }
    const float y10 = v[1]->y - v[0]->y;
    const float y20 = v[2]->y - v[0]->y;
    const __m256 gradient =
        _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(attrs[1], attrs[0]), _mm256_set1_ps(y20)),
                                    _mm256_mul_ps(_mm256_sub_ps(attrs[2], attrs[0]), _mm256_set1_ps(y10))),
                      _mm256_set1_ps(area));
    s.regs.zStep = RoundOne(static_cast<double>(_mm256_cvtss_f32(gradient)) * kDepthScale);
    if constexpr (color)
        StoreColorFixed(_mm256_extractf128_ps(gradient, 1), s.regs.colorStep.data());
    t.g.all = gradient;
    t.g.twice = _mm256_insertf128_ps(gradient, _mm256_castps256_ps128(gradient), 1);

    TriangleSides<FastLeft>& sides = t.sides;
    if (!sides.newLeft) {
        SetupFastLeft(sides.left, p0, p2, attrs[i0], attrs[i2], r0);
        if (r1 > r0)
            sides.right = SetupRight(p0, p1, r0);
        if (r2 > r1)
            sides.nextRight = SetupRight(p1, p2, r1);
    } else {
        sides.right = SetupRight(p0, p1, r0);
        if (r2 > r0)
            SetupFastLeft(sides.left, p0, p2, attrs[i0], attrs[i2], r0);
        if (r1 > r2)
            SetupFastLeft(sides.nextLeft, p2, p1, attrs[i2], attrs[i1], r2);
    }
    return true;
}

// The registers a mode without colour leaves at zero.
template <uint32_t Flags>
BRELLOW_AVX2 inline void ClearColorUnlessColored(RasterState& s)
{
    if constexpr ((Flags & kRasterColor) == 0) {
        s.regs.color = {};
        s.regs.colorStep = {};
    }
}

// RasterTriangle's set-up and walk in the vector form.
template <uint32_t Flags>
BRELLOW_AVX2 inline __attribute__((always_inline)) void
FastSetUp(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, float area)
{
    FastTriangleSetUp t;
    if (!FastPrepare<Flags>(s, a, b, c, area, t) || !s.span)
        return;
    ClearColorUnlessColored<Flags>(s);
    TriangleSides<FastLeft>& sides = t.sides;
    if (sides.top < sides.split)
        FastRows<Flags>(s, sides.left, sides.right, t.g, sides.top, sides.split);
    if (sides.split < sides.end) {
        SecondPart(sides, sides.left, sides.right);
        FastRows<Flags>(s, sides.left, sides.right, t.g, sides.split, sides.end);
    }
}

template <uint32_t Flags>
BRELLOW_AVX2 void FastTriangle(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    const float area = TriangleArea(a, b, c);
    if (!CountTriangle(s, area))
        return;
    CoveredRows rows;
    if (!(quickSmall ? FindCoveredRowsQuick(s, a, b, c, rows) : FindCoveredRows(s, a, b, c, rows))) {
        ++s.counters.empty;
        return;
    }
    ChooseMipLevel(s, a, b, c);
    FastSetUp<Flags>(s, a, b, c, area);
}

// A triangle the tiles draw: accepted where it was filed.
template <uint32_t Flags>
BRELLOW_AVX2 void FastTileTriangle(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    FastSetUp<Flags>(s, a, b, c, TriangleArea(a, b, c));
}

// The vector form's snapshot (see PlainSnapshot).
struct FastSnapshot
{
    __m256 value;
    float leftX;
    float rightX;
};

// The sides at the split, packed: with them the head of a set-up fills three
// cache lines instead of four, each a line every tile the triangle crosses
// reads from the filing thread's core.
struct FastSplitSnapshot
{
    float value[8];
    float leftX;
    float rightX;
};

// A triangle of the vector form set up once for the tiles it crosses (see
// PlainShared). Whole cache lines: each tile's snapshot is then one line.
struct alignas(64) FastShared
{
    __m256 gradient;
    __m256 leftStep[2];
    float leftXStep[2];
    float rightStep[2];
    int32_t zStep;
    std::array<int16_t, 4> colorStep;
    int32_t top;
    int32_t split;
    int32_t end;
    int32_t firstTile;
    FastSplitSnapshot atSplit;

    FastSnapshot* Tiles() { return reinterpret_cast<FastSnapshot*>(this + 1); }
    const FastSnapshot* Tiles() const { return reinterpret_cast<const FastSnapshot*>(this + 1); }
};
static_assert(sizeof(FastShared) % alignof(FastSnapshot) == 0 && sizeof(FastShared) == 3 * 64);

BRELLOW_AVX2 inline FastSnapshot FastSnapshotOf(const FastLeft& left, const RightSide& right)
{
    return FastSnapshot{left.value, left.x, right.x};
}

// StepSides of the vector form, with the row's step in the loop itself (a
// step passed in as a function of the vector instructions is called, not
// inlined, from a template compiled without them).
BRELLOW_AVX2 inline void StepFastSides(const TriangleSides<FastLeft>& sides, FastLeft& left, RightSide& right,
                                       int32_t& row, int32_t to, FastSplitSnapshot& atSplit)
{
    while (row < to) {
        left.x += left.xStep;
        left.value = _mm256_add_ps(left.value, left.step);
        right.x += right.step;
        ++row;
        if (row == sides.split && row < sides.end) {
            SecondPart(sides, left, right);
            _mm256_storeu_ps(atSplit.value, left.value);
            atSplit.leftX = left.x;
            atSplit.rightX = right.x;
        }
    }
}

// A triangle crossing tiles rows.top .. rows.end, set up once: its
// gradients, steps and the snapshots of every tile, in room of the filing
// thread; null when it has no rows.
template <uint32_t Flags>
BRELLOW_AVX2 const void* BuildFastShared(RasterState& s, const RasterVertex& a, const RasterVertex& b,
                                         const RasterVertex& c, float area, const CoveredRows& rows)
{
    FastTriangleSetUp t;
    if (!FastPrepare<Flags>(s, a, b, c, area, t))
        return nullptr;
    const TriangleSides<FastLeft>& sides = t.sides;
    const int32_t tileRows = s.tiles->GetTileRows();
    const int32_t firstTile = rows.top / tileRows;
    const int32_t lastTile = (rows.end - 1) / tileRows;
    auto* shared = static_cast<FastShared*>(
        s.tiles->MoreBytes(sizeof(FastShared) + sizeof(FastSnapshot) * static_cast<size_t>(lastTile - firstTile + 1)));
    shared->gradient = t.g.all;
    shared->zStep = s.regs.zStep;
    shared->colorStep = (Flags & kRasterColor) != 0 ? s.regs.colorStep : std::array<int16_t, 4>{};
    shared->top = sides.top;
    shared->split = sides.split;
    shared->end = sides.end;
    shared->firstTile = firstTile;
    shared->leftXStep[0] = sides.left.xStep;
    shared->leftStep[0] = sides.left.step;
    shared->rightStep[0] = sides.right.step;
    shared->leftXStep[1] = sides.newLeft ? sides.nextLeft.xStep : sides.left.xStep;
    shared->leftStep[1] = sides.newLeft ? sides.nextLeft.step : sides.left.step;
    shared->rightStep[1] = sides.newLeft ? sides.right.step : sides.nextRight.step;
    FastLeft left = sides.left;
    RightSide right = sides.right;
    int32_t row = sides.top;
    if (sides.top == sides.split)
        SecondPart(sides, left, right);
    FastSnapshot* snapshots = shared->Tiles();
    for (int32_t tile = firstTile; tile <= lastTile; ++tile) {
        StepFastSides(sides, left, right, row, std::max(sides.top, tile * tileRows), shared->atSplit);
        snapshots[tile - firstTile] = FastSnapshotOf(left, right);
    }
    if (sides.top < sides.split && sides.split < sides.end)
        StepFastSides(sides, left, right, row, sides.split, shared->atSplit);
    return shared;
}

// A tile's sides of a part from a snapshot.
BRELLOW_AVX2 inline void FastFromSnapshot(const FastShared& t, const FastSnapshot& at, int part, FastLeft& left,
                                          RightSide& right)
{
    left.x = at.leftX;
    left.xStep = t.leftXStep[part];
    left.value = at.value;
    left.step = t.leftStep[part];
    right.x = at.rightX;
    right.step = t.rightStep[part];
}

BRELLOW_AVX2 inline void FastFromSnapshot(const FastShared& t, const FastSplitSnapshot& at, int part, FastLeft& left,
                                          RightSide& right)
{
    FastFromSnapshot(t, FastSnapshot{_mm256_loadu_ps(at.value), at.leftX, at.rightX}, part, left, right);
}

// The state's rows (one tile's) of a triangle of the vector form set up once.
template <uint32_t Flags>
BRELLOW_AVX2 void DrawFastShared(RasterState& s, const void* setUp)
{
    const FastShared& t = *static_cast<const FastShared*>(setUp);
    s.regs.zStep = t.zStep;
    s.regs.colorStep = t.colorStep;
    ClearColorUnlessColored<Flags>(s);
    const int32_t from = std::max(t.top, s.firstRow);
    const int32_t to = std::min(t.end, s.endRow);
    if (from >= to || !s.span)
        return;
    FastGradients g;
    g.all = t.gradient;
    g.twice = _mm256_insertf128_ps(t.gradient, _mm256_castps256_ps128(t.gradient), 1);
    const FastSnapshot& at = t.Tiles()[s.tile - t.firstTile];
    FastLeft left;
    RightSide right;
    if (from < t.split) {
        FastFromSnapshot(t, at, 0, left, right);
        FastRows<Flags>(s, left, right, g, from, std::min(to, t.split));
        if (to > t.split) {
            FastFromSnapshot(t, t.atSplit, 1, left, right);
            FastRows<Flags>(s, left, right, g, t.split, to);
        }
    } else {
        FastFromSnapshot(t, at, 1, left, right);
        FastRows<Flags>(s, left, right, g, from, to);
    }
}
#endif

} // namespace

uint8_t RasterOutcode(const RasterVertex& v)
{
    return Outcode(v);
}

void ResetRasterState(const RasterDeviceSetup& device)
{
    RasterState& s = S();
    const RasterCounters counters = s.counters;
    s = RasterState{};
    s.counters = counters;
    const float zero[16] = {};
    s.worldToDetailUV = Matrix(zero);
    SetRasterViewport(device.width, device.height);
    s.depthBits = device.depthBits;
    s.depthPitch = device.width;
    s.vertexCache = device.vertexCache;
    s.outcodes = device.outcodes;
    s.cacheCapacity = device.vertexCache && device.outcodes ? device.cacheCapacity : 0;
}

void SetRasterViewport(uint32_t width, uint32_t height)
{
    RasterState& s = S();
    // Sizes beyond what a picture can have are treated as empty.
    if (width > 65536 || height > 65536)
        width = height = 0;
    s.width = static_cast<int32_t>(width);
    s.height = static_cast<int32_t>(height);
    s.widthF = static_cast<float>(width);
    s.heightF = static_cast<float>(height);
    s.halfWidth = s.widthF * 0.5f;
    s.halfHeight = s.heightF * 0.5f;
    s.firstRow = 0;
    s.endRow = s.height;
}

void SetRasterMode(int32_t mode)
{
    RasterState& s = S();
    const SoftwareMode* row = GetSoftwareMode(mode);
    s.mode = row ? mode : -1;
    s.flags = row ? row->flags : 0;
}

void SetRasterTexture(int unit, const RasterLevelSource* levels, int levelCount, bool colorKey)
{
    RasterState& s = S();
    RasterTextureUnit* target = unit == 0 ? &s.unit0 : unit == 1 ? &s.unit1 : unit == 2 ? &s.unit2 : nullptr;
    if (!target)
        return;
    const uint32_t texelSize = unit == 2 ? 2 : 4;
    const int maxLevels = unit == 0 ? kRasterMaxLevels : 1;
    int count = std::clamp(levelCount, 0, maxLevels);
    for (int i = 0; i < count; ++i) {
        const RasterLevelSource& from = levels[i];
        // Levels the routines could not address inside their memory leave the
        // unit empty.
        if (!from.bits || from.width == 0 || from.height == 0 || from.width > (1u << 19) || from.height > (1u << 19) ||
            from.pitch / texelSize < from.width || from.pitch > (1u << 24)) {
            count = 0;
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        const RasterLevelSource& from = levels[i];
        RasterTextureLevel& level = target->levels[static_cast<size_t>(i)];
        level.bits = static_cast<const uint8_t*>(from.bits);
        level.width = static_cast<float>(from.width);
        level.height = static_cast<float>(from.height);
        level.pitch = from.pitch;
        level.widthMask = from.width - 1;
        level.heightMask = from.height - 1;
        // The largest power of two of texels that fits in a row: the pitch
        // itself for the power-of-two textures of the program.
        uint32_t shift = 0;
        while ((2u << shift) <= from.pitch / texelSize)
            ++shift;
        level.rowShift = shift;
    }
    // The levels past the count stay empty (an empty unit reads an empty
    // level 0): only those the unit had are cleared.
    const int had = std::clamp(target->levelCount, 0, kRasterMaxLevels);
    for (int i = count; i < std::max(had, 1); ++i)
        target->levels[static_cast<size_t>(i)] = RasterTextureLevel{};
    target->levelCount = count;
    target->colorKey = count > 0 && colorKey;
}

void ClearRasterTexture(int unit)
{
    SetRasterTexture(unit, nullptr, 0, false);
}

void LockBuffers(GfxVertexBuffer* vertices, GfxVertexBuffer* lines, GfxVertexBuffer* colors,
                 GfxVertexBuffer* lightmapUVs, GfxIndexBuffer* indices)
{
    RasterState& s = S();
    s.sourcesInBuffers = true;
    LockVertexBuffer(vertices, 32, s.modelVertices, locked.vertex[0]);
    LockVertexBuffer(lines, 16, s.lineVertices, locked.vertex[1]);
    LockVertexBuffer(colors, 4, s.colorStream, locked.vertex[2]);
    LockVertexBuffer(lightmapUVs, 8, s.lightmapStream, locked.vertex[3]);
    s.indices = {};
    locked.index = nullptr;
    if (indices) {
        GfxIndexBufferDesc desc;
        GfxResult result = indices->GetDesc(&desc);
        if (GfxFailed(result))
            LogDirectXError(result);
        void* data = nullptr;
        result = indices->Lock(0, 0, &data, D3DLOCK_READONLY);
        if (GfxFailed(result))
            LogDirectXError(result);
        locked.index = indices;
        // Only 16-bit indices are read; another format gives no indices.
        if (desc.Format == D3DFMT_INDEX16 && data) {
            s.indices.data = static_cast<const uint16_t*>(data);
            s.indices.count = desc.Size / 2;
        }
    }
}

void UnlockBuffers(GfxVertexBuffer*, GfxVertexBuffer*, GfxVertexBuffer*, GfxVertexBuffer*, GfxIndexBuffer*)
{
    RasterState& s = S();
    for (GfxVertexBuffer*& buffer : locked.vertex) {
        if (buffer)
            buffer->Unlock();
        buffer = nullptr;
    }
    if (locked.index)
        locked.index->Unlock();
    locked.index = nullptr;
    s.modelVertices = {};
    s.lineVertices = {};
    s.colorStream = {};
    s.lightmapStream = {};
    s.indices = {};
}

void ClearRasterSources()
{
    RasterState& s = S();
    s.modelVertices = {};
    s.lineVertices = {};
    s.colorUVVertices = {};
    s.screenVertices = {};
    s.userLineVertices = {};
    s.colorStream = {};
    s.lightmapStream = {};
    s.indices = {};
    s.vertexCount = 0;
    s.indexCount = 0;
    s.sourcesInBuffers = false;
}

void DrawTriangleList()
{
    DrawTriangles(false);
}

void DrawTriangleStrip()
{
    DrawTriangles(true);
}

void DrawLineList(bool depthTested)
{
    DrawLines(false, depthTested);
}

void DrawLineStrip(bool depthTested)
{
    DrawLines(true, depthTested);
}

void TransformVertices(uint32_t& orCodes, uint32_t& andCodes)
{
    RasterState& s = S();
    const SoftwareMode* mode = GetSoftwareMode(s.mode);
    if (!mode || s.vertexCount > s.cacheCapacity || !SourcesHold(s, mode->sources, s.vertexCount))
        return;
    TransformWith(s, mode->vertex, orCodes, andCodes);
}

bool ProjectVertex(RasterVertex& v)
{
    return Project(S(), v);
}

int ClipPolygon(const RasterVertex* in, int inCount, uint32_t planes, RasterVertex* out)
{
    return ClipPolygonIn(S(), in, inCount, planes, out);
}

namespace {

int ClipPolygonIn(RasterState& s, const RasterVertex* in, int inCount, uint32_t planes, RasterVertex* out)
{
    constexpr int kMax = 20;
    s.clipPoolUsed = 0;
    const RasterVertex* current[kMax];
    int count = std::clamp(inCount, 0, 3);
    for (int i = 0; i < count; ++i)
        current[i] = &in[i];

    static constexpr uint32_t kOrder[] = {kOutNear, kOutLeft, kOutRight, kOutTop, kOutBottom, kOutFar};
    for (uint32_t plane : kOrder) {
        if (!(planes & plane))
            continue;
        const RasterVertex* next[kMax];
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const RasterVertex* p = current[i];
            const RasterVertex* q = current[(i + 1) % count];
            const float dp = PlaneValue(*p, plane);
            const float dq = PlaneValue(*q, plane);
            const RasterVertex* made = nullptr;
            if (dp >= 0.0f) {
                if (kept >= kMax)
                    return 0;
                next[kept++] = p;
                if (dq < 0.0f) {
                    if (s.clipPoolUsed >= kMax)
                        return 0;
                    RasterVertex& v = s.clipPool[static_cast<size_t>(s.clipPoolUsed++)];
                    v = Lerp(*p, *q, dp / (dp - dq));
                    made = &v;
                }
            } else if (dq > 0.0f) {
                if (s.clipPoolUsed >= kMax)
                    return 0;
                RasterVertex& v = s.clipPool[static_cast<size_t>(s.clipPoolUsed++)];
                v = Lerp(*q, *p, dq / (dq - dp));
                made = &v;
            }
            if (made) {
                if (kept >= kMax)
                    return 0;
                next[kept++] = made;
            }
        }
        if (kept < 3)
            return 0;
        std::copy(next, next + kept, current);
        count = kept;
    }
    for (int i = 0; i < count; ++i)
        out[i] = *current[i];
    return count;
}

} // namespace

bool ClipLine(RasterVertex& a, RasterVertex& b, uint8_t codeA, uint8_t codeB)
{
    uint8_t doneA = 0;
    uint8_t doneB = 0;
    for (;;) {
        if ((codeA | codeB) == 0)
            return true;
        if ((codeA & codeB) != 0 || ((codeA | codeB) & kOutNotFinite) != 0)
            return false;
        const bool moveA = codeA != 0;
        RasterVertex& p = moveA ? a : b;
        const RasterVertex& other = moveA ? b : a;
        uint8_t& code = moveA ? codeA : codeB;
        uint8_t& done = moveA ? doneA : doneB;
        const uint8_t plane = static_cast<uint8_t>(code & -code);
        const float dp = PlaneValue(p, plane);
        const float dOther = PlaneValue(other, plane);
        p = Lerp(p, other, dp / (dp - dOther));
        done |= plane;
        code = RasterOutcode(p) & static_cast<uint8_t>(~done);
    }
}

void SelectMipLevel(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    ChooseMipLevel(S(), a, b, c);
}

namespace {

// The plain form's set-up of an accepted triangle, every mode: the gradients
// (in the state) and the depth and colour steps (in its registers), and its
// sides; false when it has no rows.
bool PlainPrepare(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, float area,
                  TriangleSides<RasterEdge>& sides)
{
    const RasterVertex* v[3] = {&a, &b, &c};
    const auto [i0, i1, i2] = UpperFirstOf(v[0]->y, v[1]->y, v[2]->y);
    const RasterVertex& p0 = *v[i0];
    const RasterVertex& p1 = *v[i1];
    const RasterVertex& p2 = *v[i2];
    const int32_t r0 = RowOf(p0.y);
    const int32_t r1 = RowOf(p1.y);
    const int32_t r2 = RowOf(p2.y);
    if (!SideRows(sides, p1, p2, r0, r1, r2))
        return false;

    // Attributes the mode does not read are zero: they are carried through
    // the set-up with the others (see SetupEdge) and never read back.
    const bool uv1 = (s.flags & kRasterUV1) != 0;
    const bool uv2 = (s.flags & kRasterUV2) != 0;
    const bool color = (s.flags & kRasterColor) != 0;
    std::array<float, AttrCount> attrs[3];
    for (int i = 0; i < 3; ++i) {
        const RasterVertex& p = *v[i];
        std::array<float, AttrCount>& q = attrs[i];
        q[AttrZ] = p.z;
        q[AttrW] = p.w;
        q[AttrU0] = p.u0 * p.w * s.current.width;
        q[AttrV0] = p.v0 * p.w * s.current.height;
        q[AttrU1] = uv1 ? p.u1 : 0.0f;
        q[AttrV1] = uv1 ? p.v1 : 0.0f;
        q[AttrU2] = uv2 ? p.u2 : 0.0f;
        q[AttrV2] = uv2 ? p.v2 : 0.0f;
        q[AttrR] = color ? p.r : 0.0f;
        q[AttrG] = color ? p.g : 0.0f;
        q[AttrB] = color ? p.b : 0.0f;
        q[AttrA] = color ? p.a : 0.0f;
    }

    // Gradients along x from the plane through the three vertices.
    const float y10 = b.y - a.y;
    const float y20 = c.y - a.y;
    for (size_t k = 0; k < AttrCount; ++k)
        s.gradient[k] = ((attrs[1][k] - attrs[0][k]) * y20 - (attrs[2][k] - attrs[0][k]) * y10) / area;
    s.regs.zStep = RasterRound(s.gradient[AttrZ] * kDepthScale);
    if (color) {
        // Lanes in the target's byte order: blue, green, red, alpha.
        static constexpr size_t kLaneAttr[4] = {AttrB, AttrG, AttrR, AttrA};
        for (size_t lane = 0; lane < 4; ++lane)
            s.regs.colorStep[lane] = ColorFixed(s.gradient[kLaneAttr[lane]]);
    }
    return PlainSides(sides, p0, p1, p2, attrs[i0], attrs[i1], attrs[i2], r0, r1, r2);
}

// The set-up and rows of an accepted triangle in the plain form.
void PlainSetUp(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, float area)
{
    TriangleSides<RasterEdge> sides;
    // Without a span routine no row is drawn; the rows need not be walked.
    if (PlainPrepare(s, a, b, c, area, sides) && s.span)
        kPlainWalkers[s.flags & kRowFlags](s, sides);
}

// The triangle in the plain form, every mode.
void PlainTriangle(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    const float area = TriangleArea(a, b, c);
    if (!CountTriangle(s, area))
        return;
    CoveredRows rows;
    if (!FindCoveredRows(s, a, b, c, rows)) {
        ++s.counters.empty;
        return;
    }
    ChooseMipLevel(s, a, b, c);
    PlainSetUp(s, a, b, c, area);
}

void PlainTileTriangle(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    PlainSetUp(s, a, b, c, TriangleArea(a, b, c));
}

// A triangle of the plain form crossing tiles rows.top .. rows.end, set up
// once (see BuildFastShared).
const void* BuildPlainShared(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                             float area, const CoveredRows& rows)
{
    TriangleSides<RasterEdge> sides;
    if (!PlainPrepare(s, a, b, c, area, sides))
        return nullptr;
    const int32_t tileRows = s.tiles->GetTileRows();
    const int32_t firstTile = rows.top / tileRows;
    const int32_t lastTile = (rows.end - 1) / tileRows;
    auto* shared = static_cast<PlainShared*>(s.tiles->MoreBytes(
        sizeof(PlainShared) + sizeof(PlainSnapshot) * static_cast<size_t>(lastTile - firstTile + 1)));
    shared->gradient = s.gradient;
    shared->zStep = s.regs.zStep;
    shared->colorStep = (s.flags & kRasterColor) != 0 ? s.regs.colorStep : std::array<int16_t, 4>{};
    shared->top = sides.top;
    shared->split = sides.split;
    shared->end = sides.end;
    shared->firstTile = firstTile;
    shared->leftXStep[0] = sides.left.xStep;
    shared->leftStep[0] = sides.left.step;
    shared->rightStep[0] = sides.right.step;
    shared->leftXStep[1] = sides.newLeft ? sides.nextLeft.xStep : sides.left.xStep;
    shared->leftStep[1] = sides.newLeft ? sides.nextLeft.step : sides.left.step;
    shared->rightStep[1] = sides.newLeft ? sides.right.step : sides.nextRight.step;
    RasterEdge left = sides.left;
    RightSide right = sides.right;
    int32_t row = sides.top;
    if (sides.top == sides.split)
        SecondPart(sides, left, right);
    auto snapshotOf = [](const RasterEdge& l, const RightSide& r) { return PlainSnapshot{l.x, r.x, l.value}; };
    auto step = [](RasterEdge& l, RightSide& r) {
        AdvanceEdge(l);
        r.x += r.step;
    };
    auto keep = [&](const RasterEdge& l, const RightSide& r) { shared->atSplit = snapshotOf(l, r); };
    PlainSnapshot* snapshots = shared->Tiles();
    for (int32_t tile = firstTile; tile <= lastTile; ++tile) {
        StepSides(sides, left, right, row, std::max(sides.top, tile * tileRows), step, keep);
        snapshots[tile - firstTile] = snapshotOf(left, right);
    }
    if (sides.top < sides.split && sides.split < sides.end)
        StepSides(sides, left, right, row, sides.split, step, keep);
    return shared;
}

// Whether the draw's triangles take the vector form.
bool FastRowsFor(const RasterState& s)
{
#ifdef BRELLOW_FAST_ROWS
    return (s.flags & (kRasterUV1 | kRasterUV2)) == 0 && fastRows && HasAvx2();
#else
    (void)s;
    return false;
#endif
}

TriangleRoutine ChooseTriangleRoutine(const RasterState& s)
{
#ifdef BRELLOW_FAST_ROWS
    if (FastRowsFor(s))
        return (s.flags & kRasterColor) ? FastTriangle<kRasterColor> : FastTriangle<0>;
#endif
    return PlainTriangle;
}

RasterTriangleRoutine ChooseTileTriangleRoutine(const RasterState& s)
{
#ifdef BRELLOW_FAST_ROWS
    if (FastRowsFor(s))
        return (s.flags & kRasterColor) ? FastTileTriangle<kRasterColor> : FastTileTriangle<0>;
#endif
    return PlainTileTriangle;
}

RasterSharedRoutine ChooseSharedRoutine(const RasterState& s)
{
#ifdef BRELLOW_FAST_ROWS
    if (FastRowsFor(s))
        return (s.flags & kRasterColor) ? DrawFastShared<kRasterColor> : DrawFastShared<0>;
#endif
    return kPlainSharedWalkers[s.flags & kRowFlags];
}

// A triangle accepted and covering pixel centres in rows.top .. rows.end,
// filed with the tiles.
template <bool Quick>
inline void FileCovered(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, float area,
                        const CoveredRows& rows)
{
    const int level = ChooseMipLevel(s, a, b, c);
    const RasterTileState& state = *s.tileState;
    const int32_t tileRows = s.tiles->GetTileRows();
    // A triangle of a few rows is set up by each tile it touches even when
    // it crosses tiles: for so few rows two set-ups cost no more than one
    // made on this thread and read from the tiles' (and take no memory).
    if ((Quick && rows.end - rows.top <= kCheckedRows) || rows.top / tileRows == (rows.end - 1) / tileRows) {
        // Each tile sets the triangle up itself.
        s.tiles->FileTriangle(state, a, b, c, level, rows.top, rows.end);
        return;
    }
    // The set-up, and where its first tile's sides are and how far apart
    // the tiles' are (so that a tile's may be asked for ahead of time).
    const void* setUp = nullptr;
    size_t head = sizeof(PlainShared);
    size_t sides = sizeof(PlainSnapshot);
#ifdef BRELLOW_FAST_ROWS
    if (state.shared == DrawFastShared<kRasterColor> || state.shared == DrawFastShared<0>) {
        setUp = state.shared == DrawFastShared<kRasterColor> ? BuildFastShared<kRasterColor>(s, a, b, c, area, rows)
                                                             : BuildFastShared<0>(s, a, b, c, area, rows);
        head = sizeof(FastShared);
        sides = sizeof(FastSnapshot);
    } else
#endif
        setUp = BuildPlainShared(s, a, b, c, area, rows);
    if (setUp)
        s.tiles->FileSetUp(state, setUp, static_cast<const char*>(setUp) + head, sides, level, rows.top, rows.end);
}

void FileTriangle(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    const float area = TriangleArea(a, b, c);
    if (!CountTriangle(s, area))
        return;
    CoveredRows rows;
    if (!FindCoveredRows(s, a, b, c, rows)) {
        ++s.counters.empty;
        return;
    }
    FileCovered<false>(s, a, b, c, area, rows);
}

#ifdef BRELLOW_FAST_ROWS
// FileTriangle of a draw whose rows take the vector form.
BRELLOW_AVX2 void FileTriangleQuick(RasterState& s, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    const float area = TriangleArea(a, b, c);
    if (!CountTriangle(s, area))
        return;
    CoveredRows rows;
    if (!FindCoveredRowsQuick(s, a, b, c, rows)) {
        ++s.counters.empty;
        return;
    }
    FileCovered<true>(s, a, b, c, area, rows);
}
#endif

TriangleRoutine FilingRoutineFor(const RasterTileState& state)
{
#ifdef BRELLOW_FAST_ROWS
    if (quickSmall && (state.shared == DrawFastShared<kRasterColor> || state.shared == DrawFastShared<0>))
        return FileTriangleQuick;
#else
    (void)state;
#endif
    return FileTriangle;
}

} // namespace

void SetRasterTiles(SoftTiles* tiles)
{
    activeTiles = tiles;
}

SoftTiles* GetRasterTiles()
{
    return activeTiles;
}

void RasterTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    RasterState& s = S();
    ChooseTriangleRoutine(s)(s, a, b, c);
}

void RasterScanline(const RasterEdge& left, float rightX, int32_t y)
{
    RasterState& s = S();
    if (!s.span)
        return;
    switch (s.flags & kRowFlags) {
    case 0:
        ScanRow<0>(s, left, rightX, y);
        break;
    case kRasterUV1:
        ScanRow<kRasterUV1>(s, left, rightX, y);
        break;
    case kRasterUV2:
        ScanRow<kRasterUV2>(s, left, rightX, y);
        break;
    case kRasterUV1 | kRasterUV2:
        ScanRow<kRasterUV1 | kRasterUV2>(s, left, rightX, y);
        break;
    case kRasterColor:
        ScanRow<kRasterColor>(s, left, rightX, y);
        break;
    case kRasterColor | kRasterUV1:
        ScanRow<kRasterColor | kRasterUV1>(s, left, rightX, y);
        break;
    case kRasterColor | kRasterUV2:
        ScanRow<kRasterColor | kRasterUV2>(s, left, rightX, y);
        break;
    default:
        ScanRow<kRasterColor | kRasterUV1 | kRasterUV2>(s, left, rightX, y);
        break;
    }
}

namespace {

// The Bresenham walk shared by both line routines: from a towards b, one
// pixel per step along the major axis, the end pixel not written. The minor
// axis error starts at half the major distance (integer division), so a line
// and its mirror image step at the same places.
template <class Plot>
void WalkLine(const RasterState& s, const RasterVertex& a, const RasterVertex& b, Plot plot)
{
    if (s.width <= 0 || s.height <= 0 || !s.colorBits)
        return;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    auto pixelOf = [](float c, int32_t limit) {
        return std::clamp(static_cast<int32_t>(std::clamp(c + 0.5f, 0.0f, 1.0e9f)), 0, limit - 1);
    };
    int32_t x = pixelOf(a.x, s.width);
    int32_t y = pixelOf(a.y, s.height);
    const int32_t x1 = pixelOf(b.x, s.width);
    const int32_t y1 = pixelOf(b.y, s.height);
    const int32_t dx = std::abs(x1 - x);
    const int32_t dy = std::abs(y1 - y);
    const int32_t sx = x1 >= x ? 1 : -1;
    const int32_t sy = y1 >= y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int32_t major = xMajor ? dx : dy;
    const int32_t minor = xMajor ? dy : dx;
    int32_t error = major / 2;
    for (int32_t step = 0; step < major; ++step) {
        plot(x, y, step, major);
        if (xMajor)
            x += sx;
        else
            y += sy;
        error -= minor;
        if (error < 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            error += major;
        }
    }
}

uint32_t LineColor(const RasterVertex& a)
{
    return 0xFF000000u | (ByteOf(a.r) << 16) | (ByteOf(a.g) << 8) | ByteOf(a.b);
}

// The state's rows of the line; every step is taken, so that the pixels of
// those rows get what they get when the whole line is drawn.
void LinePlainIn(RasterState& s, const RasterVertex& a, const RasterVertex& b)
{
    const uint32_t color = LineColor(a);
    WalkLine(s, a, b, [&](int32_t x, int32_t y, int32_t, int32_t) {
        if (y >= s.firstRow && y < s.endRow)
            s.colorBits[static_cast<size_t>(y) * s.colorPitch + static_cast<size_t>(x)] = color;
    });
}

void LineDepthIn(RasterState& s, const RasterVertex& a, const RasterVertex& b)
{
    if (!s.depthBits)
        return;
    const uint32_t color = LineColor(a);
    // The bias of 1,000 lets a line win against the surface it lies on.
    const int64_t start = std::max<int64_t>(0, static_cast<int64_t>(RasterRound(a.z * kDepthScale)) - 1000);
    uint32_t z = static_cast<uint32_t>(std::min<int64_t>(start, 0xFFFFFFFFll));
    int32_t zStep = 0;
    bool stepKnown = false;
    WalkLine(s, a, b, [&](int32_t x, int32_t y, int32_t, int32_t steps) {
        if (!stepKnown) {
            zStep = RasterRound((static_cast<double>(b.z) - a.z) / steps * kDepthScale);
            stepKnown = true;
        }
        if (y >= s.firstRow && y < s.endRow) {
            uint32_t& stored = s.depthBits[static_cast<size_t>(y) * s.depthPitch + static_cast<size_t>(x)];
            if (stored > z) {
                stored = z;
                s.colorBits[static_cast<size_t>(y) * s.colorPitch + static_cast<size_t>(x)] = color;
            }
        }
        z += static_cast<uint32_t>(zStep);
    });
}

} // namespace

void DrawLinePlain(const RasterVertex& a, const RasterVertex& b)
{
    LinePlainIn(S(), a, b);
}

void DrawLineDepth(const RasterVertex& a, const RasterVertex& b)
{
    LineDepthIn(S(), a, b);
}

void DrawRasterLine(RasterState& s, const RasterVertex& a, const RasterVertex& b, bool depthTested)
{
    if (depthTested)
        LineDepthIn(s, a, b);
    else
        LinePlainIn(s, a, b);
}

bool SetFastRasterVertices(bool on)
{
    const bool previous = fastVertices;
    fastVertices = on;
    return previous;
}

bool SetEmptyTriangleCheck(bool on)
{
    const bool previous = emptyCheck;
    emptyCheck = on;
    return previous;
}

bool SetQuickSmallTriangles(bool on)
{
#ifdef BRELLOW_FAST_ROWS
    const bool previous = quickSmall;
    quickSmall = on;
    return previous;
#else
    (void)on;
    return false;
#endif
}

bool SetFastRasterRows(bool on)
{
    const bool previous = fastRows;
    fastRows = on;
    return previous;
}
