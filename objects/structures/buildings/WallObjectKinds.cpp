/*
 * Gives windows, doors and house lights their class defaults, panel rows and material-list
 * entries, while placement stays with the shared wall object. InitClass fills a class's default
 * list, and MakeForTestRow takes the elevation back out of it. The house light also carries a
 * colour, which is saved, shown in the panel and used in two places: SetModel hands it to the
 * lamp, and ComputeLighting hands it to the glass. A new colour therefore reaches the lamp only
 * when the model is set again.
 */
#include "objects/structures/buildings/WallObjectKinds.h"

#include <cerrno>
#include <cstdlib>

#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/model/Model.h"
#include "engine/render/LightingJob.h"
#include "objects/plants/models/ModelLights.h"

namespace {

constexpr int kColorStringId = 1731; // "Color"

// A colour word as the panel writes it: read wide, then wrapped into 32 bits.
uint32_t ParseColorWord(const std::string& text)
{
    // A successful strtoll leaves errno as it was, so an ERANGE from some earlier call would send
    // a good value down the overflow branch.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
    // Signed and unsigned spellings of one colour meet here: "-1" and "4294967295" both become
    // 0xFFFFFFFF. Text without a number gives 0.
    return static_cast<uint32_t>(static_cast<unsigned long long>(value));
}

Prop ColorRow(uint32_t color)
{
    return Prop::Unsigned(BuildingLight::kPropColor, color, Prop::kTypeColor, StringResourceFirstLine(kColorStringId));
}

} // namespace

// ---- Window

Window::Window(const ObjectHandle& ownHandle) : WallObject(ownHandle)
{
    minSize = kMinSize;
    maxSize = kMaxSize;
}

void Window::InitClass()
{
    InitKindDefaults<Window>(ClassIds::Window, kNameStringId, kDefaultModel, kFolder, kCategoryStringId,
                             kDefaultElevation);
}

Object* Window::MakeForTestRow(const std::string& file, const Vec3&)
{
    // The position argument is not used; the height comes from the class's default list, so a
    // changed default also changes the test row.
    return HangForTestRow(ClassIds::Window, file, DefaultProps().GetFloat(kPropElevation, kDefaultElevation));
}

void Window::GetProps(PropList& list)
{
    MakeRows(list, kNameStringId, kFolder, kCategoryStringId);
}

void Window::AddToMaterialList()
{
    AddCountedItem(kNameStringId);
}

// ---- Door

Door::Door(const ObjectHandle& ownHandle) : WallObject(ownHandle)
{
    minSize = kMinSize;
    maxSize = kMaxSize;
}

void Door::InitClass()
{
    InitKindDefaults<Door>(ClassIds::Door, kNameStringId, kDefaultModel, kFolder, kCategoryStringId, kDefaultElevation);
}

Object* Door::MakeForTestRow(const std::string& file, const Vec3&)
{
    return HangForTestRow(ClassIds::Door, file, DefaultProps().GetFloat(kPropElevation, kDefaultElevation));
}

void Door::GetProps(PropList& list)
{
    MakeRows(list, kNameStringId, kFolder, kCategoryStringId);
}

void Door::AddToMaterialList()
{
    AddCountedItem(kNameStringId);
}

// ---- BuildingLight

BuildingLight::BuildingLight(const ObjectHandle& ownHandle) : WallObject(ownHandle)
{
    minSize = kMinSize;
    maxSize = kMaxSize;
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, true);
}

void BuildingLight::InitClass()
{
    // Fills the list itself instead of going through InitKindDefaults, so that the colour row can
    // follow the common ones.
    InitClassDefaults<WallObject>(ClassIds::BuildingLight, DefaultProps(), 8, kNameStringId, [](PropList& list) {
        MakeKindDefaults(list, ClassIds::BuildingLight, kDefaultModel, kFolder, kCategoryStringId, kDefaultElevation);
        list.Add(ColorRow(kDefaultColor));
    });
}

Object* BuildingLight::MakeForTestRow(const std::string& file, const Vec3&)
{
    return HangForTestRow(ClassIds::BuildingLight, file, DefaultProps().GetFloat(kPropElevation, kDefaultElevation));
}

void BuildingLight::Init(const std::string& path, const Vec3& position, float newElevation, uint32_t color)
{
    // SetModel reads lightColor when it adds the lamp, so the colour has to be in place before the
    // wall object's set-up can set a model.
    lightColor = color;
    WallObject::Init(path, position, newElevation);
}

void BuildingLight::SetModel(const std::string& path, const Matrix& transform)
{
    // The lamp of the model before goes with it.
    SceneHost::Get().RemoveEffectsOf(*this);
    LoadModel(path, transform, false);
    // Without a building the model is loaded but gets no lamp.
    if (model && HasBuilding())
        AddModelLights(*this, *model, lightColor);
}

void BuildingLight::PrepareLiveview()
{
    SetModel(GetModelName(), GetTransform());
}

void BuildingLight::ComputeLighting(LightingJob& job)
{
    auto* builder = dynamic_cast<LightmapBuilder*>(&job);
    // Other kinds of lighting job are ignored, as is a light whose model did not load.
    if (!builder || !model)
        return;
    model->AddToLightmapBuilder(*builder);
    if (builder->GetQuality() == kBestQuality)
        TintGlassParts(*model, lightColor);
}

void BuildingLight::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    if (id != kPropColor) {
        WallObject::SetPropertyText(id, text, blob);
        return;
    }
    lightColor = ParseColorWord(text);
    // The lamp takes its colour when it is added, so the same model is set again at the same place
    // to replace it.
    SetModel(GetModelName(), GetTransform());
}

void BuildingLight::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    if (id != kPropColor) {
        WallObject::GetPropertyText(id, text, blob);
        return;
    }
    text = std::to_string(lightColor);
}

void BuildingLight::GetProps(PropList& list)
{
    MakeRows(list, kNameStringId, kFolder, kCategoryStringId);
    list.Add(ColorRow(lightColor));
}

void BuildingLight::AddToMaterialList()
{
    AddCountedItem(kNameStringId);
}

void BuildingLight::Save(PropertyStream& stream)
{
    stream.WriteUInt("LightColor", lightColor);
    WallObject::Save(stream);
}

void BuildingLight::Load(PropertyStream& stream)
{
    // Read before the wall object's part for the same reason as in Init, and in the order Save
    // writes.
    stream.ReadUInt("LightColor", lightColor, kDefaultColor);
    WallObject::Load(stream);
}

PropList* WallObjectDefaults(int classId)
{
    // The result points at the class's own list, not a copy, so a change made through it changes
    // the defaults.
    if (classId == ClassIds::Window)
        return &Window::DefaultProps();
    if (classId == ClassIds::Door)
        return &Door::DefaultProps();
    if (classId == ClassIds::BuildingLight)
        return &BuildingLight::DefaultProps();
    return nullptr;
}
