#pragma once

#include "core/geometry/GeometricQueries.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"

// The current view of the engine's tests: a fixture's camera and projection over its viewport, read at every
// question (the tests move the camera after installing it).
class CameraViewSource : public CurrentViewSource
{
public:
    CameraViewSource(const ViewMatrix& viewCamera, const Matrix& viewProjection, const ScreenRect& viewport)
        : camera(viewCamera), projection(viewProjection), rect(viewport)
    {
    }
    bool GetState(CurrentViewState& out) override
    {
        out.view = camera.matrix;
        out.projection = projection;
        out.viewRect = rect;
        out.clientRect = rect;
        return true;
    }

private:
    const ViewMatrix& camera;
    const Matrix& projection;
    ScreenRect rect;
};
