// Printing to scale: the page count of a scale (the 25-page limit, the margin, the terrain's box for an empty
// scene), the confirmation from six pages, the clamped lengths, and the printed PDF judged by pdfinfo, pdftoppm and
// PIL: the tiles' places on the page, crop marks only where pages join, a cancel that leaves no finished PDF, and
// failures that are told and never reported as printed.

#include "app/dialogs/PrintScaleDlg.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPrinter>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/text/Units.h"
#include "platform/resources/StringTable.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/OutsideJudge.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/controls/FlatColorDevice.h"
#include "tests/core/DataTestSupport.h"

namespace {

// Sixteen colours, one for each tile of a page, none of them near black.
std::vector<uint32_t> TileColors()
{
    // Over the sixteen steps red runs from 40 to 235, green from 250 down to 85 and blue from 100
    // to 235, so no channel leaves its byte. Neighbours differ by at least 9 in each channel, more
    // than the 8 the judge tolerates, so a tile in its neighbour's place is noticed.
    std::vector<uint32_t> colors;
    for (uint32_t i = 0; i < 16; ++i)
        colors.push_back(((40 + 13 * i) << 16) | ((250 - 11 * i) << 8) | (100 + 9 * i));
    return colors;
}

// Prints into a PDF in a scratch folder, so that a real print job can run without a printer and
// its pages can be examined afterwards.
class PrintScaleDlgTest : public DialogFixture<>
{
protected:
    void SetUpDialog() override
    {
        // The folder has to exist before Pdf() is called below, since the path is built from it.
        services.MakeScratchFolder(folder);
        services.InstallSettingsStore(store);
        services.MakeSettings(settings, store);
        skin = std::make_unique<UISkin>();
        // Letter with quarter-inch margins: 8 x 10.5 printable inches, at 100 dots an inch.
        printer.setOutputFormat(QPrinter::PdfFormat);
        // A low resolution keeps the pages small: 8 inches are 800 dots.
        printer.setResolution(100);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        // Letter is 8.5 x 11 inches; a quarter inch off each side leaves the 8 x 10.5 that the
        // page counts in the tests rest on.
        printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
        printer.setOutputFileName(QString::fromStdString(Pdf()));
    }
    void TearDown() override
    {
        // Released before the base fixture is taken down, as the members themselves die only after
        // TearDown.
        skin.reset();
        SceneFixture::TearDown();
    }

    // Valid only once SetUpDialog has made the folder.
    std::string Pdf() const { return folder->Path("plan.pdf"); }

    // A design of the size in inches, its corner at (100, 0, 100).
    void Design(float width, float depth)
    {
        // The corner away from the origin shows that the printed area follows the design: a width
        // of 1200 spans x from 100 to 1300.
        TestObject* object = Add("design");
        object->bounds = Box(Vec3(100, 0, 100), Vec3(100 + width, 30, 100 + depth));
    }

    // The message boxes shown, each answered with answer.
    struct Boxes
    {
        std::vector<std::string> texts;
        std::vector<uint32_t> types;
        // Read at the moment a box is shown, so a test may change it after the host is installed.
        int answer = App::kIdOk;
        // The callback holds this, so the object has to stay where it was made for as long as it
        // is installed.
        AnsweringMessageBoxes host{[this](const std::string& text, uint32_t type, QWidget*) {
            texts.push_back(text);
            types.push_back(type);
            return answer;
        }};
        // The last member, so it is destroyed first: the earlier host is back before this one
        // goes.
        ScopedInstall<MessageBoxHost> install{&host};
    };

    std::unique_ptr<ScratchFolder> folder;
    // Stands before the settings that are made over it, so that it outlives them.
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
    QPrinter printer{QPrinter::HighResolution};
};

TEST(PrintScalePagesTest, ThePagesADesignNeeds)
{
    struct Case
    {
        float width;
        float depth;
        float ratio;
        int across;
        int down;
    };
    // At 1/120 a page of 8 x 10.5 inches covers 960 x 1260 inches of design, and a started page
    // counts as a whole one: 1224 / 960 is 1.275, so 2 across. An exact fit adds none (960 * 3
    // gives 3), an empty box still takes one page, and an enormous width stops at 100000 instead
    // of overflowing the int.
    const Case cases[] = {
        // 100' x 60' grown by a foot each side, at 1" = 10' on 8 x 10.5 inches.
        {1224, 744, 1.0f / 120, 2, 1},
        {4 * 960 + 100, 4 * 1260 + 100, 1.0f / 120, 5, 5},
        {12 * 960 + 100, 1260 + 100, 1.0f / 120, 13, 2},
        {10, 10, 1.0f / 120, 1, 1},
        {0, 0, 1.0f / 120, 1, 1},
        {1e30f, 10, 1.0f, 100000, 1},
        {960 * 3, 1260, 1.0f / 120, 3, 1},
    };
    for (const Case& c : cases) {
        // The box is flat because only its extent in x and z takes part in the count.
        const Box box(Vec3(0, 0, 0), Vec3(c.width, 0, c.depth));
        const PrintScaleDlg::Pages pages = PrintScaleDlg::CountPages(box, c.ratio, 8.0, 10.5);
        EXPECT_EQ(pages.across, c.across) << c.width;
        EXPECT_EQ(pages.down, c.down) << c.depth;
    }
    // A ratio of zero would mean dividing by zero; the answer is a single page.
    EXPECT_EQ(PrintScaleDlg::CountPages(Box(Vec3(0, 0, 0), Vec3(100, 0, 100)), 0.0f, 8.0, 10.5).Count(), 1);
}

TEST_F(PrintScaleDlgTest, TheDialogCountsPagesAndAllowsAtMost25)
{
    // With a foot added on each side this is 1224 x 744 inches, which needs 2 pages by 1 at 1/120.
    Design(1200, 720);
    {
        PrintScaleDlg dialog(nullptr, printer);
        // The tolerance is two dots at the printer's 100 dots an inch, for a page layout that
        // rounds its margins.
        EXPECT_NEAR(dialog.PageWidth(), 8.0, 0.02);
        EXPECT_NEAR(dialog.PageHeight(), 10.5, 0.02);
        EXPECT_FLOAT_EQ(dialog.GetArea().min.x, 88.0f) << "a foot of margin";
        // The far edge: 100 + 720 + 12.
        EXPECT_FLOAT_EQ(dialog.GetArea().max.z, 832.0f);
        EXPECT_EQ(dialog.PagesText().toStdString(), "At this scale, 2 pages will be printed (2 x 1).");
        // Control 1 is enabled only while the page count is within the limit.
        EXPECT_TRUE(dialog.Control(1)->isEnabled());
    }
    scene->Clear();
    struct Case
    {
        float width;
        float depth;
        bool allowed;
    };
    // The 76 becomes 100 with the margin of 12 on each side, so both designs run a little past a
    // page boundary. The first needs 5 x 5 = 25 pages, just allowed; the second 13 x 2 = 26, one
    // too many.
    for (const Case& c : {Case{4 * 960 + 76, 4 * 1260 + 76, true}, Case{12 * 960 + 76, 1260 + 76, false}}) {
        // Without this the earlier design would still count towards the area.
        scene->Clear();
        Design(c.width, c.depth);
        PrintScaleDlg dialog(nullptr, printer);
        EXPECT_EQ(dialog.Control(1)->isEnabled(), c.allowed) << c.width;
        if (c.allowed)
            EXPECT_EQ(dialog.PagesText().toStdString(), "At this scale, 25 pages will be printed (5 x 5).");
        else
            EXPECT_EQ(dialog.PagesText().toStdString(), LoadString(PrintScaleDlg::kTooManyPages));
    }
}

TEST_F(PrintScaleDlgTest, AnEmptySceneUsesTheBoxWithTheTerrain)
{
    // The terrain is the only thing in the scene, so its box, grown by the usual 12 inches, has to
    // give the area.
    TestTerrain* terrain = Add<TestTerrain>("terrain");
    terrain->bounds = Box(Vec3(0, 0, 0), Vec3(2688, 10, 2688));
    PrintScaleDlg dialog(nullptr, printer);
    EXPECT_FLOAT_EQ(dialog.GetArea().min.x, -12.0f);
    EXPECT_FLOAT_EQ(dialog.GetArea().max.x, 2700.0f);
    EXPECT_FLOAT_EQ(dialog.GetArea().max.z, 2700.0f);
    // With an object, the terrain is left out.
    Design(100, 100);
    // A second dialog is built after the object was added, so its area is worked out from the
    // changed scene.
    PrintScaleDlg withObject(nullptr, printer);
    EXPECT_FLOAT_EQ(withObject.GetArea().min.x, 88.0f);
    // The object's 124 x 124 inches fit one page, which has a message of its own instead of the
    // counted text.
    EXPECT_EQ(withObject.PagesText().toStdString(), LoadString(PrintScaleDlg::kOnePageMessage));
}

TEST_F(PrintScaleDlgTest, TypedLengthsAreClamped)
{
    Design(100, 100);
    PrintScaleDlg dialog(nullptr, printer);
    auto* paper = static_cast<QLineEdit*>(dialog.Control(PrintScaleDlg::kPaperId));
    auto* design = static_cast<QLineEdit*>(dialog.Control(PrintScaleDlg::kDesignId));
    // The expected text goes through the same formatter as the fields, so the test compares
    // lengths and does not depend on how they are spelled.
    const auto length = [](float inches) { return QString::fromStdString(FormatValue(UnitKind::Length, inches, 2)); };
    // The starting scale is 1 inch of paper for 120 inches of design, the 1/120 that the designs
    // in these tests are sized for.
    EXPECT_EQ(paper->text(), length(1.0f));
    EXPECT_EQ(design->text(), length(120.0f));
    struct Case
    {
        QLineEdit* edit;
        int id;
        const char* typed;
        float shown;
    };
    // The design's length stays within 1 and 5952 inches, the paper's within 0.01 and 96. Text
    // that is no length ends at the lower limit, as zero does; 1000' is 12000 inches and 20' is
    // 240, so both stop at the upper one.
    const Case cases[] = {
        {design, PrintScaleDlg::kDesignId, "0", 1.0f},        {design, PrintScaleDlg::kDesignId, "letters", 1.0f},
        {design, PrintScaleDlg::kDesignId, "1000'", 5952.0f}, {paper, PrintScaleDlg::kPaperId, "0", 0.01f},
        {paper, PrintScaleDlg::kPaperId, "xyz", 0.01f},       {paper, PrintScaleDlg::kPaperId, "20'", 96.0f}};
    for (const Case& c : cases) {
        c.edit->setText(QString::fromUtf8(c.typed));
        // Setting the text moves no focus, so leaving the field is asked for directly; this is the
        // step that clamps and rewrites it.
        dialog.LeaveField(c.id);
        EXPECT_EQ(c.edit->text(), length(c.shown)) << c.typed;
    }
}

TEST_F(PrintScaleDlgTest, SixPagesAskFiveDoNot)
{
    FlatColorDevice device(TileColors());
    // The two sides of the threshold: five pages print at once, six are confirmed first.
    for (const int across : {5, 6}) {
        scene->Clear();
        // The 200 taken off outweighs the 24 of margin, so the last page is only partly filled: (5
        // * 960 - 176) / 960 is 4.8, which makes 5 pages, and 5.8 makes 6.
        Design(across * 960.0f - 200.0f, 500);
        // Made anew for each count, so the boxes of one round are not counted in the next.
        Boxes boxes;
        // With five pages this answer must never be asked for; with six it has to stop the job.
        boxes.answer = App::kIdNo;
        PrintScaleDlg dialog(nullptr, printer);
        ASSERT_EQ(dialog.CurrentPages().Count(), across);
        const PrintScaleDlg::Outcome outcome = dialog.Print();
        if (across == 5) {
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_EQ(outcome, PrintScaleDlg::Outcome::Printed);
        } else {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], "Please confirm that you want to print 6 pages.");
            EXPECT_EQ(boxes.types[0], 4u);
            // A No has its own outcome, apart from a cancel while printing and from a failure.
            EXPECT_EQ(outcome, PrintScaleDlg::Outcome::Refused);
        }
    }
}

// The judge: the PDF's page count (pdfinfo), and for each page the colours at points and whether the crop marks
// are there: the pixels along each edge near the corners, black or not.
const char* kJudge = R"(
import subprocess, sys, os
from PIL import Image
pdf, folder = sys.argv[1], sys.argv[2]
info = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True, check=True).stdout
pages = int([l for l in info.splitlines() if l.startswith('Pages:')][0].split()[1])
size = [l for l in info.splitlines() if l.startswith('Page size:')][0].split()
print('pages', pages, 'size', size[2], size[4])
subprocess.run(['pdftoppm', '-r', '50', '-png', pdf, os.path.join(folder, 'p')], check=True)
for n in range(1, pages + 1):
    name = [f for f in os.listdir(folder) if f.startswith('p-') and int(f[2:-4]) == n][0]
    im = Image.open(os.path.join(folder, name)).convert('RGB')
    w, h = im.size
    # The printable area starts a quarter inch in (12.5 pixels at 50 dpi).
    x0, y0, x1, y1 = 13, 13, w - 14, h - 14
    def black(x, y):
        return max(im.getpixel((x, y))) < 60
    marks = ''.join([
        'L' if black(x0, y0 + 8) and black(x0, y1 - 8) else '',
        'R' if black(x1, y0 + 8) and black(x1, y1 - 8) else '',
        'T' if black(x0 + 8, y0) and black(x1 - 8, y0) else '',
        'B' if black(x0 + 8, y1) and black(x1 - 8, y1) else ''])
    def near(x, y, rgb):
        want = (int(rgb[0:2], 16), int(rgb[2:4], 16), int(rgb[4:6], 16))
        return 'ok' if max(abs(a - b) for a, b in zip(im.getpixel((x, y)), want)) <= 8 else '%02x%02x%02x' % im.getpixel((x, y))
    print('page', n, 'marks', marks or '-', 'tl', near(x0 + 25, y0 + 25, sys.argv[3]), 'br', near(x1 - 25, y1 - 25, sys.argv[4]))
)";

// Six digits with leading zeros, because the judge cuts the text into pairs at fixed places. The
// mask keeps the value to six digits, which with the terminator fit the buffer.
std::string Hex(uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06x", rgb & 0xFFFFFFu);
    return text;
}

TEST_F(PrintScaleDlgTest, PrintedPagesCarryTheTilesAndCropMarksOnlyWhereTheyJoin)
{
    if (!OutsideJudge::Has("PIL") || std::system("command -v pdftoppm > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with PIL or poppler's tools are missing";
    const std::vector<uint32_t> colors = TileColors();
    struct Case
    {
        int across;
        std::vector<std::string> marks;
    };
    // A mark belongs only to an edge where another page joins. A single page has none; of three in
    // a row the first joins on its right, the middle one on both sides and the last on its left.
    const Case cases[] = {{1, {"-"}}, {3, {"R", "LR", "L"}}};
    for (const Case& c : cases) {
        scene->Clear();
        Design(c.across * 960.0f - 200.0f, 500);
        // A new device for each case, so its list of calls starts empty.
        FlatColorDevice device(colors);
        // The judge must not be shown the PDF of the case before if this print writes nothing.
        std::filesystem::remove(Pdf());
        PrintScaleDlg dialog(nullptr, printer);
        ASSERT_EQ(dialog.Print(), PrintScaleDlg::Outcome::Printed);
        // Each page is rendered as sixteen tiles: 16 calls for one page, 48 for three.
        EXPECT_EQ(device.calls.size(), 16u * c.across);
        for (const FlatColorDevice::Call& call : device.calls) {
            EXPECT_EQ(call.width, 512u);
            EXPECT_EQ(call.height, 512u);
        }
        // A folder for each case, because the judge finds its page images by name and would pick
        // up those left by another run.
        const std::string pages = folder->Path("pages" + std::to_string(c.across));
        std::filesystem::create_directories(pages);
        // The first and the last tile's colours are looked for near the top left and bottom right
        // corners, so tiles laid out in a wrong order or mirrored do not pass.
        const JudgeRun run = OutsideJudge::Run(kJudge, {Pdf(), pages, Hex(colors[0]), Hex(colors[15])});
        ASSERT_TRUE(run.Ok()) << run.errors;
        // Letter in points, at 72 to the inch: 8.5 * 72 = 612 and 11 * 72 = 792.
        std::string expected = "pages " + std::to_string(c.across) + " size 612 792\n";
        // One line for each page, in the judge's own wording. Where a colour is off, the judge
        // prints the colour it found instead of ok, so a failed comparison shows it.
        for (int n = 0; n < c.across; ++n)
            expected +=
                "page " + std::to_string(n + 1) + " marks " + c.marks[static_cast<size_t>(n)] + " tl ok br ok\n";
        EXPECT_EQ(run.output, expected);
    }
}

TEST_F(PrintScaleDlgTest, ACancelDuringPageTwoAbortsTheDocument)
{
    // Three pages: enough for a second one to be interrupted, too few for the confirmation.
    Design(3 * 960.0f - 200.0f, 500);
    FlatColorDevice device(TileColors());
    // Runs within the render call, in the middle of Print(), when the progress dialog is open. The
    // test has no pointer to that dialog, so it is searched for among the top-level windows; 17 is
    // the 16 tiles of page one and one more.
    device.onRender = [&device] {
        // The first tile of the second page: the user presses Cancel.
        if (device.calls.size() == 17)
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* progress = dynamic_cast<ProgressDlg*>(window); progress && progress->IsOpen())
                    progress->reject();
    };
    Boxes boxes;
    PrintScaleDlg dialog(nullptr, printer);
    EXPECT_EQ(dialog.Print(), PrintScaleDlg::Outcome::Cancelled);
    // At most one more tile may be rendered after the cancel; going on would reach 48.
    EXPECT_LE(device.calls.size(), 18u) << "printing stopped";
    EXPECT_TRUE(boxes.texts.empty()) << "a cancel is silent";
    EXPECT_FALSE(std::filesystem::exists(Pdf())) << "no PDF that looks finished";
}

TEST_F(PrintScaleDlgTest, FailuresAreToldAndTheScaleIsStillStored)
{
    // 524 x 524 inches with the margin, a single page.
    Design(500, 500);
    FlatColorDevice device(TileColors());
    {
        // A PDF in a folder that does not exist: the printer refuses the job.
        Boxes boxes;
        printer.setOutputFileName(QString::fromStdString(folder->Path("no/such/folder/plan.pdf")));
        PrintScaleDlg dialog(nullptr, printer);
        // The field is not left before accept, so accept itself has to take over what was typed.
        static_cast<QLineEdit*>(dialog.Control(PrintScaleDlg::kDesignId))->setText("20'");
        dialog.accept();
        EXPECT_EQ(dialog.GetLastOutcome(), PrintScaleDlg::Outcome::Failed);
        // Exactly one box: a refused job is told once, not once for each tile or page.
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"The page could not be printed."});
        // 20 feet in inches. The user need not type the scale again after a failed print.
        EXPECT_FLOAT_EQ(settings->printScaleWorld, 240.0f) << "the scale is stored all the same";
        // The dialog closes as accepted despite the failure, so a caller learns about the print
        // from GetLastOutcome, not from the result.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // A device that renders nothing: each tile is told and the pages are still printed.
        Boxes boxes;
        // Back to a path that can be written, so that rendering is the only thing that fails here.
        printer.setOutputFileName(QString::fromStdString(Pdf()));
        device.failing = true;
        PrintScaleDlg dialog(nullptr, printer);
        EXPECT_EQ(dialog.Print(), PrintScaleDlg::Outcome::Printed);
        // One box for each of the page's sixteen tiles. The design fits one page at 120 inches to
        // the inch and at the 240 stored above, so the count is the same with either scale.
        EXPECT_EQ(boxes.texts.size(), 16u);
        EXPECT_EQ(boxes.texts[0], LoadString(PrintScaleDlg::kRenderFailedMessage));
    }
}

} // namespace
