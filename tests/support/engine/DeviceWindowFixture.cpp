/*
 * Prepares a window and a graphics API for tests that draw with either the software or the
 * hardware device. RequireDevice comes first: it stores the kind and the checking mode by which
 * the later steps choose their API factory, their device class and whether GL errors are looked
 * for. What is set up here is registered with the services, which end it in TearDown.
 */
#include "support/engine/DeviceWindowFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "engine/device/Device.h"
#include "engine/device/HwDevice.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/gfx/memory/MemoryBackend.h"

namespace {

GlApiOptions ApiOptions(bool checking)
{
    GlApiOptions options;
    if (checking)
        options.checking = true;
    return options;
}

} // namespace

void DeviceWindowFixture::RequireDevice(Kind deviceKind, bool checkingGl)
{
    kind = deviceKind;
    checking = checkingGl;
    BRELLOW_REQUIRE_GUI();
    if (kind == Kind::Hardware) {
        std::string why;
        // Makes a context only to learn whether it can be made; the temporary reference drops it
        // at the end of the condition.
        if (!GfxRef<GlApi>(GlApi::Create(ApiOptions(checking), &why)))
            GTEST_SKIP() << "no OpenGL 3.3 core context: " << why;
    }
}

void DeviceWindowFixture::PrepareWindow(RenderHost& host, int width, int height, MemoryPresenter presenter)
{
    services.UseRepositoryHome();
    services.OpenDataFiles(files);
    services.InstallRenderHost(host);
    if (kind == Kind::Software) {
        // The presenter is captured by value because the factory can run after this function has
        // returned.
        services.SetApiFactory([presenter](GfxBackend) -> GfxApi* {
            MemoryApiOptions options;
            options.presenter = presenter;
            return GfxCreateMemoryApi(options);
        });
    } else {
        const GlApiOptions options = ApiOptions(checking);
        services.SetApiFactory([options](GfxBackend) -> GfxApi* { return GlApi::Create(options); });
        services.AllowProcessorGl();
    }
    services.CreateRegistries();
    view = std::make_unique<QWindow>();
    view->resize(width, height);
}

void DeviceWindowFixture::MakeLiveview()
{
    liveview = std::make_unique<LiveviewWin>();
}

std::unique_ptr<Device> DeviceWindowFixture::NewDevice() const
{
    if (kind == Kind::Software)
        return std::make_unique<SwDevice>();
    return std::make_unique<HwDevice>();
}

bool DeviceWindowFixture::ShowWindow()
{
    view->show();
    QElapsedTimer timer;
    timer.start();
    // Exposure arrives as a window system event, so events are processed while waiting; after 5000
    // ms the result is false.
    while (!view->isExposed() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return view->isExposed();
}

void DeviceWindowFixture::ExpectNoGlErrors()
{
    Device* device = keptDevice ? keptDevice() : nullptr;
    // The cast below needs the hardware kind, and before KeepDevice or after the device is deleted
    // there is nothing to ask.
    if (kind != Kind::Hardware || !checking || !device || !device->D3DDevice)
        return;
    for (const std::string& error : static_cast<GlDevice*>(device->D3DDevice)->TakeGlErrors())
        ADD_FAILURE() << error;
}

void DeviceWindowFixture::TearDown()
{
    // The errors are taken first, since the base TearDown ends the services and with them the
    // device that holds the errors.
    ExpectNoGlErrors();
    EngineFixture::TearDown();
}
