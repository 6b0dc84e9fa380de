// The material list in the running program: started on a private X server with a window manager, with a landscape
// whose objects add three categories of entries, the list is opened from the Tools menu as a user opens it, and the
// screen shows it (judged by PIL); Escape closes it and its placement is kept.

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
#include "support/ProgramFixture.h"

namespace {

constexpr const char* kDialogTitle = "Project Material List";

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

class MatListProgramTest : public ProgramFixture
{
protected:
    MatListProgramTest() : ProgramFixture("tests/catalog_window_program", {"xdotool"}, "brellow-matlist") {}

    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : Log())
            text += line + "\n";
        return text;
    }
};

TEST_F(MatListProgramTest, TheToolsMenuOpensTheListWithItsHeadingAndTotalRows)
{
    PrivateDisplay display(1024, 768);
    ASSERT_TRUE(display.IsReady()) << display.Why();
    auto child = Start(display, {"-software"});
    ASSERT_TRUE(WaitForLog(*child, "Material list test landscape ready")) << child->Output();
    ASSERT_TRUE(WaitForLog(*child, kFirstFramePresented)) << child->Output();
    const PrivateDisplay::ClientWindow frame = WaitForStillWindow(display, kUntitledFrameTitle);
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
    ASSERT_NE(dialog.id, 0u) << LogText();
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
    CloseNormally(display, *child);
    QtSettingsStore store((root / "config/Quillmoor/Brellow Tavik.ini").string(), "");
    std::vector<uint8_t> placement;
    ASSERT_TRUE(store.GetBinary("Settings", "MatListDlg", placement));
    EXPECT_EQ(placement.size(), 44u);
}

} // namespace
