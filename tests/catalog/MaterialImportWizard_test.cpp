// The Material Import Wizard over a scratch home folder: the remembered kind of surface, the summary, the picture
// copied into the kind's import folder and listed by a new chooser under "Imported", a changed picture imported again
// taking a new name beside the first copy, the copy chosen itself left alone, a copy that cannot be written, and files
// that are no pictures or pictures of no size.

#include "catalog/wizards/import/MaterialImportWizard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/controls/ComboBox.h"
#include "app/controls/StaticText.h"
#include "app/controls/TextureImage.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/Settings.h"
#include "catalog/chooser/ArtBrowser.h"
#include "catalog/chooser/ArtCategories.h"
#include "core/base/ClassTable.h"
#include "core/base/Program.h"
#include "core/io/ResourceInfo.h"
#include "core/text/PathUtils.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/GfxResult.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/resources/StringTable.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/catalog/ChooserFixture.h"
#include "tests/core/DataTestSupport.h"

namespace {

constexpr int kSiding = 8;
constexpr int kEdging = 1;
constexpr int kRegion = 5;
// The siding folder's own material, which the chooser lists under its category, not under "Imported".
constexpr char kWallInf[] = "File\tCategories\nsiding1.jpg\t\"Brick\"\n";

// A wall of bricks in one colour over light mortar, as a PNG file's bytes.
std::vector<uint8_t> BrickPng(QRgb brick)
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(226, 220, 206));
    QPainter p(&image);
    for (int row = 0; row < 4; ++row)
        for (int column = -1; column < 4; ++column)
            p.fillRect(QRect(column * 16 + (row % 2) * 8 + 1, row * 8 + 1, 14, 6), QColor::fromRgb(brick));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

uint32_t Crc(const std::vector<uint8_t>& bytes, size_t from)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG file that claims a picture of 0 x 0 pixels.
std::vector<uint8_t> EmptyPng()
{
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    const uint32_t crc = Crc(chunk, 0);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    for (int shift : {24, 16, 8, 0})
        bytes.push_back(static_cast<uint8_t>(crc >> shift));
    const uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    bytes.insert(bytes.end(), std::begin(end), std::end(end));
    return bytes;
}

// The wizard's frame with its four pages; the pages go before the frame.
struct Wizard
{
    Wizard() : frame(WizardDlg::kTemplateId, nullptr, MaterialImportWizard::kHelpTopic)
    {
        pages.AddTo(frame);
        frame.show();
        frame.Start();
    }
    WizardDlg frame;
    MaterialImportPages pages;
};

class MaterialImportTest : public DialogFixture<SceneDeviceFixture, kCatalogTests>
{
protected:
    void SetUpDialog() override
    {
        services.MakeScratchFolder(folder);
        std::vector<uint8_t> grey;
        ImageCodec::Encode(Image32(4, 4, 0xFF808080u), ImageFileFormat::Jpg, grey);
        folder->WriteBytes("data/default/default.jpg", grey);
        folder->WriteBytes("data/building/wall/siding1.jpg", grey);
        folder->Write("data/building/wall/wall.inf", kWallInf);
        StartServices();
        if (HasFatalFailure())
            return;
        skin = std::make_unique<UISkin>();
        app.SetResourceInfo(std::make_unique<ResourceInfo>());
        app.GetResourceInfo()->ReadText(kWallInf, "data\\building\\wall\\wall.inf");
        ArtBrowser::ResetRunState();
        messagesInstall.Install(&messages);
        SetFileDialogRunner([this](const FileDialogRequest& request) {
            asked.push_back(request);
            FileDialogAnswer answer;
            if (!answers.empty()) {
                answer.path = answers.front();
                answers.pop_front();
            }
            answer.accepted = !answer.path.empty();
            return answer;
        });
    }
    void TearDown() override
    {
        SetFileDialogRunner({});
        messagesInstall.Restore();
        app.SetResourceInfo(nullptr);
        ArtBrowser::ResetRunState();
        skin.reset();
        SceneDeviceFixture::TearDown();
        folder.reset();
    }

    // Runs the wizard to its last page with the kind and the files the file dialog answers in turn.
    void ToCompletion(Wizard& wizard, int type, std::deque<std::string> files)
    {
        answers = std::move(files);
        wizard.frame.OnNext();
        ASSERT_EQ(wizard.frame.GetActivePageIndex(), 1);
        wizard.pages.type.GetCombo()->setCurrentIndex(type);
        wizard.frame.OnNext();
        ASSERT_EQ(wizard.frame.GetActivePageIndex(), 2);
        wizard.frame.OnNext();
        ASSERT_EQ(wizard.frame.GetActivePageIndex(), 3);
    }
    // The imports of a file as Siding through the whole wizard; true when the wizard ended with Finish.
    bool ImportAsSiding(const std::string& path)
    {
        Wizard wizard;
        ToCompletion(wizard, kSiding, {path});
        wizard.frame.OnFinish();
        return wizard.frame.result() == WizardDlg::kFinishId;
    }
    // The first pixel of a brick's middle in level 0 of the texture, as 0xRRGGBB.
    static uint32_t BrickColour(Texture* texture)
    {
        uint32_t pitch = 0;
        const auto* bits = static_cast<const uint8_t*>(texture->Lock(1, &pitch, 0));
        if (!bits)
            return 0;
        const uint32_t x = texture->Width * 8 / 64;
        const uint32_t y = texture->Height * 4 / 32;
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(bits + y * pitch)[x];
        texture->Unlock(0);
        return pixel & 0xFFFFFFu;
    }
    // The message of the string with the file's path.
    std::string Message(int id, const std::string& relative = std::string()) const
    {
        return Program::FormatStringResource(id, relative.empty() ? nullptr : folder->Path(relative).c_str());
    }

    class Recording : public MessageBoxHost
    {
    public:
        // The wizard's cancel question is answered No noToCancel times, then Yes; every other message No.
        int ShowMessage(const std::string& text, uint32_t, QWidget*) override
        {
            texts.push_back(text);
            if (text != LoadString(WizardDlg::kConfirmCancelStringId))
                return App::kIdNo;
            if (noToCancel > 0) {
                --noToCancel;
                return App::kIdNo;
            }
            return App::kIdYes;
        }
        std::vector<std::string> texts;
        int noToCancel = 0;
    };

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<UISkin> skin;
    Recording messages;
    ScopedInstall<MessageBoxHost> messagesInstall;
    std::deque<std::string> answers;
    std::vector<FileDialogRequest> asked;
};

TEST_F(MaterialImportTest, TheRememberedKindOpensTheTypePageAndLeavingItRemembersTheChoice)
{
    const struct
    {
        int stored;
        int shown;
    } cases[] = {{12, kRegion}, {-1, kRegion}, {10, kRegion}, {0, 0}, {kSiding, kSiding}, {9, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store.SetInt(Settings::kSection, "MatWizardType", c.stored);
        Wizard wizard;
        wizard.frame.OnNext();
        ComboBox* combo = wizard.pages.type.GetCombo();
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), MaterialImportWizard::kTypeCount);
        EXPECT_EQ(combo->currentIndex(), c.shown);
        EXPECT_EQ(combo->currentText().toStdString(), MaterialTypePage::TypeName(c.shown));
        combo->setCurrentIndex(kEdging);
        wizard.frame.OnBack();
        EXPECT_EQ(store.GetInt(Settings::kSection, "MatWizardType", -5), kEdging);
    }
    EXPECT_EQ(MaterialTypePage::TypeName(12), "Region/Path/Pond/Stream Fill");
    EXPECT_EQ(MaterialTypePage::TypeName(-1), "Region/Path/Pond/Stream Fill");
    EXPECT_EQ(MaterialTypePage::TypeClass(-1), ClassIds::Region);
    EXPECT_EQ(MaterialTypePage::TypeClass(kSiding), ClassIds::Building);
    EXPECT_EQ(MaterialTypePage::TypeName(kSiding), "Siding");
    EXPECT_STREQ(MaterialImportWizard::ImportFolder(kSiding), "data\\building\\wall\\imported\\");
    EXPECT_STREQ(MaterialImportWizard::ImportFolder(7), "data\\building\\roof\\imported\\");
    EXPECT_STREQ(MaterialImportWizard::ImportFolder(kEdging), "data\\retwall\\imported\\");
    EXPECT_TRUE(asked.empty());
}

TEST_F(MaterialImportTest, TheSummaryNamesTheKindInLowerCase)
{
    folder->WriteBytes("photos/brick.png", BrickPng(0xB0442Cu));
    Wizard wizard;
    ToCompletion(wizard, kEdging, {folder->Path("photos/brick.png")});
    const std::string summary = wizard.pages.complete.GetSummary()->text().toStdString();
    EXPECT_EQ(summary, "Your new edging/retaining wall material is ready to be imported!\n\n\n\nTo import your "
                       "material, click Finish.");
    EXPECT_EQ(wizard.frame.windowTitle().toStdString(), "Material Import Wizard");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].filter.find(".png"), std::string::npos);
    EXPECT_EQ(wizard.pages.file.GetFileName()->text().toStdString(), folder->Path("photos/brick.png"));
    EXPECT_EQ(wizard.pages.file.GetPicture()->GetImageWidth(), 64);
    // Back on the kind page and on to the end again: the summary follows the new kind.
    wizard.frame.OnBack();
    wizard.frame.OnBack();
    wizard.pages.type.GetCombo()->setCurrentIndex(kSiding);
    wizard.frame.OnNext();
    wizard.frame.OnNext();
    EXPECT_EQ(wizard.pages.complete.GetSummary()->text().toStdString().substr(0, 30), "Your new siding material is re");
    EXPECT_EQ(asked.size(), 1u) << "a chosen file is not asked for again";
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(MaterialImportTest, ABrickPictureBecomesAnImportedSidingAndAChangedOneNeverWritesOverIt)
{
    const std::vector<uint8_t> red = BrickPng(0xB0442Cu);
    folder->WriteBytes("photos/brick.png", red);
    ASSERT_TRUE(ImportAsSiding(folder->Path("photos/brick.png")));
    EXPECT_TRUE(messages.texts.empty());
    const std::string copy = "data/building/wall/imported/brick.png";
    EXPECT_EQ(folder->Read(copy), folder->Read("photos/brick.png"));

    // A new chooser over the siding folders lists the copy under "Imported", and only there.
    {
        ArtBrowser chooser(nullptr, FileKindPicture, "",
                           ArtBrowser::SplitFolders("data\\building\\wall\\,data\\retwall\\"), "Siding",
                           ClassIds::Building);
        const std::vector<std::string>& names = chooser.GetCategories()->GetNames();
        EXPECT_NE(std::find(names.begin(), names.end(), std::string(ArtBrowser::kImported)), names.end());
        chooser.SetCategory(ArtBrowser::kImported);
        std::vector<std::string> items;
        chooser.GetFilteredItems(items);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(FileTitle(items[0]), "brick");
    }

    // The texture of the copy is in use. A changed picture of the same name imported again leaves that copy and its
    // texture as they are (landscapes saved with it keep their look): it becomes "brick (2)"; the same bytes once
    // more make no third copy.
    Texture* texture = Resources::GetTexture("data\\building\\wall\\imported\\brick.png");
    ASSERT_NE(texture, nullptr);
    texture->Use();
    ASSERT_TRUE(texture->IsFromFile());
    EXPECT_EQ(BrickColour(texture), 0xB0442Cu);
    const std::vector<uint8_t> blue = BrickPng(0x3050A0u);
    folder->WriteBytes("photos/brick.png", blue);
    ASSERT_TRUE(ImportAsSiding(folder->Path("photos/brick.png")));
    EXPECT_EQ(folder->Read(copy), std::string(red.begin(), red.end()));
    const std::string second = "data/building/wall/imported/brick (2).png";
    EXPECT_EQ(folder->Read(second), std::string(blue.begin(), blue.end()));
    texture->Use();
    EXPECT_EQ(BrickColour(texture), 0xB0442Cu);
    ASSERT_TRUE(ImportAsSiding(folder->Path("photos/brick.png")));
    EXPECT_FALSE(std::filesystem::exists(folder->Path("data/building/wall/imported/brick (3).png")));
    Texture* secondTexture = Resources::GetTexture("data\\building\\wall\\imported\\brick (2).png");
    ASSERT_NE(secondTexture, nullptr);
    secondTexture->Use();
    EXPECT_EQ(BrickColour(secondTexture), 0x3050A0u);
    EXPECT_TRUE(messages.texts.empty());

    // Choosing the imported copy itself leaves it byte for byte, and no temporary file stays.
    const auto before = std::filesystem::last_write_time(folder->Path(copy));
    ASSERT_TRUE(ImportAsSiding(folder->Path(copy)));
    EXPECT_EQ(folder->Read(copy), std::string(red.begin(), red.end()));
    EXPECT_EQ(std::filesystem::last_write_time(folder->Path(copy)), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder->Path("data/building/wall/imported")))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"brick (2).png", "brick.png"}));
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(MaterialImportTest, ACopyThatCannotBeWrittenShowsTheErrorAndFinishStays)
{
    folder->WriteBytes("photos/brick.png", BrickPng(0xB0442Cu));
    const std::string imported = folder->Path("data/building/wall/imported");
    const std::vector<uint8_t> old = BrickPng(0x808080u);
    const struct
    {
        const char* what;
        bool lock; // the folder read-only, else a file stands where the folder goes
    } cases[] = {{"a file in the folder's place", false}, {"a read-only folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lock && ::geteuid() == 0)
            continue; // the superuser writes every folder
        std::filesystem::remove_all(imported);
        if (c.lock) {
            folder->WriteBytes("data/building/wall/imported/old.png", old);
            ::chmod(imported.c_str(), 0555);
        } else {
            folder->Write("data/building/wall/imported", "a file where the folder goes");
        }
        messages.texts.clear();
        Wizard wizard;
        ToCompletion(wizard, kSiding, {folder->Path("photos/brick.png")});
        wizard.frame.OnFinish();
        EXPECT_EQ(messages.texts, std::vector<std::string>{Message(1101, "data/building/wall/imported/brick.png")});
        EXPECT_NE(wizard.frame.result(), WizardDlg::kFinishId);
        EXPECT_EQ(wizard.frame.GetActivePageIndex(), 3);
        EXPECT_TRUE(wizard.frame.isVisible());
        EXPECT_TRUE(wizard.pages.complete.GetImported().empty());
        EXPECT_EQ(std::filesystem::is_regular_file(imported), !c.lock);
        EXPECT_FALSE(std::filesystem::is_regular_file(imported + "/brick.png"));

        // Once the folder takes the copy, the same Finish goes through.
        if (c.lock)
            ::chmod(imported.c_str(), 0755);
        else
            std::filesystem::remove(imported);
        messages.texts.clear();
        wizard.frame.OnFinish();
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(wizard.frame.result(), WizardDlg::kFinishId);
        EXPECT_EQ(wizard.pages.complete.GetImported(), "data\\building\\wall\\imported\\brick.png");
        EXPECT_EQ(folder->Read("data/building/wall/imported/brick.png"), folder->Read("photos/brick.png"));
        if (c.lock)
            EXPECT_EQ(folder->Read("data/building/wall/imported/old.png"), std::string(old.begin(), old.end()));
    }
}

TEST_F(MaterialImportTest, FilesThatAreNoPicturesAreRefusedAndAThinPictureIsShown)
{
    folder->Write("photos/notes.png", "this is no picture");
    folder->WriteBytes("photos/empty.png", EmptyPng());
    std::vector<uint8_t> wide;
    ASSERT_FALSE(GfxFailed(ImageCodec::Encode(Image32(60000, 1, 0xFF3366AAu), ImageFileFormat::Png, wide)));
    folder->WriteBytes("photos/wide.png", wide);
    std::vector<uint8_t> thin;
    ASSERT_FALSE(GfxFailed(ImageCodec::Encode(Image32(16000, 1, 0xFF3366AAu), ImageFileFormat::Png, thin)));
    folder->WriteBytes("photos/thin.png", thin);

    Wizard wizard;
    ToCompletion(wizard, kRegion,
                 {folder->Path("photos/notes.png"), folder->Path("photos/empty.png"), folder->Path("photos/wide.png"),
                  folder->Path("photos/thin.png")});
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{Message(3529, "photos/notes.png"), Message(3529, "photos/empty.png"),
                                        Message(3529, "photos/wide.png")}));
    // The thin picture is shown, fitted, at least a pixel on each side.
    const QImage& shown = wizard.pages.file.GetPicture()->GetBitmap();
    EXPECT_GE(shown.width(), 1);
    EXPECT_GE(shown.height(), 1);
    EXPECT_LE(shown.width(), wizard.pages.file.GetPicture()->width());
    EXPECT_EQ(wizard.pages.file.GetFilePath(), folder->Path("photos/thin.png"));

    // A click on the picture that picks no picture keeps the choice and what is shown.
    messages.texts.clear();
    wizard.frame.OnBack();
    answers = {folder->Path("photos/notes.png")};
    wizard.frame.OnNext();
    EXPECT_TRUE(messages.texts.empty()) << "a chosen file is not asked for again";
    wizard.pages.file.ChooseFile();
    EXPECT_EQ(messages.texts, std::vector<std::string>{Message(3529, "photos/notes.png")});
    EXPECT_EQ(wizard.pages.file.GetFilePath(), folder->Path("photos/thin.png"));
    EXPECT_EQ(wizard.pages.file.GetPicture()->GetImageWidth(), 16000);
    EXPECT_FALSE(wizard.pages.file.GetPicture()->GetBitmap().isNull());
    wizard.frame.OnNext();

    // The chosen file turned into no picture before Finish: 3526, nothing is copied and the wizard stays.
    messages.texts.clear();
    folder->Write("photos/thin.png", "gone bad");
    wizard.frame.OnFinish();
    EXPECT_EQ(messages.texts, std::vector<std::string>{Message(3526, "photos/thin.png")});
    EXPECT_NE(wizard.frame.result(), WizardDlg::kFinishId);
    EXPECT_EQ(wizard.frame.GetActivePageIndex(), 3);
    EXPECT_FALSE(std::filesystem::exists(folder->Path("data/region/imported/thin.png")));
}

TEST_F(MaterialImportTest, CancellingTheFileQuestionAsksWhetherToEndTheWizard)
{
    folder->WriteBytes("photos/brick.png", BrickPng(0xB0442Cu));
    // No: the file dialog again, which picks the brick.
    {
        messages.noToCancel = 1;
        Wizard wizard;
        ToCompletion(wizard, kRegion, {"", folder->Path("photos/brick.png")});
        EXPECT_EQ(messages.texts, std::vector<std::string>{Message(3512)});
        EXPECT_EQ(asked.size(), 2u);
    }
    // Yes: the wizard ends as cancelled, nothing imported.
    messages.texts.clear();
    Wizard wizard;
    answers = {""};
    wizard.frame.OnNext();
    wizard.frame.OnNext();
    EXPECT_EQ(messages.texts, std::vector<std::string>{Message(3512)});
    EXPECT_EQ(wizard.frame.result(), 0);
    EXPECT_FALSE(wizard.frame.isVisible());
    EXPECT_FALSE(std::filesystem::exists(folder->Path("data/region/imported")));
}

} // namespace
