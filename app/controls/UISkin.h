#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QBrush>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include "app/controls/Bitmap.h"

class QPainter;
class QWidget;

// A relief or piece image held as raw pixels: width x height words, rows top-down, bytes blue, green, red and a
// fourth byte drawing ignores. Relief images are grey; only their green value is read.
struct SkinImage
{
    uint32_t resourceId = 0;
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;

    // The bitmap resource's pixels; 0 x 0 when there is no such bitmap.
    static SkinImage Load(uint32_t resourceId);
};

// The colour scheme's background tile (256 x 256) and the string of its display name: 0 "Blue" (2173), 1 "Dark
// gray" (2176), 2 "Gold" (2175), 3 "Gray" (2171), 4 "Green" (2172), 5 "Brushed metal" (2170), 6 "Tan" (2174),
// 7 and every other value "Teak" (2071). Either output may be null.
void GetColorSchemeResources(int32_t scheme, uint32_t* bitmapId, uint32_t* nameId);

// The one skin that paints every window outside the 3D view. It holds the background tile of the user's colour
// scheme, the grey relief images that shade that tile into frames, wells and tracks (green 128 leaves it, darker
// greys darken it, lighter greys lighten it), and the opaque three-piece button faces. Switching the scheme only
// swaps the tile; every frame, well and track follows.
//
// The tile is anchored at the main frame's client origin for every window, so the pattern runs on from one
// control into the next: a painter whose pixel (0, 0) lies at the screen point p shows at (x, y) the tile's pixel
// ((x + p.x - f.x) mod 256, (y + p.y - f.y) mod 256), f the frame's client origin (the screen's (0, 0) without a
// frame). Every drawing is built off the screen and copied once. No operation of the skin is fatal: a bitmap that
// is missing draws nothing, an off-screen picture that cannot be made is logged and nothing is drawn.
//
// The start-up makes the program's skin (the first skin made while none is the program's becomes it) and deletes
// it at the end; UISkin::Current answers it, or, before and after, a skin of the stored scheme kept for the run.
class UISkin
{
public:
    // The button faces.
    enum class Face
    {
        Pressed,
        Normal,
        Hot,
        Disabled,
        ToggleOn,
    };
    // The kinds of window that ask for their colours (CtlColor).
    enum class ControlKind
    {
        MessageBox,
        Dialog,
        Static,
        Edit,
        ListBox,
        Button,
        ScrollBar,
    };
    // Frame modes: a band of the top edge piece, a band of the bottom edge piece, the whole frame.
    static constexpr int kTopBand = 0;
    static constexpr int kBottomBand = 1;
    static constexpr int kWholeFrame = 2;
    // The thick and thin frames' corner size and edge thickness.
    static constexpr int kThickCorner = 16;
    static constexpr int kThickEdge = 8;
    static constexpr int kThinCorner = 5;
    static constexpr int kThinEdge = 3;
    // The background tile's side.
    static constexpr int kTileSide = 256;
    // The setting of the colour scheme and its default (Brushed metal).
    static constexpr const char* kSchemeKey = "UIColorScheme";
    static constexpr int32_t kDefaultScheme = 5;
    // The size of a command icon.
    static constexpr int kIconWidth = 39;
    static constexpr int kIconHeight = 36;

    // Reads "UIColorScheme" of the settings (default 5), sets its background and loads every set.
    UISkin();
    ~UISkin();
    UISkin(const UISkin&) = delete;
    UISkin& operator=(const UISkin&) = delete;

    // The program's skin, or null.
    static UISkin* Get();
    // The program's skin, or the skin kept for the run when there is none.
    static UISkin& Current();
    // Counts every change of any skin's background (and of the program's skin): a picture kept by a control is
    // out of date when the count moved since it was drawn.
    static uint64_t Generation();

    // The pictures every skin reads as it is made, in the order it reads them (the colour scheme's background tile
    // aside): a start-up can have them read meanwhile (BitmapPreload).
    static std::vector<uint32_t> PictureIds();

    // Replaces the background by the bitmap (a 256 x 256 tile); the caller then redraws the windows. A bitmap that
    // does not exist leaves an empty background, which fills as black.
    void SetBackgroundBitmap(uint32_t bitmapId);
    // The scheme's background (GetColorSchemeResources), then every window of the program redrawn.
    void SetColorScheme(int32_t scheme);
    // Asks every window of the program to repaint.
    static void RedrawWindows();
    uint32_t GetBackgroundId() const { return background.ResourceId(); }
    const QImage& GetBackground() const { return background.Image(); }

    // The well or mark with the id (2027, 2012, 2080, 2014, 2085, 2112), or null.
    const SkinImage* FindImage(uint32_t resourceId) const;

    // The main frame's client origin on the screen ((0, 0) without a main frame).
    static QPoint FrameOrigin();
    // A window's client origin on the screen.
    static QPoint ScreenOrigin(const QWidget* window);
    // The pattern's origin for a painter whose (0, 0) lies at the screen point.
    QPoint AlignBrush(QPoint screenPoint) const;
    // The pattern aligned for a painter whose (0, 0) lies at the screen point.
    QBrush PatternBrush(QPoint screenPoint) const;
    // Fills the rectangle with the pattern aligned for the screen point.
    void FillBackground(QPainter& painter, const QRect& rect, QPoint screenPoint) const;
    // The brush a window of the kind paints its background with in its own coordinates: the pattern aligned to
    // its client origin for message boxes, dialogs and statics (their text black over it), white otherwise.
    QBrush CtlColor(const QWidget* window, ControlKind kind) const;

    // A one-pixel sunken rectangle: top and left RGB(73, 52, 36), bottom and right RGB(255, 227, 187).
    static void DrawSunkenEdge(QPainter& painter, const QRect& rect);
    // A relief image over the pattern at the target point (the pattern aligned for the screen point).
    void DrawOnBackground(QPainter& painter, const SkinImage* image, QPoint target, QPoint screenPoint) const;
    // The thick and the thin frame over the rectangle, in the mode.
    void DrawFrame(QPainter& painter, const QRect& rect, QPoint screenPoint, int mode) const;
    void DrawThinFrame(QPainter& painter, const QRect& rect, QPoint screenPoint, int mode) const;
    // As DrawFrame, where the painter's picture already holds the pattern aligned for the same screen point over
    // the rectangle: the same pixels, but only the bands the pieces reach are drawn (the inside is left as it is).
    void DrawFrameOverBackground(QPainter& painter, const QRect& rect, QPoint screenPoint, int mode) const;
    // A frame of eight pieces (top, top-left, left, bottom-left, bottom, bottom-right, right, top-right) with
    // corner size c and edge thickness e: the pattern over the rectangle, the pieces modulated over it, copied.
    // With overBackground, the painter's picture already holds that pattern, and a whole frame draws only the
    // bands its pieces reach.
    void DrawNineSlice(QPainter& painter, const QRect& rect, QPoint screenPoint, const SkinImage* pieces, int mode,
                       int c, int e, bool overBackground = false) const;
    // The slider's track over what the picture already holds in the rectangle.
    void DrawTrack(QImage& target, const QRect& rect) const;
    // A three-piece face with a centred caption over the rectangle: over the pattern, or over what the painter's
    // target already holds when keepBackground is set.
    void DrawButtonFace(QPainter& painter, const QRect& rect, const QString& caption, Face face, bool keepBackground,
                        QPoint screenPoint) const;
    // A new 39 x 36 bitmap with the command's toolbar icon over the colour (0x00RRGGBB; 0 means the pattern aligned
    // for the screen point), or null when the command has no icon.
    std::unique_ptr<Bitmap> MakeCommandIcon(int commandId, QPoint screenPoint, uint32_t color) const;

    // Modulates the target pixels (a width x height buffer, rows top-down) by the relief image placed with its
    // top-left corner at (x, y): per colour, with g the image's green, c' = min(255, ((c * (383 - g)) >> 8) +
    // (g - 128) * 2) for g >= 128 and c' = (c * g) >> 7 below; the fourth byte becomes 0. Nothing when (x, y) lies
    // outside the buffer; the part beyond its right or bottom edge is cut.
    static void ModulateImage(uint32_t* target, const SkinImage& image, int x, int y, int width, int height);

private:
    struct Fallback
    {
    };
    explicit UISkin(Fallback);
    void Load();
    const Bitmap* FacePiece(Face face, int piece) const;

    SkinImage thick[8];
    SkinImage thin[8];
    std::map<uint32_t, SkinImage> wells;
    Bitmap background;
    QBrush pattern;
    Bitmap faces[5][3];
    SkinImage track[3];
};
