#pragma once

#include <cstdint>

class Model;
class Object;

// The lamps and the lit glass of light fixtures, shared by the landscape light and the house light.

// The lamp of the model's first "fx_" part: at the mean of the part's first mesh's vertices, facing its first
// triangle's normal, the effect named by the part's name after "fx_" (while the walkthrough runs at a time of day
// without full daylight), coloured with the colour's bytes / 255 and owned by the owner. Every mesh of the model then
// takes the default lightmap as its detail texture, lamp or not.
void AddModelLights(Object& owner, Model& model, uint32_t color);

// At a time of day without full daylight: every node of the model vertex-lit in the colour, nodes whose name holds
// "glass" (any case) at half its brightness and the others at a quarter. Nothing in full daylight.
void TintGlassParts(Model& model, uint32_t color);

// Whether the current time of day has full daylight (no settings: daylight).
bool IsFullDaylight();
