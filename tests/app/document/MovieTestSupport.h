#pragma once

// What the movie tests record with: a camera path of the test suite, and the scene of the tests on a software
// device over the memory backend with a data folder, the settings, a sound system on a loopback device and a
// recorder of message boxes. A frame is rendered as the viewport renders it: a picture drawn through the device
// (a smooth gradient that differs in every frame), the scene's drawing (with the progress line), the end of the
// scene, the present, and the scene's after-frame step; then the camera moves on and the frame's update runs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/document/objects/WalkthroughCamera.h"
#include "app/document/Settings.h"
#include "app/document/SettingsRenderHost.h"
#include "core/io/DataFileSystem.h"
#include "engine/sound/SoundSystem.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/Image32.h"
#include "platform/settings/MemorySettingsStore.h"
#include "testkit/DeviceScenes.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/core/DataTestSupport.h"
#include "engine/text/GlyphScreenFont.h"

// A camera path of a fixed number of positions: the end is reached once it has moved that many times.
class TestCameraPath : public WalkthroughCamera
{
public:
    explicit TestCameraPath(int32_t positions) : length(positions) {}

    bool IsActive() const override { return active; }
    void SetActive(bool on) override { active = on; }
    bool IsPassEnded() const override { return position >= length; }
    // Runs the path from where it is with the step until its end and puts it back: the steps + 1.
    int32_t CountMovieFrames(float timeStep) override
    {
        countSteps.push_back(timeStep);
        const int32_t saved = position;
        int32_t steps = 0;
        while (!IsPassEnded()) {
            ++position;
            ++steps;
        }
        position = saved;
        return steps + 1;
    }
    void Advance() { ++position; }

    int32_t length;
    int32_t position = 0;
    bool active = false;
    // The steps CountMovieFrames was asked with.
    std::vector<float> countSteps;
};

// The render host of the movie tests: the settings' answers, and the view window at the desktop's top-left
// corner (what the device's capture of a window needs).
class MovieRenderHost : public SettingsRenderHost
{
public:
    MovieRenderHost(uint32_t w, uint32_t h) : width(w), height(h) {}
    bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const override;

    uint32_t width;
    uint32_t height;
};

class MovieFixture : public SceneFixture
{
protected:
    static constexpr uint32_t kRate = 22050;
    // The ambient sound of the tests: a 16-bit mono sawtooth of this many samples, shorter than the movies.
    static constexpr uint32_t kAmbientSamples = 10000;
    static constexpr const char* kAmbientName = "data\\sound\\ambient\\brook.wav";

    void SetUp() override;
    void TearDown() override;

    // Makes the software device with a view of width x height (the size of the movie's frames).
    void MakeDevice(uint32_t width, uint32_t height);
    // The ambient sound's samples as the data folder holds them.
    static std::vector<uint8_t> AmbientSamples();

    // One frame as the viewport renders it, and the picture it presented; then the after-frame step, the camera
    // path's step and the scene's update. The picture is empty when the device could not draw. wrote (when given)
    // tells whether the movie writer wrote the frame.
    Image32 Frame(TestCameraPath& path, bool* wrote = nullptr);
    // Renders frames until the scene has finished the movie (at most limit frames): the pictures of the frames the
    // writer wrote, in order. each runs after every frame with the frame's number.
    std::vector<Image32> Record(TestCameraPath& path, int limit = 1000, const std::function<void(int)>& each = {});

    // A scratch folder's path for a movie.
    std::string MoviePath(const std::string& name = "walk.avi") const { return (movies / name).string(); }
    // The names of the files in the movies' folder (a failed movie leaves none).
    std::vector<std::string> MovieFolderNames() const;

    struct Message
    {
        std::string text;
        uint32_t type;
    };
    std::vector<Message> messages;
    AnsweringMessageBoxes messageBoxes{[this](const std::string& text, uint32_t type, QWidget*) {
        messages.push_back(Message{text, type});
        return App::kIdOk;
    }};
    ScopedInstall<MessageBoxHost> messageBoxesInstall;
    GlyphScreenFontFactory fonts;

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<DataFileSystem> files;
    SoundSystem sound;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<MovieRenderHost> renderHost;
    std::unique_ptr<SwDevice> device;
    std::unique_ptr<SceneRun> run;
    std::filesystem::path movies;
    int frameNumber = 0;
    int powerHoldsBefore = 0;
};
