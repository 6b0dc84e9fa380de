#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/ObjectHandle.h"
#include "core/math/Box.h"
#include "core/math/Vec3.h"
#include "engine/effects/Corona.h"
#include "engine/effects/Effect.h"

class PropertyBag;

// A lamp of the walkthrough, described by a definition of type "Light": a point, spot or directional light.
// The lightmap bake asks it how much coloured light it throws on a point and which box it reaches; the eye
// sees its corona, made on the first frame that allows it (coronas on, a corona radius, lamps lit at the
// time of day) and kept for the light's life. A light never ends by itself.
class LightEffect : public Effect
{
public:
    // The light types.
    static constexpr int32_t kDirectional = 0;
    static constexpr int32_t kPoint = 1;
    static constexpr int32_t kSpot = 2;
    // Where corona pictures are, and the picture of a definition without "CoronaTex".
    static constexpr const char* kCoronaFolder = "data\\ui\\";
    static constexpr const char* kDefaultCoronaTexture = "corona_garden_point.bmp";
    // How far away a lamp's corona is still seen.
    static constexpr float kCoronaMaxDistance = 600.0f;

    explicit LightEffect(const ObjectHandle& handle);
    // Deletes the corona.
    ~LightEffect() override;

    // The corona's drawing, when there is one.
    void Draw(DrawContext& context) override;
    BRELLOW_CLASS(LightEffect, Effect);
    // Makes the corona when it is allowed and there is none, updates it; always true.
    bool Simulate() override;

    // Copies the position and direction and reads the definition (angles in degrees). "LightType": "Spot"
    // and "Point" (any case), a word starting with exactly "dir" is directional, anything else a spot; only
    // a spot keeps its angles.
    void Init(const PropertyBag& properties, const Vec3& at, const Vec3& towards);
    // The cube around the position with half edge FarDist.
    Box GetBounds() const;
    // The light's colour at a world point: full up to NearDist, none from FarDist on, a spot fading towards
    // its outer angle; black below 5 % of full strength.
    Vec3 LightAt(const Vec3& point) const;

    Corona* GetCorona() const { return corona.get(); }

    int32_t lightType = kSpot;
    Vec3 position;
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 Color;
    float MaxIntensity = 1.0f;
    float InnerAngle = 0.0f;
    float OuterAngle = 1.0f;
    float NearDist = 0.0f;
    float FarDist = 1.0f;
    float CoronaRadius = 0.0f;
    bool CoronaUsesAngles = false;
    bool CastShadows = false;
    std::string CoronaTex = std::string(kCoronaFolder) + kDefaultCoronaTexture;
    ObjectHandle coronaExempt;

private:
    std::unique_ptr<Corona> corona;
};
