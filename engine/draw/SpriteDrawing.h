#pragma once

#include <cstdint>
#include <vector>

#include "core/math/ScreenRect.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "engine/device/Device.h"

class DrawContext;
class Texture;
struct MeshVertex;

// Textured quads and fans drawn at once on the current device (without a device nothing is drawn):
// screen sprites, camera-facing billboards, parts of textures copied to the screen and textured
// fans. Screen quads use depth 1 and reciprocal w 1 and the texture coordinates (0, 0), (1, 0),
// (1, 1), (0, 1) in the order top-left, top-right, bottom-right, bottom-left.

// One fan over the vertices with a temporary white material of the texture and the render mode.
void DrawTexturedFan(const MeshVertex* vertices, int count, Texture* texture, int32_t renderMode);
// A screen-aligned quad of the half sizes (pixels) at the projected position, turned by the angle
// (radians) about its centre. Nothing behind the eye or beyond the far plane; a position off the
// screen is drawn when the half width reaches back onto the screen across a side it is outside of.
void DrawSprite(DrawContext& context, const Vec3& position, Texture* texture, float halfWidth, float halfHeight,
                int32_t renderMode, uint32_t color, float angle);
// A quad facing the camera around the position (half size in world units), turned by the angle
// about the view axis, white with the alpha. The caller sets the render mode.
void DrawBillboard(DrawContext& context, const Vec3& position, Texture* texture, float halfSize, float angle,
                   float alpha);

// Billboards as DrawBillboard draws them, gathered so that a run of them with one texture is one draw: the same
// corners, in the order they were added, so the picture is the one they give drawn one by one. A change of texture
// (or a full batch) draws what was gathered before the billboard that brings it. The caller sets the render mode
// and draws the rest with Flush before the mode changes.
class BillboardBatch
{
public:
    // Takes the context's camera for the billboards to come; false (and nothing is gathered until the next
    // Begin) when it cannot be inverted.
    bool Begin(const DrawContext& context);
    // A billboard of DrawBillboard's arguments; nothing for a position that is not finite.
    void Add(const Vec3& position, Texture* texture, float halfSize, float angle, float alpha);
    // Draws what is gathered (one draw) and empties the batch.
    void Flush();

private:
    // A draw's indices are 16 bits wide.
    static constexpr size_t kMaxVertices = 65532;

    Matrix view;
    Matrix toWorld;
    bool ready = false;
    Texture* texture = nullptr;
    std::vector<ColorUVVertex> vertices;
    std::vector<uint16_t> indices;
};
// Copies the source rectangle of the texture (texels) to the destination rectangle of the screen
// (pixels).
void DrawScreenImage(Texture* texture, const ScreenRect& source, const ScreenRect& destination, int32_t renderMode,
                     uint32_t color);
