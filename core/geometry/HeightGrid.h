#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/GridRect.h"
#include "core/math/Vec3.h"

class Vec3List;

// Operations on small grids of 16-bit heights (row-major, index z * w + x, in sixteenths of a world unit like the
// terrain's samples) with which the ground-shaping objects build their effect and give it to the terrain. Every
// store into a height grid saturates at the 16-bit limits and every difference is taken in 32 bits, so stacked
// effects flatten at the limits instead of wrapping a hill into a pit.

// A marked cell of a mask grid.
constexpr uint16_t kHeightMaskMarked = 0xFFFF;

// a + b limited to the 16-bit range.
int16_t AddHeightsSaturated(int16_t a, int16_t b);
// The sample of a height in world units: the integer part of 16 * height, saturated; false (nothing to store) for
// a height that is not a number.
bool HeightToSample(float height, int16_t& sample);

// For every row of the half-open cell rectangle, adds the rectangle-wide rows of deltas (row length = the
// rectangle's width) to the samples of a grid rowStride samples wide, saturating. An empty rectangle adds nothing.
void AddHeightDeltas(int16_t* heights, int rowStride, const GridRect& rect, const int16_t* deltas);

// A grid of deltas kept as runs of equal values along its rows, for an object that keeps its grid for as long as it
// lives: a slope's grid is its rise over the raised ground and 0 beyond it, varying only across the ramp and along
// the smoothed edges, so its runs take a small part of the grid's memory (and of the pages an open has to touch).
class HeightRuns
{
public:
    // The runs of a w x h grid (row-major); an empty grid gives no runs.
    void Assign(const int16_t* grid, int w, int h);
    void Clear();
    bool Empty() const { return runs.empty(); }
    int Width() const { return width; }
    int Height() const { return height; }
    size_t RunCount() const { return runs.size(); }
    // The same as AddHeightDeltas of the grid the runs were made from over the rectangle (of the grid's size).
    void AddTo(int16_t* heights, int rowStride, const GridRect& rect) const;

private:
    struct Run
    {
        int16_t value;
        uint16_t length;
    };

    int width = 0;
    int height = 0;
    // Run after run, row after row; a run ends at its row's end. One list, so that each grid's runs are one block.
    std::vector<Run> runs;
};

// Passes of the 3 x 3 binomial filter (corners 1, edges 2, centre 4, over 16, truncating toward zero) over the
// interior of a w x h grid; the border keeps its values during the passes and is set to 0 afterwards (also with 0
// passes).
void SmoothHeightGrid(int16_t* grid, int w, int h, int passes);
// The same, filtering only cells with a marked cell (kHeightMaskMarked) in their 3 x 3 neighbourhood of the mask.
void SmoothHeightGridMasked(int16_t* grid, int w, int h, int passes, const uint16_t* mask);
// Each pass marks every interior cell with a marked cell in its 3 x 3 neighbourhood: the marked area grows by one
// cell a pass. The border does not change.
void DilateHeightMask(uint16_t* mask, int w, int h, int passes);
// The filter over the half-open rectangle of a grid rowStride samples wide, leaving the rectangle's own outer ring
// and everything outside it as it was.
void SmoothHeightGridRect(int16_t* grid, int rowStride, const GridRect& rect, int passes);

// A triangle mesh for ApplyMeshToHeightGrid: x and z in cells of the target grid, y the height in world units;
// three indices a triangle. Grading meshes can pass 65,535 vertices, hence 32-bit indices.
struct HeightMesh
{
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
};

// Writes every triangle's heights into the cells whose centres it covers (clipped to the grid with a margin of 1,
// rows and spans sampled at cell centres, values interpolated linearly). A cell receives the saturated integer part
// of 16 times the value; a value that is not a number writes nothing. Cells no triangle covers keep their values;
// triangles naming a vertex outside the list are skipped.
void ApplyMeshToHeightGrid(int16_t* grid, int w, int h, const HeightMesh& mesh);
// The same, clearing in mask (w x h) the mark of every cell it writes: what a mesh covers, told apart from the cells
// it leaves alone whatever values they hold.
void ApplyMeshToHeightGridCovering(int16_t* grid, int w, int h, const HeightMesh& mesh, uint16_t* mask);

// The grading mesh between two polylines: rows along the edges (row length / cell size, at least 2), columns across
// (the largest gap between corresponding points / cell size, at least 2). Row r joins the point at r / (rows - 1)
// of distanceA along edge A to the one at the same fraction of distanceB along edge B; its vertices lie evenly
// between them, converted to grid units (x and z over gridCellSize, y as it is) relative to origin. cellSize is the
// mesh's spacing; gridCellSize the world size of a cell of the grid it is written into (the spacing when 0): the
// graders space their meshes 12 or 24 units apart over the terrain's 6-unit cells.
void BuildGradeMesh(const Vec3List& edgeA, const Vec3List& edgeB, HeightMesh& out, const Vec3& origin, float distanceA,
                    float distanceB, float rowLength, float cellSize, float gridCellSize = 0.0f);
