// A new outline class written on the outline owner: it writes its box, its move rule and its rebuilds, its title
// row is the object base's, and the point operations and transforms edit it as they edit the outline classes.

#include <gtest/gtest.h>

#include "app/document/objects/OutlineOwner.h"
#include "app/document/properties/PropList.h"
#include "core/base/ObjectTable.h"
#include "tests/app/document/objects/TestObjects.h"

namespace {

// A band along an open outline at height 0; a transform that keeps the first row only moves it.
class TestBand : public OutlineOwner
{
public:
    explicit TestBand(const ObjectHandle& ownHandle) : OutlineOwner(ownHandle, SameFirstRow, Closing::kOpen) {}
    TEST_CLASS(TestBand, OutlineOwner);

    const Box& GetBounds() override { return box; }
    void GetProps(PropList& list) override { AddTitleRow(list, 1, PanelMode::kObject, kObjectNameStringId); }

    int changes = 0;
    int moves = 0;

protected:
    void RebuildChanged() override { Rebuild(changes); }
    void RebuildMoved() override { Rebuild(moves); }

private:
    static bool SameFirstRow(const Matrix& a, const Matrix& b) { return a._11 == b._11 && a._12 == b._12; }
    void Rebuild(int& count)
    {
        ++count;
        shape.Rebuild(0, 0.0f, -1);
        box.Reset();
        box.ExtendByPoints(shape.GetCurve().points);
    }

    Box box;
};

class OutlineOwnerTest : public ObjectFixture
{
protected:
    static void SetUpTestSuite() { TestBand::Register(); }
};

TEST_F(OutlineOwnerTest, ANewOutlineClassIsEditedByThePointOperationsAndTheTransformsAlone)
{
    TestBand* band = CreateObjectOf<TestBand>(TestBand::classId);
    ASSERT_NE(band, nullptr);
    band->GetShape()->SetPoints(Matrix(), Vec3List{{0, 0, 0}, {100, 0, 0}, {100, 0, 50}}, {1, 1, 1}, true, nullptr);
    band->OnShapeChanged();
    EXPECT_FALSE(band->GetShape()->IsClosed()) << "the band stays open";
    EXPECT_NEAR(band->GetBounds().max.x, 100.0f, 1e-3f);
    EXPECT_TRUE(band->SetPoint(1, Vec3(200, 0, 0), true));
    EXPECT_NEAR(band->GetBounds().max.x, 200.0f, 1e-3f);
    EXPECT_TRUE(band->DeletePoint(2, true));
    EXPECT_EQ(band->changes, 3);
    Matrix moved;
    moved.SetTranslation(Vec3(0, 0, 30));
    band->SetTransform(moved);
    EXPECT_EQ(band->moves, 1);
    EXPECT_EQ(band->GetTransform(), moved);
    EXPECT_NEAR(band->GetPoint(1).z, 30.0f, 1e-3f);
    Matrix turned;
    turned.RotateY(0.5f);
    band->SetTransform(turned);
    EXPECT_EQ(band->changes, 4);
}

} // namespace
