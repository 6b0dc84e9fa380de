#include "app/document/tools/Tool.h"

#include "app/document/SceneShell.h"

Tool::Tool(const ObjectHandle& ownHandle) : Control(ownHandle) {}

Tool::~Tool() = default;

void Tool::AfterUpdate() {}

void Tool::Activate()
{
    SetCursor();
}

bool Tool::WorksOnSelection() const
{
    return false;
}

void Tool::OnSelectionChanged() {}

void Tool::SetCursor()
{
    SceneShell::Get().SetViewCursor(0);
}

bool Tool::AllowsContextMenu() const
{
    return false;
}

int Tool::GetHelpContextId() const
{
    return 0;
}
