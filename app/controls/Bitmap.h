#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

// The toolkit's bitmap: a 32-bit picture (QImage, rows top-down, bytes blue, green, red and a fourth byte that
// drawing ignores) loaded from the program's bitmaps by id or made blank, with an optional caption drawn over it.
// A bitmap that could not be loaded or made is empty (0 x 0) and draws nothing.
class Bitmap
{
public:
    // Text formats of the caption (the designed numbers).
    static constexpr uint32_t kCenter = 0x1;
    static constexpr uint32_t kVCenter = 0x4;
    static constexpr uint32_t kSingleLine = 0x20;
    static constexpr uint32_t kWordBreak = 0x10;
    static constexpr uint32_t kNoPrefix = 0x800;
    static constexpr uint32_t kPathEllipsis = 0x4000;
    static constexpr uint32_t kEndEllipsis = 0x8000;
    // The magenta key of masked blits.
    static constexpr QRgb kKey = 0xFF00FF;

    // Empty.
    Bitmap() = default;
    // The program's bitmap resourceId (":/brellow/bitmaps/<id>.png"), with a caption drawn in textFormat (single
    // line always added); empty when there is no such bitmap.
    explicit Bitmap(uint32_t resourceId, const std::string& caption = std::string(),
                    uint32_t textFormat = kCenter | kVCenter);
    // A blank width x height bitmap (black), no resource id. One that cannot be made (a side of 0 or less, or too
    // large) is empty; a size too large is logged as "Error %XH creating DIB section (%d x %d)".
    Bitmap(int width, int height);

    // The path of a bitmap resource.
    static QString ResourcePath(uint32_t resourceId);
    // A 32-bit off-screen picture of width x height: null (and logged as above) when it cannot be made; a side of
    // 0 or less gives null without a log line (there is nothing to draw).
    static QImage MakeOffscreen(int width, int height);
    // The program's bitmap resourceId as a bitmap holds it (32 bits a pixel); null when there is no such bitmap.
    static QImage ReadResource(uint32_t resourceId);

    bool IsEmpty() const { return image.isNull(); }
    int Width() const { return image.width(); }
    int Height() const { return image.height(); }
    uint32_t ResourceId() const { return resourceId; }
    uint32_t TextFormat() const { return textFormat; }
    const std::string& Caption() const { return caption; }
    void SetCaption(const std::string& text) { caption = text; }

    QImage& Image() { return image; }
    const QImage& Image() const { return image; }

    // Copies the bitmap (from the source point on) into the target rectangle unscaled, then the caption.
    void Draw(QPainter& painter, const QRect& target, QPoint source = QPoint()) const;
    // Stretches the whole bitmap (or the source rectangle) into the target, then the caption.
    void StretchDraw(QPainter& painter, const QRect& target, std::optional<QRect> source = std::nullopt) const;
    // Draws the bitmap (or the source rectangle) at the point leaving out its magenta pixels, then the caption
    // over the bitmap's size at the point.
    void DrawTransparent(QPainter& painter, QPoint target, std::optional<QRect> source = std::nullopt) const;
    // Tiles the bitmap's magenta-keyed pixels along x over the span (a repeated middle piece of a face).
    void TileTransparent(QPainter& painter, const QRect& span) const;

    // The pixels (width x height words, top-down), for working on them; every later call answers the same.
    uint32_t* LockPixels();
    // Ends the work on the pixels; release frees what LockPixels kept (nothing here: the pixels are the picture's).
    void UnlockPixels(bool release);

    // Pixel combinations from this bitmap's source rectangle (x0, y0, x1, y1) into target at point; rows and
    // columns that fall outside either bitmap are skipped.
    // Blends through the mask's blue value m (the mask has this bitmap's size): d' = d + (((s - d) * m) >> 8), for
    // the pixels (k, r) of the rectangle with offset.x + k and offset.y + r inside its size, written to
    // point + offset + (k, r).
    void BlendMasked(Bitmap& target, QPoint point, const QRect& source, const Bitmap& mask, QPoint offset) const;
    // d' = (d * s + 255) >> 8 per colour.
    void Multiply(Bitmap& target, QPoint point, const QRect& source) const;
    // d' = min(d + s, 255) per colour.
    void AddSaturate(Bitmap& target, QPoint point, const QRect& source) const;
    // The words copied.
    void CopyPixels(Bitmap& target, QPoint point, const QRect& source) const;

    // Draws text in the UI font with the designed text format into the rectangle (the painter's pen as it is).
    static void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, uint32_t format);

private:
    void DrawCaption(QPainter& painter, const QRect& rect) const;
    // The picture with its magenta pixels made transparent (made once).
    const QImage& Masked() const;
    template <class Combine>
    void CombineInto(Bitmap& target, QPoint point, const QRect& source, Combine combine) const;

    QImage image;
    mutable QImage masked;
    std::string caption;
    uint32_t textFormat = kSingleLine;
    uint32_t resourceId = 0;
    bool locked = false;
};

// Program bitmaps that a start-up needs later, read on a thread of their own while the start-up goes on: a large
// picture's decoding then no longer holds the main thread. A bitmap made from one of these ids while the preload
// lives takes the picture read here (waiting for it when it is still being read), once; later ones read their own.
// One preload at a time.
class BitmapPreload
{
public:
    explicit BitmapPreload(std::vector<uint32_t> resourceIds);
    // Waits for the thread; the pictures nobody took are dropped.
    ~BitmapPreload();
    BitmapPreload(const BitmapPreload&) = delete;
    BitmapPreload& operator=(const BitmapPreload&) = delete;

    // The picture of resourceId from the living preload, waiting for it; nothing when no preload holds the id or its
    // picture was taken already.
    static std::optional<QImage> Take(uint32_t resourceId);

private:
    struct Entry
    {
        uint32_t id = 0;
        QImage image;
        bool read = false;
        bool taken = false;
    };
    void ReadAll();

    std::mutex mutex;
    std::condition_variable readOne;
    std::vector<Entry> entries;
    std::thread reader;
};
