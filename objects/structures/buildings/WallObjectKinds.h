#pragma once

#include <cstdint>
#include <string>

#include "objects/structures/buildings/WallObject.h"

// The three kinds of wall object. Each has its class, its model catalogue, its size limits, its default elevation,
// its panel and its material-list entry; placement, attachment and tinting are the wall object's.

// A window: by default 36 units above the house's base.
class Window : public WallObject
{
public:
    static constexpr const char* kDefaultModel = "data\\building\\window\\window1.ism";
    static constexpr const char* kFolder = "data\\building\\window\\";
    static constexpr float kDefaultElevation = 36.0f;
    static constexpr float kMinSize = 12.0f, kMaxSize = 240.0f;
    static constexpr int kNameStringId = 1624;     // "Window"
    static constexpr int kCategoryStringId = 6084; // "Windows"

    explicit Window(const ObjectHandle& handle);

    BRELLOW_CLASS(Window, WallObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Window); }
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);

    void GetProps(PropList& list) override;
    void AddToMaterialList() override;
};

// A door: by default on the house's base; it may grow to 480 units.
class Door : public WallObject
{
public:
    static constexpr const char* kDefaultModel = "data\\building\\door\\door1.ism";
    static constexpr const char* kFolder = "data\\building\\door\\";
    static constexpr float kDefaultElevation = 0.0f;
    static constexpr float kMinSize = 12.0f, kMaxSize = 480.0f;
    static constexpr int kNameStringId = 1625;     // "Door"
    static constexpr int kCategoryStringId = 6085; // "Doors"

    explicit Door(const ObjectHandle& handle);

    BRELLOW_CLASS(Door, WallObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Door); }
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);

    void GetProps(PropList& list) override;
    void AddToMaterialList() override;
};

// A house light: a lamp on the wall, by default 70 units up, with a light colour. Its model carries a lamp that
// shines in the walkthrough, and its glass takes the light colour when the lighting is computed at the best
// quality. Its model is never tinted for the house's trim, so every rebuild of its house sets the model again.
class BuildingLight : public WallObject
{
public:
    static constexpr const char* kDefaultModel = "data\\building\\light\\House Light5.ism";
    static constexpr const char* kFolder = "data\\building\\light\\";
    static constexpr float kDefaultElevation = 70.0f;
    static constexpr float kMinSize = 4.0f, kMaxSize = 48.0f;
    static constexpr uint32_t kDefaultColor = 0xFFFFFFFFu;
    static constexpr int kPropColor = 9;
    static constexpr int kNameStringId = 1644;     // "House Light"
    static constexpr int kCategoryStringId = 6086; // "House Lights"
    // The best lighting quality, at which the glass takes the light colour.
    static constexpr int32_t kBestQuality = 3;

    explicit BuildingLight(const ObjectHandle& handle);

    BRELLOW_CLASS(BuildingLight, WallObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::BuildingLight); }
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);

    // The colour, then the wall object's set-up.
    virtual void Init(const std::string& path, const Vec3& position, float elevation, uint32_t color);
    using WallObject::Init;
    uint32_t GetLightColor() const { return lightColor; }

    // ---- WallObject ----

    // The model without tinting; attached, its lamp in the light colour.
    void SetModel(const std::string& path, const Matrix& transform) override;

    // ---- Object ----

    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void PrepareLiveview() override;
    void ComputeLighting(LightingJob& job) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

private:
    uint32_t lightColor = kDefaultColor;
};

// The default list of the kind whose class id is given; null for any other class.
PropList* WallObjectDefaults(int classId);
