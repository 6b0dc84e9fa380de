#include "objects/terrain/grading/HeightGrid.h"

#include <cmath>
#include <cstdio>

#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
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

} // namespace

HeightGrid::HeightGrid(const ObjectHandle& ownHandle) : RectangleSculptor(ownHandle)
{
    grid.InitGrid(GridPatch::kMinPoints, GridPatch::kMinPoints);
}

HeightGrid::~HeightGrid() = default;

PropList& HeightGrid::DefaultProps()
{
    static PropList list;
    return list;
}

void HeightGrid::InitClass()
{
    const std::string height = StringResourceFirstLine(kHeightStringId);
    const Prop records[] = {
        Prop(3, StringResourceFirstLine(kOptionsStringId), Prop::kTypeSection, "", ""),
        Prop(8, "", Prop::kTypeToggle, StringResourceFirstLine(kEditPointsStringId), ""),
        Prop::FloatNumber(9, static_cast<int32_t>(UnitKind::Length), 0.0f, 2, -GridPatch::kMaxHeight,
                          GridPatch::kMaxHeight, height, 0.0f, 300.0f),
        Prop::IntNumber(6, GridPatch::kMinPoints, GridPatch::kMinPoints, GridPatch::kMaxPoints,
                        StringResourceFirstLine(kWidthPointsStringId)),
        Prop::IntNumber(7, GridPatch::kMinPoints, GridPatch::kMinPoints, GridPatch::kMaxPoints,
                        StringResourceFirstLine(kLengthPointsStringId)),
    };
    InitClassDefaults(ClassIds::HeightGrid, DefaultProps(), kNameStringId, records,
                      static_cast<int>(std::size(records)));
}

void HeightGrid::Init(const Vec3& centre, float newWidth, float newLength, int nu, int nv, float newAngle)
{
    grid.InitGrid(nu, nv);
    pos = centre;
    width = newWidth;
    length = newLength;
    angle = newAngle;
    updatePriority = NextUpdatePriority(Terrain::kSculptBand);
    UpdatePlacement(false);
}

bool HeightGrid::IsFlat() const
{
    return std::fabs(grid.GetCommonHeight(true)) < kFlatTolerance;
}

void HeightGrid::Rebuild(int mode)
{
    SetDirty();
    grid.Build(placement, width, length);
    rectangle.Build(placement, width, length);
    if (mode == kFollowTerrain) {
        rectangle.UpdateBounds();
        return;
    }
    // The grid invalidates even while it or the terrain is edited, so the ground follows a dragged point at once.
    const bool affects = !IsFlat() || mode == kLatticeChanged || mode == kChanged;
    if (affects)
        InvalidateBounds();
    rectangle.UpdateBounds();
    if (affects)
        InvalidateBounds();
    if (mode != kMoved)
        DropDeltaGrid();
}

void HeightGrid::BuildDeltaGrid()
{
    DropDeltaGrid();
    if (IsFlat())
        return;
    GridRect rect;
    Terrain* terrain = SceneTerrain();
    if (!terrain || !CellRectOf(rectangle.bounds, rect))
        return;
    deltaWidth = static_cast<int>(rect.Width());
    deltaHeight = static_cast<int>(rect.Height());
    deltaGrid.assign(static_cast<size_t>(deltaWidth) * static_cast<size_t>(deltaHeight), 0);
    ++deltaGridBuilds;
    grid.Rasterise(deltaGrid.data(), deltaWidth, deltaHeight, rect.left, rect.top, terrain->GetInvCellSize());
}

// ---- Object

void HeightGrid::DrawNow(DrawContext& context)
{
    const bool topLevel = GetParent().Index < 0;
    if (IsSelected() && topLevel) {
        const bool subObjectMode = SceneHost::Get().IsSubObjectMode();
        const Settings* settings = Settings::Get();
        if (subObjectMode && settings && settings->GetAutoDimensions())
            rectangle.DrawEdgeLengths(context);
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
    stream.ReadVector("Pos", pos, Vec3());
    stream.ReadFloat("Width", width, 0.0f);
    stream.ReadFloat("Length", length, 0.0f);
    stream.ReadFloat("Angle", angle, 0.0f);
    uint32_t priority = updatePriority;
    stream.ReadUInt("UpdatePriority", priority, updatePriority);
    grid.Load(stream);
    updatePriority = (priority & ~kBandMask) | Terrain::kSculptBand;
    placement = PlacementOf(pos, angle);
    Rebuild(kPlaced);
}

void HeightGrid::HitTest(RayQuery& query)
{
    if (query.Accepts(this))
        rectangle.HitTest(query, this);
}

void HeightGrid::HitTestPoints(RayQuery& query)
{
    grid.HitTestPoints(query, this);
}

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
        terrainEditBegun = false;
        return;
    }
    if (Terrain* terrain = SceneTerrain()) {
        terrain->BeginEdit(kTerrainEditKind);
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
    return grid.GetNumPoints();
}

Vec3 HeightGrid::GetPoint(int index)
{
    return grid.GetPoint(index);
}

bool HeightGrid::SetPoint(int index, const Vec3& position, bool notify)
{
    const bool changed = grid.SetPointHeight(index, position);
    if (changed && notify)
        Rebuild(kChanged);
    return changed;
}

void HeightGrid::InsertPoint(int, const ShapePoint&, bool) {}

int HeightGrid::InsertPointAt(RayQuery&, int)
{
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
    case 4:
    case 5: {
        const float value = PropertyStream::ParseFloat(text.c_str());
        float& size = id == 4 ? width : length;
        if (!(std::fabs(value - size) >= kSizeTolerance))
            return;
        size = value;
        Rebuild(kChanged);
        return;
    }
    case 6:
    case 7: {
        const int n = RoundToInt(PropertyStream::ParseFloat(text.c_str()));
        const int current = id == 6 ? grid.GetNumU() : grid.GetNumV();
        if (n == current)
            return;
        if (id == 6)
            grid.SetDimensions(n, grid.GetNumV(), blob && !blob->IsEmpty() ? blob : nullptr);
        else
            grid.SetDimensions(grid.GetNumU(), n, blob && !blob->IsEmpty() ? blob : nullptr);
        Rebuild(kLatticeChanged);
        return;
    }
    case 9:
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
    case 4:
        text = FloatText(width);
        return;
    case 5:
        text = FloatText(length);
        return;
    case 6:
        grid.GetNumUText(text, blob);
        return;
    case 7:
        grid.GetNumVText(text, blob);
        return;
    case 9:
        grid.GetHeightText(text, blob);
        return;
    default:
        return;
    }
}

void HeightGrid::GetProps(PropList& list)
{
    if (list.IsEmpty())
        list.Add(Prop(2, PanelTitle(kEditTitleStringId, kNameStringId), Prop::kTypeTitle, "", ""));
    const auto length1 = static_cast<int32_t>(UnitKind::Length);
    list.Add(Prop(3, StringResourceFirstLine(kOptionsStringId), Prop::kTypeSection, "", ""));
    list.Add(Prop::FloatNumber(4, length1, width, 2, 60.0f, 5952.0f, StringResourceFirstLine(kWidthStringId)));
    list.Add(Prop::FloatNumber(5, length1, length, 2, 60.0f, 5952.0f, StringResourceFirstLine(kLengthStringId)));
    list.Add(Prop::IntNumber(6, grid.GetNumU(), GridPatch::kMinPoints, GridPatch::kMaxPoints,
                             StringResourceFirstLine(kWidthPointsStringId)));
    list.Add(Prop::IntNumber(7, grid.GetNumV(), GridPatch::kMinPoints, GridPatch::kMaxPoints,
                             StringResourceFirstLine(kLengthPointsStringId)));
    list.Add(Prop(8, "", Prop::kTypeToggle, StringResourceFirstLine(kEditPointsStringId), ""));
    const float common = grid.GetCommonHeight(false);
    list.Add(Prop::FloatNumber(9, length1, common, 2, -GridPatch::kMaxHeight, GridPatch::kMaxHeight,
                               StringResourceFirstLine(kHeightStringId), 0.0f, 300.0f));
}
