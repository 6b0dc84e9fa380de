/*
 * Finds an object's camera-path side with a run-time cast across its base classes.
 */
#include "app/document/objects/WalkthroughCamera.h"

#include "app/document/objects/Object.h"

WalkthroughCamera::~WalkthroughCamera() = default;

WalkthroughCamera* WalkthroughCamera::Of(Object* object)
{
    return dynamic_cast<WalkthroughCamera*>(object);
}
