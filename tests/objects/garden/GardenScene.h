#pragma once

#include "core/math/Vec3.h"

class Scene;
class Terrain;

// The whole garden of the software device's frame benchmark and its tests: on the new landscape's terrain, gently
// rolling ground, two ponds with rock edges and a stream, 1,000 placed models of the bundled set and 500 plants of
// the bundled plants (models and plants fewer when asked), placed the same way on every run, then (unless asked not
// to) the walkthrough started as the scene starts it (every object's BeginLiveview, then every object's
// PrepareLiveview). The caller has the scene's device, its data folder and the ground-height host.
struct GardenPlanting
{
    int models = 1000;
    int plants = 500;
    bool walkthrough = true;
};
void PlantGarden(Scene& scene, Terrain& terrain, const GardenPlanting& planting = {});

// The eye at walking height at the lot's near edge, looking across the garden.
constexpr Vec3 kGardenEye{1350.0f, 120.0f, 40.0f};
constexpr Vec3 kGardenLookAt{1350.0f, 30.0f, 1500.0f};
