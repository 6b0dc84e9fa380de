#include "platform/gfx/codecs/PngCodec.h"

#include <png.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/gfx/codecs/ImageCodec.h"

// The rows handed to libpng are the picture's own words, read as bytes b, g, r, a.
static_assert(std::endian::native == std::endian::little, "the pixel words are stored little-endian");

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// What libpng's callbacks work on: the input (or output) and the last error message.
struct PngState
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    std::vector<uint8_t>* out = nullptr;
    char message[160] = {};
};

// libpng reports errors here and never returns into the failing call: the jump goes back to the
// setjmp of the function that started the work, whose frame holds no C++ objects of its own.
void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "PNG: %s", message ? message : "error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, size_t length)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->size - state->position < length)
        png_error(png, "data truncated");
    std::memcpy(out, state->data + state->position, length);
    state->position += length;
}

void OnWrite(png_structp png, png_bytep data, size_t length)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        state->out->insert(state->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok)
        png_error(png, "out of memory");
}

void OnFlush(png_structp) {}

struct Header
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitDepth = 0;
    uint32_t colorType = 0;
    bool transparency = false; // a tRNS chunk before the image data
};

bool ValidDepth(uint32_t colorType, uint32_t depth)
{
    switch (colorType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// Reads the header chunk and walks the chunks before the image data, without libpng: it looks for a
// transparency chunk and refuses a chunk that claims more bytes than the file has left. libpng takes
// (and clears) the memory a chunk announces before it reads the chunk, so a few bytes announcing a
// gigabyte of text would otherwise cost a gigabyte.
GfxResult ReadHeader(const uint8_t* d, size_t n, Header& h, std::string* error)
{
    if (n < 33 || std::memcmp(d, kSignature, 8) != 0)
        return ImageCodec::Invalid(error, "not a PNG file");
    if (BigEndian32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return ImageCodec::Invalid(error, "PNG without header chunk");
    h.width = BigEndian32(d + 16);
    h.height = BigEndian32(d + 20);
    h.bitDepth = d[24];
    h.colorType = d[25];
    if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFF || h.height > 0x7FFFFFFF)
        return ImageCodec::Invalid(error, "bad PNG size");
    if (!ValidDepth(h.colorType, h.bitDepth) || d[26] != 0 || d[27] != 0 || d[28] > 1)
        return ImageCodec::Invalid(error, "bad PNG header");
    size_t p = 33;
    while (n - p >= 12) {
        const uint32_t length = BigEndian32(d + p);
        if (std::memcmp(d + p + 4, "IDAT", 4) == 0 || std::memcmp(d + p + 4, "IEND", 4) == 0)
            break;
        if (length > n - p - 12)
            return ImageCodec::Invalid(error, "PNG chunk longer than the file");
        if (std::memcmp(d + p + 4, "tRNS", 4) == 0)
            h.transparency = true;
        p += 12 + length;
    }
    return D3D_OK;
}

GfxFormat FormatOf(const Header& h)
{
    switch (h.colorType) {
    case 0:
        return h.transparency ? D3DFMT_A8L8 : D3DFMT_L8;
    case 4:
        return D3DFMT_A8L8;
    case 6:
        return D3DFMT_A8R8G8B8;
    default:
        return h.transparency ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
}

// The libpng part of Decode. Everything that outlives a jump is owned by the caller.
GfxResult ReadPixels(PngState& state, const ImageLimits& limits, Image32& image, std::vector<png_bytep>& rows,
                     std::string* error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png)
        return E_OUTOFMEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return E_OUTOFMEMORY;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return ImageCodec::Invalid(error, state.message);
    }
    png_set_read_fn(png, &state, OnRead);
    // Only the transparency chunk changes the pixels we hand out; every other ancillary chunk (text,
    // colour profiles, palettes of suggestions) is skipped unread rather than allocated and inflated.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    GfxResult result = ImageCodec::CheckSize(width, height, uint64_t(width) * height, limits, error);
    if (GfxSucceeded(result)) {
        // Deflate packs at most 1032 bytes into one, so data that short cannot hold the picture.
        const uint64_t bits = uint64_t(png_get_bit_depth(png, info)) * png_get_channels(png, info);
        const uint64_t leastBytes = uint64_t(height) * ((uint64_t(width) * bits + 7) / 8);
        if (leastBytes > uint64_t(state.size) * 1032 + 4096)
            result = ImageCodec::Invalid(error, "PNG data too short for its size");
    }
    if (GfxFailed(result)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return result;
    }

    png_set_expand(png); // palette and low-bit grey to 8 bits, transparency chunk to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return ImageCodec::Invalid(error, "PNG: unexpected row layout");
    }

    bool allocated = true;
    try {
        image = Image32(width, height);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        png_destroy_read_struct(&png, &info, nullptr);
        return E_OUTOFMEMORY;
    }
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(image.Row(y));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return D3D_OK;
}

GfxResult WritePixels(PngState& state, const Image32& image, bool alpha)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    if (!png)
        return E_OUTOFMEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return E_OUTOFMEMORY;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return E_FAIL;
    }
    png_set_write_fn(png, &state, OnWrite, OnFlush);
    png_set_IHDR(png, info, image.Width(), image.Height(), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the fourth byte of each word
    for (uint32_t y = 0; y < image.Height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(image.Row(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return D3D_OK;
}

} // namespace

bool PngCodec::IsPng(const uint8_t* data, size_t size)
{
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

GfxResult PngCodec::ReadInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string* error)
{
    Header h;
    const GfxResult r = ReadHeader(data, size, h, error);
    if (GfxFailed(r))
        return r;
    info = ImageInfo();
    info.Width = h.width;
    info.Height = h.height;
    info.Format = FormatOf(h);
    info.FileFormat = ImageFileFormat::Png;
    return D3D_OK;
}

GfxResult PngCodec::Decode(const uint8_t* data, size_t size, const ImageLimits& limits, Image32& image,
                           std::string* error)
{
    Header h;
    GfxResult r = ReadHeader(data, size, h, error);
    if (GfxFailed(r))
        return r;
    PngState state;
    state.data = data;
    state.size = size;
    Image32 decoded;
    std::vector<png_bytep> rows;
    r = ReadPixels(state, limits, decoded, rows, error);
    if (GfxSucceeded(r))
        image = std::move(decoded);
    return r;
}

GfxResult PngCodec::Encode(const Image32& image, bool alpha, std::vector<uint8_t>& out, std::string* error)
{
    if (image.IsEmpty()) {
        if (error)
            *error = "nothing to write";
        return D3DERR_INVALIDCALL;
    }
    out.clear();
    PngState state;
    state.out = &out;
    const GfxResult r = WritePixels(state, image, alpha);
    if (GfxFailed(r) && error)
        *error = state.message;
    return r;
}
