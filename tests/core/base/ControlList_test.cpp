/*
 * Checks how a list of controls passes calls on to its members: updates and device calls run front
 * to back, drawing runs back to front, and an input event stops at the first member that answers
 * true. The fixture puts an empty slot between two recording controls, so the walks also have to
 * step over null. The controls append their name and the call to the static TestControl::journal,
 * and the tests compare it with the expected order.
 */
#include "core/base/ControlList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ObjectTableFixture.h"

namespace {

using Journal = std::vector<std::string>;

class ControlListTest : public ObjectTableFixture
{
protected:
    // [view, null, scene], as the application's list holds them, with an
    // empty slot between.
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        view = MakeControl("view");
        scene = MakeControl("scene");
        list.Add(view);
        list.Add(nullptr);
        list.Add(scene);
    }

    // Drawing only passes the context on; the controls here never read it.
    DrawContext& Context() { return *reinterpret_cast<DrawContext*>(&contextStorage); }

    ControlList list;
    TestControl* view = nullptr;
    TestControl* scene = nullptr;
    // Aligned bytes that only supply an address for the reference; no DrawContext is constructed
    // in them.
    alignas(16) unsigned char contextStorage[16] = {};
};

TEST_F(ControlListTest, UpdateRunsFirstToLastAndDrawLastToFirst)
{
    list.Update();
    list.Draw(Context());
    list.ReleaseDeviceObjects();
    list.RestoreDeviceObjects();
    // The view sits in slot 0, so it is updated first and drawn last. Only drawing is reversed;
    // release and restore follow slot order.
    EXPECT_EQ(TestControl::journal, (Journal{"view:Update", "scene:Update", "scene:Draw", "view:Draw", "view:Release",
                                             "scene:Release", "view:Restore", "scene:Restore"}));
}

TEST_F(ControlListTest, AnEventNobodyTakesVisitsEveryMemberAndAnswersFalse)
{
    const ScreenPoint point(5, 6);
    EXPECT_FALSE(list.OnLButtonDown(point));
    EXPECT_FALSE(list.OnLButtonUp(point));
    EXPECT_FALSE(list.OnMButtonDown(point));
    EXPECT_FALSE(list.OnMButtonUp(point));
    EXPECT_FALSE(list.OnRButtonDown(point));
    EXPECT_FALSE(list.OnRButtonUp(point));
    EXPECT_FALSE(list.OnMouseWheel(1));
    EXPECT_FALSE(list.OnMouseMove(point));
    EXPECT_FALSE(list.OnKeyDown(13));
    EXPECT_FALSE(list.OnKeyUp(13));
    // Ten events for two members make twenty entries; the empty slot adds none and does not end
    // the walk.
    EXPECT_EQ(
        TestControl::journal,
        (Journal{"view:LButtonDown",  "scene:LButtonDown", "view:LButtonUp",  "scene:LButtonUp",  "view:MButtonDown",
                 "scene:MButtonDown", "view:MButtonUp",    "scene:MButtonUp", "view:RButtonDown", "scene:RButtonDown",
                 "view:RButtonUp",    "scene:RButtonUp",   "view:MouseWheel", "scene:MouseWheel", "view:MouseMove",
                 "scene:MouseMove",   "view:KeyDown",      "scene:KeyDown",   "view:KeyUp",       "scene:KeyUp"}));
}

TEST_F(ControlListTest, TheFirstMemberThatTakesAnEventEndsTheWalk)
{
    // The view is asked first and takes both events, so the scene must not hear of either.
    view->takesEvents = true;
    EXPECT_TRUE(list.OnLButtonDown(ScreenPoint(1, 1)));
    EXPECT_TRUE(list.OnKeyDown(65));
    EXPECT_EQ(TestControl::journal, (Journal{"view:LButtonDown", "view:KeyDown"}));

    // The journal is shared and keeps growing, so it is emptied before the second half is
    // compared.
    TestControl::journal.clear();
    view->takesEvents = false;
    scene->takesEvents = true;
    EXPECT_TRUE(list.OnMouseWheel(-2));
    EXPECT_EQ(TestControl::journal, (Journal{"view:MouseWheel", "scene:MouseWheel"}));
}

TEST_F(ControlListTest, AMemberAddedDuringUpdateIsUpdatedInTheSameWalk)
{
    TestControl* added = MakeControl("added");
    view->onUpdate = [&](TestControl&) {
        // IndexOf is negative for a control the list does not hold. The check keeps a repeated
        // update from adding the control twice.
        if (list.IndexOf(added) < 0)
            list.Add(added);
    };
    // The new control lands in slot 3 while slot 0 is being updated. A walk that fixed its length
    // at 3 beforehand would miss it.
    list.Update();
    EXPECT_EQ(TestControl::journal, (Journal{"view:Update", "scene:Update", "added:Update"}));
}

TEST_F(ControlListTest, SlotsCanBeReadAndEmptied)
{
    // The count includes the empty slot, so valid positions are 0 to 2; 3 and -1 answer null.
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0), view);
    EXPECT_EQ(list.GetAt(1), nullptr);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.IndexOf(scene), 2);
    // Emptying a slot takes the view out of later walks, and the scene is still reached behind it.
    list.SetAt(0, nullptr);
    list.Update();
    EXPECT_EQ(TestControl::journal, (Journal{"scene:Update"}));
}

} // namespace
