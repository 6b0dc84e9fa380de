/*
 * Turns a path's two banks into a running water surface with its own pick ribbon. Rebuild makes
 * the banks, turns them so that row 0 lies at the higher end, and lets BuildWater probe the ground
 * and fill the grid, its alpha and the ribbon. HitTest reads that ribbon, with nested boxes to
 * shorten vertical probes. For the walkthrough BeginLiveview rebuilds the water, after which
 * PrepareLiveview can link its end rows to the ponds and streams they touch. The water is absent
 * while the stream or the terrain is being edited, so its users test for null first.
 */
#include "objects/water/Stream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/document/SceneQueries.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/DownwardRayReach.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/math/MathUtil.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "objects/water/Pond.h"
#include "objects/water/WaterGrid.h"

namespace {

constexpr int kNameStringId = 6097;         // "Stream"
constexpr int kFillCategoryStringId = 6098; // "Stream Fill"
constexpr float kReach = 1200.0f;
// Starting value of each column's lowest bed, high enough that the first row's ground replaces it.
constexpr float kNoHeight = 9999999.0f;
// The water stands this far above the bed, and a stream's end this far below the water it runs into.
constexpr float kAboveBed = 2.0f;
constexpr float kBelowOtherWater = 1.75f;
// A column's bed may rise this much above its lowest point so far (more near the start, where the banks settle).
constexpr float kRise = 6.0f;
constexpr float kStartRise = 12.0f;
constexpr float kStartLength = 48.0f;
constexpr float kWaterTextureSize = 48.0f;
// The pick ribbon: one station every 8 units, 2 to 45 of them.
constexpr float kPickSpacing = 8.0f;
constexpr int kMaxPickStations = 45;

// The stream's rows after the path's: its own width row and, in the add panel, its own fill.
void MakeStreamRows(PropList& list, Object::PanelMode mode, float width)
{
    // Only the add panel gets the stream's own fill row; on a placed object the row from the path
    // stays.
    if (mode == Object::PanelMode::kTool)
        list.ReplaceId(Region::kPropMaterial, {Prop(Region::kPropMaterial, Stream::kDefaultTexture, Prop::kTypeTexture,
                                                    StringResourceFirstLine(kFillCategoryStringId), "data\\region\\",
                                                    StringResourceFirstLine(ObjectStringIds::kMaterial),
                                                    static_cast<uint32_t>(ClassIds::Stream))});
    list.ReplaceId(Path::kPropWidth,
                   {Prop::FloatNumber(Path::kPropWidth, 1, width, 0, Stream::kMinStreamWidth, Stream::kMaxStreamWidth,
                                      StringResourceFirstLine(ObjectStringIds::kWidth))});
}

float HorizontalDistance(const Vec3& a, const Vec3& b)
{
    // Height is left out, so banks at different levels do not make the stream count as wider.
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool AllFinite(const Vec3List& points)
{
    for (const Vec3& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

// The point at the share of the way along the line, walking on from the kept segment.
Vec3 Along(const Vec3List& line, float distance, int& segment, float& start)
{
    // The line must hold at least one point. Segment and start carry over between calls, so
    // callers ask for rising distances and set both to 0 before walking a line again.
    Vec3 out = line[0];
    MoveAlongPolyline(line, distance, out, segment, start, false);
    return out;
}

// The points of a stream's water grid and what the ground probes under them met. Their lists are taken from a
// spare kept from one stream's build to the next and given back after (a build from within another finds it taken
// and makes its own).
struct GridProbes
{
    std::vector<Vec3> points;
    std::vector<float> heights;
    std::vector<Object*> objects;

    // Moving the spare's lists out leaves them empty, so a nested build starts with empty lists of
    // its own instead of sharing these.
    GridProbes()
        : points(std::move(Spare().points)), heights(std::move(Spare().heights)), objects(std::move(Spare().objects))
    {
    }
    GridProbes(const GridProbes&) = delete;
    GridProbes& operator=(const GridProbes&) = delete;
    ~GridProbes()
    {
        GridLists& spare = Spare();
        // Of two sets handed back, the one with the larger point capacity is kept, so a small
        // nested build does not displace a big buffer.
        if (points.capacity() > spare.points.capacity()) {
            spare.points = std::move(points);
            spare.heights = std::move(heights);
            spare.objects = std::move(objects);
        }
    }

private:
    struct GridLists
    {
        std::vector<Vec3> points;
        std::vector<float> heights;
        std::vector<Object*> objects;
    };
    static GridLists& Spare()
    {
        // One spare per thread, so builds on different threads need no lock.
        thread_local GridLists spare;
        return spare;
    }
};

} // namespace

Stream::Stream(const ObjectHandle& ownHandle) : Path(ownHandle)
{
    groundTextureName = DefaultProps().GetString(kPropMaterial, kDefaultTexture);
    SetWidthRange();
}

Stream::~Stream() = default;

void Stream::InitClass()
{
    InitClassDefaults<Path>(ClassIds::Stream, DefaultProps(), kPropStreamTitle, kNameStringId,
                            [](PropList& list) { MakeStreamRows(list, PanelMode::kTool, kDefaultStreamWidth); });
}

void Stream::SetWidthRange()
{
    // A shape without a width channel gets one, with the default width at each point it already
    // has. Otherwise only the range is set and no widths are passed.
    if (shape.GetChannelCount() < 1) {
        shape.SetChannelCount(1);
        const std::vector<float> widths(static_cast<size_t>(shape.GetNumPoints()), kDefaultStreamWidth);
        shape.SetChannelInfo(0, kMinStreamWidth, kMaxStreamWidth, &widths, false);
        return;
    }
    shape.SetChannelInfo(0, kMinStreamWidth, kMaxStreamWidth, nullptr, false);
}

void Stream::Init(const Vec3List& points, const std::vector<float>& sharpness, const std::vector<float>& widths)
{
    Path::Init(points, sharpness, widths, kDefaultMaterialSize);
    SetWidthRange();
}

void Stream::Load(PropertyStream& stream)
{
    Path::Load(stream);
    // Follows the path's own loading, so that the stream's width range is the one left in place.
    SetWidthRange();
}

// ---- Rebuilding

void Stream::Rebuild(int mode)
{
    SceneHost::Get().RemoveEffectsOf(*this);
    water.reset();
    // The ribbon and its boxes go together with the water: BuildWater may return early or not be
    // called at all, and picks must not then meet an old ribbon.
    pickPoints.Clear();
    pickIndices.clear();
    pickReach.clear();
    pickGroupReach.clear();
    pickTriangleReach.clear();
    pickEdges.clear();
    const int n = shape.GetNumPoints();
    if (n > 0) {
        // Set again on each rebuild, before the curve is made, so another sharpness given to an
        // end point does not last.
        shape.SetPointSharpness(0, 1.0f);
        shape.SetPointSharpness(n - 1, 1.0f);
    }
    shape.Rebuild(1, 0.0f, -1);
    bankA.Clear();
    bankB.Clear();
    BuildRibbon(&bankA, &bankB);
    // The water runs from the higher end.
    if (bankA.Size() >= 2 && GroundHeightAt(bankA[0], GroundHeightHost::kTerrain) <
                                 GroundHeightAt(bankA.Back(), GroundHeightHost::kTerrain)) {
        // Turned round, the left bank becomes the right: swapped too, the stream drawn uphill builds the same water.
        std::reverse(bankA.begin(), bankA.end());
        // Both banks are turned together, so equal indices still face each other. With terrain at
        // 10 under the first point and 25 under the last, row 0 ends up at 25; equal heights keep
        // the drawn direction.
        std::reverse(bankB.begin(), bankB.end());
        std::swap(bankA, bankB);
    }
    Region::Rebuild(mode);
    const Object* terrain = SceneHost::Get().GetTerrain();
    // In a landscape being opened the water runs on the finished ground, from the first update.
    if (!IsBeingEdited() && !(terrain && terrain->IsBeingEdited()) && !SceneHost::Get().IsOpening())
        BuildWater();
}

void Stream::BuildWater()
{
    // Cleared ahead of the early returns, so a stream that gets no water keeps no state from its
    // last build.
    dry = false;
    unsmoothedAlpha.clear();
    const int stations = std::min(bankA.Size(), bankB.Size());
    if (stations < 2 || !AllFinite(bankA) || !AllFinite(bankB))
        return;
    // Each bank is walked by a share of its own length. In a bend the outer bank is longer, and
    // equal distances would skew the rows.
    const float lengthA = PolylineLength(bankA, false);
    const float lengthB = PolylineLength(bankB, false);
    float width = 0.0f;
    for (int i = 0; i < stations; ++i)
        width = std::max(width, HorizontalDistance(bankA[i], bankB[i]));
    const float length = (lengthA + lengthB) * 0.5f;
    // Finite points far enough apart can still overflow to infinity when measured, and the grid
    // counts below need real numbers.
    if (!std::isfinite(length) || !std::isfinite(width))
        return;
    ++waterBuilds;
    // One vertex for every 2 units: an extent of 30 gives 15. The lower limit of 2 keeps the
    // divisions by rows - 1 and cols - 1 away from zero.
    auto count = [](float extent) { return std::clamp(static_cast<int32_t>(std::lround(extent * 0.5f)), 2, kMaxGrid); };
    const int32_t cols = count(width);
    const int32_t rows = count(length);
    water = std::make_unique<WaterSurface>();
    water->Build(cols, rows, wave * 0.01f, 2.0f, 13);

    // One entry per column, kept from row to row while the water runs down.
    std::vector<float> lowest(static_cast<size_t>(cols), kNoHeight);
    int segmentA = 0, segmentB = 0;
    float startA = 0.0f, startB = 0.0f;
    {
        WaterGridWriter grid(*water);
        unsmoothedAlpha.assign(static_cast<size_t>(grid.Count()), 0);
        // The grid's points, each row across from one bank to the other, and the ground under them (the water
        // around and the objects included), probed together.
        GridProbes probes;
        probes.points.clear();
        std::vector<float> steps;
        // Stops early if the grid holds fewer vertices than rows times cols, so that no row is
        // written in part. The second loop follows the steps gathered here.
        for (int32_t r = 0; r < rows && (r + 1) * cols <= grid.Count(); ++r) {
            const float share = static_cast<float>(r) / static_cast<float>(rows - 1);
            const Vec3 a = Along(bankA, share * lengthA, segmentA, startA);
            const Vec3 b = Along(bankB, share * lengthB, segmentB, startB);
            Vec3 across = b - a;
            const float span = across.Length();
            // Where the banks meet there is no direction across. The zero vector puts the whole
            // row on bank A's point instead of dividing by zero.
            across = span > 1e-6f ? across * (1.0f / span) : Vec3(0.0f, 0.0f, 0.0f);
            const float step = span / static_cast<float>(cols - 1);
            steps.push_back(step);
            for (int32_t c = 0; c < cols; ++c)
                probes.points.push_back(a + across * (static_cast<float>(c) * step));
        }
        // Heights and objects come back under the same index as the points, which the loop below
        // relies on with k.
        GroundHeightsAt(probes.points, probes.heights, probes.objects, this, RayQuery::kWater | RayQuery::kObjects, 0,
                        {});
        for (int32_t r = 0; r < static_cast<int32_t>(steps.size()); ++r) {
            const float share = static_cast<float>(r) / static_cast<float>(rows - 1);
            const float d = share * length;
            const float step = steps[static_cast<size_t>(r)];
            int uphill = 0;
            for (int32_t c = 0; c < cols; ++c) {
                const int32_t k = r * cols + c;
                const Vec3& p = probes.points[static_cast<size_t>(k)];
                const bool border = r == 0 || r == rows - 1 || c == 0 || c == cols - 1;
                // The rim stays transparent, and once the stream is dry so does each later row.
                uint32_t alpha = border || dry ? 0u : 255u;
                Object* found = probes.objects[static_cast<size_t>(k)];
                float h = probes.heights[static_cast<size_t>(k)];
                if (found && (found->IsKindOf(ClassIds::Pond) || found->IsKindOf(ClassIds::Stream))) {
                    // Taking off 1.75 here and adding 2 at the vertex leaves the surface 0.25
                    // above the height the probe found.
                    h -= kBelowOtherWater;
                    const float remaining = length - d;
                    // Over other water the stream is hidden until its last kFadeLength, then fades
                    // from full to nothing at its end. Halfway through, 0.5 * 255 = 127.5 rounds
                    // to 128.
                    const uint32_t fade = remaining >= kFadeLength
                                              ? 0u
                                              : static_cast<uint32_t>(std::lround(remaining / kFadeLength * 255.0f));
                    alpha = std::min(alpha, fade);
                }
                float& low = lowest[static_cast<size_t>(c)];
                // With a lowest bed of 100, ground at 107 hides the vertex at d = 60, where the
                // limit is 106, but not at d = 20, where it is 112.
                const float margin = d < kStartLength ? kStartRise : kRise;
                if (h < low) {
                    // The low mark only ever falls, so a rise is measured from the deepest bed so
                    // far and not from the row before.
                    low = h;
                } else if (h > low + margin) {
                    alpha = 0;
                    ++uphill;
                }
                // The vertex is placed even where it is hidden, so the grid keeps its shape. The
                // texture repeats every 48 units, across from bank A and along the mean length.
                grid.Vertex(k) = MeshVertex(Vec3(p.x, h + kAboveBed, p.z), Vec3(0.0f, 1.0f, 0.0f),
                                            static_cast<float>(c) * step / kWaterTextureSize, d / kWaterTextureSize);
                grid.Color(k) = WaterGridWriter::White(alpha);
                // Kept apart because the smoothing below changes the alpha in the grid itself.
                unsmoothedAlpha[static_cast<size_t>(k)] = static_cast<uint8_t>(alpha);
            }
            // Water blocked in each column at once cannot go on. This row is already transparent;
            // the flag hides those after it and keeps the lower end from being linked.
            if (uphill == cols)
                dry = true;
        }
        grid.SmoothAlpha(4, 1);
    }

    // The coarse ribbon that rays test for the water.
    const int pickStations = std::clamp(static_cast<int>(std::lround(length / kPickSpacing)), 2, kMaxPickStations);
    // The grid has walked both banks to their ends, so the ribbon starts over. A length of 100
    // gives 13 stations, one of 400 the upper limit of 45.
    segmentA = segmentB = 0;
    startA = startB = 0.0f;
    for (int i = 0; i < pickStations; ++i) {
        const float share = static_cast<float>(i) / static_cast<float>(pickStations - 1);
        // Bank A takes the even indices and bank B the odd ones, as the triangles below expect.
        pickPoints.PushBack(Along(bankA, share * lengthA, segmentA, startA));
        pickPoints.PushBack(Along(bankB, share * lengthB, segmentB, startB));
    }
    // Both windings: rays are one-sided and the banks may run either way round.
    for (int i = 0; i + 1 < pickStations; ++i) {
        // With 45 stations the highest index is 89, well within 16 bits. Each quad adds 12
        // indices, that is four triangles; the boxes and DownwardRibbonHit count on this.
        const auto a0 = static_cast<uint16_t>(2 * i), b0 = static_cast<uint16_t>(2 * i + 1);
        const auto a1 = static_cast<uint16_t>(2 * i + 2), b1 = static_cast<uint16_t>(2 * i + 3);
        for (uint16_t index : {a0, b0, a1, b0, b1, a1, a0, a1, b0, b0, a1, b1})
            pickIndices.push_back(index);
    }
    // One entry per triangle, in index order, so the triangle starting at index i is found at i /
    // 3.
    for (size_t i = 0; i + 2 < pickIndices.size(); i += 3)
        pickEdges.push_back(EdgesOfDownwardRay(pickPoints[pickIndices[i]], pickPoints[pickIndices[i + 1]],
                                               pickPoints[pickIndices[i + 2]]));
    constexpr float kEverywhere = std::numeric_limits<float>::infinity();
    std::vector<DownwardRayReach> reaches;
    reaches.reserve(pickIndices.size() / 3);
    for (size_t i = 0; i + 2 < pickIndices.size(); i += 3) {
        reaches.push_back(ReachOfDownwardRay(pickPoints[pickIndices[i]], pickPoints[pickIndices[i + 1]],
                                             pickPoints[pickIndices[i + 2]]));
        const DownwardRayReach& reach = reaches.back();
        // Starts as a box that holds every place, which stays for a triangle any vertical ray may
        // meet. One that no such ray can meet gets the inverted box, which holds nothing.
        PickQuadReach triangle{{-kEverywhere, -kEverywhere}, {kEverywhere, kEverywhere}};
        if (!reach.reachable) {
            triangle = PickQuadReach{{kEverywhere, kEverywhere}, {-kEverywhere, -kEverywhere}};
        } else if (!reach.always) {
            const PickQuadReach bounded{{LowAsFloat(reach.lo[0]), LowAsFloat(reach.lo[1])},
                                        {HighAsFloat(reach.hi[0]), HighAsFloat(reach.hi[1])}};
            // A box that holds no number bounds nothing: the triangle is asked by every probe, as before it had one.
            if (bounded.lo[0] <= bounded.hi[0] && bounded.lo[1] <= bounded.hi[1])
                triangle = bounded;
        }
        pickTriangleReach.push_back(triangle);
    }
    for (size_t first = 0; first < pickIndices.size(); first += 12) {
        // Starts inverted, so the first reachable triangle sets the box and later ones widen it.
        // If none is reachable it stays empty and the quad is skipped.
        PickQuadReach quad{{kEverywhere, kEverywhere}, {-kEverywhere, -kEverywhere}};
        for (size_t i = first; i + 2 < std::min(first + 12, pickIndices.size()); i += 3) {
            const DownwardRayReach& reach = reaches[i / 3];
            if (!reach.reachable)
                continue;
            for (int k = 0; k < 2; ++k) {
                quad.lo[k] = reach.always ? -kEverywhere : std::min(quad.lo[k], LowAsFloat(reach.lo[k]));
                quad.hi[k] = reach.always ? kEverywhere : std::max(quad.hi[k], HighAsFloat(reach.hi[k]));
            }
            // The box is already unbounded; a further triangle would narrow it again through min
            // and max.
            if (reach.always)
                break;
        }
        pickReach.push_back(quad);
    }
    // A quad whose box is empty (lo above hi) or holds no number accepts no probe and widens no group.
    for (size_t first = 0; first < pickReach.size(); first += kQuadsPerGroup) {
        // Joins the boxes of kQuadsPerGroup quads, so a probe outside the group passes them all
        // with one test.
        PickQuadReach group{{kEverywhere, kEverywhere}, {-kEverywhere, -kEverywhere}};
        for (size_t quad = first; quad < std::min(first + kQuadsPerGroup, pickReach.size()); ++quad)
            for (int k = 0; k < 2; ++k)
                if (pickReach[quad].lo[k] <= pickReach[quad].hi[k]) {
                    group.lo[k] = std::min(group.lo[k], pickReach[quad].lo[k]);
                    group.hi[k] = std::max(group.hi[k], pickReach[quad].hi[k]);
                }
        pickGroupReach.push_back(group);
    }
}

// ---- Drawing and picking

bool Stream::DrawOutline(DrawContext& context)
{
    if (!Path::DrawOutline(context))
        return false;
    if (water) {
        // Transparency counts in percent: 30 gives an alpha of 0.7.
        water->Material.Color.a = 1.0f - transparency * 0.01f;
        water->Draw(context);
    }
    return true;
}

void Stream::HitTest(RayQuery& query)
{
    // Rays that do not ask for water, or a stream without any, are left to the region's own test.
    if (!(query.flags & RayQuery::kWater) || !water) {
        Region::HitTest(query);
        return;
    }
    Vec3 dir;
    float length = 0.0f;
    if (!StartWaterPick(query, this, bounds, kReach, dir, length))
        return;
    // The 2 units beyond the nearest hit let the ribbon be found even where it lies slightly
    // behind ground already met.
    const float reach = (query.HasHit() ? query.hitDistance : length) + 2.0f;
    Vec3 point;
    // Only an exactly vertical ray can use the boxes, which compare x and z alone. Any other ray
    // takes the full mesh test.
    const bool downward =
        dir.x == 0.0f && dir.z == 0.0f && dir.y < 0.0f && std::isfinite(query.start.x) && std::isfinite(query.start.z);
    if (downward ? DownwardRibbonHit(query.start, dir, reach, point)
                 : IntersectRayMesh(query.start, dir, reach, pickPoints, pickIndices, &point)) {
        // The ribbon lies on its banks, level with the ground around it or just under it: water met within the
        // reach wins over the ground met first, which would otherwise keep every tie.
        const float distance = (point - query.start).Length();
        // Written as a negation so that a distance that is not a number is turned away too. It
        // must come before the old hit is cleared, or a refused hit would wipe out the earlier
        // one.
        if (!(distance < query.length))
            return;
        query.hitDistance = RayQuery::kNoHit;
        query.RecordHit(this, point, Vec3(0.0f, 1.0f, 0.0f), distance, -1, 1);
    }
}

// The pick ribbon is made by Rebuild; the test reads it.
bool Stream::ReadyForSharedGroundProbes()
{
    // A derived class is refused, since its own overrides might do more than read.
    return IsExactly<Stream>();
}

bool Stream::DownwardRibbonHit(const Vec3& start, const Vec3& dir, float reach, Vec3& point) const
{
    const size_t count = pickIndices.size();
    const int points = pickPoints.Size();
    // Edges count as inside, so a probe on the border of two quads is not lost between them.
    auto holds = [&start](const PickQuadReach& r) {
        return start.x >= r.lo[0] && start.x <= r.hi[0] && start.z >= r.lo[1] && start.z <= r.hi[1];
    };
    for (size_t group = 0; group < pickGroupReach.size(); ++group) {
        if (!holds(pickGroupReach[group]))
            continue;
        // The last group may be only partly filled.
        const size_t end = std::min(kQuadsPerGroup * (group + 1), pickReach.size());
        for (size_t quad = kQuadsPerGroup * group; quad < end; ++quad) {
            if (!holds(pickReach[quad]))
                continue;
            for (size_t i = 12 * quad; i + 2 < std::min(12 * quad + 12, count); i += 3) {
                const int a = pickIndices[i], b = pickIndices[i + 1], c = pickIndices[i + 2];
                // The cheap checks come first: index range, the triangle's own box, then its
                // edges. Only what passes them gets the full intersection.
                if (a >= points || b >= points || c >= points || !holds(pickTriangleReach[i / 3]) ||
                    DownwardRayMisses(pickEdges[i / 3], start, dir.y))
                    continue;
                // The first triangle met ends the search, in index order and not by distance.
                if (IntersectRayTriangle(start, dir, reach, pickPoints[a], pickPoints[b], pickPoints[c], &point,
                                         nullptr))
                    return true;
            }
        }
    }
    return false;
}

// ---- Walkthrough

void Stream::BeginLiveview()
{
    // Builds the water anew on the ground as it now is, before PrepareLiveview reads its vertices.
    Rebuild(kRebuildChange);
}

void Stream::PrepareLiveview()
{
    if (!water)
        return;
    const int32_t cols = water->GetCols(), rows = water->GetRows();
    // The links use inner rows and columns only, and a grid less than 3 wide or long has none.
    if (cols < 3 || rows < 3)
        return;
    const std::vector<Vec3> positions = WaterPositions(*water);
    if (positions.size() < static_cast<size_t>(cols) * static_cast<size_t>(rows))
        return;
    // Links one row to the water under it. Row 1 and row rows - 2 stand in for the ends, because
    // the outermost rows are the transparent rim.
    auto link = [&](int32_t row, bool start) {
        for (int32_t c = 1; c < cols - 1; ++c) {
            const int32_t vertex = row * cols + c;
            const Vec3& p = positions[static_cast<size_t>(vertex)];
            Object* found = nullptr;
            int32_t onWater = 0;
            GroundHeightAt(p, nullptr, nullptr, &found, this, GroundHeightHost::kEverything, &onWater, RayQuery::kWater,
                           0, {});
            if (!found || !onWater)
                continue;
            if (auto* pond = dynamic_cast<Pond*>(found)) {
                const int32_t cell = pond->WaterCellAt(p);
                if (cell < 0 || !pond->GetWater())
                    continue;
                // The edge goes into the surface that receives it, with the index in the giving
                // surface first. At the start the pond receives from the stream's vertex; at the
                // end the stream receives from the pond's cell.
                if (start)
                    pond->GetWater()->AddEdge(water.get(), vertex, cell);
                else
                    water->AddEdge(pond->GetWater(), cell, vertex);
            } else if (auto* other = dynamic_cast<Stream*>(found); other && !start && other->GetWater()) {
                // Two streams are joined only from the one whose lower end lies on the other, so
                // its start adds no second link.
                const int32_t nearest = other->GetWater()->FindNearestVertex(p);
                if (nearest >= 0)
                    water->AddEdge(other->GetWater(), nearest, vertex);
            }
        }
    };
    link(1, true);
    // A dry stream never reaches its lower end, so nothing is joined there.
    if (!dry)
        link(rows - 2, false);
}

void Stream::EndLiveview()
{
    // The surface itself stays for the editor; only its ripples are dropped.
    if (water)
        water->ClearRipples();
}

WaterRippleEmitter* Stream::EmitRippleAt(const Vec3& point, float strength, float frequency, Control* owner)
{
    // Callers get null when there is no water to ripple. Otherwise the ripples start at the grid
    // vertex nearest the point.
    if (!water)
        return nullptr;
    return StartWaterRipples(*this, *water, water->FindNearestVertex(point), strength, frequency, owner);
}

// ---- Properties and prices

void Stream::GetProps(PropList& list)
{
    AddTitleRow(list, kPropStreamTitle, PanelMode::kObject, kNameStringId);
    // The path's rows must be in the list first, because MakeStreamRows replaces the width row by
    // its id.
    Path::GetProps(list);
    MakeStreamRows(list, PanelMode::kObject, shape.GetChannelValue(0));
}

void Stream::AddToMaterialList()
{
    SceneHost& host = SceneHost::Get();
    const std::string category = StringResourceFirstLine(ObjectStringIds::kWaterFeatures);
    // The texture's file title is part of the name, so streams with different fills are listed
    // under different names.
    const std::string base = StringResourceFirstLine(kNameStringId) + " (" + FileTitle(groundTextureName) + ") - ";
    host.AddMaterialItem(category, base + StringResourceFirstLine(ObjectStringIds::kAreaItem),
                         PolygonArea(GetOutline()), 5);
    // The length is that of the path's own curve, not of either bank.
    host.AddMaterialItem(category, base + StringResourceFirstLine(ObjectStringIds::kLengthItem),
                         PolylineLength(shape.GetCurve().points, false), 1);
}
