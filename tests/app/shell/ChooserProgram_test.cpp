// The artwork chooser and the plant dialogs in the program itself, on each device, driven as a user drives it
// (xdotool on a private X server with a window manager) and judged by PIL on what the screen shows: a bench becomes
// a bird bath through its model picture and Ctrl+Z brings it back; the growth slider grows a red maple while it is
// dragged and Cancel shrinks it back; the plant search finds the maple alone.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "platform/settings/QtSettingsStore.h"
#include "support/OutsideJudge.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramFixture.h"
#include "tests/app/shell/ProgramScreen.h"

namespace {

// A lot with a bench left of its middle and a red maple right of it, seen from above.
constexpr const char* kGardenTitle = "Brellow Tavik by Quillmoor - garden.qdt";
constexpr const char* kGarden =
    "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n"
    "[Class]=Terrain\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nTexture=data\\terrain\\terrain5.jpg\n"
    "[Class]=Accessory\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nPath=data\\accessory\\bench1.ism\n"
    "Elevation=0.000000\nPos=1094,0,1344\nSize=112,68,42\nAngles=0,0,0\nAlignToTerrain=0\nAspect=1\n"
    "[Class]=Plant\nIndex=3\nMagic=3\nStartingAge=-1.000000\nIndex=-1\nMagic=0\nPath=data\\tree\\Red Maple.ism\n"
    "Elevation=0.000000\nPos=960,0,1040\nSize=0,0,0\nAngles=0,0,0\nAlignToTerrain=0\nAspect=1\n"
    "FilterCount=0\n[ViewSettings 0]=\nEye=1344.000000,1200.000000,1344.000000\n"
    "At=1344.000000,0.000000,1344.000000\nViewSetting=0\n";

class ChooserProgramTest : public ProgramFixture
{
protected:
    ChooserProgramTest() : ProgramFixture("brellow", {"xdotool"}, "brellow-chooser") {}

    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!OutsideJudge::Has("PIL"))
            GTEST_SKIP() << "python3 with PIL is not available";
        QtSettingsStore store((root / "config/Quillmoor/Brellow Tavik.ini").string(), "");
        store.SetInt("Settings", "ShowIntro", 0);
        garden = (root / "home/garden.qdt").string();
        std::ofstream(garden) << kGarden;
    }

    // Opens the garden on each device in turn, on a display of its own: the software device, then the OpenGL
    // device (skipped where the display has no OpenGL 3.3). The body sees the frame; the program ends after it
    // without saving.
    void
    OnEachDevice(const std::function<void(const PrivateDisplay& display, const PrivateDisplay::ClientWindow&)>& body)
    {
        for (const bool hardware : {false, true}) {
            SCOPED_TRACE(hardware ? "hardware" : "software");
            std::filesystem::remove(root / "home/log.txt");
            PrivateDisplay display(1024, 768);
            ASSERT_TRUE(display.IsReady()) << display.Why();
            std::unique_ptr<ChildProcess> brellow = Start(
                display, hardware ? std::vector<std::string>{garden} : std::vector<std::string>{"-software", garden},
                hardware ? HardwareEnvironment() : std::vector<std::string>{});
            ASSERT_TRUE(WaitForLog(*brellow, kFirstFramePresented)) << brellow->Output();
            const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, kGardenTitle);
            ASSERT_NE(frame.id, 0u) << testing::PrintToString(Titles(display));
            if (hardware && !HardwareDeviceMade()) {
                CloseNormally(display, *brellow, kGardenTitle);
                GTEST_SKIP() << "no OpenGL 3.3 on this display";
            }
            ASSERT_TRUE(WaitForActive(display, frame.id));
            body(display, frame);
            if (HasFatalFailure())
                return;
            // Closing asks about a changed landscape, and No ends the program; one that did not change just ends.
            ASSERT_TRUE(display.Close(frame.id));
            for (int attempt = 0; attempt < 600 && brellow->Running(); ++attempt) {
                const std::vector<std::string> titles = Titles(display);
                if (std::find(titles.begin(), titles.end(), "Brellow Tavik") != titles.end()) {
                    const PrivateDisplay::ClientWindow box = WaitForWindow(display, "Brellow Tavik");
                    ASSERT_TRUE(WaitForActive(display, box.id));
                    ASSERT_TRUE(Xdotool(display, {"key", "alt+n"}));
                    break;
                }
                brellow->Wait(100);
            }
            ASSERT_TRUE(brellow->Wait(kProgramWaitMs)) << brellow->Output();
            EXPECT_EQ(brellow->ExitCode(), 0) << brellow->Output();
        }
    }

    bool Click(const PrivateDisplay& display, QPoint at)
    {
        return Xdotool(display, {"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    }
    QImage Still(const PrivateDisplay& display) { return GrabStill(display, 40, 100, 4); }
    std::string Save(const QImage& image, const std::string& name)
    {
        const std::string path = (root / name).string();
        image.save(QString::fromStdString(path));
        return path;
    }

    // The view on the frame, and where the lot's points stand on it: the view looks down on the lot's middle, and
    // the scale is measured on the red maple's crown, whose middle stands over its trunk.
    struct Lot
    {
        QRect view;
        QPointF middle;
        QPointF scale;
        QPoint At(double x, double z) const
        {
            return QPoint(static_cast<int>(middle.x() + (x - 1344.0) * scale.x()),
                          static_cast<int>(middle.y() + (z - 1344.0) * scale.y()));
        }
    };
    void FindLot(const QImage& screen, const QRect& client, Lot& lot)
    {
        lot.view = ViewInClient(screen, client).adjusted(2, 2, -2, -2);
        lot.middle = QPointF(lot.view.center());
        const QPointF crown = RedMiddle(screen, lot.view);
        ASSERT_GT(crown.x(), 0.0) << "no red crown in the view";
        lot.scale =
            QPointF((crown.x() - lot.middle.x()) / (960.0 - 1344.0), (crown.y() - lot.middle.y()) / (1040.0 - 1344.0));
        ASSERT_GT(std::abs(lot.scale.x()), 0.2);
        ASSERT_GT(std::abs(lot.scale.y()), 0.2);
    }
    // The middle of the red pixels in the area (the maple's crown), and their number; (0, 0) and 0 without any.
    QPointF RedMiddle(const QImage& screen, const QRect& area, int* count = nullptr)
    {
        const std::string picture = Save(screen, "red.png");
        const JudgeRun run = OutsideJudge::Run("import sys\n"
                                               "from PIL import Image\n"
                                               "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                               "l, t, r, b = (int(v) for v in sys.argv[2:6])\n"
                                               "xs, ys = [], []\n"
                                               "for y in range(t, b):\n"
                                               "    for x in range(l, r):\n"
                                               "        red, green, blue = im.getpixel((x, y))\n"
                                               "        if red > green + 40 and red > blue + 40:\n"
                                               "            xs.append(x); ys.append(y)\n"
                                               "n = len(xs)\n"
                                               "print(n, sum(xs) / n if n else 0, sum(ys) / n if n else 0)\n",
                                               {picture, std::to_string(area.left()), std::to_string(area.top()),
                                                std::to_string(area.right()), std::to_string(area.bottom())});
        EXPECT_TRUE(run.Ok()) << run.errors;
        std::istringstream answer(run.output);
        int n = 0;
        double x = 0, y = 0;
        answer >> n >> x >> y;
        if (count)
            *count = n;
        return QPointF(x, y);
    }
    // The side panel's column: right of the view, from the view's top.
    static QRect Panel(const PrivateDisplay::ClientWindow& frame, const Lot& lot)
    {
        return QRect(QPoint(frame.rect.right() + 1 - kPanelColumn + kMargin, lot.view.top() - 2),
                     QPoint(frame.rect.right() - kMargin, lot.view.bottom()));
    }
    // The model picture of a placed model's panel: its first row (under the title, 42 + 6, and the section's
    // rows from 5), the thumbnail at (86, 5) of the row, 86 x 86.
    static QPoint ModelPicture(const QRect& panel) { return panel.topLeft() + QPoint(86 + 43, 48 + 5 + 5 + 43); }

    // The chooser's cells on the screen that show a preview in its frame (1 pixel black, or 4 pixels of cyan for the
    // chosen one) at the top of their picture area: the grid starts 195 pixels into the chooser, cells are 122 x 137.
    int FramedCells(const QImage& screen, const QRect& chooser)
    {
        const std::string picture = Save(screen, "chooser.png");
        const JudgeRun run = OutsideJudge::Run("import sys\n"
                                               "from PIL import Image\n"
                                               "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                               "l, t, r, b = (int(v) for v in sys.argv[2:6])\n"
                                               "framed = 0\n"
                                               "for row in range((b - t) // 137):\n"
                                               "    for column in range((r - l - 195) // 122):\n"
                                               "        x0, y0 = l + 195 + column * 122 + 5, t + row * 137 + 5\n"
                                               "        top = [im.getpixel((x, y0)) for x in range(x0, x0 + 112)]\n"
                                               "        left = [im.getpixel((x0, y)) for y in range(y0, y0 + 112)]\n"
                                               "        for colour in ((0, 0, 0), (0, 255, 255)):\n"
                                               "            if all(p == colour for p in top + left):\n"
                                               "                framed += 1\n"
                                               "print(framed)\n",
                                               {picture, std::to_string(chooser.left()), std::to_string(chooser.top()),
                                                std::to_string(chooser.right()), std::to_string(chooser.bottom())});
        EXPECT_TRUE(run.Ok()) << run.errors;
        return std::stoi(run.output.empty() ? "-1" : run.output);
    }
    // The number of red pixels (the maple's crown) in the view outside the dialog's area.
    int RedPixels(const QImage& screen, const QRect& view, const QRect& dialog)
    {
        int red = 0;
        for (int y = view.top(); y <= view.bottom(); ++y)
            for (int x = view.left(); x <= view.right(); ++x) {
                const QRgb p = screen.pixel(x, y);
                red += !dialog.contains(x, y) && qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 40 ? 1 : 0;
            }
        return red;
    }

    // How many pixels of the area differ between two pictures by more than a little.
    int Changed(const QImage& a, const QImage& b, const QRect& area)
    {
        int changed = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                changed +=
                    std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 48
                        ? 1
                        : 0;
            }
        return changed;
    }

    std::string garden;
};

} // namespace

// Click the bench, click its model picture: the chooser opens on the accessory folder, on the bench's category;
// "All" shows the folder's cells, framed once their previews are in. The bird bath chosen and OK: the bench becomes
// a bird bath, and Ctrl+Z brings the bench back.
TEST_F(ChooserProgramTest, TheBenchBecomesABirdBathThroughItsPictureAndCtrlZBringsItBack)
{
    OnEachDevice([&](const PrivateDisplay& display, const PrivateDisplay::ClientWindow& frame) {
        const QImage opened = Still(display);
        Lot lot;
        ASSERT_NO_FATAL_FAILURE(FindLot(opened, frame.rect, lot));
        const QPoint bench = lot.At(1094, 1344);
        // The bench's box on the screen: 112 x 42 units, with room around it.
        const QRect box(lot.At(1094 - 70, 1344 - 40), lot.At(1094 + 70, 1344 + 40));
        const QRect benchBox = box.normalized();
        ASSERT_TRUE(Click(display, bench));
        const QImage selected = Still(display);
        Save(selected, "selected.png");
        ASSERT_TRUE(Click(display, ModelPicture(Panel(frame, lot))));
        const PrivateDisplay::ClientWindow chooser = WaitForWindow(display, "Choose artwork");
        ASSERT_NE(chooser.id, 0u) << testing::PrintToString(Titles(display));
        ASSERT_TRUE(WaitForActive(display, chooser.id));
        const QImage benches = Still(display);
        EXPECT_EQ(FramedCells(benches, chooser.rect), 2) << "the bench's category: the bench and the arbour's seat";
        // The toggles under the heading (42 high, from 8): Benches, Bird Baths, Planters, Structures, All.
        const auto toggle = [&](int index) {
            return chooser.rect.topLeft() + QPoint(97, 8 + 42 + 6 + 27 * index + 12);
        };
        ASSERT_TRUE(Click(display, toggle(4)));
        QImage all;
        int framed = 0;
        for (int attempt = 0; attempt < 20 && framed < 6; ++attempt) {
            all = Still(display);
            framed = FramedCells(all, chooser.rect);
        }
        EXPECT_GE(framed, 6) << "the folder's items: arbour, bench, two bird baths, bridge, planter";
        // The stone bird bath is the third cell of the first row.
        ASSERT_TRUE(Click(display, chooser.rect.topLeft() + QPoint(195 + 2 * 122 + 61, 60)));
        const QPoint ok =
            chooser.rect.topLeft() + QPoint(chooser.rect.width() - 165 + 37, chooser.rect.height() - 27 + 12);
        ASSERT_TRUE(Click(display, ok));
        ASSERT_TRUE(WaitForNoWindow(display, "Choose artwork"));
        const QImage bath = Still(display);
        Save(bath, "bath.png");
        // The view takes the keyboard back (a click on the selected model changes nothing), then Ctrl+Z.
        ASSERT_TRUE(Click(display, bench));
        ASSERT_TRUE(Xdotool(display, {"key", "ctrl+z"}));
        const QImage undone = Still(display);
        Save(undone, "undone.png");
        const int changedInBox = Changed(selected, bath, benchBox);
        EXPECT_GE(changedInBox, benchBox.width() * benchBox.height() / 10) << "the bench became a bird bath";
        EXPECT_LE(Changed(selected, bath, lot.view) - changedInBox, lot.view.width() * lot.view.height() / 200)
            << "nothing else changed";
        EXPECT_LE(Changed(selected, undone, lot.view), lot.view.width() * lot.view.height() / 500)
            << "the bench is back";
        if (HasFailure()) {
            const std::vector<std::pair<const QImage*, std::string>> shown = {
                {&opened, "opened"}, {&selected, "selected"}, {&benches, "benches"},
                {&all, "all"},       {&bath, "bath"},         {&undone, "undone"}};
            for (const auto& [image, name] : shown)
                image->save(QString::fromStdString("/tmp/brellow-chooser-" + name + ".png"));
        }
    });
}

// Settings > "Set plant growth...", the slider dragged to the right: the maple's crown grows at each step while the
// drag goes on; Cancel shrinks it back.
TEST_F(ChooserProgramTest, TheGrowthSliderGrowsTheMapleWhileItIsDraggedAndCancelShrinksItBack)
{
    OnEachDevice([&](const PrivateDisplay& display, const PrivateDisplay::ClientWindow& frame) {
        const QImage opened = Still(display);
        Lot lot;
        ASSERT_NO_FATAL_FAILURE(FindLot(opened, frame.rect, lot));
        const MenuBarOnScreen bar = FindMenuBar(opened, frame.rect);
        ASSERT_GE(bar.titles.size(), 7u) << "the menu bar's titles are not found";
        // Settings' lines: the three snaps, snap, terrain and environment settings, plant growth, ...
        const QPoint settingsTitle = bar.titles[3];
        ASSERT_TRUE(Click(display, settingsTitle));
        std::vector<MenuLine> lines;
        for (int attempt = 0; attempt < 100 && lines.size() != 11; ++attempt) {
            const QImage screen = display.Grab();
            lines = MenuShownBelow(screen, bar, settingsTitle) ? MenuLines(screen, bar, settingsTitle)
                                                               : std::vector<MenuLine>();
        }
        ASSERT_EQ(lines.size(), 11u) << "the Settings menu did not open";
        EXPECT_FALSE(lines[6].grey) << "Set plant growth is live";
        ASSERT_TRUE(Click(display, QPoint(settingsTitle.x() + 20, lines[6].y)));
        const PrivateDisplay::ClientWindow growth = WaitForWindow(display, "Plant Growth");
        ASSERT_NE(growth.id, 0u) << testing::PrintToString(Titles(display));
        ASSERT_TRUE(WaitForActive(display, growth.id));
        const QRect dialog = growth.rect.adjusted(-8, -30, 8, 8);
        const int before = RedPixels(Still(display), lot.view, dialog);
        ASSERT_GT(before, 200);
        // The slider's track: 210 x 22 at (123, 94) of the dialog, from 16 in; the thumb starts at its left.
        const QPoint thumb = growth.rect.topLeft() + QPoint(123 + 16 + 2, 94 + 11);
        ASSERT_TRUE(
            Xdotool(display, {"mousemove", std::to_string(thumb.x()), std::to_string(thumb.y()), "mousedown", "1"}));
        std::vector<int> reds = {before};
        for (int step = 1; step <= 4; ++step) {
            ASSERT_TRUE(
                Xdotool(display, {"mousemove", std::to_string(thumb.x() + 40 * step), std::to_string(thumb.y())}));
            reds.push_back(RedPixels(Still(display), lot.view, dialog));
        }
        ASSERT_TRUE(Xdotool(display, {"mouseup", "1"}));
        for (size_t step = 1; step < reds.size(); ++step)
            EXPECT_GT(reds[step], reds[step - 1]) << testing::PrintToString(reds);
        // Cancel: at (172, 84) dialog units of the dialog, 50 x 14.
        ASSERT_TRUE(Click(display, growth.rect.topLeft() + QPoint(258 + 37, 136 + 12)));
        ASSERT_TRUE(WaitForNoWindow(display, "Plant Growth"));
        const int after = RedPixels(Still(display), lot.view, QRect());
        EXPECT_NEAR(after, RedPixels(opened, lot.view, QRect()), 20) << testing::PrintToString(reds);
    });
}

// The maple's model picture, "Search...", "maple" typed and Search: the grid holds the one maple.
TEST_F(ChooserProgramTest, ThePlantSearchFindsTheMapleAlone)
{
    OnEachDevice([&](const PrivateDisplay& display, const PrivateDisplay::ClientWindow& frame) {
        const QImage opened = Still(display);
        Lot lot;
        ASSERT_NO_FATAL_FAILURE(FindLot(opened, frame.rect, lot));
        ASSERT_TRUE(Click(display, lot.At(960, 1040)));
        Still(display);
        ASSERT_TRUE(Click(display, ModelPicture(Panel(frame, lot))));
        const PrivateDisplay::ClientWindow chooser = WaitForWindow(display, "Choose artwork");
        ASSERT_NE(chooser.id, 0u) << testing::PrintToString(Titles(display));
        ASSERT_TRUE(WaitForActive(display, chooser.id));
        // The plant catalog's toggles: Annuals, Perennials, Shrubs, Trees, Water Garden, All, and a little apart
        // Search...
        const QImage trees = Still(display);
        EXPECT_EQ(FramedCells(trees, chooser.rect), 3) << "the maple's category: three trees";
        ASSERT_TRUE(Click(display, chooser.rect.topLeft() + QPoint(97, 8 + 42 + 6 + 27 * 6 + 6 + 12)));
        const PrivateDisplay::ClientWindow search = WaitForWindow(display, "Search for Plants");
        ASSERT_NE(search.id, 0u) << testing::PrintToString(Titles(display));
        ASSERT_TRUE(WaitForActive(display, search.id));
        ASSERT_TRUE(Xdotool(display, {"type", "maple"}));
        ASSERT_TRUE(Xdotool(display, {"key", "Return"}));
        ASSERT_TRUE(WaitForNoWindow(display, "Search for Plants"));
        int framed = -1;
        QImage found;
        for (int attempt = 0; attempt < 20 && framed != 1; ++attempt) {
            found = Still(display);
            framed = FramedCells(found, chooser.rect);
        }
        EXPECT_EQ(framed, 1);
        if (HasFailure()) {
            trees.save(QStringLiteral("/tmp/brellow-search-trees.png"));
            found.save(QStringLiteral("/tmp/brellow-search-found.png"));
        }
        ASSERT_TRUE(Xdotool(display, {"key", "Escape"}));
        ASSERT_TRUE(WaitForNoWindow(display, "Choose artwork"));
    });
}
