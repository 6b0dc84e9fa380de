#include "objects/structures/StructureClasses.h"

#include "app/document/TestRowFactories.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/structures/annotations/Compass.h"
#include "objects/structures/annotations/Dimension.h"
#include "objects/structures/annotations/Text.h"
#include "objects/structures/buildings/Building.h"
#include "objects/structures/buildings/WallObjectKinds.h"

void InstallStructureClasses()
{
    // Houses.
    ClassTable::Install("Building", CreateInstance<Building>, Building::InitClass);
    // What hangs on their walls.
    ClassTable::Install("WallObject", nullptr, WallObject::InitClass);
    ClassTable::Install("Window", CreateInstance<Window>, Window::InitClass);
    ClassTable::Install("Door", CreateInstance<Door>, Door::InitClass);
    ClassTable::Install("BuildingLight", CreateInstance<BuildingLight>, BuildingLight::InitClass);
    TestRowFactories::Register("Window", Window::MakeForTestRow);
    TestRowFactories::Register("Door", Door::MakeForTestRow);
    TestRowFactories::Register("BuildingLight", BuildingLight::MakeForTestRow);
    // The plan's annotations: the scene's north arrow, dimension lines and text labels.
    ClassTable::Install("Compass", CreateInstance<Compass>, Compass::InitClass);
    ClassTable::Install("Dimension", CreateInstance<Dimension>, Dimension::InitClass);
    ClassTable::Install("Text", CreateInstance<Text>, Text::InitClass);
}
