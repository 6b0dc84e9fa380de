/*
 * Keeps a rectangle's height changes ready and adds them to the terrain's heights. A change of
 * position, angle or size ends in UpdatePlacement, which renews the matrix and calls the derived
 * class's Rebuild with a mode saying whether the cached grid may stay. ApplyToTerrain asks
 * GetDeltaGrid for the grid, which has the derived class build it on demand. Both work out the
 * cell rectangle from rectangle.bounds, and the grid fits the terrain only while the two agree on
 * its size.
 */
#include "objects/terrain/grading/RectangleSculptor.h"

#include <cstdio>
#include <memory>

#include "app/document/objects/SceneHost.h"
#include "core/geometry/HeightGrid.h"
#include "core/io/PropertyStream.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "objects/terrain/Terrain.h"

namespace {

constexpr float kItemSortKey = 9999999.0f;

// The rectangle and what it holds, drawn in the render list's pass.
class RectangleItem : public RenderItem
{
public:
    explicit RectangleItem(RectangleSculptor& owner) : sculptor(owner) { sortKey = kItemSortKey; }
    void Draw(DrawContext& context) override { sculptor.DrawNow(context); }

private:
    // Held by reference, so the sculptor must outlive the render items it adds.
    RectangleSculptor& sculptor;
};

} // namespace

RectangleSculptor::RectangleSculptor(const ObjectHandle& ownHandle) : PlacedObject(ownHandle, AngleForm::kRadians) {}

RectangleSculptor::~RectangleSculptor() = default;

std::string RectangleSculptor::FloatText(float value)
{
    // The longest finite float takes 47 characters here (sign, 39 digits, point, six decimals), so
    // 64 bytes hold it with its terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

void RectangleSculptor::UpdatePlacement(bool keepCache)
{
    placement = Placement();
    Rebuild(keepCache ? kMoved : kPlaced);
}

void RectangleSculptor::InvalidateBounds()
{
    if (!rectangle.HasBounds())
        return;
    if (Terrain* terrain = SceneTerrain())
        terrain->InvalidateBox(rectangle.bounds);
}

void RectangleSculptor::DropDeltaGrid()
{
    deltaGrid.clear();
    deltaWidth = deltaHeight = 0;
}

const int16_t* RectangleSculptor::GetDeltaGrid(int* outWidth, int* outHeight)
{
    GridRect rect;
    // The cache is checked by size alone, not by place: a 10 by 6 grid still serves after a move
    // that covers 10 by 6 cells elsewhere, but is dropped when the bounds come to cover 11 by 6,
    // or when no cell rectangle can be had. A change of shape within the same cell count goes
    // unnoticed here, so whoever makes one must drop the grid.
    if (!deltaGrid.empty() && (!CellRectOf(SceneTerrain(), rectangle.bounds, rect) || rect.Width() != deltaWidth ||
                               rect.Height() != deltaHeight))
        DropDeltaGrid();
    // An empty result is not remembered as such, so a rectangle that adds nothing runs the build
    // again on the next call.
    if (deltaGrid.empty())
        BuildDeltaGrid();
    if (outWidth)
        *outWidth = deltaWidth;
    if (outHeight)
        *outHeight = deltaHeight;
    return deltaGrid.empty() ? nullptr : deltaGrid.data();
}

void RectangleSculptor::SavePlacement(PropertyStream& stream,
                                      std::initializer_list<std::pair<const char*, float>> further)
{
    char value[128];
    std::snprintf(value, sizeof(value), "%.6f,%.6f,%.6f", static_cast<double>(position.x),
                  static_cast<double>(position.y), static_cast<double>(position.z));
    stream.WriteValue("Pos", value);
    const auto write = [&](const char* key, float number) {
        std::snprintf(value, sizeof(value), "%.6f", static_cast<double>(number));
        stream.WriteValue(key, value);
    };
    for (const auto& [key, number] : {std::pair{"Width", width}, {"Length", length}, {"Angle", angle}})
        write(key, number);
    for (const auto& [key, number] : further)
        write(key, number);
    stream.WriteUInt("UpdatePriority", updatePriority);
}

// ---- Object

void RectangleSculptor::Draw(DrawContext& context)
{
    if (SceneHost::Get().IsWalkthroughRunning())
        return;
    context.AddRenderItem(std::make_unique<RectangleItem>(*this));
}

void RectangleSculptor::Update()
{
    Terrain* terrain = SceneTerrain();
    if (terrain && terrain->IsDirty())
        Rebuild(kFollowTerrain);
}

bool RectangleSculptor::GetScreenRect(ScreenRect& rect)
{
    return rectangle.footprint.GetScreenRect(&rect);
}

uint32_t RectangleSculptor::GetUpdatePriority() const
{
    return updatePriority;
}

void RectangleSculptor::SetUpdatePriority(uint32_t priority)
{
    updatePriority = priority;
}

uint32_t RectangleSculptor::GetRenderPriority() const
{
    return kRenderPriorityValue;
}

const Box& RectangleSculptor::GetBounds()
{
    return rectangle.bounds;
}

void RectangleSculptor::OnAddedToScene()
{
    if (Affects())
        InvalidateBounds();
}

void RectangleSculptor::OnRemovedFromScene()
{
    if (Affects())
        InvalidateBounds();
}

void RectangleSculptor::ApplyToTerrain(Terrain& terrain, int16_t* heights)
{
    GridRect rect;
    if (!heights || !CellRectOf(&terrain, rectangle.bounds, rect))
        return;
    int w = 0, h = 0;
    const int16_t* deltas = GetDeltaGrid(&w, &h);
    // AddHeightDeltas gets no size for the deltas and takes it from rect, so a grid of another
    // size would be read with the wrong row length or past its end.
    if (!deltas || w != rect.Width() || h != rect.Height())
        return;
    AddHeightDeltas(heights, terrain.GetWidth(), rect, deltas);
}

int RectangleSculptor::ModifiesTerrain() const
{
    return 1;
}

Vec3 RectangleSculptor::GetSize()
{
    return Vec3(width, 1.0f, length);
}

void RectangleSculptor::Scale(const Matrix&, const Vec3& centre, const Vec3& startPosition, const Vec3& factors,
                              const Vec3& extraFactors)
{
    // The new position and size come back through the last three arguments; the placement is then
    // laid as new, because a grid made for the old size no longer fits.
    ScaleRectangle(centre, startPosition, factors, extraFactors, position, width, length);
    UpdatePlacement(false);
}

Matrix RectangleSculptor::GetTransform()
{
    return placement;
}

void RectangleSculptor::SetTransform(const Matrix&) {}
