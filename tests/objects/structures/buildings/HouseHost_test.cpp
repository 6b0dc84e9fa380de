// The house as the host of what hangs on its walls: the nearest wall to a query segment, the placement at a wall
// point in both windings, the walls named by point ids through point edits, and the handles it holds.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/ShapePoint.h"
#include "core/geometry/GeometricQueries.h"
#include "tests/objects/structures/BuildingsFixture.h"

namespace {

class HouseHostTest : public BuildingsFixture
{
};

Vec3 Apply(const Matrix& m, const Vec3& p)
{
    Vec3 out = p;
    m.TransformPoints(&out, 1);
    return out;
}

} // namespace

TEST_F(HouseHostTest, TheNearestWallAndThePlacementOnItInBothWindings)
{
    const std::vector<Vec3> rectangle = RectangleOutline(1000, 1000, 240, 360);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as drawn");
        HouseOutline outline{rectangle, {}};
        if (reversed)
            outline = Reversed(outline);
        Building* house = MakeHouse(outline);
        // A point outside the wall at z = 1000, a quarter of the way from x = 1000.
        const Vec3 query(1060, 0, 950);
        int32_t pointId = -5;
        float dist = -1.0f;
        const float distance = house->FindNearestEdgePoint(query, query + Vec3(0, 1, 0), pointId, dist);
        EXPECT_NEAR(distance, 50.0f, 1e-3f);
        Vec3 start, end;
        ASSERT_TRUE(house->GetWall(pointId, start, end));
        EXPECT_FLOAT_EQ(start.z, 1000.0f);
        EXPECT_FLOAT_EQ(end.z, 1000.0f);
        EXPECT_NEAR(start.x + dist * (end.x - start.x), 1060.0f, 1e-3f);
        // The object's origin on the wall at the elevation, its y axis up.
        Matrix placed;
        ASSERT_TRUE(house->GetAttachmentTransform(placed, pointId, dist, 36.0f, 1.0f, 1.0f));
        const Vec3 origin = Apply(placed, Vec3(0, 0, 0));
        EXPECT_NEAR(origin.x, 1060.0f, 1e-2f);
        EXPECT_NEAR(origin.y, house->GetBaseHeight() + 36.0f, 1e-2f);
        EXPECT_NEAR(origin.z, 1000.0f, 1e-2f);
        const Vec3 out = Apply(placed, Vec3(0, 0, 1)) - origin;
        // Models face -z: their z axis runs into the house, so that their front faces out whichever way the outline
        // was drawn.
        EXPECT_NEAR(out.z, 1.0f, 1e-4f);
        const Vec3 up = Apply(placed, Vec3(0, 1, 0)) - origin;
        EXPECT_NEAR(up.y, 1.0f, 1e-4f);
        // Scaled by width and height only.
        Matrix scaled;
        ASSERT_TRUE(house->GetAttachmentTransform(scaled, pointId, dist, 0.0f, 2.0f, 3.0f));
        EXPECT_NEAR((Apply(scaled, Vec3(1, 0, 0)) - Apply(scaled, Vec3(0, 0, 0))).Length(), 2.0f, 1e-4f);
        EXPECT_NEAR((Apply(scaled, Vec3(0, 1, 0)) - Apply(scaled, Vec3(0, 0, 0))).Length(), 3.0f, 1e-4f);
        EXPECT_NEAR((Apply(scaled, Vec3(0, 0, 1)) - Apply(scaled, Vec3(0, 0, 0))).Length(), 1.0f, 1e-4f);
        // A point id the outline lacks: no placement, the identity.
        Matrix none;
        none.SetTranslationXYZ(1, 2, 3);
        EXPECT_FALSE(house->GetAttachmentTransform(none, 99999, 0.5f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(none, Matrix());
        EXPECT_FALSE(house->IsGableWall(99999));
        scene->DeleteObject(house);
        Settle();
    }
}

TEST_F(HouseHostTest, AWallKeepsItsIdThroughPointEditsAndNoWallAnswersFar)
{
    Building* house = MakeHouse({RectangleOutline(1000, 1000, 240, 360), {0, 1, 0, 0}});
    const int32_t second = house->GetShape()->GetPointId(1);
    EXPECT_TRUE(house->IsGableWall(second));
    EXPECT_TRUE(house->IsGableEdge(1));
    EXPECT_FALSE(house->IsGableEdge(0));
    // A point inserted on the first wall: the gable wall keeps its id.
    ShapePoint point;
    point.position = Vec3(1120, 0, 1000);
    point.id = 5000;
    point.sharpness = 1.0f;
    point.channelValues = {0.0f};
    house->InsertPoint(1, point, true);
    EXPECT_EQ(house->GetShape()->FindPointId(second), 2);
    EXPECT_TRUE(house->IsGableWall(second));
    // Queries that are no numbers find no wall and leave the answer as it was.
    int32_t pointId = 7;
    float dist = 0.25f;
    const float nan = std::nanf("");
    EXPECT_EQ(house->FindNearestEdgePoint(Vec3(nan, 0, 0), Vec3(nan, 1, 0), pointId, dist), Building::kNoWall);
    EXPECT_EQ(pointId, 7);
    EXPECT_EQ(dist, 0.25f);
}

TEST_F(HouseHostTest, EachHandleIsHeldOnceInTheOrderOfRegistration)
{
    Building* house = MakeHouse({RectangleOutline(1000, 1000, 240, 360), {}});
    const ObjectHandle a{11, 5}, b{12, 6}, c{11, 7};
    house->AddWallObject(a);
    house->AddWallObject(b);
    house->AddWallObject(a);
    house->AddWallObject(c);
    ASSERT_EQ(house->GetWallObjects().size(), 3u);
    house->RemoveWallObject(b);
    ASSERT_EQ(house->GetWallObjects().size(), 2u);
    EXPECT_EQ(house->GetWallObjects()[0].Magic, 5u);
    EXPECT_EQ(house->GetWallObjects()[1].Magic, 7u);
    // Handles that resolve to nothing are passed over by the rebuild, the re-snap and the copy's collection.
    house->Rebuild();
    house->ReapplyWallObjects();
    std::vector<Object*> dependents;
    house->CollectDependents(dependents, -1);
    EXPECT_TRUE(dependents.empty());
}
