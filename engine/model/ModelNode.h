#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/PtrVector.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"

class DataStream;
class DrawContext;
class Material;
class Mesh;
class LightmapBuilder;
class Model;
class ModelNode;
struct RayQuery;

// One bone of a skinned node: the node that acts as the bone, the offset
// matrix put in front of that node's accumulated matrix, the bone's palette
// index (its 1-based position in the file, which the skin records use) and
// its rank in the tree (-1 until ranked).
struct BoneRecord
{
    ModelNode* node = nullptr;
    Matrix offset;
    uint32_t paletteIndex = 0;
    int32_t treeRank = -1;
    // The name the bone was read or cloned with; written again for a bone
    // that never found its node.
    std::string name;
};

// While a model is read or copied: a node with bone records and the names of
// its bones in record order, bound once the whole tree exists.
struct BoneBindEntry
{
    ModelNode* node = nullptr;
    std::vector<std::string> names;
};

// One result of Model::CollectNodes: a node and its parent's accumulated
// matrix.
struct NodeMatrixEntry
{
    ModelNode* node = nullptr;
    Matrix matrix;
};

// A node of a model's tree: a name, a local matrix relative to the parent,
// owned meshes and owned children. Names can carry meaning: "fx_" marks a
// node that is found by name and never drawn, and "wind0".."wind2" at the
// start of a name or after an underscore makes the node sway in the wind.
// Every change to the tree marks the owning model's bounds dirty.
class ModelNode
{
public:
    // flags bits.
    enum : uint32_t
    {
        // The node and its subtree are drawn, bounded, picked, projected and lit.
        Drawn = 0x01,
        // Acts as a bone of a skinned mesh; never hit by ray queries.
        Bone = 0x02,
        // Takes part in the shadow-caster passes of the lightmap builder.
        ShadowCaster = 0x04,
        // Takes part in the lighting passes (lightmap or vertex lighting).
        Lit = 0x08,
        // Gives a palette matrix while a skinned node draws.
        SkinnedBone = 0x10,
        // Drawn over the captured walkthrough background, left out of the capture.
        VertexLit = 0x20,
        // Left out of light-visibility ray queries.
        NoLightVisibility = 0x40,
        // Left out of ground-placement ray queries.
        NoGroundPlacement = 0x80,
    };
    static constexpr uint32_t kDefaultFlags = Drawn | ShadowCaster | Lit;

    // Sway per wind amount setting (0 to 3): angle amplitude in radians and
    // speed in radians per second.
    static constexpr float kWindAmplitude[4] = {0.0f, 0.02f, 0.08f, 0.15f};
    static constexpr float kWindSpeed[4] = {0.0f, 1.5f, 3.0f, 4.0f};

    ModelNode(std::string_view nodeName, Model* owner);
    ModelNode(const ModelNode&) = delete;
    ModelNode& operator=(const ModelNode&) = delete;
    // Frees the bone records and deletes the meshes and the children.
    virtual ~ModelNode();

    // Stores the name and applies the name rules ("fx_" and "wind").
    void SetName(std::string_view nodeName);
    // matrix := m; the model's bounds dirty.
    void SetTransform(const Matrix& m);
    // Ownership passes to this node; the child's subtree joins this node's model.
    void AddChild(ModelNode* child);
    void AddMesh(Mesh* mesh);
    void DeleteChildren();
    void DeleteMeshes();
    // Takes the first node equal to node out of its parent's children (this
    // node's children first, then each child's subtree) without deleting it.
    bool RemoveNode(ModelNode* node);
    // The first node of the subtree (this one first, depth first) whose name
    // equals the name without regard to case; null when none.
    ModelNode* FindNode(std::string_view nodeName);
    // This node's meshes, then its children's, depth first.
    void CollectMeshes(std::vector<Mesh*>& list) const;
    int32_t CountMeshes() const;
    // Appends every node of the subtree whose name starts with the prefix
    // (any case) with its parent's accumulated matrix.
    void CollectNodes(std::string_view prefix, const Matrix& parent, std::vector<NodeMatrixEntry>& list);

    void SetSortMode(int32_t mode);
    void SetMaterial(const Material& material);
    void DiscardLightmaps();
    void ReleaseLighting();
    void SortByParts();
    // Hands the drawn subtree's meshes to the builder's current pass: caster passes skip nodes that cast no
    // shadow, lighting passes nodes that are not lit (each with its subtree). The counting passes pass the
    // identity, the others the accumulated matrix; children first, then the node's meshes.
    void AddToLightmapBuilder(LightmapBuilder& builder, const Matrix& parent);
    // Every mesh of the subtree to its lightmapped render mode.
    void UseLightmapModes();
    // Flag VertexLit on the subtree; setting it makes the model dynamic.
    void SetVertexLit(bool on);
    void SetShadowCaster(bool on, bool recursive);
    void SetLit(bool on, bool recursive);

    // Reads one node record with its bones, meshes and children into this
    // node, replacing whatever it held. Nodes with bone records go into the
    // bind list with their bone names. depth is this node's nesting level.
    bool Read(DataStream& stream, uint32_t version, std::vector<BoneBindEntry>& bindList, int depth = 0);
    // Writes the node record, its bone records (in palette order, which the
    // skin records refer to), its meshes and its children.
    bool Write(DataStream& stream) const;

    // Binds bone record i to the model's first node named names[i]; a name
    // that matches no node is logged and leaves the record unbound.
    void BindBones(const std::vector<std::string>& names);
    // Ranks the bone records by the depth-first position of their nodes in
    // the model's tree and sorts them by rank (unbound records first).
    void SortBones();

    void Draw(DrawContext& context);
    // The palette entries of the skinned bones of this subtree, in
    // depth-first order, each meeting the next of the bone records.
    void ComputeBonePalette(std::vector<Matrix>& palette, const std::vector<BoneRecord>& records, size_t& counter,
                            const Matrix& parent) const;
    void HitTest(RayQuery& query, const Matrix& parent);
    // Makes what HitTest keeps from one test to the next (the inverses of the drawn nodes' matrices, the meshes'
    // grid holders), so that tests on several threads at once only read this subtree.
    void ReadyForSharedHitTests(const Matrix& parent);
    // Grows the box by the meshes of the drawn subtree.
    void ExtendBounds(const Matrix& parent, Box& box) const;
    bool GetScreenRect(ScreenRect& rect, DrawContext* context, const Matrix& parent) const;
    // Makes this node a copy of the source's subtree (meshes share the
    // source's buffers); nodes with bones go into the bind list with the
    // names of the source's bound nodes.
    void CloneFrom(const ModelNode& source, std::vector<BoneBindEntry>& bindList);
    void BakeTransforms(const Matrix& parent);
    void SaveLightmaps(DataStream& stream) const;
    bool LoadLightmaps(DataStream& stream);
    int64_t CountTriangles() const;
    // Points this node and its subtree at the model.
    void SetModel(Model* owner);

    std::string name;
    // Local transform relative to the parent.
    Matrix matrix;
    PtrVector<ModelNode> children{true};
    PtrVector<Mesh> meshes{true};
    uint32_t flags = kDefaultFlags;
    // The owning model (not counted).
    Model* model = nullptr;
    std::vector<BoneRecord> bones;
    // 0: no sway. Low 16 bits: strength in thousandths; bits 16 to 30: phase
    // in seconds.
    uint32_t wind = 0;

private:
    // The inverse of the last matrix the node's meshes were hit-tested under: ground probes by the thousand ask a
    // placed model under one matrix, and each inversion costs more than the box test that often ends the mesh's test.
    struct HitInverse
    {
        Matrix world;
        Matrix inverse;
        bool invertible = false;
    };
    // The inverse of world (TryInvert's), kept for the next test under the same matrix; null when it is singular.
    const Matrix* InverseForHitTest(const Matrix& world);

    void MarkBoundsDirty() const;
    // The flag rule of the "fx_" and bone nodes: drawn and not a bone.
    bool IsDrawnNode() const { return (flags & Drawn) != 0; }
    // Neither children nor meshes: drawn as a child, it would only push its
    // matrix and pop it again, back to the parent's world matrix.
    bool DrawsNothing() const { return children.GetCount() == 0 && meshes.GetCount() == 0; }
    void DrawChildrenAndMeshes(DrawContext& context, bool drawMeshes);
    void DrawSkinned(DrawContext& context);

    std::unique_ptr<HitInverse> hitInverse;
};
