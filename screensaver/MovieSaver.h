#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QImage>
#include <QSize>

#include "platform/avi/AviReader.h"
#include "platform/fs/MappedFile.h"
#include "platform/gfx/Image32.h"
#include "screensaver/MoviePlaylist.h"
#include "screensaver/SaverSettings.h"

class SoundBuffer;
class SoundDevice;

// The screen saver's playback: plays the listed movies (our AVI files) one after another into a
// picture the saver's window shows, with their sound at the set volume, or, when there is nothing
// to play, draws "Movie list is empty" at a new place every two seconds. Only one saver plays at
// a time: a second one leaves its window empty.
//
// Time is given by the caller in milliseconds (the window's clock; tests step it).
class MovieSaver : public MoviePlaylist::Player
{
public:
    static constexpr const char* kIdleText = "Movie list is empty";

    struct Options
    {
        // The lock file that keeps a second saver from playing ("" : one in the user's runtime
        // folder).
        std::string lockPath;
        // The random numbers of random play and of the idle text's place.
        std::function<uint32_t()> random;
        // Whether the movies' sound plays (through the system's output).
        bool sound = true;
    };

    MovieSaver(SaverSettings settings, Options options);
    ~MovieSaver() override;
    MovieSaver(const MovieSaver&) = delete;
    MovieSaver& operator=(const MovieSaver&) = delete;

    // The window is made: takes the lock (waiting up to 100 ms), then plays the first movie or
    // shows the idle text. False when another saver holds the lock: nothing is ever drawn.
    bool Start(QSize size, int64_t now);
    // Every 10 ms: the frame due now, the next movie when one ends, or the idle text.
    void Poll(int64_t now);
    void Resize(QSize size);

    // What the window shows (black until something is drawn).
    const QImage& GetPicture() const { return picture; }
    // Whether the saver took the lock and runs.
    bool IsActive() const { return active; }
    // Whether a movie plays (else the idle text is shown).
    bool IsPlaying() const { return playing; }
    int GetCurrentIndex() const { return playlist.GetCurrentIndex(); }
    // The frame of the current movie on the picture; -1 before the first.
    int64_t GetShownFrame() const { return shownFrame; }
    // The mouse pointer is hidden over a full-size window while a movie plays (not in a preview
    // narrower than 300 pixels).
    bool ShouldHideCursor() const { return playing && picture.width() >= 300; }
    // Whether the last Poll changed the picture.
    bool TakeChanged();

    bool Play(const std::string& path) override;
    bool Rewind() override;

private:
    void Stop();
    void DrawIdleText(int64_t time);
    void DrawFrame(int64_t index);
    void StartSound();

    SaverSettings settings;
    Options options;
    MoviePlaylist playlist;
    QImage picture;
    bool active = false;
    bool playing = false;
    bool changed = false;
    int lockFd = -1;
    int64_t now = 0;
    int64_t lastIdle = -1;
    int64_t movieStart = 0;
    int64_t shownFrame = -1;
    std::unique_ptr<MappedFile> file;
    std::string currentPath;
    AviReader reader;
    Image32 frame;
    std::unique_ptr<SoundDevice> soundDevice;
    std::unique_ptr<SoundBuffer> sound;
};
