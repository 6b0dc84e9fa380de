// Keys typed on the keyboard, sent by xdotool through the X server to the program's window: the accelerators act
// while the view has the keyboard focus, the view has it again after a menu, a pop-up or a dialog of ours, and a
// text field of the frame takes its letters for itself. The whole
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
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/base/UndoAction.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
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
    bool Type(const std::string& keys) { return Xdotool({"key", "--clearmodifiers", keys}); }
    // Moves the pointer to the screen point (and clicks there with the left button).
    bool MoveTo(const QPoint& point)
    {
        return Xdotool({"mousemove", std::to_string(point.x()), std::to_string(point.y())});
    }
    bool Click(const QPoint& point)
    {
        return Xdotool({"mousemove", std::to_string(point.x()), std::to_string(point.y()), "click", "1"});
    }
    bool Xdotool(const std::vector<std::string>& arguments)
    {
        ChildProcess xdotool(kXdotool, arguments, {}, fs::current_path().string());
        // The events are read while xdotool runs: it waits for nothing of ours.
        const bool ended = WaitFor([&xdotool] { return !xdotool.Running(); });
        return ended && xdotool.ExitCode() == 0;
    }

    // Shows the frame, active, with the keyboard focus on the view.
    void ShowWithTheViewsFocus()
    {
        frame->show();
        frame->raise();
        frame->activateWindow();
        // A request the window manager refused (one older than the focus it last gave) is asked again.
        int polls = 0;
        ASSERT_TRUE(WaitFor([this, &polls] {
            if (QApplication::activeWindow() == frame && frame->windowHandle()->isExposed())
                return true;
            if (++polls % 20 == 0)
                frame->activateWindow();
            return false;
        })) << "the frame is not active";
        View* view = View::Current();
        ASSERT_NE(view, nullptr);
        Viewport* viewport = view->GetViewport();
        ASSERT_NE(viewport, nullptr);
        view->setFocus();
        ASSERT_TRUE(WaitForTheViewsWindow(viewport)) << "the view did not take the keyboard focus";
    }

    // The window manager may still be giving the frame its focus when the view asks for it: the view's window asks
    // again until the server has given it the focus.
    static bool WaitForTheViewsWindow(Viewport* viewport)
    {
        int polls = 0;
        return WaitFor([viewport, &polls] {
            if (QGuiApplication::focusWindow() == viewport)
                return true;
            if (++polls % 20 == 0)
                viewport->requestActivate();
            return false;
        });
    }

    // The view's window has the keys (again), and Ctrl+Z typed now undoes the program's last action.
    void ExpectTheViewsUndo()
    {
        Viewport* viewport = View::Current()->GetViewport();
        ASSERT_TRUE(WaitFor([viewport] { return QGuiApplication::focusWindow() == viewport; }))
            << "the view did not get the keys back";
        app.AddUndoAction(std::make_unique<CutAction>());
        ASSERT_TRUE(Type("ctrl+z"));
        EXPECT_TRUE(WaitFor([this] { return !app.GetUndoName() && app.GetRedoName() == "Cut"; }))
            << "Ctrl+Z did not reach the view";
    }

    AppWin* frame = nullptr;
};

// Runs in the child only, on the private display.
TEST_F(AppWinKeysTest, KeysChild)
{
    // The pointer away from the view: moving over it takes the focus back from a field of the frame.
    ChildProcess pointer(kXdotool, {"mousemove", "0", "0"}, {}, fs::current_path().string());
    ASSERT_TRUE(pointer.Wait(10000));
    // The view has the keyboard focus: Ctrl+Z undoes, Delete deletes.
    ShowWithTheViewsFocus();
    if (HasFatalFailure())
        return;
    Viewport* viewport = View::Current()->GetViewport();
    Scene* scene = Scene::Get();
    ASSERT_NE(scene, nullptr);
    ExpectTheViewsUndo();

    // Asked for the keys again while its window has them (as the frame asks on each activation), the view keeps the
    // focus among the frame's widgets: keys the window manager hands the frame itself still reach the accelerators.
    ASSERT_TRUE(WaitForTheViewsWindow(viewport));
    View::Current()->setFocus();
    QCoreApplication::processEvents();
    const QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && View::Current()->isAncestorOf(focused))
        << "the keys went to " << (focused ? focused->metaObject()->className() : "no widget");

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
    int polls = 0;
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
    // An accelerator the field leaves alone reaches the frame, and stays untranslated there.
    const bool gridSnap = Settings::Get()->gridSnap;
    ASSERT_TRUE(Type("ctrl+g"));
    // The keys are all read: a last letter arrives after them.
    ASSERT_TRUE(Type("a"));
    EXPECT_TRUE(WaitFor([field] { return field->text() == "a"; })) << field->text().toStdString();
    EXPECT_EQ(app.GetUndoName(), "Cut") << "a key typed into the field ran the program's Undo";
    EXPECT_EQ(Settings::Get()->gridSnap, gridSnap) << "Ctrl+G typed into the field toggled the grid snap";
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// Runs in the child only, on the private display, the pointer on the menu bar: the keys reach the view again after
// a menu of the menu bar closes (one Escape or two), after the context menu closes and after a dialog of ours ends;
// a text field of the frame that had the keys before a menu keeps them.
TEST_F(AppWinKeysTest, MenusChild)
{
    ShowWithTheViewsFocus();
    if (HasFatalFailure())
        return;
    View* view = View::Current();
    QMenuBar* bar = frame->menuBar();
    ASSERT_GE(bar->actions().size(), 2);
    const QPoint editTitle = bar->mapToGlobal(bar->actionGeometry(bar->actions()[1]).center());
    ASSERT_TRUE(MoveTo(editTitle));
    const auto openEdit = [this, editTitle] {
        ASSERT_TRUE(Click(editTitle));
        ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; })) << "the menu did not open";
    };
    const auto popupGone = [] { return QApplication::activePopupWidget() == nullptr; };

    struct Case
    {
        const char* name;
        std::function<void()> steps;
    };
    const Case cases[] = {
        {"Edit, Escape",
         [&] {
             openEdit();
             ASSERT_TRUE(Type("Escape"));
             ASSERT_TRUE(WaitFor(popupGone));
         }},
        {"Edit, Escape, Escape",
         [&] {
             openEdit();
             ASSERT_TRUE(Type("Escape"));
             ASSERT_TRUE(WaitFor(popupGone));
             ASSERT_TRUE(Type("Escape"));
         }},
        {"the context menu, Escape",
         [&] {
             frame->ShowContextMenu(view->mapToGlobal(view->rect().center()));
             ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
             ASSERT_TRUE(Type("Escape"));
             ASSERT_TRUE(WaitFor(popupGone));
         }},
        {"a message box of ours, Return",
         [&] {
             // Return is typed once the box has the keys; the box runs its own loop meanwhile.
             std::unique_ptr<ChildProcess> typist;
             QTimer watcher;
             QObject::connect(&watcher, &QTimer::timeout, [&typist] {
                 QWidget* box = QApplication::activeModalWidget();
                 if (!typist && box && box->windowHandle() && QGuiApplication::focusWindow() == box->windowHandle())
                     typist = std::make_unique<ChildProcess>(kXdotool, std::vector<std::string>{"key", "Return"},
                                                             std::vector<std::string>{}, fs::current_path().string());
             });
             watcher.start(50);
             EXPECT_EQ(App::MessageBox(6502, "", App::kMbOk), App::kIdOk);
             watcher.stop();
             ASSERT_TRUE(typist != nullptr);
             typist->Wait(10000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.steps();
        if (HasFatalFailure())
            return;
        ExpectTheViewsUndo();
    }

    // A text field of the frame has the keys before the menu: they stay its own after it.
    auto* field = new QLineEdit(frame); // the frame owns its children
    field->setGeometry(8, frame->height() / 2, 240, 28);
    field->show();
    field->raise();
    field->setFocus();
    int polls = 0;
    ASSERT_TRUE(WaitFor([this, field, &polls] {
        if (QApplication::focusWidget() == field && QGuiApplication::focusWindow() == frame->windowHandle())
            return true;
        if (++polls % 20 == 0) {
            frame->windowHandle()->requestActivate();
            field->setFocus();
        }
        return false;
    })) << "the field did not take the keyboard focus";
    openEdit();
    ASSERT_TRUE(Type("Escape"));
    ASSERT_TRUE(WaitFor(popupGone));
    // The second Escape leaves the menu bar: the field has the keys again.
    ASSERT_TRUE(Type("Escape"));
    app.AddUndoAction(std::make_unique<CutAction>());
    ASSERT_TRUE(Type("b"));
    EXPECT_TRUE(WaitFor([field] { return field->text() == "b"; })) << field->text().toStdString();
    ASSERT_TRUE(Type("ctrl+z"));
    EXPECT_TRUE(WaitFor([field] { return field->text().isEmpty(); })) << "the field's own undo did not run";
    EXPECT_EQ(app.GetUndoName(), "Cut") << "a key typed into the field ran the program's Undo";
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// Runs each child test in a child process on a private display with a window manager.
TEST(AppWinKeysRoutingTest, KeysReachTheCommandsFromTheViewAndTheTextFromAField)
{
    if (std::getenv(kKeysChildVariable))
        GTEST_SKIP() << "this is the child";
    ASSERT_TRUE(fs::exists(kXdotool)) << "xdotool is not installed";
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    for (const char* childTest : {"AppWinKeysTest.KeysChild", "AppWinKeysTest.MenusChild"}) {
        SCOPED_TRACE(childTest);
        PrivateDisplay display(1024, 768);
        ASSERT_TRUE(display.IsReady()) << display.Why();
        ChildProcess child(self, {std::string("--gtest_filter=") + childTest},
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
}

} // namespace
