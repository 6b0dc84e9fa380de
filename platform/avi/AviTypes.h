#pragma once

#include <cstdint>
#include <string_view>

// The shared vocabulary of the movie files: RIFF AVI with one video stream of Motion JPEG or
// uncompressed 24-bit frames and an optional stream of plain integer sound samples.

// A RIFF four-character code as the file stores it (first character in the low byte).
constexpr uint32_t AviFourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// The largest frames a movie may have: a side and the pixels of one frame.
constexpr uint32_t kAviMaxSide = 16384;
constexpr uint64_t kAviMaxPixels = uint64_t(1) << 25;

// How the frames of the video stream are stored.
enum class AviCodec
{
    // Each frame a JPEG picture ("MJPG").
    MotionJpeg,
    // Each frame 24-bit pixels, bytes blue, green, red, rows bottom-up, each row padded to 4 bytes ("DIB ").
    Uncompressed,
};

// The compressor a stored four-character code names: "MJPG" (any case) Motion JPEG, "DIB " or 0
// uncompressed frames; any other code gives Motion JPEG, the default.
AviCodec AviCodecFromFourCC(uint32_t fourCC);
// The code a codec is stored under ("MJPG", "DIB ").
uint32_t AviCodecFourCC(AviCodec codec);

// The video stream of a movie: frame size, frame rate as rate / scale frames per second, codec.
struct AviVideoFormat
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rate = 25;
    uint32_t scale = 1;
    AviCodec codec = AviCodec::MotionJpeg;
    // Quality of Motion JPEG frames, 1 .. 100.
    int jpegQuality = 90;
};
