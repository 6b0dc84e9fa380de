#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/Image32.h"

// The outside judge of the movie tests: ffprobe and ffmpeg read our files (and write files of
// their own for our reader), and the test pictures the movies are made of.
class MovieJudge
{
public:
    // Whether ffprobe and ffmpeg are on the PATH.
    static bool Available();

    // Runs a command through the shell; its standard output and error together. exitCode (when
    // given) receives the exit status.
    static std::string Run(const std::string& command, int* exitCode = nullptr);

    // ffprobe's fields (key=value) of one stream, "v:0" or "a:0", frames counted by decoding.
    static std::map<std::string, std::string> Probe(const std::filesystem::path& movie, const std::string& stream);

    // Every frame of the first video stream as ffmpeg decodes it; empty when ffmpeg fails.
    static std::vector<Image32> DecodeFrames(const std::filesystem::path& movie, uint32_t width, uint32_t height);
    // The first sound stream as ffmpeg decodes it, as 16-bit samples (raw bytes).
    static std::vector<uint8_t> DecodeSound(const std::filesystem::path& movie);

    // A test picture: smooth colors running across and down (no edges, so JPEG keeps it close),
    // different in every frame.
    static Image32 Picture(uint32_t width, uint32_t height, uint32_t frame);
    // Picture as the writer's frame layout (rows bottom-up, bytes blue, green, red).
    static std::vector<uint8_t> BottomUpBgr(const Image32& picture);
    // The mean and the largest difference of one channel between two pictures of one size (-1 for
    // pictures of different sizes).
    static double MeanDifference(const Image32& a, const Image32& b);
    static int MaxDifference(const Image32& a, const Image32& b);

    // 16-bit mono sound: a rising sawtooth, distinct in every sample frame of the first 65536.
    static std::vector<uint8_t> Sawtooth(uint32_t frames, uint32_t channels);

    static std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
    static std::filesystem::path MakeScratchFolder(const std::string& tag);
};
