#include "testkit/DeviceScenes.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>

#include "core/base/FrameClock.h"
#include "core/image/DibSection.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/ResourceRegistry.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"
#include "core/geometry/GeometricQueries.h"
#include "core/text/PathUtils.h"
#include "engine/device/Device.h"
#include "engine/draw/DrawHost.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/effects/Corona.h"
#include "engine/effects/EffectHost.h"
#include "engine/effects/LightEffect.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/AnimationPlayer.h"
#include "engine/model/Model.h"
#include "engine/model/ModelMeshIterator.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/outline/Polyline.h"
#include "engine/text/FontCache.h"
#include "platform/gfx/SurfaceCopy.h"

// ---- SceneRun ----

namespace {

// The calling thread's processor time in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

SceneRun::SceneRun(Device& sceneDevice, uint32_t sceneWidth, uint32_t sceneHeight)
    : device(sceneDevice), width(sceneWidth), height(sceneHeight)
{
}

SceneRun::~SceneRun()
{
    indexBuffers.clear();
    vertexBuffers.clear();
    textures.clear();
    readBackCopy = GfxRef<GfxSurface>();
}

void SceneRun::ReleaseMade()
{
    // The device keeps what was bound last without a reference of its own:
    // nothing made here may stay bound once it is gone.
    device.SetVertexStream(nullptr);
    device.SetLineStream(nullptr);
    device.SetColorStream(nullptr);
    device.SetLightmapStream(nullptr);
    device.SetIndices(nullptr);
    device.SetTexture0(nullptr);
    device.SetTexture1(nullptr);
    device.SetTexture2(nullptr);
    device.SetTexture3(nullptr);
    indexBuffers.clear();
    vertexBuffers.clear();
    textures.clear();
}

Texture* SceneRun::MakeTexture(const char* name, uint32_t w, uint32_t h, uint32_t levels, GfxFormat format,
                               const TexelFunction& texel, bool colorKey)
{
    auto texture = std::make_unique<Texture>(name);
    texture->Create(w, h, levels, format);
    const uint32_t count = texture->GetLevelCount();
    const bool wide = GfxFormatBitsPerPixel(format) == 32;
    for (uint32_t level = 0; level < count; ++level) {
        const uint32_t lw = std::max(1u, w >> level);
        const uint32_t lh = std::max(1u, h >> level);
        uint32_t pitch = 0;
        auto* bits = static_cast<uint8_t*>(texture->Lock(0, &pitch, level));
        for (uint32_t y = 0; y < lh; ++y) {
            for (uint32_t x = 0; x < lw; ++x) {
                const uint32_t value = texel(level, x, y);
                if (wide) {
                    std::memcpy(bits + static_cast<size_t>(y) * pitch + 4 * x, &value, 4);
                } else {
                    const auto half = static_cast<uint16_t>(value);
                    std::memcpy(bits + static_cast<size_t>(y) * pitch + 2 * x, &half, 2);
                }
            }
        }
        texture->Unlock(level);
    }
    if (colorKey)
        texture->SetColorKey(true);
    textures.push_back(std::move(texture));
    return textures.back().get();
}

void DrawPictureOverView(Device& device, Texture* texture, float shift)
{
    const Matrix identity;
    device.SetTransforms(&identity, &identity, &identity, &identity, &identity);
    device.SetTexture0(texture);
    device.SetRenderMode(RenderModeSkybox);
    MeshVertex v[4] = {
        MeshVertex(Vec3(-1.0f, 1.0f, 0.5f), Vec3(0, 0, -1), shift, 0.0f),
        MeshVertex(Vec3(1.0f, 1.0f, 0.5f), Vec3(0, 0, -1), 1.0f + shift, 0.0f),
        MeshVertex(Vec3(1.0f, -1.0f, 0.5f), Vec3(0, 0, -1), 1.0f + shift, 1.0f),
        MeshVertex(Vec3(-1.0f, -1.0f, 0.5f), Vec3(0, 0, -1), shift, 1.0f),
    };
    device.DrawFan(v, 4);
}

Texture* SceneRun::MakeSolidTexture(const char* name, uint32_t argb)
{
    return MakeTexture(name, 4, 4, 1, D3DFMT_A8R8G8B8, [argb](uint32_t, uint32_t, uint32_t) { return argb; });
}

bool SceneRun::ShareTexture(Texture* texture)
{
    ResourceRegistry* registry = Resources::Get().GetRegistry(Resources::RegistryKind::Textures);
    const auto owned = std::find_if(textures.begin(), textures.end(),
                                    [texture](const std::unique_ptr<Texture>& t) { return t.get() == texture; });
    if (!registry || owned == textures.end())
        return false;
    std::unique_ptr<Texture> moved = std::move(*owned);
    textures.erase(owned);
    registry->Add(std::move(moved));
    return true;
}

GfxVertexBuffer* SceneRun::MakeVertexBuffer(const void* data, uint32_t bytes)
{
    GfxRef<GfxVertexBuffer> buffer;
    if (GfxFailed(device.CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, buffer.Put())))
        return nullptr;
    void* target = nullptr;
    if (GfxSucceeded(buffer->Lock(0, 0, &target, 0))) {
        std::memcpy(target, data, bytes);
        buffer->Unlock();
    }
    vertexBuffers.push_back(buffer);
    return buffer.Get();
}

GfxIndexBuffer* SceneRun::MakeIndexBuffer(const std::vector<uint16_t>& indices)
{
    GfxRef<GfxIndexBuffer> buffer;
    const auto bytes = static_cast<uint32_t>(indices.size() * 2);
    if (GfxFailed(device.CreateIndexBuffer(bytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer.Put())))
        return nullptr;
    void* target = nullptr;
    if (GfxSucceeded(buffer->Lock(0, 0, &target, 0))) {
        std::memcpy(target, indices.data(), bytes);
        buffer->Unlock();
    }
    indexBuffers.push_back(buffer);
    return buffer.Get();
}

Image32 SceneRun::ReadBackBuffer()
{
    // Back buffers need not be lockable (the hardware's never are), so the
    // picture goes the way every device offers: the render target's data into
    // a system-memory surface of its size and format, which can be locked.
    // A multisampled back buffer is resolved into a plain render target first.
    Image32 picture;
    GfxDevice* gfx = device.D3DDevice;
    GfxRef<GfxSurface> back;
    if (!gfx || GfxFailed(gfx->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put())))
        return picture;
    GfxSurfaceDesc desc;
    if (GfxFailed(back->GetDesc(&desc)))
        return picture;
    GfxRef<GfxSurface> source = back;
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
        GfxRef<GfxSurface> resolved;
        if (GfxFailed(gfx->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, false,
                                              resolved.Put())) ||
            GfxFailed(gfx->StretchRect(back.Get(), nullptr, resolved.Get(), nullptr, D3DTEXF_NONE)))
            return picture;
        source = resolved;
    }
    if (!readBackCopy || readBackDesc.Width != desc.Width || readBackDesc.Height != desc.Height ||
        readBackDesc.Format != desc.Format) {
        readBackCopy = GfxRef<GfxSurface>();
        if (GfxFailed(gfx->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                       readBackCopy.Put())))
            return picture;
        readBackDesc = desc;
    }
    GfxRef<GfxSurface> copy = readBackCopy;
    if (GfxFailed(gfx->GetRenderTargetData(source.Get(), copy.Get())))
        return picture;
    const GfxRect area{0, 0, static_cast<int32_t>(std::min(width, desc.Width)),
                       static_cast<int32_t>(std::min(height, desc.Height))};
    if (GfxFailed(SurfaceCopy::ToImage(copy.Get(), &area, picture)))
        return Image32();
    picture.MakeOpaque();
    return picture;
}

Image32 SceneRun::Frame(const ViewMatrix& view, const Matrix& projection, const std::function<void(DrawContext&)>& draw)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double threadStart = ThreadSeconds();
    if (!device.BeginScene())
        return Image32();
    Image32 picture;
    {
        DrawContext context(view, projection,
                            ScreenRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
        draw(context);
        context.FlushRenderItems();
        device.EndScene(context);
    }
    if (waitForDevice)
        waitForDevice();
    const Clock::time_point drawn = Clock::now();
    times.drawThreadSeconds += ThreadSeconds() - threadStart;
    picture = ReadBackBuffer();
    times.drawSeconds += std::chrono::duration<double>(drawn - start).count();
    times.readBackSeconds += std::chrono::duration<double>(Clock::now() - drawn).count();
    ++times.frames;
    device.Present();
    return picture;
}

void PrintTo(const DeviceScene& scene, std::ostream* out)
{
    *out << scene.name;
}

std::string GoldenFileName(const std::string& deviceName, const DeviceScene& scene)
{
    return deviceName + "-" + scene.name + ".png";
}

// ---- Geometry and textures shared by the scenes ----

namespace {

constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A checker of 8-texel squares (or larger ones); the lower levels shrink the
// squares and turn into the mean colour once a square is smaller than a texel.
Texture* MakeChecker(SceneRun& run, const char* name, uint32_t colorA, uint32_t colorB, uint32_t side = 8)
{
    return run.MakeTexture(name, 64, 64, 0, D3DFMT_A8R8G8B8, [=](uint32_t level, uint32_t x, uint32_t y) {
        const uint32_t square = side >> level;
        if (square == 0) {
            uint32_t mean = 0;
            for (int lane = 0; lane < 4; ++lane) {
                const uint32_t a = (colorA >> (8 * lane)) & 0xFFu;
                const uint32_t b = (colorB >> (8 * lane)) & 0xFFu;
                mean |= ((a + b) / 2) << (8 * lane);
            }
            return mean;
        }
        return ((x / square + y / square) & 1u) ? colorA : colorB;
    });
}

// Orange whose alpha rises from left to right, with a darker band.
Texture* MakeAlphaRamp(SceneRun& run)
{
    return run.MakeTexture("scene_alpha_ramp", 32, 32, 1, D3DFMT_A8R8G8B8, [](uint32_t, uint32_t x, uint32_t y) {
        const uint32_t alpha = std::min(255u, x * 8 + 7);
        return (y / 8) % 2 ? Argb(alpha, 255, 140, 0) : Argb(alpha, 200, 40, 120);
    });
}

// A white-ringed disc on transparent black: the keyed textures.
Texture* MakeDisc(SceneRun& run, const char* name)
{
    return run.MakeTexture(
        name, 32, 32, 1, D3DFMT_A8R8G8B8,
        [](uint32_t, uint32_t x, uint32_t y) {
            const float dx = static_cast<float>(x) - 15.5f;
            const float dy = static_cast<float>(y) - 15.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > 15.0f)
                return 0u;
            if (r > 12.0f)
                return Argb(255, 255, 255, 255);
            return Argb(255, 40 + x * 6, 200 - y * 4, 90);
        },
        true);
}

// Grey levels 64 .. 255 across, the lightmap.
Texture* MakeLightmap(SceneRun& run)
{
    return run.MakeTexture("scene_lightmap", 16, 16, 1, D3DFMT_A8R8G8B8, [](uint32_t, uint32_t x, uint32_t y) {
        const uint32_t g = 64 + (x + y) * 6;
        return Argb(255, g, g, std::min(255u, g + 40));
    });
}

// A 16-bit mask: a disc of 0xFFFF, its rim 0x7FFF (drawn) and 0x7FFE (not).
Texture* MakeMask(SceneRun& run)
{
    return run.MakeTexture("scene_mask", 32, 32, 1, D3DFMT_A4R4G4B4, [](uint32_t, uint32_t x, uint32_t y) {
        const float dx = static_cast<float>(x) - 15.5f;
        const float dy = static_cast<float>(y) - 15.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        if (r < 10.0f)
            return 0xFFFFu;
        if (r < 12.0f)
            return 0x7FFFu;
        if (r < 14.0f)
            return 0x7FFEu;
        return 0u;
    });
}

// Screen pixels to clip space (identity matrices).
struct ClipRect
{
    float left, top, right, bottom;
};

ClipRect ToClip(const SceneRun& run, float x0, float y0, float x1, float y1)
{
    const float hw = static_cast<float>(run.width) * 0.5f;
    const float hh = static_cast<float>(run.height) * 0.5f;
    return {x0 / hw - 1.0f, 1.0f - y0 / hh, x1 / hw - 1.0f, 1.0f - y1 / hh};
}

// The four corners of a rectangle, clockwise on the screen: top-left,
// top-right, bottom-right, bottom-left.
void Corners(const ClipRect& r, float xs[4], float ys[4])
{
    xs[0] = r.left;
    ys[0] = r.top;
    xs[1] = r.right;
    ys[1] = r.top;
    xs[2] = r.right;
    ys[2] = r.bottom;
    xs[3] = r.left;
    ys[3] = r.bottom;
}

constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Normals that lean a little per corner, so lit quads show shading.
const Vec3 kNormals[4] = {Vec3(-0.3f, 0.3f, -1.0f), Vec3(0.3f, 0.3f, -1.0f), Vec3(0.6f, -0.4f, -1.0f),
                          Vec3(-0.2f, -0.5f, -1.0f)};

void DrawModelQuad(Device& device, const ClipRect& r, float z, float uScale = 1.0f)
{
    float xs[4], ys[4];
    Corners(r, xs, ys);
    MeshVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = MeshVertex(Vec3(xs[i], ys[i], z), kNormals[i], kU[i] * uScale, kV[i] * uScale);
    device.DrawFan(v, 4);
}

void DrawScreenQuad(Device& device, float x0, float y0, float x1, float y1, float z)
{
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    ScreenVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = ScreenVertex{xs[i], ys[i], z, 1.0f, 0xFFFFFFFFu, kU[i], kV[i]};
    device.DrawFanScreen(v, 4);
}

void DrawColorQuad(Device& device, const ClipRect& r, float z, const uint32_t colors[4])
{
    float xs[4], ys[4];
    Corners(r, xs, ys);
    ColorUVVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = ColorUVVertex{xs[i], ys[i], z, colors[i], kU[i], kV[i]};
    device.DrawFanColorUV(v, 4);
}

// A whole-screen picture behind everything (no depth written), drawn in
// clip space; the context's matrices are applied again afterwards.
void DrawBackground(SceneRun& run, DrawContext& context, Texture* texture)
{
    Device& device = run.device;
    const Matrix identity;
    device.SetTransforms(&identity, &identity, &identity, &identity, &identity);
    device.SetTexture0(texture);
    device.SetRenderMode(RenderModeSkybox);
    DrawModelQuad(device, ClipRect{-1.0f, 1.0f, 1.0f, -1.0f}, 0.999f, 3.0f);
    context.ApplyWorld(context.TopTransform());
}

// Model-vertex quad buffers with a second stream of colours or lightmap
// coordinates, for the modes that read the buffers.
struct QuadBuffers
{
    GfxVertexBuffer* vertices = nullptr;
    GfxVertexBuffer* colors = nullptr;
    GfxVertexBuffer* lightmapUVs = nullptr;
    GfxVertexBuffer* lines = nullptr;
    GfxIndexBuffer* indices = nullptr;
};

QuadBuffers MakeQuadBuffers(SceneRun& run, const ClipRect& r, float z, const uint32_t colors[4])
{
    float xs[4], ys[4];
    Corners(r, xs, ys);
    QuadBuffers b;
    MeshVertex v[4];
    LineVertex lines[4];
    float uv1[8];
    for (int i = 0; i < 4; ++i) {
        v[i] = MeshVertex(Vec3(xs[i], ys[i], z), kNormals[i], kU[i], kV[i]);
        lines[i] = LineVertex{xs[i], ys[i], z, colors[i]};
        uv1[2 * i] = kU[i] * 0.9f + 0.05f;
        uv1[2 * i + 1] = kV[i] * 0.9f + 0.05f;
    }
    b.vertices = run.MakeVertexBuffer(v, sizeof(v));
    b.colors = run.MakeVertexBuffer(colors, 16);
    b.lightmapUVs = run.MakeVertexBuffer(uv1, sizeof(uv1));
    b.lines = run.MakeVertexBuffer(lines, sizeof(lines));
    b.indices = run.MakeIndexBuffer({0, 1, 2, 0, 2, 3});
    return b;
}

// The matrix that maps the rectangle's clip area to 0..1 (u across, v down),
// times scale, for the world-to-texture parameters.
Matrix RectToUV(const ClipRect& r, float scale)
{
    Matrix m;
    m._11 = scale / (r.right - r.left);
    m._41 = -r.left * m._11;
    m._22 = -scale / (r.top - r.bottom);
    m._42 = r.top * scale / (r.top - r.bottom);
    m._33 = 0.0f;
    return m;
}

// A cube of side 2 x half around the origin: 24 vertices (4 per face,
// clockwise seen from outside), 36 indices.
struct CubeMesh
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

CubeMesh MakeCube(float half)
{
    CubeMesh cube;
    const Vec3 normals[6] = {Vec3(0, 0, -1), Vec3(0, 0, 1), Vec3(1, 0, 0),
                             Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0)};
    for (const Vec3& n : normals) {
        const Vec3 v = std::fabs(n.y) > 0.5f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        const Vec3 u = n.Cross(v);
        const Vec3 c = n * half;
        const auto base = static_cast<uint16_t>(cube.vertices.size());
        cube.vertices.emplace_back(c - u * half + v * half, n, 0.0f, 0.0f);
        cube.vertices.emplace_back(c + u * half + v * half, n, 1.0f, 0.0f);
        cube.vertices.emplace_back(c + u * half - v * half, n, 1.0f, 1.0f);
        cube.vertices.emplace_back(c - u * half - v * half, n, 0.0f, 1.0f);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            cube.indices.push_back(static_cast<uint16_t>(base + i));
    }
    return cube;
}

struct Camera
{
    ViewMatrix view;
    Matrix projection;
};

Camera PerspectiveCamera(const SceneRun& run, const Vec3& eye, const Vec3& at, float nearPlane = 0.5f)
{
    Camera camera;
    camera.view.LookAt(eye, at, Vec3(0, 1, 0));
    Matrix::SetPerspective(camera.projection, 1.0f, static_cast<float>(run.width) / static_cast<float>(run.height),
                           nearPlane, 40.0f);
    return camera;
}

Camera FlatCamera()
{
    return Camera{};
}

Matrix Placement(float yaw, float pitch, const Vec3& position)
{
    Matrix m;
    m.RotateX(pitch);
    m.RotateY(yaw);
    m.Translate(position);
    return m;
}

// Draws a cube mesh through the draw context, as meshes are drawn.
void DrawCube(DrawContext& context, Material& material, GfxVertexBuffer* vertices, GfxIndexBuffer* indices,
              const Matrix& placement)
{
    context.PushTransform(placement, false);
    context.DrawMesh(material, vertices, indices, 24, 12, nullptr, nullptr);
    context.PopTransform();
}

// ---- Scenes ----

// Two textured, lit cubes cutting into each other: depth, mip levels,
// perspective texturing.
Image32 TexturedMesh(SceneRun& run)
{
    Texture* checker = MakeChecker(run, "scene_checker", Argb(255, 230, 200, 60), Argb(255, 40, 90, 170), 16);
    Texture* second = MakeChecker(run, "scene_checker2", Argb(255, 240, 240, 240), Argb(255, 170, 40, 40), 16);
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 30, 30, 40), Argb(255, 50, 50, 60));
    const CubeMesh cube = MakeCube(1.0f);
    GfxVertexBuffer* vertices =
        run.MakeVertexBuffer(cube.vertices.data(), static_cast<uint32_t>(cube.vertices.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* indices = run.MakeIndexBuffer(cube.indices);
    Material first(Color4(1, 1, 1, 1), checker, RenderModeModel, 0, 0);
    Material other(Color4(1, 1, 1, 1), second, RenderModeModel, 0, 0);
    const Camera camera = PerspectiveCamera(run, Vec3(1.5f, 2.2f, -4.5f), Vec3(0.2f, 0.0f, 0.0f));
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        DrawBackground(run, context, back);
        DrawCube(context, first, vertices, indices, Placement(0.5f, 0.0f, Vec3(0, 0, 0)));
        DrawCube(context, other, vertices, indices, Placement(-0.3f, 0.4f, Vec3(1.1f, 0.3f, 0.4f)));
    });
}

// Translucent surfaces over an opaque one and a background: texel alpha,
// vertex alpha, water, 3D sprites; behind the opaque quad they are hidden.
Image32 AlphaBlending(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 20, 60, 20), Argb(255, 200, 200, 200));
    Texture* ramp = MakeAlphaRamp(run);
    Texture* white = run.MakeSolidTexture("scene_white", Argb(255, 255, 255, 255));
    Texture* wall = MakeChecker(run, "scene_wall", Argb(255, 90, 60, 200), Argb(255, 60, 40, 140));
    const uint32_t waterColors[4] = {Argb(255, 40, 120, 220), Argb(255, 40, 200, 220), Argb(160, 20, 80, 200),
                                     Argb(60, 20, 60, 160)};
    const uint32_t alphaColors[4] = {Argb(255, 255, 255, 255), Argb(200, 255, 255, 255), Argb(40, 255, 255, 255),
                                     Argb(120, 255, 255, 255)};
    const QuadBuffers water = MakeQuadBuffers(run, ToClip(run, 8, 60, 120, 90), 0.3f, waterColors);
    const QuadBuffers valpha = MakeQuadBuffers(run, ToClip(run, 64, 8, 120, 40), 0.45f, alphaColors);
    const Camera camera = FlatCamera();
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        Device& d = run.device;
        DrawBackground(run, context, back);
        // The opaque wall, with depth.
        d.SetTexture0(wall);
        d.SetRenderMode(RenderModeModel);
        DrawModelQuad(d, ToClip(run, 40, 20, 90, 70), 0.5f);
        // Texel alpha in front of the wall and behind it.
        d.SetTexture0(ramp);
        d.SetRenderMode(RenderModeModelAlpha);
        DrawModelQuad(d, ToClip(run, 4, 10, 60, 40), 0.4f);
        DrawModelQuad(d, ToClip(run, 60, 45, 116, 75), 0.6f);
        // 3D sprite: texel alpha times vertex alpha.
        const uint32_t spriteColors[4] = {Argb(255, 255, 255, 255), Argb(255, 255, 128, 128), Argb(128, 128, 255, 128),
                                          Argb(64, 255, 255, 255)};
        d.SetRenderMode(RenderModeSprite3D);
        DrawColorQuad(d, ToClip(run, 10, 44, 50, 84), 0.2f, spriteColors);
        // Vertex alpha over the texture (blend-modulated).
        d.SetTexture0(white);
        d.SetRenderMode(RenderModeModelValpha);
        d.SetVertexStream(valpha.vertices);
        d.SetColorStream(valpha.colors);
        d.SetIndices(valpha.indices);
        d.DrawIndexedTriList(4, 2);
        // Water: vertex colour and alpha times the water alpha.
        d.SetTexture0(ramp);
        d.SetWaterAlpha(0.7f);
        d.SetRenderMode(RenderModeWater);
        d.SetVertexStream(water.vertices);
        d.SetColorStream(water.colors);
        d.SetIndices(water.indices);
        d.DrawIndexedTriList(4, 2);
    });
}

// One cell per render mode (and the keyed forms of the modes that have
// them), each drawn with the vertex format and textures its mode reads, over
// a background: every span routine once.
Image32 RenderModes(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 70, 70, 70), Argb(255, 110, 110, 110));
    Texture* checker = MakeChecker(run, "scene_checker", Argb(255, 240, 190, 40), Argb(255, 30, 110, 200));
    Texture* ramp = MakeAlphaRamp(run);
    Texture* disc = MakeDisc(run, "scene_disc");
    Texture* lightmap = MakeLightmap(run);
    Texture* mask = MakeMask(run);
    const uint32_t colors[4] = {Argb(255, 255, 60, 60), Argb(200, 60, 255, 60), Argb(120, 60, 60, 255),
                                Argb(255, 255, 255, 255)};

    struct Cell
    {
        int32_t mode;
        bool keyed;
    };
    std::vector<Cell> cells;
    for (int32_t mode = 0; mode < RenderModeCount; ++mode)
        cells.push_back({mode, false});
    for (int32_t mode : {RenderModeModel, RenderModeModelVlit, RenderModeModelLmap, RenderModeHeightmap,
                         RenderModeHeightmapZ, RenderModeBackPicture})
        cells.push_back({mode, true});

    const Camera camera = FlatCamera();
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        Device& d = run.device;
        DrawBackground(run, context, back);
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            const float x0 = static_cast<float>(i % 7) * 20.0f + 2.0f;
            const float y0 = static_cast<float>(i / 7) * 20.0f + 2.0f;
            const ClipRect r = ToClip(run, x0, y0, x0 + 16.0f, y0 + 16.0f);
            Texture* base = cell.keyed ? disc : checker;
            d.SetTexture0(base);
            d.SetTexture1(lightmap);
            d.SetTexture2(nullptr);
            const QuadBuffers buffers = MakeQuadBuffers(run, r, 0.5f, colors);
            auto drawBuffers = [&](bool lineStream) {
                if (lineStream) {
                    d.SetLineStream(buffers.lines);
                } else {
                    d.SetVertexStream(buffers.vertices);
                    // Stream 1 carries what the mode's vertex format reads:
                    // colours or lightmap coordinates, never both (a device
                    // may keep one second stream only).
                    const RenderModeInfo* info = RenderModeInfoOf(cell.mode);
                    const int32_t format = info ? info->vertexFormat : VertexFormatModel;
                    if (format == VertexFormatModelColor)
                        d.SetColorStream(buffers.colors);
                    else if (format == VertexFormatModelLightmap)
                        d.SetLightmapStream(buffers.lightmapUVs);
                }
                d.SetIndices(buffers.indices);
                d.DrawIndexedTriList(4, 2);
            };
            d.SetWorldToUV(RectToUV(r, 1.6f));
            d.SetWorldToMaskUV(RectToUV(r, 1.0f));
            d.SetWorldToDetailUV(RectToUV(r, 2.0f));
            d.SetWorldToLMapUV(RectToUV(r, 1.0f));
            d.SetRenderMode(cell.mode);
            switch (cell.mode) {
            case RenderModeModelVlit:
            case RenderModeModelLmap:
            case RenderModeModelEnvLmap:
                drawBuffers(false);
                break;
            case RenderModeModelValpha:
            case RenderModeWater:
            case RenderModeFountain:
                d.SetTexture0(ramp);
                d.SetWaterAlpha(0.8f);
                drawBuffers(false);
                break;
            case RenderModeModelIcon:
            case RenderModeModelAlpha:
                d.SetTexture0(ramp);
                DrawModelQuad(d, r, 0.5f);
                break;
            case RenderModeTerrain:
            case RenderModeHeightmap:
            case RenderModeHeightmapZ:
                drawBuffers(true);
                break;
            case RenderModeTerrainLmap0:
                drawBuffers(true);
                break;
            case RenderModeTerrainLmap1:
                // The lightmap pass multiplies what the detail pass drew at
                // the same depth.
                d.SetRenderMode(RenderModeTerrainLmap0);
                drawBuffers(true);
                d.SetRenderMode(RenderModeTerrainLmap1);
                d.SetTexture0(lightmap);
                drawBuffers(true);
                break;
            case RenderModeRegion:
            case RenderModeRegionZ:
                d.SetTexture2(mask);
                drawBuffers(true);
                break;
            case RenderModeSprite2D:
            case RenderModeCorona:
            case RenderModeCopyTexture:
                d.SetTexture0(disc);
                DrawScreenQuad(d, x0, y0, x0 + 16.0f, y0 + 16.0f, 0.5f);
                break;
            case RenderModeSprite3D:
                d.SetTexture0(ramp);
                DrawColorQuad(d, r, 0.5f, colors);
                break;
            case RenderModeLine2D:
            case RenderModeLine3D: {
                LineVertex zigzag[5];
                for (int k = 0; k < 5; ++k) {
                    const ClipRect p = ToClip(run, x0 + 4.0f * static_cast<float>(k), k % 2 ? y0 + 15.0f : y0, x0, y0);
                    zigzag[k] = LineVertex{p.left, p.top, 0.5f, colors[k % 4]};
                }
                d.DrawLineStrip(zigzag, 5);
                break;
            }
            default:
                DrawModelQuad(d, r, 0.5f);
                break;
            }
        }
    });
}

// Lines over and against a surface: plain lines in every direction and cut
// at the screen's edges, depth-tested lines partly behind a quad.
Image32 Lines(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 10, 10, 30), Argb(255, 20, 20, 45));
    Texture* wall = MakeChecker(run, "scene_wall", Argb(255, 120, 120, 120), Argb(255, 90, 90, 90));
    const Camera camera = FlatCamera();
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        Device& d = run.device;
        DrawBackground(run, context, back);
        d.SetTexture0(wall);
        d.SetRenderMode(RenderModeModel);
        DrawModelQuad(d, ToClip(run, 30, 20, 100, 70), 0.5f);

        // A star of plain lines from the centre, in all octants.
        std::vector<LineVertex> star;
        const ClipRect centre = ToClip(run, 64, 48, 64, 48);
        for (int k = 0; k < 16; ++k) {
            const float angle = static_cast<float>(k) * 0.3927f;
            const ClipRect end = ToClip(run, 64 + 40 * std::cos(angle), 48 + 40 * std::sin(angle), 0, 0);
            const uint32_t color = Argb(255, 255 - k * 12, 60 + k * 10, 120);
            star.push_back(LineVertex{centre.left, centre.top, 0.5f, color});
            star.push_back(LineVertex{end.left, end.top, 0.5f, color});
        }
        d.SetRenderMode(RenderModeLine2D);
        d.DrawLineList(star.data(), static_cast<uint32_t>(star.size()));

        // A strip leaving the screen on both sides and at the top.
        const float strip[6][2] = {{-1.4f, -0.8f}, {-0.6f, -0.95f}, {0.0f, 1.3f},
                                   {0.4f, -0.7f},  {1.5f, -0.9f},   {0.9f, 0.9f}};
        std::vector<LineVertex> edge;
        for (const auto& p : strip)
            edge.push_back(LineVertex{p[0], p[1], 0.5f, Argb(255, 255, 230, 0)});
        d.DrawLineStrip(edge.data(), static_cast<uint32_t>(edge.size()));

        // Depth-tested lines: in front of the quad, on it, and behind it.
        d.SetRenderMode(RenderModeLine3D);
        for (int k = 0; k < 3; ++k) {
            const float z = 0.4f + 0.1f * static_cast<float>(k);
            const ClipRect a = ToClip(run, 10, 30 + 14.0f * static_cast<float>(k), 0, 0);
            const ClipRect b = ToClip(run, 120, 36 + 14.0f * static_cast<float>(k), 0, 0);
            const uint32_t color = k == 0   ? Argb(255, 0, 255, 0)
                                   : k == 1 ? Argb(255, 0, 200, 255)
                                            : Argb(255, 255, 0, 0);
            const LineVertex pair[2] = {{a.left, a.top, z, color}, {b.left, b.top, z, color}};
            d.DrawLineList(pair, 2);
        }
        // A line crossing the near plane.
        const LineVertex crossing[2] = {{-0.9f, 0.9f, -0.5f, Argb(255, 255, 0, 255)},
                                        {0.9f, 0.7f, 0.5f, Argb(255, 255, 0, 255)}};
        d.DrawLineList(crossing, 2);
    });
}

// Screen-space sprites, fans of each vertex format, and the fan limit: 87
// vertices are drawn, 88 are not.
Image32 SpritesAndFans(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 40, 40, 40), Argb(255, 60, 60, 60));
    Texture* disc = MakeDisc(run, "scene_disc");
    Texture* ramp = MakeAlphaRamp(run);
    Texture* checker = MakeChecker(run, "scene_checker", Argb(255, 250, 250, 250), Argb(255, 200, 60, 60));
    const Camera camera = FlatCamera();
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        Device& d = run.device;
        DrawBackground(run, context, back);
        // Keyed 2D sprites, one cut by the left and top edges.
        d.SetTexture0(disc);
        d.SetRenderMode(RenderModeSprite2D);
        DrawScreenQuad(d, 4, 4, 36, 36, 0.5f);
        DrawScreenQuad(d, -10, -12, 22, 20, 0.5f);
        DrawScreenQuad(d, 40, 8, 56, 24, 0.5f);
        // Coronas and texture copies are not drawn by this device.
        d.SetRenderMode(RenderModeCorona);
        DrawScreenQuad(d, 60, 4, 90, 34, 0.5f);
        // Round fans of model vertices: 87 vertices drawn, 88 not.
        d.SetTexture0(checker);
        d.SetRenderMode(RenderModeText);
        for (uint32_t count : {87u, 88u}) {
            std::vector<MeshVertex> fan;
            const float cx = count == 87 ? 30.0f : 90.0f;
            const ClipRect c = ToClip(run, cx, 66, 0, 0);
            fan.emplace_back(Vec3(c.left, c.top, 0.5f), Vec3(0, 0, -1), 0.5f, 0.5f);
            for (uint32_t k = 0; k + 1 < count; ++k) {
                // Clockwise on the screen.
                const float a = static_cast<float>(k) * 6.2831853f / static_cast<float>(count - 2);
                const ClipRect p = ToClip(run, cx + 22 * std::cos(a), 66 + 22 * std::sin(a), 0, 0);
                fan.emplace_back(Vec3(p.left, p.top, 0.5f), Vec3(0, 0, -1), 0.5f + 0.5f * std::cos(a),
                                 0.5f + 0.5f * std::sin(a));
            }
            d.DrawFan(fan.data(), count);
        }
        // A 3D sprite fan with vertex colours over the alpha ramp.
        d.SetTexture0(ramp);
        d.SetRenderMode(RenderModeSprite3D);
        const uint32_t colors[4] = {Argb(255, 255, 255, 255), Argb(255, 80, 255, 80), Argb(255, 80, 80, 255),
                                    Argb(128, 255, 80, 80)};
        DrawColorQuad(d, ToClip(run, 96, 4, 124, 40), 0.5f, colors);
    });
}

// A ground triangle that reaches behind the eye and a wall crossing the eye
// plane: both cut at the near plane.
Image32 NearClip(SceneRun& run)
{
    Texture* checker = MakeChecker(run, "scene_checker", Argb(255, 220, 220, 220), Argb(255, 60, 130, 60));
    Texture* wall = MakeChecker(run, "scene_wall", Argb(255, 200, 80, 40), Argb(255, 120, 40, 20));
    Texture* sky = run.MakeSolidTexture("scene_sky", Argb(255, 110, 160, 230));
    const std::vector<MeshVertex> ground = {
        MeshVertex(Vec3(-8, 0, 12), Vec3(0, 1, 0), 0, 0),
        MeshVertex(Vec3(8, 0, 12), Vec3(0, 1, 0), 8, 0),
        MeshVertex(Vec3(0, 0, -6), Vec3(0, 1, 0), 4, 9),
    };
    const std::vector<MeshVertex> side = {
        MeshVertex(Vec3(1.2f, 3, -3), Vec3(-1, 0, 0), 0, 0),
        MeshVertex(Vec3(1.2f, -0.5f, 2), Vec3(-1, 0, 0), 2, 2),
        MeshVertex(Vec3(1.2f, 3, 6), Vec3(-1, 0, 0), 4, 0),
    };
    const Camera camera = PerspectiveCamera(run, Vec3(0, 1, 0), Vec3(0, 0.6f, 5), 0.3f);
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        Device& d = run.device;
        DrawBackground(run, context, sky);
        d.SetTexture0(checker);
        d.SetRenderMode(RenderModeModel);
        d.DrawFan(ground.data(), 3);
        d.SetTexture0(wall);
        d.DrawFan(side.data(), 3);
    });
}

// The walkthrough background: a frame captured once (ground and one cube),
// then a frame that starts from it and draws a second cube that cuts into the
// captured one, depth-tested against the captured depth.
Image32 Capture(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 30, 30, 60), Argb(255, 40, 40, 80));
    Texture* checker = MakeChecker(run, "scene_checker", Argb(255, 230, 200, 60), Argb(255, 40, 90, 170), 16);
    Texture* second = MakeChecker(run, "scene_checker2", Argb(255, 240, 240, 240), Argb(255, 40, 160, 40), 16);
    const CubeMesh cube = MakeCube(1.0f);
    GfxVertexBuffer* vertices =
        run.MakeVertexBuffer(cube.vertices.data(), static_cast<uint32_t>(cube.vertices.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* indices = run.MakeIndexBuffer(cube.indices);
    Material first(Color4(1, 1, 1, 1), checker, RenderModeModel, 0, 0);
    Material other(Color4(1, 1, 1, 1), second, RenderModeModel, 0, 0);
    const Camera camera = PerspectiveCamera(run, Vec3(-1.0f, 2.0f, -4.5f), Vec3(0.3f, 0.0f, 0.0f));

    int backgroundFrames = 0;
    run.setFrameRenderer([&] {
        ++backgroundFrames;
        run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
            DrawBackground(run, context, back);
            DrawCube(context, first, vertices, indices, Placement(0.5f, 0.0f, Vec3(0, 0, 0)));
        });
    });
    run.device.CaptureFrame();
    run.setFrameRenderer(nullptr);
    if (backgroundFrames != 1 || run.device.GetCaptureState() != CaptureCaptured)
        return Image32();
    // Two frames from the captured background: the first one's drawing must
    // not stay in the second.
    run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        DrawCube(context, other, vertices, indices, Placement(0.0f, 0.0f, Vec3(-1.5f, 0.0f, 0.0f)));
    });
    Image32 picture = run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        DrawCube(context, other, vertices, indices, Placement(-0.3f, 0.4f, Vec3(1.0f, 0.3f, 0.4f)));
    });
    run.device.ClearCapture();
    return picture;
}

// An off-screen picture larger than the view, made by RenderToImage, as a
// 24-bit bitmap.
Image32 RenderToImageScene(SceneRun& run)
{
    Texture* checker = MakeChecker(run, "scene_checker", Argb(255, 230, 120, 60), Argb(255, 40, 40, 40), 16);
    const CubeMesh cube = MakeCube(1.0f);
    GfxVertexBuffer* vertices =
        run.MakeVertexBuffer(cube.vertices.data(), static_cast<uint32_t>(cube.vertices.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* indices = run.MakeIndexBuffer(cube.indices);
    Material material(Color4(1, 1, 1, 1), checker, RenderModeModel, 0, 0);

    const uint32_t width = 160;
    const uint32_t height = 100;
    ViewMatrix view;
    view.LookAt(Vec3(2.5f, 2.0f, -3.5f), Vec3(0, 0, 0), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 0.9f, static_cast<float>(width) / static_cast<float>(height), 0.5f, 20.0f);
    run.setImageContent([&](DrawContext& context) {
        DrawCube(context, material, vertices, indices, Placement(0.3f, 0.0f, Vec3(0, 0, 0)));
    });
    const std::unique_ptr<DibSection> bitmap =
        run.device.RenderToImage(view, nullptr, width, height, Argb(255, 30, 60, 90), projection, nullptr);
    run.setImageContent(nullptr);
    Image32 picture;
    if (!bitmap || bitmap->Width() != static_cast<int32_t>(width) || bitmap->Height() != static_cast<int32_t>(height))
        return picture;
    picture = Image32(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = bitmap->Row(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < width; ++x)
            picture.At(x, y) = Argb(255, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return picture;
}

// The cube's faces stretched to the box from centre - half to centre + half,
// one texture repeat per face.
CubeMesh MakeBox(const Vec3& centre, const Vec3& half)
{
    CubeMesh box = MakeCube(1.0f);
    for (MeshVertex& v : box.vertices)
        v.position =
            Vec3(centre.x + v.position.x * half.x, centre.y + v.position.y * half.y, centre.z + v.position.z * half.z);
    return box;
}

// A box as a mesh of the model files.
Mesh* BoxMesh(const Vec3& centre, const Vec3& half, const Material& material)
{
    const CubeMesh box = MakeBox(centre, half);
    return new Mesh(box.vertices.data(), box.indices.data(), 0, static_cast<int32_t>(box.vertices.size()),
                    static_cast<int32_t>(box.indices.size()), material, false);
}

// The model of the model scene, as our writer stores it: a base slab and a
// post in the root, an arm on a child node placed at the top of the post,
// and a sign hanging from the arm's end on a grandchild node.
std::vector<uint8_t> WriteLampModel(Texture* slab, Texture* post, Texture* arm, Texture* sign)
{
    Model model("scene_lamp.ism");
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("lamp", &model);
    root->AddMesh(
        BoxMesh(Vec3(0, 0.1f, 0), Vec3(1.1f, 0.1f, 0.8f), Material(Color4(1, 1, 1, 1), slab, RenderModeModel, 0, 0)));
    root->AddMesh(
        BoxMesh(Vec3(0, 1.1f, 0), Vec3(0.15f, 0.9f, 0.15f), Material(Color4(1, 1, 1, 1), post, RenderModeModel, 0, 0)));
    auto* armNode = new ModelNode("lamp_arm", &model);
    Matrix armPlace;
    armPlace.SetTranslationXYZ(0, 1.8f, 0);
    armNode->SetTransform(armPlace);
    armNode->AddMesh(BoxMesh(Vec3(0.55f, 0, 0), Vec3(0.55f, 0.08f, 0.08f),
                             Material(Color4(1, 1, 1, 1), arm, RenderModeModel, 0, 0)));
    auto* signNode = new ModelNode("lamp_sign", &model);
    Matrix signPlace;
    signPlace.RotateY(0.4f);
    signPlace.Translate(Vec3(0.95f, -0.4f, 0));
    signNode->SetTransform(signPlace);
    signNode->AddMesh(
        BoxMesh(Vec3(0, 0, 0), Vec3(0.3f, 0.3f, 0.04f), Material(Color4(1, 1, 1, 1), sign, RenderModeModel, 0, 0)));
    armNode->AddChild(signNode);
    root->AddChild(armNode);
    model.SetRootNode(std::move(root));
    ByteSink sink;
    if (!model.Write(sink))
        return {};
    return sink.bytes;
}

// The clip that swings the arm a quarter turn about the post in one second.
std::vector<uint8_t> WriteSwingClip()
{
    AnimationClip clip("scene_swing.isa");
    clip.length = 1.0f;
    const float s = std::sqrt(0.5f);
    AnimationTrack track;
    track.name = "lamp_arm";
    AnimationKey first;
    first.time = 0.0f;
    first.translation = Vec3(0, 1.8f, 0);
    AnimationKey last = first;
    last.time = 1.0f;
    last.rotation = Quaternion{0, s, 0, s};
    track.keys = {first, last};
    clip.tracks = {track};
    ByteSink sink;
    if (!clip.Write(sink))
        return {};
    return sink.bytes;
}

// A model read from ".ism" data through the model registry, drawn as placed
// models are: the shared model itself, and a private copy of it posed by a
// clip at a fixed time whose meshes go through the render list. The node
// transforms (child and grandchild) reach the meshes, the pose changes the
// copy only, and a cube drawn beside them cuts into both by depth.
Image32 ModelScene(SceneRun& run)
{
    ResourceRegistry* models = Resources::Get().GetRegistry(Resources::RegistryKind::Models);
    Texture* slab = MakeChecker(run, "scene_model_slab", Argb(255, 150, 150, 150), Argb(255, 90, 110, 90), 16);
    Texture* post = MakeChecker(run, "scene_model_post", Argb(255, 200, 120, 40), Argb(255, 120, 60, 20), 8);
    Texture* arm = MakeChecker(run, "scene_model_arm", Argb(255, 230, 230, 60), Argb(255, 40, 40, 40), 8);
    Texture* sign = MakeChecker(run, "scene_model_sign", Argb(255, 240, 240, 240), Argb(255, 30, 80, 200), 32);
    Texture* wall = MakeChecker(run, "scene_model_wall", Argb(255, 200, 60, 60), Argb(255, 120, 30, 30), 16);
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 30, 40, 60), Argb(255, 45, 55, 75));
    if (!models || !run.ShareTexture(slab) || !run.ShareTexture(post) || !run.ShareTexture(arm) ||
        !run.ShareTexture(sign))
        return Image32();

    const std::vector<uint8_t> modelBytes = WriteLampModel(slab, post, arm, sign);
    const std::vector<uint8_t> clipBytes = WriteSwingClip();
    Image32 picture;
    {
        // The file's data through the reader into the registry; the program
        // asks for it by name and gets it without opening a file.
        MemoryDataStream modelStream;
        modelStream.SetData(modelBytes.data(), static_cast<uint32_t>(modelBytes.size()));
        // A run that repeats the scene over the same registries reads into
        // the model it registered before.
        auto* registered = static_cast<Model*>(models->Find("scene_lamp.ism"));
        if (!registered)
            registered = static_cast<Model*>(models->Add(std::make_unique<Model>("scene_lamp.ism")));
        registered->Unload();
        if (!registered->Read(modelStream))
            return Image32();
        Model* shared = Resources::GetModel("scene_lamp.ism");
        Model* posed = Resources::GetModelInstance("scene_lamp.ism", "posed");

        MemoryDataStream clipStream;
        clipStream.SetData(clipBytes.data(), static_cast<uint32_t>(clipBytes.size()));
        AnimationClip swing("scene_swing.isa");
        if (!shared || !posed || !swing.Read(clipStream))
            return Image32();
        const float runningTime = FrameClock::GetRunningTime();
        {
            // Three quarters of the swing: the arm turns towards the front.
            AnimationPlayer player(*posed);
            FrameClock::SetRunningTime(10.0f);
            player.Play(swing, false, 0.0f);
            FrameClock::SetRunningTime(10.75f);
            player.Update();
        }
        FrameClock::SetRunningTime(runningTime);
        posed->SetSortMode(Mesh::kSortAlways);

        const CubeMesh wallBox = MakeBox(Vec3(0, 0.45f, 0), Vec3(1.0f, 0.45f, 0.08f));
        GfxVertexBuffer* vertices = run.MakeVertexBuffer(
            wallBox.vertices.data(), static_cast<uint32_t>(wallBox.vertices.size() * sizeof(MeshVertex)));
        GfxIndexBuffer* indices = run.MakeIndexBuffer(wallBox.indices);
        Material wallMaterial(Color4(1, 1, 1, 1), wall, RenderModeModel, 0, 0);
        const Camera camera = PerspectiveCamera(run, Vec3(0.3f, 2.6f, -4.4f), Vec3(0.0f, 0.9f, 0.2f));
        picture = run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
            DrawBackground(run, context, back);
            context.PushTransform(Placement(0.3f, 0.0f, Vec3(-1.3f, 0, 0.2f)), false);
            shared->Draw(context);
            context.PopTransform();
            context.PushTransform(Placement(-0.2f, 0.0f, Vec3(1.3f, 0, 0.2f)), false);
            posed->Draw(context);
            context.PopTransform();
            // A low wall through the copy's slab and post.
            DrawCube(context, wallMaterial, vertices, indices, Placement(-0.6f, 0.0f, Vec3(1.3f, 0.0f, 0.1f)));
        });
        // The copy lets go of the shared buffers first; then the model, so no
        // model outlives the textures its materials hold.
        posed->Unload();
        shared->Unload();
    }
    return picture;
}

// A box on a ground slab under the sun and one lamp, baked into lightmap sheets
// and drawn with them: the box's shadow on the ground, its lit and shaded
// sides and the lamp's pool of light on the ground beside it.
Image32 LightmappedModel(SceneRun& run)
{
    Texture* ground = MakeChecker(run, "scene_lmap_ground", Argb(255, 210, 210, 200), Argb(255, 170, 185, 160), 8);
    Texture* stone = MakeChecker(run, "scene_lmap_box", Argb(255, 230, 210, 180), Argb(255, 190, 150, 110), 8);
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 30, 40, 60), Argb(255, 45, 55, 75));
    Image32 picture;
    {
        Model model("scene_lightmapped.ism");
        model.MakeEmpty();
        auto root = std::make_unique<ModelNode>("lit", &model);
        root->AddMesh(BoxMesh(Vec3(0, -0.5f, 0), Vec3(20, 0.5f, 20),
                              Material(Color4(1, 1, 1, 1), ground, RenderModeModel, 0, 0)));
        root->AddMesh(
            BoxMesh(Vec3(-3, 4, 3), Vec3(4, 4, 4), Material(Color4(1, 1, 1, 1), stone, RenderModeModel, 0, 0)));
        model.SetRootNode(std::move(root));

        LightEffect lamp{ObjectHandle()};
        lamp.lightType = LightEffect::kPoint;
        lamp.position = Vec3(-11, 3, -7);
        lamp.Color = Vec3(0.8f, 0.6f, 0.25f);
        lamp.NearDist = 3.0f;
        lamp.FarDist = 9.0f;
        // The sun from above and behind the box: its shadow falls towards the camera.
        const Vec3 sun = Vec3(0.6f, -1.0f, -0.5f) * (1.0f / std::sqrt(1.61f));
        LightmapBuilder builder(3, sun, Vec3(0.35f, 0.35f, 0.35f), Vec3(0.85f, 0.85f, 0.85f));
        builder.SetLights({&lamp});
        if (!builder.Build("Calculating shadows & lighting...", &model))
            return picture;

        // The slab is larger than the other scenes' worlds: a farther far plane.
        Camera camera;
        camera.view.LookAt(Vec3(16, 24, -30), Vec3(0, 0, 0), Vec3(0, 1, 0));
        Matrix::SetPerspective(camera.projection, 1.0f, static_cast<float>(run.width) / static_cast<float>(run.height),
                               1.0f, 200.0f);
        picture = run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
            DrawBackground(run, context, back);
            model.Draw(context);
        });
    }
    return picture;
}

// The device's overlay text, drawn by its overlay font at the end of the
// frame over the scene: opaque and half-transparent lines, one cut by the
// left edge and one by the right edge, and a ninth line the queue drops.
Image32 OverlayText(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 30, 60, 110), Argb(255, 60, 90, 140));
    const Camera camera = FlatCamera();
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        Device& d = run.device;
        DrawBackground(run, context, back);
        d.AddOverlayText(ScreenPoint(4, 2), "Overlay 0123", Argb(255, 255, 255, 255));
        d.AddOverlayText(ScreenPoint(4, 18), "Walkthrough", Argb(255, 255, 220, 0));
        d.AddOverlayText(ScreenPoint(4, 34), "Half seen", Argb(128, 255, 255, 255));
        d.AddOverlayText(ScreenPoint(-12, 50), "Left cut", Argb(255, 0, 255, 120));
        d.AddOverlayText(ScreenPoint(80, 50), "Right cut", Argb(255, 255, 80, 80));
        d.AddOverlayText(ScreenPoint(4, 66), "", Argb(255, 255, 255, 255));
        d.AddOverlayText(ScreenPoint(4, 66), "gjpqy |{}", Argb(255, 0, 0, 0));
        d.AddOverlayText(ScreenPoint(70, 82), "8th", Argb(255, 200, 200, 255));
        d.AddOverlayText(ScreenPoint(4, 82), "dropped", Argb(255, 255, 0, 255));
    });
}

// The drawing functions' lines in a perspective view: a long strip (drawn in
// three batches), a box wireframe, a closed outline, a slope arrow, a direction
// marker and two screen rectangle outlines, one of them covering the whole
// screen (which draws nothing).
Image32 DrawingLines(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 20, 30, 20), Argb(255, 30, 45, 30));
    const Camera camera = PerspectiveCamera(run, Vec3(0, 7, -12), Vec3(0, 0, 0));
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        DrawBackground(run, context, back);
        context.ApplyWorld(Matrix());
        std::vector<Vec3> spiral;
        for (int i = 0; i < 250; ++i) {
            const float a = static_cast<float>(i) * 0.1f;
            const float r = 1.0f + static_cast<float>(i) * 0.012f;
            spiral.emplace_back(-2.5f + r * std::cos(a), 0.0f, 1.0f + r * std::sin(a));
        }
        DrawLineStrip3D(spiral.data(), static_cast<int>(spiral.size()), Argb(255, 255, 230, 0), RenderModeLine2D);
        DrawBoxWireframe(Box(Vec3(2, 0, 0), Vec3(4, 2, 2)), Argb(255, 255, 255, 255));
        Polyline outline;
        Vec3List pentagon;
        for (int i = 0; i < 5; ++i) {
            const float a = static_cast<float>(i) * 1.2566371f;
            pentagon.PushBack(Vec3(3.0f + 1.2f * std::cos(a), 0.0f, -2.5f + 1.2f * std::sin(a)));
        }
        outline.Build(pentagon, Matrix(), true);
        outline.Draw(context, Argb(255, 0, 230, 255));
        DrawSlopeArrow(context, Vec3(-4, 0, -3), Vec3(0, 0, -3), 0.05f, Argb(255, 255, 60, 60), 0);
        DrawDirectionMarker(context, Vec3(-1, 0.5f, 4), Vec3(1.5f, 0.5f, 4), 0.4f, Argb(255, 80, 255, 80));
        DrawScreenRectOutline(context, ScreenRect(8, 6, 40, 30), Argb(255, 255, 0, 255));
        DrawScreenRectOutline(context,
                              ScreenRect(0, 0, static_cast<int32_t>(run.width), static_cast<int32_t>(run.height)),
                              Argb(255, 255, 0, 0));
    });
}

// Sprites at projected points (one cut by the left edge, one turned, one at
// its colour), camera-facing billboards (one turned, one half transparent), a
// part of a texture copied to the screen and a textured fan.
Image32 DrawingSprites(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 40, 40, 60), Argb(255, 55, 55, 80));
    Texture* disc = MakeDisc(run, "scene_disc");
    Texture* checker = MakeChecker(run, "scene_checker", Argb(255, 250, 250, 250), Argb(255, 60, 90, 200));
    const Camera camera = PerspectiveCamera(run, Vec3(0, 3, -10), Vec3(0, 0, 0));
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        DrawBackground(run, context, back);
        context.ApplyWorld(Matrix());
        DrawSprite(context, Vec3(-2, 1, 0), disc, 8, 8, RenderModeSprite2D, Argb(255, 255, 255, 255), 0.0f);
        DrawSprite(context, Vec3(-6.2f, 0, 0), disc, 10, 10, RenderModeSprite2D, Argb(255, 255, 255, 255), 0.0f);
        DrawSprite(context, Vec3(0, 2.5f, 0), checker, 10, 5, RenderModeSprite2D, Argb(255, 255, 255, 255), 0.7853982f);
        DrawSprite(context, Vec3(2, 1, 0), disc, 6, 6, RenderModeSprite2D, Argb(255, 255, 120, 40), 0.0f);
        // Behind the eye: not drawn.
        DrawSprite(context, Vec3(0, 3, -20), disc, 30, 30, RenderModeSprite2D, Argb(255, 255, 0, 0), 0.0f);
        run.device.SetRenderMode(RenderModeSprite3D);
        DrawBillboard(context, Vec3(-1.5f, -1, 2), checker, 1.0f, 0.0f, 1.0f);
        run.device.SetRenderMode(RenderModeSprite3D);
        DrawBillboard(context, Vec3(1.5f, -1, 2), checker, 1.0f, 0.5f, 0.5f);
        DrawScreenImage(checker, ScreenRect(0, 0, 32, 16), ScreenRect(88, 70, 120, 86), RenderModeSprite2D,
                        Argb(255, 255, 255, 255));
        const MeshVertex fan[4] = {
            MeshVertex(Vec3(-4, -2, 0), Vec3(0, 0, -1), 0, 1), MeshVertex(Vec3(-4, 0, 0), Vec3(0, 0, -1), 0, 0),
            MeshVertex(Vec3(-2, 0, 0), Vec3(0, 0, -1), 1, 0), MeshVertex(Vec3(-2, -2, 0), Vec3(0, 0, -1), 1, 1)};
        DrawTexturedFan(fan, 4, checker, RenderModeText);
    });
}

// What the drawing functions need of the application for labels: its font
// cache, for the length of one scene.
class SceneDrawHost : public DrawHost
{
public:
    SceneDrawHost() : previous(Install(this)) {}
    ~SceneDrawHost() override { Install(previous); }
    FontCache* GetFontCache() override { return &cache; }

private:
    DrawHost* previous;
    FontCache cache;
};

// Labels from the font cache (plain, on a box, turned along an edge, the edge
// lengths of an outline) and a line of the overlay font (the frame rate).
Image32 DrawingLabels(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 60, 80, 60), Argb(255, 75, 100, 75));
    const Camera camera = PerspectiveCamera(run, Vec3(0, 9, -6), Vec3(0, 0, 0));
    SceneDrawHost host;
    return run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        DrawBackground(run, context, back);
        context.ApplyWorld(Matrix());
        const Vec3List outline{{-3, 0, -1}, {3, 0, -1}, {3, 0, 2}, {-3, 0, 2}};
        Polyline line;
        line.Build(outline, Matrix(), true);
        line.Draw(context, Argb(255, 255, 255, 0));
        DrawEdgeLengths(context, outline, Matrix(), true, false);
        DrawScreenLabel(ScreenPoint(30, 12), "Label", Argb(255, 255, 255, 255), FontCache::kLargeFont);
        // Without a background box: the devices draw untextured screen quads differently.
        DrawScreenTextBox("Box", ScreenPoint(100, 14), Argb(255, 255, 255, 255), 0);
        DrawRotatedLabel(context, "turned", ScreenPoint(20, 90), ScreenPoint(60, 60), Argb(255, 255, 200, 80));
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f fps", 59.94);
        run.device.AddOverlayText(ScreenPoint(70, 80), rate, Argb(255, 255, 255, 255));
    });
}

// The bundled data folder for the length of a scene, when the runner made no
// data file system of its own (the software runner and brellow-scenes do not;
// the hardware runner does, for its effects). A current folder without the
// data moves to the source tree's while the scene runs.
class BundledData
{
public:
    BundledData()
    {
        if (DataFileSystem::Get())
            return;
        previousHome = HomeFolder();
        previousFolder = CurrentFolder();
        files = std::make_unique<DataFileSystem>([] { return std::string(BRELLOW_SOURCE_DIR) + "/"; });
    }
    ~BundledData()
    {
        if (!files)
            return;
        files.reset();
        SetCurrentFolder(previousFolder);
        SetHomeFolder(previousHome);
    }
    BundledData(const BundledData&) = delete;
    BundledData& operator=(const BundledData&) = delete;

private:
    std::string previousHome;
    std::string previousFolder;
    std::unique_ptr<DataFileSystem> files;
};

// The bundled sky of a time of day as the program shows it: a private copy of
// the sky model (a cube seen from inside) in the sky render mode, its
// "morning_" pictures swapped for the time of day's, drawn around the eye
// (the camera's turn without its position) at the default terrain size. The
// view looks a little upwards across an edge of the cube, so that three faces
// (two walls and the top) and the horizon show.
Image32 SkyOfTimeOfDay(SceneRun& run, const char* timeOfDay)
{
    BundledData data;
    Model* sky = Resources::GetModelInstance("data\\skybox\\skybox.ism", std::string("scene_sky_") + timeOfDay);
    if (!sky)
        return Image32();
    sky->AddRef();
    {
        const std::string mark = "morning_";
        ModelMeshIterator meshes(*sky);
        while (Mesh* mesh = meshes.Next()) {
            mesh->Material.SetRenderMode(RenderModeSkybox);
            if (!mesh->Material.Texture)
                continue;
            std::string name = mesh->Material.Texture->GetName();
            const size_t at = name.find(mark);
            if (at == std::string::npos)
                continue;
            name.replace(at, mark.size() - 1, timeOfDay);
            AssignResource(mesh->Material.Texture, Resources::GetTexture(name));
        }
    }
    ViewMatrix turn;
    turn.LookAt(Vec3(0, 0, 0), Vec3(1.0f, 0.3f, 1.3f), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.2f, static_cast<float>(run.width) / static_cast<float>(run.height), 1.0f,
                           10000.0f);
    // The default terrain size: the sky's corners lie far inside the far plane.
    constexpr float kTerrainSize = 2688.0f;
    const Image32 picture = run.Frame(turn, projection, [&](DrawContext& context) {
        Matrix world;
        world.SetDiagonal(kTerrainSize, kTerrainSize, kTerrainSize);
        if (ModelNode* root = sky->GetRootNode())
            root->SetTransform(world);
        // The faces sample their own edge texels, as the program's sky does.
        run.device.SetTexture0Clamped(true);
        sky->Draw(context);
        run.device.SetTexture0Clamped(false);
    });
    // The copy lets go of the shared buffers first, then the model itself.
    sky->Unload();
    sky->Release();
    if (Model* shared = Resources::GetModel("data\\skybox\\skybox.ism"))
        shared->Unload();
    return picture;
}

Image32 SkyMorning(SceneRun& run)
{
    return SkyOfTimeOfDay(run, "morning");
}

Image32 SkyNoon(SceneRun& run)
{
    return SkyOfTimeOfDay(run, "noon");
}

Image32 SkyEvening(SceneRun& run)
{
    return SkyOfTimeOfDay(run, "evening");
}

// ---- The corona walk ----

// The lamp, its glow's radius in pixels, and the wall that hides it from the
// second standpoint: a slab to the left of the line from the first
// standpoint to the lamp.
const Vec3 kLamp(0.0f, 1.5f, 6.0f);
constexpr float kGlowRadius = 14.0f;
const Vec3 kWallCentre(-1.75f, 1.5f, 3.15f);
const Vec3 kWallHalf(1.25f, 1.5f, 0.15f);
const Vec3 kClearEye(2.5f, 1.5f, -4.0f);
const Vec3 kHiddenEye(-4.0f, 1.5f, -4.0f);
constexpr float kWalkStep = 1.0f / 30.0f;

// What the scene's effects ask of the document: coronas on, the walker's eye,
// and a line of sight that the wall alone can block.
class WalkHost : public EffectHost
{
public:
    WalkHost() : previous(Install(this)) {}
    ~WalkHost() override { Install(previous); }
    WalkHost(const WalkHost&) = delete;
    WalkHost& operator=(const WalkHost&) = delete;

    bool AreCoronasEnabled() const override { return true; }
    float GetLampBrightness() const override { return 1.0f; }
    bool GetViewEye(Vec3& out) const override
    {
        out = eye;
        return true;
    }
    bool IsLineClear(const Vec3& from, const Vec3& to, const ObjectHandle&) override
    {
        const Vec3 along = to - from;
        const float length = along.Length();
        if (length <= 0.0f)
            return true;
        return !IntersectRayBox(Box(kWallCentre - kWallHalf, kWallCentre + kWallHalf), from, along / length, length);
    }

    Vec3 eye = kClearEye;

private:
    EffectHost* previous;
};

std::vector<float>& WalkAlphas()
{
    static std::vector<float> alphas;
    return alphas;
}

// The walk: the frames of CoronaWalkFrame one under another, each the
// scene's frame size. Every frame is 1/30 s after the last; the glow's
// alpha of each frame is kept for CoronaWalkAlphas.
Image32 CoronaWalk(SceneRun& run)
{
    BundledData data;
    WalkHost host;
    std::vector<float>& alphas = WalkAlphas();
    alphas.assign(kCoronaWalkFrameCount, 0.0f);
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 25, 30, 50), Argb(255, 35, 40, 65));
    Texture* bricks = MakeChecker(run, "scene_wall", Argb(255, 150, 90, 70), Argb(255, 120, 70, 55), 16);
    const CubeMesh wallBox = MakeBox(kWallCentre, kWallHalf);
    GfxVertexBuffer* vertices = run.MakeVertexBuffer(
        wallBox.vertices.data(), static_cast<uint32_t>(wallBox.vertices.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* indices = run.MakeIndexBuffer(wallBox.indices);
    Material wallMaterial(Color4(1, 1, 1, 1), bricks, RenderModeModel, 0, 0);

    const float runningTime = FrameClock::GetRunningTime();
    const float timeStep = FrameClock::GetTimeStep();
    FrameClock::SetRunningTime(20.0f);
    Image32 strip(run.width, run.height * kCoronaWalkFrameCount);
    {
        Corona glow("data\\ui\\corona_garden_point.bmp", kLamp, Vec3(0.0f, 0.0f, -1.0f), 0.0f, 0.0f, kGlowRadius,
                    Corona::kUnlimited, Vec3(1.0f, 0.9f, 0.7f), ObjectHandle());
        const auto step = [&] {
            FrameClock::SetTimeStep(kWalkStep);
            FrameClock::SetRunningTime(FrameClock::GetRunningTime() + kWalkStep);
            glow.Update();
        };
        const auto frame = [&](int index, bool withGlow) {
            Camera camera = PerspectiveCamera(run, host.eye, kLamp);
            const Image32 picture = run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
                DrawBackground(run, context, back);
                DrawCube(context, wallMaterial, vertices, indices, Matrix());
                if (withGlow)
                    glow.Draw(context);
            });
            alphas[static_cast<size_t>(index)] = withGlow ? glow.alpha : 0.0f;
            if (picture.Width() != run.width || picture.Height() != run.height)
                return;
            for (uint32_t y = 0; y < run.height; ++y)
                for (uint32_t x = 0; x < run.width; ++x)
                    strip.At(x, static_cast<uint32_t>(index) * run.height + y) = picture.At(x, y);
        };
        // In the open: the glow fades in over a few frames and stays.
        for (int i = 0; i < 6; ++i)
            step();
        frame(CoronaWalkClearWithout, false);
        frame(CoronaWalkClear, true);
        // One long step to the left puts the wall between the eye and the lamp.
        host.eye = kHiddenEye;
        for (int index = CoronaWalkHidden1; index <= CoronaWalkHidden4; ++index) {
            step();
            frame(index, true);
        }
        frame(CoronaWalkHiddenWithout, false);
    }
    FrameClock::SetRunningTime(runningTime);
    FrameClock::SetTimeStep(timeStep);
    return strip;
}

// A soft round drop of the colour, its alpha falling off from the middle to nothing at the edge, 16 x 16.
Texture* MakeDrop(SceneRun& run, const char* name, uint32_t r, uint32_t g, uint32_t b)
{
    return run.MakeTexture(name, 16, 16, 1, D3DFMT_A8R8G8B8, [=](uint32_t, uint32_t x, uint32_t y) {
        const float dx = static_cast<float>(x) - 7.5f;
        const float dy = static_cast<float>(y) - 7.5f;
        const float k = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / 8.0f);
        return Argb(static_cast<uint32_t>(255.0f * k), r, g, b);
    });
}

// Overlapping translucent billboards, turned and faded, in runs of two textures; a wall in front of the lower ones.
// Frame 0 draws them one by one, frame 1 through a batch, frame 2 leaves them out; the frames lie one under the
// other.
Image32 BillboardBatchFrames(SceneRun& run)
{
    Texture* back = MakeChecker(run, "scene_back", Argb(255, 40, 40, 60), Argb(255, 55, 55, 80));
    Texture* blue = MakeDrop(run, "scene_drop_blue", 120, 170, 255);
    Texture* white = MakeDrop(run, "scene_drop_white", 250, 250, 250);
    Texture* bricks = MakeChecker(run, "scene_wall", Argb(255, 150, 90, 70), Argb(255, 120, 70, 55), 16);
    const CubeMesh wallBox = MakeBox(Vec3(0.0f, -2.2f, -1.0f), Vec3(3.0f, 1.0f, 0.2f));
    GfxVertexBuffer* vertices = run.MakeVertexBuffer(
        wallBox.vertices.data(), static_cast<uint32_t>(wallBox.vertices.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* indices = run.MakeIndexBuffer(wallBox.indices);
    Material wallMaterial(Color4(1, 1, 1, 1), bricks, RenderModeModel, 0, 0);
    const Camera camera = PerspectiveCamera(run, Vec3(0, 1, -10), Vec3(0, 0, 0));
    Image32 strip(run.width, run.height * 3);
    BillboardBatch batch;
    for (uint32_t index = 0; index < 3; ++index) {
        const Image32 picture = run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
            DrawBackground(run, context, back);
            DrawCube(context, wallMaterial, vertices, indices, Matrix());
            if (index == 2)
                return;
            run.device.SetRenderMode(RenderModeSprite3D);
            if (index == 1)
                batch.Begin(context);
            for (int i = 0; i < 60; ++i) {
                const float t = static_cast<float>(i);
                const Vec3 at(std::sin(t * 1.7f) * 3.2f, std::cos(t * 0.9f) * 2.6f, std::sin(t * 0.37f) * 1.5f);
                const float half = 0.4f + 0.05f * static_cast<float>(i % 9);
                const float alpha = 0.35f + 0.01f * static_cast<float>(i);
                Texture* texture = (i / 7) % 2 ? white : blue;
                if (index == 1)
                    batch.Add(at, texture, half, t * 0.4f, alpha);
                else
                    DrawBillboard(context, at, texture, half, t * 0.4f, alpha);
            }
            batch.Flush();
        });
        if (picture.Width() != run.width || picture.Height() != run.height)
            continue;
        for (uint32_t y = 0; y < run.height; ++y)
            for (uint32_t x = 0; x < run.width; ++x)
                strip.At(x, index * run.height + y) = picture.At(x, y);
    }
    return strip;
}

} // namespace

// A photograph of a site behind the design, as the scene draws its background picture: a unit quad in the
// background picture's mode, scaled to the picture's aspect and 100 units high where 100 units fill the camera's
// field of view, placed through the camera's camera-to-world matrix. It is drawn first and without depth, so the
// cubes stand in front of it though the far one lies beyond its plane; the device clears to black under it.
Image32 BackPictureScene(SceneRun& run)
{
    // Sky fading to the horizon over a field of coarse squares; one level, so no device filters between levels.
    Texture* photo =
        run.MakeTexture("scene_site_photo", 64, 64, 1, D3DFMT_A8R8G8B8, [](uint32_t, uint32_t x, uint32_t y) {
            if (y < 28)
                return Argb(255, 90 + y * 3, 140 + y * 2, 220);
            const uint32_t shade = ((x / 16 + y / 12) & 1u) ? 20u : 0u;
            return Argb(255, 70 + shade + (y - 28) * 2, 120 + shade, 40 + shade);
        });
    Texture* checker = MakeChecker(run, "scene_checker", Argb(255, 230, 200, 60), Argb(255, 40, 90, 170), 16);
    const MeshVertex corners[4] = {
        MeshVertex(Vec3(-0.5f, 0.5f, 0.0f), Vec3(0, 0, -1), 0.0f, 0.0f),
        MeshVertex(Vec3(0.5f, 0.5f, 0.0f), Vec3(0, 0, -1), 1.0f, 0.0f),
        MeshVertex(Vec3(0.5f, -0.5f, 0.0f), Vec3(0, 0, -1), 1.0f, 1.0f),
        MeshVertex(Vec3(-0.5f, -0.5f, 0.0f), Vec3(0, 0, -1), 0.0f, 1.0f),
    };
    GfxVertexBuffer* quad = run.MakeVertexBuffer(corners, sizeof(corners));
    GfxIndexBuffer* quadIndices = run.MakeIndexBuffer({0, 1, 2, 0, 2, 3});
    const CubeMesh cube = MakeCube(1.0f);
    GfxVertexBuffer* vertices =
        run.MakeVertexBuffer(cube.vertices.data(), static_cast<uint32_t>(cube.vertices.size() * sizeof(MeshVertex)));
    GfxIndexBuffer* indices = run.MakeIndexBuffer(cube.indices);
    Material picture(Color4(1, 1, 1, 1), photo, RenderModeBackPicture, 0, 0);
    Material solid(Color4(1, 1, 1, 1), checker, RenderModeModel, 0, 0);

    const float fov = 0.9f;
    const float aspect = static_cast<float>(run.width) / static_cast<float>(run.height);
    Camera camera;
    camera.view.LookAt(Vec3(0, 12, 0), Vec3(0, 12 - std::sin(0.08f), std::cos(0.08f)), Vec3(0, 1, 0));
    Matrix::SetPerspective(camera.projection, fov, aspect, 6.0f, 30000.0f);
    Matrix scale;
    scale.SetDiagonal(aspect * 100.0f, 100.0f, 1.0f);
    Matrix distance;
    distance.SetTranslationXYZ(0.0f, 0.0f, 50.0f / std::tan(fov / 2.0f));
    const Matrix quadWorld = scale * distance * camera.view.inverse;

    run.device.BackPictureEnabled = true;
    Image32 frame = run.Frame(camera.view, camera.projection, [&](DrawContext& context) {
        context.PushTransform(quadWorld, true);
        context.DrawMesh(picture, quad, quadIndices, 4, 2, nullptr, nullptr);
        context.PopTransform();
        // One cube well in front of the picture's plane, one far beyond it: both stand in front of the picture.
        for (const auto& [size, yaw, position] :
             {std::tuple(5.0f, 0.6f, Vec3(-12.0f, 6.0f, 50.0f)), std::tuple(14.0f, 0.3f, Vec3(40.0f, 8.0f, 160.0f))}) {
            Matrix placement;
            placement.SetDiagonal(size, size, size);
            placement = placement * Placement(yaw, 0.2f, position);
            DrawCube(context, solid, vertices, indices, placement);
        }
    });
    run.device.BackPictureEnabled = false;
    return frame;
}

const DeviceScene& CoronaWalkScene()
{
    static const DeviceScene scene = {"corona-walk", 128, 96, CoronaWalk};
    return scene;
}

const DeviceScene& BillboardBatchScene()
{
    static const DeviceScene scene = {"billboard-batch", 128, 96, BillboardBatchFrames};
    return scene;
}

const std::vector<float>& CoronaWalkAlphas()
{
    return WalkAlphas();
}

const std::vector<DeviceScene>& DeviceScenes()
{
    static const std::vector<DeviceScene> scenes = {
        {"textured-mesh", 128, 96, TexturedMesh},
        {"alpha-blending", 128, 96, AlphaBlending},
        {"render-modes", 140, 100, RenderModes},
        {"lines", 128, 96, Lines},
        {"sprites-and-fans", 128, 96, SpritesAndFans},
        {"near-clip", 128, 96, NearClip},
        {"capture", 128, 96, Capture},
        {"render-to-image", 64, 48, RenderToImageScene},
        {"model", 128, 96, ModelScene},
        {"overlay-text", 128, 96, OverlayText},
        {"drawing-lines", 128, 96, DrawingLines},
        {"drawing-sprites", 128, 96, DrawingSprites},
        {"drawing-labels", 128, 96, DrawingLabels},
        {"back-picture", 128, 96, BackPictureScene},
        {"sky-morning", 128, 96, SkyMorning},
        {"sky-noon", 128, 96, SkyNoon},
        {"sky-evening", 128, 96, SkyEvening},
        {"lightmapped-model", 128, 96, LightmappedModel},
    };
    return scenes;
}
