/*
 * Turns a volume in hundredths of a decibel into a linear gain.
 */
#include "platform/sound/SoundVolume.h"

#include <cmath>

float AttenuationToGain(int32_t hundredthsOfDecibel)
{
    if (hundredthsOfDecibel <= -10000)
        return 0.0f;
    if (hundredthsOfDecibel >= 0)
        return 1.0f;
    // For example, -2000 is 20 decibels down and gives 10^-1 = 0.1.
    return static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}
