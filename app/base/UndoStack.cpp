/*
 * Keeps the undo history as a list with a cursor: actions up to position are performed, those
 * above it can be redone. Add, Undo and Redo move the cursor first, then run the action, then
 * report through AfterStep, so the action and the host both see the new position.
 */
#include "app/base/UndoStack.h"

#include "app/base/UndoHost.h"

#include <utility>

#include "app/base/UndoAction.h"

UndoStack::~UndoStack()
{
    Clear();
}

void UndoStack::Add(std::unique_ptr<UndoAction> action)
{
    if (!action)
        return;
    // With five actions and position 2, indexes 3 and 4 are deleted and the new action lands at
    // index 3.
    TrimFrom(position + 1);
    actions.push_back(std::move(action));
    position = static_cast<int>(actions.size()) - 1;
    UndoAction& pushed = *actions.back();
    pushed.Redo();
    AfterStep(pushed, false);
}

void UndoStack::Undo()
{
    if (position < 0)
        return;
    UndoAction& action = *actions[static_cast<size_t>(position)];
    --position;
    action.Undo();
    AfterStep(action, true);
}

void UndoStack::Redo()
{
    // With nothing performed position + 1 is 0, so an empty list stops here as well.
    if (position + 1 >= static_cast<int>(actions.size()))
        return;
    ++position;
    UndoAction& action = *actions[static_cast<size_t>(position)];
    action.Redo();
    AfterStep(action, true);
}

std::optional<std::string> UndoStack::GetUndoName() const
{
    if (position < 0)
        return std::nullopt;
    return actions[static_cast<size_t>(position)]->GetName();
}

std::optional<std::string> UndoStack::GetRedoName() const
{
    if (position + 1 >= static_cast<int>(actions.size()))
        return std::nullopt;
    return actions[static_cast<size_t>(position + 1)]->GetName();
}

void UndoStack::Clear()
{
    TrimFrom(0);
    position = -1;
}

const UndoAction* UndoStack::GetAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(actions.size()))
        return nullptr;
    return actions[static_cast<size_t>(index)].get();
}

void UndoStack::TrimFrom(int index)
{
    // One at a time from the end: an action's destructor may look at the stack, which then no longer holds it.
    while (static_cast<int>(actions.size()) > index) {
        std::unique_ptr<UndoAction> last = std::move(actions.back());
        actions.pop_back();
        last.reset();
    }
    // Keeps position inside the shortened list; an emptied list gives 0 - 1 = -1, the
    // nothing-to-undo value.
    if (position >= static_cast<int>(actions.size()))
        position = static_cast<int>(actions.size()) - 1;
}

void UndoStack::AfterStep(const UndoAction& action, bool redraw)
{
    UndoHost::Get().StepDone(action.ModifiesScene(), redraw);
}
