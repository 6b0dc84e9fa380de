#pragma once

#include "app/document/objects/DroppedFood.h"
#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"
#include "objects/walkthrough/Actor.h"

class Pond;

// A food pellet the walker throws to the fish: it flies on a falling arc, bounces off what it meets keeping a
// quarter of its speed, and either lands on a pond, where it floats and bobs on the waves until a fish eats it or
// two minutes pass, or drops into other water, slows to nothing or leaves the ground's grid and goes.
class FishFood : public Actor, public DroppedFood
{
public:
    static constexpr const char* kModel = "data\\wildlife\\fish\\fish_food.ism";
    static constexpr float kGravity = 96.0f;
    // Slower than this, the pellet goes.
    static constexpr float kMinSpeed = 16.0f;
    // A bounce keeps this share of the reflected speed.
    static constexpr float kBounce = 0.25f;
    static constexpr float kLifetime = 120.0f;
    static constexpr float kFloatHeight = 0.25f;
    // Below the ground by more than this, the pellet goes.
    static constexpr float kBelowGround = 12.0f;

    explicit FishFood(const ObjectHandle& ownHandle);
    ~FishFood() override;

    BRELLOW_CLASS(FishFood, Actor);

    // ---- DroppedFood ----

    void Drop(const Vec3& start, const Vec3& startVelocity) override;

    void Update() override;
    Vec3 GetPosition() override { return position; }
    void SetPosition(const Vec3& point);
    // Queued for deletion with the scene's next commit; marked eaten.
    void Remove();

    bool IsFlying() const { return flying; }
    bool IsEaten() const { return eaten; }
    float GetExpiry() const { return expiry; }
    const Vec3& GetVelocity() const { return velocity; }
    Pond* GetPond() const;

private:
    void FlightStep();
    void FloatStep();

    Vec3 position;
    Vec3 velocity;
    ObjectHandle pond;
    bool flying = false;
    bool eaten = false;
    float expiry = 0.0f;
};
