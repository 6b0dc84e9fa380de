/*
 * Drives the application singleton through object handles, deletion, input, device resets, the log
 * and fatal errors, and compares the outcome with the TestControl journal and the captured log.
 * The fixture resets the application around each test, which is why handles can be expected to
 * count from magic 1. A fixed clock makes whole log lines comparable. In the ordinary tests a
 * fatal error arrives as a FatalError exception; the death tests let it end a child process
 * instead.
 */
#include "app/base/App.h"

#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/sound/SoundSystem.h"
#include "core/base/ClassTable.h"
#include "core/base/LogFile.h"
#include "core/base/LogHost.h"
#include "platform/power/PowerSaveGuard.h"
#include "platform/resources/StringTable.h"
#include "support/FatalError.h"
#include "support/LogCapture.h"
#include "support/app/AppFixture.h"

namespace {

using Journal = std::vector<std::string>;
using testing::HasSubstr;

// The log's clock of the tests: always 09:05:03.
class FixedClockLogHost : public LogHost
{
public:
    // Single digits on purpose: they show that the log pads each part to two places, giving
    // 09:05:03.
    void GetTimeOfDay(int& h, int& m, int& s) override
    {
        h = 9;
        m = 5;
        s = 3;
    }
};

class AppTest : public AppFixture
{
protected:
    // The clock is installed before the log is captured, so the captured lines carry its time.
    void SetUp() override
    {
        AppFixture::SetUp();
        clockInstall.Install(&logClock);
        services.CaptureLog(log);
    }
    // The application is reset while the clock is still installed, so a line logged by the
    // clean-up would have the fixed stamp too.
    void TearDown() override
    {
        AppFixture::TearDown();
        clockInstall.Restore();
    }

    std::string LogText() const { return log->Text(); }

    // The message of the FatalError that body raises ("" when none).
    template <class Body>
    std::string FatalMessage(Body&& body)
    {
        try {
            body();
        } catch (const FatalError& e) {
            return e.what();
        }
        // An empty string is also what a fatal error without message gives, so the missing error
        // has to be recorded as a failure of its own.
        ADD_FAILURE() << "no fatal error";
        return {};
    }

    FixedClockLogHost logClock;
    ScopedInstall<LogHost> clockInstall;
    std::unique_ptr<LogCapture> log;
};

// ---- Handles and the object table ----

TEST_F(AppTest, FreedIndicesAreReusedLastFirstWithNewMagics)
{
    // A handle is a slot index and a magic number. The index comes from the free slots, while the
    // magic counts up over all slots: a gets (0, 1), b gets (1, 2), and c takes a's slot 0 with
    // magic 3.
    TestControl* a = MakeControl("a");
    TestControl* b = MakeControl("b");
    EXPECT_EQ(a->handle, ObjectHandle(0, 1));
    EXPECT_EQ(b->handle, ObjectHandle(1, 2));

    app.DeleteObject(a);
    TestControl* c = MakeControl("c");
    EXPECT_EQ(c->handle, ObjectHandle(0, 3));
    // The slot is in use again, but its magic is now 3, so the old handle does not reach the new
    // object.
    EXPECT_EQ(app.FindObject(ObjectHandle(0, 1)), nullptr);
    EXPECT_EQ(app.FindObject(ObjectHandle(0, 3)), c);
    EXPECT_EQ(app.FindObject(ObjectHandle(1, 2)), b);

    // Slot 1 is freed first and slot 0 last, so d gets index 0 and e index 1, with magics 4 and 5.
    app.DeleteObject(b);
    app.DeleteObject(c);
    EXPECT_EQ(MakeControl("d")->handle, ObjectHandle(0, 4));
    EXPECT_EQ(MakeControl("e")->handle, ObjectHandle(1, 5));
    EXPECT_EQ(app.GetObjectTable().GetCount(), 2);
}

TEST_F(AppTest, HandlesOutsideTheTableOrOfAnotherObjectDoNotResolve)
{
    TestControl* a = MakeControl("a");
    EXPECT_EQ(app.FindObject(ObjectHandle()), nullptr);
    // The table has one slot, so index 1 is the first one past its end. The far and the negative
    // index must be refused as well, before the table is read.
    EXPECT_EQ(app.FindObject(ObjectHandle(1, 1)), nullptr);
    EXPECT_EQ(app.FindObject(ObjectHandle(1000000, 1)), nullptr);
    EXPECT_EQ(app.FindObject(ObjectHandle(-5, 1)), nullptr);
    // The slot is right and the magic is not: a holds magic 1.
    EXPECT_EQ(app.FindObject(ObjectHandle(0, 2)), nullptr);
    // A handle with magic 0 never resolves, whatever sits in the slot.
    EXPECT_EQ(app.FindObject(ObjectHandle(0, 0)), nullptr);
    EXPECT_EQ(app.FindObject(a->handle), a);
}

TEST_F(AppTest, AllocHandleAddsAnEmptySlotAndCountsMagicsAcrossIndices)
{
    // Only the handle is reserved. The table grows to two slots, but they stay null, so even a
    // matching handle finds nothing.
    EXPECT_EQ(app.AllocHandle(), ObjectHandle(0, 1));
    EXPECT_EQ(app.AllocHandle(), ObjectHandle(1, 2));
    EXPECT_EQ(app.GetObjectTable().GetCount(), 2);
    EXPECT_EQ(app.GetObjectTable().GetAt(0), nullptr);
    EXPECT_EQ(app.FindObject(ObjectHandle(0, 1)), nullptr);
}

TEST_F(AppTest, DeleteObjectLaterHidesAtOnceAndDeletesLastQueuedFirst)
{
    TestControl* a = MakeControl("a");
    TestControl* b = MakeControl("b");
    // Copied first, because queueing the control resets its own handle to index 0 and magic 0.
    const ObjectHandle handleA = a->handle;
    app.DeleteObjectLater(a);
    app.DeleteObjectLater(b);
    EXPECT_EQ(app.FindObject(handleA), nullptr);
    EXPECT_EQ(a->handle.Magic, 0u);
    EXPECT_EQ(a->handle.Index, 0);
    EXPECT_TRUE(TestControl::journal.empty());
    // Queueing hides the objects but destroys nothing: both live until RunPendingDeletions, so
    // pointers to them stay valid up to then.
    EXPECT_EQ(TestControl::liveCount, 2);

    app.RunPendingDeletions();
    EXPECT_EQ(TestControl::journal, (Journal{"b:Destroy", "a:Destroy"}));
    EXPECT_EQ(TestControl::liveCount, 0);
    EXPECT_EQ(app.GetPendingDeletionCount(), 0);
    // Both slots are free again, the last freed (a's) first.
    EXPECT_EQ(app.AllocHandle().Index, 0);
    EXPECT_EQ(app.AllocHandle().Index, 1);
}

TEST_F(AppTest, AnObjectIsDeletedOnceHoweverOftenItIsQueued)
{
    TestControl* a = MakeControl("a");
    TestControl* b = MakeControl("b");
    app.DeleteObjectLater(a);
    app.DeleteObjectLater(a);
    app.DeleteObjectLater(b);
    // Deleted at once while queued: not deleted again later.
    app.DeleteObject(b);
    app.RunPendingDeletions();
    EXPECT_EQ(TestControl::journal, (Journal{"b:Destroy", "a:Destroy"}));
    EXPECT_EQ(TestControl::liveCount, 0);
    app.DeleteObject(nullptr);
    app.DeleteObjectLater(nullptr);
    EXPECT_EQ(app.GetPendingDeletionCount(), 0);
}

TEST_F(AppTest, DeletionsQueuedByADestructorRunInTheSameRun)
{
    TestControl* a = MakeControl("a");
    TestControl* child = MakeControl("child");
    // The child enters the queue while the queue is being run, so the run has to go on until
    // nothing is left and cannot rely on a count taken at its start.
    a->onDestroy = [&] { app.DeleteObjectLater(child); };
    app.DeleteObjectLater(a);
    app.RunPendingDeletions();
    EXPECT_EQ(TestControl::journal, (Journal{"a:Destroy", "child:Destroy"}));
    EXPECT_EQ(app.GetPendingDeletionCount(), 0);
}

TEST_F(AppTest, CreatingByClass)
{
    Control* byName = app.CreateObjectByName("testcontrol");
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->IsKindOf(TestControl::classId));
    EXPECT_EQ(app.FindObject(byName->handle), byName);

    // An abstract class takes a handle but leaves its slot empty.
    EXPECT_EQ(app.CreateObject(ClassIds::Control), nullptr);
    // Two slots for one object: the handle was taken before the creation gave null. Callers of
    // CreateObject must therefore expect null for an abstract class.
    EXPECT_EQ(app.GetObjectTable().GetCount(), 2);
    EXPECT_EQ(app.GetObjectTable().GetAt(1), nullptr);

    // An unknown class is a fatal error, unlike an abstract one, and the message names the id or
    // the name that was asked for.
    EXPECT_EQ(FatalMessage([&] { app.CreateObject(9999); }), "Control class 9999 not found");
    EXPECT_EQ(FatalMessage([&] { app.CreateObjectByName("Gazebo"); }), "Control class Gazebo not found");
}

TEST_F(AppTest, ResetDeletesWhatIsLeftAndStartsAfresh)
{
    MakeControl("a");
    // One object is still in the table and the other only in the deletion queue, and the reset has
    // to destroy both.
    app.DeleteObjectLater(MakeControl("b"));
    app.NextGeneratedNameNumber();
    app.SetFrameNumber(7);
    app.ResetForTests();
    EXPECT_EQ(TestControl::liveCount, 0);
    EXPECT_EQ(app.GetObjectTable().GetCount(), 0);
    EXPECT_EQ(app.GetGeneratedNameCounter(), 0);
    EXPECT_EQ(app.GetFrameNumber(), 0u);
    EXPECT_FALSE(app.IsTerminating());
    // The magic count starts again at 1 too, so handles kept from before a reset may match new
    // objects.
    EXPECT_EQ(app.AllocHandle(), ObjectHandle(0, 1));
}

// ---- Input and device resets ----

TEST_F(AppTest, InputGoesToTheControlListUntilOneTakesIt)
{
    TestControl* view = MakeControl("view");
    TestControl* scene = MakeControl("scene");
    app.GetControlList().Add(view);
    app.GetControlList().Add(scene);

    // The first control takes the event, so the scene after it is not asked and has no journal
    // entry.
    view->takesEvents = true;
    EXPECT_TRUE(app.OnLButtonDown(ScreenPoint(3, 4)));
    EXPECT_EQ(TestControl::journal, (Journal{"view:LButtonDown"}));

    TestControl::journal.clear();
    view->takesEvents = false;
    EXPECT_FALSE(app.OnKeyUp(27));
    EXPECT_FALSE(app.OnMouseMove(ScreenPoint(1, 2)));
    // When nobody takes an event, the controls are asked in the order they were added. Drawing
    // goes through the same list from last to first.
    EXPECT_EQ(TestControl::journal, (Journal{"view:KeyUp", "scene:KeyUp", "view:MouseMove", "scene:MouseMove"}));
}

TEST_F(AppTest, TheWindowsInputReachesTheApplication)
{
    EXPECT_EQ(&InputTarget::Get(), &app) << "the application installs itself";
    TestControl* view = MakeControl("view");
    app.GetControlList().Add(view);
    view->takesEvents = true;
    // The calls go through the interface the windows use, and the journal shows them arriving at
    // the application's control list.
    InputTarget& target = InputTarget::Get();
    EXPECT_TRUE(target.OnRButtonDown(ScreenPoint(5, 6)));
    EXPECT_TRUE(target.OnMouseWheel(3));
    EXPECT_TRUE(target.OnKeyDown(0x25));
    EXPECT_EQ(TestControl::journal, (Journal{"view:RButtonDown", "view:MouseWheel", "view:KeyDown"}));

    EXPECT_FALSE(target.IsActive()) << "inactive until the main frame says otherwise";
    app.SetActive(true);
    EXPECT_TRUE(target.IsActive());
    // The application object outlives the test, so the active flag must be cleared by the reset.
    app.ResetForTests();
    EXPECT_FALSE(target.IsActive());
}

TEST_F(AppTest, ThePowerSaveGuardIsTheApplicationsForTheRun)
{
    PowerSaveGuard& guard = app.GetPowerSaveGuard();
    EXPECT_EQ(&guard, &App::Get().GetPowerSaveGuard());
    EXPECT_EQ(guard.GetCount(), 0);
}

TEST_F(AppTest, DeviceResetReachesHooksThenEveryObjectOfTheTable)
{
    // The table holds a, null and b, so both passes have to step over the empty slot.
    MakeControl("a");
    app.AllocHandle(); // an empty slot
    MakeControl("b");
    app.AddDeviceObjectHooks([] { TestControl::journal.push_back("registries:Release"); },
                             [] { TestControl::journal.push_back("registries:Restore"); });
    app.ReleaseDeviceObjects();
    app.RestoreDeviceObjects();
    // The hooks come before the objects on restoring as well: the second pass is not the first one
    // reversed.
    EXPECT_EQ(TestControl::journal, (Journal{"registries:Release", "a:Release", "b:Release", "registries:Restore",
                                             "a:Restore", "b:Restore"}));
}

// ---- Clock and generated names ----

TEST_F(AppTest, FrameClockAndGeneratedNames)
{
    // Above 2147483647, so the value needs the full unsigned 32-bit range.
    app.SetFrameStartTime(4000000000u);
    app.SetTimeStep(0.05f);
    app.SetRunningTime(12.5f);
    app.SetFrameNumber(300);
    EXPECT_EQ(app.GetFrameStartTime(), 4000000000u);
    EXPECT_FLOAT_EQ(app.GetTimeStep(), 0.05f);
    EXPECT_FLOAT_EQ(app.GetRunningTime(), 12.5f);
    EXPECT_EQ(app.GetFrameNumber(), 300u);

    // Increased before each use: the first generated name is number 1.
    EXPECT_EQ(app.NextGeneratedNameNumber(), 1);
    EXPECT_EQ(app.NextGeneratedNameNumber(), 2);
    EXPECT_EQ(app.GetGeneratedNameCounter(), 2);
}

// ---- Log ----

TEST_F(AppTest, LogWritesOneStampedLine)
{
    App::Log("Texture %s not found, loading default", "grass.jpg");
    App::Log("%d", 42);
    EXPECT_EQ(LogText(), "09:05:03 Texture grass.jpg not found, loading default\n09:05:03 42\n");
}

TEST_F(AppTest, AnOverLongLogLineIsCut)
{
    const std::string longText(10000, 'x');
    App::Log("%s", longText.c_str());
    const std::string text = LogText();
    ASSERT_FALSE(text.empty());
    // The whole line, with its stamp and line end, takes at most 4096 bytes. The cut falls in the
    // text, and the newline is kept so that the next line starts cleanly.
    EXPECT_LT(text.size(), 4096u + 1u);
    EXPECT_EQ(text.back(), '\n');
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("09:05:03 xxxx", 0), 0u);
}

// ---- Fatal errors ----

TEST_F(AppTest, FatalLogsTheMessageAndHandsItToTheHandler)
{
    EXPECT_EQ(FatalMessage([] { App::Fatal("Texture %s already exists", "sky.jpg"); }),
              "Texture sky.jpg already exists");
    EXPECT_EQ(LogText(), "09:05:03 Texture sky.jpg already exists\n");
    // The handler gave the error back: the program goes on.
    EXPECT_FALSE(app.IsTerminating());
    App::Log("after");
    EXPECT_THAT(LogText(), HasSubstr("09:05:03 after\n"));
}

TEST_F(AppTest, AFatalErrorWithoutMessage)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    // Both an empty format and a null one are accepted. The handler gets empty text, while the log
    // gets a line of its own to mark the end.
    EXPECT_EQ(FatalMessage([] { App::Fatal(""); }), "");
#pragma GCC diagnostic pop
    EXPECT_EQ(FatalMessage([] { App::Fatal(nullptr); }), "");
    EXPECT_EQ(LogText(), "09:05:03 Terminating without message\n09:05:03 Terminating without message\n");
}

namespace {
// Shared by the host and its test, which clears it before raising the error.
Journal duringFatal;

class RecordingFatalErrorHost : public FatalErrorHost
{
public:
    [[noreturn]] void ShowFatalError(const char* message) override
    {
        // The state is recorded while the report is running, since the terminating flag is down
        // again once the exception has left App::Fatal.
        duringFatal.push_back(std::string("terminating=") + (App::Get().IsTerminating() ? "1" : "0"));
        duringFatal.push_back(std::string("mouse=") + (App::Get().OnMouseMove(ScreenPoint(1, 1)) ? "1" : "0"));
        App::Log("a line while a fatal error is reported");
        // Throwing hands control back to the test; a handler that returned would not.
        throw FatalError(message);
    }
};
} // namespace

TEST_F(AppTest, WhileAFatalErrorIsReportedNothingIsLoggedAndTheMouseIsSwallowed)
{
    TestControl* view = MakeControl("view");
    app.GetControlList().Add(view);
    duringFatal.clear();
    RecordingFatalErrorHost recording;
    ScopedInstall<FatalErrorHost> install(&recording);
    EXPECT_THROW(App::Fatal("Error creating view"), FatalError);
    // A result of 1 for the mouse means the application claimed the move itself. The view's empty
    // journal confirms that no control was asked.
    EXPECT_EQ(duringFatal, (Journal{"terminating=1", "mouse=1"}));
    EXPECT_TRUE(TestControl::journal.empty());
    EXPECT_EQ(LogText(), "09:05:03 Error creating view\n");
}

TEST_F(AppTest, FatalByIdShowsTheStringWithItsArgumentUnchanged)
{
    // 1100 is "Error opening %s"; an argument with format directives is text.
    ASSERT_EQ(LoadString(1100), "Error opening %s");
    EXPECT_EQ(FatalMessage([] { App::FatalById(1100, "100%d %s.qdt"); }), "Error opening 100%d %s.qdt");
    // The finished message must not be used as a format again on its way to the log, or the %d and
    // %s in the file name would be expanded.
    EXPECT_EQ(LogText(), "09:05:03 Error opening 100%d %s.qdt\n");
}

TEST_F(AppTest, StringResourcesAreFormattedWithOneText)
{
    EXPECT_EQ(App::FormatStringResource(1100, "a.qdt"), "Error opening a.qdt");
    // A null argument counts as empty text.
    EXPECT_EQ(App::FormatStringResource(1100, nullptr), "Error opening ");
    // This string has no place for an argument, so the one given is dropped.
    EXPECT_EQ(App::FormatStringResource(1103, "ignored"), "Error");
    // An id without a string gives the empty text.
    EXPECT_EQ(App::FormatStringResource(999999, "x"), "");
}

// ---- The real fatal error ends the process ----

using AppDeathTest = AppTest;

TEST_F(AppDeathTest, FatalLogsWritesToStderrAndExitsWithOne)
{
    // The statement runs in a child process. Installing null there removes the test's handler, so
    // the standard one writes the message to stderr and exits with code 1.
    EXPECT_EXIT(
        {
            ScopedInstall<FatalErrorHost> standard(nullptr);
            App::Fatal("Error creating status bar %d", 7);
        },
        testing::ExitedWithCode(1), "Error creating status bar 7");
    // The child wrote this line, so the parent can see it only because the log is kept outside the
    // process's memory.
    EXPECT_EQ(LogText(), "09:05:03 Error creating status bar 7\n");
}

namespace {
class FatalAgainHost : public FatalErrorHost
{
public:
    // Raises a second fatal error from inside the report of the first, the recursion that
    // App::Fatal has to stop.
    void ShowFatalError(const char*) override { App::Fatal("second fatal error"); }
};
} // namespace

TEST_F(AppDeathTest, ASecondFatalErrorDuringTheFirstEndsTheProcessWithoutAnotherReport)
{
    EXPECT_EXIT(
        {
            FatalAgainHost again;
            ScopedInstall<FatalErrorHost> install(&again);
            App::Fatal("first fatal error");
        },
        testing::ExitedWithCode(1), testing::Not(HasSubstr("second")));
    // Only the first message is logged: the nested call exits with code 1 before it logs or shows
    // anything.
    EXPECT_EQ(LogText(), "09:05:03 first fatal error\n");
}

TEST_F(AppDeathTest, FatalByIdExitsWithOne)
{
    EXPECT_EXIT(
        {
            ScopedInstall<FatalErrorHost> standard(nullptr);
            App::FatalById(1100, "garden.qdt");
        },
        testing::ExitedWithCode(1), "Error opening garden.qdt");
}

TEST_F(AppTest, TheFontListAskedForIsMadeWhenFirstReadAndThenKept)
{
    // Both lists are emptied so that the test does not depend on what was made before it.
    app.GetFontFamilies().clear();
    app.GetFontListText().clear();
    EXPECT_TRUE(app.GetFontFamilies().empty()) << "listed without being asked";
    app.AskForFontList();
    // The first read after the request makes the list. The text and the families are copied here,
    // so the change made further down does not alter what they are compared with.
    const std::string text = app.GetFontListText();
    const std::vector<std::string> families = app.GetFontFamilies();
    ASSERT_FALSE(families.empty());
    // The text is the heading from the string table followed by a comma and a name for each
    // family, so two families A and B would give "Font,A,B".
    std::string expected = LoadString(1764);
    for (const std::string& family : families)
        expected += "," + family;
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.rfind("Font,", 0), 0u);
    // Once made, the list is the readers': it is not made again over what they changed.
    app.GetFontFamilies().push_back("Kept");
    EXPECT_EQ(app.GetFontFamilies().back(), "Kept");
    EXPECT_EQ(app.GetFontFamilies().size(), families.size() + 1);
    // Emptied again so that the added name does not reach later tests.
    app.GetFontFamilies().clear();
    app.GetFontListText().clear();
}

TEST_F(AppTest, TheApplicationOwnsOneSoundSystem)
{
    // The same object must come back from each call, and asking for it does not enable sound.
    SoundSystem& first = app.GetSoundSystem();
    EXPECT_EQ(&app.GetSoundSystem(), &first);
    EXPECT_FALSE(first.IsEnabled()) << "set up by start-up, not by its making";
}

} // namespace
