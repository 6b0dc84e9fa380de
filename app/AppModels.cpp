// The application's getters for models, private model copies, generated
// models and animation clips.

#include "app/App.h"

#include <memory>
#include <string>

#include "core/ResourceRegistry.h"
#include "engine/AnimationClip.h"
#include "engine/Model.h"

// A lookup comes first; on a miss the resource is built, filled and only then moved into its
// registry, so an exception while loading leaves nothing half-made registered. File models,
// private copies and generated models share the one model registry, and so compete for the same
// keys.
Model* App::GetModel(std::string_view fileName)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Models);
    if (Resource* found = registry->Find(fileName))
        return static_cast<Model*>(found);
    auto model = std::make_unique<Model>(fileName);
    model->Load();
    return static_cast<Model*>(registry->Add(std::move(model)));
}

Model* App::GetModelInstance(std::string_view fileName, std::string_view instanceName)
{
    App& app = Get();
    // For "a.x" and "door" the key is "a.x|door"; with an empty instance name and the counter at 4
    // it is "a.x|5".
    std::string key(fileName);
    key += '|';
    if (instanceName.empty())
        key += std::to_string(app.NextGeneratedNameNumber());
    else
        key += instanceName;

    ResourceRegistry* registry = app.GetRegistry(RegistryKind::Models);
    if (Resource* found = registry->Find(key))
        return static_cast<Model*>(found);
    // Reached only when the key is new. This call may itself load and register the source model,
    // so the registry can gain two entries here.
    Model* original = GetModel(fileName);
    auto copy = std::make_unique<Model>(key);
    copy->CopyFrom(*original);
    return static_cast<Model*>(registry->Add(std::move(copy)));
}

Model* App::CreateModel(std::string_view name)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Models);
    if (registry->Find(name)) {
        // A string_view need not end in a null character, which "%s" relies on, hence the copy.
        const std::string text(name);
        Fatal("Attempt to create duplicate model %s", text.c_str());
    }
    auto model = std::make_unique<Model>(name);
    model->MakeEmpty();
    return static_cast<Model*>(registry->Add(std::move(model)));
}

AnimationClip* App::GetAnimation(std::string_view fileName)
{
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Animations);
    if (Resource* found = registry->Find(fileName))
        return static_cast<AnimationClip*>(found);
    auto clip = std::make_unique<AnimationClip>(fileName);
    clip->Load();
    return static_cast<AnimationClip*>(registry->Add(std::move(clip)));
}
