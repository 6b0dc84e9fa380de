/*
 * Turns two picked points into a height grid, a height map or a slope. For the grid and the map,
 * the size rule rewrites the second point in place, so later steps see the corrected corner, and
 * CreateObject bounds the sides again before it sets the object up. The slope leaves both points
 * as picked, since their order gives its direction.
 */
#include "tools/create/AddTerrainShapeTools.h"

#include <algorithm>
#include <cmath>

#include "app/document/Settings.h"
#include "app/document/ToolHost.h"
#include "core/math/Matrix.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "objects/terrain/grading/Slope.h"

namespace {

// The ground mode of the arrow: laid on the terrain.
constexpr int kOnTerrain = 1;

bool SquareHeld()
{
    ToolHost& host = ToolHost::Get();
    return host.IsShiftDown() || host.IsCtrlDown();
}

} // namespace

// ---- AddHeightGridTool

AddHeightGridTool::AddHeightGridTool(const ObjectHandle& ownHandle) : TwoPointTool(ownHandle) {}

void AddHeightGridTool::Draw(DrawContext& context)
{
    DrawRectangle(context);
}

// Needs both points. Only x and z of the second one move; its height stays as picked.
void AddHeightGridTool::ApplySizeRule()
{
    const Vec3 first = points[0];
    const Vec3 d = points[1] - first;
    float width = std::fabs(d.x);
    float length = std::fabs(d.z);
    // Squaring comes before the clamp so that both sides meet the same limits: offsets of 10 and
    // 7000 become 7000 each, then 5952 each.
    if (SquareHeld())
        width = length = std::max(width, length);
    width = std::clamp(width, kMinSide, kMaxSide);
    length = std::clamp(length, kMinSide, kMaxSide);
    // The sign keeps the corner on the cursor's side of the first point: from x 100 with an offset
    // of -10, the width becomes 24 and the corner lands at 76.
    points[1] = Vec3(first.x + SignOf(d.x) * width, points[1].y, first.z + SignOf(d.z) * length);
}

Object* AddHeightGridTool::CreateObject()
{
    auto* grid = CreateClassObject<HeightGrid>();
    if (!grid)
        return nullptr;
    Vec3 centre;
    float width = 0.0f;
    float length = 0.0f;
    GetRectangle(centre, width, length);
    // Bounded here as well, so Init gets sides within the limits even if the size rule has not run
    // on the final corner.
    width = std::clamp(width, kMinSide, kMaxSide);
    length = std::clamp(length, kMinSide, kMaxSide);
    ClassDefaults& defaults = Defaults();
    const int32_t widthPoints = defaults.Integer(HeightGrid::kPropWidthPoints, 0);
    const int32_t lengthPoints = defaults.Integer(HeightGrid::kPropLengthPoints, 0);
    grid->Init(centre, width, length, widthPoints, lengthPoints, 0.0f);
    return grid;
}

// ---- AddHeightMapTool

AddHeightMapTool::AddHeightMapTool(const ObjectHandle& ownHandle) : TwoPointTool(ownHandle) {}

void AddHeightMapTool::Draw(DrawContext& context)
{
    DrawRectangle(context);
}

void AddHeightMapTool::ApplySizeRule()
{
    if (!SquareHeld())
        return;
    // Offsets of -30 and 12 give a side of 30, so the corner moves to -30 and +30 from the first
    // point. No minimum applies at this stage.
    const Vec3 first = points[0];
    const Vec3 d = points[1] - first;
    const float side = std::max(std::fabs(d.x), std::fabs(d.z));
    points[1] = Vec3(first.x + SignOf(d.x) * side, points[1].y, first.z + SignOf(d.z) * side);
}

Object* AddHeightMapTool::CreateObject()
{
    auto* map = CreateClassObject<HeightMap>();
    if (!map)
        return nullptr;
    Vec3 centre;
    float width = 0.0f;
    float length = 0.0f;
    GetRectangle(centre, width, length);
    ClassDefaults& defaults = Defaults();
    const std::string picture = defaults.Text(HeightMap::kPropPicture);
    const float height = defaults.Number(HeightMap::kPropHeight);
    // The minimum is applied around an unchanged centre: a 10 by 40 rectangle yields a 24 by 40
    // map that reaches 7 further out on each short side.
    map->Init(picture, centre, std::max(width, kMinSide), std::max(length, kMinSide), height, 0.0f);
    return map;
}

// ---- AddSlopeTool

AddSlopeTool::AddSlopeTool(const ObjectHandle& ownHandle) : TwoPointTool(ownHandle) {}

void AddSlopeTool::Draw(DrawContext& context)
{
    // An arrow needs both ends, so nothing is drawn until the second point exists.
    if (points.Size() < 2 || !CurrentDevice)
        return;
    context.ApplyWorld(Matrix());
    DrawSlopeArrow(context, points[0], points[1], kArrowScale, kLineColor, kOnTerrain);
    DrawSprite(context, points[0], Resources::Get().GetUITexture(Resources::UITexture::CtrlPoint), kSpriteHalfSize,
               kSpriteHalfSize, RenderModeSprite2D, 0xFFFFFFFFu, 0.0f);
    const Settings* settings = Settings::Get();
    if (settings && settings->GetAutoDimensions()) {
        Vec3List segment;
        segment.PushBack(points[0]);
        segment.PushBack(points[1]);
        DrawEdgeLengths(context, segment, Matrix(), false, false);
    }
}

Object* AddSlopeTool::CreateObject()
{
    auto* slope = CreateClassObject<Slope>();
    if (!slope)
        return nullptr;
    const float rise = Defaults().Number(Slope::kPropRise);
    slope->Init(points[0], points[1], rise);
    return slope;
}
