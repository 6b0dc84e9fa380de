/*
 * Describes the patio's outline to the shape tool and builds the patio from the points drawn.
 */
#include "tools/create/AddPatioTool.h"

#include "objects/structures/patios/Patio.h"

AddPatioTool::AddPatioTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddPatioTool::GetOutlineRow() const
{
    // At least three points, and a closing click is not passed on. The row is static because the
    // caller gets a reference that must outlive the call.
    static constexpr OutlineRow kRow{3, kPickTerrain, LineSharpness::Share, Patio::kPropSharpness, 1, Closing::Ignored};
    return kRow;
}

Object* AddPatioTool::CreateObject(bool)
{
    auto* patio = CreateClassObject<Patio>();
    if (!patio)
        return nullptr;
    // Sized from the points, which FinishShape clears only after this method returns.
    const std::vector<float> sharpness = SharpnessList(Patio::kPropSharpness);
    ClassDefaults& defaults = Defaults();
    const std::string texture = defaults.Text(Patio::kPropTexture);
    const float elevation = defaults.Number(Patio::kPropElevation);
    const float height = defaults.Number(Patio::kPropHeight);
    const float matSize = defaults.Number(Patio::kPropMatSize);
    const float matAngle = defaults.Number(Patio::kPropMatAngle);
    patio->Init(points, sharpness, texture, elevation, height, matSize, matAngle);
    return patio;
}
