/*
 * Builds the visible fence model and its simplified pick model from an outline, a style and the
 * gates. Build drops unusable points, then passes the rest through CutGateOpenings, SplitIntoSpans
 * and SpansWithinBudget, so the later steps work on a bounded list of spans. Its loop places
 * posts, rails and boards span by span; they all go through AddMeshes into one shared MeshBuilder,
 * which Flush empties into the model's root node. The Add helpers and Flush rely on the parts,
 * material, node and builder pointers that Build sets. The same loop collects the post points and
 * heights that BuildPickModel reads, so that step comes last.
 */
#include "objects/structures/fences/FenceBuilder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"

namespace {

// A mesh is cut before its 16-bit indices could run out.
constexpr int kVerticesPerMesh = 60000;
// Tolerance for each axis when IsClosed compares the first and last points.
constexpr float kSame = 1e-6f;

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float GroundLength(const Vec3& a, const Vec3& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

Matrix Translation(const Vec3& at)
{
    Matrix m;
    m.SetTranslation(at);
    return m;
}

} // namespace

float FenceBuilder::GroundAt(const Vec3& point)
{
    return GroundHeightHost::Get().GroundHeight(point, GroundHeightHost::kWalkways);
}

bool FenceBuilder::IsClosed(const Vec3List& points)
{
    const int n = points.Size();
    if (n <= 2)
        return false;
    const Vec3& a = points[0];
    const Vec3& b = points[n - 1];
    return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame && std::fabs(a.z - b.z) <= kSame;
}

// Works on the whole outline at once: the cuts of all gates are gathered first, sorted along the
// outline, then merged between the control points. A gate whose point id is not among the ids
// makes no cut.
void FenceBuilder::CutGateOpenings(Vec3List& points, const std::vector<int32_t>& ids, const std::vector<Gate>& gates,
                                   std::vector<uint8_t>& gapFlags)
{
    const int n = points.Size();
    struct Cut
    {
        int segment;
        float t;
    };
    std::vector<Cut> cuts;
    for (const Gate& gate : gates) {
        const auto found = std::find(ids.begin(), ids.end(), gate.pointId);
        if (found == ids.end() || n < 1)
            continue;
        const int i = static_cast<int>(found - ids.begin());
        if (i >= n)
            continue;
        // The segment after the last point wraps round to the first.
        const int j = i + 1 < n ? i + 1 : 0;
        const float len = (points[j] - points[i]).Length();
        // The opening runs between post centres, so one post width is added to the gate's. A gate
        // 36.5 wide at 0.5 of a segment 200 long gives half = 40 / 200 * 0.5 = 0.1, and cuts at
        // 0.4 and 0.6.
        const float half = ((gate.width + kPostWidth) / len) * 0.5f;
        // Keeps a cut on its own segment. A segment of no length makes half infinite, which ends
        // up as cuts at 0 and 1, and a NaN becomes 0 so that the sort below has a valid order.
        auto clamp01 = [](float t) { return std::isnan(t) ? 0.0f : (t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : t)); };
        cuts.push_back({i, clamp01(gate.dist - half)});
        cuts.push_back({i, clamp01(gate.dist + half)});
    }
    if (cuts.empty()) {
        gapFlags.assign(static_cast<size_t>(n), 0);
        return;
    }
    // The merge below takes the cuts in a single pass, so they must be in outline order: by
    // segment, then by fraction.
    std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) {
        return a.segment != b.segment ? a.segment < b.segment : a.t < b.t;
    });
    Vec3List cutPoints;
    gapFlags.clear();
    size_t next = 0;
    for (int k = 0; k < n; ++k) {
        cutPoints.PushBack(points[k]);
        gapFlags.push_back(0);
        const Vec3 a = points[k];
        const Vec3 b = points[k + 1 < n ? k + 1 : 0];
        // Cuts come in pairs, so they alternately begin and end an opening. With cuts at 0.4 and
        // 0.6 the flags read 0 for the control point, 1 for the first cut and 0 for the second.
        bool open = true;
        for (; next < cuts.size() && cuts[next].segment == k; ++next) {
            cutPoints.PushBack(a + (b - a) * cuts[next].t);
            gapFlags.push_back(open ? 1 : 0);
            open = !open;
        }
        gapFlags.back() = 0;
    }
    points = cutPoints;
}

float FenceBuilder::MaxGroundHeight(const Vec3& a, const Vec3& b)
{
    // The end point is covered by its own height, since the probes stop short of it.
    float result = b.y;
    const float length = (b - a).Length();
    if (!(length > 0.0f) || !std::isfinite(length))
        return result;
    // One probe a unit; a very long piece (an opening, a damaged spacing) is probed at 1024 places at most.
    const float step = std::max(1.0f, length / 1024.0f);
    for (float t = 0.0f; t < length; t += step)
        result = std::max(result, GroundAt(a + (b - a) * (t / length)));
    return result;
}

// Walks from post to post: cur is the last post placed and points[k] the point being approached.
// Distances are taken in the ground plane, and each new post is dropped onto the ground. With a
// spacing of 96, a straight segment of 250 gives spans of 96, 96 and 58.
std::vector<FenceSpan> FenceBuilder::SplitIntoSpans(const Vec3List& points, float postSpacing, bool stepped,
                                                    bool closed, const std::vector<uint8_t>& gapFlags)
{
    std::vector<FenceSpan> spans;
    const int n = points.Size();
    if (n < 1)
        return spans;
    auto flag = [&gapFlags](int i) { return i >= 0 && static_cast<size_t>(i) < gapFlags.size() && gapFlags[i] != 0; };
    // A spacing of 0 or below (or none at all) would never advance: each segment is then one span.
    const bool spaced = postSpacing > 0.0f && std::isfinite(postSpacing);
    Vec3 cur = points[0];
    int k = 1;
    // Reads cur as the span's start, so cur may move on only after the call.
    auto emit = [&](const Vec3& p, bool gap) {
        FenceSpan span;
        span.start = cur;
        span.end = p;
        span.base = stepped ? MaxGroundHeight(cur, p) : cur.y;
        span.gap = gap;
        spans.push_back(span);
    };
    while (k <= n && spans.size() < static_cast<size_t>(kMaxSpans)) {
        // The step past the last point aims at the first one again; an open outline leaves the
        // loop before taking it.
        const int idx = k == n ? 0 : k;
        const bool gap = flag(k - 1);
        const Vec3 target = points[idx];
        const float hl = GroundLength(cur, target);
        if (!std::isfinite(hl) || hl <= kShortestSpan) {
            // A point this close is normally passed over and cur stays put, so the next span
            // starts from the earlier post. A point where an opening begins still gets its short
            // span; otherwise the opening would start at the wrong place.
            if (flag(idx) && std::isfinite(hl)) {
                Vec3 p = target;
                p.y = GroundAt(p);
                emit(p, gap);
                cur = p;
            }
            ++k;
        } else {
            // An opening is never divided by the post spacing, as a post would then stand in the
            // gateway.
            float step = gap || !spaced ? hl : std::min(hl, postSpacing);
            Vec3 p = cur + (target - cur) * (step / hl);
            // Far from the origin a step may be below the coordinates' precision: the span then runs to the point
            // itself, so the walk always advances.
            if (!(GroundLength(cur, p) >= step * 0.5f)) {
                p = target;
                step = hl;
            }
            p.y = GroundAt(p);
            emit(p, gap);
            if (step >= hl)
                ++k;
            cur = p;
        }
        if (!closed && k == n)
            break;
    }
    return spans;
}

void FenceBuilder::AddMeshes(const std::vector<Mesh*>& meshes, const Matrix& m)
{
    // Checked before adding, so a mesh can pass the limit by one part. A part's meshes together
    // must therefore fit in the roughly 5500 vertices left below the 16-bit range.
    if (builder->GetVertexCount() > kVerticesPerMesh)
        Flush();
    builder->AddMeshes(meshes, &m);
}

void FenceBuilder::Flush()
{
    // The node takes ownership of the finished mesh. An empty builder adds none, so calling this
    // twice does no harm.
    if (!builder->Indices.empty())
        node->AddMesh(builder->CreateMesh(*material).release());
    builder->Clear();
}

void FenceBuilder::AddPost(const Vec3& point, float height, float yaw)
{
    Matrix m;
    m.RotateY(yaw);
    // Stretches the post in height alone: 90 tall is 90 / 72 = 1.25. The cap below gets no scale
    // and is lifted to the post's top instead.
    m.ScaleXYZ(1.0f, height / kPartSize, 1.0f);
    m.Translate(point);
    AddMeshes(parts->post, m);
    if (!parts->cap.empty()) {
        Matrix cap;
        cap.RotateY(yaw);
        cap.Translate(Vec3(point.x, point.y + height, point.z));
        AddMeshes(parts->cap, cap);
    }
}

void FenceBuilder::AddRail(const Matrix& frame, float len)
{
    Matrix m;
    // The stretch must come before the quarter turn, while the rail still lies along x; the turn
    // then brings its length onto the frame's facing direction.
    m.ScaleXYZ(len / kPartSize, 1.0f, 1.0f);
    m.RotateY(-3.14159265f * 0.5f);
    m = m * frame;
    if (layout)
        layout->rails.push_back(m);
    AddMeshes(parts->rail, m);
}

void FenceBuilder::AddRails(const Vec3& a, float postHeight, int numRails, const Vec3& d, float len, float offset)
{
    Matrix frame;
    Matrix::SetFacing(frame, Vec3(0.0f, 0.0f, 0.0f), d, Vec3(0.0f, 1.0f, 0.0f));
    // A single rail sits at half the post height and ignores the offset. It also has to be handled
    // apart because the even spacing below divides by numRails - 1.
    if (numRails == 1) {
        frame.SetTranslation(a + Vec3(0.0f, postHeight * 0.5f, 0.0f));
        AddRail(frame, len);
        return;
    }
    const float lo = a.y + offset;
    // The offset is kept from the bottom and from the top. With posts of 72, an offset of 9.75 and
    // 3 rails, the rails sit 9.75, 36 and 62.25 above a. An offset too large for the post puts
    // them all at the lower height.
    const float hi = std::max(a.y + postHeight - offset, lo);
    const float step = (hi - lo) / static_cast<float>(numRails - 1);
    for (int k = 0; k < numRails; ++k) {
        frame.SetTranslationXYZ(a.x, lo + static_cast<float>(k) * step, a.z);
        AddRail(frame, len);
    }
}

int FenceBuilder::BoardCount(const Vec3& a, const Vec3& b, const Style& style)
{
    const float bw = style.boardWidth, bs = style.boardSpacing;
    // Without a width and a spacing no board fits (and the count would divide by zero).
    if (!(bw + bs > 0.0f))
        return 0;
    const Vec3 a0(a.x, 0.0f, a.z), b0(b.x, 0.0f, b.z);
    const float hl = (b0 - a0).Length();
    // n boards need n widths, n + 1 spacings and one post width. For posts 96 apart, boards 6 wide
    // and a spacing of 1 this is (96 - 1 - 3.5) / 7 = 13.07, so 13 boards.
    const float count = (hl - bs - kPostWidth) / (bw + bs);
    if (!(count >= 1.0f))
        return 0;
    // Capped while still a float, so that a huge count cannot overflow the conversion to int.
    return static_cast<int>(std::min(count, static_cast<float>(kMaxBoardsPerSpan)));
}

// Adds up the vertices the way Build will place them, so a change to what a span receives has to
// be made in both. An opening costs just its post and cap.
size_t FenceBuilder::SpansWithinBudget(const std::vector<FenceSpan>& spans, const Parts& parts, const Style& style)
{
    const auto verticesOf = [](const std::vector<Mesh*>& meshes) {
        int64_t total = 0;
        for (const Mesh* mesh : meshes)
            total += mesh ? std::max(mesh->VertexCount, 0) : 0;
        return total;
    };
    const int64_t post = verticesOf(parts.post) + verticesOf(parts.cap);
    const int64_t rails = std::clamp(style.numRails, 0, kMaxRails) * verticesOf(parts.rail);
    const int64_t board = style.railStyle != 1 ? verticesOf(parts.board) : 0;
    // The end post of an open fence comes on top.
    int64_t total = post;
    for (size_t i = 0; i < spans.size(); ++i) {
        total += post;
        if (!spans[i].gap)
            total += rails + (board > 0 ? board * BoardCount(spans[i].start, spans[i].end, style) : 0);
        if (total > kMaxVertices && i > 0)
            return i;
    }
    return spans.size();
}

int FenceBuilder::AddBoards(const Vec3& a, const Vec3& b, float yaw, const Style& style)
{
    const int n = BoardCount(a, b, style);
    if (n == 0)
        return 0;
    const float bw = style.boardWidth;
    const Vec3 a0(a.x, 0.0f, a.z), b0(b.x, 0.0f, b.z);
    const float hl = (b0 - a0).Length();
    Matrix m;
    // The shift of 3 is half the board model's width and is scaled along with it, so it becomes
    // half the real board's width. The sign of 1.25 picks the side of the fence.
    m.SetTranslationXYZ(3.0f, 0.0f, style.switchSides ? -1.25f : 1.25f);
    // Shortening the board by its offset keeps its top at boardHeight, since its foot is raised by
    // the same offset below.
    m.ScaleXYZ(bw / kBoardModelWidth, (style.boardHeight - style.boardOffset) / kPartSize, 1.0f);
    m.RotateY(yaw);
    // The room left over is shared evenly, so gaps come out at least as wide as the style's
    // spacing. In the 96 example, 13 boards leave (92.5 - 78) / 14 = 1.04 for each gap.
    const float gap = ((hl - kPostWidth) - static_cast<float>(n) * bw) / static_cast<float>(n + 1);
    float t = gap / (hl - kPostWidth) + kPostHalfWidth / hl;
    const float dt = (gap + bw) / hl;
    float y = a.y + style.boardOffset;
    // Boards climb in equal steps, from a's height at the first to b's at the last. On a stepped
    // fence both heights are equal and the step is 0.
    const float dy = n > 1 ? (b.y - a.y) / static_cast<float>(n - 1) : 0.0f;
    for (int i = 0; i < n; ++i) {
        Vec3 p = a0 + (b0 - a0) * t;
        p.y = y;
        Matrix placed = m;
        placed.Translate(p);
        if (layout)
            layout->boards.push_back(placed);
        AddMeshes(parts->board, placed);
        t += dt;
        y += dy;
    }
    return n;
}

// Spans a panel between each pair of neighbouring posts, openings included, so the fence can be
// picked there too. The root is raised like the visible model's to keep the two aligned.
void FenceBuilder::BuildPickModel(Model& pickModel, float elevation) const
{
    auto root = std::make_unique<ModelNode>("", &pickModel);
    root->SetTransform(Translation(Vec3(0.0f, elevation, 0.0f)));
    MeshBuilder pick(false);
    const Vec3 up(0.0f, 1.0f, 0.0f);
    auto quad = [&pick, &up](const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4) {
        Vec3 normal = (p2 - p1).Cross(p3 - p1);
        const float length = normal.Length();
        // A quad with no area has no normal of its own and takes the upward one, which avoids a
        // division by zero.
        normal = length > 1e-12f ? normal * (1.0f / length) : up;
        const MeshVertex v1(p1, normal, 0.0f, 0.0f), v2(p2, normal, 0.0f, 1.0f), v3(p3, normal, 1.0f, 1.0f),
            v4(p4, normal, 1.0f, 0.0f);
        pick.AddTriangle(v1, v2, v3);
        pick.AddTriangle(v1, v3, v4);
    };
    std::unique_ptr<Mesh> mesh;
    const Material white(Color4(0xFFFFFFFFu), static_cast<::Texture*>(nullptr), RenderModeModel, 1, 0);
    for (size_t k = 0; k + 1 < pickPoints.size(); ++k) {
        if (pick.GetVertexCount() > kVerticesPerMesh) {
            root->AddMesh(pick.CreateMesh(white).release());
            pick.Clear();
        }
        const Vec3 p0 = pickPoints[k], p1 = pickPoints[k + 1];
        const Vec3 t0 = p0 + Vec3(0.0f, pickHeights[k], 0.0f), t1 = p1 + Vec3(0.0f, pickHeights[k + 1], 0.0f);
        quad(p0, t0, t1, p1);
        // The same panel wound the other way, to face the other side.
        quad(p1, t1, t0, p0);
        Vec3 u = p1 - p0;
        const float length = u.Length();
        if (length >= 1e-6f)
            u = u * (1.0f / length);
        const Vec3 s = Vec3(-u.z, 0.0f, u.x) * 12.0f;
        // A flat strip along the top, reaching 12 to either side of the fence line, gives a view
        // from above something to hit.
        quad(t0 - s, t0 + s, t1 + s, t1 - s);
    }
    if (!pick.Indices.empty())
        root->AddMesh(pick.CreateMesh(white).release());
    pickModel.SetRootNode(std::move(root));
}

void FenceBuilder::Build(Model& model, const Parts& partModels, const Vec3List& worldPoints,
                         const std::vector<int32_t>& ids, const Style& style, const Material& spanMaterial,
                         const std::vector<Gate>& gates, Model* pickModel, Layout* out)
{
    parts = &partModels;
    material = &spanMaterial;
    layout = out;
    if (layout)
        *layout = Layout();
    pickPoints.clear();
    pickHeights.clear();

    auto root = std::make_unique<ModelNode>("", &model);
    root->SetTransform(Translation(Vec3(0.0f, std::isfinite(style.elevation) ? style.elevation : 0.0f, 0.0f)));
    // A plain pointer for Flush; root keeps ownership until the model takes it at the end.
    node = root.get();

    Vec3List points;
    std::vector<int32_t> pointIds;
    for (int i = 0; i < worldPoints.Size(); ++i) {
        // A point that is no place at all cannot carry a post.
        if (!Finite(worldPoints[i]))
            continue;
        points.PushBack(worldPoints[i]);
        // Ids are filtered together with the points, because CutGateOpenings matches them by
        // index.
        pointIds.push_back(static_cast<size_t>(i) < ids.size() ? ids[static_cast<size_t>(i)] : 0);
    }
    std::vector<uint8_t> gapFlags;
    CutGateOpenings(points, pointIds, gates, gapFlags);
    std::vector<FenceSpan> spans = SplitIntoSpans(points, style.postSpacing, style.stepped, IsClosed(points), gapFlags);
    // A fence cut short by the budget ends with a post of its own, as an open one does.
    const size_t built = SpansWithinBudget(spans, partModels, style);
    const bool closed = IsClosed(points) && built == spans.size();
    spans.resize(built);
    if (layout) {
        layout->spans = spans;
        layout->closed = closed;
    }
    const int numRails = std::clamp(style.numRails, 0, kMaxRails);
    MeshBuilder spanBuilder(false);
    builder = &spanBuilder;
    const size_t count = spans.size();
    for (size_t i = 0; i < count; ++i) {
        const FenceSpan& span = spans[i];
        // For the first span this is the last one, which counts as a neighbour only on a closed
        // fence.
        const size_t prev = i == 0 ? count - 1 : i - 1;
        Vec3 a = span.start, b = span.end;
        float h = style.postHeight;
        if (style.stepped) {
            a.y = b.y = span.base;
            const float top = style.postHeight + span.base;
            const float prevTop = i > 0 || closed ? style.postHeight + spans[prev].base : top;
            // The post reaches from its ground point to the top of the higher step beside it.
            h = std::max(top, prevTop) - span.start.y;
        }
        Vec3 d = b - a;
        const float len = d.Length();
        if (len > 1e-6f)
            d = d * (1.0f / len);
        const float yaw = DirectionYaw(d);
        AddPost(span.start, h, yaw);
        pickPoints.push_back(span.start);
        pickHeights.push_back(h);
        if (layout) {
            layout->posts.push_back(span.start);
            layout->postHeights.push_back(h);
        }
        int boards = 0;
        if (!span.gap) {
            if (numRails != 0)
                AddRails(a, style.postHeight, numRails, d, len, style.railOffset + kPostHalfWidth);
            if (style.railStyle != 1)
                boards = AddBoards(a, b, yaw, style);
        }
        if (layout)
            layout->boardsPerSpan.push_back(boards);
        if (i + 1 == count) {
            Vec3 p = span.end;
            if (style.stepped)
                p.y = span.base;
            pickPoints.push_back(p);
            pickHeights.push_back(style.postHeight);
            if (!closed || span.gap) {
                AddPost(p, style.postHeight, yaw);
                if (layout) {
                    layout->posts.push_back(p);
                    layout->postHeights.push_back(style.postHeight);
                }
            }
        }
        Flush();
    }
    builder = nullptr;
    model.SetRootNode(std::move(root));
    node = nullptr;
    if (pickModel)
        BuildPickModel(*pickModel, std::isfinite(style.elevation) ? style.elevation : 0.0f);
    layout = nullptr;
}
