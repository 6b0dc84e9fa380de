/*
 * Drives a designed tree from one table: kRows ties a panel id to a record key, limits, a starting
 * value and a member of TreeParams, and the defaults, panel rows, loading, saving and text editing
 * walk or search it. Edits store a value and set rebuildNeeded; the next Update then calls
 * Generate, which grows the geometry into model. Load and Place call Generate at once and clear
 * the flag themselves. Generate gets the resources through ApplyFiles and ends in PlaceOnGround,
 * which also answers terrain changes. Drawing, hit testing, bounds, lighting and export work
 * through model and do nothing much when it is null.
 */
#include "objects/plants/designers/TreeEditor.h"

#include <climits>
#include <cstdio>

#include "app/base/App.h"
#include "app/document/SceneQueries.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/draw/TextDrawing.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

constexpr int kMaterialStringId = 1773;
constexpr int kModelStringId = 1776;
constexpr int kPlantsStringId = 1513;
constexpr int kWriteErrorStringId = 1101;

// Decides which members of a Row mean anything: number is set for kFloat, integer for kInt, and
// file with its two names for kFile. The others hold null, 0 or -1, so code must look at the kind
// before it follows a pointer or uses the file index.
enum class RowKind
{
    kSection,
    kFile,
    kFloat,
    kInt,
};

// One row of the designer: its panel row, its key in the landscape file, its limits and its starting value. The
// sections and the three files stand in the table too, so that the rows, the keys and the property ids keep one
// order.
struct Row
{
    // Equal to the panel property id, so an entry of the kProp enum such as kPropFoliageSeed (50)
    // finds its row through FindRow.
    int id;
    RowKind kind;
    // Null for sections, which is why Load and Save pass over them.
    const char* key;
    // Null for file rows; MakeRow takes their texts from string resources instead.
    const char* caption;
    int unitKind;
    int decimals;
    // The limits go to the panel row only. Load and SetPropertyText store a number as it was read,
    // and Generate limits what it uses. Whole-number rows keep their limits as floats too, which
    // is exact for values as small as 32767.
    float min;
    float max;
    float initial;
    // Pointers to members rather than to values, so one constant table serves the parameters of
    // every designer and the defaults alike.
    float TreeParams::*number;
    int32_t TreeParams::*integer;
    // File rows: which of the three files, its subfolder and its starting file.
    int file;
    const char* subfolder;
    const char* initialFile;
};

constexpr Row Section(int id, const char* caption)
{
    return {id, RowKind::kSection, nullptr, caption, 0, 0, 0, 0, 0, nullptr, nullptr, -1, nullptr, nullptr};
}
constexpr Row File(int id, const char* key, int file, const char* subfolder, const char* initialFile)
{
    return {id, RowKind::kFile, key, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, file, subfolder, initialFile};
}
constexpr Row Float(int id, const char* key, const char* caption, int unitKind, int decimals, float min, float max,
                    float initial, float TreeParams::*field)
{
    return {id,  RowKind::kFloat, key,   caption, unitKind, decimals, min,
            max, initial,         field, nullptr, -1,       nullptr,  nullptr};
}
constexpr Row Int(int id, const char* key, const char* caption, int min, int max, int initial,
                  int32_t TreeParams::*field)
{
    return {id,
            RowKind::kInt,
            key,
            caption,
            0,
            0,
            static_cast<float>(min),
            static_cast<float>(max),
            static_cast<float>(initial),
            nullptr,
            field,
            -1,
            nullptr,
            nullptr};
}

using P = TreeParams;
// The order is part of the record format: Load reads the keys in this order and a key that is not
// next reads as 0, so moving or inserting a row changes how existing records load. The ids run
// from 3 to 50 without a gap, and the object panel shows the rows in the same order.
constexpr Row kRows[] = {
    Section(3, "Trunk"),
    File(4, "TrunkTex", 0, "bark\\", "maple.jpg"),
    Float(5, "TrunkHeight", "Height", 1, 0, 1, 1200, 140, &P::trunkHeight),
    Float(6, "TrunkTopDiam", "Top diameter", 1, 0, 0.25f, 36, 2, &P::trunkTopDiam),
    Float(7, "TrunkBotDiam", "Bottom diameter", 1, 0, 0.25f, 36, 6, &P::trunkBotDiam),
    Float(8, "TrunkCurveFactor", "Curve factor", 0, 0, 0, 100, 13, &P::trunkCurveFactor),
    Int(9, "TrunkNumSegs", "# segments", 1, 60, 16, &P::trunkNumSegs),
    Int(10, "TrunkNumSides", "# sides", 5, 16, 6, &P::trunkNumSides),
    Int(11, "TrunkSeed", "Random seed", 0, 32767, 0, &P::trunkSeed),
    Section(12, "Branches"),
    File(13, "BranchModel", 1, "branch\\", "maple_branch.ism"),
    Int(14, "NumBranches", "# branches", 1, 60, 13, &P::numBranches),
    Float(15, "BranchStartHeight", "Start height", 1, 0, 0, 120, 80, &P::branchStartHeight),
    Float(16, "BranchEndHeight", "End height", 1, 0, 0, 1200, 120, &P::branchEndHeight),
    Float(17, "BranchSpacingDist", "Spacing distance", 1, 1, 0, 24, 4, &P::branchSpacingDist),
    Float(18, "BranchSpacingAngle", "Spacing angle", 2, 0, 0, 180, 20, &P::branchSpacingAngle),
    Float(19, "BranchMinScaleTop", "Min scale top", 0, 0, 5, 300, 60, &P::branchMinScaleTop),
    Float(20, "BranchMaxScaleTop", "Max scale top", 0, 0, 5, 300, 70, &P::branchMaxScaleTop),
    Float(21, "BranchMinScaleBottom", "Min scale bottom", 0, 0, 5, 300, 70, &P::branchMinScaleBottom),
    Float(22, "BranchMaxScaleBottom", "Max scale bottom", 0, 0, 5, 300, 100, &P::branchMaxScaleBottom),
    Float(23, "BranchMinTiltTop", "Min tilt top", 2, 0, -85, 80, 80, &P::branchMinTiltTop),
    Float(24, "BranchMaxTiltTop", "Max tilt top", 2, 0, -85, 80, 80, &P::branchMaxTiltTop),
    Float(25, "BranchMinTiltBottom", "Min tilt bottom", 2, 0, -85, 80, 30, &P::branchMinTiltBottom),
    Float(26, "BranchMaxTiltBottom", "Max tilt bottom", 2, 0, -85, 80, 30, &P::branchMaxTiltBottom),
    Float(27, "BranchMinRollTop", "Min roll top", 2, 0, -360, 360, 90, &P::branchMinRollTop),
    Float(28, "BranchMaxRollTop", "Max roll top", 2, 0, -360, 360, 90, &P::branchMaxRollTop),
    Float(29, "BranchMinRollBottom", "Min roll bottom", 2, 0, -360, 360, 50, &P::branchMinRollBottom),
    Float(30, "BranchMaxRollBottom", "Max roll bottom", 2, 0, -360, 360, 100, &P::branchMaxRollBottom),
    Int(31, "BranchSeed", "Random seed", 0, 32767, 0, &P::branchSeed),
    Section(32, "Foliage"),
    File(33, "FoliageModel", 2, "foliage\\", "maple_foliage.ism"),
    Int(34, "FoliageMinTop", "Min foliage top", 0, 99, 5, &P::foliageMinTop),
    Int(35, "FoliageMaxTop", "Max foliage top", 0, 99, 5, &P::foliageMaxTop),
    Int(36, "FoliageMinBottom", "Min foliage bottom", 0, 99, 5, &P::foliageMinBottom),
    Int(37, "FoliageMaxBottom", "Max foliage bottom", 0, 99, 5, &P::foliageMaxBottom),
    Float(38, "FoliageMinTiltTop", "Min tilt top", 2, 0, -80, 80, 0, &P::foliageMinTiltTop),
    Float(39, "FoliageMaxTiltTop", "Max tilt top", 2, 0, -80, 80, 0, &P::foliageMaxTiltTop),
    Float(40, "FoliageMinTiltBottom", "Min tilt bottom", 2, 0, -80, 80, 0, &P::foliageMinTiltBottom),
    Float(41, "FoliageMaxTiltBottom", "Max tilt bottom", 2, 0, -80, 80, 0, &P::foliageMaxTiltBottom),
    Float(42, "FoliageMinRollTop", "Min roll top", 2, 0, -360, 360, 80, &P::foliageMinRollTop),
    Float(43, "FoliageMaxRollTop", "Max roll top", 2, 0, -360, 360, 100, &P::foliageMaxRollTop),
    Float(44, "FoliageMinRollBottom", "Min roll bottom", 2, 0, -360, 360, 80, &P::foliageMinRollBottom),
    Float(45, "FoliageMaxRollBottom", "Max roll bottom", 2, 0, -360, 360, 100, &P::foliageMaxRollBottom),
    Float(46, "FoliageMinScaleTop", "Min scale top", 0, 0, 5, 300, 100, &P::foliageMinScaleTop),
    Float(47, "FoliageMaxScaleTop", "Max scale top", 0, 0, 5, 300, 100, &P::foliageMaxScaleTop),
    Float(48, "FoliageMinScaleBottom", "Min scale bottom", 0, 0, 5, 300, 100, &P::foliageMinScaleBottom),
    Float(49, "FoliageMaxScaleBottom", "Max scale bottom", 0, 0, 5, 300, 100, &P::foliageMaxScaleBottom),
    Int(50, "FoliageSeed", "Random seed", 0, 32767, 0, &P::foliageSeed),
};

// Gives null for ids that have no table row, such as the title (2) and the Save button (56);
// callers that take an id from outside must check for it.
const Row* FindRow(int id)
{
    for (const Row& row : kRows)
        if (row.id == id)
            return &row;
    return nullptr;
}

std::string IntText(int32_t value)
{
    return std::to_string(value);
}

// The panel row of a table row with the value of the parameters or files given.
Prop MakeRow(const Row& row, const TreeParams& values, const std::string files[3], const char* folder, int classId)
{
    switch (row.kind) {
    case RowKind::kSection:
        return Prop(row.id, row.caption, Prop::kTypeSection, "1", "");
    case RowKind::kFile: {
        // File 0 is the bark texture, files 1 and 2 are the branch and foliage models, the same
        // order as in SetFiles.
        const bool texture = row.file == 0;
        // The folder of the row is the class's folder plus the row's own, for example "data\tree\"
        // and "bark\", so a shrub shows its own folders with the same table.
        return Prop(row.id, files[row.file], texture ? Prop::kTypeTexture : Prop::kTypeModel,
                    StringResourceFirstLine(texture ? kMaterialStringId : kModelStringId),
                    std::string(folder) + row.subfolder, StringResourceFirstLine(kPlantsStringId),
                    static_cast<uint32_t>(classId));
    }
    case RowKind::kFloat:
        return Prop::FloatNumber(row.id, row.unitKind, values.*row.number, row.decimals, row.min, row.max, row.caption,
                                 row.min, row.max);
    // Leaves the switch for the common tail below, which also gives the function a return on its
    // last path.
    case RowKind::kInt:
        break;
    }
    const int32_t min = static_cast<int32_t>(row.min);
    const int32_t max = static_cast<int32_t>(row.max);
    return Prop::IntNumber(row.id, values.*row.integer, min, max, row.caption, min, max);
}

} // namespace

TreeEditor::TreeEditor(const ObjectHandle& ownHandle) : PlacedObject(ownHandle, AngleForm::kRadians)
{
    // The flags are set before anything is grown, so the tree takes and casts shadows from its
    // first frame.
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, true);
    params = DefaultParams();
    std::string files[3];
    // Names the folder constant instead of calling GetDataFolder: during this constructor a
    // virtual call would reach the tree's version even for a shrub. A derived class therefore sets
    // its files again in its own constructor.
    DefaultFiles(kDataFolder, files);
    SetFiles(files);
    CreateModel("Tree");
}

// Puts the four resource pointers back to null through AssignResource, the same call that set
// them, instead of deleting what they point to.
TreeEditor::~TreeEditor()
{
    AssignResource(model, static_cast<Model*>(nullptr));
    AssignResource(trunkTex, static_cast<Texture*>(nullptr));
    AssignResource(branchModel, static_cast<Model*>(nullptr));
    AssignResource(foliageModel, static_cast<Model*>(nullptr));
}

// Builds the name from the word and the next generated number, so "Tree" with 7 becomes "Tree7".
// The new model holds no geometry yet, hence the rebuild flag; a second call replaces the model of
// the first.
void TreeEditor::CreateModel(const char* word)
{
    const std::string name = word + std::to_string(Resources::Get().NextGeneratedNameNumber());
    AssignResource(model, Resources::CreateModel(name));
    rebuildNeeded = true;
}

// Walks the table, so a field without a row would stay at the 0 of its declaration. Whole numbers
// come back from the float they are kept in, for example 16.0 for the trunk segments.
TreeParams TreeEditor::DefaultParams()
{
    TreeParams values;
    for (const Row& row : kRows) {
        if (row.kind == RowKind::kFloat)
            values.*row.number = row.initial;
        else if (row.kind == RowKind::kInt)
            values.*row.integer = static_cast<int32_t>(row.initial);
    }
    return values;
}

// Writes by the row's file index, so the array must have room for three names. For the tree's
// folder the first becomes "data\tree\bark\maple.jpg".
void TreeEditor::DefaultFiles(const char* folder, std::string files[3])
{
    for (const Row& row : kRows)
        if (row.kind == RowKind::kFile)
            files[row.file] = std::string(folder) + row.subfolder + row.initialFile;
}

void TreeEditor::SetFiles(const std::string files[3])
{
    trunkTexName = files[0];
    branchModelName = files[1];
    foliageModelName = files[2];
    rebuildNeeded = true;
}

// Appends to the list and does not clear it, so a title added before stays on top. For the tool
// the ids end in 45, 50, 46, 47, 48, 49; for an object they keep the table's order.
void TreeEditor::MakeRows(PropList& list, PanelMode mode, const TreeParams& values, const std::string files[3],
                          const char* folder, int classId)
{
    // Used below without a null check, which holds as long as the table keeps a row with this id.
    const Row* foliageSeed = FindRow(kPropFoliageSeed);
    for (const Row& row : kRows) {
        // The add panel shows the foliage seed before the foliage scales.
        if (mode == PanelMode::kTool && row.id == kPropFoliageMinScaleTop)
            list.Add(MakeRow(*foliageSeed, values, files, folder, classId));
        // Already added ahead of the scales; without the skip the tool would show the seed twice.
        if (mode == PanelMode::kTool && row.id == kPropFoliageSeed)
            continue;
        list.Add(MakeRow(row, values, files, folder, classId));
    }
    // The button's id is in no table row, so GetPropertyText and SetPropertyText pass over it.
    if (mode == PanelMode::kObject)
        list.Add(Prop(kPropSave, "Save...", Prop::kTypeButton, "", ""));
}

void TreeEditor::InitClass()
{
    // The rows come from the static defaults and the folder constant, as there is no object here
    // whose values or GetDataFolder could be asked.
    InitClassDefaults<Object>(ClassIds::TreeEditor, DefaultProps(), kPropTitle, kNameStringId, [](PropList& list) {
        std::string files[3];
        DefaultFiles(kDataFolder, files);
        MakeRows(list, PanelMode::kTool, DefaultParams(), files, kDataFolder, ClassIds::TreeEditor);
    });
}

// ---- Placement

void TreeEditor::Place(const Vec3& point)
{
    // Has to be set before Generate, which ends by seating the new model under this position.
    position = point;
    Generate();
    // The tree is up to date now; a flag left standing would make the next Update grow it a second
    // time.
    rebuildNeeded = false;
}

// Changes only the matrix of the model's root, so it is cheap beside Generate and can follow each
// move or terrain change. It needs a root node to exist and has to run again whenever Generate
// swaps the root for a new one.
void TreeEditor::PlaceOnGround()
{
    if (!model)
        return;
    // A damaged record's position stands the tree at the origin rather than nowhere.
    const Vec3 at(std::isfinite(position.x) ? position.x : 0.0f, std::isfinite(position.y) ? position.y : 0.0f,
                  std::isfinite(position.z) ? position.z : 0.0f);
    const float ground = GroundHeightAt(at, 2);
    Matrix placement;
    placement.RotateY(std::isfinite(angle) ? angle : 0.0f);
    // The height comes from the ground and not from position.y; a ground height that is not finite
    // counts as 0.
    placement.SetTranslation(Vec3(at.x, std::isfinite(ground) ? ground : 0.0f, at.z));
    model->GetRootNode()->SetTransform(placement);
    SetDirty();
    NoteBoundsChanged();
}

// Moves the tree and never resizes it: the distance from the centre grows by the extra factors,
// while the matrix and the plain factors are ignored. With the centre at x 10, the start at x 14
// and an extra factor of 0.5, the offset 4 becomes 6 and the tree goes to x 16.
void TreeEditor::Scale(const Matrix&, const Vec3& centre, const Vec3& pos, const Vec3&, const Vec3& extraFactors)
{
    const Vec3 offset = pos - centre;
    position = centre + Vec3(offset.x * (1.0f + extraFactors.x), offset.y * (1.0f + extraFactors.y),
                             offset.z * (1.0f + extraFactors.z));
    PlaceOnGround();
}

// Gives the seated placement, so its height is the ground's and may differ from position.y.
Matrix TreeEditor::GetTransform()
{
    return model ? model->GetRootNode()->matrix : Matrix();
}

// ---- Frame

void TreeEditor::Update()
{
    // However many values changed since the last frame, the tree is grown once.
    if (rebuildNeeded) {
        Generate();
        rebuildNeeded = false;
    }
    // Covers ground that changed under a tree whose numbers did not; the geometry is kept and only
    // seated again.
    if (SceneHost::Get().IsTerrainChanged())
        PlaceOnGround();
    Object::Update();
}

void TreeEditor::Draw(DrawContext& context)
{
    if (!model)
        return;
    const Settings* settings = Settings::Get();
    // A selected tree is still drawn in full in this mode, so that its changes can be seen while
    // it is edited.
    if (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected()) {
        DrawBoxWireframe(model->GetBounds(), 0xFFFFFFFFu);
        return;
    }
    model->Draw(context);
    // The outline and the triangle count are for a selected tree that stands on its own, outside a
    // walkthrough; a tree with a parent gets neither.
    if (!IsSelected() || !GetParent().IsNull() || SceneHost::Get().IsWalkthroughRunning())
        return;
    // Keeps the editing marks out of rendered pictures.
    if (CurrentDevice && CurrentDevice->IsRenderingToImage())
        return;
    model->DrawHighlight(context, 0xFFFFFFFFu);
    // The name comes from a virtual call, so a shrub shows its own, and the count is the one
    // Generate stored after the last growth.
    const std::string text =
        StringResourceFirstLine(GetNameStringId()) + ": " + std::to_string(triangleCount) + " tris";
    DrawScreenText(text, ScreenPoint{20, 20}, 0xFFFFFFFFu);
}

void TreeEditor::HitTest(RayQuery& query)
{
    if (!model || !query.Accepts(this))
        return;
    // The query carries the nearest hit so far. Only when the model brings the distance below this
    // value does the tree claim the hit; otherwise a nearer object found earlier keeps it.
    const float before = query.hitDistance;
    model->HitTest(query, IsSelected());
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

bool TreeEditor::GetScreenRect(ScreenRect& rect)
{
    // Starts inside out, with the largest values first and the smallest last, so the first point
    // joined by minimum and maximum replaces it. Without a model the caller gets this rectangle
    // and false.
    rect = ScreenRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
    return model && model->GetScreenRect(rect, nullptr);
}

const Box& TreeEditor::GetBounds()
{
    // A reference is returned, so the empty box has to outlive the call.
    static const Box empty;
    return model ? model->GetBounds() : empty;
}

void TreeEditor::ComputeLighting(LightingJob& job)
{
    // Only a lightmap builder gets the geometry; other kinds of lighting job pass the tree by.
    if (auto* builder = dynamic_cast<LightmapBuilder*>(&job); builder && model)
        model->AddToLightmapBuilder(*builder);
}

void TreeEditor::ReleaseLighting()
{
    if (model)
        model->UseLightmapModes();
}

// ---- Export

bool TreeEditor::Export(const std::string& folder)
{
    if (!model)
        return false;
    std::string path;
    // An empty folder falls back to the class's own, so a shrub is offered the shrub folder.
    if (!SceneShell::Get().PromptSaveModel(path, folder.empty() ? std::string(GetDataFolder()) : folder) ||
        path.empty())
        return false;
    ModelNode* root = model->GetRootNode();
    const Matrix kept = root->matrix;
    root->SetTransform(Matrix());
    const bool written = model->Save(path.c_str());
    // Put back before the result is looked at, so a failed write leaves the tree in its place as
    // well.
    root->SetTransform(kept);
    if (!written) {
        App::ErrorBox(kWriteErrorStringId, path.c_str());
        return false;
    }
    return true;
}

// ---- Records

void TreeEditor::Load(PropertyStream& stream)
{
    // The order here has to match Save line for line: the base class's part, position, angle, then
    // the table's rows.
    Object::Load(stream);
    stream.ReadVector("Pos", position, Vec3());
    stream.ReadFloat("Angle", angle, 0.0f);
    // A key that is not the next line reads 0 or the empty name, not the starting value.
    std::string files[3];
    for (const Row& row : kRows) {
        switch (row.kind) {
        case RowKind::kSection:
            break;
        case RowKind::kFile:
            stream.ReadDataName(row.key, files[row.file], "");
            break;
        case RowKind::kFloat:
            // Stored as read, without the row's limits; Generate guards itself against values out
            // of range.
            stream.ReadFloat(row.key, params.*row.number, 0.0f);
            break;
        case RowKind::kInt:
            stream.ReadInt(row.key, params.*row.integer, 0);
            break;
        }
    }
    SetFiles(files);
    // Grown here so the model is ready when loading returns. It has to follow SetFiles, which
    // supplies the names and raises the flag cleared below.
    Generate();
    rebuildNeeded = false;
}

void TreeEditor::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteVector("Pos", position);
    stream.WriteFloat("Angle", angle);
    // Indexed by the row's file number, so the order must stay bark, branch, foliage.
    const std::string files[3] = {trunkTexName, branchModelName, foliageModelName};
    for (const Row& row : kRows) {
        switch (row.kind) {
        case RowKind::kSection:
            break;
        case RowKind::kFile:
            stream.WriteString(row.key, files[row.file]);
            break;
        case RowKind::kFloat:
            // The stored value is written and not the limited one Generate worked with, so loading
            // and saving does not alter a number.
            stream.WriteFloat(row.key, params.*row.number);
            break;
        case RowKind::kInt:
            stream.WriteInt(row.key, params.*row.integer);
            break;
        }
    }
}

// ---- Panel rows

void TreeEditor::SetPropertyText(int id, const std::string& text, const PropBlob*)
{
    const Row* row = FindRow(id);
    // Unknown ids and sections leave here, before the tree is marked as changed.
    if (!row || row->kind == RowKind::kSection)
        return;
    switch (row->kind) {
    case RowKind::kFile: {
        // A name from outside the data folder (a paste, a damaged default) is refused as a record's would be.
        if (!text.empty() && !IsDataFolderName(text))
            return;
        // The same order as the table's file indices 0, 1 and 2.
        std::string* names[3] = {&trunkTexName, &branchModelName, &foliageModelName};
        *names[row->file] = text;
        break;
    }
    case RowKind::kFloat:
        // The row's limits are not applied here. A trunk given 500 segments keeps 500 as its value
        // and is grown with 60.
        params.*row->number = PropertyStream::ParseFloat(text.c_str());
        break;
    case RowKind::kInt:
        params.*row->integer = PropertyStream::ParseInt(text.c_str());
        break;
    case RowKind::kSection:
        break;
    }
    // Reached only when a value was stored; the growing waits for the next Update.
    rebuildNeeded = true;
    SetDirty();
}

void TreeEditor::GetPropertyText(int id, std::string& text, PropBlob*)
{
    // For an id without a value the caller's text is left as it was.
    const Row* row = FindRow(id);
    if (!row)
        return;
    switch (row->kind) {
    case RowKind::kSection:
        return;
    case RowKind::kFile: {
        const std::string* names[3] = {&trunkTexName, &branchModelName, &foliageModelName};
        text = *names[row->file];
        return;
    }
    case RowKind::kFloat:
        text = Prop::FormatFloat(params.*row->number);
        return;
    case RowKind::kInt:
        text = IntText(params.*row->integer);
        return;
    }
}

void TreeEditor::GetProps(PropList& list)
{
    AddTitleRow(list, GetTitleId(), PanelMode::kObject, GetNameStringId());
    // The current names rather than the defaults, so the panel shows what this tree is grown from.
    const std::string files[3] = {trunkTexName, branchModelName, foliageModelName};
    MakeRows(list, PanelMode::kObject, params, files, GetDataFolder(), GetClassId());
}

// ---- Files

void TreeEditor::ApplyFiles()
{
    // Most growths follow a changed number, not a changed name, and end here. A resource that came
    // back null is not asked for again while the three names stay the same; once one of them
    // changes, the checks below try the null ones too.
    if (filesLoaded && loadedTex == trunkTexName && loadedBranch == branchModelName &&
        loadedFoliage == foliageModelName)
        return;
    filesLoaded = true;
    if (!trunkTex || loadedTex != trunkTexName) {
        // Textures need the device; without one (a headless check of a landscape) the trunk goes untextured.
        const bool canLoad = CurrentDevice && Resources::Get().GetRegistry(Resources::RegistryKind::Textures);
        // Assigned even when it cannot be loaded, so a texture of the former name does not stay on
        // the trunk.
        AssignResource(trunkTex, canLoad ? Resources::GetTexture(trunkTexName) : static_cast<Texture*>(nullptr));
        loadedTex = trunkTexName;
    }
    if (!branchModel || loadedBranch != branchModelName) {
        AssignResource(branchModel, Resources::GetModelInstance(branchModelName, ""));
        loadedBranch = branchModelName;
    }
    if (!foliageModel || loadedFoliage != foliageModelName) {
        AssignResource(foliageModel, Resources::GetModelInstance(foliageModelName, ""));
        loadedFoliage = foliageModelName;
    }
}
