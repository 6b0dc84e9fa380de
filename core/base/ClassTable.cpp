/*
 * Holds the fixed list of classes as static descriptors and feeds it to a registry, which turns
 * row order into class ids. Install puts creation and initialisation functions into a row found by
 * name; RegisterAll appends the rows in order and writes each returned id into its ClassIds
 * variable. The two can run in either order, because the registry points at the rows themselves
 * and functions installed later take effect without registering again. Both of them, and GetName,
 * work on the one array that GetEntries returns.
 */
#include "core/base/ClassTable.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Control.h"
#include "core/base/Program.h"

#include <cstring>

// A table row passes only a name and an id variable, so both functions start as null and the row
// creates nothing until Install fills it. The constructor must not become explicit, because the
// rows in GetEntries are brace lists converted to entries.
ClassTableEntry::ClassTableEntry(const char* name, int& idVariable, CreateFunction create, InitFunction init)
    : ClassDescriptor(name, idVariable), createFunction(create), initFunction(init)
{
}

// A row without a creation function gives null, and ClassRegistry passes that null on to its
// caller instead of stopping as it does for an unknown id or name. Code that creates by class has
// to allow for it.
Control* ClassTableEntry::Create(const ObjectHandle& handle) const
{
    return createFunction ? createFunction(handle) : nullptr;
}

// Runs whatever Install stored last, so a function installed after ClassRegistry::InitClasses has
// passed this row is not run by that pass.
void ClassTableEntry::InitClass()
{
    if (initFunction)
        initFunction();
}

// The array is a local static, built on the first call, so it can be used even while globals of
// other files are being initialised. Entries have no default constructor, so the compiler rejects
// a list shorter than kClassCount as well as a longer one. It does not notice two swapped rows or
// a row bound to another class's variable, and either would change what an id means. For example,
// "Fence" is row 20 and so has id 21.
ClassTableEntry* ClassTable::GetEntries()
{
    // One row per class, in class-id order: row i is id i + 1. The order is
    // part of the landscape file format; never reorder, insert or remove rows.
    // When a class is built, it takes its id and name from its row with one
    // line in its class body (core/base/ClassIdentity.h):
    //     BRELLOW_CLASS(Fence, Object);
    // and the installer of the library that holds it names its creation and,
    // when it has one, its class initialisation (a static function of the
    // class):
    //     ClassTable::Install("Fence", CreateInstance<Fence>, Fence::InitClass);
    // An abstract class gets no creation; one with a class initialisation
    // names it after a null creation:
    //     ClassTable::Install("Object", nullptr, Object::InitClass);
    // The comments below say which rows are abstract and which classes are
    // not built yet.
    // clang-format off
    static ClassTableEntry entries[kClassCount] = {
        {"Control",               ClassIds::Control},                 // abstract
        {"Scene",                 ClassIds::Scene},
        {"View",                  ClassIds::View},
        {"Effect",                ClassIds::Effect},                  // abstract
        {"LightEffect",           ClassIds::LightEffect},
        {"ParticleEmitter",       ClassIds::ParticleEmitter},
        {"Skybox",                ClassIds::Skybox},
        {"WaterRippleEmitter",    ClassIds::WaterRippleEmitter},
        {"Accessory",             ClassIds::Accessory},
        {"Actor",                 ClassIds::Actor},
        {"AreaGrader",            ClassIds::AreaGrader},
        {"BuildingLight",         ClassIds::BuildingLight},
        {"Building",              ClassIds::Building},
        {"Column",                ClassIds::Column},
        {"Compass",               ClassIds::Compass},
        {"Deck",                  ClassIds::Deck},
        {"DeckStairs",            ClassIds::DeckStairs},
        {"Dimension",             ClassIds::Dimension},
        {"Door",                  ClassIds::Door},
        {"Edging",                ClassIds::Edging},
        {"Fence",                 ClassIds::Fence},
        {"FenceGate",             ClassIds::FenceGate},
        {"Fountain",              ClassIds::Fountain},
        {"Group",                 ClassIds::Group},
        {"Hedge",                 ClassIds::Hedge},
        {"HeightGrid",            ClassIds::HeightGrid},
        {"HeightMap",             ClassIds::HeightMap},
        {"JumpingJet",            ClassIds::JumpingJet},
        {"Light",                 ClassIds::Light},
        {"LotBoundary",           ClassIds::LotBoundary},
        {"Object",                ClassIds::Object},                  // abstract
        {"Overlay",               ClassIds::Overlay},
        {"Path",                  ClassIds::Path},
        {"PathGrader",            ClassIds::PathGrader},
        {"Patio",                 ClassIds::Patio},
        {"PatioStairs",           ClassIds::PatioStairs},
        {"Picture",               ClassIds::Picture},
        {"Plant",                 ClassIds::Plant},
        {"Pond",                  ClassIds::Pond},
        {"LiveviewCamera",        ClassIds::LiveviewCamera},
        {"Region",                ClassIds::Region},
        {"RetWall",               ClassIds::RetWall},
        {"Rock",                  ClassIds::Rock},
        {"RockBorder",            ClassIds::RockBorder},
        {"ShrubEditor",           ClassIds::ShrubEditor},
        {"Slope",                 ClassIds::Slope},
        {"SprinklerHead",         ClassIds::SprinklerHead},
        {"SprinklerLine",         ClassIds::SprinklerLine},
        {"Stream",                ClassIds::Stream},
        {"Terrain",               ClassIds::Terrain},
        {"RenderTerrainLMap",     ClassIds::RenderTerrainLMap},
        {"Text",                  ClassIds::Text},
        {"TreeEditor",            ClassIds::TreeEditor},
        {"WallObject",            ClassIds::WallObject},              // abstract
        {"Waterfall",             ClassIds::Waterfall},
        {"Window",                ClassIds::Window},
        {"AddAccessoryTool",      ClassIds::AddAccessoryTool},
        {"AddAreaGraderTool",     ClassIds::AddAreaGraderTool},
        {"AddBuildingLightTool",  ClassIds::AddBuildingLightTool},
        {"AddBuildingTool",       ClassIds::AddBuildingTool},
        {"AddColumnTool",         ClassIds::AddColumnTool},
        {"AddDeckStairsTool",     ClassIds::AddDeckStairsTool},
        {"AddDeckTool",           ClassIds::AddDeckTool},
        {"AddDimensionTool",      ClassIds::AddDimensionTool},
        {"AddDoorTool",           ClassIds::AddDoorTool},
        {"AddEdgingTool",         ClassIds::AddEdgingTool},
        {"AddFenceGateTool",      ClassIds::AddFenceGateTool},
        {"AddFenceTool",          ClassIds::AddFenceTool},
        {"AddFountainTool",       ClassIds::AddFountainTool},
        {"AddHedgeTool",          ClassIds::AddHedgeTool},
        {"AddHeightGridTool",     ClassIds::AddHeightGridTool},
        {"AddHeightMapTool",      ClassIds::AddHeightMapTool},
        {"AddJumpingJetTool",     ClassIds::AddJumpingJetTool},
        {"AddLightTool",          ClassIds::AddLightTool},
        {"AddLotBoundaryTool",    ClassIds::AddLotBoundaryTool},
        {"AddOverlayTool",        ClassIds::AddOverlayTool},
        {"AddPathGraderTool",     ClassIds::AddPathGraderTool},
        {"AddPathTool",           ClassIds::AddPathTool},
        {"AddPatioStairsTool",    ClassIds::AddPatioStairsTool},
        {"AddPatioTool",          ClassIds::AddPatioTool},
        {"AddPictureTool",        ClassIds::AddPictureTool},
        {"AddPlantTool",          ClassIds::AddPlantTool},
        {"AddPondTool",           ClassIds::AddPondTool},
        {"AddLiveviewCameraTool", ClassIds::AddLiveviewCameraTool},
        {"AddRegionTool",         ClassIds::AddRegionTool},
        {"AddRetWallTool",        ClassIds::AddRetWallTool},
        {"AddRockBorderTool",     ClassIds::AddRockBorderTool},
        {"AddRockTool",           ClassIds::AddRockTool},
        {"AddShapeTool",          ClassIds::AddShapeTool},            // abstract
        {"AddShrubEditorTool",    ClassIds::AddShrubEditorTool},
        {"AddSlopeTool",          ClassIds::AddSlopeTool},
        {"AddSprinklerHeadTool",  ClassIds::AddSprinklerHeadTool},
        {"AddSprinklerLineTool",  ClassIds::AddSprinklerLineTool},
        {"AddStreamTool",         ClassIds::AddStreamTool},
        {"AddTextTool",           ClassIds::AddTextTool},
        {"AddTreeEditorTool",     ClassIds::AddTreeEditorTool},
        {"AddWallObjectTool",     ClassIds::AddWallObjectTool},       // abstract
        {"AddWaterfallTool",      ClassIds::AddWaterfallTool},
        {"AddWindowTool",         ClassIds::AddWindowTool},
        {"CreateTool",            ClassIds::CreateTool},              // abstract
        {"MoveTool",              ClassIds::MoveTool},
        {"OrbitTool",             ClassIds::OrbitTool},
        {"PanTool",               ClassIds::PanTool},
        {"LiveviewTool",          ClassIds::LiveviewTool},
        {"RotateTool",            ClassIds::RotateTool},
        {"ScaleTool",             ClassIds::ScaleTool},
        {"SelectTool",            ClassIds::SelectTool},
        {"SubMoveTool",           ClassIds::SubMoveTool},
        {"SubRotateTool",         ClassIds::SubRotateTool},
        {"SubScaleTool",          ClassIds::SubScaleTool},
        {"SubSelectTool",         ClassIds::SubSelectTool},
        {"SubTransformTool",      ClassIds::SubTransformTool},        // abstract
        {"Tool",                  ClassIds::Tool},                    // abstract
        {"TransformTool",         ClassIds::TransformTool},           // abstract
        {"ZoomTool",              ClassIds::ZoomTool},
        {"SoundEffect",           ClassIds::SoundEffect},
        {"Bird",                  ClassIds::Bird},
        {"Butterfly",             ClassIds::Butterfly},
        {"Fish",                  ClassIds::Fish},
        {"FishFood",              ClassIds::FishFood},
    };
    // clang-format on
    return entries;
}

// Matches the exact spelling, where ClassRegistry::FindByName ignores case: "fence" is fatal here
// although the registry would find it. Each call replaces both functions, so a second call for the
// same name that leaves out init clears the one set before.
void ClassTable::Install(const char* name, ClassTableEntry::CreateFunction create, ClassTableEntry::InitFunction init)
{
    ClassTableEntry* entries = GetEntries();
    for (int i = 0; i < kClassCount; ++i) {
        // strcmp must not be given null, so a null name is kept from it, matches no row and ends
        // in the fatal error below.
        if (name && std::strcmp(entries[i].GetClassName(), name) == 0) {
            entries[i].SetFunctions(create, init);
            return;
        }
    }
    Program::Fatal("Class %s is not in the class table", name ? name : "");
}

// Compares addresses, not values: before RegisterAll the ClassIds variables all hold 0, so a
// comparison by value would answer "Control" for each of them. The argument therefore has to be
// the ClassIds variable itself; a copy or a literal has another address and ends in the fatal
// error. Each call scans from the first row, up to 120 comparisons.
const char* ClassTable::GetName(const int& classIdVariable)
{
    ClassTableEntry* entries = GetEntries();
    for (int i = 0; i < kClassCount; ++i) {
        if (entries[i].StoresIdIn(classIdVariable))
            return entries[i].GetClassName();
    }
    // No return follows, so the function relies on Fatal not coming back.
    Program::Fatal("No class table row stores its id in this variable");
}

void ClassTable::RegisterAll(ClassRegistry& registry)
{
    // A fresh registry counts 1 for its null entry, which is what gives the first row id 1. After
    // a full run the count is 121, so a second call on the same registry stops here and reports
    // 120 classes. Classes from outside the table have to be registered afterwards, since an
    // earlier one would shift the id of every row.
    if (registry.GetCount() != 1)
        Program::Fatal("Class registry already holds %d classes", registry.GetCount() - 1);
    ClassTableEntry* entries = GetEntries();
    // Register returns the position, and SetClassId writes it through to the ClassIds variable:
    // row 0 gives Control id 1, row 119 gives FishFood id 120.
    for (int i = 0; i < kClassCount; ++i)
        entries[i].SetClassId(registry.Register(&entries[i]));
}
