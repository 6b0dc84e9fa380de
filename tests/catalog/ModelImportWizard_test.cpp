// The Model Import Wizard over a scratch home folder: the remembered kind, the rotation and size edits held to their
// ranges, "Scale evenly", a door standing behind the wall plane, a chair written as a catalog model and made the
// Accessory tool's default with that tool current, another chair of that name taking a new name beside the first,
// and damaged 3DS files and picture names that try to leave the import folder. The 3DS files are written by the
// importer tests' chunk writer, their pictures by Qt.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/base/MessageBoxHost.h"
#include "app/controls/CameraView.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ComboBox.h"
#include "app/controls/Edit.h"
#include "app/controls/StaticText.h"
#include "app/controls/UISkin.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/properties/PropList.h"
#include "catalog/wizards/WizardDlg.h"
#include "catalog/wizards/import/ModelImportWizard.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/ResourceRegistry.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "core/text/Units.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"
#include "objects/plants/models/Accessory.h"
#include "testkit/Chunk3dsWriter.h"
#include "tests/app/dialogs/DialogFixture.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/catalog/ChooserFixture.h"
#include "tests/core/DataTestSupport.h"
#include "tests/objects/terrain/WithTerrain.h"

namespace {

namespace fs = std::filesystem;

class RecordingMessages : public MessageBoxHost
{
public:
    // Returns at once, so a page that asks a question goes on within the same call, with no event
    // loop and nobody to click.
    int ShowMessage(const std::string& text, uint32_t, QWidget*) override
    {
        texts.push_back(text);
        return answer;
    }
    std::vector<std::string> texts;
    // Yes to the cancel question ends the wizard, so by default a test whose file choice is empty
    // stops there. A test that wants to be asked again sets No first.
    int answer = App::kIdYes;
};

// Row is a reference, so the class id is read when a tool is made and not when the function is
// installed. The argument has to be an object with static storage.
template <int& Row>
Control* MakeTestTool(const ObjectHandle& handle)
{
    return new TestTool(handle, Row);
}

// A box-shaped model of the size (file axes: z up), one material with the picture name when given.
std::vector<uint8_t> BoxFile(const Vec3& size, const std::vector<std::string>& pictures = {})
{
    // Without pictures the file gets no material and no face group, just the bare mesh.
    File3ds file;
    File3dsObject object;
    object.name = "Seat";
    // The bits of i pick the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 is binary 101,
    // so it lies at (size.x, 0, size.z).
    for (int i = 0; i < 8; ++i)
        object.vertices.push_back(Vec3(i & 1 ? size.x : 0.0f, i & 2 ? size.y : 0.0f, i & 4 ? size.z : 0.0f));
    // Two triangles for each of the six sides, in pairs. The first pair uses corners 0 to 3, which
    // have bit 2 clear and so form the side at z = 0.
    const uint16_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                   {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& face : faces)
        object.faces.push_back({face[0], face[1], face[2]});
    // Deals the twelve faces out in turn. With two pictures the even faces go to Cloth0 and the
    // odd ones to Cloth1, so both materials appear on each side of the box. The remainder is taken
    // inside this loop, which an empty list never enters, so it cannot divide by zero.
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string name = "Cloth" + std::to_string(i);
        file.materials.push_back({name, 0x806040, true, pictures[i]});
        File3dsGroup group{name, {}};
        for (uint16_t f = 0; f < 12; ++f)
            if (f % pictures.size() == i)
                group.faces.push_back(f);
        object.groups.push_back(group);
    }
    file.objects.push_back(object);
    return Write3ds(file);
}

// The state a wizard test needs, built in SetUpDialog and released in TearDown. The members
// installed elsewhere (messages, ground, the dialog runner) are reached from outside while a test
// runs, so they must stay alive until TearDown has restored what was there before.
class ModelImportTest : public WithTerrain<DialogFixture<SceneDeviceFixture, kCatalogTests>>
{
protected:
    void SetUpDialog() override
    {
        // Read before the scratch folder is made, so that the files copied below come from the
        // home folder in force on entry. An unset home means the current folder.
        const std::string builtHome = HomeFolder().empty() ? fs::current_path().string() : HomeFolder();
        services.MakeScratchFolder(folder);
        // The default model and pictures that stand in for missing files, as the build's data folder has them.
        std::error_code error;
        // A missing source folder gives an iterator already at its end and sets error, so nothing
        // is copied and the assertion after the loop reports the home folder it looked in.
        for (const auto& entry : fs::directory_iterator(fs::path(builtHome) / "data" / "default", error))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), fs::path(folder->Path("data/default")) / entry.path().filename(),
                              fs::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << builtHome << ": " << error.message();
        // An empty source folder would pass the check above, since its loop runs without an error.
        // This one needs the default model to have arrived with content.
        ASSERT_FALSE(folder->Read("data/default/default.ism").empty()) << builtHome;
        StartServices();
        // A fatal assertion inside StartServices returns from that function alone, so the failure
        // has to be asked for here before the code below uses the scene.
        if (HasFatalFailure())
            return;
        skin = std::make_unique<UISkin>();
        messagesInstall.Install(&messages);
        groundInstall.Install(&ground);
        // The runner replaces the system's file dialog, which would wait for a user. It notes the
        // request, then answers from the queue while that has entries and from choice afterwards.
        // The lambda holds this, so TearDown must put the previous runner back before the fixture
        // goes.
        previousRunner = SetFileDialogRunner([this](const FileDialogRequest& request) {
            asked.push_back(request);
            FileDialogAnswer answer;
            // Unlike a queue entry, choice is not used up: it answers each further request in the
            // same way until a test changes it.
            std::string next = choice;
            if (!queue.empty()) {
                next = queue.front();
                queue.erase(queue.begin());
            }
            answer.accepted = !next.empty();
            answer.path = next;
            return answer;
        });
        // Finish makes an add tool current. The class table creates it by class, and these entries
        // make that a plain test tool instead of the real one.
        ClassTable::Install("AddAccessoryTool", MakeTestTool<ClassIds::AddAccessoryTool>);
        ClassTable::Install("AddDoorTool", MakeTestTool<ClassIds::AddDoorTool>);
        // The counter is reached without a wizard object and outlives one, so it is set to 0 to
        // keep a count from an earlier test out of this one.
        ModelImportWizard::RenameCounter() = 0;
        // The default lists the add tools place from, as the program's start builds them.
        Accessory::InitClass();
        scene->NewDocument();
        Settle();
    }
    // Runs even when set-up stopped at a failed assertion, which is why the scene is tested before
    // it is cleared. The interface and the scene's objects are released while the device fixture
    // still stands, and its own TearDown comes last.
    void TearDown() override
    {
        pages.reset();
        frame.reset();
        if (scene)
            scene->Clear();
        // The table outlives the fixture, so the test tools are taken out for the tests that
        // follow.
        ClassTable::Install("AddAccessoryTool", nullptr);
        ClassTable::Install("AddDoorTool", nullptr);
        SetFileDialogRunner(previousRunner);
        groundInstall.Restore();
        messagesInstall.Restore();
        skin.reset();
        SceneDeviceFixture::TearDown();
    }

    // A 3DS file in the user's folder (outside the data folder), by its absolute path.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Writing a name again replaces its bytes. The second-import test relies on this to put a
        // wider chair behind the same path.
        folder->WriteBytes("user/models/" + name, bytes);
        return folder->Path("user/models/" + name);
    }
    // The bytes of a file in the data folder, by its absolute data path.
    static std::string ReadAll(const std::string& path)
    {
        // Binary, so that two files compare byte for byte with no line ending changed on the way.
        std::ifstream in(NativePath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Returns nothing because ASSERT_TRUE can stand only in a function without a result. The
    // folder is made first, since saving an image does not create missing folders.
    void WritePicture(const std::string& name, QRgb color)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        folder->MakeFolder("user/models");
        ASSERT_TRUE(image.save(QString::fromStdString(folder->Path("user/models/" + name)), "JPG"));
    }

    // The wizard started and walked to the page (1 type, 2 file, 3 rotation and size, 4 completion) with the kind
    // and the file chosen on the way.
    void Open(int page, int kind = 0, const std::string& file = std::string())
    {
        // A second call replaces the wizard of the first: both objects are new, so nothing a page
        // held in memory carries over, while settings, scene and written files stay as they were.
        frame = std::make_unique<WizardDlg>(WizardDlg::kTemplateId, nullptr, ModelImportWizard::kHelpTopic);
        pages = std::make_unique<ModelImportWizardPages>();
        pages->AddTo(*frame);
        frame->Start();
        // Set before the walk, because the file page asks for its file as it is entered, at step
        // 2. Open(1) stops short of that and asks for nothing.
        choice = file;
        // After Start the page index is 0, so the number of steps taken is also the index reached.
        // The kind is set just before step 2, while the type page is the active one and before
        // leaving it stores the choice.
        for (int at = 1; at <= page; ++at) {
            if (at == 2)
                pages->type.GetCombo()->setCurrentIndex(kind);
            frame->OnNext();
            ASSERT_EQ(frame->GetActivePageIndex(), at);
        }
    }

    static void TypeInto(Edit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }
    static float LengthOf(const std::string& text) { return ParseValue(UnitKind::Length, text); }
    static bool Finite(const Matrix& m)
    {
        const float values[16] = {m._11, m._12, m._13, m._14, m._21, m._22, m._23, m._24,
                                  m._31, m._32, m._33, m._34, m._41, m._42, m._43, m._44};
        for (float v : values)
            if (!std::isfinite(v))
                return false;
        return true;
    }

    // Every vertex position of the model's meshes in order, moved by the root's matrix.
    static std::vector<Vec3> Positions(Model& model)
    {
        // Two models can be compared through these lists index by index as long as their meshes
        // and vertices come in the same order. Only the root's matrix is applied, not that of a
        // node below it.
        const Matrix root = model.GetRootNode()->matrix;
        std::vector<Mesh*> meshes;
        model.CollectMeshes(meshes);
        std::vector<Vec3> positions;
        for (Mesh* mesh : meshes) {
            MeshBufferLock<GfxVertexBuffer> vertices(mesh->VertexBuffer, 0);
            const auto* v = vertices.As<MeshVertex>();
            for (uint32_t i = 0; i < vertices.CountOf<MeshVertex>(); ++i)
                positions.push_back(v[i].position.TransformCoord(root));
        }
        return positions;
    }

    // A folder that is not there gives an empty set rather than an exception, and an error on the
    // way ends the walk. Taken before and after an import, the two sets show by their difference
    // what was added.
    std::set<std::string> FilesUnder(const std::string& relative) const
    {
        std::set<std::string> found;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder->Path(relative), error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_regular_file())
                found.insert(fs::relative(it->path(), folder->Path(relative)).string());
        return found;
    }

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<UISkin> skin;
    RecordingMessages messages;
    ScopedInstall<MessageBoxHost> messagesInstall;
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    FileDialogRunner previousRunner;
    // One entry for each time a file was asked for, so its size tells whether a page asked again.
    std::vector<FileDialogRequest> asked;
    std::string choice;
    // Answers given before choice, first to last (empty: the dialog cancelled).
    std::vector<std::string> queue;
    std::unique_ptr<WizardDlg> frame;
    std::unique_ptr<ModelImportWizardPages> pages;
};

// Indexes 0 to 10 are kinds. A stored value outside that range, below or above, must open the page
// on 0, and leaving the page must store the kind chosen in its combo box.
TEST_F(ModelImportTest, TheTypePageOpensOnTheRememberedKindAndKeepsTheChoice)
{
    // The number put into the settings, and the kind the page should then show.
    struct Case
    {
        int stored;
        int shown;
    };
    for (const Case& c : {Case{11, 0}, Case{-1, 0}, Case{2, 2}, Case{10, 10}, Case{1000, 0}}) {
        SCOPED_TRACE(c.stored);
        // Written anew for each case, because the end of the case before left 7 in the settings.
        settings->SetModelWizardType(c.stored);
        Open(1);
        EXPECT_EQ(pages->type.GetTypeIndex(), c.shown);
        EXPECT_EQ(pages->type.GetCombo()->currentIndex(), c.shown);
        pages->type.GetCombo()->setCurrentIndex(7);
        EXPECT_TRUE(pages->type.OnKillActive());
        EXPECT_EQ(settings->GetModelWizardType(), 7);
    }
    EXPECT_EQ(ModelTypePage::TypeName(0), "Accessory");
    // The name lookup has the same fallback as the page: 11 is one past the last kind and gives
    // the name of kind 0.
    EXPECT_EQ(ModelTypePage::TypeName(11), "Accessory");
    EXPECT_EQ(ModelTypePage::TypeName(5), "House Light");
    EXPECT_STREQ(ModelTypePage::TypeFolder(3), "data\\deck_fence\\gate\\imported\\");
    EXPECT_EQ(ModelTypePage::TypeAddTool(10), ClassIds::AddWindowTool);
}

// Runs a table of typed texts through the page's handlers. Whatever was typed, the field must
// afterwards show a value in range in the program's own notation, and the model's matrix must stay
// finite.
TEST_F(ModelImportTest, TypedAnglesAndSizesAreHeldToTheirRanges)
{
    const std::string chair = WriteFile("chair.3ds", BoxFile(Vec3(20, 18, 36)));
    Open(3, 0, chair);
    ModelRotationSizePage& page = pages->rotationSize;
    ASSERT_NE(page.GetModel(), nullptr);
    // File z is up: the chair is 20 wide, 36 high and 18 deep.
    EXPECT_NEAR(LengthOf(page.width), 20.0f, 0.06f);
    EXPECT_NEAR(LengthOf(page.height), 36.0f, 0.06f);
    EXPECT_NEAR(LengthOf(page.depth), 18.0f, 0.06f);
    // With the box checked a new width would rescale the height and depth too, and a case could no
    // longer be judged by its own field. SaveData passes the box's state on to the page.
    page.GetScaleEvenlyBox()->SetState(MarkButton::kUnchecked);
    page.SaveData();

    // The field to type into, the text, and the value expected in it afterwards, in degrees or
    // inches.
    struct Case
    {
        int id;
        const char* typed;
        float held;
    };
    // Angles are held to -360 to 360 and sizes to 1 to 5952 inches, so 400 becomes 360 and 6000
    // becomes 5952. Text that is no usable number falls to 0 for an angle and 1 for a size. That
    // includes 1e39, which a float cannot hold, and 1e30 inches, which it can: both give 1, not
    // the upper limit.
    const Case cases[] = {
        {ModelRotationSizePage::kRotationYId, "400", 360.0f}, {ModelRotationSizePage::kRotationXId, "-1000", -360.0f},
        {ModelRotationSizePage::kRotationZId, "nan", 0.0f},   {ModelRotationSizePage::kRotationZId, "1e39", 0.0f},
        {ModelRotationSizePage::kRotationYId, "45", 45.0f},   {ModelRotationSizePage::kWidthId, "0", 1.0f},
        {ModelRotationSizePage::kWidthId, "6000", 5952.0f},   {ModelRotationSizePage::kHeightId, "-5", 1.0f},
        {ModelRotationSizePage::kDepthId, "nan", 1.0f},       {ModelRotationSizePage::kDepthId, "1e39", 1.0f},
        {ModelRotationSizePage::kWidthId, "abc", 1.0f},       {ModelRotationSizePage::kHeightId, "3'", 36.0f},
        {ModelRotationSizePage::kDepthId, "1e30\"", 1.0f},
    };
    // The cases share one page and run in order, so each starts from the values the one before
    // left in the fields.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        Edit* edit = page.GetEdit(c.id);
        ASSERT_NE(edit, nullptr);
        const bool angle = c.id == ModelRotationSizePage::kRotationXId || c.id == ModelRotationSizePage::kRotationYId ||
                           c.id == ModelRotationSizePage::kRotationZId;
        // The handler for sizes wants the text from before the edit, so it has to be fetched
        // before TypeInto overwrites it.
        const std::string previous = edit->text().toStdString();
        TypeInto(edit, c.typed);
        // The three angles share a handler that takes no id, while a size is checked by the id of
        // its field.
        if (angle)
            page.OnRotationKillFocus();
        else
            page.ValidateSizeEdit(c.id, previous);
        const float shown = ParseValue(angle ? UnitKind::Angle : UnitKind::Length, edit->text().toStdString());
        // The tolerance grows with the value, to leave room for the rounding of the shown text:
        // about 0.6 at 5952, and 0.01 at 0.
        EXPECT_NEAR(shown, c.held, std::fabs(c.held) * 1e-4f + 0.01f);
        // Formatting the shown value must give the same text back, so raw input such as "nan" or
        // "3'" may not stay in the field as typed.
        EXPECT_EQ(edit->text().toStdString(), FormatValue(angle ? UnitKind::Angle : UnitKind::Length, shown, 1));
        EXPECT_TRUE(Finite(page.GetModel()->GetRootNode()->matrix));
        // Checks the three sides after angle cases as well, since a bad angle must not push a size
        // out of its range either.
        for (float side : {page.GetSizes().x, page.GetSizes().y, page.GetSizes().z}) {
            EXPECT_GE(side, 1.0f);
            EXPECT_LE(side, 5952.0f);
        }
    }
}

// Halves the width once with the box checked and once without. The sizes start at (20, 36, 18);
// checked they become (10, 18, 9), unchecked (10, 36, 18).
TEST_F(ModelImportTest, ScaleEvenlyMakesTheOtherSidesFollowTheWidth)
{
    const std::string chair = WriteFile("chair.3ds", BoxFile(Vec3(20, 18, 36)));
    for (bool evenly : {true, false}) {
        SCOPED_TRACE(evenly);
        // Opened again for the second pass, so that it starts from the size in the file and not
        // from the halved one.
        Open(3, 0, chair);
        ModelRotationSizePage& page = pages->rotationSize;
        page.GetScaleEvenlyBox()->SetState(evenly ? MarkButton::kChecked : MarkButton::kUnchecked);
        page.SaveData();
        const Vec3 before = page.GetSizes();
        Edit* width = page.GetEdit(ModelRotationSizePage::kWidthId);
        const std::string previous = width->text().toStdString();
        TypeInto(width, FormatValue(UnitKind::Length, before.x / 2.0f, 1));
        page.ValidateSizeEdit(ModelRotationSizePage::kWidthId, previous);
        const Vec3 after = page.GetSizes();
        EXPECT_NEAR(after.x, before.x / 2.0f, 0.06f);
        EXPECT_NEAR(after.y, evenly ? before.y / 2.0f : before.y, 0.06f);
        EXPECT_NEAR(after.z, evenly ? before.z / 2.0f : before.z, 0.06f);
        // The preview shows the sizes typed.
        const Vec3 shown = page.GetModel()->GetBounds().Size();
        // Closer than the checks above, because both numbers come from the page itself and not
        // through the text of a field.
        EXPECT_NEAR(shown.x, after.x, 1e-3f);
        EXPECT_NEAR(shown.y, after.y, 1e-3f);
        EXPECT_NEAR(shown.z, after.z, 1e-3f);
    }
}

// For this kind the front of the model is kept at z = -1, whatever its depth.
TEST_F(ModelImportTest, ADoorStandsBehindTheWallPlane)
{
    const std::string door = WriteFile("door.3ds", BoxFile(Vec3(36, 4, 80)));
    Open(3, 2, door);
    ModelRotationSizePage& page = pages->rotationSize;
    // The file's y extent of 4 becomes the depth, so the door reaches from z = -5 to z = -1.
    EXPECT_NEAR(page.GetModel()->GetBounds().max.z, -1.0f, 1e-4f);
    // Sized or turned, it still stands behind the wall.
    page.GetScaleEvenlyBox()->SetState(MarkButton::kUnchecked);
    page.SaveData();
    Edit* depth = page.GetEdit(ModelRotationSizePage::kDepthId);
    const std::string previous = depth->text().toStdString();
    TypeInto(depth, "10\"");
    page.ValidateSizeEdit(ModelRotationSizePage::kDepthId, previous);
    // With 10 inches of depth the back moves to -11 and the front stays. A model scaled about its
    // middle or its back would fail here.
    EXPECT_NEAR(page.GetModel()->GetBounds().max.z, -1.0f, 1e-4f);
    EXPECT_NEAR(page.GetModel()->GetBounds().Size().z, 10.0f, 1e-3f);
}

// Turns and widens the chair, notes the preview's vertices, finishes, and reads the written file
// back to compare the two vertex by vertex.
TEST_F(ModelImportTest, AChairBecomesTheAccessoryToolsModelAsPreviewed)
{
    const std::string chair = WriteFile("chair.3ds", BoxFile(Vec3(20, 18, 36)));
    Open(3, 0, chair);
    ModelRotationSizePage& page = pages->rotationSize;
    TypeInto(page.GetEdit(ModelRotationSizePage::kRotationYId), "30");
    page.OnRotationKillFocus();
    Edit* width = page.GetEdit(ModelRotationSizePage::kWidthId);
    const std::string previous = width->text().toStdString();
    TypeInto(width, "2'");
    page.ValidateSizeEdit(ModelRotationSizePage::kWidthId, previous);
    // Taken after both edits and before the wizard leaves the page, so it is what the user last
    // saw.
    const std::vector<Vec3> previewed = Positions(*page.GetModel());
    // Two empty lists would be equal, and the comparison below would then pass without having
    // compared a vertex.
    ASSERT_FALSE(previewed.empty());

    frame->OnNext();
    ASSERT_EQ(frame->GetActivePageIndex(), 4);
    const std::string summary = pages->complete.GetSummary()->text().toStdString();
    EXPECT_NE(summary.find("Your new accessory is ready to be imported!"), std::string::npos) << summary;
    EXPECT_NE(summary.find("To import your accessory, click Finish."), std::string::npos) << summary;
    EXPECT_TRUE(pages->complete.OnWizardFinish());

    const std::string written = folder->Read("data/accessory/imported/chair.ism");
    ASSERT_FALSE(written.empty());
    Model readBack("readback.ism");
    MemoryDataStream stream;
    ASSERT_TRUE(
        stream.SetData(reinterpret_cast<const uint8_t*>(written.data()), static_cast<uint32_t>(written.size())));
    ASSERT_TRUE(readBack.Read(stream));
    // Both lists pass through the root matrix of their own model, so they agree whether the file
    // keeps the turn and scale in that matrix or in the vertices.
    const std::vector<Vec3> stored = Positions(readBack);
    // Fatal, because the loop uses the same index in both lists.
    ASSERT_EQ(stored.size(), previewed.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        // Relative to the coordinate, as float rounding is: at 24 inches the allowance is 0.00025.
        EXPECT_NEAR(stored[i].x, previewed[i].x, 1e-5f * (1.0f + std::fabs(previewed[i].x)));
        EXPECT_NEAR(stored[i].y, previewed[i].y, 1e-5f * (1.0f + std::fabs(previewed[i].y)));
        EXPECT_NEAR(stored[i].z, previewed[i].z, 1e-5f * (1.0f + std::fabs(previewed[i].z)));
    }
    readBack.Unload();

    const std::string path = MakeAbsolutePath("data\\accessory\\imported\\chair.ism");
    EXPECT_EQ(Accessory::DefaultProps().GetString(Accessory::kPropModel, ""), path);
    EXPECT_EQ(scene->GetToolClassId(), ClassIds::AddAccessoryTool);
    EXPECT_TRUE(messages.texts.empty());
}

// Imports three times under one file name: a chair, a wider chair, and the wider chair again.
// Content that differs takes the next free name, and content already there is used as it is.
TEST_F(ModelImportTest, ASecondImportOfAnotherModelNeverWritesOverTheFirst)
{
    const std::string chair = WriteFile("chair.3ds", BoxFile(Vec3(20, 18, 36)));
    Open(4, 0, chair);
    ASSERT_TRUE(pages->complete.OnWizardFinish());
    const std::string path = pages->complete.GetWrittenPath();
    const std::string firstBytes = ReadAll(path);
    // Two placed chairs keep the first model in use while the later imports run.
    std::vector<Accessory*> placed;
    for (float x : {100.0f, 300.0f}) {
        auto* accessory = static_cast<Accessory*>(app.CreateObject(ClassIds::Accessory));
        // None of the values given here is the chair's width, so the 20 checked below can only
        // have come from the model file.
        accessory->Init(path, Vec3(x, 0, 200), Vec3(), Vec3(), 0.0f, false, true);
        scene->AddObject(accessory, true);
        placed.push_back(accessory);
    }
    Settle();
    // Kept as a pointer, so that the later check shows the placed chairs still use this very
    // object and not a model loaded again from the same path.
    Model* first = placed[0]->GetModel()->source;
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(placed[0]->GetSizeValue().x, 20.0f, 1e-3f);

    // The same file name again, now a wider chair: it becomes "chair (2).ism", and the placed chairs (and a
    // landscape saved with them) keep the first.
    WriteFile("chair.3ds", BoxFile(Vec3(50, 18, 36)));
    Open(4, 0, chair);
    ASSERT_TRUE(pages->complete.OnWizardFinish());
    const std::string second = MakeAbsolutePath("data\\accessory\\imported\\chair (2).ism");
    EXPECT_EQ(pages->complete.GetWrittenPath(), second);
    EXPECT_EQ(ReadAll(path), firstBytes);
    EXPECT_EQ(Accessory::DefaultProps().GetString(Accessory::kPropModel, ""), second);
    for (Accessory* accessory : placed) {
        ASSERT_NE(accessory->GetModel(), nullptr);
        // A reload or a replacement would show here as another pointer, even if the size were
        // unchanged.
        EXPECT_EQ(accessory->GetModel()->source, first);
        EXPECT_NEAR(accessory->GetSizeValue().x, 20.0f, 1e-3f);
    }

    // The wider chair once more: its copy is there already, and no third file is made.
    Open(4, 0, chair);
    // The first name holds other content, so finding the matching copy means looking past
    // "chair.ism" to "chair (2).ism".
    ASSERT_TRUE(pages->complete.OnWizardFinish());
    EXPECT_EQ(pages->complete.GetWrittenPath(), second);
    EXPECT_FALSE(std::filesystem::exists(NativePath(MakeAbsolutePath("data\\accessory\\imported\\chair (3).ism"))));
    EXPECT_TRUE(messages.texts.empty());
}

// Tries each damaged file twice, first on an empty page and then over a good model, since a failed
// load has to leave the page as it was in both cases.
TEST_F(ModelImportTest, DamagedFilesShowTheFormatMessageAndLeaveNoModel)
{
    std::vector<uint8_t> truncated = BoxFile(Vec3(20, 18, 36));
    truncated.resize(truncated.size() / 2);
    // The two headers claim about a gigabyte each, but only four bytes follow them. A reader that
    // believed the lengths would run past the end or reserve that much memory.
    Chunk3dsWriter huge;
    huge.Header(0x4D4D, 0x40000000u);
    huge.Header(0x3D3D, 0x3FFFFFF0u);
    huge.U32(0);
    // Well formed, but its eight corners lie on one point, so the model has no size that could be
    // shown or scaled.
    std::vector<uint8_t> flat = BoxFile(Vec3(0, 0, 0));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"junk.3ds", std::vector<uint8_t>{'n', 'o', 't', ' ', '3', 'd', 's'}},
        {"empty.3ds", {}},
        {"truncated.3ds", truncated},
        {"huge.3ds", huge.bytes},
        {"flat.3ds", flat},
    };
    const std::string good = WriteFile("chair.3ds", BoxFile(Vec3(20, 18, 36)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = WriteFile(c.name, c.bytes);
        Open(1);
        messages.texts.clear();
        ModelFilePage& page = pages->file;
        // The walk stopped before the file page, so its controls are made by hand. Entering it
        // through the frame would already have asked for a file.
        ASSERT_TRUE(page.CreatePage(frame.get()));
        choice = bad;
        EXPECT_FALSE(page.ChooseFile(nullptr));
        // One message per attempt: the page may neither stay silent nor report the same failure
        // twice.
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], "File " + bad + " is not a valid 3DS format.");
        EXPECT_EQ(page.GetModel(), nullptr);
        EXPECT_TRUE(page.GetFilePath().empty());
        // A good file, then the bad one again: the good one stays.
        choice = good;
        EXPECT_TRUE(page.ChooseFile(nullptr));
        choice = bad;
        EXPECT_FALSE(page.ChooseFile(nullptr));
        EXPECT_EQ(page.GetFilePath(), good);
        EXPECT_NE(page.GetModel(), nullptr);
    }
}

// The pictures lie beside the 3DS file, while their names inside it carry a path up two folders
// and an absolute one. Both kinds of separator have to be cut for the last part to be found.
TEST_F(ModelImportTest, PictureNamesLandOnlyInTheImportFolderByTheirLastPart)
{
    WritePicture("evil.jpg", 0xFF2040A0);
    WritePicture("x.jpg", 0xFF40A020);
    const std::string chair = WriteFile("chair.3ds", BoxFile(Vec3(20, 18, 36), {"..\\..\\evil.jpg", "/etc/x.jpg"}));
    // Taken after the test's own files are written, so they do not count as added.
    const std::set<std::string> before = FilesUnder("");
    Open(4, 0, chair);
    ASSERT_TRUE(pages->complete.OnWizardFinish());
    std::set<std::string> added;
    for (const std::string& file : FilesUnder(""))
        if (!before.count(file) && file.rfind("data/temp/", 0) != 0 && file.rfind("data/preview", 0) != 0)
            added.insert(file);
    std::set<std::string> imported;
    // Keeps the names directly in the import folder: a further slash after the prefix means a
    // deeper folder, and such a file is not in this set.
    for (const std::string& file : added)
        if (file.rfind("data/accessory/imported/", 0) == 0)
            if (file.find('/', std::string("data/accessory/imported/").size()) == std::string::npos)
                imported.insert(file.substr(std::string("data/accessory/imported/").size()));
    EXPECT_EQ(imported, (std::set<std::string>{"chair.ism", "chair_evil.jpg", "chair_x.jpg"}));
    // The same demand for the whole scratch folder: whatever else the import adds must lie under
    // data.
    for (const std::string& file : added)
        EXPECT_TRUE(file.rfind("data/", 0) == 0) << file;
    // The picture is copied byte for byte, not decoded and saved again.
    EXPECT_EQ(folder->Read("data/accessory/imported/chair_evil.jpg"), folder->Read("user/models/evil.jpg"));
}

// Follows the loop on entering the file page, which ends when a file loads or when the user agrees
// to give up.
TEST_F(ModelImportTest, TheFilePageAsksUntilAFileLoadsOrTheWizardIsGivenUp)
{
    const std::string chair = WriteFile("chair.3ds", BoxFile(Vec3(20, 18, 36)));
    const std::string junk = WriteFile("junk.3ds", {1, 2, 3});
    // Cancelled and kept going, a damaged file, then the chair.
    messages.answer = App::kIdNo;
    queue = {"", junk, chair};
    Open(2);
    // Three requests for three queue entries. The empty one brought the cancel question, answered
    // No, and the damaged one its format message, which makes two texts.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(pages->file.GetFilePath(), chair);
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0], "Are you sure you want to cancel the wizard?");
    EXPECT_EQ(messages.texts[1], "File " + junk + " is not a valid 3DS format.");
    EXPECT_EQ(pages->file.GetPathText()->text().toStdString(), chair);
    EXPECT_TRUE(pages->file.GetPreview()->HasViewpoint());
    // Entering the page again asks nothing; a click on the preview asks once, and a cancel keeps the chair.
    frame->OnBack();
    frame->OnNext();
    EXPECT_EQ(asked.size(), 3u);
    choice.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The events are processed as well, so that work the press may have posted is done before the
    // requests are counted.
    QCoreApplication::sendEvent(pages->file.GetPreview(), &press);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(pages->file.GetFilePath(), chair);
    EXPECT_NE(pages->file.GetModel(), nullptr);

    // Cancelled and given up: the wizard ends on the file page without a model.
    messages.answer = App::kIdYes;
    queue = {""};
    // Stops at the type page, so the step that ends the dialog is taken here and not inside Open.
    // The queue and choice are both empty-handed, and Yes to the question ends the asking.
    Open(1);
    frame->OnNext();
    EXPECT_EQ(pages->file.GetModel(), nullptr);
    EXPECT_EQ(frame->result(), QDialog::Rejected);
}

// Makes Finish fail twice for different reasons. Each time it has to return false with one message
// and leave the tool alone.
TEST_F(ModelImportTest, AFinishThatCannotWriteOrImportKeepsTheWizardAndTheScene)
{
    const std::string chair = WriteFile("chair.3ds", BoxFile(Vec3(20, 18, 36)));
    Open(4, 0, chair);
    // A file where the import folder would go.
    fs::remove_all(folder->Path("data/accessory/imported"));
    // A plain file under the folder's name keeps the folder from being created, so the write must
    // fail on any system.
    folder->Write("data/accessory/imported", "a file where the folder goes");
    messages.texts.clear();
    EXPECT_FALSE(pages->complete.OnWizardFinish());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("Error writing "), std::string::npos) << messages.texts[0];
    EXPECT_NE(messages.texts[0].find("chair.ism. Is disk full?"), std::string::npos) << messages.texts[0];
    EXPECT_EQ(Accessory::DefaultProps().GetString(Accessory::kPropModel, ""), Accessory::kDefaultModel);
    EXPECT_NE(scene->GetToolClassId(), ClassIds::AddAccessoryTool);
    // Clears the obstacle, so that the second failure can come only from the missing source file.
    fs::remove(folder->Path("data/accessory/imported"));

    // The file gone since it was chosen.
    fs::remove(chair);
    // The preview model is still loaded, yet Finish fails: it reads the chosen file again and does
    // not write from the preview.
    messages.texts.clear();
    EXPECT_FALSE(pages->complete.OnWizardFinish());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "File " + chair + " is not a valid 3DS format.");
    EXPECT_FALSE(fs::exists(folder->Path("data/accessory/imported/chair.ism")));
    EXPECT_NE(scene->GetToolClassId(), ClassIds::AddAccessoryTool);
}

} // namespace
