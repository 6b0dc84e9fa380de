/*
 * Decides how brightly a glow shows and queues it for drawing. Update moves alpha towards 1 or 0
 * according to the last line-of-sight result, and Draw multiplies it by a distance and an angle
 * factor and adds a render item when something is left. Render then turns that final factor into a
 * sprite. Update has to run for a corona to appear, since alpha starts at 0 and no other method
 * here raises it.
 */
#include "engine/effects/Corona.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/base/FrameClock.h"
#include "core/io/Resource.h"
#include "core/math/Color4.h"
#include "engine/device/Device.h"
#include "engine/draw/SpriteDrawing.h"
#include "engine/effects/CoronaRenderItem.h"
#include "engine/effects/EffectHost.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

// 1 inside the inner angle, falling with the square towards the outer one, 0 from there on.
float AngleFactor(float angle, float inner, float outer)
{
    if (angle >= outer)
        return 0.0f;
    // With an inner angle of 0.2 and an outer of 0.6, an angle of 0.4 gives t = 0.5 and a factor
    // of 0.75. Equal angles never reach the division, because the test above has already returned.
    if (angle > inner) {
        const float t = (angle - inner) / (outer - inner);
        return 1.0f - t * t;
    }
    return 1.0f;
}

} // namespace

Corona::Corona(const char* textureName, const Vec3& at, const Vec3& towards, float inner, float outer, float size,
               float maxDist, const Vec3& color, const ObjectHandle& exemptObject)
    : position(at), direction(towards), innerAngle(inner), outerAngle(outer), radius(size), maxDistance(maxDist),
      colour(color), exempt(exemptObject)
{
    AssignResource(texture, Resources::GetTexture(textureName ? textureName : ""));
    fadeStart = maxDistance < kUnlimited ? maxDistance * 0.5f : maxDistance;
    // Set back by one interval so that the first Update may test at once; the far-off start value
    // of lastTestEye passes its movement test too.
    lastTestTime = FrameClock::GetRunningTime() - kTestInterval;
}

Corona::~Corona()
{
    AssignResource(texture, static_cast<Texture*>(nullptr));
}

void Corona::Update()
{
    const float now = FrameClock::GetRunningTime();
    // The interval is compared with a little slack: the running time is a float, and the first test (due at
    // once) must not miss by a rounding.
    if (now - lastTestTime >= kTestInterval - kTimeSlack) {
        Vec3 eye;
        // The time is stored only when a test runs. After a long rest the test therefore comes in
        // the first frame that finds the eye more than one unit from its last tested place.
        if (EffectHost::Get().GetViewEye(eye) && (eye - lastTestEye).LengthSquared() > 1.0f) {
            TestVisibility();
            lastTestTime = now;
            lastTestEye = eye;
        }
    }
    const float dt = FrameClock::GetTimeStep();
    if (visible && alpha < 1.0f)
        alpha = std::min(alpha + kFadeRate * dt, 1.0f);
    else if (!visible && alpha > 0.0f)
        alpha = std::max(alpha - kFadeRate * dt, 0.0f);
}

void Corona::TestVisibility()
{
    EffectHost& host = EffectHost::Get();
    Vec3 eye;
    // Without a view the former result stands.
    if (!host.GetViewEye(eye))
        return;
    visible = host.IsLineClear(eye, position, exempt);
}

void Corona::Draw(DrawContext& context)
{
    if (!EffectHost::Get().AreCoronasEnabled() || !(alpha > 0.0f))
        return;
    float a = alpha;
    if (maxDistance < kUnlimited) {
        const float distance = (context.eye - position).Length();
        // Leaving here also keeps the divisor below above 0. With a maximum of 200 the fading
        // starts at 100, and at 150 half of the alpha is left.
        if (distance >= maxDistance)
            return;
        if (distance > fadeStart)
            a *= 1.0f - (distance - fadeStart) / (maxDistance - fadeStart);
    }
    if (outerAngle > 0.0f) {
        const Vec3 toEye = (context.eye - position).Normalized();
        // Rounding can push the product just past 1, where acos has no result. The direction is
        // used as given, so it must have unit length for the angle to be right.
        const float angle = std::acos(std::clamp(toEye.Dot(direction), -1.0f, 1.0f));
        a *= AngleFactor(angle, innerAngle, outerAngle);
    }
    if (a > 0.0f)
        context.AddRenderItem(std::make_unique<CoronaRenderItem>(this, a));
}

void Corona::Render(DrawContext& context, float a)
{
    // The factor scales the colour as well as the alpha: at 0.5 a red of 0.8 becomes 0.4.
    const uint32_t color = Color4(colour.x * a, colour.y * a, colour.z * a, a).Float4ToColor();
    DrawSprite(context, position, texture, radius, radius, RenderModeCorona, color, 0.0f);
}
