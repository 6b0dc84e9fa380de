#pragma once

#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"

// The band that paths and streams are made of: the closed outline around a centre line, the side
// offsets mitred at the corners (a mitre reaches at most four half-widths), smoothed by the curve
// builder with 32 samples per control segment (fewer for a path of more than 4,096 points, whose band would take
// more than 2^18 samples) and the caller's ground mode.
//
// outline: emptied, then filled; nothing more with fewer than 2 path points. sharpness and widths
// hold one value per path point (a missing value counts as 0); m, when given, takes every path
// point first; heights, when given, replace the path points' heights. With both left and right
// given, each receives (n - 1) x the samples per segment, both running from the path's start to its end.
void BuildPathRibbon(Vec3List& outline, const Vec3List& path, const std::vector<float>& sharpness,
                     const std::vector<float>& widths, const Matrix* m, Vec3List* left, Vec3List* right, int groundMode,
                     const std::vector<float>* heights);
