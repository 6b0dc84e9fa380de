// brellow-welcomeart: draws the welcome menu's pictures into the repository
// (its root given as the one argument), as resources/brellow/bitmaps/<id>.png:
//   2141        the menu (602 x 429): the title over a sky, four scenes with
//               their captions (open a saved landscape, open a sample, start
//               with the wizard, start from scratch), the web-page and exit
//               captions and the outline of the start-up check box
//   2148, 2152, the four scenes lit, as the cursor over them shows them
//   2146, 2154  (150 x 222 each)
//   2156        the web-page caption lit (150 x 32)
//   2150        the exit caption lit (44 x 27)
//   2158        the check mark (16 x 16)
//   2142        the falling sprites: six glowing seeds of 40 x 80 side by
//               side (240 x 80), added to the picture
//   2143        their mask, frame for frame, multiplied into it first
//
//   brellow-welcomeart ROOT
//
// Everything is drawn from fixed shapes in the DejaVu Sans face, so a run gives
// the same files again. Each file is read back before the tool reports success.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

constexpr int kWidth = 602;
constexpr int kHeight = 429;
constexpr int kPanelTop = 136;
constexpr int kPanelWidth = 150;
constexpr int kPanelHeight = 222;

const char* const kCaptions[4] = {"Open a saved\nlandscape", "Open a sample\nlandscape",
                                  "New landscape\nwith the wizard", "New landscape\nfrom scratch"};

QFont Face(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The small scene of a choice inside its panel (the panel's own coordinates).
void DrawScene(QPainter& p, int choice, bool lit)
{
    const QRectF frame(12, 12, 126, 140);
    QLinearGradient sky(0, 12, 0, 110);
    sky.setColorAt(0, lit ? QColor(120, 190, 255) : QColor(90, 150, 210));
    sky.setColorAt(1, lit ? QColor(220, 240, 255) : QColor(180, 205, 225));
    p.fillRect(frame, sky);
    QLinearGradient ground(0, 100, 0, 152);
    ground.setColorAt(0, lit ? QColor(120, 200, 90) : QColor(90, 160, 70));
    ground.setColorAt(1, lit ? QColor(60, 140, 50) : QColor(45, 105, 40));
    p.fillRect(QRectF(12, 100, 126, 52), ground);
    p.setPen(Qt::NoPen);
    switch (choice) {
    case 0: {
        // A folder with a plan in it.
        p.setBrush(QColor(235, 200, 110));
        p.drawRect(QRectF(35, 55, 80, 60));
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(43, 47, 64, 50));
        p.setPen(QPen(QColor(60, 120, 60), 2));
        p.drawEllipse(QRectF(55, 58, 22, 22));
        p.drawLine(QPointF(80, 70), QPointF(100, 88));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(225, 185, 90));
        p.drawRect(QRectF(35, 80, 80, 35));
        break;
    }
    case 1: {
        // A house with a tree and a path.
        p.setBrush(QColor(230, 220, 200));
        p.drawRect(QRectF(40, 70, 50, 38));
        p.setBrush(QColor(170, 60, 50));
        p.drawPolygon(QPolygonF({QPointF(34, 72), QPointF(65, 45), QPointF(96, 72)}));
        p.setBrush(QColor(110, 80, 50));
        p.drawRect(QRectF(58, 88, 12, 20));
        p.setBrush(QColor(40, 120, 40));
        p.drawEllipse(QRectF(98, 55, 30, 36));
        p.setBrush(QColor(100, 70, 40));
        p.drawRect(QRectF(110, 88, 6, 20));
        p.setBrush(QColor(210, 195, 160));
        p.drawPolygon(QPolygonF({QPointF(60, 108), QPointF(68, 108), QPointF(80, 152), QPointF(52, 152)}));
        break;
    }
    case 2: {
        // A wand with stars over a plot.
        p.setPen(QPen(QColor(70, 50, 30), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(40, 125), QPointF(95, 65));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 230, 90));
        for (const QPointF& at : {QPointF(100, 58), QPointF(80, 40), QPointF(115, 85)}) {
            QPainterPath star;
            for (int k = 0; k < 10; ++k) {
                const double r = k % 2 ? 4.0 : 10.0;
                const double a = M_PI / 2 + k * M_PI / 5;
                const QPointF point(at.x() + r * std::cos(a), at.y() - r * std::sin(a));
                if (k == 0)
                    star.moveTo(point);
                else
                    star.lineTo(point);
            }
            star.closeSubpath();
            p.drawPath(star);
        }
        break;
    }
    default: {
        // An empty plot with stakes and a string.
        p.setBrush(QColor(150, 110, 70));
        for (const QPointF& at : {QPointF(35, 95), QPointF(112, 95), QPointF(30, 130), QPointF(118, 130)})
            p.drawRect(QRectF(at.x() - 2, at.y() - 14, 4, 16));
        p.setPen(QPen(QColor(250, 250, 250), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(35, 83), QPointF(112, 83), QPointF(118, 118), QPointF(30, 118)}));
        p.setPen(Qt::NoPen);
        break;
    }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(lit ? QColor(255, 240, 160) : QColor(40, 60, 40), lit ? 3 : 2));
    p.drawRect(frame);
    p.setPen(lit ? QColor(255, 250, 200) : QColor(235, 240, 225));
    p.setFont(Face(13, lit));
    p.drawText(QRectF(0, 158, kPanelWidth, 56), Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(kCaptions[choice]));
}

QImage Panel(int choice, bool lit)
{
    QImage image(kPanelWidth, kPanelHeight, QImage::Format_RGB32);
    QLinearGradient back(0, 0, 0, kPanelHeight);
    back.setColorAt(0, lit ? QColor(70, 110, 60) : QColor(38, 66, 36));
    back.setColorAt(1, lit ? QColor(40, 80, 40) : QColor(22, 44, 24));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(image.rect(), back);
    DrawScene(p, choice, lit);
    return image;
}

QImage Caption(int width, int height, const char* text, bool lit, int pixels)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(lit ? QColor(60, 95, 55) : QColor(24, 44, 26));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(lit ? QColor(255, 240, 150) : QColor(220, 230, 210));
    QFont font = Face(pixels, true);
    font.setUnderline(lit);
    p.setFont(font);
    p.drawText(QRectF(0, 0, width, height), Qt::AlignCenter, QString::fromUtf8(text));
    return image;
}

QImage Background()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, kPanelTop);
    sky.setColorAt(0, QColor(18, 40, 70));
    sky.setColorAt(1, QColor(40, 90, 80));
    p.fillRect(QRect(0, 0, kWidth, kPanelTop), sky);
    p.fillRect(QRect(0, kPanelTop, kWidth, kHeight - kPanelTop), QColor(24, 44, 26));
    // Rolling hills under the title.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 70, 40));
    QPainterPath hills;
    hills.moveTo(0, kPanelTop);
    for (int x = 0; x <= kWidth; x += 6)
        hills.lineTo(x, kPanelTop - 18 - 10 * std::sin(x / 70.0) - 6 * std::sin(x / 23.0));
    hills.lineTo(kWidth, kPanelTop);
    hills.closeSubpath();
    p.drawPath(hills);
    p.setPen(QColor(245, 240, 215));
    p.setFont(Face(36, true));
    p.drawText(QRect(0, 14, kWidth, 50), Qt::AlignCenter, QStringLiteral("Welcome to Brellow"));
    p.setPen(QColor(200, 225, 200));
    p.setFont(Face(14, false));
    p.drawText(QRect(0, 62, kWidth, 24), Qt::AlignCenter, QStringLiteral("How would you like to start?"));
    for (int choice = 0; choice < 4; ++choice)
        p.drawImage(kPanelWidth * choice, kPanelTop, Panel(choice, false));
    p.drawImage(300, 391, Caption(150, 32, "Visit our web site", false, 12));
    p.drawImage(508, 392, Caption(44, 27, "Exit", false, 13));
    // The check box and its text.
    p.setPen(QColor(220, 230, 210));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(QRectF(12.5, 398.5, 15, 15));
    p.setFont(Face(12, false));
    p.drawText(QRect(34, 398, 250, 19), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Show these options at startup"));
    return image;
}

QImage CheckMark()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 245));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(220, 230, 210));
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(QColor(30, 110, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4)}));
    return image;
}

// Six glowing seeds, each a little different; the mask darkens under each so the glow shows over light pictures.
void Sprites(QImage& sheet, QImage& mask)
{
    sheet = QImage(240, 80, QImage::Format_RGB32);
    mask = QImage(240, 80, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    mask.fill(Qt::white);
    for (int frame = 0; frame < 6; ++frame) {
        const double cx = 40 * frame + 20;
        const double cy = 40 + 3 * std::sin(frame);
        const double radius = 9 + frame % 3;
        for (QImage* target : {&sheet, &mask}) {
            QPainter p(target);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            QRadialGradient glow(cx, cy, radius * 2);
            if (target == &sheet) {
                glow.setColorAt(0, QColor(255, 250, 200));
                glow.setColorAt(0.35, QColor(200, 230, 120));
                glow.setColorAt(1, QColor(0, 0, 0));
            } else {
                glow.setColorAt(0, QColor(90, 90, 90));
                glow.setColorAt(1, QColor(255, 255, 255));
            }
            p.setBrush(glow);
            p.drawEllipse(QPointF(cx, cy), radius * 2, radius * 2);
            // A faint tail above the seed, the way it came.
            p.setBrush(target == &sheet ? QColor(60, 70, 30) : QColor(200, 200, 200));
            p.drawEllipse(QPointF(cx, cy - radius * 2.2), radius * 0.4, radius * 1.2);
        }
    }
}

Image32 ToImage32(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    Image32 out(static_cast<uint32_t>(image.width()), static_cast<uint32_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.Row(static_cast<uint32_t>(y)), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    for (uint32_t y = 0; y < out.Height(); ++y)
        for (uint32_t x = 0; x < out.Width(); ++x)
            out.At(x, y) |= 0xFF000000u;
    return out;
}

bool WritePng(const std::filesystem::path& path, const QImage& picture)
{
    const Image32 image = ToImage32(picture);
    std::string error;
    if (GfxFailed(ImageCodec::SaveFile(path.string(), image, ImageFileFormat::Png, {}, &error))) {
        std::fprintf(stderr, "brellow-welcomeart: cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes;
    if (file) {
        uint8_t chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    Image32 back;
    if (bytes.empty() || GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), back)) ||
        back.Width() != image.Width() || back.Height() != image.Height()) {
        std::fprintf(stderr, "brellow-welcomeart: %s does not read back\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-welcomeart ROOT\n");
        return 2;
    }
    // Text needs the font database, which needs a GUI application; no display is needed.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const std::filesystem::path bitmaps = std::filesystem::path(argv[1]) / "resources/brellow/bitmaps";
    std::error_code error;
    std::filesystem::create_directories(bitmaps, error);
    if (error) {
        std::fprintf(stderr, "brellow-welcomeart: cannot make %s\n", bitmaps.c_str());
        return 1;
    }
    QImage sheet;
    QImage mask;
    Sprites(sheet, mask);
    const struct
    {
        int id;
        QImage picture;
    } files[] = {
        {2141, Background()},
        {2148, Panel(0, true)},
        {2152, Panel(1, true)},
        {2146, Panel(2, true)},
        {2154, Panel(3, true)},
        {2156, Caption(150, 32, "Visit our web site", true, 12)},
        {2150, Caption(44, 27, "Exit", true, 13)},
        {2158, CheckMark()},
        {2142, sheet},
        {2143, mask},
    };
    for (const auto& file : files)
        if (!WritePng(bitmaps / (std::to_string(file.id) + ".png"), file.picture))
            return 1;
    return 0;
}
