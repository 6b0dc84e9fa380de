/*
 * Builds a preset from plain values, converting the elevation to radians first because the sun
 * direction is computed from it.
 */
#include "app/document/TimeOfDayPreset.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

} // namespace

TimeOfDayPreset TimeOfDayPreset::Make(const char* name, float elevationDegrees, bool daylight, bool night,
                                      const float (&ambient)[3], const float (&diffuse)[3], const char* sound,
                                      float coronaIntensity, float gammaBlack, float gammaWhite)
{
    TimeOfDayPreset preset;
    preset.name = name;
    preset.elevation = elevationDegrees * kDegreesToRadians;
    preset.daylight = daylight;
    preset.night = night;
    // 0 degrees gives (-1, 0, 0), level light; 90 gives about (0, -1, 0), straight down. Sine and
    // cosine of one angle keep the length at 1 without normalising.
    preset.sunDirection = Vec3(-std::cos(preset.elevation), -std::sin(preset.elevation), 0.0f);
    for (int i = 0; i < 3; ++i) {
        preset.ambient[i] = ambient[i];
        preset.diffuse[i] = diffuse[i];
    }
    preset.sound = sound;
    preset.coronaIntensity = coronaIntensity;
    preset.gammaBlack = gammaBlack;
    preset.gammaWhite = gammaWhite;
    return preset;
}
