#pragma once

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"

class DrawContext;
class Texture;

// The glow of a lamp or of the sun: a sprite of a constant screen size at a point that fades in while the
// point can be seen from the eye and out while something stands in between, fades out towards its
// maximum distance and, with angles, away from its direction. Owned by its light (or the sky); the line of
// sight is tested at most ten times a second and only after the eye moved more than one unit.
class Corona
{
public:
    // No distance fading at this maximum distance.
    static constexpr float kUnlimited = 9999999.0f;
    // How fast the corona fades in and out (alpha per second: a full fade takes 0.125 s).
    static constexpr float kFadeRate = 8.0f;
    // The shortest time between two line-of-sight tests, in seconds.
    static constexpr float kTestInterval = 0.1f;
    static constexpr float kTimeSlack = 0.0001f;

    // Takes the texture by name (the default texture for a missing file). Angles in radians (an outer angle
    // of 0: no angle fading), the radius in screen pixels; the distance fading starts at half a limited
    // maximum distance. exempt: the object the line of sight passes through (the lamp's own model).
    Corona(const char* textureName, const Vec3& position, const Vec3& direction, float innerAngle, float outerAngle,
           float radius, float maxDistance, const Vec3& color, const ObjectHandle& exempt);
    Corona(const Corona&) = delete;
    Corona& operator=(const Corona&) = delete;
    // Gives the texture back.
    ~Corona();

    // Once a frame: the line-of-sight test when due, then the fading by the frame's time step.
    void Update();
    // The line from the eye of the view's camera to the position: visible when nothing lies on it.
    void TestVisibility();
    // Queues the corona's render item when something of it is to be seen from the context's eye.
    void Draw(DrawContext& context);
    // The sprite at the projected position, its colour and alpha times a (the render item's drawing).
    void Render(DrawContext& context, float a);

    Texture* texture = nullptr;
    Vec3 position;
    Vec3 direction;
    float innerAngle = 0.0f;
    float outerAngle = 0.0f;
    float radius = 0.0f;
    float fadeStart = 0.0f;
    float maxDistance = 0.0f;
    Vec3 colour;
    bool visible = false;
    float alpha = 0.0f;
    float lastTestTime = 0.0f;
    Vec3 lastTestEye{kUnlimited, kUnlimited, kUnlimited};
    ObjectHandle exempt;
};
