#pragma once

#include <string>

#include "core/math/Vec3.h"

// One of the six lighting moods of a landscape, chosen by the "TimeOfDay"
// setting: the sun's height and the light it gives, whether lamps light up,
// the ambient sound and the brightness range of the full-screen picture.
struct TimeOfDayPreset
{
    // "sunrise", "morning", "noon", "afternoon", "sunset" or "evening"; also
    // names the sky's environment maps ("data\envmap\<name>_env.dds").
    std::string name;
    // Height of the sun over the horizon, in radians (90 degrees: overhead).
    float elevation = 0.0f;
    // The sun is up: the lamps of lights stay dark.
    bool daylight = false;
    bool night = false;
    // The direction the sun light travels, unit length: (-1, 0, 0) turned
    // about the z axis by the elevation, (-cos e, -sin e, 0).
    Vec3 sunDirection;
    // Light colours as r, g, b in 0..1.
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    float diffuse[3] = {0.0f, 0.0f, 0.0f};
    // The ambient sound's file name in "data\sound\ambient\".
    std::string sound;
    // Coronas of lights are made only while this is above 0, at this strength.
    float coronaIntensity = 0.0f;
    // Black and white point (0..1) of the full-screen gamma ramp.
    float gammaBlack = 0.0f;
    float gammaWhite = 1.0f;

    // A preset with its sun direction computed from the elevation in degrees.
    static TimeOfDayPreset Make(const char* name, float elevationDegrees, bool daylight, bool night,
                                const float (&ambient)[3], const float (&diffuse)[3], const char* sound,
                                float coronaIntensity, float gammaBlack, float gammaWhite);
};
