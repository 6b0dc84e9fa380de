// A new placed class written on the point placement: it writes its box and its rebuild, its title row is the
// object base's, and the transform tools' moves and turns place it as they place the models.

#include <gtest/gtest.h>

#include "app/document/objects/PlacedObject.h"
#include "app/document/properties/PropList.h"
#include "core/base/ObjectTable.h"
#include "tests/app/document/objects/TestObjects.h"

namespace {

// A stand of two units around its point, its angle kept as the models keep theirs.
class TestStand : public PlacedObject
{
public:
    explicit TestStand(const ObjectHandle& ownHandle) : PlacedObject(ownHandle, AngleForm::kWrappedDegrees) {}
    TEST_CLASS(TestStand, PlacedObject);

    const Box& GetBounds() override { return box; }
    void GetProps(PropList& list) override { AddTitleRow(list, 1, PanelMode::kObject, kObjectNameStringId); }

    int rebuilds = 0;

protected:
    void RebuildChanged() override
    {
        ++rebuilds;
        box = Box(position - Vec3(1, 1, 1), position + Vec3(1, 1, 1));
    }

private:
    Box box;
};

void ExpectNear(const Vec3& actual, const Vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class PlacedObjectTest : public ObjectFixture
{
protected:
    static void SetUpTestSuite() { TestStand::Register(); }
};

TEST_F(PlacedObjectTest, ANewPlacedClassIsMovedTurnedAndPlacedByTheTransformsAlone)
{
    TestStand* stand = CreateObjectOf<TestStand>(TestStand::classId);
    ASSERT_NE(stand, nullptr);
    EXPECT_TRUE(stand->IsKindOf(ClassIds::Object));
    stand->Move(Matrix(), Vec3(10, 0, 20), Vec3(5, 1, -5));
    ExpectNear(stand->GetPosition(), Vec3(15, 1, 15));
    ExpectNear(stand->GetBounds().Center(), Vec3(15, 1, 15));
    // A quarter turn about the origin from a start angle of 3: +x goes to -z, and the angle wraps past pi.
    stand->Rotate(Matrix(), Vec3(0, 0, 0), Vec3(10, 0, 0), 3.0f, 1.5707964f);
    ExpectNear(stand->GetPosition(), Vec3(0, 0, -10));
    EXPECT_NEAR(stand->GetAngle(), 4.5707964f - 2.0f * 3.1415927f, 1e-5f);
    Matrix turn;
    turn.RotateY(stand->GetAngle());
    turn.SetTranslation(Vec3(0, 0, -10));
    EXPECT_TRUE(stand->GetTransform().NearlyEqual(turn, 1e-5f));
    Matrix moved = turn;
    moved.SetTranslation(Vec3(7, 0, 8));
    stand->SetTransform(moved);
    ExpectNear(stand->GetBounds().Center(), Vec3(7, 0, 8));
    EXPECT_EQ(stand->rebuilds, 3);
    PropList rows;
    stand->GetProps(rows);
    EXPECT_EQ(rows[0].type, Prop::kTypeTitle);
}

} // namespace
