/*
 * Turns a picture file into a 32-bit image of the size it is shown at and paints it over the
 * skin's frame or pattern. Loading opens the stream, reads the picture's size from it, scales
 * while decoding and hands the result to SetBitmap, so painting copies pixels one to one. The
 * control's size counts for scaling at load time only: a later resize recentres a fitted picture
 * but does not rescale it, so the geometry must be set before a file is loaded.
 */
#include "app/controls/TextureImage.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>

#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "core/base/Program.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "platform/gfx/GfxResult.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/codecs/ImageResize.h"

TextureImage::TextureImage(bool fit_, bool framed_, QWidget* parent) : QWidget(parent), fit(fit_), framed(framed_)
{
    SkinControl::Attach(this);
}

void TextureImage::Create(QWidget* parent, const QRect& rect, int id)
{
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    show();
}

bool TextureImage::LoadImageFile(const std::string& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back on every return path, the early failures included.
    struct RestoreCursor
    {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Cleared first, so that a failure below leaves the control empty instead of showing the
    // previous picture. The stored image size is different: it keeps its old values until a new
    // size has been read.
    bitmap = QImage();
    update();
    if (path.empty())
        return false;
    // The frame takes its inset on both sides. At least 1 pixel remains, since the ratios below
    // divide by these.
    const int targetW = std::max(1, width() - (framed ? 2 * kInset : 0));
    const int targetH = std::max(1, height() - (framed ? 2 * kInset : 0));
    DataFileSystem* files = DataFileSystem::Get();
    std::unique_ptr<MemoryDataStream> stream = files ? files->Open(path, true) : nullptr;
    if (!stream || !stream->GetData()) {
        Program::Log("Warning: Error reading %s", path.c_str());
        return false;
    }
    ImageInfo info;
    if (GfxFailed(ImageCodec::GetInfo(stream->GetData(), stream->GetSize(), info)) || info.Width == 0 ||
        info.Height == 0)
        return false;
    imageWidth = static_cast<int>(info.Width);
    imageHeight = static_cast<int>(info.Height);
    int w = imageWidth;
    int h = imageHeight;
    if (fit) {
        // The larger ratio wins, so that both sides fit: 400 x 200 into 100 x 100 gives f = 4 and
        // a 100 x 50 picture. A ratio below 1 enlarges.
        double f = double(imageWidth) / targetW;
        if (double(imageHeight) / targetH > f)
            f = double(imageHeight) / targetH;
        w = std::max(1, static_cast<int>(std::lround(imageWidth / f)));
        h = std::max(1, static_cast<int>(std::lround(imageHeight / f)));
    }
    Image32 picture;
    if (GfxFailed(ImageCodec::DecodeScaled(stream->GetData(), stream->GetSize(), static_cast<uint32_t>(w),
                                           static_cast<uint32_t>(h), ImageFilter::Triangle, picture)))
        return false;
    QImage shown(w, h, QImage::Format_RGB32);
    if (shown.isNull())
        return false;
    for (int y = 0; y < h; ++y)
        std::copy_n(picture.Row(static_cast<uint32_t>(y)), w, reinterpret_cast<uint32_t*>(shown.scanLine(y)));
    SetBitmap(shown);
    return true;
}

void TextureImage::SetBitmap(const QImage& picture)
{
    bitmap = picture;
    update();
}

QRect TextureImage::ImageRect() const
{
    if (bitmap.isNull())
        return QRect();
    // SetBitmap does not scale, so a caller's picture larger than the control gets a negative
    // corner here and is cut at both sides.
    if (fit)
        return QRect(width() / 2 - bitmap.width() / 2, height() / 2 - bitmap.height() / 2, bitmap.width(),
                     bitmap.height());
    const int at = framed ? kInset : 0;
    return QRect(at, at, bitmap.width(), bitmap.height());
}

void TextureImage::DrawImage(QPainter& painter) const
{
    const UISkin& skin = UISkin::Current();
    if (framed)
        skin.DrawThinFrame(painter, rect(), UISkin::ScreenOrigin(this), UISkin::kWholeFrame);
    else
        skin.FillBackground(painter, rect(), UISkin::ScreenOrigin(this));
    if (!bitmap.isNull())
        painter.drawImage(ImageRect().topLeft(), bitmap);
}

void TextureImage::paintEvent(QPaintEvent*)
{
    SkinControl::PaintOffscreen(this, [this](QPainter& painter, QImage&) { DrawImage(painter); });
}

void TextureImage::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        SendNotification(this, ControlEvent::kCommand, ControlId(this), 0, 0);
}
