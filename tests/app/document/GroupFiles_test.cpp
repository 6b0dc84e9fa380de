// Landscapes whose groups no editing makes: a lattice of groups that list the same groups, a long chain of groups,
// one member listed again and again, two groups that share a member. Each opens and pastes in well under a second,
// leaves every object in at most one group, and every walk over the groups returns. The generated files are also
// seeds of the landscape fuzz target.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Group.h"
#include "core/DataTestSupport.h"
#include "core/base/ClassTable.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/app/document/PlacedLandscapeFixture.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/app/document/TestPlaced.h"

namespace {

std::string Handle(int n)
{
    return "Index=" + std::to_string(n) + "\nMagic=" + std::to_string(n) + "\n";
}

std::string PlacedRecord(const std::string& name, int handle, int parent)
{
    return "[Class]=TestPlaced\n" + Handle(handle) + (parent < 0 ? "Index=-1\nMagic=0\n" : Handle(parent)) +
           "Name=" + name + "\n";
}

std::string GroupRecord(int handle, int parent, const std::vector<int>& members)
{
    std::string record = "[Class]=Group\n" + Handle(handle) + (parent < 0 ? "Index=-1\nMagic=0\n" : Handle(parent)) +
                         "Count=" + std::to_string(members.size()) + "\n";
    for (int member : members)
        record += Handle(member);
    return record;
}

std::string Landscape(const std::string& records)
{
    return "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n" + records + "FilterCount=0\n";
}

// Two groups on each of depth levels, each listing both groups of the level below; the lowest two list one object.
std::string Lattice(int depth)
{
    std::string records = PlacedRecord("leaf", 1, 100);
    for (int level = 0; level < depth; ++level) {
        const int first = 100 + 2 * level;
        const std::vector<int> below = level + 1 < depth ? std::vector<int>{first + 2, first + 3} : std::vector<int>{1};
        records += GroupRecord(first, level == 0 ? -1 : first - 2, below);
        records += GroupRecord(first + 1, level == 0 ? -1 : first - 1, below);
    }
    return Landscape(records);
}

// Two groups on each of depth levels, each listing one group of the level below, while the file names the other
// group of the level above as each one's parent; the first group of every third level lists nothing. A member's
// selection goes up the parents the file names and down the members the groups list, and meets empty groups.
std::string CrossedLattice(int depth)
{
    const int last = 100 + 2 * (depth - 1);
    std::string records = PlacedRecord("a", 1, last + 1) + PlacedRecord("b", 2, last);
    for (int level = 0; level < depth; ++level) {
        const int first = 100 + 2 * level;
        const bool lowest = level + 1 == depth;
        const bool empty = level % 3 == 2;
        records += GroupRecord(first, level == 0 ? -1 : first - 1,
                               empty ? std::vector<int>{} : std::vector<int>{lowest ? 1 : first + 2});
        records += GroupRecord(first + 1, level == 0 ? -1 : first - 2, {lowest ? 2 : first + 3});
    }
    return Landscape(records);
}

// Groups each inside the next one, the innermost holding one object.
std::string Chain(int length)
{
    std::string records = PlacedRecord("core", 1, 100);
    for (int i = 0; i < length; ++i)
        records += GroupRecord(100 + i, i + 1 < length ? 101 + i : -1, {i == 0 ? 1 : 99 + i});
    return Landscape(records);
}

// One group that lists its one object times times.
std::string Repeated(int times)
{
    return Landscape(PlacedRecord("only", 1, 2) + GroupRecord(2, -1, std::vector<int>(static_cast<size_t>(times), 1)));
}

std::string Shared()
{
    return Landscape(PlacedRecord("a", 1, 10) + PlacedRecord("b", 2, 10) + PlacedRecord("c", 3, 11) +
                     GroupRecord(10, -1, {1, 2}) + GroupRecord(11, -1, {2, 3}));
}

struct GroupFile
{
    const char* name;
    std::string text;
    // How many groups the open leaves (one left without members goes at its first update) and how many of them keep
    // a member after the walks.
    int groups;
    int groupsWithMembers;
};

std::vector<GroupFile> GroupFiles()
{
    return {
        // Of each level's two groups the second lists only what the first listed already.
        {"a lattice 24 deep", Lattice(24), 24, 24},
        // Each member's parent becomes the group that lists it; the 8 empty groups go, and the 8 that listed only
        // one of them are left without members.
        {"a crossed lattice 24 deep with empty groups", CrossedLattice(24), 40, 32},
        {"a chain of 20,000", Chain(20000), 20000, 20000},
        {"one member listed 65,536 times", Repeated(65536), 1, 1},
        {"two groups sharing a member", Shared(), 2, 2},
    };
}

// The seeds of the landscape fuzz target: the same files, the long ones shorter (a chain four times the nesting
// bound, a member listed 4,096 times): a case of the full ones takes the target, under its sanitizer, up to a second,
// and the fuzzer's variations of them would keep it at a few runs a second.
std::vector<std::pair<std::string, std::string>> FuzzSeeds()
{
    return {
        {"group_lattice.qdt", Lattice(24)},
        {"group_crossed_lattice.qdt", CrossedLattice(24)},
        {"group_chain.qdt", Chain(4 * Group::kMaxNesting)},
        {"group_repeated_member.qdt", Repeated(4096)},
        {"group_shared_member.qdt", Shared()},
    };
}

// The time the test's own thread has run, in seconds: the work done, whatever else the machine does.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class GroupFilesTest : public PlacedLandscapeFixture
{
protected:
    std::vector<Group*> Groups()
    {
        std::vector<Group*> found;
        for (Object* object : Contents())
            if (Group* group = Group::Cast(object))
                found.push_back(group);
        return found;
    }
    // Every walk over the groups, as the scene's passes make them: the boxes of all groups, a rectangle selection,
    // the screen rectangle of each group on its own, select all and none, the selection of every object (the innermost members)
    // and of every outermost group, and back, the scene's frame and a save.
    void WalkEverything()
    {
        for (Group* group : Groups())
            (void)group->GetBounds();
        std::vector<Object*> inside;
        scene->HitTestScreen(ScreenRect(-100000, -100000, 100000, 100000), inside);
        for (Group* group : Groups()) {
            ScreenRect rect;
            (void)group->GetScreenRect(rect);
        }
        scene->SelectAll(true);
        scene->SelectNone();
        for (Object* object : Contents()) {
            if (!dynamic_cast<TestPlaced*>(object) && !object->GetParent().IsNull())
                continue;
            object->SetSelected(true);
            object->SetSelected(false);
        }
        scene->Update();
        (void)scene->SaveToMemory();
    }
    // No object in two groups, no group in itself, and every member listed once.
    void ExpectOneGroupPerObject()
    {
        std::map<std::pair<int32_t, uint32_t>, int> claims;
        for (Group* group : Groups())
            for (const ObjectHandle& member : group->GetMembers())
                ++claims[{member.Index, member.Magic}];
        for (const auto& [member, count] : claims)
            EXPECT_EQ(count, 1) << "member " << member.first;
        for (Group* group : Groups())
            EXPECT_EQ(std::count(group->GetMembers().begin(), group->GetMembers().end(), group->handle), 0);
    }
};

TEST_F(GroupFilesTest, HostileGroupFilesOpenAndPasteQuicklyAndEveryWalkReturns)
{
    for (const GroupFile& file : GroupFiles()) {
        SCOPED_TRACE(file.name);
        LogCapture log;
        const std::vector<uint8_t> bytes(file.text.begin(), file.text.end());
        double start = ThreadSeconds();
        ASSERT_TRUE(scene->OpenFromMemory(bytes.data(), bytes.size(), "/landscapes/groups.qdt"));
        const double open = ThreadSeconds() - start;
        EXPECT_EQ(static_cast<int>(Groups().size()), file.groups);
        ExpectOneGroupPerObject();
        start = ThreadSeconds();
        WalkEverything();
        const double walks = ThreadSeconds() - start;
        int withMembers = 0;
        for (Group* group : Groups())
            withMembers += group->GetMembers().empty() ? 0 : 1;
        EXPECT_EQ(withMembers, file.groupsWithMembers);

        scene->NewDocument();
        start = ThreadSeconds();
        ASSERT_TRUE(scene->PasteFromMemory(bytes.data(), bytes.size()));
        const double paste = ThreadSeconds() - start;
        ExpectOneGroupPerObject();
        WalkEverything();
        std::printf("[ figure   ] %s (%zu bytes): open %.3f s, walks %.3f s, paste %.3f s\n", file.name, bytes.size(),
                    open, walks, paste);
        EXPECT_LT(open, 1.0);
        EXPECT_LT(paste, 1.0);
        // Bounded by the objects and the nesting bound, far below a case of the fuzz target.
        EXPECT_LT(walks, 5.0);
        // The members dropped are told in a line or two, never one line each.
        EXPECT_LE(log.CountLinesWith("dropped"), 2);
        scene->NewDocument();
        app.RunPendingDeletions();
    }
}

TEST_F(GroupFilesTest, MembersListedTwiceOrClaimedByAnotherGroupAreDroppedWithALogLine)
{
    LogCapture log;
    const std::string text = Shared();
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    ASSERT_TRUE(scene->OpenFromMemory(bytes.data(), bytes.size(), "/landscapes/groups.qdt"));
    ASSERT_EQ(Groups().size(), 2u);
    std::map<std::string, std::vector<std::string>> members;
    for (Group* group : Groups()) {
        std::vector<std::string> names;
        for (Object* member : group->ResolveMembers())
            names.push_back(static_cast<TestPlaced*>(member)->name);
        members[names.empty() ? "" : names.front()] = names;
    }
    // The first group of the file keeps the shared member.
    EXPECT_EQ(members["a"], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(members["c"], (std::vector<std::string>{"c"}));
    EXPECT_EQ(log.CountLinesWith("Groups dropped 1 member handles listed already"), 1);

    const std::string repeated = Repeated(1000);
    const std::vector<uint8_t> more(repeated.begin(), repeated.end());
    ASSERT_TRUE(scene->PasteFromMemory(more.data(), more.size()));
    EXPECT_EQ(log.CountLinesWith("Groups dropped 999 member handles listed already"), 1);
}

TEST_F(GroupFilesTest, SeedsOfTheLandscapeFuzzTargetAreTheGeneratedFiles)
{
    for (const auto& [name, text] : FuzzSeeds()) {
        // The target reads inputs up to 1 MB.
        EXPECT_LE(text.size(), 1u << 20);
        ExpectFuzzSeed("scene_open", name, text);
    }
}

} // namespace
