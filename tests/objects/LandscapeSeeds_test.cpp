// The landscape fuzz target's seeds, every class among them: an open and a save give what a second open and save
// give, byte for byte but for the handles a new document gives anew, and objects of equal priority keep the file's
// order in both of the list's orders.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/objects/water/WaterTestSupport.h"

namespace {

// The text with every handle (a line "Index=" and the line "Magic=" after it) replaced by the number of its first
// appearance, so that two saves whose objects got other handles compare equal when the same objects refer to each
// other the same way.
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

class LandscapeSeedsTest : public WaterFixture
{
protected:
    bool Open(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        const bool opened = scene->OpenFromMemory(bytes.data(), bytes.size(), name);
        Settle();
        return opened;
    }
};

TEST_F(LandscapeSeedsTest, SaveOpenSaveGivesTheSameBytesForEverySeed)
{
    const std::filesystem::path folder = std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "scene_open";
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    int opened = 0;
    for (const std::filesystem::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream file(seed, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (!Open(bytes, seed.filename().string()))
            continue;
        ++opened;
        const std::vector<uint8_t> first = scene->SaveToMemory();
        ASSERT_TRUE(Open(first, "first.qdt"));
        const std::vector<uint8_t> second = scene->SaveToMemory();
        EXPECT_EQ(NumberedHandles(second), NumberedHandles(first));
    }
    EXPECT_GT(opened, 25);
}

TEST_F(LandscapeSeedsTest, ObjectsOfEqualPriorityKeepTheFilesOrder)
{
    // Three overlapping paths and two overlays of one priority each: the later of two covers the earlier.
    std::string records;
    for (int k = 0; k < 3; ++k) {
        records += "[Class]=Path\nIndex=" + std::to_string(20 + k) + "\nMagic=" + std::to_string(20 + k) +
                   "\nIndex=-1\nMagic=0\nGroundTexture=data\\region\\patio3.jpg\nGrassTexture=\nTopologyHeight=0\n"
                   "TopologyTaper=0\nRenderPriority=50331649\nUpdatePriority=58720255\nMaterialSize=36\nClosed=0\n"
                   "NumData=1\nNumPoints=2\nP0=" +
                   std::to_string(300 + 40 * k) +
                   ",0,300,0,1000\nD0,0=36\nP1=600,0,600,0,1001\nD1,0=36\n"
                   "DataInfo0=12,1200,0\n";
    }
    for (int k = 0; k < 2; ++k)
        records += "[Class]=Overlay\nIndex=" + std::to_string(30 + k) + "\nMagic=" + std::to_string(30 + k) +
                   "\nIndex=-1\nMagic=0\nPos=" + std::to_string(500 + 20 * k) +
                   ",0,500\nTexture=data\\overlay\\compass.tga\nRenderPriority=50331649\nWidth=240\nLength=240\n"
                   "Angle=0\nAspect=1\nPersp=0\nLiveview=1\n";
    const std::string text = "FileVersion=202\n[SceneObjects]=0\n" + records + "FilterCount=0\n";
    ASSERT_TRUE(Open(std::vector<uint8_t>(text.begin(), text.end()), "order.qdt"));
    std::vector<std::string> updates, renders;
    const SceneObjectList& list = scene->GetObjects();
    for (int i = 0; i < list.GetCount(); ++i) {
        for (auto [object, names] : {std::pair{list.GetUpdateObject(i), &updates}, {list.GetRenderObject(i), &renders}})
            if (object->IsKindOf(ClassIds::Path) || object->IsKindOf(ClassIds::Overlay))
                names->push_back(std::string(object->GetClassName()) + " at " +
                                 std::to_string(static_cast<int>(object->GetBounds().min.x)));
    }
    // Each class in its own band; within a band the file's order, in both orders.
    for (const std::vector<std::string>* order : {&updates, &renders}) {
        std::vector<std::string> ofPaths, ofOverlays;
        for (const std::string& name : *order)
            (name.rfind("Path", 0) == 0 ? ofPaths : ofOverlays).push_back(name);
        EXPECT_EQ(ofPaths.size(), 3u);
        EXPECT_TRUE(std::is_sorted(ofPaths.begin(), ofPaths.end())) << ofPaths[0] << ", " << ofPaths[1];
        ASSERT_EQ(ofOverlays.size(), 2u);
        EXPECT_LT(ofOverlays[0], ofOverlays[1]);
    }
    // A save writes them back in that order, and so does a second one after an open of the first.
    const std::vector<uint8_t> first = scene->SaveToMemory();
    ASSERT_TRUE(Open(first, "first.qdt"));
    EXPECT_EQ(NumberedHandles(scene->SaveToMemory()), NumberedHandles(first));
}

} // namespace
