// The index of objects' boxes in plan: on random boxes (far, endless, not a number, the wrong way round, empty)
// moved between asks with and without naming the object, every object whose box meets the asked rectangle in plan is
// answered, each once and in order; objects are found by their handles; a small rectangle over many boxes is answered
// with those near it.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/PlanIndex.h"
#include "tests/app/document/objects/TestObjects.h"

namespace {

bool MeetsInPlan(const Box& a, const Box& b)
{
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.z <= b.max.z && b.min.z <= a.max.z;
}

class PlanIndexTest : public ObjectFixture
{
protected:
    float Coordinate(std::mt19937& random)
    {
        const float inf = std::numeric_limits<float>::infinity();
        const float odd[] = {inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 0.0f};
        if (random() % 40 == 0)
            return odd[random() % 6];
        return std::uniform_real_distribution<float>(-100.0f, 1100.0f)(random);
    }
    Box RandomBox(std::mt19937& random)
    {
        Box box;
        box.min = Vec3(Coordinate(random), 0.0f, Coordinate(random));
        const float size = random() % 8 == 0 ? 400.0f : 30.0f;
        box.max = Vec3(box.min.x + std::uniform_real_distribution<float>(0.0f, size)(random), 1.0f,
                       box.min.z + std::uniform_real_distribution<float>(0.0f, size)(random));
        if (random() % 20 == 0)
            std::swap(box.min.x, box.max.x);
        if (random() % 20 == 0)
            box.max.z = Coordinate(random);
        return box;
    }
};

TEST_F(PlanIndexTest, EveryBoxThatMeetsTheRectangleIsAnsweredAfterMovesNamedOrNot)
{
    std::mt19937 random(62);
    for (int count : {0, 1, 17, 300}) {
        SCOPED_TRACE(std::to_string(count) + " objects");
        std::vector<TestObject*> made;
        std::vector<Object*> objects;
        for (int i = 0; i < count; ++i) {
            made.push_back(Make("o" + std::to_string(i)));
            made.back()->bounds = RandomBox(random);
            objects.push_back(made.back());
        }
        PlanIndex index(objects);
        for (int round = 0; round < 200; ++round) {
            // Some boxes move between asks: most tell it, now and then the change names no object.
            if (count > 0 && round % 3 == 0) {
                TestObject* moved = made[random() % made.size()];
                moved->bounds = RandomBox(random);
                if (round % 27 == 0)
                    Object::BoundsChanged();
                else
                    moved->NoteBoundsChanged();
            }
            const Box rectangle = RandomBox(random);
            std::vector<uint32_t> answer{7777};
            index.Overlapping(rectangle, answer);
            ASSERT_EQ(answer.front(), 7777u) << "appended after what was there";
            answer.erase(answer.begin());
            EXPECT_TRUE(std::is_sorted(answer.begin(), answer.end()));
            EXPECT_EQ(std::adjacent_find(answer.begin(), answer.end()), answer.end()) << "each once";
            for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
                if (MeetsInPlan(made[i]->bounds, rectangle))
                    EXPECT_TRUE(std::binary_search(answer.begin(), answer.end(), i))
                        << "object " << i << " round " << round;
            for (uint32_t i : answer)
                EXPECT_LT(i, static_cast<uint32_t>(count));
        }
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(index.Find(ObjectHandle(made[static_cast<size_t>(i)])), i);
        EXPECT_EQ(index.Find(ObjectHandle()), -1);
        TestObject* outside = Make("outside");
        EXPECT_EQ(index.Find(ObjectHandle(outside)), -1);
    }
}

TEST_F(PlanIndexTest, ASmallRectangleIsAnsweredWithTheBoxesNearIt)
{
    // 400 boxes of 10 x 10 on a 20 x 20 lattice 50 apart: a rectangle inside one box meets it alone.
    std::vector<TestObject*> made;
    std::vector<Object*> objects;
    for (int i = 0; i < 400; ++i) {
        const float x = 50.0f * static_cast<float>(i % 20), z = 50.0f * static_cast<float>(i / 20);
        made.push_back(Make("o" + std::to_string(i)));
        made.back()->bounds = Box(Vec3(x, 0, z), Vec3(x + 10, 1, z + 10));
        objects.push_back(made.back());
    }
    PlanIndex index(objects);
    std::vector<uint32_t> answer;
    index.Overlapping(Box(Vec3(502, 0, 302), Vec3(504, 1, 304)), answer);
    EXPECT_LE(answer.size(), 9u);
    EXPECT_NE(std::find(answer.begin(), answer.end(), 6u * 20u + 10u), answer.end());
    // A box moved far off is answered wherever the rectangle is, and is met there too.
    made[0]->bounds = Box(Vec3(5000, 0, 5000), Vec3(5010, 1, 5010));
    made[0]->NoteBoundsChanged();
    answer.clear();
    index.Overlapping(Box(Vec3(5001, 0, 5001), Vec3(5002, 1, 5002)), answer);
    EXPECT_NE(std::find(answer.begin(), answer.end(), 0u), answer.end());
    EXPECT_LE(answer.size(), 10u);
}

} // namespace
