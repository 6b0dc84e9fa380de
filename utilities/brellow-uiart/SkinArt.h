#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/gfx/Image32.h"

// The pictures of the interface skin and its controls, drawn from formulas alone (no font, no painter), so every
// run makes the same pixels:
//   - the eight 256 x 256 background tiles of the colour schemes, each seamless;
//   - the grey relief pieces that shade a tile into frames, wells and the slider track (green 128 leaves the tile
//     as it is, darker greys darken it, lighter ones lighten it), lit from the top left;
//   - the opaque pictures keyed by magenta RGB(255, 0, 255): button faces, check and radio marks, the slider's
//     thumb and spin buttons and the panel's section headers; their edges are hard (a pixel is the picture or
//     the key), since a blend with magenta would show as a pink fringe;
//   - the progress bar's fill;
//   - the bar buttons' four frames (normal, hot, down, disabled) with their mask (blue = weight), and the tabs of
//     the two tab strips (normal, selected, hover; the view tabs hang from the top edge), keyed by magenta.
namespace SkinArt {

struct SkinPicture
{
    uint32_t id;
    Image32 image;
};

// Every picture, in id order of its table.
std::vector<SkinPicture> Draw();

// Writes every picture as "<id>.png" (24-bit RGB) into folder and reads each back; false, with a message on
// stderr, at the first failure.
bool WriteAll(const std::filesystem::path& folder);

} // namespace SkinArt
