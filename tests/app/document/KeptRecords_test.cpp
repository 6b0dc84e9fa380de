// Records of classes this build cannot make: kept as the text they were read as, in their place among the records,
// written back by every save and carried by the clipboard; the user hears of them once per open. A record never
// turns into an object, and what is read around it is read as before.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/Group.h"
#include "app/document/objects/KeptRecord.h"
#include "core/DataTestSupport.h"
#include "core/base/ClassTable.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/PeakMemory.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/app/document/PlacedLandscapeFixture.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/app/document/TestPlaced.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The blocks of a landscape around an object block's records.
std::string Landscape(const std::string& records, const std::string& filter = "FilterCount=1\n0=3\n")
{
    return "FileVersion=202\n[Settings]=0\nGridSize=12.000000\n[SceneObjects]=0\n" + records + filter +
           "[ViewSettings 0]=\nEye=1.000000,2.000000,3.000000\nAt=4.000000,5.000000,6.000000\n"
           "[PriceList]=header\nPlants\tOak\t\t$5.00\n";
}

// An object's record under the handle {handle, handle}, inside the group of handle {parent, 700000 + parent}.
std::string PlacedRecord(const std::string& name, int handle, int parent = -1)
{
    return "[Class]=TestPlaced\nIndex=" + std::to_string(handle) + "\nMagic=" + std::to_string(handle) +
           "\nIndex=" + std::to_string(parent) + "\nMagic=" + std::to_string(parent < 0 ? 0 : 700000 + parent) +
           "\nName=" + name + "\n";
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Every handle of the text ("Index" followed by "Magic") renumbered by its first appearance, so that two saves
// compare without the handles every open gives anew; the null handle stays.
std::string Canonical(const std::string& text)
{
    std::map<std::string, int> numbers;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, next - at);
        if (line.rfind("Index=", 0) == 0 && text.compare(next, 6, "Magic=") == 0) {
            const size_t magicEnd = text.find('\n', next);
            const size_t after = magicEnd == std::string::npos ? text.size() : magicEnd + 1;
            const std::string pair = line + text.substr(next, after - next);
            if (pair == "Index=-1\nMagic=0\n") {
                out += pair;
            } else {
                const int number = numbers.emplace(pair, static_cast<int>(numbers.size())).first->second;
                out += "Index=#" + std::to_string(number) + "\nMagic=#\n";
            }
            at = after;
            continue;
        }
        out += line;
        at = next;
    }
    return out;
}

// The record of the text that starts before position: from its "[Class]" line on.
std::string RecordBefore(const std::string& text, size_t position)
{
    const size_t start = text.rfind("[Class]=", position == 0 ? 0 : position - 1);
    return start == std::string::npos ? std::string() : text.substr(start, position - start);
}

class KeptRecordsTest : public PlacedLandscapeFixture
{
protected:
    bool Open(const std::string& text)
    {
        const Bytes bytes(text.begin(), text.end());
        return scene->OpenFromMemory(bytes.data(), bytes.size(), "/landscapes/kept.qdt");
    }
    std::string Saved()
    {
        const Bytes bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    std::string KeptMessage(int count)
    {
        return Program::FormatStringResource(Scene::kKeptRecordsStringId, std::to_string(count).c_str());
    }
    const KeptRecords& Kept() { return scene->GetObjects().GetKeptRecords(); }
    std::vector<TestPlaced*> PlacedNamed(const std::string& name)
    {
        std::vector<TestPlaced*> found;
        for (Object* object : Contents())
            if (auto* placed = dynamic_cast<TestPlaced*>(object); placed && placed->name == name)
                found.push_back(placed);
        return found;
    }
    std::vector<Group*> Groups()
    {
        std::vector<Group*> found;
        for (Object* object : Contents())
            if (Group* group = Group::Cast(object))
                found.push_back(group);
        return found;
    }
};

// A record of a class in the class table that this build does not make, one of a name in no row, one with odd
// lines (no "=", an empty key, control bytes, a line longer than a line, a "FilterCount" of its own) and an old
// name that the reader maps.
// Their handles are of another session: far beyond the serial numbers of this one.
const std::string kPlant =
    "[Class]=Plant\nIndex=20\nMagic=700020\nIndex=-1\nMagic=0\nPlantName=Red oak\nHeight=3.500000\n";
const std::string kPergola = "[Class]=Pergola\nIndex=21\nMagic=700021\nIndex=-1\nMagic=0\nPosts=4\n";
const std::string kOdd = "[Class]=Arbor\nIndex=22\nMagic=700022\nIndex=-1\nMagic=0\nno equals sign here\n"
                         "=starts with one\nEmpty=\n\tTabbed=\x01\x7f\xff\nLong=" +
                         std::string(5000, 'x') + "\nFilterCount=9\nAfter=1\n";
const std::string kTree = "[Class]=Tree\nIndex=23\nMagic=700023\nIndex=-1\nMagic=0\nSpecies=Birch\n";
// A kept member of the group of handle 30 (whose other member is the object of handle 1).
const std::string kMemberPlant = "[Class]=Plant\nIndex=20\nMagic=700020\nIndex=30\nMagic=700030\nPlantName=Oak\n";
const std::string kGroup = "[Class]=Group\nIndex=30\nMagic=700030\nIndex=-1\nMagic=0\nCount=2\nIndex=1\nMagic=1\n"
                           "Index=20\nMagic=700020\n";
const ObjectHandle kMemberHandle(20, 700020);
// Records without a handle (one names no magic): nothing can refer to them.
const std::string kBareTrellis = "[Class]=Trellis\nWidth=3\n";
const std::string kHalfHandle = "[Class]=Trellis\nIndex=24\nWidth=4\n";
const std::string kBareGazebo = "[Class]=Gazebo\n";

struct KeptCase
{
    const char* name;
    std::string file;
    // The records kept, as they are written, and what comes right before each in a save: a kept record, the
    // block's line, or kObject, the record of an object. (Every open puts an object in front of its equals, and the
    // block's last object goes after the kept records that would end the block: which object it is changes.)
    std::vector<std::pair<std::string, std::string>> kept;
    std::vector<std::string> objects;
};

const std::string kObject = "(an object)";

std::vector<KeptCase> KeptCases()
{
    const std::string middle = PlacedRecord("a", 1) + kPlant + kPergola + PlacedRecord("b", 2);
    const std::string bare =
        PlacedRecord("a", 1) + kBareTrellis + kHalfHandle + kPergola + kBareGazebo + PlacedRecord("b", 2);
    const std::vector<std::pair<std::string, std::string>> bareKept{
        {kBareTrellis, kObject}, {kHalfHandle, kBareTrellis}, {kPergola, kHalfHandle}, {kBareGazebo, kPergola}};
    return {
        {"in the middle", Landscape(middle), {{kPlant, kObject}, {kPergola, kPlant}}, {"a", "b"}},
        {"at the end", Landscape(PlacedRecord("a", 1) + kTree), {{kTree, kObject}}, {"a"}},
        {"first", Landscape(kPergola + PlacedRecord("a", 1)), {{kPergola, "[SceneObjects]=0\n"}}, {"a"}},
        {"with odd lines",
         Landscape(PlacedRecord("a", 1) + kOdd + PlacedRecord("b", 2)),
         {{kOdd, kObject}},
         {"a", "b"}},
        {"only kept records",
         Landscape(kPlant + kOdd + kTree),
         {{kPlant, "[SceneObjects]=0\n"}, {kOdd, kPlant}, {kTree, kOdd}},
         {}},
        // Written with the line ends of the file written.
        {"with CR LF", Crlf(Landscape(middle)), {{kPlant, kObject}, {kPergola, kPlant}}, {"a", "b"}},
        {"without handles", Landscape(bare), bareKept, {"a", "b"}},
        {"without handles, CR LF", Crlf(Landscape(bare)), bareKept, {"a", "b"}},
    };
}

TEST_F(KeptRecordsTest, RecordsOfClassesNotMadeHereAreKeptInTheirPlaceAndWrittenBack)
{
    for (const KeptCase& c : KeptCases()) {
        SCOPED_TRACE(c.name);
        messages.clear();
        types.clear();
        ASSERT_TRUE(Open(c.file));
        // No object for them; the others as ever, the hidden classes after them too.
        std::vector<std::string> names;
        for (Object* object : Contents())
            names.push_back(static_cast<TestPlaced*>(object)->name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.objects);
        ASSERT_EQ(scene->GetObjects().CountKeptRecords(), c.kept.size());
        EXPECT_EQ(messages, (std::vector<std::string>{KeptMessage(static_cast<int>(c.kept.size()))}));
        EXPECT_EQ(types, (std::vector<uint32_t>{App::kMbOk | App::kMbIconInformation}));
        EXPECT_FALSE(scene->IsModified());

        // Three saves with an open between each: every kept record byte for byte after its neighbour, each time.
        // Every open puts an object in front of its equals, so the objects come back to their order every
        // second open; the handles are those of each open.
        std::vector<std::string> saves{Saved()};
        for (int round = 0; round < 2; ++round) {
            messages.clear();
            ASSERT_TRUE(Open(saves.back()));
            EXPECT_EQ(messages.size(), 1u);
            saves.push_back(Saved());
        }
        for (const std::string& saved : saves) {
            for (const auto& [record, before] : c.kept) {
                const size_t at = saved.find(record);
                ASSERT_NE(at, std::string::npos) << saved;
                EXPECT_EQ(saved.find(record, at + 1), std::string::npos) << "written twice";
                if (before == kObject) {
                    const std::string previous = RecordBefore(saved, at);
                    EXPECT_TRUE(previous.rfind("[Class]=TestPlaced\n", 0) == 0 ||
                                previous.rfind("[Class]=Skybox\n", 0) == 0)
                        << saved;
                } else {
                    EXPECT_EQ(saved.compare(at - before.size(), before.size(), before), 0) << saved;
                }
            }
            EXPECT_NE(saved.find("\nFilterCount=1\n0=3\n[DefaultProps]="), std::string::npos);
            // The block ends with an object's record: a reader that skips the records it cannot read finds the
            // hidden classes after it.
            const size_t filter = saved.find("\nFilterCount=1\n0=3\n");
            const std::string last = RecordBefore(saved, filter + 1);
            EXPECT_TRUE(last.rfind("[Class]=TestPlaced\n", 0) == 0 || last.rfind("[Class]=Skybox\n", 0) == 0) << saved;
            EXPECT_EQ(saved.find('\r'), std::string::npos) << "the line ends of the file written";
        }
        EXPECT_EQ(Canonical(saves[2]), Canonical(saves[0]));
    }
}

// The hidden classes as the block's reader of a build that makes only the classes named reads them: a record of
// another class is passed over by seeking the next "[Class]" line, and when none follows, the hidden classes are read
// right after the last record read (an object reads its keys to the end of its record; a record passed over, to
// the end of its own handle).
std::vector<int32_t> HiddenClassesOfASkippingReader(const std::string& text, const std::set<std::string>& made)
{
    MemoryDataStream data;
    EXPECT_TRUE(data.SetView(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
    PropertyStream stream(&data);
    char value[PropertyStream::kLineSize];
    if (!stream.SeekKey("[SceneObjects]") || !stream.ReadValue("[SceneObjects]", value, sizeof value))
        return {};
    uint32_t position = stream.Tell();
    while (stream.SeekKey("[Class]")) {
        stream.ReadValue("[Class]", value, sizeof value);
        ObjectHandle saved;
        stream.ReadInt("Index", saved.Index, -1);
        stream.ReadUInt("Magic", saved.Magic, 0);
        if (made.count(value)) {
            for (;;) {
                const uint32_t lineStart = stream.Tell();
                char line[PropertyStream::kLineSize];
                if (data.ReadLine(line, sizeof line) == 0 || PropertyStream::IsKeyOf(line, "[Class]") ||
                    PropertyStream::IsKeyOf(line, "FilterCount")) {
                    stream.Seek(lineStart);
                    break;
                }
            }
        }
        position = stream.Tell();
    }
    stream.Seek(position);
    int32_t count = 0;
    stream.ReadInt("FilterCount", count, 0);
    std::vector<int32_t> hidden;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        stream.ReadInt(std::to_string(i).c_str(), id, 0);
        hidden.push_back(id);
    }
    return hidden;
}

TEST_F(KeptRecordsTest, AReaderThatPassesOverRecordsItCannotMakeFindsTheHiddenClassesAfterTheKeptOnes)
{
    const std::set<std::string> made{"TestPlaced", "Skybox"};
    for (const std::string& records : {PlacedRecord("a", 1) + kTree, PlacedRecord("a", 1) + kPlant + kOdd + kTree,
                                       PlacedRecord("a", 1) + PlacedRecord("b", 2) + kPergola}) {
        const std::string file = Landscape(records);
        // Written as the file has them, the kept records at the end cost such a reader the list.
        EXPECT_EQ(HiddenClassesOfASkippingReader(file, made), std::vector<int32_t>{});
        ASSERT_TRUE(Open(file));
        const std::string saved = Saved();
        EXPECT_EQ(HiddenClassesOfASkippingReader(saved, made), std::vector<int32_t>{3}) << saved;
        // And this build reads them as ever, and so does the reader in its next save.
        ASSERT_TRUE(Open(saved));
        EXPECT_EQ(scene->GetObjects().GetHiddenClasses(), std::vector<int32_t>{3});
        EXPECT_EQ(HiddenClassesOfASkippingReader(Saved(), made), std::vector<int32_t>{3});
    }
}

TEST_F(KeptRecordsTest, AFileOfOneObjectAndKeptRecordsSavesTheSameBytesAfterEveryOpen)
{
    ASSERT_TRUE(Open(Landscape(kPlant + kOdd + kTree)));
    const std::string first = Saved();
    ASSERT_TRUE(Open(first));
    const std::string second = Saved();
    // Only the sky's handle is new.
    EXPECT_EQ(Canonical(second), Canonical(first));
    EXPECT_NE(second.find(kPlant + kOdd + kTree), std::string::npos);
}

TEST_F(KeptRecordsTest, AKeptMemberOfAGroupStaysItsMemberAndPointsAtTheGroupsNewHandle)
{
    ASSERT_TRUE(Open(Landscape(PlacedRecord("a", 1, 30) + kMemberPlant + kGroup)));
    ASSERT_EQ(Groups().size(), 1u);
    Group* made = Groups()[0];
    ASSERT_EQ(made->GetMembers().size(), 2u);
    EXPECT_EQ(made->GetMembers()[1], kMemberHandle);
    // The group's updates keep the member that names no object of this build.
    scene->Update();
    scene->Update();
    ASSERT_EQ(Groups().size(), 1u);
    EXPECT_EQ(made->GetMembers().size(), 2u);

    for (int round = 0; round < 3; ++round) {
        const std::string saved = Saved();
        const ObjectHandle group = Groups()[0]->handle;
        const std::string expected = "[Class]=Plant\nIndex=20\nMagic=700020\nIndex=" + std::to_string(group.Index) +
                                     "\nMagic=" + std::to_string(group.Magic) + "\nPlantName=Oak\n";
        EXPECT_NE(saved.find(expected), std::string::npos) << saved;
        // The record's own handle and the group's member.
        EXPECT_EQ(Occurrences(saved, "\nIndex=20\nMagic=700020\n"), 2) << saved;
        ASSERT_TRUE(Open(saved));
        ASSERT_EQ(Groups().size(), 1u);
    }

    // Ungrouped, the kept record belongs to nothing; undone, to the group again.
    const std::string alone = "[Class]=Plant\nIndex=20\nMagic=700020\nIndex=-1\nMagic=0\nPlantName=Oak\n";
    scene->Select({Groups()[0]});
    scene->UngroupSelection();
    app.RunPendingDeletions();
    EXPECT_NE(Saved().find(alone), std::string::npos);
    app.Undo();
    EXPECT_EQ(Saved().find(alone), std::string::npos);
    EXPECT_EQ(Occurrences(Saved(), "\nIndex=20\nMagic=700020\n"), 2);
}

TEST_F(KeptRecordsTest, AnObjectInsideAKeptRecordKeepsItsParent)
{
    const std::string arbor = "[Class]=Arbor\nIndex=40\nMagic=700040\nIndex=-1\nMagic=0\nPlanted=1\n";
    ASSERT_TRUE(Open(Landscape(arbor + PlacedRecord("vine", 1, 40))));
    ASSERT_EQ(PlacedNamed("vine").size(), 1u);
    EXPECT_EQ(PlacedNamed("vine")[0]->GetParent(), ObjectHandle(40, 700040));
    EXPECT_NE(Saved().find("Index=40\nMagic=700040\nName=vine\n"), std::string::npos);
}

TEST_F(KeptRecordsTest, NoHandleOfANewObjectEverEqualsAKeptRecordsHandle)
{
    // An object that lives on through the open (as one in the undo list would) has the handle of a record; another
    // record's magic is ahead of the serial numbers.
    auto* holder = static_cast<TestPlaced*>(app.CreateObject(TestPlaced::classId));
    const std::string index = std::to_string(holder->handle.Index);
    const std::string magic = std::to_string(holder->handle.Magic);
    const std::string taken =
        "[Class]=Plant\nIndex=" + index + "\nMagic=" + magic + "\nIndex=-1\nMagic=0\nPlantName=Elm\n";
    const std::string ahead = "[Class]=Plant\nIndex=2\nMagic=1000000\nIndex=-1\nMagic=0\nPlantName=Yew\n";
    const std::string group = "[Class]=Group\nIndex=30\nMagic=700030\nIndex=-1\nMagic=0\nCount=2\nIndex=" + index +
                              "\nMagic=" + magic + "\nIndex=1\nMagic=1\n";
    ASSERT_TRUE(Open(Landscape(ahead + taken + PlacedRecord("a", 1, 30) + group)));
    ASSERT_EQ(Kept().size(), 2u);
    // The one a live object has gets a new magic at its index; the group's member follows it.
    const ObjectHandle renumbered = Kept().GetHandle(1);
    EXPECT_EQ(renumbered.Index, holder->handle.Index);
    EXPECT_NE(renumbered.Magic, holder->handle.Magic);
    ASSERT_EQ(Groups().size(), 1u);
    EXPECT_EQ(Groups()[0]->GetMembers()[0], renumbered);
    // The one ahead of the serial numbers stays, and no object made from now on gets its magic.
    EXPECT_EQ(Kept().GetHandle(0), ObjectHandle(2, 1000000));
    for (int i = 0; i < 8; ++i) {
        Control* made = app.CreateObject(TestPlaced::classId);
        EXPECT_GT(made->handle.Magic, 1000000u);
        ObjectTable::Get().DeleteObject(made);
    }
    ObjectTable::Get().DeleteObject(holder);
    const std::string saved = Saved();
    EXPECT_NE(saved.find(ahead), std::string::npos);
    EXPECT_EQ(saved.find(taken), std::string::npos);
    EXPECT_NE(saved.find("[Class]=Plant\nIndex=" + index + "\nMagic=" + std::to_string(renumbered.Magic) +
                         "\nIndex=-1\nMagic=0\nPlantName=Elm\n"),
              std::string::npos)
        << saved;
}

// Records of one load saved under one handle, and records whose handle a live object has: the first record of a
// handle keeps it and every later one takes a new magic; the records and groups that name a handle follow the
// record that keeps it, and each record is written where it was, byte for byte but for the handles that changed.
TEST_F(KeptRecordsTest, RepeatedHandlesAreRenumberedAfterTheFirstAndWhatNamesThemFollows)
{
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        auto* holder = static_cast<TestPlaced*>(app.CreateObject(TestPlaced::classId));
        const std::string index = std::to_string(holder->handle.Index);
        const std::string magic = std::to_string(holder->handle.Magic);
        const auto record = [](const std::string& head, const std::string& own, const std::string& parent,
                               const std::string& rest) { return head + own + parent + rest; };
        const auto handle = [](const std::string& i, const std::string& m) {
            return "Index=" + i + "\nMagic=" + m + "\n";
        };
        const std::string none = "Index=-1\nMagic=0\n";
        // taken: the live object's handle; first and repeat: one handle twice; the children name taken and the
        // repeated handle; a run of two records without a handle in between.
        const std::string taken = record("[Class]=Plant\n", handle(index, magic), none, "PlantName=Elm\n");
        const std::string first = record("[Class]=Pergola\n", handle("20", "700020"), none, "Posts=4\n");
        const std::string bare = "[Class]=Gazebo\n[Class]=Gazebo\nRoof=2\n";
        const std::string repeat = record("[Class]=Trellis\n", handle("20", "700020"), none, "Width=3\n");
        const std::string childOfTaken =
            record("[Class]=Arbor\n", handle("42", "700042"), handle(index, magic), "Planted=1\n");
        const std::string childOfRepeated =
            record("[Class]=Arbor\n", handle("43", "700043"), handle("20", "700020"), "Planted=2\n");
        const std::string group = "[Class]=Group\nIndex=30\nMagic=700030\nIndex=-1\nMagic=0\nCount=3\n" +
                                  handle("20", "700020") + handle(index, magic) + "Index=1\nMagic=1\n";
        const std::string records = taken + first + bare + repeat + childOfTaken + childOfRepeated;
        const std::string file = Landscape(records + PlacedRecord("a", 1, 30) + group);
        ASSERT_TRUE(Open(crlf ? Crlf(file) : file));
        ASSERT_EQ(Kept().size(), 6u);
        EXPECT_EQ(scene->GetObjects().CountKeptRecords(), 7u);
        const ObjectHandle renumberedTaken = Kept().GetHandle(0);
        const ObjectHandle renumberedRepeat = Kept().GetHandle(3);
        EXPECT_EQ(renumberedTaken.Index, holder->handle.Index);
        EXPECT_NE(renumberedTaken.Magic, holder->handle.Magic);
        EXPECT_EQ(Kept().GetHandle(1), ObjectHandle(20, 700020));
        EXPECT_TRUE(Kept().GetHandle(2).IsNull());
        EXPECT_EQ(renumberedRepeat.Index, 20);
        EXPECT_NE(renumberedRepeat.Magic, 700020u);
        EXPECT_NE(renumberedRepeat, renumberedTaken);
        EXPECT_EQ(Kept().GetHandle(4), ObjectHandle(42, 700042));
        EXPECT_EQ(Kept().GetHandle(5), ObjectHandle(43, 700043));
        ASSERT_EQ(Groups().size(), 1u);
        EXPECT_EQ(Groups()[0]->GetMembers(),
                  (std::vector<ObjectHandle>{ObjectHandle(20, 700020), renumberedTaken, PlacedNamed("a")[0]->handle}));

        const std::string takenIndex = std::to_string(renumberedTaken.Index);
        const std::string takenMagic = std::to_string(renumberedTaken.Magic);
        const std::string written =
            record("[Class]=Plant\n", handle(takenIndex, takenMagic), none, "PlantName=Elm\n") + first + bare +
            record("[Class]=Trellis\n", handle("20", std::to_string(renumberedRepeat.Magic)), none, "Width=3\n") +
            record("[Class]=Arbor\n", handle("42", "700042"), handle(takenIndex, takenMagic), "Planted=1\n") +
            childOfRepeated;
        ObjectTable::Get().DeleteObject(holder);
        // Written so, and so again after an open of the save (no handle is taken then).
        for (int round = 0; round < 2; ++round) {
            const std::string saved = Saved();
            EXPECT_NE(saved.find("[SceneObjects]=0\n" + written), std::string::npos) << saved;
            EXPECT_EQ(saved.find('\r'), std::string::npos);
            ASSERT_TRUE(Open(saved));
            ASSERT_EQ(Kept().size(), 6u);
            EXPECT_EQ(Kept().GetHandle(0), renumberedTaken);
            EXPECT_EQ(Kept().GetHandle(3), renumberedRepeat);
        }
    }
}

// ---- The clipboard

TEST_F(KeptRecordsTest, APasteKeepsTheRecordsAndUndoTakesThemOutAgain)
{
    const std::string block =
        "FileVersion=202\n[SceneObjects]=0\n" + PlacedRecord("a", 1) + kPlant + kTree + "FilterCount=0\n";
    clipboard.format = Scene::kClipboardType;
    clipboard.data.assign(block.begin(), block.end());
    scene->Paste();
    ASSERT_EQ(PlacedNamed("a").size(), 1u);
    ASSERT_EQ(Kept().size(), 2u);
    EXPECT_EQ(messages, (std::vector<std::string>{KeptMessage(2)}));
    const std::string saved = Saved();
    EXPECT_NE(saved.find(kPlant + kTree), std::string::npos) << saved;
    EXPECT_NE(RecordBefore(saved, saved.find(kPlant)).find("\nName=a\n"), std::string::npos);

    app.Undo();
    EXPECT_TRUE(Kept().empty());
    EXPECT_EQ(Saved().find("[Class]=Plant"), std::string::npos);
    app.Redo();
    EXPECT_EQ(Kept().size(), 2u);
    EXPECT_NE(Saved().find(kPlant + kTree), std::string::npos);

    // A block of kept records alone is a paste too; pasted again, each copy is a record of its own.
    const std::string only = "FileVersion=202\n[SceneObjects]=0\n" + kPlant + "FilterCount=0\n";
    clipboard.data.assign(only.begin(), only.end());
    scene->Paste();
    scene->Paste();
    ASSERT_EQ(Kept().size(), 4u);
    EXPECT_NE(Kept().GetHandle(2), Kept().GetHandle(3));
    EXPECT_NE(Kept().GetHandle(0), Kept().GetHandle(2));
    app.Undo();
    EXPECT_EQ(Kept().size(), 3u);
}

TEST_F(KeptRecordsTest, ACopiedGroupCarriesItsKeptMembers)
{
    ASSERT_TRUE(Open(Landscape(PlacedRecord("a", 1, 30) + kMemberPlant + kPergola + kGroup)));
    ASSERT_EQ(Groups().size(), 1u);
    Group* original = Groups()[0];
    scene->Select({original});
    ASSERT_TRUE(scene->Copy());
    const std::string copied = clipboard.Text();
    EXPECT_NE(copied.find("\nPlantName=Oak\n"), std::string::npos) << copied;
    // Not a member of the copy: stays behind.
    EXPECT_EQ(copied.find("[Class]=Pergola"), std::string::npos) << copied;

    // Pasted into the same landscape: a second group with a second record as its member.
    messages.clear();
    scene->Paste();
    EXPECT_EQ(messages, (std::vector<std::string>{KeptMessage(1)}));
    ASSERT_EQ(Groups().size(), 2u);
    ASSERT_EQ(Kept().size(), 3u);
    const ObjectHandle pasted = Kept().GetHandle(2);
    EXPECT_NE(pasted, kMemberHandle);
    Group* copy = Groups()[0] == original ? Groups()[1] : Groups()[0];
    ASSERT_EQ(copy->GetMembers().size(), 2u);
    EXPECT_EQ(copy->GetMembers()[1], pasted);
    EXPECT_EQ(original->GetMembers()[1], kMemberHandle);
    const std::string saved = Saved();
    const std::string expected = "[Class]=Plant\nIndex=" + std::to_string(pasted.Index) +
                                 "\nMagic=" + std::to_string(pasted.Magic) +
                                 "\nIndex=" + std::to_string(copy->handle.Index) +
                                 "\nMagic=" + std::to_string(copy->handle.Magic) + "\nPlantName=Oak\n";
    EXPECT_NE(saved.find(expected), std::string::npos) << saved;
}

// ---- The log

TEST_F(KeptRecordsTest, EachMissingClassIsLoggedOnceAndTheFurtherRecordsAreCounted)
{
    LogCapture log;
    std::string records;
    for (int i = 0; i < 5000; ++i)
        records += "[Class]=X\n";
    records += kPlant + kTree + "[Class]=Y\n" + PlacedRecord("a", 1);
    ASSERT_TRUE(Open(Landscape(records)));
    EXPECT_EQ(scene->GetObjects().CountKeptRecords(), 5003u);
    EXPECT_EQ(messages, (std::vector<std::string>{KeptMessage(5003)}));
    EXPECT_EQ(log.CountLines("Control class X not found"), 1);
    EXPECT_EQ(log.CountLines("Control class Plant not found"), 1);
    EXPECT_EQ(log.CountLines("Control class Y not found"), 1);
    EXPECT_EQ(log.CountLines("Control class not found for 5000 further records"), 1);
    EXPECT_LT(log.Lines().size(), 20u);
    // A second open logs them again.
    ASSERT_TRUE(Open(Saved()));
    EXPECT_EQ(log.CountLines("Control class X not found"), 2);

    // Names beyond the bound are counted with the further records.
    LogCapture names;
    std::string many;
    const int count = SceneObjectList::kMaxLoggedClassNames + 36;
    for (int i = 0; i < count; ++i)
        many += "[Class]=Later" + std::to_string(i) + "\n";
    ASSERT_TRUE(Open(Landscape(many)));
    EXPECT_EQ(names.CountLinesWith("not found"), SceneObjectList::kMaxLoggedClassNames + 1);
    EXPECT_EQ(names.CountLines("Control class not found for 36 further records"), 1);
}

// ---- Memory

// The address sanitizer's shadow takes an eighth more of every byte a program touches.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kEighthsPerByte = 9;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kEighthsPerByte = 9;
#else
constexpr long kEighthsPerByte = 8;
#endif
#else
constexpr long kEighthsPerByte = 8;
#endif

// 50 MB of records of a class this build cannot make, in records of a few keys as a later edition writes them, in
// records of a line each and in records of a class line and a handle (about 37 bytes, each with a frame of its own
// since other records may name it, and a place in the load's index of handles): the open, and the open of its own
// save, hold at most twice the file's size at their peak.
TEST_F(KeptRecordsTest, AFileOfKeptRecordsCostsAtMostTwiceItsSize)
{
    const struct
    {
        const char* name;
        std::string (*record)(int);
        long eighthsOfTheFile;
    } forms[] = {
        {"records of a few keys",
         [](int i) {
             return "[Class]=Pergola\nIndex=" + std::to_string(i) + "\nMagic=" + std::to_string(700000 + i) +
                    "\nIndex=-1\nMagic=0\nPosts=4\nHeight=96.000000\nWidth=120.000000\nColor=4294967295\n";
         },
         16},
        {"records of a line", [](int) { return std::string("[Class]=P\n"); }, 16},
        {"records of a handle",
         [](int i) { return "[Class]=P\nIndex=" + std::to_string(i) + "\nMagic=" + std::to_string(700000 + i) + "\n"; },
         16},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        ScratchFolder folder;
        std::string text = "FileVersion=202\n[Settings]=0\n[SceneObjects]=0\n";
        int records = 0;
        while (text.size() < (50u << 20))
            text += form.record(++records);
        text += "FilterCount=0\n";
        folder.Write("kept.qdt", text);
        const long fileKb = static_cast<long>(text.size() / 1024);
        text = std::string();
        for (const char* round : {"the file", "its save"}) {
            SCOPED_TRACE(round);
            // What the last open holds goes first, so that the peak is this open's alone.
            scene->NewDocument();
            ASSERT_TRUE(ResetPeakResident()) << "the peak resident size cannot be reset here";
            const long before = ResidentKb("VmRSS");
            ASSERT_TRUE(scene->Open(folder.Path("kept.qdt")));
            const long grown = ResidentKb("VmHWM") - before;
            EXPECT_EQ(scene->GetObjects().CountKeptRecords(), static_cast<size_t>(records));
            std::printf("[ figure   ] opening %s of %ld kB of %s grew the peak resident memory by %ld kB\n", round,
                        fileKb, form.name, grown);
            EXPECT_LE(grown, fileKb * form.eighthsOfTheFile * kEighthsPerByte / 64);
            ASSERT_TRUE(scene->WriteFile(folder.Path("kept.qdt")));
        }
    }
}

TEST_F(KeptRecordsTest, TheLandscapeFuzzTargetHasASeedOfKeptRecords)
{
    const std::string seed = Landscape(kPergola + PlacedRecord("a", 1, 30) + kMemberPlant + kOdd + kGroup + kTree);
    ExpectFuzzSeed("scene_open", "kept_records.qdt", seed);
    ASSERT_TRUE(Open(seed));
    EXPECT_EQ(Kept().size(), 4u);
}

} // namespace
