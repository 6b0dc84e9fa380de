/*
 * Exercises the engine's Device without a window or a graphics driver, on a headless device over a
 * null graphics layer that records its calls and can be told to fail or to be lost. A test first
 * sets the adapter options, the host's fields or the creation flags, because InitDevice already
 * reads them, then drives the device and compares public fields, call names, log counts and the
 * font journal. Loss tests follow one path: simulate the loss, let Present notice it, end the
 * loss, then let CheckDeviceLost or SetFullscreen reset. Screen shots are read back by an outside
 * program, so the BMP writer is not judged by code of its own kind.
 */
#include "engine/device/Device.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>
#include <utility>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/TimeMs.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "support/FatalError.h"
#include "support/OutsideJudge.h"
#include "tests/engine/DeviceFixture.h"
#include "engine/device/HeadlessDevice.h"
#include "tests/engine/TestRenderHost.h"
#include "tests/engine/TestScreenFont.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// ---- Tables ----

TEST(RenderModeTable, HoldsTheModesInOrderWithTheirEffectFilesAndFormats)
{
    const char* names[RenderModeCount] = {
        "model",        "model_vlit", "model_lmap",    "modelenv",      "modelenv_lmap", "model_icon", "model_alpha",
        "model_valpha", "terrain",    "terrain_lmap0", "terrain_lmap1", "region",        "regionz",    "water",
        "fountain",     "heightmap",  "heightmapz",    "text",          "skybox",        "sprite2d",   "sprite3d",
        "line2d",       "line3d",     "corona",        "copytexture",   "billboard",     "backpicture"};
    // Each number is an index into the stride table of the next test. Mode 20, sprite3d, has
    // format 6 and so 24 bytes per vertex in stream 0; mode 2, model_lmap, has format 2 and adds 8
    // bytes in stream 1.
    const int32_t formats[RenderModeCount] = {0, 1, 2, 0, 2, 0, 0, 1, 3, 3, 3, 3, 3, 1,
                                              1, 3, 3, 0, 0, 4, 6, 5, 5, 4, 4, 0, 0};
    for (int32_t mode = 0; mode < RenderModeCount; ++mode) {
        SCOPED_TRACE(mode);
        const RenderModeInfo* info = RenderModeInfoOf(mode);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name, names[mode]);
        EXPECT_EQ(std::string(info->effectFile), std::string("data\\shader\\") + names[mode] + ".fx");
        EXPECT_EQ(info->vertexFormat, formats[mode]);
    }
    // The 27 names take the modes 0 to 26, so -1 and 27 are the nearest values outside and must
    // answer null instead of reading beside the table.
    EXPECT_EQ(RenderModeInfoOf(-1), nullptr);
    EXPECT_EQ(RenderModeInfoOf(27), nullptr);
}

TEST(RenderModeTable, VertexFormatsHaveTheirStreamStrides)
{
    const VertexFormatStrides expected[VertexFormatCount] = {{32, 0}, {32, 4}, {32, 8}, {16, 0},
                                                             {28, 0}, {16, 0}, {24, 0}};
    for (int32_t format = 0; format < VertexFormatCount; ++format) {
        EXPECT_EQ(VertexFormatStridesOf(format).stream0, expected[format].stream0) << format;
        EXPECT_EQ(VertexFormatStridesOf(format).stream1, expected[format].stream1) << format;
    }
    // Strides are listed for the formats 0 to 6; the first number past them must answer zero.
    EXPECT_EQ(VertexFormatStridesOf(7).stream0, 0u);
}

TEST(RenderModeTable, SharedParametersAreNamedAsInTheEffects)
{
    const char* names[SharedParameterCount] = {"tex0",           "tex1",
                                               "tex2",           "tex3",
                                               "emap",           "WaterAlpha",
                                               "LightDir",       "LightAmbient",
                                               "LightDiffuse",   "EyePos",
                                               "World",          "View",
                                               "WorldView",      "WorldViewProj",
                                               "Projection",     "WorldToUV",
                                               "WorldToMaskUV",  "WorldToDetailUV",
                                               "WorldToLMapUV",  "DiffuseColor",
                                               "SimTime",        "NearDetailScale",
                                               "FarDetailScale", "TerrainFarDetailScale"};
    // Names are compared by position, so an entry that moves fails here even though its name is
    // still in the table.
    for (int i = 0; i < SharedParameterCount; ++i)
        EXPECT_STREQ(kSharedParameters[i].name, names[i]) << i;
    EXPECT_EQ(kSharedParameters[ParamLightAmbient].type, SharedParameterType::Float4);
    EXPECT_EQ(kSharedParameters[ParamWorldViewProj].type, SharedParameterType::Matrix);
    EXPECT_EQ(kSharedParameters[ParamFarDetailScale].type, SharedParameterType::Float2);
}

TEST(RenderModeTable, ModeMapsSwitchOnlyTheNamedModes)
{
    // mode -> lightmapped, unlit, vertex-lit; every other mode maps to itself.
    struct Row
    {
        int32_t mode, lightmapped, unlit, vertexLit;
    };
    // The row {4, 4, 3, 4} reads: modelenv_lmap stays 4 when lightmapped, becomes 3 (modelenv)
    // when unlit and stays 4 when vertex-lit. Mode 10, terrain_lmap1, has no row and is therefore
    // expected to stay 10 in all three maps.
    const Row named[] = {
        {0, 2, 0, 1}, {1, 2, 0, 1}, {2, 2, 0, 1}, {3, 4, 3, 3}, {4, 4, 3, 4}, {8, 9, 8, 8}, {9, 9, 8, 9},
    };
    // The loop runs one step past both ends on purpose: -1 and RenderModeCount have to come back
    // unchanged too.
    for (int32_t mode = -1; mode <= RenderModeCount; ++mode) {
        Row expected{mode, mode, mode, mode};
        for (const Row& row : named) {
            if (row.mode == mode)
                expected = row;
        }
        EXPECT_EQ(LightmappedModeFor(mode), expected.lightmapped) << mode;
        EXPECT_EQ(UnlitModeFor(mode), expected.unlit) << mode;
        EXPECT_EQ(VertexLitModeFor(mode), expected.vertexLit) << mode;
    }
}

// ---- Creation ----

using DeviceTest = DeviceFixture;

TEST_F(DeviceTest, InitCreatesResetsAndBecomesTheCurrentDevice)
{
    ASSERT_TRUE(InitDevice());
    EXPECT_EQ(CurrentDevice, device.get());
    EXPECT_EQ(requestedBackend, GfxBackend::OpenGL);
    EXPECT_EQ(device->ViewWindow, kViewWindow);
    EXPECT_THAT(device->CallNames(), ElementsAre("CreateDevice", "DeviceReset"));

    // The default window of the null API is 640 x 480.
    EXPECT_EQ(device->Viewport, (GfxViewport{0, 0, 640, 480, 0.0f, 1.0f}));
    // Reads the viewport back from the graphics layer, so the field and what was really applied
    // cannot drift apart.
    GfxViewport applied;
    device->D3DDevice->GetViewport(&applied);
    EXPECT_EQ(applied, device->Viewport);
    GfxRect rect;
    device->GetViewportRect(rect);
    EXPECT_EQ(rect, (GfxRect{0, 0, 640, 480}));

    EXPECT_NE(device->OverlayFont, nullptr);
    EXPECT_EQ(device->OverlayFontHeight, 14);
    EXPECT_EQ(TestScreenFont::created, 1);
    // Reset and Init each apply the (identity) gamma ramp.
    EXPECT_EQ(device->Null()->CountOf("SetGammaRamp"), 2u);
    EXPECT_EQ(LogCount("Device::DeviceReset()"), 1);
    EXPECT_EQ(device->GetAdapterDescription(), "Brellow memory adapter");
}

TEST_F(DeviceTest, TheSoftwareDeviceAsksForTheMemoryBackend)
{
    class SoftwareTestDevice : public HeadlessDevice
    {
    public:
        SoftwareTestDevice() : HeadlessDevice(true) {}
        bool IsSoftware() const override { return true; }
    };
    // The device has to be swapped before InitDevice, because the backend is chosen there from
    // what IsSoftware answers.
    device = std::make_unique<SoftwareTestDevice>();
    ASSERT_TRUE(InitDevice());
    EXPECT_EQ(requestedBackend, GfxBackend::Memory);
}

TEST_F(DeviceTest, FailedCreationAnswersFalseAndStaysCurrent)
{
    device->failCreate = true;
    EXPECT_FALSE(InitDevice());
    // The caller deletes the device and tries the software device.
    EXPECT_EQ(CurrentDevice, device.get());
    // Deleting the device also clears the global pointer, so nothing is left pointing at freed
    // memory.
    device.reset();
    EXPECT_EQ(CurrentDevice, nullptr);
}

TEST_F(DeviceTest, NoGraphicsApiIsFatal)
{
    noApi = true;
    try {
        InitDevice();
        // Reached only if InitDevice returned; a plain EXPECT_THROW could not look at the message.
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_THAT(error.what(), HasSubstr("OpenGL 3.3 or later is required"));
    }
}

TEST_F(DeviceTest, FailingFontOrViewportInResetIsFatal)
{
    ASSERT_TRUE(InitDevice());
    // Set after InitDevice, which makes a font of its own and would have used the failure up. The
    // factory forgets it after one creation.
    TestScreenFont::failNextCreate = E_OUTOFMEMORY;
    EXPECT_THROW(device->DeviceReset(), FatalError);
    EXPECT_THAT(LogText(), HasSubstr("DirectX error 8007000EH: E_OUTOFMEMORY"));

    // A separate path from the font: here the resize itself meets the failing call and has to
    // raise the fatal error.
    device->Null()->FailNext("SetViewport", D3DERR_INVALIDCALL);
    EXPECT_THROW(device->SetViewportSize(320, 200), FatalError);
}

// ---- Full-screen resolutions ----

struct ModesCase
{
    // Also the test's name suffix, so each label must be unique and made of letters, digits or
    // underscores.
    const char* label;
    uint32_t desktopWidth, desktopHeight;
    std::vector<GfxDisplayMode> adapterModes; // empty: the layer's offer for the desktop
    bool lowMemory;
    bool pow2Only;
    std::vector<DisplayResolution> expected;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModesCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ModesCase& c, std::ostream* out)
{
    *out << c.label;
}

class DisplayModesTest : public DeviceFixture, public testing::WithParamInterface<ModesCase>
{
};

TEST_P(DisplayModesTest, OffersTheUsualSizesTheAdapterHas)
{
    const ModesCase& c = GetParam();
    // Desktop size, mode list and both limits must be in place before InitDevice, which builds the
    // list of resolutions.
    options.adapters[0].displayMode = GfxDisplayMode{c.desktopWidth, c.desktopHeight, 60, D3DFMT_X8R8G8B8};
    options.adapters[0].modes = c.adapterModes;
    device->createLowMemory = c.lowMemory;
    device->createPow2Only = c.pow2Only;
    ASSERT_TRUE(InitDevice());
    EXPECT_EQ(device->DisplayModes, c.expected);
}

GfxDisplayMode Mode(uint32_t w, uint32_t h, uint32_t hz = 60)
{
    return GfxDisplayMode{w, h, hz, D3DFMT_X8R8G8B8};
}

// In rising order of width, then height. The comparison is exact, so both the order and the
// absence of further sizes are checked.
const std::vector<DisplayResolution> kAllUpTo1080 = {{640, 480},   {800, 600},  {1024, 768}, {1280, 720}, {1280, 800},
                                                     {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080}};

// The desktop bounds the offer: 1024 x 768 leaves three sizes. Low memory cuts 1920 x 1080 down to
// two, and the power-of-two limit to three. In the last case the adapter's only mode, 1152 x 864,
// is not a usual size, so nothing would remain and 640 x 480 is offered as the fallback.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayModesTest,
    testing::Values(ModesCase{"desktop1024", 1024, 768, {}, false, false, {{640, 480}, {800, 600}, {1024, 768}}},
                    ModesCase{"lowMemory", 1920, 1080, {}, true, false, {{640, 480}, {800, 600}}},
                    ModesCase{"pow2Only", 1920, 1080, {}, false, true, {{640, 480}, {800, 600}, {1024, 768}}},
                    ModesCase{"wide", 1920, 1080, {}, false, false, kAllUpTo1080},
                    // The desktop size is offered too; sizes wider than 2048 never.
                    ModesCase{"oddDesktop",
                              1680,
                              1050,
                              {},
                              false,
                              false,
                              {{640, 480},
                               {800, 600},
                               {1024, 768},
                               {1280, 720},
                               {1280, 800},
                               {1280, 1024},
                               {1366, 768},
                               {1600, 900},
                               {1680, 1050}}},
                    ModesCase{"huge", 2560, 1440, {}, false, false, kAllUpTo1080},
                    // Modes the adapter lists twice (refresh rates) are offered once; sizes
                    // that are not usual are not offered.
                    ModesCase{"listed",
                              1920,
                              1080,
                              {Mode(800, 600, 60), Mode(800, 600, 75), Mode(1152, 864), Mode(1280, 720)},
                              false,
                              false,
                              {{800, 600}, {1280, 720}}},
                    ModesCase{"noneOffered", 1920, 1080, {Mode(1152, 864)}, false, false, {{640, 480}}}),
    [](const testing::TestParamInfo<ModesCase>& row) { return std::string(row.param.label); });

// ---- Overlay text ----

TEST_F(DeviceTest, OverlayQueueDrawsEightLinesInOrderAndEmpties)
{
    ASSERT_TRUE(InitDevice());
    char text[16];
    for (int i = 0; i < 9; ++i) {
        std::snprintf(text, sizeof text, "line %d", i);
        device->AddOverlayText(ScreenPoint(i, 10 * i), i == 3 ? "" : text, 0xFF000000u + static_cast<uint32_t>(i));
    }
    std::snprintf(text, sizeof text, "changed"); // the queue holds copies
    EXPECT_EQ(device->OverlayTextCount, 8);

    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 640, 480));
    device->DrawOverlayText(context);
    EXPECT_THAT(TestScreenFont::journal,
                ElementsAre("line 0@0,0#FF000000", "line 1@1,10#FF000001", "line 2@2,20#FF000002",
                            "line 4@4,40#FF000004", "line 5@5,50#FF000005", "line 6@6,60#FF000006",
                            "line 7@7,70#FF000007"));
    EXPECT_EQ(device->OverlayTextCount, 0);

    TestScreenFont::journal.clear();
    // A second draw over an emptied journal shows that the first one consumed the queue; lines
    // must be added anew for each frame.
    device->DrawOverlayText(context);
    EXPECT_TRUE(TestScreenFont::journal.empty());
}

TEST_F(DeviceTest, OverlayTextIsLeftOutOfImagesAndAFailingDrawIsFatal)
{
    ASSERT_TRUE(InitDevice());
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 640, 480));
    device->AddOverlayText(ScreenPoint(1, 2), "image", 0xFFFFFFFFu);
    device->RenderingToImage = true;
    device->DrawOverlayText(context);
    EXPECT_TRUE(TestScreenFont::journal.empty());
    // The text is thrown away, not kept for later: otherwise a line queued for an image would turn
    // up in the next frame on screen.
    EXPECT_EQ(device->OverlayTextCount, 0);

    device->RenderingToImage = false;
    device->AddOverlayText(ScreenPoint(1, 2), "fails", 0xFFFFFFFFu);
    // Set just before the draw, as the font answers with it once and then succeeds again.
    TestScreenFont::nextResult = D3DERR_INVALIDCALL;
    EXPECT_THROW(device->DrawOverlayText(context), FatalError);
}

// ---- Scene ----

TEST_F(DeviceTest, BeginSceneFailureIsReturned)
{
    ASSERT_TRUE(InitDevice());
    device->Null()->FailNext("BeginScene", D3DERR_INVALIDCALL);
    // A failed start must leave InScene false, so that the caller can skip the frame and simply
    // try again at the next one.
    EXPECT_FALSE(device->BeginScene());
    EXPECT_FALSE(device->InScene);
    EXPECT_TRUE(device->BeginScene());
    EXPECT_TRUE(device->InScene);
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 640, 480));
    device->EndScene(context);
    EXPECT_FALSE(device->InScene);
    // One EndScene for two BeginScene calls: the failed one has nothing to end.
    EXPECT_EQ(device->Null()->CountOf("EndScene"), 1u);
}

// ---- Loss and reset ----

TEST_F(DeviceTest, LossAndResetRunThroughTheApplication)
{
    ASSERT_TRUE(InitDevice());
    TestControl* control = MakeControl("ctl");
    ASSERT_NE(control, nullptr);
    std::vector<std::string> order;
    // Each hook notes a call counter and the Lost flag as they stand when it runs. "release:0:1"
    // means before ResetDevice and still lost; "restore:2:0" means after the second DeviceReset
    // with the flag already cleared. So the order of steps is checked from inside the reset, not
    // just its outcome.
    DeviceObjects::AddHooks(
        [&] {
            order.push_back("release:" + std::to_string(device->resetDeviceCalls) + ":" + std::to_string(device->Lost));
        },
        [&] {
            order.push_back("restore:" + std::to_string(device->deviceResetCalls) + ":" + std::to_string(device->Lost));
        });

    // A present that finds the device lost marks it once.
    device->Null()->SimulateDeviceLoss();
    device->Present();
    EXPECT_TRUE(device->Lost);
    device->Present(); // not even tried while lost
    EXPECT_EQ(device->Null()->CountOf("Present"), 1u);
    // Reporting the loss again must not log a second time, as the count below shows.
    device->OnDeviceLost();
    EXPECT_EQ(LogCount("Device lost"), 1);

    // Still lost: nothing happens, frame after frame; a Restore called now
    // leaves everything as it is.
    device->CheckDeviceLost();
    device->CheckDeviceLost();
    EXPECT_EQ(device->restoreCalls, 0);
    device->Restore();
    EXPECT_EQ(device->resetDeviceCalls, 0);
    EXPECT_EQ(LogCount("Resetting device"), 0);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(device->Lost);

    // Once the device may be reset: release, reset, restore.
    device->Null()->EndDeviceLoss();
    device->CheckDeviceLost();
    EXPECT_FALSE(device->Lost);
    EXPECT_EQ(device->resetDeviceCalls, 1);
    EXPECT_EQ(device->deviceResetCalls, 2); // Init's and this one
    EXPECT_THAT(order, ElementsAre("release:0:1", "restore:2:0"));
    EXPECT_THAT(TestControl::journal, ElementsAre("ctl:Release", "ctl:Restore"));
    EXPECT_EQ(LogCount("Resetting device"), 1);
    EXPECT_EQ(TestScreenFont::created, 2);
    // The graphics layer has to agree with the Lost flag; clearing the flag alone would not make
    // it usable.
    EXPECT_EQ(device->Null()->GetLossState(), MemoryDevice::LossState::Operational);

    // The next frame presents again.
    device->Present();
    // PresentCount leaves out the attempt that found the device lost, whereas CountOf("Present")
    // above included it.
    EXPECT_EQ(device->Null()->PresentCount(), 1u);
}

TEST_F(DeviceTest, NoResetWhileTheFrameIsSizedOrMoved)
{
    ASSERT_TRUE(InitDevice());
    device->Null()->SimulateDeviceLoss();
    device->Present();
    device->Null()->EndDeviceLoss();
    host.sizing = true;
    // Empties the call list, so the count below covers this one check only.
    device->Null()->ClearCalls();
    device->CheckDeviceLost();
    // The host is asked first: while the user drags the frame, the graphics layer is not even
    // queried. Once the dragging ends, the next check resets as usual.
    EXPECT_EQ(device->Null()->CountOf("TestCooperativeLevel"), 0u);
    EXPECT_EQ(device->restoreCalls, 0);
    EXPECT_TRUE(device->Lost);

    host.sizing = false;
    device->CheckDeviceLost();
    EXPECT_FALSE(device->Lost);
}

TEST_F(DeviceTest, AResetThatFailsLeavesTheDeviceLostUntilItCanBeReset)
{
    ASSERT_TRUE(InitDevice());
    int releases = 0;
    int restores = 0;
    DeviceObjects::AddHooks([&] { ++releases; }, [&] { ++restores; });
    // A device object someone forgot to release blocks the reset.
    GfxRef<GfxTexture> held;
    // Default-pool resources have to be released before a Direct3D device can be reset, so this
    // single reference is enough to make the reset fail.
    ASSERT_EQ(
        device->D3DDevice->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, held.Put()),
        D3D_OK);
    device->Null()->SimulateDeviceLoss();
    device->Present();
    device->Null()->EndDeviceLoss();

    device->CheckDeviceLost();
    EXPECT_EQ(LogCount("Device reset failed"), 1);
    EXPECT_TRUE(device->Lost);
    EXPECT_EQ(device->deviceResetCalls, 1); // only Init's
    // The release hooks run before the reset is tried and the restore hooks only after it
    // succeeds. After one failed and one good reset the counts are 2 and 1, so a release hook must
    // cope with being called again without a restore in between.
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(restores, 0);
    device->Present();
    EXPECT_EQ(device->Null()->PresentCount(), 0u);

    // Dropping the last reference removes the obstacle; the next check succeeds without any
    // further step by the caller.
    held.Reset();
    device->CheckDeviceLost();
    EXPECT_FALSE(device->Lost);
    EXPECT_EQ(device->deviceResetCalls, 2);
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(restores, 1);
}

// ---- Full screen ----

uint64_t fakeCounter = 0;
// At 1000 ticks per second one tick is one millisecond, so a counter of 5000 reads directly as the
// time 5000.
bool FakeFrequency(uint64_t* ticksPerSecond)
{
    *ticksPerSecond = 1000;
    return true;
}
uint64_t FakeCounter()
{
    return fakeCounter;
}
uint32_t FakeSystemMs()
{
    return 0;
}
const ClockSource kFakeClock = {&FakeFrequency, &FakeCounter, &FakeSystemMs};

class FullscreenTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        fakeCounter = 0;
        // The source must be set before InitHighResTimer, so that the timer starts from the fake
        // frequency and from a counter of 0.
        SetClockSource(&kFakeClock);
        InitHighResTimer();
    }
    void TearDown() override
    {
        // Takes the fake clock out and starts the timer again, so that later tests do not go on
        // reading fakeCounter.
        SetClockSource(nullptr);
        InitHighResTimer();
        DeviceFixture::TearDown();
    }
};

TEST_F(FullscreenTest, SwitchingResetsIntoTheOtherPresentation)
{
    ASSERT_TRUE(InitDevice());
    // Moved away from 0, because FullscreenSince is 0 while windowed and a start at 0 could not be
    // told from that.
    fakeCounter = 5000;
    device->SetFullscreen(true);
    EXPECT_TRUE(device->Fullscreen);
    EXPECT_FALSE(device->Lost);
    EXPECT_EQ(device->FullscreenSince, 5000u);
    EXPECT_FALSE(device->Null()->PresentParameters().Windowed);
    // 800 x 600 differs from the 640 x 480 window, so the viewport shows that the reset really
    // took the other size.
    EXPECT_EQ(device->Viewport.Width, 800u);
    EXPECT_EQ(device->Viewport.Height, 600u);
    EXPECT_EQ(LogCount("Setting fullscreen mode"), 1);

    // The same value again changes nothing.
    device->ClearCalls();
    device->SetFullscreen(true);
    // Neither a reset nor a new start time: asking twice for full screen must not make the screen
    // flicker or restart the clock.
    EXPECT_TRUE(device->Calls().empty());
    EXPECT_EQ(device->FullscreenSince, 5000u);

    device->SetFullscreen(false);
    EXPECT_TRUE(device->Null()->PresentParameters().Windowed);
    EXPECT_EQ(device->FullscreenSince, 0u);
    EXPECT_EQ(device->Viewport.Width, 640u);
    EXPECT_EQ(LogCount("Setting windowed mode"), 1);
}

TEST_F(FullscreenTest, TheSameValueStillResetsALostDevice)
{
    ASSERT_TRUE(InitDevice());
    device->Null()->SimulateDeviceLoss();
    device->Present();
    device->Null()->EndDeviceLoss();
    // The device is windowed already, so only the loss gives a reason to act. The reset runs, but
    // no change of mode is logged.
    device->SetFullscreen(false);
    EXPECT_EQ(device->restoreCalls, 1);
    EXPECT_FALSE(device->Lost);
    EXPECT_EQ(LogCount("Setting windowed mode"), 0);
}

// ---- Gamma ----

GfxGammaRamp RampOf(HeadlessDevice& device)
{
    GfxGammaRamp ramp;
    device.Null()->GetGammaRamp(0, &ramp);
    return ramp;
}

void ExpectIdentity(HeadlessDevice& device)
{
    const GfxGammaRamp ramp = RampOf(device);
    for (int i = 0; i < 256; ++i) {
        // Ramp entries have 16 bits; multiplying by 257 spreads 0 to 255 over the whole range,
        // with 255 * 257 = 65535.
        ASSERT_EQ(ramp.red[i], i * 257) << i;
        ASSERT_EQ(ramp.green[i], i * 257) << i;
        ASSERT_EQ(ramp.blue[i], i * 257) << i;
        ASSERT_EQ(device.GammaTable[static_cast<size_t>(i)], i) << i;
    }
}

TEST_F(DeviceTest, GammaRampFollowsThePresetOnlyInFullScreen)
{
    host.gamma = true;
    host.blackPoint = 0.25f;
    host.whitePoint = 0.75f;
    ASSERT_TRUE(InitDevice());
    // Windowed: the desktop's ramp, whatever the settings say.
    device->ApplyGammaRamp(false);
    ExpectIdentity(*device);

    device->SetFullscreen(true);
    const GfxGammaRamp ramp = RampOf(*device);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const double x = i / 255.0;
        // The expected curve is 0 up to the black point, 1 from the white point and a straight
        // line between. Entry 60 is at 0.235 and gives 0, entry 200 at 0.784 gives 255, and entry
        // 100 at 0.392 gives 0.284, or 72.5 of 255.
        const double v = x <= 0.25 ? 0.0 : (x >= 0.75 ? 1.0 : (x - 0.25) / 0.5);
        // Between the points the exact value is 2 * i - 127.5, which always ends in a half; 0.51
        // accepts rounding either way.
        EXPECT_NEAR(device->GammaTable[static_cast<size_t>(i)], v * 255.0, 0.51);
        // Much tighter than the table: half a table step is 128.5 ramp units. The ramp therefore
        // has to come from the unrounded curve, not from the rounded table entries.
        EXPECT_NEAR(ramp.red[i], v * 255.0 * 257.0, 2.0);
        EXPECT_EQ(ramp.green[i], ramp.red[i]);
        EXPECT_EQ(ramp.blue[i], ramp.red[i]);
    }
    EXPECT_EQ(device->GammaTable[0], 0);
    EXPECT_EQ(device->GammaTable[60], 0);
    EXPECT_EQ(device->GammaTable[200], 255);
    EXPECT_EQ(device->GammaTable[255], 255);

    // Gamma off, or no settings: identity even in full screen.
    host.gamma = false;
    device->ApplyGammaRamp(false);
    ExpectIdentity(*device);
    host.gamma = true;
    host.settings = false;
    device->ApplyGammaRamp(false);
    ExpectIdentity(*device);

    // Leaving full screen brings the desktop's ramp back.
    host.settings = true;
    device->ApplyGammaRamp(false);
    // Makes sure the preset's ramp is in force again, so that the identity found after the switch
    // is due to leaving full screen.
    EXPECT_EQ(device->GammaTable[60], 0);
    device->SetFullscreen(false);
    ExpectIdentity(*device);

    // Forced: the preset's ramp also while windowed.
    device->ApplyGammaRamp(true);
    EXPECT_EQ(device->GammaTable[60], 0);
    EXPECT_EQ(device->GammaTable[200], 255);
}

TEST_F(DeviceTest, DegenerateGammaPointsGiveAStepNotAFault)
{
    host.gamma = true;
    host.blackPoint = 0.5f;
    host.whitePoint = 0.5f;
    ASSERT_TRUE(InitDevice());
    // Equal points leave no width to divide by, so the curve becomes a step: entry 127 lies at
    // 0.498, below 0.5, and entry 128 at 0.502, above it.
    device->ApplyGammaRamp(true);
    EXPECT_EQ(device->GammaTable[127], 0);
    EXPECT_EQ(device->GammaTable[128], 255);
    // Comparisons with NaN are false, so range checks alone would let it through; the table must
    // still hold defined values, here all 0.
    host.blackPoint = std::nanf("");
    host.whitePoint = std::nanf("");
    device->ApplyGammaRamp(true);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(device->GammaTable[static_cast<size_t>(i)], 0) << i;
}

// ---- Screen shots ----

// The picture file as PIL reads it: size, mode, format and RGB bytes.
struct PilPicture
{
    int width = 0;
    int height = 0;
    std::string mode;
    std::string format;
    std::vector<uint8_t> rgb;

    uint32_t Rgb(int x, int y) const
    {
        // Rows follow each other without padding, three bytes per pixel: (160, 0) starts at byte
        // 480. There is no bounds check, so a test asserts the size before it asks for pixels.
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t(rgb[at]) << 16) | (uint32_t(rgb[at + 1]) << 8) | rgb[at + 2];
    }
};

PilPicture ReadWithPil(const std::string& path)
{
    PilPicture picture;
    const std::string info = path + ".info";
    const std::string raw = path + ".rgb";
    // The paths go in as arguments, not as part of the script text, so no character in them needs
    // quoting.
    const JudgeRun run =
        OutsideJudge::Run("import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                          "open(sys.argv[2], 'w').write('%d %d %s %s' % (im.width, im.height, im.mode, im.format)); "
                          "open(sys.argv[3], 'wb').write(im.convert('RGB').tobytes())",
                          {path, info, raw});
    // On failure the picture stays 0 x 0, and the caller's assertion on the width stops the test
    // before a pixel is read.
    if (!run.Ok())
        return picture;
    std::ifstream infoFile(info);
    infoFile >> picture.width >> picture.height >> picture.mode >> picture.format;
    picture.rgb.resize(std::filesystem::file_size(raw));
    std::ifstream rawFile(raw, std::ios::binary);
    rawFile.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    std::remove(info.c_str());
    std::remove(raw.c_str());
    return picture;
}

class ScreenshotTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // A skip in SetUp keeps the test body from running.
        if (!OutsideJudge::Has("PIL"))
            GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
        // The process id keeps test programs that run side by side from writing to the same file.
        shotPath = testing::TempDir() + "brellow_shot_" + std::to_string(getpid()) + ".bmp";
        // A file left by an earlier run would spoil the tests that expect none to be written.
        std::remove(shotPath.c_str());
    }
    void TearDown() override
    {
        std::remove(shotPath.c_str());
        DeviceFixture::TearDown();
    }

    // The view window's client area on the desktop, for the graphics layer
    // and the render host alike.
    void PlaceWindow(GfxRect rect)
    {
        // The rectangle is captured by value, because the function is called long after
        // PlaceWindow has returned. Call PlaceWindow before InitDevice: the viewport takes its
        // size from it.
        options.windowRect = [rect](GfxWindow, GfxRect* out) {
            *out = rect;
            return true;
        };
        host.windowRect = rect;
    }

    // Paints the back buffer (rectangles in order, null: all) and presents it.
    void PresentPicture(std::initializer_list<std::pair<const GfxRect*, GfxColor>> fills)
    {
        GfxRef<GfxSurface> back;
        ASSERT_EQ(device->D3DDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Put()), D3D_OK);
        for (const auto& [rect, color] : fills)
            ASSERT_EQ(device->D3DDevice->ColorFill(back.Get(), rect, color), D3D_OK);
        back.Reset();
        // Needed before a screen shot, which is read from the front buffer: what was only painted
        // into the back buffer would not be in the file.
        device->Present();
        ASSERT_FALSE(device->Lost);
    }

    // One scene that asks for the screen shot.
    void SceneWithScreenshot()
    {
        device->ScreenshotFile = shotPath;
        ASSERT_TRUE(device->BeginScene());
        // The 8 x 8 rectangle has no bearing on the file, whose size comes from the window or the
        // full-screen mode.
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 8, 8));
        device->EndScene(context);
        // The name is used up whether or not the capture worked, so one request never leads to a
        // second file.
        EXPECT_TRUE(device->ScreenshotFile.empty());
    }

    std::string shotPath;
};

TEST_F(ScreenshotTest, TheViewsPictureIsWrittenAsA24BitBmp)
{
    // 420 - 100 by 250 - 50 gives a view of 320 x 200. A row of 320 * 3 = 960 bytes is a multiple
    // of 4 and needs no padding, so the file has 54 + 192000 bytes.
    PlaceWindow(GfxRect{100, 50, 420, 250});
    ASSERT_TRUE(InitDevice());
    ASSERT_EQ(device->Viewport.Width, 320u);
    const GfxRect corner{0, 0, 10, 10};
    const GfxRect right{160, 0, 320, 200};
    // Later fills cover earlier ones. Right and bottom edges are exclusive: (9, 9) is still green
    // and (10, 10) already red. The corner and the right half would also reveal a picture that was
    // flipped or had red and blue swapped.
    PresentPicture({{nullptr, 0xFFFF0000u}, {&corner, 0xFF00FF00u}, {&right, 0xFF0000FFu}});
    SceneWithScreenshot();

    const PilPicture shot = ReadWithPil(shotPath);
    EXPECT_EQ(shot.format, "BMP");
    EXPECT_EQ(shot.mode, "RGB");
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    ASSERT_EQ(shot.rgb.size(), 320u * 200u * 3u);
    EXPECT_EQ(shot.Rgb(0, 0), 0x00FF00u);
    EXPECT_EQ(shot.Rgb(9, 9), 0x00FF00u);
    EXPECT_EQ(shot.Rgb(10, 10), 0xFF0000u);
    EXPECT_EQ(shot.Rgb(159, 199), 0xFF0000u);
    EXPECT_EQ(shot.Rgb(160, 0), 0x0000FFu);
    EXPECT_EQ(shot.Rgb(319, 199), 0x0000FFu);
    // The file is the 54-byte header and padded 24-bit rows.
    EXPECT_EQ(std::filesystem::file_size(shotPath), 54u + 320u * 3u * 200u);
}

TEST_F(ScreenshotTest, AViewWiderThan1024IsCapturedWhole)
{
    // A device limited to power-of-two textures still writes the whole view.
    options.adapters[0].displayMode = GfxDisplayMode{1920, 1080, 60, D3DFMT_X8R8G8B8};
    device->createPow2Only = true;
    PlaceWindow(GfxRect{10, 20, 1110, 320});
    ASSERT_TRUE(InitDevice());
    // A single white column at the far right, 1099 of 1100: a capture cut off or scaled at 1024
    // would lose or smear it.
    const GfxRect last{1099, 0, 1100, 300};
    PresentPicture({{nullptr, 0xFF102030u}, {&last, 0xFFFFFFFFu}});
    SceneWithScreenshot();

    const PilPicture shot = ReadWithPil(shotPath);
    ASSERT_EQ(shot.width, 1100);
    ASSERT_EQ(shot.height, 300);
    EXPECT_EQ(shot.Rgb(0, 0), 0x102030u);
    EXPECT_EQ(shot.Rgb(1098, 299), 0x102030u);
    EXPECT_EQ(shot.Rgb(1099, 299), 0xFFFFFFu);
}

TEST_F(ScreenshotTest, FullScreenPicturesPassThroughTheGammaTable)
{
    host.gamma = true;
    host.blackPoint = 0.25f;
    host.whitePoint = 0.75f;
    ASSERT_TRUE(InitDevice());
    device->SetFullscreen(true);
    // Red 0x20 lies below the black point, green 0xC0 above the white point.
    PresentPicture({{nullptr, 0xFF20C0FFu}});
    SceneWithScreenshot();

    const PilPicture shot = ReadWithPil(shotPath);
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    // Red 0x20 is 0.125 of full and falls to 0; green 0xC0 is 0.753 and rises to 0xFF; blue is
    // full already. The front buffer holds the picture before gamma, so the writer has to apply
    // the table itself.
    EXPECT_EQ(shot.Rgb(0, 0), 0x00FFFFu);
    EXPECT_EQ(shot.Rgb(799, 599), 0x00FFFFu);
}

TEST_F(ScreenshotTest, PartsOfTheWindowOffTheDesktopComeOutBlack)
{
    // The window begins at (-20, -10), so view pixel (20, 10) is desktop pixel (0, 0). Pixel (19,
    // 30) falls on desktop column -1 and (30, 9) on row -1; both are off the desktop.
    PlaceWindow(GfxRect{-20, -10, 300, 230});
    ASSERT_TRUE(InitDevice());
    PresentPicture({{nullptr, 0xFF808080u}});
    SceneWithScreenshot();

    const PilPicture shot = ReadWithPil(shotPath);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    EXPECT_EQ(shot.Rgb(19, 30), 0x000000u);
    EXPECT_EQ(shot.Rgb(30, 9), 0x000000u);
    EXPECT_EQ(shot.Rgb(20, 10), 0x808080u);
    EXPECT_EQ(shot.Rgb(319, 239), 0x808080u);
}

TEST_F(ScreenshotTest, AFailedCaptureWritesNoFileAndForgetsTheName)
{
    ASSERT_TRUE(InitDevice());
    PresentPicture({{nullptr, 0xFF808080u}});
    // Fails the read of the front buffer once; SceneWithScreenshot itself checks that the name is
    // forgotten all the same.
    device->Null()->FailNext("GetFrontBufferData", D3DERR_DEVICELOST);
    SceneWithScreenshot();
    EXPECT_FALSE(std::filesystem::exists(shotPath));
    EXPECT_THAT(LogText(), HasSubstr("DirectX error getting front buffer 88760868H: D3DERR_DEVICELOST"));

    // A window the desktop does not know of cannot be captured either.
    host.anyWindow = false;
    SceneWithScreenshot();
    EXPECT_FALSE(std::filesystem::exists(shotPath));
    // The count runs over the whole log: one line from the failed read and one from the unknown
    // window.
    EXPECT_EQ(LogCount("DirectX error getting front buffer"), 2);

    // The next frame without a name writes nothing.
    host.anyWindow = true;
    ASSERT_TRUE(device->BeginScene());
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 8, 8));
    device->EndScene(context);
    EXPECT_FALSE(std::filesystem::exists(shotPath));
}

} // namespace

// The programs' headless device keeps no journal: drawing lines, fans and screen quads records nothing and draws.
TEST(HeadlessDeviceTest, WithoutAJournalVertexDrawsRecordNothing)
{
    // Built without the journal flag and never initialised, so the draws below have to manage
    // without a graphics device behind them.
    HeadlessDevice device;
    LineVertex lines[3] = {};
    ScreenVertex screen[3] = {};
    ColorUVVertex fan[3] = {};
    device.DrawLineStrip(lines, 3);
    device.DrawLineList(lines, 2);
    device.DrawFanScreen(screen, 3);
    device.DrawFanColorUV(fan, 3);
    EXPECT_TRUE(device.Calls().empty());
}
