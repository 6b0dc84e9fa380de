/*
 * Checks the saver's volume table, its stored settings and the order in which its playlist plays,
 * with no display or movie file. Settings go through a store in memory, where the movies lie under
 * numbered keys that are read from 0 up to the first missing one. The playlist chooses an index
 * and asks a player to play or rewind; FakePlayer logs those requests, and the tests compare the
 * log with the expected order.
 */
#include "screensaver/SaverSettings.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/settings/MemorySettingsStore.h"
#include "platform/sound/SoundVolume.h"
#include "screensaver/MoviePlaylist.h"

namespace {

TEST(SaverVolume, TheVolumeTableAndItsGains)
{
    struct Case
    {
        // The expected attenuation follows (volume - 100) * 40, so 75 gives -1000, and the gain
        // follows 10 to the power attenuation / 2000. Volume 0 still leaves a gain of 0.01; mute
        // overrides the volume with -10000, which is 0 within the tolerance.
        int32_t volume;
        bool mute;
        int32_t attenuation;
        float gain;
    };
    const Case cases[] = {
        {100, false, 0, 1.0f},      {50, false, -2000, 0.1f},  {0, false, -4000, 0.01f},
        {75, false, -1000, 0.316f}, {100, true, -10000, 0.0f}, {50, true, -10000, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaverSettings::Attenuation(c.volume, c.mute), c.attenuation) << c.volume << " " << c.mute;
        EXPECT_NEAR(AttenuationToGain(c.attenuation), c.gain, 0.001f) << c.volume;
    }
}

TEST(SaverSettingsStore, SavingTwoOverFiveLeavesOnlyTheFirstTwo)
{
    MemorySettingsStore store;
    SaverSettings five;
    five.movies = {"/m/0.avi", "/m/1.avi", "/m/2.avi", "/m/3.avi", "/m/4.avi"};
    ASSERT_TRUE(five.Save(store));
    SaverSettings two;
    two.volume = 40;
    two.mute = true;
    two.sequential = false;
    two.movies = {"/m/a.avi", "/m/b.avi"};
    ASSERT_TRUE(two.Save(store));
    EXPECT_EQ(store.GetString("Screensaver", "File 0", ""), "/m/a.avi");
    EXPECT_EQ(store.GetString("Screensaver", "File 1", ""), "/m/b.avi");
    // The fallback comes back only for an absent key. Were File 2 to 4 left over from the first
    // save, Load would read on and return five movies.
    for (int n = 2; n < 6; ++n)
        EXPECT_EQ(store.GetString("Screensaver", "File " + std::to_string(n), "gone"), "gone") << n;
    const SaverSettings read = SaverSettings::Load(store);
    EXPECT_EQ(read.volume, 40);
    EXPECT_TRUE(read.mute);
    EXPECT_FALSE(read.sequential);
    EXPECT_EQ(read.movies, two.movies);
}

TEST(SaverSettingsStore, AGapEndsTheListAndWrongTypesReadTheirDefaults)
{
    MemorySettingsStore store;
    store.SetString("Screensaver", "File 0", "/m/0.avi");
    store.SetString("Screensaver", "File 1", "/m/1.avi");
    store.SetString("Screensaver", "File 3", "/m/3.avi");
    store.SetString("Screensaver", "Volume", "loud");
    store.SetBinary("Screensaver", "Mute", {1, 2, 3});
    store.SetString("Screensaver", "Sequential", "");
    // 605 characters in all, to show that a path is not cut at a fixed buffer size.
    const std::string longPath = "/" + std::string(600, 'p') + ".avi";
    SaverSettings settings = SaverSettings::Load(store);
    EXPECT_EQ(settings.movies, (std::vector<std::string>{"/m/0.avi", "/m/1.avi"}));
    EXPECT_EQ(settings.volume, 100);
    EXPECT_FALSE(settings.mute);
    EXPECT_TRUE(settings.sequential);

    // Paths of any length; a volume out of range is held to it.
    store.SetString("Screensaver", "File 2", longPath);
    store.SetInt("Screensaver", "Volume", 250);
    settings = SaverSettings::Load(store);
    // With File 2 filled the gap is closed, so the File 3 stored earlier now counts as well.
    ASSERT_EQ(settings.movies.size(), 4u);
    EXPECT_EQ(settings.movies[2], longPath);
    EXPECT_EQ(settings.volume, 100);
}

// A player that records what it was asked and fails the movies named "bad".
class FakePlayer : public MoviePlaylist::Player
{
public:
    bool Play(const std::string& path) override
    {
        // Logged before the result is known, so failed attempts show up in the order too.
        calls.push_back("play " + path);
        return path.find("bad") == std::string::npos;
    }
    bool Rewind() override
    {
        calls.push_back("rewind");
        // Set to false to act as a playing movie whose file has gone.
        return rewinds;
    }
    bool rewinds = true;

    std::vector<std::string> calls;
};

TEST(MoviePlaylist, SequentialPlayWrapsAround)
{
    FakePlayer player;
    // Sequential play never asks for a number, so an empty generator will do. Four calls over
    // three movies come back to index 0.
    MoviePlaylist playlist({"a", "b", "c"}, true, {});
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(playlist.PlayNext(player));
    EXPECT_EQ(player.calls, (std::vector<std::string>{"play a", "play b", "play c", "play a"}));
    EXPECT_EQ(playlist.GetCurrentIndex(), 0);
}

TEST(MoviePlaylist, OneMovieRewindsInEitherMode)
{
    for (const bool sequential : {true, false}) {
        FakePlayer player;
        // With one movie any number modulo 1 is 0, so random play also picks the current movie
        // again and rewinds it.
        MoviePlaylist playlist({"only"}, sequential, [] { return 12345u; });
        EXPECT_TRUE(playlist.PlayNext(player));
        EXPECT_TRUE(playlist.PlayNext(player));
        EXPECT_TRUE(playlist.PlayNext(player));
        EXPECT_EQ(player.calls, (std::vector<std::string>{"play only", "rewind", "rewind"})) << sequential;
    }
}

TEST(MoviePlaylist, RandomPlayTakesTheGeneratorsChoiceAndRewindsARepeat)
{
    // One number for each of the four calls: the playlist must draw exactly once per call, as
    // front() on an empty deque is undefined.
    std::deque<uint32_t> numbers = {7, 7, 3, 9};
    FakePlayer player;
    MoviePlaylist playlist({"a", "b", "c"}, false, [&] {
        const uint32_t n = numbers.front();
        numbers.pop_front();
        return n;
    });
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(playlist.PlayNext(player));
    // 7 % 3 = 1, again 1 (rewound), 3 % 3 = 0, 9 % 3 = 0 (rewound).
    EXPECT_EQ(player.calls, (std::vector<std::string>{"play b", "rewind", "play a", "rewind"}));
}

TEST(MoviePlaylist, MoviesThatCannotPlayArePassedOverUntilNoneIsLeft)
{
    FakePlayer player;
    MoviePlaylist playlist({"bad1", "good", "bad2"}, true, {});
    EXPECT_TRUE(playlist.PlayNext(player));
    EXPECT_EQ(playlist.GetCurrentIndex(), 1);
    EXPECT_TRUE(playlist.PlayNext(player)); // bad2, bad1, then good again: rewound
    EXPECT_EQ(player.calls, (std::vector<std::string>{"play bad1", "play good", "play bad2", "play bad1", "rewind"}));

    // The playing movie's file went: it is not rewound but passed over.
    player.calls.clear();
    player.rewinds = false;
    // The search starts after the current movie and tries it last, so it ends after one full
    // round.
    EXPECT_FALSE(playlist.PlayNext(player));
    EXPECT_EQ(player.calls, (std::vector<std::string>{"play bad2", "play bad1", "rewind"}));

    FakePlayer none;
    MoviePlaylist broken({"bad1", "bad2"}, true, {});
    EXPECT_FALSE(broken.PlayNext(none));
    // Each movie is tried once before giving up; without that limit a list of broken movies would
    // loop forever.
    EXPECT_EQ(none.calls.size(), 2u);
    // An empty list must give up before an index is wrapped by a count of zero.
    MoviePlaylist empty({}, true, {});
    EXPECT_FALSE(empty.PlayNext(none));
}

} // namespace
