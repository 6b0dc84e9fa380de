// The property change record: one step over every selected object, each object's own old text and raw value back
// on undo, the control-point mode of the moment it was made, and objects that have gone.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/undo/PropChangeAction.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/app/document/undo/PropRecordingObject.h"

namespace {

// The tests push an action on property 7 onto the undo stack, then read the outcome from the
// objects' maps, journal or noted modes.
class PropChangeActionTest : public SceneFixture
{
protected:
    static void SetUpTestSuite()
    {
        SceneFixture::SetUpTestSuite();
        PropRecordingObject::Register();
    }

    // Writes the maps directly instead of calling SetPropertyText, so preparing an object adds
    // neither a Set entry nor a noted mode. Without a blob, id 7 gets no blobs entry, and
    // GetPropertyText then hands back a cleared one.
    PropRecordingObject* MakeWith(const std::string& name, const std::string& value, const PropBlob* blob = nullptr)
    {
        auto* object = Add<PropRecordingObject>(name);
        object->values[7] = value;
        if (blob)
            object->blobs[7] = *blob;
        return object;
    }
};

TEST_F(PropChangeActionTest, OneStepSetsEveryObjectAndUndoGivesEachItsOwnValueAndRawValue)
{
    const float exact[3] = {1.5f, 2.5f, 3.5f};
    const PropBlob raw(exact, sizeof exact);
    PropRecordingObject* a = MakeWith("a", "1", &raw);
    PropRecordingObject* b = MakeWith("b", "2");
    auto action = std::make_unique<PropChangeAction>(std::vector<Object*>{a, b}, 7);
    action->SetNewValue("9");
    EXPECT_EQ(action->GetName(), "Property Change");
    EXPECT_EQ(action->GetEntryCount(), 2u);
    TakeJournal();
    app.AddUndoAction(std::move(action));
    // Pushing the action performs it. The new text comes without a raw value, hence no +blob
    // suffix.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a:Set 7=9", "b:Set 7=9"}));
    app.Undo();
    // Undo passes a blob only where the object had one: a had raw and shows +blob, b had none.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"a:Set 7=1+blob", "b:Set 7=2"}));
    EXPECT_EQ(a->blobs[7], raw);
    app.Redo();
    EXPECT_EQ(a->values[7], "9");
    EXPECT_EQ(b->values[7], "9");
}

TEST_F(PropChangeActionTest, AChangeMadeOnPointsIsUndoneOnPointsAndTheModeComesBack)
{
    PropRecordingObject* a = MakeWith("a", "1");
    scene->SetSubObjectMode(true);
    auto action = std::make_unique<PropChangeAction>(std::vector<Object*>{a}, 7);
    action->SetNewValue("5");
    app.AddUndoAction(std::move(action));
    scene->SetSubObjectMode(false);
    // Pushing already noted one mode; it is dropped so that the single entry expected below is the
    // undo's.
    a->modesAtSet.clear();
    app.Undo();
    ASSERT_EQ(a->modesAtSet.size(), 1u);
    // Undo sets the value in the recorded mode, although the scene has left it since, then
    // restores the mode it found.
    EXPECT_TRUE(a->modesAtSet[0]);
    EXPECT_FALSE(scene->IsSubObjectMode());
    EXPECT_EQ(a->values[7], "1");
}

TEST_F(PropChangeActionTest, AnObjectThatHasGoneIsSkipped)
{
    PropRecordingObject* a = MakeWith("a", "1");
    PropRecordingObject* b = MakeWith("b", "2");
    auto action = std::make_unique<PropChangeAction>(std::vector<Object*>{a, b}, 7);
    action->SetNewValue("3");
    app.AddUndoAction(std::move(action));
    scene->RemoveObject(a, true);
    app.DeleteObject(a);
    // The pointer a must not be used from here on; only b can still be checked.
    TakeJournal();
    app.Undo();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"b:Set 7=2"}));
}

} // namespace
