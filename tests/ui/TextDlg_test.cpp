// The text dialog: lines come back as they went in, carriage returns go, Cancel gives nothing back, and texts are
// kept to 4095 characters.

#include <string>

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "tests/ui/PanelFixture.h"
#include "ui/panels/TextDlg.h"

namespace {

// Finds the button by its object name, which is its id in decimal, and clicks it as a user would.
// A failed assertion leaves this helper alone; the calling test goes on.
void Press(TextDlg& dialog, int id)
{
    auto* button = dialog.findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

TEST_F(PanelTest, TheTextDialogGivesBackWhatItWasGivenWithoutCarriageReturns)
{
    struct Case
    {
        const char* given;
        const char* back;
    };
    // Carriage returns are removed, not turned into line breaks: "a\rb" joins to "ab", and
    // "a\r\nb" keeps its one line feed.
    const Case cases[] = {{"one\ntwo\nthree", "one\ntwo\nthree"}, {"a\rb", "ab"}, {"a\r\nb", "a\nb"}, {"", ""}};
    for (const Case& c : cases) {
        const std::string given = c.given;
        TextDlg dialog(nullptr, &given);
        Press(dialog, 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetText(), c.back) << c.given;
    }
}

TEST_F(PanelTest, TheTextDialogOpensEmptyWithoutATextAndCancelKeepsTheText)
{
    TextDlg empty(nullptr, nullptr);
    EXPECT_TRUE(empty.GetEdit()->toPlainText().isEmpty());
    const std::string given = "kept";
    TextDlg dialog(nullptr, &given);
    dialog.GetEdit()->setPlainText(QStringLiteral("changed"));
    // Id 2 cancels and id 1, in the other tests, accepts. After Cancel, GetText still returns the
    // text passed in, whatever the edit holds.
    Press(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.GetText(), "kept");
}

TEST_F(PanelTest, TheTextDialogKeeps4095Characters)
{
    // The limit is tested on both ways in: 10000 characters given at opening are cut to 4095 in
    // the edit, and 5000 set later come back as 4095 after OK.
    const std::string given(10000, 'q');
    TextDlg dialog(nullptr, &given);
    EXPECT_EQ(dialog.GetEdit()->toPlainText().size(), 4095);
    dialog.GetEdit()->setPlainText(QString(5000, QLatin1Char('w')));
    Press(dialog, 1);
    EXPECT_EQ(dialog.GetText(), std::string(4095, 'w'));
}

TEST_F(PanelTest, HelpOpensTheTextDialogsTopic)
{
    TextDlg dialog(nullptr, nullptr);
    Press(dialog, TextDlg::kHelpButtonId);
    // Asserted first, since back() on an empty container is undefined.
    ASSERT_FALSE(shell.helpTopics.empty());
    EXPECT_EQ(shell.helpTopics.back(), 157);
}

} // namespace
