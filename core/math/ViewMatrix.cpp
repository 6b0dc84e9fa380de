/*
 * Keeps a camera matrix and its inverse in step by sending every construction from arguments and
 * every update through Set.
 */
#include "core/math/ViewMatrix.h"

ViewMatrix::ViewMatrix(const Matrix& worldToCamera)
{
    Set(worldToCamera);
}

ViewMatrix::ViewMatrix(const Vec3& position, float yaw, float pitch)
{
    SetFromAngles(position, yaw, pitch);
}

ViewMatrix::~ViewMatrix() = default;

void ViewMatrix::LookAt(const Vec3& eye, const Vec3& at, const Vec3& up)
{
    Matrix m;
    Matrix::SetLookAt(m, eye, at, up);
    Set(m);
}

void ViewMatrix::SetFromAngles(const Vec3& position, float yaw, float pitch)
{
    Matrix m;
    // Undoes the camera placement: moving the eye to the origin first makes both rotations pivot
    // about it.
    m.Translate(-position);
    m.RotateY(-yaw);
    m.RotateX(-pitch);
    Set(m);
}

void ViewMatrix::Set(const Matrix& worldToCamera)
{
    matrix = worldToCamera;
    inverse = worldToCamera;
    inverse.Invert();
}
