/*
 * Picks the next movie, in order or at random, and hands it to the player, making at most as many
 * attempts as there are movies.
 */
#include "screensaver/MoviePlaylist.h"

MoviePlaylist::MoviePlaylist(std::vector<std::string> list, bool inOrder, std::function<uint32_t()> generator)
    : movies(std::move(list)), sequential(inOrder), random(std::move(generator))
{
}

bool MoviePlaylist::PlayNext(Player& player)
{
    const int n = static_cast<int>(movies.size());
    if (n < 1)
        return false;
    const int previous = currentIndex;
    // In order, three movies with index 1 current are tried as 2, 0, 1, and the last gets Rewind
    // instead of Play.
    for (int attempt = 0; attempt < n; ++attempt) {
        const int k = sequential || !random ? (currentIndex + 1) % n : static_cast<int>(random() % uint32_t(n));
        currentIndex = k;
        if (k == previous ? player.Rewind() : player.Play(movies[static_cast<size_t>(k)]))
            return true;
    }
    return false;
}
