#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/io/ResourceRegistry.h"

class AnimationClip;
class CubeTexture;
class Model;
class Shader;
class SoundClip;
class Texture;

// The engine's shared resources: one registry per kind, keyed by name without
// regard to case, each holding one reference on every resource it contains;
// the getters that load a resource by name on first use; the textures the
// program keeps for the whole run; and the counter of generated names.
class Resources
{
public:
    enum class RegistryKind
    {
        Textures,
        CubeTextures,
        Shaders,
        Models,
        Sounds,
        Animations,
        // The catalog's preview pictures (a PreviewCache).
        Previews,
        Count,
    };
    // The textures the program loads at start-up and keeps for the run.
    enum class UITexture
    {
        CtrlPoint,      // "data\ui\CtrlPoint.tga"
        SelCtrlPoint,   // "data\ui\SelCtrlPoint.tga"
        FirstCtrlPoint, // "data\ui\FirstCtrlPoint.tga"
        White,          // stands in for a missing texture in the device's slots
        Lightmap,       // the default lightmap texture of every material
        NearDetail,     // the default near detail texture (fading contrast)
        FarDetail,      // the default far detail texture (constant contrast)
        Count,
    };

    Resources() = default;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
    ~Resources();

    // The program's resources, made on first use.
    static Resources& Get();

    // The texture registry's entry of that name, or a new texture (color
    // keyed and allowed the larger size when asked) loaded at once and
    // registered. Asking an existing texture for the color key keys it. The
    // caller gets no reference of its own (AssignResource takes one).
    static Texture* GetTexture(std::string_view fileName, bool colorKey = false, bool allowLarge = false);
    // The cube-texture registry's entry of that name, or a new one loaded at
    // once and registered.
    static CubeTexture* GetCubeTexture(std::string_view fileName);
    // A new empty texture of that size, level count (0: the full chain) and
    // format, registered under name; a name already registered is fatal
    // ("Texture %s already exists").
    static Texture* CreateTexture(std::string_view name, uint32_t width, uint32_t height, uint32_t levels,
                                  uint32_t format, uint32_t usage = 0);
    // The shader registry's entry of that name, or a new shader compiled at
    // once and registered; null while there is no device or the device is the
    // software device. The caller gets no reference of its own.
    static Shader* GetShader(std::string_view fileName);
    // The model registry's entry of that file name, or a new model loaded at
    // once (the default model standing in for a missing file) and registered.
    // The caller gets no reference of its own.
    static Model* GetModel(std::string_view fileName);
    // A private copy of the model of fileName, registered as fileName, "|"
    // and the instance name (an empty instance name takes the next generated
    // number, so every such call gets a copy of its own). The copy shares the
    // source's buffers and holds a reference on the source.
    static Model* GetModelInstance(std::string_view fileName, std::string_view instanceName);
    // The loaded models something besides the registry holds now: those the objects of a landscape hold, taken
    // before the landscape goes so that UnloadModelsLetGo can tell which it alone held.
    static std::vector<Model*> HeldModels();
    // Unloads those of the models that are loaded and held by the registry alone now (the models of a landscape
    // that has gone: the private copies and generated models of its objects), as housekeeping unloads a model left
    // unused for a while, but at once: the landscape that follows is then had in the memory their trees held
    // instead of in memory the program has never touched. A model that a copy still held when they were chosen
    // stays loaded (the sources of the copies, which the next landscape may copy again), as do the models
    // something still holds; a copy used again copies its source again.
    static void UnloadModelsLetGo(const std::vector<Model*>& held);
    // A new empty model, marked loaded, for generated geometry; a name already
    // registered is fatal ("Attempt to create duplicate model %s").
    static Model* CreateModel(std::string_view name);
    // The animation registry's entry of that file name, or a new clip loaded
    // at once and registered.
    static AnimationClip* GetAnimation(std::string_view fileName);
    // The sound registry's entry of that file name, or a new clip loaded at
    // once and registered. is3D goes to a new clip only: a clip registered
    // already is returned as it is, plain or 3D. The caller gets no reference
    // of its own.
    static SoundClip* GetSound(std::string_view fileName, bool is3D);

    // Creates the registries (the shaders' is never unloaded by housekeeping)
    // and hooks them to device resets; called once at start-up (and made on
    // first use when it was not).
    void CreateRegistries();
    // Deletes every registry with its resources (teardown and tests).
    void DeleteRegistries();
    ResourceRegistry* GetRegistry(RegistryKind kind);

    // Gets the seven UI textures with a reference each and turns the detail
    // textures into their detail forms.
    void LoadUITextures();
    // Drops the references to them.
    void ReleaseUITextures();
    // Null before LoadUITextures.
    Texture* GetUITexture(UITexture which) const { return uiTextures[static_cast<size_t>(which)]; }

    // The next number for a generated model or texture name: the counter is
    // increased before each use and never reset while the program runs, so no
    // generated name is given twice.
    int32_t NextGeneratedNameNumber() { return ++generatedNameCounter; }
    int32_t GetGeneratedNameCounter() const { return generatedNameCounter; }
    // The counter back to 0 (tests).
    void ResetGeneratedNames() { generatedNameCounter = 0; }

private:
    std::array<std::unique_ptr<ResourceRegistry>, static_cast<size_t>(RegistryKind::Count)> registries;
    std::array<Texture*, static_cast<size_t>(UITexture::Count)> uiTextures{};
    int32_t generatedNameCounter = 0;
};
