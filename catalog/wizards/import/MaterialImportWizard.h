#pragma once

#include <string>

#include "catalog/wizards/StylePages.h"
#include "catalog/wizards/WizardDlg.h"

class ComboBox;
class QMouseEvent;
class QWidget;
class StaticText;
class TextureImage;

// The Material Import Wizard: the user picks the kind of surface and a picture file, and Finish copies the picture
// into that kind's import folder under the home folder's data, where the artwork chooser lists it under "Imported"
// for the kind's classes.
namespace MaterialImportWizard {
constexpr int kCaptionId = 5018; // "Material Import Wizard"
constexpr int kHelpTopic = 794;
constexpr int kWelcomeId = 2197;
constexpr int kTypeId = 2198;
constexpr int kFileId = 2199;
constexpr int kCompleteId = 2200;
constexpr uint32_t kPictureId = 2189;
constexpr int kTypeCount = 10;
// The kind every unknown index reads as: "Region/Path/Pond/Stream Fill".
constexpr int kDefaultType = 5;

// The kind's import folder (a data name such as "data\\building\\wall\\imported\\").
const char* ImportFolder(int typeIndex);
// Copies the picture into the kind's import folder (see ImportPictureFile): the imported data name, or an empty
// string once the user has been told why there is none.
std::string Import(int typeIndex, const std::string& path, QWidget* parent);
} // namespace MaterialImportWizard

class MaterialWelcomePage : public WizardPage
{
public:
    MaterialWelcomePage();

protected:
    bool BuildControls() override;
};

// The kind of surface: ten entries in a combo box with the toolbar icon of each kind's class; the choice is
// remembered in "MatWizardType" when the page is left.
class MaterialTypePage : public WizardPage
{
public:
    static constexpr int kComboId = 4320;

    MaterialTypePage();

    // The kind's name and the class its materials are for; any index outside the table reads as the default kind.
    static std::string TypeName(int typeIndex);
    static int TypeClass(int typeIndex);

    int GetTypeIndex() const { return typeIndex; }
    ComboBox* GetCombo() const { return combo; }
    bool OnKillActive() override;
    void SaveData() override;

protected:
    bool BuildControls() override;

private:
    int typeIndex = MaterialImportWizard::kDefaultType;
    ComboBox* combo = nullptr;
};

// The picture file: asked for when the page is first shown, shown in a picture the user clicks to choose another.
class MaterialFilePage : public WizardPage, public FilePageSteps
{
public:
    static constexpr int kPlaceholderId = 4307;
    static constexpr int kFileNameId = 4311;
    static constexpr int kFormatMessageId = 3529; // "File %s is not a valid bitmap format."

    MaterialFilePage();

    void OnSetActive() override;
    // The picture's click: one file question, a valid file replacing the choice.
    void ChooseFile();
    std::string GetFilePath() const { return GetChosen(); }
    TextureImage* GetPicture() const { return picture; }
    StaticText* GetFileName() const { return fileName; }

protected:
    bool BuildControls() override;
    bool OnControlEvent(const ControlEvent& event) override;
    bool RunFileDialog(std::string& path) override;
    bool LoadFile(const std::string& path) override;
    void ShowFormatError(const std::string& path) override;
    bool ConfirmCancel() override;

private:
    void ShowFileName();

    TextureImage* picture = nullptr;
    StaticText* fileName = nullptr;
};

// The summary of the choices; Finish imports the material and keeps the wizard open when the copy fails.
class MaterialCompletePage : public WizardPage
{
public:
    static constexpr int kSummaryId = 4318;
    static constexpr int kSummaryStringId = 2013;

    MaterialCompletePage();

    void OnSetActive() override;
    bool OnWizardFinish() override;
    StaticText* GetSummary() const { return summary; }
    // The data name of the last imported copy (empty before a Finish went through).
    const std::string& GetImported() const { return imported; }

protected:
    bool BuildControls() override;

private:
    int ChosenType() const;
    std::string ChosenFile() const;

    StaticText* summary = nullptr;
    std::string imported;
};

// The four pages, added to a frame in order.
struct MaterialImportPages
{
    MaterialWelcomePage welcome;
    MaterialTypePage type;
    MaterialFilePage file;
    MaterialCompletePage complete;
    void AddTo(WizardDlg& frame);
};
