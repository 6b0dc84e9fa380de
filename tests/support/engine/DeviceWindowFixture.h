#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <QWindow>

#include "core/io/DataFileSystem.h"
#include "engine/device/Device.h"
#include "engine/window/LiveviewWin.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/memory/MemoryDevice.h"
#include "support/GuiApplication.h"
#include "support/engine/EngineFixture.h"

class RenderHost;

// The suites of an engine device that draws into a window of its own (the hardware device, its scenes, the
// walkthrough window's full screen, the rubber band on the screen): the GUI application of the suite, the
// repository as the home folder (the hardware device compiles its effects there) with a data file system over it,
// the suite's render host, fresh registries, a window of the suite's size and, when asked, the walkthrough window.
// The software device draws over the memory backend (presenting into the window through the suite's presenter),
// the hardware device over OpenGL, on Mesa's processor renderer too; where no OpenGL 3.3 core context can be made,
// the hardware tests are skipped. At the end the device goes first, then the walkthrough window and the window,
// then the services in their order; a device in checking mode must have raised no GL error.
class DeviceWindowFixture : public EngineFixture
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("engine_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

    enum class Kind
    {
        Software,
        Hardware,
    };

protected:
    void TearDown() override;

    // In SetUp: the GUI and, for the hardware device, an OpenGL 3.3 core context, in checking mode (a debug context
    // that collects every GL error) or as the program makes it. The test is skipped without them, or fails when the
    // display cannot be reached: the caller returns when IsSkipped() or HasFatalFailure().
    void RequireDevice(Kind deviceKind, bool checkingGl = true);
    // In SetUp, after RequireDevice: the data, the render host, the API of the kind (the software device's presents
    // through the presenter) and fresh registries, and a hidden view window of width x height.
    void PrepareWindow(RenderHost& host, int width, int height, MemoryPresenter presenter = {});
    // The walkthrough window of the device, made now.
    void MakeLiveview();
    // A new device of the kind, not yet initialised.
    std::unique_ptr<Device> NewDevice() const;
    // Shows the view window and waits (up to five seconds) until the window system exposes it.
    bool ShowWindow();
    // The test's device in a member of the test's own type: at the end it goes first, then the windows.
    template <class T>
    void KeepDevice(std::unique_ptr<T>& device)
    {
        keptDevice = [&device]() -> Device* { return device.get(); };
        services.KeepDevice([this, &device] {
            device.reset();
            liveview.reset();
            view.reset();
        });
    }
    GfxWindow ViewWindow() const { return static_cast<GfxWindow>(view.get()); }
    // The GL errors the device (in checking mode) saw so far, each a failure of the test.
    void ExpectNoGlErrors();

    Kind kind = Kind::Software;
    bool checking = true;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<QWindow> view;
    std::unique_ptr<LiveviewWin> liveview;

private:
    std::function<Device*()> keptDevice;
};

// The kind in the names and messages of parameterised tests.
inline void PrintTo(DeviceWindowFixture::Kind kind, std::ostream* out)
{
    *out << (kind == DeviceWindowFixture::Kind::Software ? "Software" : "Hardware");
}
