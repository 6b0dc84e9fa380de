#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>

#include <QWidget>

#include "app/view/Camera.h"
#include "core/base/Control.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenPoint.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec2.h"
#include "core/math/ViewMatrix.h"
#include "platform/seam/Seam.h"

class FrameViewHost;
class PropertyStream;
class QImage;
class QPrinter;
class Viewport;
struct Plane;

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
    // The pitch range of the perspective camera below the horizon (5 and 80 degrees).
    static constexpr float kMinPitch = 0.08726646f;
    static constexpr float kMaxPitch = 1.3962634f;
    // The land's targets stay within 0 .. 5952 on x and z; a top-down eye no higher than 2400.
    static constexpr float kLandExtent = 5952.0f;
    static constexpr float kTopDownMaxHeight = 2400.0f;
    // Picked points stay within -1488 .. 7440 on x and z.
    static constexpr float kPickMin = -1488.0f;
    static constexpr float kPickMax = 7440.0f;
    // The background picture's zoom range in percent.
    static constexpr float kMinPictureZoom = 50.0f;
    static constexpr float kMaxPictureZoom = 500.0f;
    // Message shown when a screen shot to print cannot be read.
    static constexpr int kBadPictureMessageId = 1102;

    explicit View(const ObjectHandle& ownHandle);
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
    BRELLOW_CLASS(View, Control);
    // The view takes no key, but remembers those held down, so that they can be let go when it loses the focus.
    bool OnKeyDown(int virtualKey) override;
    bool OnKeyUp(int virtualKey) override;
    // The view settings: "[ViewSettings 0]" with the top-down camera's "Eye" and "At", "[ViewSettings 1]" with
    // the perspective camera's, then "ViewSetting" (the mode). Load finds the block, keeps what is missing, puts
    // the top-down target below its eye, applies the mode and keeps both cameras within the land; false when the
    // stream has no block.
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    bool LoadViewSettings(PropertyStream& stream);

    // The block's reading and writing on their own, for the file's readers and the fuzzer: read fills the
    // cameras and the mode (what is missing, not a finite number or beyond 1e7 keeps its value; the top-down target below
    // its eye, up +z; the mode 0 or 1) and answers whether the block was there.
    static bool ReadViewSettings(PropertyStream& stream, std::array<Camera, 2>& cameras, int& mode);
    static void WriteViewSettings(PropertyStream& stream, const std::array<Camera, 2>& cameras, int mode);
    // The target within the land on x and z, the eye moved along with it; in top-down an eye no higher than 2400.
    static void ClampViewpoint(Vec3& eye, Vec3& at, bool topDown);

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
    // The view commands "Top-Down" (2200) and "Perspective" (2201): the new mode's camera takes over where the
    // other looked (without a background picture).
    void SwitchToTopDown();
    void SwitchToPerspective();
    // Orbiting is possible: the perspective view without its background picture.
    bool CanOrbit() const;

    // ---- Navigation ----
    //
    // The drags work from the camera saved when the drag began and the cursor's offset from where it began; a
    // cursor that leaves the viewport comes back at its opposite edge and start moves by the same jump, so the
    // motion goes on smoothly. Each ends with the camera kept within the land and out of the ground.

    // Turns the perspective camera about its target by 0.005 radians per pixel, the pitch within 5 .. 80
    // degrees; nothing in top-down or with the background picture.
    void Orbit(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye);
    // Moves the eye along the line from the target through the saved eye: each pixel down adds distance / 240
    // (top-down) or distance / 500 (perspective), within 12 .. 26400 or 12 .. 4800; zooming in stops 12 in front
    // of an object. With the background picture the picture's zoom changes by 0.35 per pixel (50 .. 500).
    void Zoom(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye);
    // Moves eye and target against the drag (ScreenDeltaToWorld); with the background picture its pan (-1 .. 1).
    void Pan(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye, const Vec3& savedAt);
    // The keyboard's zoom for one frame: 240 units a second. Top-down changes the eye's height (up raises it);
    // perspective lifts (up) or lowers eye and target.
    void KeyboardMove(bool up);
    // Scrolls while the point lies within 50 pixels of the viewport's edge (a quarter of its depth into that
    // zone, at most 80 pixels a step); with the background picture and force, its zoom changes. True when the
    // view moved.
    bool EdgeScroll(const ScreenPoint& point, bool force);
    // Frames the selection (or everything when selectedOnly is false or nothing is selected) in the current
    // camera; with the background picture, its zoom back to 100 and its pan to 0.
    void ZoomCameraToObjects(bool selectedOnly);
    // Both cameras, the other one first.
    void ZoomToObjects(bool selectedOnly);
    // ClampViewpoint in the current mode.
    void ClampCamera(Vec3& eye, Vec3& at) const;
    // Pulls an eye that went into something back 12 in front of it and keeps it 12 above what is below it; a
    // target left behind the eye comes one unit in front of it.
    void KeepAboveGround(Vec3& eye, Vec3& at) const;
    // The navigation keys held down now.
    const std::set<int>& GetHeldKeys() const { return heldKeys; }
    // Lets go of every held key: each goes to the application as released (the tools stop moving the camera).
    void ReleaseHeldKeys();
    // The view lost the focus (a dialog opened, another program became active): the current tool's drag ends as
    // its release would, since the mouse capture has gone with the focus.
    void EndToolDrag();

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
    // The scene's pick under the client point with the query flags; the hit snapped to the grid and kept within
    // -1488 .. 7440. False (out unchanged) on a miss.
    bool PickPoint(const ScreenPoint& point, Vec3& out, uint32_t mode) const;
    // With grid snapping on, x and z each snapped to the grid when that moves the point less than 20 pixels on
    // the screen; else the point.
    void SnapToGrid(Vec3& out, const Vec3& point) const;
    // The ground-plane displacement of a screen drag from `from` to `to`, turned by the camera's heading.
    Vec3 ScreenDeltaToWorld(const ScreenPoint& from, const ScreenPoint& to) const;
    // A drag on a plane: on the first call the plane becomes the horizontal plane through pickPoint (a steeper
    // one facing the camera when the cursor's ray is within 15 degrees of horizontal) and anchor where the ray
    // meets it. Answers where the ray meets the plane minus anchor; zero when it misses.
    Vec3 ScreenToPlane(const ScreenPoint& cursor, const Vec3& pickPoint, Vec3& anchor, Plane& plane, bool first) const;

    // ---- Printing and dropped files ----

    // What runs the print dialog on the printer: true when the user confirmed. Tests install their own.
    using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent)>;
    static void SetPrintDialogRunner(PrintDialogRunner runner);
    // "Print": the view's picture rendered now, on one page after the print dialog over the page setup's printer.
    // Nothing during the walkthrough or without a scene; false when cancelled or when the picture or the printer
    // fails.
    bool Print();
    // "Print Screen Shot": the picture file printed the same way; a file that cannot be read shows message 1102.
    bool PrintScreenShot(const std::string& path);
    // "Print to scale": the print dialog on the printer, then the scale dialog, which stores the scale and prints
    // the plan on tiled pages. Nothing during the walkthrough or without a scene; false when cancelled.
    bool PrintToScale(QPrinter& printer);
    // The picture on the printer's first page: across the printable width, its height by its aspect (corrected
    // by the printer's resolution), from the top left. False when the printer cannot be painted on.
    static bool PrintPicture(QPrinter& printer, const QImage& picture);
    // The current frame rendered into memory at the viewport's size; a null image without a device.
    QImage RenderPicture() const;
    // A file dropped on the view: the first one opens as the landscape, unless the walkthrough runs.
    bool OpenDroppedFiles(const std::vector<std::string>& paths);

    // ---- Commands ----

    // The main frame offers every command here first; true when the view took it. The view's own commands
    // (printing, the walkthrough) join here.
    bool OnCommand(int id);
    static constexpr int kPrintCommand = 57607;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The viewport's focus loss lets go of the held keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // {0, 0, width, height} of the device's viewport, or the client area
    // without a device.
    ScreenRect DeviceViewport() const;
    // The background picture takes the drags (perspective with the picture shown).
    bool PictureTakesDrags() const;
    // Moves the cursor back in when current left the viewport; start follows the jump. Answers current after
    // the jump.
    ScreenPoint WrapDrag(const ScreenPoint& current, ScreenPoint& start);
    // The picture's zoom and pan when a drag from start began.
    void NotePictureDrag(const ScreenPoint& start);
    // After a camera move: clamp (when asked), keep above ground, matrices.
    void FinishMove(bool clamp);
    // The first thing hit along the segment by the camera's query; false without a scene or a hit.
    bool CameraRayHit(const Vec3& from, const Vec3& to, Vec3& hit) const;

    Viewport* viewport = nullptr;
    QWidget* container = nullptr;
    std::array<Camera, 2> cameras;
    int viewMode = kPerspective;
    float fov = kDefaultFov;
    ViewMatrix viewMatrix;
    Matrix projection;
    std::set<int> heldKeys;
    // The picture drag in progress: where it began and the picture's zoom and pan then.
    static constexpr int32_t kNoDrag = -100000;
    ScreenPoint pictureDragStart{kNoDrag, kNoDrag};
    float pictureDragZoom = 100.0f;
    Vec2 pictureDragPan;
    // The core's screen queries see the current view while a view exists.
    ScopedInstall<CurrentViewSource> viewSourceInstall;
    // The application's frame draws with the current view's camera while a view exists.
    ScopedInstall<FrameViewHost> frameViewInstall;
};
