/*
 * Turns a closed outline and a set of board, cap and railing settings into a deck model, and keeps
 * attached stairs in step with it. Setters mostly just mark the deck as needing a rebuild; Update
 * later runs Rebuild, which refreshes the outline and, except during a drag, has BuildModel feed
 * everything to DeckBuilder. The build leaves behind the top height, the railing length and an
 * inverse transform, which stair placement, the material list and SetTransform then use. Stairs
 * are held by handle, and each one's attachment record names an edge by point id and a fraction
 * along it.
 */
#include "objects/structures/decks/Deck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "objects/structures/decks/DeckBuilder.h"
#include "objects/structures/decks/DeckStairs.h"

namespace {

constexpr int kBoardDirectionStringId = 1736;
constexpr int kCapStyleStringId = 1696;
constexpr int kCapStylesStringId = 1703;
constexpr int kRailingStringId = 1735;
constexpr int kDeckingStringId = 1509;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

// The values of the panel rows: a new deck's (the class's defaults) or a deck's own.
struct PanelValues
{
    // GetProps fills this struct by position, so the order of the fields must match the order of
    // the values there.
    std::string texture = Deck::kDefaultTexture;
    float elevation = 10.0f;
    float boardDir = 0.0f;
    int32_t capStyle = Deck::kDefaultCapStyle;
    int32_t railing = 1;
};

// Serves both the class defaults and the panel of a placed deck, so the two cannot drift apart.
// Frame height, rail height and rail spacing have no row here, though SetPropertyText and
// GetPropertyText handle them.
void MakeDeckRows(PropList& list, const PanelValues& values)
{
    using namespace ObjectStringIds;
    const auto classId = static_cast<uint32_t>(ClassIds::Deck);
    list.Add(Object::OptionsRow(Deck::kPropOptions));
    list.Add(Prop(Deck::kPropTexture, values.texture, Prop::kTypeTexture, Text(kMaterial), Deck::kTextureFolder,
                  Text(kDeckingStringId), classId));
    list.Add(Prop::FloatNumber(Deck::kPropElevation, 1, values.elevation, 1, Deck::kMinElevation, Deck::kMaxElevation,
                               Text(kElevation), 10.0f, 360.0f));
    list.Add(
        Prop::FloatNumber(Deck::kPropBoardDir, 2, values.boardDir, 0, 0.0f, 359.0f, Text(kBoardDirectionStringId)));
    // The row's title and its list of choices travel in one string, the title first and a comma
    // between.
    list.Add(Prop::IntWithParams(Deck::kPropCapStyle, values.capStyle,
                                 Text(kCapStyleStringId) + "," + Text(kCapStylesStringId), Prop::kTypeList));
    list.Add(Prop(Deck::kPropEditPoints, "", Prop::kTypeToggle, Text(kEditPoints), ""));
    list.Add(Prop::IntWithParams(Deck::kPropRailing, values.railing, Text(kRailingStringId), Prop::kTypeCheck));
}

// The check box of a channel's value over the edited points: no edited point, differing values, or on and off.
int32_t ChannelValueAsBool(const Shape& shape, int channel)
{
    if (shape.GetChannelCount() <= channel)
        return 0;
    const float v = shape.GetChannelValue(channel);
    // Both markers are ordinary floats, so they must be tested before the sign; otherwise they
    // would be read as plain on or off.
    if (v == Shape::kNoEditedPoint)
        return static_cast<int32_t>(0x80000001u);
    if (v == Shape::kMixedValue)
        return 0x7FFFFFFF;
    return v > 0.0f ? 1 : 0;
}

bool FiniteVec(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string FloatText(float value)
{
    // Room enough for any finite float: the largest prints as 39 digits, a point and 6 decimals,
    // or 47 characters with a sign. 10 becomes "10.000000".
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

DeckStairs* StairsOf(const ObjectHandle& held)
{
    // The kind is checked before the static_cast. A handle that resolves to nothing, or to another
    // kind of object, gives null, so callers test the result.
    auto* object = dynamic_cast<Object*>(held.Resolve());
    return object && object->IsKindOf(ClassIds::DeckStairs) ? static_cast<DeckStairs*>(object) : nullptr;
}

} // namespace

Deck::Deck(const ObjectHandle& ownHandle) : OutlineObject(ownHandle, OutlinePropIds{-1, -1, -1, -1, -1})
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, true);
    shape.SetClosed(true);
    // BuildModel and SetTransform use the model without a null test, so it has to exist from
    // construction on. No geometry is built yet; SetDeckTexture only leaves the rebuild mark set.
    CreateModel("Deck");
    SetDeckTexture(DefaultProps().GetString(kPropTexture, kDefaultTexture));
}

Deck::~Deck()
{
    // Assigning null is how the deck lets go of the two resources it assigned itself.
    AssignResource(boardTexture, static_cast<Texture*>(nullptr));
    AssignResource(capModel, static_cast<Model*>(nullptr));
}

void Deck::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Deck, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeDeckRows(list, PanelValues()); });
}

void Deck::Init(const Vec3List& points, const std::string& textureName_, float newElevation, float newBoardDir,
                int32_t newCapStyle, bool railings)
{
    shape.SetPoints(Matrix(), points, std::vector<float>(static_cast<size_t>(points.Size()), 1.0f), true, nullptr);
    shape.SetChannelCount(1, -1);
    // Channel 0 is the railing switch, one value per outline point: 1 with railings, 0 without.
    // The channel must be created before its values are set.
    const std::vector<float> values(static_cast<size_t>(points.Size()), railings ? 1.0f : 0.0f);
    shape.SetChannelInfo(0, 0.0f, 1.0f, &values, true);
    elevation = newElevation;
    boardDir = newBoardDir;
    capStyle = newCapStyle;
    SetDeckTexture(textureName_);
    // Builds at once instead of waiting for the next Update.
    Rebuild();
}

// Derives the name of the board picture from the decking picture: "wood\oak.jpg" gives
// "wood\board\oak_boards.jpg". The folder part has to keep its closing backslash for this to work.
std::string Deck::BoardTextureName(const std::string& name)
{
    const PathParts parts = SplitPath(name);
    return parts.drive + parts.folder + "board\\" + parts.name + "_boards" + parts.extension;
}

// Keeps the decking texture and its board texture paired; setting one without the other would
// leave boards of the old material.
void Deck::SetDeckTexture(const std::string& name)
{
    SetTexture(name);
    boardTextureName = BoardTextureName(name);
    AssignNamedTexture(boardTexture, boardTextureName, boardTextureName);
    needsRebuild = true;
}

void Deck::EnsureRailingChannel()
{
    // An outline may arrive from a file with no channel at all, and the railing text can only be
    // written to one that exists.
    if (shape.GetChannelCount() < 1)
        shape.SetChannelCount(1, -1);
    shape.SetChannelInfo(0, 0.0f, 1.0f, nullptr, true);
}

void Deck::LoadCapModel()
{
    Model* wanted = nullptr;
    // Styles 1 to 3 index the cap table from 0, so style 2 takes kCapModels[1]. Any other style,
    // or no device, means no cap model. The test is needed because the style comes unchecked from
    // panel text and files.
    if (capStyle >= 1 && capStyle <= 3 && CurrentDevice)
        wanted = App::GetModel(kCapModels[capStyle - 1]);
    AssignResource(capModel, wanted);
}

// ---- Drawing

void Deck::Draw(DrawContext& context)
{
    if ((!texture && !textureName.empty()) || (!boardTexture && !boardTextureName.empty())) {
        // Made before a device existed: the textures load now and the model takes them.
        EnsureNamedTexture(texture, textureName);
        EnsureNamedTexture(boardTexture, boardTextureName);
        if (texture || boardTexture)
            BuildModel();
    }
    DrawModel(context);
    // With a parent, only the model is drawn, even if the deck is selected or highlighted.
    if (GetParent().Resolve())
        return;
    const SceneHost& host = SceneHost::Get();
    if (IsSelected())
        shape.Draw(context, host.IsSubObjectMode(), true, 0xFFFFFFFFu);
    else if (HasFlag(kFlagHighlighted))
        shape.Draw(context, false, false, 0xFFA0A0A0u);
}

// ---- Changes

void Deck::Update()
{
    SceneHost& host = SceneHost::Get();
    // A pending rebuild mark is kept through the walkthrough and acted on afterwards.
    if (host.IsWalkthroughRunning())
        return;
    // The builder is given the place and width of each attached flight, so a changed flight calls
    // for a new deck model as well.
    for (const ObjectHandle& held : stairs)
        if (DeckStairs* flight = StairsOf(held); flight && flight->IsDirty())
            needsRebuild = true;
    if (host.IsTerrainChanged())
        needsRebuild = true;
    if (needsRebuild)
        Rebuild();
}

// Runs in one of two ways. Normally the model is built anew and the stairs are updated against it.
// During a drag the costly build is skipped: the outline is refreshed, the stairs merely follow,
// and EndEdit asks for the full build later.
void Deck::Rebuild()
{
    shape.SetSharpness(100.0f);
    shape.Rebuild(GroundHeightHost::kWalkways, 0.0f, -1);
    // Kind 0 counts as no drag and gets the full build; -1 is what EndEdit leaves behind.
    const bool dragged = IsBeingEdited() && editKind != 0 && editKind != -1;
    if (!dragged) {
        BuildModel();
        NoteBoundsChanged();
        // The deck stays marked dirty while its flights update, and the mark is cleared only at
        // the end.
        SetDirty();
        // The loop runs over a copy, because AddStairs and RemoveStairs change the list and a
        // flight calling either would invalidate the iterators.
        for (const ObjectHandle& held : std::vector<ObjectHandle>(stairs))
            if (DeckStairs* flight = StairsOf(held)) {
                flight->Update();
                // A flight left dirty would make the next Update rebuild the deck again.
                flight->ClearDirty();
            }
    } else {
        if (!SceneHost::Get().IsSubObjectMode())
            for (const ObjectHandle& held : std::vector<ObjectHandle>(stairs))
                if (DeckStairs* flight = StairsOf(held))
                    flight->FollowDeck();
        // BuildModel does not run during a drag, so topHeight is still that of the last full
        // build.
        shape.Rebuild(0, topHeight, -1);
    }
    // Cleared after the flights have run, so a mark set by AddStairs or RemoveStairs in the
    // meantime does not start a second rebuild.
    needsRebuild = false;
    ClearDirty();
    SceneHost::Get().ObjectChanged(*this);
}

void Deck::BuildModel()
{
    ++buildCount;
    EnsureNamedTexture(texture, textureName);
    EnsureNamedTexture(boardTexture, boardTextureName);
    LoadCapModel();
    // The settings only point at these meshes, so they must live until Build has returned.
    std::vector<std::unique_ptr<MeshBuilder>> caps;
    DeckBuilder::BakeMeshes(capModel, caps);
    DeckSettings settings;
    settings.deckTexture = texture;
    // A missing board picture gives the deck's own texture.
    settings.boardTexture = boardTexture && boardTexture->IsFromFile() ? boardTexture : texture;
    settings.elevation = elevation;
    settings.frameHeight = frameHeight;
    settings.boardDir = boardDir;
    settings.railHeight = railHeight;
    settings.railSpacing = railSpacing;
    settings.capMeshes = &caps;
    for (const ObjectHandle& held : stairs)
        if (DeckStairs* flight = StairsOf(held))
            if (const OutlineAttachment* record = flight->GetAttachment();
                record && record->host.Index == handle.Index && record->host.Magic == handle.Magic)
                settings.stairs.push_back({record->pointId, record->dist, flight->GetWidth()});
    DeckBuilder builder;
    // Besides filling the model, the build sets the top height on which stairs are placed and the
    // railing length for the material list.
    builder.Build(*model, shape, settings, topHeight, railingLength);
    // Remembers the transform the geometry was built under, so that SetTransform can work out the
    // move since then. If it has no inverse, the identity stands in.
    buildInverse = shape.GetTransform();
    if (!buildInverse.TryInvert())
        buildInverse = Matrix();
}

void Deck::RebuildChanged()
{
    needsRebuild = true;
}

void Deck::SetTransform(const Matrix& transform)
{
    shape.SetTransform(transform);
    needsRebuild = true;
    // Shows the deck at its new place before the rebuild comes. The inverse takes away the
    // transform already in the geometry: built at x = 10 and moved to x = 15, the root shifts by
    // 5, not 15.
    if (ModelNode* root = model->GetRootNode())
        root->SetTransform(buildInverse * transform);
}

void Deck::BeginEdit(int kind)
{
    Object::BeginEdit(kind);
    // Rebuild reads the kind to tell a drag from an edit that can be built in full.
    editKind = kind;
}

void Deck::EndEdit()
{
    Object::EndEdit();
    // Tested before the kind is reset: a drag has skipped BuildModel, so the model is now behind
    // the outline, while kind 0 was built all along.
    if (editKind != 0)
        needsRebuild = true;
    editKind = -1;
}

void Deck::InsertPoint(int index, const ShapePoint& point, bool notify)
{
    Object::InsertPoint(index, point, notify);
    ReapplyStairs();
}

int Deck::InsertPointAt(RayQuery& query, int mode)
{
    const int index = Object::InsertPointAt(query, mode);
    ReapplyStairs();
    return index;
}

bool Deck::DeletePoint(int index, bool notify)
{
    const bool deleted = Object::DeletePoint(index, notify);
    ReapplyStairs();
    return deleted;
}

// Gives each flight its own transform again after the outline's points change, since its record
// may no longer fit. A flight at 0.75 of an edge that gets a new point in the middle now stands at
// 0.5 of the second half.
void Deck::ReapplyStairs()
{
    for (const ObjectHandle& held : std::vector<ObjectHandle>(stairs))
        if (DeckStairs* flight = StairsOf(held))
            flight->SetTransform(flight->GetTransform());
}

// ---- Attached stairs

void Deck::CollectDependents(std::vector<Object*>& out, int mode)
{
    if (mode != -1)
        return;
    const SceneHost& host = SceneHost::Get();
    for (const ObjectHandle& held : stairs) {
        DeckStairs* flight = StairsOf(held);
        if (!flight || !flight->HasDeck())
            continue;
        // The output list may already hold entries from other callers, so a flight present in it
        // is not added twice; one that is no longer in the scene is left out.
        if (std::find(out.begin(), out.end(), flight) != out.end() || !host.HasObject(*flight))
            continue;
        out.push_back(flight);
    }
}

void Deck::AddStairs(Object& flight)
{
    const ObjectHandle held(&flight);
    // Adding the same flight twice keeps one entry.
    if (std::find(stairs.begin(), stairs.end(), held) == stairs.end())
        stairs.push_back(held);
    // While either one is being edited no rebuild is asked for here. EndEdit marks the deck after
    // its own edit, and Update marks it when a flight is dirty.
    if (!IsBeingEdited() && !flight.IsBeingEdited())
        needsRebuild = true;
}

void Deck::RemoveStairs(Object& flight)
{
    const ObjectHandle held(&flight);
    const auto found = std::find(stairs.begin(), stairs.end(), held);
    // Removing a flight that is not in the list is harmless.
    if (found != stairs.end())
        stairs.erase(found);
    if (!IsBeingEdited() && !flight.IsBeingEdited())
        needsRebuild = true;
}

Vec3List Deck::WorldPoints() const
{
    Vec3List points;
    const int n = shape.GetNumPoints();
    for (int i = 0; i < n; ++i)
        points.PushBack(shape.GetPoint(i));
    return points;
}

// Tries every edge, including the closing one from the last point to the first, and keeps the one
// closest to the query line. The record is written only on success; with kNoEdge it keeps its old
// contents.
float Deck::FindNearestEdgePoint(const Vec3& lineStart, const Vec3& lineEnd, OutlineAttachment& record) const
{
    const int n = shape.GetNumPoints();
    if (n < 2 || !FiniteVec(lineStart) || !FiniteVec(lineEnd))
        return kNoEdge;
    // Distances are compared squared, so the starting value rules out edges 10,000,000 units away
    // or more.
    float best = 1e14f;
    int bestIndex = -1;
    float bestDist = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Vec3 a = shape.GetPoint(i);
        const Vec3 b = shape.GetPoint((i + 1) % n);
        if (!FiniteVec(a) || !FiniteVec(b))
            continue;
        Vec3 onQuery, onEdge;
        float mQuery = 0.0f, mEdge = 0.0f;
        if (!LineLineClosestPoints(lineStart, lineEnd, a, b, onQuery, onEdge, mQuery, mEdge))
            continue;
        const Vec3 d = onEdge - onQuery;
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        // The strict comparison lets the earlier edge win a tie, and a NaN distance never wins.
        if (squared < best) {
            best = squared;
            bestIndex = i;
            bestDist = mEdge;
        }
    }
    if (bestIndex < 0)
        return kNoEdge;
    record.host = ObjectHandle(this);
    record.pointId = shape.GetPointId(bestIndex);
    // The fraction runs from the named point towards the next one, as GetAttachmentTransform
    // expects.
    record.dist = bestDist;
    return std::sqrt(best);
}

// Turns an attachment record back into a world transform at deck height. False means the edge no
// longer exists; corners that are not finite still give true, with the identity.
bool Deck::GetAttachmentTransform(Matrix& out, const OutlineAttachment& record) const
{
    out = Matrix();
    const int index = shape.FindPointId(record.pointId);
    const int n = shape.GetNumPoints();
    if (index < 0 || n < 2)
        return false;
    Vec3 p0 = shape.GetPoint(index);
    Vec3 p1 = shape.GetPoint((index + 1) % n);
    const float board = std::isfinite(topHeight) ? topHeight : 0.0f;
    // Both ends are put at the top of the deck, so the frame is level even where the outline
    // follows uneven ground.
    p0.y = p1.y = board;
    if (!FiniteVec(p0) || !FiniteVec(p1))
        return true;
    // The frame stands at p1: x runs back towards p0 along the edge, y is up, z lies across the edge.
    const Vec3 up(0.0f, 1.0f, 0.0f);
    const Vec3 along = p0 - p1;
    const float length = along.Length();
    // When both corners coincide there is no direction to normalise, so a fixed axis is used
    // instead of dividing by zero.
    const Vec3 xAxis = length > 1e-6f ? along * (1.0f / length) : Vec3(1.0f, 0.0f, 0.0f);
    Vec3 zAxis = xAxis.Cross(up);
    const float zLength = zAxis.Length();
    zAxis = zLength > 1e-6f ? zAxis * (1.0f / zLength) : Vec3(0.0f, 0.0f, 1.0f);
    Matrix frame;
    frame._11 = xAxis.x, frame._12 = xAxis.y, frame._13 = xAxis.z;
    frame._21 = up.x, frame._22 = up.y, frame._23 = up.z;
    frame._31 = zAxis.x, frame._32 = zAxis.y, frame._33 = zAxis.z;
    frame._41 = p1.x, frame._42 = p1.y, frame._43 = p1.z;
    Matrix local;
    // The z axis changes sides with the direction in which the points run. A half turn for
    // outlines whose normal points down keeps flights facing the same side of the deck either way.
    if (PolygonNormalOfList(WorldPoints()).y < 0.0f)
        local.RotateY(3.14159265f);
    const float dist = std::isfinite(record.dist) ? std::clamp(record.dist, 0.0f, 1.0f) : 0.0f;
    // The frame starts at p1 while the fraction counts from p0, hence 1 - dist. On an edge of
    // length 10, a dist of 0.25 moves 7.5 back from p1, which is 2.5 from p0.
    local.SetTranslationXYZ((1.0f - dist) * length, 0.0f, 0.0f);
    out = local * frame;
    return true;
}

// ---- Properties

void Deck::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    // Known ids store their value and fall through to the rebuild mark at the end, so several
    // changes cost one rebuild. Unknown ids return without marking.
    switch (id) {
    case kPropTexture:
        SetDeckTexture(text);
        break;
    case kPropElevation:
        elevation = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropBoardDir:
        boardDir = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropCapStyle:
        capStyle = PropertyStream::ParseInt(text.c_str());
        break;
    case kPropFrameHeight:
        frameHeight = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropRailHeight:
        railHeight = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropRailSpacing:
        railSpacing = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropRailing:
        EnsureRailingChannel();
        // A railing text the shape does not accept leaves the deck unmarked.
        if (!shape.SetChannelText(0, text, blob))
            return;
        break;
    default:
        return;
    }
    needsRebuild = true;
}

void Deck::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropTexture:
        text = textureName;
        return;
    case kPropElevation:
        text = FloatText(elevation);
        return;
    case kPropBoardDir:
        text = FloatText(boardDir);
        return;
    case kPropCapStyle:
        text = std::to_string(capStyle);
        return;
    case kPropFrameHeight:
        text = FloatText(frameHeight);
        return;
    case kPropRailHeight:
        text = FloatText(railHeight);
        return;
    case kPropRailSpacing:
        text = FloatText(railSpacing);
        return;
    case kPropRailing:
        // Without a railing channel the caller's text stays as it was, as it does for an unknown
        // id.
        if (shape.GetChannelCount() > 0)
            shape.GetChannelText(0, text, blob);
        return;
    default:
        return;
    }
}

void Deck::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    // The railing box reflects the points being edited, not the whole deck, so it can also show
    // the mixed or no-point state.
    MakeDeckRows(list, {textureName, elevation, boardDir, capStyle, ChannelValueAsBool(shape, 0)});
}

void Deck::AddToMaterialList()
{
    SceneHost& host = SceneHost::Get();
    const std::string category = Text(ObjectStringIds::kBuilding);
    const std::string title = FileTitle(textureName);
    char item[512];
    std::snprintf(item, sizeof(item), "%s (%s)", Text(kMaterialNameId).c_str(), title.c_str());
    // The area is measured on the outline's curve, not on its corner points alone.
    host.AddMaterialItem(category, item, PolygonArea(shape.GetCurve().points), 5);
    // The length comes from the last build, so a deck without railings adds no second item.
    if (railingLength > 0.0f) {
        std::snprintf(item, sizeof(item), "%s (%s) - %s", Text(kMaterialNameId).c_str(), title.c_str(),
                      Text(kRailingWordId).c_str());
        host.AddMaterialItem(category, item, railingLength, 1);
    }
}

// ---- File

void Deck::Save(PropertyStream& stream)
{
    // The common object data goes first, then the settings, then the outline; Load takes them in
    // the same order.
    Object::Save(stream);
    stream.WriteString("Texture", textureName);
    stream.WriteFloat("Elevation", elevation);
    stream.WriteFloat("FrameHeight", frameHeight);
    stream.WriteFloat("BoardDir", boardDir);
    stream.WriteFloat("RailHeight", railHeight);
    stream.WriteFloat("RailSpacing", railSpacing);
    stream.WriteInt("CapStyle", capStyle);
    shape.Save(stream, false);
}

void Deck::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string name;
    stream.ReadDataName("Texture", name, kDefaultTexture);
    // Missing values become 0 here, not a new deck's defaults: a file without an elevation gives
    // 0, where the panel default is 10.
    stream.ReadFloat("Elevation", elevation, 0.0f);
    stream.ReadFloat("FrameHeight", frameHeight, 0.0f);
    stream.ReadFloat("BoardDir", boardDir, 0.0f);
    stream.ReadFloat("RailHeight", railHeight, 0.0f);
    stream.ReadFloat("RailSpacing", railSpacing, 0.0f);
    stream.ReadInt("CapStyle", capStyle, 0);
    SetDeckTexture(name);
    shape.Load(stream, false);
    // A deck's outline is closed whatever the file says, since edges wrap from the last point to
    // the first.
    shape.SetClosed(true);
    // Has to follow the shape's load, which decides whether there is a channel; the rebuild comes
    // last, when all the settings are in place.
    EnsureRailingChannel();
    Rebuild();
}
