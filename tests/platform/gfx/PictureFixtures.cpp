/*
 * Makes a set of picture files once per program by running a Python script, and hands tests those
 * files together with the pixels PIL reads from them. Each method here goes through Made(), which
 * on its first call checks for PIL, creates a scratch folder, runs the script there and reads the
 * manifest it leaves; later calls reuse that one State. Ready() tells whether this worked and
 * Problem() why not, so a test asks Ready() before it relies on entries or files. The folder is
 * deleted at program exit unless a test failed.
 */
#include "tests/platform/gfx/PictureFixtures.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

#include "support/OutsideJudge.h"
#include "tests/platform/gfx/PictureFiles.h"

namespace {

// Writes the fixtures and, for each, "<file>.rgba" with PIL's pixels, and one manifest line
// "<file> <width> <height> <tolerance>". Expected pixels always come from PIL reading the file
// (or, for a packed DIB, which PIL does not read, from the BMP it was cut from).
const char* const kGenerator = R"PY(
import os, random, struct, subprocess
from PIL import Image

random.seed(20261214)
W, H = 37, 23
manifest = []

def expect(name, tolerance, source=None):
    im = Image.open(source or name)
    im.load()
    rgba = im.convert('RGBA')
    with open(name + '.rgba', 'wb') as f:
        f.write(rgba.tobytes())
    manifest.append('%s %d %d %d' % (name, rgba.width, rgba.height, tolerance))

def noisy(mode):
    im = Image.new('RGBA', (W, H))
    im.putdata([tuple(random.randrange(256) for _ in range(4)) for _ in range(W * H)])
    return im if mode == 'RGBA' else im.convert(mode)

def smooth(mode):
    im = Image.new('RGB', (W, H))
    im.putdata([(x * 255 // (W - 1), y * 255 // (H - 1), (x + y) * 4 % 256) for y in range(H) for x in range(W)])
    return im if mode == 'RGB' else im.convert(mode)

def magick(*args):
    try:
        return subprocess.run(['/usr/bin/convert-im6.q16'] + list(args), check=True).returncode == 0
    except Exception:
        return False

def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)
def i32(v): return struct.pack('<i', v)

# ---- PNG
noisy('RGB').save('rgb.png'); expect('rgb.png', 0)
noisy('RGBA').save('rgba.png'); expect('rgba.png', 0)
noisy('L').save('gray.png'); expect('gray.png', 0)
noisy('LA').save('gray_alpha.png'); expect('gray_alpha.png', 0)
noisy('L').convert('1').save('bilevel.png'); expect('bilevel.png', 0)
noisy('RGB').quantize(40).save('palette.png', transparency=3); expect('palette.png', 0)
if magick('rgba.png', '-interlace', 'PNG', 'interlaced.png'): expect('interlaced.png', 0)
if magick('rgb.png', '-depth', '16', 'rgb16.png'): expect('rgb16.png', 0)

# ---- JPEG (PIL decodes with the same libjpeg)
smooth('RGB').save('baseline.jpg', quality=90); expect('baseline.jpg', 1)
smooth('RGB').save('progressive.jpg', quality=85, progressive=True); expect('progressive.jpg', 1)
smooth('L').save('gray.jpg'); expect('gray.jpg', 1)
smooth('RGB').save('q100_444.jpg', quality=100, subsampling=0); expect('q100_444.jpg', 1)

# ---- BMP
noisy('L').convert('1').save('bmp1.bmp'); expect('bmp1.bmp', 0)
noisy('RGB').quantize(200).save('bmp8.bmp'); expect('bmp8.bmp', 0)
noisy('L').save('bmp8gray.bmp'); expect('bmp8gray.bmp', 0)
noisy('RGB').save('bmp24.bmp'); expect('bmp24.bmp', 0)
noisy('RGBA').save('bmp32.bmp'); expect('bmp32.bmp', 0)
data = open('bmp24.bmp', 'rb').read()
offset = struct.unpack_from('<I', data, 10)[0]
stride = (W * 24 + 31) // 32 * 4
rows = [data[offset + r * stride: offset + (r + 1) * stride] for r in range(H)]
top = bytearray(data[:offset] + b''.join(reversed(rows)))
struct.pack_into('<i', top, 22, -H)
open('bmp24_topdown.bmp', 'wb').write(top); expect('bmp24_topdown.bmp', 0, 'bmp24.bmp')
open('packed.dib', 'wb').write(open('bmp8.bmp', 'rb').read()[14:]); expect('packed.dib', 0, 'bmp8.bmp')
if magick('rgb.png', '-colors', '16', '-type', 'Palette', 'BMP3:im4.bmp'): expect('im4.bmp', 0)
if magick('rgb.png', '-colors', '100', '-type', 'Palette', '-compress', 'RLE', 'BMP3:imrle8.bmp'): expect('imrle8.bmp', 0)
if magick('rgb.png', '-define', 'bmp:subtype=RGB565', 'im565.bmp'): expect('im565.bmp', 1)
if magick('rgba.png', 'im_argb.bmp'): expect('im_argb.bmp', 0)

def bmp(name, width, height, bits, compression, palette, pixels, core=False):
    if core:
        header = u32(12) + u16(width) + u16(height) + u16(1) + u16(bits)
        table = b''.join(bytes((b, g, r)) for (r, g, b) in palette)
    else:
        header = (u32(40) + i32(width) + i32(height) + u16(1) + u16(bits) + u32(compression) + u32(len(pixels))
                  + u32(0) + u32(0) + u32(len(palette)) + u32(0))
        table = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 14 + len(header) + len(table)
    open(name, 'wb').write(b'BM' + u32(offset + len(pixels)) + u32(0) + u32(offset) + header + table + pixels)

pal4 = [(200, 0, 0), (0, 160, 0), (0, 0, 220), (250, 250, 0)]
# RLE8, 10 x 5: runs, literal runs (one padded), ends of lines, end of bitmap.
# (No moves and no empty rows: PIL 9 reads those wrongly; our own tests cover them.)
rle8 = bytes([5, 1, 0, 3, 2, 3, 1, 0, 0, 0,
              2, 0, 4, 3, 4, 1, 0, 0,
              10, 2, 0, 0,
              0, 4, 1, 2, 3, 1, 6, 3, 0, 0,
              7, 1, 3, 2, 0, 0, 0, 1])
bmp('rle8.bmp', 10, 5, 8, 1, pal4, rle8); expect('rle8.bmp', 0)
# RLE4, 9 x 3: two-colour runs, literal runs of 4 nibbles, end of line, end of bitmap.
rle4 = bytes([4, 0x12, 0, 4, 0x30, 0x12, 1, 0x30, 0, 0,
              9, 0x33, 0, 0,
              3, 0x21, 0, 4, 0x12, 0x30, 2, 0x33, 0, 0, 0, 1])
bmp('rle4.bmp', 9, 3, 4, 2, pal4, rle4); expect('rle4.bmp', 0)
# Core (12-byte) header, 8 bits: palette entries of three bytes.
pal = [tuple(random.randrange(256) for _ in range(3)) for _ in range(256)]
rows = b''.join(bytes(random.randrange(256) for _ in range(7)) + b'\0' for _ in range(5))
bmp('core8.bmp', 7, 5, 8, 0, pal, rows, core=True); expect('core8.bmp', 0)

# ---- TGA
noisy('RGB').save('tga24_bl.tga'); expect('tga24_bl.tga', 0)
noisy('RGB').save('tga24_tl_rle.tga', compression='tga_rle', orientation=1); expect('tga24_tl_rle.tga', 0)
noisy('RGBA').save('tga32_tl.tga', orientation=1); expect('tga32_tl.tga', 0)
noisy('RGBA').save('tga32_bl_rle.tga', compression='tga_rle'); expect('tga32_bl_rle.tga', 0)
noisy('L').save('tga8.tga'); expect('tga8.tga', 0)
noisy('L').save('tga8_rle.tga', compression='tga_rle', orientation=1); expect('tga8_rle.tga', 0)
noisy('RGB').quantize(60).save('tga_cmap.tga'); expect('tga_cmap.tga', 0)
noisy('RGB').quantize(60).save('tga_cmap_rle.tga', compression='tga_rle'); expect('tga_cmap_rle.tga', 0)
noisy('LA').save('tga_la.tga'); expect('tga_la.tga', 0)

def tga(name, width, height, kind, depth, descriptor, body):
    header = bytes([0, 0, kind]) + u16(0) + u16(0) + bytes([0]) + u16(0) + u16(0) + u16(width) + u16(height)
    open(name, 'wb').write(header + bytes([depth, descriptor]) + body)

words = [random.randrange(0x8000) for _ in range(11 * 6)]
tga('tga16.tga', 11, 6, 2, 16, 0x20, b''.join(u16(w) for w in words)); expect('tga16.tga', 1)
# Run-length 16-bit: packets end at row ends (PIL reads no others).
body = b''
for row in range(6):
    left = 11
    while left:
        n = min(left, random.randrange(1, 8))
        if random.randrange(2):
            body += bytes([0x80 | (n - 1)]) + u16(random.randrange(0x8000))
        else:
            body += bytes([n - 1]) + b''.join(u16(random.randrange(0x8000)) for _ in range(n))
        left -= n
tga('tga16_rle.tga', 11, 6, 10, 16, 0x00, body); expect('tga16_rle.tga', 1)
# Right to left, bottom up.
tga('tga24_rl.tga', 5, 4, 2, 24, 0x10, bytes(random.randrange(256) for _ in range(5 * 4 * 3))); expect('tga24_rl.tga', 0)

# ---- DDS
noisy('RGBA').save('pil_rgba.dds'); expect('pil_rgba.dds', 0)
noisy('RGB').save('pil_rgb.dds'); expect('pil_rgb.dds', 0)
# ImageMagick stores mip levels for power-of-two sizes only.
big = Image.new('RGBA', (64, 32))
big.putdata([tuple(random.randrange(256) for _ in range(4)) for _ in range(64 * 32)])
big.save('rgba64.png'); big.convert('RGB').save('rgb64.png')
if magick('rgb64.png', '-define', 'dds:compression=dxt1', 'im_dxt1.dds'): expect('im_dxt1.dds', 0)
if magick('rgba64.png', '-define', 'dds:compression=dxt5', 'im_dxt5.dds'): expect('im_dxt5.dds', 0)

def dds_plain(name, width, height, flags, bits, masks, body):
    header = (u32(124) + u32(0x100F) + u32(height) + u32(width) + u32(width * bits // 8) + u32(0)
              + u32(0) + b'\0' * 44 + u32(32) + u32(flags) + u32(0) + u32(bits) + b''.join(u32(m) for m in masks)
              + u32(0x1000) + u32(0) * 4)
    open(name, 'wb').write(b'DDS ' + header + body)

# Luminance (PIL 9 writes these with a wrong bit count, so they are built here).
dds_plain('lum8.dds', 9, 5, 0x20000, 8, (0xFF, 0, 0, 0), bytes(random.randrange(256) for _ in range(45)))
expect('lum8.dds', 0)
dds_plain('lum8a8.dds', 9, 5, 0x20001, 16, (0xFF, 0, 0, 0xFF00), bytes(random.randrange(256) for _ in range(90)))
expect('lum8a8.dds', 0)

def dds_blocks(name, fourcc, width, height, block_bytes):
    blocks = ((width + 3) // 4) * ((height + 3) // 4)
    header = (u32(124) + u32(0x1007 | 0x80000) + u32(height) + u32(width) + u32(blocks * block_bytes) + u32(0)
              + u32(0) + b'\0' * 44 + u32(32) + u32(4) + fourcc + u32(0) * 5 + u32(0x1000) + u32(0) * 4)
    body = bytes(random.randrange(256) for _ in range(blocks * block_bytes))
    open(name, 'wb').write(b'DDS ' + header + body)

dds_blocks('rand_dxt1.dds', b'DXT1', 10, 6, 8); expect('rand_dxt1.dds', 0)
dds_blocks('rand_dxt3.dds', b'DXT3', 10, 6, 16); expect('rand_dxt3.dds', 0)
dds_blocks('rand_dxt5.dds', b'DXT5', 10, 6, 16); expect('rand_dxt5.dds', 0)

open('manifest.txt', 'w').write('\n'.join(manifest) + '\n')
)PY";

// The outcome of the single generation attempt, good or bad. One static object of this type lives
// in Made(), so its destructor runs at normal program exit, after the tests; a crash skips it and
// leaves the folder on disk.
struct State
{
    // The fixtures stay behind for inspection when a test failed.
    ~State()
    {
        // The folder name is empty when PIL was missing and nothing was created. Failed() covers
        // the whole test program, so a failure in an unrelated suite also keeps the fixtures.
        if (!folder.empty() && !testing::UnitTest::GetInstance()->Failed()) {
            // The error_code overload reports a failed removal here instead of throwing, and an
            // exception leaving a destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    // Set once generation has been tried, whatever came of it; ready is the one that means
    // success.
    bool made = false;
    bool ready = false;
    // Stays empty on success; each path that leaves ready false fills it.
    std::string problem;
    std::filesystem::path folder;
    // One entry per manifest line, in the order the script wrote them. Nothing is added after the
    // first call of Made(), so pointers and references into it hold until program exit.
    std::vector<PictureFixtures::Entry> entries;
};

// Returns the shared state, doing all the work on the first call. Failures are not thrown from the
// checks here but kept in problem, with ready left false.
State& Made()
{
    // The language guards only the construction of this object against concurrent first calls, not
    // the filling below, so the first use belongs on a single thread.
    static State state;
    if (state.made)
        return state;
    // Set before the work, so a failed attempt is not repeated: later calls return at once with
    // the same problem instead of starting Python again for every test.
    state.made = true;
    // Checked before the folder is made, so a machine without PIL gets a clear reason and no
    // scratch folder.
    if (!OutsideJudge::Has("PIL")) {
        state.problem = "/usr/bin/python3 with PIL is not available";
        return state;
    }
    state.folder = PictureFiles::MakeScratchFolder("picture-fixtures");
    // The script uses relative names, so it has to run inside the scratch folder. Its random seed
    // is fixed, which makes the noise repeat from run to run. Pictures that need ImageMagick are
    // left out when its converter is absent or fails, and that does not stop the script.
    const JudgeRun generator = OutsideJudge::Run(kGenerator, {}, state.folder);
    // The folder is already recorded in the state at this point, so whatever a failed script wrote
    // is still removed at exit, or kept if a test failed.
    if (!generator.Ok()) {
        state.problem = "fixture generator failed: " + generator.errors;
        return state;
    }
    // The script writes the manifest as its very last step, so one that stopped early leaves no
    // file here; the loop then reads nothing and entries stays empty.
    std::ifstream manifest(state.folder / "manifest.txt");
    // Reused for each line and copied into the list. The line "rgb.png 37 23 0" gives that file
    // name, width 37, height 23 and tolerance 0. Reading splits at whitespace, so fixture names
    // must not contain spaces, and a malformed line ends the loop.
    PictureFixtures::Entry e;
    while (manifest >> e.file >> e.width >> e.height >> e.tolerance)
        state.entries.push_back(e);
    // An empty list counts as failure; otherwise tests that loop over the entries would pass
    // without checking a single picture.
    state.ready = !state.entries.empty();
    if (!state.ready)
        state.problem = "fixture generator wrote no files";
    return state;
}

} // namespace

// The first call may take a while, as it runs the whole generator. False means that Problem()
// holds the reason.
bool PictureFixtures::Ready()
{
    return Made().ready;
}

// Empty when the fixtures are ready, otherwise text fit for a skip or failure message, including
// the script's error output if the script failed.
const std::string& PictureFixtures::Problem()
{
    return Made().problem;
}

// An empty path when PIL is missing. After a failed script it names a real folder that may be only
// partly filled, so a non-empty path does not stand for success.
const std::filesystem::path& PictureFixtures::Folder()
{
    return Made().folder;
}

// Lists only what was really produced, so its length can differ between machines with and without
// ImageMagick. It may hold nothing when Ready() is false.
const std::vector<PictureFixtures::Entry>& PictureFixtures::Entries()
{
    return Made().entries;
}

// Looks for the exact file name and gives null when there is no such entry. Callers must expect
// that for optional pictures: "interlaced.png", for example, is listed only if the converter made
// it. The result points into the shared list and is not the caller's to free.
const PictureFixtures::Entry* PictureFixtures::Find(const std::string& file)
{
    for (const Entry& e : Entries())
        if (e.file == file)
            return &e;
    return nullptr;
}

// Reads the file from disk again on each call, so a caller may alter its copy freely. A name that
// was not generated gives an empty vector, not an error.
std::vector<uint8_t> PictureFixtures::Bytes(const std::string& file)
{
    return PictureFiles::ReadBytes(Folder() / file);
}

// The suffix follows the full name, so "rgb.png" has its pixels in "rgb.png.rgba": 37 x 23 x 4 =
// 3404 bytes in r, g, b, a order, the layout PictureFiles::FromRgba takes. Width and height are
// not in the dump and come from the entry. A missing dump gives an empty vector.
std::vector<uint8_t> PictureFixtures::ExpectedRgba(const std::string& file)
{
    return PictureFiles::ReadBytes(Folder() / (file + ".rgba"));
}
