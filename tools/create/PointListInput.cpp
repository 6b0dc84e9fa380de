/*
 * Turns the editing keys into calls on the owning tool and keeps the last ground point picked
 * under the cursor.
 */
#include "tools/create/PointListInput.h"

#include "app/document/Scene.h"
#include "app/document/ToolHost.h"
#include "core/base/ClassTable.h"
#include "platform/input/VirtualKeys.h"

PointListInput::PointListInput(Owner& listOwner) : owner(listOwner) {}

// BACKSPACE and ENTER count as handled even when creating is false, so the caller sees them as
// used up though the owner is not called.
bool PointListInput::OnKeyDown(int virtualKey, bool creating)
{
    switch (virtualKey) {
    case VirtualKey::Back:
        if (creating)
            owner.RemoveLastPoint();
        return true;
    case VirtualKey::Return:
        if (creating)
            owner.FinishPoints();
        return true;
    case VirtualKey::Escape:
        // The tool is handed to the deferred deletion here: nothing touches it after the call.
        if (Scene* scene = Scene::Get())
            scene->SetTool(ClassIds::MoveTool);
        return true;
    default:
        return false;
    }
}

bool PointListInput::FollowCursor(const ScreenPoint& point, uint32_t mode)
{
    Vec3 hit;
    if (!ToolHost::Get().PickPoint(point, hit, mode))
        return false;
    rubber = hit;
    return true;
}
