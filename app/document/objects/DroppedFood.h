#pragma once

#include "core/math/Vec3.h"

class Object;

// What the walkthrough asks of a fish-food pellet it throws: to start falling from a point with a velocity. The
// pellet class derives from this interface as well as from its object base; the walkthrough makes pellets by class
// id and reaches them through Of.
class DroppedFood
{
public:
    virtual ~DroppedFood();

    // The pellet starts at position, moving with velocity (world units a second).
    virtual void Drop(const Vec3& position, const Vec3& velocity) = 0;

    // The object as a pellet; null for any other object and for null.
    static DroppedFood* Of(Object* object);
};
