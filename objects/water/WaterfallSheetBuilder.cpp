/*
 * Builds one sheet of water as a grid mesh hung between two polylines, the lip and the foot. Build
 * chooses the grid's size, then FillColumn follows the water down each column, casting a ray to
 * the ground at every row to decide whether it falls, slides, is blocked or lies on water. The
 * vertex alpha carries how much of the sheet shows. AddSpray and AddRipple place effects on the
 * way, kept apart by lists that last from one Begin to the next. Begin must run before FillColumn,
 * which relies on its row count and settings.
 */
#include "objects/water/WaterfallSheetBuilder.h"

#include <algorithm>
#include <cmath>

#include "app/base/App.h"
#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/TimeMs.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/image/ImageUtils.h"
#include "core/math/MathUtil.h"
#include "core/math/Random.h"
#include "engine/effects/Effect.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/ModelNode.h"
#include "engine/water/WaterRippleTarget.h"

namespace {

constexpr int32_t kMinColumns = 32;
// Together with kMaxRows this holds a sheet to 128 x 128 = 16384 vertices, well within the 16-bit
// indices that FlipWinding works on.
constexpr int32_t kMaxColumns = 128;
constexpr int32_t kMinRows = 64;
constexpr int32_t kMaxRows = 128;
// Where the sheet lands this far from the lip it splashes; nearer it only slides.
constexpr float kSplashDistance = 10.0f;
// A fall faster than this lands with the larger splash.
constexpr float kHardLanding = -384.0f;
constexpr float kProbeBottom = -1200.0f;
constexpr int32_t kEvening = 5;
constexpr float kEveningAlpha = 0.35f;
// The alpha of a row once the rising ground has been met again after a block.
constexpr uint32_t kAfterBlock = 30;

int32_t HeldCount(float count, int32_t low, int32_t high)
{
    // Written as a negation so that a count that is not a number also gives the low limit. The
    // high limit is tested before rounding, so a huge or infinite count is never converted to an
    // integer. With limits 32 and 128, 40 stays 40 and 500 becomes 128.
    if (!(count > static_cast<float>(low)))
        return low;
    if (count >= static_cast<float>(high))
        return high;
    return std::clamp(RoundToInt(count), low, high);
}

uint32_t WithAlpha(uint32_t alpha)
{
    // The alpha sits in the top byte over plain white: 255 gives 0xFFFFFFFF and 1 gives
    // 0x01FFFFFF.
    return (std::min(alpha, 255u) << 24) | 0x00FFFFFFu;
}

} // namespace

// Compares the two lines at equal shares of their lengths, so lengthA and lengthB must be their
// own lengths. For n = 3 the shares are 0, 0.5 and 1; a wider gap between two samples is not seen.
float MaxPolylineGap(const Vec3List& a, const Vec3List& b, float lengthA, float lengthB, int32_t n)
{
    // At least two samples, since the share divides by count - 1.
    const int32_t count = std::max(n, 2);
    float largest = 0.0f;
    int segmentA = 0, segmentB = 0;
    float startA = 0.0f, startB = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float share = static_cast<float>(i) / static_cast<float>(count - 1);
        Vec3 pa, pb;
        MoveAlongPolyline(a, share * lengthA, pa, segmentA, startA, false);
        MoveAlongPolyline(b, share * lengthB, pb, segmentB, startB, false);
        largest = std::max(largest, (pa - pb).Length());
    }
    return largest;
}

int32_t WaterfallSheetBuilder::ColumnsFor(float lengthA, float lengthB)
{
    // The longer line decides, so the cells do not grow too wide on either edge before the upper
    // limit is reached.
    return HeldCount(std::max(lengthA, lengthB) / kCellSize, kMinColumns, kMaxColumns);
}

int32_t WaterfallSheetBuilder::RowsFor(float gap)
{
    return HeldCount(gap / kCellSize, kMinRows, kMaxRows);
}

void WaterfallSheetBuilder::Begin(Object& waterfall, float spraySize, float sprayDensity, float flow, bool withEffects,
                                  int32_t rowCount)
{
    owner = &waterfall;
    effects = withEffects;
    // A higher density brings the sprays closer together: 0 keeps them 6 apart, 0.5 keeps them 4.5
    // apart and 1 keeps them 3 apart.
    spraySpacing = 6.0f - 3.0f * sprayDensity;
    sprayScale = spraySize;
    rippleScale = flow;
    cellSize = kCellSize;
    // FillColumn divides by rows - 1, so a single row is not allowed.
    rows = std::max(rowCount, 2);
    // The lists start empty, so the spacing is kept among all columns filled after this Begin but
    // not against earlier ones.
    sprays.Clear();
    ripples.Clear();
}

void WaterfallSheetBuilder::Build(Object& waterfall, ModelNode& node, const Material& material, const Vec3List& a,
                                  float lengthA, const Vec3List& b, float lengthB, float spraySize, float sprayDensity,
                                  float flow, bool withEffects)
{
    const uint32_t started = TimeMs();
    // Set before Begin, because the number of rows comes from the gap measured at this many
    // points.
    columns = ColumnsFor(lengthA, lengthB);
    Begin(waterfall, spraySize, sprayDensity, flow, withEffects,
          RowsFor(MaxPolylineGap(a, b, lengthA, lengthB, columns)));

    auto* mesh = new Mesh();
    node.AddMesh(mesh);
    node.SetShadowCaster(false, false);
    node.SetLit(false, false);
    node.SetSortMode(Mesh::kSortAlways);
    mesh->CreateGrid(columns, rows, material);
    mesh->CreateColorStream();
    {
        // The locks live only in this block, so both buffers are released before the bounds and
        // normals are computed from them.
        MeshBufferLock<GfxVertexBuffer> vertexLock(mesh->VertexBuffer, 0);
        MeshBufferLock<GfxVertexBuffer> colorLock(mesh->Colors, 0);
        auto* vertices = vertexLock.As<MeshVertex>();
        auto* colors = colorLock.As<uint32_t>();
        const auto cells = static_cast<uint32_t>(columns * rows);
        // FillColumn writes through bare pointers and checks nothing, so both buffers must hold
        // the whole grid: 32 columns and 64 rows need 2048 entries each.
        if (!vertices || !colors || vertexLock.CountOf<MeshVertex>() < cells || colorLock.CountOf<uint32_t>() < cells) {
            App::Log("Waterfall: the sheet's buffers could not be written");
            return;
        }
        const float step = 1.0f / static_cast<float>(columns - 1);
        const float vStep = 1.0f / static_cast<float>(rows - 1);
        int segmentA = 0, segmentB = 0;
        float startA = 0.0f, startB = 0.0f;
        float s = 0.0f;
        for (int32_t c = 0; c < columns; ++c) {
            Vec3 pA, pB;
            MoveAlongPolyline(a, s * lengthA, pA, segmentA, startA, false);
            MoveAlongPolyline(b, s * lengthB, pB, segmentB, startB, false);
            // The vertex columns run opposite to the lip's direction.
            const int32_t column = columns - 1 - c;
            // The pointers start at the column's top vertex and the stride is a whole row, so row
            // r lands at r * columns + column. With 32 columns, c = 0 fills column 31.
            FillColumn(vertices + column, colors + column, columns, pA, pB, s, 0.0f, vStep);
            // The two outer columns become fully clear so that the sheet has no hard sides. This
            // comes after FillColumn, which writes their colors too.
            if (c == 0 || c == columns - 1)
                for (int32_t r = 0; r < rows; ++r)
                    colors[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(column)] =
                        WithAlpha(0);
            s += step;
        }
        // Every inner cell beside a clear one clears, then the edges soften.
        SpreadAlpha(colors, columns, rows, 1, 0, 0);
        SmoothImage32(colors, columns, rows, std::max(columns / 2, 4), 1);
        // The grid's triangles face where a row's step crossed with a column's step points. The water is seen from
        // where it flows to, so the sheet faces up and outwards whichever way the model's corners run; facing the
        // rock, it would be culled from every place a visitor stands.
        const Vec3 down =
            vertices[static_cast<size_t>(rows - 1) * static_cast<size_t>(columns)].position - vertices[0].position;
        const Vec3 across = vertices[columns - 1].position - vertices[0].position;
        // The y of this cross product depends on x and z alone, so the depth of the fall does not
        // matter. With down (0, -10, 5) and across (20, 0, 0) it is 5 * 20 = 100 and the winding
        // stays; with across (-20, 0, 0) it is -100 and the winding is flipped. It has to be
        // settled before the normals are computed.
        if (down.Cross(across).y < 0.0f)
            FlipWinding(*mesh);
    }
    mesh->ComputeBounds();
    mesh->ComputeNormals(true);
    App::Log("Waterfall build time: %d ms", static_cast<int>(TimeMs() - started));
}

void WaterfallSheetBuilder::FlipWinding(Mesh& mesh)
{
    MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, 0);
    uint16_t* indices = lock.As<uint16_t>();
    if (!indices)
        return;
    const uint32_t count = std::min(lock.CountOf<uint16_t>(), static_cast<uint32_t>(std::max(mesh.IndexCount, 0)));
    // Swapping the last two corners turns a triangle over without touching its vertices: 0, 1, 2
    // becomes 0, 2, 1. The bound i + 2 < count leaves an incomplete last triangle alone.
    for (uint32_t i = 0; i + 2 < count; i += 3)
        std::swap(indices[i + 1], indices[i + 2]);
}

// Walks the straight line from pA to pB for x and z and works out the height itself, carrying the
// last height and speed from row to row. blocked is 0 until rising ground is met, 1 while it hides
// the water and -1 after it; it never returns to 0, which ends the splashes of this column.
// onWater, once set, holds to the foot.
void WaterfallSheetBuilder::FillColumn(MeshVertex* vertices, uint32_t* colors, int32_t stride, const Vec3& pA,
                                       const Vec3& pB, float u, float vStart, float vStep)
{
    float h = pA.y;
    float lowest = pA.y;
    float fallSpeed = 0.0f;
    bool falling = false;
    int blocked = 0;
    bool onWater = false;
    Object* reached = nullptr;
    const float fStep = 1.0f / static_cast<float>(rows - 1);
    float f = 0.0f;
    for (int32_t r = 0; r < rows; ++r, f += fStep) {
        const size_t at = static_cast<size_t>(r) * static_cast<size_t>(stride);
        const Vec3 q = pA + (pB - pA) * f;
        MeshVertex& vertex = vertices[at];
        vertex = MeshVertex(q, Vec3(0.0f, 1.0f, 0.0f), u, vStart + static_cast<float>(r) * vStep);
        uint32_t& color = colors[at];
        color = WithAlpha(255);
        const float dist = (q - pA).Length();
        // Each row counts as 0.05 of time, and fallSpeed is zero or negative: at -40 the water is
        // expected 2 lower than in the row before.
        float y = h + fallSpeed * 0.05f;

        Vec3 hit;
        Object* object = nullptr;
        int32_t waterFlag = 0;
        // The waterfall's own rock is met: the sheet lies on its steps and falls where they drop away (its sheets
        // are passed by rays).
        const bool found = CastSceneRay(Vec3(q.x, pA.y, q.z), Vec3(q.x, kProbeBottom, q.z), &hit, nullptr, &object,
                                        nullptr, &waterFlag, RayQuery::kWater, 0, RayQuery::kPurposeGround, {});
        // Where the ray meets nothing, the expected height stands in for the ground and the column
        // goes on at its present speed.
        const float surface = found ? hit.y : y;
        Object* water = found && waterFlag == 1 ? object : nullptr;

        // Water at rest starts to fall only where the ground lies more than a cell below it, so
        // small steps do not throw it off. Falling water lands only when it reaches the ground.
        const float threshold = falling ? 0.0f : cellSize;
        if (y - surface > threshold && !onWater) {
            falling = true;
            // Takes effect from the next row, since this row's height is already worked out.
            fallSpeed -= kFallStep;
        } else if (!water && !onWater) {
            // The water slides on a solid surface.
            y = surface;
            if (falling) {
                falling = false;
                if (blocked == 0 && dist > kSplashDistance) {
                    Vec3 splash;
                    splash.x = q.x + RandomFloat(-2.0f, 2.0f);
                    splash.z = q.z + RandomFloat(-2.0f, 2.0f);
                    splash.y = surface + RandomFloat(-0.5f, 0.5f);
                    // Reads the speed of the fall, so it has to come before fallSpeed is set anew
                    // for the slide.
                    AddSpray(splash, fallSpeed < kHardLanding ? 1 : 0);
                }
            }
            // Compares with the lowest point so far, not the row before, so a slow climb counts as
            // well. After a low of 50, ground at 55 blocks the water once it is past the splash
            // distance; back at 53 blocked becomes -1.
            if (surface - lowest > 4.0f) {
                if (dist > kSplashDistance) {
                    if (blocked == 0)
                        AddSpray(Vec3(q.x, surface, q.z), 1);
                    blocked = 1;
                }
            } else if (blocked != 0) {
                blocked = -1;
            }
            // Takes on the slope just followed: a drop of 2 gives -40, which makes the next row
            // expect another 2. Where the ground rises the speed is 0, so the water is not thrown
            // upwards.
            fallSpeed = std::min((surface - h) * 20.0f, 0.0f);
        } else {
            // On the water: the sheet lies on its surface, nearly clear.
            vertex.position.y = surface;
            color = WithAlpha(1);
            // A splash and a ripple are asked for only when the object reached differs from the
            // last one, not at every row. Nearer the lip onWater stays false, so the sheet can
            // still slide or fall further on.
            if (dist > kSplashDistance && blocked == 0 && !(onWater && reached == water)) {
                onWater = true;
                reached = water;
                AddSpray(vertex.position, 2);
                AddRipple(vertex.position, water);
            }
            // Skips the steps below, so the nearly clear alpha is not overwritten by the fades and
            // the height and speed are left as they were.
            continue;
        }
        vertex.position.y = y;
        h = y;
        lowest = std::min(lowest, y);
        // The block comes before the fades, or the rows near the foot would show water that rising
        // ground hides.
        if (blocked == 1) {
            color = WithAlpha(0);
        } else if (blocked == -1) {
            color = WithAlpha(kAfterBlock);
        } else if (r >= rows - 8) {
            // Fades the last eight rows evenly: with 64 rows, row 56 gets 0.875 * 255 = 223 and
            // row 63 gets 0.
            color = WithAlpha(static_cast<uint32_t>((1.0f - static_cast<float>(r - (rows - 9)) * 0.125f) * 255.0f));
        } else if (r < 2) {
            // Row 0 is clear and row 1 gets 127, so the sheet does not start with a hard edge at
            // the lip.
            color = WithAlpha(static_cast<uint32_t>(static_cast<float>(r) * 0.5f * 255.0f));
        }
    }
}

void WaterfallSheetBuilder::AddSpray(const Vec3& position, int kind)
{
    // The negated test also turns away a scale that is not a number. A spray size of 0 makes no
    // sprays, while ripples do not depend on it.
    if (!effects || !owner || !(sprayScale >= 1e-6f) || kind < 0 || kind > 2)
        return;
    for (const Vec3& made : sprays)
        if ((made - position).Length() < spraySpacing)
            return;
    Vec3 direction;
    direction.z = RandomFloat(-2.0f, 2.0f);
    direction.y = RandomFloat(1.0f, 2.0f);
    direction.x = RandomFloat(-2.0f, 2.0f);
    auto* emitter =
        dynamic_cast<ParticleEmitter*>(SceneHost::Get().CreateEffect(kSprayEffect, position, direction, *owner));
    if (!emitter)
        return;
    // The sizes and their rates of change are scaled alike, so a spray at 0.5 is the same spray at
    // half size throughout.
    emitter->MinSize *= sprayScale;
    emitter->MaxSize *= sprayScale;
    emitter->MinSizeVel *= sprayScale;
    emitter->MaxSizeVel *= sprayScale;
    // Noted only once an emitter exists, so a failed attempt does not keep a later spray away from
    // this place.
    sprays.PushBack(position);
    const Settings* settings = Settings::Get();
    if (settings && settings->GetTimeOfDay() == kEvening)
        emitter->Alpha *= kEveningAlpha;
}

void WaterfallSheetBuilder::AddRipple(const Vec3& position, Object* water)
{
    if (!effects || !owner)
        return;
    for (const Vec3& made : ripples)
        if ((made - position).Length() < kRippleSpacing)
            return;
    // A flow of 0.3 passes 0.15 here. The place is noted only if a ripple was really added, so a
    // refused one does not hold back its neighbours.
    if (AddWaterRipple(position, rippleScale * 0.5f, 2.0f, water, owner))
        ripples.PushBack(position);
}
