/*
 * Places a gate in a fence, stretches its model to the wanted width and swings its leaves open.
 * The attachment record says which fence and where; the fence turns it into a matrix, which is
 * kept in the model's root node. SetModel takes a model copy and notes its own width and the
 * leaves' rest poses, from which PoseLeaves works. AttachTo and Detach keep the record and the
 * fence's gate list in step. Update follows a changed fence through Rebuild, and asks for the
 * gate's deletion when the fence is gone.
 */
#include "objects/structures/fences/FenceGate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/render/LightingJob.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "objects/structures/fences/Fence.h"

namespace {

constexpr int kOpenAngleStringId = 1795;
constexpr int kSwitchHingeStringId = 1796;
constexpr int kUnitLength = 1;
constexpr int kUnitAngle = 2;
constexpr float kDegrees = 0.017453292f;

// A width or angle the gate can use: a value that is no number counts as none.
float Usable(float value)
{
    // The 0 has a meaning for the width: SetModel then takes the model's own width instead.
    return std::isfinite(value) ? value : 0.0f;
}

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

Vec3 TranslationOf(const Matrix& m)
{
    // The translation is the matrix's fourth row. One component that is no number drops the whole
    // point to the origin.
    const Vec3 t(m._41, m._42, m._43);
    return std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z) ? t : Vec3(0.0f, 0.0f, 0.0f);
}

float NearestSegment(Object& host, const Vec3& a, const Vec3& b, OutlineAttachment& record)
{
    // The cast is unchecked, so this may be handed to searches over ClassIds::Fence alone, as both
    // callers here do.
    return static_cast<Fence&>(host).FindNearestSegment(a, b, record);
}

struct PanelValues
{
    std::string model = FenceGate::kDefaultModel;
    float width = FenceGate::kDefaultWidth;
    float openAngle = 0.0f;
    bool switchHinge = false;
};

void MakeRows(PropList& list, const PanelValues& v)
{
    using namespace ObjectStringIds;
    list.Add(Object::OptionsRow(FenceGate::kPropOptions));
    list.Add(Prop(FenceGate::kPropModel, v.model, Prop::kTypeModel, Text(kModel), FenceGate::kModelFolder,
                  Text(FenceGate::kCategoryStringId), static_cast<uint32_t>(ClassIds::FenceGate)));
    list.Add(Prop::FloatNumber(FenceGate::kPropWidth, kUnitLength, v.width, 0, FenceGate::kMinWidth,
                               FenceGate::kMaxWidth, Text(kWidth), FenceGate::kMinWidth, FenceGate::kMaxWidth));
    list.Add(Prop::FloatNumber(FenceGate::kPropOpenAngle, kUnitAngle, v.openAngle, 0, -FenceGate::kMaxOpenAngle,
                               FenceGate::kMaxOpenAngle, Text(kOpenAngleStringId)));
    list.Add(Prop::IntWithParams(FenceGate::kPropSwitchHinge, v.switchHinge ? 1 : 0, Text(kSwitchHingeStringId),
                                 Prop::kTypeCheck));
}

// The leaf's turn: scale(sx, 1, 1) · translate(hinge, 0, 0) · rotate-about-y(a) · translate(-hinge, 0, 0).
Matrix LeafTurn(float sx, float hinge, float angle)
{
    // A point runs through the steps in this order. With the width 36 and a model 48 wide, sx is
    // 0.75 and hinge is 18: the edge at x = -24 goes to -18, then to 0, where the turn leaves it,
    // and back to -18. So the line x = -hinge stands still while the rest swings.
    Matrix m;
    m.ScaleXYZ(sx, 1.0f, 1.0f);
    m.TranslateXYZ(hinge, 0.0f, 0.0f);
    m.RotateY(angle);
    m.TranslateXYZ(-hinge, 0.0f, 0.0f);
    return m;
}

} // namespace

FenceGate::FenceGate(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, true);
}

FenceGate::~FenceGate()
{
    // Goes first, so that the fence's list holds no handle of a gate that is being destroyed.
    Detach();
    AssignResource(model, static_cast<Model*>(nullptr));
}

void FenceGate::InitClass()
{
    InitClassDefaults<Object>(ClassIds::FenceGate, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeRows(list, PanelValues()); });
}

void FenceGate::Init(const std::string& path, float newWidth, float newOpenAngle, bool newSwitchHinge)
{
    // The values are set before the model, because SetModel fills in a zero width and poses the
    // leaves from them.
    width = Usable(newWidth);
    openAngle = Usable(newOpenAngle);
    switchHingeSide = newSwitchHinge;
    SetModel(path, true);
}

std::string FenceGate::GetModelName() const
{
    if (!model)
        return std::string();
    std::string name = model->GetName();
    // A private copy is registered under the file name, "|" and a number.
    if (const size_t bar = name.find('|'); bar != std::string::npos)
        name.resize(bar);
    return name;
}

void FenceGate::SetModel(const std::string& path, bool rebuild)
{
    // Read before the model is replaced, since the placement lives in the old model's root node.
    const Matrix kept = GetTransform();
    if (model && path == modelPath) {
        // The copy in hand is of the same file and already set up (the add tool sets its preview up at every
        // move).
        if (std::fabs(width) < 1e-6f)
            width = modelWidth;
        // Posed again because Init may have changed the width, the angle or the hinge side while
        // the path stayed the same.
        PoseLeaves();
        if (rebuild)
            Rebuild();
        return;
    }
    modelPath = path;
    AssignResource(model, App::GetModelInstance(path, ""));
    modelWidth = 1.0f;
    twoLeaves = false;
    leafRest = rightLeafRest = Matrix();
    if (model) {
        if (ModelNode* root = model->GetRootNode())
            root->SetTransform(Matrix());
        // The root is reset first, so the box is measured without any placement. An empty box (min
        // above max) counts as 0, and the result is held at 1 or more because PoseLeaves divides
        // by it.
        const Box box = model->GetBounds();
        const float size = box.min.x <= box.max.x ? box.max.x - box.min.x : 0.0f;
        modelWidth = std::isfinite(size) ? std::max(size, 1.0f) : 1.0f;
        ModelNode* left = model->FindNode(kLeftLeaf);
        ModelNode* right = model->FindNode(kRightLeaf);
        if (left && right) {
            twoLeaves = true;
            leafRest = left->matrix;
            rightLeafRest = right->matrix;
        } else if (std::unique_ptr<ModelNode> leaf = model->ReleaseRootNode()) {
            // A single leaf turns as a whole: its own root goes under a new, unnamed root.
            leaf->SetName(kLeafRoot);
            // The new root takes the placement from SetRootTransform and the leaf below it takes
            // the turn from PoseLeaves; on one node, each would overwrite the other.
            auto root = std::make_unique<ModelNode>("", model);
            root->AddChild(leaf.release());
            model->SetRootNode(std::move(root));
        }
        model->SetSortMode(0);
    }
    if (std::fabs(width) < 1e-6f)
        width = modelWidth;
    SetRootTransform(kept);
    PoseLeaves();
    if (rebuild)
        Rebuild();
}

Fence* FenceGate::GetFence() const
{
    // The fence is looked up through the record at each call, so callers must expect null; asking
    // for the class id is what makes the cast hold.
    return static_cast<Fence*>(attachment.ResolveHost(ClassIds::Fence));
}

Object* FenceGate::GetHost()
{
    return GetFence();
}

void FenceGate::SnapToNearestFence(const Vec3& point)
{
    OutlineAttachment best;
    if (OutlineAttachment::FindNearestHost(ClassIds::Fence, point, NearestSegment, best))
        AttachTo(best);
}

void FenceGate::AttachTo(const OutlineAttachment& given)
{
    auto* fence = static_cast<Fence*>(given.ResolveHost(ClassIds::Fence));
    if (!fence)
        return;
    // A copy, because given may be the gate's own attachment, whose host Detach clears below.
    OutlineAttachment record = given;
    Matrix placed;
    // Asked before anything changes: a refusal leaves the gate with its old fence and place.
    if (!fence->GetAttachmentTransform(placed, record, width))
        return;
    Fence* before = GetFence();
    Detach();
    attachment = record;
    SetRootTransform(placed);
    fence->AddGate(handle);
    // On the same fence the new root transform is enough; another fence can bring another texture,
    // which Rebuild puts on.
    if (fence != before)
        Rebuild();
}

void FenceGate::Detach()
{
    // The fence is told while the record still names it; clearing the host first would leave the
    // handle in its list.
    if (Fence* fence = GetFence())
        fence->RemoveGate(handle);
    attachment.host = ObjectHandle();
    attachment.pointId = 0;
}

void FenceGate::Reattach()
{
    const OutlineAttachment record = attachment;
    AttachTo(record);
}

void FenceGate::Rebuild()
{
    Matrix placed;
    Fence* fence = GetFence();
    if (fence) {
        if (!fence->GetAttachmentTransform(placed, attachment, width)) {
            // A refused record puts the model at the identity until the queued deletion happens.
            placed = Matrix();
            if (!deletionQueued) {
                deletionQueued = true;
                SceneHost::Get().DeleteObjectLater(*this);
            }
        }
    }
    SetRootTransform(fence ? placed : GetTransform());
    PoseLeaves();
    // The gate always wears its fence's material.
    if (fence && model && fence->GetTexture()) {
        std::vector<Mesh*> meshes;
        model->CollectMeshes(meshes);
        for (Mesh* mesh : meshes) {
            // The colour, render mode and solid colour are carried over from the mesh's own
            // material; the texture comes from the fence.
            const ::Material& old = mesh->Material;
            mesh->Material = ::Material(old.Color, fence->GetTexture(), old.RenderMode, old.SolidColor, 0);
        }
    }
    // During an edit the dirty mark is held back; EndEdit sets it.
    if (!IsBeingEdited())
        SetDirty();
}

void FenceGate::PoseLeaves()
{
    if (!model)
        return;
    const float sx = width / modelWidth;
    float hw = width * 0.5f;
    float a = openAngle * kDegrees;
    if (!std::isfinite(sx) || !std::isfinite(hw) || !std::isfinite(a))
        return;
    if (twoLeaves) {
        // The turn is applied to the stored rest pose, not to the node's present matrix, so
        // repeated calls don't add up.
        if (ModelNode* left = model->FindNode(kLeftLeaf))
            left->SetTransform(leafRest * LeafTurn(sx, hw, a));
        // The hinge and the angle are both negated: the fixed line moves to x = +hw, the right
        // edge, and both leaves swing to the same side of the fence.
        if (ModelNode* right = model->FindNode(kRightLeaf))
            right->SetTransform(rightLeafRest * LeafTurn(sx, -hw, -a));
    } else {
        // The same mirroring as for a right leaf; a double gate ignores the switch.
        if (switchHingeSide) {
            hw = -hw;
            a = -a;
        }
        if (ModelNode* leaf = model->FindNode(kLeafRoot))
            leaf->SetTransform(leafRest * LeafTurn(sx, hw, a));
    }
    // The cached box serves GetBounds and the boxes-only drawing, so it must follow each change of
    // the leaves or the root.
    bounds = model->GetBounds();
    NoteBoundsChanged();
}

void FenceGate::SetRootTransform(const Matrix& transform)
{
    if (!model)
        return;
    if (ModelNode* root = model->GetRootNode())
        root->SetTransform(transform);
    bounds = model->GetBounds();
    NoteBoundsChanged();
}

// ---- Placement

Matrix FenceGate::GetTransform()
{
    ModelNode* root = model ? model->GetRootNode() : nullptr;
    return root ? root->matrix : Matrix();
}

void FenceGate::SetTransform(const Matrix& transform)
{
    Matrix placed = transform;
    if (Fence* fence = GetFence()) {
        // Slides a copy, so the stored attachment changes only when the fence can place the gate
        // at the new spot. If the slide or the placing fails, the given matrix is used as it is.
        OutlineAttachment record = attachment;
        if (record.SlideOnHost(ClassIds::Fence, TranslationOf(transform), NearestSegment)) {
            Matrix onFence;
            if (fence->GetAttachmentTransform(onFence, record, width)) {
                attachment = record;
                placed = onFence;
            }
            if (!IsBeingEdited())
                SetDirty();
        }
    }
    SetRootTransform(placed);
}

// ---- Scene

void FenceGate::OnAddedToScene()
{
    // An undone deletion can bring the same gate back, and it must be able to ask again.
    deletionQueued = false;
    Reattach();
}

void FenceGate::OnRemovedFromScene()
{
    // The record keeps its host here, unlike in Detach, so that Reattach can find the fence again
    // when the gate returns to the scene.
    if (Fence* fence = GetFence())
        fence->RemoveGate(handle);
}

void FenceGate::Update()
{
    SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    Fence* fence = GetFence();
    if (!fence) {
        // Its fence is gone, or it came in without one: it goes, asked once.
        if (!deletionQueued) {
            deletionQueued = true;
            App::Log("%s", kOrphanLogLine);
            host.DeleteObjectLater(*this);
        }
        return;
    }
    if (fence->IsDirty())
        Rebuild();
}

void FenceGate::EndEdit()
{
    Object::EndEdit();
    SetDirty();
}

// ---- Drawing and picking

void FenceGate::Draw(DrawContext& context)
{
    if (!model)
        return;
    const Settings* settings = Settings::Get();
    if (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected()) {
        DrawBoxWireframe(bounds, 0xFFFFFFFFu);
        return;
    }
    model->Draw(context);
    const SceneHost& host = SceneHost::Get();
    if (!host.IsWalkthroughRunning() && !(CurrentDevice && CurrentDevice->IsRenderingToImage()) &&
        GetParent().IsNull()) {
        if (IsSelected())
            model->DrawHighlight(context, 0xFFFFFFFFu);
        else if (HasFlag(kFlagHighlighted))
            model->DrawHighlight(context, 0xFFA0A0A0u);
    }
}

void FenceGate::HitTest(RayQuery& query)
{
    if (!model || !query.Accepts(this))
        return;
    // The gate claims the hit only if its model brought the distance below what the query had
    // found before.
    const float before = query.hitDistance;
    model->HitTest(query, false);
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

bool FenceGate::GetScreenRect(ScreenRect& rect)
{
    if (!model)
        return false;
    rect = ScreenRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
    return model->GetScreenRect(rect, nullptr);
}

// ---- Lighting

void FenceGate::ComputeLighting(LightingJob& job)
{
    if (auto* builder = dynamic_cast<LightmapBuilder*>(&job); builder && model)
        model->AddToLightmapBuilder(*builder);
}

void FenceGate::ReleaseLighting()
{
    if (model)
        model->UseLightmapModes();
}

void FenceGate::SaveLighting(DataStream& stream)
{
    if (model)
        model->SaveLightmaps(stream);
}

bool FenceGate::LoadLighting(DataStream& stream)
{
    return model && model->LoadLightmaps(stream);
}

// ---- Properties

void FenceGate::SetPropertyText(int id, const std::string& text, const PropBlob*)
{
    switch (id) {
    case kPropModel:
        // A new model starts at its own width.
        width = 0.0f;
        SetModel(text, true);
        return;
    case kPropWidth:
        width = Usable(PropertyStream::ParseFloat(text.c_str()));
        // The fence places the gate by its width as well, so a full Rebuild is needed; the angle
        // and the hinge side below change the leaves alone.
        Rebuild();
        return;
    case kPropOpenAngle:
        openAngle = Usable(PropertyStream::ParseFloat(text.c_str()));
        PoseLeaves();
        return;
    case kPropSwitchHinge:
        switchHingeSide = PropertyStream::ParseInt(text.c_str()) > 0;
        PoseLeaves();
        return;
    default:
        return;
    }
}

void FenceGate::GetPropertyText(int id, std::string& text, PropBlob*)
{
    switch (id) {
    case kPropModel:
        text = GetModelName();
        return;
    case kPropWidth:
        text = FloatText(width);
        return;
    case kPropOpenAngle:
        text = FloatText(openAngle);
        return;
    case kPropSwitchHinge:
        text = std::to_string(switchHingeSide ? 1 : 0);
        return;
    default:
        return;
    }
}

void FenceGate::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeRows(list, {GetModelName(), width, openAngle, switchHingeSide});
}

void FenceGate::AddToMaterialList()
{
    Fence* fence = GetFence();
    if (!fence)
        return;
    SceneHost::Get().AddMaterialItem(Text(ObjectStringIds::kBuilding),
                                     Text(kMaterialNameStringId) + " (" + FileTitle(fence->GetTextureName()) + ")",
                                     1.0f, 0);
}

// ---- File

void FenceGate::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("Path", GetModelName());
    stream.WriteMatrix("Xform", GetTransform());
    stream.WriteFloat("Width", width);
    stream.WriteFloat("OpenAngle", openAngle);
    stream.WriteBool("SwitchHingeSide", switchHingeSide);
    attachment.Save(stream);
}

void FenceGate::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string path;
    stream.ReadDataName("Path", path, "");
    Matrix stored;
    stream.ReadMatrix("Xform", stored, Matrix());
    stream.ReadFloat("Width", width, 0.0f);
    stream.ReadFloat("OpenAngle", openAngle, 0.0f);
    stream.ReadBool("SwitchHingeSide", switchHingeSide, false);
    // A missing or broken width is 0 from here on, which SetModel turns into the model's own
    // width.
    width = Usable(width);
    openAngle = Usable(openAngle);
    // Has to come before the new record is read over the old one, or the former fence would keep
    // the gate in its list.
    Detach();
    attachment.Load(stream);
    // Rebuild is left out, because the gate is not yet in the fence's list; the branches below
    // place it.
    SetModel(path, false);
    if (Fence* fence = GetFence()) {
        fence->AddGate(handle);
        Rebuild();
    } else {
        SnapToNearestFence(TranslationOf(stored));
    }
}
