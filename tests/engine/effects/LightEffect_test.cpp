/*
 * Tests lamps made from property bags: how their keys are read, how much light they give at a
 * point, and how their corona appears, fades and is drawn. LampHost answers the questions a light
 * puts to its surroundings, and the tests change its public fields between frames. Time passes
 * only in Run, which moves the frame clock and then simulates, so fades and test intervals can be
 * worked out exactly. The drawing tests build a Corona directly and look at the render list or at
 * the recorded device calls.
 */
#include "engine/effects/LightEffect.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/io/PropertyBag.h"
#include "engine/effects/CoronaRenderItem.h"
#include "engine/effects/EffectHost.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "support/TestControl.h"
#include "tests/engine/MeshFixture.h"
#include "tests/engine/TextureFixture.h"

namespace {

// Radians in one degree, pi / 180. The bags give angles in degrees while the light keeps radians:
// 10 becomes about 0.1745.
constexpr float kDegree = 0.017453292f;

// The document's answers, set by the test: coronas, lamp brightness, the eye and a wall that blocks the
// line of sight.
class LampHost : public EffectHost
{
public:
    bool AreCoronasEnabled() const override { return coronas; }
    float GetLampBrightness() const override { return brightness; }
    bool GetViewEye(Vec3& out) const override
    {
        out = eye;
        return true;
    }
    // Counts each question, so that tests can tell how often the line of sight was checked, and
    // keeps the exempt object it was given. The end points play no part in the answer.
    bool IsLineClear(const Vec3& from, const Vec3& to, const ObjectHandle& exemptObject) override
    {
        ++tests;
        lastExempt = exemptObject;
        (void)from;
        (void)to;
        return !wall;
    }

    bool coronas = true;
    float brightness = 0.8f;
    // Ten units in front of the origin. Most lights here stand at z = 5 and do not move, so moving
    // this field is what makes a new line of sight test due.
    Vec3 eye{0.0f, 0.0f, -10.0f};
    bool wall = false;
    int tests = 0;
    ObjectHandle lastExempt;
};

class LightEffectTest : public TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        // The clock is static and outlives a test, so it is reset both here and in TearDown.
        FrameClock::Reset();
        FrameClock::SetRunningTime(50.0f);
        lampsInstall.Install(&lamps);
    }
    void TearDown() override
    {
        // The queued render items go first, then the effects that queued them. The host stays
        // installed until the effects are gone.
        RenderList::Get().Clear();
        // The effects go before the registries that hold their textures, as in the program.
        ObjectTable::Get().Reset();
        lampsInstall.Restore();
        FrameClock::Reset();
        TextureFixture::TearDown();
    }

    LightEffect* Make(const PropertyBag& properties, const Vec3& at = Vec3(), const Vec3& towards = Vec3(0, 0, 1))
    {
        // The object table owns the light, and its Reset in TearDown deletes it, so the tests
        // never do.
        auto* light = static_cast<LightEffect*>(ObjectTable::Get().CreateObject(ClassIds::LightEffect));
        light->Init(properties, at, towards);
        return light;
    }

    // A complete lamp with round numbers: full light is the colour times 2, which is (2, 1, 0.5),
    // up to a distance of 2, and it falls to nothing at 10.
    static PropertyBag Lamp(const std::string& type)
    {
        PropertyBag bag;
        bag.Add("Type", "Light");
        bag.Add("LightType", type);
        bag.Add("Color", "1,0.5,0.25");
        bag.Add("MaxIntensity", "2");
        bag.Add("NearDist", "2");
        bag.Add("FarDist", "10");
        bag.Add("InnerAngle", "10");
        bag.Add("OuterAngle", "20");
        bag.Add("CoronaRadius", "16");
        return bag;
    }

    // Frames of dt: the clock moves, the light simulates.
    static void Run(LightEffect& light, int frames, float dt)
    {
        for (int i = 0; i < frames; ++i) {
            FrameClock::SetTimeStep(dt);
            // The clock moves before the light simulates, so the light sees the new time. A dt of
            // 0 gives a frame in which no time passes.
            FrameClock::SetRunningTime(FrameClock::GetRunningTime() + dt);
            // A lamp does not end by itself; false would take it out of the effect list.
            EXPECT_TRUE(light.Simulate());
        }
    }

    LampHost lamps;
    ScopedInstall<EffectHost> lampsInstall;
};

TEST_F(LightEffectTest, LightTypesAndTheirAngles)
{
    struct Case
    {
        const char* word;
        int type;
        bool keepsAngles;
    };
    // Spot is also the answer for an empty or unknown word. "dirt" counts as directional because
    // only its first three letters are looked at.
    const Case cases[] = {
        {"Spot", LightEffect::kSpot, true},
        {"SPOT", LightEffect::kSpot, true},
        {"point", LightEffect::kPoint, false},
        {"Point", LightEffect::kPoint, false},
        {"directional", LightEffect::kDirectional, false},
        {"Directional", LightEffect::kSpot, true}, // the three-letter test respects case
        {"dirt", LightEffect::kDirectional, false},
        {"", LightEffect::kSpot, true},
        {"lamp", LightEffect::kSpot, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        LightEffect* light = Make(Lamp(c.word));
        EXPECT_EQ(light->lightType, c.type);
        // Each bag carries the angles 10 and 20, but the types without a cone set both to 0.
        EXPECT_NEAR(light->InnerAngle, c.keepsAngles ? 10.0f * kDegree : 0.0f, 1e-6f);
        EXPECT_NEAR(light->OuterAngle, c.keepsAngles ? 20.0f * kDegree : 0.0f, 1e-6f);
    }
}

TEST_F(LightEffectTest, InitReadsItsKeysAndDefaults)
{
    // An empty bag shows each default. Position and direction do not come from the bag but from
    // the arguments of Init.
    PropertyBag empty;
    LightEffect* plain = Make(empty, Vec3(1, 2, 3), Vec3(0, -1, 0));
    ExpectVec3Near(plain->position, Vec3(1, 2, 3));
    ExpectVec3Near(plain->direction, Vec3(0, -1, 0));
    ExpectVec3Near(plain->Color, Vec3());
    EXPECT_EQ(plain->FarDist, 0.0f);
    EXPECT_EQ(plain->MaxIntensity, 1.0f);
    EXPECT_EQ(plain->CoronaTex, "data\\ui\\corona_garden_point.bmp");
    EXPECT_FALSE(plain->CastShadows);
    // Without FarDist the light lights nothing and its bounds are a point.
    ExpectVec3Near(plain->LightAt(Vec3(1, 2, 3)), Vec3());
    EXPECT_EQ(plain->GetBounds(), Box(Vec3(1, 2, 3), Vec3(1, 2, 3)));

    PropertyBag bag = Lamp("Point");
    bag.Add("CoronaTex", "glow.bmp");
    bag.Add("CastShadows", "1");
    bag.Add("CoronaUsesAngles", "1");
    LightEffect* lamp = Make(bag, Vec3(5, 0, 0));
    EXPECT_EQ(lamp->CoronaTex, "data\\ui\\glow.bmp");
    EXPECT_TRUE(lamp->CastShadows);
    EXPECT_TRUE(lamp->CoronaUsesAngles);
    // The box reaches FarDist to each side of the lamp: x from 5 - 10 to 5 + 10.
    EXPECT_EQ(lamp->GetBounds(), Box(Vec3(-5, -10, -10), Vec3(15, 10, 10)));

    PropertyBag odd;
    odd.Add("FarDist", "far");
    odd.Add("Color", "red");
    odd.Add("InnerAngle", "wide");
    LightEffect* broken = Make(odd);
    EXPECT_TRUE(std::isfinite(broken->FarDist));
    // NaN is never near itself, so comparing the result with itself fails if a value that is no
    // number has spoiled the light.
    ExpectVec3Near(broken->LightAt(Vec3(0.5f, 0, 0)), broken->LightAt(Vec3(0.5f, 0, 0)));
}

TEST_F(LightEffectTest, LightAtFollowsDistanceAndSpotAngle)
{
    LightEffect* point = Make(Lamp("Point"), Vec3(), Vec3(0, 0, 1));
    const Vec3 full(2.0f, 1.0f, 0.5f);
    struct Case
    {
        Vec3 at;
        Vec3 expected;
    };
    // The distance 6 lies halfway between 2 and 10, so t = (6 - 2) / 8 = 0.5 and 0.75 of the light
    // is left.
    const float half = 1.0f - 0.25f; // halfway between near and far: 1 - 0.5²
    const Case pointCases[] = {
        {{0, 0, 10}, {}},         // exactly FarDist: black
        {{0, -2, 0}, full},       // NearDist: full
        {{1, 0, 0}, full},        // nearer
        {{0, 6, 0}, full * half}, // behind a spot's axis: a point light ignores it
        {{9.9f, 0, 0}, {}},       // under 5 %
    };
    // The point at 9.9 has t = 7.9 / 8 = 0.9875, which leaves 1 - t² = 0.025. That is below the 5
    // % limit and becomes black instead of a faint rest.
    for (const Case& c : pointCases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y) + "," + std::to_string(c.at.z));
        ExpectVec3Near(point->LightAt(c.at), c.expected, 1e-5f);
    }

    LightEffect* spot = Make(Lamp("spot"), Vec3(), Vec3(0, 0, 1));
    ExpectVec3Near(spot->LightAt(Vec3(0, 0, 2)), full);    // on the axis at NearDist
    ExpectVec3Near(spot->LightAt(Vec3(0, 0, -2)), Vec3()); // behind
    // At 15 degrees, between the inner 10 and outer 20: (1 - 0.5²) times cos 15 degrees.
    const float a = 15.0f * kDegree;
    // Two units away is still NearDist, so distance takes nothing off and only the angle counts.
    const Vec3 at(2.0f * std::sin(a), 0.0f, 2.0f * std::cos(a));
    // cos 15 degrees is 0.966, times 0.75 gives 0.724, so red comes to about 1.45 out of 2.
    ExpectVec3Near(spot->LightAt(at), full * (std::cos(a) * 0.75f), 1e-4f);
    // One degree outside the outer angle, where the spot gives no light at all.
    const float out = 21.0f * kDegree;
    ExpectVec3Near(spot->LightAt(Vec3(2.0f * std::sin(out), 0.0f, 2.0f * std::cos(out))), Vec3());
}

TEST_F(LightEffectTest, TheCoronaIsMadeOnlyWhenAllowedAndAppearsWhenCoronasAreSwitchedOn)
{
    // Coronas switched off and a brightness of 0 each keep the corona from being made; it appears
    // in the first frame in which neither holds.
    lamps.coronas = false;
    LightEffect* light = Make(Lamp("Point"), Vec3(0, 0, 5));
    Run(*light, 3, 0.02f);
    EXPECT_EQ(light->GetCorona(), nullptr);
    lamps.coronas = true;
    lamps.brightness = 0.0f;
    Run(*light, 1, 0.02f);
    EXPECT_EQ(light->GetCorona(), nullptr);
    lamps.brightness = 0.5f;
    Run(*light, 1, 0.02f);
    ASSERT_NE(light->GetCorona(), nullptr);
    const Corona& corona = *light->GetCorona();
    ExpectVec3Near(corona.colour, Vec3(1.0f, 0.5f, 0.25f)); // colour x 2 x 0.5
    // These are the defaults for a lamp: seen up to 600, with the fade starting at half of that.
    EXPECT_EQ(corona.maxDistance, 600.0f);
    EXPECT_EQ(corona.fadeStart, 300.0f);
    EXPECT_EQ(corona.radius, 16.0f);
    EXPECT_EQ(corona.outerAngle, 0.0f);
    // Made once: switching off and on keeps the same corona.
    lamps.coronas = false;
    Run(*light, 1, 0.02f);
    lamps.coronas = true;
    Run(*light, 1, 0.02f);
    // The reference still names the first corona, so equal addresses show that it was kept and not
    // built again.
    EXPECT_EQ(light->GetCorona(), &corona);

    PropertyBag dark = Lamp("Point");
    dark.Add("CoronaRadius", "0");
    LightEffect* plain = Make(PropertyBag());
    Run(*plain, 2, 0.02f);
    EXPECT_EQ(plain->GetCorona(), nullptr);
}

TEST_F(LightEffectTest, TheCoronaFadesInOverAnEighthOfASecondAndOutBehindAWall)
{
    LightEffect* light = Make(Lamp("Point"), Vec3(0, 0, 5));
    // A frame without time makes the corona and runs its first line of sight test, while its alpha
    // stays at 0.
    Run(*light, 1, 0.0f);
    Corona* corona = light->GetCorona();
    ASSERT_NE(corona, nullptr);
    EXPECT_TRUE(corona->visible);
    EXPECT_EQ(lamps.tests, 1);
    // 0.125 s of frames: 0.25, 0.5, 0.75, 1.
    std::vector<float> alphas;
    for (int i = 0; i < 5; ++i) {
        // Each frame adds 0.03125 / 0.125 = 0.25. These numbers are exact in binary, so the list
        // can be compared for equality, and the fifth value shows the stop at 1.
        Run(*light, 1, 0.03125f);
        alphas.push_back(corona->alpha);
    }
    EXPECT_EQ(alphas, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
    // A wall comes between: the eye stands still, so nothing is tested and the corona stays.
    lamps.wall = true;
    // A full second goes by, far longer than the time between two tests, so only the resting eye
    // can be what holds the test back.
    Run(*light, 20, 0.05f);
    EXPECT_EQ(lamps.tests, 1);
    EXPECT_EQ(corona->alpha, 1.0f);
    // The eye moves by more than one unit: tested at once, then fading out.
    lamps.eye = Vec3(1.5f, 0.0f, -10.0f);
    Run(*light, 1, 0.05f);
    EXPECT_EQ(lamps.tests, 2);
    EXPECT_FALSE(corona->visible);
    // One frame of 0.05 s takes off 0.05 / 0.125 = 0.4, starting in the same frame as the test
    // that found the wall.
    EXPECT_FLOAT_EQ(corona->alpha, 0.6f);
    // 0.6 falls to 0.2 and then stops at 0 instead of going below it.
    Run(*light, 3, 0.05f);
    EXPECT_EQ(corona->alpha, 0.0f);
}

TEST_F(LightEffectTest, TheLineOfSightIsTestedAtMostTenTimesASecond)
{
    LightEffect* light = Make(Lamp("Point"), Vec3(0, 0, 5));
    Run(*light, 1, 0.0f);
    ASSERT_EQ(lamps.tests, 1);
    for (int i = 0; i < 100; ++i) {
        // Two units in each frame is always enough movement, so the time between tests is the only
        // limit. The 100 frames of 0.01 s make one second and about ten tests.
        lamps.eye = lamps.eye + Vec3(2.0f, 0.0f, 0.0f);
        Run(*light, 1, 0.01f);
    }
    // One second of a moving eye.
    EXPECT_GE(lamps.tests, 10);
    EXPECT_LE(lamps.tests, 11);
    // Moving less than one unit between tests: no test.
    const int before = lamps.tests;
    // The eye goes only 0.5 units in all, over 2.5 seconds. A test may still come from movement
    // left over from the loop above, hence the allowance of 2.
    for (int i = 0; i < 50; ++i) {
        lamps.eye = lamps.eye + Vec3(0.01f, 0.0f, 0.0f);
        Run(*light, 1, 0.05f);
    }
    EXPECT_LE(lamps.tests, before + 2);
}

TEST_F(LightEffectTest, TheExemptObjectIsPassedOnOnlyWhenItIsASceneObject)
{
    // A plain control is not of the kind Object, so the light passes on an empty handle in its
    // place.
    auto* model = static_cast<TestControl*>(ObjectTable::Get().CreateObject(TestControl::Register()));
    LightEffect* light = Make(Lamp("Point"), Vec3(0, 0, 5));
    light->coronaExempt = ObjectHandle(model);
    Run(*light, 1, 0.0f);
    EXPECT_EQ(lamps.lastExempt, ObjectHandle());

    // Now the same control also says it is of the kind Object, and its handle is passed on.
    model->extraKinds = {ClassIds::Object};
    // A new light is used because its first frame is sure to test; with the eye at rest the first
    // light would not ask again.
    LightEffect* other = Make(Lamp("Point"), Vec3(0, 0, 5));
    other->coronaExempt = ObjectHandle(model);
    Run(*other, 1, 0.0f);
    EXPECT_EQ(lamps.lastExempt, ObjectHandle(model));
}

TEST_F(LightEffectTest, DistanceAndAngleFadeTheDrawnCorona)
{
    Corona corona("data\\ui\\corona.bmp", Vec3(0, 0, 0), Vec3(0, 0, -1), 0.0f, 0.0f, 20.0f, 600.0f, Vec3(1, 1, 1),
                  ObjectHandle());
    // No light simulates this corona, so its alpha, which starts at 0, is set by hand.
    corona.alpha = 1.0f;
    // Draws from the given eye and returns the alpha of the queued item, or -1 if nothing was
    // queued. The list is emptied each time, so item 0 is from this call.
    auto queued = [&](const Vec3& eye) -> float {
        ViewMatrix camera;
        camera.LookAt(eye, Vec3(0, 0, 0), Vec3(0, 1, 0));
        DrawContext context(camera, Matrix::Identity(), ScreenRect{0, 0, 640, 480});
        RenderList::Get().Clear();
        corona.Draw(context);
        if (RenderList::Get().items.GetCount() == 0)
            return -1.0f;
        return static_cast<CoronaRenderItem*>(RenderList::Get().items[0])->alpha;
    };
    EXPECT_EQ(queued(Vec3(0, 0, -600)), -1.0f);      // at maxDistance: not drawn
    EXPECT_FLOAT_EQ(queued(Vec3(0, 0, -300)), 1.0f); // at fadeStart: full
    // The fade is linear from 300 to 600: (600 - 450) / 300 = 0.5.
    EXPECT_NEAR(queued(Vec3(0, 0, -450)), 0.5f, 1e-5f);
    // The switch also works on a corona that already exists, close by and at full alpha.
    lamps.coronas = false;
    EXPECT_EQ(queued(Vec3(0, 0, -10)), -1.0f);
    lamps.coronas = true;
    // A corona that has faded out queues nothing.
    corona.alpha = 0.0f;
    EXPECT_EQ(queued(Vec3(0, 0, -10)), -1.0f);

    // Without a distance limit there is no distance fade, so only the angle can change the alpha.
    Corona spot("data\\ui\\corona.bmp", Vec3(0, 0, 0), Vec3(0, 0, -1), 10.0f * kDegree, 20.0f * kDegree, 20.0f,
                Corona::kUnlimited, Vec3(1, 1, 1), ObjectHandle());
    EXPECT_EQ(spot.fadeStart, Corona::kUnlimited);
    spot.alpha = 1.0f;
    auto spotAlpha = [&](float degrees) -> float {
        const float a = degrees * kDegree;
        ViewMatrix camera;
        // The eye moves on a circle of radius 100, the given number of degrees away from the
        // direction the corona faces.
        const Vec3 eye(100.0f * std::sin(a), 0.0f, -100.0f * std::cos(a));
        camera.LookAt(eye, Vec3(0, 0, 0), Vec3(0, 1, 0));
        DrawContext context(camera, Matrix::Identity(), ScreenRect{0, 0, 640, 480});
        RenderList::Get().Clear();
        spot.Draw(context);
        return RenderList::Get().items.GetCount() ? static_cast<CoronaRenderItem*>(RenderList::Get().items[0])->alpha
                                                  : 0.0f;
    };
    EXPECT_NEAR(spotAlpha(5.0f), 1.0f, 1e-5f);
    // Halfway between 10 and 20 degrees leaves 1 - 0.5² = 0.75. The cosine that LightAt multiplies
    // in is not used here.
    EXPECT_NEAR(spotAlpha(15.0f), 0.75f, 1e-3f);
    EXPECT_EQ(spotAlpha(25.0f), 0.0f);
}

TEST_F(LightEffectTest, ACoronaRendersItsSpriteInTheCoronaModeWithAlphaInEveryChannel)
{
    Corona corona("data\\ui\\missing_corona.bmp", Vec3(0, 0, 5), Vec3(0, 0, -1), 0.0f, 0.0f, 12.0f, Corona::kUnlimited,
                  Vec3(1.0f, 0.5f, 0.0f), ObjectHandle());
    // A missing picture is logged once, and the corona still gets a texture to draw with.
    EXPECT_NE(corona.texture, nullptr);
    EXPECT_EQ(LogCount("missing_corona.bmp not found"), 1);
    ViewMatrix camera;
    camera.LookAt(Vec3(0, 0, -5), Vec3(0, 0, 5), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, 640.0f / 480.0f, 1.0f, 100.0f);
    DrawContext context(camera, projection, ScreenRect{0, 0, 640, 480});
    device->ClearCalls();
    // Render takes the alpha as an argument, so the corona's own alpha does not matter here.
    corona.Render(context, 0.5f);
    const std::vector<DeviceCall> fans = device->CallsNamed("DrawFanScreen");
    ASSERT_EQ(fans.size(), 1u);
    ASSERT_EQ(fans[0].screenVertices.size(), 4u);
    // Alpha scales the colour channels too: 0.5 x 255 gives 7F for alpha and red, green is 0.5 x
    // 0.5 x 255 = 63.75, cut to 3F, and blue stays 0.
    EXPECT_EQ(fans[0].screenVertices[0].color, 0x7F7F3F00u);
    // The radius is in pixels: 12 gives a sprite 24 wide although the corona is ten units away, so
    // distance does not shrink it.
    EXPECT_NEAR(fans[0].screenVertices[1].x - fans[0].screenVertices[0].x, 24.0f, 1e-3f);
}

} // namespace
