/*
 * Renders the scene or a single model into an image and paints it as a control. The setters store
 * the viewpoint, model or colour, and those for viewpoint and model also ask for a repaint. Draw
 * puts the layers together for both paintEvent and Picture, so the two show the same content, and
 * calls Render only when a viewpoint is set. Each rendering is made afresh, with nothing kept
 * between paints.
 */
#include "app/controls/CameraView.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "app/controls/ControlEvent.h"
#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "app/document/BackPictureCamera.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/image/DibSection.h"
#include "core/math/Matrix.h"
#include "engine/device/Device.h"
#include "engine/model/Model.h"

CameraView::CameraView(QWidget* parent) : QWidget(parent)
{
    SkinControl::Attach(this);
}

CameraView::~CameraView()
{
    // Gives back the reference held on the model.
    SetModel(nullptr);
}

void CameraView::Create(QWidget* parent, const QRect& rect, int id)
{
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    show();
}

void CameraView::SetFromAngles(const Vec3& position, float yaw, float pitch)
{
    view.SetFromAngles(position, yaw, pitch);
    hasViewpoint = true;
    update();
}

void CameraView::SetLookAt(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    view.LookAt(eye, target, up);
    hasViewpoint = true;
    update();
}

void CameraView::SetModel(Model* newModel)
{
    if (newModel == model)
        return;
    // The new model is referenced before the old one is released, in case the old one holds the
    // last other reference to it. The early return above keeps the count unchanged when the same
    // model is set again.
    if (newModel)
        newModel->AddRef();
    if (model)
        model->Release();
    model = newModel;
    update();
}

QImage CameraView::Render() const
{
    if (!CurrentDevice)
        return QImage();
    // At least one pixel each way keeps the aspect ratio below from dividing by zero.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    SceneShell::ViewLens lens;
    SceneShell::Get().GetViewLens(lens);
    const float nearPlane = model ? kModelNear : lens.nearPlane;
    const float farPlane = model ? kModelFar : lens.farPlane;

    // The automatic dimension labels stay out of the small view. The flag is set and put back quietly: a repaint
    // must not show or hide a class nor reach anything that follows the setting.
    Settings* settings = Settings::Get();
    const bool autoDimensions = settings && settings->GetAutoDimensions();
    if (settings)
        settings->SetAutoDimensionsQuietly(false);
    // The destructor puts the setting back on every way out of the function, including the early
    // return when the device gives no usable image.
    struct RestoreDimensions
    {
        Settings* settings;
        bool on;
        ~RestoreDimensions()
        {
            if (settings)
                settings->SetAutoDimensionsQuietly(on);
        }
    } restore{settings, autoDimensions};

    // The back picture's camera replaces a copy, so the owner's viewpoint stays in view and
    // applies again once the back picture is off.
    ViewMatrix camera = view;
    if (settings && settings->IsBackPictureEnabled()) {
        Vec3 eye, at, up;
        Vec2 pan;
        float zoom = 1.0f;
        float fov = lens.fov;
        GetBackPictureCamera(settings->GetBackPicture(), false, eye, at, up, zoom, fov, pan);
        camera.LookAt(eye, at, up);
    }
    Matrix projection;
    Matrix::SetPerspective(projection, lens.fov, static_cast<float>(w) / static_cast<float>(h), nearPlane, farPlane);
    std::unique_ptr<DibSection> dib = CurrentDevice->RenderToImage(
        camera, model, static_cast<uint32_t>(w), static_cast<uint32_t>(h), backgroundColor, projection, nullptr);
    // The copy below reads three bytes per pixel, so an image of another depth is refused.
    if (!dib || dib->BitsPerPixel() != 24)
        return QImage();
    QImage picture(dib->Width(), dib->Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < dib->Height(); ++y) {
        const uint8_t* row = dib->Row(y);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // The bytes of a pixel lie in the order blue, green, red: 0x10, 0x20, 0x30 becomes red
        // 0x30, green 0x20, blue 0x10.
        for (int32_t x = 0; x < dib->Width(); ++x)
            out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return picture;
}

void CameraView::Draw(QPainter& painter)
{
    // The pattern goes first so that it remains where Render gives a null image, and the edge goes
    // last so that the picture does not cover it.
    UISkin::Current().FillBackground(painter, rect(), UISkin::ScreenOrigin(this));
    if (hasViewpoint) {
        const QImage picture = Render();
        if (!picture.isNull())
            painter.drawImage(QPoint(0, 0), picture);
    }
    UISkin::DrawSunkenEdge(painter, rect());
}

QImage CameraView::Picture()
{
    QImage picture(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    QPainter painter(&picture);
    Draw(painter);
    // The painter must let go of the image before it is returned.
    painter.end();
    return picture;
}

void CameraView::paintEvent(QPaintEvent*)
{
    SkinControl::PaintOffscreen(this, [this](QPainter& painter, QImage&) { Draw(painter); });
}

void CameraView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && ControlId(this) != 0)
        SendNotification(this, ControlEvent::kCommand, ControlId(this), 0, 0);
}
