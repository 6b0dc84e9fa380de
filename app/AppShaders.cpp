// The application's shader getter: effects are compiled once and kept for the
// whole run (the shader registry never unloads).

#include "app/App.h"

#include "core/ResourceRegistry.h"
#include "engine/Device.h"
#include "engine/Shader.h"

Shader* App::GetShader(std::string_view fileName)
{
    // Only the hardware device runs effects.
    if (!CurrentDevice || CurrentDevice->IsSoftware())
        return nullptr;
    ResourceRegistry* registry = Get().GetRegistry(RegistryKind::Shaders);
    if (Resource* found = registry->Find(fileName))
        return static_cast<Shader*>(found);
    return static_cast<Shader*>(registry->Add(std::make_unique<Shader>(fileName)));
}
