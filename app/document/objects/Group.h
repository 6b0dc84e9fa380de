#pragma once

#include <cstdint>
#include <vector>

#include "app/document/objects/Object.h"
#include "app/document/properties/PropList.h"
#include "core/base/ObjectHandle.h"
#include "core/math/Box.h"
#include "core/math/ScreenRect.h"

// A scene object that binds other objects so that they are selected, highlighted, copied and moved as one. It holds
// its members by handle, in the order they were grouped; each member's parent is the group. Groups nest: a group
// can be a member of another group. A member may also be a record of its file that this build keeps as text
// (KeptRecords): its handle stays in the list, though it names no object.
//
// Member handles come from files and the clipboard too: the groups of a loaded block keep each object in one group
// at most and drop the members that would close a cycle of groups (SettleMembers), so the groups form trees; a walk
// over members visits each group once and stops at a fixed nesting depth, so no damaged file makes it recurse
// without end or take longer than the objects it walks.
class Group : public Object
{
public:
    // String ids of the panel.
    static constexpr int kNameStringId = 1642;    // "Group"
    static constexpr int kUngroupStringId = 1778; // "Ungroup"
    // The most members a stored group may list; a larger stored count reads as this.
    static constexpr int kMaxStoredMembers = 65536;
    // Walks over members go no deeper than this many nested groups.
    static constexpr int kMaxNesting = 256;
    // The colours of the selection marks.
    static constexpr uint32_t kSelectedColor = 0xFFFFFFFFu;
    static constexpr uint32_t kHighlightedColor = 0xFFA0A0A0u;

    // No member, an empty box to be computed; the group takes no part in the lightmap bake.
    explicit Group(const ObjectHandle& handle);
    ~Group() override;

    // The add tool's defaults: the title "Add Group", registered as the class's default set.
    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Group); }

    // The group when the object is one (null otherwise and for null).
    static Group* Cast(Control* object);

    // ---- Object ----

    // A group without a parent draws its selection marks around its screen rectangle (a deferred render item),
    // white when selected, grey when highlighted; nothing otherwise, nothing without a rectangle and nothing while
    // the walkthrough runs.
    void Draw(DrawContext& context) override;
    // The colour Draw gives the marks now: white when selected, grey when highlighted; 0 (none) otherwise, for a
    // member of another group and while the walkthrough runs.
    uint32_t GetMarkColor() const;
    // Outside the walkthrough: members that no longer resolve leave the list (kept records stay); a group left
    // without members logs "Deleting empty group" and queues its own deletion.
    void Update() override;
    BRELLOW_CLASS(Group, Object);
    // The parent, "Count" (a negative count reads 0, a larger one than kMaxStoredMembers that bound) and each
    // member's handle ("Index", "Magic"); the list grows only with the handles actually read.
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    // The parent, then every member handle through the stream's remap table: an object loaded with the group,
    // or a record kept as text; any other member is dropped.
    void ResolveReferences(PropertyStream& stream) override;
    // The union of the members' screen rectangles; true only when a member of a visible class has one and the
    // union is not empty.
    bool GetScreenRect(ScreenRect& rect) override;
    // The union of the members' boxes, cached until a member or the group moves; all zeros without a member.
    const Box& GetBounds() override;
    void SetParent(Control* container) override;
    // Every member follows; the group is selected only when a member of a visible class is.
    void SetSelected(bool select) override;
    // A group has no transform of its own: the identity; setting one only marks the box stale.
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;
    // The panel's records (only into an empty list): the title "Edit Group", the "Options" section, the
    // "Ungroup" button.
    void GetProps(PropList& list) override;

    // ---- Members ----

    // The members become the objects' handles, in order, and are attached.
    void SetMembers(const std::vector<Object*>& objects);
    const std::vector<ObjectHandle>& GetMembers() const { return members; }
    // Every member that resolves gets the group as its parent (AttachMembers) or none (DetachMembers).
    void AttachMembers();
    void DetachMembers();
    // The members that resolve to objects, in order.
    std::vector<Object*> ResolveMembers() const;
    // The members that name records kept as text, in order.
    const std::vector<ObjectHandle>& GetKeptMembers() const { return keptMembers; }

    // Groups asked one after the other in one pass over the objects (a rectangle selection) share one walk while
    // it lives: each group's screen rectangle is worked out once in the pass, however many groups contain it.
    class WalkPass
    {
    public:
        WalkPass();
        ~WalkPass();
        WalkPass(const WalkPass&) = delete;
        WalkPass& operator=(const WalkPass&) = delete;
    };

    // The groups among the objects of a block just loaded (their references resolved) keep one parent per object:
    // a member handle that its group or an earlier group of the block listed already is dropped, and so is every
    // member that would close a cycle of groups, found in one depth-first pass over the block's groups. Each kind
    // of drop is logged in one line with its count.
    static void SettleMembers(const std::vector<Object*>& block);

private:
    std::vector<ObjectHandle> members;
    std::vector<ObjectHandle> keptMembers;
    Box bounds;
    bool boundsStale = true;
    // The walk that visited the group last (a walk over members visits each group once), and the screen
    // rectangle it found.
    uint64_t boundsWalk = 0;
    uint64_t screenRectWalk = 0;
    // True while the group passes a selection change to its members: their calls back up to it wait for its end.
    bool selecting = false;
    ScreenRect screenRect;
    bool screenRectFound = false;
};
