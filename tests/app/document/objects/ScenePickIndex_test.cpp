// The grid under the scene object list's pick: on random scenes changed between rounds (objects moved, added,
// removed, deleted, re-sorted, hidden, selected and deselected, some of them picked beyond their box while selected)
// every pick gives what asking every object gives, down to the order of the recorded hits; a probe asks only the
// objects under it; the base's operations tell a box change.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/ScenePickIndex.h"
#include "app/document/objects/SceneObjectList.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Matrix.h"
#include "tests/app/document/objects/TestObjects.h"

namespace {

// One recorded hit as the query's notification saw it.
struct Recorded
{
    const Control* object;
    float distance;
    int32_t part;
    bool operator==(const Recorded&) const = default;
};

// What a pick left in the query, and every hit recorded on the way.
struct PickResult
{
    const Control* object = nullptr;
    float distance = 0.0f;
    Vec3 point;
    Vec3 normal;
    int32_t part = 0;
    int32_t data = 0;
    std::vector<Recorded> recorded;
    size_t asked = 0;
};

class ScenePickIndexTest : public ObjectFixture
{
protected:
    struct Ray
    {
        Vec3 start;
        Vec3 end;
        uint32_t flags;
        Control* exclude;
        bool filtered;
    };

    // Runs the ray through the list's Pick or through its pass over every object.
    PickResult Run(const Ray& ray, bool indexed, int purpose = RayQuery::kPurposeGround)
    {
        PickResult result;
        RayQuery::Filter filter;
        if (ray.filtered) {
            // Objects whose name ends in an even digit.
            filter = [](const RayQuery&, Control* object) {
                const std::string& name = static_cast<TestObject*>(object)->name;
                return !name.empty() && (name.back() - '0') % 2 == 0;
            };
        }
        RayQuery query(
            ray.start, ray.end, ray.flags, filter,
            [&result](RayQuery& q) {
                result.recorded.push_back(Recorded{q.hitObject, q.hitDistance, q.hitPart});
            },
            ray.exclude, purpose);
        const size_t before = TestObject::journal.size();
        if (indexed)
            list.Pick(query);
        else
            list.PickEveryObject(query);
        result.asked = TestObject::journal.size() - before;
        result.object = query.hitObject;
        result.distance = query.hitDistance;
        result.point = query.hitPoint;
        result.normal = query.hitNormal;
        result.part = query.hitPart;
        result.data = query.hitData;
        return result;
    }

    static void ExpectSame(const PickResult& indexed, const PickResult& every, const std::string& what)
    {
        EXPECT_EQ(indexed.object, every.object) << what;
        // Bit for bit: the same objects asked in the same order make the same arithmetic.
        EXPECT_EQ(std::memcmp(&indexed.distance, &every.distance, sizeof(float)), 0) << what;
        EXPECT_EQ(indexed.point, every.point) << what;
        EXPECT_EQ(indexed.normal, every.normal) << what;
        EXPECT_EQ(indexed.part, every.part) << what;
        EXPECT_EQ(indexed.data, every.data) << what;
        EXPECT_EQ(indexed.recorded, every.recorded) << what;
    }

    // Probes straight down in rows a little apart, as over a stream's water, each as the pass over every object
    // answers it; halfway through, change() may move an object.
    template <class Change>
    void ExpectRowsOfProbesAsEveryObject(std::mt19937& random, Change change)
    {
        std::uniform_real_distribution<float> real(-60.0f, 60.0f);
        std::uniform_int_distribution<int> percent(0, 99);
        const float steps[] = {0.25f, 1.0f, 2.5f, 7.0f};
        const float step = steps[percent(random) % 4];
        const bool onLattice = percent(random) < 50;
        const Vec3 origin = onLattice ? Vec3(std::round(real(random)), 0.0f, std::round(real(random)))
                                      : Vec3(real(random), 0.0f, real(random));
        for (int row = 0; row < 8; ++row) {
            if (row == 4)
                change();
            for (int column = 0; column < 8; ++column) {
                Ray ray;
                const float x = origin.x + step * static_cast<float>(column);
                const float z = origin.z + step * static_cast<float>(row);
                ray.start = Vec3(x, 1200.0f, z);
                ray.end = Vec3(x, -1200.0f, z);
                ray.flags = RayQuery::kObjects | RayQuery::kTerrain;
                if (percent(random) < 10)
                    ray.flags |= RayQuery::kFirstHit;
                ray.exclude = nullptr;
                ray.filtered = false;
                const PickResult indexed = Run(ray, true);
                const PickResult every = Run(ray, false);
                ExpectSame(indexed, every, "probe " + std::to_string(row) + ", " + std::to_string(column));
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }

    TestObject* AddObject(const std::string& name, const Box& box, bool bounded, uint32_t priority, bool group = false)
    {
        TestObject* object = group ? Make<TestGroup>(name) : Make(name);
        object->bounds = box;
        object->pickBounded = bounded;
        object->updatePriority = priority;
        list.Add(object);
        objects.push_back(object);
        return object;
    }

    SceneObjectList list;
    std::vector<TestObject*> objects;
};

// A box on a coarse lattice, so that boxes share faces, edges and corners with each other and with the rays.
Box RandomBox(std::mt19937& random)
{
    std::uniform_int_distribution<int> coordinate(-40, 40);
    std::uniform_int_distribution<int> size(0, 8);
    std::uniform_int_distribution<int> height(-5, 10);
    std::uniform_int_distribution<int> kind(0, 29);
    const int k = kind(random);
    if (k == 0) // a large one, beyond the grid's cells
        return Box(Vec3(-60.0f, -2.0f, -60.0f), Vec3(60.0f, 1.0f, 55.0f));
    const Vec3 min(static_cast<float>(coordinate(random)), static_cast<float>(height(random)),
                   static_cast<float>(coordinate(random)));
    Vec3 extent(static_cast<float>(size(random)), static_cast<float>(size(random)), static_cast<float>(size(random)));
    if (k == 1) // flat
        extent.y = 0.0f;
    if (k == 2) // a sliver off the lattice
        return Box(min + Vec3(0.25f, 0.1f, 0.3f), min + Vec3(0.2500001f, 3.0f, 0.3000001f));
    return Box(min, min + extent);
}

Vec3 RandomPoint(std::mt19937& random, bool onLattice)
{
    std::uniform_real_distribution<float> real(-70.0f, 70.0f);
    std::uniform_int_distribution<int> lattice(-45, 45);
    if (onLattice)
        return Vec3(static_cast<float>(lattice(random)), static_cast<float>(lattice(random) / 3),
                    static_cast<float>(lattice(random)));
    return Vec3(real(random), real(random) * 0.3f, real(random));
}

TEST_F(ScenePickIndexTest, PicksAgreeWithAskingEveryObjectOnChangingRandomScenes)
{
    std::mt19937 random(19);
    size_t askedIndexed = 0;
    size_t askedEvery = 0;
    int picks = 0;
    for (int scene = 0; scene < 12; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        list.Clear();
        for (TestObject* object : objects)
            table.DeleteObject(object);
        objects.clear();
        int serial = 0;
        auto name = [&serial](const char* kind) { return std::string(kind) + std::to_string(serial++); };
        std::uniform_int_distribution<int> priorityOf(0, 3);
        std::uniform_int_distribution<int> percent(0, 99);
        auto addRandom = [&] {
            const int kind = percent(random);
            TestObject* object = AddObject(name("o"), RandomBox(random), kind >= 15,
                                           static_cast<uint32_t>(priorityOf(random)), kind % 4 == 0);
            if (kind < 5) {
                // Reaches beyond its box, as the terrain does.
                object->hitsPlane = true;
                object->planeHeight = static_cast<float>(percent(random) % 7) - 3.0f;
            }
            if (kind >= 95 && !objects.empty()) // the same box as another object: equal distances
                object->bounds = objects[static_cast<size_t>(percent(random)) % objects.size()]->bounds;
            if (kind >= 15 && kind < 20) // bounds far beyond what its pick meets, as a wall's take in its cut
                object->reach = Box(object->bounds.min - Vec3(30, 0, 30), object->bounds.max + Vec3(30, 0, 30));
            // Picked beyond its box while selected, as a selected model is by its screen rectangle.
            object->rectPickWhenSelected = percent(random) < 30;
        };
        // Selections change as a user's clicks change them: by the objects' own SetSelected, nothing else told.
        auto reselect = [&](int share) {
            for (TestObject* object : objects)
                if (percent(random) < share)
                    object->SetSelected(!object->IsSelected());
        };
        const int count = 20 + scene * 30;
        for (int i = 0; i < count; ++i)
            addRandom();

        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // Changes between rounds: moves told as box changes, additions, removals (some deleted), new
            // priorities re-sorted, a class hidden.
            if (round > 0) {
                for (TestObject* object : objects) {
                    if (percent(random) < 20) {
                        object->bounds = RandomBox(random);
                        Object::BoundsChanged();
                    }
                }
                for (int i = 0; i < 10; ++i)
                    addRandom();
                for (int i = 0; i < 8 && !objects.empty(); ++i) {
                    const size_t at = static_cast<size_t>(percent(random)) % objects.size();
                    TestObject* object = objects[at];
                    objects.erase(objects.begin() + static_cast<long>(at));
                    list.Remove(object);
                    if (i % 2 == 0)
                        table.DeleteObject(object);
                    else {
                        list.Add(object); // back in, in front of its equals
                        objects.push_back(object);
                    }
                }
                if (round % 2 == 0) {
                    for (TestObject* object : objects)
                        object->updatePriority = static_cast<uint32_t>(priorityOf(random));
                    list.SortByUpdatePriority();
                }
                list.SetClassHidden(TestGroup::classId, round == 3);
            }
            reselect(20);
            for (int r = 0; r < 150; ++r) {
                if (r % 30 == 29)
                    reselect(5);
                Ray ray;
                const int kind = percent(random);
                if (kind < 40) {
                    // A ground probe, often straight down a lattice line (boxes' faces and edges).
                    const Vec3 p = RandomPoint(random, kind < 20);
                    ray.start = Vec3(p.x, 1200.0f, p.z);
                    ray.end = Vec3(p.x, -1200.0f, p.z);
                } else if (kind < 55) {
                    // Along a lattice plane.
                    ray.start = RandomPoint(random, true);
                    ray.end = RandomPoint(random, true);
                    ray.end.x = ray.start.x;
                } else if (kind < 60) {
                    ray.start = RandomPoint(random, true);
                    ray.end = ray.start;
                } else if (kind < 62) {
                    ray.start = Vec3(std::numeric_limits<float>::quiet_NaN(), 5.0f, 0.0f);
                    ray.end = Vec3(0.0f, -5.0f, 0.0f);
                } else {
                    ray.start = RandomPoint(random, kind < 80);
                    ray.end = RandomPoint(random, false) * 3.0f;
                }
                ray.flags = RayQuery::kObjects | RayQuery::kTerrain;
                if (percent(random) < 25)
                    ray.flags |= RayQuery::kFirstHit;
                ray.exclude = percent(random) < 10 && !objects.empty()
                                  ? objects[static_cast<size_t>(percent(random)) % objects.size()]
                                  : nullptr;
                ray.filtered = percent(random) < 20;

                const PickResult indexed = Run(ray, true);
                const PickResult every = Run(ray, false);
                ExpectSame(indexed, every, "ray " + std::to_string(r));
                askedIndexed += indexed.asked;
                askedEvery += every.asked;
                ++picks;
                if (::testing::Test::HasFailure())
                    return;
            }
            ExpectRowsOfProbesAsEveryObject(random, [&] {
                if (!objects.empty()) {
                    objects[static_cast<size_t>(percent(random)) % objects.size()]->bounds = RandomBox(random);
                    Object::BoundsChanged();
                }
            });
            if (::testing::Test::HasFailure())
                return;
        }
    }
    // The grid did the work: fewer than half the objects the plain pass asked were asked.
    EXPECT_LT(askedIndexed * 2, askedEvery) << picks << " picks";
}

// The same with boxes told changed by their own objects (which move their entries instead of building the grid
// again, as a rebuild of a whole landscape's objects does between its ground probes), objects bounded in x and z
// only (ground areas, which a probe from above meets over their box at any height), and objects that come to be
// bounded or cease to be.
TEST_F(ScenePickIndexTest, PicksAgreeWithAskingEveryObjectWhileObjectsTellTheirOwnBoxChanges)
{
    std::mt19937 random(23);
    std::uniform_int_distribution<int> percent(0, 99);
    size_t askedIndexed = 0;
    size_t askedEvery = 0;
    for (int scene = 0; scene < 6; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        list.Clear();
        for (TestObject* object : objects)
            table.DeleteObject(object);
        objects.clear();
        int serial = 0;
        const auto kindOf = [&](TestObject* object) {
            const int kind = percent(random);
            object->pickBounded = kind < 45;
            object->pickInPlan = kind >= 45 && kind < 85;
            object->hitsPlane = object->pickInPlan || kind >= 95;
            object->planeHeight = static_cast<float>(percent(random) % 7) - 3.0f;
        };
        for (int i = 0; i < 40 + 60 * scene; ++i) {
            TestObject* object = AddObject("o" + std::to_string(serial++), RandomBox(random), false,
                                           static_cast<uint32_t>(percent(random) % 3));
            kindOf(object);
        }
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            if (round > 0) {
                // Boxes moved and kinds changed, each told by its object; now and then an object added or removed.
                for (TestObject* object : objects) {
                    const int change = percent(random);
                    if (change < 25)
                        object->bounds = RandomBox(random);
                    else if (change < 30)
                        kindOf(object);
                    else
                        continue;
                    object->NoteBoundsChanged();
                }
                if (round % 3 == 0) {
                    TestObject* object = AddObject("o" + std::to_string(serial++), RandomBox(random), false, 1);
                    kindOf(object);
                }
            }
            for (int r = 0; r < 120; ++r) {
                Ray ray;
                const int kind = percent(random);
                if (kind < 60) {
                    const Vec3 p = RandomPoint(random, kind < 30);
                    ray.start = Vec3(p.x, 1200.0f, p.z);
                    ray.end = Vec3(p.x, -1200.0f, p.z);
                } else {
                    ray.start = RandomPoint(random, kind < 80);
                    ray.end = RandomPoint(random, false) * 3.0f;
                }
                ray.flags = RayQuery::kObjects | RayQuery::kTerrain;
                if (percent(random) < 20)
                    ray.flags |= RayQuery::kFirstHit;
                ray.exclude = nullptr;
                ray.filtered = percent(random) < 15;
                const PickResult indexed = Run(ray, true);
                const PickResult every = Run(ray, false);
                ExpectSame(indexed, every, "ray " + std::to_string(r));
                askedIndexed += indexed.asked;
                askedEvery += every.asked;
                if (::testing::Test::HasFailure())
                    return;
            }
            // An object's own box change moves its entry in place between two probes of the rows.
            ExpectRowsOfProbesAsEveryObject(random, [&] {
                TestObject* object = objects[static_cast<size_t>(percent(random)) % objects.size()];
                object->bounds = RandomBox(random);
                object->NoteBoundsChanged();
            });
            if (::testing::Test::HasFailure())
                return;
        }
    }
    // Objects bounded in x and z were passed over too: far fewer objects were asked.
    EXPECT_LT(askedIndexed * 3, askedEvery);
}

TEST_F(ScenePickIndexTest, AProbeAsksOnlyTheUnboundedObjectsAndTheBoxesUnderIt)
{
    TestObject* ground = AddObject("ground", Box(Vec3(-100, -1, -100), Vec3(100, 0, 100)), false, 0);
    ground->hitsPlane = true;
    std::vector<TestObject*> boxes;
    for (int i = 0; i < 100; ++i) {
        const Vec3 corner(static_cast<float>(i % 10) * 10.0f, 0.0f, static_cast<float>(i / 10) * 10.0f);
        boxes.push_back(AddObject("box" + std::to_string(i), Box(corner, corner + Vec3(4, 4, 4)), true, 1));
    }
    TestObject* roof = AddObject("roof", Box(Vec3(20, 6, 20), Vec3(24, 7, 24)), true, 2);
    const Ray probe{Vec3(22, 100, 22), Vec3(22, -100, 22), RayQuery::kObjects | RayQuery::kTerrain, nullptr, false};

    Run(probe, true); // the first pick after the change asks every object; the next ones use the grid
    TestObject::journal.clear();
    PickResult result = Run(probe, true);
    EXPECT_EQ(TestObject::journal, (std::vector<std::string>{"ground:HitTest", "box22:HitTest", "roof:HitTest"}));
    EXPECT_EQ(result.object, roof);

    // Moved away and told: the probe meets the box beneath.
    roof->bounds = Box(Vec3(60, 6, 60), Vec3(64, 7, 64));
    Object::BoundsChanged();
    Run(probe, true);
    TestObject::journal.clear();
    result = Run(probe, true);
    EXPECT_EQ(TestObject::journal, (std::vector<std::string>{"ground:HitTest", "box22:HitTest"}));
    EXPECT_EQ(result.object, boxes[22]);

    // Removed: the order changed, the index with it.
    list.Remove(boxes[22]);
    Run(probe, true);
    TestObject::journal.clear();
    result = Run(probe, true);
    EXPECT_EQ(TestObject::journal, (std::vector<std::string>{"ground:HitTest"}));
    EXPECT_EQ(result.object, ground);
}

// A wall whose bounds take in the ground it cuts, far beyond the wall: a probe over that ground but beside the wall
// never asks it, one over the wall does, and both give what asking every object gives.
TEST_F(ScenePickIndexTest, AProbeAsksAnObjectOverItsPickBoxAloneNotOverAllItsBounds)
{
    TestObject* ground = AddObject("ground", Box(Vec3(-100, -1, -100), Vec3(100, 0, 100)), false, 0);
    ground->hitsPlane = true;
    for (int i = 0; i < 100; ++i) {
        const Vec3 corner(static_cast<float>(i % 10) * 10.0f, 0.0f, static_cast<float>(i / 10) * 10.0f);
        AddObject("box" + std::to_string(i), Box(corner, corner + Vec3(4, 4, 4)), true, 1);
    }
    TestObject* wall = AddObject("wall", Box(Vec3(26, 0, 26), Vec3(28, 9, 28)), true, 2);
    wall->reach = Box(Vec3(-90, -1, -90), Vec3(90, 1, 90));
    ASSERT_NE(wall->GetBounds(), wall->GetPickBounds());

    const struct
    {
        Vec3 at;
        std::vector<std::string> asked;
        const TestObject* hit;
    } cases[] = {
        {Vec3(27, 0, 27), {"ground:HitTest", "wall:HitTest"}, wall},
        {Vec3(22, 0, 22), {"ground:HitTest", "box22:HitTest"}, nullptr},
        {Vec3(-50, 0, 60), {"ground:HitTest"}, ground},
    };
    for (const auto& c : cases) {
        const Ray probe{Vec3(c.at.x, 100, c.at.z), Vec3(c.at.x, -100, c.at.z), RayQuery::kObjects | RayQuery::kTerrain,
                        nullptr, false};
        Run(probe, true); // the first pick after a change asks every object; the next ones use the grid
        TestObject::journal.clear();
        const PickResult indexed = Run(probe, true);
        EXPECT_EQ(TestObject::journal, c.asked) << c.at.x << ", " << c.at.z;
        if (c.hit)
            EXPECT_EQ(indexed.object, c.hit) << c.at.x << ", " << c.at.z;
        ExpectSame(indexed, Run(probe, false), "probe");
    }

    // The wall moved and told it: the probe over its new place asks it.
    wall->bounds = Box(Vec3(-52, 0, 58), Vec3(-48, 9, 62));
    wall->NoteBoundsChanged();
    const Ray probe{Vec3(-50, 100, 60), Vec3(-50, -100, 60), RayQuery::kObjects | RayQuery::kTerrain, nullptr, false};
    TestObject::journal.clear();
    const PickResult indexed = Run(probe, true);
    EXPECT_EQ(TestObject::journal, (std::vector<std::string>{"ground:HitTest", "wall:HitTest"}));
    EXPECT_EQ(indexed.object, wall);
    ExpectSame(indexed, Run(probe, false), "moved");
}

// Once a hit is kept, a box the segment meets only beyond it is passed over: a box under a roof met first, as a rock
// buried under raised ground; a box reaching above the hit, an object bounded in x and z only and one the box does
// not bound are still asked. Each probe gives what asking every object gives.
TEST_F(ScenePickIndexTest, AProbePassesOverTheBoxesItMeetsOnlyBeyondTheNearestHitSoFar)
{
    for (int i = 0; i < 20; ++i) {
        const Vec3 corner(static_cast<float>(i % 5) * 10.0f + 40.0f, 0.0f, static_cast<float>(i / 5) * 10.0f);
        AddObject("far" + std::to_string(i), Box(corner, corner + Vec3(4, 4, 4)), true, 0);
    }
    AddObject("roof", Box(Vec3(0, 6, 0), Vec3(10, 7, 10)), true, 1);
    AddObject("under", Box(Vec3(2, 0, 2), Vec3(6, 4, 6)), true, 2);
    AddObject("through", Box(Vec3(4, 0, 4), Vec3(8, 9, 8)), true, 3);
    TestObject* area = AddObject("area", Box(Vec3(0, -3, 0), Vec3(10, -2, 10)), false, 4);
    area->pickInPlan = true;
    AddObject("loose", Box(Vec3(0, -5, 0), Vec3(10, -4, 10)), false, 5);
    AddObject("touching", Box(Vec3(0, 2, 0), Vec3(10, 7, 10)), true, 6);

    const struct
    {
        Vec3 start;
        std::vector<std::string> asked;
    } cases[] = {
        {Vec3(3, 100, 3), {"roof:HitTest", "area:HitTest", "loose:HitTest", "touching:HitTest"}},
        // The box through the roof is met above it: the box that only touches the roof is passed over.
        {Vec3(5, 100, 5), {"roof:HitTest", "through:HitTest", "area:HitTest", "loose:HitTest"}},
        // From under the roof: the box beneath is met first, the box the start lies in still after it.
        {Vec3(3, 5, 3), {"under:HitTest", "area:HitTest", "loose:HitTest", "touching:HitTest"}},
    };
    for (const auto& c : cases) {
        const Ray probe{c.start, Vec3(c.start.x, -100, c.start.z), RayQuery::kObjects | RayQuery::kTerrain, nullptr,
                        false};
        Run(probe, true); // the first pick after a change asks every object; the next ones use the grid
        TestObject::journal.clear();
        const PickResult indexed = Run(probe, true);
        EXPECT_EQ(TestObject::journal, c.asked) << c.start.x << ", " << c.start.y << ", " << c.start.z;
        ExpectSame(indexed, Run(probe, false), "probe");
    }
}

// Ground areas and graders that only the user's picks on the screen meet: a probe of another purpose never asks
// them, wherever they lie (in the grid, in its coarse levels, beyond it, unbounded), and a selection asks them as
// the pass over every object does, for the same hits.
TEST_F(ScenePickIndexTest, ObjectsPickedOnlyBySelectionAreLeftOutOfOtherQueries)
{
    TestObject* ground = AddObject("ground", Box(Vec3(-100, -1, -100), Vec3(100, 0, 100)), false, 0);
    ground->hitsPlane = true;
    for (int i = 0; i < 40; ++i) {
        const Vec3 corner(static_cast<float>(i % 8) * 10.0f, 0.0f, static_cast<float>(i / 8) * 10.0f);
        AddObject("box" + std::to_string(i), Box(corner, corner + Vec3(4, 4, 4)), true, 1);
    }
    struct Area
    {
        const char* name;
        Box box;
        bool inPlan;
    };
    const Area areas[] = {
        {"small", Box(Vec3(20, 0, 20), Vec3(24, 0, 24)), true},
        {"wide", Box(Vec3(-10, 0, -10), Vec3(70, 0, 50)), true},
        {"unbounded", Box(Vec3(20, 0, 20), Vec3(30, 0, 30)), false},
    };
    uint32_t priority = 3;
    for (const Area& area : areas) {
        // Met at its plane, above its flat box: bounded in x and z at most.
        TestObject* object = AddObject(area.name, area.box, false, priority++);
        object->pickInPlan = area.inPlan;
        object->hitsPlane = true;
        // Above the boxes: a selection picks the area.
        object->planeHeight = 5.0f + static_cast<float>(priority);
        object->selectionOnly = true;
    }
    const Ray probe{Vec3(22, 100, 22), Vec3(22, -100, 22), RayQuery::kObjects | RayQuery::kTerrain, nullptr, false};
    for (int round = 0; round < 2; ++round) {
        Run(probe, true); // the first pick after a change asks every object; the next ones use the grid
        TestObject::journal.clear();
        const PickResult ground = Run(probe, true);
        EXPECT_EQ(TestObject::journal, (std::vector<std::string>{"ground:HitTest", "box18:HitTest"})) << round;
        ExpectSame(ground, Run(probe, false), "ground probe");

        TestObject::journal.clear();
        const PickResult selection = Run(probe, true, RayQuery::kPurposeSelection);
        EXPECT_EQ(TestObject::journal, (std::vector<std::string>{"ground:HitTest", "box18:HitTest", "small:HitTest",
                                                                 "wide:HitTest", "unbounded:HitTest"}))
            << round;
        ExpectSame(selection, Run(probe, false, RayQuery::kPurposeSelection), "selection");
        EXPECT_EQ(static_cast<const TestObject*>(selection.object)->name, "unbounded") << round;
        // Moved and told: the index moves the entry among those only selections meet.
        objects.back()->bounds = Box(Vec3(21, 0, 21), Vec3(23, 0, 23));
        objects.back()->pickInPlan = true;
        objects.back()->NoteBoundsChanged();
    }
}

TEST_F(ScenePickIndexTest, TheBaseOperationsTellABoxChange)
{
    TestObject* object = AddObject("o", Box(Vec3(0, 0, 0), Vec3(1, 1, 1)), true, 0);
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"Move", [&] { object->Move(Matrix(), Vec3(), Vec3(1, 0, 0)); }},
        {"Rotate", [&] { object->Rotate(Matrix(), Vec3(), Vec3(), 1.0f, 0.0f); }},
        {"Scale", [&] { object->Scale(Matrix(), Vec3(), Vec3(), Vec3(2, 2, 2), Vec3()); }},
        {"SetDirty", [&] { object->SetDirty(); }},
        {"OnShapeChanged", [&] { object->OnShapeChanged(); }},
        {"MoveAll", [&] { list.MoveAll(Vec3(0, 0, 1)); }},
    };
    for (const auto& [name, operation] : operations) {
        const uint64_t before = Object::GetBoundsGeneration();
        operation();
        EXPECT_GT(Object::GetBoundsGeneration(), before) << name;
    }
    // A selection that changes the object's answer tells it as a box change; one that does not tells nothing.
    for (const bool rectPick : {true, false}) {
        object->rectPickWhenSelected = rectPick;
        for (const bool select : {true, false}) {
            const uint64_t before = Object::GetBoundsGeneration();
            object->SetSelected(select);
            EXPECT_EQ(Object::GetBoundsGeneration() > before, rectPick) << rectPick << " " << select;
        }
    }
}

TEST_F(ScenePickIndexTest, TheIndexAnswersOnlyWhatItCan)
{
    ScenePickIndex index;
    std::vector<uint32_t> out{7};
    RayQuery query(Vec3(0, 10, 0), Vec3(0, -10, 0), RayQuery::kObjects);
    EXPECT_FALSE(index.Collect(query, out)) << "not built";
    EXPECT_TRUE(out.empty());

    std::vector<Object*> order;
    for (int i = 0; i < ScenePickIndex::kMinIndexedObjects; ++i) {
        TestObject* object = Make("b" + std::to_string(i));
        object->bounds = Box(Vec3(static_cast<float>(i) * 3, 0, 0), Vec3(static_cast<float>(i) * 3 + 1, 1, 1));
        object->pickBounded = true;
        order.push_back(object);
    }
    TestObject* empty = Make("empty");
    empty->pickBounded = true; // an empty box: asked by every query
    empty->bounds = Box();
    TestObject* unbounded = Make("unbounded");
    order.insert(order.begin() + 1, nullptr);
    order.push_back(empty);
    order.push_back(unbounded);

    std::vector<Object*> few(order.begin(), order.begin() + 5);
    index.Build(few);
    EXPECT_FALSE(index.Collect(query, out)) << "too few bounded objects for a grid";

    index.Build(order);
    EXPECT_EQ(index.GetIndexedCount(), ScenePickIndex::kMinIndexedObjects);
    EXPECT_EQ(index.GetAlwaysCount(), 2);
    ASSERT_TRUE(index.Collect(query, out));
    // The box at x 0..1 (position 0), then the empty-boxed and the unbounded objects; never the null entry.
    EXPECT_EQ(out, (std::vector<uint32_t>{0, static_cast<uint32_t>(order.size() - 2),
                                          static_cast<uint32_t>(order.size() - 1)}));

    RayQuery notFinite(Vec3(0, std::numeric_limits<float>::infinity(), 0), Vec3(0, -10, 0), RayQuery::kObjects);
    EXPECT_FALSE(index.Collect(notFinite, out));
}

// A hit that moves a box into the ray, or adds one, while the pick walks the objects: the rest of the walk sees the
// change as the plain pass does.
TEST_F(ScenePickIndexTest, ChangesMadeWhileThePickWalksAreSeenByTheRestOfTheWalk)
{
    TestObject* ground = AddObject("ground", Box(Vec3(-100, -1, -100), Vec3(100, 0, 100)), false, 0);
    ground->hitsPlane = true;
    std::vector<TestObject*> boxes;
    for (int i = 0; i < 30; ++i) {
        const Vec3 corner(static_cast<float>(i) * 10.0f, 0.0f, 50.0f);
        boxes.push_back(AddObject("box" + std::to_string(i), Box(corner, corner + Vec3(4, 4, 4)), true,
                                  static_cast<uint32_t>(i + 1)));
    }
    const Box away = boxes[20]->bounds;
    const Vec3 top(-50, 100, -50);
    const Vec3 bottom(-50, -100, -50);
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "every object");
        for (const bool add : {false, true}) {
            SCOPED_TRACE(add ? "added" : "moved");
            boxes[20]->bounds = away;
            Object::BoundsChanged();
            for (int warm = 0; warm < 2; ++warm) {
                RayQuery query(top, bottom, RayQuery::kObjects | RayQuery::kTerrain);
                list.Pick(query);
                ASSERT_EQ(query.hitObject, ground);
            }
            TestObject* added = nullptr;
            bool changed = false;
            RayQuery query(top, bottom, RayQuery::kObjects | RayQuery::kTerrain, {}, [&](RayQuery&) {
                if (changed)
                    return;
                changed = true;
                const Box under(Vec3(-52, 2, -52), Vec3(-48, 3, -48));
                if (add) {
                    added = AddObject("added", under, true, 100);
                } else {
                    boxes[20]->bounds = under;
                    Object::BoundsChanged();
                }
            });
            if (indexed)
                list.Pick(query);
            else
                list.PickEveryObject(query);
            EXPECT_EQ(query.hitObject, add ? static_cast<Control*>(added) : boxes[20]);
            EXPECT_FLOAT_EQ(query.hitDistance, 97.0f);
            if (added) {
                list.Remove(added);
                objects.pop_back();
            }
        }
    }
}

} // namespace
