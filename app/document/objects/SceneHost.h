#pragma once

class Object;

// What a scene object tells the scene it belongs to: that the selection changed (the scene rebuilds its property
// panel on its next update) and that the object changed (the scene tells its dependents). The scene installs
// itself as the program's host; until then, and in tests that install nothing, the default host hears nothing.
class SceneHost
{
public:
    SceneHost() = default;
    SceneHost(const SceneHost&) = delete;
    SceneHost& operator=(const SceneHost&) = delete;
    virtual ~SceneHost();

    // The installed host, or the default host when none is installed.
    static SceneHost& Get();
    // Installs a host (null: the default host again) and answers the one installed before (null for the
    // default). The host must outlive its installation.
    static SceneHost* Install(SceneHost* host);

    // An object was selected or deselected. Default: nothing.
    virtual void SelectionChanged();
    // An object's dirty mark was turned into a change (Object::UpdateIfDirty). Default: nothing.
    virtual void ObjectChanged(Object& object);
};
