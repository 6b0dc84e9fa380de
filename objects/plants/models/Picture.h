#pragma once

#include <array>
#include <string>

#include "app/document/objects/PlacedObject.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Box.h"

class Model;
class Texture;

// A flat picture standing in the landscape: a cut-out tree, a person, a sign. A textured rectangle whose bottom edge
// rests on the ground raised by Elevation, tilted back by Tilt degrees about that edge, and turned by Angle or, with
// Facing on, every frame towards the viewer. Both faces show the image upright and unmirrored. Seen from above an
// upright picture is shown and picked as a footprint Width long and 12 units deep.
class Picture : public PlacedObject
{
public:
    static constexpr const char* kDefaultTexture = "data\\picture\\tree43.tga";
    static constexpr int32_t kRenderModeBillboard = 25;
    static constexpr float kFootprintDepth = 12.0f;
    enum : int
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropTexture = 4,
        kPropWidth = 5,
        kPropHeight = 6,
        kPropElevation = 7,
        kPropTilt = 8,
        kPropAspect = 9,
        kPropFacing = 10,
    };

    explicit Picture(const ObjectHandle& ownHandle);
    ~Picture() override;

    BRELLOW_CLASS(Picture, PlacedObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Picture); }
    // The Test menu's maker: one picture of the image at the point, with the Add tool's first sizes.
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);

    void Init(const std::string& texturePath, const Vec3& position, float width, float height, float angle,
              float elevation, bool aspect, bool facing, float tilt);
    // The image of that name (the default picture when it is missing); with Aspect on Height follows Width.
    void SetTexture(const std::string& path);
    void Rebuild();

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    bool IsPickBoundedByBox() const override { return true; }
    // Only the user picks a picture: no ground probe meets it.
    bool IsPickedOnlyBySelection() const override { return true; }
    bool GetScreenRect(ScreenRect& rect) override;
    const Box& GetBounds() override;
    Vec3 GetSize() override { return Vec3(width, 1.0f, height); }
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    Matrix GetTransform() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- State ----

    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetTilt() const { return tilt; }
    float GetElevation() const { return elevation; }
    float GetTextureAspect() const { return textureAspect; }
    bool IsFacing() const { return facing; }
    bool KeepsAspect() const { return aspect; }
    std::string GetTextureName() const;
    Model* GetModel() const { return model; }
    const std::array<Vec3, 4>& GetFootprint() const { return footprint; }
    const std::array<Vec3, 4>& GetFrame() const { return frame; }

protected:
    // ---- PlacedObject ----

    void RebuildChanged() override { Rebuild(); }

private:
    // The billboard model, made on first use with the picture's image: objects are made before any device is.
    Model& Billboard();
    // The image of texturePath on the billboard, and its proportions.
    void ApplyTexture();
    // Seen from above and not tilted: the footprint stands for the picture.
    bool ShowsFootprint() const;
    // The facing direction of the current view, horizontal.
    static Vec3 ViewDirection();

    std::string texturePath;
    Texture* texture = nullptr;
    Model* model = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    float tilt = 0.0f;
    float elevation = 0.0f;
    bool facing = false;
    bool aspect = false;
    float textureAspect = 1.0f;
    std::array<Vec3, 4> footprint{};
    std::array<Vec3, 4> frame{};
    Box bounds;
    // The view direction the facing picture was last turned to.
    Vec3 facedDirection;
};
