/*
 * Builds the surroundings a movie test records in and drives the recording frame by frame. SetUp
 * fills a scratch data folder with sounds and a picture, then brings up the registries, sound,
 * settings and message boxes. MakeDevice has to follow it, since it writes to the settings, and
 * creates the device and the run that Frame draws with. Frame renders one picture and steps the
 * camera path and the scene; Record repeats it until the scene holds no movie writer.
 */
#include "tests/app/document/MovieTestSupport.h"

#include <algorithm>

#include "app/document/MovieWriter.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/ScreenFont.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "engine/text/GlyphScreenFont.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/memory/MemoryApi.h"
#include "platform/power/PowerSaveGuard.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/WaveData.h"
#include "testkit/SoftSceneRunner.h"

bool MovieRenderHost::GetWindowScreenRect(GfxWindow window, GfxRect& rect) const
{
    // Without a window the answer is false and rect keeps its old contents.
    if (!window)
        return false;
    rect = GfxRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    return true;
}

void MovieFixture::SetUp()
{
    SceneFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so the failure has to
    // be checked here before its objects are used.
    if (HasFailure())
        return;
    services.UseRenderList();
    services.CaptureLog(log);
    // 22050 / 10 * 2 gives 4410 zero bytes: 2205 samples of two bytes each.
    services.MakeScratchFolder(folder);
    // The default sound (0.1 s of silence) and the ambient sound.
    const std::vector<uint8_t> quiet(kRate / 10 * 2, 0);
    folder->WriteBytes("data/default/default.wav",
                       WaveData::Write(SoundFormat::Pcm(1, kRate, 16), quiet.data(), quiet.size()));
    const std::vector<uint8_t> ambient = AmbientSamples();
    folder->WriteBytes("data/sound/ambient/brook.wav",
                       WaveData::Write(SoundFormat::Pcm(1, kRate, 16), ambient.data(), ambient.size()));
    // The default texture (clearing the document reloads the settings' pictures).
    std::vector<uint8_t> picture;
    ASSERT_EQ(ImageCodec::Encode(Image32(16, 8, 0xFF336699u), ImageFileFormat::Png, picture), D3D_OK);
    folder->WriteBytes("data/default/default.jpg", picture);
    folder->MakeFolder("movies");
    movies = folder->root / "movies";
    services.OpenDataFiles(files);
    services.CreateRegistries();
    // Without a loopback device the movies are silent.
    services.StartSound(sound, SoundDevice::OpenLoopback(kRate, 2, SoundSampleType::Float32));
    services.MakeSettings(settings, store);
    settings->ambientSound = kAmbientName;
    // The movie's frames are compared with the pictures the device drew: no full-screen gamma ramp between them.
    settings->SetGamma(false);
    messageBoxesInstall.Install(&messageBoxes);
    // The baseline for the tests: a running movie is expected to add two holds to this count, and
    // a finished one to return to it.
    powerHoldsBefore = app.GetPowerSaveGuard().GetCount();
    services.InstallScreenFonts(fonts);
}

void MovieFixture::TearDown()
{
    // A movie still open is dropped with the scene's objects.
    if (scene)
        scene->Clear();
    // The run was built on a reference to the device, so it goes first, while the device still
    // exists.
    run.reset();
    messageBoxesInstall.Restore();
    // The limit is set through a static call and would outlast the fixture, so a test that lowered
    // it would change the movies of later tests.
    MovieWriter::SetRiffLimitForTests(0);
    SceneFixture::TearDown();
}

std::vector<uint8_t> MovieFixture::AmbientSamples()
{
    // A rising sawtooth: every sample of the sound differs from its neighbours, so a shifted or cut repetition
    // shows.
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < kAmbientSamples; ++i) {
        // Climbs by 7 per sample and wraps within 16 bits: sample 0 is -32768, sample 9362 is
        // 32766 and sample 9363 starts again at -32763.
        const auto v = static_cast<int16_t>(static_cast<int32_t>(i * 7u % 65536u) - 32768);
        // Low byte first, the order of 16-bit PCM in a WAV file: -32768 becomes 00 80.
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return bytes;
}

void MovieFixture::MakeDevice(uint32_t width, uint32_t height)
{
    // The walkthrough of a movie runs full screen at the movie's size: here a desktop of the view's size, which
    // is its one display mode.
    settings->movieRes = ScreenPoint{static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // The size is captured by value because the factory and its window callback are kept beyond
    // this call.
    services.SetApiFactory([width, height](GfxBackend) -> GfxApi* {
        MemoryApiOptions options;
        const GfxDisplayMode desktop{width, height, 60, D3DFMT_X8R8G8B8};
        options.adapters[0].displayMode = desktop;
        options.adapters[0].modes = {desktop};
        options.windowRect = [width, height](GfxWindow window, GfxRect* rect) {
            if (!window || !rect)
                return false;
            *rect = GfxRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
            return true;
        };
        return GfxCreateMemoryApi(options);
    });
    renderHost = std::make_unique<MovieRenderHost>(width, height);
    services.InstallRenderHost(*renderHost);
    device = std::make_unique<SwDevice>();
    services.KeepDevice(device);
    // Only the address matters: it gives a window handle that is not null, which both window
    // rectangle answers here insist on. Being static, it stays valid for any later use of the
    // handle.
    static int windowTag = 0;
    ASSERT_TRUE(device->Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr));
    ASSERT_EQ(device->Viewport.Width, width);
    ASSERT_EQ(device->Viewport.Height, height);
    run = std::make_unique<SceneRun>(*device, width, height);
}

Image32 MovieFixture::Frame(TestCameraPath& path, bool* wrote)
{
    // The number keeps counting across several recordings in one test, so a second movie does not
    // begin with the first one's pictures.
    const int number = frameNumber++;
    // A smooth picture (JPEG keeps it close) that moves with every frame.
    Texture* texture =
        run->MakeTexture("movie-frame", 64, 64, 1, D3DFMT_X8R8G8B8, [number](uint32_t, uint32_t x, uint32_t y) {
            // Red moves by 5 and blue by 9 per frame, wrapping at 256: at x = 63 red is 239 in
            // frame 10 and 33 in frame 20. The codec test relies on this shift to tell
            // neighbouring frames apart.
            const uint32_t r = (x * 3 + static_cast<uint32_t>(number) * 5) & 0xFF;
            const uint32_t g = (y * 3 + 40) & 0xFF;
            const uint32_t b = (x + y + static_cast<uint32_t>(number) * 9) & 0xFF;
            return 0xFF000000u | (r << 16) | (g << 8) | b;
        });
    Image32 picture = run->Frame(ViewMatrix(), Matrix(), [&](DrawContext& context) {
        DrawPictureOverView(*device, texture);
        context.ApplyWorld(context.TopTransform());
        scene->DrawScene(context);
    });
    const MovieWriter* writer = scene->GetMovieWriter();
    // The index is compared around the after-frame step alone: going from 2 to 3 means this
    // picture went into the movie, while an unchanged index means it was presented but not
    // written.
    const int32_t before = writer ? writer->GetFrameIndex() : 0;
    scene->AfterFrame();
    if (wrote)
        *wrote = writer && writer->GetFrameIndex() > before;
    path.Advance();
    scene->Update();
    run->ReleaseMade();
    return picture;
}

std::vector<Image32> MovieFixture::Record(TestCameraPath& path, int limit, const std::function<void(int)>& each)
{
    std::vector<Image32> written;
    // The writer is looked up again before each frame, because the update inside Frame may have
    // ended the movie. The limit stops a recording that never ends.
    for (int frame = 0; frame < limit && scene->GetMovieWriter(); ++frame) {
        bool wrote = false;
        Image32 picture = Frame(path, &wrote);
        if (wrote)
            written.push_back(std::move(picture));
        // Runs after the path and the scene have stepped, also for a frame that was not written.
        // An abort requested here after frame 2 therefore takes effect during frame 3, which
        // leaves the path at position 4.
        if (each)
            each(frame);
    }
    return written;
}

std::vector<std::string> MovieFixture::MovieFolderNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(movies))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted to compare reliably with
    // an expected list.
    std::sort(names.begin(), names.end());
    return names;
}
