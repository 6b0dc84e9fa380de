#pragma once

#include <vector>

#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

// Clean-up and side vectors of outlines and polylines.

// |a - b| < tolerance on every axis (strict).
bool PointsNearlyEqual(const Vec3& a, const Vec3& b, float tolerance);

// Removes repeated points and points lying within the tolerance of the straight line between
// their neighbours. Two indices walk the list, i and j = i + 1 (wrapping to the first point when
// closed): j is removed while it is within the tolerance of i on every axis or of the segment from
// i to j + 1; otherwise both move on. With `removed`, the index of every removed point at the
// moment of its removal is appended, so the list replays the removals in order. On an open list
// the first and last points always stay.
void RemoveRedundantPoints(Vec3List& points, bool closed, std::vector<int>* removed, float tolerance);

// One unit vector per point in the ground plane at right angles to the line there: a segment's
// side is (-d.z, 0, d.x) of its direction d (normalised in x and z when longer than 0.000001),
// and a point's side the normalised sum of the sides of the segments before and after it (the one
// segment at the ends of an open line, the closing segment at the ends of a closed one). With
// `lengths` and `scales`, scale[i] = lengths[i] / max(side . previous side, 1); a point without a
// length counts as length 0. A single point has side (0, 0, 0).
void PolylineSideVectors(const Vec3List& points, const std::vector<float>* lengths, Vec3List& sides,
                         std::vector<float>* scales, bool closed);
