#pragma once

#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

// A 4x4 float matrix in the row-vector layout: a point p = (x, y, z, 1) maps to p x M and the
// translation is the fourth row (_41, _42, _43). The product A x B applies A first, then B.
// Rotations, scalings and translations applied to a matrix multiply it on the right, so they act
// after everything the matrix already did (in world axes, about the world origin). Angles are
// radians; the frame is left-handed with y up.
struct Matrix
{
    float _11 = 1.0f, _12 = 0.0f, _13 = 0.0f, _14 = 0.0f;
    float _21 = 0.0f, _22 = 1.0f, _23 = 0.0f, _24 = 0.0f;
    float _31 = 0.0f, _32 = 0.0f, _33 = 1.0f, _34 = 0.0f;
    float _41 = 0.0f, _42 = 0.0f, _43 = 0.0f, _44 = 1.0f;

    // A new matrix is the identity.
    constexpr Matrix() = default;
    // The 16 entries in row order (_11, _12, ... _44).
    explicit Matrix(const float entries[16]);

    static Matrix Identity() { return Matrix(); }

    // Entry of row r, column c (both 0-based).
    float& At(int row, int column);
    float At(int row, int column) const;
    // Copies the 16 entries in row order.
    void ToArray(float out[16]) const;

    bool operator==(const Matrix& o) const;
    Matrix operator*(const Matrix& o) const;
    Matrix& operator*=(const Matrix& o);

    // In-place edits.
    void SetIdentity();
    void Translate(const Vec3& v); // adds v to the translation row
    void TranslateXYZ(float x, float y, float z);
    void SetTranslation(const Vec3& v); // replaces the translation row
    void SetTranslationXYZ(float x, float y, float z);
    void SetDiagonal(float x, float y, float z); // _11, _22, _33; the rest unchanged
    void RotateX(float angle);                   // M = M x Rx(angle)
    void RotateY(float angle);                   // M = M x Ry(angle); +angle turns +x toward -z
    void RotateZ(float angle);                   // M = M x Rz(angle)
    void ScaleBy(const Vec3& s);                 // M = M x S(s)
    void ScaleXYZ(float x, float y, float z);
    // M = M^-1. A singular matrix ends the program ("Matrix is non-invertable").
    void Invert();
    // M = M^-1 when the determinant is not 0 and returns true; otherwise leaves M and returns false.
    bool TryInvert();
    float Determinant() const;
    // Replaces each point by its TransformCoord with this matrix; nothing for count <= 0.
    void TransformPoints(Vec3* points, int count) const;
    // True when the first three entries of every row differ from other's by less than the
    // tolerance (the fourth column is not compared).
    bool NearlyEqual(const Matrix& other, float tolerance) const;

    // Builders: each fills out completely, ignoring its old content.
    // Left-handed orthographic projection of a view 2*size*aspect wide and 2*size high; depth 0..1.
    static void SetOrtho(Matrix& out, float size, float aspect, float zNear, float zFar);
    // Left-handed perspective projection by vertical field of view; depth 0..1.
    static void SetPerspective(Matrix& out, float fovY, float aspect, float zNear, float zFar);
    // World to camera: the camera at eye looks along +z toward target, +y as near to up as possible.
    static void SetLookAt(Matrix& out, const Vec3& eye, const Vec3& target, const Vec3& up);
    // Object to world (the inverse of the look-at): +z toward target, +y near up, origin at position.
    static void SetFacing(Matrix& out, const Vec3& position, const Vec3& target, const Vec3& up);
    // World to texture coordinates of the ground plane: ((x - ox)/size.x, (z - oz)/size.y, -(y - oy)).
    static void SetGroundTextureMapping(Matrix& out, const Vec3& origin, const Vec2& size);
    // Planar projection of a face: u runs along p0 -> p1, v across it, both times scale; the
    // third component is the distance along -normal.
    static void SetFaceProjection(Matrix& out, const Vec3& p0, const Vec3& p1, const Vec3& normal, float scale);
};
