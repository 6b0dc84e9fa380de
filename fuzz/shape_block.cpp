// Fuzzes the editable outline's keys with one file's text: whatever it holds, the counts stay within their bounds,
// every per-point list has one entry per point, the curve builds (outlines of up to 1,024 points) and the outline
// writes back and reads again to the same text (up to 256 points; a value written "-0.000000" may come back as
// "0.000000"). The input is read in place and every write goes into one block: a run costs what the outline costs.

#include "app/document/objects/Shape.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMaxCurvePoints = 1024;

// The text with every "-0.000000" (a small negative value, as "%.6f" writes it) as "0.000000": read again, such a
// value is zero and its sign may go with the outline's arithmetic; the same value either way.
std::string SignedZerosAsZero(std::string text)
{
    const std::string negative = "-0.000000";
    for (size_t at = text.find(negative); at != std::string::npos; at = text.find(negative, at)) {
        const bool whole = (at == 0 || text[at - 1] == '=' || text[at - 1] == ',') &&
                           (at + negative.size() == text.size() || text[at + negative.size()] == ',' ||
                            text[at + negative.size()] == '\n');
        if (whole)
            text.erase(at, 1);
        else
            ++at;
    }
    return text;
}

// One block for every write of every run: the writer fills it from its start.
std::string Write(const Shape& shape)
{
    static MemoryDataStream output;
    if (!output.IsOpen() && !output.Allocate(1u << 22))
        std::abort();
    output.Seek(0);
    PropertyStream writer(&output);
    shape.Save(writer, false);
    return std::string(reinterpret_cast<const char*>(output.GetData()), output.Tell());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryDataStream input;
    if (!input.SetView(data, static_cast<uint32_t>(size)))
        return 0;
    PropertyStream reader(&input);
    Shape shape;
    shape.Load(reader, false);
    const int n = shape.GetNumPoints();
    if (n < 0 || n > Shape::kMaxPoints || shape.GetChannelCount() < 0 || shape.GetChannelCount() > Shape::kMaxChannels)
        std::abort();
    for (int j = 0; j < shape.GetChannelCount(); ++j)
        if (static_cast<int>(shape.GetChannel(j).values.size()) != n)
            std::abort();
    (void)shape.GetSharpness();
    // The curve of outlines up to a bound: its building does the same for every span, and a run over the largest
    // outline (two million curve points) takes as long as hundreds of small ones.
    if (n <= kMaxCurvePoints) {
        shape.Rebuild(0, 0.0f, shape.GetChannelCount() > 0 ? 0 : -1);
        if (n > 0 && shape.GetCurve().points.Size() > n * Shape::kSamplesPerSpan)
            std::abort();
    }

    // Small outlines only: their text fits the writer's memory.
    if (n <= 256) {
        const std::string first = Write(shape);
        MemoryDataStream again;
        if (!again.SetView(first.data(), static_cast<uint32_t>(first.size())))
            std::abort();
        PropertyStream rereader(&again);
        Shape copy;
        copy.Load(rereader, false);
        if (SignedZerosAsZero(Write(copy)) != SignedZerosAsZero(first))
            std::abort();
    }
    return 0;
}
