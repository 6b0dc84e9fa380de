/*
 * Reaches the pellet interface by a run-time cast from Object.
 */
#include "app/document/objects/DroppedFood.h"

#include "app/document/objects/Object.h"

DroppedFood::~DroppedFood() = default;

DroppedFood* DroppedFood::Of(Object* object)
{
    return dynamic_cast<DroppedFood*>(object);
}
