/*
 * Leads through the pages that describe a new landscape and, on finish, replaces the document with
 * the ground, house, pond and fence they describe. Pages find each other through PageAt by fixed
 * index, so the order in AddTo is part of the logic. When the positions page is activated it
 * brings its map up to date with the choices made earlier; the map keeps places in pixels and
 * converts them to inches on the ground. OnWizardFinish reads the choices back from the pages,
 * loads the styles afresh, moves them into place and lays the fence last, because its course
 * depends on the house.
 */
#include "catalog/wizards/LandscapeWizard.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "app/base/App.h"
#include "app/controls/Bitmap.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/controls/RadioButton.h"
#include "app/controls/StaticText.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/objects/CompassAccess.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneObjectList.h"
#include "app/view/View.h"
#include "catalog/wizards/StyleObjects.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/Vec2.h"
#include "core/text/StringResource.h"
#include "objects/structures/fences/Fence.h"
#include "objects/terrain/Terrain.h"
#include "platform/widgets/WindowUtils.h"

namespace {

// Lot sides in feet, in the order of the radio buttons; the index into this table is what the lot
// size page stores.
constexpr int kFeet[LotSizePage::kCount] = {50, 100, 150, 200, 300, 400, 500};
constexpr float kInchesPerMetre = 39.3700787f;

bool Metric()
{
    const Settings* settings = Settings::Get();
    return settings && settings->IsMetric();
}

int RoundHalfAway(float v)
{
    return static_cast<int>(std::lround(v));
}

StaticText* Paragraph(QWidget* page, const QRect& rect, const char* text)
{
    auto* label = new StaticText(true, page);
    label->Create(page, rect, 0, QString::fromUtf8(text));
    label->setWordWrap(true);
    return label;
}

// Gives null when there is no frame or when the page at the index is of another type, so callers
// test the result before use.
template <class T>
T* PageAt(WizardDlg* frame, int index)
{
    return frame ? dynamic_cast<T*>(frame->GetPage(index)) : nullptr;
}

Vec3 Unit(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector of almost no length has no direction; it is returned as it is to avoid dividing by
    // zero.
    if (length < 0.000001f)
        return v;
    return Vec3(v.x / length, v.y / length, v.z / length);
}

} // namespace

// ---- Welcome

LandscapeWelcomePage::LandscapeWelcomePage()
    : WizardPage("Welcome to the Landscape Wizard", LandscapeWizard::kCaptionId, LandscapeWizard::kPictureId)
{
}

bool LandscapeWelcomePage::BuildControls()
{
    const QRect content = ContentRect();
    Paragraph(this, QRect(content.left() + 8, content.top() + 48, content.width() - 16, 200),
              "This wizard starts a new landscape for you in a few steps: choose the size of your lot, a pond, a "
              "house and a fence, and place them on a map of the lot.\n\nThe wizard then builds the ground, the "
              "house, the pond and a fence around the lot that stops at the house.\n\nClick Next to begin.");
    return true;
}

// ---- Lot size

LotSizePage::LotSizePage() : WizardPage("Select Lot Size", LandscapeWizard::kCaptionId) {}

// The result is in inches. In metric the side is rounded down to a multiple of five metres: 50
// feet are 600 inches or 15.24 m, which holds three fives, so the side becomes 15 m or about
// 590.55 inches. An index out of range takes the nearest valid one.
float LotSizePage::LotSizeToUnits(int index, bool metric)
{
    const int feet = kFeet[std::clamp(index, 0, kCount - 1)];
    const float inches = static_cast<float>(feet * 12);
    if (!metric)
        return inches;
    const int fives = static_cast<int>(inches * 0.0254f * 0.2f);
    return static_cast<float>(fives * 5) * kInchesPerMetre;
}

float LotSizePage::LotSizeToUnits(int index)
{
    return LotSizeToUnits(index, Metric());
}

std::string LotSizePage::Label(int index, bool metric)
{
    // The side went from metres to inches in floating point, so it is rounded on the way back; the
    // first button reads "15m", not a cut-off 14.
    if (metric)
        return std::to_string(RoundHalfAway(LotSizeToUnits(index, true) * 0.0254f)) + "m";
    return std::to_string(kFeet[std::clamp(index, 0, kCount - 1)]) + "'";
}

bool LotSizePage::BuildControls()
{
    const QRect content = ContentRect();
    const bool metric = Metric();
    const char* rows[2] = {"Width:", "Length:"};
    for (int row = 0; row < 2; ++row) {
        const int top = ButtonRect(row == 0 ? kFirstWidthId : kFirstLengthId).top();
        (new StaticText(true, this))->Create(this, QRect(content.left() + 16, top, 70, 20), 0, rows[row]);
        for (int i = 0; i < kCount; ++i) {
            auto* button = new RadioButton(this);
            const int id = (row == 0 ? kFirstWidthId : kFirstLengthId) + i;
            button->Create(this, ButtonRect(id), id, QString::fromStdString(Label(i, metric)), i == 0);
            // The widths fill the first kCount places and the lengths the next kCount; SetIndices
            // and SaveData count on this layout.
            buttons[static_cast<size_t>(row * kCount + i)] = button;
        }
    }
    Paragraph(this, QRect(content.left() + 16, content.top() + 200, content.width() - 32, 60),
              "Lots up to 200 feet on each side get a 224-foot terrain; larger lots get a 496-foot terrain.");
    // Called after the buttons exist, so that indices set before the page was built get their
    // check marks now.
    SetIndices(widthIndex, lengthIndex);
    return true;
}

// Works from the id alone, and relies on the length ids lying above the width ids. The third width
// button has i = 2 and stands at x = 87 + 112 = 199, y = 77; the length row is 60 pixels lower.
QRect LotSizePage::ButtonRect(int id)
{
    const bool length = id >= kFirstLengthId;
    const int i = id - (length ? kFirstLengthId : kFirstWidthId);
    return QRect(7 + 80 + i * 56, 7 + 70 + (length ? 60 : 0), 54, 20);
}

RadioButton* LotSizePage::GetButton(int id) const
{
    for (RadioButton* button : buttons)
        if (button && ControlId(button) == id)
            return button;
    return nullptr;
}

void LotSizePage::SetIndices(int width, int length)
{
    widthIndex = std::clamp(width, 0, kCount - 1);
    lengthIndex = std::clamp(length, 0, kCount - 1);
    // BuildControls makes all the buttons together, so the first one tells whether they exist.
    // Before that only the indices are stored.
    if (buttons[0]) {
        buttons[static_cast<size_t>(widthIndex)]->SetCheck(1);
        buttons[static_cast<size_t>(kCount + lengthIndex)]->SetCheck(1);
    }
}

void LotSizePage::SaveData()
{
    if (!buttons[0])
        return;
    // A row in which no button is checked keeps its previous index.
    for (int i = 0; i < kCount; ++i) {
        if (buttons[static_cast<size_t>(i)]->GetCheck() == 1)
            widthIndex = i;
        if (buttons[static_cast<size_t>(kCount + i)]->GetCheck() == 1)
            lengthIndex = i;
    }
}

std::pair<float, float> LotSizePage::GetLotSize()
{
    // The buttons are read first, so the answer follows the current choice even if the page hasn't
    // been saved yet.
    SaveData();
    return {LotSizeToUnits(widthIndex), LotSizeToUnits(lengthIndex)};
}

float LotSizePage::GetTerrainSize()
{
    const auto [width, length] = GetLotSize();
    // Both sides have to fit the small terrain; one longer side is enough for the large one.
    return width <= kSmallTerrain && length <= kSmallTerrain ? kSmallTerrain : kLargeTerrain;
}

// ---- Style pages

LandscapePondStylePage::LandscapePondStylePage()
    : StylePage("Select Pond Style", LandscapeWizard::kCaptionId, Kind::Pond, WizardStyles::kPond)
{
}

bool LandscapePondStylePage::BuildControls()
{
    // The base class comes first because the picture, whose path is read next, has to exist.
    if (!StylePage::BuildControls())
        return false;
    savedPondPath = picture->GetPath();
    noPondBox = new Checkbox(this);
    noPondBox->Create(this, QRect(PictureRect().left(), PictureRect().bottom() + 16, 200, 20), kNoPondId,
                      QStringLiteral("Do not add a pond"));
    return true;
}

void LandscapePondStylePage::SaveData()
{
    // State 0 of the box stands for "no pond", matching the 0 that SetNoPond gives it.
    if (noPondBox)
        noPond = noPondBox->GetState() == 0;
}

void LandscapePondStylePage::SetNoPond(bool on)
{
    if (noPondBox)
        noPondBox->SetState(on ? 0 : 1);
    const bool was = noPond;
    SaveData();
    if (!noPondBox)
        noPond = on;
    // Only a change may swap the picture. Without this return, a second call with "no pond" would
    // save the emptied path over the pond remembered in savedPondPath.
    if (noPond == was)
        return;
    if (!noPond) {
        picture->SetPath(savedPondPath);
        picture->setEnabled(true);
    } else {
        // The path is remembered before it is emptied, so that the same pond returns when the box
        // is changed back.
        savedPondPath = picture->GetPath();
        picture->SetPath(std::string());
        picture->setEnabled(false);
    }
}

bool LandscapePondStylePage::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() == ControlEvent::kCommand && event.Id() == kNoPondId) {
        const bool was = noPond;
        SaveData();
        const bool now = noPond;
        // SaveData has already taken the box's new state. The old value is put back so that
        // SetNoPond sees a change; otherwise it would return early and leave the picture as it
        // was.
        noPond = was;
        SetNoPond(now);
        return true;
    }
    return StylePage::OnControlEvent(event);
}

// No value means that no pond is wanted, while an empty path means that no style is chosen.
// Callers treat both as no pond but have to test for each.
std::optional<std::string> LandscapePondStylePage::GetPondStyle()
{
    SaveData();
    if (noPond)
        return std::nullopt;
    return GetStylePath();
}

LandscapeHouseStylePage::LandscapeHouseStylePage()
    : StylePage("Select House Style", LandscapeWizard::kCaptionId, Kind::House, WizardStyles::kHouse)
{
}

FenceStylePage::FenceStylePage()
    : StylePage("Select Fence Style", LandscapeWizard::kCaptionId, Kind::Fence, WizardStyles::kFence)
{
}

// ---- The map

LotMapCtrl::LotMapCtrl(LotPositionsPage* owner) : QWidget(owner), page(owner)
{
    lawn = Bitmap(LandscapeWizard::kLawnId).Image();
    // The lawn picture is tiled over the map; plain green takes its place if the picture can't be
    // loaded.
    pattern = lawn.isNull() ? QBrush(QColor(96, 150, 70)) : QBrush(lawn);
}

bool LotMapCtrl::Create(QWidget* parent, const QRect& rect, float size)
{
    setParent(parent);
    setGeometry(rect);
    // The map stays hidden until OnSetActive has given it its contents.
    hide();
    setFont(parent->font());
    // 2688 inches are 224 feet.
    terrainSize = size > 0.0f ? size : 2688.0f;
    const int w = width();
    const int h = height();
    // The pond and the fence start in the middle, the house centred in the lower part: on a map of
    // 270 x 270 pixels it stands at (135, 202).
    pond.pos = QPoint(w / 2, h / 2);
    house.pos = QPoint(w / 2, 3 * h / 4);
    fencePos = QPoint(w / 2, h / 2);
    return true;
}

// Converts a distance, not a place, so no origin is added. The sign of z turns because z grows up
// the map while pixel rows grow downward: with 270 pixels for 2688 inches, an offset of 1344 in
// both x and z becomes (135, -135).
QPoint LotMapCtrl::WorldOffsetToPixels(const Vec3& offset) const
{
    return QPoint(RoundHalfAway(offset.x * static_cast<float>(width()) / terrainSize),
                  RoundHalfAway(-offset.z * static_cast<float>(height()) / terrainSize));
}

// The ground's origin is the map's lower left corner, and the height is always zero. With 270
// pixels for 2688 inches, the pixel (135, 202) gives x = 1344 and z = 68 x 2688 / 270, about 677.
// The lower limit of 1 avoids a division by zero on a map without size.
Vec3 LotMapCtrl::ScreenToWorld(QPoint p) const
{
    const float w = static_cast<float>(std::max(width(), 1));
    const float h = static_cast<float>(std::max(height(), 1));
    return Vec3(static_cast<float>(p.x()) * terrainSize / w, 0.0f, (h - static_cast<float>(p.y())) * terrainSize / h);
}

// The reverse of ScreenToWorld, except that it rounds to whole pixels.
QPoint LotMapCtrl::WorldToScreen(const Vec3& world) const
{
    return QPoint(RoundHalfAway(world.x * static_cast<float>(width()) / terrainSize),
                  height() - RoundHalfAway(world.z * static_cast<float>(height()) / terrainSize));
}

// Turns outlines on the ground into polygons in pixels around their common centre, so that
// dragging changes only the icon's position. The centre is kept because OnWizardFinish subtracts
// it to find how far the real objects have to move.
void LotMapCtrl::BuildIcon(Icon& icon, const std::vector<Vec3List>& outlines, const std::vector<QRgb>& colors)
{
    icon.polygons.clear();
    icon.colors.clear();
    icon.bounds = Bounds();
    const Box box = StyleObjects::BoundsOf(outlines);
    icon.center = box.IsEmpty() ? Vec3() : box.Center();
    bool first = true;
    for (size_t k = 0; k < outlines.size(); ++k) {
        std::vector<QPoint> polygon;
        for (int i = 0; i < outlines[k].Size(); ++i) {
            const QPoint p = WorldOffsetToPixels(outlines[k][i] - icon.center);
            polygon.push_back(p);
            if (first) {
                // The bounds start at the first point, not at their default value, which would
                // otherwise take part in the minimum and maximum.
                icon.bounds = Bounds{p.x(), p.y(), p.x(), p.y()};
                first = false;
            }
            icon.bounds.left = std::min(icon.bounds.left, p.x());
            icon.bounds.top = std::min(icon.bounds.top, p.y());
            icon.bounds.right = std::max(icon.bounds.right, p.x());
            icon.bounds.bottom = std::max(icon.bounds.bottom, p.y());
        }
        // An outline without points adds neither a polygon nor a colour, so the two lists stay in
        // step; the colour is still looked up by the outline's own index.
        if (polygon.empty())
            continue;
        icon.polygons.push_back(std::move(polygon));
        icon.colors.push_back(k < colors.size() ? colors[k] : kPondColor);
    }
    update();
}

void LotMapCtrl::SetPondOutlines(const std::vector<Vec3List>& outlines)
{
    BuildIcon(pond, outlines, std::vector<QRgb>(outlines.size(), kPondColor));
}

void LotMapCtrl::SetHouseOutlines(const std::vector<Vec3List>& outlines, const std::vector<QRgb>& colors)
{
    BuildIcon(house, outlines, colors);
}

void LotMapCtrl::ClearPond()
{
    // The path is forgotten as well, so that choosing the same pond again counts as a change and
    // loads its icon anew.
    pondStylePath.clear();
    pond.polygons.clear();
    pond.colors.clear();
    pond.bounds = Bounds();
    update();
}

void LotMapCtrl::LayOutFence(float w, float l)
{
    // The first corner is repeated at the end to close the line. Points 0 and 1 form the upper
    // edge on the map, where paintEvent puts the label.
    const Vec3 corners[5] = {Vec3(-w / 2, 0, l / 2), Vec3(w / 2, 0, l / 2), Vec3(w / 2, 0, -l / 2),
                             Vec3(-w / 2, 0, -l / 2), Vec3(-w / 2, 0, l / 2)};
    fencePoints.clear();
    for (int i = 0; i < 5; ++i) {
        const QPoint p = WorldOffsetToPixels(corners[i]);
        if (i == 0)
            fenceBounds = Bounds{p.x(), p.y(), p.x(), p.y()};
        fenceBounds.left = std::min(fenceBounds.left, p.x());
        fenceBounds.top = std::min(fenceBounds.top, p.y());
        fenceBounds.right = std::max(fenceBounds.right, p.x());
        fenceBounds.bottom = std::max(fenceBounds.bottom, p.y());
        fencePoints.push_back(p);
    }
    // A larger fence stays on the map as a dragged one does.
    Keep(fencePos, fenceBounds);
    update();
}

void LotMapCtrl::Rescale(float size)
{
    // Written as a negated comparison so that a size that is not a number is turned away along
    // with zero and negative ones.
    if (!(size > 0.0f) || size == terrainSize)
        return;
    // The icons stay where they stand on the ground.
    const Vec3 pondWorld = ScreenToWorld(pond.pos);
    const Vec3 houseWorld = ScreenToWorld(house.pos);
    const Vec3 fenceWorld = ScreenToWorld(fencePos);
    // Going from 224 to 496 feet gives 2688 / 5952, about 0.45, so an icon point 100 pixels from
    // the centre moves to 45.
    const float scale = terrainSize / size;
    terrainSize = size;
    auto rescaleIcon = [scale](Icon& icon) {
        for (auto& polygon : icon.polygons)
            for (QPoint& p : polygon)
                p = QPoint(RoundHalfAway(static_cast<float>(p.x()) * scale),
                           RoundHalfAway(static_cast<float>(p.y()) * scale));
        icon.bounds = Bounds{RoundHalfAway(static_cast<float>(icon.bounds.left) * scale),
                             RoundHalfAway(static_cast<float>(icon.bounds.top) * scale),
                             RoundHalfAway(static_cast<float>(icon.bounds.right) * scale),
                             RoundHalfAway(static_cast<float>(icon.bounds.bottom) * scale)};
    };
    rescaleIcon(pond);
    rescaleIcon(house);
    pond.pos = WorldToScreen(pondWorld);
    house.pos = WorldToScreen(houseWorld);
    fencePos = WorldToScreen(fenceWorld);
    if (lotWidth > 0.0f)
        lotWidth = -1.0f; // the fence icon is laid out again at the new scale
    // The fence is not kept here; LayOutFence does that once it has the bounds for the new scale.
    Keep(pond.pos, pond.bounds);
    Keep(house.pos, house.bounds);
    update();
}

void LotMapCtrl::SetPositions(QPoint pondAt, QPoint houseAt, QPoint fenceAt)
{
    pond.pos = pondAt;
    house.pos = houseAt;
    fencePos = fenceAt;
    update();
}

// Bounds are relative to the position. On a map 270 pixels wide, an icon reaching 40 pixels to the
// right of its position and dropped at x = 250 is moved back to 230.
void LotMapCtrl::Keep(QPoint& pos, const Bounds& bounds) const
{
    // The right and bottom edges first: an icon larger than the map keeps its left and top edges in view.
    if (pos.x() + bounds.right > width())
        pos.setX(width() - bounds.right);
    if (pos.x() + bounds.left < 0)
        pos.setX(-bounds.left);
    if (pos.y() + bounds.bottom > height())
        pos.setY(height() - bounds.bottom);
    if (pos.y() + bounds.top < 0)
        pos.setY(-bounds.top);
}

// Used for both the drawn labels and the area where the fence can be grabbed, so that the two
// agree.
int LotMapCtrl::LineHeight() const
{
    return FontLineHeight(font());
}

// Starts a drag: mode 1 moves the pond, 2 the house, 3 the fence. The fence is tried last because
// its area usually takes in the others and would catch their presses. It is 4 pixels larger on
// each side and one text line higher, so that the label can be grabbed too. Where pond and house
// overlap, the pond is taken.
void LotMapCtrl::Press(QPoint p)
{
    mousePos = p;
    auto inside = [p](const Bounds& b, QPoint at) { return b.Contains(p - at); };
    if (!pondStylePath.empty() && !pond.Empty() && inside(pond.bounds, pond.pos))
        dragMode = 1;
    else if (!house.Empty() && inside(house.bounds, house.pos))
        dragMode = 2;
    else if (Bounds grown{fenceBounds.left - 4, fenceBounds.top - 4 - LineHeight(), fenceBounds.right + 4,
                          fenceBounds.bottom + 4};
             !fencePoints.empty() && inside(grown, fencePos))
        dragMode = 3;
    else
        return;
    // With the mouse grabbed, moves and the release arrive even when the pointer leaves the map.
    // Release has to undo this.
    grabMouse();
    // The distance from the icon's position to the pointer is kept, so the icon doesn't jump to
    // the pointer at the first move.
    grabOffset = p - (dragMode == 1 ? pond.pos : dragMode == 2 ? house.pos : fencePos);
    update();
}

void LotMapCtrl::MoveTo(QPoint p)
{
    mousePos = p;
    if (!dragMode)
        return;
    const QPoint at = p - grabOffset;
    // Each case sets the wanted position first and then lets Keep pull it back onto the map, so a
    // drag past the edge slides along it.
    switch (dragMode) {
    case 1:
        pond.pos = at;
        Keep(pond.pos, pond.bounds);
        break;
    case 2:
        house.pos = at;
        Keep(house.pos, house.bounds);
        break;
    default:
        fencePos = at;
        Keep(fencePos, fenceBounds);
        break;
    }
    update();
}

// Does nothing without a drag, so the mouse release and the loss of activation can both call it in
// either order.
void LotMapCtrl::Release()
{
    if (!dragMode)
        return;
    dragMode = 0;
    releaseMouse();
    update();
}

void LotMapCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Press(event->position().toPoint());
}

void LotMapCtrl::mouseMoveEvent(QMouseEvent* event)
{
    MoveTo(event->position().toPoint());
}

void LotMapCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Release();
}

void LotMapCtrl::changeEvent(QEvent* event)
{
    // When the window loses activation during a drag, the button's release may never arrive;
    // ending the drag here gives the mouse back.
    if (event->type() == QEvent::ActivationChange && dragMode && !isActiveWindow())
        Release();
    QWidget::changeEvent(event);
}

void LotMapCtrl::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_RGB32);
    {
        // The inner block ends this painter before the buffer is drawn on the widget; an image
        // should not be read while a painter is still active on it.
        QPainter painter(&buffer);
        painter.fillRect(buffer.rect(), pattern);
        const int line = LineHeight();
        painter.setFont(font());
        if (!fencePoints.empty()) {
            painter.save();
            painter.translate(fencePos);
            painter.setPen(QPen(QColor::fromRgb(kFenceColor), 1));
            painter.drawPolyline(fencePoints.data(), static_cast<int>(fencePoints.size()));
            painter.setPen(Qt::white);
            const QPoint a = fencePoints[0];
            const QPoint b = fencePoints[1];
            // The label lies in a strip one text line high just above the fence's upper edge.
            painter.drawText(QRect(QPoint(a.x(), a.y() - line), QPoint(b.x(), a.y())), Qt::AlignCenter,
                             QStringLiteral("Fence"));
            painter.restore();
        }
        auto drawIcon = [&](const Icon& icon, const QString& label) {
            if (icon.Empty())
                return;
            painter.save();
            painter.translate(icon.pos);
            painter.setPen(Qt::NoPen);
            for (size_t i = 0; i < icon.polygons.size(); ++i) {
                painter.setBrush(QColor::fromRgb(icon.colors[i]));
                painter.drawPolygon(icon.polygons[i].data(), static_cast<int>(icon.polygons[i].size()));
            }
            painter.restore();
            painter.setPen(Qt::black);
            // The label is centred on the icon's position in a box 200 pixels wide, so it can be
            // wider than a small icon.
            painter.drawText(QRect(icon.pos.x() - 100, icon.pos.y() - line, 200, 2 * line), Qt::AlignCenter, label);
        };
        // The same test as in Press: a pond without a style path is neither drawn nor grabbed.
        if (!pondStylePath.empty())
            drawIcon(pond, QStringLiteral("Pond"));
        drawIcon(house, QStringLiteral("House"));
    }
    QPainter(this).drawImage(0, 0, buffer);
}

// ---- Positions page

LotPositionsPage::LotPositionsPage() : WizardPage("Set House, Pond, and Fence Position", LandscapeWizard::kCaptionId) {}

bool LotPositionsPage::InitPage()
{
    if (!WizardPage::InitPage())
        return false;
    // The small terrain stands in if the lot size page can't be found.
    float size = LotSizePage::kSmallTerrain;
    if (auto* lot = PageAt<LotSizePage>(GetOwner(), 1))
        size = lot->GetTerrainSize();
    const QRect content = ContentRect();
    const QRect rect = MapRect();
    frame = new Groupbox(false, this);
    frame->Create(this, rect.adjusted(-4, -4, 4, 4), kFrameId, QString());
    map = new LotMapCtrl(this);
    map->Create(this, rect, size);
    Paragraph(this, QRect(rect.right() + 20, rect.top(), content.right() - rect.right() - 28, 200),
              "Drag the house, the pond and the fence to where you want them on your lot.\n\nThe fence runs around "
              "the lot and stops at the walls of the house.");
    return true;
}

QRect LotPositionsPage::MapRect()
{
    // Square, left in the content under the title.
    const int side = std::min(WizardDlg::kPageHeight - 14 - 60, 270);
    return QRect(7 + 16, 7 + 48, side, side);
}

std::pair<float, float> LotPositionsPage::FenceSizeOf(std::pair<float, float> lot, bool metric)
{
    auto limit = [metric](float side) {
        // The negated comparison also turns a side that is not a number into the largest one.
        if (!(side < kMaxFenceSide))
            side = kMaxFenceSide;
        // The cut to whole metres follows the limit, so it applies to a shortened side too.
        if (metric)
            side = std::trunc(side * 0.0254f) * kInchesPerMetre;
        return side;
    };
    return {limit(lot.first), limit(lot.second)};
}

std::pair<float, float> LotPositionsPage::GetFenceSize()
{
    // Without the lot size page both sides take the second size, 100 feet or 30 m.
    std::pair<float, float> lot{LotSizePage::LotSizeToUnits(1), LotSizePage::LotSizeToUnits(1)};
    if (auto* page = PageAt<LotSizePage>(GetOwner(), 1))
        lot = page->GetLotSize();
    return FenceSizeOf(lot, Metric());
}

Vec3 LotPositionsPage::GetPondPosition() const
{
    return map ? map->ScreenToWorld(map->Pond().pos) : Vec3();
}

Vec3 LotPositionsPage::GetHousePosition() const
{
    return map ? map->ScreenToWorld(map->House().pos) : Vec3();
}

Vec3 LotPositionsPage::GetFencePosition() const
{
    return map ? map->ScreenToWorld(map->FencePos()) : Vec3();
}

void LotPositionsPage::LoadPondIcon(const std::string& path)
{
    // The old icon goes first, so a style that can't be loaded leaves no pond on the map rather
    // than the previous one.
    map->SetPondOutlines({});
    SceneObjectList list;
    std::vector<Object*> objects;
    if (StyleObjects::Load(path, list, true, objects) == StyleObjects::Read::Loaded)
        map->SetPondOutlines(StyleObjects::Outlines(objects, ClassIds::Pond, ClassIds::Stream, nullptr, true));
    // The loaded objects serve only to supply outlines. The map has its own polygons by now, so
    // the objects are deleted.
    list.DeleteAll();
}

void LotPositionsPage::LoadHouseIcon(const std::string& path)
{
    SceneObjectList list;
    std::vector<Object*> objects;
    std::vector<Vec3List> outlines;
    std::vector<QRgb> colors;
    if (StyleObjects::Load(path, list, false, objects) == StyleObjects::Read::Loaded) {
        std::vector<int> kinds;
        outlines = StyleObjects::Outlines(objects, ClassIds::Building, ClassIds::Deck, &kinds, true);
        // Kind 0 takes the house colour and the others the deck colour, one colour for each
        // outline in the same order.
        for (int kind : kinds)
            colors.push_back(kind == 0 ? LotMapCtrl::kHouseColor : LotMapCtrl::kDeckColor);
    }
    // Called after a failed load too, with empty lists, which removes the previous house from the
    // map.
    map->SetHouseOutlines(outlines, colors);
    list.DeleteAll();
}

// Compares the choices on the earlier pages with those the map was last built from and redoes only
// what differs. Icons keep their positions when their shapes are replaced, so places the user
// dragged them to survive a trip back through the pages, as far as they still fit.
void LotPositionsPage::OnSetActive()
{
    WizardPage::OnSetActive();
    WizardDlg* wizard = GetOwner();
    auto* lot = PageAt<LotSizePage>(wizard, 1);
    auto* pondPage = PageAt<LandscapePondStylePage>(wizard, 2);
    auto* housePage = PageAt<StylePage>(wizard, 3);
    auto* fencePage = PageAt<StylePage>(wizard, 4);
    if (!map)
        return;
    // A lot of the other terrain size rescales the map before anything is laid out on it.
    if (lot)
        map->Rescale(lot->GetTerrainSize());
    const std::optional<std::string> pond = pondPage ? pondPage->GetPondStyle() : std::nullopt;
    if (pond && !pond->empty() && *pond != map->pondStylePath) {
        map->pondStylePath = *pond;
        LoadPondIcon(*pond);
    }
    // ClearPond also empties the path that the test above compares with, so a pond chosen again
    // later is loaded.
    if (!pond || pond->empty()) {
        SetTitleText(StringResourceFirstLine(kNoPondTitleId));
        map->ClearPond();
    } else {
        SetTitleText("Set House, Pond, and Fence Position");
    }
    if (lot) {
        const auto size = lot->GetLotSize();
        // After a change of scale Rescale has set lotWidth to -1, so this test succeeds even for
        // an unchanged lot and the fence is laid out again.
        if (size.first != map->lotWidth || size.second != map->lotLength) {
            map->lotWidth = size.first;
            map->lotLength = size.second;
            const auto fence = GetFenceSize();
            map->LayOutFence(fence.first, fence.second);
        }
    }
    if (housePage && housePage->GetStylePath() != map->houseStylePath) {
        map->houseStylePath = housePage->GetStylePath();
        LoadHouseIcon(map->houseStylePath);
    }
    if (fencePage)
        map->fenceStylePath = fencePage->GetStylePath();
    map->show();
}

// ---- Completion

LandscapeCompletePage::LandscapeCompletePage()
    : WizardPage("Completing the Landscape Wizard", LandscapeWizard::kCaptionId, LandscapeWizard::kPictureId)
{
}

bool LandscapeCompletePage::BuildControls()
{
    const QRect content = ContentRect();
    Paragraph(this, QRect(content.left() + 8, content.top() + 48, content.width() - 16, 200),
              "Click Finish to build your new landscape: the ground sized for your lot, the house, the pond and "
              "the fence where you placed them.\n\nThe house is selected when the wizard ends, so you can move it "
              "or change it at once.");
    return true;
}

// Finds the fence's course around the lot, leaving it open where it meets the house. The corners
// run around the lot from the one with low x and high z. The result is empty if all four corners
// lie inside the house, a closed line of five points if no side crosses it, and otherwise an open
// line from one wall around to the other.
Vec3List LandscapeCompletePage::FencePoints(const std::vector<Vec3List>& outlines, const Vec3& fenceOffset,
                                            std::pair<float, float> fenceSize)
{
    const float w = fenceSize.first;
    const float l = fenceSize.second;
    std::vector<Vec3> c = {Vec3(-w / 2, 0, l / 2) + fenceOffset, Vec3(w / 2, 0, l / 2) + fenceOffset,
                           Vec3(w / 2, 0, -l / 2) + fenceOffset, Vec3(-w / 2, 0, -l / 2) + fenceOffset};
    auto insideAny = [&outlines](const Vec3& p) {
        for (const Vec3List& outline : outlines)
            if (PointInPolygon(outline, Vec2(p.x, p.z)))
                return true;
        return false;
    };
    int rotations = 0;
    // The walk has to start at a corner outside the house. Four turns bring the corners back to
    // where they began, so a fifth attempt means that none is outside.
    while (insideAny(c[0])) {
        if (++rotations > 4)
            return Vec3List();
        std::rotate(c.begin(), c.begin() + 1, c.end());
    }
    auto crossing = [&outlines](const Vec3& a, const Vec3& b, Vec3& at) {
        float distSq = 1e14f;
        // With no outlines there is no crossing, and the fence closes around the lot.
        return !outlines.empty() && IntersectSegmentPolylines(a, b, outlines, at, distSq);
    };
    Vec3List points;
    for (int i = 0; i < 4; ++i) {
        Vec3 x;
        if (!crossing(c[static_cast<size_t>(i)], c[static_cast<size_t>((i + 1) % 4)], x))
            continue;
        const Vec3& ci = c[static_cast<size_t>(i)];
        // The fence begins 4 inches short of the wall, measured back along the side towards its
        // corner.
        points.PushBack(x + Unit(ci - c[static_cast<size_t>((i + 1) % 4)]) * 4.0f);
        points.PushBack(ci);
        int k = i;
        // Goes around the lot the other way, from corner to previous corner, until a side meets
        // the house. If only the side from corner 0 to corner 1 crosses it, the points are the gap
        // before one wall, corners 0, 3, 2 and 1, and the gap before the opposite wall. Four steps
        // cover every side, the last being the first one seen from its other end.
        for (int step = 0; step < 4; ++step) {
            const Vec3& from = c[static_cast<size_t>(k)];
            const int previous = (k + 3) % 4;
            const Vec3& to = c[static_cast<size_t>(previous)];
            Vec3 y;
            if (crossing(from, to, y)) {
                points.PushBack(y + Unit(from - to) * 4.0f);
                break;
            }
            points.PushBack(to);
            k = previous;
        }
        return points;
    }
    // Five points, with the first corner repeated to close the fence.
    for (int i = 0; i <= 4; ++i)
        points.PushBack(c[static_cast<size_t>(i % 4)]);
    return points;
}

// The house objects must already stand at their final place, because their outlines decide where
// the fence stops. The caller takes over the returned fence; null means that there is no course
// for it or that no fence could be created.
Fence* LandscapeCompletePage::BuildFence(const std::string& fenceStyle, const std::vector<Object*>& houseObjects,
                                         const Vec3& fenceOffset, std::pair<float, float> fenceSize)
{
    std::vector<Vec3List> outlines =
        StyleObjects::Outlines(houseObjects, ClassIds::Building, ClassIds::Deck, nullptr, true);
    // Walls may stand at any height, so the outlines are laid flat onto the plane of the fence's
    // corners before the two are crossed.
    for (Vec3List& outline : outlines)
        for (int i = 0; i < outline.Size(); ++i)
            outline[i].y = 0.0f;
    const Vec3List points = FencePoints(outlines, fenceOffset, fenceSize);
    if (points.Size() < 2)
        return nullptr;
    Control* made = App::Get().CreateObject(ClassIds::Fence);
    auto* fence = dynamic_cast<Fence*>(made);
    if (!fence) {
        // An object of another type is of no use here and has no other owner, so it is deleted.
        delete made;
        return nullptr;
    }
    fence->Init(points, std::string(), fenceStyle, 0.0f, false, false);
    return fence;
}

bool LandscapeCompletePage::OnWizardFinish()
{
    Scene* scene = Scene::Get();
    WizardDlg* wizard = GetOwner();
    auto* lot = PageAt<LotSizePage>(wizard, 1);
    auto* pondPage = PageAt<LandscapePondStylePage>(wizard, 2);
    auto* housePage = PageAt<StylePage>(wizard, 3);
    auto* fencePage = PageAt<StylePage>(wizard, 4);
    auto* positions = PageAt<LotPositionsPage>(wizard, 5);
    // Tested before NewDocument, so a missing page leaves the open document as it is.
    if (!scene || !lot || !pondPage || !housePage || !fencePage || !positions)
        return true;
    SceneShellWaitCursor wait;
    scene->NewDocument();

    const std::optional<std::string> pond = pondPage->GetPondStyle();
    LotMapCtrl* map = positions->GetMap();
    // The style's own centre is subtracted because its objects are stored at their own
    // coordinates: with a centre at x = 100 and an icon at x = 1344 on the ground, the group moves
    // by 1244.
    Vec3 pondOffset = positions->GetPondPosition() - (map ? map->Pond().center : Vec3());
    Vec3 houseOffset = positions->GetHousePosition() - (map ? map->House().center : Vec3());
    const Vec3 fenceOffset = positions->GetFencePosition();
    // The groups keep the heights they were stored at.
    pondOffset.y = 0.0f;
    houseOffset.y = 0.0f;

    // The size is stored before the ground takes it, so that the saved landscape reopens at this size.
    const float size = lot->GetTerrainSize();
    Settings* settings = Settings::Get();
    if (settings)
        settings->terrainSize = size;
    if (auto* terrain = dynamic_cast<Terrain*>(scene->GetTerrain())) {
        terrain->SetSize(size, settings ? settings->terrainRes : Settings::kDefaultTerrainRes);
        terrain->InvalidateCells();
    }
    if (CompassAccess* north = CompassAccess::Of(scene->GetCompass()))
        north->ResetPosition();

    SceneObjectList pondList;
    SceneObjectList houseList;
    std::vector<Object*> pondObjects;
    std::vector<Object*> houseObjects;
    if (pond && !pond->empty())
        StyleObjects::Load(*pond, pondList, false, pondObjects);
    // The styles are loaded again here, since the icon loaders deleted the objects they read.
    StyleObjects::Load(housePage->GetStylePath(), houseList, false, houseObjects);
    for (Object* object : pondObjects)
        scene->AddObject(object);
    for (Object* object : houseObjects)
        scene->AddObject(object);
    StyleObjects::Move(pondObjects, pondOffset);
    StyleObjects::Move(houseObjects, houseOffset);
    // The scene has the objects now, so the lists are only emptied. DeleteAll, as used for the
    // icons, would destroy objects that are still used below.
    pondList.Clear();
    houseList.Clear();
    scene->CommitChanges(true);
    for (Object* object : pondObjects)
        object->Update();
    for (Object* object : houseObjects)
        object->Update();

    // Done after the house has been moved and committed, because BuildFence reads its outlines
    // from these objects. Without a fence the landscape is finished all the same.
    if (Fence* fence = BuildFence(fencePage->GetStylePath(), houseObjects, fenceOffset, positions->GetFenceSize()))
        scene->AddObject(fence);
    scene->CommitChanges(true);
    scene->SetModified(true);
    scene->Select(houseObjects);
    if (View* view = View::Current())
        view->ZoomToObjects(true);
    return true;
}

// The order fixes the indices given to PageAt: lot size 1, pond 2, house 3, fence 4 and positions
// 5. A page inserted or moved here means changing those calls. The frame is given the addresses of
// this object's members, so the object has to live as long as the frame uses its pages.
void LandscapeWizardPages::AddTo(WizardDlg& frame)
{
    frame.AddPage(&welcome, 2025);
    frame.AddPage(&lotSize, 2070);
    frame.AddPage(&pondStyle, 2071);
    frame.AddPage(&houseStyle, 2072);
    frame.AddPage(&fenceStyle, 2073);
    frame.AddPage(&positions, 2074);
    frame.AddPage(&complete, 2075);
}
