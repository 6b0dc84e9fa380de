/*
 * Plays small generated AVI files through MovieSaver and checks which movie, frame or idle text
 * its picture shows. The fixture gives a test its own temporary directory, lock path, counting
 * number source and silent options; helpers write solid red or blue movies there, so a centre
 * pixel tells which one is playing. Most tests start a saver at time 0 and then pass later
 * milliseconds to Poll, so no real time has to go by. The window tests put the saver inside
 * another window and read the screen back, with a variable as clock. The last test drives the
 * settings dialog over a store in memory.
 */
#include "screensaver/MovieSaver.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/document/objects/WalkthroughCamera.h"
#include "app/document/MovieWriter.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/RenderHost.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "platform/avi/AviWriter.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "testkit/DeviceScenes.h"
#include "testkit/SoftSceneRunner.h"
#include "platform/settings/MemorySettingsStore.h"
#include "screensaver/SaverSettingsDialog.h"
#include "screensaver/SaverWindow.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

namespace fs = std::filesystem;

// The two colors differ by 190 in red and in blue, far more than the tolerance of Near, so one
// movie cannot pass for the other.
constexpr QRgb kRed = qRgb(220, 30, 30);
constexpr QRgb kBlue = qRgb(30, 30, 220);

// Whether a color is within a JPEG's reach of another.
bool Near(QRgb a, QRgb b)
{
    // Strictly below 24 in each channel: a red of 220 accepts 197 to 243. Alpha is not compared.
    return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
           std::abs(qBlue(a) - qBlue(b)) < 24;
}

QRgb CenterPixel(const QImage& image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Whether the picture holds white (the idle text) inside rect.
bool HasWhite(const QImage& image, QRect rect = QRect())
{
    // A default QRect is null and stands for the whole picture. Below, bottom() and right() are
    // the last row and column inside the rectangle, hence the inclusive loops.
    if (rect.isNull())
        rect = image.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) > 200 && qBlue(image.pixel(x, y)) > 200)
                return true;
    return false;
}

// A camera path of a number of frames, for the walkthrough's movie writer.
class FramesPath : public WalkthroughCamera
{
public:
    // The position does not move by itself: the caller raises it after each written frame. With a
    // length of 49 at position 0, CountMovieFrames gives 49 - 0 + 1 = 50, because the start and
    // the end both count as frames.
    explicit FramesPath(int32_t frames) : length(frames) {}
    bool IsActive() const override { return true; }
    void SetActive(bool) override {}
    bool IsPassEnded() const override { return position >= length; }
    int32_t CountMovieFrames(float) override { return length - position + 1; }
    int32_t length;
    int32_t position = 0;
};

// The view window of the recording device at the desktop's corner.
class RecordingHost : public RenderHost
{
public:
    // Reports the same 32 by 24 size that WalkthroughMovie renders at; the two must change
    // together. A null window has no rectangle.
    bool GetWindowScreenRect(GfxWindow window, GfxRect& rect) const override
    {
        if (!window)
            return false;
        rect = GfxRect{0, 0, 32, 24};
        return true;
    }
};

class MovieSaverTest : public testing::Test
{
protected:
    // The application object is started once for the whole suite and shared by its tests, not made
    // anew in SetUp.
    static void SetUpTestSuite() { WidgetsApplication::Start("screensaver_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

    void SetUp() override
    {
        BRELLOW_REQUIRE_GUI();
        // mkdtemp replaces the X characters in place, so it needs a writable string, and root
        // takes the name after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "brellow-saver-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Savers made from the same options share this lock, and while one holds it another cannot
        // start. A test that wants two running savers must give the second a different path.
        options.lockPath = (root / "saver.lock").string();
        // Counts 0, 1, 2 and so on, so runs repeat exactly. The function refers to the fixture,
        // which must outlive any saver holding a copy of these options.
        options.random = [this] { return random++; };
        options.sound = false;
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code does not throw when the directory cannot be removed.
        fs::remove_all(root, ignored);
    }

    // A two-second movie of one color: 20 frames at 10 per second, with a second of sound.
    std::string Movie(const std::string& name, QRgb color)
    {
        // The length matters to the tests: 20 frames of 100 ms end at 2000 ms. EXPECT is used in
        // these helpers because ASSERT needs a function that returns void.
        const std::string path = (root / name).string();
        AviVideoFormat format;
        format.width = 32;
        format.height = 24;
        format.rate = 10;
        AviWriter writer;
        EXPECT_TRUE(writer.Open(path, format));
        const Image32 picture(32, 24, Image32::Argb(255, qRed(color), qGreen(color), qBlue(color)));
        for (int f = 0; f < 20; ++f)
            EXPECT_TRUE(writer.WriteFrame(picture));
        // One second of silence: 22050 mono samples of 16 bits are 44100 bytes. The sound ends a
        // second before the pictures do.
        const std::vector<uint8_t> samples(22050 * 2, 0);
        EXPECT_TRUE(writer.WriteSound(SoundFormat::Pcm(1, 22050, 16), samples.data(), samples.size()));
        EXPECT_TRUE(writer.Close()) << writer.GetError();
        return path;
    }
    // The same over the walkthrough's movie writer: two seconds of one color rendered on the software device (50
    // frames at 25 per second, Motion JPEG), written as the walkthrough writes its movies.
    std::string WalkthroughMovie(const std::string& name, QRgb color)
    {
        const std::string path = (root / name).string();
        UseMemoryWindowOfSize(32, 24);
        RecordingHost host;
        // The host is in place before the device is made and stays until the function returns.
        ScopedInstall<RenderHost> install(&host);
        Resources::Get().CreateRegistries();
        {
            // The inner block destroys the writer, the scene run and the device before the
            // registries are deleted below.
            SwDevice device;
            // Its address merely serves as a window handle that is not null, as RecordingHost
            // requires; it is never a real window.
            static int windowTag = 0;
            EXPECT_TRUE(device.Init(reinterpret_cast<GfxWindow>(&windowTag), nullptr));
            SceneRun run(device, 32, 24);
            Texture* texture = run.MakeSolidTexture("saver-movie", 0xFF000000u | color);
            // The start, 49 steps and the end: 50 frames, two seconds.
            FramesPath frames(49);
            MovieWriter writer;
            EXPECT_TRUE(writer.Open(path, &frames, false)) << writer.GetError();
            // A frame is drawn first and written after, since WriteFrame is handed no picture.
            // Positions 0 to 49 give the 50 frames; at 49 IsPassEnded becomes true, and the false
            // from WriteFrame ends the loop.
            for (bool going = true; going; ++frames.position) {
                run.Frame(ViewMatrix(), Matrix(), [&](DrawContext& context) {
                    DrawPictureOverView(device, texture);
                    context.ApplyWorld(context.TopTransform());
                });
                going = writer.WriteFrame();
            }
            EXPECT_EQ(writer.GetFrameIndex(), 50);
            EXPECT_TRUE(writer.Finish()) << writer.GetError();
            writer.Close();
        }
        Resources::Get().DeleteRegistries();
        GfxSetApiFactory({});
        return path;
    }
    SaverSettings Settings(std::vector<std::string> movies)
    {
        SaverSettings settings;
        settings.movies = std::move(movies);
        return settings;
    }
    static QRgb Center(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

    fs::path root;
    MovieSaver::Options options;
    uint32_t random = 0;
};

TEST_F(MovieSaverTest, PlaysTheMoviesInTurnAndTheEndOfOneStartsTheNext)
{
    // At 100 ms a frame, 1050 ms falls in the middle of frame 10. Red ends at 2000, blue runs from
    // there to 4000, and then the list wraps around to index 0.
    MovieSaver saver(Settings({Movie("red.avi", kRed), Movie("blue.avi", kBlue)}), options);
    ASSERT_TRUE(saver.Start(QSize(320, 240), 0));
    EXPECT_TRUE(saver.IsPlaying());
    EXPECT_EQ(saver.GetCurrentIndex(), 0);
    EXPECT_TRUE(Near(Center(saver.GetPicture()), kRed)) << std::hex << Center(saver.GetPicture());
    EXPECT_TRUE(saver.ShouldHideCursor());
    saver.Poll(1050);
    EXPECT_EQ(saver.GetShownFrame(), 10);
    saver.Poll(2000);
    EXPECT_EQ(saver.GetCurrentIndex(), 1);
    EXPECT_TRUE(Near(Center(saver.GetPicture()), kBlue));
    saver.Poll(4000);
    EXPECT_EQ(saver.GetCurrentIndex(), 0);
    EXPECT_TRUE(Near(Center(saver.GetPicture()), kRed));
}

TEST_F(MovieSaverTest, ABrokenMovieIsSkippedAndVanishedFilesEndInTheIdleText)
{
    // The stream is a temporary, so the file is closed at the end of this statement, before the
    // saver tries to open it.
    std::ofstream(root / "broken.avi") << "RIFF\x10\0\0\0AVI LIST";
    const std::string red = Movie("red.avi", kRed);
    MovieSaver saver(Settings({(root / "broken.avi").string(), (root / "missing.avi").string(), red}), options);
    ASSERT_TRUE(saver.Start(QSize(320, 240), 0));
    EXPECT_TRUE(saver.IsPlaying());
    // Index 0 is not a whole movie and index 1 does not exist; the index counts rows of the list,
    // not playable movies, so it is 2.
    EXPECT_EQ(saver.GetCurrentIndex(), 2);

    // The end of the one movie that plays rewinds it.
    saver.Poll(2000);
    EXPECT_TRUE(saver.IsPlaying());
    EXPECT_EQ(saver.GetCurrentIndex(), 2);
    // The second pass starts at 2000, so 3000 is in its middle and 4000 is its end.
    EXPECT_EQ(saver.GetShownFrame(), 0);
    EXPECT_TRUE(Near(Center(saver.GetPicture()), kRed));
    // Its file goes while it plays: it plays to its end, then nothing can be played.
    fs::remove(red);
    saver.Poll(3000);
    EXPECT_TRUE(saver.IsPlaying());
    saver.Poll(4000);
    EXPECT_FALSE(saver.IsPlaying());
    EXPECT_TRUE(HasWhite(saver.GetPicture()));
}

TEST_F(MovieSaverTest, WhenNoMovieCanBePlayedAnyMoreTheIdleTextShows)
{
    const std::string red = Movie("red.avi", kRed);
    const std::string blue = Movie("blue.avi", kBlue);
    MovieSaver saver(Settings({red, blue}), options);
    ASSERT_TRUE(saver.Start(QSize(320, 240), 0));
    // Both files go during the first pass of red. At its end neither blue nor red can be started,
    // so the saver falls back to the idle text and gives the cursor back.
    fs::remove(red);
    fs::remove(blue);
    saver.Poll(2000);
    EXPECT_FALSE(saver.IsPlaying());
    EXPECT_FALSE(saver.ShouldHideCursor());
    EXPECT_TRUE(HasWhite(saver.GetPicture()));
}

TEST_F(MovieSaverTest, AnEmptyListShowsTheIdleTextMovingEveryTwoSeconds)
{
    MovieSaver saver(Settings({}), options);
    ASSERT_TRUE(saver.Start(QSize(320, 240), 0));
    EXPECT_FALSE(saver.IsPlaying());
    // A deep copy, so that the saver's later painting cannot alter the picture it is compared
    // with.
    const QImage first = saver.GetPicture().copy();
    EXPECT_TRUE(HasWhite(first));
    // The last millisecond before the text moves, then the first one after.
    saver.Poll(1999);
    EXPECT_EQ(saver.GetPicture(), first);
    saver.Poll(2000);
    EXPECT_NE(saver.GetPicture(), first);
    EXPECT_TRUE(HasWhite(saver.GetPicture()));

    // In a preview narrower than 300 pixels the text is centred: white only in the middle band.
    MovieSaver::Options other = options;
    // The first saver is still alive and holds the lock of the shared options; with that path this
    // one would not start.
    other.lockPath = (root / "preview.lock").string();
    MovieSaver narrow(Settings({}), other);
    ASSERT_TRUE(narrow.Start(QSize(200, 150), 0));
    // Of 150 rows, 60 to 89 must hold text while 0 to 54 and 95 to 149 must not. The five rows on
    // either side of the band are left unchecked as slack.
    EXPECT_TRUE(HasWhite(narrow.GetPicture(), QRect(0, 60, 200, 30)));
    EXPECT_FALSE(HasWhite(narrow.GetPicture(), QRect(0, 0, 200, 55)));
    EXPECT_FALSE(HasWhite(narrow.GetPicture(), QRect(0, 95, 200, 55)));
}

TEST_F(MovieSaverTest, ASecondSaverLeavesItsWindowEmpty)
{
    const std::string red = Movie("red.avi", kRed);
    // Must stay in scope to the end of the test, because its lock is what turns the second saver
    // away.
    MovieSaver first(Settings({red}), options);
    ASSERT_TRUE(first.Start(QSize(320, 240), 0));
    MovieSaver second(Settings({red}), options);
    EXPECT_FALSE(second.Start(QSize(320, 240), 0));
    EXPECT_FALSE(second.IsActive());
    // Polling after a refused start must change nothing: the picture stays black, with neither the
    // movie nor the idle text.
    second.Poll(3000);
    EXPECT_EQ(Center(second.GetPicture()), qRgb(0, 0, 0));
    EXPECT_FALSE(HasWhite(second.GetPicture()));
}

// Under the display: the saver plays inside the window the daemon names, as an X hack does; the end of the first
// movie starts the second.
void PlayInTheNamedWindow(MovieSaver::Options options, const std::string& red, const std::string& blue)
{
    QWindow host;
    host.setGeometry(40, 40, 320, 240);
    host.show();
    // The window manager maps the window when it gets to it: wait up to five seconds.
    for (int i = 0; i < 500 && !host.isExposed(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!host.isExposed())
            ::usleep(10000);
    }
    ASSERT_TRUE(host.isExposed());
    const std::string id = std::to_string(static_cast<unsigned long long>(host.winId()));
    ::setenv("XSCREENSAVER_WINDOW", id.c_str(), 1);
    EXPECT_EQ(SaverWindow::HostWindow({"-root"}), host.winId());
    // The environment variable is still set here, so this also shows that the argument wins over
    // it. 0x2a is 42, read as hexadecimal.
    EXPECT_EQ(SaverWindow::HostWindow({"-window-id", "0x2a"}), 0x2au);
    ::unsetenv("XSCREENSAVER_WINDOW");

    // The window reads this variable through its clock function, so it is declared first and
    // outlives the window.
    int64_t now = 0;
    SaverSettings settings;
    settings.movies = {red, blue};
    // The saver moves into the window here; from then on it is reached through GetSaver.
    auto saver = std::make_unique<MovieSaver>(settings, options);
    SaverWindow window(std::move(saver), host.winId(), [&] { return now; });
    window.Begin();
    ASSERT_NE(window.GetHost(), nullptr);
    EXPECT_EQ(window.GetHost()->winId(), host.winId());
    // Reads the real screen, since painting arrives some time after the event that asks for it. Up
    // to 200 tries with 10 ms pauses give about two seconds, and a failed grab counts as one more
    // try.
    auto shown = [&](QRgb color) {
        for (int i = 0; i < 200; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const QImage grabbed = QGuiApplication::primaryScreen()->grabWindow(host.winId()).toImage();
            if (!grabbed.isNull() && Near(CenterPixel(grabbed), color))
                return true;
            ::usleep(10000);
        }
        return false;
    };
    // The details after the check, including another grab, are evaluated only when it fails.
    EXPECT_TRUE(shown(kRed)) << window.size().width() << "x" << window.size().height() << " host "
                             << window.GetHost()->geometry().width() << " visible " << window.isVisible() << " exposed "
                             << window.isExposed() << " pixel " << std::hex
                             << CenterPixel(QGuiApplication::primaryScreen()->grabWindow(host.winId()).toImage());
    // The movie clock stood at 0 however long the wait for red took. This jump lands exactly on
    // the end of a two-second movie.
    now = 2000;
    window.Tick();
    EXPECT_EQ(window.GetSaver().GetCurrentIndex(), 1);
    EXPECT_TRUE(shown(kBlue));
}

TEST_F(MovieSaverTest, PlaysInTheWindowNamedByXscreensaverWindow)
{
    PlayInTheNamedWindow(options, Movie("red.avi", kRed), Movie("blue.avi", kBlue));
}

// The same with movies of the walkthrough's movie writer.
TEST_F(MovieSaverTest, PlaysTheWalkthroughsMoviesInTheNamedWindow)
{
    // These have 50 frames at 25 per second, again 2000 ms, so the same clock jump ends the first
    // one.
    PlayInTheNamedWindow(options, WalkthroughMovie("red.avi", kRed), WalkthroughMovie("blue.avi", kBlue));
}

TEST_F(MovieSaverTest, TheSettingsDialogEnablesItsButtonsByTheSelection)
{
    MemorySettingsStore store;
    {
        SaverSettingsDialog empty(store, [](const std::string&) { return std::string(); });
        EXPECT_EQ(empty.GetList()->count(), 0);
        EXPECT_FALSE(empty.GetRemoveButton()->isEnabled());
        EXPECT_FALSE(empty.GetUpButton()->isEnabled());
        EXPECT_FALSE(empty.GetDownButton()->isEnabled());
        EXPECT_TRUE(empty.GetSequentialButton()->isChecked());
        EXPECT_EQ(empty.GetVolumeSlider()->value(), 100);
        EXPECT_EQ(empty.GetVolumeSlider()->pageStep(), 25);
    }
    // Volume and order differ from the defaults seen above, so the checks below can tell loaded
    // values from defaults. They are saved before the dialog is made, which shows them at once.
    SaverSettings saved;
    saved.movies = {"/m/a.avi", "/m/b.avi", "/m/c.avi"};
    saved.volume = 60;
    saved.sequential = false;
    saved.Save(store);
    std::vector<std::string> folders;
    // Stands in for the file chooser: notes the folder it is asked to open and returns the same
    // movie each time.
    SaverSettingsDialog dialog(store, [&](const std::string& folder) {
        folders.push_back(folder);
        return std::string("/films/d.avi");
    });
    EXPECT_EQ(dialog.GetList()->currentRow(), 0);
    EXPECT_TRUE(dialog.GetRemoveButton()->isEnabled());
    EXPECT_FALSE(dialog.GetUpButton()->isEnabled());
    EXPECT_TRUE(dialog.GetDownButton()->isEnabled());
    EXPECT_TRUE(dialog.GetRandomButton()->isChecked());
    EXPECT_EQ(dialog.GetVolumeSlider()->value(), 60);
    // Moves a.avi from row 0 to row 1, giving b, a, c, and the selection follows the moved row.
    dialog.MoveDown();
    EXPECT_EQ(dialog.GetList()->currentRow(), 1);
    EXPECT_EQ(dialog.GetList()->item(1)->text().toStdString(), "/m/a.avi");
    dialog.GetList()->setCurrentRow(2);
    EXPECT_FALSE(dialog.GetDownButton()->isEnabled());
    EXPECT_TRUE(dialog.GetUpButton()->isEnabled());
    // The first call starts with no folder, the second in the folder of the movie just added. A
    // duplicate is allowed: b, a, c, d, d, with row 4 selected.
    dialog.Add();
    dialog.Add();
    EXPECT_EQ(folders, (std::vector<std::string>{"", "/films"}));
    EXPECT_EQ(dialog.GetList()->currentRow(), 4);
    // Takes out the second d; the selection falls back to the new last row, 3.
    dialog.Remove();
    EXPECT_EQ(dialog.GetList()->currentRow(), 3);
    dialog.GetMuteBox()->setChecked(true);

    // Cancel writes nothing.
    const size_t values = store.Count();
    dialog.reject();
    EXPECT_EQ(SaverSettings::Load(store).movies, saved.movies);
    EXPECT_EQ(store.Count(), values);

    // The rejected dialog still holds its edits, so accepting it now writes them all, along with
    // the volume and order it had loaded.
    dialog.accept();
    const SaverSettings read = SaverSettings::Load(store);
    EXPECT_EQ(read.movies, (std::vector<std::string>{"/m/b.avi", "/m/a.avi", "/m/c.avi", "/films/d.avi"}));
    EXPECT_TRUE(read.mute);
    EXPECT_FALSE(read.sequential);
    EXPECT_EQ(read.volume, 60);
}

} // namespace
