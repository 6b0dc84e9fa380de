#pragma once

#include "core/base/ObjectHandle.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"

class Object;

// One selected object's part of a transform drag: the object by handle (it may go away meanwhile), and its state at
// the press. Apply puts the object where the drag's change so far takes it from that state, so every step starts
// again from the press and long drags gather no error; Revert puts it back where it was. An object that no longer
// resolves is skipped.
class TransformRecord
{
public:
    explicit TransformRecord(Object& object);
    virtual ~TransformRecord();
    TransformRecord(const TransformRecord&) = delete;
    TransformRecord& operator=(const TransformRecord&) = delete;

    virtual void Apply() = 0;
    virtual void Revert() = 0;

    // The object, or null when it has gone.
    Object* Resolve() const;

    ObjectHandle object;
    // The object's transform and position at the press.
    Matrix baseTransform;
    Vec3 basePosition;
    // The centre of the rotation and the scaling: the mean position of the selection at the press.
    Vec3 pivot;
};

// Object::Move by the offset.
class MoveRecord : public TransformRecord
{
public:
    explicit MoveRecord(Object& object);
    void Apply() override;
    void Revert() override;

    Vec3 offset;
};

// Object::Rotate about the pivot by the change of angle (radians).
class RotateRecord : public TransformRecord
{
public:
    explicit RotateRecord(Object& object);
    void Apply() override;
    void Revert() override;

    // The object's angle at the press.
    float baseAngle = 0.0f;
    float angleDelta = 0.0f;
};

// Object::Scale about the pivot by the change of the scale factors.
class ScaleRecord : public TransformRecord
{
public:
    explicit ScaleRecord(Object& object);
    void Apply() override;
    void Revert() override;

    // The object's scale factors at the press.
    Vec3 baseSize;
    Vec3 sizeDelta;
};
