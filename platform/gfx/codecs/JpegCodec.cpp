#include "platform/gfx/codecs/JpegCodec.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/gfx/codecs/ImageCodec.h"

// Scan lines are written straight into the picture's words as bytes b, g, r, a.
static_assert(std::endian::native == std::endian::little, "the pixel words are stored little-endian");

namespace {

// Progressive files keep all coefficients in memory; libjpeg refuses to take more than this.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

// The error manager: libjpeg calls error_exit on a fatal error and must not return, so it jumps
// back to the setjmp of the function that started the work (whose frame holds no C++ objects).
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnErrorExit(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are silent, except the one that means the file itself ended early: that fails the
// picture. Damage inside the data (a segment that stops at a stray marker, a bad code, bytes
// between markers) is decoded as every other reader does: libjpeg fills what is missing with
// flat blocks and goes on, and restart markers bring it back in step.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF)
        OnErrorExit(cinfo);
    cinfo->err->num_warnings++;
}

void InstallErrors(JpegErrors& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnErrorExit;
    errors.manager.emit_message = OnMessage;
    errors.message[0] = 0;
}

std::string Reason(const JpegErrors& errors)
{
    return std::string("JPEG: ") + (errors.message[0] ? errors.message : "error");
}

// Everything the decoder's work touches that must survive a jump.
struct DecodeState
{
    JpegErrors errors;
    jpeg_decompress_struct cinfo;
    std::vector<uint8_t> row; // CMYK scan line
};

// Header only: size and colour space.
bool ReadHeader(DecodeState& s, const uint8_t* data, size_t size)
{
    s.cinfo.err = &s.errors.manager;
    InstallErrors(s.errors);
    if (setjmp(s.errors.jump)) {
        jpeg_destroy_decompress(&s.cinfo);
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    jpeg_mem_src(&s.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s.cinfo, TRUE);
    jpeg_destroy_decompress(&s.cinfo);
    return true;
}

uint32_t CmykToArgb(uint32_t c, uint32_t m, uint32_t y, uint32_t k, bool inverted)
{
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    // Stored inverted, c is already the amount of red: red = c * k / 255.
    return Image32::Argb(255, (c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
}

GfxResult ReadPixels(DecodeState& s, const uint8_t* data, size_t size, const ImageLimits& limits, Image32& image,
                     std::string* error)
{
    s.cinfo.err = &s.errors.manager;
    InstallErrors(s.errors);
    if (setjmp(s.errors.jump)) {
        jpeg_destroy_decompress(&s.cinfo);
        return ImageCodec::Invalid(error, Reason(s.errors).c_str());
    }
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&s.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s.cinfo, TRUE);

    const uint64_t width = s.cinfo.image_width;
    const uint64_t height = s.cinfo.image_height;
    GfxResult result = ImageCodec::CheckSize(width, height, width * height, limits, error);
    // Sequential Huffman coding spends at least two bits on every 8 x 8 block, so short data
    // cannot hold a large picture (progressive and arithmetic coding have no such floor).
    if (GfxSucceeded(result) && !s.cinfo.progressive_mode && !s.cinfo.arith_code &&
        width * height > uint64_t(size) * 512 + 65536)
        result = ImageCodec::Invalid(error, "JPEG data too short for its size");
    if (GfxFailed(result)) {
        jpeg_destroy_decompress(&s.cinfo);
        return result;
    }

    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&s.cinfo);
    if (s.cinfo.output_width != width || s.cinfo.output_height != height || s.cinfo.output_components != 4) {
        jpeg_destroy_decompress(&s.cinfo);
        return ImageCodec::Invalid(error, "JPEG: unexpected output layout");
    }
    bool allocated = true;
    try {
        image = Image32(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        if (cmyk)
            s.row.resize(width * 4);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        jpeg_destroy_decompress(&s.cinfo);
        return E_OUTOFMEMORY;
    }
    const bool inverted = s.cinfo.saw_Adobe_marker;
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const JDIMENSION y = s.cinfo.output_scanline;
        JSAMPROW target = cmyk ? s.row.data() : reinterpret_cast<JSAMPROW>(image.Row(y));
        if (jpeg_read_scanlines(&s.cinfo, &target, 1) != 1) {
            jpeg_destroy_decompress(&s.cinfo);
            return ImageCodec::Invalid(error, "JPEG: no scan line");
        }
        if (cmyk) {
            uint32_t* out = image.Row(y);
            const uint8_t* in = s.row.data();
            for (uint32_t x = 0; x < width; ++x, in += 4)
                out[x] = CmykToArgb(in[0], in[1], in[2], in[3], inverted);
        }
    }
    // The picture is complete; whatever follows it is not read.
    jpeg_destroy_decompress(&s.cinfo);
    return D3D_OK;
}

struct EncodeState
{
    JpegErrors errors;
    jpeg_compress_struct cinfo;
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
};

GfxResult WritePixels(EncodeState& s, const Image32& image, int quality)
{
    s.cinfo.err = &s.errors.manager;
    InstallErrors(s.errors);
    if (setjmp(s.errors.jump)) {
        jpeg_destroy_compress(&s.cinfo);
        return E_FAIL;
    }
    jpeg_create_compress(&s.cinfo);
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.bufferSize);
    s.cinfo.image_width = image.Width();
    s.cinfo.image_height = image.Height();
    s.cinfo.input_components = 4;
    s.cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        // libjpeg does not write through the row pointer.
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(image.Row(s.cinfo.next_scanline)));
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    jpeg_destroy_compress(&s.cinfo);
    return D3D_OK;
}

} // namespace

bool JpegCodec::IsJpeg(const uint8_t* data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

GfxResult JpegCodec::ReadInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string* error)
{
    auto state = std::make_unique<DecodeState>();
    if (!ReadHeader(*state, data, size))
        return ImageCodec::Invalid(error, Reason(state->errors).c_str());
    if (state->cinfo.image_width == 0 || state->cinfo.image_height == 0)
        return ImageCodec::Invalid(error, "bad JPEG size");
    info = ImageInfo();
    info.Width = state->cinfo.image_width;
    info.Height = state->cinfo.image_height;
    info.Format = state->cinfo.jpeg_color_space == JCS_GRAYSCALE ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
    info.FileFormat = ImageFileFormat::Jpg;
    return D3D_OK;
}

GfxResult JpegCodec::Decode(const uint8_t* data, size_t size, const ImageLimits& limits, Image32& image,
                            std::string* error)
{
    if (!IsJpeg(data, size))
        return ImageCodec::Invalid(error, "not a JPEG file");
    auto state = std::make_unique<DecodeState>();
    Image32 decoded;
    const GfxResult r = ReadPixels(*state, data, size, limits, decoded, error);
    if (GfxSucceeded(r))
        image = std::move(decoded);
    return r;
}

GfxResult JpegCodec::Encode(const Image32& image, int quality, std::vector<uint8_t>& out, std::string* error)
{
    if (image.IsEmpty() || image.Width() > JPEG_MAX_DIMENSION || image.Height() > JPEG_MAX_DIMENSION) {
        if (error)
            *error = "nothing to write or too large for JPEG";
        return D3DERR_INVALIDCALL;
    }
    auto state = std::make_unique<EncodeState>();
    const GfxResult r = WritePixels(*state, image, std::clamp(quality, 1, 100));
    if (GfxSucceeded(r)) {
        out.assign(state->buffer, state->buffer + state->bufferSize);
    } else if (error) {
        *error = Reason(state->errors);
    }
    std::free(state->buffer);
    return r;
}
