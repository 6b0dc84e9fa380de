/*
 * Pins the sign of the cross product, the in-place normalisation with its lower limit, and the two
 * ways through a row-vector matrix: as a position, with translation and division by w, or as a
 * direction, with neither.
 */
#include "core/math/Vec3.h"

#include "core/math/Matrix.h"
#include "core/math/Vec2.h"

#include <gtest/gtest.h>

namespace {

TEST(Vec3Test, CrossProductIsLeftHandedXYZ)
{
    const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_EQ(x.Cross(y), z);
    EXPECT_EQ(y.Cross(z), x);
    EXPECT_EQ(z.Cross(x), y);
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    EXPECT_EQ(Vec3::Cross(Vec3(1, 2, 3), Vec3(4, 5, 6)), Vec3(-3, 6, -3));
    EXPECT_EQ(Vec3::Dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);
}

TEST(Vec3Test, NormalizeVec3)
{
    Vec3 v(3, 0, 4);
    // The return value is the length before normalising, here sqrt(9 + 16) = 5. Callers get it
    // even when the vector is too short to be changed.
    EXPECT_EQ(v.NormalizeVec3(), 5.0f);
    EXPECT_EQ(v, Vec3(0.6f, 0.0f, 0.8f));

    // At or below 0.000001 the vector is left as it is.
    Vec3 tiny(0.0000005f, 0, 0);
    EXPECT_EQ(tiny.NormalizeVec3(), 0.0000005f);
    EXPECT_EQ(tiny, Vec3(0.0000005f, 0, 0));
    Vec3 zero;
    EXPECT_EQ(zero.NormalizeVec3(), 0.0f);
    EXPECT_EQ(zero, Vec3());

    EXPECT_EQ(Vec3(0, -2, 0).Normalized(), Vec3(0, -1, 0));
}

TEST(Vec3Test, TransformCoordDividesByWAndTransformNormalIgnoresTranslation)
{
    Matrix m;
    m.RotateY(1.5707964f);
    m.TranslateXYZ(10, 20, 30);
    const Vec3 p = Vec3(1, 0, 0).TransformCoord(m);
    EXPECT_NEAR(p.x, 10.0f, 1e-6f);
    EXPECT_NEAR(p.y, 20.0f, 1e-6f);
    EXPECT_NEAR(p.z, 29.0f, 1e-6f); // +x turned toward -z, then moved
    const Vec3 n = Vec3(1, 0, 0).TransformNormal(m);
    EXPECT_NEAR(n.x, 0.0f, 1e-6f);
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);

    Matrix w; // w = 2 for every point
    w._44 = 2.0f;
    EXPECT_EQ(Vec3(2, 4, 6).TransformCoord(w), Vec3(1, 2, 3));
    EXPECT_EQ(Vec3(2, 4, 6).TransformNormal(w), Vec3(2, 4, 6));
}

TEST(Vec3Test, Vec2Basics)
{
    EXPECT_EQ(Vec2(1, -2).Scale(3), Vec2(3, -6));
    EXPECT_EQ(Vec2(3, 4).Length(), 5.0f);
    EXPECT_EQ(Vec2(1, 2) + Vec2(3, 4), Vec2(4, 6));
}

} // namespace
