#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/properties/PropList.h"
#include "objects/terrain/grading/RectangleSculptor.h"

class Texture;

// Raises (or, with a negative height, lowers) the terrain inside a turned rectangle by the brightness of a grey
// picture: white gives the full height, black nothing, grey a smoothly rising share. The sampled heights are cached
// as a delta grid over the rectangle's cells and kept while the rectangle only moves; a change of shape, picture or
// height samples the picture again. The picture is read from its texture, so a relief needs a graphics device (a
// headless one will do); without one the height map changes nothing.
class HeightMap : public RectangleSculptor
{
public:
    // Rebuild modes beside the rectangle's (following the terrain lays the outline only).
    static constexpr int kChanged = 3;

    static constexpr const char* kDefaultPicture = "data\\heightmap\\sample1.bmp";
    // The shape of the brightness curve: exponent (Taper + 15) x 0.06 = 2.4.
    static constexpr float kTaper = 25.0f;
    static constexpr int kSmoothPasses = 8;
    static constexpr float kHeightTolerance = 0.000001f;
    // Property ids of the panel.
    enum PropId : int
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropPicture = 4,
        kPropWidth = 5,
        kPropLength = 6,
        kPropHeight = 7,
    };
    // String ids of the panel.
    static constexpr int kNameStringId = 1603;     // "Height Map"
    static constexpr int kCategoryStringId = 1521; // "Height Maps"
    static constexpr int kHeightStringId = 1662;   // "Height" (the map's own text of it)

    explicit HeightMap(const ObjectHandle& handle);
    ~HeightMap() override;

    BRELLOW_CLASS(HeightMap, RectangleSculptor);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::HeightMap); }
    // The delta of a brightness (0 .. 1) for the height, in sixteenths of a unit.
    static int16_t DeltaOf(float brightness, float height);

    void Init(const std::string& texturePath, const Vec3& position, float width, float length, float topologyHeight,
              float angle);
    void SetTexture(const std::string& path);
    void Rebuild(int mode) override;
    // Samples the picture anew.
    void BuildDeltaGrid() override;

    const std::string& GetTexturePath() const { return texturePath; }
    float GetTopologyHeight() const { return topologyHeight; }

    // ---- Object ----

    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    bool IsPickedOnlyBySelection() const override { return true; }
    void BeginEdit(int kind) override;
    void EndEdit() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

    // The rectangle's outline.
    void DrawNow(DrawContext& context) override;

protected:
    // A height of nothing changes nothing.
    bool Affects() const override;

private:
    // The picture's texture, got when a device exists; null otherwise.
    Texture* PictureTexture();

    std::string texturePath = kDefaultPicture;
    float topologyHeight = 0.0f;
};
