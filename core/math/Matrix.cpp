/*
 * Builds, combines and inverts 4x4 transforms for row vectors. Rotations create a small matrix in
 * a helper and multiply it on the right, while scaling and translation edit the entries directly.
 * The look-at and facing builders share one orthonormal frame from FrameOf and differ in whether
 * its axes fill columns or rows. Determinant and TryInvert share the 2x2 minors in double
 * precision, and Invert turns a failed inversion into a fatal error. The ground and face mappings
 * chain these pieces, in an order that matters.
 */
#include "core/math/Matrix.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/Program.h"
#include "core/math/MathUtil.h"

// The SSE2 product walks all entries from a pointer to _11, so padding between fields would break
// it.
static_assert(sizeof(Matrix) == 16 * sizeof(float), "Matrix must be 16 packed floats");
static_assert(std::is_trivially_copyable_v<Matrix>, "Matrix is copied as raw floats");

namespace {

using Entry = float Matrix::*;
// Row order makes row * 4 + column the index of an entry; At, the array copies and the comparison
// depend on it.
constexpr Entry kEntries[16] = {
    &Matrix::_11, &Matrix::_12, &Matrix::_13, &Matrix::_14, &Matrix::_21, &Matrix::_22, &Matrix::_23, &Matrix::_24,
    &Matrix::_31, &Matrix::_32, &Matrix::_33, &Matrix::_34, &Matrix::_41, &Matrix::_42, &Matrix::_43, &Matrix::_44,
};

// A default Matrix is the identity, so clearing its diagonal clears everything.
Matrix Zero()
{
    Matrix m;
    m._11 = m._22 = m._33 = m._44 = 0.0f;
    return m;
}

// The second row is the image of +y, (0, cos, sin): a positive quarter turn takes +y to +z.
Matrix RotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r._22 = c;
    r._23 = s;
    r._32 = -s;
    r._33 = c;
    return r;
}

// The third row is the image of +z, (sin, 0, cos): a positive quarter turn takes +z to +x.
Matrix RotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r._11 = c;
    r._13 = -s;
    r._31 = s;
    r._33 = c;
    return r;
}

// The first row is the image of +x, (cos, sin, 0): a positive quarter turn takes +x to +y.
Matrix RotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r._11 = c;
    r._12 = s;
    r._21 = -s;
    r._22 = c;
    return r;
}

// The orthonormal frame shared by the look-at and facing matrices: right, up and forward, with
// forward pointing from the eye toward the target.
void FrameOf(const Vec3& eye, const Vec3& target, const Vec3& up, Vec3& right, Vec3& upOut, Vec3& forward)
{
    forward = target - eye;
    if (forward.Length() > kEpsilon)
        forward.NormalizeVec3();

    // Removing the part of up that lies along forward leaves a perpendicular: forward (0, 0, 1)
    // and up (0, 1, 1) give (0, 1, 0).
    Vec3 u = up - forward * forward.Dot(up);
    const float length = u.Length();
    if (length > kEpsilon)
        u.NormalizeVec3();
    if (length < kEpsilon) {
        // Up runs along the view direction: start again from up with its components rotated.
        const Vec3 rotated(up.z, up.x, up.y);
        // For up and forward both (0, 1, 0), rotated is (0, 0, 1), already perpendicular, and
        // becomes the new up.
        u = rotated - forward * forward.Dot(rotated);
        u.NormalizeVec3();
    }
    upOut = u;
    // This operand order gives the left-handed frame: (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
    // Perpendicular unit inputs make the result unit length, so it is not normalised again.
    right = u.Cross(forward);
}

} // namespace

Matrix::Matrix(const float entries[16])
{
    for (int i = 0; i < 16; ++i)
        this->*kEntries[i] = entries[i];
}

float& Matrix::At(int row, int column)
{
    // Indices are not checked and must be 0..3; row 3, column 1 gives index 13, which is _42.
    return this->*kEntries[row * 4 + column];
}

float Matrix::At(int row, int column) const
{
    return this->*kEntries[row * 4 + column];
}

void Matrix::ToArray(float out[16]) const
{
    for (int i = 0; i < 16; ++i)
        out[i] = this->*kEntries[i];
}

// Exact comparison: 0 equals -0, and a matrix holding a NaN does not equal itself. NearlyEqual is
// the tolerant test.
bool Matrix::operator==(const Matrix& o) const
{
    for (const Entry e : kEntries)
        if (this->*e != o.*e)
            return false;
    return true;
}

Matrix Matrix::operator*(const Matrix& o) const
{
    // Entry (i, j) is ((a_i0 b_0j + a_i1 b_1j) + a_i2 b_2j) + a_i3 b_3j in single precision either way: a row at a
    // time, the four sums side by side, gives the same bits as one entry at a time.
#if defined(__SSE2__)
    const float* a = &_11;
    const float* b = &o._11;
    // Unaligned loads and stores, since the type asks for no more than float alignment.
    const __m128 b0 = _mm_loadu_ps(b);
    const __m128 b1 = _mm_loadu_ps(b + 4);
    const __m128 b2 = _mm_loadu_ps(b + 8);
    const __m128 b3 = _mm_loadu_ps(b + 12);
    Matrix r;
    float* out = &r._11;
    for (int i = 0; i < 4; ++i) {
        const float* row = a + 4 * i;
        __m128 sum = _mm_mul_ps(_mm_set1_ps(row[0]), b0);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(row[1]), b1));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(row[2]), b2));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(row[3]), b3));
        _mm_storeu_ps(out + 4 * i, sum);
    }
    return r;
#else
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.At(i, j) = At(i, 0) * o.At(0, j) + At(i, 1) * o.At(1, j) + At(i, 2) * o.At(2, j) + At(i, 3) * o.At(3, j);
        }
    }
    return r;
#endif
}

// The product is finished before it is assigned, so o may be this same matrix.
Matrix& Matrix::operator*=(const Matrix& o)
{
    *this = *this * o;
    return *this;
}

void Matrix::SetIdentity()
{
    *this = Matrix();
}

void Matrix::Translate(const Vec3& v)
{
    TranslateXYZ(v.x, v.y, v.z);
}

// Matches a right multiplication by a translation as long as the fourth column is (0, 0, 0, 1);
// with a projection, the product would change the other rows too.
void Matrix::TranslateXYZ(float x, float y, float z)
{
    _41 += x;
    _42 += y;
    _43 += z;
}

void Matrix::SetTranslation(const Vec3& v)
{
    SetTranslationXYZ(v.x, v.y, v.z);
}

void Matrix::SetTranslationXYZ(float x, float y, float z)
{
    _41 = x;
    _42 = y;
    _43 = z;
}

void Matrix::SetDiagonal(float x, float y, float z)
{
    _11 = x;
    _22 = y;
    _33 = z;
}

void Matrix::RotateX(float angle)
{
    *this = *this * RotationX(angle);
}

void Matrix::RotateY(float angle)
{
    *this = *this * RotationY(angle);
}

void Matrix::RotateZ(float angle)
{
    *this = *this * RotationZ(angle);
}

void Matrix::ScaleBy(const Vec3& s)
{
    ScaleXYZ(s.x, s.y, s.z);
}

void Matrix::ScaleXYZ(float x, float y, float z)
{
    // M x diag(x, y, z, 1) scales the columns.
    for (int i = 0; i < 4; ++i) {
        // The loop includes the fourth row, so the translation scales as well: _41 = 2 with x = 3
        // becomes 6.
        At(i, 0) *= x;
        At(i, 1) *= y;
        At(i, 2) *= z;
    }
}

namespace {

// The 2x2 sub-determinants of the lower two rows, shared by the determinant and the inverse.
struct Minors
{
    double s0, s1, s2, s3, s4, s5; // of rows 0 and 1
    double c0, c1, c2, c3, c4, c5; // of rows 2 and 3
};

// Equal numbers mean equal column pairs in both sets: 0 is columns 0 and 1, then 02, 03, 12, 13,
// and 5 is columns 2 and 3.
Minors MinorsOf(const double a[4][4])
{
    Minors m;
    m.s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    m.s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    m.s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    m.s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    m.s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    m.s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    m.c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    m.c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    m.c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    m.c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    m.c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    m.c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    return m;
}

// Laplace expansion over the upper two rows: each upper minor meets the lower one of the two
// remaining columns, so the indices of a pair add up to 5.
double DeterminantOf(const Minors& m)
{
    return m.s0 * m.c5 - m.s1 * m.c4 + m.s2 * m.c3 + m.s3 * m.c2 - m.s4 * m.c1 + m.s5 * m.c0;
}

} // namespace

float Matrix::Determinant() const
{
    double a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = At(i, j);
    return static_cast<float>(DeterminantOf(MinorsOf(a)));
}

bool Matrix::TryInvert()
{
    // Computed in double through the cofactors and rounded once to float.
    double a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = At(i, j);
    const Minors m = MinorsOf(a);
    const double det = DeterminantOf(m);
    // Tested in double, before any entry is written. A diagonal of four 1e-15 has determinant
    // 1e-60, which Determinant rounds to 0 as a float, yet it is inverted here.
    if (det == 0.0)
        return false;
    const double k = 1.0 / det;

    double b[4][4];
    // The transposed cofactors over the determinant. Columns 0 and 1 of the result use the minors
    // of the lower rows, columns 2 and 3 those of the upper rows.
    b[0][0] = (a[1][1] * m.c5 - a[1][2] * m.c4 + a[1][3] * m.c3) * k;
    b[0][1] = (-a[0][1] * m.c5 + a[0][2] * m.c4 - a[0][3] * m.c3) * k;
    b[0][2] = (a[3][1] * m.s5 - a[3][2] * m.s4 + a[3][3] * m.s3) * k;
    b[0][3] = (-a[2][1] * m.s5 + a[2][2] * m.s4 - a[2][3] * m.s3) * k;

    b[1][0] = (-a[1][0] * m.c5 + a[1][2] * m.c2 - a[1][3] * m.c1) * k;
    b[1][1] = (a[0][0] * m.c5 - a[0][2] * m.c2 + a[0][3] * m.c1) * k;
    b[1][2] = (-a[3][0] * m.s5 + a[3][2] * m.s2 - a[3][3] * m.s1) * k;
    b[1][3] = (a[2][0] * m.s5 - a[2][2] * m.s2 + a[2][3] * m.s1) * k;

    b[2][0] = (a[1][0] * m.c4 - a[1][1] * m.c2 + a[1][3] * m.c0) * k;
    b[2][1] = (-a[0][0] * m.c4 + a[0][1] * m.c2 - a[0][3] * m.c0) * k;
    b[2][2] = (a[3][0] * m.s4 - a[3][1] * m.s2 + a[3][3] * m.s0) * k;
    b[2][3] = (-a[2][0] * m.s4 + a[2][1] * m.s2 - a[2][3] * m.s0) * k;

    b[3][0] = (-a[1][0] * m.c3 + a[1][1] * m.c1 - a[1][2] * m.c0) * k;
    b[3][1] = (a[0][0] * m.c3 - a[0][1] * m.c1 + a[0][2] * m.c0) * k;
    b[3][2] = (-a[3][0] * m.s3 + a[3][1] * m.s1 - a[3][2] * m.s0) * k;
    b[3][3] = (a[2][0] * m.s3 - a[2][1] * m.s1 + a[2][2] * m.s0) * k;

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            At(i, j) = static_cast<float>(b[i][j]);
    return true;
}

void Matrix::Invert()
{
    // Camera, model and picking code all rely on the inverse existing.
    if (!TryInvert())
        Program::Fatal("Matrix is non-invertable");
}

void Matrix::TransformPoints(Vec3* points, int count) const
{
    for (int i = 0; i < count; ++i)
        points[i] = points[i].TransformCoord(*this);
}

// The negated less-than makes a NaN difference count as unequal. The comparison is strict, so a
// tolerance of 0 fails even for identical matrices.
bool Matrix::NearlyEqual(const Matrix& other, float tolerance) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(At(i, j) - other.At(i, j)) < tolerance))
                return false;
    return true;
}

void Matrix::SetOrtho(Matrix& out, float size, float aspect, float zNear, float zFar)
{
    const float w = 2.0f * size * aspect;
    const float h = 2.0f * size;
    out = Zero();
    out._11 = 2.0f / w;
    out._22 = 2.0f / h;
    // Maps zNear to 0 and zFar to 1: with 1 and 101, z = 51 gives 0.51 - 0.01 = 0.5. The two
    // distances must differ.
    out._33 = 1.0f / (zFar - zNear);
    out._43 = -zNear / (zFar - zNear);
    out._44 = 1.0f;
}

void Matrix::SetPerspective(Matrix& out, float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    out = Zero();
    out._11 = xScale;
    out._22 = yScale;
    out._33 = zFar / (zFar - zNear);
    // Copies camera z into w, so the later division by w shrinks distant points. With zNear 1 and
    // zFar 101, z = 2 gives (2.02 - 1.01) / 2 = 0.505.
    out._34 = 1.0f;
    out._43 = -zNear * zFar / (zFar - zNear);
}

void Matrix::SetLookAt(Matrix& out, const Vec3& eye, const Vec3& target, const Vec3& up)
{
    Vec3 r, u, f;
    FrameOf(eye, target, up, r, u, f);
    // The axes fill the columns, so multiplying a point by the matrix takes its dot product with
    // each axis.
    out._11 = r.x;
    out._12 = u.x;
    out._13 = f.x;
    out._14 = 0.0f;
    out._21 = r.y;
    out._22 = u.y;
    out._23 = f.y;
    out._24 = 0.0f;
    out._31 = r.z;
    out._32 = u.z;
    out._33 = f.z;
    out._34 = 0.0f;
    // Moves the eye to the origin: for eye (0, 0, -10) looking along +z, _43 is 10 and the world
    // origin lands 10 units ahead.
    out._41 = -r.Dot(eye);
    out._42 = -u.Dot(eye);
    out._43 = -f.Dot(eye);
    out._44 = 1.0f;
}

void Matrix::SetFacing(Matrix& out, const Vec3& position, const Vec3& target, const Vec3& up)
{
    Vec3 r, u, f;
    FrameOf(position, target, up, r, u, f);
    // The axes fill the rows here, the transpose of the look-at rotation, so object +z maps onto
    // f.
    out._11 = r.x;
    out._12 = r.y;
    out._13 = r.z;
    out._14 = 0.0f;
    out._21 = u.x;
    out._22 = u.y;
    out._23 = u.z;
    out._24 = 0.0f;
    out._31 = f.x;
    out._32 = f.y;
    out._33 = f.z;
    out._34 = 0.0f;
    out._41 = position.x;
    out._42 = position.y;
    out._43 = position.z;
    out._44 = 1.0f;
}

void Matrix::SetGroundTextureMapping(Matrix& out, const Vec3& origin, const Vec2& size)
{
    out.SetIdentity();
    // Translation comes first so that the rotation and scale work about origin. With origin (10,
    // 0, 20) and size (100, 50), the point (60, 3, 45) becomes (50, 3, 25), then (50, 25, -3),
    // then (0.5, 0.5, -3). Both sizes must be non-zero.
    out.SetTranslation(-origin);
    out.RotateX(-kHalfPi);
    out.ScaleXYZ(1.0f / size.x, 1.0f / size.y, 1.0f);
}

void Matrix::SetFaceProjection(Matrix& out, const Vec3& p0, const Vec3& p1, const Vec3& normal, float scale)
{
    Vec3 d = p1 - p0;
    // NormalizeVec3 returns the length from before scaling, so this catches coincident points.
    if (d.NormalizeVec3() < kEpsilon)
        d = Vec3(1.0f, 0.0f, 0.0f);
    Vec3 u = d.Cross(normal);
    // The cross product vanishes when the edge runs along the normal.
    if (u.NormalizeVec3() < kEpsilon)
        u = Vec3(0.0f, 1.0f, 0.0f);
    // Looking from p0 against the normal puts p0 at (0, 0, 0), and u as up makes the right axis
    // follow the edge when the edge is perpendicular to the normal.
    SetLookAt(out, p0, p0 - normal, u);
    out.ScaleXYZ(scale, scale, 1.0f);
}
