/*
 * Turns a picture, or the triangles of a model, into a small opaque image in memory; nothing here
 * writes a file. A picture is shrunk or enlarged by area averaging and blended over the ground by
 * its alpha. A model takes a longer path: its parts, in the form Part records them, are measured
 * in view space to find a scale, then a shadow and the triangles are rasterised into a float
 * colour buffer with a depth buffer, and blocks of that buffer are averaged into the result. The
 * buffers are local to each call, so calls share no state.
 */
#pragma once

// The catalog previews our makers write beside their items ("preview/preview_<title>.bmp", 112 x 112): a picture
// scaled into the square over a pale ground, and a model's parts painted with their textures and colours, lit from
// the upper left, seen from the front right and a little above, over the same ground with a soft shadow under
// them. Everything is plain arithmetic on the triangles, so every run paints the same pixels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/text/TextUtils.h"
#include "utilities/MakerKit.h"

namespace maker {

constexpr uint32_t kPreviewSide = 112;

// The previews' ground: a pale grey-green, a little darker toward the bottom.
inline uint32_t PreviewGround(uint32_t y, uint32_t side)
{
    // Dividing by side makes the gradient independent of resolution, so the model painter's larger
    // canvas gets the same ground as a finished preview. Halfway down, k is 0.96 and the colour is
    // (226, 228, 222), as Pack cuts fractions off.
    const float k = 1.0f - 0.08f * static_cast<float>(y) / static_cast<float>(side);
    return Pack(236 * k, 238 * k, 232 * k);
}

// The picture made smaller to width x height by averaging the source pixels each target pixel covers, each weighed
// by its alpha; the result keeps the mean alpha.
inline Image32 ScaledDown(const Image32& source, uint32_t width, uint32_t height)
{
    // Neither source side may be 0: the loops below read at least one source pixel for each target
    // pixel.
    Image32 out(width, height, 0);
    const uint64_t w = source.Width(), h = source.Height();
    for (uint32_t ty = 0; ty < height; ++ty) {
        // The max keeps at least one source row in range when enlarging. With h = 50 and height =
        // 112, row 1 gives top = 0 and an end of 100 / 112 = 0, raised to 1, so source rows are
        // simply repeated.
        const uint64_t top = ty * h / height, bottom = std::max(top + 1, (ty + 1) * h / height);
        for (uint32_t tx = 0; tx < width; ++tx) {
            const uint64_t left = tx * w / width, right = std::max(left + 1, (tx + 1) * w / width);
            uint64_t sum[3] = {}, alpha = 0;
            for (uint64_t sy = top; sy < bottom; ++sy)
                for (uint64_t sx = left; sx < right; ++sx) {
                    const uint32_t argb = source.At(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
                    const uint32_t a = argb >> 24;
                    alpha += a;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += a * ((argb >> (8 * c)) & 0xFFu);
                }
            // Alpha is averaged over the pixel count but colour over the alpha sum, so clear
            // pixels don't darken edges. One opaque red and one clear black pixel give alpha (255
            // + 1) / 2 = 128 with red still 255.
            const uint64_t n = (bottom - top) * (right - left);
            uint32_t argb = static_cast<uint32_t>((alpha + n / 2) / n) << 24;
            // With no alpha at all the loop is skipped, which avoids dividing by zero and leaves
            // the pixel as 0.
            for (int c = 0; c < 3 && alpha > 0; ++c)
                argb |= static_cast<uint32_t>((sum[c] + alpha / 2) / alpha) << (8 * c);
            out.At(tx, ty) = argb;
        }
    }
    return out;
}

// A picture's preview: scaled so its larger side is 112 and centred, over the ground where it is transparent.
inline Image32 PicturePreview(const Image32& picture)
{
    // This is the divisor in fit, so the picture must not be empty.
    const uint32_t larger = std::max(picture.Width(), picture.Height());
    // Rounds to the nearest pixel and keeps at least 1, so a very thin picture doesn't vanish. A
    // 200 x 50 picture becomes 112 x 28, and a 1000 x 2 one 112 x 1. Smaller pictures are enlarged
    // to fill the square too.
    const auto fit = [larger](uint32_t side) {
        return std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{side} * kPreviewSide + larger / 2) / larger));
    };
    const Image32 scaled = ScaledDown(picture, fit(picture.Width()), fit(picture.Height()));
    Image32 out(kPreviewSide, kPreviewSide);
    const uint32_t x0 = (kPreviewSide - scaled.Width()) / 2, y0 = (kPreviewSide - scaled.Height()) / 2;
    for (uint32_t y = 0; y < kPreviewSide; ++y)
        for (uint32_t x = 0; x < kPreviewSide; ++x) {
            const uint32_t ground = PreviewGround(y, kPreviewSide);
            // Must come before the read below: x - x0 and y - y0 are unsigned and would wrap
            // around left of or above the scaled picture.
            if (x < x0 || y < y0 || x >= x0 + scaled.Width() || y >= y0 + scaled.Height()) {
                out.At(x, y) = ground;
                continue;
            }
            const uint32_t argb = scaled.At(x - x0, y - y0);
            const float a = static_cast<float>(argb >> 24) / 255.0f;
            float c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = Mix(static_cast<float>((ground >> (8 * k)) & 0xFFu),
                           static_cast<float>((argb >> (8 * k)) & 0xFFu), a);
            // The array follows the bit order of the packed colour, blue first, so it is handed
            // over reversed.
            out.At(x, y) = PackRounded(c[2], c[1], c[0]);
        }
    return out;
}

// The picture of a data name the parts use, or null (the part is then painted in its colour alone).
using PreviewTextures = std::function<const Image32*(const std::string& dataName)>;

namespace preview {

// A point in view space: x runs to the right, y runs up, and a larger depth is nearer to the
// viewer.
struct Seen
{
    float x, y, depth;
};

// The view: turned about the vertical axis, then tilted toward the viewer, who looks along -depth.
inline Seen Turned(const Vec3& p, float turn, float tilt)
{
    // Both steps are pure rotations about the origin, so lengths are kept and normals can go
    // through the same function as positions. With a positive tilt higher points come nearer: (0,
    // 1, 0) at 0.42 gets y = 0.91 and depth = 0.41.
    const float x = p.x * std::cos(turn) - p.z * std::sin(turn);
    const float z = p.x * std::sin(turn) + p.z * std::cos(turn);
    return Seen{x, p.y * std::cos(tilt) - z * std::sin(tilt), p.y * std::sin(tilt) + z * std::cos(tilt)};
}

// The texture's colour at (u, v), repeating, bilinear.
inline std::array<float, 3> Sample(const Image32& image, float u, float v)
{
    const float w = static_cast<float>(image.Width()), h = static_cast<float>(image.Height());
    // Texel centres lie at half steps, hence the 0.5. In a picture 4 wide, u = 0 gives x = -0.5,
    // so x0 = -1 and fx = 0.5: an even blend of columns 3 and 0, which keeps the repeat seamless.
    const float x = (u - std::floor(u)) * w - 0.5f, y = (v - std::floor(v)) * h - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // Adding the size after the first remainder brings negative indices into range, as C++ gives
    // -1 % 4 = -1.
    const auto at = [&](int i, int j) {
        const auto iw = static_cast<int>(image.Width()), ih = static_cast<int>(image.Height());
        return image.At(static_cast<uint32_t>((i % iw + iw) % iw), static_cast<uint32_t>((j % ih + ih) % ih));
    };
    std::array<float, 3> rgb{};
    const uint32_t c00 = at(x0, y0), c10 = at(x0 + 1, y0), c01 = at(x0, y0 + 1), c11 = at(x0 + 1, y0 + 1);
    for (int k = 0; k < 3; ++k) {
        // Shifts by 16, 8 and 0, so the result is in red, green, blue order; the texture's alpha
        // is not used.
        const auto ch = [k](uint32_t c) { return static_cast<float>((c >> (8 * (2 - k))) & 0xFFu); };
        rgb[static_cast<size_t>(k)] = Mix(Mix(ch(c00), ch(c10), fx), Mix(ch(c01), ch(c11), fx), fy);
    }
    return rgb;
}

} // namespace preview

// A model's preview from its parts ("fx_" marker parts left out), painted three times larger and averaged down.
inline Image32 PaintModelPreview(const std::vector<PaintedPart>& parts, const PreviewTextures& textures,
                                 float turn = -0.65f, float tilt = 0.42f)
{
    constexpr int kScale = 3;
    constexpr int kSide = static_cast<int>(kPreviewSide) * kScale;
    const auto shown = [](const PaintedPart& part) { return part.name.rfind("fx_", 0) != 0; };
    // Two sets of bounds: lo and hi in view space to fit the model on the canvas, ground and foot
    // in the model's own space to place the shadow. Marker parts must be skipped here as well as
    // when painting, or they would shrink and shift the model.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    float ground = 1e9f, footLo[2] = {1e9f, 1e9f}, footHi[2] = {-1e9f, -1e9f};
    for (const PaintedPart& part : parts) {
        if (!shown(part))
            continue;
        for (const MeshVertex& v : part.shape.vertices) {
            const preview::Seen q = preview::Turned(v.position, turn, tilt);
            lo[0] = std::min(lo[0], q.x);
            hi[0] = std::max(hi[0], q.x);
            lo[1] = std::min(lo[1], q.y);
            hi[1] = std::max(hi[1], q.y);
            ground = std::min(ground, v.position.y);
            footLo[0] = std::min(footLo[0], v.position.x);
            footHi[0] = std::max(footHi[0], v.position.x);
            footLo[1] = std::min(footLo[1], v.position.z);
            footHi[1] = std::max(footHi[1], v.position.z);
        }
    }
    // The floor of 1 keeps a tiny or flat model from dividing by zero or being blown up without
    // limit.
    const float span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1.0f});
    // Leaves 24 canvas pixels free on each side, 8 in the finished preview. A model spanning 48
    // units gets 288 / 48 = 6 canvas pixels per unit.
    const float scale = static_cast<float>(kSide - 16 * kScale) / span;
    const float cx = (lo[0] + hi[0]) * 0.5f, cy = (lo[1] + hi[1]) * 0.5f;
    // There is no perspective division, so depth, texture coordinates and normals can be
    // interpolated linearly across a triangle on the screen. Y is flipped because image rows run
    // downward.
    const auto toScreen = [&](const Vec3& world, float& x, float& y, float& depth) {
        const preview::Seen q = preview::Turned(world, turn, tilt);
        x = (q.x - cx) * scale + kSide * 0.5f;
        y = kSide * 0.5f - (q.y - cy) * scale;
        depth = q.depth;
    };
    // Held as red, green, blue floats, so shading isn't rounded or clamped until the final
    // averaging.
    std::vector<std::array<float, 3>> colour(static_cast<size_t>(kSide * kSide));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const uint32_t g = PreviewGround(static_cast<uint32_t>(y), static_cast<uint32_t>(kSide));
            colour[static_cast<size_t>(y * kSide + x)] = {static_cast<float>((g >> 16) & 0xFFu),
                                                          static_cast<float>((g >> 8) & 0xFFu),
                                                          static_cast<float>(g & 0xFFu)};
        }
    // Starts farther away than any model point, so the first triangle to reach a pixel wins.
    std::vector<float> depth(static_cast<size_t>(kSide * kSide), -1e30f);

    // Fills the screen triangle; shade(b0, b1, b2, pixel) paints a covered pixel.
    const auto fill = [&](const float(&px)[3], const float(&py)[3], const auto& shade) {
        // Twice the signed area. Dividing by it below makes the weights positive inside for either
        // winding, so back faces are filled too and the depth test hides them. Slivers are dropped
        // before that division.
        const float area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
        if (std::fabs(area) < 1e-6f)
            return;
        // The bounding box is clipped to the canvas, which keeps the index passed to shade within
        // the buffers.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({px[0], px[1], px[2]}))));
        const int x1 = std::min(kSide - 1, static_cast<int>(std::ceil(std::max({px[0], px[1], px[2]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({py[0], py[1], py[2]}))));
        const int y1 = std::min(kSide - 1, static_cast<int>(std::ceil(std::max({py[0], py[1], py[2]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float sx = static_cast<float>(x) + 0.5f, sy = static_cast<float>(y) + 0.5f;
                const float b0 = ((px[1] - sx) * (py[2] - sy) - (px[2] - sx) * (py[1] - sy)) / area;
                const float b1 = ((px[2] - sx) * (py[0] - sy) - (px[0] - sx) * (py[2] - sy)) / area;
                const float b2 = 1.0f - b0 - b1;
                if (b0 < 0.0f || b1 < 0.0f || b2 < 0.0f)
                    continue;
                shade(b0, b1, b2, static_cast<size_t>(y * kSide + x));
            }
    };

    // The shadow: a soft disc on the ground under the footprint, darkest at its middle.
    {
        constexpr int kRim = 48;
        const float mx = (footLo[0] + footHi[0]) * 0.5f, mz = (footLo[1] + footHi[1]) * 0.5f;
        // Slightly wider than the footprint so that a rim shows around it: 20 units across gives a
        // radius of 14.4 instead of 10.
        const float rx = (footHi[0] - footLo[0]) * 0.62f + 2.0f, rz = (footHi[1] - footLo[1]) * 0.62f + 2.0f;
        float ox, oy, od;
        toScreen(Vec3(mx, ground, mz), ox, oy, od);
        for (int i = 0; i < kRim; ++i) {
            float ax, ay, ad, bx, by, bd;
            const float a0 = 2.0f * kPi * static_cast<float>(i) / kRim,
                        a1 = 2.0f * kPi * static_cast<float>(i + 1) / kRim;
            toScreen(Vec3(mx + rx * std::cos(a0), ground, mz + rz * std::sin(a0)), ax, ay, ad);
            toScreen(Vec3(mx + rx * std::cos(a1), ground, mz + rz * std::sin(a1)), bx, by, bd);
            const float xs[3] = {ox, ax, bx}, ys[3] = {oy, ay, by};
            // b0 is 1 at the disc's centre and 0 at its rim, so the ground is scaled by 0.68 in
            // the middle, 0.92 halfway and 1 at the edge, with no visible border. No depth is
            // written, and the shadow has to come before the parts so that they cover it.
            fill(xs, ys, [&](float b0, float, float, size_t at) {
                const float k = 1.0f - 0.32f * b0 * b0;
                for (float& c : colour[at])
                    c *= k;
            });
        }
    }

    // Given in view space and compared with turned normals, so the light stays at the upper left
    // whatever the turn.
    const Vec3 light = Vec3(-0.45f, 0.75f, 0.5f).Normalized();
    for (const PaintedPart& part : parts) {
        if (!shown(part))
            continue;
        // Looked up once per part; the returned picture must stay alive until the part is painted.
        const Image32* texture = part.texture.empty() ? nullptr : textures(part.texture);
        const auto& vs = part.shape.vertices;
        const auto& is = part.shape.indices;
        // Comparing t + 2 ignores an incomplete last triple and copes with an empty list. Indices
        // are used unchecked, so each must be within the part's vertices.
        for (size_t t = 0; t + 2 < is.size(); t += 3) {
            const MeshVertex* v[3] = {&vs[is[t]], &vs[is[t + 1]], &vs[is[t + 2]]};
            float px[3], py[3], pd[3];
            Vec3 normals[3];
            for (int k = 0; k < 3; ++k) {
                toScreen(v[k]->position, px[k], py[k], pd[k]);
                const preview::Seen n = preview::Turned(v[k]->normal, turn, tilt);
                normals[k] = Vec3(n.x, n.y, n.depth);
            }
            fill(px, py, [&](float b0, float b1, float b2, size_t at) {
                const float z = b0 * pd[0] + b1 * pd[1] + b2 * pd[2];
                // At equal depth the part painted first stays, so the order of parts matters only
                // for surfaces that coincide.
                if (z <= depth[at])
                    return;
                depth[at] = z;
                Vec3 n = normals[0] * b0 + normals[1] * b1 + normals[2] * b2;
                // Interpolated normals can cancel out; such a pixel is lit as if it faced the
                // viewer instead of being divided by zero length.
                n = n.LengthSquared() > 1e-12f ? n.Normalized() : Vec3(0, 0, 1);
                // Ranges from 0.42 for surfaces turned away from the light to 1 for those facing
                // it.
                const float lit = 0.42f + 0.58f * std::max(0.0f, n.Dot(light));
                // An untextured part starts from this light grey, so a tint of 0.5 in full light
                // gives 100. Only the colour's r, g and b count; parts are painted opaque.
                std::array<float, 3> rgb{200.0f, 200.0f, 200.0f};
                if (texture)
                    rgb = preview::Sample(*texture, b0 * v[0]->u + b1 * v[1]->u + b2 * v[2]->u,
                                          b0 * v[0]->v + b1 * v[1]->v + b2 * v[2]->v);
                const float tint[3] = {part.color.r, part.color.g, part.color.b};
                for (int k = 0; k < 3; ++k)
                    colour[at][static_cast<size_t>(k)] = rgb[static_cast<size_t>(k)] * tint[k] * lit;
            });
        }
    }

    Image32 out(kPreviewSide, kPreviewSide);
    for (uint32_t y = 0; y < kPreviewSide; ++y)
        for (uint32_t x = 0; x < kPreviewSide; ++x) {
            float sum[3] = {};
            for (int j = 0; j < kScale; ++j)
                for (int i = 0; i < kScale; ++i) {
                    // Each preview pixel averages its own 3 x 3 block, which smooths the edges
                    // that fill leaves hard. Pixel (1, 0) reads columns 3 to 5 of rows 0 to 2.
                    const auto& c = colour[static_cast<size_t>((static_cast<int>(y) * kScale + j) * kSide +
                                                               static_cast<int>(x) * kScale + i)];
                    for (int k = 0; k < 3; ++k)
                        sum[k] += c[static_cast<size_t>(k)];
                }
            constexpr float kSamples = kScale * kScale;
            out.At(x, y) = PackRounded(sum[0] / kSamples, sum[1] / kSamples, sum[2] / kSamples);
        }
    return out;
}

} // namespace maker
