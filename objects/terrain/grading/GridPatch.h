#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class Control;
class DrawContext;
class PropBlob;
class PropertyStream;
struct RayQuery;
struct ScreenRect;

// The control grid of a height grid: a lattice of numU x numV control points over a rectangle, each with a height
// offset, through which a smooth surface of height changes is built and written into a delta grid for the terrain.
// The border points stay at offset 0 so that the surface meets the surrounding ground; only the interior points are
// selected, picked, drawn and take part in the surface. The surface is made in two steps: smooth curves through the
// points along every row and every column, then one blended patch per lattice cell between the four curves around
// it.
//
// Offsets are also kept by lattice position (u, v) in a 17 x 17 cache, so that changing the lattice size and back
// gives every point its offset again.
class GridPatch
{
public:
    static constexpr int kMinPoints = 5;
    static constexpr int kMaxPoints = 17;
    static constexpr int kCacheSize = kMaxPoints * kMaxPoints;
    // A control point's offset stays within this many units of the ground.
    static constexpr float kMaxHeight = 600.0f;
    // What GetCommonHeight answers when the heights differ, and when there is no point to ask.
    static constexpr float kMixedHeight = 9999999.0f;
    static constexpr float kNoHeight = -9999999.0f;
    // The smoothing passes over the rasterised surface.
    static constexpr int kSmoothPasses = 8;

    GridPatch() = default;
    virtual ~GridPatch() = default;

    // A new lattice (each count limited to 5 .. 17): heights and selection 0, the caches zeroed, every point at its
    // lattice position with y 0.
    void InitGrid(int nu, int nv);
    // The same without touching the caches.
    void SetSize(int nu, int nv);
    // With a saved state record: the record's lattice, heights and selection (read only as far as both the record
    // and the lattice reach), stored into the caches. Without one: the current offsets into the caches, the new
    // size, the offsets back by lattice position.
    void SetDimensions(int nu, int nv, const PropBlob* blob);
    void StoreToCache();
    void LoadFromCache();
    // The saved state record: numU, numV (32-bit each), the heights, the selection bytes: 5 n + 8 bytes.
    void SaveState(PropBlob& blob) const;

    int GetNumU() const { return numU; }
    int GetNumV() const { return numV; }
    int GetNumPoints() const { return numPoints; }
    bool IsInterior(int index) const;
    int InteriorCount() const;

    void SetPointSelected(int index, bool select);
    bool IsPointSelected(int index) const;
    // The point's world position with y its height offset.
    Vec3 GetPoint(int index) const;
    // The point's world position on the ground as of the last Build.
    Vec3 GetGroundPoint(int index) const;
    float GetHeight(int index) const;
    // The height = position.y limited to +-600 (x and z are ignored); true when it changed by 1e-6 or more.
    bool SetPointHeight(int index, const Vec3& position);
    // Over the interior points (the selected ones only in sub-object mode unless all is set): the first height when
    // every other lies within 1e-6 of it, kMixedHeight when one differs, kNoHeight when there is no such point.
    float GetCommonHeight(bool all) const;
    // Refuses heights outside +-600 (and not a number); otherwise gives every point in question the height. True
    // when one changed.
    bool SetCommonHeight(float height);
    // Without a blob the common height of the text's value; with one the heights from it (as many as both hold).
    bool SetHeightText(const std::string& text, const PropBlob* blob);
    // The common height as "%f", or an empty text and every height in the blob when they differ.
    void GetHeightText(std::string& text, PropBlob* blob) const;
    void GetNumUText(std::string& text, PropBlob* blob) const;
    void GetNumVText(std::string& text, PropBlob* blob) const;
    // The screen rectangle of an interior point in the current view; false for a border point or an empty one.
    bool GetPointScreenRect(int index, ScreenRect& rect) const;
    // Records a hit for the owner at the interior point nearest the query's segment when it projects within 8 pixels
    // of the segment's nearest point.
    void HitTestPoints(RayQuery& query, Control* owner) const;

    // The lattice laid over the rectangle of width x length under the placement, and the curves through the points
    // (steps per span from the terrain's resolution), kept as offsets and laid on the ground.
    void Build(const Matrix& placement, float width, float length);
    // Writes the surface into a grid of 16-bit samples over a cell rectangle of size w x h at the origin cell
    // (x0, z0), all 0 on entry: the patches rasterised, then smoothed. Nothing when the curves are not whole.
    void Rasterise(int16_t* grid, int w, int h, int x0, int z0, float invCellSize) const;
    // The ground curves at half alpha in the colour, the interior handles as sprites, and with labels (and "AutoDim")
    // the heights of the selected points.
    void Draw(DrawContext& context, bool drawHandles, bool drawLabels, uint32_t color) const;

    // "NumU", "NumV", "NumPoints", then "P%d" for every point.
    void Save(PropertyStream& stream) const;
    // The same keys: heights only for the lattice's points, further "P%d" keys read and dropped.
    void Load(PropertyStream& stream);

    const std::vector<Vec3List>& RowCurves() const { return rowCurves; }
    const std::vector<Vec3List>& ColumnCurves() const { return columnCurves; }
    const std::vector<Vec3List>& RowGroundCurves() const { return rowGroundCurves; }
    const std::vector<Vec3List>& ColumnGroundCurves() const { return columnGroundCurves; }
    const Matrix& GetTransform() const { return transform; }

private:
    bool ValidIndex(int index) const { return index >= 0 && index < numPoints; }
    // The point's lattice position under the transform.
    Vec3 WorldOf(int index) const;
    static void CoonsPatch(std::vector<Vec3>& out, const Vec3* c1, const Vec3* c2, const Vec3* d1, const Vec3* d2,
                           int stride, int x0, int z0, int nu, int nv, float invCellSize, float originX, float originZ);

    Matrix transform;
    std::vector<uint8_t> selection;
    std::vector<Vec3> points;
    std::vector<float> heights;
    std::array<float, kCacheSize> heightCache{};
    std::array<uint8_t, kCacheSize> selectionCache{};
    std::vector<Vec3List> rowCurves;
    std::vector<Vec3List> columnCurves;
    std::vector<Vec3List> rowGroundCurves;
    std::vector<Vec3List> columnGroundCurves;
    int numU = 0;
    int numV = 0;
    int numPoints = 0;
};
