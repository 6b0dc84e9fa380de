// Growing a designed tree: the trunk tube along a wandering, smoothed axis, the branches cut from the branch model and
// set around the trunk in a spiral, and the leaf clusters cut from the foliage model and set on the branches' marked
// points, merged per foliage piece. Three random streams make every choice, so the same numbers grow the same tree.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/Random.h"
#include "core/math/Vec3List.h"
#include "core/text/TextUtils.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "objects/plants/designers/TreeEditor.h"

namespace {

// Pi over 180: the parameters hold degrees, while the matrices and the branch records work in
// radians.
constexpr float kDegrees = 0.017453292f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
// One twelfth, from inches to feet: a length of 24 gives 2.
constexpr float kPerFoot = 0.083333336f;
// The most vertices one generated tree holds: a foliage model of huge pieces stops adding clusters there rather
// than filling memory.
constexpr size_t kVertexBudget = 4000000;
// The most vertices a merged mesh may reach: its indices are 16 bits.
constexpr int32_t kMeshVertexLimit = 65535;

// A mesh's triangles read out of its buffers, positions and normals already under its node's accumulated matrix.
// Triangles naming a vertex the buffer does not hold are left out.
struct MeshData
{
    std::vector<MeshVertex> vertices;
    // Three to a triangle, each below the size of vertices. ReadMesh ensures it, and the code that
    // copies leaf triangles indexes without checking because of it.
    std::vector<uint16_t> indices;
    Material material;
};

// A place on a branch where a leaf cluster may sit, in the same space as the branch's mesh, so the
// branch's scale can be applied to both.
struct AttachPoint
{
    Vec3 position;
    Vec3 direction;
};

struct BranchTemplate
{
    MeshData mesh;
    std::vector<AttachPoint> attach;
};

struct FoliagePiece
{
    MeshData mesh;
    // Set for pieces whose node name contains "_v"; they keep to the tree's vertical whatever the
    // branch does.
    bool upright = false;
};

// A node of a source model and its accumulated matrix (its own included).
struct FoundNode
{
    // Belongs to the source model and is valid only while that model keeps its nodes.
    ModelNode* node = nullptr;
    Matrix world;
};

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ToLowerAscii(c);
    return out;
}

// Finite, and within [lo, hi].
float Limit(float value, float lo, float hi)
{
    // std::clamp would let NaN through. Any value that is not finite becomes the number of the
    // range nearest to zero, so with limits 1 and 1200 both NaN and infinity give 1.
    if (!std::isfinite(value))
        return lo > 0.0f ? lo : (hi < 0.0f ? hi : 0.0f);
    return std::clamp(value, lo, hi);
}

// Every other number a record may carry is used finite and far from overflowing.
float Sane(float value)
{
    return Limit(value, -1.0e6f, 1.0e6f);
}

Vec3 TransformDirection(const Vec3& direction, const Matrix& m)
{
    // Uses the matrix without its translation row, since a direction has no place, and brings the
    // result back to length 1. A vector of almost no length is left as it is, to avoid dividing by
    // zero.
    Vec3 out(direction.x * m._11 + direction.y * m._21 + direction.z * m._31,
             direction.x * m._12 + direction.y * m._22 + direction.z * m._32,
             direction.x * m._13 + direction.y * m._23 + direction.z * m._33);
    const float length = out.Length();
    if (length > 0.000001f)
        out = out * (1.0f / length);
    return out;
}

MeshVertex TransformVertex(const MeshVertex& v, const Matrix& m)
{
    // Starts from a copy, so the texture coordinates come through unchanged.
    MeshVertex out = v;
    out.position = v.position.TransformCoord(m);
    out.normal = TransformDirection(v.normal, m);
    return out;
}

// The first mesh of the node and its subtree (depth first), with the matrix of the node holding it.
const Mesh* FirstMesh(const FoundNode& found, Matrix& world)
{
    struct Walk
    {
        static const Mesh* Run(const ModelNode& node, const Matrix& at, Matrix& out)
        {
            // A node's own mesh goes before those of its children. When the whole subtree has
            // none, the result is null and the caller's matrix is not written.
            if (node.meshes.GetCount() > 0) {
                out = at;
                return node.meshes[0];
            }
            for (int i = 0; i < node.children.GetCount(); ++i) {
                // The child's matrix stands on the left, so a point passes through it first and
                // then through its parents.
                const ModelNode& child = *node.children[i];
                if (const Mesh* mesh = Run(child, child.matrix * at, out))
                    return mesh;
            }
            return nullptr;
        }
    };
    return Walk::Run(*found.node, found.world, world);
}

// Leaves the vertices and indices empty when the mesh has none or its buffers give no data. The
// material is filled in before those checks, so callers have to test the lists and not the
// material.
void ReadMesh(const Mesh& mesh, const Matrix& world, MeshData& out)
{
    out.material = mesh.Material;
    if (mesh.VertexCount <= 0 || mesh.IndexCount <= 0)
        return;
    MeshBufferLock<GfxVertexBuffer> vertexLock(mesh.VertexBuffer, D3DLOCK_READONLY);
    MeshBufferLock<GfxIndexBuffer> indexLock(mesh.IndexBuffer, D3DLOCK_READONLY);
    const MeshVertex* vertices = vertexLock.As<MeshVertex>();
    const uint16_t* indices = indexLock.As<uint16_t>();
    // The smallest of the stated count, what the buffer really holds and 65535, so reading stays
    // inside the buffer and every vertex can be named by a 16-bit index.
    const uint32_t vertexCount = std::min({static_cast<uint32_t>(mesh.VertexCount), vertexLock.CountOf<MeshVertex>(),
                                           static_cast<uint32_t>(kMeshVertexLimit)});
    // Rounded down to whole triangles: 100 indices count as 99.
    const uint32_t indexCount = std::min(static_cast<uint32_t>(mesh.IndexCount), indexLock.CountOf<uint16_t>()) / 3 * 3;
    if (!vertices || !indices || vertexCount == 0)
        return;
    out.vertices.reserve(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
        out.vertices.push_back(TransformVertex(vertices[i], world));
    out.indices.reserve(indexCount);
    for (uint32_t t = 0; t < indexCount; t += 3) {
        // The triangle goes as a whole, while the vertices stay, so the remaining indices need no
        // renumbering.
        if (indices[t] >= vertexCount || indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount)
            continue;
        out.indices.insert(out.indices.end(), {indices[t], indices[t + 1], indices[t + 2]});
    }
}

// Every node of the model by its name in lower case (the first in depth-first order wins, as a search by name
// finds it), and the nodes whose names begin with "foliage" in that order.
class NodeIndex
{
public:
    explicit NodeIndex(Model* model)
    {
        // A null model gives an empty index. The two loaders then return empty lists, and the tree
        // is grown without branches or leaves.
        ModelNode* root = model ? model->GetRootNode() : nullptr;
        if (root)
            Add(*root, root->matrix);
    }

    // Expects the name in lower case, as the keys are stored. The pointer leads into the map and
    // lasts only as long as the index.
    const FoundNode* Find(const std::string& name) const
    {
        auto found = byName.find(name);
        return found == byName.end() ? nullptr : &found->second;
    }
    const std::vector<FoundNode>& Foliage() const { return foliage; }

private:
    void Add(ModelNode& node, const Matrix& world)
    {
        const std::string key = Lower(node.name);
        // emplace leaves an existing key alone, which is what lets the first node of a name win.
        byName.emplace(key, FoundNode{&node, world});
        // Searching backwards from position 0 tests the beginning only: "foliage2_v" matches,
        // "oldfoliage" does not.
        if (key.rfind("foliage", 0) == 0)
            foliage.push_back(FoundNode{&node, world});
        for (int i = 0; i < node.children.GetCount(); ++i) {
            ModelNode& child = *node.children[i];
            Add(child, child.matrix * world);
        }
    }

    std::unordered_map<std::string, FoundNode> byName;
    std::vector<FoundNode> foliage;
};

std::vector<FoliagePiece> LoadFoliagePieces(Model* foliageModel)
{
    std::vector<FoliagePiece> pieces;
    const NodeIndex index(foliageModel);
    for (const FoundNode& found : index.Foliage()) {
        Matrix world;
        const Mesh* mesh = FirstMesh(found, world);
        // A foliage node without a mesh is passed over, so a piece's index is its place among the
        // usable ones and not a number from its name.
        if (!mesh)
            continue;
        FoliagePiece piece;
        ReadMesh(*mesh, world, piece.mesh);
        piece.upright = Lower(found.node->name).find("_v") != std::string::npos;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Looks for branch0, branch1 and so on and stops at the first number that is missing or has no
// mesh: with branch0, branch1 and branch3 in the model, two templates are made.
std::vector<BranchTemplate> LoadBranchTemplates(Model* branchModel)
{
    std::vector<BranchTemplate> templates;
    const NodeIndex index(branchModel);
    // Long enough for "branch%d_attach%d" with the longest numbers, which needs 36 characters with
    // the closing zero.
    char name[48];
    for (int i = 0;; ++i) {
        std::snprintf(name, sizeof name, "branch%d", i);
        const FoundNode* found = index.Find(name);
        Matrix world;
        const Mesh* mesh = found ? FirstMesh(*found, world) : nullptr;
        if (!mesh)
            break;
        BranchTemplate branch;
        ReadMesh(*mesh, world, branch.mesh);
        for (int j = 0;; ++j) {
            std::snprintf(name, sizeof name, "branch%d_attach%d", i, j);
            const FoundNode* marker = index.Find(name);
            // A missing number ends the markers, while a marker that exists without usable
            // vertices is only skipped and the next number is still tried.
            if (!marker)
                break;
            Matrix markerWorld;
            const Mesh* markerMesh = FirstMesh(*marker, markerWorld);
            if (!markerMesh)
                continue;
            MeshData data;
            ReadMesh(*markerMesh, markerWorld, data);
            if (data.vertices.empty())
                continue;
            // The point is the average of the marker's vertices, its middle, so the marker's own
            // size and pivot do not matter.
            Vec3 sum;
            for (const MeshVertex& v : data.vertices)
                sum = sum + v.position;
            AttachPoint point;
            point.position = sum * (1.0f / static_cast<float>(data.vertices.size()));
            // Straight up when the marker has no triangle; otherwise the normal of its first
            // triangle says which way the leaves face.
            point.direction = Vec3(0.0f, 1.0f, 0.0f);
            if (data.indices.size() >= 3)
                TriangleNormal(point.direction, data.vertices[data.indices[0]].position,
                               data.vertices[data.indices[1]].position, data.vertices[data.indices[2]].position);
            branch.attach.push_back(point);
        }
        templates.push_back(std::move(branch));
    }
    return templates;
}

// The tube of the trunk along the centreline: sides + 1 vertices a ring (the seam twice), the texture wrapping
// uRepeat times around and once a foot along.
std::unique_ptr<Mesh> BuildTrunkMesh(const std::vector<Vec3>& centerline, int sides, const std::vector<float>& radii,
                                     float bottomDiameter, Texture* texture)
{
    // Needs one radius for each point of the centreline and at least one side. With the limits
    // Generate sets, the largest tube has 61 rings of 17 vertices, 1037 in all, well within 16-bit
    // indices.
    const int n = static_cast<int>(centerline.size());
    const int ring = sides + 1;
    std::vector<MeshVertex> vertices(static_cast<size_t>(ring * n));
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>((n - 1) * sides * 6));
    float length = 0.0f;
    for (int j = 1; j < n; ++j)
        length += (centerline[static_cast<size_t>(j)] - centerline[static_cast<size_t>(j - 1)]).Length();
    // Rounded to a whole number so the texture meets itself at the seam, and at least 2: a bottom
    // diameter of 36 gives 9, one of 6 gives 2.
    const float uRepeat = std::max(2.0f, std::round(bottomDiameter * kPerFoot * 3.0f));
    // Each ring moves the texture on by the same share of the length: 144 over 16 segments is 12
    // repeats, or 0.75 a ring.
    const float vStep = n > 1 ? length * kPerFoot / static_cast<float>(n - 1) : 0.0f;
    for (int j = 0; j < n; ++j) {
        const float radius = radii[static_cast<size_t>(j)];
        const Vec3& centre = centerline[static_cast<size_t>(j)];
        for (int k = 0; k <= sides; ++k) {
            // The closing vertex takes the angle of the first, so the two positions are exactly
            // equal with no rounding gap; only u differs.
            const int kk = k == sides ? 0 : k;
            const float theta = static_cast<float>(kk) * kTwoPi / static_cast<float>(sides);
            MeshVertex& v = vertices[static_cast<size_t>(j * ring + k)];
            // The offset has no height, so each ring lies level even where the axis leans.
            v.position = Vec3(-std::cos(theta) * radius, 0.0f, -std::sin(theta) * radius) + centre;
            v.u = static_cast<float>(k) * uRepeat / static_cast<float>(sides);
            v.v = static_cast<float>(j) * vStep;
        }
    }
    for (int j = 0; j + 1 < n; ++j) {
        for (int k = 0; k < sides; ++k) {
            const int b = j * ring + k;
            // Two triangles for each side between a ring and the next. With 6 sides a ring has 7
            // vertices, and the first pair is 0, 7, 1 and 1, 7, 8.
            indices.insert(indices.end(), {static_cast<uint16_t>(b), static_cast<uint16_t>(b + ring),
                                           static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 1),
                                           static_cast<uint16_t>(b + ring), static_cast<uint16_t>(b + ring + 1)});
        }
    }
    // Smooth normals: the faces' normals summed at their corners; the seam's two vertices of a ring share the sum,
    // so the seam does not show.
    std::vector<Vec3> sums(vertices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vec3& a = vertices[indices[t]].position;
        const Vec3& b = vertices[indices[t + 1]].position;
        const Vec3& c = vertices[indices[t + 2]].position;
        // Not brought to length 1: the cross product grows with the triangle's area, so larger
        // faces weigh more in the sum.
        const Vec3 face = (b - a).Cross(c - a);
        for (size_t corner = 0; corner < 3; ++corner)
            sums[indices[t + corner]] = sums[indices[t + corner]] + face;
    }
    for (int j = 0; j < n; ++j) {
        const size_t first = static_cast<size_t>(j * ring);
        const size_t seam = first + static_cast<size_t>(sides);
        const Vec3 shared = sums[first] + sums[seam];
        sums[first] = shared;
        sums[seam] = shared;
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        const float length2 = sums[i].Length();
        // Corners whose faces have no area, as with a radius of 0, get a normal straight up
        // instead of a division by zero.
        vertices[i].normal = length2 > 0.000001f ? sums[i] * (1.0f / length2) : Vec3(0.0f, 1.0f, 0.0f);
    }
    const Material material(Color4(1.0f, 1.0f, 1.0f, 1.0f), texture, 0, 0, 0);
    auto mesh = std::make_unique<Mesh>(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                                       static_cast<int32_t>(indices.size()), material, false);
    mesh->ComputeBounds();
    mesh->SortMode = 0;
    return mesh;
}

// Hands the finished mesh over to the node. The builder stays the caller's, who clears it before
// filling it again.
void AddMeshTo(ModelNode& node, const MeshBuilder& builder, const Material& material)
{
    std::unique_ptr<Mesh> mesh = builder.CreateMesh(material, true);
    mesh->SortMode = 0;
    node.AddMesh(mesh.release());
}

// min/max blended between the bottom and the top of the branch zone, in order.
void Blend(float minTop, float maxTop, float minBottom, float maxBottom, float t, float& lo, float& hi)
{
    // At t 0 this is the bottom range, at t 1 the top one. Branch scales of 70 to 100 below and 60
    // to 70 above give 65 to 85 at t 0.5.
    lo = (Sane(minTop) - Sane(minBottom)) * t + Sane(minBottom);
    hi = (Sane(maxTop) - Sane(maxBottom)) * t + Sane(maxBottom);
    // Limits entered the wrong way round, or crossing on the way up, still give a proper range for
    // the random draws.
    if (lo > hi)
        std::swap(lo, hi);
}

} // namespace

// Builds a complete new node tree beside the old one and puts it into the model at the end.
// RandomSeed is shared by the whole program, so the trunk, branch and foliage streams take turns
// in it: the state of the stream not in use waits in branchState or foliageState, and the caller's
// seed is put back before returning. The order and number of the draws decide the shape, so
// adding, dropping or swapping one changes every tree already designed.
void TreeEditor::Generate()
{
    // Counts every call, even one that ends at the next check for want of a model.
    ++generationCount;
    if (!model)
        return;
    // Comes first because the loaders below read the branch and foliage models it provides.
    ApplyFiles();
    const uint32_t savedSeed = RandomSeed;
    const TreeParams& p = params;
    // Records are outside input: generation takes every count and the trunk's height within the panel's limits,
    // so that nothing divides by zero or overflows a mesh's 16-bit indices. The stored values stay as read.
    const float height = Limit(p.trunkHeight, 1.0f, 1200.0f);
    const int segments = std::clamp(p.trunkNumSegs, 1, 60);
    const int sides = std::clamp(p.trunkNumSides, 5, 16);
    // Zero is let through although the panel starts at 1; it gives a bare trunk.
    const int numBranches = std::clamp(p.numBranches, 0, 60);
    const float topDiam = Sane(p.trunkTopDiam);
    const float botDiam = Sane(p.trunkBotDiam);

    RandomSeed = static_cast<uint32_t>(p.trunkSeed);
    uint32_t branchState = static_cast<uint32_t>(p.branchSeed);
    uint32_t foliageState = static_cast<uint32_t>(p.foliageSeed);

    auto root = std::make_unique<ModelNode>("", model);
    auto* treeRoot = new ModelNode("Root", model);
    auto* trunkNode = new ModelNode("Trunk", model);
    auto* foliageNode = new ModelNode("Foliage", model);
    root->AddChild(treeRoot);
    treeRoot->AddChild(trunkNode);
    treeRoot->AddChild(foliageNode);
    foliageNode->SetVertexLit(true);
    foliageNode->flags |= ModelNode::NoLightVisibility;

    // The trunk's axis: five control points wandering sideways by the curve factor, smoothed.
    const float c = Sane(p.trunkCurveFactor) * 0.01f * height * 0.2f;
    Vec3List control;
    // t goes from 0 at the foot to 1 at the top, so the foot stays on the axis and the wandering
    // grows with height. With factor 13 and height 140, c is 3.64, and the middle point strays at
    // most 1.82 on each axis. The first point draws its two numbers as well, though they are
    // multiplied by 0, and so has a part in the sequence.
    for (int i = 0; i < 5; ++i) {
        const float t = 0.25f * static_cast<float>(i);
        const float x = RandomFloat(-c, c) * t;
        const float z = RandomFloat(-c, c) * t;
        control.PushBack(Vec3(x, static_cast<float>(i) * height * 0.25f, z));
    }
    Vec3List axis;
    SplinePolyline(control, nullptr, axis, false, nullptr, 0, 32);
    // Too few points to follow: the trunk becomes a straight vertical line of the full height.
    if (axis.Size() < 2) {
        axis.Clear();
        axis.PushBack(Vec3());
        axis.PushBack(Vec3(0.0f, height, 0.0f));
    }
    // Measured along the curve, so it exceeds the height when the trunk wanders. The rings are
    // spaced by it, and the branch heights are converted to it.
    const float axisLength = PolylineLength(axis, false);

    // One entry for each ring, which is one more than the segments; every growth overwrites both
    // lists.
    trunkCenterline.assign(static_cast<size_t>(segments + 1), Vec3());
    trunkRadii.assign(static_cast<size_t>(segments + 1), 0.0f);
    {
        // Carried from one step to the next, as the distance along the axis only grows in this
        // loop.
        int segment = 0;
        float segmentStart = 0.0f;
        for (int i = 0; i <= segments; ++i) {
            const float along = static_cast<float>(i) * axisLength / static_cast<float>(segments);
            MoveAlongPolyline(axis, along, trunkCenterline[static_cast<size_t>(i)], segment, segmentStart, false);
            // Straight taper in radii: diameters 6 below and 2 above give 3 at the foot, 2 halfway
            // and 1 at the top.
            trunkRadii[static_cast<size_t>(i)] =
                botDiam * 0.5f + static_cast<float>(i) * (topDiam - botDiam) / static_cast<float>(segments) * 0.5f;
        }
    }
    trunkNode->AddMesh(BuildTrunkMesh(trunkCenterline, sides, trunkRadii, botDiam, trunkTex).release());

    const std::vector<FoliagePiece> pieces = LoadFoliagePieces(foliageModel);
    const std::vector<BranchTemplate> templates = LoadBranchTemplates(branchModel);
    // Emptied even when there are no templates, so records of an earlier growth do not outlive
    // their branches.
    branches.clear();

    // Leaves sit on branches, so without a branch template there is no foliage either.
    if (!templates.empty()) {
        RandomSeed = branchState;
        // Both ends are held to the trunk's top: a zone from 80 to 120 on a trunk of 100 becomes
        // 80 to 100.
        float hi = std::min(Sane(p.branchEndHeight), height);
        float lo = std::min(Sane(p.branchStartHeight), height);
        // Keeps the zone from having no height, as t divides by it below. A start of 120 with an
        // end of 100 becomes 100 to 101.
        if (lo >= hi) {
            lo = hi;
            hi = hi + 1.0f;
        }
        // The spacing is added before use, so the first branch sits one step above the start. From
        // 80 to 120 in steps of 4, the first is at 84, the tenth at 120, and any further ones stay
        // at 120, set apart only by their angle.
        float h = lo;
        float a = 0.0f;
        const float spacing = Sane(p.branchSpacingDist);
        const float turn = Sane(p.branchSpacingAngle) * kDegrees;
        // Counts branch and leaf vertices, but only leaf clusters are turned away when it nears
        // the budget.
        size_t vertexTotal = 0;
        MeshBuilder branchBuilder(false);
        // One builder for each foliage piece, because a merged mesh carries a single material.
        // Each is made at its first use and then serves all branches.
        std::vector<std::unique_ptr<MeshBuilder>> builders(pieces.size());
        std::vector<uint8_t> taken;
        for (int i = 0; i < numBranches; ++i) {
            BranchRecord record;
            const int k = RandomInt(0, static_cast<int32_t>(templates.size()) - 1);
            const BranchTemplate& branch = templates[static_cast<size_t>(k)];
            h += spacing;
            if (h >= hi)
                h = hi;
            a += turn;
            // Place within the zone, from 0 to 1, that picks between bottom and top ranges; a
            // branch at 84 between 80 and 120 has 0.1.
            const float t = (h - lo) / (hi - lo);
            float lo2 = 0.0f, hi2 = 0.0f;
            Blend(p.branchMinScaleTop, p.branchMaxScaleTop, p.branchMinScaleBottom, p.branchMaxScaleBottom, t, lo2,
                  hi2);
            lo2 *= 0.01f;
            hi2 *= 0.01f;
            // Drawn in separate statements because C++ does not fix the order in which the
            // arguments of one call are evaluated. The three differ, so a branch is stretched
            // unevenly.
            const float s1 = RandomFloat(lo2, hi2);
            const float s2 = RandomFloat(lo2, hi2);
            const float s3 = RandomFloat(lo2, hi2);
            Blend(p.branchMinTiltTop, p.branchMaxTiltTop, p.branchMinTiltBottom, p.branchMaxTiltBottom, t, lo2, hi2);
            const float tilt = RandomFloat(lo2, hi2) * kDegrees;
            Blend(p.branchMinRollTop, p.branchMaxRollTop, p.branchMinRollBottom, p.branchMaxRollBottom, t, lo2, hi2);
            const float roll = RandomFloat(lo2, hi2) * kDegrees;

            Vec3 base;
            {
                // Starts afresh for each branch. The height is turned into the same fraction of
                // the axis's length, so half the trunk's height lands halfway along the curve.
                int segment = 0;
                float segmentStart = 0.0f;
                MoveAlongPolyline(axis, h * axisLength / height, base, segment, segmentStart, false);
            }
            Matrix scale;
            // Kept out of m and applied to the vertices themselves. The node's matrix then only
            // turns and moves, and the leaf clusters merged under the node are not stretched with
            // the branch.
            scale.ScaleXYZ(s3, s2, s1);
            Matrix m;
            // The turn follows roll and tilt, so a tilt leans a branch the same way towards the
            // trunk at every angle; the move comes last, so the turns are about the branch's own
            // origin.
            m.RotateX(roll);
            m.RotateZ(tilt);
            m.RotateY(a);
            m.Translate(base);
            Matrix inverse = m;
            inverse.Invert();

            char name[32];
            std::snprintf(name, sizeof name, "Branch%d_Wind1", i);
            auto* branchNode = new ModelNode(name, model);
            branchNode->SetVertexLit(true);
            branchBuilder.Clear();
            branchBuilder.Vertices.reserve(branch.mesh.vertices.size());
            for (const MeshVertex& v : branch.mesh.vertices)
                branchBuilder.Vertices.push_back(TransformVertex(v, scale));
            // Can be taken over as they are, since the vertices were copied one for one in order.
            branchBuilder.Indices = branch.mesh.indices;
            vertexTotal += branch.mesh.vertices.size();
            AddMeshTo(*branchNode, branchBuilder, branch.mesh.material);
            branchNode->SetTransform(m);
            foliageNode->AddChild(branchNode);

            record.templateIndex = k;
            record.height = h;
            record.angle = a;
            record.tilt = tilt;
            record.roll = roll;
            record.scale = Vec3(s3, s2, s1);
            record.base = base;
            record.t = t;

            // The leaf clusters of this branch.
            if (!pieces.empty()) {
                float nMinF = 0.0f, nMaxF = 0.0f;
                // Counts beyond the panel's 0 to 99 only come from a damaged record.
                nMinF =
                    static_cast<float>(std::clamp(p.foliageMinTop, 0, 99) - std::clamp(p.foliageMinBottom, 0, 99)) * t +
                    static_cast<float>(std::clamp(p.foliageMinBottom, 0, 99));
                nMaxF =
                    static_cast<float>(std::clamp(p.foliageMaxTop, 0, 99) - std::clamp(p.foliageMaxBottom, 0, 99)) * t +
                    static_cast<float>(std::clamp(p.foliageMaxBottom, 0, 99));
                // The cast drops the fraction: 20 at the bottom and 10 at the top give 17.5 at t
                // 0.25, so 17.
                int nMin = static_cast<int>(Limit(nMinF, -1000.0f, 1000.0f));
                int nMax = static_cast<int>(Limit(nMaxF, -1000.0f, 1000.0f));
                if (nMin > nMax)
                    std::swap(nMin, nMax);
                // Still drawn from the branch stream; the foliage stream takes over only once
                // there is a cluster to place.
                int n = RandomInt(nMin, nMax);
                // At most one cluster for each attach point. The search for a free point below
                // relies on this to come to an end.
                n = std::min(n, static_cast<int>(branch.attach.size()));
                if (n > 0) {
                    // Parks the branch stream and resumes the foliage stream where the previous
                    // branch left it, so the draws for leaves do not shift the branches that
                    // follow.
                    branchState = RandomSeed;
                    RandomSeed = foliageState;
                    // Transformed attach points of this branch's scaled copy.
                    taken.assign(branch.attach.size(), 0);
                    for (int c2 = 0; c2 < n; ++c2) {
                        int at = 0;
                        // Draws again until it hits a point not yet used on this branch.
                        do {
                            at = RandomInt(0, static_cast<int32_t>(branch.attach.size()) - 1);
                        } while (taken[static_cast<size_t>(at)]);
                        taken[static_cast<size_t>(at)] = 1;
                        const int piece = RandomInt(0, static_cast<int32_t>(pieces.size()) - 1);
                        Blend(p.foliageMinTiltTop, p.foliageMaxTiltTop, p.foliageMinTiltBottom, p.foliageMaxTiltBottom,
                              t, lo2, hi2);
                        const float ftilt = RandomFloat(lo2, hi2) * kDegrees;
                        Blend(p.foliageMinRollTop, p.foliageMaxRollTop, p.foliageMinRollBottom, p.foliageMaxRollBottom,
                              t, lo2, hi2);
                        const float froll = RandomFloat(lo2, hi2) * kDegrees;
                        Blend(p.foliageMinScaleTop, p.foliageMaxScaleTop, p.foliageMinScaleBottom,
                              p.foliageMaxScaleBottom, t, lo2, hi2);
                        const float s = RandomFloat(lo2, hi2) * 0.01f;

                        const AttachPoint& source = branch.attach[static_cast<size_t>(at)];
                        // Only the scale is applied here; the turn and the move come from the
                        // branch node, whose meshes the clusters join.
                        const Vec3 attachPosition = source.position.TransformCoord(scale);
                        const Vec3 attachDirection = TransformDirection(source.direction, scale);
                        const FoliagePiece& leaf = pieces[static_cast<size_t>(piece)];
                        Matrix cluster;
                        if (leaf.upright) {
                            // Upright on any branch: only scaled and moved to its point in the tree's axes.
                            cluster.ScaleXYZ(s, s, s);
                            cluster.Translate(attachPosition.TransformCoord(m));
                            // The branch node will apply m to the cluster later; multiplying by
                            // the inverse now cancels that, and the piece ends up upright in the
                            // tree. The tilt and roll drawn above go unused for such pieces.
                            cluster *= inverse;
                        } else {
                            Matrix facing;
                            Matrix::SetFacing(facing, attachPosition, attachPosition + attachDirection,
                                              Vec3(0.0f, 1.0f, 0.0f));
                            // The two quarter turns come before roll and tilt, which therefore act
                            // on the piece after it has been laid out for the facing matrix; that
                            // matrix comes last and carries it to the attach point.
                            cluster.RotateZ(kHalfPi);
                            cluster.RotateX(kHalfPi);
                            cluster.ScaleXYZ(s, s, s);
                            cluster.RotateZ(froll);
                            cluster.RotateX(ftilt);
                            cluster *= facing;
                        }
                        // Tested after the draws for this cluster, so one left out does not change
                        // the numbers the next ones get. A smaller piece may still fit later.
                        if (vertexTotal + leaf.mesh.vertices.size() > kVertexBudget)
                            continue;
                        std::unique_ptr<MeshBuilder>& builder = builders[static_cast<size_t>(piece)];
                        if (!builder)
                            builder = std::make_unique<MeshBuilder>(true);
                        // Closes the mesh first when this piece could take it past the limit: 1000
                        // vertices held and 64600 to come make 65600. An empty builder never gets
                        // here, as ReadMesh keeps a piece to 65535.
                        if (builder->GetVertexCount() + static_cast<int32_t>(leaf.mesh.vertices.size()) >
                            kMeshVertexLimit) {
                            AddMeshTo(*branchNode, *builder, leaf.mesh.material);
                            builder->Clear();
                        }
                        const int32_t before = builder->GetVertexCount();
                        const std::vector<MeshVertex>& vs = leaf.mesh.vertices;
                        const std::vector<uint16_t>& is = leaf.mesh.indices;
                        for (size_t tri = 0; tri + 2 < is.size(); tri += 3)
                            builder->AddTriangle(TransformVertex(vs[is[tri]], cluster),
                                                 TransformVertex(vs[is[tri + 1]], cluster),
                                                 TransformVertex(vs[is[tri + 2]], cluster));
                        // Adds what the builder really gained, which need not be the piece's own
                        // vertex count.
                        vertexTotal += static_cast<size_t>(builder->GetVertexCount() - before);
                        // Counts only clusters that were placed, so it can be lower than n once
                        // the budget is reached.
                        ++record.clusters;
                        // Looked at after adding, so a mesh passes 1024 by less than the last
                        // piece's share: 1000 and a gain of 100 close it at 1100.
                        if (builder->GetVertexCount() > kMergedMeshVertices) {
                            AddMeshTo(*branchNode, *builder, leaf.mesh.material);
                            builder->Clear();
                        }
                    }
                    // The rest has to go out before the next branch, because the vertices are in
                    // this branch's space; the emptied builders are then used again.
                    for (size_t piece = 0; piece < builders.size(); ++piece) {
                        std::unique_ptr<MeshBuilder>& builder = builders[piece];
                        if (builder && builder->GetVertexCount() > 0) {
                            AddMeshTo(*branchNode, *builder, pieces[piece].mesh.material);
                            builder->Clear();
                        }
                    }
                    // The reverse of the switch above: the foliage stream is parked and the branch
                    // stream goes on from where it stopped.
                    foliageState = RandomSeed;
                    RandomSeed = branchState;
                }
            }
            branches.push_back(record);
        }
    }
    // The old geometry goes only now, when the new tree is complete. PlaceOnGround has to follow,
    // since the new root has not been turned or moved to the tree's place yet.
    model->SetRootNode(std::move(root));
    PlaceOnGround();
    // Gives the rest of the program its random sequence back, as if no tree had been grown.
    RandomSeed = savedSeed;
    triangleCount = model->CountTriangles();
}
