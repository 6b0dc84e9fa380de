#pragma once

#include <string>
#include <string_view>

class QWidget;

// Brings a picture the user chose into one of the home folder's import folders, under its own file name, so the
// program reads it as one of its own textures:
// - a file that is not a picture the program can read is refused with 3526;
// - an earlier copy of another picture under that name is never written over: the copy takes the first free name
//   of "name (2).ext", "name (3).ext", ...; the chosen file itself, or a copy of the same bytes, is used as it is;
// - a new copy is written under a temporary name and takes its own only once whole; a copy that cannot be written
//   shows 1101 with the path;
// - a texture of that name already loaded reads again, and its preview is made again.
// folder is the import folder's data name, such as "data\\picture\\imported\\". Gives the imported picture's
// data name, or an empty string once the user has been told why there is none.
std::string ImportPictureFile(const std::string& path, std::string_view folder, QWidget* parent);
