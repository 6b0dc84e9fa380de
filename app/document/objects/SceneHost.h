#pragma once

#include <cstdint>

#include "platform/seam/Seam.h"

class Object;

// What a scene object tells and asks the scene it belongs to: that the selection changed (the scene rebuilds its
// property panel on its next update) and that the object changed (the scene tells its dependents); whether the
// walkthrough runs, whether the scene edits points one by one (its sub-object mode) and which classes are hidden; and
// the deletion of an object at the scene's next commit. Objects reach the scene through this host only, so the
// object classes never include the scene. The scene installs its own while it exists; until then, and in tests that
// install nothing, the default host hears nothing and answers as a program without a scene.
class SceneHost : public Seam<SceneHost>
{
public:
    // An object was selected or deselected. Default: nothing.
    virtual void SelectionChanged();
    // An object's dirty mark was turned into a change (Object::UpdateIfDirty). Default: nothing.
    virtual void ObjectChanged(Object& object);

    // The scene's walkthrough runs. Default: false.
    virtual bool IsWalkthroughRunning() const;
    // The scene's sub-object mode: only the selected points of an outline are edited. Default: false.
    virtual bool IsSubObjectMode() const;
    // Objects of the class are hidden in the scene. Default: false.
    virtual bool IsClassHidden(int32_t classId) const;
    // Queues the object for deletion at the scene's next commit. Default: nothing.
    virtual void DeleteObjectLater(Object& object);
};

extern template class Seam<SceneHost>;
