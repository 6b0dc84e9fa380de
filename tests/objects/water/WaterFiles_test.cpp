// The records of rock borders, ponds and streams in landscapes: saved, opened and saved again to the same text;
// older and damaged records open with their defaults and build finite water or none.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "support/LogCapture.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/objects/water/WaterTestSupport.h"

namespace {

class WaterFilesTest : public WaterFixture
{
protected:
    std::string Saved()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    // The object records of the landscape without their own handles (the next load numbers them anew), sorted.
    static std::vector<std::string> Objects(const std::string& file)
    {
        const size_t end = file.find("[DefaultProps]");
        std::vector<std::string> records;
        for (size_t at = file.find("[Class]="); at != std::string::npos && at < end;) {
            const size_t next = file.find("[Class]=", at + 1);
            std::string record = file.substr(at, std::min(next, end) - at);
            const size_t line = record.find('\n');
            const size_t magic = record.find('\n', record.find('\n', line + 1) + 1);
            if (line != std::string::npos && magic != std::string::npos)
                record.erase(line + 1, magic - line);
            records.push_back(record.substr(0, record.find("FilterCount=")));
            at = next;
        }
        std::sort(records.begin(), records.end());
        return records;
    }
    static std::string WithoutDefaults(const std::string& file)
    {
        std::string text = file;
        const size_t begin = text.find("[DefaultProps]");
        const size_t end = text.find("[ViewSettings");
        if (begin != std::string::npos && end != std::string::npos && end > begin)
            text.erase(begin, end - begin);
        return text;
    }
    bool Open(const std::string& text)
    {
        const bool opened =
            scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "water.qdt");
        Settle();
        return opened;
    }
    template <class T>
    std::vector<T*> All()
    {
        std::vector<T*> out;
        for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
            if (auto* object = dynamic_cast<T*>(scene->GetObjects().GetUpdateObject(i)))
                out.push_back(object);
        return out;
    }
    // Every water vertex is a number.
    static bool FiniteWater(WaterSurface* water)
    {
        if (!water)
            return true;
        for (const Vec3& p : WaterPositions(*water))
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
        return true;
    }
};

} // namespace

TEST_F(WaterFilesTest, ALandscapeWithEveryClassSavesOpensAndSavesTheSame)
{
    AddRockBorder(Rectangle(100, 100, 120, 60), 18.0f, false, true);
    Pond* pond = AddPond(Rectangle(600, 300, 300, 200), 36.0f, true);
    // One segment without rocks.
    pond->GetShape()->SetPointSelected(1, true);
    pond->GetShape()->SetPointSelected(2, true);
    scene->SetSubObjectMode(true);
    pond->SetPropertyText(Pond::kPropRockEdge, "0", nullptr);
    scene->SetSubObjectMode(false);
    pond->GetShape()->ClearPointSelection();
    AddStream(Vec3List{Vec3(300, 0, 400), Vec3(450, 0, 380), Vec3(680, 0, 400)}, 48.0f);
    Settle();
    const std::string first = Saved();
    EXPECT_NE(first.find("[Class]=Pond\n"), std::string::npos);
    EXPECT_NE(first.find("RockTex=data\\rock\\rock30.jpg\nRockSize=12.000000\nRockSmooth=0\n"), std::string::npos);
    ASSERT_TRUE(Open(first));
    EXPECT_EQ(Objects(Saved()), Objects(first));
    ASSERT_EQ(All<Pond>().size(), 1u);
    ASSERT_EQ(All<Stream>().size(), 1u);
    ASSERT_EQ(All<RockBorder>().size(), 1u);
    EXPECT_EQ(All<Pond>()[0]->GetShape()->GetChannel(0).values, (std::vector<float>{1, 0, 1, 1}));
    EXPECT_EQ(All<Pond>()[0]->GetRockRuns(), 2);
    EXPECT_NE(All<Pond>()[0]->GetWater(), nullptr);
    EXPECT_NE(All<Stream>()[0]->GetWater(), nullptr);
    EXPECT_GT(All<RockBorder>()[0]->GetLastLayout().rocks, 0);
    ExpectFuzzSeed("scene_open", "water_features.qdt", WithoutDefaults(first));
}

// Damaged, older and odd records of each class open with their designed defaults, never a crash and never a number
// that is not one in the water.
TEST_F(WaterFilesTest, HostileRecordsOpenWithTheirDefaults)
{
    const std::string objects =
        // A pond of an older file without the rock channel.
        "[Class]=Pond\nIndex=1\nMagic=1\nRockTex=data\\rock\\rock30.jpg\nRockSize=18.000000\nRockSmooth=0\n"
        "Index=-1\nMagic=0\nGroundTexture=data\\region\\patio3.jpg\nGrassTexture=x\nTopologyHeight=-24\n"
        "TopologyTaper=0\nRenderPriority=50331649\nUpdatePriority=50331649\nMaterialSize=36\nClosed=1\nNumData=0\n"
        "NumPoints=4\nP0=100,0,100\nP1=100,0,300\nP2=300,0,300\nP3=300,0,100\n"
        // A pond of two points, and one whose points coincide.
        "[Class]=Pond\nIndex=2\nMagic=2\nRockTex=\nRockSize=nan\nRockSmooth=7\nIndex=-1\nMagic=0\n"
        "TopologyHeight=inf\nClosed=1\nNumData=1\nNumPoints=2\nP0=500,0,500\nP1=600,0,500\n"
        "[Class]=Pond\nIndex=3\nMagic=3\nRockSize=-4\nIndex=-1\nMagic=0\nClosed=1\nNumData=1\nNumPoints=3\n"
        "P0=700,0,700\nP1=700,0,700\nP2=700,0,700\n"
        // A figure-eight pond read from a file.
        "[Class]=Pond\nIndex=4\nMagic=4\nIndex=-1\nMagic=0\nClosed=1\nNumData=1\nNumPoints=4\n"
        "P0=900,0,100\nP1=1100,0,300\nP2=1100,0,100\nP3=900,0,300\n"
        // A stream of one point, one of zero width, and one with widths that are no numbers.
        "[Class]=Stream\nIndex=5\nMagic=5\nIndex=-1\nMagic=0\nClosed=0\nNumData=1\nNumPoints=1\nP0=50,0,900\n"
        "[Class]=Stream\nIndex=6\nMagic=6\nIndex=-1\nMagic=0\nClosed=0\nNumData=1\nNumPoints=2\nP0=100,0,900\n"
        "P1=400,0,900\nD0,0=0\nD0,1=0\n"
        "[Class]=Stream\nIndex=7\nMagic=7\nIndex=-1\nMagic=0\nClosed=0\nNumData=1\nNumPoints=2\nP0=100,0,1000\n"
        "P1=400,0,1000\nD0,0=nan\nD0,1=1e30\n"
        // Rock borders without a size, with a negative one and of one point.
        "[Class]=RockBorder\nIndex=8\nMagic=8\nIndex=-1\nMagic=0\nRockTex=data\\rock\\rock30.jpg\nSmooth=0\n"
        "Closed=1\nNumData=0\nNumPoints=3\nP0=100,0,1200\nP1=300,0,1200\nP2=300,0,1300\n"
        "[Class]=RockBorder\nIndex=9\nMagic=9\nIndex=-1\nMagic=0\nPath=old\nRockTex=\nSize=-3\nSmooth=1\nClosed=0\n"
        "NumData=0\nNumPoints=1\nP0=500,0,1200\n";
    const std::string file = "FileVersion=202\n[SceneObjects]=0\n" + objects;
    LogCapture log;
    ASSERT_TRUE(Open(file));
    const std::vector<Pond*> ponds = All<Pond>();
    ASSERT_EQ(ponds.size(), 4u);
    for (Pond* pond : ponds) {
        EXPECT_GE(pond->GetShape()->GetChannelCount(), 1) << "every pond gets the rock channel";
        EXPECT_EQ(pond->GetShape()->GetChannel(0).values.size(), static_cast<size_t>(pond->GetShape()->GetNumPoints()));
        EXPECT_TRUE(FiniteWater(pond->GetWater()));
        EXPECT_TRUE(std::isfinite(pond->GetWaterLevel()));
        EXPECT_EQ(pond->GetUpdatePriority(), Pond::kPondUpdatePriority);
        RayQuery query = Down(200, 200, RayQuery::kObjects | RayQuery::kWater);
        pond->HitTest(query);
    }
    // The older pond: no rocks, but water.
    EXPECT_EQ(ponds[0]->GetShape()->GetChannel(0).values, std::vector<float>(4, 0.0f));
    EXPECT_EQ(ponds[0]->GetRockCount(), 0);
    EXPECT_NE(ponds[0]->GetWater(), nullptr);
    // The figure eight holds water and says so in the log.
    EXPECT_NE(ponds[3]->GetWater(), nullptr);
    EXPECT_GE(log.CountLinesWith(Pond::kCrossingLog), 1);
    for (Stream* stream : All<Stream>())
        EXPECT_TRUE(FiniteWater(stream->GetWater()));
    for (RockBorder* border : All<RockBorder>()) {
        EXPECT_EQ(border->GetLastLayout().rocks, 0);
        EXPECT_LE(border->GetRockSize(), 0.0f);
    }
    // Saved again, the stored values stay as they were read.
    const std::string again = Saved();
    EXPECT_NE(again.find("Size=-3.000000"), std::string::npos);
    EXPECT_NE(again.find("Size=0.000000"), std::string::npos);
    // Drawn, nothing ends the program.
    ViewMatrix camera;
    camera.LookAt(Vec3(600, 800, -400), Vec3(600, 0, 600), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, 4.0f / 3.0f, 6.0f, 30000.0f);
    DrawContext context(camera, projection, ScreenRect(0, 0, 1024, 768));
    for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
        scene->GetObjects().GetUpdateObject(i)->Draw(context);
    context.FlushRenderItems();
    ExpectFuzzSeed("scene_open", "water_features_hostile.qdt", file);
}
