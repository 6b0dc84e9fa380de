#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/objects/Object.h"
#include "app/document/objects/Shape.h"
#include "core/math/Vec3List.h"

class Model;
class PropList;
class Texture;

// A garden edging: a low band of one material laid along an editable outline, open or closed, with a width and a
// height per point (channels 0 and 1 of the outline). The outline lies on the walkable ground (the terrain, patios
// and patio stairs) and the band's top and sides follow it; the band is built again whenever the outline, a
// setting or the ground under it changes. It does not change the terrain.
class Edging : public Object
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropTexture = 4,
        kPropClosed = 5,
        kPropEditPoints = 7,
        kPropWidth = 8,
        kPropSharpness = 9,
        kPropHeight = 10,
    };
    static constexpr const char* kDefaultTexture = "data\\retwall\\brick19.jpg";
    static constexpr float kMinWidth = 1.0f, kMaxWidth = 60.0f;
    static constexpr float kMinHeight = 1.0f, kMaxHeight = 120.0f;
    static constexpr int kNameStringId = 6018; // "Edging"

    explicit Edging(const ObjectHandle& handle);
    ~Edging() override;
    Edging(const Edging&) = delete;
    Edging& operator=(const Edging&) = delete;

    BRELLOW_CLASS(Edging, Object);

    static void InitClass();
    static PropList& DefaultProps();

    void Init(const Vec3List& points, const std::vector<float>& sharpness, bool closed,
              const std::vector<float>& widths, const std::vector<float>& heights);

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool IsPickBoundedByBox() const override { return true; }
    bool GetScreenRect(ScreenRect& rect) override;
    const Box& GetBounds() override;
    void ComputeLighting(LightingJob& job) override;
    void ReleaseLighting() override;
    void SaveLighting(DataStream& stream) override;
    bool LoadLighting(DataStream& stream) override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;
    Shape* GetShape() override { return &shape; }
    void OnShapeChanged() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // Lays the outline on the ground, builds the band and tells the scene.
    void Rebuild();
    void BuildMesh();

    Model* GetModel() const { return model; }
    Texture* GetTexture() const { return texture; }
    const std::string& GetTextureName() const { return textureName; }
    // How many times the band was built (tests and benchmarks count rebuilds).
    int64_t GetBuildCount() const { return buildCount; }

private:
    void ApplyChannelRanges();
    float CurveLength() const;
    // Loads the named texture once a device exists (an edging made without one keeps the name).
    void EnsureTexture();

    Shape shape;
    std::string textureName;
    Texture* texture = nullptr;
    Model* model = nullptr;
    int64_t buildCount = 0;
};
