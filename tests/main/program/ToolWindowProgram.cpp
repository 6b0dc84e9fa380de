// The program as its entry puts it together (the shell, the tools and the classes below them), with three test
// blocks placed in a new landscape seen from straight above, for the window tests of the tools. It tells its state
// (the current tool, the view's cursor, whether the view has the keys, the camera, the selection, the blocks on the
// screen, the rubber band, the undo stack's position and its next undo, the context menu and the last mouse move it
// was given) in the file "toolstate.txt" of its working folder, written again whenever it changes, so that the test
// driving it with xdotool waits on what it did rather than on time. With BRELLOW_TEST_OBJECTS set it also builds the
// object classes (the add tools then make real objects) and the panels, and tells every object of those classes, the
// side panel with its width slider and the items of the open menus. With BRELLOW_TEST_BRIDGE set as well, a bridge
// stands on the lot among more placed models than the scene's pick index needs, seen obliquely in perspective; for a
// selected accessory it also tells a point inside its screen rectangle whose pick ray misses its box. With
// BRELLOW_TEST_COMMAND set to a command id, the frame runs that command once it has started. With BRELLOW_TEST_COMPASS
// set, the landscape's compass stands small beside the blocks. The perspective view looks obliquely at the ground where
// the add tools are used, or with BRELLOW_TEST_LOT set across the middle of the lot (the test is then told where a
// jumping jet belongs there on the screen, and the first jet's arc); with the objects built, the catalogue's chooser
// opens from the panels' pictures, and the test is told the first fence's style and its bounds on the screen, the
// fence panel's style picture and the open chooser's items and OK button.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QMenuBar>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include "app/base/App.h"
#include "app/shell/AppEntry.h"
#include "app/base/UndoStack.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/CompassAccess.h"
#include "app/document/objects/Object.h"
#include "app/document/tools/Tool.h"
#include "app/document/tools/ToolCommands.h"
#include "core/base/ClassRegistry.h"
#include "app/shell/AppWin.h"
#include "app/shell/CursorTable.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "core/base/ObjectHandle.h"
#include "core/base/ObjectTable.h"
#include "core/geometry/GeometricQueries.h"
#include "app/controls/Button.h"
#include "app/controls/Slider.h"
#include "app/controls/Thumbnail.h"
#include "app/document/SceneShell.h"
#include "catalog/CatalogClasses.h"
#include "catalog/chooser/ArtBrowser.h"
#include "catalog/chooser/ArtThumbnails.h"
#include "app/document/objects/Shape.h"
#include "catalog/MatListDlg.h"
#include "core/text/Units.h"
#include "objects/plants/Plant.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/plants/models/Accessory.h"
#include "objects/structures/LotBoundary.h"
#include "objects/structures/annotations/Text.h"
#include "objects/structures/buildings/Building.h"
#include "objects/structures/decks/Deck.h"
#include "objects/structures/decks/DeckStairs.h"
#include "objects/structures/fences/Fence.h"
#include "objects/water/JumpingJet.h"
#include "objects/water/SprinklerHead.h"
#include "objects/water/SprinklerLine.h"
#include "objects/ObjectClasses.h"
#include "platform/process/Process.h"
#include "tests/main/program/WindowTestBlock.h"
#include "tools/ToolClasses.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/PropDlg.h"
#include "ui/panels/TextDlg.h"
#include "ui/panels/ValueGroups.h"
#include "tools/select/SelectTool.h"

namespace {

// The blocks: name, position (on the ground) and half-size. A and B lie side by side, C further off to the lower
// right, so that a rubber band may frame A and B without C.
struct BlockPlace
{
    const char* name;
    Vec3 position;
};
constexpr float kBlockHalf = 12.0f;
const BlockPlace kBlocks[] = {
    {"A", Vec3(2920.0f, kBlockHalf, 2960.0f)},
    {"B", Vec3(2990.0f, kBlockHalf, 2960.0f)},
    {"C", Vec3(3080.0f, kBlockHalf, 3060.0f)},
};
// The top-down camera over the blocks.
const Vec3 kTarget(3000.0f, 0.0f, 3000.0f);
constexpr float kEyeHeight = 1600.0f;
// The bridge on the lot, the placed models (behind the camera) and the oblique camera over the bridge.
const Vec3 kBridgeAt(2300.0f, 0.0f, 2300.0f);
constexpr int kPlacedModels = 24;
const Vec3 kObliqueEye(2140.0f, 230.0f, 2070.0f);
// The ground the add tools are used on (a quarter of the top-down view's width in, three quarters of its height down)
// and the perspective camera's eye before it (towards the top-down view's bottom edge), above a fence's height.
const Vec3 kWorkPlace(2600.0f, 0.0f, 2670.0f);
const Vec3 kWorkEye(2600.0f, 170.0f, 2330.0f);
// With the lot asked for, the perspective camera looks across the middle of the lot from its west: a jumping jet added
// on kLotPlace throws its arc (along +z) across the view, seen from the side, the arc's middle where the camera looks.
const Vec3 kLotPlace(1344.0f, 0.0f, 1200.0f);
const Vec3 kLotAt(1344.0f, 80.0f, 1385.0f);
const Vec3 kLotEye(924.0f, 140.0f, 1325.0f);

// The last mouse move any window of the program was given, in screen pixels, and how many there were.
class MoveRecorder : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
            x = static_cast<int>(global.x());
            y = static_cast<int>(global.y());
            ++moves;
        }
        return QObject::eventFilter(watched, event);
    }

    int x = -1;
    int y = -1;
    long moves = 0;
};

// The picture id of the cursor the view shows (0 the arrow, 1 the busy cursor); -1 when it is none of the
// application's cursors.
int ViewCursorId(Viewport& viewport)
{
    const QCursor* shown = viewport.GetRememberedCursor();
    App& app = App::Get();
    for (int index = 0; index < App::kCursorCount; ++index) {
        if (shown && app.GetCursor(index) == shown)
            return index < 2 ? index : CursorTable::kEntries[static_cast<size_t>(index - 2)].id;
    }
    return -1;
}

// The blocks that still resolve (a new document deletes them).
std::vector<WindowTestBlock*> Resolve(const std::vector<ObjectHandle>& handles)
{
    std::vector<WindowTestBlock*> blocks;
    for (const ObjectHandle& handle : handles) {
        Control* control = handle.Resolve();
        if (control && control->IsKindOf(WindowTestBlock::classId))
            blocks.push_back(static_cast<WindowTestBlock*>(control));
    }
    return blocks;
}

// A point of the view inside the rectangle, at least 3 pixels in from its edges, whose pick ray passes the object's
// box well clear (by 3 units): of those, the one nearest a corner of the rectangle; (-1, -1) when there is none.
ScreenPoint BeyondBox(const View& view, Object& object, const ScreenRect& rect)
{
    Box box = object.GetBounds();
    box.min -= Vec3(3.0f, 3.0f, 3.0f);
    box.max += Vec3(3.0f, 3.0f, 3.0f);
    ScreenPoint best(-1, -1);
    long bestDistance = 0;
    for (int y = rect.top + 3; y < rect.bottom - 3; ++y)
        for (int x = rect.left + 3; x < rect.right - 3; ++x) {
            Vec3 nearPoint, farPoint;
            view.ScreenToRay(ScreenPoint(x, y), nearPoint, farPoint);
            const Vec3 along = farPoint - nearPoint;
            const float length = along.Length();
            if (!(length > 0.0f) || IntersectRayBox(box, nearPoint, along * (1.0f / length), length))
                continue;
            const long dx = std::min(x - rect.left, rect.right - x);
            const long dy = std::min(y - rect.top, rect.bottom - y);
            const long distance = dx * dx + dy * dy;
            if (best.x < 0 || distance < bestDistance) {
                best = ScreenPoint(x, y);
                bestDistance = distance;
            }
        }
    return best;
}

// Whether objects of the class are added by an add tool (a new landscape's own objects are not told).
bool AddedByHand(int classId)
{
    for (const ToolCommands::ButtonRow& row : ToolCommands::ButtonTable())
        if (ToolCommands::IsAddCommand(row.command) && row.objectClass != 0 && row.objectClass == classId)
            return true;
    return false;
}

std::string DescribeState(const MoveRecorder& recorder, const std::vector<WindowTestBlock*>& blocks)
{
    std::ostringstream out;
    Scene* scene = Scene::Get();
    View* view = View::Current();
    Viewport* viewport = view ? view->GetViewport() : nullptr;
    Tool* tool = scene ? scene->GetTool() : nullptr;
    out << "tool " << (tool ? tool->GetClassName() : "none") << "\n";
    out << "captured " << (tool && tool->IsCaptured() ? 1 : 0) << "\n";
    if (viewport) {
        const QPoint origin = viewport->mapToGlobal(QPoint(0, 0));
        const ScreenRect client = view->GetClientRect();
        out << "view " << origin.x() << " " << origin.y() << " " << client.Width() << " " << client.Height() << "\n";
        out << "cursor " << ViewCursorId(*viewport) << "\n";
        out << "viewkeys " << (QGuiApplication::focusWindow() == viewport ? 1 : 0) << "\n";
        const Camera& camera = view->GetCurrentCamera();
        out << "viewmode " << view->GetViewMode() << "\n";
        out << "camera " << camera.Eye.x << " " << camera.Eye.y << " " << camera.Eye.z << " " << camera.At.x << " "
            << camera.At.y << " " << camera.At.z << "\n";
    }
    out << "move " << recorder.x << " " << recorder.y << " " << recorder.moves << "\n";
    out << "selection";
    for (WindowTestBlock* block : blocks)
        if (block->IsSelected())
            out << " " << block->name;
    out << "\n";
    for (WindowTestBlock* block : blocks) {
        ScreenRect rect;
        if (block->GetScreenRect(rect))
            out << "block " << block->name << " " << rect.left << " " << rect.top << " " << rect.right << " "
                << rect.bottom << "\n";
    }
    if (tool && tool->IsKindOf(ClassIds::SelectTool)) {
        const RubberBand& band = static_cast<SelectTool*>(tool)->GetRubberBand();
        if (band.IsShown()) {
            const ScreenRect& rect = band.GetRect();
            out << "band " << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom << "\n";
        }
    }
    const UndoStack& undo = App::Get().GetUndoStack();
    out << "undo " << undo.GetPosition() << " " << undo.GetUndoName().value_or("-") << "\n";
    const AppWin* frame = AppWin::Get();
    out << "menu " << (frame && frame->GetContextMenu() && frame->GetContextMenu()->isVisible() ? 1 : 0) << "\n";
    // The objects of the classes the add tools make, with the class, selected or not, and the screen rectangle.
    if (scene) {
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i) {
            Object* object = list.GetUpdateObject(i);
            if (!AddedByHand(object->GetClassId()))
                continue;
            ScreenRect rect;
            if (!object->GetScreenRect(rect))
                rect = ScreenRect();
            out << "object " << object->GetClassName() << " " << (object->IsSelected() ? 1 : 0) << " " << rect.left
                << " " << rect.top << " " << rect.right << " " << rect.bottom;
            if (object->IsKindOf(ClassIds::Accessory) && object->IsSelected() && view) {
                const ScreenPoint beyond = BeyondBox(*view, *object, rect);
                out << " " << beyond.x << " " << beyond.y;
            }
            out << "\n";
        }
    }
    // The scene's compass: its screen rectangle and its place in the settings.
    if (Object* compass = scene ? scene->GetCompass() : nullptr) {
        ScreenRect rect;
        if (compass->GetScreenRect(rect)) {
            const Vec3 at = compass->GetPosition();
            out << "compass " << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom << " " << at.x
                << " " << at.z << "\n";
        }
    }
    // The side panel: its class and mode (1: an add tool's defaults), the first selected accessory's width (or house's
    // roof pitch), and the screen places of the panel's width slider (a house's roof pitch has the same id) with its
    // thumb's x and of the section that holds it, and the width the panel shows.
    if (auto* panel = dynamic_cast<PropDlg*>(SceneShell::Get().GetPanel())) {
        const ClassDescriptor* row = ClassRegistry::Get().FindById(panel->GetClassId());
        out << "panel " << (row ? row->GetClassName() : "-") << " " << (panel->IsDefaultPropsMode() ? 1 : 0) << "\n";
        auto place = [&out](const char* key, const QWidget* widget, int extra) {
            if (!widget || !widget->isVisible())
                return;
            const QPoint at = widget->mapToGlobal(QPoint(0, 0));
            out << key << " " << at.x() << " " << at.y() << " " << widget->width() << " " << widget->height() << " "
                << extra << "\n";
        };
        if (const PropList* list = panel->GetPropList()) {
            out << "panelwidth " << list->GetFloat(Accessory::kPropWidth, -1.0f) << "\n";
            // A lot boundary's panel shows its area and acres.
            if (row && std::string(row->GetClassName()) == "LotBoundary")
                out << "panelacres " << list->GetString(LotBoundary::kPropAcres, "-") << "\npanelarea "
                    << list->GetString(LotBoundary::kPropArea, "-") << "\n";
        }
        // A plant's panel shows its starting age on a slider of its own, in its information section; a hedge's
        // the slider of its height.
        const bool plant = row && std::string(row->GetClassName()) == "Plant";
        const bool hedge = row && std::string(row->GetClassName()) == "Hedge";
        const bool deck = row && std::string(row->GetClassName()) == "Deck";
        const bool head = row && std::string(row->GetClassName()) == "SprinklerHead";
        if (UIElement* section = panel->FindGroup(plant ? Plant::kPropInfoHeading : Accessory::kPropAdvanced))
            place("section", section->GetWnd(), 0);
        // The controls carry no meta-object of their own, so findChild<Slider*> would take the group's label for
        // the slider: the children are told apart by their C++ type.
        const int sliderId = plant   ? Plant::kPropAge
                             : hedge ? Hedge::kPropHeight
                             : deck  ? Deck::kPropElevation
                             : head  ? SprinklerHead::kPropAngleValue
                                     : Accessory::kPropWidth;
        if (UIElement* group = panel->FindGroup(sliderId))
            for (QWidget* child : group->GetWnd()->findChildren<QWidget*>())
                if (const auto* slider = dynamic_cast<const Slider*>(child)) {
                    place("slider", slider, Slider::kTrackLeft + slider->ThumbOffset(slider->GetPos()));
                    break;
                }
        // A fence's panel: its style's picture.
        if (row && std::string(row->GetClassName()) == "Fence")
            if (auto* group = dynamic_cast<UIPictureGroup*>(panel->FindGroup(Fence::kPropStyle)))
                place("stylerow", group->GetThumbnail(), 0);
        // A label's panel: the text row.
        if (row && std::string(row->GetClassName()) == "Text")
            if (UIElement* group = panel->FindGroup(Text::kPropText))
                place("textrow", group->GetWnd(), 0);
    }
    // The text dialog while it is open: its OK button (the first of its buttons). Only once the dialog is exposed:
    // the window manager places a new window as it maps it, so before that Qt's own first guess of where the button
    // is may be far from where it will be.
    const auto placed = [](const QWidget* window) {
        return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
    };
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<TextDlg*>(widget); dialog && placed(dialog)) {
            for (QWidget* child : dialog->findChildren<QWidget*>())
                if (auto* button = dynamic_cast<::Button*>(child); button && button->isVisible()) {
                    const QPoint at = button->mapToGlobal(QPoint(0, 0));
                    out << "textok " << at.x() << " " << at.y() << " " << button->width() << " " << button->height()
                        << "\n";
                    break;
                }
            break;
        }
    // The catalogue's chooser while it is open: the items its grid shows (the file names' spaces as underscores) and
    // its OK button.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* chooser = dynamic_cast<ArtBrowser*>(widget); chooser && placed(chooser)) {
            const ArtThumbnails* grid = chooser->GetThumbnails();
            const ArtThumbnails::Metrics metrics = grid->GetGridMetrics();
            const int first = grid->GetScrollPosition() * metrics.columns;
            const int shown =
                std::min(static_cast<int>(grid->GetPaths().size()) - first, metrics.columns * metrics.visibleRows);
            for (int i = 0; i < shown; ++i) {
                std::string name = grid->GetPaths()[static_cast<size_t>(first + i)];
                name = name.substr(name.find_last_of("\\/") + 1);
                std::replace(name.begin(), name.end(), ' ', '_');
                const QPoint at = grid->mapToGlobal(
                    QPoint((i % metrics.columns) * grid->CellWidth(), (i / metrics.columns) * grid->CellHeight()));
                out << "artitem " << name << " " << at.x() << " " << at.y() << " " << grid->CellWidth() << " "
                    << grid->CellHeight() << "\n";
            }
            if (const QWidget* ok = chooser->GetOkButton()) {
                const QPoint at = ok->mapToGlobal(QPoint(0, 0));
                out << "artok " << at.x() << " " << at.y() << " " << ok->width() << " " << ok->height() << "\n";
            }
            break;
        }
    // The first fence's style (its spaces as underscores) and the screen rectangle of its bounds with the posts'
    // height (the view's client pixels; its own rectangle is its line on the ground).
    if (scene) {
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* fence = dynamic_cast<Fence*>(list.GetUpdateObject(i))) {
                std::string style = fence->GetStyle().empty() ? "-" : fence->GetStyle();
                std::replace(style.begin(), style.end(), ' ', '_');
                out << "fencestyle " << style << "\n";
                if (view) {
                    const Box box = fence->GetBounds();
                    ScreenRect seen(1 << 20, 1 << 20, -(1 << 20), -(1 << 20));
                    for (int corner = 0; corner < 8; ++corner) {
                        const ScreenPoint at = view->ProjectToScreen(Vec3((corner & 1) ? box.max.x : box.min.x,
                                                                          (corner & 2) ? box.max.y : box.min.y,
                                                                          (corner & 4) ? box.max.z : box.min.z));
                        seen.left = std::min(seen.left, at.x);
                        seen.top = std::min(seen.top, at.y);
                        seen.right = std::max(seen.right, at.x + 1);
                        seen.bottom = std::max(seen.bottom, at.y + 1);
                    }
                    out << "fencebox " << seen.left << " " << seen.top << " " << seen.right << " " << seen.bottom
                        << "\n";
                }
                break;
            }
    }
    // The first label's text, its line feeds as '|' ("-" when empty).
    if (scene) {
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* label = dynamic_cast<Text*>(list.GetUpdateObject(i))) {
                std::string shown = label->GetText().empty() ? "-" : label->GetText();
                std::replace(shown.begin(), shown.end(), '\n', '|');
                std::replace(shown.begin(), shown.end(), ' ', '_');
                out << "labeltext " << shown << "\n";
                break;
            }
    }
    // The board height of the first deck, the height of the first stairs' origin and of the first accessory's.
    if (scene) {
        const SceneObjectList& list = scene->GetObjects();
        bool deck = false, stairs = false, accessory = false;
        for (int i = 0; i < list.GetCount(); ++i) {
            Object* object = list.GetUpdateObject(i);
            if (auto* d = dynamic_cast<Deck*>(object); d && !deck) {
                out << "decktop " << d->GetTopHeight() << "\n";
                deck = true;
            } else if (auto* f = dynamic_cast<DeckStairs*>(object); f && !stairs) {
                out << "stairsy " << f->GetTransform()._42 << "\n";
                stairs = true;
            } else if (object->GetClassId() == ClassIds::Accessory && !accessory) {
                out << "accessoryy " << object->GetTransform()._42 << "\n";
                accessory = true;
            }
        }
    }
    if (scene) {
        std::vector<Object*> selection;
        scene->GetSelection(selection, true);
        for (Object* object : selection)
            if (auto* sprinkler = dynamic_cast<SprinklerHead*>(object)) {
                out << "headangle " << sprinkler->GetAngleValue() << "\n";
                break;
            } else if (auto* hedge = dynamic_cast<Hedge*>(object)) {
                out << "hedgeheight " << hedge->GetShape()->GetChannelValue(1) << "\n";
                break;
            } else if (auto* house = dynamic_cast<Building*>(object)) {
                out << "roofpitch " << house->GetRoofPitch() << "\n";
                break;
            } else if (auto* accessory = dynamic_cast<Accessory*>(object)) {
                out << "width " << accessory->GetSizeValue().x << "\n";
                if (auto* plant = dynamic_cast<Plant*>(object))
                    out << "plantage " << plant->GetStartingAge() << "\n";
                break;
            }
    }
    // The first sprinkler line's curve as it lies on the ground: its points in order.
    if (scene) {
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* line = dynamic_cast<SprinklerLine*>(list.GetUpdateObject(i))) {
                const Vec3List& curve = line->GetShape()->GetCurve().points;
                out << "linecurve";
                for (int k = 0; k < curve.Size(); ++k)
                    out << " " << curve[k].x << " " << curve[k].y << " " << curve[k].z;
                out << "\n";
                break;
            }
    }
    // The first jumping jet's arc as last built: each point on the screen (the view's client pixels) with its height
    // over the jet's root; and where the lot's place for a jet lies on the screen.
    if (scene && view) {
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* jet = dynamic_cast<JumpingJet*>(list.GetUpdateObject(i))) {
                const Vec3List& arc = jet->GetArc();
                out << "jetarc";
                for (int k = 0; k < arc.Size(); ++k) {
                    const ScreenPoint at = view->ProjectToScreen(arc[k]);
                    out << " " << at.x << " " << at.y << " " << std::lround(arc[k].y - jet->GetPosition().y);
                }
                out << "\n";
                break;
            }
        if (std::getenv("BRELLOW_TEST_LOT")) {
            const ScreenPoint at = view->ProjectToScreen(kLotPlace);
            out << "lotplace " << at.x << " " << at.y << "\n";
        }
    }
    // The project material list while it is open: its place on the screen and each item's row, with the quantity as
    // its cell shows it ("matitem" category name quantity unit-kind shown, spaces as '_').
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<MatListDlg*>(widget); dialog && dialog->isVisible()) {
            const QPoint at = dialog->mapToGlobal(QPoint(0, 0));
            out << "matlist " << at.x() << " " << at.y() << " " << dialog->width() << " " << dialog->height() << "\n";
            auto word = [](std::string text) {
                std::replace(text.begin(), text.end(), ' ', '_');
                return text.empty() ? std::string("-") : text;
            };
            for (const PriceCategory& category : dialog->MaterialList().GetCategories())
                for (const PriceItem& entry : category.items)
                    out << "matitem " << word(category.name) << " " << word(entry.name) << " " << entry.quantity << " "
                        << entry.unitKind << " "
                        << word(FormatAreaOrVolume(static_cast<UnitKind>(entry.unitKind), entry.quantity)) << "\n";
            break;
        }
    // The items of the menu bar and of every open menu, with their screen rectangles: "item" title x y w h
    // enabled (the title's spaces as underscores, its ampersands left out).
    auto item = [&out](const QAction* action, const QRect& local, const QWidget* owner) {
        if (action->isSeparator() || action->text().isEmpty() || local.isEmpty())
            return;
        std::string title = action->text().toStdString();
        std::erase(title, '&');
        title = title.substr(0, title.find('\t'));
        std::replace(title.begin(), title.end(), ' ', '_');
        const QPoint at = owner->mapToGlobal(local.topLeft());
        out << "item " << title << " " << at.x() << " " << at.y() << " " << local.width() << " " << local.height()
            << " " << (action->isEnabled() ? 1 : 0) << "\n";
    };
    if (frame && std::getenv("BRELLOW_TEST_OBJECTS")) {
        const QMenuBar* bar = const_cast<AppWin*>(frame)->menuBar();
        for (QAction* action : bar->actions())
            item(action, bar->actionGeometry(action), bar);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
                for (QAction* action : menu->actions())
                    item(action, menu->actionGeometry(action), menu);
    }
    return out.str();
}

// Writes the state when it changed: a temporary file renamed over the old one, so the test never reads half.
void WriteState(const std::string& state, std::string& written)
{
    if (state == written)
        return;
    {
        std::ofstream out("toolstate.txt.new", std::ios::trunc);
        out << state << "end\n";
        if (!out)
            return;
    }
    if (std::rename("toolstate.txt.new", "toolstate.txt") == 0)
        written = state;
}

// The libraries the program puts together (the objects and the panels when the test asks for them), the test blocks,
// and the landscape of the blocks once the program has started, its state written whenever it changes.
class ProgramParts : public AppEntryParts
{
public:
    void InstallClasses() override
    {
        if (std::getenv("BRELLOW_TEST_OBJECTS")) {
            InstallObjectClasses();
            InstallPanels();
            // The chooser behind the panels' style pictures, and the Tools menu's project material list.
            InstallCatalogClasses();
        }
        InstallToolClasses();
    }
    void RegisterClasses() override { WindowTestBlock::Register(); }
    int Run(App& app) override
    {
        // The landscape: the blocks, and the top-down camera over them.
        std::vector<ObjectHandle> blocks;
        if (Scene* scene = Scene::Get()) {
            for (const BlockPlace& place : kBlocks) {
                auto* block = static_cast<WindowTestBlock*>(ObjectTable::Get().CreateObject(WindowTestBlock::classId));
                if (!block)
                    continue;
                block->name = place.name;
                block->position = place.position;
                block->extent = Vec3(kBlockHalf, kBlockHalf, kBlockHalf);
                scene->AddObject(block, true);
                blocks.push_back(block->handle);
            }
        }
        // The landscape's compass, when asked for, small and beside the blocks (above them in the top-down view).
        if (Scene* scene = Scene::Get(); scene && std::getenv("BRELLOW_TEST_COMPASS")) {
            if (Settings* settings = Settings::Get()) {
                settings->compassPos = Vec3(3000.0f, 0.0f, 3200.0f);
                settings->compassSize = 120.0f;
            }
            if (CompassAccess* compass = CompassAccess::Of(scene->GetCompass()))
                compass->Rebuild();
        }
        const bool bridge = std::getenv("BRELLOW_TEST_BRIDGE") && std::getenv("BRELLOW_TEST_OBJECTS");
        if (Scene* scene = Scene::Get(); scene && bridge) {
            for (int i = 0; i <= kPlacedModels; ++i) {
                auto* model = static_cast<Accessory*>(ObjectTable::Get().CreateObject(ClassIds::Accessory));
                if (!model)
                    continue;
                const Vec3 at = i == 0 ? kBridgeAt
                                       : Vec3(1500.0f + 60.0f * static_cast<float>(i % 8), 0.0f,
                                              1500.0f + 60.0f * static_cast<float>(i / 8));
                model->Init(i == 0 ? "data\\accessory\\bridge1.ism" : "data\\accessory\\birdbath1.ism", at, Vec3(),
                            Vec3(), 0.0f, false, true);
                scene->AddObject(model, true);
            }
        }
        if (View* view = View::Current()) {
            if (bridge)
                view->SetViewpoint(View::kPerspective, kObliqueEye, kBridgeAt);
            else if (std::getenv("BRELLOW_TEST_LOT")) {
                view->SetViewpoint(View::kPerspective, kLotEye, kLotAt);
                view->SetViewpoint(View::kTopDown, kTarget + Vec3(0.0f, kEyeHeight, 0.0f), kTarget);
            } else {
                view->SetViewpoint(View::kPerspective, kWorkEye, kWorkPlace);
                view->SetViewpoint(View::kTopDown, kTarget + Vec3(0.0f, kEyeHeight, 0.0f), kTarget);
            }
        }

        // A command the test makes current by its id, as commands without a menu entry or a button are reached.
        if (const char* command = std::getenv("BRELLOW_TEST_COMMAND"))
            QTimer::singleShot(0, [id = std::atoi(command)] {
                if (AppWin* frame = AppWin::Get())
                    frame->OnCommand(id);
            });

        MoveRecorder recorder;
        QCoreApplication::instance()->installEventFilter(&recorder);
        std::string written;
        QTimer stateTimer;
        QObject::connect(&stateTimer, &QTimer::timeout, [&] {
            // The test's landscape is never saved: closing the frame asks nothing.
            if (Scene* scene = Scene::Get())
                scene->SetModifiedFlag(false);
            WriteState(DescribeState(recorder, Resolve(blocks)), written);
        });
        stateTimer.start(10);

        const int exitCode = app.Run();
        stateTimer.stop();
        QCoreApplication::instance()->removeEventFilter(&recorder);
        return exitCode;
    }
};

} // namespace

int main(int argc, char** argv)
{
    return RunAppEntry(argc, argv, Process::FormatBuildStamp(__DATE__, __TIME__),
                       [] { return std::make_unique<ProgramParts>(); });
}
