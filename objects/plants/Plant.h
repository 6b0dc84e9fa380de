#pragma once

#include "objects/plants/models/Accessory.h"

// A plant, shrub or tree from the plant catalog whose size follows its age. Each plant has a starting age; the
// landscape adds one growth period ("PlantGrowth", months) to every plant; the height follows the current age up to
// the mature age and height of the plant's catalog entry (30 years and the model's own height without one), up to
// half as tall again beyond it. Scaling a plant by hand changes its starting age, not its proportions. Plants stand
// on ponds, streams, waterfalls, decks and patios; nothing stands on a plant.
class Plant : public Accessory
{
public:
    static constexpr const char* kDefaultModel = "data\\tree\\Blue Colorado Spruce.ism";
    static constexpr const char* kDetailTexture = "data\\plant\\detail\\plant_detail.jpg";
    static constexpr const char* kFolders = "data\\plant\\,data\\plant2\\,data\\tree\\,data\\shrub\\";
    static constexpr float kMinSize = 3.0f;
    static constexpr float kMaxSize = 1200.0f;
    // A plant without a catalog entry matures at 30 years.
    static constexpr float kDefaultMatureAge = 360.0f;
    // The starting age still to be derived from the model's own height.
    static constexpr float kDeriveAge = -1.0f;
    enum : int
    {
        kPropTitle = 16,
        kPropAge = 17,
        kPropInfoHeading = 18,
        kPropName = 19,
        kPropZones = 20,
        kPropMatureHeight = 21,
        kPropCurrentHeight = 22,
        kPropMatureAge = 23,
        kPropGrowth = 24,
        kPropCurrentAge = 25,
    };

    explicit Plant(const ObjectHandle& ownHandle);

    BRELLOW_CLASS(Plant, Accessory);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Plant); }
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);
    // The landscape's growth period in months (0 without settings).
    static float GrowthPeriod();

    // Placed at the model's own size: the starting age follows from the model.
    void Init(const std::string& path, const Vec3& position, float elevation);

    float GetStartingAge() const { return startingAge; }
    float GetMatureAge() const { return matureAge; }
    float GetMatureHeight() const { return matureHeight; }
    // Whether the model has a catalog entry, and its botanical name and planting zones (copied: the catalog may be
    // read again while the plant lives).
    bool HasPlantInfo() const { return hasInfo; }
    const std::string& GetBotanicalName() const { return botanicalName; }
    const std::string& GetPlantingZones() const { return plantingZones; }
    // The growth period plus the starting age, at least 3 months.
    float CurrentAge() const;
    // The placed model's height, at least 3.
    float CurrentHeight();

    // ---- Accessory ----

    // The growth rule: the catalog entry looked up when needed, the height from the current age, the accessory's
    // placement.
    void Rebuild() override;
    void SetModel(const std::string& path) override;
    float GroundHeightAt(const Vec3& point, Object** hitObject) override;
    bool CanStandOn(Object* object) override;
    // Ponds, decks, deck stairs, patios, patio stairs and waterfalls.
    static bool CanStandOnFilter(Control* object);

    // ---- Object ----

    void OnNotify(Control* sender, uintptr_t a, uintptr_t b, uintptr_t c) override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    void PrepareLiveview() override;
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

private:
    bool hasInfo = false;
    std::string botanicalName;
    std::string plantingZones;
    float startingAge = kDeriveAge;
    float matureAge = 0.0f;
    float matureHeight = 0.0f;
};
