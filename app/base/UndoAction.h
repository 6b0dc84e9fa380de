#pragma once

#include <string>

// One editing step the user can take back: created by its command, pushed onto the application's undo stack
// (which performs it) and owned by the stack from then on. Actions hold the objects they work on by handle and skip
// a handle that no longer resolves: objects also go away outside the stack.
class UndoAction
{
public:
    // The name is the first line of the string nameId (up to the first line feed), cut before the first " (" when
    // it has one; the main frame shows it in its Undo and Redo items.
    explicit UndoAction(int nameId);
    UndoAction(const UndoAction&) = delete;
    UndoAction& operator=(const UndoAction&) = delete;
    // An action whose step is not performed when it is destroyed gives up the objects it alone holds
    // (App::DeleteObjectLater); the base holds none.
    virtual ~UndoAction();

    // Performs the step; also called when the action is pushed.
    virtual void Redo() = 0;
    // Takes the step back.
    virtual void Undo() = 0;
    // Whether the step changes the landscape (the document becomes modified); true for the base.
    virtual bool ModifiesScene() const;

    const std::string& GetName() const { return name; }

    // The name rule above, for any string id (an id without a string gives the empty name).
    static std::string NameFromString(int nameId);

private:
    std::string name;
};
