#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Vec3.h"
#include "platform/seam/Seam.h"

class Control;
class DrawContext;
class Effect;
class Object;
class PerchList;
struct Box;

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
    // Queues the object for addition at the scene's next commit. Default: nothing.
    virtual void AddObjectLater(Object& object);
    // The object is one of the scene's objects. Default: false.
    virtual bool HasObject(const Object& object) const;

    // ---- The terrain ----

    // The scene's terrain; null without one (default).
    virtual Object* GetTerrain() const;
    // The object becomes the scene's terrain. Default: nothing.
    virtual void SetTerrain(Object& terrain);
    // The terrain changed in this frame: the scene's flag that ground-following objects read. Default: nothing.
    virtual void TerrainChanged();
    // A walkthrough movie is being recorded. Default: false.
    virtual bool IsRecordingMovie() const;
    // The version of the landscape file being read or last read. Default: 0 (none).
    virtual uint32_t GetFileVersion() const;
    // The control hears the scene's change notifications (OnNotify) from now on. Default: nothing.
    virtual void AddSceneDependent(Control& control);
    // The scene's objects in update order (the order the terrain applies its modifiers in). Default: none.
    virtual void GetObjectsInUpdateOrder(std::vector<Object*>& out) const;
    // Those of them of the class or a class derived from it (Control::IsKindOf; every object for class id 0).
    // Default: GetObjectsInUpdateOrder's, picked out.
    virtual void GetObjectsOfKindInUpdateOrder(int classId, std::vector<Object*>& out) const;
    // Draws the background picture where the ground would be. Default: nothing.
    virtual void DrawBackPicture(DrawContext& context);

    // ---- Built things that follow the ground and price themselves ----

    // The terrain changed in this frame (the scene's flag, read in the objects' update and cleared at the end of
    // the scene's update). Default: false.
    virtual bool IsTerrainChanged() const;
    // The records being read belong to a landscape being opened: its first update builds the whole ground and then
    // every object that follows it, so such an object need not build from its record on a ground not yet made.
    // Default: false.
    virtual bool IsOpening() const;
    // While the scene builds its material list: adds the quantity of the item (unit kind 0 count, 1 length,
    // 5 area). Default: nothing.
    virtual void AddMaterialItem(const std::string& category, const std::string& item, float quantity,
                                 int32_t unitKind);

    // ---- Effects of the walkthrough ----

    // A new effect of the named definition at the point, facing the direction, owned by the owner and in the scene's
    // effect list; null without such a definition or without a scene (default).
    virtual Effect* CreateEffect(const std::string& name, const Vec3& position, const Vec3& direction, Object& owner);
    // The effect joins the scene's effect list, owned by the owner (null: by nobody). False without a list (default):
    // the caller keeps the effect.
    virtual bool AttachEffect(Effect& effect, Control* owner);
    // The effects the object owns leave the scene's effect list. Default: nothing.
    virtual void RemoveEffectsOf(const Object& object);

    // ---- Wildlife of the walkthrough ----

    // The perches of the running walkthrough; null outside it and without a scene (default).
    virtual PerchList* GetPerchList() const;
    // The box of the scene's objects, the terrain and the objects left out of selections included; the empty box
    // without a scene (default).
    virtual void GetSceneBounds(Box& out) const;
};

extern template class Seam<SceneHost>;
