/*
 * Turns a drawn outline into a house: the row sets the drawing rules, and CreateObject passes the
 * collected points on with the class's defaults.
 */
#include "tools/create/AddBuildingTool.h"

#include "objects/structures/buildings/Building.h"

AddBuildingTool::AddBuildingTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddBuildingTool::GetOutlineRow() const
{
    // The -1 stands where rows with adjustable corners name their sharpness property; fixed sharp
    // corners have none to read.
    static constexpr OutlineRow kRow{3, kPickWalkable, LineSharpness::One, -1, 2, Closing::Ignored};
    return kRow;
}

Object* AddBuildingTool::CreateObject(bool)
{
    auto* house = CreateClassObject<Building>();
    if (!house)
        return nullptr;
    ClassDefaults& defaults = Defaults();
    const float wallHeight = defaults.Number(Building::kPropWallHeight);
    const float elevation = defaults.Number(Building::kPropElevation);
    const float roofPitch = defaults.Number(Building::kPropRoofPitch);
    const std::string roofTexture = defaults.Text(Building::kPropRoofTexture);
    const std::string wallTexture = defaults.Text(Building::kPropWallTexture);
    // The colour is stored as a signed integer and the cast keeps its bits, so -1 becomes
    // 0xFFFFFFFF.
    const auto trimColor = static_cast<uint32_t>(defaults.Integer(Building::kPropTrimColor, -1));
    house->Init(points, wallHeight, elevation, roofPitch, roofTexture, wallTexture, trimColor);
    return house;
}
