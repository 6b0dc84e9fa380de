#include "app/view/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QResizeEvent>

#include "app/base/App.h"
#include "app/base/MainFrame.h"
#include "app/document/Settings.h"
#include "app/view/BackPictureCamera.h"
#include "app/view/Viewport.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/io/PropertyStream.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/sound/SoundSystem.h"

namespace {

View* g_currentView = nullptr;

// The view's mode tabs are the commands 2200 (top-down) and 2201 (perspective).
constexpr int kViewTabCommand = 2200;

// Direction vectors shorter than this are left as they are.
constexpr float kMinDirection = 1e-6f;

} // namespace

View::View(const ObjectHandle& handle) : QWidget(nullptr), Control(handle)
{
    cameras[0].Fov = kTopDownFov;
    g_currentView = this;
    // The core's screen queries see this view's matrices and rectangles.
    SetCurrentViewSource([](CurrentViewState& out) {
        View* view = View::Current();
        if (!view)
            return false;
        out.view = view->viewMatrix.matrix;
        out.projection = view->projection;
        out.viewRect = view->GetClientRect();
        out.clientRect = view->GetClientRect();
        return true;
    });
}

View::~View()
{
    if (g_currentView == this) {
        g_currentView = nullptr;
        SetCurrentViewSource({});
    }
}

View* View::Current()
{
    return g_currentView;
}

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
    show();
}

// ---- Control ----

void View::Draw(DrawContext& context)
{
    if (viewport)
        viewport->Render(context, GetClientRect());
}

void View::Update()
{
    if (viewport)
        viewport->CheckLostDevice();
    // Keeping the camera above a changing terrain comes with the terrain.
}

void View::RestoreDeviceObjects()
{
    UpdateTransforms();
}

bool View::IsKindOf(int classId) const
{
    return classId == ClassIds::View || Control::IsKindOf(classId);
}

// ---- Cameras and matrices ----

void View::SetViewMode(int mode)
{
    viewMode = mode == kTopDown ? kTopDown : kPerspective;
    MainFrame* frame = App::Get().GetMainFrame();
    if (frame)
        frame->SelectViewTab(kViewTabCommand + viewMode);
    UpdateTransforms();
    if (frame)
        frame->UpdateCommandUI();
}

void View::SetViewpoint(int mode, const Vec3& eye, const Vec3& at)
{
    Camera& camera = GetCamera(mode);
    camera.Eye = eye;
    camera.At = at;
    SetViewMode(mode);
}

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

void View::UpdateTransforms()
{
    if (!CurrentDevice)
        App::Log("Attempt to call View::UpdateTransforms() before device has been initialized");
    fov = kDefaultFov;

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

    const ScreenRect client = GetClientRect();
    const float width = static_cast<float>(std::max(client.Width(), 1));
    const float height = static_cast<float>(client.Height());
    const float aspect = height / width;
    if (viewMode == kTopDown) {
        // As wide as the eye is high.
        if (camera.Eye.y != 0.0f)
            Matrix::SetOrtho(projection, camera.Eye.y * aspect / 2.0f, 1.0f / aspect, kOrthoNear, kOrthoFar);
    } else {
        Matrix::SetPerspective(projection, camera.Fov, 1.0f / aspect, kPerspectiveNear, kPerspectiveFar);
        if (zoom != 1.0f || pan.x != 0.0f || pan.y != 0.0f) {
            Matrix move;
            move.SetTranslationXYZ(pan.x, pan.y, 0.0f);
            Matrix scale;
            scale.SetDiagonal(zoom, zoom, 1.0f);
            projection = projection * move * scale;
        }
    }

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

ScreenPoint View::ProjectToScreen(const Vec3& world) const
{
    const Matrix identity;
    const Matrix viewProjection = viewMatrix.matrix * projection;
    Vec2 out;
    ::ProjectToScreen(identity, viewMatrix.matrix, projection, viewProjection, world, out, GetClientRect());
    return ScreenPoint(static_cast<int32_t>(std::lround(out.x)), static_cast<int32_t>(std::lround(out.y)));
}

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

bool View::OnCommand(int)
{
    return false;
}

// ---- The landscape file's view block

void View::Load(PropertyStream& stream)
{
    if (!stream.SeekKey("[ViewSettings 0]"))
        return;
    for (int mode = kTopDown; mode <= kPerspective; ++mode) {
        char key[32];
        std::snprintf(key, sizeof key, "[ViewSettings %d]", mode);
        char value[8];
        if (!stream.ReadValue(key, value, sizeof value))
            continue;
        Camera& camera = GetCamera(mode);
        stream.ReadVector("Eye", camera.Eye, camera.Eye);
        stream.ReadVector("At", camera.At, camera.At);
    }
    int32_t mode = viewMode;
    stream.ReadInt("ViewSetting", mode, viewMode);
    SetViewMode(mode == kTopDown ? kTopDown : kPerspective);
}

void View::Save(PropertyStream& stream)
{
    for (int mode = kTopDown; mode <= kPerspective; ++mode) {
        char key[32];
        std::snprintf(key, sizeof key, "[ViewSettings %d]", mode);
        stream.WriteValue(key, "");
        stream.WriteVector("Eye", GetCamera(mode).Eye);
        stream.WriteVector("At", GetCamera(mode).At);
    }
    stream.WriteInt("ViewSetting", viewMode);
}
