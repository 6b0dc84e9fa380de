/*
 * Turns positions and rectangles into four-cornered fans and sends them to the current device at
 * once, or gathers them first in a BillboardBatch. Sprites are projected to pixels and built
 * there, while billboards are built in the camera's space and carried back to the world by the
 * inverted view matrix. That inverse comes from one cache shared by the single and the batched
 * billboards. A batch runs from Begin through its Adds to Flush, and what is still gathered at the
 * next Begin is dropped undrawn.
 */
#include "engine/draw/SpriteDrawing.h"

#include <cmath>
#include <cstring>

#include "core/geometry/GeometricQueries.h"
#include "core/math/Color4.h"
#include "core/math/Matrix.h"
#include "engine/device/Device.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"

namespace {

bool IsFinite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The inverse of a camera matrix (false when it has none), kept for the next
// question about the same camera: a spray asks it for each of its particles.
bool InvertCamera(const Matrix& view, Matrix& inverse)
{
    // One camera is remembered for all callers, without a lock, so calls must not overlap on
    // different threads. The bytes are compared, so a changed bit means a new inversion. A failed
    // inversion is remembered too; the caller must then leave the matrix it got alone.
    static Matrix lastView;
    static Matrix lastInverse;
    static bool lastInvertible = false;
    static bool known = false;
    if (!known || std::memcmp(&lastView, &view, sizeof(Matrix)) != 0) {
        lastView = view;
        lastInverse = view;
        lastInvertible = lastInverse.TryInvert();
        known = true;
    }
    inverse = lastInverse;
    return lastInvertible;
}

// The four corners of a screen quad around the centre, turned about it by the angle.
// A quad's corner offset turned by the angle (whose cosine and sine are given) about the quad's centre.
void TurnCorner(float& px, float& py, float angle, float c, float s)
{
    // An angle of 0 leaves the corner exactly as it was.
    if (angle == 0.0f)
        return;
    // The new x waits in a local because the next line still needs the old one.
    const float rx = px * c - py * s;
    py = px * s + py * c;
    px = rx;
}

// The corners of a billboard around the centre (in the camera's space), turned by the angle, back in the world,
// white with the alpha; u and v run over the texture from the top-left corner.
void BillboardCorners(ColorUVVertex quad[4], const Matrix& toWorld, const Vec3& centre, float halfSize, float angle,
                      float alpha)
{
    // The camera's y runs up, so the top corners have the positive offset; in ScreenQuad, where y
    // runs down, they have the negative one. A positive angle turns +x towards +y in both, which
    // is the opposite way round to the viewer.
    const float dx[4] = {-halfSize, halfSize, halfSize, -halfSize};
    const float dy[4] = {halfSize, halfSize, -halfSize, -halfSize};
    const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const uint32_t color = Color4(1.0f, 1.0f, 1.0f, alpha).Float4ToColor();
    for (int i = 0; i < 4; ++i) {
        float px = dx[i];
        float py = dy[i];
        TurnCorner(px, py, angle, c, s);
        // The offsets are added in the camera's space, at the depth of the centre, so the quad
        // stays parallel to the picture plane whichever way the camera looks.
        const Vec3 world = Vec3(centre.x + px, centre.y + py, centre.z).TransformCoord(toWorld);
        quad[i] = ColorUVVertex{world.x, world.y, world.z, color, u[i], v[i]};
    }
}

void ScreenQuad(ScreenVertex quad[4], float x, float y, float halfWidth, float halfHeight, uint32_t color, float u1,
                float v1, float angle)
{
    const float dx[4] = {-halfWidth, halfWidth, halfWidth, -halfWidth};
    const float dy[4] = {-halfHeight, -halfHeight, halfHeight, halfHeight};
    const float u[4] = {0.0f, u1, u1, 0.0f};
    const float v[4] = {0.0f, 0.0f, v1, v1};
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        float px = dx[i];
        float py = dy[i];
        TurnCorner(px, py, angle, c, s);
        quad[i] = ScreenVertex{x + px, y + py, 1.0f, 1.0f, color, u[i], v[i]};
    }
}

} // namespace

void DrawTexturedFan(const MeshVertex* vertices, int count, Texture* texture, int32_t renderMode)
{
    Device* device = CurrentDevice;
    // Fewer than three vertices make no triangle, and the test also keeps a negative count from
    // becoming a huge unsigned one below.
    if (!device || !vertices || count < 3)
        return;
    Material material(Color4(1.0f, 1.0f, 1.0f, 1.0f), texture, renderMode, 0, 0);
    device->SetMaterial(material);
    device->SetRenderMode(renderMode);
    device->DrawFan(vertices, static_cast<uint32_t>(count));
}

void DrawSprite(DrawContext& context, const Vec3& position, Texture* texture, float halfWidth, float halfHeight,
                int32_t renderMode, uint32_t color, float angle)
{
    Device* device = CurrentDevice;
    if (!device || !IsFinite(position))
        return;
    Vec2 screen;
    const int outcode = ProjectToScreen(context.world, context.view, context.projection, context.worldViewProj,
                                        position, screen, context.viewport);
    // The depth test comes first: a point outside the near or far plane is dropped however large
    // its sprite is.
    if (outcode & (kClipNear | kClipFar))
        return;
    // A finite position can still project to a value that is not finite, which would spoil all
    // four corners.
    if (!std::isfinite(screen.x) || !std::isfinite(screen.y))
        return;
    // The outcode judges the centre alone, so a sprite centred off the screen needs a second look.
    // With a half width of 10, a centre at x = -6 reaches to 4 and is drawn, while one at -12 ends
    // at -2 and is dropped. The viewport is asked for only in this case.
    if (outcode & (kClipLeft | kClipRight | kClipTop | kClipBottom)) {
        GfxRect back{};
        device->GetViewportRect(back);
        const float width = static_cast<float>(back.right - back.left);
        const float height = static_cast<float>(back.bottom - back.top);
        // The half width serves for both directions.
        const bool reachesBack = ((outcode & kClipLeft) && screen.x + halfWidth > 0.0f) ||
                                 ((outcode & kClipRight) && screen.x - halfWidth < width) ||
                                 ((outcode & kClipTop) && screen.y + halfWidth > 0.0f) ||
                                 ((outcode & kClipBottom) && screen.y - halfWidth < height);
        if (!reachesBack)
            return;
    }
    ScreenVertex quad[4];
    ScreenQuad(quad, screen.x, screen.y, halfWidth, halfHeight, color, 1.0f, 1.0f, angle);
    device->SetTexture0(texture);
    device->SetRenderMode(renderMode);
    device->DrawFanScreen(quad, 4);
}

void DrawBillboard(DrawContext& context, const Vec3& position, Texture* texture, float halfSize, float angle,
                   float alpha)
{
    Device* device = CurrentDevice;
    if (!device || !IsFinite(position))
        return;
    Matrix toWorld;
    // Without an inverse the corners cannot be brought back to the world, so nothing is drawn.
    if (!InvertCamera(context.view, toWorld))
        return;
    ColorUVVertex quad[4];
    BillboardCorners(quad, toWorld, position.TransformCoord(context.view), halfSize, angle, alpha);
    device->SetTexture0(texture);
    device->DrawFanColorUV(quad, 4);
}

bool BillboardBatch::Begin(const DrawContext& context)
{
    vertices.clear();
    indices.clear();
    texture = nullptr;
    // The batch keeps its own copy of the view, so that Add moves positions with the same camera
    // that toWorld inverts, even if the context's view changes before Flush.
    view = context.view;
    ready = InvertCamera(view, toWorld);
    return ready;
}

void BillboardBatch::Add(const Vec3& position, Texture* quadTexture, float halfSize, float angle, float alpha)
{
    if (!ready || !IsFinite(position))
        return;
    // Must run before the texture is replaced, since Flush draws with the stored one. The limit is
    // a multiple of 4: a full batch holds 16383 quads and its highest index is 65531, which fits
    // 16 bits.
    if (!vertices.empty() && (quadTexture != texture || vertices.size() + 4 > kMaxVertices))
        Flush();
    // Only the pointer is kept, so the texture has to live until the Flush that draws it.
    texture = quadTexture;
    const auto first = static_cast<uint16_t>(vertices.size());
    // The room is made before the address is taken, because growing the vector can move its
    // storage.
    vertices.resize(vertices.size() + 4);
    BillboardCorners(&vertices[first], toWorld, position.TransformCoord(view), halfSize, angle, alpha);
    // The fan's two triangles as DrawFanColorUV makes them.
    const uint16_t quad[6] = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                              first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)};
    indices.insert(indices.end(), quad, quad + 6);
}

void BillboardBatch::Flush()
{
    Device* device = CurrentDevice;
    // Without a device the gathered billboards are dropped rather than kept. Camera and texture
    // stay as they are, so more can be added after a Flush without a new Begin.
    if (device && !vertices.empty()) {
        device->SetTexture0(texture);
        device->DrawTrianglesColorUV(vertices.data(), static_cast<uint32_t>(vertices.size()), indices.data(),
                                     static_cast<uint32_t>(indices.size()));
    }
    vertices.clear();
    indices.clear();
}

void DrawScreenImage(Texture* texture, const ScreenRect& source, const ScreenRect& destination, int32_t renderMode,
                     uint32_t color)
{
    Device* device = CurrentDevice;
    if (!device || !texture)
        return;
    texture->Use();
    const float width = texture->GetWidth();
    const float height = texture->GetHeight();
    // The sizes are divisors below, so an empty texture ends the call here.
    if (width <= 0.0f || height <= 0.0f)
        return;
    const float u0 = static_cast<float>(source.left) / width;
    const float v0 = static_cast<float>(source.top) / height;
    const float u1 = static_cast<float>(source.right) / width;
    const float v1 = static_cast<float>(source.bottom) / height;
    // Where pixel centres lie at whole coordinates, as in Direct3D 9, the half pixel lines texels
    // up with pixels. Copying texels 0 to 32 of a 64 wide texture to pixels 100 to 132 gives edges
    // 99.5 and 131.5 with u from 0 to 0.5, so pixel 100 samples the centre of texel 0.
    const float left = static_cast<float>(destination.left) - 0.5f;
    const float top = static_cast<float>(destination.top) - 0.5f;
    const float right = static_cast<float>(destination.right) - 0.5f;
    const float bottom = static_cast<float>(destination.bottom) - 0.5f;
    const ScreenVertex quad[4] = {
        {left, top, 1.0f, 1.0f, color, u0, v0},
        {right, top, 1.0f, 1.0f, color, u1, v0},
        {right, bottom, 1.0f, 1.0f, color, u1, v1},
        {left, bottom, 1.0f, 1.0f, color, u0, v1},
    };
    device->SetTexture0(texture);
    device->SetRenderMode(renderMode);
    device->DrawFanScreen(quad, 4);
}
