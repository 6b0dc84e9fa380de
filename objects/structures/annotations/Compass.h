#pragma once

#include <cstdint>
#include <string>

#include "app/document/objects/CompassAccess.h"
#include "app/document/objects/Object.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Box.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class Model;
class PropList;
class Texture;

// The north arrow lying on the ground beside the lot: a flat picture of a compass rose that the user moves, turns
// and resizes. Its angle is the landscape's north, which turns the sun. There is one per scene, made by the scene;
// it is never saved with the objects, because its position, size and angle are the landscape's settings
// ("CompassPos", "CompassSize", "CompassAngle"). It stands 6 above the highest ground under its corners.
class Compass : public Object, public CompassAccess
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropSize = 4,
        kPropAngle = 5,
    };
    static constexpr const char* kPictureFile = "data\\ui\\compass2.tga";
    static constexpr float kMinSize = 120.0f;
    static constexpr float kMaxSize = 1200.0f;
    // The picture lies this far above the highest ground under its corners.
    static constexpr float kLift = 6.0f;
    static constexpr uint32_t kSelectedColor = 0xFFFFFFFFu;
    static constexpr uint32_t kHighlightColor = 0xFFA0A0A0u;
    static constexpr int kNameStringId = 1648; // "Compass"
    static constexpr int kSizeStringId = 1721; // "Size"

    explicit Compass(const ObjectHandle& handle);
    ~Compass() override;
    Compass(const Compass&) = delete;
    Compass& operator=(const Compass&) = delete;

    BRELLOW_CLASS(Compass, Object);

    // The class's rows; no add tool makes compasses, so the list is not a default set of the file.
    static void InitClass();
    static PropList& DefaultProps();
    static float DefaultSize();
    static Vec3 DefaultPosition();

    // ---- CompassAccess ----

    void AttachToScene() override;
    void ResetPosition() override;
    // Lays the picture at the settings' position, size and angle on the highest ground under its corners.
    void Rebuild() override;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kWhenTerrainChanged; }
    void HitTest(RayQuery& query) override;
    // Only the user picks the compass: no ground probe meets it.
    bool IsPickedOnlyBySelection() const override { return true; }
    bool GetScreenRect(ScreenRect& rect) override;
    const Box& GetBounds() override;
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

    // The picture's file (the rose unless told otherwise); its width over its height gives the compass's width.
    void SetPicture(const std::string& file);
    Model* GetModel() const { return model; }
    // The four corners in world space, as the last rebuild laid them (closed).
    const Vec3List& GetOutline() const { return outline; }
    // The compass's extent along its own x and z and the height it lies at, from the last rebuild.
    float GetWidth() const { return width; }
    float GetDepth() const { return depth; }
    float GetHeight() const { return height; }

private:
    void MakeModel();
    void MakeQuad();
    void ApplyPicture();

    Model* model = nullptr;
    Texture* texture = nullptr;
    std::string pictureFile = kPictureFile;
    Vec3List outline;
    Box bounds;
    float width = 0.0f;
    float depth = 0.0f;
    float height = 0.0f;
};
