/*
 * Joins a control grid and a ground rectangle into one editable scene object that changes the
 * terrain's height. Edits of points, sides or point counts go into the grid or the size fields and
 * then through Rebuild, which lays both parts on the ground again, invalidates the affected area
 * and drops outdated deltas. BuildDeltaGrid later turns the surface into height samples over the
 * terrain cells under the rectangle's box. The placement has to be current before Rebuild, and the
 * box before BuildDeltaGrid. Flatness decides in several places whether the terrain is involved at
 * all.
 */
#include "objects/terrain/grading/HeightGrid.h"

#include <cmath>
#include <cstdio>

#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropBlob.h"
#include "core/base/ClassTable.h"
#include "core/geometry/HeightGrid.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/text/StringResource.h"
#include "core/text/Units.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/GradingSupport.h"

namespace {

constexpr float kSizeTolerance = 1e-6f;
constexpr int kTerrainEditKind = 2;

// The values of the panel rows: a new grid's (the class's defaults) or a grid's own.
struct PanelValues
{
    // These defaults serve the add panel; an existing grid passes its own five values in this
    // order.
    float width = 0.0f;
    float length = 0.0f;
    int widthPoints = GridPatch::kMinPoints;
    int lengthPoints = GridPatch::kMinPoints;
    float height = 0.0f;
};

// The rows after the title. The add panel has no sides (the add tool draws them) and shows the points and the
// height before the point counts.
void MakeHeightGridRows(PropList& list, Object::PanelMode mode, const PanelValues& values)
{
    using namespace ObjectStringIds;
    const auto lengthKind = static_cast<int32_t>(UnitKind::Length);
    const Prop editPoints(HeightGrid::kPropEditPoints, "", Prop::kTypeToggle, StringResourceFirstLine(kEditPoints), "");
    const Prop height = Prop::FloatNumber(HeightGrid::kPropHeight, lengthKind, values.height, 2, -GridPatch::kMaxHeight,
                                          GridPatch::kMaxHeight, StringResourceFirstLine(kHeight), 0.0f, 300.0f);
    const Prop widthPoints =
        Prop::IntNumber(HeightGrid::kPropWidthPoints, values.widthPoints, GridPatch::kMinPoints, GridPatch::kMaxPoints,
                        StringResourceFirstLine(HeightGrid::kWidthPointsStringId));
    const Prop lengthPoints =
        Prop::IntNumber(HeightGrid::kPropLengthPoints, values.lengthPoints, GridPatch::kMinPoints,
                        GridPatch::kMaxPoints, StringResourceFirstLine(HeightGrid::kLengthPointsStringId));
    list.Add(Object::OptionsRow(HeightGrid::kPropOptions));
    if (mode == Object::PanelMode::kTool) {
        for (const Prop& row : {editPoints, height, widthPoints, lengthPoints})
            list.Add(row);
        return;
    }
    // The sides share the 60 .. 5952 range that LimitScaledSize applies to the scale tool.
    list.Add(Prop::FloatNumber(HeightGrid::kPropWidth, lengthKind, values.width, 2, 60.0f, 5952.0f,
                               StringResourceFirstLine(kWidth)));
    list.Add(Prop::FloatNumber(HeightGrid::kPropLength, lengthKind, values.length, 2, 60.0f, 5952.0f,
                               StringResourceFirstLine(kLength)));
    for (const Prop& row : {widthPoints, lengthPoints, editPoints, height})
        list.Add(row);
}

} // namespace

HeightGrid::HeightGrid(const ObjectHandle& ownHandle) : RectangleSculptor(ownHandle)
{
    // Gives the object a valid 5 x 5 lattice of 25 points at height 0 before Init or Load replaces
    // it.
    grid.InitGrid(GridPatch::kMinPoints, GridPatch::kMinPoints);
}

HeightGrid::~HeightGrid() = default;

void HeightGrid::InitClass()
{
    InitClassDefaults<Object>(ClassIds::HeightGrid, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeHeightGridRows(list, PanelMode::kTool, PanelValues()); });
}

// InitGrid also zeroes the offset caches, so no heights of an earlier lattice can come back. The
// position, sides and angle are set before UpdatePlacement, which comes last.
void HeightGrid::Init(const Vec3& centre, float newWidth, float newLength, int nu, int nv, float newAngle)
{
    grid.InitGrid(nu, nv);
    position = centre;
    width = newWidth;
    length = newLength;
    angle = newAngle;
    updatePriority = NextUpdatePriority(Terrain::kSculptBand);
    UpdatePlacement(false);
}

bool HeightGrid::IsFlat() const
{
    // GetCommonHeight answers 9999999 for differing heights and -9999999 for no points, and both
    // fail this test through the absolute value. A common height of 0.005 is flat, one of 0.02 is
    // not. Passing true asks all interior points, whatever is selected.
    return std::fabs(grid.GetCommonHeight(true)) < kFlatTolerance;
}

// Lays curves, corners and outline on the ground again, then decides by mode how much of the
// terrain's state is outdated. The placement must already be up to date, since it is only read
// here.
void HeightGrid::Rebuild(int mode)
{
    SetDirty();
    grid.Build(placement, width, length);
    rectangle.Build(placement, width, length);
    // Following the ground refits the geometry alone: the offsets are the same, so the delta grid
    // stays and no area is invalidated from here.
    if (mode == kFollowTerrain) {
        rectangle.UpdateBounds();
        return;
    }
    // The grid invalidates even while it or the terrain is edited, so the ground follows a dragged point at once.
    const bool affects = !IsFlat() || mode == kLatticeChanged || mode == kChanged;
    // The box still holds the previous area here, so the ground that the rectangle leaves is
    // refreshed too. Updating the box earlier would leave the old relief behind.
    if (affects)
        InvalidateBounds();
    rectangle.UpdateBounds();
    // The second call covers the area the rectangle has now.
    if (affects)
        InvalidateBounds();
    // A plain move keeps the cached samples; in the other modes heights, sides or lattice may
    // differ, so they must be made again.
    if (mode != kMoved)
        DropDeltaGrid();
}

void HeightGrid::BuildDeltaGrid()
{
    // Dropping first means that each early return below leaves no delta grid.
    DropDeltaGrid();
    if (IsFlat())
        return;
    GridRect rect;
    Terrain* terrain = SceneTerrain();
    // A missing terrain is refused here as well, which is why the pointer can be used below
    // without its own check.
    if (!CellRectOf(terrain, rectangle.bounds, rect))
        return;
    deltaWidth = static_cast<int>(rect.Width());
    deltaHeight = static_cast<int>(rect.Height());
    // Rasterise expects samples of 0 on entry. The casts make the product in size_t, so a large
    // rectangle does not overflow int.
    deltaGrid.assign(static_cast<size_t>(deltaWidth) * static_cast<size_t>(deltaHeight), 0);
    ++deltaGridBuilds;
    // The cell rectangle's left and top tell the grid which terrain cell its first sample stands
    // for.
    grid.Rasterise(deltaGrid.data(), deltaWidth, deltaHeight, rect.left, rect.top, terrain->GetInvCellSize());
}

// ---- Object

void HeightGrid::DrawNow(DrawContext& context)
{
    // A negative parent index marks an object outside any group; one with a parent gets just the
    // plain outline, even when selected or highlighted.
    const bool topLevel = GetParent().Index < 0;
    if (IsSelected() && topLevel) {
        const bool subObjectMode = SceneHost::Get().IsSubObjectMode();
        const Settings* settings = Settings::Get();
        if (subObjectMode && settings && settings->GetAutoDimensions())
            rectangle.DrawEdgeLengths(context);
        // Handles appear in sub-object mode only, and height labels only while an edit is open.
        grid.Draw(context, subObjectMode, IsBeingEdited(), Grading::kSelectedColor);
        rectangle.footprint.Draw(context, Grading::kSelectedColor);
    } else if (HasFlag(kFlagHighlighted) && topLevel) {
        grid.Draw(context, false, false, Grading::kHighlightedColor);
        rectangle.footprint.Draw(context, Grading::kHighlightedColor);
    } else {
        rectangle.footprint.Draw(context, Grading::kPlainColor);
    }
}

void HeightGrid::Save(PropertyStream& stream)
{
    Object::Save(stream);
    SavePlacement(stream, {});
    grid.Save(stream);
}

void HeightGrid::Load(PropertyStream& stream)
{
    Object::Load(stream);
    stream.ReadVector("Pos", position, Vec3());
    stream.ReadFloat("Width", width, 0.0f);
    stream.ReadFloat("Length", length, 0.0f);
    stream.ReadFloat("Angle", angle, 0.0f);
    uint32_t priority = updatePriority;
    stream.ReadUInt("UpdatePriority", priority, updatePriority);
    grid.Load(stream);
    // The saved priority keeps its order within the band, but its band bits are replaced, so a
    // loaded grid belongs to the sculpting band whatever the stream held.
    updatePriority = (priority & ~kBandMask) | Terrain::kSculptBand;
    // The placement comes from the values just read and must be set before Rebuild lays the
    // geometry with it.
    placement = Placement();
    Rebuild(kPlaced);
}

void HeightGrid::HitTest(RayQuery& query)
{
    if (query.Accepts(this))
        rectangle.HitTest(query, this);
}

// The rectangle's footprint over the terrain, read only.
bool HeightGrid::ReadyForSharedGroundProbes()
{
    // A derived class may override the hit test, so the answer holds for this exact class alone.
    return IsExactly<HeightGrid>();
}

void HeightGrid::HitTestPoints(RayQuery& query)
{
    grid.HitTestPoints(query, this);
}

// The points form a fixed lattice, so there is no outline or segment on which to pick a place for
// a new one.
void HeightGrid::HitTestOutline(RayQuery&) {}

void HeightGrid::HitTestSegments(RayQuery&) {}

bool HeightGrid::GetPointScreenRect(int index, ScreenRect& rect)
{
    return grid.GetPointScreenRect(index, rect);
}

void HeightGrid::BeginEdit(int kind)
{
    Object::BeginEdit(kind);
    if (kind == 1 && IsFlat()) {
        // Cleared so that EndEdit does not close a terrain edit that this object never opened.
        terrainEditBegun = false;
        return;
    }
    if (Terrain* terrain = SceneTerrain()) {
        terrain->BeginEdit(kTerrainEditKind);
        // Set only once the terrain's edit is really open, which keeps BeginEdit and EndEdit on
        // the terrain paired.
        terrainEditBegun = true;
    }
}

void HeightGrid::EndEdit()
{
    Object::EndEdit();
    if (terrainEditBegun) {
        if (Terrain* terrain = SceneTerrain())
            terrain->EndEdit();
        terrainEditBegun = false;
    }
    // Asked after the base class has closed its edit: while another is still open, the rebuild
    // waits for the last one.
    if (!IsBeingEdited())
        Rebuild(kChanged);
}

void HeightGrid::OnShapeChanged()
{
    Rebuild(kChanged);
}

void HeightGrid::SetPointSelected(int index, bool select)
{
    grid.SetPointSelected(index, select);
}

bool HeightGrid::IsPointSelected(int index)
{
    return grid.IsPointSelected(index);
}

int HeightGrid::GetNumPoints()
{
    return grid.GetNumPoints();
}

int HeightGrid::GetMinPoints()
{
    // The minimum equals the current count, so no point can be spared; DeletePoint refuses
    // accordingly.
    return grid.GetNumPoints();
}

Vec3 HeightGrid::GetPoint(int index)
{
    return grid.GetPoint(index);
}

bool HeightGrid::SetPoint(int index, const Vec3& point, bool notify)
{
    const bool changed = grid.SetPointHeight(index, point);
    // With notify false the height is stored but geometry and terrain stay as they were. A caller
    // moving several points can do so and then call OnShapeChanged once.
    if (changed && notify)
        Rebuild(kChanged);
    return changed;
}

void HeightGrid::InsertPoint(int, const ShapePoint&, bool) {}

int HeightGrid::InsertPointAt(RayQuery&, int)
{
    // No index, as nothing was inserted.
    return -1;
}

bool HeightGrid::DeletePoint(int, bool)
{
    return false;
}

bool HeightGrid::PointsMoveInPlane()
{
    return false;
}

bool HeightGrid::PointsMoveVertically()
{
    return true;
}

void HeightGrid::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    switch (id) {
    case kPropWidth:
    case kPropLength: {
        const float value = PropertyStream::ParseFloat(text.c_str());
        float& size = id == kPropWidth ? width : length;
        // Written as a negation so that a NaN, for which the comparison is false, is turned away
        // together with changes below 1e-6.
        if (!(std::fabs(value - size) >= kSizeTolerance))
            return;
        size = value;
        Rebuild(kChanged);
        return;
    }
    case kPropWidthPoints:
    case kPropLengthPoints: {
        // The count arrives as text and is rounded, so "7.6" asks for 8 points.
        const int n = RoundToInt(PropertyStream::ParseFloat(text.c_str()));
        const int current = id == kPropWidthPoints ? grid.GetNumU() : grid.GetNumV();
        if (n == current)
            return;
        // Only one direction changes; the other count is passed on as it is. A filled blob
        // restores a saved state, while an empty one is treated like none and the offsets travel
        // through the cache by lattice position.
        if (id == kPropWidthPoints)
            grid.SetDimensions(n, grid.GetNumV(), blob && !blob->IsEmpty() ? blob : nullptr);
        else
            grid.SetDimensions(grid.GetNumU(), n, blob && !blob->IsEmpty() ? blob : nullptr);
        // This mode refreshes the ground even if the grid has become flat: going from 7 to 5
        // points drops the interior columns 4 and 5, and with them perhaps the only raised point.
        Rebuild(kLatticeChanged);
        return;
    }
    case kPropHeight:
        // Text that changes no height causes no rebuild.
        if (grid.SetHeightText(text, blob))
            Rebuild(kChanged);
        return;
    default:
        return;
    }
}

void HeightGrid::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropWidth:
        text = FloatText(width);
        return;
    case kPropLength:
        text = FloatText(length);
        return;
    case kPropWidthPoints:
        grid.GetNumUText(text, blob);
        return;
    case kPropLengthPoints:
        grid.GetNumVText(text, blob);
        return;
    case kPropHeight:
        grid.GetHeightText(text, blob);
        return;
    default:
        return;
    }
}

void HeightGrid::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    // In sub-object mode the height is that of the selected points. When they differ the row
    // receives 9999999, far outside its range of -600 .. 600, as the mark for mixed heights.
    MakeHeightGridRows(list, PanelMode::kObject,
                       {width, length, grid.GetNumU(), grid.GetNumV(), grid.GetCommonHeight(false)});
}
