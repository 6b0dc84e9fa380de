#pragma once

#include <cstdint>
#include <string_view>

#include "core/math/Matrix.h"
#include "core/math/ScreenPoint.h"
#include "core/math/Vec3List.h"

class DrawContext;

// Text drawn at once on the current device (without a device nothing is drawn): lines of the
// device's overlay font, and label quads textured from the application's font cache (DrawHost;
// without a font cache no label is drawn). A label longer than the largest text texture is cut at
// the texture's edge.

// One line of the overlay font with its top-left corner at the point; nothing while the device
// renders to an image. A failing draw is a DirectX error.
void DrawScreenText(std::string_view text, const ScreenPoint& point, uint32_t color);
// A label in the font (0 large, 1 small) centred on the point; nothing while the device renders to
// an image.
void DrawScreenLabel(const ScreenPoint& point, std::string_view text, uint32_t color, int32_t font);
// A label in the small font centred on the point, over a box of the background colour (0: no box)
// a quarter of the half height larger on every side; nothing while the device renders to an image.
void DrawScreenTextBox(std::string_view text, const ScreenPoint& point, uint32_t textColor, uint32_t backgroundColor);
// A label in the large font centred between a and b and turned along a -> b, never upside down (a
// direction pointing leftwards is turned by half a turn).
void DrawRotatedLabel(DrawContext& context, std::string_view text, const ScreenPoint& a, const ScreenPoint& b,
                      uint32_t color);
// The length of every edge of the outline (points under the world matrix; closed adds the edge
// from the last point to the first) in white beside the edge; flat measures in plan. Edges whose
// ends fall behind the eye or beyond the far plane are left out.
void DrawEdgeLengths(DrawContext& context, const Vec3List& points, const Matrix& world, bool closed, bool flat);
