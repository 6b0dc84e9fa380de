/*
 * Forwards point reads and moves to the referenced object, passing the index on as it is.
 */
#include "app/document/objects/ControlPointRef.h"

#include "app/document/objects/Object.h"

Vec3 ControlPointRef::GetPosition() const
{
    return object ? object->GetPoint(index) : Vec3(0.0f, 0.0f, 0.0f);
}

bool ControlPointRef::SetPosition(const Vec3& position, bool notify) const
{
    return object && object->SetPoint(index, position, notify);
}
