#pragma once

// Marks a function that runs on every frame tick, an idle one too. The compiler gathers the functions so marked
// into one stretch of the program's code. An idle tick comes after a sleep in which other processes have cooled the
// processor's caches and address translations, and then each page of code it touches costs about as much as its
// own work: gathered, the tick's code lies on a handful of pages instead of one or two per source file it passes.
#define BRELLOW_TICK_PATH [[gnu::hot]]
