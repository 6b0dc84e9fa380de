/*
 * Checks resource names, the registry that owns resources in numbered slots and finds them by
 * name, and the unloading of idle ones. TestResource counts loads and unloads and writes device
 * calls and deletions to a shared journal, which shows their order across objects. A resource
 * enters through AddTo, is stamped by Use with the frame clock, and is unloaded by UnloadUnused
 * when its stamp is older than a threshold. Unloading keeps the slot and the name, so a later Use
 * loads the same object again.
 */
#include "core/io/ResourceRegistry.h"

#include "core/io/DataFileSystem.h"
#include "core/io/Resource.h"
#include "core/text/PathUtils.h"
#include "support/ObjectTableFixture.h"
#include "tests/core/DataTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Global so that a destructor can still write to it after its registry is gone; the fixture clears
// it before each test.
std::vector<std::string> journal;

// A resource that records what happens to it.
class TestResource : public Resource
{
public:
    explicit TestResource(std::string_view fileName) : Resource(fileName) {}
    ~TestResource() override { journal.push_back("delete " + name); }
    void Load() override
    {
        // A stamp other than 0 marks the resource as loaded, so even this stand-alone Load must
        // set one. Use then replaces it with the frame time.
        ++loads;
        lastUse = 1;
    }
    void Unload() override
    {
        ++unloads;
        // Back to 0, which makes UnloadUnused and ForceUnload pass over the resource until it is
        // loaded again.
        lastUse = 0;
    }
    void ReleaseDeviceObjects() override { journal.push_back("release " + name); }
    void RestoreDeviceObjects() override { journal.push_back("restore " + name); }

    int loads = 0;
    int unloads = 0;
};

// A registry that can empty a slot, as the preview cache does.
class SlotRegistry : public ResourceRegistry
{
public:
    // Index entries go first, so no name is left pointing at an empty slot. The index is keyed by
    // name, which means the whole of it has to be walked to find a slot number.
    void EmptySlot(std::size_t slot)
    {
        for (auto it = index.begin(); it != index.end();) {
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            it = it->second == slot ? index.erase(it) : std::next(it);
        }
        items[slot].reset();
        // Lowering firstFree lets the next Add reuse this slot. Taking the minimum keeps an even
        // lower empty slot first in line.
        firstFree = std::min(firstFree, slot);
    }
};

// The registry takes ownership and the returned pointer only observes, so it is valid no longer
// than the registry keeps the object. The cast is sound because the object was created here as a
// TestResource.
TestResource* AddTo(ResourceRegistry& registry, const std::string& name)
{
    return static_cast<TestResource*>(registry.Add(std::make_unique<TestResource>(name)));
}

class ResourceRegistryTest : public ObjectTableFixture
{
protected:
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        journal.clear();
        SetHomeFolder("/opt/brellow/");
    }
    void TearDown() override
    {
        SetHomeFolder("");
        ObjectTableFixture::TearDown();
    }
};

TEST_F(ResourceRegistryTest, NamesAreKeptInTheirDataForm)
{
    // The constructor strips the home folder and turns slashes into backslashes. Nothing is loaded
    // yet and no reference is held, not even for the creator.
    TestResource a("/opt/brellow/data/region/Grass13.jpg");
    EXPECT_EQ(a.name, "data\\region\\Grass13.jpg");
    EXPECT_EQ(a.refCount, 0);
    EXPECT_EQ(a.lastUse, 0u);
    EXPECT_FALSE(a.IsLoaded());
}

TEST_F(ResourceRegistryTest, AliasTargetReplacesTheName)
{
    ScratchFolder folder;
    folder.Write("data/default/alias.txt", "data\\old\\a.jpg\tdata\\new\\b.jpg\n");
    DataFileSystem files;
    // Aliases must be loaded before the resources are made, because the name is settled in the
    // constructor. The lookup ignores case, and a name without an alias stays as it is.
    files.LoadAliases("data\\default\\alias.txt");
    EXPECT_EQ(TestResource("DATA\\OLD\\A.JPG").name, "data\\new\\b.jpg");
    EXPECT_EQ(TestResource("data\\old\\c.jpg").name, "data\\old\\c.jpg");
}

TEST_F(ResourceRegistryTest, FindIgnoresCaseAndPrefixes)
{
    ResourceRegistry registry;
    TestResource* added = AddTo(registry, "data\\default\\default.jpg");
    EXPECT_EQ(added->refCount, 1); // the registry's reference
    // All five spellings reduce to one name: other case, a leading ".\", the home folder with
    // forward slashes, and a drive path in front of the data folder.
    for (const char* name :
         {"data\\default\\default.jpg", "DATA\\Default\\DEFAULT.JPG", ".\\data\\default\\default.jpg",
          "/opt/brellow/data/default/default.jpg", "c:\\qv\\data\\default\\default.jpg"})
        EXPECT_EQ(registry.Find(name), added) << name;
    EXPECT_EQ(registry.Find("data\\default\\other.jpg"), nullptr);
    EXPECT_EQ(registry.Find(""), nullptr);
}

// Names equal but for the case of ASCII letters hash alike and are one name; other names are not, whatever their
// hashes.
TEST(ResourceNames, NamesEqualButForCaseHashAlikeAndAreOneName)
{
    const ResourceNameHash hash;
    const ResourceNameEqual equal;
    // The last rows guard against folding by flipping one bit. "A" (0x41) and "a" (0x61) differ by
    // 0x20, but so do "[" (0x5B) and "{" (0x7B), and so do the bytes 0x89 and 0xA9.
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"data\\Accessory\\Bench1.ism|12", "DATA\\accessory\\bench1.ISM|12", true},
        {"", "", true},
        {"A_", "a_", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"bench1.ism|12", "bench1.ism|21", false},
        // Bytes above 0x7F are not folded.
        {"\xc3\x89", "\xc3\xa9", false},
        {"\xc3\xa9", "\xc3\xa9", true},
        // Only letters fold: "[" is not "{".
        {"[", "{", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(equal(c.a, c.b), c.same);
        // The equality used by the index must agree with CompareNoCase, or the two would disagree
        // about which names are one.
        EXPECT_EQ(equal(c.a, c.b), CompareNoCase(c.a, c.b) == 0);
        // Hashes are compared only for equal names, since different names are allowed to collide.
        if (c.same)
            EXPECT_EQ(hash(c.a), hash(c.b));
    }
    // Names that differ in one place hash apart here (a hash that ignored a place would put them in one bucket).
    std::vector<std::size_t> hashes;
    for (int i = 0; i < 64; ++i)
        hashes.push_back(hash("data\\accessory\\bench1.ism|" + std::to_string(i)));
    std::sort(hashes.begin(), hashes.end());
    // After sorting, equal hashes would be neighbours, and unique would then return an earlier
    // position than the end.
    EXPECT_EQ(std::unique(hashes.begin(), hashes.end()), hashes.end());
}

// Thousands of copies whose names share all but their last letters: each is found under its own name in any case,
// a name added again in another case takes the new slot, and a name never added is not found.
TEST_F(ResourceRegistryTest, ManyNamesThatShareTheirStartAreEachFoundInAnyCase)
{
    ResourceRegistry registry;
    std::vector<TestResource*> added;
    for (int i = 0; i < 3000; ++i)
        added.push_back(AddTo(registry, "data\\accessory\\Bench1.ism|" + std::to_string(i)));
    for (int i = 0; i < 3000; i += 7) {
        // No slot was emptied, so resource i sits in slot i and the vector can be indexed by the
        // number in the name. Steps of 7 sample 429 of the 3000 names.
        EXPECT_EQ(registry.Find("data\\accessory\\Bench1.ism|" + std::to_string(i)), added[static_cast<size_t>(i)]);
        EXPECT_EQ(registry.Find("DATA\\ACCESSORY\\BENCH1.ISM|" + std::to_string(i)), added[static_cast<size_t>(i)]);
    }
    // Near misses: one number past the last, the shared start with its bar, and the start alone.
    EXPECT_EQ(registry.Find("data\\accessory\\bench1.ism|3000"), nullptr);
    EXPECT_EQ(registry.Find("data\\accessory\\bench1.ism|"), nullptr);
    EXPECT_EQ(registry.Find("data\\accessory\\bench1.ism"), nullptr);
    TestResource* again = AddTo(registry, "DATA\\Accessory\\bench1.ism|17");
    // The index now leads to the new resource. The old one is reachable only by its slot number,
    // but the registry still owns it.
    EXPECT_EQ(registry.Find("data\\accessory\\bench1.ism|17"), again);
    EXPECT_EQ(registry.At(17), added[17]) << "the slot before stays filled";
    registry.Rename("data\\accessory\\BENCH1.ism|18", "data\\accessory\\moved.ism");
    EXPECT_EQ(registry.Find("data\\accessory\\bench1.ism|18"), nullptr);
    EXPECT_EQ(registry.Find("DATA\\ACCESSORY\\MOVED.ISM"), added[18]);
}

TEST_F(ResourceRegistryTest, AddFillsTheFirstEmptySlot)
{
    SlotRegistry registry;
    AddTo(registry, "a");
    AddTo(registry, "b");
    AddTo(registry, "c");
    registry.EmptySlot(1);
    // The slots hold a, nothing and c, so d goes into slot 1 and the count stays at 3. With no gap
    // left, the second "a" below is appended as slot 3.
    TestResource* d = AddTo(registry, "d");
    EXPECT_EQ(registry.At(1), d);
    EXPECT_EQ(registry.SlotCount(), 3u);
    EXPECT_EQ(registry.Find("b"), nullptr);
    // A name added again takes the new slot.
    TestResource* again = AddTo(registry, "a");
    EXPECT_EQ(registry.SlotCount(), 4u);
    EXPECT_EQ(registry.Find("A"), again);
}

TEST_F(ResourceRegistryTest, UnloadUnusedTakesOnlyIdleResourcesNobodyElseHolds)
{
    ResourceRegistry registry;
    TestResource* older = AddTo(registry, "older");
    TestResource* edge = AddTo(registry, "edge");
    TestResource* held = AddTo(registry, "held");
    TestResource* idle = AddTo(registry, "never loaded");
    // Stamps are set by hand to test the limit: 3999 is before 4000 and goes, while 4000 itself
    // stays. The fourth resource keeps its 0 and counts as not loaded.
    older->lastUse = 3999;
    edge->lastUse = 4000;
    held->lastUse = 10;
    // This makes two references. Only resources whose sole reference is the registry's own may be
    // unloaded, whatever their age.
    held->AddRef(); // an object keeps it
    // The frame time is 5000: everything unused since before 4000 goes.
    registry.UnloadUnused(4000);
    EXPECT_EQ(older->unloads, 1);
    EXPECT_EQ(edge->unloads, 0);
    EXPECT_EQ(held->unloads, 0);
    EXPECT_EQ(idle->unloads, 0);
    // An unloaded resource is passed over: Unload runs once per load.
    registry.UnloadUnused(9000);
    EXPECT_EQ(older->unloads, 1);
    EXPECT_EQ(edge->unloads, 1);
    // Back to the registry's single reference, so the next pass may take it.
    held->Release();
    registry.UnloadUnused(9000);
    EXPECT_EQ(held->unloads, 1);
    EXPECT_EQ(registry.Find("older"), older); // still registered, ready to load again
}

TEST_F(ResourceRegistryTest, UseLoadsAndStampsWithTheFrameClock)
{
    ResourceRegistry registry;
    TestResource* texture = AddTo(registry, "data\\a.jpg");
    // A frame time of 0 would be mistaken for the unloaded mark, so the stamp becomes 1.
    FrameClock::SetFrameStartTime(0);
    texture->Use();
    EXPECT_EQ(texture->loads, 1);
    EXPECT_EQ(texture->lastUse, 1u); // never 0, which reads as not loaded
    texture->Use();
    EXPECT_EQ(texture->loads, 1);

    // One second of housekeeping at a time, as the application runs it.
    auto housekeeping = [&](uint32_t frame) {
        FrameClock::SetFrameStartTime(frame);
        // Unsigned subtraction: at frame 700 the threshold is 4294966996. A plain comparison would
        // find the stamp 1 far older than that and unload at once; measured across the wrap, it is
        // 301 ms newer.
        registry.UnloadUnused(frame - 1000);
    };
    housekeeping(700); // the first second: the threshold wraps, nothing is idle yet
    EXPECT_EQ(texture->unloads, 0);
    FrameClock::SetFrameStartTime(1500);
    texture->Use();
    // The threshold is 1500, equal to the stamp, so the resource stays. One millisecond later it
    // is 1501 and the resource goes.
    housekeeping(2500);
    EXPECT_EQ(texture->unloads, 0);
    housekeeping(2501);
    EXPECT_EQ(texture->unloads, 1);
    FrameClock::SetFrameStartTime(3000);
    texture->Use();
    EXPECT_EQ(texture->loads, 2);
    EXPECT_EQ(texture->lastUse, 3000u);
}

TEST_F(ResourceRegistryTest, IdleTimeCountsAcrossTheClockWrap)
{
    ResourceRegistry registry;
    TestResource* before = AddTo(registry, "before");
    TestResource* after = AddTo(registry, "after");
    before->lastUse = 0xFFFFFF00u;
    after->lastUse = 0x200u;
    const uint32_t frame = 0x500u; // 1536 ms after "before", 768 ms after "after"
    // The threshold is 1280 - 1000 = 280. A plain comparison would take 0xFFFFFF00 for a time
    // after 280 and keep "before" loaded; the wrapped difference puts it 536 ms earlier. "after",
    // at 512, is newer than the threshold.
    registry.UnloadUnused(frame - 1000);
    EXPECT_EQ(before->unloads, 1);
    EXPECT_EQ(after->unloads, 0);
}

TEST_F(ResourceRegistryTest, UnloadFlagIsOnByDefault)
{
    ResourceRegistry registry;
    EXPECT_TRUE(registry.GetUnloadFlag());
    registry.SetUnloadFlag(false);
    EXPECT_FALSE(registry.GetUnloadFlag());
}

TEST_F(ResourceRegistryTest, ForceUnloadLogsAndUnloadsOnlyWhenLoaded)
{
    LogCapture log;
    TestResource model("data\\accessory\\bridge1.ism");
    // Not loaded yet, so this call neither unloads nor logs, which is why the log below has a
    // single line.
    model.ForceUnload();
    EXPECT_EQ(model.unloads, 0);
    model.Use(42);
    model.ForceUnload();
    EXPECT_EQ(model.unloads, 1);
    EXPECT_EQ(log.Lines(), std::vector<std::string>({"Force-unloading data\\accessory\\bridge1.ism"}));
}

TEST_F(ResourceRegistryTest, Rename)
{
    ResourceRegistry registry;
    TestResource* model = AddTo(registry, "data\\accessory\\imported\\chair.ism");
    // The old name is matched without case. Both the index entry and the resource's own name
    // change, and the object stays the same.
    registry.Rename("DATA\\ACCESSORY\\IMPORTED\\CHAIR.ISM", "$$$RenamedDueToImport1");
    EXPECT_EQ(registry.Find("data\\accessory\\imported\\chair.ism"), nullptr);
    EXPECT_EQ(registry.Find("$$$renamedduetoimport1"), model);
    EXPECT_EQ(model->name, "$$$RenamedDueToImport1");
    // An unknown old name changes nothing: no entry is made for the new name.
    registry.Rename("not registered", "other");
    EXPECT_EQ(registry.Find("other"), nullptr);
    EXPECT_EQ(model->name, "$$$RenamedDueToImport1");
}

TEST_F(ResourceRegistryTest, DeviceObjectsAndDestruction)
{
    {
        // The inner scope destroys the registry before the last check, so the deletions made by
        // its destructor can be read from the journal.
        SlotRegistry registry;
        AddTo(registry, "a");
        AddTo(registry, "b");
        AddTo(registry, "c");
        registry.EmptySlot(1);
        registry.ReleaseDeviceObjects();
        registry.RestoreDeviceObjects();
        // Device calls go through the slots in order and skip the empty one. "delete b" comes
        // first because EmptySlot destroyed it before any device call.
        EXPECT_EQ(journal, std::vector<std::string>({"delete b", "release a", "release c", "restore a", "restore c"}));
        // Cleared inside the scope, so that only the destruction is left to record.
        journal.clear();
    }
    EXPECT_EQ(journal, std::vector<std::string>({"delete a", "delete c"}));
}

} // namespace
