#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/Box.h"
#include "core/math/Vec3.h"
#include "engine/water/WaterSurface.h"

class Control;
class DrawContext;
class Matrix;
class Model;
class ModelNode;
class WaterRippleEmitter;
struct RayQuery;

// The rippling water of one "fx_pool" part of a placed model: a water grid over the part's box, shown only where the
// part itself lies (the part's own triangles, kept in world space, mask the grid's vertex colours).
class PartWaterSurface : public WaterSurface
{
public:
    // Grid columns and rows per side: about one vertex every two units, never fewer or more.
    static constexpr int32_t kMinGrid = 32;
    static constexpr int32_t kMaxGrid = 128;

    // The grid's columns (or rows) for a width (or depth).
    static int32_t GridSize(float extent);
    // The water of the node's own first mesh under the node's matrix times the parent's; false when the node has no
    // mesh of its own or the part is not a flat-enough shape to hold a grid.
    bool BuildFrom(ModelNode& node, const Matrix& parent);
    // The pick: only for queries that ask for water, a point of the shown water under the query's ray becomes the
    // query's hit (the water flag set, no part).
    void HitTest(RayQuery& query, Control* owner);
    // The interior cell under the point; -1 outside.
    int32_t CellUnder(const Vec3& point) const { return CellAt(Bounds, point); }

    Box Bounds;
    std::vector<Vec3> PoolPoints;
    std::vector<uint16_t> PoolIndices;
};

// The effects a placed model's marker parts make while the walkthrough runs: its pools of water and the ripple
// sources on them. Empty outside the walkthrough.
class PartEffectList
{
public:
    // The ripple sources' drop strength and frequency (drops per second).
    static constexpr float kRippleStrength = 0.05f;
    static constexpr float kRippleFrequency = 3.0f;
    // Drawn water keeps this share of its colour's opacity.
    static constexpr float kOpacity = 0.9f;

    // Builds the pools of the model's "fx_pool" parts and starts a ripple on them at the centre of each "fx_rip"
    // part, owned by the owner (the ripples reach the owner's own water only, through AddWaterRipple). "fx_bird"
    // parts offer the walkthrough's birds a perch at their centre.
    void Create(Model& model, Control& owner);
    void Clear() { surfaces.clear(); }
    bool IsEmpty() const { return surfaces.empty(); }
    int32_t GetCount() const { return static_cast<int32_t>(surfaces.size()); }
    PartWaterSurface& operator[](int32_t index) { return *surfaces[static_cast<size_t>(index)]; }

    void Draw(DrawContext& context);
    void HitTest(RayQuery& query, Control* owner);
    // A drop of the strength on the first pool with a cell under the point; false when none has one.
    bool AddDrop(const Vec3& point, float strength);
    // The first pool with a cell under the point and that cell, or null.
    PartWaterSurface* PoolUnder(const Vec3& point, int32_t& cell);
    // The box of every pool (empty without pools).
    Box GetBounds() const;

private:
    std::vector<std::unique_ptr<PartWaterSurface>> surfaces;
};
