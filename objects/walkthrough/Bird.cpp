/*
 * Runs a bird as a cycle of four states: away, arriving, perched, departing and away again. Update
 * advances the animation and then runs the current state's step, which moves the bird or starts
 * the next state when a timer, a clip or the flight path runs out. Both flights share one path
 * builder and one stepping routine, with the template reversed for arrivals. The claimed perch is
 * held from the start of the arrival until GoAway, because the departure path is also built from
 * it. LoadAssets must run before the clips can play.
 */
#include "objects/walkthrough/Bird.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/document/PerchList.h"
#include "app/document/SceneQueries.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/FrameClock.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/geometry/SplineCurves.h"
#include "core/math/MathUtil.h"
#include "core/math/Random.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/AnimationPlayer.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/water/WaterRippleEmitter.h"
#include "engine/water/WaterRippleTarget.h"
#include "objects/walkthrough/WildlifeSupport.h"

namespace {

constexpr float kTiny = 0.000001f;
// The approach and departure in the perch's frame (x across, y up, z outwards), from the perch outwards.
const Vec3 kPathTemplate[8] = {{0, 0, 0},     {0, 24, 12},   {0, 48, 36},   {0, 84, 96},
                               {0, 204, 180}, {0, 324, 312}, {0, 396, 528}, {0, 564, 1236}};
constexpr int kSamplesPerSpan = 32;
// Indexed by Bird::Clip, so the order here must match that enum.
constexpr const char* kClipNames[Bird::kClipCount] = {
    "bird_idle0.isa",   "bird_idle1.isa", "bird_idle2.isa", "bird_idle3.isa",    "bird_idle4.isa", "bird_idle5.isa",
    "bird_takeoff.isa", "fly.isa",        "glide.isa",      "bird_prepland.isa", "bird_land.isa"};

float Now()
{
    return FrameClock::GetRunningTime();
}

// -1, 0 or +1 as the turn from the current angle to the target.
float TurnSign(float current, float target)
{
    // Differences within kTiny count as no turn, so a bird already on its target angle does not
    // tremble around it.
    const float d = AngleDifference(current, target);
    return d < -kTiny ? -1.0f : (d > kTiny ? 1.0f : 0.0f);
}

} // namespace

Bird::Bird(const ObjectHandle& ownHandle) : Actor(ownHandle), species(RandomInt(0, 2)), stateStart(Now()) {}

Bird::~Bird() = default;

int Bird::CountFor(int32_t wildlifeAmount)
{
    static constexpr int kBirds[3] = {2, 8, 16};
    return wildlifeAmount >= 1 && wildlifeAmount <= 3 ? kBirds[wildlifeAmount - 1] : 0;
}

// ---- Perches

void Bird::AddPerch(const Vec3& point)
{
    PerchList* list = SceneHost::Get().GetPerchList();
    if (!list || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return;
    // The perch takes the surface's height, not the point's. The negated comparison below also
    // turns away a height that is not a number.
    const float ground =
        GroundHeightAt(point, nullptr, nullptr, nullptr, nullptr, 3, nullptr, RayQuery::kWater, 0, RayQuery::Filter());
    if (!(std::fabs(ground - point.y) <= kPerchReach))
        return;
    Perch perch;
    perch.position = Vec3(point.x, ground, point.z);
    perch.angle = RandomFloat(0.0f, kTwoPi);
    // Elevations of 30, 45 and 60 degrees. Each of the four headings, a quarter turn apart, is
    // tested at all three, and one blocked ray rules the heading out.
    static constexpr float kElevations[3] = {0.5235988f, 0.7853982f, 1.0471976f};
    for (uint32_t k = 0; k < 4; ++k) {
        const float heading = perch.angle + static_cast<float>(k) * kHalfPi;
        bool blocked = false;
        for (float elevation : kElevations) {
            Matrix turn;
            turn.RotateX(-elevation);
            turn.RotateY(heading);
            const Vec3 d = Vec3(0.0f, 0.0f, 1.0f).TransformNormal(turn);
            // The ray runs inwards from the far end of the corridor and stops 2 units short of the
            // perch, so the surface the bird sits on does not count as an obstacle.
            if (CastSceneRay(perch.position + d * kCorridorLength, perch.position + d * 2.0f, nullptr, nullptr, nullptr,
                             nullptr, nullptr, 0, 0, RayQuery::kPurposeGround, RayQuery::Filter())) {
                blocked = true;
                break;
            }
        }
        // Bit k stands for the heading perch.angle + k * 90 degrees; BuildFlightPath decodes it
        // the same way. Free headings 0 and 2, for example, give 0b0101.
        if (!blocked)
            perch.directions |= 1u << k;
    }
    if (perch.directions != 0)
        list->Add(perch);
}

namespace {

// The box of the meshes of the node and its children under their world matrices (marker parts are not drawn, so
// the drawn bounds leave them out).
void ExtendByMeshes(const ModelNode& node, const Matrix& parent, Box& box)
{
    // The node's own matrix is applied here, so callers pass the world matrix of its parent, not
    // of the node itself.
    const Matrix world = node.matrix * parent;
    for (int i = 0; i < node.meshes.GetCount(); ++i)
        node.meshes[i]->ExtendBounds(world, box);
    for (int i = 0; i < node.children.GetCount(); ++i)
        ExtendByMeshes(*node.children[i], world, box);
}

} // namespace

void Bird::AddPerchAtPart(ModelNode& node, const Matrix& parentMatrix)
{
    Box box;
    ExtendByMeshes(node, parentMatrix, box);
    if (box.IsEmpty())
        return;
    AddPerch(box.Center());
}

// ---- Set-up

void Bird::LoadAssets()
{
    // SetSpecies takes any number, so the index is clamped. It has to be called before this point
    // to have an effect on the model and clips.
    const std::string name = kSpecies[std::clamp(species, 0, 2)];
    SetModel(std::string(kFolder) + name + ".ism");
    for (int i = 0; i < kClipCount; ++i) {
        const std::string clip = kClipNames[i];
        // Clips starting with "bird_" are shared by all species; the others get the species in
        // front, so "fly.isa" becomes "robin_fly.isa" for species 1.
        const bool shared = clip.rfind("bird_", 0) == 0;
        clips[static_cast<size_t>(i)] = LoadClip(std::string(kFolder) + (shared ? clip : name + "_" + clip));
    }
    GoAway();
}

// ---- Drawing and picking

void Bird::Draw(DrawContext& context)
{
    if (state == kAway)
        return;
    Actor::Draw(context);
}

void Bird::HitTest(RayQuery& query)
{
    if (query.purpose != RayQuery::kPurposeFishFood || state == kAway || !model || !query.Accepts(this))
        return;
    const Box& box = GetBounds();
    if (box.IsEmpty() || !box.Intersects(query.bounds))
        return;
    Vec3 at;
    if (!IntersectRayBox(box, query.start, query.dir, query.length, &at))
        return;
    query.RecordHit(this, at, Vec3(0.0f, 1.0f, 0.0f), (at - query.start).Length(), -1, 0);
    startled = true;
}

float Bird::GetDrawnScale() const
{
    // The lower limit keeps the model's scale above zero at the far end of a path. A robin halfway
    // through its fade is drawn at 0.5 * 0.05 = 0.025.
    return std::clamp(sizeFactor, 0.1f, 1.0f) * kSpeciesScale[std::clamp(species, 0, 2)];
}

// ---- States

void Bird::GoAway()
{
    // The perch is given back before the pointer is cleared, so other birds can claim it during
    // this one's wait of 10 to 30 seconds.
    PerchList::Release(handle, perch);
    perch = nullptr;
    state = kAway;
    stateStart = Now();
    if (player)
        player->Stop();
    nextEvent = Now() + RandomFloat(10.0f, 30.0f);
    path.Clear();
}

void Bird::StartArrival()
{
    DropRipple();
    landed = false;
    startled = false;
    PerchList::Release(handle, perch);
    perch = nullptr;
    if (PerchList* list = SceneHost::Get().GetPerchList())
        perch = list->Claim(handle);
    if (!perch) {
        GoAway();
        return;
    }
    // A walker standing where the bird last was keeps it away for another wait.
    if (IsStartled()) {
        GoAway();
        return;
    }
    state = kArriving;
    stateStart = Now();
    nextEvent = kNever;
    PlayClip(kClipFly, true, 0.5f, 1.0f, 3.0f);
    // The path must exist before the first step, which moves the bird to its start within this
    // same update.
    BuildFlightPath(true);
    ArrivingStep();
}

void Bird::BuildFlightPath(bool arriving)
{
    path.Clear();
    distance = 0.0f;
    length = 0.0f;
    pathSegment = 0;
    pathSegmentStart = 0.0f;
    if (!perch)
        return;
    // The direction: the free one nearest the bird's heading when leaving, any free one when arriving.
    std::vector<float> free;
    for (uint32_t k = 0; k < 4; ++k)
        if (perch->directions & (1u << k))
            free.push_back(perch->angle + static_cast<float>(k) * kHalfPi);
    float direction = perch->angle;
    if (!free.empty()) {
        if (arriving) {
            direction = free[static_cast<size_t>(RandomInt(0, static_cast<int32_t>(free.size()) - 1))];
        } else {
            // The smallest turn from the present yaw wins: with yaw at 10 degrees and free
            // headings at 80 and 350, the bird leaves towards 350, a turn of 20 instead of 70.
            direction = free.front();
            for (float candidate : free)
                if (std::fabs(AngleDifference(yaw, candidate)) < std::fabs(AngleDifference(yaw, direction)))
                    direction = candidate;
        }
    }
    // Scaling comes before the turn and the move, so it stretches the template about the perch and
    // leaves the perch end in place. The random height factor puts the far end between 423 and 705
    // units above it.
    Matrix m;
    const float sx = RandomFloat(0.75f, 1.25f);
    const float sy = RandomFloat(0.75f, 1.25f);
    m.ScaleXYZ(sx, sy, 1.0f);
    m.RotateY(direction);
    m.Translate(perch->position);
    Vec3List points;
    for (int i = 0; i < 8; ++i)
        points.PushBack(kPathTemplate[arriving ? 7 - i : i]);
    SplinePolyline(points, nullptr, path, false, &m, 0, kSamplesPerSpan);
    length = PolylineLength(path, false);
}

bool Bird::FlightStep(bool arriving)
{
    const float dt = FrameClock::GetTimeStep();
    sizeFactor = 1.0f;
    float speed = kCruiseSpeed;
    const float quarter = length / 4.0f;
    if (!arriving) {
        // The speed climbs linearly from kEndSpeed: 9 units along it is 1.76 + 0.5 * 103.84 =
        // 53.68. kEndSpeed must stay above zero, or a bird at distance 0 would never move off.
        if (distance < kTakeoffLength)
            speed = kEndSpeed + distance / kTakeoffLength * (kCruiseSpeed - kEndSpeed);
        // The bird shrinks over the last quarter when leaving and grows over the first when
        // arriving. On a path of 1600 units, a departing bird at 1400 has the factor 200 / 400 =
        // 0.5.
        if (distance > 0.75f * length && quarter > 0.0f)
            sizeFactor = (length - distance) / quarter;
    } else {
        if (length - distance < kLandingLength)
            speed = kEndSpeed + (length - distance) / kLandingLength * (kCruiseSpeed - kEndSpeed);
        if (distance < quarter && quarter > 0.0f)
            sizeFactor = distance / quarter;
    }
    // Clamped to the length, so the last step lands exactly on the end and the function returns
    // false. An empty path has length 0 and ends at the first step.
    distance = std::min(distance + speed * dt, length);
    TurnTowardsTargets();
    MoveAlongPolyline(path, distance, position, pathSegment, pathSegmentStart, false);
    const bool landing = arriving && length - distance < kLandingLength;
    // Close to the end there is no path left to aim along, so the bird levels out and keeps its
    // last target yaw. A landing begins this slightly earlier.
    if (landing || length - distance <= kAimAhead) {
        targetPitch = 0.0f;
    } else {
        Vec3 ahead = position;
        // Copies go into the look-ahead, so the bird's own place on the path is not disturbed.
        int segment = pathSegment;
        float segmentStart = pathSegmentStart;
        MoveAlongPolyline(path, distance + kAimAhead, ahead, segment, segmentStart, false);
        const Vec3 d = ahead - position;
        targetYaw = CameraYawOfDirection(d);
        targetPitch = std::clamp(DirectionPitch(d), -kMaxPitch, kMaxPitch);
    }
    UpdateTransform();
    return distance < length;
}

void Bird::TurnTowardsTargets()
{
    const float step = kTurnRate * FrameClock::GetTimeStep();
    yaw = StepTowards(yaw, targetYaw, TurnSign(yaw, targetYaw) * step);
    pitch = StepTowards(pitch, targetPitch, TurnSign(pitch, targetPitch) * step);
}

void Bird::UpdateTransform()
{
    const float s = GetDrawnScale();
    Matrix m;
    m.ScaleXYZ(s, s, s);
    m.RotateY(kPi);
    // Pitch is applied before yaw, so the bird tilts about its own sideways axis whatever way it
    // is heading.
    m.RotateX(pitch);
    m.RotateY(yaw);
    m.Translate(position);
    PlaceModel(m);
}

void Bird::PlayClip(int32_t clip, bool loop, float blend, float min, float max)
{
    if (player && clips[static_cast<size_t>(clip)])
        player->Play(*clips[static_cast<size_t>(clip)], loop, blend);
    // The change time is set even when the clip is missing. Passing kNever as min switches the
    // timed change off, leaving the clip's end or the state to decide.
    clipChange = min >= kNever ? kNever : Now() + RandomFloat(min, max);
}

float Bird::Remaining() const
{
    // Zero without a player, so a bird whose model did not load still moves through its states
    // instead of waiting for a clip to finish.
    return player ? player->GetTimeLeft() : 0.0f;
}

bool Bird::IsClipPlaying(int32_t clip) const
{
    return player && player->IsPlaying(clips[static_cast<size_t>(clip)]);
}

void Bird::ArrivingStep()
{
    const bool flying = FlightStep(true);
    if (flying) {
        if (Now() >= clipChange || Remaining() == 0.0f) {
            int32_t clip = kClipFly;
            if (pitch > 0.0f && RandomInt(0, 1) == 0 && !IsClipPlaying(kClipGlide))
                clip = kClipGlide;
            PlayClip(clip, true, 0.5f, 1.0f, 3.0f);
        } else if (length - distance < kLandingLength && !IsClipPlaying(kClipPrepareLand)) {
            PlayClip(kClipPrepareLand, true, 1.0f, kNever, kNever);
        }
        return;
    }
    // Runs once per arrival. Returning afterwards leaves the landing clip to play out over the
    // following updates before the bird settles.
    if (!landed) {
        PlayClip(kClipLand, false, 0.5f, kNever, kNever);
        landed = true;
        Vec3 hit;
        Object* object = nullptr;
        int32_t water = 0;
        // A short vertical ray, 24 units either side of the bird, finds out whether it came down
        // on water; the ripple needs the object that was hit.
        if (CastSceneRay(position + Vec3(0.0f, 24.0f, 0.0f), position - Vec3(0.0f, 24.0f, 0.0f), &hit, nullptr, &object,
                         this, &water, RayQuery::kWater, 0, RayQuery::kPurposeGround, RayQuery::Filter()) &&
            object && water == 1) {
            if (Control* emitter = AddWaterRipple(hit, kRippleStrength, kRippleRate, object, this))
                ripple = ObjectHandle(emitter);
        }
        return;
    }
    if (Remaining() == 0.0f)
        EnterPerched();
}

void Bird::EnterPerched()
{
    state = kPerched;
    stateStart = Now();
    targetPitch = 0.0f;
    nextEvent = Now() + RandomFloat(6.0f, 30.0f);
    if (AnimationClip* idle = clips[static_cast<size_t>(RandomInt(kClipIdleFirst, kClipIdleLast))]; player && idle)
        player->Play(*idle, false, 0.5f);
    clipChange = kNever;
    PerchedStep();
}

void Bird::PerchedStep()
{
    TurnTowardsTargets();
    UpdateTransform();
    // The next idle starts with half a second left, which matches the blend time, so one pose
    // flows into the next.
    if (Now() >= clipChange || Remaining() <= 0.5f) {
        if (AnimationClip* idle = clips[static_cast<size_t>(RandomInt(kClipIdleFirst, kClipIdleLast))]; player && idle)
            player->Play(*idle, false, 0.5f);
        clipChange = kNever;
    }
    if (Now() >= nextEvent || IsStartled())
        StartDeparture();
}

void Bird::StartDeparture()
{
    DropRipple();
    state = kDeparting;
    stateStart = Now();
    nextEvent = kNever;
    if (player && clips[kClipTakeoff])
        player->Play(*clips[kClipTakeoff], false, 0.5f);
    clipChange = kNever;
    // Built while yaw is still the perched one, since the choice of heading depends on it. The
    // perch stays claimed during the flight.
    BuildFlightPath(false);
    DepartingStep();
}

void Bird::DepartingStep()
{
    // GoAway clears the path and frees the perch, so nothing more may be done in this step.
    if (!FlightStep(false)) {
        GoAway();
        return;
    }
    if (Remaining() <= 0.5f)
        PlayClip(kClipFly, true, 0.5f, kNever, kNever);
}

void Bird::DropRipple()
{
    if (ripple.IsNull())
        return;
    // Removal goes by owner, not by the stored handle. The handle only tells that there is a
    // ripple, and clearing it makes a second call do nothing.
    SceneHost::Get().RemoveEffectsOf(*this);
    ripple = ObjectHandle();
}

bool Bird::IsStartled()
{
    // Once set, the flag holds until the next arrival begins, even if the walker steps back.
    if (startled)
        return true;
    Vec3 eye;
    if (!ViewEye(eye))
        return false;
    Vec3 d = position - eye;
    // For a low eye only the horizontal distance counts: a walker 30 units aside and 60 below
    // startles the bird, though the full distance is about 67. From higher up the full distance is
    // used.
    if (eye.y < kLowEye)
        d.y = 0.0f;
    if (d.LengthSquared() < kStartleDistance * kStartleDistance)
        startled = true;
    return startled;
}

void Bird::Update()
{
    // The clip times advance first, so the state steps below read up-to-date remaining times.
    Actor::Update();
    switch (state) {
    case kAway:
        if (Now() >= nextEvent)
            StartArrival();
        break;
    case kArriving:
        ArrivingStep();
        break;
    case kPerched:
        PerchedStep();
        break;
    case kDeparting:
        DepartingStep();
        break;
    }
}
