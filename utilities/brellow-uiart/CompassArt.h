#pragma once

#include "platform/gfx/Image32.h"

// The scene's north arrow (256 x 256): a compass rose on a pale translucent disc inside a dark ring that carries a
// white "N" at the top, a tick every 10 degrees (longer every 30), the four main points reaching the ticks (the north
// point red) and the four shorter points between them, each point shaded light and dark along its ridge. Around the
// disc the picture is transparent. Drawn from fixed shapes with 4 x 4 samples a pixel, so every run gives the same
// bytes.
namespace CompassArt {

Image32 Rose();

} // namespace CompassArt
