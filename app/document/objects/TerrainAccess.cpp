/*
 * Finds an object's terrain side with a run-time cast across its base classes.
 */
#include "app/document/objects/TerrainAccess.h"

#include "app/document/objects/Object.h"

TerrainAccess::~TerrainAccess() = default;

TerrainAccess* TerrainAccess::Of(Object* object)
{
    return dynamic_cast<TerrainAccess*>(object);
}
