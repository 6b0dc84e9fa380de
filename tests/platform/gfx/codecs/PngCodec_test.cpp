/*
 * Builds PNG files byte by byte, many of them damaged or false about their lengths, and checks
 * what ImageCodec::Decode and GetInfo make of them. AppendChunk is the shared building block:
 * SignatureAndHeader uses it for the header, and Build splices extra chunks around the data of a
 * picture the codec encoded itself. HostileBytes instead writes its unfinished chunk by hand. One
 * test also measures the peak resident memory of the process, so it depends on Linux's /proc and
 * must reset that peak before each file.
 */
#include "platform/gfx/codecs/PngCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/gfx/PictureFiles.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Starts from all ones and inverts at the end, as PNG's checksum requires. For the type IEND with
// an empty body the result is 0xAE426082.
uint32_t Crc32(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // One step per bit, lowest first: 0u - (crc & 1) is all ones when the bit about to be
        // shifted out is set and zero otherwise, so the polynomial is mixed in only for set bits.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: its length field (the body's size unless `announced` says otherwise), type, body and
// the body's checksum.
void AppendChunk(std::vector<uint8_t>& out, const char* type, const std::string& body, uint32_t announced = 0)
{
    // Zero stands for "use the real size", so this parameter cannot make a chunk announce a length
    // of 0.
    PutBigEndian(out, announced ? announced : static_cast<uint32_t>(body.size()));
    // The checksum runs over the type and the body but not over the length field, so a chunk with
    // a false length still carries a checksum that matches its bytes.
    std::vector<uint8_t> checked(type, type + 4);
    checked.insert(checked.end(), body.begin(), body.end());
    out.insert(out.end(), checked.begin(), checked.end());
    PutBigEndian(out, Crc32(checked.data(), checked.size()));
}

// Signature and header chunk of an RGBA picture: 33 bytes.
std::vector<uint8_t> SignatureAndHeader(uint32_t width = 1, uint32_t height = 1)
{
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    std::string header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>(v >> shift);
    // 8 bits per channel, colour type 6 (RGBA), then three zero bytes. The explicit length 5 keeps
    // those zeros, which would otherwise end the string; the header body must come to 4 + 4 + 5 =
    // 13 bytes.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    AppendChunk(out, "IHDR", header);
    return out;
}

// The 57-byte files: a header, then a text chunk whose length field announces 1 GiB and whose
// first 16 bytes are all the file has (no checksum, no image data).
struct HostilePng
{
    const char* seed; // its name in the PNG fuzz target's corpus
    const char* type;
    std::string body;
};

const std::vector<HostilePng>& HostilePngs()
{
    // Each body is given with its length because it contains zero bytes. All three must stay 16
    // bytes long, or the 57-byte check in the test fails.
    static const std::vector<HostilePng> files = {
        {"text_chunk_1gib.png", "tEXt", std::string("Comment\0Brellow!", 16)},
        {"ztxt_chunk_1gib.png", "zTXt", std::string("Comment\0\0x\x9c\xcbH\xcd\xc9\xc9", 16)},
        {"itxt_chunk_1gib.png", "iTXt", std::string("Comment\0\0\0\0\0Brel", 16)},
    };
    return files;
}

std::vector<uint8_t> HostileBytes(const HostilePng& file)
{
    // 33 bytes of signature and header, 4 of length, 4 of type and 16 of body make 57. AppendChunk
    // is no use here, since it would add a checksum.
    std::vector<uint8_t> out = SignatureAndHeader();
    PutBigEndian(out, 0x3FFFFFFFu);
    out.insert(out.end(), file.type, file.type + 4);
    out.insert(out.end(), file.body.begin(), file.body.end());
    return out;
}

// The kernel's account of this process's resident memory, in kB: "VmRSS" now, "VmHWM" its peak.
long StatusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon is part of the comparison, so a longer field name with the same beginning does not
    // match. stol skips the blanks before the number and stops at the unit.
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Sets the peak back to the present resident size, so the next peak tells what came after.
bool ResetPeakMemory()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (!file)
        return false;
    // The stream is buffered, so a refused write may show only when fclose flushes it. Both
    // results count, and fclose stands first in the return expression so that the file is closed
    // even when fputs failed.
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

TEST(PngCodecHostile, ChunksLongerThanTheFileAreRefusedBeforeTheirMemoryIsTaken)
{
    ASSERT_TRUE(ResetPeakMemory()) << "the peak resident size cannot be reset here";
    const std::filesystem::path corpus = std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "image_png";
    for (const HostilePng& file : HostilePngs()) {
        SCOPED_TRACE(file.type);
        const std::vector<uint8_t> bytes = HostileBytes(file);
        ASSERT_EQ(bytes.size(), 57u);
        // The seeds on disk and the bytes built here must stay identical: whoever changes one has
        // to change the other.
        EXPECT_EQ(PictureFiles::ReadBytes(corpus / file.seed), bytes) << "the fuzz seed differs";

        // The reset has to come right before the first reading. Otherwise the peak left by an
        // earlier file would count as growth of this one.
        ASSERT_TRUE(ResetPeakMemory());
        const long before = StatusKb("VmRSS");
        Image32 image;
        std::string error;
        EXPECT_EQ(ImageCodec::Decode(bytes.data(), bytes.size(), image, {}, nullptr, &error), D3DXERR_INVALIDDATA);
        EXPECT_EQ(error, "PNG chunk longer than the file");
        EXPECT_TRUE(image.IsEmpty());
        ImageInfo info;
        error.clear();
        EXPECT_EQ(ImageCodec::GetInfo(bytes.data(), bytes.size(), info, &error), D3DXERR_INVALIDDATA);
        EXPECT_EQ(error, "PNG chunk longer than the file");
        const long grown = StatusKb("VmHWM") - before;
        // 64 MiB leaves room for ordinary allocations yet is a sixteenth of the announced length,
        // so a buffer of that length, once filled, would exceed it. The figure covers Decode and
        // GetInfo together.
        EXPECT_LT(grown, 64 * 1024) << "kB of peak memory";
        std::printf("[ figure   ] %s: peak resident memory grew by %ld kB\n", file.seed, grown);
    }
}

// A picture whose chunks we can add to: header, then `before` chunks, the image data, `after`
// chunks and the end.
struct ChunkedPng
{
    std::vector<std::pair<const char*, std::string>> before;
    std::vector<std::pair<const char*, std::string>> after;
    uint32_t afterAnnounced = 0; // the last chunk after the data announces this length instead
};

std::vector<uint8_t> Build(const std::vector<uint8_t>& plain, const ChunkedPng& chunks)
{
    // Our writer puts the header first and the data chunks right after it.
    const size_t headerEnd = 33;
    // Walks from chunk to chunk until the one whose type is IEND, so that dataEnd marks the end of
    // the image data however many chunks it was split into.
    size_t dataEnd = headerEnd;
    while (dataEnd + 8 <= plain.size() && std::memcmp(&plain[dataEnd + 4], "IEND", 4) != 0) {
        const uint32_t length = (uint32_t(plain[dataEnd]) << 24) | (uint32_t(plain[dataEnd + 1]) << 16) |
                                (uint32_t(plain[dataEnd + 2]) << 8) | plain[dataEnd + 3];
        // Length, type and checksum take 4 bytes each on top of the body: a chunk with a 100-byte
        // body moves the position by 112.
        dataEnd += 12 + length;
    }
    std::vector<uint8_t> out(plain.begin(), plain.begin() + headerEnd);
    for (const auto& [type, body] : chunks.before)
        AppendChunk(out, type, body);
    out.insert(out.end(), plain.begin() + headerEnd, plain.begin() + static_cast<ptrdiff_t>(dataEnd));
    for (size_t i = 0; i < chunks.after.size(); ++i) {
        // Only the last added chunk may give a false length, because a reader that believes it
        // would take everything behind it for the chunk's body.
        const bool last = i + 1 == chunks.after.size();
        AppendChunk(out, chunks.after[i].first, chunks.after[i].second, last ? chunks.afterAnnounced : 0);
    }
    // With a false length the file stops inside that chunk, so no end chunk follows.
    if (chunks.afterAnnounced == 0)
        AppendChunk(out, "IEND", "");
    return out;
}

TEST(PngCodecHostile, AncillaryChunksNeverChangeThePixels)
{
    Image32 picture(7, 5);
    // Alpha runs from 15 in the top row to 175 in the bottom one, so every pixel is partly
    // transparent and the comparison at the end covers alpha as well as colour. No channel exceeds
    // 255.
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            picture.At(x, y) = Image32::Argb(40 * y + 15, 30 * x, 50 * y, 9 * (x + y));
    std::vector<uint8_t> plain;
    ImageEncodeOptions alpha;
    alpha.PngAlpha = true;
    ASSERT_EQ(ImageCodec::Encode(picture, ImageFileFormat::Png, plain, alpha), D3D_OK);

    const std::string deflated("x\x9c\xcbH\xcd\xc9\xc9\x07\x00\x06,\x02\x15", 13); // "hello"
    struct Case
    {
        const char* what;
        ChunkedPng chunks;
    };
    // The expected picture is the same in every case, so even the gamma chunk must leave the
    // colours as stored. In brLw the lower-case first letter marks the chunk as ancillary and the
    // second as private, which lets a reader skip it.
    const Case cases[] = {
        {"text, compressed text and international text",
         {{{"tEXt", std::string("Title\0Garden", 12)},
           {"zTXt", std::string("Comment\0\0", 9) + deflated},
           {"iTXt", std::string("Author\0\0\0en\0\0Brellow", 21)}},
          {},
          0}},
        {"a gamma chunk and a private chunk",
         {{{"gAMA", std::string("\x00\x00\xB1\x8F", 4)}, {"brLw", "private"}}, {}, 0}},
        {"a text chunk with a broken compressed stream", {{{"zTXt", std::string("Comment\0\0xxxx", 13)}}, {}, 0}},
        // Nothing after the image data is read, so a lie there costs nothing either.
        {"a text chunk after the data announcing 1 GiB", {{}, {{"tEXt", std::string("Comment\0x", 9)}}, 0x3FFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = Build(plain, c.chunks);
        Image32 image;
        std::string error;
        ASSERT_EQ(ImageCodec::Decode(bytes.data(), bytes.size(), image, {}, nullptr, &error), D3D_OK) << error;
        EXPECT_EQ(image, picture);
    }
}

TEST(PngCodecHostile, ReasonsNameTheFault)
{
    std::vector<uint8_t> crc = SignatureAndHeader();
    // The checksum begins at 8 (signature) + 4 (length) + 4 (type) + 13 (body) = 29. One flipped
    // bit there leaves the header fields themselves intact.
    crc[29] ^= 0x01; // the header chunk's checksum
    AppendChunk(crc, "IDAT", std::string("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10));
    AppendChunk(crc, "IEND", "");

    // At 4 bytes per pixel this would take 1.6 GB. The checksums match and the data is a mere 64
    // zero bytes, so the expected reason has to come from the dimensions rather than from the
    // data.
    std::vector<uint8_t> huge = SignatureAndHeader(20000, 20000);
    AppendChunk(huge, "IDAT", std::string(64, '\0'));

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        GfxResult result;
        const char* reason;
    };
    const Case cases[] = {
        {"header checksum", crc, D3DXERR_INVALIDDATA, "PNG: IHDR: CRC error"},
        {"20000 x 20000", huge, E_OUTOFMEMORY, "picture too large (20000 x 20000)"},
        {"1 GiB of text", HostileBytes(HostilePngs()[0]), D3DXERR_INVALIDDATA, "PNG chunk longer than the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image32 image;
        std::string error;
        EXPECT_EQ(ImageCodec::Decode(c.bytes.data(), c.bytes.size(), image, {}, nullptr, &error), c.result);
        EXPECT_EQ(error, c.reason);
    }
}

} // namespace
