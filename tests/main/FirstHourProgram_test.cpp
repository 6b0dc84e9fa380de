// What a new user meets in the program's first hour, in the running program: started as a user starts it on a
// private X server with a window manager, driven by xdotool and judged by PIL on the screen's grabs. The welcome menu
// greys the choices that cannot run and is gone from the screen before the Open dialog comes; the Walkthrough tab
// brings the walkthrough settings, whose Cancel changes nothing; File > Print and the material list print to a PDF file,
// without a printer, on the paper File > Print Setup chose; Program settings shows its texts whole; and a
// background picture imported in a home prepared as scripts/run prepares it leaves the checkout as it was.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QRect>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/dialogs/DialogUnits.h"
#include "app/dialogs/IntroDlg.h"
#include "catalog/MatListDlg.h"
#include "support/GuiApplication.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"
#include "support/WidgetsApplication.h"

namespace {

namespace fs = std::filesystem;

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The menus of the bar, as many to the left of File (Left from File wraps to Help): Tools, and Settings.
constexpr int kToolsMenu = 2;
constexpr int kSettingsMenu = 4;

class FirstHourProgramTest : public ProgramFixture
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("main_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    FirstHourProgramTest() : ProgramFixture("brellow", {"xdotool", "pdftoppm"}, "brellow-first-hour") {}

    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BRELLOW_REQUIRE_GUI();
        if (!OutsideJudge::Has("PIL"))
            GTEST_SKIP() << "PIL is missing";
    }

    // The welcome menu stays away at start-up.
    void WithoutWelcomeMenu()
    {
        fs::create_directories(root / "config/Quillmoor");
        std::ofstream(root / "config/Quillmoor/Brellow Tavik.ini") << "[Settings]\nShowIntro=0\n";
    }

    // Starts the program on the software device and waits for its frame's first picture.
    std::unique_ptr<ChildProcess> StartProgram(const PrivateDisplay& display, std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), "-software");
        auto child = Start(display, arguments);
        EXPECT_TRUE(WaitForLog(*child, kFirstFramePresented)) << child->Output();
        return child;
    }

    // Opens File by its letter, goes lefts menus to the left (each opens with its first item that runs lit; no item
    // passed on the way opens a sub-menu), then ups items up (from the first, the first Up goes to the last item),
    // and chooses the item.
    void ChooseFromMenu(const PrivateDisplay& display, int lefts, int ups)
    {
        ASSERT_TRUE(Xdotool(display, {"key", "alt+f"}));
        Pause(500);
        for (int i = 0; i < lefts; ++i) {
            ASSERT_TRUE(Xdotool(display, {"key", "Left"}));
            Pause(200);
        }
        for (int i = 0; i < ups; ++i)
            ASSERT_TRUE(Xdotool(display, {"key", "Up"}));
        Pause(200);
        ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    }

    void ClickAt(const PrivateDisplay& display, QPoint at)
    {
        ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y())}));
        Pause(200);
        ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    }

    // The window with that title once the window manager has given it the keyboard (keys typed before then go to
    // the window that had it) and its place holds still; id 0 when that does not come in time.
    PrivateDisplay::ClientWindow WaitForKeyboard(const PrivateDisplay& display, const std::string& title)
    {
        const PrivateDisplay::ClientWindow window = WaitForWindow(display, title);
        if (window.id == 0 || !WaitForActive(display, window.id))
            return {};
        return WaitForStillWindow(display, title);
    }

    // Whether the file is a whole PDF: its writer puts the end-of-file mark last.
    static bool WholePdf(const fs::path& pdf)
    {
        std::ifstream in(pdf, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        const size_t mark = text.rfind("%%EOF");
        return text.rfind("%PDF", 0) == 0 && mark != std::string::npos &&
               text.find_first_not_of("\r\n ", mark + 5) == std::string::npos;
    }

    // The print dialog over the page setup's printer: its output file is the path, and Print writes it.
    void PrintToPdf(const PrivateDisplay& display, const fs::path& pdf)
    {
        // The output file's row takes the typed path only once the dialog has the keyboard.
        ASSERT_NE(WaitForKeyboard(display, "Print").id, 0u) << testing::PrintToString(Titles(display));
        ASSERT_TRUE(Xdotool(display, {"key", "alt+f"}));
        ASSERT_TRUE(Xdotool(display, {"key", "ctrl+a"}));
        ASSERT_TRUE(Xdotool(display, {"type", "--delay", "10", pdf.string()}));
        ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
        ASSERT_TRUE(WaitForNoWindow(display, "Print"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
        while (std::chrono::steady_clock::now() < until && !WholePdf(pdf))
            Pause(100);
        ASSERT_TRUE(WholePdf(pdf)) << pdf << (fs::exists(pdf) ? " is not a whole PDF" : " is missing") << "\n"
                                   << testing::PrintToString(Log());
    }

    // A picture of the screen's rectangle saved for the judge.
    std::string Saved(const QImage& screen, const QRect& rect, const std::string& name)
    {
        const fs::path path = root / name;
        EXPECT_TRUE(screen.copy(rect).save(QString::fromStdString(path.string())));
        return path.string();
    }

    // Runs the judge's program over the arguments; its failure is the test's.
    void Judge(const std::string& program, const std::vector<std::string>& arguments)
    {
        const JudgeRun run = OutsideJudge::Run("import sys\nfrom PIL import Image\n" + program, arguments);
        EXPECT_TRUE(run.Ok()) << run.output << run.errors;
    }
};

// The welcome menu greys the choice that cannot run in this build (the web page without an address; the sample the
// program ships and the Landscape Wizard run): grey pixels, not lit under the pointer, and a click leaves the menu
// open. "Open a saved landscape" closes it before the Open dialog comes up: where the menu was, outside the dialog,
// nothing of it stays.
TEST_F(FirstHourProgramTest, TheWelcomeMenuGreysWhatCannotRunAndIsGoneBeforeTheOpenDialog)
{
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    // In a home of its own: the samples folder, made as the menu is shown, brings the shipped sample.
    auto child = Start(display, {"-software"}, {"HOME=" + (root / "home").string()});
    ASSERT_NE(WaitForWindow(display, IntroDlg::kTitle).id, 0u) << child->Output();
    // Where the menu is once it has been centred on the frame.
    Pause(1500);
    const PrivateDisplay::ClientWindow menu = WaitForWindow(display, IntroDlg::kTitle);
    ASSERT_NE(menu.id, 0u);
    ASSERT_EQ(menu.rect.size(), QSize(IntroDlg::kWidth, IntroDlg::kHeight));
    // The pointer over the web page's choice: it is not lit.
    const QPoint web = menu.rect.topLeft() + IntroDlg::ChoiceRect(IntroDlg::kWebChoice).center();
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(web.x()), std::to_string(web.y())}));
    Pause(500);
    const QImage shown = display.Grab();
    ASSERT_FALSE(shown.isNull());
    const std::string picture = Saved(shown, menu.rect, "menu.png");
    std::vector<std::string> arguments{picture};
    for (int choice = 0; choice <= IntroDlg::kWebChoice; ++choice) {
        const QRect r = IntroDlg::ChoiceRect(choice);
        for (const int v : {r.left(), r.top(), r.right(), r.bottom()})
            arguments.push_back(std::to_string(v));
    }
    // The falling seeds are drawn over the grey: a choice is greyed when nearly all of it is grey.
    Judge("im = Image.open(sys.argv[1]).convert('RGB')\n"
          "v = [int(a) for a in sys.argv[2:]]\n"
          "def grey(i):\n"
          "    l, t, r, b = v[4 * i:4 * i + 4]\n"
          "    n = g = 0\n"
          "    for y in range(t, b + 1, 2):\n"
          "        for x in range(l, r + 1, 2):\n"
          "            p = im.getpixel((x, y))\n"
          "            n += 1\n"
          "            g += max(p) - min(p) <= 2\n"
          "    return g / n\n"
          "shares = [grey(i) for i in range(5)]\n"
          "assert shares[4] > 0.85, shares\n"
          "assert shares[0] < 0.5 and shares[1] < 0.5 and shares[2] < 0.5 and shares[3] < 0.5, shares\n",
          arguments);
    // A click on a greyed choice keeps the menu.
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    Pause(800);
    EXPECT_THAT(Titles(display), testing::Contains(IntroDlg::kTitle));

    const QPoint open = menu.rect.topLeft() + IntroDlg::ChoiceRect(0).center();
    ClickAt(display, open);
    const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, "Open");
    ASSERT_NE(dialog.id, 0u) << testing::PrintToString(Titles(display));
    EXPECT_TRUE(WaitForNoWindow(display, IntroDlg::kTitle));
    Pause(1500);
    const QImage after = display.Grab();
    ASSERT_FALSE(after.isNull());
    const std::string afterPicture = Saved(after, menu.rect, "after.png");
    // The dialog's frame as the window manager draws it lies a little around its client area.
    const QRect covered = dialog.rect.adjusted(-8, -32, 8, 8).translated(-menu.rect.topLeft());
    Judge("before = Image.open(sys.argv[1]).convert('RGB')\n"
          "after = Image.open(sys.argv[2]).convert('RGB')\n"
          "l, t, r, b = [int(a) for a in sys.argv[3:7]]\n"
          "n = same = 0\n"
          "for y in range(0, after.height, 2):\n"
          "    for x in range(0, after.width, 2):\n"
          "        if l <= x <= r and t <= y <= b:\n"
          "            continue\n"
          "        n += 1\n"
          "        same += before.getpixel((x, y)) == after.getpixel((x, y))\n"
          "assert n > 1000, n\n"
          "assert same < n * 0.05, (same, n)\n",
          {picture, afterPicture, std::to_string(covered.left()), std::to_string(covered.top()),
           std::to_string(covered.right()), std::to_string(covered.bottom())});
    ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Open"));
    CloseNormally(display, *child);
}

// The Walkthrough tab's label is as dark as the other tabs' while its command can run; a click on it brings the
// walkthrough settings, and their Cancel leaves everything as it was: the strip as before and no walkthrough.
TEST_F(FirstHourProgramTest, TheWalkthroughTabOpensTheWalkthroughSettingsAndTheirCancelChangesNothing)
{
    WithoutWelcomeMenu();
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto child = StartProgram(display);
    const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    // The view tabs' strip: at the bottom left of the view, above the status line (two lines high) and its margin,
    // past the tool bar; a tab is the tab picture's width, one pixel apart, the first 4 pixels in.
    const QImage tab(QStringLiteral(":/brellow/bitmaps/2053.png"));
    ASSERT_FALSE(tab.isNull());
    const QRect client = frame.rect;
    const int stripLeft = client.left() + 45 + 8;
    const int stripBottom = client.bottom() - 26 - 8;
    const auto tabRect = [&](int k) {
        return QRect(stripLeft + 4 + k * (tab.width() + 1), stripBottom + 1 - tab.height(), tab.width(), tab.height());
    };
    const QRect strip(QPoint(stripLeft, tabRect(0).top()), tabRect(2).bottomRight() + QPoint(8, 0));
    const QImage before = GrabStill(display, 10, 200);
    const std::string beforePicture = Saved(before, strip, "strip.png");
    std::vector<std::string> arguments{beforePicture};
    for (int k = 0; k < 3; ++k) {
        const QRect r = tabRect(k).translated(-strip.topLeft()).adjusted(6, 4, -6, -4);
        for (const int v : {r.left(), r.top(), r.right(), r.bottom()})
            arguments.push_back(std::to_string(v));
    }
    // Black letters on every tab: the walkthrough's is live too.
    Judge("im = Image.open(sys.argv[1]).convert('L')\n"
          "v = [int(a) for a in sys.argv[2:]]\n"
          "def darkest(k):\n"
          "    l, t, r, b = v[4 * k:4 * k + 4]\n"
          "    return min(im.getpixel((x, y)) for y in range(t, b + 1) for x in range(l, r + 1))\n"
          "d = [darkest(k) for k in range(3)]\n"
          "assert d[0] < 50 and d[1] < 50 and d[2] < 50, d\n",
          arguments);
    ClickAt(display, tabRect(2).center());
    const PrivateDisplay::ClientWindow settings = WaitForWindow(display, "Liveview Walkthrough Settings");
    ASSERT_NE(settings.id, 0u) << testing::PrintToString(Titles(display));
    ASSERT_TRUE(WaitForActive(display, settings.id));
    ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Liveview Walkthrough Settings"));
    // The pointer away from the strip, so that no tab is lit under it.
    ASSERT_TRUE(
        Xdotool(display, {"mousemove", std::to_string(client.center().x()), std::to_string(client.top() + 200)}));
    Pause(1500);
    const QImage after = GrabStill(display, 10, 200);
    const std::string afterPicture = Saved(after, strip, "strip-after.png");
    Judge("a = Image.open(sys.argv[1]).convert('RGB')\n"
          "b = Image.open(sys.argv[2]).convert('RGB')\n"
          "assert list(a.getdata()) == list(b.getdata())\n",
          {beforePicture, afterPicture});
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("Liveview"), std::string::npos) << line;
    CloseNormally(display, *child);
}

// File > Print Setup chooses landscape paper on a machine without a printer; the material list's Print then prints
// to a PDF file on that paper (its total row there), and File > Print prints the view there too, on each device.
TEST_F(FirstHourProgramTest, TheMaterialListAndTheViewPrintToAPdfFileOnThePaperOfPrintSetup)
{
    WithoutWelcomeMenu();
    for (const bool hardware : {false, true}) {
        const std::string device = hardware ? "hardware" : "software";
        SCOPED_TRACE(device);
        fs::remove(root / "home/log.txt");
        PrivateDisplay display(1280, 1024);
        ASSERT_TRUE(display.IsReady()) << display.Why();
        auto child = hardware ? Start(display, {}, HardwareEnvironment()) : Start(display, {"-software"});
        ASSERT_TRUE(WaitForLog(*child, kFirstFramePresented)) << child->Output();
        const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kUntitledFrameTitle);
        ASSERT_NE(frame.id, 0u);
        if (hardware && !HardwareDeviceMade()) {
            CloseNormally(display, *child);
            GTEST_SKIP() << "no OpenGL 3.3 on this display";
        }

        // File > Print Setup, by the letters of the menu and its item, typed into the frame once it has the
        // keyboard.
        ASSERT_NE(WaitForKeyboard(display, kUntitledFrameTitle).id, 0u);
        ASSERT_TRUE(Xdotool(display, {"key", "alt+f"}));
        Pause(500);
        ASSERT_TRUE(Xdotool(display, {"key", "r"}));
        // Clicked where it stays, once placed.
        const PrivateDisplay::ClientWindow setup = WaitForKeyboard(display, "Page Setup");
        ASSERT_NE(setup.id, 0u) << testing::PrintToString(Titles(display));
        // The orientation's "Landscape" button of the page setup dialog.
        ClickAt(display, setup.rect.topLeft() + QPoint(60, 198));
        Pause(300);
        ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
        ASSERT_TRUE(WaitForNoWindow(display, "Page Setup"));

        ASSERT_NE(WaitForKeyboard(display, kUntitledFrameTitle).id, 0u);
        ChooseFromMenu(display, kToolsMenu, 1);
        const PrivateDisplay::ClientWindow list = WaitForKeyboard(display, "Project Material List");
        ASSERT_NE(list.id, 0u) << testing::PrintToString(Titles(display));
        // Print... is the fifth button of the list's column.
        const MatListDlg::Placement placement = MatListDlg::LayoutFor(list.rect.size());
        ClickAt(display, list.rect.topLeft() + placement.buttons[4].center());
        const fs::path listPdf = root / (device + "-list.pdf");
        PrintToPdf(display, listPdf);
        // ESC closes the list once it has the keyboard back from the print dialog.
        ASSERT_NE(WaitForKeyboard(display, "Project Material List").id, 0u);
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        ASSERT_TRUE(WaitForNoWindow(display, "Project Material List"));

        ASSERT_NE(WaitForKeyboard(display, kUntitledFrameTitle).id, 0u);
        ASSERT_TRUE(Xdotool(display, {"key", "alt+f"}));
        Pause(500);
        ASSERT_TRUE(Xdotool(display, {"key", "p"}));
        const fs::path viewPdf = root / (device + "-view.pdf");
        PrintToPdf(display, viewPdf);

        // Each on landscape paper: the list with its total row, the view with the grass of the new landscape.
        Judge("import subprocess, os\n"
              "def page(pdf):\n"
              "    subprocess.run(['pdftoppm', '-r', '30', '-png', '-f', '1', '-l', '1', '-singlefile', pdf, pdf],\n"
              "                   check=True)\n"
              "    return Image.open(pdf + '.png').convert('RGB')\n"
              "listed = page(sys.argv[1])\n"
              "view = page(sys.argv[2])\n"
              "for im in (listed, view):\n"
              "    assert im.width > im.height, im.size\n"
              "pixels = list(listed.getdata())\n"
              "assert sum(1 for p in pixels if p == (255, 255, 192)) > 50, 'no total row'\n"
              "pixels = list(view.getdata())\n"
              "green = sum(1 for p in pixels if p[1] > p[0] and p[1] > p[2] and p[1] > 40)\n"
              "assert green > len(pixels) // 4, green\n",
              {listPdf.string(), viewPdf.string()});
        CloseNormally(display, *child);
    }
}

// Program settings in the running program: the hardware button's caption (greyed on the software device) lies between
// its caps, inside its outline, and the labels' texts end before their right edges (nothing of a letter on their last
// columns).
TEST_F(FirstHourProgramTest, ProgramSettingsShowsItsTextsWhole)
{
    WithoutWelcomeMenu();
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto child = StartProgram(display);
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    ChooseFromMenu(display, kSettingsMenu, 2);
    const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, "Program Settings");
    ASSERT_NE(dialog.id, 0u) << testing::PrintToString(Titles(display));
    Pause(800);
    const QImage screen = display.Grab();
    ASSERT_FALSE(screen.isNull());
    const std::string picture = Saved(screen, dialog.rect, "settings.png");
    // The texts' rectangles as the dialog lays them out: the hardware button, then the three labels.
    std::vector<std::string> arguments{picture};
    for (const QRect& r : {DialogRect(156, 67, 82, 14), DialogRect(122, 35, 64, 10), DialogRect(209, 35, 32, 10),
                           DialogRect(17, 153, 56, 10)})
        for (const int v : {r.left(), r.top(), r.right(), r.bottom()})
            arguments.push_back(std::to_string(v));
    Judge("im = Image.open(sys.argv[1]).convert('L')\n"
          "v = [int(a) for a in sys.argv[2:]]\n"
          "def ink(l, t, r, b, limit):\n"
          "    return [x for x in range(l, r + 1) for y in range(t, b + 1) if im.getpixel((x, y)) < limit]\n"
          "l, t, r, b = v[0:4]\n"
          "caption = ink(l + 3, t + 4, r - 3, b - 4, 150)\n"
          "assert caption, 'no caption'\n"
          "assert min(caption) >= l + 6 and max(caption) <= r - 6, (l, r, min(caption), max(caption))\n"
          "for k in range(1, 4):\n"
          "    l, t, r, b = v[4 * k:4 * k + 4]\n"
          "    text = ink(l + 1, t + 1, r - 1, b - 1, 130)\n"
          "    assert text, ('no text', k)\n"
          "    assert max(text) <= r - 2, (k, r, max(text))\n",
          arguments);
    ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Program Settings"));
    CloseNormally(display, *child);
}

// The program run from a home prepared as scripts/run prepares it (the bundled data copied, not linked): importing
// a background picture writes into that home and leaves the checkout's files as they were.
TEST_F(FirstHourProgramTest, ABackgroundPictureImportedInTheRunHomeLeavesTheCheckoutAlone)
{
    if (!OnPath("git") || !fs::exists(fs::path(BRELLOW_SOURCE_DIR) / ".git"))
        GTEST_SKIP() << "the checkout is no git work tree";
    const auto status = [this] {
        ChildProcess git("git",
                         {"-C", BRELLOW_SOURCE_DIR, "status", "--porcelain", "--untracked-files=all", "--", "data"}, {},
                         root.string());
        EXPECT_TRUE(git.Wait(kProgramWaitMs));
        return git.Output();
    };
    const std::string before = status();
    // The home as scripts/run makes it.
    const fs::path home = root / "home";
    fs::remove(home / "data");
    const std::string build = std::getenv("BRELLOW_BUILD_DIR") ? std::getenv("BRELLOW_BUILD_DIR") : ".";
    ChildProcess prepare("bash",
                         {"-c", std::string("source '") + BRELLOW_SOURCE_DIR + "/scripts/common.sh' && prepare_home '" +
                                    fs::absolute(build).string() + "' '" + home.string() + "'"},
                         {}, root.string());
    ASSERT_TRUE(prepare.Wait(kProgramWaitMs));
    ASSERT_EQ(prepare.ExitCode(), 0) << prepare.Output();
    ASSERT_TRUE(fs::is_directory(home / "data") && !fs::is_symlink(home / "data"));
    ASSERT_TRUE(fs::exists(home / "data/default"));
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(0xFF3366AAu);
    const fs::path photoPath = root / "garden photo.png";
    ASSERT_TRUE(photo.save(QString::fromStdString(photoPath.string())));

    WithoutWelcomeMenu();
    PrivateDisplay display(1280, 1024);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto child = StartProgram(display);
    const PrivateDisplay::ClientWindow frame = WaitForWindow(display, kUntitledFrameTitle);
    ASSERT_NE(frame.id, 0u);
    ChooseFromMenu(display, kSettingsMenu, 1);
    const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, "Background picture settings");
    ASSERT_NE(dialog.id, 0u) << testing::PrintToString(Titles(display));
    Pause(800);
    // A click on the picture asks for the picture to import.
    ClickAt(display, dialog.rect.topLeft() + DialogRect(17, 45, 110, 80).center());
    const PrivateDisplay::ClientWindow files = WaitForWindow(display, "Open");
    ASSERT_NE(files.id, 0u) << testing::PrintToString(Titles(display));
    Pause(800);
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "10", photoPath.string()}));
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Open"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until && !fs::exists(home / "data/picture/imported/garden photo.png"))
        Pause(100);
    EXPECT_TRUE(fs::exists(home / "data/picture/imported/garden photo.png"));
    // Cancel: the picture stays imported.
    ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
    ASSERT_TRUE(WaitForNoWindow(display, "Background picture settings"));
    CloseNormally(display, *child);
    EXPECT_EQ(status(), before) << "the checkout's data changed";
}

} // namespace
