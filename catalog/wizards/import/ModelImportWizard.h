#pragma once

#include <cstdint>
#include <string>

#include "catalog/wizards/WizardDlg.h"
#include "core/math/Vec3.h"

class CameraView;
class Checkbox;
class ComboBox;
class Edit;
class Groupbox;
class Model;
class StaticText;

// The Model Import Wizard: a 3DS model turned and sized while the user watches it, saved as a model of one kind of
// scene object into that kind's import folder, made the kind's default model, with the kind's add tool current so
// that the next click places it. Objects that showed a model of the same file name show the new one.
namespace ModelImportWizard {
constexpr int kCaptionId = 5017; // "Model Import Wizard"
constexpr int kHelpTopic = 793;
constexpr uint32_t kPictureId = 2188;
constexpr int kWelcomeId = 2191;
constexpr int kTypeId = 2192;
constexpr int kFileId = 2193;
constexpr int kRotationSizeId = 2194;
constexpr int kCompleteId = 2196;
constexpr int kNotA3dsStringId = 3527;    // "File %s is not a valid 3DS format."
constexpr int kReadyStringId = 2014;      // "Your new %s is ready to be imported! ..."
constexpr int kWriteErrorStringId = 1101; // "Error writing %s. Is disk full?"
// Where the file page's import puts the model's pictures.
constexpr const char* kTempFolder = "data\\temp\\";
// The name a replaced model keeps in the registry while objects still show it.
constexpr const char* kRenamedFormat = "$$$RenamedDueToImport%d";
// Typed sizes are held to this range (the largest terrain's side).
constexpr float kMinSize = 1.0f;
constexpr float kMaxSize = 5952.0f;
constexpr float kMaxAngle = 360.0f;

// The renames so far in this run (the next rename takes the count after adding one).
int& RenameCounter();
} // namespace ModelImportWizard

class ModelWelcomePage : public WizardPage
{
public:
    ModelWelcomePage();

protected:
    bool BuildControls() override;
};

// The kind of object the model is for: an entry of the eleven kinds, remembered between runs.
class ModelTypePage : public WizardPage
{
public:
    static constexpr int kComboId = 4320;
    static constexpr int kTypeCount = 11;

    ModelTypePage();

    // The columns of the kinds' table; any index outside it reads as 0 (Accessory).
    static std::string TypeName(int index);
    static const char* TypeFolder(int index);
    static int TypeClass(int index);
    static int TypeAddTool(int index);
    // Whether the kind hangs on a house wall (Door, Window, House Light).
    static bool IsWallMounted(int index);
    // The model property of the kind's default properties (what its add tool places) becomes path.
    static void SetTypeDefaultModel(int index, const std::string& path);

    int GetTypeIndex() const { return typeIndex; }
    void SetTypeIndex(int index);
    ComboBox* GetCombo() const { return combo; }
    bool OnKillActive() override;

protected:
    bool BuildControls() override;

private:
    int typeIndex = 0;
    ComboBox* combo = nullptr;
};

// The 3DS file and its preview; a click on the preview chooses another file.
class ModelFilePage : public WizardPage
{
public:
    static constexpr int kPreviewId = 4312;
    static constexpr int kPathId = 4311;
    static constexpr int kFrameId = 4313;

    ModelFilePage();
    ~ModelFilePage() override;

    // The file dialog on the current path, then the import: true with the new model shown; false when the user
    // cancelled (cancelled set, when given) or the file gave no model (3527 shown, the old model kept).
    bool ChooseFile(bool* cancelled);
    // The import of one file for the preview (no dialog): true with the new model shown, false with 3527 shown.
    bool LoadFile(const std::string& path);
    void OnSetActive() override;

    Model* GetModel() const { return model; }
    const std::string& GetFilePath() const { return filePath; }
    CameraView* GetPreview() const { return preview; }
    StaticText* GetPathText() const { return pathText; }

protected:
    bool BuildControls() override;
    bool OnControlEvent(const ControlEvent& event) override;

private:
    Model* model = nullptr;
    std::string filePath;
    CameraView* preview = nullptr;
    StaticText* pathText = nullptr;
    Groupbox* frame = nullptr;
};

// Turns and sizes the chosen model while the preview follows.
class ModelRotationSizePage : public WizardPage
{
public:
    static constexpr int kRotationXId = 4303;
    static constexpr int kRotationYId = 4304;
    static constexpr int kRotationZId = 4305;
    static constexpr int kWidthId = 4314;
    static constexpr int kHeightId = 4300;
    static constexpr int kDepthId = 4315;
    static constexpr int kScaleEvenlyId = 4306;
    static constexpr int kPreviewId = 4312;
    static constexpr int kPreviewFrameId = 4313;
    static constexpr int kSizeFrameId = 4288;
    static constexpr int kRotationFrameId = 4309;
    static constexpr uint32_t kBackground = 0xFF404040u;

    ModelRotationSizePage();
    ~ModelRotationSizePage() override;

    // The model's root transform from the page's texts: turned about x (the other way), y and z, then scaled to the
    // typed sizes; a wall-mounted kind's model is moved behind the wall plane (its largest z at -1).
    void ApplyTransform(Model* target);
    // A size edit losing the focus: the typed length held to 1..5952; when its text changed, the two other sizes
    // follow with "Scale evenly"; the values are saved.
    void ValidateSizeEdit(int id, const std::string& previousText);
    // A rotation edit losing the focus: the three angles held to -360..360 and the sizes fitted to the turned model.
    void OnRotationKillFocus();
    // The "Scale evenly" box's click.
    void OnScaleEvenly();

    void OnSetActive() override;
    bool OnKillActive() override;
    // Reads the edits and the box into the values, then updates the preview.
    void SaveData() override;
    // Puts the values into the edits, then updates the preview.
    void LoadData();

    Edit* GetEdit(int id) const;
    Checkbox* GetScaleEvenlyBox() const { return scaleEvenlyBox; }
    CameraView* GetPreview() const { return preview; }
    Model* GetModel() const { return model; }
    const Vec3& GetModelSize() const { return modelSize; }
    bool IsScaleEvenly() const { return scaleEvenly; }
    // The typed sizes and angles as read (sizes held to 1..5952, angles to -360..360).
    Vec3 GetSizes() const;
    Vec3 GetAngles() const;

    std::string rotationX, rotationY, rotationZ;
    std::string width, height, depth;

protected:
    bool BuildControls() override;
    bool OnControlEvent(const ControlEvent& event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string& TextOf(int id);
    void PutTexts();
    void UpdatePreview();
    int TypeIndex() const;

    Vec3 modelSize{1.0f, 1.0f, 1.0f};
    bool scaleEvenly = true;
    Model* model = nullptr;
    CameraView* preview = nullptr;
    Checkbox* scaleEvenlyBox = nullptr;
    Edit* edits[6] = {};
};

class ModelCompletePage : public WizardPage
{
public:
    static constexpr int kSummaryId = 4318;

    ModelCompletePage();
    void OnSetActive() override;
    // Writes the model into the kind's import folder, switches the objects that showed the old file, makes it the
    // kind's default and its add tool current; false (the wizard stays) when the file gives no model or the save
    // fails.
    bool OnWizardFinish() override;

    StaticText* GetSummary() const { return summary; }
    // The path of the last written model (empty before).
    const std::string& GetWrittenPath() const { return writtenPath; }

protected:
    bool BuildControls() override;

private:
    StaticText* summary = nullptr;
    std::string writtenPath;
};

// The five pages in their order, for the command and the tests.
struct ModelImportWizardPages
{
    ModelWelcomePage welcome;
    ModelTypePage type;
    ModelFilePage file;
    ModelRotationSizePage rotationSize;
    ModelCompletePage complete;
    void AddTo(WizardDlg& frame);
};

// Frames the model's box in the view: an eye in front of it at a distance that fits the view's lens, up along y.
void FrameModelInView(CameraView* view, Model* model);
