#include "tools/create/CreateTool.h"

#include <cmath>
#include <memory>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/PropertyPanel.h"
#include "app/document/properties/PropList.h"
#include "app/document/undo/CreateAction.h"
#include "app/document/undo/SelectAction.h"
#include "core/base/ClassTable.h"

CreateTool::CreateTool(const ObjectHandle& ownHandle) : Tool(ownHandle) {}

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

float CreateTool::DefaultFloat(const PropList& defaults, int id)
{
    const float value = defaults.GetFloat(id, 0.0f);
    return std::isfinite(value) ? value : 0.0f;
}

void CreateTool::Redraw()
{
    MarkViewportDirty();
}

// ---- Control

void CreateTool::Draw(DrawContext&) {}

void CreateTool::Update()
{
    Tool::Update();
    if (!captured || dragMode != DragMode::None)
        return;
    if (ToolHost::Get().EdgeScroll(point, false))
        OnMouseMove(point);
}

bool CreateTool::OnLButtonDown(const ScreenPoint& at)
{
    if (Tool::OnLButtonDown(at))
        return true;
    BeginCapture();
    return false;
}

bool CreateTool::OnLButtonUp(const ScreenPoint& at)
{
    if (Tool::OnLButtonUp(at))
        return true;
    EndCapture();
    return false;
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
    SetViewCursor(kAddCursor);
}

void CreateTool::Deactivate()
{
    if (creating)
        CancelCreate();
}

// ---- CreateTool

void CreateTool::BeginCreate()
{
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

void CreateTool::FinishCreate(Object* object, int nameId)
{
    EndCapture();
    App& app = App::Get();
    app.AddUndoAction(std::make_unique<CreateAction>(SelectAction::Resolve(savedSelection), object, nameId));
    creating = false;
    if (ToolHost::Get().IsCtrlDown()) {
        BeginCreate();
        return;
    }
    if (Scene* scene = Scene::Get())
        app.GetDeferredRequests().Add({scene->handle, kSetToolRequest, ClassIds::MoveTool});
}
