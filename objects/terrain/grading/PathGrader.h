#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/GridRect.h"
#include "core/math/Vec3List.h"
#include "engine/outline/Polyline.h"
#include "objects/terrain/grading/ShapeGrader.h"

class PropList;
class Terrain;

// Grades a strip of ground along an open outline, as for a drive or a road bed: every control point carries the
// strip's width and height there, the strip is set to the heights interpolated along and across it, and the change
// blends into the untouched ground over a few cells beside it. The heights the strip asks for are kept per cell
// with a validity of their own, so no height reads as "no target". It draws its outline and its strip.
class PathGrader : public ShapeGrader
{
public:
    // The bounds reach this much beyond the strip.
    static constexpr float kBoundsMargin = 120.0f;
    // Spacing of the grading mesh, in world units.
    static constexpr float kMeshSpacing = 12.0f;
    // The strip's core lies this many cells inside its edges; the blend runs this many passes.
    static constexpr int kErosionPasses = 3;
    static constexpr int kBlendPasses = 8;
    // Channel ranges: 0 the width, 1 the height.
    static constexpr float kMinWidth = 12.0f;
    static constexpr float kMaxWidth = 5952.0f;
    static constexpr float kMinHeight = -600.0f;
    static constexpr float kMaxHeight = 600.0f;

    // String ids.
    static constexpr int kNameStringId = 1647; // "Path Grader"

    enum PropId : int
    {
        kPropEditPoints = 4,
        kPropSharpness = 5,
        kPropWidth = 6,
        kPropHeight = 7,
    };

    explicit PathGrader(const ObjectHandle& handle);
    ~PathGrader() override;

    BRELLOW_CLASS(PathGrader, ShapeGrader);

    // The add tool's defaults: "Add Path Grader", Options, Height 0, Edit points, Corner sharpness 0, Width 120 and
    // Height 0 again (the add tool reads the first Height; both count in the stored default set).
    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::PathGrader); }

    // A new grader from the add tool: the open outline of the points with their sharpness, widths (channel 0) and
    // heights (channel 1), the next priority of the sculpting band, then a rebuild that drops the target.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, const std::vector<float>& widths,
              const std::vector<float>& heights);
    // Mode 0 follows the terrain (no dirty area), 1 a move without rotation or scaling (the target heights stay),
    // 2 anything else (they are dropped).
    void Rebuild(int mode);

    // The target heights over the current cell rectangle, built again when its size changed; null without a
    // rectangle. The mask marks (kHeightMaskMarked) the cells the strip does not cover.
    const int16_t* GetTargetGrid(const GridRect& rect);
    const std::vector<uint16_t>& GetTargetMask() const { return targetMask; }
    int GetTargetWidth() const { return targetWidth; }
    int GetTargetHeight() const { return targetHeight; }
    // How many times the target heights were built (a measurement for the tests).
    int64_t GetTargetBuilds() const { return targetBuilds; }
    const Polyline& GetFootprint() const { return footprint; }
    const Vec3List& GetEdgeA() const { return edgeA; }
    const Vec3List& GetEdgeB() const { return edgeB; }

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void ApplyToTerrain(Terrain& terrain, int16_t* heights) override;
    // The target heights, their mask and the mask's core (the blend's limit) depend on the strip alone: made here
    // ahead of the application.
    void PrepareTerrainChange(const Terrain& terrain) override;
    bool PreparesTerrainChange() const override { return true; }
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

    // The footprint in the render list's pass, in the colour of the grader's state.
    void DrawFootprint(DrawContext& context);

protected:
    // A change drops the target heights (mode 2); a move keeps them (mode 1).
    void RebuildChanged() override { Rebuild(2); }
    void RebuildMoved() override { Rebuild(1); }
    // Picks fall inside the strip; the bounds reach a margin beyond it.
    void UpdateBounds() override;
    const Polyline& PickOutline() const override { return footprint; }
    // Builds the target heights and their mask over the rectangle from the strip's grading mesh.
    virtual void BuildTargetGrid(const GridRect& rect);

private:
    void BuildStrip();
    void DropTargetGrid();

    Polyline footprint;
    std::vector<int16_t> targetGrid;
    std::vector<uint16_t> targetMask;
    // The mask grown by the erosion's passes, from the last preparation until the application takes it or the
    // target heights go.
    std::vector<uint16_t> preparedErosion;
    int targetWidth = 0;
    int targetHeight = 0;
    int64_t targetBuilds = 0;
    Vec3List edgeA;
    Vec3List edgeB;
};
