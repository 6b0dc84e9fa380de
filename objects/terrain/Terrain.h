#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/TimeOfDaySubscriber.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/TerrainAccess.h"
#include "core/geometry/GridRect.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "platform/gfx/Gfx.h"

class Device;
class GfxIndexBuffer;
class LightmapBuilder;
class GfxVertexBuffer;
class Texture;

// The ground of every landscape: a square grid of 16-bit height samples (sixteenths of a world unit) over the lot,
// rebuilt from a flat base by the ground-shaping objects of the scene wherever something changed, drawn as tiles of
// 32 x 32 cells at three levels of detail, shaded per sample by the time of day. The landscape file keeps only its
// ground texture: every hill and hollow comes back from the objects that made it.
class Terrain : public Object, public TerrainAccess, private TimeOfDaySubscriber
{
public:
    // Cells a tile side.
    static constexpr int kTileCells = 32;
    // The vertical extent of the terrain's boxes.
    static constexpr float kVerticalExtent = 2400.0f;
    // The band of the terrain's update priority (it updates before every other object) and its render priority.
    static constexpr uint32_t kUpdatePriority = 0x01000000u;
    static constexpr uint32_t kRenderPriority = 0x02000000u;
    // The sculpting band: the ground-shaping objects' update priorities.
    static constexpr uint32_t kSculptBand = 0x03000000u;
    // The grid's side in samples is kept within these.
    static constexpr int kMinSamples = 32;
    static constexpr int kMaxSamples = 2048;
    static constexpr float kDefaultSize = 2688.0f;
    static constexpr float kDefaultResolution = 6.0f;
    static constexpr const char* kDefaultTexture = "data\\terrain\\terrain5.jpg";
    // How far the flat border reaches beyond the grid's edges.
    static constexpr float kBorderReach = 24000.0f;
    // The ground texture repeats every this many units, its detail every kDetailRepeat.
    static constexpr float kGroundRepeat = 1200.0f;
    static constexpr float kDetailRepeat = 72.0f;
    // Levels of detail.
    static constexpr int kLodCount = 3;
    static constexpr uint8_t kNone = 255;

    // A tile's record.
    struct Tile
    {
        uint8_t flatLod = 0;
        uint8_t drawLod = kNone;
        uint8_t bufferSlot = kNone;
        uint8_t bufferLod = kNone;
        uint8_t drawn = 0;
        uint8_t minLod = 0;
    };

    // One vertex of the tiles and borders: position and a grey ARGB colour.
    struct Vertex
    {
        float x, y, z;
        uint32_t color;
    };

    explicit Terrain(const ObjectHandle& handle);
    ~Terrain() override;

    BRELLOW_CLASS(Terrain, Object);

    // ---- Object ----

    bool IsTerrain() const override;
    // The ground texture, then what AttachToScene does, a flat base and every cell dirty.
    void Load(PropertyStream& stream) override;
    // "Texture": the ground texture's file name (no heights).
    void Save(PropertyStream& stream) override;
    uint32_t GetUpdatePriority() const override;
    uint32_t GetRenderPriority() const override;
    const Box& GetBounds() override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;
    // The terrain is never selected.
    void SetSelected(bool select) override;
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    // Rebuilds the dirty cells, unless the walkthrough runs.
    void Update() override;
    // The dirty flag and the scene's terrain-changed flag.
    void SetDirty() override;
    // Closes the edit bracket and rebuilds the whole terrain once.
    void EndEdit() override;
    void Draw(DrawContext& context) override;
    // The light differs inside the walkthrough: the samples are shaded again as it starts and ends.
    void PrepareLiveview() override;
    void EndLiveview() override;
    // Pass 1 counts the lightmap's texels; pass 3 bakes the terrain's and the border's lightmaps (nothing when the
    // bake is cancelled) and lights the samples fully.
    void ComputeLighting(LightingJob& job) override;
    // Drops both lightmaps.
    void ReleaseLighting() override;

    // ---- TerrainAccess ----

    void AttachToScene() override;
    void InvalidateAll() override;
    Vec3 GetExtent() const override { return extent; }
    // ---- TimeOfDaySubscriber ----

    // The light changed: every sample is shaded again.
    void TimeOfDayChanged(int32_t timeOfDay) override;

    // ---- The grid ----

    // Sizes the grid for a lot of the size at the resolution (cell size): W = H = the multiple of 32 nearest to
    // size / resolution, within kMinSamples to kMaxSamples; a size or resolution that is not finite and positive
    // reads as its default. Heights 0, shade 255, tiles reset; no cell is marked dirty.
    void SetSize(float size, float resolution);
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    float GetCellSize() const { return cellSize; }
    float GetInvCellSize() const { return invCellSize; }
    int GetTilesX() const { return tilesX; }
    int GetTilesZ() const { return tilesZ; }
    const GridRect& GetGridRect() const { return gridRect; }
    int16_t* GetHeights() { return heights.data(); }
    const std::vector<int16_t>& Heights() const { return heights; }
    const std::vector<uint8_t>& Shade() const { return shade; }
    const std::vector<Tile>& Tiles() const { return tiles; }

    // The height of the sample nearest to the world point (no interpolation): 0 with outside set, and the normal
    // (0, 1, 0), on the outer ring of samples and beyond.
    float HeightAt(const Vec3& point, Vec3* normal = nullptr, bool* outside = nullptr) const;
    // The normal of sample i from its neighbours' differences (one-sided on the grid's edge).
    Vec3 CellNormal(int index) const;
    // The half-open cell rectangle a world box touches, inside [1, W - 2] x [1, H - 2]; false (and an empty
    // rectangle) when it is thinner than two cells.
    bool WorldBoxToCellRect(const Box& box, GridRect& rect) const;
    // The flat base over the cell rectangle.
    void RestoreBaseHeights(const GridRect& rect);
    void UpdateMinMax();

    // ---- The modifier pipeline ----

    // Unites the rectangle (the whole grid when none is given) with the dirty rectangle.
    void InvalidateCells(const GridRect* rect = nullptr);
    // The cells of the world box; false when it covers none.
    bool InvalidateBox(const Box& box);
    // Grows the dirty rectangle over every modifier that touches it, restores the base there, re-applies those
    // modifiers in update order, re-levels and re-shades the tiles.
    void UpdateDirtyRegion();
    // The threads on which the modifiers that prepare their changes apart prepare them, before they apply (the same
    // heights on any number); 0: one a core, at most kMostPrepareThreads. The pool is made again at the next update.
    static void SetPrepareThreads(int32_t count);
    static constexpr int32_t kMostPrepareThreads = 8;
    // The most modifiers prepared at once, ahead of their application: many a thread, for their shares to even out.
    static constexpr size_t kPrepareAhead = 256;
    const GridRect& GetDirtyRect() const { return dirtyRect; }
    const GridRect& GetLastUpdatedRect() const { return lastUpdatedRect; }

    // ---- Tiles ----

    // The tiles whose vertices or shading a change of the cell rectangle can reach.
    GridRect CellRectToTileRect(const GridRect& cells) const;
    GridRect WorldBoxToTileRect(const Box& box) const;
    int TileIndex(int tx, int tz) const;
    // The tile's level of detail by its flatness.
    void ComputeTileLod(int tx, int tz);
    // The level a tile is drawn at this frame (before the minimum): for the walkthrough, by the squared distance
    // from the eye to the tile's centre.
    static int LodForDistance(int flatLod, float distanceSquared);
    // The tiles of the rectangle, each once (buffers the tiles hold first).
    void DrawTiles(DrawContext& context, const GridRect& tileRect, bool clearMarks);
    void DrawBorders(DrawContext& context);
    // The layer of a ground area over the tiles under its box: the ground texture through the world-to-UV mapping,
    // masked by the area's mask through the world-to-mask mapping, with the default near detail.
    void DrawRegionLayer(DrawContext& context, const Box& box, Texture* mask, Texture* texture, const Matrix& mapping,
                         const Matrix& maskMapping);
    // The layer of a picture laid on the ground: the texture through the mapping over the tiles under the box.
    void DrawOverlayLayer(DrawContext& context, const Box& box, Texture* texture, const Matrix& mapping);
    // The lightmap pass: the snap grid outside the walkthrough, then the terrain's lightmap when it has one.
    void DrawLightmapPass(DrawContext& context);
    // The snap grid as the view shows it (BuildGridLines with the context).
    void DrawGrid(DrawContext& context);
    // The snap grid's line list (pairs of points) at height 0.5. Without a view, every line whole. With one, the lines
    // thin out where they would crowd on the screen: a piece of a line is left out unless its line's number is a
    // multiple of the power of two that keeps the kept lines there at least kGridLinePixels apart, so that far off
    // the lines do not merge into a band of the grid's colour (seen across the lot, some fifty lines meet within a
    // few rows along its far edge).
    std::vector<Vertex> BuildGridLines(uint32_t color, const DrawContext* view = nullptr) const;
    // The least distance, in pixels, between neighbouring drawn lines of the snap grid.
    static constexpr float kGridLinePixels = 6.0f;
    // Counts of the index strips: whole and inner grid per level, and the seams (to the same, one and two
    // levels coarser).
    static int WholeStripIndexCount(int lod);
    static int InnerStripIndexCount(int lod);
    static int SeamIndexCount(int lod, int neighbourLod);
    static int VerticesPerSide(int lod);
    // Fills the strip that stitches side 0 (towards z + 1), 1 (z - 1), 2 (x - 1) or 3 (x + 1) of an n x n tile to
    // a neighbour with m vertices along that side.
    static void BuildSeam(GfxIndexBuffer* buffer, int side, int n, int m);
    // Tiles drawn and triangles sent in the last pass (measurements).
    int GetTilesDrawn() const { return tilesDrawn; }
    int64_t GetTrianglesDrawn() const { return trianglesDrawn; }
    // Pool buffers refilled since the terrain was made.
    int64_t GetBufferFills() const { return bufferFills; }

    // ---- Lightmaps ----

    struct LightmapSize
    {
        int size;
        int blurPasses;
    };
    // By "ShadowQuality": 2 gives 512 texels a side and 6 blurs, 3 gives 1024 and 9, any other 256 and 3.
    static LightmapSize LightmapSizeFor(int32_t shadowQuality);
    // The texels of a lightmap of that size over the grid, lit by the builder and blurred; the rows and columns
    // over the outer ring of samples stay the key colour. Empty when the bake was cancelled.
    std::vector<uint32_t> BakeLightmapTexels(LightmapBuilder& builder, const LightmapSize& lightmap);
    Texture* GetLightmap() const { return terrainLightmap; }
    Texture* GetBorderLightmap() const { return borderLightmap; }

    // ---- Shading ----

    // The samples' brightness over the rectangle (the whole grid when none) from their normals and the light.
    void ComputeVertexShade(const GridRect* rect = nullptr);
    // The ground texture and its detail textures.
    void UpdateDetailTextures(Texture* texture);
    // The ground texture's file name (saved as "Texture"); its texture is loaded once there is a device.
    const std::string& GetTextureName() const { return textureName; }
    void SetTextureName(const std::string& name);
    Texture* GetGroundTexture() const { return groundTexture; }
    Texture* GetNearDetailTexture() const { return nearDetailTexture; }
    const std::array<Vertex, 64>& BorderVertices() const { return borderVertices; }

private:
    struct Pool
    {
        std::vector<GfxRef<GfxVertexBuffer>> buffers;
        std::vector<int> owner;
        std::vector<int> freeList;
        std::vector<int> inUse;
    };

    void ReleaseTileBuffer(Tile& tile);
    void AcquireTileBuffer(int tileIndex, Tile& tile);
    void FillTileBuffer(GfxVertexBuffer* buffer, int tx, int tz, int lod);
    void DrawTile(int tx, int tz, bool residentOnly);
    void ChooseFrameLods(DrawContext& context);
    bool CreateDeviceObjects();
    void BuildBorders();
    void TestCell(RayQuery& query, int x, int z, const Vec3& start, const Vec3& end);
    int16_t SampleAt(int x, int z) const;

    int width = 0;
    int height = 0;
    float cellSize = kDefaultResolution;
    float invCellSize = 1.0f / kDefaultResolution;
    int tilesX = 0;
    int tilesZ = 0;
    std::vector<int16_t> heights;
    std::vector<int16_t> baseHeights;
    std::vector<uint8_t> shade;
    std::vector<Tile> tiles;
    Vec3 extent;
    GridRect gridRect;
    GridRect dirtyRect;
    GridRect lastUpdatedRect;
    Box bounds;
    Plane gridClipPlanes[4];
    Plane worldClipPlanes[4];
    Matrix groundMapping;
    Matrix detailMapping;
    Matrix wholeMapping;
    // Loads the named ground texture and its detail textures when a device exists and they are not loaded yet.
    void EnsureTextures();

    std::string textureName = kDefaultTexture;
    Texture* groundTexture = nullptr;
    Texture* nearDetailTexture = nullptr;
    Texture* farDetailTexture = nullptr;
    Texture* terrainLightmap = nullptr;
    Texture* borderLightmap = nullptr;
    std::array<Vertex, 64> borderVertices{};

    // Device objects, made on the first draw.
    bool deviceObjectsMade = false;
    Device* madeOn = nullptr;
    std::array<Pool, kLodCount> pools;
    GfxRef<GfxIndexBuffer> wholeStrips[kLodCount];
    GfxRef<GfxIndexBuffer> innerStrips[kLodCount];
    // seams[lod][neighbourLod][side]
    GfxRef<GfxIndexBuffer> seams[kLodCount][kLodCount][4];
    GfxRef<GfxIndexBuffer> borderStrip;
    GfxRef<GfxVertexBuffer> borderBuffers[4];
    bool borderDirty = true;
    int tilesDrawn = 0;
    int64_t trianglesDrawn = 0;
    int64_t bufferFills = 0;
};

// The scene's terrain; null without one, and when the scene's terrain is not a Terrain (a test's stand-in).
Terrain* SceneTerrain();
