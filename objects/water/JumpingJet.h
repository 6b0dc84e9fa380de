#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3List.h"
#include "engine/mesh/MeshDisplacer.h"
#include "objects/plants/models/Accessory.h"

class Mesh;
class ModelNode;
class Texture;

// A small nozzle that shoots a glassy rod of water in an arc. Its model marks the nozzle by a part named "fx_jet":
// the water leaves the part's centre along its normal at FlowRate x 4, falls under gravity and stops where it meets
// the ground, an object or a pond's water (or where it leaves the terrain), and a tube of water is built along the
// arc. In the editor the tube is whole; in the walkthrough slugs of water travel along it on the jet's timing (a
// start delay, then on and off times), and a splash, its sound and ripples on a pond run where they land while water
// arrives. Nothing generated is saved: the arc is rebuilt from the stored values.
class JumpingJet : public Accessory
{
public:
    static constexpr const char* kDefaultModel = "data\\jumpingjet\\jumping_jet.ism";
    static constexpr const char* kBumpTexture = "data\\effect\\waterfallbump.jpg";
    static constexpr const char* kSplashEffect = "jumpingjet_splash";
    static constexpr const char* kSoundEffect = "sound_jumpingjet_splash";
    // Property ids of its own panel rows (the title and the Accessory's rows it keeps use theirs).
    enum : int
    {
        kPropTitle = 16,
        kPropAngle = 17,
        kPropElevationValue = 18,
        kPropStartDelay = 19,
        kPropOnTime = 20,
        kPropOffTime = 21,
        kPropFlowRate = 22,
        kPropTravelTime = 23,
    };
    // The arc: at most this many steps of a tenth of the velocity, each taking kGravityStep off its vertical part.
    static constexpr int kMaxSteps = 2399;
    static constexpr float kSpeedFactor = 4.0f;
    static constexpr float kStepTime = 0.1f;
    static constexpr float kGravityStep = 9.6f;
    // Heights beyond which the arc stops without a landing.
    static constexpr float kHeightLimit = 1200.0f;
    static constexpr float kTubeRadius = 0.8f;
    static constexpr int kTubeSides = 4;
    // The walkthrough's water moves one ring per 1/40 s.
    static constexpr float kRingTime = 0.025f;
    static constexpr float kRippleStrength = 0.1f;
    static constexpr float kRippleRate = 8.0f;
    static constexpr int32_t kSoundVolume = 100;
    static constexpr float kDefaultFlowRate = 50.0f;
    static constexpr float kTransparency = 10.0f;
    static constexpr float kSpraySize = 50.0f;

    explicit JumpingJet(const ObjectHandle& ownHandle);
    ~JumpingJet() override;

    BRELLOW_CLASS(JumpingJet, Accessory);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::JumpingJet); }

    // The default model at the position, at its own size, turned by the angle about x (degrees), then the timing and
    // the flow, and the arc.
    void Init(const Vec3& position, float angle, float elevation, float onTime, float offTime, float startDelay,
              float flowRate);
    // The model reloaded and the arc and tube built again from its "fx_jet" part.
    void RebuildJet();

    // ---- Accessory ----

    void Rebuild() override;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
    void SetupDraw(DrawContext& context, Material& material) override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    // Picks only (query kind 1): every other ray passes through the jet.
    void HitTest(RayQuery& query) override;
    bool IsPickedOnlyBySelection() const override { return true; }
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void PrepareLiveview() override;
    void EndLiveview() override;
    void BeginEdit(int kind) override;
    void EndEdit() override;
    // The position moves with the scale; the size never changes.
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- State ----

    float GetFlowRate() const { return flowRate; }
    float GetOnTime() const { return onTime; }
    float GetOffTime() const { return offTime; }
    float GetStartDelay() const { return startDelay; }
    float GetTravelTime() const { return travelTime; }
    int GetRingCount() const { return ringCount; }
    bool IsWaterOn() const { return waterOn; }
    bool IsRebuildPending() const { return rebuildPending; }
    const std::vector<uint8_t>& GetRingStates() const { return ringStates; }
    // The arc's points as last built (the landing point last when it landed).
    const Vec3List& GetArc() const { return arc; }
    // Whether the last arc ended on something (a landing) rather than at the terrain's edge or the step limit.
    bool HasLanded() const { return landed; }
    const ObjectHandle& GetSplash() const { return splash; }
    const ObjectHandle& GetSound() const { return sound; }
    const ObjectHandle& GetRipple() const { return ripple; }
    Mesh* GetJetMesh() const { return jetMesh.get(); }
    // The travel time row's text: seconds with two decimals.
    static std::string TravelTimeText(float seconds);
    // The water's alpha while drawn.
    static float WaterAlpha() { return 1.0f - kTransparency * 0.01f; }

private:
    void BuildJet(ModelNode& node, const Vec3& centre, const Vec3& normal, const Matrix& above);
    void AdvanceWater();
    void UpdateTiming();
    void RemoveWater();
    void AddLandingEffects(const Vec3& at, Object* water);

    float flowRate = kDefaultFlowRate;
    float onTime = 0.0f;
    float offTime = 0.0f;
    float startDelay = 0.0f;
    Texture* bumpTexture = nullptr;
    DisplaceLayer motionOne{1.0f, 1.0f, 2.0f, 0.3f};
    DisplaceLayer motionTwo{1.25f, 4.0f, 2.0f, 0.3f};
    bool rebuildPending = true;
    MeshDisplacer displacer;
    std::unique_ptr<Mesh> jetMesh;
    Vec3List arc;
    bool landed = false;
    float travelTime = 0.0f;
    int ringCount = 0;
    bool waterOn = false;
    float lastSwitchTime = 0.0f;
    float startTime = 0.0f;
    float lastShiftTime = 0.0f;
    std::vector<uint8_t> ringStates;
    std::string jetNodeName;
    ObjectHandle splash;
    ObjectHandle sound;
    ObjectHandle ripple;
};
