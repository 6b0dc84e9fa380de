// The rubber band over the picture the device presented last: the frame's lines, what the window shows while the
// band is drawn, moved and taken away, the clamping of its corners, and that no new frame is presented for it. The
// window is stood in for by a presenter that keeps what it is given, part by part, as a window's backing store
// does.

#include "engine/draw/RubberBand.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/GfxDeviceState.h"
#include "tests/engine/DeviceFixture.h"

namespace {

using Pixel = std::pair<int32_t, int32_t>;

// The pixels the lines cover.
std::set<Pixel> PixelsOf(const std::vector<GfxOverlayRect>& lines)
{
    std::set<Pixel> pixels;
    for (const GfxOverlayRect& line : lines) {
        EXPECT_EQ(line.color, 0xFFFFFFFFu);
        for (int32_t y = line.rect.top; y < line.rect.bottom; ++y)
            for (int32_t x = line.rect.left; x < line.rect.right; ++x)
                pixels.insert({x, y});
    }
    return pixels;
}

// The pixels of a frame of the rectangle as drawn: rows top, top + 1, bottom and bottom + 1 from left to right - 1
// when wider than 4; columns left, left + 1, right - 2 and right - 1 from top + 2 to bottom - 1 when higher than 4.
std::set<Pixel> ExpectedFrame(const ScreenRect& r)
{
    std::set<Pixel> pixels;
    if (r.right - r.left > 4) {
        for (int32_t x = r.left; x < r.right; ++x)
            for (int32_t y : {r.top, r.top + 1, r.bottom, r.bottom + 1})
                pixels.insert({x, y});
    }
    if (r.bottom - r.top > 4) {
        for (int32_t y = r.top + 2; y < r.bottom; ++y)
            for (int32_t x : {r.left, r.left + 1, r.right - 2, r.right - 1})
                pixels.insert({x, y});
    }
    return pixels;
}

TEST(RubberBandLines, TheFrameOfARectangleIsTwoPixelsThick)
{
    struct Case
    {
        ScreenRect rect;
        size_t lines;
        size_t pixels;
    };
    const Case cases[] = {
        {ScreenRect(10, 10, 50, 50), 8, 2 * 40 + 2 * 40 + 4 * 38},
        // 4 wide: only the vertical edges (which then meet); 4 high: only the horizontal ones.
        {ScreenRect(10, 10, 14, 50), 4, 4 * 38},
        {ScreenRect(10, 10, 50, 14), 4, 4 * 40},
        // 5 by 5: both.
        {ScreenRect(10, 10, 15, 15), 8, 4 * 5 + 4 * 3},
        // 3 x 3 and a point: nothing.
        {ScreenRect(10, 10, 13, 13), 0, 0},
        {ScreenRect(10, 10, 10, 10), 0, 0},
        // No width but high: the vertical edges still go down the two columns each side of the line.
        {ScreenRect(10, 10, 10, 60), 4, 4 * 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "-" << c.rect.right << ","
                                        << c.rect.bottom);
        const std::vector<GfxOverlayRect> lines = RubberBand::FrameLines(c.rect);
        EXPECT_EQ(lines.size(), c.lines);
        const std::set<Pixel> pixels = PixelsOf(lines);
        EXPECT_EQ(pixels.size(), c.pixels);
        EXPECT_EQ(pixels, ExpectedFrame(c.rect));
    }
}

class RubberBandTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        options.presenter = [this](const MemoryFrame& frame) { Show(frame); };
        ASSERT_TRUE(InitDevice());
        width = static_cast<int32_t>(device->Viewport.Width);
        height = static_cast<int32_t>(device->Viewport.Height);
        ASSERT_GE(width, 100);
        ASSERT_GE(height, 100);
    }

    // What the window keeps: the changed part of each picture shown.
    void Show(const MemoryFrame& frame)
    {
        ++shows;
        ASSERT_TRUE(frame.format == D3DFMT_X8R8G8B8 || frame.format == D3DFMT_A8R8G8B8);
        if (screen.size() != static_cast<size_t>(frame.width) * frame.height)
            screen.assign(static_cast<size_t>(frame.width) * frame.height, 0u);
        for (int32_t y = frame.changed.top; y < frame.changed.bottom; ++y) {
            for (int32_t x = frame.changed.left; x < frame.changed.right; ++x) {
                uint32_t word = 0;
                std::memcpy(&word, frame.bits + static_cast<size_t>(y) * frame.pitch + static_cast<size_t>(x) * 4, 4);
                screen[static_cast<size_t>(y) * frame.width + static_cast<size_t>(x)] = word | 0xFF000000u;
            }
        }
    }

    // A picture of vertical stripes (never white) of a shade, presented as a frame of the view.
    std::vector<uint32_t> PresentPicture(uint32_t shade)
    {
        std::vector<uint32_t> picture(static_cast<size_t>(width) * height);
        for (int32_t x = 0; x < width; x += 8) {
            const uint32_t color = 0xFF000000u | (((x * 3u) & 0x7Fu) << 16) | (shade << 8) | 0x40u;
            const GfxRect stripe{x, 0, std::min(x + 8, width), height};
            EXPECT_EQ(device->D3DDevice->Clear(1, &stripe, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t sx = x; sx < stripe.right; ++sx)
                    picture[static_cast<size_t>(y) * width + sx] = color;
        }
        device->Present();
        return picture;
    }

    // The picture with the frame of the rectangle over it, clipped to the picture.
    std::vector<uint32_t> WithFrame(std::vector<uint32_t> picture, const ScreenRect& rect) const
    {
        for (const auto& [x, y] : ExpectedFrame(rect)) {
            if (x >= 0 && x < width && y >= 0 && y < height)
                picture[static_cast<size_t>(y) * width + x] = 0xFFFFFFFFu;
        }
        return picture;
    }

    // The number of pixels where the window differs from the expected picture.
    size_t Differences(const std::vector<uint32_t>& expected) const
    {
        if (screen.size() != expected.size())
            return expected.size();
        size_t count = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            count += screen[i] != expected[i];
        return count;
    }

    uint32_t PresentCount() const { return static_cast<GfxDeviceState*>(device->D3DDevice)->PresentCount(); }

    std::vector<uint32_t> screen;
    int shows = 0;
    int32_t width = 0;
    int32_t height = 0;
};

TEST_F(RubberBandTest, DraggingFramesTheRectangleOverTheLastPictureWithoutANewFrame)
{
    const std::vector<uint32_t> picture = PresentPicture(0x30);
    ASSERT_EQ(Differences(picture), 0u);
    const uint32_t presents = PresentCount();
    const uint32_t drawCalls = static_cast<GfxDeviceState*>(device->D3DDevice)->DrawCallCount();

    RubberBand band;
    band.Draw(ScreenPoint(50, 50), ScreenPoint(10, 10));
    EXPECT_EQ(band.GetRect(), ScreenRect(10, 10, 50, 50));
    EXPECT_EQ(Differences(WithFrame(picture, ScreenRect(10, 10, 50, 50))), 0u);
    // White, two pixels wide, on the rows and columns of the frame; inside and outside the picture.
    EXPECT_EQ(screen[10 * width + 30], 0xFFFFFFFFu);
    EXPECT_EQ(screen[11 * width + 30], 0xFFFFFFFFu);
    EXPECT_EQ(screen[12 * width + 30], picture[12 * width + 30]);
    EXPECT_EQ(screen[30 * width + 48], 0xFFFFFFFFu);
    EXPECT_EQ(screen[30 * width + 47], picture[30 * width + 47]);

    // Moving the frame leaves no trace of the old one.
    band.Draw(ScreenPoint(20, 30), ScreenPoint(90, 75));
    EXPECT_EQ(band.GetRect(), ScreenRect(20, 30, 90, 75));
    EXPECT_EQ(Differences(WithFrame(picture, ScreenRect(20, 30, 90, 75))), 0u);
    // Shrunk to 3 x 3 the frame goes, and its old place shows the picture.
    band.Draw(ScreenPoint(20, 30), ScreenPoint(23, 33));
    EXPECT_EQ(Differences(picture), 0u);
    band.Draw(ScreenPoint(20, 30), ScreenPoint(24, 60));
    EXPECT_EQ(Differences(WithFrame(picture, ScreenRect(20, 30, 24, 60))), 0u);

    // The drag ends: the picture is as it was.
    band.ResetRect();
    EXPECT_EQ(band.GetRect(), ScreenRect(RubberBand::kNone, RubberBand::kNone, RubberBand::kNone, RubberBand::kNone));
    EXPECT_EQ(Differences(picture), 0u);
    const int showsAfter = shows;
    band.ResetRect();
    EXPECT_EQ(shows, showsAfter) << "nothing left to take away";

    // No frame of the view was drawn or presented for the band.
    EXPECT_EQ(PresentCount(), presents);
    EXPECT_EQ(static_cast<GfxDeviceState*>(device->D3DDevice)->DrawCallCount(), drawCalls);
}

TEST_F(RubberBandTest, CornersClampToThePicture)
{
    const std::vector<uint32_t> picture = PresentPicture(0x50);
    RubberBand band;
    band.Draw(ScreenPoint(-30, height + 60), ScreenPoint(width + 50, -40));
    EXPECT_EQ(band.GetRect(), ScreenRect(0, 0, width, height));
    // The bottom rows lie below the picture and are left out.
    EXPECT_EQ(Differences(WithFrame(picture, ScreenRect(0, 0, width, height))), 0u);
    EXPECT_EQ(screen[static_cast<size_t>(height - 1) * width + width / 2], picture[(height - 1) * width + width / 2]);
    EXPECT_EQ(screen[static_cast<size_t>(height / 2) * width + width - 1], 0xFFFFFFFFu);
    // A coordinate of 0 stays 0.
    band.Draw(ScreenPoint(0, 0), ScreenPoint(30, 40));
    EXPECT_EQ(band.GetRect(), ScreenRect(0, 0, 30, 40));
    EXPECT_EQ(Differences(WithFrame(picture, ScreenRect(0, 0, 30, 40))), 0u);
}

TEST_F(RubberBandTest, ANewFrameOfTheViewReplacesTheBand)
{
    PresentPicture(0x30);
    RubberBand band;
    band.Draw(ScreenPoint(10, 10), ScreenPoint(60, 60));
    const std::vector<uint32_t> second = PresentPicture(0x90);
    EXPECT_EQ(Differences(second), 0u) << "the new picture shows whole, without the band";
    // After the redraw the band forgets its frame without showing anything again.
    const int showsAfter = shows;
    band.ResetRect();
    EXPECT_EQ(shows, showsAfter);
    // The next drag step draws over the new picture.
    band.Draw(ScreenPoint(5, 5), ScreenPoint(40, 40));
    EXPECT_EQ(Differences(WithFrame(second, ScreenRect(5, 5, 40, 40))), 0u);
}

TEST_F(RubberBandTest, NothingIsShownInsideAFrameOrWithoutADevice)
{
    const std::vector<uint32_t> picture = PresentPicture(0x30);
    RubberBand band;
    ASSERT_TRUE(device->BeginScene());
    const int showsBefore = shows;
    band.Draw(ScreenPoint(10, 10), ScreenPoint(60, 60));
    EXPECT_EQ(shows, showsBefore);
    EXPECT_EQ(Differences(picture), 0u);
    ASSERT_EQ(device->D3DDevice->EndScene(), D3D_OK);
    device->InScene = false;

    Device* current = CurrentDevice;
    CurrentDevice = nullptr;
    RubberBand loose;
    loose.Draw(ScreenPoint(10, 10), ScreenPoint(60, 60));
    loose.ResetRect();
    CurrentDevice = current;
    EXPECT_EQ(Differences(picture), 0u);
}

TEST_F(RubberBandTest, TheOverlayCallRefusesBadArgumentsAndALostDevice)
{
    PresentPicture(0x30);
    GfxDevice* gfx = device->D3DDevice;
    EXPECT_EQ(gfx->PresentOverlay(nullptr, 2), D3DERR_INVALIDCALL);
    // Rectangles wholly outside the picture, or empty, draw nothing.
    const GfxOverlayRect outside[] = {{GfxRect{-20, -20, -1, -1}, 0xFFFFFFFFu},
                                      {GfxRect{width, 0, width + 10, 10}, 0xFFFFFFFFu},
                                      {GfxRect{30, 30, 30, 60}, 0xFFFFFFFFu}};
    const int showsBefore = shows;
    EXPECT_EQ(gfx->PresentOverlay(outside, 3), D3D_OK);
    EXPECT_EQ(shows, showsBefore);
    static_cast<NullDevice*>(gfx)->SimulateDeviceLoss();
    const GfxOverlayRect one{GfxRect{0, 0, 10, 10}, 0xFFFFFFFFu};
    EXPECT_EQ(gfx->PresentOverlay(&one, 1), D3DERR_DEVICELOST);
    EXPECT_EQ(shows, showsBefore);
}

} // namespace
