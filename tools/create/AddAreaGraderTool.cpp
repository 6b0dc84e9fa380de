/*
 * Turns a drawn outline into an area grader: the row tells the shared outline drawing what to
 * collect, and CreateObject hands the collected points to a new object with the class's defaults.
 */
#include "tools/create/AddAreaGraderTool.h"

#include "objects/terrain/grading/AreaGrader.h"

AddAreaGraderTool::AddAreaGraderTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddAreaGraderTool::GetOutlineRow() const
{
    // The corners take their sharpness from the grader's own property, the same one CreateObject
    // reads, so the two must name the same property.
    static constexpr OutlineRow kRow{3, kPickTerrain,    LineSharpness::ShareAboveZero, AreaGrader::kPropSharpness,
                                     1, Closing::Ignored};
    return kRow;
}

// The closed flag goes unnamed, as the row ignores closing.
Object* AddAreaGraderTool::CreateObject(bool)
{
    auto* grader = CreateClassObject<AreaGrader>();
    if (!grader)
        return nullptr;
    ClassDefaults& defaults = Defaults();
    const std::vector<float> sharpness = SharpnessList(AreaGrader::kPropSharpness);
    const float amount = defaults.Number(AreaGrader::kPropAmount);
    const float height = defaults.Number(AreaGrader::kPropHeight);
    const float edgeSmoothing = defaults.Number(AreaGrader::kPropEdgeSmoothing);
    const bool level = defaults.Flag(AreaGrader::kPropLevel);
    grader->Init(points, sharpness, amount, height, edgeSmoothing, level);
    return grader;
}
