#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Vec3List.h"

// Questions about the closed outlines of water features in the ground plane (x and z). Real outlines cross
// themselves now and then (drawn that way, or slightly through the curve between two close points); the water
// and its basin take the even-odd inside, so what is measured of them must too.

// The ground-plane area of the even-odd inside of the closed ring: where the ring crosses itself, every lobe
// counts once, whatever its winding (a shoelace sum would let crossing lobes cancel). Points that are not
// finite numbers are passed over; fewer than 3 points enclose nothing.
double EvenOddArea(const Vec3List& ring);

// Whether two edges of the closed ring that are not neighbours meet.
bool RingCrossesItself(const Vec3List& ring);

// Which points of a grid (cols x rows, row after row, from (x0, z0) in steps of dx and dz) lie in the even-odd
// inside of the closed ring, by the rule of PointInPolygon: 1 inside, 0 outside. Each row costs the ring's edges
// once, not once a point.
std::vector<uint8_t> EvenOddInsideGrid(const Vec3List& ring, float x0, float z0, float dx, float dz, int cols,
                                       int rows);
