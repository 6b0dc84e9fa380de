/*
 * Shows the landscape through two stored cameras, top-down and perspective, and turns drags, keys
 * and edge scrolling into camera moves. A move changes the current camera, then passes through
 * FinishMove, which keeps it over the land and above the ground before UpdateTransforms rebuilds
 * the matrices. Drawing, picking and printing use those matrices, so a camera changed without
 * UpdateTransforms leaves them out of date. With a back picture enabled in perspective, drags
 * change the picture's zoom and pan in Settings instead. Other parts reach the newest view through
 * View::Current(). Printing and dropped files are handled at the end.
 */
#include "app/view/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QAbstractFileIconProvider>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QUrl>

#include "app/base/App.h"
#include "app/base/FrameViewHost.h"
#include "app/base/MainFrame.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/BackPictureCamera.h"
#include "app/dialogs/PageSetup.h"
#include "app/dialogs/PrintScaleDlg.h"
#include "app/view/Viewport.h"
#include "core/base/FrameClock.h"
#include "core/base/TickPath.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/image/ImageUtils.h"
#include "core/io/PropertyStream.h"
#include "core/math/Plane.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/sound/SoundSystem.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

// Set by the constructor, so the view built last is the current one; null before the first view
// and after that one is destroyed.
View* g_currentView = nullptr;

// The view's mode tabs are the commands 2200 (top-down) and 2201 (perspective).
constexpr int kViewTabCommand = 2200;

// Direction vectors shorter than this are left as they are.
constexpr float kMinDirection = 1e-6f;

// Orbiting turns 0.005 radians per pixel.
constexpr float kOrbitPerPixel = 0.005f;
// Zooming: a pixel changes the distance by distance / 240 (top-down) or distance / 500 (perspective); the
// picture's zoom by 0.35 percent.
constexpr float kTopDownZoomPixels = 240.0f;
constexpr float kPerspectiveZoomPixels = 500.0f;
constexpr float kPictureZoomPerPixel = 0.35f;
// The keyboard moves 240 units a second; the top-down height changes by height / 4800 x 120 of that.
constexpr float kKeyboardSpeed = 240.0f;
constexpr float kKeyboardHeightScale = 4800.0f;
// A perspective eye or target stays at most this high above the ground under it.
constexpr float kMaxKeyboardHeight = 1200.0f;
// Edge scrolling: the zone along the viewport's edges, and the largest step.
constexpr int kEdgeZone = 50;
constexpr int kMaxEdgeStep = 80;
// The vertical probe of KeepAboveGround reaches this far above and below the eye.
constexpr float kGroundProbe = 1200.0f;
// The camera's rays meet the terrain, water surfaces and the objects standing on the land (a camera moved into a
// house stops in front of its wall), asked for the ground.
constexpr uint32_t kCameraQueryFlags = RayQuery::kTerrain | RayQuery::kWater | RayQuery::kObjects;
// ScreenToPlane takes a steeper plane when the cursor's ray is this close to horizontal (15 degrees).
constexpr float kFlatRaySine = 0.25881904f;

// When set, RunPrintDialog calls this instead of opening a QPrintDialog, so printing can run
// without a user at the dialog.
View::PrintDialogRunner g_printDialogRunner;

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A stored coordinate beyond this is no place on any land: moving such a camera could overflow.
constexpr float kMaxStoredCoordinate = 1.0e7f;

// The bounds are inclusive. The finite test comes first, so infinities and NaN are turned away
// whatever the limit is.
bool IsUsablePosition(const Vec3& v)
{
    return IsFinite(v) && std::fabs(v.x) <= kMaxStoredCoordinate && std::fabs(v.y) <= kMaxStoredCoordinate &&
           std::fabs(v.z) <= kMaxStoredCoordinate;
}

// The horizontal direction of the camera (from the eye to the target), or the top-down camera's up when it
// looks straight down.
Vec3 Heading(const Camera& camera)
{
    // Only x and z count, so the result is level however steeply the camera looks. The tests
    // compare squared lengths: a horizontal part shorter than about 0.001 counts as none, and then
    // the up vector decides, with +z as the last resort. The result therefore has length 1 even
    // for a camera looking straight down.
    Vec3 forward(camera.At.x - camera.Eye.x, 0.0f, camera.At.z - camera.Eye.z);
    if (forward.LengthSquared() < kMinDirection)
        forward = Vec3(camera.Up.x, 0.0f, camera.Up.z);
    if (forward.LengthSquared() < kMinDirection)
        forward = Vec3(0.0f, 0.0f, 1.0f);
    return forward.Normalized();
}

// The current view's matrices and rectangles, as the core's screen queries see them.
class ViewStateSource : public CurrentViewSource
{
public:
    // Looks the view up on each call instead of keeping a pointer, so one source serves whichever
    // view is current. Without a view it returns false and leaves the state untouched.
    bool GetState(CurrentViewState& out) override
    {
        View* view = View::Current();
        if (!view)
            return false;
        out.view = view->GetViewMatrix().matrix;
        out.projection = view->GetProjection();
        out.viewRect = view->GetClientRect();
        out.clientRect = view->GetClientRect();
        return true;
    }
};

// Never destroyed: a view may go with the statics at the end of the program.
ViewStateSource& TheViewStateSource()
{
    static auto* source = new ViewStateSource();
    return *source;
}

// The current view's camera, projection and client rectangle, as the application's frame draws with them.
class ViewFrameHost : public FrameViewHost
{
public:
    ViewMatrix GetCamera() const override
    {
        const View* view = View::Current();
        return view ? view->GetViewMatrix() : FrameViewHost::GetCamera();
    }
    Matrix GetProjection() const override
    {
        const View* view = View::Current();
        return view ? view->GetProjection() : FrameViewHost::GetProjection();
    }
    ScreenRect GetClientRect() const override
    {
        const View* view = View::Current();
        return view ? view->GetClientRect() : FrameViewHost::GetClientRect();
    }
};

// Never destroyed, as the screen queries' source.
ViewFrameHost& TheViewFrameHost()
{
    static auto* host = new ViewFrameHost();
    return *host;
}

} // namespace

// Only the top-down field of view differs from the defaults here; places come later from
// ResetViewpoints or a loaded settings block. The two installed hosts go through View::Current(),
// so g_currentView is set before they are installed.
View::View(const ObjectHandle& ownHandle) : QWidget(nullptr), Control(ownHandle)
{
    cameras[0].Fov = kTopDownFov;
    g_currentView = this;
    viewSourceInstall.Install(&TheViewStateSource());
    frameViewInstall.Install(&TheViewFrameHost());
}

// A newer view may have taken over as current in the meantime; the test keeps an older view's end
// from clearing it.
View::~View()
{
    if (g_currentView == this)
        g_currentView = nullptr;
}

BRELLOW_TICK_PATH View* View::Current()
{
    return g_currentView;
}

// The viewport is a window of its own, embedded through a container widget. Either of them can
// receive the focus events, so both get this view as event filter, and the focus proxy hands the
// view's own focus on to the container. Until this has run, viewport is null, which the other
// methods check for.
void View::Create(QWidget* parent, const QRect& rect)
{
    setParent(parent);
    setGeometry(rect);
    setFocusPolicy(Qt::StrongFocus);
    viewport = new Viewport(rect.size());
    container = QWidget::createWindowContainer(viewport, this);
    container->setGeometry(QRect(QPoint(0, 0), rect.size()));
    container->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(container);
    setAcceptDrops(true);
    viewport->installEventFilter(this);
    container->installEventFilter(this);
    show();
}

// ---- Control ----

void View::Draw(DrawContext& context)
{
    if (viewport)
        viewport->Render(context, GetClientRect());
}

BRELLOW_TICK_PATH void View::Update()
{
    if (viewport)
        viewport->CheckLostDevice();
    // While the terrain is changing, the ground may rise over a camera that has not moved itself.
    // The current camera is therefore lifted again on each update with such a change; the other
    // mode's camera is handled when the view switches to it.
    const Scene* scene = Scene::Get();
    Object* terrain = scene ? scene->GetTerrain() : nullptr;
    if (terrain && (terrain->IsDirty() || terrain->IsBeingEdited() || scene->terrainChanged)) {
        Camera& camera = GetCurrentCamera();
        KeepAboveGround(camera.Eye, camera.At);
        UpdateTransforms();
    }
}

void View::RestoreDeviceObjects()
{
    UpdateTransforms();
}

// Only records the key, so that ReleaseHeldKeys later knows which keys still need a key-up. A set
// holds a key once, so auto-repeat adds nothing.
bool View::OnKeyDown(int virtualKey)
{
    heldKeys.insert(virtualKey);
    return false;
}

bool View::OnKeyUp(int virtualKey)
{
    heldKeys.erase(virtualKey);
    return false;
}

void View::ReleaseHeldKeys()
{
    // The key-up of a key let go in another window never comes: the tools would go on moving the camera.
    const std::set<int> keys = heldKeys;
    // Emptied before the key-ups are sent, and the loop runs over a copy: OnKeyUp erases from
    // heldKeys, which would spoil an iteration over the set itself if a key-up came back to this
    // view.
    heldKeys.clear();
    for (int key : keys)
        App::Get().OnKeyUp(key);
}

// ---- View settings block ----

bool View::ReadViewSettings(PropertyStream& stream, std::array<Camera, 2>& cameras, int& mode)
{
    if (!stream.SeekKey("[ViewSettings 0]"))
        return false;
    char key[32];
    char ignored[8];
    for (int i = 0; i < 2; ++i) {
        std::snprintf(key, sizeof(key), "[ViewSettings %d]", i);
        if (!stream.ReadValue(key, ignored, sizeof(ignored)))
            continue;
        Camera& camera = cameras[static_cast<size_t>(i)];
        // A number that is not finite (or far beyond any land) would break the camera: the value stays. Numbers
        // missing from a value keep theirs.
        Vec3 value = camera.Eye;
        if (stream.ReadVector("Eye", value, camera.Eye) && IsUsablePosition(value))
            camera.Eye = value;
        value = camera.At;
        if (stream.ReadVector("At", value, camera.At) && IsUsablePosition(value))
            camera.At = value;
    }
    // The stored target of the top-down camera is not trusted to lie under the eye: it is rebuilt
    // on height 0 below it, with +z as up. An eye at (300, 900, 400) gives the target (300, 0,
    // 400).
    Camera& top = cameras[0];
    top.At = Vec3(top.Eye.x, 0.0f, top.Eye.z);
    top.Up = Vec3(0.0f, 0.0f, 1.0f);
    int32_t stored = mode;
    stream.ReadInt("ViewSetting", stored, mode);
    // Any stored number other than kTopDown becomes perspective, so the mode can safely be used as
    // an index afterwards.
    mode = stored == kTopDown ? kTopDown : kPerspective;
    return true;
}

// Writes eye and target only. Up and field of view are not part of the block, so a reader keeps
// its own or, for the top-down up, sets it afresh.
void View::WriteViewSettings(PropertyStream& stream, const std::array<Camera, 2>& cameras, int mode)
{
    char key[32];
    for (int i = 0; i < 2; ++i) {
        std::snprintf(key, sizeof(key), "[ViewSettings %d]", i);
        stream.WriteValue(key, "");
        stream.WriteVector("Eye", cameras[static_cast<size_t>(i)].Eye);
        stream.WriteVector("At", cameras[static_cast<size_t>(i)].At);
    }
    stream.WriteInt("ViewSetting", mode);
}

void View::Load(PropertyStream& stream)
{
    LoadViewSettings(stream);
}

bool View::LoadViewSettings(PropertyStream& stream)
{
    int mode = viewMode;
    if (!ReadViewSettings(stream, cameras, mode))
        return false;
    // SetViewMode already updates the transforms, but with the cameras as read. They are clamped
    // afterwards, so a second update is needed to bring the matrices in line with the clamped
    // places.
    SetViewMode(mode);
    for (int i = 0; i < 2; ++i)
        ClampViewpoint(cameras[static_cast<size_t>(i)].Eye, cameras[static_cast<size_t>(i)].At, i == kTopDown);
    UpdateTransforms();
    return true;
}

void View::Save(PropertyStream& stream)
{
    WriteViewSettings(stream, cameras, viewMode);
}

// ---- Cameras and matrices ----

void View::SetViewMode(int mode)
{
    // Everything but kTopDown is taken as perspective. The tab command is 2200 plus the mode, so
    // the mode values have to stay 0 and 1 in the order of the tabs and of the cameras array.
    viewMode = mode == kTopDown ? kTopDown : kPerspective;
    MainFrame* frame = App::Get().GetMainFrame();
    if (frame)
        frame->SelectViewTab(kViewTabCommand + viewMode);
    UpdateTransforms();
    if (frame)
        frame->UpdateCommandUI();
}

// Stores the places as given, without clamping them to the land or lifting them above the ground;
// callers have to pass a usable viewpoint.
void View::SetViewpoint(int mode, const Vec3& eye, const Vec3& at)
{
    Camera& camera = GetCamera(mode);
    camera.Eye = eye;
    camera.At = at;
    SetViewMode(mode);
}

// With update false the matrices keep the old eye, which lets a caller set eye and target together
// and pay for one update with the second call.
void View::SetEye(const Vec3& eye, bool update)
{
    GetCurrentCamera().Eye = eye;
    if (update)
        UpdateTransforms();
}

void View::SetTarget(const Vec3& at, bool update)
{
    GetCurrentCamera().At = at;
    if (update)
        UpdateTransforms();
}

// Places both cameras from the land's size and ends in top-down mode. A land of 2000 by 1000 gives
// a top-down eye at (1000, 500, 500) over its centre, and a perspective eye at (1000, 50, 0) on
// the z = 0 edge looking at (1000, 0, 500).
void View::ResetViewpoints(const Vec2& landSize)
{
    const float cx = landSize.x / 2.0f;
    const float cz = landSize.y / 2.0f;
    Camera& top = GetCamera(kTopDown);
    top.Eye = Vec3(cx, cz, cz);
    top.At = Vec3(cx, 0.0f, cz);
    top.Up = Vec3(0.0f, 0.0f, 1.0f);
    top.Fov = kTopDownFov;
    Camera& perspective = GetCamera(kPerspective);
    perspective.Eye = Vec3(cx, 0.1f * cz, 0.0f);
    perspective.At = Vec3(cx, 0.0f, cz);
    perspective.Up = Vec3(0.0f, 1.0f, 0.0f);
    perspective.Fov = kDefaultFov;
    SetViewMode(kTopDown);
}

void View::SwitchToTopDown()
{
    if (viewMode == kTopDown)
        return;
    SetViewMode(kTopDown);
    const Settings* settings = Settings::Get();
    // Without a back picture the new view looks at the same spot as the old one: the target is
    // taken over and the eye put straight above it, keeping its height unless that is less than
    // kClearance over the target. With a back picture enabled the top-down camera stays where it
    // was.
    if (!settings || !settings->IsBackPictureEnabled()) {
        Camera& top = GetCamera(kTopDown);
        const Camera& perspective = GetCamera(kPerspective);
        top.At = perspective.At;
        top.Eye = Vec3(top.At.x, std::max(top.Eye.y, top.At.y + kClearance), top.At.z);
        KeepAboveGround(top.Eye, top.At);
    }
    UpdateTransforms();
}

void View::SwitchToPerspective()
{
    if (viewMode == kPerspective)
        return;
    SetViewMode(kPerspective);
    const Settings* settings = Settings::Get();
    if (!settings || !settings->IsBackPictureEnabled()) {
        Camera& perspective = GetCamera(kPerspective);
        // The offset from target to eye is taken before the target changes, so the perspective
        // camera keeps its direction and distance and is merely moved to the top-down target.
        const Vec3 offset = perspective.Eye - perspective.At;
        perspective.At = GetCamera(kTopDown).At;
        perspective.Eye = perspective.At + offset;
        KeepAboveGround(perspective.Eye, perspective.At);
    }
    UpdateTransforms();
}

bool View::CanOrbit() const
{
    return viewMode == kPerspective && !PictureTakesDrags();
}

// True when drags belong to the back picture. A true result also means that Settings::Get() is not
// null, on which Zoom, Pan, EdgeScroll and NotePictureDrag rely when they use it unchecked.
bool View::PictureTakesDrags() const
{
    const Settings* settings = Settings::Get();
    return viewMode == kPerspective && settings && settings->IsBackPictureEnabled();
}

// Rebuilds the view matrix and projection, moves the sound listener and marks the viewport for
// redrawing. It has to follow each change of camera, mode, back picture or window shape. A missing
// device is logged but does not stop it.
void View::UpdateTransforms()
{
    if (!CurrentDevice)
        App::Log("Attempt to call View::UpdateTransforms() before device has been initialized");
    fov = kDefaultFov;

    // Works on a copy, so the camera computed for the back picture never overwrites the stored
    // perspective camera. The top-down branch does write back: it puts the stored eye exactly over
    // its target.
    Camera camera = GetCurrentCamera();
    float zoom = 1.0f;
    Vec2 pan;
    const Settings* settings = Settings::Get();
    if (viewMode == kPerspective && settings && settings->IsBackPictureEnabled()) {
        GetBackPictureCamera(settings->GetBackPicture(), RenderHost::Get().IsWalkthroughRunning(), camera.Eye,
                             camera.At, camera.Up, zoom, camera.Fov, pan);
    } else if (viewMode == kTopDown) {
        Camera& top = GetCamera(kTopDown);
        top.Eye.x = top.At.x;
        top.Eye.z = top.At.z;
        camera = top;
    }

    // A camera whose eye stands on its target has no direction: the matrices
    // stay as they were rather than becoming singular.
    if ((camera.At - camera.Eye).LengthSquared() > 0.0f)
        viewMatrix.LookAt(camera.Eye, camera.At, camera.Up);

    // The width is at least 1 so that the aspect, height over width, never divides by zero.
    const ScreenRect client = GetClientRect();
    const float width = static_cast<float>(std::max(client.Width(), 1));
    const float height = static_cast<float>(client.Height());
    const float aspect = height / width;
    if (viewMode == kTopDown) {
        // As wide as the eye is high.
        if (camera.Eye.y != 0.0f)
            Matrix::SetOrtho(projection, camera.Eye.y * aspect / 2.0f, 1.0f / aspect, kOrthoNear, kOrthoFar);
    } else {
        // Pan and zoom are applied after the projection, in that order, so they move and enlarge
        // the finished image without changing its perspective. The zoom therefore enlarges the pan
        // too, which is why Pan divides its step by the zoom.
        Matrix::SetPerspective(projection, camera.Fov, 1.0f / aspect, kPerspectiveNear, kPerspectiveFar);
        if (zoom != 1.0f || pan.x != 0.0f || pan.y != 0.0f) {
            Matrix move;
            move.SetTranslationXYZ(pan.x, pan.y, 0.0f);
            Matrix scale;
            scale.SetDiagonal(zoom, zoom, 1.0f);
            projection = projection * move * scale;
        }
    }

    // The listener uses the local camera and so hears from the back picture's viewpoint when there
    // is one. A front shorter than kMinDirection is passed on without being normalized.
    Vec3 front = camera.At - camera.Eye;
    if (front.Length() >= kMinDirection)
        front = front.Normalized();
    if (SoundSystem* sound = SoundSystem::GetActive())
        sound->SetListener(camera.Eye, front, Vec3(0.0f, 1.0f, 0.0f));

    if (viewport)
        viewport->SetDirty();
}

// ---- Screen and world ----

ScreenRect View::GetClientRect() const
{
    // Before Create there is no viewport, so the widget's own size serves, at least 8 by 8 to keep
    // later divisions by width and height from meeting zero.
    if (viewport)
        return viewport->GetClientRect();
    return ScreenRect(0, 0, std::max(width(), 8), std::max(height(), 8));
}

ScreenRect View::DeviceViewport() const
{
    if (CurrentDevice && CurrentDevice->Viewport.Width > 0 && CurrentDevice->Viewport.Height > 0)
        return ScreenRect(0, 0, static_cast<int32_t>(CurrentDevice->Viewport.Width),
                          static_cast<int32_t>(CurrentDevice->Viewport.Height));
    return GetClientRect();
}

// Rounds to the nearest pixel and uses the matrices of the last UpdateTransforms. A point outside
// the view gives coordinates outside the client rectangle; nothing is clamped here.
ScreenPoint View::ProjectToScreen(const Vec3& world) const
{
    const Matrix identity;
    const Matrix viewProjection = viewMatrix.matrix * projection;
    Vec2 out;
    ::ProjectToScreen(identity, viewMatrix.matrix, projection, viewProjection, world, out, GetClientRect());
    return ScreenPoint(static_cast<int32_t>(std::lround(out.x)), static_cast<int32_t>(std::lround(out.y)));
}

// Gives the points on the near and far plane under a client pixel. The pixel is first scaled to
// the device's viewport, then to the range -1 to 1: x = 200 in a client 800 wide becomes -0.5.
// Should the matrix have no inverse, both points are the eye, so the ray has no length.
void View::ScreenToRay(const ScreenPoint& point, Vec3& nearPoint, Vec3& farPoint) const
{
    const ScreenRect client = GetClientRect();
    const ScreenRect target = DeviceViewport();
    const float x =
        static_cast<float>(point.x) * static_cast<float>(target.Width()) / static_cast<float>(client.Width());
    const float y =
        static_cast<float>(point.y) * static_cast<float>(target.Height()) / static_cast<float>(client.Height());
    Matrix inverse = viewMatrix.matrix * projection;
    if (!inverse.TryInvert()) {
        nearPoint = farPoint = viewMatrix.GetEye();
        return;
    }
    // Pixel to clip space (y down on screen, up in clip space), then back into the world.
    const float clipX = x / static_cast<float>(target.Width()) * 2.0f - 1.0f;
    const float clipY = 1.0f - y / static_cast<float>(target.Height()) * 2.0f;
    nearPoint = Vec3(clipX, clipY, 0.0f).TransformCoord(inverse);
    farPoint = Vec3(clipX, clipY, 1.0f).TransformCoord(inverse);
}

// ---- Window ----

void View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (container && !event->size().isEmpty())
        container->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void View::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (container)
        container->setFocus();
}

// ---- Commands ----

bool View::OnCommand(int id)
{
    // Print belongs to the view (it does nothing during the walkthrough).
    if (id != kPrintCommand)
        return false;
    Print();
    return true;
}

// Covers focus leaving this widget; eventFilter does the same when it leaves the embedded viewport
// window.
void View::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    ReleaseHeldKeys();
    EndToolDrag();
}

bool View::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport && event->type() == QEvent::FocusOut) {
        ReleaseHeldKeys();
        EndToolDrag();
    }
    // Asked for the keys while its window already has them, the container would pass the focus on to the next
    // widget of the frame (the status bar): once the window manager gave the frame its focus again, the keys would
    // go there and no accelerator would run. The container keeps the focus instead.
    if (watched == container && event->type() == QEvent::FocusIn && viewport &&
        QGuiApplication::focusWindow() == viewport)
        return true;
    return QWidget::eventFilter(watched, event);
}

// A tool's drag is ended together with the held keys, since the release of the mouse button may go
// to another window just as a key-up can.
void View::EndToolDrag()
{
    if (Scene* scene = Scene::Get())
        scene->CaptureLost();
}

// ---- Navigation ----

void View::ClampViewpoint(Vec3& eye, Vec3& at, bool topDown)
{
    const float x = std::clamp(at.x, 0.0f, kLandExtent);
    const float z = std::clamp(at.z, 0.0f, kLandExtent);
    eye.x += x - at.x;
    eye.z += z - at.z;
    at.x = x;
    at.z = z;
    if (topDown && eye.y > kTopDownMaxHeight)
        eye.y = kTopDownMaxHeight;
}

void View::ClampCamera(Vec3& eye, Vec3& at) const
{
    ClampViewpoint(eye, at, IsTopDown());
}

// Writes hit only when it returns true; without a scene there is nothing to hit.
bool View::CameraRayHit(const Vec3& from, const Vec3& to, Vec3& hit) const
{
    Scene* scene = Scene::Get();
    if (!scene)
        return false;
    RayQuery query(from, to, kCameraQueryFlags, {}, {}, nullptr, RayQuery::kPurposeGround);
    scene->Pick(query);
    if (!query.HasHit())
        return false;
    hit = query.hitPoint;
    return true;
}

// Leaves a camera alone whose eye stands on its target, because the ray needs a direction.
// Otherwise it changes the eye and, where the direction has turned round, the target as well. It
// does not update the matrices.
void View::KeepAboveGround(Vec3& eye, Vec3& at) const
{
    const Vec3 toTarget = at - eye;
    if (toTarget.LengthSquared() <= 0.0f)
        return;
    const Vec3 d = toTarget.Normalized();
    Vec3 hit;
    // The first ray runs from just behind the eye to kClearance ahead and finds a surface the eye
    // is about to enter. The eye backs off from it along the view. For a camera looking upwards
    // backing off also lowers the eye, so its height is raised again if needed. Only when nothing
    // is ahead does the vertical probe look for ground above or below the eye.
    if (CameraRayHit(eye - d * kPerspectiveNear, eye + d * kClearance, hit)) {
        eye = hit - d * kClearance;
        eye.y = std::max(eye.y, hit.y + kClearance);
    } else if (CameraRayHit(Vec3(eye.x, eye.y + kGroundProbe, eye.z), Vec3(eye.x, eye.y - kGroundProbe, eye.z), hit)) {
        eye.y = std::max(eye.y, hit.y + kClearance);
    }
    const Vec3 now = at - eye;
    if (now.LengthSquared() > 0.0f && now.Normalized().Dot(d) < 0.0f)
        at = eye + now.Normalized();
}

// The common end of the camera moves. The clamp comes before the ground test because it can shift
// the eye over different ground, and the matrices come last so that they see the final place. Pass
// false when the target is meant to stay where it was put.
void View::FinishMove(bool clamp)
{
    Camera& camera = GetCurrentCamera();
    if (clamp)
        ClampCamera(camera.Eye, camera.At);
    KeepAboveGround(camera.Eye, camera.At);
    UpdateTransforms();
}

// Lets a drag go on past the edge of the viewport. The start moves by the same jump as the cursor,
// so the difference between the two, from which the drags are computed, does not leap. It changes
// the caller's start, so differences must be taken afterwards.
ScreenPoint View::WrapDrag(const ScreenPoint& current, ScreenPoint& start)
{
    ScreenPoint wrapped = current;
    if (!viewport)
        return wrapped;
    const ScreenPoint jump = viewport->WrapCursor(wrapped);
    start.x += jump.x;
    start.y += jump.y;
    // The remembered start has to move along; otherwise NotePictureDrag would take the shifted
    // start for a new drag and begin again from the present zoom and pan.
    if (pictureDragStart.x != kNoDrag) {
        pictureDragStart.x += jump.x;
        pictureDragStart.y += jump.y;
    }
    return wrapped;
}

// Call it after WrapDrag, with the shifted start, and only while PictureTakesDrags is true. The
// zoom and pan kept here let each step of a drag be computed from its beginning, so rounding and
// clamping do not add up.
void View::NotePictureDrag(const ScreenPoint& start)
{
    if (start == pictureDragStart)
        return;
    // A drag from a new start point: the picture as it is now is where it begins.
    pictureDragStart = start;
    const BackPictureSettings& picture = Settings::Get()->GetBackPicture();
    pictureDragZoom = picture.zoom;
    pictureDragPan = picture.pan;
}

// Turns the eye about the target at the saved distance. The angles come from savedEye plus the
// whole drag, not from the last step: 100 pixels to the right add 0.5 radians to the yaw, however
// many calls that took.
void View::Orbit(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye)
{
    if (!CanOrbit())
        return;
    const ScreenPoint now = WrapDrag(current, start);
    Camera& camera = GetCurrentCamera();
    const Vec3 offset = savedEye - camera.At;
    const float distance = offset.Length();
    if (distance <= 0.0f)
        return;
    const float yaw = std::atan2(offset.x, offset.z) + static_cast<float>(now.x - start.x) * kOrbitPerPixel;
    // The inner clamp protects asin from a quotient that rounding has pushed just past 1, which
    // would give NaN. The outer one keeps the eye away from the poles, where the yaw would lose
    // its meaning.
    const float pitch = std::clamp(std::asin(std::clamp(offset.y / distance, -1.0f, 1.0f)) +
                                       static_cast<float>(now.y - start.y) * kOrbitPerPixel,
                                   kMinPitch, kMaxPitch);
    camera.Eye =
        camera.At + Vec3(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)) * distance;
    FinishMove(false);
}

void View::Zoom(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye)
{
    const ScreenPoint now = WrapDrag(current, start);
    const float dy = static_cast<float>(now.y - start.y);
    if (PictureTakesDrags()) {
        NotePictureDrag(start);
        Settings* settings = Settings::Get();
        // Dragging down makes the picture smaller: from a zoom of 100, 100 pixels down give 65 and
        // 100 pixels up give 135, within the limits.
        const float zoom = std::clamp(pictureDragZoom - kPictureZoomPerPixel * dy, kMinPictureZoom, kMaxPictureZoom);
        settings->SetBackPictureView(zoom, settings->GetBackPicture().pan);
        UpdateTransforms();
        return;
    }
    Camera& camera = GetCurrentCamera();
    Vec3 outward = savedEye - camera.At;
    const float saved = outward.Length();
    if (saved <= 0.0f)
        return;
    outward = outward * (1.0f / saved);
    const bool top = IsTopDown();
    // The step is in proportion to the saved distance, so zooming feels alike near and far. In
    // perspective 100 pixels down turn a distance of 1000 into 1200; top-down, 120 pixels make it
    // 1500.
    float distance = saved + dy * saved / (top ? kTopDownZoomPixels : kPerspectiveZoomPixels);
    distance = std::clamp(distance, kClearance, top ? kTopDownMaxDistance : kPerspectiveMaxDistance);
    const float before = (camera.Eye - camera.At).Length();
    if (distance < before) {
        // Zooming in stops short of the first thing on the way.
        Vec3 hit;
        // The ray starts at the present distance and reaches kClearance beyond the wanted one. The
        // hit's distance from the target, measured along the outward direction, plus kClearance is
        // then the nearest the eye may come. Zooming out needs no such test.
        const Vec3 from = camera.At + outward * before;
        if (CameraRayHit(from, camera.At + outward * (distance - kClearance), hit))
            distance = std::max(distance, (hit - camera.At).Dot(outward) + kClearance);
    }
    camera.Eye = camera.At + outward * distance;
    FinishMove(true);
}

void View::Pan(const ScreenPoint& current, ScreenPoint& start, const Vec3& savedEye, const Vec3& savedAt)
{
    const ScreenPoint now = WrapDrag(current, start);
    if (PictureTakesDrags()) {
        NotePictureDrag(start);
        Settings* settings = Settings::Get();
        const ScreenRect client = GetClientRect();
        // At a picture zoom of 200 a pixel moves the pan half as far as at 100, since the zoom
        // doubles the pan on screen. In a client 800 wide, 80 pixels give 80 x 2 / 800 x 0.5 =
        // 0.1. The y step is subtracted because screen y runs down and the pan's y runs up.
        const float scale = 100.0f / std::max(pictureDragZoom, 1.0f);
        Vec2 pan = pictureDragPan;
        pan.x = std::clamp(pan.x + static_cast<float>(now.x - start.x) * 2.0f /
                                       static_cast<float>(std::max(client.Width(), 1)) * scale,
                           -1.0f, 1.0f);
        pan.y = std::clamp(pan.y - static_cast<float>(now.y - start.y) * 2.0f /
                                       static_cast<float>(std::max(client.Height(), 1)) * scale,
                           -1.0f, 1.0f);
        settings->SetBackPictureView(settings->GetBackPicture().zoom, pan);
        UpdateTransforms();
        return;
    }
    // The camera moves against the drag so that the land appears to follow the cursor. Eye and
    // target start from their saved places and shift alike, which keeps direction and distance.
    const Vec3 delta = ScreenDeltaToWorld(start, now);
    Camera& camera = GetCurrentCamera();
    camera.Eye = savedEye - delta;
    camera.At = savedAt - delta;
    FinishMove(true);
}

void View::KeyboardMove(bool up)
{
    const float step = kKeyboardSpeed * FrameClock::GetTimeStep() * (up ? 1.0f : -1.0f);
    Camera& camera = GetCurrentCamera();
    if (IsTopDown()) {
        const float height = camera.Eye.y - camera.At.y;
        // The change grows with the height: at 1000 units and a time step of 0.01 seconds, step is
        // 2.4 and the eye moves 1000 / 4800 x 120 x 2.4 = 60 units.
        const float moved =
            std::clamp(height + height / kKeyboardHeightScale * 120.0f * step, kClearance, kTopDownMaxDistance);
        camera.Eye.y = camera.At.y + moved;
    } else {
        // Eye and target are each held above the ground under themselves, so over uneven land they
        // can move by different amounts. That may tilt the view past its limits, hence the pitch
        // correction below.
        GroundHeightHost& ground = GroundHeightHost::Get();
        for (Vec3* point : {&camera.Eye, &camera.At}) {
            const float floor = ground.GroundHeight(*point, GroundHeightHost::kEverything);
            point->y = std::clamp(point->y + step, floor + kClearance, floor + kMaxKeyboardHeight);
        }
        // The pitch within its range at the same distance.
        const Vec3 offset = camera.Eye - camera.At;
        const float distance = offset.Length();
        if (distance > 0.0f) {
            const float pitch =
                std::clamp(std::asin(std::clamp(offset.y / distance, -1.0f, 1.0f)), kMinPitch, kMaxPitch);
            const float yaw = std::atan2(offset.x, offset.z);
            camera.Eye =
                camera.At +
                Vec3(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)) * distance;
        }
    }
    FinishMove(true);
}

// Returns true only when the view really changed, so a caller can tell when the edge of the land
// or the zoom limit is reached. The cursor may lie outside the client rectangle; it then counts as
// deeper in the zone.
bool View::EdgeScroll(const ScreenPoint& point, bool force)
{
    const ScreenRect client = GetClientRect();
    // Whole-number division: a cursor 40 pixels into the zone moves the view by 10 pixels, and one
    // less than 4 pixels in does not move it. Inside the viewport the step reaches at most 12; the
    // limit of 80 matters only for a cursor far outside.
    auto stepInto = [](int depth) { return std::min(depth / 4, kMaxEdgeStep); };
    ScreenPoint step(0, 0);
    if (point.x < client.left + kEdgeZone)
        step.x = -stepInto(client.left + kEdgeZone - point.x);
    else if (point.x >= client.right - kEdgeZone)
        step.x = stepInto(point.x - (client.right - kEdgeZone) + 1);
    if (point.y < client.top + kEdgeZone)
        step.y = -stepInto(client.top + kEdgeZone - point.y);
    else if (point.y >= client.bottom - kEdgeZone)
        step.y = stepInto(point.y - (client.bottom - kEdgeZone) + 1);
    if (step.x == 0 && step.y == 0)
        return false;
    // The picture zooms only when forced, and only vertical steps count. Here the step is
    // multiplied by the frame's time, whereas the camera move below is per call.
    if (PictureTakesDrags()) {
        if (!force)
            return false;
        Settings* settings = Settings::Get();
        const BackPictureSettings& picture = settings->GetBackPicture();
        // Towards the top zooms in, towards the bottom out.
        const float zoom = std::clamp(picture.zoom - static_cast<float>(step.y) * FrameClock::GetTimeStep(),
                                      kMinPictureZoom, kMaxPictureZoom);
        if (zoom == picture.zoom)
            return false;
        settings->SetBackPictureView(zoom, picture.pan);
        UpdateTransforms();
        return true;
    }
    // The view follows the cursor into the zone: the camera moves towards that edge.
    const Vec3 delta = ScreenDeltaToWorld(ScreenPoint(0, 0), ScreenPoint(-step.x, -step.y));
    Camera& camera = GetCurrentCamera();
    const Vec3 eye = camera.Eye;
    camera.Eye = camera.Eye - delta;
    camera.At = camera.At - delta;
    FinishMove(true);
    // Compared after FinishMove, so a step that the clamp took back entirely counts as no
    // movement.
    return (camera.Eye - eye).LengthSquared() > 0.0f;
}

// Aims the current camera at the centre of the selection or of the scene's bounds and sets its
// distance by their size, keeping a perspective camera's direction. For a back picture it resets
// zoom and pan instead.
void View::ZoomCameraToObjects(bool selectedOnly)
{
    if (PictureTakesDrags()) {
        Settings::Get()->SetBackPictureView(100.0f, Vec2());
        UpdateTransforms();
        return;
    }
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    Box bounds;
    if (selectedOnly)
        bounds = scene->GetSelectionBounds();
    else
        scene->GetBounds(bounds, false, true);
    // Empty bounds have a minimum above their maximum. Written as a negated test, it also turns
    // away bounds containing NaN, for which each comparison is false.
    if (!(bounds.min.x <= bounds.max.x && bounds.min.y <= bounds.max.y && bounds.min.z <= bounds.max.z))
        return;
    Camera& camera = GetCurrentCamera();
    const bool top = IsTopDown();
    Vec3 target = bounds.Center();
    if (top)
        target.y = 0.0f;
    else
        target.y = std::max(target.y, GroundHeightHost::Get().GroundHeight(target, GroundHeightHost::kEverything));

    // The box as the camera sees it from its direction at the new target.
    Vec3 outward = camera.Eye - camera.At;
    if (top || outward.LengthSquared() <= 0.0f)
        outward = Vec3(0.0f, 1.0f, 0.0f);
    outward = outward.Normalized();
    Matrix look;
    Matrix::SetLookAt(look, target + outward, target, top ? Vec3(0.0f, 0.0f, 1.0f) : camera.Up);
    Box seen = bounds;
    // The box is measured in camera space, where x is the width and y the height on screen. The
    // distance of the temporary eye, one unit from the target, does not matter for these extents,
    // only its direction.
    BoundsOfTransformedPoints(seen, look);
    const ScreenRect client = GetClientRect();
    const float aspect = static_cast<float>(client.Height()) / static_cast<float>(std::max(client.Width(), 1));
    const float width = seen.max.x - seen.min.x;
    const float height = seen.max.y - seen.min.y;
    // The width is converted to the height it needs in this window: in an 800 by 600 client a box
    // 200 wide and 100 high counts as 150.
    const float size = std::max(height, width * aspect);
    float distance = 0.0f;
    if (top)
        distance = std::clamp(size * 0.6f, kClearance, kTopDownMaxDistance);
    else
        distance =
            std::clamp(size * 0.75f + size * 0.5f / std::tan(camera.Fov / 2.0f), kClearance, kPerspectiveMaxDistance);
    camera.At = target;
    camera.Eye = target + outward * distance;
    FinishMove(false);
}

// Aims both cameras by switching viewMode for a moment, without SetViewMode, so that tabs and
// commands do not flicker. The shown mode comes last: each pass rebuilds the matrices, and the
// final ones must belong to it.
void View::ZoomToObjects(bool selectedOnly)
{
    const int mode = viewMode;
    viewMode = mode == kTopDown ? kPerspective : kTopDown;
    ZoomCameraToObjects(selectedOnly);
    viewMode = mode;
    ZoomCameraToObjects(selectedOnly);
}

// ---- Picking ----

bool View::PickPoint(const ScreenPoint& point, Vec3& out, uint32_t mode) const
{
    Scene* scene = Scene::Get();
    if (!scene)
        return false;
    Vec3 nearPoint, farPoint;
    ScreenToRay(point, nearPoint, farPoint);
    RayQuery query(nearPoint, farPoint, mode);
    scene->Pick(query);
    if (!query.HasHit())
        return false;
    Vec3 hit = query.hitPoint;
    SnapToGrid(hit, query.hitPoint);
    hit.x = std::clamp(hit.x, kPickMin, kPickMax);
    hit.z = std::clamp(hit.z, kPickMin, kPickMax);
    out = hit;
    return true;
}

// Snaps x and z independently, so a point near one grid line only is moved onto that line.
// Nearness is judged on screen, which makes the pull weaker in world units when zoomed in and
// stronger when zoomed out.
void View::SnapToGrid(Vec3& out, const Vec3& point) const
{
    out = point;
    const Settings* settings = Settings::Get();
    if (!settings || !settings->gridSnap || !(settings->gridSize > 0.0f))
        return;
    const ScreenPoint at = ProjectToScreen(point);
    // Compares squared pixels with gridSnapDistance without a root, so a setting of 100 reaches
    // just under 10 pixels.
    auto closeOnScreen = [&](const Vec3& snapped) {
        const ScreenPoint moved = ProjectToScreen(snapped);
        const float dx = static_cast<float>(moved.x - at.x);
        const float dy = static_cast<float>(moved.y - at.y);
        return dx * dx + dy * dy < settings->gridSnapDistance;
    };
    Vec3 snapped;
    ::SnapToGrid(snapped, point, settings->gridSize);
    if (closeOnScreen(Vec3(snapped.x, point.y, point.z)))
        out.x = snapped.x;
    if (closeOnScreen(Vec3(point.x, point.y, snapped.z)))
        out.z = snapped.z;
}

// Turns a pixel movement into a level movement over the land, along the camera's heading and its
// right. With a top-down eye 1000 above the target and a client 800 wide, a pixel is 1.25 units,
// so 40 pixels to the right give 50 units.
Vec3 View::ScreenDeltaToWorld(const ScreenPoint& from, const ScreenPoint& to) const
{
    const Camera& camera = GetCamera(viewMode);
    const ScreenRect client = GetClientRect();
    const float width = static_cast<float>(std::max(client.Width(), 1));
    const float height = camera.Eye.y - (IsTopDown() ? camera.At.y : 0.0f);
    // Top-down, the view is as wide as the eye is high, so the point under the cursor follows it.
    const float perPixel = IsTopDown() ? height / width : std::tan(camera.Fov / 2.0f) * height / (width / 2.0f);
    const Vec3 forward = Heading(camera);
    const Vec3 right(forward.z, 0.0f, -forward.x);
    const float dx = static_cast<float>(to.x - from.x) * perPixel;
    const float dy = static_cast<float>(to.y - from.y) * perPixel;
    // Screen y grows downwards, so a movement down the screen goes against the heading.
    return right * dx - forward * dy;
}

// Returns how far a drag has moved on a plane through the picked point. The call with first set
// chooses plane and anchor and returns zero; later calls must pass both back unchanged, or the
// distance would be measured from another place. A cursor whose ray misses the plane also gives
// zero.
Vec3 View::ScreenToPlane(const ScreenPoint& cursor, const Vec3& pickPoint, Vec3& anchor, Plane& plane, bool first) const
{
    Vec3 nearPoint, farPoint;
    ScreenToRay(cursor, nearPoint, farPoint);
    if (first) {
        anchor = Vec3(0.0f, 0.0f, 0.0f);
        plane = Plane::FromPointNormal(pickPoint, Vec3(0.0f, 1.0f, 0.0f));
        const Vec3 ray = farPoint - nearPoint;
        const float length = ray.Length();
        if (length > 0.0f && std::fabs(ray.y) / length < kFlatRaySine) {
            // A ray this flat meets the ground far away or not at all: a plane tilted towards the camera.
            Vec3 back(-ray.x, 0.0f, -ray.z);
            // Up plus the level direction back to the camera gives a normal tilted by 45 degrees,
            // which a nearly horizontal ray meets at a fair angle instead of almost alongside. A
            // ray with no length skips this and keeps the level plane.
            if (back.LengthSquared() > 0.0f)
                plane = Plane::FromPointNormal(pickPoint, (Vec3(0.0f, 1.0f, 0.0f) + back.Normalized()).Normalized());
        }
    }
    Vec3 hit;
    if (!IntersectLinePlane(nearPoint, farPoint, plane, hit) || !IsFinite(hit))
        return Vec3(0.0f, 0.0f, 0.0f);
    if (first)
        anchor = hit;
    return hit - anchor;
}

// ---- Printing ----

void View::SetPrintDialogRunner(PrintDialogRunner runner)
{
    g_printDialogRunner = std::move(runner);
}

// Renders the view again at client size with the present matrices, over opaque black. It returns a
// null image without a device, when rendering fails or when the result is not 24 bits per pixel;
// callers test for that.
QImage View::RenderPicture() const
{
    if (!CurrentDevice)
        return QImage();
    const ScreenRect client = GetClientRect();
    std::unique_ptr<DibSection> dib =
        CurrentDevice->RenderToImage(viewMatrix, nullptr, static_cast<uint32_t>(client.Width()),
                                     static_cast<uint32_t>(client.Height()), 0xFF000000u, projection, nullptr);
    if (!dib || dib->BitsPerPixel() != 24)
        return QImage();
    QImage picture(dib->Width(), dib->Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < dib->Height(); ++y) {
        const uint8_t* row = dib->Row(y);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // The rows hold three bytes per pixel, blue first, so red is at offset 2. Row and scanLine
        // give each row's start, so padding at the end of a row is of no concern.
        for (int32_t x = 0; x < dib->Width(); ++x)
            out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return picture;
}

bool View::PrintPicture(QPrinter& printer, const QImage& picture)
{
    if (picture.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double width = page.width();
    // The picture's aspect on paper: the printer's pixels need not be square.
    const double xDpi = printer.logicalDpiX() > 0 ? printer.logicalDpiX() : 1.0;
    const double yDpi = printer.logicalDpiY() > 0 ? printer.logicalDpiY() : 1.0;
    // The picture fills the printable width and the height follows. An 800 by 600 picture on a
    // width of 4800 pixels becomes 3600 high at equal resolutions, or 7200 if the printer has
    // twice as many pixels down as across.
    const double height = width * picture.height() / std::max(picture.width(), 1) * yDpi / xDpi;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0.0, 0.0, width, height), picture);
    return painter.end();
}

namespace {

// The names the output file's completer offers need neither pictures nor kinds: finding those runs on the main
// thread, for every file of every folder the typed path passes, again whenever a folder changes, and reads icon
// themes and file contents to do it.
class PlainFileIcons : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType) const override { return {}; }
    QIcon icon(const QFileInfo&) const override { return {}; }
    QString type(const QFileInfo&) const override { return {}; }
};

// The print dialog's output-file completer lists folders as the user types. A busy folder on its way (a shared
// temporary folder, a download folder being filled) made it refresh without end and kept the dialog from
// answering the keyboard: the list is read once and left plain.
void QuietFileCompleters(QWidget& dialog)
{
    // Static because the model keeps only a pointer to the provider and does not own it; a local
    // object would be gone while the model still used it.
    static PlainFileIcons icons;
    // Finds only models that already exist, so it has to run after the dialog is built and before
    // it is shown.
    for (QFileSystemModel* model : dialog.findChildren<QFileSystemModel*>()) {
        model->setOption(QFileSystemModel::DontWatchForChanges, true);
        model->setIconProvider(&icons);
    }
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    // A view prints as a single page. The range is set before the runner is asked, so a
    // replacement dialog sees the same printer settings as the real one.
    printer.setFromTo(1, 1);
    if (g_printDialogRunner)
        return g_printDialogRunner(printer, parent);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, 1);
    QuietFileCompleters(dialog);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// Prints the current view through the page setup's shared printer, so choices made there apply. It
// refuses during the live view or the walkthrough. The picture is rendered only after the dialog
// is accepted; false also covers a cancelled dialog.
bool View::Print()
{
    const Scene* scene = Scene::Get();
    if (!scene || scene->IsLiveviewRunning() || RenderHost::Get().IsWalkthroughRunning())
        return false;
    QPrinter& printer = PageSetup::Get().Printer();
    if (!RunPrintDialog(printer, this))
        return false;
    // The frame is rendered into memory: no file stands between the view and the printer.
    const QImage picture = RenderPicture();
    if (picture.isNull())
        return false;
    return PrintPicture(printer, picture);
}

bool View::PrintToScale(QPrinter& printer)
{
    const Scene* scene = Scene::Get();
    if (!scene || scene->IsLiveviewRunning() || RenderHost::Get().IsWalkthroughRunning())
        return false;
    if (!RunPrintDialog(printer, this))
        return false;
    PrintScaleDlg dialog(this, printer);
    // Closing the scale dialog with OK is not enough: the result is true only if its last outcome
    // was a finished print.
    return dialog.exec() == QDialog::Accepted && dialog.GetLastOutcome() == PrintScaleDlg::Outcome::Printed;
}

bool View::PrintScreenShot(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // The file is opened at its end, so tellg gives its size. A file that cannot be opened, is
    // empty or cannot be read whole leaves bytes empty and ends in the same message as one that
    // cannot be decoded, before any print dialog appears.
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        file.seekg(0);
        if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
            bytes.clear();
    }
    Image32 image;
    if (bytes.empty() || GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), image))) {
        App::MessageBox(kBadPictureMessageId, path.c_str(), 0, this);
        return false;
    }
    QImage picture(static_cast<int>(image.Width()), static_cast<int>(image.Height()), QImage::Format_RGB32);
    for (uint32_t y = 0; y < image.Height(); ++y)
        std::copy_n(image.Row(y), image.Width(), reinterpret_cast<uint32_t*>(picture.scanLine(static_cast<int>(y))));
    QPrinter& printer = PageSetup::Get().Printer();
    if (!RunPrintDialog(printer, this))
        return false;
    return PrintPicture(printer, picture);
}

// ---- Dropped files ----

bool View::OpenDroppedFiles(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return false;
    const Scene* scene = Scene::Get();
    if ((scene && scene->IsLiveviewRunning()) || RenderHost::Get().IsWalkthroughRunning())
        return false;
    return App::Get().OpenDocumentFile(paths.front());
}

void View::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts any URL at this stage; whether one is a local file is decided at the drop.
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void View::dropEvent(QDropEvent* event)
{
    // Collects the local files in the order they were dropped and skips other URLs. If none is
    // left, the drop is not accepted.
    std::vector<std::string> paths;
    if (event->mimeData())
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    OpenDroppedFiles(paths);
}
