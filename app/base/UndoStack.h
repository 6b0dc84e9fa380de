#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/UndoAction.h"

// The steps the user can take back and do again: an ordered list of actions and a position, the index of the
// last performed action (-1: nothing to undo). There is no size limit and no grouping. The application holds the
// program's stack (App::AddUndoAction and its neighbours forward to it).
//
// After every step the stack tells the document (UndoHost, which the scene installs): whether the step modifies the
// landscape, and whether the picture must be redrawn (Undo and Redo; a pushed action redraws through the changes it
// makes).
class UndoStack
{
public:
    UndoStack() = default;
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;
    ~UndoStack();

    // Deletes every action above the position (they can no longer be redone), appends the action, moves the
    // position to it and performs it (Redo), then tells the document of the step. Null: nothing.
    void Add(std::unique_ptr<UndoAction> action);
    // Nothing at position -1; else the position moves down by one and the action that was at the old position
    // is undone.
    void Undo();
    // Nothing at the last index; else the position moves up by one and that action is performed.
    void Redo();
    // The name of the action at the position, or none.
    std::optional<std::string> GetUndoName() const;
    // The name of the action above the position, or none.
    std::optional<std::string> GetRedoName() const;
    // Deletes every action (each gives up what it alone holds) and sets the position to -1.
    void Clear();

    int GetCount() const { return static_cast<int>(actions.size()); }
    int GetPosition() const { return position; }
    const UndoAction* GetAt(int index) const;

private:
    // Deletes the actions from index on, the last first.
    void TrimFrom(int index);
    void AfterStep(const UndoAction& action, bool redraw);

    std::vector<std::unique_ptr<UndoAction>> actions;
    int position = -1;
};
