/*
 * Imports a 3DS file as a catalog model through five pages. The file page imports it for preview
 * and owns the first reference to the model; the rotation page shares that model, keeps angles and
 * sizes as texts and turns them into the root node's transform. Finish imports the file afresh
 * into the kind's folder, applies the same transform, bakes it, writes the .ism file, moves scene
 * objects off a replaced model and arms the add tool. Pages find each other by position (1 type, 2
 * file, 3 rotation), so the order in AddTo must match.
 */
#include "catalog/wizards/import/ModelImportWizard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QEvent>

#include "app/base/App.h"
#include "app/controls/CameraView.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ComboBox.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Edit.h"
#include "app/controls/Groupbox.h"
#include "app/controls/StaticText.h"
#include "app/dialogs/FileDialogs.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneObjectList.h"
#include "app/document/properties/PropList.h"
#include "app/shell/AppWin.h"
#include "catalog/wizards/import/ImportCommands.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/io/ByteSink.h"
#include "core/io/ResourceRegistry.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "core/text/Units.h"
#include "engine/model/Import3ds.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/preview/PreviewCache.h"
#include "engine/resources/Resources.h"
#include "objects/plants/models/Accessory.h"
#include "objects/structures/buildings/WallObject.h"
#include "objects/structures/fences/FenceGate.h"
#include "platform/fs/SafeSave.h"
#include "platform/resources/StringTable.h"

namespace {

// Radians per degree: 90 becomes about 1.5708.
constexpr float kDegree = 0.017453292f;
constexpr int kPrecision = 1;
// Beyond this many models of one name the folder is not one a user keeps by hand.
constexpr int kMostCopies = 10000;

// Whether the file holds exactly these bytes.
bool SameBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    // Comparing sizes first avoids reading a file that cannot match. A file whose size cannot be
    // read counts as different.
    if (std::filesystem::file_size(path, error) != bytes.size() || error)
        return false;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return held == bytes;
}

// The class and the tool are pointers to the id variables, so their values are read at the time of
// the call and not when the table is built. The wallMounted flag decides whether ApplyTransform
// pushes the model behind the wall's plane.
struct TypeRow
{
    int nameId;
    const char* folder;
    const int* classId;
    const int* addTool;
    bool wallMounted;
};

// A row's position is its combo box entry and the number stored in the settings, so reordering the
// rows changes the meaning of a stored choice. Row 0 doubles as the fallback for an unusable
// index.
const TypeRow kTypes[ModelTypePage::kTypeCount] = {
    {1623, "data\\accessory\\imported\\", &ClassIds::Accessory, &ClassIds::AddAccessoryTool, false},
    {1649, "data\\column\\imported\\", &ClassIds::Column, &ClassIds::AddColumnTool, false},
    {1625, "data\\building\\door\\imported\\", &ClassIds::Door, &ClassIds::AddDoorTool, true},
    {1614, "data\\deck_fence\\gate\\imported\\", &ClassIds::FenceGate, &ClassIds::AddFenceGateTool, false},
    {1629, "data\\fountain\\imported\\", &ClassIds::Fountain, &ClassIds::AddFountainTool, false},
    {1644, "data\\building\\light\\imported\\", &ClassIds::BuildingLight, &ClassIds::AddBuildingLightTool, true},
    {1610, "data\\light\\imported\\", &ClassIds::Light, &ClassIds::AddLightTool, false},
    {1611, "data\\plant\\imported\\", &ClassIds::Plant, &ClassIds::AddPlantTool, false},
    {1627, "data\\rock\\model\\imported\\", &ClassIds::Rock, &ClassIds::AddRockTool, false},
    {1628, "data\\waterfall\\imported\\", &ClassIds::Waterfall, &ClassIds::AddWaterfallTool, false},
    {1624, "data\\building\\window\\imported\\", &ClassIds::Window, &ClassIds::AddWindowTool, true},
};

// An index of -1 or 11 reads as row 0, the accessory kind, so the static lookups of ModelTypePage
// cannot leave the table.
const TypeRow& Row(int index)
{
    return kTypes[index >= 0 && index < ModelTypePage::kTypeCount ? index : 0];
}

// Gives null without a frame and also when the page at that position is of another class, so a
// changed page order shows up as a null here rather than as a wrong cast.
template <class T>
T* PageAt(WizardDlg* frame, int index)
{
    return frame ? dynamic_cast<T*>(frame->GetPage(index)) : nullptr;
}

StaticText* Paragraph(QWidget* page, const QRect& rect, const QString& text)
{
    auto* label = new StaticText(true, page);
    label->Create(page, rect, 0, text);
    label->setWordWrap(true);
    return label;
}

// Replaces every "%s" of the format by the argument.
std::string FormatEach(std::string format, const std::string& argument)
{
    // The search goes on behind the inserted text, so an argument that itself contains "%s" is
    // neither expanded again nor able to keep the loop running.
    for (size_t at = format.find("%s"); at != std::string::npos; at = format.find("%s", at + argument.size()))
        format.replace(at, 2, argument);
    return format;
}

// A typed length held to the sizes a model may take; text that is no finite length reads as the smallest.
float HeldSize(float value)
{
    // The test has to come before the clamp: comparisons with NaN are false, so std::clamp would
    // hand a NaN straight back.
    if (!std::isfinite(value))
        return ModelImportWizard::kMinSize;
    return std::clamp(value, ModelImportWizard::kMinSize, ModelImportWizard::kMaxSize);
}

// Text that gives no finite angle reads as no turn at all, whereas a size in that state reads as
// the smallest one.
float HeldAngle(float value)
{
    if (!std::isfinite(value))
        return 0.0f;
    return std::clamp(value, -ModelImportWizard::kMaxAngle, ModelImportWizard::kMaxAngle);
}

float ParseSize(const std::string& text)
{
    return HeldSize(ParseValue(UnitKind::Length, text));
}

float ParseAngle(const std::string& text)
{
    return HeldAngle(ParseValue(UnitKind::Angle, text));
}

std::string FormatSize(float value)
{
    return FormatValue(UnitKind::Length, value, kPrecision);
}

std::string FormatAngle(float value)
{
    return FormatValue(UnitKind::Angle, value, kPrecision);
}

// The extent of the model's box as it stands, each side at least 1 (an empty or broken box: 1 each).
Vec3 ExtentOf(Model& model)
{
    const Box& box = model.GetBounds();
    Vec3 size = box.IsEmpty() ? Vec3() : box.Size();
    // Callers divide by these sides, so none may be zero: a flat model of 40 by 30 by 0 gives 40,
    // 30 and 1. The comparison also turns a NaN or an infinite side into 1.
    auto atLeastOne = [](float v) { return std::isfinite(v) && v > 1.0f ? v : 1.0f; };
    return Vec3(atLeastOne(size.x), atLeastOne(size.y), atLeastOne(size.z));
}

// Only the X angle is negated. Rotations do not commute, so the order of the three calls is part
// of the result; the preview and the finished model both get their turn from here and therefore
// agree.
Matrix Rotation(const Vec3& degrees)
{
    Matrix m;
    m.RotateX(-degrees.x * kDegree);
    m.RotateY(degrees.y * kDegree);
    m.RotateZ(degrees.z * kDegree);
    return m;
}

// Drops the page's reference; a model that only the registry still holds lets go of its data at once.
void DropModel(Model*& slot)
{
    // The count is looked at after this page's reference is gone. If another page still holds the
    // model, the count stays above 1 and its data remains loaded.
    Model* old = slot;
    AssignResource(slot, static_cast<Model*>(nullptr));
    if (old && old->refCount <= 1)
        old->Unload();
}

// A fresh import of the file; null when it yields nothing drawable.
Model* ImportFile(const std::string& path, const std::string& folder)
{
    Import3ds importer;
    Model* model = importer.Import(path, folder);
    // A file can import without error and still hold no triangles; it is unloaded and reported
    // like a file that could not be read, so callers have a single failure to handle.
    if (model && model->CountTriangles() <= 0) {
        model->Unload();
        return nullptr;
    }
    return model;
}

void ShowNotA3ds(const std::string& path, QWidget* parent)
{
    App::MessageBox(ModelImportWizard::kNotA3dsStringId, path.c_str(), App::kMbOk | App::kMbIconStop, parent);
}

} // namespace

// The counter lives as long as the program, so names handed out by one run of the wizard are not
// used again by the next.
int& ModelImportWizard::RenameCounter()
{
    static int counter = 0;
    return counter;
}

// Places the camera so that the model's box fits the view, with the lens of the main scene view. A
// missing view or model, an empty box or a box with a size that is not finite leaves the camera
// where it is.
void FrameModelInView(CameraView* view, Model* model)
{
    if (!view || !model)
        return;
    const Box& box = model->GetBounds();
    if (box.IsEmpty())
        return;
    const Vec3 size = box.Size();
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z))
        return;
    SceneShell::ViewLens lens;
    SceneShell::Get().GetViewLens(lens);
    // A view that has not been laid out may still have no size; at least one pixel each way keeps
    // the framing from working with an empty rectangle.
    const ScreenRect rect(0, 0, std::max(view->width(), 1), std::max(view->height(), 1));
    Vec3 eye;
    Vec3 target;
    FrameBoxInView(box, rect, lens.fov, 1.0f, eye, target);
    view->SetLookAt(eye, target, Vec3(0.0f, 1.0f, 0.0f));
}

// ---- Welcome

ModelWelcomePage::ModelWelcomePage()
    : WizardPage("Welcome to the Model Import Wizard", ModelImportWizard::kCaptionId, ModelImportWizard::kPictureId)
{
}

bool ModelWelcomePage::BuildControls()
{
    const QRect content = ContentRect();
    Paragraph(this, QRect(content.left() + 8, content.top() + 48, content.width() - 16, 200),
              QStringLiteral("This wizard brings a 3D model in 3DS format into your catalog: choose the kind of "
                             "object it is, the file, and turn and size it while you watch it.\n\nWhen you click "
                             "Finish, the model is ready to be placed with the next click in your landscape."
                             "\n\nClick Next to begin."));
    return true;
}

// ---- Type

ModelTypePage::ModelTypePage() : WizardPage("Select Object Type", ModelImportWizard::kCaptionId) {}

std::string ModelTypePage::TypeName(int index)
{
    return StringResourceFirstLine(Row(index).nameId);
}

const char* ModelTypePage::TypeFolder(int index)
{
    return Row(index).folder;
}

int ModelTypePage::TypeClass(int index)
{
    return *Row(index).classId;
}

int ModelTypePage::TypeAddTool(int index)
{
    return *Row(index).addTool;
}

bool ModelTypePage::IsWallMounted(int index)
{
    return Row(index).wallMounted;
}

// Makes the file the default model of the kind's class. A class id of 0 means there is no class
// whose defaults could be set, so the call does nothing.
void ModelTypePage::SetTypeDefaultModel(int index, const std::string& path)
{
    const int& classVariable = *Row(index).classId;
    if (classVariable == 0)
        return;
    Object::DefaultPropsOf(classVariable).SetString(4, path);
}

// Works before the combo box exists too, but BuildControls later overwrites the choice with the
// one from the settings.
void ModelTypePage::SetTypeIndex(int index)
{
    typeIndex = index >= 0 && index < kTypeCount ? index : 0;
    if (combo)
        combo->setCurrentIndex(typeIndex);
}

bool ModelTypePage::BuildControls()
{
    const QRect content = ContentRect();
    Paragraph(this, QRect(content.left() + 16, content.top() + 48, content.width() - 32, 40),
              QStringLiteral("What kind of object is the model? It is placed with the add tool of that kind."));
    combo = new ComboBox(this);
    combo->Create(this, QRect(content.left() + 16, content.top() + 100, 260, 300), kComboId);
    for (int i = 0; i < kTypeCount; ++i)
        combo->AddItem(TypeName(i), static_cast<uint32_t>(TypeClass(i)));
    const Settings* settings = Settings::Get();
    // Goes through SetTypeIndex so that a stored number outside the table selects the first kind
    // instead of leaving the combo box empty.
    SetTypeIndex(settings ? settings->GetModelWizardType() : 0);
    return true;
}

// The combo box is read only here, so the later pages see a new choice once the type page has been
// left. No selection (-1) becomes the first kind.
bool ModelTypePage::OnKillActive()
{
    if (combo) {
        const int selected = combo->currentIndex();
        typeIndex = selected >= 0 && selected < kTypeCount ? selected : 0;
    }
    if (Settings* settings = Settings::Get())
        settings->SetModelWizardType(typeIndex);
    return true;
}

// ---- File

ModelFilePage::ModelFilePage() : WizardPage("Select Model File", ModelImportWizard::kCaptionId) {}

ModelFilePage::~ModelFilePage()
{
    // The preview has to let go first; otherwise it would still point at a model whose data
    // DropModel may unload.
    if (preview)
        preview->SetModel(nullptr);
    DropModel(model);
}

bool ModelFilePage::BuildControls()
{
    const QRect content = ContentRect();
    frame = new Groupbox(false, this);
    frame->Create(this, QRect(content.left() + 16, content.top() + 40, content.width() - 32, 236), kFrameId,
                  QStringLiteral("Preview"));
    preview = new CameraView(this);
    preview->Create(this, QRect(content.left() + 28, content.top() + 60, content.width() - 56, 176), kPreviewId);
    pathText = new StaticText(true, this);
    pathText->Create(this, QRect(content.left() + 28, content.top() + 244, content.width() - 56, 24), kPathId,
                     QString());
    Paragraph(this, QRect(content.left() + 16, content.top() + 284, content.width() - 32, 30),
              QStringLiteral("Click the picture to choose another file."));
    return true;
}

// The new file is imported before anything of the old one is touched, so a file that fails leaves
// the model, the path and the preview as they were.
bool ModelFilePage::LoadFile(const std::string& path)
{
    Model* loaded = ImportFile(path, ModelImportWizard::kTempFolder);
    if (!loaded) {
        ShowNotA3ds(path, this);
        return false;
    }
    filePath = path;
    if (preview)
        preview->SetModel(nullptr);
    // The rotation page may still hold the previous model. DropModel then leaves the data loaded,
    // and that page changes over when it is next shown.
    DropModel(model);
    AssignResource(model, loaded);
    if (pathText)
        pathText->setText(QString::fromStdString(path));
    if (preview) {
        preview->SetModel(model);
        FrameModelInView(preview, model);
        preview->update();
    }
    return true;
}

// The result false has two meanings, and the optional flag tells them apart: true for a dismissed
// dialog, false for a file that did not load.
bool ModelFilePage::ChooseFile(bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    std::string chosen;
    if (!PromptOpenModel(filePath.c_str(), chosen, this)) {
        if (cancelled)
            *cancelled = true;
        return false;
    }
    return LoadFile(chosen);
}

void ModelFilePage::OnSetActive()
{
    WizardPage::OnSetActive();
    // Coming back to the page with a model already loaded does not ask again.
    if (model)
        return;
    bool cancelled = false;
    // A file that fails to load brings the dialog back. After a cancel the wizard's own question
    // decides: confirming it ends the loop, declining it asks for a file again.
    while (!ChooseFile(&cancelled)) {
        if (cancelled && GetOwner() && GetOwner()->ConfirmCancel())
            return;
    }
}

bool ModelFilePage::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() == ControlEvent::kCommand && event.Id() == kPreviewId) {
        // No loop here: a cancelled dialog or a bad file simply leaves the present model in place.
        ChooseFile(nullptr);
        return true;
    }
    return WizardPage::OnControlEvent(event);
}

// ---- Rotation and size

ModelRotationSizePage::ModelRotationSizePage() : WizardPage("Change Rotation and Size", ModelImportWizard::kCaptionId)
{
}

ModelRotationSizePage::~ModelRotationSizePage()
{
    // Same order as in the file page: the preview releases the model before the reference is
    // dropped, since the last reference takes the data with it.
    if (preview)
        preview->SetModel(nullptr);
    DropModel(model);
}

bool ModelRotationSizePage::BuildControls()
{
    const QRect content = ContentRect();
    const int left = content.left() + 8;
    const int top = content.top() + 36;
    (new Groupbox(false, this))->Create(this, QRect(left, top, 236, 272), kPreviewFrameId, QStringLiteral("Preview"));
    preview = new CameraView(this);
    preview->Create(this, QRect(left + 10, top + 20, 216, 242), kPreviewId);
    preview->SetBackgroundColor(kBackground);

    const int right = left + 248;
    const int boxWidth = content.right() - right - 8;
    struct Field
    {
        int id;
        const char* caption;
    };
    const Field rotations[3] = {{kRotationXId, "X:"}, {kRotationYId, "Y:"}, {kRotationZId, "Z:"}};
    const Field sizes[3] = {{kWidthId, "Width:"}, {kHeightId, "Height:"}, {kDepthId, "Depth:"}};
    (new Groupbox(false, this))
        ->Create(this, QRect(right, top, boxWidth, 112), kRotationFrameId, QStringLiteral("Rotation"));
    (new Groupbox(false, this))
        ->Create(this, QRect(right, top + 120, boxWidth, 152), kSizeFrameId, QStringLiteral("Size"));
    int slot = 0;
    // Creates a caption with its edit field and stores the edit in the next slot. The calls below
    // fill slots 0 to 2 with the angles and 3 to 5 with the sizes.
    auto addField = [&](const Field& field, int y) {
        (new StaticText(true, this))->Create(this, QRect(right + 10, y, 60, 20), 0, QString::fromUtf8(field.caption));
        auto* edit = new Edit(this);
        edit->Create(this, QRect(right + 74, y, boxWidth - 90, 20), field.id, QString());
        // The filter is how the page learns that an edit lost the focus, which is when typed
        // values are checked and applied.
        edit->installEventFilter(this);
        edits[slot++] = edit;
    };
    // The rows are 28 pixels apart: angles at 20, 48 and 76 from the top, sizes at 140, 168 and
    // 196, which leaves 226 free for the check box.
    for (int i = 0; i < 3; ++i)
        addField(rotations[i], top + 20 + i * 28);
    for (int i = 0; i < 3; ++i)
        addField(sizes[i], top + 140 + i * 28);
    scaleEvenlyBox = new Checkbox(this);
    scaleEvenlyBox->Create(this, QRect(right + 10, top + 226, boxWidth - 20, 20), kScaleEvenlyId,
                           QStringLiteral("Scale evenly"));
    scaleEvenlyBox->SetState(scaleEvenly ? MarkButton::kChecked : MarkButton::kUnchecked);
    // Starting texts for a page without a model; OnSetActive replaces them as soon as it takes one
    // over.
    rotationX = rotationY = rotationZ = FormatAngle(0.0f);
    width = height = depth = FormatSize(1.0f);
    return true;
}

Edit* ModelRotationSizePage::GetEdit(int id) const
{
    for (Edit* edit : edits)
        if (edit && ControlId(edit) == id)
            return edit;
    return nullptr;
}

// Maps an edit's id to the text member behind it. Width is the default branch, so an unknown id
// would read and write the width.
std::string& ModelRotationSizePage::TextOf(int id)
{
    switch (id) {
    case kRotationXId:
        return rotationX;
    case kRotationYId:
        return rotationY;
    case kRotationZId:
        return rotationZ;
    case kHeightId:
        return height;
    case kDepthId:
        return depth;
    default:
        return width;
    }
}

int ModelRotationSizePage::TypeIndex() const
{
    const auto* type = PageAt<ModelTypePage>(GetOwner(), 1);
    return type ? type->GetTypeIndex() : 0;
}

// Works from the stored texts and not from the edits, so SaveData has to run before newly typed
// text counts. The parsing also holds each side to the allowed range.
Vec3 ModelRotationSizePage::GetSizes() const
{
    return Vec3(ParseSize(width), ParseSize(height), ParseSize(depth));
}

Vec3 ModelRotationSizePage::GetAngles() const
{
    return Vec3(ParseAngle(rotationX), ParseAngle(rotationY), ParseAngle(rotationZ));
}

// Writes turn and size from the stored texts into the root node. It serves the previewed model and
// also the fresh import on Finish, which is why it takes the target as a parameter and measures
// against modelSize, not against the target.
void ModelRotationSizePage::ApplyTransform(Model* target)
{
    if (!target || !target->GetRootNode())
        return;
    const Vec3 sizes = GetSizes();
    Matrix m = Rotation(GetAngles());
    // The factors are relative to modelSize: with a measured width of 20 and a wanted width of 40
    // the factor is 2.
    m.ScaleXYZ(sizes.x / modelSize.x, sizes.y / modelSize.y, sizes.z / modelSize.z);
    if (ModelTypePage::IsWallMounted(TypeIndex())) {
        // The model stands behind the wall's plane: its nearest point 1 inch inside, as it stands turned and sized
        // (the untransformed depth would leave a resized model poking out of the wall or floating behind it).
        target->GetRootNode()->SetTransform(m);
        const Box& turned = target->GetBounds();
        const float maxZ = turned.IsEmpty() || !std::isfinite(turned.max.z) ? 0.0f : turned.max.z;
        // With a nearest point at z 6 the shift is -7, which puts that point at -1.
        m.SetTranslationXYZ(0.0f, 0.0f, -maxZ - 1.0f);
    }
    target->GetRootNode()->SetTransform(m);
}

void ModelRotationSizePage::UpdatePreview()
{
    if (!model)
        return;
    ApplyTransform(model);
    FrameModelInView(preview, model);
    if (preview)
        preview->update();
    // The file page shows the same model object, so a transform made here changes its picture too,
    // and its camera has to be framed again.
    if (auto* file = PageAt<ModelFilePage>(GetOwner(), 2)) {
        FrameModelInView(file->GetPreview(), model);
        if (file->GetPreview())
            file->GetPreview()->update();
    }
}

// Copies the stored texts into the edits; SaveData goes the other way. Calling the wrong one first
// loses whichever side is newer.
void ModelRotationSizePage::PutTexts()
{
    for (Edit* edit : edits)
        if (edit)
            edit->setText(QString::fromStdString(TextOf(ControlId(edit))));
    if (scaleEvenlyBox)
        scaleEvenlyBox->SetState(scaleEvenly ? MarkButton::kChecked : MarkButton::kUnchecked);
}

void ModelRotationSizePage::LoadData()
{
    PutTexts();
    UpdatePreview();
}

// Takes the texts as typed, without formatting them; the limits are applied when GetSizes and
// GetAngles parse them. The preview is redrawn from the result.
void ModelRotationSizePage::SaveData()
{
    for (Edit* edit : edits)
        if (edit)
            TextOf(ControlId(edit)) = edit->text().toStdString();
    if (scaleEvenlyBox)
        scaleEvenly = scaleEvenlyBox->GetState() == MarkButton::kChecked;
    UpdatePreview();
}

void ModelRotationSizePage::OnSetActive()
{
    WizardPage::OnSetActive();
    auto* file = PageAt<ModelFilePage>(GetOwner(), 2);
    Model* chosen = file ? file->GetModel() : nullptr;
    // Only a different model resets the page. Going back and forth with the same model keeps the
    // angles and sizes the user has entered.
    if (chosen != model) {
        if (preview)
            preview->SetModel(nullptr);
        AssignResource(model, chosen);
        if (preview)
            preview->SetModel(model);
        if (model) {
            // The transform is cleared before measuring, so modelSize is the extent of the model
            // as it was imported.
            model->GetRootNode()->SetTransform(Matrix());
            modelSize = ExtentOf(*model);
            rotationX = rotationY = rotationZ = FormatAngle(0.0f);
            width = FormatSize(HeldSize(modelSize.x));
            height = FormatSize(HeldSize(modelSize.y));
            depth = FormatSize(HeldSize(modelSize.z));
        }
    }
    // Runs for an unchanged model as well, which brings edits and preview back in line, for
    // example after the kind was changed to a wall-mounted one.
    LoadData();
}

bool ModelRotationSizePage::OnKillActive()
{
    // Finish reads the stored texts through ApplyTransform, so text typed last must be stored
    // before the page is left.
    SaveData();
    return true;
}

// Applies new angles and works out what they do to the sizes. The model is first turned without
// scaling to get a new modelSize, then scaled towards the wanted sizes and measured again; the
// size texts come from that second measurement.
void ModelRotationSizePage::OnRotationKillFocus()
{
    for (int id : {kRotationXId, kRotationYId, kRotationZId}) {
        std::string& text = TextOf(id);
        if (Edit* edit = GetEdit(id))
            text = edit->text().toStdString();
        // Parsing and formatting again shows the user the value that is actually used, after the
        // limit on angles.
        text = FormatAngle(ParseAngle(text));
    }
    if (model && model->GetRootNode()) {
        if (Edit* edit = GetEdit(kWidthId))
            width = edit->text().toStdString();
        const Vec3 sizes = GetSizes();
        Matrix m = Rotation(GetAngles());
        model->GetRootNode()->SetTransform(m);
        // From here on modelSize describes the turned but unscaled model, and later size edits are
        // computed against it.
        modelSize = ExtentOf(*model);
        m.ScaleXYZ(sizes.x / modelSize.x, sizes.y / modelSize.y, sizes.z / modelSize.z);
        model->GetRootNode()->SetTransform(m);
        const Vec3 extent = ExtentOf(*model);
        width = FormatSize(HeldSize(extent.x));
        if (scaleEvenly) {
            // Width leads when scaling evenly. If the measured width is 10 and the turned model is
            // 30 wide, the ratio is one third, and a turned height of 21 becomes 7.
            const float ratio = HeldSize(extent.x) / modelSize.x;
            height = FormatSize(HeldSize(ratio * modelSize.y));
            depth = FormatSize(HeldSize(ratio * modelSize.z));
        } else {
            height = FormatSize(HeldSize(extent.y));
            depth = FormatSize(HeldSize(extent.z));
        }
    }
    // The edits must get the new texts before SaveData runs, because SaveData reads the edits back
    // and would otherwise restore the old sizes. SaveData then applies the final texts to the
    // preview.
    PutTexts();
    SaveData();
}

void ModelRotationSizePage::ValidateSizeEdit(int id, const std::string& previousText)
{
    Edit* edit = GetEdit(id);
    if (!edit)
        return;
    const float value = ParseSize(edit->text().toStdString());
    const std::string formatted = FormatSize(value);
    // The edit always shows what the value reads as, also when that is what it held before ("abc" after 1").
    edit->setText(QString::fromStdString(formatted));
    // The comparison must come before the assignment below: the focus handler passes a reference
    // to the very text that is overwritten there.
    if (formatted == previousText)
        return;
    TextOf(id) = formatted;
    if (scaleEvenly) {
        // The edited side sets the ratio for the other two. With a modelSize of 10 by 20 by 5, a
        // height of 40 gives ratio 2, so the width becomes 20 and the depth 10. Each follower is
        // held to the limits by itself, so near them the proportions can give way.
        const float ratio = id == kHeightId  ? value / modelSize.y
                            : id == kDepthId ? value / modelSize.z
                                             : value / modelSize.x;
        for (int other : {kWidthId, kHeightId, kDepthId}) {
            if (other == id)
                continue;
            const float side = other == kHeightId ? modelSize.y : other == kDepthId ? modelSize.z : modelSize.x;
            TextOf(other) = FormatSize(HeldSize(ratio * side));
            if (Edit* follower = GetEdit(other))
                follower->setText(QString::fromStdString(TextOf(other)));
        }
    }
    // The edits now hold the edited side and its followers; storing them again also refreshes the
    // preview.
    SaveData();
}

void ModelRotationSizePage::OnScaleEvenly()
{
    // SaveData is what reads the check box into scaleEvenly, so it has to precede the test.
    SaveData();
    if (scaleEvenly)
        ValidateSizeEdit(kWidthId, width);
}

bool ModelRotationSizePage::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() == ControlEvent::kCommand && event.Id() == kScaleEvenlyId) {
        OnScaleEvenly();
        return true;
    }
    return WizardPage::OnControlEvent(event);
}

bool ModelRotationSizePage::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving an angle field recomputes the whole set of values, leaving a size field checks just
    // that side. TextOf(id) still holds the last accepted text at this point and so serves as the
    // previous value.
    if (event->type() == QEvent::FocusOut) {
        if (auto* edit = dynamic_cast<Edit*>(watched)) {
            const int id = ControlId(edit);
            if (id == kRotationXId || id == kRotationYId || id == kRotationZId)
                OnRotationKillFocus();
            else
                ValidateSizeEdit(id, TextOf(id));
        }
    }
    // The event is passed on in either case, so the edit still handles its own loss of focus.
    return WizardPage::eventFilter(watched, event);
}

// ---- Completion

ModelCompletePage::ModelCompletePage()
    : WizardPage("Completing the Model Import Wizard", ModelImportWizard::kCaptionId, ModelImportWizard::kPictureId)
{
}

bool ModelCompletePage::BuildControls()
{
    const QRect content = ContentRect();
    summary = Paragraph(this, QRect(content.left() + 8, content.top() + 48, content.width() - 16, 200), QString());
    // Paragraph creates its labels with id 0, so the summary gets its own id afterwards.
    SetControlId(summary, kSummaryId);
    return true;
}

void ModelCompletePage::OnSetActive()
{
    WizardPage::OnSetActive();
    const auto* type = PageAt<ModelTypePage>(GetOwner(), 1);
    std::string name = ModelTypePage::TypeName(type ? type->GetTypeIndex() : 0);
    // std::tolower is undefined for negative values other than EOF, and char may be signed, hence
    // the cast to unsigned char.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (summary)
        summary->setText(QString::fromStdString(FormatEach(LoadString(ModelImportWizard::kReadyStringId), name)));
}

// Does the whole import. Each failure returns false before the registry, the scene or the defaults
// are changed, so the user can correct something and click Finish again. The steps after the file
// is written do not report failure.
bool ModelCompletePage::OnWizardFinish()
{
    WizardDlg* frame = GetOwner();
    auto* type = PageAt<ModelTypePage>(frame, 1);
    auto* file = PageAt<ModelFilePage>(frame, 2);
    auto* rotation = PageAt<ModelRotationSizePage>(frame, 3);
    if (!file || !rotation || file->GetFilePath().empty())
        return false;
    SceneShellWaitCursor wait;
    const int typeIndex = type ? type->GetTypeIndex() : 0;

    // 1-2. The kind's folder, and the model imported again with its pictures copied there.
    const std::string folder = ModelTypePage::TypeFolder(typeIndex);
    // The folder has to exist before the import, which copies the model's pictures into it.
    MakeDirectories(MakeAbsolutePath(folder));
    Model* imported = ImportFile(file->GetFilePath(), folder);
    if (!imported) {
        ShowNotA3ds(file->GetFilePath(), this);
        return false;
    }
    // 3. Turned and sized as previewed, baked into the vertices.
    rotation->ApplyTransform(imported);
    imported->BakeTransforms();

    // 4. Written beside its pictures. An earlier model of that name is never written over (landscapes saved with it
    // would change): the new one takes the first free name of "name (2).ism", "name (3).ism", ...; a file holding
    // these very bytes is used as it is.
    ByteSink written;
    // The model is written to memory first, so its bytes can be compared with files already in the
    // folder before the disk is touched.
    if (!imported->Write(written)) {
        imported->Unload();
        ShowNotA3ds(file->GetFilePath(), this);
        return false;
    }
    const std::string modelTitle = FileTitle(file->GetFilePath());
    std::string path = MakeAbsolutePath(folder + modelTitle + ".ism");
    bool kept = false;
    // While the plain name is tested, copy is already 2, the number of the next name to try. The
    // last candidate is therefore "name (10000).ism"; if that is taken too, copy is 10001 and the
    // import gives up.
    for (int copy = 2;; ++copy) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(NativePath(path), error);
        if (!std::filesystem::exists(status))
            break;
        // A folder of that name is not a regular file, so it counts as taken and the search goes
        // on.
        if (std::filesystem::is_regular_file(status) && SameBytes(NativePath(path), written.bytes)) {
            kept = true;
            break;
        }
        if (copy > kMostCopies) {
            imported->Unload();
            App::ErrorBox(ModelImportWizard::kWriteErrorStringId, path.c_str(), this);
            return false;
        }
        path = MakeAbsolutePath(folder + modelTitle + " (" + std::to_string(copy) + ").ism");
    }
    std::string why;
    if (!kept && !SafeSave::WriteFile(NativePath(path), written.bytes, &why)) {
        imported->Unload();
        App::ErrorBox(ModelImportWizard::kWriteErrorStringId, path.c_str(), this);
        return false;
    }

    // 5. A model still loaded under the new file's name (its file gone from the folder meanwhile) keeps showing
    // under another name until its objects move to the new one; the new file then loads fresh.
    ResourceRegistry* models = Resources::Get().GetRegistry(Resources::RegistryKind::Models);
    // When an identical file was found, the model loaded under that name already matches it, so
    // old stays null and the renaming and the moving of objects are skipped.
    Model* old = models && !kept ? dynamic_cast<Model*>(models->Find(path)) : nullptr;
    if (old) {
        int& counter = ModelImportWizard::RenameCounter();
        ++counter;
        char renamed[64];
        std::snprintf(renamed, sizeof renamed, ModelImportWizard::kRenamedFormat, counter);
        models->Rename(path, renamed);
    }

    // 6. The catalog's preview, and the new model loaded.
    App::GetPreviewCache().RefreshRendered(path, imported);
    imported->Unload();
    App::GetModel(path);

    // 7. The objects that showed the old model.
    if (old) {
        if (Scene* scene = Scene::Get()) {
            SceneObjectList& objects = scene->GetObjects();
            // The objects are gathered before any of them is changed, so the loop below does not
            // depend on the scene's list staying the same while models are replaced.
            std::vector<Object*> users;
            for (int i = 0; i < objects.GetCount(); ++i)
                if (Object* object = objects.GetUpdateObject(i))
                    users.push_back(object);
            // An object may show a model derived from the old one instead of the old one itself;
            // the source pointer catches that case.
            auto uses = [old](Model* shown) { return shown && (shown == old || shown->source == old); };
            for (Object* object : users) {
                // An id of 0 stands for a class that is not available, so the kind test and the
                // cast are skipped for it.
                if (ClassIds::Accessory != 0 && object->IsKindOf(ClassIds::Accessory)) {
                    auto* accessory = static_cast<Accessory*>(object);
                    if (uses(accessory->GetModel())) {
                        accessory->SetSize(Vec3(), false);
                        accessory->SetModel(path);
                    }
                } else if (ClassIds::WallObject != 0 && object->IsKindOf(ClassIds::WallObject)) {
                    auto* wallObject = static_cast<WallObject*>(object);
                    Model* shown = wallObject->GetModel();
                    if (uses(shown)) {
                        // Copied by value before SetModel, which replaces the model this matrix
                        // belongs to; the object on the wall keeps the transform it had.
                        const Matrix transform = shown->GetRootNode() ? shown->GetRootNode()->matrix : Matrix();
                        wallObject->SetModel(path, transform);
                    }
                } else if (ClassIds::FenceGate != 0 && object->IsKindOf(ClassIds::FenceGate)) {
                    auto* gate = static_cast<FenceGate*>(object);
                    if (uses(gate->GetModel()))
                        gate->SetModel(path, true);
                }
            }
            // Needed once after the loop, so the view shows the exchanged models.
            SceneShell::Get().MarkViewportDirty();
        }
    }

    // 8. The kind's default model, and its add tool ready for the next click.
    ModelTypePage::SetTypeDefaultModel(typeIndex, path);
    if (Scene* scene = Scene::Get())
        scene->SetTool(ModelTypePage::TypeAddTool(typeIndex));
    // Set only on success, so it names the last model that was completely imported.
    writtenPath = path;
    return true;
}

// ---- The wizard

void ModelImportWizardPages::AddTo(WizardDlg& frame)
{
    // Positions count from 0 in this order, and PageAt relies on them: a page inserted before the
    // rotation page would shift the numbers used for the type, file or rotation page.
    frame.AddPage(&welcome, ModelImportWizard::kWelcomeId);
    frame.AddPage(&type, ModelImportWizard::kTypeId);
    frame.AddPage(&file, ModelImportWizard::kFileId);
    frame.AddPage(&rotationSize, ModelImportWizard::kRotationSizeId);
    frame.AddPage(&complete, ModelImportWizard::kCompleteId);
}

void ImportCommands::RunModelImportWizard()
{
    WizardDlg frame(WizardDlg::kTemplateId, AppWin::Get(), ModelImportWizard::kHelpTopic);
    // Leaving the function destroys the pages before the frame, and the destructors of the file
    // and rotation pages then release the previewed model.
    ModelImportWizardPages pages;
    pages.AddTo(frame);
    frame.RunModal();
}
