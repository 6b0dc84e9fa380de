#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/Box.h"
#include "core/math/ScreenRect.h"
#include "engine/mesh/MeshPart.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/mesh/SkinWeight.h"
#include "engine/resources/Material.h"
#include "platform/gfx/Gfx.h"

class DataStream;
class DrawContext;
class LightmapBuilder;
class MeshRayGrid;
class ModelNode;
struct Matrix;
struct Plane;
struct RayQuery;

// One drawable set of triangles with one surface description: a vertex buffer
// of MeshVertex, a 16-bit triangle-list index buffer and a Material. Models
// hold meshes in their node trees, the mesh builder makes them for generated
// geometry. Buffers live in system memory, so bounds, normals, skinning and
// picking lock and read them directly.
//
// A copy shares the vertex and index buffers, Parts, SkinWeights and BindPose
// of its source (they live while any mesh holds them) and never changes them
// (SharesBuffers); Colors and LightmapUVs are always the mesh's own. The lists
// are never changed in place: a mesh that needs other parts makes a new list.
//
// Lighting state: unlit (no Colors, no LightmapUVs, a base render mode),
// vertex-lit (Colors, the vertex-lit mode) or lightmapped (Parts,
// LightmapUVs, a lightmap sheet and the lightmapped mode).
//
// Every operation reads only what the buffers really hold: an index naming no
// vertex, or a count larger than its buffer, is passed over, never followed.
class Mesh
{
public:
    // SortMode values: always drawn late through the render list, or drawn
    // late when the material is transparent; any other value draws at once.
    static constexpr int32_t kSortAlways = 1;
    static constexpr int32_t kSortWhenTransparent = 2;
    // The debug-flags bits (the settings' word, as models read it: Model::DebugFlags) that meshes
    // answer: bounds as a white box and vertex normals after drawing at once, and each pick hit's
    // normal as a yellow overlay line.
    static constexpr uint32_t kDebugBounds = 4;
    static constexpr uint32_t kDebugVertexNormals = 32;
    static constexpr uint32_t kDebugRayHitNormals = 64;

    // The program's counts of the triangles picks tested and hit; they only grow (the status line
    // shows them).
    static inline uint32_t TrianglesTested = 0;
    static inline uint32_t TrianglesHit = 0;

    // Empty: no buffers, counts 0, default material, sort mode 2.
    Mesh();
    // Shares the other mesh's buffers, parts, skin weights and bind pose;
    // copies counts, material, sort mode and bounds. Starts without Colors and
    // LightmapUVs.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;
    // A mesh of those vertices and indices (each index minus indexBase, in 16
    // bits). vertexLit: a white colour stream for vertex lighting; otherwise
    // the triangles are sorted into connected parts for a lightmap.
    Mesh(const MeshVertex* vertices, const uint16_t* indices, uint16_t indexBase, int32_t vertexCount,
         int32_t indexCount, const ::Material& material, bool vertexLit);
    virtual ~Mesh();

    // Sets the counts and the material and creates empty buffers of those
    // sizes (none for a count of 0); what the mesh held before is let go, and
    // the mesh shares nothing from then on.
    void Create(int32_t vertexCount, int32_t triangleCount, const ::Material& material);
    // A w x h grid: the vertex buffer is left for the caller to fill, the index
    // buffer holds two triangles per cell, row by row.
    void CreateGrid(int32_t w, int32_t h, const ::Material& material);
    // Replaces the index buffer; the index count follows its size (0 for
    // null).
    void SetIndexBuffer(GfxRef<GfxIndexBuffer> buffer);
    // Whether the vertex and index buffers are shared with the mesh this one
    // was copied from (which then changes nothing in them).
    bool SharesBuffers() const { return sharesBuffers; }

    // Bounds = the box of all vertex positions.
    void ComputeBounds();
    // Grows the box by every vertex position transformed by the matrix.
    void ExtendBounds(const Matrix& matrix, Box& box) const;
    // Positions by the matrix, normals by its rotation part (renormalised).
    // Nothing on a copy (its buffers belong to its source as well).
    void TransformVertices(const Matrix& matrix);
    // Vertex normals as the sum of the unit normals of the triangles that use
    // the vertex, every triangle counting the same; scaled to unit length when
    // asked.
    void ComputeNormals(bool normalise);
    // Tests the triangles against the query's segment and records a nearer hit
    // (point, normal, distance, water flag, node). A singular world matrix
    // gives no hit. Once a few tests since the buffers were written have
    // tried every triangle, a grid of the triangles is built (one for rays straight
    // down, one for the others), so that a test then tries only those the ray
    // can meet (in triangle order: the same hits as trying them all). The grids
    // are shared with the mesh's copies, which read the same buffers.
    void RayTest(const Matrix& world, RayQuery& query, ModelNode* node) const;
    // The same with the world matrix's inverse (TryInvert's) already at hand: a
    // node asked by many rays keeps it instead of inverting for every mesh.
    void RayTest(const Matrix& world, const Matrix& toMesh, RayQuery& query, ModelNode* node) const;
    // While a thread holds one, the ray tests it runs share the meshes with those of other threads (each thread
    // with its own queries): they only read what the meshes keep, once readied (ReadyForSharedRayTests), and keep
    // on the thread what they would count (triangles tested and hit, tests toward a grid). Settle, called on the
    // thread that shared the tests out once every thread has let go of its scope, counts them as one thread would
    // have and builds the grids they made worth having: the same hits as tests run one after the other.
    class SharedRayTests
    {
    public:
        SharedRayTests();
        ~SharedRayTests();
        SharedRayTests(const SharedRayTests&) = delete;
        SharedRayTests& operator=(const SharedRayTests&) = delete;

        // Whether tests may be shared now (the debug overlay's hit normals are drawn one test at a time).
        static bool Allowed();
        static void Settle();
    };
    // Makes what a ray test builds the first time it is asked (the grids' holder) and the grid of rays straight
    // down (when the mesh is worth one), before tests share the mesh.
    void ReadyForSharedRayTests() const;
    // Whether a ray test of the query cannot record a hit on this mesh whatever
    // the matrix (no vertices, a first-hit query already hit, water it does not
    // ask for).
    bool PassesOver(const RayQuery& query) const;
    // Grows rect (when given) by the screen rectangle of the vertices under
    // the world matrix, projected through the context (null: the current
    // view). False when nothing was projected.
    bool GetScreenRect(const Matrix& world, ScreenRect* rect, DrawContext* context) const;
    // View-space depth of the first vertex under the context's world and view
    // matrices: the sort key of a deferred mesh.
    float DepthIn(const DrawContext& context) const;

    // A white colour stream, when there is none and the mesh has vertices.
    void CreateColorStream();
    // Makes an existing colour stream white again.
    void ResetColors();
    // One part covering the whole mesh (generated ribbons and tubes).
    void SetSinglePart(uint8_t wrapU, uint8_t wrapV);
    // The lightmap coordinate stream (contents written by the lightmap
    // builder), when there is none and the mesh has vertices.
    void CreateLightmapUVStream();

    // Writes the skinned pose of the bind pose into the vertex buffer with the
    // context's bone palette.
    void Skin(DrawContext& context);
    // Draws at once, or queues a MeshRenderItem when the mesh must be drawn
    // late (see SortMode) and the render list is not being flushed.
    void Draw(DrawContext& context);

    // ---- Lighting state (MeshParts.cpp) ----

    // Reorders triangles and vertices into connected parts (triangles joined
    // by shared vertex indices) and creates Parts. Nothing when Parts exist,
    // without vertices or on a skinned mesh.
    void SortByParts();
    // Leaves the lightmap way for good: no Parts, no LightmapUVs, a white
    // colour stream.
    void DiscardLightmap();
    // The base render mode and no lightmap texture; the streams stay.
    void ReleaseLighting();
    // Writes the saved lighting: vertex count, colours, lightmap coordinates,
    // lightmap texture name and render mode.
    void SaveLightmap(DataStream& stream) const;
    // Reads it back. False on a count that does not fit this mesh or on data
    // that ends early (the caller then rebuilds the lighting); what was read
    // before stays in place.
    bool LoadLightmap(DataStream& stream);

    // ---- Lighting passes (MeshLighting.cpp) ----

    // The mesh's part in each pass of a lightmap bake under the world matrix: pass 0 announces its triangles as
    // casters, pass 1 its chart triangles (with parts) or its points (with colours), pass 2 hands over its
    // casters, pass 3 lights it (lightmap with parts, else vertex colours). Nothing without vertices. Only the
    // mesh's own streams and material change: buffers shared with other meshes are only read.
    void AttachLightmap(const Matrix& world, LightmapBuilder& builder);
    // Colors from the builder's light at every vertex (shadows on, every sample); the vertex-lit render mode.
    void ComputeVertexLighting(const Matrix& world, LightmapBuilder& builder);
    // The triangles (by part when there are parts) as shadow casters of the builder's grid.
    void AddShadowCasters(const Matrix& world, LightmapBuilder& builder);

    // ---- Fields ----

    GfxRef<GfxVertexBuffer> VertexBuffer;
    GfxRef<GfxIndexBuffer> IndexBuffer;
    // Present only on meshes prepared for a lightmap.
    std::shared_ptr<const std::vector<MeshPart>> Parts;
    // 8 bytes per vertex: u, v in the lightmap sheet.
    GfxRef<GfxVertexBuffer> LightmapUVs;
    // One per vertex on skinned meshes.
    std::shared_ptr<const std::vector<SkinWeight>> SkinWeights;
    // The vertices in their bind pose, kept for skinned meshes.
    std::shared_ptr<const std::vector<MeshVertex>> BindPose;
    int32_t VertexCount = 0;
    // Always 3 x the triangle count.
    int32_t IndexCount = 0;
    ::Material Material;
    // 4 bytes per vertex (ARGB): the vertex-lit colour stream.
    GfxRef<GfxVertexBuffer> Colors;
    int32_t SortMode = kSortWhenTransparent;
    // Bounds of the vertex positions in the mesh's own space.
    Box Bounds;

private:
    // A vertex-sized stream filled with one 32-bit word per vertex.
    GfxRef<GfxVertexBuffer> NewColorStream() const;
    // The screen rectangle of points under world x view x projection in the
    // viewport (the draw context's projection), or in the current view.
    static bool RectOfPoints(const Matrix& view, const Matrix& projection, const ScreenRect& viewport,
                             const Matrix& world, const void* points, int count, ScreenRect& out);
    static bool RectOfPointsInView(const Matrix& world, const void* points, int count, ScreenRect& out);

    // Set on copies: the buffers are the source's as well.
    bool sharesBuffers = false;
    // The ray tests' grids of the triangles: one for rays of any direction, one for rays straight down, each built
    // once a few tests of its rays since the buffers changed have tried every triangle one by one. A mesh and its
    // copies share them (the placed copies of one model by the thousand build one grid, not one each); a mesh whose
    // buffers change lets go of its share, and one that finds the shared grid made of other buffers than its own
    // goes on with grids of its own.
    struct RayGrids
    {
        std::shared_ptr<const MeshRayGrid> any;
        std::shared_ptr<const MeshRayGrid> downward;
        uint32_t testsWithoutAny = 0;
        uint32_t testsWithoutDownward = 0;
    };
    // The grids this mesh shares (made when there are none yet).
    const std::shared_ptr<RayGrids>& SharedRayGrids() const;
    mutable std::shared_ptr<RayGrids> rayGrids;
    // The grid a test of such rays reads: the shared one, counting the test toward one when there is none yet and
    // building it once it is worth it.
    const MeshRayGrid* GridForTest(bool downward, const MeshVertex* vertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount) const;
    // The grid such rays would read, when there is one of these buffers; changes nothing.
    const MeshRayGrid* GridAsItIs(bool downward, uint32_t vertexCount, uint32_t indexCount) const;
    // Counts a test that read no grid toward one, as GridForTest would have.
    void CountTestWithoutGrid(bool downward) const;
};

// The plane through a, b and c: normal (c - a) x (a - b), unit length when it
// is longer than 0.000001; d = -(a . n).
Plane& PlaneFromTriangle(Plane& out, const Vec3& a, const Vec3& b, const Vec3& c);
