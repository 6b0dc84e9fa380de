#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Box.h"
#include "core/math/Vec3List.h"
#include "engine/outline/Polyline.h"
#include "objects/terrain/walls/OutlineObject.h"

class PropList;
class Texture;

// A retaining wall: a thick wall with its own texture drawn along an editable outline, open or closed, with a width
// and a height per point (channels 0 and 1 of the outline), an optional cap with a texture of its own, and the
// option to cut the terrain on one side of the wall down to a cut height. While the cut is on the wall is a terrain
// modifier: it tells the terrain its box whenever the cut may have moved, and lowers the height samples inside its
// cut outline when the terrain rebuilds that area. The meshes and the cut outline are rebuilt from the outline and
// the keys (RetWallGeometry.cpp); nothing of them is stored.
class RetWall : public OutlineObject
{
public:
    // Property ids of the panels.
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropTexture = 4,
        kPropCapTexture = 5,
        kPropClosed = 6,
        kPropEditPoints = 7,
        kPropWidth = 8,
        kPropSharpness = 9,
        kPropHeight = 10,
        kPropAdvanced = 11,
        kPropLevel = 12,
        kPropAutoHeight = 13,
        kPropCutTerrain = 14,
        kPropReverseCut = 15,
        kPropCutHeight = 16,
    };
    static constexpr const char* kDefaultTexture = "data\\retwall\\brick19.jpg";
    static constexpr const char* kDefaultCapTexture = "data\\retwall\\brick7.jpg";
    static constexpr const char* kTextureFolder = "data\\retwall\\";
    // The update band of the ground-shaping objects, and a new wall's priority in it.
    static constexpr uint32_t kBand = 0x03000000u;
    static constexpr uint32_t kDefaultPriority = 0x037FFFFFu;
    // The channel ranges: wall width and wall height.
    static constexpr float kMinWidth = 6.0f, kMaxWidth = 120.0f;
    static constexpr float kMinHeight = 1.0f, kMaxHeight = 1200.0f;
    // While the cut is on, no wall is thinner than this.
    static constexpr float kMinCutWidth = 12.0f;
    // The stored layout.
    static constexpr int32_t kVersion = 2;
    // String ids.
    static constexpr int kNameStringId = 6008; // "Retaining Wall"

    explicit RetWall(const ObjectHandle& handle);
    ~RetWall() override;
    RetWall(const RetWall&) = delete;
    RetWall& operator=(const RetWall&) = delete;

    BRELLOW_CLASS(RetWall, OutlineObject);

    static void InitClass();
    // The add tool's list: the defaults of a new wall.
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::RetWall); }

    // A new wall from an add tool's outline: one sharpness, width and height per point.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, bool closed,
              const std::vector<float>& widths, const std::vector<float>& heights, float cutHeight, bool cutTerrain,
              bool autoHeight, bool reverseCutDir, bool useCap, bool level);

    // ---- Control / Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    uint32_t GetUpdatePriority() const override { return updatePriority; }
    void SetUpdatePriority(uint32_t priority) override { updatePriority = priority; }
    const Box& GetBounds() override { return bounds; }
    // A ray meets the wall alone: the bounds reach as far again as the wall is long, over the ground it cuts.
    const Box& GetPickBounds() override { return OutlineObject::GetBounds(); }
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void ApplyToTerrain(Terrain& terrain, int16_t* heights) override;
    int ModifiesTerrain() const override { return cutTerrain ? 2 : 0; }
    void BeginEdit(int kind) override;
    void EndEdit() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- The wall ----

    // Rebuild(true): what the outline's changes call.
    void Rebuild() override;
    // Regenerates the meshes and, unless the wall or the terrain is being edited, the bounds and the cut outline;
    // with notify the terrain hears the old and the new box of a cutting wall and the scene hears the change.
    void Rebuild(bool notify);
    // Geometry (RetWallGeometry.cpp).
    void BuildMesh();
    void BuildCutOutline();
    void PrepareWallPath(Vec3List& points, Vec3List& curve, std::vector<float>& sharpness, std::vector<float>& widths,
                         std::vector<float>& heights, bool trim) const;
    void GetWallWidths(std::vector<float>& widths) const;
    void UpdateBounds();

    Texture* GetCapTexture() const { return capTexture; }
    const std::string& GetCapTextureName() const { return capTextureName; }
    const Polyline& GetCutOutline() const { return cutOutline; }
    float GetCutRadius() const { return cutRadius; }
    float GetCutHeight() const { return cutHeight; }
    bool GetCutTerrain() const { return cutTerrain; }
    bool GetUseCap() const { return useCap; }
    void SetUseCap(bool on) { useCap = on; }
    bool GetLevel() const { return level; }
    bool GetAutoHeight() const { return autoHeight; }
    bool GetReverseCutDir() const { return reverseCutDir; }
    float GetCapOverhang() const { return capOverhang; }
    void SetCapOverhang(float value) { capOverhang = value; }

private:
    // Adds the box to the terrain's dirty area (nothing without a terrain).
    static void InvalidateTerrainBox(const Box& box);
    bool IsTerrainBeingEdited() const;
    // Loads the named textures once a device exists (a wall made without one keeps the names).
    void EnsureTextures();

    Box bounds;
    bool useCap = true;
    float capOverhang = 1.0f;
    float capThickness = 2.0f;
    std::string capTextureName;
    Texture* capTexture = nullptr;
    bool autoHeight = false;
    bool reverseCutDir = false;
    Polyline cutOutline;
    uint32_t updatePriority = kDefaultPriority;
    bool level = false;
    float cutHeight = 0.0f;
    float cutRadius = 0.0f;
    bool cutTerrain = false;
};
