// The camera view: the pattern in a sunken edge without a viewpoint, the device's picture with one, the lens it
// renders through, and a repaint that leaves the automatic dimensions and their listeners alone.

#include <QMouseEvent>
#include <QPainter>

#include "app/controls/CameraView.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/SettingsListener.h"
#include "engine/model/Model.h"
#include "tests/app/controls/ControlsFixture.h"
#include "tests/app/controls/FlatColorDevice.h"

namespace {

// Counts what reaches the settings' listeners.
class CountingListener : public SettingsListener
{
public:
    void AutoDimensionsChanged(bool) override { ++dimensionCalls; }
    void TimeOfDayChanged(int32_t) override { ++timeCalls; }
    int dimensionCalls = 0;
    int timeCalls = 0;
};

// A view lens the shell answers.
class LensShell : public SceneShell
{
public:
    bool GetViewLens(ViewLens& out) override
    {
        out = lens;
        return true;
    }
    ViewLens lens;
};

class CameraViewTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so it is asked for
        // again here before the settings and the window are made.
        if (IsSkipped())
            return;
        settings = std::make_unique<Settings>(store);
        parent.resize(200, 200);
        parent.show();
    }
    void TearDown() override
    {
        // The settings were built over the fixture's store, so they go before the base class takes
        // that store's installation back.
        settings.reset();
        ControlsTest::TearDown();
    }

    // Drops the alpha byte so a pixel compares with a plain 0x00RRGGBB value: 0xFFFF0000 becomes
    // 0xFF0000.
    static uint32_t Rgb(const QImage& picture, int x, int y) { return picture.pixel(x, y) & 0xFFFFFFu; }

    std::unique_ptr<Settings> settings;
    QWidget parent;
};

TEST_F(CameraViewTest, WithoutAViewpointItShowsThePatternInASunkenEdge)
{
    FlatColorDevice device(0xFF0000);
    CameraView view;
    view.Create(&parent, QRect(20, 30, 64, 48), 5);
    EXPECT_FALSE(view.HasViewpoint());
    const QImage picture = view.Picture();
    EXPECT_TRUE(device.calls.empty()) << "nothing to render without a viewpoint";
    // The pattern is anchored to the screen, not to the view, so the expected pixel depends on
    // where the view landed. With an origin at x = 300, the view's x = 1 shows tile column 301 %
    // 256 = 45.
    const QPoint screen = UISkin::ScreenOrigin(&view);
    for (const QPoint inside : {QPoint(1, 1), QPoint(30, 20), QPoint(62, 46)})
        EXPECT_EQ(Rgb(picture, inside.x(), inside.y()), TileAt(inside.x(), inside.y(), screen)) << inside.x();
    // Dark on the left and top, light on the right and bottom makes the edge look sunken. In a 64
    // by 48 view the last column is 63 and the last row 47, which leaves 1 to 62 and 1 to 46 for
    // the inside.
    EXPECT_EQ(Rgb(picture, 0, 10), 0x493424u);
    EXPECT_EQ(Rgb(picture, 10, 0), 0x493424u);
    EXPECT_EQ(Rgb(picture, 63, 10), 0xFFE3BBu);
    EXPECT_EQ(Rgb(picture, 10, 47), 0xFFE3BBu);
}

TEST_F(CameraViewTest, OverADeviceThatRendersRedItShowsRedInsideTheEdge)
{
    FlatColorDevice device(0xFF0000);
    CameraView view;
    view.Create(&parent, QRect(20, 30, 64, 48), 5);
    view.SetLookAt(Vec3(0, 100, 0), Vec3(100, 0, 100), Vec3(0, 1, 0));
    const QImage picture = view.Picture();
    // An assertion, because the lines below index the first call.
    ASSERT_EQ(device.calls.size(), 1u);
    // The device is asked for the full size of the control, although the edge then covers the
    // outermost pixels.
    EXPECT_EQ(device.calls[0].width, 64u);
    EXPECT_EQ(device.calls[0].height, 48u);
    EXPECT_EQ(device.calls[0].clearColor, CameraView::kDefaultBackground);
    EXPECT_EQ(device.calls[0].model, nullptr);
    for (const QPoint inside : {QPoint(1, 1), QPoint(30, 20), QPoint(62, 46)})
        EXPECT_EQ(Rgb(picture, inside.x(), inside.y()), 0xFF0000u);
    EXPECT_EQ(Rgb(picture, 0, 10), 0x493424u);
    EXPECT_EQ(Rgb(picture, 63, 10), 0xFFE3BBu);

    // A device that gives no picture leaves the pattern behind the edge.
    device.failing = true;
    const QImage none = view.Picture();
    EXPECT_EQ(Rgb(none, 30, 20), TileAt(30, 20, UISkin::ScreenOrigin(&view)));
    // Cleared, the viewpoint renders nothing.
    view.ClearViewpoint();
    // Forgets the earlier renders, so an empty list afterwards speaks for the next Picture alone.
    device.calls.clear();
    view.Picture();
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(CameraViewTest, ItRendersThroughTheViewsLensOrAModelsOwnDistances)
{
    LensShell shell;
    shell.lens.fov = 0.9f;
    shell.lens.nearPlane = 7.0f;
    shell.lens.farPlane = 12000.0f;
    ScopedInstall<SceneShell> install(&shell);
    FlatColorDevice device(0x00FF00);
    CameraView view;
    // 80 by 40 gives the aspect ratio 2.0 that both expected projections use.
    view.Create(&parent, QRect(0, 0, 80, 40), 0);
    view.SetFromAngles(Vec3(10, 20, 30), 0.5f, -0.25f);
    view.SetBackgroundColor(0xFF404040u);
    view.Picture();
    Model model("data\\model\\none.ism");
    view.SetModel(&model);
    EXPECT_EQ(model.refCount, 1);
    view.Picture();
    // The model is declared after the view and so is destroyed first; the view has to give its
    // reference back while the model still exists.
    view.SetModel(nullptr);
    EXPECT_EQ(model.refCount, 0);
    ASSERT_EQ(device.calls.size(), 2u);
    Matrix scene;
    Matrix::SetPerspective(scene, 0.9f, 2.0f, 7.0f, 12000.0f);
    Matrix alone;
    // Field of view and aspect stay those of the lens; just the near and far distances change once
    // a model is set.
    Matrix::SetPerspective(alone, 0.9f, 2.0f, CameraView::kModelNear, CameraView::kModelFar);
    EXPECT_EQ(device.calls[0].projection, scene);
    EXPECT_EQ(device.calls[1].projection, alone);
    EXPECT_EQ(device.calls[1].model, &model);
    EXPECT_EQ(device.calls[1].clearColor, 0xFF404040u);
    EXPECT_EQ(device.calls[0].view.matrix, ViewMatrix(Vec3(10, 20, 30), 0.5f, -0.25f).matrix);
}

TEST_F(CameraViewTest, ARepaintLeavesTheDimensionSettingAndItsListenersUntouched)
{
    CountingListener listener;
    ScopedInstall<SettingsListener> install(&listener);
    // Both values are tried: with false alone, a view that switched the setting off and left it
    // off would pass.
    for (const bool on : {true, false}) {
        settings->SetAutoDimensionsQuietly(on);
        FlatColorDevice device(0xFF0000);
        std::vector<bool> duringRender;
        // Reads the setting in the middle of a render, the one moment when the view's temporary
        // change can be seen.
        device.onRender = [&] { duringRender.push_back(Settings::Get()->GetAutoDimensions()); };
        CameraView view;
        view.Create(&parent, QRect(0, 0, 32, 32), 1);
        view.SetLookAt(Vec3(0, 10, 0), Vec3(0, 0, 10), Vec3(0, 1, 0));
        view.Picture();
        view.repaint();
        // Without a single render the loop below would check nothing and still pass.
        ASSERT_FALSE(duringRender.empty());
        for (const bool seen : duringRender)
            EXPECT_FALSE(seen) << "the labels stay out of the small view";
        EXPECT_EQ(settings->GetAutoDimensions(), on);
        // The listener lives across both rounds and its counts are not reset, so zero here covers
        // the quiet setter as well as the renders.
        EXPECT_EQ(listener.dimensionCalls, 0);
        EXPECT_EQ(listener.timeCalls, 0);
    }
}

TEST_F(CameraViewTest, AClickSendsACommandWhenTheIdIsNotZero)
{
    NotificationLog log;
    log.resize(100, 100);
    for (const int id : {0, 9}) {
        // The log outlives each view, so the entries of the round before are dropped.
        log.entries.clear();
        CameraView view;
        view.Create(&log, QRect(0, 0, 20, 20), id);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        // The command may be posted rather than sent, so the queue is emptied before counting.
        Deliver();
        EXPECT_EQ(log.Of(ControlEvent::kCommand).size(), id ? 1u : 0u) << id;
    }
}

} // namespace
