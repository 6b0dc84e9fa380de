/*
 * Turns a house outline into a model whose new root holds the nodes Walls, Roof and Floor. Build
 * limits the numbers, cleans the points and turns the outline so that its normal points up; from
 * then on wall i runs from points[i] to points[i + 1] and slopes[i] is its slope. A pitched roof
 * passes through a list of RoofFace: BuildRoofFaces fills it from the straight skeleton,
 * ApplyOverhang moves its points in place, and BuildRoofMeshes and BuildFascia read the moved
 * points, so this order must stay. The faces are computed with the wall line at height 0 and
 * lifted by the Roof node's transform. When the roof fails, the walls and the floor are still in
 * the model.
 */
#include "objects/structures/buildings/HouseBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "app/base/App.h"
#include "app/document/objects/Shape.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/OutlineCleanup.h"
#include "core/geometry/RoofSkeleton.h"
#include "core/math/Color4.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/mesh/MeshBuilders.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"

namespace {

// The skeleton is asked for no roof over more corners than this (no house has as many): such an outline, which only
// a damaged record holds, gets its walls alone, in shared meshes, and the roof is reported as impossible, so that a
// record of tens of thousands of corners opens at once.
constexpr int kMaxRoofCorners = 500;
// Walls a shared mesh holds: two triangles of three vertices each, below the 65,536 vertices of a mesh.
constexpr int kWallsPerSharedMesh = 8192;
// A mesh builder is emptied into a mesh of its own before it holds more vertices than this.
constexpr int32_t kVerticesPerMesh = 60000;
// Coordinates beyond this magnitude are no house: they make no roof either.
constexpr float kLargestCoordinate = 1.0e7f;
// Heights, elevations and widths a damaged record may hold are used within this magnitude, so the geometry stays
// finite and measurable; the house keeps the values as read.
constexpr float kLargestValue = 1.0e6f;
// The steepest pitch the skeleton is asked for, in degrees.
constexpr float kSteepestPitch = 89.0f;

// Infinity and NaN give 0, not the nearer bound. Every range Build passes contains 0, so the
// result stays within low..high.
float Working(float value, float low, float high)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0f;
}

// The direction of v seen from above, at unit length. A vector that is vertical or nearly so has
// no such direction and comes back at its tiny length, so callers must expect a result near zero.
Vec3 HorizontalNormal(const Vec3& v)
{
    Vec3 d(v.x, 0.0f, v.z);
    const float length = d.Length();
    if (length > HouseBuilder::kTiny)
        d = d * (1.0f / length);
    return d;
}

// A vector no longer than kTiny is returned unchanged instead of being divided by almost nothing,
// so degenerate edges give a vector near zero and not NaN.
Vec3 SafeNormalize(const Vec3& v)
{
    const float length = v.Length();
    return length > HouseBuilder::kTiny ? v * (1.0f / length) : v;
}

// The horizontal outward normal of the edge a -> b of an outline whose normal points up.
Vec3 OutwardNormal(const Vec3& a, const Vec3& b)
{
    // An edge running along +x gives (1, 0, 0) x (0, 1, 0) = (0, 0, 1): with the outline's normal
    // up, the inside lies towards -z and the result points away from it. A vertical edge gives a
    // vector near zero.
    return SafeNormalize(HorizontalNormal(b - a).Cross(Vec3(0.0f, 1.0f, 0.0f)));
}

// Compares axis by axis, a box and not a sphere: points that differ by the full tolerance on all
// three axes still count as near.
bool Near(const Vec3& a, const Vec3& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

Matrix SegmentFrame(const Vec3& p0, const Vec3& p1, const Vec3& normal)
{
    Matrix frame;
    Matrix::SetFaceProjection(frame, p0, p1, normal, HouseBuilder::kTextureScale);
    return frame;
}

// Fewer than three indices make no triangle, so no empty mesh reaches the node. The released
// pointer is handed to the node and nothing here deletes it afterwards.
void AddMeshIfAny(ModelNode& node, const MeshBuilder& builder, const Material& material)
{
    if (builder.Indices.size() < 3)
        return;
    node.AddMesh(builder.CreateMesh(material).release());
}

Vec3List ToList(const std::vector<Vec3>& points)
{
    Vec3List list;
    list.Reserve(static_cast<int32_t>(points.size()));
    for (const Vec3& p : points)
        list.PushBack(p);
    return list;
}

// Without a device no texture is requested and the materials go without detail, so the geometry
// can be built with no device present.
Texture* DetailTexture(const char* name)
{
    return CurrentDevice ? App::GetTexture(name) : nullptr;
}

} // namespace

// Each position counts in the list as the earlier erasures left it: from {a, b, c, d} the
// positions {1, 1} take b and then c. A Fenwick tree of live counts finds each entry in
// logarithmic time instead of shifting the rest of the list at every erasure.
void HouseBuilder::EraseInTurn(std::vector<double>& values, const std::vector<int>& positions)
{
    const size_t n = values.size();
    if (positions.empty() || n == 0)
        return;
    // Node i counts the live entries of a block that ends at entry i and is as long as the lowest
    // set bit of i. Passing each finished sum on to its parent builds the tree in one sweep.
    std::vector<int> tree(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        tree[i] += 1;
        if (const size_t parent = i + (i & (~i + 1)); parent <= n)
            tree[parent] += tree[i];
    }
    // The largest power of two not above n is the first step of the descent below.
    size_t top = 1;
    while (top * 2 <= n)
        top *= 2;
    std::vector<char> alive(n, 1);
    int live = static_cast<int>(n);
    for (int position : positions) {
        // A position outside the live entries is skipped and does not shift the ones after it.
        if (position < 0 || position >= live)
            continue;
        // The entry with `position` live entries before it.
        size_t at = 0;
        // The descent steps over a block as long as its live count does not exceed what is left of
        // position. With n = 4, b gone and position 1: block 4 holds 3, too many; block 2 holds 1,
        // so at becomes 2 and before 0; block 3 holds 1, too many. Entry 2, which is c, is the
        // one.
        int before = position;
        for (size_t step = top; step > 0; step /= 2)
            if (at + step <= n && tree[at + step] <= before) {
                at += step;
                before -= tree[at];
            }
        alive[at] = 0;
        --live;
        // The array is zero based and the tree one based, hence at + 1. Each block that contains
        // the entry loses one.
        for (size_t i = at + 1; i <= n; i += i & (~i + 1))
            tree[i] -= 1;
    }
    // Compacts in place: kept is never ahead of i, so no value is overwritten before it is read.
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (alive[i])
            values[kept++] = values[i];
    values.resize(kept);
}

// Returns false when the outline has fewer than three usable corners or no roof can be made. In
// the first case the model is left with an empty root, and baseHeight and the outline are not
// touched; in the second the walls and the floor are built and baseHeight is set.
bool HouseBuilder::Build(Model& model, Shape& outline, float roofPitch, Texture* roofTexture, Texture* wallTexture,
                         uint32_t trimColor, float wallHeight, float elevation, float overhang, float fasciaWidth,
                         float cornerTrimWidth, float& baseHeight)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes the
    // flat pitch.
    if (!(roofPitch >= kFlatPitch))
        roofPitch = kFlatPitch;
    roofPitch = std::min(roofPitch, kSteepestPitch);
    wallHeight = Working(wallHeight, 0.0f, kLargestValue);
    elevation = Working(elevation, -kLargestValue, kLargestValue);
    overhang = Working(overhang, 0.0f, kLargestValue);
    fasciaWidth = Working(fasciaWidth, 0.0f, kLargestValue);
    cornerTrimWidth = Working(cornerTrimWidth, 0.0f, kLargestValue);
    const bool flat = roofPitch <= kFlatPitch;
    model.GetRootNode();
    // The new root replaces the former one, so nothing of an earlier build remains beside the new
    // nodes.
    model.SetRootNode(std::make_unique<ModelNode>("", &model));
    auto walls = std::make_unique<ModelNode>("Walls", &model);
    auto roof = std::make_unique<ModelNode>("Roof", &model);

    // The control points in world coordinates on whole units, and each edge's slope.
    Vec3List points;
    // One slope in radians for each kept point, for the edge that starts there. A skipped point
    // must skip its slope too, while the gable value is still looked up by the outline's own index
    // i.
    std::vector<double> slopes;
    const int n = outline.GetNumPoints();
    const ShapeChannel& gables = outline.GetChannel(0);
    int gableCount = 0;
    for (int i = 0; i < n; ++i) {
        const Vec3 p = outline.GetPoint(i);
        // A point that is no number, or lies beyond any site, never reaches the geometry.
        if (!std::isfinite(p.x) || !std::isfinite(p.z) || std::fabs(p.x) > kLargestCoordinate ||
            std::fabs(p.z) > kLargestCoordinate)
            continue;
        points.PushBack(Vec3(std::round(p.x), 0.0f, std::round(p.z)));
        const bool gable =
            static_cast<size_t>(i) < gables.values.size() && gables.values[static_cast<size_t>(i)] > 0.0f;
        gableCount += gable ? 1 : 0;
        slopes.push_back(gable ? kGableSlope : roofPitch * kDegreesToRadians);
    }
    // If every wall is marked as a gable, the first one gets the roof pitch after all, so the
    // skeleton has at least one sloping side to work with.
    if (!slopes.empty() && gableCount == static_cast<int>(slopes.size()))
        slopes[0] = roofPitch * kDegreesToRadians;

    // The cleanup drops points and reports their positions, and the same erasures are applied to
    // the slopes, or a gable would move to another wall. The resize then makes the two lengths
    // equal whatever was reported, with the roof pitch for any slope that is lacking.
    std::vector<int> removed;
    RemoveRedundantPoints(points, true, &removed, kMergeTolerance);
    EraseInTurn(slopes, removed);
    slopes.resize(static_cast<size_t>(points.Size()), roofPitch * kDegreesToRadians);

    if (points.Size() < 3) {
        App::Log("%s", kInvalidShapeLog);
        return false;
    }
    if (PolygonNormalOfList(points).y < 0.0f) {
        // Reversing the points also changes which point an edge starts at, so the slopes need one
        // more step. Points A B C D have the slopes AB BC CD DA; the reversed points D C B A need
        // DC CB BA AD. Reversing the slopes gives DA CD BC AB, and the rotation by one makes it CD
        // BC AB DA, which fits.
        std::reverse(points.begin(), points.end());
        std::reverse(slopes.begin(), slopes.end());
        std::rotate(slopes.begin(), slopes.begin() + 1, slopes.end());
    }

    Material roofMaterial(Color4(0xFFFFFFFFu), roofTexture, RenderModeModel, 0, 0);
    Material wallMaterial(Color4(0xFFFFFFFFu), wallTexture, RenderModeModel, 0, 0);
    if (Texture* detail = DetailTexture(kWallDetail))
        wallMaterial.SetDetailTexture(detail);
    Material trimMaterial(Color4(trimColor), nullptr, RenderModeModel, 1, 0);
    if (Texture* detail = DetailTexture(kTrimDetail))
        trimMaterial.SetDetailTexture(detail);

    // The lowest ground under the outline's curve, raised by the elevation; numbers that are not finite give 0.
    float lowest = std::numeric_limits<float>::max();
    for (const Vec3& p : outline.GetCurve().points)
        if (std::isfinite(p.y))
            lowest = std::min(lowest, p.y);
    if (lowest == std::numeric_limits<float>::max())
        lowest = 0.0f;
    // The walls, the trim, the roof and the floor all take their heights from this one value, so
    // the house stands level at its lowest ground even on a slope.
    baseHeight = lowest + elevation;
    const float wallTop = baseHeight + wallHeight;

    BuildWalls(*walls, baseHeight, wallHeight, points, wallMaterial);
    if (cornerTrimWidth > kTiny && points.Size() <= kMaxRoofCorners)
        BuildCornerTrim(*walls, baseHeight, cornerTrimWidth, wallHeight, points, trimMaterial);

    bool ok = true;
    if (points.Size() > kMaxRoofCorners) {
        App::Log("%s", kInvalidRoofLog);
        ok = false;
    } else if (flat) {
        BuildFlatRoof(*roof, wallTop, points, roofMaterial);
    } else {
        std::vector<RoofFace> faces;
        if (!BuildRoofFaces(faces, points, slopes)) {
            ok = false;
        } else {
            // Must come before the meshes and the fascia are built, because both read the points
            // that this moves.
            if (overhang > 0.0f)
                ApplyOverhang(faces, overhang);
            BuildRoofMeshes(*roof, *walls, faces, roofMaterial, wallMaterial, wallTop);
            BuildFascia(*roof, faces, fasciaWidth, trimMaterial);
            // The soffit hangs fasciaWidth below the roof faces, so lifting the node by that much
            // more puts the soffit at the top of the walls along the wall line. With a base of 0,
            // walls of 120 and a fascia of 4 the node stands at 124 and the soffit meets the walls
            // at 120.
            Matrix at;
            at.SetTranslationXYZ(0.0f, wallTop + fasciaWidth, 0.0f);
            roof->SetTransform(at);
        }
    }

    // From here the released nodes belong to the model's tree. This runs whether or not the roof
    // succeeded; after a failure the Roof node is simply empty.
    ModelNode* root = model.GetRootNode();
    root->AddChild(walls.release());
    root = model.GetRootNode();
    root->AddChild(roof.release());
    auto floor = std::make_unique<ModelNode>("Floor", &model);
    if (points.Size() <= kMaxRoofCorners)
        BuildFloor(*floor, baseHeight, points, trimMaterial);
    model.GetRootNode()->AddChild(floor.release());
    model.SetBoundsDirty();

    outline.Rebuild(0, baseHeight, -1);
    return ok;
}

void HouseBuilder::BuildWalls(ModelNode& walls, float baseHeight, float wallHeight, const Vec3List& points,
                              const Material& wallMaterial)
{
    const int n = points.Size();
    // Too many corners for a mesh per wall. A full batch of 8192 walls makes 8192 x 6 = 49,152
    // vertices, which fits one mesh.
    if (n > kMaxRoofCorners) {
        for (int first = 0; first < n; first += kWallsPerSharedMesh) {
            MeshBuilder builder(false);
            for (int i = first; i < std::min(n, first + kWallsPerSharedMesh); ++i) {
                const Vec3& a = points[i];
                const Vec3& b = points[(i + 1) % n];
                builder.AddQuad(Vec3(a.x, baseHeight, a.z), Vec3(b.x, baseHeight, b.z),
                                Vec3(b.x, baseHeight + wallHeight, b.z), Vec3(a.x, baseHeight + wallHeight, a.z),
                                kWallTextureScale);
            }
            AddMeshIfAny(walls, builder, wallMaterial);
        }
        return;
    }
    // Here each wall is a mesh of its own, a ribbon between its bottom and top edge. The modulo
    // closes the outline from the last point to the first, and a wall for which no ribbon is
    // returned is left out.
    for (int i = 0; i < n; ++i) {
        const Vec3& a = points[i];
        const Vec3& b = points[(i + 1) % n];
        const Vec3List bottom{Vec3(a.x, baseHeight, a.z), Vec3(b.x, baseHeight, b.z)};
        const Vec3List top{Vec3(a.x, baseHeight + wallHeight, a.z), Vec3(b.x, baseHeight + wallHeight, b.z)};
        if (std::unique_ptr<Mesh> mesh =
                BuildRibbonMesh(bottom, top, 2, 2, kWallTextureScale, wallMaterial, false, true))
            walls.AddMesh(mesh.release());
    }
}

// Wraps each outward corner in an upright strip that reaches trimWidth along both walls and stands
// kCornerTrimStandOff in front of them. It relies on the outline's normal pointing up: both the
// outward normals and the test for inward corners depend on it.
void HouseBuilder::BuildCornerTrim(ModelNode& walls, float baseHeight, float trimWidth, float wallHeight,
                                   const Vec3List& points, const Material& trimMaterial)
{
    const int n = points.Size();
    if (n < 3)
        return;
    std::vector<Vec3> normals(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        normals[static_cast<size_t>(i)] = OutwardNormal(points[i], points[(i + 1) % n]);
    MeshBuilder builder(true);
    for (int i = 0; i < n; ++i) {
        const Vec3& p = points[i];
        const Vec3& a = points[(i + n - 1) % n];
        const Vec3& b = points[(i + 1) % n];
        Vec3 corner;
        // Turning from the next point to the previous one gives an upward normal at an outward
        // corner and a downward one at an inward corner, which gets no trim.
        TriangleNormal(corner, p, b, a);
        if (corner.y < 0.0f)
            continue;
        const Vec3& nPrev = normals[static_cast<size_t>((i + n - 1) % n)];
        const Vec3& nNext = normals[static_cast<size_t>(i)];
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // give NaN. Corners that turn by less than kCornerTrimAngle are almost straight and are
        // left bare.
        const float c = std::clamp(nPrev.Dot(nNext), -1.0f, 1.0f);
        if (std::acos(c) < kCornerTrimAngle)
            continue;
        const Vec3 u = SafeNormalize(b - p) * trimWidth;
        const Vec3 w = SafeNormalize(a - p) * trimWidth;
        // The front edge of the strip lies on the bisector of the two wall normals, stretched
        // until it is the stand-off away from both walls. At a right angle with normals (1, 0, 0)
        // and (0, 0, 1) along is 0.707, so m becomes 1.414 times the stand-off long, which is one
        // stand-off on each axis.
        Vec3 m = SafeNormalize(nPrev + nNext);
        const float along = m.Dot(nNext);
        if (std::fabs(along) < kTiny)
            continue;
        m = m * (kCornerTrimStandOff / along);
        // The cross-section seen from above: 0 to 2 lie on the walls with the corner itself at 1,
        // and 3 to 5 are their counterparts in front.
        const Vec3 profile[6] = {
            p + u, p, p + w, p + w + nPrev * kCornerTrimStandOff, p + m, p + u + nNext * kCornerTrimStandOff};
        auto lowAt = [&](int k) { return Vec3(profile[k].x, baseHeight, profile[k].z); };
        auto highAt = [&](int k) { return Vec3(profile[k].x, baseHeight + wallHeight, profile[k].z); };
        // The two front faces, then the narrow returns at both ends. The sides that lie against
        // the walls, 0 to 1 and 1 to 2, get no faces.
        const int quads[4][2] = {{5, 4}, {4, 3}, {0, 5}, {3, 2}};
        for (const auto& q : quads) {
            const Vec3List quad{lowAt(q[0]), highAt(q[0]), highAt(q[1]), lowAt(q[1])};
            Vec3 normal;
            TriangleNormal(normal, quad[0], quad[1], quad[2]);
            builder.AddConcavePoly(quad, normal, SegmentFrame(quad[0], quad[3], normal));
        }
        if (builder.GetVertexCount() > kVerticesPerMesh) {
            AddMeshIfAny(walls, builder, trimMaterial);
            builder.Clear();
        }
    }
    AddMeshIfAny(walls, builder, trimMaterial);
}

// The polygon is built at height 0 and the node's transform lifts it. The caller's normal decides
// which side it faces: up for the flat roof, down for the floor. At least one point is required,
// because the bounds start from points[0].
void HouseBuilder::BuildLevelPolygon(ModelNode& node, float height, const Vec3List& points, const Vec3& normal,
                                     const Material& material)
{
    Matrix at;
    at.SetTranslationXYZ(0.0f, height, 0.0f);
    node.SetTransform(at);
    Vec3 low = points[0], high = points[0];
    for (const Vec3& p : points) {
        low.x = std::min(low.x, p.x), low.z = std::min(low.z, p.z);
        high.x = std::max(high.x, p.x), high.z = std::max(high.z, p.z);
    }
    // The texture is anchored at the centre of the bounding box, so its coordinates are (0, 0)
    // there and stay small however far the house is from the world origin.
    const float cx = 0.5f * (low.x + high.x), cz = 0.5f * (low.z + high.z);
    // u = 0.02 (x - cx), v = 0.02 (z - cz).
    Matrix frame;
    frame._11 = kTextureScale, frame._12 = 0.0f;
    frame._21 = 0.0f, frame._22 = 0.0f, frame._23 = 1.0f;
    frame._31 = 0.0f, frame._32 = kTextureScale, frame._33 = 0.0f;
    frame._41 = -kTextureScale * cx, frame._42 = -kTextureScale * cz;
    Vec3List level;
    level.Reserve(points.Size());
    for (const Vec3& p : points)
        level.PushBack(Vec3(p.x, 0.0f, p.z));
    MeshBuilder builder(true);
    builder.AddConcavePoly(level, normal, frame);
    AddMeshIfAny(node, builder, material);
}

void HouseBuilder::BuildFlatRoof(ModelNode& roof, float height, const Vec3List& points, const Material& roofMaterial)
{
    BuildLevelPolygon(roof, height, points, Vec3(0.0f, 1.0f, 0.0f), roofMaterial);
}

void HouseBuilder::BuildFloor(ModelNode& floor, float height, const Vec3List& points, const Material& trimMaterial)
{
    BuildLevelPolygon(floor, height, points, Vec3(0.0f, -1.0f, 0.0f), trimMaterial);
}

// Makes one face per wall, faces[i] for the wall from points[i], with that wall as its edge 0.
// links holds for each edge the id of the gable it borders, or 0; offsets holds for each point its
// shift per unit of overhang. slopes needs a value for every point. On failure faces is left
// empty.
bool HouseBuilder::BuildRoofFaces(std::vector<RoofFace>& faces, const Vec3List& points,
                                  const std::vector<double>& slopes)
{
    faces.clear();
    const int n = points.Size();
    std::vector<RoofPoint> input(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        input[static_cast<size_t>(i)] = {points[i].x, 0.0, points[i].z, slopes[static_cast<size_t>(i)]};
    RoofSkeleton skeleton;
    skeleton.Run(input);
    const std::vector<SkeletonLine> lines = skeleton.BuildFaces(input);
    if (lines.empty()) {
        App::Log("%s", kInvalidRoofLog);
        return false;
    }
    // Compares only the position seen from above; heights play no part in finding the wall's line.
    auto same = [](const SkeletonVertex* v, const RoofPoint& p) {
        return v && std::fabs(v->position.x - p.x) <= kVertexTolerance &&
               std::fabs(v->position.z - p.z) <= kVertexTolerance;
    };
    auto toPoint = [](const SkeletonVertex* v) {
        return Vec3(static_cast<float>(v->position.x), static_cast<float>(v->position.y),
                    static_cast<float>(v->position.z));
    };
    faces.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const RoofPoint& from = input[static_cast<size_t>(i)];
        const RoofPoint& to = input[static_cast<size_t>((i + 1) % n)];
        const SkeletonLine* start = nullptr;
        for (const SkeletonLine& line : lines)
            if (same(line.lower, from) && same(line.higher, to)) {
                start = &line;
                break;
            }
        // The face walk: from the edge's far end round the face until the chain comes back to the edge.
        std::vector<Vec3>& chain = faces[static_cast<size_t>(i)].points;
        bool closed = false;
        if (start) {
            chain.push_back(toPoint(start->lower));
            const SkeletonVertex* at = start->higher;
            const SkeletonLine* next = start->higherRight;
            // Each pass adds one point, so a walk that has more points than there are lines to
            // follow is going round without meeting its start; it ends as not closed.
            const size_t guard = lines.size() + 2;
            while (next && chain.size() <= guard) {
                if (next->id == start->id) {
                    closed = true;
                    break;
                }
                chain.push_back(toPoint(at));
                // Which end of the line was reached decides the link to follow: higherRight at the
                // higher end, lowerLeft at the lower one. This keeps the walk on the same side of
                // the lines, round a single face. A line that has the vertex at neither end breaks
                // the walk.
                if (next->lower == at) {
                    at = next->higher;
                    next = next->higherRight;
                } else if (next->higher == at) {
                    at = next->lower;
                    next = next->lowerLeft;
                } else {
                    break;
                }
            }
        }
        // One face that does not close rejects the whole roof, so the later steps never see a
        // partial set.
        if (!closed) {
            App::Log("%s", kInvalidRoofLog);
            faces.clear();
            return false;
        }
        // Corners the skeleton met twice within its tolerance count once.
        std::vector<Vec3> merged;
        for (const Vec3& p : chain)
            if (merged.empty() || !Near(merged.back(), p, static_cast<float>(kVertexTolerance)))
                merged.push_back(p);
        // The chain is a ring, so its last point can also coincide with its first. At least two
        // points are kept.
        while (merged.size() > 2 && Near(merged.back(), merged.front(), static_cast<float>(kVertexTolerance)))
            merged.pop_back();
        chain = merged;
    }

    // Gable ids count from 1 because 0 means no gable. A gable starts with all its edges linked to
    // itself, and the neighbour search below may clear some of them.
    int nextGable = 0;
    for (int i = 0; i < n; ++i) {
        RoofFace& face = faces[static_cast<size_t>(i)];
        face.normal = PolygonNormalOfList(ToList(face.points));
        face.links.assign(face.points.size(), 0);
        if (std::fabs(slopes[static_cast<size_t>(i)] - kGableSlope) < 1e-6) {
            face.gableId = ++nextGable;
            std::fill(face.links.begin(), face.links.end(), face.gableId);
        }
        // Taken before the overhang moves the points, so the texture keeps its place on the face
        // whatever the overhang is.
        face.uvFrame = face.points.size() >= 2 ? SegmentFrame(face.points[0], face.points[1], face.normal) : Matrix();
        face.offsets.assign(face.points.size(), Vec3());
    }

    for (RoofFace& face : faces) {
        if (face.gableId != 0)
            continue;
        const size_t m = face.points.size();
        if (m < 3)
            continue;
        const std::vector<Vec3>& p = face.points;
        std::vector<Vec3> edgeNormals(m);
        for (size_t j = 0; j < m; ++j)
            edgeNormals[j] = OutwardNormal(p[j], p[(j + 1) % m]);
        for (size_t j = 0; j < m; ++j) {
            const Vec3& a = p[j];
            const Vec3& b = p[(j + 1) % m];
            for (RoofFace& other : faces) {
                if (&other == &face)
                    continue;
                const size_t k = other.points.size();
                bool found = false;
                for (size_t e = 0; e < k; ++e) {
                    // The faces run round in the same sense, so a shared edge that goes from a to
                    // b in one goes from b to a in the other.
                    if (Near(other.points[(e + 1) % k], a, kSharedEdgeTolerance) &&
                        Near(other.points[e], b, kSharedEdgeTolerance)) {
                        if (other.gableId != 0) {
                            // The gable faces the same way as this edge's outward side, so the
                            // roof ends above it: the edge will overhang and carry a fascia board.
                            // Otherwise the roof does not end there and the gable's own link is
                            // cleared.
                            if (other.normal.Dot(edgeNormals[j]) > kTiny)
                                face.links[j] = other.gableId;
                            else
                                other.links[e] = 0;
                        }
                        found = true;
                        break;
                    }
                }
                if (found)
                    break;
            }
        }
        for (size_t j = 0; j < m; ++j) {
            // Only the edge along the wall, j == 0, and the edges above a gable are pushed
            // outward; ridges, hips and valleys stay where they are.
            if (j != 0 && face.links[j] == 0)
                continue;
            const Vec3& e = edgeNormals[j];
            // Each end of a pushed edge slides along the neighbouring edge, which keeps it in the
            // plane of the face. Dividing by the outward part makes the shift one unit outward per
            // unit of overhang. For a 45 degree hip at a square corner d1 is (1, -1, 1) / 1.732
            // and s1 is 0.577, giving (1, -1, 1): an overhang of 12 goes 12 out and 12 down. A
            // neighbour almost parallel to the edge is skipped, as the quotient would be huge.
            const Vec3 d1 = SafeNormalize(p[j] - p[(j + m - 1) % m]);
            const Vec3 d2 = SafeNormalize(p[(j + 1) % m] - p[(j + 2) % m]);
            const float s1 = d1.x * e.x + d1.z * e.z;
            const float s2 = d2.x * e.x + d2.z * e.z;
            if (std::fabs(s1) > kDirectionThreshold)
                face.offsets[j] = face.offsets[j] + d1 * (1.0f / s1);
            // Added, not assigned: a point between two pushed edges, such as the lower end of a
            // gable slope, needs both shifts.
            if (std::fabs(s2) > kDirectionThreshold)
                face.offsets[(j + 1) % m] = face.offsets[(j + 1) % m] + d2 * (1.0f / s2);
        }
    }
    return true;
}

// Finds how far the edges can be pushed before one shrinks to nothing, which happens where the
// paths of its two ends cross. If the ends of a wall 20 long each move 1 inward per unit outward,
// they meet 10 out and the limit is 10. Without such an edge the answer is kNoLimit.
float HouseBuilder::OverhangLimit(const std::vector<RoofFace>& faces, float overhang)
{
    float limit = kNoLimit;
    for (const RoofFace& face : faces) {
        if (face.gableId != 0)
            continue;
        const size_t m = face.points.size();
        for (size_t j = 0; j < m && m >= 2; ++j) {
            const Vec3& a = face.points[j];
            const Vec3& b = face.points[(j + 1) % m];
            const Vec3 a2 = a + face.offsets[j] * overhang;
            const Vec3 b2 = b + face.offsets[(j + 1) % m] * overhang;
            Vec3 pa, pb;
            float ma = 0.0f, mb = 0.0f;
            if (!LineLineClosestPoints(a, a2, b, b2, pa, pb, ma, mb))
                continue;
            // The paths cross behind or at the edge, so it does not shrink as it moves outward and
            // sets no limit.
            if (ma <= kTiny || mb <= kTiny)
                continue;
            const Vec3 mid = (pa + pb) * 0.5f;
            const float candidate = std::fabs((mid - a).Dot(OutwardNormal(a, b)));
            limit = std::min(limit, candidate);
        }
    }
    return limit;
}

// The margin is taken off in every case, which keeps a limited edge short of the point where its
// ends meet. The offsets of gable faces are all zero, so the gables stay in the plane of their
// walls.
void HouseBuilder::ApplyOverhang(std::vector<RoofFace>& faces, float overhang)
{
    const float h = std::min(overhang, OverhangLimit(faces, overhang)) - kOverhangMargin;
    for (RoofFace& face : faces)
        for (size_t j = 0; j < face.points.size(); ++j)
            face.points[j] = face.points[j] + face.offsets[j] * h;
}

void HouseBuilder::BuildRoofMeshes(ModelNode& roof, ModelNode& walls, const std::vector<RoofFace>& faces,
                                   const Material& roofMaterial, const Material& wallMaterial, float wallTop)
{
    MeshBuilder roofBuilder(true);
    MeshBuilder gableBuilder(true);
    for (const RoofFace& face : faces) {
        if (face.points.size() < 3)
            continue;
        if (face.gableId == 0) {
            roofBuilder.AddConcavePoly(ToList(face.points), face.normal, face.uvFrame);
            continue;
        }
        // Gables belong to the Walls node, which Build gives no transform, so wallTop is added to
        // the points themselves. The sloping faces stay near height 0 because the Roof node lifts
        // them.
        Vec3List raised = ToList(face.points);
        for (Vec3& p : raised)
            p.y += wallTop;
        gableBuilder.AddConcavePoly(raised, face.normal, face.uvFrame);
    }
    AddMeshIfAny(roof, roofBuilder, roofMaterial);
    AddMeshIfAny(walls, gableBuilder, wallMaterial);
}

// Closes the roof from below and at its rims. Each sloping face gets a lowered copy as soffit, and
// boards of height fasciaWidth join the two along the pushed edges. Gable faces get neither.
void HouseBuilder::BuildFascia(ModelNode& roof, const std::vector<RoofFace>& faces, float fasciaWidth,
                               const Material& trimMaterial)
{
    MeshBuilder builder(true);
    // Holds a positive height and is therefore subtracted wherever it is used.
    const Vec3 down(0.0f, fasciaWidth, 0.0f);
    for (const RoofFace& face : faces) {
        if (face.gableId != 0 || face.points.size() < 3)
            continue;
        const size_t m = face.points.size();
        Vec3List soffit;
        // The points are taken in reverse order to match the negated normal, so that the soffit
        // faces down.
        for (size_t j = m; j-- > 0;)
            soffit.PushBack(face.points[j] - down);
        builder.AddConcavePoly(soffit, face.normal * -1.0f, face.uvFrame);
        for (size_t j = 0; j < m; ++j) {
            // The same test that chose the edges to push in BuildRoofFaces; the two must agree, or
            // an overhanging edge would lack its board.
            if (j != 0 && face.links[j] == 0)
                continue;
            const Vec3& a = face.points[j];
            const Vec3& b = face.points[(j + 1) % m];
            Vec3 normal;
            if (j == 0) {
                normal = OutwardNormal(a, b);
                // An edge too short to have a direction gives a normal near zero; a fixed one
                // stands in so that the projection has a usable axis.
                if (normal.LengthSquared() < kTiny)
                    normal = Vec3(0.0f, 0.0f, 1.0f);
            } else {
                normal = Vec3(0.0f, 0.0f, 1.0f);
                // A board above a gable takes the gable's normal and so runs parallel to that
                // wall, although its edge climbs with the roof.
                for (const RoofFace& gable : faces)
                    if (gable.gableId == face.links[j]) {
                        normal = gable.normal;
                        break;
                    }
            }
            const Vec3List board{b, a, a - down, b - down};
            builder.AddConcavePoly(board, normal, SegmentFrame(a, b, normal));
        }
    }
    AddMeshIfAny(roof, builder, trimMaterial);
}
