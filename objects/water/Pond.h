#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/water/WaterRippleTarget.h"
#include "engine/water/WaterSurface.h"
#include "objects/terrain/ground/Region.h"
#include "objects/water/PondLife.h"
#include "objects/water/RockBorder.h"

class Model;
class Texture;

// A garden pond drawn as a closed outline: a region that digs a basin of the water depth into the terrain and
// paints its floor with the fill, with a rippling water surface at one unit below the lowest point of its rim and a
// rock edge on the outline segments the user marks (the rock flag is the outline's data channel 0, one value per
// segment). Streams that run into the pond pass their ripples into its water during the walkthrough.
//
// The water is built only while neither the pond nor the terrain is being edited; coarse (16 x 16) in the editor
// and fine (one vertex every 4 units, up to 180 a side, halved on the software device) during the walkthrough. The
// inside of a self-crossing outline is its even-odd inside, for the water, the basin and the material list alike.
class Pond : public Region, public WaterRippleTarget
{
public:
    static constexpr const char* kDefaultFill = "data\\region\\patio3.jpg";
    static constexpr uint32_t kPondUpdatePriority = 0x06000000u;
    static constexpr float kDefaultDepth = 24.0f;
    static constexpr float kMinDepth = 12.0f;
    static constexpr float kMaxDepth = 120.0f;
    static constexpr float kDefaultTransparency = 40.0f;
    // The water's render sort key: after the ground and the opaque objects.
    static constexpr float kWaterSortKey = 10000999.0f;
    // The water's texture repeats every this many units.
    static constexpr float kWaterTextureSize = 48.0f;
    // Grid sizes: one vertex every 4 units during the walkthrough, within these bounds; 16 a side in the editor.
    static constexpr int32_t kMinGrid = 16;
    static constexpr int32_t kMaxGrid = 180;
    static constexpr const char* kCrossingLog = "Pond outline crosses itself; its water fills the even-odd inside";
    enum PondPropId
    {
        kPropPondTitle = 10,
        kPropDepth = 11,
        kPropRockTexture = 12,
        kPropRockSize = 13,
        kPropRockSmooth = 14,
        kPropRockEdge = 15,
    };

    explicit Pond(const ObjectHandle& handle);
    ~Pond() override;

    BRELLOW_CLASS(Pond, Region);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Pond); }

    // The add tool's creation: the points (closed, identity transform), their sharpness, the water depth, the rock
    // settings, whether every segment gets rocks, and the fill's repeat size.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, float depth, float rockSize, bool rockSmooth,
              const std::string& rockTexture, bool rockEdge, float materialSize);

    // ---- Object ----

    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    // With the water flag (4) and water: the rocks and the water plane inside the outline (water flag set, part
    // -1); otherwise the region's test.
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    // Water probes meet its water and rocks.
    bool IsPickedOnlyBySelection() const override { return false; }
    // The pond keeps its own update priority.
    void SetUpdatePriority(uint32_t priority) override;
    void BeginLiveview() override;
    void PrepareLiveview() override;
    void EndLiveview() override;
    void ComputeLighting(LightingJob& job) override;
    void ReleaseLighting() override;
    void SaveLighting(DataStream& stream) override;
    bool LoadLighting(DataStream& stream) override;
    void EndEdit() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- Region ----

    void Rebuild(int mode) override;
    bool DrawOutline(DrawContext& context) override;

    // ---- Water ----

    WaterRippleEmitter* EmitRippleAt(const Vec3& point, float strength, float frequency, Control* owner) override;
    bool HoldsWater(const WaterSurface* surface, uint64_t serial) const override
    {
        return surface && surface == water.get() && water->Serial == serial;
    }
    // A drop of the strength into the water cell under the point; nothing without water or off the cells.
    void AddWaterDrop(const Vec3& point, float strength);
    // The wave height under the point relative to the water level; 0 without water or off the cells.
    float WaterHeightAt(const Vec3& point) const;
    // The water cell under the point; -1 without water or off the cells.
    int32_t WaterCellAt(const Vec3& point) const;

    WaterSurface* GetWater() const { return water.get(); }
    // The fish and floating food of the running walkthrough; null outside it.
    PondLife* GetWildlife() const { return wildlife.get(); }
    float GetWaterLevel() const { return waterLevel; }
    float GetRimLow() const { return rimLow; }
    float GetDepth() const { return -topologyHeight; }
    float GetRockSize() const { return rockSize; }
    bool IsRockSmooth() const { return rockSmooth; }
    const std::string& GetRockTextureName() const { return rockTextureName; }
    Model* GetRockModel() const { return rockModel; }
    float GetRockLength() const { return rockLength; }
    float GetRockVolume() const { return rockVolume; }
    // The runs of rocks the last layout laid, and the rocks in all.
    int32_t GetRockRuns() const { return rockRuns; }
    int32_t GetRockCount() const { return rockCount; }
    // The alpha of every water vertex before the smoothing, from the last build.
    const std::vector<uint8_t>& GetUnsmoothedAlpha() const { return unsmoothedAlpha; }
    // The area the water covers (the even-odd inside of the outline).
    float GetWaterArea();
    // How often the water was built (the rocks are laid separately).
    int64_t GetWaterBuilds() const { return waterBuilds; }

    // Lays the rocks along the marked segments again (the water stays).
    void LayRockBorder();

private:
    void BuildWater();
    void UpdateWaterLevel();
    // The rock channel: one, per segment, 0 to 1; the values kept or, when there is none, all 0.
    void EnsureRockChannel();

    std::unique_ptr<WaterSurface> water;
    std::unique_ptr<PondLife> wildlife;
    float waterLevel = 0.0f;
    float rimLow = 0.0f;
    float transparency = kDefaultTransparency;
    Model* rockModel = nullptr;
    float rockSize = RockBorder::kDefaultSize;
    bool rockSmooth = false;
    std::string rockTextureName;
    Texture* rockTexture = nullptr;
    float rockLength = 0.0f;
    float rockVolume = 0.0f;
    int32_t rockRuns = 0;
    int32_t rockCount = 0;
    std::vector<uint8_t> unsmoothedAlpha;
    int64_t waterBuilds = 0;
    // Region::Load rebuilds before the pond has read its rock channel: that rebuild is left to the pond's load.
    bool loading = false;
};
