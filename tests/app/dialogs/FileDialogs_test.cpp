// The file dialogs with the user's answers given by a stand-in runner: the
// filters of every member and their Qt form, the folders offered and
// remembered per kind, the home folder current again after every dialog, the
// proposed names and the failure log.

#include "app/dialogs/FileDialogs.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "core/DataTestSupport.h"
#include "core/io/DataFileSystem.h"
#include "core/text/PathUtils.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/app/AppFixture.h"

namespace {

namespace fs = std::filesystem;

// Replaces the runner that would open a dialog. Each prompt's request and the folder current at
// that moment are recorded, and the prepared answer is returned, so the tests run without a
// window.
class FileDialogsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        services.MakeScratchFolder(folder);
        services.CaptureLog(log);
        services.OpenDataFiles(files);
        // The user's folders are moved under the scratch folder, so the expected paths begin with
        // "user/" there and the real ones are left alone.
        services.UseScratchUserFolders();
        services.MakeSettings(settings, store);
        // The runner captures this fixture, so it must not outlive it. The one it replaces is kept
        // and put back in TearDown.
        previous = SetFileDialogRunner([this](const FileDialogRequest& request) {
            requests.push_back(request);
            // Noted while the dialog counts as open, because the prompt changes the current folder
            // again before it returns.
            currentDuringDialog.push_back(CurrentFolder());
            return answer;
        });
    }

    void TearDown() override
    {
        SetFileDialogRunner(std::move(previous));
        AppFixture::TearDown();
    }

    // The answer stays in force for every later prompt until Choose or Cancel is called again.
    void Choose(const std::string& path)
    {
        answer.accepted = true;
        answer.path = path;
        answer.errorCode = 0;
    }
    void Cancel(uint32_t code = 0)
    {
        // Starting from a fresh answer also drops the path of an earlier Choose.
        answer = FileDialogAnswer{};
        answer.errorCode = code;
    }
    // Somewhere the current folder is not.
    void Wander() { SetCurrentFolder(folder->Path("user")); }
    // Log lines holding the text.
    int LogCount(const std::string& text) const { return log->CountLinesWith(text); }

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<DataFileSystem> files;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    FileDialogRunner previous;
    FileDialogAnswer answer;
    std::vector<FileDialogRequest> requests;
    std::vector<std::string> currentDuringDialog;
};

// Runs each prompt once with a cancel and compares the request it made with its row of the table.
TEST_F(FileDialogsTest, EveryMemberHasItsFilterExtensionAndKind)
{
    // Shared by the two picture prompts, which put their own first words before it. The list in
    // brackets has no spaces after the semicolons, while the pattern list after the bar has them.
    const std::string pictureFilters = "(*.tga;*.bmp;*.jpg;*.png;*.dib)|*.tga; *.bmp; *.jpg; *.png; *.dib|"
                                       "All files (*.*)|*.*||";
    using Prompt = std::function<bool(std::string&)>;
    // One row for each prompt: the call, then what its request must hold. The folder is relative
    // to the scratch folder, and the prompts that take an initial name get none.
    const struct
    {
        const char* member;
        Prompt prompt;
        FileDialogRequest::Kind kind;
        std::string filter;
        std::string nameFilters;
        const char* suffix;
        std::string folder;
    } cases[] = {
        {"PromptOpenSample", [](std::string& out) { return PromptOpenSample(out); }, FileDialogRequest::Kind::Open,
         "Sample Landscapes (*.qdt)|*.qdt|All files (*.*)|*.*||", "Sample Landscapes (*.qdt);;All files (*)", "qdt",
         "user/Documents/Brellow Tavik/Sample Landscapes/"},
        {"PromptOpenModel", [](std::string& out) { return PromptOpenModel(nullptr, out); },
         FileDialogRequest::Kind::Open, "Model files (*.3ds)|*.3ds|All files (*.*)|*.*||",
         "Model files (*.3ds);;All files (*)", "3ds", "user/Documents/"},
        {"PromptOpenBitmap", [](std::string& out) { return PromptOpenBitmap(out); }, FileDialogRequest::Kind::Open,
         "Bitmap files (*.bmp)|*.bmp|All files (*.*)|*.*||", "Bitmap files (*.bmp);;All files (*)", "bmp",
         "user/Documents/Brellow Tavik/Screen Shots/"},
        {"PromptSaveBitmap", [](std::string& out) { return PromptSaveBitmap(out); }, FileDialogRequest::Kind::Save,
         "Bitmap files (*.bmp)|*.bmp|All files (*.*)|*.*||", "Bitmap files (*.bmp);;All files (*)", "bmp",
         "user/Documents/Brellow Tavik/Screen Shots/"},
        {"PromptSaveModel", [](std::string& out) { return PromptSaveModel(out); }, FileDialogRequest::Kind::Save,
         "Model files (*.ism)|*.ism|All files (*.*)|*.*||", "Model files (*.ism);;All files (*)", "ism",
         "user/Documents/"},
        {"PromptOpenPriceList", [](std::string& out) { return PromptOpenPriceList(out); },
         FileDialogRequest::Kind::Open, "Price List files (*.lst)|*.lst|All files (*.*)|*.*||",
         "Price List files (*.lst);;All files (*)", "lst", "user/Documents/Brellow Tavik/Price Lists/"},
        {"PromptSavePriceList", [](std::string& out) { return PromptSavePriceList(out); },
         FileDialogRequest::Kind::Save, "Price List files (*.lst)|*.lst|All files (*.*)|*.*||",
         "Price List files (*.lst);;All files (*)", "lst", "user/Documents/Brellow Tavik/Price Lists/"},
        {"PromptSaveMaterialList", [](std::string& out) { return PromptSaveMaterialList(out); },
         FileDialogRequest::Kind::Save, "Exported material list files (*.txt)|*.txt|All files (*.*)|*.*||",
         "Exported material list files (*.txt);;All files (*)", "txt", "user/Documents/Brellow Tavik/Material Lists/"},
        {"PromptOpenImportPicture", [](std::string& out) { return PromptOpenImportPicture(nullptr, out); },
         FileDialogRequest::Kind::Open, "Picture files " + pictureFilters,
         "Picture files (*.tga *.bmp *.jpg *.png *.dib);;All files (*)", "jpg",
         "user/Documents/Brellow Tavik/Sample Pictures/"},
        {"PromptOpenImportMaterial", [](std::string& out) { return PromptOpenImportMaterial(nullptr, out); },
         FileDialogRequest::Kind::Open, "Material files " + pictureFilters,
         "Material files (*.tga *.bmp *.jpg *.png *.dib);;All files (*)", "jpg", "user/Pictures/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // Emptied for each row, so a size of 1 means that this prompt opened exactly one dialog.
        requests.clear();
        // A cancel keeps the rows independent. An accepted path would be remembered for its kind
        // and change the folder offered to a later row, as the two model prompts share one.
        Cancel();
        std::string out = "old";
        EXPECT_FALSE(c.prompt(out));
        // Has to be an ASSERT, since the next line reads the first element.
        ASSERT_EQ(requests.size(), 1u);
        const FileDialogRequest& request = requests[0];
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.filter, c.filter);
        EXPECT_EQ(request.nameFilters, c.nameFilters);
        EXPECT_EQ(request.defaultSuffix, c.suffix);
        EXPECT_EQ(request.folder, folder->Path(c.folder));
    }
}

TEST_F(FileDialogsTest, ACancelledModelDialogEmptiesOutAndLogsItsCode)
{
    Cancel();
    std::string out = "before";
    EXPECT_FALSE(PromptOpenModel(nullptr, out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(LogCount("PromptOpenModel failed: 0H"), 1);

    // The code is logged in hexadecimal with an H after it and no prefix: 0x3002 becomes 3002H,
    // and a plain cancel is 0H.
    Cancel(0x3002);
    EXPECT_FALSE(PromptOpenImportPicture("tree.jpg", out));
    EXPECT_EQ(LogCount("PromptOpenImportPicture failed: 3002H"), 1);
    // The given name reaches the dialog as its proposal even though the prompt is then cancelled.
    EXPECT_EQ(requests.back().initialName, "tree.jpg");
    Cancel();
    EXPECT_FALSE(PromptOpenImportMaterial(nullptr, out));
    EXPECT_EQ(LogCount("PromptOpenImportMaterial failed: 0H"), 1);

    // The other members log nothing.
    EXPECT_FALSE(PromptOpenBitmap(out));
    EXPECT_FALSE(PromptSavePriceList(out));
    // The total of three is one line each from the model, picture and material prompts above; the
    // bitmap and price list cancels add none.
    EXPECT_EQ(LogCount("failed"), 3);
}

TEST_F(FileDialogsTest, TheChosenFoldersAreRememberedPerKindButNotForSamples)
{
    folder->MakeFolder("Models");
    Choose(folder->Path("Models") + "/oak.3ds");
    std::string out;
    ASSERT_TRUE(PromptOpenModel(nullptr, out));
    EXPECT_EQ(out, folder->Path("Models") + "/oak.3ds");
    // What is remembered is the folder of the chosen file with a slash at its end:
    // ".../Models/oak.3ds" leaves ".../Models/".
    EXPECT_EQ(settings->GetFolder(FolderKind::Model), folder->Path("Models") + "/");

    // The model kind is shared by the save dialog of models.
    Cancel();
    // Only the request matters here: after the cancel, the save prompt still has to offer the
    // folder chosen in the open prompt.
    PromptSaveModel(out);
    EXPECT_EQ(requests.back().folder, folder->Path("Models") + "/");
    // Other kinds keep their own.
    PromptOpenPriceList(out);
    EXPECT_EQ(requests.back().folder, folder->Path("user/Documents/Brellow Tavik/Price Lists/"));

    Choose(folder->Path("Samples") + "/garden.qdt");
    ASSERT_TRUE(PromptOpenSample(out));
    // The empty default comes back only if nothing was written under the key, and the next check
    // shows that the folder offered stays the same too.
    EXPECT_EQ(store.GetString("Settings", "LastUsedDir_samplescene", ""), "") << "samples are offered, not stored";
    EXPECT_EQ(settings->GetFolder(FolderKind::SampleScene),
              folder->Path("user/Documents/Brellow Tavik/Sample Landscapes/"));
}

TEST_F(FileDialogsTest, TheHomeFolderIsCurrentAfterEveryDialog)
{
    std::string out;
    folder->MakeFolder("Models");
    // Both ways out of a dialog have to lead back to the home folder.
    for (bool accept : {true, false}) {
        if (accept)
            Choose(folder->Path("Models") + "/oak.3ds");
        else
            Cancel();
        // Leaves the home folder first; otherwise the check would pass even if the prompt never
        // changed the folder.
        Wander();
        PromptOpenModel(nullptr, out);
        // canonical resolves symbolic links, so the two spellings of one folder compare equal, and
        // the slash is added to match the form CurrentFolder returns.
        EXPECT_EQ(CurrentFolder(), fs::canonical(HomeFolder()).string() + "/") << accept;
        Wander();
        PromptSaveBitmap(out);
        EXPECT_EQ(CurrentFolder(), fs::canonical(HomeFolder()).string() + "/") << accept;
    }
    // While the dialog is open, the folder it offers is the current one: the
    // screen shots' own at first, then the one chosen for them.
    ASSERT_EQ(currentDuringDialog.size(), 4u);
    // Two rounds of two prompts give four entries, with the bitmap prompt at 1 and 3. In the first
    // round it accepted a file in Models, so the second round opens there.
    EXPECT_EQ(currentDuringDialog[1],
              fs::canonical(folder->Path("user/Documents/Brellow Tavik/Screen Shots")).string() + "/");
    EXPECT_EQ(currentDuringDialog[3], fs::canonical(folder->Path("Models")).string() + "/");
}

TEST_F(FileDialogsTest, SaveDialogsOfListsProposeTheGivenName)
{
    Cancel();
    // The string is both input and output: it proposes a name going in and holds the chosen path,
    // or nothing, coming out.
    std::string name = "Backyard prices.lst";
    PromptSavePriceList(name);
    EXPECT_EQ(requests.back().initialName, "Backyard prices.lst");
    EXPECT_EQ(name, "") << "a cancel empties it";

    std::string longName(400, 'x');
    PromptSaveMaterialList(longName);
    // A proposed name is cut to 259 characters: of the 400 given here, the last 141 are dropped.
    EXPECT_EQ(requests.back().initialName, std::string(259, 'x'));

    Choose(folder->Path("lists") + "/front.txt");
    std::string chosen = "proposed.txt";
    EXPECT_TRUE(PromptSaveMaterialList(chosen));
    // The full chosen path replaces the proposal. The folder "lists" was never made, so the prompt
    // does not ask for it to exist.
    EXPECT_EQ(chosen, folder->Path("lists") + "/front.txt");
}

// An answer marked as accepted but with an empty path is handled like a cancel: false is returned,
// the text is emptied and code 0 is logged.
TEST_F(FileDialogsTest, AnAcceptedDialogWithoutAFileIsACancel)
{
    answer.accepted = true;
    answer.path.clear();
    std::string out = "x";
    EXPECT_FALSE(PromptOpenModel(nullptr, out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(LogCount("PromptOpenModel failed: 0H"), 1);
}

TEST_F(FileDialogsTest, WithoutSettingsTheHomeFolderIsOffered)
{
    // The settings go after SetUp has made them, so the prompt finds no remembered folders. It
    // must still return the chosen file.
    settings.reset();
    Choose(folder->Path("Models") + "/oak.3ds");
    std::string out;
    EXPECT_TRUE(PromptOpenModel(nullptr, out));
    EXPECT_EQ(requests.back().folder, HomeFolder());
}

// A plain text conversion, so it needs no fixture.
TEST(FileDialogFilters, QtNameFiltersTakeThePatternsOfEachPair)
{
    // The patterns come from the second half of each pair and replace whatever the label has in
    // brackets: "Odd (x)|*.y" gives "Odd (*.y)". Semicolons become spaces, "*.*" becomes "*", a
    // label without brackets gets them added, and a last label without patterns is dropped.
    const struct
    {
        const char* filter;
        const char* nameFilters;
    } cases[] = {
        {"Model files (*.3ds)|*.3ds|All files (*.*)|*.*||", "Model files (*.3ds);;All files (*)"},
        {"Pictures (*.a;*.b)|*.a; *.b|", "Pictures (*.a *.b)"},
        {"No list|*.x||", "No list (*.x)"},
        {"Odd (x)|*.y|Dangling", "Odd (*.y)"},
        {"", ""},
        {"||", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtNameFilters(c.filter), c.nameFilters) << c.filter;
}

} // namespace
