// The material list in the running program: started on a private X server with a window manager, with a landscape
// whose objects add three categories of entries, the list is opened from the Tools menu as a user opens it, and the
// screen shows it (judged by PIL); Escape closes it and its placement is kept.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "platform/settings/QtSettingsStore.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"

namespace {

constexpr const char* kFrameTitle = "Brellow Tavik by Quillmoor - Untitled";
constexpr const char* kDialogTitle = "Project Material List";
// Generous: the test command runs many programs side by side.
constexpr int kWaitMs = 90000;

bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The centres of the menu bar's titles, left to right: the runs of dark text along the middle of the bar, which
// takes the client area's top down to where the frame's background starts again above the view.
std::vector<QPoint> MenuTitles(const QImage& screen, const QRect& client)
{
    const QRgb background = screen.pixel(client.topLeft() + QPoint(3, 3)) & 0xFFFFFFu;
    int viewTop = client.center().y();
    while (viewTop > client.top() && (screen.pixel(client.center().x(), viewTop - 1) & 0xFFFFFFu) != background)
        --viewTop;
    const int top = client.top();
    const int bottom = viewTop - 8;
    const int row = (top + bottom) / 2;
    std::vector<QPoint> titles;
    int runStart = -1;
    int lastDark = -100;
    for (int x = client.left(); x < client.right(); ++x) {
        bool dark = false;
        for (int y = top + 2; y < bottom - 2 && !dark; ++y) {
            const QRgb p = screen.pixel(x, y);
            dark = qRed(p) + qGreen(p) + qBlue(p) < 300;
        }
        if (!dark)
            continue;
        if (x - lastDark > 8) {
            if (runStart >= 0)
                titles.emplace_back((runStart + lastDark) / 2, row);
            runStart = x;
        }
        lastDark = x;
    }
    if (runStart >= 0)
        titles.emplace_back((runStart + lastDark) / 2, row);
    return titles;
}

class MatListProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* build = std::getenv("BRELLOW_BUILD_DIR");
        program =
            std::filesystem::absolute(std::string(build ? build : ".") + "/tests/catalog_window_program").string();
        if (!std::filesystem::exists(program))
            GTEST_SKIP() << program << " is not built";
        for (const char* tool : {"Xvfb", "openbox", "import", "xdotool"})
            ASSERT_TRUE(OnPath(tool)) << tool << " is missing (scripts/test installs it)";
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-matlist-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* folder : {"home", "config", "runtime"})
            std::filesystem::create_directories(root / folder);
        ::chmod((root / "runtime").c_str(), 0700);
        std::filesystem::create_directory_symlink(std::string(BRELLOW_SOURCE_DIR) + "/data", root / "home/data");
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }

    std::unique_ptr<ChildProcess> Start(const PrivateDisplay& display)
    {
        return std::make_unique<ChildProcess>(
            program, std::vector<std::string>{"-software"},
            std::vector<std::string>{"DISPLAY=" + display.Name(), "XDG_CONFIG_HOME=" + (root / "config").string(),
                                     "XDG_CONFIG_DIRS=" + (root / "config/system").string(),
                                     "XDG_RUNTIME_DIR=" + (root / "runtime").string(), "LIBGL_ALWAYS_SOFTWARE=1",
                                     "QT_QPA_PLATFORM=xcb", "BRELLOW_SOFTWARE_GL", "ALSOFT_DRIVERS=null"},
            (root / "home").string());
    }

    std::string Log() const
    {
        std::ifstream in(root / "home/log.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool WaitForLog(ChildProcess& child, const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Log().find(text) != std::string::npos)
                return true;
            if (!child.Running())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The client window with the title (id 0 when none comes in time).
    PrivateDisplay::ClientWindow WaitForWindow(const PrivateDisplay& display, const std::string& title)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
                if (window.title == title && window.rect.width() > 0)
                    return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    bool WaitForNoWindow(const PrivateDisplay& display, const std::string& title)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            bool there = false;
            for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
                there = there || window.title == title;
            if (!there)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool Xdotool(const PrivateDisplay& display, const std::vector<std::string>& arguments)
    {
        ChildProcess tool("xdotool", arguments, {"DISPLAY=" + display.Name()}, root.string());
        return tool.Wait(kWaitMs) && tool.ExitCode() == 0;
    }

    std::string program;
    std::filesystem::path root;
};

TEST_F(MatListProgramTest, TheToolsMenuOpensTheListWithItsHeadingAndTotalRows)
{
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto child = Start(display);
    ASSERT_TRUE(WaitForLog(*child, "Material list test landscape ready")) << child->Output();
    ASSERT_TRUE(WaitForLog(*child, "Viewport: first frame presented")) << child->Output();
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kFrameTitle);
    ASSERT_NE(frame.id, 0u);

    // Tools is the sixth title of the menu bar; its last item is the material list.
    const QImage screen = display.Grab();
    ASSERT_FALSE(screen.isNull());
    const std::vector<QPoint> titles = MenuTitles(screen, frame.rect);
    ASSERT_GE(titles.size(), 7u);
    const QPoint tools = titles[5];
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(tools.x()), std::to_string(tools.y())}));
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Xdotool(display, {"key", "Up"}));
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, kDialogTitle);
    ASSERT_NE(dialog.id, 0u) << Log();
    // Once the dialog has painted.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const QImage shown = display.Grab();
    ASSERT_FALSE(shown.isNull());
    const std::filesystem::path picture = root / "dialog.png";
    ASSERT_TRUE(shown.copy(dialog.rect).save(QString::fromStdString(picture.string())));
    // The list's rows on the screen: the three headings' colour above the total row's, each over a band the width of
    // the list window.
    const JudgeRun run =
        OutsideJudge::Run("import sys\n"
                          "from PIL import Image\n"
                          "im = Image.open(sys.argv[1]).convert('RGB')\n"
                          "def rows(color):\n"
                          "    return [y for y in range(im.height)\n"
                          "            if sum(1 for x in range(im.width) if im.getpixel((x, y)) == color) > 200]\n"
                          "heading = rows((192, 220, 255))\n"
                          "total = rows((255, 255, 192))\n"
                          "assert len(heading) >= 3 * 10, heading\n"
                          "assert len(total) >= 10, total\n"
                          "assert max(heading) < min(total), (heading, total)\n"
                          "bands = sum(1 for a, b in zip(heading, heading[1:]) if b != a + 1) + 1\n"
                          "assert bands == 3, heading\n",
                          {picture.string()});
    EXPECT_TRUE(run.Ok()) << run.output << run.errors;

    // Escape closes it as Cancel does, and its placement is kept.
    ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
    ASSERT_TRUE(WaitForNoWindow(display, kDialogTitle));
    // A close that comes while the dialog's end is still being handled may go unseen: it is asked again, as a user
    // clicks the close box again.
    bool ended = false;
    for (int attempt = 0; attempt < kWaitMs / 10000 && !ended; ++attempt) {
        display.Close(frame.id);
        ended = child->Wait(10000);
    }
    EXPECT_TRUE(ended) << Log();
    EXPECT_EQ(child->ExitCode(), 0) << child->Output();
    QtSettingsStore store((root / "config/Quillmoor/Brellow Tavik.ini").string(), "");
    std::vector<uint8_t> placement;
    ASSERT_TRUE(store.GetBinary("Settings", "MatListDlg", placement));
    EXPECT_EQ(placement.size(), 44u);
}

} // namespace
