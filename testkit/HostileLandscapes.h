#pragma once

#include <string>
#include <vector>

// Landscape files that an open must get through quickly and in memory near their size: outlines whose records claim
// or list tens of thousands of points or lie 1e30 units away, and landscapes of thousands of objects of one class or
// of placed models. The tests, the benchmarks and the program's tests open the same texts. Every text is written as
// the program writes its files ("FileVersion" 202, one key a line, LF line ends); nothing in it depends on a clock or
// on random numbers.
namespace HostileLandscapes {

// The classes whose records end with an outline, and the height grid, whose control points are a list of heights.
enum class OutlineClass
{
    Region,
    Path,
    Pond,
    Stream,
    AreaGrader,
    PathGrader,
    Slope,
    Edging,
    RetWall,
    RockBorder,
    HeightGrid,
    Building,
    Hedge,
    Patio,
    Fence,
    LotBoundary,
    Dimension,
};

// What an outline's keys hold.
enum class OutlineCase
{
    // "NumPoints" 65,536 and no point listed.
    ClaimWithoutPoints,
    // 65,536 points listed, every one at the same place.
    Coincident,
    // 65,536 points listed on a circle over the lot.
    Circle,
    // Four points listed at (+-1e30, 0, +-1e30).
    FarOut,
    // 65,536 points listed that jump about the lot (an outline that crosses itself everywhere); the benchmark's only.
    Scattered,
};

// The count the long outlines claim or list.
constexpr int kLongOutline = 65536;

const std::vector<OutlineClass>& AllOutlineClasses();
const std::vector<OutlineCase>& AllOutlineCases();
// The record's class name ("Region", ...) and a short name of the case for test and benchmark names.
const char* ClassName(OutlineClass kind);
const char* CaseName(OutlineCase outline);
// The points the case lists (0 for a claim without points).
int ListedPoints(OutlineCase outline);

// The record of the class from its "[Class]" line through its last key, with the case's outline (the height grid:
// a 17 x 17 lattice, the case's heights as its control points, and its position and size at 1e30 for FarOut). The
// saved handle is handle, handle.
std::string OutlineRecord(OutlineClass kind, OutlineCase outline, int handle = 10);

// A whole landscape around object records: the version, the settings, the object block with the terrain first,
// the records, the sky, and the closing blocks.
std::string Landscape(const std::string& records);

// The classes of the landscapes of many objects: the placed models, the outline classes and the other objects on
// the ground.
const std::vector<std::string>& ManyObjectClasses();
// count objects of the class (one of ManyObjectClasses) on a grid over the lot with a fixed jitter, each some 40
// units across, or less where so many share the lot that they would pile up (at most 0.8 of the grid's step);
// outlines of 4 points.
std::string ManyOfClass(const std::string& className, int count);
// The same with the classes of ManyObjectClasses in turn.
std::string EveryClass(int count);
// count placed models over the lot: lights and accessories (the bundled models) in turn, every third one aligned to
// the ground.
std::string PlacedModels(int count);

} // namespace HostileLandscapes
