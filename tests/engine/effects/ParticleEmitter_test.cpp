/*
 * Checks a particle emitter from the property strings that define it to the triangles it sends to
 * a recording device. A test builds an emitter through the object table, sets the frame clock by
 * hand and calls Simulate, which emits, ages and recycles particles by that clock. Draw then only
 * queues an item in the render list, and the device sees a draw once the context flushes the list,
 * so call counts are cleared just before a flush. The clock, the random seed, the render list and
 * the object table are shared by the whole program, so the fixture sets or clears them around each
 * test.
 */
#include "engine/effects/ParticleEmitter.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/io/PropertyBag.h"
#include "core/math/Random.h"
#include "engine/effects/EffectLibrary.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "tests/engine/MeshFixture.h"
#include "tests/engine/TextureFixture.h"

namespace {

// Radians in one degree, pi / 180: definitions give angles in degrees, the emitter's fields hold
// radians.
constexpr float kDegree = 0.017453292f;

// Gives each test the same starting state: software device, running time 10, seed 0. The emitters
// belong to the object table, so a test needs no cleanup of its own; TearDown resets the table.
class ParticleEmitterTest : public TextureFixture
{
protected:
    void SetUp() override
    {
        // The software device: effects (and with them the emitter's shader) are the hardware device's.
        softwareDevice = true;
        TextureFixture::SetUp();
        FrameClock::Reset();
        // Ten seconds leave room in the past: a test that sets lastEmitTime to 9 or 0 makes an
        // emission due at once without moving the clock.
        FrameClock::SetRunningTime(10.0f);
        // A fixed seed makes the random sizes, directions and start times the same on each run.
        RandomSeed = 0;
    }
    void TearDown() override
    {
        // The list may still hold an item lent by an emitter, so it is emptied while the emitters
        // exist.
        RenderList::Get().Clear();
        // The effects go before the registries that hold their textures, as in the program.
        ObjectTable::Get().Reset();
        FrameClock::Reset();
        TextureFixture::TearDown();
    }

    // Creates the emitter in the object table, which owns it, and initializes it. The direction
    // scales the definition's velocity axis by axis, so the default of (1, 1, 1) leaves the
    // velocity as written.
    ParticleEmitter* Make(const PropertyBag& properties, const Vec3& position = Vec3(),
                          const Vec3& direction = Vec3(1.0f, 1.0f, 1.0f))
    {
        auto* emitter = static_cast<ParticleEmitter*>(ObjectTable::Get().CreateObject(ClassIds::ParticleEmitter));
        emitter->Init(properties, position, direction);
        return emitter;
    }

    // A definition with 10 emissions a second, which is an interval of 0.1 s. The one life value
    // serves as both minimum and maximum, so a particle's death time is exactly its emission time
    // plus that life; only the size, between 1 and 2, and the direction keep a random spread.
    static PropertyBag Spray(const std::string& maxParticles, const std::string& life = "5",
                             const std::string& velocity = "0,2,1")
    {
        PropertyBag bag;
        bag.Add("Type", "Particle");
        bag.Add("Vel", velocity);
        bag.Add("Accel", "0,-1,0");
        bag.Add("MaxDeltaH", "10");
        bag.Add("MaxDeltaP", "5");
        bag.Add("MinSize", "1");
        bag.Add("MaxSize", "2");
        bag.Add("MinLife", life);
        bag.Add("MaxLife", life);
        bag.Add("ParticlesSec", "10");
        bag.Add("MaxParticles", maxParticles);
        return bag;
    }

    // Plays the part of one frame of the main loop: step, running time and frame number move
    // together. Call it before Simulate, which works from these values. Tests that set a step of 0
    // instead keep the particles just as they were emitted.
    static void Advance(float dt)
    {
        FrameClock::SetTimeStep(dt);
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + dt);
        FrameClock::SetFrameNumber(FrameClock::GetFrameNumber() + 1);
    }

    // How many steps of the generator lie between two of its states.
    static int StepsBetween(uint32_t from, uint32_t to)
    {
        // The search is bounded: if the second state is not reached within 63 steps the result is
        // -1, which matches no expected count, where an open loop could run on for a very long
        // time.
        for (int n = 0; n < 64; ++n) {
            if (from == to)
                return n;
            from = NextRandomSeed(from);
        }
        return -1;
    }
};

TEST_F(ParticleEmitterTest, InitReadsTheDefinition)
{
    PropertyBag bag = Spray("7");
    bag.Add("Pos", "1,2,3");
    bag.Add("MinAngleVel", "90");
    bag.Add("MaxAngleVel", "180");
    bag.Add("TexAnimFps", "4");
    bag.Add("Alpha", "0.5");
    const uint32_t seed = RandomSeed;
    ParticleEmitter* emitter = Make(bag, Vec3(10.0f, 0.0f, -1.0f), Vec3(2.0f, 3.0f, -1.0f));
    // Init takes exactly one random value. The emission test below reads the seed after Make for
    // this reason.
    EXPECT_EQ(StepsBetween(seed, RandomSeed), 1);
    // The definition's Pos is added to the position without being scaled by the direction: (10, 0,
    // -1) + (1, 2, 3) = (11, 2, 2).
    ExpectVec3Near(emitter->Pos, Vec3(11.0f, 2.0f, 2.0f));
    // Velocity is multiplied per axis by the direction: (0, 2, 1) by (2, 3, -1) gives (0, 6, -1).
    // The acceleration below stays as written; scaled, its y would be -3.
    ExpectVec3Near(emitter->Vel, Vec3(0.0f, 6.0f, -1.0f));
    ExpectVec3Near(emitter->Accel, Vec3(0.0f, -1.0f, 0.0f));
    EXPECT_NEAR(emitter->MaxDeltaH, 10.0f * kDegree, 1e-6f);
    EXPECT_NEAR(emitter->MaxDeltaP, 5.0f * kDegree, 1e-6f);
    EXPECT_NEAR(emitter->MinAngleVel, 90.0f * kDegree, 1e-5f);
    EXPECT_NEAR(emitter->MaxAngleVel, 180.0f * kDegree, 1e-5f);
    // Rates are kept as their inverse, the seconds between two events: 1 / 10 for emissions and 1
    // / 4 for texture frames.
    EXPECT_FLOAT_EQ(emitter->emitInterval, 0.1f);
    EXPECT_FLOAT_EQ(emitter->frameInterval, 0.25f);
    EXPECT_EQ(emitter->MaxParticles, 7);
    EXPECT_FLOAT_EQ(emitter->Alpha, 0.5f);
    // The last emission is placed somewhere in the second before the current time of 10, so only a
    // range can be expected.
    EXPECT_LE(emitter->lastEmitTime, 10.0f);
    EXPECT_GE(emitter->lastEmitTime, 9.0f);
    // No shader on the software device; one texture frame (the default picture for no name).
    EXPECT_EQ(emitter->shader, nullptr);
    ASSERT_EQ(emitter->textures.size(), 1u);
}

TEST_F(ParticleEmitterTest, RatesTakeTheirFloorsAndValuesThatAreNoNumbersReadAsConverted)
{
    PropertyBag bag;
    bag.Add("ParticlesSec", "0.001");
    bag.Add("TexAnimFps", "0.5");
    bag.Add("MaxParticles", "lots");
    bag.Add("MinSize", "big");
    bag.Add("Vel", "up,down");
    bag.Add("MaxDeltaH", "wide");
    ParticleEmitter* emitter = Make(bag);
    // An interval of 100 s means the rate of 0.001 was raised to 0.01; taken as written it would
    // give 1000 s. The frame rate of 0.5 is likewise raised to 1.
    EXPECT_FLOAT_EQ(emitter->emitInterval, 100.0f);
    EXPECT_FLOAT_EQ(emitter->frameInterval, 1.0f);
    EXPECT_EQ(emitter->MaxParticles, 0);
    EXPECT_TRUE(std::isfinite(emitter->MinSize));
    EXPECT_TRUE(std::isfinite(emitter->Vel.x) && std::isfinite(emitter->Vel.y) && std::isfinite(emitter->Vel.z));
    // Ten steps of 50 s pass the 100 s interval several times, so emissions do fall due; the count
    // stays 0 because "lots" reads as room for no particles.
    for (int i = 0; i < 10; ++i) {
        Advance(50.0f);
        EXPECT_TRUE(emitter->Simulate());
    }
    EXPECT_EQ(emitter->GetLiveCount(), 0);
}

TEST_F(ParticleEmitterTest, TheFourthEmissionOfThreeReusesTheOldest)
{
    ParticleEmitter* emitter = Make(Spray("3", "5"));
    std::vector<const Particle*> records;
    for (int i = 0; i < 3; ++i) {
        // A step of 1 s is well past the 0.1 s interval, yet one Simulate emits one particle. All
        // three are still alive at 14 s, the fourth emission, since the first dies only at 16 s.
        Advance(1.0f);
        emitter->Simulate();
        ASSERT_EQ(emitter->GetLiveCount(), i + 1);
        records.push_back(emitter->GetLive().back().get());
    }
    Advance(1.0f);
    emitter->Simulate();
    ASSERT_EQ(emitter->GetLiveCount(), 3);
    // The oldest record goes straight from the front of the live list to its back, so the order
    // stays oldest first and nothing passes through the pool.
    EXPECT_EQ(emitter->GetPoolCount(), 0);
    EXPECT_EQ(emitter->GetLive()[0].get(), records[1]);
    EXPECT_EQ(emitter->GetLive()[1].get(), records[2]);
    EXPECT_EQ(emitter->GetLive()[2].get(), records[0]);
    // The reused record gets a fresh life: emitted at 14 s, it dies at 19 s.
    EXPECT_FLOAT_EQ(emitter->GetLive()[2]->deathTime, FrameClock::GetRunningTime() + 5.0f);
}

TEST_F(ParticleEmitterTest, AnEmissionDrawsTheDesignedNumberOfRandomValues)
{
    struct Case
    {
        const char* velocity;
        const char* angleVel;
        int steps;
    };
    // An emission takes 5 draws at least. A velocity other than zero adds 2 for its spread, and an
    // angle velocity that is not negative adds 1, so both together make 8. Adding or dropping a
    // draw shifts each random value that follows.
    const Case cases[] = {
        {"0,0,0", "-10", 5}, {"0,0,0", "10", 6}, {"0,2,1", "-10", 7},
        {"0,2,1", "10", 8},  {"0,3,0", "10", 8}, // straight up: a frame of its own, the same draws
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.velocity) + " " + c.angleVel);
        PropertyBag bag = Spray("5", "5", c.velocity);
        bag.Add("MinAngleVel", c.angleVel);
        bag.Add("MaxAngleVel", c.angleVel);
        ParticleEmitter* emitter = Make(bag);
        Advance(1.0f);
        // Read after Make, because Init draws a value too.
        const uint32_t before = RandomSeed;
        emitter->Simulate();
        ASSERT_EQ(emitter->GetLiveCount(), 1);
        EXPECT_EQ(StepsBetween(before, RandomSeed), c.steps);
        const Particle& p = *emitter->GetLive()[0];
        // The speed is kept, the direction spread; the start lies on the path within 0.05 s.
        EXPECT_NEAR(p.vel.Length(), emitter->Vel.Length(), 1e-4f);
        EXPECT_LE((p.pos - emitter->Pos).Length(), p.vel.Length() * 0.05f + 1e-5f);
        // A negative angle velocity leaves the sprite unrotated at exactly 0; otherwise it starts
        // at an angle other than 0.
        EXPECT_EQ(p.angle == 0.0f, std::string(c.angleVel)[0] == '-');
        EXPECT_FLOAT_EQ(p.alpha, 1.0f);
        // Alpha falls from 1 to 0 over the life: -1 / 5 s = -0.2 a second.
        EXPECT_FLOAT_EQ(p.alphaVel, -0.2f);
    }
}

TEST_F(ParticleEmitterTest, AParticleDyingNowIsDrawnThisFrameAndRecycledTheNext)
{
    ParticleEmitter* emitter = Make(Spray("4", "1"));
    // One second back from the running time of 10, so the next Simulate emits at once, with no
    // need to advance the clock.
    emitter->lastEmitTime = 9.0f;
    FrameClock::SetTimeStep(0.0f);
    emitter->Simulate();
    ASSERT_EQ(emitter->GetLiveCount(), 1);
    // Stops further emissions, so the counts below follow this one particle.
    emitter->active = false;
    const float death = emitter->GetLive()[0]->deathTime;
    // The end of life is inclusive: at exactly deathTime the particle is still live and drawn, and
    // 1 ms later it has moved to the pool.
    FrameClock::SetRunningTime(death);
    EXPECT_TRUE(emitter->Simulate());
    EXPECT_EQ(emitter->GetLiveCount(), 1);
    DrawContext context(ViewMatrix(), Matrix::Identity(), ScreenRect{0, 0, 640, 480});
    emitter->Draw(context);
    EXPECT_EQ(RenderList::Get().items.GetCount(), 1);
    device->ClearCalls();
    context.FlushRenderItems();
    EXPECT_EQ(device->CountOf("DrawTrianglesColorUV"), 1);
    FrameClock::SetRunningTime(death + 0.001f);
    emitter->Simulate();
    EXPECT_EQ(emitter->GetLiveCount(), 0);
    EXPECT_EQ(emitter->GetPoolCount(), 1);
    // With no live particles Draw queues nothing at all, not an empty item.
    emitter->Draw(context);
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
}

// A frame allocates nothing for the render queue: the emitter lends the same item of its own every frame,
// the flush leaves it alive, a second draw before the flush still draws the particles twice, and an emitter
// that goes while queued takes its item out.
TEST_F(ParticleEmitterTest, TheEmitterLendsItsOwnRenderItemEveryFrame)
{
    ParticleEmitter* emitter = Make(Spray("4", "5"));
    emitter->lastEmitTime = 9.0f;
    FrameClock::SetTimeStep(0.0f);
    emitter->Simulate();
    ASSERT_EQ(emitter->GetLiveCount(), 1);
    DrawContext context(ViewMatrix(), Matrix::Identity(), ScreenRect{0, 0, 640, 480});
    RenderList& list = RenderList::Get();
    const RenderItem* first = nullptr;
    for (int frame = 0; frame < 3; ++frame) {
        emitter->Draw(context);
        ASSERT_EQ(list.items.GetCount(), 1);
        EXPECT_TRUE(list.items[0]->IsLent());
        if (frame == 0)
            first = list.items[0];
        EXPECT_EQ(list.items[0], first) << frame;
        device->ClearCalls();
        context.FlushRenderItems();
        EXPECT_EQ(device->CountOf("DrawTrianglesColorUV"), 1) << frame;
    }

    // The emitter has one item to lend. While that is still queued, the second draw has to use
    // another that is not lent, so exactly one of the two reports IsLent.
    emitter->Draw(context);
    emitter->Draw(context);
    ASSERT_EQ(list.items.GetCount(), 2);
    EXPECT_NE(list.items[0]->IsLent(), list.items[1]->IsLent());
    device->ClearCalls();
    context.FlushRenderItems();
    EXPECT_EQ(device->CountOf("DrawTrianglesColorUV"), 2);

    emitter->Draw(context);
    ASSERT_EQ(list.items.GetCount(), 1);
    // The list would otherwise keep a pointer to an item that goes with its emitter, and the flush
    // after this would follow it.
    ObjectTable::Get().DeleteObject(emitter);
    EXPECT_EQ(list.items.GetCount(), 0);
    device->ClearCalls();
    context.FlushRenderItems();
    EXPECT_EQ(device->CountOf("DrawTrianglesColorUV"), 0);
}

// A camera at the origin looking along +z (90 degrees across, square): a spray wholly outside the view queues nothing
// and draws nothing; one in front, or reaching into the view only with its sprites' half diagonals, is drawn whole.
TEST_F(ParticleEmitterTest, ASprayWhollyOutsideTheViewIsNotQueued)
{
    Matrix look;
    Matrix::SetLookAt(look, Vec3(), Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, 1.0f, 0.0f));
    Matrix projection;
    // With 90 degrees and a square aspect the side planes are x = -z and x = z, and depth runs
    // from 1 to 1000. At z = 50 the view therefore reaches from x = -50 to 50.
    Matrix::SetPerspective(projection, 90.0f * kDegree, 1.0f, 1.0f, 1000.0f);
    const struct
    {
        const char* where;
        Vec3 at;
        bool drawn;
    } cases[] = {
        {"in front", Vec3(0.0f, 0.0f, 50.0f), true},
        {"behind", Vec3(0.0f, 0.0f, -50.0f), false},
        {"far to the left", Vec3(-200.0f, 0.0f, 50.0f), false},
        {"beyond the far plane", Vec3(0.0f, 0.0f, 1100.0f), false},
        // Its particle just outside the left edge (x = -z), its sprite's corner inside.
        {"a sprite across the edge", Vec3(-51.2f, 0.0f, 50.0f), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // With no velocity the particle starts exactly at the emitter's position, so each case's
        // point is also the particle's.
        PropertyBag bag = Spray("4", "5", "0,0,0");
        bag.Add("Accel", "0,0,0");
        // A sprite of size 4 has a half diagonal of 2 * sqrt(2), about 2.83. The particle at x =
        // -51.2 lies 1.2 / sqrt(2), about 0.85, outside the left plane, so its sprite still
        // reaches in.
        bag.Add("MinSize", "4");
        bag.Add("MaxSize", "4");
        ParticleEmitter* emitter = Make(bag, c.at);
        emitter->lastEmitTime = 9.0f;
        FrameClock::SetTimeStep(0.0f);
        emitter->Simulate();
        ASSERT_EQ(emitter->GetLiveCount(), 1);
        DrawContext context{ViewMatrix(look), projection, ScreenRect{0, 0, 480, 480}};
        emitter->Draw(context);
        EXPECT_EQ(RenderList::Get().items.GetCount(), c.drawn ? 1 : 0);
        device->ClearCalls();
        context.FlushRenderItems();
        EXPECT_EQ(device->CountOf("DrawTrianglesColorUV"), c.drawn ? 1 : 0);
        ObjectTable::Get().DeleteObject(emitter);
    }
}

TEST_F(ParticleEmitterTest, SizeNeverFallsBelowZeroAndAlphaStaysWithinRange)
{
    PropertyBag bag = Spray("10", "3");
    // Shrinking by at least 20 a second, a particle of size 2 or less reaches 0 within 0.1 s but
    // lives for 3 s, so most of its updates rest on the lower bound.
    bag.Add("MinSizeVel", "-50");
    bag.Add("MaxSizeVel", "-20");
    ParticleEmitter* emitter = Make(bag);
    for (int i = 0; i < 100; ++i) {
        Advance(0.07f);
        emitter->Simulate();
        for (const auto& particle : emitter->GetLive()) {
            EXPECT_GE(particle->size, 0.0f);
            EXPECT_GE(particle->alpha, 0.0f);
            EXPECT_LE(particle->alpha, 1.0f);
        }
    }
    // The sprayed particles start at alpha 1 and fade, so they don't test the upper bound. This
    // one starts at 0.9 and gains 5 in a step of 1 s: 5.9, held at 1.
    Particle rising;
    rising.Init(Vec3(), Vec3(), Vec3(), 1.0f, 0.0f, 0.9f, 5.0f, 0.0f, 0.0f, 10.0f);
    FrameClock::SetTimeStep(1.0f);
    EXPECT_TRUE(rising.Update(*emitter));
    EXPECT_EQ(rising.alpha, 1.0f);
}

TEST_F(ParticleEmitterTest, NumberedTexturesGiveOneFramePerFileCycledAtTheirRate)
{
    // Writes drop00.tga to drop03.tga, the names the pattern's %02d gives for 0 to 3, each with a
    // different color value.
    for (int i = 0; i < 4; ++i)
        WriteTga("data/effect/drop0" + std::to_string(i) + ".tga", Image32(4, 4, 0xFF000000u | (i * 40)));
    PropertyBag bag = Spray("5", "100");
    bag.Add("Texture", "data\\effect\\drop%02d.tga");
    bag.Add("TexAnimFps", "2");
    ParticleEmitter* emitter = Make(bag);
    ASSERT_EQ(emitter->textures.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(emitter->textures[i], emitter->textures[j]);
    }
    emitter->lastEmitTime = 0.0f;
    FrameClock::SetTimeStep(0.0f);
    emitter->Simulate();
    emitter->active = false;
    Particle& p = *emitter->GetLive()[0];
    // Starts the frame timer at the current time, so the steps below can be counted from zero.
    p.lastFrameTime = FrameClock::GetRunningTime();
    std::vector<int> frames;
    for (int i = 0; i < 10; ++i) {
        // At 2 frames a second a picture lasts 0.5 s, two steps. The first step shows frame 0
        // still, the second moves to 1, and the eighth wraps from 3 to 0. A step of 0.25 is exact
        // in binary, so no change slips by rounding.
        Advance(0.25f);
        emitter->Simulate();
        frames.push_back(p.frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0, 0, 1}));
}

// The spray is one draw for each run of particles showing the same frame, oldest first: the quads DrawBillboard gives
// each particle, as a list of the fans' two triangles, after that run's texture. A frame past the pictures shows the
// first.
TEST_F(ParticleEmitterTest, EachRunOfParticlesShowingOneFrameIsOneDrawOfTheirBillboards)
{
    for (int i = 0; i < 4; ++i)
        WriteTga("data/effect/drop0" + std::to_string(i) + ".tga", Image32(4, 4, 0xFF000000u | (i * 40)));
    PropertyBag bag = Spray("9", "100");
    bag.Add("Texture", "data\\effect\\drop%02d.tga");
    bag.Add("MinAngleVel", "10");
    bag.Add("MaxAngleVel", "90");
    ParticleEmitter* emitter = Make(bag, Vec3(0.0f, 0.0f, 20.0f));
    ASSERT_EQ(emitter->textures.size(), 4u);
    FrameClock::SetTimeStep(0.0f);
    for (int i = 0; i < 9; ++i) {
        // The clock stands still in this loop; putting the last emission back to 0 makes another
        // one due, so each pass adds one particle.
        emitter->lastEmitTime = 0.0f;
        emitter->Simulate();
    }
    ASSERT_EQ(emitter->GetLiveCount(), 9);
    // Frame 9 lies past the four pictures and falls back to the first, so it joins the two
    // particles of frame 0 before it: the last run is three long. The earlier frame 0 pair stays a
    // run of its own, since runs are split by order and not gathered by texture.
    const int frames[9] = {0, 0, 1, 1, 1, 3, 0, 0, 9};
    for (int i = 0; i < 9; ++i)
        emitter->GetLive()[static_cast<size_t>(i)]->frame = frames[i];
    const struct
    {
        int first;
        int count;
        int texture;
    } runs[] = {{0, 2, 0}, {2, 3, 1}, {5, 1, 3}, {6, 3, 0}};

    Matrix look;
    Matrix::SetLookAt(look, Vec3(0.0f, 5.0f, 0.0f), Vec3(0.0f, 0.0f, 20.0f), Vec3(0.0f, 1.0f, 0.0f));
    Matrix projection;
    Matrix::SetPerspective(projection, 90.0f * kDegree, 1.0f, 1.0f, 1000.0f);
    DrawContext context(ViewMatrix(look), projection, ScreenRect{0, 0, 640, 480});
    emitter->Draw(context);
    device->ClearCalls();
    context.FlushRenderItems();
    std::vector<DeviceCall> draws;
    std::vector<const void*> textures;
    for (const DeviceCall& call : device->Calls()) {
        EXPECT_NE(call.name, "DrawFanColorUV");
        if (call.name == "SetTexture0")
            textures.push_back(call.objects[0]);
        if (call.name == "DrawTrianglesColorUV") {
            draws.push_back(call);
            ASSERT_FALSE(textures.empty());
        }
        // The texture set last before a draw is the one it uses. The bound on draws.size() keeps
        // surplus draws from indexing past runs; the count itself is checked after the loop.
        if (call.name == "DrawTrianglesColorUV" && draws.size() <= std::size(runs))
            EXPECT_EQ(textures.back(), emitter->textures[static_cast<size_t>(runs[draws.size() - 1].texture)]);
    }
    ASSERT_EQ(draws.size(), std::size(runs));

    // What each particle alone gives.
    std::vector<std::vector<ColorUVVertex>> alone;
    for (const auto& particle : emitter->GetLive()) {
        device->ClearCalls();
        // The reference quad: half the particle's size as extent, and the emitter's alpha times
        // the particle's. The texture can be null because only the vertices are compared.
        DrawBillboard(context, particle->pos, nullptr, particle->size * 0.5f, particle->angle,
                      emitter->Alpha * particle->alpha);
        ASSERT_EQ(device->CountOf("DrawFanColorUV"), 1);
        alone.push_back(device->CallsNamed("DrawFanColorUV")[0].colorUVVertices);
    }
    for (size_t r = 0; r < std::size(runs); ++r) {
        SCOPED_TRACE(r);
        const DeviceCall& draw = draws[r];
        const auto count = static_cast<size_t>(runs[r].count);
        // Four vertices and six indices for each particle: a run of three is 12 and 18.
        ASSERT_EQ(draw.ints, (std::vector<int64_t>{static_cast<int64_t>(4 * count), static_cast<int64_t>(6 * count)}));
        ASSERT_EQ(draw.colorUVVertices.size(), 4 * count);
        ASSERT_EQ(draw.indices.size(), 6 * count);
        for (size_t k = 0; k < count; ++k) {
            const std::vector<ColorUVVertex>& quad = alone[static_cast<size_t>(runs[r].first) + k];
            ASSERT_EQ(quad.size(), 4u);
            for (size_t c = 0; c < 4; ++c) {
                const ColorUVVertex& a = draw.colorUVVertices[4 * k + c];
                const ColorUVVertex& b = quad[c];
                // Compared exactly, without a tolerance: the batched corners must equal the single
                // billboard's to the last bit.
                EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.color == b.color && a.u == b.u && a.v == b.v)
                    << "particle " << runs[r].first + static_cast<int>(k) << " corner " << c;
            }
            // First vertex of the k-th quad, counted from 0 in each draw. For k = 2 it is 8, and
            // the fan becomes the triangles 8, 9, 10 and 8, 10, 11.
            const auto f = static_cast<uint16_t>(4 * k);
            const std::vector<uint16_t> fan(draw.indices.begin() + static_cast<std::ptrdiff_t>(6 * k),
                                            draw.indices.begin() + static_cast<std::ptrdiff_t>(6 * k + 6));
            EXPECT_EQ(fan, (std::vector<uint16_t>{f, static_cast<uint16_t>(f + 1), static_cast<uint16_t>(f + 2), f,
                                                  static_cast<uint16_t>(f + 2), static_cast<uint16_t>(f + 3)}));
        }
    }
}

TEST_F(ParticleEmitterTest, AMissingPictureLoadsTheDefaultTextureWithItsLogLine)
{
    PropertyBag bag = Spray("5");
    bag.Add("Texture", "data\\effect\\missing.tga");
    ParticleEmitter* emitter = Make(bag);
    ASSERT_EQ(emitter->textures.size(), 1u);
    EXPECT_NE(emitter->textures[0], nullptr);
    EXPECT_EQ(LogCount("missing.tga not found"), 1) << LogText();
}

TEST_F(ParticleEmitterTest, WithoutRoomForAParticleNothingIsEmitted)
{
    // Reusing the oldest particle needs one to reuse; with a maximum of zero or less there is
    // none, and no record is made for the pool either. Simulate still returns true.
    for (const char* count : {"0", "-3"}) {
        ParticleEmitter* emitter = Make(Spray(count));
        for (int i = 0; i < 20; ++i) {
            Advance(0.5f);
            EXPECT_TRUE(emitter->Simulate());
        }
        EXPECT_EQ(emitter->GetLiveCount(), 0);
        EXPECT_EQ(emitter->GetPoolCount(), 0);
    }
}

TEST_F(ParticleEmitterTest, AnInactiveEmitterLetsItsParticlesDieOutAndResumesAfterItsInterval)
{
    ParticleEmitter* emitter = Make(Spray("10", "1"));
    for (int i = 0; i < 5; ++i) {
        Advance(0.2f);
        emitter->Simulate();
    }
    ASSERT_GT(emitter->GetLiveCount(), 0);
    emitter->SetActive(false);
    const int live = emitter->GetLiveCount();
    Advance(0.2f);
    emitter->Simulate();
    // One step may or may not take a particle past its 1 s life, so the count can only be held not
    // to grow.
    EXPECT_LE(emitter->GetLiveCount(), live);
    // Two more seconds, twice the life of 1 s, are enough for the last particle to go.
    for (int i = 0; i < 10; ++i) {
        Advance(0.2f);
        emitter->Simulate();
    }
    EXPECT_EQ(emitter->GetLiveCount(), 0);
    emitter->SetActive(true);
    Advance(0.2f);
    emitter->Simulate();
    // One particle, not a burst to make up for the more than 2 s spent inactive.
    EXPECT_EQ(emitter->GetLiveCount(), 1);
}

TEST_F(ParticleEmitterTest, TheLibraryMakesAnEmitterFromAParticleDefinition)
{
    EffectLibrary library;
    EffectDefinition definition;
    definition.name = "spray";
    definition.properties = Spray("3");
    definition.properties.Add("Pos", "0,1,0");
    library.Add(definition);
    // The name is found whatever its case, and position and direction reach the emitter's Init:
    // (5, 0, 0) + (0, 1, 0) for Pos, and (0, 2, 1) by (1, 2, 1) = (0, 4, 1) for Vel.
    Effect* effect = library.CreateEffects("SPRAY", Vec3(5.0f, 0.0f, 0.0f), Vec3(1.0f, 2.0f, 1.0f));
    ASSERT_NE(effect, nullptr);
    // Checked before the cast below, which does no check of its own: CreateEffects returns a plain
    // Effect pointer.
    ASSERT_TRUE(effect->IsKindOf(ClassIds::ParticleEmitter));
    auto* emitter = static_cast<ParticleEmitter*>(effect);
    ExpectVec3Near(emitter->Pos, Vec3(5.0f, 1.0f, 0.0f));
    ExpectVec3Near(emitter->Vel, Vec3(0.0f, 4.0f, 1.0f));
    EXPECT_STREQ(emitter->GetClassName(), "ParticleEmitter");
}

} // namespace
