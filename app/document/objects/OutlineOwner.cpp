/*
 * Keeps the edited outline in shape and passes each change on to a rebuild hook: a transform
 * reaches RebuildMoved or RebuildChanged by the class's rule, a point edit reaches RebuildChanged
 * once the closed flag is settled.
 */
#include "app/document/objects/OutlineOwner.h"

#include "engine/outline/Polyline.h"

OutlineOwner::OutlineOwner(const ObjectHandle& ownHandle, MovedOnlyRule rule, Closing closingRule)
    : Object(ownHandle), movedOnly(rule), closing(closingRule)
{
}

OutlineOwner::~OutlineOwner() = default;

Matrix OutlineOwner::GetTransform()
{
    return shape.GetTransform();
}

void OutlineOwner::SetTransform(const Matrix& transform)
{
    // Read before the store, since the rule compares the old transform with the new one.
    const Matrix before = shape.GetTransform();
    shape.SetTransform(transform);
    if (movedOnly && movedOnly(before, transform))
        RebuildMoved();
    else
        RebuildChanged();
}

void OutlineOwner::OnShapeChanged()
{
    if (closing != Closing::kAsEdited)
        shape.SetClosed(closing == Closing::kClosed);
    RebuildChanged();
}

bool OutlineOwner::GetScreenRect(ScreenRect& rect)
{
    return Polyline::ScreenRectOf(ScreenOutline(), &rect);
}

void OutlineOwner::RebuildMoved()
{
    RebuildChanged();
}

const Vec3List& OutlineOwner::ScreenOutline()
{
    return shape.GetCurve().points;
}
