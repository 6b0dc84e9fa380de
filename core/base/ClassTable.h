#pragma once

#include "core/base/ClassDescriptor.h"

#include <type_traits>

class ClassRegistry;
class Control;

// The class id of every registered class, 0 until the class table has
// registered the classes at start-up. Class tests and the commands that create
// objects by class use these variables, never literal numbers. The ids follow
// the table's order, which is part of the landscape file format (the scene's
// hidden-class filter stores ids).
struct ClassIds
{
    static inline int Control = 0;
    static inline int Scene = 0;
    static inline int View = 0;
    static inline int Effect = 0;
    static inline int LightEffect = 0;
    static inline int ParticleEmitter = 0;
    static inline int Skybox = 0;
    static inline int WaterRippleEmitter = 0;
    static inline int Accessory = 0;
    static inline int Actor = 0;
    static inline int AreaGrader = 0;
    static inline int BuildingLight = 0;
    static inline int Building = 0;
    static inline int Column = 0;
    static inline int Compass = 0;
    static inline int Deck = 0;
    static inline int DeckStairs = 0;
    static inline int Dimension = 0;
    static inline int Door = 0;
    static inline int Edging = 0;
    static inline int Fence = 0;
    static inline int FenceGate = 0;
    static inline int Fountain = 0;
    static inline int Group = 0;
    static inline int Hedge = 0;
    static inline int HeightGrid = 0;
    static inline int HeightMap = 0;
    static inline int JumpingJet = 0;
    static inline int Light = 0;
    static inline int LotBoundary = 0;
    static inline int Object = 0;
    static inline int Overlay = 0;
    static inline int Path = 0;
    static inline int PathGrader = 0;
    static inline int Patio = 0;
    static inline int PatioStairs = 0;
    static inline int Picture = 0;
    static inline int Plant = 0;
    static inline int Pond = 0;
    static inline int LiveviewCamera = 0;
    static inline int Region = 0;
    static inline int RetWall = 0;
    static inline int Rock = 0;
    static inline int RockBorder = 0;
    static inline int ShrubEditor = 0;
    static inline int Slope = 0;
    static inline int SprinklerHead = 0;
    static inline int SprinklerLine = 0;
    static inline int Stream = 0;
    static inline int Terrain = 0;
    static inline int RenderTerrainLMap = 0;
    static inline int Text = 0;
    static inline int TreeEditor = 0;
    static inline int WallObject = 0;
    static inline int Waterfall = 0;
    static inline int Window = 0;
    static inline int AddAccessoryTool = 0;
    static inline int AddAreaGraderTool = 0;
    static inline int AddBuildingLightTool = 0;
    static inline int AddBuildingTool = 0;
    static inline int AddColumnTool = 0;
    static inline int AddDeckStairsTool = 0;
    static inline int AddDeckTool = 0;
    static inline int AddDimensionTool = 0;
    static inline int AddDoorTool = 0;
    static inline int AddEdgingTool = 0;
    static inline int AddFenceGateTool = 0;
    static inline int AddFenceTool = 0;
    static inline int AddFountainTool = 0;
    static inline int AddHedgeTool = 0;
    static inline int AddHeightGridTool = 0;
    static inline int AddHeightMapTool = 0;
    static inline int AddJumpingJetTool = 0;
    static inline int AddLightTool = 0;
    static inline int AddLotBoundaryTool = 0;
    static inline int AddOverlayTool = 0;
    static inline int AddPathGraderTool = 0;
    static inline int AddPathTool = 0;
    static inline int AddPatioStairsTool = 0;
    static inline int AddPatioTool = 0;
    static inline int AddPictureTool = 0;
    static inline int AddPlantTool = 0;
    static inline int AddPondTool = 0;
    static inline int AddLiveviewCameraTool = 0;
    static inline int AddRegionTool = 0;
    static inline int AddRetWallTool = 0;
    static inline int AddRockBorderTool = 0;
    static inline int AddRockTool = 0;
    static inline int AddShapeTool = 0;
    static inline int AddShrubEditorTool = 0;
    static inline int AddSlopeTool = 0;
    static inline int AddSprinklerHeadTool = 0;
    static inline int AddSprinklerLineTool = 0;
    static inline int AddStreamTool = 0;
    static inline int AddTextTool = 0;
    static inline int AddTreeEditorTool = 0;
    static inline int AddWallObjectTool = 0;
    static inline int AddWaterfallTool = 0;
    static inline int AddWindowTool = 0;
    static inline int CreateTool = 0;
    static inline int MoveTool = 0;
    static inline int OrbitTool = 0;
    static inline int PanTool = 0;
    static inline int LiveviewTool = 0;
    static inline int RotateTool = 0;
    static inline int ScaleTool = 0;
    static inline int SelectTool = 0;
    static inline int SubMoveTool = 0;
    static inline int SubRotateTool = 0;
    static inline int SubScaleTool = 0;
    static inline int SubSelectTool = 0;
    static inline int SubTransformTool = 0;
    static inline int Tool = 0;
    static inline int TransformTool = 0;
    static inline int ZoomTool = 0;
    static inline int SoundEffect = 0;
    static inline int Bird = 0;
    static inline int Butterfly = 0;
    static inline int Fish = 0;
    static inline int FishFood = 0;
};

// The class that declares the member a pointer to member names.
template <class M>
struct MemberOwner;
template <class R, class C, class... A>
struct MemberOwner<R (C::*)(A...)>
{
    using type = C;
};
template <class R, class C, class... A>
struct MemberOwner<R (C::*)(A...) const>
{
    using type = C;
};
template <class M>
using MemberOwnerOf = typename MemberOwner<M>::type;

// Whether a class whose objects tell the frame passes on which ticks their Update and UpdateIfDirty have work
// (GetUpdateNeed) tells it again in every class that writes either of them: a class that animates on every tick,
// below one that works only when the ground changes, would otherwise be left out of the ticks it needs. The class
// that first answers (UpdateNeedRoot) answers "every tick", which is right for any Update.
template <class T>
constexpr bool UpdateNeedFollowsUpdates()
{
    if constexpr (requires { typename T::UpdateNeedRoot; }) {
        using Need = MemberOwnerOf<decltype(&T::GetUpdateNeed)>;
        if constexpr (std::is_same_v<Need, typename T::UpdateNeedRoot>)
            return true;
        else
            return std::is_base_of_v<MemberOwnerOf<decltype(&T::Update)>, Need> &&
                   std::is_base_of_v<MemberOwnerOf<decltype(&T::UpdateIfDirty)>, Need>;
    }
    return true;
}

// A new instance of T that takes handle as its own handle.
template <class T>
Control* CreateInstance(const ObjectHandle& handle)
{
    static_assert(UpdateNeedFollowsUpdates<T>(), "a class that writes Update or UpdateIfDirty answers GetUpdateNeed");
    return new T(handle);
}

// One row of the class table: a descriptor that creates instances through a
// function (none for an abstract class, or for a class that is registered but
// not built yet) and runs an optional class initialisation.
class ClassTableEntry : public ClassDescriptor
{
public:
    using CreateFunction = Control* (*)(const ObjectHandle& handle);
    using InitFunction = void (*)();

    ClassTableEntry(const char* name, int& idVariable, CreateFunction create = nullptr, InitFunction init = nullptr);

    Control* Create(const ObjectHandle& handle) const override;
    void InitClass() override;

    // Sets the row's creation and class initialisation (either may be null).
    void SetFunctions(CreateFunction create, InitFunction init)
    {
        createFunction = create;
        initFunction = init;
    }

    // True when the row creates instances (the class is built and concrete).
    bool CanCreate() const { return createFunction != nullptr; }

private:
    CreateFunction createFunction;
    InitFunction initFunction;
};

// The explicit, ordered registration of all classes of the program. It runs
// once at start-up, before anything is created by class, and does not depend
// on the order in which the C++ runtime initialises globals of different
// files: the class ids come from this table's order alone.
//
// The table holds the names and ids only; it includes no class. Each library
// that holds registered classes installs their creation and class
// initialisation into the rows by name (Install) from an installer function of
// its own, which the program's start-up calls, and so can any test program
// that links that library and nothing above it: every program registers the
// same ids, whatever it links.
class ClassTable
{
public:
    static constexpr int kClassCount = 120;

    // Registers every class, in id order, into a registry that holds nothing
    // but its null entry, and stores each class's id in its ClassIds variable.
    // A registry that already holds classes is a fatal error (the ids would
    // not match the file format).
    static void RegisterAll(ClassRegistry& registry);

    // Gives the row named name (exactly as the table spells it) its creation
    // and class initialisation; null for either leaves the row without it. A
    // name the table does not hold is a fatal error ("Class %s is not in the
    // class table"). May be called before or after RegisterAll.
    static void Install(const char* name, ClassTableEntry::CreateFunction create,
                        ClassTableEntry::InitFunction init = nullptr);

    // The name of the row whose id variable is classIdVariable (a ClassIds member), exactly as the table spells
    // it; the same before and after RegisterAll. Any other variable is a fatal error ("No class table row stores
    // its id in this variable").
    static const char* GetName(const int& classIdVariable);

    // The rows of the table, in id order (row i has class id i + 1).
    static ClassTableEntry* GetEntries();
};
