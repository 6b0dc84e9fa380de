// Model nodes: name rules, tree edits, subtree settings, bones and copies.

#include "engine/model/ModelNode.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/ModelFixture.h"

namespace {

// Holds one model named "tree" that each test fills through Tree. The name also appears in the
// warning the bone test looks for.
class ModelNodeTest : public ModelFixture
{
protected:
    // A model with a root and the given child names under it.
    Model& Tree(const std::vector<std::string>& childNames)
    {
        // Replaces whatever tree was there. Node pointers taken before a call to Tree must not be
        // used after it.
        model.MakeEmpty();
        auto* root = new ModelNode("root", &model);
        for (const std::string& child : childNames)
            root->AddChild(new ModelNode(child, &model));
        model.SetRootNode(std::unique_ptr<ModelNode>(root));
        return model;
    }

    void TearDown() override
    {
        // The model goes before the base fixture is torn down; the model reference below is dead
        // from here on.
        holder.reset();
        ModelFixture::TearDown();
    }

    // Has to be declared before the reference, because members are initialised in declaration
    // order and model is bound to *holder.
    std::unique_ptr<Model> holder = std::make_unique<Model>("tree");
    Model& model = *holder;
};

TEST_F(ModelNodeTest, WindIsReadOnlyFromTheFirstWindWordAndDrawsOnePhase)
{
    struct Case
    {
        const char* name;
        uint32_t strength;
    };
    // Digits 0, 1 and 2 give 300, 500 and 1000, in any case and with text allowed after the digit.
    // Zero comes from a letter before "wind" (tailwind1), no digit right after it (windy1, wind)
    // or a digit out of range (a_wind3). In x_windy_wind1 the first wind word fails and the later
    // one is not tried.
    const Case cases[] = {
        {"Branch_Wind1", 500}, {"wind0", 300},   {"WIND2_leaf", 1000}, {"a_wind2x", 1000},
        {"windy1", 0},         {"tailwind1", 0}, {"a_wind3", 0},       {"wind", 0},
        {"x_windy_wind1", 0},  {"leaf", 0},      {"fx_wind1", 500},    {"Branch1_Wind1", 500},
    };
    for (const Case& c : cases) {
        // Set again for each row, because a name with sway moves the shared seed on.
        RandomSeed = 12345;
        ModelNode node(c.name, nullptr);
        EXPECT_EQ(node.wind & 0xFFFFu, c.strength) << c.name;
        if (c.strength == 0) {
            EXPECT_EQ(node.wind, 0u) << c.name;
            EXPECT_EQ(RandomSeed, 12345u) << "no draw without sway: " << c.name;
        } else {
            // The low 16 bits hold the strength and bits 16 to 30 the phase taken from the new
            // seed. The mask 0x7FFF0000 leaves the top bit clear.
            const uint32_t seed = NextRandomSeed(12345);
            EXPECT_EQ(RandomSeed, seed) << "one draw: " << c.name;
            EXPECT_EQ(node.wind, c.strength | (seed & 0x7FFF0000u)) << c.name;
        }
    }
}

// The marker prefix has to open the name: prefix_fx_ contains it further in and stays drawn.
TEST_F(ModelNodeTest, MarkerNodesInAnyCaseAreNotDrawnButAreCollected)
{
    Tree({"FX_Bell", "fx_jet", "part", "prefix_fx_"});
    const ModelNode& root = *model.root;
    EXPECT_TRUE(root.flags & ModelNode::Drawn);
    EXPECT_FALSE(root.children[0]->flags & ModelNode::Drawn);
    EXPECT_FALSE(root.children[1]->flags & ModelNode::Drawn);
    EXPECT_TRUE(root.children[2]->flags & ModelNode::Drawn);
    EXPECT_TRUE(root.children[3]->flags & ModelNode::Drawn);
    EXPECT_EQ(root.children[2]->flags, ModelNode::kDefaultFlags);

    std::vector<NodeMatrixEntry> markers;
    // Collecting goes by name and ignores the Drawn flag, so the two hidden markers are still
    // found, in tree order.
    model.CollectNodes("fx_", markers);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].node->name, "FX_Bell");
    EXPECT_EQ(markers[1].node->name, "fx_jet");
    std::vector<NodeMatrixEntry> all;
    model.CollectNodes("", all);
    // Four children and the root itself make 5.
    EXPECT_EQ(all.size(), 5u) << "the empty prefix takes every node";
}

// An entry's matrix leaves out the node's own transform. Node a moves by (0, 2, 0), yet its entry
// holds just the root's (1, 0, 0); a's move first shows in the entry of its child b, as (1, 2, 0).
TEST_F(ModelNodeTest, CollectedNodesCarryTheirParentsAccumulatedMatrix)
{
    Tree({"a"});
    model.root->SetTransform(Translation(1, 0, 0));
    ModelNode* a = model.root->children[0];
    a->SetTransform(Translation(0, 2, 0));
    auto* b = new ModelNode("b", &model);
    a->AddChild(b);
    std::vector<NodeMatrixEntry> list;
    model.CollectNodes("", list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].matrix == Matrix()) << "the root's parent is the identity";
    EXPECT_TRUE(list[1].matrix == Translation(1, 0, 0));
    EXPECT_TRUE(list[2].matrix == Translation(1, 2, 0));
}

TEST_F(ModelNodeTest, EveryTreeEditMarksTheBoundsDirty)
{
    Tree({"a", "b"});
    ModelNode& root = *model.root;
    // GetBounds recomputes and thereby clears the flag. Without this before each edit, the flag
    // left by the previous edit would make the next check pass by itself.
    auto clean = [this] {
        model.GetBounds();
        return !(model.flags & Model::BoundsDirty);
    };
    ModelNode* detached = nullptr;
    // The edits run in this order on one tree: RemoveNode needs a first child, so it has to come
    // before DeleteChildren.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"SetTransform", [&] { root.SetTransform(Translation(1, 2, 3)); }},
        {"AddChild", [&] { root.AddChild(new ModelNode("c", nullptr)); }},
        {"AddMesh", [&] { root.AddMesh(Triangle(Vec3(), Vec3(0, 1, 0), Vec3(1, 0, 0))); }},
        {"RemoveNode",
         [&] {
             detached = root.children[0];
             EXPECT_TRUE(root.RemoveNode(detached));
         }},
        {"DeleteMeshes", [&] { root.DeleteMeshes(); }},
        {"DeleteChildren", [&] { root.DeleteChildren(); }},
    };
    for (const auto& [what, edit] : edits) {
        ASSERT_TRUE(clean()) << what;
        edit();
        EXPECT_TRUE(model.flags & Model::BoundsDirty) << what;
    }
    EXPECT_EQ(root.CountMeshes(), 0);
    // RemoveNode hands the node back without deleting it, so the test has to free it.
    delete detached;
}

TEST_F(ModelNodeTest, AddedSubtreesJoinTheModel)
{
    Tree({});
    auto* branch = new ModelNode("branch", nullptr);
    auto* leaf = new ModelNode("leaf", nullptr);
    branch->AddChild(leaf);
    // Both nodes were joined while they had no model, so adding the branch has to pass the model
    // on to the leaf below it too.
    model.root->AddChild(branch);
    EXPECT_EQ(branch->model, &model);
    EXPECT_EQ(leaf->model, &model);
}

TEST_F(ModelNodeTest, RemoveAndFindWalkTheTreeDepthFirst)
{
    Tree({"a", "b"});
    ModelNode& root = *model.root;
    // Differs from the root's second child "b" in case alone, so a search that ignores case has
    // two candidates and the walk order decides.
    auto* deep = new ModelNode("B", &model);
    root.children[0]->AddChild(deep);
    EXPECT_EQ(root.FindNode("b"), deep) << "depth first: a's child before the second child";
    EXPECT_EQ(root.FindNode("ROOT"), &root);
    EXPECT_EQ(root.FindNode("none"), nullptr);

    // Called on the root for a node two levels down: removal searches the subtree, not just the
    // direct children.
    EXPECT_TRUE(root.RemoveNode(deep));
    EXPECT_EQ(root.children[0]->children.GetCount(), 0);
    EXPECT_FALSE(root.RemoveNode(deep)) << "no longer in the tree";
    EXPECT_EQ(deep->name, "B") << "removed, not deleted";
    delete deep;
    // A refusal must also leave the tree untouched, hence the count of children after it.
    EXPECT_FALSE(model.RemoveNode(model.root.get())) << "the root stays";
    EXPECT_EQ(model.root->children.GetCount(), 2);
}

TEST_F(ModelNodeTest, SubtreeSettingsReachEveryNodeOrOnlyThisOne)
{
    Tree({"a"});
    ModelNode& root = *model.root;
    ModelNode& a = *root.children[0];
    // The second argument chooses the reach: false changes this node alone, true its whole
    // subtree, as the SetLit call below shows.
    root.SetShadowCaster(false, false);
    EXPECT_FALSE(root.flags & ModelNode::ShadowCaster);
    EXPECT_TRUE(a.flags & ModelNode::ShadowCaster);
    root.SetLit(false, true);
    EXPECT_FALSE(root.flags & ModelNode::Lit);
    EXPECT_FALSE(a.flags & ModelNode::Lit);

    // Checked beforehand so that the flag seen afterwards is known to come from SetVertexLit.
    EXPECT_FALSE(model.flags & Model::Dynamic);
    root.SetVertexLit(true);
    EXPECT_TRUE(a.flags & ModelNode::VertexLit);
    EXPECT_TRUE(model.flags & Model::Dynamic) << "vertex-lit nodes make the model dynamic";
    EXPECT_FALSE(model.flags & Model::WhollyDynamic);
    root.SetVertexLit(false);
    EXPECT_FALSE(a.flags & ModelNode::VertexLit);
}

TEST_F(ModelNodeTest, BonesBindByNameAndSortIntoTreeOrder)
{
    Tree({"hip", "skin"});
    ModelNode& hip = *model.root->children[0];
    auto* knee = new ModelNode("Knee", &model);
    hip.AddChild(knee);
    ModelNode& skin = *model.root->children[1];
    skin.bones.resize(3);
    for (uint32_t i = 0; i < 3; ++i)
        skin.bones[i].paletteIndex = i + 1;
    // Names pair with records by position and ignore case: record 0 gets knee, record 1 nothing
    // and record 2 hip. A name that isn't found logs a warning and leaves its record in place with
    // a null node.
    skin.BindBones({"knee", "missing", "HIP"});
    EXPECT_EQ(LogCount("Warning: tree: Unable to bind to bone missing"), 1);
    EXPECT_EQ(skin.bones[0].node, knee);
    EXPECT_EQ(skin.bones[1].node, nullptr);
    EXPECT_EQ(skin.bones[2].node, &hip);
    // Binding marks the node as a bone and also stops it from being drawn.
    EXPECT_EQ(hip.flags & (ModelNode::Drawn | ModelNode::Bone | ModelNode::SkinnedBone),
              ModelNode::Bone | ModelNode::SkinnedBone);

    // Sorting moves whole records, so each paletteIndex travels with its bone: the order 1, 2, 3
    // becomes 2, 3, 1. Unbound records have rank -1 and so come first.
    skin.SortBones();
    EXPECT_EQ(skin.bones[0].paletteIndex, 2u) << "the unbound record first";
    EXPECT_EQ(skin.bones[0].treeRank, -1);
    EXPECT_EQ(skin.bones[1].node, &hip);
    EXPECT_EQ(skin.bones[1].treeRank, 0);
    EXPECT_EQ(skin.bones[2].node, knee);
    EXPECT_EQ(skin.bones[2].treeRank, 1);
}

// The walk pairs the next record with each skinned bone it meets, which works only if the records
// are already in tree order, as SortBones leaves them.
TEST_F(ModelNodeTest, TheBonePaletteTakesEachSkinnedBoneInTreeOrder)
{
    Tree({"hip"});
    ModelNode& hip = *model.root->children[0];
    hip.SetTransform(Translation(0, 10, 0));
    auto* knee = new ModelNode("knee", &model);
    knee->SetTransform(Translation(0, -5, 0));
    hip.AddChild(knee);
    hip.flags |= ModelNode::SkinnedBone;
    knee->flags |= ModelNode::SkinnedBone;
    std::vector<BoneRecord> records(2);
    // Palette slots are deliberately the reverse of the tree order, so a matrix written by walk
    // position instead of paletteIndex would land in the wrong slot.
    records[0].paletteIndex = 2;
    records[0].offset = Translation(1, 0, 0);
    records[1].paletteIndex = 1;
    // A stray record beyond the palette's size is passed over.
    std::vector<Matrix> palette(3);
    size_t counter = 0;
    // hip accumulates (0, 10, 0) and its record adds (1, 0, 0), giving (1, 10, 0) in slot 2. knee
    // accumulates 10 - 5 = 5 with no offset, giving (0, 5, 0) in slot 1. No record names slot 0,
    // so it keeps the identity.
    hip.ComputeBonePalette(palette, records, counter, Matrix());
    EXPECT_EQ(counter, 2u);
    EXPECT_TRUE(palette[2] == Translation(1, 10, 0)) << "offset x accumulated";
    EXPECT_TRUE(palette[1] == Translation(0, 5, 0));
    EXPECT_TRUE(palette[0] == Matrix());

    // More skinned bones than records: the walk stops taking records.
    records.resize(1);
    // The counter is carried through the recursion by reference and never reset by the call, so
    // the caller must set it to 0 for each walk.
    counter = 0;
    hip.ComputeBonePalette(palette, records, counter, Matrix());
    EXPECT_EQ(counter, 1u);
}

TEST_F(ModelNodeTest, ClonesShareMeshBuffersAndNameTheirBonesForBinding)
{
    Tree({"bone", "skin"});
    ModelNode& source = *model.root;
    // The name "root" has no wind word, so this value can reach the clone only by being copied,
    // not by working it out from the name again.
    source.wind = 0x12340000u | 300u;
    source.AddMesh(Triangle(Vec3(), Vec3(0, 1, 0), Vec3(1, 0, 0)));
    ModelNode& skin = *source.children[1];
    skin.bones.resize(1);
    skin.bones[0].paletteIndex = 1;
    skin.BindBones({"bone"});

    Model other("other");
    // CloneFrom fills an existing node, so the target model needs a root first.
    other.MakeEmpty();
    std::vector<BoneBindEntry> bindList;
    other.root->CloneFrom(source, bindList);
    const ModelNode& clone = *other.root;
    EXPECT_EQ(clone.wind, source.wind);
    EXPECT_EQ(clone.flags, source.flags);
    ASSERT_EQ(clone.meshes.GetCount(), 1);
    EXPECT_EQ(clone.meshes[0]->VertexBuffer, source.meshes[0]->VertexBuffer);
    EXPECT_TRUE(clone.meshes[0]->SharesBuffers());
    ASSERT_EQ(clone.children.GetCount(), 2);
    EXPECT_EQ(clone.children[1]->model, &other);
    // Only the skin has bones, so it alone is listed, by its node in the copy and not the one in
    // the source.
    ASSERT_EQ(bindList.size(), 1u);
    EXPECT_EQ(bindList[0].node, clone.children[1]);
    EXPECT_EQ(bindList[0].names, std::vector<std::string>{"bone"});
    // Keeping the source's pointer would tie the copy to nodes of another model. The names in the
    // bind list let the bones be looked up once the whole copy exists.
    EXPECT_EQ(clone.children[1]->bones[0].node, nullptr) << "bound again by the copy";
}

} // namespace
