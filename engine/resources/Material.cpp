/*
 * Manages a material's four counted texture references and the generated textures that show solid
 * colours on the software device. Texture fields are changed here through AssignResource, which
 * keeps the counts balanced across construction, copying and destruction. Constructors that take a
 * colour settle the main texture first and then the shared default lightmap and detail textures,
 * while copies reference the source's textures. UpdateColorTexture searches the registry by a name
 * made from the colour before it creates anything.
 */
#include "engine/resources/Material.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/text/PathUtils.h"
#include "engine/device/Device.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

// Solid colours count as transparent below this opacity.
constexpr float kOpaqueAlpha = 0.95f;

} // namespace

Material::Material()
{
    TakeDefaultTextures();
}

Material::Material(const Color4& color, ::Texture* texture, int32_t renderMode, uint8_t solidColor, int32_t isWater)
    : Color(color), IsWater(isWater), RenderMode(renderMode)
{
    AssignResource(Texture, texture);
    // Reads the Color member, already set by the initializer list. On the software device a set
    // flag replaces the texture assigned just above.
    UpdateColorTexture(solidColor);
    TakeDefaultTextures();
}

Material::Material(const Color4& color, const char* textureFile, int32_t renderMode, int32_t isWater)
    : Color(color), IsWater(isWater), RenderMode(renderMode)
{
    if (!textureFile || !*textureFile) {
        UpdateColorTexture(1);
    } else {
        PathParts parts = SplitPath(textureFile);
        // "stone.dds" becomes "data\stone.dds", while a name with its own drive or folder is kept.
        // The parts are joined without separators, so the folder needs its trailing backslash.
        if (parts.drive.empty() && parts.folder.empty())
            parts.folder = "data\\";
        const std::string path = parts.drive + parts.folder + parts.name + parts.extension;
        AssignResource(Texture, Resources::GetTexture(path));
        SolidColor = 0;
    }
    TakeDefaultTextures();
}

Material::Material(const Material& other)
    : Color(other.Color), SolidColor(other.SolidColor), IsWater(other.IsWater), RenderMode(other.RenderMode),
      SetupObject(other.SetupObject)
{
    // The texture fields start as null from their default initializers, so there is no old
    // reference to drop.
    AssignResource(Texture, other.Texture);
    AssignResource(LightmapTexture, other.LightmapTexture);
    AssignResource(NearDetailTexture, other.NearDetailTexture);
    AssignResource(FarDetailTexture, other.FarDetailTexture);
}

Material& Material::operator=(const Material& other)
{
    // AssignResource adds the new reference before dropping the old one, so
    // assigning a material to itself keeps every count.
    Color = other.Color;
    SolidColor = other.SolidColor;
    AssignResource(Texture, other.Texture);
    AssignResource(LightmapTexture, other.LightmapTexture);
    AssignResource(NearDetailTexture, other.NearDetailTexture);
    AssignResource(FarDetailTexture, other.FarDetailTexture);
    IsWater = other.IsWater;
    RenderMode = other.RenderMode;
    SetupObject = other.SetupObject;
    return *this;
}

Material::~Material()
{
    AssignResource(Texture, static_cast<::Texture*>(nullptr));
    AssignResource(LightmapTexture, static_cast<::Texture*>(nullptr));
    AssignResource(NearDetailTexture, static_cast<::Texture*>(nullptr));
    AssignResource(FarDetailTexture, static_cast<::Texture*>(nullptr));
}

void Material::TakeDefaultTextures()
{
    AssignResource(LightmapTexture, Resources::Get().GetUITexture(Resources::UITexture::Lightmap));
    AssignResource(NearDetailTexture, Resources::Get().GetUITexture(Resources::UITexture::NearDetail));
    AssignResource(FarDetailTexture, Resources::Get().GetUITexture(Resources::UITexture::FarDetail));
}

void Material::SetDetailTexture(::Texture* texture)
{
    AssignResource(NearDetailTexture, texture);
    if (texture && !(texture->GetFlags() & ::Texture::DetailDone))
        texture->MakeDetailTexture(true);
}

// The DetailDone flag does not tell near from far: a texture already converted for one use is
// taken unchanged for the other.
void Material::SetFarDetailTexture(::Texture* texture)
{
    AssignResource(FarDetailTexture, texture);
    if (texture && !(texture->GetFlags() & ::Texture::DetailDone))
        texture->MakeDetailTexture(false);
}

void Material::UpdateColorTexture(uint8_t solidColor)
{
    SolidColor = solidColor;
    // On other devices only the flag is recorded and the main texture stays as it was.
    if (!solidColor || !CurrentDevice || !CurrentDevice->IsSoftware())
        return;
    // The texture is chosen from Color as it is now, so a later change of Color needs another call
    // to take effect here.
    const uint32_t color = Color.Float4ToColor();
    char name[32];
    // The number is not padded: colour 0 gives "$TEMP$_0". The longest name is 15 characters plus
    // the terminator, well within the buffer.
    std::snprintf(name, sizeof name, "%s_%X", kColorTexturePrefix, color);

    ResourceRegistry* registry = Resources::Get().GetRegistry(Resources::RegistryKind::Textures);
    if (Resource* found = registry->Find(name)) {
        AssignResource(Texture, static_cast<::Texture*>(found));
        return;
    }
    ::Texture* created = Resources::CreateTexture(name, 4, 4, 1, D3DFMT_A8R8G8B8);
    // One reference that is never given back: the texture stays registered
    // and loaded for the rest of the run, shared by every material of the
    // colour.
    created->AddRef();
    AssignResource(Texture, created);
    uint32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(created->Lock(0, &pitch, 0));
    // Rows are stepped by pitch because a locked row may be longer than its 16 bytes of pixels;
    // the pixel at x = 2, y = 1 starts at pitch + 8.
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x)
            std::memcpy(bits + static_cast<size_t>(y) * pitch + 4 * x, &color, 4);
    }
    created->Unlock(0);
    // Alpha is the top byte: 0x80FF0000 gives 128 and turns the colour key on, 0xFFFF0000 gives
    // 255 and leaves it alone.
    if ((color >> 24) < 255)
        created->SetColorKey(true);
}

bool Material::IsTransparent() const
{
    // The flag takes precedence over any texture: opacity 0.94 counts as transparent, 0.95 does
    // not.
    if (SolidColor)
        return Color.a < kOpaqueAlpha;
    if (!Texture)
        return false;
    // Loads a texture that was never used (or was unloaded) and stamps it.
    Texture->GetD3DTexture();
    return Texture->IsTransparent();
}
