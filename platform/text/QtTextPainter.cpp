/*
 * Measures and paints single lines of text with Qt, painting straight into the memory of an
 * Image32. The calls that use fonts first ask IsAvailable and then take the font from a shared
 * cache, which has no lock and relies on that check to keep its users on the application's thread.
 */
#include "platform/text/QtTextPainter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QThread>

#include "platform/gfx/Image32.h"

namespace {

using FontKey = std::tuple<std::string, int32_t, int32_t>;

QFont MakeFont(const std::string& family, int32_t pixelSize, int32_t weight)
{
    QFont font(QString::fromStdString(family));
    font.setPixelSize(std::max(1, pixelSize));
    // Qt takes weights from 1 to 1000, so 0 becomes 1.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    // Grey-level anti-aliasing only: sub-pixel colours depend on the screen and
    // cannot be blended over a transparent picture.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    font.setKerning(true);
    return font;
}

// Fonts resolve once per family, size and weight (resolving asks fontconfig).
const QFont& CachedFont(const std::string& family, int32_t pixelSize, int32_t weight)
{
    // Entries are never removed, and a map does not move its nodes when others are added, so the
    // returned references stay valid.
    static std::map<FontKey, QFont> fonts;
    const FontKey key{family, pixelSize, weight};
    auto found = fonts.find(key);
    if (found == fonts.end())
        found = fonts.emplace(key, MakeFont(family, pixelSize, weight)).first;
    return found->second;
}

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool QtTextPainter::IsAvailable()
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

std::string QtTextPainter::FamilyFor(std::string_view)
{
    return kFace;
}

int32_t QtTextPainter::PixelsForPoints(int32_t points)
{
    return static_cast<int32_t>(std::lround(points * 96.0 / 72.0));
}

int32_t QtTextPainter::PixelSizeForLineHeight(const std::string& family, int32_t weight, int32_t lineHeight)
{
    if (!IsAvailable())
        return 0;
    int32_t best = 1;
    // Tries every size rather than stopping at the first that is too tall, since rounded heights
    // need not grow evenly. If none fits, the answer stays 1.
    for (int32_t size = 1; size <= std::max(1, lineHeight); ++size) {
        if (QFontMetrics(CachedFont(family, size, weight)).height() <= lineHeight)
            best = size;
    }
    return best;
}

bool QtTextPainter::Measure(const TextFont& font, std::string_view text, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (!IsAvailable())
        return false;
    const QFontMetrics metrics(CachedFont(font.family, font.pixelSize, font.weight));
    width = metrics.horizontalAdvance(ToQString(text));
    height = metrics.height();
    return true;
}

bool QtTextPainter::Draw(const TextFont& font, std::string_view text, Image32& picture, int32_t x, int32_t y,
                         uint32_t color, TextTarget target)
{
    if (!IsAvailable())
        return false;
    if (picture.IsEmpty() || text.empty())
        return true;
    const QImage::Format format =
        target == TextTarget::Opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    // The image wraps the picture's own pixels, in rows of width x 4 bytes without padding, so
    // painting changes the picture directly.
    QImage image(reinterpret_cast<uchar*>(picture.Bits()), static_cast<int>(picture.Width()),
                 static_cast<int>(picture.Height()), static_cast<qsizetype>(picture.Width()) * 4, format);
    const QFont& qfont = CachedFont(font.family, font.pixelSize, font.weight);
    {
        // The inner block ends the painter before MakeOpaque touches the same pixels.
        QPainter painter(&image);
        painter.setFont(qfont);
        painter.setPen(QColor::fromRgba(color));
        // drawText places the base line, so the ascent is added: y = 10 with an ascent of 15 draws
        // at 25.
        painter.drawText(QPoint(x, y + QFontMetrics(qfont).ascent()), ToQString(text));
    }
    if (target == TextTarget::Opaque)
        picture.MakeOpaque();
    return true;
}
