#include "utilities/brellow-uiart/SkinArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/gfx/GfxResult.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace SkinArt {
namespace {

constexpr uint32_t kMagenta = Image32::Argb(255, 255, 0, 255);
constexpr int kTile = 256;
// The light falls from the top left: a surface whose height rises along (1, 1) faces it.
const double kLight = 1.0 / std::sqrt(2.0);

struct Rgb
{
    double r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint32_t Byte(double v)
{
    return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
}

uint32_t Word(const Rgb& c)
{
    return Image32::Argb(255, Byte(c.r), Byte(c.g), Byte(c.b));
}

uint32_t Grey(double v)
{
    const uint32_t g = Byte(v);
    return Image32::Argb(255, g, g, g);
}

// ---- Seamless noise: values on a lattice that wraps around the tile, smoothly interpolated. ----

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

double Random01(uint32_t x, uint32_t y, uint32_t seed)
{
    return (Hash(x, y, seed) & 0xFFFFFFu) / 16777216.0;
}

double Smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// Value noise in -1 .. 1 with cellsX x cellsY lattice cells across the tile (each a divisor of 256).
double Noise(double x, double y, int cellsX, int cellsY, uint32_t seed)
{
    const double fx = x * cellsX / kTile;
    const double fy = y * cellsY / kTile;
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const double tx = Smooth(fx - x0);
    const double ty = Smooth(fy - y0);
    auto at = [&](int ix, int iy) {
        const auto wx = static_cast<uint32_t>(((ix % cellsX) + cellsX) % cellsX);
        const auto wy = static_cast<uint32_t>(((iy % cellsY) + cellsY) % cellsY);
        return Random01(wx, wy, seed) * 2.0 - 1.0;
    };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Octaves of noise, each twice as fine and half as strong, in about -1 .. 1.
double Fractal(double x, double y, int cellsX, int cellsY, int octaves, uint32_t seed)
{
    double sum = 0.0;
    double weight = 1.0;
    double total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += Noise(x, y, cellsX << o, cellsY << o, seed + static_cast<uint32_t>(o) * 101u) * weight;
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

Image32 Tile(const std::function<Rgb(int x, int y)>& colorAt)
{
    Image32 image(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = Word(colorAt(x, y));
    return image;
}

Rgb Shade(const Rgb& base, double amount)
{
    return {base.r + amount, base.g + amount, base.b + amount};
}

// A soft, mottled tile of one colour (the plain schemes).
Image32 MottledTile(const Rgb& base, double strength, uint32_t seed)
{
    return Tile([&](int x, int y) {
        const double soft = Fractal(x, y, 8, 8, 4, seed);
        const double grain = Random01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 7) - 0.5;
        return Shade(base, soft * strength + grain * strength * 0.5);
    });
}

// Metal brushed along x: long streaks that change quickly from row to row.
Image32 BrushedTile(const Rgb& base, double strength, uint32_t seed)
{
    return Tile([&](int x, int y) {
        const double streaks = Fractal(x, y, 2, 128, 2, seed);
        const double sheen = Fractal(x, y, 2, 4, 2, seed + 31);
        const double grain = Random01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 9) - 0.5;
        return Shade(base, streaks * strength + sheen * strength * 0.6 + grain * 3.0);
    });
}

// Teak: dark and light bands of grain running along x, bent by slow noise, with fine fibres.
Image32 TeakTile()
{
    const Rgb light{206, 146, 92};
    const Rgb dark{162, 100, 58};
    return Tile([&](int x, int y) {
        const double bend = Fractal(x, y, 2, 4, 3, 71) * 0.9;
        const double rings = 0.5 + 0.5 * std::sin(2.0 * M_PI * (y * 11.0 / kTile + bend));
        const double grain = std::pow(rings, 3.0);
        const double fibres = Fractal(x, y, 4, 128, 2, 73) * 9.0;
        const double pores = Random01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 75) < 0.02 ? -14.0 : 0.0;
        return Shade(Mix(light, dark, grain), fibres + pores);
    });
}

// ---- Relief: grey pictures that shade the tile. ----

// The inward distance d of a point from the border of a rounded rectangle (0, 0, w, h) with corner radius r, and
// the direction (ux, uy) that points inward there. Negative outside.
void Inward(double px, double py, double w, double h, double r, double& d, double& ux, double& uy)
{
    const double cx = std::clamp(px, r, w - r);
    const double cy = std::clamp(py, r, h - r);
    if (cx != px && cy != py) {
        const double vx = cx - px;
        const double vy = cy - py;
        const double length = std::sqrt(vx * vx + vy * vy);
        d = r - length;
        ux = length > 0 ? vx / length : kLight;
        uy = length > 0 ? vy / length : kLight;
        return;
    }
    d = px;
    ux = 1;
    uy = 0;
    if (w - px < d) {
        d = w - px;
        ux = -1;
        uy = 0;
    }
    if (py < d) {
        d = py;
        ux = 0;
        uy = 1;
    }
    if (h - py < d) {
        d = h - py;
        ux = 0;
        uy = -1;
    }
}

// A grey picture of w x h whose value at a point comes from the function, averaged over 4 x 4 samples a pixel.
Image32 Relief(int w, int h, const std::function<double(double x, double y)>& valueAt)
{
    Image32 image(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum = 0.0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    sum += valueAt(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0);
            image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = Grey(sum / 16.0);
        }
    }
    return image;
}

// A raised rim of the given band width around a rounded rectangle: lit on the top and left, shaded on the bottom
// and right, unchanged (128) outside the shape and inside the band.
Image32 RaisedFrame(int size, double band, double radius, double strength)
{
    return Relief(size, size, [=](double x, double y) {
        double d, ux, uy;
        Inward(x, y, size, size, radius, d, ux, uy);
        if (d < 0.0 || d >= band)
            return 128.0;
        const double facing = (ux + uy) * kLight;
        return 128.0 + strength * std::cos(M_PI * d / band) * facing;
    });
}

// A sunken well: a rim of the given width that falls into the well (shaded at the top and left, lit at the bottom
// and right) around an interior of the given value.
double SunkenValue(double d, double ux, double uy, double rim, double strength, double interior)
{
    if (d < 0.0)
        return 128.0;
    if (d >= rim)
        return interior;
    const double facing = (ux + uy) * kLight;
    const double fall = std::sin(M_PI * (d + 0.5) / (rim + 1.0));
    const double value = 128.0 - strength * fall * facing;
    // The last pixel of the rim runs into the interior's value.
    const double into = std::clamp(d - (rim - 1.0), 0.0, 1.0);
    return value + (interior - value) * into * 0.5;
}

Image32 SunkenWell(int w, int h, double rim, double radius, double strength, double interior)
{
    return Relief(w, h, [=](double x, double y) {
        double d, ux, uy;
        Inward(x, y, w, h, radius, d, ux, uy);
        return SunkenValue(d, ux, uy, rim, strength, interior);
    });
}

Image32 Crop(const Image32& image, int x, int y, int w, int h)
{
    Image32 out(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.At(static_cast<uint32_t>(i), static_cast<uint32_t>(j)) =
                image.At(static_cast<uint32_t>(x + i), static_cast<uint32_t>(y + j));
    return out;
}

// The eight pieces of a frame cut from a square frame picture of side s with corner c and edge thickness e, in the
// order top, top-left, left, bottom-left, bottom, bottom-right, right, top-right, with their ids.
void FramePieces(const Image32& frame, int c, int e, const uint32_t ids[8], std::vector<SkinPicture>& out)
{
    const int s = static_cast<int>(frame.Width());
    const int mid = s / 2;
    out.push_back({ids[0], Crop(frame, mid, 0, 1, e)});
    out.push_back({ids[1], Crop(frame, 0, 0, c, c)});
    out.push_back({ids[2], Crop(frame, 0, mid, e, 1)});
    out.push_back({ids[3], Crop(frame, 0, s - c, c, c)});
    out.push_back({ids[4], Crop(frame, mid, s - e, 1, e)});
    out.push_back({ids[5], Crop(frame, s - c, s - c, c, c)});
    out.push_back({ids[6], Crop(frame, s - e, mid, e, 1)});
    out.push_back({ids[7], Crop(frame, s - c, 0, c, c)});
}

// The catalogue's thumbnail cell: a picture well over a label well.
Image32 CatalogCell()
{
    constexpr int w = 122;
    constexpr int h = 137;
    return Relief(w, h, [](double x, double y) {
        double d, ux, uy;
        Inward(x, y, w, h, 4.0, d, ux, uy);
        if (d < 5.0)
            return SunkenValue(d, ux, uy, 5.0, 80.0, 128.0);
        // A raised line between the picture (to y 117) and its label.
        if (y >= 116.0 && y < 117.0)
            return 84.0;
        if (y >= 117.0 && y < 118.0)
            return 190.0;
        return y >= 118.0 ? 150.0 : 120.0;
    });
}

// The slider's groove: a sunken channel with round ends along the middle of a 16-pixel-high strip.
Image32 TrackStrip(int w)
{
    const double radius = 3.5;
    const double left = 7.5;
    const double right = w - 7.5;
    return Relief(w, 16, [=](double x, double y) {
        const double nx = std::clamp(x, left, right);
        const double vx = nx - x;
        const double vy = 8.0 - y;
        const double length = std::sqrt(vx * vx + vy * vy);
        const double d = radius - length;
        if (d < 0.0)
            return 128.0;
        const double ux = length > 0 ? vx / length : 0.0;
        const double uy = length > 0 ? vy / length : 1.0;
        const double facing = (ux + uy) * kLight;
        if (d < 1.5)
            return 128.0 - 115.0 * facing;
        return 88.0;
    });
}

// ---- Pictures keyed by magenta. ----

// Each pixel is the key unless its centre lies inside the shape (inside > 0); inside, colorAt gives its colour.
Image32 Keyed(int w, int h, const std::function<double(double x, double y)>& inside,
              const std::function<Rgb(double x, double y)>& colorAt)
{
    Image32 image(static_cast<uint32_t>(w), static_cast<uint32_t>(h), kMagenta);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x + 0.5, y + 0.5) >= 0.0)
                image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = Word(colorAt(x + 0.5, y + 0.5));
    return image;
}

// The share of a pixel's 4 x 4 samples that lie inside a shape: for drawing a mark over a colour within a keyed
// picture (never against the key).
double Coverage(double px, double py, const std::function<bool(double x, double y)>& in)
{
    int count = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            count += in(px - 0.5 + (sx + 0.5) / 4.0, py - 0.5 + (sy + 0.5) / 4.0) ? 1 : 0;
    return count / 16.0;
}

double RoundedInside(double x, double y, double w, double h, double r)
{
    double d, ux, uy;
    Inward(x, y, w, h, r, d, ux, uy);
    return d;
}

struct Face
{
    Rgb outline;
    Rgb top;
    Rgb bottom;
};

// A rounded button face of w x h: an outline, a vertical gradient and a pale line under the top edge.
Image32 FacePicture(int w, int h, double radius, const Face& face)
{
    return Keyed(
        w, h, [=](double x, double y) { return RoundedInside(x, y, w, h, radius); },
        [=](double x, double y) {
            const double d = RoundedInside(x, y, w, h, radius);
            const Rgb fill = Mix(face.top, face.bottom, (y - 1.0) / (h - 2.0));
            if (d < 1.0)
                return face.outline;
            if (d < 2.0 && y < h / 2.0)
                return Mix(Mix(face.outline, fill, 0.5), Rgb{255, 255, 255}, 0.6);
            if (d < 2.0)
                return Mix(face.outline, fill, 0.55);
            return fill;
        });
}

void ButtonFace(const uint32_t ids[3], const Face& face, std::vector<SkinPicture>& out)
{
    const Image32 whole = FacePicture(40, 24, 9.0, face);
    out.push_back({ids[0], Crop(whole, 0, 0, 10, 24)});
    out.push_back({ids[1], Crop(whole, 20, 0, 1, 24)});
    out.push_back({ids[2], Crop(whole, 30, 0, 10, 24)});
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax;
    const double vy = by - ay;
    const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    const double dx = px - (ax + vx * t);
    const double dy = py - (ay + vy * t);
    return std::sqrt(dx * dx + dy * dy);
}

const Rgb kMarkLight{104, 146, 236};
const Rgb kMarkDark{38, 78, 186};
const Rgb kMarkOutline{22, 46, 124};

// A blue square mark from (x0, y0) to (x1, y1) (pixel edges), with a check mark in white when asked.
Image32 BoxMark(int x0, int y0, int x1, int y1, bool check)
{
    return Keyed(
        16, 16, [=](double x, double y) { return (x > x0 && x < x1 && y > y0 && y < y1) ? 1.0 : -1.0; },
        [=](double x, double y) {
            if (x < x0 + 1 || x > x1 - 1 || y < y0 + 1 || y > y1 - 1)
                return kMarkOutline;
            Rgb color = Mix(kMarkLight, kMarkDark, (y - y0) / (y1 - y0));
            if (check) {
                const double cover = Coverage(x, y, [](double sx, double sy) {
                    return SegmentDistance(sx, sy, 5.2, 8.0, 7.3, 10.4) < 1.05 ||
                           SegmentDistance(sx, sy, 7.3, 10.4, 11.0, 5.4) < 1.05;
                });
                color = Mix(color, Rgb{255, 255, 255}, cover);
            }
            return color;
        });
}

// A blue dot of the radius in the middle of a 16 x 16 picture, with a highlight at its upper left.
Image32 DotMark(double radius)
{
    return Keyed(
        16, 16, [=](double x, double y) { return radius - std::sqrt((x - 8.0) * (x - 8.0) + (y - 8.0) * (y - 8.0)); },
        [=](double x, double y) {
            const double r = std::sqrt((x - 8.0) * (x - 8.0) + (y - 8.0) * (y - 8.0));
            if (radius - r < 0.9 && radius > 3.0)
                return kMarkOutline;
            const double glow = std::sqrt((x - 7.0) * (x - 7.0) + (y - 6.8) * (y - 6.8)) / radius;
            return Mix(kMarkLight, kMarkDark, glow);
        });
}

// The slider's knob: a round blue knob with a highlight, lit from the top left.
Image32 Thumb()
{
    const double radius = 6.6;
    return Keyed(
        16, 16, [=](double x, double y) { return radius - std::sqrt((x - 8.0) * (x - 8.0) + (y - 8.0) * (y - 8.0)); },
        [=](double x, double y) {
            const double r = std::sqrt((x - 8.0) * (x - 8.0) + (y - 8.0) * (y - 8.0));
            if (radius - r < 1.0)
                return Rgb{20, 40, 104};
            const double glow = std::sqrt((x - 6.2) * (x - 6.2) + (y - 5.6) * (y - 5.6)) / radius;
            return Mix(Rgb{196, 218, 255}, Rgb{36, 72, 170}, std::pow(glow, 0.8));
        });
}

// A spin button of 11 x 12: a small rounded face with an arrow pointing right (or left), pressed darker and with
// its arrow moved one pixel.
Image32 SpinButton(bool right, bool pressed)
{
    const Face face = pressed ? Face{{70, 80, 100}, {178, 188, 206}, {206, 214, 228}}
                              : Face{{70, 80, 100}, {242, 245, 250}, {196, 204, 218}};
    const double shift = pressed ? 1.0 : 0.0;
    const Image32 base = FacePicture(11, 12, 3.0, face);
    Image32 image = base;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 11; ++x) {
            uint32_t& pixel = image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if (pixel == kMagenta || RoundedInside(x + 0.5, y + 0.5, 11, 12, 3.0) < 1.0)
                continue;
            const double cover = Coverage(x + 0.5, y + 0.5, [=](double sx, double sy) {
                const double ax = sx - shift;
                const double ay = sy - shift;
                // The triangle's tip at x 7.5 (right) or 3.5 (left), its base 4 pixels behind, 6 pixels high.
                const double depth = right ? 7.5 - ax : ax - 3.5;
                return depth >= 0.0 && depth <= 4.0 && std::fabs(ay - 6.0) <= depth * 0.75;
            });
            const Rgb under{static_cast<double>(Image32::RedOf(pixel)), static_cast<double>(Image32::GreenOf(pixel)),
                            static_cast<double>(Image32::BlueOf(pixel))};
            pixel = Word(Mix(under, Rgb{30, 48, 110}, cover));
        }
    }
    return image;
}

// A section header of the property panel: a rounded bar with an arrow at its left, pointing right when the
// section is closed and down when it is open.
Image32 SectionHeader(bool open)
{
    constexpr int w = 209;
    constexpr int h = 18;
    const Face face{{76, 88, 112}, {226, 232, 242}, {170, 184, 208}};
    Image32 image = FacePicture(w, h, 5.0, face);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 20; ++x) {
            uint32_t& pixel = image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if (pixel == kMagenta || RoundedInside(x + 0.5, y + 0.5, w, h, 5.0) < 1.0)
                continue;
            const double cover = Coverage(x + 0.5, y + 0.5, [=](double sx, double sy) {
                if (open) {
                    // Down: the base at y 6.5 from x 6 to 14, the tip at (10, 11.5).
                    const double depth = sy - 6.5;
                    return depth >= 0.0 && depth <= 5.0 && std::fabs(sx - 10.0) <= (5.0 - depth) * 0.8;
                }
                // Right: the base at x 7.5 from y 5 to 13, the tip at (12.5, 9).
                const double depth = sx - 7.5;
                return depth >= 0.0 && depth <= 5.0 && std::fabs(sy - 9.0) <= (5.0 - depth) * 0.8;
            });
            const Rgb under{static_cast<double>(Image32::RedOf(pixel)), static_cast<double>(Image32::GreenOf(pixel)),
                            static_cast<double>(Image32::BlueOf(pixel))};
            pixel = Word(Mix(under, Rgb{34, 44, 78}, cover));
        }
    }
    return image;
}

// The progress bar's fill: a blue column, light at the top.
Image32 ProgressFill()
{
    Image32 image(1, 13);
    const Rgb rows[13] = {{170, 204, 250}, {132, 178, 244}, {110, 160, 236}, {96, 148, 230}, {86, 138, 224},
                          {78, 128, 218},  {70, 120, 212},  {64, 112, 206},  {58, 104, 198}, {52, 96, 190},
                          {46, 88, 182},   {42, 82, 174},   {34, 66, 150}};
    for (uint32_t y = 0; y < 13; ++y)
        image.At(0, y) = Word(rows[y]);
    return image;
}

// ---- The bar buttons' frames and the tabs. ----

// One state of the bar buttons' frame (39 x 36 cells side by side): a rounded rectangle with an outline and a
// vertical gradient; blended through the mask, whose blue value is the weight of each pixel.
struct BarFrame
{
    Rgb outline;
    Rgb top;
    Rgb bottom;
    double outlineWeight;
    double faceWeight;
};

constexpr int kBarCellW = 39;
constexpr int kBarCellH = 36;

const BarFrame kBarFrames[4] = {{{70, 80, 100}, {255, 255, 255}, {196, 204, 218}, 150.0, 70.0},   // normal
                                {{40, 90, 200}, {255, 252, 226}, {240, 214, 140}, 230.0, 140.0},  // hot
                                {{40, 50, 70}, {150, 160, 180}, {214, 218, 228}, 230.0, 140.0},   // down
                                {{150, 150, 150}, {226, 226, 226}, {214, 214, 214}, 90.0, 30.0}}; // disabled

// The frame's colour and weight at a point of a cell; the weight 0 outside the rounded rectangle.
void BarFrameAt(const BarFrame& frame, double x, double y, Rgb& color, double& weight)
{
    double d, ux, uy;
    Inward(x - 1.0, y - 1.0, kBarCellW - 2.0, kBarCellH - 2.0, 5.0, d, ux, uy);
    if (d < 0.0) {
        color = {0, 0, 0};
        weight = 0.0;
    } else if (d < 1.0) {
        color = frame.outline;
        weight = frame.outlineWeight;
    } else {
        color = Mix(frame.top, frame.bottom, (y - 2.0) / (kBarCellH - 4.0));
        weight = frame.faceWeight;
    }
}

// The strip (mask false) or its mask (true), each pixel averaged over 4 x 4 samples.
Image32 BarFrameStrip(bool mask)
{
    Image32 image(static_cast<uint32_t>(4 * kBarCellW), static_cast<uint32_t>(kBarCellH));
    for (int state = 0; state < 4; ++state) {
        for (int y = 0; y < kBarCellH; ++y) {
            for (int x = 0; x < kBarCellW; ++x) {
                Rgb sum{0, 0, 0};
                double weights = 0.0;
                for (int sy = 0; sy < 4; ++sy) {
                    for (int sx = 0; sx < 4; ++sx) {
                        Rgb color;
                        double weight = 0.0;
                        BarFrameAt(kBarFrames[state], x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0, color, weight);
                        sum = {sum.r + color.r * weight, sum.g + color.g * weight, sum.b + color.b * weight};
                        weights += weight;
                    }
                }
                const uint32_t at = static_cast<uint32_t>(state * kBarCellW + x);
                if (mask) {
                    image.At(at, static_cast<uint32_t>(y)) = Image32::Argb(255, 0, 0, Byte(weights / 16.0));
                } else {
                    const Rgb color =
                        weights > 0.0 ? Rgb{sum.r / weights, sum.g / weights, sum.b / weights} : Rgb{0, 0, 0};
                    image.At(at, static_cast<uint32_t>(y)) = Word(color);
                }
            }
        }
    }
    return image;
}

// A tab of w x h with two rounded corners (the upper ones, or the lower ones of a tab hanging from the top edge),
// an outline and a gradient, magenta around it. The open edge has no outline.
Image32 TabPicture(int w, int h, bool hung, const Face& face)
{
    constexpr double kRadius = 6.0;
    const auto inside = [=](double x, double y) {
        return RoundedInside(x, hung ? y + kRadius : y, w, h + kRadius, kRadius);
    };
    return Keyed(w, h, inside, [=](double x, double y) {
        const double d = inside(x, y);
        const double t = hung ? (h - y) / h : y / h;
        const Rgb fill = Mix(face.top, face.bottom, t);
        if (d < 1.0)
            return face.outline;
        if (d < 2.0)
            return Mix(Mix(face.outline, fill, 0.5), Rgb{255, 255, 255}, 0.5);
        return fill;
    });
}

Image32 AllKey(int w, int h)
{
    return Image32(static_cast<uint32_t>(w), static_cast<uint32_t>(h), kMagenta);
}

} // namespace

std::vector<SkinPicture> Draw()
{
    std::vector<SkinPicture> out;

    // The background tiles of the eight schemes.
    out.push_back({2170, BrushedTile({186, 190, 196}, 9.0, 11)});
    out.push_back({2171, MottledTile({194, 194, 194}, 6.0, 13)});
    out.push_back({2172, MottledTile({152, 180, 140}, 7.0, 17)});
    out.push_back({2173, MottledTile({152, 172, 204}, 7.0, 19)});
    out.push_back({2174, MottledTile({214, 194, 160}, 6.0, 23)});
    out.push_back({2175, BrushedTile({216, 186, 114}, 8.0, 29)});
    out.push_back({2176, MottledTile({124, 126, 130}, 6.0, 37)});
    out.push_back({2071, TeakTile()});

    // The thick and the thin frame.
    const uint32_t thick[8] = {2078, 2072, 2076, 2074, 2073, 2075, 2077, 2079};
    FramePieces(RaisedFrame(48, 8.0, 6.0, 112.0), 16, 8, thick, out);
    const uint32_t thin[8] = {2095, 2089, 2093, 2091, 2090, 2092, 2094, 2096};
    FramePieces(RaisedFrame(15, 3.0, 2.0, 100.0), 5, 3, thin, out);

    // The wells.
    out.push_back({2027, SunkenWell(86, 30, 5.0, 4.0, 84.0, 118.0)});
    out.push_back({2012, CatalogCell()});
    out.push_back({2080, SunkenWell(86, 86, 5.0, 4.0, 84.0, 118.0)});
    out.push_back({2014, SunkenWell(138, 138, 5.0, 4.0, 84.0, 118.0)});
    out.push_back({2085, SunkenWell(16, 16, 2.0, 1.0, 96.0, 240.0)});
    out.push_back({2112, Relief(16, 16, [](double x, double y) {
                       const double vx = 8.0 - x;
                       const double vy = 8.0 - y;
                       const double length = std::sqrt(vx * vx + vy * vy);
                       const double d = 7.6 - length;
                       return SunkenValue(d, length > 0 ? vx / length : 0.0, length > 0 ? vy / length : 1.0, 2.0, 96.0,
                                          240.0);
                   })});

    // The slider's track.
    const Image32 track = TrackStrip(48);
    out.push_back({2135, Crop(track, 0, 0, 16, 16)});
    out.push_back({2136, Crop(track, 24, 0, 1, 16)});
    out.push_back({2134, Crop(track, 32, 0, 16, 16)});

    // The button faces: pressed (the palest), normal, hot, disabled, toggle on (pale yellow).
    const uint32_t pressed[3] = {2100, 2101, 2102};
    ButtonFace(pressed, {{82, 92, 112}, {226, 231, 239}, {252, 253, 255}}, out);
    const uint32_t normal[3] = {2103, 2104, 2105};
    ButtonFace(normal, {{82, 92, 112}, {238, 242, 248}, {180, 190, 206}}, out);
    const uint32_t hot[3] = {2106, 2107, 2108};
    ButtonFace(hot, {{82, 92, 112}, {250, 252, 255}, {206, 216, 232}}, out);
    const uint32_t disabled[3] = {2109, 2110, 2111};
    ButtonFace(disabled, {{148, 148, 148}, {224, 224, 224}, {202, 202, 202}}, out);
    const uint32_t toggleOn[3] = {2120, 2121, 2119};
    ButtonFace(toggleOn, {{122, 110, 58}, {255, 251, 214}, {244, 228, 150}}, out);

    // The check box and radio button marks.
    out.push_back({2087, BoxMark(3, 3, 13, 13, true)});
    out.push_back({2088, AllKey(16, 16)});
    out.push_back({2097, BoxMark(5, 5, 11, 11, false)});
    out.push_back({2086, AllKey(16, 16)});
    out.push_back({2114, DotMark(3.6)});
    out.push_back({2115, AllKey(16, 16)});
    out.push_back({2116, DotMark(2.3)});
    out.push_back({2113, AllKey(16, 16)});

    // The slider's knob and spin buttons: increase (right) normal and pressed, decrease (left) normal and pressed.
    out.push_back({2118, Thumb()});
    out.push_back({2160, SpinButton(true, false)});
    out.push_back({2163, SpinButton(true, true)});
    out.push_back({2162, SpinButton(false, false)});
    out.push_back({2161, SpinButton(false, true)});

    // The progress bar's fill and the panel's section headers.
    out.push_back({2138, ProgressFill()});
    out.push_back({2045, SectionHeader(false)});
    out.push_back({2046, SectionHeader(true)});

    // The bar buttons' frames and their mask; the object-family tabs (normal, selected, hover) and the view tabs
    // that hang from the top edge.
    out.push_back({2070, BarFrameStrip(false)});
    out.push_back({2129, BarFrameStrip(true)});
    const Face tabNormal{{82, 92, 112}, {232, 236, 244}, {186, 194, 208}};
    const Face tabSelected{{82, 92, 112}, {255, 255, 255}, {236, 240, 248}};
    const Face tabHover{{82, 92, 112}, {255, 250, 226}, {238, 220, 160}};
    out.push_back({2052, TabPicture(84, 23, false, tabNormal)});
    out.push_back({2050, TabPicture(90, 23, false, tabSelected)});
    out.push_back({2049, TabPicture(84, 23, false, tabHover)});
    out.push_back({2053, TabPicture(90, 24, true, tabNormal)});
    out.push_back({2055, TabPicture(98, 24, true, tabSelected)});
    out.push_back({2054, TabPicture(90, 24, true, tabHover)});
    return out;
}

bool WriteAll(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "brellow-uiart: cannot make %s\n", folder.c_str());
        return false;
    }
    for (const SkinPicture& picture : Draw()) {
        const std::string path = (folder / (std::to_string(picture.id) + ".png")).string();
        std::string why;
        if (GfxFailed(ImageCodec::SaveFile(path, picture.image, ImageFileFormat::Png, {}, &why))) {
            std::fprintf(stderr, "brellow-uiart: cannot write %s: %s\n", path.c_str(), why.c_str());
            return false;
        }
        // Read back through the program's own reader: the same size and the same pixels.
        std::vector<uint8_t> bytes;
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            uint8_t chunk[4096];
            size_t got = 0;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                bytes.insert(bytes.end(), chunk, chunk + got);
            std::fclose(file);
        }
        Image32 back;
        if (GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), back, {}, nullptr, &why))) {
            std::fprintf(stderr, "brellow-uiart: %s does not read back: %s\n", path.c_str(), why.c_str());
            return false;
        }
        back.MakeOpaque();
        if (!(back == picture.image)) {
            std::fprintf(stderr, "brellow-uiart: %s reads back other pixels\n", path.c_str());
            return false;
        }
    }
    return true;
}

} // namespace SkinArt
