/*
 * Answers the engine's questions while it draws by asking the application, its main frame, the
 * scene and Qt's window list afresh at each call. A main frame that is not there counts as one at
 * rest, and an absent scene as one that records no movie.
 */
#include "app/shell/AppRenderHost.h"

#include <QGuiApplication>
#include <QWindow>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/document/Scene.h"

bool AppRenderHost::IsFrameSizingOrMoving() const
{
    const MainFrame* frame = App::Get().GetMainFrame();
    return frame && frame->IsSizing();
}

bool AppRenderHost::GetWindowScreenRect(GfxWindow window, GfxRect& rect) const
{
    // With no application object, or one without a GUI, the cast gives null and the window list is
    // not asked; rect stays as the caller left it.
    if (!window || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Only handles that are windows of this program are looked at.
    for (QWindow* candidate : QGuiApplication::allWindows()) {
        if (static_cast<void*>(candidate) != window)
            continue;
        const QPoint origin = candidate->mapToGlobal(QPoint(0, 0));
        // Right and bottom lie one past the last pixel: an 800 by 600 window at (100, 50) gives
        // 100, 50, 900, 650.
        rect = GfxRect{origin.x(), origin.y(), origin.x() + candidate->width(), origin.y() + candidate->height()};
        return true;
    }
    return false;
}

bool AppRenderHost::RenderFrame()
{
    App::Get().Render();
    return true;
}

bool AppRenderHost::IsFrameRateShown() const
{
    const Scene* scene = Scene::Get();
    return App::Get().GetCommandLine().showFrameRate && !(scene && scene->IsRecordingMovie());
}

bool AppRenderHost::GetFrameStatistics(uint32_t& frames, uint32_t& updateMs, uint32_t& renderMs) const
{
    const App::FrameStatistics& statistics = App::Get().GetFrameStatistics();
    frames = statistics.frames;
    updateMs = statistics.updateMs;
    renderMs = statistics.renderMs;
    return true;
}

void AppRenderHost::ResetFrameCount()
{
    App::Get().ResetFrameCount();
}
