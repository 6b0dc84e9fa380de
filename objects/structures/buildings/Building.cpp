/*
 * Turns a closed outline, two textures and a few measurements into a house model, and places
 * objects on its walls. Init, Load, SetTransform and property changes store their values and end
 * in Rebuild, which refits the outline, makes the mesh through BuildModel, then updates the
 * attached wall objects and tells the scene host. A wall is named by the id of its starting point:
 * FindNearestEdgePoint yields that id with a position along the wall, and GetAttachmentTransform
 * turns the pair into a matrix. Channel 0 of the outline marks the gable edges.
 */
#include "objects/structures/buildings/Building.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "objects/structures/buildings/HouseBuilder.h"

namespace {

constexpr int kRoofMaterialStringId = 6078;
constexpr int kWallMaterialStringId = 6009;
constexpr int kWallHeightStringId = 6013;
constexpr int kRoofPitchStringId = 6081;
constexpr int kTrimColorStringId = 6082;
constexpr int kGableRoofStringId = 6083;
constexpr int kRoofingStringId = 6079;
constexpr int kSidingStringId = 6080;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

// The values of the panel rows: a new house's (the class's defaults) or a house's own.
struct PanelValues
{
    // GetProps fills these members by position, so a change of order here must be made there too.
    std::string roofTexture = Building::kDefaultRoofTexture;
    std::string wallTexture = Building::kDefaultWallTexture;
    float wallHeight = Building::kDefaultWallHeight;
    float elevation = 0.0f;
    float roofPitch = Building::kDefaultRoofPitch;
    uint32_t trimColor = Building::kDefaultTrimColor;
    int32_t gable = 0;
};

// Shared by InitClass and GetProps, so the class defaults and a house's own panel have the same
// rows in the same order. The title row is not made here; each caller sees to it separately.
void MakeBuildingRows(PropList& list, const PanelValues& values)
{
    using namespace ObjectStringIds;
    const auto classId = static_cast<uint32_t>(ClassIds::Building);
    list.Add(Object::OptionsRow(Building::kPropOptions));
    list.Add(Prop(Building::kPropRoofTexture, values.roofTexture, Prop::kTypeTexture, Text(kRoofMaterialStringId),
                  Building::kRoofFolder, Text(kRoofingStringId), classId));
    list.Add(Prop(Building::kPropWallTexture, values.wallTexture, Prop::kTypeTexture, Text(kWallMaterialStringId),
                  Building::kWallFolders, Text(kSidingStringId), classId));
    list.Add(Prop::FloatNumber(Building::kPropWallHeight, 1, values.wallHeight, 1, Building::kMinWallHeight,
                               Building::kMaxWallHeight, Text(kWallHeightStringId), Building::kMinWallHeight, 360.0f));
    list.Add(Prop::FloatNumber(Building::kPropElevation, 1, values.elevation, 1, Building::kMinElevation,
                               Building::kMaxElevation, Text(kElevation), 0.0f, 360.0f));
    list.Add(Prop::FloatNumber(Building::kPropRoofPitch, 2, values.roofPitch, 1, 0.0f, Building::kMaxRoofPitch,
                               Text(kRoofPitchStringId), 0.0f, Building::kMaxRoofPitch));
    list.Add(Prop::Unsigned(Building::kPropTrimColor, values.trimColor, Prop::kTypeColor, Text(kTrimColorStringId)));
    list.Add(Prop(Building::kPropEditPoints, "", Prop::kTypeToggle, Text(kEditPoints), ""));
    list.Add(Prop::IntWithParams(Building::kPropGable, values.gable, Text(kGableRoofStringId), Prop::kTypeCheck));
}

// The check box of a channel's value over the edited points: no edited point, differing values, or on and off.
int32_t ChannelValueAsBool(const Shape& shape, int channel)
{
    // The two sentinels are matched exactly before the sign test, which would otherwise turn them
    // into a plain on or off.
    const float v = shape.GetChannelValue(channel);
    if (v == Shape::kNoEditedPoint)
        return static_cast<int32_t>(0x80000001u);
    if (v == Shape::kMixedValue)
        return 0x7FFFFFFF;
    return v > 0.0f ? 1 : 0;
}

// A colour word as the panel and older files write it: read wide, then wrapped into 32 bits.
uint32_t ParseColorWord(const std::string& text)
{
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // send a good value down the wrong path. "-1" and "4294967295" both wrap to 0xFFFFFFFF; text
    // without digits gives 0.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
    return static_cast<uint32_t>(static_cast<unsigned long long>(value));
}

// False if a component is NaN or infinite. FindNearestEdgePoint uses it to keep such points out of
// its distance comparisons.
bool FiniteVec(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Fixed notation with six decimals, so 96 becomes "96.000000". The largest float needs 39 digits
// before the point and still fits the buffer.
std::string FloatText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

} // namespace

// Sets up flags, an empty closed outline and the default textures, but does not call Rebuild: the
// walls and roof come with Init or Load, once there are points.
Building::Building(const ObjectHandle& ownHandle)
    : OutlineObject(ownHandle, OutlinePropIds{kPropWallTexture, -1, -1, -1, -1})
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, true);
    shape.SetClosed(true);
    CreateModel("Building");
    const PropList& defaults = DefaultProps();
    AssignNamedTexture(roofTexture, roofTextureName, defaults.GetString(kPropRoofTexture, kDefaultRoofTexture));
    SetTexture(defaults.GetString(kPropWallTexture, kDefaultWallTexture));
}

Building::~Building()
{
    // The cast gives the call a typed null pointer; a bare nullptr has no Texture type to deduce
    // from.
    AssignResource(roofTexture, static_cast<Texture*>(nullptr));
}

void Building::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Building, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeBuildingRows(list, PanelValues()); });
}

// Stores every value first and rebuilds once at the end, so no mesh is made from a mixture of old
// and new settings. The list of 1.0 values must stay as long as the point list.
void Building::Init(const Vec3List& points, float newWallHeight, float newElevation, float newRoofPitch,
                    const std::string& roofTextureName_, const std::string& wallTextureName_, uint32_t newTrimColor)
{
    shape.SetPoints(Matrix(), points, std::vector<float>(static_cast<size_t>(points.Size()), 1.0f), true, nullptr);
    shape.SetChannelCount(1, -1);
    shape.SetChannelInfo(0, 0.0f, 1.0f, nullptr, true);
    wallHeight = newWallHeight;
    elevation = newElevation;
    roofPitch = newRoofPitch;
    AssignNamedTexture(roofTexture, roofTextureName, roofTextureName_);
    SetTexture(wallTextureName_);
    trimColor = newTrimColor;
    Rebuild();
}

// Makes channel 0, the gable marks, ready for use. The count is set only when there is no channel
// at all, so an outline that already has channels keeps its count; the channel's info is set again
// each time.
void Building::EnsureGableChannel()
{
    if (shape.GetChannelCount() < 1)
        shape.SetChannelCount(1, -1);
    shape.SetChannelInfo(0, 0.0f, 1.0f, nullptr, true);
}

// ---- Drawing

void Building::Draw(DrawContext& context)
{
    if ((!roofTexture && !roofTextureName.empty()) || (!texture && !textureName.empty())) {
        // Made before a device existed: the textures load now and the model takes them.
        EnsureNamedTexture(roofTexture, roofTextureName);
        EnsureNamedTexture(texture, textureName);
        if (roofTexture || texture)
            BuildModel();
    }
    model->Draw(context);
    // A house with a parent stops here: its model is drawn, but not its outline, even when it is
    // selected or highlighted.
    if (GetParent().Resolve())
        return;
    const SceneHost& host = SceneHost::Get();
    if (IsSelected())
        shape.Draw(context, host.IsSubObjectMode(), true, 0xFFFFFFFFu);
    else if (HasFlag(kFlagHighlighted))
        shape.Draw(context, false, false, 0xFFA0A0A0u);
}

// ---- Changes

void Building::Update()
{
    // The outline is fitted to ground heights, so changed terrain calls for a new build; while the
    // walkthrough runs, the house is left as it is.
    const SceneHost& host = SceneHost::Get();
    if (!host.IsWalkthroughRunning() && host.IsTerrainChanged())
        Rebuild();
}

// The order matters: BuildModel reads the refitted outline, and the wall objects are updated only
// after both, so they see the new walls. The house stays dirty until they and the host have been
// told.
void Building::Rebuild()
{
    shape.SetSharpness(100.0f);
    shape.Rebuild(GroundHeightHost::kWalkways, 0.0f, -1);
    BuildModel();
    NoteBoundsChanged();
    SetDirty();
    // Walks a copy, because an object's Update may add or remove entries in wallObjects and so
    // invalidate the iteration. Handles that resolve to nothing give null and are skipped.
    for (const ObjectHandle& held : std::vector<ObjectHandle>(wallObjects)) {
        auto* object = dynamic_cast<Object*>(held.Resolve());
        if (object && object->IsKindOf(ClassIds::WallObject)) {
            object->Update();
            object->ClearDirty();
        }
    }
    SceneHost::Get().ObjectChanged(*this);
    ClearDirty();
}

void Building::BuildModel()
{
    ++buildCount;
    EnsureNamedTexture(roofTexture, roofTextureName);
    EnsureNamedTexture(texture, textureName);
    HouseBuilder builder;
    // With corner trim switched off, the builder gets a width of 0 instead of a separate flag.
    lastBuildOk = builder.Build(*model, shape, roofPitch, roofTexture, texture, trimColor, wallHeight, elevation,
                                overhang, fasciaWidth, cornerTrim ? cornerTrimWidth : 0.0f, baseHeight);
    // Remembers where the outline stood when the mesh was made, so SetTransform can carry that
    // mesh elsewhere. A matrix that can't be inverted leaves the identity.
    buildInverse = shape.GetTransform();
    if (!buildInverse.TryInvert())
        buildInverse = Matrix();
}

void Building::SetTransform(const Matrix& transform)
{
    shape.SetTransform(transform);
    // The inverse takes the mesh back from its built place before the new transform is applied:
    // built at x = 10 and moved to x = 15, the root shifts by 5. This must precede Rebuild, which
    // replaces buildInverse.
    if (ModelNode* root = model->GetRootNode())
        root->SetTransform(buildInverse * transform);
    Rebuild();
}

void Building::BeginEdit(int kind)
{
    Object::BeginEdit(kind);
    editKind = kind;
}

void Building::EndEdit()
{
    Object::EndEdit();
    // Only an edit begun with kind 0 ends without a rebuild. The -1 stored below isn't 0, so
    // ending again without a new BeginEdit would rebuild too.
    if (editKind != 0)
        Rebuild();
    editKind = -1;
}

// The base class changes the outline first; the wall objects are then placed again, since
// splitting a wall changes its length and the positions measured along it.
void Building::InsertPoint(int index, const ShapePoint& point, bool notify)
{
    Object::InsertPoint(index, point, notify);
    ReapplyWallObjects();
}

int Building::InsertPointAt(RayQuery& query, int mode)
{
    const int index = Object::InsertPointAt(query, mode);
    ReapplyWallObjects();
    return index;
}

// The wall objects are placed again whether or not a point was deleted; the base class's answer is
// passed on unchanged.
bool Building::DeletePoint(int index, bool notify)
{
    const bool deleted = Object::DeletePoint(index, notify);
    ReapplyWallObjects();
    return deleted;
}

// Hands each wall object its own current transform, so that its SetTransform runs again against
// the changed outline. The list is copied because those calls may alter it.
void Building::ReapplyWallObjects()
{
    for (const ObjectHandle& held : std::vector<ObjectHandle>(wallObjects)) {
        auto* object = dynamic_cast<Object*>(held.Resolve());
        if (object && object->IsKindOf(ClassIds::WallObject))
            object->SetTransform(object->GetTransform());
    }
}

// ---- Attached objects

void Building::CollectDependents(std::vector<Object*>& out, int mode)
{
    // Dependents are gathered only for mode -1; for other modes the list is left untouched.
    if (mode != -1)
        return;
    const SceneHost& host = SceneHost::Get();
    for (const ObjectHandle& held : wallObjects) {
        auto* object = dynamic_cast<Object*>(held.Resolve());
        if (!object || !object->IsKindOf(ClassIds::WallObject))
            continue;
        const Object* house = object->GetHost();
        if (!house || !house->IsKindOf(ClassIds::Building))
            continue;
        // Skips objects already collected, so a list shared between several calls gets no
        // duplicates, and objects the scene no longer holds.
        if (std::find(out.begin(), out.end(), object) != out.end() || !host.HasObject(*object))
            continue;
        out.push_back(object);
    }
}

// Handles are equal only if both Index and Magic agree. Adding one that is already held does
// nothing, so RemoveWallObject and the update loops meet each object once.
void Building::AddWallObject(const ObjectHandle& object)
{
    for (const ObjectHandle& held : wallObjects)
        if (held.Index == object.Index && held.Magic == object.Magic)
            return;
    wallObjects.push_back(object);
}

void Building::RemoveWallObject(const ObjectHandle& object)
{
    wallObjects.erase(std::remove_if(wallObjects.begin(), wallObjects.end(),
                                     [&](const ObjectHandle& held) {
                                         return held.Index == object.Index && held.Magic == object.Magic;
                                     }),
                      wallObjects.end());
}

Vec3List Building::WorldPoints() const
{
    Vec3List points;
    const int n = shape.GetNumPoints();
    for (int i = 0; i < n; ++i)
        points.PushBack(shape.GetPoint(i));
    return points;
}

// Returns the distance from the query line to the nearest wall, and writes the id of the wall's
// first point and the position along it. When it returns kNoWall, pointId and dist keep the
// caller's values.
float Building::FindNearestEdgePoint(const Vec3& lineStart, const Vec3& lineEnd, int32_t& pointId, float& dist) const
{
    const int n = shape.GetNumPoints();
    if (n < 2 || !FiniteVec(lineStart) || !FiniteVec(lineEnd))
        return kNoWall;
    // Holds a squared distance, so walls 1e7 units or more away count as not found. The root is
    // taken once, at the end.
    float best = 1e14f;
    int bestIndex = -1;
    float bestDist = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Vec3 a = shape.GetPoint(i);
        // The last wall closes the outline: with 4 points, wall 3 runs from point 3 back to point
        // 0.
        const Vec3 b = shape.GetPoint((i + 1) % n);
        if (!FiniteVec(a) || !FiniteVec(b))
            continue;
        Vec3 onQuery, onWall;
        float mQuery = 0.0f, mWall = 0.0f;
        if (!LineLineClosestPoints(lineStart, lineEnd, a, b, onQuery, onWall, mQuery, mWall))
            continue;
        const Vec3 d = onWall - onQuery;
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        // The strict comparison keeps the earlier wall on a tie, as when the nearest spot is a
        // corner shared by two walls.
        if (squared < best) {
            best = squared;
            bestIndex = i;
            bestDist = mWall;
        }
    }
    if (bestIndex < 0)
        return kNoWall;
    pointId = shape.GetPointId(bestIndex);
    dist = bestDist;
    return std::sqrt(best);
}

// Looks the wall up by point id, not index, since indices shift when points are inserted or
// deleted. Both ends are set to baseHeight, so the wall is level; on failure start and end are
// untouched.
bool Building::GetWall(int32_t pointId, Vec3& start, Vec3& end) const
{
    const int index = shape.FindPointId(pointId);
    const int n = shape.GetNumPoints();
    if (index < 0 || n < 2)
        return false;
    start = shape.GetPoint(index);
    end = shape.GetPoint((index + 1) % n);
    start.y = end.y = baseHeight;
    return true;
}

bool Building::GetAttachmentTransform(Matrix& out, int32_t pointId, float dist, float elevationAbove, float scaleX,
                                      float scaleY) const
{
    // A caller that ignores a false result still gets the identity, not stale values.
    out = Matrix();
    Vec3 p, q;
    if (!GetWall(pointId, p, q))
        return false;
    // The frame stands at Q with z leaving the wall on the side the outline's winding puts outside, y up and x
    // running from Q back towards P.
    const Vec3 up(0.0f, 1.0f, 0.0f);
    // With P at x = 0 and Q at x = 10, along is (-10, 0, 0), which gives a z axis of (0, 0, -1)
    // and an x axis of (-1, 0, 0), pointing from Q to P.
    const Vec3 along = p - q;
    Vec3 zAxis = along.Cross(up);
    zAxis.y = 0.0f;
    const float zLength = zAxis.Length();
    // A wall whose ends coincide has no direction; the fixed axis avoids a division by zero.
    if (zLength > 1e-6f)
        zAxis = zAxis * (1.0f / zLength);
    else
        zAxis = Vec3(0.0f, 0.0f, 1.0f);
    const Vec3 xAxis = up.Cross(zAxis);
    Matrix frame;
    frame._11 = xAxis.x, frame._12 = xAxis.y, frame._13 = xAxis.z;
    frame._21 = up.x, frame._22 = up.y, frame._23 = up.z;
    frame._31 = zAxis.x, frame._32 = zAxis.y, frame._33 = zAxis.z;
    frame._41 = q.x, frame._42 = q.y, frame._43 = q.z;
    Matrix local;
    // The half turn is about the object's own upright axis. The translation is set afterwards, so
    // the place along the wall is the same for either winding.
    if (PolygonNormalOfList(WorldPoints()).y < 0.0f)
        local.RotateY(3.14159265f);
    // dist is a fraction measured from P while the frame starts at Q, hence 1 - dist: on a wall 10
    // long, 0.25 gives 7.5 from Q, which is 2.5 from P.
    local.SetTranslationXYZ((1.0f - dist) * along.Length(), elevationAbove, 0.0f);
    Matrix scale;
    scale.SetDiagonal(scaleX, scaleY, 1.0f);
    // Vectors are rows here, so the leftmost matrix acts first: scaling comes before the offset
    // and does not stretch the distance along the wall or the elevation.
    out = scale * local * frame;
    return true;
}

// Edge i starts at point i and is a gable when its value in channel 0 is above 0. The range check
// also turns the negative index of an unknown point id, as IsGableWall may pass, into false.
bool Building::IsGableEdge(int index) const
{
    if (shape.GetChannelCount() < 1)
        return false;
    const std::vector<float>& values = shape.GetChannel(0).values;
    return index >= 0 && static_cast<size_t>(index) < values.size() && values[static_cast<size_t>(index)] > 0.0f;
}

bool Building::IsGableWall(int32_t pointId) const
{
    return IsGableEdge(shape.FindPointId(pointId));
}

// ---- Properties

void Building::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    // Each case that stores a value falls out to the single Rebuild below; unknown ids, and gable
    // text the outline refuses, return without one.
    switch (id) {
    case kPropRoofTexture:
        AssignNamedTexture(roofTexture, roofTextureName, text);
        break;
    case kPropWallTexture:
        SetTexture(text);
        break;
    case kPropWallHeight:
        wallHeight = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropElevation:
        elevation = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropRoofPitch:
        roofPitch = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropTrimColor:
        trimColor = ParseColorWord(text);
        break;
    case kPropGable:
        // The channel must exist before text is written to it, as an outline may have none yet.
        EnsureGableChannel();
        if (!shape.SetChannelText(0, text, blob))
            return;
        break;
    default:
        return;
    }
    Rebuild();
}

void Building::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropRoofTexture:
        text = roofTextureName;
        return;
    case kPropWallTexture:
        text = textureName;
        return;
    case kPropWallHeight:
        text = FloatText(wallHeight);
        return;
    case kPropElevation:
        text = FloatText(elevation);
        return;
    case kPropRoofPitch:
        text = FloatText(roofPitch);
        return;
    case kPropTrimColor:
        // Written as an unsigned decimal, which ParseColorWord reads back to the same 32 bits:
        // 0xFFFFFFFF becomes "4294967295".
        text = std::to_string(trimColor);
        return;
    case kPropGable:
        shape.GetChannelText(0, text, blob);
        return;
    default:
        return;
    }
}

void Building::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    // The values go in the member order of PanelValues. The gable entry may be one of the special
    // values for mixed or no edited points instead of 0 or 1.
    MakeBuildingRows(list, {roofTextureName, textureName, wallHeight, elevation, roofPitch, trimColor,
                            ChannelValueAsBool(shape, 0)});
}

void Building::AddToMaterialList()
{
    char item[512];
    // snprintf cuts an overlong name to 511 characters and still ends the string.
    std::snprintf(item, sizeof(item), "%s (%s)", Text(kNameStringId).c_str(), FileTitle(textureName).c_str());
    SceneHost::Get().AddMaterialItem(Text(ObjectStringIds::kBuilding), item, PolygonArea(shape.GetCurve().points), 5);
}

// ---- File

void Building::Save(PropertyStream& stream)
{
    // Load looks for the same names, so renaming one here means renaming it there. The outline is
    // written last and read last.
    Object::Save(stream);
    stream.WriteString("RoofTexture", roofTextureName);
    stream.WriteString("WallTexture", textureName);
    stream.WriteFloat("WallHeight", wallHeight);
    stream.WriteFloat("Elevation", elevation);
    stream.WriteFloat("RoofPitch", roofPitch);
    stream.WriteUInt("TrimColor", trimColor);
    shape.Save(stream, false);
}

void Building::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string roofName, wallName;
    // The names are read into locals because AssignNamedTexture and SetTexture have to change the
    // texture along with its stored name.
    stream.ReadDataName("RoofTexture", roofName, kDefaultRoofTexture);
    stream.ReadDataName("WallTexture", wallName, kDefaultWallTexture);
    // The numbers fall back to 0, not to the defaults a new house gets; the two textures do fall
    // back to their defaults.
    stream.ReadFloat("WallHeight", wallHeight, 0.0f);
    stream.ReadFloat("Elevation", elevation, 0.0f);
    stream.ReadFloat("RoofPitch", roofPitch, 0.0f);
    stream.ReadUInt("TrimColor", trimColor, 0u);
    AssignNamedTexture(roofTexture, roofTextureName, roofName);
    SetTexture(wallName);
    shape.Load(stream, false);
    // Set again after loading, because a house's walls need a closed outline whatever the stream
    // held. The gable channel is likewise made sure of before the one Rebuild.
    shape.SetClosed(true);
    EnsureGableChannel();
    Rebuild();
}
