// The tree and shrub designers: the generator's placement of branches and leaf clusters, its three random streams,
// the designer's records, frames and terrain, the model export, the panel rows, and records and models that are
// hostile or empty.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/io/ByteSink.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/math/Random.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"
#include "objects/plants/designers/ShrubEditor.h"
#include "objects/plants/designers/TreeEditor.h"
#include "objects/plants/models/Accessory.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/objects/ClassDefaults.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"

namespace {

// One degree in radians, so an expected angle can be written as the designer's number in degrees:
// 20 degrees a branch is 20 * kRadians, about 0.349.
constexpr float kRadians = 0.017453292f;
constexpr const char* kBranches = "data\\test\\branch.ism";
constexpr const char* kShrubBranches = "data\\test\\shrub_branch.ism";
constexpr const char* kFoliage = "data\\test\\foliage.ism";
constexpr const char* kUpright = "data\\test\\upright.ism";
constexpr const char* kNoBranch = "data\\test\\nobranch.ism";
constexpr const char* kNoFoliage = "data\\test\\nofoliage.ism";
constexpr const char* kManyNodes = "data\\test\\many.ism";
// The number of attach markers MakeBranchModel gives each variant, and so the most leaf clusters a
// branch of these models can carry. The cluster checks compare against it.
constexpr int kAttachPoints = 8;

// Copies the vertices out while the buffer is locked for reading, so the result stays usable once
// the lock is gone. The smaller of the buffer's capacity and the mesh's own count is taken, so
// spare room in the buffer is left out and a count beyond the buffer is not read.
std::vector<MeshVertex> VerticesOf(const Mesh& mesh)
{
    MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
    const MeshVertex* v = lock.As<MeshVertex>();
    return std::vector<MeshVertex>(v, v + std::min<uint32_t>(lock.CountOf<MeshVertex>(), mesh.VertexCount));
}

// Compares exactly and in order, with no tolerance, because the tests claim that unrelated
// settings leave a mesh untouched, not merely close. The sizes are compared first, as std::equal
// is given no end for the second range.
bool SameVertices(const Mesh& a, const Mesh& b)
{
    const std::vector<MeshVertex> va = VerticesOf(a);
    const std::vector<MeshVertex> vb = VerticesOf(b);
    return va.size() == vb.size() && std::equal(va.begin(), va.end(), vb.begin(), [](const auto& x, const auto& y) {
               return x.position == y.position && x.normal == y.normal && x.u == y.u && x.v == y.v;
           });
}

// Turns a whole model into bytes, so that nodes, matrices and meshes can be compared in one step
// instead of being walked side by side.
std::vector<uint8_t> Written(const Model& model)
{
    ByteSink sink;
    model.Write(sink);
    return sink.bytes;
}

// A mesh of the triangles (three corners each).
Mesh* Triangles(const std::vector<Vec3>& corners)
{
    // Corners are not shared between triangles: each one becomes its own vertex with the flat
    // normal of its triangle. The order of the corners therefore decides which way a triangle
    // faces. The indices are 16 bits wide, so a list must stay within 65536 corners.
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    // The condition i + 2 < size drops an unfinished triangle at the end and makes an empty list
    // give no vertices at all.
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        Vec3 n = (corners[i + 1] - corners[i]).Cross(corners[i + 2] - corners[i]).Normalized();
        for (size_t k = 0; k < 3; ++k) {
            indices.push_back(static_cast<uint16_t>(vertices.size()));
            vertices.emplace_back(corners[i + k], n, 0.0f, 0.0f);
        }
    }
    return new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                    static_cast<int32_t>(indices.size()), Material(), false);
}

// A flat branch along +x of the length (two triangles), as a branch model's variants are made.
Mesh* BranchMesh(float length, float width)
{
    // Both triangles are wound so that their normals point along +y. The width is measured from
    // the middle to each side, so a width of 1 gives a strip two units across.
    return Triangles(
        {{0, 0, -width}, {length, 0, width}, {length, 0, -width}, {0, 0, -width}, {0, 0, width}, {length, 0, width}});
}

// Hangs a new node under the parent. A null mesh is allowed and leaves a node that has a name but
// no geometry, which the test with thousands of branches uses for a marker that must not count as
// an attach point.
ModelNode* AddNode(Model* model, ModelNode* parent, const std::string& name, Mesh* mesh)
{
    auto* node = new ModelNode(name, model);
    if (mesh)
        node->AddMesh(mesh);
    parent->AddChild(node);
    return node;
}

// A small triangle facing up (+y) around the point.
Mesh* Marker(const Vec3& at)
{
    return Triangles({at + Vec3(-0.5f, 0, -0.5f), at + Vec3(0, 0, 0.5f), at + Vec3(0.5f, 0, -0.5f)});
}

// The middle of the triangle Marker makes, which is where the tests expect a cluster to be
// attached. The corners' z offsets are -0.5, 0.5 and -0.5, so their mean is -0.5 / 3, about
// -0.167; the x offsets cancel out.
Vec3 MarkerCentre(const Vec3& at)
{
    return at + Vec3(0, 0, -0.5f / 3.0f);
}

// The markers stand 5 units apart at x = 5, 10 and so on up to 40, all at y = 1. The distance
// matters: a flat leaf piece is shorter than it, so a corner of one cluster cannot be mistaken for
// the start of the next.
Vec3 AttachAt(int j)
{
    return Vec3(5.0f * static_cast<float>(j + 1), 1.0f, 0.0f);
}

// Gives every test a headless terrain, message boxes that answer themselves and a fixed set of
// small models made in memory. A test usually creates a designer with New, changes values with
// Set, grows it with Place or Update, and then reads the branches or the model.
class TreeDesignerTest : public HeadlessTerrainFixture
{
protected:
    void SetUp() override
    {
        HeadlessTerrainFixture::SetUp();
        // A fatal assertion in the base class leaves only the base's own SetUp, so it has to be
        // asked for here before anything is built on a terrain that may not exist.
        if (HasFatalFailure())
            return;
        messageBoxesInstall.Install(&messageBoxes);
        MakeBranchModel(kBranches, 40.0f);
        MakeBranchModel(kShrubBranches, 20.0f);
        // The two pieces differ in the case of their first letter. The model made for kNoFoliage
        // has only "leaves", a name that does not begin with "foliage", and the designer is
        // expected to find no piece in it.
        MakeFoliage(kFoliage, {"foliage_leaf", "Foliage_tuft"});
        MakeFoliage(kUpright, {"foliage_v"});
        MakeFoliage(kNoFoliage, {"leaves"});
        // A model that exists and has geometry but no node called "branch0". It tests a different
        // path from a file that cannot be found, which has its own test at the end.
        Model* empty = Resources::CreateModel(kNoBranch);
        auto root = std::make_unique<ModelNode>("", empty);
        AddNode(empty, root.get(), "twig", BranchMesh(10, 1));
        empty->SetRootNode(std::move(root));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the message boxes go back before the base
        // class removes the surroundings they were installed in.
        messageBoxesInstall.Restore();
        HeadlessTerrainFixture::TearDown();
    }

    // Two variants "branch0" and "branch1" of the lengths, each with eight attach markers along it.
    static void MakeBranchModel(const char* name, float length)
    {
        Model* model = Resources::CreateModel(name);
        auto root = std::make_unique<ModelNode>("", model);
        for (int i = 0; i < 2; ++i) {
            // The second variant is 5 units shorter (40 and 35 for the tree, 20 and 15 for the
            // shrub), so a different choice of variant shows up in the vertices. The markers are
            // at the same places for both, so a check of the attach points need not know which
            // variant a branch received.
            AddNode(model, root.get(), "branch" + std::to_string(i), BranchMesh(length - 5.0f * i, 1.0f));
            for (int j = 0; j < kAttachPoints; ++j)
                AddNode(model, root.get(), "branch" + std::to_string(i) + "_attach" + std::to_string(j),
                        Marker(AttachAt(j)));
        }
        model->SetRootNode(std::move(root));
    }
    // One triangle a piece, its first corner at the origin and modelled along +x (upright pieces along +y).
    static void MakeFoliage(const char* name, const std::vector<std::string>& pieces)
    {
        Model* model = Resources::CreateModel(name);
        auto root = std::make_unique<ModelNode>("", model);
        for (const std::string& piece : pieces) {
            // The "_v" in a name makes an upright piece. Of the pieces used here only "foliage_v"
            // has it.
            const bool upright = piece.find("_v") != std::string::npos;
            // The order of the corners is relied on later. The first is the origin, so it lands on
            // the attach point, and in an upright piece the second is straight above it, so the
            // edge between them shows which way the piece stands.
            AddNode(model, root.get(), piece,
                    upright ? Triangles({{0, 0, 0}, {0, 10, 0}, {1, 0, 0}})
                            : Triangles({{0, 0, 0}, {4, 1, 0}, {4, -1, 0}}));
        }
        model->SetRootNode(std::move(root));
    }

    // Creates a designer of the wanted class and points it at the test models in place of its
    // class's own. It does not place it, so a test must call Place, Update or LoadText before it
    // looks at the grown result. T must be TreeEditor or ShrubEditor: the cast is unchecked, and
    // another type would be given a TreeEditor.
    template <class T = TreeEditor>
    T* New(const char* branches = kBranches, const char* foliage = kFoliage)
    {
        auto* tree = static_cast<T*>(
            app.CreateObject(std::is_same_v<T, ShrubEditor> ? ClassIds::ShrubEditor : ClassIds::TreeEditor));
        tree->SetPropertyText(TreeEditor::kPropBranchModel, branches, nullptr);
        tree->SetPropertyText(TreeEditor::kPropFoliageModel, foliage, nullptr);
        return tree;
    }
    // The ground rising along x, 1 in 5.
    void Tilt()
    {
        // Heights are stored as 16 steps to a unit, so a rise of 1 in 5 is 16 * 0.2 = 3.2 steps
        // for each unit along x; at x = 900 the ground is 180 units high. The result must fit 16
        // bits, which holds up to about x = 10239.
        int16_t* heights = terrain->GetHeights();
        for (int z = 0; z < terrain->GetHeight(); ++z)
            for (int x = 0; x < terrain->GetWidth(); ++x)
                heights[z * terrain->GetWidth() + x] =
                    static_cast<int16_t>(std::lround(16.0f * 0.2f * static_cast<float>(x) * terrain->GetCellSize()));
        // The heights are written straight into the array, so the scene has to be told by hand
        // that the ground has changed.
        scene->terrainChanged = true;
    }
    // Sets a value as text by its row id. This only marks the designer for growing; nothing is
    // rebuilt until Place or Update.
    static void Set(TreeEditor& tree, int id, const std::string& value) { tree.SetPropertyText(id, value, nullptr); }
    static ModelNode* Node(TreeEditor& tree, const char* name) { return tree.GetModel()->FindNode(name); }
    // The designer's record as text, for comparing two saves byte by byte and for reading back the
    // order of the keys.
    static std::string SaveText(Object& object)
    {
        ByteSink sink;
        PropertyStream stream(&sink);
        object.Save(stream);
        return std::string(sink.bytes.begin(), sink.bytes.end());
    }
    // Feeds a record to the object as if it came from a saved scene. For a designer this also
    // grows the tree, so no Place or Update has to follow.
    static void LoadText(Object& object, const std::string& text)
    {
        MemoryDataStream data;
        data.SetData(text.data(), static_cast<uint32_t>(text.size()));
        PropertyStream stream(&data);
        object.Load(stream);
    }

    // Collects the text of each message box, so a test can check both what was reported and that
    // nothing was. It is declared before the boxes that write to it, so it is destroyed after
    // them.
    std::vector<std::string> messages;
    AnsweringMessageBoxes messageBoxes{[this](const std::string& text, uint32_t, QWidget*) {
        messages.push_back(text);
        return App::kIdOk;
    }};
    // Declared last so that it is destroyed first: if TearDown has not restored the host, the
    // boxes are still alive when this lets go of them.
    ScopedInstall<MessageBoxHost> messageBoxesInstall;
};

} // namespace

// ---- The generator's placement

TEST_F(TreeDesignerTest, TheDefaultTreeSpiralsItsBranchesUpTheZone)
{
    TreeEditor* tree = New();
    tree->Place(Vec3(600, 0, 600));
    const auto& branches = tree->GetBranches();
    ASSERT_EQ(branches.size(), 13u);
    for (size_t i = 0; i < branches.size(); ++i) {
        // The numbers fit a zone from 80 to 120 with 4 units between branches. The first branch is
        // already one step up, at 84, and the tenth reaches 84 + 36 = 120. The last three would be
        // at 124, 128 and 132 but are held at the zone's end.
        const float expected = i < 10 ? 84.0f + 4.0f * static_cast<float>(i) : 120.0f;
        EXPECT_FLOAT_EQ(branches[i].height, expected) << i;
        // The turning is not held back as the height is: the first branch is already turned by 20
        // degrees and the thirteenth by 260, so branches that share the top height still point
        // different ways.
        EXPECT_NEAR(branches[i].angle, 20.0f * kRadians * static_cast<float>(i + 1), 1e-4f) << i;
        EXPECT_EQ(branches[i].clusters, 5) << "five clusters a branch by default";
    }
    ModelNode* foliage = Node(*tree, "Foliage");
    ASSERT_NE(foliage, nullptr);
    EXPECT_EQ(foliage->children.GetCount(), 13);
    // The name carries the branch's index and a sway suffix. The export test looks for the same
    // suffix after reading the file back.
    EXPECT_EQ(foliage->children[12]->name, "Branch12_Wind1");
    EXPECT_NE(foliage->children[12]->wind, 0u) << "every branch sways";
    EXPECT_NE(foliage->flags & ModelNode::VertexLit, 0u);
    EXPECT_NE(foliage->flags & ModelNode::NoLightVisibility, 0u);
    ASSERT_NE(Node(*tree, "Trunk"), nullptr);
    EXPECT_EQ(Node(*tree, "Trunk")->meshes.GetCount(), 1);
    EXPECT_GT(tree->GetTriangleCount(), 0);
}

TEST_F(TreeDesignerTest, GeneratorCases)
{
    // One row of the table: the values to change from the defaults, the two models to grow from,
    // and a check that is run on the finished tree.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, std::string>> values;
        const char* branches;
        const char* foliage;
        std::function<void(TreeEditor&)> check;
    };
    // The numbers are row ids, and they run in the order of the saved keys: 4 to 11 are the trunk
    // from its texture to its seed, 13 to 31 the branches from their model to their seed, and 33
    // to 50 the foliage from its model to its seed.
    const Case cases[] = {
        {"a zone at or above the trunk top puts every branch one unit above it",
         {{15, "150"}, {16, "170"}, {5, "140"}},
         kBranches,
         kFoliage,
         [](TreeEditor& tree) {
             // The zone runs from 150 to 170 but the trunk ends at 140, so no height in the zone
             // can be used. The branches are all expected at 140 + 1 = 141 with t at its upper
             // end, while their bases stay on the trunk's last point instead of floating above it.
             ASSERT_EQ(tree.GetBranches().size(), 13u);
             for (const auto& branch : tree.GetBranches()) {
                 EXPECT_FLOAT_EQ(branch.height, 141.0f);
                 EXPECT_FLOAT_EQ(branch.t, 1.0f);
                 const Vec3 top = tree.GetTrunkCenterline().back();
                 EXPECT_NEAR((branch.base - top).Length(), 0.0f, 0.01f) << "its base is the trunk axis's top";
             }
         }},
        {"2 clusters at the top and 7 at the bottom give 4 half way up",
         {{14, "1"}, {17, "20"}, {34, "2"}, {35, "2"}, {36, "7"}, {37, "7"}},
         kBranches,
         kFoliage,
         [](TreeEditor& tree) {
             ASSERT_EQ(tree.GetBranches().size(), 1u);
             // With a zone from 80 to 120 and a spacing of 20, the only branch sits at 100, and
             // (100 - 80) / 40 = 0.5.
             EXPECT_FLOAT_EQ(tree.GetBranches()[0].t, 0.5f);
             // Each minimum equals its maximum, so chance plays no part. Half way between 7 at the
             // bottom and 2 at the top is 4.5, and the fraction is expected to be dropped.
             EXPECT_EQ(tree.GetBranches()[0].clusters, 4);
         }},
        {"more clusters than attach points put one on each point",
         {{14, "3"},
          {34, "99"},
          {35, "99"},
          {36, "99"},
          {37, "99"},
          {19, "100"},
          {20, "100"},
          {21, "100"},
          {22, "100"},
          {46, "100"},
          {47, "100"},
          {48, "100"},
          {49, "100"}},
         kBranches,
         kFoliage,
         [](TreeEditor& tree) {
             ModelNode* foliage = tree.GetModel()->FindNode("Foliage");
             for (int b = 0; b < 3; ++b) {
                 // All four limits ask for 99 clusters, and the count recorded for the branch is
                 // the one after the cut to eight, not the one asked for.
                 EXPECT_EQ(tree.GetBranches()[static_cast<size_t>(b)].clusters, kAttachPoints);
                 // Every cluster's first corner stands on its point: each point is met exactly once.
                 std::vector<Vec3> positions;
                 ModelNode* node = foliage->children[b];
                 // Mesh 0 of a branch node is the branch itself and its leaf clusters follow, so
                 // the search starts at 1.
                 for (int m = 1; m < node->meshes.GetCount(); ++m)
                     for (const MeshVertex& v : VerticesOf(*node->meshes[m]))
                         positions.push_back(v.position);
                 for (int j = 0; j < kAttachPoints; ++j) {
                     // The comparison is made in the branch's own space, where the marker stands
                     // exactly as it was modelled; the node's matrix holds the placement on the
                     // trunk. A leaf's other corners lie about 4.1 from its first, less than the 5
                     // between points, so at unchanged size they cannot be counted for a
                     // neighbouring point.
                     const Vec3 point = MarkerCentre(AttachAt(j));
                     const auto count = std::count_if(positions.begin(), positions.end(),
                                                      [&](const Vec3& p) { return (p - point).Length() < 1e-3f; });
                     EXPECT_EQ(count, 1) << "branch " << b << " point " << j;
                 }
             }
         }},
        {"an upright piece stands upright on a tilted branch",
         {{14, "4"}, {23, "60"}, {24, "60"}, {25, "60"}, {26, "60"}},
         kBranches,
         kUpright,
         [](TreeEditor& tree) {
             ModelNode* foliage = tree.GetModel()->FindNode("Foliage");
             for (int b = 0; b < 4; ++b) {
                 ModelNode* node = foliage->children[b];
                 // The next lines read mesh 1, so the branch must have at least one cluster beside
                 // its own mesh.
                 ASSERT_GE(node->meshes.GetCount(), 2);
                 const std::vector<MeshVertex> v = VerticesOf(*node->meshes[1]);
                 ASSERT_GE(v.size(), 3u);
                 // In the tree's axes the piece's edge from its first corner to its second points straight up.
                 const Vec3 a = v[0].position.TransformCoord(node->matrix);
                 const Vec3 up = v[1].position.TransformCoord(node->matrix);
                 // The meshes are stored relative to the tilted branch, so the piece only looks
                 // upright once the node's matrix is applied. Had the piece simply followed the
                 // branch, a tilt of 60 would bring the y of this direction well below 1.
                 const Vec3 edge = (up - a).Normalized();
                 EXPECT_NEAR(edge.y, 1.0f, 1e-4f) << b;
             }
         }},
        {"curve factor 0 gives a straight trunk with the bark repeated around it",
         {{8, "0"}, {7, "24"}},
         kBranches,
         kFoliage,
         [](TreeEditor& tree) {
             for (const Vec3& p : tree.GetTrunkCenterline()) {
                 EXPECT_NEAR(p.x, 0.0f, 1e-4f);
                 EXPECT_NEAR(p.z, 0.0f, 1e-4f);
             }
             EXPECT_NEAR(tree.GetTrunkCenterline().back().y, 140.0f, 0.01f);
             const std::vector<MeshVertex> v = VerticesOf(*tree.GetModel()->FindNode("Trunk")->meshes[0]);
             // The texture coordinate u grows around the trunk from one side of the seam to the
             // other, so its largest value is the number of times the bark is repeated.
             float most = 0;
             for (const MeshVertex& vertex : v)
                 most = std::max(most, vertex.u);
             EXPECT_FLOAT_EQ(most, 6.0f) << "24 inches across wrap the bark six times";
         }},
        {"a branch model without branch0 gives no branches",
         {},
         kNoBranch,
         kFoliage,
         [](TreeEditor& tree) {
             // The parts do not depend on each other: the trunk still grows and the "Foliage" node
             // is still there, only without children. Code that looks the node up by name keeps
             // working.
             EXPECT_TRUE(tree.GetBranches().empty());
             EXPECT_EQ(tree.GetModel()->FindNode("Foliage")->children.GetCount(), 0);
             EXPECT_EQ(tree.GetModel()->FindNode("Trunk")->meshes.GetCount(), 1);
         }},
        {"a foliage model without foliage pieces gives bare branches",
         {},
         kBranches,
         kNoFoliage,
         [](TreeEditor& tree) {
             ModelNode* foliage = tree.GetModel()->FindNode("Foliage");
             ASSERT_EQ(foliage->children.GetCount(), 13);
             for (int b = 0; b < 13; ++b)
                 EXPECT_EQ(foliage->children[b]->meshes.GetCount(), 1) << b;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new designer for each row, so values set by one case cannot leak into the next.
        TreeEditor* tree = New(c.branches, c.foliage);
        for (const auto& [id, value] : c.values)
            Set(*tree, id, value);
        tree->Place(Vec3(600, 0, 600));
        // An ASSERT that fails inside a check leaves only that check, so the remaining cases still
        // run; the trace above names the one that failed.
        c.check(*tree);
    }
}

TEST_F(TreeDesignerTest, TheDefaultBarkWrapsTwiceAndTheMinimumIsTwo)
{
    TreeEditor* tree = New();
    tree->Place(Vec3(600, 0, 600));
    const std::vector<MeshVertex> v = VerticesOf(*Node(*tree, "Trunk")->meshes[0]);
    // Six sides need seven vertices a ring, because the first position is repeated at the seam to
    // end the bark with a different u. Sixteen segments need seventeen rings, so there are 7 * 17
    // = 119 vertices.
    ASSERT_EQ(v.size(), static_cast<size_t>((6 + 1) * (16 + 1)));
    float most = 0;
    for (const MeshVertex& vertex : v)
        most = std::max(most, vertex.u);
    EXPECT_FLOAT_EQ(most, 2.0f);
    // The seam's two vertices of every ring share their normal, so the seam does not show.
    int seams = 0;
    // Looks at every pair and takes two vertices at the same position as a seam. The count of 17
    // afterwards, one a ring, also shows that no ring has shrunk to a point, as that would add
    // many more pairs.
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            if ((v[i].position - v[j].position).Length() < 1e-5f) {
                ++seams;
                EXPECT_EQ(v[i].normal, v[j].normal);
                // The repeat is needed for the texture: if u were the same at both vertices, the
                // last side would run the bark backwards to its start.
                EXPECT_NE(v[i].u, v[j].u);
            }
    EXPECT_EQ(seams, 17);
}

// ---- Three streams

TEST_F(TreeDesignerTest, TheSameNumbersGrowTheSameTreeWhateverTheSharedGenerator)
{
    TreeEditor* a = New();
    TreeEditor* b = New();
    // The shared generator starts differently for each tree. If growing drew even one number from
    // it, the two models would not match, and if growing reseeded it without putting it back,
    // other users of it would be disturbed.
    RandomSeed = 12345;
    a->Place(Vec3(600, 0, 600));
    const uint32_t after = RandomSeed;
    RandomSeed = 999;
    b->Place(Vec3(600, 0, 600));
    EXPECT_EQ(after, 12345u) << "the shared generator is left as it was found";
    EXPECT_EQ(Written(*a->GetModel()), Written(*b->GetModel()));
}

TEST_F(TreeDesignerTest, LeavesNeverMoveABranchAndTheTrunkSeedMovesOnlyTheBases)
{
    // Gathers what the foliage settings must not touch: the trunk's mesh, each branch's own mesh
    // and each branch's matrix. The leaf meshes are left out on purpose. The pointers belong to
    // the tree's model, so they hold only until that tree grows again.
    auto trunkAndBranches = [](TreeEditor& tree) {
        std::vector<const Mesh*> meshes{tree.GetModel()->FindNode("Trunk")->meshes[0]};
        std::vector<Matrix> matrices;
        ModelNode* foliage = tree.GetModel()->FindNode("Foliage");
        for (int i = 0; i < foliage->children.GetCount(); ++i) {
            meshes.push_back(foliage->children[i]->meshes[0]);
            matrices.push_back(foliage->children[i]->matrix);
        }
        return std::make_pair(meshes, matrices);
    };
    TreeEditor* base = New();
    base->Place(Vec3(600, 0, 600));
    const auto [baseMeshes, baseMatrices] = trunkAndBranches(*base);
    // The foliage seed, the least number of clusters at the top, the least roll at the top and the
    // least scale at the top. Each changes which leaf numbers are drawn or how they are used,
    // which would shift every later branch if leaves and branches took turns on one stream.
    const std::pair<int, const char*> foliageChanges[] = {{50, "77"}, {34, "2"}, {42, "-40"}, {46, "250"}};
    for (const auto& [id, value] : foliageChanges) {
        TreeEditor* other = New();
        Set(*other, id, value);
        other->Place(Vec3(600, 0, 600));
        const auto [meshes, matrices] = trunkAndBranches(*other);
        ASSERT_EQ(meshes.size(), baseMeshes.size());
        for (size_t i = 0; i < meshes.size(); ++i)
            EXPECT_TRUE(SameVertices(*meshes[i], *baseMeshes[i])) << id << " mesh " << i;
        // Compared exactly: even a small change in a matrix would mean that a branch had been
        // given a different random number.
        EXPECT_EQ(matrices, baseMatrices) << id;
    }
    TreeEditor* moved = New();
    Set(*moved, TreeEditor::kPropTrunkSeed, "4321");
    moved->Place(Vec3(600, 0, 600));
    ASSERT_EQ(moved->GetBranches().size(), base->GetBranches().size());
    bool basesMoved = false;
    for (size_t i = 0; i < base->GetBranches().size(); ++i) {
        const auto& x = base->GetBranches()[i];
        const auto& y = moved->GetBranches()[i];
        // These values must come from the branch settings alone. The base is the exception, since
        // it is found on the trunk's centre line, and that line bends differently with a new trunk
        // seed.
        EXPECT_EQ(x.height, y.height);
        EXPECT_EQ(x.angle, y.angle);
        EXPECT_EQ(x.scale, y.scale);
        EXPECT_EQ(x.tilt, y.tilt);
        EXPECT_EQ(x.roll, y.roll);
        // One moved base is enough. Some may stay where they were, so the test does not ask it of
        // each branch.
        basesMoved = basesMoved || !(x.base == y.base);
    }
    EXPECT_TRUE(basesMoved) << "the bases follow the new trunk";
}

TEST_F(TreeDesignerTest, AShrubAndATreeWithTheSameNumbersGrowTheSameShapeFromTheirOwnMeshes)
{
    TreeEditor* tree = New();
    auto* shrub = New<ShrubEditor>(kShrubBranches);
    EXPECT_TRUE(shrub->IsKindOf(ClassIds::TreeEditor));
    // Only the numbers are compared. The model names differ between the two designers and are
    // evidently not part of the parameters.
    EXPECT_EQ(shrub->GetParams(), tree->GetParams()) << "the shrub starts from the tree's numbers";
    tree->Place(Vec3(600, 0, 600));
    shrub->Place(Vec3(600, 0, 600));
    ASSERT_EQ(tree->GetBranches().size(), shrub->GetBranches().size());
    for (size_t i = 0; i < tree->GetBranches().size(); ++i) {
        EXPECT_EQ(tree->GetBranches()[i].angle, shrub->GetBranches()[i].angle);
        EXPECT_EQ(tree->GetBranches()[i].scale, shrub->GetBranches()[i].scale);
    }
    EXPECT_EQ(tree->GetTrunkCenterline(), shrub->GetTrunkCenterline());
    // The shape is the same but the shrub's branches are 20 and 15 long where the tree's are 40
    // and 35, so the finished models must differ.
    EXPECT_NE(Written(*tree->GetModel()), Written(*shrub->GetModel()));
    // A result of 0 from rfind with a start of 0 means that the name begins with the word; what
    // follows it is left open.
    EXPECT_EQ(shrub->GetModel()->GetName().rfind("Shrub", 0), 0u);
    EXPECT_EQ(tree->GetModel()->GetName().rfind("Tree", 0), 0u);
    // Created without New, because New replaces the branch and foliage names that are to be
    // checked here.
    auto* fresh = static_cast<ShrubEditor*>(app.CreateObject(ClassIds::ShrubEditor));
    EXPECT_EQ(fresh->GetBranchModelName(), "data\\shrub\\branch\\maple_branch.ism");
    EXPECT_EQ(fresh->GetFoliageModelName(), "data\\shrub\\foliage\\maple_foliage.ism");
    EXPECT_EQ(fresh->GetTrunkTextureName(), "data\\shrub\\bark\\maple.jpg");
}

// ---- The designer as an object

TEST_F(TreeDesignerTest, ARecordWithoutKeysLoadsZerosAndGrowsWithinTheLimits)
{
    TreeEditor* tree = New();
    LoadText(*tree, "Index=-1\r\nMagic=0\r\n");
    // An absent key means zero or an empty name, not the default of a new designer: New had
    // already filled in both models, and loading clears them.
    EXPECT_EQ(tree->GetParams(), TreeParams());
    EXPECT_EQ(tree->GetTrunkTextureName(), "");
    EXPECT_EQ(tree->GetBranchModelName(), "");
    EXPECT_EQ(tree->GetFoliageModelName(), "");
    EXPECT_FALSE(tree->IsRebuildNeeded());
    EXPECT_EQ(tree->GetTrunkCenterline().size(), 2u) << "one segment at least";
    EXPECT_TRUE(tree->GetBranches().empty());
    // The zeros are kept in the record and the limits apply only while growing. Five sides and one
    // segment give (5 + 1) * (1 + 1) = 12 vertices.
    EXPECT_EQ(VerticesOf(*Node(*tree, "Trunk")->meshes[0]).size(), 12u) << "five sides at least";
}

TEST_F(TreeDesignerTest, RaisingTheTerrainMovesTheTreeWithoutGrowingItAgain)
{
    TreeEditor* tree = New();
    tree->Place(Vec3(600, 0, 600));
    scene->AddObject(tree, true);
    scene->Update();
    // Counted after the scene's first update, so anything still waiting from the placement is done
    // and only the change of ground is measured.
    const int grown = tree->GetGenerationCount();
    const float before = tree->GetTransform()._42;
    int16_t* heights = terrain->GetHeights();
    // With 16 steps to a unit this is a height of 30, the amount by which the tree is then
    // expected to rise.
    for (int i = 0; i < terrain->GetWidth() * terrain->GetHeight(); ++i)
        heights[i] = static_cast<int16_t>(16 * 30);
    scene->terrainChanged = true;
    tree->Update();
    EXPECT_NEAR(tree->GetTransform()._42, before + 30.0f, 0.5f);
    EXPECT_EQ(tree->GetGenerationCount(), grown);
    // The ground's height is added only in the transform. If it were written into the position, it
    // would be added again at the next change of the terrain and saved with the record.
    EXPECT_EQ(tree->GetPosition().y, 0.0f) << "the position keeps its own height";
}

TEST_F(TreeDesignerTest, FiveValuesInOneFrameGrowTheTreeOnce)
{
    TreeEditor* tree = New();
    tree->Place(Vec3(600, 0, 600));
    const int grown = tree->GetGenerationCount();
    // Numbers, a seed and a texture name together, to show that every kind of value only marks the
    // tree and that several marks lead to one growth.
    for (const auto& [id, value] : std::vector<std::pair<int, const char*>>{
             {5, "200"}, {14, "20"}, {9, "30"}, {50, "3"}, {4, "data\\tree\\bark\\oak.jpg"}})
        Set(*tree, id, value);
    EXPECT_EQ(tree->GetGenerationCount(), grown) << "setting only marks the tree";
    tree->Update();
    // The second call must find nothing left to do; a mark that was not cleared would raise the
    // count by two.
    tree->Update();
    EXPECT_EQ(tree->GetGenerationCount(), grown + 1);
    EXPECT_EQ(tree->GetBranches().size(), 20u);
    std::string text;
    tree->GetPropertyText(5, text, nullptr);
    EXPECT_EQ(text, "200.000000");
    tree->GetPropertyText(4, text, nullptr);
    EXPECT_EQ(text, "data\\tree\\bark\\oak.jpg");
    // Row 2 is the panel's title and has no value. The text from the previous call is left in
    // place, which is how the test can tell that the call wrote nothing.
    tree->GetPropertyText(2, text, nullptr);
    EXPECT_EQ(text, "data\\tree\\bark\\oak.jpg") << "the title row is ignored";
}

TEST_F(TreeDesignerTest, TheKeysSaveInOrderAndSaveLoadSaveGivesTheSameBytes)
{
    TreeEditor* tree = New();
    tree->Place(Vec3(612.5f, 3.0f, 640.25f));
    // The pivot is the tree's own position, so the turn changes its angle without carrying it
    // elsewhere.
    tree->Rotate(Matrix(), Vec3(612.5f, 3.0f, 640.25f), Vec3(612.5f, 3.0f, 640.25f), 0.0f, 0.75f);
    Set(*tree, 17, "2.5");
    // Grows the tree with the new spacing before it is saved. The copy grows as it loads, so
    // without this step the two models compared at the end would come from different values.
    tree->Update();
    const std::string first = SaveText(*tree);
    std::vector<std::string> keys;
    // Takes the text up to the '=' of each line as the key and moves on past the line break. A
    // break at the very end brings the position to the size and ends the loop, so it adds no empty
    // key.
    for (size_t at = 0; at < first.size();) {
        const size_t end = first.find('\n', at);
        const std::string line = first.substr(at, first.find('=', at) - at);
        keys.push_back(line);
        at = end == std::string::npos ? first.size() : end + 1;
    }
    const std::vector<std::string> expected = {"Index",
                                               "Magic",
                                               "Pos",
                                               "Angle",
                                               "TrunkTex",
                                               "TrunkHeight",
                                               "TrunkTopDiam",
                                               "TrunkBotDiam",
                                               "TrunkCurveFactor",
                                               "TrunkNumSegs",
                                               "TrunkNumSides",
                                               "TrunkSeed",
                                               "BranchModel",
                                               "NumBranches",
                                               "BranchStartHeight",
                                               "BranchEndHeight",
                                               "BranchSpacingDist",
                                               "BranchSpacingAngle",
                                               "BranchMinScaleTop",
                                               "BranchMaxScaleTop",
                                               "BranchMinScaleBottom",
                                               "BranchMaxScaleBottom",
                                               "BranchMinTiltTop",
                                               "BranchMaxTiltTop",
                                               "BranchMinTiltBottom",
                                               "BranchMaxTiltBottom",
                                               "BranchMinRollTop",
                                               "BranchMaxRollTop",
                                               "BranchMinRollBottom",
                                               "BranchMaxRollBottom",
                                               "BranchSeed",
                                               "FoliageModel",
                                               "FoliageMinTop",
                                               "FoliageMaxTop",
                                               "FoliageMinBottom",
                                               "FoliageMaxBottom",
                                               "FoliageMinTiltTop",
                                               "FoliageMaxTiltTop",
                                               "FoliageMinTiltBottom",
                                               "FoliageMaxTiltBottom",
                                               "FoliageMinRollTop",
                                               "FoliageMaxRollTop",
                                               "FoliageMinRollBottom",
                                               "FoliageMaxRollBottom",
                                               "FoliageMinScaleTop",
                                               "FoliageMaxScaleTop",
                                               "FoliageMinScaleBottom",
                                               "FoliageMaxScaleBottom",
                                               "FoliageSeed"};
    // The order is part of the format, so the whole list is compared at once: a key that is added,
    // lost or moved makes this fail.
    EXPECT_EQ(keys, expected);
    TreeEditor* copy = New();
    LoadText(*copy, first);
    // Saving, loading and saving again must lose nothing. A number written with too few digits or
    // a key that is skipped on reading would show up here.
    EXPECT_EQ(SaveText(*copy), first);
    EXPECT_EQ(copy->GetParams(), tree->GetParams());
    EXPECT_TRUE(copy->GetTransform().NearlyEqual(tree->GetTransform(), 1e-5f));
    EXPECT_EQ(Written(*copy->GetModel()), Written(*tree->GetModel()));
}

TEST_F(TreeDesignerTest, MovesTurnsAndGroupScalesMoveThePlaceNeverTheSize)
{
    TreeEditor* tree = New();
    tree->Place(Vec3(600, 0, 600));
    const int grown = tree->GetGenerationCount();
    tree->Move(Matrix(), Vec3(600, 0, 600), Vec3(30, 0, -12));
    EXPECT_EQ(tree->GetPosition(), Vec3(630, 0, 588));
    tree->Scale(Matrix(), Vec3(600, 0, 600), Vec3(630, 0, 588), Vec3(1, 1, 1), Vec3(1, 1, 1));
    // The tree ends up twice as far from (600, 600) as before: 30 becomes 60 along x and -12
    // becomes -24 along z. A designer scaled within a group takes the new place but not the new
    // size.
    EXPECT_EQ(tree->GetPosition(), Vec3(660, 0, 576));
    EXPECT_EQ(tree->GetSize(), Vec3(1, 1, 1));
    // The tree has not been turned, so this element of the matrix is its scale along x.
    EXPECT_NEAR(tree->GetTransform()._11, 1.0f, 1e-6f) << "never scaled";
    EXPECT_EQ(tree->GetGenerationCount(), grown);
}

// ---- Export

TEST_F(TreeDesignerTest, TheExportHoldsTheTreeAtTheOriginAndTheSceneKeepsItsPlace)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brellow_tree_export";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "mytree.ism").string();
    // A file left by an earlier run would make the check after the cancelled export fail, so it is
    // removed first.
    std::filesystem::remove(path);
    Tilt();
    TreeEditor* tree = New();
    tree->Place(Vec3(900, 0, 1200));
    tree->Rotate(Matrix(), Vec3(900, 0, 1200), Vec3(900, 0, 1200), 0.0f, 1.1f);
    const Matrix placed = tree->GetTransform();
    // The export at the origin proves something only if the tree stands somewhere else, so the
    // slope and the turn have to show in the transform beforehand.
    ASSERT_GT(placed._42, 1.0f) << "the tree stands on the hill";

    // An empty answer stands for closing the dialog. Nothing may be written then, and the prompt
    // shows which folder the designer offers.
    shell.modelAnswers = {""};
    EXPECT_FALSE(tree->Export({})) << "cancelled";
    EXPECT_EQ(shell.modelPrompts, std::vector<std::string>{"data\\tree\\"});
    EXPECT_FALSE(std::filesystem::exists(path));

    shell.modelAnswers = {path};
    EXPECT_TRUE(tree->Export({}));
    // The file holds the tree at the origin, yet the tree in the scene must be exactly where it
    // was, without even a rounding difference.
    EXPECT_EQ(tree->GetTransform(), placed);
    Model written("written");
    {
        std::vector<uint8_t> bytes;
        // Opened as binary, since text mode on Windows would translate some bytes of the model.
        // The last read may be shorter than the buffer, so only the bytes actually read are added.
        FILE* in = std::fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(in);
        MemoryDataStream stream;
        stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_TRUE(written.Read(stream));
    }
    EXPECT_EQ(written.GetRootNode()->matrix, Matrix()) << "at the origin, unturned";
    EXPECT_NE(written.FindNode("Branch0_Wind1"), nullptr) << "the sway survives in the file";
    EXPECT_EQ(written.CountTriangles(), tree->GetTriangleCount());

    // The written file opens as any placed model.
    auto* accessory = static_cast<Accessory*>(app.CreateObject(ClassIds::Accessory));
    // Goes through the ordinary accessory, which knows nothing of designers, to show that the file
    // is complete without the record it was grown from.
    accessory->Init(path, Vec3(300, 0, 300), Vec3(), Vec3(), 0.0f, false, true);
    ASSERT_NE(accessory->GetModel(), nullptr);
    EXPECT_NE(accessory->GetModel()->FindNode("Trunk"), nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(TreeDesignerTest, AFailedWriteIsReportedAndTheShrubAsksWithItsFolder)
{
    auto* shrub = New<ShrubEditor>();
    shrub->Place(Vec3(600, 0, 600));
    const Matrix placed = shrub->GetTransform();
    // The folder does not exist, so the file cannot be opened and the failure is certain without
    // filling a disk.
    shell.modelAnswers = {"/nonexistent-folder/for/sure/shrub.ism"};
    EXPECT_FALSE(shrub->Export({}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error writing /nonexistent-folder/for/sure/shrub.ism. Is disk full?");
    EXPECT_EQ(shell.modelPrompts, std::vector<std::string>{"data\\shrub\\"});
    // The placement must also be intact when the export fails, not only when it succeeds.
    EXPECT_EQ(shrub->GetTransform(), placed);
}

// ---- Panel rows

TEST_F(TreeDesignerTest, TheEditRowsAndTheAddRows)
{
    TreeEditor* tree = New();
    PropList rows;
    tree->GetProps(rows);
    // The ids from 2 to 50 make 49 rows, and the save button with id 56 is the fiftieth.
    ASSERT_EQ(rows.GetCount(), 50);
    EXPECT_EQ(rows[0].id, 2);
    EXPECT_EQ(rows[0].value, "Edit Tree Designer");
    EXPECT_EQ(rows[49].id, 56);
    EXPECT_EQ(rows[49].type, Prop::kTypeButton);
    EXPECT_EQ(rows[49].value, "Save...");
    int sections = 0;
    for (const Prop& row : rows)
        sections += row.type == Prop::kTypeSection ? 1 : 0;
    EXPECT_EQ(sections, 3);
    // Find gives the index of the row with that id, or -1 if there is none, so an id can be used
    // like this only when its row is known to exist.
    const Prop& sides = rows[rows.Find(10)];
    EXPECT_EQ(sides.params, "0,0,5,16,5,16,# sides");
    const Prop& spacing = rows[rows.Find(17)];
    EXPECT_EQ(spacing.params.substr(0, 4), "1,1,");
    EXPECT_EQ(rows[rows.Find(5)].params.substr(0, 4), "1,0,");
    const Prop& bark = rows[rows.Find(4)];
    EXPECT_EQ(bark.type, Prop::kTypeTexture);
    EXPECT_EQ(bark.label, "data\\tree\\bark\\");
    EXPECT_EQ(bark.extra, "Plants");
    // The row carries the id of its class, so the same kind of row can be told apart between the
    // tree and the shrub.
    EXPECT_EQ(bark.flags, static_cast<uint32_t>(ClassIds::TreeEditor));

    // The classes' lists, as the program's start builds them (and taken away again for the tests after this one).
    InitClassesAsAtStartUp();
    // Clears the lists in a destructor, because an ASSERT that fails further down returns from the
    // test at once and would skip a plain call at its end.
    struct Cleared
    {
        ~Cleared() { ClearClassDefaults(); }
    } cleared;
    const PropList& defaults = TreeEditor::DefaultProps();
    // One row fewer than in the edit panel: a tree that has yet to be added cannot be saved, so
    // the button is left out.
    ASSERT_EQ(defaults.GetCount(), 49);
    EXPECT_EQ(defaults[0].value, "Add Tree Designer");
    // The order of the rows is not that of the record, where the foliage seed is the last key.
    // Neither can be derived from the other.
    EXPECT_LT(defaults.Find(50), defaults.Find(46)) << "the foliage seed before the foliage scales";
    EXPECT_EQ(defaults.Find(56), -1);
    EXPECT_EQ(defaults.GetString(4, ""), "data\\tree\\bark\\maple.jpg");
    EXPECT_EQ(defaults.GetInt(14, 0), 13);
    EXPECT_FLOAT_EQ(defaults.GetFloat(22, 0), 100.0f);

    auto* shrub = New<ShrubEditor>();
    PropList shrubRows;
    shrub->GetProps(shrubRows);
    ASSERT_EQ(shrubRows.GetCount(), 50);
    // The shrub's title has an id of its own, 57 in place of 2, while the rows checked below keep
    // the tree's ids.
    EXPECT_EQ(shrubRows[0].id, 57);
    EXPECT_EQ(shrubRows[0].value, "Edit Shrub Designer");
    EXPECT_EQ(shrubRows[shrubRows.Find(13)].label, "data\\shrub\\branch\\");
    EXPECT_EQ(shrubRows[shrubRows.Find(33)].flags, static_cast<uint32_t>(ClassIds::ShrubEditor));
    const PropList& shrubDefaults = ShrubEditor::DefaultProps();
    ASSERT_EQ(shrubDefaults.GetCount(), 49);
    EXPECT_EQ(shrubDefaults[0].id, 57);
    EXPECT_EQ(shrubDefaults.GetString(33, ""), "data\\shrub\\foliage\\maple_foliage.ism");
    EXPECT_FLOAT_EQ(shrubDefaults.GetFloat(5, 0), 140.0f) << "the tree's numbers";
}

// ---- Hostile records and models

TEST_F(TreeDesignerTest, HostileNumbersGrowABoundedFiniteTree)
{
    // Not a number, infinity, values far beyond any sensible size in both directions, and whole
    // numbers that would ask for a thousand million branches or sides. The same text goes to keys
    // read as whole numbers and to keys read as fractions.
    const char* values[] = {"nan", "1e30", "-1e30", "-5", "1000000000", "-1000000000", "inf"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        TreeEditor* tree = New();
        std::string record = "Index=-1\r\nMagic=0\r\nPos=600,0,600\r\nAngle=" + std::string(value) + "\r\n";
        // The texture and both models keep real names. With broken names no branch or leaf would
        // grow, and the hostile numbers would never reach the code that places them.
        record += "TrunkTex=data\\tree\\bark\\maple.jpg\r\n";
        const char* numbers[] = {"TrunkHeight", "TrunkTopDiam", "TrunkBotDiam", "TrunkCurveFactor"};
        for (const char* key : numbers)
            record += std::string(key) + "=" + value + "\r\n";
        for (const char* key : {"TrunkNumSegs", "TrunkNumSides", "TrunkSeed"})
            record += std::string(key) + "=" + value + "\r\n";
        record += std::string("BranchModel=") + kBranches + "\r\nNumBranches=" + value + "\r\n";
        for (const char* key :
             {"BranchStartHeight", "BranchEndHeight", "BranchSpacingDist", "BranchSpacingAngle", "BranchMinScaleTop",
              "BranchMaxScaleTop", "BranchMinScaleBottom", "BranchMaxScaleBottom", "BranchMinTiltTop",
              "BranchMaxTiltTop", "BranchMinTiltBottom", "BranchMaxTiltBottom", "BranchMinRollTop", "BranchMaxRollTop",
              "BranchMinRollBottom", "BranchMaxRollBottom", "BranchSeed"})
            record += std::string(key) + "=" + value + "\r\n";
        record += std::string("FoliageModel=") + kFoliage + "\r\n";
        for (const char* key :
             {"FoliageMinTop", "FoliageMaxTop", "FoliageMinBottom", "FoliageMaxBottom", "FoliageMinTiltTop",
              "FoliageMaxTiltTop", "FoliageMinTiltBottom", "FoliageMaxTiltBottom", "FoliageMinRollTop",
              "FoliageMaxRollTop", "FoliageMinRollBottom", "FoliageMaxRollBottom", "FoliageMinScaleTop",
              "FoliageMaxScaleTop", "FoliageMinScaleBottom", "FoliageMaxScaleBottom", "FoliageSeed"})
            record += std::string(key) + "=" + value + "\r\n";
        LoadText(*tree, record);
        EXPECT_LE(tree->GetBranches().size(), 60u);
        // Sixty segments have 61 points, so this is the same kind of limit as the one on the
        // branches.
        EXPECT_LE(tree->GetTrunkCenterline().size(), 61u);
        for (const auto& branch : tree->GetBranches())
            EXPECT_LE(branch.clusters, kAttachPoints) << "cut to the attach points";
        const Box& box = tree->GetBounds();
        EXPECT_TRUE(std::isfinite(box.min.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z));
        // A loose ceiling. Sixty branches of two triangles with eight leaves of one triangle come
        // to 60 * (2 + 8) = 600, so a count near it would mean that a limit had failed.
        EXPECT_LT(tree->GetTriangleCount(), 200000);
        std::string text;
        tree->GetPropertyText(TreeEditor::kPropTrunkNumSides, text, nullptr);
        // The limits apply while growing and leave the stored number alone, so a record that is
        // loaded and saved does not change. It is checked only for a value that a whole number can
        // hold and print unchanged.
        if (std::string(value) == "1000000000") {
            EXPECT_EQ(text, "1000000000") << "the stored value stays as read";
        }
    }
}

TEST_F(TreeDesignerTest, AModelOfThousandsOfBranchesStaysBounded)
{
    Model* many = Resources::CreateModel(kManyNodes);
    auto root = std::make_unique<ModelNode>("", many);
    // Five nodes a round, 15000 in all. The lengths repeat from 10 to 16, so neighbouring variants
    // differ. One model serves for both branches and foliage, so each search has to pick its own
    // nodes out by name.
    for (int i = 0; i < 3000; ++i) {
        AddNode(many, root.get(), "branch" + std::to_string(i), BranchMesh(10.0f + static_cast<float>(i % 7), 1));
        AddNode(many, root.get(), "foliage" + std::to_string(i), Triangles({{0, 0, 0}, {2, 1, 0}, {2, -1, 0}}));
        AddNode(many, root.get(), "branch" + std::to_string(i) + "_attach0", Marker(Vec3(5, 0, 0)));
        // A gap in the middle of the markers: it must not count as a point, and the markers on
        // both sides of it are ordinary ones.
        AddNode(many, root.get(), "branch" + std::to_string(i) + "_attach1", nullptr);
        AddNode(many, root.get(), "branch" + std::to_string(i) + "_attach2", Marker(Vec3(8, 0, 0)));
    }
    many->SetRootNode(std::move(root));
    TreeEditor* tree = New(kManyNodes, kManyNodes);
    // Sixty is also the most branches the hostile records are allowed to produce.
    Set(*tree, TreeEditor::kPropNumBranches, "60");
    tree->Place(Vec3(600, 0, 600));
    ASSERT_EQ(tree->GetBranches().size(), 60u);
    for (const auto& branch : tree->GetBranches()) {
        EXPECT_LT(branch.templateIndex, 3000);
        // Two of the three markers have a mesh, so the usual five clusters are cut to two at most.
        EXPECT_LE(branch.clusters, 2) << "a marker without a mesh adds no point";
    }
}

TEST_F(TreeDesignerTest, MissingFilesFallBackSilently)
{
    TreeEditor* tree = New("data\\tree\\branch\\no such.ism", "data\\tree\\foliage\\nor this.ism");
    Set(*tree, TreeEditor::kPropTrunkTex, "data\\tree\\bark\\missing.jpg");
    tree->Place(Vec3(600, 0, 600));
    // The name is kept although no model was found under it, so saving the scene would not lose
    // what the user had chosen.
    EXPECT_EQ(tree->GetBranchModelName(), "data\\tree\\branch\\no such.ism");
    EXPECT_EQ(Node(*tree, "Trunk")->meshes.GetCount(), 1);
    // A scene may hold many such trees, and a box for each of them would block its loading, so the
    // fallback has to be silent.
    EXPECT_TRUE(messages.empty());
    Set(*tree, TreeEditor::kPropBranchModel, "..\\..\\etc\\passwd");
    // A refused name leaves the earlier one standing instead of clearing it. The difference from
    // the case above is where the path leads, not whether a file is there.
    EXPECT_EQ(tree->GetBranchModelName(), "data\\tree\\branch\\no such.ism") << "a name outside the data is refused";
}
