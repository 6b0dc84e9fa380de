#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/GfxApiBase.h"
#include "platform/gfx/memory/MemoryDevice.h"

// The API object of the memory backend. Test hooks: adapters are configurable (description,
// display mode, modes, caps, texture memory, multisample types, depth formats, failing device
// creation).

// The caps of the memory adapter unless a test sets others: large non-power-of-two textures, 8
// simultaneous textures, hardware transform and lighting, linear and anisotropic filtering.
GfxCaps MemoryDefaultCaps();

struct MemoryAdapterConfig
{
    std::string description = "Brellow memory adapter";
    std::string driver = "brellow-memory";
    // The desktop: its size and display format.
    GfxDisplayMode displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    // The full-screen modes; empty: GfxOfferedDisplayModes of the desktop in its format.
    std::vector<GfxDisplayMode> modes;
    GfxCaps caps = MemoryDefaultCaps();
    bool halAvailable = true;
    bool refAvailable = true;
    // What GetAvailableTextureMem answers, in bytes.
    uint32_t textureMemory = 256u << 20;
    // The multisample types (beyond NONE) that surfaces may have.
    std::vector<GfxMultisampleType> multisampleTypes;
    // The depth formats the adapter offers.
    std::vector<GfxFormat> depthFormats{D3DFMT_D16, D3DFMT_D16_LOCKABLE, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
    // GetAdapterDisplayMode fails with D3DERR_NOTAVAILABLE.
    bool displayModeFails = false;
    // The next that many CreateDevice calls on this adapter fail with D3DERR_NOTAVAILABLE.
    uint32_t failingCreateDevices = 0;
};

struct MemoryApiOptions
{
    std::vector<MemoryAdapterConfig> adapters{MemoryAdapterConfig{}};
    // The client rectangle of a window on the desktop; false for an unknown window. Empty: every
    // non-null window is a 640 x 480 client area at the desktop's top-left corner.
    std::function<bool(GfxWindow, GfxRect*)> windowRect;
    // Handed to every device this API object creates; empty: the picture stays in memory. The
    // program's API objects (GfxCreateApi) take the Qt presenter, which blits the picture into
    // the window when the window is a QWindow (QtPresenter.h).
    MemoryPresenter presenter;
};

class MemoryApi : public GfxApiBase
{
public:
    explicit MemoryApi(MemoryApiOptions options);

    uint32_t GetAdapterCount() override;
    GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, GfxAdapterIdentifier* identifier) override;
    // The desktop, unless the adapter is set to fail.
    GfxResult GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode) override;

    GfxDisplayMode DesktopOf(uint32_t adapter) const override;
    // The adapter's list, or the offered modes of its desktop.
    std::vector<GfxDisplayMode> ModesOf(uint32_t adapter) const override;
    // Through the hook (or the default).
    bool WindowRect(GfxWindow window, GfxRect* rect) const override;
    bool OffersMultisample(uint32_t adapter, GfxFormat format, GfxMultisampleType type) const override;
    bool OffersDepthFormat(uint32_t adapter, GfxFormat format) const override;

    // Tests change the adapters and the hooks through these.
    MemoryAdapterConfig& Adapter(uint32_t adapter) { return settings.adapters.at(adapter); }
    const MemoryAdapterConfig& Adapter(uint32_t adapter) const { return settings.adapters.at(adapter); }
    MemoryApiOptions& Options() { return settings; }

protected:
    ~MemoryApi() override = default;
    bool DeviceTypeAvailable(uint32_t adapter, GfxDeviceType type) const override;
    GfxCaps CapsOf(uint32_t adapter, GfxDeviceType type) const override;
    GfxResult MakeDevice(uint32_t adapter, GfxDeviceType type, uint32_t behaviorFlags,
                         const GfxPresentParameters& completed, GfxDevice** device) override;
    // Makes the device object of a successful CreateDevice; the null device makes its own kind.
    virtual MemoryDevice* NewDevice(uint32_t adapter, GfxDeviceType type);

private:
    MemoryApiOptions settings;
};

// The memory backend's API object over the given adapters (one reference).
inline MemoryApi* GfxCreateMemoryApi(MemoryApiOptions options = {})
{
    return new MemoryApi(std::move(options));
}
