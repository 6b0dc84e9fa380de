#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/document/objects/PlacedObject.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "objects/terrain/grading/GroundRectangle.h"

class PropertyStream;

// What the sculpting objects over a turned rectangle share (height grids, height maps): the rectangle's placement
// (radians) and size, moved, turned and scaled by the transform tools; the height changes cached as a delta grid over its
// cells, kept while the rectangle only moves and added to the terrain; the terrain told of the rectangle's box; the
// place in the sculpting band. Each names how it builds its grid and whether it changes the ground at all.
class RectangleSculptor : public PlacedObject
{
public:
    // Rebuild modes every rectangle knows (each adds its own above these): following the terrain, a new placement
    // (the cached grid dropped) and a move (the cached grid kept).
    static constexpr int kFollowTerrain = 0;
    static constexpr int kPlaced = 1;
    static constexpr int kMoved = 2;

    static constexpr uint32_t kDefaultUpdatePriority = 0x037FFFFFu;
    static constexpr uint32_t kRenderPriorityValue = 0x04000000u;

    ~RectangleSculptor() override;

    // The placement from the position and the angle, then a rebuild: as a move (keepCache) or a new placement.
    void UpdatePlacement(bool keepCache);
    // The geometry again; see the modes above.
    virtual void Rebuild(int mode) = 0;
    // The cached delta grid, rebuilt when missing or when the rectangle's cell size changed; null when there is
    // nothing to add. width and height (when given) receive its size.
    const int16_t* GetDeltaGrid(int* width = nullptr, int* height = nullptr);
    // Builds the delta grid over the rectangle's cells anew (empty when it adds nothing).
    virtual void BuildDeltaGrid() = 0;
    // The drawing the render item does.
    virtual void DrawNow(DrawContext& context) = 0;

    const GroundRectangle& Rectangle() const { return rectangle; }
    bool HasDeltaGrid() const { return !deltaGrid.empty(); }
    // How many delta grids were built: a move keeps the cache, other changes build anew.
    int64_t GetDeltaGridBuilds() const { return deltaGridBuilds; }

    // ---- Object ----

    void Draw(DrawContext& context) override;
    // Follows the ground when the terrain changed.
    void Update() override;
    bool GetScreenRect(ScreenRect& rect) override;
    uint32_t GetUpdatePriority() const override;
    void SetUpdatePriority(uint32_t priority) override;
    uint32_t GetRenderPriority() const override;
    const Box& GetBounds() override;
    // Its pick is the ground inside its rectangle.
    bool GetPickPlan(Box& plan) override
    {
        plan = GetBounds();
        return true;
    }
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void ApplyToTerrain(Terrain& terrain, int16_t* heights) override;
    int ModifiesTerrain() const override;
    Vec3 GetSize() override;
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    // The placement as last laid.
    Matrix GetTransform() override;
    // Nothing: the rectangle is placed by its moves, turns and values.
    void SetTransform(const Matrix& transform) override;

protected:
    explicit RectangleSculptor(const ObjectHandle& handle);

    // ---- PlacedObject ----

    // A turn lays a new placement; a move keeps the cached grid.
    void RebuildChanged() override { UpdatePlacement(false); }
    void RebuildMoved() override { UpdatePlacement(true); }

    // Whether the object changes the ground at all: one that does not tells the terrain nothing when it is added
    // or removed.
    virtual bool Affects() const = 0;
    // Adds the rectangle's box to the terrain's dirty area (nothing without a box or a terrain).
    void InvalidateBounds();
    void DropDeltaGrid();
    // "Pos", "Width", "Length", "Angle", the further values in their order, then "UpdatePriority".
    void SavePlacement(PropertyStream& stream, std::initializer_list<std::pair<const char*, float>> further);
    // A panel's text of a value.
    static std::string FloatText(float value);

    // The placement from the position and the angle, the size, and the rectangle laid on the ground from them.
    Matrix placement;
    float width = 0.0f;
    float length = 0.0f;
    GroundRectangle rectangle;
    // The cached delta grid over the rectangle's cells, and how many were built.
    std::vector<int16_t> deltaGrid;
    int deltaWidth = 0;
    int deltaHeight = 0;
    int64_t deltaGridBuilds = 0;
    uint32_t updatePriority = kDefaultUpdatePriority;
};
