/*
 * Builds a flight of steps that hangs from a point on a patio's outline, and keeps it there as the
 * patio or the flight changes. The attachment record names the patio, an outline point and a
 * fraction along its edge; the patio turns that into a frame with the origin on the edge at the
 * top height, y up and z into the slab, so the flight runs towards negative y and z. Rebuild
 * places the model's root in that frame first, then BuildFlight measures the drop from there and
 * makes the mesh with the patio's texture. Rise, run and width are stored as given and made usable
 * only when read for the build. Stairs that end up without a patio ask for their own deletion at
 * the next update.
 */
#include "objects/structures/patios/PatioStairs.h"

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
#include "app/document/objects/Shape.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/math/Color4.h"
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
#include "objects/structures/patios/Patio.h"

namespace {

constexpr int kWidthStringId = 1743;
constexpr int kRiseStringId = 1737;
constexpr int kRunStringId = 1738;
constexpr int kAutoHeightStringId = 1739;
constexpr int kTotalHeightStringId = 1740;

std::string Text(int id)
{
    return StringResourceFirstLine(id);
}

std::string FloatText(float value)
{
    // The longest finite float in this format takes 47 characters (sign, 39 digits, point and six
    // decimals), so 64 is enough.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One bad component discards the whole position: (5, NaN, 2) gives the origin, not (5, 0, 2).
Vec3 TranslationOf(const Matrix& m)
{
    const Vec3 t(m._41, m._42, m._43);
    return Finite(t) ? t : Vec3(0.0f, 0.0f, 0.0f);
}

// A patio's answer to the query segment over its edges.
float NearestEdge(Object& host, const Vec3& a, const Vec3& b, OutlineAttachment& record)
{
    // Passed as the callback to both FindNearestHost and SlideOnHost, so attaching and sliding
    // measure distance the same way.
    auto* patio = dynamic_cast<Patio*>(&host);
    return patio ? patio->FindNearestEdgePoint(a, b, record) : OutlineAttachment::kNoHost;
}

// A positive size the build can use, or the fallback.
float PositiveOr(float value, float fallback, float limit)
{
    // NaN and infinity are caught before the comparison, so the result is finite and above zero
    // for a positive fallback and limit. BuildFlight divides by the rise and relies on this.
    if (!std::isfinite(value) || value <= 0.0f)
        return fallback;
    return std::min(value, limit);
}

// GetProps fills this by position, so the order of the fields must match the order of the values
// there.
struct PanelValues
{
    float width = PatioStairs::kDefaultWidth;
    float rise = PatioStairs::kDefaultRise;
    float run = PatioStairs::kDefaultRun;
    int32_t autoHeight = 1;
    float height = PatioStairs::kDefaultHeight;
};

// Shared by the class defaults and an object's own panel, so both show the same rows in the same
// order.
void MakeStairsRows(PropList& list, const PanelValues& values)
{
    list.Add(Object::OptionsRow(PatioStairs::kPropOptions));
    list.Add(Prop::FloatNumber(PatioStairs::kPropWidth, 1, values.width, 0, 12.0f, 600.0f, Text(kWidthStringId), 12.0f,
                               240.0f));
    list.Add(Prop::FloatNumber(PatioStairs::kPropRise, 1, values.rise, 1, 4.0f, 36.0f, Text(kRiseStringId)));
    list.Add(Prop::FloatNumber(PatioStairs::kPropRun, 1, values.run, 1, 4.0f, 36.0f, Text(kRunStringId)));
    list.Add(Prop::IntWithParams(PatioStairs::kPropAutoHeight, values.autoHeight, Text(kAutoHeightStringId),
                                 Prop::kTypeCheck));
    list.Add(Prop::FloatNumber(PatioStairs::kPropHeight, 1, values.height, 0, 6.0f, 600.0f, Text(kTotalHeightStringId),
                               4.0f, 360.0f));
}

} // namespace

PatioStairs::PatioStairs(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, true);
    char name[32];
    std::snprintf(name, sizeof(name), "PatioStairs%d", App::Get().NextGeneratedNameNumber());
    AssignResource(model, App::CreateModel(name));
}

// Detaching comes first, while the object is still whole, so that the patio drops its handle to
// these stairs.
PatioStairs::~PatioStairs()
{
    Detach();
    AssignResource(model, static_cast<Model*>(nullptr));
}

void PatioStairs::InitClass()
{
    InitClassDefaults<Object>(ClassIds::PatioStairs, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeStairsRows(list, PanelValues()); });
}

// Without a patio the closing Rebuild returns at once; the numbers then wait until AttachTo finds
// one and builds the flight.
void PatioStairs::Init(const Vec3&, float newWidth, float newRise, float newRun, bool newAutoHeight, float newHeight)
{
    width = newWidth;
    rise = newRise;
    run = newRun;
    autoHeight = newAutoHeight;
    height = newHeight;
    Rebuild();
}

float PatioStairs::UsableRise() const
{
    return PositiveOr(rise, kDefaultRise, kLargestValue);
}

float PatioStairs::UsableRun() const
{
    return PositiveOr(run, kDefaultRun, kLargestValue);
}

// Unlike rise and run, a width of zero stays zero and a negative one counts by its size: -48
// builds 48 wide. Nothing divides by the width.
float PatioStairs::UsableWidth() const
{
    if (!std::isfinite(width))
        return kDefaultWidth;
    return std::min(std::fabs(width), kLargestValue);
}

// ---- Attachment

Patio* PatioStairs::GetPatio() const
{
    // Resolved afresh at each call from the handle, and null when that gives no patio, so callers
    // test the result.
    return dynamic_cast<Patio*>(attachment.ResolveHost(ClassIds::Patio));
}

Object* PatioStairs::GetHost()
{
    return GetPatio();
}

// Moves the stairs to the edge point of the record. The frame is fetched before anything is
// changed, so a record that names no patio, or a point its outline lacks, leaves the present
// attachment as it was. The record must not be this object's own attachment field, because Detach
// clears that field before it is copied.
void PatioStairs::AttachTo(const OutlineAttachment& record)
{
    Patio* before = GetPatio();
    auto* patio = dynamic_cast<Patio*>(record.ResolveHost(ClassIds::Patio));
    if (!patio)
        return;
    Matrix placed;
    if (!patio->GetAttachmentTransform(placed, record))
        return;
    Detach();
    attachment = record;
    SetRootTransform(placed);
    patio->AddStairs(*this);
    // On the same patio only the placement changes here; a different patio may have another
    // texture, slab height or ground below, so the flight is built again.
    if (patio != before)
        Rebuild();
}

// The patio is told before the record is cleared, since GetPatio finds it through that record.
// Does no harm when nothing is attached.
void PatioStairs::Detach()
{
    if (Patio* patio = GetPatio())
        patio->RemoveStairs(*this);
    attachment.host = ObjectHandle();
    attachment.pointId = 0;
}

// When no edge is found the stairs stay unattached, and Update later queues their deletion.
void PatioStairs::SnapToNearestPatio(const Vec3& point)
{
    OutlineAttachment best;
    if (OutlineAttachment::FindNearestHost(ClassIds::Patio, point, NearestEdge, best))
        AttachTo(best);
}

void PatioStairs::QueueDeletion()
{
    // Both Rebuild and Update can ask for deletion, over several ticks; the flag lets only the
    // first request through until the stairs are added to the scene again.
    if (deletionQueued)
        return;
    deletionQueued = true;
    SceneHost::Get().DeleteObjectLater(*this);
}

// ---- Placement

void PatioStairs::SetRootTransform(const Matrix& transform)
{
    if (ModelNode* root = model ? model->GetRootNode() : nullptr) {
        root->SetTransform(transform);
        // The bounds depend on the root's transform, so they go stale with a move even though the
        // mesh is the same.
        model->SetBoundsDirty();
    }
    NoteBoundsChanged();
}

Matrix PatioStairs::GetTransform()
{
    ModelNode* root = model ? model->GetRootNode() : nullptr;
    return root ? root->matrix : Matrix();
}

// On a patio only the translation of the given transform counts: the stairs slide to the nearest
// edge point and take their rotation from that edge. The given transform is used as it is when
// there is no patio or the slide or the frame lookup fails. The flight itself is not rebuilt or
// measured again here.
void PatioStairs::SetTransform(const Matrix& transform)
{
    Matrix placed = transform;
    if (Patio* patio = GetPatio()) {
        OutlineAttachment record = attachment;
        if (record.SlideOnHost(ClassIds::Patio, TranslationOf(transform), NearestEdge)) {
            attachment = record;
            Matrix onEdge;
            if (patio->GetAttachmentTransform(onEdge, attachment))
                placed = onEdge;
            // During an edit the dirty mark is held back; EndEdit sets it once.
            if (!IsBeingEdited())
                SetDirty();
        }
    }
    SetRootTransform(placed);
}

// ---- The flight

void PatioStairs::Rebuild()
{
    Patio* patio = GetPatio();
    // With no patio there is no frame, texture or slab height to build from, so the model keeps
    // what it had.
    if (!patio)
        return;
    Matrix placed;
    if (!patio->GetAttachmentTransform(placed, attachment)) {
        // The edge is gone: the stairs go, and the build below runs at the origin meanwhile.
        QueueDeletion();
        placed = Matrix();
    }
    // Must come before BuildFlight, because MeasureHeight casts its ray from the root's transform.
    SetRootTransform(placed);
    BuildFlight(*patio);
    if (!IsBeingEdited())
        SetDirty();
}

// Casts a ray from the edge down the pitch of the flight, so the ground is found out where the
// steps lead rather than right under the edge. The answer is the vertical drop to the hit, at
// least one riser: an origin at y 30 and a hit at y 6 give 24. If the ray hits nothing or its end
// is not finite, the stored height is used.
float PatioStairs::MeasureHeight()
{
    const Matrix frame = GetTransform();
    const Vec3 origin = TranslationOf(frame);
    Vec3 end(0.0f, -kMeasureSteps * UsableRise(), -kMeasureSteps * UsableRun());
    end = end.TransformCoord(frame);
    Patio* own = GetPatio();
    const RayQuery::Filter filter = [](const RayQuery&, Control* object) {
        return object && (object->IsKindOf(ClassIds::Patio) || object->IsKindOf(ClassIds::Building));
    };
    Vec3 hit;
    if (!Finite(end) ||
        !CastSceneRay(origin, end, &hit, nullptr, nullptr, own, nullptr, 0, 0, RayQuery::kPurposeGround, filter))
        return height;
    return std::max(origin.y - hit.y, UsableRise());
}

void PatioStairs::BuildFlight(Patio& patio)
{
    ++buildCount;
    // The placement lives on the root node that is about to be replaced. It has to be put on the
    // new root before MeasureHeight reads it further down.
    const Matrix kept = GetTransform();
    model->SetRootNode(std::make_unique<ModelNode>("", model));
    model->GetRootNode()->SetTransform(kept);
    auto node = std::make_unique<ModelNode>("PatioStairs", model);

    const float maxRise = UsableRise();
    const float tread = UsableRun();
    const float w = UsableWidth();
    float total = autoHeight ? MeasureHeight() : height;
    total = std::isfinite(total) ? std::clamp(total, 0.0f, kLargestValue) : 0.0f;
    // The risers are as high as they may be and all the same.
    const double steps = 1.0 + std::floor((static_cast<double>(total) - 0.01) / maxRise);
    const int count = static_cast<int>(std::clamp(steps, 1.0, static_cast<double>(kMaxTreads)));
    float r = total / static_cast<float>(count);
    if (!(r > 0.0f))
        r = 0.0f;
    // The slab's own edge serves as the first riser, so there is one tread fewer than there are
    // risers.
    int treads = count - 1;
    offset = 0.0f;
    // A slab thinner than one riser: one more tread, the flight raised so that the first tread lies level with the
    // slab's bottom.
    const float slab = patio.UsableHeight();
    // For a drop of 24, a maximum rise of 7 and a slab of 2 there are four risers of 6. As 2 is
    // less than 6, the flight gets four treads instead of three and an offset of 4, which puts the
    // underside of the first tread at -6 + 4 = -2.
    if (slab < r) {
        treads = count;
        offset = r - slab;
        total += r;
    }
    stepCount = std::max(treads, 1);
    riser = r;

    const int n = stepCount;
    const float depth = static_cast<float>(n) * tread;
    const float half = w * 0.5f;
    const float scale = 1.0f / patio.UsableMatSize();
    MeshBuilder builder(true);
    // The two sides: the stepped profile in (y, z), planar-mapped.
    std::vector<Vec3> profile;
    // Skips a point equal to the one before it, so that the polygon has no edge of zero length.
    auto add = [&profile](float y, float z) {
        const Vec3 p(0.0f, y, z);
        if (profile.empty() || !(profile.back() == p))
            profile.push_back(p);
    };
    add(-total, -depth);
    add(-total, 0.0f);
    add(-r, 0.0f);
    // Walks down the steps from the patio outwards. With three treads, r 6, tread 10 and total 24
    // it adds (-6, -10), (-12, -10), (-12, -20), (-18, -20) and (-18, -30); the last riser is the
    // closing edge back to the first point (-24, -30).
    for (int i = 1; i <= n; ++i) {
        const auto fi = static_cast<float>(i);
        add(-fi * r, -fi * tread);
        if (i < n)
            add(-(fi + 1.0f) * r, -fi * tread);
    }
    // With a single tread and no extra riser the walk ends on its starting point. Two points then
    // remain, and the size check below leaves the sides out.
    if (profile.size() > 1 && profile.back() == profile.front())
        profile.pop_back();
    // Takes the texture's u from z and its v from y. The sides have a constant x, so the ordinary
    // mapping would smear one column of the texture across them.
    Matrix sideMapping;
    sideMapping._11 = 0.0f, sideMapping._31 = scale;
    sideMapping._22 = scale, sideMapping._33 = 0.0f;
    if (profile.size() >= 3) {
        Vec3List left, right;
        for (const Vec3& p : profile)
            left.PushBack(Vec3(-half, p.y, p.z));
        // Run backwards, so that the right side winds the opposite way and faces +x.
        for (auto it = profile.rbegin(); it != profile.rend(); ++it)
            right.PushBack(Vec3(half, it->y, it->z));
        builder.AddConcavePoly(left, Vec3(-1.0f, 0.0f, 0.0f), sideMapping);
        builder.AddConcavePoly(right, Vec3(1.0f, 0.0f, 0.0f), sideMapping);
    }
    // Against the patio edge, and underneath.
    builder.AddQuad(Vec3(-half, -total, 0.0f), Vec3(half, -total, 0.0f), Vec3(half, -r, 0.0f), Vec3(-half, -r, 0.0f),
                    scale);
    builder.AddQuad(Vec3(-half, -total, 0.0f), Vec3(-half, -total, -depth), Vec3(half, -total, -depth),
                    Vec3(half, -total, 0.0f), scale);
    for (int i = 1; i <= n; ++i) {
        const auto fi = static_cast<float>(i);
        // The tread board, reaching one unit past the riser in front of it.
        Box board;
        board.min = Vec3(-half, -fi * r, -fi * tread - 1.0f);
        board.max = Vec3(half, -fi * r + 1.0f, -(fi - 1.0f) * tread);
        builder.AddBox(board, Matrix(), scale, true, true);
        // The riser in front of it, facing away from the patio, down to the next tread or the flight's bottom (a
        // single tread lying on the ground has no riser below it).
        const float z = -fi * tread;
        const float below = std::max(-(fi + 1.0f) * r, -total);
        builder.AddQuad(Vec3(-half, -fi * r, z), Vec3(half, -fi * r, z), Vec3(half, below, z), Vec3(-half, below, z),
                        scale);
    }
    if (builder.Indices.size() >= 3) {
        const Material material(Color4(0xFFFFFFFFu), patio.GetTexture(), RenderModeModel, 0, 0);
        std::unique_ptr<Mesh> mesh = builder.CreateMesh(material);
        // The lift goes into the vertices and not the root's transform, which has to stay the
        // exact frame on the edge: it is what gets saved and what the height is measured from.
        if (offset > 0.0f) {
            Matrix lift;
            lift.SetTranslationXYZ(0.0f, offset, 0.0f);
            mesh->TransformVertices(lift);
        }
        node->AddMesh(mesh.release());
    }
    model->GetRootNode()->AddChild(node.release());
    model->SetBoundsDirty();
    NoteBoundsChanged();
    // GetProps shows this as the height while the automatic height is on.
    builtHeight = total;
}

// ---- Scene

void PatioStairs::OnAddedToScene()
{
    deletionQueued = false;
    // A copy is needed: AttachTo clears the attachment field through Detach before it reads the
    // record.
    const OutlineAttachment record = attachment;
    AttachTo(record);
    // Second try for stairs whose Load found no patio, from the position kept then.
    if (snapOnAdding && !HasPatio())
        SnapToNearestPatio(snapFrom);
    snapOnAdding = false;
}

void PatioStairs::OnRemovedFromScene()
{
    // The stairs' own record is kept, so OnAddedToScene can attach them to the same edge point
    // again.
    if (Patio* patio = GetPatio())
        patio->RemoveStairs(*this);
}

void PatioStairs::Update()
{
    SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    Patio* patio = GetPatio();
    if (!patio) {
        // Its patio is gone, or it came in without one: it goes, told once.
        if (!deletionQueued) {
            App::Log("%s", kOrphanLogLine);
            QueueDeletion();
        }
        return;
    }
    // The stairs watch the patio's dirty mark, so a changed outline, texture or slab height
    // reaches them without the patio calling them.
    if (patio->IsDirty())
        Rebuild();
}

// Makes up for the dirty marks that Rebuild and SetTransform leave out during an edit.
void PatioStairs::EndEdit()
{
    Object::EndEdit();
    SetDirty();
}

// ---- Drawing and picking

void PatioStairs::Draw(DrawContext& context)
{
    if (!model)
        return;
    const Settings* settings = Settings::Get();
    if (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected()) {
        DrawBoxWireframe(model->GetBounds(), 0xFFFFFFFFu);
        return;
    }
    model->Draw(context);
    const SceneHost& host = SceneHost::Get();
    // Highlights are for editing only: none in a walkthrough, in a rendered image, or when the
    // stairs have a parent.
    if (!host.IsWalkthroughRunning() && !(CurrentDevice && CurrentDevice->IsRenderingToImage()) &&
        GetParent().IsNull()) {
        if (IsSelected())
            model->DrawHighlight(context, 0xFFFFFFFFu);
        else if (HasFlag(kFlagHighlighted))
            model->DrawHighlight(context, 0xFFA0A0A0u);
    }
}

void PatioStairs::HitTest(RayQuery& query)
{
    if (!model || !query.Accepts(this))
        return;
    const float before = query.hitDistance;
    model->HitTest(query, IsSelected());
    // The stairs claim the query only if their model brought the hit closer, so a nearer object
    // found earlier keeps it.
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

bool PatioStairs::GetScreenRect(ScreenRect& rect)
{
    if (!model)
        return false;
    // Starts inside out, the usual start for a rectangle grown by minimum and maximum.
    rect = ScreenRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
    return model->GetScreenRect(rect, nullptr);
}

const Box& PatioStairs::GetBounds()
{
    return model->GetBounds();
}

// ---- Lighting

void PatioStairs::ComputeLighting(LightingJob& job)
{
    // Other kinds of lighting job are passed over.
    if (auto* builder = dynamic_cast<LightmapBuilder*>(&job); builder && model)
        model->AddToLightmapBuilder(*builder);
}

void PatioStairs::ReleaseLighting()
{
    if (model)
        model->UseLightmapModes();
}

void PatioStairs::SaveLighting(DataStream& stream)
{
    if (model)
        model->SaveLightmaps(stream);
}

bool PatioStairs::LoadLighting(DataStream& stream)
{
    return model && model->LoadLightmaps(stream);
}

// ---- Properties

void PatioStairs::SetPropertyText(int id, const std::string& text, const PropBlob*)
{
    switch (id) {
    case kPropWidth:
        width = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropRise:
        rise = PropertyStream::ParseFloat(text.c_str());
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
    default:
        return;
    }
    Rebuild();
}

void PatioStairs::GetPropertyText(int id, std::string& text, PropBlob*)
{
    switch (id) {
    case kPropWidth:
        text = FloatText(width);
        return;
    case kPropRise:
        text = FloatText(rise);
        return;
    case kPropRun:
        text = FloatText(run);
        return;
    case kPropAutoHeight:
        text = std::to_string(autoHeight ? 1 : 0);
        return;
    case kPropHeight:
        // This is the stored height even when the automatic height is on, whereas the panel row
        // from GetProps shows the built one.
        text = FloatText(height);
        return;
    default:
        return;
    }
}

void PatioStairs::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeStairsRows(list, {width, rise, run, autoHeight ? 1 : 0, autoHeight ? builtHeight : height});
}

void PatioStairs::AddToMaterialList()
{
    Patio* patio = GetPatio();
    if (!patio)
        return;
    char item[512];
    std::snprintf(item, sizeof(item), "%s (%s) - %s", Text(kMaterialItemStringId).c_str(),
                  FileTitle(patio->GetTextureName()).c_str(), Text(kStepsStringId).c_str());
    // The quantity is the number of treads from the last build, not of risers.
    SceneHost::Get().AddMaterialItem(Text(ObjectStringIds::kBuilding), item, static_cast<float>(stepCount), 0);
}

// ---- File

void PatioStairs::Save(PropertyStream& stream)
{
    Object::Save(stream);
    // Load uses this matrix only when the saved attachment cannot be restored; otherwise the frame
    // is worked out again from the patio.
    stream.WriteMatrix("Xform", GetTransform());
    stream.WriteFloat("Width", width);
    stream.WriteFloat("Rise", rise);
    stream.WriteFloat("Run", run);
    stream.WriteInt("AutoHeight", autoHeight ? 1 : 0);
    stream.WriteFloat("Height", height);
    attachment.Save(stream);
}

void PatioStairs::Load(PropertyStream& stream)
{
    Object::Load(stream);
    Matrix stored;
    stream.ReadMatrix("Xform", stored, Matrix());
    // A missing rise or run reads as 0, which the build replaces with its default.
    stream.ReadFloat("Width", width, 0.0f);
    stream.ReadFloat("Rise", rise, 0.0f);
    stream.ReadFloat("Run", run, 0.0f);
    int32_t automatic = 0;
    stream.ReadInt("AutoHeight", automatic, 0);
    autoHeight = automatic != 0;
    stream.ReadFloat("Height", height, 0.0f);
    // Must precede reading the new record, which would overwrite the handle to the old patio and
    // leave that patio holding these stairs.
    Detach();
    attachment.Load(stream);
    // A record naming a patio whose outline lacks the point is no attachment: the stairs look for the nearest edge.
    if (Patio* patio = GetPatio(); patio && patio->GetShape()->FindPointId(attachment.pointId) < 0)
        attachment.host = ObjectHandle();
    if (Patio* patio = GetPatio()) {
        patio->AddStairs(*this);
        Rebuild();
    } else {
        // Taken onto the nearest patio from where it stood, which builds it there; with none it stays unbuilt and
        // goes at its first update.
        snapFrom = TranslationOf(stored);
        snapOnAdding = true;
        SnapToNearestPatio(snapFrom);
    }
}
