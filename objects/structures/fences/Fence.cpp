/*
 * Keeps a fence that runs along an open outline of points: builds its models, fits gates into it,
 * and draws, picks, edits, saves and loads it. Most changes just set needsRebuild; Update turns
 * that mark into a Rebuild, which shapes the outline and calls BuildGeometry to pass part meshes,
 * material, points and gate cuts to FenceBuilder. Gates are held as handles and placed by a point
 * id plus a fraction along the segment that starts there. While a drag is under way the built
 * geometry is moved by its root node, and EndEdit asks for the real build. The dimensions come
 * from a style file or from the saved fence, through one shared pair of key routines.
 */
#include "objects/structures/fences/Fence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/math/Color4.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "objects/structures/fences/FenceGate.h"
#include "platform/fs/SafeSave.h"

namespace {

constexpr int kStyleStringId = 1685;
constexpr int kFencingStringId = 1504;
constexpr int kSteppedStringId = 1688;
constexpr int kSwitchSidesStringId = 1694;
constexpr int kRailStyleStringId = 1777;
constexpr int kRailStylesStringId = 1702;
constexpr int kPostHeightStringId = 1686;
constexpr int kPostSpacingStringId = 1687;
constexpr int kRailOffsetStringId = 1699;
constexpr int kNumRailsStringId = 1697;
constexpr int kCapStyleStringId = 1696;
constexpr int kCapStylesStringId = 1703;
constexpr int kBoardStyleStringId = 1690;
constexpr int kBoardStylesStringId = 1701;
constexpr int kBoardWidthStringId = 1691;
constexpr int kBoardHeightStringId = 1698;
constexpr int kBoardSpacingStringId = 1692;
constexpr int kBoardOffsetStringId = 1693;
constexpr int kSaveStyleStringId = 1769;
constexpr int kUnitLength = 1;

// The board's rail height: each rail takes this much of the post.
constexpr float kRailThickness = 3.5f;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

std::string FloatText(float value)
{
    // The longest finite float needs 47 characters here (a sign, 39 digits, the point and 6
    // decimals), so 64 bytes hold any value with its terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool SameHandle(const ObjectHandle& a, const ObjectHandle& b)
{
    // Both fields must agree, so an equal Index with another Magic is a different object. Nothing
    // is resolved, so a handle whose object is gone can still be matched and removed.
    return a.Index == b.Index && a.Magic == b.Magic;
}

// The values of the panel rows: a new fence's (the class's defaults) or a fence's own.
struct PanelValues
{
    std::string style = Fence::kDefaultStyle;
    std::string texture = Fence::kDefaultTexture;
    FenceBuilder::Style values;
    int32_t boardStyle = 0;
    int32_t capStyle = 1;
};

Prop ListRow(int id, int32_t value, int captionId, int choicesId)
{
    // Caption and choices travel in one comma-joined string with the caption first, so a comma
    // inside the caption text would shift the choices.
    return Prop::IntWithParams(id, value, Text(captionId) + "," + Text(choicesId), Prop::kTypeList);
}

Prop LengthRow(int id, float value, float min, float max, int captionId, int decimals = 0)
{
    return Prop::FloatNumber(id, kUnitLength, value, decimals, min, max, Text(captionId));
}

// The rows both lists share: the style and texture pickers and the two check boxes, then "Edit points".
void MakeCommonRows(PropList& list, const PanelValues& v, bool edit)
{
    using namespace ObjectStringIds;
    const auto classId = static_cast<uint32_t>(ClassIds::Fence);
    // InitClass asks with edit false to make the class defaults; GetProps asks with edit true,
    // which gives the options row its value and style class for the panel of an existing fence.
    list.Add(edit ? Object::OptionsRow(Fence::kPropOptions, "1", Fence::kStyleClass)
                  : Object::OptionsRow(Fence::kPropOptions));
    list.Add(Prop(Fence::kPropStyle, v.style, Prop::kTypeStyle, Text(kStyleStringId), Fence::kStyleFolder,
                  Text(Fence::kStylesStringId), classId));
    list.Add(Prop(Fence::kPropTexture, v.texture, Prop::kTypeTexture, Text(kMaterial), Fence::kTextureFolder,
                  Text(kFencingStringId), classId));
    list.Add(
        Prop::IntWithParams(Fence::kPropStepped, v.values.stepped ? 1 : 0, Text(kSteppedStringId), Prop::kTypeCheck));
    list.Add(Prop::IntWithParams(Fence::kPropSwitchSides, v.values.switchSides ? 1 : 0, Text(kSwitchSidesStringId),
                                 Prop::kTypeCheck));
    list.Add(Prop(Fence::kPropEditPoints, "", Prop::kTypeToggle, Text(kEditPoints), ""));
}

void MakeAdvancedRows(PropList& list, const PanelValues& v)
{
    using namespace ObjectStringIds;
    const FenceBuilder::Style& s = v.values;
    // These rows are added for an existing fence and are not part of the class defaults, which
    // hold just the common rows.
    list.Add(Prop(Fence::kPropAdvanced, Text(kAdvanced), Prop::kTypeSection, "1", Fence::kStyleClass));
    list.Add(LengthRow(Fence::kPropElevation, s.elevation, 0.0f, Fence::kMaxElevation, kElevation));
    list.Add(ListRow(Fence::kPropRailStyle, s.railStyle, kRailStyleStringId, kRailStylesStringId));
    list.Add(LengthRow(Fence::kPropPostHeight, s.postHeight, 6.0f, 600.0f, kPostHeightStringId));
    list.Add(LengthRow(Fence::kPropPostSpacing, s.postSpacing, 12.0f, 240.0f, kPostSpacingStringId));
    list.Add(LengthRow(Fence::kPropRailOffset, s.railOffset, 0.0f, 120.0f, kRailOffsetStringId));
    list.Add(Prop::IntNumber(Fence::kPropNumRails, s.numRails, 0, FenceBuilder::kMaxRails, Text(kNumRailsStringId)));
    list.Add(ListRow(Fence::kPropCapStyle, v.capStyle, kCapStyleStringId, kCapStylesStringId));
    list.Add(ListRow(Fence::kPropBoardStyle, v.boardStyle, kBoardStyleStringId, kBoardStylesStringId));
    list.Add(LengthRow(Fence::kPropBoardWidth, s.boardWidth, 1.0f, 48.0f, kBoardWidthStringId));
    list.Add(LengthRow(Fence::kPropBoardHeight, s.boardHeight, 12.0f, 240.0f, kBoardHeightStringId));
    // One decimal is shown because the lower limit of 0.2 would read as 0 with the whole numbers
    // the other length rows use.
    list.Add(LengthRow(Fence::kPropBoardSpacing, s.boardSpacing, 0.2f, 72.0f, kBoardSpacingStringId, 1));
    list.Add(LengthRow(Fence::kPropBoardOffset, s.boardOffset, -120.0f, 120.0f, kBoardOffsetStringId));
    list.Add(Prop(Fence::kPropSaveStyle, Text(kSaveStyleStringId), Prop::kTypeButton, "", ""));
}

// Gets a part model and bakes its node transforms, because the builder is given bare meshes
// without the nodes they hang from. A null model is passed on as null.
Model* PartModel(const char* file)
{
    Model* part = App::GetModel(file);
    if (part)
        part->BakeTransforms();
    return part;
}

std::vector<Mesh*> MeshesOf(Model* part)
{
    // A null part yields an empty list, which is how a fence with cap style 0 reaches the builder
    // with no cap meshes.
    std::vector<Mesh*> meshes;
    if (part)
        part->CollectMeshes(meshes);
    return meshes;
}

} // namespace

const char* Fence::BoardModelFile(int32_t board)
{
    switch (board) {
    case 1:
        return "data\\deck_fence\\fence_model\\fence_board_round.ism";
    case 2:
        return "data\\deck_fence\\fence_model\\fence_board_dogear.ism";
    case 3:
        return "data\\deck_fence\\fence_model\\fence_board_gothic.ism";
    case 4:
        return "data\\deck_fence\\fence_model\\fence_board_frenchgothic.ism";
    // Style 0 and any number without a case share the square board, so an unexpected value from a
    // file or the panel still names a model.
    default:
        return "data\\deck_fence\\fence_model\\fence_board_square.ism";
    }
}

const char* Fence::CapModelFile(int32_t cap)
{
    switch (cap) {
    case 2:
        return "data\\deck_fence\\fence_model\\fence_cap_round.ism";
    case 3:
        return "data\\deck_fence\\fence_model\\fence_cap_point.ism";
    // Style 1 and unlisted numbers give the square cap. Style 0 would land here too, so
    // BuildGeometry tests for it first and asks for no cap.
    default:
        return "data\\deck_fence\\fence_model\\fence_cap_square.ism";
    }
}

Fence::Fence(const ObjectHandle& ownHandle)
    : OutlineObject(ownHandle, OutlinePropIds{-1, -1, -1, -1, -1}, Closing::kOpen)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, true);
    // The outline stays open: a fence of n points has n - 1 segments, and the segment loops and
    // gate placement below count on that.
    shape.SetClosed(false);
    CreateModel("Fence");
    char name[32];
    // The generated number gives each fence its own name for the pick model, which BuildGeometry
    // fills separately from the drawn one.
    std::snprintf(name, sizeof(name), "FenceSel%d", App::Get().NextGeneratedNameNumber());
    AssignResource(pickModel, App::CreateModel(name));
    // The texture comes from the class defaults, so a default changed there applies to new fences;
    // kDefaultTexture is the fallback.
    SetTexture(DefaultProps().GetString(kPropTexture, kDefaultTexture));
}

Fence::~Fence()
{
    gates.clear();
    // These slots were filled through AssignResource and are emptied the same way, so that call
    // sees both ends of each model's use.
    for (Model** part : {&boardModel, &capModel, &postModel, &railModel})
        AssignResource(*part, static_cast<Model*>(nullptr));
    AssignResource(pickModel, static_cast<Model*>(nullptr));
}

// Registers the class defaults from a default-made PanelValues. The constructor later reads its
// texture from the same list.
void Fence::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Fence, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeCommonRows(list, PanelValues(), false); });
}

// Sets up a new fence in one go and builds it at once rather than waiting for Update. Elevation,
// stepping and side are not style keys, so LoadStyle does not overwrite the values given here.
void Fence::Init(const Vec3List& points, const std::string& texturePath, const std::string& stylePath,
                 float newElevation, bool newStepped, bool newSwitchSides)
{
    // The float list needs one entry per point, hence its size is taken from the points.
    shape.SetPoints(Matrix(), points, std::vector<float>(static_cast<size_t>(points.Size()), 1.0f), false, nullptr);
    style = stylePath;
    values.switchSides = newSwitchSides;
    // An elevation that is no number stands the fence on the ground.
    values.elevation = std::isfinite(newElevation) ? newElevation : 0.0f;
    values.stepped = newStepped;
    LoadStyle();
    // LoadStyle must run before this, since an empty texture path falls back to the texture that
    // the style file named.
    SetTexture(texturePath.empty() ? styleTexture : texturePath);
    needsRebuild = true;
    Rebuild();
}

// ---- Style files

void Fence::LoadStyle()
{
    DataFileSystem* files = DataFileSystem::Get();
    std::unique_ptr<MemoryDataStream> file;
    // Only a file of the data folder is ever opened for a style.
    if (files && IsDataFolderName(style))
        file = files->Open(style, false);
    // No file system, a name outside the data folder and a failed open all end here. The user sees
    // the error, and the dimensions stay as they were before the call.
    if (!file) {
        App::ErrorBox(kErrorOpeningStringId, style.c_str());
        return;
    }
    ++styleReads;
    PropertyStream stream(file.get());
    std::string className;
    // The class entry is first in a style file, as WriteStyleFile puts it, so it is read before
    // the keys; its value is not used afterwards.
    stream.ReadString("[Class]", className, "");
    ReadStyleKeys(stream);
}

// Serves both style files and saved fences, so it must stay in step with WriteStyleKeys in names
// and order. A key added to one belongs in the other.
void Fence::ReadStyleKeys(PropertyStream& stream)
{
    stream.ReadFloat("PostHeight", values.postHeight, 0.0f);
    stream.ReadFloat("BoardWidth", values.boardWidth, 0.0f);
    stream.ReadFloat("BoardHeight", values.boardHeight, 0.0f);
    stream.ReadFloat("BoardSpacing", values.boardSpacing, 0.0f);
    stream.ReadFloat("BoardOffset", values.boardOffset, 0.0f);
    stream.ReadFloat("PostSpacing", values.postSpacing, 0.0f);
    stream.ReadFloat("RailOffset", values.railOffset, 0.0f);
    stream.ReadInt("RailStyle", values.railStyle, 0);
    stream.ReadInt("BoardStyle", boardStyle, 0);
    stream.ReadInt("CapStyle", capStyle, 0);
    stream.ReadInt("NumRails", values.numRails, 0);
    // This goes to styleTexture, the texture the style suggests, and leaves the one the fence
    // wears alone; Init decides between them.
    stream.ReadDataName("Texture", styleTexture, kDefaultTexture);
}

void Fence::WriteStyleKeys(PropertyStream& stream)
{
    stream.WriteFloat("PostHeight", values.postHeight);
    stream.WriteFloat("BoardWidth", values.boardWidth);
    stream.WriteFloat("BoardHeight", values.boardHeight);
    stream.WriteFloat("BoardSpacing", values.boardSpacing);
    stream.WriteFloat("BoardOffset", values.boardOffset);
    stream.WriteFloat("PostSpacing", values.postSpacing);
    stream.WriteFloat("RailOffset", values.railOffset);
    stream.WriteInt("RailStyle", values.railStyle);
    stream.WriteInt("BoardStyle", boardStyle);
    stream.WriteInt("CapStyle", capStyle);
    stream.WriteInt("NumRails", values.numRails);
    // The texture the fence wears now is written, so a style saved from a retextured fence
    // suggests that texture when it is next read.
    stream.WriteString("Texture", textureName);
}

bool Fence::WriteStyleFile(const std::string& path, std::string* error)
{
    ByteSink bytes;
    {
        // The inner block ends the stream's life before the bytes are used, so anything it writes
        // on closing is already in the buffer.
        PropertyStream stream(&bytes);
        stream.WriteValue("[Class]", kStyleClass);
        WriteStyleKeys(stream);
    }
    // The whole style is first made in memory and then written in one call; a failure is reported
    // through the return value and error.
    return SafeSave::WriteFile(NativePath(path), bytes.bytes, error);
}

// ---- Gates

std::vector<FenceGate*> Fence::ResolvedGates() const
{
    std::vector<FenceGate*> resolved;
    for (const ObjectHandle& held : gates) {
        // Handles that no longer resolve, or that resolve to something other than a gate, are
        // skipped but stay in the list. Callers therefore get live pointers for immediate use and
        // must not keep them.
        auto* object = dynamic_cast<Object*>(held.Resolve());
        if (object && object->IsKindOf(ClassIds::FenceGate))
            resolved.push_back(static_cast<FenceGate*>(object));
    }
    return resolved;
}

void Fence::AddGate(const ObjectHandle& gate)
{
    // A gate already in the list is ignored, so attaching it twice neither cuts two openings nor
    // asks for a rebuild.
    for (const ObjectHandle& held : gates)
        if (SameHandle(held, gate))
            return;
    gates.push_back(gate);
    auto* object = dynamic_cast<Object*>(gate.Resolve());
    // While the fence or the gate is being edited no rebuild is asked for here. A gate that does
    // not resolve counts as not being edited.
    if (!IsBeingEdited() && !(object && object->IsBeingEdited()))
        needsRebuild = true;
}

void Fence::RemoveGate(const ObjectHandle& gate)
{
    const auto found =
        std::find_if(gates.begin(), gates.end(), [&](const ObjectHandle& h) { return SameHandle(h, gate); });
    if (found == gates.end())
        return;
    // Matching goes by handle, so a gate that no longer resolves can still be taken off the list;
    // the null object is allowed for in the test below.
    gates.erase(found);
    auto* object = dynamic_cast<Object*>(gate.Resolve());
    if (!IsBeingEdited() && !(object && object->IsBeingEdited()))
        needsRebuild = true;
}

void Fence::RefreshGates()
{
    // Each gate is handed its own present transform, which runs its SetTransform work again after
    // the fence's points have changed.
    for (FenceGate* gate : ResolvedGates())
        gate->SetTransform(gate->GetTransform());
}

void Fence::WorldPoints(Vec3List& points, std::vector<int32_t>& ids) const
{
    const int n = shape.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        // Points and ids are filled in step, so entry i of one belongs to entry i of the other.
        // Gate cuts name a point by id, since its index shifts when points are inserted or
        // deleted.
        points.PushBack(shape.GetPoint(i));
        ids.push_back(shape.GetPointId(i));
    }
}

// Finds the fence segment closest to the query from p to q and returns the distance. On success
// the record names this fence, the id of the segment's first point and the place along it; on
// kNoHost the record is untouched.
float Fence::FindNearestSegment(const Vec3& p, const Vec3& q, OutlineAttachment& record) const
{
    const int n = shape.GetNumPoints();
    if (n < 2 || !Finite(p) || !Finite(q))
        return OutlineAttachment::kNoHost;
    // Distances are compared squared, so 1e14 means that segments 10 million units away or farther
    // do not count.
    float best = 1e14f;
    int bestIndex = -1;
    float bestDist = 0.0f;
    for (int i = 0; i + 1 < n; ++i) {
        const Vec3 a = shape.GetPoint(i);
        const Vec3 b = shape.GetPoint(i + 1);
        // A segment with a bad end point is passed over, so one broken point does not stop the
        // others from being found.
        if (!Finite(a) || !Finite(b))
            continue;
        Vec3 onQuery, onSegment;
        float mQuery = 0.0f, mSegment = 0.0f;
        if (!LineLineClosestPoints(p, q, a, b, onQuery, onSegment, mQuery, mSegment))
            continue;
        const Vec3 d = onSegment - onQuery;
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        // The strict comparison keeps the earlier segment when two are equally near, as at a
        // corner they share.
        if (squared < best) {
            best = squared;
            bestIndex = i;
            bestDist = mSegment;
        }
    }
    if (bestIndex < 0)
        return OutlineAttachment::kNoHost;
    record.host = ObjectHandle(const_cast<Fence*>(this));
    record.pointId = shape.GetPointId(bestIndex);
    record.dist = bestDist;
    return std::sqrt(best);
}

// Works out where a gate of the given width stands on the segment named by the record, and may
// correct record.dist near the fence's ends. It returns false with an identity matrix if the point
// is gone, is the last one, or has bad coordinates.
bool Fence::GetAttachmentTransform(Matrix& out, OutlineAttachment& record, float gateWidth) const
{
    out = Matrix();
    const int n = shape.GetNumPoints();
    const int i = shape.FindPointId(record.pointId);
    if (i < 0 || i + 1 >= n)
        return false;
    Vec3 a = shape.GetPoint(i), b = shape.GetPoint(i + 1);
    // Placement is done in plan: the height is dropped here and comes back from the ground samples
    // below. The fraction holds in plan as well, since it is the same along a straight segment.
    a.y = b.y = 0.0f;
    if (!Finite(a) || !Finite(b))
        return false;
    const float len = (b - a).Length();
    Vec3 across = (b - a).Cross(Vec3(0.0f, 1.0f, 0.0f));
    const float acrossLength = across.Length();
    // Two points above each other have no direction in plan, so the z axis stands in. That is the
    // same result as for a segment running along +x.
    across = acrossLength > 1e-6f ? across * (1.0f / acrossLength) : Vec3(0.0f, 0.0f, 1.0f);
    // The frame's x runs along the segment, y up, z across it.
    Matrix frame;
    Matrix::SetFacing(frame, a, a + across, Vec3(0.0f, 1.0f, 0.0f));
    const float w = std::isfinite(gateWidth) ? gateWidth : 0.0f;
    // The gate's centre must stay this far from an end of the fence: half the gate plus the
    // clearance. A width of 40 gives 20 plus kEndClearance.
    const float m = w * 0.5f + FenceGate::kEndClearance;
    const float dist = std::isfinite(record.dist) ? record.dist : 0.0f;
    float s = len * dist;
    // A segment of no length keeps the fraction (dividing by it would store no number).
    if (len >= 1e-6f) {
        // On the first segment the gate is pushed away from the fence's start. With len 100 and m
        // 24, a dist of 0.1 gives s = 10, which becomes 24, and dist becomes 0.24. A segment
        // shorter than m puts the centre at its far end.
        if (i == 0) {
            if (s < m) {
                s = std::min(m, len);
                record.dist = s / len;
            }
        } else if (i == n - 2) {
            // On the last segment the gate is pushed back from the fence's end. With len 100 and m
            // 24, a dist of 0.9 leaves 10, so s becomes 76 and dist 0.76. Segments in between are
            // not limited.
            if (len - s < m) {
                s = std::max(len - m, 0.0f);
                record.dist = s / len;
            }
        }
    }
    Matrix placed;
    placed.SetTranslationXYZ(s, 0.0f, 0.0f);
    // The shift along x is applied first and the segment's frame second, so s is measured along
    // the segment and not along the world's x.
    placed = placed * frame;
    auto at = [&placed](float x) {
        Vec3 p(x, 0.0f, 0.0f);
        placed.TransformPoints(&p, 1);
        return p;
    };
    // The highest ground under the centre and both edges is used, so the gate is not sunk at any
    // of these. For a width of 40 the samples lie at -20, 0 and 20 along the segment.
    const float ground = std::max({FenceBuilder::GroundAt(at(0.0f)), FenceBuilder::GroundAt(at(-w * 0.5f)),
                                   FenceBuilder::GroundAt(at(w * 0.5f))});
    Matrix lift;
    lift.SetTranslationXYZ(0.0f, ground + values.elevation, 0.0f);
    Matrix scale;
    scale.SetDiagonal(1.0f, values.boardHeight / FenceBuilder::kPartSize, 1.0f);
    // The scale acts first, about the gate's own base, so it stretches the part to the board
    // height without also stretching the ground height and elevation in the lift.
    out = scale * (lift * placed);
    return true;
}

// ---- Building

void Fence::Rebuild()
{
    shape.SetSharpness(100.0f);
    // The outline comes first because both branches below read its points.
    shape.Rebuild(GroundHeightHost::kWalkways, 0.0f, -1);
    // Edit kind 0 takes the full build even during an edit; other kinds take the light path until
    // EndEdit.
    if (IsBeingEdited() && editKind != 0) {
        // A drag moves the gates with the fence; the fence itself builds at the drag's end.
        if (!SceneHost::Get().IsSubObjectMode()) {
            for (FenceGate* gate : ResolvedGates()) {
                if (!gate->HasFence())
                    continue;
                Matrix placed;
                // This is a copy, so a distance corrected near the fence's end during a drag is
                // not written back to the gate.
                OutlineAttachment record = gate->GetRecord();
                if (!GetAttachmentTransform(placed, record, gate->GetWidth()))
                    placed = Matrix();
                gate->SetRootTransform(placed);
            }
        }
    } else {
        BuildGeometry();
        NoteBoundsChanged();
        // The fence is marked dirty before its gates update and is cleared as the last step, after
        // the scene has been told.
        SetDirty();
        for (FenceGate* gate : ResolvedGates()) {
            gate->Update();
            // Without this, Update would find the gate dirty next time and rebuild the fence
            // again, over and over.
            gate->ClearDirty();
        }
    }
    // The mark is cleared on the drag path too, although no geometry was built; EndEdit sets it
    // again for that reason.
    needsRebuild = false;
    SceneHost::Get().ObjectChanged(*this);
    ClearDirty();
}

// Makes the drawn model, the pick model and the layout anew from the current values. Rebuild calls
// it for changes, and Draw calls it when the texture could not be loaded earlier.
void Fence::BuildGeometry()
{
    ++buildCount;
    AssignResource(boardModel, PartModel(BoardModelFile(boardStyle)));
    AssignResource(capModel, capStyle != 0 ? PartModel(CapModelFile(capStyle)) : static_cast<Model*>(nullptr));
    AssignResource(postModel, PartModel(kPostModel));
    AssignResource(railModel, PartModel(kRailModel));
    FenceBuilder::Parts parts;
    parts.board = MeshesOf(boardModel);
    parts.cap = MeshesOf(capModel);
    parts.post = MeshesOf(postModel);
    parts.rail = MeshesOf(railModel);

    EnsureNamedTexture(texture, textureName);
    Material material(Color4(0xFFFFFFFFu), texture, RenderModeModel, 0, 0);
    if (CurrentDevice)
        if (Texture* detail = App::GetTexture(kDetailTexture))
            material.SetDetailTexture(detail);

    std::vector<FenceBuilder::Gate> cuts;
    for (FenceGate* gate : ResolvedGates()) {
        const OutlineAttachment* record = gate->GetAttachment();
        // A gate with no attachment cuts nothing. The others give the segment's point id, the
        // fraction along it and their width.
        if (record)
            cuts.push_back({record->pointId, record->dist, gate->GetWidth()});
    }
    Vec3List points;
    std::vector<int32_t> ids;
    WorldPoints(points, ids);
    FenceBuilder builder;
    builder.Build(*model, parts, points, ids, values, material, cuts, pickModel, &layout);
    // This holds the inverse of the outline's transform at build time, which SetTransform needs to
    // move finished geometry. A transform that cannot be inverted gives the identity instead.
    modelToWorldAtBuild = shape.GetTransform();
    if (!modelToWorldAtBuild.TryInvert())
        modelToWorldAtBuild = Matrix();
}

void Fence::SetTransform(const Matrix& transform)
{
    shape.SetTransform(transform);
    needsRebuild = true;
    if (ModelNode* root = model->GetRootNode())
        root->SetTransform(modelToWorldAtBuild * transform);
    Rebuild();
}

void Fence::BeginEdit(int kind)
{
    Object::BeginEdit(kind);
    editKind = kind;
}

void Fence::EndEdit()
{
    Object::EndEdit();
    // Kind 0 has been building all along; after any other kind the geometry is out of date and the
    // next Update builds it.
    if (editKind != 0)
        needsRebuild = true;
    editKind = -1;
}

void Fence::InsertPoint(int index, const ShapePoint& point, bool notify)
{
    // The base class changes the points first, so that the gates are refreshed against the new
    // list. The other two point methods keep the same order.
    Object::InsertPoint(index, point, notify);
    RefreshGates();
}

int Fence::InsertPointAt(RayQuery& query, int mode)
{
    const int index = Object::InsertPointAt(query, mode);
    RefreshGates();
    return index;
}

bool Fence::DeletePoint(int index, bool notify)
{
    const bool deleted = Object::DeletePoint(index, notify);
    RefreshGates();
    return deleted;
}

// ---- Changes

void Fence::Update()
{
    SceneHost& host = SceneHost::Get();
    // Nothing is rebuilt during a walkthrough; needsRebuild keeps its value, so a pending change
    // is built by the first Update after it.
    if (host.IsWalkthroughRunning())
        return;
    for (FenceGate* gate : ResolvedGates()) {
        // One dirty gate is enough, because a rebuild cuts all the openings again.
        if (gate->IsDirty()) {
            needsRebuild = true;
            break;
        }
    }
    // Gates take their height from the ground, so changed terrain makes the placement stale even
    // when the fence itself has not changed.
    if (host.IsTerrainChanged())
        needsRebuild = true;
    if (needsRebuild)
        Rebuild();
}

void Fence::CollectDependents(std::vector<Object*>& out, int mode)
{
    // Gates are reported for mode -1 alone. Those without a fence or outside the scene are left
    // out, and one already in the list is not added twice.
    if (mode != -1)
        return;
    const SceneHost& host = SceneHost::Get();
    for (FenceGate* gate : ResolvedGates()) {
        if (!gate->HasFence() || !host.HasObject(*gate))
            continue;
        if (std::find(out.begin(), out.end(), gate) == out.end())
            out.push_back(gate);
    }
}

// ---- Drawing and picking

void Fence::Draw(DrawContext& context)
{
    if (!texture && !textureName.empty() && CurrentDevice) {
        // Made before a device existed: the texture loads now and the model takes it.
        EnsureNamedTexture(texture, textureName);
        if (texture)
            BuildGeometry();
    }
    DrawModel(context);
    // A fence whose parent resolves draws its model but no outline of its own.
    if (GetParent().Resolve())
        return;
    const SceneHost& host = SceneHost::Get();
    if (IsSelected())
        shape.Draw(context, host.IsSubObjectMode(), true, 0xFFFFFFFFu);
    else if (HasFlag(kFlagHighlighted))
        shape.Draw(context, false, false, 0xFFA0A0A0u);
}

void Fence::HitTest(RayQuery& query)
{
    if (!query.Accepts(this))
        return;
    const float before = query.hitDistance;
    // Selection and fish queries test the pick model; every other purpose tests the drawn
    // geometry.
    const bool picking = query.purpose == RayQuery::kPurposeSelection || query.purpose == RayQuery::kPurposeFish;
    (picking ? pickModel : model)->HitTest(query, false);
    // The query is claimed just when the model brought the hit closer, so a nearer object found
    // earlier keeps it.
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

// ---- Properties

void Fence::SetPropertyText(int id, const std::string& text, const PropBlob*)
{
    const char* t = text.c_str();
    switch (id) {
    case kPropStyle:
        // Picking the present style again, in any letter case, must not reload the file, as that
        // would overwrite dimensions edited since.
        if (CompareNoCase(text, style) == 0)
            return;
        style = text;
        LoadStyle();
        break;
    case kPropStepped:
        values.stepped = PropertyStream::ParseInt(t) > 0;
        break;
    case kPropSwitchSides:
        values.switchSides = PropertyStream::ParseInt(t) > 0;
        break;
    case kPropTexture:
        SetTexture(text);
        break;
    case kPropRailStyle:
        values.railStyle = PropertyStream::ParseInt(t);
        break;
    case kPropNumRails:
        values.numRails = PropertyStream::ParseInt(t);
        break;
    case kPropCapStyle:
        capStyle = PropertyStream::ParseInt(t);
        break;
    case kPropBoardStyle:
        boardStyle = PropertyStream::ParseInt(t);
        break;
    case kPropPostHeight:
        values.postHeight = PropertyStream::ParseFloat(t);
        break;
    case kPropPostSpacing:
        values.postSpacing = PropertyStream::ParseFloat(t);
        break;
    case kPropElevation: {
        const float value = PropertyStream::ParseFloat(t);
        values.elevation = std::isfinite(value) ? value : 0.0f;
        break;
    }
    case kPropBoardWidth:
        values.boardWidth = PropertyStream::ParseFloat(t);
        break;
    case kPropBoardSpacing:
        values.boardSpacing = PropertyStream::ParseFloat(t);
        break;
    case kPropRailOffset: {
        // The rails must fit between the offsets: at most half of what the rails leave of the post.
        const float limit = (values.postHeight - static_cast<float>(values.numRails) * kRailThickness) * 0.5f;
        // With a post of 72 and 3 rails the limit is (72 - 10.5) * 0.5 = 30.75, so an entry of 40
        // is stored as 30.75.
        values.railOffset = std::min(PropertyStream::ParseFloat(t), limit);
        break;
    }
    case kPropBoardHeight: {
        const float value = PropertyStream::ParseFloat(t);
        // The height may not fall below the board offset: with an offset of 10, an entry of 8 is
        // stored as 10. An entry that is no number fails the comparison and gives the offset too.
        values.boardHeight = value > values.boardOffset ? value : values.boardOffset;
        break;
    }
    case kPropBoardOffset: {
        const float value = PropertyStream::ParseFloat(t);
        // The counterpart of the height rule: an offset above the board height is stored as that
        // height.
        values.boardOffset = value < values.boardHeight ? value : values.boardHeight;
        break;
    }
    default:
        // An id not handled here returns before the mark below, so it causes no rebuild.
        return;
    }
    needsRebuild = true;
}

void Fence::GetPropertyText(int id, std::string& text, PropBlob*)
{
    switch (id) {
    case kPropStyle:
        text = style;
        return;
    case kPropStepped:
        text = std::to_string(values.stepped ? 1 : 0);
        return;
    case kPropSwitchSides:
        text = std::to_string(values.switchSides ? 1 : 0);
        return;
    case kPropTexture:
        text = textureName;
        return;
    case kPropRailStyle:
        text = std::to_string(values.railStyle);
        return;
    case kPropNumRails:
        text = std::to_string(values.numRails);
        return;
    case kPropCapStyle:
        text = std::to_string(capStyle);
        return;
    case kPropBoardStyle:
        text = std::to_string(boardStyle);
        return;
    case kPropPostHeight:
        text = FloatText(values.postHeight);
        return;
    case kPropPostSpacing:
        text = FloatText(values.postSpacing);
        return;
    case kPropRailOffset:
        text = FloatText(values.railOffset);
        return;
    case kPropElevation:
        text = FloatText(values.elevation);
        return;
    case kPropBoardWidth:
        text = FloatText(values.boardWidth);
        return;
    case kPropBoardHeight:
        text = FloatText(values.boardHeight);
        return;
    case kPropBoardSpacing:
        text = FloatText(values.boardSpacing);
        return;
    case kPropBoardOffset:
        text = FloatText(values.boardOffset);
        return;
    default:
        return;
    }
}

void Fence::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    // The values go in by position, so they must follow the field order of PanelValues. The last
    // two are both integers, and swapping them would still compile.
    const PanelValues v{style, textureName, values, boardStyle, capStyle};
    MakeCommonRows(list, v, true);
    MakeAdvancedRows(list, v);
}

void Fence::AddToMaterialList()
{
    AddLengthToMaterialList(Text(ObjectStringIds::kBuilding), kMaterialNameStringId);
}

// ---- File

void Fence::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("Style", style);
    stream.WriteString("Texture", textureName);
    stream.WriteFloat("Elevation", values.elevation);
    stream.WriteBool("Stepped", values.stepped);
    stream.WriteBool("SwitchSides", values.switchSides);
    shape.Save(stream, false);
    // The full set of style values is stored with the fence, so edits made after picking a style
    // survive and Load need not open the style file.
    stream.WriteBool("StylePropsPresent", true);
    WriteStyleKeys(stream);
}

void Fence::Load(PropertyStream& stream)
{
    Object::Load(stream);
    stream.ReadDataName("Style", style, "");
    std::string textureFile;
    stream.ReadDataName("Texture", textureFile, "");
    stream.ReadFloat("Elevation", values.elevation, 0.0f);
    if (!std::isfinite(values.elevation))
        values.elevation = 0.0f;
    stream.ReadBool("Stepped", values.stepped, false);
    stream.ReadBool("SwitchSides", values.switchSides, false);
    SetTexture(textureFile);
    shape.Load(stream, false);
    // Set again after loading so that the outline is open whatever the stream held.
    shape.SetClosed(false);
    bool present = false;
    stream.ReadBool("StylePropsPresent", present, false);
    if (present)
        ReadStyleKeys(stream);
    else
        LoadStyle();
    needsRebuild = true;
    BuildAfterLoad();
}
