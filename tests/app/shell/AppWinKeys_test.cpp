// Keys typed on the keyboard, sent by xdotool through the X server to the program's window: the accelerators act
// while the view has the keyboard focus, and a text field of the frame takes its letters for itself. The whole
// program runs in a child of this test on a private display with a window manager, alone there, so no other test's
// window takes the keyboard focus.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/base/UndoAction.h"
#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "app/shell/AppWin.h"
#include "app/view/View.h"
#include "app/view/Viewport.h"
#include "support/PrivateDisplay.h"
#include "support/TestClass.h"
#include "tests/app/shell/StartupFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKeysChildVariable = "BRELLOW_KEYS_CHILD";
constexpr const char* kXdotool = "/usr/bin/xdotool";

class CutAction : public UndoAction
{
public:
    CutAction() : UndoAction(57635) {}
    void Redo() override {}
    void Undo() override {}
};

// A plain selectable object for the delete key.
class KeyTestThing : public Object
{
public:
    explicit KeyTestThing(const ObjectHandle& ownHandle) : Object(ownHandle) {}
    TEST_CLASS(KeyTestThing, Object);
    const Box& GetBounds() override { return box; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}

    Box box{Vec3(0, 0, 0), Vec3(1, 1, 1)};
};

class AppWinKeysTest : public StartupFixture
{
protected:
    void SetUp() override
    {
        if (!std::getenv(kKeysChildVariable))
            GTEST_SKIP() << "runs as the child of the key routing test";
        KeyTestThing::Register();
        StartupFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(app.InitInstance());
        frame = AppWin::Get();
        ASSERT_NE(frame, nullptr);
    }

    // Processes the program's events until done answers true or the deadline passes.
    static bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Types the keys through the X server's test extension: they go where the keyboard focus is, as a user's.
    bool Type(const std::string& keys)
    {
        ChildProcess xdotool(kXdotool, {"key", "--clearmodifiers", keys}, {}, fs::current_path().string());
        // The events are read while xdotool runs: it waits for nothing of ours.
        const bool ended = WaitFor([&xdotool] { return !xdotool.Running(); });
        return ended && xdotool.ExitCode() == 0;
    }

    AppWin* frame = nullptr;
};

// Runs in the child only, on the private display.
TEST_F(AppWinKeysTest, KeysChild)
{
    // The pointer away from the view: moving over it takes the focus back from a field of the frame.
    ChildProcess pointer(kXdotool, {"mousemove", "0", "0"}, {}, fs::current_path().string());
    ASSERT_TRUE(pointer.Wait(10000));
    frame->show();
    frame->raise();
    frame->activateWindow();
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == frame && frame->windowHandle()->isExposed(); }))
        << "the frame is not active";
    View* view = View::Current();
    ASSERT_NE(view, nullptr);
    Viewport* viewport = view->GetViewport();
    ASSERT_NE(viewport, nullptr);
    Scene* scene = Scene::Get();
    ASSERT_NE(scene, nullptr);

    // The view has the keyboard focus: Ctrl+Z undoes, Delete deletes.
    // The window manager may still be giving the frame its focus when the view asks for it: the view's window asks
    // again until the server has given it the focus.
    view->setFocus();
    int polls = 0;
    ASSERT_TRUE(WaitFor([viewport, &polls] {
        if (QGuiApplication::focusWindow() == viewport)
            return true;
        if (++polls % 20 == 0)
            viewport->requestActivate();
        return false;
    })) << "the view did not take the keyboard focus";
    app.AddUndoAction(std::make_unique<CutAction>());
    ASSERT_TRUE(Type("ctrl+z"));
    EXPECT_TRUE(WaitFor([this] { return !app.GetUndoName() && app.GetRedoName() == "Cut"; }))
        << "Ctrl+Z on the view did not undo";

    auto* object = dynamic_cast<Object*>(App::Get().CreateObject(KeyTestThing::classId));
    ASSERT_NE(object, nullptr);
    scene->AddObject(object, true);
    scene->Select({object});
    std::vector<Object*> selection;
    scene->GetSelection(selection, false);
    ASSERT_EQ(selection.size(), 1u);
    ASSERT_TRUE(Type("Delete"));
    EXPECT_TRUE(WaitFor([scene] {
        std::vector<Object*> selected;
        scene->GetSelection(selected, false);
        return selected.empty();
    })) << "Delete on the view did not delete the selection";

    // A text field of the frame has the keyboard focus: its letters and its own undo are its own, no command runs.
    auto* field = new QLineEdit(frame); // the frame owns its children
    field->setGeometry(8, frame->height() / 2, 240, 28);
    field->show();
    field->raise();
    field->setFocus();
    polls = 0;
    ASSERT_TRUE(WaitFor([this, field, viewport, &polls] {
        if (QApplication::focusWidget() == field && QGuiApplication::focusWindow() != viewport)
            return true;
        if (++polls % 20 == 0) {
            frame->windowHandle()->requestActivate();
            field->setFocus();
        }
        return false;
    })) << "the field did not take the keyboard focus";
    app.AddUndoAction(std::make_unique<CutAction>());
    ASSERT_TRUE(Type("z"));
    EXPECT_TRUE(WaitFor([field] { return field->text() == "z"; })) << field->text().toStdString();
    ASSERT_TRUE(Type("ctrl+z"));
    EXPECT_TRUE(WaitFor([field] { return field->text().isEmpty(); })) << "the field's own undo did not run";
    ASSERT_TRUE(Type("Delete"));
    // The keys are all read: a last letter arrives after them.
    ASSERT_TRUE(Type("a"));
    EXPECT_TRUE(WaitFor([field] { return field->text() == "a"; })) << field->text().toStdString();
    EXPECT_EQ(app.GetUndoName(), "Cut") << "a key typed into the field ran the program's Undo";
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST(AppWinKeysRoutingTest, KeysReachTheCommandsFromTheViewAndTheTextFromAField)
{
    if (std::getenv(kKeysChildVariable))
        GTEST_SKIP() << "this is the child";
    ASSERT_TRUE(fs::exists(kXdotool)) << "xdotool is not installed";
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ChildProcess child(self, {"--gtest_filter=AppWinKeysTest.KeysChild"},
                       {"DISPLAY=" + display.Name(), std::string(kKeysChildVariable) + "=1"},
                       fs::current_path().string());
    ASSERT_TRUE(child.Started());
    if (!child.Wait(120000)) {
        child.Kill();
        FAIL() << "the child did not end: " << child.Output();
    }
    EXPECT_EQ(child.ExitCode(), 0) << child.Output();
    EXPECT_NE(child.Output().find("[  PASSED  ] 1 test"), std::string::npos) << child.Output();
}

} // namespace
