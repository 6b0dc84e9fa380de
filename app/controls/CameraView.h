#pragma once

#include <cstdint>

#include <QImage>
#include <QWidget>

#include "core/math/Vec3.h"
#include "core/math/ViewMatrix.h"

class Model;

// A small live 3D view of the landscape, or of one model, from a viewpoint its owner gives: the property panel's
// viewpoint field and the model import wizard show one. Without a viewpoint it shows only the skin's pattern. It
// renders on every repaint through the device's render-to-image operation, with the field of view and the clip
// distances of the 3D view's lens (a model alone is seen from 1 to 5952), and inside a one-pixel sunken edge. A left
// click sends a command with the control's id to the parent when the id is not 0.
class CameraView : public QWidget
{
public:
    // Clip distances when one model is shown.
    static constexpr float kModelNear = 1.0f;
    static constexpr float kModelFar = 5952.0f;
    // The default clear colour: opaque black.
    static constexpr uint32_t kDefaultBackground = 0xFF000000u;

    explicit CameraView(QWidget* parent = nullptr);
    ~CameraView() override;
    CameraView(const CameraView&) = delete;
    CameraView& operator=(const CameraView&) = delete;

    // The control as a visible child of parent at rect with the id.
    void Create(QWidget* parent, const QRect& rect, int id);

    // The viewpoint from a position and two angles (radians); redraws.
    void SetFromAngles(const Vec3& position, float yaw, float pitch);
    // The viewpoint of a look-at camera; redraws.
    void SetLookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
    // No viewpoint: the pattern only (the caller redraws).
    void ClearViewpoint() { hasViewpoint = false; }
    bool HasViewpoint() const { return hasViewpoint; }
    const ViewMatrix& GetView() const { return view; }

    // Only this model is rendered (null: the whole scene). The control holds a counted reference on it while it
    // shows it.
    void SetModel(Model* model);
    Model* GetModel() const { return model; }
    void SetBackgroundColor(uint32_t argb) { backgroundColor = argb; }
    uint32_t GetBackgroundColor() const { return backgroundColor; }

    // The picture as the control paints it now (the rendering, the pattern where it gave none, the sunken edge).
    QImage Picture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Draw(QPainter& painter);
    // The rendering of the viewpoint at the control's size; null when the device gives none.
    QImage Render() const;

    ViewMatrix view;
    Model* model = nullptr;
    uint32_t backgroundColor = kDefaultBackground;
    bool hasViewpoint = false;
};
