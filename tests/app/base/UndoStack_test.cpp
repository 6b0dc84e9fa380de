// The undo stack: pushing performs, undo and redo move the position, a push after an undo drops the redo entries,
// names follow the first line of their string, and the document hears of every step.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/base/UndoAction.h"
#include "app/base/UndoHost.h"
#include "app/base/UndoStack.h"

namespace {

// Drives the undo stack with actions that log their own redo, undo and destruction, and with a
// host that records each step the stack reports. Tests compare the whole log, so the order of
// performing, undoing and destroying is checked along with the results. The log is shared by the
// file because the stack takes ownership of the actions, and a destroyed one can no longer be
// asked anything. The last test takes the same path through the application's forwarding calls.
std::vector<std::string> events;

class RecordingAction : public UndoAction
{
public:
    RecordingAction(std::string actionName, int nameId = 5002, bool modifies = true)
        : UndoAction(nameId), label(std::move(actionName)), modifiesScene(modifies)
    {
    }
    ~RecordingAction() override { events.push_back(label + ":destroyed"); }
    void Redo() override { events.push_back(label + ":redo"); }
    void Undo() override { events.push_back(label + ":undo"); }
    bool ModifiesScene() const override { return modifiesScene; }

    std::string label;
    bool modifiesScene;
};

// The document's side: the steps it hears of.
class RecordingUndoHost : public UndoHost
{
public:
    void StepDone(bool modifies, bool redraw) override
    {
        // Both flags fold into one word: (true, false) gives "modifies", (false, true) gives
        // "keeps+redraw".
        steps.push_back(std::string(modifies ? "modifies" : "keeps") + (redraw ? "+redraw" : ""));
    }
    std::vector<std::string> steps;
};

class UndoStackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Actions left on the previous test's stack log their destruction as that fixture goes,
        // after its test body, so the log must be emptied here.
        events.clear();
        hostInstall.Install(&host);
    }

    UndoStack stack;
    RecordingUndoHost host;
    // Declared after the host so that it is destroyed first, while the host still exists.
    ScopedInstall<UndoHost> hostInstall;
    std::vector<std::string>& steps = host.steps;
};

TEST_F(UndoStackTest, PushUndoPushDestroysTheUndoneActionWhichCannotBeRedone)
{
    stack.Add(std::make_unique<RecordingAction>("A"));
    stack.Add(std::make_unique<RecordingAction>("B"));
    stack.Undo();
    // The undo left the position at 0, on A, so B is the redo entry this push drops, and B is
    // destroyed before C is performed.
    stack.Add(std::make_unique<RecordingAction>("C"));
    EXPECT_EQ(events, (std::vector<std::string>{"A:redo", "B:redo", "B:undo", "B:destroyed", "C:redo"}));
    EXPECT_EQ(stack.GetCount(), 2);
    // The position is the index of the last performed action: 1 with A and C done, -1 once both
    // are undone.
    EXPECT_EQ(stack.GetPosition(), 1);
    EXPECT_FALSE(stack.GetRedoName().has_value());
    events.clear();
    stack.Redo();
    EXPECT_TRUE(events.empty());
    stack.Undo();
    stack.Undo();
    // Only two actions are done, so this third undo must change nothing and log nothing.
    stack.Undo();
    EXPECT_EQ(events, (std::vector<std::string>{"C:undo", "A:undo"}));
    EXPECT_EQ(stack.GetPosition(), -1);
    stack.Redo();
    EXPECT_EQ(stack.GetPosition(), 0);
    EXPECT_EQ(events.back(), "A:redo");
}

TEST_F(UndoStackTest, NamesAreTheFirstLineOfTheStringCutBeforeAnOpeningParenthesis)
{
    struct Case
    {
        int id;
        const char* name;
    };
    // 57635 "Cut\n...", 3003 "Bring to Top\n...", 5010 "Insert Point"; an id without a string is nameless.
    const Case cases[] = {{57635, "Cut"}, {3003, "Bring to Top"}, {5010, "Insert Point"}, {999999, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(UndoAction::NameFromString(c.id), c.name);
    }
    EXPECT_FALSE(stack.GetUndoName().has_value());
    stack.Add(std::make_unique<RecordingAction>("A", 57635));
    EXPECT_EQ(stack.GetUndoName(), std::optional<std::string>("Cut"));
    stack.Undo();
    EXPECT_FALSE(stack.GetUndoName().has_value());
    EXPECT_EQ(stack.GetRedoName(), std::optional<std::string>("Cut"));
}

TEST_F(UndoStackTest, TheDocumentHearsOfEveryStepAndUndoAndRedoRedraw)
{
    stack.Add(std::make_unique<RecordingAction>("A", 5005, false));
    stack.Add(std::make_unique<RecordingAction>("B"));
    stack.Undo();
    stack.Redo();
    stack.Undo();
    stack.Undo();
    stack.Undo();
    // Seven calls give six steps: the two pushes report without redraw, B's undo, redo and undo
    // report "modifies+redraw", A's undo "keeps+redraw", and the last undo finds nothing to
    // report.
    EXPECT_EQ(steps, (std::vector<std::string>{"keeps", "modifies", "modifies+redraw", "modifies+redraw",
                                               "modifies+redraw", "keeps+redraw"}));
    // Both actions are undone at this point, so the count of 2 also shows that a null push drops
    // no redo entries.
    stack.Add(nullptr);
    EXPECT_EQ(stack.GetCount(), 2);
}

TEST_F(UndoStackTest, ClearDeletesEveryActionLastFirst)
{
    stack.Add(std::make_unique<RecordingAction>("A"));
    stack.Add(std::make_unique<RecordingAction>("B"));
    // Leaves A done and B undone, so that Clear has to delete on both sides of the position.
    stack.Undo();
    events.clear();
    stack.Clear();
    EXPECT_EQ(events, (std::vector<std::string>{"B:destroyed", "A:destroyed"}));
    EXPECT_EQ(stack.GetPosition(), -1);
    EXPECT_EQ(stack.GetCount(), 0);
}

TEST_F(UndoStackTest, TheApplicationForwardsToItsStack)
{
    App& app = App::Get();
    app.ResetForTests();
    app.AddUndoAction(std::make_unique<RecordingAction>("A", 57637));
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Paste"));
    app.Undo();
    EXPECT_EQ(app.GetRedoName(), std::optional<std::string>("Paste"));
    app.Redo();
    app.ClearUndo();
    EXPECT_FALSE(app.GetUndoName().has_value());
    // Checked before the closing reset, so the destruction is the work of ClearUndo.
    EXPECT_EQ(events.back(), "A:destroyed");
    app.ResetForTests();
}

} // namespace
