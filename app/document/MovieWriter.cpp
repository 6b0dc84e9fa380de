#include "app/document/MovieWriter.h"

#include <algorithm>
#include <cstring>

#include "app/base/App.h"
#include "app/document/objects/WalkthroughCamera.h"
#include "app/document/Settings.h"
#include "core/base/Program.h"
#include "engine/device/Device.h"
#include "engine/sound/SoundClip.h"
#include "platform/power/PowerSaveGuard.h"
#include "platform/resources/StringTable.h"
#include "platform/sound/WaveData.h"

namespace {

uint64_t riffLimitForTests = 0;

// The progress text: each "%d" of the string's text takes the next number in turn (the text is the program's, but
// it never reaches a formatting function of the library).
std::string FormatProgress(const std::string& format, int32_t first, int32_t second)
{
    std::string text;
    const int32_t numbers[2] = {first, second};
    size_t used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && used < 2) {
            text += std::to_string(numbers[used++]);
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

// Bytes of sound written at once: about a second of the largest format a clip plays.
constexpr size_t kSoundChunkBytes = 64 * 1024;

} // namespace

MovieWriter::MovieWriter() = default;

MovieWriter::~MovieWriter()
{
    Close();
}

void MovieWriter::SetRiffLimitForTests(uint64_t bytes)
{
    riffLimitForTests = bytes;
}

bool MovieWriter::Open(const std::string& path, WalkthroughCamera* camera, bool withProgressLine)
{
    if (open)
        return false;
    error.clear();
    Device* device = CurrentDevice;
    if (!device || !device->D3DDevice || device->Viewport.Width == 0 || device->Viewport.Height == 0) {
        error = "no device to record";
        return false;
    }
    Settings* settings = Settings::Get();
    format = AviVideoFormat{};
    format.rate = kFramesPerSecond;
    format.scale = 1;
    // Motion JPEG unless uncompressed frames were asked for by name: 0 is what the setting holds before anything
    // chose a compressor, and a movie of uncompressed frames is ten times the size.
    const uint32_t codec = settings ? settings->movieCodec : 0;
    format.codec = codec == 0 ? AviCodec::MotionJpeg : AviCodecFromFourCC(codec);
    fileName = path;
    if (!OpenFile(device->Viewport.Width, device->Viewport.Height)) {
        fileName.clear();
        return false;
    }
    cameraPath = camera;
    frameIndex = 0;
    frameCount = 0;
    frameCountKnown = false;
    stopFlag = false;
    abortedFlag = false;
    progressLine = withProgressLine;
    // The walkthrough of a movie runs full screen, where the screen has the movie's size.
    hasSavedFullScreen = settings != nullptr;
    if (settings) {
        savedFullScreen = settings->liveviewFullScreen;
        settings->liveviewFullScreen = true;
    }
    App& app = App::Get();
    app.SetFixedTimeStep(kFrameStep);
    app.GetPowerSaveGuard().Acquire();
    holdsPowerGuard = true;
    open = true;
    return true;
}

bool MovieWriter::OpenFile(uint32_t frameWidth, uint32_t frameHeight)
{
    if (avi.IsOpen())
        avi.Discard();
    format.width = frameWidth;
    format.height = frameHeight;
    if (riffLimitForTests != 0)
        avi.SetRiffLimit(riffLimitForTests);
    if (!avi.Open(fileName, format)) {
        error = avi.GetError();
        return false;
    }
    width = static_cast<int32_t>(frameWidth);
    height = static_cast<int32_t>(frameHeight);
    frameBytes = frameWidth * frameHeight * 3;
    frameBuffer.assign(frameBytes, 0);
    return true;
}

void MovieWriter::Stop(const std::string& why)
{
    if (error.empty())
        error = why;
    if (!stopFlag)
        Program::Log("Movie: %s", why.c_str());
    stopFlag = true;
}

bool MovieWriter::WriteFrame()
{
    if (!open)
        return false;
    // 1. The frames of the whole path, for the progress text, before anything is written.
    if (!frameCountKnown) {
        frameCount = cameraPath ? cameraPath->CountMovieFrames(kFrameStep) : 0;
        frameCountKnown = true;
    }
    // 2. A stop, or a path that was at its end before its first frame.
    if (!cameraPath || stopFlag || (frameIndex == 0 && cameraPath->IsPassEnded()))
        return false;
    // 3. The presented frame.
    Device* device = CurrentDevice;
    if (!device || !PrepareFrame(*device))
        return false;
    if (!device->CaptureFrontBuffer(captureTexture.Get())) {
        Stop("the screen could not be captured");
        return false;
    }
    // 4. Converted to the movie's layout.
    if (!ConvertCapture())
        return false;
    // 5. and 6. Appended. The frame in which the path ended its pass is the movie's last: with the frame of the
    // path's start, the movie holds the path's count of frames (its steps and one more).
    ++frameIndex;
    if (!avi.WriteFrame(frameBuffer.data(), frameBuffer.size()))
        Stop(avi.GetError());
    return !stopFlag && !cameraPath->IsPassEnded();
}

bool MovieWriter::PrepareFrame(Device& device)
{
    const auto screenWidth = static_cast<int32_t>(device.Viewport.Width);
    const auto screenHeight = static_cast<int32_t>(device.Viewport.Height);
    if (screenWidth != width || screenHeight != height) {
        // The movie takes the screen's size until its first frame; after that a frame of another size cannot join
        // it.
        if (frameIndex != 0 || screenWidth <= 0 || screenHeight <= 0) {
            Stop("the screen changed its size while recording");
            return false;
        }
        if (!OpenFile(static_cast<uint32_t>(screenWidth), static_cast<uint32_t>(screenHeight))) {
            Stop(error.empty() ? "the movie file could not be created" : error);
            return false;
        }
        captureTexture = GfxRef<GfxTexture>();
    }
    if (!device.D3DDevice) {
        Stop("no device to record");
        return false;
    }
    if (!captureTexture || captureDevice != device.D3DDevice) {
        captureTexture = GfxRef<GfxTexture>();
        captureDevice = device.D3DDevice;
        if (GfxFailed(device.D3DDevice->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 0,
                                                      D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, captureTexture.Put()))) {
            captureTexture = GfxRef<GfxTexture>();
            Stop("the capture texture could not be made");
            return false;
        }
    }
    bandRows = std::max(kProgressRows, device.OverlayFontHeight);
    return true;
}

bool MovieWriter::ConvertCapture()
{
    GfxLockedRect locked;
    if (GfxFailed(captureTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits) {
        Stop("the captured screen could not be read");
        return false;
    }
    const auto* source = static_cast<const uint8_t*>(locked.pBits);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* out = frameBuffer.data() + static_cast<size_t>(r) * rowBytes;
        // Row 0 of the movie is the bottom row of the screen; the band under the progress line is black.
        if (progressLine && r >= height - bandRows) {
            std::memset(out, 0, rowBytes);
            continue;
        }
        const uint8_t* in = source + static_cast<ptrdiff_t>(height - 1 - r) * locked.Pitch;
        for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    captureTexture->UnlockRect(0);
    return true;
}

void MovieWriter::ShowProgress(DrawContext&)
{
    if (!progressLine || !CurrentDevice)
        return;
    const std::string text = FormatProgress(LoadString(kProgressStringId), frameIndex + 1, frameCount);
    CurrentDevice->AddOverlayText(ScreenPoint{kProgressX, kProgressY}, text.c_str(), kProgressColor);
}

bool MovieWriter::Finish()
{
    if (!open)
        return false;
    if (!stopFlag)
        AddSoundtrack();
    if (!stopFlag && !avi.Close())
        Stop(avi.GetError());
    return !stopFlag;
}

void MovieWriter::AddSoundtrack()
{
    if (!open || stopFlag)
        return;
    // 1. No sound, or no ambient sound.
    const Settings* settings = Settings::Get();
    if (!settings || settings->soundVolume == 0)
        return;
    const std::string name = settings->GetAmbientSound(true);
    if (name.empty())
        return;
    // 2. The clip's own file: a sound that stands in for it is not the landscape's sound.
    SoundClip* clip = App::GetSound(name, true);
    if (!clip)
        return;
    WaveData* wave = clip->GetBuffer();
    if (!wave || !clip->loadedOwnFile || wave->IsEmpty())
        return;
    // 3. Its format, as the clip keeps it.
    const SoundFormat& sound = wave->GetFormat();
    if (sound.blockAlign == 0 || sound.samplesPerSec == 0)
        return;
    // 4. As long as the movie: whole milliseconds of the frames, the samples of those.
    const uint64_t milliseconds = static_cast<uint64_t>(frameIndex) * 1000u / kFramesPerSecond;
    const auto samples = static_cast<uint64_t>(static_cast<double>(milliseconds) * sound.samplesPerSec * 0.001);
    if (samples == 0)
        return;
    // 5. The whole buffer.
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!wave->Lock(&data, &size) || size == 0) {
        if (data)
            wave->Unlock();
        return;
    }
    // 6. to 8. The sound repeated from its start, written a chunk at a time.
    const uint64_t total = samples * sound.blockAlign;
    std::vector<uint8_t> chunk;
    const size_t chunkBytes =
        std::max<size_t>(kSoundChunkBytes - kSoundChunkBytes % sound.blockAlign, sound.blockAlign);
    uint64_t at = 0;
    while (at < total) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(chunkBytes, total - at));
        chunk.resize(count);
        for (size_t i = 0; i < count; ++i)
            chunk[i] = data[(at + i) % size];
        if (!avi.WriteSound(sound, chunk.data(), chunk.size())) {
            Stop(avi.GetError());
            break;
        }
        at += count;
    }
    // 9.
    wave->Unlock();
}

void MovieWriter::Close()
{
    if (!open)
        return;
    open = false;
    // 1. An unfinished movie leaves nothing behind.
    if (avi.IsOpen())
        avi.Discard();
    frameBuffer.clear();
    frameBuffer.shrink_to_fit();
    // 2.
    captureTexture = GfxRef<GfxTexture>();
    captureDevice = nullptr;
    cameraPath = nullptr;
    // 4. to 6.
    App& app = App::Get();
    app.SetFixedTimeStep(0.0f);
    if (Settings* settings = Settings::Get(); settings && hasSavedFullScreen)
        settings->liveviewFullScreen = savedFullScreen;
    hasSavedFullScreen = false;
    if (holdsPowerGuard) {
        holdsPowerGuard = false;
        app.GetPowerSaveGuard().Release();
    }
}
