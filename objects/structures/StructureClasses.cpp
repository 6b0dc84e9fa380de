#include "objects/structures/StructureClasses.h"

#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/structures/buildings/Building.h"

void InstallStructureClasses()
{
    // Houses.
    ClassTable::Install("Building", CreateInstance<Building>, Building::InitClass);
}
