// The frame the application draws (App::Render): its control list, last to first, with the camera, the projection
// and the client rectangle of the installed FrameViewHost. Neither the view nor the shell takes part.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/base/FrameViewHost.h"
#include "app/base/MainFrame.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/memory/MemoryApi.h"
#include "support/app/AppFixture.h"

namespace {

// What a view answers: a camera at (10, 20, 30) turned by a yaw and a pitch, a projection that doubles x and a 64 x
// 48 client rectangle at (5, 7).
class FixedFrameView : public FrameViewHost
{
public:
    ViewMatrix GetCamera() const override { return ViewMatrix(Vec3(10.0f, 20.0f, 30.0f), 0.5f, 0.25f); }
    Matrix GetProjection() const override
    {
        Matrix projection;
        projection._11 = 2.0f;
        return projection;
    }
    ScreenRect GetClientRect() const override { return ScreenRect(5, 7, 69, 55); }
};

// A main frame that is only ever being sized or not.
class SizingFrame : public MainFrame
{
public:
    QWidget* GetWidget() override { return nullptr; }
    bool IsSizing() const override { return sizing; }
    bool IsMinimized() const override { return false; }
    bool OwnsActiveWindow() const override { return true; }
    void SelectViewTab(int) override {}
    void UpdateCommandUI() override {}
    void PostClose() override {}

    bool sizing = false;
};

// What a control was drawn with.
struct Drawn
{
    Matrix camera;
    Matrix projection;
    ScreenRect rect;
};

class AppRenderTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        services.SetApiFactory([](GfxBackend) -> GfxApi* {
            MemoryApiOptions options;
            options.windowRect = [](GfxWindow window, GfxRect* rect) {
                if (!window || !rect)
                    return false;
                *rect = GfxRect{0, 0, 64, 48};
                return true;
            };
            return GfxCreateMemoryApi(options);
        });
        services.CreateRegistries();
        app.SetMainFrame(&frame);
        TestControl* view = MakeControl("view");
        TestControl* scene = MakeControl("scene");
        for (TestControl* control : {view, scene}) {
            control->onDraw = [this](DrawContext& context) {
                drawn.push_back({context.camera.matrix, context.projection, context.viewport});
            };
            app.GetControlList().Add(control);
        }
    }
    void TearDown() override
    {
        app.SetMainFrame(nullptr);
        AppFixture::TearDown();
    }

    // The program's device from now on, until the services end.
    void MakeDevice()
    {
        device = std::make_unique<SwDevice>();
        services.KeepDevice(device);
        static int windowTag = 0;
        ASSERT_TRUE(device->Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr));
    }

    SizingFrame frame;
    std::unique_ptr<SwDevice> device;
    std::vector<Drawn> drawn;
};

TEST_F(AppRenderTest, DrawsTheControlListLastToFirstWithTheInstalledViewsCameraProjectionAndRectangle)
{
    MakeDevice();
    FixedFrameView view;
    ScopedInstall<FrameViewHost> install(&view);
    TestControl::journal.clear();
    app.Render();
    EXPECT_EQ(TestControl::journal, std::vector<std::string>({"scene:Draw", "view:Draw"}));
    ASSERT_EQ(drawn.size(), 2u);
    for (const Drawn& each : drawn) {
        EXPECT_TRUE(each.camera == view.GetCamera().matrix);
        EXPECT_TRUE(each.projection == view.GetProjection());
        EXPECT_EQ(each.rect, ScreenRect(5, 7, 69, 55));
    }
}

TEST_F(AppRenderTest, WithoutAViewTheFrameHasTheIdentityCameraAndProjectionAndAnEmptyRectangle)
{
    MakeDevice();
    app.Render();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(drawn[0].camera == Matrix::Identity());
    EXPECT_TRUE(drawn[0].projection == Matrix::Identity());
    EXPECT_EQ(drawn[0].rect, ScreenRect());
}

TEST_F(AppRenderTest, NothingIsDrawnWithoutADeviceOrWhileTheMainFrameIsBeingSized)
{
    struct Case
    {
        const char* name;
        bool device;
        bool sizing;
        size_t drawn;
    };
    const Case cases[] = {
        {"no device", false, false, 0},
        {"no device, sizing", false, true, 0},
        {"sizing", true, true, 0},
        {"device, not sizing", true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device && !device)
            MakeDevice();
        frame.sizing = c.sizing;
        drawn.clear();
        app.Render();
        EXPECT_EQ(drawn.size(), c.drawn);
    }
}

} // namespace
