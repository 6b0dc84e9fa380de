// The overlay font over the text layer: a line blended over the render target
// of a memory device (locked) and of the OpenGL device (drawn), each judged
// against QPainter drawing the same text straight onto a picture of the
// target's colours; the device's states as they were afterwards.

#include "engine/text/GlyphScreenFont.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWindow>

#include "engine/device/ScreenFont.h"
#include "platform/gfx/SurfaceCopy.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "support/GuiApplication.h"

namespace {

// The target is just large enough for two lines of text, and small enough that comparing each
// pixel costs little.
constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 40;
// The alpha byte is FF because Compare sets that byte in both pictures before it looks for pixels
// that differ from this value.
constexpr uint32_t kBackground = 0xFF204060u;

// The height is the limit for a whole line in pixels, not the size of the glyphs; the tests expect
// it to lead to a pixel size of 12.
ScreenFontDesc OverlayDesc()
{
    ScreenFontDesc desc;
    desc.face = "MS Shell Dlg";
    desc.height = 14;
    return desc;
}

// QPainter's own picture of the text over the background, as the judge.
QImage Reference(const TextFont& font, const char* text, int x, int y, uint32_t color)
{
    QImage image(static_cast<int>(kWidth), static_cast<int>(kHeight), QImage::Format_RGB32);
    image.fill(QColor::fromRgba(kBackground));
    QFont qfont(QString::fromStdString(font.family));
    qfont.setPixelSize(font.pixelSize);
    // Grey smoothing is asked for because subpixel smoothing tints the edges, and the comparison
    // goes channel by channel.
    qfont.setStyleStrategy(QFont::NoSubpixelAntialias);
    QPainter painter(&image);
    painter.setFont(qfont);
    painter.setPen(QColor::fromRgba(color));
    // drawText takes the baseline, while the overlay font takes the top of the line, so the ascent
    // is added to y.
    painter.drawText(QPoint(x, y + QFontMetrics(qfont).ascent()), QString::fromUtf8(text));
    return image;
}

// The largest channel difference and the number of pixels that differ from
// the background at all.
struct Comparison
{
    int largest = 0;
    // Counted in the actual picture only, it shows that text was really drawn.
    int changed = 0;
};

// Goes over the whole target and keeps the worst channel difference, so a single wrong pixel is
// enough to break a limit.
Comparison Compare(const Image32& actual, const QImage& expected)
{
    Comparison result;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            // The top byte of an X8R8G8B8 pixel carries no colour, so it is set alike on both
            // sides.
            const uint32_t a = actual.At(x, y) | 0xFF000000u;
            const uint32_t e = expected.pixel(static_cast<int>(x), static_cast<int>(y)) | 0xFF000000u;
            // Shifts 0, 8 and 16 pick blue, green and red; the loop ends before the alpha byte.
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF));
                result.largest = std::max(result.largest, d);
            }
            if (a != kBackground)
                ++result.changed;
        }
    }
    return result;
}

class GlyphScreenFontTest : public testing::Test
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("engine_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    void SetUp() override { BRELLOW_REQUIRE_GUI(); }
};

// ---- The software device's target: system memory, locked ----

class MemoryTarget
{
public:
    // The result of CreateDevice is kept in a member because a gtest ASSERT cannot be used in a
    // constructor. Each test has to check it before it touches the device, which is null after a
    // failure.
    explicit MemoryTarget(GfxFormat format = D3DFMT_X8R8G8B8)
    {
        api = GfxRef<MemoryApi>(GfxCreateMemoryApi());
        GfxPresentParameters pp;
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = format;
        pp.SwapEffect = D3DSWAPEFFECT_FLIP;
        // A Direct3D 9 back buffer can be locked only if it was created with this flag, and the
        // locked path is the one under test.
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        // The handle is merely non-null; no window is opened for this target.
        pp.hDeviceWindow = reinterpret_cast<GfxWindow>(0x10);
        pp.Windowed = true;
        made = api->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                 device.Put());
        // Without a device there is nothing to clear, and the call would go through a null
        // pointer.
        if (GfxSucceeded(made))
            device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    }

    // Reads the back buffer into a 32-bit picture, so the same pixel access serves the 16-bit and
    // the 32-bit target.
    Image32 Picture()
    {
        GfxRef<GfxSurface> back;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put());
        Image32 picture;
        EXPECT_EQ(SurfaceCopy::ToImage(back.Get(), nullptr, picture), D3D_OK);
        return picture;
    }

    GfxResult made = E_FAIL;
    // Declared before the device, so that the device is released first when the members are
    // destroyed in reverse order.
    GfxRef<MemoryApi> api;
    GfxRef<GfxDevice> device;
};

TEST_F(GlyphScreenFontTest, BlendsTheLineIntoALockableTargetAsQPainterWould)
{
    MemoryTarget target;
    ASSERT_EQ(target.made, D3D_OK);
    GlyphScreenFont font(target.device.Get(), OverlayDesc());
    ASSERT_EQ(target.device->BeginScene(), D3D_OK);
    EXPECT_EQ(font.DrawText("Frame 12.5 fps", 6, 4, 0xFFFFFF00u), D3D_OK);
    // Half-transparent white tests the blending itself: over the background's red of 32, a fully
    // covered pixel becomes 32 + 223 * 128 / 255, about 144.
    EXPECT_EQ(font.DrawText("Half", 6, 20, 0x80FFFFFFu), D3D_OK);
    target.device->EndScene();

    EXPECT_EQ(font.GetTextFont().family, "DejaVu Sans");
    EXPECT_EQ(font.GetTextFont().pixelSize, 12) << "the largest size whose line is at most 14 pixels";
    EXPECT_LE(QFontMetrics([&] {
                  QFont f("DejaVu Sans");
                  f.setPixelSize(12);
                  return f;
              }())
                  .height(),
              14);

    // The expected picture is painted in the same order as the font drew, the second line over the
    // result of the first.
    QImage expected = Reference(font.GetTextFont(), "Frame 12.5 fps", 6, 4, 0xFFFFFF00u);
    {
        QPainter painter(&expected);
        QFont qfont("DejaVu Sans");
        qfont.setPixelSize(font.GetTextFont().pixelSize);
        qfont.setStyleStrategy(QFont::NoSubpixelAntialias);
        painter.setFont(qfont);
        painter.setPen(QColor::fromRgba(0x80FFFFFFu));
        painter.drawText(QPoint(6, 20 + QFontMetrics(qfont).ascent()), "Half");
    }
    const Comparison c = Compare(target.Picture(), expected);
    // Two levels per channel are allowed for the rounding of the blend; a line shifted by one
    // pixel would differ by far more.
    EXPECT_LE(c.largest, 2);
    EXPECT_GT(c.changed, 100);
}

TEST_F(GlyphScreenFontTest, LinesBeyondTheEdgesAreCutAndOthersChangeNothing)
{
    MemoryTarget target(D3DFMT_R5G6B5);
    ASSERT_EQ(target.made, D3D_OK);
    GlyphScreenFont font(target.device.Get(), OverlayDesc());
    // The 16-bit target rounds the cleared colour, so the later pictures are compared with this
    // one and not with kBackground.
    const Image32 before = target.Picture();
    // Four lines that can show nothing: past the right edge, above the top, empty, and with zero
    // alpha. Each one counts as success and leaves the pixels as they were.
    EXPECT_EQ(font.DrawText("far away", 500, 10, 0xFFFFFFFFu), D3D_OK);
    EXPECT_EQ(font.DrawText("above", 10, -100, 0xFFFFFFFFu), D3D_OK);
    EXPECT_EQ(font.DrawText("", 10, 10, 0xFFFFFFFFu), D3D_OK);
    EXPECT_EQ(font.DrawText("invisible", 10, 10, 0x00FFFFFFu), D3D_OK);
    EXPECT_TRUE(target.Picture() == before);

    // Negative coordinates cut the line at the left and at the top at once, so the first visible
    // glyph pixel comes from inside the line's picture.
    EXPECT_EQ(font.DrawText("Left edge", -20, -5, 0xFFFFFFFFu), D3D_OK);
    EXPECT_EQ(font.DrawText("Right edge", 70, 30, 0xFFFFFFFFu), D3D_OK);
    // Only 16 columns and 6 rows of the target lie beyond this point, so the line is cut on both
    // far sides.
    EXPECT_EQ(font.DrawText("Far corner", 80, 34, 0xFFFFFFFFu), D3D_OK);
    const Image32 after = target.Picture();
    int cornerChanged = 0;
    int edgeChanged = 0;
    for (uint32_t y = 0; y < 10; ++y) {
        for (uint32_t x = 0; x < 20; ++x) {
            cornerChanged += after.At(x, y) != before.At(x, y);
            // The same 20 by 10 block is walked backwards from the opposite corner: x = 0, y = 0
            // looks at pixel (95, 39).
            edgeChanged += after.At(kWidth - 1 - x, kHeight - 1 - y) != before.At(kWidth - 1 - x, kHeight - 1 - y);
        }
    }
    EXPECT_GT(cornerChanged, 5) << "the line cut by the top-left corner shows its part";
    EXPECT_GT(edgeChanged, 5) << "the line cut by the bottom-right corner shows its part";
}

TEST_F(GlyphScreenFontTest, TheFactoryMakesGlyphFonts)
{
    MemoryTarget target;
    ASSERT_EQ(target.made, D3D_OK);
    GlyphScreenFontFactory factory;
    std::unique_ptr<ScreenFont> font;
    {
        // The factory is installed for the creation alone. The font is used after the scope has
        // ended, so it must not depend on the factory still being installed.
        ScopedInstall<ScreenFontFactory> install(&factory);
        EXPECT_EQ(ScreenFont::Create(target.device.Get(), OverlayDesc(), &font), D3D_OK);
    }
    ASSERT_NE(font, nullptr);
    // DrawText alone would not tell which kind of font was made, so the dynamic type is asked for.
    EXPECT_NE(dynamic_cast<GlyphScreenFont*>(font.get()), nullptr);
    EXPECT_EQ(font->DrawText("Text", 0, 0, 0xFFFFFFFFu), D3D_OK);
}

// ---- The hardware device's target: drawn through a program ----

TEST_F(GlyphScreenFontTest, DrawsTheLineOnTheOpenGLDeviceAsQPainterWouldAndRestoresItsStates)
{
    GlApiOptions options;
    options.checking = true;
    std::string why;
    GfxRef<GlApi> api(GlApi::Create(options, &why));
    if (!api)
        GTEST_SKIP() << "no OpenGL 3.3 core context: " << why;
    // Window and API are declared before the device and therefore outlive it.
    QWindow window;
    window.resize(static_cast<int>(kWidth), static_cast<int>(kHeight));
    GfxPresentParameters pp;
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = &window;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = D3DFMT_D24X8;
    GfxRef<GfxDevice> device;
    ASSERT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, device.Put()),
              D3D_OK);
    // A plain pointer without a reference; the device reference above keeps it valid until the end
    // of the test.
    auto* gl = static_cast<GlDevice*>(device.Get());
    {
        // The font lives in an inner scope, so that GL errors raised while it is released are
        // still collected by the loop at the end.
        GlyphScreenFont font(device.Get(), OverlayDesc());
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
        // Wireframe filling would reduce the text's quads to outlines. DrawText therefore has to
        // set its own fill mode for the picture to match, and put this one back afterwards.
        ASSERT_EQ(device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRS_ZENABLE, 1), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(font.DrawText("Frame 12.5 fps", 6, 4, 0xFFFFFF00u), D3D_OK);
        EXPECT_EQ(font.DrawText("Frame 12.5 fps", 6, 20, 0x80FFFFFFu), D3D_OK);
        device->EndScene();

        uint32_t value = 0;
        device->GetRenderState(D3DRS_FILLMODE, &value);
        EXPECT_EQ(value, static_cast<uint32_t>(D3DFILL_WIREFRAME));
        device->GetRenderState(D3DRS_ZENABLE, &value);
        EXPECT_EQ(value, 1u);
        // Blending was not switched on here, so it must read as off again although the line was
        // blended.
        device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
        EXPECT_EQ(value, 0u);
        GfxRef<GfxVertexDeclaration> declaration;
        device->GetVertexDeclaration(declaration.Put());
        EXPECT_FALSE(declaration) << "the layout the device had (none)";

        QImage expected = Reference(font.GetTextFont(), "Frame 12.5 fps", 6, 4, 0xFFFFFF00u);
        {
            QPainter painter(&expected);
            QFont qfont("DejaVu Sans");
            qfont.setPixelSize(font.GetTextFont().pixelSize);
            qfont.setStyleStrategy(QFont::NoSubpixelAntialias);
            painter.setFont(qfont);
            painter.setPen(QColor::fromRgba(0x80FFFFFFu));
            painter.drawText(QPoint(6, 20 + QFontMetrics(qfont).ascent()), "Frame 12.5 fps");
        }
        GfxRef<GfxSurface> back;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()), D3D_OK);
        Image32 picture;
        ASSERT_TRUE(GlDevice::ReadSurface(back.Get(), &picture));
        const Comparison c = Compare(picture, expected);
        // One level more is allowed than for the memory target, as here the driver does the
        // blending and rounding.
        EXPECT_LE(c.largest, 3);
        EXPECT_GT(c.changed, 100);
    }
    for (const std::string& error : gl->TakeGlErrors())
        ADD_FAILURE() << error;
}

} // namespace
