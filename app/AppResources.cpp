// The application's resource registries and its getters for shared resources
// by file name.

#include "app/App.h"

#include <string>

#include "core/ResourceRegistry.h"
#include "core/PathUtils.h"
#include "engine/CubeTexture.h"
#include "engine/Texture.h"

namespace {

// Resources are shared by name through one registry per kind: a getter returns the registered
// entry or builds, loads and adds a new one. The registries are made as a set on first need, so a
// getter works before start-up has created them. One fixed order of kinds drives device release,
// device restore and deletion. The UI textures carry an extra counted reference from the
// application, which has to be dropped before the registries go. This table is indexed by
// UITexture, so its entries must keep the order of that enum.
constexpr const char* kUITextureFiles[] = {
    "data\\ui\\CtrlPoint.tga",
    "data\\ui\\SelCtrlPoint.tga",
    "data\\ui\\FirstCtrlPoint.tga",
    DefaultWhiteFile,
    DefaultLightmapFile,
    DefaultNearDetailFile,
    DefaultFarDetailFile,
};
// This catches a missing or surplus entry, but not two entries in the wrong order.
static_assert(std::size(kUITextureFiles) == static_cast<size_t>(App::UITexture::Count));

// Device resets reach the registries in the order of the application's
// registry list.
constexpr App::RegistryKind kResetOrder[] = {
    App::RegistryKind::Animations, App::RegistryKind::Models,       App::RegistryKind::Shaders,
    App::RegistryKind::Textures,   App::RegistryKind::CubeTextures, App::RegistryKind::Sounds,
};

} // namespace

// ---- Registries ----

void App::CreateResourceRegistries()
{
    // Existing registries go first, and with them every resource they hold and the UI texture
    // slots; pointers obtained earlier are invalid after this call.
    DeleteResourceRegistries();
    for (auto& registry : registries)
        registry = std::make_unique<ResourceRegistry>();
    // Shaders stay compiled for the whole run.
    registries[static_cast<size_t>(RegistryKind::Shaders)]->SetUnloadFlag(false);
    // The hooks look each registry up when they run instead of keeping its pointer, so they follow
    // a replaced registry and skip a deleted one.
    AddDeviceObjectHooks(
        [this] {
            for (RegistryKind kind : kResetOrder) {
                if (ResourceRegistry* registry = registries[static_cast<size_t>(kind)].get())
                    registry->ReleaseDeviceObjects();
            }
        },
        [this] {
            for (RegistryKind kind : kResetOrder) {
                if (ResourceRegistry* registry = registries[static_cast<size_t>(kind)].get())
                    registry->RestoreDeviceObjects();
            }
        });
}

void App::DeleteResourceRegistries()
{
    // This must come while the texture registry still exists: the slots hold plain pointers, and
    // releasing them later would touch deleted textures.
    ReleaseUITextures();
    // Holders before what they hold: models keep counted references on their
    // textures, so they must go before the textures do.
    for (RegistryKind kind : kResetOrder)
        registries[static_cast<size_t>(kind)].reset();
}

ResourceRegistry* App::GetRegistry(RegistryKind kind)
{
    // Count equals the size of the array, so as an index it would be one past the end.
    if (kind == RegistryKind::Count)
        return nullptr;
    if (!registries[static_cast<size_t>(kind)])
        CreateResourceRegistries();
    return registries[static_cast<size_t>(kind)].get();
}

// ---- Getters ----

Texture* App::GetTexture(std::string_view fileName, bool colorKey, bool allowLarge)
{
    App& app = Get();
    ResourceRegistry* registry = app.GetRegistry(RegistryKind::Textures);
    // For a registered texture allowLarge is ignored; only a new one takes it.
    if (Resource* found = registry->Find(fileName)) {
        auto* texture = static_cast<Texture*>(found);
        if (colorKey) {
            if (texture->IsLoaded()) {
                // A stamp of 0 would read as never used, so a frame time of 0 is stored as 1.
                texture->lastUse = app.GetFrameStartTime() != 0 ? app.GetFrameStartTime() : 1;
                if (texture->IsTransparent())
                    return texture;
            }
            // An unloaded texture has no pixels to change: it gets the key
            // when it next loads.
            texture->SetColorKey(true);
            // A texture already in memory will not pass through loading again now, so the key is
            // applied to its pixels here.
            if (texture->IsLoaded())
                texture->SetAlpha(0, Texture::kColorKey, true);
        }
        return texture;
    }
    auto texture = std::make_unique<Texture>(fileName);
    // Both options are set before Load so that they are in place when the file is read.
    if (colorKey)
        texture->SetColorKey(true);
    if (allowLarge)
        texture->SetAllowLarge(true);
    texture->Load();
    return static_cast<Texture*>(registry->Add(std::move(texture)));
}

CubeTexture* App::GetCubeTexture(std::string_view fileName)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::CubeTextures);
    if (Resource* found = registry->Find(fileName))
        return static_cast<CubeTexture*>(found);
    auto cube = std::make_unique<CubeTexture>(fileName);
    cube->Load();
    return static_cast<CubeTexture*>(registry->Add(std::move(cube)));
}

Texture* App::CreateTexture(std::string_view name, uint32_t width, uint32_t height, uint32_t levels,
                            uint32_t format, uint32_t usage)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Textures);
    if (registry->Find(name)) {
        const std::string text(name);
        Fatal("Texture %s already exists", text.c_str());
    }
    auto texture = std::make_unique<Texture>(name);
    texture->Create(width, height, levels, static_cast<GfxFormat>(format), usage);
    return static_cast<Texture*>(registry->Add(std::move(texture)));
}

// ---- UI textures ----

void App::LoadUITextures()
{
    ReleaseUITextures();
    // GetTexture hands over no reference, so AssignResource takes the application's own for each
    // slot.
    for (size_t i = 0; i < uiTextures.size(); ++i)
        AssignResource(uiTextures[i], GetTexture(kUITextureFiles[i]));
    // The conversion acts on the registered textures themselves, so whoever gets them by file name
    // sees the detail form too.
    GetUITexture(UITexture::NearDetail)->MakeDetailTexture(true);
    GetUITexture(UITexture::FarDetail)->MakeDetailTexture(false);
}

void App::ReleaseUITextures()
{
    // The cast lets the template deduce its type, which a bare nullptr does not allow. Slots end
    // up null, so a repeated call does nothing.
    for (Texture*& texture : uiTextures)
        AssignResource(texture, static_cast<Texture*>(nullptr));
}
