// The walkthrough's wildlife: its life cycle, the birds and their perches, the butterflies, the koi and the food the
// walker throws. Time runs in fixed steps and the program's random source starts from a fixed seed in every test.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PerchList.h"
#include "app/document/SceneQueries.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/FrameClock.h"
#include "core/geometry/GeometricQueries.h"
#include "core/io/ByteSink.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/math/Random.h"
#include "engine/model/AnimationPlayer.h"
#include "engine/water/WaterRippleEmitter.h"
#include "objects/walkthrough/Bird.h"
#include "objects/walkthrough/Butterfly.h"
#include "objects/walkthrough/Fish.h"
#include "objects/walkthrough/FishFood.h"
#include "objects/walkthrough/PondWildlife.h"
#include "objects/water/Pond.h"
#include "objects/water/Stream.h"
#include "tests/objects/water/WaterFeatureTestSupport.h"

namespace {

// Runs birds, butterflies, fish and thrown food through fixed steps of a twentieth of a second and
// checks what they do. The fixture copies the wildlife models into a test folder, sets the clock
// and the random seed, and installs a view whose eye a test can move to stand for the walker. Run
// moves the clock and updates the scene; some tests update a single object instead. Birds need a
// perch list, which StartPerches creates and hands out through a scene host laid over the scene's
// own. Deletions and additions asked for during a frame wait for CommitChanges, so tests call it
// before they count what is left.
constexpr float kStep = 0.05f;

// A plant standing in the water: a box that rays meet.
class StandInPlant : public TestObject
{
public:
    explicit StandInPlant(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    // Carries the plant's class id, so a ray's filter treats it as a plant, while its box is set
    // by the test.
    TEST_CLASS(StandInPlant, TestObject, ClassIds::Plant);
};

// The view's eye where a test puts the walker.
class WalkerView : public CurrentViewSource
{
public:
    bool GetState(CurrentViewState& out) override
    {
        // An unrotated view is a translation by the negated eye, so code that works the eye back
        // out of the matrix gets exactly the position set here.
        out.view = Matrix();
        out.view.SetTranslation(Vec3(-eye.x, -eye.y, -eye.z));
        out.viewRect = {0, 0, 640, 480};
        out.clientRect = out.viewRect;
        return true;
    }
    // Far from everything the tests build, so no bird takes off before a test moves the eye.
    Vec3 eye{100000.0f, 100000.0f, 100000.0f};
};

// Sets up the state the tests share: clock, random seed, view, models and, where asked for,
// perches. The class also holds the helpers that make ponds and birds and advance time.
class WildlifeTest : public WaterFeatureFixture
{
protected:
    static void SetUpTestSuite()
    {
        WaterFeatureFixture::SetUpTestSuite();
        // The class has to be registered before a test adds a plant, and once for the whole suite
        // is enough.
        StandInPlant::Register();
    }
    void SetUp() override
    {
        WaterFeatureFixture::SetUp();
        // A failed assertion in the base SetUp leaves only that function, so without this check
        // the lines below would use a folder that may not exist.
        if (HasFatalFailure())
            return;
        // Works on a copy, so a test can remove the models without touching the source tree.
        std::filesystem::copy(
            std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "wildlife", folder->Path("data/wildlife"),
            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        FrameClock::SetRunningTime(1000.0f);
        FrameClock::SetTimeStep(kStep);
        // With a fixed seed the tests draw the same random numbers on every run. Adding a draw to
        // the wildlife code shifts all that follow it.
        RandomSeed = 74;
        viewInstall.Install(&view);
    }
    void TearDown() override
    {
        // The view is taken out before the base fixture tears the scene down. The clock is reset
        // last, so later tests don't start at this one's time.
        viewInstall.Restore();
        WaterFeatureFixture::TearDown();
        FrameClock::Reset();
    }

    // The scene's frames: the clock moves by the step, every object updates.
    void Run(float seconds, const std::function<void()>& each = {})
    {
        // Rounds, because a quotient such as 0.5 / 0.05 can come out just below a whole number and
        // a cast would then lose a step. Run(kStep) is exactly one step.
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; ++i) {
            // The clock moves before the update, by the same amount as the time step set in SetUp,
            // so objects that read either one agree.
            FrameClock::SetRunningTime(FrameClock::GetRunningTime() + kStep);
            scene->Update();
            if (each)
                each();
        }
    }

    // Collects the objects of a class and of classes derived from it, so asking for Actor finds
    // birds, butterflies and fish together. T must fit the class id, as the cast is not checked.
    template <class T>
    std::vector<T*> All(int classId)
    {
        std::vector<T*> out;
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i) {
            Object* object = list.GetUpdateObject(i);
            // The list can hold empty places, which are skipped.
            if (object && object->IsKindOf(classId))
                out.push_back(static_cast<T*>(object));
        }
        return out;
    }
    // Frames until the bird perches (at most a minute); true when it did.
    bool RunUntilPerched(Bird& bird)
    {
        // 1200 steps of 0.05 s make the minute. The state is tested before a step, so a bird that
        // already sits costs no time.
        for (int i = 0; i < 1200 && bird.GetState() != Bird::kPerched; ++i)
            Run(kStep);
        return bird.GetState() == Bird::kPerched;
    }
    int Count(int classId) { return static_cast<int>(All<Object>(classId).size()); }

    // A square pond of the side centred at (x, z).
    Pond* SquarePond(float x, float z, float side, float depth = 24.0f)
    {
        // SquarePond(300, 300, 200) covers 200 to 400 on both axes.
        const float h = side / 2.0f;
        Pond* pond = AddPond(
            {Vec3(x - h, 0, z - h), Vec3(x - h, 0, z + h), Vec3(x + h, 0, z + h), Vec3(x + h, 0, z - h)}, depth);
        // The terrain digs the basin.
        Settle();
        return pond;
    }

    // A perch list as the walkthrough has it, and the scene running its walkthrough.
    PerchList& StartPerches()
    {
        // The new list is handed to the host before the host is installed, so no bird meets a host
        // without a list. The fixture owns the list; the host and the returned reference merely
        // point at it.
        scene->SetLiveviewRunning(true);
        perches = std::make_unique<PerchList>();
        perchHost.list = perches.get();
        InstallHost();
        return *perches;
    }

    // The test's scene host over the scene's own.
    void InstallHost()
    {
        // Remembered just the first time. Once perchHost is installed, asking again could return
        // perchHost itself, and its calls would then forward to themselves without end.
        if (!perchHost.real)
            perchHost.real = &SceneHost::Get();
        hostInstall.Install(&perchHost);
    }

    Bird* MakeBird(int species = 0)
    {
        // The species is set before the assets are loaded, because it decides which ones the bird
        // needs. The scene has the bird at once, but it stays away until it arrives at a perch.
        auto* bird = CreateObjectOf<Bird>(ClassIds::Bird);
        bird->SetSpecies(species);
        bird->LoadAssets();
        scene->AddObject(bird, true);
        return bird;
    }

    // The scene host with a perch list of the test's.
    class PerchingHost : public SceneHost
    {
    public:
        PerchList* GetPerchList() const override { return list; }
        // Answers yes without asking the scene, so wildlife acts as in a walkthrough even where a
        // test has not started one.
        bool IsWalkthroughRunning() const override { return true; }
        void DeleteObjectLater(Object& object) override { real->DeleteObjectLater(object); }
        void AddObjectLater(Object& object) override { real->AddObjectLater(object); }
        Object* GetTerrain() const override { return real->GetTerrain(); }
        bool AttachEffect(Effect& effect, Control* owner) override { return real->AttachEffect(effect, owner); }
        void RemoveEffectsOf(const Object& object) override { real->RemoveEffectsOf(object); }
        void GetSceneBounds(Box& out) const override { real->GetSceneBounds(out); }
        // May stay null, as in the tests that install the host without calling StartPerches.
        PerchList* list = nullptr;
        SceneHost* real = nullptr;
    };

    WalkerView view;
    ScopedInstall<CurrentViewSource> viewInstall;
    std::unique_ptr<PerchList> perches;
    PerchingHost perchHost;
    // Members are destroyed in reverse order, so the installation goes before the host it refers
    // to, and the host before the perch list.
    ScopedInstall<SceneHost> hostInstall;
};

} // namespace

// ---- Life cycle

TEST_F(WildlifeTest, TheWildlifeAmountAndTheTimeOfDayDecideWhatComesAndTheStopTakesEverything)
{
    SquarePond(300, 300, 200);
    struct Case
    {
        int32_t amount;
        int32_t timeOfDay;
        int birds;
        int butterflies;
        bool fish;
    };
    // At time of day 1 all three kinds come, more with a larger amount; at 5 only the fish do.
    // Amounts outside 0 to 3, such as -1 and 99, bring nothing and are not pulled to the nearest
    // valid one.
    const Case cases[] = {{0, 1, 0, 0, false},  {1, 1, 2, 2, true},  {2, 1, 8, 4, true}, {3, 1, 16, 6, true},
                          {0, 5, 0, 0, false},  {1, 5, 0, 0, true},  {2, 5, 0, 0, true}, {3, 5, 0, 0, true},
                          {-1, 1, 0, 0, false}, {99, 1, 0, 0, false}};
    for (const Case& c : cases) {
        settings->wildlifeAmount = c.amount;
        settings->SetTimeOfDay(c.timeOfDay);
        ASSERT_TRUE(scene->StartLiveview());
        EXPECT_EQ(Count(ClassIds::Bird), c.birds) << c.amount << " " << c.timeOfDay;
        EXPECT_EQ(Count(ClassIds::Butterfly), c.butterflies) << c.amount << " " << c.timeOfDay;
        EXPECT_EQ(Count(ClassIds::Fish) > 0, c.fish) << c.amount << " " << c.timeOfDay;
        EXPECT_LE(Count(ClassIds::Fish), 6);
        Run(0.5f);
        scene->StopLiveview();
        // The stop queues the deletions, so the actors can be counted as gone only after this.
        scene->CommitChanges(true);
        EXPECT_EQ(Count(ClassIds::Actor), 0) << c.amount << " " << c.timeOfDay;
    }
}

TEST_F(WildlifeTest, SavingDuringTheWalkthroughWritesNoActor)
{
    SquarePond(300, 300, 200);
    settings->wildlifeAmount = 3;
    settings->SetTimeOfDay(1);
    ASSERT_TRUE(scene->StartLiveview());
    ASSERT_GT(Count(ClassIds::Actor), 0);
    ByteSink sink;
    PropertyStream stream(&sink);
    // Writes the object list while the actors are still in it, so leaving them out is the work of
    // Save and not of the stop.
    scene->GetObjects().Save(stream);
    const std::string written(sink.bytes.begin(), sink.bytes.end());
    for (const char* name : {"=Bird", "=Butterfly", "=Fish", "=Actor"})
        EXPECT_EQ(written.find(std::string("[Class]") + name), std::string::npos) << name;
    // The pond's record shows that the list was really written; otherwise an empty output would
    // pass the checks above.
    EXPECT_NE(written.find("[Class]=Pond"), std::string::npos);
    scene->StopLiveview();
}

TEST_F(WildlifeTest, RecordsOfWildlifeOpenWithoutThemInBoundedTime)
{
    std::string text = "[SceneObjects]=0\n";
    const char* names[] = {"Bird", "Fish", "FishFood", "Butterfly", "Actor"};
    // Goes through the five names in turn, which makes 20,000 records of each.
    for (int i = 0; i < 100000; ++i)
        text += std::string("[Class]=") + names[i % 5] + "\nIndex=" + std::to_string(i) + "\nMagic=7\n";
    text += "FilterCount=0\n";
    MemoryDataStream data;
    data.SetData(text.data(), static_cast<uint32_t>(text.size()));
    PropertyStream stream(&data);
    SceneObjectList into;
    SceneObjectList::LoadTarget target;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Object*> made = into.Load(stream, target);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An entry may be null for a record that gave no object, and that counts as skipped.
    for (Object* object : made)
        EXPECT_FALSE(object && object->IsKindOf(ClassIds::Actor));
    EXPECT_EQ(into.GetCount(), 0);
    // Generous: the records are skipped, not made.
    EXPECT_LT(seconds, 5.0);
}

TEST_F(WildlifeTest, MissingModelsAndClipsGiveTheDefaultsAndNothingBreaks)
{
    // Done before the walkthrough starts, so no wildlife has loaded its model yet.
    std::filesystem::remove_all(folder->Path("data/wildlife"));
    SquarePond(300, 300, 200);
    settings->wildlifeAmount = 3;
    settings->SetTimeOfDay(1);
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_EQ(Count(ClassIds::Bird), 16);
    EXPECT_EQ(Count(ClassIds::Butterfly), 6);
    // A missing file still gives a model to work with, so the update and drawing code need not
    // expect null.
    for (Bird* bird : All<Bird>(ClassIds::Bird))
        ASSERT_NE(bird->GetModel(), nullptr);
    Run(2.0f);
    scene->StopLiveview();
    scene->CommitChanges(true);
    EXPECT_EQ(Count(ClassIds::Actor), 0);
}

TEST_F(WildlifeTest, TwoActorsOfOneModelAnimateApart)
{
    StartPerches();
    Bird* first = MakeBird(1);
    Bird* second = MakeBird(1);
    ASSERT_NE(first->GetModel(), nullptr);
    // Two birds of one species must have a model each. With a shared one, the second player's
    // update would overwrite the pose of the first.
    ASSERT_NE(first->GetModel(), second->GetModel());
    AnimationClip* preen = Resources::GetAnimation("data\\wildlife\\bird\\bird_idle0.isa");
    AnimationClip* flap = Resources::GetAnimation("data\\wildlife\\bird\\robin_fly.isa");
    first->GetPlayer()->Play(*preen, true, 0.0f);
    second->GetPlayer()->Play(*flap, true, 0.0f);
    // Both clips started at the same moment, so after 0.2 s the difference in the wings comes from
    // the clips and not from the time.
    FrameClock::SetRunningTime(FrameClock::GetRunningTime() + 0.2f);
    first->GetPlayer()->Update();
    second->GetPlayer()->Update();
    const Matrix a = first->GetModel()->FindNode("wing_l")->matrix;
    const Matrix b = second->GetModel()->FindNode("wing_l")->matrix;
    // Compares three entries that change as the wing turns. Shared nodes would give a sum of
    // exactly 0.
    EXPECT_GT(std::fabs(a._11 - b._11) + std::fabs(a._12 - b._12) + std::fabs(a._21 - b._21), 0.01f);
}

// ---- Birds and perches

TEST_F(WildlifeTest, WithoutPerchesNoBirdIsEverDrawn)
{
    PerchList& list = StartPerches();
    // An empty list has nothing to give and answers null.
    EXPECT_EQ(list.Claim(ObjectHandle(0, 1)), nullptr);
    std::vector<Bird*> birds;
    for (int i = 0; i < 4; ++i)
        birds.push_back(MakeBird(i % 3));
    // Adds up over 2400 steps and four birds, so a single frame with one bird out of its Away
    // state fails the test.
    int shown = 0;
    Run(120.0f, [&] {
        for (Bird* bird : birds)
            shown += bird->GetState() != Bird::kAway;
    });
    EXPECT_EQ(shown, 0);
}

TEST_F(WildlifeTest, APerchWhoseFourCorridorsAreBlockedIsNotOffered)
{
    PerchList& list = StartPerches();
    // Open ground: offered with every corridor free.
    Bird::AddPerch(Vec3(3000, 0, 3000));
    ASSERT_EQ(list.GetCount(), 1);
    // One bit stands for each of the four corridors, so 15 means that all of them are free.
    EXPECT_EQ(list.GetAt(0)->directions, 15u);
    // Under a roof 20 above the point: every ray at 30, 45 and 60 degrees meets it.
    auto* roof = Add<StandInDeck>("roof");
    // The roof reaches 600 to every side. Even the flattest ray, at 30 degrees, has risen 20 after
    // about 35 units and so meets the roof long before its edge.
    roof->bounds = Box(Vec3(1000 - 600, 20, 1000 - 600), Vec3(1000 + 600, 40, 1000 + 600));
    roof->BoundsChanged();
    scene->CommitChanges(true);
    Bird::AddPerch(Vec3(1000, 0, 1000));
    // Still 1: the perch on open ground from before, and none under the roof.
    EXPECT_EQ(list.GetCount(), 1);
    // Not finite, or far above the ground: not offered.
    Bird::AddPerch(Vec3(NAN, 0, 3000));
    Bird::AddPerch(Vec3(3000, std::numeric_limits<float>::infinity(), 3000));
    // Finite, but 40 above bare ground, where there is nothing to sit on.
    Bird::AddPerch(Vec3(3500, 40, 3500));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(WildlifeTest, ClaimedPerchesLieAtLeast48Apart)
{
    PerchList& list = StartPerches();
    for (int i = 0; i < 40; ++i) {
        Perch perch;
        // The perches stand at 0, 12, up to 468, so a claimed one rules out its three nearest
        // neighbours on each side, while the fourth, at exactly 48, is allowed.
        perch.position = Vec3(static_cast<float>(i) * 12.0f, 0, 0);
        perch.directions = 1;
        list.Add(perch);
    }
    std::vector<Perch*> claimed;
    // Forty birds ask, but at most ten perches 48 apart fit into 468 units, so many claims come
    // back null. The handles are just numbers here; no bird exists for them.
    for (int bird = 1; bird <= 40; ++bird)
        if (Perch* perch = list.Claim(ObjectHandle(bird, 1)))
            claimed.push_back(perch);
    ASSERT_GE(claimed.size(), 3u);
    for (Perch* a : claimed)
        for (Perch* b : claimed)
            if (a != b)
                EXPECT_GE((a->position - b->position).Length(), 48.0f);
    // A released perch is free again.
    PerchList::Release(claimed[0]->occupant, claimed[0]);
    // An empty occupant is what marks a perch as free.
    EXPECT_TRUE(claimed[0]->occupant.IsNull());
}

TEST_F(WildlifeTest, ABirdFadesInOverItsApproachAndOutOverItsDeparture)
{
    PerchList& list = StartPerches();
    Bird::AddPerch(Vec3(3000, 0, 3000));
    ASSERT_EQ(list.GetCount(), 1);
    Bird* bird = MakeBird(0);
    bird->StartArrival();
    ASSERT_EQ(bird->GetState(), Bird::kArriving);
    const float length = bird->GetPathLength();
    ASSERT_GT(length, 1000.0f);
    // The drawn size is the species' own scale times a factor that starts at a tenth, not at
    // nothing.
    EXPECT_NEAR(bird->GetDrawnScale(), 0.1f * Bird::kSpeciesScale[0], 1e-4f);
    bool checkedQuarter = false;
    // Each step sizes the bird by the distance flown before it.
    float d = bird->GetDistance();
    for (int i = 0; i < 1200 && bird->GetState() == Bird::kArriving; ++i) {
        Run(kStep);
        // The bird may land during the step, and the formula for the approach no longer holds
        // then.
        if (bird->GetState() != Bird::kArriving)
            break;
        // For a path of 1200 the growing part is 300 long: at 150 flown the factor is 0.5, while
        // at 15 it would be 0.05 and is held at 0.1.
        const float expected = d < length / 4.0f ? std::clamp(d / (length / 4.0f), 0.1f, 1.0f) : 1.0f;
        EXPECT_NEAR(bird->GetDrawnScale(), expected * Bird::kSpeciesScale[0], 1e-4f);
        // Makes sure the loop also went past the first quarter, where the bird has its full size.
        checkedQuarter = checkedQuarter || d > length / 4.0f;
        d = bird->GetDistance();
    }
    EXPECT_TRUE(checkedQuarter);
    ASSERT_TRUE(RunUntilPerched(*bird));
    EXPECT_NEAR(bird->GetDrawnScale(), Bird::kSpeciesScale[0], 1e-5f);
    // Away it goes; over the last quarter it shrinks to a tenth.
    view.eye = bird->GetPosition() + Vec3(10, 60, 0);
    Run(kStep);
    ASSERT_EQ(bird->GetState(), Bird::kDeparting);
    view.eye = Vec3(100000, 100000, 100000);
    float smallest = 1.0f;
    d = bird->GetDistance();
    for (int i = 0; i < 1200 && bird->GetState() == Bird::kDeparting; ++i) {
        Run(kStep);
        if (bird->GetState() == Bird::kDeparting) {
            const float total = bird->GetPathLength();
            // Over the last quarter the factor falls in a straight line: on a path of 1000 it is
            // 0.4 at 900. The distance is again the one from before the step.
            if (d > 0.75f * total)
                EXPECT_NEAR(bird->GetSizeFactor(), (total - d) / (total / 4.0f), 1e-3f);
            smallest = std::min(smallest, bird->GetSizeFactor());
            d = bird->GetDistance();
        }
    }
    EXPECT_LT(smallest, 0.2f);
    EXPECT_EQ(bird->GetState(), Bird::kAway);
    // The bird lets go of its perch when it leaves, so another one can claim it.
    EXPECT_EQ(bird->GetPerch(), nullptr);
}

TEST_F(WildlifeTest, AWalkerCloseByOrAThrownPelletMakesAPerchedBirdTakeOff)
{
    PerchList& list = StartPerches();
    Bird::AddPerch(Vec3(3000, 0, 3000));
    ASSERT_EQ(list.GetCount(), 1);
    struct Case
    {
        Vec3 eyeOffset;
        bool takesOff;
    };
    // Low eyes count only the horizontal distance; from 192 up the height counts too.
    const Case cases[] = {{Vec3(30, 100, 0), true},
                          {Vec3(40, 100, 0), false},
                          {Vec3(20, 180, 20), true},
                          {Vec3(10, 200, 10), false},
                          {Vec3(10, 20, 10), true}};
    for (const Case& c : cases) {
        Bird* bird = MakeBird(2);
        bird->StartArrival();
        ASSERT_TRUE(RunUntilPerched(*bird));
        view.eye = bird->GetPosition() + c.eyeOffset;
        Run(kStep);
        EXPECT_EQ(bird->GetState() == Bird::kDeparting, c.takesOff) << c.eyeOffset.x << " " << c.eyeOffset.y;
        view.eye = Vec3(100000, 100000, 100000);
        scene->DeleteObject(bird, true);
        // Deleting the bird directly skips its departure, so the single perch is freed by hand;
        // otherwise the next bird would have nowhere to land.
        list.GetAt(0)->occupant = ObjectHandle();
    }
    // A pellet's ray through the bird startles it.
    Bird* bird = MakeBird(2);
    bird->StartArrival();
    ASSERT_TRUE(RunUntilPerched(*bird));
    Vec3 hit;
    Object* object = nullptr;
    const Vec3 at = bird->GetBounds().Center();
    // The cast itself startles the bird, because it is made with the purpose of fish food. The
    // bird acts on it in its next update, which is why one step follows.
    ASSERT_TRUE(CastSceneRay(at + Vec3(0, 50, 0), at - Vec3(0, 50, 0), &hit, nullptr, &object, nullptr, nullptr,
                             RayQuery::kWater, 0, RayQuery::kPurposeFishFood, RayQuery::Filter()));
    EXPECT_EQ(object, bird);
    Run(kStep);
    EXPECT_EQ(bird->GetState(), Bird::kDeparting);
}

TEST_F(WildlifeTest, ALandingOnThePondRipplesItsWaterUntilTheTakeOff)
{
    Pond* pond = SquarePond(2000, 2000, 200);
    StartWalkthrough({pond});
    PerchList& list = StartPerches();
    Bird::AddPerch(Vec3(2000, pond->GetWaterLevel(), 2000));
    ASSERT_EQ(list.GetCount(), 1);
    // The perch stays on the water's surface instead of sinking to the floor of the basin.
    EXPECT_NEAR(list.GetAt(0)->position.y, pond->GetWaterLevel(), 1e-3f);
    Bird* bird = MakeBird(1);
    bird->StartArrival();
    ASSERT_TRUE(RunUntilPerched(*bird));
    EXPECT_EQ(CountEffects(ClassIds::WaterRippleEmitter), 1);
    // The bird keeps a handle to its ripple, which must resolve to an effect of the right class
    // while it sits.
    auto* ripple = dynamic_cast<WaterRippleEmitter*>(bird->GetRipple().Resolve());
    ASSERT_NE(ripple, nullptr);
    view.eye = bird->GetPosition() + Vec3(5, 50, 0);
    Run(kStep);
    EXPECT_EQ(bird->GetState(), Bird::kDeparting);
    // The ripple ends in the same step as the take-off, not when the bird is out of sight.
    EXPECT_EQ(CountEffects(ClassIds::WaterRippleEmitter), 0);
    EndWalkthrough({pond});
}

TEST_F(WildlifeTest, FountainAndBirdBathPartsForBirdsBecomePerches)
{
    PerchList& list = StartPerches();
    // Parts whose names start with fx_bird mark the places. The marker at (10, 5, -4) in a
    // fountain at (1000, 0, 1000) should give a perch at x 1010 and z 996.
    MakeModel("data\\fountain\\birds.ism",
              {{"basin", Solid(Vec3(-20, 0, -20), Vec3(20, 4, 20))}, {"fx_bird", Marker(Vec3(10, 5, -4))}});
    Fountain* fountain = AddFountain("data\\fountain\\birds.ism", Vec3(1000, 0, 1000));
    MakeModel("data\\accessory\\bath.ism",
              {{"bowl", Solid(Vec3(-10, 0, -10), Vec3(10, 30, 10))}, {"fx_bird1", Marker(Vec3(0, 31, 9))}});
    auto* bath = static_cast<Accessory*>(app.CreateObject(ClassIds::Accessory));
    bath->Init("data\\accessory\\bath.ism", Vec3(2500, 0, 2500), Vec3(), Vec3(), 0.0f, false, true);
    scene->AddObject(bath, true);
    Settle();
    fountain->BeginLiveview();
    bath->BeginLiveview();
    int atFountain = 0, atBath = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const Vec3 p = list.GetAt(i)->position;
        // Puts the perch's own height on both sides, so the distance is purely horizontal. The
        // comparison adds 1 when it holds.
        atFountain += (p - Vec3(1010, p.y, 996)).Length() < 1.0f;
        atBath += (p - Vec3(2500, p.y, 2509)).Length() < 1.0f;
    }
    EXPECT_GE(atFountain, 1);
    EXPECT_EQ(atBath, 1);
    // The two counts must make up the whole list, so no perch turned up in another place.
    EXPECT_EQ(atFountain + atBath, list.GetCount());
    fountain->EndLiveview();
    bath->EndLiveview();
}

// ---- Butterflies

TEST_F(WildlifeTest, AButterflyKeepsToItsBandAboveTheGroundAndTurnsWithoutMovingAtTheEdge)
{
    // An empty landscape: the area is the scene's box before the butterfly joins it, the terrain's with the compass
    // standing on the ground.
    Box sceneBox;
    // Measured before the butterfly is added, so that the butterfly itself can't change the box
    // its area is compared with.
    scene->GetBounds(sceneBox, true, true);
    auto* butterfly = CreateObjectOf<Butterfly>(ClassIds::Butterfly);
    // One whose start delay lasts a few steps.
    while (butterfly->GetStartDelay() < 0.2f) {
        ObjectTable::Get().DeleteObject(butterfly);
        butterfly = CreateObjectOf<Butterfly>(ClassIds::Butterfly);
    }
    butterfly->Init();
    scene->AddObject(butterfly, true);
    const Box terrainBox = scene->GetTerrain()->GetBounds();
    EXPECT_NEAR(butterfly->GetArea().min.x, sceneBox.min.x, 1e-3f);
    EXPECT_NEAR(butterfly->GetArea().max.z, sceneBox.max.z, 1e-3f);
    // The area reaches 72 above the scene's box, so there is room to fly also over an empty
    // landscape.
    EXPECT_NEAR(butterfly->GetArea().max.y, sceneBox.max.y + 72.0f, 1e-3f);
    // During the start delay it is not drawn but moves.
    ASSERT_GT(butterfly->GetStartDelay(), kStep);
    const Vec3 before = butterfly->GetPosition();
    Run(kStep);
    EXPECT_GT(butterfly->GetStartDelay(), 0.0f);
    EXPECT_GT((butterfly->GetPosition() - before).Length(), 0.0f);
    Run(1.0f);
    EXPECT_EQ(butterfly->GetStartDelay(), 0.0f);
    // Low: it climbs; high: it descends.
    const Vec3 middle = terrainBox.Center();
    const float ground = GroundHeightAt(Vec3(middle.x, 0, middle.z), 3);
    // Starts it sinking at 20 only 3 above the ground, so a positive vertical speed one step later
    // means that it really turned round. The second placement does the opposite at 100.
    butterfly->Place(Vec3(middle.x, ground + 3.0f, middle.z), 0.0f, 30.0f, -20.0f);
    Run(kStep);
    EXPECT_GT(butterfly->GetVerticalSpeed(), 0.0f);
    butterfly->Place(Vec3(middle.x, ground + 100.0f, middle.z), 0.0f, 30.0f, 20.0f);
    Run(kStep);
    EXPECT_LT(butterfly->GetVerticalSpeed(), 0.0f);
    // At the area's edge, heading out: it turns and stays where it is.
    const Vec3 edge(butterfly->GetArea().max.x - 0.5f, ground + 30.0f, middle.z);
    butterfly->Place(edge, kHalfPi, 30.0f, 0.0f);
    Run(kStep);
    EXPECT_EQ(butterfly->GetPosition().x, edge.x);
    EXPECT_NE(butterfly->GetHeading(), kHalfPi);
}

// ---- Fish

TEST_F(WildlifeTest, APondGetsFishByItsWidth)
{
    struct Case
    {
        float width;
        int most;
        float low;
        float high;
    };
    // A row holds the pond's width, the most fish and their smallest and largest scale. Width 100
    // lies a third of the way from 50 to 200, and so do its scales: 0.4 + 0.2 / 3 = 0.4667 and 0.6
    // + 0.4 / 3 = 0.7333.
    const Case cases[] = {{30, 0, 0, 0}, {50, 2, 0.4f, 0.6f}, {100, 4, 0.4667f, 0.7333f}, {200, 6, 0.6f, 1.0f}};
    float x = 500;
    for (const Case& c : cases) {
        Pond* pond = SquarePond(x, 1500, c.width, 36.0f);
        // The ponds stand 600 apart, so the widest, at 200, can't touch its neighbour.
        x += 600;
        StartWalkthrough({pond});
        PondWildlife life(*pond);
        life.PopulateFish(3);
        // The fish are queued when they are made and join the scene here.
        scene->CommitChanges(true);
        std::vector<Fish*> fish = life.GetFish();
        EXPECT_LE(static_cast<int>(fish.size()), c.most) << c.width;
        if (c.width >= 180)
            EXPECT_EQ(static_cast<int>(fish.size()), 6) << c.width;
        // (A 50-wide pond's basin is only a few terrain cells deep enough: it may hold none.)
        if (c.width >= 100)
            EXPECT_GE(fish.size(), 1u) << c.width;
        for (Fish* one : fish) {
            EXPECT_GE(one->GetScale(), c.low - 1e-3f) << c.width;
            EXPECT_LE(one->GetScale(), c.high + 1e-3f) << c.width;
            // Fish must start inside the outline and below the surface; a place that satisfies
            // just one of the two would be no water.
            EXPECT_TRUE(PointInPolygon(pond->GetOutline(), Vec2(one->GetPosition().x, one->GetPosition().z)));
            EXPECT_LT(one->GetPosition().y, pond->GetWaterLevel());
        }
        EndWalkthrough({pond});
    }
}

TEST_F(WildlifeTest, WaterShallowerThanAFishHoldsNone)
{
    Pond* pond = SquarePond(800, 800, 200, 12.0f);
    StartWalkthrough({pond});
    // The water stands 1 below the rim: the basin, 12 deep, holds 11; a fish is 5 high, so raise the floor.
    auto* floor = AddRegion({Vec3(700, 0, 700), Vec3(700, 0, 900), Vec3(900, 0, 900), Vec3(900, 0, 700)}, -10.0f);
    ASSERT_NE(floor, nullptr);
    Settle();
    PondWildlife life(*pond);
    life.PopulateFish(3);
    scene->CommitChanges(true);
    // No fish is the right answer here; the pond gives up instead of putting one where it doesn't
    // fit.
    EXPECT_TRUE(life.GetFish().empty());
    EndWalkthrough({pond});
}

TEST_F(WildlifeTest, AFishTriesAHundredPlacesAtMostAlsoInAPondOf65536Points)
{
    // Water too shallow for a fish in both ponds: every place a fish tries is refused. A try draws two random
    // numbers, so the draws a fish makes count its tries: the model's choice and a hundred tries, the same for a
    // four-point pond and for a 65,536-point one.
    Pond* square = SquarePond(600, 600, 200, 2.0f);
    Vec3List ring;
    for (int i = 0; i < 65536; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 65536.0f;
        // A ring of radius 100 around (2000, 2000), far enough from the square pond to keep the
        // basins apart.
        ring.Add(Vec3(2000.0f + 100.0f * std::cos(angle), 0.0f, 2000.0f + 100.0f * std::sin(angle)));
    }
    Pond* round = AddPond(ring, 2.0f);
    Settle();
    StartWalkthrough({square, round});
    RandomSeed = 1234u;
    RandomInt(0, 6);
    // Repeats the draws with the same seed to learn where the seed ends up. This relies on a draw
    // moving the seed alike whatever its range, so a draw added to Fish::Init has to be added here
    // too.
    for (int i = 0; i < 2 * Fish::kPlaceTries; ++i)
        RandomFloat(0.0f, 1.0f);
    const uint32_t hundredTries = RandomSeed;
    for (Pond* pond : {square, round}) {
        RandomSeed = 1234u;
        auto* fish = CreateObjectOf<Fish>(ClassIds::Fish);
        // Init reports the failure, and the fish was never added to the scene, so the test deletes
        // it itself.
        EXPECT_FALSE(fish->Init(*pond, 0)) << pond->GetOutline().Size();
        EXPECT_EQ(RandomSeed, hundredTries) << pond->GetOutline().Size();
        ObjectTable::Get().DeleteObject(fish);
    }
    EndWalkthrough({square, round});
}

TEST_F(WildlifeTest, AHungryFishTurnsToFoodOnTheSpotSwimsToItAndEatsUntilFull)
{
    Pond* pond = SquarePond(1500, 1500, 400, 36.0f);
    StartWalkthrough({pond});
    // The host is wanted for its answer that the walkthrough runs; the perch list stays null.
    InstallHost();
    auto* fish = CreateObjectOf<Fish>(ClassIds::Fish);
    ASSERT_TRUE(fish->Init(*pond, 0));
    scene->AddObject(fish, true);
    // Keeps the depth that Init chose and changes only the place in the pond.
    fish->SetPosition(Vec3(1500, fish->GetPosition().y, 1500));
    fish->SetHeading(0.0f); // facing +z
    // A pellet dropped just above the water lands and floats.
    auto drop = [&](const Vec3& at) {
        auto* pellet = CreateObjectOf<FishFood>(ClassIds::FishFood);
        pellet->Drop(Vec3(at.x, pond->GetWaterLevel() + 2.0f, at.z), Vec3(0, -30, 0));
        scene->AddObject(pellet, true);
        // Starting 2 above the water at 30 a second, the pellet lands in its second step, so ten
        // are plenty. The pellet is updated alone, and the fish stays where the test put it.
        for (int step = 0; step < 10 && pellet->IsFlying(); ++step)
            pellet->Update();
        EXPECT_FALSE(pellet->IsFlying());
        return pellet;
    };
    // The pond's own list (its fish are not this test's).
    pond->PrepareLiveview();
    auto* own = dynamic_cast<PondWildlife*>(pond->GetWildlife());
    ASSERT_NE(own, nullptr);
    scene->CommitChanges(true);
    // Food 40 to the fish's right (+x) and a little ahead: more than 15 degrees off, so it stops and turns.
    FrameClock::SetRunningTime(FrameClock::GetRunningTime() + 1.0f);
    // The direction to (+40, +10) is about 76 degrees from +z, far beyond the 15 degrees within
    // which a fish would swim straight on.
    drop(Vec3(1540, 0, 1510));
    ASSERT_TRUE(fish->SeekFood());
    EXPECT_EQ(fish->GetTargetSpeed(), 0.0f);
    EXPECT_TRUE(fish->IsSeeking());
    // The food lies to the side a growing heading turns to (+x).
    EXPECT_GT(fish->GetTargetHeading(), fish->GetHeading());
    // Once it faces the food it chases it and eats it within 9.
    bool ate = false;
    float hungerAfter = 1.0f;
    Run(40.0f, [&] {
        // Taken on the first frame of eating, before a later bite can lower it further. One bite
        // costs 0.1, so a full hunger of 1.0 comes down to about 0.9.
        if (fish->IsEating() && !ate)
            hungerAfter = fish->GetHunger();
        ate = ate || fish->IsEating();
    });
    EXPECT_TRUE(ate);
    EXPECT_NEAR(hungerAfter, 0.9f, 0.02f);
    // Eight bites in quick succession take a full fish to 0.2; then it seeks no more.
    fish->SetHunger(1.0f);
    for (int bite = 0; bite < 8; ++bite) {
        // Ends the eating by hand, so the next bite needn't wait. The pellet falls where the fish
        // is, so SeekFood eats it at once.
        fish->SetEating(false);
        drop(fish->GetPosition());
        ASSERT_TRUE(fish->SeekFood()) << bite;
        scene->CommitChanges(true);
    }
    EXPECT_NEAR(fish->GetHunger(), 0.2f, 1e-4f);
    fish->SetEating(false);
    drop(fish->GetPosition() + Vec3(20, 0, 0));
    // At 0.2 the fish is full: food 20 away no longer interests it.
    EXPECT_FALSE(fish->SeekFood());
    pond->EndLiveview();
    EndWalkthrough({pond});
}

TEST_F(WildlifeTest, PlantsInThePondNeverBlockAFishButADeckPostDoes)
{
    Pond* pond = SquarePond(1500, 1500, 400, 36.0f);
    StartWalkthrough({pond});
    auto* fish = CreateObjectOf<Fish>(ClassIds::Fish);
    ASSERT_TRUE(fish->Init(*pond, 0));
    scene->AddObject(fish, true);
    fish->SetPosition(Vec3(1500, fish->GetPosition().y, 1500));
    fish->SetHeading(0.0f);
    // The way is clear before anything is added, so a later hit can only come from the box.
    EXPECT_EQ(fish->Probe(0.0f), Fish::kNoHit);
    // A plant's box right ahead: passed through. A deck's: met.
    auto* reeds = Add<StandInPlant>("reeds");
    // The plant and the deck get the same box, 5 to 10 ahead of the fish, so only their class can
    // make the difference.
    reeds->bounds = Box(Vec3(1495, -100, 1505), Vec3(1505, 100, 1510));
    reeds->BoundsChanged();
    scene->CommitChanges(true);
    EXPECT_EQ(fish->Probe(0.0f), Fish::kNoHit);
    scene->DeleteObject(reeds, true);
    auto* post = Add<StandInDeck>("post");
    post->bounds = Box(Vec3(1495, -100, 1505), Vec3(1505, 100, 1510));
    post->BoundsChanged();
    scene->CommitChanges(true);
    EXPECT_LT(fish->Probe(0.0f), 10.0f);
    EndWalkthrough({pond});
}

TEST_F(WildlifeTest, AFishOutsideItsPondIsDeletedOnceAlsoWhenTheWalkthroughStopsInTheSameFrame)
{
    Pond* pond = SquarePond(1500, 1500, 200, 36.0f);
    settings->wildlifeAmount = 3;
    // At this time of day no birds or butterflies come, so the actors counted at the end are the
    // fish.
    settings->SetTimeOfDay(5);
    ASSERT_TRUE(scene->StartLiveview());
    std::vector<Fish*> fish = All<Fish>(ClassIds::Fish);
    ASSERT_FALSE(fish.empty());
    fish[0]->SetPosition(Vec3(5000, fish[0]->GetPosition().y, 5000));
    FrameClock::SetRunningTime(FrameClock::GetRunningTime() + 2.0f);
    // Updates this one fish, which finds itself outside and asks to be deleted. Nothing is
    // committed yet, so it is still there for the pond's step and for the stop.
    fish[0]->Update();
    // The pond's own step the same frame skips it, and the stop queues nothing twice.
    if (auto* life = dynamic_cast<PondWildlife*>(pond->GetWildlife()))
        life->Step();
    scene->StopLiveview();
    scene->CommitChanges(true);
    // A count of 0 after a single commit means that the stray fish went together with the others.
    EXPECT_EQ(Count(ClassIds::Actor), 0);
}

// ---- Food

TEST_F(WildlifeTest, APelletFliesBouncesAndGoesWhenSlow)
{
    StartPerches();
    const Vec3 throwVelocity(0, 48, 120);
    EXPECT_NEAR(throwVelocity.Length(), 129.2f, 0.05f);
    // Thrown straight up slowly: gone in its first step under 16.
    auto* pellet = CreateObjectOf<FishFood>(ClassIds::FishFood);
    // Gravity takes 96 * 0.05 = 4.8 off the 15, which leaves 10.2 and so less than the 16 below
    // which a pellet goes. IsEaten reports this as well as a fish's bite.
    pellet->Drop(Vec3(3000, 100, 3000), Vec3(0, 15, 0));
    scene->AddObject(pellet, true);
    Run(kStep);
    EXPECT_TRUE(pellet->IsEaten());
    // Dropped onto a deck: the bounce keeps a quarter of the reflected speed.
    AddStandIn<StandInDeck>(Vec3(2000, 0, 2000));
    scene->CommitChanges(true);
    auto* bouncing = CreateObjectOf<FishFood>(ClassIds::FishFood);
    // One step brings it to 104.8 and moves it 5.24, so it crosses the deck's top from 22. The
    // bounce leaves 26.2 upwards, which is above 16, and the pellet lives on.
    bouncing->Drop(Vec3(2000, 22, 2000), Vec3(0, -100, 0));
    scene->AddObject(bouncing, true);
    Run(kStep);
    ASSERT_FALSE(bouncing->IsEaten());
    EXPECT_NEAR(bouncing->GetVelocity().y, (100 + 96 * kStep) * 0.25f, 0.01f);
    EXPECT_NEAR(bouncing->GetPosition().y, 21.0f, 0.01f);
    // Outside the terrain's grid: gone.
    auto* away = CreateObjectOf<FishFood>(ClassIds::FishFood);
    // Flies fast enough not to go for being slow, so it goes because there is no terrain under it.
    away->Drop(Vec3(-100000, 50, 0), Vec3(0, 0, 200));
    scene->AddObject(away, true);
    Run(kStep);
    EXPECT_TRUE(away->IsEaten());
}

TEST_F(WildlifeTest, APelletOnThePondFloatsBobsAndGoesAfterTwoMinutesAndThe32ndMakesRoom)
{
    Pond* pond = SquarePond(1500, 1500, 300, 36.0f);
    StartWalkthrough({pond});
    pond->PrepareLiveview();
    auto* life = dynamic_cast<PondWildlife*>(pond->GetWildlife());
    ASSERT_NE(life, nullptr);
    scene->CommitChanges(true);
    std::vector<FishFood*> pellets;
    for (int i = 0; i < 32; ++i) {
        auto* pellet = CreateObjectOf<FishFood>(ClassIds::FishFood);
        // The pellets lie 3 apart from x 1450 to 1543, all well inside the pond, which reaches
        // from 1350 to 1650.
        pellet->Drop(Vec3(1450 + static_cast<float>(i) * 3, pond->GetWaterLevel() + 10, 1500), Vec3(0, -30, 0));
        scene->AddObject(pellet, true);
        pellets.push_back(pellet);
        // Moves the clock a little between throws, so that the pellets expire at different times
        // and the first is clearly the oldest.
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + 0.01f);
        for (int step = 0; step < 10 && pellet->IsFlying(); ++step)
            pellet->Update();
        ASSERT_FALSE(pellet->IsFlying()) << i;
        ASSERT_EQ(pellet->GetPond(), pond);
    }
    // The first thrown expires first: the 32nd removed it.
    EXPECT_TRUE(pellets[0]->IsEaten());
    // The 32nd pushes out the oldest, so the list stays at 31 and does not grow with further
    // throws.
    EXPECT_EQ(life->GetFoodHandles().size(), 31u);
    scene->CommitChanges(true);
    float lowest = 1e9f, highest = -1e9f;
    Run(10.0f, [&] {
        // Starts at 1: the first pellet was deleted by the commit above, and its pointer must not
        // be used any more.
        for (size_t i = 1; i < pellets.size(); ++i) {
            lowest = std::min(lowest, pellets[i]->GetPosition().y);
            highest = std::max(highest, pellets[i]->GetPosition().y);
        }
    });
    // A pellet rests 0.25 above the water and bobs by 1 either way, so it moves between 0.75 below
    // and 1.25 above the level.
    EXPECT_GE(lowest, pond->GetWaterLevel() + 0.25f - 1.0f - 1e-3f);
    EXPECT_LE(highest, pond->GetWaterLevel() + 0.25f + 1.0f + 1e-3f);
    // Together with the 10 s before, this makes 121 s, just past the two minutes. The pellet is
    // read before another commit could delete it.
    Run(111.0f);
    EXPECT_TRUE(pellets[1]->IsEaten());
    pond->EndLiveview();
    EndWalkthrough({pond});
}

TEST_F(WildlifeTest, PelletsFlyOnThroughAFountainsBasinWater)
{
    MakeModel("data\\fountain\\pool.ism", {{"basin", Solid(Vec3(-40, 0, -40), Vec3(40, 1, 40))},
                                           {"fx_pool", Solid(Vec3(-38, 3, -38), Vec3(38, 3.5f, 38))}});
    Fountain* fountain = AddFountain("data\\fountain\\pool.ism", Vec3(1000, 0, 1000));
    Settle();
    StartWalkthrough({fountain});
    auto* through = CreateObjectOf<FishFood>(ClassIds::FishFood);
    // In one step it speeds up to 64.8 and falls 3.24, from 6 to 2.76. That is below the pool's
    // water at 3 to 3.5 but still above the basin's floor at 1, so the floor can't be what it
    // meets.
    through->Drop(Vec3(1000, 6, 1000), Vec3(0, -60, 0));
    scene->AddObject(through, true);
    Run(kStep);
    EXPECT_FALSE(through->IsEaten());
    EXPECT_LT(through->GetPosition().y, 3.5f);
    EndWalkthrough({fountain});
}

TEST_F(WildlifeTest, APelletLandingInAStreamGoesAtItsWater)
{
    Stream* stream = AddStream(Vec3List{Vec3(2300, 0, 2400), Vec3(2700, 0, 2400)}, 48.0f);
    Settle();
    StartWalkthrough({stream});
    scene->CommitChanges(true);
    // Two pellets falling side by side, one onto the stream's water and one onto the bank beside it.
    auto* into = CreateObjectOf<FishFood>(ClassIds::FishFood);
    // At z 2410 the pellet is 10 from the stream's centre line, while the other, at 2460, is 60
    // away and misses the water.
    into->Drop(Vec3(2500, 20, 2410), Vec3(0, -100, 0));
    scene->AddObject(into, true);
    auto* beside = CreateObjectOf<FishFood>(ClassIds::FishFood);
    beside->Drop(Vec3(2500, 20, 2460), Vec3(0, -100, 0));
    scene->AddObject(beside, true);
    // Both are updated in the same pass of the loop, so they are at the same height when the first
    // one goes. That shows the water took it, and not the ground.
    for (int step = 0; step < 20 && !into->IsEaten(); ++step) {
        into->Update();
        beside->Update();
    }
    // The water took it: the one beside, at the same height, still flies.
    EXPECT_TRUE(into->IsEaten());
    EXPECT_FALSE(beside->IsEaten());
    EXPECT_TRUE(beside->IsFlying());
    EndWalkthrough({stream});
}
