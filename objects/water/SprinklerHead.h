#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Box.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/outline/Polyline.h"
#include "objects/plants/models/Accessory.h"

class RenderItem;
class Texture;

// A lawn sprinkler: its model at its natural size and, lying on the ground around it in the editor, a translucent
// fan of the lawn it waters (a slice of Angle degrees from the head's local +Z towards +X, Radius long). The fan is
// what a pick hits; the model itself is never hit by any ray. In the walkthrough, with OnDuringLiveview on, the
// model's "fx_sprn<n>" parts spray (those the angle covers, n up to Angle / 45), scaled to the radius, "fx_rip" parts
// ripple the pond under them, "fx_bird" parts offer perches, and the head sounds of running water. Nothing generated
// is saved.
class SprinklerHead : public Accessory
{
public:
    static constexpr const char* kDefaultModel = "data\\sprinkler\\sprinkler head.ism";
    static constexpr const char* kFanTexture = "data\\ui\\rotate_tool.tga";
    static constexpr const char* kSprayEffect = "sprn";
    static constexpr const char* kSoundEffect = "sound_waterfall_slow";
    enum : int
    {
        kPropTitle = 16,
        kPropOnDuringLiveview = 17,
        kPropAngleValue = 18,
        kPropRadius = 19,
    };
    static constexpr float kMinAngle = 10.0f, kMaxAngle = 360.0f;
    static constexpr float kMinRadius = 12.0f, kMaxRadius = 600.0f;
    static constexpr float kDefaultAngle = 360.0f;
    static constexpr float kDefaultRadius = 120.0f;
    // The fan lies this far above the head's foot.
    static constexpr float kFanLift = 2.0f;
    // A scale step of 1 adds this to the radius.
    static constexpr float kRadiusPerScaleStep = 20.0f;
    // At most this many marker parts come alive per walkthrough (a damaged or hostile import may hold thousands).
    static constexpr int kMaxPartEffects = 64;
    static constexpr uint32_t kSelectedColor = 0xFFFFFFFFu;
    static constexpr uint32_t kHighlightColor = 0xFFA0A0A0u;

    explicit SprinklerHead(const ObjectHandle& ownHandle);
    ~SprinklerHead() override;

    BRELLOW_CLASS(SprinklerHead, Accessory);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::SprinklerHead); }

    // The default model at the position at its own size, upright, then the fan's angle and radius, the elevation
    // and whether it sprays in the walkthrough.
    void Init(const Vec3& position, float angle, float radius, float elevation, bool onDuringLiveview);
    // The model reloaded, its marker parts taken out (alive in the walkthrough), the fan built again.
    void RebuildSpray();
    // The fan and the outline, drawn after everything else.
    void DrawOverlay(DrawContext& context);

    // ---- Accessory ----

    void Rebuild() override;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    // Picks only: where the ray crosses the fan's plane inside the fan.
    void HitTest(RayQuery& query) override;
    // The fan reaches beyond the model's box: every pick asks the head.
    bool IsPickBoundedByBox() const override { return false; }
    bool IsPickedOnlyBySelection() const override { return true; }
    const Box& GetBounds() override;
    // The model's and the fan's rectangle: the fan is what the user picks and sees.
    bool GetScreenRect(ScreenRect& rect) override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void BeginLiveview() override;
    void EndLiveview() override;
    void BeginEdit(int kind) override;
    void EndEdit() override;
    // (Radius, Radius, Radius).
    Vec3 GetSize() override;
    // The position moves with the scale; the radius grows by 20 a step of x from the drag's start (12 to 600).
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- State ----

    float GetAngleValue() const { return angleValue; }
    float GetRadius() const { return radius; }
    bool IsOnDuringLiveview() const { return onDuringLiveview; }
    bool IsRebuildPending() const { return rebuildPending; }
    // The values the fan and the sprays are built from: the stored ones held to the panel's ranges.
    float HeldAngle() const;
    float HeldRadius() const;
    // The highest nozzle that sprays: Angle / 45 rounded.
    int LastNozzle() const;
    const Polyline& GetOutline() const { return outline; }
    const std::vector<MeshVertex>& GetFanVertices() const { return fanVertices; }
    Texture* GetFanTexture() const { return fanTexture; }

private:
    void AddNozzleSpray(int index, const Vec3& position, const Vec3& direction);
    void BuildFan();

    bool onDuringLiveview = true;
    float angleValue = kDefaultAngle;
    float radius = kDefaultRadius;
    bool rebuildPending = true;
    Polyline outline;
    std::vector<MeshVertex> fanVertices;
    Texture* fanTexture = nullptr;
    Box bounds;
    // The fan's render item, lent to the render list each editor frame.
    std::unique_ptr<RenderItem> overlayItem;
};
