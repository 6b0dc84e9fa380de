#pragma once

#include <vector>

#include "app/document/tools/Tool.h"
#include "app/document/tools/ToolCommands.h"
#include "core/base/ObjectHandle.h"
#include "core/base/ObjectTable.h"
#include "tools/create/ClassDefaults.h"

class Object;
class PropList;

// The base of every tool that adds an object by hand. Made current, it shows the class's default properties in the
// side panel (the panel edits the class's default list in place, so a value typed there applies to the next click
// and to every later object of the class), leaves control-point editing, remembers the selection and deselects
// everything: a creation is open. The subclass follows the cursor and, on the click that completes the object,
// hands it over (FinishCreate): one undo step adds it to the scene selected alone. With CTRL held the tool stays and
// opens the next creation at once; otherwise the Move tool becomes current at the start of the next frame, so that
// the tool is never deleted inside its own handler. ESC, another tool or undoing cancel an open creation and give
// the remembered selection back.
//
// What is the same for every class is done here from the tool's row of the button table (ToolCommands): the
// command (its string names the undo steps and gives the status line's prompt), the cursor, the panel of the row's
// object class over that class's default list, the reading of the defaults (ClassDefaults) and the creation of the
// object as its type. A tool writes only its gesture and how it makes its object.
//
// CreateTool is abstract: its row in the class table creates nothing.
class CreateTool : public Tool
{
public:
    // The application's add cursor.
    static constexpr int kAddCursor = ToolCommands::kAddCursor;
    // The deferred request the scene answers by making a tool current.
    static constexpr int kSetToolRequest = 0;

    explicit CreateTool(const ObjectHandle& handle);
    // An open creation is cancelled (the selection comes back) unless the program is ending.
    ~CreateTool() override;

    BRELLOW_CLASS(CreateTool, Tool);

    // ---- Control ----

    // Nothing: the subclasses draw what they are making.
    void Draw(DrawContext& context) override;
    // The tool's update, then, while the left button is held in this tool and no navigation drag runs, the view
    // scrolls when the cursor is near its edge, and the tool follows the ground that moved under the cursor.
    void Update() override;
    // The press takes the capture and the release gives it back, unless a navigation drag takes them; false.
    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    // The Tool keys, then ESC: the Move tool becomes current at once (this tool is gone then); other keys are not
    // handled.
    bool OnKeyDown(int virtualKey) override;

    // ---- Tool ----

    // The cursor and the prompt, control-point editing off, the panel, and a creation opens.
    void Activate() override;
    // The row's cursor (the add cursor where the row has none).
    void SetCursor() override;
    // The row's command; 0 for a tool without a row.
    int GetCommandId() const override;
    // Replaced by another tool: an open creation is cancelled now, before the next tool starts.
    void Deactivate() override;

    // ---- CreateTool ----

    // Remembers the selection (unlocked objects) and deselects everything; the creation is open.
    virtual void BeginCreate();
    // Releases the capture; an open creation closes and the remembered selection is selected again.
    virtual void CancelCreate();
    // The completed object (made by class, initialised, not in the scene) becomes one undo step named by the
    // string of nameId, which adds it to the scene selected alone; the object is the undo step's from now on. With
    // CTRL held the next creation opens at once, else the Move tool is asked for at the start of the next frame.
    virtual void FinishCreate(Object* object, int nameId);
    // Shows the tool-mode panel of the row's object class over its default list (none without a row).
    virtual void CreatePanel();

    // The class the tool adds: its row's object class; 0 without a row.
    virtual int GetObjectClassId() const;
    // The default list of that class; null without a row.
    PropList* GetDefaultList() const;
    // Reads the defaults from now on through the reader (not owned; null: the class's list again). Tests hand a
    // tool a reader that records what it reads.
    void SetDefaultsReader(ClassDefaults* reader) { defaultsReader = reader; }

    // ---- State (tests) ----

    bool IsCreating() const { return creating; }
    const std::vector<ObjectHandle>& GetSavedSelection() const { return savedSelection; }

protected:
    // The panel of the class over its default list becomes the side panel (none when the interface layer makes
    // none).
    static void ShowDefaultsPanel(int classId, PropList& defaults);
    // The view is drawn again in the next frame.
    static void Redraw();
    // The Move tool becomes current at once; the caller is gone when it returns and touches nothing more.
    static void ReturnToMoveTool();

    // The reader of the row's class's defaults.
    ClassDefaults& Defaults();
    // A new object of the row's class as a T; null when the class makes none.
    template <class T>
    T* CreateClassObject() const
    {
        return CreateObjectOf<T>(GetObjectClassId());
    }
    // Writes a number into the class's default list ("%f"), held to its record's range: a value the tool derives for
    // the panel to show. Nothing without a list, and for a value that is not finite.
    void WriteDefault(int id, float value);
    // FinishCreate with the tool's own command.
    void Finish(Object* object) { FinishCreate(object, GetCommandId()); }

    // A creation is open: BeginCreate ran, and neither FinishCreate nor the cancel since.
    bool creating = false;
    // The objects selected when the creation opened.
    std::vector<ObjectHandle> savedSelection;

private:
    // The tool's row; false for a tool without one.
    bool FindRow(ToolCommands::ButtonRow& row) const;

    ClassDefaults classDefaults;
    bool classDefaultsReady = false;
    ClassDefaults* defaultsReader = nullptr;
};
