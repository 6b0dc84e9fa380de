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
#include "app/view/ViewportHost.h"
#include "core/base/TickPath.h"
#include "core/base/TimeMs.h"
#include "core/image/ImageUtils.h"
#include "engine/device/HwDevice.h"
#include "engine/device/RenderHost.h"
#include "engine/render/DrawContext.h"
#include "engine/soft/SwDevice.h"
#include "engine/window/LiveviewWin.h"
#include "platform/gfx/memory/QtPresenter.h"
#include "platform/input/QtKeyTable.h"
#include "platform/widgets/WindowUtils.h"

namespace {

// String-table message: neither device could be made.
constexpr int kNoDeviceMessage = 3519;
// The client area is never reported smaller than this.
constexpr int32_t kMinClientSide = 8;

ScreenPoint ClientPoint(const QPointF& position)
{
    return ScreenPoint(static_cast<int32_t>(std::floor(position.x())), static_cast<int32_t>(std::floor(position.y())));
}

} // namespace

Viewport::Viewport(const QSize& size)
{
    resize(size.isEmpty() ? QSize(kMinClientSide, kMinClientSide) : size);
    reportedSize = this->size();
    CreateDevice();
    if (const QCursor* arrow = App::Get().GetCursor(0))
        SetCursor(arrow);
}

Viewport::~Viewport()
{
    // The device outlives the viewport until the teardown deletes it: it must
    // not reach the walkthrough window that goes with the viewport.
    if (device && App::Get().GetDevice() == device)
        device->LiveviewWindow = nullptr;
}

void Viewport::CreateDevice()
{
    App& app = App::Get();
    // The walkthrough window, hidden until the device goes full screen.
    liveview = std::make_unique<LiveviewWin>();
    std::unique_ptr<Device> made;
    if (!app.GetCommandLine().softwareRendering) {
        auto hardware = std::make_unique<HwDevice>();
        if (hardware->Init(this, liveview.get()))
            made = std::move(hardware);
    }
    if (!made) {
        auto software = std::make_unique<SwDevice>();
        if (!software->Init(this, liveview.get()))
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

BRELLOW_TICK_PATH bool Viewport::RedrawIfDirty()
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
        if (!device->Lost)
            ViewportHost::Get().DrawScene(frame);
        device->EndScene(frame);
        device->Present();
        if (!firstFramePresented && !device->Lost) {
            firstFramePresented = true;
            App::Log("Viewport: first frame presented %u ms after start", TimeMs());
        }
        ViewportHost::Get().AfterFrame();
        if (settings)
            settings->drawingFlags &= ~Settings::kDrawBoxesOnly;
    }
}

BRELLOW_TICK_PATH void Viewport::CheckLostDevice()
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

BRELLOW_TICK_PATH bool Viewport::FullscreenChild() const
{
    return device && device->Fullscreen && liveview && liveview->IsShown();
}

QSize Viewport::ClientSize() const
{
    // While full screen the walkthrough window shows the back buffer, and its
    // points reach the application in the back buffer's pixels.
    if (FullscreenChild())
        return QSize(static_cast<int>(device->Viewport.Width), static_cast<int>(device->Viewport.Height));
    return size();
}

ScreenRect Viewport::GetClientRect() const
{
    const QSize client = ClientSize();
    return ScreenRect(0, 0, std::max(kMinClientSide, client.width()), std::max(kMinClientSide, client.height()));
}

BRELLOW_TICK_PATH ScreenPoint Viewport::GetCursorPos() const
{
    if (FullscreenChild()) {
        const QPoint point = liveview->GetWindow()->mapFromGlobal(QCursor::pos());
        return liveview->ToBackBuffer(point.x(), point.y());
    }
    // A round trip to the window system only when no event has told where the pointer is; the answer is kept
    // until one does.
    if (!cursorKept) {
        const QPoint point = mapFromGlobal(QCursor::pos());
        keptCursor = ScreenPoint(point.x(), point.y());
        cursorKept = true;
    }
    return keptCursor;
}

void Viewport::KeepCursor(const QPointF& position)
{
    keptCursor = ClientPoint(position);
    cursorKept = true;
}

ScreenPoint Viewport::WrapCursor(ScreenPoint& point)
{
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QSize size = ClientSize();
    const ScreenRect screen(origin.x(), origin.y(), origin.x() + size.width(), origin.y() + size.height());
    const ScreenPoint jump = ::WrapCursor(screen, ScreenPoint(origin.x() + point.x, origin.y() + point.y), true, true);
    point.x += jump.x;
    point.y += jump.y;
    if (jump.x != 0 || jump.y != 0)
        ForgetCursor();
    return jump;
}

void Viewport::SetCursorPos(const ScreenPoint& point)
{
    ForgetCursor();
    if (FullscreenChild()) {
        // The back-buffer point's place in the walkthrough window: the picture
        // is shown whole, its aspect kept, centred between bars.
        const QWindow* window = liveview->GetWindow();
        const QSize back = ClientSize().expandedTo(QSize(1, 1));
        const double scale = std::min(static_cast<double>(std::max(1, window->width())) / back.width(),
                                      static_cast<double>(std::max(1, window->height())) / back.height());
        const int left = (window->width() - static_cast<int>(std::lround(back.width() * scale))) / 2;
        const int top = (window->height() - static_cast<int>(std::lround(back.height() * scale))) / 2;
        QCursor::setPos(window->mapToGlobal(QPoint(left + static_cast<int>(std::lround(point.x * scale)),
                                                   top + static_cast<int>(std::lround(point.y * scale)))));
        return;
    }
    QCursor::setPos(mapToGlobal(QPoint(point.x, point.y)));
}

ScreenPoint Viewport::KeepPointInside(const ScreenPoint& point) const
{
    const QPoint inside = FitPopupInWindow(ClientSize(), QPoint(point.x, point.y), 1, 1);
    return ScreenPoint(inside.x(), inside.y());
}

void Viewport::SetCapture()
{
    if (FullscreenChild())
        liveview->GetWindow()->setMouseGrabEnabled(true);
    else
        setMouseGrabEnabled(true);
}

void Viewport::ReleaseCapture()
{
    if (liveview && liveview->GetWindow())
        liveview->GetWindow()->setMouseGrabEnabled(false);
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
    const ScreenPoint at = GetCursorPos();
    if (cursor && QRect(QPoint(0, 0), size()).contains(QPoint(at.x, at.y)))
        setCursor(*cursor);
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
        KeepCursor(static_cast<QEnterEvent*>(e)->position());
        if (WalkthroughRunning())
            setCursor(Qt::BlankCursor);
        else if (cursor)
            setCursor(*cursor);
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        KeepCursor(static_cast<QMouseEvent*>(e)->position());
        break;
    case QEvent::Leave:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::Show:
        // The pointer's place in the window is no longer told by events.
        ForgetCursor();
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
    if (DrawFirstFrameNow())
        return;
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
    TakeSize(e->size());
    DrawFirstFrameNow();
}

void Viewport::TakeSize(const QSize& given)
{
    reportedSize = given;
    dirty = true;
    // The device takes the new size with its next reset (after the frame's
    // sizing ends): its back buffer matches the window again.
    if (device && !device->Fullscreen && !given.isEmpty() &&
        (device->Viewport.Width != static_cast<uint32_t>(given.width()) ||
         device->Viewport.Height != static_cast<uint32_t>(given.height())))
        device->Lost = true;
}

bool Viewport::DrawFirstFrameNow()
{
    if (firstFramePresented || !isExposed() || !device || CurrentDevice != device || device->Fullscreen ||
        !App::Get().GetScene() || WalkthroughRunning())
        return false;
    // The size its container asked of the window reaches the window system before anything presented in it, in
    // the window system's order: the device may take it before the window system tells of it.
    if (size() != reportedSize)
        TakeSize(size());
    if (!device->Lost || RenderHost::Get().IsFrameSizingOrMoving())
        return false;
    // The window's store takes its pages while the device is reset and the frame drawn.
    if (device->IsSoftware())
        QtPresenter::PrepareFirstStore(this);
    ViewportHost::Get().DrawFirstFrame();
    return firstFramePresented;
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
    int32_t lines = 0;
    if (wheel.Take(e->angleDelta().y(), QtWheelSteps::ScrollLines(), lines))
        App::Get().OnMouseWheel(lines);
    e->accept();
}

void Viewport::keyPressEvent(QKeyEvent* e)
{
    if (ViewportHost::Get().OnAccelerator(e->key(), static_cast<uint32_t>(e->modifiers().toInt()))) {
        e->accept();
        return;
    }
    // Keys reach the application as the same virtual-key numbers as from the
    // walkthrough window; a key without a number goes to Qt's own handling.
    const int32_t virtualKey = QtKeyTable::VirtualKeyOf(e->key(), e->modifiers().toInt());
    if (virtualKey == 0) {
        QWindow::keyPressEvent(e);
        return;
    }
    e->accept();
    App::Get().OnKeyDown(virtualKey);
}

void Viewport::keyReleaseEvent(QKeyEvent* e)
{
    const int32_t virtualKey = QtKeyTable::VirtualKeyOf(e->key(), e->modifiers().toInt());
    if (virtualKey == 0) {
        QWindow::keyReleaseEvent(e);
        return;
    }
    e->accept();
    App::Get().OnKeyUp(virtualKey);
}
