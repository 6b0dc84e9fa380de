/*
 * Moves test pictures between files, raw r, g, b, a byte dumps and Image32, and measures how far
 * two pictures differ. Both comparisons work channel by channel on the packed 32-bit pixels, and
 * check the sizes first because their loops use one picture's bounds to index both.
 */
#include "tests/platform/gfx/PictureFiles.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

std::filesystem::path PictureFiles::MakeScratchFolder(const std::string& tag)
{
    // The process id keeps names apart between test programs running at once, and the clock
    // reading between calls with the same tag in one program.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("brellow-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(stamp));
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<uint8_t> PictureFiles::ReadBytes(const std::filesystem::path& path)
{
    // Stream-buffer iterators take every byte, whitespace included; a file that cannot be opened
    // gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PictureFiles::WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Image32 PictureFiles::FromRgba(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height)
{
    Image32 image(width, height);
    // A dump of the wrong length gives a default-made picture instead of a partly filled one. The
    // size_t cast keeps the product from wrapping in 32 bits; a 2 x 3 picture needs 24 bytes.
    if (rgba.size() != size_t(width) * height * 4)
        return Image32();
    const uint8_t* p = rgba.data();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x, p += 4)
            image.At(x, y) = Image32::Argb(p[3], p[0], p[1], p[2]);
    return image;
}

std::vector<uint8_t> PictureFiles::ToRgba(const Image32& image)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(image.PixelCount() * 4);
    for (uint32_t y = 0; y < image.Height(); ++y)
        for (uint32_t x = 0; x < image.Width(); ++x) {
            const uint32_t c = image.At(x, y);
            rgba.push_back(static_cast<uint8_t>(Image32::RedOf(c)));
            rgba.push_back(static_cast<uint8_t>(Image32::GreenOf(c)));
            rgba.push_back(static_cast<uint8_t>(Image32::BlueOf(c)));
            rgba.push_back(static_cast<uint8_t>(Image32::AlphaOf(c)));
        }
    return rgba;
}

int PictureFiles::MaxDifference(const Image32& a, const Image32& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -1;
    int worst = 0;
    for (size_t i = 0; i < a.PixelCount(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            // Both channels become int before the subtraction, since unsigned 0x10 - 0x12 would
            // wrap; here the result is 2.
            const int d = std::abs(int((a.Bits()[i] >> shift) & 0xFF) - int((b.Bits()[i] >> shift) & 0xFF));
            worst = std::max(worst, d);
        }
    return worst;
}

std::string PictureFiles::FirstDifference(const Image32& ours, const Image32& expected, int tolerance)
{
    std::ostringstream text;
    if (ours.Width() != expected.Width() || ours.Height() != expected.Height()) {
        text << "size " << ours.Width() << "x" << ours.Height() << ", expected " << expected.Width() << "x"
             << expected.Height();
        return text.str();
    }
    for (uint32_t y = 0; y < ours.Height(); ++y)
        for (uint32_t x = 0; x < ours.Width(); ++x) {
            const uint32_t a = ours.At(x, y), b = expected.At(x, y);
            // A difference equal to the tolerance passes. One channel over it is enough to report
            // the pixel.
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
                    // The coordinates are written before std::hex takes effect, so they stay
                    // decimal while both pixel values are hexadecimal.
                    text << "(" << x << ", " << y << "): ours 0x" << std::hex << a << ", expected 0x" << b;
                    return text.str();
                }
        }
    return "none";
}
