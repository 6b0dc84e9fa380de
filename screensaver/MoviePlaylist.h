#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The order the screen saver plays its movies in: the list in order (wrapping around) or a random
// movie each time; a movie chosen again while it plays is rewound instead of opened anew, and a
// movie that cannot be played (also one whose file went while it played) is passed over.
class MoviePlaylist
{
public:
    // What plays the movies (the saver; a fake in tests).
    class Player
    {
    public:
        virtual ~Player() = default;
        // Opens and starts a movie; false when it cannot be played.
        virtual bool Play(const std::string& path) = 0;
        // Starts the movie playing now from its beginning again; false when its file is gone.
        virtual bool Rewind() = 0;
    };

    // random gives the C library's kind of random number (rand).
    MoviePlaylist(std::vector<std::string> movies, bool sequential, std::function<uint32_t()> random);

    // Chooses the next movie up to once per movie of the list until one plays: false when none
    // could (or the list is empty).
    bool PlayNext(Player& player);

    // The movie chosen last; -1 before the first.
    int GetCurrentIndex() const { return currentIndex; }
    const std::vector<std::string>& GetMovies() const { return movies; }

private:
    std::vector<std::string> movies;
    bool sequential = true;
    std::function<uint32_t()> random;
    int currentIndex = -1;
};
