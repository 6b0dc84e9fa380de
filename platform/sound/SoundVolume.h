#pragma once

#include <cstdint>

// The amplitude factor of an attenuation in hundredths of a decibel: 0 gives 1, -600 about a
// half, -10000 (and below) silence.
float AttenuationToGain(int32_t hundredthsOfDecibel);
