#pragma once

#include <array>
#include <memory>
#include <string>
#include <cstdint>
#include <vector>

#include "core/math/Vec3.h"
#include "platform/seam/Seam.h"

class Object;
class PropertyPanel;
class PropertyStream;

// What the scene document asks of the program's windows above it: the viewport's redrawing, the main frame's
// command states, editor controls, side panel and help, the wait cursor and the view's cursor and cameras. The
// shell installs its own once its main frame exists; until then, and in tests that install nothing, the default
// shell does nothing, holds no panel and makes none.
class SceneShell : public Seam<SceneShell>
{
public:
    // The view's current camera as the sky and the effects see it: the eye, the vertical field of view
    // (radians) and the near and far planes of the perspective projection.
    struct ViewLens
    {
        Vec3 eye;
        float fov = 1.2217305f;
        float nearPlane = 6.0f;
        float farPlane = 30000.0f;
    };

    // The viewport renders in the next frame.
    virtual void MarkViewportDirty();
    // The viewport renders now (a global change is shown at once).
    virtual void RedrawViewport();
    // The main frame brings its title and its menus' and bars' states up to date.
    virtual void UpdateCommandUI();
    // The main frame shows its menus, bars, side panel and status line (a new document).
    virtual void ShowEditorControls();
    // The main frame hides its menus, bars, side panel and status line (a walkthrough inside the main window).
    virtual void HideEditorControls();
    // The main frame is minimised (a system key left the full-screen walkthrough).
    virtual void MinimizeMainFrame();
    // The main frame's window placement in the shell's own form; false (placement untouched) without a main frame
    // (the default).
    virtual bool SaveFramePlacement(std::vector<uint8_t>& placement);
    // Shows the main frame restored, then puts it where the placement says (an empty or unreadable placement
    // leaves it restored where it is).
    virtual void RestoreFramePlacement(const std::vector<uint8_t>& placement);
    // The wait cursor from Begin to the matching End (they nest).
    virtual void BeginWaitCursor();
    virtual void EndWaitCursor();
    // The view's cursor by the application's cursor index.
    virtual void SetViewCursor(int cursorIndex);
    // Both view cameras fitted to the terrain (null: the scene has none).
    virtual void FitCamerasToTerrain(Object* terrain);
    // The help topic of the context id.
    virtual void ShowHelp(int contextId);
    // The current camera of the view; false without a view (the default), the lens then untouched.
    virtual bool GetViewLens(ViewLens& lens);
    // The view looks straight down (its top-down mode); false without a view (the default).
    virtual bool IsViewTopDown();
    // The view's current camera moves: its eye, then its target, and the view follows. Nothing without a view (the
    // default).
    virtual void SetViewEyeAndTarget(const Vec3& eye, const Vec3& target);

    // The view's block of the landscape file ("[ViewSettings 0]", "[ViewSettings 1]", "ViewSetting"). Without a
    // view the default shell reads the block past (so the price list after it is found) and keeps its values, and
    // writes the values it read last (a new document's: both cameras at the origin, top-down).
    virtual bool LoadViewSettings(PropertyStream& stream);
    virtual void SaveViewSettings(PropertyStream& stream);
    // Asks for the path a landscape is saved under (Save As): true with path set, false when the user cancelled.
    // path holds the proposed name on entry. The default shell answers false.
    virtual bool PromptSaveLandscape(std::string& path);
    // Asks for the path a designed model is written to: true with path set, false when the user cancelled. folder
    // names the designer's data folder, which the dialog may ignore. The default shell answers false.
    virtual bool PromptSaveModel(std::string& path, const std::string& folder);
    // A movie was written completely to the path: the main frame offers to play it or make it the screen saver's
    // movie. The default shell only logs it.
    virtual void ShowMovieDone(const std::string& path);

    // The side panel shown now; null when none.
    virtual PropertyPanel* GetPanel();
    // Installs the panel as the side panel (null: none).
    virtual void SetPanel(std::unique_ptr<PropertyPanel> panel);
    // A new empty property panel, and the panel of a selection of several classes; null by default.
    virtual std::unique_ptr<PropertyPanel> CreateEmptyPanel();
    virtual std::unique_ptr<PropertyPanel> CreateMultiTypePanel(const std::vector<Object*>& selection);

private:
    // The view block the default shell read last: eye and target of each camera, and the mode.
    std::array<float, 12> viewValues{};
    int32_t viewMode = 0;
};

// Shows the wait cursor for the life of the scope.
class SceneShellWaitCursor
{
public:
    SceneShellWaitCursor() { SceneShell::Get().BeginWaitCursor(); }
    ~SceneShellWaitCursor() { SceneShell::Get().EndWaitCursor(); }
    SceneShellWaitCursor(const SceneShellWaitCursor&) = delete;
    SceneShellWaitCursor& operator=(const SceneShellWaitCursor&) = delete;
};

extern template class Seam<SceneShell>;
