/*
 * Exercises RayQuery without a scene, by playing the part of the code that walks the objects.
 * Accepts answers whether an object takes part, RecordHit offers a candidate hit at a distance,
 * and the tests then read the query's public hit fields. FakeObject supplies the class and terrain
 * answers that Accepts asks for. A query carries its best hit from one call to the next, so the
 * order of the RecordHit calls within a test matters.
 */
#include "core/geometry/RayQuery.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "core/base/Control.h"

namespace {

// A stand-in scene object: answers the class test for one class (and Control) and may be the
// terrain.
class FakeObject : public Control
{
public:
    // Class id 0 stands for an object with no class of its own, which then answers only as a
    // Control.
    explicit FakeObject(int pclassId = 0, bool pterrain = false)
        : Control(ObjectHandle()), classId(pclassId), terrain(pterrain)
    {
    }
    // Without the test for 0, an object with no class would claim to be of class 0.
    bool IsKindOf(int id) const override { return (classId != 0 && id == classId) || Control::IsKindOf(id); }
    bool IsTerrain() const override { return terrain; }

    int classId;
    bool terrain;
};

TEST(RayQueryTest, ConstructionSetsTheSegmentAndNoHit)
{
    // The segment runs straight down from y 10 to y 4, so its length is 6 and (0, -6, 0)
    // normalises to (0, -1, 0). The bounds still have to come out with the lower corner first.
    const RayQuery q(Vec3(1, 10, 2), Vec3(1, 4, 2), 0x10004u, {}, {}, nullptr, RayQuery::kPurposeGround);
    EXPECT_EQ(q.dir, Vec3(0, -1, 0));
    EXPECT_EQ(q.length, 6.0f);
    EXPECT_EQ(q.hitDistance, 9999999.0f);
    EXPECT_EQ(q.hitPoint, Vec3(9999999, 9999999, 9999999));
    EXPECT_EQ(q.hitNormal, Vec3(0, 1, 0));
    EXPECT_EQ(q.hitPart, -1);
    EXPECT_EQ(q.hitData, 0);
    EXPECT_EQ(q.hitObject, nullptr);
    EXPECT_EQ(q.hitNode, nullptr);
    EXPECT_EQ(q.flags, 0x10004u);
    EXPECT_EQ(q.purpose, 2);
    EXPECT_EQ(q.bounds, Box(Vec3(1, 4, 2), Vec3(1, 10, 2)));
    EXPECT_FALSE(q.HasHit());

    // A zero-length segment keeps its direction unnormalised and can take no hit.
    RayQuery zero(Vec3(3, 3, 3), Vec3(3, 3, 3), RayQuery::kEverything);
    EXPECT_EQ(zero.dir, Vec3(0, 0, 0));
    EXPECT_EQ(zero.length, 0.0f);
    FakeObject any;
    // Distance 0 is not below length 0, so the strict upper limit refuses even a hit at the start
    // point.
    zero.RecordHit(&any, Vec3(3, 3, 3), Vec3(0, 1, 0), 0.0f, -1, 0);
    EXPECT_FALSE(zero.HasHit());
}

TEST(RayQueryTest, RecordHitKeepsTheNearestWithinTheSegment)
{
    FakeObject a, b;
    int notified = 0;
    RayQuery q(Vec3(0, 0, 0), Vec3(0, 0, 10), RayQuery::kEverything, {}, [&](RayQuery&) { ++notified; });
    q.RecordHit(&a, Vec3(0, 0, 10), Vec3(0, 0, -1), 10.0f, 1, 0); // equal to length: refused
    q.RecordHit(&a, Vec3(0, 0, -1), Vec3(0, 0, -1), -1.0f, 1, 0); // behind the start
    EXPECT_FALSE(q.HasHit());
    EXPECT_EQ(notified, 0);

    // Accepted because 6 lies in the range from 0 up to but not including 10, and is below the
    // initial 9999999.
    q.RecordHit(&a, Vec3(0, 0, 6), Vec3(0, 0, -1), 6.0f, 3, 1);
    EXPECT_EQ(q.hitObject, &a);
    EXPECT_EQ(q.hitDistance, 6.0f);
    EXPECT_EQ(q.hitPart, 3);
    EXPECT_EQ(q.hitData, 1);
    EXPECT_EQ(notified, 1);

    q.RecordHit(&b, Vec3(0, 0, 6), Vec3(1, 0, 0), 6.0f, 4, 0); // as near: the first wins
    q.RecordHit(&b, Vec3(0, 0, 8), Vec3(1, 0, 0), 8.0f, 4, 0); // farther
    EXPECT_EQ(q.hitObject, &a);
    EXPECT_EQ(notified, 1);

    int node = 0;
    // The int's address serves only as a non-null marker and must not be dereferenced as a
    // ModelNode. If the next hit left it in place, object b would be paired with a node that
    // belongs to an earlier hit.
    q.hitNode = reinterpret_cast<ModelNode*>(&node);
    q.RecordHit(&b, Vec3(0, 0, 0), Vec3(0, 1, 0), 0.0f, -1, 0); // distance 0 is taken
    EXPECT_EQ(q.hitObject, &b);
    EXPECT_EQ(q.hitPoint, Vec3(0, 0, 0));
    EXPECT_EQ(q.hitNormal, Vec3(0, 1, 0));
    EXPECT_EQ(q.hitPart, -1);
    EXPECT_EQ(q.hitData, 0);
    EXPECT_EQ(q.hitNode, nullptr); // cleared by a direct hit
    EXPECT_EQ(notified, 2);

    // No distance is passed here, so a replaces b although b's hit at distance 0 could not be
    // beaten through RecordHit.
    q.SetCurrentObject(&a); // a nested test made the hit nearer for a
    EXPECT_EQ(q.hitObject, &a);
    EXPECT_EQ(notified, 3);
}

TEST(RayQueryTest, NotifyMayResetTheBestDistance)
{
    // A caller that collects every hit resets the distance in its callback.
    std::vector<float> seen;
    FakeObject a;
    // The callback gets the query itself and runs after the hit is stored, so it reads 5 and then
    // resets the distance. Without the reset, the hit at 7 would lose to the one at 5 and seen
    // would hold a single value.
    RayQuery q(Vec3(0, 0, 0), Vec3(10, 0, 0), RayQuery::kEverything, {}, [&](RayQuery& query) {
        seen.push_back(query.hitDistance);
        query.hitDistance = RayQuery::kNoHit;
    });
    q.RecordHit(&a, Vec3(), Vec3(), 5.0f, -1, 0);
    q.RecordHit(&a, Vec3(), Vec3(), 7.0f, -1, 0);
    EXPECT_EQ(seen, (std::vector<float>{5.0f, 7.0f}));
}

TEST(RayQueryTest, AcceptsByFlags)
{
    FakeObject terrain(ClassIds::Terrain, true);
    FakeObject patio(ClassIds::Patio), stairs(ClassIds::PatioStairs);
    FakeObject pond(ClassIds::Pond), stream(ClassIds::Stream);
    FakeObject fence(ClassIds::Fence);
    // With ids still at 0 the fakes would have no class, and the rows below would fail for a
    // misleading reason.
    ASSERT_GT(ClassIds::Patio, 0) << "the class table registers the classes at test start";

    struct Case
    {
        uint32_t flags;
        bool terrain, patio, stairs, pond, stream, fence;
    };
    // Bits add up: 0x10004 is 0x10000 (terrain) with 0x4 (pond and stream), and 0x50000 is 0x40000
    // (objects other than terrain) with 0x10000.
    const Case cases[] = {
        {0x10000u, true, false, false, false, false, false},
        {0x20000u, true, true, true, false, false, false},
        {0x10004u, true, false, false, true, true, false},
        {0x40000u, false, true, true, true, true, true},
        {0x50000u, true, true, true, true, true, true},
        {0xFFFC0000u, false, true, true, true, true, true}, // every object but the terrain
        {0xFFFF0000u, true, true, true, true, true, true},
        {0x00004u, false, false, false, true, true, false},
        {0x80000u, false, false, false, false, false, false}, // higher bits are not examined
    };
    for (const Case& c : cases) {
        const RayQuery q(Vec3(), Vec3(0, -1, 0), c.flags);
        // The trace prints the flags in decimal, so a failure in row 0x10004 shows as 65540.
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(q.Accepts(&terrain), c.terrain);
        EXPECT_EQ(q.Accepts(&patio), c.patio);
        EXPECT_EQ(q.Accepts(&stairs), c.stairs);
        EXPECT_EQ(q.Accepts(&pond), c.pond);
        EXPECT_EQ(q.Accepts(&stream), c.stream);
        EXPECT_EQ(q.Accepts(&fence), c.fence);
    }
    const RayQuery q(Vec3(), Vec3(0, -1, 0), RayQuery::kEverything);
    EXPECT_FALSE(q.Accepts(nullptr));
}

TEST(RayQueryTest, ExcludeFilterAndFirstHit)
{
    FakeObject placed, other, terrain(ClassIds::Terrain, true);
    // placed and other differ only in address, so the exclusion has to go by identity, not by
    // class.
    const RayQuery excluding(Vec3(), Vec3(0, -1, 0), RayQuery::kEverything, {}, {}, &placed);
    EXPECT_FALSE(excluding.Accepts(&placed));
    EXPECT_TRUE(excluding.Accepts(&other));

    const auto onlyOther = [&](const RayQuery&, Control* object) { return object == &other; };
    const RayQuery filtered(Vec3(), Vec3(0, -1, 0), 0x50000u, onlyOther);
    EXPECT_TRUE(filtered.Accepts(&other));
    EXPECT_FALSE(filtered.Accepts(&placed));
    EXPECT_TRUE(filtered.Accepts(&terrain)); // the filter decides only for kObjects
    FakeObject patio(ClassIds::Patio);
    // 0x60000 joins 0x20000, which admits the patio by its class, with 0x40000, where onlyOther
    // would refuse it.
    const RayQuery walkable(Vec3(), Vec3(0, -1, 0), 0x60000u, onlyOther);
    EXPECT_TRUE(walkable.Accepts(&patio)); // admitted as walkable before the filter

    // With kFirstHit the answer of Accepts depends on the hit state: the same object is admitted
    // before the hit and refused after it, and so is the terrain.
    RayQuery first(Vec3(), Vec3(0, 0, 5), RayQuery::kEverything | RayQuery::kFirstHit);
    EXPECT_TRUE(first.Accepts(&other));
    first.RecordHit(&other, Vec3(0, 0, 2), Vec3(0, 0, -1), 2.0f, -1, 0);
    EXPECT_FALSE(first.Accepts(&other));
    EXPECT_FALSE(first.Accepts(&terrain));
    // Without the flag objects still take part after a hit.
    RayQuery all(Vec3(), Vec3(0, 0, 5), RayQuery::kEverything);
    all.RecordHit(&other, Vec3(0, 0, 2), Vec3(0, 0, -1), 2.0f, -1, 0);
    EXPECT_TRUE(all.Accepts(&placed));
}

} // namespace
