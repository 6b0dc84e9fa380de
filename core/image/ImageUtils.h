#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/image/DibSection.h"
#include "core/math/ScreenPoint.h"
#include "core/math/ScreenRect.h"
#include "platform/seam/Seam.h"

class GfxSurface;

// Helpers for 32-bit pixel buffers, for moving pictures between device
// surfaces, bitmaps and ".bmp" files, and for wrapping the cursor in endless
// drags.
//
// Pixels are 32-bit words in the A8R8G8B8 layout (blue in the low byte, alpha
// in the high byte) unless stated otherwise; buffers are row-major with the
// given width as the row length.

// The key colour of KeyColorBoxFilter: alpha 0, mid grey. Only a word equal to
// it as a whole is a key pixel.
inline constexpr uint32_t kKeyColor = 0x007F7F7F;

// Every smoothing and spreading helper works pass by pass on a copy, so each
// pass reads the picture as it was before the pass. Buffers smaller than
// 3 x 3 have no inner pixels and are left as they are.

// Per pass, every inner pixel whose alpha is at least threshold gets the alpha
// (4 x centre + 2 x (left + right + up + down) + the four diagonals) / 16,
// truncated; colours are kept, the outermost rows and columns never change.
void SmoothImage32(uint32_t* pixels, int32_t width, int32_t height, int passes, int threshold);
// The same on 16-bit pixels whose top 4 bits are the alpha (threshold and
// result in 0..15); the low 12 bits are kept.
void SmoothImage16(uint16_t* pixels, int32_t width, int32_t height, int passes, int threshold);
// Per pass, every inner pixel whose alpha is at most threshold sets the alpha
// of its eight neighbours to alpha (their colours kept; the pixel itself is
// unchanged).
void SpreadAlpha(uint32_t* pixels, int32_t width, int32_t height, int passes, int threshold, uint32_t alpha);

// Fills the empty (key) texels around painted areas without bleeding the key
// colour in: every pixel of rect (inside the width x height buffer) becomes the
// average of the non-key pixels among itself and its eight neighbours (red,
// green and blue summed separately and divided by their count, alpha 255), or
// stays the key colour when all nine are key pixels. A neighbour outside rect
// comes from the opposite edge of rect when that direction wraps, else the
// pixel's own row or column stands in for it. Afterwards, with horizontal
// wrapping each row's left pixel is set to its right pixel, with vertical
// wrapping the top row to the bottom row, so the rectangle tiles seamlessly.
// scratch: width x height words, or null to allocate them for the call. A
// rectangle not inside the buffer is cut to it.
void KeyColorBoxFilter(uint32_t* pixels, int32_t width, int32_t height, const ScreenRect& rect, bool wrapX, bool wrapY,
                       uint32_t* scratch);

// Writes value count times.
void FillDwords(uint32_t* destination, uint32_t value, size_t count);

// A 24-bit bitmap of the top-left width x height pixels of a 32-bit surface
// (A8R8G8B8 or X8R8G8B8): the surface's last row becomes the bitmap's first
// stored row; with blackBelowAlpha32, pixels whose alpha is below 32 become
// black. A bitmap that cannot be made logs "Error %XH creating DIB section
// (%d x %d)" and gives null; a failing surface lock is a DirectX error
// (fatal).
std::unique_ptr<DibSection> CreateDib(GfxSurface* surface, int32_t width, int32_t height, bool blackBelowAlpha32);

// The picture file `name` of the data file system as a 32-bit bitmap of
// width x height (0: the file's own side), scaled with point filtering, the
// fourth byte cleared; null when the file is missing or not a picture that can
// be read (nothing logged).
std::unique_ptr<DibSection> LoadImageBitmap(std::string_view name, int32_t width, int32_t height);

// Writes a 24-bit bitmap as a ".bmp" file at path. With a 256-byte table every
// byte of the pixel data is replaced by the table's entry at its value. The
// file is written through a safe save; any failure (another depth, no bitmap,
// a write that fails) leaves a file already at path as it was (and no other
// file), logs "Error writing %s" and answers false.
bool SaveBitmapFile(const char* path, const DibSection* bitmap, const uint8_t* table);

// Endless drags: when point has left rect past an edge in a wrapping
// direction, it is put on the opposite edge (past the bottom onto the top row,
// past the top onto the bottom row, past the right onto the left column, past
// the left onto the right column), the system cursor is moved there and the
// jump (new point minus old) is answered; otherwise (0, 0).
ScreenPoint WrapCursor(const ScreenRect& rect, const ScreenPoint& point, bool wrapX, bool wrapY);

// What moves the system cursor to a screen point; the window layer installs
// its own. The default (tests, no display) moves nothing, and WrapCursor only
// computes the jump.
class CursorMover : public Seam<CursorMover>
{
public:
    // Moves the system cursor to the screen point. Default: nothing.
    virtual void MoveCursor(const ScreenPoint& screenPoint);
};

extern template class Seam<CursorMover>;
