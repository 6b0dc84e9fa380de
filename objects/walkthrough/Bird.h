#pragma once

#include <array>
#include <cstdint>

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"
#include "objects/walkthrough/Actor.h"

class ModelNode;
struct Perch;

// A bird of the walkthrough. It waits out of sight, claims a free perch (a fountain's rim, a sprinkler head, a
// model's part made for birds), flies in along a curved approach that starts high and far away, lands (rippling
// the water when it lands on water), sits a while preening and looking round, and flies off along a curved path,
// fading into the distance; then it waits again. A walker who comes close, or a thrown food pellet, startles it
// into taking off at once.
class Bird : public Actor
{
public:
    enum State : int32_t
    {
        kAway = 0,
        kArriving = 1,
        kPerched = 2,
        kDeparting = 3,
    };
    enum Clip : int32_t
    {
        kClipIdleFirst = 0,
        kClipIdleLast = 5,
        kClipTakeoff = 6,
        kClipFly = 7,
        kClipGlide = 8,
        kClipPrepareLand = 9,
        kClipLand = 10,
        kClipCount = 11,
    };
    static constexpr const char* kFolder = "data\\wildlife\\bird\\";
    static constexpr const char* kSpecies[3] = {"jay", "robin", "sparrow"};
    static constexpr float kSpeciesScale[3] = {0.06f, 0.05f, 0.04f};
    static constexpr float kMaxPitch = 0.7853982f;
    static constexpr float kTurnRate = 3.1415927f;
    static constexpr float kCruiseSpeed = 105.6f;
    static constexpr float kEndSpeed = 1.76f;
    // The take-off's speed-up and the landing's slow-down run over these lengths of path.
    static constexpr float kTakeoffLength = 18.0f;
    static constexpr float kLandingLength = 14.0f;
    static constexpr float kAimAhead = 12.0f;
    static constexpr float kNever = 9999999.0f;
    // A walker closer than this (horizontally while the eye is below kLowEye) startles the bird.
    static constexpr float kStartleDistance = 36.0f;
    static constexpr float kLowEye = 192.0f;
    // A landing on water starts ripples of this strength and rate (ripples a second) until the take-off.
    static constexpr float kRippleStrength = 0.1f;
    static constexpr float kRippleRate = 2.0f;
    // A perch is offered only on a surface this close under the point.
    static constexpr float kPerchReach = 12.0f;
    // The corridors' rays reach this far from the perch.
    static constexpr float kCorridorLength = 1200.0f;

    explicit Bird(const ObjectHandle& ownHandle);
    ~Bird() override;

    BRELLOW_CLASS(Bird, Actor);

    // The birds a walkthrough brings for the wildlife amount (2, 8 or 16 for 1, 2 and 3; else none).
    static int CountFor(int32_t wildlifeAmount);
    // Offers a perch at the point to the scene's perch list: on the surface under it (ponds and streams
    // included), when that lies within kPerchReach, with the take-off directions that are free of obstacles; not
    // offered when none is free, the point is not finite or the walkthrough has no list.
    static void AddPerch(const Vec3& point);
    // A perch at the centre of the model part (its meshes and its children's under the node's world matrix).
    static void AddPerchAtPart(ModelNode& node, const Matrix& parentMatrix);

    // The species' model and the eleven clips; the bird starts away.
    void LoadAssets();

    // ---- Control ----

    void Draw(DrawContext& context) override;
    void Update() override;

    // ---- Object ----

    // Only thrown food's rays (kPurposeFishFood): a hit on the model's box startles the bird.
    void HitTest(RayQuery& query) override;
    Vec3 GetPosition() override { return position; }

    // ---- What the tests read and set ----

    State GetState() const { return state; }
    int32_t GetSpecies() const { return species; }
    void SetSpecies(int32_t value) { species = value; }
    float GetSizeFactor() const { return sizeFactor; }
    float GetDistance() const { return distance; }
    float GetPathLength() const { return length; }
    float GetNextEvent() const { return nextEvent; }
    Perch* GetPerch() const { return perch; }
    bool IsStartledFlag() const { return startled; }
    const ObjectHandle& GetRipple() const { return ripple; }
    // The scale the model is drawn at now.
    float GetDrawnScale() const;

    void GoAway();
    void StartArrival();

private:
    void BuildFlightPath(bool arriving);
    bool FlightStep(bool arriving);
    void PlayClip(int32_t clip, bool loop, float blend, float min, float max);
    void ArrivingStep();
    void EnterPerched();
    void PerchedStep();
    void StartDeparture();
    void DepartingStep();
    void UpdateTransform();
    void TurnTowardsTargets();
    void DropRipple();
    bool IsStartled();
    float Remaining() const;
    bool IsClipPlaying(int32_t clip) const;

    Vec3 position;
    float yaw = 0.0f;
    float pitch = 0.0f;
    int32_t species = 0;
    float targetYaw = 0.0f;
    float targetPitch = 0.0f;
    State state = kAway;
    float stateStart = 0.0f;
    float nextEvent = kNever;
    float clipChange = kNever;
    Perch* perch = nullptr;
    Vec3List path;
    float distance = 0.0f;
    float length = 0.0f;
    int pathSegment = 0;
    float pathSegmentStart = 0.0f;
    bool landed = false;
    float sizeFactor = 1.0f;
    ObjectHandle ripple;
    std::array<AnimationClip*, kClipCount> clips{};
    bool startled = false;
};
