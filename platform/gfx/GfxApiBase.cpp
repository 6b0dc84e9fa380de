/*
 * Answers queries about adapters and checks a request for a device before a backend builds it. The
 * queries refuse an adapter index past the count, then filter or pass on what the backend's
 * virtual methods report. CreateDevice takes the longest path: device type and caps, vertex
 * processing flags, CompleteParameters on a copy, and MakeDevice last. GfxDeviceBase::Reset goes
 * through the same CompleteParameters, so a rule changed there changes both creation and reset.
 * The class keeps no data of its own; the backend is asked afresh on each call.
 */
#include "platform/gfx/GfxApiBase.h"

#include <algorithm>

#include "platform/gfx/GfxResourceChecks.h"

namespace {

// Formats a back buffer may have.
bool IsBackBufferFormat(GfxFormat format)
{
    return GfxFormatIsAcceptedDisplayFormat(format) || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// The interval is compared as one value and not as a mask: ONE combined with 2 gives 3, which
// falls to the default case and is refused.
bool IsPresentationInterval(uint32_t interval)
{
    switch (interval) {
    case D3DPRESENT_INTERVAL_DEFAULT:
    case D3DPRESENT_INTERVAL_ONE:
    case 2:
    case 4:
    case 8:
    case D3DPRESENT_INTERVAL_IMMEDIATE:
        return true;
    default:
        return false;
    }
}

} // namespace

GfxCaps GfxApiBase::CommonCaps()
{
    GfxCaps c;
    c.DeviceType = D3DDEVTYPE_HAL;
    // CreateDevice reads the transform-and-lighting bit before it lets hardware or mixed vertex
    // processing through; caps without it leave software processing only.
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    c.MaxTextureBlendStages = 8;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = GfxVertexShaderVersion(3, 0);
    c.PixelShaderVersion = GfxPixelShaderVersion(3, 0);
    c.NumSimultaneousRTs = 1;
    return c;
}

GfxResult GfxApiBase::GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode)
{
    if (adapter >= GetAdapterCount() || !mode)
        return D3DERR_INVALIDCALL;
    *mode = DesktopOf(adapter);
    return D3D_OK;
}

GfxResult GfxApiBase::GetDeviceCaps(uint32_t adapter, GfxDeviceType type, GfxCaps* caps)
{
    if (adapter >= GetAdapterCount() || !caps)
        return D3DERR_INVALIDCALL;
    if (!DeviceTypeAvailable(adapter, type))
        return D3DERR_NOTAVAILABLE;
    *caps = CapsOf(adapter, type);
    return D3D_OK;
}

uint32_t GfxApiBase::GetAdapterModeCount(uint32_t adapter, GfxFormat format)
{
    if (adapter >= GetAdapterCount())
        return 0;
    const std::vector<GfxDisplayMode> modes = ModesOf(adapter);
    return static_cast<uint32_t>(
        std::count_if(modes.begin(), modes.end(), [&](const GfxDisplayMode& m) { return m.Format == format; }));
}

// The index counts only modes of the asked format, in the order ModesOf lists them, which keeps it
// in step with GetAdapterModeCount. With modes X8R8G8B8, R5G6B5, X8R8G8B8, index 1 of X8R8G8B8 is
// the third entry and index 2 fails.
GfxResult GfxApiBase::EnumAdapterModes(uint32_t adapter, GfxFormat format, uint32_t index, GfxDisplayMode* mode)
{
    if (adapter >= GetAdapterCount() || !mode)
        return D3DERR_INVALIDCALL;
    uint32_t i = 0;
    for (const GfxDisplayMode& m : ModesOf(adapter)) {
        if (m.Format != format)
            continue;
        if (i++ == index) {
            *mode = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

GfxResult GfxApiBase::CheckDeviceMultiSampleType(uint32_t adapter, GfxDeviceType type, GfxFormat surfaceFormat,
                                                 bool /*windowed*/, GfxMultisampleType multisample,
                                                 uint32_t* qualityLevels)
{
    if (adapter >= GetAdapterCount() || !GfxFormatIsSurfaceFormat(surfaceFormat) ||
        GfxFormatIsBlockCompressed(surfaceFormat))
        return D3DERR_INVALIDCALL;
    if (!DeviceTypeAvailable(adapter, type) || !OffersMultisample(adapter, surfaceFormat, multisample))
        return D3DERR_NOTAVAILABLE;
    if (GfxFormatIsDepth(surfaceFormat) && !OffersDepthFormat(adapter, surfaceFormat))
        return D3DERR_NOTAVAILABLE;
    // Written on success alone; a refused call leaves the caller's value as it was. One level
    // means that quality 0 is the sole valid choice, which CompleteParameters enforces.
    if (qualityLevels)
        *qualityLevels = 1;
    return D3D_OK;
}

uint32_t GfxApiBase::MaxBackBufferSide(uint32_t /*adapter*/) const
{
    return kGfxMaxSurfaceSide;
}

// Edits the parameters in place and may already have filled in some of them when a later check
// fails. CreateDevice and Reset therefore pass a copy and write it back only once everything has
// succeeded.
GfxResult GfxApiBase::CompleteParameters(uint32_t adapter, GfxWindow focusWindow, GfxPresentParameters* pp) const
{
    if (!pp->hDeviceWindow)
        pp->hDeviceWindow = focusWindow;
    if (!pp->hDeviceWindow)
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    if (pp->BackBufferCount > 3)
        return D3DERR_INVALIDCALL;
    if (pp->SwapEffect != D3DSWAPEFFECT_DISCARD && pp->SwapEffect != D3DSWAPEFFECT_FLIP &&
        pp->SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    // The count was raised from 0 to 1 above, so a COPY chain that left it open passes here.
    if (pp->SwapEffect == D3DSWAPEFFECT_COPY && pp->BackBufferCount != 1)
        return D3DERR_INVALIDCALL;
    constexpr uint32_t kFlags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL | 0x4;
    if ((pp->Flags & ~kFlags) != 0 || !IsPresentationInterval(pp->PresentationInterval))
        return D3DERR_INVALIDCALL;

    if (pp->Windowed) {
        if (pp->FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        // Width and height are filled in independently: a client area 800 by 600 with a requested
        // size of 0 by 480 gives 800 by 480. An empty client area still yields a side of 1, so no
        // surface of size zero is asked for.
        if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
            GfxRect client;
            if (!WindowRect(pp->hDeviceWindow, &client))
                return D3DERR_INVALIDCALL;
            if (pp->BackBufferWidth == 0)
                pp->BackBufferWidth = static_cast<uint32_t>(std::max(1, client.right - client.left));
            if (pp->BackBufferHeight == 0)
                pp->BackBufferHeight = static_cast<uint32_t>(std::max(1, client.bottom - client.top));
        }
        if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
            pp->BackBufferFormat = DesktopOf(adapter).Format;
    } else {
        // Full screen: one of the adapter's modes, in its display format (a back buffer with
        // alpha over a display without is fine); the display mode itself never changes.
        const GfxFormat displayFormat =
            pp->BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_X8R8G8B8 : pp->BackBufferFormat;
        // Size and format must match a mode exactly, and the refresh rate is not compared. A zero
        // size is not filled in here as it is for a window.
        const std::vector<GfxDisplayMode> modes = ModesOf(adapter);
        const bool found = std::any_of(modes.begin(), modes.end(), [&](const GfxDisplayMode& m) {
            return m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight && m.Format == displayFormat;
        });
        if (!found)
            return D3DERR_INVALIDCALL;
    }
    // Checked after the format has been settled, so a format taken from the desktop has to pass as
    // well. The same holds for the size limit below.
    if (!IsBackBufferFormat(pp->BackBufferFormat))
        return D3DERR_INVALIDCALL;
    const uint32_t limit = MaxBackBufferSide(adapter);
    if (pp->BackBufferWidth > limit || pp->BackBufferHeight > limit)
        return D3DERR_INVALIDCALL;

    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) {
        // A type the adapter lacks gives NOTAVAILABLE, while an offered type combined with the
        // wrong swap effect or a lockable back buffer gives INVALIDCALL.
        if (!OffersMultisample(adapter, pp->BackBufferFormat, pp->MultiSampleType))
            return D3DERR_NOTAVAILABLE;
        if (pp->SwapEffect != D3DSWAPEFFECT_DISCARD || (pp->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER))
            return D3DERR_INVALIDCALL;
    }
    if (pp->MultiSampleQuality != 0)
        return D3DERR_INVALIDCALL;
    if (pp->EnableAutoDepthStencil) {
        if (!GfxFormatIsDepth(pp->AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;
        if (!OffersDepthFormat(adapter, pp->AutoDepthStencilFormat))
            return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

GfxResult GfxApiBase::CreateDevice(uint32_t adapter, GfxDeviceType type, GfxWindow focusWindow, uint32_t behaviorFlags,
                                   GfxPresentParameters* parameters, GfxDevice** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter >= GetAdapterCount() || !parameters)
        return D3DERR_INVALIDCALL;
    GfxCaps caps;
    if (!DeviceTypeAvailable(adapter, type) || GfxFailed(GetDeviceCaps(adapter, type, &caps)))
        return D3DERR_NOTAVAILABLE;
    constexpr uint32_t kProcessing =
        D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
    // Exactly one processing mode must be set. No bit leaves 0 and two bits leave a combined
    // value; neither equals one of the three constants, so both are refused.
    const uint32_t processing = behaviorFlags & kProcessing;
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // The caller's structure stays untouched until MakeDevice has succeeded, so a failed creation
    // can be retried with the original values.
    GfxPresentParameters completed = *parameters;
    GfxResult r = CompleteParameters(adapter, focusWindow, &completed);
    if (GfxFailed(r))
        return r;
    r = MakeDevice(adapter, type, behaviorFlags, completed, device);
    if (GfxFailed(r))
        return r;
    *parameters = completed;
    return D3D_OK;
}
