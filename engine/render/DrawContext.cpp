/*
 * Feeds the current device with the matrices, lights and environment of one view and draws meshes
 * with them. Construction sets up that state; PushTransform and PopTransform then change the world
 * matrix, which the visibility test and the draw calls use. Deferred items wait in a shared render
 * list until FlushRenderItems sorts and draws them. The matrix work goes on without a device,
 * while mesh drawing then does nothing.
 */
#include "engine/render/DrawContext.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/base/Control.h"
#include "core/math/Box.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/render/RenderItem.h"
#include "engine/render/RenderList.h"
#include "engine/resources/CubeTexture.h"
#include "engine/resources/Material.h"

// Tests without dividing by w. The caller starts with orCodes 0 and andCodes all ones; afterwards
// a bit left in andCodes means that every point lies outside that one plane, and orCodes 0 that
// none lies outside any. With w = 2, x = 3 sets the right bit and x = 2 does not.
uint32_t ClipOutcode(const ClipPoint& p, uint32_t& orCodes, uint32_t& andCodes)
{
    uint32_t code = 0;
    if (p.x < -p.w)
        code |= kClipLeft;
    if (p.x > p.w)
        code |= kClipRight;
    if (p.y > p.w)
        code |= kClipTop;
    if (p.y < -p.w)
        code |= kClipBottom;
    if (p.z < 0.0f)
        code |= kClipNear;
    if (p.z > p.w)
        code |= kClipFar;
    orCodes |= code;
    andCodes &= code;
    return code;
}

DrawContext::DrawContext(const ViewMatrix& cameraMatrix, const Matrix& projectionMatrix, const ScreenRect& rect)
    : camera(cameraMatrix), view(cameraMatrix.matrix), projection(projectionMatrix), viewport(rect)
{
    inlineStack[0].world = Matrix::Identity();
    Apply();
}

DrawContext::~DrawContext() = default;

void DrawContext::Apply()
{
    worldView = world * view;
    worldViewProj = worldView * projection;
    Matrix cameraToWorld = view;
    if (!cameraToWorld.TryInvert())
        cameraToWorld = camera.inverse;
    eye = Vec3(0.0f, 0.0f, 0.0f).TransformCoord(cameraToWorld);

    Device* device = CurrentDevice;
    if (!device)
        return;
    device->SetDefaultStates();
    device->SetTransforms(&world, &view, &projection, &worldView, &worldViewProj);
    device->SetEyePos(eye);

    // The light travels along this direction, in camera space: the sun's
    // during the walkthrough, else a fixed light from behind the viewer.
    const RenderHost& host = RenderHost::Get();
    // The sun comes in world space and needs the view transform; the fixed directions are in
    // camera space already. Normalising turns (0, -2, 5) into about (0, -0.37, 0.93).
    Vec3 light;
    if (host.IsWalkthroughRunning())
        light = host.GetSunDirection().Normalized().TransformNormal(view);
    else if (host.IsBackPictureEnabled())
        light = Vec3(0.0f, -2.0f, 5.0f);
    else
        light = Vec3(0.0f, 0.0f, 1.0f);
    light.NormalizeVec3();
    device->SetLightDir(light);

    float ambient[3];
    float diffuse[3];
    host.GetLightColors(ambient, diffuse);
    device->SetLightAmbient(ambient);
    device->SetLightDiffuse(diffuse);

    CubeTexture* cube = nullptr;
    Texture* texture = nullptr;
    host.GetEnvironmentMap(cube, texture);
    if (ApplyCubeEnvironment(*device, cube))
        return;
    device->SetEnvironmentMap(texture);
}

void DrawContext::ApplyWorld(const Matrix& m)
{
    world = m;
    worldView = world * view;
    worldViewProj = worldView * projection;
    if (CurrentDevice)
        CurrentDevice->SetTransforms(&world, &view, &projection, &worldView, &worldViewProj);
}

// Numbers the view and projection pair: the number rises when either differs in its bytes from the
// last pair seen. Each pushed level keeps the number of its push, so an equal number means its
// stored products still hold.
uint32_t DrawContext::DerivedNumber()
{
    if (std::memcmp(&view, &derivedView, sizeof(Matrix)) != 0 ||
        std::memcmp(&projection, &derivedProjection, sizeof(Matrix)) != 0) {
        derivedView = view;
        derivedProjection = projection;
        ++derivedNumber;
    }
    return derivedNumber;
}

void DrawContext::PushTransform(const Matrix& m, bool replace)
{
    // The new matrix applies before its parents. The product is copied before a level is added,
    // because growing overflowStack may move the level that TopTransform reads.
    const Matrix top = replace ? m : m * TopTransform();
    Level& level = depth < kInlineDepth ? inlineStack[static_cast<size_t>(depth)] : overflowStack.emplace_back();
    ++depth;
    level.world = top;
    ApplyWorld(top);
    level.worldView = worldView;
    level.worldViewProj = worldViewProj;
    level.derived = DerivedNumber();
}

void DrawContext::PopTransform()
{
    if (depth > 1) {
        // Tested before the decrement: at kInlineDepth + 1 the top is the first overflow level, at
        // kInlineDepth the last inline one. The base level is never popped.
        if (depth > kInlineDepth)
            overflowStack.pop_back();
        --depth;
    }
    const Level& level = TopLevel();
    // The products its push made are the ones ApplyWorld would make again.
    if (level.derived != derivedNumber || DerivedNumber() != level.derived) {
        // The view or projection changed since this level was pushed. Its stored products are not
        // renewed here, so a later return to it multiplies again.
        ApplyWorld(level.world);
        return;
    }
    world = level.world;
    worldView = level.worldView;
    worldViewProj = level.worldViewProj;
    if (CurrentDevice)
        CurrentDevice->SetTransforms(&world, &view, &projection, &worldView, &worldViewProj);
}

// Takes the box in the space of the current world matrix. False means all eight corners lie beyond
// one plane; true may also come for a box that passes just outside a corner of the view.
bool DrawContext::IsBoxVisible(const Box& box) const
{
    const Matrix& m = worldViewProj;
    uint32_t orCodes = 0;
    uint32_t andCodes = ~0u;
    for (int corner = 0; corner < 8 && andCodes != 0; ++corner) {
        // The bits of corner choose the sides: 5 is binary 101, so max x, min y, max z. The loop
        // ends once no single plane has all corners so far outside.
        const float x = (corner & 1) ? box.max.x : box.min.x;
        const float y = (corner & 2) ? box.max.y : box.min.y;
        const float z = (corner & 4) ? box.max.z : box.min.z;
        ClipPoint clip;
        clip.x = x * m._11 + y * m._21 + z * m._31 + m._41;
        clip.y = x * m._12 + y * m._22 + z * m._32 + m._42;
        clip.z = x * m._13 + y * m._23 + z * m._33 + m._43;
        clip.w = x * m._14 + y * m._24 + z * m._34 + m._44;
        ClipOutcode(clip, orCodes, andCodes);
    }
    return andCodes == 0;
}

void DrawContext::DrawMesh(Material& material, GfxVertexBuffer* vertexBuffer, GfxIndexBuffer* indexBuffer,
                           uint32_t vertexCount, uint32_t triangleCount, GfxVertexBuffer* lightmapUVs,
                           GfxVertexBuffer* colors)
{
    Device* device = CurrentDevice;
    if (!device)
        return;
    // The second stream is either the colours or the lightmap coordinates; the
    // other one is unbound first.
    if (colors) {
        device->SetLightmapStream(nullptr);
        device->SetColorStream(colors);
    } else {
        device->SetColorStream(nullptr);
        device->SetLightmapStream(lightmapUVs);
    }
    device->SetVertexStream(vertexBuffer);
    device->SetIndices(indexBuffer);
    SetMaterialState(material);
    device->DrawIndexedTriList(vertexCount, triangleCount);
}

void DrawContext::DrawMeshStrip(Material& material, GfxVertexBuffer* vertexBuffer, GfxIndexBuffer* indexBuffer,
                                uint32_t vertexCount, uint32_t primitiveCount, GfxVertexBuffer* lightmapUVs,
                                GfxVertexBuffer* colors)
{
    Device* device = CurrentDevice;
    if (!device)
        return;
    device->SetVertexStream(vertexBuffer);
    if (colors)
        device->SetColorStream(colors);
    if (lightmapUVs)
        device->SetLightmapStream(lightmapUVs);
    device->SetIndices(indexBuffer);
    SetMaterialState(material);
    device->DrawIndexedTriStrip(vertexCount, primitiveCount);
}

void DrawContext::AddRenderItem(std::unique_ptr<RenderItem> item)
{
    if (!item)
        return;
    RenderList& list = RenderList::Get();
    // Ownership passes to the list until the flush deletes the item. During a flush the item is
    // instead drawn at once, outside the sorted order, and deleted on return.
    if (!list.flushing) {
        // The list holds its items until a flush draws them (see RenderList).
        list.items.Add(item.release());
        return;
    }
    item->Draw(*this);
}

bool DrawContext::AddKeptRenderItem(RenderItem& item)
{
    // The caller keeps ownership. The lent mark lets the item into the list only once and stops
    // the flush from deleting it; it must stay alive until drawn or taken out.
    if (item.lent)
        return false;
    RenderList& list = RenderList::Get();
    if (list.flushing) {
        item.Draw(*this);
        return true;
    }
    item.lent = true;
    list.items.Add(&item);
    return true;
}

namespace {

// Ends a flush however it is left: the drawn entries (set to null) leave the
// list, anything queued behind them keeps its place, and the flag is cleared.
struct FlushGuard
{
    RenderList& list;
    ~FlushGuard()
    {
        // Matters when a Draw throws: [null, A, null, B] closes up to [A, B], so undrawn items
        // stay for the next flush.
        PtrVector<RenderItem>& items = list.items;
        int kept = 0;
        for (int i = 0; i < items.GetCount(); ++i) {
            if (items[i])
                items[kept++] = items[i];
        }
        items.Resize(kept);
        list.flushing = false;
    }
};

} // namespace

void DrawContext::FlushRenderItems()
{
    RenderList& list = RenderList::Get();
    if (list.flushing)
        return;
    list.flushing = true;
    FlushGuard guard{list};

    PtrVector<RenderItem>& items = list.items;
    for (;;) {
        const int count = items.GetCount();
        if (count == 0)
            break;
        std::sort(items.begin(), items.begin() + count,
                  [](const RenderItem* a, const RenderItem* b) { return RenderItem::CompareForSort(a, b) < 0; });
        // Largest key first: meshes are drawn from far to near.
        for (int i = count - 1; i >= 0; --i) {
            RenderItem* entry = items[i];
            // Empty: a lent item taken out by its drawer during the flush.
            if (!entry)
                continue;
            // Cleared before drawing, so that the guard cannot meet the pointer again once an
            // owned item is deleted.
            items[i] = nullptr;
            if (entry->lent) {
                entry->lent = false;
                entry->Draw(*this);
                continue;
            }
            std::unique_ptr<RenderItem> item(entry);
            item->Draw(*this);
        }
        // Entries added while drawing lie from count on and are not sorted yet: with count 3 and 5
        // entries, entries 3 and 4 move to 0 and 1 for another pass.
        int kept = 0;
        for (int i = count; i < items.GetCount(); ++i)
            items[kept++] = items[i];
        items.Resize(kept);
    }
}

void DrawContext::SetMaterialState(Material& material)
{
    // Not checked for null here: DrawMesh and DrawMeshStrip return early without a device.
    Device* device = CurrentDevice;
    device->SetMaterial(material);
    device->SetTexture1(material.LightmapTexture);
    device->SetTexture2(material.NearDetailTexture);
    device->SetTexture3(material.FarDetailTexture);
    device->SetRenderMode(material.RenderMode);
    // A control attached to the material sets its own effect parameters.
    if (Control* control = material.SetupObject.Resolve())
        control->SetupDraw(*this, material);
}

bool DrawContext::ApplyCubeEnvironment(Device& device, CubeTexture* cube)
{
    // Loading may find no cube map at all (not even the default one).
    if (!cube || !cube->GetD3DCubeTexture())
        return false;
    device.SetEnvironmentMap(cube);
    return true;
}
