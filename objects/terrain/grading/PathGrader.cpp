/*
 * Lays a ribbon along an open outline and pulls the terrain cells under it to the ribbon's
 * heights. BuildStrip turns the points and their two channels into a footprint and two edges;
 * BuildTargetGrid meshes the edges into target heights and a mask of uncovered cells.
 * ApplyToTerrain takes the difference from the current ground, blends it at the borders and adds
 * it to the height array. PrepareTerrainChange can do the target and mask work beforehand, but
 * ApplyToTerrain makes up for it when it was not called or is out of date.
 */
#include "objects/terrain/grading/PathGrader.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/document/SceneQueries.h"
#include "app/document/SceneShell.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/HeightGrid.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/text/StringResource.h"
#include "engine/outline/PathRibbon.h"
#include "engine/outline/PointSets.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/GradingSupport.h"

namespace {

// The strip's outline, drawn in the render list's pass.
class PathGraderItem : public RenderItem
{
public:
    explicit PathGraderItem(PathGrader& owner) : grader(owner) {}
    void Draw(DrawContext& context) override { grader.DrawFootprint(context); }

private:
    PathGrader& grader;
};

// The values of the panel rows: a new grader's (the class's defaults) or a grader's own.
struct PanelValues
{
    float sharpness = 0.0f;
    float width = 120.0f;
    float height = 0.0f;
};

// The rows after the title. The add panel shows the height before the points as well: the add tool reads that
// first one, and both count in the stored default set.
void MakePathGraderRows(PropList& list, Object::PanelMode mode, const PanelValues& values)
{
    using namespace ObjectStringIds;
    const Prop height =
        Prop::FloatNumber(PathGrader::kPropHeight, 1, values.height, 1, PathGrader::kMinHeight, PathGrader::kMaxHeight,
                          StringResourceFirstLine(kHeight), 0.0f, PathGrader::kMaxHeight);
    list.Add(Object::OptionsRow(PathGrader::kPropOptions));
    if (mode == Object::PanelMode::kTool)
        list.Add(height);
    // A button rather than a value: SetPropertyText and GetPropertyText have no case for its id.
    list.Add(Prop(PathGrader::kPropEditPoints, "", Prop::kTypeToggle, StringResourceFirstLine(kEditPoints), ""));
    list.Add(Prop::FloatNumber(PathGrader::kPropSharpness, 0, values.sharpness, 0, 0.0f, 100.0f,
                               StringResourceFirstLine(kSharpness)));
    list.Add(Prop::FloatNumber(PathGrader::kPropWidth, 1, values.width, 1, PathGrader::kMinWidth, PathGrader::kMaxWidth,
                               StringResourceFirstLine(kWidth), PathGrader::kMinWidth, PathGrader::kMaxWidth));
    list.Add(height);
}

} // namespace

PathGrader::PathGrader(const ObjectHandle& ownHandle) : ShapeGrader(ownHandle, false)
{
    footprint.closed = true;
}

PathGrader::~PathGrader() = default;

void PathGrader::InitClass()
{
    InitClassDefaults<Object>(ClassIds::PathGrader, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakePathGraderRows(list, PanelMode::kTool, PanelValues()); });
}

// The channels have to exist before their ranges and values are set, and the outline must be
// complete before the rebuild, which reads all of it.
void PathGrader::Init(const Vec3List& points, const std::vector<float>& sharpness, const std::vector<float>& widths,
                      const std::vector<float>& heights)
{
    shape.SetPoints(Matrix::Identity(), points, sharpness, false, nullptr);
    shape.SetChannelCount(2);
    shape.SetChannelInfo(0, kMinWidth, kMaxWidth, &widths, false);
    shape.SetChannelInfo(1, kMinHeight, kMaxHeight, &heights, false);
    updatePriority = NextUpdatePriority(kSculptBand);
    Rebuild(2);
}

// ---- Geometry

void PathGrader::BuildStrip()
{
    // Both ends are made fully sharp on each build, so a softer value set for an end point does
    // not last beyond the next rebuild.
    const int n = shape.GetNumPoints();
    if (n > 0) {
        shape.SetPointSharpness(0, 1.0f);
        shape.SetPointSharpness(n - 1, 1.0f);
    }
    shape.Rebuild(0, 0.0f, 1);
    Vec3List points;
    std::vector<float> sharpness(static_cast<size_t>(n));
    // Starts at zero because a channel can hold fewer values than there are points; the points
    // left over then get width 0 and height 0.
    std::vector<float> widths(static_cast<size_t>(n), 0.0f);
    std::vector<float> heights(static_cast<size_t>(n), 0.0f);
    const ShapeChannel& widthChannel = shape.GetChannel(0);
    const ShapeChannel& heightChannel = shape.GetChannel(1);
    for (int i = 0; i < n; ++i) {
        points.Add(shape.GetLocalPoint(i));
        sharpness[static_cast<size_t>(i)] = shape.GetPointSharpness(i);
        if (static_cast<size_t>(i) < widthChannel.values.size())
            widths[static_cast<size_t>(i)] = widthChannel.values[static_cast<size_t>(i)];
        if (static_cast<size_t>(i) < heightChannel.values.size())
            heights[static_cast<size_t>(i)] = heightChannel.values[static_cast<size_t>(i)];
    }
    const Matrix transform = shape.GetTransform();
    // Cleared before the check below, so an outline without a strip leaves no old edges from which
    // BuildTargetGrid could make a mesh.
    edgeA.Clear();
    edgeB.Clear();
    // A strip needs two distinct points on the ground; fewer make no strip and grade nothing.
    bool distinct = false;
    // Compares each point with the first in x and z only. Points stacked above one another count
    // as one, while a path that returns to its start still passes through its middle points.
    for (int i = 1; i < n && !distinct; ++i)
        distinct = std::fabs(points[i].x - points[0].x) > 1e-4f || std::fabs(points[i].z - points[0].z) > 1e-4f;
    if (!distinct) {
        footprint.points.Clear();
        footprint.UpdateLength();
        return;
    }
    BuildPathRibbon(footprint.points, points, sharpness, widths, &transform, &edgeA, &edgeB, 0, &heights);
    footprint.closed = true;
    footprint.UpdateLength();
}

// Widens x and z only. The grading works inside the cell rectangle of these bounds, so the margin
// is the room the blend has beside the strip.
void PathGrader::UpdateBounds()
{
    GetPointsBounds(footprint.points, bounds);
    bounds.min.x -= kBoundsMargin;
    bounds.min.z -= kBoundsMargin;
    bounds.max.x += kBoundsMargin;
    bounds.max.z += kBoundsMargin;
}

// Heights, mask, prepared erosion and size belong together and go together. An empty targetGrid is
// what tells GetTargetGrid to build again, and shrinking asks for the memory back as well.
void PathGrader::DropTargetGrid()
{
    targetGrid.clear();
    targetGrid.shrink_to_fit();
    targetMask.clear();
    targetMask.shrink_to_fit();
    preparedErosion = {};
    targetWidth = targetHeight = 0;
}

void PathGrader::Rebuild(int mode)
{
    SetDirty();
    BuildStrip();
    // Following the terrain must not mark ground as changed, so this path stops after the new
    // bounds and keeps the target.
    if (mode == 0) {
        UpdateBounds();
        return;
    }
    // The call stands first in the condition so that it also runs for a move (mode 1), where the
    // target heights are kept.
    if (RenewBoundsOnTerrain() && mode == 2)
        DropTargetGrid();
}

// ---- Grading

void PathGrader::BuildTargetGrid(const GridRect& rect)
{
    DropTargetGrid();
    Terrain* terrain = SceneTerrain();
    if (!terrain || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // Counted before the checks on the strip, because the arrays filled below replace the old
    // target even when no mesh follows. ApplyToTerrain compares this count to notice a new target.
    ++targetBuilds;
    targetWidth = static_cast<int>(rect.Width());
    targetHeight = static_cast<int>(rect.Height());
    const size_t count = static_cast<size_t>(targetWidth) * static_cast<size_t>(targetHeight);
    targetGrid.assign(count, 0);
    // Each cell starts as uncovered. A strip that fails the check below therefore still leaves a
    // full-sized grid that asks for nothing, and GetTargetGrid reuses it instead of trying again
    // at each call.
    targetMask.assign(count, kHeightMaskMarked);
    const float rowLength = shape.GetCurve().length;
    float gap = 0.0f;
    // The widest distance between paired edge points decides how many mesh rows are needed across
    // the strip; the shorter list sets the limit if the edges differ in count.
    for (int32_t i = 0; i < std::min(edgeA.Size(), edgeB.Size()); ++i)
        gap = std::max(gap, (edgeA[i] - edgeB[i]).Length());
    // A strip of no width covers nothing; a damaged one that asks for endless rows or columns grades nothing.
    if (!(gap > 1e-3f) || Grading::GradeMeshVertexCount(gap, rowLength, kMeshSpacing) > Grading::kMaxMeshVertices)
        return;
    HeightMesh mesh;
    // The rectangle's corner is handed in as the origin, so that index 0 of the target is the
    // rectangle's first cell and not the terrain's.
    BuildGradeMesh(edgeA, edgeB, mesh, Vec3(static_cast<float>(rect.left), 0.0f, static_cast<float>(rect.top)),
                   PolylineLength(edgeA, false), PolylineLength(edgeB, false), rowLength, kMeshSpacing,
                   terrain->GetCellSize());
    // The cells the mesh covers lose their mark as it writes them, so no height of the strip can pass for an
    // uncovered cell.
    ApplyMeshToHeightGridCovering(targetGrid.data(), targetWidth, targetHeight, mesh, targetMask.data());
}

const int16_t* PathGrader::GetTargetGrid(const GridRect& rect)
{
    // Compares the size only, not the position. After a move from column 5 to column 9 a 20 by 12
    // rectangle still gets the same heights, but if it now spans 21 columns the grid is built
    // again.
    if (!targetGrid.empty() && rect.Width() == targetWidth && rect.Height() == targetHeight)
        return targetGrid.data();
    BuildTargetGrid(rect);
    return targetGrid.empty() ? nullptr : targetGrid.data();
}

void PathGrader::PrepareTerrainChange(const Terrain& terrain)
{
    GridRect rect;
    if (!terrain.WorldBoxToCellRect(bounds, rect) || !GetTargetGrid(rect))
        return;
    // Works on a copy, since targetMask must go on telling which cells have a target. Growing the
    // uncovered area by 3 cells from both sides leaves a strip 10 cells wide with a core of 4; one
    // of 6 or fewer has none.
    preparedErosion = targetMask;
    DilateHeightMask(preparedErosion.data(), targetWidth, targetHeight, kErosionPasses);
}

void PathGrader::ApplyToTerrain(Terrain& terrain, int16_t* heights)
{
    // The prepared erosion is this application's alone, whether it grades or not.
    std::vector<uint16_t> eroded = std::move(preparedErosion);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly and cannot be
    // taken for a preparation next time.
    preparedErosion = {};
    GridRect rect;
    if (!heights || !terrain.WorldBoxToCellRect(bounds, rect))
        return;
    SceneShellWaitCursor wait;
    // Noted before GetTargetGrid, which may build a new target. The erosion already taken into the
    // local would survive that build, and only the changed count shows that it belongs to the old
    // one.
    const int64_t builds = targetBuilds;
    const int16_t* target = GetTargetGrid(rect);
    if (!target)
        return;
    const int w = targetWidth, h = targetHeight;
    const int stride = terrain.GetWidth();
    std::vector<int16_t> deltas(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int z = 0; z < h; ++z) {
        // The heights array covers the whole terrain, the target only the rectangle. With a stride
        // of 256, top 10 and left 5, row z = 2 starts at (2 + 10) x 256 + 5 = 3077.
        const int16_t* row = heights + static_cast<size_t>(z + rect.top) * static_cast<size_t>(stride) + rect.left;
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(z) * static_cast<size_t>(w) + static_cast<size_t>(x);
            // Uncovered cells keep a delta of 0. The subtraction is done in 32 bits because two
            // 16-bit heights can differ by up to 65535, which is then limited to the 16-bit range.
            if (targetMask[i] != kHeightMaskMarked)
                deltas[i] = SaturateToInt16(static_cast<int32_t>(target[i]) - static_cast<int32_t>(row[x]));
        }
    }
    // Made again unless prepared for these target heights: new ones (here or since) drop what was prepared.
    if (targetBuilds != builds || eroded.size() != targetMask.size()) {
        eroded = targetMask;
        DilateHeightMask(eroded.data(), w, h, kErosionPasses);
    }
    // Smooths the differences rather than the heights, so the ground beside the strip keeps its
    // own shape and only the step at the edge is spread out. The grown mask limits the blend, so
    // the core keeps its full difference.
    SmoothHeightGridMasked(deltas.data(), w, h, kBlendPasses, eroded.data());
    AddHeightDeltas(heights, stride, rect, deltas.data());
}

// ---- Object

void PathGrader::Draw(DrawContext& context)
{
    SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    const uint32_t color = Grading::OutlineColor(*this);
    // The outline itself shows only while selected or highlighted; the strip is queued in every
    // state.
    if (color == Grading::kSelectedColor)
        shape.Draw(context, host.IsSubObjectMode(), true, color);
    else if (color == Grading::kHighlightedColor)
        shape.Draw(context, false, false, color);
    context.AddRenderItem(std::make_unique<PathGraderItem>(*this));
}

void PathGrader::DrawFootprint(DrawContext& context)
{
    // The colour is looked up when the item is drawn, not when Draw queued it.
    footprint.Draw(context, Grading::OutlineColor(*this));
}

void PathGrader::Update()
{
    Terrain* terrain = SceneTerrain();
    // The strip is laid on the ground again whenever the terrain has changed, in the mode that
    // causes no new change.
    if (terrain && terrain->IsDirty())
        Rebuild(0);
}

void PathGrader::Load(PropertyStream& stream)
{
    Object::Load(stream);
    LoadUpdatePriority(stream);
    shape.Load(stream, false);
    // A path is open by definition, so the closed state is reset whatever the stream held.
    shape.SetClosed(false);
    if (shape.GetChannelCount() < 2)
        shape.SetChannelCount(2);
    // Only the ranges are given here; the null stands where Init passes its values.
    shape.SetChannelInfo(0, kMinWidth, kMaxWidth, nullptr, false);
    shape.SetChannelInfo(1, kMinHeight, kMaxHeight, nullptr, false);
    Rebuild(2);
}

void PathGrader::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteUInt("UpdatePriority", updatePriority);
    shape.Save(stream, false);
}

// ---- Properties

void PathGrader::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    bool changed = false;
    switch (id) {
    case kPropSharpness:
        changed = shape.SetSharpnessText(text, blob);
        break;
    case kPropWidth:
        changed = shape.SetChannelText(0, text, blob);
        break;
    case kPropHeight:
        changed = shape.SetChannelText(1, text, blob);
        break;
    default:
        break;
    }
    // Rebuilds only when the shape reports a real change, since mode 2 can throw away the target
    // heights.
    if (changed)
        Rebuild(2);
}

void PathGrader::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropSharpness:
        shape.GetSharpnessText(text, blob);
        break;
    case kPropWidth:
        shape.GetChannelText(0, text, blob);
        break;
    case kPropHeight:
        shape.GetChannelText(1, text, blob);
        break;
    default:
        break;
    }
}

void PathGrader::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakePathGraderRows(list, PanelMode::kObject,
                       {shape.GetSharpness(), shape.GetChannelValue(0), shape.GetChannelValue(1)});
}
