/*
 * Sets up a butterfly at a random spot and moves it one small step per frame. Init chooses the
 * model, the area, the position, the heading and the speeds, and the other methods work from those
 * fields. Update counts down the start delay, which holds back drawing and the flying clip but not
 * the movement, and hands over to Flutter. Flutter tests the next position against the ground and
 * the area, and either takes the step or just changes the heading.
 */
#include "objects/walkthrough/Butterfly.h"

#include <string>

#include "app/document/SceneQueries.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/FrameClock.h"
#include "core/math/MathUtil.h"
#include "core/math/Matrix.h"
#include "core/math/Random.h"
#include "engine/model/AnimationPlayer.h"

Butterfly::Butterfly(const ObjectHandle& ownHandle)
    : Actor(ownHandle), stateStart(FrameClock::GetRunningTime()), startDelay(RandomFloat(0.0f, 1.0f))
{
}

Butterfly::~Butterfly() = default;

void Butterfly::Init()
{
    // The random bounds have to follow the number of entries in kModels.
    SetModel(std::string(kFolder) + kModels[RandomInt(0, 5)]);
    flyingClip = LoadClip(kFlyingClip);
    idleClip = LoadClip(kIdleClip);

    // The area: the landscape's objects, or the terrain's box when they make none.
    SceneHost::Get().GetSceneBounds(area);
    const Vec3 extent = area.IsEmpty() ? Vec3() : area.Size();
    // A box flat in one direction is refused like an empty one, since it leaves no volume to fly
    // in. Written as a negated test, this also catches NaN sizes.
    if (area.IsEmpty() || !(extent.x > 0.0f) || !(extent.y > 0.0f) || !(extent.z > 0.0f)) {
        Object* terrain = SceneHost::Get().GetTerrain();
        area = terrain ? terrain->GetBounds() : Box();
    }
    area.max.y += kHigh;

    const Vec3 c = area.Center();
    const Vec3 s = area.Size();
    // A quarter of the size to either side of the centre keeps the start in the middle half of the
    // area: for x from 0 to 400 it lies between 100 and 300.
    position.x = RandomFloat(c.x - s.x / 4.0f, c.x + s.x / 4.0f);
    position.z = RandomFloat(c.z - s.z / 4.0f, c.z + s.z / 4.0f);
    position.y = GroundHeightAt(position, 3) + RandomFloat(kLow, kHigh);

    heading = RandomFloat(-kTwoPi, kTwoPi);
    horizontalSpeed = RandomFloat(24.0f, 48.0f);
    // Gives a climb of 12 to 24 units per second, so the first movement is upward.
    verticalSpeed = RandomFloat(0.75f, 1.0f) * 48.0f - 24.0f;
}

// Sets the fields alone; the model follows with the next step Flutter takes.
void Butterfly::Place(const Vec3& at, float newHeading, float horizontal, float vertical)
{
    position = at;
    heading = newHeading;
    horizontalSpeed = horizontal;
    verticalSpeed = vertical;
}

void Butterfly::Draw(DrawContext& context)
{
    if (startDelay > 0.0f)
        return;
    Actor::Draw(context);
}

void Butterfly::Update()
{
    Actor::Update();
    if (startDelay > 0.0f) {
        startDelay -= FrameClock::GetTimeStep();
        if (startDelay < 0.0f) {
            startDelay = 0.0f;
            if (player && flyingClip)
                player->Play(*flyingClip, true, 0.2f);
            stateStart = FrameClock::GetRunningTime();
        }
    }
    if (state == 1)
        Flutter();
}

void Butterfly::Flutter()
{
    const float dt = FrameClock::GetTimeStep();
    Matrix turn;
    turn.RotateY(heading);
    // In the butterfly's own frame z is forward and y is up, so turning about y leaves the
    // vertical speed as it is.
    const Vec3 velocity = Vec3(0.0f, verticalSpeed, horizontalSpeed).TransformNormal(turn);
    const Vec3 next = position + velocity * dt;
    // Compares the ground at the next place with the present height: a positive value means the
    // step would run into a slope.
    const float h = GroundHeightAt(next, 3) - position.y;
    Box reach = area;
    reach.max.y = kAreaTop;
    const bool inside = next.x >= reach.min.x && next.x <= reach.max.x && next.y >= reach.min.y &&
                        next.y <= reach.max.y && next.z >= reach.min.z && next.z <= reach.max.z;
    if (h > 0.0f || !inside) {
        // No step is taken in this frame, so the position stays valid; the new heading is tried in
        // the next one.
        heading = WrapAnglePi(heading + RandomFloat(-kTwoPi, kTwoPi));
        return;
    }
    if (RandomInt(0, 25) == 0)
        verticalSpeed = -verticalSpeed;
    const float above = -h;
    // Comes after the random flip so that the band has the last word. At 4 units above the ground
    // the speed becomes 18 to 24 upward, at 80 the same downward, and it takes effect from the
    // next step.
    if (above < kLow)
        verticalSpeed = RandomFloat(0.75f, 1.0f) * kClimb;
    else if (above > kHigh)
        verticalSpeed = RandomFloat(0.75f, 1.0f) * -kClimb;
    position = next;
    Matrix m;
    m.RotateY(heading);
    m.Translate(position);
    PlaceModel(m);
}
