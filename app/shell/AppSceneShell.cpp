#include "app/shell/AppSceneShell.h"

#include <QApplication>
#include <QCursor>

#include "app/base/App.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"

namespace {
Viewport* CurrentViewport()
{
    View* view = View::Current();
    return view ? view->GetViewport() : nullptr;
}
} // namespace

AppSceneShell::~AppSceneShell()
{
    SceneShell* installed = SceneShell::Install(nullptr);
    if (installed != this)
        SceneShell::Install(installed);
}

void AppSceneShell::MarkViewportDirty()
{
    if (Viewport* viewport = CurrentViewport())
        viewport->SetDirty();
}

void AppSceneShell::RedrawViewport()
{
    if (Viewport* viewport = CurrentViewport()) {
        viewport->SetDirty();
        App::Get().Render();
    }
}

void AppSceneShell::BeginWaitCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void AppSceneShell::EndWaitCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

bool AppSceneShell::GetViewLens(ViewLens& lens)
{
    View* view = View::Current();
    if (!view)
        return false;
    const Camera& camera = view->GetCurrentCamera();
    lens.eye = camera.Eye;
    lens.fov = camera.Fov;
    lens.nearPlane = View::kPerspectiveNear;
    lens.farPlane = View::kPerspectiveFar;
    return true;
}
