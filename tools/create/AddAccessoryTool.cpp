#include "tools/create/AddAccessoryTool.h"

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "objects/plants/models/Accessory.h"
#include "platform/input/VirtualKeys.h"

AddAccessoryTool::AddAccessoryTool(const ObjectHandle& ownHandle) : CreateTool(ownHandle) {}

AddAccessoryTool::~AddAccessoryTool()
{
    if (!App::Get().IsTerminating())
        DropPreview(false);
}

Object* AddAccessoryTool::GetPreview() const
{
    return Object::ResolveObject(preview);
}

void AddAccessoryTool::DropPreview(bool later)
{
    Object* object = GetPreview();
    preview = ObjectHandle();
    if (!object)
        return;
    if (previewEditing)
        object->EndEdit();
    previewEditing = false;
    if (later)
        App::Get().DeleteObjectLater(object);
    else
        App::Get().DeleteObject(object);
}

// ---- Control

void AddAccessoryTool::Draw(DrawContext& context)
{
    if (Object* object = GetPreview())
        object->Draw(context);
}

bool AddAccessoryTool::OnLButtonDown(const ScreenPoint& at)
{
    if (CreateTool::OnLButtonDown(at))
        return true;
    TrackCursor();
    if (Object* object = GetPreview()) {
        if (previewEditing)
            object->EndEdit();
        previewEditing = false;
        preview = ObjectHandle();
        FinishCreate(object, GetCommandId());
    }
    return true;
}

bool AddAccessoryTool::OnMouseMove(const ScreenPoint& at)
{
    if (Tool::OnMouseMove(at))
        return true;
    TrackCursor();
    Redraw();
    return true;
}

bool AddAccessoryTool::OnKeyDown(int virtualKey)
{
    if (Tool::OnKeyDown(virtualKey))
        return true;
    if (virtualKey != VirtualKey::Escape)
        return false;
    // This tool is handed to the deferred deletion here: nothing touches it after the call.
    if (Scene* scene = Scene::Get())
        scene->SetTool(ClassIds::MoveTool);
    return true;
}

// ---- Tool

void AddAccessoryTool::Deactivate()
{
    DropPreview(false);
    CreateTool::Deactivate();
}

// ---- CreateTool

void AddAccessoryTool::CreatePanel()
{
    ShowDefaultsPanel(ClassIds::Accessory, Accessory::DefaultProps());
}

// ---- AddAccessoryTool

int AddAccessoryTool::GetObjectClassId() const
{
    return ClassIds::Accessory;
}

void AddAccessoryTool::TrackCursor()
{
    if (!creating)
        return;
    Vec3 hit;
    if (!ToolHost::Get().PickPoint(point, hit, kPickMode)) {
        // Off the ground: the preview goes until the cursor meets the ground again.
        DropPreview(true);
        return;
    }
    if (GetPreview()) {
        InitObject(hit);
        return;
    }
    CreateObject();
    Object* object = GetPreview();
    if (!object)
        return;
    // Initialised outside its edit, then held in the edit while it follows the cursor.
    InitObject(hit);
    object->BeginEdit(kPreviewEditKind);
    previewEditing = true;
}

void AddAccessoryTool::CreateObject()
{
    if (GetPreview())
        return;
    if (Object* created = CreateObjectOf<Object>(GetObjectClassId()))
        preview = created->handle;
}

void AddAccessoryTool::InitObject(const Vec3& at)
{
    auto* accessory = dynamic_cast<Accessory*>(GetPreview());
    if (!accessory)
        return;
    const PropList& defaults = Accessory::DefaultProps();
    accessory->Init(defaults.GetString(Accessory::kPropModel, ""), at, Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f),
                    DefaultFloat(defaults, Accessory::kPropElevation), defaults.GetBool(Accessory::kPropAlign, false),
                    true);
}
