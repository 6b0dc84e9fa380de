#pragma once

#include "app/document/objects/Object.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"

// What every object standing at one point and turned about the vertical axis through it answers the same way (placed
// models, standing pictures, the sculpting rectangles; later the fountains, jets, sprinkler heads, the compass and
// the actors): its position and its angle, the move and the turn about a centre the transform tools ask for, and the
// transform they give. A class names the form it keeps its angle in and what it rebuilds; it writes no forwarder of
// its own. It is no class of the class table: a class built on it names it as its base in its class identity and
// is a kind of Object alone.
class PlacedObject : public Object
{
public:
    // The form of the stored angle: radians as turned, or degrees with the turn first wrapped into [-pi, pi) (the
    // models' "Angles", whose second value is the turn).
    enum class AngleForm
    {
        kRadians,
        kWrappedDegrees,
    };

    ~PlacedObject() override;

    // ---- Object ----

    Vec3 GetPosition() override { return position; }
    // The angle in radians, whatever its stored form.
    float GetAngle() override;
    // The position becomes the start position moved by the displacement; then RebuildMoved.
    void Move(const Matrix& start, const Vec3& startPosition, const Vec3& displacement) override;
    // The start position turned about the vertical axis through the centre by extraAngle, the angle startAngle +
    // extraAngle in the class's form; then RebuildChanged.
    void Rotate(const Matrix& start, const Vec3& centre, const Vec3& startPosition, float startAngle,
                float extraAngle) override;
    // Placement().
    Matrix GetTransform() override;
    // The transform's translation becomes the position; then RebuildMoved.
    void SetTransform(const Matrix& transform) override;

protected:
    PlacedObject(const ObjectHandle& handle, AngleForm form);

    // The rebuild after a turn: everything that follows from the placement.
    virtual void RebuildChanged() = 0;
    // The rebuild after a move: by default that of a turn.
    virtual void RebuildMoved();

    // The turn by the angle, then the move to the position.
    Matrix Placement();
    // A turn in radians as the wrapped-degrees form stores it.
    static float WrappedDegrees(float radians);

    Vec3 position;
    // In the class's form.
    float angle = 0.0f;

private:
    AngleForm angleForm;
};
