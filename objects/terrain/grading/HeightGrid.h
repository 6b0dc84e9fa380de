#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/document/properties/PropList.h"
#include "objects/terrain/grading/GridPatch.h"
#include "objects/terrain/grading/RectangleSculptor.h"

// Sculpts a rectangle of the terrain freely: a control grid over a turned rectangle whose interior points the user
// raises or lowers; the smooth surface through them is added to the terrain, falling to nothing at the rectangle's
// border. A grid whose points all lie within 0.01 of the ground is flat and changes nothing. The surface is cached
// as a delta grid over the rectangle's cells and kept while the rectangle only moves.
class HeightGrid : public RectangleSculptor
{
public:
    // Rebuild modes beside the rectangle's.
    static constexpr int kLatticeChanged = 3;
    static constexpr int kChanged = 4;

    static constexpr float kFlatTolerance = 0.01f;
    // Property ids of the panel.
    enum PropId : int
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropWidth = 4,
        kPropLength = 5,
        kPropWidthPoints = 6,
        kPropLengthPoints = 7,
        kPropEditPoints = 8,
        kPropHeight = 9,
    };
    // String ids of the panel.
    static constexpr int kNameStringId = 1634; // "Height Grid"
    static constexpr int kWidthPointsStringId = 1792;
    static constexpr int kLengthPointsStringId = 1793;

    explicit HeightGrid(const ObjectHandle& handle);
    ~HeightGrid() override;

    BRELLOW_CLASS(HeightGrid, RectangleSculptor);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::HeightGrid); }

    // A new grid: the lattice, the rectangle, on top of the sculpting band, placed.
    void Init(const Vec3& centre, float width, float length, int nu, int nv, float angle);
    // The geometry again; see the modes above.
    void Rebuild(int mode) override;
    // Every interior point within 0.01 of 0.
    bool IsFlat() const;
    void BuildDeltaGrid() override;

    GridPatch& Grid() { return grid; }
    float GetWidth() const { return width; }
    float GetLength() const { return length; }
    bool HasTerrainEditBegun() const { return terrainEditBegun; }

    // ---- Object ----

    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    void HitTestPoints(RayQuery& query) override;
    void HitTestOutline(RayQuery& query) override;
    void HitTestSegments(RayQuery& query) override;
    bool GetPointScreenRect(int index, ScreenRect& rect) override;
    // Kind 1 on a flat grid leaves the terrain's edit bracket closed.
    void BeginEdit(int kind) override;
    void EndEdit() override;
    void OnShapeChanged() override;
    void SetPointSelected(int index, bool select) override;
    bool IsPointSelected(int index) override;
    int GetNumPoints() override;
    int GetMinPoints() override;
    Vec3 GetPoint(int index) override;
    // Only the point's height counts.
    bool SetPoint(int index, const Vec3& point, bool notify) override;
    void InsertPoint(int index, const ShapePoint& point, bool notify) override;
    int InsertPointAt(RayQuery& query, int mode) override;
    bool DeletePoint(int index, bool notify) override;
    bool PointsMoveInPlane() override;
    bool PointsMoveVertically() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

    // The grid, its points when selected and the rectangle's outline.
    void DrawNow(DrawContext& context) override;

protected:
    // A flat grid changes nothing.
    bool Affects() const override { return !IsFlat(); }

private:
    GridPatch grid;
    bool terrainEditBegun = false;
};
