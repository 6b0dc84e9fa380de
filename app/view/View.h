#pragma once

#include <array>

#include <QWidget>

#include "app/view/Camera.h"
#include "core/base/Control.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenPoint.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec2.h"
#include "core/math/ViewMatrix.h"

class PropertyStream;
class Viewport;

// The 3D editing view of the main frame: a child window that holds the
// viewport (which renders into it) and the registered control "View", first in
// the application's control list before the scene. It owns the two cameras
// (top-down and perspective), the view and projection matrices of the current
// one, and the conversions between world points, screen points and pick rays.
//
// There is one view; it is the current view (View::Current) from its
// construction until it is destroyed, and the geometric queries of the core
// read the current view's matrices and rectangles through it.
class View : public QWidget, public Control
{
public:
    // View modes.
    static constexpr int kTopDown = 0;
    static constexpr int kPerspective = 1;
    // The program's default field of view (70 degrees) and the top-down
    // camera's stored one (10 degrees), in radians.
    static constexpr float kDefaultFov = 1.2217305f;
    static constexpr float kTopDownFov = 0.17453292f;
    // Depth ranges of the projections, the largest eye distances and the
    // clearance kept between the eye and what it looks at or stands over.
    static constexpr float kOrthoNear = -4800.0f;
    static constexpr float kOrthoFar = 4800.0f;
    static constexpr float kPerspectiveNear = 6.0f;
    static constexpr float kPerspectiveFar = 30000.0f;
    static constexpr float kPerspectiveMaxDistance = 4800.0f;
    static constexpr float kTopDownMaxDistance = 26400.0f;
    static constexpr float kClearance = 12.0f;

    explicit View(const ObjectHandle& handle);
    ~View() override;

    // The current view, or null.
    static View* Current();

    // Creates the window as a visible child of parent at rect, with the
    // viewport (and with it the device) filling it. The viewport's failures are
    // fatal there.
    void Create(QWidget* parent, const QRect& rect);
    // The viewport; null before Create.
    Viewport* GetViewport() const { return viewport; }

    // ---- Control ----

    // Renders the frame through the viewport with the current matrices.
    void Draw(DrawContext& context) override;
    // Lets the viewport check for a lost device.
    void Update() override;
    void RestoreDeviceObjects() override;
    bool IsKindOf(int classId) const override;

    // ---- Cameras and matrices ----

    int GetViewMode() const { return viewMode; }
    bool IsTopDown() const { return viewMode == kTopDown; }
    // Stores the mode, selects the main frame's view tab, recomputes the
    // matrices and refreshes the main frame's command states.
    void SetViewMode(int mode);
    Camera& GetCamera(int mode) { return cameras[static_cast<size_t>(mode == kTopDown ? 0 : 1)]; }
    const Camera& GetCamera(int mode) const { return cameras[static_cast<size_t>(mode == kTopDown ? 0 : 1)]; }
    Camera& GetCurrentCamera() { return GetCamera(viewMode); }
    // Sets that camera's eye and target, then SetViewMode(mode).
    void SetViewpoint(int mode, const Vec3& eye, const Vec3& at);
    // The current camera's eye or target; the matrices follow when update is set.
    void SetEye(const Vec3& eye, bool update);
    void SetTarget(const Vec3& at, bool update);
    // Both cameras for a land of landSize.x by landSize.y (world x by z): the
    // top-down camera over the middle as high as half the depth, the
    // perspective camera at the front edge looking at the middle; then the
    // top-down mode.
    void ResetViewpoints(const Vec2& landSize);

    // ---- The landscape file's view block ----

    // Reads the "[ViewSettings 0]" block: seeks its first line, then each camera's eye and target and the mode.
    void Load(PropertyStream& stream) override;
    // Writes "[ViewSettings 0]" and "[ViewSettings 1]" with each camera's eye and target, then the view mode.
    void Save(PropertyStream& stream) override;

    // The view and projection matrices of the current camera (the background
    // picture's camera in perspective while the picture is enabled), the
    // sound listener at the eye, and the viewport marked for redrawing. In
    // top-down mode the top-down eye is put straight above its target.
    void UpdateTransforms();
    const ViewMatrix& GetViewMatrix() const { return viewMatrix; }
    const Matrix& GetProjection() const { return projection; }
    float GetFov() const { return fov; }

    // ---- Screen and world ----

    // The client rectangle of the render surface (at least 8 x 8).
    ScreenRect GetClientRect() const;
    // The pixel of a world point, rounded.
    ScreenPoint ProjectToScreen(const Vec3& world) const;
    // The pick ray of a client point: its world points at depth 0 (near) and 1
    // (far). The point is scaled from the client area to the back buffer first.
    void ScreenToRay(const ScreenPoint& point, Vec3& nearPoint, Vec3& farPoint) const;

    // ---- Commands ----

    // The main frame offers every command here first; true when the view took it. The view's own commands
    // (printing, the walkthrough) join here.
    bool OnCommand(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // {0, 0, width, height} of the device's viewport, or the client area
    // without a device.
    ScreenRect DeviceViewport() const;

    Viewport* viewport = nullptr;
    QWidget* container = nullptr;
    std::array<Camera, 2> cameras;
    int viewMode = kPerspective;
    float fov = kDefaultFov;
    ViewMatrix viewMatrix;
    Matrix projection;
};
