#pragma once

#include "core/math/Matrix.h"
#include "core/math/Vec3.h"

// A camera transform: the world-to-camera matrix and its inverse, the
// camera-to-world matrix. Views, cameras, the draw context and image rendering
// carry their camera in this form, so that both directions are at hand
// without inverting per use.
class ViewMatrix
{
public:
    // Both matrices the identity.
    ViewMatrix() = default;
    // From a world-to-camera matrix; the inverse is computed (a singular
    // matrix is fatal, as every inversion of the math core).
    explicit ViewMatrix(const Matrix& worldToCamera);
    // A camera at position turned by yaw about the vertical axis and by pitch
    // about its own x axis (SetFromAngles).
    ViewMatrix(const Vec3& position, float yaw, float pitch);
    ViewMatrix(const ViewMatrix&) = default;
    ViewMatrix& operator=(const ViewMatrix&) = default;
    virtual ~ViewMatrix();

    // The left-handed look-at camera at eye towards at, with up as near to
    // up as possible, and its inverse.
    void LookAt(const Vec3& eye, const Vec3& at, const Vec3& up);
    // The identity translated by -position, rotated by -yaw about y, then by
    // -pitch about x; and its inverse.
    void SetFromAngles(const Vec3& position, float yaw, float pitch);
    // Replaces the world-to-camera matrix and computes its inverse.
    void Set(const Matrix& worldToCamera);

    // The camera position in world coordinates (the inverse applied to the origin).
    Vec3 GetEye() const { return {inverse._41, inverse._42, inverse._43}; }

    // World to camera.
    Matrix matrix;
    // Camera to world.
    Matrix inverse;
};
