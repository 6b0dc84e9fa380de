#pragma once

#include "core/math/Matrix.h"
#include "engine/render/RenderItem.h"

class DrawContext;
class Mesh;

// The deferred draw of a mesh that must come after the opaque geometry
// (transparent or always-late meshes): it keeps the world matrix and the
// water alpha of the moment it was queued and draws the mesh with them when
// the render list is flushed. The mesh is not owned and must outlive the
// frame.
class MeshRenderItem : public RenderItem
{
public:
    // Copies the context's current world matrix and the device's water alpha.
    MeshRenderItem(float key, DrawContext& context, Mesh& itemMesh);

    void Draw(DrawContext& context) override;

    Matrix world;
    Mesh* mesh;
    float waterAlpha = 0.0f;
};
