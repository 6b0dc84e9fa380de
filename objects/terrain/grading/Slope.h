#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/GridRect.h"
#include "core/geometry/HeightGrid.h"
#include "core/math/Vec3List.h"
#include "engine/outline/Polyline.h"
#include "objects/terrain/grading/ShapeGrader.h"

class PropList;
class Terrain;

// Raises the ground on one side of an open line: from the line the terrain rises by each control point's rise over
// its run, and everything beyond the top of that bank stays raised by the rise out to the edge of the terrain. The
// bank adds to the ground; it is applied before the sculpting objects (its update priority is a fixed band of its
// own). It draws the outline of the bank and, selected, an arrow per control point along its rise.
class Slope : public ShapeGrader
{
public:
    static constexpr uint32_t kUpdatePriority = 0x02000000u;
    static constexpr uint32_t kRenderPriority = 0x04000000u;
    // Spacing of the grading meshes in world units; smoothing passes over the deltas.
    static constexpr float kMeshSpacing = 24.0f;
    static constexpr int kSmoothPasses = 8;
    // Samples per span of the generated lines.
    static constexpr int kCurveSteps = 32;
    // The most samples one of the generated outlines takes before its spans take fewer than kCurveSteps.
    static constexpr int kCurvePointBudget = 1 << 18;
    // A line that cannot be clipped to the terrain reaches this far either side of the first click.
    static constexpr float kFallbackReach = 120.0f;
    // Channel ranges: 0 the rise, 1 the run.
    static constexpr float kMaxRise = 600.0f;
    static constexpr float kMaxRun = 5952.0f;
    // The panel's run starts here.
    static constexpr float kMinPanelRun = 12.0f;
    static constexpr float kRunSliderMax = 1200.0f;

    // String ids.
    static constexpr int kNameStringId = 1633; // "Slope"
    static constexpr int kRiseStringId = 1746;
    static constexpr int kRunStringId = 1681;
    static constexpr int kGradeStringId = 1677;

    enum PropId : int
    {
        kPropEditPoints = 4,
        kPropRise = 5,
        kPropRun = 6,
        kPropAngle = 7,
        kPropGrade = 8,
    };

    // farDistance: twice the landscape's "TerrainSize" as it is now; it stays for the slope's life.
    explicit Slope(const ObjectHandle& handle);
    ~Slope() override;

    BRELLOW_CLASS(Slope, ShapeGrader);

    // The add tool's defaults: "Add Slope", Options, Edit points, Rise 120, Run 0.
    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Slope); }

    // A new slope from two clicks: a straight line through the first click across the whole terrain, at right
    // angles to the direction of the second, which the ground rises toward by the rise over the distance between
    // the clicks.
    void Init(const Vec3& first, const Vec3& second, float rise);
    // 0 follows the terrain (no dirty area), 2 a move without rotation or scaling (the cached deltas stay), 1 and 3
    // anything else (they are dropped). Nothing reaches the terrain while the slope or the terrain is edited.
    virtual void Rebuild(int mode);

    // The cached height changes over the rectangle, built again when its size changed; null when there is none.
    const HeightRuns* GetDeltaRuns(const GridRect& rect);
    int GetDeltaWidth() const { return deltaWidth; }
    int GetDeltaHeight() const { return deltaHeight; }
    float GetFarDistance() const { return farDistance; }
    // The vertex counts of the two grading meshes of the last delta grid (measurements for the tests).
    int64_t GetLastRampVertices() const { return lastRampVertices; }
    int64_t GetLastPlateauVertices() const { return lastPlateauVertices; }
    const Polyline& GetFootprint() const { return footprint; }
    const Polyline& GetBandOutline() const { return bandOutline; }
    const Polyline& GetToeLine() const { return toeLine; }
    const std::vector<std::pair<Vec3, Vec3>>& GetArrows() const { return arrows; }
    // "%.0f°" of the angle and "%.0f%" of the grade of a rise over a run; both empty when either is not known (the
    // program's "no value") or the run is 0.
    static void SlopeTexts(float rise, float run, std::string& angle, std::string& grade);

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    // The bank is picked wherever it lies, inside its bounds or not.
    void HitTest(RayQuery& query) override;
    // It is picked by its band, whose box this is.
    bool GetPickPlan(Box& plan) override
    {
        plan = bandBounds;
        return true;
    }
    // A constant of its own band, below the sculpting band: SetUpdatePriority changes nothing.
    uint32_t GetUpdatePriority() const override;
    void SetUpdatePriority(uint32_t priority) override;
    uint32_t GetRenderPriority() const override;
    void ApplyToTerrain(Terrain& terrain, int16_t* heights) override;
    // Builds the cached height changes for the terrain's rectangle when they are not there (what ApplyToTerrain
    // would build): they depend on the slope alone.
    void PrepareTerrainChange(const Terrain& terrain) override;
    bool PreparesTerrainChange() const override { return true; }
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

    // The drawing of the render list's pass.
    void DrawItem(DrawContext& context);

protected:
    // A change drops the cached deltas (mode 3); a move keeps them (mode 2).
    void RebuildChanged() override { Rebuild(3); }
    void RebuildMoved() override { Rebuild(2); }
    // Picks fall inside the band between the line and the top of the bank; the bounds are the footprint's.
    void UpdateBounds() override;
    const Polyline& PickOutline() const override { return bandOutline; }

private:
    void BuildGeometry();
    void BuildDeltaGrid(const GridRect& rect);
    void DropDeltaGrid();
    float ChannelValue(int channel, int index) const;

    // The grid is kept as runs: a slope's raised ground reaches across the lot, and an open of many slopes kept
    // their whole grids.
    HeightRuns deltaRuns;
    int deltaWidth = 0;
    int deltaHeight = 0;
    float farDistance = 0.0f;
    Polyline footprint;
    Polyline bandOutline;
    Polyline toeLine;
    Polyline baseLine;
    Polyline farLine;
    std::vector<std::pair<Vec3, Vec3>> arrows;
    // The lot that clipped the footprint last (empty without a terrain), and the band's box.
    GridRect clippedBy;
    Box bandBounds;
    int64_t lastRampVertices = 0;
    int64_t lastPlateauVertices = 0;
};
