#pragma once

#include <array>
#include <cstdint>

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"
#include "objects/walkthrough/Actor.h"

class FishFood;
class ModelNode;
class Pond;
class PondWildlife;

// A koi of the walkthrough, one of its pond's list. It rests and swims in turns, steers round the banks, rocks and
// other fish with three look-ahead rays, keeps its distance from fish at its depth, and when hungry turns to the
// nearest pellet floating on its pond, swims to it and eats it. A fish found outside its pond's outline is removed.
class Fish : public Actor
{
public:
    static constexpr const char* kFolder = "data\\wildlife\\fish\\";
    static constexpr const char* kModels[7] = {"fish_gold.ism",  "fish_hi.ism",     "fish_ki.ism",    "fish_kohaku.ism",
                                               "fish_shiro.ism", "fish_tashio.ism", "fish_tancho.ism"};
    static constexpr const char* kClips[4] = {"fish_idle.isa", "fish_swim_slow.isa", "fish_swim_fast.isa",
                                              "fish_eat.isa"};
    enum Clip : int32_t
    {
        kClipIdle = 0,
        kClipSlow = 1,
        kClipFast = 2,
        kClipEat = 3,
    };
    static constexpr float kTurnRate = 0.7853982f;
    static constexpr float kFacing = 0.2617994f;
    static constexpr float kSwimSpeed = 6.0f;
    static constexpr float kChaseSpeed = 12.0f;
    // Pond widths: the smallest with fish, and the two size classes.
    static constexpr float kMinPondWidth = 36.0f;
    static constexpr float kSmallPondWidth = 60.0f;
    static constexpr float kLargePondWidth = 180.0f;
    static constexpr int kPlaceTries = 100;
    static constexpr float kEatReach = 9.0f;
    static constexpr float kHungry = 0.25f;
    static constexpr float kNoHit = 9999999.0f;
    static constexpr float kNever = 9999999.0f;

    explicit Fish(const ObjectHandle& ownHandle);
    ~Fish() override;

    BRELLOW_CLASS(Fish, Actor);

    // Places a new fish in the pond, the accepted-so-far count deciding whether it may join; false when it does not
    // fit (the caller deletes it).
    bool Init(Pond& pond, int accepted);

    void Update() override;
    // Nothing in the scene's own pass: the fish live under the water's surface, so their pond draws them before its
    // water (DrawUnderWater), which then lies over them on every device.
    void Draw(DrawContext& context) override;
    void DrawUnderWater(DrawContext& context);
    // Only the fish's own look-ahead rays (kPurposeFish) meet it, on its "BoundBox" part; a model without that part
    // meets none.
    void HitTest(RayQuery& query) override;
    Vec3 GetPosition() override { return position; }
    void SetPosition(const Vec3& point);

    // Pushes two fish at one depth apart when they overlap.
    static void Separate(Fish& a, Fish& b);

    // ---- What the tests read and set ----

    float GetScale() const { return scale; }
    const Vec3& GetBodySize() const { return size; }
    float GetHeading() const { return heading; }
    float GetSpeed() const { return speed; }
    float GetTargetSpeed() const { return targetSpeed; }
    float GetTargetHeading() const { return targetHeading; }
    float GetHunger() const { return hunger; }
    bool IsSeeking() const { return seeking; }
    bool IsEating() const { return eating; }
    bool IsAvoiding() const { return avoiding; }
    void SetHeading(float value)
    {
        heading = targetHeading = value;
        Swim(0.0f);
    }
    void SetHunger(float value) { hunger = value; }
    void SetEating(bool value) { eating = value; }
    // The distance to the first obstacle along the heading plus the offset; kNoHit when clear.
    float Probe(float offset);
    bool SeekFood();

private:
    Pond* GetPond() const;
    PondWildlife* GetWildlife() const;
    void Wander();
    void StartSwimming();
    void Steer(bool probe);
    void Swim(float step);
    void PlayClipIfIdle(int32_t clip, bool loop, float blend);

    Vec3 position;
    Vec3 forward;
    float heading = 0.0f;
    float speed = 0.0f;
    float targetHeading = 0.0f;
    float targetSpeed = 0.0f;
    bool seeking = false;
    float nextDecision = 0.0f;
    float nextWanderChange = 0.0f;
    Vec3 size;
    float scale = 1.0f;
    bool avoiding = false;
    float avoidTurn = 0.0f;
    float lastAvoidance = 0.0f;
    ModelNode* hitBox = nullptr;
    ObjectHandle pond;
    float hunger = 1.0f;
    float slowAcceleration = 4.0f;
    float fastAcceleration = 15.0f;
    bool eating = false;
    bool leaving = false;
    std::array<AnimationClip*, 4> clips{};
};
