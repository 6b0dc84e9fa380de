// The sample garden as a user first meets it, on each device: the program started on a private X server with a
// window manager and a home of its own, driven by xdotool. The welcome menu's "open a sample landscape" offers the
// sample the program ships (copied into the user's new "Sample Landscapes" folder), the open dialog starts in that
// folder, and the garden chosen there shows its house, its water and its plants, as PIL finds them on the screen.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include "app/dialogs/IntroDlg.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"

namespace {

constexpr const char* kFramePrefix = "Brellow Tavik by Quillmoor - ";
constexpr const char* kSampleTitle = "Sample Garden.qdt";

// Shares of pixels by what they show, in boxes of the view where the sample's camera shows its pond and its house
// (fractions of the view): the house's slate roof and blue-grey boards (cool greys, bluer than red by a little but by
// less than 25, neither sky-bright nor dark), the pond's water (a clear blue: blue above green above red, blue at least
// 30 above red, which the boards and the roof never reach), and in the whole view the plants' colours that no lawn, path or wall has (the
// maples' red leaves, the lilacs' purple flowers, the marigolds' and irises' yellows and oranges) and the lawn. Printed:
// water and house in the pond's box, house and water in the house's box, plants, lawn.
const char* const kGardenJudge =
    "import sys\n"
    "from PIL import Image\n"
    "left, top, right, bottom = (int(v) for v in sys.argv[2:6])\n"
    "im = Image.open(sys.argv[1]).convert('RGB')\n"
    "w, h = right - left, bottom - top\n"
    "def kinds(p):\n"
    "    r, g, b = p\n"
    "    k = set()\n"
    "    if r + 8 <= b < r + 25 and abs(g - b) <= 24 and 60 <= b <= 165 and max(r, g, b) - min(r, g, b) <= 45:\n"
    "        k.add('house')\n"
    "    if g > r + 25 and g > b + 25:\n"
    "        k.add('lawn')\n"
    "    if (r > 140 and r > g + 70 and r > b + 70) or (r > 110 and b > 140 and g + 40 < b) or (r > 190 and g > 140 "
    "and b < 80):\n"
    "        k.add('plants')\n"
    "    if 60 <= r <= 200 and g >= r + 12 and b >= g + 4 and b >= r + 30:\n"
    "        k.add('water')\n"
    "    return k\n"
    "def share(box, kind):\n"
    "    x0, y0, x1, y1 = (int(left + box[0] * w), int(top + box[1] * h), int(left + box[2] * w), int(top + box[3] * "
    "h))\n"
    "    n = c = 0\n"
    "    for y in range(y0, y1):\n"
    "        for x in range(x0, x1):\n"
    "            n += 1\n"
    "            c += kind in kinds(im.getpixel((x, y)))\n"
    "    return c / n\n"
    "whole = (0, 0, 1, 1)\n"
    "pond = (0.64, 0.6, 0.82, 0.68)\n"
    "house = (0.43, 0.36, 0.56, 0.41)\n"
    "print('%.4f %.4f %.4f %.4f %.4f %.4f' % (share(pond, 'water'), share(pond, 'house'), share(house, 'house'),\n"
    "      share(house, 'water'), share(whole, 'plants'), share(whole, 'lawn')))\n";

class SampleGardenProgramTest : public ProgramFixture, public testing::WithParamInterface<const char*>
{
protected:
    SampleGardenProgramTest() : ProgramFixture("brellow", {"xdotool"}, "brellow-sample") {}

    bool Hardware() const { return std::string(GetParam()) == "hardware"; }

    // The program in a home of its own: its documents folder, where the samples arrive, is the test's.
    std::unique_ptr<ChildProcess> StartOnDevice(const PrivateDisplay& display)
    {
        std::vector<std::string> environment = Hardware() ? HardwareEnvironment() : std::vector<std::string>{};
        environment.push_back("HOME=" + (root / "home").string());
        return Start(display, Hardware() ? std::vector<std::string>{} : std::vector<std::string>{"-software"},
                     environment);
    }
    // The frame once its title ends with the ending and its place holds still; id 0 when it does not in time.
    PrivateDisplay::ClientWindow WaitForFrameTitle(const PrivateDisplay& display, const std::string& ending)
    {
        const auto titled = [&] {
            for (const PrivateDisplay::ClientWindow& window : display.ClientWindows())
                if (window.title.rfind(kFramePrefix, 0) == 0 && window.title.size() >= ending.size() &&
                    window.title.compare(window.title.size() - ending.size(), ending.size(), ending) == 0)
                    return window;
            return PrivateDisplay::ClientWindow();
        };
        // The title may change again while its place is read (a landscape opened again goes through a new one).
        return WaitForStill(titled);
    }
    // Well inside the view of the frame: past the tool bar and the chrome above it, before the side panel and the
    // view-mode tabs.
    static QRect ViewArea(const QRect& client)
    {
        return QRect(QPoint(client.left() + 70, client.top() + 115),
                     QPoint(client.right() - 265, client.bottom() - 75));
    }
};

} // namespace

TEST_P(SampleGardenProgramTest, TheWelcomeMenusSampleOpensTheGardenWithItsHouseWaterAndPlants)
{
    if (!OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    std::unique_ptr<ChildProcess> brellow = StartOnDevice(display);
    PrivateDisplay::ClientWindow welcome = WaitForWindow(display, IntroDlg::kTitle);
    ASSERT_NE(welcome.id, 0u) << brellow->Output() << testing::PrintToString(Titles(display));
    const PrivateDisplay::ClientWindow untitled = WaitForStillWindow(display, kUntitledFrameTitle);
    ASSERT_NE(untitled.id, 0u);
    // The menu follows the frame to its place within a tick of its animation.
    const auto placed = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    while ((std::abs(welcome.rect.center().x() - untitled.rect.center().x()) > 2 ||
            std::abs(welcome.rect.center().y() - untitled.rect.center().y()) > 2) &&
           std::chrono::steady_clock::now() < placed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        welcome = WaitForWindow(display, IntroDlg::kTitle);
    }
    // The sample arrived with the new folder.
    const std::filesystem::path samples = root / "home/Documents/Brellow Tavik/Sample Landscapes";
    EXPECT_TRUE(std::filesystem::is_regular_file(samples / kSampleTitle));

    const QPoint choice = welcome.rect.topLeft() + IntroDlg::ChoiceRect(1).center();
    ASSERT_TRUE(Xdotool(display, {"mousemove", std::to_string(choice.x()), std::to_string(choice.y())}));
    ASSERT_TRUE(Xdotool(display, {"click", "1"}));
    ASSERT_TRUE(WaitForNoWindow(display, IntroDlg::kTitle)) << "the sample's choice did not run";
    const PrivateDisplay::ClientWindow dialog = WaitForWindow(display, "Open");
    ASSERT_NE(dialog.id, 0u) << testing::PrintToString(Titles(display));
    ASSERT_TRUE(WaitForActive(display, dialog.id));
    // The dialog lists the samples' folder: the name alone opens the garden.
    ASSERT_TRUE(Xdotool(display, {"type", "--delay", "5", kSampleTitle}));
    GrabStill(display, 30, 100, 2);
    ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    // The field's completer may have listed the file by then: that Return only takes the completion, and the next
    // one opens it.
    const auto gone = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    auto dialogShown = [&] {
        const std::vector<std::string> titles = Titles(display);
        return std::find(titles.begin(), titles.end(), "Open") != titles.end();
    };
    while (dialogShown() && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (dialogShown()) {
        ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
    }
    ASSERT_TRUE(WaitForNoWindow(display, "Open"));
    const PrivateDisplay::ClientWindow frame = WaitForFrameTitle(display, kSampleTitle);
    ASSERT_NE(frame.id, 0u) << testing::PrintToString(Titles(display));
    ASSERT_TRUE(WaitForLog(*brellow, kFirstFramePresented)) << brellow->Output();
    if (Hardware() && !HardwareDeviceMade()) {
        CloseNormally(display, *brellow, frame.title);
        GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    const QImage screen = GrabStill(display, 30, 100, 2);
    const std::string shot = (root / "garden.png").string();
    ASSERT_TRUE(screen.save(QString::fromStdString(shot)));
    const QRect view = ViewArea(frame.rect);
    const JudgeRun run = OutsideJudge::Run(kGardenJudge, {shot, std::to_string(view.left()), std::to_string(view.top()),
                                                          std::to_string(view.right()), std::to_string(view.bottom())});
    ASSERT_TRUE(run.Ok()) << run.errors;
    double pondWater = 0, pondHouse = 0, houseHouse = 0, houseWater = 0, plants = 0, lawn = 0;
    std::istringstream(run.output) >> pondWater >> pondHouse >> houseHouse >> houseWater >> plants >> lawn;
    if (const char* keep = std::getenv("BRELLOW_KEEP_SHOTS"))
        std::filesystem::copy_file(shot, std::string(keep) + "/sample-" + GetParam() + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_GT(pondWater, 0.4) << "no water where the pond lies: " << run.output;
    EXPECT_LT(pondHouse, 0.1) << run.output;
    EXPECT_GT(houseHouse, 0.5) << "no house where it stands: " << run.output;
    EXPECT_LT(houseWater, 0.1) << run.output;
    EXPECT_GT(plants, 0.003) << "no plants: " << run.output;
    EXPECT_GT(lawn, 0.3) << run.output;
    EXPECT_TRUE(brellow->Running()) << brellow->Output();
    CloseNormally(display, *brellow, frame.title);
}

INSTANTIATE_TEST_SUITE_P(Devices, SampleGardenProgramTest, testing::Values("software", "hardware"),
                         [](const testing::TestParamInfo<const char*>& device) { return std::string(device.param); });
