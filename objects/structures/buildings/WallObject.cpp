/*
 * Hangs a private copy of a model on a house wall, treating the attachment record as the source of
 * its position and asking the house for the matrix. SetModel loads or reuses the copy, LoadModel
 * measures it and ends in SetTransform, which slides the record along the house's walls and passes
 * the resulting matrix to SetRootTransform, where the cached bounds are renewed. AttachTo and
 * Detach keep the record and the house's list of handles in step. Update follows a changed house
 * without sliding, and asks for the deletion of an object that has no house. Size and elevation
 * must be stored before SetModel or SetTransform runs, because the placement reads them.
 */
#include "objects/structures/buildings/WallObject.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/objects/Shape.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropBlob.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/io/ResourceRegistry.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/device/Device.h"
#include "engine/draw/LineDrawing.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelMeshIterator.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/render/LightingJob.h"
#include "engine/resources/CubeTexture.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "core/base/ObjectTable.h"
#include "objects/structures/buildings/Building.h"

namespace {

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A scale factor the placement can use: a damaged size draws at the model's own.
float UsableScale(float size, float modelSize)
{
    // A width of 36 on a model 24 wide gives 1.5. Zero, negative and non-finite results give 1,
    // and anything above 10000 is cut to that.
    const float scale = size / modelSize;
    return std::isfinite(scale) && scale > 0.0f ? std::min(scale, 1e4f) : 1.0f;
}

// A fraction along a wall the placement can use.
float UsableFraction(float dist)
{
    // The finite test comes first because clamp would let a NaN through.
    return std::isfinite(dist) ? std::clamp(dist, 0.0f, 1.0f) : 0.0f;
}

Vec3 TranslationOf(const Matrix& m)
{
    // The translation sits in the fourth row of the matrix. One bad component discards all three,
    // so the result is either the whole point or the origin.
    const Vec3 t(m._41, m._42, m._43);
    return Finite(t) ? t : Vec3(0.0f, 0.0f, 0.0f);
}

Matrix TranslationMatrix(const Vec3& at)
{
    Matrix m;
    m.SetTranslation(at);
    return m;
}

std::string FloatText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

// A house's answer to the query segment over its walls.
float NearestWall(Object& host, const Vec3& a, const Vec3& b, OutlineAttachment& record)
{
    // The cast relies on callers passing houses only: the searches here ask for
    // ClassIds::Building, and the test row passes a house it made. The host is written only when a
    // wall was found, so a miss leaves the record's host as it was.
    auto& house = static_cast<Building&>(host);
    const float distance = house.FindNearestEdgePoint(a, b, record.pointId, record.dist);
    if (distance < Building::kNoWall)
        record.host = ObjectHandle(&host);
    return distance;
}

Prop ModelRow(const std::string& value, const char* folder, const std::string& category, int classId)
{
    return Prop(WallObject::kPropModel, value, Prop::kTypeModel, StringResourceFirstLine(ObjectStringIds::kModel),
                folder, category, static_cast<uint32_t>(classId));
}

Prop ElevationRow(float value)
{
    return Prop::FloatNumber(WallObject::kPropElevation, 1, value, 1, 0.0f, WallObject::kMaxElevation,
                             StringResourceFirstLine(ObjectStringIds::kElevation), 0.0f, 240.0f);
}

} // namespace

// Both flags are set here for all kinds: no cast shadows, but lightmaps are received.
WallObject::WallObject(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetFlag(kFlagCastsShadows, false);
    SetFlag(kFlagReceivesLightmaps, true);
}

// Leaving the house comes first, so that its list does not keep the handle of a destroyed object;
// then the model reference is given up.
WallObject::~WallObject()
{
    Detach();
    AssignResource(model, static_cast<Model*>(nullptr));
}

void WallObject::InitClass()
{
    InitClassDefaults<Object>(ClassIds::WallObject, DefaultProps(), kPropTitle, kObjectNameStringId,
                              [](PropList& list) {
                                  // The abstract class's list has an empty title.
                                  list[0].value.clear();
                                  list.Add(Object::OptionsRow(kPropOptions));
                                  list.Add(ModelRow(kDefaultModel, "data\\default\\", "", 0));
                                  list.Add(ElevationRow(0.0f));
                              });
}

// Rows are replaced by id, so the rows a kind inherited besides the model and the elevation stay
// as the base made them.
void WallObject::MakeKindDefaults(PropList& list, int classId, const char* modelFile, const char* folder,
                                  int categoryStringId, float defaultElevation)
{
    list.ReplaceId(kPropModel, {ModelRow(modelFile, folder, StringResourceFirstLine(categoryStringId), classId)});
    list.ReplaceId(kPropElevation, {ElevationRow(defaultElevation)});
}

// The elevation row shows the limited height rather than the stored one, so the panel agrees with
// where the object is drawn.
void WallObject::MakeRows(PropList& list, int displayNameId, const char* folder, int categoryStringId)
{
    AddTitleRow(list, kKindTitleId, PanelMode::kObject, displayNameId);
    list.Add(Object::OptionsRow(kPropOptions));
    list.Add(ModelRow(GetModelName(), folder, StringResourceFirstLine(categoryStringId), GetClassId()));
    list.Add(Prop::FloatNumber(kPropWidth, 1, size.x, 1, minSize, maxSize,
                               StringResourceFirstLine(ObjectStringIds::kWidth)));
    list.Add(Prop::FloatNumber(kPropHeight, 1, size.y, 1, minSize, maxSize,
                               StringResourceFirstLine(ObjectStringIds::kHeight)));
    list.Add(ElevationRow(GetEffectiveElevation()));
}

void WallObject::GetProps(PropList& list)
{
    MakeRows(list, kObjectNameStringId, "data\\default\\", 0);
}

// The model's file title in brackets sets apart items of the same kind that use different models.
void WallObject::AddCountedItem(int wordStringId)
{
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(ObjectStringIds::kBuilding),
                                     StringResourceFirstLine(wordStringId) + " (" + FileTitle(GetModelName()) + ")",
                                     1.0f, 0);
}

// The run is static and carries on between calls, so successive items line up on the same house.
// An item 36 wide on a fresh house gets its centre at 12 + 18 = 30 and moves the next free place
// to 48. An item for which no wall is found is still returned, unattached.
Object* WallObject::HangForTestRow(int classId, const std::string& file, float itemElevation)
{
    // The houses the rows hang their items on: long and shallow, one behind the other.
    constexpr float kHouseLength = 2688.0f;
    constexpr float kHouseDepth = 240.0f;
    constexpr float kHouseSpacing = 960.0f;
    constexpr float kStart = 12.0f;
    struct Run
    {
        ObjectHandle house;
        float next = kStart;
        int houses = 0;
    };
    static Run run;
    auto* item = CreateObjectOf<WallObject>(classId);
    if (!item)
        return nullptr;
    item->Init(file, Vec3(0.0f, 0.0f, 0.0f), itemElevation);
    // Init has just given the item its model's size, so this is the model's own width, limited to
    // the length of one house.
    const float width = std::isfinite(item->size.x) ? std::clamp(item->size.x, 0.0f, kHouseLength) : 0.0f;
    auto* house = dynamic_cast<Building*>(Object::ResolveObject(run.house));
    // The house is held by handle because it may have been deleted since the last call. In that
    // case the whole run starts again, with the first house at z = 0.
    if (!house)
        run = Run();
    if (!house || run.next + width > kHouseLength) {
        house = CreateObjectOf<Building>(ClassIds::Building);
        if (!house) {
            ObjectTable::Get().DeleteObject(item);
            return nullptr;
        }
        const float z = static_cast<float>(run.houses) * kHouseSpacing;
        Vec3List outline;
        for (const Vec3& corner : {Vec3(0.0f, 0.0f, z), Vec3(kHouseLength, 0.0f, z),
                                   Vec3(kHouseLength, 0.0f, z + kHouseDepth), Vec3(0.0f, 0.0f, z + kHouseDepth)})
            outline.PushBack(corner);
        const PropList& defaults = Building::DefaultProps();
        house->Init(outline, defaults.GetFloat(Building::kPropWallHeight, Building::kDefaultWallHeight), 0.0f,
                    defaults.GetFloat(Building::kPropRoofPitch, Building::kDefaultRoofPitch),
                    defaults.GetString(Building::kPropRoofTexture, Building::kDefaultRoofTexture),
                    defaults.GetString(Building::kPropWallTexture, Building::kDefaultWallTexture),
                    Building::kDefaultTrimColor);
        // The house is only queued for the scene here, so the wall search below asks it directly
        // instead of searching the scene's houses.
        SceneHost::Get().AddObjectLater(*house);
        run.house = house->handle;
        run.next = kStart;
        ++run.houses;
    }
    const float centre = run.next + width * 0.5f;
    // The next item starts exactly where this one ends; only the first on a house has the starting
    // margin.
    run.next += width;
    // The front wall runs from the house's first corner along x; the item hangs on it at its centre.
    const Vec3 front(centre, 0.0f, static_cast<float>(run.houses - 1) * kHouseSpacing - 1.0f);
    // The query segment is a vertical unit line one unit in front of the house: z = -1 for the
    // first house and 959 for the second. The front wall is therefore nearer than the back wall,
    // 240 further on.
    OutlineAttachment record;
    if (NearestWall(*house, front, front + Vec3(0.0f, 1.0f, 0.0f), record) < Building::kNoWall)
        item->AttachTo(record);
    return item;
}

// ---- The model

std::string WallObject::GetModelName() const
{
    if (!model)
        return std::string();
    std::string name = model->GetName();
    // A private copy is registered under the file name, "|" and a number.
    if (const size_t bar = name.find('|'); bar != std::string::npos)
        name.resize(bar);
    // The bare path is what LoadModel compares to decide on reuse and what Save writes; the
    // registered name with its number would fit neither.
    return name;
}

void WallObject::Init(const std::string& path, const Vec3& position, float newElevation)
{
    // A zero size tells LoadModel to take the model's own measurements.
    size = Vec3(0.0f, 0.0f, 0.0f);
    elevation = newElevation;
    SetModel(path, TranslationMatrix(Finite(position) ? position : Vec3(0.0f, 0.0f, 0.0f)));
}

// The order matters: the root is reset before measuring, the model size is known before the
// default size is taken from it, and the placement comes last because it divides by the model
// size.
void WallObject::LoadModel(const std::string& path, const Matrix& transform, bool reuse)
{
    if (!(reuse && model && GetModelName() == path)) {
        AssignResource(model, App::GetModelInstance(path, ""));
        // A fresh copy carries the file's own textures, so SetModel must see it as untinted.
        tinted = false;
    }
    if (model) {
        // Without the reset a reused copy would be measured with its last placement and scale
        // included, and the size would drift with each call.
        if (ModelNode* root = model->GetRootNode())
            root->SetTransform(Matrix());
        const Box box = model->GetBounds();
        const Vec3 extent = box.min.x <= box.max.x ? box.Size() : Vec3(0.0f, 0.0f, 0.0f);
        // Each side is at least 1, because the scales divide by it. An empty box, with its minimum
        // above its maximum, counts as zero extent and also ends up as 1.
        modelSize = Vec3(std::max(extent.x, 1.0f), std::max(extent.y, 1.0f), std::max(extent.z, 1.0f));
        model->SetSortMode(0);
    } else {
        modelSize = Vec3(1.0f, 1.0f, 1.0f);
    }
    // Only a size that is zero on all three axes means "not set". With a width of 36 and the rest
    // zero, the stored values stay.
    if (std::fabs(size.x) < 1e-6f && std::fabs(size.y) < 1e-6f && std::fabs(size.z) < 1e-6f)
        size = modelSize;
    // Depth always follows the model; only width and height are the user's to change.
    size.z = modelSize.z;
    SetTransform(transform);
}

void WallObject::SetModel(const std::string& path, const Matrix& transform)
{
    // The copy in hand serves again while its textures are as the house wants them (untinted, or tinted in the
    // house's colour); a new trim colour starts again from the file's own textures.
    Building* house = GetBuilding();
    // Painted textures cannot be painted again: trim has become opaque and so left its alpha band,
    // and hardware glass at alpha 180 now lies inside the trim band of 171 to 192. A tinted copy
    // whose house has another colour, or which has no house, is therefore loaded afresh.
    const bool current = !tinted || (house && house->GetTrimColor() == trimTint);
    LoadModel(path, transform, current);
    house = GetBuilding();
    if (house && !(tinted && house->GetTrimColor() == trimTint))
        TintModel(house->GetTrimColor());
}

// The hexadecimal number has no leading zeros, so colour 0x00FF8000 gives "__FF8000__". The colour
// in the name keeps copies for different trim colours apart in the texture registry.
std::string WallObject::TintedTextureName(const std::string& source, uint32_t color)
{
    const PathParts parts = SplitPath(source);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(color));
    return parts.drive + parts.folder + parts.name + "__" + hex + "__" + parts.extension;
}

// Swaps each transparent texture of the model for a painted copy, which is looked up by name
// first, so that objects with the same texture and colour share one. The source's pixels stay
// unpainted and can serve another colour.
void WallObject::TintModel(uint32_t color)
{
    // Stored before the early returns and even if no texture qualifies: Update compares it with
    // the house's colour and would otherwise set the model again each time the house changes.
    trimTint = color;
    if (!model || !CurrentDevice)
        return;
    ResourceRegistry* textures = Resources::Get().GetRegistry(Resources::RegistryKind::Textures);
    if (!textures)
        return;
    ModelMeshIterator meshes(*model);
    while (Mesh* mesh = meshes.Next()) {
        Texture* source = mesh->Material.Texture;
        // The alpha bands mark glass and trim, so a texture without transparency has nothing to
        // repaint.
        if (!source || !source->IsTransparent())
            continue;
        const uint32_t width = source->GetWidth(), height = source->GetHeight();
        if (width == 0 || height == 0)
            continue;
        // The size stays the same; the call is for the 32-bit format, on which the copy's four
        // bytes per pixel depend.
        source->Resize(width, height, D3DFMT_A8R8G8B8, true, true);
        const std::string name = TintedTextureName(source->GetName(), color);
        auto* copy = dynamic_cast<Texture*>(textures->Find(name));
        // A copy that is registered but not loaded is created again in place, under the name it
        // already holds; a loaded one is used without repainting.
        if (!copy || !copy->IsLoaded()) {
            if (copy)
                copy->Create(width, height, 1, D3DFMT_A8R8G8B8);
            else
                copy = Resources::CreateTexture(name, width, height, 1, D3DFMT_A8R8G8B8);
            if (!copy)
                continue;
            {
                uint32_t fromPitch = 0, toPitch = 0;
                const auto* from = static_cast<const uint8_t*>(source->Lock(1, &fromPitch, 0));
                auto* to = static_cast<uint8_t*>(copy->Lock(0, &toPitch, 0));
                // Rows are copied one at a time because the two pitches may differ from each other
                // and from width times four.
                if (from && to)
                    for (uint32_t y = 0; y < height; ++y)
                        std::memcpy(to + y * toPitch, from + y * fromPitch, width * 4u);
                if (to)
                    copy->Unlock(0);
                if (from)
                    source->Unlock(0);
            }
            TintTexture(*copy, color);
            // Only level 0 is painted, so the smaller levels must be built afterwards to carry the
            // new colours.
            copy->BuildMipmaps(ImageFilter::Linear);
        }
        // Set only once a texture has really been swapped; a model with no transparent textures
        // stays untinted and its copy can be reused for any colour.
        tinted = true;
        AssignResource(mesh->Material.Texture, copy);
        mesh->Material.SetRenderMode(RenderModeModelEnv);
        mesh->Material.SetDetailTexture(Resources::Get().GetUITexture(Resources::UITexture::NearDetail));
    }
}

// Must run once per texture, since its output alphas do not mean what its input alphas meant.
void WallObject::TintTexture(Texture& texture, uint32_t color)
{
    const bool software = CurrentDevice && CurrentDevice->IsSoftware();
    const uint32_t glassAlpha = software ? 255u : kGlassAlphaHardware;
    const uint32_t tr = (color >> 16) & 0xFF, tg = (color >> 8) & 0xFF, tb = color & 0xFF;
    const uint32_t width = texture.GetWidth(), height = texture.GetHeight();
    uint32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(texture.Lock(0, &pitch, 0));
    if (bits) {
        for (uint32_t y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * pitch);
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = p >> 24;
                // The band limits are inclusive: alphas 101 to 128 are glass and 171 to 192 are
                // trim. Glass keeps its colour and changes only in alpha.
                if (a >= kGlassAlphaLow && a <= kGlassAlphaHigh) {
                    row[x] = (glassAlpha << 24) | (p & 0x00FFFFFFu);
                } else if (a >= kTrimAlphaLow && a <= kTrimAlphaHigh) {
                    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                    // The weights add up to 254, so brightness times colour stays far below 32
                    // bits and the shift by 16 brings it back to a byte. White trim under a white
                    // tint gives 255 * 254 * 255 >> 16 = 252.
                    const uint32_t luminance = 76 * r + 150 * g + 28 * b;
                    row[x] = 0xFF000000u | (((luminance * tr) >> 16) << 16) | (((luminance * tg) >> 16) << 8) |
                             ((luminance * tb) >> 16);
                }
            }
        }
        texture.Unlock(0);
    }
    texture.SetColorKey(true);
}

// ---- Attachment

Building* WallObject::GetBuilding() const
{
    // ResolveHost is given the class id, which is what the cast to Building rests on.
    return static_cast<Building*>(attachment.ResolveHost(ClassIds::Building));
}

Object* WallObject::GetHost()
{
    return GetBuilding();
}

// Damaged sizes and fractions are replaced on the way to the house, while the stored values stay
// as they are. The elevation is limited by the house the object hangs on now, not by the one
// passed in.
bool WallObject::PlacementOnHouse(Building& house, const OutlineAttachment& record, Matrix& out)
{
    return house.GetAttachmentTransform(out, record.pointId, UsableFraction(record.dist), GetEffectiveElevation(),
                                        UsableScale(size.x, modelSize.x), UsableScale(size.y, modelSize.y));
}

// The record must not be a reference to this object's own attachment, because Detach clears that
// before the record is copied.
void WallObject::AttachTo(const OutlineAttachment& record)
{
    auto* house = static_cast<Building*>(record.ResolveHost(ClassIds::Building));
    if (!house)
        return;
    Matrix placed;
    // This first placement is a trial made before anything changes, so a refusal leaves the object
    // on its old wall.
    if (!PlacementOnHouse(*house, record, placed))
        return;
    Detach();
    attachment = record;
    house->AddWallObject(handle);
    // By now the new record is in force, so the placement worked out inside SetModel uses the new
    // house's height limits, and the trim takes its colour.
    SetModel(GetModelName(), placed);
}

void WallObject::Detach()
{
    // The house must be told while the record still names it; once the host is cleared it can no
    // longer be found.
    if (Building* house = GetBuilding())
        house->RemoveWallObject(handle);
    attachment.host = ObjectHandle();
    attachment.pointId = 0;
}

void WallObject::SnapToNearestWall(const Vec3& position)
{
    OutlineAttachment best;
    if (OutlineAttachment::FindNearestHost(ClassIds::Building, position, NearestWall, best))
        AttachTo(best);
}

// The stored elevation is never altered here, so an object held down by a low wall rises again
// when the wall is raised.
float WallObject::GetEffectiveElevation()
{
    const float e = std::isfinite(elevation) ? elevation : 0.0f;
    Building* house = GetBuilding();
    if (!house || !model)
        return e;
    float top = house->GetWallHeight();
    if (house->IsGableWall(attachment.pointId) && top < kGableTop)
        top = kGableTop;
    Box box;
    if (ModelNode* root = model->GetRootNode()) {
        // The root is set to identity just long enough to measure the model without its placement,
        // then put back. The cached bounds are not touched.
        const Matrix kept = root->matrix;
        root->SetTransform(Matrix());
        box = model->GetBounds();
        root->SetTransform(kept);
    }
    // Written as a negation so that a NaN is caught along with an empty box.
    if (!(box.min.y <= box.max.y))
        return e;
    const float low = -box.min.y;
    const float high = top - UsableScale(size.y, modelSize.y) * box.max.y;
    // With a wall 96 high and a model reaching from 0 to 48 at scale 1, an elevation of 60 becomes
    // 48. When the model is taller than the wall the upper limit falls below the lower one, and
    // the lower one wins.
    return std::max(low, std::min(e, high));
}

// The only place that moves the model for good: GetBounds returns the cached box, so a root moved
// elsewhere would leave drawing and picking with a stale one.
void WallObject::SetRootTransform(const Matrix& transform)
{
    if (!model)
        return;
    if (ModelNode* root = model->GetRootNode())
        root->SetTransform(transform);
    bounds = model->GetBounds();
    NoteBoundsChanged();
}

// ---- Placement

Matrix WallObject::GetTransform()
{
    ModelNode* root = model ? model->GetRootNode() : nullptr;
    return root ? root->matrix : Matrix();
}

// On a house, only the translation of the matrix counts: it picks the wall point, and the house
// supplies the rest. If the house refuses the placement, the matrix is used as given.
void WallObject::SetTransform(const Matrix& transform)
{
    Matrix placed = transform;
    if (GetBuilding()) {
        // The slide works on a copy, so a failed search leaves the attachment as it was.
        OutlineAttachment record = attachment;
        if (record.SlideOnHost(ClassIds::Building, TranslationOf(transform), NearestWall)) {
            attachment = record;
            Matrix onWall;
            if (PlacementOnHouse(*GetBuilding(), attachment, onWall))
                placed = onWall;
            if (!IsBeingEdited())
                SetDirty();
        }
    }
    SetRootTransform(placed);
}

// Returns scale factors rather than lengths: a width of 36 on a model 24 wide gives 1.5. The model
// size is never below 1, so the division is sound.
Vec3 WallObject::GetSize()
{
    return Vec3(size.x / modelSize.x, size.y / modelSize.y, size.z / modelSize.z);
}

// The factors multiply the model's own size, not the current one, matching what GetSize returns. A
// model 24 wide with factor 1.5 and extra factor 0.1 becomes 24 * 1.5 * 1.1 = 39.6, which is then
// held between the size limits.
void WallObject::Scale(const Matrix&, const Vec3&, const Vec3&, const Vec3& factors, const Vec3& extraFactors)
{
    size = Vec3(modelSize.x * factors.x * (1.0f + extraFactors.x), modelSize.y * factors.y * (1.0f + extraFactors.y),
                1.0f);
    // Outside the limits, or no number at all: the nearer limit.
    size.x = std::isfinite(size.x) ? std::clamp(size.x, minSize, maxSize) : minSize;
    size.y = std::isfinite(size.y) ? std::clamp(size.y, minSize, maxSize) : minSize;
    // The new size shows only through a new placement, so the current place is set again.
    SetTransform(GetTransform());
}

// ---- Scene

void WallObject::OnAddedToScene()
{
    // An object put back into the scene may become an orphan again, so its deletion can be asked
    // for anew.
    deletionQueued = false;
    // A copy is needed: AttachTo detaches first, which would wipe the very record passed to it.
    const OutlineAttachment record = attachment;
    AttachTo(record);
}

// Unlike Detach, this keeps the record, so that OnAddedToScene can hang the object back on the
// same wall.
void WallObject::OnRemovedFromScene()
{
    if (Building* house = GetBuilding())
        house->RemoveWallObject(handle);
}

void WallObject::Update()
{
    // Nothing is followed or deleted while a walkthrough runs.
    SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    Building* house = GetBuilding();
    if (!house) {
        // Its house is gone, or it came in without one: it goes, asked once.
        if (!deletionQueued) {
            deletionQueued = true;
            App::Log("%s", kOrphanLogLine);
            host.DeleteObjectLater(*this);
        }
        return;
    }
    // A house that has not changed needs no new placement, which keeps the usual update cheap.
    if (!house->IsDirty())
        return;
    Matrix placed;
    // The record is placed as it stands. Going through SetTransform would look for the wall point
    // nearest to the old position and could shift the object along a wall that has moved.
    if (PlacementOnHouse(*house, attachment, placed))
        SetRootTransform(placed);
    // Done after the placement, because the matrix handed on must already be the new one: SetModel
    // slides the record to the point nearest to it.
    if (house->GetTrimColor() != trimTint)
        SetModel(GetModelName(), GetTransform());
}

// ---- Drawing and picking

void WallObject::Draw(DrawContext& context)
{
    if (!model)
        return;
    const Settings* settings = Settings::Get();
    // A selected object is still drawn in full when only boxes are asked for.
    if (settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) && !IsSelected()) {
        DrawBoxWireframe(bounds, 0xFFFFFFFFu);
        return;
    }
    if (CurrentDevice && settings)
        CurrentDevice->SetEnvironmentMap(settings->GetEnvironmentTexture());
    model->Draw(context);
    const SceneHost& host = SceneHost::Get();
    // Highlights are left out of walkthroughs and rendered images, and an object with a parent
    // gets none of its own.
    if (!host.IsWalkthroughRunning() && !(CurrentDevice && CurrentDevice->IsRenderingToImage()) &&
        GetParent().IsNull()) {
        if (IsSelected())
            model->DrawHighlight(context, 0xFFFFFFFFu);
        else if (HasFlag(kFlagHighlighted))
            model->DrawHighlight(context, 0xFFA0A0A0u);
    }
    // The sky's cube map again for what is drawn after, when it holds one.
    if (CubeTexture* cube = settings && CurrentDevice ? settings->GetEnvironmentCube() : nullptr;
        cube && cube->GetD3DCubeTexture())
        CurrentDevice->SetEnvironmentMap(cube);
}

void WallObject::HitTest(RayQuery& query)
{
    if (!model || !query.Accepts(this) || query.purpose != RayQuery::kPurposeSelection)
        return;
    // The model's test brings the distance down when it finds a nearer hit, so comparing before
    // and after tells whether this object is now the front one.
    const float before = query.hitDistance;
    model->HitTest(query, IsSelected());
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

bool WallObject::GetScreenRect(ScreenRect& rect)
{
    if (!model)
        return false;
    // The rectangle starts inside out, as an empty one to be grown.
    rect = ScreenRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
    return model->GetScreenRect(rect, nullptr);
}

// ---- Lighting

void WallObject::ComputeLighting(LightingJob& job)
{
    // Other kinds of lighting job are passed over without effect.
    if (auto* builder = dynamic_cast<LightmapBuilder*>(&job); builder && model)
        model->AddToLightmapBuilder(*builder);
}

void WallObject::ReleaseLighting()
{
    if (model)
        model->UseLightmapModes();
}

void WallObject::SaveLighting(DataStream& stream)
{
    if (model)
        model->SaveLightmaps(stream);
}

// Without a model nothing was read, and the answer is false.
bool WallObject::LoadLighting(DataStream& stream)
{
    return model && model->LoadLightmaps(stream);
}

// ---- Properties

void WallObject::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    switch (id) {
    case kPropModel:
        size = Vec3(0.0f, 0.0f, 0.0f);
        // A blob of exactly three floats carries the size along with the path, as GetPropertyText
        // writes it. With any other blob, or none, the size stays zero and LoadModel takes the
        // model's own.
        if (blob && blob->GetSize() == sizeof(float) * 3) {
            float floats[3];
            std::memcpy(floats, blob->GetData(), sizeof floats);
            size = Vec3(floats[0], floats[1], floats[2]);
        }
        SetModel(text, GetTransform());
        return;
    case kPropWidth:
        size.x = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropHeight:
        size.y = PropertyStream::ParseFloat(text.c_str());
        break;
    case kPropElevation:
        elevation = PropertyStream::ParseFloat(text.c_str());
        break;
    default:
        return;
    }
    // Reached by width, height and elevation only; placing the object again is what makes the new
    // number visible.
    SetTransform(GetTransform());
}

void WallObject::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    switch (id) {
    case kPropModel: {
        text = GetModelName();
        if (blob) {
            const float floats[3] = {size.x, size.y, size.z};
            blob->Set(floats, sizeof floats);
        }
        return;
    }
    case kPropWidth:
        text = FloatText(size.x);
        return;
    case kPropHeight:
        text = FloatText(size.y);
        return;
    case kPropElevation:
        // The limited elevation is reported, as in the panel row, while Save writes the stored
        // one.
        text = FloatText(GetEffectiveElevation());
        return;
    default:
        return;
    }
}

// ---- File

void WallObject::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteString("Path", GetModelName());
    stream.WriteMatrix("Xform", GetTransform());
    // The stored elevation is written, not the limited one, so the user's wish outlasts a wall
    // that is too low for it at the moment.
    stream.WriteFloat("Elevation", elevation);
    stream.WriteFloat("Width", size.x);
    stream.WriteFloat("Height", size.y);
    attachment.Save(stream);
}

void WallObject::Load(PropertyStream& stream)
{
    Object::Load(stream);
    std::string path;
    stream.ReadDataName("Path", path, "");
    Matrix stored;
    stream.ReadMatrix("Xform", stored, Matrix());
    float newElevation = 0.0f, width = 0.0f, height = 0.0f;
    stream.ReadFloat("Elevation", newElevation, 0.0f);
    stream.ReadFloat("Width", width, 0.0f);
    stream.ReadFloat("Height", height, 0.0f);
    // The old house must drop the handle before the record is read over; afterwards it could no
    // longer be found.
    Detach();
    attachment.Load(stream);
    // A record naming a house whose outline lacks the point is no attachment: the object is left unattached.
    if (Building* house = GetBuilding(); house && house->GetShape()->FindPointId(attachment.pointId) < 0)
        attachment.host = ObjectHandle();
    // Only the position is taken from the stored matrix; turn and scale come from the house again.
    const Vec3 at = TranslationOf(stored);
    elevation = newElevation;
    // Files without a width and height read as zero, which makes LoadModel use the model's own
    // size.
    size = Vec3(width, height, 0.0f);
    SetModel(path, TranslationMatrix(at));
    // Reading the record does not enter the object in the house's list, so that is done here. An
    // object left without a house looks for the wall nearest to its stored position.
    if (Building* house = GetBuilding())
        house->AddWallObject(handle);
    else
        SnapToNearestWall(at);
}
