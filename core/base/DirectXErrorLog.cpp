/*
 * Ends the program on a failed graphics call, names pixel formats and recolours surfaces in place.
 * RemapSurfaceColors hands each failed result to LogDirectXError, which does not return, so the
 * code after a check can rely on the call having succeeded.
 */
#include "core/base/DirectXErrorLog.h"

#include <cstdio>
#include <cstring>

#include "core/base/Program.h"
#include "platform/gfx/Gfx.h"

namespace {

// The string-table message of a graphics failure.
constexpr int kVideoCardMessage = 3519;

} // namespace

void LogDirectXError(GfxResult result)
{
    // Logged first, because the next call ends the program.
    Program::Log("DirectX error %XH: %s", static_cast<unsigned>(result), GfxResultText(result));
    Program::FatalById(kVideoCardMessage, nullptr);
}

const char* PixelFormatName(uint32_t format)
{
    switch (format) {
    case 20:
        return "R8G8B8";
    case 21:
        return "A R8 G8 B8";
    case 22:
        return "X B8 R8 G8";
    case 23:
        return "R5 G5 B5";
    case 32:
        return "A B8 R8 G8";
    case 33:
        return "X R8 G8 B8";
    default:
        break;
    }
    static char buffer[16];
    // A 32-bit number needs at most eight hex digits, the H and the terminator, so it fits.
    std::snprintf(buffer, sizeof buffer, "%XH", static_cast<unsigned>(format));
    return buffer;
}

void RemapSurfaceColors(GfxSurface* surface, const uint8_t table[256])
{
    if (!surface || !table)
        return;
    GfxSurfaceDesc desc;
    GfxResult result = surface->GetDesc(&desc);
    if (GfxFailed(result))
        LogDirectXError(result);
    // Tested before the lock, since the loop below steps four bytes per pixel.
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8)
        return;
    GfxLockedRect locked;
    result = surface->LockRect(&locked, nullptr, 0);
    if (GfxFailed(result))
        LogDirectXError(result);
    auto* row = static_cast<uint8_t*>(locked.pBits);
    // Rows advance by Pitch and not by Width * 4, because a row may be padded: three pixels take
    // 12 bytes, yet the pitch may be 16.
    for (uint32_t y = 0; y < desc.Height; ++y, row += locked.Pitch) {
        uint8_t* pixel = row;
        // Bytes in memory: blue, green, red, alpha.
        for (uint32_t x = 0; x < desc.Width; ++x, pixel += 4) {
            pixel[0] = table[pixel[0]];
            pixel[1] = table[pixel[1]];
            pixel[2] = table[pixel[2]];
            pixel[3] = 255;
        }
    }
    result = surface->UnlockRect();
    if (GfxFailed(result))
        LogDirectXError(result);
}
