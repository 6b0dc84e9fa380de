/*
 * Passes the scene document's requests on to the current view, its viewport and the main frame.
 * Each is looked up anew at every call and no pointer is kept, so a request that comes before the
 * frame is made or after it is gone does nothing or answers false or null. The view settings are
 * the exception: without a view they go to the base class. New panels come from the panel factory,
 * which needs no frame, and reach the frame through SetPanel.
 */
#include "app/shell/AppSceneShell.h"

#include <QApplication>
#include <QCursor>

#include "app/base/App.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/MovieDoneDlg.h"
#include "app/document/objects/PropertyPanel.h"
#include "app/document/objects/TerrainAccess.h"
#include "app/shell/AppWin.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "core/io/PropertyStream.h"

namespace {
Viewport* CurrentViewport()
{
    View* view = View::Current();
    return view ? view->GetViewport() : nullptr;
}
} // namespace

void AppSceneShell::MarkViewportDirty()
{
    // Only marks the picture as out of date; the frame tick draws it later, so several marks
    // between two ticks cost one redraw.
    if (Viewport* viewport = CurrentViewport())
        viewport->SetDirty();
}

void AppSceneShell::RedrawViewport()
{
    if (Viewport* viewport = CurrentViewport()) {
        // A device reset by a size change waits for the frame loop's check, which does not run under a dialog.
        viewport->CheckLostDevice();
        viewport->SetDirty();
        App::Get().Render();
    }
}

void AppSceneShell::BeginWaitCursor()
{
    // Qt stacks override cursors, so each call needs its own EndWaitCursor, and nested pairs keep
    // the wait cursor until the outermost one ends. Both test for a QApplication, without which
    // there is no cursor to change.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void AppSceneShell::EndWaitCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

void AppSceneShell::UpdateCommandUI()
{
    if (AppWin* frame = AppWin::Get())
        frame->UpdateCommandUI();
}

void AppSceneShell::ShowEditorControls()
{
    if (AppWin* frame = AppWin::Get())
        frame->ShowEditorControls(true);
}

void AppSceneShell::HideEditorControls()
{
    if (AppWin* frame = AppWin::Get())
        frame->ShowEditorControls(false);
}

PropertyPanel* AppSceneShell::GetPanel()
{
    AppWin* frame = AppWin::Get();
    return frame ? frame->GetPanel() : nullptr;
}

void AppSceneShell::SetPanel(std::unique_ptr<PropertyPanel> panel)
{
    // The panel is taken by value: without a frame it is destroyed as this returns, and a raw
    // pointer the caller kept to it would dangle.
    if (AppWin* frame = AppWin::Get())
        frame->SetPanel(std::move(panel));
}

std::unique_ptr<PropertyPanel> AppSceneShell::CreateEmptyPanel()
{
    return PropertyPanelFactory::Get().CreateEmpty();
}

std::unique_ptr<PropertyPanel> AppSceneShell::CreateMultiTypePanel(const std::vector<Object*>& selection)
{
    return PropertyPanelFactory::Get().CreateMultiType(selection);
}

void AppSceneShell::MinimizeMainFrame()
{
    if (AppWin* frame = AppWin::Get())
        frame->showMinimized();
}

bool AppSceneShell::SaveFramePlacement(std::vector<uint8_t>& placement)
{
    AppWin* frame = AppWin::Get();
    // Without a frame the answer is false and placement is left untouched.
    return frame && frame->ReadPlacement(placement);
}

void AppSceneShell::RestoreFramePlacement(const std::vector<uint8_t>& placement)
{
    if (AppWin* frame = AppWin::Get())
        frame->ApplyPlacement(placement);
}

void AppSceneShell::ShowHelp(int contextId)
{
    if (AppWin* frame = AppWin::Get())
        frame->ShowHelpTopic(contextId);
}

void AppSceneShell::FitCamerasToTerrain(Object* terrain)
{
    View* view = View::Current();
    TerrainAccess* ground = TerrainAccess::Of(terrain);
    if (!view || !ground)
        return;
    const Vec3 extent = ground->GetExtent();
    // The ground spans x and z, so the extent's y is dropped: (200, 30, 120) passes on (200, 120).
    view->ResetViewpoints(Vec2(extent.x, extent.z));
}

bool AppSceneShell::LoadViewSettings(PropertyStream& stream)
{
    View* view = View::Current();
    if (!view)
        return SceneShell::LoadViewSettings(stream);
    // Found first, so that a file without the block keeps its price list for the scene to read.
    if (!stream.SeekKey("[ViewSettings 0]"))
        return false;
    // From here the answer is true because the block was found; Load gives no result that could
    // change it.
    view->Load(stream);
    return true;
}

void AppSceneShell::SaveViewSettings(PropertyStream& stream)
{
    if (View* view = View::Current())
        view->Save(stream);
    else
        SceneShell::SaveViewSettings(stream);
}

bool AppSceneShell::PromptSaveLandscape(std::string& path)
{
    // The leading :: picks the free function; without it the name would find this method, which
    // would call itself without end.
    return ::PromptSaveLandscape(path);
}

bool AppSceneShell::PromptSaveModel(std::string& path, const std::string&)
{
    // The model dialog opens in the models' folder whatever the designer's own folder is.
    return ::PromptSaveModel(path);
}

void AppSceneShell::ShowMovieDone(const std::string& path)
{
    // Without a main frame the dialog has no parent. exec returns only when it is closed, so the
    // caller waits here while events go on being handled.
    MovieDoneDlg dialog(AppWin::Get(), path);
    dialog.exec();
}

bool AppSceneShell::GetViewLens(ViewLens& lens)
{
    View* view = View::Current();
    if (!view)
        return false;
    // Eye and field of view follow the current camera, while the two planes are the view's
    // constants. The lens is written only when there is a view.
    const Camera& camera = view->GetCurrentCamera();
    lens.eye = camera.Eye;
    lens.fov = camera.Fov;
    lens.nearPlane = View::kPerspectiveNear;
    lens.farPlane = View::kPerspectiveFar;
    return true;
}

bool AppSceneShell::IsViewTopDown()
{
    const View* view = View::Current();
    return view && view->IsTopDown();
}

void AppSceneShell::SetViewEyeAndTarget(const Vec3& eye, const Vec3& target)
{
    if (View* view = View::Current()) {
        view->SetEye(eye, false);
        view->SetTarget(target, true);
    }
}

void AppSceneShell::SetViewCursor(int cursorIndex)
{
    if (Viewport* viewport = CurrentViewport())
        viewport->SetCursor(App::Get().GetCursor(cursorIndex));
}
