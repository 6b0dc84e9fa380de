#pragma once

#include <vector>

#include "app/document/objects/Object.h"
#include "app/document/properties/PropList.h"
#include "core/base/ObjectHandle.h"
#include "core/math/Box.h"

// A scene object that binds other objects so that they are selected, highlighted, copied and moved as one. It holds
// its members by handle, in the order they were grouped; each member's parent is the group. Groups nest: a group
// can be a member of another group.
//
// Member handles come from files and the clipboard too: a loaded group drops the members that would close a cycle
// of groups (DropCyclicMembers), and the walks over members stop at a fixed nesting depth, so no damaged file makes
// them recurse without end.
class Group : public Object
{
public:
    // String ids of the panel.
    static constexpr int kEditTitleStringId = 1618; // "Edit %s"
    static constexpr int kNameStringId = 1642;      // "Group"
    static constexpr int kOptionsStringId = 1810;   // "Options"
    static constexpr int kUngroupStringId = 1778;   // "Ungroup"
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
    static PropList& DefaultProps();

    // The group when the object is one (null otherwise and for null).
    static Group* Cast(Control* object);

    // ---- Object ----

    // A group without a parent draws its selection marks around its screen rectangle (a deferred render item),
    // white when selected, grey when highlighted; nothing otherwise, nothing without a rectangle and nothing while
    // the walkthrough runs.
    void Draw(DrawContext& context) override;
    // Outside the walkthrough: members that no longer resolve leave the list; a group left without members logs
    // "Deleting empty group" and queues its own deletion.
    void Update() override;
    BRELLOW_CLASS(Group, Object);
    // The parent, "Count" (a negative count reads 0, a larger one than kMaxStoredMembers that bound) and each
    // member's handle ("Index", "Magic"); the list grows only with the handles actually read.
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    // The parent, then every member handle through the stream's remap table (a member not loaded with the group
    // is dropped).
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
    // Drops every member handle that names this group or a group from which this one can be reached through
    // members (it would close a cycle), logging each; answers how many were dropped.
    int DropCyclicMembers();

private:
    // True when target is reachable from start through the member lists of groups.
    static bool Reaches(Group* start, const Group* target);

    std::vector<ObjectHandle> members;
    Box bounds;
    bool boundsStale = true;
};
