/*
 * Builds a pond from an outline drawn under the region tool's rules, which it inherits unchanged.
 */
#include "tools/create/AddPondTool.h"

#include "objects/water/Pond.h"

AddPondTool::AddPondTool(const ObjectHandle& ownHandle) : AddRegionTool(ownHandle) {}

Object* AddPondTool::CreateObject(bool)
{
    auto* pond = CreateClassObject<Pond>();
    if (!pond)
        return nullptr;
    ClassDefaults& defaults = Defaults();
    // The ids are the region's but Defaults() belongs to this tool, so the values are the pond's
    // own. The closed flag goes unused, as the inherited row ignores closing.
    const std::vector<float> sharpness = SharpnessList(Region::kPropSharpness);
    const float depth = defaults.Number(Pond::kPropDepth);
    const float rockSize = defaults.Number(Pond::kPropRockSize);
    const bool rockSmooth = defaults.Flag(Pond::kPropRockSmooth);
    const std::string rockTexture = defaults.Text(Pond::kPropRockTexture);
    const bool rockEdge = defaults.Flag(Pond::kPropRockEdge);
    const float materialSize = defaults.Number(Region::kPropMaterialSize);
    pond->Init(points, sharpness, depth, rockSize, rockSmooth, rockTexture, rockEdge, materialSize);
    return pond;
}
