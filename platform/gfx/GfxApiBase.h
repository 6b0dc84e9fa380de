#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Gfx.h"

// The part of an API object every backend has the same: the full-screen modes by format, the
// checks of device creation (device type, vertex processing flags, the parameters) and the
// completion of presentation parameters that creation and Reset share. A backend answers what its
// adapters offer (desktop, modes, windows, multisampling, depth formats) and makes its devices.
class GfxApiBase : public GfxApi
{
public:
    // The adapter's desktop.
    GfxResult GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode) override;
    GfxResult GetDeviceCaps(uint32_t adapter, GfxDeviceType type, GfxCaps* caps) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, GfxFormat format) override;
    GfxResult EnumAdapterModes(uint32_t adapter, GfxFormat format, uint32_t index, GfxDisplayMode* mode) override;
    GfxResult CheckDeviceMultiSampleType(uint32_t adapter, GfxDeviceType type, GfxFormat surfaceFormat, bool windowed,
                                         GfxMultisampleType multisample, uint32_t* qualityLevels) override;
    // Checks the arguments and the parameters (completed: zero sizes and UNKNOWN formats filled
    // in and written back on success) and makes the backend's device.
    GfxResult CreateDevice(uint32_t adapter, GfxDeviceType type, GfxWindow focusWindow, uint32_t behaviorFlags,
                           GfxPresentParameters* parameters, GfxDevice** device) override;

    // Checks presentation parameters for a device on the adapter and fills in what they leave
    // open: the device window (the focus window), one back buffer, a windowed back buffer of the
    // window's client size in the desktop's format. Full screen needs one of the adapter's modes.
    GfxResult CompleteParameters(uint32_t adapter, GfxWindow focusWindow, GfxPresentParameters* parameters) const;

    // The desktop of an adapter: its size and display format.
    virtual GfxDisplayMode DesktopOf(uint32_t adapter) const = 0;
    // The full-screen modes of an adapter.
    virtual std::vector<GfxDisplayMode> ModesOf(uint32_t adapter) const = 0;
    // The client rectangle of a window on the desktop; false for an unknown window.
    virtual bool WindowRect(GfxWindow window, GfxRect* rect) const = 0;
    // Whether surfaces of the format can have the multisample type (NONE always can).
    virtual bool OffersMultisample(uint32_t adapter, GfxFormat format, GfxMultisampleType type) const = 0;
    virtual bool OffersDepthFormat(uint32_t adapter, GfxFormat format) const = 0;

    // What every adapter of the layer has: a hardware device with transform and lighting, mip
    // maps and cube maps, point and linear filtering, 16 streams of vertices up to 255 bytes, one
    // render target and programs of version 3.
    static GfxCaps CommonCaps();

protected:
    GfxApiBase() = default;
    ~GfxApiBase() override = default;

    virtual bool DeviceTypeAvailable(uint32_t adapter, GfxDeviceType type) const = 0;
    // The caps of an available device type.
    virtual GfxCaps CapsOf(uint32_t adapter, GfxDeviceType type) const = 0;
    // The largest side of a back buffer.
    virtual uint32_t MaxBackBufferSide(uint32_t adapter) const;
    // Makes the device for checked arguments and completed parameters.
    virtual GfxResult MakeDevice(uint32_t adapter, GfxDeviceType type, uint32_t behaviorFlags,
                                 const GfxPresentParameters& completed, GfxDevice** device) = 0;
};
