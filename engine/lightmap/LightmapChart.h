#pragma once

#include <cstdint>

#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"

class Mesh;

// One chart (one connected part) of a mesh while the lightmap builder lights it: its triangle and vertex
// ranges, its wrap flags, its uv bounds, its texel density and size, and where it was placed in the sheet.
class LightmapChart
{
public:
    Mesh* mesh = nullptr;
    int32_t index = 0;
    Matrix world;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstTriangle = 0;
    int32_t triangleCount = 0;
    bool wrapU = false;
    bool wrapV = false;
    float minU = 9999999.0f;
    float minV = 9999999.0f;
    float maxU = -9999999.0f;
    float maxV = -9999999.0f;
    float texelsPerUV = 0.0f;
    // Border included.
    int32_t width = 0;
    int32_t height = 0;
    ScreenRect rect;
    // False when no triangle of the chart has finite corners and an area: such a chart takes no room.
    bool usable = false;
};
