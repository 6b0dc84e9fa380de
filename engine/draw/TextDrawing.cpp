/*
 * Draws text in two ways: as a line of the device's overlay font, or as a quad textured with a
 * whole text from the font cache. The labels differ only in font, centre, angle and background and
 * meet in DrawTextQuad. DrawEdgeLengths measures each edge in the world, projects a short piece
 * around its middle and passes the two screen points to DrawRotatedLabel, which finds the angle.
 * The rendering-to-image test sits in the upright text functions, so rotated labels and edge
 * lengths are drawn into images as well.
 */
#include "engine/draw/TextDrawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/base/DirectXErrorLog.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/Color4.h"
#include "core/math/MathUtil.h"
#include "core/text/Units.h"
#include "engine/device/Device.h"
#include "engine/device/ScreenFont.h"
#include "engine/draw/DrawHost.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "engine/text/FontCache.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

bool IsFinite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The corner offsets of a quad of the half sizes, in the order top-left, top-right, bottom-right,
// bottom-left, turned by the angle (screen y runs down, so a positive angle turns clockwise).
void QuadCorners(float halfWidth, float halfHeight, float angle, float outX[4], float outY[4])
{
    const float dx[4] = {-halfWidth, halfWidth, halfWidth, -halfWidth};
    const float dy[4] = {-halfHeight, -halfHeight, halfHeight, halfHeight};
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        outX[i] = angle != 0.0f ? dx[i] * c - dy[i] * s : dx[i];
        outY[i] = angle != 0.0f ? dx[i] * s + dy[i] * c : dy[i];
    }
}

// The label quad: the text's texture from the font cache, the text's extent enlarged by one pixel
// each way (no larger than the texture, so that an over-long text is cut, not stretched), centred
// and turned. A background colour other than 0 first draws an untextured box a quarter of the
// half height larger.
void DrawTextQuad(std::string_view text, int32_t font, float centreX, float centreY, uint32_t color, float angle,
                  uint32_t background)
{
    Device* device = CurrentDevice;
    FontCache* cache = DrawHost::Get().GetFontCache();
    if (!device || !cache || !std::isfinite(centreX) || !std::isfinite(centreY))
        return;
    TextExtent extent;
    // The cache also fills in the extent of the text, which can be smaller than the texture or,
    // for a long text, larger.
    Texture* texture = cache->TextTexture(text, font, extent);
    if (!texture)
        return;
    texture->Use();
    const float textureWidth = texture->GetWidth();
    const float textureHeight = texture->GetHeight();
    if (textureWidth <= 0.0f || textureHeight <= 0.0f)
        return;
    // A text 40 wide in a texture 64 wide gives a quad of 41 pixels with u up to 41/64. One 80
    // wide is held at 64 with u up to 1, so one texel stays one pixel in both cases.
    const float width = std::min(static_cast<float>(extent.width + 1), textureWidth);
    const float height = std::min(static_cast<float>(extent.height + 1), textureHeight);
    const float halfWidth = width / 2.0f;
    const float halfHeight = height / 2.0f;

    float x[4], y[4];
    if (background != 0) {
        // The margin comes from the height alone and is the same on all sides: a half height of 8
        // adds 2 pixels left, right, above and below.
        const float margin = 0.25f * halfHeight;
        QuadCorners(halfWidth + margin, halfHeight + margin, angle, x, y);
        ScreenVertex box[4];
        for (int i = 0; i < 4; ++i)
            box[i] = ScreenVertex{centreX + x[i], centreY + y[i], 1.0f, 1.0f, background, 0.0f, 0.0f};
        Material material(Color4(background), nullptr, RenderModeSprite2D, 0, 0);
        device->SetMaterial(material);
        device->SetRenderMode(RenderModeSprite2D);
        device->SetTexture0(nullptr);
        // Drawn before the text quad so that the text lies on top of the box.
        device->DrawFanScreen(box, 4);
    }

    const float u1 = width / textureWidth;
    const float v1 = height / textureHeight;
    const float u[4] = {0.0f, u1, u1, 0.0f};
    const float v[4] = {0.0f, 0.0f, v1, v1};
    QuadCorners(halfWidth, halfHeight, angle, x, y);
    ScreenVertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = ScreenVertex{centreX + x[i], centreY + y[i], 1.0f, 1.0f, color, u[i], v[i]};
    // Mode and texture are set again because the box, when there is one, has left the device
    // without a texture.
    device->SetRenderMode(RenderModeSprite2D);
    device->SetTexture0(texture);
    device->DrawFanScreen(quad, 4);
}

ScreenPoint ToScreenPoint(const Vec2& p)
{
    // Projected points can lie far off the screen, and a plain cast of a float outside the int
    // range is undefined.
    return ScreenPoint(SaturateToInt32(p.x), SaturateToInt32(p.y));
}

} // namespace

void DrawScreenText(std::string_view text, const ScreenPoint& point, uint32_t color)
{
    Device* device = CurrentDevice;
    if (!device || device->IsRenderingToImage() || !device->OverlayFont)
        return;
    // A string_view need not end in a zero, which the font's C string does, hence the copy. A zero
    // inside the text ends the line there.
    const std::string line(text);
    const GfxResult result = device->OverlayFont->DrawText(line.c_str(), point.x, point.y, color);
    if (GfxFailed(result))
        LogDirectXError(result);
}

void DrawScreenLabel(const ScreenPoint& point, std::string_view text, uint32_t color, int32_t font)
{
    if (!CurrentDevice || CurrentDevice->IsRenderingToImage())
        return;
    DrawTextQuad(text, font, static_cast<float>(point.x), static_cast<float>(point.y), color, 0.0f, 0);
}

void DrawScreenTextBox(std::string_view text, const ScreenPoint& point, uint32_t textColor, uint32_t backgroundColor)
{
    if (!CurrentDevice || CurrentDevice->IsRenderingToImage())
        return;
    DrawTextQuad(text, FontCache::kSmallFont, static_cast<float>(point.x), static_cast<float>(point.y), textColor, 0.0f,
                 backgroundColor);
}

void DrawRotatedLabel(DrawContext&, std::string_view text, const ScreenPoint& a, const ScreenPoint& b, uint32_t color)
{
    // Each coordinate becomes a float before the subtraction, because the int difference of two
    // far-off points could overflow.
    const float dx = static_cast<float>(b.x) - static_cast<float>(a.x);
    const float dy = static_cast<float>(b.y) - static_cast<float>(a.y);
    // The heading of the screen direction taken as a ground direction; turning the text's +x by it
    // (the ground turn, in screen terms the negated angle) lays the text along a -> b.
    float angle = WrapAngle2Pi(DirectionYaw(Vec3(dx, 0.0f, dy)));
    // A full turn counts as 0, so that the test below sees angles from 0 up to but not including a
    // full turn.
    if (angle >= kTwoPi)
        angle -= kTwoPi;
    // With b straight to the left of a the heading is half a turn; taking off kPi leaves 0, and
    // the text reads from left to right about the same centre.
    if (angle > kHalfPi && angle < 3.0f * kHalfPi)
        angle -= kPi;
    const float centreX = (static_cast<float>(a.x) + static_cast<float>(b.x)) * 0.5f;
    const float centreY = (static_cast<float>(a.y) + static_cast<float>(b.y)) * 0.5f;
    DrawTextQuad(text, FontCache::kLargeFont, centreX, centreY, color, -angle, 0);
}

void DrawEdgeLengths(DrawContext& context, const Vec3List& points, const Matrix& world, bool closed, bool flat)
{
    const int n = points.Size();
    if (n < 2)
        return;
    // Two copies with matching indices: the untransformed points place the labels, the world
    // points give the lengths.
    Vec3List local = points;
    Vec3List inWorld = points;
    world.TransformPoints(inWorld.Data(), n);
    const Matrix localToScreen = world * context.view * context.projection;
    // Only the measured copy is flattened, so the labels stay on the real edges. An edge 3 across,
    // 4 along and 12 up measures 13, or 5 when flat.
    if (flat)
        for (Vec3& p : inWorld)
            p.y = 0.0f;
    // Both lists are reversed together, otherwise an index would name different points in the two.
    if (closed && PolygonNormalOfList(local).y < 0.0f) {
        std::reverse(local.begin(), local.end());
        std::reverse(inWorld.begin(), inWorld.end());
    }
    const int edges = closed ? n : n - 1;
    for (int e = 0; e < edges; ++e) {
        // Closed outlines start with the closing edge.
        const int ia = closed ? (e == 0 ? n - 1 : e - 1) : e;
        const int ib = closed ? (e == 0 ? 0 : e) : e + 1;
        const Vec3& a = local[ia];
        const Vec3& b = local[ib];
        if (!IsFinite(a) || !IsFinite(b) || !IsFinite(inWorld[ia]) || !IsFinite(inWorld[ib]))
            continue;
        Vec3 d = b - a;
        d.NormalizeVec3();
        const Vec3 middle = (a + b) * 0.5f;
        Vec2 screenA, screenB;
        // The points one unit either side of the middle stand in for the ends. They give the
        // direction on the screen and keep the label at the edge's middle under perspective. Only
        // they are tested against the near and far planes, so a long edge can pass behind the eye
        // and still be labelled.
        const int codeA = ProjectToScreen(world, context.view, context.projection, localToScreen, middle - d, screenA,
                                          context.viewport);
        const int codeB = ProjectToScreen(world, context.view, context.projection, localToScreen, middle + d, screenB,
                                          context.viewport);
        if ((codeA | codeB) & (kClipNear | kClipFar))
            continue;
        const float length = (inWorld[ib] - inWorld[ia]).Length();
        const std::string label = FormatValue(UnitKind::Length, length, 0);
        DrawRotatedLabel(context, label, ToScreenPoint(screenA), ToScreenPoint(screenB), kWhite);
    }
}
