#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/document/objects/ShapePoint.h"
#include "core/base/Control.h"
#include "core/base/ObjectHandle.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/Vec3.h"

class CustomMaterialList;
class DataStream;
class DrawContext;
class LightEffect;
class LightingJob;
class PropBlob;
class PropList;
class PropertyPanel;
class PropertyStream;
class Shape;
class Terrain;
struct Prop;
struct RayQuery;

// The base of every scene object: terrain, ground areas and paths, plants and models, houses, fences, water,
// annotations, groups, wildlife and camera paths. On top of Control (its handle, dependents, input, drawing and
// class test) an object has the state the scene, the tools and the panels rely on: a flag word (selection, change
// marking, lighting, persistence), an edit counter, and the handle of the group or other container it belongs to.
// Its virtual operations each have a working default here; a class overrides what it needs. A class with an
// editable outline gets the point editing by answering its Shape from GetShape.
//
// Object is abstract: its row in the class table creates nothing. Concrete classes are created by the object table
// through their class descriptor, by class id (the add tools) or by class name (loading a landscape).
class Object : public Control
{
public:
    // The flag word's bits.
    static constexpr uint32_t kFlagSelected = 0x01;
    // Changed since the scene was last told (SetDirty, the end of Load; UpdateIfDirty tells the scene).
    static constexpr uint32_t kFlagDirty = 0x02;
    // Takes part in the receiver passes (1 and 3) of the lightmap bake.
    static constexpr uint32_t kFlagReceivesLightmaps = 0x04;
    // Takes part in the caster passes (0 and 2) of the lightmap bake.
    static constexpr uint32_t kFlagCastsShadows = 0x08;
    // Left out of selection lists, selection counts and scene bounds unless the caller asks for it.
    static constexpr uint32_t kFlagExcluded = 0x10;
    // Written into the landscape's object block.
    static constexpr uint32_t kFlagPersistent = 0x20;
    // One per scene: a second object of the class is dropped when an object block is loaded.
    static constexpr uint32_t kFlagOnePerScene = 0x40;
    // Highlighted under the mouse (the scene keeps at most one).
    static constexpr uint32_t kFlagHighlighted = 0x80;
    // A new object's flags: receives lightmaps, casts shadows, persistent.
    static constexpr uint32_t kDefaultFlags = kFlagReceivesLightmaps | kFlagCastsShadows | kFlagPersistent;

    // The default update and render priorities; the top byte is the band.
    static constexpr uint32_t kDefaultUpdatePriority = 0x0E000000u;
    static constexpr uint32_t kDefaultRenderPriority = 0x07000000u;
    static constexpr uint32_t kBandMask = 0xFF000000u;

    // The string id of the base's display name.
    static constexpr int kObjectNameStringId = 1620; // "Object"

    // handle: the object's own, from the object table. Flags kDefaultFlags, edit counter 0, no parent.
    explicit Object(const ObjectHandle& handle);
    ~Object() override;

    // The class initialisation of the Object row: builds Object's default list (DefaultProps) when it is empty.
    // Every concrete class's initialisation calls it first (InitClassDefaults does).
    static void InitClass();
    // Object's default list: the title record "Add Object" (id 1, type 0).
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Object); }
    // The default list of the class whose id variable (a ClassIds member) is given: one list a class, empty until
    // the class's initialisation fills it, kept at its place for the whole run (the registered sets point at it).
    static PropList& DefaultPropsOf(const int& classIdVariable);
    // A class's default list as its initialisation built it, before a landscape's "[DefaultProps]" or a panel
    // changed a value: the designed defaults, which the add tools fall back on where a value of the list cannot
    // be read. Null for a list that no class initialisation built.
    static const PropList* FindDesignedDefaults(const PropList& list);

    // The object the handle names when it exists and is a scene object; null otherwise (a handle whose object
    // was deleted or queued for deletion, a tool's or an effect's handle).
    static Object* ResolveObject(const ObjectHandle& handle);

    // ---- Control ----

    bool IsSceneObject() const override;
    bool IsTerrain() const override;
    // Reads the parent handle ("Index", "Magic"; a missing word reads 0 and so never resolves), then SetDirty.
    // Every class's Load calls this first, then reads its own keys.
    void Load(PropertyStream& stream) override;
    // Writes the parent handle as "Index" and "Magic". Every class's Save calls this first.
    void Save(PropertyStream& stream) override;

    // ---- Class identity ----

    BRELLOW_CLASS(Object, Control);

    // ---- Loading ----

    // After a block of objects was loaded: the parent becomes the object the stream's remap table gives for the
    // saved parent handle, or the handle of the record kept as text for it (KeptRecords), or none ({-1, 0}).
    virtual void ResolveReferences(PropertyStream& stream);

    // ---- Picking and the screen ----

    // Records the object's hits in the query. Base: nothing.
    virtual void HitTest(RayQuery& query);
    // Readies what HitTest of ground probes (RayQuery::kPurposeGround, no filter, no notify) would build the first
    // time, and tells whether such a test then only reads, changing neither the scene nor anything another test
    // reads: the scene may then run the tests of many probes on several threads at once, each probe's in its
    // order. A class answers for itself alone (IsExactly), so that a class made from it, whose test may do
    // more, is asked one probe after another until it answers too. Base: false.
    virtual bool ReadyForSharedGroundProbes();
    // Whether the object is of one of these classes itself, not of a class made from one.
    template <class... Classes>
    bool IsExactly() const
    {
        const std::type_info& type = typeid(*this);
        return ((type == typeid(Classes)) || ...);
    }
    // The outline's control points, curve and segments; nothing without an outline.
    virtual void HitTestPoints(RayQuery& query);
    virtual void HitTestOutline(RayQuery& query);
    virtual void HitTestSegments(RayQuery& query);
    // True when HitTest records nothing for a query whose segment (start to end) does not pass through
    // GetPickBounds(), so that the scene's pick may pass over the object when its segment misses the box. A class
    // that answers true calls NoteBoundsChanged (or BoundsChanged) whenever its box may have changed (a move, an
    // edit, a load, a new model) before the next pick, and when its answer here changes; an answer that follows the
    // selection is told by SetSelected. Base: false: the object is asked by every pick (the terrain, and every object
    // whose hits reach beyond its box).
    virtual bool IsPickBoundedByBox() const;
    // The box of an object whose pick is bounded by a box: GetBounds(), or within it a smaller box when the bounds
    // reach further than anything HitTest meets (a wall's bounds take in the ground its cut reshapes, while a ray
    // meets only the wall). Changes of it are told as changes of the bounds.
    virtual const Box& GetPickBounds() { return GetBounds(); }
    // For an object whose pick is bounded in x and z only, at any height (a ground area, whose pick reaches the
    // ground under it): true, and in plan the box outside which, in x and z, HitTest records nothing for a query
    // whose segment passes neither through it nor above or below it. The scene's pick passes over such an object as
    // over one bounded by its box, and the class tells changes of that box alike. Base: false.
    virtual bool GetPickPlan(Box& plan);
    // True when HitTest records nothing for a query whose purpose is not RayQuery::kPurposeSelection (an object the
    // user picks on the screen that no ground probe, line of sight or water probe meets), so that the scene's pick
    // index leaves the object out of every other query. The answer never changes over the object's life. Base:
    // false.
    virtual bool IsPickedOnlyBySelection() const;
    // Tells the scene's pick indexes that some object's box may have changed: they are rebuilt before they are used
    // again.
    static void BoundsChanged();
    // Tells them that this object's box may have changed: an index that holds the object moves its entry before it
    // is used again, and builds nothing anew. The base's moves, point edits and dirty marks tell it themselves.
    void NoteBoundsChanged();
    // How many box changes were told so far.
    static uint64_t GetBoundsGeneration();
    // Appends the objects that told a change of their own box after the count generation (an object once for each
    // change, in the order told); false when a change after it named no object or is no longer recorded, so that any
    // box may have changed. Called on the document's thread, as the changes are told.
    static bool GetBoundsChangesSince(uint64_t generation, std::vector<const Object*>& out);
    // Whether GetBoundsChangesSince would answer true.
    static bool AreBoundsChangesNamedSince(uint64_t generation);
    // The object's rectangle on screen; false when it has none (base).
    virtual bool GetScreenRect(ScreenRect& rect);
    // The screen rectangle of one outline point; false without an outline.
    virtual bool GetPointScreenRect(int index, ScreenRect& rect);

    // ---- Changes and order ----

    // When the object is dirty: clears the mark and tells the scene the object changed.
    virtual void UpdateIfDirty();
    // On which frame ticks the object's Update and UpdateIfDirty may have work, so that the scene's passes need not
    // reach the thousands of objects that have nothing to do on an idle tick.
    enum class UpdateNeed : uint8_t
    {
        // Both are called on every tick (what a class gets unless it says otherwise).
        kEveryTick,
        // Update works only on a tick on which the ground has changed (the scene host's IsTerrainChanged), and
        // UpdateIfDirty is Object's own: the passes may leave the object out on other ticks while no object has
        // been marked dirty since the last pass.
        kWhenTerrainChanged,
        // Update works only while the scene's ground (the scene host's GetTerrain) is marked dirty, and
        // UpdateIfDirty is Object's own: the passes may leave the object out on a tick on which the ground is not
        // marked dirty, while no object has been marked dirty since the last pass.
        kWhileGroundDirty,
    };
    // The class's need: the same for every object of a class. A class that answers anything but kEveryTick answers
    // again in every class below it that writes its own Update or UpdateIfDirty (the class table checks it).
    virtual UpdateNeed GetUpdateNeed() const;
    // The class whose GetUpdateNeed is the default (CreateInstance checks the classes below it).
    using UpdateNeedRoot = Object;
    // How many times an object has been marked dirty in this run: a pass that finds the count where its last pass
    // left it knows no object has been marked since.
    static uint64_t GetDirtyMarks() { return dirtyMarks.load(std::memory_order_relaxed); }
    // Order keys, compared unsigned; the top byte is the band.
    virtual uint32_t GetUpdatePriority() const;
    virtual uint32_t GetRenderPriority() const;
    // Base: nothing (the base priorities are fixed).
    virtual void SetUpdatePriority(uint32_t priority);
    virtual void SetRenderPriority(uint32_t priority);
    virtual uint32_t GetUpdateBand() const;
    virtual uint32_t GetRenderBand() const;

    // The object's box in world coordinates.
    virtual const Box& GetBounds() = 0;

    // Called after the object entered the scene's list, and after it left it. Base: nothing.
    virtual void OnAddedToScene();
    virtual void OnRemovedFromScene();
    // Appends the objects that go wherever this one goes (copied and deleted with it) for the mode; base: none.
    virtual void CollectDependents(std::vector<Object*>& out, int mode);
    // The object an attached object hangs on (stairs on a deck, a gate in a fence); null for the base.
    virtual Object* GetHost();
    virtual bool IsAttached() const;

    // ---- Walkthrough ----

    virtual void BeginLiveview();
    virtual void PrepareLiveview();
    virtual void EndLiveview();

    // ---- Panels, terrain, parents ----

    // A new property panel over the selection, made by the interface layer's factory; null without one.
    virtual std::unique_ptr<PropertyPanel> CreatePanel(const std::vector<Object*>& selection);
    // A terrain modifier adds its effect to the height samples (signed sixteenths of a unit, rows of the terrain's
    // width) of the terrain that applies its modifiers, which hands itself with them. Base: nothing.
    virtual void ApplyToTerrain(Terrain& terrain, int16_t* heights);
    // The part of ApplyToTerrain's work that reads only the modifier's own data (not the heights), done ahead of the
    // modifier's turn to apply, so that the terrain may have several modifiers prepare at once, each on a thread of
    // its pool; what ApplyToTerrain adds is the same either way. Only for modifiers that answer true to
    // PreparesTerrainChange. Base: nothing.
    virtual void PrepareTerrainChange(const Terrain& terrain);
    virtual bool PreparesTerrainChange() const;
    // Non-zero for a terrain modifier; 0 for the base.
    virtual int ModifiesTerrain() const;
    // Stores the control's handle as the parent (none for null).
    virtual void SetParent(Control* parent);

    // ---- Lightmap bake ----

    // One pass of the bake for this object. Base: nothing.
    virtual void ComputeLighting(LightingJob& job);
    virtual void ReleaseLighting();
    virtual void DrawLightPass(DrawContext& context, const LightEffect& light);
    virtual void SaveLighting(DataStream& stream);
    // Base: true (nothing to read).
    virtual bool LoadLighting(DataStream& stream);

    // ---- Selection and editing ----

    // Selects or deselects the object. Nothing happens when it already is in that state. Otherwise the flag
    // changes, a parent group follows (selecting a member selects its group, deselecting deselects it) and the
    // scene hears that the selection changed.
    virtual void SetSelected(bool select);
    virtual bool IsSelected() const;
    // True while an interactive edit is in progress (the edit counter is above 0).
    virtual bool IsBeingEdited() const;
    // An interactive edit begins or ends; the kind (0 the panel, 1 the transform and point tools, 2 an add tool's
    // preview) is for classes that tell them apart.
    virtual void BeginEdit(int kind);
    virtual void EndEdit();
    virtual bool IsDirty() const;
    virtual void SetDirty();
    virtual void ClearDirty();

    // ---- Placement ----

    // The centre of GetBounds.
    virtual Vec3 GetPosition();
    // (1, 1, 1) for the base.
    virtual Vec3 GetSize();
    // The angle about the vertical axis in radians; 0 for the base.
    virtual float GetAngle();
    // Move, Rotate and Scale always start from the matrix handed in (the transform at the start of a drag), never
    // from the current one, so a tool can call them every frame with the change so far. The base sets:
    // Move: start translated by the displacement (the position is not used);
    virtual void Move(const Matrix& start, const Vec3& position, const Vec3& displacement);
    // Rotate: start moved by -centre, turned about the vertical axis by angle + extraAngle, moved back;
    virtual void Rotate(const Matrix& start, const Vec3& centre, const Vec3& position, float angle, float extraAngle);
    // Scale: start moved by -centre, scaled per axis by factors + extraFactors, moved back.
    virtual void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
                       const Vec3& extraFactors);
    virtual Matrix GetTransform() = 0;
    virtual void SetTransform(const Matrix& transform) = 0;

    // ---- Control points of an outline ----

    // The object's editable outline, or null (base).
    virtual Shape* GetShape();
    // Called by the point operations after they changed the outline.
    virtual void OnShapeChanged();
    // Without an outline each of these changes nothing and answers its neutral value (false, 0, -1, null or the
    // zero vector).
    virtual void SetPointSelected(int index, bool select);
    virtual bool IsPointSelected(int index);
    virtual int GetNumPoints();
    // 3 for a closed outline, 2 for an open one, 0 without one.
    virtual int GetMinPoints();
    virtual void ClearPointSelection();
    // The point's world position.
    virtual Vec3 GetPoint(int index);
    // Moves the point; when it moved and notify is set, OnShapeChanged. Answers whether it moved.
    virtual bool SetPoint(int index, const Vec3& position, bool notify);
    // Inserts the whole record at index; OnShapeChanged when notify is set.
    virtual void InsertPoint(int index, const ShapePoint& point, bool notify);
    // Inserts a point where the pick ray meets the outline and answers its index, -1 when it misses.
    virtual int InsertPointAt(RayQuery& query, int mode);
    // Deletes the point unless the outline would fall below its minimum; answers whether it did.
    virtual bool DeletePoint(int index, bool notify);
    // A full record of the point (for undo); null without an outline.
    virtual std::unique_ptr<ShapePoint> CopyPoint(int index);
    // Control points are dragged on the ground plane (base: true), or vertically (base: false).
    virtual bool PointsMoveInPlane();
    virtual bool PointsMoveVertically();

    // ---- Properties ----

    // One property by id: its value text, and an exact raw value beside it where the text would lose something
    // (blob may be null). Base: nothing.
    virtual void SetPropertyText(int id, const std::string& text, const PropBlob* blob);
    virtual void GetPropertyText(int id, std::string& text, PropBlob* blob);
    // Fills the list with the object's property records. Base: nothing.
    virtual void GetProps(PropList& list);
    virtual void SetCustomMaterials(const CustomMaterialList& materials);
    virtual void GetCustomMaterials(CustomMaterialList& materials);
    // Adds the object's items to the scene's material list. Base: nothing.
    virtual void AddToMaterialList();

    // ---- Panel rows ----

    // The list a class's panel rows are made for: the class's default list, which an add tool's panel shows and
    // edits before any object exists (tool mode), or the panel over existing objects (object mode). Each class makes
    // its rows for both in one function from a source of values: the defaults, or an object's own.
    enum class PanelMode
    {
        kTool,
        kObject,
    };
    // The title row (type 0): "Add %s" in tool mode, "Edit %s" in object mode, filled with the display name.
    static Prop TitleRow(int id, PanelMode mode, int displayNameId);
    // Appends the title row while the list is still empty: a panel over several objects merges their lists under
    // the first one's title, and a derived class's title stands where its base class's would.
    static void AddTitleRow(PropList& list, int id, PanelMode mode, int displayNameId);
    // The "Options" section row (type 1), with the params and label the class's panel gives its sections ("1" and
    // the name the section's open state is kept under, or neither).
    static Prop OptionsRow(int id, std::string params = {}, std::string label = {});

    // ---- State ----

    // Asks the processor's caches for what every frame's passes read of the object (its class's table and its
    // flags), a few objects before the pass reaches it: the objects lie apart in memory, and an idle frame would
    // otherwise wait on memory once or twice for each of them.
    void FetchAhead() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&flags);
    }
    uint32_t GetFlags() const { return flags; }
    void SetFlags(uint32_t value)
    {
        if (value & kFlagDirty)
            dirtyMarks.fetch_add(1, std::memory_order_relaxed);
        flags = value;
    }
    bool HasFlag(uint32_t mask) const { return (flags & mask) != 0; }
    void SetFlag(uint32_t mask, bool on)
    {
        if (on && (mask & kFlagDirty))
            dirtyMarks.fetch_add(1, std::memory_order_relaxed);
        flags = on ? (flags | mask) : (flags & ~mask);
    }
    int32_t GetEditCounter() const { return editCounter; }
    // The group or other container the object belongs to; {-1, 0} for none.
    const ObjectHandle& GetParent() const { return parent; }
    // No parent and persistent: an object the user sees as one of the landscape's own.
    bool IsTopLevel() const;

    // The merged property list of a selection, as its panel shows it: the first object's records, each further
    // object merged in (PropList::Merge with its class name), then FinishMerge. An empty selection gives an empty
    // list.
    static void MergeProps(const std::vector<Object*>& selection, PropList& out);

protected:
    // The class initialisation of a class over its base class Base (Object or an object class with InitClass and
    // DefaultProps): Base's initialisation first, on every call (it registers Base's set again); then, while the
    // class's list is still empty, its title row (titleId, "Add %s" with the display name), Base's rows after its
    // title and the class's own rows (rows(list): it appends them, and may leave out or replace rows of Base); then
    // the list is registered as the class's default set, on every call: the "[DefaultProps]" block holds a set for
    // every registration, so their number and order are the file format's.
    template <class Base, class Rows>
    static void InitClassDefaults(int classId, PropList& list, int titleId, int displayNameId, Rows rows)
    {
        Base::InitClass();
        if (AddDefaultsHead(list, titleId, displayNameId, Base::DefaultProps())) {
            rows(list);
            KeepDesignedDefaults(list);
        }
        RegisterClassDefaults(classId, list);
    }
    // The same over Object with the title id 1 and count records of the table as the class's own rows.
    static void InitClassDefaults(int classId, PropList& list, int displayNameId, const Prop* records, int count);

private:
    // The head of a class's default list while it is empty: the title row and the base list's rows after its
    // title; false, with nothing added, when the list already has rows.
    static bool AddDefaultsHead(PropList& list, int titleId, int displayNameId, const PropList& baseList);
    static void RegisterClassDefaults(int classId, PropList& list);
    // Keeps a copy of the list just built (FindDesignedDefaults).
    static void KeepDesignedDefaults(const PropList& list);

    // Every object's dirty marks so far (GetDirtyMarks); objects made on a worker mark themselves too.
    static inline std::atomic<uint64_t> dirtyMarks = 0;
    uint32_t flags = kDefaultFlags;
    int32_t editCounter = 0;
    ObjectHandle parent;
};
