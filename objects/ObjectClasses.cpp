#include "objects/ObjectClasses.h"

#include "core/base/ClassTable.h"
#include "objects/terrain/RenderTerrainLMap.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"

void InstallObjectClasses()
{
    ClassTable::Install("Terrain", CreateInstance<Terrain>);
    ClassTable::Install("RenderTerrainLMap", CreateInstance<RenderTerrainLMap>);
    ClassTable::Install("AreaGrader", CreateInstance<AreaGrader>, AreaGrader::InitClass);
    ClassTable::Install("PathGrader", CreateInstance<PathGrader>, PathGrader::InitClass);
    ClassTable::Install("Slope", CreateInstance<Slope>, Slope::InitClass);
}
