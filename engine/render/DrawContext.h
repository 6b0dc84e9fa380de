#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/geometry/GeometricQueries.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"
#include "core/math/ViewMatrix.h"

class CubeTexture;
class Device;
class GfxIndexBuffer;
class GfxVertexBuffer;
class Material;
class RenderItem;
struct Box;

// A point in homogeneous clip space (after the world-view-projection matrix).
struct ClipPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// Clip-space outcode bits are the screen projection's (kClipLeft ... kClipFar);
// the outcode below tests the near plane at z < 0.

// The outcode of the point; it is also OR-ed into orCodes and AND-ed into
// andCodes, so a caller can tell "all outside one plane" (andCodes != 0) and
// "some outside" (orCodes != 0) over a set of points.
uint32_t ClipOutcode(const ClipPoint& point, uint32_t& orCodes, uint32_t& andCodes);

// The matrices and camera data of one rendering pass, handed to every drawing
// call. A context lives on the stack of the function that renders; it applies
// itself to the current device when it is made (transforms, eye, light,
// environment map) and keeps a stack of world matrices that objects push while
// they draw their parts. Render items queued through any context are drawn by
// the next FlushRenderItems, with the flushing context.
//
// Matrices use the row-vector convention: p x M, and A x B applies A first.
class DrawContext
{
public:
    // camera: copied. The world matrix starts as the identity.
    DrawContext(const ViewMatrix& camera, const Matrix& projection, const ScreenRect& viewport);
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;
    ~DrawContext();

    // Applies the context to the current device: default states, transforms,
    // eye position, light direction and colours, environment map. Called again
    // by a drawer that used another context in between.
    void Apply();
    // world = m, then the derived matrices and Device::SetTransforms.
    void ApplyWorld(const Matrix& m);
    // Pushes a world matrix: m itself when replace is set, else m inside the
    // current one (m x top). Every push needs its PopTransform.
    void PushTransform(const Matrix& m, bool replace);
    // Back to the world matrix before the matching push. The stack's first
    // entry (the identity of construction) is never popped.
    void PopTransform();
    // False only when all eight corners of the box (in the coordinates of the
    // current world matrix) lie outside one and the same clip plane.
    bool IsBoxVisible(const Box& box) const;

    // An indexed triangle list with the material's textures, render mode and
    // attached control. lightmapUVs and colors may be null.
    void DrawMesh(Material& material, GfxVertexBuffer* vertexBuffer, GfxIndexBuffer* indexBuffer, uint32_t vertexCount,
                  uint32_t triangleCount, GfxVertexBuffer* lightmapUVs, GfxVertexBuffer* colors);
    // The same as an indexed triangle strip; a stream that is not given is
    // left as it is.
    void DrawMeshStrip(Material& material, GfxVertexBuffer* vertexBuffer, GfxIndexBuffer* indexBuffer,
                       uint32_t vertexCount, uint32_t primitiveCount, GfxVertexBuffer* lightmapUVs,
                       GfxVertexBuffer* colors);

    // Takes the item over. Outside a flush it is queued; during a flush it is
    // drawn at once with this context and deleted. A null item is ignored.
    void AddRenderItem(std::unique_ptr<RenderItem> item);
    // Lends the drawer's own item to the queue (no allocation): the flush
    // draws it like any other but never deletes it, and the drawer takes it
    // back out (RenderList::Remove) before it goes away. During a flush it is
    // drawn at once. False, and nothing queued, while the item is already
    // queued (the caller then adds an item of its own for the second draw).
    bool AddKeptRenderItem(RenderItem& item);
    // Sorts the queued items by key and draws and deletes them from the
    // largest key to the smallest, all with this context. A flush started
    // from inside a flush returns at once.
    void FlushRenderItems();

    // The world matrix on top of the stack (the current world matrix).
    const Matrix& TopTransform() const { return TopLevel().world; }
    // Pushed world matrices, the identity of construction included.
    int GetTransformDepth() const { return depth; }

    ViewMatrix camera;
    Matrix world;
    Matrix view;
    Matrix worldView;
    Matrix worldViewProj;
    Matrix projection;
    // Camera position in world coordinates; set by Apply.
    Vec3 eye;
    // The screen area of projections, in pixels.
    ScreenRect viewport;
    // While a skinned model node draws: the identity, then its bound bones'
    // matrices; empty otherwise.
    std::vector<Matrix> bonePalette;

private:
    // Material, textures 1 to 3, render mode and the attached control's setup.
    void SetMaterialState(Material& material);
    // Makes the cube texture the environment map when it holds a cube map
    // (after loading and stamping it); false when it does not.
    static bool ApplyCubeEnvironment(Device& device, CubeTexture* cube);

    // A pushed world matrix with the derived matrices its push made, which
    // its level takes back when the pushes above it are popped (while the
    // view and projection are still the ones they were made with).
    struct Level
    {
        Matrix world;
        Matrix worldView;
        Matrix worldViewProj;
        // derivedNumber when they were made; 0: none.
        uint32_t derived = 0;
    };
    const Level& TopLevel() const
    {
        return depth <= kInlineDepth ? inlineStack[static_cast<size_t>(depth - 1)] : overflowStack.back();
    }
    // The number of the view and projection as they are now: a new one
    // whenever either has changed since the last derived matrices were made.
    uint32_t DerivedNumber();

    // The stack of world matrices: the first entries in the context itself, so
    // that a frame's context allocates nothing; deeper nesting goes on in
    // overflowStack.
    static constexpr int kInlineDepth = 16;
    std::array<Level, kInlineDepth> inlineStack{};
    std::vector<Level> overflowStack;
    int depth = 1;
    // The view and projection the levels' derived matrices were made with.
    Matrix derivedView;
    Matrix derivedProjection;
    uint32_t derivedNumber = 1;
};
