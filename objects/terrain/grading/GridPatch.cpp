/*
 * Shapes ground from a lattice of control heights: splines run through the lattice's rows and
 * columns, and the cells between them are filled with blended patches that are written into a
 * height grid. All per-point lists share the index v * numU + u, and the border points count as
 * height 0 in the surface. Build turns the lattice into curves, which Rasterise and Draw then
 * read, so a change of size, height or placement shows in the surface only after another Build. A
 * cache beside the lattice carries heights and selection across changes of size.
 */
#include "objects/terrain/grading/GridPatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropBlob.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GridStrips.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/HeightGrid.h"
#include "core/geometry/PointPick.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec2.h"
#include "core/text/Units.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/resources/Resources.h"

namespace {

constexpr float kChangeTolerance = 1e-6f;
// Handles are 8 x 8 pixels.
constexpr float kHandleHalfSize = 4.0f;
constexpr uint32_t kLabelColor = 0xFF0000FFu;
// A label sits this many pixels above its point: the small font's height and a gap.
constexpr float kLabelRise = 14.0f;

// The upper limit also keeps the cache index v * kMaxPoints + u within kMaxPoints rows of
// kMaxPoints entries.
int LimitCount(int n)
{
    return std::clamp(n, GridPatch::kMinPoints, GridPatch::kMaxPoints);
}

// Replaces the text rather than adding to it. The longest finite float takes a sign, 39 digits,
// the point and 6 decimals, 47 characters, so the buffer is never cut short.
void AppendFloat(std::string& text, float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    text = buffer;
}

} // namespace

// ---- Lattice

void GridPatch::InitGrid(int nu, int nv)
{
    SetSize(nu, nv);
    // Clearing the cache is what sets this apart from SetSize: a fresh or loaded lattice must not
    // pick up heights from the one before it when it is later enlarged.
    heightCache.fill(0.0f);
    selectionCache.fill(0);
}

void GridPatch::SetSize(int nu, int nv)
{
    // The counts are limited first because every list below is sized from them. Heights, selection
    // and curves are all lost here, so a caller that wants to keep them has to store them
    // beforehand.
    numU = LimitCount(nu);
    numV = LimitCount(nv);
    numPoints = numU * numV;
    const auto n = static_cast<size_t>(numPoints);
    points.assign(n, Vec3());
    heights.assign(n, 0.0f);
    selection.assign(n, 0);
    rowCurves.assign(static_cast<size_t>(numV), Vec3List());
    rowGroundCurves.assign(static_cast<size_t>(numV), Vec3List());
    columnCurves.assign(static_cast<size_t>(numU), Vec3List());
    columnGroundCurves.assign(static_cast<size_t>(numU), Vec3List());
    // Points lie one unit apart around the origin: with numU = 4, x runs -1.5, -0.5, 0.5, 1.5.
    // Build stretches this to the real width and length, so the coordinates here don't depend on
    // the rectangle's size.
    for (int v = 0; v < numV; ++v)
        for (int u = 0; u < numU; ++u)
            points[static_cast<size_t>(v * numU + u)] =
                Vec3(static_cast<float>(u) - static_cast<float>(numU - 1) * 0.5f, 0.0f,
                     static_cast<float>(v) - static_cast<float>(numV - 1) * 0.5f);
}

void GridPatch::SetDimensions(int nu, int nv, const PropBlob* blob)
{
    const uint8_t* record = blob ? blob->GetData() : nullptr;
    // A record made by SaveState takes precedence over nu and nv and brings back size, heights and
    // selection together. A shorter one is ignored and the plain change of size below is made
    // instead.
    if (record && blob->GetSize() >= 8) {
        int32_t sizes[2];
        std::memcpy(sizes, record, sizeof(sizes));
        SetSize(sizes[0], sizes[1]);
        // Read only as far as both the record and the lattice reach.
        const size_t available = blob->GetSize() - 8;
        const auto n = static_cast<size_t>(numPoints);
        const size_t heightCount = std::min(n, available / sizeof(float));
        std::memcpy(heights.data(), record + 8, heightCount * sizeof(float));
        for (float& h : heights)
            if (!std::isfinite(h))
                h = 0.0f;
        // The selection bytes start only after a full set of heights, so a record that ends within
        // the heights leaves all points unselected.
        if (available >= n * sizeof(float)) {
            const size_t selectionCount = std::min(n, available - n * sizeof(float));
            std::memcpy(selection.data(), record + 8 + n * sizeof(float), selectionCount);
        }
        // Border points must never be selected: the code that reads the selection relies on it,
        // and a record may hold any bytes.
        for (int i = 0; i < numPoints; ++i)
            if (!IsInterior(i))
                selection[static_cast<size_t>(i)] = 0;
        StoreToCache();
        return;
    }
    // The order matters: the live values go to the cache before SetSize wipes them, and come back
    // at the new size. Cache entries outside the current lattice are not touched, so going from 6
    // x 6 to 4 x 4 and back to 6 x 6 restores the outer heights too.
    StoreToCache();
    SetSize(nu, nv);
    LoadFromCache();
}

void GridPatch::StoreToCache()
{
    for (int v = 0; v < numV; ++v)
        for (int u = 0; u < numU; ++u) {
            // The two indices differ: the lattice is packed by numU, the cache always by
            // kMaxPoints. A point (u, v) therefore keeps its cache entry whatever the size of the
            // lattice.
            const auto i = static_cast<size_t>(v * numU + u);
            heightCache[static_cast<size_t>(v * kMaxPoints + u)] = heights[i];
            selectionCache[static_cast<size_t>(v * kMaxPoints + u)] = selection[i];
        }
}

void GridPatch::LoadFromCache()
{
    for (int v = 0; v < numV; ++v)
        for (int u = 0; u < numU; ++u) {
            const auto i = static_cast<size_t>(v * numU + u);
            heights[i] = heightCache[static_cast<size_t>(v * kMaxPoints + u)];
            // A point that was inside the larger lattice can lie on the border of the smaller one,
            // where it may not stay selected. Its height is still loaded, though Build puts the
            // border at 0.
            selection[i] =
                IsInterior(static_cast<int>(i)) ? selectionCache[static_cast<size_t>(v * kMaxPoints + u)] : uint8_t{0};
        }
}

void GridPatch::SaveState(PropBlob& blob) const
{
    const auto n = static_cast<size_t>(numPoints);
    // The layout is two 32-bit sizes, one float a point, then one selection byte a point: a 4 x 4
    // lattice takes 8 + 64 + 16 = 88 bytes. SetDimensions reads the same layout, so the two must
    // change together.
    std::vector<uint8_t> bytes(8 + 5 * n);
    const int32_t sizes[2] = {numU, numV};
    std::memcpy(bytes.data(), sizes, sizeof(sizes));
    std::memcpy(bytes.data() + 8, heights.data(), n * sizeof(float));
    std::memcpy(bytes.data() + 8 + n * sizeof(float), selection.data(), n);
    blob.Set(bytes.data(), bytes.size());
}

bool GridPatch::IsInterior(int i) const
{
    // Also serves as the range check, since a negative index or one past the end fails the first
    // two tests. In a lattice of 5 x 4 the points 6, 7, 8 and 11, 12, 13 pass, which agrees with
    // InteriorCount: 3 * 2 = 6.
    return i >= numU && i < numPoints - numU && i % numU != 0 && i % numU != numU - 1;
}

int GridPatch::InteriorCount() const
{
    return (numU - 2) * (numV - 2);
}

// ---- Points

void GridPatch::SetPointSelected(int index, bool select)
{
    if (IsInterior(index))
        selection[static_cast<size_t>(index)] = select ? 1 : 0;
}

bool GridPatch::IsPointSelected(int index) const
{
    return ValidIndex(index) && selection[static_cast<size_t>(index)] != 0;
}

Vec3 GridPatch::WorldOf(int index) const
{
    // The stored y is a ground height already in world space, so it is left out of the transform.
    // Callers put the y they need in its place. The index must be valid, and the placement is that
    // of the last successful Build.
    const Vec3& p = points[static_cast<size_t>(index)];
    return Vec3(p.x, 0.0f, p.z).TransformCoord(transform);
}

Vec3 GridPatch::GetPoint(int index) const
{
    if (!ValidIndex(index))
        return Vec3();
    Vec3 world = WorldOf(index);
    world.y = heights[static_cast<size_t>(index)];
    return world;
}

Vec3 GridPatch::GetGroundPoint(int index) const
{
    if (!ValidIndex(index))
        return Vec3();
    Vec3 world = WorldOf(index);
    world.y = points[static_cast<size_t>(index)].y;
    return world;
}

float GridPatch::GetHeight(int index) const
{
    return ValidIndex(index) ? heights[static_cast<size_t>(index)] : 0.0f;
}

bool GridPatch::SetPointHeight(int index, const Vec3& position)
{
    if (!ValidIndex(index) || std::isnan(position.y))
        return false;
    // NaN is turned away above because clamp would let it through; infinities end at the limits.
    const float h = std::clamp(position.y, -kMaxHeight, kMaxHeight);
    const auto i = static_cast<size_t>(index);
    const bool changed = std::fabs(heights[i] - h) >= kChangeTolerance;
    heights[i] = h;
    // The ground height is overwritten as well, so that the handle, drawn and picked at
    // GetGroundPoint, follows the change at once. The next Build probes the ground again and
    // replaces it.
    points[i].y = h;
    return changed;
}

float GridPatch::GetCommonHeight(bool all) const
{
    // In sub-object mode only the selected points count, unless all are asked for. Heights of 10,
    // 10 and 12 end at the third point as mixed; with no point to look at the result is kNoHeight.
    const bool selectedOnly = !all && SceneHost::Get().IsSubObjectMode();
    bool found = false;
    float first = 0.0f;
    for (int i = 0; i < numPoints; ++i) {
        if (!IsInterior(i) || (selectedOnly && !selection[static_cast<size_t>(i)]))
            continue;
        const float h = heights[static_cast<size_t>(i)];
        if (!found) {
            first = h;
            found = true;
        } else if (std::fabs(h - first) >= kChangeTolerance) {
            return kMixedHeight;
        }
    }
    return found ? first : kNoHeight;
}

bool GridPatch::SetCommonHeight(float height)
{
    // Written as a negated range so that NaN fails too. A height beyond the limits is refused
    // here, not clamped as in SetPointHeight.
    if (!(height >= -kMaxHeight && height <= kMaxHeight))
        return false;
    const bool selectedOnly = SceneHost::Get().IsSubObjectMode();
    bool changed = false;
    for (int i = 0; i < numPoints; ++i) {
        if (!IsInterior(i) || (selectedOnly && !selection[static_cast<size_t>(i)]))
            continue;
        float& h = heights[static_cast<size_t>(i)];
        if (std::fabs(h - height) >= kChangeTolerance) {
            h = height;
            changed = true;
        }
    }
    return changed;
}

bool GridPatch::SetHeightText(const std::string& text, const PropBlob* blob)
{
    if (!blob || blob->IsEmpty())
        return SetCommonHeight(PropertyStream::ParseFloat(text.c_str()));
    const uint8_t* data = blob->GetData();
    // The blob is the raw array GetHeightText hands out for mixed heights, border included, with
    // no sizes in it: it fits only a lattice of the same dimensions. Extra data is ignored, and
    // points the blob doesn't reach keep their heights.
    const size_t count = std::min(blob->GetSize() / sizeof(float), heights.size());
    if (data)
        std::memcpy(heights.data(), data, count * sizeof(float));
    for (float& h : heights)
        h = std::isfinite(h) ? std::clamp(h, -kMaxHeight, kMaxHeight) : 0.0f;
    return true;
}

void GridPatch::GetHeightText(std::string& text, PropBlob* blob) const
{
    const float common = GetCommonHeight(false);
    if (common != kMixedHeight) {
        AppendFloat(text, common);
        return;
    }
    // Mixed heights have no single number to show, so the text is empty and the blob carries each
    // height, ready to go back through SetHeightText.
    text.clear();
    if (blob)
        blob->Set(heights.data(), heights.size() * sizeof(float));
}

void GridPatch::GetNumUText(std::string& text, PropBlob* blob) const
{
    text = std::to_string(numU);
    // The whole state goes along with the count, because SetDimensions can then bring back the
    // heights and selection that a change of size would lose.
    if (blob)
        SaveState(*blob);
}

void GridPatch::GetNumVText(std::string& text, PropBlob* blob) const
{
    text = std::to_string(numV);
    if (blob)
        SaveState(*blob);
}

bool GridPatch::GetPointScreenRect(int index, ScreenRect& rect) const
{
    return IsInterior(index) && ScreenRectOfPoint(GetGroundPoint(index), &rect);
}

void GridPatch::HitTestPoints(RayQuery& query, Control* owner) const
{
    PickPointNearRay(query, owner, numPoints, PointPickRule::LatticePoints(), [this](int i, Vec3& world) {
        // Returning false leaves a border point out of the pick. The others are offered at the
        // ground point, where Draw puts their handles.
        if (!IsInterior(i))
            return false;
        world = GetGroundPoint(i);
        return true;
    });
}

// ---- Surface

void GridPatch::Build(const Matrix& placement, float width, float length)
{
    // A rectangle that is no rectangle (a size or a placement that is not a finite number, a size of 0 or below)
    // gets no curves: it grades nothing, and no probe of the ground is asked about a point that is not one.
    const Vec3 origin = Vec3().TransformCoord(placement);
    if (!(std::isfinite(width) && std::isfinite(length) && width > 0.0f && length > 0.0f && std::isfinite(origin.x) &&
          std::isfinite(origin.y) && std::isfinite(origin.z) && std::isfinite(placement._11) &&
          std::isfinite(placement._31))) {
        for (std::vector<Vec3List>* curves : {&rowCurves, &columnCurves, &rowGroundCurves, &columnGroundCurves})
            for (Vec3List& curve : *curves)
                curve.Clear();
        return;
    }
    const Settings* settings = Settings::Get();
    const float resolution = settings ? settings->terrainRes : 6.0f;
    const float s = 2.0f * resolution;
    Matrix scale;
    scale.ScaleXYZ(width / static_cast<float>(numU - 1), 1.0f, length / static_cast<float>(numV - 1));
    transform = scale * placement;
    // Sets the points for each span between neighbouring control points, at about two terrain
    // cells apiece: a width of 240 at resolution 6 with numU = 4 gives 240 / 12 / 4 = 5. The
    // limits keep a small patch from collapsing and a huge one from growing without bound.
    const int nU = std::clamp(SaturateToInt32(width / s / static_cast<float>(numU)), 2, 16);
    const int nV = std::clamp(SaturateToInt32(length / s / static_cast<float>(numV)), 2, 16);

    GroundHeightHost& ground = GroundHeightHost::Get();
    // Does two jobs: it stores the ground height under the point for handles and picks, and
    // returns the point at its control height for the spline. The 0 on the border pins the
    // surface's rim whatever the heights list holds there.
    auto controlPoint = [&](int i) {
        Vec3 world = WorldOf(i);
        points[static_cast<size_t>(i)].y = ground.GroundHeight(world, GroundHeightHost::kTerrain);
        world.y = IsInterior(i) ? heights[static_cast<size_t>(i)] : 0.0f;
        return world;
    };
    Vec3List line;
    for (int v = 0; v < numV; ++v) {
        line.Clear();
        for (int u = 0; u < numU; ++u)
            line.PushBack(controlPoint(v * numU + u));
        // Each line gives two curves: this one keeps the control heights and feeds Rasterise, the
        // next is laid on the terrain and is only drawn.
        SplinePolyline(line, nullptr, rowCurves[static_cast<size_t>(v)], false, nullptr, GroundHeightHost::kKeepHeight,
                       nU);
        SplinePolyline(line, nullptr, rowGroundCurves[static_cast<size_t>(v)], false, nullptr,
                       GroundHeightHost::kTerrain, nU);
    }
    for (int u = 0; u < numU; ++u) {
        line.Clear();
        for (int v = 0; v < numV; ++v)
            line.PushBack(controlPoint(v * numU + u));
        SplinePolyline(line, nullptr, columnCurves[static_cast<size_t>(u)], false, nullptr,
                       GroundHeightHost::kKeepHeight, nV);
        SplinePolyline(line, nullptr, columnGroundCurves[static_cast<size_t>(u)], false, nullptr,
                       GroundHeightHost::kTerrain, nV);
    }
}

void GridPatch::CoonsPatch(std::vector<Vec3>& out, const Vec3* c1, const Vec3* c2, const Vec3* d1, const Vec3* d2,
                           int stride, int x0, int z0, int nu, int nv, float invCellSize, float originX, float originZ)
{
    // Row and column curves may not meet exactly at a corner, so the two ends are averaged. With
    // heights 10 and 12 the corner is 11, and the blend below gives 10 + 12 - 11 = 11 there as
    // well.
    const Vec3 p00 = (c1[0] + d1[0]) * 0.5f;
    const Vec3 p10 = (c1[nu] + d2[0]) * 0.5f;
    const Vec3 p01 = (c2[0] + d1[nv]) * 0.5f;
    const Vec3 p11 = (c2[nu] + d2[nv]) * 0.5f;
    for (int j = 0; j <= nv; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(nv);
        for (int i = 0; i <= nu; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(nu);
            // Adds the blend between the two row curves to the blend between the two column
            // curves, then subtracts the bilinear blend of the corners, which the sum counts
            // twice. Where the curves meet at their ends, the patch follows all four of them along
            // its edges.
            Vec3 p = c1[i] * (1 - t) + c2[i] * t + d1[j] * (1 - s) + d2[j] * s -
                     (p00 * ((1 - s) * (1 - t)) + p10 * (s * (1 - t)) + p01 * ((1 - s) * t) + p11 * (s * t));
            // Only x and z change to grid cells, relative to the grid's first cell: x = 300 with
            // cells of 6 and an origin of 40 becomes 50 - 40 = 10. The height keeps its unit.
            p.x = p.x * invCellSize - originX;
            p.z = p.z * invCellSize - originZ;
            out[static_cast<size_t>((z0 + j) * stride + x0 + i)] = p;
        }
    }
}

void GridPatch::Rasterise(int16_t* grid, int w, int h, int x0, int z0, float invCellSize) const
{
    if (!grid || w < 1 || h < 1 || rowCurves.empty() || columnCurves.empty())
        return;
    const int r = rowCurves[0].Size();
    const int c = columnCurves[0].Size();
    // Recovers the points per span from the curve itself, so that it matches what Build made: 15
    // points over 4 control points are 5 a span. Cleared curves give 0 and end here. A span of one
    // point must be refused too, since CoonsPatch divides by the count less one.
    const int nU = r / (numU - 1);
    const int nV = c / (numV - 1);
    if (nU < 2 || nV < 2)
        return;
    // A curve that could not be built (a point that is not a number) leaves the lists short: nothing is written.
    for (const Vec3List& curve : rowCurves)
        if (curve.Size() != r)
            return;
    for (const Vec3List& curve : columnCurves)
        if (curve.Size() != c)
            return;

    HeightMesh mesh;
    mesh.vertices.assign(static_cast<size_t>(r) * static_cast<size_t>(c), Vec3());
    mesh.indices.resize(6 * static_cast<size_t>(r - 1) * static_cast<size_t>(c - 1));
    BuildGridIndices(mesh.indices.data(), r, c);
    // Each patch fills its own block of nU x nV vertices in the shared mesh, sharing none with its
    // neighbours; the indices, built over all r x c vertices, join the blocks into one surface.
    // The vertices must be complete before the mesh is applied.
    for (int v = 0; v < numV - 1; ++v)
        for (int u = 0; u < numU - 1; ++u)
            CoonsPatch(mesh.vertices, &rowCurves[static_cast<size_t>(v)][u * nU],
                       &rowCurves[static_cast<size_t>(v + 1)][u * nU], &columnCurves[static_cast<size_t>(u)][v * nV],
                       &columnCurves[static_cast<size_t>(u + 1)][v * nV], r, u * nU, v * nV, nU - 1, nV - 1,
                       invCellSize, static_cast<float>(x0), static_cast<float>(z0));
    ApplyMeshToHeightGrid(grid, w, h, mesh);
    // Runs after the mesh is in the grid and covers the whole w x h rectangle, not just the cells
    // under the patch.
    SmoothHeightGrid(grid, w, h, kSmoothPasses);
}

// ---- Drawing

void GridPatch::Draw(DrawContext& context, bool drawHandles, bool drawLabels, uint32_t color) const
{
    // Keeps the colour and sets the alpha to 0x80, about half opaque, whatever alpha the caller
    // passed.
    const uint32_t lineColor = (color & 0x00FFFFFFu) | 0x80000000u;
    for (const std::vector<Vec3List>* curves : {&rowGroundCurves, &columnGroundCurves})
        for (const Vec3List& curve : *curves)
            if (curve.Size() >= 2)
                DrawLineStrip3D(curve.Data(), curve.Size(), lineColor, RenderModeLine2D);
    if (drawHandles) {
        Texture* plain = Resources::Get().GetUITexture(Resources::UITexture::CtrlPoint);
        Texture* selected = Resources::Get().GetUITexture(Resources::UITexture::SelCtrlPoint);
        for (int i = 0; i < numPoints; ++i)
            if (IsInterior(i))
                DrawSprite(context, GetGroundPoint(i), selection[static_cast<size_t>(i)] ? selected : plain,
                           kHandleHalfSize, kHandleHalfSize, RenderModeSprite2D, 0xFFFFFFFFu, 0.0f);
    }
    const Settings* settings = Settings::Get();
    if (!drawLabels || !settings || !settings->GetAutoDimensions())
        return;
    CurrentViewState state;
    if (!GetCurrentViewState(state))
        return;
    const Matrix identity;
    const Matrix viewProjection = state.view * state.projection;
    for (int i = 0; i < numPoints; ++i) {
        if (!IsInterior(i) || !selection[static_cast<size_t>(i)])
            continue;
        Vec2 at;
        if (ProjectToScreen(identity, state.view, state.projection, viewProjection, GetGroundPoint(i), at,
                            state.viewRect) != 0)
            continue;
        // The rise is subtracted because screen y grows downward. The label shows the control
        // height, while its place comes from the ground point.
        const ScreenPoint point{SaturateToInt32(at.x), SaturateToInt32(at.y - kLabelRise)};
        DrawScreenLabel(point, FormatValue(UnitKind::Length, heights[static_cast<size_t>(i)], 2), kLabelColor, 1);
    }
}

// ---- File keys

void GridPatch::Save(PropertyStream& stream) const
{
    stream.WriteInt("NumU", numU);
    stream.WriteInt("NumV", numV);
    stream.WriteInt("NumPoints", numPoints);
    char key[32];
    char value[64];
    for (int i = 0; i < numPoints; ++i) {
        // The key number is the lattice index, row by row, so the heights mean something only
        // together with NumU and NumV. The selection is not saved.
        std::snprintf(key, sizeof(key), "P%d", i);
        std::snprintf(value, sizeof(value), "%.6f", static_cast<double>(heights[static_cast<size_t>(i)]));
        stream.WriteValue(key, value);
    }
}

void GridPatch::Load(PropertyStream& stream)
{
    int32_t nu = kMinPoints, nv = kMinPoints, count = 0;
    stream.ReadInt("NumU", nu, kMinPoints);
    stream.ReadInt("NumV", nv, kMinPoints);
    stream.ReadInt("NumPoints", count, 0);
    // Has to come before the heights are read, as it sizes the list they go into and zeroes it. A
    // height that is absent, empty or not finite therefore ends as 0.
    InitGrid(nu, nv);
    // A damaged count may name more points than the lattice holds: their keys are read and dropped. Reading stops
    // at the first key that is not the next line, so no count makes this loop run past the record.
    char key[32];
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(key, sizeof(key), "P%d", i);
        if (!stream.ReadString(key, text, "")) {
            // A missing key within the lattice just leaves its point at 0, but past the lattice it
            // ends the loop. With a 4 x 4 lattice and a count of 20, P16 to P19 are read and
            // dropped if present.
            if (i >= numPoints)
                break;
            continue;
        }
        if (i >= numPoints || text.empty())
            continue;
        const float h = PropertyStream::ParseFloat(text.c_str());
        heights[static_cast<size_t>(i)] = std::isfinite(h) ? h : 0.0f;
    }
    StoreToCache();
}
