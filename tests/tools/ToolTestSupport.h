#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "app/document/tools/Tool.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/PropertyPanel.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/TestClass.h"

// What the tools' tests stand in for: a view seen from straight above where one pixel is one unit (the client
// point (x, y) looks down on the world point (x, ·, y)), recording every motion and request; a shell recording
// the cursors; and objects recording the transforms they are given. None of it is ever in the program.

// One call the tools made of the view.
struct ViewCall
{
    std::string name;
    ScreenPoint current;
    ScreenPoint start;
    // Eye (and target) handed in, or the key motion's direction (1 up, 0 down), or the edge-scroll force.
    Vec3 eye;
    Vec3 target;
    bool flag = false;

    bool operator==(const ViewCall& other) const
    {
        return name == other.name && current == other.current && start == other.start;
    }
};
std::ostream& operator<<(std::ostream& out, const ViewCall& call);

class RecordingToolHost : public ToolHost
{
public:
    void Pan(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye, const Vec3& savedAt) override;
    void Orbit(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye) override;
    void Zoom(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye) override;
    void KeyboardMove(bool up) override;
    bool EdgeScroll(const ScreenPoint& point, bool force) override;
    bool GetCamera(Vec3& eye, Vec3& target) override;
    bool IsTopDown() override { return topDown; }
    bool CanOrbit() override { return !topDown && !backPicture; }
    ScreenRect GetViewportRect() override { return ScreenRect(0, 0, width, height); }
    // Straight down through (x, ·, y); rows above skyBelowRow look at the sky (a ray along y = 10000 that meets no
    // horizontal plane but its own).
    bool ScreenToRay(const ScreenPoint& point, Vec3& nearPoint, Vec3& farPoint) override;
    bool ProjectToScreen(const Vec3& world, ScreenPoint& out) override;
    // x and z to the nearest multiple of the grid size where that is within 20 units (pixels), as the view does.
    void SnapToGrid(Vec3& out, const Vec3& point) override;
    bool ScreenToPlane(const ScreenPoint& cursor, const Vec3& pickPoint, Vec3& anchor, Plane& plane, bool first,
                       Vec3& displacement) override;
    // The ground straight under the client point, moved by the scrolled offset: (x + scrolled.x, groundHeight,
    // y + scrolled.y), or the top of a walkable object of the scene standing there when the mode takes those;
    // columns from offGroundFromX on and rows above skyAboveRow see no ground. Records each mode.
    bool PickPoint(const ScreenPoint& point, Vec3& out, uint32_t mode) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool GetCursorPos(ScreenPoint& point) override;
    // A point past the right edge comes back by the width.
    ScreenPoint WrapCursor(ScreenPoint& point) override;
    bool IsShiftDown() override { return shift; }
    bool IsCtrlDown() override { return ctrl; }
    bool IsButtonDown(int button) override { return (buttons & button) != 0; }
    void ShowContextMenu(const ScreenPoint& point) override { contextMenus.push_back(point); }

    // The motions only (Pan, Orbit, Zoom, KeyboardMove, EdgeScroll), in order.
    std::vector<ViewCall> calls;
    bool topDown = false;
    bool backPicture = false;
    bool shift = false;
    bool ctrl = false;
    int buttons = 0;
    int width = 800;
    int height = 600;
    int skyAboveRow = -1000000;
    bool edgeScrollMoves = false;
    bool wraps = false;
    bool captureHeld = false;
    int captures = 0;
    int releases = 0;
    ScreenPoint cursor;
    Vec3 eye{100.0f, 200.0f, 300.0f};
    Vec3 target{10.0f, 0.0f, 30.0f};
    std::vector<ScreenPoint> contextMenus;
    float groundHeight = 0.0f;
    int offGroundFromX = 1000000;
    // What a moving edge scroll adds to the picked ground (world units).
    ScreenPoint scrollStep{0, 0};
    ScreenPoint scrolled{0, 0};
    std::vector<uint32_t> pickModes;
};

// Records the cursors the tools set, the viewport's redraws and the side panels installed.
class CursorShell : public SceneShell
{
public:
    void SetViewCursor(int cursorIndex) override { cursors.push_back(cursorIndex); }
    void MarkViewportDirty() override { ++dirtyMarks; }
    PropertyPanel* GetPanel() override { return panel.get(); }
    void SetPanel(std::unique_ptr<PropertyPanel> newPanel) override
    {
        panel = std::move(newPanel);
        ++panelsSet;
    }
    int Last() const { return cursors.empty() ? -1 : cursors.back(); }

    std::vector<int> cursors;
    int dirtyMarks = 0;
    std::unique_ptr<PropertyPanel> panel;
    int panelsSet = 0;
};

// A scene object standing on the ground around its position: a box of half-size extent, picked by its box, with a
// screen rectangle from the top-down view (its box's x and z). It records the transforms and edits it is given and
// follows them the way the base class does (its position moves, turns and scales about the pivot). Its control
// points are world points picked within 3 units of the ray, its segments within 3 units, and a point can be
// inserted where the ray meets a segment.
class ToolTestObject : public Object
{
public:
    explicit ToolTestObject(const ObjectHandle& handle);

    TEST_CLASS(ToolTestObject, Object);

    void Draw(DrawContext& context) override;
    void HitTest(RayQuery& query) override;
    bool IsPickBoundedByBox() const override { return true; }
    bool GetScreenRect(ScreenRect& rect) override;
    const Box& GetBounds() override;
    Matrix GetTransform() override { return transform; }
    void SetTransform(const Matrix& matrix) override { transform = matrix; }
    Vec3 GetPosition() override { return position; }
    Vec3 GetSize() override { return size; }
    float GetAngle() override { return angle; }
    void Move(const Matrix& start, const Vec3& base, const Vec3& displacement) override;
    void Rotate(const Matrix& start, const Vec3& centre, const Vec3& base, float baseAngle, float delta) override;
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& base, const Vec3& factors,
               const Vec3& extraFactors) override;
    void BeginEdit(int kind) override;
    void EndEdit() override;

    void HitTestPoints(RayQuery& query) override;
    void HitTestSegments(RayQuery& query) override;
    void HitTestOutline(RayQuery& query) override;
    int GetNumPoints() override { return static_cast<int>(points.size()); }
    int GetMinPoints() override { return 2; }
    Vec3 GetPoint(int index) override;
    bool SetPoint(int index, const Vec3& point, bool notify) override;
    int InsertPointAt(RayQuery& query, int mode) override;
    bool DeletePoint(int index, bool notify) override;
    bool IsPointSelected(int index) override;
    void SetPointSelected(int index, bool select) override;
    void ClearPointSelection() override;
    bool GetPointScreenRect(int index, ScreenRect& rect) override;
    void OnShapeChanged() override { ++shapeChanges; }
    bool PointsMoveInPlane() override { return movesInPlane; }
    bool PointsMoveVertically() override { return movesVertically; }

    // Where the object stands, and its box half-size around it.
    void PlaceAt(const Vec3& at, float half = 10.0f);

    std::string name;
    Vec3 position;
    Vec3 extent{10.0f, 10.0f, 10.0f};
    Vec3 size{1.0f, 1.0f, 1.0f};
    float angle = 0.0f;
    Matrix transform;
    // The centre of the last turn or scaling.
    Vec3 lastCentre;
    int editDepth = 0;
    int shapeChanges = 0;
    std::vector<std::string> calls;
    std::vector<Vec3> points;
    std::vector<bool> selectedPoints;
    bool movesInPlane = true;
    bool movesVertically = false;

private:
    Box box;
};

// A fresh application with the scene, the settings (snapping off, highlighting on), the recording view host and
// shell installed, and the tool classes in their rows: the scene starts with the Move tool.
class ToolFixture : public testing::Test
{
protected:
    static void SetUpTestSuite() { ToolTestObject::Register(); }
    void SetUp() override;
    void TearDown() override;

    // An object in the scene standing at (x, y, z).
    ToolTestObject* Add(const std::string& name, const Vec3& at, float half = 10.0f);
    // Makes the tool of the class current and answers it.
    template <class T>
    T* Use(int classId)
    {
        Tool* tool = scene->SetTool(classId);
        EXPECT_NE(tool, nullptr);
        return static_cast<T*>(tool);
    }
    std::vector<Object*> Selection();
    // Press, moves and release of the left button at client points.
    void Click(const ScreenPoint& at);
    void Drag(const ScreenPoint& from, const ScreenPoint& to, int steps = 4);
    int UndoCount() { return app.GetUndoStack().GetCount(); }

    App& app = App::Get();
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    RecordingToolHost host;
    ScopedInstall<ToolHost> hostInstall;
    CursorShell shell;
    ScopedInstall<SceneShell> shellInstall;
    Scene* scene = nullptr;
};
