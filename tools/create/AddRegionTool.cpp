#include "tools/create/AddRegionTool.h"

#include <algorithm>
#include <cmath>

#include "app/base/App.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/SplineCurves.h"
#include "objects/terrain/ground/Region.h"

namespace {

// The ground mode of the rubber line: laid on the ground below each sample.
constexpr int kFollowGround = 1;

} // namespace

AddRegionTool::AddRegionTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

void AddRegionTool::SetCursor()
{
    SetViewCursor(kRegionCursor);
}

void AddRegionTool::CreatePanel()
{
    ShowDefaultsPanel(ClassIds::Region, Region::DefaultProps());
}

float AddRegionTool::DefaultSharpness()
{
    // A percentage; out of range values are held to it.
    return std::clamp(DefaultFloat(Region::DefaultProps(), Region::kPropSharpness), 0.0f, 100.0f) * 0.01f;
}

void AddRegionTool::FinishShape(bool)
{
    if (points.Size() < kMinPoints)
        return;
    const float materialSize = DefaultFloat(Region::DefaultProps(), Region::kPropMaterialSize);
    const std::vector<float> sharpness(static_cast<size_t>(points.Size()), DefaultSharpness());
    Object* object = CreateObject(sharpness, materialSize);
    points.Clear();
    if (object)
        FinishCreate(object, GetCommandId());
    Redraw();
}

Object* AddRegionTool::CreateObject(const std::vector<float>& sharpness, float materialSize)
{
    auto* region = CreateObjectOf<Region>(ClassIds::Region);
    if (!region)
        return nullptr;
    region->Init(points, sharpness, materialSize);
    return region;
}

void AddRegionTool::BuildPreviewLine(const Vec3List& line, Vec3List& out)
{
    const float sharpness = DefaultSharpness();
    if (sharpness > 0.0f) {
        const std::vector<float> tensions(static_cast<size_t>(line.Size()), sharpness);
        SplinePolyline(line, tensions.data(), out, false, nullptr, kFollowGround, kSamplesPerSegment);
    } else {
        SplinePolyline(line, nullptr, out, false, nullptr, kFollowGround, kSamplesPerSegment);
    }
}
