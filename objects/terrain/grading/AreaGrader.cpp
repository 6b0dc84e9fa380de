/*
 * Pulls the terrain's height samples inside a closed outline towards a target, which is either one
 * fixed height or a plane fitted to the ground under the outline, and fades the pull out over a
 * band around it. Changes to points or properties go through Rebuild, which renews the curve and
 * the bounds that decide which grid cells are visited. PrepareTerrainChange can work out the
 * inside/outside and distance fields ahead of time; ApplyToTerrain takes them, and Grade uses them
 * if they still fit or makes new ones. Grade then blends each sample by its weight and smooths the
 * rectangle. UpdateBounds discards prepared fields, so they have to be made after the last outline
 * change.
 */
#include "objects/terrain/grading/AreaGrader.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "app/document/SceneQueries.h"
#include "app/document/SceneShell.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/HeightGrid.h"
#include "core/geometry/NearestPointField.h"
#include "core/geometry/PointTree.h"
#include "core/geometry/PolygonRows.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/math/Plane.h"
#include "core/text/StringResource.h"
#include "engine/outline/PointSets.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/GradingSupport.h"

namespace {

// The values of the panel rows: a new grader's (the class's defaults) or a grader's own.
struct PanelValues
{
    // GetProps fills this struct by position, so the order of the members has to stay level,
    // amount, height, edge smoothing, sharpness.
    bool level = true;
    float amount = 100.0f;
    float height = 0.0f;
    float edgeSmoothing = 20.0f;
    float sharpness = 100.0f;
};

// The rows after the title, the same in both panel modes.
void MakeAreaGraderRows(PropList& list, const PanelValues& values)
{
    using namespace ObjectStringIds;
    list.Add(Object::OptionsRow(AreaGrader::kPropOptions));
    list.Add(Prop::IntWithParams(AreaGrader::kPropLevel, values.level ? 1 : 0, StringResourceFirstLine(kLevel),
                                 Prop::kTypeCheck));
    // Amount is a percentage: Grade multiplies it by 0.01, so 100 moves a fully weighted sample
    // all the way to its target and 0 leaves it where it was before smoothing.
    list.Add(Prop::FloatNumber(AreaGrader::kPropAmount, 0, values.amount, 0, 0.0f, 100.0f,
                               StringResourceFirstLine(AreaGrader::kAmountStringId)));
    // In level mode this is the height graded to; otherwise it is an offset from the plane fitted
    // to the ground, where a negative value grades below that plane.
    list.Add(Prop::FloatNumber(AreaGrader::kPropHeight, 1, values.height, 1, -600.0f, 600.0f,
                               StringResourceFirstLine(kHeight), 0.0f, 600.0f));
    list.Add(Prop::FloatNumber(AreaGrader::kPropEdgeSmoothing, 0, values.edgeSmoothing, 0, 0.0f, 100.0f,
                               StringResourceFirstLine(AreaGrader::kEdgeSmoothingStringId)));
    list.Add(Prop(AreaGrader::kPropEditPoints, "", Prop::kTypeToggle, StringResourceFirstLine(kEditPoints), ""));
    list.Add(Prop::FloatNumber(AreaGrader::kPropSharpness, 0, values.sharpness, 0, 0.0f, 100.0f,
                               StringResourceFirstLine(kSharpness)));
}

} // namespace

AreaGrader::AreaGrader(const ObjectHandle& ownHandle) : ShapeGrader(ownHandle, true) {}

AreaGrader::~AreaGrader() = default;

void AreaGrader::InitClass()
{
    // The class's default rows come from an untouched PanelValues, so a changed default there
    // shows up here without further edits.
    InitClassDefaults<Object>(ClassIds::AreaGrader, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeAreaGraderRows(list, PanelValues()); });
}

// The plain fields are set before the Rebuild at the end because it reads level, height and edge
// smoothing to build the curve and its bounds.
void AreaGrader::Init(const Vec3List& points, const std::vector<float>& sharpness, float amountPercent,
                      float targetHeight, float edgeSmoothingPercent, bool levelMode)
{
    shape.SetPoints(Matrix::Identity(), points, sharpness, true, nullptr);
    amount = amountPercent;
    height = targetHeight;
    edgeSmoothing = edgeSmoothingPercent;
    level = levelMode;
    updatePriority = NextUpdatePriority(kSculptBand);
    Rebuild(true);
}

// Both MakeEdgeFields and Grade ask this first, so an outline that fails it changes no sample and
// skips the smoothing too.
bool AreaGrader::HasArea() const
{
    // At least three distinct points on the ground and an area that is not nothing: two points, or one repeated,
    // make no area to grade (their band would grade a strip around a line).
    const Vec3List& curve = shape.GetCurve().points;
    // Counting stops at three. A point counts only if no earlier one lies within 0.0001 of it in
    // both x and z; height is ignored, so points stacked vertically are one.
    int distinct = 0;
    for (int i = 0; i < shape.GetNumPoints() && distinct < 3; ++i) {
        const Vec3 p = shape.GetPoint(i);
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j) {
            const Vec3 q = shape.GetPoint(j);
            seen = std::fabs(p.x - q.x) <= 1e-4f && std::fabs(p.z - q.z) <= 1e-4f;
        }
        distinct += seen ? 0 : 1;
    }
    if (distinct < 3 || curve.Size() < 3)
        return false;
    // Points in a line enclose nothing, but the curve through them strays from the line by rounding, so the area
    // is judged against the outline's own size (a band 1/10,000 of the perimeter squared), summed in double
    // about the first point.
    double twiceArea = 0.0;
    // The modulo below closes the outline from its last point to its first. A 100 by 100 square
    // has area 10000 against a limit of 0.0001 * 400 * 400 = 16 and passes; a 100 by 0.01 sliver
    // has area 1 against about 4 and fails.
    double perimeter = 0.0;
    const Vec3 origin = curve[0];
    for (int i = 0; i < curve.Size(); ++i) {
        const Vec3& a = curve[i];
        const Vec3& b = curve[(i + 1) % curve.Size()];
        const double ax = double(a.x) - origin.x, az = double(a.z) - origin.z;
        const double bx = double(b.x) - origin.x, bz = double(b.z) - origin.z;
        twiceArea += ax * bz - bx * az;
        perimeter += std::hypot(bx - ax, bz - az);
    }
    // The absolute value accepts either winding, and the finite test rejects outlines with NaN or
    // infinite coordinates.
    return std::isfinite(twiceArea) && std::fabs(twiceArea) * 0.5 > 1e-4 * perimeter * perimeter;
}

// Full weight w up to kInnerEdge, then a linear fall until outer; beyond it the result is false
// and weight is left untouched. With outer 9 units past the inner edge, k is 1 / (9 + 1) = 0.1, so
// at w = 0.5 a point 4 units past the inner edge gets (1 - 0.4) * 0.5 = 0.3. At outer itself a
// tenth of w still remains.
bool AreaGrader::OutsideWeight(float distance, float outer, float k, float w, float& weight)
{
    if (distance > outer)
        return false;
    weight = distance > kInnerEdge ? (1.0f - (distance - kInnerEdge) * k) * w : w;
    return true;
}

// Gives the weight for a single distance. The slope has to match the one in Grade, where the added
// 1 also keeps the division finite when edge smoothing is 0 and outer equals kInnerEdge.
bool AreaGrader::EdgeWeight(float distance, float& weight) const
{
    const float outer = EdgeDistance();
    return OutsideWeight(distance, outer, 1.0f / (outer - kInnerEdge + 1.0f), amount * 0.01f, weight);
}

// Maps the percentage linearly onto the reach of the band: 0 gives kInnerEdge, 50 the midpoint and
// 100 kMaxEdge.
float AreaGrader::EdgeDistance() const
{
    return edgeSmoothing * 0.01f * (kMaxEdge - kInnerEdge) + kInnerEdge;
}

void AreaGrader::UpdateBounds()
{
    // Fields prepared for the outline as it was are not this outline's.
    preparedFields.reset();
    // The box must cover the whole fading band, since Grade visits no cell outside it. Only x and
    // z grow; the height range stays that of the curve.
    const float e = EdgeDistance() + kBoundsMargin;
    GetPointsBounds(shape.GetCurve().points, bounds);
    bounds.min.x -= e;
    bounds.min.z -= e;
    bounds.max.x += e;
    bounds.max.z += e;
}

// While a level grader is being edited, the curve is built at the target height and only the
// bounds are refreshed, whatever invalidate says. In the other cases invalidate chooses
// RenewBoundsOnTerrain over a plain UpdateBounds.
void AreaGrader::Rebuild(bool invalidate)
{
    SetDirty();
    if (IsBeingEdited() && level) {
        shape.Rebuild(0, height, -1);
        UpdateBounds();
        return;
    }
    shape.Rebuild(1, 0.0f, -1);
    if (invalidate)
        RenewBoundsOnTerrain();
    else
        UpdateBounds();
}

// ---- Grading

void AreaGrader::ApplyToTerrain(Terrain& terrain, int16_t* heights)
{
    // The prepared fields are this application's alone, whether it grades or not.
    std::unique_ptr<EdgeFields> fields = std::move(preparedFields);
    if (!heights)
        return;
    SceneShellWaitCursor wait;
    if (level)
        GradeLevel(heights, terrain, std::move(fields));
    else
        GradeToPlane(heights, terrain, std::move(fields));
}

void AreaGrader::PrepareTerrainChange(const Terrain& terrain)
{
    // The fields depend on the outline, the edge distance and the grid but not on the height
    // samples, so they can be made before the heights to be graded are at hand. The result is null
    // when there is nothing to grade.
    preparedFields = MakeEdgeFields(terrain);
}

void AreaGrader::GradeLevel(int16_t* heights, Terrain& terrain, std::unique_ptr<EdgeFields> fields)
{
    // A null normal tells Grade to use the fixed height as the target for every cell.
    Grade(heights, terrain, shape.GetCurve().points, nullptr, 0.0f, std::move(fields));
}

void AreaGrader::GradeToPlane(int16_t* heights, Terrain& terrain, std::unique_ptr<EdgeFields> fields)
{
    // Works on a copy, so the curve keeps its own heights while the copy's are replaced by the
    // ground's.
    Vec3List outline = shape.GetCurve().points;
    for (int32_t i = 0; i < outline.Size(); ++i)
        outline[i].y = Grading::TerrainHeightUnder(&terrain, outline[i].x, outline[i].z);
    Vec3 n = PolygonNormalOfList(outline);
    // The normal's direction depends on the winding; turning it upwards makes a positive height
    // raise the plane for either one.
    if (n.y < 0.0f)
        n = -n;
    // A plane steeper than this (and an outline with no area, whose normal is 0) grades nothing.
    if (!(std::fabs(n.y) >= kSteepestPlane))
        return;
    // The plane passes through the first outline point, then shifts by height / n.y vertically. On
    // flat ground at 20 with height 5, n is (0, 1, 0) and d is -25, which puts the target at 25.
    const float d = -n.Dot(outline[0]) - height;
    Grade(heights, terrain, outline, &n, d, std::move(fields));
}

std::unique_ptr<AreaGrader::EdgeFields> AreaGrader::MakeEdgeFields(const Terrain& terrain) const
{
    // The outline's x and z are the curve's, whether the grade is level or to the plane of the ground under it.
    const Vec3List& outline = shape.GetCurve().points;
    auto fields = std::make_unique<EdgeFields>();
    GridRect& rect = fields->rect;
    // A null result means no usable area or no overlap with the grid, and Grade then stops.
    if (!HasArea() || outline.Size() < 3 || !terrain.WorldBoxToCellRect(bounds, rect))
        return nullptr;
    const float cellSize = terrain.GetCellSize();
    const float outer = EdgeDistance();
    // Which cells lie outside the outline, row by row, and for those the distance to the outline's nearest point:
    // an outline of many points (a curve has 32 a span) costs its points and the cells, not the one times the other.
    const int columns = static_cast<int>(rect.Width());
    const int rows = static_cast<int>(rect.Height());
    std::vector<uint8_t>& outside = fields->outside;
    outside.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    std::vector<float> heightsOfRows;
    for (int32_t z = rect.top; z < rect.bottom; ++z)
        heightsOfRows.push_back(static_cast<float>(z) * cellSize);
    // Rows are looked up by index from rect.top, so the list of z values has to follow the same
    // order as the loop below.
    PolygonRows polygon(outline, std::move(heightsOfRows));
    for (int32_t z = rect.top; z < rect.bottom; ++z) {
        polygon.SetRow(static_cast<size_t>(z - rect.top));
        uint8_t* row = outside.data() + static_cast<size_t>(z - rect.top) * static_cast<size_t>(columns);
        for (int32_t x = rect.left; x < rect.right; ++x)
            row[x - rect.left] = polygon.Inside(static_cast<float>(x) * cellSize) ? 0 : 1;
    }
    // Only the distances up to the edge's reach count: a cell farther out keeps one beyond it.
    fields->distance.assign(outside.size(), std::sqrt(PointTree::kNoPointDistanceSquared));
    NearestPointField nearest;
    // The field starts at the rectangle's corner, so its cells line up with the row-by-row layout
    // of outside and distance.
    nearest.Reset(outline, rect.left, rect.top, cellSize);
    nearest.Fill(outside, columns, rows, fields->distance, outer);
    return fields;
}

void AreaGrader::Grade(int16_t* heights, Terrain& terrain, const Vec3List& outline, const Vec3* normal, float planeD,
                       std::unique_ptr<EdgeFields> fields)
{
    GridRect rect;
    if (!HasArea() || outline.Size() < 3 || !terrain.WorldBoxToCellRect(bounds, rect))
        return;
    // Both arrays are indexed relative to the rectangle, with its width as the stride, so fields
    // made for another rectangle would be read at the wrong cells.
    if (!fields || !(fields->rect == rect))
        fields = MakeEdgeFields(terrain);
    if (!fields)
        return;
    const int width = terrain.GetWidth();
    const float cellSize = terrain.GetCellSize();
    const float w = amount * 0.01f;
    const float outer = EdgeDistance();
    const float k = 1.0f / (outer - kInnerEdge + 1.0f);
    const int columns = static_cast<int>(rect.Width());
    const auto at = [columns](int x, int z) { return static_cast<size_t>(z) * static_cast<size_t>(columns) + x; };
    const std::vector<uint8_t>& outside = fields->outside;
    const std::vector<float>& distance = fields->distance;
    for (int32_t z = rect.top; z < rect.bottom; ++z) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            int16_t& sample = heights[static_cast<size_t>(z) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // Samples hold sixteenths of a unit: 320 stands for a height of 20.
            const float h = static_cast<float>(sample) / 16.0f;
            const Vec3 p(static_cast<float>(x) * cellSize, h, static_cast<float>(z) * cellSize);
            float weight = w;
            // Cells inside the outline keep the full weight w; their distance is never read.
            if (outside[at(x - rect.left, z - rect.top)] &&
                !OutsideWeight(distance[at(x - rect.left, z - rect.top)], outer, k, w, weight))
                continue;
            float target = height;
            if (normal) {
                // Where the vertical segment through p, 1200 units either way, meets the plane.
                const Vec3 a(p.x, p.y - Grading::kProbeReach, p.z);
                // Needs a normal whose y is not near 0, which GradeToPlane has checked. For h = 10
                // and the plane at 25, a.y is -1190, t is 1215 / 2400 and the target comes out as
                // 25.
                const float t = (-planeD - normal->Dot(a)) / (normal->y * 2.0f * Grading::kProbeReach);
                target = a.y + 2.0f * Grading::kProbeReach * t;
            }
            int16_t graded = 0;
            // A height of 20 with target 40 and weight 0.3 becomes 26. If the conversion fails,
            // the old sample stays.
            if (HeightToSample(h + weight * (target - h), graded))
                sample = graded;
        }
    }
    // Smoothing is handed the whole rectangle, including cells the loop skipped, with a pass count
    // that depends on whether the terrain is being edited.
    SmoothHeightGridRect(heights, width, rect, terrain.IsBeingEdited() ? kEditSmoothPasses : kSmoothPasses);
}

// ---- Object

void AreaGrader::Draw(DrawContext& context)
{
    SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    const uint32_t color = Grading::OutlineColor(*this);
    // The colour doubles as the selection test, so kSelectedColor must stay distinct from the
    // other outline colours.
    if (color == Grading::kSelectedColor)
        shape.Draw(context, host.IsSubObjectMode(), true, color);
    else
        shape.Draw(context, false, false, color);
}

// Runs only when the terrain is dirty and makes the same choice of curve as Rebuild, but never
// calls RenewBoundsOnTerrain. Its UpdateBounds also drops any prepared fields.
void AreaGrader::Update()
{
    Terrain* terrain = SceneTerrain();
    if (!terrain || !terrain->IsDirty())
        return;
    SetDirty();
    if (IsBeingEdited() && level)
        shape.Rebuild(0, height, -1);
    else
        shape.Rebuild(1, 0.0f, -1);
    UpdateBounds();
}

void AreaGrader::Load(PropertyStream& stream)
{
    Object::Load(stream);
    stream.ReadFloat("Amount", amount, amount);
    stream.ReadFloat("Height", height, height);
    stream.ReadFloat("EdgeSmoothing", edgeSmoothing, edgeSmoothing);
    stream.ReadBool("Level", level, level);
    LoadUpdatePriority(stream);
    shape.Load(stream, false);
    // Grading needs an enclosed area, so the outline is closed after loading and before Rebuild
    // makes the curve from it.
    shape.SetClosed(true);
    Rebuild(true);
}

void AreaGrader::Save(PropertyStream& stream)
{
    // The key names have to match those in Load; level is written as 0 or 1.
    Object::Save(stream);
    stream.WriteFloat("Amount", amount);
    stream.WriteFloat("Height", height);
    stream.WriteFloat("EdgeSmoothing", edgeSmoothing);
    stream.WriteInt("Level", level ? 1 : 0);
    stream.WriteUInt("UpdatePriority", updatePriority);
    shape.Save(stream, false);
}

// ---- Properties

void AreaGrader::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    const float value = PropertyStream::ParseFloat(text.c_str());
    switch (id) {
    case kPropAmount:
        amount = value;
        break;
    case kPropLevel:
        level = PropertyStream::ParseInt(text.c_str()) > 0;
        break;
    case kPropHeight:
        height = value;
        break;
    case kPropEdgeSmoothing:
        edgeSmoothing = value;
        break;
    case kPropSharpness:
        // A rejected sharpness text returns before Rebuild, as an unknown id does, so neither
        // triggers a regrade.
        if (!shape.SetSharpnessText(text, blob))
            return;
        break;
    default:
        return;
    }
    Rebuild(true);
}

// Writes the forms SetPropertyText parses, with level as 0 or 1; an unknown id leaves the text as
// it was.
void AreaGrader::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropAmount:
        text = Prop::FormatFloat(amount);
        break;
    case kPropLevel:
        text = std::to_string(level ? 1 : 0);
        break;
    case kPropHeight:
        text = Prop::FormatFloat(height);
        break;
    case kPropEdgeSmoothing:
        text = Prop::FormatFloat(edgeSmoothing);
        break;
    case kPropSharpness:
        shape.GetSharpnessText(text, blob);
        break;
    default:
        break;
    }
}

void AreaGrader::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeAreaGraderRows(list, {level, amount, height, edgeSmoothing, shape.GetSharpness()});
}
