/*
 * Runs a pond fish: its placement, its decisions and its movement. About four times a second
 * Update lets SeekFood, or else Wander, set a target heading and speed, and then Steer may
 * overrule both to avoid an obstacle. In each frame Steer moves the actual values towards the
 * targets and Swim turns them into a position and a model transform. The pond is held as a handle
 * and looked up again at each use, so a pond that has gone shows up as null. Init has to succeed
 * before the fish is used.
 */
#include "objects/walkthrough/Fish.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/document/SceneQueries.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/FrameClock.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/PolygonClipping.h"
#include "core/geometry/RayQuery.h"
#include "core/math/MathUtil.h"
#include "core/math/Matrix.h"
#include "core/math/Random.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/AnimationPlayer.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "objects/walkthrough/FishFood.h"
#include "objects/walkthrough/PondWildlife.h"
#include "objects/water/Pond.h"

namespace {

float Now()
{
    return FrameClock::GetRunningTime();
}

// Water plants stand in ponds: they never block a fish.
bool ProbeFilter(const RayQuery&, Control* object)
{
    // A Plant class id of zero turns the exception off, and plants then block like other objects.
    return !(ClassIds::Plant != 0 && object && object->IsKindOf(ClassIds::Plant));
}

// The step towards the target at the rate, never past it.
float Approach(float value, float target, float rate)
{
    // StepTowards is given a signed step, so the sign has to match the side the target lies on.
    return StepTowards(value, target, target >= value ? rate : -rate);
}

} // namespace

// Dating the last avoidance two seconds back lets a new fish look for food without first sitting
// out the pause in SeekFood.
Fish::Fish(const ObjectHandle& ownHandle) : Actor(ownHandle), lastAvoidance(Now() - 2.0f) {}

Fish::~Fish() = default;

Pond* Fish::GetPond() const
{
    Object* object = Object::ResolveObject(pond);
    return object && object->IsKindOf(ClassIds::Pond) ? static_cast<Pond*>(object) : nullptr;
}

PondWildlife* Fish::GetWildlife() const
{
    Pond* owner = GetPond();
    return owner ? dynamic_cast<PondWildlife*>(owner->GetWildlife()) : nullptr;
}

bool Fish::Init(Pond& home, int accepted)
{
    SetModel(std::string(kFolder) + kModels[RandomInt(0, 6)]);
    pond = home.handle;
    for (size_t i = 0; i < clips.size(); ++i)
        clips[i] = LoadClip(std::string(kFolder) + kClips[i]);
    if (model) {
        // The box stays hidden except during HitTest, which shows it for the length of one query.
        // A model without the node leaves hitBox null.
        hitBox = model->FindNode("BoundBox");
        if (hitBox)
            hitBox->flags &= ~ModelNode::Drawn;
        if (ModelNode* body = model->FindNode("Body"))
            body->flags |= ModelNode::Bone;
    }

    const Box box = home.GetBounds();
    const Vec3List& outline = home.GetOutline();
    const float level = home.GetWaterLevel();
    size = model ? model->GetBounds().Size() : Vec3();
    // The swimming depth comes from the unscaled height: with the water at 100 and a model 4 high,
    // y is 97. It stays fixed, because Swim moves the fish horizontally.
    const float y = level - size.y / 2.0f - 1.0f;

    bool placed = false;
    for (int attempt = 0; attempt < kPlaceTries && !placed; ++attempt) {
        const float x = RandomFloat(box.min.x, box.max.x);
        const float z = RandomFloat(box.min.z, box.max.z);
        // The bounding box can reach past the outline, so points in its corners are thrown away
        // and cost one attempt.
        if (!PointInPolygon(outline, Vec2(x, z)))
            continue;
        // The bed has to lie more than one body height below the fish, which rules out the
        // shallows.
        if (y - GroundHeightAt(Vec3(x, y, z), 1) > size.y) {
            position = Vec3(x, y, z);
            placed = true;
        }
    }
    if (!placed)
        return false;

    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
    for (int i = 0; i < outline.Size(); ++i) {
        const Vec3& p = outline[i];
        minX = i == 0 ? p.x : std::min(minX, p.x);
        maxX = i == 0 ? p.x : std::max(maxX, p.x);
        minZ = i == 0 ? p.z : std::min(minZ, p.z);
        maxZ = i == 0 ? p.z : std::max(maxZ, p.z);
    }
    // The narrower side of the outline's extent decides, so a long thin pond counts as a small
    // one.
    const float width = std::min(maxX - minX, maxZ - minZ);
    if (!(width >= kMinPondWidth))
        return false;
    float low = 0.6f, high = 1.0f;
    if (width < kSmallPondWidth) {
        // Below 60 wide, a pond takes a fish while fewer than two have been accepted; from 60 up
        // to 180 the limit is four, and beyond that no limit is set here.
        if (accepted >= 2)
            return false;
        low = 0.4f;
        high = 0.6f;
    } else if (width < kLargePondWidth) {
        if (accepted >= 4)
            return false;
        // Blends the small range into the full one so that sizes don't jump at the class borders.
        // A width of 120 gives t = 0.5 and scales from 0.5 to 0.8.
        const float t = (width - kSmallPondWidth) / (kLargePondWidth - kSmallPondWidth);
        low = 0.4f + 0.2f * t;
        high = 0.6f + 0.4f * t;
    }
    scale = RandomFloat(low, high);
    // The size used for probing and keeping apart never drops below half the model's, even when
    // the fish is drawn at 0.4.
    size = size * std::max(scale, 0.5f);

    speed = kSwimSpeed;
    // Smaller fish react faster: scale 1 gives 4 and 15, scale 0.4 gives 5.2 and 19.5.
    slowAcceleration = 2.0f * (1.0f - scale) + 4.0f;
    fastAcceleration = 7.5f * (1.0f - scale) + 15.0f;
    heading = targetHeading = RandomFloat(0.0f, kTwoPi);
    targetSpeed = kSwimSpeed;
    nextDecision = Now() + RandomFloat(0.0f, 1.0f);
    // With both times equal, the first decision that finds no food also switches from swimming to
    // resting.
    nextWanderChange = nextDecision;
    SetPosition(position);
    return true;
}

void Fish::SetPosition(const Vec3& point)
{
    position = point;
    // A step of zero refreshes the forward direction and the model transform without moving the
    // fish.
    Swim(0.0f);
}

void Fish::HitTest(RayQuery& query)
{
    if (query.purpose != RayQuery::kPurposeFish || !hitBox || !model || !query.Accepts(this))
        return;
    const float before = query.hitDistance;
    hitBox->flags |= ModelNode::Drawn;
    model->HitTest(query, false);
    hitBox->flags &= ~ModelNode::Drawn;
    // A shorter hit distance means this fish was met nearer than anything before it; otherwise the
    // earlier object keeps the hit.
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

void Fish::Draw(DrawContext&) {}

void Fish::DrawUnderWater(DrawContext& context)
{
    Actor::Draw(context);
}

void Fish::Update()
{
    if (leaving)
        return;
    Actor::Update();
    const float dt = FrameClock::GetTimeStep();
    // Hunger takes 25 seconds to grow from 0 to the 0.25 at which SeekFood starts to act.
    hunger = std::min(hunger + 0.01f * dt, 1.0f);
    if (eating && player && player->GetTimeLeft() == 0.0f)
        eating = false;
    const bool probe = !eating && Now() >= nextDecision;
    if (probe) {
        nextDecision = Now() + 0.25f;
        if (!SeekFood())
            Wander();
        Pond* home = GetPond();
        // Separate can push a fish over the bank without a check, so the outline is tested here at
        // each decision. Deletion is deferred, and the leaving flag keeps the fish idle until
        // then.
        if (!home || !PointInPolygon(home->GetOutline(), Vec2(position.x, position.z))) {
            leaving = true;
            SceneHost::Get().DeleteObjectLater(*this);
            return;
        }
    }
    Steer(probe);
}

bool Fish::SeekFood()
{
    // After an obstacle the fish ignores food for two seconds; otherwise a pellet behind a rock
    // would turn it straight back into the rock.
    if (avoiding || Now() - lastAvoidance < 2.0f || hunger < kHungry)
        return false;
    PondWildlife* list = GetWildlife();
    if (!list)
        return false;
    float foodDistance = 0.0f;
    float angle = 0.0f;
    FishFood* pellet = list->FindNearestFood(position, forward, foodDistance, angle);
    if (!pellet)
        return false;
    // The side of the fish the pellet lies on: +1 on the side a growing heading turns to. (The heading turns +z
    // towards +x, so that side's direction is (forward.z, 0, -forward.x).)
    const Vec3 towards = pellet->GetPosition() - position;
    const int sign = SignWithTolerance(towards.x * forward.z - towards.z * forward.x);
    heading = WrapAnglePi(heading);
    // The target is relative to the heading and may pass pi. Wrapping it would send Approach the
    // long way round.
    targetHeading = heading + static_cast<float>(sign) * angle;
    seeking = true;
    // Further than 15 degrees off, the fish turns on the spot; once it faces the pellet it swims,
    // and within 9 units it eats.
    if (std::fabs(heading - targetHeading) >= kFacing) {
        targetSpeed = 0.0f;
    } else if (foodDistance > kEatReach) {
        targetSpeed = kChaseSpeed;
    } else {
        eating = true;
        PlayClipIfIdle(kClipEat, false, 0.2f);
        // The position is copied before the pellet is removed, as the ripple still needs it.
        const Vec3 at = pellet->GetPosition();
        pellet->Remove();
        hunger = std::max(hunger - 0.1f, 0.0f);
        if (Pond* home = GetPond())
            home->AddWaterDrop(at, 0.1f);
    }
    return true;
}

void Fish::Wander()
{
    // Drops an unfinished turn, for instance towards a pellet that has since gone.
    targetHeading = heading;
    seeking = false;
    if (Now() >= nextWanderChange) {
        nextWanderChange = Now() + RandomFloat(3.0f, 6.0f);
        targetSpeed = targetSpeed > 0.0f ? 0.0f : kSwimSpeed;
    }
}

void Fish::StartSwimming()
{
    targetSpeed = kSwimSpeed;
    nextWanderChange = Now() + RandomFloat(3.0f, 6.0f);
}

float Fish::Probe(float offset)
{
    Matrix turn;
    turn.RotateY(heading + offset);
    const Vec3 direction = Vec3(0.0f, 0.0f, 1.0f).TransformNormal(turn);
    Vec3 hit;
    // The ray is two body lengths long and leaves out the fish itself. Its purpose is what makes
    // other fish answer in their HitTest.
    if (!CastSceneRay(position, position + direction * (2.0f * size.z), &hit, nullptr, nullptr, this, nullptr, 0, 0,
                      RayQuery::kPurposeFish, ProbeFilter))
        return kNoHit;
    return (hit - position).Length();
}

void Fish::Steer(bool probe)
{
    const float now = Now();
    bool fast = false;
    if (probe) {
        const float ahead = Probe(0.0f);
        if (ahead >= kNoHit) {
            avoiding = false;
            fast = targetSpeed > kSwimSpeed;
        } else {
            // The side is chosen once per obstacle and then kept, or the fish could waver between
            // two equal ways out. When both sides are equally clear it takes the positive turn.
            if (!avoiding) {
                const float left = Probe(-kTurnRate);
                const float right = Probe(kTurnRate);
                avoidTurn = right < left ? -kTurnRate : kTurnRate;
            }
            avoiding = true;
            // The target is renewed from the current heading in each frame and so stays 45 degrees
            // ahead; the turn goes on at full rate until a probe finds the way clear.
            targetHeading = heading + avoidTurn;
            lastAvoidance = now;
            targetSpeed = 0.0f;
            seeking = false;
            fast = false;
        }
        if (targetSpeed == 0.0f && targetHeading == heading)
            PlayClipIfIdle(kClipIdle, true, 0.2f);
        else if (targetSpeed == 0.0f)
            PlayClipIfIdle(kClipFast, true, 0.2f);
        else
            PlayClipIfIdle(fast ? kClipFast : kClipSlow, true, 0.2f);
    } else if (avoiding) {
        targetSpeed = 0.0f;
        targetHeading = heading + avoidTurn;
        fast = false;
    } else {
        fast = targetSpeed > kSwimSpeed;
    }
    const float dt = FrameClock::GetTimeStep();
    speed = Approach(speed, targetSpeed, (fast ? fastAcceleration : slowAcceleration) * dt);
    heading = Approach(heading, targetHeading, kTurnRate * dt);
    Swim(speed * dt);
}

void Fish::Swim(float step)
{
    Matrix m;
    m.ScaleXYZ(scale, scale, scale);
    m.RotateY(heading);
    Vec3 ahead = Vec3(0.0f, 0.0f, 1.0f).TransformNormal(m);
    ahead.y = 0.0f;
    // The matrix also scales, so the direction has to be normalized before it is multiplied by a
    // distance.
    forward = ahead.LengthSquared() > 0.0f ? ahead.Normalized() : Vec3(0.0f, 0.0f, 1.0f);
    position += forward * step;
    m.SetTranslation(position);
    PlaceModel(m);
}

void Fish::PlayClipIfIdle(int32_t clip, bool loop, float blend)
{
    AnimationClip* wanted = clips[static_cast<size_t>(clip)];
    if (!player || !wanted)
        return;
    const float left = player->GetTimeLeft();
    // A clip with a finite time left is allowed to finish. This protects the eating clip from the
    // swimming clip Steer asks for in the same update.
    if (left != kNever && left != 0.0f)
        return;
    if (player->IsPlaying(wanted))
        return;
    player->Play(*wanted, loop, blend);
}

void Fish::Separate(Fish& a, Fish& b)
{
    if (&a == &b || std::fabs(a.position.y - b.position.y) >= 1.0f)
        return;
    const float ra = 0.4f * std::max(a.size.x, a.size.z);
    const float rb = 0.4f * std::max(b.size.x, b.size.z);
    Vec3 d = b.position - a.position;
    d.y = 0.0f;
    const float apart = d.Length();
    if (!(apart < ra + rb))
        return;
    // Two fish on the same spot have no direction between them, so they are parted along x.
    const Vec3 along = apart > 0.000001f ? d * (1.0f / apart) : Vec3(1.0f, 0.0f, 0.0f);
    // Each fish gives way by half the overlap: radii of 4 and 4 at a distance of 6 overlap by 2,
    // so each moves 1.
    const float half = (ra + rb - apart) * 0.5f;
    a.SetPosition(a.position - along * half);
    b.SetPosition(b.position + along * half);
    a.StartSwimming();
    b.StartSwimming();
}
