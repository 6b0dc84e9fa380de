// Picture files as the texture loader meets them: decoding a 2048 x 2048 PNG and JPEG (made in
// the set-up by our own writers), scaling a 1500 x 1000 picture to power-of-two sizes with the
// linear and box filters, and building a mip chain from level 0.

#include "core/math/MathUtil.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/codecs/ImageResize.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Something like a photograph: smooth shading with fine noise, so neither codec has it easy.
Image32 Photo(uint32_t width, uint32_t height)
{
    std::mt19937 random(1);
    Image32 image(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t noise = random() & 15;
            image.At(x, y) = Image32::Argb(255, (x * 255 / width + noise) & 255, (y * 255 / height + noise) & 255,
                                           ((x ^ y) & 63) + noise * 4);
        }
    return image;
}

const std::vector<uint8_t>& File(ImageFileFormat format)
{
    static const Image32 photo = Photo(2048, 2048);
    static std::vector<uint8_t> png, jpeg;
    std::vector<uint8_t>& bytes = format == ImageFileFormat::Png ? png : jpeg;
    if (bytes.empty() && GfxFailed(ImageCodec::Encode(photo, format, bytes)))
        std::abort();
    return bytes;
}

void Decode(benchmark::State& state, ImageFileFormat format)
{
    const std::vector<uint8_t>& bytes = File(format);
    for (auto _ : state) {
        Image32 image;
        if (GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), image)))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.Bits());
    }
    state.counters["MB_file"] = static_cast<double>(bytes.size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}

void BM_DecodePng2048(benchmark::State& state)
{
    Decode(state, ImageFileFormat::Png);
}
BENCHMARK(BM_DecodePng2048)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg2048(benchmark::State& state)
{
    Decode(state, ImageFileFormat::Jpg);
}
BENCHMARK(BM_DecodeJpeg2048)->Unit(benchmark::kMillisecond);

// Arguments: filter, target width, target height (0 = the next power of two of the source).
void BM_Resize1500x1000(benchmark::State& state)
{
    static const Image32 source = Photo(1500, 1000);
    const auto filter = static_cast<ImageFilter>(state.range(0));
    const uint32_t width =
        state.range(1) ? static_cast<uint32_t>(state.range(1)) : static_cast<uint32_t>(NextPowerOfTwo(1500, 4, 4096));
    const uint32_t height =
        state.range(2) ? static_cast<uint32_t>(state.range(2)) : static_cast<uint32_t>(NextPowerOfTwo(1000, 4, 4096));
    for (auto _ : state) {
        Image32 scaled = ImageResize::Resize(source, width, height, filter);
        benchmark::DoNotOptimize(scaled.Bits());
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_Resize1500x1000)
    ->ArgNames({"filter", "w", "h"})
    ->Args({static_cast<int>(ImageFilter::Linear), 0, 0})
    ->Args({static_cast<int>(ImageFilter::Box), 0, 0})
    ->Args({static_cast<int>(ImageFilter::Point), 0, 0})
    ->Args({static_cast<int>(ImageFilter::Linear), 1024, 1024})
    ->Args({static_cast<int>(ImageFilter::Box), 1024, 1024})
    ->Unit(benchmark::kMillisecond);

void BM_MipChain1024(benchmark::State& state)
{
    static const Image32 level0 = Photo(1024, 1024);
    const auto filter = static_cast<ImageFilter>(state.range(0));
    for (auto _ : state) {
        std::vector<Image32> chain = ImageResize::BuildMipChain(level0, filter);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_MipChain1024)
    ->ArgName("filter")
    ->Arg(static_cast<int>(ImageFilter::Linear))
    ->Arg(static_cast<int>(ImageFilter::Box))
    ->Unit(benchmark::kMillisecond);

void BM_MipChain2048(benchmark::State& state)
{
    static const Image32 level0 = Photo(2048, 2048);
    const auto filter = static_cast<ImageFilter>(state.range(0));
    for (auto _ : state) {
        std::vector<Image32> chain = ImageResize::BuildMipChain(level0, filter);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_MipChain2048)
    ->ArgName("filter")
    ->Arg(static_cast<int>(ImageFilter::Linear))
    ->Arg(static_cast<int>(ImageFilter::Box))
    ->Unit(benchmark::kMillisecond);

// The reference for a chain: the plainest level-by-level box build, each level
// the rounded mean of each two-by-two of the level above, into the same kind of
// chain (level 0 copied, one picture per level).
void BM_MipChain2048BoxReference(benchmark::State& state)
{
    static const Image32 level0 = Photo(2048, 2048);
    for (auto _ : state) {
        std::vector<Image32> chain;
        chain.reserve(12);
        chain.push_back(level0);
        while (chain.back().Width() > 1) {
            const Image32& above = chain.back();
            Image32 level(above.Width() / 2, above.Height() / 2);
            for (uint32_t y = 0; y < level.Height(); ++y) {
                const uint32_t* row0 = above.Row(2 * y);
                const uint32_t* row1 = above.Row(2 * y + 1);
                uint32_t* out = level.Row(y);
                for (uint32_t x = 0; x < level.Width(); ++x) {
                    uint32_t pixel = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        const uint32_t sum = ((row0[2 * x] >> shift) & 0xFF) + ((row0[2 * x + 1] >> shift) & 0xFF) +
                                             ((row1[2 * x] >> shift) & 0xFF) + ((row1[2 * x + 1] >> shift) & 0xFF);
                        pixel |= ((sum + 2) / 4) << shift;
                    }
                    out[x] = pixel;
                }
            }
            chain.push_back(std::move(level));
        }
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_MipChain2048BoxReference)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
