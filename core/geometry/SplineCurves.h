#pragma once

#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

// Smoothed curves: dense point lists made from a few control points (outlines of paths, streams,
// borders, hedges and tool previews), optionally laid onto the ground. Every operation empties its
// outputs first. Ground modes are those of GroundHeightHost: 0 keeps the curve's heights, 1 to 3
// take each generated point's height from the ground below it. Tensions run from 0 (a Catmull-Rom
// curve) to 1 (a zero tangent: a sharp corner at that point).
//
// A control polygon with a point that is not a finite number gives no points at all, so that a
// broken outline is simply not drawn.

// The point at parameter s (0 to 1) of the cubic Hermite segment from p1 to p2, with the tangents
// 0.5 (1 - tension1) (p2 - p0) at p1 and 0.5 (1 - tension2) (p3 - p1) at p2.
void CardinalSplinePoint(Vec3& out, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float s,
                         float tension1, float tension2);

// A cardinal spline through the points: steps points per segment (both of its ends included, so
// the end of one segment and the start of the next both appear), n segments when closed and n - 1
// when open (the end points repeat as their own neighbours). tensions, when given, holds one value
// per point; on an open curve the first and the last end are then sharp (tension 1). Without
// tensions every tension is 0. transform, when given, takes each control point (with the division
// by w) before the curve is made. steps of 1 gives the segment starts only; steps <= 0 nothing.
void SplinePolyline(const Vec3List& points, const float* tensions, Vec3List& out, bool closed, const Matrix* transform,
                    int groundMode, int steps);

// The points per segment for a curve of `segments` segments: `steps`, unless that would give more than `budget`
// points, when a segment gets as many as fit (never fewer than 2, its ends). Outlines of thousands of points have
// segments far shorter than the steps would show; ordinary ones keep every step.
int StepsWithinBudget(int segments, int steps, int budget);

// A horizontal circular arc smoothed like SplinePolyline: sixteen control points from startAngle
// on, angle 0 along +x turning towards -z. A sweep of a full turn (within 0.000001) makes a closed
// circle of 16 evenly spaced points; any other sweep an open arc that ends exactly at endAngle.
// shortestTurn sweeps the shorter way (at most half a turn either way).
void SplineArc(const Vec3& centre, Vec3List& out, float startAngle, float endAngle, float radius, int groundMode,
               int steps, bool shortestTurn);

// The two edges of a band of varying full width around the centre line, with mitred joints (a
// mitre reaches at most four half-widths), each smoothed with `steps` points per segment. With the
// centre line running along +x, the first edge lies on its +z side. tensions are used when they
// hold one value per point (an empty list means none); a missing width counts as 0.
void SplineBandEdges(Vec3List& outFirst, Vec3List& outSecond, const Vec3List& centreLine,
                     const std::vector<float>& tensions, const std::vector<float>& widths, bool closed,
                     const Matrix* transform, int groundMode, int steps = 32);
