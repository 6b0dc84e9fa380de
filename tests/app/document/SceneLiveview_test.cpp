// The walkthrough's start and stop: the objects' passes and the simulation steps in their order, the bake with the
// time of day's light and its cancel, the camera path chosen in scene order, the screen through the device or the
// frame's chrome, the sound's volume, the perches, the wildlife, the log held while it runs and the desktop's
// screen saver kept off.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/SceneLightmapHost.h"
#include "app/document/Settings.h"
#include "app/document/objects/WalkthroughCamera.h"
#include "core/base/ClassTable.h"
#include "core/io/DataFileSystem.h"
#include "core/base/FrameClock.h"
#include "core/base/LogFile.h"
#include "core/base/Program.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/resources/Resources.h"
#include "engine/sound/SoundSystem.h"
#include "engine/window/LiveviewHost.h"
#include "engine/window/LiveviewWin.h"
#include "platform/power/PowerSaveGuard.h"
#include "platform/settings/MemorySettingsStore.h"
#include "platform/sound/SoundDevice.h"
#include "support/FatalError.h"
#include "support/LogCapture.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// An object that lets the test look at the moments of the walkthrough's start and stop.
class ProbeObject : public TestObject
{
public:
    explicit ProbeObject(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    TEST_CLASS(ProbeObject, TestObject);

    // The base runs first, so the pass already stands in the journal when the callback looks. An
    // empty std::function throws when called, hence the test before each call here and in the two
    // passes below.
    void BeginLiveview() override
    {
        TestObject::BeginLiveview();
        if (onBegin)
            onBegin();
    }
    void EndLiveview() override
    {
        TestObject::EndLiveview();
        if (onEnd)
            onEnd();
    }
    void ComputeLighting(LightingJob& job) override
    {
        TestObject::ComputeLighting(job);
        if (onLighting)
            onLighting(job);
    }

    // The callbacks usually capture locals of a test body by reference. TearDown stops a
    // walkthrough that still runs after that body has returned, so a test that sets onEnd has to
    // stop the walkthrough itself first.
    std::function<void()> onBegin;
    std::function<void()> onEnd;
    std::function<void(LightingJob&)> onLighting;
};

// A camera path as far as the walkthrough asks: its active flag, and updates that say whether it was active.
class TestCameraPath : public TestObject, public WalkthroughCamera
{
public:
    explicit TestCameraPath(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    TEST_CLASS(TestCameraPath, TestObject, ClassIds::LiveviewCamera);
    // Writes its own entry without calling the base, so a path never shows up as a plain "Update"
    // in the journal. Tests that compare plain updates therefore use probes, and camera tests ask
    // for UpdateActive and UpdateIdle.
    void Update() override { journal.push_back(name + (active ? ":UpdateActive" : ":UpdateIdle")); }

    bool IsActive() const override { return active; }
    void SetActive(bool on) override { active = on; }
    bool IsPassEnded() const override { return false; }
    int32_t CountMovieFrames(float) override { return 1; }

    // Public so that a test can set it before a start and see whether the start clears it or
    // leaves it alone.
    bool active = false;
};

// A butterfly in the butterflies' row while a test needs one; wildlife of the actor kind.
class TestButterfly : public TestObject
{
public:
    explicit TestButterfly(const ObjectHandle& ownHandle) : TestObject(ownHandle) { name = "butterfly"; }
    // Takes the id and name of the class table's own Butterfly row instead of registering a new
    // class. A test that wants butterflies installs the factory for that row, and TearDown takes
    // it out again.
    BRELLOW_CLASS_IDENTITY(TestButterfly, TestObject, ClassIds::Butterfly, ClassTable::GetName(ClassIds::Butterfly),
                           ClassIds::Actor);
};

// The shell's frame: a placement it hands out and what it was told to show.
class FrameShell : public RecordingSceneShell
{
public:
    void HideEditorControls() override { ++editorHides; }
    bool SaveFramePlacement(std::vector<uint8_t>& placement) override
    {
        placement = framePlacement;
        return true;
    }
    // Every call is kept, so a test can check both the bytes given back and that they were given
    // back just once.
    void RestoreFramePlacement(const std::vector<uint8_t>& placement) override { restored.push_back(placement); }

    int editorHides = 0;
    std::vector<uint8_t> framePlacement{44, 0, 0, 0, 3, 0, 0, 0};
    std::vector<std::vector<uint8_t>> restored;
};

// A device that only notes its full-screen switches.
class ScreenDevice : public HeadlessDevice
{
public:
    // Notes each call, even one that repeats the current state, so a list of true and false proves
    // one switch each way. The base is not called, which is why Fullscreen is set by hand.
    void SetFullscreen(bool on) override
    {
        switches.push_back(on);
        Fullscreen = on;
    }
    std::vector<bool> switches;
};

// Each test starts with a recording shell, a loopback sound device at volume 60, baking switched
// off and no screen device. Tests that need data files or a device call UseData or StartDevice
// themselves.
class SceneLiveviewTest : public SceneFixture
{
protected:
    static void SetUpTestSuite()
    {
        SceneFixture::SetUpTestSuite();
        ProbeObject::Register();
        TestCameraPath::Register();
    }
    void SetUp() override
    {
        SceneFixture::SetUp();
        frameShellInstall.Install(&frameShell);
        services.MakeSettings(settings, store);
        // With quality 0 a start bakes nothing, so tests that are not about light need neither
        // data files nor a device.
        settings->shadowQuality = 0;
        settings->soundVolume = 60;
        lightmapHostInstall.Install(&lightmapHost);
        std::unique_ptr<SoundDevice> output = SoundDevice::OpenLoopback(22050, 2, SoundSampleType::Int16);
        ASSERT_NE(output, nullptr) << "no loopback device";
        // The raw pointer must be taken before the move below, which leaves output empty. The
        // services own the device from then on, and this pointer only reads its volume.
        sound = output.get();
        services.StartSound(app.GetSoundSystem(), std::move(output));
        // Holds are counted from here, so one taken elsewhere before the test does not disturb the
        // numbers.
        holdsBefore = app.GetPowerSaveGuard().GetCount();
    }
    void TearDown() override
    {
        // A test may end with the walkthrough running. It is stopped first, while the shell, the
        // lightmap host and the sound it works with are still in place; when nothing runs the call
        // does nothing.
        scene->StopLiveview();
        // The class table outlives the test, so a butterfly factory left in it would give later
        // walkthroughs butterflies they do not expect.
        ClassTable::Install("Butterfly", nullptr);
        lightmapHostInstall.Restore();
        SceneFixture::TearDown();
    }

    ProbeObject* AddProbe(const std::string& objectName) { return Add<ProbeObject>(objectName); }
    // The program's data folder (the build's) and the resources over it, for the bake's sheets.
    void UseData()
    {
        services.OpenDataFiles(dataFiles);
        services.CreateRegistries();
    }
    void StartDevice()
    {
        device = std::make_unique<ScreenDevice>();
        services.KeepDevice(device);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test body
        // would go on with a device that did not start.
        ASSERT_TRUE(device->Start());
    }
    // The journal's entries of the events, in order.
    static Strings Events(const Strings& events)
    {
        Strings kept;
        // Taking the journal empties it, so entries of other events are lost too, and events to be
        // compared must be asked for in one call. The name after the colon has to match whole:
        // "a:Update" is kept for "Update", but "a:UpdateIfDirty" is not, and "a:ReleaseLighting"
        // does not pass for "Lighting" because an "e" stands before it.
        for (const std::string& entry : TakeJournal())
            for (const std::string& event : events)
                if (entry.size() > event.size() &&
                    entry.compare(entry.size() - event.size(), event.size(), event) == 0 &&
                    entry[entry.size() - event.size() - 1] == ':')
                    kept.push_back(entry);
        return kept;
    }
    // The device answers an attenuation and not the setting's 0 to 100, so tests compare it with
    // VolumeToAttenuation of a setting.
    int32_t Volume() const { return sound->GetVolume(); }
    int32_t Holds() { return app.GetPowerSaveGuard().GetCount() - holdsBefore; }

    // Declared before the install that points at it. Members are destroyed in reverse order, so
    // the shell outlives its install.
    FrameShell frameShell;
    ScopedInstall<SceneShell> frameShellInstall;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    SceneLightmapHost lightmapHost;
    ScopedInstall<LightmapHost> lightmapHostInstall;
    SoundDevice* sound = nullptr;
    std::unique_ptr<DataFileSystem> dataFiles;
    std::unique_ptr<ScreenDevice> device;
    int32_t holdsBefore = 0;
};

// ---- Start

TEST_F(SceneLiveviewTest, EveryObjectBeginsBeforeAnyPreparesThenFourStepsRunAndTheWalkthroughToolTakesOver)
{
    LogCapture log;
    AddProbe("a");
    AddProbe("b");
    // Any number but 0 would do, since 0 is what the start frame reads when no walkthrough runs.
    FrameClock::SetFrameNumber(77);
    // Adding the probes may have written entries of its own; these are dropped so that the
    // comparison starts at the walkthrough.
    TakeJournal();

    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_TRUE(scene->IsLiveviewRunning());
    EXPECT_EQ(scene->GetLiveviewStartFrame(), 77u);
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::LiveviewTool);
    ASSERT_NE(scene->GetPerchList(), nullptr);
    EXPECT_EQ(scene->GetPerchList()->GetCount(), 0);
    // One simulation step updates every object before the first UpdateIfDirty. Two probes give 4
    // entries a step, so four steps after the 4 begin and prepare entries make a list of 20.
    const Strings step = {"a:Update", "b:Update", "a:UpdateIfDirty", "b:UpdateIfDirty"};
    Strings expected = {"a:BeginLiveview", "b:BeginLiveview", "a:PrepareLiveview", "b:PrepareLiveview"};
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), step.begin(), step.end());
    // EndLiveview is asked for although none is expected, so an object ended during the start
    // would make the lists differ.
    EXPECT_EQ(Events({"BeginLiveview", "PrepareLiveview", "Update", "UpdateIfDirty", "EndLiveview"}), expected);
    EXPECT_EQ(frameShell.waitDepth, 0) << "the wait cursor ends with the start";
    EXPECT_GE(frameShell.redraws, 1) << "the screen is brought up to date before the long work";

    // Twice: nothing happens.
    EXPECT_FALSE(scene->StartLiveview());
    EXPECT_TRUE(Events({"BeginLiveview", "PrepareLiveview", "Update"}).empty());
    EXPECT_TRUE(scene->IsLiveviewRunning());

    scene->StopLiveview();
    EXPECT_FALSE(scene->IsLiveviewRunning());
    EXPECT_EQ(scene->GetLiveviewStartFrame(), 0u);
    EXPECT_EQ(scene->GetPerchList(), nullptr);
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    // The two passes are not interleaved: every object has ended the walkthrough before the first
    // one releases its lighting.
    EXPECT_EQ(Events({"EndLiveview", "ReleaseLighting"}),
              (Strings{"a:EndLiveview", "b:EndLiveview", "a:ReleaseLighting", "b:ReleaseLighting"}));
    // The refused second start lies between these counts, so a single starting line shows that it
    // was turned away before it logged anything.
    EXPECT_EQ(log.CountLines(Scene::kStartingLog), 1);
    EXPECT_EQ(log.CountLines(Scene::kStoppingLog), 1);
    EXPECT_EQ(log.CountLines(Scene::kCanceledLog), 0);

    // Stopping what does not run does nothing.
    scene->StopLiveview();
    EXPECT_TRUE(Events({"EndLiveview", "ReleaseLighting"}).empty());
    EXPECT_EQ(log.CountLines(Scene::kStoppingLog), 1);
}

TEST_F(SceneLiveviewTest, ObjectsOfHiddenClassesTakeNoWalkthroughPasses)
{
    AddProbe("a");
    Add<TestCameraPath>("path");
    AddProbe("b");
    // The path stands between the two probes in the scene, so the expected lists also show that a
    // hidden object is passed over without ending the pass for those after it.
    scene->SetHiddenClasses({TestCameraPath::classId});
    TakeJournal();
    ASSERT_TRUE(scene->StartLiveview());
    scene->StopLiveview();
    EXPECT_EQ(Events({"BeginLiveview", "PrepareLiveview", "EndLiveview"}),
              (Strings{"a:BeginLiveview", "b:BeginLiveview", "a:PrepareLiveview", "b:PrepareLiveview", "a:EndLiveview",
                       "b:EndLiveview"}));
}

TEST_F(SceneLiveviewTest, TheBakeUsesTheShadowQualityTheTurnedSunAndThePresetsColours)
{
    UseData();
    StartDevice();
    settings->shadowQuality = 2;
    // The time and the compass angle are set before the sun and the colours are read below,
    // because the expected light must come from the same settings that the bake will use.
    settings->SetTimeOfDay(4);
    settings->compassAngle = 30.0f;
    const Vec3 sun = settings->GetSunDirection();
    float ambient[3];
    float diffuse[3];
    settings->GetLightColors(ambient, diffuse);
    const Vec3 ambientColor(ambient[0], ambient[1], ambient[2]);
    const Vec3 diffuseColor(diffuse[0], diffuse[1], diffuse[2]);
    // With a black diffuse colour both directions would receive the ambient light alone and the
    // comparison would prove nothing.
    ASSERT_GT(diffuseColor.Length(), 0.0f);

    ProbeObject* probe = AddProbe("probe");
    std::vector<int> passes;
    int32_t quality = -1;
    Vec3 facingSun;
    Vec3 facingAway;
    bool runningDuringBake = false;
    probe->onLighting = [&](LightingJob& job) {
        passes.push_back(job.GetPass());
        // The cast is unchecked and relies on the scene's bake passing its LightmapBuilder as the
        // job. A different kind of job would have to change this line as well.
        auto& builder = static_cast<LightmapBuilder&>(job);
        quality = builder.GetQuality();
        // Straight at the sun: ambient + 1.15 diffuse; straight away from it: ambient + 0.1 diffuse.
        facingSun = builder.SunLight(Vec3(0, 0, 0), -sun, false);
        facingAway = builder.SunLight(Vec3(0, 0, 0), sun, false);
        runningDuringBake = scene->IsLiveviewRunning();
    };
    ASSERT_TRUE(scene->StartLiveview());
    // The probe is asked once in each of the four passes, so the values captured above are those
    // of the last one.
    EXPECT_EQ(passes, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(quality, 2);
    // The two factors tell the sides apart and catch a sun with its sign turned. With ambient 0.2
    // and diffuse 0.4 the facing side gets 0.2 + 0.46 = 0.66 and the far side 0.2 + 0.04 = 0.24.
    const Vec3 wantSun = ambientColor + diffuseColor * 1.15f;
    const Vec3 wantAway = ambientColor + diffuseColor * 0.1f;
    EXPECT_NEAR(facingSun.x, wantSun.x, 1e-4f);
    EXPECT_NEAR(facingSun.y, wantSun.y, 1e-4f);
    EXPECT_NEAR(facingSun.z, wantSun.z, 1e-4f);
    EXPECT_NEAR(facingAway.x, wantAway.x, 1e-4f);
    EXPECT_NEAR(facingAway.y, wantAway.y, 1e-4f);
    EXPECT_NEAR(facingAway.z, wantAway.z, 1e-4f);
    EXPECT_TRUE(runningDuringBake);
}

TEST_F(SceneLiveviewTest, ShadowQualityZeroBakesNothing)
{
    settings->shadowQuality = 0;
    AddProbe("probe");
    TakeJournal();
    ASSERT_TRUE(scene->StartLiveview());
    // The colon belongs to the search: without it a ReleaseLighting entry would count as a bake.
    for (const std::string& entry : TakeJournal())
        EXPECT_EQ(entry.find(":Lighting"), std::string::npos) << entry;
}

TEST_F(SceneLiveviewTest, ACancelledBakeEndsEveryPassAndLeavesTheEditorAndTheScreenAsTheyWere)
{
    LogCapture log;
    StartDevice();
    settings->shadowQuality = 1;
    settings->liveviewFullScreen = true;
    ProbeObject* first = AddProbe("first");
    first->cancelLighting = true;
    AddProbe("second");
    Add<TestCameraPath>("path");
    // Camera 0 exists and would be chosen by a start that goes through, so the missing active
    // camera further down is the work of the cancel.
    settings->lvCameraEnabled = true;
    settings->lvCameraIndex = 0;
    const int toolBefore = scene->GetToolClassId();
    TakeJournal();

    EXPECT_FALSE(scene->StartLiveview());
    EXPECT_FALSE(scene->IsLiveviewRunning());
    EXPECT_EQ(scene->GetLiveviewStartFrame(), 0u);
    EXPECT_EQ(scene->GetActiveCamera(), nullptr);
    EXPECT_EQ(scene->GetPerchList(), nullptr);
    EXPECT_EQ(log.CountLines(Scene::kCanceledLog), 1);
    // Both events are fetched together because the journal is emptied by the call. Only their
    // presence is checked here, not their order.
    const Strings ends = Events({"EndLiveview", "ReleaseLighting"});
    for (const char* name : {"first", "second", "path"}) {
        EXPECT_NE(std::find(ends.begin(), ends.end(), std::string(name) + ":EndLiveview"), ends.end()) << name;
        EXPECT_NE(std::find(ends.begin(), ends.end(), std::string(name) + ":ReleaseLighting"), ends.end()) << name;
    }
    // Chrome, screen, tool and window as they were; sound back; the screen saver free again.
    EXPECT_TRUE(device->switches.empty());
    // No hide and no restore at all, rather than a hide that was undone: the bake comes before the
    // screen is changed, so a cancel finds nothing to put back there.
    EXPECT_EQ(frameShell.editorHides, 0);
    EXPECT_TRUE(frameShell.restored.empty());
    EXPECT_EQ(scene->GetToolClassId(), toolBefore);
    EXPECT_EQ(Volume(), VolumeToAttenuation(60));
    EXPECT_EQ(Holds(), 0);
    EXPECT_EQ(frameShell.waitDepth, 0);

    // The next start goes through.
    first->cancelLighting = false;
    EXPECT_TRUE(scene->StartLiveview());
}

TEST_F(SceneLiveviewTest, AStopAskedForDuringTheBakeWaitsAndEveryObjectEndsItsPassesOnce)
{
    UseData();
    StartDevice();
    settings->shadowQuality = 1;
    ProbeObject* probe = AddProbe("probe");
    AddProbe("other");
    // Both ways a start can go: finished and cancelled.
    for (bool cancel : {false, true}) {
        bool runningAfterStop = false;
        probe->cancelLighting = cancel;
        probe->onLighting = [&](LightingJob&) {
            // The stop arrives from inside the start, while the objects are still being lit.
            // Carried out at once it would end their passes under the running bake, so the
            // walkthrough must still count as running right after the call.
            scene->StopLiveview();
            runningAfterStop = scene->IsLiveviewRunning();
        };
        TakeJournal();
        EXPECT_EQ(scene->StartLiveview(), !cancel);
        EXPECT_TRUE(runningAfterStop) << cancel;
        // The lambda holds a reference to runningAfterStop, which lives for one round only, so it
        // is dropped before the round ends.
        probe->onLighting = nullptr;
        scene->StopLiveview();
        EXPECT_FALSE(scene->IsLiveviewRunning());
        // Whichever call carried out the end, each object has one entry. A second one would mean
        // that the postponed stop or the cancel and the stop above had both run the passes.
        EXPECT_EQ(Events({"EndLiveview"}), (Strings{"probe:EndLiveview", "other:EndLiveview"})) << cancel;
        EXPECT_EQ(Holds(), 0);
    }
}

// ---- The screen

TEST_F(SceneLiveviewTest, FullScreenGoesThroughTheDeviceAndComesBackAtTheStop)
{
    StartDevice();
    settings->liveviewFullScreen = true;
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_EQ(device->switches, (std::vector<bool>{true}));
    EXPECT_EQ(frameShell.editorHides, 0);
    // The shell may have been told to show its controls before, so the tests here compare with the
    // count at this moment instead of with a fixed number.
    const int shows = frameShell.editorShows;
    scene->StopLiveview();
    EXPECT_EQ(device->switches, (std::vector<bool>{true, false}));
    EXPECT_EQ(frameShell.editorShows, shows);
}

TEST_F(SceneLiveviewTest, StartedWithTheWindowFlagTheChromeHidesAndReturnsAndTheScreenStays)
{
    StartDevice();
    // What the "window" start flag leaves in the settings.
    settings->liveviewFullScreen = false;
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_TRUE(device->switches.empty());
    EXPECT_EQ(frameShell.editorHides, 1);
    const int shows = frameShell.editorShows;
    scene->StopLiveview();
    EXPECT_TRUE(device->switches.empty());
    EXPECT_EQ(frameShell.editorShows, shows + 1);
}

TEST_F(SceneLiveviewTest, TheStopUndoesWhatTheStartDidWhenTheFullScreenSettingChangesMeanwhile)
{
    StartDevice();
    settings->liveviewFullScreen = false;
    ASSERT_TRUE(scene->StartLiveview());
    // Changed while the walkthrough runs in the window. A stop that read the setting now would
    // switch the device and leave the chrome hidden, so it has to go by what the start did.
    settings->liveviewFullScreen = true;
    const int shows = frameShell.editorShows;
    scene->StopLiveview();
    EXPECT_EQ(frameShell.editorShows, shows + 1) << "the hidden chrome comes back";
    EXPECT_TRUE(device->switches.empty());

    // The setting is still true from the first half, so this start goes full screen and the change
    // to false tests the opposite case.
    ASSERT_TRUE(scene->StartLiveview());
    settings->liveviewFullScreen = false;
    scene->StopLiveview();
    EXPECT_EQ(device->switches, (std::vector<bool>{true, false})) << "the device leaves full screen";
    EXPECT_FALSE(device->Fullscreen);
}

TEST_F(SceneLiveviewTest, StoppingPutsTheFrameBackWhereItWasAndTheEditingToolsCursor)
{
    frameShell.framePlacement = {44, 0, 0, 0, 1, 0, 0, 0, 7, 7};
    ASSERT_TRUE(scene->StartLiveview());
    // The shell would now hand out another placement, so the ten bytes expected below can only be
    // the copy saved at the start.
    frameShell.framePlacement = {1};
    frameShell.cursors.clear();
    TakeJournal();
    scene->StopLiveview();
    // An ASSERT, because the next line indexes the first element.
    ASSERT_EQ(frameShell.restored.size(), 1u);
    EXPECT_EQ(frameShell.restored[0], (std::vector<uint8_t>{44, 0, 0, 0, 1, 0, 0, 0, 7, 7}));
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::MoveTool);
    const Strings journal = TakeJournal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "tool:Activate"), journal.end());
    EXPECT_FALSE(frameShell.cursors.empty()) << "the editing tool sets its cursor";
    EXPECT_EQ(frameShell.waitDepth, 0);
}

TEST_F(SceneLiveviewTest, ClosingTheWalkthroughWindowStopsIt)
{
    ASSERT_TRUE(scene->StartLiveview());
    // The window side knows only the host interface, so this goes the way a closed window takes
    // and not through the scene directly.
    LiveviewHost::Get().StopWalkthrough();
    EXPECT_FALSE(scene->IsLiveviewRunning());
}

// ---- Sound

TEST_F(SceneLiveviewTest, TheSoundIsSilentWhileStartingAndStoppingAndAtTheSettingsVolumeAfter)
{
    ProbeObject* probe = AddProbe("probe");
    // Starts at 1, which is not the silent -10000, so a callback that never ran fails the
    // comparison below.
    int32_t atBegin = 1;
    int32_t atEnd = 1;
    probe->onBegin = [&] { atBegin = Volume(); };
    probe->onEnd = [&] { atEnd = Volume(); };
    ASSERT_EQ(VolumeToAttenuation(0), -10000);
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_EQ(atBegin, VolumeToAttenuation(0));
    EXPECT_EQ(Volume(), VolumeToAttenuation(60));
    // Changed during the walkthrough: the stop must return to the volume set now, not to the 60 it
    // had at the start.
    settings->soundVolume = 35;
    scene->StopLiveview();
    EXPECT_EQ(atEnd, VolumeToAttenuation(0));
    EXPECT_EQ(Volume(), VolumeToAttenuation(35));
}

// ---- The camera path

TEST_F(SceneLiveviewTest, TheCameraIndexCountsCameraPathsInSceneOrder)
{
    // Made in the table's order stray, first, second, third; the scene orders them third, first, second, and
    // the stray one is not in the scene at all.
    TestCameraPath* stray = Make<TestCameraPath>("stray");
    TestCameraPath* first = Add<TestCameraPath>("first");
    AddProbe("between");
    TestCameraPath* second = Add<TestCameraPath>("second");
    TestCameraPath* third = Make<TestCameraPath>("third");
    // The priority is set before the object is added, since adding is what places it in the update
    // order.
    third->updatePriority = 0;
    scene->AddObject(third, true);
    ASSERT_EQ(scene->GetObjects().GetUpdateObject(0), third);

    struct Case
    {
        int32_t index;
        TestCameraPath* active;
    };
    // The scene order is third, first, between, second. The probe is not counted, so index 2 means
    // second although it is the fourth object. Counting in the table's order would give stray for
    // index 0.
    const Case cases[] = {{0, third}, {1, first}, {2, second}};
    for (const Case& c : cases) {
        settings->lvCameraEnabled = true;
        settings->lvCameraIndex = c.index;
        // Set anew each round; a start that cleared the flags of every path in the program would
        // be caught here.
        stray->active = true;
        ASSERT_TRUE(scene->StartLiveview());
        EXPECT_EQ(scene->GetActiveCamera(), c.active) << c.index;
        for (TestCameraPath* path : {first, second, third})
            EXPECT_EQ(path->active, path == c.active) << c.index << " " << path->name;
        EXPECT_TRUE(stray->active) << "a camera outside the scene is not asked";
        EXPECT_TRUE(settings->lvCameraEnabled);
        scene->StopLiveview();
        EXPECT_EQ(scene->GetActiveCamera(), nullptr);
    }
}

TEST_F(SceneLiveviewTest, AnIndexPastTheCamerasOrBelowZeroClearsTheCameraSetting)
{
    TestCameraPath* first = Add<TestCameraPath>("first");
    TestCameraPath* second = Add<TestCameraPath>("second");
    // Two paths make 0 and 1 the valid indexes: 2 is the first one past the end, 5 lies further
    // out and -1 below. None of them is clamped to an existing path.
    for (int32_t index : {2, 5, -1}) {
        settings->lvCameraEnabled = true;
        settings->lvCameraIndex = index;
        first->active = true;
        ASSERT_TRUE(scene->StartLiveview()) << index;
        EXPECT_FALSE(settings->lvCameraEnabled) << index;
        EXPECT_EQ(scene->GetActiveCamera(), nullptr) << index;
        EXPECT_EQ(scene->GetToolClassId(), ClassIds::LiveviewTool) << "the walkthrough tool alone";
        // For the negative index the test leaves open what happens to the paths' own flags.
        if (index >= 0) {
            EXPECT_FALSE(first->active) << index;
            EXPECT_FALSE(second->active) << index;
        }
        scene->StopLiveview();
    }
}

TEST_F(SceneLiveviewTest, TheCameraSettingShowsAHiddenCameraPathClass)
{
    ASSERT_NE(ClassIds::LiveviewCamera, 0);
    Add<TestCameraPath>("path");
    // The second hidden class is there to show that the start brings back the camera paths alone
    // and does not clear the whole list.
    scene->SetHiddenClasses({ClassIds::LiveviewCamera, TestObject::classId});
    settings->lvCameraEnabled = false;
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_TRUE(scene->GetObjects().IsClassHidden(ClassIds::LiveviewCamera)) << "only with the camera setting";
    scene->StopLiveview();

    settings->lvCameraEnabled = true;
    settings->lvCameraIndex = 0;
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_FALSE(scene->GetObjects().IsClassHidden(ClassIds::LiveviewCamera));
    EXPECT_TRUE(scene->GetObjects().IsClassHidden(TestObject::classId));
}

TEST_F(SceneLiveviewTest, TheCameraPathStandsStillDuringTheSettlingStepsAndDrivesAfterwards)
{
    TestCameraPath* path = Add<TestCameraPath>("path");
    Add<TestCameraPath>("other");
    settings->lvCameraEnabled = true;
    settings->lvCameraIndex = 0;
    TakeJournal();
    ASSERT_TRUE(scene->StartLiveview());
    Strings settling;
    for (int step = 0; step < 4; ++step)
        settling.insert(settling.end(), {"path:UpdateIdle", "other:UpdateIdle"});
    // Two paths over four steps give eight idle entries. A path switched on before these steps
    // would have moved the camera while the scene was still settling.
    EXPECT_EQ(Events({"UpdateActive", "UpdateIdle"}), settling);
    EXPECT_TRUE(path->active);
    // One ordinary step after the start: the chosen path now drives and the other one stays idle.
    scene->Update();
    EXPECT_EQ(Events({"UpdateActive", "UpdateIdle"}), (Strings{"path:UpdateActive", "other:UpdateIdle"}));
}

// ---- Wildlife

TEST_F(SceneLiveviewTest, ButterfliesFollowTheWildlifeAmountExceptInTheEvening)
{
    struct Case
    {
        int32_t amount;
        int32_t timeOfDay;
        int count;
    };
    // Each case is amount, time of day, count. Amounts 1 to 3 give two butterflies each, so 3
    // makes 6; time 5 gives none whatever the amount, and amounts outside the range, 4 and -1,
    // give none instead of the nearest count.
    const Case cases[] = {{0, 1, 0}, {1, 1, 2}, {2, 0, 4}, {3, 4, 6}, {3, 5, 0}, {4, 1, 0}, {-1, 1, 0}, {2, 5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Scene::CountButterflies(c.amount, c.timeOfDay), c.count) << c.amount << " " << c.timeOfDay;
}

TEST_F(SceneLiveviewTest, TheButterfliesJoinTheSceneAndLeaveItAtTheStop)
{
    ClassTable::Install("Butterfly", CreateInstance<TestButterfly>);
    auto countButterflies = [this] {
        int count = 0;
        for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
            if (scene->GetObjects().GetUpdateObject(i)->IsKindOf(ClassIds::Butterfly))
                ++count;
        return count;
    };
    settings->wildlifeAmount = 3;
    settings->SetTimeOfDay(4);
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_EQ(countButterflies(), 6);
    scene->StopLiveview();
    // The count is taken after a commit, so the test does not demand that the butterflies are gone
    // the moment the stop returns.
    scene->CommitChanges(true);
    EXPECT_EQ(countButterflies(), 0);

    settings->SetTimeOfDay(5);
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_EQ(countButterflies(), 0);
}

TEST_F(SceneLiveviewTest, WithoutAButterflyClassTheWildlifeMakesNothing)
{
    // An amount that asks for butterflies, but no factory is installed in this test, so the start
    // must get by without an instance and still succeed.
    settings->wildlifeAmount = 3;
    const int before = scene->GetObjects().GetCount();
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_EQ(scene->GetObjects().GetCount(), before);
}

// ---- The log and the screen saver

TEST_F(SceneLiveviewTest, TheLogHoldsItsLinesWhileTheWalkthroughRunsAndWritesThemAtTheStop)
{
    LogCapture log;
    ASSERT_TRUE(scene->StartLiveview());
    Program::Log("line during the walkthrough");
    EXPECT_EQ(log.Count("line during the walkthrough"), 0);
    EXPECT_EQ(log.Count(Scene::kStartingLog), 1) << "the start's own line is written before the hold";
    scene->StopLiveview();
    EXPECT_EQ(log.Count("line during the walkthrough"), 1);
    EXPECT_EQ(log.Count(Scene::kStoppingLog), 1);
}

TEST_F(SceneLiveviewTest, AFatalErrorDuringTheWalkthroughWritesTheHeldLines)
{
    LogCapture log;
    ASSERT_TRUE(scene->StartLiveview());
    Program::Log("held before the error");
    EXPECT_EQ(log.Count("held before the error"), 0);
    // The fatal error throws past any stop, so the held lines have to be written on its own way
    // out. The walkthrough is left for TearDown to stop.
    EXPECT_THROW(Program::Fatal("the walkthrough failed"), FatalError);
    EXPECT_EQ(log.Count("held before the error"), 1);
    EXPECT_EQ(log.Count("the walkthrough failed"), 1);
}

TEST_F(SceneLiveviewTest, TheScreenSaverIsHeldOffWhileTheWalkthroughRuns)
{
    EXPECT_EQ(Holds(), 0);
    ASSERT_TRUE(scene->StartLiveview());
    EXPECT_EQ(Holds(), 1);
    EXPECT_FALSE(scene->StartLiveview());
    // If the refused start took a second hold, the single stop below would release only one and
    // the screen saver would stay off for good.
    EXPECT_EQ(Holds(), 1) << "one hold for one walkthrough";
    scene->StopLiveview();
    EXPECT_EQ(Holds(), 0);
    scene->StopLiveview();
    // A stop without a walkthrough must not release a hold it does not own, which would show here
    // as -1.
    EXPECT_EQ(Holds(), 0);
}

} // namespace
