#pragma once

#include "objects/plants/models/Accessory.h"

class Texture;

// A single boulder: a placed model from the rock catalog whose every mesh shows one rock texture, chosen apart from
// the model (the textures rock borders and pond edges use). Changing the model keeps the rock's scale, not its
// dimensions; the material list prices it by volume.
class Rock : public Accessory
{
public:
    static constexpr const char* kDefaultModel = "data\\rock\\model\\rock2.ism";
    static constexpr const char* kDefaultTexture = "data\\rock\\rock30.jpg";
    static constexpr const char* kDetailTexture = "data\\rock\\detail\\rock_detail.jpg";
    static constexpr int kPropTexture = 17;

    explicit Rock(const ObjectHandle& ownHandle);
    ~Rock() override;

    BRELLOW_CLASS(Rock, Accessory);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Rock); }
    // The Test menu's maker: a rock of the model file with the default texture at the point.
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);

    // The texture first, then the placement at the model's own size.
    void Init(const std::string& path, const Vec3& position, float elevation, const std::string& texture);
    // The model, then the rock texture and its detail on every mesh.
    void SetModel(const std::string& path) override;
    Texture* GetRockTexture() const { return rockTexture; }
    // The texture's file name.
    std::string GetRockTextureName() const;

    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

private:
    void SetRockTexture(const std::string& file);

    Texture* rockTexture = nullptr;
    // The texture's file name, kept where textures cannot be loaded.
    std::string rockTextureName = kDefaultTexture;
};
