/*
 * Places a boulder whose model and surface texture are chosen apart from each other. The texture
 * is held both as a loaded resource and as a file name, so the panel and the saved record keep the
 * choice when the image could not be loaded. SetRockTexture just records the choice, and SetModel
 * paints it onto the meshes, so the texture has to be set before the model. The rest of the
 * placement, properties and record is left to Accessory.
 */
#include "objects/plants/models/Rock.h"

#include <cmath>

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

constexpr int kTitleId = 16;
constexpr int kNameStringId = 1627;
constexpr int kRockeryStringId = 2011;
constexpr int kVolumeUnit = 6;
constexpr const char* kModelFolder = "data\\rock\\model\\";
constexpr const char* kTextureFolder = "data\\rock\\";

// The rock's model and texture choosers in place of the accessory's model row; no "Align to terrain" and no
// "Edit materials..." rows.
void MakeRockRows(PropList& list, const std::string& placed, const std::string& texture)
{
    list.RemoveIds({Accessory::kPropAlign, Accessory::kPropMaterials});
    const auto classId = static_cast<uint32_t>(ClassIds::Rock);
    // One row is replaced by two, so the texture chooser follows the model chooser. The class
    // defaults and the panel of a placed rock both come through here and therefore offer the same
    // choosers.
    list.ReplaceId(
        Accessory::kPropModel,
        {Prop(Accessory::kPropModel, placed, Prop::kTypeModel, StringResourceFirstLine(ObjectStringIds::kModel),
              kModelFolder, StringResourceFirstLine(kRockeryStringId), classId),
         Prop(Rock::kPropTexture, texture, Prop::kTypeTexture, StringResourceFirstLine(ObjectStringIds::kMaterial),
              kTextureFolder, StringResourceFirstLine(kRockeryStringId), classId)});
}

} // namespace

Rock::Rock(const ObjectHandle& ownHandle) : Accessory(ownHandle)
{
    SetRockTexture(kDefaultTexture);
    sizeSliderMax = 120.0f;
}

Rock::~Rock()
{
    AssignResource(rockTexture, static_cast<Texture*>(nullptr));
}

void Rock::InitClass()
{
    InitClassDefaults<Accessory>(ClassIds::Rock, DefaultProps(), kTitleId, kNameStringId,
                                 [](PropList& list) { MakeRockRows(list, kDefaultModel, kDefaultTexture); });
}

Object* Rock::MakeForTestRow(const std::string& file, const Vec3& position)
{
    auto* rock = CreateObjectOf<Rock>(ClassIds::Rock);
    if (rock)
        rock->Init(file, position, 0.0f, kDefaultTexture);
    return rock;
}

void Rock::Init(const std::string& path, const Vec3& at, float height, const std::string& texture)
{
    // SetModel copies rockTexture to the meshes, so the texture has to be in place before the base
    // call that receives the model path.
    SetRockTexture(texture);
    Accessory::Init(path, at, Vec3(), Vec3(), height, false, true);
}

void Rock::SetRockTexture(const std::string& file)
{
    // An empty name means the default texture. Meshes already placed keep their old image until
    // SetModel runs again.
    rockTextureName = file.empty() ? std::string(kDefaultTexture) : file;
    AssignResource(rockTexture, TextureIfAvailable(rockTextureName));
}

std::string Rock::GetRockTextureName() const
{
    // The loaded texture's own name comes first; the stored name answers while none is loaded.
    return rockTexture ? rockTexture->GetName() : rockTextureName;
}

void Rock::SetModel(const std::string& path)
{
    Accessory::SetModel(path);
    Model* placed = GetModel();
    if (!placed)
        return;
    Texture* detail = TextureIfAvailable(kDetailTexture);
    std::vector<Mesh*> meshes;
    placed->CollectMeshes(meshes);
    // Without the detail image a mesh keeps the detail it came with, and the rock texture is still
    // assigned.
    for (Mesh* mesh : meshes) {
        if (detail)
            mesh->Material.SetDetailTexture(detail);
        AssignResource(mesh->Material.Texture, rockTexture);
    }
}

void Rock::Load(PropertyStream& stream)
{
    std::string texture;
    // Read ahead of the accessory's keys because Save writes it ahead of them. A record without
    // the key gets the default texture.
    stream.ReadDataName("RockTex", texture, kDefaultTexture);
    SetRockTexture(texture);
    Accessory::Load(stream);
}

void Rock::Save(PropertyStream& stream)
{
    stream.WriteString("RockTex", GetRockTextureName());
    Accessory::Save(stream);
}

void Rock::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    if (id == kPropTexture) {
        SetRockTexture(text);
        // Setting the same model again is what carries the new texture to the meshes.
        SetModel(GetModelName());
        return;
    }
    if (id != kPropModel) {
        Accessory::SetPropertyText(id, text, blob);
        return;
    }
    // The rock keeps its scale, not its dimensions.
    const Vec3 factors = GetSize();
    // The factors have to be read before this call changes the model. Afterwards each side of the
    // new extent is multiplied by its old factor: factors of 2 on an extent of 10 by 20 by 5 give
    // 20 by 40 by 10.
    Accessory::SetPropertyText(id, text, blob);
    // A factor at or near zero would flatten the rock, so in that case the size left by the base
    // call stands.
    if (factors.x > 1e-6f && factors.y > 1e-6f && factors.z > 1e-6f) {
        const Vec3& extent = GetModelExtent();
        SetSize(Vec3(extent.x * factors.x, extent.y * factors.y, extent.z * factors.z), true);
    }
}

void Rock::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    if (id == kPropTexture) {
        text = GetRockTextureName();
        return;
    }
    Accessory::GetPropertyText(id, text, blob);
}

void Rock::GetProps(PropList& list)
{
    AddTitleRow(list, kTitleId, PanelMode::kObject, kNameStringId);
    Accessory::GetProps(list);
    MakeRockRows(list, GetModelName(), GetRockTextureName());
}

void Rock::AddToMaterialList()
{
    const Vec3& placedSize = GetSizeValue();
    SceneHost::Get().AddMaterialItem(StringResourceFirstLine(ObjectStringIds::kLandscaping),
                                     StringResourceFirstLine(kNameStringId) + " (" + FileTitle(GetModelName()) + ")",
                                     placedSize.x * placedSize.y * placedSize.z, kVolumeUnit);
}
