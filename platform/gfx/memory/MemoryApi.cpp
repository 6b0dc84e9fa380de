/*
 * Plays a graphics API over adapters described in settings, and creates memory devices for them.
 * Queries read the settings at each call, so changes made through Adapter or Options show in later
 * answers. Some queries check the adapter index and answer an error or an empty value; those that
 * go through Adapter throw std::out_of_range for a bad one, so their callers must pass a valid
 * index.
 */
#include "platform/gfx/memory/MemoryApi.h"

#include <algorithm>
#include <string>

GfxCaps MemoryDefaultCaps()
{
    GfxCaps c = GfxApiBase::CommonCaps();
    c.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    // Copied after the anisotropic bits are added, so cube textures report the same filters as
    // plain ones.
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    c.MaxTextureWidth = 8192;
    c.MaxTextureHeight = 8192;
    c.MaxAnisotropy = 16;
    c.MaxSimultaneousTextures = 8;
    c.MaxPrimitiveCount = 0xFFFFF;
    return c;
}

MemoryApi::MemoryApi(MemoryApiOptions apiOptions) : settings(std::move(apiOptions)) {}

uint32_t MemoryApi::GetAdapterCount()
{
    return static_cast<uint32_t>(settings.adapters.size());
}

GfxResult MemoryApi::GetAdapterIdentifier(uint32_t adapter, uint32_t /*flags*/, GfxAdapterIdentifier* identifier)
{
    if (adapter >= settings.adapters.size() || !identifier)
        return D3DERR_INVALIDCALL;
    // The whole result is reset before filling, so fields not set here do not keep the caller's
    // old values. The device name carries the index: adapter 1 is "memory1".
    const MemoryAdapterConfig& a = settings.adapters[adapter];
    *identifier = GfxAdapterIdentifier{};
    identifier->Driver = a.driver;
    identifier->Description = a.description;
    identifier->DeviceName = "memory" + std::to_string(adapter);
    return D3D_OK;
}

GfxDisplayMode MemoryApi::DesktopOf(uint32_t adapter) const
{
    return adapter < settings.adapters.size() ? settings.adapters[adapter].displayMode : GfxDisplayMode{};
}

std::vector<GfxDisplayMode> MemoryApi::ModesOf(uint32_t adapter) const
{
    if (adapter >= settings.adapters.size())
        return {};
    const MemoryAdapterConfig& a = settings.adapters[adapter];
    // A configured list is returned as it stands and replaces the offered modes entirely; nothing
    // is merged.
    if (!a.modes.empty())
        return a.modes;
    return GfxOfferedDisplayModes(a.displayMode.Width, a.displayMode.Height, a.displayMode.Format,
                                  a.displayMode.RefreshRate);
}

GfxResult MemoryApi::GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode)
{
    // The configured failure applies only to otherwise valid arguments; a bad index or a null mode
    // is left to the base class to answer.
    if (adapter < settings.adapters.size() && mode && settings.adapters[adapter].displayModeFails)
        return D3DERR_NOTAVAILABLE;
    return GfxApiBase::GetAdapterDisplayMode(adapter, mode);
}

bool MemoryApi::DeviceTypeAvailable(uint32_t adapter, GfxDeviceType type) const
{
    const MemoryAdapterConfig& a = Adapter(adapter);
    // Each of the two types has its own switch; a type other than HAL or REF is unavailable.
    return (type == D3DDEVTYPE_HAL && a.halAvailable) || (type == D3DDEVTYPE_REF && a.refAvailable);
}

bool MemoryApi::OffersMultisample(uint32_t adapter, GfxFormat /*format*/, GfxMultisampleType type) const
{
    const std::vector<GfxMultisampleType>& types = Adapter(adapter).multisampleTypes;
    // No multisampling is accepted even with an empty list. The format plays no part: a listed
    // type counts for all formats.
    return type == D3DMULTISAMPLE_NONE || std::find(types.begin(), types.end(), type) != types.end();
}

bool MemoryApi::OffersDepthFormat(uint32_t adapter, GfxFormat format) const
{
    const std::vector<GfxFormat>& formats = Adapter(adapter).depthFormats;
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

GfxCaps MemoryApi::CapsOf(uint32_t adapter, GfxDeviceType type) const
{
    // Works on a copy, so one configured set serves both device types; whatever type and ordinal
    // it held are overwritten with those asked for.
    GfxCaps caps = Adapter(adapter).caps;
    caps.DeviceType = type;
    caps.AdapterOrdinal = adapter;
    return caps;
}

bool MemoryApi::WindowRect(GfxWindow window, GfxRect* rect) const
{
    if (!window || !rect)
        return false;
    // An installed hook decides alone, including by returning false; the 640 x 480 rectangle is
    // used only without one. Null arguments never reach the hook.
    if (settings.windowRect)
        return settings.windowRect(window, rect);
    *rect = GfxRect{0, 0, 640, 480};
    return true;
}

MemoryDevice* MemoryApi::NewDevice(uint32_t adapter, GfxDeviceType type)
{
    return new MemoryDevice(this, adapter, type);
}

GfxResult MemoryApi::MakeDevice(uint32_t adapter, GfxDeviceType type, uint32_t /*behaviorFlags*/,
                                const GfxPresentParameters& completed, GfxDevice** device)
{
    // A reference, not a copy, so that the countdown below persists between calls. The index must
    // already be valid.
    MemoryAdapterConfig& a = settings.adapters[adapter];
    // A count of 2 makes two calls fail and the third go ahead. The check comes before NewDevice,
    // so a failing call builds no device.
    if (a.failingCreateDevices > 0) {
        --a.failingCreateDevices;
        return D3DERR_NOTAVAILABLE;
    }
    GfxRef<MemoryDevice> created(NewDevice(adapter, type));
    // The caller's pointer is written only after Initialize succeeds; on failure it stays
    // untouched. Detach then passes the device from the local holder to the caller.
    const GfxResult r = created->Initialize(completed);
    if (GfxFailed(r))
        return r;
    *device = created.Detach();
    return D3D_OK;
}
