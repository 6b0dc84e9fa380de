/*
 * Turns a plant's age into its size. The starting age is the state that loading, scaling by hand
 * and the age row change; Rebuild adds the growth period and works out the height from the mature
 * age and height. SetModel clears those two mature values, and a mature age of zero tells the next
 * Rebuild to look the model up in the catalog again. A starting age equal to kDeriveAge makes
 * Rebuild work the age out from the model's own height.
 */
#include "objects/plants/Plant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/base/App.h"
#include "app/document/SceneQueries.h"
#include "app/document/Settings.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropBlob.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/io/ResourceInfo.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "core/text/Units.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"

namespace {

constexpr int kNameStringId = 1611;
constexpr int kPlantsStringId = 1513;
constexpr int kInfoStringId = 6057;
constexpr int kStartingAgeStringId = 6058;
constexpr int kGrowthStringId = 6059;
constexpr int kCurrentAgeStringId = 6060;
constexpr int kMatureAgeStringId = 6061;
constexpr int kCurrentHeightStringId = 6062;
constexpr int kMatureHeightStringId = 6063;
constexpr int kZonesStringId = 6064;
constexpr int kModelKind = 3;
// Compared as a whole string in GetProps, so a list with other spacing or order is shown as it
// stands and not as "all".
constexpr const char* kAllZones = "1,2,3,4,5,6,7,8,9,10,11";
// No upper limit for a shown duration.
constexpr float kNoLimit = 9999999.0f;
// Ages and heights never fall below this; tall plants never below the second.
constexpr float kLeast = 3.0f;
constexpr float kLeastTallHeight = 12.0f;
constexpr float kTallPlant = 60.0f;
// A grown plant may reach this share of its mature height.
constexpr float kOvergrowth = 1.5f;
// Walkthrough: models at least this tall take part in the shadow passes.
constexpr float kShadowHeight = 16.0f;

bool IsZero(float value)
{
    return std::fabs(value) < 1e-6f;
}

// A not-a-number value fails the comparison and so gives the least value; std::max with the value
// first would pass it through.
float AtLeast(float value, float least)
{
    return value > least ? value : least;
}

// The plant catalog's model chooser in place of the accessory's, and none of its alignment, size, turn and
// materials: a plant's size and turn are its own rows.
void MakePlantRows(PropList& list, const std::string& placed)
{
    list.RemoveIds({Accessory::kPropAdvanced, Accessory::kPropAlign, Accessory::kPropWidth, Accessory::kPropHeight,
                    Accessory::kPropDepth, Accessory::kPropAngleX, Accessory::kPropAngleY, Accessory::kPropAngleZ,
                    Accessory::kPropAspect, Accessory::kPropMaterials});
    list.ReplaceId(
        Accessory::kPropModel,
        {Prop(Accessory::kPropModel, placed, Prop::kTypeModel, StringResourceFirstLine(ObjectStringIds::kModel),
              Plant::kFolders, StringResourceFirstLine(kPlantsStringId), static_cast<uint32_t>(ClassIds::Plant))});
}

Prop StaticRow(int id, const std::string& value, int captionStringId)
{
    return Prop(id, value, Prop::kTypeStatic, StringResourceFirstLine(captionStringId), "");
}

} // namespace

Plant::Plant(const ObjectHandle& ownHandle) : Accessory(ownHandle)
{
    SetSizeLimits(kMinSize, kMaxSize);
}

void Plant::InitClass()
{
    InitClassDefaults<Accessory>(ClassIds::Plant, DefaultProps(), kPropTitle, kNameStringId,
                                 [](PropList& list) { MakePlantRows(list, kDefaultModel); });
}

Object* Plant::MakeForTestRow(const std::string& file, const Vec3& position)
{
    auto* plant = CreateObjectOf<Plant>(ClassIds::Plant);
    if (plant)
        plant->Init(file, position, 0.0f);
    return plant;
}

float Plant::GrowthPeriod()
{
    const Settings* settings = Settings::Get();
    return settings ? static_cast<float>(settings->plantGrowth) : 0.0f;
}

void Plant::Init(const std::string& path, const Vec3& at, float height)
{
    Accessory::Init(path, at, Vec3(), Vec3(), height, false, true);
}

float Plant::CurrentAge() const
{
    // With a growth period of 24 and a starting age of 36 the result is 60 months. A starting age
    // still at kDeriveAge with no growth gives -1, which is raised to 3.
    return AtLeast(GrowthPeriod() + startingAge, kLeast);
}

float Plant::CurrentHeight()
{
    Model* placed = GetModel();
    const Box box = placed ? placed->GetBounds() : Box();
    // Measured from the placed model's bounds, not from the growth rule; without a model, or with
    // empty bounds, the result is the least height.
    return AtLeast(box.IsEmpty() ? 0.0f : box.Size().y, kLeast);
}

// ---- Growth

void Plant::Rebuild()
{
    Model* placed = GetModel();
    if (!placed)
        return;
    const float naturalHeight = GetModelExtent().y;
    // Zero means "not looked up yet". The block leaves both mature values at 3 or more, so the
    // lookup runs once per model and the divisions by them further down never meet a zero.
    if (IsZero(matureAge)) {
        placed->GetRootNode()->SetTransform(Matrix());
        const ResourceInfo* info = App::Get().GetResourceInfo();
        const ResourceItem* item = info ? info->FindItem(placed->GetName(), kModelKind) : nullptr;
        hasInfo = item != nullptr;
        botanicalName = item ? item->BotanicalName() : std::string();
        plantingZones = item ? item->PlantingZones() : std::string();
        if (item) {
            // The catalog gives the age in years and the plant counts in months: "25" becomes 300.
            matureAge = PropertyStream::ParseFloat(item->MatureAge().c_str()) * 12.0f;
            matureHeight = PropertyStream::ParseFloat(item->MatureHeight().c_str());
        } else {
            matureAge = kDefaultMatureAge;
            matureHeight = AtLeast(naturalHeight, kLeast);
        }
        // Not-a-number columns count as nothing.
        matureAge = AtLeast(std::isfinite(matureAge) ? matureAge : 0.0f, kLeast);
        matureHeight = AtLeast(std::isfinite(matureHeight) ? matureHeight : 0.0f, kLeast);
    }
    // The age at which the growth rule gives the model's own height, capped at the mature age. A
    // model 90 high that matures at 120 in 240 months starts at 90 / 120 * 240 = 180 months; one
    // 150 high starts at 240.
    if (std::fabs(startingAge - kDeriveAge) < 1e-6f || !std::isfinite(startingAge))
        startingAge = std::min(naturalHeight / matureHeight * matureAge, matureAge);
    const float age = CurrentAge();
    // Growth is linear in age. With a mature height of 120 at 240 months, an age of 180 gives 90,
    // while an age of 420 would give 210 and is held to 180.
    float height = std::min(age / matureAge * matureHeight, kOvergrowth * matureHeight);
    // The floor depends on the mature height: a plant maturing at 120 in 240 months would be 6
    // high at 12 months and is raised to 12, while one maturing below 60 may be as low as 3.
    height = AtLeast(height, matureHeight >= kTallPlant ? kLeastTallHeight : kLeast);
    const Vec3& extent = GetModelExtent();
    Vec3 grown = GetSizeValue();
    // The width that keeps the model's proportions at the new height: a model 40 wide and 80 high,
    // grown to 120, becomes 60 wide.
    grown.x = height / extent.y * extent.x;
    SetSize(grown, false);
    KeepAspect();
    Accessory::Rebuild();
}

void Plant::SetModel(const std::string& path)
{
    // A placed size of zero on all axes marks a plant that has no size yet, so its age comes from
    // the new model. Otherwise the plant keeps its age when the model changes.
    const Vec3& placedSize = GetSizeValue();
    if (IsZero(placedSize.x) && IsZero(placedSize.y) && IsZero(placedSize.z))
        startingAge = kDeriveAge;
    // Cleared before the accessory takes the new model, so that a rebuild from then on looks up
    // the new entry and does not grow the plant by the old one's values.
    matureAge = 0.0f;
    matureHeight = 0.0f;
    hasInfo = false;
    Accessory::SetModel(path);
    Model* placed = GetModel();
    if (!placed)
        return;
    Texture* detail = TextureIfAvailable(kDetailTexture);
    std::vector<Mesh*> meshes;
    placed->CollectMeshes(meshes);
    for (Mesh* mesh : meshes) {
        mesh->DiscardLightmap();
        if (detail)
            mesh->Material.SetDetailTexture(detail);
    }
    placed->SetSortMode(0);
    // Light coronas shine through foliage.
    std::vector<NodeMatrixEntry> nodes;
    placed->CollectNodes("", nodes);
    for (const NodeMatrixEntry& entry : nodes)
        entry.node->flags |= ModelNode::NoLightVisibility;
    placed->SetDynamic(true, true);
}

void Plant::Scale(const Matrix& start, const Vec3& centre, const Vec3& from, const Vec3& factors,
                  const Vec3& extraFactors)
{
    // The height the scale asks for makes the plant older or younger; the growth rule gives the size.
    const float wanted =
        std::clamp(GetModelExtent().y * factors.y * (1.0f + extraFactors.y), GetMinSize(), GetMaxSize());
    // The growth rule solved for the starting age, in whole months. A wanted height of 60 on a
    // plant maturing at 120 in 240 months needs an age of 120; with a growth period of 24 the
    // starting age becomes 96. Before the first lookup both mature values are zero and the age is
    // left alone.
    if (matureHeight > 0.0f && matureAge > 0.0f)
        startingAge = std::round(AtLeast(wanted / matureHeight * matureAge - GrowthPeriod(), kLeast));
    Accessory::Scale(start, centre, from, factors, extraFactors);
}

// ---- Ground

bool Plant::CanStandOnFilter(Control* object)
{
    return Accessory::CanStandOnFilter(object) ||
           (object && ClassIds::Waterfall != 0 && object->IsKindOf(ClassIds::Waterfall));
}

// GroundHeightAt asks through this virtual method, so a derived class can change what it stands on
// without its own ground probe.
bool Plant::CanStandOn(Object* object)
{
    return CanStandOnFilter(object);
}

float Plant::GroundHeightAt(const Vec3& point, Object** hitObject)
{
    // The scene object test has to come before the cast, since the query hands over a plain
    // Control.
    const RayQuery::Filter filter = [this](const RayQuery&, Control* object) {
        return object && object->IsSceneObject() && CanStandOn(static_cast<Object*>(object));
    };
    Object* hit = nullptr;
    // The leading colons pick the free function; without them the name would be found as this
    // method.
    const float height = ::GroundHeightAt(point, nullptr, nullptr, &hit, this, 3, nullptr, RayQuery::kWater, 0, filter);
    if (hitObject)
        *hitObject = hit;
    return height;
}

void Plant::HitTest(RayQuery& query)
{
    // Only picks see plants: nothing stands on one and no light hides behind one.
    if (query.purpose == RayQuery::kPurposeSelection)
        Accessory::HitTest(query);
}

// Only picks see plants.
bool Plant::ReadyForSharedGroundProbes()
{
    // A class derived from Plant answers false, since it may override HitTest.
    return IsExactly<Plant>();
}

// ---- Frames

void Plant::OnNotify(Control* sender, uintptr_t a, uintptr_t b, uintptr_t c)
{
    // The message holds the Scene class id above the low 16 bits and 3 in them: an id of 5 would
    // give 0x50003. Rebuild then reads the growth period afresh.
    const uintptr_t globalChange = (static_cast<uintptr_t>(ClassIds::Scene) << 16) | 3;
    if (a == globalChange)
        Rebuild();
    Accessory::OnNotify(sender, a, b, c);
}

void Plant::PrepareLiveview()
{
    Accessory::PrepareLiveview();
    Model* placed = GetModel();
    if (!placed)
        return;
    const Box box = placed->GetBounds();
    SetFlag(kFlagCastsShadows, !box.IsEmpty() && box.Size().y >= kShadowHeight);
    const Settings* settings = Settings::Get();
    // Without a device, on a software device, without settings or with no wind, the plant stays
    // still.
    const bool sways = CurrentDevice && !CurrentDevice->IsSoftware() && settings && settings->GetWindAmount() != 0;
    placed->SetDynamic(sways, true);
}

// ---- Files

void Plant::Load(PropertyStream& stream)
{
    // Kept in a local while the accessory loads, because setting the model can replace
    // startingAge. A file without the key gives kDeriveAge, and the age from the model stands.
    float age = kDeriveAge;
    stream.ReadFloat("StartingAge", age, kDeriveAge);
    Accessory::Load(stream);
    // The stored age wins over the one the model gave.
    if (std::isfinite(age) && std::fabs(age - kDeriveAge) >= 1e-6f) {
        startingAge = age;
        Rebuild();
    }
}

void Plant::Save(PropertyStream& stream)
{
    stream.WriteFloat("StartingAge", startingAge);
    Accessory::Save(stream);
}

// ---- Properties

void Plant::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    if (id == kPropModel) {
        // The zero size makes SetModel derive the age from the new model; without it the old
        // plant's age would carry over.
        SetSize(Vec3(), false);
        SetModel(text);
        // Only a blob of exactly one float counts as an age, in months, the form GetPropertyText
        // stores. It then replaces the derived age.
        const uint8_t* data = blob && blob->GetSize() == sizeof(float) ? blob->GetData() : nullptr;
        if (data) {
            float age = 0.0f;
            std::memcpy(&age, data, sizeof age);
            if (std::isfinite(age)) {
                startingAge = age;
                Rebuild();
            }
        }
        return;
    }
    if (id == kPropAge) {
        const float years = PropertyStream::ParseFloat(text.c_str());
        // Typed in years and kept in months: "5" becomes 60. A value that is not finite has the
        // age derived from the model again.
        startingAge = std::isfinite(years) ? years * 12.0f : kDeriveAge;
        Rebuild();
        return;
    }
    Accessory::SetPropertyText(id, text, blob);
}

void Plant::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    if (id == kPropModel) {
        text = GetModelName();
        if (blob)
            blob->Set(&startingAge, sizeof startingAge);
        return;
    }
    if (id == kPropAge) {
        // Rounded to whole years, so the text can lose months: 100 months shows as "8", which
        // reads back as 96. The model row's blob carries the exact value.
        text = std::to_string(static_cast<int>(std::round(startingAge / 12.0f)));
        return;
    }
    Accessory::GetPropertyText(id, text, blob);
}

void Plant::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    Accessory::GetProps(list);
    // Has to follow the accessory's rows, since it removes and replaces some of them. The turn
    // about the y axis is among those removed and is added again below in the plant's own form.
    MakePlantRows(list, GetModelName());
    list.Add(Prop::FloatNumber(kPropAngleY, 2, GetAngles().y, 0, 0.0f, 359.0f,
                               StringResourceFirstLine(ObjectStringIds::kAngle), 0.0f, 359.0f));
    list.Add(Prop(kPropInfoHeading, StringResourceFirstLine(kInfoStringId), Prop::kTypeSection, "1",
                  StringResourceFirstLine(kNameStringId)));
    list.Add(Prop(kPropName, FileTitle(GetModelName()) + "," + botanicalName, Prop::kTypeInfo, "", ""));
    list.Add(Prop::FloatNumber(kPropAge, 0, std::round(startingAge / 12.0f), 0, 0.0f, 30.0f,
                               StringResourceFirstLine(kStartingAgeStringId), 0.0f, 30.0f));
    list.Add(StaticRow(kPropGrowth, FormatDuration(GrowthPeriod(), kNoLimit), kGrowthStringId));
    list.Add(StaticRow(kPropCurrentAge, FormatDuration(CurrentAge(), matureAge), kCurrentAgeStringId));
    list.Add(StaticRow(kPropMatureAge, FormatDuration(matureAge, kNoLimit), kMatureAgeStringId));
    list.Add(StaticRow(kPropCurrentHeight, FormatValue(UnitKind::Length, CurrentHeight(), 0), kCurrentHeightStringId));
    list.Add(StaticRow(kPropMatureHeight, FormatValue(UnitKind::Length, matureHeight, 0), kMatureHeightStringId));
    list.Add(StaticRow(kPropZones, plantingZones == kAllZones ? std::string("all") : plantingZones, kZonesStringId));
}

void Plant::AddToMaterialList()
{
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(ObjectStringIds::kLandscaping),
                                     StringResourceFirstLine(kNameStringId) + " (" + FileTitle(GetModelName()) + ")",
                                     1.0f, 0);
}
