/*
 * Builds a paved slab from a closed outline: a top face, a bottom face and a band round the edge.
 * Most property changes just set needsRebuild; the next Update then calls Rebuild, which finds the
 * lowest ground, sets topHeight, recomputes the outline's curve and has BuildMesh make the mesh
 * from it. Stairs are held by handle and sit on an edge named by a point id and a fraction;
 * GetAttachmentTransform places them at topHeight, so Rebuild must have run first. Numbers are
 * stored as entered and limited where the geometry is made.
 */
#include "objects/structures/patios/Patio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/OutlineCleanup.h"
#include "core/io/PropertyStream.h"
#include "core/math/Color4.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/mesh/MeshBuilders.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "objects/structures/patios/PatioStairs.h"

namespace {

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

std::string FloatText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

bool FiniteVec(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A point the geometry can be built through: finite and within the working range (a damaged record's point 1e30 away
// would make the faces' and the band's arithmetic overflow).
bool BuildablePoint(const Vec3& v)
{
    constexpr float kReach = 1.0e7f;
    return FiniteVec(v) && std::fabs(v.x) <= kReach && std::fabs(v.y) <= kReach && std::fabs(v.z) <= kReach;
}

// A number the geometry can use: none becomes the fallback, the rest is limited to the working range.
float Working(float value, float fallback, float limit)
{
    // Has to come before the clamp: comparisons with NaN are false, so clamp would pass it through
    // unchanged.
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, -limit, limit);
}

// The values of the panel rows: a new patio's (the class's defaults) or a patio's own.
struct PanelValues
{
    std::string texture = Patio::kDefaultTexture;
    float matSize = Patio::kDefaultMatSize;
    float matAngle = 0.0f;
    float elevation = 0.0f;
    float height = Patio::kDefaultHeight;
    // Corner sharpness in percent; the add tool's list holds it, a patio's list gives the edited points' value.
    float sharpness = 100.0f;
};

void MakePatioRows(PropList& list, const PanelValues& values)
{
    using namespace ObjectStringIds;
    const auto classId = static_cast<uint32_t>(ClassIds::Patio);
    list.Add(Object::OptionsRow(Patio::kPropOptions));
    list.Add(Prop(Patio::kPropTexture, values.texture, Prop::kTypeTexture, Text(kMaterial), Patio::kTextureFolder,
                  Text(Patio::kCategoryStringId), classId));
    list.Add(Prop::FloatNumber(Patio::kPropMatSize, 1, values.matSize, 0, Patio::kMinMatSize, Patio::kMaxMatSize,
                               Text(Patio::kMatSizeStringId)));
    list.Add(
        Prop::FloatNumber(Patio::kPropMatAngle, 2, values.matAngle, 0, 0.0f, 359.0f, Text(Patio::kMatAngleStringId)));
    list.Add(Prop::FloatNumber(Patio::kPropElevation, 1, values.elevation, 0, Patio::kMinElevation,
                               Patio::kMaxElevation, Text(kElevation), 0.0f, 360.0f));
    list.Add(Prop::FloatNumber(Patio::kPropHeight, 1, values.height, 0, Patio::kMinHeight, Patio::kMaxHeight,
                               Text(kHeight), Patio::kMinHeight, 240.0f));
    list.Add(Prop(Patio::kPropEditPoints, "", Prop::kTypeToggle, Text(kEditPoints), ""));
    list.Add(Prop::FloatNumber(Patio::kPropSharpness, 0, values.sharpness, 0, 0.0f, 100.0f, Text(kSharpness)));
}

// Drops the points that lie on the line through their kept neighbours within a hair, in one pass: the drawn curve
// of sharp corners holds 32 points on every straight edge, which the clean-up would otherwise take out one by one.
void DropPointsInLine(Vec3List& points)
{
    constexpr float kHair = 0.001f;
    Vec3List kept;
    kept.Reserve(points.Size());
    for (const Vec3& p : points) {
        if (kept.Size() > 0 && kept.Back() == p)
            continue;
        if (kept.Size() >= 2) {
            // Tests whether the last kept point lies between the one before it and p; if so, p
            // takes its place. For x = 0, 1, 2 on a line, along is 2 and off is 1, so t = 2 / 4 =
            // 0.5 at distance 0, and the 1 goes. For 0, 2, 1, where the line turns back, t = 2 and
            // the tip stays.
            const Vec3& a = kept[kept.Size() - 2];
            const Vec3 along = p - a;
            const float length = along.Length();
            const Vec3 off = kept.Back() - a;
            const float t = length > 0.0f ? off.Dot(along) / (length * length) : -1.0f;
            if (t > 0.0f && t < 1.0f && (off - along * t).Length() < kHair) {
                kept.Back() = p;
                continue;
            }
        }
        kept.PushBack(p);
    }
    points = std::move(kept);
}

} // namespace

Patio::Patio(const ObjectHandle& ownHandle) : OutlineObject(ownHandle, OutlinePropIds{}, Closing::kClosed)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, true);
    shape.SetClosed(true);
    // BuildMesh and SetTransform use the model without testing for null, so it has to exist from
    // here on.
    CreateModel("Patio");
    SetTexture(DefaultProps().GetString(kPropTexture, kDefaultTexture));
}

Patio::~Patio() = default;

void Patio::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Patio, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakePatioRows(list, PanelValues()); });
}

void Patio::Init(const Vec3List& points, const std::vector<float>& sharpness, const std::string& name,
                 float newElevation, float newHeight, float newMatSize, float newMatAngle)
{
    // Corners without a given sharpness get 1, the value for a sharp corner; surplus values are
    // cut off.
    std::vector<float> corners = sharpness;
    corners.resize(static_cast<size_t>(points.Size()), 1.0f);
    shape.SetPoints(Matrix(), points, corners, true, nullptr);
    height = newHeight;
    elevation = newElevation;
    matSize = newMatSize;
    matAngle = newMatAngle;
    SetPatioTexture(name);
    // Built at once instead of at the next Update, so topHeight and the mesh are ready when Init
    // returns.
    Rebuild();
}

void Patio::SetPatioTexture(const std::string& name)
{
    SetTexture(name);
    needsRebuild = true;
}

float Patio::UsableMatSize() const
{
    // A record without the key holds 0, for which the tiling has no scale: the default tile.
    if (!std::isfinite(matSize) || matSize < 0.01f)
        return kDefaultMatSize;
    return std::min(matSize, kLargestValue);
}

float Patio::UsableHeight() const
{
    // A negative height would put the slab's bottom face above its top, so it counts as 0.
    return std::max(Working(height, 0.0f, kLargestValue), 0.0f);
}

int Patio::BandColumns(float perimeter)
{
    const float columns = perimeter / kBandColumnSpacing;
    // Negated so that a perimeter that is no number also ends here. Both limits are tested as
    // floats before the rounding, because lround gives no defined result for a value too big for
    // its type.
    if (!(columns >= static_cast<float>(kMinBandColumns)))
        return kMinBandColumns;
    if (columns >= static_cast<float>(kMaxBandColumns))
        return kMaxBandColumns;
    return std::clamp(static_cast<int>(std::lround(columns)), kMinBandColumns, kMaxBandColumns);
}

// ---- Drawing

void Patio::Draw(DrawContext& context)
{
    if (!texture && !textureName.empty() && CurrentDevice) {
        // Made before a device existed: the texture loads now and the model takes it.
        EnsureNamedTexture(texture, textureName);
        if (texture)
            BuildMesh();
    }
    if (!DrawModel(context))
        return;
    if (GetParent().Resolve())
        return;
    const SceneHost& host = SceneHost::Get();
    if (IsSelected())
        shape.Draw(context, host.IsSubObjectMode(), true, 0xFFFFFFFFu);
    else if (HasFlag(kFlagHighlighted))
        shape.Draw(context, false, false, 0xFFA0A0A0u);
}

// ---- Changes

void Patio::Update()
{
    const SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    // A changed flight may stand on another edge now, and the edge under a flight is built
    // straight, so the patio itself has to be built again.
    for (PatioStairs* flight : AttachedStairs())
        if (flight->IsDirty())
            needsRebuild = true;
    if (host.IsTerrainChanged())
        needsRebuild = true;
    if (needsRebuild)
        Rebuild();
}

std::vector<PatioStairs*> Patio::AttachedStairs() const
{
    std::vector<PatioStairs*> out;
    for (const ObjectHandle& held : stairs) {
        // A handle that no longer leads to a flight is passed over here but stays in the list.
        if (auto* flight = dynamic_cast<PatioStairs*>(held.Resolve()))
            out.push_back(flight);
    }
    return out;
}

void Patio::Rebuild()
{
    const int n = shape.GetNumPoints();
    // The drawn corners are kept; the edges under stairs are built straight and the stored values come back after.
    std::vector<float> kept(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        kept[static_cast<size_t>(i)] = shape.GetPointSharpness(i);
    const std::vector<PatioStairs*> flights = AttachedStairs();
    for (PatioStairs* flight : flights) {
        if (!flight->HasPatio())
            continue;
        // The record names the edge by its first point, and the last point's edge runs back to
        // point 0: with 4 points, index 3 straightens corners 3 and 0.
        const int i = shape.FindPointId(flight->GetRecord().pointId);
        if (i < 0)
            continue;
        shape.SetPointSharpness(i, 1.0f);
        shape.SetPointSharpness(i + 1 < n ? i + 1 : 0, 1.0f);
    }
    // The slab stands on the lowest ground under the outline: under its drawn curve, or, for an outline of more
    // corners than anyone draws (a damaged record), under its corners alone, which spares a ground probe at each of
    // the curve's millions of points.
    float low = 9999999.0f;
    if (n <= kMaxDrapedCorners) {
        // This first pass lays the curve on the terrain just to read its heights; the second one
        // below sets the curve level at topHeight.
        shape.Rebuild(GroundHeightHost::kTerrain, 0.0f, -1);
        for (const Vec3& p : shape.GetCurve().points)
            if (std::isfinite(p.y))
                low = std::min(low, p.y);
    } else {
        GroundHeightHost& ground = GroundHeightHost::Get();
        for (int i = 0; i < n; ++i)
            if (const Vec3 p = shape.GetPoint(i); BuildablePoint(p)) {
                const float y = ground.GroundHeight(p, GroundHeightHost::kTerrain);
                if (std::isfinite(y))
                    low = std::min(low, y);
            }
    }
    // Still at its start value, low says that no usable ground height was found, and the slab then
    // stands on 0.
    if (!(low < 9999999.0f))
        low = 0.0f;
    // With height 6, elevation 2 and lowest ground 10 the top lies at 18 and, since BuildMesh goes
    // down by the height, the underside at 12.
    topHeight = UsableHeight() + Working(elevation, 0.0f, kLargestValue) + low;
    shape.Rebuild(GroundHeightHost::kKeepHeight, topHeight, -1);
    // Put back once the curve is computed, so that the straightening is neither saved nor shown as
    // the patio's own sharpness.
    for (int i = 0; i < n; ++i)
        shape.SetPointSharpness(i, kept[static_cast<size_t>(i)]);

    const bool edited = IsBeingEdited();
    if (edited && editKind != 0) {
        // A tool drag: the built model already follows the outline; the stairs' models follow their edges.
        if (!SceneHost::Get().IsSubObjectMode())
            for (PatioStairs* flight : flights) {
                Matrix placed;
                if (const OutlineAttachment* record = flight->GetAttachment();
                    record && GetAttachmentTransform(placed, *record))
                    if (ModelNode* root = flight->GetModel() ? flight->GetModel()->GetRootNode() : nullptr) {
                        root->SetTransform(placed);
                        flight->NoteBoundsChanged();
                    }
            }
    } else {
        BuildMesh();
        NoteBoundsChanged();
        // The dirty mark is up while the flights update and ObjectChanged goes out, and is taken
        // down at the end of this method.
        SetDirty();
        for (PatioStairs* flight : flights) {
            flight->Update();
            // Otherwise the patio's next Update would find the flight dirty and build everything
            // again.
            flight->ClearDirty();
        }
        SceneHost::Get().ObjectChanged(*this);
    }
    needsRebuild = false;
    ClearDirty();
    if (!edited)
        SceneHost::Get().TerrainChanged();
}

void Patio::BuildMesh()
{
    ++buildCount;
    EnsureNamedTexture(texture, textureName);
    // The old root goes, with its meshes and with the movement SetTransform gave it; the outline's
    // points already contain that movement.
    model->SetRootNode(std::make_unique<ModelNode>("", model));
    auto node = std::make_unique<ModelNode>("Patio", model);

    Vec3List pts;
    pts.Reserve(shape.GetCurve().points.Size() + 1);
    for (const Vec3& p : shape.GetCurve().points)
        if (BuildablePoint(p))
            pts.PushBack(p);
    // The drawn curve of a closed outline returns to its first point; so does the band's top line.
    if (pts.Size() >= 2 && !(pts[0] == pts.Back()))
        pts.PushBack(pts[0]);
    DropPointsInLine(pts);
    RemoveRedundantPoints(pts, false, nullptr, kCleanupTolerance);
    // A triangle and its repeated first point make 4. With fewer there is no area, and the patio
    // gets a node without meshes.
    if (pts.Size() >= 4) {
        // Brings the outline to one winding, so that what is built below does not depend on the
        // direction it was drawn in.
        if (PolygonNormalOfList(pts).y > 0.0f)
            std::reverse(pts.begin(), pts.end());
        const float size = UsableMatSize();
        const float slab = UsableHeight();
        const Material material(Color4(0xFFFFFFFFu), texture, RenderModeModel, 0, 0);
        Vec3List bottom = pts;
        for (Vec3& p : bottom)
            p.y -= slab;

        // The tiling of the faces: centred on the outline's box and turned by the material angle, so that
        // u = (dx cos a - dz sin a) / size and v = (dx sin a + dz cos a) / size.
        Vec3 lo(9999999.0f, 9999999.0f, 9999999.0f), hi(-9999999.0f, -9999999.0f, -9999999.0f);
        for (const Vec3& p : pts) {
            lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const float cx = (lo.x + hi.x) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
        const float angle = Working(matAngle, 0.0f, 36000.0f) * 3.14159265f / 180.0f;
        // The division by size is folded into the sine and cosine. With size 24, angle 0 and the
        // centre at x = 100, a point at x = 124 gets u = 124 / 24 - 100 / 24 = 1, one whole tile
        // from the centre.
        const float c = std::cos(angle) / size, s = std::sin(angle) / size;
        Matrix uv;
        uv._11 = c, uv._12 = s, uv._13 = 0.0f;
        uv._21 = 0.0f, uv._22 = 0.0f, uv._23 = 0.0f;
        uv._31 = -s, uv._32 = c, uv._33 = 0.0f;
        uv._41 = -cx * c + cz * s, uv._42 = -cx * s - cz * c, uv._43 = 0.0f;

        // The faces leave out the repeated closing point; an outline of too many corners (a damaged record) has
        // only its band.
        if (pts.Size() - 1 <= kMaxFaceCorners) {
            Vec3List top = pts, under = bottom;
            top.Resize(top.Size() - 1);
            under.Resize(under.Size() - 1);
            MeshBuilder builder(true);
            builder.AddConcavePoly(top, Vec3(0.0f, 1.0f, 0.0f), uv);
            builder.AddConcavePoly(under, Vec3(0.0f, -1.0f, 0.0f), uv);
            if (builder.Indices.size() >= 3)
                node->AddMesh(builder.CreateMesh(material).release());
        }
        // pts comes back to its first point, so the length takes in the closing edge. The 1 / size
        // below gives the band the same tile size as the faces.
        const int columns = BandColumns(PolylineLength(pts, false));
        if (std::unique_ptr<Mesh> band = BuildRibbonMesh(pts, bottom, 2, columns, 1.0f / size, material, true, true))
            node->AddMesh(band.release());
    }
    model->GetRootNode()->AddChild(node.release());
    model->SetBoundsDirty();
    // Ends up holding the inverse of the outline's transform at build time. The mesh is made from
    // points that already carry that transform, so SetTransform can multiply by a new one and get
    // just the difference: built at x = 10 and moved to 15, the root shifts by 5. A transform
    // without an inverse leaves the identity.
    modelToWorldAtBuild = shape.GetTransform();
    if (!modelToWorldAtBuild.TryInvert())
        modelToWorldAtBuild = Matrix();
}

void Patio::SetTransform(const Matrix& transform)
{
    shape.SetTransform(transform);
    // The built mesh is moved at once below, but the ground under the new place may differ, so a
    // full build is due at the next Update.
    needsRebuild = true;
    if (ModelNode* root = model->GetRootNode()) {
        root->SetTransform(modelToWorldAtBuild * transform);
        model->SetBoundsDirty();
        NoteBoundsChanged();
    }
}

void Patio::BeginEdit(int kind)
{
    Object::BeginEdit(kind);
    // Rebuild reads this: for a kind other than 0 it leaves the mesh as it is while the edit runs.
    editKind = kind;
}

void Patio::EndEdit()
{
    Object::EndEdit();
    // Such an edit went without mesh builds, so one is owed now.
    if (editKind != 0)
        needsRebuild = true;
    editKind = -1;
}

void Patio::InsertPoint(int index, const ShapePoint& point, bool notify)
{
    // A stairs record is a point id and a fraction of that point's edge, and a new point changes
    // what they mean: 0.75 along an edge split at its middle is 0.5 along the second half. The
    // stairs are therefore set again after the outline has changed.
    Object::InsertPoint(index, point, notify);
    ReapplyStairs();
}

int Patio::InsertPointAt(RayQuery& query, int mode)
{
    const int index = Object::InsertPointAt(query, mode);
    ReapplyStairs();
    return index;
}

bool Patio::DeletePoint(int index, bool notify)
{
    const bool deleted = Object::DeletePoint(index, notify);
    ReapplyStairs();
    return deleted;
}

void Patio::ReapplyStairs()
{
    // Each flight is given its present transform again, which still tells its place in the world
    // when its edge record no longer fits. AttachedStairs returns a list of its own, so a flight
    // may leave or join the patio's list during the loop.
    for (PatioStairs* flight : AttachedStairs())
        flight->SetTransform(flight->GetTransform());
}

// ---- Attached stairs

void Patio::CollectDependents(std::vector<Object*>& out, int mode)
{
    if (mode != -1)
        return;
    const SceneHost& host = SceneHost::Get();
    for (PatioStairs* flight : AttachedStairs()) {
        if (!flight->HasPatio() || !host.HasObject(*flight))
            continue;
        if (std::find(out.begin(), out.end(), flight) != out.end())
            continue;
        out.push_back(flight);
    }
}

void Patio::AddStairs(PatioStairs& flight)
{
    const ObjectHandle added(&flight);
    // Index and Magic must both agree for two handles to mean the same flight; a flight added
    // twice is listed once.
    const bool listed = std::any_of(stairs.begin(), stairs.end(), [&](const ObjectHandle& held) {
        return held.Index == added.Index && held.Magic == added.Magic;
    });
    if (!listed)
        stairs.push_back(added);
    // The edge under a flight is built straight, so the mesh changes when one joins. During an
    // edit of either object no rebuild is asked for here.
    if (!IsBeingEdited() && !flight.IsBeingEdited())
        needsRebuild = true;
}

void Patio::RemoveStairs(PatioStairs& flight)
{
    const ObjectHandle removed(&flight);
    const auto it = std::find_if(stairs.begin(), stairs.end(), [&](const ObjectHandle& held) {
        return held.Index == removed.Index && held.Magic == removed.Magic;
    });
    if (it == stairs.end())
        return;
    stairs.erase(it);
    if (!IsBeingEdited() && !flight.IsBeingEdited())
        needsRebuild = true;
}

float Patio::FindNearestEdgePoint(const Vec3& a, const Vec3& b, OutlineAttachment& record) const
{
    const int n = shape.GetNumPoints();
    if (n < 2 || !FiniteVec(a) || !FiniteVec(b))
        return OutlineAttachment::kNoHost;
    // Squared distances are compared and the root is taken at the end. 1e14 is the square of 1e7,
    // so an edge that far away or farther does not count.
    float best = 1e14f;
    int bestIndex = -1;
    float bestDist = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Vec3 p = shape.GetPoint(i);
        const Vec3 q = shape.GetPoint((i + 1) % n);
        if (!BuildablePoint(p) || !BuildablePoint(q))
            continue;
        Vec3 onQuery, onEdge;
        float mQuery = 0.0f, mEdge = 0.0f;
        if (!LineLineClosestPoints(a, b, p, q, onQuery, onEdge, mQuery, mEdge))
            continue;
        const Vec3 d = onEdge - onQuery;
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        // Strictly less, so of two equally near edges the one with the lower index wins.
        if (squared < best) {
            best = squared;
            bestIndex = i;
            bestDist = mEdge;
        }
    }
    if (bestIndex < 0)
        return OutlineAttachment::kNoHost;
    // Written on success alone: when kNoHost comes back, the caller's record is as it was.
    record.host = ObjectHandle(const_cast<Patio*>(this));
    record.pointId = shape.GetPointId(bestIndex);
    record.dist = bestDist;
    return std::sqrt(best);
}

bool Patio::GetAttachmentTransform(Matrix& out, const OutlineAttachment& record) const
{
    out = Matrix();
    const int i = shape.FindPointId(record.pointId);
    const int n = shape.GetNumPoints();
    if (i < 0 || n < 2)
        return false;
    Vec3 p0 = shape.GetPoint(i);
    Vec3 p1 = shape.GetPoint(i + 1 < n ? i + 1 : 0);
    // The corners' own heights are ignored, because what is attached stands at the level of the
    // slab's top.
    p0.y = p1.y = topHeight;
    if (!BuildablePoint(p0) || !BuildablePoint(p1))
        return false;
    const Vec3 up(0.0f, 1.0f, 0.0f);
    Vec3 dir = p0 - p1;
    const float length = dir.Length();
    dir = length > 1e-6f ? dir * (1.0f / length) : Vec3(1.0f, 0.0f, 0.0f);
    Vec3 side = dir.Cross(up);
    const float sideLength = side.Length();
    side = sideLength > 1e-6f ? side * (1.0f / sideLength) : Vec3(0.0f, 0.0f, 1.0f);
    Matrix facing;
    Matrix::SetFacing(facing, p1, p1 + side, up);
    Vec3List corners;
    for (int k = 0; k < n; ++k)
        corners.PushBack(shape.GetPoint(k));
    Matrix local;
    // side flips with the direction the outline is drawn in. The half turn makes up for that, so
    // an attached object faces the same way relative to the slab for both directions.
    if (PolygonNormalOfList(corners).y < 0.0f)
        local.RotateY(3.14159265f);
    const float dist = std::isfinite(record.dist) ? std::clamp(record.dist, 0.0f, 1.0f) : 0.0f;
    // The facing starts at p1 while dist counts from p0. On an edge 100 long, a dist of 0.25 gives
    // 75 from p1, which is 25 from p0.
    local.SetTranslationXYZ((1.0f - dist) * length, 0.0f, 0.0f);
    out = local * facing;
    return true;
}

// ---- Properties

void Patio::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    switch (id) {
    case kPropTexture:
        SetPatioTexture(text);
        return;
    case kPropMatSize:
    case kPropMatAngle: {
        float& stored = id == kPropMatSize ? matSize : matAngle;
        const float value = PropertyStream::ParseFloat(text.c_str());
        // A change too small to see keeps the built model.
        if (std::fabs(value - stored) >= 0.000001f || std::isfinite(value) != std::isfinite(stored)) {
            stored = value;
            needsRebuild = true;
        }
        return;
    }
    case kPropElevation:
        elevation = PropertyStream::ParseFloat(text.c_str());
        needsRebuild = true;
        return;
    case kPropHeight:
        height = PropertyStream::ParseFloat(text.c_str());
        needsRebuild = true;
        return;
    case kPropSharpness:
        // Rebuilds at once, unlike the rows above, which wait for the next Update.
        if (shape.SetSharpnessText(text, blob))
            Rebuild();
        return;
    default:
        return;
    }
}

void Patio::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    // Gives the numbers as they are stored, not the limited ones that the geometry uses.
    switch (id) {
    case kPropTexture:
        text = textureName;
        return;
    case kPropMatSize:
        text = FloatText(matSize);
        return;
    case kPropMatAngle:
        text = FloatText(matAngle);
        return;
    case kPropElevation:
        text = FloatText(elevation);
        return;
    case kPropHeight:
        text = FloatText(height);
        return;
    case kPropSharpness:
        shape.GetSharpnessText(text, blob);
        return;
    default:
        return;
    }
}

void Patio::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakePatioRows(list, {textureName, matSize, matAngle, elevation, height, shape.GetSharpness()});
}

void Patio::AddToMaterialList()
{
    char item[512];
    std::snprintf(item, sizeof(item), "%s (%s)", Text(kMaterialItemStringId).c_str(), FileTitle(textureName).c_str());
    SceneHost::Get().AddMaterialItem(Text(ObjectStringIds::kBuilding), item, PolygonArea(shape.GetCurve().points), 5);
}

// ---- File

void Patio::Save(PropertyStream& stream)
{
    Object::Save(stream);
    // topHeight is not among the values written here: Rebuild works it out from the terrain after
    // loading.
    stream.WriteString("Texture", textureName);
    stream.WriteFloat("Elevation", elevation);
    stream.WriteFloat("Height", height);
    stream.WriteFloat("MatSize", matSize);
    stream.WriteFloat("MatAngle", matAngle);
    shape.Save(stream, false);
}

void Patio::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string name;
    stream.ReadDataName("Texture", name, kDefaultTexture);
    stream.ReadFloat("Elevation", elevation, 0.0f);
    stream.ReadFloat("Height", height, 0.0f);
    // Keys missing from a file read as 0. UsableMatSize replaces such a tile size by the default,
    // while a height of 0 gives a slab without thickness.
    stream.ReadFloat("MatSize", matSize, 0.0f);
    stream.ReadFloat("MatAngle", matAngle, 0.0f);
    SetPatioTexture(name);
    shape.Load(stream, false);
    // A patio is closed whatever the stored shape says, and this must hold before Rebuild computes
    // the curve.
    shape.SetClosed(true);
    Rebuild();
}
