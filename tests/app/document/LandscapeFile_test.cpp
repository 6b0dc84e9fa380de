// The landscape file: the versions it opens and imports, the blocks it reads and writes and a save, open, save
// round trip, damaged files that still open, the save commands with their flags, title and recent files, the save
// question, auto-save and failed writes that keep the old file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/RecentFileList.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Group.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "core/DataTestSupport.h"
#include "core/base/ClassTable.h"
#include "core/base/FrameClock.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"
#include "platform/fs/SafeSave.h"
#include "platform/settings/MemorySettingsStore.h"
#include "platform/settings/UserFolders.h"
#include "support/PeakMemory.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/app/document/TestPlaced.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The real open is variadic, so its address does not fit the three-argument pointer that a
// SafeSave::Calls table holds; this wrapper has the plain signature and passes the mode through.
int OpenFile(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The lines of text from the first line starting with from up to (not including) the first later line starting
// with to (to the end when to is empty).
std::string Block(const std::string& text, const std::string& from, const std::string& to)
{
    // The newline in front of the search text ties the match to the start of a line, so a key that
    // appears in the middle of a line is not taken for a block. It also means the very first line
    // of a text is not found, which suits the callers: that line is the file version.
    const size_t start = text.find("\n" + from);
    // A missing block gives a readable marker instead of an empty string, so comparing it with a
    // block that is present fails and shows which one was absent.
    if (start == std::string::npos)
        return "(no " + from + ")";
    // The search starts one past the newline before the block, so the block's own first line
    // cannot end it. With the text "A\nB\nC\n", from B up to C, start is 1 and end is 3, and the
    // result is the two characters from index 2, "B\n", with its line end.
    const size_t end = to.empty() ? std::string::npos : text.find("\n" + to, start + 1);
    return text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
}

// One object as the file describes it, without handles: its class, its name, its parent's name and its keys.
struct Described
{
    std::string className;
    std::string name;
    std::string parent;
    std::string keys;
    std::vector<std::string> members;
    // Compares all five fields, the same ones the defaulted equality compares. Two objects that
    // sort as equals are therefore equal in full, and a sorted list does not depend on the order
    // in which the objects were found.
    bool operator<(const Described& o) const
    {
        return std::tie(className, name, parent, keys, members) <
               std::tie(o.className, o.name, o.parent, o.keys, o.members);
    }
    bool operator==(const Described& o) const = default;
};

// Gives each test a new document with its own settings store, default properties and message box
// answers. Tests open files from text or from a scratch folder, then compare the scene, the saved
// text and the messages that were shown. The registered default lists and the message box handler
// point back into the fixture, so SetUp installs them and TearDown must take them out before the
// members are destroyed.
class LandscapeFileTest : public SceneFixture
{
protected:
    // The class is registered once for the whole suite, before any test creates a TestPlaced by
    // its class id or opens a file with a record that names it.
    static void SetUpTestSuite()
    {
        SceneFixture::SetUpTestSuite();
        TestPlaced::Register();
    }
    // The settings and the default property lists are in place before the base fixture sets up its
    // part, and the message box handler follows it. NewDocument comes last, so each test starts
    // from an empty document made with all of these installed.
    void SetUp() override
    {
        services.InstallSettingsStore(store);
        services.MakeSettings(settings, store);
        ClearDefaultProps();
        groupDefaults.Clear();
        placedDefaults.Clear();
        // The ids matter to the tests: 1 is the title line, 2 the height and 3 the kind. Tests
        // change values through ids 2 and 3 and expect three entries after an open.
        placedDefaults.Add(Prop(1, "Add TestPlaced", Prop::kTypeTitle, "", ""));
        placedDefaults.Add(Prop(2, "12.5", Prop::kTypeString, "", "Height"));
        placedDefaults.Add(Prop(3, "Oak", Prop::kTypeString, "", "Kind"));
        // Registration takes the address of the fixture's list, not its content. A later SetString
        // on placedDefaults therefore shows up in the saved [DefaultProps] block without
        // registering again.
        RegisterDefaultProps(ClassIds::Group, &groupDefaults);
        RegisterDefaultProps(TestPlaced::classId, &placedDefaults);
        SceneFixture::SetUp();
        messageBoxesInstall.Install(&messageBoxes);
        scene->NewDocument();
    }
    // The message box handler goes first, because it writes into this fixture's vectors. The
    // default lists are unregistered last but still before the fixture is destroyed, so no
    // registered pointer outlives its list.
    void TearDown() override
    {
        messageBoxesInstall.Restore();
        SceneFixture::TearDown();
        ClearDefaultProps();
    }
    // Removes and returns the oldest queued answer, so answers are used in the order a test lists
    // them. The list must not be empty, since front on an empty vector is undefined; the message
    // box handler checks this first.
    static int Take(std::vector<int>& list)
    {
        const int first = list.front();
        list.erase(list.begin());
        return first;
    }

    // Creates the object by class id, as a file's record needs it too, and the static cast holds
    // because the id is TestPlaced's own. Name and position are set before the object enters the
    // scene.
    TestPlaced* Placed(const std::string& name, const Vec3& position, bool add = true)
    {
        auto* object = static_cast<TestPlaced*>(app.CreateObject(TestPlaced::classId));
        object->name = name;
        object->position = position;
        if (add)
            scene->AddObject(object, true);
        return object;
    }
    // The members are set before the group is added, because a group that has none deletes itself
    // in its first update. Groups may be members as well, which is how the nested landscape is
    // built.
    Group* GroupOf(const std::vector<Object*>& members)
    {
        Group* group = Group::Cast(app.CreateObject(ClassIds::Group));
        group->SetMembers(members);
        scene->AddObject(group, true);
        return group;
    }
    // The bytes come from memory and the path is only passed along, so no file of that name has to
    // exist. It still matters for the result: it becomes the title and path of an own file and
    // appears in the message of a refused one.
    bool Open(const std::string& text, const std::string& path = "/landscapes/garden.qdt")
    {
        const Bytes bytes = ToBytes(text);
        return scene->OpenFromMemory(bytes.data(), bytes.size(), path);
    }
    std::string Saved() { return Text(scene->SaveToMemory()); }
    static std::string Message(int id, const char* argument) { return Program::FormatStringResource(id, argument); }

    // The document's objects described without handles, in a fixed order.
    std::vector<Described> Describe()
    {
        // Handles can differ between two opens of the same file, so each object is known here by a
        // name made from content alone. Parents and members are described through this map.
        std::map<const Object*, std::string> names;
        int unnamed = 0;
        std::vector<Object*> all;
        for (int i = 0; i < ContentCount(); ++i)
            all.push_back(ContentAt(i));
        // Groups are named after their members, so nested groups get names that do not depend on handles.
        for (Object* object : all)
            if (auto* placed = dynamic_cast<TestPlaced*>(object))
                names[object] = placed->name;
        // Each round names the groups whose members all have names already, so one round settles
        // at least one level of nesting and eight levels are certain to be covered. For the rich
        // landscape, the inner group becomes "group(a,b,)" and the outer one
        // "group(group(a,b,),c,d,)", whichever of the two comes first in the scene.
        for (int round = 0; round < 8; ++round) {
            for (Object* object : all) {
                Group* group = Group::Cast(object);
                if (!group || names.count(object))
                    continue;
                std::string name = "group(";
                bool complete = true;
                for (Object* member : group->ResolveMembers()) {
                    // The lookup uses find because the index operator would insert an empty name
                    // for an unnamed member, and the count check above would then take that member
                    // as named.
                    const auto found = names.find(member);
                    if (found == names.end())
                        complete = false;
                    else
                        name += found->second + ",";
                }
                if (complete)
                    names[object] = name + ")";
            }
        }
        std::vector<Described> out;
        for (Object* object : all) {
            Described d;
            d.className = object->GetClassName();
            // A group that no round could complete gets a numbered stand-by name, so it still
            // appears in the result and the number of entries matches the number of objects.
            d.name = names.count(object) ? names[object] : "unnamed" + std::to_string(unnamed++);
            Control* parent = object->GetParent().Resolve();
            d.parent = parent ? names[static_cast<Object*>(parent)] : "-";
            if (auto* placed = dynamic_cast<TestPlaced*>(object)) {
                char keys[256];
                // The values are written with six decimals, as the Position and Scale lines of the
                // file are. The comparison is thus no finer than what a save stores, and the
                // buffer size bounds the text whatever the model's name.
                std::snprintf(keys, sizeof keys, "%s|%.6f,%.6f,%.6f|%.6f|%.6f,%.6f,%.6f|%u", placed->model.c_str(),
                              placed->position.x, placed->position.y, placed->position.z, placed->angle,
                              placed->scale.x, placed->scale.y, placed->scale.z, placed->tint);
                d.keys = keys;
            }
            if (Group* group = Group::Cast(object))
                for (Object* member : group->ResolveMembers())
                    d.members.push_back(names[member]);
            out.push_back(d);
        }
        // Opening a file turns round the order of objects with equal priority, so lists can be
        // compared before and after an open only once they are sorted.
        std::sort(out.begin(), out.end());
        return out;
    }

    // A landscape whose every part differs from a new one's.
    void BuildRichLandscape()
    {
        // These values are chosen to differ from a new document's. A setting that a save left out
        // or an open skipped would come back at its default, and the comparisons of the [Settings]
        // block would show it.
        Settings& s = *settings;
        s.fullScreenRes = ScreenPoint{1024, 768};
        s.movieRes = ScreenPoint{320, 240};
        s.movieCodec = 0x47504A4Du;
        s.shadowQuality = 3;
        s.lvViewFactors = Vec2(0.25f, 0.5f);
        s.lvViewWalkHeight = 72.5f;
        s.lvCameraEnabled = true;
        s.lvCameraIndex = 2;
        s.angleSnap = false;
        s.gridSnap = false;
        s.gridSize = 24.0f;
        s.angleSnapSize = 0.25f;
        s.ambientSound = "None";
        s.soundVolume = 40;
        s.SetTimeOfDay(4);
        s.SetWindAmount(1);
        s.wildlifeAmount = 3;
        s.terrainSize = 3000.0f;
        s.terrainRes = 12.0f;
        s.compassPos = Vec3(10.0f, 20.0f, 30.0f);
        s.compassAngle = 45.0f;
        s.compassSize = 300.0f;
        s.printScaleWorld = 240.0f;
        s.printScalePaper = 2.0f;
        s.SetGridColor(0x11223344u);
        s.plantGrowth = 7;
        // Dimensions hidden: "AutoDim" follows the hidden classes.
        s.SetAutoDimensions(false);

        TestPlaced* a = Placed("a", Vec3(1, 2, 3));
        a->angle = 0.75f;
        a->scale = Vec3(2, 3, 4);
        a->tint = 0xFF336699u;
        TestPlaced* b = Placed("b", Vec3(-5, 0, 8.25f));
        b->model = "data\\model\\chair.ism";
        TestPlaced* c = Placed("c", Vec3(100, 0, 100));
        TestPlaced* d = Placed("d", Vec3(7, 7, 7));
        Placed("e", Vec3(0, 0, 0));
        // The inner group must exist before it can be a member of the outer one. Together they
        // give the round trip a group inside a group, with a and b two levels down, and "e" stays
        // outside both.
        Group* inner = GroupOf({a, b});
        GroupOf({inner, c, d});
        placedDefaults.SetString(2, "99.5");
        placedDefaults.SetString(3, "Maple");
        // Dimension is listed here too, to agree with the dimensions switched off above; a second
        // class makes the saved list longer than one entry.
        scene->SetHiddenClasses({ClassIds::Dimension, TestObject::classId});
        PriceList prices;
        // Prices are held in hundredths of the currency unit, as the tests read "$5.00" back as
        // 500.0. Oak therefore costs $12.50 and Brick $0.99; Brick has an empty description, which
        // must survive as an empty field between two tabs.
        prices.SetItem("Plants", "Oak", "Red oak", 1250.0);
        prices.SetItem("Paving", "Brick", "", 99.0);
        scene->SetPriceList(prices);
    }

    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    // Stands in for the user at each message box: the text is recorded and the next queued answer
    // is returned. With no answer queued it returns Cancel, so a question that a test did not
    // expect stops the step instead of letting it go on.
    AnsweringMessageBoxes messageBoxes{[this](const std::string& text, uint32_t type, QWidget*) {
        messages.push_back(text);
        return answers.empty() ? App::kIdCancel : Take(answers);
    }};
    ScopedInstall<MessageBoxHost> messageBoxesInstall;
    // These two lists are registered by address in SetUp, so they have to live as long as the
    // registration does.
    PropList groupDefaults;
    PropList placedDefaults;
    std::vector<std::string> messages;
    std::vector<int> answers;
};

// A file of the version with one placed object "p" and the blocks after it.
std::string FileOfVersion(const std::string& version)
{
    // The version is passed as a whole line with its line end; an empty one gives a file that
    // starts at [Settings]. In the object's record the first Index and Magic pair is its own
    // handle and the second its parent's, where -1 and 0 mean no parent. A price line holds
    // category, item, description and price, separated by tabs.
    return version + "[Settings]=0\nGridSize=12.000000\n[SceneObjects]=0\n[Class]=TestPlaced\nIndex=3\nMagic=9\n"
                     "Index=-1\nMagic=0\nName=p\n"
                     "FilterCount=0\n[ViewSettings 0]=\nEye=1.000000,2.000000,3.000000\n"
                     "At=4.000000,5.000000,6.000000\n[ViewSettings 1]=\nEye=0.000000,0.000000,0.000000\n"
                     "At=0.000000,0.000000,0.000000\nViewSetting=1\n[PriceList]=header\nPlants\tOak\t\t$5.00\n";
}

// ---- Versions

TEST_F(LandscapeFileTest, AcceptsOwnFilesImportsOtherEditionsAndRefusesEveryOtherVersion)
{
    // An import message of 0 marks a case in which no message is expected: the program's own
    // versions when the file is accepted, and a placeholder that is not looked at when it is
    // refused.
    struct Case
    {
        const char* version;
        bool accepted;
        int importMessage;
    };
    // The refused numbers sit just past the accepted ones: 203, 103 and 303 are one revision too
    // new. 2020 begins with the digits 202, so it catches a comparison by prefix, and the last two
    // cases have no version key or a wrong one.
    const Case cases[] = {
        {"FileVersion=200\n", true, 0},
        {"FileVersion=201\n", true, 0},
        {"FileVersion=202\n", true, 0},
        {"FileVersion=100\n", true, Scene::kImportMarlowickStringId},
        {"FileVersion=101\n", true, Scene::kImportMarlowickStringId},
        {"FileVersion=102\n", true, Scene::kImportMarlowickStringId},
        {"FileVersion=300\n", true, Scene::kImportOndraStringId},
        {"FileVersion=302\n", true, Scene::kImportOndraStringId},
        {"FileVersion=400\n", true, Scene::kImportPlimsyStringId},
        {"FileVersion=203\n", false, 0},
        {"FileVersion=103\n", false, 0},
        {"FileVersion=303\n", false, 0},
        {"FileVersion=0\n", false, 0},
        {"FileVersion=2020\n", false, 0},
        {"", false, 0},
        {"Version=202\n", false, 0},
    };
    // Each case begins with a document that has an object, a title and unsaved changes. A refused
    // file must leave all three alone, which could not be seen on an empty document.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        scene->NewDocument();
        Placed("before", Vec3(0, 0, 0));
        scene->SetTitle("Before");
        scene->SetModifiedFlag(true);
        // Cleared after the preparation, so the counts below cover the open alone.
        messages.clear();
        const bool opened = Open(FileOfVersion(c.version));
        EXPECT_EQ(opened, c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], Message(Scene::kInvalidFileStringId, "/landscapes/garden.qdt"));
            // The open document is as it was.
            ASSERT_EQ(ContentCount(), 1);
            EXPECT_EQ(static_cast<TestPlaced*>(ContentAt(0))->name, "before");
            EXPECT_EQ(scene->GetTitle(), "Before");
            EXPECT_TRUE(scene->IsModified());
            continue;
        }
        ASSERT_EQ(ContentCount(), 1);
        EXPECT_EQ(static_cast<TestPlaced*>(ContentAt(0))->name, "p");
        EXPECT_FLOAT_EQ(settings->gridSize, 12.0f);
        // The document takes on the program's current version even when the file was older or from
        // another edition, so the next save is written in the current format.
        EXPECT_EQ(scene->GetFileVersion(), Scene::kFileVersion);
        if (c.importMessage == 0) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(scene->GetTitle(), "/landscapes/garden.qdt");
            EXPECT_EQ(scene->GetPath(), "/landscapes/garden.qdt");
            EXPECT_FALSE(scene->IsModified());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            // The import message is filled with a name, not with the file's path as the message
            // for a refused file is.
            EXPECT_EQ(messages[0], Message(c.importMessage, "Brellow Tavik"));
            // An imported landscape has no path and counts as modified. Save therefore has to ask
            // for a name and cannot write over the file that was imported, and closing asks about
            // the changes.
            EXPECT_EQ(scene->GetTitle(), "Untitled");
            EXPECT_EQ(scene->GetPath(), "");
            EXPECT_TRUE(scene->IsModified());
            EXPECT_FALSE(scene->IsPristine());
            // With position 0, rfind tests only the start of the text, so the result is 0 exactly
            // when the saved file begins with these two lines.
            EXPECT_EQ(Saved().rfind("FileVersion=202\n[Settings]=", 0), 0u);
        }
    }
}

// The hundreds are the family and must match; the rest is the revision and must not be above the
// second number's. 100 against 102 passes, 103 is too new, 202 belongs to another family, and 92
// fails although it is smaller, because its family is 0.
TEST_F(LandscapeFileTest, VersionRuleComparesFamilyAndRevision)
{
    EXPECT_TRUE(Scene::IsVersionCompatible(100, 102));
    EXPECT_TRUE(Scene::IsVersionCompatible(102, 102));
    EXPECT_FALSE(Scene::IsVersionCompatible(103, 102));
    EXPECT_FALSE(Scene::IsVersionCompatible(202, 102));
    EXPECT_FALSE(Scene::IsVersionCompatible(92, 102));
}

TEST_F(LandscapeFileTest, ImportOfTheWaterGardenProductReadsTheBundledAliasFileQuietly)
{
    ScratchFolder folder;
    // The alias file is taken from the source tree, so the test reads the one that belongs to the
    // program and not a copy that could differ from it.
    const std::filesystem::path source =
        std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "default" / "ImportMNQ.txt";
    ASSERT_TRUE(std::filesystem::exists(source)) << source;
    folder.MakeFolder("data/default");
    std::filesystem::copy_file(source, folder.root / "data" / "default" / "ImportMNQ.txt");
    // Created after the alias file is in place, and the log capture before the open, so the lines
    // counted below include those logged while the alias file is read.
    DataFileSystem files;
    LogCapture log;
    EXPECT_TRUE(Open(FileOfVersion("FileVersion=101\n")));
    EXPECT_EQ(log.CountLinesWith("Error"), 0) << log.Text();
    EXPECT_EQ(log.CountLinesWith("ImportMNQ"), 0) << log.Text();
}

TEST_F(LandscapeFileTest, VersionTwoHundredOneShowsEveryClassAndKeepsTheProgramsDefaults)
{
    placedDefaults.SetString(2, "1.0");
    // The file hides class 5 with its filter line, yet the list of hidden classes is expected to
    // be empty after the open. In version 202 the same kind of line is taken over, so the
    // difference comes from the version alone.
    std::string text = "FileVersion=201\n[Settings]=0\n[SceneObjects]=0\nFilterCount=1\n0=5\n"
                       "[DefaultProps]=2\nVersion=272\n";
    EXPECT_TRUE(Open(text));
    EXPECT_TRUE(scene->GetObjects().GetHiddenClasses().empty());
    // Clearing brought the start-up values back; version 201 carries none.
    EXPECT_EQ(placedDefaults.GetCount(), 3);
}

TEST_F(LandscapeFileTest, CrLfCopyGivesTheSameSceneAsItsLfTwin)
{
    BuildRichLandscape();
    const std::string lf = Saved();
    std::string crlf;
    for (char ch : lf) {
        // Puts a carriage return in front of each line feed, so the two texts differ in nothing
        // but their line ends.
        if (ch == '\n')
            crlf += '\r';
        crlf += ch;
    }
    // Both texts go through an open before they are compared. Whatever an open itself changes,
    // such as the order of equal objects, then happens on both sides.
    ASSERT_TRUE(Open(lf));
    const std::vector<Described> fromLf = Describe();
    const std::string savedLf = Saved();
    ASSERT_TRUE(Open(crlf));
    EXPECT_EQ(Describe(), fromLf);
    // The object block is left out of the text comparison, because its order changes with each
    // open; the sorted descriptions above cover the objects.
    EXPECT_EQ(Block(Saved(), "[Settings]", "[SceneObjects]"), Block(savedLf, "[Settings]", "[SceneObjects]"));
    EXPECT_EQ(Block(Saved(), "[DefaultProps]", ""), Block(savedLf, "[DefaultProps]", ""));
}

// ---- Round trip

TEST_F(LandscapeFileTest, SaveOpenSaveKeepsEveryBlockAndEveryObject)
{
    BuildRichLandscape();
    // Taken from the live scene before anything is saved, so a value that is lost in the first
    // save shows up as well as one that is lost while reading.
    const std::vector<Described> before = Describe();
    const std::string first = Saved();
    ASSERT_EQ(first.rfind("FileVersion=202\n[Settings]=0\n", 0), 0u);

    ASSERT_TRUE(Open(first));
    EXPECT_EQ(Describe(), before);
    EXPECT_EQ(placedDefaults.GetCount(), 3);
    const std::string second = Saved();
    // The blocks are compared one by one as text, all except the object block, which is compared
    // through the descriptions. A failure then names the block that changed.
    EXPECT_EQ(Block(second, "[Settings]", "[SceneObjects]"), Block(first, "[Settings]", "[SceneObjects]"));
    EXPECT_EQ(Block(second, "FilterCount", "[DefaultProps]"), Block(first, "FilterCount", "[DefaultProps]"));
    EXPECT_EQ(Block(second, "[DefaultProps]", "[ViewSettings 0]"), Block(first, "[DefaultProps]", "[ViewSettings 0]"));
    EXPECT_EQ(Block(second, "[ViewSettings 0]", "[PriceList]"), Block(first, "[ViewSettings 0]", "[PriceList]"));
    EXPECT_EQ(Block(second, "[PriceList]", ""), Block(first, "[PriceList]", ""));
    // Two blocks that were both missing or both empty would compare equal, so the first save is
    // also checked for a default value and a price line that were put in by hand.
    EXPECT_NE(first.find("Maple"), std::string::npos);
    EXPECT_NE(first.find("Plants\tOak\tRed oak\t"), std::string::npos);

    // Every open puts each object in front of its equals: the order of equal priorities reverses, nothing else.
    ASSERT_TRUE(Open(second));
    EXPECT_EQ(Describe(), before);
    // A second trip finds changes that build up from one save to the next and still look harmless
    // after the first.
    const std::string third = Saved();
    EXPECT_EQ(Block(third, "[Settings]", "[SceneObjects]"), Block(first, "[Settings]", "[SceneObjects]"));
    EXPECT_EQ(Block(third, "FilterCount", ""), Block(first, "FilterCount", ""));
}

TEST_F(LandscapeFileTest, ObjectBlockLinesFollowTheFileFormat)
{
    TestPlaced* a = Placed("a", Vec3(1, 2, 3));
    const std::string text = Saved();
    char expected[512];
    // The object's own handle comes first, then the parent's, which is -1 and 0 here, then the
    // name and the class's own keys. The handle is filled in from the live object because its
    // numbers depend on what was created before. The tint is written as an unsigned decimal: all
    // 32 bits set give 4294967295.
    std::snprintf(expected, sizeof expected,
                  "[Class]=TestPlaced\nIndex=%d\nMagic=%u\nIndex=-1\nMagic=0\nName=a\n"
                  "Model=data\\model\\bench.ism\nPosition=1.000000,2.000000,3.000000\nAngle=0.000000\n"
                  "Scale=1.000000,1.000000,1.000000\nTint=4294967295\n",
                  a->handle.Index, a->handle.Magic);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // The block starts with its key; the sky's record holds only its handles; the hidden classes end the block.
    EXPECT_NE(text.find("[SceneObjects]=0\n[Class]="), std::string::npos) << text;
    EXPECT_NE(text.find("[Class]=Skybox\nIndex="), std::string::npos) << text;
    EXPECT_NE(text.find("Index=-1\nMagic=0\nFilterCount=0\n[DefaultProps]=2\nVersion=272\n"), std::string::npos)
        << text;
}

// ---- Damaged files

TEST_F(LandscapeFileTest, ExtraLineAfterGridSizeKeepsLaterSettingsAtTheirDefaultsAndReadsTheRest)
{
    // The two keys before the unknown line take effect: the grid snap is off and the grid size is
    // 30. The two after it do not, so the angle snap keeps its default of a quarter turn, 1.570796
    // instead of 0.1, and the volume stays 100 instead of 7. The blocks that follow are still
    // found by their headers.
    const std::string text = "FileVersion=202\n[Settings]=0\nGridSnap=0\nGridSize=30.000000\nSurprise=1\n"
                             "AngleSnapSize=0.100000\nSoundVolume=7\n"
                             "[SceneObjects]=0\n[Class]=TestPlaced\nIndex=3\nMagic=9\nIndex=-1\nMagic=0\nName=p\n"
                             "FilterCount=0\n[ViewSettings 0]=\nEye=1.000000,2.000000,3.000000\n"
                             "At=4.000000,5.000000,6.000000\n[ViewSettings 1]=\nEye=0.000000,0.000000,0.000000\n"
                             "At=0.000000,0.000000,0.000000\nViewSetting=1\n[PriceList]=header\nPlants\tOak\t\t$5.00\n";
    ASSERT_TRUE(Open(text));
    EXPECT_FLOAT_EQ(settings->gridSize, 30.0f);
    EXPECT_FALSE(settings->gridSnap);
    EXPECT_FLOAT_EQ(settings->angleSnapSize, 1.570796f);
    EXPECT_EQ(settings->soundVolume, 100);
    EXPECT_EQ(ContentCount(), 1);
    EXPECT_NE(Saved().find("Eye=1.000000,2.000000,3.000000"), std::string::npos);
    ASSERT_NE(scene->GetPriceList().FindItem("Plants", "Oak"), nullptr);
    EXPECT_DOUBLE_EQ(scene->GetPriceList().FindItem("Plants", "Oak")->unitPrice, 500.0);
}

TEST_F(LandscapeFileTest, FileCutInsideAnObjectOpensWithTheObjectsReadSoFar)
{
    Placed("a", Vec3(1, 1, 1));
    Placed("b", Vec3(2, 2, 2));
    Placed("c", Vec3(3, 3, 3));
    const std::string full = Saved();
    // The last record of the block, cut inside its keys.
    const size_t cut = full.find("Position=", full.rfind("[Class]="));
    ASSERT_TRUE(Open(full.substr(0, cut)));
    // A set, because the order of the objects after an open is not the order in which they were
    // placed.
    std::set<std::string> names;
    for (int i = 0; i < ContentCount(); ++i)
        names.insert(static_cast<TestPlaced*>(ContentAt(i))->name);
    EXPECT_EQ(names, (std::set<std::string>{"a", "b", "c"}));
}

TEST_F(LandscapeFileTest, AnOpenHoldsTheFileOnce)
{
    ScratchFolder folder;
    // One object, then 32 MB of lines that no reader reads.
    std::string text = "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n"
                       "[Class]=TestPlaced\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nName=p\n";
    // Five characters of key, 94 of filler and a line end make exactly 100 bytes per line, short
    // lines of the kind a real file has.
    const std::string note = "Note=" + std::string(94, 'n') + "\n";
    while (text.size() < (32u << 20))
        text += note;
    folder.Write("large.qdt", text);
    // The peak is reset after the text has been built, so the memory the test itself holds is
    // already part of the starting figure and earlier peaks do not count.
    ASSERT_TRUE(ResetPeakResident()) << "the peak resident size cannot be reset here";
    const long before = ResidentKb("VmRSS");
    ASSERT_TRUE(scene->Open(folder.Path("large.qdt")));
    const long grown = ResidentKb("VmHWM") - before;
    EXPECT_EQ(ContentCount(), 1);
    const long fileKb = static_cast<long>(text.size() / 1024);
    std::printf("[ figure   ] opening a %ld kB file grew the peak resident memory by %ld kB\n", fileKb, grown);
    // The file is 32768 kB, so the limit is 49152 kB of growth. One copy of the file with some
    // working space fits under it; two copies at the same time, 65536 kB, would not.
    EXPECT_LT(grown, fileKb * 3 / 2);
}

TEST_F(LandscapeFileTest, CountsFromTheFileAreBounded)
{
    struct Case
    {
        const char* filterCount;
        const char* groupCount;
        size_t hidden;
    };
    // A negative count gives nothing. A count far beyond the lines present gives only what is
    // there, the two hidden classes 7 and 8. 4294967295 does not fit a signed 32-bit number and
    // hides nothing, while the oversized member count beside it still yields the group's one
    // member.
    const Case cases[] = {
        {"-5", "-7", 0},
        {"2147483647", "2147483647", 2},
        {"4294967295", "99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filterCount);
        const std::string text = std::string("FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n") +
                                 "[Class]=TestPlaced\nIndex=1\nMagic=1\nIndex=5\nMagic=5\nName=m\n" +
                                 "[Class]=Group\nIndex=5\nMagic=5\nIndex=-1\nMagic=0\nCount=" + c.groupCount +
                                 "\nIndex=1\nMagic=1\nFilterCount=" + c.filterCount + "\n0=7\n1=8\n";
        ASSERT_TRUE(Open(text));
        EXPECT_EQ(scene->GetObjects().GetHiddenClasses().size(), c.hidden);
        // A group read without members deletes itself in its first update; one with members keeps the one there.
        Group* group = nullptr;
        for (int i = 0; i < ContentCount(); ++i)
            if (Group* g = Group::Cast(ContentAt(i)))
                group = g;
        // The group is expected to be gone only in the first case, where its count is -7 and it
        // reads no members. The second case passes through the hidden count, the third through its
        // different member count.
        ASSERT_EQ(group != nullptr, c.hidden != 0 || std::string(c.groupCount) != "-7");
        if (group)
            EXPECT_EQ(group->GetMembers().size(), 1u);
    }
}

TEST_F(LandscapeFileTest, FileWithoutPriceListKeepsTheDefaultList)
{
    PriceList prices;
    // The item is put into the old document's list, so finding it after the open would mean that
    // the old list had been kept.
    prices.SetItem("Plants", "Oak", "", 100.0);
    scene->SetPriceList(prices);
    ASSERT_TRUE(Open("FileVersion=202\n[Settings]=0\n[SceneObjects]=0\nFilterCount=0\n"));
    // Clearing the document loaded the default list (none in the test's folders).
    EXPECT_EQ(scene->GetPriceList().FindItem("Plants", "Oak"), nullptr);
}

TEST_F(LandscapeFileTest, RecordOfAClassNotBuiltIsLoggedOnceAndKept)
{
    LogCapture log;
    const std::string text = "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n"
                             "[Class]=TestPlaced\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nName=first\n"
                             "[Class]=Plant\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nPlantName=Oak\nHeight=3\n"
                             "[Class]=Tree\nIndex=3\nMagic=3\nIndex=-1\nMagic=0\n"
                             "[Class]=Scene\nIndex=4\nMagic=4\n[Class]=NoSuchThing\nIndex=5\nMagic=5\n"
                             "[Class]=Object\nIndex=6\nMagic=6\n"
                             "[Class]=TestPlaced\nIndex=7\nMagic=7\nIndex=-1\nMagic=0\nName=last\n"
                             "FilterCount=1\n0=3\n";
    // Remembered because the file has a record of class Scene: reading it must not create a second
    // scene that takes the place of the running one.
    Scene* before = Scene::Get();
    ASSERT_TRUE(Open(text));
    EXPECT_EQ(Scene::Get(), before);
    EXPECT_EQ(ContentCount(), 2);
    // Seven records carry a class line, and only the two TestPlaced ones become objects. Plant,
    // Tree, Scene, NoSuchThing and Object are kept as text, and the user sees a single message
    // with the count, not one for each record.
    EXPECT_EQ(scene->GetObjects().CountKeptRecords(), 5u);
    EXPECT_EQ(messages, (std::vector<std::string>{Message(Scene::kKeptRecordsStringId, "5")}));
    // Once per class name; the "Tree" record is read as a "Plant".
    EXPECT_EQ(log.CountLines("Control class Plant not found"), 1);
    EXPECT_EQ(log.CountLines("Control class Scene not found"), 1);
    EXPECT_EQ(log.CountLines("Control class NoSuchThing not found"), 1);
    EXPECT_EQ(log.CountLines("Control class Object not found"), 1);
    // The four class names logged above account for four of the five kept records; the fifth is
    // the Tree record, whose class has been logged already as Plant.
    EXPECT_EQ(log.CountLines("Control class not found for 1 further records"), 1);
    // The hidden class is read from the lines after the kept records, which shows that they did
    // not swallow the rest of the block.
    EXPECT_EQ(scene->GetObjects().GetHiddenClasses(), (std::vector<int32_t>{3}));
    const std::string saved = Saved();
    // The kept records are written back word for word and in their order, with their handles, and
    // with "Tree" still in place although it was looked up as Plant. A landscape can thus pass
    // through this program without losing objects it cannot build.
    EXPECT_NE(saved.find("[Class]=Plant\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nPlantName=Oak\nHeight=3\n"
                         "[Class]=Tree\nIndex=3\nMagic=3\nIndex=-1\nMagic=0\n"
                         "[Class]=Scene\nIndex=4\nMagic=4\n[Class]=NoSuchThing\nIndex=5\nMagic=5\n"
                         "[Class]=Object\nIndex=6\nMagic=6\n"),
              std::string::npos)
        << saved;
}

TEST_F(LandscapeFileTest, GroupCyclesInAFileAreBrokenOnLoad)
{
    LogCapture log;
    // g1 lists itself; g2 and g3 list each other; each also lists a real member.
    const std::string text = "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n"
                             "[Class]=TestPlaced\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nName=m\n"
                             "[Class]=Group\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nCount=2\nIndex=2\nMagic=2\n"
                             "Index=1\nMagic=1\n"
                             "[Class]=Group\nIndex=3\nMagic=3\nIndex=4\nMagic=4\nCount=2\nIndex=4\nMagic=4\n"
                             "Index=1\nMagic=1\n"
                             "[Class]=Group\nIndex=4\nMagic=4\nIndex=3\nMagic=3\nCount=1\nIndex=3\nMagic=3\n"
                             "FilterCount=0\n";
    // In handle numbers, m is 1, g1 is 2, g2 is 3 and g3 is 4. Group 2 lists 2 and 1, group 3
    // lists 4 and 1, and group 4 lists 3, while groups 3 and 4 also name each other as parent. The
    // first group keeps m, the second keeps g3, and the third loses its only entry.
    ASSERT_TRUE(Open(text));
    // m stays in g1, the first group to list it; g3, left empty, goes with the first update.
    ASSERT_EQ(ContentCount(), 3);
    // Counts the two shapes the file contains: a group that lists itself, and a member group that
    // lists its holder in turn.
    int cyclesLeft = 0;
    for (int i = 0; i < ContentCount(); ++i) {
        Object* object = ContentAt(i);
        if (Group* group = Group::Cast(object)) {
            for (const ObjectHandle& member : group->GetMembers())
                if (Group* inner = Group::Cast(member.Resolve()))
                    for (const ObjectHandle& back : inner->GetMembers())
                        cyclesLeft += back == group->handle ? 1 : 0;
            cyclesLeft += std::count(group->GetMembers().begin(), group->GetMembers().end(), group->handle);
            // The walks over members end.
            (void)group->GetBounds();
            ScreenRect rect;
            (void)group->GetScreenRect(rect);
        }
        object->SetSelected(true);
        object->SetSelected(false);
    }
    EXPECT_EQ(cyclesLeft, 0);
    // g1 itself and g3's g2; g2's second claim of m.
    EXPECT_EQ(log.CountLines("Groups dropped 2 members that would contain the group itself"), 1);
    EXPECT_EQ(log.CountLines("Groups dropped 1 member handles listed already"), 1);
    scene->Update();
}

// ---- The price list's unit system

// The "[PriceList]" header names the unit system the landscape's prices are per, and the price lines keep their form;
// a file written before it did ("header") has its prices in the system of the moment it is opened, as it always had.
TEST_F(LandscapeFileTest, ThePricesOfAFileAreInTheUnitSystemItWasSavedIn)
{
    struct Case
    {
        const char* header;
        bool metricWhenOpened;
        bool pricesMetric;
    };
    // A plain "header" follows the setting at the moment of opening, so the same file gives both
    // results. A header that names its units wins over the setting, which is why the last two
    // cases open under the opposite system.
    const Case cases[] = {
        {"header", false, false},
        {"header", true, true},
        {"Category\tItem\tDescription\tPrice (metric units)", false, true},
        {"Category\tItem\tDescription\tPrice (imperial units)", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Set before the open, since a file without a named system takes its units from the
        // setting at that moment.
        settings->SetMetric(c.metricWhenOpened);
        std::string file = FileOfVersion("FileVersion=202\n");
        file.replace(file.find("[PriceList]=header"), std::string("[PriceList]=header").size(),
                     std::string("[PriceList]=") + c.header);
        ASSERT_TRUE(Open(file));
        EXPECT_EQ(scene->GetPriceList().ArePricesMetric(), c.pricesMetric);
        // Only the unit system is noted; the amount is not converted, so $5.00 reads as 500 in all
        // four cases.
        EXPECT_EQ(scene->GetPriceList().FindItem("Plants", "Oak")->unitPrice, 500.0);
        // Saved again under the other system, it keeps both.
        settings->SetMetric(!c.metricWhenOpened);
        const std::string saved = Saved();
        // A file that came with the plain header is saved with its units named, so the system it
        // was given at its first opening stays with it from then on.
        EXPECT_NE(saved.find(std::string("[PriceList]=Category\tItem\tDescription\tPrice") +
                             (c.pricesMetric ? " (metric units)\n" : " (imperial units)\n") + "Plants\tOak\t\t$5.00\n"),
                  std::string::npos)
            << saved;
    }
}

// ---- Saving

TEST_F(LandscapeFileTest, SaveAsWritesTheFileAndSetsTitleRecentFilesAndFlags)
{
    ScratchFolder folder;
    Placed("a", Vec3(1, 2, 3));
    const std::string path = folder.Path("mine.qdt");
    // A text that no path can be, so a prompt that offered an empty path can be told apart from a
    // prompt that did not come at all.
    std::string proposed = "(not asked)";
    shell.savePath = path;
    shell.onPromptSave = [&](const std::string& offered) { proposed = offered; };
    // The new document has no path, so Save has to ask as Save As does, and it offers an empty
    // name.
    ASSERT_TRUE(scene->Save());
    EXPECT_EQ(proposed, "");
    // The file on disk holds exactly the bytes a save to memory gives, so the tests that use only
    // memory speak for real files too.
    EXPECT_EQ(folder.Read("mine.qdt"), Saved());
    EXPECT_EQ(scene->GetTitle(), path);
    EXPECT_EQ(scene->GetPath(), path);
    EXPECT_FALSE(scene->IsModified());
    EXPECT_FALSE(scene->IsPristine());
    EXPECT_EQ(RecentFileList(store).GetEntries(), (std::vector<std::string>{path}));

    // Save now writes to the path without asking.
    shell.savePath.clear();
    proposed = "(not asked)";
    Placed("b", Vec3(0, 0, 0));
    scene->SetModifiedFlag(true);
    ASSERT_TRUE(scene->Save());
    EXPECT_EQ(proposed, "(not asked)");
    EXPECT_NE(folder.Read("mine.qdt").find("Name=b"), std::string::npos);
    EXPECT_FALSE(scene->IsModified());
    // Save As proposes the current path.
    shell.savePath = folder.Path("other.qdt");
    ASSERT_TRUE(scene->SaveAs());
    EXPECT_EQ(proposed, path);
    // The new path goes to the front and the earlier file stays in the list behind it.
    EXPECT_EQ(RecentFileList(store).GetEntries(), (std::vector<std::string>{folder.Path("other.qdt"), path}));
}

TEST_F(LandscapeFileTest, FailedWritesShowTheErrorAndKeepTheOldFile)
{
    ScratchFolder folder;
    folder.Write("kept.qdt", "old bytes\n");
    Placed("a", Vec3(1, 2, 3));
    const std::string path = folder.Path("kept.qdt");

    // The fault functions must convert to plain function pointers and so cannot capture anything;
    // a static counter is visible to them without a capture. It is set back to 0 before each
    // fault.
    static int writes = 0;
    static const SafeSave::Calls failingWrite = {OpenFile,
                                                 [](int, const void*, size_t) -> ssize_t {
                                                     errno = EIO;
                                                     return -1;
                                                 },
                                                 ::fsync, ::close, ::rename};
    // The first call writes at most five bytes and reports that number, and the next one fails
    // with a full disk. This covers a write that is only partly done, where a caller that took the
    // first result for success would leave five bytes behind as the landscape.
    static const SafeSave::Calls shortWrite = {OpenFile,
                                               [](int fd, const void* data, size_t size) -> ssize_t {
                                                   // The disk fills up after a few bytes.
                                                   if (++writes > 1) {
                                                       errno = ENOSPC;
                                                       return -1;
                                                   }
                                                   return ::write(fd, data, std::min<size_t>(size, 5));
                                               },
                                               ::fsync, ::close, ::rename};
    // Here all the bytes are written and only the last step, moving the finished file over the old
    // one, fails.
    static const SafeSave::Calls failingRename = {OpenFile, ::write, ::fsync, ::close, [](const char*, const char*) {
                                                      errno = EXDEV;
                                                      return -1;
                                                  }};
    const SafeSave::Calls* faults[] = {&failingWrite, &shortWrite, &failingRename};
    for (const SafeSave::Calls* fault : faults) {
        writes = 0;
        messages.clear();
        scene->SetModifiedFlag(true);
        const SafeSave::Calls* previous = SafeSave::SetCallsForTests(fault);
        shell.savePath = path;
        const bool saved = scene->SaveAs();
        // The previous calls are put back before any check, because a failed ASSERT leaves the
        // test at once and would hand the broken calls to the tests after it.
        SafeSave::SetCallsForTests(previous);
        EXPECT_FALSE(saved);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], Message(Scene::kErrorWritingStringId, path.c_str()));
        // The new bytes go to a file of their own and replace the old one only by the rename, so a
        // failure at any of the three steps leaves the old content whole.
        EXPECT_EQ(folder.Read("kept.qdt"), "old bytes\n");
        EXPECT_TRUE(scene->IsModified());
        EXPECT_EQ(scene->GetTitle(), "Untitled");
        // Only kept.qdt may remain in the folder, so a count of 1 shows that the unfinished file
        // was removed after the failure.
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.root))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1) << "a temporary file was left behind";
    }

    // A folder that cannot be written.
    messages.clear();
    folder.MakeFolder("locked");
    std::filesystem::permissions(folder.root / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string locked = folder.Path("locked/new.qdt");
    // The superuser can write to the folder whatever its permissions say, so the check runs only
    // where the system really refuses it.
    if (::access(folder.Path("locked").c_str(), W_OK) != 0) {
        EXPECT_FALSE(scene->WriteFile(locked));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], Message(Scene::kErrorWritingStringId, locked.c_str()));
        EXPECT_FALSE(std::filesystem::exists(locked));
    }
    std::filesystem::permissions(folder.root / "locked", std::filesystem::perms::owner_all);
}

// A save that may not replace the file, or may not write on its file system, tells the user that the file is
// read-only (as the price list's save does), not that the disk may be full; the old file stays as it was.
TEST_F(LandscapeFileTest, ASaveRefusedAsReadOnlySaysSo)
{
    ScratchFolder folder;
    folder.Write("readonly.qdt", "old bytes\n");
    ::chmod(folder.Path("readonly.qdt").c_str(), 0444);
    folder.Write("kept.qdt", "old bytes\n");
    Placed("a", Vec3(1, 2, 3));
    // A file system mounted read-only; a folder the user may not write (the superuser writes every folder).
    static const SafeSave::Calls readOnlySystem = {[](const char*, int, mode_t) {
                                                       errno = EROFS;
                                                       return -1;
                                                   },
                                                   ::write, ::fsync, ::close, ::rename};
    static const SafeSave::Calls lockedFolder = {[](const char*, int, mode_t) {
                                                     errno = EACCES;
                                                     return -1;
                                                 },
                                                 ::write, ::fsync, ::close, ::rename};
    const struct
    {
        const char* what;
        const char* file;
        const SafeSave::Calls* calls;
    } cases[] = {
        {"a read-only file", "readonly.qdt", nullptr},
        {"a read-only file system", "kept.qdt", &readOnlySystem},
        {"a file in a folder the user may not write", "kept.qdt", &lockedFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        scene->SetModifiedFlag(true);
        const std::string path = folder.Path(c.file);
        // The calls are replaced only for the cases that bring a table, and put back under the
        // same condition, since otherwise there is no previous table to return to.
        const SafeSave::Calls* previous = c.calls ? SafeSave::SetCallsForTests(c.calls) : nullptr;
        shell.savePath = path;
        const bool saved = scene->SaveAs();
        if (c.calls)
            SafeSave::SetCallsForTests(previous);
        EXPECT_FALSE(saved);
        EXPECT_EQ(messages, std::vector<std::string>{Message(Scene::kReadOnlyStringId, path.c_str())});
        // Spells the sentence out once, so a wrong text in the string resource is noticed, which
        // the comparison by id above cannot do.
        EXPECT_EQ(messages[0], "Error writing " + path + ". The file is read-only.");
        EXPECT_EQ(folder.Read(c.file), "old bytes\n");
        EXPECT_TRUE(scene->IsModified());
    }
    ::chmod(folder.Path("readonly.qdt").c_str(), 0644);
}

// The result tells the caller whether it may go on: true when there is nothing to save, when the
// user declines to save or when the save succeeded, and false when the user cancels or the save
// does not take place.
TEST_F(LandscapeFileTest, SaveQuestionActsOnYesNoAndCancel)
{
    ScratchFolder folder;
    Placed("a", Vec3(1, 2, 3));
    // Not modified: nothing is asked.
    scene->SetModifiedFlag(false);
    EXPECT_TRUE(scene->QuerySaveChanges());
    EXPECT_TRUE(messages.empty());

    scene->SetModifiedFlag(true);
    answers = {App::kIdCancel};
    EXPECT_FALSE(scene->QuerySaveChanges());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Message(Scene::kSaveChangesStringId, nullptr));
    EXPECT_TRUE(scene->IsModified());

    answers = {App::kIdNo};
    EXPECT_TRUE(scene->QuerySaveChanges());
    // Declining to save lets the step go on but leaves the flag set, as the changes are still
    // unsaved; it is up to the step that follows to replace the document.
    EXPECT_TRUE(scene->IsModified());

    // Yes with Save As cancelled cancels the step.
    answers = {App::kIdYes};
    shell.savePath.clear();
    EXPECT_FALSE(scene->QuerySaveChanges());
    EXPECT_TRUE(scene->IsModified());

    answers = {App::kIdYes};
    shell.savePath = folder.Path("yes.qdt");
    EXPECT_TRUE(scene->QuerySaveChanges());
    EXPECT_FALSE(scene->IsModified());
    EXPECT_TRUE(std::filesystem::exists(folder.Path("yes.qdt")));
}

TEST_F(LandscapeFileTest, OpenDocumentFileAsksOpensAndDropsRecentFilesThatDoNotOpen)
{
    ScratchFolder folder;
    Placed("a", Vec3(1, 2, 3));
    const std::string good = folder.Path("good.qdt");
    const std::string gone = folder.Path("gone.qdt");
    ASSERT_TRUE(scene->WriteFile(good));
    // Entered first, so the file that does not exist stands behind the good one, and its removal
    // can be told from a mere cut of the list.
    RecentFileList(store).Add(gone);
    RecentFileList(store).Add(good);
    // A new document is unmodified, so the open below asks nothing and the one message counted is
    // the error.
    scene->NewDocument();

    messages.clear();
    EXPECT_FALSE(scene->OpenDocumentFile(gone));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Message(Scene::kErrorOpeningStringId, gone.c_str()));
    EXPECT_EQ(RecentFileList(store).GetEntries(), (std::vector<std::string>{good}));

    // A modified document asks first; Cancel opens nothing.
    scene->SetModifiedFlag(true);
    messages.clear();
    answers = {App::kIdCancel};
    // The result is false and the document stays empty, although the file exists and could be
    // opened.
    EXPECT_FALSE(scene->OpenDocumentFile(good));
    EXPECT_EQ(ContentCount(), 0);
    answers = {App::kIdNo};
    EXPECT_TRUE(scene->OpenDocumentFile(good));
    EXPECT_EQ(ContentCount(), 1);
    EXPECT_EQ(scene->GetTitle(), good);

    // Not during the walkthrough.
    scene->SetLiveviewRunning(true);
    // The document is unmodified and the file has just been opened with success, so the running
    // walkthrough is the only reason for the refusal.
    EXPECT_FALSE(scene->OpenDocumentFile(good));
    scene->SetLiveviewRunning(false);
}

TEST_F(LandscapeFileTest, AutoSaveWritesACopyOnTimeWhileModifiedAndNeverDuringTheWalkthrough)
{
    ScratchFolder folder;
    // The landscapes' folder lives under the desktop's documents folder.
    const std::string home = folder.Path();
    // An object with a destructor, so the folder query is reset even when an ASSERT ends the test
    // early; otherwise later tests would be sent to a scratch folder that belongs to this one.
    struct FolderQuery
    {
        explicit FolderQuery(std::string home)
        {
            SetUserFolderQuery([home](UserFolder) { return home + "/Documents"; });
        }
        ~FolderQuery() { SetUserFolderQuery(nullptr); }
    } query(home);
    const std::string autoSave = Scene::GetAutoSavePath();
    // Checked before anything is saved, so the test stops here if the auto-save would go to the
    // user's real documents folder.
    ASSERT_EQ(autoSave.rfind(home, 0), 0u) << autoSave;
    const std::string mine = folder.Path("mine.qdt");
    Placed("a", Vec3(1, 2, 3));
    ASSERT_TRUE(scene->WriteFile(mine));
    const std::string mineBytes = folder.Read("mine.qdt");
    // A title that differs from the path, so an auto-save that set the title as an ordinary save
    // does would be noticed.
    scene->SetTitle("mine");

    settings->SetAutoSaveEnabled(true);
    // The frequency is in minutes, the clock in seconds, so a copy is due after 120 seconds. At
    // 100 it is too early. At 130 it would be due, but the walkthrough is running and the count
    // starts again from there. At 200 only 70 seconds have passed, and at 251 it is 121, so the
    // copy is written.
    settings->SetAutoSaveFreq(2.0f);
    scene->CheckAutoSave(0.0f);
    scene->SetModifiedFlag(true);
    scene->CheckAutoSave(100.0f);
    EXPECT_FALSE(std::filesystem::exists(autoSave));
    scene->SetLiveviewRunning(true);
    scene->CheckAutoSave(130.0f);
    EXPECT_FALSE(std::filesystem::exists(autoSave));
    scene->SetLiveviewRunning(false);
    scene->CheckAutoSave(200.0f);
    EXPECT_FALSE(std::filesystem::exists(autoSave)) << "the walkthrough's time counts as not elapsed";
    scene->CheckAutoSave(251.0f);
    ASSERT_TRUE(std::filesystem::exists(autoSave));
    std::ifstream in(autoSave, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, Saved());
    // The auto-save goes to its own file. The user's file keeps its bytes and the document stays
    // modified, so the question about saving still comes.
    EXPECT_EQ(folder.Read("mine.qdt"), mineBytes);
    EXPECT_EQ(scene->GetTitle(), "mine");
    EXPECT_TRUE(scene->IsModified());

    // Not modified, or switched off: nothing more is written.
    std::filesystem::remove(autoSave);
    scene->SetModifiedFlag(false);
    // The time is far past the next due moment, so the cleared flag is what holds the copy back;
    // below, with the flag set again, it is the switched-off setting.
    scene->CheckAutoSave(1000.0f);
    EXPECT_FALSE(std::filesystem::exists(autoSave));
    scene->SetModifiedFlag(true);
    settings->SetAutoSaveEnabled(false);
    scene->CheckAutoSave(2000.0f);
    EXPECT_FALSE(std::filesystem::exists(autoSave));
}

TEST_F(LandscapeFileTest, RecentFilesKeepFourNewestFirst)
{
    RecentFileList recent(store);
    // The fifth path pushes out the oldest, "/a.qdt", leaving e, d, c, b. Adding "/c.qdt" again
    // moves it to the front instead of listing it twice, so nothing is pushed out and the order
    // becomes c, e, d, b.
    for (const char* path : {"/a.qdt", "/b.qdt", "/c.qdt", "/d.qdt", "/e.qdt", "/c.qdt"})
        recent.Add(path);
    EXPECT_EQ(recent.GetEntries(), (std::vector<std::string>{"/c.qdt", "/e.qdt", "/d.qdt", "/b.qdt"}));
    recent.Remove("/d.qdt");
    EXPECT_EQ(recent.GetEntries(), (std::vector<std::string>{"/c.qdt", "/e.qdt", "/b.qdt"}));
    EXPECT_EQ(store.GetString(RecentFileList::kSection, "File1", ""), "/c.qdt");
    // With three entries left the fourth key must be gone from the store as well, or a removed
    // path would come back when the list is next read.
    EXPECT_EQ(store.GetString(RecentFileList::kSection, "File4", "none"), "none");
}

} // namespace
