#include "screensaver/SaverWindow.h"

#include <chrono>
#include <cstdlib>

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace {

uintptr_t ParseWindowId(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    return end && *end == '\0' ? static_cast<uintptr_t>(value) : 0;
}

// The size of another program's X window (Qt does not know it); empty when it cannot be asked.
QSize ForeignSize(uintptr_t id)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return QSize();
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, static_cast<xcb_drawable_t>(id)), nullptr);
    if (!reply)
        return QSize();
    const QSize size(reply->width, reply->height);
    std::free(reply);
    return size;
}

} // namespace

uintptr_t SaverWindow::HostWindow(const std::vector<std::string>& arguments)
{
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "-window-id" || arguments[i] == "--window-id")
            return ParseWindowId(arguments[i + 1]);
    const char* value = std::getenv("XSCREENSAVER_WINDOW");
    return value ? ParseWindowId(value) : 0;
}

SaverWindow::SaverWindow(std::unique_ptr<MovieSaver> movieSaver, uintptr_t hostWindowId, std::function<int64_t()> time)
    : saver(std::move(movieSaver)), clock(std::move(time))
{
    if (!clock) {
        const auto start = std::chrono::steady_clock::now();
        clock = [start] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        };
    }
    if (hostWindowId) {
        host = QWindow::fromWinId(static_cast<WId>(hostWindowId));
        setParent(host);
        hostId = hostWindowId;
        FollowHost();
    }
    timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [this] { Tick(); });
}

SaverWindow::~SaverWindow()
{
    timer->stop();
    // The saver ends before the host window goes.
    saver.reset();
    setParent(nullptr);
    delete host;
}

void SaverWindow::Begin()
{
    if (host)
        show();
    else
        showFullScreen();
    // Without the lock another saver plays: this window stays empty, with no timer.
    if (saver->Start(size(), clock()))
        timer->start();
    update();
}

void SaverWindow::FollowHost()
{
    const QSize hostSize = ForeignSize(hostId);
    if (!hostSize.isEmpty() && hostSize != size())
        setGeometry(QRect(QPoint(0, 0), hostSize));
}

void SaverWindow::Tick()
{
    // The daemon may resize its window: looked at twice a second.
    if (host && ++ticks % 50 == 0)
        FollowHost();
    saver->Poll(clock());
    if (saver->ShouldHideCursor() != hidingCursor) {
        hidingCursor = saver->ShouldHideCursor();
        if (hidingCursor)
            setCursor(Qt::BlankCursor);
        else
            unsetCursor();
    }
    if (saver->TakeChanged())
        update();
}

void SaverWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& picture = saver->GetPicture();
    if (picture.isNull())
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
    else
        painter.drawImage(QRect(QPoint(0, 0), size()), picture);
}

void SaverWindow::resizeEvent(QResizeEvent* event)
{
    QRasterWindow::resizeEvent(event);
    saver->Resize(size());
    update();
}

void SaverWindow::keyPressEvent(QKeyEvent*)
{
    if (!host)
        close();
}

void SaverWindow::mousePressEvent(QMouseEvent*)
{
    if (!host)
        close();
}
