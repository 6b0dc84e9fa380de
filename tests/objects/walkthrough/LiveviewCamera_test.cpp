// Camera paths: the playback along the path (passes, holds, cuts, speeds, the view's direction), the movie's frame
// count and what it leaves behind, the choice of the walkthrough's camera, and the records: saved and opened to the
// same path, values held to their ranges, damaged records that open and never play.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/SceneObjectIterator.h"
#include "app/document/Settings.h"
#include "core/base/ObjectTable.h"
#include "core/base/Program.h"
#include "support/LogCapture.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/objects/walkthrough/CameraFixture.h"

namespace {

// Steps cameras along point paths by hand and checks the positions, speeds, step counts and saved
// records that come out. A playback test makes a camera from a list of points, sets channel values
// for the points, starts playback with a fixed time step and then steps until the pass ends or the
// current span changes. Segments must exist before a test reads them, so BuildSegments or
// StartPlayback comes first. Record tests work on text: Record composes it, Open loads it in place
// of the scene, and Saved gives the scene back as text. Camera pointers from before an Open are
// not used after it; Cameras fetches the new ones.
class LiveviewCameraTest : public CameraFixture
{
protected:
    // Builds the string from the byte range, not from a C string, so a zero byte would not cut the
    // text short.
    std::string Saved()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    // Settles the scene also when opening failed, and returns the result taken before that. Tests
    // therefore look at the objects only after the scene has come to rest.
    bool Open(const std::string& text)
    {
        const bool opened =
            scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "cameras.qdt");
        Settle();
        return opened;
    }
    // Tests with several cameras identify them by name, not by their place in this list.
    std::vector<LiveviewCamera*> Cameras() { return OfClass<LiveviewCamera>(ClassIds::LiveviewCamera); }

    // A camera record with the name, the closed flag and the points, each point's channel keys ("D<point>,<channel>")
    // after it; keys after the points as given.
    static std::string Record(int index, const std::string& name, bool closed, const std::vector<Vec3>& points,
                              const std::vector<std::string>& channels = {}, int numData = 5,
                              const char* pointKey = "P", const std::string& after = "")
    {
        // NumPoints follows the points passed in, while NumData is whatever the caller claims, so
        // a record can announce more or fewer channels than it has keys for. The name goes in as
        // it is; a line break in it would split the line.
        std::string record = "[Class]=LiveviewCamera\nIndex=" + std::to_string(index) +
                             "\nMagic=" + std::to_string(index) + "\nIndex=-1\nMagic=0\nName=" + name +
                             "\nClosed=" + (closed ? "1" : "0") + "\nNumData=" + std::to_string(numData) +
                             "\nNumPoints=" + std::to_string(points.size()) + "\n";
        char line[200];
        for (size_t i = 0; i < points.size(); ++i) {
            // Six significant digits are enough for the coordinates used here: 1480 is written as
            // 1480 and 1e30 as 1e+30. A NaN goes out as text, which is how the damaged records get
            // their unreadable numbers. The last number differs from point to point.
            std::snprintf(line, sizeof(line), "%s%zu=%g,%g,%g,0.000000,%zu\n", pointKey, i,
                          static_cast<double>(points[i].x), static_cast<double>(points[i].y),
                          static_cast<double>(points[i].z), 1000 + i);
            record += line;
            // Points past the end of channels get no keys at all, which leaves their values to the
            // loader. An entry has to bring its own line ends.
            if (i < channels.size())
                record += channels[i];
        }
        return record + after;
    }

    // Steps until the pass ends (at most limit steps); the number of steps taken.
    static int StepsToPassEnd(LiveviewCamera* camera, int limit = 100000)
    {
        // The step that ends the pass is counted, and a pass that has already ended gives 0. A
        // pass that never ends returns the limit, so the caller's comparison fails instead of the
        // test hanging.
        int steps = 0;
        while (!camera->IsPassEnded() && steps < limit) {
            Step(camera);
            ++steps;
        }
        return steps;
    }

    // Comparing bytes is stricter than ==: 0.0 and -0.0 differ, and a NaN equals a copy of itself.
    // That is what a test needs to claim that nothing was touched.
    static bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }
    static bool SameBits(const Vec3& a, const Vec3& b)
    {
        return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
    }
    static bool SameState(const LiveviewCamera::PlaybackState& a, const LiveviewCamera::PlaybackState& b)
    {
        // Compares field by field, because padding between the fields could differ. A field added
        // to PlaybackState has to be added here too, or a change in it goes unnoticed.
        return a.current == b.current && SameBits(a.segmentStart, b.segmentStart) && SameBits(a.speed, b.speed) &&
               SameBits(a.distance, b.distance) && a.eyeSegment == b.eyeSegment &&
               SameBits(a.eyeSegmentStart, b.eyeSegmentStart) && a.targetSegment == b.targetSegment &&
               SameBits(a.targetSegmentStart, b.targetSegmentStart) && a.passEnded == b.passEnded;
    }
};

// A straight line of points 480 apart along +z, from (1000, _, 1000).
std::vector<Vec3> Line(int count, float spacing = 480.0f)
{
    // Line(3) gives z = 1000, 1480 and 1960. The height of 0 does not stay: the camera puts a
    // point at its Elevation, which the tests read back as 72.
    std::vector<Vec3> points;
    for (int i = 0; i < count; ++i)
        points.push_back({1000.0f, 0.0f, 1000.0f + spacing * static_cast<float>(i)});
    return points;
}

} // namespace

TEST_F(LiveviewCameraTest, AnOpenTwoPointPathPlaysFromTheFirstToTheSecondPointAndStartsOver)
{
    LiveviewCamera* camera = MakeCamera(Line(2));
    StartPlayback(camera, 0.04f);
    ASSERT_EQ(camera->GetSegments().size(), 1u);
    float furthest = 0.0f;
    int steps = 0;
    // The step limit keeps a pass that never ends from hanging the test; the assertion after the
    // loop then reports it.
    while (!camera->IsPassEnded() && steps < 10000) {
        Step(camera);
        ++steps;
        // The step that ends the pass has already put the eye back at the start, so its position
        // says nothing about how far the pass got.
        if (!camera->IsPassEnded())
            furthest = std::max(furthest, camera->GetEye().z);
        EXPECT_NEAR(camera->GetEye().y, 72.0f, 1e-3f) << "the eye at its Elevation";
    }
    ASSERT_TRUE(camera->IsPassEnded());
    // At full speed a step covers 52.8 * 0.04 = 2.112 units, so the last position before the end
    // lies about that close to 1480, well past 1470.
    EXPECT_GT(furthest, 1470.0f) << "it reached the second point";
    EXPECT_LE(furthest, 1480.0f);
    // The pass ended at the start again, and the camera plays on from there.
    EXPECT_EQ(camera->GetPlaybackState().current, 0);
    EXPECT_FLOAT_EQ(camera->GetEye().z, 1000.0f);
    // Twenty steps cover at most 20 * 2.112, about 42 units, so the eye stays below 1100 whether
    // or not the camera starts from rest again.
    for (int i = 0; i < 20; ++i)
        Step(camera);
    EXPECT_GT(camera->GetEye().z, 1000.0f);
    EXPECT_LT(camera->GetEye().z, 1100.0f);
}

TEST_F(LiveviewCameraTest, TheFrameCountIsTheStepsOfOnePassPlusOneAndLeavesEverythingAsItWas)
{
    LiveviewCamera* camera = MakeCamera(Line(2));
    // The length is read from the first segment, and an unprepared camera has none.
    camera->BuildSegments();
    const float length = camera->GetSegments()[0].eyeLength;
    EXPECT_NEAR(length, 480.0f, 0.01f);
    const int32_t frames = camera->CountMovieFrames(0.04f);

    // The kinematics on their own: from rest, 48 units/s² up to 52.8 units/s, until the span is covered.
    float speed = 0.0f, distance = 0.0f;
    int expected = 0;
    // The speed grows by 1.92 a step and meets its limit in the 28th. The first 27 steps cover
    // about 29 units and the other 451 take 214 steps of 2.112, so expected is 241 and the count
    // 242.
    while (distance < length) {
        speed = std::min(speed + 48.0f * 0.04f, 52.8f);
        distance += speed * 0.04f;
        ++expected;
    }
    EXPECT_EQ(frames, expected + 1);
    // And as many steps of the playback itself.
    StartPlayback(camera, 0.04f);
    // Ties the count to real playback, so the two can't drift apart even if the kinematics above
    // are changed along with the code.
    EXPECT_EQ(StepsToPassEnd(camera) + 1, frames);

    // From the middle of a playback on another clock, counting changes no bit of the state, the clock or the step.
    StartPlayback(camera, 0.016f);
    // A time of 7.3 and a step of 0.016 differ from the 0.04 the count runs with, so a clock or
    // step that is not put back shows in the comparisons below.
    FrameClock::SetRunningTime(7.3f);
    for (int i = 0; i < 37; ++i)
        Step(camera);
    // A copy, not a reference: it has to keep the state from before the count.
    const LiveviewCamera::PlaybackState before = camera->GetPlaybackState();
    const Vec3 eye = camera->GetEye();
    const Vec3 target = camera->GetTarget();
    const float time = FrameClock::GetRunningTime();
    const float step = FrameClock::GetTimeStep();
    // More than one frame shows that the count really played a pass; a count that did nothing
    // would pass the comparisons below without proving anything.
    EXPECT_GT(camera->CountMovieFrames(0.04f), 1);
    EXPECT_TRUE(SameState(camera->GetPlaybackState(), before));
    EXPECT_TRUE(SameBits(camera->GetEye(), eye));
    EXPECT_TRUE(SameBits(camera->GetTarget(), target));
    EXPECT_TRUE(SameBits(FrameClock::GetRunningTime(), time));
    EXPECT_TRUE(SameBits(FrameClock::GetTimeStep(), step));
}

TEST_F(LiveviewCameraTest, SegmentsAreOneFewerThanThePointsOfAnOpenPathAndAsManyOfAClosedOne)
{
    // The sides measure 480, 466.5 and 466.5, so the bound of 400 used below holds for the closing
    // span as well.
    const std::vector<Vec3> triangle{{1000, 0, 1000}, {1480, 0, 1000}, {1240, 0, 1400}};
    LiveviewCamera* open = MakeCamera(triangle, false);
    LiveviewCamera* closed = MakeCamera(triangle, true);
    open->BuildSegments();
    closed->BuildSegments();
    EXPECT_EQ(open->GetSegments().size(), 2u);
    ASSERT_EQ(closed->GetSegments().size(), 3u);
    for (const LiveviewCamera::Segment& segment : closed->GetSegments()) {
        EXPECT_EQ(segment.eye.Size(), LiveviewCamera::kSamplesPerSegment);
        EXPECT_EQ(segment.target.Size(), LiveviewCamera::kSamplesPerSegment);
        EXPECT_GE(segment.eyeLength, 400.0f);
    }
    // The closing span runs from the last point back to the first, and the pass ends there.
    const LiveviewCamera::Segment& closing = closed->GetSegments()[2];
    // The first and last samples of a span sit on its end points, so neighbouring spans meet
    // without a gap.
    EXPECT_NEAR(closing.eye[0].x, 1240.0f, 1e-3f);
    EXPECT_NEAR(closing.eye[LiveviewCamera::kSamplesPerSegment - 1].x, 1000.0f, 1e-3f);
    const int32_t frames = closed->CountMovieFrames(0.04f);
    StartPlayback(closed, 0.04f);
    int visited = 0;
    int last = 0;
    while (!closed->IsPassEnded() && visited < 100000) {
        Step(closed);
        ++visited;
        // When the pass ends the current span goes back to 0, so the highest index is taken only
        // from steps before that.
        if (!closed->IsPassEnded())
            last = std::max(last, closed->GetPlaybackState().current);
    }
    EXPECT_EQ(last, 2) << "every span played before the pass ended";
    EXPECT_EQ(closed->GetPlaybackState().current, 0);
    EXPECT_EQ(frames, visited + 1);
}

TEST_F(LiveviewCameraTest, AHoldOfTwoSecondsStillsTheViewAndTheSpanBeforeItSlowsDown)
{
    LiveviewCamera* camera = MakeCamera(Line(3));
    SetChannel(camera, LiveviewCamera::kChannelHoldTime, {0.0f, 2.0f, 0.0f});
    StartPlayback(camera, 0.04f);
    float slowest = 1e9f;
    float cruising = 0.0f;
    while (camera->GetPlaybackState().current == 0) {
        // Read before the step, because the step that arrives at the held point changes the state.
        // What remains is the last speed on the span itself.
        const float before = camera->GetPlaybackState().speed;
        Step(camera);
        if (camera->GetPlaybackState().current != 0) {
            slowest = before;
            break;
        }
        // From 0.4 to 0.6 of the span is 192 to 288 units. Speeding up from rest takes about 29
        // units and slowing down starts in the last tenth, so the speed between them is the full
        // one.
        const float progress = camera->GetPlaybackState().distance / camera->GetSegments()[0].eyeLength;
        if (progress > 0.4f && progress < 0.6f)
            cruising = camera->GetPlaybackState().speed;
    }
    EXPECT_FLOAT_EQ(cruising, 52.8f);
    EXPECT_LT(slowest, 52.8f * 0.6f) << "the last tenth of the span before a hold is slower";
    EXPECT_GT(slowest, 0.0f);
    // Still at the second point for two seconds (50 frames, counting the one that arrived).
    const Vec3 held = camera->GetEye();
    EXPECT_NEAR(held.z, 1480.0f, 1e-3f);
    // Starts at 1 for the step that arrived. Two seconds at 0.04 are 50 steps, and the bounds
    // leave one step either way for rounding in the summed clock.
    int still = 1;
    while (still < 200) {
        Step(camera);
        if (!(camera->GetEye() == held))
            break;
        ++still;
    }
    EXPECT_GE(still, 49);
    EXPECT_LE(still, 51);
    EXPECT_GT(camera->GetEye().z, 1480.0f) << "then it moves on";
}

TEST_F(LiveviewCameraTest, SpeedFortyWithAHoldWaitsThenCutsToTheNextPoint)
{
    LiveviewCamera* camera = MakeCamera(Line(3));
    SetChannel(camera, LiveviewCamera::kChannelHoldTime, {1.0f, 0.0f, 0.0f});
    // The speed of the first point governs the span that leaves it. At 40 the span is not
    // travelled at all, while the points at 4.4 move normally.
    SetChannel(camera, LiveviewCamera::kChannelSpeed, {40.0f, 4.4f, 4.4f});
    StartPlayback(camera, 0.04f);
    int steps = 0;
    while (camera->GetPlaybackState().current == 0 && steps < 1000) {
        Step(camera);
        ++steps;
        if (camera->GetPlaybackState().current == 0)
            EXPECT_FLOAT_EQ(camera->GetEye().z, 1000.0f) << "never along the span";
    }
    // The hold counts from the first step's clock: the cut comes with the first step a second after it.
    EXPECT_NEAR(static_cast<float>(steps) * 0.04f, 1.04f, 0.05f);
    EXPECT_EQ(camera->GetPlaybackState().current, 1);
    EXPECT_FLOAT_EQ(camera->GetEye().z, 1480.0f);
    // The cut starts the next span at its very beginning, with no distance carried over.
    EXPECT_EQ(camera->GetPlaybackState().distance, 0.0f);
}

TEST_F(LiveviewCameraTest, FromRestTheSpeedReachesItsCameraSpeedAtFortyEightUnitsASecondSquared)
{
    // With 3000 units the pass can't end during the twelve steps, which cover less than 64 units
    // even at full speed.
    LiveviewCamera* camera = MakeCamera(Line(2, 3000.0f));
    StartPlayback(camera, 0.1f);
    // A step adds 48 * 0.1 = 4.8, so ten give 48.0 and the eleventh 52.8, which is 4.4 feet of 12
    // units. The twelfth would give 57.6 without the limit.
    for (int i = 0; i < 10; ++i)
        Step(camera);
    EXPECT_NEAR(camera->GetPlaybackState().speed, 48.0f, 1e-3f);
    Step(camera);
    EXPECT_NEAR(camera->GetPlaybackState().speed, 52.8f, 1e-3f) << "4.4 feet a second after 1.1 s";
    Step(camera);
    EXPECT_NEAR(camera->GetPlaybackState().speed, 52.8f, 1e-3f) << "and no faster";
}

TEST_F(LiveviewCameraTest, DirectionZeroLooksAlongZAndNinetyAlongXAndAPositiveAngleLooksDown)
{
    struct Case
    {
        float direction, angle;
        Vec3 look;
    };
    // The view's target lies 10 units from the eye. Tilted by 30 degrees that makes 5 down and
    // 8.66 forward.
    const float down = 10.0f * std::sin(30.0f * 0.017453292f);
    const float along = 10.0f * std::cos(30.0f * 0.017453292f);
    for (const Case& c : {Case{0, 0, {0, 0, 10}}, Case{90, 0, {10, 0, 0}}, Case{180, 0, {0, 0, -10}},
                          Case{-90, 0, {-10, 0, 0}}, Case{0, 30, {0, -down, along}}}) {
        LiveviewCamera* camera = MakeCamera(Line(2), false, "Path", false);
        // Both points get the same value, so nothing changes along the span and its first sample
        // shows the angles unmixed.
        SetChannel(camera, LiveviewCamera::kChannelDirection, {c.direction, c.direction});
        SetChannel(camera, LiveviewCamera::kChannelAngle, {c.angle, c.angle});
        camera->BuildSegments();
        ASSERT_EQ(camera->GetSegments().size(), 1u);
        const Vec3 look = camera->GetSegments()[0].target[0] - camera->GetSegments()[0].eye[0];
        EXPECT_NEAR(look.x, c.look.x, 1e-3f) << c.direction << " " << c.angle;
        EXPECT_NEAR(look.y, c.look.y, 1e-3f) << c.direction << " " << c.angle;
        EXPECT_NEAR(look.z, c.look.z, 1e-3f) << c.direction << " " << c.angle;
        // The panel's view of the point: the same angles in radians.
        Vec3 position;
        float yaw = 0.0f, pitch = 0.0f;
        ASSERT_TRUE(camera->GetPointView(1, position, yaw, pitch));
        EXPECT_NEAR(yaw, c.direction * 0.017453292f, 1e-6f);
        EXPECT_NEAR(pitch, c.angle * 0.017453292f, 1e-6f);
        EXPECT_NEAR(position.z, 1480.0f, 1e-3f);
        // Every case makes its own camera and deletes it here, so no case sees the one before.
        ObjectTable::Get().DeleteObject(camera);
    }
}

TEST_F(LiveviewCameraTest, TheWalkthroughPlaysTheCameraAtTheIndexInSceneOrderAndAnIndexPastThemTurnsPlaybackOff)
{
    MakeCamera(Line(2), false, "A");
    MakeCamera(Line(3), false, "B");
    // The scene's order, as the walkthrough settings list the cameras.
    std::vector<LiveviewCamera*> order;
    // The index counts in this walk's order, which need not be the order the cameras were made in,
    // so the expected cameras are taken from the walk.
    SceneObjectIterator walk;
    while (Object* object = walk.NextLiveviewCamera())
        order.push_back(static_cast<LiveviewCamera*>(object));
    ASSERT_EQ(order.size(), 2u);
    LiveviewCamera* first = order[0];
    LiveviewCamera* second = order[1];
    struct Case
    {
        int32_t index;
        bool enabled;
        LiveviewCamera* active;
    };
    for (const Case& c : {Case{1, true, second}, Case{0, true, first}, Case{2, false, nullptr},
                          Case{-5, false, nullptr}, Case{1000000000, false, nullptr}}) {
        // Set again for every case, because an index outside the list leaves the setting off.
        settings->lvCameraEnabled = true;
        settings->lvCameraIndex = c.index;
        ASSERT_TRUE(scene->StartLiveview()) << c.index;
        EXPECT_EQ(settings->lvCameraEnabled, c.enabled) << c.index;
        for (LiveviewCamera* camera : {first, second}) {
            EXPECT_EQ(camera->IsActive(), camera == c.active) << c.index;
            EXPECT_EQ(camera->GetSegments().empty(), camera != c.active) << "only the active path is prepared";
        }
        // Stopping releases the segments of the camera that played, so the next case starts with
        // both cameras unprepared.
        scene->StopLiveview();
        EXPECT_TRUE(first->GetSegments().empty());
        EXPECT_TRUE(second->GetSegments().empty());
    }
}

TEST_F(LiveviewCameraTest, APathSavesItsNameAndOutlineAndOpensToTheSamePath)
{
    LiveviewCamera* camera = MakeCamera(Line(3), true, "Front view\nby the pond");
    SetChannel(camera, LiveviewCamera::kChannelHoldTime, {0.0f, 2.5f, 0.0f});
    SetChannel(camera, LiveviewCamera::kChannelDirection, {0.0f, 90.0f, 270.0f});
    camera->OnShapeChanged();
    const std::string first = Saved();
    const size_t at = first.find("[Class]=LiveviewCamera\n");
    ASSERT_NE(at, std::string::npos);
    // The line break in the name is saved as a backspace character, which keeps Name on one line
    // of the record. Opening turns it back into a line break.
    EXPECT_NE(first.find("Name=Front view\bby the pond\nClosed=1\nNumData=5\nNumPoints=3\nP0=", at), std::string::npos)
        << first.substr(at, 400);
    ASSERT_TRUE(Open(first));
    ASSERT_EQ(Cameras().size(), 1u);
    LiveviewCamera* opened = Cameras()[0];
    EXPECT_EQ(opened->GetName(), "Front view\nby the pond");
    EXPECT_TRUE(opened->GetShape()->IsClosed());
    EXPECT_FLOAT_EQ(opened->GetPointValue(1, LiveviewCamera::kChannelHoldTime), 2.5f);
    // A direction of 270 lies inside the range of -360 to 360 and is kept as it is, not turned
    // into -90.
    EXPECT_FLOAT_EQ(opened->GetPointValue(2, LiveviewCamera::kChannelDirection), 270.0f);
    EXPECT_NEAR(opened->GetShape()->GetPoint(1).y, 72.0f, 1e-3f);
    // Saved again: the same record.
    const auto record = [](const std::string& file) {
        const size_t name = file.find("Name=");
        return file.substr(name, file.find("[Class]=", name) - name);
    };
    EXPECT_EQ(record(Saved()), record(first));
    // The landscape without the class defaults: the seed of the landscape fuzz target.
    std::string seed = first;
    const size_t defaults = seed.find("[DefaultProps]");
    const size_t view = seed.find("[ViewSettings");
    // Also fails when the defaults section is missing, since npos is larger than any position
    // found.
    ASSERT_LT(defaults, view);
    seed.erase(defaults, view - defaults);
    ExpectFuzzSeed("scene_open", "cameras.qdt", seed);
}

TEST_F(LiveviewCameraTest, OlderPointKeysAndStoredValuesAreReadAndHeldToTheRanges)
{
    // "BP" point keys, a stored range that is not the class's, values beyond the ranges, a missing channel.
    const std::vector<std::string> channels = {"D0,0=720\nD0,1=100\nD0,2=0\nD0,3=1e30\nD0,4=nan\n",
                                               "D1,0=-720\nD1,1=-90\nD1,2=1e30\nD1,3=-4\nD1,4=400\n"};
    // The first record tries wild values under the BP keys; the second declares a single channel
    // and gives just that one.
    ASSERT_TRUE(Open("FileVersion=202\n[SceneObjects]=0\n" +
                     Record(1, "Old", false, Line(2), channels, 5, "BP", "DataInfo0=-1,1,0\n") +
                     Record(2, "Fewer", false, Line(2), {"D0,0=45\n", "D1,0=45\n"}, 1)));
    ASSERT_EQ(Cameras().size(), 2u);
    // Told apart by name, so the test does not depend on the order in which the records are
    // loaded.
    LiveviewCamera* old = Cameras()[0]->GetName() == "Old" ? Cameras()[0] : Cameras()[1];
    LiveviewCamera* fewer = old == Cameras()[0] ? Cameras()[1] : Cameras()[0];
    EXPECT_EQ(old->GetShape()->GetNumPoints(), 2);
    struct Expect
    {
        int channel, point;
        float value;
    };
    // Values too large or too small stop at the nearer end: 720 becomes 360 and -90 becomes -45.
    // The NaN in channel 4 becomes 1, the low end, and not the 4.4 that a missing value gets.
    for (const Expect& e : {Expect{0, 0, 360}, Expect{0, 1, -360}, Expect{1, 0, 89}, Expect{1, 1, -45}, Expect{2, 0, 1},
                            Expect{2, 1, 2400}, Expect{3, 0, 99}, Expect{3, 1, 0}, Expect{4, 0, 1}, Expect{4, 1, 40}})
        EXPECT_FLOAT_EQ(old->GetPointValue(e.point, e.channel), e.value) << e.channel << "," << e.point;
    EXPECT_FLOAT_EQ(old->GetShape()->GetChannel(0).min, -360.0f) << "the class's range, not the stored one";
    // A record of fewer channels gets the missing ones at their first values.
    EXPECT_EQ(fewer->GetShape()->GetChannelCount(), LiveviewCamera::kChannelCount);
    EXPECT_FLOAT_EQ(fewer->GetPointValue(1, LiveviewCamera::kChannelDirection), 45.0f);
    EXPECT_FLOAT_EQ(fewer->GetPointValue(1, LiveviewCamera::kChannelElevation), 72.0f);
    EXPECT_FLOAT_EQ(fewer->GetPointValue(1, LiveviewCamera::kChannelSpeed), 4.4f);
    EXPECT_NEAR(fewer->GetShape()->GetPoint(0).y, 72.0f, 1e-3f);
}

TEST_F(LiveviewCameraTest, DamagedRecordsOpenAndNeitherPlayNorCountMoreThanOneFrame)
{
    const float nan = std::nanf("");
    const std::string file =
        "FileVersion=202\n[SceneObjects]=0\n" +
        // One point; no point at all; points that are no number or 1e30 away (one usable point is left).
        Record(1, "One", false, {{1000, 0, 1000}}) + Record(2, "None", false, {}) +
        Record(3, "Far", false, {{nan, nan, nan}, {1e30f, 0, 1e30f}, {-1e30f, 0, 0}}) +
        // A count of points and of channels far beyond what the keys hold.
        Record(4, "Counts", false, Line(2), {}, 2000000000) +
        "[Class]=LiveviewCamera\nIndex=5\nMagic=5\nIndex=-1\nMagic=0\nName=Huge\nClosed=1\nNumData=5\n"
        "NumPoints=2147483647\nP0=1000,0,1000,0,1000\nP1=1400,0,1000,0,1001\n";
    LogCapture log;
    // Opening has to succeed although the records claim up to 2147483647 points; the claimed
    // counts must not decide how much work is done.
    ASSERT_TRUE(Open(file));
    ASSERT_EQ(Cameras().size(), 5u);
    for (LiveviewCamera* camera : Cameras()) {
        camera->BuildSegments();
        // Counts has two good points and a wrong number of channels, so it still plays. Huge has
        // two good points as well, but its claimed number of points keeps it from playing.
        const bool plays = camera->GetName() == "Counts";
        EXPECT_EQ(camera->GetSegments().empty(), !plays) << camera->GetName();
        EXPECT_EQ(camera->CanPlay(), plays) << camera->GetName();
        if (!plays) {
            // A path that can't play has no steps, and the count is the steps plus one, so a movie
            // of it has a single frame.
            EXPECT_EQ(camera->CountMovieFrames(0.04f), 1) << camera->GetName();
            StartPlayback(camera, 0.04f);
            // Stepping a camera without segments has to be harmless and must not report the end of
            // a pass.
            Step(camera);
            EXPECT_FALSE(camera->IsPassEnded());
        }
        EXPECT_EQ(camera->GetShape()->GetChannelCount(), LiveviewCamera::kChannelCount);
    }
    ExpectFuzzSeed("scene_open", "cameras_hostile.qdt", file);
}

TEST_F(LiveviewCameraTest, APathOfMoreThanTheMostPointsAPathPlaysOpensAndDoesNotPlay)
{
    std::vector<Vec3> many;
    // Lays the points out in rows of 4000, so point 4000 is at (100, 0, 200) and no two points
    // coincide.
    for (int i = 0; i < 100000; ++i)
        many.push_back({static_cast<float>(100 + i % 4000), 0, static_cast<float>(100 + (i / 4000) * 100)});
    LogCapture log;
    ASSERT_TRUE(Open("FileVersion=202\n[SceneObjects]=0\n" + Record(1, "Many", false, many)));
    ASSERT_EQ(Cameras().size(), 1u);
    LiveviewCamera* camera = Cameras()[0];
    // Loading cuts the points down to the shape's own limit. That is still more than a path plays,
    // so the camera stays but can't play.
    EXPECT_EQ(camera->GetShape()->GetNumPoints(), Shape::kMaxPoints);
    EXPECT_FALSE(camera->CanPlay());
    EXPECT_EQ(camera->CountMovieFrames(0.04f), 1);
}

TEST_F(LiveviewCameraTest, APassLongerThanAnHourOfMovieStopsCountingThereAndSaysSo)
{
    // 20 spans of 45,000 units at one foot a second, and the longest hold at every point.
    LiveviewCamera* camera = MakeCamera(Line(21, 45000.0f));
    // One foot a second is 12 units, so a single span takes 3750 s or 93,750 steps of 0.04. An
    // hour is 90,000 steps, so the limit is met before the first span ends.
    SetChannel(camera, LiveviewCamera::kChannelSpeed, std::vector<float>(21, 1.0f));
    SetChannel(camera, LiveviewCamera::kChannelHoldTime, std::vector<float>(21, 99.0f));
    camera->BuildSegments();
    ASSERT_EQ(camera->GetSegments().size(), 20u);
    LogCapture log;
    EXPECT_EQ(camera->CountMovieFrames(0.04f), LiveviewCamera::kMaxMovieFrames);
    // The message comes once for the whole count, not once for every step past the limit.
    EXPECT_EQ(log.CountLinesWith("the movie stops there"), 1);
}
