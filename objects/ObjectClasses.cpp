/*
 * Hands the class table a creation function for each object class under its name, and in most rows
 * the class's InitClass as well. Both are passed as function pointers and not called here. Beside
 * them, some classes give the test row table a function that makes a sample object from a file
 * name and a position. Structures, water features and walkthrough classes add their rows through
 * installers of their own, called from the same function.
 */
#include "objects/ObjectClasses.h"

#include "app/document/TestRowFactories.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/plants/Plant.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/plants/designers/ShrubEditor.h"
#include "objects/plants/designers/TreeEditor.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "objects/plants/models/Light.h"
#include "objects/plants/models/Picture.h"
#include "objects/plants/models/Rock.h"
#include "objects/structures/StructureClasses.h"
#include "objects/terrain/RenderTerrainLMap.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"
#include "objects/terrain/ground/Overlay.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/ground/Region.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/water/Stream.h"
#include "objects/water/WaterFeatureClasses.h"
#include "objects/walkthrough/WalkthroughClasses.h"

namespace {

// The Test menu's material rows: a square region of the texture at the grid point.
Object* MakeMaterialSquare(const std::string& file, const Vec3& position)
{
    constexpr float kSide = 48.0f;
    auto* region = CreateObjectOf<Region>(ClassIds::Region);
    if (!region)
        return nullptr;
    // The given point is one corner, not the centre. The outline runs from it along z, then along
    // x, then back, all at the point's own height: a position of (100, 0, 200) gives (100, 0,
    // 200), (100, 0, 248), (148, 0, 248) and (148, 0, 200).
    const Vec3List square{position, position + Vec3(0.0f, 0.0f, kSide), position + Vec3(kSide, 0.0f, kSide),
                          position + Vec3(kSide, 0.0f, 0.0f)};
    region->SetGroundTexture(file);
    // One value for each of the four corners: an outline with another number of points needs this
    // count changed with it.
    region->Init(square, std::vector<float>(4, 1.0f), Region::kDefaultMaterialSize);
    return region;
}

} // namespace

void InstallObjectClasses()
{
    // This row and the next pass no class initialiser and so take Install's own default for it;
    // the other rows written out below pass their InitClass.
    ClassTable::Install("Terrain", CreateInstance<Terrain>);
    ClassTable::Install("RenderTerrainLMap", CreateInstance<RenderTerrainLMap>);
    ClassTable::Install("AreaGrader", CreateInstance<AreaGrader>, AreaGrader::InitClass);
    ClassTable::Install("PathGrader", CreateInstance<PathGrader>, PathGrader::InitClass);
    ClassTable::Install("Slope", CreateInstance<Slope>, Slope::InitClass);
    ClassTable::Install("HeightGrid", CreateInstance<HeightGrid>, HeightGrid::InitClass);
    ClassTable::Install("HeightMap", CreateInstance<HeightMap>, HeightMap::InitClass);
    ClassTable::Install("RetWall", CreateInstance<RetWall>, RetWall::InitClass);
    ClassTable::Install("Edging", CreateInstance<Edging>, Edging::InitClass);
    ClassTable::Install("Region", CreateInstance<Region>, Region::InitClass);
    ClassTable::Install("Path", CreateInstance<Path>, Path::InitClass);
    ClassTable::Install("Overlay", CreateInstance<Overlay>, Overlay::InitClass);
    // A region needs an outline and not just a point, so its test row goes through the local
    // function above. The other classes registered here pass a static function of their own that
    // takes the same file name and position.
    TestRowFactories::Register("Region", MakeMaterialSquare);
    // Placed models and pictures.
    ClassTable::Install("Accessory", CreateInstance<Accessory>, Accessory::InitClass);
    ClassTable::Install("Column", CreateInstance<Column>, Column::InitClass);
    ClassTable::Install("Picture", CreateInstance<Picture>, Picture::InitClass);
    TestRowFactories::Register("Accessory", Accessory::MakeForTestRow);
    TestRowFactories::Register("Column", Column::MakeForTestRow);
    TestRowFactories::Register("Picture", Picture::MakeForTestRow);
    // Plants, rocks and landscape lights.
    ClassTable::Install("Plant", CreateInstance<Plant>, Plant::InitClass);
    ClassTable::Install("Rock", CreateInstance<Rock>, Rock::InitClass);
    ClassTable::Install("Light", CreateInstance<Light>, Light::InitClass);
    TestRowFactories::Register("Plant", Plant::MakeForTestRow);
    TestRowFactories::Register("Rock", Rock::MakeForTestRow);
    TestRowFactories::Register("Light", Light::MakeForTestRow);
    // Hedges.
    ClassTable::Install("Hedge", CreateInstance<Hedge>, Hedge::InitClass);
    // The tree and shrub designers.
    ClassTable::Install("TreeEditor", CreateInstance<TreeEditor>, TreeEditor::InitClass);
    ClassTable::Install("ShrubEditor", CreateInstance<ShrubEditor>, ShrubEditor::InitClass);
    // Houses and what hangs on their walls.
    InstallStructureClasses();
    // Water features and rock borders.
    ClassTable::Install("RockBorder", CreateInstance<RockBorder>, RockBorder::InitClass);
    ClassTable::Install("Pond", CreateInstance<Pond>, Pond::InitClass);
    ClassTable::Install("Stream", CreateInstance<Stream>, Stream::InitClass);
    // Fountains and waterfalls.
    InstallWaterFeatureClasses();
    // Camera paths of the walkthrough.
    InstallWalkthroughClasses();
}
