/*
 * Answers adapter questions for the OpenGL backend from the facts a probe context gave at
 * creation, and makes devices. Create probes first and constructs the object only on success, so
 * caps, sample counts and size limits can later be answered from the stored info without a current
 * context. The desktop is asked from Qt on each call, and the mode list is derived from it.
 * MakeDevice opens a separate context, moves it into a GlDevice and hands the device out only
 * after Initialize has succeeded.
 */
#include "platform/gfx/gl/GlApi.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "platform/gfx/GfxResourceChecks.h"
#include "platform/gfx/gl/GlDevice.h"

GlApi::GlApi(const GlApiOptions& apiOptions, const GlContextInfo& contextInfo) : options(apiOptions), info(contextInfo)
{
}

GlApi* GlApi::Create(const GlApiOptions& apiOptions, std::string* error)
{
    GlContextInfo contextInfo;
    if (!GlContext::Probe(&contextInfo, error))
        return nullptr;
    return new GlApi(apiOptions, contextInfo);
}

GfxCaps GlApi::Caps() const
{
    GfxCaps c = CommonCaps();
    // A maximum of 1 is plain filtering, so the anisotropic bits are offered from 2 on.
    if (info.maxAnisotropy >= 2.0f)
        c.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    // A driver limit above kGfxMaxSurfaceSide is cut down to it, and a negative one becomes 0
    // before the cast to unsigned could turn it into a huge side.
    const auto side =
        static_cast<uint32_t>(std::clamp(info.maxTextureSize, 0, static_cast<int32_t>(kGfxMaxSurfaceSide)));
    c.MaxTextureWidth = side;
    c.MaxTextureHeight = side;
    c.MaxAnisotropy = static_cast<uint32_t>(std::max(0.0f, info.maxAnisotropy));
    c.MaxSimultaneousTextures = static_cast<uint32_t>(std::clamp(info.maxTextureUnits, 0, 16));
    c.MaxPrimitiveCount = 0xFFFFFF;
    return c;
}

GfxCaps GlApi::CapsOf(uint32_t /*adapter*/, GfxDeviceType /*type*/) const
{
    return Caps();
}

GfxDisplayMode GlApi::DesktopOf(uint32_t /*adapter*/) const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return options.fallbackDesktop;
    const QRect geometry = screen->geometry();
    if (geometry.width() <= 0 || geometry.height() <= 0)
        return options.fallbackDesktop;
    // A negative rate counts as 0 and the rest is rounded, so 59.94 becomes 60; a result of 0 is
    // replaced by 60 below.
    const auto refresh = static_cast<uint32_t>(std::lround(std::max(0.0, static_cast<double>(screen->refreshRate()))));
    return GfxDisplayMode{static_cast<uint32_t>(geometry.width()), static_cast<uint32_t>(geometry.height()),
                          refresh ? refresh : 60, D3DFMT_X8R8G8B8};
}

std::vector<GfxDisplayMode> GlApi::ModesOf(uint32_t adapter) const
{
    const GfxDisplayMode desktop = DesktopOf(adapter);
    return GfxOfferedDisplayModes(desktop.Width, desktop.Height, desktop.Format, desktop.RefreshRate);
}

uint32_t GlApi::GetAdapterCount()
{
    return 1;
}

GfxResult GlApi::GetAdapterIdentifier(uint32_t adapter, uint32_t /*flags*/, GfxAdapterIdentifier* identifier)
{
    if (adapter != 0 || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = GfxAdapterIdentifier{};
    identifier->Description = info.renderer;
    identifier->Driver = info.version;
    identifier->DeviceName = info.vendor;
    return D3D_OK;
}

bool GlApi::DeviceTypeAvailable(uint32_t /*adapter*/, GfxDeviceType type) const
{
    return type == D3DDEVTYPE_HAL;
}

bool GlApi::OffersMultisample(uint32_t /*adapter*/, GfxFormat format, GfxMultisampleType type) const
{
    if (type == D3DMULTISAMPLE_NONE)
        return true;
    // The enum value is the sample count itself. Depth and colour have separate limits, and
    // maxSamples caps both: with 4 depth samples and 8 overall, type 8 is refused for a depth
    // format because 8 > min(4, 8).
    const int32_t limit = GfxFormatIsDepth(format) ? info.maxDepthSamples : info.maxColorSamples;
    return type != D3DMULTISAMPLE_NONMASKABLE && static_cast<int32_t>(type) <= std::min(limit, info.maxSamples);
}

bool GlApi::OffersDepthFormat(uint32_t /*adapter*/, GfxFormat format) const
{
    return format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 ||
           format == D3DFMT_D32;
}

uint32_t GlApi::MaxBackBufferSide(uint32_t /*adapter*/) const
{
    return static_cast<uint32_t>(std::clamp(std::min(info.maxTextureSize, info.maxRenderbufferSize), 1,
                                            static_cast<int32_t>(kGfxMaxSurfaceSide)));
}

bool GlApi::WindowRect(GfxWindow window, GfxRect* rect) const
{
    auto* w = static_cast<QWindow*>(window);
    if (!w || !rect)
        return false;
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    *rect = GfxRect{origin.x(), origin.y(), origin.x() + w->width(), origin.y() + w->height()};
    return true;
}

GfxResult GlApi::MakeDevice(uint32_t /*adapter*/, GfxDeviceType type, uint32_t /*behaviorFlags*/,
                            const GfxPresentParameters& completed, GfxDevice** device)
{
    std::unique_ptr<GlContext> context = GlContext::Create(options.checking);
    if (!context)
        return D3DERR_NOTAVAILABLE;
    GfxRef<GlDevice> created(new GlDevice(this, type, std::move(context)));
    // On failure the method returns without writing *device, so the caller never sees a half-built
    // device.
    const GfxResult r = created->Initialize(completed);
    if (GfxFailed(r))
        return r;
    *device = created.Detach();
    return D3D_OK;
}
