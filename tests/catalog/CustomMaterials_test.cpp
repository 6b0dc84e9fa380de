// The custom materials of placed models: one merged list for the selection, the dialog's entries (a part's mesh
// after its first numbered, parts the model no longer has, no materials at all), the colour and texture choices, and
// OK as one undoable step over every selected model, objects deleted meanwhile skipped.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QListWidget>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/controls/ColorSwatch.h"
#include "app/controls/RadioButton.h"
#include "app/controls/TextureImage.h"
#include "app/controls/UISkin.h"
#include "app/document/Settings.h"
#include "catalog/CatalogClasses.h"
#include "catalog/CustomMaterialAction.h"
#include "catalog/CustomMaterialDlg.h"
#include "core/base/ClassTable.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "objects/plants/models/Accessory.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/document/HeadlessStart.h"
#include "tests/app/dialogs/LabelFit.h"
#include "tests/catalog/ChooserFixture.h"

namespace {

// Colours here are 0xAARRGGBB, so this is opaque red. It differs from the brown the seat's meshes
// are built with, which makes an edited first record easy to tell from an untouched one.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr const char* kOak = "data\\accessory\\texture\\oak.jpg";

// One triangle as a mesh of the colour.
Mesh* Triangle(uint32_t argb)
{
    const MeshVertex vertices[3] = {MeshVertex(Vec3(0, 0, 0), Vec3(0, 1, 0), 0, 0),
                                    MeshVertex(Vec3(10, 0, 0), Vec3(0, 1, 0), 1, 0),
                                    MeshVertex(Vec3(0, 0, 10), Vec3(0, 1, 0), 0, 1)};
    const uint16_t indices[3] = {0, 1, 2};
    // The mesh comes back as a bare pointer and every caller hands it straight to AddMesh. The
    // null is cast to const char* so that the constructor is chosen by a typed pointer rather than
    // by a bare nullptr.
    return new Mesh(vertices, indices, 0, 3, 3, Material(Color4(argb), static_cast<const char*>(nullptr), 0, 0), false);
}

// The answers of the colour dialog and the chooser: RGB(10, 20, 30) and the oak finish, or Cancel.
class AnsweringCatalog : public CatalogDialogs
{
public:
    bool PickColor(QWidget*, uint32_t& color) override
    {
        asked.push_back("color");
        if (!confirm)
            return false;
        // Only the low 24 bits are replaced and the top byte stays as it was passed in: 0xFF806040
        // becomes 0xFF0A141E, but 0 becomes 0x000A141E. An opaque result in a record therefore
        // cannot be credited to this function alone.
        color = (color & 0xFF000000u) | 0x0A141Eu;
        return true;
    }
    bool ChooseArtwork(QWidget*, int kind, const std::vector<std::string>& folders, const std::string& title,
                       uint32_t classId, std::string& item) override
    {
        // The request is noted before confirm is looked at, so cancelled requests are logged too
        // and an empty log proves that nothing was asked. Only the first folder goes into the
        // entry, so the list must not be empty. The last field is 1 when the class is Accessory,
        // otherwise 0.
        asked.push_back("artwork " + std::to_string(kind) + " " + folders.front() + " " + title + " " +
                        std::to_string(classId == static_cast<uint32_t>(ClassIds::Accessory)));
        if (!confirm)
            return false;
        item = kOak;
        return true;
    }
    bool confirm = true;
    std::vector<std::string> asked;
};

// Chairs of one model: a root with the seat (three meshes) and the back (one), on a headless device.
class CustomMaterialsTest : public DialogFixture<SceneFixture, kCatalogTests>
{
protected:
    void SetUpDialog() override
    {
        services.InstallSettingsStore(store);
        StartHeadless(log, files, device, settings, store);
        // A fatal assertion inside a called function leaves only that function, so it has to be
        // checked for here before the model is built on a half-started device. GoogleTest then
        // skips the test body but still runs TearDown, which has to cope with members that were
        // never filled.
        if (HasFatalFailure())
            return;
        skin = std::make_unique<UISkin>();
        dialogsInstall.Install(&dialogs);
        // The order of the tree fixes the record numbers the tests use: the root has no mesh,
        // records 0 to 2 are the seat's and record 3 is the back's. Chair() finds the model again
        // by the name given here.
        Model* chair = Resources::CreateModel("chair");
        auto root = std::make_unique<ModelNode>("chair", chair);
        auto* seat = new ModelNode("seat", chair);
        for (int i = 0; i < 3; ++i)
            seat->AddMesh(Triangle(0xFF806040u));
        root->AddChild(seat);
        auto* back = new ModelNode("back", chair);
        back->AddMesh(Triangle(0xFF604020u));
        root->AddChild(back);
        chair->SetRootNode(std::move(root));
    }
    void TearDown() override
    {
        // The members are released by hand because their own destructors would run only after
        // SceneFixture::TearDown. The order matters: the installed dialogs go first, the app lets
        // go of its objects before the registries are deleted, and the log outlasts the rest.
        dialogsInstall.Restore();
        skin.reset();
        RenderList::Get().Clear();
        app.ResetForTests();
        settings.reset();
        device.reset();
        Resources::Get().DeleteRegistries();
        files.reset();
        log.reset();
        SceneFixture::TearDown();
    }

    Accessory* Chair()
    {
        auto* chair = static_cast<Accessory*>(app.CreateObject(ClassIds::Accessory));
        chair->Init("chair", Vec3(), Vec3(), Vec3(), 0.0f, false, true);
        return chair;
    }
    static CustomMaterialList Materials(Object* object)
    {
        // A fresh list is filled on each call, so a result kept from before an edit can be
        // compared with the state after it.
        CustomMaterialList list;
        object->GetCustomMaterials(list);
        return list;
    }
    // The object's list with its first record changed.
    static void SetFirst(Object* object, int32_t useColor, uint32_t color, const std::string& texture)
    {
        // The whole list is read, changed and written back, so the records after the first keep
        // their values. The object needs at least one record, since front() on an empty list is
        // undefined.
        CustomMaterialList list = Materials(object);
        list.records.front().useColor = useColor;
        list.records.front().color = color;
        list.records.front().texture = texture;
        object->SetCustomMaterials(list);
    }

    // Members are destroyed in reverse order, so the store outlives the settings made over it, and
    // the dialogs below outlive the install that points to them.
    MemorySettingsStore store;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<HeadlessDevice> device;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<UISkin> skin;
    AnsweringCatalog dialogs;
    ScopedInstall<PanelDialogs> dialogsInstall;
};

} // namespace

TEST_F(CustomMaterialsTest, ARecordThatDiffersShowsAsMixedAndOkGivesBothChairsTheEditAsOneStep)
{
    Accessory* first = Chair();
    Accessory* second = Chair();
    ASSERT_EQ(Materials(first).GetCount(), 4);
    SetFirst(first, 1, kRed, "");
    // The second chair now differs from the first in mode, colour and texture at once, so each of
    // the three fields of the merged record must fall back to its mixed value: -1, 0 and an empty
    // string.
    SetFirst(second, 0, 0xFF806040u, kOak);
    const CustomMaterialList firstBefore = Materials(first);
    const CustomMaterialList secondBefore = Materials(second);

    CustomMaterialList merged;
    CollectCustomMaterials({first, second}, merged);
    ASSERT_EQ(merged.GetCount(), 4);
    EXPECT_EQ(merged.records[0].useColor, -1);
    EXPECT_EQ(merged.records[0].color, 0u);
    EXPECT_EQ(merged.records[0].texture, "");
    EXPECT_EQ(merged.records[1], firstBefore.records[1]);
    {
        CustomMaterialDlg dialog(merged, first->GetModel());
        EXPECT_EQ(dialog.GetUseTexture(), 0) << "a mixed record shows as a solid colour";
        EXPECT_EQ(dialog.GetSwatch()->GetColor(), 0u);
    }

    // OK after the colour RGB(10, 20, 30) was picked for the seat.
    AnswerNextDialog([](QWidget* window) {
        // This has to be queued before EditCustomMaterials is called, because that call blocks in
        // the modal dialog. The colour comes from AnsweringCatalog, and accept() ends the dialog
        // so that the call can return.
        auto* dialog = static_cast<CustomMaterialDlg*>(window);
        dialog->ChooseColor();
        dialog->accept();
    });
    ASSERT_TRUE(EditCustomMaterials({first, second}, merged));
    EXPECT_EQ(merged.records[0].color, 0xFF0A141Eu);
    EXPECT_EQ(app.GetUndoName(), std::optional<std::string>("Edit Materials"));
    for (Object* chair : {static_cast<Object*>(first), static_cast<Object*>(second)}) {
        EXPECT_EQ(Materials(chair).records[0].useColor, 1);
        EXPECT_EQ(Materials(chair).records[0].color, 0xFF0A141Eu);
    }
    app.Undo();
    // One undo gives each chair its own former record, red for the first and the oak texture for
    // the second, not the merged one.
    EXPECT_EQ(Materials(first), firstBefore);
    EXPECT_EQ(Materials(second), secondBefore);
    // A chair deleted meanwhile is skipped both ways.
    app.DeleteObject(second);
    // The second pointer is not used from here on, as its object is deleted. The step itself
    // survives the deletion and still works on the first chair.
    app.Redo();
    EXPECT_EQ(Materials(first).records[0].color, 0xFF0A141Eu);
    app.Undo();
    EXPECT_EQ(Materials(first), firstBefore);
}

TEST_F(CustomMaterialsTest, CollectingStopsAtAnotherCountOrPart)
{
    // A stool of one mesh, and a table whose last mesh lies one part deeper than the chair's back.
    Model* stool = Resources::CreateModel("stool");
    auto stoolRoot = std::make_unique<ModelNode>("stool", stool);
    stoolRoot->AddMesh(Triangle(0xFF806040u));
    stool->SetRootNode(std::move(stoolRoot));
    Model* table = Resources::CreateModel("table");
    auto tableRoot = std::make_unique<ModelNode>("table", table);
    auto* top = new ModelNode("top", table);
    for (int i = 0; i < 3; ++i)
        top->AddMesh(Triangle(0xFF806040u));
    tableRoot->AddChild(top);
    // The leg has no mesh and so adds no record. It only pushes the foot one part further, which
    // keeps the count at four while record 3 names another part than the chair's back.
    auto* leg = new ModelNode("leg", table);
    auto* foot = new ModelNode("foot", table);
    foot->AddMesh(Triangle(0xFF604020u));
    leg->AddChild(foot);
    tableRoot->AddChild(leg);
    table->SetRootNode(std::move(tableRoot));
    const auto placed = [this](const char* model) {
        auto* object = static_cast<Accessory*>(app.CreateObject(ClassIds::Accessory));
        object->Init(model, Vec3(), Vec3(), Vec3(), 0.0f, false, true);
        return object;
    };

    Accessory* chair = Chair();
    const CustomMaterialList alone = Materials(chair);
    Accessory* other = placed("stool");
    Accessory* third = Chair();
    // The third chair is made to differ so that reading it would turn record 0 into a mixed one.
    // The merged list staying equal to the first chair's shows that collecting ended at the stool,
    // with one record against four.
    SetFirst(third, 1, kRed, "");
    CustomMaterialList merged;
    CollectCustomMaterials({chair, other, third}, merged);
    EXPECT_EQ(merged, alone) << "another count stops the collecting: the third chair is not looked at";

    Accessory* desk = placed("table");
    SetFirst(desk, 1, kRed, "");
    CollectCustomMaterials({chair, desk}, merged);
    EXPECT_EQ(merged.records[0].color, 0u) << "merged up to the record of another part";
    EXPECT_EQ(merged.records[3], alone.records[3]);
    EXPECT_EQ(merged.name, alone.name);
    // Nothing to edit without a placed model first.
    EXPECT_FALSE(EditCustomMaterials({}, merged));
    // No answer is queued for either call, so both must return before a dialog opens; an open one
    // would wait with nothing to close it.
    EXPECT_FALSE(EditCustomMaterials({Make("stand")}, merged));
}

TEST_F(CustomMaterialsTest, TheEntriesNameThePartsAndTheirMeshes)
{
    Accessory* chair = Chair();
    CustomMaterialList list = Materials(chair);
    CustomMaterial gone = list.records.back();
    // No part of the chair has the number 99, so this copy of the back's record becomes a fifth
    // entry without a part name.
    gone.partNumber = 99;
    list.records.push_back(gone);
    CustomMaterialDlg dialog(list, chair->GetModel());
    ExpectLabelsFit(dialog);
    std::vector<std::string> entries;
    for (int i = 0; i < dialog.GetList()->count(); ++i)
        entries.push_back(dialog.GetList()->item(i)->text().toStdString());
    EXPECT_EQ(entries, (std::vector<std::string>{"seat", "seat (2)", "seat (3)", "back", "part not found"}));
    EXPECT_EQ(dialog.GetSelection(), 0);
    // A list whose parts left the model changes nothing of them.
    const CustomMaterialList before = Materials(chair);
    CustomMaterialList stray = before;
    // Records are matched by part number, not by position. Were position used, the red would land
    // on the seat's first mesh and the comparison below would fail.
    stray.records[0].partNumber = 99;
    stray.records[0].color = kRed;
    chair->SetCustomMaterials(stray);
    EXPECT_EQ(Materials(chair), before);
}

TEST_F(CustomMaterialsTest, WithoutMaterialsOnlyCancelWorks)
{
    CustomMaterialDlg dialog(CustomMaterialList(), nullptr);
    ASSERT_EQ(dialog.GetList()->count(), 1);
    EXPECT_EQ(dialog.GetList()->item(0)->text(), QStringLiteral("(No materials found)"));
    // The placeholder row counts as a list item but not as a record, hence one row and a selection
    // of -1.
    EXPECT_EQ(dialog.GetSelection(), -1);
    for (const int id :
         {1, CustomMaterialDlg::kSolidColorId, CustomMaterialDlg::kTextureId, CustomMaterialDlg::kTexturePathId})
        EXPECT_FALSE(dialog.Control(id)->isEnabled()) << id;
    EXPECT_FALSE(dialog.GetSwatch()->isEnabled());
    EXPECT_FALSE(dialog.GetPicture()->isEnabled());
    EXPECT_TRUE(dialog.Control(2)->isEnabled());
    // Calling the methods directly bypasses the disabled controls, so each must itself stop when
    // no record is selected.
    dialog.ChooseColor();
    dialog.ChooseTexture();
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(CustomMaterialsTest, AColourIsStoredOpaqueAndATextureSwitchesToTexture)
{
    Accessory* chair = Chair();
    CustomMaterialDlg dialog(Materials(chair), chair->GetModel());
    // Row 3 is the back, after the seat's three meshes. Moving the list's current row is enough to
    // move the dialog's selection, which the choices below act on.
    dialog.GetList()->setCurrentRow(3);
    ASSERT_EQ(dialog.GetSelection(), 3);
    dialog.ChooseTexture();
    EXPECT_EQ(dialog.GetMaterials().records[3].useColor, 0);
    EXPECT_EQ(dialog.GetMaterials().records[3].texture, kOak);
    EXPECT_EQ(dialog.GetUseTexture(), 1);
    EXPECT_EQ(static_cast<RadioButton*>(dialog.Control(CustomMaterialDlg::kTextureId))->GetCheck(), 1);
    dialog.ChooseColor();
    EXPECT_EQ(dialog.GetMaterials().records[3].useColor, 1);
    EXPECT_EQ(dialog.GetMaterials().records[3].color, 0xFF0A141Eu);
    // The record carries the opaque top byte while the swatch holds the bare 24-bit colour, so the
    // two differ by 0xFF000000.
    EXPECT_EQ(dialog.GetSwatch()->GetColor(), 0x0A141Eu);
    EXPECT_EQ(static_cast<RadioButton*>(dialog.Control(CustomMaterialDlg::kSolidColorId))->GetCheck(), 1);
    EXPECT_EQ(dialogs.asked,
              (std::vector<std::string>{"artwork 0 data\\accessory\\texture\\ Custom Materials 1", "color"}));
    // Cancel in either leaves the record as it is; the radio buttons switch its mode.
    dialogs.confirm = false;
    const CustomMaterialList before = dialog.GetMaterials();
    dialog.ChooseColor();
    dialog.ChooseTexture();
    EXPECT_EQ(dialog.GetMaterials(), before);
    // The record was in colour mode after the last confirmed choice, so this call alone accounts
    // for the change to 0.
    dialog.UseColor(false);
    EXPECT_EQ(dialog.GetMaterials().records[3].useColor, 0);
    EXPECT_EQ(dialog.GetUseTexture(), 1);
}
