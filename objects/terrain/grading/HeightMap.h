#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/objects/Object.h"
#include "app/document/properties/PropList.h"
#include "objects/terrain/grading/GroundRectangle.h"

class Texture;

// Raises (or, with a negative height, lowers) the terrain inside a turned rectangle by the brightness of a grey
// picture: white gives the full height, black nothing, grey a smoothly rising share. The sampled heights are cached
// as a delta grid over the rectangle's cells and kept while the rectangle only moves; a change of shape, picture or
// height samples the picture again. The picture is read from its texture, so a relief needs a graphics device (a
// headless one will do); without one the height map changes nothing.
class HeightMap : public Object
{
public:
    // Rebuild modes.
    static constexpr int kOutlineOnly = 0;
    static constexpr int kFull = 1;
    static constexpr int kMoved = 2;
    static constexpr int kChanged = 3;

    static constexpr uint32_t kDefaultUpdatePriority = 0x037FFFFFu;
    static constexpr uint32_t kRenderPriorityValue = 0x04000000u;
    static constexpr const char* kDefaultPicture = "data\\heightmap\\sample1.bmp";
    // The shape of the brightness curve: exponent (Taper + 15) x 0.06 = 2.4.
    static constexpr float kTaper = 25.0f;
    static constexpr int kSmoothPasses = 8;
    static constexpr float kHeightTolerance = 0.000001f;
    // String ids of the panel.
    static constexpr int kEditTitleStringId = 1618; // "Edit %s"
    static constexpr int kNameStringId = 1603;      // "Height Map"
    static constexpr int kCategoryStringId = 1521;  // "Height Maps"
    static constexpr int kOptionsStringId = 1810;
    static constexpr int kMaterialStringId = 1773;
    static constexpr int kWidthStringId = 1650;
    static constexpr int kLengthStringId = 1664;
    static constexpr int kHeightStringId = 1662;

    explicit HeightMap(const ObjectHandle& handle);
    ~HeightMap() override;

    BRELLOW_CLASS(HeightMap, Object);

    static void InitClass();
    static PropList& DefaultProps();
    // The delta of a brightness (0 .. 1) for the height, in sixteenths of a unit.
    static int16_t DeltaOf(float brightness, float height);

    void Init(const std::string& texturePath, const Vec3& position, float width, float length, float topologyHeight,
              float angle);
    void UpdateTransform(bool keepDeltas);
    void SetTexture(const std::string& path);
    virtual void Rebuild(int mode);
    // The cached grid, sampled anew when missing or when the rectangle's cell size changed; null when there is
    // nothing to add.
    const int16_t* EnsureDeltaGrid(int* width = nullptr, int* height = nullptr);
    void BuildDeltaGrid();

    const std::string& GetTexturePath() const { return texturePath; }
    float GetTopologyHeight() const { return topologyHeight; }
    const GroundRectangle& Rectangle() const { return rectangle; }
    bool HasDeltaGrid() const { return !deltaGrid.empty(); }
    int64_t GetDeltaGridBuilds() const { return deltaGridBuilds; }

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool GetScreenRect(ScreenRect& rect) override;
    uint32_t GetUpdatePriority() const override;
    uint32_t GetRenderPriority() const override;
    void SetUpdatePriority(uint32_t priority) override;
    const Box& GetBounds() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void ApplyToTerrain(int16_t* heights) override;
    int ModifiesTerrain() const override;
    void BeginEdit(int kind) override;
    void EndEdit() override;
    Vec3 GetPosition() override;
    Vec3 GetSize() override;
    float GetAngle() override;
    void Move(const Matrix& start, const Vec3& position, const Vec3& displacement) override;
    void Rotate(const Matrix& start, const Vec3& centre, const Vec3& position, float angle, float extraAngle) override;
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

    void DrawNow(DrawContext& context);

private:
    bool Affects() const;
    void InvalidateBounds();
    // The picture's texture, got when a device exists; null otherwise.
    Texture* PictureTexture();

    std::string texturePath = kDefaultPicture;
    Matrix transform;
    Vec3 pos;
    float width = 0.0f;
    float length = 0.0f;
    float angle = 0.0f;
    float topologyHeight = 0.0f;
    int deltaColumns = 0;
    int deltaRows = 0;
    std::vector<int16_t> deltaGrid;
    GroundRectangle rectangle;
    uint32_t updatePriority = kDefaultUpdatePriority;
    int64_t deltaGridBuilds = 0;
};
