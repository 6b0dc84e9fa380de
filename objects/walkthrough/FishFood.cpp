/*
 * Moves a thrown pellet through two phases. Drop starts the flight, in which FlightStep applies
 * gravity and casts a ray along each step to find what the pellet meets. Landing on a pond stores
 * the pond's handle, ends the flight and offers the pellet to the pond's wildlife list; from then
 * on FloatStep keeps it on the surface. Both phases can end in Remove, which marks the pellet and
 * queues its deletion, after which Update leaves it alone.
 */
#include "objects/walkthrough/FishFood.h"

#include <algorithm>
#include <cmath>

#include "app/document/SceneQueries.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/FrameClock.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "objects/plants/models/Accessory.h"
#include "objects/terrain/Terrain.h"
#include "objects/walkthrough/PondWildlife.h"
#include "objects/water/Pond.h"

namespace {

// Every node of the subtree leaves the picks.
void MarkUnpickable(ModelNode& node)
{
    node.flags |= ModelNode::Bone;
    for (int i = 0; i < node.children.GetCount(); ++i)
        MarkUnpickable(*node.children[i]);
}

} // namespace

FishFood::FishFood(const ObjectHandle& ownHandle) : Actor(ownHandle) {}

FishFood::~FishFood() = default;

Pond* FishFood::GetPond() const
{
    Object* object = Object::ResolveObject(pond);
    return object && object->IsKindOf(ClassIds::Pond) ? static_cast<Pond*>(object) : nullptr;
}

void FishFood::Drop(const Vec3& start, const Vec3& startVelocity)
{
    SetModel(kModel);
    velocity = startVelocity;
    flying = true;
    // The lifetime counts from the throw, so time in the air is part of it.
    expiry = FrameClock::GetRunningTime() + kLifetime;
    if (ModelNode* root = model ? model->GetRootNode() : nullptr)
        MarkUnpickable(*root);
    SetPosition(start);
}

void FishFood::SetPosition(const Vec3& point)
{
    position = point;
    Matrix m;
    m.SetTranslation(position);
    PlaceModel(m);
}

void FishFood::Remove()
{
    // The object lives on until the queued deletion, and this mark stops further updates in the
    // meantime.
    eaten = true;
    SceneHost::Get().DeleteObjectLater(*this);
}

void FishFood::Update()
{
    if (eaten)
        return;
    Actor::Update();
    if (flying)
        FlightStep();
    else
        FloatStep();
}

void FishFood::FlightStep()
{
    const float dt = FrameClock::GetTimeStep();
    velocity.y -= kGravity * dt;
    // Tested after gravity, so a slow pellet can also go near the top of its arc. One that hits at
    // 60 and rebounds upward keeps 15, below the limit of 16, and goes in the next step; one that
    // hits at 80 keeps 20. A NaN speed fails the test too.
    if (!(velocity.Length() >= kMinSpeed)) {
        Remove();
        return;
    }
    const Vec3 old = position;
    position += velocity * dt;
    Vec3 hit;
    Vec3 normal;
    Object* object = nullptr;
    int32_t water = 0;
    // Casting from the old position to the new one catches thin objects that a fast pellet would
    // otherwise skip over.
    if (CastSceneRay(old, position, &hit, &normal, &object, this, &water, RayQuery::kWater, 0,
                     RayQuery::kPurposeFishFood, RayQuery::Filter())) {
        const bool onPond = object && ClassIds::Pond != 0 && object->IsKindOf(ClassIds::Pond);
        if (onPond) {
            auto* home = static_cast<Pond*>(object);
            position = hit;
            pond = home->handle;
            flying = false;
            // Brings the pellet to its floating height before the list learns of it.
            FloatStep();
            if (auto* list = dynamic_cast<PondWildlife*>(home->GetWildlife()))
                list->AddFood(*this);
            return;
        }
        if (object && ClassIds::Accessory != 0 && object->IsKindOf(ClassIds::Accessory))
            static_cast<Accessory*>(object)->UpdatePartEffects(hit, 0.25f);
        if (water == 1) {
            // A fountain's basin lets it through; any other water takes it.
            const bool fountain = object && ClassIds::Fountain != 0 && object->IsKindOf(ClassIds::Fountain);
            if (!fountain) {
                Remove();
                return;
            }
        } else {
            Vec3 reflected;
            ReflectDirection(reflected, normal, velocity);
            velocity = reflected * kBounce;
            // Starting off the surface along its normal keeps the next ray from meeting the same
            // spot at once.
            position = hit + normal;
        }
    }
    // Off the ground's grid, or sunk well under it: gone.
    auto* terrain = dynamic_cast<Terrain*>(SceneHost::Get().GetTerrain());
    // Starts as true so that a scene without a terrain counts as outside and the pellet is
    // removed.
    bool outside = true;
    const float ground = terrain ? terrain->HeightAt(position, nullptr, &outside) : 0.0f;
    if (outside || position.y < ground - kBelowGround) {
        Remove();
        return;
    }
    SetPosition(position);
}

void FishFood::FloatStep()
{
    if (FrameClock::GetRunningTime() > expiry)
        Remove();
    Pond* home = GetPond();
    // When the pond has gone the pellet stays where it was until it expires.
    if (!home)
        return;
    // The water height is scaled by -50 and held to one unit: a height of -0.01 lifts the pellet
    // by 0.5, and its y stays between 0.75 below and 1.25 above the water level.
    const float wave = std::clamp(-50.0f * home->WaterHeightAt(position), -1.0f, 1.0f);
    position.y = home->GetWaterLevel() + kFloatHeight + wave;
    SetPosition(position);
}
