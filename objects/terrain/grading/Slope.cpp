#include "objects/terrain/grading/Slope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/HeightGrid.h"
#include "core/geometry/OutlineCleanup.h"
#include "core/geometry/PolygonClipping.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/text/StringResource.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/outline/PointSets.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/GradingSupport.h"

namespace {

// The most vertices a grade mesh's lists keep for the next slope.
constexpr size_t kKeptMeshVertices = size_t{1} << 15;
// The most cells of the grid a thread keeps for the next slope: a lot of the largest size at the finest cells.
constexpr size_t kKeptGridCells = size_t{1024} * 1024;

class SlopeItem : public RenderItem
{
public:
    explicit SlopeItem(Slope& owner) : slope(owner) {}
    void Draw(DrawContext& context) override { slope.DrawItem(context); }

private:
    Slope& slope;
};

float TerrainSizeNow()
{
    const Settings* settings = Settings::Get();
    return settings ? settings->terrainSize : Terrain::kDefaultSize;
}

// The terrain's bounds, truncated to whole units; empty without a terrain.
GridRect TerrainRect()
{
    Terrain* terrain = SceneTerrain();
    if (!terrain)
        return GridRect();
    const Box& box = terrain->GetBounds();
    return GridRect(SaturateToInt32(box.min.x), SaturateToInt32(box.min.z), SaturateToInt32(box.max.x),
                    SaturateToInt32(box.max.z));
}

// The four planes of the terrain's bounds (truncated to whole units), one unit inside; false without a terrain.
bool TerrainClipPlanes(Plane planes[4])
{
    if (!SceneTerrain())
        return false;
    ClipPlanesOfRect(TerrainRect(), 1.0f, planes);
    return true;
}

// A curve through the points with `steps` samples a span that keeps their heights.
void BuildCurve(Polyline& out, const Vec3List& points, const std::vector<float>* sharpness, bool closed, int steps)
{
    SplinePolyline(points, sharpness ? sharpness->data() : nullptr, out.points, closed, nullptr, 0, steps);
    out.closed = closed;
    out.UpdateLength();
}

// The rows after the title from the rise and the run; the edit panel adds the angle and the grade they give.
void MakeSlopeRows(PropList& list, Object::PanelMode mode, float rise, float run)
{
    using namespace ObjectStringIds;
    list.Add(Object::OptionsRow(Slope::kPropOptions));
    list.Add(Prop(Slope::kPropEditPoints, "", Prop::kTypeToggle, StringResourceFirstLine(kEditPoints), ""));
    list.Add(Prop::FloatNumber(Slope::kPropRise, 1, rise, 1, 0.0f, Slope::kMaxRise,
                               StringResourceFirstLine(Slope::kRiseStringId), 0.0f, Slope::kMaxRise));
    list.Add(Prop::FloatNumber(Slope::kPropRun, 1, run, 1, Slope::kMinPanelRun, Slope::kMaxRun,
                               StringResourceFirstLine(Slope::kRunStringId), Slope::kMinPanelRun,
                               Slope::kRunSliderMax));
    if (mode == Object::PanelMode::kTool)
        return;
    std::string angle, grade;
    Slope::SlopeTexts(rise, run, angle, grade);
    list.Add(Prop(Slope::kPropAngle, angle, Prop::kTypeStatic, StringResourceFirstLine(kAngle), ""));
    list.Add(Prop(Slope::kPropGrade, grade, Prop::kTypeStatic, StringResourceFirstLine(Slope::kGradeStringId), ""));
}

} // namespace

Slope::Slope(const ObjectHandle& ownHandle) : ShapeGrader(ownHandle, false), farDistance(2.0f * TerrainSizeNow())
{
    SetFlag(kFlagReceivesLightmaps, false);
}

Slope::~Slope() = default;

void Slope::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Slope, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeSlopeRows(list, PanelMode::kTool, 120.0f, 0.0f); });
}

void Slope::Init(const Vec3& first, const Vec3& second, float rise)
{
    Vec3 d = second - first;
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len > 1e-6f) {
        d.x /= len;
        d.z /= len;
    }
    const Vec3 side(-d.z, 0.0f, d.x);
    const float reach = 1.5f * TerrainSizeNow();
    Vec3List line{first + side * reach, first, first - side * reach};
    Plane planes[4];
    if (!TerrainClipPlanes(planes) || !ClipPolylineInPlace(line, planes, 4) || line.Size() != 3)
        line = Vec3List{first + side * kFallbackReach, first, first - side * kFallbackReach};
    shape.SetPoints(Matrix::Identity(), line, std::vector<float>(3, 0.0f), false, nullptr);
    shape.SetChannelCount(2);
    const std::vector<float> runs(3, len);
    const std::vector<float> rises(3, rise);
    shape.SetChannelInfo(1, 0.0f, kMaxRun, &runs, false);
    shape.SetChannelInfo(0, 0.0f, kMaxRise, &rises, false);
    Rebuild(3);
}

float Slope::ChannelValue(int channel, int index) const
{
    const ShapeChannel& values = shape.GetChannel(channel);
    if (index < 0 || static_cast<size_t>(index) >= values.values.size())
        return 0.0f;
    const float value = values.values[static_cast<size_t>(index)];
    return std::isfinite(value) ? value : 0.0f;
}

// ---- Geometry

void Slope::BuildGeometry()
{
    shape.Rebuild(1, 0.0f, -1);
    const int n = shape.GetNumPoints();
    Vec3List base;
    std::vector<float> runs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Vec3 p = shape.GetPoint(i);
        p.y = 0.0f;
        base.Add(p);
        runs[static_cast<size_t>(i)] = ChannelValue(1, i);
    }
    Vec3List sides;
    std::vector<float> reaches;
    PolylineSideVectors(base, &runs, sides, &reaches, false);
    Vec3List toes, fars;
    arrows.clear();
    for (int i = 0; i < n; ++i) {
        const float rise = ChannelValue(0, i);
        const float run = runs[static_cast<size_t>(i)];
        const Vec3 g = i < sides.Size() ? sides[i] : Vec3(0.0f, 0.0f, 0.0f);
        const float h = static_cast<size_t>(i) < reaches.size() ? reaches[static_cast<size_t>(i)] : run;
        const float v = std::min({h, 4.0f * run, farDistance});
        Vec3 toe = base[i] + g * v;
        toe.y = rise;
        Vec3 far = base[i] + g * farDistance;
        far.y = rise;
        toes.Add(toe);
        fars.Add(far);
        arrows.emplace_back(base[i], toe);
    }

    // The closed outlines: the line forward, then the other edge backward, sharp at the four corners.
    std::vector<float> corners(static_cast<size_t>(2 * n), 0.0f);
    if (n > 0) {
        corners[0] = corners[static_cast<size_t>(n - 1)] = 1.0f;
        corners[static_cast<size_t>(n)] = corners[static_cast<size_t>(2 * n - 1)] = 1.0f;
    }
    Vec3List outline = base;
    for (int i = n - 1; i >= 0; --i) {
        Vec3 far = fars[i];
        far.y = 0.0f;
        outline.Add(far);
    }
    // One count of samples a span for all five, so that the lines' samples pair up for the grade; a line of
    // thousands of points takes fewer (its spans are short), as many as the longest outline's budget allows.
    const int steps = StepsWithinBudget(2 * n, kCurveSteps, kCurvePointBudget);
    BuildCurve(footprint, outline, &corners, true, steps);
    outline = base;
    for (int i = n - 1; i >= 0; --i)
        outline.Add(toes[i]);
    BuildCurve(bandOutline, outline, &corners, true, steps);
    BuildCurve(baseLine, base, nullptr, false, steps);
    BuildCurve(toeLine, toes, nullptr, false, steps);
    BuildCurve(farLine, fars, nullptr, false, steps);

    // The band is what picks meet, wherever the footprint's bounds are (they stay while the slope is edited).
    GetPointsBounds(bandOutline.points, bandBounds);
    Plane planes[4];
    clippedBy = TerrainRect();
    if (TerrainClipPlanes(planes)) {
        const Vec3List unclipped = footprint.points;
        footprint.Clip(planes, 4);
        if (footprint.points.Empty()) {
            footprint.points = unclipped;
            footprint.UpdateLength();
        }
    }
}

void Slope::UpdateBounds()
{
    GetPointsBounds(footprint.points, bounds);
}

void Slope::DropDeltaGrid()
{
    deltaRuns.Clear();
    deltaWidth = deltaHeight = 0;
}

void Slope::BuildDeltaGrid(const GridRect& rect)
{
    DropDeltaGrid();
    lastRampVertices = lastPlateauVertices = 0;
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    deltaWidth = static_cast<int>(rect.Width());
    deltaHeight = static_cast<int>(rect.Height());
    // The grid is made in lists the slopes of an open share, up to a size, and kept as its runs.
    thread_local std::vector<int16_t> kept;
    std::vector<int16_t> own;
    const size_t cells = static_cast<size_t>(deltaWidth) * static_cast<size_t>(deltaHeight);
    std::vector<int16_t>& deltaGrid = cells <= kKeptGridCells ? kept : own;
    deltaGrid.assign(cells, 0);
    const Vec3 origin(static_cast<float>(rect.left), 0.0f, static_cast<float>(rect.top));
    Terrain* terrain = SceneTerrain();
    const float cellSize = terrain ? terrain->GetCellSize() : Terrain::kDefaultResolution;
    // The two meshes share one list, and the slopes of an open the lists of the last: a plateau's mesh reaches out
    // to the far line (thousands of vertices), and fresh lists for each cost more than filling them.
    thread_local HeightMesh mesh;
    const auto rasterise = [&](const Polyline& a, const Polyline& b, int64_t& vertices) {
        float gap = 0.0f;
        for (int32_t i = 0; i < std::min(a.points.Size(), b.points.Size()); ++i)
            gap = std::max(gap, (a.points[i] - b.points[i]).Length());
        if (Grading::GradeMeshVertexCount(gap, toeLine.length, kMeshSpacing) > Grading::kMaxMeshVertices)
            return;
        BuildGradeMesh(a.points, b.points, mesh, origin, a.length, b.length, toeLine.length, kMeshSpacing, cellSize);
        vertices = static_cast<int64_t>(mesh.vertices.size());
        ApplyMeshToHeightGrid(deltaGrid.data(), deltaWidth, deltaHeight, mesh);
    };
    // The ramp from 0 at the line to the rise at the toe, then the raised ground from the toe to the far line.
    rasterise(baseLine, toeLine, lastRampVertices);
    rasterise(toeLine, farLine, lastPlateauVertices);
    // A mesh of a slope of thousands of points is not kept beyond its use.
    if (mesh.vertices.capacity() > kKeptMeshVertices) {
        mesh.vertices = {};
        mesh.indices = {};
    }
    SmoothHeightGrid(deltaGrid.data(), deltaWidth, deltaHeight, kSmoothPasses);
    deltaRuns.Assign(deltaGrid.data(), deltaWidth, deltaHeight);
}

const HeightRuns* Slope::GetDeltaRuns(const GridRect& rect)
{
    if (deltaRuns.Empty() || rect.Width() != deltaWidth || rect.Height() != deltaHeight)
        BuildDeltaGrid(rect);
    return deltaRuns.Empty() ? nullptr : &deltaRuns;
}

void Slope::Rebuild(int mode)
{
    SetDirty();
    BuildGeometry();
    Terrain* terrain = SceneTerrain();
    if (IsBeingEdited() || (terrain && terrain->IsBeingEdited()))
        return;
    if (mode == 0) {
        UpdateBounds();
        return;
    }
    if (Grading::IsValidBox(bounds))
        Grading::InvalidateOnTerrain(bounds);
    if (mode == 2) {
        UpdateBounds();
        Grading::InvalidateOnTerrain(bounds);
        return;
    }
    SceneShellWaitCursor wait;
    DropDeltaGrid();
    UpdateBounds();
    Grading::InvalidateOnTerrain(bounds);
}

void Slope::ApplyToTerrain(Terrain& terrain, int16_t* heights)
{
    GridRect rect;
    if (!heights || !terrain.WorldBoxToCellRect(bounds, rect))
        return;
    if (const HeightRuns* deltas = GetDeltaRuns(rect))
        deltas->AddTo(heights, terrain.GetWidth(), rect);
}

void Slope::PrepareTerrainChange(const Terrain& terrain)
{
    GridRect rect;
    if (terrain.WorldBoxToCellRect(bounds, rect))
        GetDeltaRuns(rect);
}

// ---- Panel texts

void Slope::SlopeTexts(float rise, float run, std::string& angle, std::string& grade)
{
    angle.clear();
    grade.clear();
    const auto known = [](float v) {
        return std::isfinite(v) && v != Shape::kMixedValue && v != Shape::kNoEditedPoint;
    };
    if (!known(rise) || !known(run) || run == 0.0f)
        return;
    char text[64];
    // The degree sign in UTF-8.
    std::snprintf(text, sizeof(text), "%.0f\xC2\xB0", static_cast<double>(std::atan(rise / run) * 57.295776f));
    angle = text;
    std::snprintf(text, sizeof(text), "%.0f%%", static_cast<double>(rise / run * 100.0f));
    grade = text;
}

// ---- Object

void Slope::Draw(DrawContext& context)
{
    if (SceneHost::Get().IsWalkthroughRunning())
        return;
    auto item = std::make_unique<SlopeItem>(*this);
    item->sortKey = 0.0f;
    context.AddRenderItem(std::move(item));
}

void Slope::DrawItem(DrawContext& context)
{
    const uint32_t color = Grading::OutlineColor(*this);
    bandOutline.Draw(context, color);
    if (color != Grading::kSelectedColor)
        return;
    if (IsBeingEdited())
        footprint.Draw(context, color);
    const bool subObjects = SceneHost::Get().IsSubObjectMode();
    if (subObjects) {
        shape.DrawPointHandles(context);
        const Settings* settings = Settings::Get();
        if (settings && settings->GetAutoDimensions()) {
            Vec3List points;
            for (int i = 0; i < shape.GetNumPoints(); ++i)
                points.Add(shape.GetLocalPoint(i));
            DrawEdgeLengths(context, points, shape.GetTransform(), false, false);
        }
    }
    for (const auto& [from, to] : arrows)
        DrawSlopeArrow(context, from, to, 6.0f, Grading::kSelectedColor, 0);
}

void Slope::Update()
{
    Terrain* terrain = SceneTerrain();
    if (!terrain || !terrain->IsDirty())
        return;
    // The band, its footprint and the grade lie at the heights the points' rises give, not on the ground: new ground
    // moves only the drawn line of the points, unless the lot itself changed, which clips the footprint.
    if (TerrainRect() == clippedBy) {
        SetDirty();
        shape.Rebuild(1, 0.0f, -1);
        return;
    }
    Rebuild(0);
}

void Slope::Load(PropertyStream& stream)
{
    Object::Load(stream);
    shape.Load(stream, false);
    shape.SetClosed(false);
    if (shape.GetChannelCount() < 2)
        shape.SetChannelCount(2);
    shape.SetChannelInfo(0, 0.0f, kMaxRise, nullptr, false);
    shape.SetChannelInfo(1, 0.0f, kMaxRun, nullptr, false);
    Rebuild(3);
}

void Slope::Save(PropertyStream& stream)
{
    Object::Save(stream);
    shape.Save(stream, false);
}

void Slope::HitTest(RayQuery& query)
{
    PickGround(query);
}

uint32_t Slope::GetUpdatePriority() const
{
    return kUpdatePriority;
}

void Slope::SetUpdatePriority(uint32_t) {}

uint32_t Slope::GetRenderPriority() const
{
    return kRenderPriority;
}

// ---- Properties

void Slope::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    bool changed = false;
    if (id == kPropRise)
        changed = shape.SetChannelText(0, text, blob);
    else if (id == kPropRun)
        changed = shape.SetChannelText(1, text, blob);
    if (changed)
        Rebuild(3);
}

void Slope::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    if (id == kPropRise)
        shape.GetChannelText(0, text, blob);
    else if (id == kPropRun)
        shape.GetChannelText(1, text, blob);
}

void Slope::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeSlopeRows(list, PanelMode::kObject, shape.GetChannelValue(0), shape.GetChannelValue(1));
}
