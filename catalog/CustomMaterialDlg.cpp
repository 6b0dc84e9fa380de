/*
 * Edits a private copy of a material list, one record at a time, against the parts of a model.
 * Control events and list clicks change the selected record or the selection, and UpdateControls
 * then redraws the swatch, picture, path and radio buttons from that record. The record is
 * therefore the single source for what is shown. The caller's list is never written; the caller
 * fetches the result after OK.
 */
#include "catalog/CustomMaterialDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

#include "app/controls/Button.h"
#include "app/controls/ColorSwatch.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/RadioButton.h"
#include "app/controls/StaticText.h"
#include "app/controls/TextureImage.h"
#include "app/controls/UIValues.h"
#include "app/dialogs/DialogButtons.h"
#include "app/dialogs/DialogUnits.h"
#include "app/document/SceneShell.h"
#include "app/shell/AppWin.h"
#include "core/base/ClassTable.h"
#include "core/text/PathUtils.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "ui/panels/ValueGroups.h"

namespace {

constexpr const char* kNoMaterials = "(No materials found)";
constexpr const char* kPartNotFound = "part not found";

} // namespace

const std::vector<std::string>& CustomMaterialDlg::MaterialTextureFolders()
{
    static const std::vector<std::string> folders = {"data\\accessory\\texture\\",
                                                     "data\\building\\roof\\",
                                                     "data\\building\\wall\\",
                                                     "data\\deck_fence\\",
                                                     "data\\deck_fence\\board\\",
                                                     "data\\retwall\\",
                                                     "data\\rock\\"};
    return folders;
}

CustomMaterialDlg::CustomMaterialDlg(const CustomMaterialList& edited, Model* partsOf, QWidget* parent)
    : SkinDialog(parent ? parent : AppWin::Get()), materials(edited)
{
    // Paired with the null assignment in the destructor; EntryText needs the model to find part
    // names.
    AssignResource(model, partsOf);
    setWindowTitle(QStringLiteral("Edit materials"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(DialogX(292), DialogY(241));

    (new StaticText(true, this))->Create(this, DialogRect(7, 6, 100, 8), 0, QStringLiteral("Materials:"));
    list = new QListWidget(this);
    list->setObjectName(QString::number(kListId));
    list->setFont(UIValues::Font());
    list->setGeometry(DialogRect(7, 16, 136, 195));
    (new RadioButton(this))
        ->Create(this, DialogRect(152, 16, 66, 10), kSolidColorId, QStringLiteral("Solid color"), true);
    swatch = new ColorSwatch(this);
    swatch->Create(this, DialogRect(152, 28, 86, 27), 0, kColorId);
    (new RadioButton(this))->Create(this, DialogRect(152, 66, 60, 10), kTextureId, QStringLiteral("Texture"));
    auto* path = new StaticText(false, this);
    path->Create(this, DialogRect(153, 79, 128, 12), kTexturePathId, QString());
    path->SetStyle(StaticText::kSunken | StaticText::kPathEllipsis);
    picture = new TextureImage(true, true, this);
    picture->Create(this, DialogRect(153, 94, 127, 117), kPictureId);
    auto* ok = new ::Button(false, this);
    ok->Create(this, DialogRect(65, 220, 50, 14), 1, QStringLiteral("OK"));
    ok->setDefault(true);
    (new ::Button(false, this))->Create(this, DialogRect(121, 220, 50, 14), 2, QStringLiteral("Cancel"));
    (new ::Button(false, this))->Create(this, DialogRect(177, 220, 50, 14), kHelpId, QStringLiteral("Help"));

    // Rows are inserted in record order, so a row number is also an index into materials.records.
    // With no records, selection becomes -1, Selected() returns null and UpdateControls leaves the
    // disabled controls as they are.
    if (!materials.IsEmpty()) {
        for (int i = 0; i < materials.GetCount(); ++i)
            list->insertItem(i, QString::fromStdString(EntryText(i)));
        selection = 0;
        useTexture = materials.records.front().useColor == 0 ? 1 : 0;
    } else {
        list->insertItem(0, QString::fromLatin1(kNoMaterials));
        selection = -1;
        // Id 1 is the OK button; Cancel and Help stay enabled.
        for (const int id : {kTexturePathId, kSolidColorId, kTextureId, 1})
            if (QWidget* control = Control(id))
                control->setEnabled(false);
        swatch->setEnabled(false);
        picture->setEnabled(false);
    }
    UpdateControls();
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Qt reports row -1 when no row is current. The second test keeps the placeholder row from
        // being taken for record 0.
        if (row < 0 || materials.IsEmpty())
            return;
        selection = row;
        UpdateControls();
    });
}

CustomMaterialDlg::~CustomMaterialDlg()
{
    AssignResource(model, static_cast<Model*>(nullptr));
}

QWidget* CustomMaterialDlg::Control(int id) const
{
    // Control ids double as object names in decimal, as set for the list in the constructor. The
    // result is null when no direct child has that name.
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// Builds the row label from the part's name, or from the model's file title when the part is
// unnamed. The mesh number is shown counting from one, and only past the first mesh: meshIndex 0
// on "Door" gives "Door", meshIndex 2 gives "Door (3)". The sum is widened so that the largest
// int32 value cannot overflow.
std::string CustomMaterialDlg::EntryText(int index) const
{
    if (index < 0 || index >= materials.GetCount() || !model)
        return kPartNotFound;
    const ModelNode* part = materials.FindPart(index, *model);
    if (!part)
        return kPartNotFound;
    std::string text = part->name.empty() ? FileTitle(model->GetName()) : part->name;
    const int32_t mesh = materials.records[static_cast<size_t>(index)].meshIndex;
    if (mesh != 0)
        text += " (" + std::to_string(static_cast<long long>(mesh) + 1) + ")";
    return text;
}

// The pointer leads into the records vector, so it must not be kept across a change in the number
// of records.
CustomMaterial* CustomMaterialDlg::Selected()
{
    if (selection < 0 || selection >= materials.GetCount())
        return nullptr;
    return &materials.records[static_cast<size_t>(selection)];
}

void CustomMaterialDlg::UpdateControls()
{
    const CustomMaterial* record = Selected();
    if (!record)
        return;
    // A useColor of 0 means the texture applies; any other value means the solid colour.
    const bool textured = record->useColor == 0;
    if (auto* path = dynamic_cast<StaticText*>(Control(kTexturePathId))) {
        path->setEnabled(textured);
        path->setText(QString::fromStdString(record->texture));
    }
    swatch->setEnabled(!textured);
    // The swatch gets the colour without its top byte: 0xFF3366CC is passed as 0x3366CC.
    swatch->SetColor(textured ? 0u : record->color & 0xFFFFFFu);
    picture->setEnabled(textured);
    picture->LoadImageFile(textured ? record->texture : std::string());
    useTexture = textured ? 1 : 0;
    {
        // setCurrentRow would otherwise emit currentRowChanged, whose handler calls back into this
        // method.
        const QSignalBlocker quiet(list);
        list->setCurrentRow(selection);
    }
    if (auto* solid = dynamic_cast<RadioButton*>(Control(kSolidColorId)))
        solid->SetCheck(useTexture == 0 ? 1 : 0);
    if (auto* texture = dynamic_cast<RadioButton*>(Control(kTextureId)))
        texture->SetCheck(useTexture == 1 ? 1 : 0);
}

// Flips only the flag. The record keeps both its colour and its texture name, so switching back
// and forth loses neither.
void CustomMaterialDlg::UseColor(bool color)
{
    CustomMaterial* record = Selected();
    if (!record)
        return;
    record->useColor = color ? 1 : 0;
    UpdateControls();
}

void CustomMaterialDlg::ChooseColor()
{
    CustomMaterial* record = Selected();
    if (!record)
        return;
    // The picker works on a local copy, so a cancel leaves the record unchanged. Accepting also
    // switches the record to solid colour.
    uint32_t color = record->color;
    if (!PanelDialogs::Get().PickColor(this, color))
        return;
    record->useColor = 1;
    // The top byte is forced to 0xFF whatever the picker returned: 0x0012AB34 is stored as
    // 0xFF12AB34.
    record->color = 0xFF000000u | (color & 0xFFFFFFu);
    useTexture = 0;
    UpdateControls();
}

void CustomMaterialDlg::ChooseTexture()
{
    CustomMaterial* record = Selected();
    if (!record)
        return;
    // As with the colour, the record is touched only once a picture has been chosen, and it then
    // becomes textured.
    std::string texture = record->texture;
    if (!PanelDialogs::Get().ChooseArtwork(this, FileKindPicture, MaterialTextureFolders(), kChooserTitle,
                                           ClassIds::Accessory, texture))
        return;
    record->useColor = 0;
    record->texture = texture;
    useTexture = 1;
    UpdateControls();
}

bool CustomMaterialDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    switch (event.Id()) {
    case kSolidColorId:
        UseColor(true);
        return true;
    case kTextureId:
        UseColor(false);
        return true;
    case kColorId:
        ChooseColor();
        return true;
    case kPictureId:
        ChooseTexture();
        return true;
    case 1:
        // Without materials there is nothing to confirm.
        if (!materials.IsEmpty())
            accept();
        return true;
    default:
        // Cancel, Help and unknown ids end up here, and the return value tells whether the event
        // was handled.
        return HandleDialogButton(*this, event.Id(), kHelpTopic);
    }
}

void CustomMaterialDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 is consumed here; every other key goes on to SkinDialog.
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
