/*
 * Gathers a picture file, its kind and some measurements page by page, then turns them into a
 * perspective background or an upright picture object. The pages keep their own answers and look
 * one another up through the owning wizard by template id. The kind decides the route: a
 * background goes through the instructions and camera pages, the others through the size page, and
 * Next and Back jump over the branch not taken. The last page does the work on Finish: it copies
 * the file, starts a new document if that was agreed to, and then builds the result.
 */
#include "catalog/wizards/import/PictureImportWizard.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>

#include "app/base/App.h"
#include "app/base/PumpPendingMessages.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Edit.h"
#include "app/controls/RadioButton.h"
#include "app/controls/StaticText.h"
#include "app/controls/TextureImage.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/ImportPictureFile.h"
#include "app/dialogs/ProgressBar.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/document/BackPictureSettings.h"
#include "app/document/Scene.h"
#include "app/document/SceneQueries.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/TerrainAccess.h"
#include "app/document/properties/Prop.h"
#include "app/shell/AppWin.h"
#include "app/view/View.h"
#include "catalog/wizards/import/ImportCommands.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/text/PathUtils.h"
#include "core/text/Units.h"
#include "objects/plants/models/Picture.h"

namespace {

using namespace PictureImportWizard;

constexpr uint32_t kYesNoQuestion = 0x24;
constexpr uint32_t kInformation = 0x40;
constexpr uint32_t kStop = 0x10;
constexpr float kDegreesPerRadian = 57.2957763671875f;

StaticText* Paragraph(QWidget* page, const QRect& rect, const char* text)
{
    auto* label = new StaticText(true, page);
    label->Create(page, rect, 0, QString::fromUtf8(text));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Gives null when the page stands outside a wizard or when the page found under that id is not a
// T, so callers check the answer before using it.
template <class T>
T* PageOf(const WizardPage* page, int dialogId)
{
    WizardDlg* frame = page->GetOwner();
    return frame ? dynamic_cast<T*>(frame->FindPage(dialogId)) : nullptr;
}

// Without a type page the answer is the background, which is also the type page's own starting
// choice.
int TypeOf(const WizardPage* page)
{
    const auto* type = PageOf<PictureTypePage>(page, kTypeId);
    return type ? type->GetPictureType() : kBackground;
}

// lround takes halves away from zero whatever the rounding mode: 112.5 gives 113 and -112.5 gives
// -113.
int RoundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

QString LengthText(float inches)
{
    return QString::fromStdString(FormatValue(UnitKind::Length, inches, 0));
}

} // namespace

float PictureImportWizard::HeldLength(const std::string& text)
{
    const float value = ParseValue(UnitKind::Length, text);
    // clamp would hand NaN straight back, because its comparisons are all false, so values that
    // are not finite are settled first. NaN and minus infinity become 1, plus infinity becomes
    // 5952.
    if (!std::isfinite(value))
        return value > 0.0f ? kMaxLength : kMinLength;
    return std::clamp(value, kMinLength, kMaxLength);
}

// With an area 300 wide and a line from (50, 100) to (200, 100) that is 120 long, the line covers
// 150 pixels, half of the area, and the whole picture comes out just under 240 wide.
float ComputePictureSize(float areaWidth, QPoint p0, QPoint p1, float distance)
{
    // Without this, two equal points would count as a line one pixel across and one down, and
    // would give a huge width instead of 0.
    if (p0 == p1)
        return 0.0f;
    // A level or upright line gets one pixel in its missing direction, so 150 pixels across counts
    // as 150.003. This also keeps both divisors below from being zero.
    const double dx = p1.x() - p0.x() == 0 ? 1.0 : p1.x() - p0.x();
    const double dy = p1.y() - p0.y() == 0 ? 1.0 : p1.y() - p0.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    const double major = std::max(std::fabs(dx), std::fabs(dy));
    // major cancels out, which leaves distance * areaWidth / length.
    return static_cast<float>(major / length * distance / major * areaWidth);
}

// ---- The camera search's progress

CameraSearchProgress::CameraSearchProgress() = default;

// Defined here because the header only forward-declares ProgressDlg, and unique_ptr needs the
// complete type to delete it.
CameraSearchProgress::~CameraSearchProgress() = default;

void CameraSearchProgress::Start(const std::string& caption, int range)
{
    dialog = std::make_unique<ProgressDlg>();
    dialog->Create(caption, nullptr);
    dialog->SetRange(range);
    // The timer must run before Pump, which ends by restarting it, and before SetPosition asks for
    // the elapsed time.
    sincePump.start();
    Pump();
}

// Each call moves the bar, but messages are dispatched only after kPumpMs has passed. A search
// that reports 1000 steps of 1 ms each pumps about 67 times instead of 1000.
void CameraSearchProgress::SetPosition(int position)
{
    // A position reported before Start or after Finish has no dialog to go to and is dropped.
    if (!dialog)
        return;
    dialog->SetPos(position);
    if (sincePump.elapsed() >= kPumpMs)
        Pump();
}

// Destroys the dialog but keeps the pump count. A second call does nothing, and a progress object
// that is never finished closes its dialog in its destructor.
void CameraSearchProgress::Finish()
{
    dialog.reset();
}

void CameraSearchProgress::Pump()
{
    ++pumps;
    // The bar shows its latest picture now, whatever the window system's own pace of paints.
    if (dialog && dialog->isVisible())
        dialog->Bar()->repaint();
    PumpPendingMessages();
    // Restarted after the dispatch, so the time spent in message handlers does not count towards
    // the next interval and the search gets its full 15 ms.
    sincePump.restart();
}

// ---- Welcome

PictureWelcomePage::PictureWelcomePage()
    : WizardPage("Welcome to the Picture Import Wizard", kCaptionId, PictureImportWizard::kPictureId)
{
}

bool PictureWelcomePage::BuildControls()
{
    const QRect content = ContentRect();
    Paragraph(this, QRect(content.left() + 8, content.top() + 48, content.width() - 16, 220),
              "This wizard brings a picture into your design in one of three ways:\n\n"
              "- as the background of the perspective view, seen through a camera matched to a few dimensions you "
              "mark on the picture;\n- as a picture of your house standing in the middle of your lot;\n- as an "
              "upright picture of any other thing, such as a plant or an animal.\n\nClick Next to begin.");
    return true;
}

// ---- Type

PictureTypePage::PictureTypePage() : WizardPage("Select Picture Type", kCaptionId) {}

// Rows are 60 apart from y 70, so types 0, 1 and 2 stand at 70, 130 and 190. A type outside the
// range gets the nearest row.
QRect PictureTypePage::ButtonRect(int type)
{
    return QRect(40, 70 + std::clamp(type, 0, 2) * 60, 200, 20);
}

bool PictureTypePage::BuildControls()
{
    // The index in these arrays is the PictureType value, so their order must follow the enum. The
    // control ids do not run in that order: the house is 4304 and the other object 4303.
    const int ids[3] = {kBackgroundId, kHouseId, kOtherId};
    const char* labels[3] = {"Background", "House (billboard)", "Other object"};
    const char* notes[3] = {
        "The picture stands behind the perspective view, seen through a camera matched to your measurements.",
        "A picture of your house stands in the middle of the lot with the camera in front of it.",
        "An upright picture of a plant, an animal or any other thing, turned towards you."};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new RadioButton(this);
        buttons[i]->Create(this, ButtonRect(i), ids[i], QString::fromUtf8(labels[i]), i == 0);
        Paragraph(this, QRect(ButtonRect(i).left() + 20, ButtonRect(i).bottom() + 2, 400, 34), notes[i]);
    }
    // A type set before the buttons existed was only remembered; this puts it on the buttons.
    SetPictureType(pictureType);
    return true;
}

// Null for a type out of range, and also for a valid type while the controls are not built yet.
RadioButton* PictureTypePage::GetButton(int type) const
{
    return type >= 0 && type < 3 ? buttons[type] : nullptr;
}

void PictureTypePage::SetPictureType(int type)
{
    pictureType = std::clamp(type, 0, 2);
    // BuildControls makes the three buttons together, so the first one tells whether they exist.
    // Until then only the member changes.
    if (buttons[0])
        buttons[pictureType]->SetCheck(1);
}

// Reads the choice back from the buttons. If none is checked, the earlier type stands.
void PictureTypePage::SaveData()
{
    if (!buttons[0])
        return;
    for (int i = 0; i < 3; ++i)
        if (buttons[i]->GetCheck() == 1)
            pictureType = i;
}

int PictureTypePage::OnWizardNext()
{
    SaveData();
    // Reset on each pass, so that a user who comes back and answers differently does not carry
    // over an earlier yes.
    keepLandscape = true;
    // Another object joins the landscape that is already there, so there is nothing to ask about.
    // Returning 0 goes on to the next page and -1 stays on this one.
    if (pictureType == kOther)
        return 0;
    Scene* scene = Scene::Get();
    if (!scene || scene->IsPristine())
        return 0;
    if (App::MessageBox(kNewLandscapeStringId, nullptr, kYesNoQuestion, this) != App::kIdYes)
        return 0;
    // The old landscape goes only once it is saved or given up; a cancelled or failed save keeps it and the page.
    if (!scene->QuerySaveChanges(kSaveChangesStringId))
        return -1;
    // Only the decision is recorded here. The document is replaced in OnWizardFinish, so giving up
    // the wizard after this page still leaves the landscape in place.
    keepLandscape = false;
    return 0;
}

// ---- File

PictureFilePage::PictureFilePage() : WizardPage("Select Picture File", kCaptionId) {}

QRect PictureFilePage::PictureRect()
{
    return QRect(20, 48, 300, 225);
}

bool PictureFilePage::BuildControls()
{
    picture = new TextureImage(true, true, this);
    picture->Create(this, PictureRect(), kPictureCtrlId);
    const QRect at = PictureRect();
    // QRect::right() is left plus width less one, here 319, so the text starts at x 331.
    Paragraph(this, QRect(at.right() + 12, at.top(), WizardDlg::kPageWidth - at.right() - 30, 140),
              "Choose the picture to import. Click the picture to choose another one.");
    name = new StaticText(false, this);
    name->Create(this, QRect(at.left(), at.bottom() + 10, WizardDlg::kPageWidth - 2 * at.left(), 20), kNameId,
                 QString());
    name->SetStyle(StaticText::kPathEllipsis);
    return true;
}

void PictureFilePage::ShowName()
{
    if (name)
        name->setText(QString::fromStdString(GetChosen()));
}

void PictureFilePage::OnSetActive()
{
    WizardPage::OnSetActive();
    // Runs the steps of FilePageSteps, which call back into RunFileDialog, LoadFile,
    // ShowFormatError and ConfirmCancel below. When no file was chosen the name is left as it is.
    if (!AskUntilChosen())
        return;
    ShowName();
}

// A click asks a single time; if no new picture comes of it, the name shown before stays.
void PictureFilePage::ChooseAgain()
{
    if (AskOnce())
        ShowName();
}

bool PictureFilePage::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() == ControlEvent::kCommand && event.Id() == kPictureCtrlId) {
        ChooseAgain();
        return true;
    }
    return WizardPage::OnControlEvent(event);
}

// The size page follows this one in the page order, so a background must name its target to jump
// over it. The type is read anew each time, so a change made by going back takes effect.
int PictureFilePage::OnWizardNext()
{
    return TypeOf(this) == kBackground ? kInstructionsId : kSizeId;
}

// A dialog that is accepted with an empty path counts as cancelled.
bool PictureFilePage::RunFileDialog(std::string& path)
{
    return PromptOpenImportPicture(GetChosen().c_str(), path, this) && !path.empty();
}

bool PictureFilePage::LoadFile(const std::string& path)
{
    return picture && picture->LoadImageFile(path);
}

void PictureFilePage::ShowFormatError(const std::string& path)
{
    App::MessageBox(kNotAPictureStringId, path.c_str(), kStop, this);
}

bool PictureFilePage::ConfirmCancel()
{
    // A page outside a wizard has no one to ask: its cancel stands rather than asking for a file again and again.
    return !GetOwner() || GetOwner()->ConfirmCancel();
}

// ---- Typed lengths

LengthPage::LengthPage(const std::string& pageTitle, int id, float initial)
    : WizardPage(pageTitle, kCaptionId), fieldId(id), length(initial)
{
}

// Called from BuildControls of the derived pages. The label goes 20 above the field and is 60
// wider, and the field starts with the current length, so text and value agree from the beginning.
void LengthPage::BuildField(const QRect& rect, const char* label)
{
    (new StaticText(true, this))
        ->Create(this, QRect(rect.left(), rect.top() - 20, rect.width() + 60, 18), 0, QString::fromUtf8(label));
    field = new Edit(this);
    field->Create(this, rect, fieldId, LengthText(length));
    field->installEventFilter(this);
    // The same text can be committed more than once, by this signal, by the event filter and by
    // OnKillActive. Each commit parses what the field shows at that moment.
    connect(field, &QLineEdit::editingFinished, this, [this] { LeaveField(); });
}

// The text is written back after it is held to the range, so the user sees the value that will be
// used: a length parsed as 0 shows as 1. Before the field exists, the initial length stands.
void LengthPage::LeaveField()
{
    if (!field)
        return;
    length = HeldLength(field->text().toStdString());
    field->setText(LengthText(length));
}

void LengthPage::TypeLength(const std::string& text)
{
    if (!field)
        return;
    field->setText(QString::fromStdString(text));
    LeaveField();
}

void LengthPage::SaveData()
{
    LeaveField();
}

// Commits text that is still being typed when the page is left. It never refuses to leave, because
// an unusable entry has already been turned into a valid length.
bool LengthPage::OnKillActive()
{
    SaveData();
    return true;
}

bool LengthPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field) {
        if (event->type() == QEvent::FocusOut) {
            LeaveField();
        } else if (event->type() == QEvent::KeyPress) {
            // Enter and Tab first commit the typed value, then do what they always do.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                // Moving the focus to the page may already commit through the FocusOut branch
                // above; the call after it commits even if the field did not have the focus. The
                // key is not swallowed but goes on to the base class.
                setFocus();
                LeaveField();
            }
        }
    }
    return WizardPage::eventFilter(watched, event);
}

// ---- Measuring pages

MeasurePage::MeasurePage(const std::string& pageTitle, MeasureCtrl::Mode measureMode, const char* text,
                         const char* fieldLabel)
    : LengthPage(pageTitle, kDistanceId, kDefaultDistance), mode(measureMode), instructions(text), label(fieldLabel)
{
}

bool MeasurePage::BuildControls()
{
    measure = new MeasureCtrl(mode, this);
    measure->Create(this, PictureFilePage::PictureRect(), kMeasureCtrlId);
    const QRect at = PictureFilePage::PictureRect();
    const int left = at.right() + 12;
    const int width = WizardDlg::kPageWidth - left - 16;
    // The page keeps only the pointers to this text and to the label, so they must outlive the
    // constructor call; the pages here pass string literals.
    Paragraph(this, QRect(left, at.top(), width, 150), instructions);
    BuildField(QRect(left, at.top() + 180, 90, 20), label);
    return true;
}

void MeasurePage::OnSetActive()
{
    WizardPage::OnSetActive();
    // The bitmap is fetched on each showing rather than once, since the user may have gone back
    // and chosen another file.
    if (const auto* file = PageOf<PictureFilePage>(this, kFileId); file && file->GetPicture() && measure)
        measure->ShowPicture(file->GetPicture()->GetBitmap());
    if (measure)
        measure->show();
    if (GetField())
        GetField()->setFocus();
}

QPointF MeasurePage::GetRelativePoint(int i) const
{
    return measure ? measure->GetRelativePoint(i) : QPointF();
}

QSizeF MeasurePage::GetAreaSize() const
{
    // A default QSizeF is invalid, with -1 for both sides; PictureSize raises each side to at
    // least 1 before dividing.
    if (!measure)
        return QSizeF();
    // The size of the image's rectangle, not of the whole control.
    const QRect area = measure->ImageRect();
    return QSizeF(area.width(), area.height());
}

PictureSizePage::PictureSizePage()
    : MeasurePage("Set Picture Size", MeasureCtrl::kLine,
                  "Drag the two points to the ends of the largest dimension you know in the picture, then type its "
                  "length.")
{
}

// Jumps over the six camera pages that follow in the page order.
int PictureSizePage::OnWizardNext()
{
    return kCompleteId;
}

DimensionInstructionsPage::DimensionInstructionsPage() : WizardPage("Instructions for Setting Dimensions", kCaptionId)
{
}

bool DimensionInstructionsPage::BuildControls()
{
    const QRect content = ContentRect();
    Paragraph(this, QRect(content.left() + 12, content.top() + 44, content.width() - 24, 250),
              "To match the camera to your picture, the wizard needs a few dimensions you can measure on the site:\n\n"
              "- the height of the camera above the ground when the picture was taken;\n"
              "- two different distances between points on the ground, such as the base of a garage door;\n"
              "- one vertical dimension whose lower point is on the ground, such as the height of a door;\n"
              "- the distance along the ground from the camera to one point on the ground.\n\n"
              "The more exact the dimensions, the better the camera matches the picture.");
    return true;
}

// The page before this one in the order is the size page, which the background route does not
// visit, so Back names the file page.
int DimensionInstructionsPage::OnWizardBack()
{
    return kFileId;
}

CameraHeightPage::CameraHeightPage() : LengthPage("Set Camera Height", kHeightId, kDefaultHeight) {}

bool CameraHeightPage::BuildControls()
{
    const QRect content = ContentRect();
    Paragraph(this, QRect(content.left() + 12, content.top() + 44, content.width() - 24, 80),
              "Type the height of the camera above the ground when the picture was taken. A picture taken standing "
              "is usually taken from about the height of the eyes.");
    BuildField(QRect(content.left() + 12, content.top() + 150, 90, 20), "Camera height:");
    return true;
}

void CameraHeightPage::OnSetActive()
{
    WizardPage::OnSetActive();
    if (GetField())
        GetField()->setFocus();
}

FirstGroundDimensionPage::FirstGroundDimensionPage()
    : MeasurePage("Set First Ground-Level Dimension", MeasureCtrl::kLine,
                  "Drag the two points onto two points on the ground whose distance you know, for example the ends "
                  "of the base of a garage door, then type the distance.")
{
}

SecondGroundDimensionPage::SecondGroundDimensionPage()
    : MeasurePage("Set Second Ground-Level Dimension", MeasureCtrl::kLine,
                  "Drag the two points onto two other points on the ground, not the same as before, then type their "
                  "distance.")
{
}

VerticalDimensionPage::VerticalDimensionPage()
    : MeasurePage("Set Vertical Dimension", MeasureCtrl::kVertical,
                  "Drag the lower point onto the foot of something upright that stands on the ground, and the upper "
                  "point onto its top, then type its height.")
{
}

// There is one point to drag here. FinishBackground reads it as point 1 of the control, not point
// 0.
CameraDistancePage::CameraDistancePage()
    : MeasurePage("Set Camera Distance Dimension", MeasureCtrl::kPoint,
                  "Drag the point onto a point on the ground, then type its distance from the camera measured along "
                  "the ground.",
                  "Distance from camera to point:")
{
}

// ---- Completion

PictureCompletePage::PictureCompletePage()
    : WizardPage("Completing the Picture Import Wizard", kCaptionId, PictureImportWizard::kPictureId)
{
}

bool PictureCompletePage::BuildControls()
{
    const QRect content = ContentRect();
    Paragraph(this, QRect(content.left() + 8, content.top() + 48, content.width() - 16, 200),
              "Click Finish to import your picture.\n\nA background picture is shown in the perspective view; "
              "a house or another object is selected when the wizard ends, so you can move or change it at once.");
    return true;
}

// Must mirror the routes taken by Next: a background arrives from the camera distance page, the
// other kinds from the size page.
int PictureCompletePage::OnWizardBack()
{
    return TypeOf(this) == kBackground ? kCameraDistanceId : kSizeId;
}

// In an area of 300 by 225, points at (0.25, 0.5) and (0.75, 0.5) become pixels (75, 113) and
// (225, 113). With a distance of 120 the picture is just under 240 wide and, at the area's 4:3
// shape, just under 180 high.
std::pair<float, float> PictureCompletePage::PictureSize(QSizeF area, QPointF s0, QPointF s1, float distance)
{
    // Keeps the divisions below away from zero or negative sides when there is no picture area.
    const double areaWidth = std::max(area.width(), 1.0);
    const double areaHeight = std::max(area.height(), 1.0);
    const QPoint p0(RoundHalfAway(s0.x() * areaWidth), RoundHalfAway(s0.y() * areaHeight));
    const QPoint p1(RoundHalfAway(s1.x() * areaWidth), RoundHalfAway(s1.y() * areaHeight));
    float width = ComputePictureSize(static_cast<float>(areaWidth), p0, p1, distance);
    const float height = static_cast<float>(width / (areaWidth / areaHeight));
    // The negated comparison also catches NaN, which width < 1.0f would let through.
    if (!(width >= 1.0f))
        width = 1.0f;
    return {width, std::isfinite(height) ? height : 1.0f};
}

float PictureCompletePage::SearchCamera(const BackPicture::Marks& marks, float a, float b, float c, float d,
                                        BackPictureSettings& settings)
{
    if (cameraSearch)
        return cameraSearch(marks, a, b, c, d, settings);
    Scene* scene = Scene::Get();
    BackPicture* background = scene ? scene->GetBackPicture() : nullptr;
    // An accuracy of 0 leaves the settings untouched and makes the caller report a poor match.
    if (!background)
        return 0.0f;
    // The picture is read before the dialog opens, so that the dialog never waits for it.
    background->Update();
    // A local object, so the dialog is closed on return even if the search never calls Finish.
    CameraSearchProgress progress;
    return background->CalculatePictureCamera(marks, a, b, c, d, settings, &progress);
}

bool PictureCompletePage::FinishBackground(const std::string& name)
{
    const auto* height = PageOf<CameraHeightPage>(this, kCameraHeightId);
    const auto* first = PageOf<MeasurePage>(this, kFirstGroundId);
    const auto* second = PageOf<MeasurePage>(this, kSecondGroundId);
    const auto* vertical = PageOf<MeasurePage>(this, kVerticalId);
    const auto* distance = PageOf<MeasurePage>(this, kCameraDistanceId);
    Settings* settings = Settings::Get();
    // The camera needs all five pages and the settings; if one is missing, nothing has been
    // changed yet.
    if (!height || !first || !second || !vertical || !distance || !settings)
        return true;
    auto mark = [](const MeasurePage* page, int i) {
        const QPointF p = page->GetRelativePoint(i);
        return Vec2(static_cast<float>(p.x()), static_cast<float>(p.y()));
    };
    // The order is fixed by the search: two ends of the first ground line, two of the second, the
    // two vertical points, then the point at a known distance. The lengths passed to SearchCamera
    // follow the same order.
    const BackPicture::Marks marks = {mark(first, 0),    mark(first, 1),    mark(second, 0),  mark(second, 1),
                                      mark(vertical, 0), mark(vertical, 1), mark(distance, 1)};
    // Works on a copy of the current settings, so fields not set here keep their values. The copy
    // is stored twice: once with the new picture before the search, and again with what the search
    // wrote into it.
    BackPictureSettings copy = settings->GetBackPicture();
    copy.enabled = true;
    copy.picture = name;
    copy.cameraHeight = height->GetCameraHeight();
    copy.zoom = 100.0f;
    settings->SetBackPicture(copy);

    const float accuracy = SearchCamera(marks, first->GetDistance(), second->GetDistance(), vertical->GetDistance(),
                                        distance->GetDistance(), copy);
    App::Log(kAccuracyLog, RoundHalfAway(static_cast<double>(accuracy) * 100.0));
    // The limit itself passes, and NaN counts as poor. The log rounds but this test does not, so
    // 0.646 is logged as 65% and still reported. A poor match is only reported; the camera found
    // is applied all the same.
    if (!(accuracy >= kPoorAccuracy))
        App::MessageBox(kPoorMatchStringId, nullptr, kInformation, this);

    settings->SetBackPicture(copy);
    if (View* view = View::Current())
        view->SetViewMode(1);
    settings->angleSnap = false;
    settings->gridSnap = false;
    settings->SetAutoDimensions(false);
    if (AppWin* frame = AppWin::Get())
        frame->UpdateCommandUI();
    App::MessageBox(kSettingsHintStringId, nullptr, kInformation, this);
    return true;
}

bool PictureCompletePage::FinishPicture(const std::string& name, bool house)
{
    Scene* scene = Scene::Get();
    const auto* sizePage = PageOf<MeasurePage>(this, kSizeId);
    if (!scene || !sizePage)
        return true;
    // Measured before an object is looked up or made, from the points as fractions, the area they
    // refer to and the typed length.
    const auto [width, height] = PictureSize(sizePage->GetAreaSize(), sizePage->GetRelativePoint(0),
                                             sizePage->GetRelativePoint(1), sizePage->GetDistance());

    Picture* billboard = nullptr;
    float elevation = 0.0f;
    if (house) {
        // The house keeps one billboard: the widest picture already there is the one to reuse.
        for (Object* object : scene->GetObjects().GetUpdateObjectsOfKind(ClassIds::Picture)) {
            auto* candidate = dynamic_cast<Picture*>(object);
            // Pictures without a positive width are passed over, and of equally wide ones the
            // first found stays: with widths 120, 300 and 300 the second is reused.
            if (candidate && candidate->GetWidth() > 0.0f &&
                (!billboard || candidate->GetWidth() > billboard->GetWidth()))
                billboard = candidate;
        }
        // Init below overwrites the elevation, so the reused picture's own value is saved to be
        // passed back in. A new picture starts at 0.
        if (billboard)
            elevation = billboard->GetElevation();
    }
    if (!billboard) {
        Control* made = App::Get().CreateObject(ClassIds::Picture);
        billboard = dynamic_cast<Picture*>(made);
        // The object belongs to this method until AddObject, so one of the wrong class is deleted
        // here. Deleting null does no harm if nothing was made.
        if (!billboard) {
            delete made;
            return true;
        }
        scene->AddObject(billboard);
    }

    Vec3 extent;
    if (TerrainAccess* ground = TerrainAccess::Of(scene->GetTerrain()))
        extent = ground->GetExtent();
    else if (const Settings* settings = Settings::Get())
        extent = Vec3(settings->terrainSize, 0.0f, settings->terrainSize);
    // The middle of the lot, counted from the origin: an extent of 1200 by 800 gives x 600 and z
    // 400. The ground height depends on both, so it is looked up afterwards.
    Vec3 position(extent.x * 0.5f, 0.0f, extent.z * 0.5f);
    position.y = GroundHeightAt(position, 2);

    // Runs for a reused picture as well, replacing its image, place and size.
    billboard->Init(name, position, width, height, 0.0f, elevation, true, !house, 0.0f);
    scene->CommitChanges(true);
    scene->Select({billboard});

    if (house) {
        if (Settings* settings = Settings::Get()) {
            BackPictureSettings off = settings->GetBackPicture();
            off.enabled = false;
            settings->SetBackPicture(off);
        }
        // Read back from the object rather than taken from the values passed to Init, so the
        // camera fits the size the object really holds.
        const float w = billboard->GetWidth();
        const float h = billboard->GetHeight();
        const float e = billboard->GetElevation();
        // The camera stands back as far as the picture is large, looking at it from the height of its middle; the
        // picture stands on the ground, so both heights start there.
        const float base = position.y;
        // For a picture 480 wide and 360 high at (600, 0, 600) with no elevation, the eye is at
        // (600, 180, 120) and the target at (600, 144, 600). The eye looks down by a tenth of the
        // height, here about 4.3 degrees.
        const Vec3 eye(position.x, base + h * 0.5f + e, position.z - std::max(w, h));
        const Vec3 target(position.x, base + h * 0.4f + e, position.z);
        if (View* view = View::Current())
            view->SetViewpoint(1, eye, target);
        // The picture's tilt is taken from the pitch of the line of sight, so it has to be set
        // after eye and target are known, and the object is rebuilt afterwards.
        billboard->SetPropertyText(Picture::kPropTilt,
                                   Prop::FormatFloat(DirectionPitch(target - eye) * kDegreesPerRadian), nullptr);
        billboard->Rebuild();
        // The eye's height without the ground height under it: 180 in the example above, wherever
        // the lot lies.
        if (Settings* settings = Settings::Get())
            settings->lvViewWalkHeight = h * 0.5f + e;
    }
    return true;
}

bool PictureCompletePage::OnWizardFinish()
{
    Scene* scene = Scene::Get();
    const auto* typePage = PageOf<PictureTypePage>(this, kTypeId);
    const auto* filePage = PageOf<PictureFilePage>(this, kFileId);
    // With no scene, page or chosen file there is nothing to import, and the wizard simply ends.
    if (!scene || !typePage || !filePage || filePage->GetFilePath().empty())
        return true;
    SceneShellWaitCursor wait;
    // The copy comes first: a picture that cannot be brought in leaves the landscape as it is and the wizard open.
    const std::string name = ImportPictureFile(filePage->GetFilePath(), kImportFolder, this);
    if (name.empty())
        return false;
    // Must come before either Finish method: a new document started later would discard what they
    // build. Both fetch the settings after this point, while the scene pointer taken above stays
    // in use.
    if (!typePage->KeepsLandscape())
        scene->NewDocument();
    const int type = typePage->GetPictureType();
    if (type == kBackground)
        FinishBackground(name);
    else
        FinishPicture(name, type == kHouse);
    // Set last, so that a document just started anew also counts as changed.
    scene->SetModified(true);
    return true;
}

// The order is the route Next follows when a page names no target. The size page stands between
// the file and instructions pages, so moving a page here means checking the jumps in the Next and
// Back overrides.
void PictureImportWizardPages::AddTo(WizardDlg& frame)
{
    frame.AddPage(&welcome, kWelcomeId);
    frame.AddPage(&type, kTypeId);
    frame.AddPage(&file, kFileId);
    frame.AddPage(&size, kSizeId);
    frame.AddPage(&instructions, kInstructionsId);
    frame.AddPage(&cameraHeight, kCameraHeightId);
    frame.AddPage(&firstGround, kFirstGroundId);
    frame.AddPage(&secondGround, kSecondGroundId);
    frame.AddPage(&vertical, kVerticalId);
    frame.AddPage(&cameraDistance, kCameraDistanceId);
    frame.AddPage(&complete, kCompleteId);
}

void ImportCommands::RunPictureImportWizard()
{
    WizardDlg frame(WizardDlg::kTemplateId, AppWin::Get(), kHelpTopic);
    // The wizard is given the addresses of these pages, so they must live until RunModal returns.
    // Declared after the frame, they are destroyed before it, as Qt requires of children that live
    // on the stack.
    PictureImportWizardPages pages;
    pages.AddTo(frame);
    frame.RunModal();
}
