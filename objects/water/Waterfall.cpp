/*
 * Turns the marker parts of a model into moving sheets of water while the walkthrough runs.
 * RebuildSheets does the work: it reloads the model, reads the corners through ParseCorner, hands
 * each complete set to WaterfallSheetBuilder and keeps a displacer for the mesh, which Draw then
 * moves. Rebuild, OnAddedToScene and EndEdit only raise rebuildPending for the next Update to act
 * on, while Init, Load and the two Liveview methods build at once. Outside the walkthrough the
 * same RebuildSheets stops at the plain model, so it serves to undo the sheets as well as to make
 * them.
 */
#include "objects/water/Waterfall.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "app/base/App.h"
#include "app/document/SceneQueries.h"
#include "app/document/SceneShell.h"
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
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "objects/water/Fountain.h"
#include "objects/water/ModelParts.h"
#include "objects/water/WaterfallSheetBuilder.h"

namespace {

constexpr int kTitleId = 16;
constexpr int kNameStringId = 1628;
constexpr int kWaterfallsStringId = 6106;

// The class defaults and an object's panel both get their model row here. It replaces the row of
// that id, so GetProps calls it after Accessory has added its own rows.
void MakeWaterfallRows(PropList& list, const std::string& model)
{
    list.ReplaceId(Accessory::kPropModel,
                   {Prop(Accessory::kPropModel, model, Prop::kTypeModel,
                         StringResourceFirstLine(ObjectStringIds::kModel), Waterfall::kModelFolder,
                         StringResourceFirstLine(kWaterfallsStringId), static_cast<uint32_t>(ClassIds::Waterfall))});
}

// The digits at the start of the text as a number that fits 32 bits; false without digits or beyond 2^31 - 1.
bool LeadingNumber(const std::string& text, size_t from, int32_t& out)
{
    int64_t value = 0;
    size_t at = from;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        // Checking after each digit keeps the value below 2^31 before the next multiplication, so
        // even a very long run of digits cannot overflow the 64 bits. 2147483647 passes,
        // 2147483648 fails.
        if (value > INT32_MAX)
            return false;
        ++at;
    }
    if (at == from)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The four corners of one sheet and which of them a part has given.
struct SheetCorners
{
    std::array<Vec3, 4> corners;
    // Only these flags tell a given corner from a missing one; the position of an unset corner
    // means nothing.
    std::array<bool, 4> set{false, false, false, false};
};

} // namespace

Waterfall::Waterfall(const ObjectHandle& ownHandle) : Accessory(ownHandle)
{
    // Draw tests this pointer and leaves the sheets unmoved when it is null, so the waterfall can
    // do without the picture.
    AssignResource(bumpTexture, TextureIfAvailable(kBumpTexture));
}

Waterfall::~Waterfall()
{
    animatedSheets.clear();
    AssignResource(bumpTexture, static_cast<Texture*>(nullptr));
}

void Waterfall::InitClass()
{
    InitClassDefaults<Accessory>(ClassIds::Waterfall, DefaultProps(), kTitleId, kNameStringId,
                                 [](PropList& list) { MakeWaterfallRows(list, kDefaultModel); });
}

Object* Waterfall::MakeForTestRow(const std::string& file, const Vec3& position)
{
    auto* waterfall = CreateObjectOf<Waterfall>(ClassIds::Waterfall);
    if (waterfall)
        waterfall->Init(file, position, 0.0f);
    return waterfall;
}

void Waterfall::Init(const std::string& path, const Vec3& at, float height)
{
    Accessory::Init(path, at, Vec3(), Vec3(), height, false, true);
    RebuildSheets();
}

bool Waterfall::ParseCorner(const std::string& name, int32_t& number, int32_t& corner)
{
    number = -1;
    corner = -1;
    size_t suffix = 0;
    // The longer prefix is tried first because it also begins with "fx_wf"; the other way round
    // the number would be looked for at "all". In "fx_wfall3_2" the digits start at 8, which gives
    // sheet 3 and corner 2.
    if (StartsWithNoCase(name, "fx_wfall"))
        suffix = 8;
    else if (StartsWithNoCase(name, "fx_wf"))
        suffix = 5;
    else
        return false;
    int32_t sheet = 0;
    if (!LeadingNumber(name, suffix, sheet))
        return false;
    const size_t bar = name.find('_', suffix);
    int32_t k = 0;
    // Text after the digits does no harm: "fx_wf1_2b" is corner 2. A minus sign is no digit and
    // already fails in LeadingNumber, so only the upper limit is left to test.
    if (bar == std::string::npos || !LeadingNumber(name, bar + 1, k) || k > 3)
        return false;
    // Written only once both numbers are known, so a refused name leaves both at -1.
    number = sheet;
    corner = k;
    return true;
}

// ---- Standing

bool Waterfall::CanStandOn(Object* object)
{
    return Fountain::CanStandOnFilter(object);
}

// Uses the same Fountain filter as CanStandOn, so the height found and the objects accepted as a
// base agree. hitObject may be null when the caller wants the height alone.
float Waterfall::GroundHeightAt(const Vec3& point, Object** hitObject)
{
    const RayQuery::Filter filter = [](const RayQuery&, Control* object) {
        return object && object->IsSceneObject() && Fountain::CanStandOnFilter(object);
    };
    Object* hit = nullptr;
    const float height = ::GroundHeightAt(point, nullptr, nullptr, &hit, this, 3, nullptr, 0, 0, filter);
    if (hitObject)
        *hitObject = hit;
    return height;
}

// ---- Sheets

void Waterfall::Rebuild()
{
    Accessory::Rebuild();
    // The sheets wait for the next Update, so several changes in a row cost one build.
    rebuildPending = true;
}

// Drops the displacers and the effects this waterfall owns, but not the sheet nodes: those stay in
// the model until RebuildSheets sets it anew.
void Waterfall::RemoveSheets()
{
    animatedSheets.clear();
    SceneHost::Get().RemoveEffectsOf(*this);
}

void Waterfall::RebuildSheets()
{
    // What belongs to the old model goes before SetModel: the displacers are attached to meshes
    // inside it.
    ClearPartEffects();
    RemoveSheets();
    std::string path = GetModelName();
    // Only the part before a bar names the file: "rock.ism|x" loads "rock.ism".
    if (const size_t bar = path.find('|'); bar != std::string::npos)
        path.resize(bar);
    SetModel(path);
    Model* placed = GetModel();
    if (!placed || IsBeingEdited() || !SceneHost::Get().IsWalkthroughRunning()) {
        // Outside the walkthrough the waterfall is its plain model, preview parts included.
        rebuildPending = false;
        return;
    }
    SceneShellWaitCursor wait;

    // The nodes already deleted. A part can go together with an earlier one; its pointer in the
    // lists may then be looked up here but no longer followed.
    std::unordered_set<const ModelNode*> gone;
    std::vector<NodeMatrixEntry> previews;
    placed->CollectNodes("preview", previews);
    for (const NodeMatrixEntry& entry : previews)
        DeleteModelPart(*placed, entry.node, gone);

    // The corners by sheet number, in ascending order: a number in a part's name never sizes anything.
    std::map<int32_t, SheetCorners> sheets;
    std::vector<NodeMatrixEntry> parts;
    placed->CollectNodes("fx_", parts);
    for (const NodeMatrixEntry& entry : parts) {
        ModelNode* node = entry.node;
        if (gone.count(node))
            continue;
        int32_t number = 0, corner = 0;
        const bool marks = ParseCorner(node->name, number, corner);
        // A part that begins with "fx_wf" but marks no valid corner is still deleted below; other
        // "fx_" parts stay in the model.
        if (!marks && !StartsWithNoCase(node->name, "fx_wf"))
            continue;
        if (marks && node->CountMeshes() > 0) {
            std::vector<Mesh*> meshes;
            node->CollectMeshes(meshes);
            Box box;
            box.Reset();
            if (meshes[0])
                meshes[0]->ExtendBounds(node->matrix * entry.matrix, box);
            // The entry is made even when the box is empty, so a sheet may end up with no corner
            // at all; the loop below passes it over without a log line. When two parts name the
            // same corner, the later one counts.
            SheetCorners& sheet = sheets[number];
            if (!box.IsEmpty()) {
                sheet.corners[static_cast<size_t>(corner)] = box.Center();
                sheet.set[static_cast<size_t>(corner)] = true;
            }
        }
        DeleteModelPart(*placed, node, gone);
    }

    const Settings* settings = Settings::Get();
    Texture* environment = settings ? settings->GetEnvironmentTexture() : nullptr;
    ModelNode* root = placed->GetRootNode();
    int built = 0;
    for (const auto& [number, sheet] : sheets) {
        if (std::none_of(sheet.set.begin(), sheet.set.end(), [](bool set) { return set; }))
            continue;
        if (std::find(sheet.set.begin(), sheet.set.end(), false) != sheet.set.end()) {
            App::Log(kIncompleteLog, path.c_str());
            continue;
        }
        // The count is of sheets built, so incomplete ones take no place. With 16 built, the next
        // complete one ends the loop.
        if (built >= kMaxSheets) {
            App::Log("%s: more than %d waterfall sheets; the others are not built", path.c_str(), kMaxSheets);
            break;
        }
        // Both lines run the same way across, corner 0 belonging to 3 and corner 1 to 2. With the
        // foot taken from 2 to 3 the sheet would be twisted.
        const Vec3List lip{sheet.corners[0], sheet.corners[1]};
        const Vec3List foot{sheet.corners[3], sheet.corners[2]};
        const float lipLength = PolylineLength(lip, false);
        const float footLength = PolylineLength(foot, false);
        // A corner that is not finite shows up in the length of its line; the sheet is left out
        // before such numbers reach a mesh and the model's bounds.
        if (!std::isfinite(lipLength) || !std::isfinite(footLength))
            continue;
        auto* node = new ModelNode("waterfall" + std::to_string(number), placed);
        node->flags |= ModelNode::Bone;
        Material material(Color4(1.0f, 1.0f, 1.0f, 1.0f), environment, RenderModeWater, 0, 1);
        material.SetupObject = ObjectHandle(this);
        WaterfallSheetBuilder builder;
        // The members hold percentages and the builder takes shares: a flow of 30 goes in as 0.3.
        builder.Build(*this, *node, material, lip, lipLength, foot, footLength, spraySize / 100.0f,
                      sprayDensity / 100.0f, flow / 100.0f, true);
        // The builder works in scene coordinates, since it casts scene rays from its vertices.
        // Undoing the root's matrix keeps the vertices there: under a root moved by 10 along x,
        // the node moves by -10.
        Matrix inverse = root->matrix;
        inverse.Invert();
        node->SetTransform(inverse);
        root->AddChild(node);
        if (node->meshes.GetCount() > 0) {
            auto displacer = std::make_unique<MeshDisplacer>();
            displacer->Attach(node->meshes[0], 0.0f);
            animatedSheets.push_back(std::move(displacer));
        }
        ++built;
    }
    if (built > 0) {
        // The bounds are marked first so that their centre, where the sound is placed, takes in
        // the new sheets. One sound serves them all, and RemoveSheets takes it away with the other
        // effects.
        placed->SetBoundsDirty();
        SceneHost::Get().CreateEffect(kSoundEffect, placed->GetBounds().Center(), Vec3(), *this);
    }
    // The box and the pick index follow the sheets.
    Accessory::Rebuild();
    // Lowered last, so that a request raised by the steps above does not cause a second build.
    rebuildPending = false;
}

// ---- Frames

void Waterfall::Update()
{
    Accessory::Update();
    // The sheets are shaped by the ground under them, so a change of terrain rebuilds them even
    // when no request is pending.
    if (SceneHost::Get().IsTerrainChanged() || rebuildPending)
        RebuildSheets();
}

void Waterfall::Draw(DrawContext& context)
{
    const Settings* settings = Settings::Get();
    const bool boxesOnly = settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected();
    if (!boxesOnly) {
        // Leaving before the displacement spares that work for a waterfall out of view.
        if (!context.IsBoxVisible(GetBounds()))
            return;
        const float k = flow / 100.0f;
        if (bumpTexture) {
            // These are copies because scaling the members would build up from frame to frame. A
            // flow of 30 gives k = 0.3 and scales the amplitudes by 0.4; at a flow of 0 a tenth of
            // them remains, but the time stands still.
            DisplaceLayer one = motionOne, two = motionTwo;
            one.amplitude *= 0.1f + k;
            two.amplitude *= 0.1f + k;
            const float time = -FrameClock::GetRunningTime() * k;
            for (const auto& sheet : animatedSheets)
                if (sheet && sheet->DisplacedMesh)
                    sheet->Displace(*bumpTexture, one, two, time, false);
        }
        if (CurrentDevice)
            CurrentDevice->SetWaterAlpha(1.0f - transparency * 0.01f);
    }
    // The water mirrors the sky of the moment, not the one it was built under.
    if (Model* placed = GetModel())
        TakeSkyPicture(*placed, ObjectHandle(this));
    Accessory::Draw(context);
}

void Waterfall::SetupDraw(DrawContext&, Material&)
{
    // The sheets sort late: the water alpha is set again where they are drawn.
    if (CurrentDevice)
        CurrentDevice->SetWaterAlpha(1.0f - transparency * 0.01f);
}

// ---- Scene, walkthrough and editing

void Waterfall::OnAddedToScene()
{
    Accessory::OnAddedToScene();
    // OnRemovedFromScene dropped the displacers and effects, so a waterfall that is put back needs
    // a new build.
    rebuildPending = true;
}

void Waterfall::OnRemovedFromScene()
{
    Accessory::OnRemovedFromScene();
    RemoveSheets();
}

void Waterfall::BeginLiveview()
{
    rebuildPending = true;
    RebuildSheets();
    // Has to follow RebuildSheets, which begins by clearing the part effects.
    CreatePartEffects();
}

void Waterfall::EndLiveview()
{
    ClearPartEffects();
    rebuildPending = true;
    RebuildSheets();
}

void Waterfall::BeginEdit(int kind)
{
    Accessory::BeginEdit(kind);
    RemoveSheets();
}

void Waterfall::EndEdit()
{
    Accessory::EndEdit();
    // An Update during the edit stops at the plain model and lowers the flag, so it is raised
    // again here to bring the sheets back.
    rebuildPending = true;
}

// ---- Files and panels

void Waterfall::Load(PropertyStream& stream)
{
    Accessory::Load(stream);
    // Follows the base's Load because the build starts from the model name.
    RebuildSheets();
}

void Waterfall::GetProps(PropList& list)
{
    AddTitleRow(list, kTitleId, PanelMode::kObject, kNameStringId);
    Accessory::GetProps(list);
    MakeWaterfallRows(list, GetModelName());
}

void Waterfall::AddToMaterialList()
{
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(ObjectStringIds::kWaterFeatures),
                                     StringResourceFirstLine(kNameStringId) + " (" + FileTitle(GetModelName()) + ")",
                                     1.0f, 0);
}
