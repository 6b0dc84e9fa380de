#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Vec3List.h"
#include "engine/render/RenderItem.h"
#include "objects/plants/hedges/HedgeGeometry.h"
#include "objects/terrain/walls/OutlineObject.h"
#include "platform/gfx/Gfx.h"

class PropList;
class Texture;
class Hedge;

// The late drawing of a hedge's blend overlays: the two ends and the rounded top edges fade the body's picture
// over the seams once everything opaque is drawn.
class HedgeRenderItem : public RenderItem
{
public:
    static constexpr float kSortKey = 9999999.0f;

    explicit HedgeRenderItem(Hedge& hedge);
    void Draw(DrawContext& context) override;

private:
    Hedge& hedge;
};

// A clipped hedge along an open outline drawn on the ground. Every point carries the hedge's width (channel 0) and
// height (channel 1) there; the body is swept along the smoothed outline, its top edges rounded by Roundness, its
// ends capped, and loose leaves cut from the leaf picture beside the body's picture are scattered over it, as many
// as LeafDensity and the length ask. The whole geometry is made again from the outline whenever the outline, a
// property or the ground under it changes; the file keeps only the texture, the two numbers and the outline.
class Hedge : public OutlineObject
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropTexture = 4,
        kPropRoundness = 6,
        kPropLeafDensity = 7,
        kPropEditPoints = 8,
        kPropWidth = 9,
        kPropSharpness = 10,
        kPropHeight = 11,
    };
    static constexpr const char* kDefaultTexture = "data\\hedge\\Hedge Cotoneaster.jpg";
    static constexpr const char* kFolder = "data\\hedge\\";
    static constexpr float kMinWidth = 6.0f, kMaxWidth = 96.0f;
    static constexpr float kMinHeight = 6.0f, kMaxHeight = 120.0f;
    static constexpr float kDefaultWidth = 36.0f, kDefaultHeight = 48.0f;
    static constexpr float kDefaultRoundness = 25.0f, kDefaultLeafDensity = 50.0f;
    // String ids.
    static constexpr int kNameStringId = 1655;         // "Hedge" in panel titles
    static constexpr int kCategoryStringId = 1542;     // "Hedge", the chooser's category
    static constexpr int kMaterialNameStringId = 1188; // "Hedge" in the material list
    static constexpr int kRoundnessStringId = 1799;    // "Roundness"
    static constexpr int kLeafDensityStringId = 1798;  // "Leaf density"

    explicit Hedge(const ObjectHandle& handle);
    ~Hedge() override;
    Hedge(const Hedge&) = delete;
    Hedge& operator=(const Hedge&) = delete;

    BRELLOW_CLASS(Hedge, OutlineObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Hedge); }

    // A newly drawn hedge: the points in world coordinates, one corner sharpness (0 to 1), width and height per
    // point, and the two numbers; then it lies down on the ground and builds.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, const std::vector<float>& widths,
              const std::vector<float>& heights, float leafDensity, float roundness);
    // The body's picture by name; the leaves are the picture "leaf\<title>_leaf.tga" beside it, and there are none
    // when that file does not exist.
    void SetTexture(const std::string& name);

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // Lays the outline on the ground, builds the hedge and tells the scene.
    void Rebuild() override;

    float GetRoundness() const { return roundness; }
    float GetLeafDensity() const { return leafDensity; }
    float GetCornerRadius() const { return cornerRadius; }
    Texture* GetLeafTexture() const { return leafTexture; }
    const std::string& GetLeafTextureName() const { return leafTextureName; }
    // The seed of this hedge's leaves: fixed for its life, another for every other hedge.
    uint32_t LeafSeed() const;
    // What the last build made (tests and benchmarks read it), and how many builds there were.
    const HedgeGeometry::Output& GetGeometry() const { return geometry; }
    int64_t GetBuildCount() const { return buildCount; }

private:
    friend class HedgeRenderItem;

    // Builds the geometry from the outline and puts it into the model and the overlay buffers.
    void BuildModel();
    void FillOverlays();
    void MakeEndBlendBuffers();

    Texture* leafTexture = nullptr;
    std::string leafTextureName;
    float leafDensity = kDefaultLeafDensity;
    float roundness = kDefaultRoundness;
    float cornerRadius = 0.0f;
    HedgeGeometry::Output geometry;
    int64_t buildCount = 0;

    // The blend overlays of the two ends (start, end) and of the top edges, in the device's buffers.
    std::array<GfxRef<GfxVertexBuffer>, 2> endBlendVertices;
    std::array<GfxRef<GfxIndexBuffer>, 2> endBlendIndices;
    std::array<GfxRef<GfxVertexBuffer>, 2> endBlendColours;
    GfxRef<GfxVertexBuffer> topBlendVertices;
    GfxRef<GfxIndexBuffer> topBlendIndices;
    GfxRef<GfxVertexBuffer> topBlendColours;
    uint32_t topBlendVertexCount = 0;
    bool overlaysFilled = false;
};
