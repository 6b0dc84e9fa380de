/*
 * Turns marked parts of a fountain model into water surfaces, effects and sound, and keeps them in
 * step with editing, the terrain and the walkthrough. Changes of value or placement set
 * rebuildPending, and Update then calls RebuildWater, which reloads the model and hands its
 * nozzles to AddWaterMesh, where FountainWaterBuilder shapes each surface. During the walkthrough
 * Draw moves the surfaces through the displacers in animatedWater. Those are attached to meshes of
 * the current model, so they are dropped before a reload, while the effects are held by SceneHost
 * and removed by their owner, this fountain.
 */
#include "objects/water/Fountain.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/base/App.h"
#include "app/document/PerchList.h"
#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/geometry/GeometricQueries.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/effects/Effect.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/effects/SoundEffect.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/water/WaterRippleTarget.h"
#include "objects/water/ModelParts.h"

namespace {

constexpr int kTitleId = 16;
constexpr int kNameStringId = 1629;
constexpr int kFountainsStringId = 6099;
constexpr int32_t kEvening = 5;
constexpr float kEveningAlpha = 0.35f;
// The values the water is built from are held to these, whatever a file stores (which is kept as stored).
constexpr float kMaxFlow = 1000.0f;
constexpr float kMaxSpraySize = 1000.0f;
// The builder spaces sprays 6 - 3 * density / 100 apart: 4.5 at the default 50, 0 at 200, and
// negative beyond that.
constexpr float kMaxSprayDensity = 200.0f;
constexpr float kMaxEffectScale = 100.0f;

// The value held to the range; a value that is no number takes the low end.
float Held(float value, float low, float high)
{
    // std::clamp returns a NaN unchanged, since both of its comparisons are false, so NaN has to
    // be tested first.
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

// The model chooser of the fountain folder in place of the accessory's.
void MakeFountainRows(PropList& list, const std::string& model)
{
    list.ReplaceId(Accessory::kPropModel,
                   {Prop(Accessory::kPropModel, model, Prop::kTypeModel,
                         StringResourceFirstLine(ObjectStringIds::kModel), Fountain::kModelFolder,
                         StringResourceFirstLine(kFountainsStringId), static_cast<uint32_t>(ClassIds::Fountain))});
}

bool IsEvening()
{
    const Settings* settings = Settings::Get();
    return settings && settings->GetTimeOfDay() == kEvening;
}

} // namespace

Fountain::Fountain(const ObjectHandle& ownHandle) : Accessory(ownHandle)
{
    AssignResource(bumpTexture, TextureIfAvailable(kBumpTexture));
    AssignResource(maskTexture, TextureIfAvailable(kMaskTexture));
    AssignResource(scrollTexture, TextureIfAvailable(kScrollTexture));
}

Fountain::~Fountain()
{
    AssignResource(bumpTexture, static_cast<Texture*>(nullptr));
    AssignResource(maskTexture, static_cast<Texture*>(nullptr));
    AssignResource(scrollTexture, static_cast<Texture*>(nullptr));
    animatedWater.clear();
}

void Fountain::InitClass()
{
    InitClassDefaults<Accessory>(ClassIds::Fountain, DefaultProps(), kTitleId, kNameStringId,
                                 [](PropList& list) { MakeFountainRows(list, kDefaultModel); });
}

Object* Fountain::MakeForTestRow(const std::string& file, const Vec3& position)
{
    auto* fountain = CreateObjectOf<Fountain>(ClassIds::Fountain);
    if (fountain)
        fountain->Init(file, position, 0.0f);
    return fountain;
}

void Fountain::Init(const std::string& path, const Vec3& at, float height)
{
    // The water is built here rather than at the next Update, and RebuildWater clears the flag, so
    // the first tick does not build it again.
    Accessory::Init(path, at, Vec3(), Vec3(), height, false, true);
    RebuildWater();
}

// Stores the values as given; the ranges are applied where each value is used. Setting only the
// flag lets several changes between two ticks cost a single rebuild.
void Fountain::SetWaterValues(float flow, float transparent, float spray, float density, int32_t volume)
{
    flowRate = flow;
    transparency = transparent;
    spraySize = spray;
    sprayDensity = density;
    soundVolume = volume;
    rebuildPending = true;
}

// ---- Standing

bool Fountain::CanStandOnFilter(Control* object)
{
    if (!object)
        return false;
    // A class id of 0 is passed over, so it can never count as a match.
    for (int id : {ClassIds::Deck, ClassIds::DeckStairs, ClassIds::Patio, ClassIds::PatioStairs})
        if (id != 0 && object->IsKindOf(id))
            return true;
    return false;
}

bool Fountain::CanStandOn(Object* object)
{
    return CanStandOnFilter(object);
}

float Fountain::GroundHeightAt(const Vec3& point, Object** hitObject)
{
    // Only scene objects that CanStandOnFilter accepts reach the height query as candidates, which
    // keeps this answer in line with CanStandOn.
    const RayQuery::Filter filter = [](const RayQuery&, Control* object) {
        return object && object->IsSceneObject() && CanStandOnFilter(object);
    };
    Object* hit = nullptr;
    // The leading :: picks the free function; a plain call would find this two-argument method
    // instead and not compile.
    const float height = ::GroundHeightAt(point, nullptr, nullptr, &hit, this, 3, nullptr, 0, 0, filter);
    if (hitObject)
        *hitObject = hit;
    return height;
}

// ---- Rebuilding

void Fountain::Rebuild()
{
    Accessory::Rebuild();
    // The water waits for Update, so repeated calls within a tick lead to one build.
    rebuildPending = true;
}

void Fountain::SetModel(const std::string& path)
{
    Accessory::SetModel(path);
}

// Drops the displacers and the effects but leaves the generated mesh nodes in the model; those
// disappear when RebuildWater loads a fresh copy.
void Fountain::RemoveWater()
{
    animatedWater.clear();
    SceneHost::Get().RemoveEffectsOf(*this);
}

// Runs in a fixed order: old water off, fresh model in, previews deleted, then one pass over the
// "fx_" parts, and last the sound and the base rebuild. Each early return clears rebuildPending,
// otherwise Update would reload the model on every tick.
void Fountain::RebuildWater()
{
    RemoveWater();
    // A fresh copy of the model: every part an earlier build removed or added is back.
    std::string path = GetModelName();
    // Only the part before the first bar is the file to load: "a.ism|b" becomes "a.ism".
    if (const size_t bar = path.find('|'); bar != std::string::npos)
        path.resize(bar);
    SetModel(path);
    Model* placed = GetModel();
    if (!placed) {
        rebuildPending = false;
        return;
    }
    // Measured before parts are deleted and water is added, so the sound sits at the centre of the
    // model as loaded.
    const Box modelBox = placed->GetBounds();

    std::vector<NodeMatrixEntry> previews;
    placed->CollectNodes("preview", previews);
    // Lists gathered earlier can still hold pointers to nodes deleted since. DeleteModelPart is
    // given this set, and the loops below look a node up in it before touching the node.
    std::unordered_set<const ModelNode*> gone;
    for (const NodeMatrixEntry& entry : previews)
        DeleteModelPart(*placed, entry.node, gone);
    // The water's rays pass through the nozzles.
    std::vector<NodeMatrixEntry> nozzles;
    placed->CollectNodes("nozzle", nozzles);
    for (const NodeMatrixEntry& entry : nozzles)
        if (!gone.count(entry.node))
            entry.node->flags |= ModelNode::Bone;

    // An edit of the terrain hides the water as well. EndEdit sets the flag again after the
    // fountain's own edit, and Update rebuilds when the terrain reports a change.
    const Object* terrain = SceneHost::Get().GetTerrain();
    if (IsBeingEdited() || (terrain && terrain->IsBeingEdited())) {
        // While dragged, the fountain shows its model without water.
        rebuildPending = false;
        return;
    }

    const bool walkthrough = SceneHost::Get().IsWalkthroughRunning();
    std::vector<NodeMatrixEntry> parts;
    placed->CollectNodes("fx_", parts);
    // Outside the walkthrough a lip makes a sheet only if the model also has a bell or trumpet
    // part with meshes. A model with nothing but "fx_waterfall" parts therefore shows them
    // unchanged while the scene is edited.
    bool sheets = walkthrough;
    for (const NodeMatrixEntry& entry : parts)
        if (!sheets && !gone.count(entry.node) && entry.node->CountMeshes() > 0 &&
            (StartsWithNoCase(entry.node->name, "fx_bell") || StartsWithNoCase(entry.node->name, "fx_trump")))
            sheets = true;

    bool hasWater = false;
    int nozzleCount = 0;
    int effectCount = 0;
    bool skipLogged = false;
    for (const NodeMatrixEntry& entry : parts) {
        ModelNode* node = entry.node;
        if (gone.count(node))
            continue;
        std::vector<Mesh*> meshes;
        node->CollectMeshes(meshes);
        if (meshes.empty() || !meshes[0])
            continue;
        // This refers into the node, which AddWaterMesh and DeleteModelPart remove, so the name
        // must not be read after either call.
        const std::string& name = node->name;
        const bool bell = StartsWithNoCase(name, "fx_bell");
        const bool trumpet = !bell && StartsWithNoCase(name, "fx_trump");
        const bool sheet = StartsWithNoCase(name, "fx_waterfall") || StartsWithNoCase(name, "fx_wfall");
        // Checked before any work on the part. Only nozzles that were handed on count, so a lip
        // passed over for want of sheets uses up none of the limit.
        if ((bell || trumpet || sheet) && nozzleCount >= kMaxNozzles) {
            // The parts stay in the model, never drawn.
            if (!skipLogged)
                App::Log("%s: more than %d nozzles; the others make no water", path.c_str(), kMaxNozzles);
            skipLogged = true;
            continue;
        }
        Vec3 centre, normal;
        // A part whose centre cannot be found stays in the model as it is.
        if (!ModelPartCentre(*node, entry.matrix, *meshes[0], centre, normal))
            continue;
        if (bell || trumpet) {
            // AddWaterMesh deletes the nozzle part itself, which is why this branch skips the
            // deletion at the end of the loop.
            AddWaterMesh(bell ? FountainWaterType::Bell : FountainWaterType::Trumpet, node, centre, gone);
            ++nozzleCount;
            hasWater = true;
            continue;
        }
        if (sheet) {
            if (sheets) {
                AddWaterMesh(FountainWaterType::Sheet, node, centre, gone);
                ++nozzleCount;
                hasWater = true;
            }
            continue;
        }
        // Perches, ripples and sprays share one limit. Parts past it, and all such parts outside
        // the walkthrough, are still deleted below but leave nothing behind.
        if (walkthrough && effectCount < kMaxPartEffects) {
            ++effectCount;
            if (StartsWithNoCase(name, "fx_bird")) {
                // A perch does not set hasWater, so a model with only bird parts stays silent.
                PerchHost::Get().OfferPerch(centre, *this);
            } else if (StartsWithNoCase(name, "fx_rip")) {
                AddPartRipple(centre, *this);
                hasWater = true;
            } else {
                // The effect's name is what follows the three characters of "fx_": a part named
                // "fx_mist" asks for the effect "mist".
                AddPartEffect(name.substr(3), centre, normal);
                hasWater = true;
            }
        }
        DeleteModelPart(*placed, node, gone);
    }

    if (walkthrough && hasWater) {
        Effect* sound = SceneHost::Get().CreateEffect(kSoundEffect, modelBox.Center(), Vec3(), *this);
        // CreateEffect may give nothing or another kind of effect, and the cast covers both. A
        // stored volume of 250 plays as 100.
        if (auto* effect = dynamic_cast<SoundEffect*>(sound))
            effect->SetVolume(std::clamp(soundVolume, 0, 100));
    }
    // The box and the pick index follow the water.
    Accessory::Rebuild();
    // Cleared as the last step, so a flag raised by a call above does not bring a second build at
    // the next Update.
    rebuildPending = false;
}

// Replaces one nozzle part with a "WaterMesh" node under the model's root. The nozzle pointer is
// not to be used after this returns.
void Fountain::AddWaterMesh(FountainWaterType type, ModelNode* nozzle, const Vec3& centre,
                            std::unordered_set<const ModelNode*>& gone)
{
    Model* placed = GetModel();
    if (!placed || !nozzle)
        return;
    const bool effects = SceneHost::Get().IsWalkthroughRunning();
    // Earlier nozzles have already changed the model's nodes, so the bounds are marked stale
    // before they are read.
    placed->SetBoundsDirty();
    Box box = placed->GetBounds();
    if (type != FountainWaterType::Sheet) {
        const Vec3 extent = box.Size();
        // Keeps the water of a tall, thin model from falling the whole height: for a model 10
        // wide, 8 deep and 50 high the reach is 14, and the box's bottom moves up to 14 below its
        // top. A sheet keeps the full box.
        const float reach = std::max(extent.x, extent.z) + 4.0f;
        if (extent.y > reach)
            box.min.y = box.max.y - reach;
    }
    DeleteModelPart(*placed, nozzle, gone);

    auto* node = new ModelNode("WaterMesh", placed);
    const Settings* settings = Settings::Get();
    Material material(Color4(1.0f, 1.0f, 1.0f, 1.0f), settings ? settings->GetEnvironmentTexture() : nullptr,
                      RenderModeFountain, 0, 1);
    material.SetupObject = ObjectHandle(this);
    FountainWaterBuilder builder;
    // The stored values are percentages and the builder takes fractions, so a spray size of 50
    // arrives as 0.5.
    builder.Build(type, *this, *node, material, centre, box, Held(spraySize, 0.0f, kMaxSpraySize) / 100.0f,
                  Held(sprayDensity, 0.0f, kMaxSprayDensity) / 100.0f, Held(flowRate, 0.0f, kMaxFlow) / 100.0f,
                  effects);
    ModelNode* root = placed->GetRootNode();
    // The builder writes its vertices in scene coordinates, the same ones its rays use. The
    // inverse cancels the root's matrix, which would otherwise move the water a second time.
    Matrix inverse = root->matrix;
    inverse.Invert();
    node->SetTransform(inverse);
    root->AddChild(node);
    // Outside the walkthrough the surface stands still and needs no displacer. Entry 0 is the mesh
    // the builder has just added.
    if (effects && node->meshes.GetCount() > 0) {
        AnimatedWater record;
        record.type = type;
        record.displacer = std::make_unique<MeshDisplacer>();
        record.displacer->Attach(node->meshes[0], -0.25f);
        animatedWater.push_back(std::move(record));
    }
}

float Fountain::PartEffectScale() const
{
    const Vec3& placedSize = GetSizeValue();
    const Vec3& extent = GetModelExtent();
    // At unchanged size a flow of 10 gives 1, the default 20 about 1.22 and 100 gives 3. An axis
    // with no extent divides by zero, and a result that is not finite counts as 1.
    float largest = std::max({placedSize.x / extent.x, placedSize.y / extent.y, placedSize.z / extent.z});
    if (!std::isfinite(largest))
        largest = 1.0f;
    const float flow = Held(flowRate, 0.0f, kMaxFlow);
    return Held(largest * (1.0f + 2.0f * (flow - 10.0f) / 90.0f), -kMaxEffectScale, kMaxEffectScale);
}

void Fountain::AddPartEffect(const std::string& name, const Vec3& centre, const Vec3& normal)
{
    // An effect that is no particle emitter is kept as created, without scaling or evening
    // dimming.
    Effect* effect = SceneHost::Get().CreateEffect(name, centre, normal, *this);
    auto* emitter = dynamic_cast<ParticleEmitter*>(effect);
    if (!emitter)
        return;
    const float s = PartEffectScale();
    // Speed and acceleration take the same factor, so a particle's path grows in size but keeps
    // its shape.
    emitter->Vel = emitter->Vel * s;
    emitter->Accel = emitter->Accel * s;
    emitter->MinSize *= s;
    emitter->MaxSize *= s;
    emitter->MinSizeVel *= s;
    emitter->MaxSizeVel *= s;
    if (IsEvening())
        emitter->Alpha *= kEveningAlpha;
}

void Fountain::AddPartRipple(const Vec3& centre, Object& owner)
{
    Vec3 hit;
    Object* object = nullptr;
    int32_t water = 0;
    // The ray starts 60 above the centre and ends 24 below it, so water lying further down gets no
    // ripple. Whatever else the ray meets first also leaves the part without one.
    if (CastSceneRay(centre + Vec3(0.0f, 60.0f, 0.0f), centre - Vec3(0.0f, 24.0f, 0.0f), &hit, nullptr, &object, &owner,
                     &water, RayQuery::kWater, 0, RayQuery::kPurposeGround, {}) &&
        object && water == 1)
        AddWaterRipple(hit, 0.05f, 4.0f, object, &owner);
}

// ---- Frames

void Fountain::Update()
{
    Accessory::Update();
    // A pending build waits until the edit ends, but a terrain change reloads at once, even during
    // an edit, and then stops before the water.
    if (SceneHost::Get().IsTerrainChanged() || (rebuildPending && !IsBeingEdited()))
        RebuildWater();
}

void Fountain::AnimateWater()
{
    // Without the bump texture there is nothing to displace by, and the surfaces stay still.
    if (!bumpTexture)
        return;
    // One time is read for all surfaces, so a fountain's sheets and jets move in step.
    const float time = -FrameClock::GetRunningTime();
    for (AnimatedWater& water : animatedWater) {
        DisplaceLayer first, second;
        FountainMotionAt(water.type, flowRate, first, second);
        if (water.displacer && water.displacer->DisplacedMesh)
            water.displacer->Displace(*bumpTexture, first, second, time, false);
    }
}

void Fountain::Draw(DrawContext& context)
{
    const Settings* settings = Settings::Get();
    // Selecting the fountain brings back its full drawing even in the boxes-only mode.
    const bool boxesOnly = settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected();
    if (!boxesOnly) {
        // Comes before the animation, so a fountain out of view costs no displacement work.
        if (!context.IsBoxVisible(GetBounds()))
            return;
        if (SceneHost::Get().IsWalkthroughRunning())
            AnimateWater();
    }
    // The water mirrors the sky of the moment, not the one it was built under.
    if (Model* placed = GetModel())
        TakeSkyPicture(*placed, ObjectHandle(this));
    Accessory::Draw(context);
}

float Fountain::WaterAlpha() const
{
    // A transparency of 10 gives 0.9 and anything from 100 up gives 0.
    return Held(1.0f - transparency * 0.01f, 0.0f, 1.0f);
}

void Fountain::SetupDraw(DrawContext&, Material&)
{
    Device* device = CurrentDevice;
    if (!device)
        return;
    device->SetTexture2(maskTexture);
    device->SetTexture3(scrollTexture);
    // Read anew at each draw, so the stored transparency needs no part in the geometry.
    device->SetWaterAlpha(WaterAlpha());
}

// ---- Scene, walkthrough and editing

void Fountain::OnAddedToScene()
{
    Accessory::OnAddedToScene();
    rebuildPending = true;
}

void Fountain::OnRemovedFromScene()
{
    Accessory::OnRemovedFromScene();
    // The effects are kept by SceneHost rather than by the fountain, so they would otherwise go on
    // without it.
    RemoveWater();
}

void Fountain::BeginLiveview()
{
    CreatePartEffects();
    rebuildPending = true;
    // What is built depends on IsWalkthroughRunning at this moment: only when it returns true are
    // the surfaces cut, animated and given effects.
    RebuildWater();
}

void Fountain::EndLiveview()
{
    ClearPartEffects();
    rebuildPending = true;
    // By now IsWalkthroughRunning has to return false, or the effects and displacers would be made
    // again.
    RebuildWater();
}

void Fountain::BeginEdit(int kind)
{
    Accessory::BeginEdit(kind);
    // The plain model while the edit lasts: the reload stops before the water (the fountain is being edited).
    RebuildWater();
}

void Fountain::EndEdit()
{
    Accessory::EndEdit();
    // The next Update brings the water back at the new place.
    rebuildPending = true;
}

// ---- Files and panels

void Fountain::Load(PropertyStream& stream)
{
    Accessory::Load(stream);
    // A key that is not the next line reads 0: older files rely on it.
    stream.ReadFloat("FlowRate", flowRate, 0.0f);
    stream.ReadFloat("Transparency", transparency, 0.0f);
    stream.ReadFloat("SpraySize", spraySize, 0.0f);
    stream.ReadFloat("SprayDensity", sprayDensity, 0.0f);
    stream.ReadInt("SoundVolume", soundVolume, 0);
    // Comes after the five reads, since the build uses their values.
    RebuildWater();
}

void Fountain::Save(PropertyStream& stream)
{
    Accessory::Save(stream);
    // Load finds a key only as the next line, so these five must keep the order in which Load
    // reads them, after the base's own.
    stream.WriteFloat("FlowRate", flowRate);
    stream.WriteFloat("Transparency", transparency);
    stream.WriteFloat("SpraySize", spraySize);
    stream.WriteFloat("SprayDensity", sprayDensity);
    stream.WriteInt("SoundVolume", soundVolume);
}

void Fountain::GetProps(PropList& list)
{
    AddTitleRow(list, kTitleId, PanelMode::kObject, kNameStringId);
    Accessory::GetProps(list);
    // Runs after the base has added its rows, because it replaces the model row found among them.
    MakeFountainRows(list, GetModelName());
}

void Fountain::AddToMaterialList()
{
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(ObjectStringIds::kWaterFeatures),
                                     StringResourceFirstLine(kNameStringId) + " (" + FileTitle(GetModelName()) + ")",
                                     1.0f, 0);
}
