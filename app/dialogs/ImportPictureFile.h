#pragma once

#include <string>
#include <string_view>

class QWidget;

// Brings a picture the user chose into one of the home folder's import folders, under its own file name, so the
// program reads it as one of its own textures:
// - a file that is not a picture the program can read is refused with 3526;
// - choosing the imported copy itself leaves it as it is;
// - any other copy is written under a temporary name and replaces the old copy only once whole; a copy that
//   cannot be written shows 1101 with the path;
// - a texture of that name already loaded reads again, and its preview is made again.
// folder is the import folder's data name, such as "data\\picture\\imported\\". Gives the imported picture's
// data name, or an empty string once the user has been told why there is none.
std::string ImportPictureFile(const std::string& path, std::string_view folder, QWidget* parent);
