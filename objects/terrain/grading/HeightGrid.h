#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/document/objects/Object.h"
#include "app/document/properties/PropList.h"
#include "objects/terrain/grading/GridPatch.h"
#include "objects/terrain/grading/GroundRectangle.h"

// Sculpts a rectangle of the terrain freely: a control grid over a turned rectangle whose interior points the user
// raises or lowers; the smooth surface through them is added to the terrain, falling to nothing at the rectangle's
// border. A grid whose points all lie within 0.01 of the ground is flat and changes nothing. The surface is cached
// as a delta grid over the rectangle's cells and kept while the rectangle only moves.
class HeightGrid : public Object
{
public:
    // Rebuild modes.
    static constexpr int kFollowTerrain = 0;
    static constexpr int kPlaced = 1;
    static constexpr int kMoved = 2;
    static constexpr int kLatticeChanged = 3;
    static constexpr int kChanged = 4;

    static constexpr uint32_t kDefaultUpdatePriority = 0x037FFFFFu;
    static constexpr uint32_t kRenderPriorityValue = 0x04000000u;
    static constexpr float kFlatTolerance = 0.01f;
    // String ids of the panel.
    static constexpr int kEditTitleStringId = 1618; // "Edit %s"
    static constexpr int kNameStringId = 1634;      // "Height Grid"
    static constexpr int kOptionsStringId = 1810;   // "Options"
    static constexpr int kWidthStringId = 1650;     // "Width"
    static constexpr int kLengthStringId = 1664;    // "Length"
    static constexpr int kWidthPointsStringId = 1792;
    static constexpr int kLengthPointsStringId = 1793;
    static constexpr int kEditPointsStringId = 1652;
    static constexpr int kHeightStringId = 1651;

    explicit HeightGrid(const ObjectHandle& handle);
    ~HeightGrid() override;

    BRELLOW_CLASS(HeightGrid, Object);

    static void InitClass();
    static PropList& DefaultProps();

    // A new grid: the lattice, the rectangle, on top of the sculpting band, placed.
    void Init(const Vec3& centre, float width, float length, int nu, int nv, float angle);
    void UpdatePlacement(bool keepCache);
    // The geometry again; see the modes above.
    virtual void Rebuild(int mode);
    // Every interior point within 0.01 of 0.
    bool IsFlat() const;
    // The cached delta grid, rebuilt when missing or when the rectangle's cell size changed; null when there is
    // nothing to add. width and height (when given) receive its size.
    const int16_t* GetDeltaGrid(int* width = nullptr, int* height = nullptr);
    void BuildDeltaGrid();

    GridPatch& Grid() { return grid; }
    const GroundRectangle& Rectangle() const { return rectangle; }
    float GetWidth() const { return width; }
    float GetLength() const { return length; }
    bool HasDeltaGrid() const { return !deltaGrid.empty(); }
    // How many delta grids were built: a move keeps the cache, other changes build anew.
    int64_t GetDeltaGridBuilds() const { return deltaGridBuilds; }
    bool HasTerrainEditBegun() const { return terrainEditBegun; }

    // ---- Object ----

    void Draw(DrawContext& context) override;
    // Follows the ground when the terrain changed.
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    void HitTestPoints(RayQuery& query) override;
    void HitTestOutline(RayQuery& query) override;
    void HitTestSegments(RayQuery& query) override;
    bool GetScreenRect(ScreenRect& rect) override;
    bool GetPointScreenRect(int index, ScreenRect& rect) override;
    uint32_t GetUpdatePriority() const override;
    uint32_t GetRenderPriority() const override;
    void SetUpdatePriority(uint32_t priority) override;
    const Box& GetBounds() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void ApplyToTerrain(int16_t* heights) override;
    int ModifiesTerrain() const override;
    // Kind 1 on a flat grid leaves the terrain's edit bracket closed.
    void BeginEdit(int kind) override;
    void EndEdit() override;
    Vec3 GetPosition() override;
    Vec3 GetSize() override;
    float GetAngle() override;
    void Move(const Matrix& start, const Vec3& position, const Vec3& displacement) override;
    void Rotate(const Matrix& start, const Vec3& centre, const Vec3& position, float angle, float extraAngle) override;
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;
    void OnShapeChanged() override;
    void SetPointSelected(int index, bool select) override;
    bool IsPointSelected(int index) override;
    int GetNumPoints() override;
    int GetMinPoints() override;
    Vec3 GetPoint(int index) override;
    // Only the position's height counts.
    bool SetPoint(int index, const Vec3& position, bool notify) override;
    void InsertPoint(int index, const ShapePoint& point, bool notify) override;
    int InsertPointAt(RayQuery& query, int mode) override;
    bool DeletePoint(int index, bool notify) override;
    bool PointsMoveInPlane() override;
    bool PointsMoveVertically() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

    // The drawing the render item does.
    void DrawNow(DrawContext& context);

private:
    void InvalidateBounds();

    Matrix placement;
    Vec3 pos;
    float width = 0.0f;
    float length = 0.0f;
    float angle = 0.0f;
    int deltaWidth = 0;
    int deltaHeight = 0;
    std::vector<int16_t> deltaGrid;
    GroundRectangle rectangle;
    GridPatch grid;
    bool terrainEditBegun = false;
    uint32_t updatePriority = kDefaultUpdatePriority;
    int64_t deltaGridBuilds = 0;
};
