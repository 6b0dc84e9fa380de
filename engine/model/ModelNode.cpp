/*
 * Builds, edits, draws, queries and stores one node of a model's tree, mostly by recursing through
 * the children. Walks that need positions compute matrix * parent and hand the product down, so a
 * node's matrix is relative to its parent. Bones are set up in stages: Read and CloneFrom only
 * collect bone names, since the named nodes may not exist yet; BindBones needs the finished tree,
 * and SortBones must follow it before DrawSkinned can pose the meshes. Changes to the geometry or
 * the tree call MarkBoundsDirty, which passes the news to the owning model. A node refused by a
 * walk's flag test takes its whole subtree out of that walk.
 */
#include "engine/model/ModelNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "core/geometry/RayQuery.h"
#include "core/io/DataStream.h"
#include "core/math/Random.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelFile.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"

namespace {

// The floats are taken in the order of Matrix's array constructor, while WriteMatrix stores them
// in ToArray order; a file round trip depends on the two being the same.
void ReadMatrix(const uint8_t* bytes, Matrix& m)
{
    float entries[16];
    for (int i = 0; i < 16; ++i)
        entries[i] = ModelFile::GetF32(bytes + 4 * i);
    m = Matrix(entries);
}

void WriteMatrix(uint8_t* bytes, const Matrix& m)
{
    float entries[16];
    m.ToArray(entries);
    for (int i = 0; i < 16; ++i)
        ModelFile::PutF32(bytes + 4 * i, entries[i]);
}

// A failure sticks: once ok is false, later calls write nothing and leave it false, so a run of
// writes can share one flag.
void WriteU32(DataStream& stream, uint32_t value, bool& ok)
{
    uint8_t bytes[4];
    ModelFile::PutU32(bytes, value);
    ok = ok && stream.Write(bytes, 4) == 4;
}

bool ReadU32(DataStream& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4)
        return false;
    value = ModelFile::GetU32(bytes);
    return true;
}

// The digit after "wind" gives the sway strength in thousandths.
uint32_t WindStrengthOf(char digit)
{
    // Draw multiplies the result by 0.001, so '1' sways at strength 0.5. For any other character,
    // including the '\0' of a name that ends after "wind", the 0 tells SetName to leave wind
    // alone.
    switch (digit) {
    case '0':
        return 300;
    case '1':
        return 500;
    case '2':
        return 1000;
    default:
        return 0;
    }
}

} // namespace

ModelNode::ModelNode(std::string_view nodeName, Model* owner) : model(owner)
{
    // Going through SetName applies the drawing and wind rules of the name from the start.
    SetName(nodeName);
}

ModelNode::~ModelNode() = default;

// Const methods can call this because the change is made in the model, not in the node. A node
// without an owner has nobody to tell.
void ModelNode::MarkBoundsDirty() const
{
    if (model)
        model->SetBoundsDirty();
}

// Each node keeps its own pointer to the model, so a change of owner has to reach the whole
// subtree.
void ModelNode::SetModel(Model* owner)
{
    model = owner;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->SetModel(owner);
}

// ---- Names ----

void ModelNode::SetName(std::string_view nodeName)
{
    name.assign(nodeName);
    // Marker nodes are found by name (part effects) and never drawn.
    if (StartsWithNoCase(name, "fx_"))
        flags &= ~Drawn;
    // Only the first "wind" counts, and only as a word of its own: at the
    // start or after an underscore.
    const size_t at = FindNoCase(std::string_view(name), "wind");
    // "tree_wind2" gives 1000 and "wind0" gives 300. "rewind1" fails the word test, and "window"
    // passes it but has 'o' where the digit should be, so neither sets a strength.
    if (at != std::string_view::npos && (at == 0 || name[at - 1] == '_')) {
        const char digit = at + 4 < name.size() ? name[at + 4] : '\0';
        if (const uint32_t strength = WindStrengthOf(digit))
            wind = strength;
    }
    if (wind != 0) {
        // The strength sits in the low 16 bits and a random phase goes above it, so that swaying
        // nodes do not move in step. Strength 500 (0x1F4) with the seed bits 0x00120000 gives
        // 0x001201F4: strength 500, phase 18.
        RandomSeed = NextRandomSeed(RandomSeed);
        wind |= RandomSeed & 0x7FFF0000u;
    }
}

// ---- Tree edits ----

void ModelNode::SetTransform(const Matrix& m)
{
    matrix = m;
    MarkBoundsDirty();
}

void ModelNode::AddChild(ModelNode* child)
{
    if (!child)
        return;
    // The child may bring a whole subtree built under another owner or none; all of it must point
    // to this model.
    child->SetModel(model);
    children.Add(child);
    MarkBoundsDirty();
}

void ModelNode::AddMesh(Mesh* mesh)
{
    if (!mesh)
        return;
    meshes.Add(mesh);
    MarkBoundsDirty();
}

void ModelNode::DeleteChildren()
{
    children.DeleteAll();
    MarkBoundsDirty();
}

void ModelNode::DeleteMeshes()
{
    meshes.DeleteAll();
    MarkBoundsDirty();
}

bool ModelNode::RemoveNode(ModelNode* node)
{
    // The match is by pointer and only among children, so a node never removes itself. The search
    // ends at the first removal, and only the parent that held the node marks the bounds.
    const int position = children.IndexOf(node);
    if (position >= 0) {
        children.RemoveAt(position);
        MarkBoundsDirty();
        return true;
    }
    for (int i = 0; i < children.GetCount(); ++i) {
        if (children[i]->RemoveNode(node))
            return true;
    }
    return false;
}

ModelNode* ModelNode::FindNode(std::string_view nodeName)
{
    // The node comes before its children and the children go in order, so among nodes with equal
    // names the first in depth-first order wins. BindBones resolves bone names by this rule.
    if (EqualsNoCase(name, nodeName))
        return this;
    for (int i = 0; i < children.GetCount(); ++i) {
        if (ModelNode* found = children[i]->FindNode(nodeName))
            return found;
    }
    return nullptr;
}

void ModelNode::CollectMeshes(std::vector<Mesh*>& list) const
{
    // ModelMeshIterator hands the meshes out in exactly this order.
    for (int i = 0; i < meshes.GetCount(); ++i)
        list.push_back(meshes[i]);
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->CollectMeshes(list);
}

int32_t ModelNode::CountMeshes() const
{
    int32_t count = meshes.GetCount();
    for (int i = 0; i < children.GetCount(); ++i)
        count += children[i]->CountMeshes();
    return count;
}

void ModelNode::CollectNodes(std::string_view prefix, const Matrix& parent, std::vector<NodeMatrixEntry>& list)
{
    // The entry carries the parent's accumulated matrix without this node's own; the node's full
    // placement is its matrix times the stored one.
    if (StartsWithNoCase(name, prefix))
        list.push_back(NodeMatrixEntry{this, parent});
    // The node's own transform is applied first and the parent's after it; the same order is used
    // in every walk here and must not be swapped.
    const Matrix accumulated = matrix * parent;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->CollectNodes(prefix, accumulated, list);
}

// ---- Subtree settings ----

void ModelNode::SetSortMode(int32_t mode)
{
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->SortMode = mode;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->SetSortMode(mode);
}

void ModelNode::SetMaterial(const Material& material)
{
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->Material = material;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->SetMaterial(material);
}

void ModelNode::DiscardLightmaps()
{
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->DiscardLightmap();
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->DiscardLightmaps();
}

void ModelNode::ReleaseLighting()
{
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->ReleaseLighting();
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->ReleaseLighting();
}

void ModelNode::AddToLightmapBuilder(LightmapBuilder& builder, const Matrix& parent)
{
    if (!IsDrawnNode())
        return;
    // The caster pass asks for ShadowCaster and the other passes for Lit. A node without the flag
    // ends the walk, even if its children have it.
    if (builder.IsCasterPass() ? !(flags & ShadowCaster) : !(flags & Lit))
        return;
    const Matrix accumulated = matrix * parent;
    // In the counting pass the meshes get an identity matrix. The children are still given the
    // real product, since each of them makes this choice for itself.
    const Matrix handed = builder.IsCountingPass() ? Matrix() : accumulated;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->AddToLightmapBuilder(builder, accumulated);
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->AttachLightmap(handed, builder);
}

void ModelNode::UseLightmapModes()
{
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->Material.SetRenderMode(LightmappedModeFor(meshes[i]->Material.RenderMode));
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->UseLightmapModes();
}

void ModelNode::SortByParts()
{
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->SortByParts();
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->SortByParts();
}

void ModelNode::SetVertexLit(bool on)
{
    if (on)
        flags |= VertexLit;
    else
        flags &= ~VertexLit;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->SetVertexLit(on);
    // Switching on also makes the model dynamic; switching off leaves that setting as it is.
    if (on && model)
        model->SetDynamic(true, false);
}

void ModelNode::SetShadowCaster(bool on, bool recursive)
{
    if (on)
        flags |= ShadowCaster;
    else
        flags &= ~ShadowCaster;
    // Without recursion the children keep their own flags, yet clearing the flag here still keeps
    // them out of the caster pass, because AddToLightmapBuilder stops at this node.
    if (!recursive)
        return;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->SetShadowCaster(on, true);
}

void ModelNode::SetLit(bool on, bool recursive)
{
    if (on)
        flags |= Lit;
    else
        flags &= ~Lit;
    // As with ShadowCaster, a node that is not Lit also hides its children from the lightmap
    // passes that test this flag.
    if (!recursive)
        return;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->SetLit(on, true);
}

// ---- File records ----

bool ModelNode::Read(DataStream& stream, uint32_t version, std::vector<BoneBindEntry>& bindList, int depth)
{
    // Whatever the node held gives way to the record.
    bones.clear();
    meshes.DeleteAll();
    children.DeleteAll();
    // SetName can only clear Drawn and set wind, never undo either, so both must be back at their
    // defaults before the record's name is applied.
    flags = kDefaultFlags;
    wind = 0;
    MarkBoundsDirty();

    // Layout: magic at 0, name at 4, matrix at 260, then the bone, mesh and child counts at 324,
    // 328 and 332, which ends the record at 336. Write uses the same offsets.
    uint8_t record[ModelFile::kNodeRecordSize];
    if (stream.Read(record, ModelFile::kNodeRecordSize) != ModelFile::kNodeRecordSize ||
        ModelFile::GetU32(record) != ModelFile::kNodeMagic)
        return false;
    SetName(ModelFile::GetName(record + 4));
    ReadMatrix(record + 260, matrix);
    const uint32_t boneCount = ModelFile::GetU32(record + 324);
    const uint32_t meshCount = ModelFile::GetU32(record + 328);
    const uint32_t childCount = ModelFile::GetU32(record + 332);

    // Each count must fit the bytes that are left before anything is made
    // for it.
    const uint64_t boneBytes = uint64_t{boneCount} * ModelFile::kBoneRecordSize;
    // Only the fixed part of each mesh, 16 + 532 = 548 bytes, can be counted here; ReadMesh checks
    // its arrays itself. Two bones, one mesh and one child need at least 640 + 548 + 336 = 1524
    // bytes.
    const uint64_t meshBytes = uint64_t{meshCount} * (ModelFile::kMeshHeaderSize + ModelFile::kMaterialRecordSize);
    const uint64_t childBytes = uint64_t{childCount} * ModelFile::kNodeRecordSize;
    if (boneBytes + meshBytes + childBytes > ModelFile::BytesLeft(stream))
        return false;
    // A node at depth 255 may have no children. Testing this before the loop bounds the recursion
    // of this read and of every later walk.
    if (childCount > 0 && depth + 1 >= ModelFile::kMaxNodeDepth)
        return false;

    if (boneCount > 0) {
        std::vector<uint8_t> block(static_cast<size_t>(boneBytes));
        if (stream.Read(block.data(), static_cast<uint32_t>(boneBytes)) != boneBytes)
            return false;
        bones.resize(boneCount);
        // The names wait in the bind list because a bone may name a node that comes later in the
        // file.
        BoneBindEntry entry{this, {}};
        entry.names.reserve(boneCount);
        for (uint32_t i = 0; i < boneCount; ++i) {
            const uint8_t* bone = block.data() + size_t{i} * ModelFile::kBoneRecordSize;
            BoneRecord& record_i = bones[i];
            record_i.node = nullptr;
            ReadMatrix(bone + 256, record_i.offset);
            // Palette entry 0 is the identity, so the first bone in the file gets 1. The skin
            // records refer to this number, which therefore stays with the record when SortBones
            // moves it.
            record_i.paletteIndex = i + 1;
            // Not ranked yet. A bone that finds no node keeps -1 and so sorts ahead of the ranked
            // ones.
            record_i.treeRank = -1;
            record_i.name = ModelFile::GetName(bone);
            entry.names.push_back(record_i.name);
        }
        bindList.push_back(std::move(entry));
    }

    for (uint32_t i = 0; i < meshCount; ++i) {
        auto* mesh = new Mesh;
        // The mesh joins the list before it is read, so after a failed read it still belongs to
        // the node and goes when the node's meshes are deleted.
        meshes.Add(mesh);
        if (!ModelFile::ReadMesh(stream, version, *mesh, boneCount))
            return false;
    }
    for (uint32_t i = 0; i < childCount; ++i) {
        // The name is left empty because the child's own Read sets it from its record.
        auto* child = new ModelNode("", model);
        children.Add(child);
        if (!child->Read(stream, version, bindList, depth + 1))
            return false;
    }
    return true;
}

bool ModelNode::Write(DataStream& stream) const
{
    uint8_t record[ModelFile::kNodeRecordSize];
    ModelFile::PutU32(record, ModelFile::kNodeMagic);
    ModelFile::PutName(record + 4, name);
    WriteMatrix(record + 260, matrix);
    ModelFile::PutU32(record + 324, static_cast<uint32_t>(bones.size()));
    ModelFile::PutU32(record + 328, static_cast<uint32_t>(meshes.GetCount()));
    ModelFile::PutU32(record + 332, static_cast<uint32_t>(children.GetCount()));
    if (stream.Write(record, ModelFile::kNodeRecordSize) != ModelFile::kNodeRecordSize)
        return false;

    // The skin records name bones by palette index, which is the position in
    // the file: write the records in that order, whatever order they were
    // sorted into for drawing.
    std::vector<const BoneRecord*> order;
    order.reserve(bones.size());
    // Pointers are sorted instead of the records: the method is const, and drawing needs bones to
    // stay in tree order.
    for (const BoneRecord& bone : bones)
        order.push_back(&bone);
    std::stable_sort(order.begin(), order.end(),
                     [](const BoneRecord* a, const BoneRecord* b) { return a->paletteIndex < b->paletteIndex; });
    for (const BoneRecord* bone : order) {
        uint8_t boneRecord[ModelFile::kBoneRecordSize];
        // A bound bone is stored under its node's present name, so renaming the node does not
        // break the link in the file. An unbound one keeps the name it was read with.
        ModelFile::PutName(boneRecord, bone->node ? std::string_view(bone->node->name) : std::string_view(bone->name));
        WriteMatrix(boneRecord + 256, bone->offset);
        if (stream.Write(boneRecord, ModelFile::kBoneRecordSize) != ModelFile::kBoneRecordSize)
            return false;
    }
    for (int i = 0; i < meshes.GetCount(); ++i) {
        if (!ModelFile::WriteMesh(stream, *meshes[i]))
            return false;
    }
    for (int i = 0; i < children.GetCount(); ++i) {
        if (!children[i]->Write(stream))
            return false;
    }
    return true;
}

// ---- Bones ----

void ModelNode::BindBones(const std::vector<std::string>& names)
{
    // names[i] belongs to bones[i], so this has to run before SortBones changes the order of the
    // records.
    const size_t count = std::min(names.size(), bones.size());
    ModelNode* treeRoot = model ? model->root.get() : nullptr;
    for (size_t i = 0; i < count; ++i) {
        // The search starts at the model's root, since a bone's node may lie outside this node's
        // subtree.
        ModelNode* found = treeRoot ? treeRoot->FindNode(names[i]) : nullptr;
        if (!found) {
            Program::Log("Warning: %s: Unable to bind to bone %s", model ? model->name.c_str() : "", names[i].c_str());
            continue;
        }
        // A bone node is not drawn and HitTest passes it over; SkinnedBone is what makes
        // ComputeBonePalette use up a record when it meets the node.
        found->flags = (found->flags & ~Drawn) | Bone | SkinnedBone;
        bones[i].node = found;
    }
}

void ModelNode::SortBones()
{
    ModelNode* treeRoot = model ? model->root.get() : nullptr;
    if (!treeRoot || bones.empty())
        return;
    // Ranks follow the order in which ComputeBonePalette meets the nodes. If the file lists hand,
    // then arm, and arm is the parent of hand, arm gets rank 0 and hand rank 1. The records are
    // swapped, but they keep palette entries 2 and 1.
    int32_t counter = 0;
    // Depth first, each node before its children; a node ranks the first
    // record bound to it.
    std::vector<ModelNode*> stack{treeRoot};
    while (!stack.empty()) {
        ModelNode* node = stack.back();
        stack.pop_back();
        for (BoneRecord& bone : bones) {
            if (bone.node == node) {
                bone.treeRank = counter++;
                break;
            }
        }
        // Pushed last to first, so that the first child is popped first, as the recursive walks
        // visit it.
        for (int i = node->children.GetCount() - 1; i >= 0; --i)
            stack.push_back(node->children[i]);
    }
    // A stable sort keeps records of equal rank, such as the unbound ones at -1, in their earlier
    // order.
    std::stable_sort(bones.begin(), bones.end(),
                     [](const BoneRecord& a, const BoneRecord& b) { return a.treeRank < b.treeRank; });
}

void ModelNode::ComputeBonePalette(std::vector<Matrix>& palette, const std::vector<BoneRecord>& records,
                                   size_t& counter, const Matrix& parent) const
{
    const Matrix accumulated = matrix * parent;
    // A flagged node simply takes the next record, with no comparison of names or nodes, so the
    // records must already be in the order SortBones gives them.
    if ((flags & SkinnedBone) && counter < records.size()) {
        const BoneRecord& bone = records[counter];
        // The offset is applied first and the bone's current placement after it. The slot comes
        // from paletteIndex, not from counter, so the skin weights still find their bone after
        // sorting.
        if (bone.paletteIndex < palette.size())
            palette[bone.paletteIndex] = bone.offset * accumulated;
        ++counter;
    }
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->ComputeBonePalette(palette, records, counter, accumulated);
}

// ---- Drawing ----

void ModelNode::Draw(DrawContext& context)
{
    if (!IsDrawnNode())
        return;
    // Without a device the state counts as CaptureNone, for which both kinds of node draw their
    // meshes.
    const CaptureState capture = CurrentDevice ? CurrentDevice->GetCaptureState() : CaptureNone;
    // Vertex-lit nodes move: they are left out of the captured background and
    // drawn over it; the static rest is drawn only into the capture.
    const bool drawMeshes = (flags & VertexLit) ? capture != CaptureCapturing : capture != CaptureCaptured;

    // A node with bones draws only its own meshes, posed by the palette; its children are not
    // visited from here.
    if (!bones.empty()) {
        if (drawMeshes)
            DrawSkinned(context);
        return;
    }

    // The setting is used as an index into the two sway tables, so it is held between 0 and 3; 0
    // turns the sway off.
    const int32_t amount = std::clamp(Model::WindAmount, 0, 3);
    // The branch draws the meshes without asking drawMeshes again, so that test has to stay in
    // this condition. Nodes that fail any part are drawn at rest below.
    if (wind != 0 && drawMeshes && amount != 0 && RenderHost::Get().IsWalkthroughRunning() && CurrentDevice &&
        !CurrentDevice->IsSoftware()) {
        const float a = kWindAmplitude[amount];
        const float s = kWindSpeed[amount];
        // A wind of 0x001201F4 gives strength 0.5 and adds a phase of 18 to the running time.
        const float strength = static_cast<float>(wind & 0xFFFFu) * 0.001f;
        const float phase = static_cast<float>(wind >> 16);
        const float t = (FrameClock::GetRunningTime() + phase) * s;
        Matrix sway;
        sway.RotateX(std::sin(t) * a * strength);
        // The factor 1.2 gives the two axes different periods, so the node does not just trace one
        // closed loop.
        sway.RotateZ(std::cos(1.2f * t) * a * strength);
        // The sway is applied before the node's matrix, so the node turns about its own origin and
        // not about its parent's.
        context.PushTransform(sway * matrix, false);
        for (int i = 0; i < children.GetCount(); ++i) {
            if (!children[i]->DrawsNothing())
                children[i]->Draw(context);
        }
        for (int i = 0; i < meshes.GetCount(); ++i)
            meshes[i]->Draw(context);
        context.PopTransform();
        return;
    }

    context.PushTransform(matrix, false);
    // The children are visited even when drawMeshes is false: a child may differ in VertexLit and
    // be due in this very pass.
    for (int i = 0; i < children.GetCount(); ++i) {
        if (!children[i]->DrawsNothing())
            children[i]->Draw(context);
    }
    if (drawMeshes) {
        for (int i = 0; i < meshes.GetCount(); ++i)
            meshes[i]->Draw(context);
    }
    context.PopTransform();
}

void ModelNode::DrawSkinned(DrawContext& context)
{
    // Entries of bones that never found their node stay the identity, and
    // the walk starts at the first bone that has one.
    context.bonePalette.assign(bones.size() + 1, Matrix());
    size_t counter = 0;
    while (counter < bones.size() && !bones[counter].node)
        ++counter;
    // The walk begins with the identity as parent, so matrices above this bone are not part of the
    // palette. It moves counter on from here, one record for each skinned bone it meets.
    if (counter < bones.size())
        bones[counter].node->ComputeBonePalette(context.bonePalette, bones, counter, Matrix());
    // The model root's matrix places the skinned meshes; the node's own is used only when there is
    // no model or no root.
    const Matrix rootMatrix = model && model->root ? model->root->matrix : matrix;
    context.PushTransform(rootMatrix, true);
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->Draw(context);
    // The palette belongs to the shared context, so it is emptied before anything else is drawn
    // with it.
    context.bonePalette.clear();
    context.PopTransform();
}

// ---- Queries ----

void ModelNode::HitTest(RayQuery& query, const Matrix& parent)
{
    if (!IsDrawnNode() || (flags & Bone))
        return;
    // These two flags hide the node and its subtree only from rays cast for that one purpose;
    // other rays still test it.
    if ((flags & NoLightVisibility) && query.purpose == RayQuery::kPurposeLightVisibility)
        return;
    if ((flags & NoGroundPlacement) && query.purpose == RayQuery::kPurposeGround)
        return;
    const Matrix accumulated = matrix * parent;
    // Only a query with kFirstHit stops at the first hit; the others go on through the remaining
    // children and meshes.
    const auto done = [&query] { return query.HasHit() && (query.flags & RayQuery::kFirstHit); };
    for (int i = 0; i < children.GetCount(); ++i) {
        children[i]->HitTest(query, accumulated);
        if (done())
            return;
    }
    // A node that only groups others needs no inverse, so it leaves before one is computed.
    if (meshes.GetCount() == 0)
        return;
    // A singular matrix (a model placed at size 0) gives no hit.
    const Matrix* toMesh = InverseForHitTest(accumulated);
    if (!toMesh)
        return;
    for (int i = 0; i < meshes.GetCount(); ++i) {
        meshes[i]->RayTest(accumulated, *toMesh, query, this);
        if (done())
            return;
    }
}

// Walks the tree ahead of time so that the inverses and the meshes' own ray test data are ready. A
// later HitTest with the same parent matrices then finds each stored inverse and does not rewrite
// it.
void ModelNode::ReadyForSharedHitTests(const Matrix& parent)
{
    if (!IsDrawnNode() || (flags & Bone))
        return;
    const Matrix accumulated = matrix * parent;
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->ReadyForSharedHitTests(accumulated);
    if (meshes.GetCount() == 0)
        return;
    // The result is not needed; the call is made for the inverse it stores in the node.
    InverseForHitTest(accumulated);
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->ReadyForSharedRayTests();
}

const Matrix* ModelNode::InverseForHitTest(const Matrix& world)
{
    // The same bits give the same inverse: any change of the matrix, however it was made, inverts again.
    if (!hitInverse || std::memcmp(&hitInverse->world, &world, sizeof(Matrix)) != 0) {
        // Allocated on first use, so nodes that are never hit-tested carry no stored matrices.
        if (!hitInverse)
            hitInverse = std::make_unique<HitInverse>();
        hitInverse->world = world;
        hitInverse->inverse = world;
        // A failed inversion is remembered too, so a singular matrix is not tried again for every
        // ray. The returned pointer refers to this stored copy and its contents change on the next
        // call with a different matrix.
        hitInverse->invertible = hitInverse->inverse.TryInvert();
    }
    return hitInverse->invertible ? &hitInverse->inverse : nullptr;
}

void ModelNode::ExtendBounds(const Matrix& parent, Box& box) const
{
    if (!IsDrawnNode())
        return;
    // The meshes of this node and its children all widen the same box, each placed by the
    // accumulated matrix.
    const Matrix accumulated = matrix * parent;
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->ExtendBounds(accumulated, box);
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->ExtendBounds(accumulated, box);
}

bool ModelNode::GetScreenRect(ScreenRect& rect, DrawContext* context, const Matrix& parent) const
{
    if (!IsDrawnNode())
        return false;
    const Matrix accumulated = matrix * parent;
    bool visible = false;
    // The call stands before the "||" on purpose: the other way round, the first visible mesh
    // would keep the rest from being asked and from adding to rect.
    for (int i = 0; i < meshes.GetCount(); ++i)
        visible = meshes[i]->GetScreenRect(accumulated, &rect, context) || visible;
    for (int i = 0; i < children.GetCount(); ++i)
        visible = children[i]->GetScreenRect(rect, context, accumulated) || visible;
    return visible;
}

// ---- Copies and transforms ----

void ModelNode::CloneFrom(const ModelNode& source, std::vector<BoneBindEntry>& bindList)
{
    // The name is not copied here: children get theirs from the constructor below, and the caller
    // names the top node.
    meshes.DeleteAll();
    children.DeleteAll();
    matrix = source.matrix;
    flags = source.flags;
    // This replaces the random phase a new node drew when it was named, so a clone sways in step
    // with its source.
    wind = source.wind;
    bones = source.bones;
    if (!bones.empty()) {
        BoneBindEntry entry{this, {}};
        for (BoneRecord& bone : bones) {
            // The copied records still point into the source's tree. The node's current name is
            // saved so that BindBones can find the counterpart in the clone, and the pointer is
            // then cleared so the clone never refers to the source's nodes.
            if (bone.node)
                bone.name = bone.node->name;
            entry.names.push_back(bone.name);
            bone.node = nullptr;
        }
        bindList.push_back(std::move(entry));
    }
    for (int i = 0; i < source.children.GetCount(); ++i) {
        const ModelNode& sourceChild = *source.children[i];
        auto* child = new ModelNode(sourceChild.name, model);
        children.Add(child);
        child->CloneFrom(sourceChild, bindList);
    }
    for (int i = 0; i < source.meshes.GetCount(); ++i)
        meshes.Add(new Mesh(*source.meshes[i]));
    MarkBoundsDirty();
}

void ModelNode::BakeTransforms(const Matrix& parent)
{
    // Moves the accumulated transform into the vertices and leaves identity matrices behind, so
    // nothing changes place. With a parent shift of 10 and an own shift of 5, a vertex at 1 ends
    // up at 16. The mesh bounds must be recomputed after the vertices have moved.
    const Matrix accumulated = matrix * parent;
    for (int i = 0; i < meshes.GetCount(); ++i) {
        meshes[i]->TransformVertices(accumulated);
        meshes[i]->ComputeBounds();
    }
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->BakeTransforms(accumulated);
    matrix.SetIdentity();
    MarkBoundsDirty();
}

void ModelNode::SaveLightmaps(DataStream& stream) const
{
    bool ok = true;
    // Each node writes its child and mesh counts, then its children, then its meshes.
    // LoadLightmaps reads in this same order.
    WriteU32(stream, static_cast<uint32_t>(children.GetCount()), ok);
    WriteU32(stream, static_cast<uint32_t>(meshes.GetCount()), ok);
    for (int i = 0; i < children.GetCount(); ++i)
        children[i]->SaveLightmaps(stream);
    for (int i = 0; i < meshes.GetCount(); ++i)
        meshes[i]->SaveLightmap(stream);
}

bool ModelNode::LoadLightmaps(DataStream& stream)
{
    uint32_t childCount = 0;
    uint32_t meshCount = 0;
    if (!ReadU32(stream, childCount) || !ReadU32(stream, meshCount))
        return false;
    // The counts must match the tree as it stands; otherwise the data belongs to a tree of another
    // shape, and reading on would put lightmaps on the wrong meshes.
    if (childCount != static_cast<uint32_t>(children.GetCount()) ||
        meshCount != static_cast<uint32_t>(meshes.GetCount()))
        return false;
    // A failure further down ends the whole load, but meshes read before it keep what they have
    // loaded.
    for (int i = 0; i < children.GetCount(); ++i) {
        if (!children[i]->LoadLightmaps(stream))
            return false;
    }
    for (int i = 0; i < meshes.GetCount(); ++i) {
        if (!meshes[i]->LoadLightmap(stream))
            return false;
    }
    return true;
}

int64_t ModelNode::CountTriangles() const
{
    // Nodes that are not drawn count as well. A negative index count adds 0, and indices short of
    // a full triangle are ignored, so 10 indices add 3.
    int64_t count = 0;
    for (int i = 0; i < meshes.GetCount(); ++i)
        count += std::max(meshes[i]->IndexCount, 0) / 3;
    for (int i = 0; i < children.GetCount(); ++i)
        count += children[i]->CountTriangles();
    return count;
}
