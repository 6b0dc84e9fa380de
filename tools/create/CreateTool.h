#pragma once

#include <vector>

#include "app/document/tools/Tool.h"
#include "core/base/ObjectHandle.h"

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
// CreateTool is abstract: its row in the class table creates nothing.
class CreateTool : public Tool
{
public:
    // The application's add cursor.
    static constexpr int kAddCursor = 14;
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

    // ---- Tool ----

    // The cursor and the prompt, control-point editing off, the panel, and a creation opens.
    void Activate() override;
    void SetCursor() override;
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
    // Shows the class's tool-mode panel over its default list.
    virtual void CreatePanel() = 0;

    // ---- State (tests) ----

    bool IsCreating() const { return creating; }
    const std::vector<ObjectHandle>& GetSavedSelection() const { return savedSelection; }

protected:
    // The panel of the class over its default list becomes the side panel (none when the interface layer makes
    // none).
    static void ShowDefaultsPanel(int classId, PropList& defaults);
    // A default value as the tools read it: a missing, unreadable or non-finite number reads as 0.
    static float DefaultFloat(const PropList& defaults, int id);
    // The view is drawn again in the next frame.
    static void Redraw();

    // A creation is open: BeginCreate ran, and neither FinishCreate nor the cancel since.
    bool creating = false;
    // The objects selected when the creation opened.
    std::vector<ObjectHandle> savedSelection;
};
