/*
 * Reaches the compass interface by a run-time cast across base classes.
 */
#include "app/document/objects/CompassAccess.h"

#include "app/document/objects/Object.h"

CompassAccess::~CompassAccess() = default;

CompassAccess* CompassAccess::Of(Object* object)
{
    return dynamic_cast<CompassAccess*>(object);
}
