// The Picture Import Wizard over a landscape in a scratch home folder: the pages each picture type visits, the
// measuring control's points, the picture's size from a measured line, the house billboard that reuses the widest
// picture, the camera match's report, the new-landscape question and its save question, the copy of the picture,
// and pictures and typed lengths that are not what they should be.

#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/base/MessageBoxHost.h"
#include "app/controls/Button.h"
#include "app/controls/Edit.h"
#include "app/controls/TextureImage.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/ProgressBar.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/Settings.h"
#include "catalog/wizards/WizardDlg.h"
#include "catalog/wizards/import/MeasureCtrl.h"
#include "catalog/wizards/import/PictureImportWizard.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/text/Units.h"
#include "objects/plants/models/Picture.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/resources/StringTable.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/catalog/ChooserFixture.h"
#include "tests/core/DataTestSupport.h"
#include "tests/objects/terrain/WithTerrain.h"

namespace {

using namespace PictureImportWizard;

// The first tests check the pure length and size arithmetic without a scene; the rest drive the
// wizard's pages in a WizardDlg over a real scene. The fixture stands in for the user with queues:
// paths for the file dialog and answers for the message boxes, taken in the order the pages ask.
// The camera search is replaced by a function that notes its input and returns a set accuracy,
// except in the test that runs the real one. A test therefore fills the queues before the step
// that asks, then moves with OnNext, OnBack and OnFinish and looks at the active page, the
// messages, the copied file and the pictures in the scene.
std::vector<uint8_t> Png(uint32_t w, uint32_t h, uint32_t argb)
{
    std::vector<uint8_t> bytes;
    ImageCodec::Encode(Image32(w, h, argb), ImageFileFormat::Png, bytes);
    return bytes;
}

// Answers the messages in turn (then No) and keeps their texts.
class QueuedMessages : public MessageBoxHost
{
public:
    // Answers within the call, so a page that asks two questions in a row takes two entries from
    // the queue.
    int ShowMessage(const std::string& text, uint32_t, QWidget*) override
    {
        texts.push_back(text);
        // No is the answer that changes least: it keeps the landscape and does not give up the
        // wizard. A question a test did not expect still shows up in texts.
        if (answers.empty())
            return App::kIdNo;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> texts;
    std::deque<int> answers;
};

// ---- Sizes and lengths

TEST(PictureSize, AMeasuredLineGivesThePicturesWidthAndHeight)
{
    // 400 of 800 pixels are 20 feet: the picture is 40 feet wide, and 30 feet high on an 800 x 600 area.
    EXPECT_NEAR(ComputePictureSize(800.0f, QPoint(200, 300), QPoint(600, 300), 240.0f), 480.0f, 0.01f);
    // The same line given as fractions of the area: 0.25 and 0.75 of 800 pixels are 200 and 600.
    // The width is 800 / 400 * 240 = 480, and the height follows the area's shape, 480 * 600 / 800
    // = 360.
    const auto [width, height] =
        PictureCompletePage::PictureSize(QSizeF(800, 600), QPointF(0.25, 0.5), QPointF(0.75, 0.5), 240.0f);
    EXPECT_NEAR(width, 480.0f, 0.01f);
    EXPECT_NEAR(height, 360.0f, 0.01f);
    // Slanted: only the length of the line counts.
    EXPECT_NEAR(ComputePictureSize(800.0f, QPoint(0, 0), QPoint(300, 400), 100.0f), 160.0f, 0.01f);
    // Equal points: no width, held to 1.
    EXPECT_EQ(ComputePictureSize(800.0f, QPoint(10, 10), QPoint(10, 10), 240.0f), 0.0f);
    // A line without length would divide by zero. ComputePictureSize answers 0 for it, and
    // PictureSize raises that to the least width of 1.
    const auto [least, leastHeight] =
        PictureCompletePage::PictureSize(QSizeF(800, 600), QPointF(0.5, 0.5), QPointF(0.5, 0.5), 240.0f);
    EXPECT_EQ(least, 1.0f);
    EXPECT_TRUE(std::isfinite(leastHeight));
    // An area without pixels gives a finite size.
    const auto [none, noneHeight] = PictureCompletePage::PictureSize(QSizeF(0, 0), QPointF(), QPointF(1, 1), 240.0f);
    // An area of 0 by 0 puts both points on the same pixel and has no ratio of height to width, so
    // neither number may be passed on unguarded.
    EXPECT_TRUE(std::isfinite(none) && std::isfinite(noneHeight));
}

// HeldLength turns any typed text into a length a picture can have. Too small, negative and
// unreadable input goes to the lower limit, and 500 feet to the upper one.
TEST(PictureSize, TypedLengthsAreHeldToASaneRange)
{
    // The typed text and the length expected from it in inches.
    struct Case
    {
        const char* text;
        float held;
    };
    // A held value of 0 stands for "anywhere in the range".
    const Case cases[] = {{"nan", kMinLength}, {"1e39", 0.0f},  {"-5", kMinLength},   {"abc", kMinLength},
                          {"", kMinLength},    {"10'", 120.0f}, {"500'", kMaxLength}, {"inf", 0.0f}};
    for (const Case& c : cases) {
        const float held = HeldLength(c.text);
        EXPECT_TRUE(std::isfinite(held)) << c.text;
        EXPECT_GE(held, kMinLength) << c.text;
        EXPECT_LE(held, kMaxLength) << c.text;
        // Where the result is known it must match exactly, since a held value is the limit itself
        // and 10 feet is 120 without rounding. For a number too large for a float, just the range
        // and finiteness are asked.
        if (c.held != 0.0f)
            EXPECT_EQ(held, c.held) << c.text;
    }
}

// ---- The wizard over a landscape

class PictureImportTest : public WithTerrain<DialogFixture<SceneDeviceFixture, kCatalogTests>>
{
protected:
    void SetUpDialog() override
    {
        services.MakeScratchFolder(folder);
        // The defaults a device and the objects fall back on.
        std::filesystem::copy(std::filesystem::path(BRELLOW_SOURCE_DIR) / "data/default", folder->Path("data/default"),
                              std::filesystem::copy_options::recursive);
        // Its sides are 4 to 3, which is where the 0.75 between width and height in the tests
        // comes from.
        folder->WriteBytes("photos/house.png", Png(400, 300, 0xFFC04020));
        folder->WriteBytes("photos/narrow.png", Png(60000, 1, 0xFF2040C0));
        // Sixteen thousand to one, yet accepted. Scaled to fit a page its height would round to
        // nothing, so it tries the least size of previews and measuring areas.
        folder->WriteBytes("photos/thin.png", Png(16000, 1, 0xFF2040C0));
        folder->Write("photos/notes.png", "this is no picture");
        folder->WriteBytes("photos/empty.png", {});
        StartServices();
        // A fatal assertion in StartServices ends only that function, so the fixture has to look
        // for it here before it touches the scene.
        if (HasFatalFailure())
            return;
        skin = std::make_unique<UISkin>();
        messagesInstall.Install(&messages);
        groundInstall.Install(&ground);
        previousRunner = SetFileDialogRunner([this](const FileDialogRequest&) {
            FileDialogAnswer answer;
            // Each request uses up one path, and an empty path counts as a cancelled dialog. With
            // no path left the dialog is cancelled too, and the Yes goes to the front of the
            // answers so that it meets the question that follows.
            if (!files.empty()) {
                answer.path = files.front();
                files.pop_front();
                answer.accepted = !answer.path.empty();
            } else {
                // Nothing left to choose: the wizard is given up rather than asked again for ever.
                messages.answers.push_front(App::kIdYes);
            }
            return answer;
        });
        scene->NewDocument();
        Settle();
        frame = std::make_unique<WizardDlg>(WizardDlg::kTemplateId, nullptr, kHelpTopic);
        pages = std::make_unique<PictureImportWizardPages>();
        pages->AddTo(*frame);
        // The real search is slow and its result depends on the marks. This one notes the four
        // numbers and the mark at index 6, leaves the settings it is given untouched, and reads
        // accuracy when called, so a test can still change that after set-up.
        pages->complete.cameraSearch = [this](const BackPicture::Marks& marks, float a, float b, float c, float d,
                                              BackPictureSettings&) {
            searched.push_back({a, b, c, d, marks[6].x, marks[6].y});
            return accuracy;
        };
        frame->show();
        frame->Start();
    }
    // The wizard goes before the things its pages reach: the dialog runner, the message host and
    // the skin. The device fixture is stopped last.
    void TearDown() override
    {
        frame.reset();
        pages.reset();
        // The installed runner holds this fixture, so it must not stay behind for the next test.
        SetFileDialogRunner(previousRunner);
        groundInstall.Restore();
        messagesInstall.Restore();
        skin.reset();
        SceneDeviceFixture::TearDown();
    }

    // Pages are named by dialog id because the route depends on the picture type. Gives -1 while
    // no page is active.
    int ActiveId() const
    {
        const int index = frame->GetActivePageIndex();
        return index < 0 ? -1 : frame->GetPage(index)->GetDialogId();
    }
    // From the welcome page to the file page with the type chosen and the picture given.
    void ToFilePage(int type, const std::string& picture = "photos/house.png")
    {
        // Expects the wizard on its welcome page, so it serves once per wizard. The path is queued
        // before the second step, because the file page asks as it is entered.
        frame->OnNext();
        pages->type.SetPictureType(type);
        files.push_back(folder->Path(picture));
        frame->OnNext();
    }
    // Puts a picture of known width and elevation into the scene, as if the user had placed it
    // earlier. The scene then counts as changed and no longer as new, which is what brings up the
    // new-landscape question.
    Picture* AddPicture(float width, float elevation)
    {
        auto* picture = static_cast<Picture*>(app.CreateObject(ClassIds::Picture));
        picture->Init(Picture::kDefaultTexture, Vec3(100, 0, 100), width, 50.0f, 0.0f, elevation, false, false, 0.0f);
        scene->AddObject(picture);
        scene->SetModified(true);
        Settle();
        return picture;
    }
    // Looks for a message made from the string resource, whatever was filled in for its arguments.
    bool Said(int id) const
    {
        // The text up to its first argument.
        std::string wanted = LoadString(id).substr(0, 20);
        // Compares at most the first 20 characters, and fewer when an argument comes sooner: "File
        // %s" would be looked for as "File ". Two strings with the same beginning cannot be told
        // apart this way.
        wanted = wanted.substr(0, wanted.find('%'));
        for (const std::string& text : messages.texts)
            if (text.substr(0, wanted.size()) == wanted)
                return true;
        return false;
    }

    // One call of the replaced camera search: its four numbers in order, then x and y of the mark.
    struct Search
    {
        float a, b, c, d, u, v;
    };
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<UISkin> skin;
    QueuedMessages messages;
    ScopedInstall<MessageBoxHost> messagesInstall;
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    FileDialogRunner previousRunner;
    // Paths for the file dialog, first to last. A page that already has its file takes none.
    std::deque<std::string> files;
    std::unique_ptr<WizardDlg> frame;
    std::unique_ptr<PictureImportWizardPages> pages;
    // Above the 0.65 at which the tests expect the remark about a poor match, so by default that
    // remark stays away.
    float accuracy = 0.9f;
    std::vector<Search> searched;
};

// Walks each route to the end and back, so a page that is skipped in just one direction is noticed
// as well.
TEST_F(PictureImportTest, EachTypeVisitsItsPagesThereAndBack)
{
    EXPECT_EQ(ActiveId(), kWelcomeId);
    ToFilePage(kBackground);
    EXPECT_EQ(ActiveId(), kFileId);
    EXPECT_EQ(pages->file.GetFilePath(), folder->Path("photos/house.png"));
    // The seven pages after the file page, in order. Other tests count their OnNext calls by this
    // list: five steps from the file page reach the vertical page, seven the last one.
    const std::vector<int> background = {kInstructionsId, kCameraHeightId,   kFirstGroundId, kSecondGroundId,
                                         kVerticalId,     kCameraDistanceId, kCompleteId};
    for (int id : background) {
        frame->OnNext();
        EXPECT_EQ(ActiveId(), id);
    }
    EXPECT_FALSE(frame->GetButton(WizardDlg::kFinishId)->isHidden());
    // Starts one before the end, because the last page is the one already showing.
    for (auto it = background.rbegin() + 1; it != background.rend(); ++it) {
        frame->OnBack();
        EXPECT_EQ(ActiveId(), *it);
    }
    frame->OnBack();
    EXPECT_EQ(ActiveId(), kFileId);
    frame->OnBack();
    EXPECT_EQ(ActiveId(), kTypeId);

    // Both types share one short route. Each pass starts and ends on the type page, and the file
    // chosen for the background is still held, so no further path is queued.
    for (int type : {kHouse, kOther}) {
        pages->type.SetPictureType(type);
        frame->OnNext();
        EXPECT_EQ(ActiveId(), kFileId) << type;
        frame->OnNext();
        EXPECT_EQ(ActiveId(), kSizeId) << type;
        frame->OnNext();
        EXPECT_EQ(ActiveId(), kCompleteId) << type;
        EXPECT_FALSE(frame->GetButton(WizardDlg::kFinishId)->isHidden());
        frame->OnBack();
        EXPECT_EQ(ActiveId(), kSizeId) << type;
        frame->OnBack();
        EXPECT_EQ(ActiveId(), kFileId) << type;
        frame->OnBack();
        EXPECT_EQ(ActiveId(), kTypeId) << type;
    }
    // The file was asked for once: the page keeps its choice.
    EXPECT_TRUE(files.empty());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

// Drives the measuring control by its own press, move and release calls in pixels, against the
// rectangle the picture takes up in it.
TEST_F(PictureImportTest, MeasuringPointsStayOnThePictureAndTheVerticalOnesKeepOneX)
{
    ToFilePage(kBackground);
    // Five steps from the file page: instructions, camera height, the two ground pages, then the
    // vertical page.
    for (int i = 0; i < 5; ++i)
        frame->OnNext();
    ASSERT_EQ(ActiveId(), kVerticalId);
    MeasureCtrl& vertical = *pages->vertical.GetMeasure();
    const QRect area = vertical.ImageRect();
    // The drags below go 40 pixels sideways and need a picture wide enough to hold them.
    ASSERT_GT(area.width(), 100);
    const QPoint lower = vertical.GetPoint(0);
    const QPoint upper = vertical.GetPoint(1);
    EXPECT_EQ(lower.x(), upper.x());
    // Pixel rows count downwards, so the lower point has the larger y.
    EXPECT_GT(lower.y(), upper.y());
    // Dragging the lower point sideways takes the upper one along.
    vertical.Press(lower + QPoint(3, 2));
    // The press was 3 and 2 pixels beside the point and still takes it: a point can be caught from
    // nearby.
    EXPECT_EQ(vertical.GetDragIndex(), 0);
    vertical.MoveTo(lower + QPoint(-40, 10));
    vertical.Release();
    // The point lands exactly where the pointer went. The small offset of the press is not carried
    // along.
    EXPECT_EQ(vertical.GetPoint(0), lower + QPoint(-40, 10));
    // The other point takes over the x and keeps its own height, so the line stays upright.
    EXPECT_EQ(vertical.GetPoint(1), QPoint(lower.x() - 40, upper.y()));
    // Far off the picture: both stay on its edge.
    vertical.Press(vertical.GetPoint(1));
    vertical.MoveTo(QPoint(-500, -500));
    vertical.Release();
    // Each coordinate is held by itself: -500 in both directions ends in the top left corner. The
    // lower point follows to the left edge, as the pair shares one x.
    EXPECT_EQ(vertical.GetPoint(1), area.topLeft());
    EXPECT_EQ(vertical.GetPoint(0).x(), area.left());
    EXPECT_EQ(vertical.GetRelativePoint(1), QPointF(0, 0));
    // A press away from both points drags nothing.
    vertical.Press(area.center());
    // Both points stand on the left edge by now, more than 50 pixels from the middle.
    EXPECT_EQ(vertical.GetDragIndex(), -1);

    frame->OnNext();
    ASSERT_EQ(ActiveId(), kCameraDistanceId);
    MeasureCtrl& point = *pages->cameraDistance.GetMeasure();
    // Only the second point is there to take; the first marks the camera at the bottom middle of the picture.
    point.Press(point.GetPoint(0));
    EXPECT_EQ(point.GetDragIndex(), -1);
    // The picture is over 100 pixels wide, so 0.01 is enough room for the rounding to a whole
    // pixel.
    EXPECT_NEAR(point.GetRelativePoint(0).x(), 0.5, 0.01);
    EXPECT_NEAR(point.GetRelativePoint(0).y(), 1.0, 0.01);
}

// Two pictures stand in the landscape, and the house has to take over the wider one instead of
// adding a third. Its elevation stays, while its texture, size, position and tilt are set anew.
TEST_F(PictureImportTest, TheHouseReusesTheWidestPictureAndStandsInFrontOfTheCamera)
{
    Picture* narrow = AddPicture(100.0f, 5.0f);
    Picture* wide = AddPicture(300.0f, 24.0f);
    // No unsaved changes, but still not a new landscape. The question about the landscape comes,
    // and the one about saving does not.
    scene->SetModifiedFlag(false);
    // The landscape is not new: the question comes, and No keeps it.
    messages.answers = {App::kIdNo};
    ToFilePage(kHouse);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(Said(kNewLandscapeStringId));
    EXPECT_TRUE(pages->type.KeepsLandscape());
    frame->OnNext();
    ASSERT_EQ(ActiveId(), kSizeId);
    // The measured line spans half the picture's width and is 20 feet.
    MeasureCtrl& measure = *pages->size.GetMeasure();
    // From a quarter to three quarters of the picture is half its width. If that half is 240
    // inches, the whole is 480.
    const QRect area = measure.ImageRect();
    measure.SetPoint(0, QPoint(area.left() + area.width() / 4, area.center().y()));
    measure.SetPoint(1, QPoint(area.left() + 3 * area.width() / 4, area.center().y()));
    pages->size.TypeLength("20'");
    EXPECT_EQ(pages->size.GetDistance(), 240.0f);
    frame->OnNext();
    frame->OnFinish();
    EXPECT_EQ(frame->result(), WizardDlg::kFinishId);
    Settle();

    const auto pictures = OfClass<Picture>(ClassIds::Picture);
    // Still two, so the wide one was changed in place. The pointers taken at the start stay valid
    // and can be checked directly.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(scene->GetObjects().Contains(narrow));
    EXPECT_EQ(narrow->GetWidth(), 100.0f);
    // The points sit on whole pixels, so the width may be off by what one pixel stands for, 480
    // divided by the area's width.
    EXPECT_NEAR(wide->GetWidth(), 480.0f, 480.0f / static_cast<float>(area.width()));
    EXPECT_NEAR(wide->GetHeight(), wide->GetWidth() * 0.75f, 1.0f);
    EXPECT_EQ(wide->GetElevation(), 24.0f);
    // The texture is named by its place in the data folder, so the picture no longer depends on
    // the file in photos.
    EXPECT_EQ(wide->GetTextureName(), "data\\picture\\imported\\house.png");
    EXPECT_EQ(folder->Read("data/picture/imported/house.png"), folder->Read("photos/house.png"));
    // The billboard is moved from where the old picture stood to the middle of the ground.
    const Vec3 middle = Ground().GetExtent() * 0.5f;
    EXPECT_NEAR(wide->GetPosition().x, middle.x, 0.01f);
    EXPECT_NEAR(wide->GetPosition().z, middle.z, 0.01f);
    EXPECT_FALSE(wide->IsFacing());
    // Tilted back as far as the camera looks down at it.
    EXPECT_GT(wide->GetTilt(), 0.0f);
    EXPECT_LT(wide->GetTilt(), 10.0f);
    std::vector<Object*> selection;
    scene->GetSelection(selection, true);
    EXPECT_EQ(selection, std::vector<Object*>({wide}));
    EXPECT_FALSE(settings->IsBackPictureEnabled());
    // The eye is level with the middle of the picture: 480 wide gives 360 high, half of that is
    // 180, and the elevation adds 24, which makes 204.
    EXPECT_NEAR(settings->lvViewWalkHeight, wide->GetHeight() * 0.5f + 24.0f, 0.01f);
    EXPECT_TRUE(scene->IsModified());
    EXPECT_FALSE(scene->IsPristine());
}

// Unlike the house, this type adds a picture even when one is there. The new one turns to the
// viewer and stands upright on the ground.
TEST_F(PictureImportTest, AnOtherObjectIsANewFacingPictureAndEqualPointsGiveWidthOne)
{
    AddPicture(300.0f, 24.0f);
    ToFilePage(kOther);
    // No question for another object.
    EXPECT_TRUE(messages.texts.empty());
    frame->OnNext();
    MeasureCtrl& measure = *pages->size.GetMeasure();
    // The measured line shrinks to a point, so no scale can be worked out and the least width is
    // taken.
    measure.SetPoint(1, measure.GetPoint(0));
    frame->OnNext();
    frame->OnFinish();
    Settle();
    const auto pictures = OfClass<Picture>(ClassIds::Picture);
    ASSERT_EQ(pictures.size(), 2u);
    // The older picture is known by its width of 300, so the test does not depend on the order of
    // the list.
    Picture* added = pictures[0]->GetWidth() == 300.0f ? pictures[1] : pictures[0];
    EXPECT_EQ(added->GetWidth(), 1.0f);
    EXPECT_TRUE(added->IsFacing());
    EXPECT_EQ(added->GetElevation(), 0.0f);
    EXPECT_EQ(added->GetTilt(), 0.0f);
}

// One poor and one good match on either side of 0.65. Both must be logged and turn the background
// on, and the poor one alone brings its explanation.
TEST_F(PictureImportTest, TheBackgroundsCameraMatchIsReportedAndAPoorOneExplained)
{
    for (const float match : {0.6f, 0.9f}) {
        SCOPED_TRACE(match);
        accuracy = match;
        messages.texts.clear();
        searched.clear();
        frame = std::make_unique<WizardDlg>(WizardDlg::kTemplateId, nullptr, kHelpTopic);
        // The replaced search lives in the old pages, so it is copied out before they are
        // destroyed and put into the new ones.
        auto search = pages->complete.cameraSearch;
        pages = std::make_unique<PictureImportWizardPages>();
        pages->AddTo(*frame);
        pages->complete.cameraSearch = search;
        frame->show();
        frame->Start();
        ToFilePage(kBackground);
        frame->OnNext();
        frame->OnNext();
        // 6 feet are 72 inches. The replaced search does not touch the settings it receives, so
        // the 72 found at the end has come from this page.
        pages->cameraHeight.TypeLength("6'");
        for (int i = 0; i < 4; ++i)
            frame->OnNext();
        // 30 feet reach the search as 360 inches, its fourth number.
        pages->cameraDistance.TypeLength("30'");
        frame->OnNext();
        ASSERT_EQ(ActiveId(), kCompleteId);
        frame->OnFinish();
        ASSERT_EQ(searched.size(), 1u);
        EXPECT_EQ(searched[0].a, 120.0f);
        EXPECT_EQ(searched[0].d, 360.0f);
        EXPECT_GT(searched[0].u, 0.5f);
        const std::string line = match < 0.65f ? "Picture import accuracy: 60%" : "Picture import accuracy: 90%";
        // The log is not emptied between the passes. The two lines differ in their number, so each
        // still has to occur once.
        EXPECT_EQ(log->CountLinesWith(line), 1) << log->Text();
        EXPECT_EQ(Said(kPoorMatchStringId), match < 0.65f);
        EXPECT_TRUE(Said(kSettingsHintStringId));
        const BackPictureSettings& shown = settings->GetBackPicture();
        EXPECT_TRUE(shown.enabled);
        EXPECT_EQ(shown.picture, "data\\picture\\imported\\house.png");
        EXPECT_EQ(shown.cameraHeight, 72.0f);
        // Both snaps and the automatic dimensions must be off once the picture is the background.
        EXPECT_FALSE(settings->gridSnap);
        EXPECT_FALSE(settings->angleSnap);
        EXPECT_FALSE(settings->GetAutoDimensions());
    }
}

// Tries the progress dialog by itself first, then the whole search through the wizard, where it
// runs inside OnFinish and cannot be watched from the test.
TEST_F(PictureImportTest, TheRealCameraSearchRunsBehindItsProgressDialog)
{
    CameraSearchProgress progress;
    progress.Start(BackPicture::kSearchCaption, 1000);
    ASSERT_NE(progress.Dialog(), nullptr);
    EXPECT_TRUE(progress.Dialog()->isVisible());
    EXPECT_EQ(progress.Dialog()->windowTitle().toStdString(), BackPicture::kSearchCaption);
    EXPECT_EQ(progress.Dialog()->Bar()->GetHigh(), 1000);
    progress.SetPosition(500);
    EXPECT_EQ(progress.Dialog()->Bar()->GetPos(), 500);
    EXPECT_GE(progress.Pumps(), 1);
    progress.Finish();
    // Finish takes the dialog away at once. The pointer is asked for again each time because it
    // becomes null here.
    EXPECT_EQ(progress.Dialog(), nullptr);

    // The wizard's own search: the marks of the pages as they come, the accuracy logged, and no dialog left.
    pages->complete.cameraSearch = nullptr;
    ToFilePage(kBackground);
    for (int i = 0; i < 7; ++i)
        frame->OnNext();
    ASSERT_EQ(ActiveId(), kCompleteId);
    frame->OnFinish();
    EXPECT_EQ(frame->result(), WizardDlg::kFinishId);
    // Only the start of the line is compared, as the percentage depends on where the pages put
    // their marks.
    EXPECT_EQ(log->CountLinesWith("Picture import accuracy: "), 1) << log->Text();
    // The cast gives null for other kinds of window, so just a progress dialog that is still
    // visible fails the check.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<ProgressDlg*>(widget) && widget->isVisible());
    const BackPictureSettings& shown = settings->GetBackPicture();
    EXPECT_TRUE(shown.enabled);
    // The field of view has to come out at 36 or more and below 45, however well the marks fit.
    EXPECT_GE(shown.fieldOfView, 36.0f);
    EXPECT_LT(shown.fieldOfView, 45.0f);
    EXPECT_TRUE(std::isfinite(shown.angle) && std::isfinite(shown.cameraHeight));
}

// Goes through the answers with one wizard, stepping back to the type page in between. The file
// chosen at the first visit is kept, so the queue of paths stays empty.
TEST_F(PictureImportTest, TheNewLandscapeQuestionKeepsOrReplacesTheLandscape)
{
    // Pristine: no question.
    ToFilePage(kBackground);
    EXPECT_TRUE(messages.texts.empty());
    frame->OnBack();
    ASSERT_EQ(ActiveId(), kTypeId);

    // Objects and changes: Yes, then Cancel on the save question keeps the page and the landscape.
    Picture* kept = AddPicture(100.0f, 0.0f);
    scene->SetModified(true);
    // The first answer agrees to a new landscape, the second backs out at the save question. That
    // has to undo the first as well, so the old landscape is still the one kept.
    messages.answers = {App::kIdYes, App::kIdCancel};
    frame->OnNext();
    EXPECT_EQ(ActiveId(), kTypeId);
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_TRUE(Said(kNewLandscapeStringId));
    EXPECT_TRUE(Said(kSaveChangesStringId));
    EXPECT_TRUE(pages->type.KeepsLandscape());
    EXPECT_TRUE(scene->GetObjects().Contains(kept));
    EXPECT_TRUE(scene->IsModified());

    // No keeps the objects through Finish.
    messages.texts.clear();
    // Now just one answer: keeping the landscape leaves nothing to save, so no second question is
    // expected.
    messages.answers = {App::kIdNo};
    pages->type.SetPictureType(kHouse);
    frame->OnNext();
    EXPECT_EQ(ActiveId(), kFileId);
    frame->OnNext();
    frame->OnNext();
    frame->OnFinish();
    Settle();
    EXPECT_TRUE(scene->GetObjects().Contains(kept));

    // Yes and No to saving: a new landscape, with only the billboard on it.
    frame->OnBack();
    frame->OnBack();
    frame->OnBack();
    ASSERT_EQ(ActiveId(), kTypeId);
    // The save question depends on unsaved changes, so they are made certain here whatever Finish
    // left behind.
    scene->SetModified(true);
    messages.answers = {App::kIdYes, App::kIdNo};
    frame->OnNext();
    EXPECT_FALSE(pages->type.KeepsLandscape());
    frame->OnNext();
    frame->OnNext();
    frame->OnFinish();
    Settle();
    const auto pictures = OfClass<Picture>(ClassIds::Picture);
    // The earlier picture went with its landscape, so the pointer kept must not be used from here
    // on.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->GetTextureName(), "data\\picture\\imported\\house.png");
}

// First the file page refuses what it cannot use until a usable picture comes, then Finish fails
// at the copy and is tried again in the same wizard.
TEST_F(PictureImportTest, PicturesThatAreNoPicturesAreRefusedAndAFailedCopyKeepsTheWizard)
{
    frame->OnNext();
    pages->type.SetPictureType(kOther);
    // Not a picture, an empty file, a picture one pixel high and 60,000 wide (larger than pictures may be), then
    // one 16,000 wide.
    files = {folder->Path("photos/notes.png"), folder->Path("photos/empty.png"), folder->Path("photos/narrow.png"),
             folder->Path("photos/thin.png")};
    frame->OnNext();
    ASSERT_EQ(ActiveId(), kFileId);
    // One message for each refused file. The fourth is taken without one, which ends the asking
    // within this single step.
    ASSERT_EQ(messages.texts.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(messages.texts[i].substr(0, 5), LoadString(kNotAPictureStringId).substr(0, 5));
    EXPECT_NE(messages.texts[0].find("notes.png"), std::string::npos);
    EXPECT_NE(messages.texts[2].find("narrow.png"), std::string::npos);
    EXPECT_EQ(pages->file.GetFilePath(), folder->Path("photos/thin.png"));
    const TextureImage& shown = *pages->file.GetPicture();
    // Fitted to the page at 16,000 to 1, the height comes out below one pixel and has to be raised
    // to 1 for there to be a bitmap at all.
    EXPECT_GE(shown.GetBitmap().width(), 1);
    EXPECT_GE(shown.GetBitmap().height(), 1);
    frame->OnNext();
    const QRect area = pages->size.GetMeasure()->ImageRect();
    EXPECT_GE(area.width(), 1);
    EXPECT_GE(area.height(), 1);
    frame->OnNext();

    // The copy cannot be written (a file stands where its folder goes): 1101 with the path, the wizard stays.
    std::filesystem::remove_all(folder->Path("data/picture/imported"));
    // A file in the folder's place makes the folder impossible to create, so the copy fails on any
    // system.
    folder->Write("data/picture/imported", "a file where the folder goes");
    messages.texts.clear();
    frame->OnFinish();
    EXPECT_NE(frame->result(), WizardDlg::kFinishId);
    EXPECT_EQ(ActiveId(), kCompleteId);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(Said(1101));
    EXPECT_NE(messages.texts[0].find("imported/thin.png"), std::string::npos) << messages.texts[0];
    Settle();
    // The copy is made before the scene is changed, so a failed one leaves no picture that names a
    // missing file.
    EXPECT_TRUE(OfClass(ClassIds::Picture).empty());

    // Once it can be written, Finish brings a picture with sides of at least 1.
    std::filesystem::remove(folder->Path("data/picture/imported"));
    frame->OnFinish();
    Settle();
    const auto pictures = OfClass<Picture>(ClassIds::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_GE(pictures[0]->GetWidth(), 1.0f);
    EXPECT_GE(pictures[0]->GetHeight(), 0.0f);
    EXPECT_TRUE(std::isfinite(pictures[0]->GetHeight()));
}

// Source and target are the same file here. Copying it onto itself could empty it, so the import
// has to notice and just use it.
TEST_F(PictureImportTest, ChoosingTheImportedCopyLeavesItAsItIs)
{
    folder->WriteBytes("data/picture/imported/old.png", Png(40, 30, 0xFF00FF00));
    const std::string before = folder->Read("data/picture/imported/old.png");
    ToFilePage(kOther, "data/picture/imported/old.png");
    frame->OnNext();
    frame->OnNext();
    frame->OnFinish();
    EXPECT_EQ(frame->result(), WizardDlg::kFinishId);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    EXPECT_EQ(folder->Read("data/picture/imported/old.png"), before);
}

// Commits bad lengths by leaving the field and good ones by key, then finishes with an enormous
// length to see that the picture stays finite.
TEST_F(PictureImportTest, TypedDistancesAreHeldWhenTheFieldIsLeft)
{
    ToFilePage(kOther);
    frame->OnNext();
    for (const char* text : {"nan", "1e39", "-5", "abc"}) {
        pages->size.TypeLength(text);
        const float distance = pages->size.GetDistance();
        EXPECT_TRUE(std::isfinite(distance)) << text;
        EXPECT_GE(distance, kMinLength) << text;
        EXPECT_LE(distance, kMaxLength) << text;
        // The field shows the held length and not the text typed, so what the user reads is what
        // the size is worked out from.
        EXPECT_EQ(pages->size.GetField()->text().toStdString(), FormatValue(UnitKind::Length, distance, 0)) << text;
    }
    // Enter and Tab commit what was typed before they act, and Enter never ends the wizard.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Tab)}) {
        // Set on the field directly: TypeLength would commit it, and the key press is what has to
        // do that here. 25 feet are 300 inches.
        pages->size.GetField()->setText(QStringLiteral("25'"));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(pages->size.GetField(), &press);
        EXPECT_EQ(pages->size.GetDistance(), 300.0f) << key;
        // Back to another length, so that the second key cannot pass on the 300 left by the first.
        pages->size.TypeLength("1'");
    }
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(ActiveId(), kSizeId);
    pages->size.TypeLength("1e39");
    frame->OnNext();
    frame->OnFinish();
    Settle();
    const auto pictures = OfClass<Picture>(ClassIds::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(std::isfinite(pictures[0]->GetWidth()));
    EXPECT_TRUE(std::isfinite(pictures[0]->GetHeight()));
    // The scale and position entries are tested as well, since a width can be finite and still
    // overflow in what is worked out from it.
    const Matrix m = pictures[0]->GetTransform();
    for (float v : {m._11, m._22, m._33, m._41, m._42, m._43})
        EXPECT_TRUE(std::isfinite(v));
}

} // namespace
