/*
 * Keeps one registry for each kind of resource and serves lookups by name. A load-by-name getter
 * returns the registry's entry when there is one; otherwise it makes the object, fills it and
 * moves it into the registry, which owns it from then on. Asking for a registry that does not
 * exist creates the whole set, so no start-up call has to come first. Device resets reach the
 * registries through hooks set up at that moment. The UI textures are counted references into the
 * texture registry and must be dropped before it is deleted.
 */
#include "engine/resources/Resources.h"

#include <string>

#include "core/base/FrameClock.h"
#include "core/base/Program.h"
#include "core/io/Resource.h"
#include "core/text/PathUtils.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceObjects.h"
#include "engine/preview/PreviewCache.h"
#include "engine/device/Shader.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/Model.h"
#include "engine/resources/CubeTexture.h"
#include "engine/resources/Texture.h"

namespace {

// Indexed by UITexture, so the files must stand in the order of its enumerators.
constexpr const char* kUITextureFiles[] = {
    "data\\ui\\CtrlPoint.tga", "data\\ui\\SelCtrlPoint.tga", "data\\ui\\FirstCtrlPoint.tga", DefaultWhiteFile,
    DefaultLightmapFile,       DefaultNearDetailFile,        DefaultFarDetailFile,
};
// Catches a missing or extra file only; two files swapped would still compile and load into each
// other's slots.
static_assert(std::size(kUITextureFiles) == static_cast<size_t>(Resources::UITexture::Count));

// Device resets reach the registries in the order of the program's registry
// list.
constexpr Resources::RegistryKind kResetOrder[] = {
    Resources::RegistryKind::Animations, Resources::RegistryKind::Models,   Resources::RegistryKind::Previews,
    Resources::RegistryKind::Shaders,    Resources::RegistryKind::Textures, Resources::RegistryKind::CubeTextures,
    Resources::RegistryKind::Sounds,
};

} // namespace

Resources::~Resources()
{
    DeleteRegistries();
}

Resources& Resources::Get()
{
    // Built on the first call and destroyed at program exit, when the destructor deletes the
    // registries.
    static Resources resources;
    return resources;
}

// ---- Registries ----

void Resources::CreateRegistries()
{
    // A repeated call starts from empty registries, and pointers handed out by the earlier ones
    // must no longer be used.
    DeleteRegistries();
    for (auto& registry : registries)
        registry = std::make_unique<ResourceRegistry>();
    // Replaces the plain registry the loop has just put in this slot.
    registries[static_cast<size_t>(RegistryKind::Previews)] = std::make_unique<PreviewCache>();
    // Shaders stay compiled for the whole run.
    registries[static_cast<size_t>(RegistryKind::Shaders)]->SetUnloadFlag(false);
    // The hooks look the registries up when they run instead of keeping pointers to them, so one
    // deleted or replaced since is skipped or found anew.
    DeviceObjects::AddHooks(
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

// The reset order is the deletion order too: a kind left out of kResetOrder would survive this
// call, and reordering it for resets also changes teardown.
void Resources::DeleteRegistries()
{
    // Must come first, while the textures these references count on still exist.
    ReleaseUITextures();
    // Holders before what they hold: models keep counted references on their
    // textures, so they must go before the textures do.
    for (RegistryKind kind : kResetOrder)
        registries[static_cast<size_t>(kind)].reset();
}

ResourceRegistry* Resources::GetRegistry(RegistryKind kind)
{
    // Count is one past the last slot, so using it as an index would read outside the array.
    if (kind == RegistryKind::Count)
        return nullptr;
    // After DeleteRegistries the next request lands here and builds a fresh, empty set.
    if (!registries[static_cast<size_t>(kind)])
        CreateRegistries();
    return registries[static_cast<size_t>(kind)].get();
}

// ---- Textures ----

Texture* Resources::GetTexture(std::string_view fileName, bool colorKey, bool allowLarge)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Textures);
    // allowLarge has no effect on a texture that is already registered; only the color key is
    // applied afterwards.
    if (Resource* found = registry->Find(fileName)) {
        auto* texture = static_cast<Texture*>(found);
        if (colorKey) {
            if (texture->IsLoaded()) {
                // A lastUse of 0 means unloaded, so a clock reading of 0 is stored as 1.
                const uint32_t now = FrameClock::GetFrameStartTime();
                texture->lastUse = now != 0 ? now : 1;
                if (texture->IsTransparent())
                    return texture;
            }
            // An unloaded texture has no pixels to change: it gets the key
            // when it next loads.
            texture->SetColorKey(true);
            // The flag alone changes no pixels. SetAlpha gives those of the key color alpha 0 and
            // rebuilds the smaller levels.
            if (texture->IsLoaded())
                texture->SetAlpha(0, Texture::kColorKey, true);
        }
        return texture;
    }
    auto texture = std::make_unique<Texture>(fileName);
    // Both flags go in before Load, which reads them to choose the pixel format, the decoding key
    // and the largest side.
    if (colorKey)
        texture->SetColorKey(true);
    if (allowLarge)
        texture->SetAllowLarge(true);
    texture->Load();
    return static_cast<Texture*>(registry->Add(std::move(texture)));
}

CubeTexture* Resources::GetCubeTexture(std::string_view fileName)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::CubeTextures);
    if (Resource* found = registry->Find(fileName))
        return static_cast<CubeTexture*>(found);
    auto cube = std::make_unique<CubeTexture>(fileName);
    cube->Load();
    return static_cast<CubeTexture*>(registry->Add(std::move(cube)));
}

Texture* Resources::CreateTexture(std::string_view name, uint32_t width, uint32_t height, uint32_t levels,
                                  uint32_t format, uint32_t usage)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Textures);
    if (registry->Find(name)) {
        // A string_view need not end in a zero, which %s relies on, so the name is copied first.
        const std::string text(name);
        Program::Fatal("Texture %s already exists", text.c_str());
    }
    auto texture = std::make_unique<Texture>(name);
    texture->Create(width, height, levels, static_cast<GfxFormat>(format), usage);
    return static_cast<Texture*>(registry->Add(std::move(texture)));
}

// ---- Shaders: compiled once and kept for the whole run ----

Shader* Resources::GetShader(std::string_view fileName)
{
    // Only the hardware device runs effects.
    if (!CurrentDevice || CurrentDevice->IsSoftware())
        return nullptr;
    // The device test above precedes the lookup, so even a shader registered earlier is withheld
    // while the software device is current.
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Shaders);
    if (Resource* found = registry->Find(fileName))
        return static_cast<Shader*>(found);
    return static_cast<Shader*>(registry->Add(std::make_unique<Shader>(fileName)));
}

// ---- Models, private model copies, generated models and animation clips ----

Model* Resources::GetModel(std::string_view fileName)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Models);
    if (Resource* found = registry->Find(fileName))
        return static_cast<Model*>(found);
    auto model = std::make_unique<Model>(fileName);
    model->Load();
    return static_cast<Model*>(registry->Add(std::move(model)));
}

Model* Resources::GetModelInstance(std::string_view fileName, std::string_view instanceName)
{
    Resources& resources = Get();
    // With file "a" and instance "b" the key is "a|b"; with an empty instance name and the counter
    // at 4 it is "a|5".
    std::string key(fileName);
    key += '|';
    if (instanceName.empty())
        key += std::to_string(resources.NextGeneratedNameNumber());
    else
        key += instanceName;

    ResourceRegistry* registry = resources.GetRegistry(RegistryKind::Models);
    // Callers that give the same file and instance name share one copy.
    if (Resource* found = registry->Find(key))
        return static_cast<Model*>(found);
    // The source gets an entry of its own under the plain file name, beside the copy's.
    Model* original = GetModel(fileName);
    auto copy = std::make_unique<Model>(key);
    copy->CopyFrom(*original);
    return static_cast<Model*>(registry->Add(std::move(copy)));
}

std::vector<Model*> Resources::HeldModels()
{
    std::vector<Model*> held;
    const ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Models);
    for (size_t slot = 0; slot < registry->SlotCount(); ++slot) {
        auto* model = static_cast<Model*>(registry->At(slot));
        // The registry's own reference accounts for a count of 1, so anything above it is an
        // outside holder. Empty slots give null.
        if (model && model->IsLoaded() && model->refCount > 1)
            held.push_back(model);
    }
    return held;
}

// The list holds plain pointers without references, so its models must still be in the registry
// when this runs.
void Resources::UnloadModelsLetGo(const std::vector<Model*>& held)
{
    // Chosen before any is unloaded: a copy unloaded lets its source go, which stays loaded for the next user.
    std::vector<Model*> letGo;
    // A source with one copy counts 2 and the copy 1, so only the copy is chosen. Unloading it
    // during this pass could drop the source to 1 and get it chosen as well.
    for (Model* model : held) {
        if (model->IsLoaded() && model->refCount == 1)
            letGo.push_back(model);
    }
    for (Model* model : letGo) {
        // Tested again so that a model listed twice is unloaded once.
        if (model->IsLoaded())
            model->Unload();
    }
}

Model* Resources::CreateModel(std::string_view name)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Models);
    if (registry->Find(name)) {
        const std::string text(name);
        Program::Fatal("Attempt to create duplicate model %s", text.c_str());
    }
    auto model = std::make_unique<Model>(name);
    // Stands where the other getters call Load, as generated geometry has no file to read.
    model->MakeEmpty();
    return static_cast<Model*>(registry->Add(std::move(model)));
}

AnimationClip* Resources::GetAnimation(std::string_view fileName)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Animations);
    if (Resource* found = registry->Find(fileName))
        return static_cast<AnimationClip*>(found);
    auto clip = std::make_unique<AnimationClip>(fileName);
    clip->Load();
    return static_cast<AnimationClip*>(registry->Add(std::move(clip)));
}

// ---- UI textures ----

void Resources::LoadUITextures()
{
    ReleaseUITextures();
    for (size_t i = 0; i < uiTextures.size(); ++i)
        AssignResource(uiTextures[i], GetTexture(kUITextureFiles[i]));
    // Changes the pixels of the registered textures themselves, so whoever gets these files by
    // name sees the detail form too.
    GetUITexture(UITexture::NearDetail)->MakeDetailTexture(true);
    GetUITexture(UITexture::FarDetail)->MakeDetailTexture(false);
}

void Resources::ReleaseUITextures()
{
    // Assigning null gives up the reference and leaves the slot null, so a second call does
    // nothing.
    for (Texture*& texture : uiTextures)
        AssignResource(texture, static_cast<Texture*>(nullptr));
}
