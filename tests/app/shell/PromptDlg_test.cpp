// The program's message box, the application's message and error boxes and the fatal error's box.

#include "app/shell/PromptDlg.h"

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/controls/Button.h"
#include "app/controls/Groupbox.h"
#include "app/controls/StaticText.h"
#include "app/shell/AppShellParts.h"
#include "app/shell/FatalBox.h"
#include "platform/resources/StringTable.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/controls/SkinJudge.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/core/DataTestSupport.h"

namespace {

using testing::ElementsAre;

// Runs the shell tests against one widgets application that is started before the suite's first
// test and stopped after its last. The tests either drive a PromptDlg directly or go through App's
// box functions with a host installed, and the helper turns a dialog into the ordered list of its
// buttons.
class PromptDlgTest : public ShellFixture
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
    }

    // The control ids of the buttons the dialog shows, left to right.
    static std::vector<int> ShownButtons(const PromptDlg& dialog)
    {
        // Each pair holds the position first, so that a plain sort orders the buttons by their
        // left edge.
        std::vector<std::pair<int, int>> shown;
        // The order of this list doesn't matter. An id for which the dialog returns no button is
        // left out, and a button whose id isn't listed here would go unnoticed.
        for (int id : {1, 4256, 4250, 4251, 4252, 4253, 4254, 4255}) {
            if (QPushButton* button = dialog.Button(id))
                shown.emplace_back(button->x(), id);
        }
        std::sort(shown.begin(), shown.end());
        std::vector<int> ids;
        for (const auto& [x, id] : shown)
            ids.push_back(id);
        return ids;
    }
};

TEST_F(PromptDlgTest, ButtonsAndIconOfTheType)
{
    struct Case
    {
        // The low four bits choose the buttons and the next four the icon: 0x24 gives 4252 and
        // 4253 with icon 0x20. Without icon bits the icon is 0x30, as for 0x01. Each group is
        // taken as a whole value: 0x50 isn't 0x40 plus 0x10 but falls back to icon 0x30, and 0x0F
        // falls back to the single button 1.
        uint32_t type;
        std::vector<int> buttons;
        uint32_t icon;
    };
    const Case cases[] = {
        {0x00, {1}, 0x30},          {0x04, {4252, 4253}, 0x30}, {0x10, {1}, 0x10},
        {0x24, {4252, 4253}, 0x20}, {0x30, {1}, 0x30},          {0x40, {1}, 0x40},
        {0x44, {4252, 4253}, 0x40}, {0x01, {4256, 4251}, 0x30}, {0x23, {4254, 4255, 4250}, 0x20},
        {0x50, {1}, 0x30},          {0x0F, {1}, 0x30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PromptDlg dialog("text", c.type, nullptr);
        EXPECT_EQ(ShownButtons(dialog), c.buttons);
        EXPECT_EQ(dialog.IconKind(), c.icon);
        EXPECT_EQ(dialog.windowTitle(), "Brellow Tavik");
        EXPECT_EQ(dialog.Text(), "text");
        // The template's size: 247 x 121 dialog units.
        EXPECT_EQ(dialog.size(), QSize(370, 196));
    }
}

TEST_F(PromptDlgTest, EachButtonAnswersItsId)
{
    struct Case
    {
        uint32_t type;
        int button;
        // What exec returns, which differs from the control id: 4252 and 4254 both answer 6, 4250
        // and 4251 both answer 2.
        int answer;
    };
    const Case cases[] = {{0x00, 1, 1},    {0x24, 4252, 6}, {0x24, 4253, 7}, {0x01, 4256, 1},
                          {0x01, 4251, 2}, {0x03, 4254, 6}, {0x03, 4255, 7}, {0x03, 4250, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.button));
        PromptDlg dialog("text", c.type, nullptr);
        // Queued before exec because exec blocks; the timer fires once the dialog's own event loop
        // runs. The captured references stay valid, as exec returns within the same pass.
        QTimer::singleShot(0, [&dialog, &c] { dialog.Button(c.button)->click(); });
        EXPECT_EQ(dialog.exec(), c.answer);
    }
    // ESC is Cancel.
    PromptDlg dialog("text", 0x24, nullptr);
    // Type 0x24 has only the buttons 4252 and 4253, so the answer 2 comes from the key alone and
    // not from a button on show.
    QTimer::singleShot(0, [&dialog] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &escape);
    });
    EXPECT_EQ(dialog.exec(), 2);
}

TEST_F(PromptDlgTest, TheMessageBoxFormatsItsStringAndTakesTheHooksAnswer)
{
    std::vector<std::string> texts;
    std::vector<uint32_t> types;
    AnsweringMessageBoxes boxes([&](const std::string& text, uint32_t type, QWidget*) {
        texts.push_back(text);
        types.push_back(type);
        // The same answer is given for type 0x30, which has a single button, so the test also sees
        // that MessageBox hands the host's answer back unchanged.
        return App::kIdYes;
    });
    // Declared after the host, so it is destroyed first, while the host still exists.
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    EXPECT_EQ(App::MessageBox(1102, "/tmp/a.qdt", 0x24), App::kIdYes);
    // A null insert is the empty text.
    EXPECT_EQ(App::MessageBox(1102, nullptr, 0x30), App::kIdYes);
    EXPECT_THAT(texts, ElementsAre("Error reading /tmp/a.qdt. Invalid format?", "Error reading . Invalid format?"));
    EXPECT_THAT(types, ElementsAre(0x24u, 0x30u));
    // While a fatal error is reported: Cancel, nothing shown.
    Program::SetTerminating(true);
    EXPECT_EQ(App::MessageBox(1102, "x", 0x24), App::kIdCancel);
    // The flag is shared by the whole program, so it is cleared before the test goes on.
    Program::SetTerminating(false);
    // Still two: the call made while terminating never reached the host.
    EXPECT_EQ(texts.size(), 2u);
}

TEST_F(PromptDlgTest, WithoutInterfaceTheMessageBoxAnswersTheHarmlessButton)
{
    LogCapture log;
    // No host is installed in this test. OK is the answer only where it is the sole button;
    // otherwise it is No for 0x24 and Cancel for 0x01 and 0x23.
    EXPECT_EQ(App::MessageBox(1102, "a", 0x00), App::kIdOk);
    EXPECT_EQ(App::MessageBox(1102, "a", 0x24), App::kIdNo);
    EXPECT_EQ(App::MessageBox(1102, "a", 0x01), App::kIdCancel);
    EXPECT_EQ(App::MessageBox(1102, "a", 0x23), App::kIdCancel);
    // One line for each of the four unanswered boxes.
    EXPECT_EQ(log.Lines().size(), 4u);
}

TEST_F(PromptDlgTest, TheErrorBoxLogsItsTextAndShowsTheStopIcon)
{
    LogCapture log;
    std::vector<uint32_t> types;
    AnsweringMessageBoxes boxes([&](const std::string&, uint32_t type, QWidget*) {
        types.push_back(type);
        return App::kIdOk;
    });
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    App::ErrorBox(1102, "b.qdt");
    EXPECT_THAT(types, ElementsAre(0x10u));
    EXPECT_THAT(log.Lines(), ElementsAre("Error reading b.qdt. Invalid format?"));
    // A text that looks like a format is written as it is.
    App::ErrorBox(1102, "%s%n%d");
    // The insert is put in once and its percent signs aren't read again as placeholders.
    EXPECT_EQ(log.Lines().back(), "Error reading %s%n%d. Invalid format?");
    // Nothing while terminating.
    Program::SetTerminating(true);
    App::ErrorBox(1102, "c");
    Program::SetTerminating(false);
    // Two boxes from the first two calls; the third added none.
    EXPECT_EQ(types.size(), 2u);
}

TEST_F(PromptDlgTest, TheProgramsMessageBoxIsThePromptDialog)
{
    // As the start-up installs it.
    AnsweringMessageBoxes boxes([](const std::string& text, uint32_t type, QWidget* parent) {
        PromptDlg dialog(text, type, parent);
        return dialog.exec();
    });
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    QTimer::singleShot(0, [] {
        // Looked up from inside the dialog's event loop, since the dialog is a local of the host's
        // callback and can't be reached from here otherwise.
        auto* dialog = dynamic_cast<PromptDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        EXPECT_EQ(dialog->Text(), QString::fromStdString(LoadString(3501)));
        EXPECT_EQ(dialog->IconKind(), 0x20u);
        dialog->Button(4253)->click();
    });
    EXPECT_EQ(App::MessageBox(3501, nullptr, 0x24), App::kIdNo);
}

// A question under a caption of its own (the crash test's "Warning!") shows it as the box's title through the
// program's own message boxes; the others keep the program's name.
TEST_F(PromptDlgTest, AMessageBoxWithACaptionOfItsOwnShowsItAsItsTitle)
{
    AppMessageBoxes boxes;
    ScopedInstall<MessageBoxHost> boxesInstall(&boxes);
    for (const bool captioned : {true, false}) {
        // Fresh for each pass, so a title left from the captioned box can't satisfy the second
        // one. It is copied while the dialog is still open.
        QString title;
        QTimer::singleShot(0, [&title] {
            auto* dialog = dynamic_cast<PromptDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            dialog->Button(4253)->click();
        });
        // Type 0x14 joins the buttons of 0x04 with the icon 0x10, which is why button 4253 exists
        // and answers No.
        const int answer =
            captioned ? App::CaptionedMessageBox(6112, nullptr, 6114, 0x14) : App::MessageBox(6112, nullptr, 0x14);
        EXPECT_EQ(answer, App::kIdNo);
        EXPECT_EQ(title, captioned ? QStringLiteral("Warning!") : QStringLiteral("Brellow Tavik"));
    }
}

TEST_F(PromptDlgTest, AFatalErrorShowsItsBoxAndEndsWithOne)
{
    // This style runs the test binary anew for the child process instead of going on from a bare
    // fork, which matters once a Qt application is running in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FatalBox fatalBox;
            ScopedInstall<FatalErrorHost> install(&fatalBox);
            // Reports the box it finds, then closes it.
            QTimer::singleShot(0, [] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box) {
                    // EXPECT_EXIT matches what the child writes to stderr, so the box's title,
                    // text and icon are passed on that way. Icon 3 is QMessageBox::Critical, and
                    // the expected pattern escapes the bars because a bare one means "or".
                    std::fprintf(stderr, "box: %s|%s|%d\n", box->windowTitle().toUtf8().constData(),
                                 box->text().toUtf8().constData(), static_cast<int>(box->icon()));
                    // Ends the box's event loop, so that Fatal can go on to exit with code 1.
                    box->accept();
                }
            });
            App::Fatal("Error creating view");
        },
        testing::ExitedWithCode(1), "box: Error\\|Error creating view\\|3");
}

TEST_F(PromptDlgTest, AFatalErrorWithoutMessageShowsNoBox)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FatalBox fatalBox;
            ScopedInstall<FatalErrorHost> install(&fatalBox);
            QTimer::singleShot(0, [] {
                // The timer can fire only if an event loop runs, as it would under a box. Silence
                // on stderr is therefore the expected result, whether it fires or not.
                if (QApplication::activeModalWidget())
                    std::fprintf(stderr, "a box\n");
            });
            App::Fatal("");
        },
        testing::ExitedWithCode(1), testing::Not(testing::HasSubstr("a box")));
}

} // namespace

// The message box wears the skin: the pattern anchored at the frame behind it, the thin group box around the
// message, skinned buttons and statics in the UI font (the message at 13 pixels); a mouse click answers through
// the queue.
TEST_F(PromptDlgTest, TheMessageBoxWearsTheSkin)
{
    // One type for each of the four button sets.
    for (uint32_t type : {0x00u, 0x24u, 0x01u, 0x03u}) {
        PromptDlg dialog("Some words", type, nullptr);
        // Shown without exec, so the test keeps control and handles the events itself.
        dialog.show();
        QCoreApplication::processEvents();
        const QImage picture = dialog.grab().toImage();
        EXPECT_EQ(SkinJudge::PixelsOffPattern(dialog, picture, QRect(0, 0, dialog.width(), 3)), 0) << type;
        // Child controls carry their id in decimal as object name. The cast also checks that the
        // control is of the skinned class.
        const auto* frame = dynamic_cast<Groupbox*>(dialog.findChild<QWidget*>(QString::number(PromptDlg::kFrameId)));
        ASSERT_NE(frame, nullptr) << type;
        EXPECT_FALSE(frame->IsThick());
        const auto* message =
            dynamic_cast<StaticText*>(dialog.findChild<QWidget*>(QString::number(PromptDlg::kTextId)));
        ASSERT_NE(message, nullptr) << type;
        EXPECT_EQ(message->font().pixelSize(), 13);
        EXPECT_EQ(message->font().family(), QStringLiteral("DejaVu Sans"));
        const std::vector<int> shown = ShownButtons(dialog);
        for (int id : shown)
            EXPECT_NE(dynamic_cast<::Button*>(dialog.Button(id)), nullptr) << id;
        QWidget* first = dialog.Button(shown.front());
        // Press and release at the same point make a click. The release reports no button as held,
        // since the left one has just gone up.
        for (QEvent::Type event : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent mouse(event, QPointF(10, 5), QPointF(first->mapToGlobal(QPoint(10, 5))), Qt::LeftButton,
                              event == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(first, &mouse);
        }
        // The answer is queued, so the dialog closes only when these events are handled.
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog.isVisible()) << type;
        // The leftmost button was clicked: 1 for 0x00 and 4256 for 0x01 answer OK, while 4252 for
        // 0x24 and 4254 for 0x03 answer Yes.
        EXPECT_EQ(dialog.result(), (type & 0x0F) == 0 || (type & 0x0F) == 1 ? App::kIdOk : App::kIdYes) << type;
    }
}
