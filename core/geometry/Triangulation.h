#pragma once

#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

struct Vec2;

// Ear-clipping triangulation of a planar polygon. The polygon is first cleaned of repeated and
// collinear points (tolerance 0.1) and projected onto the two axes of the normal's dominant axis;
// the triangles' corners are appended to `triangles`, three per triangle, wound clockwise in that
// projection whichever way round the polygon was given. False for fewer than 3 distinct points or
// when no ear is found within 2 * n tries (the triangles found until then stay in the output).
bool TriangulatePolygon(const Vec3List& polygon, const Vec3& normal, Vec3List& triangles);

// -1/2 * sum over i of (p[i-1].x * p[i].y - p[i-1].y * p[i].x), p[-1] being the last point:
// negative for a counterclockwise polygon.
float PolygonSignedArea(const Vec2* points, int count);

// q inside or on the triangle a, b, c (counterclockwise): all three edge cross products >= 0.
bool PointInTriangle2D(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& q);
