#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/Resource.h"
#include "core/math/Box.h"
#include "core/math/ScreenRect.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"

class DataStream;
class DrawContext;
class LightmapBuilder;
class Material;
class Mesh;
struct RayQuery;

// The shared, demand-loaded resource behind every placed model, plant, rock,
// fence part, animal and the sky box: a tree of ModelNodes. File models are
// read from ".ism" files through the program's model registry
// (Resources::GetModel); generated models are made empty (Resources::CreateModel) and
// filled in code; private copies (Resources::GetModelInstance) share the meshes'
// buffers of their source model and hold a reference on it.
//
// Access rule: every operation that needs the tree first loads the model
// when its last-use time is 0 and then stamps the last-use time with the
// frame-start time, so housekeeping never unloads what was used in the last
// second.
class Model : public Resource
{
public:
    // flags bits.
    enum : uint32_t
    {
        // The model's own file was loaded (clear when the default stands in).
        OwnFile = 0x01,
        // GetBounds recomputes the bounds.
        BoundsDirty = 0x02,
        // Drawn over the captured walkthrough background.
        Dynamic = 0x04,
        // Also left out while the background is captured.
        WhollyDynamic = 0x08,
        // Selection picks by the screen rectangle.
        ScreenRectPick = 0x10,
        // Gets no lightmaps.
        VertexLit = 0x20,
    };
    // Read in place of a missing or invalid model file.
    static constexpr const char* kDefaultFile = ".\\data\\default\\default.ism";
    // The debug-flags bit that draws every visible model's bounds.
    static constexpr uint32_t kDebugBoundingBoxes = 4;
    // The colour of those boxes.
    static constexpr uint32_t kBoundsColor = 0xFFFFFFFFu;

    // What model drawing reads of the settings: the wind amount ("WindAmt",
    // 0 to 3) and the debug-flags word. The program's settings set both on
    // every reset, load and change; while no settings exist both are 0.
    static inline int32_t WindAmount = 0;
    static inline uint32_t DebugFlags = 0;

    explicit Model(std::string_view fileName);
    // Unload, free the root, release the source. Copies of this model are
    // emptied first, since their meshes share this model's buffers.
    ~Model() override;

    // Reads the file named by the model's name; a missing or invalid file is
    // logged and the default model read in its place (its absence is fatal).
    // A private copy copies its source model again instead.
    void Load() override;
    // A new empty root, the source released, last-use time 0; copies of this
    // model are unloaded with it. Flags stay.
    void Unload() override;
    // Unload, then loaded: an empty model for generated geometry.
    void MakeEmpty();

    // Reads one ".ism" stream into the model's root (the header, then the
    // node tree), binds the bones and applies the node-name rules. An invalid
    // header is logged ("%s is not a valid model"); a failing record fails
    // silently, leaving what was read so far.
    bool Read(DataStream& stream);
    // Writes the model as a version 103 ".ism" stream; false as soon as a
    // write comes up short. No loading.
    bool Write(DataStream& stream) const;
    // Writes the model to path through a safe save: false, with the file at
    // path keeping its old bytes (or staying absent), when any step fails.
    bool Save(const char* path) const;

    // Replaces the tree (ownership passes), marks the bounds dirty; no loading.
    void SetRootNode(std::unique_ptr<ModelNode> node);
    // Hands the root over and leaves the model without one until SetRootNode.
    std::unique_ptr<ModelNode> ReleaseRootNode();
    // The root after loading and stamping.
    ModelNode* GetRootNode();

    // The box of the drawn meshes in the model's space (the root's matrix
    // included), recomputed when dirty; an empty model gives a box whose both
    // corners are the root's translation.
    const Box& GetBounds();
    // Draws at the context's current world matrix, culled against the view.
    void Draw(DrawContext& context);
    // Draws the selection marks at once during the render-list flush, else
    // queues them as a ModelHighlightItem.
    void DrawHighlight(DrawContext& context, uint32_t color);
    // Outlines the model's screen rectangle in the colour.
    void DrawSelectionMarks(DrawContext& context, uint32_t color);
    // Records a nearer hit of the query's segment: by the screen rectangle for
    // selections that ask for it, otherwise by the triangles.
    void HitTest(RayQuery& query, bool screenTest);
    // Loads the model and makes what its hit test of rays by the triangles builds the first time (bounds, the
    // nodes' inverses, the meshes' grid holders): such tests may then run on several threads at once, within this
    // frame, reading the model only (the meshes' tests in a Mesh::SharedRayTests scope).
    void ReadyForSharedHitTests();
    // Grows rect by the projections of the drawn meshes (context null: the
    // current view); true when any mesh is visible.
    bool GetScreenRect(ScreenRect& rect, DrawContext* context);

    void CollectMeshes(std::vector<Mesh*>& list);
    void CollectNodes(std::string_view prefix, std::vector<NodeMatrixEntry>& list);
    ModelNode* FindNode(std::string_view nodeName);
    // False for the root and for a node not in the tree; otherwise the node
    // leaves the tree undeleted (the caller owns it).
    bool RemoveNode(ModelNode* node);
    void SetMaterial(const Material& material);
    void SetSortMode(int32_t mode);
    void SetDynamic(bool on, bool wholeModel);
    void SetScreenRectPick(bool on);
    void SetLit(bool on);
    void DiscardLightmaps();
    void ReleaseLighting();
    // The model's part in the builder's current pass (ModelNode::AddToLightmapBuilder from the root).
    void AddToLightmapBuilder(LightmapBuilder& builder);
    // Every mesh to its lightmapped render mode.
    void UseLightmapModes();
    // The lighting block of the tree: per node, depth first, the number of
    // children and of meshes, the children's blocks, then the meshes' blocks.
    void SaveLightmaps(DataStream& stream);
    // False at the first count that does not match the tree, or when a mesh
    // refuses its block.
    bool LoadLightmaps(DataStream& stream);
    int32_t CountTriangles();
    // Moves every node's accumulated matrix into its meshes' vertices and
    // makes every node matrix the identity.
    void BakeTransforms();
    // The source's name for a copy, else the model's own name.
    const std::string& GetName();
    // Makes this model a copy of the source's tree, referencing the source.
    // Copying a model into itself or into its own source does nothing.
    void CopyFrom(Model& source);

    void SetBoundsDirty() { flags |= BoundsDirty; }
    bool IsCopy() const { return copy; }

    uint32_t flags = BoundsDirty;
    // The model this one was copied from (counted), or null.
    Model* source = nullptr;
    // Null only between ReleaseRootNode and SetRootNode.
    std::unique_ptr<ModelNode> root;
    // Valid while BoundsDirty is clear.
    Box bounds;

private:
    // The tree replaced by a new empty root.
    void ResetTree();
    void DetachFromSource();
    // The stamp of a use: the frame-start time, never 0.
    static uint32_t Now();

    // Models made from this one by CopyFrom, not counted, and this copy's place among its source's.
    std::vector<Model*> copies;
    size_t copyIndex = 0;
    // Made by CopyFrom: loads again by copying its source.
    bool copy = false;
};
