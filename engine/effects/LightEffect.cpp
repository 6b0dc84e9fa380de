/*
 * Reads a lamp's definition, computes the light it throws on a point and looks after its corona.
 * Init must run first, since the corona and LightAt both work from the fields it fills. Simulate
 * creates the corona lazily and updates it; Draw only passes on to it, so nothing is drawn before
 * a Simulate call has made one. LightAt is independent of the corona and of the host's lamp
 * brightness.
 */
#include "engine/effects/LightEffect.h"

#include <algorithm>
#include <cmath>

#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/io/PropertyBag.h"
#include "core/text/TextUtils.h"
#include "engine/effects/EffectHost.h"

namespace {

// Contributions below this share of full strength are left out.
constexpr float kThreshold = 0.05f;

} // namespace

LightEffect::LightEffect(const ObjectHandle& ownHandle) : Effect(ownHandle) {}

LightEffect::~LightEffect() = default;

void LightEffect::Init(const PropertyBag& properties, const Vec3& at, const Vec3& towards)
{
    position = at;
    direction = towards;
    properties.GetVector("Color", Color, Vec3());
    properties.GetAngle("InnerAngle", InnerAngle, 0.0f);
    properties.GetAngle("OuterAngle", OuterAngle, 0.0f);
    properties.GetFloat("NearDist", NearDist, 0.0f);
    properties.GetFloat("FarDist", FarDist, 0.0f);
    properties.GetFloat("CoronaRadius", CoronaRadius, 0.0f);
    properties.GetFloat("MaxIntensity", MaxIntensity, 1.0f);
    properties.GetBool("CastShadows", CastShadows, false);
    std::string type;
    properties.GetString("LightType", type, "");
    std::string texture;
    properties.GetString("CoronaTex", texture, kDefaultCoronaTexture);
    properties.GetBool("CoronaUsesAngles", CoronaUsesAngles, false);
    // The definition gives a name relative to the corona folder; the folder is always put in
    // front.
    CoronaTex = std::string(kCoronaFolder) + texture;
    // The directional test respects case: only the lower-case word is directional.
    if (EqualsNoCase(type, "Spot"))
        lightType = kSpot;
    else if (EqualsNoCase(type, "Point"))
        lightType = kPoint;
    else if (type.compare(0, 3, "dir") == 0)
        lightType = kDirectional;
    else
        lightType = kSpot;
    // With the angles zeroed, CoronaUsesAngles makes no difference to the corona of a point or
    // directional light.
    if (lightType != kSpot) {
        InnerAngle = 0.0f;
        OuterAngle = 0.0f;
    }
}

bool LightEffect::Simulate()
{
    EffectHost& host = EffectHost::Get();
    // These conditions are asked only while there is no corona. One that exists keeps being
    // updated after the option is switched off or the lamps go dark.
    if (!corona && host.AreCoronasEnabled() && CoronaRadius > 0.0f) {
        const float brightness = host.GetLampBrightness();
        if (brightness > 0.0f) {
            // Only a scene object can stand in the line of sight; any other handle exempts nothing.
            Control* exemptObject = ObjectTable::Get().FindObject(coronaExempt);
            const ObjectHandle exempt =
                exemptObject && exemptObject->IsKindOf(ClassIds::Object) ? ObjectHandle(exemptObject) : ObjectHandle();
            // Position, direction, angles and colour are passed once, here. The brightness of this
            // moment is multiplied into the colour, so a later change of the lamp brightness does
            // not reach the corona through this code.
            corona =
                std::make_unique<Corona>(CoronaTex.c_str(), position, direction, CoronaUsesAngles ? InnerAngle : 0.0f,
                                         CoronaUsesAngles ? OuterAngle : 0.0f, CoronaRadius, kCoronaMaxDistance,
                                         Color * (MaxIntensity * brightness), exempt);
        }
    }
    if (corona)
        corona->Update();
    return true;
}

void LightEffect::Draw(DrawContext& context)
{
    if (corona)
        corona->Draw(context);
}

Box LightEffect::GetBounds() const
{
    const Vec3 half(FarDist, FarDist, FarDist);
    return Box(position - half, position + half);
}

Vec3 LightEffect::LightAt(const Vec3& point) const
{
    Vec3 d = point - position;
    // The negated comparison also turns away a distance that is not a number, and a FarDist of 0
    // lights nothing.
    if (!(d.LengthSquared() < FarDist * FarDist))
        return Vec3();
    const float distance = d.Length();
    d.NormalizeVec3();
    float a = 1.0f;
    if (distance > NearDist) {
        // Here NearDist < distance < FarDist, so the divisor is above 0. With NearDist 2 and
        // FarDist 10, a distance of 6 gives t = 0.5 and a = 0.75; a distance of 9.8 gives a of
        // about 0.049, which is below the threshold and so black.
        const float t = (distance - NearDist) / (FarDist - NearDist);
        a = 1.0f - t * t;
        if (!(a >= kThreshold))
            return Vec3();
    }
    if (lightType == kSpot) {
        // This is the cosine of the angle off the axis only when direction has unit length; Init
        // copies it as given. Points behind the lamp come out negative.
        const float c = d.Dot(direction);
        if (c < 0.0f)
            return Vec3();
        a *= c;
        if (!(a >= kThreshold))
            return Vec3();
        // Rounding can push the cosine slightly past 1, where acos gives no number; the clamp
        // prevents that. The result is in radians, so the two angle fields are compared in
        // radians.
        const float angle = std::acos(std::clamp(c, -1.0f, 1.0f));
        if (angle >= OuterAngle)
            return Vec3();
        if (angle > InnerAngle) {
            // The angle lies strictly between the two limits, so the divisor is above 0. Inner
            // 0.2, outer 0.6 and angle 0.4 give t = 0.5 and a factor of 0.75.
            const float t = (angle - InnerAngle) / (OuterAngle - InnerAngle);
            a *= 1.0f - t * t;
            if (!(a >= kThreshold))
                return Vec3();
        }
    }
    // The threshold was tested on the falloff alone, so raising MaxIntensity brightens the light
    // without widening its reach.
    return Color * (a * MaxIntensity);
}
