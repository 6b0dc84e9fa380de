#include "objects/ObjectClasses.h"

#include "core/base/ClassTable.h"
#include "objects/terrain/RenderTerrainLMap.h"
#include "objects/terrain/Terrain.h"

void InstallObjectClasses()
{
    ClassTable::Install("Terrain", CreateInstance<Terrain>);
    ClassTable::Install("RenderTerrainLMap", CreateInstance<RenderTerrainLMap>);
}
