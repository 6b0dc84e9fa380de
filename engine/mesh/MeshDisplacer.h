#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Vec3.h"

class Mesh;
class Texture;

// The vertices that share one position: the first vertex with it and the
// others, which follow the first after every displacement.
struct WeldGroup
{
    int32_t First = 0;
    std::vector<int32_t> Others;
};

// One scrolling layer of a displacement: texture repeats across u and v, the
// scrolling speed along v and the height of a full texel value.
struct DisplaceLayer
{
    float uScale = 1.0f;
    float vScale = 1.0f;
    float vSpeed = 0.0f;
    float amplitude = 0.0f;
};

// Animates a mesh (the water features' surfaces) by moving each vertex along
// its normal by the sum of two scrolling samples of a height texture, then
// recomputing the normals. Vertices that share a position (texture seams) are
// kept together so the surface stays closed. The displacer keeps the mesh's
// base geometry and the seam groups, so each frame is one pass over the
// vertices, one normal recomputation and one pass over the groups.
class MeshDisplacer
{
public:
    MeshDisplacer();
    MeshDisplacer(const MeshDisplacer&) = delete;
    MeshDisplacer& operator=(const MeshDisplacer&) = delete;
    // Frees the arrays and groups and releases the texture reference.
    ~MeshDisplacer();

    // Takes the mesh's current positions and normals as the base and finds its
    // seam groups (null: detaches). Again after the mesh was rebuilt.
    void Attach(Mesh* mesh, float bias);
    // Moves every vertex to base + normal x (h_a + h_b), with
    // h = (texel / 255 + Bias) x amplitude of each layer read at the vertex's
    // texture coordinates scrolled by time; then recomputes the normals
    // (unit length when asked) and closes the seams. The texture's level 0
    // must hold 32-bit texels (the blue byte is the value); other textures
    // leave the mesh as it is.
    void Displace(Texture& texture, const DisplaceLayer& a, const DisplaceLayer& b, float time, bool normalise);
    // Destroys every group.
    void ClearGroups();

    // Not owned; must outlive the displacer or be attached again.
    Mesh* DisplacedMesh = nullptr;
    std::vector<Vec3> BasePositions;
    std::vector<Vec3> BaseNormals;
    // A counted texture reference kept for the owner.
    Texture* HeldTexture = nullptr;
    int32_t VertexCount = 0;
    std::vector<WeldGroup> Groups;
    // Added to every texel value before scaling.
    float Bias = 0.0f;
};
