// The height map in a landscape on a headless device, with pictures drawn by PIL: white and grey pictures give the
// brightness curve's heights, a turned rectangle samples in its own frame, a negative height lowers, a zero height
// drops the relief, the cache across moves and turns, the same picture in four formats, and the saved priority.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/PropList.h"
#include "support/OutsideJudge.h"
#include "tests/objects/terrain/grading/SculptingFixture.h"

namespace {

class HeightMapTest : public SculptingFixture
{
protected:
    static constexpr float kCentre = 1200.0f;

    // Pictures drawn by PIL into the scratch folder; the test is skipped without PIL.
    void Draw(const std::string& program)
    {
        if (!OutsideJudge::Has("PIL"))
            GTEST_SKIP() << "python3 with PIL is not available";
        const JudgeRun run = OutsideJudge::Run("import sys\nfrom PIL import Image\nfolder = sys.argv[1]\n" + program,
                                               {scratch.string()});
        ASSERT_TRUE(run.Ok()) << run.errors;
    }
    std::string Picture(const std::string& name) const { return (scratch / name).string(); }
};

} // namespace

TEST_F(HeightMapTest, WhiteAndGreyPicturesFollowTheBrightnessCurve)
{
    Draw("Image.new('RGB', (64, 64), (255, 255, 255)).save(folder + '/white.bmp')\n"
         "Image.new('RGB', (64, 64), (128, 128, 128)).save(folder + '/grey.bmp')\n");
    const int grey = static_cast<int>(16.0 * 48.0 * (1.0 - std::pow(1.0 - 128.0 / 255.0, 2.4)));
    EXPECT_EQ(HeightMap::DeltaOf(128.0f / 255.0f, 48.0f), grey);
    EXPECT_EQ(HeightMap::DeltaOf(1.0f, 48.0f), 768);
    EXPECT_EQ(HeightMap::DeltaOf(0.0f, 48.0f), 0);
    EXPECT_EQ(HeightMap::DeltaOf(std::numeric_limits<float>::quiet_NaN(), 48.0f), 0);
    EXPECT_EQ(HeightMap::DeltaOf(1.0f, 5000.0f), 32767);

    struct Case
    {
        std::string picture;
        float height;
        int inside;
    };
    const Case cases[] = {{"white.bmp", 48.0f, 768}, {"grey.bmp", 48.0f, grey}, {"white.bmp", -48.0f, -768}};
    for (const Case& c : cases) {
        HeightMap* map = AddMap(Picture(c.picture), Vec3(kCentre, 0, kCentre), 240, 240, c.height);
        Settle();
        // Well inside, the smoothing leaves the level as it is; outside the rectangle nothing changes.
        for (float d : {-60.0f, 0.0f, 60.0f})
            EXPECT_EQ(SampleAt(kCentre + d, kCentre - d), c.inside) << c.picture << " " << d;
        EXPECT_EQ(SampleAt(kCentre + 180.0f, kCentre), 0);
        // The outer ring of the rectangle's cells is left at 0 by the smoothing.
        EXPECT_EQ(SampleAt(kCentre + 121.0f, kCentre), 0);
        EXPECT_EQ(SampleAt(kCentre, kCentre - 125.0f), 0);
        scene->RemoveObject(map, true);
        Settle();
        EXPECT_EQ(SampleAt(kCentre, kCentre), 0);
    }
}

TEST_F(HeightMapTest, ATurnedRectangleSamplesInItsOwnFrame)
{
    Draw("Image.new('RGB', (64, 64), (255, 255, 255)).save(folder + '/white.png')\n");
    HeightMap* map = AddMap(Picture("white.png"), Vec3(kCentre, 0, kCentre), 240, 240, 48, 0.785398163f);
    Settle();
    const Box& bounds = map->GetBounds();
    EXPECT_GT(bounds.max.x - bounds.min.x, 330.0f);
    EXPECT_EQ(SampleAt(kCentre, kCentre), 768);
    // The corners of the box lie outside the turned square: nothing there.
    EXPECT_EQ(SampleAt(bounds.min.x + 8, bounds.min.z + 8), 0);
    EXPECT_EQ(SampleAt(bounds.max.x - 8, bounds.max.z - 8), 0);
    EXPECT_EQ(SampleAt(bounds.min.x + 8, bounds.max.z - 8), 0);
    // Its diagonal reaches further than its side.
    EXPECT_GE(SampleAt(kCentre + 96.0f, kCentre), 760);
    EXPECT_GT(SampleAt(kCentre + 150.0f, kCentre), 600);
}

TEST_F(HeightMapTest, AZeroHeightDropsTheReliefAndAMoveKeepsTheSampledGrid)
{
    Draw("Image.new('RGB', (64, 64), (255, 255, 255)).save(folder + '/white.tga')\n");
    HeightMap* map = AddMap(Picture("white.tga"), Vec3(kCentre, 0, kCentre), 240, 240, 48);
    Settle();
    EXPECT_EQ(map->GetDeltaGridBuilds(), 1);
    map->BeginEdit(1);
    EXPECT_TRUE(Ground().IsBeingEdited());
    map->Move(Matrix(), Vec3(kCentre, 0, kCentre), Vec3(30, 0, 0));
    scene->Update();
    EXPECT_EQ(map->GetDeltaGridBuilds(), 1);
    EXPECT_EQ(SampleAt(kCentre + 140.0f, kCentre), 768);
    map->EndEdit();
    Settle();
    EXPECT_FALSE(Ground().IsBeingEdited());
    EXPECT_EQ(map->GetDeltaGridBuilds(), 2);
    map->Rotate(Matrix(), Vec3(kCentre + 30, 0, kCentre), Vec3(kCentre + 30, 0, kCentre), 0.0f, 0.3f);
    Settle();
    EXPECT_EQ(map->GetDeltaGridBuilds(), 3);

    map->SetPropertyText(7, "0", nullptr);
    std::string text;
    map->GetPropertyText(7, text, nullptr);
    EXPECT_EQ(text, "0.000000");
    Settle();
    EXPECT_EQ(SampleAt(kCentre + 30.0f, kCentre), 0);
    EXPECT_FALSE(map->HasDeltaGrid());
    // Scaling holds the sizes the panel allows.
    map->Scale(Matrix(), map->GetPosition(), map->GetPosition(), Vec3(240, 1, 240), Vec3(30, 0, -0.9f));
    EXPECT_EQ(map->GetSize(), Vec3(5952, 1, 60));
}

TEST_F(HeightMapTest, TheSamePictureInFourFormatsGivesTheSameRelief)
{
    Draw("img = Image.new('RGB', (128, 128))\n"
         "img.putdata([(x * 2, (x + y) % 256, y * 2) for y in range(128) for x in range(128)])\n"
         "for ext, opts in (('bmp', {}), ('tga', {}), ('png', {}), ('jpg', {'quality': 95})):\n"
         "    img.save(folder + '/ramp.' + ext, **opts)\n");
    std::vector<std::vector<int16_t>> reliefs;
    for (const char* ext : {"bmp", "tga", "png", "jpg"}) {
        HeightMap* map = AddMap(Picture(std::string("ramp.") + ext), Vec3(kCentre, 0, kCentre), 480, 480, 60);
        Settle();
        reliefs.push_back(Ground().Heights());
        scene->RemoveObject(map, true);
        Settle();
    }
    EXPECT_GT(*std::max_element(reliefs[0].begin(), reliefs[0].end()), 400);
    EXPECT_EQ(reliefs[1], reliefs[0]);
    EXPECT_EQ(reliefs[2], reliefs[0]);
    // JPEG within its tolerance: a few sixteenths.
    int worst = 0;
    for (size_t i = 0; i < reliefs[0].size(); ++i)
        worst = std::max(worst, std::abs(reliefs[3][i] - reliefs[0][i]));
    EXPECT_LE(worst, 24);
}

TEST_F(HeightMapTest, AMissingPictureUsesTheDefaultTextureAndSaysSo)
{
    HeightMap* map = AddMap("data\\heightmap\\no such picture.bmp", Vec3(kCentre, 0, kCentre), 240, 240, 48);
    Settle();
    EXPECT_GE(log->CountLinesWith("no such picture.bmp not found, loading default"), 1);
    // The default picture is a light grey: a relief over the whole rectangle.
    EXPECT_GT(SampleAt(kCentre, kCentre), 0);
    EXPECT_EQ(map->GetTexturePath(), "data\\heightmap\\no such picture.bmp");
}

TEST_F(HeightMapTest, PanelRecordsAndClassDefaults)
{
    HeightMap* map = AddMap(HeightMap::kDefaultPicture, Vec3(kCentre, 0, kCentre), 120, 120, 48);
    PropList list;
    map->GetProps(list);
    ASSERT_EQ(list.GetCount(), 6);
    EXPECT_EQ(list[0].value, "Edit Height Map");
    EXPECT_EQ(list[2].value, "data\\heightmap\\sample1.bmp");
    EXPECT_EQ(list[2].label, "data\\heightmap\\");
    EXPECT_EQ(list[2].extra, "Height Maps");
    EXPECT_EQ(list[5].params.find("Height"), list[5].params.size() - 6);
    HeightMap::InitClass();
    const PropList& defaults = HeightMap::DefaultProps();
    ASSERT_GE(defaults.GetCount(), 6);
    EXPECT_EQ(defaults[0].value, "Add Height Map");
    EXPECT_EQ(defaults[defaults.GetCount() - 1].value, "48.000000");
}
