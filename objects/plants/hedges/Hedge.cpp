/*
 * Turns an open outline of points, with a width and a height at each, into a hedge model of a
 * body, two end caps, optional leaves and blended overlays. Edits go through Rebuild, which
 * refreshes the outline, then has BuildModel copy it into an Input, let Build fill the geometry
 * and make meshes from that. The model owns the opaque meshes, while the overlay buffers stay in
 * the hedge and are drawn by a HedgeRenderItem that Draw queues. The flag overlaysFilled links the
 * two: BuildModel clears it, FillOverlays sets it, and both draw routines test it.
 */
#include "objects/plants/hedges/Hedge.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/io/DataFileSystem.h"
#include "core/io/PropertyStream.h"
#include "core/math/Color4.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshBuffers.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"

using namespace HedgeGeometry;

namespace {

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

// The values of the panel rows: a new hedge's (the class's defaults) or a hedge's own.
struct PanelValues
{
    // GetProps fills this struct by position, so the field order is part of its contract.
    std::string texture = Hedge::kDefaultTexture;
    float roundness = Hedge::kDefaultRoundness;
    float leafDensity = Hedge::kDefaultLeafDensity;
    float width = Hedge::kDefaultWidth;
    float height = Hedge::kDefaultHeight;
    float sharpness = 0.0f;
};

// InitClass and GetProps both build their rows here, so the class defaults and a hedge's own panel
// keep the same ids, types and limits.
void MakeHedgeRows(PropList& list, const PanelValues& values)
{
    using namespace ObjectStringIds;
    list.Add(Object::OptionsRow(Hedge::kPropOptions));
    list.Add(Prop(Hedge::kPropTexture, values.texture, Prop::kTypeTexture, Text(kMaterial), Hedge::kFolder,
                  Text(Hedge::kCategoryStringId), static_cast<uint32_t>(ClassIds::Hedge)));
    list.Add(Prop::FloatNumber(Hedge::kPropRoundness, 0, values.roundness, 0, 0.0f, 100.0f,
                               Text(Hedge::kRoundnessStringId)));
    list.Add(Prop::FloatNumber(Hedge::kPropLeafDensity, 0, values.leafDensity, 0, 0.0f, 100.0f,
                               Text(Hedge::kLeafDensityStringId)));
    list.Add(Prop(Hedge::kPropEditPoints, "", Prop::kTypeToggle, Text(kEditPoints), ""));
    list.Add(
        Prop::FloatNumber(Hedge::kPropWidth, 1, values.width, 1, Hedge::kMinWidth, Hedge::kMaxWidth, Text(kWidth)));
    list.Add(Prop::FloatNumber(Hedge::kPropHeight, 1, values.height, 1, Hedge::kMinHeight, Hedge::kMaxHeight,
                               Text(kHeight)));
    list.Add(Prop::FloatNumber(Hedge::kPropSharpness, 0, values.sharpness, 0, 0.0f, 100.0f, Text(kSharpness)));
}

constexpr OutlineObject::OutlinePropIds kOutlineProps{Hedge::kPropTexture, -1, Hedge::kPropSharpness, Hedge::kPropWidth,
                                                      Hedge::kPropHeight};
// Width limits, height limits, then the two defaults, in the same order as the channels: 0 is
// width and 1 is height.
constexpr OutlineObject::BandChannels kChannels{Hedge::kMinWidth,  Hedge::kMaxWidth,     Hedge::kMinHeight,
                                                Hedge::kMaxHeight, Hedge::kDefaultWidth, Hedge::kDefaultHeight};

// A number property: the text's value, taken when it differs from the current one by more than 0.000001.
bool TakeNumber(const std::string& text, float& value)
{
    // Text that does not start with a number reads as 0.
    const float read = static_cast<float>(std::atof(text.c_str()));
    // GetPropertyText writes six decimals, so its own text read back falls within this tolerance
    // and causes no rebuild: 50 goes out as "50.000000" and returns false here.
    if (std::fabs(read - value) <= 0.000001f)
        return false;
    value = read;
    return true;
}

// The opaque white material over the picture, with the default lightmap as its detail.
Material HedgeMaterial(Texture* picture, int32_t renderMode)
{
    Material material(Color4(1.0f, 1.0f, 1.0f, 1.0f), picture, renderMode, 0, 0);
    if (CurrentDevice)
        material.SetDetailTexture(App::GetTexture(DefaultLightmapFile));
    return material;
}

// A mesh of the vertices and triangles, drawn at once, with its colour stream and bounds.
Mesh* MakeMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices, const Material& material)
{
    auto mesh = std::make_unique<Mesh>();
    // Indices are 16 bits wide, so a single mesh can address at most 65536 vertices.
    mesh->Create(static_cast<int32_t>(vertices.size()), static_cast<int32_t>(indices.size() / 3), material);
    {
        // The inner block ends the lock before the colour stream and the bounds are made from the
        // mesh.
        MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, 0);
        if (lock.Data())
            std::memcpy(lock.Data(), vertices.data(), vertices.size() * sizeof(MeshVertex));
    }
    {
        MeshBufferLock<GfxIndexBuffer> lock(mesh->IndexBuffer, 0);
        // The division rounds down to whole triangles, matching the count given to Create: 8
        // indices make 2 triangles, so 6 indices are copied.
        if (lock.Data())
            std::memcpy(lock.Data(), indices.data(), indices.size() / 3 * 3 * sizeof(uint16_t));
    }
    mesh->CreateColorStream();
    mesh->ComputeBounds();
    mesh->SortMode = 0;
    // Ownership passes to the caller, which hands the mesh straight to a model node.
    return mesh.release();
}

// Copies no more than the buffer holds: a 64-byte buffer offered 20 four-byte colours takes the
// first 16. If the lock yields no data, the buffer is left as it was.
template <class Buffer, class T>
void Fill(const GfxRef<Buffer>& buffer, const std::vector<T>& values)
{
    MeshBufferLock<Buffer> lock(buffer, 0);
    if (lock.Data())
        std::memcpy(lock.Data(), values.data(), std::min<size_t>(lock.Size(), values.size() * sizeof(T)));
}

} // namespace

// ---- HedgeRenderItem

HedgeRenderItem::HedgeRenderItem(Hedge& owner) : hedge(owner)
{
    sortKey = kSortKey;
}

// The item keeps a reference to the hedge and reads its buffers at draw time, so the hedge must
// outlive the queued item.
void HedgeRenderItem::Draw(DrawContext& context)
{
    // Tested again here because a BuildModel call after queueing can have cleared the flag.
    if (!hedge.overlaysFilled)
        return;
    Material material = HedgeMaterial(hedge.texture, RenderModeModelValpha);
    // Must be matched by the PopTransform below, so no early return may be put between them.
    context.PushTransform(Matrix::Identity(), true);
    for (size_t e = 0; e < 2; ++e)
        context.DrawMesh(material, hedge.endBlendVertices[e].Get(), hedge.endBlendIndices[e].Get(), kEndBlendVertices,
                         kEndBlendTriangles, nullptr, hedge.endBlendColours[e].Get());
    // The triangle count is the vertex count less 4, so 12 vertices draw 8 triangles. Four
    // vertices would leave nothing to draw, and fewer would take the count below zero.
    if (hedge.topBlendVertices && hedge.topBlendVertexCount > 4)
        context.DrawMesh(material, hedge.topBlendVertices.Get(), hedge.topBlendIndices.Get(), hedge.topBlendVertexCount,
                         hedge.topBlendVertexCount - 4, nullptr, hedge.topBlendColours.Get());
    context.PopTransform();
}

// ---- Hedge

Hedge::Hedge(const ObjectHandle& ownHandle) : OutlineObject(ownHandle, kOutlineProps, Closing::kOpen)
{
    CreateModel("Hedge");
    SetTexture(DefaultProps().GetString(kPropTexture, ""));
    MakeEndBlendBuffers();
}

Hedge::~Hedge()
{
    AssignResource(leafTexture, static_cast<Texture*>(nullptr));
}

void Hedge::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Hedge, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeHedgeRows(list, PanelValues()); });
}

// The end overlays have a fixed size, so their buffers are made once and refilled on later builds.
// The first vertex buffer stands for the whole set in the test. FillOverlays calls this again for
// a hedge constructed before the device existed.
void Hedge::MakeEndBlendBuffers()
{
    if (!CurrentDevice || endBlendVertices[0])
        return;
    for (size_t e = 0; e < 2; ++e) {
        endBlendVertices[e] = NewMeshVertexBuffer(MeshBufferBytes(kEndBlendVertices, sizeof(MeshVertex)));
        endBlendColours[e] = NewMeshVertexBuffer(MeshBufferBytes(kEndBlendVertices, sizeof(uint32_t)));
        endBlendIndices[e] = NewMeshIndexBuffer(MeshBufferBytes(3 * kEndBlendTriangles, sizeof(uint16_t)));
    }
}

// The seed depends on the handle alone, so rebuilding after an edit gives Build the same seed
// again. With Index 0 the product is 0 and the added constant carries the result: Magic 1 gives
// 0x7F4A7C16.
uint32_t Hedge::LeafSeed() const
{
    // The handle names this hedge alone for its life; mixing its two words spreads neighbouring handles apart.
    uint32_t seed = static_cast<uint32_t>(handle.Index) * 0x9E3779B1u;
    seed ^= handle.Magic + 0x7F4A7C15u + (seed << 6) + (seed >> 2);
    return seed;
}

void Hedge::Init(const Vec3List& points, const std::vector<float>& sharpness, const std::vector<float>& widths,
                 const std::vector<float>& heights, float density, float round)
{
    // Density and roundness are stored before Rebuild because BuildModel reads them from the
    // members.
    leafDensity = density;
    roundness = round;
    SetBandOutline(kChannels, points, sharpness, false, widths, heights);
    Rebuild();
}

// Changes the pictures only; the caller must build the model afterwards for the change to show.
// The old leaf picture is dropped first, so each early return below leaves a hedge without leaves.
void Hedge::SetTexture(const std::string& name)
{
    OutlineObject::SetTexture(name);
    leafTextureName.clear();
    AssignResource(leafTexture, static_cast<Texture*>(nullptr));
    if (name.empty())
        return;
    // The picture named after the body's file title with "_leaf.tga", in the folder "leaf" beside it.
    const PathParts parts = SplitPath(name);
    // With the folder "plants\" and the title "box" this gives "plants\leaf\box_leaf.tga". The
    // name stays set even when the file is not found.
    leafTextureName = parts.drive + parts.folder + "leaf\\" + parts.name + "_leaf.tga";
    DataFileSystem* files = DataFileSystem::Get();
    if (!CurrentDevice || !files || !files->Exists(leafTextureName))
        return;
    Texture* found = App::GetTexture(leafTextureName);
    // Loaded at once: a file that is there but cannot be read gives no leaves either.
    if (!found || (found->GetWidth(), !found->IsFromFile()))
        return;
    AssignResource(leafTexture, found);
}

// ---- Drawing

void Hedge::Draw(DrawContext& context)
{
    if (CurrentDevice && !overlaysFilled && !textureName.empty() && !texture) {
        // Made before the device existed: the pictures and the meshes now.
        SetTexture(textureName);
        // BuildModel rather than Rebuild: the outline has not changed, and Rebuild would also
        // announce a change to the scene in the middle of drawing.
        BuildModel();
    }
    if (!DrawModel(context))
        return;
    // Outline lines are drawn just for a hedge without a parent, and selection takes precedence
    // over highlighting.
    if (!GetParent().Resolve()) {
        const SceneHost& host = SceneHost::Get();
        if (IsSelected())
            shape.Draw(context, host.IsSubObjectMode(), true, 0xFFFFFFFFu);
        else if (HasFlag(kFlagHighlighted))
            shape.Draw(context, false, false, 0xFFA0A0A0u);
    }
    if (overlaysFilled && CurrentDevice && CurrentDevice->GetCaptureState() != CaptureCaptured)
        context.AddRenderItem(std::make_unique<HedgeRenderItem>(*this));
}

// ---- Changes

void Hedge::Rebuild()
{
    shape.Rebuild(GroundHeightHost::kWalkways, 0.0f, -1);
    BuildModel();
    NoteBoundsChanged();
    SceneHost::Get().ObjectChanged(*this);
}

void Hedge::BuildModel()
{
    ++buildCount;
    const int n = shape.GetNumPoints();
    Input in;
    for (int i = 0; i < n; ++i) {
        in.points.PushBack(shape.GetPoint(i));
        in.sharpness.push_back(shape.GetPointSharpness(i));
    }
    // With fewer than two channels the widths and heights are passed to Build empty.
    if (shape.GetChannelCount() >= 2) {
        in.widths = shape.GetChannel(0).values;
        in.heights = shape.GetChannel(1).values;
    }
    in.roundness = roundness;
    in.leafDensity = leafDensity;
    in.leaves = leafTexture != nullptr;
    in.leafSeed = LeafSeed();
    Build(in, geometry);
    cornerRadius = CornerRadius(in.widths, in.heights, roundness);

    auto root = std::make_unique<ModelNode>("", model);
    // Cleared before the device and section tests, so a build that makes no meshes also stops the
    // old overlays from being drawn.
    overlaysFilled = false;
    // The geometry is computed even without a device, but meshes need one. Fewer than two sections
    // span no length, so the root node stays empty.
    if (CurrentDevice && geometry.sections > 1) {
        const Material body = HedgeMaterial(texture, RenderModeModel);
        root->AddMesh(MakeMesh(geometry.body, geometry.bodyIndices, body));
        for (size_t e = 0; e < 2; ++e)
            root->AddMesh(MakeMesh(geometry.caps[e], geometry.capIndices[e], body));
        if (!geometry.leaves.empty()) {
            auto leaves = std::make_unique<ModelNode>("", model);
            leaves->AddMesh(
                MakeMesh(geometry.leaves, geometry.leafIndices, HedgeMaterial(leafTexture, RenderModeModel)));
            // The leaves take no lightmap and no pick: they stand off the body the picks and the lighting see.
            leaves->SetLit(false, false);
            leaves->flags |= ModelNode::Bone;
            root->AddChild(leaves.release());
        }
        root->SetSortMode(0);
    }
    model->SetRootNode(std::move(root));
    if (CurrentDevice && geometry.sections > 1)
        FillOverlays();
    model->SetBoundsDirty();
}

void Hedge::FillOverlays()
{
    MakeEndBlendBuffers();
    for (size_t e = 0; e < 2; ++e) {
        // Each end has its own vertices, while both are filled from the same colour and index
        // lists.
        Fill(endBlendVertices[e], geometry.endBlends[e]);
        Fill(endBlendColours[e], geometry.endBlendColours);
        Fill(endBlendIndices[e], geometry.endBlendIndices);
    }
    const auto count = static_cast<uint32_t>(geometry.topBlend.size());
    // The top overlay grows with the hedge, so its buffers are remade when the vertex count
    // changes and reused otherwise, as when an edit just moves vertices. The draw derives its
    // triangle count from this same number.
    if (count != topBlendVertexCount || !topBlendVertices) {
        topBlendVertices = NewMeshVertexBuffer(MeshBufferBytes(count, sizeof(MeshVertex)));
        topBlendColours = NewMeshVertexBuffer(MeshBufferBytes(count, sizeof(uint32_t)));
        topBlendIndices = NewMeshIndexBuffer(MeshBufferBytes(geometry.topBlendIndices.size(), sizeof(uint16_t)));
        topBlendVertexCount = count;
    }
    Fill(topBlendVertices, geometry.topBlend);
    Fill(topBlendColours, geometry.topBlendColours);
    Fill(topBlendIndices, geometry.topBlendIndices);
    // Set last, once the buffers have been filled for the current geometry.
    overlaysFilled = true;
}

// ---- Properties

void Hedge::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    switch (id) {
    case kPropTexture:
        SetTexture(text);
        Rebuild();
        return;
    case kPropRoundness:
        if (TakeNumber(text, roundness))
            Rebuild();
        return;
    case kPropLeafDensity:
        if (TakeNumber(text, leafDensity))
            Rebuild();
        return;
    default:
        OutlineObject::SetPropertyText(id, text, blob);
    }
}

void Hedge::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    char value[64];
    switch (id) {
    case kPropRoundness:
        std::snprintf(value, sizeof(value), "%f", static_cast<double>(roundness));
        text = value;
        return;
    case kPropLeafDensity:
        std::snprintf(value, sizeof(value), "%f", static_cast<double>(leafDensity));
        text = value;
        return;
    default:
        OutlineObject::GetPropertyText(id, text, blob);
    }
}

void Hedge::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    // The values follow the field order of PanelValues. Five of them are floats, so swapping two
    // would still compile and show them in the wrong rows.
    MakeHedgeRows(list, {textureName, roundness, leafDensity, shape.GetChannelValue(0), shape.GetChannelValue(1),
                         shape.GetSharpness()});
}

void Hedge::AddToMaterialList()
{
    AddLengthToMaterialList(Text(ObjectStringIds::kLandscaping), kMaterialNameStringId);
}

// ---- File

void Hedge::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("Texture", textureName);
    stream.WriteFloat("LeafDensity", leafDensity);
    stream.WriteFloat("Roundness", roundness);
    shape.Save(stream, false);
}

void Hedge::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string storedTexture;
    stream.ReadDataName("Texture", storedTexture, kDefaultTexture);
    // The current value is passed as the fallback too, unlike the texture, which falls back to the
    // class default.
    stream.ReadFloat("LeafDensity", leafDensity, leafDensity);
    stream.ReadFloat("Roundness", roundness, roundness);
    // The leaf picture has to be settled before BuildAfterLoad, since BuildModel makes leaves only
    // when leafTexture is set.
    SetTexture(storedTexture);
    shape.Load(stream, false);
    // Forces the outline open after the shape is read, as the constructor does, because the end
    // caps and end overlays belong to an open run.
    shape.SetClosed(false);
    ApplyBandChannelRanges(kChannels);
    BuildAfterLoad();
}
