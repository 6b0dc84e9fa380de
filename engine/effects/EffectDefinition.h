#pragma once

#include <cstdint>
#include <string>

#include "core/io/PropertyBag.h"

class DataStream;

// One effect as a text file under "data\effect\" describes it: its name (the file's name without
// folder and extension) and its "name=value" pairs in file order, among them "Type" ("Particle",
// "Light" or "Sound"), which picks the effect's class; the class reads the rest.
struct EffectDefinition
{
    // Longest line the reader takes in one piece (line feed excluded, terminator included); the
    // rest of a longer line reads as a line of its own.
    static constexpr uint32_t kMaxLine = 4096;

    // Reads a definition file's text into properties (appended): line by line up to the first
    // empty line or the end. Leading spaces are skipped; a line then starting with "//" is a
    // comment; every other line is split at its first "=" into name and value, neither trimmed.
    // False when a line has no "=": the file is not a definition (properties then hold what was
    // read before it).
    static bool Read(DataStream& stream, PropertyBag& properties);

    PropertyBag properties;
    std::string name;
};
