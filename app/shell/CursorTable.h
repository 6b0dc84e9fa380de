#pragma once

#include <array>

#include <QString>

#include "app/base/App.h"

// The program's 40 cursors, which the tools select by index: 0 the platform's
// arrow, 1 its busy cursor, 2 to 39 the program's own cursor pictures
// (":/brellow/cursors/<id>.png", 32 x 32, with their hot spots).
struct CursorTable
{
    // A cursor picture: its resource id and hot spot.
    struct Entry
    {
        int id;
        int hotX;
        int hotY;
    };
    // Index 2 to 39 in order (index i is kEntries[i - 2]).
    static const std::array<Entry, App::kCursorCount - 2> kEntries;

    // Where the program's cursor pictures are built in.
    static constexpr const char* kFolder = ":/brellow/cursors/";
    // The path of a cursor picture in a folder.
    static QString PicturePath(const QString& folder, int id);
    // Loads the 40 cursors into the application's table, the pictures from the
    // folder. A picture that does not load leaves its cursor null and logs
    // "Error loading cursor %d" with its id; the others load regardless.
    static void Load(App& app, const QString& folder = kFolder);
};
