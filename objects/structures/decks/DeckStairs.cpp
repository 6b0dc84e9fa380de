/*
 * Keeps a flight of steps on a deck edge and builds its model from a few stored numbers. The
 * attachment record is the one link to the deck, and the placement lives in the root node of the
 * model, where GetTransform reads it back. Loading, property changes and a move to another deck
 * end in Rebuild, which places the root, settles the height and lets Build replace the node tree.
 * That order matters, since both the measuring ray and Build start from the placement.
 * Out-of-range numbers are stored as given and limited only while building.
 */
#include "objects/structures/decks/DeckStairs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/base/App.h"
#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/math/Color4.h"
#include "core/math/Vec3List.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/render/LightingJob.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "objects/structures/decks/Deck.h"
#include "objects/structures/decks/DeckBuilder.h"

namespace {

constexpr int kTotalWidthStringId = 1743;
constexpr int kMaxRiseStringId = 1737;
constexpr int kTreadRunStringId = 1738;
constexpr int kAutoHeightStringId = 1739;
constexpr int kTotalHeightStringId = 1740;
constexpr int kLeftRailingStringId = 1741;
constexpr int kRightRailingStringId = 1742;
// The two scales equal DeckBuilder's kTextureScale and kBoardTextureScale; a change on one side
// alone lets stairs and deck differ.
constexpr float kTextureScale = 0.08f;
constexpr float kTreadTextureScale = 0.03f;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The translation sits in the fourth row of the matrix. A damaged matrix gives the origin, so no
// NaN reaches the ray or the edge search.
Vec3 TranslationOf(const Matrix& m)
{
    const Vec3 t(m._41, m._42, m._43);
    return Finite(t) ? t : Vec3(0.0f, 0.0f, 0.0f);
}

// 64 characters hold any float: the largest prints 39 digits, a sign, the point and six decimals,
// 48 bytes with the terminator.
std::string FloatText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

// A deck's answer to the query segment over its edges.
float NearestEdge(Object& host, const Vec3& a, const Vec3& b, OutlineAttachment& record)
{
    // The cast is unchecked, so this function may only be handed to searches that are limited to
    // ClassIds::Deck, as both uses here are.
    return static_cast<Deck&>(host).FindNearestEdgePoint(a, b, record);
}

// The values of the panel rows.
struct PanelValues
{
    // The defaults describe the class's own rows. GetProps fills the struct by position, so a new
    // or moved field has to be matched there.
    float width = 36.0f;
    float maxRise = 7.0f;
    float run = 7.0f;
    int32_t autoHeight = 1;
    float height = 36.0f;
    int32_t left = 1;
    int32_t right = 1;
};

// Serves the class defaults and the panel of one object alike, which keeps ids and order the same
// in both. The ranges only go to the rows: SetPropertyText stores whatever it parses.
void MakeStairsRows(PropList& list, const PanelValues& values)
{
    list.Add(Object::OptionsRow(DeckStairs::kPropOptions));
    list.Add(Prop::FloatNumber(DeckStairs::kPropWidth, 1, values.width, 0, 12.0f, 600.0f, Text(kTotalWidthStringId),
                               12.0f, 240.0f));
    list.Add(Prop::FloatNumber(DeckStairs::kPropMaxRise, 1, values.maxRise, 1, 4.0f, 36.0f, Text(kMaxRiseStringId)));
    list.Add(Prop::FloatNumber(DeckStairs::kPropRun, 1, values.run, 1, 4.0f, 36.0f, Text(kTreadRunStringId)));
    list.Add(Prop::IntWithParams(DeckStairs::kPropAutoHeight, values.autoHeight, Text(kAutoHeightStringId),
                                 Prop::kTypeCheck));
    list.Add(Prop::FloatNumber(DeckStairs::kPropHeight, 1, values.height, 0, 6.0f, 600.0f, Text(kTotalHeightStringId),
                               4.0f, 360.0f));
    list.Add(
        Prop::IntWithParams(DeckStairs::kPropLeftRailing, values.left, Text(kLeftRailingStringId), Prop::kTypeCheck));
    list.Add(Prop::IntWithParams(DeckStairs::kPropRightRailing, values.right, Text(kRightRailingStringId),
                                 Prop::kTypeCheck));
}

// A rise or run the build can use: 0 or below, or no number, builds with the fallback.
float StepValue(float value)
{
    // 0, a negative number, NaN and infinity all give 7; 20000 gives 12000. The result is above 0,
    // so Build can divide by it.
    return std::isfinite(value) && value > 0.0f ? std::min(value, DeckStairs::kMaxHeight) : DeckStairs::kFallbackStep;
}

// The quad a-b-c-d facing along the wanted normal.
void Face(MeshBuilder& builder, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal,
          float scale)
{
    // The cross product of two edges tells which way the given order faces; when it points away
    // from the wanted normal, the corners are passed backwards. Only the sign of the dot product
    // counts, so the normal need not have unit length.
    const Vec3 n = (b - a).Cross(c - a);
    if (n.x * normal.x + n.y * normal.y + n.z * normal.z >= 0.0f)
        builder.AddQuad(a, b, c, d, scale);
    else
        builder.AddQuad(d, c, b, a, scale);
}

} // namespace

DeckStairs::DeckStairs(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, true);
    char name[32];
    std::snprintf(name, sizeof(name), "DeckStairs%d", App::Get().NextGeneratedNameNumber());
    // The root node has to exist before the first build, because a placement set earlier is kept
    // in it and would otherwise be lost.
    AssignResource(model, App::CreateModel(name));
    if (model && !model->GetRootNode())
        model->SetRootNode(std::make_unique<ModelNode>("", model));
}

DeckStairs::~DeckStairs()
{
    // The deck is told first, while this object is still whole; otherwise it would go on knowing
    // stairs that no longer exist.
    Detach();
    AssignResource(model, static_cast<Model*>(nullptr));
}

void DeckStairs::InitClass()
{
    InitClassDefaults<Object>(ClassIds::DeckStairs, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeStairsRows(list, PanelValues()); });
}

// The values are taken unchecked. Before the stairs hang on a deck the rebuild does nothing, and
// the values wait for the AttachTo that brings one.
void DeckStairs::Init(float newWidth, float newMaxRise, float newRun, bool newAutoHeight, float newHeight, bool left,
                      bool right)
{
    width = newWidth;
    maxRise = newMaxRise;
    run = newRun;
    autoHeight = newAutoHeight;
    height = newHeight;
    leftRailing = left;
    rightRailing = right;
    Rebuild();
}

// ---- Attachment

Deck* DeckStairs::GetDeck() const
{
    return static_cast<Deck*>(attachment.ResolveHost(ClassIds::Deck));
}

Object* DeckStairs::GetHost()
{
    return GetDeck();
}

void DeckStairs::SnapToNearestDeck(const Vec3& point)
{
    OutlineAttachment best;
    if (OutlineAttachment::FindNearestHost(ClassIds::Deck, point, NearestEdge, best))
        AttachTo(best);
}

// Both tests come before any change, so a record that cannot be used leaves the stairs where they
// hang.
void DeckStairs::AttachTo(const OutlineAttachment& record)
{
    auto* deck = static_cast<Deck*>(record.ResolveHost(ClassIds::Deck));
    if (!deck)
        return;
    Matrix placed;
    if (!deck->GetAttachmentTransform(placed, record))
        return;
    // Read before Detach, which clears the host that GetDeck resolves.
    Deck* previous = GetDeck();
    // Detach clears the host in the member record, so the argument must not be a reference to that
    // member: the copy below would then name no deck.
    Detach();
    attachment = record;
    SetRootTransform(placed);
    deck->AddStairs(*this);
    if (previous != deck)
        Rebuild();
}

void DeckStairs::Detach()
{
    // The deck has to be told before the handle is cleared, as the handle is the only way to find
    // it.
    if (Deck* deck = GetDeck())
        deck->RemoveStairs(*this);
    attachment.host = ObjectHandle();
    attachment.pointId = 0;
}

// The flag makes repeated calls harmless: a rebuild that lost its edge point and later updates ask
// for one deletion between them.
void DeckStairs::QueueDeletion()
{
    if (deletionQueued)
        return;
    deletionQueued = true;
    SceneHost::Get().DeleteObjectLater(*this);
}

// When the deck can no longer place the record the model stays put; the next Rebuild deals with
// that case.
void DeckStairs::FollowDeck()
{
    Deck* deck = GetDeck();
    Matrix placed;
    if (deck && deck->GetAttachmentTransform(placed, attachment))
        SetRootTransform(placed);
}

// ---- Building

void DeckStairs::Rebuild()
{
    Deck* deck = GetDeck();
    if (!deck)
        return;
    Matrix placed;
    if (!deck->GetAttachmentTransform(placed, attachment)) {
        // The deck lost the point the stairs hung on: they go.
        QueueDeletion();
        // The object lives on until the queued deletion runs, so the flight is still built, at the
        // identity instead of whatever the failed call left in the matrix.
        placed = Matrix();
    }
    // Has to come before the height: ComputeAutoHeight measures from the placement stored here.
    SetRootTransform(placed);
    builtHeight = autoHeight ? ComputeAutoHeight() : height;
    Build(builtHeight);
    // SetRootTransform took the bounds of the old flight, so they are taken again from the new
    // one.
    bounds = model ? model->GetBounds() : Box();
    NoteBoundsChanged();
    // During an edit the dirty mark waits for EndEdit.
    if (!IsBeingEdited())
        SetDirty();
}

// The ray follows the steepest pitch line and not the vertical, so on sloping ground the height is
// measured near the place where the flight lands. With rise and run at 7 it ends 4200 below and
// 4200 out from the origin.
float DeckStairs::ComputeAutoHeight()
{
    Deck* deck = GetDeck();
    const float rise = StepValue(maxRise);
    const float stepRun = StepValue(run);
    const Matrix at = GetTransform();
    const Vec3 origin = TranslationOf(at);
    Vec3 end(0.0f, -kMeasureSteps * rise, -kMeasureSteps * stepRun);
    end = end.TransformCoord(at);
    if (!Finite(end))
        return height;
    // The ray starts on the edge of the stairs' own deck and could hit it at once, so that deck is
    // left out.
    const RayQuery::Filter filter = [deck](const RayQuery&, Control* object) {
        return object && object != deck &&
               (object->IsKindOf(ClassIds::Deck) || object->IsKindOf(ClassIds::Building) ||
                object->IsKindOf(ClassIds::Patio));
    };
    Vec3 hit;
    if (!CastSceneRay(origin, end, &hit, nullptr, nullptr, deck, nullptr, 0, 0, RayQuery::kPurposeGround, filter))
        return height;
    // Only the vertical drop counts, not the length of the ray. Ground level with or above the
    // origin would give 0 or less, which Build answers with no flight; the lower limit of one rise
    // still yields one step.
    return std::max(origin.y - hit.y, rise);
}

void DeckStairs::Build(float h)
{
    // The results are cleared before any early return, so a build without a flight reports no
    // steps and no railing.
    stepCount = 0;
    railingLength = 0.0f;
    builtRise = 0.0f;
    totalRun = 0.0f;
    if (!model)
        return;
    ++buildCount;
    // Read before SetRootNode, which discards the node that holds it.
    const Matrix placed = GetTransform();
    model->SetRootNode(std::make_unique<ModelNode>("", model));
    ModelNode* root = model->GetRootNode();
    root->SetTransform(placed);
    auto stairsNode = std::make_unique<ModelNode>("Stairs", model);
    auto frameNode = std::make_unique<ModelNode>("Frame", model);

    Deck* deck = GetDeck();
    const float maxStep = StepValue(maxRise);
    const float stepRun = StepValue(run);
    const float w = DeckBuilder::Usable(width, 0.0f, kMaxWidth, 0.0f);
    if (!std::isfinite(h) || !(h > 0.0f)) {
        // No number, or no height: no flight.
        stairsNode->AddChild(frameNode.release());
        // The tree keeps its usual shape, Frame under Stairs under the root, only without meshes.
        root->AddChild(stairsNode.release());
        model->SetBoundsDirty();
        return;
    }
    h = std::min(h, kMaxHeight);
    // The tread lines lie one rise apart from one rise below the boards; the ground is n + 1 rises below them.
    // Low stairs (less than one rise and the margin) get one step all the same, one run deep.
    int n = static_cast<int>(std::floor((h - kStepMargin) / maxStep));
    // The height is split into n + 1 equal rises. A height of 36 with a largest rise of 7 gives
    // floor(35.99 / 7) = 5 treads, a rise of 36 / 6 = 6 and, at a run of 7, a total run of 35. At
    // exactly 14 the margin gives one tread and a rise of 7. Once the step limit applies, the rise
    // grows past the allowed one.
    n = std::clamp(n, 1, kMaxSteps);
    const float rise = h / static_cast<float>(n + 1);
    const float total = static_cast<float>(n) * stepRun;
    stepCount = n;
    builtRise = rise;
    totalRun = total;

    Texture* texture = deck ? deck->GetTexture() : nullptr;
    const Material material(Color4(0xFFFFFFFFu), texture, RenderModeModel, 0, 0);
    MeshBuilder frame(false);
    MeshBuilder treads(false);
    const float left = -w * 0.5f, right = w * 0.5f;

    // The stringers: the side profile, a saw-tooth of the treads above the slope of the underside.
    std::vector<Vec3> profile = {{0.0f, -h, -total}, {0.0f, -h, stepRun - total}, {0.0f, -2.0f * rise, 0.0f}};
    // For two steps with rise and run 7 the outline in (y, z) is (-21, -14), (-21, -7), (-14, 0),
    // then (-7, 0), (-7, -7), (-14, -7), (-14, -14), and it closes down the last riser.
    for (int k = 1; k <= n; ++k) {
        profile.push_back({0.0f, -static_cast<float>(k) * rise, -static_cast<float>(k - 1) * stepRun});
        profile.push_back({0.0f, -static_cast<float>(k) * rise, -static_cast<float>(k) * stepRun});
    }
    Vec3List side;
    // Repeated points are dropped before the polygon is cut up. With one step the foot's rear
    // corner and the top of the underside coincide: at height 14 and rise 7 both are (-14, 0).
    for (const Vec3& p : profile)
        if (side.Size() == 0 || (p - side[side.Size() - 1]).Length() > 1e-4f)
            side.PushBack(p);
    if (side.Size() > 1 && (side[0] - side[side.Size() - 1]).Length() <= 1e-4f)
        side.Resize(side.Size() - 1);
    if (side.Size() >= 3 && w > 0.0f) {
        Vec3List leftSide, rightSide;
        for (int i = 0; i < side.Size(); ++i)
            leftSide.PushBack(Vec3(left, side[i].y, side[i].z));
        // The right side is seen from the opposite direction, so it takes the same points
        // backwards to match its +x normal.
        for (int i = side.Size() - 1; i >= 0; --i)
            rightSide.PushBack(Vec3(right, side[i].y, side[i].z));
        Matrix uv;
        Matrix::SetFaceProjection(uv, leftSide[0], leftSide[1], Vec3(-1.0f, 0.0f, 0.0f), kTextureScale);
        frame.AddConcavePoly(leftSide, Vec3(-1.0f, 0.0f, 0.0f), uv);
        Matrix::SetFaceProjection(uv, rightSide[0], rightSide[1], Vec3(1.0f, 0.0f, 0.0f), kTextureScale);
        frame.AddConcavePoly(rightSide, Vec3(1.0f, 0.0f, 0.0f), uv);
    }

    // The closing faces: the sloped underside, the foot on the ground and the back under the first tread.
    {
        const Vec3 low(0.0f, -h, stepRun - total), high(0.0f, -2.0f * rise, 0.0f);
        const Vec3 slope = high - low;
        // The cross product is (0, -dz, dy) for a slope of (0, dy, dz), square to the underside;
        // it is turned to point down. With a single step the slope has no length and this quad
        // collapses to a line.
        Vec3 normal = Vec3(1.0f, 0.0f, 0.0f).Cross(slope);
        if (normal.y > 0.0f)
            normal = normal * -1.0f;
        Face(frame, Vec3(left, low.y, low.z), Vec3(right, low.y, low.z), Vec3(right, high.y, high.z),
             Vec3(left, high.y, high.z), normal, kTextureScale);
        Face(frame, Vec3(left, -h, stepRun - total), Vec3(right, -h, stepRun - total), Vec3(right, -h, -total),
             Vec3(left, -h, -total), Vec3(0.0f, -1.0f, 0.0f), kTextureScale);
        // Starts at -rise because the first tread lies there, and ends where the sloped underside
        // begins.
        Face(frame, Vec3(left, -rise, 0.0f), Vec3(right, -rise, 0.0f), Vec3(right, -2.0f * rise, 0.0f),
             Vec3(left, -2.0f * rise, 0.0f), Vec3(0.0f, 0.0f, 1.0f), kTextureScale);
    }

    // A board closes the gap under a shallow deck frame.
    const float frameHeight = deck ? DeckBuilder::Usable(deck->GetFrameHeight(), 0.0f, kMaxHeight, 0.0f) : 0.0f;
    // The board runs from the bottom of the deck frame to the top of the first tread, one inch
    // above its line. With a rise of 7 and a frame of 4 it spans -4 to -6; a frame of 6 or more
    // leaves no gap.
    if (frameHeight < rise - 1.0f) {
        const float y0 = -frameHeight, y1 = 1.0f - rise;
        Face(frame, Vec3(left, y0, 0.0f), Vec3(right, y0, 0.0f), Vec3(right, y1, 0.0f), Vec3(left, y1, 0.0f),
             Vec3(0.0f, 0.0f, -1.0f), kTextureScale);
        // The same quad again with the opposite facing, so the board shows from below the deck as
        // well as from the stairs.
        Face(frame, Vec3(left, y0, 0.0f), Vec3(right, y0, 0.0f), Vec3(right, y1, 0.0f), Vec3(left, y1, 0.0f),
             Vec3(0.0f, 0.0f, 1.0f), kTextureScale);
    }

    // The treads, one inch thick and one inch deeper than the run; the risers under their front edges.
    for (int k = 0; k < n; ++k) {
        // With a rise of 6 and a run of 7 the first tread fills y from -6 to -5 and z from -8 to
        // 0; the extra inch in z overhangs the riser at -7.
        const float y = -static_cast<float>(k + 1) * rise;
        const float z = -static_cast<float>(k) * stepRun;
        treads.AddBox(Box(Vec3(left, y, z - stepRun - 1.0f), Vec3(right, y + 1.0f, z)), Matrix(), kTreadTextureScale,
                      true, true);
    }
    // Riser k drops from tread k to the line below it. The last one ends at -(n + 1) rises, which
    // is exactly -h, the ground.
    for (int k = 1; k <= n; ++k) {
        const float z = -static_cast<float>(k) * stepRun;
        const float y0 = -static_cast<float>(k) * rise, y1 = -static_cast<float>(k + 1) * rise;
        Face(frame, Vec3(left, y0, z), Vec3(right, y0, z), Vec3(right, y1, z), Vec3(left, y1, z),
             Vec3(0.0f, 0.0f, -1.0f), kTextureScale);
    }

    // AddRailing builds from x - 3.5 to x. The left side passes its own edge and the right side
    // adds a post width, so both railings stand outside the treads and the full width stays free.
    if (leftRailing)
        AddRailing(frame, left, h, rise, total, stepRun, material);
    if (rightRailing)
        AddRailing(frame, right + DeckBuilder::kPostWidth, h, rise, total, stepRun, material);

    // A mesh is made only when there is at least one triangle; release hands it over to the node.
    if (treads.Indices.size() >= 3)
        stairsNode->AddMesh(treads.CreateMesh(material).release());
    if (frame.Indices.size() >= 3)
        frameNode->AddMesh(frame.CreateMesh(material).release());
    stairsNode->AddChild(frameNode.release());
    root->AddChild(stairsNode.release());
    // Rebuild asks for the bounds right after this, so the model has to work them out anew.
    model->SetBoundsDirty();
}

// One post at the foot, its cap, two sloped rails and the balusters, all between x - 3.5 and x
// except for the cap's own shape. The upper end has no post here.
void DeckStairs::AddRailing(MeshBuilder& frame, float x, float h, float rise, float total, float stepRun,
                            const Material& material)
{
    (void)stepRun;
    Deck* deck = GetDeck();
    const float railHeight = deck ? DeckBuilder::Usable(deck->GetRailHeight(), 0.0f, kMaxHeight, 0.0f) : 0.0f;
    const float spacing = deck ? DeckBuilder::Usable(deck->GetRailSpacing(), 0.0f, kMaxHeight, 0.0f) : 0.0f;
    // The post stands on the ground and its top is measured from one rise above it. Height 36,
    // rise 6 and rail height 36 put the top at 8.5, a post of 44.5.
    const float postTop = rise - h + railHeight + DeckBuilder::kPostTopAboveRail;
    frame.AddBox(Box(Vec3(x - DeckBuilder::kPostWidth, -h, -total), Vec3(x, postTop, DeckBuilder::kPostWidth - total)),
                 Matrix(), kTextureScale, true, false);
    // The cap's parts are baked anew for each railing and moved to the centre of the post. They
    // take the stairs' material, and the node hangs directly under the root, beside Stairs.
    if (Model* cap = deck ? deck->GetCapModel() : nullptr) {
        std::vector<std::unique_ptr<MeshBuilder>> parts;
        DeckBuilder::BakeMeshes(cap, parts);
        auto node = std::make_unique<ModelNode>("Cap", model);
        Matrix at;
        at.SetTranslationXYZ(x - DeckBuilder::kPostHalfWidth, postTop, DeckBuilder::kPostHalfWidth - total);
        node->SetTransform(at);
        for (const auto& part : parts)
            if (part->Indices.size() >= 3)
                node->AddMesh(part->CreateMesh(material).release());
        model->GetRootNode()->AddChild(node.release());
    }
    // The rails climb from the bottom post to the deck edge.
    const float reach = total - DeckBuilder::kPostHalfWidth;
    // Measured from the middle of the post. A run too short for it would give a zero or negative
    // divisor, so such a flight gets no rails.
    if (reach > 0.01f) {
        // With height 36, rise 6 and total run 35 the rail climbs 30 over a reach of 33.25, about
        // 42 degrees, and is about 44.8 long.
        const float slope = std::atan((h - rise) / reach);
        const float length = reach / std::cos(slope);
        // The rail's own frame: x across, z up the slope, y square to both.
        const Vec3 along(0.0f, std::sin(slope), std::cos(slope));
        const Vec3 up(0.0f, std::cos(slope), -std::sin(slope));
        // These are the heights of the rails' top faces, since the box below hangs down from y =
        // 0.
        for (const float y : {rise - h + railHeight, rise - h + DeckBuilder::kBottomRailHigh}) {
            Matrix m;
            m._11 = 1.0f, m._12 = 0.0f, m._13 = 0.0f;
            m._21 = up.x, m._22 = up.y, m._23 = up.z;
            m._31 = along.x, m._32 = along.y, m._33 = along.z;
            // The rail is 3.25 wide and the post 3.5, so an inset of 0.125 centres it.
            m._41 = x - 0.125f, m._42 = y, m._43 = DeckBuilder::kPostHalfWidth - total;
            frame.AddBox(
                Box(Vec3(-DeckBuilder::kRailWidth, -DeckBuilder::kRailThickness, 0.0f), Vec3(0.0f, 0.0f, length)), m,
                kTextureScale, true, false);
        }
    }
    // Counted over the horizontal run, not the longer slope.
    const int m = DeckBuilder::BalusterCount(total, spacing);
    const Vec3 start(x - 1.625f, rise - h - 0.75f, DeckBuilder::kPostHalfWidth - total);
    const Vec3 end(x - 1.625f, -0.75f, 0.0f);
    for (int k = 1; k <= m; ++k) {
        // Dividing by m + 1 leaves equal gaps and keeps both ends free: three balusters stand at
        // 1/4, 1/2 and 3/4.
        const Vec3 p = start + (end - start) * (static_cast<float>(k) / static_cast<float>(m + 1));
        // The start points lie 0.75 under the rail line, so low is 4 above that line, the top of
        // the bottom rail, and high is 1.5 below the top rail's upper face, its underside.
        const float low = p.y + 4.75f, high = p.y + railHeight - 0.75f;
        // The difference is the rail height minus 5.5 for each baluster, so if the first does not
        // fit, none does.
        if (high <= low)
            break;
        frame.AddBox(Box(Vec3(p.x - 0.5f, low, p.z - 0.5f), Vec3(p.x + 0.5f, high, p.z + 0.5f)), Matrix(),
                     kTextureScale, true, false);
    }
    // Adds up over the sides built; two railings on a run of 35 report 70, measured horizontally.
    // Build sets the sum back to 0.
    railingLength += total;
}

// Every change of placement goes through here or Build; the cached bounds have to follow the root
// node, since drawing as boxes and GetBounds use them.
void DeckStairs::SetRootTransform(const Matrix& transform)
{
    if (!model)
        return;
    if (ModelNode* root = model->GetRootNode())
        root->SetTransform(transform);
    bounds = model->GetBounds();
    NoteBoundsChanged();
}

// ---- Placement

Matrix DeckStairs::GetTransform()
{
    ModelNode* root = model ? model->GetRootNode() : nullptr;
    return root ? root->matrix : Matrix();
}

void DeckStairs::SetTransform(const Matrix& transform)
{
    Matrix placed = transform;
    if (Deck* deck = GetDeck()) {
        // The slide works on a copy, so a failed search leaves the attachment as it was. On
        // success the deck's placement replaces the whole matrix, its rotation included.
        OutlineAttachment record = attachment;
        if (record.SlideOnHost(ClassIds::Deck, TranslationOf(transform), NearestEdge)) {
            attachment = record;
            Matrix onEdge;
            if (deck->GetAttachmentTransform(onEdge, attachment))
                placed = onEdge;
            if (!IsBeingEdited())
                SetDirty();
        }
    }
    SetRootTransform(placed);
}

void DeckStairs::EndEdit()
{
    Object::EndEdit();
    SetDirty();
}

// ---- Scene

void DeckStairs::OnAddedToScene()
{
    deletionQueued = false;
    // A copy, because AttachTo clears the member record before it stores the argument.
    const OutlineAttachment record = attachment;
    AttachTo(record);
    // Read or pasted without their deck, the stairs look for the nearest deck once the landscape's decks are in the
    // scene with them.
    if (!HasDeck())
        SnapToNearestDeck(TranslationOf(GetTransform()));
}

void DeckStairs::OnRemovedFromScene()
{
    // Unlike Detach this keeps the record, so stairs put back into the scene find their deck and
    // edge point again.
    if (Deck* deck = GetDeck())
        deck->RemoveStairs(*this);
}

void DeckStairs::Update()
{
    SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    Deck* deck = GetDeck();
    if (!deck) {
        // Its deck is gone, or it came in without one: it goes, asked once.
        if (!deletionQueued) {
            App::Log("%s", kOrphanLogLine);
            QueueDeletion();
        }
        return;
    }
    // The deck's changes reach the stairs by this poll: a dirty deck may have a new edge, texture,
    // frame or railing, all of which the build reads.
    if (deck->IsDirty())
        Rebuild();
}

// ---- Drawing and picking

void DeckStairs::Draw(DrawContext& context)
{
    if (!model)
        return;
    const Settings* settings = Settings::Get();
    if (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected()) {
        DrawBoxWireframe(bounds, 0xFFFFFFFFu);
        return;
    }
    model->Draw(context);
    // The highlight is an editing aid: it is left out in a walkthrough, in rendered images and for
    // stairs that have a parent. Selection wins over the plain highlight.
    const SceneHost& host = SceneHost::Get();
    if (!host.IsWalkthroughRunning() && !(CurrentDevice && CurrentDevice->IsRenderingToImage()) &&
        GetParent().IsNull()) {
        if (IsSelected())
            model->DrawHighlight(context, 0xFFFFFFFFu);
        else if (HasFlag(kFlagHighlighted))
            model->DrawHighlight(context, 0xFFA0A0A0u);
    }
}

void DeckStairs::HitTest(RayQuery& query)
{
    if (!model || !query.Accepts(this))
        return;
    // The query is shared by many objects, so the stairs claim it only when their model brought
    // the hit nearer.
    const float before = query.hitDistance;
    model->HitTest(query, IsSelected());
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

bool DeckStairs::GetScreenRect(ScreenRect& rect)
{
    if (!model)
        return false;
    // An inside-out rectangle, so the first projected point sets all four sides.
    rect = ScreenRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
    return model->GetScreenRect(rect, nullptr);
}

// ---- Lighting

void DeckStairs::ComputeLighting(LightingJob& job)
{
    // Other kinds of lighting job are passed over.
    if (auto* builder = dynamic_cast<LightmapBuilder*>(&job); builder && model)
        model->AddToLightmapBuilder(*builder);
}

void DeckStairs::ReleaseLighting()
{
    if (model)
        model->UseLightmapModes();
}

void DeckStairs::SaveLighting(DataStream& stream)
{
    if (model)
        model->SaveLightmaps(stream);
}

bool DeckStairs::LoadLighting(DataStream& stream)
{
    return model && model->LoadLightmaps(stream);
}

// ---- Properties

void DeckStairs::SetPropertyText(int id, const std::string& text, const PropBlob*)
{
    // An unknown id returns before the rebuild, so only a real change costs one.
    switch (id) {
    case kPropWidth:
        width = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropMaxRise:
        maxRise = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropRun:
        run = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropAutoHeight:
        autoHeight = PropertyStream::ParseInt(text.c_str()) > 0;
        break;
    case kPropHeight:
        height = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropLeftRailing:
        leftRailing = PropertyStream::ParseInt(text.c_str()) > 0;
        break;
    case kPropRightRailing:
        rightRailing = PropertyStream::ParseInt(text.c_str()) > 0;
        break;
    default:
        return;
    }
    Rebuild();
}

// An unknown id leaves the text untouched. The height is the stored one even while the automatic
// height is on.
void DeckStairs::GetPropertyText(int id, std::string& text, PropBlob*)
{
    switch (id) {
    case kPropWidth:
        text = FloatText(width);
        return;
    case kPropMaxRise:
        text = FloatText(maxRise);
        return;
    case kPropRun:
        text = FloatText(run);
        return;
    case kPropAutoHeight:
        text = std::to_string(autoHeight ? 1 : 0);
        return;
    case kPropHeight:
        text = FloatText(height);
        return;
    case kPropLeftRailing:
        text = std::to_string(leftRailing ? 1 : 0);
        return;
    case kPropRightRailing:
        text = std::to_string(rightRailing ? 1 : 0);
        return;
    default:
        return;
    }
}

void DeckStairs::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    // With the automatic height on, the panel shows the height last built; the stored one stays
    // untouched and returns when the option is switched off.
    MakeStairsRows(list, {width, maxRise, run, autoHeight ? 1 : 0, autoHeight ? builtHeight : height,
                          leftRailing ? 1 : 0, rightRailing ? 1 : 0});
}

void DeckStairs::AddToMaterialList()
{
    Deck* deck = GetDeck();
    if (!deck)
        return;
    SceneHost& host = SceneHost::Get();
    const std::string category = Text(ObjectStringIds::kBuilding);
    // The stairs are built with the deck's texture, so its file title names the material.
    const std::string title = FileTitle(deck->GetTextureName());
    char item[512];
    std::snprintf(item, sizeof(item), "%s (%s) - %s", Text(kMaterialNameId).c_str(), title.c_str(),
                  Text(kStepsWordId).c_str());
    host.AddMaterialItem(category, item, static_cast<float>(stepCount), 0);
    if (railingLength > 0.0f) {
        std::snprintf(item, sizeof(item), "%s (%s) - %s", Text(kMaterialNameId).c_str(), title.c_str(),
                      Text(kRailingWordId).c_str());
        host.AddMaterialItem(category, item, railingLength, 1);
    }
}

// ---- File

void DeckStairs::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteMatrix("Xform", GetTransform());
    stream.WriteFloat("Width", width);
    stream.WriteFloat("Rise", maxRise);
    stream.WriteFloat("Run", run);
    stream.WriteInt("AutoHeight", autoHeight ? 1 : 0);
    stream.WriteFloat("Height", height);
    stream.WriteInt("LeftRailing", leftRailing ? 1 : 0);
    stream.WriteInt("RightRailing", rightRailing ? 1 : 0);
    attachment.Save(stream);
}

void DeckStairs::Load(PropertyStream& stream)
{
    Object::Load(stream);
    // A missing key reads as 0: a rise or run of 0 then builds with the fallback, a width of 0
    // gets no stringer sides, and the flags are off.
    Matrix stored;
    stream.ReadMatrix("Xform", stored, Matrix());
    stream.ReadFloat("Width", width, 0.0f);
    stream.ReadFloat("Rise", maxRise, 0.0f);
    stream.ReadFloat("Run", run, 0.0f);
    int32_t flag = 0;
    stream.ReadInt("AutoHeight", flag, 0);
    autoHeight = flag != 0;
    stream.ReadFloat("Height", height, 0.0f);
    stream.ReadInt("LeftRailing", flag, 0);
    leftRailing = flag != 0;
    stream.ReadInt("RightRailing", flag, 0);
    rightRailing = flag != 0;
    // Has to run before the new record is read, while the old one still names the deck to leave.
    Detach();
    attachment.Load(stream);
    // Placed before the deck is looked up, so stairs that find none still stand where they were
    // saved and OnAddedToScene can search from there.
    SetRootTransform(stored);
    if (Deck* deck = GetDeck()) {
        deck->AddStairs(*this);
        Rebuild();
    } else {
        SnapToNearestDeck(TranslationOf(stored));
        Rebuild();
    }
}
