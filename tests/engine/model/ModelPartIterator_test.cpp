// The node walk of a model: depth-first order, the model held for the walk,
// loading and stamping of an unloaded model.

#include "engine/model/ModelPartIterator.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"
#include "tests/engine/ModelFixture.h"

namespace {

// Compares node names in the order the iterator hands them out. BuildTree gives a fixed shape of
// six nodes and Walk drains an iterator into a list of names, so a test states its expected order
// as one list. Models are local objects, except where loading from a file needs the registry's
// model.
class ModelPartIteratorTest : public ModelFixture
{
protected:
    // root(a(a1, a2(a21)), b): nodes named after their place in the tree.
    static void BuildTree(Model& model)
    {
        model.MakeEmpty();
        auto* root = new ModelNode("root", &model);
        auto* a = new ModelNode("a", &model);
        // The nodes are created in a different order than they are attached: a2 exists before a1
        // but is added after it. The expected walk "a1", "a2" therefore follows the order of the
        // AddChild calls.
        auto* a2 = new ModelNode("a2", &model);
        a2->AddChild(new ModelNode("a21", &model));
        a->AddChild(new ModelNode("a1", &model));
        a->AddChild(a2);
        root->AddChild(a);
        root->AddChild(new ModelNode("b", &model));
        model.SetRootNode(std::unique_ptr<ModelNode>(root));
    }

    static std::vector<std::string> Walk(ModelPartIterator& parts)
    {
        std::vector<std::string> names;
        // Stops at the first null, so the iterator is used up afterwards and a further Next()
        // tests the behaviour past the end.
        while (ModelNode* node = parts.Next())
            names.push_back(node->name);
        return names;
    }
};

TEST_F(ModelPartIteratorTest, WalksTheTreeDepthFirstRootFirst)
{
    Model model("tree.ism");
    BuildTree(model);
    ModelPartIterator parts(model);
    EXPECT_EQ(Walk(parts), (std::vector<std::string>{"root", "a", "a1", "a2", "a21", "b"}));
    EXPECT_EQ(parts.Next(), nullptr) << "the end stays the end";
}

TEST_F(ModelPartIteratorTest, ARootWithoutChildrenGivesTheRootThenNothing)
{
    Model model("single.ism");
    model.MakeEmpty();
    model.SetRootNode(std::make_unique<ModelNode>("only", &model));
    ModelPartIterator parts(model);
    EXPECT_EQ(Walk(parts), (std::vector<std::string>{"only"}));
    EXPECT_EQ(parts.Next(), nullptr);
}

TEST_F(ModelPartIteratorTest, HoldsTheModelForTheWalkOnly)
{
    Model model("held.ism");
    BuildTree(model);
    const int32_t before = model.refCount;
    {
        ModelPartIterator parts(model);
        EXPECT_EQ(model.refCount, before + 1);
        // One step leaves five nodes unvisited, so the reference is given back by the iterator's
        // destruction and not by reaching the end.
        parts.Next();
    }
    EXPECT_EQ(model.refCount, before);
}

TEST_F(ModelPartIteratorTest, LoadsAnUnloadedModelAndStampsItWithTheFrameStart)
{
    Model source("data/tree.ism");
    BuildTree(source);
    folder->WriteBytes("data/tree.ism", Bytes(source));
    Model* model = Resources::GetModel("data\\tree.ism");
    model->Unload();
    // Shows that the stamp is cleared before the iterator is built, so the 7000 below can only
    // come from its constructor: it is checked before the first Next().
    ASSERT_EQ(model->lastUse, 0u);
    FrameClock::SetFrameStartTime(7000);
    ModelPartIterator parts(*model);
    EXPECT_EQ(model->lastUse, 7000u);
    EXPECT_EQ(Walk(parts), (std::vector<std::string>{"root", "a", "a1", "a2", "a21", "b"}));
}

} // namespace
