/*
 * Fills, shares, draws and discards the node tree of one model. A zero lastUse means unloaded, so
 * Read, MakeEmpty and CopyFrom stamp it and Unload clears it. Load takes the tree from a source
 * model or from a file, and Read then applies the markers it finds among the node names. A copy
 * enters itself in its source's copies list and holds a reference on the source; Unload, Read,
 * SetRootNode, ReleaseRootNode and CopyFrom empty a model's own copies before they change its
 * tree. The tree operations call Use and pass the work to the root.
 */
#include "engine/model/Model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "core/geometry/GeometricQueries.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/DataStream.h"
#include "core/io/MemoryDataStream.h"
#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/ModelFile.h"
#include "engine/model/ModelHighlightItem.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "platform/fs/SafeSave.h"

namespace {

// The rectangle that any projected point makes non-empty.
constexpr ScreenRect kEmptyScreenRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};

std::unique_ptr<MemoryDataStream> OpenDataFile(std::string_view fileName)
{
    DataFileSystem* files = DataFileSystem::Get();
    // Without a data file system this gives null, which Load treats like a file that cannot be
    // opened.
    return files ? files->Open(fileName, true) : nullptr;
}

} // namespace

uint32_t Model::Now()
{
    const uint32_t now = FrameClock::GetFrameStartTime();
    // Zero is reserved for "not loaded": a use in a frame starting at time 0 is stamped 1, or the
    // next access would load the model again.
    return now != 0 ? now : 1;
}

Model::Model(std::string_view fileName) : Resource(fileName), root(std::make_unique<ModelNode>("", this)) {}

Model::~Model()
{
    // Unload leaves a fresh empty root behind, which is why the root is freed separately
    // afterwards.
    Unload();
    root.reset();
}

// ---- Loading ----

void Model::ResetTree()
{
    root = std::make_unique<ModelNode>("", this);
    SetBoundsDirty();
}

void Model::DetachFromSource()
{
    if (!source)
        return;
    // The last copy takes this one's place: a source with a landscape's thousands of copies lets each go at once.
    std::vector<Model*>& siblings = source->copies;
    // With copies A, B, C and B leaving, C moves into slot 1, its copyIndex becomes 1 and the list
    // shrinks to A, C. The last copy overwrites itself and is popped.
    if (copyIndex < siblings.size() && siblings[copyIndex] == this) {
        siblings[copyIndex] = siblings.back();
        siblings[copyIndex]->copyIndex = copyIndex;
        siblings.pop_back();
    } else {
        std::erase(siblings, this);
    }
    // The list is left before the reference is given up, because that reference may be the last
    // one keeping the source, and the list lives in the source.
    source->Release();
    source = nullptr;
}

void Model::Load()
{
    // A private copy has no file of its own: it copies its source again.
    if (copy) {
        // The part before the last bar names the source: "a.ism|2" looks up "a.ism". Without a bar
        // rfind gives npos and the whole name is looked up, so the test against this keeps the
        // model from copying itself. When no other model is found, the name is tried as a file.
        const size_t bar = name.rfind('|');
        if (Model* original = Resources::GetModel(std::string_view(name).substr(0, bar));
            original && original != this) {
            CopyFrom(*original);
            return;
        }
    }

    const uint32_t keptFlags = flags;
    flags |= OwnFile;
    ResetTree();
    if (std::unique_ptr<MemoryDataStream> stream = OpenDataFile(name); stream && Read(*stream))
        return;

    Program::Log("Model %s not found, loading %s", name.c_str(), kDefaultFile);
    // Nothing of the failed file stays: its tree, its header flags.
    flags = keptFlags & ~OwnFile;
    // Comes after the flags are restored, since it marks the bounds dirty and the restored flags
    // may have that bit clear.
    ResetTree();
    std::unique_ptr<MemoryDataStream> fallback = OpenDataFile(kDefaultFile);
    if (!fallback || !Read(*fallback))
        Program::Fatal("Error opening %s", kDefaultFile);
}

void Model::Unload()
{
    // Copies share this model's buffers: they go first and copy again when
    // they are next used.
    const std::vector<Model*> sharing = copies;
    // Each copy's Unload removes it from copies through DetachFromSource, so the loop walks a
    // snapshot of the list.
    for (Model* shared : sharing)
        shared->Unload();
    // The tree goes before the source is released, because a copy's meshes read the source's
    // buffers.
    ResetTree();
    DetachFromSource();
    lastUse = 0;
}

void Model::MakeEmpty()
{
    Unload();
    // Clearing copy and stamping the use time keep the next access from copying a source or
    // reading a file over the generated geometry.
    copy = false;
    lastUse = Now();
}

bool Model::Read(DataStream& stream)
{
    uint8_t header[12];
    uint32_t version = 0;
    bool valid = stream.Read(header, 8) == 8 && ModelFile::GetU32(header) == ModelFile::kFileMagic;
    if (valid) {
        // Version 102 has an 8-byte header and its tree starts at byte 8; version 103 adds a
        // 4-byte flag word, so its tree starts at byte 12.
        version = ModelFile::GetU32(header + 4);
        if (version == ModelFile::kVersion103)
            valid = stream.Read(header + 8, 4) == 4;
        else
            valid = version == ModelFile::kVersion102;
    }
    if (!valid) {
        Program::Log("%s is not a valid model", name.c_str());
        return false;
    }
    // The version is tested first because header + 8 is filled for version 103 alone.
    if (version == ModelFile::kVersion103 && (ModelFile::GetU32(header + 8) & ModelFile::kFlagVertexLit))
        flags |= VertexLit;

    const std::vector<Model*> sharing = copies;
    for (Model* shared : sharing)
        shared->Unload();
    if (!root)
        root = std::make_unique<ModelNode>("", this);
    std::vector<BoneBindEntry> bindList;
    if (!root->Read(stream, version, bindList))
        return false;
    lastUse = Now();
    SetBoundsDirty();

    // Bones are bound by name once the whole tree has been read, so the order of the nodes in the
    // stream does not matter.
    for (const BoneBindEntry& entry : bindList) {
        entry.node->BindBones(entry.names);
        entry.node->SortBones();
    }

    std::vector<NodeMatrixEntry> markers;
    root->CollectNodes("fx_", Matrix(), markers);
    for (const NodeMatrixEntry& marker : markers) {
        const std::string& markerName = marker.node->name;
        // Markers match by prefix and ignore case, so "FX_NoDet01" counts too. Each one acts on
        // the whole model, not just on the marked node.
        if (StartsWithNoCase(markerName, "fx_nodet")) {
            Texture* lightmap = Resources::Get().GetUITexture(Resources::UITexture::Lightmap);
            if (!lightmap)
                lightmap = Resources::GetTexture(DefaultLightmapFile);
            std::vector<Mesh*> all;
            root->CollectMeshes(all);
            for (Mesh* mesh : all)
                mesh->Material.SetDetailTexture(lightmap);
        } else if (StartsWithNoCase(markerName, "fx_vlit")) {
            flags |= VertexLit;
            root->DiscardLightmaps();
        } else if (StartsWithNoCase(markerName, "fx_nosha")) {
            root->SetLit(false, true);
        }
    }

    // Tested after the markers, since they can set VertexLit and change the root's lighting.
    if (!(flags & VertexLit) && (root->flags & ModelNode::Lit))
        root->SortByParts();
    return true;
}

bool Model::Write(DataStream& stream) const
{
    if (!root)
        return false;
    uint8_t header[12];
    ModelFile::PutU32(header, ModelFile::kFileMagic);
    ModelFile::PutU32(header + 4, ModelFile::kVersion103);
    ModelFile::PutU32(header + 8, (flags & VertexLit) ? ModelFile::kFlagVertexLit : 0u);
    if (stream.Write(header, sizeof header) != sizeof header)
        return false;
    return root->Write(stream);
}

bool Model::Save(const char* path) const
{
    if (!path)
        return false;
    // The whole stream is built in memory first, so a failed Write never reaches the file at path.
    ByteSink file;
    if (!Write(file))
        return false;
    return SafeSave::WriteFile(path, file.bytes);
}

// ---- The tree ----

void Model::SetRootNode(std::unique_ptr<ModelNode> node)
{
    // Does not stamp lastUse: on a model that is not loaded, the next access loads it and replaces
    // the tree given here. MakeEmpty or ReleaseRootNode beforehand leaves it stamped.
    const std::vector<Model*> sharing = copies;
    for (Model* shared : sharing)
        shared->Unload();
    root = std::move(node);
    if (root)
        root->SetModel(this);
    SetBoundsDirty();
}

std::unique_ptr<ModelNode> Model::ReleaseRootNode()
{
    Use();
    const std::vector<Model*> sharing = copies;
    for (Model* shared : sharing)
        shared->Unload();
    std::unique_ptr<ModelNode> released = std::move(root);
    SetBoundsDirty();
    return released;
}

ModelNode* Model::GetRootNode()
{
    Use();
    return root.get();
}

const Box& Model::GetBounds()
{
    Use();
    if (flags & BoundsDirty) {
        bounds.Reset();
        if (root)
            root->ExtendBounds(Matrix(), bounds);
        flags &= ~BoundsDirty;
        if (bounds.IsEmpty()) {
            const Vec3 at = root ? Vec3(root->matrix._41, root->matrix._42, root->matrix._43) : Vec3();
            bounds = Box(at, at);
        }
    }
    return bounds;
}

// ---- Drawing ----

void Model::Draw(DrawContext& context)
{
    Use();
    if (!root)
        return;
    const CaptureState capture = CurrentDevice ? CurrentDevice->GetCaptureState() : CaptureNone;
    // A static model is already part of the captured background, so it is skipped once that
    // exists. A dynamic model that is not wholly dynamic is drawn both into the capture and over
    // it. Without a device neither test applies.
    if (!(flags & Dynamic) && capture == CaptureCaptured)
        return;
    if ((flags & Dynamic) && (flags & WhollyDynamic) && capture == CaptureCapturing)
        return;
    if (!context.IsBoxVisible(GetBounds()))
        return;
    root->Draw(context);
    if (DebugFlags & kDebugBoundingBoxes)
        DrawBoxWireframe(GetBounds(), kBoundsColor);
}

void Model::DrawHighlight(DrawContext& context, uint32_t color)
{
    Use();
    if (RenderList::Get().flushing)
        DrawSelectionMarks(context, color);
    else
        context.AddRenderItem(std::make_unique<ModelHighlightItem>(this, color));
}

void Model::DrawSelectionMarks(DrawContext& context, uint32_t color)
{
    Use();
    ScreenRect rect = kEmptyScreenRect;
    GetScreenRect(rect, nullptr);
    // The rectangle stays empty when no mesh was projected, and then nothing is outlined.
    if (!rect.IsEmpty())
        DrawScreenRectOutline(context, rect, color);
}

bool Model::GetScreenRect(ScreenRect& rect, DrawContext* context)
{
    Use();
    if (!root)
        return false;
    return root->GetScreenRect(rect, context, context ? context->TopTransform() : Matrix());
}

// ---- Tree operations ----

void Model::CollectMeshes(std::vector<Mesh*>& list)
{
    Use();
    if (root)
        root->CollectMeshes(list);
}

void Model::CollectNodes(std::string_view prefix, std::vector<NodeMatrixEntry>& list)
{
    Use();
    if (root)
        root->CollectNodes(prefix, Matrix(), list);
}

ModelNode* Model::FindNode(std::string_view nodeName)
{
    Use();
    return root ? root->FindNode(nodeName) : nullptr;
}

bool Model::RemoveNode(ModelNode* node)
{
    Use();
    if (!root || !node || node == root.get())
        return false;
    return root->RemoveNode(node);
}

void Model::SetMaterial(const Material& material)
{
    Use();
    if (root)
        root->SetMaterial(material);
}

void Model::SetSortMode(int32_t mode)
{
    Use();
    if (root)
        root->SetSortMode(mode);
}

void Model::SetDynamic(bool on, bool wholeModel)
{
    Use();
    if (wholeModel && root)
        root->SetVertexLit(on);
    if (on) {
        flags |= Dynamic;
        if (wholeModel)
            flags |= WhollyDynamic;
    } else {
        // Turning off clears both bits whatever wholeModel says; wholeModel then just decides
        // whether the meshes' vertex lighting is switched off as well.
        flags &= ~(Dynamic | WhollyDynamic);
    }
}

void Model::SetScreenRectPick(bool on)
{
    Use();
    if (on)
        flags |= ScreenRectPick;
    else
        flags &= ~ScreenRectPick;
}

void Model::SetLit(bool on)
{
    Use();
    if (root)
        root->SetLit(on, true);
}

void Model::DiscardLightmaps()
{
    Use();
    flags |= VertexLit;
    if (root)
        root->DiscardLightmaps();
}

void Model::ReleaseLighting()
{
    Use();
    if (root)
        root->ReleaseLighting();
}

void Model::AddToLightmapBuilder(LightmapBuilder& builder)
{
    Use();
    if (root)
        root->AddToLightmapBuilder(builder, Matrix());
}

void Model::UseLightmapModes()
{
    Use();
    if (root)
        root->UseLightmapModes();
}

void Model::SaveLightmaps(DataStream& stream)
{
    Use();
    if (root)
        root->SaveLightmaps(stream);
}

bool Model::LoadLightmaps(DataStream& stream)
{
    Use();
    return root && root->LoadLightmaps(stream);
}

int32_t Model::CountTriangles()
{
    Use();
    if (!root)
        return 0;
    // The count is 64-bit and is clamped, not wrapped: 3,000,000,000 triangles are reported as
    // 2,147,483,647.
    return static_cast<int32_t>(std::min<int64_t>(root->CountTriangles(), std::numeric_limits<int32_t>::max()));
}

void Model::BakeTransforms()
{
    Use();
    if (root)
        root->BakeTransforms(Matrix());
    SetBoundsDirty();
}

const std::string& Model::GetName()
{
    Use();
    // An unloaded copy has no source until Use copies it again. The name comes from one step back:
    // a copy of a copy reports the name of the copy in between.
    return source ? source->name : name;
}

void Model::CopyFrom(Model& original)
{
    // A model cannot copy itself, nor a model made from it.
    for (const Model* m = &original; m; m = m->source) {
        // If B was copied from A, A.CopyFrom(B) walks B, then A, and stops; otherwise the two
        // would hold references on each other.
        if (m == this)
            return;
    }
    original.Use();
    const std::vector<Model*> sharing = copies;
    for (Model* shared : sharing)
        shared->Unload();
    if (!root)
        root = std::make_unique<ModelNode>("", this);
    std::vector<BoneBindEntry> bindList;
    if (original.root) {
        root->SetName(original.root->name);
        root->CloneFrom(*original.root, bindList);
    } else {
        root->DeleteChildren();
        root->DeleteMeshes();
    }

    // The new reference is taken before the old one is dropped: when a model is copied again from
    // the same source, releasing first could free that source. The old source is kept until
    // CloneFrom has replaced the meshes that read its buffers.
    original.AddRef();
    DetachFromSource();
    source = &original;
    // The size before push_back is the slot this copy is about to take; DetachFromSource relies on
    // it.
    copyIndex = original.copies.size();
    original.copies.push_back(this);
    copy = true;
    lastUse = Now();
    if (original.flags & OwnFile)
        flags |= OwnFile;
    for (const BoneBindEntry& entry : bindList)
        entry.node->BindBones(entry.names);
    SetBoundsDirty();
    // The copy's tree is the original's: the same matrices and flags, and meshes reading the original's vertices. Its
    // bounds are the original's, worked out once for all its copies instead of once a copy (an open places thousands
    // of copies of a few models). Bones bound anew are left to work out their own.
    if (bindList.empty() && root && original.root) {
        bounds = original.GetBounds();
        // Undoes the SetBoundsDirty above, or the next GetBounds would discard the box just taken
        // over and compute it again.
        flags &= ~BoundsDirty;
    }
}
