#include "app/document/SceneShell.h"

#include "app/document/objects/PropertyPanel.h"

namespace {

SceneShell defaultShell;
SceneShell* installedShell = nullptr;

} // namespace

SceneShell::~SceneShell() = default;

SceneShell& SceneShell::Get()
{
    return installedShell ? *installedShell : defaultShell;
}

SceneShell* SceneShell::Install(SceneShell* shell)
{
    SceneShell* previous = installedShell;
    installedShell = shell == &defaultShell ? nullptr : shell;
    return previous;
}

void SceneShell::MarkViewportDirty() {}
void SceneShell::RedrawViewport() {}
void SceneShell::UpdateCommandStates() {}
void SceneShell::ShowEditorControls() {}
void SceneShell::BeginWaitCursor() {}
void SceneShell::EndWaitCursor() {}
void SceneShell::SetViewCursor(int) {}
void SceneShell::FitCamerasToTerrain(Object*) {}
void SceneShell::ShowHelp(int) {}

PropertyPanel* SceneShell::GetPanel()
{
    return nullptr;
}

void SceneShell::SetPanel(std::unique_ptr<PropertyPanel>) {}

std::unique_ptr<PropertyPanel> SceneShell::CreateEmptyPanel()
{
    return nullptr;
}

std::unique_ptr<PropertyPanel> SceneShell::CreateMultiTypePanel(const std::vector<Object*>&)
{
    return nullptr;
}

bool SceneShell::GetViewLens(ViewLens&)
{
    return false;
}
