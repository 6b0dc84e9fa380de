// The bundled fountain and waterfall drawn by both devices in the walkthrough: the trumpet fountain standing in a
// pond, its water moving, spraying and rippling at a fixed walkthrough time, and the two-step waterfall ledge pouring
// into a pond, then a jumping jet arcing into a pond and a sprinkler head's quarter fan, each against a golden
// picture (the software device's own; the hardware's block means near it).

#include <algorithm>
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/objects/water/WaterFeatureScenes.h"

namespace {

// The share of the picture's pixels inside the rectangle that are pale water or spray: every channel at least 150,
// blue at least red.
double PaleShare(const Image32& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    size_t pale = 0, all = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t p = picture.At(x, y);
            const uint32_t r = Image32::RedOf(p), g = Image32::GreenOf(p), b = Image32::BlueOf(p);
            pale += r >= 150 && g >= 150 && b >= 150 && b >= r ? 1 : 0;
            ++all;
        }
    return all ? static_cast<double>(pale) / static_cast<double>(all) : 0.0;
}

// The share of the pixels inside the rectangle that are water: blue well above red (the rock, the ground and the
// pond's floor are not).
double WaterShare(const Image32& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    size_t water = 0, all = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t p = picture.At(x, y);
            water += Image32::BlueOf(p) > Image32::RedOf(p) + 25 ? 1 : 0;
            ++all;
        }
    return all ? static_cast<double>(water) / static_cast<double>(all) : 0.0;
}

TEST_P(WaterFeatureScenesTest, ATrumpetFountainInAPondMatchesItsGoldenPicture)
{
    Pond* pond = AddPond(1100, 1100, 240, 240);
    Fountain* fountain = AddModel<Fountain>(ClassIds::Fountain, Fountain::kDefaultModel, Vec3(1220, 0, 1220), 0.0f);
    fountain->SetWaterValues(60.0f, 10.0f, 50.0f, 50.0f, 0);
    Settle();
    Walk({pond, fountain}, 30);
    ASSERT_EQ(fountain->GetAnimatedWater().size(), 1u);
    const Image32 picture = Frame(Vec3(1220, 80, 1060), Vec3(1220, 10, 1220));
    // The trumpet's pale water above the basin, in the picture's middle.
    EXPECT_GT(PaleShare(picture, kWidth * 3 / 8, kHeight / 4, kWidth * 5 / 8, kHeight * 3 / 4), 0.05) << DeviceName();
    ExpectGolden(picture, "fountain-trumpet-pond");
}

TEST_P(WaterFeatureScenesTest, TheWaterfallLedgeMatchesItsGoldenPicture)
{
    // The ledge stands on the ground at the pond's far side; its lower fall reaches over the pond's edge.
    Pond* pond = AddPond(1100, 1170, 260, 200);
    Waterfall* waterfall =
        AddModel<Waterfall>(ClassIds::Waterfall, Waterfall::kDefaultModel, Vec3(1230, 0, 1140), 0.0f);
    Settle();
    Walk({pond, waterfall}, 30);
    ASSERT_EQ(waterfall->GetSheetCount(), 2);
    const Image32 picture = Frame(Vec3(1230, 45, 1250), Vec3(1230, 20, 1150));
    // Between the boulders, below the horizon, the two falls' water covers the rock: before the sheets met their own
    // rock and faced the visitor only a strip where the lower fall lands showed.
    EXPECT_GT(WaterShare(picture, kWidth * 3 / 8, 45, kWidth * 5 / 8, 120), 0.2) << DeviceName();
    ExpectGolden(picture, "waterfall-ledge", kSheetsOutlierPermille);
}

// The correlation of the two pictures' brightness inside the rectangle: near 1 where one shows the other through a
// tint, near 0 where it hides it.
double BrightnessCorrelation(const Image32& picture, const Image32& other, uint32_t left, uint32_t top, uint32_t right,
                             uint32_t bottom)
{
    const auto brightness = [](uint32_t p) {
        return static_cast<double>(Image32::RedOf(p) + Image32::GreenOf(p) + Image32::BlueOf(p));
    };
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const double a = brightness(picture.At(x, y)), b = brightness(other.At(x, y));
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
            n += 1;
        }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0.0;
}

TEST_P(WaterFeatureScenesTest, AJumpingJetArcingIntoAPondMatchesItsGoldenPicture)
{
    Pond* pond = AddPond(1100, 1100, 240, 240);
    // Beside the pond, its water out for five seconds from the start: the whole arc is wet at the picture's time.
    auto* jet = static_cast<JumpingJet*>(app.CreateObject(ClassIds::JumpingJet));
    jet->Init(Vec3(1220, 0, 1080), 60.0f, 0.0f, 5.0f, 1.0f, 0.0f, 25.0f);
    scene->AddObject(jet, true);
    Settle();
    ASSERT_TRUE(jet->HasLanded());
    ASSERT_LT(jet->GetTravelTime(), 1.4f);
    const Vec3 eye(1020, 50, 1150), at(1220, 30, 1150);
    // Seen from the side: the first water just out of the nozzle, then the whole arc landing in the pond.
    Walk({pond, jet}, 1);
    const Image32 before = Frame(eye, at);
    Advance(2, 30);
    const Image32 picture = Frame(eye, at);
    // The arc's water over the pond, between the nozzle and where it lands (a thin rod: a few in a hundred pixels).
    EXPECT_GT(ChangedShare(picture, before, kWidth * 2 / 5, kHeight * 11 / 30, kWidth * 4 / 5, kHeight * 2 / 3, 24),
              0.015)
        << DeviceName();
    ExpectGolden(picture, "jumping-jet-pond");
}

// The mean colour of the pixels inside the rectangle, as red, green and blue.
std::array<double, 3> MeanColor(const Image32& picture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    std::array<double, 3> sum{};
    double all = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t p = picture.At(x, y);
            sum[0] += Image32::RedOf(p);
            sum[1] += Image32::GreenOf(p);
            sum[2] += Image32::BlueOf(p);
            ++all;
        }
    for (double& channel : sum)
        channel = all > 0 ? channel / all : 0.0;
    return sum;
}

TEST_P(WaterFeatureScenesTest, APondsWaterLooksBlueOverItsFloorWhicheverWayOneFaces)
{
    Pond* pond = AddPond(1100, 1100, 240, 240);
    Settle();
    ASSERT_NE(pond->GetWater(), nullptr);
    // Standing outside the rim on each of the four sides, looking at the pond's middle: the water mirrors a different
    // part of the environment each way, and must read as water every time.
    const Vec3 middle(1220, 0, 1220);
    const Vec3 eyes[] = {Vec3(1220, 60, 1040), Vec3(1220, 60, 1400), Vec3(1040, 60, 1220), Vec3(1400, 60, 1220)};
    std::vector<Image32> water;
    for (const Vec3& eye : eyes)
        water.push_back(Frame(eye, middle));
    // The same views of the bare floor: while its outline is being edited the pond holds no water.
    pond->BeginEdit(0);
    pond->Rebuild(3);
    ASSERT_EQ(pond->GetWater(), nullptr);
    // The middle of the picture, from just above the pond's middle down to the near rim: water in every view.
    const uint32_t left = kWidth * 3 / 8, right = kWidth * 5 / 8, top = kHeight / 2 - 10, bottom = kHeight - 4;
    for (size_t i = 0; i < std::size(eyes); ++i) {
        const std::array<double, 3> wet = MeanColor(water[i], left, top, right, bottom);
        const std::array<double, 3> dry = MeanColor(Frame(eyes[i], middle), left, top, right, bottom);
        const std::string seen = DeviceName() + " view " + std::to_string(i) + ": water " + std::to_string(wet[0]) +
                                 " " + std::to_string(wet[1]) + " " + std::to_string(wet[2]) + ", floor " +
                                 std::to_string(dry[0]) + " " + std::to_string(dry[1]) + " " + std::to_string(dry[2]);
        // Blue clearly above red and above green: water, not grey paving under a grey-green tint.
        EXPECT_GT(wet[2] - wet[0], 25.0) << seen;
        EXPECT_GT(wet[2] - wet[1], 10.0) << seen;
        // The floor alone is not blue, and the water changes its colour plainly.
        EXPECT_LT(dry[2] - dry[0], 20.0) << seen;
        EXPECT_GT((wet[2] - wet[0]) - (dry[2] - dry[0]), 30.0) << seen;
    }
}

TEST_P(WaterFeatureScenesTest, ASprinklerHeadsQuarterFanMatchesItsGoldenPicture)
{
    const Vec3 eye(1220, 300, 1120), at(1220, 0, 1220);
    const Image32 ground = Frame(eye, at);
    auto* head = static_cast<SprinklerHead*>(app.CreateObject(ClassIds::SprinklerHead));
    head->Init(Vec3(1220, 0, 1220), 90.0f, 120.0f, 0.0f, true);
    scene->AddObject(head, true);
    Settle();
    // From above and in front of the head, out of the walkthrough: the slice from +Z towards +X lies beyond the
    // head, on one side of the picture's upper half; the other side stays bare ground.
    const Image32 picture = Frame(eye, at);
    const double left = ChangedShare(picture, ground, 10, 10, kWidth / 2 - 10, kHeight / 2 - 10, 8);
    const double right = ChangedShare(picture, ground, kWidth / 2 + 10, 10, kWidth - 10, kHeight / 2 - 10, 8);
    // The slice tints the ground on its side and the ground's texture still shows through it (translucent, not
    // painted over); the other side is untouched.
    EXPECT_GT(right, 0.2) << DeviceName();
    EXPECT_LT(left, 0.01) << DeviceName();
    EXPECT_GT(BrightnessCorrelation(picture, ground, kWidth / 2 + 10, 10, kWidth - 10, kHeight / 2 - 10), 0.5)
        << DeviceName();
    ExpectGolden(picture, "sprinkler-head-quarter-fan");
}

INSTANTIATE_TEST_SUITE_P(BothDevices, WaterFeatureScenesTest, testing::Values(Kind::Software, Kind::Hardware),
                         [](const testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::Software ? std::string("Software") : std::string("Hardware");
                         });

} // namespace
