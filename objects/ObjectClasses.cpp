#include "objects/ObjectClasses.h"

#include "core/base/ClassTable.h"
#include "objects/terrain/RenderTerrainLMap.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"

void InstallObjectClasses()
{
    ClassTable::Install("Terrain", CreateInstance<Terrain>);
    ClassTable::Install("RenderTerrainLMap", CreateInstance<RenderTerrainLMap>);
    ClassTable::Install("HeightGrid", CreateInstance<HeightGrid>, HeightGrid::InitClass);
    ClassTable::Install("HeightMap", CreateInstance<HeightMap>, HeightMap::InitClass);
    ClassTable::Install("RetWall", CreateInstance<RetWall>, RetWall::InitClass);
    ClassTable::Install("Edging", CreateInstance<Edging>, Edging::InitClass);
}
