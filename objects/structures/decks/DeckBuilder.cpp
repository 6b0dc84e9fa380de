/*
 * Turns a deck's outline and settings into a model: boards and underside, rim, corner posts with
 * caps, support posts and railings. Build first stores the settings, the target model, the board
 * height and the usable sizes in members, which BuildSurfacesAndPosts and AddSupportPosts then
 * read, so neither can run before those steps. The outline becomes two parallel lists, points and
 * railing flags, which are cut at the stairs, wound one way and freed of zero-length segments
 * before geometry is made from them. Boxes and quads collect in mesh builders that are emptied
 * into a mesh list before they pass the vertex limit. Counts of posts, caps, balusters and support
 * rows are capped, so a damaged record cannot make the work grow without bound.
 */
#include "objects/structures/decks/DeckBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/App.h"
#include "app/document/objects/Shape.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/PolygonRows.h"
#include "core/math/Box.h"
#include "core/math/Color4.h"
#include "core/math/Vec3List.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"

namespace {

constexpr float kPi = 3.14159265f;
// Points closer than this on every axis make a zero-length segment.
constexpr float kSamePoint = 1e-3f;

bool Finite(const Vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Length on the ground plane; the y part is left out, as DirectionYaw headings turn about y alone.
float Horizontal(const Vec3& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The box turned to the heading about y and moved to (x, 0, z): heights stay as given.
Matrix Heading(float yaw, float x, float z)
{
    Matrix m;
    m.RotateY(yaw);
    m.SetTranslationXYZ(x, 0.0f, z);
    return m;
}

// Empties the builder into a mesh of the list when it would pass the vertex limit with `more` vertices.
void MakeRoom(MeshBuilder& builder, std::vector<std::unique_ptr<Mesh>>& meshes, const Material& material, int more)
{
    if (builder.GetVertexCount() + more <= DeckBuilder::kVerticesPerMesh)
        return;
    // A builder without one whole triangle is emptied without making a mesh, so the list never
    // receives an empty one from here.
    if (builder.Indices.size() >= 3)
        meshes.push_back(builder.CreateMesh(material));
    builder.Clear();
}

// Unlike MakeRoom this empties the builder whatever its size. Calling it on an empty builder adds
// nothing, which lets callers flush both before and after a section.
void Flush(MeshBuilder& builder, std::vector<std::unique_ptr<Mesh>>& meshes, const Material& material)
{
    if (builder.Indices.size() >= 3)
        meshes.push_back(builder.CreateMesh(material));
    builder.Clear();
}

// Without a device there is no texture lookup and the answer is null; Build then leaves both
// materials without a detail texture.
Texture* DetailTexture()
{
    return CurrentDevice ? App::GetTexture(DeckBuilder::kDetailTexture) : nullptr;
}

} // namespace

namespace {

// Walks the tree depth first, parent before children, and writes each mesh into a builder of its
// own with the transforms of all its ancestors applied. The node tree is then no longer needed to
// place the parts.
void BakeNode(ModelNode* node, const Matrix& parent, std::vector<std::unique_ptr<MeshBuilder>>& out)
{
    if (!node)
        return;
    // The node's own matrix comes first and the parent's after it; the product is handed down as
    // the parent of the next level.
    const Matrix at = node->matrix * parent;
    for (Mesh* mesh : node->meshes) {
        auto builder = std::make_unique<MeshBuilder>(false);
        builder->AddMesh(*mesh, &at);
        out.push_back(std::move(builder));
    }
    for (ModelNode* child : node->children)
        BakeNode(child, at, out);
}

} // namespace

// A null model leaves the list as it was, which Build later treats as a deck without caps when the
// list is empty.
void DeckBuilder::BakeMeshes(Model* model, std::vector<std::unique_ptr<MeshBuilder>>& out)
{
    if (model)
        BakeNode(model->GetRootNode(), Matrix(), out);
}

// Brings a stored number into range. NaN and both infinities give the fallback, not the nearer
// limit, and the finite test must come first because clamping a NaN would let it through.
float DeckBuilder::Usable(float value, float low, float high, float fallback)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

int DeckBuilder::BalusterCount(float length, float spacing)
{
    const float gap = Usable(spacing, 0.0f, kLargestValue, 0.0f);
    // Written as a negated comparison so that a NaN length also ends here with no balusters.
    if (!(length > 0.0f) || !std::isfinite(length))
        return 0;
    // Each baluster is counted as taking the gap plus 1 of length: a length of 100 with spacing 4
    // gives 100 / 5 = 20, if the cap allows that many. The cap is applied while the value is still
    // a double, because converting a huge quotient to int first would be undefined.
    const double n = std::floor(static_cast<double>(length) / (static_cast<double>(gap) + 1.0));
    return static_cast<int>(std::min(n, static_cast<double>(kMaxBalustersPerSegment)));
}

// Cuts the railed segments where stairs stand, by switching off a segment's flag or by inserting
// points that bound an unrailed stretch. On entry the three lists run in parallel, entry i
// describing the segment from point i to the next. The ids are not extended for inserted points,
// so they no longer match the points after a split.
void DeckBuilder::OpenRailingAtStairs(const std::vector<StairOpening>& stairs, std::vector<Vec3>& points,
                                      std::vector<uint8_t>& flags, const std::vector<int32_t>& ids)
{
    struct Split
    {
        size_t segment;
        float fraction;
        uint8_t flag;
    };
    const size_t n = points.size();
    if (n < 2 || stairs.empty())
        return;
    // A copy from before any opening is applied: an earlier opening may already have cleared
    // flags[i], yet the stretch behind a later opening must get the segment's own flag back.
    const std::vector<uint8_t> unchanged = flags;
    std::vector<Split> splits;
    for (const StairOpening& opening : stairs) {
        const auto found = std::find(ids.begin(), ids.end(), opening.pointId);
        if (found == ids.end() || !std::isfinite(opening.width) || !std::isfinite(opening.dist))
            continue;
        const auto i = static_cast<size_t>(found - ids.begin());
        if (i >= n)
            continue;
        // The last point's segment closes the outline, so it ends at point 0.
        const size_t j = i + 1 < n ? i + 1 : 0;
        const float len = (points[j] - points[i]).Length();
        // A segment this short has no usable direction, and its length is the divisor of the
        // fractions below.
        if (!(len > kSamePoint) || !std::isfinite(len))
            continue;
        // Half the opening as a fraction of the segment, widened by half a post width at each end
        // because corner posts are centred on the cut points. With length 100, width plus post
        // width 40 and dist 0.5, half is 0.2 and the cuts fall at 0.3 and 0.7, giving stretches
        // flagged 1, 0, 1.
        const float half = (opening.width + kPostWidth) / len * 0.5f;
        const float a = std::clamp(opening.dist - half, 0.0f, 1.0f);
        const float b = std::clamp(opening.dist + half, 0.0f, 1.0f);
        const float post = kPostWidth / len;
        // An opening that begins within a post width of the segment's start would leave a stub of
        // railing, so the segment is unrailed from its first point and needs no cut there. The
        // test on b does the same at the far end by leaving out the second cut.
        if (a <= post)
            flags[i] = 0;
        else
            splits.push_back({i, a, 0});
        if (b < 1.0f - post)
            splits.push_back({i, b, unchanged[i]});
    }
    // Flags cleared above stay in force here; only the insertion of points is skipped.
    if (splits.empty())
        return;
    // The merge below passes over the splits once with a single index, so they must be ordered by
    // segment and then by position along it.
    std::stable_sort(splits.begin(), splits.end(), [](const Split& x, const Split& y) {
        return x.segment != y.segment ? x.segment < y.segment : x.fraction < y.fraction;
    });
    std::vector<Vec3> outPoints;
    std::vector<uint8_t> outFlags;
    outPoints.reserve(n + splits.size());
    outFlags.reserve(n + splits.size());
    size_t next = 0;
    for (size_t k = 0; k < n; ++k) {
        outPoints.push_back(points[k]);
        outFlags.push_back(flags[k]);
        const Vec3& from = points[k];
        const Vec3& to = points[k + 1 < n ? k + 1 : 0];
        for (; next < splits.size() && splits[next].segment == k; ++next) {
            // Fractions refer to the whole original segment, so each cut is measured from its
            // original ends and not from the previous cut.
            outPoints.push_back(from + (to - from) * splits[next].fraction);
            outFlags.push_back(splits[next].flag);
        }
    }
    points.swap(outPoints);
    flags.swap(outFlags);
}

// Builds one straight stretch in local coordinates, x running along the segment from p0, and turns
// it into place. Heights come from p0 alone, so both ends are taken to be at the same level.
void DeckBuilder::AddRailingSection(MeshBuilder& builder, const Vec3& p0, const Vec3& p1, float railHeight,
                                    float spacing, int& budget)
{
    const Vec3 d = p1 - p0;
    const float yaw = DirectionYaw(d);
    const float len = Horizontal(d);
    if (!(len > kSamePoint))
        return;
    const float base = p0.y;
    const int n = std::min(BalusterCount(len, spacing), std::max(budget, 0));
    // The budget is shared by all sections of a deck. Once it is used up, later sections still get
    // their two rails but no balusters.
    budget -= n;
    // Balusters reach from the top of the bottom rail to the underside of the top rail. When the
    // rail height leaves no room between them, the loop adds none.
    const float low = base + kBottomRailHigh;
    const float high = base + railHeight - kRailThickness;
    for (int k = 1; k <= n && high > low; ++k) {
        // Dividing by n + 1 leaves equal gaps at both ends as well as between balusters: 20 of
        // them on a length of 100 stand about 4.76 apart, the first 4.76 from p0.
        const float along = static_cast<float>(k) * len / static_cast<float>(n + 1);
        const Matrix m = Heading(yaw, p0.x, p0.z);
        builder.AddBox(Box(Vec3(along - kBalusterHalfWidth, low, -kBalusterHalfWidth),
                           Vec3(along + kBalusterHalfWidth, high, kBalusterHalfWidth)),
                       m, kTextureScale, true, false);
    }
    const Matrix m = Heading(yaw, p0.x, p0.z);
    const float halfRail = kRailWidth * 0.5f;
    builder.AddBox(
        Box(Vec3(0.0f, base + railHeight - kRailThickness, -halfRail), Vec3(len, base + railHeight, halfRail)), m,
        kTextureScale, true, true);
    builder.AddBox(Box(Vec3(0.0f, base + kBottomRailLow, -halfRail), Vec3(len, base + kBottomRailHigh, halfRail)), m,
                   kTextureScale, true, true);
}

// The point is the middle of the post's top. The result tells whether a post was built, so the
// caller counts only real ones.
bool DeckBuilder::AddSupportPost(MeshBuilder& builder, const Vec3& topPoint)
{
    const float ground = GroundHeightHost::Get().GroundHeight(topPoint, GroundHeightHost::kWalkways);
    // Ground that reaches the frame, or nearly so, leaves no room for a post; a NaN height also
    // fails the comparison.
    if (!(ground < topPoint.y - kGroundClearance))
        return false;
    builder.AddBox(Box(Vec3(topPoint.x - kPostHalfWidth, ground, topPoint.z - kPostHalfWidth),
                       Vec3(topPoint.x + kPostHalfWidth, topPoint.y, topPoint.z + kPostHalfWidth)),
                   Matrix(), kTextureScale, true, true);
    return true;
}

void DeckBuilder::Build(Model& model, Shape& outline, const DeckSettings& deck, float& topHeight, float& railingLength)
{
    // Both members are plain pointers to the caller's objects, which must outlive the work done in
    // this call.
    settings = &deck;
    target = &model;
    railingLength = 0.0f;
    model.GetRootNode();
    // A fresh, empty root goes in on every build, so geometry from the last build is not added to.
    model.SetRootNode(std::make_unique<ModelNode>("", &model));
    auto deckNode = std::make_unique<ModelNode>("Deck", &model);
    auto frameNode = std::make_unique<ModelNode>("Frame", &model);

    frameHeight = Usable(deck.frameHeight, 0.0f, kLargestValue, 0.0f);
    railHeight = Usable(deck.railHeight, 0.0f, kLargestValue, 0.0f);
    railSpacing = Usable(deck.railSpacing, 0.0f, kLargestValue, 0.0f);
    const float elevation = Usable(deck.elevation, -kLargestValue, kLargestValue, 0.0f);

    // The board height: the highest ground under the drawn curve, raised by the elevation.
    float highest = -9999999.0f;
    for (const Vec3& p : outline.GetCurve().points)
        if (std::isfinite(p.y))
            highest = std::max(highest, p.y);
    // No finite height was found, for instance with an empty curve; the deck then rests on height
    // 0 plus the elevation. With ground heights 12 and 20 and elevation 24, the boards lie at 44.
    if (highest == -9999999.0f)
        highest = 0.0f;
    top = highest + elevation;
    topHeight = top;

    // The control points in the world at board height, their railing flags (flag i belongs to the segment from
    // point i to the next) and ids; a point that is no number or lies beyond any site never reaches the geometry.
    const int count = outline.GetNumPoints();
    const ShapeChannel* railings = outline.GetChannelCount() > 0 ? &outline.GetChannel(0) : nullptr;
    std::vector<Vec3> points;
    std::vector<uint8_t> flags;
    std::vector<int32_t> ids;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vec3 p = outline.GetPoint(i);
        if (!Finite(p) || std::fabs(p.x) > kLargestCoordinate || std::fabs(p.z) > kLargestCoordinate)
            continue;
        points.push_back(Vec3(p.x, top, p.z));
        const auto index = static_cast<size_t>(i);
        // The flag is looked up by the outline's own index, not by the position in the filtered
        // list, so a skipped point does not shift the flags of later ones. A missing channel or
        // value means no railing.
        flags.push_back(railings && index < railings->values.size() && railings->values[index] > 0.0f ? 1 : 0);
        ids.push_back(outline.GetPointId(i));
    }
    // This has to happen before the winding is reversed, because a stair's point id and distance
    // refer to the outline in its drawn order.
    OpenRailingAtStairs(deck.stairs, points, flags, ids);

    // One winding for every outline: the polygon's normal up, each flag kept with its segment.
    Vec3List list;
    list.Reserve(static_cast<int32_t>(points.size()));
    for (const Vec3& p : points)
        list.PushBack(p);
    if (points.size() >= 3 && PolygonNormalOfList(list).y < 0.0f) {
        std::reverse(points.begin(), points.end());
        std::reverse(flags.begin(), flags.end());
        // Reversing alone puts each flag one place off. Points P0 P1 P2 with flags f0 f1 f2 become
        // P2 P1 P0 with f2 f1 f0; the turn by one gives f1 f0 f2, so f1 again belongs to the
        // segment between P1 and P2.
        std::rotate(flags.begin(), flags.begin() + 1, flags.end());
    }
    // Zero-length segments go: a point equal to the next one leaves with its segment's flag.
    {
        std::vector<Vec3> kept;
        std::vector<uint8_t> keptFlags;
        const size_t n = points.size();
        for (size_t i = 0; i < n; ++i) {
            const Vec3 d = points[(i + 1) % n] - points[i];
            // Height is not compared because all points lie at board height. Of a run of equal
            // points the last one stays, together with the flag of the segment that really leads
            // away. If every point coincides, none is left and no geometry follows.
            if (n > 1 && std::fabs(d.x) < kSamePoint && std::fabs(d.z) < kSamePoint)
                continue;
            kept.push_back(points[i]);
            keptFlags.push_back(flags[i]);
        }
        points.swap(kept);
        flags.swap(keptFlags);
    }

    Material boardMaterial(Color4(0xFFFFFFFFu), deck.boardTexture, RenderModeModel, 0, 0);
    Material deckMaterial(Color4(0xFFFFFFFFu), deck.deckTexture, RenderModeModel, 0, 0);
    if (Texture* detail = DetailTexture()) {
        boardMaterial.SetDetailTexture(detail);
        deckMaterial.SetDetailTexture(detail);
    }

    MeshBuilder boards(true);
    MeshBuilder frame(false);
    std::vector<std::unique_ptr<Mesh>> frameMeshes;
    if (points.size() >= 2)
        BuildSurfacesAndPosts(boards, frameMeshes, frame, *frameNode, points, flags, boardMaterial, deckMaterial);

    // The railings: a mesh of their own per railed segment; a damaged record's many railed segments share meshes.
    const size_t n = points.size();
    const size_t railed = n >= 2 ? static_cast<size_t>(std::count(flags.begin(), flags.end(), 1)) : 0;
    // With few railed segments each is flushed into its own mesh; above the limit the builder is
    // carried from one section to the next and flushed only when the next would not fit.
    const bool shared = railed > static_cast<size_t>(kMaxOwnRailingMeshes);
    MeshBuilder railing(false);
    int budget = kMaxBalusters;
    int sections = 0;
    for (size_t i = 0; i < n && n >= 2; ++i) {
        if (!flags[i])
            continue;
        const Vec3& p0 = points[i];
        const Vec3& p1 = points[(i + 1) % n];
        const float len = Horizontal(p1 - p0);
        // The total is taken before the limits below, so it also counts segments too short for
        // rails and sections beyond the maximum. Stair openings are already cut out of it.
        railingLength += len;
        // A segment no longer than a post lies inside its corner posts: it has no rails of its own.
        if (!(len > kPostWidth) || sections >= kMaxRailingSections)
            continue;
        ++sections;
        // A section's balusters take 20 vertices each, its two rails 48.
        const int balusters = std::min(BalusterCount(len, railSpacing), std::max(budget, 0));
        if (balusters * 20 + 48 > kVerticesPerMesh - railing.GetVertexCount() || !shared)
            Flush(railing, frameMeshes, deckMaterial);
        if (balusters * 20 + 48 > kVerticesPerMesh) {
            // More balusters than one mesh holds: the section is built in pieces along the segment.
            const int pieces = (balusters * 20 + 48) / (kVerticesPerMesh - 48) + 1;
            for (int piece = 0; piece < pieces; ++piece) {
                const Vec3 a = p0 + (p1 - p0) * (static_cast<float>(piece) / static_cast<float>(pieces));
                const Vec3 b = p0 + (p1 - p0) * (static_cast<float>(piece + 1) / static_cast<float>(pieces));
                AddRailingSection(railing, a, b, railHeight, railSpacing, budget);
                Flush(railing, frameMeshes, deckMaterial);
            }
        } else {
            AddRailingSection(railing, p0, p1, railHeight, railSpacing, budget);
        }
        if (!shared)
            Flush(railing, frameMeshes, deckMaterial);
    }
    // Needed for shared meshes, where the last sections are still in the builder.
    Flush(railing, frameMeshes, deckMaterial);

    // The boards first into "Deck"; into "Frame" the railing sections, then the frame.
    if (boards.Indices.size() >= 3)
        deckNode->AddMesh(boards.CreateMesh(boardMaterial).release());
    std::vector<std::unique_ptr<Mesh>> ordered;
    // Takes what is left in the frame builder. Frame meshes that MakeRoom had to finish earlier
    // are already at the head of frameMeshes, in front of the railings.
    Flush(frame, ordered, deckMaterial);
    for (auto& mesh : frameMeshes)
        frameNode->AddMesh(mesh.release());
    for (auto& mesh : ordered)
        frameNode->AddMesh(mesh.release());
    // The tree is root, "Deck", "Frame", with the caps as children of "Frame"; each release gives
    // up ownership to the receiving node.
    deckNode->AddChild(frameNode.release());
    model.GetRootNode()->AddChild(deckNode.release());
    model.SetBoundsDirty();

    // Stands after the curve's heights have been read for the highest ground, since this call
    // passes the board height on to the outline.
    outline.Rebuild(0, top, -1);
}

void DeckBuilder::BuildSurfacesAndPosts(MeshBuilder& boards, std::vector<std::unique_ptr<Mesh>>& frameMeshes,
                                        MeshBuilder& frame, ModelNode& frameNode, const std::vector<Vec3>& points,
                                        const std::vector<uint8_t>& flags, const Material& boardMaterial,
                                        const Material& deckMaterial)
{
    (void)boardMaterial;
    const size_t n = points.size();
    const float bottom = top - frameHeight;

    // The boards and the underside: the polygon at board height and again lowered by the frame height, the board
    // texture repeating every 33.3 inches and turned to the board direction.
    if (n >= 3 && n <= static_cast<size_t>(kMaxSurfaceCorners)) {
        Vec3 lo = points[0], hi = points[0];
        for (const Vec3& p : points) {
            lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const Vec3 centre = (lo + hi) * 0.5f;
        Matrix uv;
        // The order matters: the centre of the bounding box moves to the origin, the ground plane
        // is turned into the texture plane, then scaled, and last turned by the board direction. A
        // change of direction, given in degrees, therefore spins the boards about the deck's
        // middle.
        uv.SetTranslation(centre * -1.0f);
        uv.RotateX(-kPi * 0.5f);
        uv.ScaleXYZ(kBoardTextureScale, kBoardTextureScale, 1.0f);
        uv.RotateZ(Usable(settings->boardDir, -1e6f, 1e6f, 0.0f) * kPi / 180.0f);
        Vec3List surface, underside;
        surface.Reserve(static_cast<int32_t>(n));
        underside.Reserve(static_cast<int32_t>(n));
        for (const Vec3& p : points) {
            surface.PushBack(p);
            underside.PushBack(Vec3(p.x, bottom, p.z));
        }
        boards.AddConcavePoly(surface, Vec3(0.0f, 1.0f, 0.0f), uv);
        boards.AddConcavePoly(underside, Vec3(0.0f, -1.0f, 0.0f), uv);
        // The boards become a single mesh and cannot be split, so a surface over the limit is
        // dropped while rim, posts and railings are still built.
        if (boards.GetVertexCount() > kVerticesPerMesh)
            boards.Clear();
    }

    // The rim: one face per segment from the frame bottom up to the boards, facing out.
    for (size_t i = 0; i < n && n >= 2; ++i) {
        const Vec3& a = points[i];
        const Vec3& b = points[(i + 1) % n];
        // Two points describe a single edge, and the way back would lay a second face on the same
        // place.
        if (n == 2 && i == 1)
            break;
        MakeRoom(frame, frameMeshes, deckMaterial, 4);
        frame.AddQuad(Vec3(a.x, bottom, a.z), Vec3(b.x, bottom, b.z), b, a, kTextureScale);
    }

    // Corner posts where a segment leaving or reaching the point has a railing, with their caps.
    const float postTop = top + railHeight + kPostTopAboveRail;
    const bool capped = settings->capMeshes && !settings->capMeshes->empty();
    int caps = 0;
    int posts = 0;
    for (size_t i = 0; i < n && n >= 2 && posts < kMaxCornerPosts; ++i) {
        const size_t previous = i == 0 ? n - 1 : i - 1;
        // A post stands wherever at least one of the two meeting segments is railed. At a stair
        // opening flagged 1, 0, 1 both cut points qualify, which closes the railing with a post on
        // each side.
        if (!flags[i] && !flags[previous])
            continue;
        const Vec3& p = points[i];
        ++posts;
        const float yaw = DirectionYaw(points[(i + 1) % n] - p);
        MakeRoom(frame, frameMeshes, deckMaterial, 24);
        frame.AddBox(Box(Vec3(-kPostHalfWidth, bottom, -kPostHalfWidth), Vec3(kPostHalfWidth, postTop, kPostHalfWidth)),
                     Heading(yaw, p.x, p.z), kTextureScale, true, true);
        if (capped && caps < kMaxCaps) {
            ++caps;
            auto cap = std::make_unique<ModelNode>("Cap", target);
            Matrix at;
            at.RotateY(yaw);
            at.SetTranslationXYZ(p.x, postTop, p.z);
            cap->SetTransform(at);
            // The baked cap parts are shared by all posts; a new mesh is made from them for each
            // cap, and the node's transform puts it on top of the post.
            for (const auto& part : *settings->capMeshes)
                if (part->Indices.size() >= 3)
                    cap->AddMesh(part->CreateMesh(deckMaterial).release());
            frameNode.AddChild(cap.release());
        }
    }

    AddSupportPosts(frame, frameMeshes, points, deckMaterial);
}

void DeckBuilder::AddSupportPosts(MeshBuilder& frame, std::vector<std::unique_ptr<Mesh>>& frameMeshes,
                                  const std::vector<Vec3>& points, const Material& deckMaterial)
{
    if (points.size() < 3)
        return;
    float minX = points[0].x, maxX = points[0].x, minZ = points[0].z, maxZ = points[0].z;
    for (const Vec3& p : points) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    // The inset keeps the posts back from the bounding box of the outline. On a deck too narrow
    // for it the range turns empty, and the test below ends the work for z.
    const float x0 = minX + kSupportInset, x1 = maxX - kSupportInset;
    const float z0 = minZ + kSupportInset, z1 = maxZ - kSupportInset;
    if (!(z0 < z1))
        return;
    // The grid's rows lie 12 apart until the first row with posts, 48 apart after it: every row stands on the
    // 12-inch lattice from the first.
    const double rowCount = std::ceil((static_cast<double>(z1) - z0) / kSupportStep);
    const double columnCount = std::ceil((static_cast<double>(x1) - x0) / kSupportStep) + 1.0;
    // Checked while the counts are still doubles, before they size the row list or drive the
    // scans.
    if (rowCount > kMaxSupportRows || columnCount > 4.0 * kMaxSupportRows) {
        App::Log("Deck too large for support posts");
        return;
    }
    std::vector<float> rows;
    rows.reserve(static_cast<size_t>(rowCount));
    // With z from 0 to 100 and a step of 12 there are 9 rows, at 0 to 96. The comparison with z1
    // catches a last row that float rounding pushes onto the edge.
    for (int r = 0; r < static_cast<int>(rowCount); ++r) {
        const float z = z0 + static_cast<float>(r) * kSupportStep;
        if (z < z1)
            rows.push_back(z);
    }
    Vec3List outline;
    outline.Reserve(static_cast<int32_t>(points.size()));
    for (const Vec3& p : points)
        outline.PushBack(p);
    PolygonRows inside(outline, rows);
    const float bottom = top - frameHeight;
    int posts = 0;
    auto post = [&](float x, float z) {
        if (posts >= kMaxSupportPosts)
            return;
        MakeRoom(frame, frameMeshes, deckMaterial, 24);
        // A place where the ground is too high does not use up the post limit.
        if (AddSupportPost(frame, Vec3(x, bottom, z)))
            ++posts;
    };
    bool found = false;
    // The step is read after each row: if row 2 is the first with both ends inside, rows 6, 10 and
    // so on follow. Found is set even when the ground left no post there.
    for (size_t r = 0; r < rows.size(); r += found ? 4 : 1) {
        // Inside answers for the row chosen here, so this must come before any test of an x.
        inside.SetRow(r);
        const float z = rows[r];
        float a = x0;
        bool hasA = false;
        // Scans inward from the low x side in fixed steps for the first place inside the outline;
        // the second scan does the same from the high side, and the two places become the row's
        // end posts.
        for (; a < x1; a += kSupportStep)
            if (inside.Inside(a)) {
                hasA = true;
                break;
            }
        if (!hasA)
            continue;
        post(a, z);
        if (!(x1 > x0))
            continue;
        float b = x1;
        bool hasB = false;
        for (; b > x0; b -= kSupportStep)
            if (inside.Inside(b)) {
                hasB = true;
                break;
            }
        if (!hasB)
            continue;
        post(b, z);
        found = true;
        const float span = std::fabs(b - a);
        const int between = static_cast<int>(
            std::min(static_cast<double>(span) * kSupportsPerInch, static_cast<double>(kMaxSupportPosts)));
        for (int k = 1; k <= between; ++k) {
            const float x = a + (b - a) * static_cast<float>(k) / static_cast<float>(between + 1);
            // The ends being inside does not prove the middle is: in a U-shaped deck a row can
            // cross the notch, and posts there would stand under no boards.
            if (inside.Inside(x))
                post(x, z);
        }
        if (posts >= kMaxSupportPosts)
            break;
    }
}
