#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/avi/AviWriter.h"
#include "platform/gfx/Gfx.h"

class DrawContext;
class Device;
class WalkthroughCamera;

// Records the walkthrough along a camera path as a movie: every presented frame is captured from the device and
// appended to the video stream of an AVI file (Motion JPEG or uncompressed frames by the "MovieCodec" setting, 25
// frames a second, one frame per 0.04 seconds of the path), and when the recording ends the ambient sound is
// added as the soundtrack, repeated from its start for as long as the movie lasts.
//
// The scene owns the writer while it records and drives it: a frame after each presented frame (WriteFrame), the
// progress line in each frame (ShowProgress), ESC (Abort); at its next update after the walkthrough stopped it
// finishes (Finish), closes and deletes the writer and reports the outcome.
//
// The file is written through a safe save: until Finish has put it in place it is a hidden temporary file beside
// the target, so an aborted or failed movie (or one never finished) leaves no file that looks finished, and a file
// already at the path keeps its bytes.
class MovieWriter
{
public:
    // Frames a second of every movie, and the camera path's time step of one frame.
    static constexpr uint32_t kFramesPerSecond = 25;
    static constexpr float kFrameStep = 0.04f;
    // "Rendering frame %d of %d, press ESC to abort"
    static constexpr int kProgressStringId = 3601;
    // Where the progress line stands and its colour (opaque white).
    static constexpr int32_t kProgressX = 20;
    static constexpr int32_t kProgressY = 0;
    static constexpr uint32_t kProgressColor = 0xFFFFFFFFu;
    // The rows at the top of a frame that are black in the movie under the progress line: the overlay font's
    // height (at least this many).
    static constexpr int32_t kProgressRows = 14;

    MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;
    // A writer not closed is closed (without a soundtrack; its file is dropped).
    ~MovieWriter();

    // Starts a recording of the camera path into the file: the movie's format from the "MovieCodec" setting at the
    // current device's screen size, the full-screen walkthrough flag set aside (the walkthrough of a movie runs
    // full screen at the "MovieRes" size), the application's fixed time step set to one frame, the power-save
    // guard taken. progressLine shows the progress text in the top line (black in the movie). False, with nothing
    // changed and no file left, when there is no device or the file cannot be created (GetError says why).
    bool Open(const std::string& fileName, WalkthroughCamera* cameraPath, bool progressLine = true);

    // Writes the frame just presented: true while the recording goes on, false when it is done (the frame in which
    // the path ended its pass was written, stopped, or failed; a path at its end before the first frame writes
    // none). The first call counts the path's frames before anything is written.
    bool WriteFrame();
    // When the progress line is on, queues "Rendering frame %d of %d, press ESC to abort" as the device's overlay
    // text at (20, 0) in opaque white.
    void ShowProgress(DrawContext& context);
    // Unless stopped: the soundtrack, then the file is completed and put in place. True when nothing failed.
    bool Finish();
    // The ambient sound as the soundtrack: nothing when the sound volume is 0, no ambient sound is set, or its own
    // file cannot be loaded; a stream that cannot be written sets the stop flag.
    void AddSoundtrack();
    // Releases everything: an unfinished file is dropped, the capture texture released, the fixed time step back to
    // 0, the full-screen flag back to what it was, the power-save guard released once. Closing twice does nothing
    // more.
    void Close();

    // ESC: the recording stops and counts as aborted.
    void Abort()
    {
        stopFlag = true;
        abortedFlag = true;
    }
    bool IsStopped() const { return stopFlag; }
    bool IsAborted() const { return abortedFlag; }
    bool IsOpen() const { return open; }
    const std::string& GetFileName() const { return fileName; }
    int32_t GetFrameIndex() const { return frameIndex; }
    int32_t GetFrameCount() const { return frameCount; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool HasProgressLine() const { return progressLine; }
    // What failed first (the movie file's writer's words), empty when nothing did.
    const std::string& GetError() const { return error; }

    // Tests: the size at which a RIFF chunk of the movies opened from now on ends (0: the default).
    static void SetRiffLimitForTests(uint64_t bytes);

private:
    // The video stream and the capture texture at the screen's size; before the first frame the movie takes the
    // size of the screen it records (the walkthrough may have changed it since Open).
    bool PrepareFrame(Device& device);
    bool OpenFile(uint32_t frameWidth, uint32_t frameHeight);
    // The captured picture into frameBuffer (rows bottom-up, bytes blue, green, red; the progress band black).
    bool ConvertCapture();
    void Stop(const std::string& why);

    std::string fileName;
    AviWriter avi;
    AviVideoFormat format;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
    bool frameCountKnown = false;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t frameBytes = 0;
    std::vector<uint8_t> frameBuffer;
    bool stopFlag = false;
    bool abortedFlag = false;
    WalkthroughCamera* cameraPath = nullptr;
    GfxRef<GfxTexture> captureTexture;
    // The graphics device the texture was made on (a reset device makes a new one).
    GfxDevice* captureDevice = nullptr;
    int32_t bandRows = kProgressRows;
    bool savedFullScreen = true;
    bool hasSavedFullScreen = false;
    bool progressLine = false;
    bool open = false;
    bool holdsPowerGuard = false;
    std::string error;
};
