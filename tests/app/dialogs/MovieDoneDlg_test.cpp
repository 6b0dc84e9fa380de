// The movie-done dialog: its layout, "Play movie" through the desktop's opener (the path as one argument),
// "Set movie as my screen saver" into the screen saver's movie list, "Done", its help key, and the dialog the scene
// shows after a movie recorded on the software device.

#include "app/dialogs/MovieDoneDlg.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/controls/Button.h"
#include "app/controls/Groupbox.h"
#include "app/document/Scene.h"
#include "platform/process/QtDesktopOpener.h"
#include "platform/settings/MemorySettingsStore.h"
#include "platform/settings/SettingsStore.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/controls/SkinJudge.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/MovieTestSupport.h"
#include "tests/platform/avi/MovieJudge.h"

namespace {

// The desktop's opener replaced by one that records what it was given.
class RecordingOpener
{
public:
    RecordingOpener()
    {
        previous = QtDesktopOpener::SetOpenerForTests([this](const std::string& target) {
            opened.push_back(target);
            return answer;
        });
    }
    ~RecordingOpener() { QtDesktopOpener::SetOpenerForTests(previous); }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    std::vector<std::string> opened;
    bool answer = true;

private:
    QtDesktopOpener::Opener previous;
};

class MovieDoneDlgTest : public DialogFixture<>
{
protected:
    void SetUpDialog() override { services.InstallSettingsStore(store); }

    MemorySettingsStore store;
};

// A path with blanks, quotes and a semicolon: it reaches the opener as it is, one argument.
const std::string kMovie = "/tmp/my movies/walk 'one'; rm -rf x.avi";

TEST_F(MovieDoneDlgTest, TheTemplatesCaptionTextAndButtons)
{
    MovieDoneDlg dialog(nullptr, kMovie);
    EXPECT_EQ(dialog.windowTitle(), "Finished Creating Movie");
    EXPECT_EQ(dialog.GetMoviePath(), kMovie);
    ASSERT_NE(dialog.Button(MovieDoneDlg::kPlayId), nullptr);
    ASSERT_NE(dialog.Button(MovieDoneDlg::kScreenSaverId), nullptr);
    ASSERT_NE(dialog.Button(MovieDoneDlg::kDoneId), nullptr);
    EXPECT_EQ(dialog.Button(MovieDoneDlg::kPlayId)->text(), "Play movie");
    EXPECT_EQ(dialog.Button(MovieDoneDlg::kScreenSaverId)->text(), "Set movie as my screen saver");
    EXPECT_EQ(dialog.Button(MovieDoneDlg::kDoneId)->text(), "Done");
    EXPECT_TRUE(dialog.Button(MovieDoneDlg::kDoneId)->isDefault());
    // The buttons stand one under the other in the template's order.
    EXPECT_LT(dialog.Button(MovieDoneDlg::kPlayId)->y(), dialog.Button(MovieDoneDlg::kScreenSaverId)->y());
    EXPECT_LT(dialog.Button(MovieDoneDlg::kScreenSaverId)->y(), dialog.Button(MovieDoneDlg::kDoneId)->y());
    bool found = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        found |= label->text() == "Your movie was created successfully! Would you like to play it and/or set it as "
                                  "your screen saver?";
    EXPECT_TRUE(found);
}

// "Play movie" hands the path to the opener, once per click, and the dialog stays open; a movie that no program of
// the desktop opens is told in a box over the dialog, with the movie's path.
TEST_F(MovieDoneDlgTest, PlayMovieOpensThePathAndStaysOpen)
{
    struct Box
    {
        std::string text;
        uint32_t type;
        QWidget* parent;
    };
    std::vector<Box> boxes;
    AnsweringMessageBoxes recorder([&boxes](const std::string& text, uint32_t type, QWidget* parent) {
        boxes.push_back({text, type, parent});
        return App::kIdOk;
    });
    ScopedInstall<MessageBoxHost> recorderInstall(&recorder);
    RecordingOpener opener;
    MovieDoneDlg dialog(nullptr, kMovie);
    dialog.show();
    dialog.Button(MovieDoneDlg::kPlayId)->click();
    EXPECT_TRUE(boxes.empty()) << "a player started";
    opener.answer = false;
    dialog.Button(MovieDoneDlg::kPlayId)->click();
    recorderInstall.Restore();
    EXPECT_EQ(opener.opened, (std::vector<std::string>{kMovie, kMovie}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The movie could not be played: no program of this desktop opened it.\n\nThe movie is " + kMovie);
    EXPECT_EQ(boxes[0].type, App::kMbOk | App::kMbIconExclamation);
    EXPECT_EQ(boxes[0].parent, &dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    dialog.Button(MovieDoneDlg::kDoneId)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// "Set movie as my screen saver": the movie becomes the only one of the screen saver's list ("File 0" of group
// "Screensaver", no numbers after it), the saver's other settings stay, and the dialog closes.
TEST_F(MovieDoneDlgTest, SetAsScreenSaverMakesItTheSaversMovie)
{
    for (int n = 0; n < 4; ++n)
        store.SetString("Screensaver", "File " + std::to_string(n), "/old/movie" + std::to_string(n) + ".avi");
    store.SetInt("Screensaver", "Volume", 40);
    RecordingOpener opener;
    MovieDoneDlg dialog(nullptr, kMovie);
    dialog.show();
    dialog.Button(MovieDoneDlg::kScreenSaverId)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(store.GetString("Screensaver", "File 0", ""), kMovie);
    for (int n = 1; n < 5; ++n)
        EXPECT_EQ(store.GetString("Screensaver", "File " + std::to_string(n), "none"), "none") << n;
    EXPECT_EQ(store.GetInt("Screensaver", "Volume", 0), 40);
    EXPECT_TRUE(opener.opened.empty());
    // An empty path is refused.
    EXPECT_FALSE(MovieDoneDlg::SetScreenSaverMovie(store, ""));
    EXPECT_EQ(store.GetString("Screensaver", "File 0", ""), kMovie);
}

// F1 asks for the dialog's help topic.
TEST_F(MovieDoneDlgTest, F1OpensItsHelpTopic)
{
    MovieDoneDlg dialog(nullptr, kMovie);
    dialog.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
    EXPECT_EQ(shell.helpTopics, std::vector<int>{MovieDoneDlg::kHelpTopic});
    EXPECT_TRUE(dialog.isVisible());
}

class MovieDoneAfterRecordingTest : public DialogFixture<MovieFixture>
{
protected:
    void SetUpDialog() override { MakeDevice(64, 48); }
};

// After a movie recorded on the software device the scene shows the dialog with the movie's path, and "Play movie"
// hands the finished file to the opener.
TEST_F(MovieDoneAfterRecordingTest, TheDialogOffersToPlayTheFinishedMovie)
{
    if (!MovieJudge::Available())
        GTEST_SKIP() << "ffprobe/ffmpeg missing";
    RecordingOpener opener;
    std::string played;
    shell.onMovieDone = [&](const std::string& path) {
        MovieDoneDlg dialog(nullptr, path);
        dialog.show();
        dialog.Button(MovieDoneDlg::kPlayId)->click();
        // The file is complete when the dialog is shown.
        if (!opener.opened.empty())
            played = MovieJudge::Probe(opener.opened.back(), "v:0")["nb_read_frames"];
        dialog.Button(MovieDoneDlg::kDoneId)->click();
    };
    TestCameraPath path(5);
    ASSERT_TRUE(scene->StartMovie(MoviePath("done movie.avi"), path));
    Record(path);
    EXPECT_EQ(opener.opened, std::vector<std::string>{MoviePath("done movie.avi")});
    EXPECT_EQ(played, "6");
    EXPECT_TRUE(messages.empty());
}

} // namespace

// The dialog wears the skin: the pattern anchored at the frame behind it, the thin group box, skinned buttons; a
// mouse click on "Done" ends it through the queue.
TEST_F(MovieDoneDlgTest, TheDialogWearsTheSkin)
{
    MovieDoneDlg dialog(nullptr, kMovie);
    dialog.show();
    QCoreApplication::processEvents();
    const QImage picture = dialog.grab().toImage();
    EXPECT_EQ(SkinJudge::PixelsOffPattern(dialog, picture, QRect(0, 0, dialog.width(), 4)), 0);
    const auto* frame = dynamic_cast<Groupbox*>(dialog.findChild<QWidget*>(QString::number(MovieDoneDlg::kFrameId)));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->IsThick());
    EXPECT_GT(SkinJudge::PixelsOffPattern(dialog, picture, QRect(frame->x(), frame->y(), frame->width(), 3)), 0)
        << "the frame shades the pattern";
    for (int id : {MovieDoneDlg::kPlayId, MovieDoneDlg::kScreenSaverId, MovieDoneDlg::kDoneId})
        EXPECT_NE(dynamic_cast<::Button*>(dialog.Button(id)), nullptr) << id;
    QWidget* done = dialog.Button(MovieDoneDlg::kDoneId);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(10, 5), QPointF(done->mapToGlobal(QPoint(10, 5))), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(done, &event);
    }
    EXPECT_TRUE(dialog.isVisible()) << "posted";
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
