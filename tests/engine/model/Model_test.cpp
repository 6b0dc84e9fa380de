// Models: loading and the registry getters, private copies, bounds, drawing
// through the headless device, wind, skinning, picking and lighting blocks.

#include "engine/model/Model.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/ViewMatrix.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/ModelHighlightItem.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "support/FatalError.h"
#include "tests/engine/CameraViewSource.h"
#include "tests/engine/ModelFixture.h"

namespace {

// The headless device with a walkthrough capture state and a software switch.
class ModelTestDevice : public HeadlessDevice
{
public:
    ModelTestDevice() : HeadlessDevice(true) {}
    CaptureState GetCaptureState() const override { return capture; }
    bool IsSoftware() const override { return software; }

    // Tests write these two fields directly and the overrides above report them, so the state can
    // change between two draws on the same device.
    CaptureState capture = CaptureNone;
    bool software = false;
};

void ExpectMatrixNear(const Matrix& a, const Matrix& b)
{
    // The corner element gets a check of its own at the same tolerance, so the comparison covers
    // it whatever NearlyEqual does with it.
    EXPECT_TRUE(a.NearlyEqual(b, 1e-5f) && std::fabs(a._44 - b._44) < 1e-5f);
}

class ModelTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // looked for here before the device is replaced.
        if (HasFatalFailure())
            return;
        auto replacement = std::make_unique<ModelTestDevice>();
        // The typed pointer is taken before ownership moves into the fixture's device, since tests
        // need the switches of the derived class. It stays valid only as long as that device is
        // not replaced again.
        testDevice = replacement.get();
        device = std::move(replacement);
        ASSERT_TRUE(InitDevice());
        // The eye stands 50 units in front of the plane z = 0 and looks along +z, with a field of
        // view of a right angle. The distances and screen positions in the drawing and picking
        // tests rest on these numbers.
        camera.LookAt(Vec3(0, 0, -50), Vec3(0, 0, 0), Vec3(0, 1, 0));
        Matrix::SetPerspective(projection, 1.5707964f, 640.0f / 480.0f, 1.0f, 1000.0f);
        viewSourceInstall.Install(&viewSource);
        // Forgets whatever the set-up made the device record, so that a test sees only calls of
        // its own.
        device->ClearCalls();
    }

    void TearDown() override
    {
        viewSourceInstall.Restore();
        // The models go before the base teardown, so that their meshes are let go while what the
        // base fixture set up still exists.
        models.clear();
        ModelFixture::TearDown();
    }

    static Material Opaque() { return Material(Color4(1, 1, 1, 1), static_cast<const char*>(nullptr), 0, 0); }

    // A local model with a root "root" at the translation and one opaque
    // triangle (facing the camera) in a child node of that name.
    Model& Make(const Vec3& at, const std::string& childName = "part")
    {
        // The vector holds pointers, so references returned by earlier calls stay valid as it
        // grows. The name takes the size before the push: the first model is "local0", the next
        // "local1".
        models.push_back(std::make_unique<Model>("local" + std::to_string(models.size())));
        Model& model = *models.back();
        model.MakeEmpty();
        auto* root = new ModelNode("root", &model);
        root->SetTransform(Translation(at.x, at.y, at.z));
        auto* child = new ModelNode(childName, &model);
        // The triangle covers x + y <= 10 in the plane z = 0. The point (2, 2) lies on it, while
        // (8, 8) lies beside it but within its 10 by 10 box; the picking tests use both. The child
        // keeps an identity matrix, so only the root places it.
        child->AddMesh(Triangle(Vec3(0, 0, 0), Vec3(0, 10, 0), Vec3(10, 0, 0), Opaque()));
        root->AddChild(child);
        model.SetRootNode(std::unique_ptr<ModelNode>(root));
        return model;
    }

    // The world matrices of the drawn meshes, in order.
    std::vector<Matrix> DrawnWorlds() const
    {
        std::vector<Matrix> worlds;
        Matrix world;
        // Replays the recorded calls: the last world matrix set counts for each draw until the
        // next SetTransforms. Two draws after a single SetTransforms therefore give the same
        // matrix twice.
        for (const DeviceCall& call : device->Calls()) {
            if (call.name == "SetTransforms")
                world = call.matrices[0];
            else if (call.name == "DrawIndexedTriList")
                worlds.push_back(world);
        }
        return worlds;
    }

    int Draws(Model& model)
    {
        // Clearing first makes the count that of this one draw. The record is left in place
        // afterwards, so DrawnWorlds() can be asked about the same draw until the next call.
        device->ClearCalls();
        DrawContext context(camera, projection, kViewport);
        model.Draw(context);
        return device->CountOf("DrawIndexedTriList");
    }

    void WriteModelFile(const std::string& relative, Model& source) { folder->WriteBytes(relative, Bytes(source)); }

    static constexpr ScreenRect kViewport{0, 0, 640, 480};
    ModelTestDevice* testDevice = nullptr;
    ViewMatrix camera;
    Matrix projection;
    // Members are initialised in the order they are declared, so camera and projection must stay
    // above the view source built from them.
    CameraViewSource viewSource{camera, projection, kViewport};
    ScopedInstall<CurrentViewSource> viewSourceInstall;
    std::vector<std::unique_ptr<Model>> models;
};

// ---- Registry getters and loading ----

TEST_F(ModelTest, GetModelLoadsOnceByNameWhateverTheCase)
{
    WriteModelFile("data/Rock.ism", Make(Vec3(1, 2, 3), "stone"));
    Model* model = Resources::GetModel("data\\Rock.ism");
    EXPECT_TRUE(model->IsLoaded());
    EXPECT_TRUE(model->flags & Model::OwnFile);
    EXPECT_EQ(model->root->children[0]->name, "stone");
    EXPECT_EQ(model->refCount, 1) << "the registry's reference";
    // The same pointer comes back for another letter case and for a leading ".\", so the spellings
    // meet in one registry entry and the file is not loaded a second time.
    EXPECT_EQ(Resources::GetModel("DATA\\rock.ISM"), model);
    EXPECT_EQ(Resources::GetModel(".\\data\\rock.ism"), model);
}

TEST_F(ModelTest, AnUnloadedModelReadsItsFileAgainOnItsNextUse)
{
    WriteModelFile("data/Rock.ism", Make(Vec3(1, 2, 3), "stone"));
    Model* model = Resources::GetModel("data\\Rock.ism");
    model->Unload();
    EXPECT_FALSE(model->IsLoaded());
    // Unloading keeps the Model object and its root node, so the pointer and model->root can still
    // be used; only what hung below the root is gone.
    EXPECT_EQ(model->root->children.GetCount(), 0);
    FrameClock::SetFrameStartTime(5000);
    // Asking for the bounds is a use and brings the file back. The minimum is the root's
    // translation, because the triangle's first corner is the origin and the other two extend only
    // towards +x and +y.
    EXPECT_EQ(model->GetBounds().min, Vec3(1, 2, 3));
    EXPECT_EQ(model->lastUse, 5000u);
    EXPECT_NE(model->FindNode("STONE"), nullptr);
}

TEST_F(ModelTest, CreatedModelsAreEmptyLoadedAndUnique)
{
    Model* hedge = Resources::CreateModel("Hedge1");
    EXPECT_TRUE(hedge->IsLoaded());
    EXPECT_EQ(hedge->root->CountMeshes(), 0);
    // Called for its side effect only: it is a use, which for an unloaded model would start a read
    // of the file.
    hedge->GetBounds();
    EXPECT_EQ(LogCount("not found"), 0) << "a generated model has no file to read";
    // The duplicate check ignores case, while the logged message repeats the name as the caller
    // wrote it.
    EXPECT_THROW(Resources::CreateModel("HEDGE1"), FatalError);
    EXPECT_EQ(LogCount("Attempt to create duplicate model HEDGE1"), 1);
}

TEST_F(ModelTest, ModelInstancesArePrivateCopiesNamedAfterTheirFile)
{
    WriteModelFile("data/tree.ism", Make(Vec3(0, 0, 0), "trunk"));
    // An empty instance name asks for a fresh copy on each call, numbered from the registry's
    // counter. A given name such as "deck" is looked up again instead and leaves the counter at 2.
    Model* first = Resources::GetModelInstance("data\\tree.ism", "");
    Model* second = Resources::GetModelInstance("data\\tree.ism", "");
    EXPECT_NE(first, second);
    EXPECT_EQ(first->name, "data\\tree.ism|1");
    EXPECT_EQ(second->name, "data\\tree.ism|2");
    EXPECT_EQ(Resources::Get().GetGeneratedNameCounter(), 2);
    Model* deck = Resources::GetModelInstance("data\\tree.ism", "deck");
    EXPECT_EQ(Resources::GetModelInstance("data\\tree.ism", "deck"), deck);
    EXPECT_EQ(Resources::Get().GetGeneratedNameCounter(), 2);

    Model* source = Resources::GetModel("data\\tree.ism");
    // Three copies exist by now, "|1", "|2" and "deck", which with the registry's own reference
    // makes 4.
    EXPECT_EQ(source->refCount, 4) << "the registry's and one per copy";
    EXPECT_EQ(first->source, source);
    EXPECT_EQ(first->GetName(), "data\\tree.ism");
    EXPECT_TRUE(first->flags & Model::OwnFile);
    ModelNode* trunk = first->FindNode("trunk");
    ASSERT_NE(trunk, nullptr);
    EXPECT_NE(trunk, source->FindNode("trunk")) << "a tree of its own";
    // The nodes are the copy's own but the vertex buffer is shared with the source. This sharing
    // is why a copy holds a reference to its source and cannot keep its meshes when the source is
    // forced out.
    EXPECT_EQ(trunk->meshes[0]->VertexBuffer, source->FindNode("trunk")->meshes[0]->VertexBuffer);
}

TEST_F(ModelTest, CopiesSurviveTheirSourceBeingUnloaded)
{
    WriteModelFile("data/tree.ism", Make(Vec3(0, 0, 0), "trunk"));
    Model* copy = Resources::GetModelInstance("data\\tree.ism", "deck");
    Model* source = Resources::GetModel("data\\tree.ism");
    // The copy still holds the source at this point, so the unload has to be the forced one. It
    // takes the copy down as well, and the copy's reference goes with it: only the registry's
    // remains.
    source->ForceUnload();
    EXPECT_FALSE(copy->IsLoaded()) << "its meshes shared the source's buffers";
    EXPECT_EQ(source->refCount, 1);

    // Found again by its instance name, it copies its source again rather
    // than looking for a file of its own name.
    Model* again = Resources::GetModelInstance("data\\tree.ism", "deck");
    EXPECT_EQ(again, copy);
    ASSERT_NE(copy->FindNode("trunk"), nullptr);
    EXPECT_EQ(copy->source, source);
    // Copying needed the source's meshes, so the source read its file again on the way.
    EXPECT_TRUE(source->IsLoaded());
    EXPECT_EQ(LogCount("not found"), 0);
}

// Models held by a landscape's objects (a reference each) before the landscape goes, and which are unloaded once it
// has gone: those that only the registry holds then, whatever the order in which they were chosen.
TEST_F(ModelTest, ModelsLetGoAreUnloadedAndEveryOtherModelStays)
{
    WriteModelFile("data/tree.ism", Make(Vec3(0, 0, 0), "trunk"));
    WriteModelFile("data/rock.ism", Make(Vec3(1, 2, 3), "stone"));
    struct Case
    {
        const char* what;
        bool heldBefore;
        bool heldAfter;
        bool loadedAfter;
    };
    const Case cases[] = {
        {"a copy its object let go", true, false, false},
        {"a copy its object still holds", true, true, true},
        {"a copy only the registry held before", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty instance name gives each case a copy of its own, untouched by the cases before
        // it. CreateModel throws on a duplicate, so the generated model takes the case's text into
        // its name.
        Model* copy = Resources::GetModelInstance("data\\tree.ism", "");
        Model* generated = Resources::CreateModel(std::string("Wall") + c.what);
        // The extra reference stands for a landscape object. In the first case the count goes from
        // 1 to 2 and back to 1, so the model is chosen and then unloaded. In the second it stays
        // at 2. In the third it is 1 throughout, so the model is never chosen.
        if (c.heldBefore) {
            copy->AddRef();
            generated->AddRef();
        }
        // The list has to be taken before the releases: afterwards a model let go looks just like
        // one that only the registry ever held.
        const std::vector<Model*> held = Resources::HeldModels();
        if (c.heldBefore && !c.heldAfter) {
            copy->Release();
            generated->Release();
        }
        Resources::UnloadModelsLetGo(held);
        EXPECT_EQ(copy->IsLoaded(), c.loadedAfter);
        EXPECT_EQ(generated->IsLoaded(), c.loadedAfter);
        // Gives back the reference that this case kept through the unload.
        if (c.heldAfter) {
            copy->Release();
            generated->Release();
        }
    }
    // The sources of the copies are the registry's cache of their files: they stay, though their copies let them go.
    Model* source = Resources::GetModel("data\\tree.ism");
    EXPECT_TRUE(source->IsLoaded());
    // A model read from its file that only the registry held stays loaded.
    Model* rock = Resources::GetModel("data\\rock.ism");
    Resources::UnloadModelsLetGo(Resources::HeldModels());
    EXPECT_TRUE(rock->IsLoaded());
    EXPECT_TRUE(source->IsLoaded());
    EXPECT_EQ(LogCount("not found"), 0);
}

// A source whose copies are all let go, chosen after or before them, stays loaded: a copy held when the models were
// chosen holds it then.
TEST_F(ModelTest, ASourceStaysLoadedWhenItsCopiesAreLetGoWhicheverComesFirst)
{
    WriteModelFile("data/tree.ism", Make(Vec3(0, 0, 0), "trunk"));
    Model* source = Resources::GetModel("data\\tree.ism");
    Model* copy = Resources::GetModelInstance("data\\tree.ism", "deck");
    copy->AddRef();
    const std::vector<Model*> held = Resources::HeldModels();
    ASSERT_EQ(held.size(), 2u) << "the source, held by its copy, and the copy";
    copy->Release();
    // Runs the same list forwards and backwards, so the copy is handled once after and once before
    // its source. The pointers in it serve both passes because unloading does not delete a model.
    for (const std::vector<Model*>& order : {held, std::vector<Model*>(held.rbegin(), held.rend())}) {
        Resources::UnloadModelsLetGo(order);
        EXPECT_FALSE(copy->IsLoaded());
        EXPECT_TRUE(source->IsLoaded());
        // The unloaded copy has given up its reference to the source. The source is now down to
        // the registry's reference like the copy, yet it must not be unloaded for that.
        EXPECT_EQ(source->refCount, 1);
        // Asked again, the copy copies its source again.
        ASSERT_EQ(Resources::GetModelInstance("data\\tree.ism", "deck"), copy);
        // Loads the copy again, so that the second order starts from the same state as the first:
        // a loaded copy holding a loaded source.
        copy->Use();
        ASSERT_NE(copy->FindNode("trunk"), nullptr);
        EXPECT_EQ(copy->source, source);
    }
}

TEST_F(ModelTest, SourcesAndCopiesCanBeDeletedInEitherOrder)
{
    for (bool sourceFirst : {true, false}) {
        auto source = std::make_unique<Model>("source");
        source->MakeEmpty();
        source->root->AddMesh(Triangle(Vec3(), Vec3(0, 1, 0), Vec3(1, 0, 0)));
        auto copy = std::make_unique<Model>("source|x");
        copy->CopyFrom(*source);
        // These models are not in the registry, so the copy's reference is the only one. Deleting
        // the copy brings the count to 0.
        EXPECT_EQ(source->refCount, 1);
        if (sourceFirst) {
            source.reset();
            // Deleting the source has to reach its copies: the copy drops its pointer and its
            // meshes, since both would otherwise refer to what is gone. The copy itself stays a
            // usable, empty model.
            EXPECT_EQ(copy->source, nullptr);
            EXPECT_EQ(copy->root->CountMeshes(), 0) << "nothing refers to the freed buffers";
        } else {
            copy.reset();
            EXPECT_EQ(source->refCount, 0);
        }
    }
}

TEST_F(ModelTest, AModelCannotBecomeACopyOfItselfOrOfItsOwnCopy)
{
    Model& model = Make(Vec3());
    model.CopyFrom(model);
    EXPECT_EQ(model.source, nullptr);
    // A refused self-copy must not leave a reference behind, or the model would hold itself for
    // good.
    EXPECT_EQ(model.refCount, 0);
    Model copy("copy");
    copy.CopyFrom(model);
    // The copy already has this model as its source, so accepting the call would close a ring of
    // two models holding each other. The refusal leaves the tree as it was, with its one mesh.
    model.CopyFrom(copy);
    EXPECT_EQ(model.source, nullptr);
    EXPECT_EQ(model.root->CountMeshes(), 1);
    EXPECT_EQ(copy.GetName(), model.name);
}

TEST_F(ModelTest, CopiesBindTheirOwnBones)
{
    Model& model = Make(Vec3());
    ModelNode* skin = model.FindNode("part");
    skin->bones.resize(1);
    skin->bones[0].paletteIndex = 1;
    auto* bone = new ModelNode("bone", &model);
    // The bone node joins the tree before BindBones, which looks for it by name. The names match
    // the bones by position: the first name goes to bones[0].
    model.root->AddChild(bone);
    skin->BindBones({"bone"});
    Model copy("copy");
    copy.CopyFrom(model);
    ModelNode* copiedSkin = copy.FindNode("part");
    ASSERT_EQ(copiedSkin->bones.size(), 1u);
    // The bone pointer is bound again inside the copy's tree. A plain copy of the pointer would
    // make the copy's skin follow the original's bone and would dangle once the original is
    // deleted.
    EXPECT_EQ(copiedSkin->bones[0].node, copy.FindNode("bone"));
    EXPECT_NE(copiedSkin->bones[0].node, bone);
}

TEST_F(ModelTest, GetAnimationLoadsOnceByName)
{
    AnimationClip clip("x");
    clip.length = 2.0f;
    folder->WriteBytes("data/walk.isa", Bytes(clip));
    AnimationClip* walk = Resources::GetAnimation("data\\walk.isa");
    EXPECT_TRUE(walk->ownFile);
    EXPECT_EQ(walk->length, 2.0f);
    EXPECT_EQ(Resources::GetAnimation("DATA\\WALK.isa"), walk);
}

// ---- Bounds ----

TEST_F(ModelTest, BoundsCoverTheDrawnMeshesOnly)
{
    Model& model = Make(Vec3(100, 0, 0));
    model.FindNode("part")->SetTransform(Translation(0, 5, 0));
    // The root adds 100 in x and the part 5 in y, so corners from (0, 0, 0) to (10, 10, 0) become
    // (100, 5, 0) to (110, 15, 0).
    EXPECT_EQ(model.GetBounds(), Box(Vec3(100, 5, 0), Vec3(110, 15, 0)));
    // A node of this name is not drawn, so its triangle of 1000 units must leave the box
    // unchanged. The bounds are asked for before and after it is added.
    auto* marker = new ModelNode("fx_far", &model);
    marker->AddMesh(Triangle(Vec3(), Vec3(0, 1000, 0), Vec3(1000, 0, 0)));
    model.root->AddChild(marker);
    EXPECT_EQ(model.GetBounds(), Box(Vec3(100, 5, 0), Vec3(110, 15, 0)));

    Model empty("empty");
    empty.MakeEmpty();
    empty.root->SetTransform(Translation(3, 4, 5));
    // Without a mesh the box shrinks to a single point at the root's position instead of an
    // inverted or zero box.
    EXPECT_EQ(empty.GetBounds(), Box(Vec3(3, 4, 5), Vec3(3, 4, 5)));
}

// A copy's bounds are those its own tree gives, worked out anew: whether the original's were up to date or stale when
// it was copied, with a node left out of the bounds, with no mesh at all, and after the copy's own nodes move.
TEST_F(ModelTest, ACopysBoundsAreThoseItsOwnTreeGives)
{
    struct Case
    {
        const char* what;
        bool originalBoundsTaken;
        bool originalMovedAfter;
        bool marker;
        bool empty;
        bool copyMoved;
    } cases[] = {
        {"bounds taken", true, false, false, false, false},
        {"bounds never taken", false, false, false, false, false},
        {"moved after its bounds were taken", true, true, false, false, false},
        {"with a node the bounds leave out", true, false, true, false, false},
        {"without meshes", true, false, false, true, false},
        {"the copy's part moved", true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model& model = Make(Vec3(100, 0, 0));
        if (c.empty)
            model.FindNode("part")->DeleteMeshes();
        if (c.marker) {
            auto* marker = new ModelNode("fx_far", &model);
            marker->AddMesh(Triangle(Vec3(), Vec3(0, 1000, 0), Vec3(1000, 0, 0)));
            model.root->AddChild(marker);
        }
        // Taken for its side effect: the model now keeps a box. When the part moves after this,
        // that box is stale, and the copy is made from a model in that state.
        if (c.originalBoundsTaken)
            model.GetBounds();
        if (c.originalMovedAfter)
            model.FindNode("part")->SetTransform(Translation(0, 40, 0));
        Model copy("copy");
        copy.CopyFrom(model);
        if (c.copyMoved)
            copy.FindNode("part")->SetTransform(Translation(-7, 0, 3));
        const Box got = copy.GetBounds();
        // Forces the box to be worked out from the tree again, so the comparison shows whether the
        // first answer was already the tree's own.
        copy.SetBoundsDirty();
        EXPECT_EQ(got, copy.GetBounds());
        // A moved part gives the copy a box of its own, from (93, 0, 3) to (103, 10, 3), so it is
        // compared with the original only in the other cases.
        if (!c.copyMoved) {
            model.SetBoundsDirty();
            EXPECT_EQ(got, model.GetBounds());
        }
    }
}

TEST_F(ModelTest, BakingMovesTheNodeMatricesIntoTheVertices)
{
    Model& model = Make(Vec3(100, 0, 0));
    model.FindNode("part")->SetTransform(Translation(0, 5, 0));
    const Box before = model.GetBounds();
    model.BakeTransforms();
    EXPECT_TRUE(model.root->matrix == Matrix());
    EXPECT_TRUE(model.FindNode("part")->matrix == Matrix());
    EXPECT_EQ(model.GetBounds(), before);
    // With identity matrices on both nodes the vertices themselves lie at the model's position, so
    // the box of the mesh equals the box of the whole model.
    EXPECT_EQ(model.FindNode("part")->meshes[0]->Bounds, before) << "mesh bounds follow the vertices";
    EXPECT_EQ(model.CountTriangles(), 1);
}

// ---- Drawing ----

TEST_F(ModelTest, DrawsEveryMeshAtTheContextMatrixUnlessOutOfView)
{
    Model& model = Make(Vec3(1, 2, 3));
    ASSERT_EQ(Draws(model), 1);
    ExpectMatrixNear(DrawnWorlds().at(0), Translation(1, 2, 3));
    EXPECT_EQ(device->CountOf("DrawLineList"), 0);

    // The camera stands at z = -50 and looks along +z, so a model at z = -500 is behind it.
    Model& behind = Make(Vec3(0, 0, -500));
    EXPECT_EQ(Draws(behind), 0) << "culled against the view";
}

TEST_F(ModelTest, TheBoundingBoxDebugFlagOutlinesEveryVisibleModel)
{
    Model& model = Make(Vec3());
    Model::DebugFlags = Model::kDebugBoundingBoxes;
    Draws(model);
    const std::vector<DeviceCall> lines = device->CallsNamed("DrawLineList");
    // The mesh drawn at once outlines its own bounds, then the model its box.
    ASSERT_EQ(lines.size(), 2u);
    for (const DeviceCall& list : lines) {
        // A box has 12 edges with two end points each.
        EXPECT_EQ(list.ints.at(0), 24);
        for (const LineVertex& v : list.lineVertices)
            EXPECT_EQ(v.color, Model::kBoundsColor);
    }
    const Box bounds = model.GetBounds();
    float lowestY = 1e9f;
    for (const LineVertex& v : lines[1].lineVertices)
        lowestY = std::min(lowestY, v.y);
    // The second list belongs to the model. Its lowest point reaching the bottom of the bounds
    // shows that the outline encloses the model's own box.
    EXPECT_EQ(lowestY, bounds.min.y);
}

TEST_F(ModelTest, TheWalkthroughCaptureLeavesOutWhatMovesAndKeepsWhatStands)
{
    struct Case
    {
        const char* what;
        bool dynamic;
        bool whole;
        int drawnByState[3]; // none, capturing, captured
    };
    // What stands is drawn while the picture is captured and left out once it is in it; what moves
    // wholly is left out of the capture and drawn over it later. A dynamic model whose nodes are
    // static still counts as standing, hence the same {1, 1, 0}.
    const Case cases[] = {
        {"static", false, false, {1, 1, 0}},
        {"dynamic, static nodes", true, false, {1, 1, 0}},
        {"wholly dynamic", true, true, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        Model& model = Make(Vec3());
        if (c.dynamic)
            model.SetDynamic(true, c.whole);
        for (int state = 0; state < 3; ++state) {
            // The loop index becomes the enum value, so the columns of drawnByState must keep the
            // order of CaptureState.
            testDevice->capture = static_cast<CaptureState>(state);
            EXPECT_EQ(Draws(model), c.drawnByState[state]) << c.what << " in state " << state;
        }
    }
    // A dynamic model's vertex-lit parts are drawn over the captured picture.
    Model& mixed = Make(Vec3());
    mixed.FindNode("part")->SetVertexLit(true);
    // Making a part vertex-lit marks the whole model as dynamic, without a call to SetDynamic.
    EXPECT_TRUE(mixed.flags & Model::Dynamic);
    testDevice->capture = CaptureCapturing;
    EXPECT_EQ(Draws(mixed), 0);
    testDevice->capture = CaptureCaptured;
    EXPECT_EQ(Draws(mixed), 1);
}

TEST_F(ModelTest, WindSwaysNodesOnlyInTheWalkthroughOnTheHardwareDevice)
{
    // A fixed seed makes the node's random wind value the same on every run. It is set before the
    // model is made.
    RandomSeed = 777;
    Model& model = Make(Vec3(10, 0, 0), "Branch_Wind2");
    ModelNode* branch = model.FindNode("branch_wind2");
    branch->SetTransform(Translation(0, 5, 0));
    FrameClock::SetRunningTime(2.5f);
    const Matrix plain = Translation(10, 5, 0);

    struct Case
    {
        const char* what;
        bool walkthrough;
        int amount;
        bool software;
        bool sways;
    };
    // The first case meets all the conditions for swaying; each of the others takes away exactly
    // one, so a failure points at the condition that was not honoured.
    const Case cases[] = {
        {"swaying", true, 3, false, true},
        {"no wind", true, 0, false, false},
        {"outside the walkthrough", false, 3, false, false},
        {"software device", true, 3, true, false},
    };
    for (const Case& c : cases) {
        host.walkthrough = c.walkthrough;
        Model::WindAmount = c.amount;
        testDevice->software = c.software;
        ASSERT_EQ(Draws(model), 1) << c.what;
        const Matrix drawn = DrawnWorlds().at(0);
        if (!c.sways) {
            ExpectMatrixNear(drawn, plain);
            continue;
        }
        const float a = 0.15f * 1.0f;
        // The upper half of the wind value shifts the node in time, so that nodes do not swing in
        // step. With an upper half of 3, t is (2.5 + 3) * 4 = 22.
        const float t = (2.5f + static_cast<float>(branch->wind >> 16)) * 4.0f;
        Matrix sway;
        sway.RotateX(std::sin(t) * a);
        sway.RotateZ(std::cos(1.2f * t) * a);
        // The sway is applied before the node's own matrix, so the branch turns about its own
        // origin and is then moved to (10, 5, 0).
        ExpectMatrixNear(drawn, sway * branch->matrix * model.root->matrix);
        // Needed as well as the comparison above: a sway close to nothing would satisfy that one
        // without any visible movement.
        EXPECT_FALSE(drawn.NearlyEqual(plain, 1e-4f)) << "it really moved";
    }
}

TEST_F(ModelTest, ASkinnedNodeDrawsItsMeshesPosedInTheRootFrameAndNotItsChildren)
{
    Model& model = Make(Vec3(1, 0, 0), "skin");
    ModelNode* skin = model.FindNode("skin");
    Mesh& mesh = *skin->meshes[0];
    // Each of the three vertices hangs with full weight on palette entry 1, so it follows that
    // bone alone.
    mesh.SkinWeights = std::make_shared<const std::vector<SkinWeight>>(3, SkinWeight{1, 0, 0, 1, 0, 0, 0});
    {
        // The rest pose is copied from the vertex buffer before the first draw, because skinning
        // writes the posed vertices into that same buffer. The inner block ends the lock before
        // anything is drawn.
        auto pose = std::make_shared<std::vector<MeshVertex>>(3);
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
        std::copy_n(lock.As<MeshVertex>(), 3, pose->begin());
        mesh.BindPose = std::move(pose);
    }
    auto* under = new ModelNode("under", &model);
    // This child and the bone node both get an opaque mesh on purpose: if either were drawn, the
    // count of draws below would exceed 1.
    under->AddMesh(Triangle(Vec3(), Vec3(0, 1, 0), Vec3(1, 0, 0), Opaque()));
    skin->AddChild(under);
    auto* bone = new ModelNode("bone", &model);
    bone->SetTransform(Translation(0, 5, 0));
    bone->AddMesh(Triangle(Vec3(), Vec3(0, 1, 0), Vec3(1, 0, 0), Opaque()));
    model.root->AddChild(bone);
    skin->bones.resize(1);
    skin->bones[0].paletteIndex = 1;
    skin->BindBones({"bone"});

    device->ClearCalls();
    DrawContext context(camera, projection, kViewport);
    context.PushTransform(Translation(0, 0, 7), false);
    model.Draw(context);
    context.PopTransform();
    ASSERT_EQ(device->CountOf("DrawIndexedTriList"), 1) << "neither the child nor the bone node";
    // The mesh is drawn at the root's own translation, with nothing of the pushed (0, 0, 7) in its
    // matrix.
    ExpectMatrixNear(DrawnWorlds().at(0), Translation(1, 0, 0));
    EXPECT_TRUE(context.bonePalette.empty());
    MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
    // The second corner (0, 10, 0) is raised by the bone's 5. Its x stays 0 because the vertices
    // are posed in the root's frame, and the root's x of 1 is in the world matrix instead.
    EXPECT_EQ(lock.As<MeshVertex>()[1].position, Vec3(0, 15, 0)) << "moved by the bone";
}

TEST_F(ModelTest, BonesThatFindNoNodeOrNameTheirOwnNodeNeverHang)
{
    Model& model = Make(Vec3(), "skin");
    ModelNode* skin = model.FindNode("skin");
    Mesh& mesh = *skin->meshes[0];
    mesh.SkinWeights = std::make_shared<const std::vector<SkinWeight>>(3, SkinWeight{0.5f, 0, 0, 1, 0, 0, 2});
    mesh.BindPose = std::make_shared<const std::vector<MeshVertex>>(3);
    skin->bones.resize(2);
    skin->bones[0].paletteIndex = 1;
    skin->bones[1].paletteIndex = 2;
    // No node is called "ghost", so the first bone stays without one; the second names the skin's
    // own parent. Both are hard on code that follows bones through the tree.
    skin->BindBones({"ghost", "root"});
    skin->SortBones();
    // Nothing is checked after sorting and drawing: coming back from both calls is the result
    // wanted here.
    Draws(model);
    RayQuery query(Vec3(2, 2, -50), Vec3(2, 2, 50), RayQuery::kObjects);
    model.HitTest(query, false);
    // Binding marked the root as a bone, and bone nodes are left out of picking together with what
    // hangs below them. Otherwise this ray would pass through the part's triangle at (2, 2).
    EXPECT_FALSE(query.HasHit()) << "the root became a bone";
}

TEST_F(ModelTest, HighlightsAreQueuedAndDrawnAsTheScreenRectangleOutline)
{
    Model& model = Make(Vec3());
    RenderList& list = RenderList::Get();
    // The render list is shared, so the test counts from what it already holds.
    const int queued = list.items.GetCount();
    DrawContext context(camera, projection, kViewport);
    model.DrawHighlight(context, 0xFF00FF00u);
    ASSERT_EQ(list.items.GetCount(), queued + 1);
    EXPECT_EQ(model.refCount, 1) << "the item holds the model";
    device->ClearCalls();
    // Draws the queued items and drops them, which gives back the reference that kept the model in
    // place between queueing and drawing.
    context.FlushRenderItems();
    EXPECT_EQ(model.refCount, 0);
    const std::vector<DeviceCall> lines = device->CallsNamed("DrawLineList");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].ints.at(0), 8) << "four edges inside the screen";
    EXPECT_EQ(device->CallsNamed("SetRenderMode").back().ints.at(0), RenderModeLine2D);

    // Starts inverted, with the left above the right, so that the first point added sets all four
    // sides. The view is 640 wide, which puts its centre at 320; the limits below allow two pixels
    // to the left of it.
    ScreenRect rect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
    EXPECT_TRUE(model.GetScreenRect(rect, nullptr));
    EXPECT_GT(rect.Width(), 0);
    EXPECT_GE(rect.left, 318) << "the triangle starts at the screen's centre";
    EXPECT_LE(rect.left, 320);
}

// ---- Picking ----

TEST_F(ModelTest, RaysHitTheNearestTriangleOfTheDrawnNodes)
{
    Model& model = Make(Vec3());
    ModelNode* part = model.FindNode("part");
    RayQuery hit(Vec3(2, 2, -50), Vec3(2, 2, 50), RayQuery::kObjects);
    model.HitTest(hit, false);
    ASSERT_TRUE(hit.HasHit());
    // The ray starts at z = -50 and runs along z, so it meets the triangle's plane z = 0 after 50
    // units.
    EXPECT_NEAR(hit.hitDistance, 50.0f, 1e-4f);
    EXPECT_EQ(hit.hitNode, part);

    RayQuery miss(Vec3(20, 20, -50), Vec3(20, 20, 50), RayQuery::kObjects);
    model.HitTest(miss, false);
    EXPECT_FALSE(miss.HasHit());

    part->flags |= ModelNode::NoGroundPlacement;
    // The same ray as before, but asked for ground placement. The flag is cleared again afterwards
    // so that the next check has a single cause for its miss.
    RayQuery ground(Vec3(2, 2, -50), Vec3(2, 2, 50), RayQuery::kObjects, {}, {}, nullptr, RayQuery::kPurposeGround);
    model.HitTest(ground, false);
    EXPECT_FALSE(ground.HasHit());
    part->flags &= ~ModelNode::NoGroundPlacement;

    part->flags |= ModelNode::Bone;
    RayQuery bone(Vec3(2, 2, -50), Vec3(2, 2, 50), RayQuery::kObjects);
    model.HitTest(bone, false);
    EXPECT_FALSE(bone.HasHit()) << "bone nodes are never hit";
    part->flags &= ~ModelNode::Bone;

    RayQuery first(Vec3(2, 2, -50), Vec3(2, 2, 50), RayQuery::kObjects | RayQuery::kFirstHit);
    // A distance set beforehand counts as a hit already held. The triangle lies nearer, at 50, so
    // the 70 would be replaced if the model were tested at all.
    first.hitDistance = 70.0f;
    model.HitTest(first, false);
    EXPECT_EQ(first.hitDistance, 70.0f) << "a first-hit query that holds a hit is done";
}

// A node keeps the inverse of the matrix it was last tested under: under every change of that matrix, to a singular
// one and back among them, its hits are those of its mesh tested under the matrix anew, to the bit.
TEST_F(ModelTest, ANodeTestedUnderAChangedMatrixHitsAsItsMeshDoesUnderThatMatrix)
{
    Model& model = Make(Vec3());
    ModelNode* part = model.FindNode("part");
    Matrix turned;
    turned.RotateY(0.3f);
    Matrix flat;
    flat.ScaleXYZ(1.0f, 0.0f, 1.0f);
    // The order matters: the same translation comes twice running to use the kept inverse, the
    // singular matrix stands between ordinary ones, and the last two repeat earlier matrices after
    // others have come between.
    const Matrix parents[] = {
        Matrix(), Translation(1, 1, 0),    Translation(1, 1, 0), Translation(-1, 0.5f, 2), flat, turned,
        Matrix(), Translation(-1, 0.5f, 2)};
    for (size_t i = 0; i < std::size(parents); ++i) {
        SCOPED_TRACE(i);
        RayQuery query(Vec3(2, 2, -50), Vec3(2, 2, 50), RayQuery::kObjects);
        // Goes to the node directly so that the test chooses the parent matrix. It is the same
        // node on every pass, so what it kept from one pass is there in the next.
        part->HitTest(query, parents[i]);
        RayQuery expected(Vec3(2, 2, -50), Vec3(2, 2, 50), RayQuery::kObjects);
        // The expected hit works from the full matrix, the part's own times the parent's, and goes
        // past whatever the node keeps.
        part->meshes[0]->RayTest(part->matrix * parents[i], expected, part);
        ASSERT_EQ(query.HasHit(), expected.HasHit());
        EXPECT_EQ(query.HasHit(), i != 4) << "a flattened node has no inverse and no hit";
        // Compared exactly, without a tolerance, as an inverse kept from another matrix could
        // differ by very little.
        EXPECT_EQ(query.hitDistance, expected.hitDistance);
        EXPECT_EQ(query.hitPoint, expected.hitPoint);
        EXPECT_EQ(query.hitNormal, expected.hitNormal);
    }
}

TEST_F(ModelTest, SelectionsCanPickByTheScreenRectangle)
{
    Model& model = Make(Vec3());
    model.SetScreenRectPick(true);
    // The camera ray through a point beside the triangle but inside its
    // screen rectangle.
    const Vec3 eye(0, 0, -50);
    // Here x + y is 16, beyond the triangle's slanted edge, yet both coordinates are below 10 and
    // so within its rectangle.
    const Vec3 beside(8, 8, 0);
    // Starts a tenth of the way from the eye, at (0.8, 0.8, -45). This tells a distance measured
    // from the ray's start from one measured from the eye: about 46.1 against 51.3.
    const Vec3 start = eye + (beside - eye) * 0.1f;
    RayQuery near(start, eye + (beside - eye) * 2.0f, RayQuery::kObjects, {}, {}, nullptr, RayQuery::kPurposeSelection);
    model.HitTest(near, false);
    ASSERT_TRUE(near.HasHit());
    EXPECT_NEAR(near.hitPoint.z, 0.0f, 1e-3f) << "on the plane through the centre facing the camera";
    EXPECT_NEAR(near.hitDistance, (beside - start).Length(), 1e-3f);
    // A pick by rectangle hits the model as a whole, so there is no node to report and the normal
    // is simply up. Whoever reads such a hit must expect a null node.
    EXPECT_EQ(near.hitNode, nullptr);
    EXPECT_EQ(near.hitNormal, Vec3(0, 1, 0));

    RayQuery outside(Vec3(-30, -30, -40), Vec3(-30, -30, 60), RayQuery::kObjects, {}, {}, nullptr,
                     RayQuery::kPurposeSelection);
    model.HitTest(outside, false);
    EXPECT_FALSE(outside.HasHit());

    // Other purposes test the triangles.
    RayQuery general(start, eye + (beside - eye) * 2.0f, RayQuery::kObjects);
    model.HitTest(general, false);
    EXPECT_FALSE(general.HasHit());
}

// ---- Lighting ----

TEST_F(ModelTest, LightingBlocksLoadOnlyIntoTheSameTreeShape)
{
    Model& model = Make(Vec3());
    // Gives the mesh lightmap data, so that the saved block holds more than the counts of the
    // tree.
    model.FindNode("part")->meshes[0]->CreateLightmapUVStream();
    ByteSink sink;
    model.SaveLightmaps(sink);
    // Asserted first, because the two reads below reach into the first eight bytes.
    ASSERT_GT(sink.bytes.size(), 16u);
    EXPECT_EQ(ModelFile::GetU32(sink.bytes.data()), 1u) << "the root's children";
    EXPECT_EQ(ModelFile::GetU32(sink.bytes.data() + 4), 0u) << "the root's meshes";

    Model& same = Make(Vec3());
    EXPECT_TRUE(same.LoadLightmaps(*Stream(sink.bytes)));
    Model& other = Make(Vec3());
    // The root now has two children where the block says one, and the block is refused.
    other.root->AddChild(new ModelNode("extra", &other));
    EXPECT_FALSE(other.LoadLightmaps(*Stream(sink.bytes)));
    // Six bytes end in the middle of the second count, which takes bytes 4 to 7. The model
    // accepted the whole block just before, so only the missing data can make it fail.
    std::vector<uint8_t> cut(sink.bytes.begin(), sink.bytes.begin() + 6);
    EXPECT_FALSE(same.LoadLightmaps(*Stream(cut)));
}

TEST_F(ModelTest, NodeNameMarkersChangeHowTheModelIsLit)
{
    Model& source = Make(Vec3());
    // The node has no mesh, so its name alone makes the difference.
    source.root->AddChild(new ModelNode("FX_NoShadow", &source));
    std::unique_ptr<Model> noShadow = ReadModel(Bytes(source));
    ASSERT_TRUE(noShadow);
    EXPECT_FALSE(noShadow->root->flags & ModelNode::Lit);
    EXPECT_FALSE(noShadow->FindNode("part")->flags & ModelNode::Lit);
    EXPECT_EQ(noShadow->FindNode("part")->meshes[0]->Parts, nullptr) << "an unlit root prepares no lightmaps";

    // Markers act when a model is read, so each one needs the source written and read again.
    // Renaming the node replaces the earlier marker, and the effects do not add up from one
    // reading to the next.
    source.FindNode("fx_noshadow")->SetName("fx_vlit");
    std::unique_ptr<Model> vertexLit = ReadModel(Bytes(source));
    ASSERT_TRUE(vertexLit);
    EXPECT_TRUE(vertexLit->flags & Model::VertexLit);
    EXPECT_NE(vertexLit->FindNode("part")->meshes[0]->Colors, nullptr);

    source.FindNode("fx_vlit")->SetName("fx_nodetail");
    std::unique_ptr<Model> noDetail = ReadModel(Bytes(source));
    ASSERT_TRUE(noDetail);
    const Mesh& mesh = *noDetail->FindNode("part")->meshes[0];
    ASSERT_NE(mesh.Material.NearDetailTexture, nullptr);
    // The detail texture is not left null: the default lightmap file's texture stands in its
    // place, so a material without detail still has a texture there.
    EXPECT_EQ(mesh.Material.NearDetailTexture->GetName(), DefaultLightmapFile);
    EXPECT_NE(mesh.Parts, nullptr) << "a lit model's meshes are prepared for lightmaps";
}

} // namespace
