#include "engine/model/Quaternion.h"

#include <cmath>

#include "core/math/Matrix.h"

namespace {

// Below this distance from a full alignment the arc formula loses precision.
constexpr float kLinearThreshold = 0.000001f;

} // namespace

Quaternion SlerpQuaternion(const Quaternion& a, const Quaternion& b, float t)
{
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation: take the one that is nearer a.
    float sign = 1.0f;
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float wa = 1.0f - t;
    float wb = t;
    if (1.0f - cosine > kLinearThreshold) {
        const float theta = std::acos(std::fmin(cosine, 1.0f));
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    wb *= sign;
    return Quaternion{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

Matrix MatrixFromQuaternion(const Quaternion& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix m;
    m._11 = 1.0f - 2.0f * (yy + zz);
    m._12 = 2.0f * (xy + wz);
    m._13 = 2.0f * (xz - wy);
    m._21 = 2.0f * (xy - wz);
    m._22 = 1.0f - 2.0f * (xx + zz);
    m._23 = 2.0f * (yz + wx);
    m._31 = 2.0f * (xz + wy);
    m._32 = 2.0f * (yz - wx);
    m._33 = 1.0f - 2.0f * (xx + yy);
    return m;
}
