#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry/GridRect.h"
#include "core/math/Vec3List.h"
#include "objects/terrain/grading/ShapeGrader.h"

class PropList;
class Terrain;

// Grades an area of the ground: inside a closed outline the terrain is pulled toward a flat height (or toward the
// plane of the outline as it lies on the ground, raised along its normal), by a share of the way given as the
// amount, with a band around the outline over which the pull fades out. The terrain re-applies it, in its
// sculpting order, wherever its cells are rebuilt. It draws only its outline.
class AreaGrader : public ShapeGrader
{
public:
    // Samples this near the outline (outside it) get the full pull; the band fades out at most this far; the
    // bounds reach this much beyond the band.
    static constexpr float kInnerEdge = 30.0f;
    static constexpr float kMaxEdge = 480.0f;
    static constexpr float kBoundsMargin = 120.0f;
    // A plane steeper than this (|n.y| below it) grades nothing.
    static constexpr float kSteepestPlane = 0.2f;
    // Smoothing passes after grading: while the terrain is being edited, and otherwise.
    static constexpr int kEditSmoothPasses = 1;
    static constexpr int kSmoothPasses = 4;

    // String ids.
    static constexpr int kNameStringId = 1646; // "Area Grader"
    static constexpr int kAmountStringId = 1790;
    static constexpr int kEdgeSmoothingStringId = 1791;

    // Property ids of the panel.
    enum PropId : int
    {
        kPropAmount = 4,
        kPropLevel = 5,
        kPropHeight = 6,
        kPropEdgeSmoothing = 7,
        kPropEditPoints = 8,
        kPropSharpness = 9,
    };

    explicit AreaGrader(const ObjectHandle& handle);
    ~AreaGrader() override;

    BRELLOW_CLASS(AreaGrader, ShapeGrader);

    // The add tool's defaults ("Add Area Grader": Options, Level 1, Amount 100, Height 0, Edge smoothing 20, Edit
    // points, Corner sharpness 100), registered as the class's default set.
    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::AreaGrader); }

    // A new grader from the add tool: the closed outline of the points (identity transform, one sharpness a
    // point), the values, the next priority of the sculpting band, then a rebuild that tells the terrain.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, float amountPercent, float targetHeight,
              float edgeSmoothingPercent, bool levelMode);
    // Lays the outline (at the height while a level grader is being edited, else on the ground) and, with
    // invalidate and nothing being edited, tells the terrain the old and the new bounds.
    void Rebuild(bool invalidate);

    float GetAmount() const { return amount; }
    float GetHeight() const { return height; }
    float GetEdgeSmoothing() const { return edgeSmoothing; }
    bool GetLevel() const { return level; }
    // The pull on a sample outside the outline at this distance from its nearest curve point: false when the
    // sample is beyond the band and left as it is.
    bool EdgeWeight(float distance, float& weight) const;
    // The outline encloses an area: three distinct points at least, not all on one line.
    bool HasArea() const;
    // The outer edge distance D of the band for the current edge smoothing.
    float EdgeDistance() const;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    // Follows the ground when the terrain changed: the outline laid again and the bounds recomputed (no dirty area).
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void ApplyToTerrain(Terrain& terrain, int16_t* heights) override;
    // Which cells lie outside the outline and their distances from it depend on the outline and the bounds alone:
    // worked out here ahead of the application, which takes them and lets them go.
    void PrepareTerrainChange(const Terrain& terrain) override;
    bool PreparesTerrainChange() const override { return true; }
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

protected:
    // Every change (a move too) lays the outline again and tells the terrain.
    void RebuildChanged() override { Rebuild(true); }
    // Picks fall inside the outline; the bounds reach the band's outer edge and a margin beyond.
    void UpdateBounds() override;
    const Polyline& PickOutline() const override { return shape.GetCurve(); }

private:
    // The cells of the bounds' rectangle outside the outline (1) and, for those within the band's reach, their
    // distance from the outline's nearest point; a cell farther out keeps a distance beyond the reach.
    struct EdgeFields
    {
        GridRect rect;
        std::vector<uint8_t> outside;
        std::vector<float> distance;
    };

    static bool OutsideWeight(float distance, float outer, float k, float w, float& weight);
    // Grades the rectangle of the heights toward the flat height or the plane, with the outline (x and z) of the
    // points for the inside test and the distances.
    // The fields are those prepared when they are over the rectangle, else worked out here.
    void Grade(int16_t* heights, Terrain& terrain, const Vec3List& outline, const Vec3* normal, float planeD,
               std::unique_ptr<EdgeFields> fields);
    void GradeLevel(int16_t* heights, Terrain& terrain, std::unique_ptr<EdgeFields> fields);
    void GradeToPlane(int16_t* heights, Terrain& terrain, std::unique_ptr<EdgeFields> fields);
    // The fields over the rectangle of the outline's x and z; null when the grader grades nothing.
    std::unique_ptr<EdgeFields> MakeEdgeFields(const Terrain& terrain) const;

    float amount = 100.0f;
    bool level = true;
    float height = 0.0f;
    float edgeSmoothing = 20.0f;
    // The fields the last preparation made, until the application takes them or the outline changes.
    std::unique_ptr<EdgeFields> preparedFields;
};
