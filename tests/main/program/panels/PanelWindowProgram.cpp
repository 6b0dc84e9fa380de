// The program as its entry puts it together (the shell, the objects, the tools, the catalogue and the panels) with a
// landscape of one object of every class that has a panel of its own, and a group of two rocks, laid out on a grid
// and seen from straight above. It tells its state in the file "panelstate.txt" of its working folder, written again
// whenever it changes, so that the test driving it with xdotool waits on what it did rather than on time: the
// current tool, the view's place on the screen, whether the scene edits control points, every object with its class,
// whether it is selected and a point of the view where a click picks it alone, the side panel (its class, mode, help
// topic and title) with the state and the screen place of each of its groups, the undo stack's next step, and the
// titles of the program's visible windows.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "app/base/App.h"
#include "app/base/UndoStack.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/ToolHost.h"
#include "app/document/objects/Group.h"
#include "app/document/objects/Object.h"
#include "app/document/tools/Tool.h"
#include "app/shell/AppEntry.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "catalog/CatalogClasses.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/ObjectClasses.h"
#include "objects/plants/Plant.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "objects/plants/models/Light.h"
#include "objects/plants/models/Picture.h"
#include "objects/plants/models/Rock.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"
#include "objects/terrain/ground/Overlay.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/ground/Region.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/water/Stream.h"
#include "platform/process/Process.h"
#include "tools/ToolClasses.h"
#include "tools/base/ToolPicking.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/PanelGroups.h"
#include "ui/panels/PropDlg.h"
#include "ui/panels/ValueGroups.h"

namespace {

// The top-down camera over the grid of objects.
const Vec3 kTarget(3000.0f, 0.0f, 3000.0f);
constexpr float kEyeHeight = 1800.0f;
// The grid: five columns, four rows, each cell this wide; an object fills about half its cell.
constexpr int kColumns = 5;
constexpr float kCell = 300.0f;
constexpr float kSide = 150.0f;
// The ids of the groups the state tells (the panels' lists number their groups from 1).
constexpr int kLastGroupId = 20;

Vec3List Square(const Vec3& at)
{
    const float h = kSide / 2.0f;
    return Vec3List{at + Vec3(-h, 0, -h), at + Vec3(-h, 0, h), at + Vec3(h, 0, h), at + Vec3(h, 0, -h)};
}

Vec3List Line(const Vec3& at)
{
    const float h = kSide / 2.0f;
    return Vec3List{at + Vec3(-h, 0, -h / 2), at + Vec3(-h / 3, 0, h / 2), at + Vec3(h / 3, 0, -h / 2),
                    at + Vec3(h, 0, h / 2)};
}

std::vector<float> Values(size_t n, float value)
{
    return std::vector<float>(n, value);
}

template <class T>
T* Make(int classId, const std::function<void(T&)>& init)
{
    auto* object = static_cast<T*>(ObjectTable::Get().CreateObject(classId));
    if (object)
        init(*object);
    return object;
}

// One object of the class at the place, made as its add tool makes it; null for a class without a maker here.
Object* MakeAt(int classId, const Vec3& at)
{
    const Vec3List square = Square(at);
    const Vec3List line = Line(at);
    if (classId == ClassIds::Region)
        return Make<Region>(classId, [&](Region& o) { o.Init(square, Values(4, 1.0f), 36.0f); });
    if (classId == ClassIds::Path)
        return Make<Path>(classId, [&](Path& o) { o.Init(line, Values(4, 0.0f), Values(4, 36.0f), 36.0f); });
    if (classId == ClassIds::Pond)
        return Make<Pond>(classId,
                          [&](Pond& o) { o.Init(square, Values(4, 1.0f), 24.0f, 12.0f, false, "", true, 36.0f); });
    if (classId == ClassIds::Stream)
        return Make<Stream>(classId, [&](Stream& o) { o.Init(line, Values(4, 0.0f), Values(4, 36.0f)); });
    if (classId == ClassIds::Edging)
        return Make<Edging>(
            classId, [&](Edging& o) { o.Init(square, Values(4, 1.0f), true, Values(4, 16.0f), Values(4, 6.0f)); });
    if (classId == ClassIds::RetWall)
        return Make<RetWall>(classId, [&](RetWall& o) {
            o.Init(line, Values(4, 1.0f), false, Values(4, 16.0f), Values(4, 24.0f), 0.0f, false, false, false, true,
                   false);
        });
    if (classId == ClassIds::RockBorder)
        return Make<RockBorder>(classId,
                                [&](RockBorder& o) { o.Init(square, Values(4, 1.0f), 24.0f, false, true, ""); });
    if (classId == ClassIds::AreaGrader)
        return Make<AreaGrader>(classId,
                                [&](AreaGrader& o) { o.Init(square, Values(4, 1.0f), 100.0f, 12.0f, 50.0f, false); });
    if (classId == ClassIds::PathGrader)
        return Make<PathGrader>(
            classId, [&](PathGrader& o) { o.Init(line, Values(4, 0.0f), Values(4, 36.0f), Values(4, 6.0f)); });
    if (classId == ClassIds::Slope)
        return Make<Slope>(classId,
                           [&](Slope& o) { o.Init(at + Vec3(-kSide / 2, 0, 0), at + Vec3(kSide / 2, 0, 0), 24.0f); });
    if (classId == ClassIds::HeightGrid)
        return Make<HeightGrid>(
            classId, [&](HeightGrid& o) { o.Init(at + Vec3(-kSide / 2, 0, -kSide / 2), kSide, kSide, 4, 4, 0.0f); });
    if (classId == ClassIds::HeightMap)
        return Make<HeightMap>(
            classId, [&](HeightMap& o) { o.Init("data\\heightmap\\ridge.bmp", at, kSide, kSide, 24.0f, 0.0f); });
    if (classId == ClassIds::Overlay)
        return Make<Overlay>(
            classId, [&](Overlay& o) { o.Init(Overlay::kDefaultTexture, at, kSide, kSide, true, true, true, 0.0f); });
    if (classId == ClassIds::Picture)
        return Make<Picture>(classId, [&](Picture& o) {
            o.Init("data\\picture\\shrub1.tga", at, 120.0f, 120.0f, 0.0f, 0.0f, true, false, 0.0f);
        });
    if (classId == ClassIds::Plant)
        return Make<Plant>(classId, [&](Plant& o) { o.Init("data\\tree\\Red Maple.ism", at, 0.0f); });
    if (classId == ClassIds::Rock)
        return Make<Rock>(classId, [&](Rock& o) { o.Init("data\\rock\\model\\rock2.ism", at, 0.0f, ""); });
    if (classId == ClassIds::Light)
        return Make<Light>(classId, [&](Light& o) { o.Init("data\\light\\Garden Light1.ism", at, 0.0f, 0xFFFFFFFFu); });
    if (classId == ClassIds::Accessory || classId == ClassIds::Column) {
        const std::string model =
            classId == ClassIds::Column ? "data\\column\\column6.ism" : "data\\accessory\\bench1.ism";
        return Make<Accessory>(classId, [&](Accessory& o) { o.Init(model, at, Vec3(), Vec3(), 0.0f, false, true); });
    }
    return nullptr;
}

// The landscape: a cell of the grid for each class, and in the last one a group of two rocks.
std::vector<ObjectHandle> BuildLandscape(Scene& scene)
{
    const int classes[] = {ClassIds::Region,     ClassIds::Path,    ClassIds::Pond,       ClassIds::Stream,
                           ClassIds::Edging,     ClassIds::RetWall, ClassIds::RockBorder, ClassIds::AreaGrader,
                           ClassIds::PathGrader, ClassIds::Slope,   ClassIds::HeightGrid, ClassIds::HeightMap,
                           ClassIds::Overlay,    ClassIds::Picture, ClassIds::Accessory,  ClassIds::Plant,
                           ClassIds::Rock,       ClassIds::Column,  ClassIds::Light};
    std::vector<ObjectHandle> made;
    int cell = 0;
    const auto place = [&](int index) {
        const float column = static_cast<float>(index % kColumns) - (kColumns - 1) / 2.0f;
        const float row = static_cast<float>(index / kColumns) - 1.5f;
        return kTarget + Vec3(column * kCell, 0.0f, row * kCell);
    };
    for (const int classId : classes) {
        if (Object* object = MakeAt(classId, place(cell++))) {
            scene.AddObject(object, true);
            made.push_back(object->handle);
        }
    }
    const Vec3 at = place(cell);
    Object* a = MakeAt(ClassIds::Rock, at + Vec3(-kSide / 3, 0, 0));
    Object* b = MakeAt(ClassIds::Rock, at + Vec3(kSide / 3, 0, 0));
    auto* group = static_cast<Group*>(ObjectTable::Get().CreateObject(ClassIds::Group));
    if (a && b && group) {
        scene.AddObject(a, true);
        scene.AddObject(b, true);
        group->SetMembers({a, b});
        scene.AddObject(group, true);
        made.push_back(group->handle);
    }
    return made;
}

// A point of the view (client pixels) where a click picks the object alone (or, for a group, one of its members
// alone), nearest the middle of its screen rectangle; false when there is none.
bool FindPickPoint(Object& object, ScreenPoint& out)
{
    ScreenRect rect;
    if (!object.GetScreenRect(rect) || rect.Width() <= 0 || rect.Height() <= 0)
        return false;
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    bool found = false;
    long best = 0;
    const int step = std::max(2, std::min(rect.Width(), rect.Height()) / 12);
    std::vector<PickHit> hits;
    // A group is picked through its members.
    const auto picks = [&object](Object* hit) { return hit == &object || hit->GetParent().Resolve() == &object; };
    for (int y = rect.top; y < rect.bottom; y += step)
        for (int x = rect.left; x < rect.right; x += step) {
            const long distance = static_cast<long>(x - cx) * (x - cx) + static_cast<long>(y - cy) * (y - cy);
            if (found && distance >= best)
                continue;
            PickObjectsAt(ScreenPoint(x, y), nullptr, hits);
            if (hits.size() == 1 && picks(hits.front().object)) {
                out = ScreenPoint(x, y);
                best = distance;
                found = true;
            }
        }
    return found;
}

// The pick points, found again whenever the camera or the view's size changes, and now and then besides: the
// screen rectangles come with the first frames drawn, and the objects settle on the ground after they are added.
class PickPoints
{
public:
    const std::vector<std::pair<bool, ScreenPoint>>& For(const std::vector<Object*>& objects, const std::string& view)
    {
        if (view != key || objects.size() != points.size() || sinceLast.elapsed() > 400) {
            sinceLast.start();
            key = view;
            points.clear();
            for (Object* object : objects) {
                ScreenPoint point;
                const bool found = FindPickPoint(*object, point);
                points.emplace_back(found, point);
            }
        }
        return points;
    }

private:
    std::string key;
    std::vector<std::pair<bool, ScreenPoint>> points;
    QElapsedTimer sinceLast;
};

std::string Underscored(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text.empty() ? "-" : text;
}

std::string DescribeState(const std::vector<ObjectHandle>& handles, PickPoints& picks)
{
    std::ostringstream out;
    Scene* scene = Scene::Get();
    View* view = View::Current();
    Viewport* viewport = view ? view->GetViewport() : nullptr;
    Tool* tool = scene ? scene->GetTool() : nullptr;
    out << "tool " << (tool ? tool->GetClassName() : "none") << "\n";
    std::ostringstream viewKey;
    if (viewport) {
        const QPoint origin = viewport->mapToGlobal(QPoint(0, 0));
        const ScreenRect client = view->GetClientRect();
        out << "view " << origin.x() << " " << origin.y() << " " << client.Width() << " " << client.Height() << "\n";
        out << "viewkeys " << (QGuiApplication::focusWindow() == viewport ? 1 : 0) << "\n";
        const Camera& camera = view->GetCurrentCamera();
        viewKey << client.Width() << " " << client.Height() << " " << camera.Eye.x << " " << camera.Eye.y << " "
                << camera.Eye.z << " " << camera.At.x << " " << camera.At.z;
    }
    out << "editpoints " << (scene && scene->IsSubObjectMode() ? 1 : 0) << "\n";
    // The objects that still resolve, with their pick points once the view has a size.
    std::vector<Object*> objects;
    for (const ObjectHandle& handle : handles) {
        Control* control = handle.Resolve();
        if (control && control->IsSceneObject() && scene && scene->HasObject(static_cast<Object*>(control)))
            objects.push_back(static_cast<Object*>(control));
    }
    if (viewport && !viewKey.str().empty()) {
        const auto& points = picks.For(objects, viewKey.str());
        for (size_t i = 0; i < objects.size(); ++i) {
            out << "object " << objects[i]->GetClassName() << " " << (objects[i]->IsSelected() ? 1 : 0);
            if (points[i].first) {
                out << " " << points[i].second.x << " " << points[i].second.y;
            } else {
                // Why not: its screen rectangle and what a click in its middle picks.
                ScreenRect rect;
                if (objects[i]->GetScreenRect(rect)) {
                    std::vector<PickHit> hits;
                    PickObjectsAt(ScreenPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2), nullptr,
                                  hits);
                    out << " none " << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
                    for (const PickHit& hit : hits)
                        out << " " << hit.object->GetClassName();
                }
            }
            out << "\n";
        }
    }
    if (scene) {
        std::vector<Object*> selection;
        scene->GetSelection(selection, true);
        out << "selected";
        for (Object* object : selection)
            out << " " << object->GetClassName();
        out << "\n";
    }
    // The side panel: class ("-" for none), mode (1: an add tool's defaults), help topic, the title's caption, and
    // every group: id, enabled, the toggle's state (-2 for another kind of group), the section that holds it (0: the
    // panel), and its screen place when shown.
    if (auto* panel = dynamic_cast<PropDlg*>(SceneShell::Get().GetPanel())) {
        const ClassDescriptor* row = ClassRegistry::Get().FindById(panel->GetClassId());
        std::string title;
        for (UIElement* child : panel->GetChildren())
            if (auto* caption = dynamic_cast<UITitleGroup*>(child)) {
                title = caption->GetCaption();
                break;
            }
        out << "panel " << (row ? row->GetClassName() : "-") << " " << (panel->IsDefaultPropsMode() ? 1 : 0) << " "
            << panel->GetHelpContextId() << " " << Underscored(title) << " " << panel->GetChildren().size() << "\n";
        const QWidget* window = dynamic_cast<QWidget*>(panel);
        if (window && window->isVisible()) {
            const QPoint at = window->mapToGlobal(QPoint(0, 0));
            out << "panelrect " << at.x() << " " << at.y() << " " << window->width() << " " << window->height() << "\n";
        }
        for (int id = 1; id <= kLastGroupId; ++id) {
            UIElement* group = panel->FindGroup(id);
            if (!group)
                continue;
            const auto* toggle = dynamic_cast<UIToggleGroup*>(group);
            const UIElement* holder = group->GetParent();
            out << "group " << id << " " << (group->IsEnabled() ? 1 : 0) << " " << (toggle ? toggle->GetState() : -2)
                << " " << (holder && holder != panel ? holder->GetId() : 0);
            const QWidget* widget = group->GetWnd();
            if (widget && widget->isVisible()) {
                const QPoint at = widget->mapToGlobal(QPoint(0, 0));
                out << " " << at.x() << " " << at.y() << " " << widget->width() << " " << widget->height();
            }
            out << "\n";
        }
    }
    const UndoStack& undo = App::Get().GetUndoStack();
    out << "undo " << undo.GetPosition() << " " << Underscored(undo.GetUndoName().value_or("-")) << "\n";
    out << "windows";
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !widget->windowTitle().isEmpty())
            out << " " << Underscored(widget->windowTitle().toStdString());
    out << "\n";
    return out.str();
}

// Writes the state when it changed: a temporary file renamed over the old one, so the test never reads half.
void WriteState(const std::string& state, std::string& written)
{
    if (state == written)
        return;
    {
        std::ofstream out("panelstate.txt.new", std::ios::trunc);
        out << state << "end\n";
        if (!out)
            return;
    }
    if (std::rename("panelstate.txt.new", "panelstate.txt") == 0)
        written = state;
}

class ProgramParts : public AppEntryParts
{
public:
    void InstallClasses() override
    {
        InstallObjectClasses();
        InstallToolClasses();
        InstallCatalogClasses();
        InstallPanels();
    }
    int Run(App& app) override
    {
        std::vector<ObjectHandle> objects;
        if (Scene* scene = Scene::Get())
            objects = BuildLandscape(*scene);
        if (View* view = View::Current())
            view->SetViewpoint(View::kTopDown, kTarget + Vec3(0.0f, kEyeHeight, 0.0f), kTarget);

        PickPoints picks;
        std::string written;
        QTimer stateTimer;
        QObject::connect(&stateTimer, &QTimer::timeout, [&] {
            // The test's landscape is never saved: closing the frame asks nothing.
            if (Scene* scene = Scene::Get())
                scene->SetModifiedFlag(false);
            WriteState(DescribeState(objects, picks), written);
        });
        stateTimer.start(10);

        const int exitCode = app.Run();
        stateTimer.stop();
        return exitCode;
    }
};

} // namespace

int main(int argc, char** argv)
{
    return RunAppEntry(argc, argv, Process::FormatBuildStamp(__DATE__, __TIME__),
                       [] { return std::make_unique<ProgramParts>(); });
}
