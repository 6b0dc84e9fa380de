// The skin's bitmaps as brellow-uiart makes them (and the welcome menu's as brellow-welcomeart does): made again byte
// for byte, and judged by PIL: the relief images grey, the tiles seamless, the magenta keys exact (no pink fringe),
// the blank marks entirely magenta.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"

namespace {

namespace fs = std::filesystem;

// The checked-in pictures, found through a source path fixed at compile time, so the tests do not
// depend on the directory they run from. The first test compares fresh output with this folder;
// the other two pass it to their Python script as sys.argv[1].
const fs::path kBitmaps = fs::path(BRELLOW_SOURCE_DIR) / "resources/brellow/bitmaps";

// A file that cannot be opened gives an empty string, not an error, so the caller checks that the
// new file exists before comparing.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SkinArt, TheProgramMakesEveryBitmapAgainByteForByte)
{
    // Without the variable both makers are looked for in the current directory.
    const char* build = std::getenv("BRELLOW_BUILD_DIR");
    const fs::path program = fs::path(build ? build : ".") / "brellow-uiart";
    // Only a missing first maker skips the test; once it is there, a missing second one is a
    // failure.
    if (!fs::exists(program))
        GTEST_SKIP() << program << " is not built";
    const fs::path root = fs::path(testing::TempDir()) / "brellow-skin-art";
    // Files left by an earlier run would be counted below, or stand in for a picture the makers no
    // longer write.
    fs::remove_all(root);
    fs::create_directories(root);
    ChildProcess made(program.string(), {root.string()}, {}, root.string());
    ASSERT_TRUE(made.Wait(120000));
    ASSERT_EQ(made.ExitCode(), 0) << made.Output();
    // The welcome menu's pictures have their own maker beside it.
    const fs::path welcome = fs::path(build ? build : ".") / "brellow-welcomeart";
    ASSERT_TRUE(fs::exists(welcome)) << welcome << " is not built";
    // Both makers get the same root, so the one comparison below covers the output of both.
    ChildProcess madeWelcome(welcome.string(), {root.string()}, {}, root.string());
    ASSERT_TRUE(madeWelcome.Wait(120000));
    ASSERT_EQ(madeWelcome.ExitCode(), 0) << madeWelcome.Output();
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kBitmaps)) {
        ++count;
        const fs::path again = root / "resources/brellow/bitmaps" / entry.path().filename();
        ASSERT_TRUE(fs::exists(again)) << again;
        // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message, which
        // then gives just the file name.
        EXPECT_TRUE(Bytes(entry.path()) == Bytes(again)) << entry.path().filename();
    }
    // The loop above finds missing or different pictures but not extra ones. With every checked-in
    // name matched, equal counts mean that the makers wrote nothing more.
    size_t madeCount = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(root / "resources/brellow/bitmaps"))
        ++madeCount;
    EXPECT_EQ(madeCount, count);
    // An empty or shortened folder would pass the comparison, so the number is fixed here and has
    // to change whenever a picture is added or removed.
    EXPECT_EQ(count, 91u);
    fs::remove_all(root);
}

TEST(SkinArt, ReliefsAreGreyTilesSeamlessAndKeysExact)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    // A tile's seam is judged against its own grain: the mean step from the last column or row to
    // the first may be at most 1.5 times the mean step between neighbours, plus 0.5. With an inner
    // mean of 4, a seam of 6.5 passes. A keyed picture may hold exact magenta or colours at a
    // summed distance of 90 or more from it: (255, 40, 255) is 40 away and fails, (200, 40, 220)
    // is 130 away and passes.
    const JudgeRun run = OutsideJudge::Run(
        "import sys\n"
        "from PIL import Image\n"
        "folder = sys.argv[1]\n"
        "def load(i): return Image.open('%s/%d.png' % (folder, i)).convert('RGB')\n"
        "reliefs = list(range(2072, 2080)) + list(range(2089, 2097)) + [2027, 2012, 2080, 2014, 2085, 2112,\n"
        "           2134, 2135, 2136]\n"
        "for i in reliefs:\n"
        "    im = load(i)\n"
        "    bad = [p for p in im.getdata() if not (p[0] == p[1] == p[2])]\n"
        "    assert not bad, ('not grey', i, bad[:3])\n"
        "for i in [2170, 2171, 2172, 2173, 2174, 2175, 2176, 2071, 2124]:\n"
        "    im = load(i).convert('L'); w, h = im.size; p = im.load()\n"
        "    inner = sum(abs(p[x, y] - p[x + 1, y]) for y in range(h) for x in range(w - 1)) / (h * (w - 1))\n"
        "    seam = sum(abs(p[w - 1, y] - p[0, y]) for y in range(h)) / h\n"
        "    innerv = sum(abs(p[x, y] - p[x, y + 1]) for x in range(w) for y in range(h - 1)) / (w * (h - 1))\n"
        "    seamv = sum(abs(p[x, h - 1] - p[x, 0]) for x in range(w)) / w\n"
        "    assert seam <= 1.5 * inner + 0.5 and seamv <= 1.5 * innerv + 0.5, ('seam', i, inner, seam, innerv, "
        "seamv)\n"
        "keyed = [2087, 2097, 2114, 2116, 2118, 2160, 2161, 2162, 2163, 2045, 2046] + list(range(2100, 2112)) +\\\n"
        "        [2119, 2120, 2121, 2049, 2050, 2052, 2053, 2054, 2055]\n"
        "for i in keyed:\n"
        "    im = load(i)\n"
        "    fringe = [p for p in im.getdata() if p != (255, 0, 255) and abs(p[0] - 255) + p[1] + abs(p[2] - 255) < "
        "90]\n"
        "    assert not fringe, ('pink fringe', i, fringe[:3])\n"
        "    assert any(p != (255, 0, 255) for p in im.getdata()), ('blank', i)\n"
        "for i in [2088, 2086, 2115, 2113]:\n"
        "    assert all(p == (255, 0, 255) for p in load(i).getdata()), ('not blank', i)\n"
        "print('ok')\n",
        {kBitmaps.string()});
    ASSERT_TRUE(run.Ok()) << run.errors << run.output;
    // The script prints this last and stops at its first failed assert, so the exact text shows
    // that every check ran.
    EXPECT_EQ(run.output, "ok\n");
}

// The bars' pictures: the frame strip and the icon strip with their masks (blue the weight, nothing else), every
// icon of the table drawn and the unused cells empty, the disabled form greyer than the icon; the tabs' sizes.
TEST(SkinArt, TheBarsStripsAndMasksFitTheirTable)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    // Cells are 39 wide. The frame strip has four (156), the icon strip 56 pairs (4368 = 56 * 78)
    // of an icon and its disabled form, so icon 10 starts at x 780 and its disabled form at 819. A
    // cell counts as drawn when its mask's blue sums above zero. Disabled pixels are judged only
    // where the mask has weight.
    const JudgeRun run = OutsideJudge::Run(
        "import sys\n"
        "from PIL import Image\n"
        "folder = sys.argv[1]\n"
        "def load(i): return Image.open('%s/%d.png' % (folder, i)).convert('RGB')\n"
        "sizes = {2070: (156, 36), 2129: (156, 36), 2128: (4368, 36), 2130: (4368, 36), 2052: (84, 23),\n"
        "         2050: (90, 23), 2049: (84, 23), 2053: (90, 24), 2055: (98, 24), 2054: (90, 24),\n"
        "         2122: (164, 314), 2125: (164, 314), 2126: (164, 314), 2124: (64, 64), 2187: (164, 314),\n"
        "         2188: (164, 314), 2189: (164, 314)}\n"
        "for i, size in sizes.items():\n"
        "    assert load(i).size == size, ('size', i, load(i).size)\n"
        "for i in [2129, 2130]:\n"
        "    assert all(p[0] == 0 and p[1] == 0 for p in load(i).getdata()), ('mask not blue', i)\n"
        "frame = load(2129)\n"
        "for s in range(4):\n"
        "    assert frame.getpixel((s * 39 + 19, 18))[2] > 0 and frame.getpixel((s * 39, 0))[2] == 0, ('frame', s)\n"
        "mask = load(2130); strip = load(2128)\n"
        "def weight(x0): return sum(mask.getpixel((x, y))[2] for x in range(x0, x0 + 39) for y in range(36))\n"
        "for i in range(56):\n"
        "    used = i not in (5, 6, 7, 8, 9, 25)\n"
        "    assert (weight(78 * i) > 0) == used and (weight(78 * i + 39) > 0) == used, ('icon', i)\n"
        "    for x in range(39):\n"
        "        for y in range(36):\n"
        "            if mask.getpixel((78 * i + 39 + x, y))[2] > 0:\n"
        "                r, g, b = strip.getpixel((78 * i + 39 + x, y))\n"
        "                assert r == g == b and r >= 150, ('disabled not grey', i, x, y)\n"
        "print('ok')\n",
        {kBitmaps.string()});
    ASSERT_TRUE(run.Ok()) << run.errors << run.output;
    EXPECT_EQ(run.output, "ok\n");
}

} // namespace
