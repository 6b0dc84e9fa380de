// Both devices start a frame alike under the background picture: from black, whatever the frame before showed, so
// that where the picture leaves the view uncovered both show the same.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "platform/gfx/Image32.h"
#include "support/engine/DeviceWindowFixture.h"
#include "testkit/DeviceScenes.h"
#include "testkit/SceneRunHost.h"

namespace {

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;

class ClearHost : public SceneRunHost
{
public:
    // Whatever the handle, the window is reported as 64 x 48 at the desktop's origin, the size
    // that the window and the scene run are given in SetUp.
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
};

class DeviceClearTest : public DeviceWindowFixture, public testing::WithParamInterface<DeviceWindowFixture::Kind>
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        RequireDevice(GetParam());
        // A skip or a fatal failure inside the calls above only leaves those functions, so SetUp
        // has to look for it before it makes a device.
        if (IsSkipped() || HasFatalFailure())
            return;
        PrepareWindow(host, static_cast<int>(kWidth), static_cast<int>(kHeight));
        device = NewDevice();
        KeepDevice(device);
        ASSERT_TRUE(device->Init(ViewWindow(), nullptr));
        run = std::make_unique<SceneRun>(*device, kWidth, kHeight);
        // Attached last: the host takes the run by reference, and the run is built on the device.
        host.Attach(*run);
    }
    void TearDown() override
    {
        // The run refers to *device, so it goes before the base class tears its side down.
        run.reset();
        DeviceWindowFixture::TearDown();
    }

    ClearHost host;
    std::unique_ptr<Device> device;
    std::unique_ptr<SceneRun> run;
};

TEST_P(DeviceClearTest, FramesUnderTheBackgroundPictureStartBlack)
{
    // No channel of this colour is zero, so a pixel left over from the first frame cannot pass for
    // black below.
    Texture* green = run->MakeSolidTexture("clear_green", 0xFF20C040u);
    ASSERT_NE(green, nullptr);
    const Matrix identity = Matrix::Identity();
    // A frame that covers the whole view, then one under the background picture that draws nothing.
    const Image32 covered =
        run->Frame(ViewMatrix(), identity, [&](DrawContext&) { DrawPictureOverView(*device, green); });
    ASSERT_FALSE(covered.IsEmpty());
    // Proves that the first frame really left colour behind; otherwise the second check could pass
    // on a view that was black all along. The mask drops alpha.
    EXPECT_EQ(covered.At(kWidth / 2, kHeight / 2) & 0xFFFFFFu, 0x20C040u);
    device->BackPictureEnabled = true;
    // The callback draws nothing, so what the image holds comes from how the frame was started.
    const Image32 empty = run->Frame(ViewMatrix(), identity, [](DrawContext&) {});
    device->BackPictureEnabled = false;
    ASSERT_FALSE(empty.IsEmpty());
    size_t black = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            black += (empty.At(x, y) & 0xFFFFFFu) == 0 ? 1 : 0;
    // All 64 x 48 = 3072 pixels must be black; a single leftover one fails the test.
    EXPECT_EQ(black, static_cast<size_t>(kWidth) * kHeight);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, DeviceClearTest,
                         testing::Values(DeviceWindowFixture::Kind::Software, DeviceWindowFixture::Kind::Hardware),
                         [](const testing::TestParamInfo<DeviceWindowFixture::Kind>& param) {
                             // Names the cases by device instead of by the indices 0 and 1.
                             return param.param == DeviceWindowFixture::Kind::Software ? std::string("Software")
                                                                                       : std::string("Hardware");
                         });

} // namespace
