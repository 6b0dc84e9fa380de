/*
 * Places one catalog model on the ground and turns its size, angles and elevation into the matrix
 * the model is drawn, picked and measured under. Loading, panel edits, scaling and scene notices
 * first store placement values and then reach Rebuild, which finds the ground, tilts if asked,
 * sets the root matrix and refreshes the bounds. SetModel measures a new model before that, since
 * Rebuild divides by the measured extent. Materials are kept beside the model and put onto it
 * again after it changes. Water parts exist between BeginLiveview and EndLiveview and widen the
 * bounds meanwhile.
 */
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "objects/plants/models/Light.h"
#include "objects/plants/models/Rock.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <numbers>

#include "app/base/App.h"
#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/ChangedObjects.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropBlob.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "engine/water/WaterRippleEmitter.h"
#include "core/base/ObjectTable.h"

namespace {

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;
constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;

// Puts the model's root under a matrix, unless it stands under these very bits already: it then keeps the bounds it
// has, which are of its vertices under that matrix (a model copy is made with its bounds; the first frame after an
// open places every model where the load placed it).
void PlaceRoot(Model& model, const Matrix& world)
{
    ModelNode* root = model.GetRootNode();
    // The comparison is of bits, not values: 0.0 and -0.0 count as different, which costs one
    // needless SetTransform but cannot leave the root under a wrong matrix.
    if (std::memcmp(&root->matrix, &world, sizeof(Matrix)) != 0)
        root->SetTransform(world);
}

// Up to this many changed objects a model could stand on are each asked whether they place it; of more, an index of
// their boxes gives those under it.
constexpr size_t kStandablesAskedInTurn = 16;

constexpr int kNameStringId = 1623;
constexpr int kMaterialNameStringId = 1147;
constexpr int kAccessoriesStringId = 1505;
constexpr int kWidthStringId = 1704;
constexpr int kHeightStringId = 1705;
constexpr int kDepthStringId = 1706;
constexpr int kRotateXStringId = 1707;
constexpr int kRotateYStringId = 1708;
constexpr int kRotateZStringId = 1709;
constexpr int kAlignStringId = 1759;
constexpr int kEditMaterialsStringId = 1797;

// Walkthrough fading: models smaller than the first size fade between the first two distances, models smaller than
// the second between the second and third; larger ones never fade.
constexpr float kSmallModel = 24.0f;
constexpr float kMediumModel = 72.0f;
constexpr float kNear = 360.0f;
constexpr float kMiddle = 720.0f;
constexpr float kFar = 960.0f;

float ClampAsinDegrees(float value)
{
    // Rounding can leave a component of a unit vector slightly past 1, such as 1.0000001, and asin
    // would answer NaN for it, which would then spread through the whole matrix.
    return std::asin(std::clamp(value, -1.0f, 1.0f)) * kDegrees;
}

PropBlob BlobOf(const Vec3& v)
{
    // Three packed floats, 12 bytes, are the form VecOfBlob accepts back.
    const float floats[3] = {v.x, v.y, v.z};
    return PropBlob(floats, sizeof floats);
}

bool VecOfBlob(const PropBlob* blob, Vec3& out)
{
    // A null blob, or one of another size than 12 bytes, gives false and leaves out untouched.
    // SetPropertyText relies on that, as it passes its live size as out.
    const uint8_t* data = blob && blob->GetSize() == 12 ? blob->GetData() : nullptr;
    if (!data)
        return false;
    float floats[3];
    // Copied as bytes, so the blob's data needs no float alignment.
    std::memcpy(floats, data, sizeof floats);
    out = Vec3(floats[0], floats[1], floats[2]);
    return true;
}

// The values of the panel rows: a new accessory's (the class's defaults) or an accessory's own. The edit panel
// alone shows the size and the turn.
struct PanelValues
{
    // GetProps fills this struct by position, so the order of the fields must match the list
    // there. A swap of two fields of like type, such as minSize and maxSize, would still compile.
    std::string model = Accessory::kDefaultModel;
    int classId = ClassIds::Accessory;
    float elevation = 0.0f;
    bool align = false;
    const char* className = "";
    Vec3 size;
    Vec3 angles;
    bool aspect = true;
    float minSize = Accessory::kMinSize;
    float maxSize = Accessory::kMaxSize;
    float sizeSliderMax = 0.0f;
};

// The rows after the title. The add panel has the model, the elevation and the alignment; the edit panel keeps its
// sections open (the advanced one under the class's name) and adds the size, the turn, the proportions and the
// materials.
void MakeAccessoryRows(PropList& list, Object::PanelMode mode, const PanelValues& values)
{
    using namespace ObjectStringIds;
    const bool edit = mode == Object::PanelMode::kObject;
    list.Add(Object::OptionsRow(Accessory::kPropOptions, edit ? "1" : ""));
    list.Add(Prop(Accessory::kPropModel, values.model, Prop::kTypeModel, StringResourceFirstLine(kModel),
                  "data\\accessory\\", StringResourceFirstLine(kAccessoriesStringId),
                  static_cast<uint32_t>(values.classId)));
    list.Add(Prop::FloatNumber(Accessory::kPropElevation, 1, values.elevation, 0, -120.0f, 600.0f,
                               StringResourceFirstLine(kElevation), 0.0f, 120.0f));
    const Prop align = Prop::IntWithParams(Accessory::kPropAlign, values.align ? 1 : 0,
                                           StringResourceFirstLine(kAlignStringId), Prop::kTypeCheck);
    if (!edit) {
        // The add panel ends here, with the alignment after the elevation; the edit panel puts the
        // same row after the turns.
        list.Add(align);
        return;
    }
    list.Add(
        Prop(Accessory::kPropAdvanced, StringResourceFirstLine(kAdvanced), Prop::kTypeSection, "1", values.className));
    // Pairs a row id with its axis: width is x, depth is z and height is y. The rows appear in the
    // order of this table, which differs from the numeric order of the ids.
    const struct
    {
        int id;
        float value;
        int stringId;
    } sizes[] = {{Accessory::kPropWidth, values.size.x, kWidthStringId},
                 {Accessory::kPropDepth, values.size.z, kDepthStringId},
                 {Accessory::kPropHeight, values.size.y, kHeightStringId}};
    // The typed value may range up to maxSize, while the last argument is the separate and usually
    // shorter sizeSliderMax.
    for (const auto& row : sizes)
        list.Add(Prop::FloatNumber(row.id, 1, row.value, 0, values.minSize, values.maxSize,
                                   StringResourceFirstLine(row.stringId), values.minSize, values.sizeSliderMax));
    const struct
    {
        int id;
        float value;
        int stringId;
    } turns[] = {{Accessory::kPropAngleX, values.angles.x, kRotateXStringId},
                 {Accessory::kPropAngleY, values.angles.y, kRotateYStringId},
                 {Accessory::kPropAngleZ, values.angles.z, kRotateZStringId}};
    for (const auto& row : turns)
        list.Add(Prop::FloatNumber(row.id, 2, row.value, 0, -359.0f, 359.0f, StringResourceFirstLine(row.stringId)));
    list.Add(align);
    list.Add(Prop::IntWithParams(Accessory::kPropAspect, values.aspect ? 1 : 0, StringResourceFirstLine(kScaleEvenly),
                                 Prop::kTypeCheck));
    list.Add(
        Prop(Accessory::kPropMaterials, StringResourceFirstLine(kEditMaterialsStringId), Prop::kTypeButton, "", ""));
}

} // namespace

Accessory::Accessory(const ObjectHandle& ownHandle) : PlacedObject(ownHandle, AngleForm::kWrappedDegrees) {}

Accessory::~Accessory()
{
    AssignResource(model, static_cast<Model*>(nullptr));
}

void Accessory::InitClass()
{
    // The default rows come from a PanelValues with nothing set, in tool mode, so they stop before
    // the size and turn rows.
    InitClassDefaults<Object>(ClassIds::Accessory, DefaultProps(), kPropTitle, kNameStringId,
                              [](PropList& list) { MakeAccessoryRows(list, PanelMode::kTool, PanelValues()); });
}

// ---- Placement

void Accessory::Init(const std::string& path, const Vec3& pos, const Vec3& newSize, const Vec3& newAngles,
                     float newElevation, bool align, bool keepAspect)
{
    // All placement fields are stored before SetModel, because it ends in Rebuild, which reads
    // them. A size of zero on all axes is replaced there by the model's own, and with align set
    // the x and z angles given here are overwritten by the slope of the ground.
    position = pos;
    size = newSize;
    SetAngles(newAngles);
    elevation = newElevation;
    alignToTerrain = align;
    aspect = keepAspect;
    SetModel(path);
}

void Accessory::SetAngles(const Vec3& degrees)
{
    // Stores the angles without rebuilding; both callers go on to a rebuild themselves.
    angleX = degrees.x;
    angle = degrees.y;
    angleZ = degrees.z;
}

void Accessory::SetSize(const Vec3& newSize, bool rebuild)
{
    // With rebuild false, the matrix and bounds stay those of the old size until the next Rebuild.
    size = newSize;
    if (rebuild)
        Rebuild();
}

Object* Accessory::MakeForTestRow(const std::string& file, const Vec3& position)
{
    auto* accessory = CreateObjectOf<Accessory>(ClassIds::Accessory);
    // The zero vector for the size makes SetModel take the model's measured extent.
    if (accessory)
        accessory->Init(file, position, Vec3(), Vec3(), 0.0f, false, true);
    return accessory;
}

std::string Accessory::GetModelName() const
{
    return model ? model->GetName() : std::string();
}

void Accessory::SetModel(const std::string& path)
{
    // The effects were made from the parts of the model about to be replaced, so they go while
    // that model is still held.
    ClearPartEffects();
    Model* instance = Resources::GetModelInstance(path, "");
    // The names are compared before the assignment, while the old model can still be asked. Having
    // no old model, failing to get the new one or a different file all drop the materials; a
    // difference in letter case alone does not.
    if (!model || !instance || !EqualsNoCase(model->GetName(), instance->GetName()))
        customMaterials.Clear();
    AssignResource(model, instance);
    // Without a model the size, extent and centre keep their earlier values, and nothing is
    // rebuilt.
    if (!model)
        return;
    if (!customMaterials.IsEmpty())
        customMaterials.Apply(*model);
    // The identity matrix makes GetBounds measure the model unscaled and unturned. Measured under
    // an earlier placement, the extent would already contain a scale, and Rebuild would apply it
    // twice.
    PlaceRoot(*model, Matrix());
    const Box box = model->GetBounds();
    const Vec3 extent = box.IsEmpty() ? Vec3() : box.Size();
    // At least 1 on each axis, because the extent is a divisor in Rebuild, KeepAspect and GetSize.
    // A flat model of 40 by 0 by 20 is taken as 40 by 1 by 20.
    modelExtent = Vec3(std::max(extent.x, 1.0f), std::max(extent.y, 1.0f), std::max(extent.z, 1.0f));
    // All three axes must be near zero for the size to count as unset; a single zero axis is left
    // as given.
    if (std::fabs(size.x) < 1e-6f && std::fabs(size.y) < 1e-6f && std::fabs(size.z) < 1e-6f)
        size = modelExtent;
    // In unscaled model units; Rebuild scales it to find the point the model turns about.
    modelCentre = box.IsEmpty() ? Vec3() : box.Center();
    model->SetSortMode(0);
    Rebuild();
}

bool Accessory::CanStandOnFilter(Control* object)
{
    if (!object)
        return false;
    // An id of 0 is passed over without being asked of the object.
    for (int id : {ClassIds::Pond, ClassIds::Deck, ClassIds::DeckStairs, ClassIds::Patio, ClassIds::PatioStairs})
        if (id != 0 && object->IsKindOf(id))
            return true;
    return false;
}

// The model's size picks the pair of distances, and the fade is linear between them. A largest
// extent of 20 fades from 360 to 720, so at 540 it gives 1 - 180 / 360 = 0.5; an extent of 48
// fades from 720 to 960, so at 840 it gives 1 - 120 / 240 = 0.5.
float Accessory::FadeAt(float largest, float distanceSquared)
{
    if (largest >= kMediumModel)
        return 1.0f;
    const float nearD = largest < kSmallModel ? kNear : kMiddle;
    const float farD = largest < kSmallModel ? kMiddle : kFar;
    // Both ends are compared as squares, so the square root is taken just for models inside the
    // fading band.
    if (distanceSquared <= nearD * nearD)
        return 1.0f;
    if (distanceSquared > farD * farD)
        return 0.0f;
    const float f = 1.0f - (std::sqrt(distanceSquared) - nearD) / (farD - nearD);
    // A share of 0.01 or less becomes 0, which lets Draw leave early instead of drawing a sliver.
    return f <= 0.01f ? 0.0f : f;
}

bool Accessory::CanStandOn(Object* object)
{
    return CanStandOnFilter(object);
}

float Accessory::GroundHeightAt(const Vec3& point, Object** hitObject)
{
    // The filter goes through the virtual CanStandOn, so a derived class that overrides it changes
    // the ground here and the notices answered in OnNotify together.
    const RayQuery::Filter filter = [this](const RayQuery&, Control* object) {
        return object && object->IsSceneObject() && CanStandOn(static_cast<Object*>(object));
    };
    Object* hit = nullptr;
    const float height = ::GroundHeightAt(point, nullptr, nullptr, &hit, this, 3, nullptr, 0, 0, filter);
    // The caller's pointer is written even when no object was hit; it is then null, meaning that
    // no object carries the point.
    if (hitObject)
        *hitObject = hit;
    return height;
}

void Accessory::Rebuild()
{
    if (!model)
        return;
    Object* hit = nullptr;
    const float ground = GroundHeightAt(position, &hit);
    // Remembered for IsPlacedBy, and set afresh on each rebuild, so it is empty once no object is
    // under the position.
    standOn = hit ? ObjectHandle(hit) : ObjectHandle();

    if (alignToTerrain) {
        const Vec3 half = model->GetBounds().Size() * 0.5f;
        Vec3 corners[4] = {{position.x - half.x, 0, position.z - half.z},
                           {position.x - half.x, 0, position.z + half.z},
                           {position.x + half.x, 0, position.z + half.z},
                           {position.x + half.x, 0, position.z - half.z}};
        // Each corner finds its own ground, so one may lie on a deck while another lies on the
        // terrain.
        for (Vec3& corner : corners)
            corner.y = GroundHeightAt(corner, nullptr);
        // Newell's normal of the four corners: upward on level ground in this order.
        Vec3 normal;
        // Summing over the edges uses all four corners, which need not lie in one plane. With
        // corners at x and z of plus and minus 1 on level ground, the sum is (0, 8, 0); where the
        // height equals z, it is (0, 8, -8). The length does not matter, as the vectors derived
        // from it are normalized.
        for (int i = 0; i < 4; ++i) {
            const Vec3& a = corners[i];
            const Vec3& b = corners[(i + 1) % 4];
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
        }
        // The heading is laid onto the slope: side is level across the heading as far as the slope
        // allows, and forward2 runs along the ground. For the normal (0, 8, -8) and angle 0, side
        // is (1, 0, 0) and forward2 is (0, 0.707, 0.707).
        Matrix turn;
        turn.RotateY(angle * kRadians);
        Vec3 forward(0, 0, 1);
        turn.TransformPoints(&forward, 1);
        Vec3 side = normal.Cross(forward);
        side.NormalizeVec3();
        Vec3 forward2 = side.Cross(normal);
        forward2.NormalizeVec3();
        // The height of a unit vector is the sine of its tilt, so 0.707 in forward2 gives an
        // angleX of 45 degrees and 0 in side gives an angleZ of 0. If the corners span no area,
        // the normal and side are zero, and the model stays upright.
        angleX = side.LengthSquared() > 0.0f ? ClampAsinDegrees(forward2.y) : 0.0f;
        angleZ = side.LengthSquared() > 0.0f ? ClampAsinDegrees(side.y) : 0.0f;
    }

    // The size is in scene units and the matrix needs factors: an extent of 100 placed at 50 gives
    // 0.5.
    const Vec3 scale(size.x / modelExtent.x, size.y / modelExtent.y, size.z / modelExtent.z);
    const Vec3 centre(modelCentre.x * scale.x, modelCentre.y * scale.y, modelCentre.z * scale.z);
    Matrix world;
    // The order matters. Scaling comes first, then the scaled centre is moved to the origin so
    // that the turns happen about it. Turning before that move would swing the model round its
    // file origin instead.
    world.ScaleBy(scale);
    world.Translate(Vec3() - centre);
    world.RotateZ(angleZ * kRadians);
    // Negated, because a positive angleX stands for ground that rises ahead, as taken from
    // forward2 above.
    world.RotateX(-angleX * kRadians);
    world.RotateY(angle * kRadians);
    // Undoes the move to the origin, so the box keeps its offset from the file's origin. A model
    // whose origin lies at its foot therefore stands on the ground instead of sinking to its
    // middle.
    world.Translate(centre);
    // The height is the ground found plus the elevation; position.y takes no part in this sum.
    world.Translate(Vec3(position.x, ground + elevation, position.z));
    PlaceRoot(*model, world);
    // Read after PlaceRoot, so it is the box under the new matrix. Live water is added back, since
    // the model's box alone would lose it, and the change is announced once the box is complete.
    bounds = model->GetBounds();
    if (!partEffects.IsEmpty())
        bounds.Extend(partEffects.GetBounds());
    NoteBoundsChanged();
    SetDirty();
}

void Accessory::KeepAspect()
{
    if (!aspect)
        return;
    // Width leads, and the other two axes follow from it. For an extent of 10 by 20 by 5 and a
    // width of 4000, the factor 400 gives a height of 8000; with a maximum of 5952 the factor
    // falls to 297.6, and the size becomes 2976 by 5952 by 1488.
    size.x = std::min(size.x, maxSize);
    float r = size.x / modelExtent.x;
    size.y = r * modelExtent.y;
    size.z = r * modelExtent.z;
    if (size.y > maxSize) {
        r = maxSize / modelExtent.y;
        size = Vec3(r * modelExtent.x, maxSize, r * modelExtent.z);
    }
    // Runs after the height check on the already reduced size. It can just lower the factor
    // further, so the height stays within the limit.
    if (size.z > maxSize) {
        r = maxSize / modelExtent.z;
        size = Vec3(r * modelExtent.x, r * modelExtent.y, maxSize);
    }
}

// ---- Frames

void Accessory::Update()
{
    if (SceneHost::Get().IsTerrainChanged())
        Rebuild();
    Object::Update();
}

void Accessory::OnAddedToScene()
{
    SceneHost::Get().AddSceneDependent(*this);
}

bool Accessory::IsPlacedBy(Object& object)
{
    if (&object == this || !CanStandOn(&object))
        return false;
    // Asked before the boxes: an object that has just moved away may no longer overlap, yet the
    // model must still drop from it.
    if (standOn == ObjectHandle(&object))
        return true;
    const Box other = object.GetBounds();
    // Touching edges count as meeting. Height is left out because an object at another height can
    // still become the ground below the position.
    return other.min.x <= bounds.max.x && bounds.min.x <= other.max.x && other.min.z <= bounds.max.z &&
           bounds.min.z <= other.max.z;
}

void Accessory::OnNotify(Control* sender, uintptr_t a, uintptr_t b, uintptr_t c)
{
    // The notice code is the Scene class id in the high bits and the event number in the low ones;
    // b then carries a pointer, whose type depends on the event.
    const uintptr_t scene = static_cast<uintptr_t>(ClassIds::Scene) << 16;
    if (a == (scene | 2) && b != 0) {
        if (IsPlacedBy(*reinterpret_cast<Object*>(b)))
            Rebuild();
        return;
    }
    if (a == (scene | ChangedObjects::kCode) && b != 0) {
        // Only what a model of this class may stand on is looked at, picked once for every model of the class.
        const auto& changed = *reinterpret_cast<const ChangedObjects*>(b);
        const auto admits = [this](Object* object) { return CanStandOn(object); };
        // The choice is stored under the class id and shared, so CanStandOn must give the same
        // answer for all models of one class and must not depend on the state of a single one.
        const std::vector<Object*>& standable = changed.Matching(GetClassId(), admits);
        if (standable.size() <= kStandablesAskedInTurn) {
            for (Object* object : standable) {
                if (IsPlacedBy(*object)) {
                    Rebuild();
                    // One rebuild takes in the whole batch, so the first match ends the search.
                    return;
                }
            }
            return;
        }
        // Of many, only the one the model stands on and those under its box can place it.
        PlanIndex& plan = changed.PlanOfMatching(GetClassId(), admits);
        std::vector<uint32_t> near;
        // The object stood on is added by its handle, since its new box may lie elsewhere and
        // Overlapping would then miss it.
        if (const int32_t on = plan.Find(standOn); on >= 0)
            near.push_back(static_cast<uint32_t>(on));
        plan.Overlapping(bounds, near);
        for (uint32_t i : near) {
            // The index gives candidates by position in standable; IsPlacedBy still decides.
            if (IsPlacedBy(*standable[i])) {
                Rebuild();
                return;
            }
        }
        return;
    }
    Object::OnNotify(sender, a, b, c);
}

void Accessory::Draw(DrawContext& context)
{
    if (!model)
        return;
    const Settings* settings = Settings::Get();
    if (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected()) {
        DrawBoxWireframe(bounds, 0xFFFFFFFFu);
        return;
    }
    const SceneHost& host = SceneHost::Get();
    const bool walkthrough = host.IsWalkthroughRunning();
    float fade = 1.0f;
    // Fading is for the live walkthrough: while a movie is recorded or a back picture is enabled,
    // models are drawn whole at any distance.
    if (walkthrough && !host.IsRecordingMovie() && !(settings && settings->IsBackPictureEnabled())) {
        const Box box = model->GetBounds();
        const Vec3 extent = box.Size();
        fade = FadeAt(std::max({extent.x, extent.y, extent.z}), (box.Center() - context.eye).LengthSquared());
        if (fade <= 0.0f)
            return;
    }
    // Comes after the fade's early return, so the water of a hidden model is not drawn either.
    if (walkthrough && !partEffects.IsEmpty())
        partEffects.Draw(context);
    if (fade >= 1.0f) {
        model->Draw(context);
    } else if (fade > 0.01f) {
        ModelNode* root = model->GetRootNode();
        const Matrix kept = root->matrix;
        Matrix thin;
        thin.ScaleXYZ(fade, 1.0f, fade);
        // The thinning stands first in the product, so it acts along the model's own x and z
        // before the placement. It is written straight to the field instead of through
        // SetTransform, and put back after the draw, because picking, GetTransform and the
        // comparison in PlaceRoot all read this matrix.
        root->matrix = thin * kept;
        model->Draw(context);
        root->matrix = kept;
    }
    // Outlines belong to editing, and an accessory with a parent draws none of its own.
    if (!walkthrough && GetParent().IsNull()) {
        if (IsSelected())
            model->DrawHighlight(context, 0xFFFFFFFFu);
        else if (HasFlag(kFlagHighlighted))
            model->DrawHighlight(context, 0xFFA0A0A0u);
    }
}

// ---- Picking

void Accessory::HitTest(RayQuery& query)
{
    if (!model || !query.Accepts(this))
        return;
    // The query may already hold a nearer hit from another object, so this one claims it just when
    // the model's test has shortened the distance.
    const float before = query.hitDistance;
    model->HitTest(query, IsSelected());
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
    partEffects.HitTest(query, this);
}

// The classes whose test is this one's, the model's triangles and the parts' water read only.
bool Accessory::ReadyForSharedGroundProbes()
{
    if (!IsExactly<Accessory, Column, Light, Rock>())
        return false;
    // Having no model still counts as ready, as HitTest then returns at once.
    if (model)
        model->ReadyForSharedHitTests();
    return true;
}

Texture* Accessory::TextureIfAvailable(const std::string& file)
{
    if (!CurrentDevice || !Resources::Get().GetRegistry(Resources::RegistryKind::Textures))
        return nullptr;
    return Resources::GetTexture(file);
}

// ---- Part effects

void Accessory::BeginLiveview()
{
    CreatePartEffects();
}

void Accessory::EndLiveview()
{
    ClearPartEffects();
}

void Accessory::CreatePartEffects()
{
    // Clearing first makes repeated calls harmless: the old water and its ripples go before new
    // ones are made.
    ClearPartEffects();
    if (!model)
        return;
    partEffects.Create(*model, *this);
    if (partEffects.IsEmpty())
        return;
    // Widening the box is enough here, since the placement is unchanged and needs no rebuild.
    bounds.Extend(partEffects.GetBounds());
    NoteBoundsChanged();
}

void Accessory::ClearPartEffects()
{
    // With no effects the bounds are already the model's alone, so there is nothing to shrink or
    // announce.
    if (partEffects.IsEmpty())
        return;
    // The ripples drop into this water: they go first.
    SceneHost::Get().RemoveEffectsOf(*this);
    partEffects.Clear();
    if (model) {
        bounds = model->GetBounds();
        NoteBoundsChanged();
    }
}

bool Accessory::UpdatePartEffects(const Vec3& point, float strength)
{
    return partEffects.AddDrop(point, strength);
}

WaterRippleEmitter* Accessory::EmitRippleAt(const Vec3& point, float strength, float frequency, Control* owner)
{
    int32_t cell = -1;
    // Finds both the water surface under the point and the cell in it; without a surface, or with
    // an owner that is not an Object, no emitter is created.
    PartWaterSurface* surface = partEffects.PoolUnder(point, cell);
    auto* effectOwner = dynamic_cast<Object*>(owner);
    if (!surface || !effectOwner)
        return nullptr;
    auto* emitter = CreateObjectOf<WaterRippleEmitter>(ClassIds::WaterRippleEmitter);
    if (!emitter)
        return nullptr;
    constexpr float kForever = 9999999.0f;
    emitter->Setup(cell, this, surface, strength, frequency, kForever);
    // The emitter is set up before it is attached. If the scene refuses it, it is deleted here, as
    // nothing else would hold it.
    if (!SceneHost::Get().AttachEffect(*emitter, effectOwner)) {
        ObjectTable::Get().DeleteObject(emitter);
        return nullptr;
    }
    return emitter;
}

bool Accessory::GetScreenRect(ScreenRect& rect)
{
    if (!model)
        return false;
    // The rectangle starts inside out, with its low edges at the largest value and its high edges
    // at the lowest, so the first point merged into it sets all four.
    rect = ScreenRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
    return model->GetScreenRect(rect, nullptr);
}

const Box& Accessory::GetBounds()
{
    return bounds;
}

Vec3 Accessory::GetSize()
{
    // These are scale factors, not scene units: a size of 50 on an extent of 100 gives 0.5. Scale
    // takes factors of this kind back, while GetSizeValue gives the size itself.
    return Vec3(size.x / modelExtent.x, size.y / modelExtent.y, size.z / modelExtent.z);
}

void Accessory::Scale(const Matrix&, const Vec3& centre, const Vec3& pos, const Vec3& factors, const Vec3& extraFactors)
{
    // The extra factors are growth on top of 1. With an extent of 100, a factor of 0.5 and an
    // extra of 0.2, the size becomes 60, and a position 10 from the centre moves to 12.
    const Vec3 grow(1.0f + extraFactors.x, 1.0f + extraFactors.y, 1.0f + extraFactors.z);
    const Vec3 offset = pos - centre;
    position = centre + Vec3(offset.x * grow.x, offset.y * grow.y, offset.z * grow.z);
    size = Vec3(modelExtent.x * factors.x * grow.x, modelExtent.y * factors.y * grow.y,
                modelExtent.z * factors.z * grow.z);
    // Each axis is clamped alone and the aspect setting is not consulted, so proportions can shift
    // at a limit. std::clamp requires minSize to be no larger than maxSize.
    size = Vec3(std::clamp(size.x, minSize, maxSize), std::clamp(size.y, minSize, maxSize),
                std::clamp(size.z, minSize, maxSize));
    Rebuild();
}

Matrix Accessory::GetTransform()
{
    return model ? model->GetRootNode()->matrix : Matrix();
}

// ---- Lighting

void Accessory::ComputeLighting(LightingJob& job)
{
    // Other kinds of lighting job get nothing from an accessory.
    if (auto* builder = dynamic_cast<LightmapBuilder*>(&job); builder && model)
        model->AddToLightmapBuilder(*builder);
}

void Accessory::ReleaseLighting()
{
    // Back to the unlit modes with no lightmap: a lightmapped mode left behind draws meshes that never had
    // lightmap coordinates (a tree's leaves) with a stream missing, so they vanish or the device refuses the draw.
    if (model)
        model->ReleaseLighting();
}

void Accessory::SaveLighting(DataStream& stream)
{
    if (model)
        model->SaveLightmaps(stream);
}

bool Accessory::LoadLighting(DataStream& stream)
{
    return model && model->LoadLightmaps(stream);
}

// ---- Files

void Accessory::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string path;
    stream.ReadDataName("Path", path, "");
    // A stream without an elevation leaves the present one in place, unlike the position, size and
    // angles, which fall back to zero.
    float newElevation = elevation;
    stream.ReadFloat("Elevation", newElevation, elevation);
    Vec3 pos, newSize, newAngles;
    stream.ReadVector("Pos", pos, Vec3());
    stream.ReadVector("Size", newSize, Vec3());
    stream.ReadVector("Angles", newAngles, Vec3());
    int32_t align = 0, keepAspect = 0;
    stream.ReadInt("AlignToTerrain", align, 0);
    stream.ReadInt("Aspect", keepAspect, 0);
    // The model has to be set before the materials are read, because they are checked against its
    // parts. Missing flags read as 0 and so turn alignment and proportions off.
    Init(path, pos, newSize, newAngles, newElevation, align > 0, keepAspect > 0);

    int32_t hasMaterials = 0;
    stream.ReadInt("CustMats", hasMaterials, 0);
    if (hasMaterials > 0) {
        customMaterials.Load(stream);
        // A list that does not fit the model is dropped whole, so the model keeps the materials of
        // its file.
        if (model && customMaterials.Matches(*model))
            customMaterials.Apply(*model);
        else
            customMaterials.Clear();
    }

    // Older landscapes turned some models differently.
    const uint32_t version = SceneHost::Get().GetFileVersion();
    // Integer division drops the last digit, so versions 100 to 109 match: 105 / 10 * 10 is 100,
    // while 110 stays 110.
    if (version / 10 * 10 == 100) {
        const std::string name = GetModelName();
        if (FindNoCase(name, "chair1.ism") != std::string_view::npos ||
            FindNoCase(name, "chair2.ism") != std::string_view::npos)
            angle += 90.0f;
        if (FindNoCase(name, "spotlight1.ism") != std::string_view::npos ||
            FindNoCase(name, "spotlight2.ism") != std::string_view::npos)
            angle += 180.0f;
    }
}

void Accessory::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("Path", GetModelName());
    stream.WriteFloat("Elevation", elevation);
    stream.WriteVector("Pos", position);
    stream.WriteVector("Size", size);
    stream.WriteVector("Angles", GetAngles());
    stream.WriteInt("AlignToTerrain", alignToTerrain ? 1 : 0);
    stream.WriteInt("Aspect", aspect ? 1 : 0);
    // The flag is written just when there are materials; Load takes a missing one as 0 and does
    // not try to read a list.
    if (!customMaterials.IsEmpty()) {
        stream.WriteInt("CustMats", 1);
        customMaterials.Save(stream);
    }
}

// ---- Properties

void Accessory::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    const float value = PropertyStream::ParseFloat(text.c_str());
    const int32_t number = PropertyStream::ParseInt(text.c_str());
    switch (id) {
    case kPropModel: {
        // Zeroed so that SetModel takes the new model's own size instead of stretching it to the
        // old one.
        size = Vec3();
        Vec3 blobSize;
        CustomMaterialList fromBlob;
        const bool withList = blob && fromBlob.FromBlob(blob->GetData(), blob->GetSize(), blobSize);
        SetModel(text);
        // The blob's values go in after SetModel, which may clear the materials and has set the
        // size. The size is taken even from a blob whose list could not be read, and the Rebuild
        // at the end applies it.
        if (blob && blob->GetSize() >= CustomMaterialList::kSizeBytes)
            size = blobSize;
        if (withList) {
            customMaterials = std::move(fromBlob);
            if (model)
                customMaterials.Apply(*model);
        }
        break;
    }
    case kPropAlign:
        alignToTerrain = number > 0;
        // The blob GetPropertyText made carries the full angles and brings back an earlier tilt.
        // Without one the tilt is reset, and Rebuild works it out again if alignment is on.
        if (Vec3 angles; VecOfBlob(blob, angles)) {
            SetAngles(angles);
        } else {
            angleX = 0.0f;
            angleZ = 0.0f;
        }
        break;
    case kPropElevation:
        elevation = value;
        break;
    case kPropWidth:
    case kPropHeight:
    case kPropDepth: {
        // A blob restores all three axes exactly as they were, so the proportions are not worked
        // out again.
        if (VecOfBlob(blob, size))
            break;
        if (id == kPropWidth) {
            size.x = value;
            KeepAspect();
            break;
        }
        // KeepAspect starts from the width, so the width is first derived from the typed axis. For
        // an extent of 10 by 20 by 5, a height of 40 gives a width of 20, and KeepAspect then
        // makes the size 20 by 40 by 10.
        if (aspect)
            size.x = value / (id == kPropHeight ? modelExtent.y : modelExtent.z) * modelExtent.x;
        (id == kPropHeight ? size.y : size.z) = value;
        KeepAspect();
        break;
    }
    case kPropAngleX:
        angleX = value;
        break;
    case kPropAngleY:
        // WrappedDegrees is handed radians, so the typed degrees are converted first; the two
        // tilts are stored as typed.
        angle = WrappedDegrees(value * kRadians);
        break;
    case kPropAngleZ:
        angleZ = value;
        break;
    case kPropAspect:
        aspect = number >= 1;
        if (!VecOfBlob(blob, size))
            KeepAspect();
        break;
    default:
        // Unknown ids leave at once and so skip the Rebuild below.
        return;
    }
    Rebuild();
}

void Accessory::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropModel:
        text = GetModelName();
        if (blob) {
            // The size travels with the materials because setting a model resets both;
            // SetPropertyText reads them back from this one blob.
            const std::vector<uint8_t> bytes = customMaterials.ToBlob(size);
            blob->Set(bytes.data(), bytes.size());
        }
        return;
    case kPropAlign:
        text = Prop::IntValueText(alignToTerrain ? 1 : 0);
        // The angles go along because switching alignment overwrites the tilts.
        if (blob)
            *blob = BlobOf(GetAngles());
        return;
    case kPropElevation:
        text = Prop::FormatFloat(elevation);
        return;
    case kPropWidth:
    case kPropHeight:
    case kPropDepth:
        text = Prop::FormatFloat(id == kPropWidth ? size.x : id == kPropHeight ? size.y : size.z);
        if (blob)
            *blob = BlobOf(size);
        return;
    case kPropAngleX:
    case kPropAngleY:
    case kPropAngleZ:
        text = Prop::FormatFloat(id == kPropAngleX ? angleX : id == kPropAngleY ? angle : angleZ);
        return;
    case kPropAspect:
        text = Prop::IntValueText(aspect ? 1 : 0);
        // Turning proportions on can change the size, so the present one is handed out with the
        // flag.
        if (blob)
            *blob = BlobOf(size);
        return;
    default:
        return;
    }
}

void Accessory::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    MakeAccessoryRows(list, PanelMode::kObject,
                      {GetModelName(), GetClassId(), elevation, alignToTerrain, GetClassName(), size, GetAngles(),
                       aspect, minSize, maxSize, sizeSliderMax});
}

// ---- Custom materials

void Accessory::GetCustomMaterials(CustomMaterialList& materials)
{
    // The snapshot is stored in the object, not just in the answer. If it yields entries, Save
    // writes them from then on.
    if (customMaterials.IsEmpty() && model)
        customMaterials.Snapshot(*model);
    materials = customMaterials;
}

void Accessory::SetCustomMaterials(const CustomMaterialList& materials)
{
    if (!model)
        return;
    // The model's present materials are taken first, so the merge has a list to change and parts
    // not named in the new one keep their look.
    if (customMaterials.IsEmpty())
        customMaterials.Snapshot(*model);
    materials.MergeInto(customMaterials);
    customMaterials.Apply(*model);
}

void Accessory::AddToMaterialList()
{
    SceneHost::Get().AddMaterialItem(
        StringResourceFirstLine(ObjectStringIds::kLandscaping),
        StringResourceFirstLine(kMaterialNameStringId) + " (" + FileTitle(GetModelName()) + ")", 1.0f, 0);
}
