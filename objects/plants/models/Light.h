#pragma once

#include "objects/plants/models/Accessory.h"

// A landscape light: a lamp post, bollard or path light from the light catalog, with a light colour. Outside the
// walkthrough it is a placed model. In the walkthrough, at the times of day without full daylight, its model's lamp
// marker becomes a lamp of that colour and, after the lighting, the fixture glows in it (glass brighter than the
// rest). It stands on decks, patios, their stairs, retaining walls and edgings, never on a pond's water.
class Light : public Accessory
{
public:
    static constexpr const char* kDefaultModel = "data\\light\\Garden Light1.ism";
    static constexpr uint32_t kDefaultColor = 0xC0C0C0u;
    static constexpr int kPropColor = 17;

    explicit Light(const ObjectHandle& ownHandle);

    BRELLOW_CLASS(Light, Accessory);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Light); }
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);
    // The colour of a "Color" text: a decimal number taken modulo 2^32 (0 for no number).
    static uint32_t ParseColor(const std::string& text);

    void Init(const std::string& path, const Vec3& position, float elevation, uint32_t color);
    uint32_t GetColor() const { return color; }
    bool IsModelStale() const { return modelStale; }
    // A fresh copy of the model file, lit when the walkthrough runs without full daylight.
    void RefreshModel();

    // ---- Accessory ----

    void Rebuild() override;
    bool CanStandOn(Object* object) override;

    // ---- Object ----

    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
    void OnAddedToScene() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void BeginLiveview() override;
    void EndLiveview() override;
    void ComputeLighting(LightingJob& job) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

private:
    // The file a refresh sets: the model's own, without an instance's suffix; empty without a model.
    std::string RefreshedFile() const;

    uint32_t color = 0;
    bool modelStale = true;
    // While the record's model is set in a load: the refresh after it places the light.
    bool placedByRefresh = false;
};
