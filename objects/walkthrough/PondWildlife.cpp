/*
 * Keeps one pond's fish and floating food as lists of object handles rather than pointers, so an
 * object deleted elsewhere just stops resolving. Every use goes through a resolve that checks the
 * class, and stale handles are skipped or pruned along the way. Fish are filled in by
 * PopulateFish, then moved and separated by Step; pellets arrive through AddFood and are looked up
 * by FindNearestFood. Removing everything also empties both lists, so a second removal finds
 * nothing to do.
 */
#include "objects/walkthrough/PondWildlife.h"

#include <algorithm>
#include <cmath>

#include "app/document/objects/SceneHost.h"
#include "core/base/ObjectTable.h"
#include "core/base/Program.h"
#include "core/io/Resource.h"
#include "engine/model/Model.h"
#include "engine/resources/Resources.h"
#include "objects/walkthrough/Fish.h"
#include "objects/walkthrough/FishFood.h"
#include "objects/water/Pond.h"

namespace {

// The class check must come before the static_cast, which verifies nothing itself. A class id of 0
// matches no object, so the result is then null.
template <class T>
T* Resolve(const ObjectHandle& handle, int classId)
{
    Object* object = Object::ResolveObject(handle);
    return object && classId != 0 && object->IsKindOf(classId) ? static_cast<T*>(object) : nullptr;
}

} // namespace

PondWildlife::PondWildlife(Pond& owner) : pond(owner.handle)
{
    if (Resources::Get().GetRegistry(Resources::RegistryKind::Models))
        AssignResource(pelletModel, Resources::GetModelInstance(FishFood::kModel, ""));
}

PondWildlife::~PondWildlife()
{
    // While the program terminates, the scene objects are left alone and only the model reference
    // is reset.
    if (!Program::IsTerminating())
        RemoveAll();
    AssignResource(pelletModel, static_cast<Model*>(nullptr));
}

int PondWildlife::CountFor(int32_t wildlifeAmount)
{
    // Amounts outside 1 to 3 give no fish at all; they are not clamped.
    return wildlifeAmount >= 1 && wildlifeAmount <= 3 ? wildlifeAmount * 2 : 0;
}

void PondWildlife::PopulateFish(int32_t wildlifeAmount)
{
    Object* owner = Object::ResolveObject(pond);
    if (!owner || !owner->IsKindOf(ClassIds::Pond) || ClassIds::Fish == 0)
        return;
    const int count = CountFor(wildlifeAmount);
    for (int i = 0; i < count; ++i) {
        auto* made = CreateObjectOf<Fish>(ClassIds::Fish);
        if (!made)
            return;
        // The index passed is the current list size, not i, so a fish that fails to initialize
        // leaves no gap in the numbering. It is also not retried, which is how a pond ends up with
        // fewer fish than the count.
        if (!made->Init(*static_cast<Pond*>(owner), static_cast<int>(fish.size()))) {
            ObjectTable::Get().DeleteObjectLater(made);
            continue;
        }
        fish.push_back(made->handle);
        SceneHost::Get().AddObjectLater(*made);
    }
}

std::vector<Fish*> PondWildlife::GetFish()
{
    std::vector<Fish*> out;
    // Collects the live fish and drops dead handles in the same pass, keeping the order of the
    // rest.
    fish.erase(std::remove_if(fish.begin(), fish.end(),
                              [&out](const ObjectHandle& handle) {
                                  Fish* one = Resolve<Fish>(handle, ClassIds::Fish);
                                  if (one)
                                      out.push_back(one);
                                  return one == nullptr;
                              }),
               fish.end());
    return out;
}

void PondWildlife::Step()
{
    std::vector<Fish*> all = GetFish();
    for (Fish* one : all)
        one->Update();
    // A fish that left its pond in that step is skipped from here on.
    all = GetFish();
    // Both orders of a pair are visited, so Separate runs twice for each two fish: with 6 fish, 30
    // calls.
    for (Fish* a : all)
        for (Fish* b : all)
            if (a != b)
                Fish::Separate(*a, *b);
}

void PondWildlife::DrawFish(DrawContext& context)
{
    for (const ObjectHandle& handle : fish)
        if (Fish* one = Resolve<Fish>(handle, ClassIds::Fish))
            one->DrawUnderWater(context);
}

FishFood* PondWildlife::FindNearestFood(const Vec3& position, const Vec3& forward, float& distance, float& angle)
{
    FishFood* nearest = nullptr;
    float best = 1e14f;
    Vec3 bestOffset;
    food.erase(std::remove_if(
                   food.begin(), food.end(),
                   [](const ObjectHandle& handle) { return Resolve<FishFood>(handle, ClassIds::FishFood) == nullptr; }),
               food.end());
    for (const ObjectHandle& handle : food) {
        FishFood* pellet = Resolve<FishFood>(handle, ClassIds::FishFood);
        if (!pellet || pellet->IsEaten())
            continue;
        // Height is ignored. An offset of (3, 5, 4) becomes (3, 0, 4): squared 25, distance 5, and
        // with forward (0, 0, 1) the angle is acos(0.8), about 0.64 radians.
        Vec3 d = pellet->GetPosition() - position;
        d.y = 0.0f;
        const float squared = d.LengthSquared();
        if (squared < best) {
            best = squared;
            nearest = pellet;
            bestOffset = d;
        }
    }
    // Without a pellet, distance and angle stay unwritten, so callers must test the result first.
    if (!nearest)
        return nullptr;
    distance = std::sqrt(best);
    // A pellet almost exactly at the position has no usable direction; its tiny offset is kept,
    // and the angle comes out near a quarter turn.
    const Vec3 n = bestOffset.Length() > 0.000001f ? bestOffset.Normalized() : bestOffset;
    angle = std::acos(std::clamp(n.Dot(forward), -1.0f, 1.0f));
    return nearest;
}

void PondWildlife::AddFood(FishFood& pellet)
{
    if (food.size() >= kMaxFood) {
        // The pellet that expires first makes room; a handle that no longer names a pellet is dropped instead.
        size_t oldest = food.size();
        FishFood* oldestPellet = nullptr;
        for (size_t i = 0; i < food.size(); ++i) {
            FishFood* one = Resolve<FishFood>(food[i], ClassIds::FishFood);
            if (!one) {
                // Erasing shifts the later elements, so the loop must stop here. The one freed
                // slot is enough, and clearing oldestPellet keeps a live pellet from being removed
                // too.
                food.erase(food.begin() + static_cast<std::ptrdiff_t>(i));
                oldestPellet = nullptr;
                break;
            }
            if (!oldestPellet || one->GetExpiry() < oldestPellet->GetExpiry()) {
                oldest = i;
                oldestPellet = one;
            }
        }
        if (oldestPellet) {
            oldestPellet->Remove();
            food.erase(food.begin() + static_cast<std::ptrdiff_t>(oldest));
        }
    }
    food.push_back(pellet.handle);
    if (Pond* owner = Resolve<Pond>(pond, ClassIds::Pond))
        owner->AddWaterDrop(pellet.GetPosition(), 0.1f);
}

void PondWildlife::RemoveAll()
{
    for (const ObjectHandle& handle : fish)
        if (Fish* one = Resolve<Fish>(handle, ClassIds::Fish))
            SceneHost::Get().DeleteObjectLater(*one);
    for (const ObjectHandle& handle : food)
        if (FishFood* pellet = Resolve<FishFood>(handle, ClassIds::FishFood))
            pellet->Remove();
    fish.clear();
    food.clear();
}
