#include "objects/ObjectClasses.h"

#include "app/document/TestRowFactories.h"
#include "core/base/ClassTable.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "objects/plants/models/Picture.h"
#include "objects/terrain/RenderTerrainLMap.h"
#include "objects/terrain/Terrain.h"

void InstallObjectClasses()
{
    ClassTable::Install("Terrain", CreateInstance<Terrain>);
    ClassTable::Install("RenderTerrainLMap", CreateInstance<RenderTerrainLMap>);
    // Placed models and pictures.
    ClassTable::Install("Accessory", CreateInstance<Accessory>, Accessory::InitClass);
    ClassTable::Install("Column", CreateInstance<Column>, Column::InitClass);
    ClassTable::Install("Picture", CreateInstance<Picture>, Picture::InitClass);
    TestRowFactories::Register("Accessory", Accessory::MakeForTestRow);
    TestRowFactories::Register("Column", Column::MakeForTestRow);
    TestRowFactories::Register("Picture", Picture::MakeForTestRow);
}
