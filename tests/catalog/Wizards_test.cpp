// The wizards: the frame's navigation over fake pages, the Landscape Wizard's lots, map and fence, and the House and
// Pond Wizards' paste, with style files written by the tests through the program's own classes.

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/base/MessageBoxHost.h"
#include "app/controls/Button.h"
#include "app/controls/UISkin.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/Settings.h"
#include "app/document/objects/SceneObjectList.h"
#include "app/document/objects/Shape.h"
#include "app/shell/AppCommands.h"
#include "catalog/wizards/LandscapeWizard.h"
#include "catalog/wizards/StyleObjects.h"
#include "catalog/wizards/StyleWizards.h"
#include "catalog/wizards/WizardDlg.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/io/ByteSink.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/text/TextUtils.h"
#include "objects/structures/buildings/Building.h"
#include "objects/structures/fences/Fence.h"
#include "objects/water/Pond.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/catalog/ChooserFixture.h"
#include "tests/objects/terrain/WithTerrain.h"
#include "ui/panels/ValueGroups.h"

namespace {

// Files of the data folder served from memory (the fixtures' styles).
class MemorySource : public FileSource
{
public:
    // Finds the file whatever the case of the wanted name and wraps its bytes in a new stream. An
    // unknown name, or bytes the stream will not take, gives null. The second argument is ignored.
    std::unique_ptr<MemoryDataStream> Open(std::string_view wanted, bool) override
    {
        const auto found = files.find(Lower(wanted));
        if (found == files.end())
            return nullptr;
        auto stream = std::make_unique<MemoryDataStream>();
        if (!stream->SetData(reinterpret_cast<const uint8_t*>(found->second.data()),
                             static_cast<uint32_t>(found->second.size())))
            return nullptr;
        return stream;
    }
    bool Exists(std::string_view wanted) override { return files.count(Lower(wanted)) > 0; }
    // Leaves the list as it came, so files served from here can be opened by name but do not show
    // up in a folder listing.
    void ListFiles(int, std::string_view, StringList&) override {}
    static std::string Lower(std::string_view text)
    {
        std::string lower(text);
        // The cast to unsigned char matters: tolower is undefined for a negative char other than
        // EOF, which a byte above 127 can be.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }
    // Keys must be lower case, since Open and Exists lower the wanted name before the lookup. The
    // tests that add files therefore pass the name through Lower.
    std::map<std::string, std::string> files;
};

// Answers every message with a preset button and keeps the texts.
class RecordingMessages : public MessageBoxHost
{
public:
    // Returns at once instead of opening a box, so a test is not left waiting for a click. The
    // flags and the parent are ignored.
    int ShowMessage(const std::string& text, uint32_t, QWidget*) override
    {
        texts.push_back(text);
        return answer;
    }
    std::vector<std::string> texts;
    int answer = App::kIdNo;
};

// A page whose hooks answer what the test sets and count their calls.
class FakePage : public WizardPage
{
public:
    FakePage() : WizardPage("Fake", 0) {}
    bool OnKillActive() override { return killOk; }
    // The value goes back to the frame as the target: 0 lets it take the following page, another
    // number is the id of the page to go to.
    int OnWizardNext() override { return next; }
    int OnWizardBack() override { return back; }
    bool OnWizardFinish() override
    {
        // Counted before the answer, so a page that refuses to finish still shows that it was
        // asked.
        ++finishes;
        return finishOk;
    }
    bool QueryCancel() override { return cancelOk; }
    bool killOk = true;
    bool finishOk = true;
    bool cancelOk = true;
    int next = 0;
    int back = 0;
    int finishes = 0;

protected:
    bool BuildControls() override
    {
        // Runs when the page is made, so edit stays null on a page the frame has not reached. The
        // page is its Qt parent and deletes it.
        edit = new QLineEdit(this);
        edit->setGeometry(200, 100, 100, 20);
        return true;
    }

public:
    QLineEdit* edit = nullptr;
};

// Frame tests without a landscape: each test builds its own frame through Build, drives it by
// calling its handlers directly, and reads the questions it asked from messages.
class WizardFrameTest : public DialogFixture<SceneFixture, kCatalogTests>
{
protected:
    void SetUpDialog() override
    {
        services.InstallSettingsStore(store);
        services.MakeSettings(settings, store);
        skin = std::make_unique<UISkin>();
        messagesInstall.Install(&messages);
    }
    void TearDown() override
    {
        // The recorder is taken out before the base fixture is torn down, while the member it
        // points to still lives.
        messagesInstall.Restore();
        skin.reset();
        settings.reset();
        SceneFixture::TearDown();
    }
    // A frame of count fake pages, started.
    void Build(int count)
    {
        // The assignment deletes the frame of an earlier Build while that frame's pages still
        // exist. They are cleared only afterwards, because the frame was given bare pointers to
        // them.
        frame = std::make_unique<WizardDlg>(WizardDlg::kTemplateId, nullptr, 5);
        pages.clear();
        for (int i = 0; i < count; ++i)
            pages.push_back(std::make_unique<FakePage>());
        // Ids run from 100, so in a frame of three the pages are 100, 101 and 102; the tests name
        // jump targets by these ids. The frame does not get ownership, which stays with pages.
        for (int i = 0; i < count; ++i)
            frame->AddPage(pages[static_cast<size_t>(i)].get(), 100 + i);
        // The frame is shown first because Qt reports a child widget as visible only while its
        // window is, and the tests check isVisible on the pages.
        frame->show();
        frame->Start();
    }
    // True only for a button that is both not hidden and enabled, so a false result does not tell
    // which of the two failed.
    bool Shown(int id) const { return !frame->GetButton(id)->isHidden() && frame->GetButton(id)->isEnabled(); }

    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
    RecordingMessages messages;
    ScopedInstall<MessageBoxHost> messagesInstall;
    std::unique_ptr<WizardDlg> frame;
    std::vector<std::unique_ptr<FakePage>> pages;
};

TEST_F(WizardFrameTest, NavigationShowsTheButtonsOfEachPlace)
{
    // A single page is the first and the last at once, so Finish is offered straight away and Next
    // is not.
    Build(1);
    EXPECT_TRUE(Shown(WizardDlg::kFinishId));
    EXPECT_FALSE(Shown(WizardDlg::kNextId));
    EXPECT_EQ(frame->GetActivePageIndex(), 0);

    Build(3);
    struct Step
    {
        void (WizardDlg::*action)();
        int page;
        bool back, next, finish;
    };
    // Each row is an action and the state expected after it; the rows build on one another. The
    // null action checks the state right after Start. The third Next on page 2 and the third Back
    // on page 0 must change nothing, as there is no page beyond either end.
    const Step steps[] = {
        {nullptr, 0, false, true, false},
        {&WizardDlg::OnNext, 1, true, true, false},
        {&WizardDlg::OnNext, 2, true, false, true},
        {&WizardDlg::OnNext, 2, true, false, true},
        {&WizardDlg::OnBack, 1, true, true, false},
        {&WizardDlg::OnBack, 0, false, true, false},
        {&WizardDlg::OnBack, 0, false, true, false},
    };
    int row = 0;
    for (const Step& step : steps) {
        if (step.action)
            (frame.get()->*step.action)();
        EXPECT_EQ(frame->GetActivePageIndex(), step.page) << "step " << row;
        // Back is judged by its enabled state alone, while Next and Finish must also be unhidden
        // to count as shown.
        EXPECT_EQ(frame->GetButton(WizardDlg::kBackId)->isEnabled(), step.back) << "step " << row;
        EXPECT_EQ(Shown(WizardDlg::kNextId), step.next) << "step " << row;
        EXPECT_EQ(Shown(WizardDlg::kFinishId), step.finish) << "step " << row;
        // Exactly the active page may be visible; a page left showing after a move would fail
        // here.
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(pages[i]->isVisible(), static_cast<int>(i) == step.page) << "step " << row;
        ++row;
    }
}

TEST_F(WizardFrameTest, VetoesAndUnknownTargetsKeepThePage)
{
    Build(3);
    // No page has the id 555 (they are 100 to 102), so Next must stay where it is rather than fall
    // back to the following page.
    pages[0]->next = 555;
    frame->OnNext();
    EXPECT_EQ(frame->GetActivePageIndex(), 0);
    // Id 102 is the third page, index 2, so the frame jumps over page 1 without making it.
    pages[0]->next = 102;
    frame->OnNext();
    EXPECT_EQ(frame->GetActivePageIndex(), 2);
    EXPECT_TRUE(Shown(WizardDlg::kFinishId));
    // Page 1 was never made: its finish hook is not asked.
    pages[2]->finishOk = false;
    // Finish asks the made pages, not just the active one: page 0 accepts and page 2 refuses, so
    // each count becomes 1 and the frame stays open.
    frame->OnFinish();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(pages[0]->finishes, 1);
    EXPECT_EQ(pages[1]->finishes, 0);
    EXPECT_EQ(pages[2]->finishes, 1);
    // A page that refuses to be left keeps Finish from running.
    pages[2]->finishOk = true;
    // The count of page 2 stays at 1 below, which shows that leaving the active page is checked
    // before its finish hook is called.
    pages[2]->killOk = false;
    frame->OnFinish();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(pages[2]->finishes, 1);
    pages[2]->killOk = true;
    frame->OnFinish();
    EXPECT_FALSE(frame->isVisible());
    // The dialog ends with the id of the Finish button as its result, which is how a finished
    // wizard differs from a cancelled one.
    EXPECT_EQ(frame->result(), WizardDlg::kFinishId);

    Build(3);
    // A refused Next must leave no trace: the second page is not shown and Back stays disabled, as
    // on a fresh first page.
    pages[0]->killOk = false;
    frame->OnNext();
    EXPECT_EQ(frame->GetActivePageIndex(), 0);
    EXPECT_FALSE(pages[1]->isVisible());
    EXPECT_FALSE(frame->GetButton(WizardDlg::kBackId)->isEnabled());
}

TEST_F(WizardFrameTest, CancelAsksOnlyPastTheFirstPage)
{
    Build(3);
    // On the first page there is nothing to lose yet, so the frame closes without a question.
    frame->OnCancel();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(frame->isVisible());

    Build(3);
    frame->OnNext();
    messages.answer = App::kIdNo;
    frame->OnCancel();
    // ASSERT instead of EXPECT, because the next line reads texts[0] and must not run on an empty
    // list.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Are you sure you want to cancel the wizard?");
    EXPECT_TRUE(frame->isVisible());
    // Page 0 refuses although page 1 is active, so the earlier pages are asked too. The message
    // count stays at 1: a refusal comes before the question and suppresses it.
    pages[0]->cancelOk = false;
    frame->OnCancel();
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(frame->isVisible());
    pages[0]->cancelOk = true;
    messages.answer = App::kIdYes;
    frame->OnCancel();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame->result(), QDialog::Rejected);
}

TEST_F(WizardFrameTest, EnterInAPageClosesNothing)
{
    // With two pages, page 1 is the last and Finish is on offer, the place where a stray Enter
    // would do the most harm.
    Build(2);
    frame->OnNext();
    // A line edit passes both keys on to its parents, and a plain QDialog would answer them by
    // clicking its default button.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Sent straight to the edit, so the test does not depend on keyboard focus; processEvents
        // then lets anything queued by the key take effect before the checks.
        QApplication::sendEvent(pages[1]->edit, &press);
        QApplication::processEvents();
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(pages[1]->isVisible());
    }
    EXPECT_EQ(frame->result(), 0);
}

// The file page's loop over a scripted file dialog: each answer is a path (empty: the dialog cancelled).
class ScriptedFilePage : public FilePageSteps
{
public:
    std::vector<std::string> answers;
    std::vector<bool> cancelAnswers;
    std::vector<std::string> events;

protected:
    // Takes the next scripted answer. An empty one is logged and counts as cancelled; a script
    // that has run out also counts as cancelled but logs nothing. A script for AskUntilChosen must
    // therefore end in a path that loads or a yes to cancelling, or the loop keeps asking.
    bool RunFileDialog(std::string& path) override
    {
        if (answers.empty())
            return false;
        path = answers.front();
        answers.erase(answers.begin());
        events.push_back("ask");
        return !path.empty();
    }
    bool LoadFile(const std::string& path) override
    {
        events.push_back("load " + path);
        // Stands in for a real picture load: the ending decides, and it is case-sensitive.
        return path.ends_with(".bmp");
    }
    void ShowFormatError(const std::string& path) override { events.push_back("bad " + path); }
    bool ConfirmCancel() override
    {
        // With no scripted answer left the reply is no, which sends AskUntilChosen round again.
        const bool yes = !cancelAnswers.empty() && cancelAnswers.front();
        if (!cancelAnswers.empty())
            cancelAnswers.erase(cancelAnswers.begin());
        events.push_back(yes ? "cancel yes" : "cancel no");
        return yes;
    }
};

TEST(WizardFilePage, AsksUntilAPictureLoadsOrTheWizardIsGivenUp)
{
    ScriptedFilePage page;
    // Three rounds: a.txt does not load and is reported, the empty answer cancels the dialog but
    // not the wizard, and b.bmp loads and ends the loop.
    page.answers = {"a.txt", "", "b.bmp"};
    page.cancelAnswers = {false};
    EXPECT_TRUE(page.AskUntilChosen());
    EXPECT_EQ(page.GetChosen(), "b.bmp");
    EXPECT_EQ(page.events,
              std::vector<std::string>({"ask", "load a.txt", "bad a.txt", "ask", "cancel no", "ask", "load b.bmp"}));
    // Chosen already: nothing is asked.
    page.events.clear();
    EXPECT_TRUE(page.AskUntilChosen());
    EXPECT_TRUE(page.events.empty());
    // A later click: a bad file keeps the choice (and its picture), a cancelled dialog changes nothing.
    page.answers = {"c.jpg", ""};
    EXPECT_FALSE(page.AskOnce());
    EXPECT_FALSE(page.AskOnce());
    EXPECT_EQ(page.GetChosen(), "b.bmp");
    // After c.jpg fails, b.bmp is loaded again to put its picture back. The second call logs only
    // the ask: AskOnce does not raise the cancel question that AskUntilChosen does.
    EXPECT_EQ(page.events, std::vector<std::string>({"ask", "load c.jpg", "bad c.jpg", "load b.bmp", "ask"}));
    page.answers = {"d.bmp"};
    EXPECT_TRUE(page.AskOnce());
    EXPECT_EQ(page.GetChosen(), "d.bmp");

    ScriptedFilePage givenUp;
    givenUp.answers = {""};
    // One cancelled dialog and a yes end the loop with nothing chosen.
    givenUp.cancelAnswers = {true};
    EXPECT_FALSE(givenUp.AskUntilChosen());
    EXPECT_TRUE(givenUp.GetChosen().empty());
}

// ---- The Landscape Wizard's lots

TEST(LandscapeLots, SidesTerrainAndFence)
{
    struct Lot
    {
        int index;
        bool metric;
        const char* label;
        float side;
        float terrain;
        float fence;
    };
    // Sides are in inches: 200' is 200 * 12 = 2400, and 15 m is 15 * 39.37 = 590.55. The largest
    // lots exceed the fence limit, so 500' gives a side of 6000 but a fence of 5808 (484'), and
    // 150 m gives 5905.51 but 5787.40 (147 m).
    const Lot lots[] = {
        {3, false, "200'", 2400.0f, 2688.0f, 2400.0f}, {6, false, "500'", 6000.0f, 5952.0f, 5808.0f},
        {0, true, "15m", 590.55f, 2688.0f, 590.55f},   {6, true, "150m", 5905.51f, 5952.0f, 5787.40f},
        {0, false, "50'", 600.0f, 2688.0f, 600.0f},
    };
    for (const Lot& lot : lots) {
        const float side = LotSizePage::LotSizeToUnits(lot.index, lot.metric);
        EXPECT_EQ(LotSizePage::Label(lot.index, lot.metric), lot.label);
        EXPECT_NEAR(side, lot.side, 0.01f) << lot.label;
        // Lots up to the small terrain's side of 2688 get that terrain, larger ones get 5952. The
        // 500' lot, at 6000, is a little larger than even the large terrain.
        const float terrain =
            side <= LotSizePage::kSmallTerrain ? LotSizePage::kSmallTerrain : LotSizePage::kLargeTerrain;
        EXPECT_EQ(terrain, lot.terrain) << lot.label;
        // The lot is square, so checking the first side is enough.
        const auto fence = LotPositionsPage::FenceSizeOf({side, side}, lot.metric);
        EXPECT_NEAR(fence.first, lot.fence, 0.01f) << lot.label;
        EXPECT_LE(fence.first, LotPositionsPage::kMaxFenceSide);
    }
    // Sides that are not a number or absurdly large both end at the limit instead of reaching the
    // fence geometry.
    EXPECT_EQ(LotPositionsPage::FenceSizeOf({NAN, 1e30f}, false), std::make_pair(5808.0f, 5808.0f));
}

// The four corners at height 0, going round from (x0, z0) by way of (x1, z0). The first corner is
// not repeated at the end.
Vec3List Square(float x0, float z0, float x1, float z1)
{
    Vec3List list;
    for (const Vec3& p : {Vec3(x0, 0, z0), Vec3(x1, 0, z0), Vec3(x1, 0, z1), Vec3(x0, 0, z1)})
        list.PushBack(p);
    return list;
}

TEST(LandscapeFence, StopsFourInchesFromTheWalls)
{
    // The middle of the small terrain, 2688 / 2. With sides of 2400 the lot reaches 1200 each way,
    // from 144 to 2544 on both axes.
    const Vec3 centre(1344, 0, 1344);
    const std::pair<float, float> size{2400, 2400};
    // No house: closed around the lot.
    Vec3List around = LandscapeCompletePage::FencePoints({}, centre, size);
    // Four corners and the first one again, which closes the fence.
    ASSERT_EQ(around.Size(), 5);
    EXPECT_EQ(around[0], around[4]);
    EXPECT_EQ(around[0], Vec3(144, 0, 2544));

    // A house over the two southern corners (z = 144): the fence leaves out both and ends 4 inches from the walls.
    const Vec3List house = Square(0, 0, 2688, 400);
    Vec3List cut = LandscapeCompletePage::FencePoints({house}, centre, size);
    // Two cut ends and the two corners at z = 2544. The points form one unbroken run from one side
    // of the gap to the other, so it starts at x = 2544 and not at the corner where the closed
    // fence starts. The ends lie at 400 + 4 = 404.
    ASSERT_EQ(cut.Size(), 4);
    EXPECT_NEAR(cut[0].x, 2544, 1e-3);
    EXPECT_NEAR(cut[0].z, 404, 1e-3);
    EXPECT_NEAR(cut[cut.Size() - 1].x, 144, 1e-3);
    EXPECT_NEAR(cut[cut.Size() - 1].z, 404, 1e-3);
    for (int i = 0; i < cut.Size(); ++i)
        EXPECT_GT(cut[i].z, 400.0f);

    // A house over the whole lot: no fence.
    EXPECT_EQ(LandscapeCompletePage::FencePoints({Square(0, 0, 2688, 2688)}, centre, size).Size(), 0);
}

// ---- Wizards over a landscape

class WizardsTest : public WithTerrain<DialogFixture<SceneDeviceFixture, kCatalogTests>>
{
protected:
    void SetUpDialog() override
    {
        // A fatal failure inside StartServices only leaves that function, so it has to be looked
        // for here before the services are used.
        StartServices();
        if (HasFatalFailure())
            return;
        // The file list takes ownership of the source; the bare pointer is kept so that tests can
        // add files later.
        auto owned = std::make_unique<MemorySource>();
        source = owned.get();
        files->AddSource(std::move(owned));
        skin = std::make_unique<UISkin>();
        messagesInstall.Install(&messages);
        groundInstall.Install(&ground);
        dialogsInstall.Install(&chooser);
        // Started after the hosts are installed, so a message raised on the way reaches the
        // recorder and not a real box.
        scene->NewDocument();
        Settle();
    }
    void TearDown() override
    {
        // The hosts are members of this fixture, so they are taken out, in reverse order of
        // installing, before the base fixture shuts down.
        dialogsInstall.Restore();
        groundInstall.Restore();
        messagesInstall.Restore();
        skin.reset();
        SceneDeviceFixture::TearDown();
    }

    // A style file of the objects (made through their classes), under the version.
    void WriteStyle(const std::string& name, const std::vector<Object*>& objects, uint32_t version = 202)
    {
        SceneObjectList list;
        for (Object* object : objects)
            list.Add(object);
        ByteSink sink;
        PropertyStream stream(&sink);
        // The version comes ahead of the object list. Tests pass a number other than the default
        // 202 to get a file the paste refuses.
        stream.WriteFileVersion(version);
        list.Save(stream);
        // The objects are deleted with the list once saved, so a caller must not use the pointers
        // it passed in after this returns.
        list.DeleteAll();
        source->files[MemorySource::Lower(name)] = std::string(sink.bytes.begin(), sink.bytes.end());
    }
    void WriteText(const std::string& name, const std::string& text)
    {
        // Stores the text as it is, without the classes' writer, which is what the damaged files
        // need.
        source->files[MemorySource::Lower(name)] = text;
    }
    Building* House(const Vec3List& outline)
    {
        auto* house = static_cast<Building*>(app.CreateObject(ClassIds::Building));
        house->Init(outline, 96.0f, 0.0f, 6.0f, std::string(), std::string(), 0xFFFFFFFFu);
        return house;
    }
    Pond* MakePond(const Vec3List& outline)
    {
        auto* pond = static_cast<Pond*>(app.CreateObject(ClassIds::Pond));
        // The list of floats holds one zero for each point of the outline, so its length follows
        // the outline's.
        pond->Init(outline, std::vector<float>(static_cast<size_t>(outline.Size()), 0.0f), 24.0f, 12.0f, false,
                   std::string(), false, 48.0f);
        return pond;
    }
    static Vec3 OutlineCentre(Object* object)
    {
        // The middle of the box around the points, not their average, so several points crowded on
        // one side do not shift it.
        Box box;
        Shape* shape = object->GetShape();
        for (int i = 0; i < shape->GetNumPoints(); ++i)
            box.Extend(shape->GetPoint(i));
        return box.Center();
    }
    std::vector<Object*> Selected()
    {
        std::vector<Object*> selection;
        scene->GetSelection(selection, true);
        return selection;
    }

    class FakeChooser : public PanelDialogs
    {
    public:
        bool ChooseArtwork(QWidget*, int kind, const std::vector<std::string>& folders, const std::string& title,
                           uint32_t classId, std::string& item) override
        {
            // Recorded before item is overwritten, so the entry keeps the value the caller passed
            // in. An empty choice then acts as a cancelled chooser and leaves item alone.
            asked.push_back({kind, folders, title, classId, item});
            if (choice.empty())
                return false;
            item = choice;
            return true;
        }
        struct Ask
        {
            int kind;
            std::vector<std::string> folders;
            std::string title;
            uint32_t classId;
            std::string item;
        };
        std::vector<Ask> asked;
        std::string choice;
    };

    MemorySource* source = nullptr;
    std::unique_ptr<UISkin> skin;
    RecordingMessages messages;
    ScopedInstall<MessageBoxHost> messagesInstall;
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    FakeChooser chooser;
    ScopedInstall<PanelDialogs> dialogsInstall;
};

TEST_F(WizardsTest, HouseStyleLandsCentredSelectedAsOnePaste)
{
    // The outline's centre is (100, 200), far from the middle of the terrain, so the house can
    // only pass the checks below if the paste moves it.
    Building* stored = House(Square(0, 100, 200, 300));
    WriteStyle("data\\building\\style\\test house.sty", {stored});
    // Something is selected beforehand so that undo has a selection to bring back.
    Object* before = Add("before");
    scene->Select({before});
    // Empties the undo list, so the paste is the only step and a single Undo must leave nothing
    // behind.
    app.ClearUndo();

    StyleWizard::PasteStyle(StyleWizard::House(), "data\\building\\style\\test house.sty");
    Settle();
    const std::vector<Building*> houses = OfClass<Building>(ClassIds::Building);
    ASSERT_EQ(houses.size(), 1u);
    const Vec3 extent = Vec3(settings->terrainSize, 0, settings->terrainSize);
    const Vec3 centre = OutlineCentre(houses[0]);
    EXPECT_NEAR(centre.x, extent.x / 2, 0.01f);
    EXPECT_NEAR(centre.z, extent.z / 2, 0.01f);
    EXPECT_NEAR(centre.y, 0.0f, 0.01f);
    EXPECT_EQ(Selected(), std::vector<Object*>({houses[0]}));
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Paste"));

    // One step must take back both the added house and the changed selection.
    app.Undo();
    Settle();
    EXPECT_TRUE(OfClass<Building>(ClassIds::Building).empty());
    EXPECT_EQ(Selected(), std::vector<Object*>({before}));
    EXPECT_FALSE(app.GetUndoName().has_value());
}

TEST_F(WizardsTest, PondStyleOfAnotherVersionAddsNothingAndAMissingStylePushesAnEmptyStep)
{
    // Written as version 199 where the other styles use 202: the file opens, but its content is
    // refused with a message and no pond is added.
    WriteStyle("data\\pond\\old.sty", {MakePond(Square(0, 0, 100, 100))}, 199);
    app.ClearUndo();
    StyleWizard::PasteStyle(StyleWizard::Pond(), "data\\pond\\old.sty");
    Settle();
    EXPECT_TRUE(OfClass(ClassIds::Pond).empty());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "File data\\pond\\old.sty is not a valid landscape file.");

    messages.texts.clear();
    StyleWizard::PasteStyle(StyleWizard::House(), "data\\building\\style\\none.sty");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Error opening data\\building\\style\\none.sty");
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Paste"));
}

TEST_F(WizardsTest, DamagedStylesOpenQuicklyAndNeverMoveObjectsToNaN)
{
    // Promises 100000 objects and holds none, so a reader that trusted the count would do a great
    // deal of work for nothing.
    std::string claimed = "FileVersion=202\n[SceneObjects]=100000\n";
    WriteText("data\\pond\\claimed.sty", claimed);
    WriteText("data\\pond\\empty.sty", "");
    std::string noise;
    // A fixed seed gives the same 4096 bytes on each run, so a failure can be repeated. The
    // unsigned product wraps round by rule, and the top byte is used because the low bits of such
    // a generator repeat quickly.
    uint32_t seed = 7;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(seed >> 24));
    }
    WriteText("data\\pond\\noise.sty", noise);
    Vec3List bad = Square(0, 0, 100, 100);
    WriteStyle("data\\pond\\nan.sty", {MakePond(bad)});
    std::string nan = source->files[MemorySource::Lower("data\\pond\\nan.sty")];
    // Every number of the outline made not finite.
    for (const char* from : {"100.000000", "0.000000"})
        for (size_t at = nan.find(from); at != std::string::npos; at = nan.find(from, at + 3))
            nan.replace(at, std::string(from).size(), "nan");
    WriteText("data\\pond\\nan.sty", nan);

    for (const char* name :
         {"data\\pond\\claimed.sty", "data\\pond\\empty.sty", "data\\pond\\noise.sty", "data\\pond\\nan.sty"}) {
        // The limit covers the paste and the settling after it, so work put off until later counts
        // as well.
        const auto start = std::chrono::steady_clock::now();
        StyleWizard::PasteStyle(StyleWizard::Pond(), name);
        Settle();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
        // A file may add a pond or none; only the ponds that exist are checked. _41 and _43 hold
        // the x and z of the shape's move.
        for (Object* object : OfClass(ClassIds::Pond)) {
            const Matrix& m = object->GetShape()->GetTransform();
            EXPECT_FALSE(std::isnan(m._41) || std::isnan(m._43)) << name;
        }
    }
}

TEST_F(WizardsTest, TheBundledStylesPasteAndBuildAGarden)
{
    StyleWizard::PasteStyle(StyleWizard::House(), WizardStyles::kHouse);
    Settle();
    const auto houses = OfClass(ClassIds::Building);
    ASSERT_EQ(houses.size(), 1u);
    // The bundled house style brings more objects than the building, and the paste selects them
    // together.
    EXPECT_GT(Selected().size(), 3u);
    const Vec3 centre = OutlineCentre(houses[0]);
    EXPECT_NEAR(centre.x, settings->terrainSize / 2, 1.0f);
    EXPECT_NEAR(centre.z, settings->terrainSize / 2, 1.0f);
    StyleWizard::PasteStyle(StyleWizard::Pond(), WizardStyles::kPond);
    Settle();
    EXPECT_EQ(OfClass(ClassIds::Pond).size(), 1u);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();

    WizardDlg frame(WizardDlg::kTemplateId, nullptr, LandscapeWizard::kHelpTopic);
    LandscapeWizardPages pages;
    pages.AddTo(frame);
    frame.show();
    frame.Start();
    // Seven pages, so six steps lead from the first to the last. No style is picked on the way:
    // the icons checked below come from the pages' own starting choice.
    for (int i = 0; i < 6; ++i)
        frame.OnNext();
    EXPECT_FALSE(pages.positions.GetMap()->House().Empty());
    EXPECT_FALSE(pages.positions.GetMap()->Pond().Empty());
    frame.OnFinish();
    Settle();
    // Still one house and one pond: the finished wizard replaces the landscape pasted above
    // instead of adding to it.
    EXPECT_EQ(OfClass(ClassIds::Building).size(), 1u);
    EXPECT_EQ(OfClass(ClassIds::Pond).size(), 1u);
    EXPECT_EQ(OfClass(ClassIds::Fence).size(), 1u);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

TEST_F(WizardsTest, CancellingTheSaveQuestionStartsNoLandscapeWizard)
{
    Object* kept = Add("kept");
    // The question about saving is raised only for a modified landscape, so the flag is set by
    // hand.
    scene->SetModified(true);
    messages.answer = App::kIdCancel;
    bool opened = false;
    // If the wizard does open, this notes it and closes it at once, so the test fails instead of
    // hanging.
    AnswerNextDialog([&opened](QWidget* dialog) {
        opened = true;
        static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
    });
    // Without this check a disabled command would also open nothing, and the test would pass for
    // the wrong reason.
    EXPECT_TRUE(AppCommands::StateOf(3143, AppCommands::Gather()).enabled);
    AppCommands::Execute(3143);
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "The landscape has been modified.\nDo you want to save your changes before starting a new landscape?");
    EXPECT_TRUE(scene->GetObjects().Contains(kept));
    EXPECT_TRUE(scene->IsModified());
}

// The wizard's frame with its seven pages over the landscape, started and moved to the map.
class LandscapeWizardTest : public WizardsTest
{
protected:
    void SetUpDialog() override
    {
        WizardsTest::SetUpDialog();
        if (HasFatalFailure())
            return;
        WriteStyle("data\\building\\style\\small.sty", {House(Square(1000, 1000, 1400, 1300))});
        WriteStyle("data\\pond\\round.sty", {MakePond(Square(0, 0, 240, 160))});
        frame = std::make_unique<WizardDlg>(WizardDlg::kTemplateId, nullptr, LandscapeWizard::kHelpTopic);
        pages = std::make_unique<LandscapeWizardPages>();
        pages->AddTo(*frame);
        frame->show();
        frame->Start();
        // The lot size is page 1, the pond style page 2 and the house style page 3. Each is set
        // while its page is the active one, and the last two steps pass page 4 and stop at the
        // map, page 5.
        frame->OnNext();
        pages->lotSize.SetIndices(1, 1);
        frame->OnNext();
        pages->pondStyle.GetPicture()->SetPath("data\\pond\\round.sty");
        frame->OnNext();
        pages->houseStyle.GetPicture()->SetPath("data\\building\\style\\small.sty");
        frame->OnNext();
        frame->OnNext();
    }
    void TearDown() override
    {
        // The frame holds bare pointers to the pages, so it goes first, and both go before the
        // scene they work on.
        frame.reset();
        pages.reset();
        WizardsTest::TearDown();
    }
    LotMapCtrl& Map() { return *pages->positions.GetMap(); }

    std::unique_ptr<WizardDlg> frame;
    std::unique_ptr<LandscapeWizardPages> pages;
};

TEST_F(LandscapeWizardTest, FinishBuildsTheGardenWhereTheMapShowsIt)
{
    ASSERT_EQ(frame->GetActivePageIndex(), 5);
    LotMapCtrl& map = Map();
    EXPECT_FALSE(map.House().Empty());
    EXPECT_FALSE(map.Pond().Empty());
    EXPECT_EQ(pages->positions.GetTitleLine()->text().toStdString(), "Set House, Pond, and Fence Position");
    // Drag the house icon 20 pixels right.
    const QPoint at = map.House().pos;
    // Pressing on the icon's own position picks it up; drag mode 2 stands for the house.
    map.Press(at);
    EXPECT_EQ(map.GetDragMode(), 2);
    map.MoveTo(at + QPoint(20, 0));
    map.Release();
    // Read before the wizard finishes, as the place the map promises; the built house is compared
    // with it below.
    const Vec3 houseWorld = pages->positions.GetHousePosition();
    frame->OnNext();
    frame->OnFinish();
    EXPECT_EQ(frame->result(), WizardDlg::kFinishId);
    Settle();
    EXPECT_EQ(settings->terrainSize, 2688.0f);
    const auto houses = OfClass<Building>(ClassIds::Building);
    ASSERT_EQ(houses.size(), 1u);
    const Vec3 centre = OutlineCentre(houses[0]);
    EXPECT_NEAR(centre.x, houseWorld.x, 0.5f);
    EXPECT_NEAR(centre.z, houseWorld.z, 0.5f);
    EXPECT_EQ(OfClass(ClassIds::Pond).size(), 1u);
    const auto fences = OfClass<Fence>(ClassIds::Fence);
    ASSERT_EQ(fences.size(), 1u);
    // The pond and the fence are built too, but only the house ends up selected.
    EXPECT_EQ(Selected(), std::vector<Object*>({houses[0]}));
    EXPECT_TRUE(scene->IsModified());
}

TEST_F(LandscapeWizardTest, NoPondLeavesThePondOutAndClearingTheBoxBringsItBack)
{
    // Three steps back from the map, page 5, reach the pond page, page 2.
    frame->OnBack();
    frame->OnBack();
    frame->OnBack();
    ASSERT_EQ(frame->GetActivePageIndex(), 2);
    pages->pondStyle.SetNoPond(true);
    // No pond is reported as no value at all, not as an empty path.
    EXPECT_FALSE(pages->pondStyle.GetPondStyle().has_value());
    // Returning to the map brings it up to date: the title drops the pond and the path of its
    // style is emptied.
    for (int i = 0; i < 3; ++i)
        frame->OnNext();
    EXPECT_EQ(pages->positions.GetTitleLine()->text().toStdString(), "Set House and Fence Position");
    EXPECT_TRUE(Map().pondStylePath.empty());
    frame->OnNext();
    frame->OnFinish();
    Settle();
    EXPECT_TRUE(OfClass(ClassIds::Pond).empty());
    // Ticking the box only hid the chosen path, so clearing it gives the same style again without
    // a new choice.
    pages->pondStyle.SetNoPond(false);
    EXPECT_EQ(pages->pondStyle.GetPondStyle(), std::optional<std::string>("data\\pond\\round.sty"));
}

TEST_F(LandscapeWizardTest, ABiggerLotRescalesTheMapAndTheHouseLandsWhereShown)
{
    LotMapCtrl& map = Map();
    map.Press(map.House().pos);
    map.MoveTo(map.House().pos + QPoint(-30, -40));
    map.Release();
    // Taken in world units, since the icon's pixel position means something else once the terrain
    // grows.
    const Vec3 shown = pages->positions.GetHousePosition();
    const int before = map.House().bounds.right - map.House().bounds.left;
    // Four steps back from page 5 reach the lot size, page 1; the same number forward returns to
    // the map.
    for (int i = 0; i < 4; ++i)
        frame->OnBack();
    pages->lotSize.SetIndices(6, 6);
    for (int i = 0; i < 4; ++i)
        frame->OnNext();
    EXPECT_EQ(map.GetTerrainSize(), 5952.0f);
    // The map now shows 5952 units where it showed 2688, so the same house covers fewer pixels,
    // roughly 2688 / 5952 = 0.45 of its former width.
    EXPECT_LT(map.House().bounds.right - map.House().bounds.left, before);
    const Vec3 kept = pages->positions.GetHousePosition();
    // The tolerance is one pixel of the map in world units, terrain side over widget width,
    // because the icon can only sit on whole pixels.
    EXPECT_NEAR(kept.x, shown.x, 5952.0f / static_cast<float>(map.width()));
    EXPECT_NEAR(kept.z, shown.z, 5952.0f / static_cast<float>(map.height()));
    frame->OnNext();
    frame->OnFinish();
    Settle();
    EXPECT_EQ(settings->terrainSize, 5952.0f);
    EXPECT_NEAR(Ground().GetExtent().x, 5952.0f, 1.0f);
    // The saved landscape reopens at its size.
    const std::vector<uint8_t> saved = scene->SaveToMemory();
    // Set to another size first, so that 5952 after opening can only have come from the saved
    // data.
    settings->terrainSize = 2688.0f;
    ASSERT_TRUE(scene->OpenFromMemory(saved.data(), saved.size(), "lot.qdt"));
    EXPECT_EQ(settings->terrainSize, 5952.0f);
    // Looked up after reopening, so these are the loaded fences and not the ones the wizard built.
    const auto fences = OfClass<Fence>(ClassIds::Fence);
    ASSERT_EQ(fences.size(), 1u);
    // The fence icon, laid out anew for the larger lot, stays on the map and so on the ground.
    for (int i = 0; i < fences[0]->GetShape()->GetNumPoints(); ++i) {
        const Vec3 p = fences[0]->GetShape()->GetPoint(i);
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 5952.0f);
        EXPECT_GE(p.z, 0.0f);
        EXPECT_LE(p.z, 5952.0f);
    }
}

TEST_F(LandscapeWizardTest, IconsStopAtTheBorderAndAHugeHouseKeepsItsTopLeft)
{
    LotMapCtrl& map = Map();
    map.Press(map.House().pos);
    // Far outside the top left corner. The bounds are relative to pos, so pos plus bounds gives
    // the icon's edges on the map, and these stop at 0.
    map.MoveTo(QPoint(-500, -500));
    EXPECT_EQ(map.House().pos.x() + map.House().bounds.left, 0);
    EXPECT_EQ(map.House().pos.y() + map.House().bounds.top, 0);
    // The same drag goes on to the other side; now the right and bottom edges stop at the map's
    // width and height.
    map.MoveTo(QPoint(5000, 5000));
    EXPECT_EQ(map.House().pos.x() + map.House().bounds.right, map.width());
    EXPECT_EQ(map.House().pos.y() + map.House().bounds.bottom, map.height());
    map.Release();
    // A house of 9000 on a terrain of 2688 cannot fit between the borders, so the limits
    // contradict each other; the left and top edges win and stay at 0.
    map.SetHouseOutlines({Square(0, 0, 9000, 9000)}, {LotMapCtrl::kHouseColor});
    map.Press(map.House().pos);
    map.MoveTo(map.House().pos + QPoint(3, 3));
    map.Release();
    EXPECT_EQ(map.House().pos.x() + map.House().bounds.left, 0);
    EXPECT_EQ(map.House().pos.y() + map.House().bounds.top, 0);
}

TEST_F(LandscapeWizardTest, ThePictureClickOpensTheChooserOnTheStyleFolders)
{
    // Two steps back from the map reach the house style, page 3.
    frame->OnBack();
    frame->OnBack();
    ASSERT_EQ(frame->GetActivePageIndex(), 3);
    chooser.choice = "data\\building\\style\\other.sty";
    // Called directly in place of a mouse click; the fake chooser answers at once with the preset
    // path.
    pages->houseStyle.ChooseStyle();
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].kind, 9);
    EXPECT_EQ(chooser.asked[0].title, "House Styles");
    EXPECT_EQ(chooser.asked[0].folders,
              std::vector<std::string>({"data\\building\\style\\", "data\\building\\style\\demo\\"}));
    EXPECT_EQ(chooser.asked[0].classId, static_cast<uint32_t>(ClassIds::Building));
    // The chosen path becomes the page's style, which is what the later pages go by.
    EXPECT_EQ(pages->houseStyle.GetStylePath(), "data\\building\\style\\other.sty");
}

} // namespace
