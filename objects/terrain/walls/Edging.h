#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Vec3List.h"
#include "objects/terrain/walls/OutlineObject.h"

class PropList;

// A garden edging: a low band of one material laid along an editable outline, open or closed, with a width and a
// height per point (channels 0 and 1 of the outline). The outline lies on the walkable ground (the terrain, patios
// and patio stairs) and the band's top and sides follow it; the band is built again whenever the outline, a
// setting or the ground under it changes. It does not change the terrain.
class Edging : public OutlineObject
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
    Edging(const Edging&) = delete;
    Edging& operator=(const Edging&) = delete;

    BRELLOW_CLASS(Edging, OutlineObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Edging); }

    void Init(const Vec3List& points, const std::vector<float>& sharpness, bool closed,
              const std::vector<float>& widths, const std::vector<float>& heights);

    void Draw(DrawContext& context) override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // Lays the outline on the ground, builds the band and tells the scene.
    void Rebuild() override;
    void BuildMesh();

    // How many times the band was built (tests and benchmarks count rebuilds).
    int64_t GetBuildCount() const { return buildCount; }

private:
    int64_t buildCount = 0;
};
