#include "core/image/ImageUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/DirectXErrorLog.h"
#include "core/base/Program.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/MathUtil.h"
#include "core/text/PathUtils.h"
#include "platform/fs/SafeSave.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

// The error numbers of a bitmap that cannot be made: a size it cannot have,
// and memory that cannot be had.
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorNotEnoughMemory = 8;

bool HasInnerPixels(int32_t width, int32_t height)
{
    return width >= 3 && height >= 3;
}

size_t At(int32_t x, int32_t y, int32_t width)
{
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

// Texels of a row looked at together: a run whose nine-texel windows all hold one alpha is left as it is.
constexpr int32_t kSmoothRun = 16;

// The 1 2 1 / 2 4 2 / 1 2 1 sums over 16 of count alphas of a row (from its second texel on), between the rows above
// and below: a whole run, whose count known when compiled lets the loop take several texels at once, in sixteen bits
// (an alpha is at most 255, so a sum at most 16 x 255).
// An alpha below least is kept as it is.
template <int32_t count>
void NineTermAlphas(const uint16_t* above, const uint16_t* row, const uint16_t* below, uint16_t least,
                    uint16_t* __restrict alphas)
{
    for (int32_t x = 0; x < count; ++x) {
        const auto sum = static_cast<uint16_t>(4u * row[x] + 2u * (row[x - 1] + row[x + 1] + above[x] + below[x]) +
                                               above[x - 1] + above[x + 1] + below[x - 1] + below[x + 1]);
        const auto keep =
            static_cast<uint16_t>(static_cast<int16_t>(row[x]) < static_cast<int16_t>(least) ? 0xFFFFu : 0u);
        alphas[x] = static_cast<uint16_t>((row[x] & keep) | ((sum >> 4) & ~keep));
    }
}

// The sums themselves (not over 16) of count alphas: a run that ends a row.
void NineTermSums(const uint16_t* above, const uint16_t* row, const uint16_t* below, uint32_t* sums, int32_t count)
{
    for (int32_t x = 0; x < count; ++x)
        sums[x] = 4u * row[x] + 2u * (row[x - 1] + row[x + 1] + above[x] + below[x]) + above[x - 1] + above[x + 1] +
                  below[x - 1] + below[x + 1];
}

// The lists a smoothing works in. A landscape's open smooths the mask of every region it holds, each up to 512 x 512
// texels: the lists of a thread are kept from one smoothing to the next up to that size, so that each mask does not
// allocate, clear and page in a megabyte of lists of its own.
struct SmoothLists
{
    std::vector<uint16_t> alphas;
    std::vector<uint16_t> made;
    std::vector<uint8_t> looks;
    std::vector<uint8_t> changed;
};

constexpr size_t kKeptSmoothTexels = size_t{512} * 512;

// Passes of the 1 2 1 / 2 4 2 / 1 2 1 kernel over the alphas that alphaOf reads, each result divided by 16 and
// truncated, written with withAlpha into every inner pixel whose alpha is at least threshold. A pixel whose nine
// alphas are all the same one keeps it (16 times an alpha, divided by 16, is that alpha), so a run of a row where
// every window is even is passed over; and a run none of whose windows' alphas changed in a pass is as it was
// before that pass, so the next pass looks only at the runs beside those that changed. A region mask is even but
// along its outline's edges, and its up to 512 x 512 texels are smoothed whenever a region is built.
template <class Pixel, class AlphaOf, class WithAlpha>
void SmoothAlphas(Pixel* pixels, int32_t width, int32_t height, int passes, int threshold, AlphaOf alphaOf,
                  WithAlpha withAlpha)
{
    if (!pixels || !HasInnerPixels(width, height) || passes <= 0)
        return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // An alpha (at most 255) below this is kept as it is.
    const auto least = static_cast<uint16_t>(std::clamp(threshold, 0, 256));
    thread_local SmoothLists kept;
    SmoothLists own;
    SmoothLists& lists = count <= kKeptSmoothTexels ? kept : own;
    // The alphas before the pass, and those it makes (the same but in the runs it changed, until it ends).
    std::vector<uint16_t>& alphas = lists.alphas;
    alphas.resize(count);
    for (size_t i = 0; i < count; ++i)
        alphas[i] = static_cast<uint16_t>(alphaOf(pixels[i]));
    std::vector<uint16_t>& made = lists.made;
    made.assign(alphas.begin(), alphas.end());
    // Runs of kSmoothRun inner texels of each row (row 0 and the last row have none): whether a pass looks at the
    // run, and whether it changed an alpha of it.
    const int32_t runs = (width - 2 + kSmoothRun - 1) / kSmoothRun;
    const auto runAt = [runs](int32_t y, int32_t run) {
        return static_cast<size_t>(y) * static_cast<size_t>(runs) + static_cast<size_t>(run);
    };
    std::vector<uint8_t>& looks = lists.looks;
    std::vector<uint8_t>& changed = lists.changed;
    looks.assign(static_cast<size_t>(height) * static_cast<size_t>(runs), 0);
    changed.assign(looks.size(), 0);
    for (int32_t y = 1; y < height - 1; ++y)
        std::fill_n(looks.begin() + static_cast<std::ptrdiff_t>(runAt(y, 0)), runs, uint8_t{1});
    for (int pass = 0; pass < passes; ++pass) {
        bool any = false;
        for (int32_t y = 1; y < height - 1; ++y) {
            const uint16_t* above = &alphas[At(0, y - 1, width)];
            const uint16_t* a = &alphas[At(0, y, width)];
            const uint16_t* below = &alphas[At(0, y + 1, width)];
            uint16_t* into = &made[At(0, y, width)];
            Pixel* out = pixels + At(0, y, width);
            for (int32_t run = 0; run < runs; ++run) {
                if (!looks[runAt(y, run)])
                    continue;
                const int32_t from = 1 + run * kSmoothRun;
                const int32_t to = std::min(from + kSmoothRun, width - 1);
                if (ThreeRowsAllEqual(above + from - 1, a + from - 1, below + from - 1, to - from + 2, a[from]))
                    continue;
                const int32_t length = to - from;
                bool changes = false;
                if (length == kSmoothRun) {
                    // A whole run: its alphas as made in loops of a length known when compiled, then, if any
                    // changed, the run's pixels (one whose alpha is as it was is written as it was).
                    uint16_t values[kSmoothRun];
                    NineTermAlphas<kSmoothRun>(above + from, a + from, below + from, least, values);
                    changes = std::memcmp(values, a + from, sizeof(values)) != 0;
                    if (changes) {
                        std::memcpy(into + from, values, sizeof(values));
                        for (int32_t i = 0; i < kSmoothRun; ++i)
                            out[from + i] = withAlpha(out[from + i], values[i]);
                    }
                    changed[runAt(y, run)] = changes;
                    any = any || changes;
                    continue;
                }
                // A run that ends the row: its sums first, then the pixels they change.
                uint32_t sums[kSmoothRun];
                NineTermSums(above + from, a + from, below + from, sums, length);
                for (int32_t i = 0; i < length; ++i) {
                    const int32_t x = from + i;
                    const auto alpha = static_cast<uint16_t>(sums[i] / 16);
                    if (alpha == a[x] || static_cast<int>(a[x]) < threshold)
                        continue;
                    into[x] = alpha;
                    out[x] = withAlpha(out[x], alpha);
                    changes = true;
                }
                changed[runAt(y, run)] = changes;
                any = any || changes;
            }
        }
        if (!any || pass + 1 == passes)
            break;
        // The pass's alphas become those the next one reads, and it looks at the runs beside a changed one.
        std::fill(looks.begin(), looks.end(), uint8_t{0});
        for (int32_t y = 1; y < height - 1; ++y) {
            for (int32_t run = 0; run < runs; ++run) {
                if (!changed[runAt(y, run)])
                    continue;
                changed[runAt(y, run)] = 0;
                const int32_t from = 1 + run * kSmoothRun;
                const int32_t to = std::min(from + kSmoothRun, width - 1);
                std::copy(&made[At(from, y, width)], &made[At(to, y, width)], &alphas[At(from, y, width)]);
                for (int32_t near = std::max(y - 1, 1); near <= std::min(y + 1, height - 2); ++near)
                    for (int32_t side = std::max(run - 1, 0); side <= std::min(run + 1, runs - 1); ++side)
                        looks[runAt(near, side)] = 1;
            }
        }
    }
}

// The 24-bit log code of a bitmap that cannot be made.
uint32_t DibErrorCode(int32_t width, int32_t height, int bitsPerPixel)
{
    const bool sizeValid = width >= 1 && height >= 1 && width <= DibSection::kMaxSide &&
                           height <= DibSection::kMaxSide && (bitsPerPixel == 24 || bitsPerPixel == 32);
    return sizeValid ? kErrorNotEnoughMemory : kErrorInvalidParameter;
}

void PutLittle16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLittle32(uint8_t* p, uint32_t v)
{
    PutLittle16(p, v & 0xFFFF);
    PutLittle16(p + 2, v >> 16);
}

} // namespace

// ---- Pixel buffers ----

void SmoothImage32(uint32_t* pixels, int32_t width, int32_t height, int passes, int threshold)
{
    SmoothAlphas(
        pixels, width, height, passes, threshold, [](uint32_t p) { return p >> 24; },
        [](uint32_t p, uint32_t alpha) { return (p & 0x00FFFFFFu) | (alpha << 24); });
}

void SmoothImage16(uint16_t* pixels, int32_t width, int32_t height, int passes, int threshold)
{
    SmoothAlphas(
        pixels, width, height, passes, threshold, [](uint16_t p) { return static_cast<uint32_t>(p >> 12); },
        [](uint16_t p, uint32_t alpha) { return static_cast<uint16_t>((p & 0x0FFFu) | (alpha << 12)); });
}

void SpreadAlpha(uint32_t* pixels, int32_t width, int32_t height, int passes, int threshold, uint32_t alpha)
{
    if (!pixels || !HasInnerPixels(width, height))
        return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint32_t> copy(count);
    const uint32_t alphaBits = (alpha & 0xFFu) << 24;
    for (int pass = 0; pass < passes; ++pass) {
        std::copy(pixels, pixels + count, copy.begin());
        for (int32_t y = 1; y < height - 1; ++y) {
            for (int32_t x = 1; x < width - 1; ++x) {
                if (static_cast<int>(copy[At(x, y, width)] >> 24) > threshold)
                    continue;
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0)
                            continue;
                        uint32_t& neighbour = pixels[At(x + dx, y + dy, width)];
                        neighbour = (neighbour & 0x00FFFFFFu) | alphaBits;
                    }
                }
            }
        }
    }
}

namespace {

// Division of a sum of at most nine channel values by a count of 1 to 9 as a product and a shift: 2^16 / count
// rounded up, whose error stays below what could carry a quotient past a whole number (checked for every sum and
// count below).
constexpr uint32_t kMaxChannelSum = 9 * 255;
constexpr uint32_t kReciprocal[10] = {0, 65536, 32768, 21846, 16384, 13108, 10923, 9363, 8192, 7282};

constexpr bool ReciprocalsDivide()
{
    for (uint32_t count = 1; count <= 9; ++count)
        for (uint32_t sum = 0; sum <= kMaxChannelSum; ++sum)
            if ((sum * kReciprocal[count]) >> 16 != sum / count)
                return false;
    return true;
}
static_assert(ReciprocalsDivide());

} // namespace

void KeyColorBoxFilter(uint32_t* pixels, int32_t width, int32_t height, const ScreenRect& rect, bool wrapX, bool wrapY,
                       uint32_t* scratch)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const int32_t left = std::max(rect.left, 0);
    const int32_t top = std::max(rect.top, 0);
    const int32_t right = std::min(rect.right, width);
    const int32_t bottom = std::min(rect.bottom, height);
    if (right <= left || bottom <= top)
        return;

    std::vector<uint32_t> ownScratch;
    if (!scratch) {
        ownScratch.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        scratch = ownScratch.data();
    }

    // The column or row that stands for a neighbour position outside the
    // rectangle: the opposite edge when wrapping, else the pixel's own.
    auto column = [&](int32_t x, int32_t own) {
        if (x < left)
            return wrapX ? right - 1 : own;
        if (x >= right)
            return wrapX ? left : own;
        return x;
    };
    auto row = [&](int32_t y, int32_t own) {
        if (y < top)
            return wrapY ? bottom - 1 : own;
        if (y >= bottom)
            return wrapY ? top : own;
        return y;
    };

    // The nine pixels of a pixel are three columns of three rows each, and which column and which row stand for a
    // neighbour depends on the pixel's x and y alone: per row the columns' sums of their three rows are made once,
    // then each pixel adds three of them (the same whole numbers as nine pixels one by one).
    const auto columns = static_cast<size_t>(right - left);
    thread_local std::vector<uint32_t> sums;
    sums.assign(4 * columns, 0);
    uint32_t* const sumRed = sums.data();
    uint32_t* const sumGreen = sumRed + columns;
    uint32_t* const sumBlue = sumGreen + columns;
    uint32_t* const sumUsed = sumBlue + columns;
    for (int32_t y = top; y < bottom; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (const int32_t sy : {row(y - 1, y), y, row(y + 1, y)}) {
            const uint32_t* line = pixels + At(left, sy, width);
            for (size_t i = 0; i < columns; ++i) {
                const uint32_t p = line[i];
                if (p == kKeyColor)
                    continue;
                sumRed[i] += (p >> 16) & 0xFF;
                sumGreen[i] += (p >> 8) & 0xFF;
                sumBlue[i] += p & 0xFF;
                ++sumUsed[i];
            }
        }
        for (int32_t x = left; x < right; ++x) {
            const auto a = static_cast<size_t>(column(x - 1, x) - left);
            const auto b = static_cast<size_t>(x - left);
            const auto c = static_cast<size_t>(column(x + 1, x) - left);
            const uint32_t used = sumUsed[a] + sumUsed[b] + sumUsed[c];
            const uint32_t red = sumRed[a] + sumRed[b] + sumRed[c];
            const uint32_t green = sumGreen[a] + sumGreen[b] + sumGreen[c];
            const uint32_t blue = sumBlue[a] + sumBlue[b] + sumBlue[c];
            const uint32_t reciprocal = kReciprocal[used];
            scratch[At(x, y, width)] = used == 0
                                           ? kKeyColor
                                           : 0xFF000000u | (((red * reciprocal) >> 16) << 16) |
                                                 (((green * reciprocal) >> 16) << 8) | ((blue * reciprocal) >> 16);
        }
    }
    for (int32_t y = top; y < bottom; ++y)
        std::copy(scratch + At(left, y, width), scratch + At(right, y, width), pixels + At(left, y, width));

    if (wrapX) {
        for (int32_t y = top; y < bottom; ++y)
            pixels[At(left, y, width)] = pixels[At(right - 1, y, width)];
    }
    if (wrapY)
        std::copy(pixels + At(left, bottom - 1, width), pixels + At(right, bottom - 1, width),
                  pixels + At(left, top, width));
}

void FillDwords(uint32_t* destination, uint32_t value, size_t count)
{
    if (destination)
        std::fill(destination, destination + count, value);
}

// ---- Surfaces and bitmaps ----

std::unique_ptr<DibSection> CreateDib(GfxSurface* surface, int32_t width, int32_t height, bool blackBelowAlpha32)
{
    std::unique_ptr<DibSection> dib = DibSection::Create(width, height, 24);
    if (!dib) {
        Program::Log("Error %XH creating DIB section (%d x %d)", DibErrorCode(width, height, 24), width, height);
        return nullptr;
    }
    if (!surface)
        return dib;

    GfxSurfaceDesc desc;
    GfxResult result = surface->GetDesc(&desc);
    if (GfxFailed(result))
        LogDirectXError(result);
    GfxLockedRect locked;
    result = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (GfxFailed(result))
        LogDirectXError(result);

    Image32 picture;
    const bool readable = PixelConvert::ToArgb(desc.Format, static_cast<const uint8_t*>(locked.pBits),
                                               static_cast<size_t>(locked.Pitch), desc.Width, desc.Height, picture);
    surface->UnlockRect();
    if (!readable)
        return dib;

    // A surface smaller than the bitmap leaves the rest black.
    const int32_t rows = std::min<int32_t>(height, static_cast<int32_t>(picture.Height()));
    const int32_t columns = std::min<int32_t>(width, static_cast<int32_t>(picture.Width()));
    for (int32_t y = 0; y < rows; ++y) {
        const uint32_t* source = picture.Row(static_cast<uint32_t>(y));
        uint8_t* out = dib->Row(y);
        for (int32_t x = 0; x < columns; ++x) {
            uint32_t p = source[x];
            if (blackBelowAlpha32 && (p >> 24) < 32)
                p = 0;
            out[3 * x] = static_cast<uint8_t>(p);
            out[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        }
    }
    return dib;
}

std::unique_ptr<DibSection> LoadImageBitmap(std::string_view name, int32_t width, int32_t height)
{
    if (width < 0 || height < 0 || width > DibSection::kMaxSide || height > DibSection::kMaxSide)
        return nullptr;
    DataFileSystem* files = DataFileSystem::Get();
    if (!files)
        return nullptr;
    std::unique_ptr<MemoryDataStream> stream = files->Open(name, true);
    if (!stream || !stream->GetData())
        return nullptr;
    ImageInfo info;
    if (GfxFailed(ImageCodec::GetInfo(stream->GetData(), stream->GetSize(), info)))
        return nullptr;
    Image32 picture;
    if (GfxFailed(ImageCodec::DecodeScaled(stream->GetData(), stream->GetSize(), static_cast<uint32_t>(width),
                                           static_cast<uint32_t>(height), ImageFilter::Point, picture)))
        return nullptr;
    stream.reset();

    const auto w = static_cast<int32_t>(picture.Width());
    const auto h = static_cast<int32_t>(picture.Height());
    std::unique_ptr<DibSection> dib = DibSection::Create(w, h, 32);
    if (!dib) {
        Program::Log("Error %XH creating DIB section (%d x %d)", DibErrorCode(w, h, 32), w, h);
        return nullptr;
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* source = picture.Row(static_cast<uint32_t>(y));
        uint8_t* out = dib->Row(y);
        for (int32_t x = 0; x < w; ++x)
            PutLittle32(out + 4 * x, source[x] & 0x00FFFFFFu);
    }
    return dib;
}

bool SaveBitmapFile(const char* path, const DibSection* bitmap, const uint8_t* table)
{
    if (!path)
        return false;
    if (!bitmap || bitmap->BitsPerPixel() != 24) {
        Program::Log("Error writing %s", path);
        return false;
    }

    // Rows are padded to 4 bytes, so the image size is the padded row size
    // times the height, and the file size agrees with it.
    const uint32_t imageBytes = bitmap->RowBytes() * static_cast<uint32_t>(bitmap->Height());
    std::vector<uint8_t> bytes(54 + static_cast<size_t>(imageBytes));
    uint8_t* header = bytes.data();
    header[0] = 'B';
    header[1] = 'M';
    PutLittle32(header + 2, 54 + imageBytes);
    PutLittle32(header + 10, 54);
    PutLittle32(header + 14, 40);
    PutLittle32(header + 18, static_cast<uint32_t>(bitmap->Width()));
    PutLittle32(header + 22, static_cast<uint32_t>(bitmap->Height()));
    PutLittle16(header + 26, 1);
    PutLittle16(header + 28, 24);
    PutLittle32(header + 34, imageBytes);
    const uint8_t* bits = bitmap->Bits().data();
    for (uint32_t i = 0; i < imageBytes; ++i)
        bytes[54 + i] = table ? table[bits[i]] : bits[i];

    if (!SafeSave::WriteFile(NativePath(path), bytes)) {
        Program::Log("Error writing %s", path);
        return false;
    }
    return true;
}

// ---- Cursor ----

ScreenPoint WrapCursor(const ScreenRect& rect, const ScreenPoint& point, bool wrapX, bool wrapY)
{
    ScreenPoint moved = point;
    if (wrapY) {
        if (point.y >= rect.bottom)
            moved.y = rect.top;
        else if (point.y < rect.top)
            moved.y = rect.bottom - 1;
    }
    if (wrapX) {
        if (point.x >= rect.right)
            moved.x = rect.left;
        else if (point.x < rect.left)
            moved.x = rect.right - 1;
    }
    if (moved == point)
        return ScreenPoint(0, 0);
    CursorMover::Get().MoveCursor(moved);
    return ScreenPoint(moved.x - point.x, moved.y - point.y);
}

template class Seam<CursorMover>;

void CursorMover::MoveCursor(const ScreenPoint&) {}
