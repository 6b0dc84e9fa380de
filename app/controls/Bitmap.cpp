/*
 * Loads, makes, draws and combines 32-bit pictures, and reads some of them ahead on a second
 * thread. A bitmap made by id first asks BitmapPreload::Take and decodes the resource itself only
 * when that has nothing. Drawing goes through QPainter, from the picture or from a cached copy
 * with the key colour transparent; the pixel combinations write through LockPixels, which drops
 * that copy. Two locks guard the preload: preloadMutex for which one is living, and its own mutex
 * for the entries.
 */
#include "app/controls/Bitmap.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "app/controls/UIValues.h"
#include "core/base/Program.h"

namespace {

// What an off-screen picture may be at most: a side of 32767 pixels and 2^26 pixels in all (256 MB).
constexpr int kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(1) << 26;
// The system's code for a picture that cannot be made: not enough memory.
constexpr uint32_t kNotEnoughMemory = 8;

void LogCannotMake(int width, int height)
{
    Program::Log("Error %XH creating DIB section (%d x %d)", kNotEnoughMemory, width, height);
}

// The living preload; held while a bitmap takes a picture from it.
std::mutex preloadMutex;
BitmapPreload* livingPreload = nullptr;

} // namespace

Bitmap::Bitmap(uint32_t id, const std::string& text, uint32_t format)
    : caption(text), textFormat(format | kSingleLine), resourceId(id)
{
    // A preloaded picture that failed to load arrives as a null image, not as nothing, so it is
    // not read a second time.
    if (std::optional<QImage> preloaded = BitmapPreload::Take(id))
        image = std::move(*preloaded);
    else
        image = ReadResource(id);
}

Bitmap::Bitmap(int width, int height)
{
    image = MakeOffscreen(width, height);
    // A new QImage holds uninitialised pixels, so the fill is what makes the bitmap black.
    if (!image.isNull())
        image.fill(0xFF000000u);
}

QString Bitmap::ResourcePath(uint32_t id)
{
    return QStringLiteral(":/brellow/bitmaps/%1.png").arg(id);
}

// Also runs on the preload's thread, so it keeps to QImage, which Qt allows outside the interface
// thread. The conversion matters because the pixel loops read each pixel as one 32-bit word.
QImage Bitmap::ReadResource(uint32_t id)
{
    const QImage loaded(ResourcePath(id));
    return loaded.isNull() ? QImage() : loaded.convertToFormat(QImage::Format_RGB32);
}

QImage Bitmap::MakeOffscreen(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    // 8192 x 8192 is exactly 2^26 pixels and passes; 8193 x 8192 is refused.
    if (width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels) {
        LogCannotMake(width, height);
        return QImage();
    }
    QImage made(width, height, QImage::Format_RGB32);
    // An allocation that fails within the limits also ends as a null picture, with the same log
    // line.
    if (made.isNull())
        LogCannotMake(width, height);
    return made;
}

void Bitmap::Draw(QPainter& painter, const QRect& target, QPoint source) const
{
    if (image.isNull())
        return;
    // The source part is given the target's size, so nothing is scaled.
    painter.drawImage(target.topLeft(), image, QRect(source, target.size()));
    DrawCaption(painter, target);
}

void Bitmap::StretchDraw(QPainter& painter, const QRect& target, std::optional<QRect> source) const
{
    if (image.isNull())
        return;
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    // Smoothing is off for the stretch, so source pixels are repeated or dropped, not mixed; the
    // caller's hint is put back afterwards.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image, source.value_or(image.rect()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    DrawCaption(painter, target);
}

void Bitmap::DrawTransparent(QPainter& painter, QPoint target, std::optional<QRect> source) const
{
    if (image.isNull())
        return;
    const QRect part = source.value_or(image.rect());
    painter.drawImage(target, Masked(), part);
    DrawCaption(painter, QRect(target, image.size()));
}

void Bitmap::TileTransparent(QPainter& painter, const QRect& span) const
{
    if (image.isNull() || span.isEmpty())
        return;
    const QPoint origin = painter.brushOrigin();
    // A texture brush repeats from the brush origin, so the origin moves to the span's corner;
    // otherwise the first tile would start partway through the picture.
    painter.setBrushOrigin(span.topLeft());
    painter.fillRect(span, QBrush(Masked()));
    painter.setBrushOrigin(origin);
}

// Built at the first transparent draw and kept until LockPixels drops it.
const QImage& Bitmap::Masked() const
{
    if (masked.isNull() && !image.isNull()) {
        masked = image.convertToFormat(QImage::Format_ARGB32);
        // The fourth byte is left out of the comparison: 0xFFFF00FF matches the key and becomes 0,
        // fully transparent, while every other pixel is made opaque.
        for (int y = 0; y < masked.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
            for (int x = 0; x < masked.width(); ++x)
                row[x] = (row[x] & 0xFFFFFFu) == kKey ? 0u : (row[x] | 0xFF000000u);
        }
    }
    return masked;
}

uint32_t* Bitmap::LockPixels()
{
    if (image.isNull())
        return nullptr;
    locked = true;
    // The next transparent draw rebuilds the masked copy, so pixel changes have to be finished
    // before it.
    masked = QImage();
    // bits() first detaches a picture shared with another QImage, so writing here leaves copies of
    // it unchanged.
    return reinterpret_cast<uint32_t*>(image.bits());
}

void Bitmap::UnlockPixels(bool)
{
    locked = false;
}

// Calls combine(source word, target word) for each pixel that lies inside both bitmaps and stores
// the result in the target. Clipping skips single pixels without shifting the rest: with source
// left -2 and point x 10, k = 0 and 1 are skipped and k = 2 reads column 0 and writes column 12.
template <class Combine>
void Bitmap::CombineInto(Bitmap& target, QPoint point, const QRect& source, Combine combine) const
{
    if (image.isNull() || target.image.isNull())
        return;
    const auto* from = reinterpret_cast<const uint32_t*>(image.constBits());
    uint32_t* to = target.LockPixels();
    // Rows are stepped by QImage's own row length, counted in words, not by the width.
    const int fromStride = static_cast<int>(image.bytesPerLine() / 4);
    const int toStride = static_cast<int>(target.image.bytesPerLine() / 4);
    for (int r = 0; r < source.height(); ++r) {
        const int sy = source.top() + r;
        const int ty = point.y() + r;
        if (sy < 0 || sy >= image.height() || ty < 0 || ty >= target.image.height())
            continue;
        for (int k = 0; k < source.width(); ++k) {
            const int sx = source.left() + k;
            const int tx = point.x() + k;
            if (sx < 0 || sx >= image.width() || tx < 0 || tx >= target.image.width())
                continue;
            uint32_t& d = to[ty * toStride + tx];
            d = combine(from[sy * fromStride + sx], d);
        }
    }
}

namespace {

// Applies op to red, green and blue apart and keeps the target's fourth byte. op must answer 0 to
// 255, since a larger value would spill into the next colour.
uint32_t PerColor(uint32_t s, uint32_t d, uint32_t (*op)(uint32_t s, uint32_t d))
{
    return (d & 0xFF000000u) | (op((s >> 16) & 0xFF, (d >> 16) & 0xFF) << 16) |
           (op((s >> 8) & 0xFF, (d >> 8) & 0xFF) << 8) | op(s & 0xFF, d & 0xFF);
}

} // namespace

void Bitmap::BlendMasked(Bitmap& target, QPoint point, const QRect& source, const Bitmap& mask, QPoint offset) const
{
    if (image.isNull() || target.image.isNull() || mask.image.isNull())
        return;
    const int w = source.width();
    const int h = source.height();
    const auto* from = reinterpret_cast<const uint32_t*>(image.constBits());
    const auto* weights = reinterpret_cast<const uint32_t*>(mask.image.constBits());
    uint32_t* to = target.LockPixels();
    const int fromStride = static_cast<int>(image.bytesPerLine() / 4);
    const int maskStride = static_cast<int>(mask.image.bytesPerLine() / 4);
    const int toStride = static_cast<int>(target.image.bytesPerLine() / 4);
    // The offset moves the written position and shortens the run, but reading still starts at the
    // source's corner: for a width of 10 and offset x 3, source columns 0 to 6 of the rectangle go
    // to point.x + 3 to 9.
    for (int r = 0; offset.y() + r < h; ++r) {
        const int sy = source.top() + r;
        const int ty = point.y() + offset.y() + r;
        if (sy < 0 || sy >= image.height() || sy >= mask.image.height() || ty < 0 || ty >= target.image.height())
            continue;
        for (int k = 0; offset.x() + k < w; ++k) {
            const int sx = source.left() + k;
            const int tx = point.x() + offset.x() + k;
            if (sx < 0 || sx >= image.width() || sx >= mask.image.width() || tx < 0 || tx >= target.image.width())
                continue;
            const int m = static_cast<int>(weights[sy * maskStride + sx] & 0xFF);
            const uint32_t s = from[sy * fromStride + sx];
            uint32_t& d = to[ty * toStride + tx];
            // The shift rounds down, so the result stays between dc and sc and needs no clamp. At
            // m = 255, going from 0 to 255 gives 254, while going from 255 to 0 gives 0; m = 0
            // leaves dc.
            auto blend = [m](int sc, int dc) { return static_cast<uint32_t>(dc + (((sc - dc) * m) >> 8)); };
            d = (d & 0xFF000000u) |
                (blend(static_cast<int>((s >> 16) & 0xFF), static_cast<int>((d >> 16) & 0xFF)) << 16) |
                (blend(static_cast<int>((s >> 8) & 0xFF), static_cast<int>((d >> 8) & 0xFF)) << 8) |
                blend(static_cast<int>(s & 0xFF), static_cast<int>(d & 0xFF));
        }
    }
    target.UnlockPixels(true);
}

void Bitmap::Multiply(Bitmap& target, QPoint point, const QRect& source) const
{
    CombineInto(target, point, source, [](uint32_t s, uint32_t d) {
        // Adding 255 makes white neutral: 128 * 255 + 255 = 32895, and shifted by 8 that is 128
        // again. A black source gives 0.
        return PerColor(s, d, [](uint32_t sc, uint32_t dc) { return (dc * sc + 255) >> 8; });
    });
}

void Bitmap::AddSaturate(Bitmap& target, QPoint point, const QRect& source) const
{
    CombineInto(target, point, source, [](uint32_t s, uint32_t d) {
        return PerColor(s, d, [](uint32_t sc, uint32_t dc) { return std::min<uint32_t>(dc + sc, 255); });
    });
}

void Bitmap::CopyPixels(Bitmap& target, QPoint point, const QRect& source) const
{
    // The whole word is taken, fourth byte included, unlike the combinations by colour, which keep
    // the target's.
    CombineInto(target, point, source, [](uint32_t s, uint32_t) { return s; });
}

void Bitmap::DrawCaption(QPainter& painter, const QRect& rect) const
{
    if (caption.empty())
        return;
    const QFont font = painter.font();
    painter.setFont(UIValues::Font());
    DrawFormattedText(painter, rect, QString::fromStdString(caption), textFormat);
    painter.setFont(font);
}

// Word wrap counts only without kSingleLine, and vertical centring only with it; text of several
// lines starts at the top.
void Bitmap::DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, uint32_t format)
{
    if (text.isEmpty())
        return;
    int flags = (format & kCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    const bool singleLine = (format & kSingleLine) != 0;
    if (singleLine) {
        flags |= (format & kVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::AlignTop;
        if (format & kWordBreak)
            flags |= Qt::TextWordWrap;
    }
    if (!(format & kNoPrefix))
        flags |= Qt::TextShowMnemonic;
    QString shown = text;
    if (singleLine && (format & (kEndEllipsis | kPathEllipsis))) {
        // Measured in the painter's current font, the one drawText uses, so a caller sets the font
        // first, as DrawCaption does. The end ellipsis wins when both are asked for.
        const QFontMetrics metrics(painter.font());
        shown = metrics.elidedText(text, (format & kEndEllipsis) ? Qt::ElideRight : Qt::ElideMiddle, rect.width());
    }
    painter.drawText(rect, flags, shown);
}

// ---- Preload ----

BitmapPreload::BitmapPreload(std::vector<uint32_t> resourceIds)
{
    // The list is complete before the thread starts and never changes length afterwards, so the
    // ids can be read without the lock and references to entries stay valid.
    for (uint32_t id : resourceIds)
        entries.push_back(Entry{id, QImage(), false, false});
    {
        const std::lock_guard<std::mutex> lock(preloadMutex);
        livingPreload = this;
    }
    reader = std::thread([this] { ReadAll(); });
}

BitmapPreload::~BitmapPreload()
{
    {
        // Leaving livingPreload comes first, so no later Take can find these entries; the join
        // then waits until the reader has gone through the whole list.
        const std::lock_guard<std::mutex> lock(preloadMutex);
        if (livingPreload == this)
            livingPreload = nullptr;
    }
    reader.join();
}

void BitmapPreload::ReadAll()
{
    for (size_t i = 0; i < entries.size(); ++i) {
        // Decoded outside the lock, so a Take of a picture already read does not wait for this
        // one.
        QImage image = Bitmap::ReadResource(entries[i].id);
        const std::lock_guard<std::mutex> lock(mutex);
        entries[i].image = std::move(image);
        entries[i].read = true;
        readOne.notify_all();
    }
}

std::optional<QImage> BitmapPreload::Take(uint32_t resourceId)
{
    // The living preload cannot go while its picture is waited for: its end takes the same lock first.
    const std::lock_guard<std::mutex> living(preloadMutex);
    BitmapPreload* preload = livingPreload;
    if (!preload)
        return std::nullopt;
    // The order is preloadMutex, then the entry lock; the reader takes only the second, so the two
    // cannot deadlock.
    std::unique_lock<std::mutex> lock(preload->mutex);
    for (Entry& entry : preload->entries) {
        // Taken entries are passed over, so an id listed twice serves two bitmaps.
        if (entry.id != resourceId || entry.taken)
            continue;
        // The wait releases the entry lock, which the reader needs to store the picture; a wake-up
        // for another entry only makes it wait again.
        preload->readOne.wait(lock, [&entry] { return entry.read; });
        entry.taken = true;
        return std::move(entry.image);
    }
    return std::nullopt;
}
