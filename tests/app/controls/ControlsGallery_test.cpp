// A window holding every skinned control in every state, pictured in each of the eight colour schemes against the
// goldens kept beside this file (golden/scheme-<n>.png, re-made by scripts/bless-goldens), and the scheme switch
// that repaints every open control in the new colours.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <QMouseEvent>
#include <QThread>
#include <QWindow>

#include "app/base/MainFrame.h"
#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ColorSwatch.h"
#include "app/controls/ComboBox.h"
#include "app/controls/Edit.h"
#include "app/controls/Groupbox.h"
#include "app/controls/RadioButton.h"
#include "app/controls/SkinDialog.h"
#include "app/controls/Slider.h"
#include "app/controls/Splitter.h"
#include "app/controls/StaticText.h"
#include "app/controls/Toggle.h"
#include "support/OutsideJudge.h"
#include "tests/app/controls/ControlsFixture.h"

namespace {

namespace fs = std::filesystem;

void Mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The gallery stands in for the main frame, so the pattern is anchored at its own client origin and its pictures
// do not depend on where the window manager put it.
class GalleryFrame : public MainFrame
{
public:
    explicit GalleryFrame(QWidget* shown) : window(shown) {}
    QWidget* GetWidget() override { return window; }
    bool IsSizing() const override { return false; }
    bool IsMinimized() const override { return false; }
    bool OwnsActiveWindow() const override { return true; }
    void SelectViewTab(int) override {}
    void UpdateCommandUI() override {}
    void PostClose() override {}

private:
    QWidget* window;
};

// Counts the paints of every control of a window.
class PaintCounter : public QObject
{
public:
    std::map<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

class ControlsGalleryTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (IsSkipped())
            return;
        gallery = std::make_unique<SkinDialog>();
        // It never takes the activation, so no other window's activation changes the states it shows.
        gallery->setWindowFlags(Qt::Tool | Qt::WindowDoesNotAcceptFocus);
        gallery->setAttribute(Qt::WA_ShowWithoutActivating);
        gallery->setFixedSize(440, 300);
        frame = std::make_unique<GalleryFrame>(gallery.get());
        app.SetMainFrame(frame.get());
        Build(gallery.get());
        gallery->move(800, 680);
        gallery->show();
        Deliver();
        // The states that follow the mouse, set as the mouse would.
        Mouse(hot, QEvent::MouseMove, QPoint(10, 10));
        Mouse(pressed, QEvent::MouseButtonPress, QPoint(10, 10));
        Mouse(hotToggle, QEvent::MouseMove, QPoint(10, 10));
        Mouse(pressedBox, QEvent::MouseButtonPress, QPoint(4, 4));
        Deliver();
    }
    void TearDown() override
    {
        app.SetMainFrame(nullptr);
        gallery.reset();
        frame.reset();
        ControlsTest::TearDown();
    }

    void Build(QWidget* g)
    {
        const auto button = [&](int x, int y, const char* text, bool enabled = true, bool keep = false) {
            auto* b = new Button(keep, g);
            b->Create(g, QRect(x, y, 80, 24), 1, QString::fromLatin1(text));
            b->setEnabled(enabled);
            b->setFocusPolicy(Qt::NoFocus);
            return b;
        };
        auto* thick = new Groupbox(true, g);
        thick->Create(g, QRect(4, 4, 432, 292), 2, QString());
        auto* thin = new Groupbox(false, g);
        thin->Create(g, QRect(16, 14, 190, 150), 3, QStringLiteral("Buttons"));
        button(24, 34, "Normal");
        hot = button(112, 34, "Hot");
        pressed = button(24, 62, "Pressed");
        button(112, 62, "Disabled", false);
        auto* toggleOn = new Toggle(g);
        toggleOn->Create(g, QRect(24, 90, 80, 24), 4, QStringLiteral("On"));
        toggleOn->SetChecked(true);
        hotToggle = new Toggle(g);
        hotToggle->Create(g, QRect(112, 90, 80, 24), 5, QStringLiteral("Hot"));
        auto* offToggle = new Toggle(g);
        offToggle->Create(g, QRect(24, 118, 80, 24), 6, QStringLiteral("Off"));
        auto* disabledToggle = new Toggle(g);
        disabledToggle->Create(g, QRect(112, 118, 80, 24), 7, QStringLiteral("Off"));
        disabledToggle->setEnabled(false);

        auto* marks = new Groupbox(false, g);
        marks->Create(g, QRect(214, 14, 210, 150), 8, QStringLiteral("Marks"));
        const char* boxTexts[] = {"Unchecked", "Checked", "Mixed", "Disabled"};
        for (int i = 0; i < 4; ++i) {
            auto* box = new Checkbox(g);
            box->Create(g, QRect(222, 32 + i * 20, 96, 16), 10 + i, QString::fromLatin1(boxTexts[i]));
            box->SetState(i == 1 ? MarkButton::kChecked : i == 2 ? MarkButton::kMixed : MarkButton::kUnchecked);
            box->setEnabled(i != 3);
            box->setFocusPolicy(Qt::NoFocus);
        }
        pressedBox = new Checkbox(g);
        pressedBox->Create(g, QRect(222, 112, 96, 16), 14, QStringLiteral("Held"));
        const char* radioTexts[] = {"Selected", "Not", "Mixed", "Disabled"};
        for (int i = 0; i < 4; ++i) {
            auto* radio = new RadioButton(g);
            radio->Create(g, QRect(324, 32 + i * 20, 96, 16), 20 + i, QString::fromLatin1(radioTexts[i]), i == 0);
            radio->setFocusPolicy(Qt::NoFocus);
            if (i == 0)
                radio->SetCheck(1);
            if (i == 2)
                radio->SetCheck(2);
            radio->setEnabled(i != 3);
        }

        auto* edit = new Edit(g);
        edit->Create(g, QRect(24, 176, 120, 20), 30, QStringLiteral("Edit field"));
        auto* disabledEdit = new Edit(g);
        disabledEdit->Create(g, QRect(24, 202, 120, 20), 31, QStringLiteral("Disabled"));
        disabledEdit->setEnabled(false);
        for (Edit* e : {edit, disabledEdit})
            e->setFocusPolicy(Qt::NoFocus);
        auto* combo = new ComboBox(g);
        combo->Create(g, QRect(24, 230, 120, 40), 32);
        combo->AddItem("Fence", 1201);
        combo->setFocusPolicy(Qt::NoFocus);
        auto* label = new StaticText(false, g);
        label->Create(g, QRect(152, 176, 110, 18), 33, QStringLiteral("A sunken label, cut at its end"));
        label->SetStyle(StaticText::kSunken | StaticText::kEndEllipsis);
        auto* plain = new StaticText(false, g);
        plain->Create(g, QRect(152, 200, 110, 18), 34, QStringLiteral("Plain text"));
        plain->SetStyle(0);
        auto* grey = new StaticText(false, g);
        grey->Create(g, QRect(152, 222, 110, 18), 35, QStringLiteral("Disabled text"));
        grey->SetStyle(0);
        grey->setEnabled(false);

        auto* low = new Slider(g);
        low->Create(g, QRect(270, 176, 150, 18), 40);
        auto* high = new Slider(g);
        high->Create(g, QRect(270, 198, 150, 18), 41);
        high->SetPos(70);
        // Its spin buttons shown, as while the cursor is over it.
        high->IncreaseButton().show();
        high->DecreaseButton().show();
        sliders = {low, high};
        auto* off = new Slider(g);
        off->Create(g, QRect(270, 220, 150, 18), 42);
        off->SetPos(50);
        off->setEnabled(false);
        sliders.push_back(off);
        auto* red = new ColorSwatch(g);
        red->Create(g, QRect(270, 244, 86, 30), 0x00FF0000u, 43);
        auto* empty = new ColorSwatch(g);
        empty->Create(g, QRect(360, 244, 60, 30), 0, 44);
        auto* splitter = new Splitter(g);
        splitter->Create(g, QRect(152, 256, 110, 5), 45);
        splitter->show();
    }

    // Waits until the window manager has put the gallery on the screen; a window mapped while the manager was
    // still starting may be taken over without ever being exposed, so it is shown again then.
    bool Exposed()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (int i = 0; i < 300; ++i) {
                if (gallery->windowHandle() && gallery->windowHandle()->isExposed())
                    return true;
                Deliver();
                QThread::msleep(10);
            }
            gallery->hide();
            Deliver();
            gallery->show();
        }
        return false;
    }

    fs::path GoldenPath(int scheme) const
    {
        return fs::path(BRELLOW_SOURCE_DIR) / "tests/app/controls/golden" /
               ("scheme-" + std::to_string(scheme) + ".png");
    }

    std::unique_ptr<SkinDialog> gallery;
    std::unique_ptr<GalleryFrame> frame;
    Button* hot = nullptr;
    Button* pressed = nullptr;
    Toggle* hotToggle = nullptr;
    Checkbox* pressedBox = nullptr;
    // The controls are not Qt meta-objects of their own: the test keeps its sliders itself.
    std::vector<Slider*> sliders;
};

TEST_F(ControlsGalleryTest, EveryControlInEveryStateInEachSchemeMatchesItsGolden)
{
    const bool bless = std::getenv("BRELLOW_BLESS_CONTROLS") != nullptr;
    if (!bless && !OutsideJudge::Has("PIL"))
        GTEST_SKIP() << "python3 with PIL is not available";
    const fs::path folder = fs::path(testing::TempDir()) / "controls-gallery";
    fs::create_directories(folder);
    for (int scheme = 0; scheme < 8; ++scheme) {
        skin->SetColorScheme(scheme);
        Deliver();
        // Wherever the screen's cursor is now, the sliders' hover check has found it outside them: only the spin
        // buttons shown on purpose show.
        for (Slider* slider : sliders)
            slider->HoverTick(QPoint(-10000, -10000));
        const QImage picture = gallery->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const fs::path shot = folder / ("scheme-" + std::to_string(scheme) + ".png");
        if (bless) {
            fs::create_directories(GoldenPath(scheme).parent_path());
            ASSERT_TRUE(picture.save(QString::fromStdString(GoldenPath(scheme).string())));
            continue;
        }
        ASSERT_TRUE(picture.save(QString::fromStdString(shot.string())));
        ASSERT_TRUE(fs::exists(GoldenPath(scheme))) << GoldenPath(scheme);
        // PIL judges: the number of pixels that differ, and the colours of a few places that tell the scheme.
        const JudgeRun run =
            OutsideJudge::Run("import sys\n"
                              "from PIL import Image, ImageChops\n"
                              "a = Image.open(sys.argv[1]).convert('RGB')\n"
                              "b = Image.open(sys.argv[2]).convert('RGB')\n"
                              "assert a.size == b.size, (a.size, b.size)\n"
                              "d = ImageChops.difference(a, b).convert('L').point(lambda v: 255 if v else 0)\n"
                              "print(d.histogram()[255])\n",
                              {shot.string(), GoldenPath(scheme).string()});
        ASSERT_TRUE(run.Ok()) << run.errors;
        EXPECT_EQ(std::stoi(run.output), 0) << "scheme " << scheme << ": " << shot;
    }
}

TEST_F(ControlsGalleryTest, ChangingTheSchemeRepaintsEveryControlInTheNewColours)
{
    ASSERT_TRUE(Exposed());
    PaintCounter counter;
    const QList<QWidget*> controls = gallery->findChildren<QWidget*>();
    for (QWidget* control : controls)
        control->installEventFilter(&counter);
    gallery->installEventFilter(&counter);
    skin->SetColorScheme(1);
    Deliver();
    const QImage before = gallery->grab().toImage();
    counter.paints.clear();
    skin->SetColorScheme(4);
    Deliver();
    int visible = 0;
    for (QWidget* control : controls) {
        if (!control->isVisible())
            continue;
        ++visible;
        EXPECT_GE(counter.paints[control], 1)
            << control->metaObject()->className() << " " << control->objectName().toStdString();
    }
    EXPECT_GE(counter.paints[gallery.get()], 1);
    EXPECT_GT(visible, 30);
    // In the new colours: the dialog's own background is the new tile.
    const QImage after = gallery->grab().toImage();
    EXPECT_NE(before, after);
    const QImage& tile = skin->GetBackground();
    EXPECT_EQ(after.pixel(1, 1) & 0xFFFFFFu, tile.pixel(1, 1) & 0xFFFFFFu);
    EXPECT_EQ(skin->GetBackgroundId(), 2172u);
}

} // namespace
