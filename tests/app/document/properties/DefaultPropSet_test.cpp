// Default property sets: their registration in class order, the "[DefaultProps]" block they travel in, the
// start-up values they come back to, and the blocks that do not match the running program. The block written
// here is also the fuzz target's seed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/Object.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "core/DataTestSupport.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "support/LogCapture.h"
#include "tests/app/document/MemoryText.h"

namespace {

// Three classes with defaults, built the way every object class builds its own: the same layout as the fuzz
// target's (fuzz/default_props.cpp), so the blocks written here seed it.
// (They derive from Object for its class initialisation helper; no object of them is made.)
struct SampleFence : Object
{
    static PropList& Defaults()
    {
        static PropList list;
        return list;
    }
    static void Init(int classId)
    {
        static const Prop table[] = {
            Prop(2, "", Prop::kTypeSection, "Size", ""),
            Prop::FloatNumber(3, 1, 72.0f, 1, 12.0f, 240.0f, "Height"),
            Prop::IntWithParams(4, 1, "Picket,Rail,Lattice", Prop::kTypeList),
            Prop::Unsigned(5, 0xFF806040u, Prop::kTypeColor, "Color"),
            Prop(6, "A note\nover two lines", Prop::kTypeMultiLine, "Notes", ""),
        };
        InitClassDefaults(classId, Defaults(), kObjectNameStringId, table, 5);
    }
};

struct SamplePond : Object
{
    static PropList& Defaults()
    {
        static PropList list;
        return list;
    }
    static void Init(int classId)
    {
        static const Prop table[] = {Prop::IntNumber(2, 3, 0, 10, "Fish"), Prop::Int(3, 1, Prop::kTypeCheck, "")};
        InitClassDefaults(classId, Defaults(), kObjectNameStringId, table, 2);
    }
};

struct SampleSign : Object
{
    static PropList& Defaults()
    {
        static PropList list;
        return list;
    }
    static void Init(int classId) { InitClassDefaults(classId, Defaults(), kObjectNameStringId, nullptr, 0); }
};

std::vector<std::string> Values(const PropList& list)
{
    std::vector<std::string> values;
    for (const Prop& prop : list)
        values.push_back(prop.value);
    return values;
}

class DefaultPropSetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearDefaultProps();
        for (PropList* list : {&SampleFence::Defaults(), &SamplePond::Defaults(), &SampleSign::Defaults()})
            list->Clear();
    }
    void TearDown() override { ClearDefaultProps(); }

    // The three classes as the class table's initialisation registers them, class ids 40, 41 and 42.
    static void RegisterThree()
    {
        SampleFence::Init(40);
        SamplePond::Init(41);
        SampleSign::Init(42);
    }
};

int firstId = 0, secondId = 0, thirdId = 0;
void InitFirst()
{
    SampleFence::Init(firstId);
}
void InitSecond()
{
    SamplePond::Init(secondId);
}
void InitThird()
{
    SampleSign::Init(thirdId);
}

TEST_F(DefaultPropSetTest, SetsAreRegisteredInClassIdOrder)
{
    // A registry of its own: the class initialisations run from id 1 upward, whatever order the rows were made in.
    ClassTableEntry third("Third", thirdId, nullptr, InitThird);
    ClassTableEntry first("First", firstId, nullptr, InitFirst);
    ClassTableEntry second("Second", secondId, nullptr, InitSecond);
    ClassRegistry registry;
    for (ClassTableEntry* entry : {&first, &second, &third})
        entry->SetClassId(registry.Register(entry));
    registry.InitClasses();

    const auto& sets = GetDefaultPropSets();
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0]->GetClassId(), firstId);
    EXPECT_EQ(sets[1]->GetClassId(), secondId);
    EXPECT_EQ(sets[2]->GetClassId(), thirdId);
    EXPECT_LT(firstId, secondId);
    EXPECT_LT(secondId, thirdId);
    EXPECT_EQ(sets[0]->GetList(), &SampleFence::Defaults());

    // Each list starts with its title, then the class's table; the saved values are the start-up values.
    EXPECT_EQ(SampleFence::Defaults().GetCount(), 6);
    EXPECT_EQ(SampleFence::Defaults()[0].value, "Add Object");
    EXPECT_EQ(SampleFence::Defaults()[0].type, Prop::kTypeTitle);
    EXPECT_EQ(sets[0]->GetSavedValues(), Values(SampleFence::Defaults()));
    EXPECT_EQ(SampleSign::Defaults().GetCount(), 1);
    EXPECT_EQ(Object::DefaultProps().GetCount(), 1) << "Object's own list is built first";
}

TEST_F(DefaultPropSetTest, ClassIdZeroRegistersNothing)
{
    PropList list;
    list.Add(Prop(1, "x", Prop::kTypeTitle, "", ""));
    RegisterDefaultProps(0, &list);
    RegisterDefaultProps(5, nullptr);
    EXPECT_TRUE(GetDefaultPropSets().empty());
}

// The block as the landscape writer writes it for the three classes with their start-up values.
const char* const kStartupBlock = "[DefaultProps]=3\n"
                                  "Version=272\n"
                                  "Count=6\n"
                                  "ID1=Add Object\n"
                                  "ID2=\n"
                                  "ID3=72.000000\n"
                                  "ID4=1\n"
                                  "ID5=4286603328\n"
                                  "ID6=A note\x08over two lines\n"
                                  "Count=3\n"
                                  "ID1=Add Object\n"
                                  "ID2=3\n"
                                  "ID3=1\n"
                                  "Count=1\n"
                                  "ID1=Add Object\n";

// A texture or model row of a landscape's block names the file the class's next object opens: a name outside the
// data folder takes the row's start-up value back, with one log line; a name inside it and any other row are
// read as they are.
TEST_F(DefaultPropSetTest, AFileRowNamingAFileOutsideTheDataFolderKeepsItsStartUpValue)
{
    PropList list;
    list.Add(Prop(1, "Add Wall", Prop::kTypeTitle, "", ""));
    list.Add(Prop(2, "data\\retwall\\brick19.jpg", Prop::kTypeTexture, "data\\retwall\\", "Material"));
    list.Add(Prop(3, "data\\tree\\oak.ism", Prop::kTypeModel, "data\\tree\\", "Model"));
    list.Add(Prop(4, "", Prop::kTypeString, "", "Notes"));
    list.Add(Prop(5, "", Prop::kTypeTexture, "data\\retwall\\", "Cap"));
    list.Add(Prop(6, "data\\retwall\\brick7.jpg", Prop::kTypeTexture, "data\\retwall\\", "Top"));
    RegisterDefaultProps(50, &list);
    LogCapture log;
    MemoryText text;
    text.Read("[DefaultProps]=1\nVersion=272\nCount=6\nID1=Add Wall\nID2=..\\..\\etc\\passwd\nID3=/etc/passwd\n"
              "ID4=/home/notes.txt\nID5=data\\retwall\\stone3.jpg\nID6=c:\\windows\\brick.jpg\n");
    ASSERT_TRUE(LoadDefaultProps(text.in));
    EXPECT_EQ(Values(list),
              (std::vector<std::string>{"Add Wall", "data\\retwall\\brick19.jpg", "data\\tree\\oak.ism",
                                        "/home/notes.txt", "data\\retwall\\stone3.jpg", "data\\retwall\\brick7.jpg"}));
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Ignoring ID2=..\\..\\etc\\passwd: not a file of the data folder",
                                        "Ignoring ID3=/etc/passwd: not a file of the data folder",
                                        "Ignoring ID6=c:\\windows\\brick.jpg: not a file of the data folder"}));
}

TEST_F(DefaultPropSetTest, TheBlockIsWrittenInRegistrationOrder)
{
    RegisterThree();
    MemoryText text;
    ASSERT_TRUE(SaveDefaultProps(text.out));
    EXPECT_EQ(text.Rewind(), kStartupBlock);
}

TEST_F(DefaultPropSetTest, ABlockRoundTripsAndRestoreBringsBackTheStartupValues)
{
    RegisterThree();
    SampleFence::Defaults().SetString(3, "96.000000");
    SampleFence::Defaults().SetString(6, "Changed\n\nthree lines");
    SamplePond::Defaults().SetString(2, "(NOSEL)");
    const PropList fence = SampleFence::Defaults();
    const PropList pond = SamplePond::Defaults();
    MemoryText text;
    ASSERT_TRUE(SaveDefaultProps(text.out));
    text.Rewind();

    RestoreDefaultProps();
    EXPECT_EQ(SampleFence::Defaults()[2].value, "72.000000");
    EXPECT_EQ(SampleFence::Defaults()[5].value, "A note\nover two lines");
    EXPECT_EQ(SamplePond::Defaults()[1].value, "3");

    // A landscape's block comes after other sections: it is found by scanning forward.
    MemoryText landscape;
    landscape.Read("FileVersion=202\n[SceneObjects]=0\nFilterCount=0\n" +
                   std::string(reinterpret_cast<const char*>(text.reading.GetData()), text.reading.GetSize()));
    ASSERT_TRUE(LoadDefaultProps(landscape.in));
    EXPECT_EQ(SampleFence::Defaults(), fence);
    EXPECT_EQ(SamplePond::Defaults(), pond);

    RestoreDefaultProps();
    MemoryText again;
    ASSERT_TRUE(SaveDefaultProps(again.out));
    EXPECT_EQ(again.Rewind(), kStartupBlock);
}

TEST_F(DefaultPropSetTest, RestoreStopsAtTheShorterOfListAndSavedValues)
{
    RegisterThree();
    SampleSign::Defaults().Add(Prop(2, "grown", Prop::kTypeString, "", ""));
    SampleSign::Defaults()[0].value = "changed";
    SamplePond::Defaults().Clear();
    RestoreDefaultProps();
    EXPECT_EQ(Values(SampleSign::Defaults()), (std::vector<std::string>{"Add Object", "grown"}));
    EXPECT_TRUE(SamplePond::Defaults().IsEmpty());
}

TEST_F(DefaultPropSetTest, ABlockThatDoesNotMatchIsIgnoredWithItsLogLine)
{
    RegisterThree();
    const std::string startup = kStartupBlock;
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = startup;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::string> log;
    } cases[] = {
        {"version 271",
         replaced("Version=272", "Version=271"),
         {"Ignoring invalid default properties: version=271, expected=272"}},
        {"no version", replaced("Version=272\n", ""), {"Ignoring invalid default properties: version=0, expected=272"}},
        {"two sets", replaced("[DefaultProps]=3", "[DefaultProps]=2"), {"Ignoring invalid default properties"}},
        {"a huge set count",
         replaced("[DefaultProps]=3", "[DefaultProps]=2147483647"),
         {"Ignoring invalid default properties"}},
        {"a negative set count",
         replaced("[DefaultProps]=3", "[DefaultProps]=-3"),
         {"Ignoring invalid default properties"}},
        {"the first list too long",
         replaced("Count=6", "Count=7"),
         {"Ignoring invalid property", "Ignoring invalid default properties"}},
        {"the first list's count negative",
         replaced("Count=6", "Count=-6"),
         {"Ignoring invalid property", "Ignoring invalid default properties"}},
        {"no block", "FileVersion=202\n[Settings]=0\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SampleFence::Defaults().SetString(3, "10.000000");
        const PropList fence = SampleFence::Defaults();
        LogCapture log;
        MemoryText text;
        text.Read(c.text);
        EXPECT_FALSE(LoadDefaultProps(text.in));
        EXPECT_EQ(SampleFence::Defaults(), fence) << "nothing changed";
        EXPECT_EQ(log.Lines(), c.log);
    }
}

TEST_F(DefaultPropSetTest, AFailingListKeepsWhatTheListsBeforeItRead)
{
    RegisterThree();
    std::string text = kStartupBlock;
    text.replace(text.find("ID3=72.000000"), 13, "ID3=80.000000");
    text.replace(text.find("Count=3"), 7, "Count=4");
    LogCapture log;
    MemoryText block;
    block.Read(text);
    EXPECT_FALSE(LoadDefaultProps(block.in));
    EXPECT_EQ(SampleFence::Defaults()[2].value, "80.000000");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Ignoring invalid property", "Ignoring invalid default properties"}));
}

// A note longer than a written value may be, whose cut leaves a carriage return at its end (the fuzz target's
// reproducer): the cut drops it, so the block written reads back to the same block.
TEST_F(DefaultPropSetTest, ANoteCutBeforeACarriageReturnReadsBackAsWritten)
{
    RegisterThree();
    const std::filesystem::path reproducer = std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" /
                                             "default_props" / "cut_before_carriage_return.txt";
    std::FILE* file = std::fopen(reproducer.c_str(), "rb");
    ASSERT_NE(file, nullptr) << reproducer;
    std::string text(8192, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);

    MemoryText hostile;
    hostile.Read(text);
    ASSERT_TRUE(LoadDefaultProps(hostile.in));
    const std::string kept(3993, 'n');
    ASSERT_EQ(SampleFence::Defaults()[5].value, kept + "\rafter the cut");
    ASSERT_EQ(kept.size() + 1, PropertyStream::kMaxWrittenString) << "the cut falls right after the return";

    MemoryText first;
    ASSERT_TRUE(SaveDefaultProps(first.out));
    const std::string written = first.Rewind();
    EXPECT_NE(written.find("\nID6=" + kept + "\nCount=3\n"), std::string::npos);
    ASSERT_TRUE(LoadDefaultProps(first.in));
    EXPECT_EQ(SampleFence::Defaults()[5].value, kept);
    MemoryText second;
    ASSERT_TRUE(SaveDefaultProps(second.out));
    EXPECT_EQ(second.Rewind(), written);
}

// The fuzz target's seeds are what our writer writes: the start-up block, a changed one and one in a landscape.
TEST_F(DefaultPropSetTest, FuzzSeedsAreWhatOurWriterWrites)
{
    RegisterThree();
    std::vector<std::pair<std::string, std::string>> seeds;
    MemoryText startup;
    SaveDefaultProps(startup.out);
    seeds.emplace_back("startup.txt", startup.Rewind());

    SampleFence::Defaults().SetString(3, "");
    SampleFence::Defaults().SetString(6, "Caf\xC3\xA9\nwith\n\nblank lines");
    SamplePond::Defaults().SetString(2, "(NOSEL)");
    MemoryText changed;
    SaveDefaultProps(changed.out);
    seeds.emplace_back("changed.txt", changed.Rewind());

    MemoryText landscape;
    landscape.out.WriteFileVersion(202);
    landscape.out.WriteInt("[SceneObjects]", 0);
    landscape.out.WriteInt("FilterCount", 0);
    SaveDefaultProps(landscape.out);
    landscape.out.WriteInt("[ViewSettings 0]", 0);
    seeds.emplace_back("landscape.qdt", landscape.Rewind());

    const std::filesystem::path corpus =
        std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "default_props";
    // BRELLOW_WRITE_FUZZ_SEEDS=1 writes them anew after a reviewed change of the writer.
    const bool rewrite = std::getenv("BRELLOW_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, text] : seeds) {
        SCOPED_TRACE(name);
        if (rewrite) {
            std::filesystem::create_directories(corpus);
            std::FILE* file = std::fopen((corpus / name).c_str(), "wb");
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
            EXPECT_EQ(std::fclose(file), 0);
        }
        std::FILE* file = std::fopen((corpus / name).c_str(), "rb");
        ASSERT_NE(file, nullptr) << "missing seed";
        std::string stored(text.size() + 1, '\0');
        stored.resize(std::fread(stored.data(), 1, stored.size(), file));
        std::fclose(file);
        EXPECT_EQ(stored, text);
    }
}

} // namespace
