#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Box.h"
#include "core/math/Vec3.h"
#include "engine/resources/Material.h"
#include "engine/water/WaterRenderItem.h"
#include "platform/gfx/Gfx.h"

class DrawContext;

// One cell of a water surface: its height and its vertical velocity.
struct WaterCell
{
    float h = 0.0f;
    float v = 0.0f;
};

// A link from a cell of one surface into a cell of another: ripples reaching the own cell pass on.
struct WaterEdge
{
    class WaterSurface* other = nullptr;
    int32_t otherCell = 0;
    int32_t ownCell = 0;
};

// The rippling surface of ponds, streams and the water parts of models: a grid of cells (height and
// velocity, row after row) simulated at up to 30 steps a second while the walkthrough runs, over a flat
// grid mesh whose vertex normals follow the heights (the vertices themselves never move). The owner
// writes the positions, texture coordinates and colours of the vertices; the surface writes the normals.
// Surfaces linked at their edges pass ripples from one into another.
class WaterSurface
{
public:
    // The shortest time between two simulation steps (seconds of running time).
    static constexpr float kStepInterval = 0.033333335f;
    // The velocity kept from one step to the next.
    static constexpr float kDamping = 0.98f;
    // The largest drop strength taken; a stronger (or not finite) drop would only drive the grid out of
    // the numbers.
    static constexpr float kMaxDropStrength = 1000.0f;

    WaterSurface();
    WaterSurface(const WaterSurface&) = delete;
    WaterSurface& operator=(const WaterSurface&) = delete;
    ~WaterSurface();

    // The water material (the sky's environment picture, render mode 13), the owner value and the flow
    // (drift along the rows, 0 for still water); new buffers when the grid's size changed (an index strip
    // over the whole grid, one shared by every surface of that size on the device); every cell still.
    // unused: callers pass 13. A grid below 2 x 2 or above 65,536 vertices has no buffers and no cells.
    void Build(int32_t cols, int32_t rows, float ownerValue, float flow, int32_t unused);
    // The interior cell under the point (x and z) of a grid spread over the box; -1 outside the interior.
    int32_t CellAt(const Box& bounds, const Vec3& point) const;
    // The interior vertex nearest the point (first of equals in row order); -1 without interior.
    int32_t FindNearestVertex(const Vec3& point) const;
    // The cell's height; 0 outside the grid.
    float GetHeight(int32_t cell) const;
    // An impulse of strength s into an interior cell: its velocity falls by s, its four orthogonal
    // neighbours' by s / 2, its diagonal ones' by s / 4. Other cells, and strengths that are not finite,
    // are ignored; strengths beyond kMaxDropStrength count as kMaxDropStrength.
    void AddDrop(int32_t cell, float strength);
    // Appends the link unless one to the same other surface and other cell exists; the other surface
    // remembers that this one links into it.
    void AddEdge(WaterSurface* other, int32_t otherCell, int32_t ownCell);
    // All cells still, the normals up, no links.
    void ClearRipples();
    // Drops every link in either direction: the surfaces that link into this one forget those links, and
    // this one's own links go. The destructor does it, so no surface keeps a link to freed water.
    void Unlink();
    // The surfaces whose links lead into this one.
    const std::vector<WaterSurface*>& GetLinkedFrom() const { return linkedFrom; }
    // One simulation step when due: once per frame, while the walkthrough runs, at most every
    // kStepInterval seconds.
    void Step();
    // Steps (unless the settings stop the water animation) and queues the surface's render item with the
    // context's current world matrix; nothing while the device captures the walkthrough's background.
    void Draw(DrawContext& context);

    int32_t GetCols() const { return Cols; }
    int32_t GetRows() const { return Rows; }
    // The cells as they stand: none while the whole grid is still and no ripple has needed them.
    const std::vector<WaterCell>& GetCells() const { return Cells; }
    // The cells, one for each vertex, made still first when none were made yet.
    std::vector<WaterCell>& GetCells();
    const std::vector<WaterEdge>& GetEdges() const { return Edges; }

    // One for each vertex once a drop, a step or a link needed them; until then none, which reads as still water
    // (a landscape's many streams and ponds are opened without the memory of cells no ripple has touched).
    std::vector<WaterCell> Cells;
    GfxRef<GfxVertexBuffer> VertexBuffer;
    GfxRef<GfxVertexBuffer> Colors;
    // Only read: it may be shared with other surfaces of the same grid.
    GfxRef<GfxIndexBuffer> IndexBuffer;
    uint32_t VertexCount = 0;
    uint32_t IndexCount = 0;
    int32_t Cols = 0;
    int32_t Rows = 0;
    int64_t LastFrame = -1;
    float OwnerValue = 0.0f;
    float Flow = 0.0f;
    float NextShift = 0.0f;
    float SortKey = 9999999.0f;
    ::Material Material;
    std::vector<WaterEdge> Edges;
    float LastStep = 0.0f;
    // Unique to this surface for the whole run, so a surface made where a freed one lay is told apart from it.
    const uint64_t Serial = NextSerial();

private:
    static uint64_t NextSerial();
    // The surfaces with a link into this one (each once).
    std::vector<WaterSurface*> linkedFrom;
    // Lent to the render list by Draw, so a frame allocates nothing; taken back out when the surface goes.
    WaterRenderItem renderItem{0.0f, Matrix::Identity(), this};

    bool IsInterior(int32_t cell) const;
    // Lets the shared index strip go.
    void ReleaseIndices();
    // The velocity, height and normal passes of one step.
    void Simulate();
    // Moves the pattern one row downstream.
    void Shift();
    // This surface's own links go, and their targets forget it.
    void DropOwnEdges();
    // The normals of the interior vertices straight up (still water).
    void ResetNormals();
};
