// Fountains: the motion table, the grid and the reach of each kind of water, sheets only in the walkthrough, sprays
// and ripples where the water lands on a pond, edits that hide the water, the five keys in their order, what a
// fountain stands on, its material-list entry, the perches it offers and records that hold no usable numbers.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PerchList.h"
#include "app/document/SceneQueries.h"
#include "app/document/TestRowFactories.h"
#include "app/document/properties/PropList.h"
#include "core/base/ObjectTable.h"
#include "core/io/ByteSink.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/effects/SoundEffect.h"
#include "engine/sound/SoundSystem.h"
#include "engine/water/WaterRippleEmitter.h"
#include "objects/water/FountainWaterBuilder.h"
#include "platform/sound/SoundDevice.h"
#include "support/LoopbackMeter.h"
#include "tests/objects/water/WaterFeatureTestSupport.h"

namespace {

// Writes small models made of solid boxes and named markers, places them in a scene as fountains
// and checks the water, effects, materials and saved text that come out. A model file is made
// first, AddFountain places it, and Settle lets the pending build finish before the nodes are
// read. Effects are looked for between StartWalkthrough and EndWalkthrough, which take the objects
// that join in, the pond among them where one is needed. Basin and Written serve several tests,
// while the motion and grid tests call plain functions and need no scene.
class FountainTest : public WaterFeatureFixture
{
protected:
    // A basin 40 across and 4 high under a nozzle of the kind at the height; its box is 40 x 40 wide.
    static std::string Basin(const std::string& nozzle, float height, const std::string& title = "basin")
    {
        // The title becomes the file name, so two models that must exist side by side need
        // different titles.
        const std::string name = "data\\fountain\\" + title + ".ism";
        // The nozzle's solid ends one unit below the marker: at height 30 it spans 4 to 29 and the
        // water starts at 30. The height must therefore stay above 5, or that solid turns upside
        // down.
        MakeModel(name, {{"basin", Solid(Vec3(-20, 0, -20), Vec3(20, 4, 20))},
                         {"nozzle", Solid(Vec3(-1, 4, -1), Vec3(1, height - 1.0f, 1))},
                         {nozzle, Marker(Vec3(0, height, 0))}});
        return name;
    }
    // Saves the object through a property stream into memory and hands the bytes back as text, so
    // that tests can search for keys, cut some out and compare two saves for equality.
    static std::string Written(Object& object)
    {
        ByteSink sink;
        PropertyStream stream(&sink);
        object.Save(stream);
        return std::string(sink.bytes.begin(), sink.bytes.end());
    }
};

// Records every perch offered.
class RecordingPerches : public PerchHost
{
public:
    void OfferPerch(const Vec3& point, Control& owner) override { offers.emplace_back(point, &owner); }
    // The owner is kept as a bare pointer for comparison only; the recorder neither owns it nor
    // keeps it alive.
    std::vector<std::pair<Vec3, Control*>> offers;
};

// Compares a layer with four consecutive floats in the order of the table: u scale, v scale, v
// speed, amplitude. The pointer may aim into the middle of a row, but four values must follow it.
void ExpectLayer(const DisplaceLayer& layer, const float* expected)
{
    EXPECT_FLOAT_EQ(layer.uScale, expected[0]);
    EXPECT_FLOAT_EQ(layer.vScale, expected[1]);
    EXPECT_FLOAT_EQ(layer.vSpeed, expected[2]);
    EXPECT_FLOAT_EQ(layer.amplitude, expected[3]);
}

} // namespace

// A table row holds four groups of four numbers: the first layer at low flow and at full flow,
// then the second layer at low flow and at full flow. Low is a flow of 10 and full is 100; flows
// outside are held to these ends.
TEST(FountainMotion, TheFlowPicksTheTableRowsAndBlendsBetweenThem)
{
    for (int type = 0; type < 3; ++type) {
        const float* row = FountainWaterMotion[type];
        float middle[16];
        // Groups 0 to 3 and 8 to 11 are averaged with the group four places on, which gives the
        // halfway blend. The other groups merely average a number with itself and are not
        // compared, as the cases point only at middle and middle + 8.
        for (int i = 0; i < 16; ++i)
            middle[i] = (row[i] + row[i < 4 || (i >= 8 && i < 12) ? i + 4 : i]) * 0.5f;
        // Flow 55 lies exactly halfway, (55 - 10) / (100 - 10) = 0.5, so it must give the plain
        // averages. A flow that is no number falls back to the low end.
        const struct
        {
            float flow;
            const float* first;
            const float* second;
        } cases[] = {{10.0f, row, row + 8},
                     {0.0f, row, row + 8},
                     {-50.0f, row, row + 8},
                     {100.0f, row + 4, row + 12},
                     {150.0f, row + 4, row + 12},
                     {55.0f, middle, middle + 8},
                     {std::numeric_limits<float>::quiet_NaN(), row, row + 8}};
        for (const auto& c : cases) {
            SCOPED_TRACE("type " + std::to_string(type) + " flow " + std::to_string(c.flow));
            DisplaceLayer first, second;
            FountainMotionAt(static_cast<FountainWaterType>(type), c.flow, first, second);
            ExpectLayer(first, c.first);
            ExpectLayer(second, c.second);
        }
    }
    // Bell and trumpet move alike; sheets scroll faster at low flow.
    EXPECT_FLOAT_EQ(FountainWaterMotion[2][2], 0.5f);
    // Index 15 is the last number of the last group, the second layer's amplitude at full flow;
    // index 2 above is the first layer's v speed at low flow. Fixed numbers are needed here
    // because the loop compares the table with itself and would not notice a changed entry.
    EXPECT_FLOAT_EQ(FountainWaterMotion[0][15], 1.25f);
}

TEST(FountainMotion, GridCountsAreHeldTo32To64)
{
    // The huge and infinite counts do not fit an int32_t, so they have to be limited while still
    // floats; converting them first would be undefined. A count that is no number takes the lower
    // end.
    const struct
    {
        float count;
        int32_t grid;
    } cases[] = {{0.0f, 32},
                 {31.6f, 32},
                 {32.0f, 32},
                 {32.4f, 32},
                 {40.0f, 40},
                 {63.4f, 63},
                 {63.6f, 64},
                 {64.0f, 64},
                 {1e30f, 64},
                 {-1e30f, 32},
                 {std::numeric_limits<float>::quiet_NaN(), 32},
                 {std::numeric_limits<float>::infinity(), 64}};
    for (const auto& c : cases)
        EXPECT_EQ(FountainGridCount(c.count), c.grid) << c.count;
}

// Each case places one fountain and reads back the grid, the top, the bottom and the opacity of
// its water. The third nozzle name shows that upper case and a suffix still mark a bell.
TEST_F(FountainTest, TheEditorShowsWholeWaterFromEachNozzleToTheBottomOfTheBox)
{
    // In the tall case the water runs from 120 down to 119 - 44 = 75. At the two units a row of
    // the first cases, those 45 units also need fewer than 32 rows, so the count is raised again.
    const struct
    {
        const char* nozzle;
        float height;
        float bottom; // of the water, above the fountain's ground
        int columns;
        int rows;
    } cases[] = {
        // 40 wide: R = 26, 82 columns held to 64; 30 high: 15 rows raised to 32.
        {"fx_trump", 30.0f, 0.0f, 64, 32},
        {"fx_bell", 30.0f, 0.0f, 64, 32},
        {"FX_Bell_2", 30.0f, 0.0f, 64, 32},
        // 120 high: the water ends 40 + 4 below the top of the drawn parts (the nozzle's top at 119; marker parts
        // are never drawn and bound nothing).
        {"fx_bell", 120.0f, 119.0f - 44.0f, 64, 32},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.nozzle) + " at " + std::to_string(c.height));
        // The running number gives each case a model file of its own and moves it 100 along x, so
        // the basins, 40 wide, stay clear of each other.
        Fountain* fountain = AddFountain(Basin(c.nozzle, c.height, "nozzle" + std::to_string(count)),
                                         Vec3(400.0f + 100.0f * static_cast<float>(count), 0, 400));
        ++count;
        Settle();
        const std::vector<ModelNode*> water = Nodes(*fountain, "WaterMesh");
        ASSERT_EQ(water.size(), 1u);
        // The marker has done its work once the water is built, and it must be gone from the
        // model.
        EXPECT_TRUE(Nodes(*fountain, "fx_").empty());
        ASSERT_EQ(water[0]->meshes.GetCount(), 1);
        const std::vector<Vec3> points = WorldPoints(*fountain, *water[0]);
        // The vertices lie row by row, columns to a row, so vertex k of row r has the index r *
        // columns + k. Point 0 therefore belongs to the top row.
        ASSERT_EQ(points.size(), static_cast<size_t>(c.columns * c.rows));
        // Heights are measured from the bottom of the fountain's box, which keeps the expected
        // numbers independent of the ground's height.
        const float base = fountain->GetBounds().min.y;
        float lowest = 1e9f;
        for (const Vec3& p : points)
            lowest = std::min(lowest, p.y);
        EXPECT_NEAR(lowest - base, c.bottom, 0.05f);
        // The first row is the nozzle's centre; outside the walkthrough every vertex is opaque.
        EXPECT_NEAR(points[0].y - base, c.height, 0.05f);
        // The alpha is the top byte of the packed colour, hence the shift by 24.
        for (uint32_t color : ColorsOf(*water[0]->meshes[0]))
            ASSERT_EQ(color >> 24, 255u);
        // The nozzle is passed through by rays and the water undoes the model's turn and scale.
        ASSERT_EQ(Nodes(*fountain, "nozzle").size(), 1u);
        EXPECT_TRUE(Nodes(*fountain, "nozzle")[0]->flags & ModelNode::Bone);
    }
}

// The fountain's water mirrors the sky of the moment: a time of day chosen after the water was built shows on it at
// the next draw.
TEST_F(FountainTest, ItsWaterMirrorsTheSkyChosenAfterItWasBuilt)
{
    // The sky is chosen before the fountain is placed, so the first check sees the picture the
    // water was built with.
    Texture* morning = ChooseSky(1);
    ASSERT_NE(morning, nullptr);
    Fountain* fountain = AddFountain(Basin("fx_trump", 30.0f), Vec3(400, 0, 400));
    Settle();
    EXPECT_EQ(WaterPictures(*fountain), std::vector<Texture*>{morning});
    Texture* noon = ChooseSky(2);
    ASSERT_NE(noon, nullptr);
    // Were both skies the same picture, the last check would pass even if the water had kept the
    // old one.
    ASSERT_NE(noon, morning);
    // Nothing but a draw happens between the change of sky and the check: no rebuild is asked for
    // and Settle is not called.
    DrawInView(*fountain);
    EXPECT_EQ(WaterPictures(*fountain), std::vector<Texture*>{noon});
}

// A model with sheets alone shows no water in the editor, while one with a bell as well shows both
// kinds there.
TEST_F(FountainTest, SheetsWaitForTheWalkthroughUnlessANozzleThrowsWater)
{
    // Both markers name sheets, in two spellings, and both must count.
    MakeModel("data\\fountain\\lips.ism", {{"bowl", Solid(Vec3(-20, 0, -20), Vec3(20, 20, 20))},
                                           {"fx_waterfall", Marker(Vec3(0, 21, 0))},
                                           {"fx_wfall_b", Marker(Vec3(0, 21, 0))}});
    MakeModel("data\\fountain\\both.ism", {{"bowl", Solid(Vec3(-20, 0, -20), Vec3(20, 20, 20))},
                                           {"fx_bell", Marker(Vec3(0, 30, 0))},
                                           {"fx_waterfall", Marker(Vec3(0, 21, 0))}});
    Fountain* lips = AddFountain("data\\fountain\\lips.ism", Vec3(400, 0, 400));
    Fountain* both = AddFountain("data\\fountain\\both.ism", Vec3(600, 0, 400));
    Settle();
    EXPECT_TRUE(Nodes(*lips, "WaterMesh").empty());
    // With no water built, the two markers are still in the model, ready for the walkthrough to
    // turn them into sheets.
    EXPECT_EQ(Nodes(*lips, "fx_").size(), 2u);
    EXPECT_EQ(Nodes(*both, "WaterMesh").size(), 2u);
    StartWalkthrough({lips, both});
    EXPECT_EQ(Nodes(*lips, "WaterMesh").size(), 2u);
    EXPECT_EQ(lips->GetAnimatedWater().size(), 2u);
    EXPECT_EQ(lips->GetAnimatedWater()[0].type, FountainWaterType::Sheet);
    // The end must bring the editor's state back: the sheets go, and so do their entries in the
    // animated water.
    EndWalkthrough({lips, both});
    EXPECT_TRUE(Nodes(*lips, "WaterMesh").empty());
    EXPECT_TRUE(lips->GetAnimatedWater().empty());
}

// The flow's part of the scale is 1 + (flow - 10) / 45, so 55 gives 2 and 100 gives 3. It is not
// held at the low end: a flow of 0 gives 1 - 10 / 45, which is 1 - 2 / 9.
TEST_F(FountainTest, PartEffectsScaleWithTheSizeAndTheUnclampedFlow)
{
    Fountain* fountain = AddFountain(Basin("fx_trump", 30.0f), Vec3(400, 0, 400));
    const struct
    {
        float flow;
        float scale;
    } cases[] = {{10.0f, 1.0f}, {0.0f, 1.0f - 2.0f / 9.0f}, {100.0f, 3.0f}, {55.0f, 2.0f}};
    for (const auto& c : cases) {
        fountain->SetWaterValues(c.flow, 10.0f, 50.0f, 50.0f, 100);
        EXPECT_NEAR(fountain->PartEffectScale(), c.scale, 1e-5f) << c.flow;
    }
    // The loop ends at flow 55, where the flow alone doubles the scale. Back at 10 its factor is
    // 1, so the 2 expected below comes from the doubled size.
    fountain->SetWaterValues(10.0f, 10.0f, 50.0f, 50.0f, 100);
    fountain->SetSize(fountain->GetModelExtent() * 2.0f, true);
    EXPECT_NEAR(fountain->PartEffectScale(), 2.0f, 1e-5f);
}

TEST_F(FountainTest, TheWalkthroughCutsTheWaterAtThePondAndSpraysAndRipplesThere)
{
    Pond* pond = AddPond(Rectangle(200, 200, 400, 400));
    // A column on a low plinth in the middle of the pond: the trumpet falls onto the pond's water.
    MakeModel("data\\fountain\\column.ism", {{"plinth", Solid(Vec3(-20, 0, -20), Vec3(20, 1, 20))},
                                             {"column", Solid(Vec3(-3, 0, -3), Vec3(3, 40, 3))},
                                             {"fx_trump", Marker(Vec3(0, 41, 0))}});
    Fountain* fountain = AddFountain("data\\fountain\\column.ism", Vec3(400, 0, 400));
    // The values are flow, transparency, spray size, spray density and sound volume, the order in
    // which they are saved. Flow 60 sets the ripple strength, density 50 the spacing of the sprays
    // and volume 70 the sound checked below.
    fountain->SetWaterValues(60.0f, 10.0f, 50.0f, 50.0f, 70);
    Settle();
    StartWalkthrough({pond, fountain});
    const std::vector<ModelNode*> water = Nodes(*fountain, "WaterMesh");
    ASSERT_EQ(water.size(), 1u);
    ASSERT_EQ(fountain->GetAnimatedWater().size(), 1u);
    const std::vector<Vec3> points = WorldPoints(*fountain, *water[0]);
    const std::vector<uint32_t> colors = ColorsOf(*water[0]->meshes[0]);
    const int columns = 64;
    ASSERT_EQ(points.size(), colors.size());
    // The rows are worked out from the vertex count because the height decides them; the columns
    // are already at their upper limit of 64.
    const int rows = static_cast<int>(points.size()) / columns;
    // Each column is cut where it first meets the water: below that row it is clear.
    const float level = pond->GetWaterLevel();
    int cutColumns = 0;
    for (int k = 0; k < columns; ++k) {
        // A cut equal to rows means that the column never reached the water. The search starts at
        // row 1, since row 0 is the nozzle's centre, and it stops at the first row that is low
        // enough.
        int cut = rows;
        for (int r = 1; r < rows && cut == rows; ++r)
            if (points[static_cast<size_t>(r * columns + k)].y <= level + 0.01f)
                cut = r;
        if (cut == rows)
            continue;
        ++cutColumns;
        // The cut row itself must be clear too, not just the rows below it.
        for (int r = cut; r < rows; ++r)
            EXPECT_EQ(colors[static_cast<size_t>(r * columns + k)] >> 24, 0u) << k << " " << r;
    }
    // The pond surrounds the plinth, so no column may miss its water. This also keeps the loop
    // above from passing without having checked anything.
    EXPECT_EQ(cutColumns, columns);
    // Sprays at least the spacing (6 - 3 x 0.5) apart, ripples of the flow's strength twice a second.
    std::vector<Vec3> sprays;
    // The starting values are ones no ripple should have, so the comparisons below fail if no
    // ripple is found.
    float strength = -1.0f, interval = -1.0f;
    int ripples = 0, sounds = 0;
    EffectList& effects = scene->GetEffects();
    // One pass sorts the scene's effects by their type. Strength and interval are kept from the
    // last ripple met, which is enough because the fountain's ripples share one flow.
    for (int i = 0; i < effects.GetCount(); ++i) {
        Effect* effect = effects.GetAt(i);
        if (auto* emitter = dynamic_cast<ParticleEmitter*>(effect))
            sprays.push_back(emitter->Pos);
        if (auto* ripple = dynamic_cast<WaterRippleEmitter*>(effect)) {
            ++ripples;
            strength = ripple->Strength;
            interval = ripple->Interval;
        }
        if (auto* sound = dynamic_cast<SoundEffect*>(effect)) {
            ++sounds;
            EXPECT_EQ(sound->Volume, 70);
        }
    }
    EXPECT_GE(sprays.size(), 4u);
    // Each pair is compared once. The small allowance takes up rounding for sprays that lie
    // exactly 4.5 apart.
    for (size_t i = 0; i < sprays.size(); ++i)
        for (size_t j = i + 1; j < sprays.size(); ++j)
            EXPECT_GE((sprays[i] - sprays[j]).Length() + 1e-3f, 4.5f);
    EXPECT_GE(ripples, 4);
    // Flow 60 as a fraction is 0.6, and a tenth of it is the strength, 0.06. The interval is in
    // seconds, so 0.5 means two ripples a second.
    EXPECT_FLOAT_EQ(strength, 0.6f * 0.1f);
    EXPECT_FLOAT_EQ(interval, 0.5f);
    EXPECT_EQ(sounds, 1);
    // The end of the walkthrough takes every effect of the fountain away.
    EndWalkthrough({pond, fountain});
    EXPECT_EQ(CountEffects(ClassIds::ParticleEmitter), 0);
    EXPECT_EQ(CountEffects(ClassIds::WaterRippleEmitter), 0);
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
}

// The water sound heard on the sound system's loopback device: running water while the walkthrough lasts, its
// loudness following the fountain's SoundVolume (half the volume, half the amplitude), silence after the end.
TEST_F(FountainTest, TheWaterSoundIsHeardOnTheLoopbackDeviceAtTheFountainsVolume)
{
    std::unique_ptr<SoundDevice> output = SoundDevice::OpenLoopback(22050, 2, SoundSampleType::Float32);
    ASSERT_NE(output, nullptr) << "no loopback device";
    // The meter must be made before the device is handed over: the move leaves output empty, while
    // the device itself stays at the address the meter was given.
    LoopbackMeter meter(*output);
    services.StartSound(app.GetSoundSystem(), std::move(output));
    std::filesystem::create_directories(folder->Path("data/sound"));
    // The fixture's data folder needs its own copy of the recording, so that the fountain's sound
    // can be found there.
    std::filesystem::copy_file(std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "sound" / "waterfall_slow.wav",
                               folder->Path("data/sound/waterfall_slow.wav"),
                               std::filesystem::copy_options::overwrite_existing);
    Pond* pond = AddPond(Rectangle(200, 200, 400, 400));
    Fountain* fountain = AddFountain(Basin("fx_trump", 30.0f), Vec3(400, 0, 400));
    Settle();
    // The listener stands at the fountain, nearer than the sound's least distance: no fading with distance.
    app.GetSoundSystem().SetListener(Vec3(400, 10, 400), Vec3(0, 0, 1), Vec3(0, 1, 0));
    // Plays one walkthrough at the given volume and returns the loudness of the left and right
    // channels. It also checks that nothing is heard once the walkthrough has ended.
    const auto heard = [&](int32_t volume) {
        fountain->SetWaterValues(60.0f, 10.0f, 50.0f, 50.0f, volume);
        StartWalkthrough({pond, fountain});
        // At 22050 frames a second this passes over the first tenth of a second, so the start of
        // the sound does not colour the half second measured next.
        meter.Skip(2205);
        meter.Render(22050 / 2);
        // The loudness is read before the walkthrough ends, because the meter is used again for
        // the silence afterwards.
        const std::pair<double, double> playing(meter.Rms(0), meter.Rms(1));
        EndWalkthrough({pond, fountain});
        // The effects go at the next frame's deletions.
        ObjectTable::Get().RunPendingDeletions();
        // Another tenth of a second lets the sound run out before the silence is measured.
        meter.Skip(2205);
        meter.Render(2205);
        EXPECT_EQ(meter.Peak(), 0.0) << "the sound goes with the walkthrough";
        return playing;
    };
    const std::pair<double, double> full = heard(100), half = heard(50), none = heard(0);
    // Running water: loud enough to hear on both sides, never clipped.
    EXPECT_GT(full.first, 0.02);
    EXPECT_GT(full.second, 0.02);
    // The listener stands at the fountain, so neither side may be favoured.
    EXPECT_NEAR(full.first / full.second, 1.0, 0.05);
    EXPECT_LT(meter.Peak(), 1.0);
    // The ratio to the full volume is checked rather than a fixed level, so the test does not
    // depend on how loud the recording is.
    EXPECT_NEAR(half.first / full.first, 0.5, 0.02);
    EXPECT_NEAR(half.second / full.second, 0.5, 0.02);
    EXPECT_LT(none.first, full.first * 1e-3);
}

// The spacing is 6 - 3 x density / 100: density 100 gives 3, 50 gives 4.5 and 0 gives 6. A spray
// size of 0 stops the sprays whatever the density is.
TEST_F(FountainTest, SpraySizeAndDensityThinOrStopTheSprays)
{
    MakeModel("data\\fountain\\one.ism", {{"plinth", Solid(Vec3(-20, 0, -20), Vec3(20, 1, 20))},
                                          {"column", Solid(Vec3(-3, 0, -3), Vec3(3, 40, 3))},
                                          {"fx_bell", Marker(Vec3(0, 41, 0))}});
    const struct
    {
        float size;
        float density;
        float spacing;
        bool sprays;
    } cases[] = {{50.0f, 100.0f, 3.0f, true}, {50.0f, 0.0f, 6.0f, true}, {0.0f, 50.0f, 4.5f, false}};
    std::vector<size_t> counts;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.density));
        Fountain* fountain = AddFountain("data\\fountain\\one.ism", Vec3(400, 0, 400));
        fountain->SetWaterValues(20.0f, 10.0f, c.size, c.density, 100);
        Settle();
        StartWalkthrough({fountain});
        std::vector<Vec3> sprays;
        for (int i = 0; i < scene->GetEffects().GetCount(); ++i)
            if (auto* emitter = dynamic_cast<ParticleEmitter*>(scene->GetEffects().GetAt(i)))
                sprays.push_back(emitter->Pos);
        // For size 0 the list must be empty, and the distance check below then has no pairs to
        // compare.
        EXPECT_EQ(!sprays.empty(), c.sprays);
        for (size_t i = 0; i < sprays.size(); ++i)
            for (size_t j = i + 1; j < sprays.size(); ++j)
                EXPECT_GE((sprays[i] - sprays[j]).Length() + 1e-3f, c.spacing);
        counts.push_back(sprays.size());
        EndWalkthrough({fountain});
        // The next case uses the same place, so this fountain has to go first; otherwise its
        // sprays could be counted again.
        scene->DeleteObject(fountain, true);
    }
    // The denser sprays lie closer: at least as many.
    EXPECT_GE(counts[0], counts[1]);
    // Two builds at one place thin their sprays apart: the second throws its own where the first's lie.
    Fountain* owner = AddFountain("data\\fountain\\one.ism", Vec3(900, 0, 900));
    // The builder is called directly here, without StartWalkthrough, so the scene has to be told
    // by hand that a walkthrough is running.
    scene->SetLiveviewRunning(true);
    std::vector<Vec3List> made;
    // Each pass uses a new builder and a new node with the same owner and the same numbers, so a
    // difference could only come from something kept outside the builder.
    for (int build = 0; build < 2; ++build) {
        FountainWaterBuilder twin;
        ModelNode water("WaterMesh", owner->GetModel());
        twin.Build(FountainWaterType::Bell, *owner, water, Material(), Vec3(400, 30, 400),
                   Box(Vec3(380, 0, 380), Vec3(420, 30, 420)), 0.5f, 0.5f, 0.2f, true);
        made.push_back(twin.GetSprays());
    }
    // Two empty lists would also be equal, so the first build must have thrown something.
    ASSERT_GT(made[0].Size(), 0);
    EXPECT_EQ(made[0], made[1]);
    scene->SetLiveviewRunning(false);
    FountainWaterBuilder builder;
    ModelNode node("WaterMesh", owner->GetModel());
    // The builder takes the density as a fraction: 1.0 gives the closest spacing, 6 - 3 = 3. The
    // box is only 6 wide and 10 high, so both grid counts are raised to 32.
    builder.Build(FountainWaterType::Bell, *owner, node, Material(), Vec3(0, 10, 0),
                  Box(Vec3(-3, 0, -3), Vec3(3, 10, 3)), 0.5f, 1.0f, 0.2f, false);
    EXPECT_FLOAT_EQ(builder.GetSpraySpacing(), 3.0f);
    EXPECT_EQ(builder.GetColumns(), 32);
    EXPECT_EQ(builder.GetRows(), 32);
}

// The edit is tried twice, first during a walkthrough and then in the editor, where the fountain
// is also moved.
TEST_F(FountainTest, AnEditHidesTheWaterAndItsEndRebuildsItOnce)
{
    Fountain* fountain = AddFountain(Basin("fx_trump", 30.0f), Vec3(400, 0, 400));
    Settle();
    // In the walkthrough an edit takes the effects and the animation away.
    StartWalkthrough({fountain});
    EXPECT_GT(CountEffects(ClassIds::SoundEffect), 0);
    fountain->BeginEdit(1);
    // The effects must be gone as soon as BeginEdit returns; no update runs in between.
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    EXPECT_EQ(CountEffects(ClassIds::ParticleEmitter), 0);
    EXPECT_TRUE(fountain->GetAnimatedWater().empty());
    fountain->EndEdit();
    EndWalkthrough({fountain});
    // In the editor the model shows no water while it is dragged.
    ASSERT_EQ(Nodes(*fountain, "WaterMesh").size(), 1u);
    fountain->BeginEdit(1);
    EXPECT_TRUE(Nodes(*fountain, "WaterMesh").empty());
    // Earlier builds have written the same line, so only the difference from this count tells how
    // many builds the edit causes.
    const int before = LogLinesWith("Fountain build time:");
    // Each move is followed by an update, which would rebuild the water if the open edit did not
    // hold it back.
    for (float x : {410.0f, 420.0f, 430.0f}) {
        fountain->Move(Matrix(), Vec3(x, 0, 400), Vec3(10, 0, 0));
        scene->Update();
        EXPECT_TRUE(Nodes(*fountain, "WaterMesh").empty());
    }
    // The end of the edit only marks the rebuild as pending; the next update carries it out. The
    // second update shows that it is not done again.
    fountain->EndEdit();
    EXPECT_TRUE(fountain->IsRebuildPending());
    scene->Update();
    scene->Update();
    EXPECT_EQ(LogLinesWith("Fountain build time:") - before, 1);
    EXPECT_EQ(Nodes(*fountain, "WaterMesh").size(), 1u);
    EXPECT_FALSE(fountain->IsRebuildPending());
}

TEST_F(FountainTest, TheKeysRoundTripInTheirOrderAndAMissingKeyReadsZero)
{
    Fountain* fountain = AddFountain(Basin("fx_trump", 30.0f), Vec3(400, 0, 400));
    fountain->SetWaterValues(35.5f, 22.0f, 80.0f, 10.0f, 64);
    const std::string text = Written(*fountain);
    // The search starts at the aspect key, so the five keys must come after it.
    const size_t aspect = text.find("Aspect=");
    const std::vector<std::string> keys = {"FlowRate=35.500000", "Transparency=22.000000", "SpraySize=80.000000",
                                           "SprayDensity=10.000000", "SoundVolume=64"};
    size_t at = aspect;
    ASSERT_NE(at, std::string::npos);
    // Each search starts where the previous key was found, so a key written too early is not found
    // and the test fails. Order is checked this way, though other keys may lie between.
    for (const std::string& key : keys) {
        const size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }
    auto* again = static_cast<Fountain*>(app.CreateObject(ClassIds::Fountain));
    Read(*again, text);
    EXPECT_EQ(Written(*again), text);
    // Without the transparency and the volume: they read 0, the others keep their places.
    std::string older = text;
    // Removes the whole line including its line break: the length runs from the key to one past
    // the next '\n'. The volume below is cut off together with all that follows it.
    older.erase(older.find("Transparency="),
                older.find('\n', older.find("Transparency=")) + 1 - older.find("Transparency="));
    older.erase(older.find("SoundVolume="));
    auto* old = static_cast<Fountain*>(app.CreateObject(ClassIds::Fountain));
    Read(*old, older);
    EXPECT_FLOAT_EQ(old->GetFlowRate(), 35.5f);
    // The 0 comes from reading a record without the key; the values around it show that the gap
    // does not shift them.
    EXPECT_FLOAT_EQ(old->GetTransparency(), 0.0f);
    EXPECT_FLOAT_EQ(old->GetSpraySize(), 80.0f);
    EXPECT_FLOAT_EQ(old->GetSprayDensity(), 10.0f);
    EXPECT_EQ(old->GetSoundVolume(), 0);
    // These two were never added to the scene, so the test deletes them itself.
    app.DeleteObject(again);
    app.DeleteObject(old);
}

TEST_F(FountainTest, OneWaterFeaturesItemAndThePanelsModelRow)
{
    Fountain* fountain = AddFountain(Basin("fx_trump", 30.0f, "trumpet"), Vec3(400, 0, 400));
    // The entry's name carries the model's file name without folder and extension, which is why
    // this basin gets the title trumpet.
    const auto materials = Materials();
    ASSERT_EQ(materials.count("Fountain (trumpet)"), 1u);
    EXPECT_EQ(materials.at("Fountain (trumpet)").category, "Water Features");
    EXPECT_FLOAT_EQ(materials.at("Fountain (trumpet)").quantity, 1.0f);
    EXPECT_EQ(materials.at("Fountain (trumpet)").unitKind, 0);
    PropList list;
    fountain->GetProps(list);
    // Find gives a negative index for a missing property, so this has to hold before the index is
    // used.
    ASSERT_GE(list.Find(Accessory::kPropModel), 0);
    // The pointer leads into the list and stays good only as long as the list is not changed.
    const Prop* model = &list[list.Find(Accessory::kPropModel)];
    EXPECT_EQ(model->label, "data\\fountain\\");
    EXPECT_EQ(model->extra, "Fountains");
    EXPECT_EQ(model->flags, static_cast<uint32_t>(ClassIds::Fountain));
    EXPECT_EQ(list[0].value, "Edit Fountain");
    // The class is initialised before its default properties are read. Their first row says Add,
    // where a placed fountain's says Edit.
    Fountain::InitClass();
    const PropList& defaults = Fountain::DefaultProps();
    ASSERT_GE(defaults.Find(Accessory::kPropModel), 0);
    EXPECT_EQ(defaults[defaults.Find(Accessory::kPropModel)].value, "data\\fountain\\trumpet.ism");
    EXPECT_EQ(defaults[0].value, "Add Fountain");
}

// The block's bottom shows what it stands on: 0 is the ground beneath the pond and 20 is the top
// of the deck.
TEST_F(FountainTest, AFountainGoesThroughAPondToTheGroundAndStandsOnADeck)
{
    MakeModel("data\\fountain\\block.ism", {{"block", Solid(Vec3(-5, 0, -5), Vec3(5, 10, 5))}});
    const Vec3 onPond(400, 0, 1000), onDeck(800, 0, 1000);
    AddStandIn<StandInPondBox>(onPond);
    AddStandIn<StandInDeck>(onDeck);
    // The pond and the deck must be in the scene before the blocks are placed. The heights are
    // then read straight after AddFountain, without Settle.
    scene->Update();
    EXPECT_NEAR(AddFountain("data\\fountain\\block.ism", onPond)->GetBounds().min.y, 0.0f, 1e-3f);
    EXPECT_NEAR(AddFountain("data\\fountain\\block.ism", onDeck)->GetBounds().min.y, 20.0f, 1e-3f);
}

TEST_F(FountainTest, BirdPartsOfferTheirCentreToTheInstalledPerchesOncePerWalkthrough)
{
    MakeModel("data\\fountain\\birds.ism",
              {{"basin", Solid(Vec3(-20, 0, -20), Vec3(20, 4, 20))}, {"fx_bird", Marker(Vec3(10, 5, -4))}});
    Fountain* fountain = AddFountain("data\\fountain\\birds.ism", Vec3(400, 0, 400));
    Settle();
    // With nothing installed the part is only removed.
    StartWalkthrough({fountain});
    EXPECT_TRUE(Nodes(*fountain, "fx_bird").empty());
    EndWalkthrough({fountain});
    RecordingPerches perches;
    // Declared after the recorder, the installation is undone before the recorder is destroyed, so
    // the host never points at a dead object.
    ScopedInstall<PerchHost> install(&perches);
    StartWalkthrough({fountain});
    // The first walkthrough removed the bird part, so an offer in the second one also shows that
    // the part came back in between.
    ASSERT_EQ(perches.offers.size(), 1u);
    // The marker's place in the model is moved by the fountain's position. The height comes from
    // the box's bottom, which is y = 0 in this model.
    const Vec3 expected = Vec3(10, 5, -4) + Vec3(400, fountain->GetBounds().min.y, 400);
    EXPECT_NEAR((perches.offers[0].first - expected).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(perches.offers[0].second, fountain);
    // A bird part makes no water and no sound.
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    EndWalkthrough({fountain});
    EXPECT_EQ(perches.offers.size(), 1u);
}

// Each odd number is used for all four float values at once, with the smallest int32_t as the
// volume. The water must still be built, with finite vertices, sprays, scale and alpha.
TEST_F(FountainTest, NumbersThatAreNoneOrHugeKeepTheWaterFinite)
{
    Pond* pond = AddPond(Rectangle(200, 200, 400, 400));
    const std::string model = Basin("fx_trump", 30.0f);
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    for (float value : values) {
        SCOPED_TRACE(value);
        Fountain* fountain = AddFountain(model, Vec3(400, 0, 400));
        fountain->SetWaterValues(value, value, value, value, INT32_MIN);
        Settle();
        StartWalkthrough({pond, fountain});
        const std::vector<ModelNode*> water = Nodes(*fountain, "WaterMesh");
        ASSERT_EQ(water.size(), 1u);
        for (const MeshVertex& v : VerticesOf(*water[0]->meshes[0]))
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
        for (int i = 0; i < scene->GetEffects().GetCount(); ++i) {
            if (auto* emitter = dynamic_cast<ParticleEmitter*>(scene->GetEffects().GetAt(i))) {
                ASSERT_TRUE(std::isfinite(emitter->MinSize) && std::isfinite(emitter->MaxSize) &&
                            std::isfinite(emitter->Alpha));
            }
        }
        EXPECT_TRUE(std::isfinite(fountain->PartEffectScale()));
        EXPECT_TRUE(std::isfinite(fountain->WaterAlpha()));
        // The stored values are kept.
        EXPECT_EQ(std::isnan(fountain->GetFlowRate()), std::isnan(value));
        if (!std::isnan(value)) {
            EXPECT_EQ(fountain->GetFlowRate(), value);
        }
        EndWalkthrough({pond, fountain});
        scene->DeleteObject(fountain, true);
    }
}

TEST_F(FountainTest, TenThousandNozzlesBuildTheFirstOnesAndLogOnce)
{
    std::vector<NamedPart> parts{{"basin", Solid(Vec3(-20, 0, -20), Vec3(20, 4, 20))}};
    // The places repeat after 40 nozzles: number 39 stands at x = 19 and number 40 at -20 again.
    // The names stay unique through the number at their end.
    for (int i = 0; i < 10000; ++i)
        parts.push_back({"fx_bell" + std::to_string(i), Marker(Vec3(static_cast<float>(i % 40) - 20.0f, 30, 0))});
    MakeModel("data\\fountain\\many.ism", parts);
    Fountain* fountain = AddFountain("data\\fountain\\many.ism", Vec3(400, 0, 400));
    Settle();
    EXPECT_EQ(Nodes(*fountain, "WaterMesh").size(), static_cast<size_t>(Fountain::kMaxNozzles));
    // One line a build.
    const int before = LogLinesWith("nozzles; the others make no water");
    fountain->RebuildWater();
    EXPECT_EQ(LogLinesWith("nozzles; the others make no water") - before, 1);
    EXPECT_EQ(Nodes(*fountain, "WaterMesh").size(), static_cast<size_t>(Fountain::kMaxNozzles));
}

TEST_F(FountainTest, AFountainDeletedWhileItsSpraysRunLeavesNoEffectBehind)
{
    Pond* pond = AddPond(Rectangle(200, 200, 400, 400));
    Fountain* fountain = AddFountain(Basin("fx_trump", 30.0f), Vec3(400, 0, 400));
    Settle();
    StartWalkthrough({pond, fountain});
    // Without a running spray the checks after the deletion would prove nothing.
    ASSERT_GT(CountEffects(ClassIds::ParticleEmitter), 0);
    scene->DeleteObject(fountain, true);
    EXPECT_EQ(CountEffects(ClassIds::ParticleEmitter), 0);
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    // One more update after the deletion must get by without the fountain, although its
    // walkthrough was never ended.
    scene->Update();
}

// The model file named here is not made by the test. The fountain still gets a model, but one
// without parts that make water or sound.
TEST_F(FountainTest, AMissingModelGivesTheDefaultModelAndNoWater)
{
    Fountain* fountain = AddFountain("data\\fountain\\gone.ism", Vec3(400, 0, 400));
    Settle();
    ASSERT_NE(fountain->GetModel(), nullptr);
    EXPECT_TRUE(Nodes(*fountain, "WaterMesh").empty());
    StartWalkthrough({fountain});
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
}

// The Test menu's rows make every bundled fountain and waterfall, and each builds the water its parts mark.
TEST_F(FountainTest, TheTestRowsMakeEveryBundledFountainAndWaterfallWithItsWater)
{
    // The real models are copied into the fixture's folder, because the rows name them by paths
    // relative to the data.
    for (const char* family : {"fountain", "waterfall"})
        std::filesystem::copy(
            std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / family, folder->Path(std::string("data/") + family),
            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    Pond* pond = AddPond(Rectangle(100, 100, 1200, 300));
    // The fountains' counts are the same in the editor and in the walkthrough, while the
    // waterfalls show none of their sheets until it starts. The wall basin has no surface in
    // either, yet it still sounds.
    const struct
    {
        const char* className;
        const char* file;
        int water;  // surfaces or sheets in the walkthrough
        int editor; // surfaces in the editor
    } rows[] = {
        {"Fountain", "data\\fountain\\trumpet.ism", 1, 1},      {"Fountain", "data\\fountain\\bell.ism", 1, 1},
        {"Fountain", "data\\fountain\\tier2.ism", 2, 2},        {"Fountain", "data\\fountain\\wallbasin.ism", 0, 0},
        {"Waterfall", "data\\waterfall\\waterfall5.ism", 2, 0}, {"Waterfall", "data\\waterfall\\spillway1.ism", 1, 0}};
    std::vector<Object*> features;
    float x = 200.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const TestRowFactories::Factory* make = TestRowFactories::Find(row.className);
        ASSERT_NE(make, nullptr);
        Object* object = (*make)(row.file, Vec3(x, 0, 250));
        // Six features 180 apart stand at x = 200 to 1100, in one line along the pond.
        x += 180.0f;
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassName(), std::string(row.className));
        auto* placed = dynamic_cast<Accessory*>(object);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->GetModelName(), row.file);
        scene->AddObject(object, true);
        // The list runs in step with rows: a feature that cannot be made ends the test, so index i
        // means the same row in both.
        features.push_back(object);
    }
    Settle();
    for (size_t i = 0; i < features.size(); ++i) {
        auto* placed = static_cast<Accessory*>(features[i]);
        // The fountains' water and the waterfalls' sheets have different node names, so both are
        // counted and added.
        const size_t water = Nodes(*placed, "WaterMesh").size() + Nodes(*placed, "waterfall").size();
        EXPECT_EQ(water, static_cast<size_t>(rows[i].editor)) << rows[i].file;
        // The catalog's still water is shown only by the waterfalls in the editor.
        EXPECT_EQ(Nodes(*placed, "preview").empty(), features[i]->IsKindOf(ClassIds::Fountain)) << rows[i].file;
    }
    // The pond joins the walkthrough as the last entry and has no row of its own, so the loop
    // below stops one short of the end.
    features.push_back(pond);
    StartWalkthrough(features);
    for (size_t i = 0; i + 1 < features.size(); ++i) {
        auto* placed = static_cast<Accessory*>(features[i]);
        const size_t water = Nodes(*placed, "WaterMesh").size() + Nodes(*placed, "waterfall").size();
        EXPECT_EQ(water, static_cast<size_t>(rows[i].water)) << rows[i].file;
        EXPECT_TRUE(Nodes(*placed, "preview").empty()) << rows[i].file;
    }
    // Every fountain and waterfall with water sounds; the wall fountain's spout sprays and its basin ripples.
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 6);
    EndWalkthrough(features);
}
