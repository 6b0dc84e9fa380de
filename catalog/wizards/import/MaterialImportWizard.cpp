/*
 * Runs a four-page wizard that copies a picture into the import folder of a chosen kind of
 * surface. The type and file pages hold the two choices, and the completion page looks them up
 * through the owning frame by page id when it is shown and again on Finish. A kind is passed
 * around as a row index into kTypes, which is also the combo box position and the number kept in
 * the settings. Finish succeeds only when the import hands back a name for the copy.
 */
#include "catalog/wizards/import/MaterialImportWizard.h"

#include "app/base/App.h"
#include "app/controls/ComboBox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/StaticText.h"
#include "app/controls/TextureImage.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/ImportPictureFile.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/shell/AppWin.h"
#include "catalog/wizards/import/ImportCommands.h"
#include "core/base/ClassTable.h"
#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"
#include "core/base/Program.h"
#include "platform/resources/StringTable.h"

namespace {

// The kinds of surface in the combo box's order: the name's string, the class the materials are for (read when
// asked: the class ids are given out as the classes install) and the folder the copies go to.
struct MaterialType
{
    int nameId;
    int* classId;
    const char* folder;
};

// The row order is a contract: a row's position is its combo box entry and the value stored in the
// settings, so moving or inserting rows changes what a stored number means, and kDefaultType (5)
// must keep pointing at the Region row. ClassIds::Building stands in two rows, roof and wall, so a
// class id alone does not identify a kind.
const MaterialType kTypes[MaterialImportWizard::kTypeCount] = {
    {2002, &ClassIds::Fence, "data\\deck_fence\\imported\\"},
    {2003, &ClassIds::Edging, "data\\retwall\\imported\\"},
    {2007, &ClassIds::Hedge, "data\\hedge\\imported\\"},
    {2005, &ClassIds::HeightMap, "data\\heightmap\\imported\\"},
    {2004, &ClassIds::Overlay, "data\\overlay\\imported\\"},
    {2006, &ClassIds::Region, "data\\region\\imported\\"},
    {2011, &ClassIds::Rock, "data\\rock\\imported\\"},
    {2001, &ClassIds::Building, "data\\building\\roof\\imported\\"},
    {2000, &ClassIds::Building, "data\\building\\wall\\imported\\"},
    {2012, &ClassIds::Terrain, "data\\terrain\\imported\\"},
};

// Keeps lookups inside the table: an index of -1 or 10 reads as row 5, so ImportFolder, TypeName
// and TypeClass need no range check of their own.
const MaterialType& TypeAt(int index)
{
    if (index < 0 || index >= MaterialImportWizard::kTypeCount)
        index = MaterialImportWizard::kDefaultType;
    return kTypes[index];
}

StaticText* Paragraph(QWidget* page, const QRect& rect, int id, const QString& text)
{
    auto* label = new StaticText(true, page);
    label->Create(page, rect, id, text);
    label->setWordWrap(true);
    return label;
}

// The welcome and completion titles are too long for one line beside the picture: the title line takes two lines
// and the content starts under it.
int TwoLineTitle(WizardPage* page)
{
    // The title starts 6 pixels down and is 58 high, so it ends at 64 and leaves 8 pixels before
    // the returned content top at 72. The returned top is the same when the page has no title
    // line.
    const QRect content = page->ContentRect();
    if (QLabel* title = page->GetTitleLine())
        title->setGeometry(content.left() + 8, content.top() + 6, content.width() - 16, 58);
    return content.top() + 72;
}

} // namespace

const char* MaterialImportWizard::ImportFolder(int typeIndex)
{
    return TypeAt(typeIndex).folder;
}

// An index outside the table does not fail here; the copy then goes to the default kind's folder.
std::string MaterialImportWizard::Import(int typeIndex, const std::string& path, QWidget* parent)
{
    return ImportPictureFile(path, ImportFolder(typeIndex), parent);
}

// ---- Welcome

MaterialWelcomePage::MaterialWelcomePage()
    : WizardPage("Welcome to the Material Import Wizard", MaterialImportWizard::kCaptionId,
                 MaterialImportWizard::kPictureId)
{
}

bool MaterialWelcomePage::BuildControls()
{
    const QRect content = ContentRect();
    const int top = TwoLineTitle(this);
    Paragraph(this, QRect(content.left() + 8, top, content.width() - 16, 200), 0,
              QStringLiteral("This wizard turns a picture of yours into a new material: a photograph of paving stones, "
                             "bricks or bark becomes a surface for your objects.\n\nChoose the kind of surface "
                             "and the picture file (JPG, TGA, BMP or PNG).\n\nClick Next to choose the kind of "
                             "surface."));
    return true;
}

// ---- Type

MaterialTypePage::MaterialTypePage() : WizardPage("Select Material Type", MaterialImportWizard::kCaptionId) {}

std::string MaterialTypePage::TypeName(int typeIndex)
{
    return LoadString(TypeAt(typeIndex).nameId);
}

int MaterialTypePage::TypeClass(int typeIndex)
{
    return *TypeAt(typeIndex).classId;
}

bool MaterialTypePage::BuildControls()
{
    const QRect content = ContentRect();
    Paragraph(this, QRect(content.left() + 8, content.top() + 48, content.width() - 16, 40), 0,
              QStringLiteral("What kind of surface is the new material for?"));
    combo = new ComboBox(this);
    // Without a combo box there is nothing to fill or select, so the page reports that it could
    // not be built.
    if (!combo->Create(this, QRect(content.left() + 8, content.top() + 92, content.width() - 16, 24), kComboId))
        return false;
    for (int i = 0; i < MaterialImportWizard::kTypeCount; ++i)
        combo->AddItem(TypeName(i), static_cast<uint32_t>(TypeClass(i)));
    const Settings* settings = Settings::Get();
    // The stored number may lie outside the table, and setCurrentIndex would then leave no entry
    // selected. A stored 12, for example, becomes 5 before it reaches the combo box.
    typeIndex = settings ? settings->GetMatWizardType() : MaterialImportWizard::kDefaultType;
    if (typeIndex < 0 || typeIndex >= MaterialImportWizard::kTypeCount)
        typeIndex = MaterialImportWizard::kDefaultType;
    combo->setCurrentIndex(typeIndex);
    return true;
}

// A combo box without a selection reports -1; the last valid index is kept in that case, so
// typeIndex stays a row of the table.
void MaterialTypePage::SaveData()
{
    if (combo && combo->currentIndex() >= 0)
        typeIndex = combo->currentIndex();
}

bool MaterialTypePage::OnKillActive()
{
    // The combo box has to be read first, otherwise the settings would receive the choice from
    // before the user's last change.
    SaveData();
    if (Settings* settings = Settings::Get())
        settings->SetMatWizardType(typeIndex);
    return true;
}

// ---- File

MaterialFilePage::MaterialFilePage() : WizardPage("Select Material File", MaterialImportWizard::kCaptionId) {}

bool MaterialFilePage::BuildControls()
{
    const QRect content = ContentRect();
    // The picture stands in the middle of the page, the chosen file's path under it.
    const int side = 180;
    picture = new TextureImage(true, true, this);
    picture->Create(this, QRect(content.center().x() - side / 2, content.top() + 44, side, side), kPlaceholderId);
    picture->setCursor(Qt::PointingHandCursor);
    fileName = new StaticText(true, this);
    fileName->Create(this, QRect(content.left() + 8, content.top() + 44 + side + 10, content.width() - 16, 18),
                     kFileNameId, QString());
    fileName->SetStyle(StaticText::kPathEllipsis);
    Paragraph(this, QRect(content.left() + 8, content.top() + 44 + side + 32, content.width() - 16, 36), 0,
              QStringLiteral("Click the picture to choose another file."));
    return true;
}

// The asking itself is inherited; the overrides below supply its dialog, its loading, its error
// message and its cancel question. When no file comes out of it, the path line is left as it was.
void MaterialFilePage::OnSetActive()
{
    WizardPage::OnSetActive();
    if (!AskUntilChosen())
        return;
    ShowFileName();
}

// Asks a single time, so a cancelled dialog leaves the shown path alone.
void MaterialFilePage::ChooseFile()
{
    if (AskOnce())
        ShowFileName();
}

void MaterialFilePage::ShowFileName()
{
    if (fileName)
        fileName->setText(QString::fromStdString(GetChosen()));
}

bool MaterialFilePage::OnControlEvent(const ControlEvent& event)
{
    // Only the picture's own command is consumed here; other events go on to the base page.
    if (event.Message() == ControlEvent::kCommand && event.Id() == kPlaceholderId) {
        ChooseFile();
        return true;
    }
    return WizardPage::OnControlEvent(event);
}

bool MaterialFilePage::RunFileDialog(std::string& path)
{
    // The name is held in a local because the dialog gets a bare pointer into it, which must stay
    // valid for the whole call. Before the first choice the name is empty and null is passed
    // instead.
    const std::string current = FileNameOfPath(GetChosen());
    return PromptOpenImportMaterial(current.empty() ? nullptr : current.c_str(), path, this);
}

// Loading into the control is both the check and the display: a file the picture control cannot
// load is refused. A page whose controls have not been built refuses any file.
bool MaterialFilePage::LoadFile(const std::string& path)
{
    return picture && picture->LoadImageFile(path);
}

void MaterialFilePage::ShowFormatError(const std::string& path)
{
    App::MessageBox(kFormatMessageId, path.c_str(), App::kMbOk | App::kMbIconStop, this);
}

bool MaterialFilePage::ConfirmCancel()
{
    // A page outside a wizard has no one to ask: its cancel stands rather than asking for a file again and again.
    WizardDlg* frame = GetOwner();
    return !frame || frame->ConfirmCancel();
}

// ---- Completion

MaterialCompletePage::MaterialCompletePage()
    : WizardPage("Completing the Material Import Wizard", MaterialImportWizard::kCaptionId,
                 MaterialImportWizard::kPictureId)
{
}

bool MaterialCompletePage::BuildControls()
{
    const QRect content = ContentRect();
    const int top = TwoLineTitle(this);
    summary = Paragraph(this, QRect(content.left() + 8, top, content.width() - 16, 130), kSummaryId, QString());
    Paragraph(this, QRect(content.left() + 8, top + 140, content.width() - 16, 80), 0,
              QStringLiteral("The wizard keeps a copy of the picture with your materials. When you change the "
                             "picture file later, import it again to bring the change into the program."));
    return true;
}

// The type page is found by id and its class is checked, so a completion page without a frame, or
// with another page under that id, falls back to the default kind.
int MaterialCompletePage::ChosenType() const
{
    if (WizardDlg* frame = GetOwner())
        if (auto* page = dynamic_cast<MaterialTypePage*>(frame->FindPage(MaterialImportWizard::kTypeId)))
            return page->GetTypeIndex();
    return MaterialImportWizard::kDefaultType;
}

// An empty result stands for "no file page" as well as "no file chosen"; OnWizardFinish treats
// both as a reason not to finish.
std::string MaterialCompletePage::ChosenFile() const
{
    if (WizardDlg* frame = GetOwner())
        if (auto* page = dynamic_cast<MaterialFilePage*>(frame->FindPage(MaterialImportWizard::kFileId)))
            return page->GetFilePath();
    return {};
}

void MaterialCompletePage::OnSetActive()
{
    WizardPage::OnSetActive();
    // The summary is rebuilt at each activation because the user can go back and pick another
    // kind. The name is lowered since it is set into the middle of a sentence from the string
    // table.
    std::string name = MaterialTypePage::TypeName(ChosenType());
    for (char& c : name)
        c = ToLowerAscii(c);
    if (summary)
        summary->setText(QString::fromStdString(Program::FormatStringResource(kSummaryStringId, name.c_str())));
}

// Both choices are read again at this moment rather than taken from the summary. The member
// imported is assigned only after a successful copy, so a failed attempt does not clear the name
// of an earlier one.
bool MaterialCompletePage::OnWizardFinish()
{
    const std::string path = ChosenFile();
    if (path.empty())
        return false;
    // Lives until the function returns, so the wait cursor also covers the early return after a
    // failed import.
    SceneShellWaitCursor wait;
    std::string copy = MaterialImportWizard::Import(ChosenType(), path, this);
    if (copy.empty())
        return false;
    imported = std::move(copy);
    return true;
}

// ---- The wizard

void MaterialImportPages::AddTo(WizardDlg& frame)
{
    // The order of these calls is the order of the pages; the ids are what the completion page
    // searches by.
    frame.AddPage(&welcome, MaterialImportWizard::kWelcomeId);
    frame.AddPage(&type, MaterialImportWizard::kTypeId);
    frame.AddPage(&file, MaterialImportWizard::kFileId);
    frame.AddPage(&complete, MaterialImportWizard::kCompleteId);
}

void ImportCommands::RunMaterialImportWizard()
{
    // The frame receives pointers to the pages, so they must outlive RunModal. They are declared
    // after the frame and are therefore destroyed before it; keep that order, because a Qt parent
    // deletes the children it still has, and these live on the stack.
    WizardDlg frame(WizardDlg::kTemplateId, AppWin::Get(), MaterialImportWizard::kHelpTopic);
    MaterialImportPages pages;
    pages.AddTo(frame);
    frame.RunModal();
}
