/*
 * Holds the skin's pictures and paints backgrounds, frames, tracks, button faces and command icons
 * with them. The background is a tile brush tied to the main frame's corner on the screen, so that
 * the pattern runs on unbroken from window to window. Frames, wells and tracks are reliefs: they
 * are not copied but lighten or darken background pixels in an offscreen image, which ModulatePart
 * does for all of them. The first ordinary skin made serves the whole program, with a kept
 * fallback while there is none, and a shared counter tells users when what they derived from a
 * skin is out of date.
 */
#include "app/controls/UISkin.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <QApplication>
#include <QPainter>
#include <QTransform>
#include <QWidget>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/controls/CommandIconHost.h"
#include "app/controls/UIValues.h"
#include "app/document/Settings.h"
#include "platform/settings/SettingsStore.h"

namespace {

// The program's skin.
UISkin* programSkin = nullptr;
// Compare it for a difference, not for a step of one: making an ordinary skin adds two, one for
// its background and one for the skin itself.
uint64_t generation = 0;

// The pieces of the thick and the thin frame: top, top-left, left, bottom-left, bottom, bottom-right, right,
// top-right.
constexpr uint32_t kThickPieces[8] = {2078, 2072, 2076, 2074, 2073, 2075, 2077, 2079};
constexpr uint32_t kThinPieces[8] = {2095, 2089, 2093, 2091, 2090, 2092, 2094, 2096};
// The wells and marks FindImage knows.
constexpr uint32_t kWells[] = {2027, 2012, 2080, 2014, 2085, 2112};
// The faces' pieces (left cap, middle, right cap) in the order of UISkin::Face.
constexpr uint32_t kFacePieces[5][3] = {
    {2100, 2101, 2102}, {2103, 2104, 2105}, {2106, 2107, 2108}, {2109, 2110, 2111}, {2120, 2121, 2119}};
// The track's left cap, middle and right cap.
constexpr uint32_t kTrackPieces[3] = {2135, 2136, 2134};

// Indices of the frame pieces.
enum Piece
{
    // The order is that of kThickPieces and kThinPieces; DrawNineSlice indexes the loaded pieces
    // with these values, so the three must change together.
    kTop,
    kTopLeft,
    kLeft,
    kBottomLeft,
    kBottom,
    kBottomRight,
    kRight,
    kTopRight,
};

// The % operator keeps the sign of the value: -5 % 64 is -5, which becomes 59 here. The divisor
// must be positive.
int PositiveModulo(int value, int divisor)
{
    const int r = value % divisor;
    return r < 0 ? r + divisor : r;
}

} // namespace

// Copies the picture into rows packed without padding, as ModulatePart's index arithmetic needs.
// An empty bitmap returns early with only the id set.
SkinImage SkinImage::Load(uint32_t id)
{
    SkinImage made;
    made.resourceId = id;
    const Bitmap bitmap(id);
    if (bitmap.IsEmpty())
        return made;
    const QImage& image = bitmap.Image();
    made.width = image.width();
    made.height = image.height();
    made.pixels.resize(static_cast<size_t>(made.width) * static_cast<size_t>(made.height));
    for (int y = 0; y < made.height; ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(image.constScanLine(y)), made.width,
                    made.pixels.begin() + static_cast<ptrdiff_t>(y) * made.width);
    return made;
}

void GetColorSchemeResources(int32_t scheme, uint32_t* bitmapId, uint32_t* nameId)
{
    struct Scheme
    {
        uint32_t bitmap;
        uint32_t name;
    };
    static constexpr Scheme kSchemes[8] = {{2173, 1176}, {2176, 1177}, {2175, 1182}, {2171, 1178},
                                           {2172, 1179}, {2170, 1180}, {2174, 1181}, {2071, 1183}};
    // A scheme outside 0 to 7, such as -1 or 8, gets the last entry.
    const Scheme& chosen = scheme >= 0 && scheme < 8 ? kSchemes[scheme] : kSchemes[7];
    if (bitmapId)
        *bitmapId = chosen.bitmap;
    if (nameId)
        *nameId = chosen.name;
}

// ---- Life ----

UISkin::UISkin()
{
    Load();
    // A further skin made while the first one lives does not replace it.
    if (!programSkin)
        programSkin = this;
    ++generation;
}

// Loads the same pictures but does not register itself, so Get still returns null while Current
// hands this one out.
UISkin::UISkin(Fallback)
{
    Load();
}

UISkin::~UISkin()
{
    // The end of any other skin leaves the program's skin and the counter alone.
    if (programSkin == this) {
        programSkin = nullptr;
        ++generation;
    }
}

void UISkin::Load()
{
    uint32_t tile = 0;
    GetColorSchemeResources(SettingsStore::Get().GetInt(Settings::kSection, kSchemeKey, kDefaultScheme), &tile,
                            nullptr);
    SetBackgroundBitmap(tile);
    for (int i = 0; i < 8; ++i) {
        thick[i] = SkinImage::Load(kThickPieces[i]);
        thin[i] = SkinImage::Load(kThinPieces[i]);
    }
    // FindImage hands out pointers into this map, so its entries must stay in place for as long as
    // the skin is used.
    for (uint32_t id : kWells)
        wells[id] = SkinImage::Load(id);
    for (int face = 0; face < 5; ++face)
        for (int piece = 0; piece < 3; ++piece)
            faces[face][piece] = Bitmap(kFacePieces[face][piece]);
    for (int i = 0; i < 3; ++i)
        track[i] = SkinImage::Load(kTrackPieces[i]);
}

// Lists what Load reads except the background tile, which depends on the colour scheme. A picture
// added to Load in a new table has to be added here too.
std::vector<uint32_t> UISkin::PictureIds()
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(kThickPieces[i]);
        ids.push_back(kThinPieces[i]);
    }
    ids.insert(ids.end(), std::begin(kWells), std::end(kWells));
    for (const auto& face : kFacePieces)
        ids.insert(ids.end(), std::begin(face), std::end(face));
    ids.insert(ids.end(), std::begin(kTrackPieces), std::end(kTrackPieces));
    return ids;
}

UISkin* UISkin::Get()
{
    return programSkin;
}

UISkin& UISkin::Current()
{
    // The answer changes when the program's skin is made or destroyed, so callers should ask again
    // instead of keeping the reference.
    if (programSkin)
        return *programSkin;
    // Made on first use and kept: windows may paint before the start-up made the skin and after it went.
    static UISkin* kept = new UISkin(Fallback{});
    return *kept;
}

uint64_t UISkin::Generation()
{
    return generation;
}

// ---- The background ----

void UISkin::SetBackgroundBitmap(uint32_t bitmapId)
{
    background = Bitmap(bitmapId);
    // Black replaces a tile that cannot be loaded. PatternBrush recognises it by its style and
    // does not shift it.
    pattern = background.IsEmpty() ? QBrush(Qt::black) : QBrush(background.Image());
    ++generation;
}

// Only the tile depends on the scheme, so the frame, well and face pictures stay loaded. The
// choice is not written to the settings here.
void UISkin::SetColorScheme(int32_t scheme)
{
    uint32_t tile = 0;
    GetColorSchemeResources(scheme, &tile, nullptr);
    SetBackgroundBitmap(tile);
    RedrawWindows();
}

void UISkin::RedrawWindows()
{
    // Widgets exist only under a QApplication; with a plain core application or none there is
    // nothing to redraw.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
}

const SkinImage* UISkin::FindImage(uint32_t id) const
{
    const auto found = wells.find(id);
    return found == wells.end() ? nullptr : &found->second;
}

QPoint UISkin::FrameOrigin()
{
    MainFrame* frame = App::Get().GetMainFrame();
    QWidget* widget = frame ? frame->GetWidget() : nullptr;
    return widget ? widget->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
}

QPoint UISkin::ScreenOrigin(const QWidget* window)
{
    return window ? window->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
}

// Gives the brush origin, in the coordinates of a window at screenPoint, that puts a tile corner
// on the main frame's corner. With the frame at (100, 50), the window at (130, 40) and a tile side
// above 30, the differences are (-30, 10) and the origin is (kTileSide - 30, 10).
QPoint UISkin::AlignBrush(QPoint screenPoint) const
{
    const QPoint frame = FrameOrigin();
    // Kept within one tile, so the origin stays small however far the window lies.
    return QPoint(PositiveModulo(frame.x() - screenPoint.x(), kTileSide),
                  PositiveModulo(frame.y() - screenPoint.y(), kTileSide));
}

QBrush UISkin::PatternBrush(QPoint screenPoint) const
{
    // The shift is made on a copy, since each window needs its own and the pattern is shared.
    QBrush brush = pattern;
    if (brush.style() == Qt::TexturePattern) {
        const QPoint origin = AlignBrush(screenPoint);
        brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
    }
    return brush;
}

// The brush is placed in the painter's coordinates, so screenPoint is the screen position of the
// painter's (0, 0), not of the rectangle's corner.
void UISkin::FillBackground(QPainter& painter, const QRect& rect, QPoint screenPoint) const
{
    painter.fillRect(rect, PatternBrush(screenPoint));
}

QBrush UISkin::CtlColor(const QWidget* window, ControlKind kind) const
{
    switch (kind) {
    case ControlKind::MessageBox:
    case ControlKind::Dialog:
    case ControlKind::Static:
        // Without a window there is no position to align to, so the pattern comes unshifted.
        return window ? PatternBrush(ScreenOrigin(window)) : pattern;
    default:
        return QBrush(Qt::white);
    }
}

// ---- Drawing ----

void UISkin::DrawSunkenEdge(QPainter& painter, const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QColor shadow(73, 52, 36);
    const QColor light(255, 227, 187);
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width() - 1;
    const int bottom = rect.top() + rect.height() - 1;
    // The dark lines stop one pixel short and the light ones run the full length, so the top right
    // and bottom left corners are light: on a 10 x 10 rectangle the dark lines are 9 pixels long.
    painter.fillRect(QRect(left, top, rect.width() - 1, 1), shadow);
    painter.fillRect(QRect(left, top, 1, rect.height() - 1), shadow);
    painter.fillRect(QRect(left, bottom, rect.width(), 1), light);
    painter.fillRect(QRect(right, top, 1, rect.height()), light);
}

namespace {

// ModulateImage onto the part of a width x height picture held alone in target (part.width() pixels a row): the
// pixels of the image placed at (x, y) that fall inside the part.
void ModulatePart(uint32_t* target, const QRect& part, const SkinImage& image, int x, int y, int width, int height)
{
    // An image that starts left of or above the picture is dropped whole, while one that runs over
    // the right or bottom edge is cut.
    if (!target || x < 0 || y < 0 || x >= width || y >= height || image.height <= 0 || image.width <= 0)
        return;
    // The limits on the far sides are exclusive. An image that misses the part gives an empty
    // range, and nothing is written.
    const int top = std::max(y, part.top());
    const int bottom = std::min({y + image.height, height, part.top() + part.height()});
    const int left = std::max(x, part.left());
    const int right = std::min({x + image.width, width, part.left() + part.width()});
    for (int py = top; py < bottom; ++py) {
        const uint32_t* relief = image.pixels.data() + static_cast<size_t>(py - y) * static_cast<size_t>(image.width) +
                                 static_cast<size_t>(left - x);
        uint32_t* row = target + static_cast<size_t>(py - part.top()) * static_cast<size_t>(part.width()) +
                        static_cast<size_t>(left - part.left());
        for (int k = 0; k < right - left; ++k) {
            // Only the relief's green byte counts, as a grey level: 128 leaves a pixel almost as
            // it is (200 becomes 199), higher values lighten and lower ones darken. The top byte
            // of a written pixel becomes 0.
            const uint32_t g = (relief[k] >> 8) & 0xFF;
            const uint32_t c = row[k];
            uint32_t out = 0;
            if (g >= 128) {
                // Lightening scales the channel down and then lifts it: 100 under g = 192 gives
                // (100 * 191 >> 8) + 128 = 74 + 128 = 202. Under g = 255 it would be 50 + 254, and
                // the limit of 255 keeps the sum from spilling into the next channel.
                const uint32_t add = (g - 128) * 2;
                for (int shift = 0; shift <= 16; shift += 8)
                    out |= std::min<uint32_t>(255, ((((c >> shift) & 0xFF) * (383 - g)) >> 8) + add) << shift;
            } else {
                // Darkening multiplies by g / 128, so g = 64 turns 100 into 50 and g = 0 gives
                // black. With g below 128 no channel can overflow.
                for (int shift = 0; shift <= 16; shift += 8)
                    out |= ((((c >> shift) & 0xFF) * g) >> 7) << shift;
            }
            row[k] = out;
        }
    }
}

} // namespace

// The target must hold width * height pixels in rows without padding.
void UISkin::ModulateImage(uint32_t* target, const SkinImage& image, int x, int y, int width, int height)
{
    ModulatePart(target, QRect(0, 0, width, height), image, x, y, width, height);
}

// The relief works on freshly drawn pattern, not on what the painter already shows there, which is
// overwritten. A null image draws nothing.
void UISkin::DrawOnBackground(QPainter& painter, const SkinImage* image, QPoint target, QPoint screenPoint) const
{
    if (!image)
        return;
    QImage dib = Bitmap::MakeOffscreen(image->width, image->height);
    if (dib.isNull())
        return;
    {
        QPainter fill(&dib);
        // The picture's (0, 0) stands at the target point of the painter's (0, 0).
        FillBackground(fill, dib.rect(), screenPoint + target);
    }
    // The block above ends the fill painter first; the pixels are touched directly only when no
    // painter is active on the image.
    ModulateImage(reinterpret_cast<uint32_t*>(dib.bits()), *image, 0, 0, dib.width(), dib.height());
    painter.drawImage(target, dib);
}

void UISkin::DrawFrame(QPainter& painter, const QRect& rect, QPoint screenPoint, int mode) const
{
    DrawNineSlice(painter, rect, screenPoint, thick, mode, kThickCorner, kThickEdge);
}

// For the whole frame the middle may be left as the painter has it, so the caller must have filled
// the background there beforehand.
void UISkin::DrawFrameOverBackground(QPainter& painter, const QRect& rect, QPoint screenPoint, int mode) const
{
    DrawNineSlice(painter, rect, screenPoint, thick, mode, kThickCorner, kThickEdge, true);
}

void UISkin::DrawThinFrame(QPainter& painter, const QRect& rect, QPoint screenPoint, int mode) const
{
    DrawNineSlice(painter, rect, screenPoint, thin, mode, kThinCorner, kThinEdge);
}

// First lists where each piece goes, in the rectangle's own coordinates, then composes the result
// offscreen with drawPart, in one go or in four bands. The corners are c pixels in size, and e is
// how far the right and bottom edge pieces start from their side.
void UISkin::DrawNineSlice(QPainter& painter, const QRect& rect, QPoint screenPoint, const SkinImage* pieces, int mode,
                           int c, int e, bool overBackground) const
{
    const int w = rect.width();
    const int h = rect.height();
    struct Put
    {
        int piece;
        int x;
        int y;
    };
    std::vector<Put> puts;
    switch (mode) {
    case kTopBand:
        // One piece at every x suits pieces a single pixel wide: modulation changes what is
        // already there, so a wider piece would act on the same pixel several times.
        for (int x = 0; x < w; ++x)
            puts.push_back({kTop, x, 0});
        break;
    case kBottomBand:
        for (int x = 0; x < w; ++x)
            puts.push_back({kBottom, x, 0});
        break;
    case kWholeFrame:
        puts.push_back({kTopLeft, 0, 0});
        puts.push_back({kTopRight, w - c, 0});
        puts.push_back({kBottomLeft, 0, h - c});
        puts.push_back({kBottomRight, w - c, h - c});
        // The edges fill only what the corners leave, so a width of 2 * c or less has no top or
        // bottom run. Where w - c is negative, ModulatePart drops the right corners.
        for (int x = c; x < w - c; ++x) {
            puts.push_back({kTop, x, 0});
            puts.push_back({kBottom, x, h - e});
        }
        for (int y = c; y < h - c; ++y) {
            puts.push_back({kLeft, 0, y});
            puts.push_back({kRight, w - e, y});
        }
        break;
    // Any other mode places no pieces, and the plain pattern is still drawn.
    default:
        break;
    }
    // A part of the rectangle: the pattern, every piece's pixels inside the part in the same order, copied.
    const auto drawPart = [&](const QRect& part) {
        QImage dib = Bitmap::MakeOffscreen(part.width(), part.height());
        if (dib.isNull())
            return;
        {
            QPainter fill(&dib);
            // Adding the part's corner lets the pattern meet across the bands. Here screenPoint is
            // the screen position of the rectangle's corner, unlike in DrawOnBackground, where it
            // is the painter's origin.
            FillBackground(fill, dib.rect(), screenPoint + part.topLeft());
        }
        auto* pixels = reinterpret_cast<uint32_t*>(dib.bits());
        for (const Put& put : puts)
            ModulatePart(pixels, part, pieces[put.piece], put.x, put.y, w, h);
        painter.drawImage(rect.topLeft() + part.topLeft(), dib);
    };
    if (overBackground && mode == kWholeFrame) {
        // The bands the pieces reach: the top ones from the top edge down, the bottom ones from c or e above the
        // bottom edge, the left ones from the left edge, the right ones from e left of the right edge.
        const int top = std::max({pieces[kTopLeft].height, pieces[kTopRight].height, pieces[kTop].height, 0});
        const int bottom = std::max({c, e, 0});
        const int left = std::max(pieces[kLeft].width, 0);
        const int right = std::max(e, 0);
        // When the bands would leave no gap between them, a small frame is drawn whole below
        // instead.
        if (top + bottom < h && left + right < w) {
            const int middle = h - top - bottom;
            for (const QRect& part : {QRect(0, 0, w, top), QRect(0, h - bottom, w, bottom), QRect(0, top, left, middle),
                                      QRect(w - right, top, right, middle)})
                if (!part.isEmpty())
                    drawPart(part);
            return;
        }
    }
    drawPart(QRect(0, 0, w, h));
}

void UISkin::DrawTrack(QImage& target, const QRect& rect) const
{
    // The pixels are changed in place as 32-bit words, so an image of any other format is left
    // alone.
    if (target.isNull() || target.format() != QImage::Format_RGB32)
        return;
    auto* pixels = reinterpret_cast<uint32_t*>(target.bits());
    const int w = target.width();
    const int h = target.height();
    const int right = rect.left() + rect.width();
    ModulateImage(pixels, track[0], rect.left(), rect.top(), w, h);
    int x = rect.left() + track[0].width;
    // At least 1, so that the loop below ends even when the middle piece has no width.
    const int step = std::max(1, track[1].width);
    for (; x < right - track[2].width; x += step)
        ModulateImage(pixels, track[1], x, rect.top(), w, h);
    // The cap goes where the middle pieces stop, so no pixel is modulated twice. With left 0,
    // width 100, caps of 10 and a middle of 7, the last piece starts at 87 and the cap at 94,
    // reaching 4 pixels past the rectangle.
    ModulateImage(pixels, track[2], x, rect.top(), w, h);
}

// The face's number is the row in kFacePieces, and the piece must be 0 (left cap), 1 (middle) or 2
// (right cap); neither is checked.
const Bitmap* UISkin::FacePiece(Face face, int piece) const
{
    return &faces[static_cast<int>(face)][piece];
}

void UISkin::DrawButtonFace(QPainter& painter, const QRect& rect, const QString& caption, Face face,
                            bool keepBackground, QPoint screenPoint) const
{
    if (!keepBackground)
        FillBackground(painter, rect, screenPoint);
    const Bitmap* left = FacePiece(face, 0);
    const Bitmap* middle = FacePiece(face, 1);
    const Bitmap* right = FacePiece(face, 2);
    left->DrawTransparent(painter, rect.topLeft());
    // The middle piece at every step of its width from the left cap on, the right cap where that stops.
    const int start = rect.left() + left->Width();
    const int end = rect.left() + rect.width() - right->Width();
    int x = start;
    // A button no wider than its two caps gets no middle, and the right cap follows the left one
    // directly.
    if (middle->Width() > 0 && end > start) {
        // Rounds up to whole pieces: a gap of 50 with a middle of 8 takes 7 pieces, 56 pixels, so
        // the right cap stands 6 pixels further right.
        const int steps = (end - start + middle->Width() - 1) / middle->Width();
        const int span = steps * middle->Width();
        middle->TileTransparent(painter, QRect(start, rect.top(), span, middle->Height()));
        x = start + span;
    }
    right->DrawTransparent(painter, QPoint(x, rect.top()));
    if (caption.isEmpty())
        return;
    const bool down = face == Face::Pressed || face == Face::ToggleOn;
    const QPoint offset = down ? QPoint(2, 2) : QPoint(0, 0);
    // The caller gets its own pen and font back after the caption.
    painter.save();
    painter.setPen(UIValues::TextColor(face != Face::Disabled));
    painter.setFont(UIValues::Font());
    Bitmap::DrawFormattedText(painter, QRect(rect.topLeft() + offset, rect.size()), caption,
                              Bitmap::kCenter | Bitmap::kVCenter | Bitmap::kSingleLine);
    painter.restore();
}

// Returns a new icon the caller owns, or null when the command has no image, the strip or mask is
// absent or empty, or the icon cannot be made.
std::unique_ptr<Bitmap> UISkin::MakeCommandIcon(int commandId, QPoint screenPoint, uint32_t color) const
{
    CommandIconHost& host = CommandIconHost::Get();
    const int index = host.FindButtonImage(commandId);
    const Bitmap* strip = host.IconStrip();
    const Bitmap* mask = host.IconMask();
    if (index < 0 || !strip || !mask || strip->IsEmpty() || mask->IsEmpty())
        return nullptr;
    auto icon = std::make_unique<Bitmap>(kIconWidth, kIconHeight);
    if (icon->IsEmpty())
        return nullptr;
    {
        QPainter painter(&icon->Image());
        // Zero asks for the pattern, so a black ground needs a bit above the low 24, as in
        // 0xFF000000, which the mask then removes.
        if (color != 0)
            painter.fillRect(icon->Image().rect(), QColor::fromRgb(color & 0xFFFFFFu));
        else
            FillBackground(painter, icon->Image().rect(), screenPoint);
    }
    // Each command takes two icon widths in the strip and the first of them is used here: index 3
    // starts at 6 * kIconWidth. The ground must be painted before this, since the blend works on
    // top of it.
    strip->BlendMasked(*icon, QPoint(0, 0), QRect(2 * kIconWidth * index, 0, kIconWidth, kIconHeight), *mask,
                       QPoint(0, 0));
    return icon;
}
