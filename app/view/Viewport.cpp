#include "app/view/Viewport.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/document/Settings.h"
#include "app/view/View.h"
#include "core/base/TimeMs.h"
#include "engine/device/HwDevice.h"
#include "engine/device/RenderHost.h"
#include "engine/render/DrawContext.h"
#include "engine/soft/SwDevice.h"
#include "platform/widgets/WindowUtils.h"

namespace {

// String-table message: neither device could be made.
constexpr int kNoDeviceMessage = 3519;
// The client area is never reported smaller than this.
constexpr int32_t kMinClientSide = 8;
// Wheel deltas are in eighths of a degree; a notch is 120.
constexpr int kWheelNotch = 120;

ScreenPoint ClientPoint(const QPointF& position)
{
    return ScreenPoint(static_cast<int32_t>(std::floor(position.x())), static_cast<int32_t>(std::floor(position.y())));
}

} // namespace

Viewport::SceneHooks& Viewport::GetSceneHooks()
{
    static SceneHooks hooks;
    return hooks;
}

Viewport::Viewport(const QSize& size)
{
    resize(size.isEmpty() ? QSize(kMinClientSide, kMinClientSide) : size);
    CreateDevice();
    if (const QCursor* arrow = App::Get().GetCursor(0))
        SetCursor(arrow);
}

Viewport::~Viewport() = default;

void Viewport::CreateDevice()
{
    App& app = App::Get();
    // The walkthrough window is made here and handed to the device once it exists.
    LiveviewWin* liveview = nullptr;
    std::unique_ptr<Device> made;
    if (!app.GetCommandLine().softwareRendering) {
        auto hardware = std::make_unique<HwDevice>();
        if (hardware->Init(this, liveview))
            made = std::move(hardware);
    }
    if (!made) {
        auto software = std::make_unique<SwDevice>();
        if (!software->Init(this, liveview))
            App::FatalById(kNoDeviceMessage, "");
        made = std::move(software);
    }
    // One surface for both devices: the presenter draws into a raster window, the
    // OpenGL context swaps an OpenGL one. The window is not made yet, so its kind
    // may still change.
    if (!handle())
        setSurfaceType(made->IsSoftware() ? QSurface::RasterSurface : QSurface::OpenGLSurface);
    device = made.get();
    app.AdoptDevice(std::move(made));
}

bool Viewport::WalkthroughRunning()
{
    return RenderHost::Get().IsWalkthroughRunning();
}

// ---- Frames ----

bool Viewport::RedrawIfDirty()
{
    if (!device || CurrentDevice != device)
        return false;
    if (exposed)
        dirty = true;
    if (!dirty)
        return false;
    const uint32_t frame = App::Get().GetFrameNumber();
    if (frame == lastRenderedFrame || device->Lost)
        return false;
    lastRenderedFrame = frame;
    App::Get().Render();
    dirty = false;
    exposed = false;
    return true;
}

void Viewport::Render(DrawContext& context, const ScreenRect& rect)
{
    if (!device || CurrentDevice != device)
        return;
    Settings* settings = Settings::Get();
    device->BackPictureEnabled = RenderHost::Get().IsBackPictureEnabled();
    if (!device->BeginScene())
        return;

    // While the user drags on the software device, unselected objects may be
    // drawn as boxes to keep the frame fast.
    const bool boxes = settings && !WalkthroughRunning() && device->IsSoftware() &&
                       (settings->GetDisplayFlags() & Settings::kDisplayDragBoxes) != 0 &&
                       QGuiApplication::focusWindow() != nullptr;
    if (boxes)
        settings->drawingFlags |= Settings::kDrawBoxesOnly;

    {
        DrawContext frame(context.camera, context.projection, rect);
        if (!device->Lost) {
            if (const auto& draw = GetSceneHooks().drawScene)
                draw(frame);
        }
        device->EndScene(frame);
        device->Present();
        if (!firstFramePresented && !device->Lost) {
            firstFramePresented = true;
            App::Log("Viewport: first frame presented %u ms after start", TimeMs());
        }
        if (const auto& after = GetSceneHooks().afterFrame)
            after();
        if (settings)
            settings->drawingFlags &= ~Settings::kDrawBoxesOnly;
    }
}

void Viewport::CheckLostDevice()
{
    if (!device)
        return;
    device->CheckDeviceLost();
    if (device->Fullscreen && device->Lost) {
        App::Log("Viewport: lost device detected. Minimizing app");
        device->SetFullscreen(false);
    }
}

// ---- Geometry, cursor and capture ----

ScreenRect Viewport::GetClientRect() const
{
    // The walkthrough window takes over from here while the device is full screen.
    return ScreenRect(0, 0, std::max(kMinClientSide, width()), std::max(kMinClientSide, height()));
}

ScreenPoint Viewport::GetCursorPos() const
{
    const QPoint point = mapFromGlobal(QCursor::pos());
    return ScreenPoint(point.x(), point.y());
}

void Viewport::SetCursorPos(const ScreenPoint& point)
{
    QCursor::setPos(mapToGlobal(QPoint(point.x, point.y)));
}

ScreenPoint Viewport::KeepPointInside(const ScreenPoint& point) const
{
    const QPoint inside = FitPopupInWindow(size(), QPoint(point.x, point.y), 1, 1);
    return ScreenPoint(inside.x(), inside.y());
}

void Viewport::SetCapture()
{
    setMouseGrabEnabled(true);
}

void Viewport::ReleaseCapture()
{
    setMouseGrabEnabled(false);
}

void Viewport::SetCursor(const QCursor* newCursor)
{
    if (!App::Get().GetScene())
        return;
    if (WalkthroughRunning()) {
        cursor = nullptr;
        setCursor(Qt::BlankCursor);
        return;
    }
    cursor = newCursor;
    if (cursor && QRect(QPoint(0, 0), size()).contains(mapFromGlobal(QCursor::pos())))
        setCursor(*cursor);
}

int Viewport::WheelSteps(int delta, int lines, int& remainder)
{
    const long long total = static_cast<long long>(delta) * lines + remainder;
    const long long steps = total / kWheelNotch;
    remainder = static_cast<int>(total - steps * kWheelNotch);
    return static_cast<int>(steps);
}

// ---- Events ----

bool Viewport::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Close:
        // The frame closes the program (and asks about unsaved work).
        if (MainFrame* frame = App::Get().GetMainFrame())
            frame->PostClose();
        e->ignore();
        return true;
    case QEvent::Enter:
        if (WalkthroughRunning())
            setCursor(Qt::BlankCursor);
        else if (cursor)
            setCursor(*cursor);
        break;
    default:
        break;
    }
    return QWindow::event(e);
}

void Viewport::exposeEvent(QExposeEvent* e)
{
    QWindow::exposeEvent(e);
    if (!isExposed())
        return;
    exposed = true;
    // Between frame ticks a scene is painted at once, unless the walkthrough
    // draws every frame anyway.
    if (device && CurrentDevice == device && !device->Lost && App::Get().GetScene() && !WalkthroughRunning()) {
        App::Get().Render();
        exposed = false;
    }
}

void Viewport::resizeEvent(QResizeEvent* e)
{
    App::Log("Viewport resized");
    QWindow::resizeEvent(e);
    dirty = true;
    // The device takes the new size with its next reset (after the frame's
    // sizing ends): its back buffer matches the window again.
    if (device && !device->Fullscreen && !e->size().isEmpty() &&
        (device->Viewport.Width != static_cast<uint32_t>(e->size().width()) ||
         device->Viewport.Height != static_cast<uint32_t>(e->size().height())))
        device->Lost = true;
}

void Viewport::mousePressEvent(QMouseEvent* e)
{
    const ScreenPoint point = ClientPoint(e->position());
    App& app = App::Get();
    switch (e->button()) {
    case Qt::LeftButton:
        app.OnLButtonDown(point);
        break;
    case Qt::MiddleButton:
        app.OnMButtonDown(point);
        break;
    case Qt::RightButton:
        app.OnRButtonDown(point);
        break;
    default:
        break;
    }
}

void Viewport::mouseReleaseEvent(QMouseEvent* e)
{
    const ScreenPoint point = ClientPoint(e->position());
    App& app = App::Get();
    switch (e->button()) {
    case Qt::LeftButton:
        app.OnLButtonUp(point);
        break;
    case Qt::MiddleButton:
        app.OnMButtonUp(point);
        break;
    case Qt::RightButton:
        app.OnRButtonUp(point);
        break;
    default:
        break;
    }
}

void Viewport::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click counts as one more press.
    if (e->button() == Qt::LeftButton)
        App::Get().OnLButtonDown(ClientPoint(e->position()));
}

void Viewport::mouseMoveEvent(QMouseEvent* e)
{
    if (device && device->Fullscreen)
        return;
    App& app = App::Get();
    if (QGuiApplication::focusWindow() != this && app.IsActive()) {
        // A dialog keeps its focus; an edit field of the main frame gives it up.
        QWidget* active = QApplication::activeWindow();
        const bool dialog =
            QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
            (active && active->isWindow() && (active->windowType() == Qt::Dialog || active->windowType() == Qt::Popup));
        if (!dialog) {
            if (View* view = View::Current())
                view->setFocus();
        }
    }
    app.OnMouseMove(ClientPoint(e->position()));
}

void Viewport::wheelEvent(QWheelEvent* e)
{
    const int steps = WheelSteps(e->angleDelta().y(), QApplication::wheelScrollLines(), wheelRemainder);
    if (steps != 0)
        App::Get().OnMouseWheel(steps);
    e->accept();
}

void Viewport::keyPressEvent(QKeyEvent* e)
{
    // The key reaches the application as its virtual-key number through the
    // platform's one Qt-key table, joined here with the walkthrough window's input.
    QWindow::keyPressEvent(e);
}

void Viewport::keyReleaseEvent(QKeyEvent* e)
{
    QWindow::keyReleaseEvent(e);
}
