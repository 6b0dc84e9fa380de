/*
 * Runs ffprobe and ffmpeg through the shell for a second opinion on a movie, and computes the
 * pictures and sound the movies are made of. Run gathers a command's output; Probe turns it into
 * fields, while the two decoders look at the exit code and then read a raw file that ffmpeg wrote
 * beside the movie. Paths stand in single quotes in these commands, so they must not contain one.
 */
#include "tests/platform/avi/MovieJudge.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

bool MovieJudge::Available()
{
    // The static keeps the first answer, so the two programs are started once per process.
    static const bool have = std::system("ffprobe -version >/dev/null 2>&1 && ffmpeg -version >/dev/null 2>&1") == 0;
    return have;
}

std::string MovieJudge::Run(const std::string& command, int* exitCode)
{
    std::string out;
    // The redirection added here applies to the last command of the string, so a caller should
    // pass a single one.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        if (exitCode)
            *exitCode = -1;
        return out;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, got);
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, as a pipe that could not be
    // opened does.
    if (exitCode)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::map<std::string, std::string> MovieJudge::Probe(const std::filesystem::path& movie, const std::string& stream)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines(Run("ffprobe -v error -count_frames -select_streams " + stream +
                                 " -show_entries stream -of default=noprint_wrappers=1 '" + movie.string() + "'"));
    for (std::string line; std::getline(lines, line);) {
        // A line such as width=96 is split at its first equals sign; lines without one are taken
        // as complaints and gathered under error.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
        else if (!line.empty())
            fields["error"] += line + "\n";
    }
    return fields;
}

std::vector<Image32> MovieJudge::DecodeFrames(const std::filesystem::path& movie, uint32_t width, uint32_t height)
{
    const std::filesystem::path raw = movie.string() + ".rgb";
    int code = 0;
    Run("ffmpeg -v error -y -i '" + movie.string() + "' -map 0:v:0 -f rawvideo -pix_fmt rgb24 '" + raw.string() + "'",
        &code);
    std::vector<Image32> frames;
    if (code != 0)
        return frames;
    const std::vector<uint8_t> bytes = ReadBytes(raw);
    const size_t frameBytes = size_t(width) * height * 3;
    // The raw file carries no sizes, so width and height must be the movie's own, and not 0, which
    // would keep the loop from advancing. A cut-off last frame is dropped.
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        Image32 picture(width, height);
        const uint8_t* p = bytes.data() + at;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x, p += 3)
                picture.At(x, y) = Image32::Argb(255, p[0], p[1], p[2]);
        frames.push_back(std::move(picture));
    }
    return frames;
}

std::vector<uint8_t> MovieJudge::DecodeSound(const std::filesystem::path& movie)
{
    const std::filesystem::path raw = movie.string() + ".pcm";
    int code = 0;
    Run("ffmpeg -v error -y -i '" + movie.string() + "' -map 0:a:0 -f s16le -acodec pcm_s16le '" + raw.string() + "'",
        &code);
    return code == 0 ? ReadBytes(raw) : std::vector<uint8_t>();
}

// The largest values are 149 + 87 = 236 for red, 254 for green and 40 + 119 + 45 = 204 for blue,
// so no channel overflows its byte. The frame terms repeat after 30 frames.
Image32 MovieJudge::Picture(uint32_t width, uint32_t height, uint32_t frame)
{
    Image32 picture(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.At(x, y) = Image32::Argb(255, x * 150 / width + (frame % 30) * 3, y * 255 / height,
                                             40 + (x + y) * 120 / (width + height) + (frame % 10) * 5);
    return picture;
}

std::vector<uint8_t> MovieJudge::BottomUpBgr(const Image32& picture)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(picture.Width()) * picture.Height() * 3);
    for (uint32_t row = picture.Height(); row-- > 0;)
        for (uint32_t x = 0; x < picture.Width(); ++x) {
            const uint32_t c = picture.At(x, row);
            out.push_back(static_cast<uint8_t>(Image32::BlueOf(c)));
            out.push_back(static_cast<uint8_t>(Image32::GreenOf(c)));
            out.push_back(static_cast<uint8_t>(Image32::RedOf(c)));
        }
    return out;
}

namespace {

// Both callers pass channels 0 to 2, the three low bytes, and leave out the top one. The bytes
// become int before the subtraction, as an unsigned difference would wrap.
int ChannelDifference(uint32_t a, uint32_t b, int channel)
{
    const int shift = 8 * channel;
    return std::abs(int((a >> shift) & 255) - int((b >> shift) & 255));
}

} // namespace

// Empty pictures give -1 too, which avoids a division by zero.
double MovieJudge::MeanDifference(const Image32& a, const Image32& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.IsEmpty())
        return -1;
    double sum = 0;
    for (size_t i = 0; i < a.PixelCount(); ++i)
        for (int channel = 0; channel < 3; ++channel)
            sum += ChannelDifference(a.Bits()[i], b.Bits()[i], channel);
    return sum / (3.0 * a.PixelCount());
}

int MovieJudge::MaxDifference(const Image32& a, const Image32& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return -1;
    int most = 0;
    for (size_t i = 0; i < a.PixelCount(); ++i)
        for (int channel = 0; channel < 3; ++channel)
            most = std::max(most, ChannelDifference(a.Bits()[i], b.Bits()[i], channel));
    return most;
}

std::vector<uint8_t> MovieJudge::Sawtooth(uint32_t frames, uint32_t channels)
{
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c) {
            // Wraps at 16 bits, and each channel lies 1000 above the one before: frame 2 of
            // channel 1 is 14 + 1000 = 1014, stored low byte first as 246 and 3.
            const uint16_t sample = static_cast<uint16_t>(i * 7 + c * 1000);
            out.push_back(static_cast<uint8_t>(sample));
            out.push_back(static_cast<uint8_t>(sample >> 8));
        }
    return out;
}

std::vector<uint8_t> MovieJudge::ReadBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened yields an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path MovieJudge::MakeScratchFolder(const std::string& tag)
{
    // The process id keeps test programs that run at once apart, the clock value the folders made
    // within one program.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("brellow-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(stamp));
    std::filesystem::create_directories(folder);
    return folder;
}
