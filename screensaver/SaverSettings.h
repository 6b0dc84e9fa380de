#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SettingsStore;

// The screen saver's settings, in group "Screensaver" of the program's settings store: "Volume"
// (0 .. 100), "Mute", "Sequential" (list order, else random) and the movie list as "File 0",
// "File 1", ... with no gaps. Only the saver's settings dialog writes them.
struct SaverSettings
{
    static constexpr const char* kGroup = "Screensaver";

    int32_t volume = 100;
    bool mute = false;
    bool sequential = true;
    std::vector<std::string> movies;

    // Reads every value; a missing one, or one of the wrong kind, keeps its default. The list ends
    // at the first missing or empty "File %d".
    static SaverSettings Load(SettingsStore& store);
    // Writes every value and removes the "File %d" after the last movie, one after the other until
    // one is not there. False when a write failed.
    bool Save(SettingsStore& store) const;

    // The sound's attenuation in hundredths of a decibel: -10000 (silence) when muted, else
    // (volume - 100) x 4000 / 100 (0 at 100, -4000 at 0).
    static int32_t Attenuation(int32_t volume, bool mute);
    int32_t Attenuation() const { return Attenuation(volume, mute); }
};
