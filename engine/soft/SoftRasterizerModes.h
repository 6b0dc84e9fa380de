#pragma once

#include <cstdint>

#include "engine/soft/SoftRasterizer.h"

// The software counterpart of the 27 render modes: per mode a vertex routine
// that fills working vertices from the mode's vertex format (the counterpart
// of the mode's vertex shader), a span chooser that picks the pixel routine
// from the bound textures, the attribute flags of its triangles, and the
// vertex sources its routine reads (so a draw can be checked against them
// before anything is read).

// Vertex sources of the state block.
constexpr uint32_t kSourceModel = 1;           // 32-byte model vertices
constexpr uint32_t kSourceLine = 2;            // 16-byte line and terrain vertices (buffer)
constexpr uint32_t kSourceColorUV = 4;         // 24-byte colour+uv vertices
constexpr uint32_t kSourceScreen = 8;          // 28-byte screen vertices
constexpr uint32_t kSourceUserLine = 16;       // 16-byte line vertices of the caller
constexpr uint32_t kSourceColorStream = 32;    // 4-byte colour stream
constexpr uint32_t kSourceLightmapStream = 64; // 8-byte lightmap stream

struct SoftwareMode
{
    VertexRoutine vertex;
    SpanChooser chooser;
    // kRasterUV1, kRasterUV2, kRasterColor.
    uint32_t flags;
    uint32_t sources;
};

// 27 rows, indexed by the render mode.
extern const SoftwareMode SoftwareModeTable[27];

// The row of a mode; null outside 0..26.
const SoftwareMode* GetSoftwareMode(int32_t mode);

// The vertex routine of the line modes: a 16-byte line vertex of the caller
// (position, packed colour).
void VertexLine(const RasterState& state, RasterVertex& out, uint32_t index);

// The vertex routine of the lit model modes (0, 3, 5, 6 and 17), which the
// vertex stage also runs eight vertices at a time.
VertexRoutine ModelLitVertexRoutine();

// A packed vertex colour is an ARGB word (alpha in bits 24-31, red 16-23,
// green 8-15, blue 0-7), whatever the byte order of memory: red, green, blue
// and alpha of the working vertex come from those bits.
void UnpackVertexColor(uint32_t argb, RasterVertex& out);
