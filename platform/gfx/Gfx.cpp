/*
 * Holds the parts of the graphics layer that do not depend on a backend: the reference count
 * behind its objects, the list of offered display modes, and the vertex arithmetic for primitives
 * and declaration elements.
 */
#include "platform/gfx/Gfx.h"

#include <algorithm>

uint32_t GfxObject::AddRef()
{
    // The count starts at 1 for the creator and is not atomic, so threads sharing an object must
    // synchronise their calls.
    return ++refs;
}

uint32_t GfxObject::Release()
{
    // An over-release is a caller's bug; it must not free the object twice.
    if (refs == 0)
        return 0;
    if (--refs == 0) {
        // The virtual destructor runs the subclass's cleanup; no member may be touched after this.
        delete this;
        return 0;
    }
    return refs;
}

std::vector<GfxDisplayMode> GfxOfferedDisplayModes(uint32_t desktopWidth, uint32_t desktopHeight, GfxFormat format,
                                                   uint32_t refreshRate)
{
    static constexpr uint32_t kSizes[][2] = {
        {640, 480},   {800, 600},  {1024, 768}, {1280, 720},  {1280, 800},
        {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080},
    };
    std::vector<GfxDisplayMode> modes;
    auto add = [&](uint32_t w, uint32_t h) {
        // Both dimensions must fit: a 1366 x 768 desktop drops 1280 x 800 for its height alone. A
        // zero desktop dimension leaves the list empty.
        if (w == 0 || h == 0 || w > desktopWidth || h > desktopHeight)
            return;
        for (const GfxDisplayMode& m : modes) {
            if (m.Width == w && m.Height == h)
                return;
        }
        modes.push_back(GfxDisplayMode{w, h, refreshRate, format});
    };
    for (const auto& size : kSizes)
        add(size[0], size[1]);
    // Added last, so a desktop size already in the table is skipped as a duplicate, and any other
    // one needs the sort below to reach its place.
    add(desktopWidth, desktopHeight);
    std::sort(modes.begin(), modes.end(), [](const GfxDisplayMode& a, const GfxDisplayMode& b) {
        return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
    });
    return modes;
}

uint32_t GfxVertexCountOf(GfxPrimitiveType type, uint32_t primitiveCount)
{
    // Widened so that 3 * n cannot wrap; results past 32 bits are clamped at the end instead.
    const uint64_t n = primitiveCount;
    uint64_t count = 0;
    switch (type) {
    case D3DPT_POINTLIST:
        count = n;
        break;
    case D3DPT_LINELIST:
        count = 2 * n;
        break;
    case D3DPT_LINESTRIP:
        count = n + 1;
        break;
    case D3DPT_TRIANGLELIST:
        count = 3 * n;
        break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        // Each triangle after the first adds one vertex, so 4 triangles need 6. Zero primitives
        // still give 2 here.
        count = n + 2;
        break;
    default:
        return 0;
    }
    return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(count);
}

uint32_t GfxDeclTypeSize(uint8_t type)
{
    // Sizes are in bytes; an unlisted type gives 0.
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
        return 4;
    case D3DDECLTYPE_FLOAT2:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    case D3DDECLTYPE_D3DCOLOR:
        return 4;
    case D3DDECLTYPE_UBYTE4:
        return 4;
    case D3DDECLTYPE_SHORT2:
        return 4;
    case D3DDECLTYPE_SHORT4:
        return 8;
    case D3DDECLTYPE_UBYTE4N:
        return 4;
    default:
        return 0;
    }
}
