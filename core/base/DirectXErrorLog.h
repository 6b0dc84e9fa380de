#pragma once

#include <cstdint>

#include "platform/gfx/GfxResult.h"

class GfxSurface;

// The one report of a graphics call that must not fail: logs "DirectX error %XH: %s" with the
// code and its name, then ends the program with the video-card message (string 3519).
[[noreturn]] void LogDirectXError(GfxResult result);

// The log name of a pixel format number: 20 "R8G8B8", 21 "A R8 G8 B8", 22 "X B8 R8 G8",
// 23 "R5 G5 B5", 32 "A B8 R8 G8", 33 "X R8 G8 B8"; any other number as "%XH" in one program-wide
// buffer that the next such call overwrites.
const char* PixelFormatName(uint32_t format);

// Applies a 256-entry byte table to the colours of a 32-bit surface (A8R8G8B8 or X8R8G8B8): every
// red, green and blue byte becomes the table's entry at its value, alpha becomes 255. Surfaces of
// other formats are left as they are. A failing lock is a DirectX error.
void RemapSurfaceColors(GfxSurface* surface, const uint8_t table[256]);
