#include "platform/gfx/memory/QtPresenter.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <unordered_map>

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QThread>
#include <QWindow>

#include "platform/gfx/PixelConvert.h"

namespace {

// The application's window behind a handle, or null: the handle is compared with the
// application's windows and never dereferenced unless it is one of them.
QWindow* ApplicationWindow(GfxWindow handle)
{
    if (!handle)
        return nullptr;
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (static_cast<void*>(window) == handle)
            return window;
    }
    return nullptr;
}

bool IsIdentity(const GfxGammaRamp& ramp)
{
    for (uint32_t i = 0; i < 256; ++i) {
        const auto level = static_cast<uint16_t>(i * 257);
        if (ramp.red[i] != level || ramp.green[i] != level || ramp.blue[i] != level)
            return false;
    }
    return true;
}

bool IsWord32(GfxFormat format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

// The part `area` of the frame as an opaque 32-bit image (through the ramp when given).
QImage ConvertedPart(const MemoryFrame& frame, const QRect& area, const GfxGammaRamp* ramp)
{
    QImage image(area.size(), QImage::Format_RGB32);
    const uint32_t bytesPerPixel = GfxFormatBitsPerPixel(frame.format) / 8;
    for (int y = 0; y < area.height(); ++y) {
        const uint8_t* source = frame.bits + static_cast<size_t>(area.top() + y) * frame.pitch +
                                static_cast<size_t>(area.left()) * bytesPerPixel;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < area.width(); ++x, source += bytesPerPixel) {
            uint32_t argb = PixelConvert::ReadPixel(frame.format, source);
            if (ramp) {
                argb = (static_cast<uint32_t>(ramp->red[(argb >> 16) & 0xFF] >> 8) << 16) |
                       (static_cast<uint32_t>(ramp->green[(argb >> 8) & 0xFF] >> 8) << 8) |
                       static_cast<uint32_t>(ramp->blue[argb & 0xFF] >> 8);
            }
            row[x] = argb | 0xFF000000u;
        }
    }
    return image;
}

// Drops a window's backing store before the window's native surface goes, and when the
// window itself goes; shows the stored picture again when the window is exposed again.
class WindowWatch final : public QObject
{
public:
    explicit WindowWatch(std::unordered_map<QWindow*, std::unique_ptr<QBackingStore>>* watched) : stores(watched) {}

    void Watch(QWindow* window)
    {
        window->installEventFilter(this);
        QObject::connect(window, &QObject::destroyed, this, [this, window] { stores->erase(window); });
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* window = static_cast<QWindow*>(object);
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            stores->erase(window);
        } else if (event->type() == QEvent::Expose && window->isExposed()) {
            auto found = stores->find(window);
            if (found != stores->end() && found->second->size() == window->size())
                found->second->flush(QRegion(QRect(QPoint(0, 0), window->size())));
        }
        return false;
    }

private:
    std::unordered_map<QWindow*, std::unique_ptr<QBackingStore>>* stores;
};

// A window's backing store made ahead of its first Present, with the thread writing its pages; it goes with the
// window's native surface (or the window) unless a Present took it first.
class PreparedStore final : public QObject
{
public:
    PreparedStore(QWindow* window, std::unique_ptr<QBackingStore> made) : QObject(window), store(std::move(made))
    {
        window->installEventFilter(this);
        QPaintDevice* device = store->paintDevice();
        if (!device || device->devType() != QInternal::Image)
            return;
        auto* image = static_cast<QImage*>(device);
        uchar* bits = image->bits();
        const qsizetype bytes = image->sizeInBytes();
        if (!bits || bytes <= 0)
            return;
        writer = std::thread([bits, bytes] {
            // The first Present draws every pixel: what is written here never shows.
            constexpr qsizetype kPage = 4096;
            for (qsizetype at = 0; at < bytes; at += kPage)
                *static_cast<volatile uchar*>(bits + at) = 0;
        });
    }
    ~PreparedStore() override { Drop(); }

    // The store, once its pages are written; null when it went.
    std::unique_ptr<QBackingStore> Take()
    {
        if (writer.joinable())
            writer.join();
        return std::move(store);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            Drop();
        return false;
    }

private:
    void Drop()
    {
        if (writer.joinable())
            writer.join();
        store.reset();
    }

    std::unique_ptr<QBackingStore> store;
    std::thread writer;
};

PreparedStore* PreparedStoreOf(QWindow* window)
{
    return window->findChild<PreparedStore*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

struct QtPresenter::Stores
{
    std::unordered_map<QWindow*, std::unique_ptr<QBackingStore>> byWindow;
    WindowWatch watch{&byWindow};
};

QtPresenter::QtPresenter() = default;

QtPresenter::~QtPresenter()
{
    if (!stores)
        return;
    // Backing stores belong to the GUI application's platform; once it has gone they cannot be
    // taken down any more, and the process is ending anyway.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (auto& entry : stores->byWindow)
            static_cast<void>(entry.second.release());
    }
}

MemoryPresenter QtPresenter::Hook()
{
    auto presenter = std::make_shared<QtPresenter>();
    return [presenter](const MemoryFrame& frame) { presenter->Present(frame); };
}

QImage QtPresenter::WindowImage(GfxWindow window) const
{
    if (!stores)
        return {};
    for (const auto& [shown, store] : stores->byWindow) {
        if (static_cast<void*>(shown) != window)
            continue;
        QPaintDevice* device = store->paintDevice();
        if (!device || device->devType() != QInternal::Image)
            return {};
        return static_cast<const QImage*>(device)->convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

void QtPresenter::PrepareFirstStore(QWindow* window)
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!window || !app || QThread::currentThread() != app->thread() || !window->handle() ||
        window->surfaceType() != QSurface::RasterSurface || window->size().isEmpty() || PreparedStoreOf(window))
        return;
    auto store = std::make_unique<QBackingStore>(window);
    store->resize(window->size());
    new PreparedStore(window, std::move(store));
}

bool QtPresenter::Present(const MemoryFrame& frame)
{
    if (!frame.bits || frame.width == 0 || frame.height == 0 || !PixelConvert::CanRead(frame.format))
        return false;
    QWindow* window = ApplicationWindow(frame.window);
    if (!window || !window->handle() || !window->isExposed())
        return false;
    const QSize windowSize = window->size();
    if (windowSize.isEmpty())
        return false;

    if (!stores)
        stores = std::make_unique<Stores>();
    std::unique_ptr<QBackingStore>& store = stores->byWindow[window];
    bool whole = false;
    if (!store) {
        if (PreparedStore* prepared = PreparedStoreOf(window)) {
            store = prepared->Take();
            delete prepared;
        }
        if (!store)
            store = std::make_unique<QBackingStore>(window);
        stores->watch.Watch(window);
        whole = true;
    }
    if (store->size() != windowSize) {
        store->resize(windowSize);
        whole = true;
    }

    // Where the picture goes: windowed it fills the window; full screen it is shown whole, its
    // aspect kept, between black bars.
    const int bw = static_cast<int>(frame.width);
    const int bh = static_cast<int>(frame.height);
    QRect target(QPoint(0, 0), windowSize);
    if (!frame.windowed) {
        const double scale =
            std::min(static_cast<double>(windowSize.width()) / bw, static_cast<double>(windowSize.height()) / bh);
        const QSize shown(std::max(1, static_cast<int>(std::lround(bw * scale))),
                          std::max(1, static_cast<int>(std::lround(bh * scale))));
        target =
            QRect(QPoint((windowSize.width() - shown.width()) / 2, (windowSize.height() - shown.height()) / 2), shown);
    }
    const bool scaled = target.size() != QSize(bw, bh);

    // The part of the picture to draw: what the Present changed, unless the window needs it all
    // (a new or resized store, or a scaled picture, whose pixels blend across the change's edge).
    const QRect picture(0, 0, bw, bh);
    QRect part = picture;
    if (!whole && !scaled) {
        const GfxRect& c = frame.changed;
        part = QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1)).intersected(picture);
        if (part.isEmpty())
            return true;
    }
    if (part == picture)
        whole = true;
    const QRect area = whole ? QRect(QPoint(0, 0), windowSize) : part.translated(target.topLeft());

    const GfxGammaRamp* ramp = (!frame.windowed && frame.gamma && !IsIdentity(*frame.gamma)) ? frame.gamma : nullptr;
    QImage source;
    QRect sourcePart;
    if (IsWord32(frame.format) && !ramp) {
        // The picture's words are the image's: no copy.
        source = QImage(frame.bits, bw, bh, static_cast<qsizetype>(frame.pitch), QImage::Format_RGB32);
        sourcePart = part;
    } else {
        source = ConvertedPart(frame, part, ramp);
        sourcePart = source.rect();
    }

    const QRegion region(area);
    store->beginPaint(region);
    {
        QPainter painter(store->paintDevice());
        if (whole && target != QRect(QPoint(0, 0), windowSize))
            painter.fillRect(QRect(QPoint(0, 0), windowSize), Qt::black);
        if (scaled) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, source, sourcePart);
        } else {
            painter.drawImage(part.topLeft() + target.topLeft(), source, sourcePart);
        }
    }
    store->endPaint();
    store->flush(region);
    return true;
}
