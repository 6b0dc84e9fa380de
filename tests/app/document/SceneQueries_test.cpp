// The scene queries over a scene with a test terrain in its terrain slot: the ground height in every mode, the
// scene ray casts, the next priority of a band, the box of objects and the editable area; and the scene's ground
// host.

#include "app/document/SceneQueries.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

// The ground of the test terrain over its grid [0, 1000] x [0, 1000]: a slope along x; outside the grid the
// terrain's pick meets the plane y = 0, as the program's terrain does.
float SlopeHeight(float x, float z)
{
    if (x < 0.0f || x > 1000.0f || z < 0.0f || z > 1000.0f)
        return 0.0f;
    return 10.0f + 0.05f * x;
}

const Vec3 kSlopeNormal = Vec3(-0.05f, 1.0f, 0.0f).Normalized();

// A terrain of the test suite in the terrain row of the class table: it answers vertical probes with the slope's
// height and works its normal out only when the query asks for one (a zero normal otherwise).
class SlopeTerrain : public TestTerrain
{
public:
    explicit SlopeTerrain(const ObjectHandle& handle) : TestTerrain(handle) { name = "terrain"; }

    void HitTest(RayQuery& query) override
    {
        ++hitTests;
        if (!query.Accepts(this))
            return;
        const float height = SlopeHeight(query.start.x, query.start.z);
        const Vec3 point(query.start.x, height, query.start.z);
        const Vec3 normal = (query.flags & RayQuery::kWantNormal) ? kSlopeNormal : Vec3(0.0f, 0.0f, 0.0f);
        query.RecordHit(this, point, normal, (point - query.start).Length(), -1, 0);
    }

    static int hitTests;
};

int SlopeTerrain::hitTests = 0;

// A box standing on the ground: a wall, a patio, patio stairs or a pond's water, by its kind.
class Block : public TestObject
{
public:
    enum class Kind
    {
        Wall,
        Patio,
        PatioStairs,
        Water,
    };

    explicit Block(const ObjectHandle& handle) : TestObject(handle) {}

    static int Register() { return RegisterTestClass<Block>("SceneQueriesBlock", classId); }
    static inline int classId = 0;

    // Its kinds depend on the block's kind, so it writes its class test itself.
    int GetClassId() const override { return classId; }
    bool IsKindOf(int id) const override
    {
        if (kind == Kind::Patio && id == ClassIds::Patio)
            return true;
        if (kind == Kind::PatioStairs && id == ClassIds::PatioStairs)
            return true;
        if (kind == Kind::Water && id == ClassIds::Pond)
            return true;
        return id == classId || TestObject::IsKindOf(id);
    }
    void HitTest(RayQuery& query) override
    {
        if (kind != Kind::Water) {
            TestObject::HitTest(query);
            return;
        }
        // Water is hit only when the query asks for water, and is recorded as water.
        if (!query.Accepts(this) || !(query.flags & RayQuery::kWater))
            return;
        const Vec3 point(query.start.x, bounds.max.y, query.start.z);
        query.RecordHit(this, point, Vec3(0, 1, 0), (point - query.start).Length(), -1, 1);
    }

    Kind kind = Kind::Wall;
};

class SceneQueriesTest : public SceneFixture
{
protected:
    static void SetUpTestSuite()
    {
        SceneFixture::SetUpTestSuite();
        Block::Register();
    }
    void SetUp() override
    {
        SceneFixture::SetUp();
        SlopeTerrain::hitTests = 0;
    }
    void TearDown() override
    {
        ClassTable::Install("Terrain", nullptr);
        SceneFixture::TearDown();
    }

    // The scene's new document with the test terrain in its terrain slot.
    SlopeTerrain* WithTerrain()
    {
        ClassTable::Install("Terrain", CreateInstance<SlopeTerrain>);
        scene->Init(false);
        return static_cast<SlopeTerrain*>(scene->GetTerrain());
    }

    // A block from (x0, 0, z0) to (x1, height, z1), in the scene.
    Block* AddBlock(Block::Kind kind, float x0, float z0, float x1, float z1, float height, const std::string& name)
    {
        Block* block = Add<Block>(name);
        block->kind = kind;
        block->bounds = Box(Vec3(x0, 0.0f, z0), Vec3(x1, height, z1));
        return block;
    }
};

TEST_F(SceneQueriesTest, TheTestTerrainSitsInTheScenesTerrainSlot)
{
    SlopeTerrain* terrain = WithTerrain();
    ASSERT_NE(terrain, nullptr);
    EXPECT_TRUE(terrain->IsTerrain());
    EXPECT_TRUE(scene->HasObject(terrain));
    ASSERT_GT(ClassIds::Patio, 0);
    ASSERT_GT(ClassIds::PatioStairs, 0);
}

// Every mode at points over the bare slope, over a wall, over a patio, over patio stairs and outside the grid.
TEST_F(SceneQueriesTest, GroundHeightInEveryModeOverWallsPatiosAndTheSlope)
{
    SlopeTerrain* terrain = WithTerrain();
    ASSERT_NE(terrain, nullptr);
    Block* wall = AddBlock(Block::Kind::Wall, 100, 100, 200, 200, 300.0f, "wall");
    Block* patio = AddBlock(Block::Kind::Patio, 400, 100, 500, 200, 40.0f, "patio");
    Block* stairs = AddBlock(Block::Kind::PatioStairs, 600, 100, 700, 200, 50.0f, "stairs");

    struct Case
    {
        const char* where;
        Vec3 point;
        int mode;
        float height;
        bool hit;
        Object* object;
    };
    const Vec3 bare(50.0f, -7.0f, 50.0f);
    const Vec3 overWall(150.0f, 3.0f, 150.0f);
    const Vec3 overPatio(450.0f, 4.0f, 150.0f);
    const Vec3 overStairs(650.0f, 5.0f, 150.0f);
    const Vec3 outside(-300.0f, 6.0f, 2000.0f);
    const Case cases[] = {
        {"bare, mode 0", bare, 0, -7.0f, false, nullptr},
        {"bare, mode 1", bare, 1, SlopeHeight(50, 50), true, terrain},
        {"bare, mode 2", bare, 2, SlopeHeight(50, 50), true, terrain},
        {"bare, mode 3", bare, 3, SlopeHeight(50, 50), true, terrain},
        {"wall, mode 0", overWall, 0, 3.0f, false, nullptr},
        {"wall, mode 1", overWall, 1, SlopeHeight(150, 150), true, terrain},
        // The walkways pass through everything that is not a patio or patio stairs.
        {"wall, mode 2", overWall, 2, SlopeHeight(150, 150), true, terrain},
        {"wall, mode 3", overWall, 3, 300.0f, true, wall},
        {"patio, mode 1", overPatio, 1, SlopeHeight(450, 150), true, terrain},
        {"patio, mode 2", overPatio, 2, 40.0f, true, patio},
        {"patio, mode 3", overPatio, 3, 40.0f, true, patio},
        {"stairs, mode 1", overStairs, 1, SlopeHeight(650, 150), true, terrain},
        {"stairs, mode 2", overStairs, 2, 50.0f, true, stairs},
        {"stairs, mode 3", overStairs, 3, 50.0f, true, stairs},
        // The terrain's pick meets its plane outside the grid, so the probe hits there.
        {"outside, mode 1", outside, 1, 0.0f, true, terrain},
        {"outside, mode 3", outside, 3, 0.0f, true, terrain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        bool hit = !c.hit;
        Vec3 normal(9, 9, 9);
        Object* object = reinterpret_cast<Object*>(0x1);
        int32_t water = 5;
        const float height = GroundHeightAt(c.point, &hit, &normal, &object, nullptr, c.mode, &water, 0, 0, {});
        EXPECT_FLOAT_EQ(height, c.height);
        EXPECT_EQ(hit, c.hit);
        EXPECT_EQ(object, c.object);
        EXPECT_EQ(water, 0);
        if (c.object == terrain && SlopeHeight(c.point.x, c.point.z) != 0.0f) {
            // The normal is asked for, so the terrain works it out.
            EXPECT_NEAR(normal.x, kSlopeNormal.x, 1e-6f);
            EXPECT_NEAR(normal.y, kSlopeNormal.y, 1e-6f);
        } else if (c.object != terrain) {
            EXPECT_EQ(normal, Vec3(0, 1, 0));
        }
        // The two-argument form answers the same height.
        EXPECT_FLOAT_EQ(GroundHeightAt(c.point, c.mode), c.height);
    }
}

TEST_F(SceneQueriesTest, WithoutANormalAskedTheTerrainIsNotAskedForOne)
{
    WithTerrain();
    bool hit = false;
    Vec3 hitPoint;
    // Only the hit point: the query's normal flag stays clear, so the terrain records a zero normal.
    ASSERT_TRUE(CastSceneRay(Vec3(10, 1200, 10), Vec3(10, -1200, 10), &hitPoint, nullptr, nullptr, nullptr, nullptr, 0,
                             0, RayQuery::kPurposeGround, {}));
    EXPECT_FLOAT_EQ(hitPoint.y, SlopeHeight(10, 10));
    Vec3 normal;
    EXPECT_FLOAT_EQ(GroundHeightAt(Vec3(10, 0, 10), &hit, &normal, nullptr, nullptr, 1, nullptr, 0, 0, {}),
                    SlopeHeight(10, 10));
    EXPECT_TRUE(hit);
    EXPECT_NEAR(normal.x, kSlopeNormal.x, 1e-6f);
}

TEST_F(SceneQueriesTest, AFilterGivenToTheWalkwaysDecidesForEveryObjectButTheTerrain)
{
    SlopeTerrain* terrain = WithTerrain();
    Block* wall = AddBlock(Block::Kind::Wall, 100, 100, 200, 200, 300.0f, "wall");
    AddBlock(Block::Kind::Patio, 100, 300, 200, 400, 40.0f, "patio");
    const RayQuery::Filter wallsOnly = [wall](const RayQuery&, Control* object) { return object == wall; };
    Object* object = nullptr;
    bool hit = false;
    EXPECT_FLOAT_EQ(GroundHeightAt(Vec3(150, 0, 150), &hit, nullptr, &object, nullptr, 2, nullptr, 0, 0, wallsOnly),
                    300.0f);
    EXPECT_EQ(object, wall);
    // The filter refuses the patio, so the probe passes through it to the terrain.
    EXPECT_FLOAT_EQ(GroundHeightAt(Vec3(150, 0, 350), &hit, nullptr, &object, nullptr, 2, nullptr, 0, 0, wallsOnly),
                    SlopeHeight(150, 350));
    EXPECT_EQ(object, terrain);
    // A filter that refuses everything leaves the terrain.
    const RayQuery::Filter none = [](const RayQuery&, Control*) { return false; };
    EXPECT_FLOAT_EQ(GroundHeightAt(Vec3(150, 0, 150), &hit, nullptr, &object, nullptr, 2, nullptr, 0, 0, none),
                    SlopeHeight(150, 150));
    EXPECT_EQ(object, terrain);
    EXPECT_TRUE(hit);
}

TEST_F(SceneQueriesTest, ModeSevenAnswersThePointsHeightAndLeavesTheOutputsAlone)
{
    WithTerrain();
    for (int mode : {7, -1, 4, 1000}) {
        SCOPED_TRACE(mode);
        bool hit = true;
        Vec3 normal(9, 8, 7);
        auto* object = reinterpret_cast<Object*>(0x10);
        int32_t water = 3;
        EXPECT_FLOAT_EQ(GroundHeightAt(Vec3(50, 42.5f, 50), &hit, &normal, &object, nullptr, mode, &water, 0, 0, {}),
                        42.5f);
        EXPECT_FALSE(hit);
        EXPECT_EQ(normal, Vec3(9, 8, 7));
        EXPECT_EQ(object, reinterpret_cast<Object*>(0x10));
        EXPECT_EQ(water, 3);
    }
    EXPECT_EQ(SlopeTerrain::hitTests, 0) << "no probe is cast";
}

TEST_F(SceneQueriesTest, ModeOneAsksTheTerrainAloneAndWithoutATerrainMisses)
{
    WithTerrain();
    AddBlock(Block::Kind::Wall, 0, 0, 100, 100, 300.0f, "wall");
    TestObject::journal.clear();
    GroundHeightAt(Vec3(50, 0, 50), 1);
    EXPECT_EQ(SlopeTerrain::hitTests, 1);
    for (const std::string& entry : TestObject::journal)
        EXPECT_NE(entry, "wall:HitTest") << "mode 1 tests the terrain alone";

    // A new scene without a terrain class: no terrain, no hit, neutral outputs.
    ClassTable::Install("Terrain", nullptr);
    scene->Clear();
    scene->Init(false);
    ASSERT_EQ(scene->GetTerrain(), nullptr);
    bool hit = true;
    Vec3 normal(1, 2, 3);
    Object* object = reinterpret_cast<Object*>(0x10);
    int32_t water = 4;
    EXPECT_EQ(GroundHeightAt(Vec3(50, 9, 50), &hit, &normal, &object, nullptr, 1, &water, 0, 0, {}), 0.0f);
    EXPECT_FALSE(hit);
    EXPECT_EQ(normal, Vec3(0, 1, 0));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(water, 0);
    // Modes 2 and 3 over nothing at all: 0, no hit.
    for (int mode : {2, 3}) {
        hit = true;
        EXPECT_EQ(GroundHeightAt(Vec3(500, 9, 500), &hit, &normal, &object, nullptr, mode, &water, 0, 0, {}), 0.0f);
        EXPECT_FALSE(hit);
        EXPECT_EQ(normal, Vec3(0, 1, 0));
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(SceneQueriesTest, RaysPassTheIgnoredObjectAndTheClearedFlags)
{
    SlopeTerrain* terrain = WithTerrain();
    Block* wall = AddBlock(Block::Kind::Wall, 100, 100, 200, 200, 300.0f, "wall");
    Object* object = nullptr;
    Vec3 point;
    const Vec3 top(150, 1200, 150);
    const Vec3 bottom(150, -1200, 150);
    ASSERT_TRUE(CastSceneRay(top, bottom, &point, nullptr, &object, nullptr, nullptr, 0, 0, 0, {}));
    EXPECT_EQ(object, wall);
    // The object being placed never takes part.
    ASSERT_TRUE(CastSceneRay(top, bottom, &point, nullptr, &object, wall, nullptr, 0, 0, 0, {}));
    EXPECT_EQ(object, terrain);
    // Clearing the objects' flag leaves the terrain; clearing the terrain's too leaves nothing.
    ASSERT_TRUE(CastSceneRay(top, bottom, &point, nullptr, &object, nullptr, nullptr, 0, RayQuery::kObjects, 0, {}));
    EXPECT_EQ(object, terrain);
    Vec3 normal(5, 5, 5);
    EXPECT_FALSE(CastSceneRay(top, bottom, &point, &normal, &object, nullptr, nullptr, 0,
                              RayQuery::kObjects | RayQuery::kTerrain, 0, {}));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(point, Vec3(0, 0, 0));
    EXPECT_EQ(normal, Vec3(0, 1, 0));
    // A segment that ends above everything misses.
    EXPECT_FALSE(CastSceneRay(top, Vec3(150, 500, 150), &point, nullptr, &object, nullptr, nullptr, 0, 0, 0, {}));
}

TEST_F(SceneQueriesTest, WaterIsHitOnlyWhenAskedForAndReportsItsFlag)
{
    SlopeTerrain* terrain = WithTerrain();
    Block* pond = AddBlock(Block::Kind::Water, 100, 100, 200, 200, 80.0f, "pond");
    Object* object = nullptr;
    int32_t water = 7;
    bool hit = false;
    EXPECT_FLOAT_EQ(GroundHeightAt(Vec3(150, 0, 150), &hit, nullptr, &object, nullptr, 3, &water, 0, 0, {}),
                    SlopeHeight(150, 150));
    EXPECT_EQ(object, terrain);
    EXPECT_EQ(water, 0);
    EXPECT_FLOAT_EQ(
        GroundHeightAt(Vec3(150, 0, 150), &hit, nullptr, &object, nullptr, 3, &water, RayQuery::kWater, 0, {}), 80.0f);
    EXPECT_EQ(object, pond);
    EXPECT_EQ(water, 1);
}

TEST_F(SceneQueriesTest, NextPriorityFollowsTheLastObjectOfTheBand)
{
    constexpr uint32_t band = 0x05000000u;
    TestObject* a = Add("a");
    TestObject* b = Add("b");
    TestObject* other = Add("other");
    a->updatePriority = band + 5;
    b->updatePriority = band + 9;
    other->updatePriority = band + 0x01000000u + 50; // the next band
    a->renderPriority = band + 2;
    b->renderPriority = band + 0x30;
    other->renderPriority = band - 1; // the band below
    EXPECT_EQ(NextUpdatePriority(band), band + 10);
    EXPECT_EQ(NextRenderPriority(band), band + 0x31);
    // An empty band starts after its key.
    EXPECT_EQ(NextUpdatePriority(0x0A000000u), 0x0A000001u);
    EXPECT_EQ(NextRenderPriority(0x0A000000u), 0x0A000001u);
    // A band used to its last key stays inside the band.
    b->updatePriority = band | 0x00FFFFFFu;
    EXPECT_EQ(NextUpdatePriority(band), band | 0x00FFFFFFu);
    b->updatePriority = band | 0x00FFFFFEu;
    EXPECT_EQ(NextUpdatePriority(band), band | 0x00FFFFFFu);
    // The top band too, without wrapping to 0.
    b->updatePriority = 0xFFFFFFFFu;
    EXPECT_EQ(NextUpdatePriority(0xFF000000u), 0xFFFFFFFFu);
}

TEST_F(SceneQueriesTest, BoundsOfObjectsIsTheUnionOfTheirBoxes)
{
    TestObject* a = Make("a");
    TestObject* b = Make("b");
    a->bounds = Box(Vec3(-1, 2, 3), Vec3(4, 5, 6));
    b->bounds = Box(Vec3(0, -10, 5), Vec3(2, 1, 20));
    Box box(Vec3(1, 1, 1), Vec3(2, 2, 2));
    BoundsOfObjects(box, {a, nullptr, b});
    EXPECT_EQ(box, Box(Vec3(-1, -10, 3), Vec3(4, 5, 20)));
    BoundsOfObjects(box, {});
    EXPECT_EQ(box, Box());
    EXPECT_TRUE(box.IsEmpty());
}

TEST_F(SceneQueriesTest, PositionsAreClampedToTheEditableArea)
{
    struct Case
    {
        Vec3 in;
        Vec3 out;
    };
    const Case cases[] = {
        {Vec3(8000, 12, -2000), Vec3(7440, 12, -1488)},
        {Vec3(-5000, -3, 9000), Vec3(-1488, -3, 7440)},
        {Vec3(7440, 0, -1488), Vec3(7440, 0, -1488)},
        {Vec3(100, 5000, 200), Vec3(100, 5000, 200)},
    };
    for (const Case& c : cases) {
        Vec3 p = c.in;
        ClampToTerrainBounds(p);
        EXPECT_EQ(p, c.out);
    }
}

TEST_F(SceneQueriesTest, TheScenesGroundHostAnswersTheGroundHeight)
{
    WithTerrain();
    AddBlock(Block::Kind::Wall, 100, 100, 200, 200, 300.0f, "wall");
    SceneGroundHeightHost host;
    ScopedInstall<GroundHeightHost> install(&host);
    GroundHeightHost& ground = GroundHeightHost::Get();
    EXPECT_FLOAT_EQ(ground.GroundHeight(Vec3(150, 1, 150), GroundHeightHost::kKeepHeight), 1.0f);
    EXPECT_FLOAT_EQ(ground.GroundHeight(Vec3(150, 1, 150), GroundHeightHost::kTerrain), SlopeHeight(150, 150));
    EXPECT_FLOAT_EQ(ground.GroundHeight(Vec3(150, 1, 150), GroundHeightHost::kWalkways), SlopeHeight(150, 150));
    EXPECT_FLOAT_EQ(ground.GroundHeight(Vec3(150, 1, 150), GroundHeightHost::kEverything), 300.0f);
}

// A scene of a few hundred blocks whose pick stays inside their box: every ground probe in modes 1 to 3 and every
// slanted ray answers alike whether the scene's pick passes over the blocks a ray misses or asks them all, also
// after blocks moved and told the scene so.
TEST_F(SceneQueriesTest, ProbesAnswerAlikeWithAndWithoutThePickIndex)
{
    SlopeTerrain* terrain = WithTerrain();
    ASSERT_NE(terrain, nullptr);
    std::mt19937 random(1143);
    std::uniform_int_distribution<int> kindOf(0, 9);
    std::uniform_int_distribution<int> cellOf(0, 19);
    std::uniform_int_distribution<int> sizeOf(5, 80);
    std::uniform_int_distribution<int> heightOf(0, 60);
    auto placeRandomly = [&](Block* block) {
        const float x = static_cast<float>(cellOf(random) * 50);
        const float z = static_cast<float>(cellOf(random) * 50);
        block->bounds = Box(Vec3(x, static_cast<float>(heightOf(random) - 20), z),
                            Vec3(x + static_cast<float>(sizeOf(random)), static_cast<float>(heightOf(random) + 45),
                                 z + static_cast<float>(sizeOf(random))));
    };
    std::vector<Block*> blocks;
    for (int i = 0; i < 300; ++i) {
        const int kind = kindOf(random);
        Block* block = Add<Block>("block" + std::to_string(i));
        block->kind = kind < 5   ? Block::Kind::Wall
                      : kind < 7 ? Block::Kind::Patio
                      : kind < 9 ? Block::Kind::PatioStairs
                                 : Block::Kind::Water;
        placeRandomly(block);
        blocks.push_back(block);
    }

    struct Answer
    {
        float height;
        bool hit;
        Vec3 normal;
        Object* object;
        int32_t water;
        bool operator==(const Answer& o) const
        {
            return std::memcmp(&height, &o.height, sizeof height) == 0 && hit == o.hit && normal == o.normal &&
                   object == o.object && water == o.water;
        }
    };
    auto probeAll = [&](uint32_t seed, size_t& asked) {
        std::mt19937 rays(seed);
        std::uniform_real_distribution<float> coordinate(-100.0f, 1100.0f);
        std::uniform_int_distribution<int> lattice(-2, 22);
        std::uniform_int_distribution<int> choice(0, 99);
        std::vector<Answer> answers;
        const size_t before = TestObject::journal.size();
        for (int i = 0; i < 600; ++i) {
            const int kind = choice(rays);
            Vec3 point(coordinate(rays), 0.0f, coordinate(rays));
            if (kind < 30) // on the blocks' edges
                point = Vec3(static_cast<float>(lattice(rays) * 50), 0.0f, static_cast<float>(lattice(rays) * 50));
            Answer answer{};
            if (kind >= 85) {
                // A slanted ray, as the pick under the mouse casts it.
                const Vec3 end(coordinate(rays), -30.0f, coordinate(rays));
                Vec3 hitPoint;
                answer.hit = CastSceneRay(point + Vec3(0, 400, 0), end, &hitPoint, &answer.normal, &answer.object,
                                          nullptr, &answer.water, 0, 0, RayQuery::kPurposeSelection, {});
                answer.height = hitPoint.y;
            } else {
                const int mode = 1 + kind % 3;
                const uint32_t extra = kind % 4 == 0 ? RayQuery::kWater : 0u;
                Control* ignore = kind % 5 == 0 ? blocks[static_cast<size_t>(kind) % blocks.size()] : nullptr;
                answer.height = GroundHeightAt(point, &answer.hit, &answer.normal, &answer.object, ignore, mode,
                                               &answer.water, extra, 0, {});
            }
            answers.push_back(answer);
        }
        asked += TestObject::journal.size() - before;
        return answers;
    };
    auto setBounded = [&](bool bounded) {
        for (Block* block : blocks)
            block->pickBounded = bounded && block->kind != Block::Kind::Water; // water answers beyond its box
        Object::BoundsChanged();
    };

    setBounded(true);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        size_t askedIndexed = 0;
        size_t askedEvery = 0;
        const std::vector<Answer> indexed = probeAll(static_cast<uint32_t>(round), askedIndexed);
        setBounded(false);
        const std::vector<Answer> every = probeAll(static_cast<uint32_t>(round), askedEvery);
        ASSERT_EQ(indexed.size(), every.size());
        for (size_t i = 0; i < indexed.size(); ++i)
            EXPECT_TRUE(indexed[i] == every[i]) << "ray " << i;
        EXPECT_LT(askedIndexed * 3, askedEvery);
        // Some blocks move and only the scene hears of it (no box change is told otherwise).
        setBounded(true);
        probeAll(99, askedIndexed); // the index is built over the boxes as they are now
        for (size_t i = 0; i < blocks.size(); i += 7) {
            placeRandomly(blocks[i]);
            scene->NotifyChanged(blocks[i]);
        }
    }
}

} // namespace
