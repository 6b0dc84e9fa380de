/*
 * Steps a water arc through the scene from the nozzle part of the model, wraps a tube mesh round
 * it and, during the walkthrough, moves on and off states along the tube's rings as vertex alpha.
 * RebuildJet is the single place that builds: Init, Load and PrepareLiveview call it at once,
 * while other changes set rebuildPending and leave the work to the next Update. Each walkthrough
 * frame then goes through AdvanceWater, the displacer and UpdateTiming, in that order. ringStates,
 * ringCount and the mesh's colour stream describe the same rings and have to change together. The
 * splash, sound and ripples are held by handle and follow the alpha at the landing end.
 */
#include "objects/water/JumpingJet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/math/Random.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/effects/Effect.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/effects/SoundEffect.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshBuilders.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "engine/water/WaterRippleEmitter.h"
#include "engine/water/WaterRippleTarget.h"
#include "objects/water/ModelParts.h"

namespace {

constexpr int kNameStringId = 6100;       // "Jumping Jet"
constexpr int kFlowRateStringId = 6101;   // "Flow rate"
constexpr int kStartDelayStringId = 6102; // "Start delay"
constexpr int kOnTimeStringId = 6103;     // "On time"
constexpr int kOffTimeStringId = 6104;    // "Off time"
constexpr int kTravelTimeStringId = 6105; // "Travel time"
constexpr int32_t kEvening = 5;
constexpr float kEveningAlpha = 0.35f;
// AdvanceWater finds a ring's colours at ring * 5 + k, so this has to agree with the vertex layout
// BuildJumpingJetMesh gives a tube of kTubeSides sides.
constexpr int kVerticesPerRing = JumpingJet::kTubeSides + 1;

// A timing that is no finite number counts as none.
float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

bool IsFinite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Feeds AddJetRows from two sides: as constructed for the class defaults, and filled from a jet's
// own fields in GetProps, so both lists get the same rows in the same order. The on and off times
// here start at 1, while the fields of a JumpingJet start at 0.
struct JetValues
{
    float angle = 60.0f;
    float elevation = 0.0f;
    float flowRate = JumpingJet::kDefaultFlowRate;
    float startDelay = 0.0f;
    float onTime = 1.0f;
    float offTime = 1.0f;
};

// The rows after the Accessory's "Options" section: the angle, the elevation, the flow and the timing.
void AddJetRows(PropList& list, const JetValues& values)
{
    using J = JumpingJet;
    const auto text = [](int id) { return StringResourceFirstLine(id); };
    list.Add(Prop::FloatNumber(J::kPropAngle, 2, values.angle, 0, -89.0f, 90.0f, text(ObjectStringIds::kAngle), 40.0f,
                               80.0f));
    list.Add(Prop::FloatNumber(Accessory::kPropElevation, 1, values.elevation, 0, 0.0f, 360.0f,
                               text(ObjectStringIds::kElevation), 0.0f, 120.0f));
    list.Add(Prop::FloatNumber(J::kPropFlowRate, 0, values.flowRate, 0, 25.0f, 100.0f, text(kFlowRateStringId)));
    list.Add(Prop::FloatNumber(J::kPropStartDelay, 3, values.startDelay, 2, 0.0f, 60.0f, text(kStartDelayStringId)));
    list.Add(Prop::FloatNumber(J::kPropOnTime, 3, values.onTime, 2, 0.0f, 60.0f, text(kOnTimeStringId)));
    list.Add(Prop::FloatNumber(J::kPropOffTime, 3, values.offTime, 2, 0.0f, 60.0f, text(kOffTimeStringId)));
}

} // namespace

std::string JumpingJet::TravelTimeText(float seconds)
{
    // Both decimals stay, as a stopwatch shows them: 60 steps read "1.50 s".
    char text[64];
    // Even the largest float takes about 45 characters in this format, so 64 hold any finite
    // value; infinities and NaN are shown as 0.
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(std::isfinite(seconds) ? seconds : 0.0f));
    return text;
}

namespace {

// Without settings it is not evening, and the splash keeps its full alpha.
bool IsEvening()
{
    const Settings* settings = Settings::Get();
    return settings && settings->GetTimeOfDay() == kEvening;
}

} // namespace

JumpingJet::JumpingJet(const ObjectHandle& ownHandle) : Accessory(ownHandle)
{
    SetFlag(kFlagReceivesLightmaps, true);
    SetFlag(kFlagCastsShadows, false);
    AssignResource(bumpTexture, TextureIfAvailable(kBumpTexture));
}

JumpingJet::~JumpingJet()
{
    // The displacer works on jetMesh through the raw pointer given to Attach, so it is detached
    // before the mesh is freed. RemoveWater and BuildJet keep the same order.
    displacer.Attach(nullptr, -0.5f);
    jetMesh.reset();
    AssignResource(bumpTexture, static_cast<Texture*>(nullptr));
}

void JumpingJet::InitClass()
{
    InitClassDefaults<Accessory>(ClassIds::JumpingJet, DefaultProps(), kPropTitle, kNameStringId, [](PropList& list) {
        // AddJetRows adds an elevation row under the same id, so the Accessory's row has to go
        // first or the id would be listed twice.
        list.RemoveIds({kPropModel, kPropAlign, kPropElevation});
        AddJetRows(list, JetValues());
    });
}

void JumpingJet::Init(const Vec3& at, float turn, float height, float on, float off, float delay, float flow)
{
    // The turn becomes the angle about x. The base has to be set up first because RebuildJet reads
    // the model name, and the timing and flow have to be stored before it because it reads them
    // too.
    Accessory::Init(kDefaultModel, at, Vec3(), Vec3(turn, 0.0f, 0.0f), height, false, true);
    onTime = on;
    offTime = off;
    startDelay = delay;
    flowRate = flow;
    RebuildJet();
}

// ---- Building

void JumpingJet::Rebuild()
{
    Accessory::Rebuild();
    // Several changes between two updates cost one build this way. RebuildJet itself calls
    // Accessory::Rebuild by its qualified name, so it does not come back through this override.
    rebuildPending = true;
}

void JumpingJet::RemoveWater()
{
    displacer.Attach(nullptr, -0.5f);
    jetMesh.reset();
    SceneHost::Get().RemoveEffectsOf(*this);
    splash = ObjectHandle();
    sound = ObjectHandle();
    ripple = ObjectHandle();
}

void JumpingJet::RebuildJet()
{
    // The old water and its values go before anything can fail below. If the model has no usable
    // part, ringCount stays 0 and jetNodeName empty, which is what AdvanceWater checks before it
    // touches a mesh.
    RemoveWater();
    arc = Vec3List();
    landed = false;
    travelTime = 0.0f;
    ringCount = 0;
    ringStates.clear();
    jetNodeName.clear();
    // A fresh copy of the model: the tube of an earlier build goes with the old copy.
    std::string path = GetModelName();
    // Whatever follows the first '|' in the model name is dropped, so "a.ism|b" loads "a.ism".
    if (const size_t bar = path.find('|'); bar != std::string::npos)
        path.resize(bar);
    SetModel(path);
    if (Model* placed = GetModel()) {
        // The catalog's picture of the water at rest goes: the arc is built for the place.
        std::vector<NodeMatrixEntry> previews;
        placed->CollectNodes("preview", previews);
        std::unordered_set<const ModelNode*> gone;
        for (const NodeMatrixEntry& entry : previews)
            DeleteModelPart(*placed, entry.node, gone);
        std::vector<NodeMatrixEntry> parts;
        placed->CollectNodes("fx_", parts);
        for (const NodeMatrixEntry& entry : parts) {
            ModelNode* node = entry.node;
            // The search for "fx_" brings in other effect parts as well; a name starting with
            // "fx_jet" in any letter case is accepted, and nodes recorded in gone are passed over.
            if (gone.count(node) || !StartsWithNoCase(node->name, "fx_jet"))
                continue;
            std::vector<Mesh*> meshes;
            node->CollectMeshes(meshes);
            // A part without a mesh has no centre or normal to measure, so the search goes on to
            // the next candidate.
            if (meshes.empty() || !meshes[0])
                continue;
            Vec3 centre, normal;
            if (!ModelPartCentre(*node, entry.matrix, *meshes[0], centre, normal))
                continue;
            // The centre and normal come from the part's own mesh, so they are measured before the
            // children are deleted here and the meshes in BuildJet.
            node->DeleteChildren();
            BuildJet(*node, centre, normal, entry.matrix);
            // The name is kept rather than the node pointer, since SetModel replaces the model on
            // a later build.
            jetNodeName = node->name;
            // One jet per model: the water of further "fx_jet" parts would share the first one's rings.
            break;
        }
        // The box and the pick index follow the arc.
        Accessory::Rebuild();
        placed->SetSortMode(0);
    }
    // The first slug begins as soon as the start delay is over. With a running time of 10 and a
    // delay of 2, the three times become 12, and Update holds the water back until then. A
    // negative or non-finite delay counts as 0.
    waterOn = true;
    const float now = FrameClock::GetRunningTime();
    startTime = lastSwitchTime = lastShiftTime = now + std::max(FiniteOrZero(startDelay), 0.0f);
    rebuildPending = false;
    // At this point the ring states are all 0 and no time has passed, so the call shifts nothing
    // but writes alpha 0 to the new tube, which would otherwise show before its water has
    // travelled.
    if (SceneHost::Get().IsWalkthroughRunning())
        AdvanceWater();
}

void JumpingJet::BuildJet(ModelNode& node, const Vec3& centre, const Vec3& normal, const Matrix& above)
{
    displacer.Attach(nullptr, -0.5f);
    jetMesh.reset();
    node.SetShadowCaster(false, false);
    node.SetLit(false, false);
    node.flags |= ModelNode::Drawn;
    // The part's own mesh goes so that the tube becomes meshes[0], the one AdvanceWater colours.
    node.DeleteMeshes();

    // The arc, a step of a tenth of the velocity at a time, gravity taking 9.6 off its vertical part each step.
    Vec3 p = centre;
    Vec3 previous = centre;
    // A flow of 50 gives a speed of 200. With a unit normal pointing straight up, the first step
    // rises 20, the second 19.04, and the arc peaks 218.4 above the nozzle after 21 steps.
    const float speed = FiniteOrZero(flowRate) * kSpeedFactor;
    Vec3 velocity = normal * speed;
    Box extent;
    // Without a terrain the box stays as constructed, and the edge test in the loop applies to a
    // box that is not empty.
    if (Object* terrain = SceneHost::Get().GetTerrain())
        extent = terrain->GetBounds();
    Vec3List points;
    std::vector<float> radii;
    int steps = 0;
    bool hit = false;
    Vec3 landing;
    Object* water = nullptr;
    while (steps < kMaxSteps) {
        if (!IsFinite(p) || !IsFinite(velocity))
            break;
        Object* object = nullptr;
        int32_t waterFlag = 0;
        // The ray runs from the last stored point to the new one, so a surface between two steps
        // is not skipped. On a hit the new point is dropped and the landing point takes its place.
        if (CastSceneRay(previous, p, &landing, nullptr, &object, this, &waterFlag, RayQuery::kWater, 0,
                         RayQuery::kPurposeGround, {})) {
            // A landing point that is not finite still ends the arc, but as one that has not
            // landed.
            hit = IsFinite(landing);
            // The object counts as water when the flag is 1; any other hit gets a splash and sound
            // but no ripples.
            water = waterFlag == 1 ? object : nullptr;
            break;
        }
        // The edge is checked after the ray, so a hit on the step that crosses it still counts as
        // a landing. Height plays no part here; it has its own limit below.
        if (!extent.IsEmpty() && (p.x < extent.min.x || p.x > extent.max.x || p.z < extent.min.z || p.z > extent.max.z))
            break;
        if (p.y < -kHeightLimit || p.y > kHeightLimit)
            break;
        points.PushBack(p);
        radii.push_back(kTubeRadius);
        previous = p;
        // The position moves by the velocity before gravity is taken off it. Swapping the two
        // would lower the whole arc and change where it lands.
        p = p + velocity * kStepTime;
        velocity.y -= kGravityStep;
        ++steps;
    }
    if (hit) {
        landed = true;
        // The editor shows the arc without effects; PrepareLiveview builds again for the
        // walkthrough.
        if (SceneHost::Get().IsWalkthroughRunning())
            AddLandingEffects(landing, water);
        points.PushBack(landing);
        radii.push_back(kTubeRadius);
    }
    arc = points;
    // With fewer than three points there is no tube: the arc is kept, but the travel time and ring
    // count stay 0 and Update stops at the missing jetMesh.
    if (points.Size() < 3)
        return;
    // A landed arc of 60 steps has 61 rings, and water entering at ring 0 needs 60 shifts of 0.025
    // s to reach the last one: 1.5 s.
    travelTime = static_cast<float>(steps) * kRingTime;
    ringCount = points.Size();
    // The last entry belongs to the nozzle ring and the first to the landing ring, the reverse of
    // the mesh order. 0 is no water, 255 is water.
    ringStates.assign(static_cast<size_t>(ringCount), 0);

    const Settings* settings = Settings::Get();
    Material material(Color4(1.0f, 1.0f, 1.0f, 1.0f), settings ? settings->GetEnvironmentTexture() : nullptr,
                      RenderModeWater, 0, 1);
    material.SetupObject = ObjectHandle(this);
    // Two Mesh objects come out of this: jetMesh stays owned by the jet and is the one the
    // displacer is attached to, while the copy goes to the node and carries the colour stream that
    // AdvanceWater writes.
    jetMesh = BuildJumpingJetMesh(points, kTubeSides, radii, material);
    auto* shown = new Mesh(*jetMesh);
    shown->CreateColorStream();
    shown->SortMode = Mesh::kSortAlways;
    node.AddMesh(shown);
    // The tube is built in world coordinates: the node undoes what the model's nodes above it place.
    Matrix inverse = above;
    inverse.Invert();
    node.SetTransform(inverse);
    displacer.Attach(jetMesh.get(), -0.5f);
}

void JumpingJet::AddLandingEffects(const Vec3& at, Object* water)
{
    SceneHost& host = SceneHost::Get();
    Vec3 direction;
    // The spray leaves upwards, since y is at least 1, and leans up to 2 either way in x and z.
    direction.z = RandomFloat(-2.0f, 2.0f);
    direction.y = RandomFloat(1.0f, 2.0f);
    direction.x = RandomFloat(-2.0f, 2.0f);
    Effect* effect = host.CreateEffect(kSplashEffect, at, direction, *this);
    if (auto* emitter = dynamic_cast<ParticleEmitter*>(effect)) {
        // kSpraySize is a percentage: 50 halves the particle sizes and the rates at which they
        // grow.
        const float k = kSpraySize / 100.0f;
        emitter->MinSize *= k;
        emitter->MaxSize *= k;
        emitter->MinSizeVel *= k;
        emitter->MaxSizeVel *= k;
        if (IsEvening())
            emitter->Alpha *= kEveningAlpha;
        // The handle is what AdvanceWater uses to switch the splash, so an effect of another class
        // would be created but not followed.
        splash = ObjectHandle(emitter);
    }
    if (water) {
        if (WaterRippleEmitter* made = AddWaterRipple(at, kRippleStrength, kRippleRate, water, this))
            ripple = ObjectHandle(made);
    }
    if (auto* made = dynamic_cast<SoundEffect*>(host.CreateEffect(kSoundEffect, at, Vec3(), *this)))
        sound = ObjectHandle(made);
}

// ---- Frames

void JumpingJet::Update()
{
    Accessory::Update();
    SceneHost& host = SceneHost::Get();
    // This comes before the walkthrough test, so the arc also follows terrain changes and edits in
    // the editor.
    if (host.IsTerrainChanged() || rebuildPending)
        RebuildJet();
    // In the editor the update ends here, which leaves the tube's colours as they were built.
    if (!host.IsWalkthroughRunning() || !jetMesh)
        return;
    const float now = FrameClock::GetRunningTime();
    // A startTime above 0 means the delay is still running; 0 marks it as over. On the first frame
    // past it the clocks restart from the real time. Without that, a frame 0.3 s late would push
    // 12 rings of water out at once.
    if (startTime > 0.0f) {
        if (now < startTime)
            return;
        startTime = 0.0f;
        lastSwitchTime = now;
        lastShiftTime = now;
    }
    // The rings are moved before UpdateTiming may flip waterOn, so the time that has just passed
    // is filled with the state that held during it.
    AdvanceWater();
    if (bumpTexture)
        displacer.Displace(*bumpTexture, motionOne, motionTwo, -now, false);
    UpdateTiming();
}

void JumpingJet::AdvanceWater()
{
    Model* placed = GetModel();
    // The part the arc was built on ("fx_jet", or a longer name of that prefix), found anew each frame.
    ModelNode* node = placed && !jetNodeName.empty() ? placed->FindNode(jetNodeName) : nullptr;
    if (!node || node->meshes.GetCount() == 0 || !node->meshes[0] || ringCount <= 0)
        return;
    Mesh& mesh = *node->meshes[0];
    const float elapsed = FrameClock::GetRunningTime() - lastShiftTime;
    if (elapsed >= kRingTime) {
        // At 0.06 s this gives 2 rings, and lastShiftTime moves on by 0.05, so the remaining 0.01
        // s counts towards the next frame. The cap keeps the rotation inside ringStates; after a
        // long stall the rest is caught up over the following frames.
        const int n = static_cast<int>(std::min(elapsed * 40.0f, static_cast<float>(ringCount - 1)));
        if (n > 0) {
            // With four rings and n = 1, states a b c d become b c d and the new one: a has left
            // at the landing end, and the new state is shown at the nozzle.
            std::rotate(ringStates.begin(), ringStates.begin() + n, ringStates.end());
            std::fill(ringStates.end() - n, ringStates.end(), waterOn ? 255 : 0);
            lastShiftTime += static_cast<float>(n) * kRingTime;
        }
    }
    bool arriving = false;
    {
        // The inner block ends the lock before the effects are touched. If the colours can't be
        // reached, the effects keep their last state.
        MeshBufferLock<GfxVertexBuffer> lock(mesh.Colors, 0);
        auto* colors = lock.As<uint32_t>();
        const auto count = static_cast<int>(lock.CountOf<uint32_t>());
        if (!colors)
            return;
        for (int i = 0; i < ringCount; ++i) {
            // Ring 0 at the nozzle reads the newest state, the last ring the oldest.
            const uint32_t alpha = ringStates[static_cast<size_t>(ringCount - 1 - i)];
            for (int k = 0; k < kVerticesPerRing; ++k) {
                const int v = i * kVerticesPerRing + k;
                // Rings beyond the end of the colour buffer are skipped rather than written.
                if (v < count)
                    colors[v] = (alpha << 24) | 0x00FFFFFFu;
            }
        }
        // Reads back the last colour in the buffer, which relies on the tube's last vertex
        // belonging to the landing ring. A mesh with further vertices after that ring would need
        // another test.
        arriving = count > 0 && (colors[count - 1] >> 24) != 0;
    }
    // A handle whose effect is gone resolves to null and is passed over. The sound further down is
    // muted through its volume instead of being made inactive.
    if (Control* made = splash.Resolve())
        if (auto* effect = dynamic_cast<Effect*>(made))
            effect->SetActive(arriving);
    if (Control* made = ripple.Resolve())
        if (auto* effect = dynamic_cast<Effect*>(made))
            effect->SetActive(arriving);
    if (Control* made = sound.Resolve())
        if (auto* effect = dynamic_cast<SoundEffect*>(made))
            effect->SetVolume(arriving ? kSoundVolume : 0);
}

void JumpingJet::UpdateTiming()
{
    const float now = FrameClock::GetRunningTime();
    const float elapsed = now - lastSwitchTime;
    const float on = FiniteOrZero(onTime);
    const float off = FiniteOrZero(offTime);
    if (waterOn) {
        // An off time of 0 keeps the water running without a break. An on time of 1 s makes a slug
        // of about 40 rings.
        if (elapsed > on && off > 0.0f) {
            waterOn = false;
            lastSwitchTime = now;
        }
    } else if (elapsed >= off && on > 0.0f) {
        // With an on time of 0 the water stays off once it has stopped. The switch time is set to
        // now, not to the moment the phase was due, so each phase runs up to one frame long.
        waterOn = true;
        lastSwitchTime = now;
    }
}

void JumpingJet::Draw(DrawContext& context)
{
    const Settings* settings = Settings::Get();
    // In the boxes-only mode an unselected jet skips the visibility test and goes straight on to
    // the base's drawing.
    const bool boxesOnly = settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected();
    if (!boxesOnly && !context.IsBoxVisible(GetBounds()))
        return;
    // The water mirrors the sky of the moment, not the one it was built under.
    if (Model* placed = GetModel())
        TakeSkyPicture(*placed, ObjectHandle(this));
    Accessory::Draw(context);
}

void JumpingJet::SetupDraw(DrawContext&, Material&)
{
    // The tube sorts late: the water alpha is set where it is drawn.
    if (CurrentDevice)
        CurrentDevice->SetWaterAlpha(WaterAlpha());
}

void JumpingJet::HitTest(RayQuery& query)
{
    // BuildJet casts its rays with kPurposeGround, so an arc is not stopped by its own nozzle or
    // by another jet.
    if (query.purpose != RayQuery::kPurposeSelection)
        return;
    Accessory::HitTest(query);
}

// ---- Scene, walkthrough and editing

void JumpingJet::OnAddedToScene()
{
    Accessory::OnAddedToScene();
    // The arc depends on what stands around the nozzle, so it is cast again once the jet is in the
    // scene.
    rebuildPending = true;
}

void JumpingJet::OnRemovedFromScene()
{
    Accessory::OnRemovedFromScene();
    // The effects belong to the scene host, not to the model, so they have to be removed
    // separately; the handles are then cleared.
    SceneHost::Get().RemoveEffectsOf(*this);
    splash = sound = ripple = ObjectHandle();
}

void JumpingJet::PrepareLiveview()
{
    rebuildPending = true;
    // Building at once, not at the next Update, empties the rings and restarts the start delay for
    // the new walkthrough.
    RebuildJet();
}

void JumpingJet::EndLiveview()
{
    ClearPartEffects();
    // The splash, its sound and the ripples stop with the walkthrough rather than at the jet's next update.
    SceneHost::Get().RemoveEffectsOf(*this);
    splash = sound = ripple = ObjectHandle();
    // The walkthrough leaves the rings with whatever alpha they had last; the rebuild gives the
    // editor a whole tube again.
    rebuildPending = true;
}

void JumpingJet::BeginEdit(int kind)
{
    Accessory::BeginEdit(kind);
    SceneHost::Get().RemoveEffectsOf(*this);
    // The tube stays where it was during the edit; EndEdit asks for the new arc.
    splash = sound = ripple = ObjectHandle();
}

void JumpingJet::EndEdit()
{
    Accessory::EndEdit();
    rebuildPending = true;
}

void JumpingJet::Scale(const Matrix&, const Vec3& centre, const Vec3& pos, const Vec3&, const Vec3& extraFactors)
{
    const Vec3 offset = pos - centre;
    // The extra factors are added to 1: with the centre at 100, the position at 130 and a factor
    // of 0.5, the jet moves to 145.
    position = centre + Vec3(offset.x * (1.0f + extraFactors.x), offset.y * (1.0f + extraFactors.y),
                             offset.z * (1.0f + extraFactors.z));
    Rebuild();
}

// ---- Files and panels

void JumpingJet::Load(PropertyStream& stream)
{
    Accessory::Load(stream);
    // A key that is not the next line reads 0.
    stream.ReadFloat("OnTime", onTime, 0.0f);
    stream.ReadFloat("OffTime", offTime, 0.0f);
    stream.ReadFloat("StartDelay", startDelay, 0.0f);
    // A missing flow reads as 0, not as kDefaultFlowRate; the water then simply drops from the
    // nozzle.
    stream.ReadFloat("FlowRate", flowRate, 0.0f);
    RebuildJet();
}

void JumpingJet::Save(PropertyStream& stream)
{
    Accessory::Save(stream);
    // Load expects these keys in this same order, so the two methods have to be changed together.
    stream.WriteFloat("OnTime", onTime);
    stream.WriteFloat("OffTime", offTime);
    stream.WriteFloat("StartDelay", startDelay);
    stream.WriteFloat("FlowRate", flowRate);
}

void JumpingJet::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    const float value = PropertyStream::ParseFloat(text.c_str());
    switch (id) {
    case kPropAngle:
        // The jet's own row ids are turned into the Accessory's, which stores the angle and the
        // elevation.
        Accessory::SetPropertyText(kPropAngleX, text, blob);
        break;
    case kPropElevationValue:
        Accessory::SetPropertyText(kPropElevation, text, blob);
        break;
    case kPropStartDelay:
        startDelay = value;
        break;
    case kPropOnTime:
        onTime = value;
        break;
    case kPropOffTime:
        offTime = value;
        break;
    case kPropFlowRate:
        flowRate = value;
        break;
    default:
        Accessory::SetPropertyText(id, text, blob);
        // Rows the jet does not handle return here without asking for a rebuild of their own.
        return;
    }
    // This includes the timing rows: a new on or off time also rebuilds the arc and starts the
    // delay again.
    rebuildPending = true;
}

void JumpingJet::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropAngle:
        text = Prop::FormatFloat(GetAngles().x);
        return;
    case kPropElevationValue:
        text = Prop::FormatFloat(GetElevation());
        return;
    case kPropStartDelay:
        text = Prop::FormatFloat(startDelay);
        return;
    case kPropOnTime:
        text = Prop::FormatFloat(onTime);
        return;
    case kPropOffTime:
        text = Prop::FormatFloat(offTime);
        return;
    case kPropFlowRate:
        text = Prop::FormatFloat(flowRate);
        return;
    // The travel time can be read but has no case in SetPropertyText, since it follows from the
    // arc.
    case kPropTravelTime:
        text = Prop::FormatFloat(travelTime);
        return;
    default:
        Accessory::GetPropertyText(id, text, blob);
        return;
    }
}

void JumpingJet::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    Accessory::GetProps(list);
    // The elevation row is removed here and comes back through AddJetRows with the jet's own range
    // and place. The model and size rows stay out.
    list.RemoveIds({kPropAdvanced, kPropModel, kPropAlign, kPropElevation, kPropWidth, kPropHeight, kPropDepth,
                    kPropAngleX, kPropAngleY, kPropAngleZ, kPropMaterials});
    list.ReplaceId(kPropOptions, {OptionsRow(kPropOptions)});
    JetValues values;
    values.angle = GetAngles().x;
    values.elevation = GetElevation();
    values.flowRate = flowRate;
    values.startDelay = startDelay;
    values.onTime = onTime;
    values.offTime = offTime;
    AddJetRows(list, values);
    list.Add(Prop(kPropTravelTime, TravelTimeText(travelTime), Prop::kTypeStatic,
                  StringResourceFirstLine(kTravelTimeStringId), ""));
}

void JumpingJet::AddToMaterialList()
{
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(ObjectStringIds::kWaterFeatures),
                                     StringResourceFirstLine(kNameStringId) + " (" + FileTitle(GetModelName()) + ")",
                                     1.0f, 0);
}
