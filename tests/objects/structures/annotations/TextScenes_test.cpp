// A white label laid on the dark ground, unselected, drawn by both devices from above: its letters show white where
// Qt's own rasterisation of the word puts ink, the ground elsewhere stays as it was; against a golden picture (the
// software device's own; the hardware's block means near it).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QWindow>
#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/document/SceneGroundHeightHost.h"
#include "core/base/FrameClock.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Box.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/device/HwDevice.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/soft/SwDevice.h"
#include "objects/structures/annotations/Text.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/gl/GlBackend.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "platform/text/FontFamilies.h"
#include "support/GuiApplication.h"
#include "testkit/DeviceScenes.h"
#include "testkit/GoldenImages.h"
#include "testkit/SceneRunHost.h"
#include "tests/objects/terrain/LandscapeFixture.h"

namespace {

// Renders a label in a small scene with each device and judges the picture twice: by counting
// white pixels inside and outside the label's projected box, and against a stored picture. The
// fixture chooses the graphics interface and device from the test's parameter, opens them on a
// window of this size and tears them down in a set order. Frames are taken from straight above
// with a fixed camera, and the test repeats that camera's numbers to find the label in the
// picture. The software device is compared pixel by pixel, the hardware device by averages over
// blocks.
constexpr uint32_t kWidth = 200;
constexpr uint32_t kHeight = 150;
// How far the hardware's block means may lie from the software golden's, and the share of blocks allowed beyond:
// the devices fill the glyphs' edges by their own rules.
constexpr int kBlockChannel = 16;
constexpr size_t kBlockOutlierPermille = 60;

enum class Kind
{
    Software,
    Hardware,
};

// Gives the picture's size as the window's rectangle whatever window is asked about, so the
// device's size does not depend on how the desktop places or scales the window.
class LabelRenderHost : public SceneRunHost
{
public:
    bool GetWindowScreenRect(GfxWindow, GfxRect& rect) const override
    {
        rect = GfxRect{0, 0, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight)};
        return true;
    }
};

class TextScenesTest : public LandscapeFixture, public testing::WithParamInterface<Kind>
{
protected:
    static void SetUpTestSuite()
    {
        LandscapeFixture::SetUpTestSuite();
        // Qt needs its application object before windows and fonts are used, so it is started
        // here, ahead of the first test.
        GuiApplication::Start("objects_tests");
        Text::InitClass();
    }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

    void BeforeNewDocument() override
    {
        BRELLOW_REQUIRE_GUI();
        // The hardware case first tries to make a GL context and lets it go at once. Where there
        // is none the test is skipped with the reason, and SetUp then sees the skip and stops.
        if (GetParam() == Kind::Hardware) {
            std::string why;
            if (!GfxRef<GlApi>(GlApi::Create(GlApiOptions{}, &why)))
                GTEST_SKIP() << "no OpenGL 3.3 core context: " << why;
        }
        // The list belongs to the application and outlives a test, so it is filled only when it is
        // still empty.
        if (App::Get().GetFontFamilies().empty())
            ListFontFamilies(App::Get().GetFontFamilies());
        groundInstall.Install(&ground);
        services.UseRepositoryHome();
        services.OpenDataFiles(files);
        services.InstallRenderHost(renderHost);
        // The pair has to match: the software device works on the memory interface, the hardware
        // device on GL. The factory is set before the registries and the device are made.
        if (GetParam() == Kind::Software) {
            services.SetApiFactory([](GfxBackend) -> GfxApi* { return GfxCreateMemoryApi(MemoryApiOptions{}); });
            device = std::make_unique<SwDevice>();
        } else {
            services.SetApiFactory([](GfxBackend) -> GfxApi* { return GlApi::Create(GlApiOptions{}); });
            services.AllowProcessorGl();
            device = std::make_unique<HwDevice>();
        }
        services.CreateRegistries();
        view = std::make_unique<QWindow>();
        view->resize(static_cast<int>(kWidth), static_cast<int>(kHeight));
        // The device was initialised on the window, so it is released first and the window after
        // it.
        services.KeepDevice([this] {
            device.reset();
            view.reset();
        });
        // A failed assertion leaves only this function, which is why SetUp asks for a fatal
        // failure before it goes on.
        ASSERT_TRUE(device->Init(static_cast<GfxWindow>(view.get()), nullptr));
        device->BackPictureEnabled = true;
        run = std::make_unique<SceneRun>(*device, kWidth, kHeight);
        renderHost.Attach(*run);
    }
    void SetUp() override
    {
        LandscapeFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Fixed for both devices, so that the light in the picture does not hang on whatever the
        // document starts with.
        settings->SetTimeOfDay(1);
        Settle();
    }
    void TearDown() override
    {
        // Queued items go first, while the scene they were drawn from still exists. The run holds
        // on to the device, so it is dropped before the base class takes down the rest.
        RenderList::Get().Clear();
        app.ResetForTests();
        run.reset();
        settings.reset();
        LandscapeFixture::TearDown();
        groundInstall.Restore();
        FrameClock::Reset();
    }

    // Straight down onto the point, the plan's +x to the right and +z up the picture.
    Image32 FrameFromAbove(const Vec3& at, float distance)
    {
        ViewMatrix camera;
        // The view runs along the y axis, so y cannot serve as the up direction; z does, which
        // puts +z at the top of the picture.
        camera.LookAt(at + Vec3(0, distance, 0), at, Vec3(0, 0, 1));
        Matrix projection;
        Matrix::SetPerspective(projection, 0.9f, static_cast<float>(kWidth) / static_cast<float>(kHeight), 6.0f,
                               30000.0f);
        return run->Frame(camera, projection, [&](DrawContext& context) { scene->DrawScene(context); });
    }

    std::string DeviceName() const { return GetParam() == Kind::Software ? "software" : "hardware"; }

    void ExpectGolden(const Image32& picture, const std::string& name)
    {
        ASSERT_FALSE(picture.IsEmpty());
        // Both devices use the software picture; there is no separate golden for the hardware.
        const std::string golden = "software-" + name + ".png";
        if (GetParam() == Kind::Software) {
            GoldenTolerance tolerance;
            tolerance.channel = 3;
            // For 200 x 150 pixels this is 30000 / 500 = 60 pixels that may go beyond the channel
            // tolerance.
            tolerance.outliers = picture.PixelCount() / 500;
            const GoldenResult result = CompareWithGolden(golden, picture, tolerance);
            EXPECT_TRUE(result.matched) << result.message;
            return;
        }
        Image32 expected;
        {
            std::ifstream in(GoldenFolder() + "/" + golden, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // An empty read means there is no golden. The picture is written out before the
            // assertion below ends the function, so there is something to look at.
            if (bytes.empty())
                WritePng(GoldenOutputFolder() + "/hardware-" + name + ".actual.png", picture);
            ASSERT_FALSE(bytes.empty()) << "no golden " << golden;
            ASSERT_TRUE(GfxSucceeded(ImageCodec::Decode(bytes.data(), bytes.size(), expected)));
            expected.MakeOpaque();
        }
        // The loop runs over this picture's blocks and reads the other at the same places, so both
        // pictures must have the same size.
        const Image32 mine = BlockMeans(picture), theirs = BlockMeans(expected);
        int largest = 0;
        size_t beyond = 0;
        for (uint32_t y = 0; y < mine.Height(); ++y)
            for (uint32_t x = 0; x < mine.Width(); ++x) {
                const uint32_t a = mine.At(x, y), b = theirs.At(x, y);
                // The difference of two blocks is that of their worst channel; alpha is left out.
                // The values are made signed first, as an unsigned subtraction would wrap around.
                const int d =
                    std::max({std::abs(static_cast<int>(Image32::RedOf(a)) - static_cast<int>(Image32::RedOf(b))),
                              std::abs(static_cast<int>(Image32::GreenOf(a)) - static_cast<int>(Image32::GreenOf(b))),
                              std::abs(static_cast<int>(Image32::BlueOf(a)) - static_cast<int>(Image32::BlueOf(b)))});
                largest = std::max(largest, d);
                beyond += d > kBlockChannel ? 1 : 0;
            }
        // With 50 x 37 = 1850 blocks, 60 in a thousand allows 111 of them beyond the limit.
        EXPECT_LE(beyond, mine.PixelCount() * kBlockOutlierPermille / 1000) << "largest difference " << largest;
        // HasFailure covers the whole test so far, so the picture is also written when one of the
        // earlier checks on white pixels has failed.
        if (HasFailure())
            WritePng(GoldenOutputFolder() + "/hardware-" + name + ".actual.png", picture);
    }

    // The picture averaged over blocks of 4 x 4 pixels.
    static Image32 BlockMeans(const Image32& picture)
    {
        // Whole blocks only: 200 x 150 gives 50 x 37, and the last two rows of pixels are left
        // out.
        Image32 means(picture.Width() / 4, picture.Height() / 4);
        for (uint32_t by = 0; by < means.Height(); ++by)
            for (uint32_t bx = 0; bx < means.Width(); ++bx) {
                uint32_t sum[3] = {};
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x) {
                        const uint32_t p = picture.At(bx * 4 + x, by * 4 + y);
                        sum[0] += Image32::RedOf(p);
                        sum[1] += Image32::GreenOf(p);
                        sum[2] += Image32::BlueOf(p);
                    }
                // Adding 8, half of the 16 pixels, rounds to the nearest value. Full white stays
                // in range: (4080 + 8) / 16 = 255.
                means.At(bx, by) = Image32::Argb(255, (sum[0] + 8) / 16, (sum[1] + 8) / 16, (sum[2] + 8) / 16);
            }
        return means;
    }

    LabelRenderHost renderHost;
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    std::unique_ptr<DataFileSystem> files;
    // Members are destroyed in reverse order, so the run goes before the device and the device
    // before its window, even when TearDown has not released them.
    std::unique_ptr<QWindow> view;
    std::unique_ptr<Device> device;
    std::unique_ptr<SceneRun> run;
};

bool IsWhite(uint32_t p)
{
    // The darkest channel decides, so a bright but coloured pixel such as pure yellow, with no
    // blue, is not taken for white.
    return std::min({Image32::RedOf(p), Image32::GreenOf(p), Image32::BlueOf(p)}) > 200;
}

TEST_P(TextScenesTest, AWhiteLabelOnTheGroundShowsWhiteLetters)
{
    const Vec3 at(1220, 0, 1220);
    const float distance = 160.0f;
    // The same view without the label. With no white pixel in it, whatever white is found later
    // must come from the label.
    const Image32 bare = FrameFromAbove(at, distance);
    size_t whiteGround = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            whiteGround += IsWhite(bare.At(x, y)) ? 1 : 0;
    ASSERT_EQ(whiteGround, 0u) << "the bare ground has no white";

    // "HOLE": straight strokes, and the hole of the O must stay ground.
    auto* label = static_cast<Text*>(app.CreateObject(ClassIds::Text));
    label->Init(Vec3(1160, 0, 1208), "HOLE", Text::DefaultFontIndex(), 0, Text::kDefaultColor, 24.0f, 0.0f, 0);
    scene->AddObject(label, true);
    // Nothing is selected when the frame is drawn, since the test is about the label's own colour
    // and not its look when selected.
    scene->SelectNone();
    Settle();
    ASSERT_FALSE(label->IsSelected());
    const Image32 picture = FrameFromAbove(at, distance);

    // The label's box on the ground, projected as the frame's camera sees it, one pixel wider each way.
    ViewMatrix camera;
    // These numbers have to stay the same as in FrameFromAbove, or the box would be looked for in
    // the wrong part of the picture.
    camera.LookAt(at + Vec3(0, distance, 0), at, Vec3(0, 0, 1));
    Matrix projection;
    Matrix::SetPerspective(projection, 0.9f, static_cast<float>(kWidth) / static_cast<float>(kHeight), 6.0f, 30000.0f);
    const Matrix toClip = camera.matrix * projection;
    const Box& box = label->GetBounds();
    // The limits start the wrong way round, so the first corner replaces all four.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (float x : {box.min.x, box.max.x})
        for (float z : {box.min.z, box.max.z}) {
            const Vec3 clip = Vec3(x, box.max.y, z).TransformCoord(toClip);
            // Clip coordinates run from -1 to 1 with y upwards and pixels run downwards, hence the
            // turned sign: y = 1 gives row 0 and y = 0 gives row 75.
            const float sx = (clip.x + 1.0f) * 0.5f * kWidth, sy = (1.0f - clip.y) * 0.5f * kHeight;
            left = std::min(left, sx), right = std::max(right, sx);
            top = std::min(top, sy), bottom = std::max(bottom, sy);
        }
    // A box this large also guarantees that some pixels count as inside, so the share below never
    // divides by zero.
    ASSERT_GT(right - left, 40.0f);
    ASSERT_GT(bottom - top, 10.0f);
    const auto inside = [&](uint32_t x, uint32_t y) {
        // A pixel is judged by its centre, half a pixel in from its corner.
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        return fx >= left - 1.0f && fx <= right + 1.0f && fy >= top - 1.0f && fy <= bottom + 1.0f;
    };
    size_t whiteInside = 0, whiteOutside = 0, allInside = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const bool white = IsWhite(picture.At(x, y));
            if (inside(x, y)) {
                ++allInside;
                whiteInside += white ? 1 : 0;
            } else {
                whiteOutside += white ? 1 : 0;
            }
        }
    // The letters are white, not the ambient grey of a surface facing away from the light or of a grey texture:
    // capitals of this font cover about a third of their box, and nothing white lies outside it.
    EXPECT_GT(static_cast<double>(whiteInside) / static_cast<double>(allInside), 0.25) << DeviceName();
    EXPECT_EQ(whiteOutside, 0u) << DeviceName();
    // The middle of the O (the second quarter of the word) is the ground seen through its hole.
    const uint32_t holeX = static_cast<uint32_t>(left + (right - left) * 0.375f);
    const uint32_t holeY = static_cast<uint32_t>((top + bottom) * 0.5f);
    EXPECT_FALSE(IsWhite(picture.At(holeX, holeY))) << DeviceName();
    // Comes last, so that on the hardware device a failure of any check above also gets its
    // picture written.
    ExpectGolden(picture, "text-label-hole");
}

INSTANTIATE_TEST_SUITE_P(BothDevices, TextScenesTest, testing::Values(Kind::Software, Kind::Hardware),
                         [](const testing::TestParamInfo<Kind>& param) {
                             // The device's name ends the test's name, so one device can be picked
                             // with a filter; the test library accepts only letters, digits and
                             // underscores there.
                             return param.param == Kind::Software ? std::string("Software") : std::string("Hardware");
                         });

} // namespace
