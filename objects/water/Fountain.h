#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/mesh/MeshDisplacer.h"
#include "objects/plants/models/Accessory.h"
#include "objects/water/FountainWaterBuilder.h"

class Texture;

// One water surface of a fountain during the walkthrough and the displacer that animates it.
struct AnimatedWater
{
    FountainWaterType type = FountainWaterType::Bell;
    std::unique_ptr<MeshDisplacer> displacer;
};

// A fountain model whose water comes from the model itself: its author marks nozzles by parts named "fx_bell" and
// "fx_trump" (a bell or a trumpet of water) and lips by "fx_waterfall" or "fx_wfall" (a sheet pouring over), and
// the fountain builds a transparent surface from each that falls to the bottom of the model. In the walkthrough the
// surfaces are cut where they meet the basin, the ground or a pond's water, throw spray and ripple the water there,
// move and sound; the model's other marker parts become sprays, ripples and bird perches. Nothing generated is
// saved: the water is rebuilt from the model and the five stored values. While it is dragged the fountain shows its
// model without water. It never stands on a pond's water: it goes through to the ground.
class Fountain : public Accessory
{
public:
    static constexpr const char* kDefaultModel = "data\\fountain\\trumpet.ism";
    static constexpr const char* kModelFolder = "data\\fountain\\";
    static constexpr const char* kBumpTexture = "data\\effect\\waterfallbump.jpg";
    static constexpr const char* kMaskTexture = "data\\fountain\\texture\\waterbreakup_mask.tga";
    static constexpr const char* kScrollTexture = "data\\fountain\\texture\\waterbreakup_scroll.tga";
    static constexpr const char* kSoundEffect = "sound_waterfall_slow";
    static constexpr const char* kBuildLog = "Fountain build time: %d ms";
    // A model of more nozzles than this builds water from the first ones only (a damaged or hostile import).
    static constexpr int kMaxNozzles = 32;
    // Likewise for its other marker parts during the walkthrough.
    static constexpr int kMaxPartEffects = 64;
    static constexpr float kDefaultFlowRate = 20.0f;
    static constexpr float kDefaultTransparency = 10.0f;
    static constexpr float kDefaultSpraySize = 50.0f;
    static constexpr float kDefaultSprayDensity = 50.0f;
    static constexpr int32_t kDefaultSoundVolume = 100;

    explicit Fountain(const ObjectHandle& ownHandle);
    ~Fountain() override;

    BRELLOW_CLASS(Fountain, Accessory);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Fountain); }
    // The Test menu's maker: a fountain of the model file at the point.
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);
    // Decks, deck stairs, patios and patio stairs (never a pond).
    static bool CanStandOnFilter(Control* object);
    // A model's "fx_rip" part in the walkthrough: an endless ripple, owned by the owner, on the pond's water just
    // under the part's centre; nothing where no water lies there.
    static void AddPartRipple(const Vec3& centre, Object& owner);

    // The placement at the model's own size, upright, then the water.
    void Init(const std::string& path, const Vec3& position, float elevation);
    // Builds the water from a freshly loaded model (see the class comment).
    void RebuildWater();

    // ---- Accessory ----

    void Rebuild() override;
    void SetModel(const std::string& path) override;
    float GroundHeightAt(const Vec3& point, Object** hitObject) override;
    bool CanStandOn(Object* object) override;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
    void SetupDraw(DrawContext& context, Material& material) override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void BeginLiveview() override;
    void EndLiveview() override;
    void BeginEdit(int kind) override;
    void EndEdit() override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- State ----

    float GetFlowRate() const { return flowRate; }
    float GetTransparency() const { return transparency; }
    float GetSpraySize() const { return spraySize; }
    float GetSprayDensity() const { return sprayDensity; }
    int32_t GetSoundVolume() const { return soundVolume; }
    void SetWaterValues(float flow, float transparent, float spray, float density, int32_t volume);
    bool IsRebuildPending() const { return rebuildPending; }
    const std::vector<AnimatedWater>& GetAnimatedWater() const { return animatedWater; }
    // The scale of a part effect's emitter: the largest of the placed size over the model's extent per axis, times
    // 1 + 2 (FlowRate - 10) / 90.
    float PartEffectScale() const;
    // The water's alpha while drawn: 1 - Transparency / 100, held to 0..1.
    float WaterAlpha() const;
    // The textures, null where textures cannot be had.
    Texture* GetBumpTexture() const { return bumpTexture; }

private:
    void AddWaterMesh(FountainWaterType type, ModelNode* nozzle, const Vec3& centre,
                      std::unordered_set<const ModelNode*>& gone);
    void AddPartEffect(const std::string& name, const Vec3& centre, const Vec3& normal);
    void AnimateWater();
    void RemoveWater();

    float flowRate = kDefaultFlowRate;
    float transparency = kDefaultTransparency;
    float spraySize = kDefaultSpraySize;
    float sprayDensity = kDefaultSprayDensity;
    int32_t soundVolume = kDefaultSoundVolume;
    Texture* bumpTexture = nullptr;
    Texture* maskTexture = nullptr;
    Texture* scrollTexture = nullptr;
    std::vector<AnimatedWater> animatedWater;
    bool rebuildPending = true;
};
