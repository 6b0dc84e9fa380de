/*
 * Paints two help overlays onto transparent images with QPainter and returns them by value. Small
 * helpers draw the panel, a key cap, a mouse and a run of words; the cap and mouse helpers answer
 * their right edge, from which the callers place what follows. They all work on one painter and
 * leave their font, pen and brush set on it, so a caller must set its own again before drawing
 * text. Fonts are measured and drawn here, so a QGuiApplication has to exist first.
 */
#include "utilities/brellow-uiart/WalkthroughArt.h"

#include <algorithm>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

// The interface's font at its pixel size, and a larger bold one for the title.
QFont Face(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text in step with the fixed pixel layout, whatever the screen's
    // DPI.
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

const QColor kPanel(16, 28, 20, 190);
const QColor kRim(255, 255, 255, 90);
const QColor kText(255, 255, 255);
const QColor kCapFace(235, 238, 232);
const QColor kCapEdge(120, 128, 120);
const QColor kCapText(20, 24, 20);
const QColor kTitle(190, 230, 160);

void Panel(QPainter& p, const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.setPen(QPen(kRim, 1.0));
    p.setBrush(kPanel);
    p.drawPath(path);
}

// A key cap with its label; answers its right edge.
double Cap(QPainter& p, double x, double y, const QString& label)
{
    p.setFont(Face(11, true));
    const QFontMetrics metrics(p.font());
    // Five pixels of margin on each side of the label, but at least 18 in all, so a single letter
    // still gets a cap a little wider than its height of 17.
    const double width = std::max(18, metrics.horizontalAdvance(label) + 10);
    const QRectF cap(x, y, width, 17);
    QPainterPath path;
    path.addRoundedRect(cap, 3, 3);
    p.setPen(QPen(kCapEdge, 1.0));
    p.setBrush(kCapFace);
    p.drawPath(path);
    // The cap's lower lip.
    p.setPen(QPen(QColor(170, 176, 168), 2.0));
    p.drawLine(QPointF(x + 2, y + 16), QPointF(x + width - 2, y + 16));
    p.setPen(kCapText);
    // The label's box moves up one pixel, so the text sits centred above the lip.
    p.drawText(cap.adjusted(0, -1, 0, -1), Qt::AlignCenter, label);
    return x + width;
}

// A small mouse with its left, right or no button lit.
double Mouse(QPainter& p, double x, double y, int lit)
{
    const QRectF body(x, y - 1, 13, 19);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    p.setPen(QPen(kCapEdge, 1.0));
    p.setBrush(kCapFace);
    p.drawPath(path);
    if (lit != 0) {
        // Below zero lights the left half, any other non-zero value the right, so a caller showing
        // a moved mouse (2) has to pass 0.
        const QRectF button = lit < 0 ? QRectF(x + 1, y, 5.5, 7) : QRectF(x + 6.5, y, 5.5, 7);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 170, 40));
        p.drawRect(button);
    }
    // The seams come after the lit button, whose fill would otherwise cover them.
    p.setPen(QPen(kCapEdge, 1.0));
    p.drawLine(QPointF(x + 6.5, y - 1), QPointF(x + 6.5, y + 7));
    p.drawLine(QPointF(x, y + 7), QPointF(x + 13, y + 7));
    return x + 13;
}

void Word(QPainter& p, double x, double y, const QString& text)
{
    p.setFont(Face(11, false));
    p.setPen(kText);
    p.drawText(QRectF(x, y, 400, 17), Qt::AlignLeft | Qt::AlignVCenter, text);
}

struct Row
{
    // Key caps ("|" between alternatives), or a mouse: -1 left button, 1 right, 2 the mouse moved.
    std::vector<const char*> caps;
    // 0 draws no mouse.
    int mouse;
    const char* text;
};

} // namespace

QImage WalkthroughArt::HelpPanel(bool walking)
{
    QImage image(512, 256, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill they would show outside the panel.
    image.fill(Qt::transparent);
    std::vector<Row> rows;
    if (walking) {
        rows = {
            {{"\u2191", "\u2193", "|", "W", "S"}, 0, "Walk forward and back"},
            {{"\u2190", "\u2192", "|", "A", "D"}, 0, "Turn left and right"},
            {{"Shift", "+", "\u2190", "\u2192"}, 0, "Step sideways"},
            {{}, 2, "Move the mouse to look around"},
            {{}, 1, "Hold the right button to walk"},
            {{"+", "-"}, 0, "Raise or lower your eyes"},
            {{}, -1, "Click to throw fish food"},
            {{"F5"}, 0, "Save a screenshot"},
            {{"F1"}, 0, "Show or hide this help"},
            {{"Esc"}, 0, "Back to the design"},
        };
    } else {
        rows = {
            {{"F5"}, 0, "Save a screenshot"},
            {{"F1"}, 0, "Show or hide this help"},
            {{"Esc"}, 0, "Back to the design"},
        };
    }
    const double rowHeight = 20;
    // The title takes 40 and the bottom margin 8: ten rows give 40 + 200 + 8 = 248, three give
    // 108. An eleventh would need 268, more than the image's 256.
    const double height = 40 + rowHeight * static_cast<double>(rows.size()) + 8;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The half-pixel offset centres the one-pixel rim on whole pixels, which keeps it sharp under
    // antialiasing.
    Panel(p, QRectF(0.5, 0.5, 330, height), 8);
    p.setFont(Face(13, true));
    p.setPen(kTitle);
    p.drawText(QRectF(14, 9, 300, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Walkthrough controls"));
    p.setPen(QPen(kRim, 1.0));
    p.drawLine(QPointF(14, 32.5), QPointF(316, 32.5));
    double y = 40;
    for (const Row& row : rows) {
        double x = 14;
        if (row.mouse == 2) {
            x = Mouse(p, x, y, 0);
            // Arrows around the mouse: it moves.
            p.setPen(QPen(kText, 1.2));
            p.drawText(QRectF(x + 2, y, 30, 17), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u2194 \u2195"));
        } else if (row.mouse != 0) {
            // The right edge is dropped because the rows with a lit button have no caps after it.
            Mouse(p, x, y, row.mouse);
        }
        for (const char* cap : row.caps) {
            if (QString::fromUtf8(cap) == QStringLiteral("|")) {
                p.setFont(Face(11, false));
                p.setPen(kText);
                p.drawText(QRectF(x + 2, y, 12, 17), Qt::AlignCenter, QStringLiteral("or"));
                x += 16;
                continue;
            }
            // In a row of exactly four entries a plus joins keys, as in Shift + arrows; in the
            // two-entry row it is a key itself and gets a cap. Adding or removing entries can
            // therefore change how a plus is drawn.
            if (QString::fromUtf8(cap) == QStringLiteral("+") && row.caps.size() == 4) {
                p.setFont(Face(11, false));
                p.setPen(kText);
                p.drawText(QRectF(x + 1, y, 10, 17), Qt::AlignCenter, QStringLiteral("+"));
                x += 12;
                continue;
            }
            x = Cap(p, x, y, QString::fromUtf8(cap)) + 3;
        }
        // The descriptions line up at 140 whatever the width of the keys; the panel ends at 330.5,
        // which leaves them about 190 pixels.
        Word(p, 140, y, QString::fromUtf8(row.text));
        y += rowHeight;
    }
    p.end();
    return image;
}

QImage WalkthroughArt::Hint()
{
    QImage image(256, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    Panel(p, QRectF(40.5, 3.5, 175, 25), 12);
    p.setFont(Face(12, false));
    const QFontMetrics metrics(p.font());
    const QString before = QStringLiteral("Press ");
    const QString after = QStringLiteral(" for help");
    QFont capFont = Face(11, true);
    // Must match the width rule in Cap, or the line would sit off centre.
    const double capWidth = std::max(18, QFontMetrics(capFont).horizontalAdvance(QStringLiteral("F1")) + 10);
    const double total = metrics.horizontalAdvance(before) + capWidth + metrics.horizontalAdvance(after);
    // 128 is the middle of both the image and the panel (40.5 to 215.5).
    double x = 128 - total / 2;
    p.setPen(kText);
    p.drawText(QRectF(x, 7, 200, 17), Qt::AlignLeft | Qt::AlignVCenter, before);
    x += metrics.horizontalAdvance(before);
    x = Cap(p, x, 7, QStringLiteral("F1"));
    p.setFont(Face(12, false));
    p.setPen(kText);
    // No gap is added after the cap, since the text's own leading space makes it.
    p.drawText(QRectF(x, 7, 200, 17), Qt::AlignLeft | Qt::AlignVCenter, after);
    p.end();
    return image;
}
