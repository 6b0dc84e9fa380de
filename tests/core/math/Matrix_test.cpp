#include "core/math/Matrix.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "core/math/MathUtil.h"
#include "support/FatalError.h"

namespace {

void ExpectVecNear(const Vec3& a, const Vec3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

float MaxDifference(const Matrix& a, const Matrix& b)
{
    float worst = 0.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            worst = std::max(worst, std::fabs(a.At(i, j) - b.At(i, j)));
    return worst;
}

TEST(MatrixTest, LayoutIsRowVectorWithTranslationInTheFourthRow)
{
    const float entries[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Matrix m(entries);
    EXPECT_EQ(m._12, 2.0f);
    EXPECT_EQ(m._21, 5.0f);
    EXPECT_EQ(m._43, 15.0f);
    EXPECT_EQ(m.At(3, 2), 15.0f);
    float back[16];
    m.ToArray(back);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i], entries[i]);

    Matrix t;
    EXPECT_EQ(t, Matrix::Identity());
    t.SetTranslationXYZ(1, 2, 3);
    t.Translate(Vec3(10, 20, 30));
    EXPECT_EQ(t._41, 11.0f);
    EXPECT_EQ(t._42, 22.0f);
    EXPECT_EQ(t._43, 33.0f);
    EXPECT_EQ(Vec3(1, 1, 1).TransformCoord(t), Vec3(12, 23, 34));
    t.SetTranslation(Vec3(-1, 0, 0));
    EXPECT_EQ(t._41, -1.0f);
    EXPECT_EQ(t._42, 0.0f);
}

TEST(MatrixTest, RotationsFollowTheLeftHandedConvention)
{
    const float quarter = kHalfPi;
    const struct
    {
        int axis;
        Vec3 in, out;
    } cases[] = {
        {1, {1, 0, 0}, {0, 0, -1}},                            // about y: +x turns toward -z
        {1, {0, 0, 1}, {1, 0, 0}},  {0, {0, 1, 0}, {0, 0, 1}}, // about x: +y turns toward +z
        {0, {0, 0, 1}, {0, -1, 0}}, {2, {1, 0, 0}, {0, 1, 0}}, // about z: +x turns toward +y
        {2, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        Matrix m;
        if (c.axis == 0)
            m.RotateX(quarter);
        if (c.axis == 1)
            m.RotateY(quarter);
        if (c.axis == 2)
            m.RotateZ(quarter);
        SCOPED_TRACE(c.axis);
        ExpectVecNear(c.in.TransformCoord(m), c.out);
    }
    Matrix ry;
    ry.RotateY(0.3f);
    EXPECT_NEAR(ry._11, std::cos(0.3f), 1e-7f);
    EXPECT_NEAR(ry._13, -std::sin(0.3f), 1e-7f);
    EXPECT_NEAR(ry._31, std::sin(0.3f), 1e-7f);
}

TEST(MatrixTest, EditsApplyAfterWhatTheMatrixAlreadyDoes)
{
    Matrix a; // rotate, then move
    a.RotateY(kHalfPi);
    a.TranslateXYZ(5, 0, 0);
    ExpectVecNear(Vec3(1, 0, 0).TransformCoord(a), Vec3(5, 0, -1));

    Matrix b; // move, then rotate about the world origin
    b.TranslateXYZ(5, 0, 0);
    b.RotateY(kHalfPi);
    ExpectVecNear(Vec3(1, 0, 0).TransformCoord(b), Vec3(0, 0, -6));

    Matrix c; // move, then scale: the translation is scaled too
    c.TranslateXYZ(1, 2, 3);
    c.ScaleXYZ(2, 3, 4);
    ExpectVecNear(Vec3(1, 1, 1).TransformCoord(c), Vec3(4, 9, 16));
    Matrix d = c;
    d.SetIdentity();
    d.TranslateXYZ(1, 2, 3);
    d.ScaleBy(Vec3(2, 3, 4));
    EXPECT_EQ(c, d);

    // The product applies the left matrix first.
    Matrix rot;
    rot.RotateZ(kHalfPi);
    Matrix move;
    move.TranslateXYZ(0, 10, 0);
    ExpectVecNear(Vec3(1, 0, 0).TransformCoord(rot * move), Vec3(0, 11, 0));
    ExpectVecNear(Vec3(1, 0, 0).TransformCoord(move * rot), Vec3(-10, 1, 0));

    Matrix diag;
    diag.TranslateXYZ(7, 7, 7);
    diag.SetDiagonal(2, 3, 4);
    EXPECT_EQ(Vec3(1, 1, 1).TransformCoord(diag), Vec3(9, 10, 11));
}

// Every entry of a product is ((a_i0 b_0j + a_i1 b_1j) + a_i2 b_2j) + a_i3 b_3j, rounded to single precision after
// each step: pictures drawn through products stay the same to the bit. Random entries of many magnitudes, signed
// zeros, infinities and not-a-number.
TEST(MatrixTest, ProductsAreTheSumsInOrderToTheBit)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<int> special(0, 40);
    const float specials[] = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1e-40f};
    auto entry = [&] {
        const int pick = special(rng);
        if (pick < static_cast<int>(std::size(specials)))
            return specials[pick];
        return std::ldexp(mantissa(rng), exponent(rng));
    };
    for (int n = 0; n < 2000; ++n) {
        Matrix a;
        Matrix b;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                a.At(i, j) = entry();
                b.At(i, j) = entry();
            }
        const Matrix product = a * b;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                volatile float sum = a.At(i, 0) * b.At(0, j);
                sum = sum + a.At(i, 1) * b.At(1, j);
                sum = sum + a.At(i, 2) * b.At(2, j);
                sum = sum + a.At(i, 3) * b.At(3, j);
                const float expected = sum;
                const float got = product.At(i, j);
                EXPECT_TRUE(std::memcmp(&got, &expected, sizeof(float)) == 0 ||
                            (std::isnan(got) && std::isnan(expected)))
                    << n << " (" << i << ", " << j << "): " << got << " against " << expected;
            }
    }
}

TEST(MatrixTest, InverseOfRandomMatricesGivesIdentity)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> entry(-10.0f, 10.0f);
    int tested = 0;
    for (int n = 0; n < 500; ++n) {
        Matrix m;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m.At(i, j) = entry(rng);
        if (std::fabs(m.Determinant()) < 10.0f)
            continue; // keep well-conditioned ones
        Matrix inv = m;
        ASSERT_TRUE(inv.TryInvert());
        EXPECT_LT(MaxDifference(inv * m, Matrix()), 2e-4f) << n;
        EXPECT_LT(MaxDifference(m * inv, Matrix()), 2e-4f) << n;
        ++tested;
    }
    EXPECT_GT(tested, 300);

    // A typical object matrix: rotation, scale and translation.
    Matrix object;
    object.ScaleXYZ(2, 0.5f, 3);
    object.RotateX(0.4f);
    object.RotateY(-1.1f);
    object.TranslateXYZ(100, -20, 3000);
    Matrix inv = object;
    inv.Invert();
    const Vec3 p(3, 4, 5);
    ExpectVecNear(p.TransformCoord(object).TransformCoord(inv), p, 1e-3f);
}

TEST(MatrixTest, SingularInverseIsFatalAndTryInvertLeavesTheMatrix)
{
    Matrix flat;
    flat.ScaleXYZ(1, 0, 1); // an object scaled to nothing in y
    EXPECT_EQ(flat.Determinant(), 0.0f);
    Matrix copy = flat;
    EXPECT_FALSE(copy.TryInvert());
    EXPECT_EQ(copy, flat);
    try {
        copy.Invert();
        FAIL() << "Invert of a singular matrix returned";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Matrix is non-invertable");
    }

    Matrix scale;
    scale.ScaleXYZ(2, 3, 4);
    EXPECT_FLOAT_EQ(scale.Determinant(), 24.0f);
}

TEST(MatrixTest, NearlyEqualIgnoresTheFourthColumn)
{
    Matrix a, b;
    b._44 = 5.0f;
    b._14 = 3.0f;
    EXPECT_TRUE(a.NearlyEqual(b, 0.001f));
    b._41 = 0.0005f;
    EXPECT_TRUE(a.NearlyEqual(b, 0.001f));
    b._41 = 0.001f; // not less than the tolerance
    EXPECT_FALSE(a.NearlyEqual(b, 0.001f));
}

TEST(MatrixTest, TransformPointsInPlace)
{
    Matrix m;
    m.TranslateXYZ(1, 0, 0);
    Vec3 points[2] = {{0, 0, 0}, {1, 2, 3}};
    m.TransformPoints(points, 2);
    EXPECT_EQ(points[0], Vec3(1, 0, 0));
    EXPECT_EQ(points[1], Vec3(2, 2, 3));
    m.TransformPoints(points, 0);
    m.TransformPoints(points, -3);
    EXPECT_EQ(points[0], Vec3(1, 0, 0));
}

TEST(MatrixTest, LookAtMapsTheEyeToTheOriginAndTheTargetOntoPlusZ)
{
    Matrix view;
    view._12 = 99.0f; // old content is ignored
    Matrix::SetLookAt(view, Vec3(0, 0, -10), Vec3(0, 0, 0), Vec3(0, 1, 0));
    Matrix expected;
    expected.SetTranslationXYZ(0, 0, 10);
    EXPECT_EQ(view, expected);

    // From +x looking at the origin: world +z is the camera's right (+x).
    Matrix::SetLookAt(view, Vec3(10, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0));
    ExpectVecNear(Vec3(0, 0, 5).TransformCoord(view), Vec3(5, 0, 10));
    ExpectVecNear(Vec3(0, 3, 0).TransformCoord(view), Vec3(0, 3, 10));
    ExpectVecNear(Vec3(10, 0, 0).TransformCoord(view), Vec3(0, 0, 0));

    // A tilted camera: the target lies on the camera's +z axis at its distance.
    const Vec3 eye(3, 8, -4), target(-2, 1, 6);
    Matrix::SetLookAt(view, eye, target, Vec3(0, 1, 0));
    ExpectVecNear(target.TransformCoord(view), Vec3(0, 0, (target - eye).Length()), 1e-4f);
}

TEST(MatrixTest, LookAtWithUpAlongTheViewDirectionStaysOrthonormal)
{
    Matrix view;
    Matrix::SetLookAt(view, Vec3(0, 0, 0), Vec3(0, 5, 0), Vec3(0, 1, 0));
    const Vec3 r(view._11, view._21, view._31), u(view._12, view._22, view._32), f(view._13, view._23, view._33);
    EXPECT_EQ(f, Vec3(0, 1, 0));
    EXPECT_EQ(u, Vec3(0, 0, 1)); // built from the rotated up vector (0, 0, 1)
    EXPECT_EQ(r, Vec3(-1, 0, 0));
    EXPECT_NEAR(r.Dot(u), 0.0f, 1e-6f);
    EXPECT_NEAR(u.Dot(f), 0.0f, 1e-6f);
}

TEST(MatrixTest, FacingIsTheInverseOfLookAt)
{
    const Vec3 position(5, 2, -7), target(1, 4, 3), up(0, 1, 0);
    Matrix look, facing;
    Matrix::SetLookAt(look, position, target, up);
    Matrix::SetFacing(facing, position, target, up);
    EXPECT_LT(MaxDifference(facing * look, Matrix()), 1e-5f);
    // The object's +z axis points at the target; its origin is the position.
    ExpectVecNear(Vec3(0, 0, 0).TransformCoord(facing), position);
    const Vec3 forward = Vec3(0, 0, 1).TransformNormal(facing);
    ExpectVecNear(forward, (target - position).Normalized());
    EXPECT_GT(Vec3(0, 1, 0).TransformNormal(facing).y, 0.0f);
}

TEST(MatrixTest, PerspectiveAndOrthoMapDepthToZeroOne)
{
    Matrix proj;
    Matrix::SetPerspective(proj, kHalfPi, 2.0f, 1.0f, 100.0f);
    EXPECT_NEAR(proj._22, 1.0f, 1e-6f); // cot(45 degrees)
    EXPECT_NEAR(proj._11, 0.5f, 1e-6f); // divided by the aspect
    EXPECT_EQ(proj._34, 1.0f);
    EXPECT_EQ(proj._44, 0.0f);
    ExpectVecNear(Vec3(0, 0, 1).TransformCoord(proj), Vec3(0, 0, 0));
    ExpectVecNear(Vec3(0, 0, 100).TransformCoord(proj), Vec3(0, 0, 1));
    ExpectVecNear(Vec3(20, 10, 10).TransformCoord(proj), Vec3(1, 1, 0.909091f)); // frustum corner

    Matrix ortho;
    Matrix::SetOrtho(ortho, 10.0f, 2.0f, 5.0f, 105.0f);
    ExpectVecNear(Vec3(20, -10, 5).TransformCoord(ortho), Vec3(1, -1, 0));
    ExpectVecNear(Vec3(-20, 10, 105).TransformCoord(ortho), Vec3(-1, 1, 1));
    EXPECT_EQ(ortho._44, 1.0f);
}

TEST(MatrixTest, GroundTextureMapping)
{
    Matrix m;
    Matrix::SetGroundTextureMapping(m, Vec3(10, 0, 20), Vec2(5, 5));
    ExpectVecNear(Vec3(15, 3, 30).TransformCoord(m), Vec3(1, 2, -3));
    // A negative size mirrors that axis. (The float quarter turn leaves a cosine of about
    // 4e-8, which shows at large coordinates.)
    Matrix::SetGroundTextureMapping(m, Vec3(0, 0, 0), Vec2(1200, -1200));
    ExpectVecNear(Vec3(600, 0, 2400).TransformCoord(m), Vec3(0.5f, -2.0f, 0.0f), 1e-3f);
}

TEST(MatrixTest, FaceProjectionRunsUAlongTheEdge)
{
    const Vec3 p0(1, 2, 3), p1(5, 2, 3), normal(0, 0, -1);
    Matrix m;
    Matrix::SetFaceProjection(m, p0, p1, normal, 0.5f);
    // D = +x, U = D x normal = +y.
    ExpectVecNear((p0 + Vec3(2, 3, 0)).TransformCoord(m), Vec3(1.0f, 1.5f, 0.0f));
    ExpectVecNear((p0 - normal * 2.0f).TransformCoord(m), Vec3(0, 0, 2));

    // A slanted wall face: u is the distance along the edge times the scale.
    const Vec3 a(0, 0, 0), b(3, 0, 4), n = Vec3(4, 0, -3).Normalized();
    Matrix::SetFaceProjection(m, a, b, n, 0.02f);
    const Vec3 q = (a + (b - a) * 0.5f + Vec3(0, 10, 0)).TransformCoord(m);
    EXPECT_NEAR(std::fabs(q.x), 0.02f * 2.5f, 1e-6f);
    EXPECT_NEAR(std::fabs(q.y), 0.02f * 10.0f, 1e-6f);

    // Degenerate edge and normal fall back to +x and +y.
    Matrix::SetFaceProjection(m, a, a, Vec3(0, 0, 1), 1.0f);
    ExpectVecNear(Vec3(1, 0, 0).TransformCoord(m), Vec3(1, 0, 0));
    Matrix::SetFaceProjection(m, a, b, Vec3(0, 0, 0), 1.0f);
    EXPECT_TRUE(std::isfinite(m._11));
}

// GLU (loaded at run time; the test is skipped without it) judges the projection and the
// inverse: OpenGL's column-vector matrices have the same memory order as ours.
struct Glu
{
    using ProjectFn = int (*)(double, double, double, const double*, const double*, const int*, double*, double*,
                              double*);
    using UnProjectFn = int (*)(double, double, double, const double*, const double*, const int*, double*, double*,
                                double*);
    void* handle = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
    ProjectFn project = handle ? reinterpret_cast<ProjectFn>(dlsym(handle, "gluProject")) : nullptr;
    UnProjectFn unproject = handle ? reinterpret_cast<UnProjectFn>(dlsym(handle, "gluUnProject")) : nullptr;
    ~Glu()
    {
        if (handle)
            dlclose(handle);
    }
    bool Ok() const { return project && unproject; }
};

void ToDoubles(const Matrix& m, double out[16])
{
    float f[16];
    m.ToArray(f);
    for (int i = 0; i < 16; ++i)
        out[i] = f[i];
}

TEST(MatrixTest, ViewProjectionAgreesWithGlu)
{
    Glu glu;
    if (!glu.Ok())
        GTEST_SKIP() << "libGLU not available";

    Matrix view, proj;
    Matrix::SetLookAt(view, Vec3(300, 250, -400), Vec3(20, 0, 50), Vec3(0, 1, 0));
    Matrix::SetPerspective(proj, 0.8f, 640.0f / 480.0f, 6.0f, 30000.0f);
    double mv[16], pj[16];
    ToDoubles(view, mv);
    ToDoubles(proj, pj);
    const int viewport[4] = {0, 0, 640, 480};
    const Matrix vp = view * proj;
    Matrix inverse = vp;
    inverse.Invert();

    const Vec3 points[] = {{20, 0, 50}, {-100, 30, 200}, {150, -5, -20}, {0, 80, 0}};
    for (const Vec3& p : points) {
        double wx, wy, wz;
        ASSERT_TRUE(glu.project(p.x, p.y, p.z, mv, pj, viewport, &wx, &wy, &wz));
        const Vec3 clip = p.TransformCoord(vp);
        const double sx = (1.0 + clip.x) * 640.0 / 2.0;
        const double sy = (1.0 - clip.y) * 480.0 / 2.0; // screen rows run downwards
        EXPECT_NEAR(sx, wx, 1e-2);
        EXPECT_NEAR(sy, 480.0 - wy, 1e-2);

        // GLU inverts on its own; our inverse must bring the clip point back to the world.
        double ox, oy, oz;
        ASSERT_TRUE(glu.unproject(wx, wy, wz, mv, pj, viewport, &ox, &oy, &oz));
        const Vec3 back = clip.TransformCoord(inverse);
        EXPECT_NEAR(back.x, ox, 0.05);
        EXPECT_NEAR(back.y, oy, 0.05);
        EXPECT_NEAR(back.z, oz, 0.05);
    }
}

} // namespace
