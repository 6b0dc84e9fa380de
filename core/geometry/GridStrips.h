#pragma once

#include <cstddef>
#include <cstdint>

#include "core/geometry/GridRect.h"
#include "core/math/Vec3.h"

class GfxIndexBuffer;

// Index lists for vertex grids (row-major, row r holding vertices r * w ... r * w + w - 1): whole
// grids as triangles, rectangles of a grid as one triangle strip, the seam strips that join a
// terrain tile to a coarser neighbour, and smooth normals of a grid of vertices.

// Two triangles per cell, (i, i + w, i + 1) and (i + 1, i + w, i + w + 1), row by row:
// 6 * (w - 1) * (h - 1) indices. Nothing is written when w or h is below 2.
void BuildGridIndices(uint32_t* out, int w, int h);
void BuildGridIndices16(uint16_t* out, int w, int h);

// The number of indices BuildTriStrip writes for the vertex rectangle: 2 * ((cols + 1) * rows -
// cols) - 4 with cols and rows its width and height.
int64_t TriStripIndexCount(const GridRect& vertexRect);

// Fills the 16-bit index buffer with one strip over the vertex rectangle of a grid `grid.right -
// grid.left` vertices wide: for each pair of rows the vertices alternately from the upper and the
// lower row, the pairs joined by two degenerate triangles. An index count other than
// TriStripIndexCount (or one that is not positive) ends the program ("Invalid # of indices passed
// to BuildTriStrip"); a failing lock is a DirectX error.
void BuildTriStrip(GfxIndexBuffer* buffer, int indexCount, const GridRect& grid, const GridRect& vertexRect);

// The strips that stitch the edge of an n x n tile to a neighbour with m vertices along that edge
// (2 <= m <= n): for k = 0 ... pairs - 1 (pairs = n when m = n, else n - 1) an edge vertex snapped
// to the coarse spacing and the vertex inside it. A: first row, B: last row, C: last column,
// D: first column from the last row upward. They write 2 * pairs indices; the buffer is locked for
// at least that many, so a buffer too small is a failing lock (a DirectX error), and sizes outside
// 2 <= m <= n write nothing.
int SeamStripIndexCount(int n, int m);
void BuildSeamStripA(GfxIndexBuffer* buffer, int indexCount, int n, int m);
void BuildSeamStripB(GfxIndexBuffer* buffer, int indexCount, int n, int m);
void BuildSeamStripC(GfxIndexBuffer* buffer, int indexCount, int n, int m);
void BuildSeamStripD(GfxIndexBuffer* buffer, int indexCount, int n, int m);

// Smooth normals of a w x h grid of vertices (row-major) whose normals start at zero: every cell
// adds the unit normals of its two triangles to its corners; when closed, the first and last rows
// (which meet) both get the sum of their normals; finally every normal is normalised.
// The vertices lie stride bytes apart, each with its position and its normal (a Vec3 each) at
// the given byte offsets, so any vertex layout can be handed in.
void ComputeGridNormals(void* vertices, size_t stride, size_t positionOffset, size_t normalOffset, int w, int h,
                        bool closed);

// The same for an array of any standard-layout vertex type with the Vec3 members position and
// normal.
template <class Vertex>
void ComputeGridNormals(Vertex* vertices, int w, int h, bool closed)
{
    ComputeGridNormals(static_cast<void*>(vertices), sizeof(Vertex), offsetof(Vertex, position),
                       offsetof(Vertex, normal), w, h, closed);
}
