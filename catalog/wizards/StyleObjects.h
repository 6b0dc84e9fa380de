#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Box.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class Object;
class QWidget;
class SceneObjectList;

// The objects of a style file (a landscape file whose "[SceneObjects]" block holds a ready-made group), as the
// wizards read them.
namespace StyleObjects {

constexpr int kErrorOpeningStringId = 1100; // "Error opening %s"
constexpr int kInvalidFileStringId = 3504;  // "File %s is not a valid landscape file."

// How a style read went.
enum class Read
{
    Loaded,
    NotOpened,
    BadVersion
};

// Opens the style (a file of the data folders only) and reads its objects into list, made through the class
// registry and not in the scene; a file that cannot be opened shows 1100 with the path, and with checkVersion a
// "FileVersion" outside 200..202 shows 3504 and reads nothing. Records the scene keeps one of (terrain, sky) are
// skipped.
Read Load(const std::string& path, SceneObjectList& list, bool checkVersion, std::vector<Object*>& objects);

// The outlines (world points) of the objects of the first class, or of the second when none is of the first; kinds
// receives which class each outline came from (0 or 1). Points that are not finite are left out.
std::vector<Vec3List> Outlines(const std::vector<Object*>& objects, int firstClass, int secondClass,
                               std::vector<int>* kinds = nullptr, bool both = false);

// The box around the outlines' points; empty when there are none.
Box BoundsOf(const std::vector<Vec3List>& outlines);

// The objects moved by the offset (those attached to a host among them move with it); an offset that is not finite
// moves nothing.
void Move(const std::vector<Object*>& objects, const Vec3& offset);

} // namespace StyleObjects
