/*
 * Helpers for models that carry water parts: removing a part, measuring a marker part, and handing
 * the current environment texture to an owner's meshes. Removal and the texture pass walk the node
 * tree, the first with a stack and the second by recursion. Measuring reads one mesh through
 * read-only buffer locks and changes neither node nor mesh. A caller deleting several parts passes
 * the same set to each call.
 */
#include "objects/water/ModelParts.h"

#include <algorithm>
#include <vector>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "core/io/Resource.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Texture.h"

void DeleteModelPart(Model& model, ModelNode* part, std::unordered_set<const ModelNode*>& gone)
{
    // The set is asked first, by address alone, so a part that went with an earlier one never
    // reaches RemoveNode.
    if (!part || gone.count(part) || !model.RemoveNode(part))
        return;
    // The subtree is noted before the delete, while its child lists can still be read.
    std::vector<const ModelNode*> stack{part};
    while (!stack.empty()) {
        const ModelNode* node = stack.back();
        stack.pop_back();
        gone.insert(node);
        for (int i = 0; i < node->children.GetCount(); ++i)
            if (node->children[i])
                stack.push_back(node->children[i]);
    }
    delete part;
}

bool ModelPartCentre(ModelNode& node, const Matrix& parent, const Mesh& mesh, Vec3& centre, Vec3& normal)
{
    const Matrix world = node.matrix * parent;
    std::vector<Vec3> points;
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
        const auto* vertices = lock.As<MeshVertex>();
        if (!vertices) {
            App::Log("%s: a marker part's vertices could not be read", node.name.c_str());
            return false;
        }
        // A negative count becomes 0 before the cast, as -1 would turn into 4294967295; the
        // buffer's own size caps the rest.
        const uint32_t count =
            std::min(static_cast<uint32_t>(std::max(mesh.VertexCount, 0)), lock.CountOf<MeshVertex>());
        points.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            points.push_back(vertices[i].position.TransformCoord(world));
    }
    if (points.empty())
        return false;
    Vec3 sum;
    for (const Vec3& p : points)
        sum = sum + p;
    centre = sum * (1.0f / static_cast<float>(points.size()));
    normal = Vec3(0.0f, 1.0f, 0.0f);
    MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, D3DLOCK_READONLY);
    const auto* indices = lock.As<uint16_t>();
    const uint32_t count = std::min(static_cast<uint32_t>(std::max(mesh.IndexCount, 0)), lock.CountOf<uint16_t>());
    // With 4 points an index of 4 fails here, and the upward normal set above stays.
    if (indices && count >= 3 && indices[0] < points.size() && indices[1] < points.size() && indices[2] < points.size())
        TriangleNormal(normal, points[indices[0]], points[indices[1]], points[indices[2]]);
    return true;
}

namespace {

void TakeSkyPictureUnder(ModelNode& node, const ObjectHandle& owner, Texture* environment)
{
    for (int i = 0; i < node.meshes.GetCount(); ++i) {
        Mesh* mesh = node.meshes[i];
        if (mesh && mesh->Material.SetupObject == owner && mesh->Material.Texture != environment)
            AssignResource(mesh->Material.Texture, environment);
    }
    for (int i = 0; i < node.children.GetCount(); ++i)
        if (node.children[i])
            TakeSkyPictureUnder(*node.children[i], owner, environment);
}

} // namespace

void TakeSkyPicture(Model& model, const ObjectHandle& owner)
{
    ModelNode* root = model.GetRootNode();
    if (!root || owner.IsNull())
        return;
    const Settings* settings = Settings::Get();
    // Without settings the texture is null, so the owner's meshes lose theirs.
    TakeSkyPictureUnder(*root, owner, settings ? settings->GetEnvironmentTexture() : nullptr);
}
