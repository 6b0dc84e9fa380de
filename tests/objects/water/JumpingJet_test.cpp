// Jumping jets: the arc's steps from the flow and gravity, where it stops (a pond's water, the terrain's edge, the step
// limit), the water's timing over walkthrough time and the splash, ripple and sound that run only while water
// arrives, picks, scaling, the keys in their order, the panel's rows and records of numbers that are none or huge.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/PropList.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/RayQuery.h"
#include "core/io/ByteSink.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/effects/SoundEffect.h"
#include "engine/sound/SoundSystem.h"
#include "engine/water/WaterRippleEmitter.h"
#include "objects/water/JumpingJet.h"
#include "platform/sound/SoundDevice.h"
#include "support/LoopbackMeter.h"
#include "tests/objects/water/WaterFeatureTestSupport.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class JumpingJetTest : public WaterFeatureFixture
{
protected:
    void SetUp() override
    {
        WaterFeatureFixture::SetUp();
        FrameClock::Reset();
    }
    void TearDown() override
    {
        FrameClock::Reset();
        WaterFeatureFixture::TearDown();
    }
    // The default model made in code: a plinth under a nozzle marker at the height, a square whose first triangle
    // faces +z (the bundled model's nozzle faces the same way).
    static void NozzleAt(float height, const std::string& part = "fx_jet")
    {
        const Vec3 n(0, 0, 1);
        const MeshVertex v[4] = {{Vec3(0.5f, height - 0.5f, 0), n, 0, 0},
                                 {Vec3(0.5f, height + 0.5f, 0), n, 0, 0},
                                 {Vec3(-0.5f, height + 0.5f, 0), n, 0, 0},
                                 {Vec3(-0.5f, height - 0.5f, 0), n, 0, 0}};
        const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        auto* mouth =
            new Mesh(v, idx, 0, 4, 6, Material(Color4(0xFF808080u), static_cast<const char*>(nullptr), 0, 0), false);
        MakeModel(JumpingJet::kDefaultModel, {{"plinth", Solid(Vec3(-4, 0, -4), Vec3(4, 2, 4))},
                                              {part, mouth},
                                              {"preview_arc", Solid(Vec3(-1, 0, 0), Vec3(1, 40, 10))}});
    }
    JumpingJet* AddJet(const Vec3& at, float angle, float flow, float on = 1.0f, float off = 1.0f, float delay = 0.0f)
    {
        auto* jet = static_cast<JumpingJet*>(app.CreateObject(ClassIds::JumpingJet));
        jet->Init(at, angle, 0.0f, on, off, delay, flow);
        scene->AddObject(jet, true);
        Settle();
        return jet;
    }
    static std::string Written(Object& object)
    {
        ByteSink sink;
        PropertyStream stream(&sink);
        object.Save(stream);
        return std::string(sink.bytes.begin(), sink.bytes.end());
    }
    template <class T>
    T* Resolved(const ObjectHandle& handle)
    {
        return dynamic_cast<T*>(handle.Resolve());
    }
    // Walkthrough time on to the second, a frame of 1/100 s at a time.
    void RunTo(JumpingJet& jet, float seconds)
    {
        while (FrameClock::GetRunningTime() < seconds - 1e-4f) {
            FrameClock::SetRunningTime(FrameClock::GetRunningTime() + 0.01f);
            jet.Update();
        }
    }
    static int WetRings(const JumpingJet& jet)
    {
        const std::vector<uint8_t>& rings = jet.GetRingStates();
        return static_cast<int>(std::count(rings.begin(), rings.end(), uint8_t{255}));
    }
};

} // namespace

TEST_F(JumpingJetTest, TheArcStepsATenthOfTheVelocityAndGravityTakesItsShareEachStep)
{
    NozzleAt(50.0f);
    const struct
    {
        float flow;
        float speed;
    } cases[] = {{50.0f, 200.0f}, {25.0f, 100.0f}, {100.0f, 400.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flow);
        JumpingJet* jet = AddJet(Vec3(1300, 0, 2000), 0.0f, c.flow);
        const Vec3List& arc = jet->GetArc();
        ASSERT_GE(arc.Size(), 6);
        ASSERT_TRUE(jet->HasLanded());
        // Level along the nozzle's normal (+z) at FlowRate x 4, a tenth of it per step, 9.6 less upward speed a step.
        for (int k = 1; k + 1 < arc.Size(); ++k) {
            const Vec3 step = arc[k] - arc[k - 1];
            EXPECT_NEAR(step.z, c.speed * 0.1f, 1e-3f) << k;
            EXPECT_NEAR(step.x, 0.0f, 1e-3f) << k;
            EXPECT_NEAR(step.y, -0.96f * static_cast<float>(k - 1), 1e-3f) << k;
        }
        // The landing point on the ground ends the arc; each step is 1/40 s of travel.
        EXPECT_NEAR(arc[arc.Size() - 1].y, 0.0f, 0.05f);
        EXPECT_FLOAT_EQ(jet->GetTravelTime(), static_cast<float>(arc.Size() - 1) * 0.025f);
        EXPECT_EQ(jet->GetRingCount(), arc.Size());
        ASSERT_NE(jet->GetJetMesh(), nullptr);
        EXPECT_EQ(jet->GetJetMesh()->VertexCount, 5 * arc.Size());
        // The catalog's still arc is gone; the tube hangs where the marker was.
        EXPECT_TRUE(Nodes(*jet, "preview").empty());
        ASSERT_EQ(Nodes(*jet, "fx_jet").size(), 1u);
        EXPECT_EQ(Nodes(*jet, "fx_jet")[0]->meshes.GetCount(), 1);
        std::string travel;
        jet->GetPropertyText(JumpingJet::kPropTravelTime, travel, nullptr);
        EXPECT_FLOAT_EQ(std::stof(travel), jet->GetTravelTime());
        scene->DeleteObject(jet, true);
        Settle();
    }
    // Sixty steps read as one and a half seconds in the panel's travel-time row.
    EXPECT_EQ(JumpingJet::TravelTimeText(60 * 0.025f), "1.50 s");
}

TEST_F(JumpingJetTest, APositiveAngleTiltsTheJetUpAndAStraightDownJetBuildsNothing)
{
    NozzleAt(10.0f);
    JumpingJet* up = AddJet(Vec3(1300, 0, 1300), 60.0f, 50.0f);
    const Vec3List& arc = up->GetArc();
    ASSERT_GE(arc.Size(), 3);
    const Vec3 first = arc[1] - arc[0];
    // 60 degrees above the level, still along +z.
    EXPECT_NEAR(std::atan2(first.y, first.z) * 180.0f / 3.14159265f, 60.0f, 0.1f);
    // Straight into the ground: the nozzle's point and the landing, too few rings for a tube.
    JumpingJet* down = AddJet(Vec3(1000, 0, 1000), -89.0f, 100.0f);
    EXPECT_LT(down->GetArc().Size(), 3);
    EXPECT_EQ(down->GetJetMesh(), nullptr);
    EXPECT_EQ(down->GetRingCount(), 0);
}

TEST_F(JumpingJetTest, AJetIntoAPondLandsOnTheWaterAndOneOutOverTheEdgeStopsThereUnsplashed)
{
    Pond* pond = AddPond(Rectangle(1100, 1300, 400, 400));
    NozzleAt(10.0f);
    // From beside the pond along +z into its water; the other from near the terrain's far edge out over it.
    JumpingJet* jet = AddJet(Vec3(1300, 0, 1100), 45.0f, 50.0f);
    JumpingJet* outward = AddJet(Vec3(1300, 0, 2628), 45.0f, 50.0f);
    Settle();
    ASSERT_TRUE(jet->HasLanded());
    const Vec3 landing = jet->GetArc()[jet->GetArc().Size() - 1];
    EXPECT_NEAR(landing.y, pond->GetWaterLevel(), 0.05f);
    EXPECT_FALSE(outward->HasLanded());
    EXPECT_LE(outward->GetArc()[outward->GetArc().Size() - 1].z, Ground().GetBounds().max.z);
    EXPECT_GT(outward->GetArc()[outward->GetArc().Size() - 1].y, 0.0f);
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);

    scene->SetLiveviewRunning(true);
    for (Object* object : std::vector<Object*>{pond, jet, outward}) {
        object->BeginLiveview();
        object->PrepareLiveview();
    }
    // Only the jet that landed on the water splashes, sounds and ripples, at 8 drops a second of strength 0.1.
    auto* ripple = Resolved<WaterRippleEmitter>(jet->GetRipple());
    ASSERT_NE(ripple, nullptr);
    EXPECT_FLOAT_EQ(ripple->Strength, 0.1f);
    EXPECT_FLOAT_EQ(ripple->Interval, 0.125f);
    ASSERT_NE(Resolved<ParticleEmitter>(jet->GetSplash()), nullptr);
    ASSERT_NE(Resolved<SoundEffect>(jet->GetSound()), nullptr);
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 1);
    EXPECT_EQ(CountEffects(ClassIds::WaterRippleEmitter), 1);
    EXPECT_TRUE(outward->GetSplash().IsNull());
    // The tube starts empty: nothing arrives, so the splash and ripple wait and the sound is silent.
    EXPECT_FALSE(Resolved<ParticleEmitter>(jet->GetSplash())->active);
    EXPECT_FALSE(ripple->active);
    EXPECT_EQ(Resolved<SoundEffect>(jet->GetSound())->Volume, 0);
    // Once the first water has travelled the arc, all three run, the sound at full volume.
    RunTo(*jet, jet->GetTravelTime() + 0.1f);
    EXPECT_TRUE(Resolved<ParticleEmitter>(jet->GetSplash())->active);
    EXPECT_TRUE(Resolved<WaterRippleEmitter>(jet->GetRipple())->active);
    EXPECT_EQ(Resolved<SoundEffect>(jet->GetSound())->Volume, 100);
    // The jet's effects go when it leaves the scene.
    scene->DeleteObject(jet, true);
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    EXPECT_EQ(CountEffects(ClassIds::WaterRippleEmitter), 0);
}

// The splash heard on the sound system's loopback device where the water lands: silent while the first water is
// still in the air, slugs of water once it arrives, silence after the walkthrough ends.
TEST_F(JumpingJetTest, TheSplashIsHeardOnTheLoopbackDeviceOnlyWhileWaterLandsInTheWalkthrough)
{
    std::unique_ptr<SoundDevice> output = SoundDevice::OpenLoopback(22050, 2, SoundSampleType::Float32);
    ASSERT_NE(output, nullptr) << "no loopback device";
    LoopbackMeter meter(*output);
    services.StartSound(app.GetSoundSystem(), std::move(output));
    std::filesystem::create_directories(folder->Path("data/sound"));
    std::filesystem::copy_file(std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "sound" / "jumpingjet_splash.wav",
                               folder->Path("data/sound/jumpingjet_splash.wav"),
                               std::filesystem::copy_options::overwrite_existing);
    Pond* pond = AddPond(Rectangle(1100, 1300, 400, 400));
    NozzleAt(10.0f);
    JumpingJet* jet = AddJet(Vec3(1300, 0, 1100), 45.0f, 50.0f);
    ASSERT_TRUE(jet->HasLanded());
    // The listener stands where the water lands, nearer than the sound's least distance: no fading with distance.
    const Vec3 landing = jet->GetArc()[jet->GetArc().Size() - 1];
    app.GetSoundSystem().SetListener(landing + Vec3(0, 10, 0), Vec3(0, 0, 1), Vec3(0, 1, 0));

    // Nothing is heard before the walkthrough.
    meter.Render(2205);
    EXPECT_EQ(meter.Peak(), 0.0);
    StartWalkthrough({pond, jet});
    for (Object* object : std::vector<Object*>{pond, jet})
        object->PrepareLiveview();
    ASSERT_NE(Resolved<SoundEffect>(jet->GetSound()), nullptr);
    // The tube starts empty: nothing lands yet, so nothing is heard.
    RunTo(*jet, 0.01f);
    meter.Skip(2205);
    meter.Render(2205);
    EXPECT_LT(meter.Peak(), 1e-4) << "silent before the water arrives";
    // Once the water arrives the splash is heard on both sides, never clipped.
    RunTo(*jet, jet->GetTravelTime() + 0.1f);
    meter.Skip(2205);
    meter.Render(22050 / 2);
    EXPECT_GT(meter.Rms(0), 0.01);
    EXPECT_GT(meter.Rms(1), 0.01);
    EXPECT_NEAR(meter.Rms(0) / meter.Rms(1), 1.0, 0.05);
    EXPECT_LT(meter.Peak(), 1.0);
    // The walkthrough ends: the landing effects go with it, before the jet's next update, and the sound falls
    // silent from the first sample mixed after the deletions of that frame.
    EndWalkthrough({pond, jet});
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    EXPECT_EQ(CountEffects(ClassIds::WaterRippleEmitter), 0);
    EXPECT_EQ(Resolved<SoundEffect>(jet->GetSound()), nullptr);
    ObjectTable::Get().RunPendingDeletions();
    meter.Render(2205);
    EXPECT_EQ(meter.Peak(), 0.0) << "the splash goes with the walkthrough";
    // The next frame after the walkthrough brings nothing back.
    jet->Update();
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    meter.Render(2205);
    EXPECT_EQ(meter.Peak(), 0.0);
}

TEST_F(JumpingJetTest, TheTimingLetsWaterOutAfterTheDelayAndThenOnAndOff)
{
    NozzleAt(30.0f);
    const struct
    {
        const char* name;
        float on, off, delay;
        // Wet rings of the nozzle's end at these times: -1 none, 1 some.
        std::vector<std::pair<float, int>> expect;
    } cases[] = {
        {"start delay 2", 1.0f, 1.0f, 2.0f, {{0.5f, -1}, {1.95f, -1}, {2.5f, 1}}},
        {"one on, one off", 1.0f, 1.0f, 0.0f, {{0.5f, 1}, {1.6f, -1}, {2.5f, 1}, {3.6f, -1}}},
        {"no off time runs on", 1.0f, 0.0f, 0.0f, {{0.5f, 1}, {1.6f, 1}, {5.0f, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameClock::Reset();
        JumpingJet* jet = AddJet(Vec3(1300, 0, 2000), 45.0f, 50.0f, c.on, c.off, c.delay);
        scene->SetLiveviewRunning(true);
        jet->PrepareLiveview();
        ASSERT_GT(jet->GetRingCount(), 20);
        const int n = jet->GetRingCount();
        for (const auto& [time, wet] : c.expect) {
            RunTo(*jet, time);
            // The newest rings (the nozzle's end) hold what left the nozzle in the last 0.1 s.
            const std::vector<uint8_t>& rings = jet->GetRingStates();
            const bool any = std::any_of(rings.end() - 4, rings.end(), [](uint8_t v) { return v == 255; });
            EXPECT_EQ(any, wet > 0) << "at " << time;
            if (c.delay > 0.0f && time < c.delay)
                EXPECT_EQ(WetRings(*jet), 0) << "at " << time;
        }
        EXPECT_LE(WetRings(*jet), n);
        scene->SetLiveviewRunning(false);
        jet->EndLiveview();
        scene->DeleteObject(jet, true);
        Settle();
    }
    // An on time of 0 lets water out only until the first timing check: a single frame's worth.
    FrameClock::Reset();
    JumpingJet* jet = AddJet(Vec3(1300, 0, 2000), 45.0f, 50.0f, 0.0f, 1.0f, 0.0f);
    scene->SetLiveviewRunning(true);
    jet->PrepareLiveview();
    RunTo(*jet, 0.9f);
    EXPECT_LE(WetRings(*jet), 2);
    EXPECT_FALSE(jet->IsWaterOn());
}

// The jet's water mirrors the sky of the moment: a time of day chosen after the jet was built shows on its water at
// the next draw.
TEST_F(JumpingJetTest, ItsWaterMirrorsTheSkyChosenAfterItWasBuilt)
{
    NozzleAt(50.0f);
    Texture* morning = ChooseSky(1);
    ASSERT_NE(morning, nullptr);
    JumpingJet* jet = AddJet(Vec3(1300, 0, 2000), 0.0f, 50.0f);
    ASSERT_GE(jet->GetArc().Size(), 3);
    EXPECT_EQ(WaterPictures(*jet), std::vector<Texture*>{morning});
    Texture* evening = ChooseSky(5);
    ASSERT_NE(evening, nullptr);
    ASSERT_NE(evening, morning);
    DrawInView(*jet);
    EXPECT_EQ(WaterPictures(*jet), std::vector<Texture*>{evening});
}

TEST_F(JumpingJetTest, OnlyPicksMeetTheJetAndScalingMovesItWithoutResizing)
{
    NozzleAt(10.0f);
    JumpingJet* jet = AddJet(Vec3(1300, 0, 1300), 0.0f, 50.0f);
    RayQuery ground(Vec3(1300, 500, 1300), Vec3(1300, -500, 1300), RayQuery::kAllButTerrain, {}, {}, nullptr,
                    RayQuery::kPurposeGround);
    jet->HitTest(ground);
    EXPECT_FALSE(ground.HasHit());
    RayQuery pick(Vec3(1300, 500, 1300), Vec3(1300, -500, 1300), RayQuery::kAllButTerrain, {}, {}, nullptr,
                  RayQuery::kPurposeSelection);
    jet->HitTest(pick);
    EXPECT_TRUE(pick.HasHit());
    EXPECT_TRUE(jet->IsPickedOnlyBySelection());

    const Vec3 size = jet->GetSizeValue();
    jet->Scale(Matrix(), Vec3(1000, 0, 1000), Vec3(1300, 0, 1300), Vec3(1, 1, 1), Vec3(1, 1, 1));
    EXPECT_NEAR(jet->GetPosition().x, 1600.0f, 1e-3f);
    EXPECT_NEAR(jet->GetPosition().z, 1600.0f, 1e-3f);
    EXPECT_EQ(jet->GetSizeValue(), size);
    EXPECT_TRUE(jet->IsRebuildPending());
    Settle();
    EXPECT_NEAR(jet->GetArc()[0].x, 1600.0f, 1e-3f);
}

TEST_F(JumpingJetTest, TheKeysFollowTheAccessorysInOrderAndAMissingKeyReadsZero)
{
    NozzleAt(10.0f);
    JumpingJet* jet = AddJet(Vec3(1300, 0, 1300), 60.0f, 70.0f, 2.0f, 3.0f, 4.0f);
    const std::string text = Written(*jet);
    const size_t aspect = text.find("Aspect="), on = text.find("OnTime=2.000000"), off = text.find("OffTime=3.000000"),
                 delay = text.find("StartDelay=4.000000"), flow = text.find("FlowRate=70.000000");
    ASSERT_NE(flow, std::string::npos) << text;
    EXPECT_TRUE(aspect < on && on < off && off < delay && delay < flow) << text;
    auto* back = static_cast<JumpingJet*>(app.CreateObject(ClassIds::JumpingJet));
    Read(*back, text);
    EXPECT_EQ(Written(*back), text);
    // Without "OffTime" the keys after it are still read in their turn; the missing one is 0.
    std::string without = text;
    without.erase(off, without.find('\n', off) + 1 - off);
    auto* partial = static_cast<JumpingJet*>(app.CreateObject(ClassIds::JumpingJet));
    Read(*partial, without);
    EXPECT_FLOAT_EQ(partial->GetOffTime(), 0.0f);
    EXPECT_FLOAT_EQ(partial->GetOnTime(), 2.0f);
    ObjectTable::Get().DeleteObject(back);
    ObjectTable::Get().DeleteObject(partial);
}

TEST_F(JumpingJetTest, ThePanelKeepsScaleEvenlyAndShowsTheJetsOwnRowsAndTheTravelTime)
{
    NozzleAt(10.0f);
    JumpingJet* jet = AddJet(Vec3(1300, 0, 1300), 60.0f, 50.0f);
    PropList list;
    jet->GetProps(list);
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list[i].id);
    EXPECT_EQ(ids, (std::vector<int>{16, 3, 14, 17, 6, 22, 19, 20, 21, 23}));
    EXPECT_EQ(list[0].value, "Edit Jumping Jet");
    EXPECT_EQ(list[list.Find(23)].value, JumpingJet::TravelTimeText(jet->GetTravelTime()));
    JumpingJet::InitClass();
    const PropList& defaults = JumpingJet::DefaultProps();
    EXPECT_EQ(defaults[0].value, "Add Jumping Jet");
    EXPECT_EQ(defaults.GetFloat(17, 0.0f), 60.0f);
    EXPECT_EQ(defaults.GetFloat(22, 0.0f), 50.0f);
    EXPECT_EQ(defaults.GetFloat(20, 0.0f), 1.0f);
    EXPECT_EQ(defaults.GetFloat(21, 0.0f), 1.0f);
    EXPECT_LT(defaults.Find(Accessory::kPropModel), 0);
    const auto materials = Materials();
    ASSERT_EQ(materials.count("Jumping Jet (jumping_jet)"), 1u);
    EXPECT_EQ(materials.at("Jumping Jet (jumping_jet)").category, "Water Features");
}

TEST_F(JumpingJetTest, NumbersThatAreNoneOrHugeKeepTheArcFiniteAndWithinItsSteps)
{
    NozzleAt(10.0f);
    const float values[] = {kNaN, kInf, -kInf, 1e30f, -1e30f};
    for (float flow : values)
        for (float angle : values) {
            SCOPED_TRACE(std::to_string(flow) + " " + std::to_string(angle));
            JumpingJet* jet = AddJet(Vec3(1300, 0, 1300), angle, flow, flow, flow, flow);
            const Vec3List& arc = jet->GetArc();
            EXPECT_LE(arc.Size(), JumpingJet::kMaxSteps + 1);
            for (int i = 0; i < arc.Size(); ++i)
                ASSERT_TRUE(std::isfinite(arc[i].x) && std::isfinite(arc[i].y) && std::isfinite(arc[i].z)) << i;
            EXPECT_TRUE(std::isnan(jet->GetFlowRate()) == std::isnan(flow));
            scene->SetLiveviewRunning(true);
            jet->PrepareLiveview();
            RunTo(*jet, FrameClock::GetRunningTime() + 0.2f);
            scene->SetLiveviewRunning(false);
            jet->EndLiveview();
            scene->DeleteObject(jet, true);
        }
}

TEST_F(JumpingJetTest, AModelWithoutAJetPartIsAPlainModelWithoutWater)
{
    MakeModel(JumpingJet::kDefaultModel, {{"plinth", Solid(Vec3(-4, 0, -4), Vec3(4, 2, 4))}});
    JumpingJet* plain = AddJet(Vec3(1300, 0, 1300), 60.0f, 50.0f);
    EXPECT_EQ(plain->GetJetMesh(), nullptr);
    EXPECT_EQ(plain->GetRingCount(), 0);
    scene->SetLiveviewRunning(true);
    plain->PrepareLiveview();
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    EXPECT_EQ(CountEffects(ClassIds::ParticleEmitter), 0);
}

TEST_F(JumpingJetTest, TheBundledJetStandsLevelAtItsDefaultAngleAndItsArcRisesAtTheJetsAngle)
{
    std::filesystem::copy(std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "jumpingjet",
                          folder->Path("data/jumpingjet"),
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    for (float angle : {60.0f, 45.0f, 75.0f}) {
        SCOPED_TRACE(angle);
        JumpingJet* jet = AddJet(Vec3(1300, 0, 1000), angle, 50.0f);
        ASSERT_NE(jet->GetModel(), nullptr);
        EXPECT_NE(jet->GetModel()->flags & Model::OwnFile, 0u);
        const Vec3List& arc = jet->GetArc();
        ASSERT_GE(arc.Size(), 10);
        const Vec3 first = arc[1] - arc[0];
        EXPECT_NEAR(std::atan2(first.y, first.z) * 180.0f / 3.14159265f, angle, 0.5f);
        EXPECT_NEAR(first.x, 0.0f, 1e-3f);
        // The catalog's still arc is gone from the placed model.
        EXPECT_TRUE(Nodes(*jet, "preview").empty());
        scene->DeleteObject(jet, true);
    }
    // At the default angle the ring of pavers lies level on the ground round the nozzle.
    JumpingJet* level = AddJet(Vec3(1300, 0, 1000), 60.0f, 50.0f);
    std::vector<NodeMatrixEntry> pavers;
    level->GetModel()->CollectNodes("pavers", pavers);
    ASSERT_EQ(pavers.size(), 1u);
    Box box;
    box.Reset();
    pavers[0].node->meshes[0]->ExtendBounds(pavers[0].node->matrix * pavers[0].matrix, box);
    EXPECT_NEAR(box.min.y, 0.0f, 0.05f);
    EXPECT_LT(box.max.y, 2.0f);
    EXPECT_NEAR(box.Center().x, 1300.0f, 0.5f);
    EXPECT_NEAR(box.Center().z, 1000.0f, 0.5f);
}

TEST_F(JumpingJetTest, ANozzlePartOfALongerNameRunsItsWaterToo)
{
    NozzleAt(30.0f, "fx_jet_bronze");
    JumpingJet* jet = AddJet(Vec3(1300, 0, 2000), 45.0f, 50.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_GT(jet->GetRingCount(), 20);
    scene->SetLiveviewRunning(true);
    jet->PrepareLiveview();
    RunTo(*jet, 0.5f);
    EXPECT_GT(WetRings(*jet), 10);
    ASSERT_EQ(Nodes(*jet, "fx_jet_bronze").size(), 1u);
    const std::vector<uint32_t> colors = ColorsOf(*Nodes(*jet, "fx_jet_bronze")[0]->meshes[0]);
    ASSERT_EQ(colors.size(), static_cast<size_t>(5 * jet->GetRingCount()));
    // The nozzle's end is wet, the landing's end still dry.
    EXPECT_EQ(colors.front() >> 24, 255u);
    EXPECT_EQ(colors.back() >> 24, 0u);
}
