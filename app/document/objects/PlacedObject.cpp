/*
 * Keeps a point and a turn about the vertical axis, and follows each edit of them with a rebuild.
 * Move and SetTransform change the position alone and end in RebuildMoved, while Rotate changes
 * both and ends in RebuildChanged. Placement takes its turn from GetAngle, which gives radians for
 * either stored form.
 */
#include "app/document/objects/PlacedObject.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;

// An angle in radians wrapped into [-pi, pi); 0 for one that is not finite.
float WrapRadians(float angle)
{
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    if (!std::isfinite(angle))
        return 0.0f;
    // fmod keeps the sign of its input, so a negative remainder is lifted by a full turn: -270
    // degrees becomes -90, then 270, then 90. Exactly 180 comes out as -180.
    angle = std::fmod(angle + std::numbers::pi_v<float>, twoPi);
    if (angle < 0.0f)
        angle += twoPi;
    return angle - std::numbers::pi_v<float>;
}

} // namespace

PlacedObject::PlacedObject(const ObjectHandle& ownHandle, AngleForm form) : Object(ownHandle), angleForm(form) {}

PlacedObject::~PlacedObject() = default;

float PlacedObject::WrappedDegrees(float radians)
{
    return WrapRadians(radians) * kDegrees;
}

float PlacedObject::GetAngle()
{
    return angleForm == AngleForm::kWrappedDegrees ? angle * kRadians : angle;
}

void PlacedObject::Move(const Matrix&, const Vec3& startPosition, const Vec3& displacement)
{
    position = startPosition + displacement;
    RebuildMoved();
}

void PlacedObject::Rotate(const Matrix&, const Vec3& centre, const Vec3& startPosition, float startAngle,
                          float extraAngle)
{
    Matrix turn;
    turn.RotateY(extraAngle);
    // Worked from the start values, not the current ones, so repeated calls with a growing
    // extraAngle do not add up.
    position = centre + (startPosition - centre).TransformCoord(turn);
    angle = angleForm == AngleForm::kWrappedDegrees ? WrappedDegrees(startAngle + extraAngle) : startAngle + extraAngle;
    RebuildChanged();
}

Matrix PlacedObject::GetTransform()
{
    return Placement();
}

Matrix PlacedObject::Placement()
{
    Matrix placement;
    placement.RotateY(GetAngle());
    placement.SetTranslation(position);
    return placement;
}

void PlacedObject::SetTransform(const Matrix& transform)
{
    position = Vec3(transform._41, transform._42, transform._43);
    RebuildMoved();
}

void PlacedObject::RebuildMoved()
{
    RebuildChanged();
}
