// The scene's answers to the lightmap bake: the bounds, the pass over the objects, the lamps of the effect list,
// the wait cursor and a quit request during the bake.

#include "app/document/SceneLightmapHost.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "core/base/ClassTable.h"
#include "engine/effects/LightEffect.h"
#include "engine/render/LightingJob.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Tests the scene's lightmap host mostly through LightmapHost::Get(), with a scene filled by each
// test. The host is installed once the base SetUp has run and restored before the base tears down.
// Test objects write their render calls to a shared journal that is emptied by reading it, so a
// test must drain it before the calls it wants to compare.
class SceneLightmapHostTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        hostInstall.Install(&host);
    }
    void TearDown() override
    {
        hostInstall.Restore();
        SceneFixture::TearDown();
    }

    // The effect is attached with a null handle, so it belongs to no object. The cast is
    // unchecked: the class id has to be that of an effect.
    Effect* MakeEffect(int classId)
    {
        auto* effect = static_cast<Effect*>(app.CreateObject(classId));
        scene->AttachEffect(effect, ObjectHandle());
        return effect;
    }

    // The lighting calls of the test objects, the journal emptied.
    static Calls Lighting()
    {
        Calls calls;
        // Entries of other kinds are dropped here and cannot be read afterwards.
        for (const std::string& entry : TakeJournal())
            if (entry.find(":Lighting") != std::string::npos)
                calls.push_back(entry);
        return calls;
    }

    SceneLightmapHost host;
    // Declared after the host, so it is destroyed before the host it refers to.
    ScopedInstall<LightmapHost> hostInstall;
};

TEST_F(SceneLightmapHostTest, TheBoundsAreTheSavedObjectsAndTheTerrainWithoutTheExcludedOnes)
{
    TestTerrain* ground = Add<TestTerrain>("ground");
    ground->bounds = Box(Vec3(-100, -1, -100), Vec3(100, 0, 100));
    TestObject* house = Add("house");
    house->bounds = Box(Vec3(50, 0, 50), Vec3(150, 40, 80));
    TestObject* guide = Add("guide");
    // Lies beyond the others at x -500 and y 900, so counting it would change both corners of the
    // result.
    guide->bounds = Box(Vec3(-500, 0, 0), Vec3(-400, 900, 10));
    guide->SetFlag(Object::kFlagExcluded, true);

    const Box bounds = LightmapHost::Get().GetSceneBounds();
    // The low corner is the terrain's. The high corner mixes both: x 150 and y 40 come from the
    // house, z 100 from the terrain.
    EXPECT_EQ(bounds.min, Vec3(-100, -1, -100));
    EXPECT_EQ(bounds.max, Vec3(150, 40, 100));
}

TEST_F(SceneLightmapHostTest, APassReachesTheObjectsOfItsKindInRenderOrderAndStopsAtACancel)
{
    TestObject* caster = Add("caster");
    // One object only casts, one only receives and the third keeps both flags, so each kind of
    // pass has one object to skip.
    caster->SetFlag(Object::kFlagReceivesLightmaps, false);
    TestObject* receiver = Add("receiver");
    receiver->SetFlag(Object::kFlagCastsShadows, false);
    Add("both");
    // Discards what was recorded while the objects were added.
    TakeJournal();

    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        LightingJob job(pass);
        scene->RenderObjects(job);
        const std::string suffix = ":Lighting" + std::to_string(pass);
        // Even passes go to the casters and odd ones to the receivers. Pass 1, for example, must
        // give receiver:Lighting1 and then both:Lighting1.
        const std::string first = pass % 2 == 0 ? "caster" : "receiver";
        EXPECT_EQ(Lighting(), (Calls{first + suffix, "both" + suffix}));
    }

    // The caster is first in pass 0 and cancels the job from its own lighting call, so the object
    // after it is not reached.
    caster->cancelLighting = true;
    LightingJob job(0);
    scene->RenderObjects(job);
    EXPECT_TRUE(job.IsCancelled());
    EXPECT_EQ(Lighting(), (Calls{"caster:Lighting0"}));
}

TEST_F(SceneLightmapHostTest, TheLampsAreTheLightEffectsOfTheEffectList)
{
    Effect* first = MakeEffect(ClassIds::LightEffect);
    MakeEffect(ClassIds::ParticleEmitter);
    Effect* second = MakeEffect(ClassIds::LightEffect);
    MakeEffect(ClassIds::SoundEffect);

    // Appended to what the list held.
    std::vector<LightEffect*> lights{nullptr};
    LightmapHost::Get().CollectSceneLights(lights);
    // One entry held before plus two lights; the particle emitter and the sound are passed over,
    // and the lights keep the order in which they were attached.
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[1], first);
    EXPECT_EQ(lights[2], second);
}

TEST_F(SceneLightmapHostTest, ANewLandscapeHasNoPath)
{
    EXPECT_EQ(LightmapHost::Get().GetLandscapePath(), "");
}

TEST_F(SceneLightmapHostTest, TheWaitCursorIsTheShells)
{
    LightmapHost::Get().BeginWaitCursor();
    // The shell counts depth, so each begin needs its matching end to get back to 0.
    EXPECT_EQ(shell.waitDepth, 1);
    LightmapHost::Get().EndWaitCursor();
    EXPECT_EQ(shell.waitDepth, 0);
}

TEST_F(SceneLightmapHostTest, AQuitDuringTheBakeSetsTheCancelFlagOfTheLiveProgressDisplayOnly)
{
    bool cancelled = false;
    // The display is given the address of the flag, which therefore has to outlive it.
    std::unique_ptr<LightmapProgress> progress = LightmapHost::Get().CreateProgress("Calculating", &cancelled);
    progress->SetRange(6050);
    progress->SetPos(10);
    // Pumping without a quit request leaves the flag alone.
    LightmapHost::Get().PumpPendingMessages();
    EXPECT_FALSE(cancelled);
    app.PostQuitMessage(0);
    LightmapHost::Get().PumpPendingMessages();
    EXPECT_TRUE(cancelled);

    // Once the display is gone the flag is the host's no more.
    cancelled = false;
    // The flag was cleared just before, so a late write through the old address would show.
    progress.reset();
    LightmapHost::Get().PumpPendingMessages();
    EXPECT_FALSE(cancelled);
    // Nor is anything set for a display without a flag.
    progress = LightmapHost::Get().CreateProgress("Calculating", nullptr);
    LightmapHost::Get().PumpPendingMessages();
}

TEST_F(SceneLightmapHostTest, WithoutASceneItAnswersAsTheDefaultHost)
{
    // Takes the scene away while the host stays installed, so its answers have to do without one:
    // an empty box, no lights and an empty path.
    app.ResetForTests();
    ASSERT_EQ(Scene::Get(), nullptr);
    EXPECT_TRUE(LightmapHost::Get().GetSceneBounds().IsEmpty());
    std::vector<LightEffect*> lights;
    LightmapHost::Get().CollectSceneLights(lights);
    EXPECT_TRUE(lights.empty());
    EXPECT_EQ(LightmapHost::Get().GetLandscapePath(), "");
}

} // namespace
