// The sample garden the program ships (data/sample/"Sample Garden.qdt", made by brellow-sample) holds an object of
// every class a user adds from the Add menu, opens, saves and opens again to the same landscape, and is a seed of
// the landscape fuzz target. A class item that joins the program adds its object to the sample's maker.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/Object.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "objects/structures/buildings/WallObject.h"
#include "objects/structures/decks/DeckStairs.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"

namespace {

const std::filesystem::path kSample =
    std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "sample" / "Sample Garden.qdt";

std::string ReadSample()
{
    std::ifstream in(kSample, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text with every handle (a line "Index=" and the "Magic=" after it) replaced by the number of its first
// appearance: a new document gives its objects new handles, the references among them stay the same.
std::string NumberedHandles(const std::vector<uint8_t>& bytes)
{
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, int> numbers;
    std::string out, line, index;
    while (std::getline(in, line)) {
        if (line.rfind("Index=", 0) == 0) {
            index = line;
            continue;
        }
        if (!index.empty()) {
            const std::string handle = index + "/" + line;
            index.clear();
            if (line.rfind("Magic=", 0) == 0) {
                const auto [at, added] = numbers.emplace(handle, static_cast<int>(numbers.size()));
                out += "Handle=" + std::to_string(at->second) + "\n";
                continue;
            }
            out += handle.substr(0, handle.find('/')) + "\n";
        }
        out += line + "\n";
    }
    return out;
}

class SampleGardenTest : public HeadlessTerrainFixture
{
protected:
    bool Open(const std::string& text, const std::string& name)
    {
        const bool opened = scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), name);
        scene->Update();
        scene->Update();
        return opened;
    }
    // How many objects of each class the scene holds, by class name.
    std::map<std::string, int> CountByClass() const
    {
        std::map<std::string, int> counts;
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i)
            ++counts[list.GetUpdateObject(i)->GetClassName()];
        return counts;
    }
};

TEST_F(SampleGardenTest, EveryClassAUserAddsHasAnObjectInTheSample)
{
    if (HasFatalFailure())
        return;
    const std::string sample = ReadSample();
    ASSERT_FALSE(sample.empty()) << kSample;
    ASSERT_TRUE(Open(sample, "Sample Garden.qdt"));
    const std::map<std::string, int> counts = CountByClass();
    // The classes a user adds are those of the table's add-tool rows ("Add<Class>Tool") that are built and that
    // make objects of their own (the wall object's row serves the kinds of wall object, each with its own row).
    const ClassTableEntry* rows = ClassTable::GetEntries();
    int walked = 0;
    for (int i = 0; i < ClassTable::kClassCount; ++i) {
        const std::string tool = rows[i].GetClassName();
        if (tool.rfind("Add", 0) != 0 || tool.size() <= 7 || tool.compare(tool.size() - 4, 4, "Tool") != 0)
            continue;
        const std::string added = tool.substr(3, tool.size() - 7);
        const ClassDescriptor* row = ClassRegistry::Get().FindByName(added.c_str());
        const auto* entry = dynamic_cast<const ClassTableEntry*>(row);
        if (!entry || !entry->CanCreate())
            continue;
        ++walked;
        const auto found = counts.find(added);
        EXPECT_TRUE(found != counts.end() && found->second > 0) << added << " has no object in the sample garden";
    }
    EXPECT_GE(walked, 40);
    // What the garden is about, more than once over.
    for (const char* name : {"Plant", "Window", "Light", "Region"})
        EXPECT_GE(counts.count(name) ? counts.at(name) : 0, 3) << name;
    // The walkthrough has a camera path to follow.
    EXPECT_EQ(counts.count("LiveviewCamera") ? counts.at("LiveviewCamera") : 0, 1);
}

TEST_F(SampleGardenTest, SavedOpenedAndSavedAgainTheSampleGivesTheSameLandscape)
{
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Open(ReadSample(), "Sample Garden.qdt"));
    const std::map<std::string, int> counts = CountByClass();
    const std::vector<uint8_t> first = scene->SaveToMemory();
    ASSERT_TRUE(Open(std::string(first.begin(), first.end()), "first.qdt"));
    EXPECT_EQ(CountByClass(), counts);
    const std::vector<uint8_t> second = scene->SaveToMemory();
    EXPECT_EQ(NumberedHandles(second), NumberedHandles(first));
}

// The styles the house and pond wizards paste (made by brellow-styles) are objects as the program copies them: each
// pastes into a landscape with the objects its wizard places by, and what hangs on a house or a deck hangs on it.
TEST_F(SampleGardenTest, TheBundledStylesPasteWithTheirObjects)
{
    if (HasFatalFailure())
        return;
    const std::filesystem::path data = std::filesystem::path(BRELLOW_SOURCE_DIR) / "data";
    const struct
    {
        const char* file;
        std::vector<const char*> classes;
    } styles[] = {
        {"pond/Pond Style1.sty", {"Pond", "Plant", "Rock"}},
        {"pond/Pond Style2.sty", {"Pond", "Stream", "Waterfall", "Plant", "Rock"}},
        {"pond/Pond Style3.sty", {"Pond", "Fountain", "Plant"}},
        {"building/style/demo/demo house style.sty",
         {"Building", "Door", "Window", "BuildingLight", "Deck", "DeckStairs"}},
        {"building/style/ranch house style.sty", {"Building", "Door", "Window", "BuildingLight", "Deck", "DeckStairs"}},
        {"building/style/cottage style.sty", {"Building", "Door", "Window", "BuildingLight", "Deck", "DeckStairs"}},
    };
    for (const auto& style : styles) {
        SCOPED_TRACE(style.file);
        std::ifstream in(data / style.file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(text.rfind("FileVersion=202\n[SceneObjects]=", 0), 0u);
        scene->NewDocument();
        scene->Update();
        ASSERT_TRUE(scene->PasteFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        scene->Update();
        scene->Update();
        const std::map<std::string, int> counts = CountByClass();
        for (const char* name : style.classes)
            EXPECT_GT(counts.count(name) ? counts.at(name) : 0, 0) << name;
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i) {
            Object* object = list.GetUpdateObject(i);
            if (auto* item = dynamic_cast<WallObject*>(object)) {
                EXPECT_NE(item->GetHost(), nullptr) << object->GetClassName() << " hangs on no house";
            }
            if (const auto* stairs = dynamic_cast<DeckStairs*>(object)) {
                EXPECT_NE(stairs->GetDeck(), nullptr) << "the stairs hang on no deck";
            }
        }
    }
}

TEST_F(SampleGardenTest, TheSampleIsASeedOfTheLandscapeFuzzTarget)
{
    const std::string sample = ReadSample();
    ASSERT_FALSE(sample.empty());
    ExpectFuzzSeed("scene_open", "sample_garden.qdt", sample);
}

} // namespace
