// The skinned text controls: the edit field's one-line paste, the inline editor's numeric keys and its one end
// report, the combo box's entries and the static text's ellipsis.

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPainter>

#include "app/controls/ComboBox.h"
#include "app/controls/CommandIconHost.h"
#include "app/controls/Edit.h"
#include "app/controls/InlineEdit.h"
#include "app/controls/StaticText.h"
#include "app/controls/TextClipboard.h"
#include "tests/app/controls/ControlsFixture.h"

namespace {

// A clipboard of the test's own; an unavailable one answers nothing.
class TestClipboard : public TextClipboard
{
public:
    // When unavailable it returns false and leaves the caller's string as it was, even if text is
    // set.
    bool GetText(std::string& out) override
    {
        if (!available)
            return false;
        out = text;
        return true;
    }
    bool available = true;
    std::string text;
};

// Sends a press without a release, straight to the widget, so the result can be checked on return.
// Key and text are separate: some tests pass key 0 and let the text alone decide.
void Key(QWidget* widget, int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
}

class EditsTest : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (IsSkipped())
            return;
        clipboardInstall.Install(&clipboard);
        parent.resize(300, 200);
        parent.show();
    }
    void TearDown() override
    {
        clipboardInstall.Restore();
        ControlsTest::TearDown();
    }

    TestClipboard clipboard;
    // Declared after the clipboard and so destroyed before it: the installation does not outlast
    // the object it points to.
    ScopedInstall<TextClipboard> clipboardInstall;
    NotificationLog parent;
};

TEST_F(EditsTest, APasteKeepsTheFieldOnOneLine)
{
    struct Case
    {
        const char* name;
        const char* before;
        int selectionStart;
        int selectionLength; // 0: the cursor at the start
        const char* pasted;
        int limit;
        const char* after;
    };
    // Has to outlive the table below, which keeps just the pointer from c_str().
    const std::string longText(100000, 'x');
    // Line breaks vanish without a space in their place: "a\r\nb" becomes "ab". Over a selection,
    // "world" (start 6, length 5) gives way to "there". Past the limit, "abc" has room for three
    // more of the seven characters, so "def" goes in and "ghij" is lost.
    const Case cases[] = {
        {"two lines into an empty field", "", 0, 0, "a\r\nb", 32767, "ab"},
        {"over a selection", "hello world", 6, 5, "there\n", 32767, "hello there"},
        {"at the cursor", "ad", 1, 0, "b\rc", 32767, "abcd"},
        {"past the limit", "abc", 3, 0, "defghij", 6, "abcdef"},
        {"a long text cut to the limit", "", 0, 0, longText.c_str(), 10, "xxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        Edit edit;
        edit.Create(&parent, QRect(0, 0, 200, 20), 40, QString::fromUtf8(c.before));
        edit.setMaxLength(c.limit);
        // A length of 0 means there is no selection, and the start is then used as the cursor
        // position.
        if (c.selectionLength > 0)
            edit.setSelection(c.selectionStart, c.selectionLength);
        else
            edit.setCursorPosition(c.selectionStart);
        clipboard.text = c.pasted;
        // Goes through the keyboard shortcut, so the key handling is covered too; the next test
        // calls Paste directly.
        Key(&edit, Qt::Key_V, QString(), Qt::ControlModifier);
        EXPECT_EQ(edit.text().toStdString(), c.after) << c.name;
    }
}

TEST_F(EditsTest, APasteWithTheClipboardUnavailableDoesNothing)
{
    Edit edit;
    edit.Create(&parent, QRect(0, 0, 200, 20), 40, QStringLiteral("kept"));
    // With everything selected, a paste that went ahead would replace "kept", whether by "lost" or
    // by nothing.
    edit.selectAll();
    clipboard.available = false;
    clipboard.text = "lost";
    edit.Paste();
    EXPECT_EQ(edit.text(), QStringLiteral("kept"));
}

TEST_F(EditsTest, ANumericInlineEditTakesDigitsAndAPointOnly)
{
    InlineEdit edit;
    ASSERT_TRUE(edit.Create(&parent, QRect(0, 0, 100, 20), 7, QString(), Qt::white, true));
    // Of these nine keys 1, 2, the point and 5 get through, which leaves "12.5". The key code is 0
    // each time, so the field must judge by the text.
    for (const char* typed : {"-", "a", "Z", "1", "2", ".", "5", "e", " "}) {
        const QString text = QString::fromLatin1(typed);
        Key(&edit, 0, text);
    }
    EXPECT_EQ(edit.text(), QStringLiteral("12.5"));
    // Four characters are already there, so five of the twenty nines fit before the limit of nine
    // stops the rest.
    for (int i = 0; i < 20; ++i)
        Key(&edit, Qt::Key_9, QStringLiteral("9"));
    EXPECT_EQ(edit.text().size(), 9);
    // Backspace carries character 8 as its text, which is neither a digit nor a point; a filter
    // that looked at the text alone would swallow it.
    Key(&edit, Qt::Key_Backspace, QString(QChar(8)));
    EXPECT_EQ(edit.text().size(), 8) << "control keys pass";
    InlineEdit text;
    ASSERT_TRUE(text.Create(&parent, QRect(0, 30, 100, 20), 8, QString(), Qt::white, false));
    Key(&text, 0, QStringLiteral("-a"));
    EXPECT_EQ(text.text(), QStringLiteral("-a"));
    EXPECT_EQ(text.maxLength(), 1024);
}

TEST_F(EditsTest, TheInlineEditReportsItsEndOnceAndGoes)
{
    struct Case
    {
        const char* name;
        int key; // 0: the focus goes elsewhere
        intptr_t committed;
    };
    parent.setFocusPolicy(Qt::StrongFocus);
    for (const Case& c : {Case{"Enter", Qt::Key_Return, 1}, Case{"Escape", Qt::Key_Escape, 0}, Case{"focus", 0, 1}}) {
        parent.entries.clear();
        auto* edit = new InlineEdit();
        // Turns null if anything deletes the editor, so the test can tell a closed editor from a
        // destroyed one before touching it.
        QPointer<InlineEdit> alive(edit);
        ASSERT_TRUE(edit->Create(&parent, QRect(0, 0, 100, 20), 31, QStringLiteral("12"), QColor(255, 255, 200), true));
        edit->setFocus();
        Deliver();
        if (c.key) {
            Key(edit, c.key);
        } else {
            // The focus goes to another window (as the system tells it, whatever window is active).
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(edit, &out);
        }
        Deliver();
        // A focus change after the end sends nothing more.
        if (alive) {
            // Closing an editor can itself bring a focus loss, so a second one after the end must
            // not be reported as another end.
            QFocusEvent again(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(alive.data(), &again);
        }
        Deliver();
        const auto ends = parent.Of(ControlEvent::kInlineEditEnd);
        ASSERT_EQ(ends.size(), 1u) << c.name;
        EXPECT_EQ(ends[0].id, 31) << c.name;
        // Enter and a lost focus commit the text and report 1; Escape gives it up and reports 0.
        EXPECT_EQ(ends[0].value, c.committed) << c.name;
        ASSERT_TRUE(alive) << c.name << ": the parent deletes it";
        EXPECT_TRUE(alive->IsDone()) << c.name;
        EXPECT_FALSE(alive->isVisible()) << c.name << ": closed";
        // The editor closes but does not delete itself on its end, so the test, standing in for
        // the owner, frees it here.
        delete edit;
    }
}

class OneIcon : public CommandIconHost
{
public:
    OneIcon() : strip(78, 36), mask(78, 36)
    {
        // One flat opaque blue, so a single pixel is enough to recognise the icon in a drawn
        // entry.
        strip.Image().fill(0xFF0000FFu);
        mask.Image().fill(0xFF0000FFu);
    }
    // Image 0 belongs to command 1201; another id gets -1, which leaves its entry without an icon.
    int FindButtonImage(int commandId) override { return commandId == 1201 ? 0 : -1; }
    const Bitmap* IconStrip() override { return &strip; }
    const Bitmap* IconMask() override { return &mask; }
    Bitmap strip;
    Bitmap mask;
};

TEST_F(EditsTest, ComboBoxEntriesAre36HighWithTheIconAndTheTextAt41)
{
    OneIcon icons;
    // Installed before the entries are added, since their icons are checked before anything is
    // drawn.
    ScopedInstall<CommandIconHost> install(&icons);
    ComboBox box;
    box.Create(&parent, QRect(0, 0, 200, 40), 50);
    box.AddItem("Fence", 1201);
    box.AddItem("Nothing", 1999);
    ASSERT_NE(box.Item(0), nullptr);
    ASSERT_NE(box.Item(0)->icon, nullptr);
    EXPECT_EQ(box.Item(1)->icon, nullptr) << "a command without an icon";
    QImage entry(200, ComboBox::kItemHeight, QImage::Format_RGB32);
    // Grey is neither the entry's white nor the icon's blue, so a spot that DrawEntry leaves out
    // shows up.
    entry.fill(Qt::gray);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&entry);
        box.DrawEntry(painter, entry.rect(), 0, false);
    }
    EXPECT_EQ(entry.pixel(10, 10) & 0xFFFFFFu, 0x0000FFu) << "the icon at the left";
    int firstInk = -1;
    // Looks for the leftmost column from 39 on that holds a pixel other than white. The break
    // leaves the inner loop, and the outer one stops because firstInk is set. If no text was drawn
    // it stays -1 and the check below fails.
    for (int x = 39; x < 200 && firstInk < 0; ++x)
        for (int y = 0; y < 36; ++y)
            if ((entry.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, ComboBox::kTextLeft);
    // A few pixels of room, because a glyph may start a little to the right of the text position.
    EXPECT_LE(firstInk, ComboBox::kTextLeft + 3);
    // The empty selection field is plain white.
    entry.fill(Qt::gray);
    {
        QPainter painter(&entry);
        // Index -1 stands for no entry. The opposite corners among the points below show that the
        // whole rectangle is filled, not just the text area.
        box.DrawEntry(painter, entry.rect(), -1, true);
    }
    for (QPoint at : {QPoint(0, 0), QPoint(10, 10), QPoint(60, 18), QPoint(199, 35)})
        EXPECT_EQ(entry.pixel(at) & 0xFFFFFFu, 0xFFFFFFu);
    box.showPopup();
    Deliver();
    const QModelIndex first = box.view()->model()->index(0, 0);
    // The popup's rows must be as high as the rectangle DrawEntry was tested with.
    EXPECT_EQ(box.view()->sizeHintForIndex(first).height(), ComboBox::kItemHeight);
    box.hidePopup();
}

TEST_F(EditsTest, AStaticTextWithEndEllipsisCutsALongTextAtItsEnd)
{
    StaticText text;
    text.Create(&parent, QRect(0, 0, 80, 16), 60, QStringLiteral("A rather long label that cannot fit"));
    text.SetStyle(StaticText::kEndEllipsis);
    const QString shown = text.ShownText(80);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("A rather")));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    // Measured in the label's own font, as a different one would give another width.
    EXPECT_LE(QFontMetrics(text.font()).horizontalAdvance(shown), 80);
    text.SetStyle(StaticText::kPathEllipsis);
    EXPECT_TRUE(text.ShownText(80).contains(QChar(0x2026)));
    // The path style keeps the end of the text and cuts before it, where the end style keeps the
    // beginning.
    EXPECT_TRUE(text.ShownText(80).endsWith(QStringLiteral("fit")));
    text.SetStyle(0);
    // Without an ellipsis style the whole text comes back, even though it is wider than 80.
    EXPECT_EQ(text.ShownText(80), text.text());
}

} // namespace
