#include "app/document/objects/Group.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/document/objects/SceneHost.h"
#include "core/base/ClassTable.h"
#include "core/base/Program.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"
#include "engine/draw/LineDrawing.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"

namespace {

// How deep the walks over members are nested now (a group inside a group inside ...).
int nesting = 0;
// The walk running now: every outermost call starts a new one.
uint64_t walk = 0;

// Counts one level of nesting for the life of the scope; Deep() is true past the bound.
class NestingScope
{
public:
    NestingScope()
    {
        if (nesting++ == 0)
            ++walk;
    }
    ~NestingScope() { --nesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    static bool Deep() { return nesting > Group::kMaxNesting; }
    // True when the group's mark says this walk visited it already; marks it visited otherwise.
    static bool Visited(uint64_t& mark)
    {
        if (mark == walk)
            return true;
        mark = walk;
        return false;
    }
};

// The selection marks of a group: drawn after everything else of the pass, around the screen rectangle the group
// had when it was drawn.
class GroupBracketsItem : public RenderItem
{
public:
    GroupBracketsItem(const ScreenRect& around, uint32_t markColor) : rect(around), color(markColor) {}
    void Draw(DrawContext& context) override { DrawScreenRectOutline(context, rect, color); }

private:
    ScreenRect rect;
    uint32_t color;
};

} // namespace

Group::WalkPass::WalkPass()
{
    if (nesting++ == 0)
        ++walk;
}

Group::WalkPass::~WalkPass()
{
    --nesting;
}

namespace {

uint64_t HandleKey(const ObjectHandle& handle)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(handle.Index)) << 32) | handle.Magic;
}

} // namespace

Group::Group(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, false);
}

Group::~Group() = default;

void Group::InitClass()
{
    InitClassDefaults(ClassIds::Group, DefaultProps(), kNameStringId, nullptr, 0);
}

Group* Group::Cast(Control* object)
{
    return object && object->IsSceneObject() && object->IsKindOf(ClassIds::Group) ? static_cast<Group*>(object)
                                                                                  : nullptr;
}

void Group::Draw(DrawContext& context)
{
    const uint32_t color = GetMarkColor();
    ScreenRect rect;
    if (color != 0 && GetScreenRect(rect))
        context.AddRenderItem(std::make_unique<GroupBracketsItem>(rect, color));
}

uint32_t Group::GetMarkColor() const
{
    if (GetParent().Index != -1 || SceneHost::Get().IsWalkthroughRunning())
        return 0;
    if (IsSelected())
        return kSelectedColor;
    if (HasFlag(kFlagHighlighted))
        return kHighlightedColor;
    return 0;
}

void Group::Update()
{
    SceneHost& host = SceneHost::Get();
    if (host.IsWalkthroughRunning())
        return;
    const auto gone = [this](const ObjectHandle& member) {
        return Object::ResolveObject(member) == nullptr &&
               std::find(keptMembers.begin(), keptMembers.end(), member) == keptMembers.end();
    };
    const auto end = std::remove_if(members.begin(), members.end(), gone);
    if (end != members.end()) {
        members.erase(end, members.end());
        boundsStale = true;
    }
    if (members.empty()) {
        Program::Log("Deleting empty group");
        host.DeleteObjectLater(*this);
    }
}

void Group::Load(PropertyStream& stream)
{
    Object::Load(stream);
    int32_t count = 0;
    stream.ReadInt("Count", count, 0);
    count = std::clamp(count, 0, kMaxStoredMembers);
    members.clear();
    // The list grows only with the handles that are there: a record that ends early ends the list.
    for (int32_t i = 0; i < count; ++i) {
        ObjectHandle member;
        if (!stream.ReadInt("Index", member.Index, 0))
            break;
        stream.ReadUInt("Magic", member.Magic, 0);
        members.push_back(member);
    }
    boundsStale = true;
}

void Group::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteInt("Count", static_cast<int32_t>(members.size()));
    for (const ObjectHandle& member : members)
        member.Save(stream);
}

void Group::ResolveReferences(PropertyStream& stream)
{
    Object::ResolveReferences(stream);
    std::vector<ObjectHandle> resolved;
    resolved.reserve(members.size());
    keptMembers.clear();
    for (const ObjectHandle& member : members) {
        const ObjectHandle mapped(stream.RemapHandle(member));
        ObjectHandle kept;
        if (!mapped.IsNull()) {
            resolved.push_back(mapped);
        } else if (stream.FindKeptHandle(member, kept)) {
            resolved.push_back(kept);
            keptMembers.push_back(kept);
        }
    }
    members = std::move(resolved);
    boundsStale = true;
}

bool Group::GetScreenRect(ScreenRect& rect)
{
    NestingScope scope;
    if (NestingScope::Deep())
        return false;
    // Worked out once in a walk (or a pass): a group met again answers what it found (nothing while it is being
    // worked out).
    if (NestingScope::Visited(screenRectWalk)) {
        if (screenRectFound)
            rect = screenRect;
        return screenRectFound;
    }
    screenRectFound = false;
    const SceneHost& host = SceneHost::Get();
    bool found = false;
    bool visibleMember = false;
    ScreenRect all;
    for (Object* member : ResolveMembers()) {
        ScreenRect memberRect(0x7FFFFFFF, 0x7FFFFFFF, static_cast<int32_t>(0x80000001u),
                              static_cast<int32_t>(0x80000001u));
        if (!member->GetScreenRect(memberRect))
            continue;
        if (!found) {
            all = memberRect;
            found = true;
        } else {
            all.left = std::min(all.left, memberRect.left);
            all.top = std::min(all.top, memberRect.top);
            all.right = std::max(all.right, memberRect.right);
            all.bottom = std::max(all.bottom, memberRect.bottom);
        }
        if (!host.IsClassHidden(member->GetClassId()))
            visibleMember = true;
    }
    if (!found || !visibleMember || all.IsEmpty())
        return false;
    rect = all;
    screenRect = all;
    screenRectFound = true;
    return true;
}

const Box& Group::GetBounds()
{
    NestingScope scope;
    if (!boundsStale || NestingScope::Deep() || NestingScope::Visited(boundsWalk))
        return bounds;
    Box box;
    bool any = false;
    for (Object* member : ResolveMembers()) {
        const Box& memberBox = member->GetBounds();
        box.Extend(memberBox.min);
        box.Extend(memberBox.max);
        any = true;
    }
    bounds = any ? box : Box(Vec3(0, 0, 0), Vec3(0, 0, 0));
    boundsStale = false;
    return bounds;
}

void Group::SetParent(Control* container)
{
    Object::SetParent(container);
    boundsStale = true;
}

void Group::SetSelected(bool select)
{
    // A member reaching back while the group passes the change on (an empty inner group deselecting itself) waits
    // for the group's own end, which decides the group's state once; answering it at once would swing the group
    // and every level above it back and forth.
    if (select == IsSelected() || selecting)
        return;
    NestingScope scope;
    if (NestingScope::Deep())
        return;
    SceneHost& host = SceneHost::Get();
    // The flag is set first, so a member that reaches back to the group through its parent finds it in the state.
    SetFlag(kFlagSelected, select);
    int visible = 0;
    selecting = true;
    for (Object* member : ResolveMembers()) {
        member->SetSelected(select);
        if (!host.IsClassHidden(member->GetClassId()))
            ++visible;
    }
    selecting = false;
    SetFlag(kFlagSelected, select && visible > 0);
    // A member's own parent walk may have selected the group's parent already; the group's parent follows it.
    if (Group* container = Cast(GetParent().Resolve()); container && container != this)
        container->SetSelected(IsSelected());
    host.SelectionChanged();
}

Matrix Group::GetTransform()
{
    return Matrix();
}

void Group::SetTransform(const Matrix&)
{
    boundsStale = true;
}

void Group::GetProps(PropList& list)
{
    if (!list.IsEmpty())
        return;
    list.Add(TitleRow(2, PanelMode::kObject, kNameStringId));
    list.Add(OptionsRow(3));
    list.Add(Prop(4, StringResourceFirstLine(kUngroupStringId), Prop::kTypeButton, "", ""));
}

void Group::SetMembers(const std::vector<Object*>& objects)
{
    members.clear();
    for (Object* object : objects)
        if (object)
            members.push_back(object->handle);
    AttachMembers();
}

void Group::AttachMembers()
{
    for (Object* member : ResolveMembers())
        if (member != this)
            member->SetParent(this);
    boundsStale = true;
}

void Group::DetachMembers()
{
    for (Object* member : ResolveMembers())
        member->SetParent(nullptr);
    boundsStale = true;
}

std::vector<Object*> Group::ResolveMembers() const
{
    std::vector<Object*> resolved;
    resolved.reserve(members.size());
    for (const ObjectHandle& member : members)
        if (Object* object = Object::ResolveObject(member))
            resolved.push_back(object);
    return resolved;
}

void Group::SettleMembers(const std::vector<Object*>& block)
{
    std::vector<Group*> groups;
    size_t memberCount = 0;
    for (Object* object : block)
        if (Group* group = Cast(object)) {
            groups.push_back(group);
            memberCount += group->members.size();
        }
    if (groups.empty())
        return;

    // One parent per object: the first group of the block to list a member keeps it.
    int listed = 0;
    int cyclic = 0;
    std::unordered_set<uint64_t> claimed;
    claimed.reserve(memberCount);
    for (Group* group : groups) {
        std::vector<ObjectHandle>& list = group->members;
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] == group->handle)
                ++cyclic;
            else if (!claimed.insert(HandleKey(list[i])).second)
                ++listed;
            else
                list[kept++] = list[i];
        }
        if (kept != list.size()) {
            list.resize(kept);
            group->boundsStale = true;
        }
    }

    // With one parent each, the groups form trees and rings; a depth-first pass from every group not yet seen
    // meets each ring once, at the member that leads back onto its own path, and drops that member.
    enum : uint8_t
    {
        kUnseen,
        kOnPath,
        kDone
    };
    std::unordered_map<const Group*, uint8_t> state;
    state.reserve(groups.size());
    for (Group* group : groups)
        state.emplace(group, kUnseen);
    std::vector<std::pair<Group*, size_t>> path;
    for (Group* root : groups) {
        if (state[root] != kUnseen)
            continue;
        state[root] = kOnPath;
        path.emplace_back(root, 0);
        while (!path.empty()) {
            Group* group = path.back().first;
            const size_t next = path.back().second;
            if (next >= group->members.size()) {
                state[group] = kDone;
                path.pop_back();
                continue;
            }
            Group* inner = Cast(group->members[next].Resolve());
            const auto found = inner ? state.find(inner) : state.end();
            if (found != state.end() && found->second == kOnPath) {
                group->members.erase(group->members.begin() + static_cast<std::ptrdiff_t>(next));
                group->boundsStale = true;
                ++cyclic;
                continue;
            }
            ++path.back().second;
            if (found != state.end() && found->second == kUnseen) {
                found->second = kOnPath;
                path.emplace_back(inner, 0);
            }
        }
    }

    // The parents named in the file follow the members kept: each kept member's parent is the group that keeps it,
    // and a parent group that does not list the object is let go. Walks up the parents (a member's selection) and
    // down the members then meet the same trees, whatever the file said.
    std::unordered_set<const Object*> members;
    members.reserve(memberCount);
    for (Group* group : groups)
        for (const ObjectHandle& handle : group->members)
            if (Object* member = Object::ResolveObject(handle)) {
                members.insert(member);
                if (!(member->GetParent() == group->handle))
                    member->SetParent(group);
            }
    int parents = 0;
    for (Object* object : block) {
        if (members.count(object))
            continue;
        Group* container = Cast(object->GetParent().Resolve());
        if (!container)
            continue;
        const std::vector<ObjectHandle>& list = container->members;
        if (container == object || std::find(list.begin(), list.end(), object->handle) == list.end()) {
            object->SetParent(nullptr);
            ++parents;
        }
    }
    if (parents > 0)
        Program::Log("Objects let go of %d parent groups that did not list them", parents);
    if (listed > 0)
        Program::Log("Groups dropped %d member handles listed already", listed);
    if (cyclic > 0)
        Program::Log("Groups dropped %d members that would contain the group itself", cyclic);
}
