// The mesh walk of a model: a node's meshes before its children's, the model
// held for the walk, loading and stamping of an unloaded model.

#include "engine/model/ModelMeshIterator.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"
#include "tests/engine/ModelFixture.h"

namespace {

// Builds a five-mesh tree whose tags follow the expected order, and runs an iterator to its end
// for the tests to inspect.
class ModelMeshIteratorTest : public ModelFixture
{
protected:
    // A mesh whose first vertex lies at (tag, 0, 0), so the walk's order can be read back.
    static Mesh* Tagged(float tag) { return Triangle(Vec3(tag, 0, 0), Vec3(tag, 1, 0), Vec3(tag + 1, 0, 0)); }

    // root [0] (child [1, 2] (grandchild [3]), second [4]).
    static void BuildTree(Model& model)
    {
        // Starts from an empty model; the tree is finished first and then handed over as the new
        // root.
        model.MakeEmpty();
        auto* root = new ModelNode("root", &model);
        root->AddMesh(Tagged(0));
        auto* child = new ModelNode("child", &model);
        child->AddMesh(Tagged(1));
        child->AddMesh(Tagged(2));
        auto* grandchild = new ModelNode("grandchild", &model);
        grandchild->AddMesh(Tagged(3));
        child->AddChild(grandchild);
        auto* second = new ModelNode("second", &model);
        second->AddMesh(Tagged(4));
        // child goes in before second, so the grandchild's mesh 3 has to come before mesh 4.
        root->AddChild(child);
        root->AddChild(second);
        model.SetRootNode(std::unique_ptr<ModelNode>(root));
    }

    // Takes the iterator by reference and leaves it at its end, so a caller can go on to test what
    // Next gives after the last mesh.
    static std::vector<Mesh*> Walk(ModelMeshIterator& meshes)
    {
        std::vector<Mesh*> walked;
        while (Mesh* mesh = meshes.Next())
            walked.push_back(mesh);
        return walked;
    }
};

TEST_F(ModelMeshIteratorTest, GivesANodesMeshesBeforeItsChildrens)
{
    Model model("meshes.ism");
    BuildTree(model);
    std::vector<Mesh*> expected;
    model.CollectMeshes(expected);
    ModelMeshIterator meshes(model);
    const std::vector<Mesh*> walked = Walk(meshes);
    ASSERT_EQ(walked.size(), 5u);
    // Two separate walks have to agree. The checks by position below then tie the order to the
    // tree itself, in case both walks were wrong in the same way.
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(walked[0], model.root->meshes[0]);
    EXPECT_EQ(walked[1], model.root->children[0]->meshes[0]);
    EXPECT_EQ(walked[3], model.root->children[0]->children[0]->meshes[0]);
    EXPECT_EQ(walked[4], model.root->children[1]->meshes[0]);
    // Asking again past the end keeps giving null.
    EXPECT_EQ(meshes.Next(), nullptr);
}

TEST_F(ModelMeshIteratorTest, AModelWithoutMeshesEndsAtOnce)
{
    Model model("empty.ism");
    model.MakeEmpty();
    // Neither the root nor its child has a mesh, so the walk must pass through empty nodes without
    // returning one.
    model.root->AddChild(new ModelNode("bare", &model));
    ModelMeshIterator meshes(model);
    EXPECT_EQ(meshes.Next(), nullptr);
    EXPECT_EQ(meshes.Next(), nullptr);
}

TEST_F(ModelMeshIteratorTest, HoldsTheModelForTheWalkOnly)
{
    Model model("held.ism");
    BuildTree(model);
    const int32_t before = model.refCount;
    {
        // The reference is taken on construction, before any call to Next, and given back when the
        // block ends.
        ModelMeshIterator meshes(model);
        EXPECT_EQ(model.refCount, before + 1);
    }
    EXPECT_EQ(model.refCount, before);
}

TEST_F(ModelMeshIteratorTest, LoadsAnUnloadedModelAndStampsItWithTheFrameStart)
{
    Model source("data/meshes.ism");
    BuildTree(source);
    folder->WriteBytes("data/meshes.ism", Bytes(source));
    // Written with a forward slash and asked for with a backslash: both spellings have to reach
    // the same file.
    Model* model = Resources::GetModel("data\\meshes.ism");
    model->Unload();
    // Makes sure the stamp starts at 0, so the 9000 below can only come from the iterator.
    ASSERT_EQ(model->lastUse, 0u);
    // Must be set before the iterator is built, since the stamp is checked before the first Next.
    FrameClock::SetFrameStartTime(9000);
    ModelMeshIterator meshes(*model);
    EXPECT_EQ(model->lastUse, 9000u);
    EXPECT_EQ(Walk(meshes).size(), 5u);
}

} // namespace
