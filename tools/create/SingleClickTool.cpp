/*
 * Keeps one preview object outside the scene, known only by its handle, and turns it into the new
 * object at the press. Moves and presses both go through TrackCursor, which picks the ground and
 * then makes, sets up again or drops the preview. The flag previewEditing records an open edit,
 * which is ended before the object is placed or deleted.
 */
#include "tools/create/SingleClickTool.h"

#include "app/base/App.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Object.h"

SingleClickTool::SingleClickTool(const ObjectHandle& ownHandle) : CreateTool(ownHandle) {}

SingleClickTool::~SingleClickTool()
{
    if (!App::Get().IsTerminating())
        DropPreview(false);
}

Object* SingleClickTool::GetPreview() const
{
    return Object::ResolveObject(preview);
}

void SingleClickTool::DropPreview(bool later)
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

void SingleClickTool::Draw(DrawContext& context)
{
    if (Object* object = GetPreview())
        object->Draw(context);
}

bool SingleClickTool::OnLButtonDown(const ScreenPoint& at)
{
    if (CreateTool::OnLButtonDown(at))
        return true;
    // Tracks once more so the preview stands at the press itself, and exists even if no mouse move
    // came before.
    TrackCursor();
    if (Object* object = GetPreview()) {
        if (previewEditing)
            object->EndEdit();
        previewEditing = false;
        // The handle is cleared before the hand-over: the object then belongs to the undo step,
        // and a later DropPreview must not find and delete it.
        preview = ObjectHandle();
        OnPlacing(object);
        Finish(object);
    }
    return true;
}

bool SingleClickTool::OnMouseMove(const ScreenPoint& at)
{
    if (Tool::OnMouseMove(at))
        return true;
    TrackCursor();
    Redraw();
    return true;
}

// ---- Tool

void SingleClickTool::Deactivate()
{
    // The preview goes first, while this class still knows it; the base then restores the
    // selection.
    DropPreview(false);
    CreateTool::Deactivate();
}

// ---- SingleClickTool

void SingleClickTool::OnPlacing(Object*) {}

void SingleClickTool::TrackCursor()
{
    if (!creating)
        return;
    Vec3 hit;
    if (!ToolHost::Get().PickPoint(point, hit, GetPickMode())) {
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
    // Set up outside its edit, then held in the edit while it follows the cursor.
    InitObject(hit);
    object->BeginEdit(kPreviewEditKind);
    previewEditing = true;
}

void SingleClickTool::CreateObject()
{
    if (GetPreview())
        return;
    if (Object* created = CreateClassObject<Object>())
        preview = created->handle;
}
