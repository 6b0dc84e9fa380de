#include "platform/gfx/gl/GfxApiFactory.h"

#include <utility>

#include "platform/gfx/gl/GlBackend.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "platform/gfx/memory/QtPresenter.h"

namespace {

std::function<GfxApi*(GfxBackend)>& ApiFactory()
{
    static std::function<GfxApi*(GfxBackend)> factory;
    return factory;
}

} // namespace

GfxApi* GfxCreateApi(GfxBackend backend, uint32_t sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    if (ApiFactory())
        return ApiFactory()(backend);
    switch (backend) {
    case GfxBackend::Memory: {
        MemoryApiOptions options;
        options.presenter = QtPresenter::Hook();
        return new MemoryApi(std::move(options));
    }
    case GfxBackend::OpenGL: {
        if (GfxApi* gl = GlApi::Create())
            return gl;
        // No OpenGL 3.3 core context (or no GUI application to make one in): the API object
        // answers as on a machine without usable hardware (no device type, no caps), so the
        // engine falls back to the software device instead of ending for want of any API.
        MemoryApiOptions options;
        options.presenter = QtPresenter::Hook();
        options.adapters[0].description = "No hardware renderer";
        options.adapters[0].halAvailable = false;
        options.adapters[0].refAvailable = false;
        return new MemoryApi(std::move(options));
    }
    }
    return nullptr;
}

void GfxSetApiFactory(std::function<GfxApi*(GfxBackend)> factory)
{
    ApiFactory() = std::move(factory);
}
