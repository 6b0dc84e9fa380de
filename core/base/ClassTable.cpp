#include "core/base/ClassTable.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Control.h"
#include "core/base/Program.h"

#include <cstring>

ClassTableEntry::ClassTableEntry(const char* name, int& idVariable, CreateFunction create, InitFunction init)
    : ClassDescriptor(name, idVariable), createFunction(create), initFunction(init)
{
}

Control* ClassTableEntry::Create(const ObjectHandle& handle) const
{
    return createFunction ? createFunction(handle) : nullptr;
}

void ClassTableEntry::InitClass()
{
    if (initFunction)
        initFunction();
}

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
        {"Actor",                 ClassIds::Actor},                   // not built yet
        {"AreaGrader",            ClassIds::AreaGrader},
        {"BuildingLight",         ClassIds::BuildingLight},
        {"Building",              ClassIds::Building},
        {"Column",                ClassIds::Column},
        {"Compass",               ClassIds::Compass},
        {"Deck",                  ClassIds::Deck},                    // not built yet
        {"DeckStairs",            ClassIds::DeckStairs},              // not built yet
        {"Dimension",             ClassIds::Dimension},
        {"Door",                  ClassIds::Door},
        {"Edging",                ClassIds::Edging},
        {"Fence",                 ClassIds::Fence},                   // not built yet
        {"FenceGate",             ClassIds::FenceGate},               // not built yet
        {"Fountain",              ClassIds::Fountain},
        {"Group",                 ClassIds::Group},
        {"Hedge",                 ClassIds::Hedge},
        {"HeightGrid",            ClassIds::HeightGrid},
        {"HeightMap",             ClassIds::HeightMap},
        {"JumpingJet",            ClassIds::JumpingJet},              // not built yet
        {"Light",                 ClassIds::Light},
        {"LotBoundary",           ClassIds::LotBoundary},             // not built yet
        {"Object",                ClassIds::Object},                  // abstract
        {"Overlay",               ClassIds::Overlay},
        {"Path",                  ClassIds::Path},
        {"PathGrader",            ClassIds::PathGrader},
        {"Patio",                 ClassIds::Patio},                   // not built yet
        {"PatioStairs",           ClassIds::PatioStairs},             // not built yet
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
        {"SprinklerHead",         ClassIds::SprinklerHead},           // not built yet
        {"SprinklerLine",         ClassIds::SprinklerLine},           // not built yet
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
        {"AddDeckStairsTool",     ClassIds::AddDeckStairsTool},       // not built yet
        {"AddDeckTool",           ClassIds::AddDeckTool},             // not built yet
        {"AddDimensionTool",      ClassIds::AddDimensionTool},
        {"AddDoorTool",           ClassIds::AddDoorTool},
        {"AddEdgingTool",         ClassIds::AddEdgingTool},
        {"AddFenceGateTool",      ClassIds::AddFenceGateTool},        // not built yet
        {"AddFenceTool",          ClassIds::AddFenceTool},            // not built yet
        {"AddFountainTool",       ClassIds::AddFountainTool},
        {"AddHedgeTool",          ClassIds::AddHedgeTool},
        {"AddHeightGridTool",     ClassIds::AddHeightGridTool},
        {"AddHeightMapTool",      ClassIds::AddHeightMapTool},
        {"AddJumpingJetTool",     ClassIds::AddJumpingJetTool},       // not built yet
        {"AddLightTool",          ClassIds::AddLightTool},
        {"AddLotBoundaryTool",    ClassIds::AddLotBoundaryTool},      // not built yet
        {"AddOverlayTool",        ClassIds::AddOverlayTool},
        {"AddPathGraderTool",     ClassIds::AddPathGraderTool},
        {"AddPathTool",           ClassIds::AddPathTool},
        {"AddPatioStairsTool",    ClassIds::AddPatioStairsTool},      // not built yet
        {"AddPatioTool",          ClassIds::AddPatioTool},            // not built yet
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
        {"AddSprinklerHeadTool",  ClassIds::AddSprinklerHeadTool},    // not built yet
        {"AddSprinklerLineTool",  ClassIds::AddSprinklerLineTool},    // not built yet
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
        {"LiveviewTool",          ClassIds::LiveviewTool},            // not built yet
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
        {"Bird",                  ClassIds::Bird},                    // not built yet
        {"Butterfly",             ClassIds::Butterfly},               // not built yet
        {"Fish",                  ClassIds::Fish},                    // not built yet
        {"FishFood",              ClassIds::FishFood},                // not built yet
    };
    // clang-format on
    return entries;
}

void ClassTable::Install(const char* name, ClassTableEntry::CreateFunction create, ClassTableEntry::InitFunction init)
{
    ClassTableEntry* entries = GetEntries();
    for (int i = 0; i < kClassCount; ++i) {
        if (name && std::strcmp(entries[i].GetClassName(), name) == 0) {
            entries[i].SetFunctions(create, init);
            return;
        }
    }
    Program::Fatal("Class %s is not in the class table", name ? name : "");
}

const char* ClassTable::GetName(const int& classIdVariable)
{
    ClassTableEntry* entries = GetEntries();
    for (int i = 0; i < kClassCount; ++i) {
        if (entries[i].StoresIdIn(classIdVariable))
            return entries[i].GetClassName();
    }
    Program::Fatal("No class table row stores its id in this variable");
}

void ClassTable::RegisterAll(ClassRegistry& registry)
{
    if (registry.GetCount() != 1)
        Program::Fatal("Class registry already holds %d classes", registry.GetCount() - 1);
    ClassTableEntry* entries = GetEntries();
    for (int i = 0; i < kClassCount; ++i)
        entries[i].SetClassId(registry.Register(&entries[i]));
}
