#pragma once

#include <vector>

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"
#include "objects/water/PondLife.h"

class Fish;
class FishFood;
class Model;
class Pond;

// A pond's fish and the food floating on it while the walkthrough runs. The pond makes the list when the
// walkthrough is prepared, steps and draws its fish while it draws, and deletes the list when the walkthrough ends,
// which removes its fish and food from the scene.
class PondWildlife : public PondLife
{
public:
    // A pond holds at most this many pellets: the next one to land removes the one that expires first.
    static constexpr size_t kMaxFood = 31;

    explicit PondWildlife(Pond& owner);
    ~PondWildlife() override;
    PondWildlife(const PondWildlife&) = delete;
    PondWildlife& operator=(const PondWildlife&) = delete;

    // The fish for the wildlife amount (2, 4 or 6 for 1, 2 and 3; fewer when the pond is small), each added to
    // the scene.
    void PopulateFish(int32_t wildlifeAmount);
    // Every fish steps once more, then each pair that overlaps is pushed apart.
    void Step() override;
    void DrawFish(DrawContext& context) override;
    // The nearest uneaten pellet in the ground plane, its distance and the angle between the fish's forward
    // direction and the direction to it; null when none floats.
    FishFood* FindNearestFood(const Vec3& position, const Vec3& forward, float& distance, float& angle);
    // A pellet landed on the pond.
    void AddFood(FishFood& pellet);
    // Every fish and pellet of the lists leaves the scene; the lists empty.
    void RemoveAll();

    const std::vector<ObjectHandle>& GetFishHandles() const { return fish; }
    const std::vector<ObjectHandle>& GetFoodHandles() const { return food; }
    // The fish that still live.
    std::vector<Fish*> GetFish();

    static int CountFor(int32_t wildlifeAmount);

private:
    ObjectHandle pond;
    Model* pelletModel = nullptr;
    std::vector<ObjectHandle> fish;
    std::vector<ObjectHandle> food;
};
