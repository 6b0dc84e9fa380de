// The background picture dialog: typed values clamped to their ranges, the view following the sliders, Cancel
// putting picture, flag and camera back, grid snapping held on while the dialog exists, and the picture import: a
// file that is no picture, the copy that already is the imported file, and a copy that fails.

#include "app/dialogs/BackPictureDlg.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Slider.h"
#include "app/controls/TextureImage.h"
#include "app/controls/UISkin.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/text/Units.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/resources/StringTable.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/core/DataTestSupport.h"

namespace {

// A dialog whose file question answers a chosen path.
class AnsweringBackPictureDlg : public BackPictureDlg
{
public:
    using BackPictureDlg::BackPictureDlg;
    // The path the file question will give back; left empty, it plays a question that was
    // cancelled.
    std::string answer;

protected:
    // Takes the place of the real file question, so an import can be started through the dialog
    // without a window waiting for a user.
    bool PromptPicture(std::string& path) override
    {
        path = answer;
        return !answer.empty();
    }
};

// Makes a picture of one flat colour in memory. The fixture gives each picture its own size, so
// the width alone tells which one a control shows.
std::vector<uint8_t> Png(uint32_t w, uint32_t h, uint32_t argb)
{
    std::vector<uint8_t> bytes;
    ImageCodec::Encode(Image32(w, h, argb), ImageFileFormat::Png, bytes);
    return bytes;
}

class BackPictureDlgTest : public DialogFixture<>
{
protected:
    void SetUpDialog() override
    {
        services.MakeScratchFolder(folder);
        folder->WriteBytes("data/default/default.png", Png(4, 4, 0xFF808080));
        folder->WriteBytes("data/picture/imported/old.png", Png(20, 10, 0xFF00FF00));
        folder->WriteBytes("photos/site.png", Png(40, 30, 0xFF336699));
        // Has a picture's extension but plain text inside, so only a look at the contents can turn
        // it down.
        folder->Write("photos/notes.png", "this is no picture");
        services.OpenDataFiles(files);
        services.CreateRegistries();
        services.InstallSettingsStore(store);
        services.MakeSettings(settings, store);
        skin = std::make_unique<UISkin>();
        BackPictureSettings start;
        start.enabled = true;
        start.picture = "data\\picture\\imported\\old.png";
        // Height, field of view and angle all start strictly inside their ranges, so a value that
        // reached a limit or failed to come back on Cancel shows up.
        start.cameraHeight = 100.0f;
        start.fieldOfView = 40.0f;
        start.angle = 10.0f;
        settings->SetBackPicture(start);
        ASSERT_TRUE(settings->IsBackPictureEnabled());
    }
    void TearDown() override
    {
        // Destroys the skin ahead of the base teardown; left to the member's destructor, it would
        // go only afterwards.
        skin.reset();
        SceneFixture::TearDown();
    }

    // The cast is unchecked: the id must be that of a line edit.
    static QLineEdit* Edit(BackPictureDlg& dialog, int id) { return static_cast<QLineEdit*>(dialog.Control(id)); }
    // SetPos only places the thumb, so the scroll message a drag would cause is sent by hand. The
    // position counts from the lower end of the range and is not the value itself.
    static void Move(BackPictureDlg& dialog, int id, int position)
    {
        auto* slider = static_cast<Slider*>(dialog.Control(id));
        slider->SetPos(position);
        SendNotification(slider, ControlEvent::kHScroll, id, ControlEvent::kThumbTrack, position);
    }
    // Expected texts go through the same formatter with the same unit kind, so the tables hold
    // plain numbers and do not depend on how a length is spelt.
    static QString Length(float inches) { return QString::fromStdString(FormatValue(UnitKind::Length, inches, 0)); }
    static QString Angle(float degrees) { return QString::fromStdString(FormatValue(UnitKind::Angle, degrees, 0)); }

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    // Declared before settings, which is made with it, so the store is still there when settings
    // is destroyed.
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
};

// The ranges are 12 to 360 inches for the height, 20 to 90 degrees for the field of view and 0 to
// 85 for the angle. Text that cannot be read as a number gives the lower limit, not the former
// value: "abc" becomes 20.
TEST_F(BackPictureDlgTest, TypedValuesAreClampedWhenTheFieldIsLeft)
{
    BackPictureDlg dialog(nullptr);
    struct Case
    {
        int id;
        const char* typed;
        QString shown;
        float stored;
    };
    // A bare 500 means 6000 inches and ends at 360, while 10' is 120 inches and stays. 1e30 checks
    // that a huge number still ends at the upper limit.
    const Case cases[] = {
        // Inches typed as inches; a bare number is feet in the English units (500 feet is far above the top).
        {BackPictureDlg::kHeightId, "5\"", Length(12), 12.0f},
        {BackPictureDlg::kHeightId, "500\"", Length(360), 360.0f},
        {BackPictureDlg::kHeightId, "500", Length(360), 360.0f},
        {BackPictureDlg::kHeightId, "no length", Length(12), 12.0f},
        {BackPictureDlg::kHeightId, "", Length(12), 12.0f},
        {BackPictureDlg::kHeightId, "10'", Length(120), 120.0f},
        {BackPictureDlg::kFovId, "100", Angle(90), 90.0f},
        {BackPictureDlg::kFovId, "abc", Angle(20), 20.0f},
        {BackPictureDlg::kFovId, "55", Angle(55), 55.0f},
        {BackPictureDlg::kAngleId, "-5", Angle(0), 0.0f},
        {BackPictureDlg::kAngleId, "90", Angle(85), 85.0f},
        {BackPictureDlg::kAngleId, "1e30", Angle(85), 85.0f},
    };
    for (const Case& c : cases) {
        Edit(dialog, c.id)->setText(QString::fromUtf8(c.typed));
        // Called directly, so the test needs no focus change, which would depend on an active
        // window.
        dialog.LeaveField(c.id);
        EXPECT_EQ(Edit(dialog, c.id)->text(), c.shown) << c.typed;
        // Read while the dialog is still open: a typed value reaches the settings on leaving the
        // field, without waiting for OK.
        const BackPictureSettings& live = settings->GetBackPicture();
        const float value = c.id == BackPictureDlg::kHeightId ? live.cameraHeight
                            : c.id == BackPictureDlg::kFovId  ? live.fieldOfView
                                                              : live.angle;
        EXPECT_FLOAT_EQ(value, c.stored) << c.typed;
    }
}

TEST_F(BackPictureDlgTest, TheViewFollowsTheSlidersAndCancelPutsEverythingBack)
{
    const BackPictureSettings before = settings->GetBackPicture();
    int applied = 0;
    BackPictureDlg dialog(nullptr, [&applied] { ++applied; });
    // Slider positions are offsets from the lower limit: a height of 100 stands at 100 - 12 = 88,
    // and the field of view has 90 - 20 = 70 steps.
    EXPECT_EQ(static_cast<Slider*>(dialog.Control(BackPictureDlg::kHeightSliderId))->GetPos(), 88);
    EXPECT_EQ(static_cast<Slider*>(dialog.Control(BackPictureDlg::kFovSliderId))->GetMax(), 70);
    // Taken after construction, so calls made while the dialog was being built do not count
    // towards the three moves.
    const int start = applied;
    Move(dialog, BackPictureDlg::kFovSliderId, 70);
    EXPECT_EQ(Edit(dialog, BackPictureDlg::kFovId)->text(), Angle(90));
    EXPECT_FLOAT_EQ(settings->GetBackPicture().fieldOfView, 90.0f);
    Move(dialog, BackPictureDlg::kHeightSliderId, 0);
    EXPECT_FLOAT_EQ(settings->GetBackPicture().cameraHeight, 12.0f);
    Move(dialog, BackPictureDlg::kAngleSliderId, 30);
    EXPECT_FLOAT_EQ(settings->GetBackPicture().angle, 30.0f);
    EXPECT_EQ(applied, start + 3) << "the view follows every move at once";
    static_cast<QAbstractButton*>(dialog.Control(BackPictureDlg::kEnableId))->click();
    // The click's notification is posted, so the flag changes only once the queue has been run.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(settings->IsBackPictureEnabled());
    dialog.reject();
    // Compares the whole structure with the copy taken before the dialog was built, after three
    // values and the flag had all been changed.
    EXPECT_EQ(settings->GetBackPicture(), before);
    // A cancelled dialog must not leave the scene asking to be saved, although the settings were
    // changed for a while.
    EXPECT_FALSE(scene->IsModified());
}

TEST_F(BackPictureDlgTest, OkKeepsTheValuesAndMarksTheLandscape)
{
    BackPictureDlg dialog(nullptr);
    Move(dialog, BackPictureDlg::kAngleSliderId, 45);
    // The angle was already in the settings from the slider move; accepting leaves it there and
    // marks the scene as changed.
    dialog.accept();
    EXPECT_FLOAT_EQ(settings->GetBackPicture().angle, 45.0f);
    EXPECT_TRUE(scene->IsModified());
    EXPECT_FALSE(scene->IsPristine());
}

// Run from both starting values, since a dialog that merely switched snapping off at its end would
// pass with false alone.
TEST_F(BackPictureDlgTest, GridSnapIsOnWhileTheDialogExistsAndAsBeforeAfter)
{
    for (const bool before : {false, true}) {
        settings->gridSnap = before;
        {
            BackPictureDlg dialog(nullptr);
            EXPECT_TRUE(settings->gridSnap);
            dialog.reject();
            // Closing is not enough: the old value comes back with the destructor, which the inner
            // block forces before the last check.
            EXPECT_TRUE(settings->gridSnap);
        }
        EXPECT_EQ(settings->gridSnap, before);
    }
}

TEST_F(BackPictureDlgTest, ImportingAPictureCopiesItAndEnablesIt)
{
    std::vector<std::string> boxes;
    // Keeps the text of each box and answers OK at once, so no box can hold up the test, and an
    // empty list proves that none was shown.
    AnsweringMessageBoxes answer([&boxes](const std::string& text, uint32_t, QWidget*) {
        boxes.push_back(text);
        return App::kIdOk;
    });
    ScopedInstall<MessageBoxHost> install(&answer);
    AnsweringBackPictureDlg dialog(nullptr);
    // Switches the picture off first, so the enabled flag found at the end can only come from the
    // import.
    static_cast<QAbstractButton*>(dialog.Control(BackPictureDlg::kEnableId))->click();
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(settings->IsBackPictureEnabled());
    dialog.answer = folder->Path("photos/site.png");
    // Sends what the picture control tells the dialog when clicked, so the whole path runs: the
    // file question, the import, then the preview and the checkbox.
    SendNotification(dialog.Control(BackPictureDlg::kPictureId), ControlEvent::kCommand, BackPictureDlg::kPictureId, 0,
                     0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(folder->Read("data/picture/imported/site.png"), folder->Read("photos/site.png"));
    // The setting holds a path relative to the data folder, with backslashes, and not the place
    // the picture came from.
    EXPECT_EQ(settings->GetBackPicture().picture, "data\\picture\\imported\\site.png");
    EXPECT_TRUE(settings->IsBackPictureEnabled());
    EXPECT_EQ(static_cast<Checkbox*>(dialog.Control(BackPictureDlg::kEnableId))->GetState(), MarkButton::kChecked);
    EXPECT_EQ(static_cast<TextureImage*>(dialog.Control(BackPictureDlg::kPictureId))->GetImageWidth(), 40);
}

TEST_F(BackPictureDlgTest, BadPicturesAndFailedCopiesChangeNothing)
{
    std::vector<std::string> boxes;
    AnsweringMessageBoxes answer([&boxes](const std::string& text, uint32_t, QWidget*) {
        boxes.push_back(text);
        return App::kIdOk;
    });
    ScopedInstall<MessageBoxHost> install(&answer);
    BackPictureDlg dialog(nullptr);
    const BackPictureSettings before = settings->GetBackPicture();
    const std::string oldBytes = folder->Read("data/picture/imported/old.png");

    // Not a picture: 3526 with the file, nothing changes.
    const std::string notes = folder->Path("photos/notes.png");
    EXPECT_FALSE(dialog.ImportPicture(notes));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(notes), std::string::npos);
    // Only the opening of the message is compared, because the shown text also has the file's path
    // worked into it.
    EXPECT_EQ(boxes[0].substr(0, 5), LoadString(3526).substr(0, 5));
    EXPECT_FALSE(std::filesystem::exists(folder->Path("data/picture/imported/notes.png")));
    // A file that does not exist is refused the same way, and the check below covers both
    // failures.
    EXPECT_FALSE(dialog.ImportPicture(folder->Path("photos/missing.png")));
    EXPECT_EQ(settings->GetBackPicture(), before);

    // The file that already is the imported copy: left byte for byte as it was.
    boxes.clear();
    EXPECT_TRUE(dialog.ImportPicture(folder->Path("data/picture/imported/old.png")));
    EXPECT_TRUE(boxes.empty());
    // Copying a file onto itself could empty it, so the bytes are compared as well as the result.
    EXPECT_EQ(folder->Read("data/picture/imported/old.png"), oldBytes);
    EXPECT_EQ(settings->GetBackPicture().picture, "data\\picture\\imported\\old.png");

    // Another picture of a name taken: a copy beside it, and what stood there stays.
    folder->MakeFolder("data/picture/imported/site.png/kept");
    EXPECT_TRUE(dialog.ImportPicture(folder->Path("photos/site.png")));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder->Path("data/picture/imported/site.png/kept")));
    EXPECT_EQ(folder->Read("data/picture/imported/site (2).png"), folder->Read("photos/site.png"));
    EXPECT_EQ(settings->GetBackPicture().picture, "data\\picture\\imported\\site (2).png");

    // A copy that cannot be written (a file stands where the folder goes): 1101, and the settings stay.
    const BackPictureSettings kept = settings->GetBackPicture();
    std::filesystem::remove_all(folder->Path("data/picture/imported"));
    // With a plain file of that name in the way, the folder cannot be created, so the copy fails
    // whatever rights the user running the test has.
    folder->Write("data/picture/imported", "a file where the folder goes");
    EXPECT_FALSE(dialog.ImportPicture(folder->Path("photos/site.png")));
    // The list was last cleared before the two good imports, which added nothing, so the one box
    // belongs to this failure.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 13), LoadString(1101).substr(0, 13));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder->Path("data/picture/imported")));
    EXPECT_EQ(settings->GetBackPicture(), kept);
}

} // namespace
