/*
 * Places a sprinkler head as an accessory model, shows its watered area as a translucent fan while
 * editing, and runs its water effects during the walkthrough. RebuildSpray is the centre: it
 * clears the head's effects, sets the model again, turns its "fx_" marker parts into effects and
 * deletes them, then has BuildFan make the outline, fan vertices and bounds that drawing, picking
 * and culling share. Edits mostly just raise rebuildPending, and the next Update does the work
 * once. The angle and radius are stored as given and held to their ranges where they are used.
 */
#include "objects/water/SprinklerHead.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_set>

#include "app/document/PerchList.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/math/Plane.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/effects/Effect.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/effects/SoundEffect.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Texture.h"
#include "objects/water/Fountain.h"
#include "objects/water/ModelParts.h"

namespace {

constexpr int kNameStringId = 6107;     // "Sprinkler Head"
constexpr int kOnDuringStringId = 6108; // "On during liveview walkthrough"
constexpr int kRadiusStringId = 6109;   // "Radius"
constexpr int32_t kEvening = 5;
constexpr float kEveningAlpha = 0.35f;
constexpr float kQuarterTurn = std::numbers::pi_v<float> * 0.5f;
constexpr float kFullTurn = std::numbers::pi_v<float> * 2.0f;
constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
// The fan's render item draws after everything else.
constexpr float kOverlaySortKey = 9999999.0f;
// Samples of the fan's curve per span between two of its 16 control points.
constexpr int kFanSamples = 4;

// The value held to the range; a value that is no number takes the low end.
float Held(float value, float low, float high)
{
    // The test for NaN has to come first: std::clamp compares with less-than, which is false for
    // NaN, so it would hand the NaN back.
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

// What AddHeadRows shows. As constructed it describes a new head, which is what InitClass passes;
// GetProps overwrites all four fields with the head's own.
struct HeadValues
{
    bool on = true;
    float angle = SprinklerHead::kDefaultAngle;
    float radius = SprinklerHead::kDefaultRadius;
    float elevation = 0.0f;
};

// The rows after the Accessory's "Options" section.
void AddHeadRows(PropList& list, const HeadValues& values)
{
    using S = SprinklerHead;
    list.Add(Prop::IntWithParams(S::kPropOnDuringLiveview, values.on ? 1 : 0,
                                 StringResourceFirstLine(kOnDuringStringId), Prop::kTypeCheck));
    list.Add(Prop::FloatNumber(S::kPropAngleValue, 2, values.angle, 0, S::kMinAngle, S::kMaxAngle,
                               StringResourceFirstLine(ObjectStringIds::kAngle)));
    list.Add(Prop::FloatNumber(S::kPropRadius, 1, values.radius, 0, S::kMinRadius, S::kMaxRadius,
                               StringResourceFirstLine(kRadiusStringId)));
    list.Add(Prop::FloatNumber(Accessory::kPropElevation, 1, values.elevation, 0, 0.0f, 360.0f,
                               StringResourceFirstLine(ObjectStringIds::kElevation), 0.0f, 120.0f));
}

bool IsEvening()
{
    const Settings* settings = Settings::Get();
    return settings && settings->GetTimeOfDay() == kEvening;
}

// The nozzle number after "fx_sprn": its digits; -1 without any, and beyond any angle's reach for a number too long.
int NozzleIndex(const std::string& name)
{
    // Starting at -1 keeps "no digits" apart from nozzle 0. As -1 lies below any last nozzle, an
    // unnumbered nozzle sprays at every angle.
    int index = -1;
    // The digits start after the seven characters of the prefix: "fx_sprn12" goes from -1 to 1 to
    // 12. The cap keeps the next multiplication by ten inside an int however long the number is.
    for (size_t i = 7; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
        index = std::min((index < 0 ? 0 : index) * 10 + (name[i] - '0'), 1000000);
    return index;
}

// The head's fan and outline, drawn late over the scene.
class FanOverlayItem : public RenderItem
{
public:
    explicit FanOverlayItem(const ObjectHandle& owner) : head(owner) { sortKey = kOverlaySortKey; }
    void Draw(DrawContext& context) override
    {
        // The item keeps a handle, not a pointer, because it is drawn later than it is queued; a
        // handle that resolves to no sprinkler head draws nothing.
        if (auto* object = dynamic_cast<SprinklerHead*>(head.Resolve()))
            object->DrawOverlay(context);
    }

private:
    ObjectHandle head;
};

} // namespace

SprinklerHead::SprinklerHead(const ObjectHandle& ownHandle) : Accessory(ownHandle)
{
    SetFlag(kFlagReceivesLightmaps, true);
    SetFlag(kFlagCastsShadows, false);
    AssignResource(fanTexture, TextureIfAvailable(kFanTexture));
    overlayItem = std::make_unique<FanOverlayItem>(ownHandle);
}

SprinklerHead::~SprinklerHead()
{
    // The render list may still refer to the kept item, which this head owns, so it is taken out
    // before the members are destroyed.
    RenderList::Get().Remove(*overlayItem);
    AssignResource(fanTexture, static_cast<Texture*>(nullptr));
}

void SprinklerHead::InitClass()
{
    InitClassDefaults<Accessory>(ClassIds::SprinklerHead, DefaultProps(), kPropTitle, kNameStringId,
                                 [](PropList& list) {
                                     // The Accessory's elevation row goes first because
                                     // AddHeadRows adds a row with the same id and its own range;
                                     // removing it afterwards would take both.
                                     list.RemoveIds({kPropModel, kPropAlign, kPropElevation});
                                     AddHeadRows(list, HeadValues());
                                 });
}

void SprinklerHead::Init(const Vec3& at, float arcAngle, float throwRadius, float height, bool on)
{
    // The base is set up first, then the three fields, then the spray is built, since RebuildSpray
    // reads all of them.
    Accessory::Init(kDefaultModel, at, Vec3(), Vec3(), height, false, true);
    angleValue = arcAngle;
    radius = throwRadius;
    onDuringLiveview = on;
    RebuildSpray();
}

float SprinklerHead::HeldAngle() const
{
    return Held(angleValue, kMinAngle, kMaxAngle);
}

float SprinklerHead::HeldRadius() const
{
    return Held(radius, kMinRadius, kMaxRadius);
}

int SprinklerHead::LastNozzle() const
{
    // The factor is 1/45, one nozzle for each 45 degrees, rounded: 90 gives 2, so nozzles 0, 1 and
    // 2 spray, and 100 gives 2.22, which is still 2.
    return RoundToInt(HeldAngle() * 0.022222223f);
}

// ---- Building

void SprinklerHead::Rebuild()
{
    Accessory::Rebuild();
    // Only the accessory part is rebuilt at once. RebuildSpray calls the Accessory's version by
    // name so that it does not come back here and raise the flag again.
    rebuildPending = true;
}

void SprinklerHead::RebuildSpray()
{
    SceneHost& host = SceneHost::Get();
    // Effects are removed before new ones are made; without this each rebuild would add another
    // set on top of the last.
    host.RemoveEffectsOf(*this);
    // A head always shows its model at the model's own size.
    SetSize(Vec3(), false);
    std::string path = GetModelName();
    // Only the part of the name before the first bar is the path: "a|b" becomes "a".
    if (const size_t bar = path.find('|'); bar != std::string::npos)
        path.resize(bar);
    SetModel(path);
    Model* placed = GetModel();
    if (placed) {
        // A copy, taken while the markers are still in the model; the sound is placed at its
        // centre after they are gone.
        const Box modelBox = placed->GetBounds();
        // When this is false the loop below still runs, because the markers have to be deleted
        // either way.
        const bool alive = host.IsWalkthroughRunning() && onDuringLiveview;
        std::vector<NodeMatrixEntry> parts;
        placed->CollectNodes("fx_", parts);
        std::unordered_set<const ModelNode*> gone;
        bool spraying = false;
        int effects = 0;
        for (const NodeMatrixEntry& entry : parts) {
            ModelNode* node = entry.node;
            // The list was collected before any deletion, so an entry can point to a node that
            // went with an earlier part. The pointer is looked up before anything is read through
            // it.
            if (gone.count(node))
                continue;
            std::vector<Mesh*> meshes;
            node->CollectMeshes(meshes);
            if (meshes.empty() || !meshes[0])
                continue;
            Vec3 centre, normal;
            // Birds, ripples and nozzles share one limit. A nozzle beyond the arc counts towards
            // it too, although AddNozzleSpray makes no effect for it.
            if (alive && effects < kMaxPartEffects &&
                ModelPartCentre(*node, entry.matrix, *meshes[0], centre, normal)) {
                const std::string& name = node->name;
                if (StartsWithNoCase(name, "fx_bird")) {
                    ++effects;
                    PerchHost::Get().OfferPerch(centre, *this);
                } else if (StartsWithNoCase(name, "fx_rip")) {
                    ++effects;
                    Fountain::AddPartRipple(centre, *this);
                    spraying = true;
                } else if (StartsWithNoCase(name, "fx_sprn")) {
                    ++effects;
                    AddNozzleSpray(NozzleIndex(name), centre, normal);
                    spraying = true;
                }
            }
            // The markers never show, in the editor either.
            DeleteModelPart(*placed, node, gone);
        }
        // One sound serves the whole head, however many parts spray; a head with nothing but bird
        // perches stays silent.
        if (alive && spraying) {
            if (auto* sound =
                    dynamic_cast<SoundEffect*>(host.CreateEffect(kSoundEffect, modelBox.Center(), Vec3(), *this)))
                sound->SetVolume(100);
        }
        // The box and the pick index without the markers.
        Accessory::Rebuild();
    }
    // Runs without a model as well, so that a head whose model is unavailable still has a fan to
    // see and pick.
    BuildFan();
    // Cleared last: if a call above raised the flag, this build has already answered it.
    rebuildPending = false;
}

void SprinklerHead::BuildFan()
{
    // The arc in the head's own coordinates: angle 0 along +Z turning towards +X, which is the sampler's angle 0
    // along +X turning towards -Z taken a quarter turn back.
    const float held = HeldAngle();
    // At the top of the range the sweep is exactly a full turn, so the arc closes on itself
    // without depending on the rounding of the conversion.
    const float sweep = held >= kMaxAngle ? kFullTurn : held * kDegreesToRadians;
    const Vec3 centre(0.0f, kFanLift, 0.0f);
    Vec3List arc;
    // With an angle of 90 the sampler runs from -90 to 0 degrees, which is from +Z to +X in the
    // head's coordinates.
    SplineArc(centre, arc, -kQuarterTurn, sweep - kQuarterTurn, HeldRadius(), 0, kFanSamples, false);
    Vec3List points;
    points.Reserve(arc.Size() + 2);
    points.PushBack(centre);
    for (int i = 0; i < arc.Size(); ++i)
        points.PushBack(arc[i]);
    // Starting and ending at the centre gives the outline both straight edges, and lets the same
    // points serve as a triangle fan around the first one.
    points.PushBack(centre);
    outline.Build(points, GetTransform(), true);
    fanVertices.resize(static_cast<size_t>(outline.points.Size()));
    // Every vertex takes the gauge's translucent disc at the texture's centre: its corner is clear, and a fan
    // sampled there would not show at all.
    for (int i = 0; i < outline.points.Size(); ++i)
        fanVertices[static_cast<size_t>(i)] = MeshVertex(outline.points[i], Vec3(0.0f, 1.0f, 0.0f), 0.5f, 0.5f);
    Model* placed = GetModel();
    // The bounds cover the model and the fan together, so that Draw does not cull the head while
    // its fan is in view but its model is not.
    bounds = placed ? placed->GetBounds() : Box();
    bounds.ExtendByPoints(outline.points);
    NoteBoundsChanged();
}

void SprinklerHead::AddNozzleSpray(int index, const Vec3& at, const Vec3& direction)
{
    // Nozzles are numbered along the arc, so a smaller angle silences the higher numbers.
    if (index > LastNozzle())
        return;
    Effect* effect = SceneHost::Get().CreateEffect(kSprayEffect, at, direction, *this);
    auto* emitter = dynamic_cast<ParticleEmitter*>(effect);
    if (!emitter)
        return;
    // The factor is 1/15, so the effect keeps its own scale at a radius of 15. At 30, k is 2:
    // doubling both velocity and acceleration doubles the distance covered in the same time, and
    // the particle sizes grow to match.
    const float k = HeldRadius() * 0.06666667f;
    emitter->Vel = emitter->Vel * k;
    emitter->Accel = emitter->Accel * k;
    emitter->MinSize *= k;
    emitter->MaxSize *= k;
    emitter->MinSizeVel *= k;
    emitter->MaxSizeVel *= k;
    if (IsEvening())
        emitter->Alpha *= kEveningAlpha;
}

// ---- Frames

void SprinklerHead::Update()
{
    Accessory::Update();
    // Several property changes between two updates cost one build. A terrain change rebuilds too,
    // even when nothing about the head was edited.
    if (SceneHost::Get().IsTerrainChanged() || rebuildPending)
        RebuildSpray();
}

const Box& SprinklerHead::GetBounds()
{
    return bounds;
}

bool SprinklerHead::GetScreenRect(ScreenRect& rect)
{
    const bool shown = Accessory::GetScreenRect(rect);
    ScreenRect fan;
    // Without a fan on screen the model's answer stands; with one, the result is the fan's
    // rectangle alone or the smallest rectangle round both.
    if (!outline.GetScreenRect(&fan))
        return shown;
    if (!shown) {
        rect = fan;
        return true;
    }
    rect.left = std::min(rect.left, fan.left);
    rect.top = std::min(rect.top, fan.top);
    rect.right = std::max(rect.right, fan.right);
    rect.bottom = std::max(rect.bottom, fan.bottom);
    return true;
}

void SprinklerHead::Draw(DrawContext& context)
{
    Model* placed = GetModel();
    if (!placed || !context.IsBoxVisible(GetBounds()))
        return;
    placed->Draw(context);
    // An item of its own when the kept one is still queued (a second draw in one frame).
    if (!SceneHost::Get().IsWalkthroughRunning() && !context.AddKeptRenderItem(*overlayItem))
        context.AddRenderItem(std::make_unique<FanOverlayItem>(ObjectHandle(this)));
}

void SprinklerHead::DrawOverlay(DrawContext& context)
{
    if (fanVertices.size() >= 3)
        DrawTexturedFan(fanVertices.data(), static_cast<int>(fanVertices.size()), fanTexture, RenderModeModelAlpha);
    // A head that belongs to a parent still shows its fan, but neither outline nor dimension.
    const bool topLevel = GetParent().IsNull();
    if (IsSelected() && topLevel) {
        outline.Draw(context, kSelectedColor);
        const Settings* settings = Settings::Get();
        if (settings && settings->GetAutoDimensions() && outline.points.Size() >= 2) {
            // BuildFan puts the centre first and the start of the arc second, so this single edge
            // is the radius.
            Vec3List firstRadius;
            firstRadius.PushBack(outline.points[0]);
            firstRadius.PushBack(outline.points[1]);
            DrawEdgeLengths(context, firstRadius, Matrix(), false, true);
        }
    } else if (HasFlag(kFlagHighlighted) && topLevel) {
        outline.Draw(context, kHighlightColor);
    }
}

void SprinklerHead::HitTest(RayQuery& query)
{
    // Just selection rays are answered, and by the fan's area instead of the model's triangles: a
    // click anywhere inside the outline picks the head.
    if (query.purpose != RayQuery::kPurposeSelection || !query.Accepts(this) || outline.points.Size() < 3)
        return;
    // The ray is cut with the horizontal plane at the head's own height, and the crossing is then
    // tested against the outline.
    const float height = GetTransform()._42;
    Vec3 crossing;
    if (!IntersectSegmentPlane(query.start, query.end,
                               Plane::FromPointNormal(Vec3(0.0f, height, 0.0f), Vec3(0.0f, 1.0f, 0.0f)), &crossing))
        return;
    if (outline.Contains(crossing))
        query.RecordHit(this, crossing, Vec3(0.0f, 1.0f, 0.0f), (crossing - query.start).Length(), -1, 0);
}

// ---- Scene, walkthrough and editing

void SprinklerHead::OnAddedToScene()
{
    Accessory::OnAddedToScene();
    // Left to the next Update, which builds the spray and fan once the head is in the scene.
    rebuildPending = true;
}

void SprinklerHead::OnRemovedFromScene()
{
    Accessory::OnRemovedFromScene();
    // The effects are created through the scene host, so they have to be taken out there when the
    // head leaves.
    SceneHost::Get().RemoveEffectsOf(*this);
}

void SprinklerHead::BeginLiveview()
{
    // RebuildSpray asks the host whether the walkthrough is running, so the host must already
    // report it when this is called; otherwise the head stays dry.
    CreatePartEffects();
    rebuildPending = true;
    RebuildSpray();
}

void SprinklerHead::EndLiveview()
{
    ClearPartEffects();
    // Removes the water effects and builds the head again; with the walkthrough over, no new ones
    // are made.
    RebuildSpray();
}

void SprinklerHead::BeginEdit(int kind)
{
    Accessory::BeginEdit(kind);
    // The effects stay away during the edit; EndEdit raises the flag and the next Update restores
    // whatever applies.
    SceneHost::Get().RemoveEffectsOf(*this);
}

void SprinklerHead::EndEdit()
{
    Accessory::EndEdit();
    rebuildPending = true;
}

Vec3 SprinklerHead::GetSize()
{
    // The radius stands in for the size on all three axes, as it is the one dimension of a head
    // that can change.
    return Vec3(radius, radius, radius);
}

void SprinklerHead::Scale(const Matrix&, const Vec3& centre, const Vec3& pos, const Vec3& factors,
                          const Vec3& extraFactors)
{
    const Vec3 offset = pos - centre;
    // The head moves away from the centre of scaling in proportion: an offset of 10 with an extra
    // factor of 0.5 becomes 15.
    position = centre + Vec3(offset.x * (1.0f + extraFactors.x), offset.y * (1.0f + extraFactors.y),
                             offset.z * (1.0f + extraFactors.z));
    // The x factors alone decide the radius, so stretching along y or z moves the head without
    // changing its throw.
    radius = Held(factors.x + kRadiusPerScaleStep * extraFactors.x, kMinRadius, kMaxRadius);
    Rebuild();
}

// ---- Files and panels

void SprinklerHead::Load(PropertyStream& stream)
{
    Accessory::Load(stream);
    // A missing key keeps the value the head has: a record without "OnDuringLiveview" sprays.
    stream.ReadFloat("Angle", angleValue, angleValue);
    stream.ReadFloat("Radius", radius, radius);
    stream.ReadBool("OnDuringLiveview", onDuringLiveview, onDuringLiveview);
    // Built at once, after the last value is read, because the build depends on all three.
    RebuildSpray();
}

void SprinklerHead::Save(PropertyStream& stream)
{
    Accessory::Save(stream);
    stream.WriteFloat("Angle", angleValue);
    stream.WriteFloat("Radius", radius);
    stream.WriteBool("OnDuringLiveview", onDuringLiveview);
}

void SprinklerHead::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    switch (id) {
    case kPropOnDuringLiveview:
        // No rebuild is needed: the switch matters only to the walkthrough, and BeginLiveview
        // builds the spray again.
        onDuringLiveview = PropertyStream::ParseInt(text.c_str()) > 0;
        return;
    case kPropAngleValue:
        // Stored unchecked, so the panel and the file give back what was entered, while HeldAngle
        // limits what is built.
        angleValue = PropertyStream::ParseFloat(text.c_str());
        rebuildPending = true;
        return;
    case kPropRadius:
        radius = PropertyStream::ParseFloat(text.c_str());
        rebuildPending = true;
        return;
    default:
        Accessory::SetPropertyText(id, text, blob);
        return;
    }
}

void SprinklerHead::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropOnDuringLiveview:
        text = std::to_string(onDuringLiveview ? 1 : 0);
        return;
    case kPropAngleValue:
        text = Prop::FormatFloat(angleValue);
        return;
    case kPropRadius:
        text = Prop::FormatFloat(radius);
        return;
    default:
        Accessory::GetPropertyText(id, text, blob);
        return;
    }
}

void SprinklerHead::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    Accessory::GetProps(list);
    // A head has no free size, rotation, model or materials, so those rows go. Elevation is
    // removed as well but returns through AddHeadRows, which is why this must come first.
    list.RemoveIds({kPropAdvanced, kPropModel, kPropAlign, kPropElevation, kPropWidth, kPropHeight, kPropDepth,
                    kPropAngleX, kPropAngleY, kPropAngleZ, kPropMaterials, kPropAspect});
    list.ReplaceId(kPropOptions, {OptionsRow(kPropOptions)});
    HeadValues values;
    values.on = onDuringLiveview;
    values.angle = angleValue;
    values.radius = radius;
    values.elevation = GetElevation();
    AddHeadRows(list, values);
}

void SprinklerHead::AddToMaterialList()
{
    // Counts one piece, whatever the angle and radius.
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(ObjectStringIds::kWaterFeatures),
                                     StringResourceFirstLine(kNameStringId), 1.0f, 0);
}
