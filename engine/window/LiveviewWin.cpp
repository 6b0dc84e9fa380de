#include "engine/window/LiveviewWin.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include "core/base/Program.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/window/InputTarget.h"
#include "engine/window/LiveviewHost.h"
#include "platform/input/QtKeyTable.h"
#include "platform/input/QtWheelSteps.h"
#include "platform/input/VirtualKeys.h"

namespace {

// Leaves full screen and minimises the main frame, as the system keys and the
// task list do.
void LeaveFullscreen()
{
    if (CurrentDevice)
        CurrentDevice->SetFullscreen(false);
    LiveviewHost::Get().MinimizeMainFrame();
}

bool IsSystemKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::AltModifier) || qtKey == Qt::Key_Alt || qtKey == Qt::Key_F10;
}

bool IsTaskListKey(int qtKey)
{
    return qtKey == Qt::Key_Meta || qtKey == Qt::Key_Super_L || qtKey == Qt::Key_Super_R;
}

} // namespace

// The native window: every input event goes to the input target.
class LiveviewWin::Window final : public QWindow
{
public:
    explicit Window(LiveviewWin& owner) : liveview(owner)
    {
        // Above the other windows: a window manager that keeps a newly shown window from taking the focus away
        // from the active one, and stacks a full-screen window over the others only while it has the focus, would
        // otherwise leave the walk mapped under the editor's frame, showing nothing of it. The window is hidden
        // whenever the walk is not full screen.
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(0, 0, 100, 100);
        setCursor(Qt::BlankCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // A double click arrives as a second press (and a double-click event
        // after it, which is ignored).
        const ScreenPoint point = Mapped(event);
        InputTarget& target = InputTarget::Get();
        switch (event->button()) {
        case Qt::LeftButton:
            target.OnLButtonDown(point);
            break;
        case Qt::MiddleButton:
            target.OnMButtonDown(point);
            break;
        case Qt::RightButton:
            target.OnRButtonDown(point);
            break;
        default:
            break;
        }
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const ScreenPoint point = Mapped(event);
        InputTarget& target = InputTarget::Get();
        switch (event->button()) {
        case Qt::LeftButton:
            target.OnLButtonUp(point);
            break;
        case Qt::MiddleButton:
            target.OnMButtonUp(point);
            break;
        case Qt::RightButton:
            target.OnRButtonUp(point);
            break;
        default:
            break;
        }
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        InputTarget& target = InputTarget::Get();
        if (target.IsActive())
            target.OnMouseMove(Mapped(event));
        event->accept();
    }

    void wheelEvent(QWheelEvent* event) override
    {
        int32_t lines = 0;
        if (wheel.Take(event->angleDelta().y(), QtWheelSteps::ScrollLines(), lines))
            InputTarget::Get().OnMouseWheel(lines);
        event->accept();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int32_t virtualKey = QtKeyTable::VirtualKeyOf(event->key(), event->modifiers().toInt());
        event->accept();
        if (IsTaskListKey(event->key())) {
            Program::Log("LiveviewWin: TaskList requested.");
            LeaveFullscreen();
            return;
        }
        if (IsSystemKey(event->key(), event->modifiers())) {
            Program::Log("LiveviewWin: Sys key %u pressed. Minimizing app", static_cast<unsigned>(virtualKey));
            LeaveFullscreen();
            return;
        }
        if (virtualKey != 0) {
            heldKeys.insert(virtualKey);
            InputTarget::Get().OnKeyDown(virtualKey);
        }
    }

    void keyReleaseEvent(QKeyEvent* event) override
    {
        event->accept();
        if (IsTaskListKey(event->key()) || IsSystemKey(event->key(), event->modifiers()))
            return;
        const int32_t virtualKey = QtKeyTable::VirtualKeyOf(event->key(), event->modifiers().toInt());
        if (virtualKey != 0) {
            heldKeys.erase(virtualKey);
            InputTarget::Get().OnKeyUp(virtualKey);
        }
    }

    // The release of a key let go while another window had the keyboard never comes here: every key still held
    // goes to the program as released, so that the walker stops.
    void focusOutEvent(QFocusEvent* event) override
    {
        QWindow::focusOutEvent(event);
        const std::set<int32_t> keys = std::move(heldKeys);
        heldKeys.clear();
        for (const int32_t key : keys)
            InputTarget::Get().OnKeyUp(key);
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            // Closing ends the walkthrough; the window itself stays.
            event->ignore();
            if (RenderHost::Get().IsWalkthroughRunning())
                LiveviewHost::Get().StopWalkthrough();
            return true;
        }
        return QWindow::event(event);
    }

private:
    ScreenPoint Mapped(const QMouseEvent* event) const
    {
        const QPointF at = event->position();
        return liveview.ToBackBuffer(static_cast<int32_t>(std::floor(at.x())),
                                     static_cast<int32_t>(std::floor(at.y())));
    }

    LiveviewWin& liveview;
    QtWheelSteps wheel;
    // The keys pressed here and not released yet.
    std::set<int32_t> heldKeys;
};

LiveviewWin::LiveviewWin()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        Program::Fatal("Error creating liveview window");
    window = std::make_unique<Window>(*this);
}

LiveviewWin::~LiveviewWin() = default;

GfxWindow LiveviewWin::GetWindowHandle() const
{
    return static_cast<QWindow*>(window.get());
}

QWindow* LiveviewWin::GetWindow() const
{
    return window.get();
}

void LiveviewWin::UseOpenGLSurface(bool openGL)
{
    const QSurface::SurfaceType wanted = openGL ? QSurface::OpenGLSurface : QSurface::RasterSurface;
    if (window->surfaceType() == wanted)
        return;
    // The native window is made for one kind of surface; it is made again,
    // with the new one, when it is next shown.
    const bool shown = window->isVisible();
    if (window->handle())
        window->destroy();
    window->setSurfaceType(wanted);
    if (shown)
        window->show();
}

void LiveviewWin::Hide()
{
    window->hide();
}

void LiveviewWin::ShowFullscreen(int32_t backBufferWidth, int32_t backBufferHeight)
{
    backWidth = std::max(1, backBufferWidth);
    backHeight = std::max(1, backBufferHeight);
    Program::Log("LiveviewWin: Setting size to %dx%d", backWidth, backHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->setGeometry(screen->geometry());
    window->showFullScreen();
    window->raise();
    window->requestActivate();
}

bool LiveviewWin::IsShown() const
{
    return window->isVisible();
}

ScreenPoint LiveviewWin::ToBackBuffer(int32_t x, int32_t y) const
{
    const int32_t windowWidth = std::max(1, window->width());
    const int32_t windowHeight = std::max(1, window->height());
    // The picture's place in the window, as the devices present it.
    const double scale =
        std::min(static_cast<double>(windowWidth) / backWidth, static_cast<double>(windowHeight) / backHeight);
    const int64_t shownWidth = std::max<int64_t>(1, std::lround(backWidth * scale));
    const int64_t shownHeight = std::max<int64_t>(1, std::lround(backHeight * scale));
    const int64_t left = (windowWidth - shownWidth) / 2;
    const int64_t top = (windowHeight - shownHeight) / 2;
    const int64_t bx = (int64_t{x} - left) * backWidth / shownWidth;
    const int64_t by = (int64_t{y} - top) * backHeight / shownHeight;
    return ScreenPoint(static_cast<int32_t>(std::clamp<int64_t>(bx, 0, backWidth - 1)),
                       static_cast<int32_t>(std::clamp<int64_t>(by, 0, backHeight - 1)));
}

void LiveviewWin::GetDesktopSize(int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        width = screen->geometry().width();
        height = screen->geometry().height();
    }
}
