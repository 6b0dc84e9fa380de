// Animation controllers and the player: sampling, looping, ends, fades and
// clips that do not fit the model.

#include "engine/model/AnimationPlayer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/math/MathUtil.h"
#include "tests/engine/ModelFixture.h"

namespace {

// Samples key-framed tracks into node matrices and blends two clips, with the time set by hand
// through FrameClock so that each pose can be worked out on paper. The fixture starts the clock at
// 10 s and builds a model with the nodes Body, Tail and Head; Clip makes straight, evenly timed
// movements for them. A controller ties one clip to the model and samples it, and the player holds
// up to two controllers, current and next, and writes their pose to the nodes. Tests set the clock
// first and then call Update, because the pose follows the running time.
Quaternion AboutY(float angle)
{
    return Quaternion{0, std::sin(angle / 2), 0, std::cos(angle / 2)};
}

AnimationKey Key(float time, const Vec3& translation, const Quaternion& rotation = Quaternion{})
{
    AnimationKey key;
    key.time = time;
    key.translation = translation;
    key.rotation = rotation;
    return key;
}

void ExpectNear(const Vec3& a, const Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

void ExpectNear(const Matrix& a, const Matrix& b)
{
    EXPECT_TRUE(a.NearlyEqual(b, 1e-4f));
}

class AnimationPlayerTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        model = std::make_unique<Model>("animal");
        model->MakeEmpty();
        for (const char* name : {"Body", "Tail", "Head"})
            model->root->AddChild(new ModelNode(name, model.get()));
        // Starting at 10 instead of 0 makes the tests notice a clip time taken from the clock
        // without subtracting the start.
        FrameClock::SetRunningTime(10.0f);
    }
    void TearDown() override
    {
        // Players and controllers are locals of the tests and are gone by now, so nothing still
        // refers to the clips and the model when they are freed here.
        clips.clear();
        model.reset();
        ModelFixture::TearDown();
    }

    // A clip of that length driving the named nodes; each track moves its
    // node from x = 0 at 0 s to x = 10 at the length, turning it by a quarter
    // turn about y.
    AnimationClip& Clip(const std::string& name, float length, const std::vector<std::string>& nodes, float offset = 0)
    {
        // The clips are held by pointer because tests keep references to several of them: growing
        // the vector moves the pointers, not the clips.
        clips.push_back(std::make_unique<AnimationClip>(name));
        AnimationClip& clip = *clips.back();
        clip.length = length;
        clip.lastUse = 1;
        for (const std::string& node : nodes) {
            AnimationTrack track;
            track.name = node;
            // The offset shifts both keys alike, so two clips with the same movement can be told
            // apart by x during a fade.
            track.keys = {Key(0, Vec3(offset, 0, 0)), Key(length, Vec3(offset + 10, 0, 0), AboutY(kHalfPi))};
            clip.tracks.push_back(track);
        }
        return clip;
    }

    Vec3 Position(const char* node) const
    {
        // The translation sits in the fourth row of the matrix.
        const Matrix& m = model->FindNode(node)->matrix;
        return Vec3(m._41, m._42, m._43);
    }

    std::unique_ptr<Model> model;
    std::vector<std::unique_ptr<AnimationClip>> clips;
};

// ---- Sampling ----

TEST_F(AnimationPlayerTest, KeysInterpolateAlongTheShorterArcAndHoldOutsideTheirTimes)
{
    AnimationClip& clip = Clip("c", 1.0f, {"body"});
    // The second rotation written the long way round: the same rotation.
    const Quaternion turn = AboutY(kHalfPi);
    // The product of this rotation with the first key's is -cos(45 degrees), about -0.71.
    // Interpolating without first turning the sign would take the long way round.
    clip.tracks[0].keys[1].rotation = Quaternion{-turn.x, -turn.y, -turn.z, -turn.w};
    AnimationController controller(*model, clip, false);
    ASSERT_EQ(controller.states.size(), 1u);
    EXPECT_EQ(controller.states[0].node, model->FindNode("BODY"));

    struct Case
    {
        float t;
        float x;
        float angle;
    };
    // The angle must grow evenly with time. At 0.25 s it is 22.5 degrees, while a normalised
    // linear blend of the two quaternions would give about 21.6, well outside the tolerance. Times
    // before the first key and after the last take that key's values.
    const Case cases[] = {
        {0.25f, 2.5f, kHalfPi / 4}, {0.0f, 0.0f, 0.0f},     {0.999f, 9.99f, kHalfPi * 0.999f},
        {1.0f, 10.0f, kHalfPi},     {7.0f, 10.0f, kHalfPi}, {-1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Sampling takes the clip time directly and does not touch the clock, which is how -1 and
        // 7 s can be tried on a clip of 1 s.
        controller.SampleTrack(0, c.t);
        const TrackState& s = controller.states[0];
        ExpectNear(s.translation, Vec3(c.x, 0, 0));
        // A quarter of the way along the shorter arc turns by a quarter of
        // the angle, whichever sign the key was stored with.
        const Matrix turned = MatrixFromQuaternion(s.rotation);
        Matrix expected;
        expected.RotateY(c.angle);
        ExpectNear(turned, expected);
    }
}

TEST_F(AnimationPlayerTest, TracksWithoutKeysLeaveTheirPose)
{
    AnimationClip& clip = Clip("c", 1.0f, {"body"});
    clip.tracks[0].keys.clear();
    AnimationController controller(*model, clip, true);
    ASSERT_EQ(controller.states.size(), 1u);
    // A track without keys still gets its state, so the pose set here has to survive the sampling.
    controller.states[0].translation = Vec3(1, 2, 3);
    controller.SampleTrack(0, 0.5f);
    EXPECT_EQ(controller.states[0].translation, Vec3(1, 2, 3));
}

TEST_F(AnimationPlayerTest, LoopingClipsWrapAndNeverEnd)
{
    AnimationClip& clip = Clip("c", 2.0f, {"body"});
    AnimationController controller(*model, clip, true);
    FrameClock::SetRunningTime(15.5f);
    EXPECT_TRUE(controller.Update());
    // 5.5 s after the start is 1.5 s into the clip.
    ExpectNear(controller.states[0].translation, Vec3(7.5f, 0, 0));
    // A looping clip has no end to count down to, so a fixed large number stands for the time
    // left.
    EXPECT_EQ(controller.GetTimeLeft(), 9999999.0f);
}

TEST_F(AnimationPlayerTest, AClipThatEndedKeepsItsLastPoseAndIsDropped)
{
    AnimationClip& clip = Clip("c", 3.0f, {"body"});
    AnimationPlayer player(*model);
    player.Play(clip, false, 0.0f);
    EXPECT_EQ(player.current->states.size(), 1u);
    // The first pose is applied at once.
    ExpectNear(Position("body"), Vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(player.GetTimeLeft(), 3.0f);

    FrameClock::SetRunningTime(14.0f);
    // The clock is 4 s past the start of a 3 s clip. The controller reports the end but has still
    // sampled the last key, and the player then drops it without resetting the node, which stays
    // at x = 10.
    EXPECT_FALSE(player.current->Update());
    EXPECT_FALSE(player.Update()) << "nothing plays any more";
    EXPECT_EQ(player.current, nullptr);
    ExpectNear(Position("body"), Vec3(10, 0, 0));
    EXPECT_EQ(player.GetTimeLeft(), 0.0f);
}

TEST_F(AnimationPlayerTest, FlippedTracksTurnTheNodeInsideOut)
{
    AnimationClip& clip = Clip("c", 1.0f, {"tail"});
    clip.tracks[0].flipped = true;
    AnimationPlayer player(*model);
    player.Play(clip, true, 0.0f);
    const Matrix& m = model->FindNode("tail")->matrix;
    // At time 0 the track's rotation is none, so the flip shows as plain -1 on the three axes; the
    // last diagonal element must stay 1.
    EXPECT_FLOAT_EQ(m._11, -1.0f);
    EXPECT_FLOAT_EQ(m._22, -1.0f);
    EXPECT_FLOAT_EQ(m._33, -1.0f);
    EXPECT_FLOAT_EQ(m._44, 1.0f);
}

// ---- Fades ----

TEST_F(AnimationPlayerTest, ANewClipFadesInOverTheBlendTime)
{
    AnimationClip& walk = Clip("walk", 4.0f, {"body", "tail"});
    AnimationClip& run = Clip("run", 4.0f, {"body", "tail"}, 100.0f);
    AnimationPlayer player(*model);
    // Nothing plays yet, so there is no pose to fade from and walk becomes current despite its
    // blend time.
    player.Play(walk, true, 0.5f);
    player.Play(run, true, 1.0f);
    ASSERT_NE(player.next, nullptr);
    EXPECT_EQ(player.blendStart, 10.0f);
    EXPECT_EQ(player.blendDuration, 1.0f);
    EXPECT_TRUE(player.IsPlaying(&walk));
    EXPECT_TRUE(player.IsPlaying(&run));

    // Both clips go on running during the fade and are weighted by the time since blendStart: 0.5
    // of 1 s gives (1.25 + 101.25) / 2 = 51.25.
    FrameClock::SetRunningTime(10.5f);
    EXPECT_TRUE(player.Update());
    // Halfway: walk at 0.5 s (x 1.25), run at 0.5 s (x 101.25).
    ExpectNear(Position("body"), Vec3(51.25f, 0, 0));

    FrameClock::SetRunningTime(11.0f);
    player.Update();
    EXPECT_EQ(player.next, nullptr) << "the fade is over";
    EXPECT_FALSE(player.IsPlaying(&walk));
    AnimationClip sameName("RUN");
    EXPECT_TRUE(player.IsPlaying(&sameName)) << "clips are told apart by name";
    EXPECT_FALSE(player.IsPlaying(nullptr));
    // Run alone, 1 s into its 4 s: 100 + 10 / 4 = 102.5.
    ExpectNear(Position("body"), Vec3(102.5f, 0, 0));
}

TEST_F(AnimationPlayerTest, PlayingDuringAFadeFadesFromThePreviousTarget)
{
    AnimationClip& a = Clip("a", 4.0f, {"body"});
    AnimationClip& b = Clip("b", 4.0f, {"body"});
    AnimationClip& c = Clip("c", 4.0f, {"body"});
    AnimationPlayer player(*model);
    player.Play(a, true, 0.0f);
    player.Play(b, true, 1.0f);
    // There is room for one fade only. Clip b moves up to current and a is dropped, although no
    // time has passed and b had not begun to show.
    player.Play(c, true, 1.0f);
    EXPECT_EQ(player.current->clip, &b);
    EXPECT_EQ(player.next->clip, &c);
    EXPECT_FALSE(player.IsPlaying(&a));
}

TEST_F(AnimationPlayerTest, ClipsOfAnotherShapeOrWithoutBlendReplaceAtOnce)
{
    AnimationClip& walk = Clip("walk", 4.0f, {"body", "tail"});
    AnimationClip& nod = Clip("nod", 4.0f, {"head"});
    AnimationClip& trot = Clip("trot", 4.0f, {"body", "tail"});
    AnimationPlayer player(*model);
    player.Play(walk, true, 0.0f);
    // Nod drives one node and walk two, so their states cannot be blended pair by pair and the
    // blend time of 1 s is ignored.
    player.Play(nod, true, 1.0f);
    EXPECT_EQ(player.next, nullptr);
    EXPECT_EQ(player.current->clip, &nod);
    player.Play(trot, true, 0.0f);
    EXPECT_EQ(player.current->clip, &trot);
    EXPECT_EQ(player.next, nullptr);
}

TEST_F(AnimationPlayerTest, AClipThatDoesNotFitTheModelIsRefusedAndWhatPlaysGoesOn)
{
    AnimationClip& walk = Clip("walk", 4.0f, {"body"});
    // The model has no node "wing". One track without a node is enough to refuse the whole clip,
    // even though "body" fits.
    AnimationClip& fly = Clip("fly", 4.0f, {"body", "wing"});
    AnimationPlayer player(*model);
    player.Play(walk, true, 0.0f);
    player.Play(fly, true, 0.5f);
    EXPECT_EQ(LogCount("Error: Animation fly is not compatible with model animal"), 1);
    EXPECT_EQ(player.current->clip, &walk);
    EXPECT_EQ(player.next, nullptr);
    EXPECT_EQ(fly.refCount, 0) << "the refused controller let go of its clip";
    // The one reference is that of the current controller, and Stop gives it back.
    EXPECT_EQ(walk.refCount, 1);

    player.Stop();
    EXPECT_EQ(player.current, nullptr);
    EXPECT_EQ(walk.refCount, 0);
    EXPECT_FALSE(player.Update());
}

TEST_F(AnimationPlayerTest, ThePlayerHoldsItsModel)
{
    {
        AnimationPlayer player(*model);
        EXPECT_EQ(model->refCount, 1);
    }
    // The count falls to 0 without the player deleting the model, which belongs to the fixture's
    // pointer.
    EXPECT_EQ(model->refCount, 0);
}

} // namespace
