// The selection marks of a group: white when selected, grey when highlighted, around its members' screen
// rectangle; none for a nested group, none while the walkthrough runs.

#include <gtest/gtest.h>

#include "app/document/objects/Group.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "tests/app/document/objects/TestObjects.h"

namespace {

// A scene host whose answer about the walkthrough a test can switch in the middle of its run.
class WalkthroughSceneHost : public RecordingSceneHost
{
public:
    bool IsWalkthroughRunning() const override { return walkthrough; }
    bool walkthrough = false;
};

class GroupMarksTest : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // Installed after the base setup so that this host is the one in force during the test;
        // TearDown undoes the steps in reverse order.
        walkthroughInstall.Install(&walkthroughHost);
        // The render list is shared by the whole process, so items left by another test would be
        // counted here.
        RenderList::Get().Clear();
    }
    void TearDown() override
    {
        RenderList::Get().Clear();
        walkthroughInstall.Restore();
        ObjectFixture::TearDown();
    }
    Group* MakeGroup(const std::vector<Object*>& members)
    {
        auto* group = static_cast<Group*>(table.CreateObject(ClassIds::Group));
        group->SetMembers(members);
        return group;
    }
    TestObject* Member(const std::string& name, const ScreenRect& rect)
    {
        TestObject* object = Make(name);
        // The rectangle is fixed by the test and does not depend on a camera, which is why
        // QueuedBy can draw with a default view and projection.
        object->hasScreenRect = true;
        object->screenRect = rect;
        return object;
    }
    // The render items the group queues in one draw.
    size_t QueuedBy(Group& group)
    {
        RenderList::Get().Clear();
        ViewMatrix camera;
        Matrix projection;
        DrawContext context(camera, projection, ScreenRect(0, 0, 640, 480));
        group.Draw(context);
        // Counted before the list is cleared; the items are never flushed, so no device is needed.
        const size_t queued = static_cast<size_t>(RenderList::Get().items.GetCount());
        RenderList::Get().Clear();
        return queued;
    }

    WalkthroughSceneHost walkthroughHost;
    ScopedInstall<SceneHost> walkthroughInstall;
};

} // namespace

TEST_F(GroupMarksTest, ATopLevelGroupIsMarkedWhiteWhenSelectedAndGreyWhenHighlighted)
{
    Group* group = MakeGroup({Member("a", ScreenRect(10, 10, 20, 20)), Member("b", ScreenRect(30, 5, 40, 15))});
    // Colour 0 stands for no mark, and nothing is queued for it.
    EXPECT_EQ(group->GetMarkColor(), 0u);
    EXPECT_EQ(QueuedBy(*group), 0u);
    group->SetFlag(Object::kFlagHighlighted, true);
    EXPECT_EQ(group->GetMarkColor(), Group::kHighlightedColor);
    EXPECT_EQ(QueuedBy(*group), 1u);
    // The highlight is still set, so this also shows that selection wins over it and that the two
    // together queue one item, not two.
    group->SetSelected(true);
    EXPECT_EQ(group->GetMarkColor(), Group::kSelectedColor);
    EXPECT_EQ(QueuedBy(*group), 1u);
}

TEST_F(GroupMarksTest, NoMarksForANestedGroupOrDuringTheWalkthroughOrWithoutAScreenRectangle)
{
    Group* inner = MakeGroup({Member("a", ScreenRect(10, 10, 20, 20))});
    Group* outer = MakeGroup({inner, Member("b", ScreenRect(30, 5, 40, 15))});
    outer->SetSelected(true);
    // The inner group is selected along with the outer one, so its missing mark comes from being
    // nested and not from being unselected.
    EXPECT_TRUE(inner->IsSelected());
    EXPECT_EQ(inner->GetMarkColor(), 0u);
    EXPECT_EQ(QueuedBy(*inner), 0u);
    EXPECT_EQ(QueuedBy(*outer), 1u);

    walkthroughHost.walkthrough = true;
    EXPECT_EQ(outer->GetMarkColor(), 0u);
    EXPECT_EQ(QueuedBy(*outer), 0u);
    // Switched back so that the last case depends on the screen rectangle alone.
    walkthroughHost.walkthrough = false;

    // Made without Member, so it is given no screen rectangle and its group has nothing to draw a
    // mark around.
    TestObject* hidden = Make("hidden");
    Group* empty = MakeGroup({hidden});
    empty->SetFlag(Object::kFlagHighlighted, true);
    EXPECT_EQ(QueuedBy(*empty), 0u);
}
