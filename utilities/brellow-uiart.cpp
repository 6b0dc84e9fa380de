// brellow-uiart: draws the program's own interface pictures into the
// repository (its root given as the one argument):
//   resources/brellow/cursors/<id>.png  the 38 cursor pictures of the cursor
//                                       table (32 x 32, black outlines with a
//                                       white halo, transparent around them)
//   resources/brellow/icons/206-<n>.png the program's icon (a small house in a
//                                       garden) at 16, 32, 48 and 256 pixels
//   data/ui/CtrlPoint.tga               the control-point sprites: plain
//   data/ui/SelCtrlPoint.tga            (white), selected (red) and the first
//   data/ui/FirstCtrlPoint.tga          point of an outline (yellow)
//   data/ui/rotate_tool.tga             the rotation gauge's sector: a
//                                       translucent disc with a tick every 15
//                                       degrees and a rim, laid flat under the
//                                       turn of a rotation drag
//   data/ui/compass2.tga                the scene's north arrow: a compass
//                                       rose with a red north point and an N
//                                       on a translucent disc (CompassArt)
//   data/ui/lv_help.tga                 the walkthrough's help panel: every
//   data/ui/lv_help_backpicture.tga     key and mouse action of the walk (the
//                                       second without the walking keys, for
//                                       the walk before the background
//                                       picture); data/ui/lv_f1help.tga the
//                                       hint "Press F1 for help", all in the
//                                       interface's font (WalkthroughArt)
//   resources/brellow/bitmaps/<id>.png  the skin's background tiles, frame,
//                                       well and track reliefs, and the
//                                       controls' pictures, the bar buttons'
//                                       frames and the tabs (SkinArt)
//   resources/brellow/bitmaps/2128.png  the bars' icon strip (56 icons, each
//   resources/brellow/bitmaps/2130.png  the icon and its disabled form) and
//                                       its mask (blue = weight)
//
//   brellow-uiart ROOT
//
// Everything is drawn from fixed shapes, so a run gives the same files again.
// Each file is read back through the program's own picture readers before the
// tool reports success.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "platform/fs/SafeSave.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "utilities/brellow-uiart/CompassArt.h"
#include "utilities/brellow-uiart/SkinArt.h"
#include "utilities/brellow-uiart/WalkthroughArt.h"

namespace {

// Side of each cursor canvas in pixels. CursorIcon also uses it to centre a cursor picture in an
// icon cell, so a change here moves both.
constexpr int kCursorSide = 32;
// Middle of the cursor drawings, and the centre of pixel 15, since pixel n covers n to n + 1.
// Shapes are therefore laid out around 15.5: the crosshair runs from 2 to 29, which is 13.5 to
// each side.
constexpr double kCentre = 15.5;

// Shape fills with kHalo by default, so white is both the surround of a stroke and the inside of a
// plain shape.
const QColor kInk(0, 0, 0);
const QColor kHalo(255, 255, 255);

// ---- Drawing helpers: every stroke is drawn twice, a wide white halo under a black line, so the
// cursors show on any background. ----

void Stroke(QPainter& p, const QPainterPath& path, double width = 1.5)
{
    // A Shape drawn earlier leaves its brush set, and drawPath fills even an open path as if it
    // were closed. Without this reset an arc would come out as a filled segment.
    p.setBrush(Qt::NoBrush);
    // Two more than the ink width gives one pixel of white on each side: the default 1.5 line lies
    // on a 3.5 band. The halo has to go first, or it would cover the ink.
    p.setPen(QPen(kHalo, width + 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// Draws one segment through Stroke. Each line brings its own halo, so a line drawn later cuts a
// white gap into the ink it crosses; the order of calls decides which line appears on top.
void Line(QPainter& p, double x1, double y1, double x2, double y2, double width = 1.5)
{
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    Stroke(p, path, width);
}

// A filled shape: white inside, black outline.
void Shape(QPainter& p, const QPainterPath& path, const QColor& fill = kHalo)
{
    // The pen is centred on the outline, so with a width of 1 an edge at 21.5 fills exactly the
    // pixel from 21 to 22. That is why so many coordinates end in .5; whole numbers would smear
    // the edge over two pixels. Pen and brush are both set here, so nothing left by an earlier
    // call matters.
    p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

// Builds a closed outline from its corners in order. addPolygon leaves the path open, so without
// closeSubpath the side from the last corner back to the first would be filled but not outlined.
QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// An arrow head at tip pointing along angle (radians, 0 = right, y down).
QPainterPath Head(QPointF tip, double angle, double length = 5.0, double width = 4.0)
{
    // Unit vector in the pointing direction; the base lies length behind the tip along it, and
    // width is reached on either side, so the head is twice width across. Tip (28.5, 15.5) with
    // angle 0 and the defaults gives base corners (23.5, 19.5) and (23.5, 11.5).
    const QPointF back(std::cos(angle), std::sin(angle));
    const QPointF side(-back.y(), back.x());
    const QPointF base = tip - back * length;
    return Polygon({tip, base + side * width, base - side * width});
}

// A straight double arrow from a to b.
void DoubleArrow(QPainter& p, QPointF a, QPointF b)
{
    // With y growing downwards in both atan2 and the painter, the angle can go straight to Head
    // without a change of sign.
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
    // The shaft stops 4 short of each end, so its round cap and halo do not stick out past the
    // tip. The heads are 5 long and are drawn afterwards, so they overlap the shaft by 1. From 2.5
    // to 28.5 the shaft runs 6.5 to 24.5 and the head bases lie at 7.5 and 23.5.
    const QPointF step = QPointF(std::cos(angle), std::sin(angle)) * 4.0;
    Line(p, a.x() + step.x(), a.y() + step.y(), b.x() - step.x(), b.y() - step.y());
    Shape(p, Head(b, angle));
    Shape(p, Head(a, angle + M_PI));
}

// Crosses two double arrows at c. The vertical one comes second, so its halo parts the horizontal
// shaft at the crossing. With reach 13 around 15.5 the tips lie at 2.5 and 28.5, inside the
// 32-pixel canvas.
void FourWay(QPainter& p, QPointF c, double reach)
{
    DoubleArrow(p, QPointF(c.x() - reach, c.y()), QPointF(c.x() + reach, c.y()));
    DoubleArrow(p, QPointF(c.x(), c.y() - reach), QPointF(c.x(), c.y() + reach));
}

// Most of a circle around c with an arrow head at its end.
void RotateArrow(QPainter& p, QPointF c, double radius)
{
    QPainterPath arc;
    const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    // Moves to the start of the arc first; arcTo alone would join the path's origin to the arc
    // with a straight line.
    arc.arcMoveTo(box, 120.0);
    // Qt measures arc angles in degrees, anticlockwise from the right. Starting at 120 and
    // sweeping 270 ends at 390, the same as 30, which leaves a gap of 90 degrees at the top.
    arc.arcTo(box, 120.0, 270.0);
    Stroke(p, arc);
    const double end = (120.0 + 270.0) * M_PI / 180.0;
    // The sine is subtracted because the arc's angle turns anticlockwise while y grows downwards.
    // For centre 15.5 and radius 10 the tip is at about (24.2, 10.5).
    const QPointF tip(c.x() + radius * std::cos(end), c.y() - radius * std::sin(end));
    // Turns the arc's angle into Head's y-down angle and adds the quarter turn to the tangent, so
    // the head points the way the arc travels: at 30 degrees, up and to the left.
    Shape(p, Head(tip, -end - M_PI / 2.0));
}

// Draws a 7 x 7 square with its top-left corner at from, then a double arrow that begins 3 pixels
// inside it. The square has to come first, or it would hide the arrow's near head.
void ScaleArrow(QPainter& p, QPointF from, QPointF to)
{
    Shape(p, Polygon({from, QPointF(from.x() + 7, from.y()), QPointF(from.x() + 7, from.y() + 7),
                      QPointF(from.x(), from.y() + 7)}));
    DoubleArrow(p, QPointF(from.x() + 3, from.y() + 3), to);
}

// The arrow pointer with its tip at the top-left corner.
void Pointer(QPainter& p)
{
    Shape(p, Polygon({{0.5, 0.5}, {0.5, 17.0}, {4.5, 13.0}, {7.5, 19.5}, {10.0, 18.5}, {7.0, 12.0}, {12.5, 12.0}}));
}

// The small point marker of the sub-object cursors.
void PointMark(QPainter& p, QPointF at)
{
    Shape(p,
          Polygon({{at.x() - 2.5, at.y() - 2.5},
                   {at.x() + 2.5, at.y() - 2.5},
                   {at.x() + 2.5, at.y() + 2.5},
                   {at.x() - 2.5, at.y() + 2.5}}),
          kInk);
}

// Four arms with the middle left open from 11 to 20, so the spot under the cursor stays visible.
// With their halos the arms reach only to about 17.3 on the lower and right sides, which keeps
// them clear of a badge that begins at 19.
void Crosshair(QPainter& p)
{
    Line(p, kCentre, 2.0, kCentre, 11.0);
    Line(p, kCentre, 20.0, kCentre, 29.0);
    Line(p, 2.0, kCentre, 11.0, kCentre);
    Line(p, 20.0, kCentre, 29.0, kCentre);
}

void Plus(QPainter& p, QPointF c, double reach)
{
    Line(p, c.x() - reach, c.y(), c.x() + reach, c.y(), 1.5);
    Line(p, c.x(), c.y() - reach, c.x(), c.y() + reach, 1.5);
}

// ---- Badges of the add cursors: small pictures in the lower right corner (x 19..31, y 19..31). ----

using Badge = std::function<void(QPainter&)>;

// Fill colours shared by the badges, and so by the add cursors and the bars' icons alike; changing
// one alters both sets of pictures.
const QColor kGreen(60, 150, 60);
const QColor kBlue(70, 130, 220);
const QColor kBrown(140, 95, 50);
const QColor kGrey(150, 150, 150);
const QColor kRed(200, 60, 50);
const QColor kSand(220, 200, 150);

QPainterPath Rect(double x, double y, double w, double h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}
QPainterPath Ellipse(double x, double y, double w, double h)
{
    QPainterPath path;
    path.addEllipse(x, y, w, h);
    return path;
}

// Badges paint back to front: the roof comes after the walls and covers their top edge. The same
// holds for the badges below, so the order of their calls is part of the picture.
const Badge kHouse = [](QPainter& p) {
    Shape(p, Rect(21.5, 24.5, 9, 6), kSand);
    Shape(p, Polygon({{19.5, 25.0}, {26.0, 19.0}, {32.0, 25.0}}), kRed);
};
const Badge kFence = [](QPainter& p) {
    for (double x : {20.5, 24.5, 28.5})
        Shape(p, Polygon({{x, 22.0}, {x + 1.5, 20.0}, {x + 3.0, 22.0}, {x + 3.0, 31.0}, {x, 31.0}}), kBrown);
    // The rails come after the pickets, so they and their halos run across them.
    Line(p, 19.0, 25.0, 31.5, 25.0, 1.0);
    Line(p, 19.0, 28.5, 31.5, 28.5, 1.0);
};
const Badge kDeck = [](QPainter& p) {
    for (double y : {19.5, 23.5, 27.5})
        Shape(p, Rect(19.5, y, 12, 3), kBrown);
};
const Badge kWall = [](QPainter& p) {
    for (double y : {20.5, 25.5})
        for (double x : {19.5, 25.5})
            Shape(p, Rect(x + (y > 21 ? 0.0 : 0.0), y, 6, 5), kGrey);
};
const Badge kSlope = [](QPainter& p) { Shape(p, Polygon({{19.5, 30.5}, {31.5, 30.5}, {31.5, 20.5}}), kGreen); };
const Badge kGrid = [](QPainter& p) {
    Shape(p, Rect(19.5, 19.5, 12, 12), kHalo);
    // Lines at 23.5 and 27.5 divide the 12-pixel square into three cells of 4 each way.
    for (double d : {23.5, 27.5}) {
        Line(p, d, 19.5, d, 31.5, 0.8);
        Line(p, 19.5, d, 31.5, d, 0.8);
    }
};
const Badge kRelief = [](QPainter& p) {
    Shape(p, Rect(19.5, 19.5, 12, 12), kGrey);
    Shape(p, Ellipse(22.5, 22.5, 6, 6), kHalo);
};
const Badge kDashed = [](QPainter& p) {
    p.setBrush(Qt::NoBrush);
    // Stroke draws solid lines only, so the dashed frame does the two passes itself: a solid white
    // frame below, then the black dashes, with white showing in the gaps.
    p.setPen(QPen(kHalo, 3.0));
    p.drawRect(QRectF(20.5, 20.5, 10, 10));
    p.setPen(QPen(kInk, 1.0, Qt::DashLine));
    p.drawRect(QRectF(20.5, 20.5, 10, 10));
};
const Badge kLawn = [](QPainter& p) {
    Shape(p, Polygon({{19.5, 24.0}, {24.0, 19.5}, {31.5, 21.0}, {30.0, 31.0}, {21.0, 30.5}}), kGreen);
};
const Badge kSteppingStones = [](QPainter& p) {
    Shape(p, Ellipse(19.5, 26.5, 5, 4), kGrey);
    Shape(p, Ellipse(23.5, 21.5, 5, 4), kGrey);
    Shape(p, Ellipse(27.0, 26.5, 5, 4), kGrey);
};
const Badge kEdging = [](QPainter& p) {
    QPainterPath band;
    band.moveTo(19.5, 30.0);
    band.cubicTo(22.0, 20.0, 28.0, 28.0, 31.5, 20.0);
    p.setBrush(Qt::NoBrush);
    // A coloured band takes the place of white halo and black line: black 4 wide, then brown 2
    // wide on the same curve, which leaves a 1-pixel black border on each side. kStream does the
    // same with 5 and 3, kJet with 3 and 1.5.
    p.setPen(QPen(kInk, 4.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(band);
    p.setPen(QPen(kBrown, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(band);
};
const Badge kStones = [](QPainter& p) {
    Shape(p, Ellipse(19.5, 24.5, 6, 6), kGrey);
    Shape(p, Ellipse(25.0, 21.0, 6, 5), kGrey);
    Shape(p, Ellipse(26.0, 26.5, 5.5, 5), kGrey);
};
const Badge kPond = [](QPainter& p) { Shape(p, Ellipse(19.5, 21.5, 12, 9), kBlue); };
const Badge kStream = [](QPainter& p) {
    QPainterPath band;
    band.moveTo(19.5, 22.0);
    band.cubicTo(24.0, 18.0, 26.0, 32.0, 31.5, 27.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 5.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(band);
    p.setPen(QPen(kBlue, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(band);
};
const Badge kCamera = [](QPainter& p) {
    Shape(p, Rect(19.5, 22.5, 9, 7), kGrey);
    Shape(p, Polygon({{28.5, 24.0}, {31.5, 22.0}, {31.5, 30.0}, {28.5, 28.0}}), kGrey);
};
const Badge kDimension = [](QPainter& p) {
    Line(p, 19.5, 20.0, 19.5, 30.0, 1.0);
    Line(p, 31.0, 20.0, 31.0, 30.0, 1.0);
    // The arrow's tips touch both end marks. Over a length of 11.5 the two heads take 5 each, so
    // only 1.5 of the shaft shows between them.
    DoubleArrow(p, QPointF(19.5, 25.0), QPointF(31.0, 25.0));
};
const Badge kHedge = [](QPainter& p) {
    QPainterPath path;
    path.addRoundedRect(QRectF(19.5, 22.5, 12, 8), 3, 3);
    Shape(p, path, kGreen);
};
const Badge kSprinklerLine = [](QPainter& p) {
    Line(p, 19.5, 29.5, 31.5, 29.5, 1.5);
    // One sprinkler head for each x, with two spray lines leaning 2.5 to either side; the pair at
    // 21.5 and 29.5 spans 19 to 32, the full width of a badge.
    for (double x : {21.5, 29.5}) {
        Shape(p, Rect(x - 1.0, 26.5, 2, 3), kGrey);
        Line(p, x, 25.5, x - 2.5, 20.5, 0.8);
        Line(p, x, 25.5, x + 2.5, 20.5, 0.8);
    }
};
const Badge kFlattened = [](QPainter& p) {
    Shape(p, Polygon({{19.5, 30.5}, {22.5, 24.5}, {28.5, 24.5}, {31.5, 30.5}}), kSand);
};
const Badge kGradedStrip = [](QPainter& p) {
    Shape(p, Polygon({{19.5, 30.5}, {24.5, 19.5}, {28.5, 19.5}, {23.5, 30.5}}), kSand);
};
const Badge kPaving = [](QPainter& p) {
    for (double y : {19.5, 25.5})
        for (double x : {19.5, 25.5})
            Shape(p, Rect(x, y, 6, 6), y > 20 && x > 20 ? kGrey : kSand);
};
// An add cursor with this badge is the bare crosshair. It is a function that does nothing and not
// an empty std::function, because calling an empty one throws.
const Badge kBlank = [](QPainter&) {};

// ---- The cursor pictures by id. ----

struct CursorArt
{
    // Becomes the file name, <id>.png, and is the key CursorIcon searches by, so it has to be
    // unique: a repeated id would overwrite the first file, while the icon strip would still take
    // the first entry.
    int id;
    // Draws on a painter whose canvas is kCursorSide square. It may change pen and brush freely,
    // but it must not rely on what they were before.
    std::function<void(QPainter&)> draw;
};

std::function<void(QPainter&)> AddCursor(const Badge& badge)
{
    // Holds its own copy of the badge, so the returned function stays valid whatever happens to
    // the argument.
    return [badge](QPainter& p) {
        Crosshair(p);
        badge(p);
    };
}

// Builds the whole table anew on each call. main walks it to write one file per entry, and
// CursorIcon searches it for pictures to reuse in the icon strip, so a cursor changed here can
// change 2128.png and 2130.png as well.
std::vector<CursorArt> Cursors()
{
    // Captured by value in the entries below, since they are called after this function has
    // returned.
    const QPointF c(kCentre, kCentre);
    return {
        {201, [c](QPainter& p) { FourWay(p, c, 13.0); }},
        {2025, [c](QPainter& p) { RotateArrow(p, c, 10.0); }},
        {2026, [](QPainter& p) { ScaleArrow(p, QPointF(3.5, 3.5), QPointF(27.5, 27.5)); }},
        {203,
         [](QPainter& p) {
             QPainterPath hand;
             hand.addRoundedRect(QRectF(8.5, 14.5, 15, 13), 4, 4);
             // Four fingers, each 3.5 wide at a spacing of 4, from x 8.5 to 24. The outer two
             // start 3 lower, at 7.5 against 4.5. All are 13 long, so each one reaches into the
             // palm, which begins at 14.5.
             for (int i = 0; i < 4; ++i)
                 hand.addRoundedRect(QRectF(8.5 + i * 4.0, 4.5 + (i == 0 || i == 3 ? 3 : 0), 3.5, 13), 1.75, 1.75);
             hand.addRoundedRect(QRectF(3.5, 14.5, 8, 3.5), 1.75, 1.75);
             // simplified merges palm, fingers and thumb into one outline. Without it the inner
             // edges would be drawn too, and the path's default odd-even rule would leave holes
             // where two parts overlap.
             Shape(p, hand.simplified());
         }},
        {2024,
         [](QPainter& p) {
             // The handle is drawn before the glass, so the circle covers its inner end. The
             // circle's centre is (12, 12), where the two thin lines cross.
             Line(p, 18.0, 18.0, 28.0, 28.0, 3.0);
             Shape(p, Ellipse(4.5, 4.5, 15, 15));
             Line(p, 8.5, 12.0, 15.5, 12.0, 1.0);
             Line(p, 12.0, 8.5, 12.0, 15.5, 1.0);
         }},
        {2022,
         [c](QPainter& p) {
             Shape(p, Ellipse(c.x() - 2.5, c.y() - 2.5, 5, 5), kInk);
             QPainterPath upper;
             const QRectF box(c.x() - 11, c.y() - 7, 22, 14);
             // The arcs are two parts of one ellipse, 22 x 14: 20 to 160 degrees above and 200 to
             // 340 below, which leaves openings of 40 degrees at the left and right.
             upper.arcMoveTo(box, 20.0);
             upper.arcTo(box, 20.0, 140.0);
             Stroke(p, upper);
             QPainterPath lower;
             lower.arcMoveTo(box, 200.0);
             lower.arcTo(box, 200.0, 140.0);
             Stroke(p, lower);
             // Placed by hand at the end of the upper arc: at 160 degrees the ellipse gives x = 11
             // cos 160 = -10.3 and y = -7 sin 160 = -2.4 from the centre. The second head mirrors
             // it through the centre, at the lower arc's end. If the box changes, these offsets
             // have to follow.
             Shape(p, Head(QPointF(c.x() - 10.3, c.y() - 2.4), M_PI / 2.0 + 0.4, 4.5, 3.5));
             Shape(p, Head(QPointF(c.x() + 10.3, c.y() + 2.4), -M_PI / 2.0 + 0.4, 4.5, 3.5));
         }},
        {2006,
         [](QPainter& p) {
             Pointer(p);
             PointMark(p, QPointF(19.5, 21.5));
         }},
        {2007,
         [](QPainter& p) {
             Pointer(p);
             Plus(p, QPointF(20.0, 22.0), 4.0);
         }},
        {2031,
         [c](QPainter& p) {
             FourWay(p, c, 13.0);
             PointMark(p, QPointF(24.5, 24.5));
         }},
        {2032,
         [c](QPainter& p) {
             // The mark is drawn on the centre the arrow turns around, inside the open middle of
             // the arc.
             RotateArrow(p, c, 10.0);
             PointMark(p, c);
         }},
        {2033,
         [](QPainter& p) {
             // The arrow ends 3 pixels earlier than in cursor 2026, and the mark goes into the
             // free upper right corner.
             ScaleArrow(p, QPointF(3.5, 3.5), QPointF(24.5, 24.5));
             PointMark(p, QPointF(27.5, 9.5));
         }},
        {2054,
         [c](QPainter& p) {
             DoubleArrow(p, QPointF(c.x(), 2.0), QPointF(c.x(), 29.0));
             PointMark(p, QPointF(24.5, c.y()));
         }},
        {2053,
         [c](QPainter& p) {
             Crosshair(p);
             Plus(p, QPointF(25.0, 25.0), 4.0);
         }},
        {2034, AddCursor(kHouse)},
        {2035, AddCursor(kBlank)},
        {2036, AddCursor(kBlank)},
        {2037, AddCursor(kFence)},
        {2038, AddCursor(kDeck)},
        {2039, AddCursor(kBlank)},
        {2040, AddCursor(kWall)},
        {2041, AddCursor(kSlope)},
        {2042, AddCursor(kGrid)},
        {2043, AddCursor(kRelief)},
        {2044, AddCursor(kDashed)},
        {2045, AddCursor(kLawn)},
        {2046, AddCursor(kSteppingStones)},
        {2047, AddCursor(kEdging)},
        {2048, AddCursor(kStones)},
        {2049, AddCursor(kPond)},
        {2050, AddCursor(kStream)},
        {2051, AddCursor(kCamera)},
        {2052, AddCursor(kDimension)},
        {2186, AddCursor(kHedge)},
        {2187, AddCursor(kSprinklerLine)},
        {2188, AddCursor(kBlank)},
        {2189, AddCursor(kFlattened)},
        {2190, AddCursor(kGradedStrip)},
        {2193, AddCursor(kPaving)},
    };
}

// ---- The icon: a small house in a garden, drawn on a 256-pixel canvas. ----

void DrawIcon(QPainter& p)
{
    // Lawn.
    p.setPen(QPen(QColor(30, 90, 30), 6));
    // Pen and brush carry over from call to call in this function: each part sets what differs
    // from the part before. The parts go from back to front, so the house comes last and covers
    // what lies behind it.
    p.setBrush(QColor(90, 170, 70));
    p.drawEllipse(QRectF(12, 150, 232, 96));
    // Tree.
    p.setPen(QPen(QColor(70, 45, 20), 4));
    p.setBrush(QColor(120, 80, 40));
    p.drawRect(QRectF(190, 120, 18, 70));
    p.setPen(QPen(QColor(20, 80, 20), 6));
    p.setBrush(QColor(50, 140, 50));
    p.drawEllipse(QRectF(150, 40, 100, 100));
    // House.
    p.setPen(QPen(QColor(60, 40, 30), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(QColor(235, 215, 170));
    p.drawRect(QRectF(40, 110, 120, 90));
    // Only the brush changes from here on; roof, door and windows keep the house's pen.
    p.setBrush(QColor(190, 50, 40));
    // The eaves at 24 and 176 stand 16 out from the walls, which run from 40 to 160. drawPolygon
    // closes the triangle by itself.
    p.drawPolygon(QPolygonF({QPointF(24, 116), QPointF(100, 44), QPointF(176, 116)}));
    p.setBrush(QColor(110, 70, 40));
    p.drawRect(QRectF(86, 146, 28, 54));
    p.setBrush(QColor(120, 180, 230));
    p.drawRect(QRectF(52, 128, 26, 24));
    p.drawRect(QRectF(122, 128, 26, 24));
}

// ---- The bars' icon strip: 56 icons, each two 39 x 36 cells (the icon, then its disabled form), and its mask
// (blue = weight). An icon is a cursor picture centred in the cell, or an add cursor's badge drawn twice as large. ----

constexpr int kIconW = 39;
constexpr int kIconH = 36;
// Also the size of the list from Icons, whose highest index is 55. A new icon needs this raised
// first, because the assignments there are not range checked.
constexpr int kIconCount = 56;

// A badge (drawn for x, y 19..32) twice as large in the middle of the cell.
std::function<void(QPainter&)> BigBadge(const Badge& badge)
{
    return [badge](QPainter& p) {
        // The painter applies the last transformation to the points first: move the badge's middle
        // (25.5, 25.5) to the origin, double it, then move it to the cell's middle (19.5, 18). A
        // badge from 19.5 to 31.5 so covers 7.5 to 31.5 across and 6 to 30 down. Line widths
        // double too.
        p.translate(kIconW / 2.0, kIconH / 2.0);
        p.scale(2.0, 2.0);
        p.translate(-25.5, -25.5);
        badge(p);
    };
}

const Badge kDoor = [](QPainter& p) {
    Shape(p, Rect(22.5, 19.5, 7, 12), kBrown);
    Shape(p, Ellipse(27.0, 25.0, 1.5, 1.5), kInk);
};
const Badge kWindow = [](QPainter& p) {
    Shape(p, Rect(20.5, 20.5, 10, 10), kBlue);
    Line(p, 25.5, 20.5, 25.5, 30.5, 0.8);
    Line(p, 20.5, 25.5, 30.5, 25.5, 0.8);
};
const Badge kSteps = [](QPainter& p) {
    // Climbs to the right in three steps, each 4 wide and 4 high, then closes along the right side
    // and the bottom. kPavedSteps has the same outline with another fill, so a change of shape
    // belongs in both.
    Shape(p,
          Polygon({{19.5, 31.5},
                   {19.5, 27.5},
                   {23.5, 27.5},
                   {23.5, 23.5},
                   {27.5, 23.5},
                   {27.5, 19.5},
                   {31.5, 19.5},
                   {31.5, 31.5}}),
          kBrown);
};
const Badge kPavedSteps = [](QPainter& p) {
    Shape(p,
          Polygon({{19.5, 31.5},
                   {19.5, 27.5},
                   {23.5, 27.5},
                   {23.5, 23.5},
                   {27.5, 23.5},
                   {27.5, 19.5},
                   {31.5, 19.5},
                   {31.5, 31.5}}),
          kSand);
};
const Badge kBench = [](QPainter& p) {
    Shape(p, Rect(19.5, 21.5, 12, 3), kBrown);
    Shape(p, Rect(19.5, 25.5, 12, 2.5), kBrown);
    Line(p, 21.0, 28.0, 21.0, 31.5, 1.0);
    Line(p, 30.0, 28.0, 30.0, 31.5, 1.0);
};
const Badge kBoulder = [](QPainter& p) {
    Shape(p, Polygon({{19.5, 31.0}, {21.0, 23.5}, {25.5, 20.0}, {30.0, 22.5}, {31.5, 31.0}}), kGrey);
};
const Badge kLampPost = [](QPainter& p) {
    Line(p, 25.5, 24.0, 25.5, 31.5, 1.2);
    Shape(p, Polygon({{22.5, 24.0}, {23.5, 19.5}, {27.5, 19.5}, {28.5, 24.0}}), QColor(250, 220, 90));
};
const Badge kWallLamp = [](QPainter& p) {
    Shape(p, Rect(19.5, 19.5, 3, 12), kSand);
    Line(p, 22.5, 24.5, 25.5, 24.5, 1.0);
    Shape(p, Ellipse(25.0, 21.5, 6, 6), QColor(250, 220, 90));
};
const Badge kHills = [](QPainter& p) {
    Shape(p, Polygon({{19.5, 31.0}, {24.0, 22.0}, {27.0, 26.0}, {29.0, 23.5}, {31.5, 31.0}}), kGreen);
};
const Badge kShrub = [](QPainter& p) {
    Shape(p, Ellipse(19.5, 20.5, 12, 10), kGreen);
    for (const QPointF& at : {QPointF(22.5, 23.0), QPointF(27.5, 22.5), QPointF(25.0, 27.0)})
        Shape(p, Ellipse(at.x() - 1.2, at.y() - 1.2, 2.4, 2.4), QColor(230, 80, 140));
};
const Badge kWaterfall = [](QPainter& p) {
    Shape(p, Rect(19.5, 19.5, 6, 5), kGrey);
    Shape(p, Rect(20.5, 24.5, 4, 7), kBlue);
    Shape(p, Rect(25.5, 27.5, 6, 4), kGrey);
};
const Badge kFountain = [](QPainter& p) {
    // The three jets start from one point on the basin's rim. The basin is drawn last and covers
    // their lower ends.
    Line(p, 25.5, 27.0, 22.0, 20.0, 0.8);
    Line(p, 25.5, 27.0, 25.5, 19.5, 0.8);
    Line(p, 25.5, 27.0, 29.0, 20.0, 0.8);
    Shape(p, Polygon({{19.5, 27.0}, {31.5, 27.0}, {29.5, 31.5}, {21.5, 31.5}}), kGrey);
};
const Badge kJet = [](QPainter& p) {
    QPainterPath arc;
    arc.moveTo(19.5, 31.0);
    arc.cubicTo(21.0, 18.0, 30.0, 18.0, 31.5, 31.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    p.setPen(QPen(kBlue, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
};
const Badge kLetterA = [](QPainter& p) {
    Line(p, 20.0, 31.0, 25.5, 19.5, 1.5);
    Line(p, 25.5, 19.5, 31.0, 31.0, 1.5);
    Line(p, 22.5, 26.5, 28.5, 26.5, 1.2);
};
const Badge kSheet = [](QPainter& p) {
    p.setPen(QPen(kInk, 1.0));
    // An opaque pale blue: a translucent fill is blended by whichever vector unit the painter picks, and its
    // rounding then differs from one processor to the next, so the strip would not come out byte for byte.
    p.setBrush(QColor(181, 208, 241));
    p.drawPath(Polygon({{19.5, 29.0}, {23.0, 21.0}, {31.5, 21.0}, {28.0, 29.0}}));
};
const Badge kGate = [](QPainter& p) {
    Shape(p, Rect(19.5, 20.5, 2.5, 11), kBrown);
    Shape(p, Rect(29.0, 20.5, 2.5, 11), kBrown);
    Shape(p, Rect(22.5, 22.5, 6, 8), kSand);
    Line(p, 22.5, 22.5, 28.5, 30.5, 0.8);
};
const Badge kColumn = [](QPainter& p) {
    Shape(p, Rect(20.5, 19.5, 10, 2.5), kSand);
    Shape(p, Rect(22.5, 22.0, 6, 7.5), kSand);
    Shape(p, Rect(20.5, 29.5, 10, 2), kSand);
};
const Badge kSprinklerHead = [](QPainter& p) {
    Shape(p, Rect(24.5, 27.5, 2, 4), kGrey);
    for (double x : {19.5, 22.5, 25.5, 28.5, 31.5})
        Line(p, 25.5, 27.0, x, 20.0, 0.7);
};
const Badge kMagnetGrid = [](QPainter& p) {
    // Uses the grid badge as its background, so a change to kGrid shows in this icon as well.
    kGrid(p);
    QPainterPath magnet;
    magnet.moveTo(24.0, 19.0);
    magnet.lineTo(24.0, 23.0);
    // Starts at the left of the box, (24, 23), where the line before it ended, and sweeps
    // anticlockwise through the bottom to (30, 23). The result is a U that is open at the top.
    magnet.arcTo(QRectF(24.0, 20.0, 6.0, 6.0), 180.0, 180.0);
    magnet.lineTo(30.0, 19.0);
    p.setBrush(Qt::NoBrush);
    // Flat caps end black and red at the same height, so the border runs along the sides but not
    // across the two ends.
    p.setPen(QPen(kInk, 3.2, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(magnet);
    p.setPen(QPen(kRed, 1.8, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(magnet);
};
const Badge kFramedPicture = [](QPainter& p) {
    // The legs come first, so the frame hides their upper ends.
    Line(p, 22.0, 27.0, 20.5, 31.5, 1.0);
    Line(p, 29.0, 27.0, 30.5, 31.5, 1.0);
    Shape(p, Rect(19.5, 19.5, 12, 8), kBrown);
    Shape(p, Rect(21.0, 21.0, 9, 5), kBlue);
};

// Undo and Redo: an arrow curving back to the left or on to the right.
void CurvedArrow(QPainter& p, bool right)
{
    // The shape is drawn for the left; for the right, x becomes kIconW - x, so the tip moves from
    // 10.5 to 28.5. The change stays on the painter, and the caller has to save and restore around
    // the call, as IconStrips does.
    if (right) {
        p.translate(kIconW, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(27.0, 26.0);
    path.cubicTo(30.0, 13.0, 16.0, 10.0, 13.0, 17.0);
    Stroke(p, path, 2.5);
    // 2.0 radians points down and slightly left. The base of the 7-long head lies at about (13.4,
    // 14.6), so the end of the curve at (13, 17) is hidden under the head.
    Shape(p, Head(QPointF(10.5, 21.0), 2.0, 7.0, 5.0), kInk);
}

// The cursor picture of the id, centred in the cell.
std::function<void(QPainter&)> CursorIcon(int id);

// Gives one drawing function per icon, indexed by the icon's place in the strip. Each draws in the
// coordinates of a single cell and may leave the painter transformed, because IconStrips restores
// it after each icon.
std::vector<std::function<void(QPainter&)>> Icons()
{
    // Each place starts as a function that draws nothing, so IconStrips can call them all. Places
    // 5 to 9 and 25 are not assigned below and stay as black cells in both the strip and the mask.
    std::vector<std::function<void(QPainter&)>> icons(kIconCount, [](QPainter&) {});
    icons[0] = [](QPainter& p) { CurvedArrow(p, false); };
    icons[1] = [](QPainter& p) { CurvedArrow(p, true); };
    icons[2] = CursorIcon(2022);
    icons[3] = CursorIcon(201);
    icons[4] = CursorIcon(2025);
    icons[10] = CursorIcon(2024);
    // A sand-coloured sheet with the magnifier of cursor 2024 over it. The sheet is given in cell
    // coordinates and drawn first; zoom then shifts the painter for its own picture, so the two
    // cannot change places as they stand.
    icons[11] = [zoom = CursorIcon(2024)](QPainter& p) {
        p.save();
        Shape(p, Rect(20.5, 19.5, 12, 10), kSand);
        p.restore();
        zoom(p);
    };
    icons[12] = CursorIcon(203);
    icons[13] = CursorIcon(2026);
    const std::pair<int, Badge> badges[] = {
        {14, kFramedPicture},  {15, kCamera},        {16, kHouse},         {17, kDoor},       {18, kWindow},
        {19, kSteps},          {20, kFence},         {21, kBench},         {22, kBoulder},    {23, kEdging},
        {24, kSteppingStones}, {26, kWall},          {27, kDeck},          {28, kLawn},       {29, kPond},
        {30, kLampPost},       {31, kRelief},        {32, kGrid},          {33, kDashed},     {34, kHills},
        {35, kSlope},          {36, kDimension},     {37, kStones},        {38, kShrub},      {39, kStream},
        {40, kWaterfall},      {41, kFountain},      {42, kJet},           {43, kLetterA},    {44, kWallLamp},
        {45, kSheet},          {46, kFlattened},     {47, kGradedStrip},   {48, kGate},       {49, kColumn},
        {50, kHedge},          {51, kSprinklerLine}, {52, kSprinklerHead}, {53, kMagnetGrid}, {54, kPaving},
        {55, kPavedSteps}};
    // Each index has to stay below kIconCount. If one appeared twice, the later entry would
    // replace the earlier one.
    for (const auto& [index, badge] : badges)
        icons[static_cast<size_t>(index)] = BigBadge(badge);
    return icons;
}

// Looks the id up in a fresh table from Cursors and returns a function that owns a copy of the
// drawing, since the table is gone once this returns.
std::function<void(QPainter&)> CursorIcon(int id)
{
    for (CursorArt& art : Cursors())
        if (art.id == id)
            return [draw = art.draw](QPainter& p) {
                // Centres the 32 x 32 picture in the 39 x 36 cell: 3.5 to the right and 2 down.
                p.translate((kIconW - kCursorSide) / 2.0, (kIconH - kCursorSide) / 2.0);
                draw(p);
            };
    // An unknown id is not reported; its icon simply stays blank.
    return [](QPainter&) {};
}

// The strip and its mask: each icon drawn on a transparent cell; the mask's blue is the drawing's coverage, the
// strip holds its colour (black where nothing is drawn). The disabled form is the icon in pale grey.
void IconStrips(Image32& strip, Image32& mask)
{
    // Works in two passes: first all normal icons go into one wide transparent picture, then each
    // drawn pixel is split into colour for the strip and coverage for the mask. Both arguments are
    // replaced whole, so what they held before does not matter.
    const std::vector<std::function<void(QPainter&)>> icons = Icons();
    QImage drawn(2 * kIconW * kIconCount, kIconH, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is read below.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < kIconCount; ++i) {
            // Undoes the shifts, scaling, mirroring and clipping of one icon before the next;
            // otherwise they would add up along the strip.
            painter.save();
            painter.translate(2 * kIconW * i, 0);
            // Set after the shift, so it is in cell coordinates. It cuts off anything beyond the
            // icon's own cell, above all what would run into the cell of its disabled form.
            painter.setClipRect(QRect(0, 0, kIconW, kIconH));
            icons[static_cast<size_t>(i)](painter);
            painter.restore();
        }
    }
    // Leaving the premultiplied form restores the full colour of partly covered pixels. A half
    // covered white edge becomes white in the strip and about 128 in the mask; read premultiplied,
    // it would be grey and be weakened a second time by its weight.
    const QImage plain = drawn.convertToFormat(QImage::Format_ARGB32);
    strip = Image32(static_cast<uint32_t>(plain.width()), kIconH, Image32::Argb(255, 0, 0, 0));
    mask = Image32(static_cast<uint32_t>(plain.width()), kIconH, Image32::Argb(255, 0, 0, 0));
    for (int i = 0; i < kIconCount; ++i) {
        for (int y = 0; y < kIconH; ++y) {
            for (int x = 0; x < kIconW; ++x) {
                const QRgb pixel = plain.pixel(2 * kIconW * i + x, y);
                const uint32_t alpha = static_cast<uint32_t>(qAlpha(pixel));
                // Uncovered pixels keep the opaque black that both pictures were filled with,
                // which in the mask is a weight of 0.
                if (alpha == 0)
                    continue;
                const auto normal = static_cast<uint32_t>(2 * kIconW * i + x);
                const auto disabled = normal + kIconW;
                const auto row = static_cast<uint32_t>(y);
                strip.At(normal, row) =
                    Image32::Argb(255, static_cast<uint32_t>(qRed(pixel)), static_cast<uint32_t>(qGreen(pixel)),
                                  static_cast<uint32_t>(qBlue(pixel)));
                // Squeezes the brightness into 150 to 240: black becomes 150 and white 150 + 90 =
                // 240, so the disabled form stays pale but keeps its contrast.
                const uint32_t grey = static_cast<uint32_t>(150 + qGray(pixel) * 90 / 255);
                strip.At(disabled, row) = Image32::Argb(255, grey, grey, grey);
                mask.At(normal, row) = Image32::Argb(255, 0, 0, alpha);
                // The disabled form gets two thirds of the weight: a fully covered pixel has 170
                // instead of 255.
                mask.At(disabled, row) = Image32::Argb(255, 0, 0, alpha * 2 / 3);
            }
        }
    }
}

// ---- Control-point sprites: 16 x 16, a coloured square in a black frame. ----

Image32 ControlPoint(uint32_t inner)
{
    // The whole sprite starts black and opaque; filling 2 to 13 leaves a 12 x 12 square inside a
    // frame 2 pixels thick.
    Image32 image(16, 16, Image32::Argb(255, 0, 0, 0));
    for (uint32_t y = 2; y < 14; ++y)
        for (uint32_t x = 2; x < 14; ++x)
            image.At(x, y) = inner;
    return image;
}

// The rotation gauge's picture, 128 x 128: the sector of a turn is cut from this disc (its centre at the pivot).
// Pixels are drawn straight, without smoothing, so a run gives the same file again.
Image32 RotationGauge()
{
    constexpr int kSide = 128;
    // Pixels are measured at whole coordinates 0 to 127, so the middle falls between 63 and 64 and
    // the disc comes out symmetrical.
    constexpr double kMid = 63.5;
    constexpr double kOuter = 63.0;
    constexpr double kPi = 3.14159265358979;
    Image32 image(kSide, kSide, Image32::Argb(0, 0, 0, 0));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double dx = x - kMid;
            const double dy = y - kMid;
            const double r = std::sqrt(dx * dx + dy * dy);
            // Keeps the corners transparent, and the outermost rows and columns as well: there the
            // distance is at least 63.5, beyond the radius of 63.
            if (r > kOuter)
                continue;
            uint32_t color = Image32::Argb(96, 255, 240, 120);
            // Zones by distance from the middle: the rim is the outer 3 pixels, from 60 to 63;
            // ticks appear between about 34.7 and 60; further in there is only the plain fill.
            if (r > kOuter - 3.0) {
                color = Image32::Argb(200, 255, 220, 60);
            } else if (r > kOuter * 0.55) {
                // A tick every 15 degrees on the outer part of the disc.
                const double degrees = std::atan2(dy, dx) * 180.0 / kPi + 360.0;
                const double fromTick = std::fmod(degrees, 15.0);
                // Takes the angle to the nearest tick on either side and turns it into a length
                // along the circle, so a tick is about 1.8 pixels wide at any radius. At r = 50
                // the limit of 0.9 is about 1 degree.
                if (std::min(fromTick, 15.0 - fromTick) * kPi / 180.0 * r < 0.9)
                    color = Image32::Argb(200, 255, 220, 60);
            }
            image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = color;
        }
    }
    return image;
}

// ---- Files ----

Image32 ToImage32(const QImage& drawn)
{
    // Brings any source format to 32 bits per pixel with plain, not premultiplied, alpha. The row
    // copies below depend on this format, with its 4 bytes per pixel.
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    Image32 out(static_cast<uint32_t>(image.width()), static_cast<uint32_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.Row(static_cast<uint32_t>(y)), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    return out;
}

// Reads the file from disk again and decodes it. It passes when the decoder accepts it and width
// and height match; pixel values are not compared.
bool ReadsBack(const std::string& path, const Image32& expected)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t got = 0;
    // Gathers the file in pieces of 4096 bytes until a read returns nothing, so its size need not
    // be known beforehand.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    Image32 image;
    std::string error;
    if (GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), image, {}, nullptr, &error))) {
        std::fprintf(stderr, "brellow-uiart: %s does not read back: %s\n", path.c_str(), error.c_str());
        return false;
    }
    if (image.Width() != expected.Width() || image.Height() != expected.Height()) {
        std::fprintf(stderr, "brellow-uiart: %s reads back at another size\n", path.c_str());
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Image32& image)
{
    ImageEncodeOptions options;
    // Cursors and icons have transparent surroundings, so the encoder is asked for alpha. The
    // opaque strip and mask go through the same call.
    options.PngAlpha = true;
    std::string error;
    if (GfxFailed(ImageCodec::SaveFile(path, image, ImageFileFormat::Png, options, &error))) {
        std::fprintf(stderr, "brellow-uiart: cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // Success means written and read back, so callers need only this one result.
    return ReadsBack(path, image);
}

// An uncompressed 32-bit TGA with its rows from the top.
bool WriteTga(const std::string& path, const Image32& image)
{
    // The TGA header is 18 bytes. All fields not set below stay zero: no identification text, no
    // colour table, origin at 0.
    std::vector<uint8_t> bytes(18, 0);
    // Type 2 is uncompressed true colour.
    bytes[2] = 2;
    // Width and height are stored in two bytes each, the low one first: 128 becomes 0x80, 0x00. A
    // side above 65535 would not fit.
    bytes[12] = static_cast<uint8_t>(image.Width() & 0xFF);
    bytes[13] = static_cast<uint8_t>(image.Width() >> 8);
    bytes[14] = static_cast<uint8_t>(image.Height() & 0xFF);
    bytes[15] = static_cast<uint8_t>(image.Height() >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28; // 8 alpha bits, rows from the top
    for (uint32_t y = 0; y < image.Height(); ++y) {
        for (uint32_t x = 0; x < image.Width(); ++x) {
            const uint32_t argb = image.At(x, y);
            // TGA stores each pixel as blue, green, red, alpha.
            bytes.push_back(static_cast<uint8_t>(Image32::BlueOf(argb)));
            bytes.push_back(static_cast<uint8_t>(Image32::GreenOf(argb)));
            bytes.push_back(static_cast<uint8_t>(Image32::RedOf(argb)));
            bytes.push_back(static_cast<uint8_t>(Image32::AlphaOf(argb)));
        }
    }
    if (!SafeSave::WriteFile(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "brellow-uiart: cannot write %s\n", path.c_str());
        return false;
    }
    return ReadsBack(path, image);
}

QImage Canvas(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it has to be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// Writes one group of files after another and stops at the first failure with exit code 1, leaving
// the files already written in place. A wrong number of arguments gives 2, and 0 is returned only
// when each step has succeeded.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-uiart ROOT\n");
        return 2;
    }
    // Text needs the font database, which needs a GUI application; no display is needed.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt is shown only the program's name, so ROOT is not taken for one of its options.
    // QGuiApplication keeps a reference to this variable, which is why it has to live as long as
    // the application.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const std::filesystem::path root = argv[1];
    const std::filesystem::path cursors = root / "resources/brellow/cursors";
    const std::filesystem::path icons = root / "resources/brellow/icons";
    const std::filesystem::path ui = root / "data/ui";
    std::error_code error;
    for (const auto& folder : {cursors, icons, ui}) {
        // Folders that exist already are no error, so the tool can run again over its own output.
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "brellow-uiart: cannot make %s\n", folder.c_str());
            return 1;
        }
    }

    for (const CursorArt& art : Cursors()) {
        QImage image = Canvas(kCursorSide);
        {
            // The block ends the painter before the picture is converted and written; the icon
            // loop does the same.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            art.draw(painter);
        }
        if (!WritePng((cursors / (std::to_string(art.id) + ".png")).string(), ToImage32(image)))
            return 1;
    }

    for (int side : {16, 32, 48, 256}) {
        QImage image = Canvas(side);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Maps the 256-unit drawing onto the wanted size, line widths included: at 16 pixels
            // the factor is 1/16, so the 6-unit outline is under half a pixel wide. Each size is
            // drawn afresh, not shrunk from the largest.
            painter.scale(side / 256.0, side / 256.0);
            DrawIcon(painter);
        }
        if (!WritePng((icons / ("206-" + std::to_string(side) + ".png")).string(), ToImage32(image)))
            return 1;
    }

    struct Sprite
    {
        const char* name;
        uint32_t inner;
    };
    // Name and fill colour of each sprite; the black frame comes from ControlPoint and is the same
    // for all three.
    for (const Sprite& sprite : {Sprite{"CtrlPoint.tga", Image32::Argb(255, 255, 255, 255)},
                                 Sprite{"SelCtrlPoint.tga", Image32::Argb(255, 255, 40, 40)},
                                 Sprite{"FirstCtrlPoint.tga", Image32::Argb(255, 255, 230, 0)}}) {
        if (!WriteTga((ui / sprite.name).string(), ControlPoint(sprite.inner)))
            return 1;
    }
    if (!WriteTga((ui / "rotate_tool.tga").string(), RotationGauge()))
        return 1;
    if (!WriteTga((ui / "compass2.tga").string(), CompassArt::Rose()))
        return 1;
    // The || stops at the first panel that fails. The flag chooses between the two help panels;
    // these pictures need the application object made above for their text.
    if (!WriteTga((ui / "lv_help.tga").string(), ToImage32(WalkthroughArt::HelpPanel(true))) ||
        !WriteTga((ui / "lv_help_backpicture.tga").string(), ToImage32(WalkthroughArt::HelpPanel(false))) ||
        !WriteTga((ui / "lv_f1help.tga").string(), ToImage32(WalkthroughArt::Hint())))
        return 1;
    // The skin pictures go into the same folder as the icon strip, which follows only if they
    // succeeded. The folder is not among those made at the top.
    if (!SkinArt::WriteAll(root / "resources/brellow/bitmaps"))
        return 1;
    Image32 strip;
    Image32 mask;
    // Both pictures come from one drawing pass, so colour and weight match pixel for pixel; they
    // should be written together.
    IconStrips(strip, mask);
    const std::filesystem::path bitmaps = root / "resources/brellow/bitmaps";
    if (!WritePng((bitmaps / "2128.png").string(), strip) || !WritePng((bitmaps / "2130.png").string(), mask))
        return 1;
    return 0;
}
