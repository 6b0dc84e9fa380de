#pragma once

#include "app/document/SceneShell.h"

// The main frame's side of the scene document: the viewport's redraws and the
// wait cursor. What the menus, the side panel and the help need comes with
// them; until then the scene's requests for them do nothing.
class AppSceneShell : public SceneShell
{
public:
    void MarkViewportDirty() override;
    // Both cameras over the middle of the terrain's lot (View::ResetViewpoints).
    void FitCamerasToTerrain(Object* terrain) override;
    void RedrawViewport() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    // The main frame's title, menus and bars; its help pages.
    void UpdateCommandUI() override;
    // The main frame's chrome shown or hidden, its placement read and put back.
    void ShowEditorControls() override;
    void HideEditorControls() override;
    void MinimizeMainFrame() override;
    bool SaveFramePlacement(std::vector<uint8_t>& placement) override;
    void RestoreFramePlacement(const std::vector<uint8_t>& placement) override;
    void ShowHelp(int contextId) override;
    // The view's block through the current view; without one, the default shell's.
    bool LoadViewSettings(PropertyStream& stream) override;
    void SaveViewSettings(PropertyStream& stream) override;
    // The landscape save dialog.
    bool PromptSaveLandscape(std::string& path) override;
    bool PromptSaveModel(std::string& path, const std::string& folder) override;
    // The movie-done dialog over the main frame.
    void ShowMovieDone(const std::string& path) override;
    // The view's current camera with the perspective projection's planes.
    bool GetViewLens(ViewLens& lens) override;
    bool IsViewTopDown() override;
    void SetViewEyeAndTarget(const Vec3& eye, const Vec3& target) override;
    // The application's cursor of the index on the viewport.
    void SetViewCursor(int cursorIndex) override;
    // The main frame's side panel; the empty and the multi-type panel from the installed panel factory.
    PropertyPanel* GetPanel() override;
    void SetPanel(std::unique_ptr<PropertyPanel> panel) override;
    std::unique_ptr<PropertyPanel> CreateEmptyPanel() override;
    std::unique_ptr<PropertyPanel> CreateMultiTypePanel(const std::vector<Object*>& selection) override;
};
