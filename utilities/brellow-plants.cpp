// brellow-plants: writes the plant, rock and landscape light catalogs into the data folder (the repository's "data"):
//   plant/, plant2/, tree/, shrub/   three plant models each (".ism"), a 112 x 112 preview of each
//                                    (preview/preview_<title>.bmp) and the folder's resource info (".inf": the
//                                    catalog categories, botanical name, planting zones, mature age in years and
//                                    mature height in inches)
//   plant/leaf_<rrggbb>.jpg, plant/color_<rrggbb>.jpg   the plants' foliage (one leaf picture tinted) and flat
//                                    colours, baked into textures since plants are lit by their vertices
//   tree/bark.jpg                    the bark the trunks share
//   plant/detail/plant_detail.jpg    the fine grain every plant shows up close
//   rock/model/rock2.ism, rock3.ism, rock4.ism   a rounded boulder, a flat slab and a standing stone, with
//                                    previews and their resource info (rock/model/model.inf)
//   rock/rock30.jpg, rock31.jpg, rock32.jpg      grey granite, banded sandstone and dark lichened basalt
//   rock/detail/rock_detail.jpg      the fine grain of rocks up close
//   light/Garden Light1.ism, Garden Light2.ism, Path Light1.ism   a lantern on a post, a bollard and a mushroom
//                                    path light, each with a glass part and a lamp marker "fx_garden_light_point",
//                                    with previews and their resource info (light/light.inf)
//   accessory/birdbath2.ism          a bird bath whose water is a part "fx_pool" with a ripple source "fx_rip", and
//                                    its preview (the accessory folder's resource info is brellow-models')
//   ui/plantzone_*.jpg               the hardiness-zone pictures of the five regions: labelled placeholders
//
//   brellow-plants DATA_FOLDER
//
// Plants are grown from code and a seed per plant: trunks and branches as tapered cylinders, crowns as clumps of
// noisy ellipsoids, needles as stacked cones, leaves as bent double-sided blades. Foliage parts are named "wind1_..."
// so they sway in the walkthrough's wind. Rocks are spheres pushed in and out by value noise and flattened where
// they meet the ground. Every file is read back through the engine's readers before it is written.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "platform/text/QtTextPainter.h"

#include <QGuiApplication>
#include "utilities/MakerKit.h"

namespace {

using namespace maker;

// Data names with backslashes, as the engine looks them up; main writes the same files through
// paths with forward slashes. bark.jpg and rock30.jpg are written by main before a model names
// them. stone.jpg is not made here, so it has to be in the data folder already.
constexpr const char* kBark = "data\\tree\\bark.jpg";
constexpr const char* kStoneTexture = "data\\accessory\\stone.jpg";
constexpr const char* kRockDefault = "data\\rock\\rock30.jpg";

// ---- Shapes of living things

// A noisy ellipsoid: a clump of foliage or a rock. Bumps are fixed per vertex of its latitude and longitude grid.
void Blob(Shape& shape, const Vec3& centre, const Vec3& radii, float bumpiness, uint32_t seed, int rings = 8,
          int sides = 12, float flattenBelow = -1e9f)
{
    // Indices count from the vertices already in the shape, so many blobs can share one part. They
    // are 16 bits wide, so a part has to stay below 65536 vertices; the maple's 18 clumps of 7 x
    // 11 vertices come to 1386.
    const auto base = static_cast<uint16_t>(shape.vertices.size());
    // Rows run from the top pole (j = 0, cosine 1) to the bottom one. A row has one column more
    // than it has sides: the last lies on the first but carries its own texture coordinate.
    for (int j = 0; j <= rings; ++j) {
        const float lat = kPi * static_cast<float>(j) / static_cast<float>(rings);
        for (int i = 0; i <= sides; ++i) {
            const float lon = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
            const Vec3 dir(std::sin(lat) * std::sin(lon), std::cos(lat), std::sin(lat) * std::cos(lon));
            // The column used for the bump. The last column takes column 0's value (i = 12 of 12
            // becomes 0), or the surface would crack along the seam, and a pole uses column 0
            // throughout so that its vertices stay one point.
            const uint32_t wrapped = static_cast<uint32_t>(j == 0 || j == rings ? 0 : i % sides);
            // For a Unit value from 0 to 1 the factor spans 1 - bumpiness to 1 + bumpiness: 0.22
            // gives 0.78 to 1.22 of the radius.
            const float bump = 1.0f + bumpiness * (Unit(wrapped, static_cast<uint32_t>(j), seed) - 0.5f) * 2.0f;
            Vec3 p = centre + Vec3(dir.x * radii.x, dir.y * radii.y, dir.z * radii.z) * bump;
            // The floor is a height in the shape's own coordinates, not measured from the centre.
            // The boxwood's body, centred at 17 with a radius of 17, could reach about 1.4 below
            // ground and is cut flat at 0. The default is too low to touch anything.
            p.y = std::max(p.y, flattenBelow);
            // The normal of the smooth ellipsoid, direction over radius on each axis, so the radii
            // must not be zero. Bumps and the flattened base do not change it, which keeps the
            // shading of a clump soft.
            const Vec3 n = Vec3(dir.x / radii.x, dir.y / radii.y, dir.z / radii.z).Normalized();
            shape.vertices.emplace_back(p, n, 2.0f * static_cast<float>(i) / static_cast<float>(sides),
                                        static_cast<float>(j) / static_cast<float>(rings));
        }
    }
    // The step from a vertex to the one below it; it has to match the sides + 1 columns written
    // above.
    const int row = sides + 1;
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < sides; ++i) {
            const auto a = static_cast<uint16_t>(base + j * row + i);
            const auto b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + row);
            const auto d = static_cast<uint16_t>(c + 1);
            // Two triangles to a cell, wound so that their cross product points outward. At the
            // poles one of the two collapses to no area, which PreviewOf skips.
            for (uint16_t k : {a, c, b, b, c, d})
                shape.indices.push_back(k);
        }
}

// A tapered limb from a to b (radii r0 at a, r1 at b), open at both ends.
void Limb(Shape& shape, const Vec3& a, const Vec3& b, float r0, float r1, int sides = 7)
{
    Vec3 axis = b - a;
    // The lower bound keeps the division below from failing when both ends coincide.
    const float length = std::max(axis.Length(), 0.01f);
    axis = axis * (1.0f / length);
    // Any direction not parallel to the limb will do for building the frame. An upright trunk has
    // axis.y = 1, and its cross product with the vertical would vanish, so steep limbs use the x
    // axis instead.
    const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    const Vec3 side = axis.Cross(helper).Normalized();
    const Vec3 up = side.Cross(axis).Normalized();
    // As in Blob, indices start after what the part already holds, so a trunk and its branches can
    // go into one shape.
    const auto base = static_cast<uint16_t>(shape.vertices.size());
    // Vertices come in pairs, the even one at a and the odd one at b; the index pattern below
    // relies on this order. The extra last pair closes the ring with u = 1 where the first has u =
    // 0.
    for (int i = 0; i <= sides; ++i) {
        const float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const Vec3 n = side * std::cos(t) + up * std::sin(t);
        const float u = static_cast<float>(i) / static_cast<float>(sides);
        shape.vertices.emplace_back(a + n * r0, n, u, 0.0f);
        // The texture repeats once per 24 units of length, whatever the limb's size: the spruce's
        // trunk of 228 units shows the bark 9.5 times. The normal is square to the axis and leaves
        // the taper out.
        shape.vertices.emplace_back(b + n * r1, n, u, length / 24.0f);
    }
    for (int i = 0; i < sides; ++i) {
        const auto k = static_cast<uint16_t>(base + 2 * i);
        for (uint16_t v : {k, static_cast<uint16_t>(k + 2), static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 1),
                           static_cast<uint16_t>(k + 2), static_cast<uint16_t>(k + 3)})
            shape.indices.push_back(v);
    }
}

// A leaf blade from the base along the heading (radians about the vertical), rising then bending over: a strip of
// quads, both faces.
void Blade(Shape& shape, const Vec3& base, float heading, float length, float width, float rise, float droop)
{
    // Five steps give six pairs of edge points and ten triangles on one face.
    constexpr int kSteps = 5;
    const Vec3 out(std::sin(heading), 0.0f, std::cos(heading));
    // The heading turned a quarter in the horizontal plane, so the blade is level from edge to
    // edge however it bends.
    const Vec3 across(out.z, 0.0f, -out.x);
    // The two faces have their own vertices because their normals are opposite. The second lists
    // its triangles the other way round, so that it faces down.
    for (int face = 0; face < 2; ++face) {
        const auto first = static_cast<uint16_t>(shape.vertices.size());
        for (int s = 0; s <= kSteps; ++s) {
            const float t = static_cast<float>(s) / kSteps;
            // Half the width follows a sine from 0.15 to 0.95 of a half turn: a hosta leaf 10 wide
            // has 2.27 on either side at the base, nearly 5 at 0.4 of its length and 0.78 at the
            // tip. Without the cap the sine would turn negative near the tip and the edges would
            // cross.
            const float w = width * std::sin(kPi * std::min(0.95f, 0.15f + t)) * 0.5f;
            // Height is rise * t - droop * t * t. A hosta leaf with rise 22 and droop 14 peaks at
            // about 8.6 near t = 0.79 and ends at 8. It bends over only if droop is more than half
            // of rise: the cattail's 60 and 6 climb all the way to 54.
            const Vec3 centre = base + out * (length * t) + Vec3(0, rise * t - droop * t * t, 0);
            const Vec3 n = face == 0 ? Vec3(-out.x * 0.3f, 1.0f, -out.z * 0.3f).Normalized()
                                     : Vec3(out.x * 0.3f, -1.0f, out.z * 0.3f).Normalized();
            shape.vertices.emplace_back(centre - across * w, n, 0.0f, t);
            shape.vertices.emplace_back(centre + across * w, n, 1.0f, t);
        }
        for (int s = 0; s < kSteps; ++s) {
            const auto k = static_cast<uint16_t>(first + 2 * s);
            if (face == 0)
                for (uint16_t v :
                     {k, static_cast<uint16_t>(k + 2), static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 1),
                      static_cast<uint16_t>(k + 2), static_cast<uint16_t>(k + 3)})
                    shape.indices.push_back(v);
            else
                for (uint16_t v :
                     {k, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 2), static_cast<uint16_t>(k + 1),
                      static_cast<uint16_t>(k + 3), static_cast<uint16_t>(k + 2)})
                    shape.indices.push_back(v);
        }
    }
}

// A flat disc facing up (a lily pad, a pool's water, a flower head), as a fan.
void Disc(Shape& shape, const Vec3& centre, float radius, int sides, float notch = 0.0f)
{
    // The centre vertex comes first; the triangles below count the rim from it.
    const auto c = static_cast<uint16_t>(shape.vertices.size());
    shape.vertices.emplace_back(centre, Vec3(0, 1, 0), 0.5f, 0.5f);
    // A notch above zero leaves out the first and last rim points, which opens a wedge of two
    // sectors: with 14 sides about 51 degrees are missing. Its size does not depend on the value
    // of notch.
    const int first = notch > 0.0f ? 1 : 0;
    for (int i = first; i <= sides - first; ++i) {
        // The notch is also added to the angle, so its value turns the disc and with it the
        // opening.
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides) + notch;
        const Vec3 d(std::sin(a), 0, std::cos(a));
        shape.vertices.emplace_back(centre + d * radius, Vec3(0, 1, 0), 0.5f + 0.5f * d.x, 0.5f + 0.5f * d.z);
    }
    // Rim points only, without the centre: 13 for a notched disc of 14 sides, which makes 12
    // triangles.
    const int count = static_cast<int>(shape.vertices.size()) - c - 1;
    for (int i = 0; i + 1 < count; ++i)
        for (int k : {0, i + 1, i + 2})
            shape.indices.push_back(static_cast<uint16_t>(c + k));
    if (notch <= 0.0f)
        for (int k : {0, count, 1})
            shape.indices.push_back(static_cast<uint16_t>(c + k));
}

// ---- Looks of parts

// What a part looks like, made into its material only when the model is written (a material loads its texture).
// Plants are lit by their vertices, which leaves out a material's colour: their colours are baked into textures of
// their own, a tinted copy of the leaves (kind 1) or a flat colour with a little grain (kind 2).
struct Look
{
    // The texture's data name; empty means the colour alone, without a picture.
    std::string file;
    Color4 color{1.0f, 1.0f, 1.0f, 1.0f};
    // 0 is a look used as it stands, for which main bakes nothing.
    int kind = 0;
    // Read only when main bakes the texture: factors on the leaf picture for kind 1, the colour
    // itself (0 to 1) for kind 2.
    std::array<float, 3> tint{1.0f, 1.0f, 1.0f};

    // The texture is needed at this point, so this may run only after main has written the baked
    // pictures and started the device. The cast tells the compiler which type of null the
    // constructor gets.
    Material Make() const
    {
        return file.empty() ? Material(color, static_cast<const char*>(nullptr), 0, 0)
                            : Material(color, file.c_str(), 0, 0);
    }
};

// The texture with the struct's defaults: white, and kind 0.
Look Tex(const char* file)
{
    return Look{file};
}

// Tints through the material colour, so it suits parts that are not lit by their vertices, such as
// the bird bath's basin. Foliage needs Leaf instead.
Look TintTex(const char* file, float r, float g, float b)
{
    return Look{file, Color4(r, g, b, 1.0f)};
}

Look Flat(float r, float g, float b)
{
    return Look{"", Color4(r, g, b, 1.0f)};
}

// Turns a colour into the six digits that name its baked file, so equal colours lead to the same
// file. Channels are clamped to 0 to 1 and rounded to the nearest byte: 0.5 becomes 128, written
// "80".
std::string Hex(float r, float g, float b)
{
    // Six digits and the closing zero fit; the clamp in byte keeps each channel at two digits.
    char text[8];
    auto byte = [](float v) { return static_cast<unsigned>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    std::snprintf(text, sizeof text, "%02x%02x%02x", byte(r), byte(g), byte(b));
    return text;
}

// The leaves tinted (each channel times the factor, up to double).
Look Leaf(float r, float g, float b)
{
    // The name holds half of each factor so that factors up to 2 stay apart instead of being
    // clamped at 1; the tint keeps the full values. The spruce's 0.62, 0.82, 1.25 give
    // leaf_4f699f.jpg. Tints that round to the same name share the picture baked first.
    return Look{"data\\plant\\leaf_" + Hex(r * 0.5f, g * 0.5f, b * 0.5f) + ".jpg", Color4(1, 1, 1, 1), 1, {r, g, b}};
}

// A flat colour.
Look Petal(float r, float g, float b)
{
    // Channels are plain colours from 0 to 1, so the name takes them without halving.
    return Look{"data\\plant\\color_" + Hex(r, g, b) + ".jpg", Color4(1, 1, 1, 1), 2, {r, g, b}};
}

// ---- A model as named parts, kept so its preview can be drawn from the same triangles

struct PartSpec
{
    // The name carries behaviour: "wind1_" marks what sways, and PreviewOf leaves out whatever
    // starts with "fx_".
    std::string name;
    Shape shape;
    Look material;
    // The part's colour in the preview (its texture's mean tone times its material colour).
    std::array<float, 3> tone{};
};

// The grow and build functions fill a design with triangles and looks only. EmitDesign then reads
// it twice, once through Build for the model and once through PreviewOf for the picture, so both
// show the same shape.
struct Design
{
    std::string root;
    // A deque, so the parts being filled stay where they are while more are added.
    std::deque<PartSpec> parts;

    // The part starts with an empty shape, which the caller fills through the returned reference;
    // several callers hold two or three of these at once. The tone runs from 0 to 255, unlike the
    // colours of a Look, which run from 0 to 1.
    PartSpec& Add(const std::string& name, const Look& material, std::array<float, 3> tone)
    {
        parts.push_back(PartSpec{name, Shape(), material, tone});
        return parts.back();
    }

    // Makes the materials as it goes, so the textures must be on disk and the registries created.
    // The design itself is left unchanged.
    void Build(Model& model) const
    {
        model.MakeEmpty();
        // The node is filled while this function still owns it. Handing it to the model comes
        // last, since the move leaves the pointer empty.
        auto node = std::make_unique<ModelNode>(root, &model);
        for (const PartSpec& part : parts)
            Part(model, *node, part.name.c_str(), part.shape, part.material.Make());
        model.SetRootNode(std::move(node));
    }
};

// A 112 x 112 picture of the design seen from the front and a little above, lit from the upper left, over a pale
// background: flat shaded triangles with a depth buffer. Marker parts ("fx_") are left out.
Image32 PreviewOf(const Design& design)
{
    constexpr int kSize = 112;
    // Radians: the design is turned about 29 degrees around the vertical, then tilted by about 17.
    constexpr float kTurn = 0.5f;
    constexpr float kTilt = 0.3f;
    // Gives the point as seen by the viewer: x to the right, y up, and a depth that grows towards
    // the viewer. There is no perspective.
    auto view = [](const Vec3& p) {
        const float x = p.x * std::cos(kTurn) - p.z * std::sin(kTurn);
        const float z = p.x * std::sin(kTurn) + p.z * std::cos(kTurn);
        const float y = p.y * std::cos(kTilt) - z * std::sin(kTilt);
        const float depth = p.y * std::sin(kTilt) + z * std::cos(kTilt);
        return Vec3(x, y, depth);
    };
    // Starts inside out so that the first vertex sets both ends. A design with marker parts alone
    // leaves it so; the span then falls back to 1 and the picture is plain background.
    float lo[2] = {1e9f, 1e9f};
    float hi[2] = {-1e9f, -1e9f};
    for (const PartSpec& part : design.parts) {
        // True if the name starts with "fx_". The same test guards the drawing loop, and the two
        // must agree or the framing would allow for parts that are not drawn.
        if (part.name.rfind("fx_", 0) == 0)
            continue;
        for (const MeshVertex& v : part.shape.vertices) {
            const Vec3 q = view(v.position);
            lo[0] = std::min(lo[0], q.x);
            hi[0] = std::max(hi[0], q.x);
            lo[1] = std::min(lo[1], q.y);
            hi[1] = std::max(hi[1], q.y);
        }
    }
    // The longer side decides, so proportions are kept. The floor of 1 prevents a division by zero
    // or a huge enlargement of a tiny design.
    const float span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1.0f});
    // Leaves 6 pixels free on either side: a span of 200 units is drawn at half scale, 100 pixels
    // long.
    const float scale = (kSize - 12) / span;
    const float cx = (lo[0] + hi[0]) * 0.5f;
    const float cy = (lo[1] + hi[1]) * 0.5f;
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float k = 1.0f - 0.08f * static_cast<float>(y) / kSize;
            image.At(x, y) = Pack(236 * k, 238 * k, 232 * k);
        }
    // Depth of the nearest surface so far at each pixel. Larger is nearer, so it starts far behind
    // everything.
    std::vector<float> depth(static_cast<size_t>(kSize * kSize), -1e9f);
    // The light is fixed in the model's own space, which is why normals below are taken from the
    // unturned positions.
    const Vec3 light = Vec3(-0.5f, 0.8f, 0.4f).Normalized();
    for (const PartSpec& part : design.parts) {
        if (part.name.rfind("fx_", 0) == 0)
            continue;
        const auto& vs = part.shape.vertices;
        const auto& is = part.shape.indices;
        for (size_t t = 0; t + 2 < is.size(); t += 3) {
            const Vec3 w0 = vs[is[t]].position, w1 = vs[is[t + 1]].position, w2 = vs[is[t + 2]].position;
            Vec3 n = (w1 - w0).Cross(w2 - w0);
            // Triangles without area, such as those at a blob's poles, have no normal to scale.
            if (n.LengthSquared() < 1e-12f)
                continue;
            n = n.Normalized();
            // The absolute value lights both sides alike, so the order of a triangle's corners
            // does not matter here. Brightness runs from 0.45 for an edge-on surface to 1 for one
            // facing the light.
            const float lit = 0.45f + 0.55f * std::fabs(n.Dot(light));
            Vec3 p[3] = {view(w0), view(w1), view(w2)};
            for (Vec3& q : p) {
                q.x = (q.x - cx) * scale + kSize * 0.5f;
                // Picture rows count downward while heights count upward, hence the minus.
                q.y = kSize * 0.5f - (q.y - cy) * scale;
            }
            // Only pixels inside the triangle's bounding box, cut to the picture, are tested.
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
            const int x1 = std::min(kSize - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
            const int y1 = std::min(kSize - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
            // Twice the triangle's area on the picture, with a sign that depends on its winding.
            const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
            // A triangle seen exactly from the side covers no pixel, and its area is the divisor
            // below.
            if (std::fabs(area) < 1e-6f)
                continue;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float px = static_cast<float>(x) + 0.5f;
                    const float py = static_cast<float>(y) + 0.5f;
                    // Weights of the three corners at the pixel's centre. Dividing by the signed
                    // area makes them positive inside for either winding, and they add up to 1.
                    const float b0 = ((p[1].x - px) * (p[2].y - py) - (p[2].x - px) * (p[1].y - py)) / area;
                    const float b1 = ((p[2].x - px) * (p[0].y - py) - (p[0].x - px) * (p[2].y - py)) / area;
                    const float b2 = 1.0f - b0 - b1;
                    if (b0 < 0.0f || b1 < 0.0f || b2 < 0.0f)
                        continue;
                    // Without perspective, depth varies evenly over a triangle, so plain blending
                    // of the corners is exact.
                    const float z = b0 * p[0].z + b1 * p[1].z + b2 * p[2].z;
                    float& kept = depth[static_cast<size_t>(y * kSize + x)];
                    // On a tie the surface drawn first stays, as with the two faces of a blade,
                    // which share their positions.
                    if (z <= kept)
                        continue;
                    kept = z;
                    const float grain = 0.92f + 0.08f * Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 9);
                    const float k = lit * grain;
                    image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) =
                        Pack(part.tone[0] * k, part.tone[1] * k, part.tone[2] * k);
                }
        }
    }
    return image;
}

// ---- Plants

struct PlantSpec
{
    // Must be one of the four folders listed in main. The model would still be written to any
    // other, but no resource info would mention it.
    const char* folder;
    // Also the file name of the model and its preview, so it has to be unique within its folder.
    const char* title;
    const char* categories;
    const char* botanical;
    const char* zones;
    int matureAge;    // years
    // Goes into the resource info only; the grown model is not scaled to it.
    int matureHeight; // inches
    // Fills an empty design. The same seed gives the same plant, so a new seed changes a plant
    // that is already in the catalog.
    void (*grow)(Design&, uint32_t);
    uint32_t seed;
};

// The base colour of BarkTexture; change the two together or previews drift from the models.
constexpr std::array<float, 3> kBarkTone{118, 92, 70};

// Takes the same three factors as the part's Leaf call. The red maple's 1.9, 0.5, 0.5 give about
// (182, 70, 35).
std::array<float, 3> LeafTone(float r, float g, float b)
{
    // The leaf texture's mean tone is about (96, 140, 70); the material colour multiplies it.
    return {96.0f * r, 140.0f * g, 70.0f * b};
}

// The trunk ends at 228, inside the last small cone, which spans 222 to 240 and forms the tip.
void GrowSpruce(Design& d, uint32_t seed)
{
    d.root = "spruce";
    Limb(d.Add("trunk", Tex(kBark), kBarkTone).shape, Vec3(0, 0, 0), Vec3(0, 228, 0), 7.0f, 1.0f, 8);
    Shape& needles = d.Add("wind1_needles", Leaf(0.62f, 0.82f, 1.25f), LeafTone(0.62f, 0.82f, 1.25f)).shape;
    // Tiers of drooping cones, widest at the bottom.
    for (int tier = 0; tier < 9; ++tier) {
        const float t = static_cast<float>(tier) / 8.0f;
        // Tiers start 23.75 apart, from 30 up to 220. The lowest is 34 high and so reaches over
        // the foot of the next, which hides the trunk between them.
        const float y = 30.0f + 190.0f * t;
        const float radius = 64.0f * (1.0f - t) + 8.0f;
        // Varies the lower radius by up to a tenth either way, so that the outline is not a
        // perfect cone.
        const float jitter = 0.9f + 0.2f * Unit(static_cast<uint32_t>(tier), 1, seed);
        needles.Cylinder(Vec3(0, y, 0), radius * jitter, radius * 0.25f, 34.0f - 12.0f * t, 14, 18.0f);
    }
    needles.Cylinder(Vec3(0, 222, 0), 8.0f, 0.5f, 18.0f, 8, 18.0f);
}

// Grows either a tree or a bush. With a trunk above zero the crown sits on it and branches leave
// its upper end; with zero the stems rise from the ground. The size is the crown's rough extent,
// and it also sets how thick the wood is.
void Shrubby(Design& d, uint32_t seed, const Vec3& size, const Look& leaves, std::array<float, 3> tone, int clumps,
             float trunk)
{
    // Both references are used in turns below, after a second part was added, which works because
    // the design keeps its parts in a deque.
    Shape& wood = d.Add("stems", Tex(kBark), kBarkTone).shape;
    Shape& crown = d.Add("wind1_foliage", leaves, tone).shape;
    if (trunk > 0.0f)
        Limb(wood, Vec3(0, 0, 0), Vec3(0, trunk + size.y * 0.3f, 0), size.x * 0.06f, size.x * 0.03f, 8);
    for (int i = 0; i < clumps; ++i) {
        const float a = 2.0f * kPi * Unit(static_cast<uint32_t>(i), 1, seed);
        // The square root spreads the clumps evenly over the crown's area; without it they would
        // crowd around the middle.
        const float r = std::sqrt(Unit(static_cast<uint32_t>(i), 2, seed));
        const float h = Unit(static_cast<uint32_t>(i), 3, seed);
        // Outer clumps sit lower, by up to 30 percent, which rounds the crown. In the maple (trunk
        // 80, size 150) the highest possible centre is 200 in the middle and 164 at the rim.
        const Vec3 at(std::sin(a) * r * size.x * 0.5f, trunk + size.y * (0.35f + 0.45f * h) * (1.0f - 0.3f * r),
                      std::cos(a) * r * size.z * 0.5f);
        // The clump's radius as a share of the crown, 0.35 to 0.55, large enough for neighbours to
        // merge.
        const float s = 0.35f + 0.2f * Unit(static_cast<uint32_t>(i), 4, seed);
        Blob(crown, at, Vec3(size.x * s, size.y * s * 0.8f, size.z * s), 0.22f, seed + static_cast<uint32_t>(i), 6, 10);
        // Wood for every second clump of a tree, starting just below the trunk's top, or for every
        // third clump of a bush, where a stem starts at a fifth of the clump's distance from the
        // middle.
        if (trunk > 0.0f && i % 2 == 0)
            Limb(wood, Vec3(0, trunk * 0.9f, 0), at, size.x * 0.03f, size.x * 0.012f, 5);
        else if (trunk <= 0.0f && i % 3 == 0)
            Limb(wood, Vec3(at.x * 0.2f, 0, at.z * 0.2f), at, 1.2f, 0.6f, 5);
    }
}

void GrowMaple(Design& d, uint32_t seed)
{
    d.root = "maple";
    Shrubby(d, seed, Vec3(150, 150, 150), Leaf(1.9f, 0.5f, 0.5f), LeafTone(1.9f, 0.5f, 0.5f), 18, 80.0f);
}

void GrowBirch(Design& d, uint32_t seed)
{
    d.root = "birch";
    // A flat pale colour stands in for the shared bark, so the tone is given here instead of
    // kBarkTone.
    PartSpec& bark = d.Add("trunk", Petal(0.92f, 0.9f, 0.86f), {224, 220, 210});
    Limb(bark.shape, Vec3(0, 0, 0), Vec3(4, 200, -3), 5.0f, 1.5f, 8);
    // Fourteen thin rings around the trunk from height 12 to 181. Their centres follow its lean
    // (0.02 * 200 = 4 and -0.015 * 200 = -3), and their radius stays slightly above the trunk's
    // own, so they must change along with the Limb call.
    for (int i = 0; i < 14; ++i) {
        const float y = 12.0f + 13.0f * static_cast<float>(i);
        bark.shape.Cylinder(Vec3(0.02f * y, y, -0.015f * y), 5.2f - 0.018f * y, 5.2f - 0.018f * y, 1.0f, 8);
    }
    Shape& crown = d.Add("wind1_foliage", Leaf(1.1f, 1.1f, 0.7f), LeafTone(1.1f, 1.1f, 0.7f)).shape;
    for (int i = 0; i < 14; ++i) {
        const float h = Unit(static_cast<uint32_t>(i), 3, seed);
        const float a = 2.0f * kPi * Unit(static_cast<uint32_t>(i), 1, seed);
        // The offset from the middle shrinks to nothing at the top, giving a narrow crown between
        // 110 and 220.
        const Vec3 at(std::sin(a) * 26.0f * (1.0f - h), 110.0f + 110.0f * h, std::cos(a) * 26.0f * (1.0f - h));
        Blob(crown, at, Vec3(28, 34, 28), 0.25f, seed + static_cast<uint32_t>(i), 6, 10);
    }
}

void GrowBoxwood(Design& d, uint32_t seed)
{
    d.root = "boxwood";
    // Named without "wind1_", so the clipped bush stands still in the wind.
    Shape& crown = d.Add("foliage", Leaf(0.7f, 0.85f, 0.7f), LeafTone(0.7f, 0.85f, 0.7f)).shape;
    Blob(crown, Vec3(0, 17, 0), Vec3(22, 17, 22), 0.08f, seed, 10, 16, 0.0f);
    // Six smaller clumps, 60 degrees apart, break up the smooth body. The extra 1 in their seeds
    // keeps the first from repeating the body's bumps.
    for (int i = 0; i < 6; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 6.0f;
        Blob(crown, Vec3(std::sin(a) * 12.0f, 20, std::cos(a) * 12.0f), Vec3(11, 10, 11), 0.2f,
             seed + static_cast<uint32_t>(i) + 1, 5, 8, 0.0f);
    }
}

void GrowLilac(Design& d, uint32_t seed)
{
    d.root = "lilac";
    // A trunk of 0 selects the bush form of Shrubby.
    Shrubby(d, seed, Vec3(90, 96, 90), Leaf(0.9f, 1.0f, 0.8f), LeafTone(0.9f, 1.0f, 0.8f), 14, 0.0f);
    Shape& flowers = d.Add("wind1_flowers", Petal(0.72f, 0.52f, 0.86f), {184, 133, 220}).shape;
    for (int i = 0; i < 12; ++i) {
        // Columns 5 to 7 of the noise are used because Shrubby has drawn 1 to 4 with the same
        // seed; reusing those would tie the flowers to the clumps.
        const float a = 2.0f * kPi * Unit(static_cast<uint32_t>(i), 5, seed);
        const float r = 20.0f + 18.0f * Unit(static_cast<uint32_t>(i), 6, seed);
        const float y = 55.0f + 35.0f * Unit(static_cast<uint32_t>(i), 7, seed);
        flowers.Cylinder(Vec3(std::sin(a) * r, y, std::cos(a) * r), 5.0f, 0.8f, 14.0f, 6, 12.0f);
    }
}

void GrowJuniper(Design& d, uint32_t seed)
{
    d.root = "juniper";
    Shape& crown = d.Add("foliage", Leaf(0.55f, 0.8f, 1.1f), LeafTone(0.55f, 0.8f, 1.1f)).shape;
    for (int i = 0; i < 16; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 16.0f + Unit(static_cast<uint32_t>(i), 1, seed);
        const float r = 14.0f + 26.0f * Unit(static_cast<uint32_t>(i), 2, seed);
        // Centres are at height 7 with a radius of 8, so the undersides reach below ground and are
        // flattened at 0.
        Blob(crown, Vec3(std::sin(a) * r, 7, std::cos(a) * r), Vec3(18, 8, 12), 0.2f, seed + static_cast<uint32_t>(i),
             5, 8, 0.0f);
    }
}

void LeafyClump(Shape& leaves, uint32_t seed, int count, float length, float width, float rise, float droop)
{
    // One leaf to a sector, at a random place within it: 14 leaves have sectors of about 26
    // degrees. The clump looks irregular but has no wide gaps.
    for (int i = 0; i < count; ++i) {
        const float heading =
            2.0f * kPi * (static_cast<float>(i) + Unit(static_cast<uint32_t>(i), 1, seed)) / static_cast<float>(count);
        // One factor from 0.75 to 1.25 for length, width, rise and droop, so a leaf changes size
        // but not shape.
        const float k = 0.75f + 0.5f * Unit(static_cast<uint32_t>(i), 2, seed);
        Blade(leaves, Vec3(0, 0.5f, 0), heading, length * k, width * k, rise * k, droop * k);
    }
}

void GrowHosta(Design& d, uint32_t seed)
{
    d.root = "hosta";
    Shape& leaves = d.Add("wind1_leaves", Leaf(0.75f, 1.05f, 1.2f), LeafTone(0.75f, 1.05f, 1.2f)).shape;
    LeafyClump(leaves, seed, 14, 20.0f, 10.0f, 22.0f, 14.0f);
    // A second, shorter ring fills the middle; its own seed keeps it from lining up with the
    // first.
    LeafyClump(leaves, seed + 1, 8, 12.0f, 8.0f, 20.0f, 8.0f);
}

void GrowDaylily(Design& d, uint32_t seed)
{
    d.root = "daylily";
    Shape& leaves = d.Add("wind1_leaves", Leaf(0.9f, 1.05f, 0.8f), LeafTone(0.9f, 1.05f, 0.8f)).shape;
    LeafyClump(leaves, seed, 18, 22.0f, 2.6f, 30.0f, 18.0f);
    Shape& stalks = d.Add("wind1_stalks", Petal(0.35f, 0.5f, 0.22f), {89, 128, 56}).shape;
    Shape& flowers = d.Add("wind1_flowers", Petal(0.95f, 0.52f, 0.15f), {242, 133, 38}).shape;
    for (int i = 0; i < 5; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 5.0f;
        const Vec3 top(std::sin(a) * 6.0f, 30.0f + 4.0f * Unit(static_cast<uint32_t>(i), 3, seed), std::cos(a) * 6.0f);
        Limb(stalks, Vec3(0, 0, 0), top, 0.4f, 0.3f, 4);
        // Starts at the stalk's tip and widens from 0.6 to 3.2, which makes an open trumpet.
        flowers.Cylinder(top, 0.6f, 3.2f, 3.0f, 6, 6.0f);
    }
}

void GrowMarigold(Design& d, uint32_t seed)
{
    d.root = "marigold";
    Shape& leaves = d.Add("leaves", Leaf(0.8f, 0.95f, 0.7f), LeafTone(0.8f, 0.95f, 0.7f)).shape;
    Blob(leaves, Vec3(0, 5, 0), Vec3(7, 5, 7), 0.3f, seed, 6, 10, 0.0f);
    Shape& flowers = d.Add("wind1_flowers", Petal(0.98f, 0.62f, 0.08f), {250, 158, 20}).shape;
    for (int i = 0; i < 6; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 6.0f + Unit(static_cast<uint32_t>(i), 1, seed);
        // The first flower sits in the middle at height 10.5, the other five around it at 9.15.
        const float r = i == 0 ? 0.0f : 4.5f;
        Blob(flowers, Vec3(std::sin(a) * r, 10.5f - 0.3f * r, std::cos(a) * r), Vec3(2.4f, 1.6f, 2.4f), 0.3f,
             seed + static_cast<uint32_t>(i), 4, 8);
    }
}

void GrowWaterLily(Design& d, uint32_t seed)
{
    d.root = "waterlily";
    Shape& pads = d.Add("pads", Leaf(0.75f, 0.95f, 0.7f), LeafTone(0.75f, 0.95f, 0.7f)).shape;
    for (int i = 0; i < 7; ++i) {
        const float a = 2.0f * kPi * Unit(static_cast<uint32_t>(i), 1, seed);
        const float r = 6.0f + 10.0f * Unit(static_cast<uint32_t>(i), 2, seed);
        // Each pad lies 0.05 above the one before, so that overlapping pads do not share a plane.
        // The last argument is at least 0.35, so it opens the notch and turns it by a random
        // angle.
        Disc(pads, Vec3(std::sin(a) * r, 0.3f + 0.05f * static_cast<float>(i), std::cos(a) * r),
             4.0f + 2.0f * Unit(static_cast<uint32_t>(i), 3, seed), 14, 0.35f + a);
    }
    Shape& flower = d.Add("flower", Petal(0.98f, 0.8f, 0.86f), {250, 204, 220}).shape;
    for (int i = 0; i < 10; ++i)
        Blade(flower, Vec3(2, 0.6f, 1), 2.0f * kPi * static_cast<float>(i) / 10.0f, 3.5f, 1.8f, 3.0f, 0.5f);
    Shape& heart = d.Add("heart", Petal(0.98f, 0.85f, 0.2f), {250, 217, 51}).shape;
    Blob(heart, Vec3(2, 1.6f, 1), Vec3(0.9f, 0.6f, 0.9f), 0.1f, seed, 4, 8);
}

void GrowCattail(Design& d, uint32_t seed)
{
    d.root = "cattail";
    Shape& leaves = d.Add("wind1_leaves", Leaf(0.9f, 1.0f, 0.6f), LeafTone(0.9f, 1.0f, 0.6f)).shape;
    LeafyClump(leaves, seed, 12, 10.0f, 1.6f, 60.0f, 6.0f);
    Shape& stalks = d.Add("wind1_stalks", Petal(0.45f, 0.52f, 0.25f), {115, 133, 64}).shape;
    Shape& heads = d.Add("wind1_heads", Petal(0.42f, 0.27f, 0.15f), {107, 69, 38}).shape;
    for (int i = 0; i < 4; ++i) {
        // The 0.3 turns the whole group by 27 degrees.
        const float a = 2.0f * kPi * (static_cast<float>(i) + 0.3f) / 4.0f;
        const float h = 58.0f + 10.0f * Unit(static_cast<uint32_t>(i), 4, seed);
        const Vec3 top(std::sin(a) * 3.0f, h, std::cos(a) * 3.0f);
        Limb(stalks, Vec3(0, 0, 0), top, 0.5f, 0.3f, 4);
        // The head begins 12 below the stalk's end and is 9 high, so 3 units of stalk show above
        // it. It stands upright while the stalk leans, but over that stretch the stalk is only
        // about 0.6 off centre, within the radius of 1.2.
        heads.Cylinder(top - Vec3(0, 12, 0), 1.2f, 1.2f, 9.0f, 8, 8.0f);
    }
}

void GrowIris(Design& d, uint32_t seed)
{
    d.root = "iris";
    Shape& leaves = d.Add("wind1_leaves", Leaf(0.7f, 0.95f, 1.0f), LeafTone(0.7f, 0.95f, 1.0f)).shape;
    LeafyClump(leaves, seed, 10, 6.0f, 2.4f, 34.0f, 3.0f);
    Shape& flowers = d.Add("wind1_flowers", Petal(0.98f, 0.85f, 0.12f), {250, 217, 31}).shape;
    Shape& stalks = d.Add("wind1_stalks", Petal(0.38f, 0.55f, 0.3f), {97, 140, 77}).shape;
    for (int i = 0; i < 3; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 3.0f;
        const Vec3 top(std::sin(a) * 3.0f, 36.0f + 3.0f * Unit(static_cast<uint32_t>(i), 5, seed), std::cos(a) * 3.0f);
        Limb(stalks, Vec3(0, 0, 0), top, 0.4f, 0.3f, 4);
        // Three petals 120 degrees apart. Droop 3 against rise 1.5 puts their tips 1.5 below the
        // stalk's end, so they hang.
        for (int p = 0; p < 3; ++p)
            Blade(flowers, top, a + 2.0f * kPi * static_cast<float>(p) / 3.0f, 3.5f, 2.4f, 1.5f, 3.0f);
    }
}

// The order counts: main grows plants[i] from row i and writes the resource info lines in this
// sequence.
const PlantSpec kPlants[] = {
    {"tree", "Blue Colorado Spruce", "Trees", "Picea pungens 'Glauca'", "2,3,4,5,6,7", 40, 600, GrowSpruce, 101},
    {"tree", "Red Maple", "Trees", "Acer rubrum", "3,4,5,6,7,8,9", 30, 540, GrowMaple, 102},
    {"tree", "Paper Birch", "Trees", "Betula papyrifera", "2,3,4,5,6,7", 25, 480, GrowBirch, 103},
    {"shrub", "Boxwood", "Shrubs", "Buxus sempervirens", "5,6,7,8", 10, 48, GrowBoxwood, 201},
    {"shrub", "Lilac", "Shrubs", "Syringa vulgaris", "3,4,5,6,7", 12, 144, GrowLilac, 202},
    {"shrub", "Creeping Juniper", "Shrubs", "Juniperus horizontalis", "3,4,5,6,7,8,9", 8, 18, GrowJuniper, 203},
    {"plant", "Hosta", "Perennials", "Hosta sieboldiana", "3,4,5,6,7,8,9", 4, 30, GrowHosta, 301},
    {"plant", "Daylily", "Perennials", "Hemerocallis fulva", "3,4,5,6,7,8,9,10", 3, 36, GrowDaylily, 302},
    {"plant", "Marigold", "Annuals", "Tagetes erecta", "1,2,3,4,5,6,7,8,9,10,11", 1, 14, GrowMarigold, 303},
    {"plant2", "Water Lily", "Water Garden", "Nymphaea odorata", "3,4,5,6,7,8,9,10,11", 3, 4, GrowWaterLily, 401},
    {"plant2", "Cattail", "Water Garden", "Typha latifolia", "3,4,5,6,7,8,9,10", 3, 72, GrowCattail, 402},
    {"plant2", "Yellow Flag Iris", "Water Garden,Perennials", "Iris pseudacorus", "4,5,6,7,8,9", 3, 42, GrowIris, 403},
};

// ---- Rocks

struct RockSpec
{
    const char* title;
    // Half the extent on each axis before bumps and before the base is cut off.
    Vec3 radii;
    float bumpiness;
    uint32_t seed;
};

const RockSpec kRocks[] = {
    {"rock2", Vec3(16, 10, 13), 0.18f, 501},
    {"rock3", Vec3(24, 6, 16), 0.14f, 502},
    {"rock4", Vec3(9, 22, 8), 0.16f, 503},
};

// Value noise in three dimensions over a lattice of the given spacing, for rock surfaces without seams.
float Noise3(const Vec3& p, float spacing, uint32_t seed)
{
    const float x = p.x / spacing, y = p.y / spacing, z = p.z / spacing;
    // Floor rather than a plain cast, so negative positions fall in the right cell: -0.3 belongs
    // to cell -1 with a fraction of 0.7.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y)),
              z0 = static_cast<int>(std::floor(z));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0), fz = z - static_cast<float>(z0);
    // The offset of 1000 keeps the small negative cells used here from wrapping in the first
    // coordinate. The second and third are folded into one number, since Unit takes only two and a
    // seed.
    auto at = [&](int i, int j, int k) {
        return Unit(static_cast<uint32_t>(i + 1000), static_cast<uint32_t>(j + 1000) * 7919u + static_cast<uint32_t>(k),
                    seed);
    };
    // Eases the blend so that its slope is zero at both ends of a cell; straight blending would
    // show the lattice as creases.
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    float value = 0.0f;
    // The bits of c pick one of the cell's eight corners: c = 5 is i = 1, j = 0, k = 1. The eight
    // weights add up to 1, so the result stays between the corner values.
    for (int c = 0; c < 8; ++c) {
        const int i = c & 1, j = (c >> 1) & 1, k = (c >> 2) & 1;
        const float w = (i ? s(fx) : 1 - s(fx)) * (j ? s(fy) : 1 - s(fy)) * (k ? s(fz) : 1 - s(fz));
        value += w * at(x0 + i, y0 + j, z0 + k);
    }
    return value;
}

void BuildRockDesign(Design& d, const RockSpec& spec)
{
    d.root = "rock";
    Shape& rock = d.Add("rock", Tex(kRockDefault), {150, 148, 142}).shape;
    constexpr int kRings = 14, kSides = 22;
    for (int j = 0; j <= kRings; ++j) {
        const float lat = kPi * static_cast<float>(j) / kRings;
        for (int i = 0; i <= kSides; ++i) {
            // The last column is given the angle of the first, so their positions match exactly
            // and the seam stays closed.
            const float lon = 2.0f * kPi * static_cast<float>(i % kSides) / kSides;
            const Vec3 dir(std::sin(lat) * std::sin(lon), std::cos(lat), std::sin(lat) * std::cos(lon));
            // Noise is read by direction, on a sphere of radius 10, so it has no seam and no pinch
            // at the poles. The coarse layer counts four times as much as the fine one. With noise
            // from 0 to 1, rock2's bumpiness of 0.18 moves the surface by at most 22.5 percent.
            const float bump = 1.0f + spec.bumpiness * ((Noise3(dir * 10.0f, 4.0f, spec.seed) - 0.5f) * 2.0f +
                                                        0.5f * (Noise3(dir * 10.0f, 1.5f, spec.seed + 1) - 0.5f));
            // With rock2's height radius of 10, the next step holds points at -6 or above and then
            // lifts them by 6, so the rock stands on height 0 and is about 16 high.
            Vec3 p(dir.x * spec.radii.x * bump, dir.y * spec.radii.y * bump, dir.z * spec.radii.z * bump);
            // Sunk into the ground by a fifth of its height and flat where it rests.
            p.y = std::max(p.y, -spec.radii.y * 0.6f) + spec.radii.y * 0.6f;
            // Repeats grow with the rock's size, so the stone's grain keeps about the same scale
            // on a small rock and a large one.
            const float u = static_cast<float>(i) / kSides * (spec.radii.x + spec.radii.z) / 12.0f;
            // The direction serves as the normal for now and remains where the faces below give
            // none.
            rock.vertices.emplace_back(p, dir, u, static_cast<float>(j) / kRings * spec.radii.y / 6.0f);
        }
    }
    // Normals from the faces around each vertex, so the bumps catch the light.
    std::vector<Vec3> normals(rock.vertices.size());
    constexpr int kRow = kSides + 1;
    for (int j = 0; j < kRings; ++j)
        for (int i = 0; i < kSides; ++i) {
            // Counted from 0, unlike in Blob, so the part's shape has to be empty when this
            // starts.
            const auto a = static_cast<uint16_t>(j * kRow + i);
            const auto b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + kRow);
            const auto e = static_cast<uint16_t>(c + 1);
            for (uint16_t k : {a, c, b, b, c, e})
                rock.indices.push_back(k);
        }
    // Sums the raw cross products. Their length is proportional to the triangle's area, so large
    // faces weigh more in the result.
    for (size_t t = 0; t + 2 < rock.indices.size(); t += 3) {
        const Vec3& p0 = rock.vertices[rock.indices[t]].position;
        const Vec3 n =
            (rock.vertices[rock.indices[t + 1]].position - p0).Cross(rock.vertices[rock.indices[t + 2]].position - p0);
        for (size_t k = 0; k < 3; ++k)
            normals[rock.indices[t + k]] = normals[rock.indices[t + k]] + n;
    }
    // The seam's two columns share their normals.
    for (int j = 0; j <= kRings; ++j) {
        // The two columns share a place but belong to different triangles. Left apart, each would
        // know only its own side and a hard line would show down the rock.
        const size_t first = static_cast<size_t>(j * kRow), last = first + kSides;
        const Vec3 sum = normals[first] + normals[last];
        normals[first] = normals[last] = sum;
    }
    // Sums of no length are passed over, since they cannot be scaled to 1.
    for (size_t v = 0; v < normals.size(); ++v)
        if (normals[v].LengthSquared() > 1e-12f)
            rock.vertices[v].normal = normals[v].Normalized();
}

// Rock textures, 256 x 256 and seamless: a stone ground with veins or bands, speckles and lichen.
Image32 RockTexture(int kind)
{
    constexpr uint32_t kSize = 256;
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
            // Three scales of noise, 4, 16 and 64 cells across. The kind shifts the seeds, so the
            // three stones do not share a pattern.
            const float broad = Noise(u, v, 4, 610 + static_cast<uint32_t>(kind));
            const float mid = Noise(u, v, 16, 620 + static_cast<uint32_t>(kind));
            const float fine = Noise(u, v, 64, 630 + static_cast<uint32_t>(kind));
            const float speck = Unit(x, y, 640 + static_cast<uint32_t>(kind));
            float r, g, b;
            if (kind == 0) {
                // Granite: grey with dark and pale crystals and faint veins.
                const float k = 0.78f + 0.12f * broad + 0.1f * mid + 0.08f * (fine - 0.5f);
                r = 150 * k, g = 148 * k, b = 144 * k;
                // A speck value is one pixel's own: about 7 percent of the pixels turn dark and 5
                // percent pale.
                if (speck > 0.93f)
                    r *= 0.55f, g *= 0.55f, b *= 0.58f;
                else if (speck < 0.05f)
                    r = std::min(255.0f, r * 1.35f), g = std::min(255.0f, g * 1.33f), b = std::min(255.0f, b * 1.3f);
                // Whole numbers of waves across and down (2 and 3) let the lines meet at the
                // picture's edges. The absolute sine is near zero in thin strips, and those become
                // the veins.
                const float vein = std::fabs(std::sin((u * 2.0f + v * 3.0f + broad * 1.5f) * 2.0f * kPi));
                if (vein < 0.05f)
                    r *= 1.15f, g *= 1.15f, b *= 1.12f;
            } else if (kind == 1) {
                // Sandstone: warm layers bent by the broad noise.
                const float band = std::sin((v * 6.0f + broad * 0.8f) * 2.0f * kPi) * 0.5f + 0.5f;
                const float k = 0.8f + 0.1f * band + 0.08f * mid + 0.06f * (fine - 0.5f) + 0.04f * (speck - 0.5f);
                r = 196 * k, g = 158 * k, b = 112 * k;
            } else {
                // Basalt: dark grey-blue with patches of pale green lichen.
                const float k = 0.75f + 0.15f * mid + 0.1f * (fine - 0.5f) + 0.05f * (speck - 0.5f);
                r = 92 * k, g = 94 * k, b = 100 * k;
                const float lichen = Noise(u, v, 8, 650) * 0.75f + Noise(u, v, 32, 651) * 0.25f;
                // Lichen starts at 0.6 and reaches full strength at 0.8; a value of 0.7 gives
                // half. Even then a fifth of the stone's colour shows through.
                if (lichen > 0.6f) {
                    const float t = std::min(1.0f, (lichen - 0.6f) * 5.0f) * (0.85f + 0.15f * fine);
                    r = r + (150 - r) * t * 0.8f, g = g + (160 - g) * t * 0.8f, b = b + (110 - b) * t * 0.8f;
                }
            }
            image.At(x, y) = Pack(r, g, b);
        }
    return image;
}

// Fine grain around mid grey (a detail picture multiplies the surface by twice its value).
Image32 DetailGrain(uint32_t seed)
{
    constexpr uint32_t kSize = 128;
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
            // Stays within 18 of 128, where the doubled value is close to 1, so the grain neither
            // darkens nor brightens the surface as a whole.
            const float k = 128.0f + 22.0f * (Noise(u, v, 32, seed) - 0.5f) + 14.0f * (Unit(x, y, seed + 1) - 0.5f);
            image.At(x, y) = Pack(k, k, k);
        }
    return image;
}

// The shared foliage: leaves of many greens over darker gaps, seamless.
Image32 LeafTexture()
{
    constexpr uint32_t kSize = 128;
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
            const float cells = Noise(u, v, 16, 701);
            // The absolute sines make 12 by 10 cells, and whole counts keep the edges matching.
            // The noise bends the columns so that they do not read as a grid.
            const float leaf = std::fabs(std::sin((u * 12.0f + cells * 2.5f) * kPi) * std::sin((v * 10.0f) * kPi));
            const float k = 0.6f + 0.35f * leaf + 0.15f * (Noise(u, v, 64, 702) - 0.5f);
            image.At(x, y) = Pack(96 * k * (0.9f + 0.2f * cells), 140 * k, 70 * k);
        }
    return image;
}

Image32 BarkTexture()
{
    constexpr uint32_t kSize = 128;
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
            // Ten ridges that run along v. Limb lays v along its length, so they follow the trunk.
            const float ridges = std::sin((u * 10.0f + Noise(u, v, 4, 711) * 2.0f) * 2.0f * kPi) * 0.5f + 0.5f;
            const float k = 0.7f + 0.2f * ridges + 0.12f * (Noise(u, v, 32, 712) - 0.5f);
            image.At(x, y) = Pack(118 * k, 92 * k, 70 * k);
        }
    return image;
}

// The picture with each channel times the factor.
Image32 Tinted(const Image32& source, const std::array<float, 3>& tint)
{
    Image32 out(source.Width(), source.Height());
    for (uint32_t y = 0; y < source.Height(); ++y)
        for (uint32_t x = 0; x < source.Width(); ++x) {
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, in step with tint[0]
            // to tint[2].
            const uint32_t c = source.At(x, y);
            out.At(x, y) = Pack(static_cast<float>((c >> 16) & 0xFF) * tint[0],
                                static_cast<float>((c >> 8) & 0xFF) * tint[1], static_cast<float>(c & 0xFF) * tint[2]);
        }
    return out;
}

// A flat colour (channels 0 to 1) with a little grain, 32 x 32.
Image32 FlatColor(const std::array<float, 3>& color)
{
    constexpr uint32_t kSize = 32;
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            // The grain only darkens, to 92 percent at the least, so the picture does not go above
            // the colour in its name.
            const float k =
                255.0f * (0.92f + 0.08f * Noise(static_cast<float>(x) / kSize, static_cast<float>(y) / kSize, 8, 731));
            image.At(x, y) = Pack(color[0] * k, color[1] * k, color[2] * k);
        }
    return image;
}

// ---- Lights

// The lamp marker: a small square facing down at the lamp's centre (its first triangle's normal points down, the
// way a lamp shines).
void LampMarker(Design& d, const Vec3& at)
{
    Shape& marker = d.Add("fx_garden_light_point", Flat(1, 1, 1), {255, 255, 255}).shape;
    // The corner order matters: the first two edges, (2, 0, 0) and (2, 0, 2), have the cross
    // product (0, -4, 0), which points down.
    marker.Quad(at + Vec3(-1, 0, -1), at + Vec3(1, 0, -1), at + Vec3(1, 0, 1), at + Vec3(-1, 0, 1), Vec3(0, -1, 0), 1,
                1);
}

void BuildPostLantern(Design& d)
{
    d.root = "gardenlight";
    Shape& metal = d.Add("post", Flat(0.12f, 0.13f, 0.12f), {31, 33, 31}).shape;
    // The pieces stack without gaps: foot 0 to 3, post to 36, plate to 37, glass to 45 and cap to
    // 49. The lamp at 41 is the middle of the glass, so moving one height means moving those above
    // it.
    metal.Cylinder(Vec3(0, 0, 0), 4.0f, 3.0f, 3.0f, 12);
    metal.Cylinder(Vec3(0, 3, 0), 1.4f, 1.2f, 33.0f, 10);
    metal.Box(Vec3(-4, 36, -4), Vec3(4, 37, 4));
    Shape& cap = d.Add("cap", Flat(0.12f, 0.13f, 0.12f), {31, 33, 31}).shape;
    cap.Cylinder(Vec3(0, 45, 0), 5.5f, 0.8f, 4.0f, 4);
    // Four corner bars reaching from 3.2 to 4 on either side; they overlap the glass, which ends
    // at 3.3.
    for (float x : {-3.6f, 3.6f})
        for (float z : {-3.6f, 3.6f})
            cap.Box(Vec3(x - 0.4f, 37, z - 0.4f), Vec3(x + 0.4f, 45, z + 0.4f));
    d.Add("Glass01", Flat(1.0f, 0.95f, 0.8f), {250, 240, 205}).shape.Box(Vec3(-3.3f, 37, -3.3f), Vec3(3.3f, 45, 3.3f));
    LampMarker(d, Vec3(0, 41, 0));
}

void BuildBollard(Design& d)
{
    d.root = "bollard";
    Shape& body = d.Add("body", Flat(0.3f, 0.31f, 0.3f), {77, 79, 77}).shape;
    body.Cylinder(Vec3(0, 0, 0), 4.0f, 4.0f, 24.0f, 16);
    body.Cylinder(Vec3(0, 30, 0), 4.4f, 3.0f, 2.0f, 16);
    // The glass fills the gap between the body's top at 24 and the cap at 30, with the lamp
    // halfway at 27.
    d.Add("LampGlass", Flat(1.0f, 0.96f, 0.85f), {250, 245, 217}).shape.Cylinder(Vec3(0, 24, 0), 3.6f, 3.6f, 6.0f, 16);
    LampMarker(d, Vec3(0, 27, 0));
}

void BuildMushroom(Design& d)
{
    d.root = "pathlight";
    Shape& stem = d.Add("stem", Flat(0.45f, 0.33f, 0.18f), {115, 84, 46}).shape;
    stem.Cylinder(Vec3(0, 0, 0), 0.9f, 0.9f, 14.0f, 8);
    Shape& hood = d.Add("hood", Flat(0.45f, 0.33f, 0.18f), {115, 84, 46}).shape;
    hood.Cylinder(Vec3(0, 16, 0), 7.0f, 1.0f, 3.0f, 20);
    // Joins the stem's end at 14 to the hood at 16; the lamp sits midway.
    d.Add("glass", Flat(1.0f, 0.95f, 0.8f), {250, 242, 204}).shape.Cylinder(Vec3(0, 14, 0), 1.8f, 2.4f, 2.0f, 12);
    LampMarker(d, Vec3(0, 15, 0));
}

// A bird bath whose water comes alive in the walkthrough: the water disc is the pool part, a small disc at its
// centre the ripple source.
void BuildRipplingBirdBath(Design& d)
{
    d.root = "birdbath";
    Shape& stone = d.Add("pedestal", Tex(kStoneTexture), {170, 165, 155}).shape;
    stone.Cylinder(Vec3(0, 0, 0), 10, 9, 3, 20);
    stone.Cylinder(Vec3(0, 3, 0), 4.5f, 3.5f, 24, 16);
    Shape& basin = d.Add("basin", TintTex(kStoneTexture, 0.92f, 0.9f, 0.86f), {156, 149, 133}).shape;
    basin.Cylinder(Vec3(0, 27, 0), 5, 18, 4, 28);
    basin.Cylinder(Vec3(0, 31, 0), 18, 18, 2, 28);
    // The water lies below the rim at 33 and inside its radius of 18. The ripple disc is 0.1
    // higher so that the two do not share a plane. Both names start with "fx_", so the preview
    // shows the basin empty.
    Disc(d.Add("fx_pool", Flat(0.35f, 0.55f, 0.7f), {89, 140, 179}).shape, Vec3(0, 32.2f, 0), 16.0f, 28);
    Disc(d.Add("fx_rip", Flat(1, 1, 1), {255, 255, 255}).shape, Vec3(0, 32.3f, 0), 1.0f, 8);
}

// ---- Zone maps

struct ZoneMap
{
    const char* file;
    const char* region;
    bool east;
    float north; // zone shift across the picture: colder to the top
};

// The loop in main counts to 5, so a new region needs a change there too.
const ZoneMap kZoneMaps[] = {
    {"plantzone_us_east.jpg", "Eastern United States", true, 0.0f},
    {"plantzone_us_west.jpg", "Western United States", false, 0.0f},
    {"plantzone_canada_east.jpg", "Eastern Canada", true, 3.0f},
    {"plantzone_canada_west.jpg", "Western Canada", false, 3.0f},
    {"plantzone_alaska.jpg", "Alaska", false, 5.0f},
};

// The zone colours 1 (coldest) to 11 (warmest).
constexpr std::array<std::array<float, 3>, 11> kZoneColors{{{200, 180, 230},
                                                            {160, 140, 220},
                                                            {110, 130, 220},
                                                            {90, 170, 230},
                                                            {80, 200, 200},
                                                            {100, 200, 120},
                                                            {170, 215, 90},
                                                            {235, 225, 90},
                                                            {245, 180, 80},
                                                            {240, 130, 70},
                                                            {225, 90, 80}}};

// Needs the QGuiApplication that main creates. A false result travels through ZonePicture to main,
// which reports it and stops.
bool Text(Image32& image, const std::string& text, int x, int y, int pixels, uint32_t color)
{
    TextFont font;
    font.family = QtTextPainter::FamilyFor("Arial");
    font.pixelSize = pixels;
    font.weight = 600;
    return QtTextPainter::Draw(font, text, image, x, y, color, TextTarget::Opaque);
}

// A placeholder map: bands of zones that cool toward the top and toward the mountains (west) or the coast, the
// region's name, the zone legend, and the word "placeholder" across it.
bool ZonePicture(const ZoneMap& map, Image32& image)
{
    constexpr uint32_t kW = 400, kH = 300;
    image = Image32(kW, kH);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const float u = static_cast<float>(x) / kW, v = static_cast<float>(y) / kH;
            const float lon = map.east ? u : 1.0f - u;
            // Warmth rises by 10 from top to bottom. Ignoring the noise, the middle of the eastern
            // map gets 5 + 1.2 + 0.75 = 6.95, which is index 6 or zone 7; eastern Canada, shifted
            // by 3, gets zone 4 there.
            const float warmth = 10.0f * v - map.north + 2.0f * std::sin(lon * 5.0f) +
                                 1.5f * (Noise(u, v, 6, 801 + static_cast<uint32_t>(map.north)) - 0.5f) +
                                 (map.east ? 1.5f * u : -1.2f * (1.0f - u));
            // The sum can fall outside the table at the top and bottom, so it is held to the
            // eleven entries. Index 0 stands for zone 1.
            const int zone = std::clamp(static_cast<int>(std::floor(warmth)), 0, 10);
            const auto& c = kZoneColors[static_cast<size_t>(zone)];
            image.At(x, y) = Pack(c[0], c[1], c[2]);
        }
    // The legend along the bottom: eleven swatches with their numbers.
    for (int zone = 0; zone < 11; ++zone) {
        // Swatches are 32 wide at a step of 35; the last starts at 358 and ends inside the 400
        // pixels.
        const int x0 = 8 + zone * 35;
        const auto& c = kZoneColors[static_cast<size_t>(zone)];
        for (uint32_t y = 262; y < 292; ++y)
            for (uint32_t x = static_cast<uint32_t>(x0); x < static_cast<uint32_t>(x0 + 32); ++x) {
                const bool edge =
                    y == 262 || y == 291 || x == static_cast<uint32_t>(x0) || x == static_cast<uint32_t>(x0 + 31);
                image.At(x, y) = edge ? Pack(40, 40, 40) : Pack(c[0], c[1], c[2]);
            }
        // The labels 10 and 11 start 4 pixels further left, to stay centred with two digits.
        if (!Text(image, std::to_string(zone + 1), x0 + (zone < 9 ? 11 : 7), 268, 16, 0xFF202020u))
            return false;
    }
    return Text(image, map.region, 10, 8, 22, 0xFF101010u) && Text(image, "placeholder", 120, 120, 34, 0xA0FFFFFFu) &&
           Text(image, "Hardiness zones", 10, 236, 16, 0xFF101010u);
}

// ---- Writing

bool EmitDesign(const std::filesystem::path& data, const std::string& folder, const std::string& title,
                const Design& design, bool preview)
{
    // The title is used unchanged, spaces included, and must match the name in the folder's
    // resource info.
    const std::filesystem::path file = data / folder / (title + ".ism");
    if (!EmitModel(file, [&design](Model& model) { design.Build(model); }))
        return false;
    // Reached only once the model is written. Without a wanted preview the result is true.
    return !preview || EmitPicture(data / folder / "preview" / ("preview_" + title + ".bmp"), PreviewOf(design),
                                   ImageFileFormat::Bmp);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-plants DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-plants";
    // The zone maps' lettering is drawn by the text layer; its off-screen platform draws the same pixels wherever
    // the maker runs.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    // Qt keeps referring to the count and the array, so both are locals that outlive the
    // application object. Only the program name is passed on, which keeps Qt from reading the data
    // folder as an option.
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    const std::filesystem::path data = argv[1];
    // From here on ok gathers the results: after the first failure the later writes are skipped,
    // and main returns 1 at one of the checks below.
    bool ok = EmitPicture(data / "tree" / "bark.jpg", BarkTexture(), false);
    ok = ok && EmitPicture(data / "plant" / "detail" / "plant_detail.jpg", DetailGrain(901), false);
    ok = ok && EmitPicture(data / "rock" / "detail" / "rock_detail.jpg", DetailGrain(902), false);
    const char* rockTextures[] = {"rock30", "rock31", "rock32"};
    for (int i = 0; i < 3 && ok; ++i) {
        const Image32 texture = RockTexture(i);
        ok = EmitPicture(data / "rock" / (std::string(rockTextures[i]) + ".jpg"), texture, false);
        ok = ok && EmitPicture(data / "rock" / "preview" / ("preview_" + std::string(rockTextures[i]) + ".bmp"),
                               Thumbnail(texture, 112), ImageFileFormat::Bmp);
    }
    ok = ok &&
         WriteText(data / "rock" / "rock.inf",
                   Inf({"File\tCategories\tDescription", "rock30.jpg\t\"Rockery\"\tGrey granite",
                        "rock31.jpg\t\"Rockery\"\tBanded sandstone", "rock32.jpg\t\"Rockery\"\tBasalt with lichen"}));
    for (int zone = 0; zone < 5 && ok; ++zone) {
        Image32 picture;
        ok = ZonePicture(kZoneMaps[zone], picture);
        if (!ok)
            std::fprintf(stderr, "brellow-plants: no text painter for the zone maps\n");
        ok = ok && EmitPicture(data / "ui" / kZoneMaps[zone].file, picture, false);
    }
    // The plants first: their baked colours are textures, written before the models that name them.
    std::vector<Design> plants(std::size(kPlants));
    // Growing needs neither textures nor a device, so it can come first and tell which colours
    // have to be baked.
    for (size_t i = 0; i < std::size(kPlants); ++i)
        kPlants[i].grow(plants[i], kPlants[i].seed);
    std::vector<std::string> baked;
    const Image32 leaves = LeafTexture();
    for (const Design& design : plants)
        for (const PartSpec& part : design.parts) {
            const Look& look = part.material;
            // Many parts share a look, and a picture is written once per name.
            if (look.kind == 0 || std::find(baked.begin(), baked.end(), look.file) != baked.end())
                continue;
            baked.push_back(look.file);
            // The folder given on the command line already is "data", so the first five characters
            // go: "data\plant\leaf_4f699f.jpg" becomes "plant/leaf_4f699f.jpg".
            std::string file = look.file.substr(std::string("data\\").size());
            std::replace(file.begin(), file.end(), '\\', '/');
            ok = ok &&
                 EmitPicture(data / file, look.kind == 1 ? Tinted(leaves, look.tint) : FlatColor(look.tint), false);
        }
    // Stops before the models, which would otherwise name textures that were not written.
    if (!ok)
        return 1;

    DataFileSystem files;
    // The registries and the device have to be up before the first model is built, because its
    // materials load their textures.
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-plants: no memory device\n");
        return 1;
    }
    {
        // infs[f] collects the lines for folders[f]; the two arrays run in parallel.
        std::vector<std::string> infs[4];
        const char* folders[] = {"plant", "plant2", "tree", "shrub"};
        for (auto& lines : infs)
            lines.push_back("File\tCategories\tBotanical name\tZones\tMature age\tMature height");
        for (size_t i = 0; i < std::size(kPlants) && ok; ++i)
            ok = EmitDesign(data, kPlants[i].folder, kPlants[i].title, plants[i], true);
        // Tabs part the columns, and lists that may hold commas stand in quotes. The columns must
        // follow the order of the heading line above.
        for (const PlantSpec& plant : kPlants)
            for (int f = 0; f < 4; ++f)
                if (std::string(folders[f]) == plant.folder)
                    infs[f].push_back(std::string(plant.title) + ".ism\t\"" + plant.categories + "\"\t" +
                                      plant.botanical + "\t\"" + plant.zones + "\"\t" +
                                      std::to_string(plant.matureAge) + "\t" + std::to_string(plant.matureHeight));
        for (int f = 0; f < 4 && ok; ++f)
            ok = WriteText(data / folders[f] / (std::string(folders[f]) + ".inf"), Inf(infs[f]));
        for (const RockSpec& rock : kRocks) {
            Design design;
            BuildRockDesign(design, rock);
            ok = ok && EmitDesign(data, "rock/model", rock.title, design, true);
        }
        // These names repeat the titles in kRocks and have to be kept in step by hand.
        ok = ok &&
             WriteText(data / "rock" / "model" / "model.inf",
                       Inf({"File\tCategories\tDescription", "rock2.ism\t\"Boulders\"\tA rounded boulder",
                            "rock3.ism\t\"Slabs\"\tA flat slab", "rock4.ism\t\"Standing Stones\"\tA standing stone"}));
        const struct
        {
            const char* title;
            void (*build)(Design&);
        } lights[] = {
            {"Garden Light1", BuildPostLantern}, {"Garden Light2", BuildBollard}, {"Path Light1", BuildMushroom}};
        for (const auto& light : lights) {
            // A fresh design each time, since the build functions only add parts.
            Design design;
            light.build(design);
            ok = ok && EmitDesign(data, "light", light.title, design, true);
        }
        ok = ok &&
             WriteText(data / "light" / "light.inf",
                       Inf({"File\tCategories\tDescription", "Garden Light1.ism\t\"Post Lights\"\tA lantern on a post",
                            "Garden Light2.ism\t\"Path Lights\"\tA bollard",
                            "Path Light1.ism\t\"Path Lights\"\tA mushroom path light"}));
        // The accessory folder's resource info is the model maker's; this bird bath's preview is made here.
        Design bath;
        BuildRipplingBirdBath(bath);
        ok = ok && EmitDesign(data, "accessory", "birdbath2", bath, true);
    }
    // Comes after the block, so the designs and what was built from them are gone by then.
    // Failures in the block only clear ok, so this runs for them as well.
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-plants: wrote the plants, rocks and lights into %s\n", data.c_str());
    return 0;
}
