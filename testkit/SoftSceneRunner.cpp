/*
 * Renders one device scene to a picture without real graphics hardware. It sets up the
 * memory-backed graphics API, the registries, the font factory, the render host and the device in
 * that order, lets the scene draw through its run, and takes them down in reverse. An empty
 * picture means that the device did not start at the scene's size.
 */
#include "testkit/SoftSceneRunner.h"

#include "engine/device/ScreenFont.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "engine/text/GlyphScreenFont.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "testkit/SceneRunHost.h"

void UseMemoryWindowOfSize(uint32_t width, uint32_t height)
{
    // The sizes are captured by value because the factory is called after this function has
    // returned.
    GfxSetApiFactory([width, height](GfxBackend) -> GfxApi* {
        MemoryApiOptions options;
        options.windowRect = [width, height](GfxWindow window, GfxRect* rect) {
            if (!window || !rect)
                return false;
            *rect = GfxRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
            return true;
        };
        return GfxCreateMemoryApi(options);
    });
}

Image32 RenderSceneOnSoftwareDevice(const DeviceScene& scene)
{
    const uint32_t width = scene.width;
    const uint32_t height = scene.height;
    UseMemoryWindowOfSize(width, height);

    // Fresh resource registries, as the hardware runner gives its scenes: the
    // model scene registers its textures and its model there.
    Resources::Get().CreateRegistries();
    // The device's overlay font is the text layer's, as in the program.
    GlyphScreenFontFactory fonts;
    ScopedInstall<ScreenFontFactory> fontsInstall(&fonts);
    Image32 picture;
    {
        SceneRunHost host;
        ScopedInstall<RenderHost> install(&host);
        SwDevice device;
        // The handle only has to be non-null for the window rectangle above, so the address of a
        // static serves.
        static int windowTag = 0;
        if (device.Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr) && device.Viewport.Width == width &&
            device.Viewport.Height == height) {
            SceneRun run(device, width, height);
            host.Attach(run);
            picture = scene.render(run);
        }
    }
    fontsInstall.Restore();
    Resources::Get().DeleteRegistries();
    GfxSetApiFactory({});
    return picture;
}
