// Waterfalls: sheet markers read from part names (and the names that mark nothing), sheets built only in the
// walkthrough, incomplete sheets logged, the grid from the lip and the drop, a column's fall, splash and fades, and
// what the editor shows.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/GeometricQueries.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/effects/SoundEffect.h"
#include "objects/water/WaterfallSheetBuilder.h"
#include "tests/objects/water/WaterFeatureTestSupport.h"

namespace {

// Builds models of one ledge and two sheets for the tests below. A corner's number is the digit
// that ends its part name, and the numbers run round the sheet: 0 and 1 are the ends of the lip, 2
// lies at the foot under 1, and 3 at the foot under 0.
class WaterfallTest : public WaterFeatureFixture
{
protected:
    // The four corner parts of a sheet under the prefix: the lip from (x0, top, z0) to (x1, top, z0), the foot at
    // the bottom height at z1; a missing corner is left out.
    static void AddCorners(std::vector<NamedPart>& parts, const std::string& prefix, float x0, float x1, float top,
                           float z0, float bottom, float z1, int missing = -1)
    {
        // The order matters, since the index becomes the name's suffix. Going round the outline
        // keeps 0 and 3 on the x0 side and 1 and 2 on the x1 side; swapping the last two would
        // cross the sheet.
        const Vec3 corners[4] = {Vec3(x0, top, z0), Vec3(x1, top, z0), Vec3(x1, bottom, z1), Vec3(x0, bottom, z1)};
        // The default of -1 equals no index, so all four corners are added.
        for (int k = 0; k < 4; ++k)
            if (k != missing)
                parts.push_back({prefix + "_" + std::to_string(k), Marker(corners[k])});
    }
    // A ledge 10 high over z -100..0, 200 wide, and the sheets' corners.
    static std::string Ledge(const std::string& title, int missing = -1)
    {
        // The ledge and the preview part are ordinary parts of the model; the preview is what the
        // editor shows in place of the sheets.
        std::vector<NamedPart> parts{{"ledge", Solid(Vec3(-100, 0, -100), Vec3(100, 10, 0))},
                                     {"preview_water", Solid(Vec3(-20, 10, -20), Vec3(20, 10.2f, 60))}};
        // The missing corner applies to this sheet alone, so sheet 1 is complete in every model
        // made here. The lips are 40 and 30 long, and the two spellings of the prefix are both
        // used.
        AddCorners(parts, "fx_wfall0", -20, 20, 10.5f, -20, 0.5f, 60, missing);
        AddCorners(parts, "fx_wf1", 30, 60, 10.5f, -20, 0.5f, 60);
        // The title becomes the file name, and from there it reaches the log lines and the name in
        // the material list, as in "Waterfall (deck)".
        const std::string name = "data\\waterfall\\" + title + ".ism";
        MakeModel(name, parts);
        return name;
    }
};

} // namespace

// The prefix is matched in either case, the sheet number must fit a signed 32-bit integer, and the
// corner must be 0 to 3. Text after the corner digit is ignored, so "fx_wf7_1extra" is corner 1 of
// sheet 7.
TEST(WaterfallMarkers, CornerNamesGiveTheSheetAndTheCornerOrNothing)
{
    const struct
    {
        const char* name;
        bool marks;
        int32_t number;
        int32_t corner;
    } cases[] = {
        {"fx_wfall0_0", true, 0, 0},
        {"fx_wf1_3", true, 1, 3},
        {"FX_WFALL12_2", true, 12, 2},
        {"fx_wf7_1extra", true, 7, 1},
        {"fx_wf3_9", false, -1, -1},
        {"fx_wf2_", false, -1, -1},
        {"fx_wf-1_0", false, -1, -1},
        {"fx_wf2", false, -1, -1},
        {"fx_wf999999999_0", true, 999999999, 0},
        {"fx_wf99999999999_0", false, -1, -1},
        {"fx_wf2147483647_1", true, 2147483647, 1},
        {"fx_wf2147483648_1", false, -1, -1},
        {"fx_waterfall", false, -1, -1},
        {"fx_rip", false, -1, -1},
    };
    for (const auto& c : cases) {
        // Both start at 0 and not at -1, so the rows that mark nothing prove that ParseCorner
        // itself writes -1 on a refusal.
        int32_t number = 0, corner = 0;
        EXPECT_EQ(Waterfall::ParseCorner(c.name, number, corner), c.marks) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_EQ(corner, c.corner) << c.name;
    }
}

// The expected counts fit one column or row for each 4 units, held within 32 to 128 columns and 64
// to 128 rows. A lip of 200 gives 50 columns, and one of 600 would give 150 but stops at 128.
TEST(WaterfallMarkers, TheGridFollowsTheLipAndTheDrop)
{
    const struct
    {
        float lip;
        int32_t columns;
    } lips[] = {{100.0f, 32}, {600.0f, 128}, {200.0f, 50}, {512.0f, 128}, {0.0f, 32}};
    // The second length is half the first, and the longer one decides: 200 with 100 gives 50
    // columns, where 100 alone would give the minimum of 32.
    for (const auto& c : lips)
        EXPECT_EQ(WaterfallSheetBuilder::ColumnsFor(c.lip, c.lip * 0.5f), c.columns) << c.lip;
    EXPECT_EQ(WaterfallSheetBuilder::RowsFor(100.0f), 64);
    EXPECT_EQ(WaterfallSheetBuilder::RowsFor(400.0f), 100);
    // A huge drop and one that is not a number must still end in a usable row count. Converting
    // either straight to an integer is undefined in C++, so the limits have to apply first.
    EXPECT_EQ(WaterfallSheetBuilder::RowsFor(1e30f), 128);
    EXPECT_EQ(WaterfallSheetBuilder::RowsFor(std::nanf("")), 64);
    // The largest gap between points at equal shares: here at the far end.
    const Vec3List a{Vec3(0, 0, 0), Vec3(10, 0, 0)};
    // The gap grows from 5 at the start to 30 at the end. A step count of 0 must still reach the
    // end, so it gives 30 too, and a line measured against itself gives 0.
    const Vec3List b{Vec3(0, 0, 5), Vec3(10, 0, 30)};
    EXPECT_NEAR(MaxPolylineGap(a, b, 10.0f, PolylineLength(b, false), 2), 30.0f, 1e-4f);
    EXPECT_NEAR(MaxPolylineGap(a, b, 10.0f, PolylineLength(b, false), 0), 30.0f, 1e-4f);
    EXPECT_NEAR(MaxPolylineGap(a, a, 10.0f, 10.0f, 17), 0.0f, 1e-6f);
}

TEST_F(WaterfallTest, AColumnSlidesOffTheLedgeFallsFasterEachRowAndSplashesOnce)
{
    // The column falls over this separate ledge, which covers z 300 to 400 once placed. The
    // waterfall that owns the builder stands far off at 1200, so its own ledge is not under the
    // column.
    MakeModel("data\\accessory\\ledge.ism", {{"ledge", Solid(Vec3(-100, 0, -100), Vec3(100, 10, 0))}});
    auto* ledge = static_cast<Accessory*>(app.CreateObject(ClassIds::Accessory));
    ledge->Init("data\\accessory\\ledge.ism", Vec3(400, 0, 400), Vec3(), Vec3(), 0.0f, false, true);
    scene->AddObject(ledge, true);
    Settle();
    const float base = ledge->GetBounds().min.y;
    const float top = ledge->GetBounds().max.y;
    ASSERT_NEAR(top - base, 10.0f, 1e-3f);
    Waterfall* owner = AddWaterfall(Ledge("owner"), Vec3(1200, 0, 1200));
    scene->SetLiveviewRunning(true);
    WaterfallSheetBuilder builder;
    constexpr int kRows = 64;
    // The row count given here must match the size of both arrays and the step passed to
    // FillColumn.
    builder.Begin(*owner, 0.5f, 0.5f, 0.3f, true, kRows);
    std::vector<MeshVertex> vertices(kRows);
    std::vector<uint32_t> colors(kRows);
    const Vec3 pA(400, top + 0.5f, 380), pB(400, base, 460);
    // The step of 1/63 takes row 0 to pA and row 63 to pB. The run is 80 units in z, about 1.27 a
    // row, so with even spacing row 16 would be the first beyond the ledge's edge at 400.
    builder.FillColumn(vertices.data(), colors.data(), 1, pA, pB, 0.0f, 0.0f, 1.0f / (kRows - 1));
    // On the ledge the sheet lies on it; past its edge it falls 0.96, then 1.92, then 2.88 further each row.
    int edge = -1;
    for (int r = 0; r < kRows && edge < 0; ++r)
        if (vertices[static_cast<size_t>(r)].position.z > 400.0f)
            edge = r;
    // Also fails when no row passed the edge, as edge is then still -1, and so guards the index
    // edge - 1 below.
    ASSERT_GT(edge, 2);
    // The first row past the edge is still at the ledge's height, and the fall starts with the row
    // after it: top - 0.96, then top - 2.88.
    EXPECT_NEAR(vertices[static_cast<size_t>(edge - 1)].position.y, top, 1e-3f);
    EXPECT_NEAR(vertices[static_cast<size_t>(edge)].position.y, top, 1e-3f);
    EXPECT_NEAR(vertices[static_cast<size_t>(edge + 1)].position.y - vertices[static_cast<size_t>(edge)].position.y,
                -19.2f * 0.05f, 1e-3f);
    EXPECT_NEAR(vertices[static_cast<size_t>(edge + 2)].position.y - vertices[static_cast<size_t>(edge + 1)].position.y,
                -38.4f * 0.05f, 1e-3f);
    // It lands on the ground beyond 10 units from the lip with one splash.
    EXPECT_NEAR(vertices[kRows - 1].position.y, base, 1e-3f);
    // Must stop the test when it fails, because the next lines read the first splash.
    ASSERT_EQ(builder.GetSprays().Size(), 1);
    EXPECT_GT((builder.GetSprays()[0] - pA).Length(), 10.0f);
    // The splash may lie up to half a unit off the ground, hence the wider tolerance.
    EXPECT_NEAR(builder.GetSprays()[0].y, base, 0.5f + 1e-3f);
    // The first two rows fade in and the last eight out.
    const uint32_t fades[8] = {223, 191, 159, 127, 95, 63, 31, 0};
    // Alpha is the top byte of the colour. Row 1 has half of 255, cut to 127.
    EXPECT_EQ(colors[0] >> 24, 0u);
    EXPECT_EQ(colors[1] >> 24, 127u);
    for (int r = 2; r < kRows - 8; ++r)
        EXPECT_EQ(colors[static_cast<size_t>(r)] >> 24, 255u) << r;
    // Each of the last rows loses 32 more: 255 - 32 = 223, down to 31, and the eighth would be -1
    // and is held at 0.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(colors[static_cast<size_t>(kRows - 8 + k)] >> 24, fades[k]) << k;
}

TEST_F(WaterfallTest, TheEditorShowsThePlainModelAndTheWalkthroughBuildsEachSheet)
{
    Waterfall* waterfall = AddWaterfall(Ledge("two"), Vec3(400, 0, 400));
    Settle();
    EXPECT_EQ(Nodes(*waterfall, "preview").size(), 1u);
    // Two sheets with four corner parts each; the search text matches both spellings of the
    // prefix.
    EXPECT_EQ(Nodes(*waterfall, "fx_wf").size(), 8u);
    EXPECT_TRUE(Nodes(*waterfall, "waterfall").empty());
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    StartWalkthrough({waterfall});
    EXPECT_TRUE(Nodes(*waterfall, "preview").empty());
    EXPECT_TRUE(Nodes(*waterfall, "fx_wf").empty());
    ASSERT_EQ(Nodes(*waterfall, "waterfall0").size(), 1u);
    ASSERT_EQ(Nodes(*waterfall, "waterfall1").size(), 1u);
    EXPECT_EQ(waterfall->GetSheetCount(), 2);
    // One sound serves the whole waterfall, however many sheets it has.
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 1);
    // A lip 40 long: 32 columns; the first and last are clear.
    ModelNode* sheet = Nodes(*waterfall, "waterfall0")[0];
    EXPECT_TRUE(sheet->flags & ModelNode::Bone);
    const std::vector<uint32_t> colors = ColorsOf(*sheet->meshes[0]);
    // Colours are stored row after row with 32 to a row, so r * 32 is the first column and r * 32
    // + 31 the last.
    ASSERT_EQ(colors.size() % 32, 0u);
    const size_t rows = colors.size() / 32;
    EXPECT_GE(rows, 64u);
    for (size_t r = 0; r < rows; ++r) {
        EXPECT_EQ(colors[r * 32] >> 24, 0u) << r;
        EXPECT_EQ(colors[r * 32 + 31] >> 24, 0u) << r;
    }
    for (const MeshVertex& v : VerticesOf(*sheet->meshes[0]))
        ASSERT_TRUE(std::isfinite(v.position.y));
    EXPECT_EQ(LogLinesWith("Waterfall build time:"), 2);
    // Ending the walkthrough must undo all that starting it did: sheets and sound go, and the
    // preview part returns.
    EndWalkthrough({waterfall});
    EXPECT_TRUE(Nodes(*waterfall, "waterfall").empty());
    EXPECT_EQ(Nodes(*waterfall, "preview").size(), 1u);
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    EXPECT_EQ(waterfall->GetSheetCount(), 0);
}

// The sheets mirror the sky of the moment: a time of day chosen in the walkthrough shows on them at the next draw.
TEST_F(WaterfallTest, ItsSheetsMirrorTheSkyChosenAfterTheyWereBuilt)
{
    Texture* morning = ChooseSky(1);
    ASSERT_NE(morning, nullptr);
    Waterfall* waterfall = AddWaterfall(Ledge("two"), Vec3(400, 0, 400));
    Settle();
    StartWalkthrough({waterfall});
    ASSERT_EQ(waterfall->GetSheetCount(), 2);
    EXPECT_EQ(WaterPictures(*waterfall), (std::vector<Texture*>{morning, morning}));
    Texture* sunset = ChooseSky(4);
    ASSERT_NE(sunset, nullptr);
    // If both times of day gave the same picture, the last check would pass without any update.
    ASSERT_NE(sunset, morning);
    // The picture is exchanged while drawing, so this has to come between the choice of sky and
    // the check.
    DrawInView(*waterfall);
    EXPECT_EQ(WaterPictures(*waterfall), (std::vector<Texture*>{sunset, sunset}));
    EndWalkthrough({waterfall});
}

TEST_F(WaterfallTest, AnIncompleteSheetIsLoggedAndTheOthersAreBuilt)
{
    const std::string model = Ledge("incomplete", 2);
    Waterfall* waterfall = AddWaterfall(model, Vec3(400, 0, 400));
    Settle();
    StartWalkthrough({waterfall});
    // Logged once for the sheet, not once for each of its three remaining corners.
    EXPECT_EQ(LogLinesWith(model + ": Ignoring incomplete waterfall"), 1);
    EXPECT_TRUE(Nodes(*waterfall, "waterfall0").empty());
    EXPECT_EQ(Nodes(*waterfall, "waterfall1").size(), 1u);
    EXPECT_EQ(waterfall->GetSheetCount(), 1);
}

TEST_F(WaterfallTest, NamesThatMarkNoCornerAreOnlyRemoved)
{
    std::vector<NamedPart> parts{{"ledge", Solid(Vec3(-100, 0, -100), Vec3(100, 10, 0))}};
    for (const char* name : {"fx_wf999999999_0", "fx_wf2_", "fx_wf-1_0", "fx_wf3_9", "fx_wf99999999999_1"})
        parts.push_back({name, Marker(Vec3(0, 11, -10))});
    // The name is well formed, but the part has no marker. It counts as no corner: otherwise sheet
    // 4 would add a second line to the log count below.
    parts.push_back({"fx_wf4_0", nullptr});
    MakeModel("data\\waterfall\\hostile.ism", parts);
    Waterfall* waterfall = AddWaterfall("data\\waterfall\\hostile.ism", Vec3(400, 0, 400));
    Settle();
    StartWalkthrough({waterfall});
    EXPECT_TRUE(Nodes(*waterfall, "fx_wf").empty());
    EXPECT_EQ(waterfall->GetSheetCount(), 0);
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    // The one real corner of sheet 999999999 is an incomplete sheet, logged once.
    EXPECT_EQ(LogLinesWith("Ignoring incomplete waterfall"), 1);
}

TEST_F(WaterfallTest, AWaterfallStandsOnADeckAndPricesAsOneItem)
{
    const Vec3 onDeck(800, 0, 1000), onPond(400, 0, 1000);
    AddStandIn<StandInDeck>(onDeck);
    AddStandIn<StandInPondBox>(onPond);
    scene->Update();
    // The deck lifts the waterfall to 20, while over the pond box it stays at 0.
    EXPECT_NEAR(AddWaterfall(Ledge("deck"), onDeck)->GetBounds().min.y, 20.0f, 1e-3f);
    EXPECT_NEAR(AddWaterfall(Ledge("pond"), onPond)->GetBounds().min.y, 0.0f, 1e-3f);
    const auto materials = Materials();
    ASSERT_EQ(materials.count("Waterfall (deck)"), 1u);
    EXPECT_EQ(materials.at("Waterfall (deck)").category, "Water Features");
    Waterfall::InitClass();
    const PropList& defaults = Waterfall::DefaultProps();
    // Find gives a negative index for a property that is absent, so this must hold before the list
    // is indexed.
    ASSERT_GE(defaults.Find(Accessory::kPropModel), 0);
    EXPECT_EQ(defaults[defaults.Find(Accessory::kPropModel)].value, "data\\waterfall\\waterfall5.ism");
    EXPECT_EQ(defaults[defaults.Find(Accessory::kPropModel)].extra, "Waterfalls");
}
