/*
 * Opens, cancels and finishes the making of one object, with the flag creating tying the steps
 * together. Activate leaves sub-object mode, shows the panel and calls BeginCreate. A subclass's
 * gesture ends in FinishCreate; if it never gets there, Deactivate or the destructor calls
 * CancelCreate, which selects the remembered objects again. The panel, cursor, command and object
 * class come from the tool's button row through FindRow, so a tool without a row shows no panel,
 * uses the add cursor and reports 0 for the other two.
 */
#include "tools/create/CreateTool.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/PropertyPanel.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "app/document/undo/CreateAction.h"
#include "app/document/undo/SelectAction.h"
#include "core/base/ClassTable.h"
#include "platform/input/VirtualKeys.h"

CreateTool::CreateTool(const ObjectHandle& ownHandle) : Tool(ownHandle) {}

// A virtual call made here runs this class's CancelCreate, since the subclass's part is already
// destroyed. After a Deactivate that cancelled, creating is false and nothing is restored twice.
CreateTool::~CreateTool()
{
    // While a fatal error ends the program nothing is given back.
    if (creating && !App::Get().IsTerminating())
        CancelCreate();
}

// ---- Helpers

void CreateTool::ShowDefaultsPanel(int classId, PropList& defaults)
{
    SceneShell::Get().SetPanel(PropertyPanelFactory::Get().CreateForDefaults(classId, defaults));
}

void CreateTool::Redraw()
{
    MarkViewportDirty();
}

void CreateTool::ReturnToMoveTool()
{
    // The tool is handed to the deferred deletion here: nothing touches it after the call.
    if (Scene* scene = Scene::Get())
        scene->SetTool(ClassIds::MoveTool);
}

bool CreateTool::FindRow(ToolCommands::ButtonRow& row) const
{
    return ToolCommands::FindRowOfTool(GetClassId(), row);
}

int CreateTool::GetObjectClassId() const
{
    ToolCommands::ButtonRow row;
    return FindRow(row) ? row.objectClass : 0;
}

PropList* CreateTool::GetDefaultList() const
{
    ToolCommands::ButtonRow row;
    if (!FindRow(row) || !row.objectClassVariable || row.objectClass == 0)
        return nullptr;
    return &Object::DefaultPropsOf(*row.objectClassVariable);
}

// A reader set through SetDefaultsReader wins. The class's own reader is built at the first read
// and kept; it holds the list by pointer, so a value typed into the panel later is still seen.
ClassDefaults& CreateTool::Defaults()
{
    if (defaultsReader)
        return *defaultsReader;
    if (!classDefaultsReady) {
        classDefaults = ClassDefaults(GetDefaultList());
        classDefaultsReady = true;
    }
    return classDefaults;
}

// The range is asked of the list itself, because Defaults() may be answering through a test's
// reader. With a range of 0 to 100, 130 is stored as 100; an id without a number range is stored
// unclamped.
void CreateTool::WriteDefault(int id, float value)
{
    PropList* list = GetDefaultList();
    if (!list || !std::isfinite(value))
        return;
    float min = 0.0f;
    float max = 0.0f;
    if (ClassDefaults(list).GetRange(id, min, max))
        value = std::clamp(value, min, max);
    list->SetString(id, Prop::FormatFloat(value));
}

// ---- Control

void CreateTool::Draw(DrawContext&) {}

void CreateTool::Update()
{
    Tool::Update();
    if (!captured || dragMode != DragMode::None)
        return;
    // Scrolling moves the ground under a resting cursor, so the last point goes through the
    // virtual OnMouseMove again and the subclass picks afresh.
    if (ToolHost::Get().EdgeScroll(point, false))
        OnMouseMove(point);
}

bool CreateTool::OnLButtonDown(const ScreenPoint& at)
{
    if (Tool::OnLButtonDown(at))
        return true;
    BeginCapture();
    // False although the capture was taken: subclasses call this first and go on with their own
    // gesture only on false.
    return false;
}

bool CreateTool::OnLButtonUp(const ScreenPoint& at)
{
    if (Tool::OnLButtonUp(at))
        return true;
    EndCapture();
    return false;
}

bool CreateTool::OnKeyDown(int virtualKey)
{
    if (Tool::OnKeyDown(virtualKey))
        return true;
    if (virtualKey != VirtualKey::Escape)
        return false;
    ReturnToMoveTool();
    return true;
}

// ---- Tool

void CreateTool::Activate()
{
    Tool::Activate();
    if (Scene* scene = Scene::Get())
        scene->SetSubObjectMode(false);
    CreatePanel();
    BeginCreate();
}

void CreateTool::SetCursor()
{
    ToolCommands::ButtonRow row;
    SetViewCursor(FindRow(row) && row.cursor > 0 ? row.cursor : kAddCursor);
}

int CreateTool::GetCommandId() const
{
    ToolCommands::ButtonRow row;
    return FindRow(row) ? row.command : 0;
}

void CreateTool::Deactivate()
{
    if (creating)
        CancelCreate();
}

// ---- CreateTool

void CreateTool::BeginCreate()
{
    // Emptied first, so that without a scene nothing from an earlier creation can come back.
    // Handles are kept because objects may be deleted while the creation is open.
    savedSelection.clear();
    if (Scene* scene = Scene::Get()) {
        std::vector<Object*> selection;
        scene->GetSelection(selection, false);
        savedSelection = SelectAction::HandlesOf(selection);
        scene->SelectNone();
    }
    creating = true;
}

void CreateTool::CancelCreate()
{
    EndCapture();
    if (!creating)
        return;
    creating = false;
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    // Only what is still in the scene: an object of the selection may have gone meanwhile (undone, deleted).
    std::vector<Object*> selection;
    for (Object* object : SelectAction::Resolve(savedSelection))
        if (object && scene->GetObjects().Contains(object))
            selection.push_back(object);
    scene->Select(selection);
}

void CreateTool::CreatePanel()
{
    ToolCommands::ButtonRow row;
    if (PropList* defaults = GetDefaultList(); defaults && FindRow(row))
        ShowDefaultsPanel(row.objectClass, *defaults);
}

void CreateTool::FinishCreate(Object* object, int nameId)
{
    EndCapture();
    App& app = App::Get();
    // The action gets the selection remembered at the start, since BeginCreate has already
    // deselected everything in the scene.
    app.AddUndoAction(std::make_unique<CreateAction>(SelectAction::Resolve(savedSelection), object, nameId));
    // Must be false before the tool is replaced, or Deactivate would cancel and select the old
    // objects in place of the new one.
    creating = false;
    if (ToolHost::Get().IsCtrlDown()) {
        BeginCreate();
        return;
    }
    if (Scene* scene = Scene::Get())
        app.GetDeferredRequests().Add({scene->handle, kSetToolRequest, ClassIds::MoveTool});
}
