/*
 * Builds one water surface as a grid wrapped once around a nozzle. Build sets up the state shared
 * by the other methods, then for each column computes a profile from the centre out to the rim and
 * down, and FillColumn spreads that column's vertices along it. With effects on, FillColumn also
 * casts rays between neighbouring vertices, makes the water clear from where it lands and asks
 * AddSpray and AddRipple for effects there. Those two keep a list of places already used, so
 * neighbouring columns do not pile effects on one spot.
 */
#include "objects/water/FountainWaterBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/base/App.h"
#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/TimeMs.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "core/image/ImageUtils.h"
#include "core/math/MathUtil.h"
#include "core/math/Matrix.h"
#include "core/math/Random.h"
#include "engine/effects/Effect.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/ModelNode.h"
#include "engine/water/WaterRippleTarget.h"

namespace {

// The lower limit also keeps columns - 1 and rows - 1 above zero where the steps are divided by
// them; the upper one holds a surface to 64 * 64 = 4096 vertices.
constexpr int32_t kMinGrid = 32;
constexpr int32_t kMaxGrid = 64;
// Samples per span of a profile's spline.
constexpr int kProfileSteps = 32;
constexpr int kSheetPoints = 32;
// The time-of-day preset whose low light dims the sprays.
constexpr int32_t kEvening = 5;
constexpr float kEveningAlpha = 0.35f;
// Both colours are white and differ only in alpha, so blending them fades the water without
// tinting it.
constexpr uint32_t kOpaque = 0xFFFFFFFFu;
constexpr uint32_t kClear = 0x00FFFFFFu;

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

bool IsEvening()
{
    const Settings* settings = Settings::Get();
    return settings && settings->GetTimeOfDay() == kEvening;
}

} // namespace

// A table row holds four numbers at low flow and four at high flow for the first layer, then the
// same for the second. Flow 10 and below uses the low set, 100 and above the high one, and 55 lies
// halfway, at t = 0.5.
void FountainMotionAt(FountainWaterType type, float flow, DisplaceLayer& first, DisplaceLayer& second)
{
    const int index = std::clamp(static_cast<int>(type), 0, 2);
    const float* row = FountainWaterMotion[index];
    float t = (flow - 10.0f) / 90.0f;
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    first = DisplaceLayer{Lerp(row[0], row[4], t), Lerp(row[1], row[5], t), Lerp(row[2], row[6], t),
                          Lerp(row[3], row[7], t)};
    second = DisplaceLayer{Lerp(row[8], row[12], t), Lerp(row[9], row[13], t), Lerp(row[10], row[14], t),
                           Lerp(row[11], row[15], t)};
}

int32_t FountainGridCount(float count)
{
    // Written as a negated test so that NaN also takes the minimum. Past both limits the value is
    // small enough to round: 40.4 gives 40.
    if (!(count > static_cast<float>(kMinGrid)))
        return kMinGrid;
    if (count >= static_cast<float>(kMaxGrid))
        return kMaxGrid;
    const int32_t rounded = RoundToInt(count);
    return std::clamp(rounded, kMinGrid, kMaxGrid);
}

// ---- Profiles

void FountainWaterBuilder::BellProfile(const Vec3& c, const Vec3& p, const Box& box, Vec3List& out) const
{
    const Vec3 end(p.x, box.min.y, p.z);
    // With the centre at (0, 10, 0), the rim at (6, 10, 0) and the box's bottom at 0, the quarter
    // point is (1.5, 7.5, 0) and the middle (3.75, 8.75, 0), so the water bends outward before it
    // drops.
    const Vec3 middle = ((c + (end - c) * 0.25f) + p) * 0.5f;
    const Vec3List points{c, c, middle, end, end};
    const float sharpness[5] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    SplinePolyline(points, sharpness, out, false, nullptr, 0, kProfileSteps);
}

void FountainWaterBuilder::TrumpetProfile(const Vec3& c, const Vec3& p, const Box& box, Vec3List& out) const
{
    const Vec3 end(p.x, box.min.y, p.z);
    Vec3 middle = ((c + (end - c) * 0.25f) + p) * 0.5f;
    // Lifts the bell's middle point by half the fall. In the bell's example it goes from 8.75 to
    // 13.75, above the nozzle, so the water rises first.
    middle.y += (c.y - box.min.y) * 0.5f;
    const Vec3List points{c, c, middle, end, end};
    const float sharpness[5] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    SplinePolyline(points, sharpness, out, false, nullptr, 0, kProfileSteps);
}

void FountainWaterBuilder::SheetProfile(const Vec3& c, const Vec3& p, Vec3List& out) const
{
    // The sheet runs over whatever lies under the lip and keeps falling where nothing does.
    const bool walkthrough = SceneHost::Get().IsWalkthroughRunning();
    Vec3List points;
    points.Reserve(kSheetPoints);
    float previous = c.y;
    for (int i = 0; i < kSheetPoints; ++i) {
        // Dividing by one less than the count puts the last point exactly on the rim.
        const float f = static_cast<float>(i) / static_cast<float>(kSheetPoints - 1);
        const Vec3 q = c + (p - c) * f;
        Vec3 hit, normal(0.0f, 1.0f, 0.0f);
        // The ray starts 6 above the lip and ends 12 below the previous point, so one step can
        // climb over a low edge but fall no more than 12.
        const bool found = CastSceneRay(Vec3(q.x, c.y + 6.0f, q.z), Vec3(q.x, previous - 12.0f, q.z), &hit, &normal,
                                        nullptr, owner, nullptr, 0, 0, RayQuery::kPurposeGround, {});
        Vec3 point(q.x, found ? hit.y : previous - 12.0f, q.z);
        if (!found)
            normal = Vec3(0.0f, 1.0f, 0.0f);
        // The point lies 0.5 off the surface while editing and 0.2 beneath it in the walkthrough.
        // With a lip at 30 and nothing below, the first point while editing is 30 - 12 + 0.5 =
        // 18.5.
        point = point + normal * (walkthrough ? -0.2f : 0.5f);
        points.PushBack(point);
        previous = point.y;
    }
    SplinePolyline(points, nullptr, out, false, nullptr, 0, kProfileSteps);
}

// ---- Build

void FountainWaterBuilder::Build(FountainWaterType waterType, Object& fountain, ModelNode& node,
                                 const Material& material, const Vec3& centre, const Box& box, float spraySize,
                                 float sprayDensity, float flow, bool withEffects)
{
    const uint32_t started = TimeMs();
    type = waterType;
    owner = &fountain;
    effects = withEffects;
    cellSize = kCellSize;
    sprayScale = spraySize;
    spraySpacing = 6.0f - 3.0f * sprayDensity;
    rippleScale = flow;
    // The spacing tests compare only with effects made for the same surface.
    sprays.Clear();
    ripples.Clear();

    const Vec3 extent = box.Size();
    // Half the wider side plus a margin: a box 20 wide and 16 deep gives 16 for a bell or trumpet
    // and 22 for a sheet.
    const float radius = std::max(extent.x, extent.z) * 0.5f + (type == FountainWaterType::Sheet ? 12.0f : 6.0f);

    auto* mesh = new Mesh();
    // The node has the mesh from here on, so the early return below leaves it there with its grid
    // unshaped.
    node.AddMesh(mesh);
    node.SetShadowCaster(false, false);
    node.SetLit(false, false);
    node.SetSortMode(Mesh::kSortAlways);

    columns = FountainGridCount(radius * 6.28f / cellSize);
    rows = FountainGridCount(extent.y / cellSize);
    mesh->CreateGrid(columns, rows, material);
    mesh->CreateColorStream();
    {
        // The locks end with this block, before the bounds and normals are computed from the
        // finished vertices.
        MeshBufferLock<GfxVertexBuffer> vertexLock(mesh->VertexBuffer, 0);
        MeshBufferLock<GfxVertexBuffer> colorLock(mesh->Colors, 0);
        auto* vertices = vertexLock.As<MeshVertex>();
        auto* colors = colorLock.As<uint32_t>();
        const auto cells = static_cast<uint32_t>(columns * rows);
        if (!vertices || !colors || vertexLock.CountOf<MeshVertex>() < cells || colorLock.CountOf<uint32_t>() < cells) {
            App::Log("Fountain water: the surface's buffers could not be written");
            return;
        }
        // The first column stands at angle 0 and the last at a full turn, so the two meet and
        // close the surface while the texture coordinate still runs from 0 to 1.
        const float step = 1.0f / static_cast<float>(columns - 1);
        float a = 0.0f;
        Vec3List profile;
        for (int32_t k = 0; k < columns; ++k) {
            Matrix turn;
            turn.RotateY(2.0f * std::numbers::pi_v<float> * a);
            const Vec3 d = Vec3(0.0f, 0.0f, 1.0f).TransformCoord(turn) - Vec3(0.0f, 0.0f, 0.0f).TransformCoord(turn);
            const Vec3 rim = centre + d * radius;
            switch (type) {
            case FountainWaterType::Bell:
                BellProfile(centre, rim, box, profile);
                break;
            case FountainWaterType::Trumpet:
                TrumpetProfile(centre, rim, box, profile);
                break;
            case FountainWaterType::Sheet:
                SheetProfile(centre, rim, profile);
                break;
            }
            // Vertices are stored row by row, so column k starts at k and its next row is one grid
            // width further on.
            FillColumn(vertices + k, colors + k, columns, profile, a);
            a += step;
        }
        // The water fades out toward its cut edge.
        SmoothImage32(colors, columns, rows, 16, 255);
    }
    mesh->ComputeBounds();
    mesh->ComputeNormals(true);
    App::Log("Fountain build time: %d ms", static_cast<int>(TimeMs() - started));
}

// Spaces the rows evenly by length along the profile rather than by height. After the cut the
// vertices still follow the profile, and only their colour turns clear.
void FountainWaterBuilder::FillColumn(MeshVertex* vertices, uint32_t* colors, int32_t stride, const Vec3List& profile,
                                      float a)
{
    const float length = PolylineLength(profile, false);
    float lowest = profile.Empty() ? 0.0f : profile[0].y;
    bool cut = false;
    const float vStep = 1.0f / static_cast<float>(rows - 1);
    // Declared outside the loop because the place reached on the profile carries over from row to
    // row.
    int segment = 0;
    float segmentStart = 0.0f;
    Vec3 previous = profile.Empty() ? Vec3() : profile[0];
    float s = 0.0f;
    for (int32_t r = 0; r < rows; ++r) {
        Vec3 pos = previous;
        MoveAlongPolyline(profile, s * length, pos, segment, segmentStart, false);
        // The first row has no earlier point to cast from, and after the cut no further rays are
        // needed.
        if (effects && !cut && r > 0) {
            Vec3 hit;
            Object* object = nullptr;
            int32_t water = 0;
            const bool found = CastSceneRay(previous, pos, &hit, nullptr, &object, owner, &water, RayQuery::kWater, 0,
                                            RayQuery::kPurposeGround, {});
            const bool onWater = found && object && water == 1;
            // A bell or trumpet ends at whatever it hits. A sheet is meant to run over solid
            // things, so a hit ends it only on water.
            if (type != FountainWaterType::Sheet) {
                if (found) {
                    AddSpray(pos, 1);
                    if (onWater)
                        AddRipple(pos, object);
                    cut = true;
                }
            } else if (found && onWater) {
                AddSpray(pos, 1);
                AddRipple(hit, object);
                cut = true;
            } else if (pos.y > lowest + 2.0f) {
                // A sheet also ends where it climbs: with a lowest point of 4 so far, a vertex at
                // 6.5 is cut and one at 5.5 is not.
                cut = true;
            }
        }
        const size_t at = static_cast<size_t>(r) * static_cast<size_t>(stride);
        vertices[at] = MeshVertex(pos, Vec3(0.0f, 1.0f, 0.0f), a, static_cast<float>(r) * vStep);
        colors[at] = cut ? kClear : kOpaque;
        // Updated after the test, so each vertex is compared with the rows before it.
        lowest = std::min(lowest, pos.y);
        previous = pos;
        s += vStep;
    }
}

// ---- Sprays and ripples

void FountainWaterBuilder::AddSpray(const Vec3& position, int kind)
{
    // The negated comparison also turns away a NaN scale, and a spray size of 0 makes no sprays at
    // all.
    if (!effects || !owner || !(sprayScale >= 1e-6f) || kind < 0 || kind > 2)
        return;
    for (const Vec3& made : sprays)
        if ((made - position).Length() < spraySpacing)
            return;
    Vec3 direction;
    // The direction is random sideways, but its height is at least 1, so the spray is always
    // thrown upward.
    direction.z = RandomFloat(-2.0f, 2.0f);
    direction.y = RandomFloat(1.0f, 2.0f);
    direction.x = RandomFloat(-2.0f, 2.0f);
    Effect* effect = SceneHost::Get().CreateEffect(kSprayEffect, position, direction, *owner);
    auto* emitter = dynamic_cast<ParticleEmitter*>(effect);
    if (!emitter)
        return;
    emitter->MinSize *= sprayScale;
    emitter->MaxSize *= sprayScale;
    emitter->MinSizeVel *= sprayScale;
    emitter->MaxSizeVel *= sprayScale;
    // Noted only once an emitter exists, so a failed attempt does not keep a nearby column from
    // trying.
    sprays.PushBack(position);
    if (IsEvening())
        emitter->Alpha *= kEveningAlpha;
}

void FountainWaterBuilder::AddRipple(const Vec3& position, Object* water)
{
    if (!effects || !owner)
        return;
    for (const Vec3& made : ripples)
        if ((made - position).Length() < kRippleSpacing)
            return;
    // A flow rate of 20 arrives as 0.2 and is passed on as 0.02. A refused ripple is not noted,
    // which leaves its spot open.
    if (AddWaterRipple(position, rippleScale * 0.1f, 2.0f, water, owner))
        ripples.PushBack(position);
}
