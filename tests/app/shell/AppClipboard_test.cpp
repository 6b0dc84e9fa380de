// The desktop's clipboard between two running copies: one copies an object, the window system's own client (xclip)
// sees our type among the clipboard's targets with a landscape text under it, and a second copy of the program
// (this test program started again) pastes the object. Whether objects can be pasted follows the clipboard as other
// owners take it.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/objects/Object.h"
#include "app/shell/AppClipboard.h"
#include "core/io/PropertyStream.h"
#include "support/GuiApplication.h"
#include "support/PrivateDisplay.h"
#include "support/TestClass.h"
#include "support/WidgetsApplication.h"

namespace {

constexpr const char* kChildVariable = "BRELLOW_CLIPBOARD_SECOND_COPY";

// An object with a name, as a placed model stores one.
class NamedThing : public Object
{
public:
    explicit NamedThing(const ObjectHandle& ownHandle) : Object(ownHandle) {}
    TEST_CLASS(NamedThing, Object);
    void Load(PropertyStream& stream) override
    {
        Object::Load(stream);
        stream.ReadString("Name", name, "");
    }
    void Save(PropertyStream& stream) override
    {
        Object::Save(stream);
        stream.WriteString("Name", name);
    }
    const Box& GetBounds() override { return box; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}

    std::string name;
    Box box{Vec3(0, 0, 0), Vec3(1, 1, 1)};
};

class AppClipboardTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    void SetUp() override
    {
        BRELLOW_REQUIRE_GUI();
        NamedThing::Register();
        App::Get().ResetForTests();
        clipboardInstall.Install(&clipboard);
        scene = Scene::Create();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        App::Get().ResetForTests();
        clipboardInstall.Restore();
    }

    // Runs the program to its end while this program keeps answering the window system (it owns the clipboard).
    static std::unique_ptr<ChildProcess> RunServing(const std::string& program, const std::vector<std::string>& args,
                                                    const std::vector<std::string>& environment)
    {
        auto child = std::make_unique<ChildProcess>(program, args, environment, ".");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            if (child->Wait(20))
                break;
        }
        return child;
    }

    // Answers the window system until the condition holds; false when it did not within a minute.
    static bool ServeUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    AppClipboard clipboard;
    ScopedInstall<Clipboard> clipboardInstall;
    Scene* scene = nullptr;
};

TEST_F(AppClipboardTest, AnotherRunningCopyPastesWhatOneCopiedAndPasteFollowsOtherOwners)
{
    if (std::getenv(kChildVariable))
        GTEST_SKIP() << "this is the second copy";
    auto* thing = static_cast<NamedThing*>(App::Get().CreateObject(NamedThing::classId));
    thing->name = "from the first copy";
    scene->AddObject(thing, true);
    scene->Select({thing});
    ASSERT_TRUE(scene->Copy());

    const std::vector<std::string> display = {std::string("DISPLAY=") + std::getenv("DISPLAY")};
    auto targets = RunServing("/usr/bin/xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}, display);
    EXPECT_EQ(targets->ExitCode(), 0) << targets->Output();
    EXPECT_NE(targets->Output().find(Scene::kClipboardType), std::string::npos) << targets->Output();
    auto bytes = RunServing("/usr/bin/xclip", {"-selection", "clipboard", "-t", Scene::kClipboardType, "-o"}, display);
    EXPECT_EQ(bytes->Output().rfind("FileVersion=202\n[SceneObjects]=0\n", 0), 0u) << bytes->Output();

    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::vector<std::string> environment = display;
    environment.push_back(std::string(kChildVariable) + "=1");
    auto second = RunServing(self, {"--gtest_filter=AppClipboardTest.SecondCopyPastes"}, environment);
    EXPECT_EQ(second->ExitCode(), 0) << second->Output();
    EXPECT_NE(second->Output().find("pasted: from the first copy"), std::string::npos) << second->Output();

    // Whether objects can be pasted follows the clipboard as other owners take it (all in one test: the desktop's
    // clipboard is one for every test on the display).
    EXPECT_TRUE(scene->CanPaste());
    QClipboard* desktop = QGuiApplication::clipboard();
    desktop->setText("plain words");
    EXPECT_FALSE(scene->CanPaste());

    // Other programs take the clipboard: one offering objects, then one offering only text. Each serves it in the
    // foreground until it loses the clipboard.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("brellow-clipboard-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << "FileVersion=202\n[SceneObjects]=0\n";
    ChildProcess objects("/usr/bin/xclip",
                         {"-quiet", "-selection", "clipboard", "-t", Scene::kClipboardType, "-i", file.string()},
                         display, ".");
    EXPECT_TRUE(ServeUntil([&] { return scene->CanPaste(); }));
    ChildProcess text("/usr/bin/xclip", {"-quiet", "-selection", "clipboard", "-i", file.string()}, display, ".");
    EXPECT_TRUE(ServeUntil([&] { return !scene->CanPaste(); }));
    EXPECT_TRUE(objects.Wait(60000)) << "the first program kept the clipboard";

    // Nobody owns the clipboard once it is cleared: it holds nothing.
    desktop->clear();
    EXPECT_FALSE(scene->CanPaste());
    EXPECT_TRUE(text.Wait(60000)) << "the second program kept the clipboard";
    std::filesystem::remove(file);
}

// The second copy's part (run by the test above).
TEST_F(AppClipboardTest, SecondCopyPastes)
{
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "run by AnotherRunningCopyPastesWhatOneCopiedAndPasteFollowsOtherOwners";
    ASSERT_TRUE(scene->CanPaste());
    scene->Paste();
    ASSERT_EQ(scene->GetObjects().GetCount(), 1);
    auto* pasted = dynamic_cast<NamedThing*>(scene->GetObjects().GetUpdateObject(0));
    ASSERT_NE(pasted, nullptr);
    std::printf("pasted: %s\n", pasted->name.c_str());
}

} // namespace
