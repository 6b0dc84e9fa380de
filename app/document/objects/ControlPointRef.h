#pragma once

#include <cstdint>
#include <functional>

#include "core/math/Vec3.h"

class Object;

// One control point of one outline object: the object and the point's index. The point tools and the scene's
// point selection keep these; a reference without an object stands for no point.
struct ControlPointRef
{
    Object* object = nullptr;
    int32_t index = 0;

    ControlPointRef() = default;
    ControlPointRef(Object* pointObject, int32_t pointIndex) : object(pointObject), index(pointIndex) {}

    // The object's point (Object::GetPoint); (0, 0, 0) without an object.
    Vec3 GetPosition() const;
    // Moves the object's point (Object::SetPoint with the notify flag) and answers whether it moved; false and
    // nothing done without an object.
    bool SetPosition(const Vec3& position, bool notify) const;

    bool operator==(const ControlPointRef&) const = default;
    // By object, then by point index (for sorted sets).
    bool operator<(const ControlPointRef& other) const
    {
        if (object != other.object)
            return std::less<const Object*>()(object, other.object);
        return index < other.index;
    }
};
