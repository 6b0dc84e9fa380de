/*
 * Turns an outline with a width and height per point into the vertex and index lists of a hedge,
 * in world coordinates. Build cleans and thins its copy of the input, smooths a crest line and two
 * side lines, and cuts them into cross-sections of ten vertices. The body comes from these
 * sections, the end caps from its first and last section, the blend overlays from body and caps,
 * and the leaves last, because they are placed on the finished body and caps. Vertex slots within
 * a section are fixed numbers shared by the index tables, the caps, the overlays and the leaves,
 * so a change to the profile must reach all of them.
 */
#include "objects/plants/hedges/HedgeGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/Matrix.h"
#include "core/math/Random.h"
#include "core/math/Vec2.h"

namespace HedgeGeometry {

namespace {

// Widths and heights a damaged file may hold are used within this range, so the geometry stays finite.
constexpr float kLargestValue = 1.0e5f;
// An outline of more control points than this (only a damaged or hostile record holds one) is built from every
// n-th point: a hedge has at most 200 cross-sections, so the finer outline would add nothing but work.
constexpr int kMostControlPoints = 1024;
// A leaf frame tries this many random directions before it takes a fixed one (the normal is then degenerate).
constexpr int kFrameTries = 64;

const Vec3 kUp(0.0f, 1.0f, 0.0f);

// The body's quads between two neighbouring cross-sections (vertex slots, the second section's being 10 on).
constexpr int kBodyQuads[7][4] = {{0, 10, 11, 1}, {1, 11, 12, 2}, {2, 12, 13, 3}, {4, 14, 15, 5},
                                  {6, 16, 17, 7}, {7, 17, 18, 8}, {8, 18, 19, 9}};
// An end cap's quads; -1 closes a row as a triangle.
constexpr int kCapQuads[15][4] = {{0, 1, 11, 10},   {1, 2, 12, 11},   {2, 3, 13, 12},   {4, 5, 15, 14},
                                  {6, 7, 17, 16},   {7, 8, 18, 17},   {8, 9, 19, 18},   {10, 11, 21, 20},
                                  {11, 12, 21, -1}, {12, 13, 21, -1}, {14, 15, 22, 21}, {16, 17, 22, -1},
                                  {17, 18, 22, -1}, {18, 19, 23, 22}, {20, 21, 22, 23}};
// The corners a leaf on an end cap lies between, one row per part of the cap.
constexpr int kCapLeafRows[15][4] = {{0, 1, 11, 10},   {1, 2, 12, 11},   {2, 3, 13, 12},   {4, 5, 15, 14},
                                     {6, 7, 17, 16},   {7, 8, 18, 17},   {8, 9, 19, 18},   {10, 11, 21, 20},
                                     {11, 12, 21, 21}, {12, 13, 21, 21}, {14, 15, 22, 21}, {15, 17, 22, 22},
                                     {17, 18, 22, 22}, {18, 19, 23, 22}, {20, 21, 22, 23}};
// An end's blend overlay: the cross-section (0..9) fading into the cap's ring (10..19).
constexpr int kEndBlendQuads[7][4] = {{0, 1, 11, 10}, {1, 2, 12, 11}, {2, 3, 13, 12}, {4, 5, 15, 14},
                                      {6, 7, 17, 16}, {7, 8, 18, 17}, {8, 9, 19, 18}};

float Ground(const Vec3& point)
{
    return GroundHeightHost::Get().GroundHeight(point, GroundHeightHost::kWalkways);
}

// Negative values become 0 and huge ones kLargestValue; the fallback is used just for infinities
// and values that are not numbers.
float Usable(float value, float fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, 0.0f, kLargestValue);
}

// Splits the quad along the diagonal from its first to its third corner. Indices have 16 bits,
// which is enough because a body has at most 200 * 10 = 2000 vertices.
void AddQuad(std::vector<uint16_t>& out, int base, const int (&quad)[4])
{
    out.push_back(static_cast<uint16_t>(base + quad[0]));
    out.push_back(static_cast<uint16_t>(base + quad[1]));
    out.push_back(static_cast<uint16_t>(base + quad[2]));
    if (quad[3] < 0)
        return;
    out.push_back(static_cast<uint16_t>(base + quad[0]));
    out.push_back(static_cast<uint16_t>(base + quad[2]));
    out.push_back(static_cast<uint16_t>(base + quad[3]));
}

// The texture position depends on the world point alone, so vertices of different meshes at the
// same place get the same spot of the top picture.
Vec2 TopMapping(const Matrix& top, const Vec3& point)
{
    const Vec3 t = point.TransformCoord(top);
    return Vec2(t.x, t.y);
}

// The control points (with their values) the build uses: all of them, or every n-th and the last of a huge outline.
void Thin(Input& in)
{
    // The three value lists must already have one entry per point, because they are indexed
    // alongside the points here.
    const int n = in.points.Size();
    if (n <= kMostControlPoints)
        return;
    // Rounded up, so the result stays near or below the limit: 1025 points give stride 2 and keep
    // 513 points, where rounding down would give stride 1 and drop nothing.
    const int stride = (n + kMostControlPoints - 1) / kMostControlPoints;
    Input thin;
    for (int i = 0; i < n; i += stride) {
        const int at = std::min(i, n - 1);
        thin.points.PushBack(in.points[at]);
        thin.sharpness.push_back(in.sharpness[static_cast<size_t>(at)]);
        thin.widths.push_back(in.widths[static_cast<size_t>(at)]);
        thin.heights.push_back(in.heights[static_cast<size_t>(at)]);
    }
    // The last point is kept even when the stride steps over it, otherwise the hedge would end
    // short of its outline. With 1026 points and stride 2 the loop stops at 1024, and point 1025
    // is added here.
    if ((n - 1) % stride != 0) {
        thin.points.PushBack(in.points[n - 1]);
        thin.sharpness.push_back(in.sharpness.back());
        thin.widths.push_back(in.widths.back());
        thin.heights.push_back(in.heights.back());
    }
    in.points = std::move(thin.points);
    in.sharpness = std::move(thin.sharpness);
    in.widths = std::move(thin.widths);
    in.heights = std::move(thin.heights);
}

// One end cap over the cross-section (its ten vertices in the cap's order), facing out along dir.
void BuildEndCap(const MeshVertex* section, const Vec3& dir, const Vec3& across, float radius,
                 std::vector<MeshVertex>& cap, std::vector<uint16_t>& indices)
{
    // The cap has three layers: slots 0 to 9 repeat the cross-section, 20 to 23 are the corners of
    // the flat outer face, and 10 to 19 form a ring between the two. The vector across must point
    // from slot 0's side towards slot 9's, so that the outer face is narrower than the section by
    // one radius on each side.
    cap.assign(kCapVertices, MeshVertex());
    for (int j = 0; j < kSectionVertices; ++j)
        cap[static_cast<size_t>(j)] = section[j];
    const Vec3 outSide = (across + dir) * radius;
    const Vec3 otherSide = (dir - across) * radius;
    // These four come before the ring, which is computed from them. They lie one radius out along
    // dir, at the heights of the feet and of the wall tops, so the face ends one radius below the
    // hedge's top.
    cap[20] = MeshVertex(cap[0].position + outSide, dir, 0.0f, 0.0f);
    cap[21] = MeshVertex(cap[1].position + outSide, dir, 0.0f, 0.0f);
    cap[22] = MeshVertex(cap[8].position + otherSide, dir, 0.0f, 0.0f);
    cap[23] = MeshVertex(cap[9].position + otherSide, dir, 0.0f, 0.0f);
    for (int j = 0; j < kSectionVertices; ++j) {
        // Each section vertex is joined to the outer corner nearest in the profile: the feet to
        // the lower corners, slots 1 to 4 and 5 to 8 to the upper ones.
        const int partner = j == 0 ? 20 : j <= 4 ? 21 : j <= 8 ? 22 : 23;
        const MeshVertex& v = cap[static_cast<size_t>(j)];
        const Vec3 n = (v.normal + dir).Normalized();
        // Halfway to the outer corner, then pushed out by 0.175 of the radius, the same bulge the
        // body's top edges have, so that the cap looks round instead of bevelled.
        const Vec3 p = (v.position + cap[static_cast<size_t>(partner)].position) * 0.5f + n * (0.175f * radius);
        cap[static_cast<size_t>(10 + j)] = MeshVertex(p, n, 0.0f, 0.0f);
    }
    Matrix face;
    // The whole cap is mapped flat from the front, including the ten copied vertices, whose body
    // mapping is overwritten. The picture therefore jumps at the seam, which the end's blend
    // overlay fades over.
    Matrix::SetFaceProjection(face, cap[0].position, cap[9].position, dir, 1.0f / kTextureRepeat);
    for (MeshVertex& v : cap) {
        const Vec3 t = v.position.TransformCoord(face);
        v.u = t.x;
        v.v = t.y;
    }
    indices.clear();
    for (const auto& quad : kCapQuads)
        AddQuad(indices, 0, quad);
}

// An end's blend overlay: the cross-section opaque, the cap's ring transparent with the section's picture shifted
// back by the rounding, the ring's top pair mapped as the top is.
void BuildEndBlend(const MeshVertex* section, const std::vector<MeshVertex>& cap, const Matrix& top, float radius,
                   std::vector<MeshVertex>& blend)
{
    blend.assign(kEndBlendVertices, MeshVertex());
    for (int j = 0; j < kSectionVertices; ++j) {
        blend[static_cast<size_t>(j)] = section[j];
        MeshVertex ring = cap[static_cast<size_t>(10 + j)];
        // The ring lies half a radius plus up to the 0.175 bulge beyond the section, together
        // 0.675 of the radius. With radius 8 that shifts u by 0.675 * 8 / 24 = 0.225.
        ring.u = section[j].u - 0.675f * radius / kTextureRepeat;
        ring.v = section[j].v;
        blend[static_cast<size_t>(10 + j)] = ring;
    }
    // Slots 4 and 5 are the section's top vertices. Their ring partners are mapped at their own x
    // and z but at the height of the top, so the drop of the rounding does not enter the mapping.
    for (int j : {4, 5}) {
        MeshVertex& v = blend[static_cast<size_t>(10 + j)];
        const Vec2 uv = TopMapping(top, Vec3(v.position.x, cap[static_cast<size_t>(j)].position.y, v.position.z));
        v.u = uv.x;
        v.v = uv.y;
    }
}

// A frame on the surface for a leaf: Z along the normal, X a random direction across it, Y = X x Z.
void LeafFrame(const Vec3& normal, Vec3& x, Vec3& y, Vec3& z)
{
    z = normal.Normalized();
    bool found = false;
    for (int tries = 0; tries < kFrameTries && !found; ++tries) {
        // Three separate statements fix the order of the draws. As arguments of one call they
        // could be evaluated in any order, and the same seed could then give other leaves on
        // another compiler.
        const float r1 = RandomFloat(0.0f, 1.0f);
        const float r2 = RandomFloat(0.0f, 1.0f);
        const float r3 = RandomFloat(0.0f, 1.0f);
        const Vec3 r(r3, r2, r1);
        // Removing the part along the normal leaves a vector across it. A random vector almost
        // parallel to the normal leaves nearly nothing and is drawn again.
        x = r - z * z.Dot(r);
        found = x.Length() > 0.000001f;
    }
    if (!found)
        x = Vec3(1.0f, 0.0f, 0.0f);
    x = x * (1.0f / std::max(x.Length(), 0.000001f));
    y = x.Cross(z);
}

void BuildLeaves(int count, const Output& shape, std::vector<MeshVertex>& leaves, std::vector<uint16_t>& indices)
{
    const int n = shape.sections;
    const MeshVertex* s = shape.body.data();
    // Lengths of the profile's seven stretches, measured on the first cross-section and used for
    // the whole hedge. The fourth runs from slot 3 to slot 6, the flat top, since slots 4 and 5
    // repeat those two positions.
    float e[7] = {(s[1].position - s[0].position).Length(), (s[2].position - s[1].position).Length(),
                  (s[3].position - s[2].position).Length(), (s[6].position - s[3].position).Length(),
                  (s[7].position - s[6].position).Length(), (s[8].position - s[7].position).Length(),
                  (s[9].position - s[8].position).Length()};
    float sum = 0.0f;
    for (float length : e)
        sum += length;
    // A profile without a usable length gives 0, which makes all thresholds 0 and sends the body's
    // leaves to the last stretch.
    const float f = sum > 0.000001f && std::isfinite(sum) ? 100.0f / sum : 0.0f;
    int t[6];
    int running = 0;
    for (int i = 0; i < 6; ++i) {
        // Running percentages, each share cut to a whole number, with the remainder left to the
        // last stretch. Lengths 42, 4, 4, 24, 4, 4, 42 give the thresholds 33, 36, 39, 58, 61, 64,
        // so the last wall gets the 36 draws from 64 up.
        running += static_cast<int>(e[i] * f);
        t[i] = running;
    }
    leaves.assign(static_cast<size_t>(3 * count), MeshVertex());
    indices.clear();
    indices.reserve(static_cast<size_t>(6 * count));
    for (int leaf = 0; leaf < count; ++leaf) {
        // The largest value is n - 2 because the corners are also taken from the following
        // section.
        const int section = RandomInt(0, n - 2);
        const int q = RandomInt(0, 99);
        const MeshVertex* corner[4];
        // About one leaf in ten goes on an end cap. Half of those are then forced onto row 14, the
        // flat outer face, which is the cap's largest part on most hedges.
        if (q < 10) {
            int row = RandomInt(0, 14);
            if (RandomInt(0, 99) < 50)
                row = 14;
            const std::vector<MeshVertex>& cap = shape.caps[RandomInt(0, 1) != 0 ? 0 : 1];
            for (int c = 0; c < 4; ++c)
                corner[c] = &cap[static_cast<size_t>(kCapLeafRows[row][c])];
        } else {
            const int p = RandomInt(0, 99);
            // The band is the first vertex slot of the chosen stretch. 3 and 5 are left out
            // because slots 3 and 4, and likewise 5 and 6, share one position and have no surface
            // between them.
            const int band = p < t[0]   ? 0
                             : p < t[1] ? 1
                             : p < t[2] ? 2
                             : p < t[3] ? 4
                             : p < t[4] ? 6
                             : p < t[5] ? 7
                                        : 8;
            const int i = band + kSectionVertices * section;
            const int at[4] = {i, i + 1, i + 10, i + 11};
            for (int c = 0; c < 4; ++c)
                corner[c] = &s[at[c]];
        }
        const float u1 = RandomFloat(0.0f, 1.0f);
        const float u2 = RandomFloat(0.0f, 1.0f);
        const Vec3& a = corner[0]->position;
        const Vec3& b = corner[1]->position;
        const Vec3& c = corner[2]->position;
        const Vec3& d = corner[3]->position;
        const Vec3 e1 = b + (c - b) * u1;
        const Vec3 e2 = a + (d - a) * u1;
        const Vec3 point = e1 + (e2 - e1) * u2;
        // The normals are blended with the same u1 and u2 as the positions, so the leaf stands on
        // the normal that belongs to its point.
        const Vec3 n1 = corner[1]->normal + (corner[2]->normal - corner[1]->normal) * u1;
        const Vec3 n2 = corner[0]->normal + (corner[3]->normal - corner[0]->normal) * u1;
        const Vec3 normal = (n1 + (n2 - n1) * u2).Normalized();
        Vec3 x, y, z;
        LeafFrame(normal, x, y, z);
        const float size = RandomFloat(4.0f, 6.0f);
        auto at = [&](float a0, float a1, float a2) { return point + y * a0 + x * a1 + z * a2; };
        const int first = 3 * leaf;
        MeshVertex* v = &leaves[static_cast<size_t>(first)];
        // The leaf is a triangle standing on the surface: a base 1.2 times size wide, sunk
        // slightly below the surface so that no gap shows, and a tip size units out. Size 5 gives
        // a base of 6, sunk by 0.25.
        v[0] = MeshVertex(at(-0.6f * size, 0.0f, -0.05f * size), normal, 0.0f, 1.0f);
        v[1] = MeshVertex(at(0.0f, 0.0f, size), normal, 0.5f, 0.0f);
        v[2] = MeshVertex(at(0.6f * size, 0.0f, -0.05f * size), normal, 1.0f, 1.0f);
        Vec3 face;
        TriangleNormal(face, v[0].position, v[1].position, v[2].position);
        const auto f0 = static_cast<uint16_t>(first), f1 = static_cast<uint16_t>(first + 1),
                   f2 = static_cast<uint16_t>(first + 2);
        // A leaf lying nearly level gets one face, its winding chosen by the sign of face.y; the
        // others get both windings so that they show from either side. This is why six indices per
        // leaf are reserved but not always used.
        const bool flat = std::fabs(face.y) > 0.75f;
        if (!flat || face.y > 0.0f)
            indices.insert(indices.end(), {f0, f1, f2});
        if (!flat || face.y <= 0.0f)
            indices.insert(indices.end(), {f0, f2, f1});
    }
}

} // namespace

float Percent(float value)
{
    // Written as a negated comparison so that a value that is not a number, for which comparisons
    // are false, also ends up here.
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, 100.0f);
}

float CornerRadius(const std::vector<float>& widths, const std::vector<float>& heights, float roundness)
{
    float minWidth = 9999999.0f, minHeight = 9999999.0f;
    // Passing the running minimum as the fallback makes an unusable entry leave the minimum as it
    // is. With empty lists the start values remain and the limit of 24 decides.
    for (float w : widths)
        minWidth = std::min(minWidth, Usable(w, minWidth));
    for (float h : heights)
        minHeight = std::min(minHeight, Usable(h, minHeight));
    float r = std::min(0.4f * minWidth, 24.0f);
    r = std::min(r, 0.4f * minHeight);
    // Roundness moves the radius between m and r. Width 36, height 48 and Roundness 25 give r =
    // 14.4, m = 3 and a radius of 3 + 11.4 * 0.25 = 5.85. When r is 3 or less, Roundness changes
    // nothing.
    const float m = std::min(r, 3.0f);
    return m + (r - m) * Percent(roundness) * 0.01f;
}

int SectionCount(float crestLength)
{
    if (!std::isfinite(crestLength))
        return kMinSections;
    // The bounds are checked before the conversion to int, as a huge length would not fit one. A
    // crest of 600 gives 50 sections; beyond 2400 the count stays at 200 and the sections move
    // further apart.
    const double n = std::round(static_cast<double>(crestLength) / kSectionSpacing);
    if (n <= kMinSections)
        return kMinSections;
    if (n >= kMaxSections)
        return kMaxSections;
    return static_cast<int>(n);
}

int LeafCount(int sections, float leafDensity)
{
    // Forty leaves per cross-section at full density: 50 sections at 50 percent give 1000. The
    // upper limit also keeps the leaves' vertices, three each, within 16-bit indices.
    const double count = static_cast<double>(10 * sections) * 4.0 * Percent(leafDensity) * 0.01;
    const int whole = static_cast<int>(std::min(count, 1.0e6));
    if (whole < kMinLeaves)
        return 0;
    return std::min(whole, kMaxLeaves);
}

void Build(const Input& given, Output& out)
{
    // Cleared first, so that each early return below leaves an output with no sections and nothing
    // of an earlier build.
    out = Output();
    Input in = given;
    const int count = in.points.Size();
    if (count < 2)
        return;
    // Short lists are filled up and long ones cut to one entry per point, which Thin and the
    // splines rely on. This has to come before Thin.
    in.sharpness.resize(static_cast<size_t>(count), 0.0f);
    in.widths.resize(static_cast<size_t>(count), 36.0f);
    in.heights.resize(static_cast<size_t>(count), 48.0f);
    for (float& w : in.widths)
        w = Usable(w, 36.0f);
    for (float& h : in.heights)
        h = Usable(h, 48.0f);
    for (float& s : in.sharpness)
        s = std::isfinite(s) ? s : 0.0f;
    Thin(in);
    const int n = in.points.Size();

    // The crest line: the heights above the points, smoothed, then raised over the ground under each sample.
    const float radius = CornerRadius(in.widths, in.heights, in.roundness);
    // Here y holds the height above the ground, not a world height. Smoothing it alone and adding
    // the ground per sample lets the crest follow a rise between two control points.
    Vec3List raised;
    for (int i = 0; i < n; ++i)
        raised.PushBack(Vec3(in.points[i].x, in.heights[static_cast<size_t>(i)], in.points[i].z));
    Vec3List crest;
    SplinePolyline(raised, in.sharpness.data(), crest, false, nullptr, GroundHeightHost::kKeepHeight, kSamples);
    for (Vec3& c : crest)
        c.y += Ground(c);
    // The two sides; they take the crest's heights.
    Vec3List left, right;
    SplineBandEdges(left, right, in.points, in.sharpness, in.widths, false, nullptr, GroundHeightHost::kKeepHeight);
    // The three lines are cut to the same number of samples because the sides take the crest's
    // height index by index.
    const int samples = std::min({crest.Size(), left.Size(), right.Size()});
    if (samples < 2)
        return;
    crest.Resize(samples);
    left.Resize(samples);
    right.Resize(samples);
    for (int j = 0; j < samples; ++j)
        left[j].y = right[j].y = crest[j].y;

    // Each line has its own length, as the outer side of a bend is longer than the inner. Taking
    // the same fraction t of each keeps the three points of a section beside each other.
    const float lengthC = PolylineLength(crest, false);
    const float lengthL = PolylineLength(left, false);
    const float lengthR = PolylineLength(right, false);
    const int sections = SectionCount(lengthC);
    out.sections = sections;
    out.cornerRadius = radius;
    std::vector<Vec3> middle(static_cast<size_t>(sections)), sideA(middle.size()), sideB(middle.size()),
        across(middle.size()), footA(middle.size()), footB(middle.size());
    // One position per line, kept across the loop's steps; t grows from step to step, so the walk
    // can go forward from where it was.
    int segC = 0, segL = 0, segR = 0;
    float startC = 0.0f, startL = 0.0f, startR = 0.0f;
    for (int k = 0; k < sections; ++k) {
        const auto at = static_cast<size_t>(k);
        const float t = static_cast<float>(k) / static_cast<float>(sections - 1);
        MoveAlongPolyline(crest, t * lengthC, middle[at], segC, startC, false);
        MoveAlongPolyline(left, t * lengthL, sideA[at], segL, startL, false);
        MoveAlongPolyline(right, t * lengthR, sideB[at], segR, startR, false);
        // Points at equal fractions of the three lines can differ in height, so both sides are set
        // to the crest's to keep the section's top level.
        sideA[at].y = sideB[at].y = middle[at].y;
        across[at] = (sideB[at] - sideA[at]).Normalized();
        // Both walls go down to the lower ground of the two sides. On a slope the uphill wall then
        // reaches below the ground, and no gap opens under the downhill one.
        const float foot = std::min(Ground(sideA[at]), Ground(sideB[at]));
        footA[at] = Vec3(sideA[at].x, foot, sideA[at].z);
        footB[at] = Vec3(sideB[at].x, foot, sideB[at].z);
    }
    // Both directions point out of the hedge and are taken between feet, so they include the slope
    // of the ground along the hedge.
    const Vec3 startDir = (footA[0] - footA[1]).Normalized();
    const Vec3 endDir =
        (footA[static_cast<size_t>(sections - 1)] - footA[static_cast<size_t>(sections - 2)]).Normalized();
    const float half = radius * 0.5f;
    const float bulge = radius * 0.175f;
    Matrix top;
    // This one mapping, anchored at the first control point, serves the body's top, the end blends
    // and the top blend, so their pictures coincide.
    Matrix::SetGroundTextureMapping(top, in.points[0], Vec2(kTextureRepeat, -kTextureRepeat));

    // The body, one cross-section after another.
    out.body.resize(static_cast<size_t>(kSectionVertices * sections));
    for (int k = 0; k < sections; ++k) {
        const auto at = static_cast<size_t>(k);
        const Vec3& w = across[at];
        const Vec3 v1 = (kUp - w).Normalized();
        const Vec3 v2 = (kUp + w).Normalized();
        const Vec3 lower(0.0f, half, 0.0f);
        const Vec3 a = sideA[at], b = sideB[at];
        // The corner's rounding has one middle point: the centre of the line from the wall's top
        // to the edge of the flat top, pushed out by the bulge. With radius 8 it lies 4 in and 4
        // down from the sharp corner, then 1.4 outwards.
        const Vec3 p1 = a + w * half - lower + v1 * bulge;
        const Vec3 p2 = a + w * radius;
        const Vec3 p3 = b - w * half - lower + v2 * bulge;
        const Vec3 p4 = b - w * radius;
        const Vec3 wallA = a - Vec3(0.0f, radius, 0.0f);
        const Vec3 wallB = b - Vec3(0.0f, radius, 0.0f);
        const float u = static_cast<float>(k) * lengthC / (kTextureRepeat * static_cast<float>(sections));
        // The sides take v from the world height, so the picture runs on from the foot over the
        // rounded edge.
        auto side = [&](const Vec3& p, const Vec3& normal) { return MeshVertex(p, normal, u, -p.y / kTextureRepeat); };
        auto topped = [&](const Vec3& p) { return MeshVertex(p, kUp, TopMapping(top, p)); };
        MeshVertex* v = &out.body[static_cast<size_t>(kSectionVertices * k)];
        v[0] = side(footA[at], -w);
        v[1] = side(wallA, -w);
        v[2] = side(p1, v1);
        // The two edges of the flat top are stored twice, with the side mapping in slots 3 and 6
        // and the top mapping in 4 and 5, because one vertex can carry just one texture position.
        v[3] = side(p2, kUp);
        v[4] = topped(p2);
        v[5] = topped(p4);
        v[6] = side(p4, kUp);
        v[7] = side(p3, v2);
        v[8] = side(wallB, w);
        v[9] = side(footB[at], w);
    }
    // Seven quads of six indices between two neighbouring sections.
    out.bodyIndices.reserve(static_cast<size_t>(42 * (sections - 1)));
    for (int k = 0; k + 1 < sections; ++k)
        for (const auto& quad : kBodyQuads)
            AddQuad(out.bodyIndices, kSectionVertices * k, quad);

    // The end caps and their blends: the start in the section's order, the end reversed.
    MeshVertex ends[2][kSectionVertices];
    const MeshVertex* last = &out.body[static_cast<size_t>(kSectionVertices * (sections - 1))];
    // Seen from outside, the far end has its sides swapped. Reversing its slots, together with the
    // negated across below, lets both caps use the same code and index table and still face
    // outwards.
    for (int j = 0; j < kSectionVertices; ++j) {
        ends[0][j] = out.body[static_cast<size_t>(j)];
        ends[1][j] = last[kSectionVertices - 1 - j];
    }
    BuildEndCap(ends[0], startDir, across[0], radius, out.caps[0], out.capIndices[0]);
    BuildEndCap(ends[1], endDir, -across[static_cast<size_t>(sections - 1)], radius, out.caps[1], out.capIndices[1]);
    // The caps must be built by now, as the blends take their ring vertices from them.
    for (int e = 0; e < 2; ++e)
        BuildEndBlend(ends[e], out.caps[static_cast<size_t>(e)], top, radius, out.endBlends[static_cast<size_t>(e)]);
    // One list of colours and one of indices serve both ends, since the two blends have the same
    // slot order.
    out.endBlendColours.assign(kEndBlendVertices, kClear);
    std::fill_n(out.endBlendColours.begin(), kSectionVertices, kOpaque);
    for (const auto& quad : kEndBlendQuads)
        AddQuad(out.endBlendIndices, 0, quad);

    // The blend along the two rounded top edges.
    out.topBlend.resize(static_cast<size_t>(4 * sections));
    out.topBlendColours.resize(out.topBlend.size());
    for (int k = 0; k < sections; ++k) {
        const MeshVertex* v = &out.body[static_cast<size_t>(kSectionVertices * k)];
        MeshVertex* b = &out.topBlend[static_cast<size_t>(4 * k)];
        uint32_t* colour = &out.topBlendColours[static_cast<size_t>(4 * k)];
        // The middle of the rounded edge is mapped like the top here, though the body maps it like
        // the side. Fading from opaque at the top's edge to clear at this point hides the change
        // of picture.
        b[0] = MeshVertex(v[2].position, v[2].normal, TopMapping(top, v[2].position));
        b[1] = v[4];
        b[2] = v[5];
        b[3] = MeshVertex(v[7].position, v[7].normal, TopMapping(top, v[7].position));
        colour[0] = kClear;
        colour[1] = kOpaque;
        colour[2] = kOpaque;
        colour[3] = kClear;
    }
    out.topBlendIndices.reserve(static_cast<size_t>(12 * (sections - 1)));
    for (int k = 0; k + 1 < sections; ++k) {
        const int c = 4 * k;
        // Two strips, slots 0 to 1 and 2 to 3; the flat top between 1 and 2 gets no overlay
        // because it already shows the top mapping.
        for (int i : {c, c + 4, c + 5, c + 5, c + 1, c, c + 2, c + 6, c + 7, c + 7, c + 3, c + 2})
            out.topBlendIndices.push_back(static_cast<uint16_t>(i));
    }

    // The leaves, from the hedge's own seed; the shared generator goes on as if they had not been drawn.
    const int leafCount = in.leaves ? LeafCount(sections, in.leafDensity) : 0;
    if (leafCount > 0) {
        const uint32_t saved = RandomSeed;
        RandomSeed = in.leafSeed;
        // The output is both source and target: the function holds pointers into body and caps
        // while it fills the leaf lists, so it must not resize those two.
        BuildLeaves(leafCount, out, out.leaves, out.leafIndices);
        RandomSeed = saved;
    }
}

} // namespace HedgeGeometry
