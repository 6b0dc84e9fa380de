#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Vec3List.h"
#include "objects/terrain/walls/OutlineObject.h"

class Model;
class PropList;
class Texture;

// A row of rocks along an outline the user draws, open or closed: a garden edging of stones. The rocks are no
// objects of their own: the layout repeats the rock pieces of a prepared strip model along the outline, each turned
// to follow the path and scaled by the rock size, and merges them into the meshes of one generated model. Ponds lay
// their rock edge with the same layout.
class RockBorder : public OutlineObject
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropTexture = 4,
        kPropSize = 5,
        kPropSmooth = 6,
        kPropClosed = 7,
        kPropEditPoints = 8,
        kPropSharpness = 9,
    };
    static constexpr const char* kDefaultTexture = "data\\rock\\rock30.jpg";
    static constexpr const char* kRoughStrip = "data\\rock\\rockborder\\rock border1.ism";
    static constexpr const char* kSmoothStrip = "data\\rock\\rockborder\\rock border2.ism";
    static constexpr const char* kDetailTexture = "data\\rock\\detail\\rock_detail.jpg";
    static constexpr float kDefaultSize = 18.0f;
    static constexpr float kMinSize = 6.0f;
    static constexpr float kMaxSize = 60.0f;
    // The strip is made of this many units per unit of rock size (a Size of 12 lays it at its own scale).
    static constexpr float kStripUnit = 12.0f;
    // A mesh of merged rocks is closed as soon as it passes this many vertices.
    static constexpr int32_t kMeshVertexLimit = 1024;
    // A layout never lays more rocks than this (a tiny size from a file would otherwise fill the memory).
    static constexpr int32_t kMaxRocks = 20000;
    // Nor rocks of more vertices than this: an outline that runs to and fro over the lot thousands of times is laid
    // until the budget is spent, so its build stays bounded. A border of the smallest rocks round the whole lot takes
    // less.
    static constexpr int64_t kMaxVertices = int64_t{1} << 19;
    static constexpr int kNameStringId = 6066; // "Rock Border"

    // What one layout laid.
    struct Layout
    {
        int32_t rocks = 0;
        float volume = 0.0f;
        int32_t meshes = 0;
        // The vertices of the rocks laid, and whether the budget ended the layout.
        int64_t vertices = 0;
        bool budgetSpent = false;
    };

    explicit RockBorder(const ObjectHandle& handle);
    RockBorder(const RockBorder&) = delete;
    RockBorder& operator=(const RockBorder&) = delete;

    BRELLOW_CLASS(RockBorder, OutlineObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::RockBorder); }

    // Repeats the rock pieces of the strip model (the smoother one when smooth) end to end along the path (at least
    // two points), each piece scaled by size / 12 and turned along the chord from the rock before, and adds their
    // meshes, merged, with the rock texture to the target's root (emptied first when clearFirst). The walk ends as
    // soon as a step would not advance, so a size of 0, below 0 or not a number lays no rock and never loops; it
    // ends too before a rock would take the vertices laid past the budget (layouts that share one budget pass what
    // is left of it).
    static Layout LayRocks(Model& target, Texture* rockTexture, const Vec3List& path, float size, bool smooth,
                           bool clearFirst, int64_t vertexBudget = kMaxVertices);

    // The add tool's creation: the points (identity transform), their sharpness, the settings and the texture.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, float size, bool smooth, bool closed,
              const std::string& texture);
    // Lays the outline on the walkable ground and lays the rocks along its curve again.
    void Rebuild() override;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;
    bool ReadyForSharedGroundProbes() override;

    float GetRockSize() const { return size; }
    bool IsSmooth() const { return smooth; }
    const Layout& GetLastLayout() const { return layout; }
    // How many times the rocks were laid.
    int64_t GetBuildCount() const { return buildCount; }

private:
    float size = kDefaultSize;
    int64_t buildCount = 0;
    bool smooth = false;
    Layout layout;
};
