// The geometry of a retaining wall: the path its meshes and its cut follow, the meshes of the body, the ends and
// the cap, and the outline inside which it cuts the terrain; with the helpers the edging shares.

#include "objects/terrain/walls/RetWallGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/OutlineCleanup.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/Color4.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilders.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/objects/Shape.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/walls/RetWall.h"

namespace WallGeometry {

// Curves the points with their sharpness values, one per point. A list of any other length is
// dropped and a null pointer goes to the spline instead, so a mismatch cannot make it read past
// the end of the values.
void Tessellate(const Vec3List& points, const std::vector<float>& sharpness, bool closed, Vec3List& out, int groundMode,
                int steps)
{
    const bool haveSharpness = static_cast<int>(sharpness.size()) == points.Size();
    SplinePolyline(points, haveSharpness ? sharpness.data() : nullptr, out, closed, nullptr, groundMode, steps);
}

// A closed outline has as many segments as points and an open one has one fewer: 5 points give 5
// segments closed, 4 open. Rails that are to be paired sample by sample need the same step count,
// so BuildMesh asks once and uses the answer for both.
int StepsFor(int points, bool closed)
{
    return StepsWithinBudget(closed ? points : points - 1, kSamples, kCurvePointBudget);
}

void StraightLine(const Vec3& a, const Vec3& b, Vec3List& out, int groundMode)
{
    const Vec3List ends{a, b};
    const std::vector<float> sharp{1.0f, 1.0f};
    Tessellate(ends, sharp, false, out, groundMode);
}

// The rounding is done in double and both limits are compared before the cast, so a huge value
// cannot overflow the int. Infinity and NaN give the lower limit.
int GridCount(float x, int lo, int hi)
{
    if (!std::isfinite(x))
        return lo;
    const double n = std::round(static_cast<double>(x));
    if (n <= lo)
        return lo;
    if (n >= hi)
        return hi;
    return static_cast<int>(n);
}

// Gives the zero vector when there is no usable direction; callers either test for it, as
// BuildCutOutline does, or let it turn an offset into nothing.
Vec3 SafeNormal(const Vec3& v)
{
    const float length = v.Length();
    // Written as a negated comparison so that a NaN length also takes this branch.
    if (!(length >= 1e-6f) || !std::isfinite(length))
        return Vec3();
    return v * (1.0f / length);
}

float Finite(float value)
{
    if (!std::isfinite(value))
        return 0.0f;
    return std::clamp(value, -kLargestValue, kLargestValue);
}

// Adds nothing when either rail has fewer than two points or the builder returns no mesh. The node
// receives a released pointer, so the mesh is no longer held here.
void AddLoft(ModelNode& node, const Vec3List& a, const Vec3List& b, int columns, int rows, const Material& material,
             bool closed, bool vertical)
{
    if (a.Size() < 2 || b.Size() < 2)
        return;
    std::unique_ptr<Mesh> mesh = BuildRibbonMesh(a, b, columns, rows, kTextureScale, material, closed, vertical);
    if (mesh)
        node.AddMesh(mesh.release());
}

std::vector<float> SharpnessOf(const Shape& shape)
{
    std::vector<float> values(static_cast<size_t>(shape.GetNumPoints()));
    for (int i = 0; i < shape.GetNumPoints(); ++i)
        values[static_cast<size_t>(i)] = shape.GetPointSharpness(i);
    return values;
}

Material WhiteMaterial(Texture* texture)
{
    return Material(Color4(1.0f, 1.0f, 1.0f, 1.0f), texture, RenderModeModel, 0, 0);
}

} // namespace WallGeometry

using namespace WallGeometry;

namespace {

template <class T>
void Reverse(std::vector<T>& values)
{
    std::reverse(values.begin(), values.end());
}

void ReverseList(Vec3List& points)
{
    std::reverse(points.begin(), points.end());
}

template <class T>
void RemoveFirst(std::vector<T>& values)
{
    if (!values.empty())
        values.erase(values.begin());
}

template <class T>
void RemoveLast(std::vector<T>& values)
{
    if (!values.empty())
        values.pop_back();
}

float DistanceXZ(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

float TerrainHeight(const Vec3& point)
{
    return GroundHeightHost::Get().GroundHeight(point, GroundHeightHost::kTerrain);
}

float CellSize()
{
    const auto* terrain = SceneTerrain();
    return terrain ? terrain->GetCellSize() : Terrain::kDefaultResolution;
}

// Keeps the values the same length as the points (a damaged record may hold fewer), within the working range.
void FitValues(std::vector<float>& values, int count, float fallback)
{
    // A negative count would turn into a huge size in the cast, hence the floor of zero.
    values.resize(static_cast<size_t>(std::max(count, 0)), fallback);
    for (float& v : values)
        v = Finite(v);
}

} // namespace

// Works on a copy of channel 0: the minimum for a cutting wall thickens what is built, while the
// width stored per point stays as it was.
void RetWall::GetWallWidths(std::vector<float>& widths) const
{
    widths = shape.GetChannel(0).values;
    if (cutTerrain)
        for (float& w : widths)
            w = std::max(w, kMinCutWidth);
}

// Makes the path that both the mesh and the cut outline follow. The three value lists are changed
// in place along with the points, so index i keeps meaning the same point through every reversal
// and removal; callers index them by point afterwards.
void RetWall::PrepareWallPath(Vec3List& points, Vec3List& curve, std::vector<float>& sharpness,
                              std::vector<float>& widths, std::vector<float>& heights, bool trim) const
{
    const int n = shape.GetNumPoints();
    points.Clear();
    for (int i = 0; i < n; ++i)
        points.PushBack(shape.GetPoint(i));
    sharpness.resize(static_cast<size_t>(n), 0.0f);
    FitValues(widths, n, kMinCutWidth);
    FitValues(heights, n, 60.0f);
    // A closed outline always runs the same way round, so either drawing direction builds the same wall.
    if (shape.IsClosed()) {
        // Sums twice the signed area in the XZ plane. The square (0,0), (10,0), (10,10), (0,10)
        // gives -200 and is kept; drawn the other way round it gives +200 and is reversed.
        double turn = 0.0;
        for (int i = 0; i < n; ++i) {
            const Vec3& a = points[i];
            const Vec3& b = points[(i + 1) % n];
            turn += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
        }
        if (turn > 0.0) {
            ReverseList(points);
            Reverse(sharpness);
            Reverse(widths);
            Reverse(heights);
        }
    }
    // Has to follow the step above: done earlier, the flip of a closed outline would be undone by
    // it. Reversing the path swaps the side the wall is offset to, and for an open wall the part
    // of the box that is cut.
    if (reverseCutDir) {
        ReverseList(points);
        Reverse(sharpness);
        Reverse(widths);
        Reverse(heights);
    }
    // The path is flat at the cut height; the wall's own heights travel in their separate list.
    for (Vec3& p : points)
        p.y = cutHeight;
    // Drops an end point that sits within 24 of its neighbour, provided the two ends are more than
    // 48 apart. With the first two points 10 apart, the second becomes the new end and takes
    // sharpness 1. BuildMesh asks for this, BuildCutOutline does not.
    if (trim && cutRadius > 1e-6f && points.Size() >= 3 && DistanceXZ(points[0], points.Back()) > 48.0f) {
        if (DistanceXZ(points[0], points[1]) < 24.0f) {
            points.RemoveAt(0);
            RemoveFirst(sharpness);
            RemoveFirst(widths);
            RemoveFirst(heights);
            sharpness.front() = 1.0f;
        }
        const int m = points.Size();
        // Tests the count again because the start may already have lost a point; at least two must
        // remain to form a path.
        if (m > 2 && DistanceXZ(points[m - 1], points[m - 2]) < 24.0f) {
            points.RemoveAt(m - 1);
            RemoveLast(sharpness);
            RemoveLast(widths);
            RemoveLast(heights);
            sharpness.back() = 1.0f;
        }
    }
    Tessellate(points, sharpness, shape.IsClosed(), curve, 0, StepsFor(points.Size(), shape.IsClosed()));
}

// A closed wall cuts inside its own curve. An open one is extended from both ends to the edge of
// its bounds, and the region is closed along that edge. The bounds must therefore be current
// before this runs. Each early return leaves the outline empty, since it is cleared first.
void RetWall::BuildCutOutline()
{
    cutOutline.points.Clear();
    cutOutline.closed = true;
    cutOutline.length = 0.0f;
    if (cutRadius < 1e-6f)
        return;
    std::vector<float> sharpness = SharpnessOf(shape);
    std::vector<float> heights = shape.GetChannel(1).values;
    std::vector<float> widths;
    GetWallWidths(widths);
    Vec3List points, curve;
    PrepareWallPath(points, curve, sharpness, widths, heights, false);
    if (shape.IsClosed()) {
        cutOutline.Build(curve, Matrix(), true);
        return;
    }
    const int n = curve.Size();
    if (n < 2)
        return;
    Vec3 startDir = SafeNormal(curve[0] - curve[1]);
    Vec3 endDir = SafeNormal(curve[n - 1] - curve[n - 2]);
    if (startDir == Vec3() || endDir == Vec3())
        return;
    // Twice the box diagonal, so an extension starting inside the box ends outside it: a box of
    // 300 by 400 has a diagonal of 500 and a reach of 1000.
    const float reach = 2.0f * DistanceXZ(bounds.min, bounds.max);
    Vec3 crossing;
    // Each end is extended outward until it leaves the box; an extension that runs back over the wall turns
    // round once, and one that crosses it both ways leaves no region to cut.
    auto crossesWall = [&](const Vec3& from, const Vec3& dir) {
        float distSq = 1e14f;
        // Starts 0.1 out from the end, so that the wall's own end point does not count as a
        // crossing.
        return IntersectSegmentPolyline(from + dir * 0.1f, from + dir * reach, curve, crossing, distSq, false) >= 0;
    };
    if (crossesWall(curve[0], startDir)) {
        startDir = -startDir;
        if (crossesWall(curve[0], startDir))
            return;
    }
    if (crossesWall(curve[n - 1], endDir)) {
        endDir = -endDir;
        if (crossesWall(curve[n - 1], endDir))
            return;
    }
    Vec3 farStart = curve[0] + startDir * reach;
    Vec3 farEnd = curve[n - 1] + endDir * reach;
    // Extensions that cross would make the region intersect itself; exchanging their far ends
    // uncrosses them.
    if (SegmentsIntersectXZ(curve[0], farStart, curve[n - 1], farEnd))
        std::swap(farStart, farEnd);
    Vec3List rect{Vec3(bounds.min.x, cutHeight, bounds.min.z), Vec3(bounds.max.x, cutHeight, bounds.min.z),
                  Vec3(bounds.max.x, cutHeight, bounds.max.z), Vec3(bounds.min.x, cutHeight, bounds.max.z)};
    Vec3 hitStart, hitEnd;
    float distSq = 1e14f;
    const int i = IntersectSegmentPolyline(curve[0], farStart, rect, hitStart, distSq, true);
    if (i < 0)
        return;
    hitStart.y = cutHeight;
    // The hit lies on the edge from corner i to corner i + 1, so it is inserted between them; a
    // hit on the last edge, 3, goes to the end of the list.
    int startIndex = i + 1;
    rect.Insert(startIndex, hitStart);
    distSq = 1e14f;
    const int j = IntersectSegmentPolyline(curve[n - 1], farEnd, rect, hitEnd, distSq, true);
    if (j < 0)
        return;
    hitEnd.y = cutHeight;
    const int endIndex = j + 1;
    rect.Insert(endIndex, hitEnd);
    // Inserting the end hit at or before the start hit moves the latter up by one. With the start
    // on edge 2 (index 3) and the end on edge 0 (index 1), the start moves to 4.
    if (endIndex <= startIndex)
        ++startIndex;
    Vec3List region = curve;
    const int count = rect.Size();
    // Walks the box from the end hit to the start hit in rising index with wraparound, 1, 2, 3, 4
    // in that case. The walk has one fixed direction, so the direction of the curve decides which
    // side is cut. The size test stops the loop if the start hit is not met.
    for (int k = endIndex;; k = (k + 1) % count) {
        region.PushBack(rect[k]);
        if (k == startIndex || region.Size() > n + count)
            break;
    }
    cutOutline.Build(region, Matrix(), true);
}

// Builds two rails along the path, far and near, sets their top heights, copies them down to the
// foot, and lofts ribbons between them. The cap reuses the top rails after moving them, so the
// body must be lofted first.
void RetWall::BuildMesh()
{
    const bool loop = shape.IsClosed() && shape.GetNumPoints() > 2;
    std::vector<float> sharpness = SharpnessOf(shape);
    std::vector<float> heights = shape.GetChannel(1).values;
    std::vector<float> widths;
    GetWallWidths(widths);
    Vec3List points, curve;
    PrepareWallPath(points, curve, sharpness, widths, heights, true);
    shape.Rebuild(GroundHeightHost::kKeepHeight, cutHeight, -1);

    // Must come before the materials below, which take the texture pointers.
    EnsureTextures();
    ModelNode* root = model->GetRootNode();
    if (!root)
        return;
    root->DeleteMeshes();
    model->SetBoundsDirty();
    const Material wallMaterial = WhiteMaterial(texture);
    const Material capMaterial = WhiteMaterial(capTexture);
    const float cell = CellSize();

    // Starting from the cut height keeps the foot of the wall from ending above the cut, even
    // where the ground along the path is higher.
    float groundMin = cutHeight, groundMax = 0.0f;
    for (const Vec3& c : curve) {
        const float g = TerrainHeight(c);
        groundMin = std::min(groundMin, g);
        groundMax = std::max(groundMax, g);
    }
    const bool edited = IsBeingEdited();
    // During editing an automatic height is one flat level, 48 above the highest ground on the
    // path. These values are absolute, and neither height branch further down changes them.
    if (autoHeight && edited)
        for (float& h : heights)
            h = groundMax + 48.0f;

    Vec3List sides;
    PolylineSideVectors(points, nullptr, sides, nullptr, loop);
    const int n = points.Size();
    Vec3List far, nearRail;
    for (int i = 0; i < n && i < sides.Size(); ++i) {
        const Vec3& s = sides[i];
        // The body is one and a half cells thicker than its width: width 30 with a cell of 24 puts
        // the far rail at 42 and the near rail at 24 on the other side, 66 in all.
        Vec3 b = points[i] + s * (widths[static_cast<size_t>(i)] + 0.5f * cell);
        Vec3 m = points[i] - s * cell;
        // For now y carries the point's height value, so the spline blends heights between points
        // just as it blends positions.
        b.y = m.y = heights[static_cast<size_t>(i)];
        far.PushBack(b);
        nearRail.PushBack(m);
    }
    Vec3List topFar, topNear;
    const int steps = StepsFor(far.Size(), loop);
    Tessellate(far, sharpness, loop, topFar, 0, steps);
    Tessellate(nearRail, sharpness, loop, topNear, 0, steps);
    const int count = std::min(topFar.Size(), topNear.Size());
    if (count < 2)
        return;

    if (autoHeight && !edited) {
        Vec3List farSides;
        PolylineSideVectors(topFar, nullptr, farSides, nullptr, loop);
        // In radians, 22 and 45 degrees to either side. At each near sample the ground is probed
        // one to four cells away from the wall, straight out and at these angles, and the highest
        // reading becomes the top.
        const float angles[4] = {0.383972f, -0.383972f, 0.785398f, -0.785398f};
        for (int k = 0; k < count; ++k) {
            float m = -9999999.0f;
            const Vec3& nk = topNear[k];
            const Vec3 side = k < farSides.Size() ? farSides[k] : Vec3();
            for (int step = 1; step <= 4; ++step) {
                const Vec3 v = -side * (cell * static_cast<float>(step));
                m = std::max(m, TerrainHeight(nk + v));
                for (float a : angles) {
                    const float ca = std::cos(a), sa = std::sin(a);
                    const Vec3 turned(v.x * ca - v.z * sa, 0.0f, v.x * sa + v.z * ca);
                    m = std::max(m, TerrainHeight(nk + turned));
                }
                m = std::max(m, TerrainHeight(nk));
                m = std::max(m, TerrainHeight(topFar[k]));
            }
            topFar[k].y = topNear[k].y = m;
        }
    } else if (!autoHeight) {
        for (int k = 0; k < count; ++k) {
            // Heights are measured from the ground under the far rail, and both rails get the same
            // amount, which keeps the top flat across: height 60 over ground at 100 gives 160.
            const float g = TerrainHeight(topFar[k]);
            topFar[k].y += g;
            topNear[k].y += g;
        }
    }
    // Raises the whole top to its highest sample, so it has to come after the ground has been
    // added.
    if (level) {
        float m = -9999999.0f;
        for (int k = 0; k < topFar.Size(); ++k)
            m = std::max(m, topFar[k].y);
        for (int k = 0; k < topFar.Size(); ++k)
            topFar[k].y = m;
        for (int k = 0; k < topNear.Size(); ++k)
            topNear[k].y = m;
    }
    // Makes the last sample coincide exactly with the first, leaving no gap where the loop shuts.
    if (loop) {
        topFar.Back() = topFar[0];
        topNear.Back() = topNear[0];
    }
    Vec3List bottomFar = topFar, bottomNear = topNear;
    for (Vec3& p : bottomFar)
        p.y = groundMin;
    for (Vec3& p : bottomNear)
        p.y = groundMin;

    float maxWidth = 0.0f;
    for (float w : widths)
        maxWidth = std::max(maxWidth, w);
    // About one column per 6 units, within limits: width 60 gives 10, width 6 rounds to 1 and is
    // raised to 2.
    const int across = GridCount(maxWidth / 6.0f, 2, kMaxGrid);
    const int along = GridCount(PolylineLength(points, false) / 6.0f, 32, kMaxGrid);

    // With a cap the top is left out here, since the cap covers it.
    if (!useCap)
        AddLoft(*root, topFar, topNear, across, along, wallMaterial, loop, false);
    AddLoft(*root, topNear, bottomNear, 2, along, wallMaterial, loop, true);
    // Runs from bottom to top where the near side runs from top to bottom, so the two faces wind
    // opposite ways. The two end faces below are mirrored likewise.
    AddLoft(*root, bottomFar, topFar, 2, along, wallMaterial, loop, true);
    if (!loop) {
        Vec3List e1, e2, e3, e4;
        StraightLine(topFar[0], topNear[0], e1);
        StraightLine(topFar.Back(), topNear.Back(), e2);
        StraightLine(bottomFar[0], bottomNear[0], e3);
        StraightLine(bottomFar.Back(), bottomNear.Back(), e4);
        AddLoft(*root, e1, e3, across, 2, wallMaterial, false, true);
        AddLoft(*root, e4, e2, across, 2, wallMaterial, false, true);
    }
    if (useCap) {
        const float overhang = Finite(capOverhang);
        for (int k = 0; k < count; ++k) {
            const Vec3 d = SafeNormal(topNear[k] - topFar[k]);
            // Each rail moves outward, so an overhang of 1 makes the cap 2 wider than the body.
            // Where the rails coincide the direction is zero and nothing moves.
            topFar[k] = topFar[k] - d * overhang;
            topNear[k] = topNear[k] + d * overhang;
        }
        if (!loop) {
            Vec3 d = SafeNormal(topNear[0] - topFar[0]);
            Vec3 push = Vec3(d.z, 0.0f, -d.x) * overhang;
            topFar[0] = topFar[0] + push;
            topNear[0] = topNear[0] + push;
            // Taken from near to far, the reverse of the start, so the same quarter turn pushes
            // this end the opposite way.
            d = SafeNormal(topFar.Back() - topNear.Back());
            push = Vec3(d.z, 0.0f, -d.x) * overhang;
            topFar.Back() = topFar.Back() + push;
            topNear.Back() = topNear.Back() + push;
        }
        const float thickness = Finite(capThickness);
        Vec3List capFar = topFar, capNear = topNear;
        for (Vec3& p : capFar)
            p.y += thickness;
        for (Vec3& p : capNear)
            p.y += thickness;
        // The default thickness of 2 gives 2 / 24, which rounds to 0 and is raised to 2.
        const int thick = GridCount(thickness / 24.0f, 2, kMaxCapGrid);
        AddLoft(*root, capFar, capNear, across, along, capMaterial, loop, false);
        AddLoft(*root, capNear, topNear, thick, along, capMaterial, loop, true);
        AddLoft(*root, topFar, capFar, thick, along, capMaterial, loop, true);
        // Without an overhang the cap's underside would lie exactly on the top of the body, so it
        // is not built.
        if (overhang > 0.0f)
            AddLoft(*root, topNear, topFar, across, along, capMaterial, loop, false);
        if (!loop) {
            Vec3List u1, u2, u3, u4;
            StraightLine(capFar[0], capNear[0], u1);
            StraightLine(capFar.Back(), capNear.Back(), u2);
            StraightLine(topFar[0], topNear[0], u3);
            StraightLine(topFar.Back(), topNear.Back(), u4);
            AddLoft(*root, u1, u3, across, thick, capMaterial, false, true);
            AddLoft(*root, u4, u2, across, thick, capMaterial, false, true);
        }
    }
    // Marked again because the meshes came after the first mark; that one serves the early return,
    // which leaves the wall with no meshes.
    model->SetBoundsDirty();
}
