#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QElapsedTimer>
#include <QPoint>
#include <QPointF>
#include <QSizeF>

#include "app/document/BackPicture.h"
#include "catalog/wizards/StylePages.h"
#include "catalog/wizards/WizardDlg.h"
#include "catalog/wizards/import/MeasureCtrl.h"

class Edit;
class Picture;
class ProgressDlg;
class RadioButton;
class Scene;
class StaticText;
class TextureImage;
struct BackPictureSettings;

// The Picture Import Wizard: a picture of the user's house or garden becomes the background of the perspective view
// with a camera matched to the user's measurements, a billboard of the house in the middle of the lot, or an upright
// picture of any other thing. The picture is copied into the home folder's picture import folder.
namespace PictureImportWizard {
constexpr int kCaptionId = 5016; // "Picture Import Wizard"
constexpr int kHelpTopic = 792;
constexpr uint32_t kPictureId = 2187;
constexpr int kNewLandscapeStringId = 3536;
constexpr int kSaveChangesStringId = 3502;
constexpr int kNotAPictureStringId = 3526;
constexpr int kSettingsHintStringId = 3537;
constexpr int kPoorMatchStringId = 3538;
// A camera match below this accuracy is reported to the user.
constexpr float kPoorAccuracy = 0.65f;
constexpr const char* kImportFolder = "data\\picture\\imported\\";
constexpr const char* kAccuracyLog = "Picture import accuracy: %d%%";
// What typed lengths are held to, in world units.
constexpr float kMinLength = 1.0f;
constexpr float kMaxLength = 5952.0f;

// The pages' template ids.
constexpr int kWelcomeId = 2186;
constexpr int kTypeId = 2187;
constexpr int kFileId = 2188;
constexpr int kSizeId = 2189;
constexpr int kInstructionsId = 2205;
constexpr int kCameraHeightId = 2206;
constexpr int kFirstGroundId = 2207;
constexpr int kSecondGroundId = 2208;
constexpr int kVerticalId = 2209;
constexpr int kCameraDistanceId = 2210;
constexpr int kCompleteId = 2190;

enum PictureType : int
{
    kBackground = 0,
    kHouse = 1,
    kOther = 2,
};

// A typed length (kind 1) held to kMinLength .. kMaxLength; text that is no number, or not finite, is the least.
float HeldLength(const std::string& text);
} // namespace PictureImportWizard

// The real width of a whole picture whose line from p0 to p1 (pixels of the picture area) is distance long:
// areaWidth × distance / |p1 − p0|, with a zero component of the line counted as one pixel; 0 for two equal points.
float ComputePictureSize(float areaWidth, QPoint p0, QPoint p1, float distance);

// The camera search's progress in the progress dialog: the dialog opens at the start, follows the position and
// closes at the end; between steps the pending window messages are dispatched, often enough for the dialog to
// repaint while the search runs, yet seldom enough to leave the time to the search.
class CameraSearchProgress : public BackPicture::Progress
{
public:
    // The least time between two dispatches of the pending messages.
    static constexpr int kPumpMs = 15;

    CameraSearchProgress();
    ~CameraSearchProgress() override;

    void Start(const std::string& caption, int range) override;
    void SetPosition(int position) override;
    void Finish() override;

    ProgressDlg* Dialog() const { return dialog.get(); }
    // How many times the messages were dispatched.
    int Pumps() const { return pumps; }

private:
    void Pump();

    std::unique_ptr<ProgressDlg> dialog;
    QElapsedTimer sincePump;
    int pumps = 0;
};

class PictureWelcomePage : public WizardPage
{
public:
    PictureWelcomePage();

protected:
    bool BuildControls() override;
};

// What the picture is for: the background, a house billboard or another object.
class PictureTypePage : public WizardPage
{
public:
    static constexpr int kBackgroundId = 4302;
    static constexpr int kHouseId = 4304;
    static constexpr int kOtherId = 4303;

    PictureTypePage();
    int GetPictureType() const { return pictureType; }
    // Selects the type's button (tests and the program's clicks).
    void SetPictureType(int type);
    bool KeepsLandscape() const { return keepLandscape; }
    RadioButton* GetButton(int type) const;
    // Where a type's button stands on the page.
    static QRect ButtonRect(int type);

    // A new landscape for the background or the house, when the user wants one and the old one is saved or given
    // up; a refused or failed save keeps the page.
    int OnWizardNext() override;
    void SaveData() override;

protected:
    bool BuildControls() override;

private:
    int pictureType = PictureImportWizard::kBackground;
    bool keepLandscape = true;
    RadioButton* buttons[3] = {};
};

// The picture file: asked for on the first showing until one loads or the wizard is given up; a click on the
// picture asks again.
class PictureFilePage : public WizardPage, public FilePageSteps
{
public:
    static constexpr int kNameId = 4300;
    static constexpr int kPictureCtrlId = 4301;

    PictureFilePage();
    // The picture's rectangle on the page; the measuring pages show it in the same size.
    static QRect PictureRect();
    const std::string& GetFilePath() const { return GetChosen(); }
    TextureImage* GetPicture() const { return picture; }
    // The picture's click.
    void ChooseAgain();

    void OnSetActive() override;
    int OnWizardNext() override;

protected:
    bool BuildControls() override;
    bool OnControlEvent(const ControlEvent& event) override;
    bool RunFileDialog(std::string& path) override;
    bool LoadFile(const std::string& path) override;
    void ShowFormatError(const std::string& path) override;
    bool ConfirmCancel() override;

private:
    void ShowName();

    TextureImage* picture = nullptr;
    StaticText* name = nullptr;
};

// A page that holds one typed length, committed when its field is left (or Enter or Tab is pressed in it).
class LengthPage : public WizardPage
{
public:
    LengthPage(const std::string& title, int fieldId, float initial);
    float GetLength() const { return length; }
    // Types the text into the field and leaves it, as the user does.
    void TypeLength(const std::string& text);
    Edit* GetField() const { return field; }

    bool OnKillActive() override;
    void SaveData() override;

protected:
    // The field at rect with its label before it.
    void BuildField(const QRect& rect, const char* label);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LeaveField();

    int fieldId;
    float length;
    Edit* field = nullptr;
};

// The five measuring pages: a picture with measuring points and the length between them.
class MeasurePage : public LengthPage
{
public:
    static constexpr int kMeasureCtrlId = 4298;
    static constexpr int kDistanceId = 4297;
    static constexpr float kDefaultDistance = 120.0f;

    MeasurePage(const std::string& title, MeasureCtrl::Mode mode, const char* instructions,
                const char* label = "Distance between points:");
    float GetDistance() const { return GetLength(); }
    MeasureCtrl* GetMeasure() const { return measure; }
    // The points as fractions of the picture area.
    QPointF GetRelativePoint(int i) const;
    // The picture area's size in pixels.
    QSizeF GetAreaSize() const;

    void OnSetActive() override;

protected:
    bool BuildControls() override;

private:
    MeasureCtrl::Mode mode;
    const char* instructions;
    const char* label;
    MeasureCtrl* measure = nullptr;
};

class PictureSizePage : public MeasurePage
{
public:
    PictureSizePage();
    int OnWizardNext() override;
};

class DimensionInstructionsPage : public WizardPage
{
public:
    DimensionInstructionsPage();
    int OnWizardBack() override;

protected:
    bool BuildControls() override;
};

class CameraHeightPage : public LengthPage
{
public:
    static constexpr int kHeightId = 4072;
    static constexpr float kDefaultHeight = 69.0f;

    CameraHeightPage();
    float GetCameraHeight() const { return GetLength(); }
    void OnSetActive() override;

protected:
    bool BuildControls() override;
};

class FirstGroundDimensionPage : public MeasurePage
{
public:
    FirstGroundDimensionPage();
};

class SecondGroundDimensionPage : public MeasurePage
{
public:
    SecondGroundDimensionPage();
};

class VerticalDimensionPage : public MeasurePage
{
public:
    VerticalDimensionPage();
};

class CameraDistancePage : public MeasurePage
{
public:
    CameraDistancePage();
};

// The last page: Finish copies the picture and makes the background, the billboard or the picture object.
class PictureCompletePage : public WizardPage
{
public:
    // The camera search: the marks, the four lengths, the settings it updates; answers the accuracy (0 .. 1).
    using CameraSearch = std::function<float(const BackPicture::Marks& marks, float a, float b, float c, float d,
                                             BackPictureSettings& settings)>;

    PictureCompletePage();
    int OnWizardBack() override;
    bool OnWizardFinish() override;

    // The picture's real width and height from the size page's points (fractions of an area of that size) and
    // their distance; the width at least 1.
    static std::pair<float, float> PictureSize(QSizeF area, QPointF s0, QPointF s1, float distance);
    // The search Finish runs (empty: the scene's background picture behind the progress dialog).
    CameraSearch cameraSearch;

protected:
    bool BuildControls() override;

private:
    bool FinishBackground(const std::string& name);
    bool FinishPicture(const std::string& name, bool house);
    float SearchCamera(const BackPicture::Marks& marks, float a, float b, float c, float d,
                       BackPictureSettings& settings);
};

// The eleven pages in their order, for the command and the tests.
struct PictureImportWizardPages
{
    PictureWelcomePage welcome;
    PictureTypePage type;
    PictureFilePage file;
    PictureSizePage size;
    DimensionInstructionsPage instructions;
    CameraHeightPage cameraHeight;
    FirstGroundDimensionPage firstGround;
    SecondGroundDimensionPage secondGround;
    VerticalDimensionPage vertical;
    CameraDistancePage cameraDistance;
    PictureCompletePage complete;
    void AddTo(WizardDlg& frame);
};
