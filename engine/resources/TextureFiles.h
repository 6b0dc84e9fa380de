#pragma once

#include <string_view>
#include <vector>

class Texture;

// Textures from files outside the texture registry's usual names: pictures
// an imported model refers to, and numbered animation frames.

// Copies a picture that an imported model refers to into the data tree and
// answers its texture (loaded on first use by the texture registry), or null
// when nothing was imported: the path is not a picture, or neither the path
// itself nor sourceFolder + its file name exists. The copy is destFolder +
// namePrefix + the file name, the path's last component after either "\" or
// "/", so a name from the model file ("..\..\bark.jpg") can never write
// outside destFolder; a name that is empty, "." or ".." imports nothing. The
// folders are made when missing; an existing copy is replaced (a read-only
// one too) and gets the current time. Relative paths are taken from the home
// folder. A copy that fails is not reported: the texture then loads what is
// there, or the default picture.
Texture* ImportDataFile(std::string_view path, std::string_view sourceFolder, std::string_view destFolder,
                        std::string_view namePrefix);

// The frames of a numbered texture: when the name holds "%02d", the textures
// of the name with 00, 01, 02, ... in its place, as long as each was loaded
// from its own file (the first missing frame ends the list; when even frame
// 00 is missing the list holds the texture "default.tga" instead); without
// "%02d" the one texture of the name. Each is loaded when needed and stamped
// with the frame-start time. The list is emptied first (giving back the
// references it held) and holds one reference on each texture it gets: the
// caller gives them back with ReleaseTextureList.
void LoadTextureSequence(std::string_view name, std::vector<Texture*>& textures);
// Gives back the references of such a list and empties it.
void ReleaseTextureList(std::vector<Texture*>& textures);
