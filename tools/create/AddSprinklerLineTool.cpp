/*
 * Gives the outline drawing its sprinkler line row and makes a SprinklerLine from the finished
 * points.
 */
#include "tools/create/AddSprinklerLineTool.h"

#include "objects/water/SprinklerLine.h"

AddSprinklerLineTool::AddSprinklerLineTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddSprinklerLineTool::GetOutlineRow() const
{
    static constexpr OutlineRow kRow{
        2, kPickTerrain, LineSharpness::Share, SprinklerLine::kPropSharpness, 1, Closing::FirstPointAppended};
    return kRow;
}

// The closed flag goes unread because the row's FirstPointAppended closing already expresses
// closure in the points themselves.
Object* AddSprinklerLineTool::CreateObject(bool)
{
    auto* line = CreateClassObject<SprinklerLine>();
    if (!line)
        return nullptr;
    ClassDefaults& defaults = Defaults();
    const std::vector<float> sharpness = SharpnessList(SprinklerLine::kPropSharpness);
    // A missing colour gives -1, which casts to 0xFFFFFFFF, white.
    const auto color = static_cast<uint32_t>(defaults.Integer(SprinklerLine::kPropColor, -1));
    line->Init(points, sharpness, color);
    return line;
}
