#include "objects/plants/models/Light.h"

#include <cerrno>
#include <cstdlib>

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/model/Model.h"
#include "engine/render/LightingJob.h"
#include "objects/plants/models/ModelLights.h"

namespace {

constexpr int kTitleId = 16;
constexpr int kNameStringId = 1610;
constexpr int kMaterialNameStringId = 1159;
constexpr int kColorStringId = 1731;
constexpr int kLightsStringId = 1512;
constexpr const char* kFolder = "data\\light\\";
// The last of the four lighting passes.
constexpr int32_t kLastLightingPass = 3;

Prop ColorRow(uint32_t color)
{
    return Prop::Unsigned(Light::kPropColor, color, Prop::kTypeColor, StringResourceFirstLine(kColorStringId));
}

// The light catalog's model row in place of the accessory's; no "Align to terrain" and no "Edit materials..." rows;
// the colour ends the "Options" group, just before the "Advanced" heading (at the end of the add panel, which has
// none).
void MakeLightRows(PropList& list, const std::string& placed, uint32_t color)
{
    list.RemoveIds({Accessory::kPropAlign, Accessory::kPropMaterials});
    list.ReplaceId(
        Accessory::kPropModel,
        {Prop(Accessory::kPropModel, placed, Prop::kTypeModel, StringResourceFirstLine(ObjectStringIds::kModel),
              kFolder, StringResourceFirstLine(kLightsStringId), static_cast<uint32_t>(ClassIds::Light))});
    const int advanced = list.Find(Accessory::kPropAdvanced);
    if (advanced < 0) {
        list.Add(ColorRow(color));
        return;
    }
    const Prop heading = list[advanced];
    list.ReplaceId(Accessory::kPropAdvanced, {ColorRow(color), heading});
}

} // namespace

Light::Light(const ObjectHandle& ownHandle) : Accessory(ownHandle)
{
    sizeSliderMax = 120.0f;
}

void Light::InitClass()
{
    InitClassDefaults<Accessory>(ClassIds::Light, DefaultProps(), kTitleId, kNameStringId,
                                 [](PropList& list) { MakeLightRows(list, kDefaultModel, kDefaultColor); });
}

Object* Light::MakeForTestRow(const std::string& file, const Vec3& position)
{
    auto* light = CreateObjectOf<Light>(ClassIds::Light);
    if (light)
        light->Init(file, position, 0.0f, kDefaultColor);
    return light;
}

uint32_t Light::ParseColor(const std::string& text)
{
    // Read wide, then wrapped into 32 bits as an unsigned number; a sign wraps the same way.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        const unsigned long long wide = std::strtoull(text.c_str(), nullptr, 10);
        return static_cast<uint32_t>(wide);
    }
    return static_cast<uint32_t>(static_cast<unsigned long long>(value));
}

void Light::Init(const std::string& path, const Vec3& at, float height, uint32_t newColor)
{
    color = newColor;
    Accessory::Init(path, at, Vec3(), Vec3(), height, false, true);
}

std::string Light::RefreshedFile() const
{
    std::string file = GetModelName();
    if (const size_t bar = file.find('|'); bar != std::string::npos)
        file.resize(bar);
    return file;
}

void Light::RefreshModel()
{
    const std::string file = RefreshedFile();
    // The lamp of the model copy before goes with it: a light refreshed in the walkthrough keeps one lamp.
    SceneHost::Get().RemoveEffectsOf(*this);
    if (!file.empty())
        SetModel(file);
    // The lamp itself only in the walkthrough without full daylight; the detail always.
    if (Model* placed = GetModel())
        AddModelLights(*this, *placed, color);
    modelStale = false;
}

void Light::Rebuild()
{
    if (!placedByRefresh)
        Accessory::Rebuild();
    modelStale = true;
}

bool Light::CanStandOn(Object* object)
{
    if (!object)
        return false;
    for (int id : {ClassIds::Deck, ClassIds::DeckStairs, ClassIds::RetWall, ClassIds::Edging, ClassIds::Patio,
                   ClassIds::PatioStairs})
        if (id != 0 && object->IsKindOf(id))
            return true;
    return false;
}

void Light::Update()
{
    // A changed ground rebuilds the light and so leaves its model stale; the refresh that follows sets a fresh copy
    // of the file, which places itself on the ground, so the model about to be let go is not placed first. Without
    // a file to set, the refresh places nothing and the rebuild is done here. The rest of an accessory's update
    // follows as it would.
    if (SceneHost::Get().IsTerrainChanged()) {
        if (RefreshedFile().empty())
            Rebuild();
        else
            modelStale = true;
    }
    Object::Update();
    if (modelStale)
        RefreshModel();
}

void Light::OnAddedToScene()
{
    Accessory::OnAddedToScene();
    modelStale = true;
}

void Light::Load(PropertyStream& stream)
{
    // The model the record sets gives way at once to the refresh's fresh copy, which places itself on the ground:
    // the first is not placed. Without a file to refresh from, the light is placed here as the record set it.
    placedByRefresh = true;
    Accessory::Load(stream);
    placedByRefresh = false;
    std::string text;
    stream.ReadString("Color", text, "0");
    color = ParseColor(text);
    if (RefreshedFile().empty())
        Rebuild();
    RefreshModel();
}

void Light::Save(PropertyStream& stream)
{
    Accessory::Save(stream);
    stream.WriteString("Color", std::to_string(color));
}

void Light::BeginLiveview()
{
    Accessory::BeginLiveview();
    modelStale = true;
    RefreshModel();
}

void Light::EndLiveview()
{
    Accessory::EndLiveview();
    modelStale = true;
    RefreshModel();
}

void Light::ComputeLighting(LightingJob& job)
{
    Accessory::ComputeLighting(job);
    if (job.GetPass() == kLastLightingPass)
        if (Model* placed = GetModel())
            TintGlassParts(*placed, color);
}

void Light::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    if (id != kPropColor) {
        Accessory::SetPropertyText(id, text, blob);
        return;
    }
    color = ParseColor(text);
    modelStale = true;
}

void Light::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    if (id != kPropColor) {
        Accessory::GetPropertyText(id, text, blob);
        return;
    }
    text = std::to_string(color);
}

void Light::GetProps(PropList& list)
{
    AddTitleRow(list, kTitleId, PanelMode::kObject, kNameStringId);
    Accessory::GetProps(list);
    MakeLightRows(list, GetModelName(), color);
}

void Light::AddToMaterialList()
{
    SceneHost::Get().AddMaterialItem(
        StringResourceFirstLine(ObjectStringIds::kLandscaping),
        StringResourceFirstLine(kMaterialNameStringId) + " (" + FileTitle(GetModelName()) + ")", 1.0f, 0);
}
