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
//   2122        the Landscape Wizard's picture (164 x 314): a garden seen from
//               above the lot, house, pond and fence
//   2125        the House Wizard's (164 x 314): a house with its deck, lit
//               windows and house lights at dusk
//   2126        the Pond Wizard's (164 x 314): a pond with a rock edge, water
//               plants and a small waterfall
//   2187        the Picture Import Wizard's (164 x 314): a photograph of a
//               house front with a measured line, and the camera
//   2188        the Model Import Wizard's (164 x 314): a garden bench half
//               wire frame, half solid, turning between its size marks
//   2189        the Material Import Wizard's (164 x 314): photographs of
//               paving, boards, pebbles and brick before a brick wall
//   2124        the lawn under the Landscape Wizard's lot map (64 x 64),
//               seamless in both directions
//
//   brellow-welcomeart ROOT
//
// Everything is drawn from fixed shapes in the DejaVu Sans face, so a run gives
// the same files again. Each file is read back before the tool reports success.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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

// ---- The wizards' pictures

constexpr int kWizardWidth = 164;
constexpr int kWizardHeight = 314;

// A small hash of the integers, for the same speckles on every run.
uint32_t Hash(uint32_t a, uint32_t b)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

double Unit(uint32_t a, uint32_t b)
{
    return static_cast<double>(Hash(a, b) & 0xFFFFu) / 65535.0;
}

// The sky and the lawn every wizard picture stands on, with the wizard's name along the bottom.
void WizardBackdrop(QPainter& p, int horizon, const char* name)
{
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(28, 58, 110));
    sky.setColorAt(0.6, QColor(96, 150, 200));
    sky.setColorAt(1, QColor(236, 210, 160));
    p.fillRect(QRect(0, 0, kWizardWidth, horizon), sky);
    QLinearGradient lawn(0, horizon, 0, kWizardHeight);
    lawn.setColorAt(0, QColor(92, 150, 70));
    lawn.setColorAt(1, QColor(34, 90, 38));
    p.fillRect(QRect(0, horizon, kWizardWidth, kWizardHeight - horizon), lawn);
    // Distant hills on the horizon.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 112, 80));
    QPainterPath hills;
    hills.moveTo(0, horizon);
    for (int x = 0; x <= kWizardWidth; x += 4)
        hills.lineTo(x, horizon - 8 - 6 * std::sin(x / 19.0) - 3 * std::sin(x / 7.0));
    hills.lineTo(kWizardWidth, horizon);
    hills.closeSubpath();
    p.drawPath(hills);
    // Blades of grass in the foreground.
    for (int i = 0; i < 140; ++i) {
        const double x = Unit(i, 1) * kWizardWidth;
        const double y = horizon + 40 + Unit(i, 2) * (kWizardHeight - horizon - 40);
        const double h = 4 + Unit(i, 3) * 7 * (y - horizon) / (kWizardHeight - horizon);
        p.setPen(
            QPen(QColor(50 + static_cast<int>(Unit(i, 4) * 60), 120 + static_cast<int>(Unit(i, 5) * 70), 40), 1.2));
        p.drawLine(QPointF(x, y), QPointF(x + (Unit(i, 6) - 0.5) * 4, y - h));
    }
    // The name on a dark band.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawRect(QRect(0, kWizardHeight - 34, kWizardWidth, 34));
    p.setPen(QColor(250, 244, 215));
    p.setFont(Face(15, true));
    p.drawText(QRect(0, kWizardHeight - 34, kWizardWidth, 34), Qt::AlignCenter, QString::fromUtf8(name));
}

void Tree(QPainter& p, QPointF foot, double size)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawEllipse(QPointF(foot.x() + size * 0.3, foot.y()), size * 0.6, size * 0.18);
    p.setBrush(QColor(96, 68, 42));
    p.drawRect(QRectF(foot.x() - size * 0.07, foot.y() - size * 0.6, size * 0.14, size * 0.6));
    QRadialGradient crown(foot.x() - size * 0.15, foot.y() - size * 1.05, size * 0.7);
    crown.setColorAt(0, QColor(120, 180, 80));
    crown.setColorAt(1, QColor(36, 96, 40));
    p.setBrush(crown);
    p.drawEllipse(QPointF(foot.x(), foot.y() - size * 0.95), size * 0.5, size * 0.55);
}

void House(QPainter& p, const QRectF& walls, bool lit)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRect(walls.translated(6, 4));
    QLinearGradient wall(walls.topLeft(), walls.bottomLeft());
    wall.setColorAt(0, QColor(246, 232, 196));
    wall.setColorAt(1, QColor(210, 190, 150));
    p.setBrush(wall);
    p.drawRect(walls);
    // The roof over the walls.
    const double overhang = walls.width() * 0.08;
    QPolygonF roof({QPointF(walls.left() - overhang, walls.top()),
                    QPointF(walls.center().x(), walls.top() - walls.height() * 0.7),
                    QPointF(walls.right() + overhang, walls.top())});
    QLinearGradient tiles(walls.left(), 0, walls.right(), 0);
    tiles.setColorAt(0, QColor(170, 62, 46));
    tiles.setColorAt(1, QColor(120, 40, 34));
    p.setBrush(tiles);
    p.drawPolygon(roof);
    p.setPen(QPen(QColor(90, 30, 26), 1));
    p.drawLine(roof[0], roof[2]);
    p.setPen(Qt::NoPen);
    // Windows and the door.
    const QColor glass = lit ? QColor(255, 214, 120) : QColor(150, 190, 220);
    const double w = walls.width();
    const double h = walls.height();
    for (double fx : {0.12, 0.68}) {
        const QRectF pane(walls.left() + w * fx, walls.top() + h * 0.22, w * 0.2, h * 0.3);
        p.setBrush(QColor(250, 250, 245));
        p.drawRect(pane.adjusted(-1.5, -1.5, 1.5, 1.5));
        p.setBrush(glass);
        p.drawRect(pane);
        p.setPen(QPen(QColor(250, 250, 245), 1));
        p.drawLine(QPointF(pane.center().x(), pane.top()), QPointF(pane.center().x(), pane.bottom()));
        p.drawLine(QPointF(pane.left(), pane.center().y()), QPointF(pane.right(), pane.center().y()));
        p.setPen(Qt::NoPen);
    }
    p.setBrush(QColor(110, 70, 44));
    p.drawRect(QRectF(walls.left() + w * 0.42, walls.top() + h * 0.4, w * 0.16, h * 0.6));
    p.setBrush(QColor(230, 200, 110));
    p.drawEllipse(QPointF(walls.left() + w * 0.55, walls.top() + h * 0.72), 1.2, 1.2);
}

void Water(QPainter& p, const QRectF& oval)
{
    p.setPen(Qt::NoPen);
    // The rock edge.
    for (int i = 0; i < 28; ++i) {
        const double a = 2 * M_PI * i / 28;
        const QPointF at(oval.center().x() + (oval.width() / 2 + 2) * std::cos(a),
                         oval.center().y() + (oval.height() / 2 + 1.5) * std::sin(a));
        const int grey = 120 + static_cast<int>(Unit(i, 40) * 70);
        p.setBrush(QColor(grey, grey - 6, grey - 16));
        p.drawEllipse(at, 3.5 + Unit(i, 41) * 2.5, 2.4 + Unit(i, 42) * 1.6);
    }
    QRadialGradient deep(oval.center(), oval.width() * 0.6);
    deep.setColorAt(0, QColor(40, 110, 170));
    deep.setColorAt(1, QColor(110, 180, 230));
    p.setBrush(deep);
    p.drawEllipse(oval);
    // Light on the water.
    p.setPen(QPen(QColor(230, 245, 255, 170), 1.2));
    p.drawLine(QPointF(oval.left() + oval.width() * 0.25, oval.top() + oval.height() * 0.35),
               QPointF(oval.left() + oval.width() * 0.5, oval.top() + oval.height() * 0.35));
    p.drawLine(QPointF(oval.left() + oval.width() * 0.45, oval.top() + oval.height() * 0.6),
               QPointF(oval.left() + oval.width() * 0.7, oval.top() + oval.height() * 0.6));
    p.setPen(Qt::NoPen);
}

void LilyPad(QPainter& p, QPointF at, double r, bool flower)
{
    p.setBrush(QColor(60, 140, 60));
    p.drawPie(QRectF(at.x() - r, at.y() - r * 0.6, 2 * r, 1.2 * r), 30 * 16, 320 * 16);
    if (flower) {
        p.setBrush(QColor(250, 200, 220));
        p.drawEllipse(QPointF(at.x(), at.y() - 1), r * 0.45, r * 0.35);
        p.setBrush(QColor(250, 230, 120));
        p.drawEllipse(QPointF(at.x(), at.y() - 1), r * 0.15, r * 0.12);
    }
}

void Fence(QPainter& p, const std::vector<QPointF>& line)
{
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i];
        const QPointF b = line[i + 1];
        for (double rail : {-7.0, -3.0}) {
            p.setPen(QPen(QColor(120, 78, 42), 1.6));
            p.drawLine(QPointF(a.x(), a.y() + rail), QPointF(b.x(), b.y() + rail));
        }
        const int posts = std::max(1, static_cast<int>(std::hypot(b.x() - a.x(), b.y() - a.y()) / 11));
        for (int k = 0; k <= posts; ++k) {
            const QPointF at = a + (b - a) * (static_cast<double>(k) / posts);
            p.setPen(QPen(QColor(92, 58, 30), 2.2));
            p.drawLine(QPointF(at.x(), at.y()), QPointF(at.x(), at.y() - 10));
        }
    }
    p.setPen(Qt::NoPen);
}

QImage LandscapeWizardPicture()
{
    QImage image(kWizardWidth, kWizardHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    WizardBackdrop(p, 96, "Landscape Wizard");
    // The lot in perspective: a lighter lawn inside the fence.
    const QPolygonF lot({QPointF(34, 112), QPointF(130, 112), QPointF(160, 262), QPointF(4, 262)});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 182, 86));
    p.drawPolygon(lot);
    // A path from the front to the door.
    p.setBrush(QColor(214, 196, 158));
    p.drawPolygon(QPolygonF({QPointF(74, 150), QPointF(84, 150), QPointF(100, 262), QPointF(72, 262)}));
    // The back of the fence stands behind the house, its sides and front before it.
    Fence(p, {QPointF(34, 112), QPointF(130, 112)});
    Tree(p, QPointF(26, 120), 26);
    Tree(p, QPointF(146, 126), 22);
    House(p, QRectF(54, 118, 52, 32), false);
    Water(p, QRectF(104, 190, 46, 24));
    LilyPad(p, QPointF(118, 200), 4, true);
    LilyPad(p, QPointF(134, 206), 3.5, false);
    // Beds of flowers along the side.
    for (int i = 0; i < 26; ++i) {
        const QPointF at(16 + Unit(i, 20) * 40, 190 + Unit(i, 21) * 50);
        static const QColor petals[] = {QColor(240, 90, 110), QColor(250, 210, 90), QColor(190, 120, 230)};
        p.setBrush(QColor(40, 110, 40));
        p.drawEllipse(at, 4, 3);
        p.setBrush(petals[i % 3]);
        p.drawEllipse(at + QPointF(0, -1), 1.6, 1.6);
    }
    Fence(p, {QPointF(34, 112), QPointF(4, 262)});
    Fence(p, {QPointF(130, 112), QPointF(160, 262)});
    return image;
}

QImage HouseWizardPicture()
{
    QImage image(kWizardWidth, kWizardHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    WizardBackdrop(p, 150, "House Wizard");
    // The first stars of the evening.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 18; ++i) {
        p.setBrush(QColor(255, 250, 220, 120 + static_cast<int>(Unit(i, 30) * 120)));
        p.drawEllipse(QPointF(Unit(i, 31) * kWizardWidth, Unit(i, 32) * 60), 0.8, 0.8);
    }
    House(p, QRectF(26, 126, 112, 62), true);
    // The deck in front, boards and a rail.
    p.setBrush(QColor(170, 112, 70));
    p.drawPolygon(QPolygonF({QPointF(20, 188), QPointF(144, 188), QPointF(154, 212), QPointF(10, 212)}));
    p.setPen(QPen(QColor(130, 82, 50), 1));
    for (int k = 1; k < 6; ++k)
        p.drawLine(QPointF(20 - k * 2, 188 + k * 4), QPointF(144 + k * 2, 188 + k * 4));
    p.setPen(QPen(QColor(240, 236, 226), 1.6));
    p.drawLine(QPointF(10, 200), QPointF(60, 200));
    p.drawLine(QPointF(104, 200), QPointF(154, 200));
    for (double x : {10.0, 26.0, 42.0, 58.0, 106.0, 122.0, 138.0, 154.0})
        p.drawLine(QPointF(x, 200), QPointF(x, 212));
    // Steps down to the lawn.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 98, 60));
    p.drawRect(QRectF(66, 212, 32, 5));
    p.setBrush(QColor(132, 86, 52));
    p.drawRect(QRectF(62, 217, 40, 5));
    // House lights: a warm glow each side of the door.
    for (const QPointF& at : {QPointF(62, 160), QPointF(102, 160)}) {
        QRadialGradient glow(at, 16);
        glow.setColorAt(0, QColor(255, 236, 170, 220));
        glow.setColorAt(1, QColor(255, 200, 100, 0));
        p.setBrush(glow);
        p.drawEllipse(at, 16, 16);
        p.setBrush(QColor(255, 246, 210));
        p.drawEllipse(at, 2, 2.5);
    }
    Tree(p, QPointF(150, 236), 30);
    Tree(p, QPointF(14, 246), 24);
    return image;
}

QImage PondWizardPicture()
{
    QImage image(kWizardWidth, kWizardHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    WizardBackdrop(p, 110, "Pond Wizard");
    Tree(p, QPointF(22, 122), 30);
    Tree(p, QPointF(140, 118), 24);
    // A rock outcrop with the waterfall running down into the pond.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        const int grey = 110 + static_cast<int>(Unit(i, 50) * 60);
        p.setBrush(QColor(grey, grey - 4, grey - 14));
        p.drawEllipse(QPointF(60 + Unit(i, 51) * 48, 132 + Unit(i, 52) * 40), 9 + Unit(i, 53) * 6, 7 + Unit(i, 54) * 4);
    }
    QLinearGradient fall(0, 138, 0, 190);
    fall.setColorAt(0, QColor(200, 230, 250));
    fall.setColorAt(1, QColor(120, 180, 230));
    p.setBrush(fall);
    p.drawRoundedRect(QRectF(76, 140, 16, 52), 4, 4);
    p.setPen(QPen(QColor(250, 252, 255, 200), 1));
    for (double x : {80.0, 84.0, 88.0})
        p.drawLine(QPointF(x, 144), QPointF(x, 188));
    p.setPen(Qt::NoPen);
    Water(p, QRectF(20, 184, 124, 70));
    // Foam where the fall meets the pond.
    p.setBrush(QColor(245, 250, 255, 200));
    for (int i = 0; i < 7; ++i)
        p.drawEllipse(QPointF(78 + Unit(i, 60) * 14, 190 + Unit(i, 61) * 5), 3, 1.6);
    LilyPad(p, QPointF(48, 220), 6, true);
    LilyPad(p, QPointF(62, 232), 5, false);
    LilyPad(p, QPointF(112, 226), 5.5, true);
    // Reeds and irises on the bank.
    for (int i = 0; i < 16; ++i) {
        const double x = 14 + Unit(i, 70) * 30 + (i % 2 ? 104 : 0);
        const double y = 236 + Unit(i, 71) * 20;
        p.setPen(QPen(QColor(60, 120, 50), 1.4));
        p.drawLine(QPointF(x, y), QPointF(x + (Unit(i, 72) - 0.5) * 6, y - 16 - Unit(i, 73) * 10));
        if (i % 4 == 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(120, 90, 210));
            p.drawEllipse(QPointF(x, y - 22), 2.4, 2.4);
        }
    }
    p.setPen(Qt::NoPen);
    // A goldfish under the surface.
    p.setBrush(QColor(250, 140, 40, 210));
    p.drawEllipse(QPointF(96, 238), 5, 2.2);
    p.drawPolygon(QPolygonF({QPointF(100, 238), QPointF(105, 235), QPointF(105, 241)}));
    return image;
}

// A square of material as a photograph lying on the lawn: a white border, a soft shadow, turned by the angle.
void Swatch(QPainter& p, QPointF centre, double side, double angle, const std::function<void(QPainter&, QRectF)>& fill)
{
    p.save();
    p.translate(centre);
    p.rotate(angle);
    const QRectF outer(-side / 2, -side / 2, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRect(outer.translated(3, 3));
    p.setBrush(QColor(252, 250, 244));
    p.drawRect(outer);
    const QRectF inner = outer.adjusted(4, 4, -4, -4);
    p.setClipRect(inner);
    fill(p, inner);
    p.restore();
}

void Bricks(QPainter& p, const QRectF& area, double course, QColor brick)
{
    p.fillRect(area, QColor(214, 206, 190));
    p.setPen(Qt::NoPen);
    int row = 0;
    for (double y = area.top(); y < area.bottom(); y += course, ++row) {
        const double length = course * 2.2;
        for (double x = area.left() - (row % 2) * length / 2; x < area.right(); x += length) {
            const int shade =
                static_cast<int>(Unit(static_cast<uint32_t>(x * 7 + 1000), static_cast<uint32_t>(y * 3)) * 36) - 18;
            p.setBrush(QColor(std::clamp(brick.red() + shade, 0, 255), std::clamp(brick.green() + shade / 2, 0, 255),
                              std::clamp(brick.blue() + shade / 3, 0, 255)));
            p.drawRect(QRectF(x + 0.8, y + 0.8, length - 1.6, course - 1.6));
        }
    }
}

void Flagstones(QPainter& p, const QRectF& area)
{
    p.fillRect(area, QColor(120, 116, 104));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        const QPointF at(area.left() + (i % 3 + 0.5) * area.width() / 3 + (Unit(i, 90) - 0.5) * 4,
                         area.top() + (i / 3 + 0.5) * area.height() / 4 + (Unit(i, 91) - 0.5) * 3);
        const int grey = 170 + static_cast<int>(Unit(i, 92) * 50);
        p.setBrush(QColor(grey, grey - 8, grey - 24));
        QPolygonF stone;
        for (int k = 0; k < 6; ++k) {
            const double a = 2 * M_PI * k / 6 + Unit(i, 93);
            const double r = area.width() / 7.5 * (0.8 + 0.3 * Unit(i, 94 + k));
            stone << at + QPointF(r * std::cos(a), r * 0.8 * std::sin(a));
        }
        p.drawPolygon(stone);
    }
}

void Boards(QPainter& p, const QRectF& area)
{
    const double board = area.height() / 5;
    for (int k = 0; k < 5; ++k) {
        const QRectF plank(area.left(), area.top() + k * board, area.width(), board);
        QLinearGradient wood(plank.topLeft(), plank.bottomLeft());
        wood.setColorAt(0, QColor(196, 140, 88 + k * 4));
        wood.setColorAt(1, QColor(160, 104, 62));
        p.fillRect(plank, wood);
        p.setPen(QPen(QColor(120, 76, 44, 150), 0.8));
        for (int g = 0; g < 3; ++g) {
            const double y = plank.top() + board * (0.25 + 0.25 * g);
            p.drawLine(QPointF(plank.left(), y), QPointF(plank.right(), y + (Unit(k, 100 + g) - 0.5) * 2));
        }
        p.setPen(QPen(QColor(92, 58, 34), 1));
        p.drawLine(plank.bottomLeft(), plank.bottomRight());
        const double joint = plank.left() + plank.width() * (0.3 + 0.4 * Unit(k, 104));
        p.drawLine(QPointF(joint, plank.top()), QPointF(joint, plank.bottom()));
    }
    p.setPen(Qt::NoPen);
}

void Pebbles(QPainter& p, const QRectF& area)
{
    p.fillRect(area, QColor(150, 140, 120));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        const QPointF at(area.left() + Unit(i, 110) * area.width(), area.top() + Unit(i, 111) * area.height());
        const int tone = 150 + static_cast<int>(Unit(i, 112) * 90);
        p.setBrush(QColor(tone, tone - 10 - static_cast<int>(Unit(i, 113) * 20), tone - 30));
        p.drawEllipse(at, 2.2 + Unit(i, 114) * 1.8, 1.6 + Unit(i, 115) * 1.2);
    }
}

// The Material Import Wizard's picture: photographs of materials fanned out on the lawn before the brick garden
// wall one of them became.
QImage MaterialImportPicture()
{
    QImage image(kWizardWidth, kWizardHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    WizardBackdrop(p, 118, "Material Import");
    Tree(p, QPointF(24, 124), 30);
    Tree(p, QPointF(144, 120), 24);
    // The garden wall of the new brick, with its coping and shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRect(QRectF(10, 168, 148, 6));
    Bricks(p, QRectF(8, 128, 148, 40), 6.5, QColor(176, 74, 50));
    p.setBrush(QColor(200, 192, 178));
    p.drawRect(QRectF(6, 124, 152, 5));
    // The photographs.
    Swatch(p, QPointF(46, 196), 54, -12, [](QPainter& q, QRectF r) { Flagstones(q, r); });
    Swatch(p, QPointF(118, 198), 52, 9, [](QPainter& q, QRectF r) { Boards(q, r); });
    Swatch(p, QPointF(54, 246), 50, 6, [](QPainter& q, QRectF r) { Pebbles(q, r); });
    Swatch(p, QPointF(112, 244), 58, -5, [](QPainter& q, QRectF r) { Bricks(q, r, 7, QColor(176, 74, 50)); });
    // An arrow from the brick photograph up to the wall.
    p.setPen(QPen(QColor(255, 250, 230), 2.2, Qt::SolidLine, Qt::RoundCap));
    QPainterPath arrow;
    arrow.moveTo(140, 222);
    arrow.cubicTo(156, 206, 156, 186, 146, 176);
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 230));
    p.drawPolygon(QPolygonF({QPointF(141, 171), QPointF(152, 175), QPointF(143, 181)}));
    return image;
}

// A garden bench in three-quarter view: its seat and back boards, arms and legs as polygons.
std::vector<QPolygonF> BenchParts()
{
    std::vector<QPolygonF> parts;
    const QPointF d(18, -10); // depth of the bench, back to front
    auto box = [&parts](QPointF a, QPointF b, QPointF c, QPointF e) { parts.push_back(QPolygonF({a, b, c, e})); };
    // Legs.
    for (double x : {36.0, 122.0}) {
        box(QPointF(x, 190), QPointF(x + 5, 190), QPointF(x + 5, 214), QPointF(x, 214));
        box(QPointF(x + d.x(), 190 + d.y()), QPointF(x + 5 + d.x(), 190 + d.y()), QPointF(x + 5 + d.x(), 204),
            QPointF(x + d.x(), 204));
    }
    // The back's posts, from the ground behind the seat to above the top board.
    for (double x : {34.0, 120.0})
        box(QPointF(x + d.x(), 136 + d.y()), QPointF(x + 6 + d.x(), 136 + d.y()), QPointF(x + 6 + d.x(), 204),
            QPointF(x + d.x(), 204));
    // The back's boards.
    for (int k = 0; k < 3; ++k) {
        const double y = 142 + k * 12;
        box(QPointF(30 + d.x(), y + d.y()), QPointF(130 + d.x(), y + d.y()), QPointF(130 + d.x(), y + 8 + d.y()),
            QPointF(30 + d.x(), y + 8 + d.y()));
    }
    // The seat's top and front.
    box(QPointF(30, 184), QPointF(130, 184), QPointF(130 + d.x(), 184 + d.y()), QPointF(30 + d.x(), 184 + d.y()));
    box(QPointF(30, 184), QPointF(130, 184), QPointF(130, 191), QPointF(30, 191));
    // Arms.
    for (double x : {28.0, 126.0})
        box(QPointF(x, 168), QPointF(x + 6, 168), QPointF(x + 6 + d.x(), 168 + d.y()), QPointF(x + d.x(), 168 + d.y()));
    return parts;
}

// The Model Import Wizard's picture: a garden bench coming in as a model: its left half still the wire frame of the
// file, its right half solid and lit, turning on the lawn (the arrow) between its size marks.
QImage ModelImportPicture()
{
    QImage image(kWizardWidth, kWizardHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    WizardBackdrop(p, 120, "Model Import");
    Tree(p, QPointF(20, 126), 26);
    Tree(p, QPointF(148, 124), 22);
    // The bench's shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(QPointF(90, 210), 72, 11);
    const std::vector<QPolygonF> parts = BenchParts();
    // The solid half.
    p.save();
    p.setClipRect(QRectF(82, 0, kWizardWidth, kWizardHeight));
    for (size_t i = 0; i < parts.size(); ++i) {
        QLinearGradient wood(parts[i].boundingRect().topLeft(), parts[i].boundingRect().bottomRight());
        wood.setColorAt(0, QColor(188, 126, 74));
        wood.setColorAt(1, QColor(132, 82, 46));
        p.setBrush(wood);
        p.setPen(QPen(QColor(96, 58, 32), 0.8));
        p.drawPolygon(parts[i]);
    }
    p.restore();
    // The wire frame half: every face's edges and a diagonal, in the model's blue.
    p.save();
    p.setClipRect(QRectF(0, 0, 82, kWizardHeight));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(150, 220, 255), 1));
    for (const QPolygonF& part : parts) {
        p.drawPolygon(part);
        p.drawLine(part[0], part[2]);
    }
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DashLine));
    p.drawLine(QPointF(82, 128), QPointF(82, 218));
    // The turning arrow around the bench.
    p.setPen(QPen(QColor(255, 214, 90), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14, 204, 150, 36), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 90));
    const QPointF tip(150, 232);
    p.drawPolygon(QPolygonF({tip + QPointF(6, -7), tip + QPointF(4, 5), tip + QPointF(-6, 0)}));
    // The size marks: the width under the bench and the height beside it.
    p.setPen(QPen(QColor(250, 244, 215), 1.2));
    p.drawLine(QPointF(30, 252), QPointF(148, 252));
    for (double x : {30.0, 148.0})
        p.drawLine(QPointF(x, 247), QPointF(x, 257));
    p.drawLine(QPointF(158, 132), QPointF(158, 204));
    for (double y : {132.0, 204.0})
        p.drawLine(QPointF(154, y), QPointF(162, y));
    p.setFont(Face(10, true));
    p.drawText(QRectF(60, 256, 60, 14), Qt::AlignCenter, QStringLiteral("5' 0\""));
    return image;
}

// The Picture Import Wizard's picture: a photograph of a house front laid on the lawn with a measured line across
// it, and the camera that took it.
QImage PictureImportPicture()
{
    QImage image(kWizardWidth, kWizardHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    WizardBackdrop(p, 104, "Picture Import");
    Tree(p, QPointF(140, 112), 24);
    // The photograph, turned a little, with its shadow and white border.
    p.save();
    p.translate(80, 176);
    p.rotate(-7);
    const QRectF print(-66, -58, 132, 112);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawRect(print.translated(4, 5));
    p.setBrush(QColor(252, 250, 244));
    p.drawRect(print);
    const QRectF photo = print.adjusted(6, 6, -6, -18);
    p.setClipRect(photo);
    QLinearGradient sky(photo.topLeft(), QPointF(photo.left(), photo.top() + photo.height() * 0.7));
    sky.setColorAt(0, QColor(110, 170, 226));
    sky.setColorAt(1, QColor(220, 236, 246));
    p.fillRect(photo, sky);
    p.fillRect(QRectF(photo.left(), photo.top() + photo.height() * 0.72, photo.width(), photo.height()),
               QColor(96, 156, 72));
    House(p, QRectF(photo.left() + 24, photo.top() + 34, 72, 32), false);
    Tree(p, QPointF(photo.left() + 12, photo.top() + 70), 20);
    Tree(p, QPointF(photo.right() - 8, photo.top() + 72), 16);
    // The measured line along the front wall, with its end marks.
    p.setClipping(false);
    p.setPen(QPen(QColor(230, 60, 40), 1.6));
    const double y = photo.top() + 70;
    p.drawLine(QPointF(photo.left() + 24, y), QPointF(photo.left() + 96, y));
    for (double x : {photo.left() + 24, photo.left() + 96}) {
        p.setBrush(QColor(255, 240, 120));
        p.drawEllipse(QPointF(x, y), 2.6, 2.6);
    }
    p.setPen(QColor(70, 70, 70));
    p.setFont(Face(9, false));
    p.drawText(QRectF(print.left(), print.bottom() - 14, print.width(), 12), Qt::AlignCenter,
               QStringLiteral("20' 0\""));
    p.restore();
    // The camera in front.
    p.save();
    p.translate(112, 262);
    p.rotate(8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(QRectF(-24, -12, 52, 32), 5, 5);
    QLinearGradient body(0, -16, 0, 16);
    body.setColorAt(0, QColor(90, 94, 104));
    body.setColorAt(1, QColor(36, 38, 44));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(-26, -16, 52, 32), 5, 5);
    p.drawRect(QRectF(-10, -21, 16, 6));
    p.setBrush(QColor(200, 200, 206));
    p.drawEllipse(QPointF(0, 0), 12, 12);
    QRadialGradient lens(QPointF(-3, -3), 11);
    lens.setColorAt(0, QColor(120, 160, 220));
    lens.setColorAt(1, QColor(16, 22, 40));
    p.setBrush(lens);
    p.drawEllipse(QPointF(0, 0), 9, 9);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(-3, -3), 2, 2);
    p.setBrush(QColor(250, 236, 170));
    p.drawRect(QRectF(14, -12, 7, 4));
    p.restore();
    return image;
}

// The map's lawn: mown grass of two greens with short blades, every blade drawn again a tile away so the pattern
// runs on without a seam.
QImage LawnTile()
{
    constexpr int kSide = 64;
    QImage image(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Broad mowing stripes and a fine speckle, both periodic over the tile.
            const double stripe = 0.5 + 0.5 * std::sin(2 * M_PI * (x + y) / 32.0);
            const double speckle = Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) - 0.5;
            const int g = static_cast<int>(132 + 14 * stripe + 18 * speckle);
            const int r = static_cast<int>(74 + 8 * stripe + 10 * speckle);
            const int b = static_cast<int>(50 + 6 * speckle);
            image.setPixel(x, y, qRgb(r, g, b));
        }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 90; ++i) {
        const double x = Unit(i, 80) * kSide;
        const double y = Unit(i, 81) * kSide;
        const double dx = (Unit(i, 82) - 0.5) * 3;
        const double dy = -2 - Unit(i, 83) * 3;
        const bool light = Hash(i, 84) & 1;
        p.setPen(QPen(light ? QColor(112, 170, 80, 170) : QColor(48, 100, 40, 150), 1));
        for (int ox = -kSide; ox <= kSide; ox += kSide)
            for (int oy = -kSide; oy <= kSide; oy += kSide)
                p.drawLine(QPointF(x + ox, y + oy), QPointF(x + ox + dx, y + oy + dy));
    }
    return image;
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
        {2122, LandscapeWizardPicture()},
        {2125, HouseWizardPicture()},
        {2126, PondWizardPicture()},
        {2187, PictureImportPicture()},
        {2188, ModelImportPicture()},
        {2189, MaterialImportPicture()},
        {2124, LawnTile()},
    };
    for (const auto& file : files)
        if (!WritePng(bitmaps / (std::to_string(file.id) + ".png"), file.picture))
            return 1;
    return 0;
}
