#include "app/shell/AppRenderHost.h"

#include <QGuiApplication>
#include <QWindow>

#include "app/base/App.h"
#include "app/base/MainFrame.h"

bool AppRenderHost::IsFrameSizingOrMoving() const
{
    const MainFrame* frame = App::Get().GetMainFrame();
    return frame && frame->IsSizing();
}

bool AppRenderHost::GetWindowScreenRect(GfxWindow window, GfxRect& rect) const
{
    if (!window || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Only handles that are windows of this program are looked at.
    for (QWindow* candidate : QGuiApplication::allWindows()) {
        if (static_cast<void*>(candidate) != window)
            continue;
        const QPoint origin = candidate->mapToGlobal(QPoint(0, 0));
        rect = GfxRect{origin.x(), origin.y(), origin.x() + candidate->width(), origin.y() + candidate->height()};
        return true;
    }
    return false;
}
