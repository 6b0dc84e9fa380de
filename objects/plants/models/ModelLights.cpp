/*
 * Turns the marker parts of a light fixture's model into a light effect and gives its meshes a lit
 * look when there is no full daylight. AddModelLights finds the marker, LampPlacement reads its
 * mesh buffers for a place and a facing, and the scene host makes the effect. TintGlassParts works
 * apart from that path and overwrites vertex colours. Both ask IsFullDaylight, so one time-of-day
 * setting governs the lamp and the tint, while the detail texture does not depend on it.
 */
#include "objects/plants/models/ModelLights.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"
#include "engine/effects/LightEffect.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"
#include "objects/plants/models/Accessory.h"

namespace {

constexpr const char* kMarkerPrefix = "fx_";

// The lamp's place and facing from the marker's first mesh under its world matrix; false when the mesh has no
// vertices.
bool LampPlacement(const Mesh& mesh, const Matrix& world, Vec3& position, Vec3& direction)
{
    std::vector<Vec3> points;
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
        const auto* vertices = lock.As<MeshVertex>();
        // The count is raised to 0 before the cast, since -1 as unsigned would be 4294967295, and
        // then capped by what the locked buffer holds.
        const uint32_t count =
            std::min(static_cast<uint32_t>(std::max(mesh.VertexCount, 0)), lock.CountOf<MeshVertex>());
        for (uint32_t i = 0; i < count; ++i)
            points.push_back(vertices[i].position.TransformCoord(world));
    }
    if (points.empty())
        return false;
    Vec3 sum;
    for (const Vec3& p : points)
        sum = sum + p;
    position = sum * (1.0f / static_cast<float>(points.size()));
    // Straight down stays the facing when the mesh has no full triangle or its indices point past
    // the vertices read above.
    direction = Vec3(0.0f, -1.0f, 0.0f);
    MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, D3DLOCK_READONLY);
    const auto* indices = lock.As<uint16_t>();
    if (indices && lock.CountOf<uint16_t>() >= 3 && mesh.IndexCount >= 3) {
        const size_t a = indices[0], b = indices[1], c = indices[2];
        if (a < points.size() && b < points.size() && c < points.size()) {
            // The cross product of two edges is perpendicular to the triangle, and its sign
            // follows the order of the corners. Corners (0,0,0), (1,0,0), (0,0,1) give (0,-1,0),
            // so reversing the winding turns the lamp round.
            direction = (points[b] - points[a]).Cross(points[c] - points[a]);
            if (direction.Length() >= 1e-6f)
                direction = direction.Normalized();
        }
    }
    return true;
}

} // namespace

bool IsFullDaylight()
{
    const Settings* settings = Settings::Get();
    return !settings || settings->GetTimeOfDayPreset().daylight;
}

void AddModelLights(Object& owner, Model& model, uint32_t color)
{
    std::vector<NodeMatrixEntry> markers;
    model.CollectNodes(kMarkerPrefix, markers);
    if (!markers.empty()) {
        // Only the first marker gets a lamp; further ones are ignored.
        ModelNode& node = *markers.front().node;
        std::vector<Mesh*> meshes;
        node.CollectMeshes(meshes);
        Vec3 position, direction;
        if (!meshes.empty() &&
            LampPlacement(*meshes.front(), node.matrix * markers.front().matrix, position, direction) &&
            SceneHost::Get().IsWalkthroughRunning() && !IsFullDaylight()) {
            // Drops the three characters of the prefix: "fx_lamp" asks for the effect "lamp". The
            // min keeps substr from throwing on a shorter name.
            const std::string effectName = node.name.substr(std::min<size_t>(3, node.name.size()));
            Effect* effect = SceneHost::Get().CreateEffect(effectName, position, direction, owner);
            // The name may give no effect or one of another kind; the cast then yields null and
            // colour and owner are left alone.
            if (auto* lamp = dynamic_cast<LightEffect*>(effect)) {
                lamp->Color =
                    Vec3(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f);
                lamp->owner = owner.handle;
            }
        }
    }
    // Reached with or without a lamp; when the texture is not available the meshes keep the detail
    // texture they have.
    Texture* lightmap = Accessory::TextureIfAvailable(DefaultLightmapFile);
    if (!lightmap)
        return;
    std::vector<Mesh*> all;
    model.CollectMeshes(all);
    for (Mesh* mesh : all)
        mesh->Material.SetDetailTexture(lightmap);
}

void TintGlassParts(Model& model, uint32_t color)
{
    if (IsFullDaylight())
        return;
    std::vector<NodeMatrixEntry> nodes;
    model.CollectNodes("", nodes);
    for (const NodeMatrixEntry& entry : nodes) {
        ModelNode& node = *entry.node;
        // Each byte is masked before it is shifted, so no bit slips into the neighbouring channel.
        // A colour of 0xFFC080 gives 127, 96, 64 for glass and, halved again below, 63, 48, 32 for
        // the rest.
        uint32_t r = ((color >> 16) & 0xFF) >> 1, g = ((color >> 8) & 0xFF) >> 1, b = (color & 0xFF) >> 1;
        if (FindNoCase(node.name, "glass") == std::string_view::npos) {
            r >>= 1;
            g >>= 1;
            b >>= 1;
        }
        const uint32_t tint = 0xFF000000u | r << 16 | g << 8 | b;
        // The node's own meshes are walked, so a mesh is tinted by the name of the node that holds
        // it.
        for (int i = 0; i < node.meshes.GetCount(); ++i) {
            Mesh* mesh = node.meshes[i];
            if (!mesh)
                continue;
            mesh->DiscardLightmap();
            MeshBufferLock<GfxVertexBuffer> lock(mesh->Colors, 0);
            if (auto* colors = lock.As<uint32_t>())
                std::fill_n(colors, lock.CountOf<uint32_t>(), tint);
        }
    }
}
