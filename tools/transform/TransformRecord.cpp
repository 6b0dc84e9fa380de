/*
 * Ties one object's state at the press to the change made since, and hands both to the object's
 * own Move, Rotate or Scale. Apply and Revert make the same call and differ only in the change
 * they pass.
 */
#include "tools/transform/TransformRecord.h"

#include "app/document/objects/Object.h"

// The base state is read here once, so a record must be built before the drag touches its object.
TransformRecord::TransformRecord(Object& target)
    : object(target.handle), baseTransform(target.GetTransform()), basePosition(target.GetPosition())
{
}

TransformRecord::~TransformRecord() = default;

Object* TransformRecord::Resolve() const
{
    return Object::ResolveObject(object);
}

MoveRecord::MoveRecord(Object& target) : TransformRecord(target) {}

void MoveRecord::Apply()
{
    if (Object* target = Resolve())
        target->Move(baseTransform, basePosition, offset);
}

void MoveRecord::Revert()
{
    // The stored offset stays as it is, so a later Apply can repeat the move.
    if (Object* target = Resolve())
        target->Move(baseTransform, basePosition, Vec3(0.0f, 0.0f, 0.0f));
}

RotateRecord::RotateRecord(Object& target) : TransformRecord(target), baseAngle(target.GetAngle()) {}

void RotateRecord::Apply()
{
    // The constructor does not set the pivot; TransformTool fills it in before the first Apply.
    if (Object* target = Resolve())
        target->Rotate(baseTransform, pivot, basePosition, baseAngle, angleDelta);
}

void RotateRecord::Revert()
{
    if (Object* target = Resolve())
        target->Rotate(baseTransform, pivot, basePosition, baseAngle, 0.0f);
}

ScaleRecord::ScaleRecord(Object& target) : TransformRecord(target), baseSize(target.GetSize()) {}

void ScaleRecord::Apply()
{
    if (Object* target = Resolve())
        target->Scale(baseTransform, pivot, basePosition, baseSize, sizeDelta);
}

void ScaleRecord::Revert()
{
    if (Object* target = Resolve())
        target->Scale(baseTransform, pivot, basePosition, baseSize, Vec3(0.0f, 0.0f, 0.0f));
}
