#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxApiBase.h"
#include "platform/gfx/gl/GlContext.h"

// The API object of the OpenGL backend: one adapter, whose facts come from a probe context, and
// the desktop of the primary screen.

struct GlApiOptions
{
    // Checking mode: a debug context whose errors are collected, glGetError after every call.
    bool checking = GlContext::CheckingRequested();
    // DXT textures go to the driver compressed when it has S3TC (off: always decoded on upload).
    bool s3tc = true;
    // The desktop when there is no screen to ask (tests on a display without screens).
    GfxDisplayMode fallbackDesktop{1024, 768, 60, D3DFMT_X8R8G8B8};
};

class GlApi : public GfxApiBase
{
public:
    // The API object when an OpenGL 3.3 core context can be made (the reason otherwise).
    static GlApi* Create(const GlApiOptions& options = {}, std::string* error = nullptr);

    uint32_t GetAdapterCount() override;
    GfxResult GetAdapterIdentifier(uint32_t adapter, uint32_t flags, GfxAdapterIdentifier* identifier) override;

    GfxDisplayMode DesktopOf(uint32_t adapter) const override;
    std::vector<GfxDisplayMode> ModesOf(uint32_t adapter) const override;
    // A window of this backend is a QWindow; false for a null window.
    bool WindowRect(GfxWindow window, GfxRect* rect) const override;
    bool OffersMultisample(uint32_t adapter, GfxFormat format, GfxMultisampleType type) const override;
    bool OffersDepthFormat(uint32_t adapter, GfxFormat format) const override;

    const GlContextInfo& Info() const { return info; }
    const GlApiOptions& Options() const { return options; }
    // The caps the context facts give.
    GfxCaps Caps() const;

protected:
    bool DeviceTypeAvailable(uint32_t adapter, GfxDeviceType type) const override;
    GfxCaps CapsOf(uint32_t adapter, GfxDeviceType type) const override;
    uint32_t MaxBackBufferSide(uint32_t adapter) const override;
    GfxResult MakeDevice(uint32_t adapter, GfxDeviceType type, uint32_t behaviorFlags,
                         const GfxPresentParameters& completed, GfxDevice** device) override;

private:
    GlApi(const GlApiOptions& apiOptions, const GlContextInfo& contextInfo);
    ~GlApi() override = default;

    GlApiOptions options;
    GlContextInfo info;
};

// The OpenGL backend's API object (one reference), or null when no OpenGL 3.3 core context can
// be made.
inline GlApi* GfxCreateGlApi(const GlApiOptions& options = {}, std::string* error = nullptr)
{
    return GlApi::Create(options, error);
}
