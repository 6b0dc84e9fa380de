/*
 * Describes a picture as an ordered list of coloured shapes, then turns it into pixels by asking
 * each shape whether it covers a sample point. Shapes work in pixel coordinates with y growing
 * downwards, and their place in the list is the paint order, so a later one lies over an earlier
 * one. Blending runs in premultiplied form per sample; the pixel average is converted back to
 * straight alpha only when it is stored.
 */
#include "utilities/brellow-uiart/CompassArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int kSide = 256;
// Half of kSide. The radii and the letter's coordinates below are absolute pixels for this size,
// so they don't follow a change of kSide.
constexpr double kMid = 128.0;
constexpr double kPi = 3.14159265358979;
constexpr int kSamples = 4;

// Components run from 0 to 1 and are scaled to 255 only when a pixel is stored.
struct Rgba
{
    double r, g, b, a;
};

// One shape of the picture: where it covers and its colour (straight alpha).
struct Layer
{
    std::function<bool(double, double)> covers;
    Rgba color;
};

double Radius(double x, double y)
{
    return std::hypot(x - kMid, y - kMid);
}

// The direction of a point seen from the centre, in degrees clockwise from north (up the picture).
double Bearing(double x, double y)
{
    // East goes in as the first argument and north as the second, which puts zero at north and
    // makes angles grow clockwise. The west half comes out negative: due west gives -90, returned
    // as 270.
    const double degrees = std::atan2(x - kMid, kMid - y) * 180.0 / kPi;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

struct Point
{
    double x, y;
};

// The inverse of Bearing: bearing 90 and radius 100 give (228, 128). Bearings below 0 or above 360
// work too, as AddPoint needs for north's left corner at -45.
Point AtBearing(double bearing, double radius)
{
    const double a = bearing * kPi / 180.0;
    return {kMid + std::sin(a) * radius, kMid - std::cos(a) * radius};
}

// The point is inside when no two edges see it on opposite sides, so either winding order works.
// Points on an edge count as inside, which leaves no gap along a ridge shared by two triangles.
bool InTriangle(double x, double y, const Point& a, const Point& b, const Point& c)
{
    const auto side = [](const Point& p, const Point& q, double px, double py) {
        return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
    };
    const double d1 = side(a, b, x, y), d2 = side(b, c, x, y), d3 = side(c, a, x, y);
    const bool negative = d1 < 0.0 || d2 < 0.0 || d3 < 0.0;
    const bool positive = d1 > 0.0 || d2 > 0.0 || d3 > 0.0;
    return !(negative && positive);
}

// Projects the point onto the line and clamps to the ends, which gives the stroke round caps. The
// ends must differ, because their squared distance is the divisor.
bool NearSegment(double x, double y, const Point& a, const Point& b, double halfWidth)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)) <= halfWidth;
}

// One point of the rose: two triangles from the centre to the tip, split along the ridge, the left half in one
// colour and the right in the other.
void AddPoint(std::vector<Layer>& layers, double bearing, double length, double halfWidth, const Rgba& left,
              const Rgba& right)
{
    const Point tip = AtBearing(bearing, length);
    const Point centre{kMid, kMid};
    // halfWidth is measured from the centre along the diagonal, not across the point: 18 puts each
    // corner about 12.7 pixels forward and 12.7 to the side.
    const Point leftBase = AtBearing(bearing - 45.0, halfWidth);
    const Point rightBase = AtBearing(bearing + 45.0, halfWidth);
    // Captured by value, since the layers outlive these local points.
    layers.push_back({[=](double x, double y) { return InTriangle(x, y, centre, leftBase, tip); }, left});
    layers.push_back({[=](double x, double y) { return InTriangle(x, y, centre, tip, rightBase); }, right});
}

std::vector<Layer> RoseLayers()
{
    const Rgba disc{0.97, 0.96, 0.90, 0.80};
    const Rgba ring{0.16, 0.24, 0.28, 1.0};
    const Rgba tick{0.16, 0.24, 0.28, 1.0};
    const Rgba white{1.0, 1.0, 1.0, 1.0};
    const Rgba dark{0.24, 0.31, 0.35, 1.0};
    const Rgba light{0.92, 0.92, 0.88, 1.0};
    const Rgba northDark{0.55, 0.08, 0.08, 1.0};
    const Rgba northLight{0.86, 0.16, 0.13, 1.0};
    std::vector<Layer> layers;
    layers.push_back({[](double x, double y) { return Radius(x, y) <= 124.0; }, disc});
    layers.push_back({[](double x, double y) {
                          const double r = Radius(x, y);
                          return r >= 104.0 && r <= 124.0;
                      },
                      ring});
    // A tick every 10 degrees, longer every 30.
    layers.push_back({[](double x, double y) {
                          const double r = Radius(x, y);
                          if (r > 104.0 || r < 86.0)
                              return false;
                          const double bearing = Bearing(x, y);
                          // Signed degrees to the nearest multiple of 10: bearing 42 gives 2, 38
                          // gives -2, and 358 gives -2, so the tick at north is whole.
                          const double step = std::fmod(bearing + 5.0, 10.0) - 5.0;
                          const bool major = std::fabs(std::fmod(bearing + 15.0, 30.0) - 15.0) < 5.0;
                          // Arc length in pixels, so a tick keeps its width along its length
                          // instead of widening outwards.
                          const double across = std::fabs(step) * kPi / 180.0 * r;
                          return across <= (major ? 1.3 : 0.8) && r >= (major ? 86.0 : 94.0);
                      },
                      tick});
    // The shorter points first, under the main ones.
    for (double bearing : {45.0, 135.0, 225.0, 315.0})
        AddPoint(layers, bearing, 66.0, 13.0, dark, light);
    AddPoint(layers, 90.0, 100.0, 18.0, dark, light);
    AddPoint(layers, 180.0, 100.0, 18.0, dark, light);
    AddPoint(layers, 270.0, 100.0, 18.0, dark, light);
    AddPoint(layers, 0.0, 100.0, 18.0, northDark, northLight);
    // The hub covers the spot where the points meet; the smaller light disc leaves a dark rim
    // around it.
    layers.push_back({[](double x, double y) { return Radius(x, y) <= 7.0; }, ring});
    layers.push_back({[](double x, double y) { return Radius(x, y) <= 3.5; }, light});
    // The "N" on the ring above the north point: two stems and the diagonal.
    const Point topLeft{121.5, 7.5}, bottomLeft{121.5, 21.0}, topRight{134.5, 7.5}, bottomRight{134.5, 21.0};
    layers.push_back({[=](double x, double y) {
                          return NearSegment(x, y, bottomLeft, topLeft, 1.6) ||
                                 NearSegment(x, y, topLeft, bottomRight, 1.6) ||
                                 NearSegment(x, y, bottomRight, topRight, 1.6);
                      },
                      white});
    return layers;
}

} // namespace

namespace CompassArt {

Image32 Rose()
{
    const std::vector<Layer> layers = RoseLayers();
    Image32 image(kSide, kSide, Image32::Argb(0, 0, 0, 0));
    for (int py = 0; py < kSide; ++py) {
        for (int px = 0; px < kSide; ++px) {
            // Premultiplied sums over the samples.
            double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = px + (sx + 0.5) / kSamples;
                    const double y = py + (sy + 0.5) / kSamples;
                    double cr = 0.0, cg = 0.0, cb = 0.0, ca = 0.0;
                    for (const Layer& layer : layers) {
                        if (!layer.covers(x, y))
                            continue;
                        const double la = layer.color.a;
                        // Source-over blending: an opaque layer replaces what lies below, while a
                        // translucent one keeps a share of it.
                        cr = layer.color.r * la + cr * (1.0 - la);
                        cg = layer.color.g * la + cg * (1.0 - la);
                        cb = layer.color.b * la + cb * (1.0 - la);
                        ca = la + ca * (1.0 - la);
                    }
                    r += cr, g += cg, b += cb, a += ca;
                }
            }
            const double n = kSamples * kSamples;
            // Only alpha becomes an average here; r, g and b stay sums, so channel divides them by
            // n itself.
            a /= n;
            // An uncovered pixel stays transparent, and the division by a below never meets zero.
            if (a <= 0.0)
                continue;
            const auto channel = [&](double premultiplied) {
                // Dividing by alpha keeps edges from darkening: with 8 of 16 samples on the disc
                // alone, red is 0.388 / 0.4 = 0.97, stored as 247 with alpha 102.
                return static_cast<uint32_t>(std::lround(std::clamp(premultiplied / n / a, 0.0, 1.0) * 255.0));
            };
            image.At(static_cast<uint32_t>(px), static_cast<uint32_t>(py)) =
                Image32::Argb(static_cast<uint32_t>(std::lround(a * 255.0)), channel(r), channel(g), channel(b));
        }
    }
    return image;
}

} // namespace CompassArt
