#pragma once

#include <cstdint>

#include "core/math/Box.h"
#include "core/math/Vec3.h"
#include "objects/walkthrough/Actor.h"

// A butterfly of the walkthrough: it flutters at a steady speed along a straight heading, bobbing between 6 and 72
// units above the ground, and turns to a new random heading whenever the ground rises ahead or it would leave the
// area of the landscape's objects. It shows (and starts flapping) after a short start delay, moving already.
class Butterfly : public Actor
{
public:
    static constexpr const char* kFolder = "data\\wildlife\\butterfly\\";
    static constexpr const char* kModels[6] = {"charaxes.ism", "ideopsis.ism", "loxolomia.ism",
                                               "monarch.ism",  "morpho.ism",   "tiger.ism"};
    static constexpr const char* kFlyingClip = "data\\wildlife\\butterfly\\butterfly_flying.isa";
    static constexpr const char* kIdleClip = "data\\wildlife\\butterfly\\butterfly_idle.isa";
    // The band above the ground it keeps to, and how far above the objects the area reaches.
    static constexpr float kLow = 6.0f;
    static constexpr float kHigh = 72.0f;
    static constexpr float kClimb = 24.0f;
    // The top of the area while the butterfly is tested against it.
    static constexpr float kAreaTop = 1200.0f;

    explicit Butterfly(const ObjectHandle& ownHandle);
    ~Butterfly() override;

    BRELLOW_CLASS(Butterfly, Actor);

    // Model and clips, the area, the position, heading and speeds.
    void Init();

    void Draw(DrawContext& context) override;
    void Update() override;
    Vec3 GetPosition() override { return position; }

    // ---- What the tests read and set ----

    const Box& GetArea() const { return area; }
    float GetHeading() const { return heading; }
    float GetVerticalSpeed() const { return verticalSpeed; }
    float GetStartDelay() const { return startDelay; }
    void Place(const Vec3& at, float newHeading, float horizontal, float vertical);

private:
    void Flutter();

    int32_t state = 1;
    float stateStart = 0.0f;
    Vec3 position;
    float heading = 0.0f;
    float horizontalSpeed = 0.0f;
    float verticalSpeed = 0.0f;
    Box area;
    float startDelay = 0.0f;
    AnimationClip* flyingClip = nullptr;
    AnimationClip* idleClip = nullptr;
};
