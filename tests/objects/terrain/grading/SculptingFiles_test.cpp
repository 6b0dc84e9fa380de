// Height grids and height maps in landscape files: save, open and save again give the same file; a landscape that
// holds them opens with its ground shaped; damaged records open with the designed defaults and shape nothing wrong.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/FileSource.h"
#include "core/io/MemoryDataStream.h"
#include "core/text/TextUtils.h"
#include "tests/objects/terrain/grading/SculptingFixture.h"

namespace {

// One file of the data folder, served from memory.
class OneFileSource : public FileSource
{
public:
    OneFileSource(std::string fileName, std::string fileBytes) : name(std::move(fileName)), bytes(std::move(fileBytes))
    {
    }
    std::unique_ptr<MemoryDataStream> Open(std::string_view wanted, bool) override
    {
        if (!EqualsNoCase(wanted, name))
            return nullptr;
        auto stream = std::make_unique<MemoryDataStream>();
        if (!stream->SetData(bytes.data(), static_cast<uint32_t>(bytes.size())))
            return nullptr;
        return stream;
    }
    bool Exists(std::string_view wanted) override { return EqualsNoCase(wanted, name); }
    void ListFiles(int, std::string_view, StringList&) override {}

private:
    std::string name;
    std::string bytes;
};

class SculptingFilesTest : public SculptingFixture
{
protected:
    bool Open(const std::string& file)
    {
        return scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "sculpted.qdt");
    }
    // The grid rebuilt from a flat base by every modifier in update order: what the pipeline must have made.
    std::vector<int16_t> FromScratch()
    {
        std::vector<int16_t> grid(Ground().Heights().size(), 0);
        for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
            if (Object* object = scene->GetObjects().GetUpdateObject(i); object->ModifiesTerrain())
                object->ApplyToTerrain(Ground(), grid.data());
        return grid;
    }
    static std::string GridRecord(const std::string& keys) { return "[Class]=HeightGrid\nIndex=-1\nMagic=0\n" + keys; }
    static std::string MapRecord(const std::string& keys) { return "[Class]=HeightMap\nIndex=-1\nMagic=0\n" + keys; }

    static constexpr const char* kHeader = "FileVersion=202\n[SceneObjects]=0\n";
    // A 5 x 5 grid at (700, 700) whose centre is raised by 80, and the default mound at (1700, 1700).
    static std::string RaisedGrid()
    {
        std::string keys = "Pos=700.000000,0.000000,700.000000\nWidth=480.000000\nLength=480.000000\nAngle=0.000000\n"
                           "UpdatePriority=50331649\nNumU=5\nNumV=5\nNumPoints=25\n";
        for (int i = 0; i < 25; ++i)
            keys += "P" + std::to_string(i) + (i == 12 ? "=80.000000\n" : "=0.000000\n");
        return GridRecord(keys);
    }
    static std::string Mound()
    {
        return MapRecord("Texture=data\\heightmap\\sample1.bmp\nPos=1700.000000,0.000000,1700.000000\n"
                         "Width=600.000000\nLength=600.000000\nAngle=0.000000\nTopologyHeight=48.000000\n"
                         "UpdatePriority=50331650\n");
    }
};

} // namespace

TEST_F(SculptingFilesTest, ALandscapeWithAGridAndAMapOpensWithItsGroundShaped)
{
    ASSERT_TRUE(Open(kHeader + RaisedGrid() + Mound()));
    EXPECT_EQ(OfClass(ClassIds::HeightGrid).size(), 1u);
    EXPECT_EQ(OfClass(ClassIds::HeightMap).size(), 1u);
    Settle();
    // The grid's bump: the raised point's 80 units, nothing at its border.
    EXPECT_GT(SampleAt(700, 700), 16 * 60);
    EXPECT_LE(SampleAt(700, 700), 16 * 80);
    EXPECT_EQ(SampleAt(700 + 250, 700), 0);
    // The default picture's round mound: full height in the middle, falling off towards its rim.
    const int top = SampleAt(1700, 1700);
    EXPECT_GT(top, 16 * 40);
    EXPECT_LE(top, 16 * 48);
    EXPECT_LT(SampleAt(1700 + 150, 1700), top);
    EXPECT_LT(SampleAt(1700 + 250, 1700), SampleAt(1700 + 150, 1700));
    EXPECT_EQ(SampleAt(1700 + 320, 1700), 0);
    EXPECT_EQ(SampleAt(1200, 1200), 0);
    EXPECT_EQ(Ground().Heights(), FromScratch());

    // The same landscape without them is level.
    ASSERT_TRUE(Open(kHeader));
    Settle();
    EXPECT_EQ(*std::max_element(Ground().Heights().begin(), Ground().Heights().end()), 0);
}

TEST_F(SculptingFilesTest, SaveOpenSaveGivesEqualFilesForBothClasses)
{
    HeightGrid* grid = AddGrid(Vec3(900, 0, 800), 600, 420, 9, 7, 0.25f);
    for (int i : {10, 11, 20, 30, 40})
        grid->SetPoint(i, Vec3(0, 7.25f * static_cast<float>(i) - 100.0f, 0), true);
    AddMap(HeightMap::kDefaultPicture, Vec3(1500, 0, 1600), 360, 240, -30, 1.0f);
    Settle();
    const std::vector<int16_t> heights = Ground().Heights();
    const std::vector<uint8_t> first = scene->SaveToMemory();
    const std::string text(first.begin(), first.end());
    EXPECT_NE(text.find("[Class]=HeightGrid"), std::string::npos);
    EXPECT_NE(text.find("NumU=9\nNumV=7\nNumPoints=63\nP0=0.000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("P20=45.000000\n"), std::string::npos);
    EXPECT_NE(text.find("P62=0.000000\n"), std::string::npos);
    EXPECT_NE(text.find("[Class]=HeightMap"), std::string::npos);
    EXPECT_NE(text.find("Texture=data\\heightmap\\sample1.bmp\nPos=1500.000000,0.000000,1600.000000\n"
                        "Width=360.000000\nLength=240.000000\nAngle=1.000000\nTopologyHeight=-30.000000\n"
                        "UpdatePriority="),
              std::string::npos);

    ASSERT_TRUE(scene->OpenFromMemory(first.data(), first.size(), "sculpted.qdt"));
    Settle();
    EXPECT_EQ(Ground().Heights(), heights);
    EXPECT_EQ(WithoutHandles(scene->SaveToMemory()), WithoutHandles(first));
}

TEST_F(SculptingFilesTest, PrioritiesOfAnotherBandLoadIntoTheSculptingBand)
{
    ASSERT_TRUE(Open(kHeader + GridRecord("UpdatePriority=117440564\n") +
                     MapRecord("Texture=x.bmp\nUpdatePriority=4294967295\n")));
    EXPECT_EQ(OfClass(ClassIds::HeightGrid)[0]->GetUpdatePriority(), 0x03000034u);
    EXPECT_EQ(OfClass(ClassIds::HeightMap)[0]->GetUpdatePriority(), 0x03FFFFFFu);
}

TEST_F(SculptingFilesTest, DamagedRecordsOpenWithDefaultsAndShapeNothingWrong)
{
    // A picture of the data folder that is broken (a landscape names only files of the data folder).
    const std::string brokenPicture = "data\\heightmap\\broken.bmp";
    files->AddSource(std::make_unique<OneFileSource>(brokenPicture, "BM\x10\x00\x00\x00 not a picture"));
    const std::string raised = "NumU=5\nNumV=5\nNumPoints=25\nP12=50\n";
    const std::string records[] = {
        // Sizes that are no numbers, zero, negative or huge; positions far away; angles that are no numbers.
        GridRecord("Pos=nan,0,nan\nWidth=300\nLength=300\nAngle=0\nUpdatePriority=1\n" + raised),
        GridRecord("Pos=1200,0,1200\nWidth=nan\nLength=300\nAngle=0\nUpdatePriority=1\n" + raised),
        GridRecord("Pos=1200,0,1200\nWidth=0\nLength=0\nAngle=0\nUpdatePriority=1\n" + raised),
        GridRecord("Pos=1200,0,1200\nWidth=-300\nLength=1e38\nAngle=inf\nUpdatePriority=1\n" + raised),
        GridRecord("Pos=1e30,0,-1e30\nWidth=300\nLength=300\nAngle=0\nUpdatePriority=1\n" + raised),
        GridRecord("Pos=1200,0,1200\nWidth=300\nLength=300\nAngle=0\nUpdatePriority=1\n"
                   "NumU=5\nNumV=5\nNumPoints=400\nP12=1e38\nP13=-1e38\nP14=nan\nP399=5\n"),
        GridRecord("Pos=1200,0,1200\nWidth=300\nLength=300\nAngle=0\nUpdatePriority=1\n"
                   "NumU=-99999999\nNumV=99999999\nNumPoints=-1\n"),
        GridRecord(""),
        MapRecord("Texture=data\\heightmap\\sample1.bmp\nPos=1200,0,1200\nWidth=nan\nLength=300\nAngle=0\n"
                  "TopologyHeight=48\n"),
        MapRecord("Texture=data\\heightmap\\sample1.bmp\nPos=1200,0,1200\nWidth=0\nLength=0\nAngle=0\n"
                  "TopologyHeight=48\n"),
        MapRecord("Texture=data\\heightmap\\sample1.bmp\nPos=1200,0,1200\nWidth=300\nLength=300\nAngle=nan\n"
                  "TopologyHeight=48\n"),
        MapRecord("Texture=data\\heightmap\\sample1.bmp\nPos=1200,0,1200\nWidth=300\nLength=300\nAngle=0\n"
                  "TopologyHeight=nan\n"),
        MapRecord("Texture=data\\heightmap\\sample1.bmp\nPos=1200,0,1200\nWidth=300\nLength=300\nAngle=0\n"
                  "TopologyHeight=1e30\n"),
        MapRecord("Texture=" + brokenPicture +
                  "\nPos=1200,0,1200\nWidth=300\nLength=300\nAngle=0\nTopologyHeight=48\n"),
        MapRecord("Texture=\nPos=1200,0,1200\nWidth=300\nLength=300\nAngle=0\nTopologyHeight=48\n"),
        MapRecord(""),
    };
    for (const std::string& record : records) {
        ASSERT_TRUE(Open(kHeader + record)) << record;
        Settle();
        // Whatever the record, the ground is what its objects make of a level base, and the file saves and opens.
        EXPECT_EQ(Ground().Heights(), FromScratch()) << record;
        for (Object* object : OfClass(ClassIds::Object)) {
            const Box& box = object->GetBounds();
            EXPECT_TRUE(box.IsEmpty() || (IsFinite(box.min) && IsFinite(box.max))) << record;
        }
        const std::vector<uint8_t> saved = scene->SaveToMemory();
        ASSERT_TRUE(scene->OpenFromMemory(saved.data(), saved.size(), "again.qdt")) << record;
        Settle();
    }
    EXPECT_GE(log->CountLinesWith("broken.bmp cannot be read"), 1);
}
