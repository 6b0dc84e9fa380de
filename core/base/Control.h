#pragma once

#include <cstdint>
#include <memory>

#include "core/base/ClassIdentity.h"
#include "core/base/HandleList.h"
#include "core/base/ObjectHandle.h"
#include "core/math/ScreenPoint.h"

class DrawContext;
class Material;
class PropertyStream;

// A request that a control queues for another one, delivered by the
// application at the start of the next frame: the target, a code and a value
// whose meaning the target defines (the scene takes code 0 as "make the tool
// with the class id in value current").
struct ControlMessage
{
    ObjectHandle target;
    int32_t code = 0;
    int32_t value = 0;
};

// The root of every registered class: scene objects, editing tools, the view,
// the scene and effects. A control knows its own handle, the controls that
// want to hear about its changes, and has a virtual operation for every input
// event, the per-frame update, drawing, device resets and loading and saving
// of its keys. The base bodies do nothing, take no event and answer false.
//
// Controls are created through their class descriptor with the handle the
// application allocated for them, live in the application's object table and
// are deleted through it.
class Control
{
public:
    explicit Control(const ObjectHandle& handle);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    // Queue or draw this control for the current frame.
    virtual void Draw(DrawContext& context);
    // Per-frame update.
    virtual void Update();
    // Called just before a mesh whose material is attached to this control is
    // drawn, so the control can set device state for it.
    virtual void SetupDraw(DrawContext& context, Material& material);
    // Free device-dependent objects before a device reset, rebuild them after.
    virtual void ReleaseDeviceObjects();
    virtual void RestoreDeviceObjects();

    // Input events, with the cursor in client pixels, signed wheel lines or a
    // virtual-key code. Each answers true when the control took the event.
    virtual bool OnLButtonDown(const ScreenPoint& point);
    virtual bool OnLButtonUp(const ScreenPoint& point);
    virtual bool OnMButtonDown(const ScreenPoint& point);
    virtual bool OnMButtonUp(const ScreenPoint& point);
    virtual bool OnRButtonDown(const ScreenPoint& point);
    virtual bool OnRButtonUp(const ScreenPoint& point);
    virtual bool OnMouseWheel(int lines);
    virtual bool OnMouseMove(const ScreenPoint& point);
    virtual bool OnKeyDown(int virtualKey);
    virtual bool OnKeyUp(int virtualKey);

    // A request queued for this control in the previous frame.
    virtual void HandleRequest(const ControlMessage& message);
    // A change reported by a control this one depends on. The sender defines
    // the meaning of the three words; they are pointer-sized because a sender
    // may pass an object.
    virtual void OnNotify(Control* sender, uintptr_t a, uintptr_t b, uintptr_t c);

    // The class identity: the class id and the class table's name of this
    // control's class, and IsKindOf, true for the class id of this control's
    // class and of each of its base classes up to Control, false for any other
    // id. Every registered class below Control declares its own with one line
    // (BRELLOW_CLASS, core/base/ClassIdentity.h).
    virtual int GetClassId() const;
    virtual const char* GetClassName() const;
    virtual bool IsKindOf(int classId) const;
    virtual bool IsSceneObject() const;
    virtual bool IsTerrain() const;

    // Read and write this control's keys, in the order Save writes them.
    virtual void Load(PropertyStream& stream);
    virtual void Save(PropertyStream& stream);

    // Adds the other control's handle to the dependents unless an equal handle
    // is there already (a null control adds the null handle). The test does
    // not search the list: a scene's thousands of models each add themselves.
    void AddDependent(const Control* other);
    // Calls OnNotify of every dependent that still resolves, first to last;
    // a dependent that no longer resolves is skipped and dropped from the list
    // when the walk (the outermost, when a dependent notifies again) ends, in
    // one pass. A dependent added during the walk is reached in the same walk.
    void NotifyDependents(uintptr_t a, uintptr_t b, uintptr_t c);

    // This control's own handle. Its magic becomes 0 when the control is
    // queued for deletion, so that no handle resolves to it any more.
    ObjectHandle handle;
    // Handles of the controls that hear about this control's changes.
    HandleList dependents;

private:
    struct DependentKeys;
    // The handles of the dependents as a set, once the list is long; null
    // before.
    std::unique_ptr<DependentKeys> dependentKeys;
    // Walks of the dependents in progress, and whether one met a dependent
    // that no longer resolves.
    int notifyDepth = 0;
    bool droppedDependents = false;
};
