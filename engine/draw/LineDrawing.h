#pragma once

#include <cstdint>

#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"

class DrawContext;
class GfxVertexBuffer;
struct Box;
struct LineVertex;

// Coloured lines drawn at once on the current device (nothing is queued as a render item; without
// a device nothing is drawn): strips and lists of line vertices, box wireframes, screen rectangle
// outlines, markers, arrows and debug normals. Colours are 32-bit ARGB words. Lines are drawn in
// the world matrix the device holds.

// The largest batch of line vertices one strip call draws.
constexpr int kLineStripBatch = 100;

// Nothing below 2 points, or when a point is not a finite number. Otherwise the strip goes out in
// batches of at most 100 vertices, each setting the render mode; a batch starts again at the last
// point of the one before, so the strip has no gaps.
void DrawLineStrip3D(const Vec3* points, int count, uint32_t color, int32_t renderMode);
// count >= 2: the render mode, then one line list.
void DrawLineListMode(const LineVertex* vertices, int count, int32_t renderMode);
// The 12 edges of the box as one line list (24 vertices) in the 2D line mode.
void DrawBoxWireframe(const Box& box, uint32_t color);
// The outline of a screen rectangle (left and top inclusive, right and bottom exclusive), its corners
// taken back into the world through the context; an edge that lies on the screen border is left
// out, so a rectangle covering the whole screen draws nothing.
void DrawScreenRectOutline(DrawContext& context, const ScreenRect& rect, uint32_t color);
// A flag-shaped marker from `from` towards `to` (four points, as wide as scale times the length),
// turned about its axis so that its face looks at the eye.
void DrawDirectionMarker(DrawContext& context, const Vec3& from, const Vec3& to, float scale, uint32_t color);
// An arrow lying on the ground (the ground mode of the curve builders) with its tip at `to` and its
// shaft reaching back to `from`, never shorter than 20 times scale.
void DrawSlopeArrow(DrawContext& context, const Vec3& from, const Vec3& to, float scale, uint32_t color,
                    int groundMode);
// For every vertex of a buffer of model vertices, a yellow line from the vertex along 3 times its
// normal (both through the context's world matrix) into the scene's overlay lines. A buffer that
// cannot be locked is a DirectX error.
void DrawVertexNormals(DrawContext& context, GfxVertexBuffer* vertexBuffer);
