#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/objects/OutlineOwner.h"
#include "core/geometry/GridRect.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"

class PropList;
class Terrain;
class Texture;

// A textured area of ground inside a closed outline the user draws (grass, gravel, mulch, paving). It is drawn as a
// layer over the terrain tiles under it, masked by a small texture that marks the inside of the outline, and it
// may raise or lower the ground inside the outline by a height with a rounded profile: a plateau where the area is
// farthest from its outline, falling to the ground around it over a margin of two cells.
//
// Paths and pictures laid on the ground are regions with another outline; the virtual operations after the
// Object ones are where they change it.
class Region : public OutlineOwner
{
public:
    static constexpr const char* kDefaultTexture = "data\\region\\grass13.jpg";
    // Written in every file for readers that expect it; read and ignored.
    static constexpr const char* kShellTexture = "data\\region\\grass_shell.tga";
    // Both priorities after construction: the middle of the sculpting band.
    static constexpr uint32_t kMiddlePriority = 0x037FFFFFu;
    static constexpr uint32_t kBand = 0x03000000u;
    static constexpr float kDefaultMaterialSize = 36.0f;
    // The mask's smoothing passes, and the profile's (once while the region is being edited).
    static constexpr int kMaskSmoothing = 4;
    static constexpr int kProfileSmoothing = 8;
    // The rebuild modes: the ground changed under the region, any change, a move without change of shape.
    static constexpr int kRebuildGround = 0;
    static constexpr int kRebuildChange = 3;
    static constexpr int kRebuildMoved = 2;
    // Property ids.
    enum PropId
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropMaterial = 4,
        kPropMaterialSize = 5,
        kPropHeight = 6,
        kPropTaper = 7,
        kPropEditPoints = 8,
        kPropSharpness = 9,
    };

    explicit Region(const ObjectHandle& handle);
    ~Region() override;

    BRELLOW_CLASS(Region, OutlineOwner);

    // The Add Region panel's list and the class's default set.
    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Region); }

    // ---- Object ----

    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void Draw(DrawContext& context) override;
    // Fits the outline to the ground again after the terrain changed.
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kWhileGroundDirty; }
    // Screen picks (purpose 1) only: the ground point under the ray inside the outline.
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    bool IsPickedOnlyBySelection() const override { return true; }
    // Its picks (the ground inside the outline, the water, the rocks) need a ray over its box.
    bool GetPickPlan(Box& plan) override
    {
        plan = bounds;
        return true;
    }
    uint32_t GetUpdatePriority() const override { return updatePriority; }
    uint32_t GetRenderPriority() const override { return renderPriority; }
    void SetUpdatePriority(uint32_t priority) override;
    void SetRenderPriority(uint32_t priority) override;
    const Box& GetBounds() override { return bounds; }
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void ApplyToTerrain(Terrain& terrain, int16_t* heights) override;
    int ModifiesTerrain() const override { return 1; }
    // A transform or point drag of a flat region (kind 1) leaves the terrain alone; anything else holds the
    // terrain's edit bracket open until EndEdit, so the ground follows every frame and is rebuilt whole once.
    void BeginEdit(int kind) override;
    void EndEdit() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- Region ----

    // Rebuilds after a change (kRebuildGround, kRebuildMoved or any other mode for a full change).
    virtual void Rebuild(int mode);
    // The polygon that bounds, masks and shapes the region.
    virtual const Vec3List& GetOutline();
    // The ground texture by file name; an empty name means none.
    virtual void SetGroundTexture(const std::string& name);
    // Draws the layer and the outline; false when nothing was drawn.
    virtual bool DrawOutline(DrawContext& context);
    // The height profile over the region's cell rectangle.
    virtual void BuildTerrainDeltas();
    // The threads that build a profile, rows shared out among them (the same heights on any number); 0: one a
    // core, at most kMostProfileThreads. The pool is made again at the next build.
    static void SetProfileThreads(int32_t count);
    static constexpr int32_t kMostProfileThreads = 8;
    // Bounds from the outline, and the mask mapping over them.
    virtual void UpdateBounds();

    // The Add Region tool's creation: the points (closed, identity transform), their sharpness, the texture's
    // repeat size; both priorities on top of the band.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, float materialSize);
    void RaiseRenderPriority();
    // The cached profile, built when empty or of another size than the region's cell rectangle; null when the
    // region changes no cell.
    const std::vector<int16_t>* GetTerrainDeltas();

    const std::string& GetGroundTextureName() const { return groundTextureName; }
    Texture* GetGroundTexture();
    Texture* GetMaskTexture() const { return maskTexture; }
    float GetTopologyHeight() const { return topologyHeight; }
    float GetTopologyTaper() const { return topologyTaper; }
    float GetMaterialSize() const { return materialSize; }
    const Matrix& GetMaterialMapping() const { return materialMapping; }
    const Matrix& GetMaskMapping() const { return maskMapping; }
    const GridRect& GetDeltaRect() const { return deltaRect; }
    bool IsTerrainEditOpen() const { return terrainEditOpen; }
    // How often the mask was drawn and the profile built, and the passes the profile was last smoothed with.
    int GetMaskDraws() const { return maskDraws; }
    int GetProfileBuilds() const { return profileBuilds; }
    int GetLastProfilePasses() const { return lastProfilePasses; }
    int GetLastMaskPasses() const { return lastMaskPasses; }
    // The profile before smoothing, kept by the last build for inspection.
    const std::vector<int16_t>& GetUnsmoothedDeltas() const { return unsmoothedDeltas; }

protected:
    // pointEdits: what a point edit leaves of the outline's closed flag (paths stay open).
    Region(const ObjectHandle& handle, Closing pointEdits);

    // ---- OutlineOwner ----

    void RebuildChanged() override { Rebuild(kRebuildChange); }
    // A pure translation keeps the mask and the cached profile.
    void RebuildMoved() override { Rebuild(kRebuildMoved); }
    // The screen rectangle is that of the outline.
    const Vec3List& ScreenOutline() override { return GetOutline(); }

    // The region has no group or other container.
    bool HasNoParent() const { return GetParent().Index < 0; }
    // Reads the record's fields and outline (closed) without building anything: a class that changes the outline
    // after reading builds once, from what it made of it.
    void LoadRecord(PropertyStream& stream);
    // Redraws the mask from the outline over the bounds.
    void DrawMask();
    // Invalidates the terrain under the box.
    static void InvalidateTerrain(const Box& box);
    // A float from panel text; false when it is not a number.
    static bool ParseFloat(const std::string& text, float& value);
    // The priority with its band forced to the sculpting band.
    static uint32_t InBand(uint32_t priority) { return (priority & 0x00FFFFFFu) | kBand; }
    void SetMaterialSize(float size);

    Matrix materialMapping;
    Matrix maskMapping;
    Box bounds;
    Texture* maskTexture = nullptr;
    uint32_t updatePriority = kMiddlePriority;
    uint32_t renderPriority = kMiddlePriority;
    std::string groundTextureName;
    Texture* groundTexture = nullptr;
    bool groundTextureLoaded = false;
    std::vector<int16_t> heightDeltas;
    GridRect deltaRect;
    float topologyHeight = 0.0f;
    float topologyTaper = 0.0f;
    bool drawFill = true;
    bool terrainEditOpen = false;
    float materialSize = kDefaultMaterialSize;
    int maskDraws = 0;
    int profileBuilds = 0;
    int lastProfilePasses = 0;
    int lastMaskPasses = 0;
    std::vector<int16_t> unsmoothedDeltas;
};
