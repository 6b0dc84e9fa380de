// brellow-designers: writes what the tree and shrub designers grow their trees from into the data folder (the
// repository's "data"), for the tree folder and again, smaller and denser, for the shrub folder:
//   tree/bark/maple.jpg, oak.jpg, birch.jpg            barks with a vertical grain (the trunk's v runs up it)
//   tree/branch/maple_branch.ism, oak_branch.ism, pine_branch.ism
//                                                     limbs modelled along +x from the trunk: variants "branch0" to
//                                                     "branch2", each with marker nodes "branch<n>_attach<m>" where
//                                                     leaf clusters may sit (a small triangle facing out)
//   tree/foliage/maple_foliage.ism, oak_foliage.ism, pine_foliage.ism
//                                                     leaf clusters modelled along +x ("foliage0", "foliage1") and
//                                                     one upright cluster ("foliage2_v")
//   tree/foliage/maple_leaves.tga, oak_leaves.tga, pine_needles.tga   the leaves, with alpha edges
//   shrub/...                                         the same names under the shrub folder
// each folder with its previews and its resource info (bark.inf, branch.inf, foliage.inf).
//
//   brellow-designers DATA_FOLDER
//
// Everything comes from code and integer hashes, so every run writes the same bytes; each file is read back through
// the engine's readers first.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "utilities/MakerKit.h"
#include "utilities/PreviewPainter.h"

using namespace maker;

namespace {

// Value noise on a lattice of cx by cy cells that wraps both ways: few cells across the grain, many along it.
float Grain(float u, float v, int cx, int cy, uint32_t seed)
{
    // Scales u and v to lattice cells. For u from 0 to 1 over cx = 24 cells, u = 0.5 lands on x =
    // 12, and a pixel's place inside its cell is the fraction left after the floor.
    const float x = u * static_cast<float>(cx), y = v * static_cast<float>(cy);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    // The double modulo brings negative indices into range too: with cx = 24, column 24 reads
    // column 0 and column -1 reads column 23. The last cell therefore blends into the first, which
    // is what makes the noise tile.
    auto at = [&](int i, int j) {
        return Unit(static_cast<uint32_t>((i % cx + cx) % cx), static_cast<uint32_t>((j % cy + cy) % cy), seed);
    };
    // Smoothstep weights: their slope is zero at 0 and 1, so neighbouring cells meet without a
    // visible crease along the lattice lines.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Mix(at(x0, y0), at(x0 + 1, y0), sx);
    const float b = Mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), sx);
    return Mix(a, b, sy);
}

struct BarkLook
{
    // Serves as the file name, the preview name and the end of the texture path. A Species names
    // its bark by this text in barkTitle, so the two must be changed together.
    const char* title;
    const char* description;
    std::array<float, 3> colour;
    // How deep the furrows are, and the birch's dark marks across the grain.
    float furrows;
    bool marks;
    // Bark draws on this seed and the four after it, so the seeds of two barks should lie at least
    // five apart or they share noise layers.
    uint32_t seed;
};

Image32 Bark(const BarkLook& look)
{
    constexpr uint32_t kSize = 256;
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            // Dividing by the side keeps u and v below 1, so the last column blends towards the
            // first one instead of repeating it. The three layers below use whole cell counts and
            // weights that add up to 1.
            const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
            // Ridges run up the trunk: many cells across, few along.
            const float ridge = 0.6f * Grain(u, v, 24, 3, look.seed) + 0.3f * Grain(u, v, 48, 6, look.seed + 1) +
                                0.1f * Grain(u, v, 96, 12, look.seed + 2);
            // The clamp keeps a negative base away from the fractional power, which would give
            // NaN. A higher exponent darkens the middle values: a ridge of 0.5 becomes about 0.16
            // for oak (exponent 2.6) but about 0.44 for birch (exponent 1.2).
            const float furrow = std::pow(std::clamp(ridge, 0.0f, 1.0f), 1.0f + look.furrows);
            float k = 0.55f + 0.6f * furrow + 0.08f * (Unit(x, y, look.seed + 3) - 0.5f);
            if (look.marks) {
                // Short dark dashes across the grain.
                const float dash = Grain(u, v, 6, 40, look.seed + 4);
                // The 6 by 40 lattice gives cells about 43 pixels wide and 6 tall, so the peaks
                // above the threshold come out as flat, wide patches. Raising the threshold makes
                // the marks fewer and smaller.
                if (dash > 0.78f)
                    k *= 0.35f;
            }
            image.At(x, y) = Pack(look.colour[0] * k, look.colour[1] * k, look.colour[2] * k);
        }
    return image;
}

struct LeafLook
{
    const char* file;
    std::array<float, 3> colour;
    // 0 broad lobed leaves, 1 rounded leaves, 2 needles.
    int shape;
    uint32_t seed;
};

// Leaves over a transparent ground (whose colour is the leaves' own dark green, for a device that shows no alpha).
Image32 Leaves(const LeafLook& look)
{
    constexpr uint32_t kSize = 128;
    Image32 image(kSize, kSize);
    // The last argument is the alpha, zero here. Pixels that no leaf covers keep this value, so
    // the colour also matters where filtering mixes ground into a leaf's edge.
    const uint32_t ground = Pack(look.colour[0] * 0.45f, look.colour[1] * 0.45f, look.colour[2] * 0.45f, 0.0f);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            image.At(x, y) = ground;
    // Needles cover far less area apiece than broad leaves, so five times as many are drawn to
    // fill the picture.
    const int count = look.shape == 2 ? 320 : 64;
    for (int i = 0; i < count; ++i) {
        // The second argument to Unit (1 to 5) picks a separate number for the same leaf: x, y,
        // turn, size and shade. Reusing one of them would tie two properties together.
        const float cx = 8.0f + 112.0f * Unit(static_cast<uint32_t>(i), 1, look.seed);
        const float cy = 8.0f + 112.0f * Unit(static_cast<uint32_t>(i), 2, look.seed);
        const float turn = 6.2831855f * Unit(static_cast<uint32_t>(i), 3, look.seed);
        // Half the leaf's length in pixels, since the leaf runs from a = -1 to a = 1 after the
        // division by size below.
        const float size = look.shape == 2 ? 9.0f + 5.0f * Unit(static_cast<uint32_t>(i), 4, look.seed)
                                           : 9.0f + 6.0f * Unit(static_cast<uint32_t>(i), 4, look.seed);
        const float shade = 0.75f + 0.45f * Unit(static_cast<uint32_t>(i), 5, look.seed);
        const float c = std::cos(turn), s = std::sin(turn);
        // The square to scan must hold the leaf at whatever angle it is turned. The shapes reach
        // barely past size from the centre, and the two extra pixels cover that and the truncation
        // to a whole number.
        const int r = static_cast<int>(size) + 2;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = static_cast<int>(cx) + dx, py = static_cast<int>(cy) + dy;
                // Leaves near the border are cut off here, not wrapped to the other side, so this
                // picture does not tile as the barks do.
                if (px < 0 || py < 0 || px >= static_cast<int>(kSize) || py >= static_cast<int>(kSize))
                    continue;
                // The leaf's own axes: a along it, b across.
                const float a = (static_cast<float>(dx) * c + static_cast<float>(dy) * s) / size;
                // Turns the pixel offset back by the leaf's angle and measures it in leaf sizes.
                // With a quarter turn (c = 0, s = 1), the pixel at dx = 0, dy = size gives a = 1,
                // b = 0, which is the tip.
                const float b = (-static_cast<float>(dx) * s + static_cast<float>(dy) * c) / size;
                bool inside = false;
                if (look.shape == 2) {
                    inside = std::fabs(a) < 1.0f && std::fabs(b) < 0.09f;
                } else {
                    // The cosine makes the lobes: the half width is about 0.74 at the middle (a =
                    // 0) and shrinks to about 0.36 near a = 0.35 before it swells again. The
                    // square root below closes the outline at both tips.
                    const float width = look.shape == 0 ? 0.55f * (1.0f + 0.35f * std::cos(a * 9.0f)) : 0.5f;
                    inside = a > -1.0f && a < 1.0f && std::fabs(b) < width * std::sqrt(std::max(0.0f, 1.0f - a * a));
                }
                if (!inside)
                    continue;
                // A lighter vein along the middle.
                const float vein = look.shape != 2 && std::fabs(b) < 0.05f ? 1.18f : 1.0f;
                // Brightens the leaf from 0.7 at one end to 1.1 at the other, before shade and
                // vein.
                const float k = shade * vein * (0.9f + 0.2f * a);
                // Overwrites without blending, so a later leaf covers an earlier one and the edges
                // are hard.
                image.At(static_cast<uint32_t>(px), static_cast<uint32_t>(py)) =
                    Pack(look.colour[0] * k, look.colour[1] * k, look.colour[2] * k);
            }
    }
    return image;
}

// A vertical frame whose cross product of its two tangents is the direction.
void Frame(const Vec3& direction, Vec3& t1, Vec3& t2)
{
    const Vec3 d = direction.Normalized();
    // A helper nearly parallel to the direction would give a cross product close to zero, with no
    // usable direction. Within about 26 degrees of the vertical the x axis takes over from the y
    // axis.
    const Vec3 helper = std::fabs(d.y) > 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    // For a direction along +x this gives t1 = (0, 0, -1) and t2 = (0, 1, 0). Tube's winding and
    // the attach markers depend on this handedness, so swapping the operands would turn both
    // inside out.
    t1 = helper.Cross(d).Normalized();
    t2 = d.Cross(t1);
}

// A tapering tube through the points, sides around, the bark repeating every `tile` units along it.
void Tube(Shape& shape, const std::vector<Vec3>& points, float r0, float r1, int sides, float tile)
{
    // Needs at least two points, because the radius below divides by n - 1. Neighbouring points
    // must also differ, or a ring has no direction.
    const int n = static_cast<int>(points.size());
    float along = 0.0f;
    for (int i = 0; i < n; ++i) {
        // The direction at an inner point runs from its previous to its next neighbour, so the
        // ring halves the bend. The clamped indices make the first and last points use their
        // single segment.
        const Vec3 d =
            (points[static_cast<size_t>(std::min(i + 1, n - 1))] - points[static_cast<size_t>(std::max(i - 1, 0))])
                .Normalized();
        Vec3 t1, t2;
        // The frame is built anew for each ring and not carried along. That stays free of twists
        // as long as a path does not cross Frame's switch of helper axis; the limbs and twigs here
        // stay well below it.
        Frame(d, t1, t2);
        if (i > 0)
            along += (points[static_cast<size_t>(i)] - points[static_cast<size_t>(i - 1)]).Length();
        const float r = Mix(r0, r1, static_cast<float>(i) / static_cast<float>(n - 1));
        // Goes one past the last side on purpose: the first and last vertices share a position but
        // need u = 0 and u = 1, otherwise the final side would squeeze the whole bark backwards
        // into its width.
        for (int k = 0; k <= sides; ++k) {
            const float a = 6.2831855f * static_cast<float>(k) / static_cast<float>(sides);
            const Vec3 normal = t1 * std::cos(a) + t2 * std::sin(a);
            shape.vertices.emplace_back(points[static_cast<size_t>(i)] + normal * r, normal,
                                        static_cast<float>(k) / static_cast<float>(sides), along / tile);
        }
    }
    // Counted back from the end because the shape may already hold other tubes: the twigs are
    // added to the limb's own shape. It must be taken after the rings are pushed.
    const auto base = static_cast<int>(shape.vertices.size()) - n * (sides + 1);
    for (int i = 0; i + 1 < n; ++i)
        for (int k = 0; k < sides; ++k) {
            // a is a vertex on one ring and b the same corner on the next. The order a, a + 1, b
            // winds counter-clockwise seen from outside, matching the outward normals. The ends of
            // the tube stay open.
            const int a = base + i * (sides + 1) + k, b = a + sides + 1;
            for (int corner : {a, a + 1, b, a + 1, b + 1, b})
                shape.indices.push_back(static_cast<uint16_t>(corner));
        }
}

// One kind of plant: BuildBranches and LimbPoint read the limb values, Cluster the cluster values,
// and Leaves the picture. Rows are filled by position in main, so the order of the fields matters.
struct Species
{
    const char* name;
    const char* barkTitle;
    const char* description;
    // The limb: length, base radius, how far it bends up and how many side twigs it carries.
    float length;
    float radius;
    // The rise at the tip as a share of the limb's length; a negative value, as for the pine,
    // makes the limb droop.
    float bend;
    int twigs;
    int attachPoints;
    // The clusters: their length and spread, and the leaf picture.
    float clusterLength;
    // Half the width of a leaf quad at its far end; the near end has 0.4 of it.
    float clusterSpread;
    LeafLook leaves;
    uint32_t seed;
};

Vec3 LimbPoint(const Species& species, int variant, float t)
{
    // Variants get shorter by 12 percent of the full length: a 72 unit limb becomes 63.36 and then
    // 54.72.
    const float length = species.length * (1.0f - 0.12f * static_cast<float>(variant));
    // Depends on the variant and not on t, so that calls for different t fall on one curve.
    const float sway = 0.12f * (Unit(static_cast<uint32_t>(variant), 7, species.seed) - 0.5f);
    // The squared t keeps the start at the origin and heading straight along +x, with the bend
    // growing outwards. For the tree folder's maple, variant 0 rises 3.24 at t = 0.5 and 12.96 at
    // the tip.
    return Vec3(length * t, species.bend * length * t * t, sway * length * t * t);
}

// Fills the model with three limb variants, each a single part holding the limb and its twigs,
// followed by its attach markers as separate parts. Twigs and markers ask LimbPoint for their
// places, so a change to the curve moves them along with the limb.
void BuildBranches(Model& model, const Species& species, const std::string& bark)
{
    auto root = std::make_unique<ModelNode>("", &model);
    const Material material = Textured(bark.c_str());
    for (int variant = 0; variant < 3; ++variant) {
        Shape limb;
        std::vector<Vec3> points;
        for (int i = 0; i <= 6; ++i)
            points.push_back(LimbPoint(species, variant, static_cast<float>(i) / 6.0f));
        Tube(limb, points, species.radius, species.radius * 0.2f, 5, 24.0f);
        for (int twig = 0; twig < species.twigs; ++twig) {
            // Spreads the twigs from 0.35 to below 0.85 of the limb: three twigs sit at 0.35,
            // about 0.52 and about 0.68, so none grows from the thin tip.
            const float t = 0.35f + 0.5f * static_cast<float>(twig) / static_cast<float>(std::max(1, species.twigs));
            const Vec3 start = LimbPoint(species, variant, t);
            const float side = twig % 2 == 0 ? 1.0f : -1.0f;
            // Taken from the species' full length, so twigs do not shrink with the shorter
            // variants.
            const Vec3 out = Vec3(0.6f, 0.35f, 0.7f * side).Normalized() * (species.length * 0.3f);
            Tube(limb, {start, start + out * 0.5f + Vec3(0, 1.5f, 0), start + out}, species.radius * 0.4f,
                 species.radius * 0.1f, 4, 24.0f);
        }
        const std::string name = "branch" + std::to_string(variant);
        Part(model, *root, name.c_str(), limb, material);
        // Where the clusters may sit: along the outer half of the limb, facing out and up.
        for (int m = 0; m < species.attachPoints; ++m) {
            // With eight points t runs from 0.3875 to 1 in steps of 0.0875, so the last marker
            // sits at the tip.
            const float t = 0.3f + 0.7f * static_cast<float>(m + 1) / static_cast<float>(species.attachPoints);
            const Vec3 at = LimbPoint(species, variant, t) + Vec3(0, species.radius * 0.3f, 0);
            const float side = m % 2 == 0 ? 0.6f : -0.6f;
            const Vec3 direction = Vec3(0.5f, 1.0f, side).Normalized();
            Vec3 t1, t2;
            Frame(direction, t1, t2);
            Shape marker;
            // The first corner is the attach place itself. The other two lie along t1 and t2, so
            // the triangle's winding as well as its normals give the direction; reordering the
            // corners would make it face the other way.
            marker.vertices.emplace_back(at, direction, 0.0f, 0.0f);
            marker.vertices.emplace_back(at + t1 * 0.5f, direction, 1.0f, 0.0f);
            marker.vertices.emplace_back(at + t2 * 0.5f, direction, 0.0f, 1.0f);
            marker.indices = {0, 1, 2};
            const std::string markerName = name + "_attach" + std::to_string(m);
            Part(model, *root, markerName.c_str(), marker, material);
        }
    }
    // Hands the finished tree of nodes to the model, and root is empty afterwards, so parts have
    // to be added before this.
    model.SetRootNode(std::move(root));
}

// Crossed leaf quads around the axis from the origin: along +x, or along +y for the upright cluster.
Shape Cluster(const Species& species, int piece, bool upright)
{
    Shape shape;
    // Later pieces are longer: 1, 1.2 and 1.4 times the cluster length for pieces 0, 1 and 2.
    const float length = species.clusterLength * (1.0f + 0.2f * static_cast<float>(piece));
    const float spread = species.clusterSpread;
    const int planes = 3;
    for (int p = 0; p < planes; ++p) {
        // Half a turn is enough, since a plane turned by 180 degrees is the same plane. The three
        // lie 60 degrees apart, plus a small offset hashed from plane and piece so the clusters do
        // not look alike.
        const float a = 3.1415927f * static_cast<float>(p) / static_cast<float>(planes) +
                        0.3f * Unit(static_cast<uint32_t>(p), static_cast<uint32_t>(piece), species.seed + 11);
        const Vec3 across = Vec3(0, std::cos(a), std::sin(a)) * spread;
        Vec3 a0(0, 0, 0), a1(length, 0, 0);
        Vec3 side = across;
        if (upright) {
            a1 = Vec3(0, length, 0);
            side = Vec3(std::cos(a), 0, std::sin(a)) * spread;
        }
        const Vec3 normal = (a1 - a0).Cross(side).Normalized();
        // Read before the four corners are added, so it is the index of this quad's first corner.
        const auto base = static_cast<uint16_t>(shape.vertices.size());
        // The quad widens from the axis outwards: the tree maple's half width goes from 6.4 to 16.
        // The picture's u runs along the cluster and v across it.
        shape.vertices.emplace_back(a0 - side * 0.4f, normal, 0.0f, 1.0f);
        shape.vertices.emplace_back(a0 + side * 0.4f, normal, 0.0f, 0.0f);
        shape.vertices.emplace_back(a1 + side, normal, 1.0f, 0.0f);
        shape.vertices.emplace_back(a1 - side, normal, 1.0f, 1.0f);
        // Two triangles, then the same two wound the other way, so the leaves show from both sides
        // under back-face culling. Both sides share the corners and so the one normal.
        for (uint16_t k : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
            shape.indices.push_back(static_cast<uint16_t>(base + k));
    }
    return shape;
}

void BuildFoliage(Model& model, const Species& species, const std::string& leaves)
{
    auto root = std::make_unique<ModelNode>("", &model);
    const Material material = Textured(leaves.c_str());
    Part(model, *root, "foliage0", Cluster(species, 0, false), material);
    Part(model, *root, "foliage1", Cluster(species, 1, false), material);
    Part(model, *root, "foliage2_v", Cluster(species, 2, true), material);
    model.SetRootNode(std::move(root));
}

struct Folder
{
    // Used for the folder on disk and inside the "data\" texture names, which therefore stay in
    // step.
    const char* name;
    // Shrubs: shorter, thinner limbs with more twigs and smaller clusters.
    float scale;
    // Added to the seeds of barks, leaves and species, so the shrubs get patterns of their own.
    uint32_t seed;
};

} // namespace

// Works in two passes: the barks of both folders first, then the device is started and each
// species gets its leaves, limbs and clusters with their previews. Returns 2 for wrong arguments
// and 1 for a failure.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-designers DATA_FOLDER\n");
        return 2;
    }
    MakerName() = "brellow-designers";
    const std::filesystem::path data = argv[1];
    const Folder folders[] = {{"tree", 1.0f, 0}, {"shrub", 0.55f, 1000}};
    bool ok = true;
    // The pictures by the texture name that materials use, for painting the previews. It must
    // outlive lookup, which refers to it and hands out pointers into it; std::map keeps those
    // valid while more pictures are added.
    std::map<std::string, Image32> pictures;
    for (const Folder& folder : folders) {
        const BarkLook barks[] = {
            {"maple", "Grey-brown maple bark", {128, 112, 98}, 0.6f, false, 11 + folder.seed},
            {"oak", "Deeply furrowed oak bark", {104, 84, 64}, 1.6f, false, 23 + folder.seed},
            {"birch", "White birch bark", {226, 222, 210}, 0.2f, true, 37 + folder.seed},
        };
        std::vector<std::string> lines{"File\tCategories\tDescription"};
        for (const BarkLook& look : barks) {
            const Image32 bark = Bark(look);
            const std::string dataName = std::string("data\\") + folder.name + "\\bark\\" + look.title + ".jpg";
            pictures[dataName] = bark;
            // After a first failure the short circuit skips the remaining writes while the loops
            // run on, so ok has to stay on the left.
            ok = ok && EmitPicture(data / folder.name / "bark" / (std::string(look.title) + ".jpg"), bark, false);
            ok = ok &&
                 EmitPicture(data / folder.name / "bark" / "preview" / ("preview_" + std::string(look.title) + ".bmp"),
                             Thumbnail(bark, kPreviewSide), ImageFileFormat::Bmp);
            lines.push_back(std::string(look.title) + ".jpg\t\"Bark\"\t" + look.description);
        }
        ok = ok && WriteText(data / folder.name / "bark" / "bark.inf", Inf(lines));
    }
    if (!ok)
        return 1;

    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-designers: no memory device\n");
        return 1;
    }
    const PreviewTextures lookup = [&pictures](const std::string& name) -> const Image32* {
        const auto found = pictures.find(name);
        return found == pictures.end() ? nullptr : &found->second;
    };
    for (const Folder& folder : folders) {
        // Multiplies lengths, radii and spreads; bend is a ratio and is left alone, as are the
        // twig and attach point counts.
        const float k = folder.scale;
        const Species species[] = {
            {"maple",
             "maple",
             "A maple",
             72 * k,
             2.4f * k,
             0.18f,
             3,
             8,
             32 * k,
             16 * k,
             {"maple_leaves.tga", {92, 150, 58}, 0, 101 + folder.seed},
             5 + folder.seed},
            {"oak",
             "oak",
             "An oak",
             78 * k,
             2.8f * k,
             0.08f,
             4,
             9,
             30 * k,
             17 * k,
             {"oak_leaves.tga", {74, 118, 46}, 1, 202 + folder.seed},
             6 + folder.seed},
            {"pine",
             "oak",
             "A pine",
             60 * k,
             2.0f * k,
             -0.05f,
             2,
             7,
             26 * k,
             12 * k,
             {"pine_needles.tga", {46, 92, 52}, 2, 303 + folder.seed},
             7 + folder.seed},
        };
        std::vector<std::string> branchLines{"File\tCategories\tDescription"};
        std::vector<std::string> foliageLines{"File\tCategories\tDescription"};
        for (const Species& s : species) {
            const std::string root = std::string("data\\") + folder.name + "\\";
            const std::string bark = root + "bark\\" + s.barkTitle + ".jpg";
            const std::string leaves = root + "foliage\\" + s.leaves.file;
            const Image32 leafPicture = Leaves(s.leaves);
            // Stored before the models are painted, since the foliage preview looks its leaves up
            // under this name.
            pictures[leaves] = leafPicture;
            ok = ok && EmitPicture(data / folder.name / "foliage" / s.leaves.file, leafPicture, true);
            const std::string branchTitle = std::string(s.name) + "_branch";
            const std::string foliageTitle = std::string(s.name) + "_foliage";
            std::vector<PaintedPart> parts;
            // Collects the parts while the model is built, so the preview can be painted from
            // them. The pointer is reset afterwards because parts ends with this pass of the loop.
            PartRecording() = &parts;
            ok = ok && EmitModel(data / folder.name / "branch" / (branchTitle + ".ism"),
                                 [&](Model& model) { BuildBranches(model, s, bark); });
            PartRecording() = nullptr;
            ok = ok && EmitPicture(data / folder.name / "branch" / "preview" / ("preview_" + branchTitle + ".bmp"),
                                   PaintModelPreview(parts, lookup), ImageFileFormat::Bmp);
            // Without this the limbs would still be in the list and show up in the foliage
            // preview.
            parts.clear();
            PartRecording() = &parts;
            ok = ok && EmitModel(data / folder.name / "foliage" / (foliageTitle + ".ism"),
                                 [&](Model& model) { BuildFoliage(model, s, leaves); });
            PartRecording() = nullptr;
            ok = ok && EmitPicture(data / folder.name / "foliage" / "preview" / ("preview_" + foliageTitle + ".bmp"),
                                   PaintModelPreview(parts, lookup), ImageFileFormat::Bmp);
            branchLines.push_back(branchTitle + ".ism\t\"Branches\"\t" + s.description + "'s limbs");
            foliageLines.push_back(foliageTitle + ".ism\t\"Foliage\"\t" + s.description + "'s leaf clusters");
        }
        ok = ok && WriteText(data / folder.name / "branch" / "branch.inf", Inf(branchLines));
        ok = ok && WriteText(data / folder.name / "foliage" / "foliage.inf", Inf(foliageLines));
    }
    // Comes before the check of ok, so the registries are deleted after a failed write in the
    // second pass too.
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-designers: wrote the designers' barks, limbs, leaves and previews into %s\n", data.c_str());
    return 0;
}
