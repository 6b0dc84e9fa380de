#pragma once

#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class DrawContext;

// Small operations on point sets: bounds, order and screen rectangles.

// out = an empty box extended by every point.
void GetPointsBounds(const Vec3List& points, Box& out);
// Reverses the order of the points in place.
void ReversePoints(Vec3List& points);
void SwapPoints(Vec3& a, Vec3& b);
// The screen rectangle of the points (stride bytes apart) under world and the context's view and
// projection, clipped to the context's viewport. Points behind the eye are skipped; points off the
// screen count with their coordinates limited to -8000..8000. False when the rectangle is empty or
// does not meet the viewport.
bool ScreenRectOfPoints(const DrawContext& context, const Matrix& world, const void* points, int count, int stride,
                        ScreenRect& out);
