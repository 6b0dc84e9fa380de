#include "platform/gfx/codecs/JpegCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/OutsideJudge.h"
#include "tests/platform/gfx/PictureFiles.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

// Where the entropy-coded data of each scan lies: from after its scan header up to the next marker
// that is not a restart marker. `restarts` holds the offsets of the restart markers inside.
struct Scan
{
    size_t begin = 0;
    size_t end = 0;
    std::vector<size_t> restarts;
};

std::vector<Scan> FindScans(const std::vector<uint8_t>& bytes)
{
    std::vector<Scan> scans;
    size_t i = 2;
    while (i + 4 <= bytes.size()) {
        if (bytes[i] != 0xFF) {
            ++i;
            continue;
        }
        const uint8_t marker = bytes[i + 1];
        if (marker == 0xD9)
            break;
        const size_t length = (size_t(bytes[i + 2]) << 8) | bytes[i + 3];
        if (marker != 0xDA) {
            i += 2 + length;
            continue;
        }
        Scan scan;
        scan.begin = i + 2 + length;
        size_t p = scan.begin;
        for (; p + 1 < bytes.size(); ++p) {
            if (bytes[p] != 0xFF || bytes[p + 1] == 0x00)
                continue;
            if (bytes[p + 1] >= 0xD0 && bytes[p + 1] <= 0xD7) {
                scan.restarts.push_back(p);
                continue;
            }
            break;
        }
        scan.end = p;
        scans.push_back(scan);
        i = p;
    }
    return scans;
}

// Two bytes of the data overwritten with a marker.
std::vector<uint8_t> WithMarkerAt(std::vector<uint8_t> bytes, size_t at, uint8_t marker)
{
    bytes[at] = 0xFF;
    bytes[at + 1] = marker;
    return bytes;
}

std::vector<uint8_t> CutAt(const std::vector<uint8_t>& bytes, size_t size)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
}

// Rows first to last of the picture that differ from the other picture; {-1, -1} when none do.
std::pair<int, int> DifferingRows(const Image32& a, const Image32& b)
{
    int first = -1, last = -1;
    for (uint32_t y = 0; y < a.Height(); ++y)
        for (uint32_t x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y)) {
                if (first < 0)
                    first = static_cast<int>(y);
                last = static_cast<int>(y);
                break;
            }
    return {first, last};
}

// PIL writes a textured picture as baseline and progressive JPEG (4:2:0, so 16 x 16 blocks of
// pixels), jpegtran adds a restart marker after every row of blocks without touching the data.
const char* const kSources = R"PY(
import subprocess
from PIL import Image
W, H = 96, 80
im = Image.new('RGB', (W, H))
im.putdata([((x * 7 + y * 3) % 256, (x * y) % 256, (255 - 3 * y + x) % 256) for y in range(H) for x in range(W)])
im.save('baseline.jpg', quality=90)
im.save('progressive.jpg', quality=90, progressive=True)
subprocess.run(['/usr/bin/jpegtran', '-restart', '1', '-outfile', 'restart.jpg', 'baseline.jpg'], check=True)
)PY";

TEST(JpegCodecDamage, FilesCutShortAreRefusedDamagedDataDecodesAsPilDoes)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
    const std::filesystem::path folder = PictureFiles::MakeScratchFolder("jpeg-damage");
    const JudgeRun sources = OutsideJudge::Run(kSources, {}, folder);
    ASSERT_TRUE(sources.Ok()) << sources.errors;
    const std::vector<uint8_t> baseline = PictureFiles::ReadBytes(folder / "baseline.jpg");
    const std::vector<uint8_t> restart = PictureFiles::ReadBytes(folder / "restart.jpg");
    const std::vector<uint8_t> progressive = PictureFiles::ReadBytes(folder / "progressive.jpg");
    const std::vector<Scan> baselineScans = FindScans(baseline);
    const std::vector<Scan> restartScans = FindScans(restart);
    const std::vector<Scan> progressiveScans = FindScans(progressive);
    ASSERT_EQ(baselineScans.size(), 1u);
    ASSERT_EQ(restartScans.size(), 1u);
    ASSERT_EQ(restartScans[0].restarts.size(), 4u) << "five rows of blocks, a marker between each";
    ASSERT_GE(progressiveScans.size(), 3u);

    Image32 intact;
    ASSERT_EQ(ImageCodec::Decode(baseline.data(), baseline.size(), intact), D3D_OK);
    Image32 restartIntact;
    ASSERT_EQ(ImageCodec::Decode(restart.data(), restart.size(), restartIntact), D3D_OK);
    EXPECT_EQ(restartIntact, intact) << "restart markers change no pixel";
    Image32 progressiveIntact;
    ASSERT_EQ(ImageCodec::Decode(progressive.data(), progressive.size(), progressiveIntact), D3D_OK);

    // The third row of blocks of the restarted file: between the second and third markers.
    const Scan& r = restartScans[0];
    const size_t thirdRow = (r.restarts[1] + r.restarts[2]) / 2;
    const Scan& b = baselineScans[0];
    const Scan& lastScan = progressiveScans.back();

    struct Case
    {
        const char* file;
        std::vector<uint8_t> bytes;
        bool decodes;
        const Image32* intact;
        // Rows that may differ from the intact picture; every other row must match it exactly.
        int firstDamagedRow;
        int lastDamagedRow;
    };
    const int height = static_cast<int>(intact.Height());
    const Case cases[] = {
        {"baseline_cut.jpg", CutAt(baseline, b.begin + (b.end - b.begin) * 2 / 3), false, nullptr, 0, 0},
        {"baseline_cut_after_scan.jpg", CutAt(baseline, b.end), false, nullptr, 0, 0},
        {"restart_cut.jpg", CutAt(restart, thirdRow), false, nullptr, 0, 0},
        {"progressive_cut.jpg", CutAt(progressive, lastScan.begin + 4), false, nullptr, 0, 0},
        // The segment ends at the stray end-of-picture marker: the rest of the picture is flat.
        {"baseline_eoi_in_scan.jpg", WithMarkerAt(baseline, b.begin + (b.end - b.begin) * 3 / 4, 0xD9), true, &intact,
         16, height - 1},
        // A stray restart marker: the decoder finds its step again at the next true one. The row of
        // blocks it cut and the next (which reads the rest of the cut one) are lost; the smooth
        // chroma reaches one pixel row beyond them.
        {"restart_stray_marker.jpg", WithMarkerAt(restart, thirdRow, 0xD5), true, &restartIntact, 31, 64},
        {"restart_expected_marker.jpg", WithMarkerAt(restart, thirdRow, 0xD2), true, &restartIntact, 31, 64},
        // A partial progressive scan: every row decodes, with less detail where the scan stopped.
        {"progressive_partial_scan.jpg",
         WithMarkerAt(progressive, lastScan.begin + (lastScan.end - lastScan.begin) / 2, 0xD9), true,
         &progressiveIntact, 0, height - 1},
    };

    std::string judge = "from PIL import Image\n";
    for (const Case& c : cases) {
        PictureFiles::WriteBytes(folder / c.file, c.bytes);
        if (c.decodes)
            judge += std::string("im = Image.open('") + c.file + "'); im.load(); open('" + c.file +
                     ".rgba', 'wb').write(im.convert('RGBA').tobytes())\n";
    }
    const JudgeRun judged = OutsideJudge::Run(judge, {}, folder);
    ASSERT_TRUE(judged.Ok()) << judged.errors;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Image32 image(2, 2, 0x12345678u);
        std::string error;
        const GfxResult result = ImageCodec::Decode(c.bytes.data(), c.bytes.size(), image, {}, nullptr, &error);
        if (!c.decodes) {
            EXPECT_EQ(result, D3DXERR_INVALIDDATA);
            EXPECT_EQ(error, "JPEG: Premature end of JPEG file");
            EXPECT_EQ(image, Image32(2, 2, 0x12345678u));
            continue;
        }
        ASSERT_EQ(result, D3D_OK) << error;
        const Image32 pil = PictureFiles::FromRgba(PictureFiles::ReadBytes(folder / (std::string(c.file) + ".rgba")),
                                                   intact.Width(), intact.Height());
        EXPECT_LE(PictureFiles::MaxDifference(image, pil), 1) << PictureFiles::FirstDifference(image, pil, 1);
        const auto [first, last] = DifferingRows(image, *c.intact);
        EXPECT_GE(first, 0) << "the damage shows";
        EXPECT_GE(first, c.firstDamagedRow);
        EXPECT_LE(last, c.lastDamagedRow);
    }
    if (!testing::Test::HasFailure())
        std::filesystem::remove_all(folder);
}

} // namespace
