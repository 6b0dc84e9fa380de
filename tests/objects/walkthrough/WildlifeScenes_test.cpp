// The walkthrough's wildlife drawn by both devices: koi swimming under a pond's water and each bird species sitting
// on its perch, against golden pictures (the software device's own; the hardware's block means near it).

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PerchList.h"
#include "app/document/objects/SceneHost.h"
#include "objects/walkthrough/Bird.h"
#include "objects/walkthrough/Fish.h"
#include "tests/objects/water/WaterFeatureScenes.h"

namespace {

class WildlifeScenesTest : public WaterFeatureScenesTest
{
};

// The pixels inside the rectangle that turned to koi colours seen through the water: redder against blue than the
// same pixel of the walk without fish by a margin that the water's own ripples never reach.
size_t KoiPixels(const Image32& picture, const Image32& without, uint32_t left, uint32_t top, uint32_t right,
                 uint32_t bottom)
{
    size_t koi = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint32_t p = picture.At(x, y), q = without.At(x, y);
            const int warmth = Image32::RedOf(p) - Image32::BlueOf(p);
            const int before = Image32::RedOf(q) - Image32::BlueOf(q);
            koi += warmth > before + 25 ? 1 : 0;
        }
    return koi;
}

TEST_P(WildlifeScenesTest, KoiSwimmingInAPondMatchTheirGoldenPicture)
{
    Pond* pond = AddPond(1100, 1100, 240, 240);
    Settle();
    // The walk's water without fish, then the same walk with the most wildlife: the koi under the water's surface.
    settings->wildlifeAmount = 0;
    Walk({pond}, 30);
    const Vec3 eye(1220, 170, 1020), at(1220, -10, 1220);
    const Image32 empty = Frame(eye, at);
    pond->EndLiveview();
    scene->SetLiveviewRunning(false);
    settings->wildlifeAmount = 3;
    Walk({pond}, 30);
    scene->CommitChanges(true);
    ASSERT_EQ(OfClass(ClassIds::Fish).size(), 6u);
    const Image32 picture = Frame(eye, at);
    // Inside the pond: the fish change the water's picture in small patches, some of them in their own colours.
    const uint32_t left = 20, top = 45, right = 180, bottom = 140;
    EXPECT_GE(KoiPixels(picture, empty, left, top, right, bottom), 6u) << DeviceName();
    const double changed = ChangedShare(picture, empty, left, top, right, bottom, 24);
    EXPECT_GT(changed, 0.002) << DeviceName();
    EXPECT_LT(changed, 0.03) << DeviceName();
    ExpectGolden(picture, "koi-pond");
    pond->EndLiveview();
}

// The scene's own host with a perch list of the test's.
class PerchingHost : public SceneHost
{
public:
    PerchList* GetPerchList() const override { return list; }
    bool IsWalkthroughRunning() const override { return true; }
    void DeleteObjectLater(Object& object) override { real->DeleteObjectLater(object); }
    void AddObjectLater(Object& object) override { real->AddObjectLater(object); }
    Object* GetTerrain() const override { return real->GetTerrain(); }
    bool AttachEffect(Effect& effect, Control* owner) override { return real->AttachEffect(effect, owner); }
    void RemoveEffectsOf(const Object& object) override { real->RemoveEffectsOf(object); }
    void GetSceneBounds(Box& out) const override { real->GetSceneBounds(out); }
    PerchList* list = nullptr;
    SceneHost* real = nullptr;
};

TEST_P(WildlifeScenesTest, ABirdOnItsPerchMatchesItsGoldenPicture)
{
    // One perch on the bare ground; a bird of each species in turn flies in, and is seen close once it has sat for
    // two seconds.
    Walk({}, 1);
    PerchList perches;
    PerchingHost host;
    host.list = &perches;
    host.real = &SceneHost::Get();
    ScopedInstall<SceneHost> hostInstall;
    hostInstall.Install(&host);
    Bird::AddPerch(Vec3(1220, 0, 1220));
    ASSERT_EQ(perches.GetCount(), 1);
    int step = 0;
    for (int species = 0; species < 3; ++species) {
        auto* bird = static_cast<Bird*>(app.CreateObject(ClassIds::Bird));
        bird->SetSpecies(species);
        bird->LoadAssets();
        scene->AddObject(bird, true);
        bird->StartArrival();
        const int last = step + 2400;
        while (step < last && bird->GetState() != Bird::kPerched) {
            ++step;
            Advance(step, step);
        }
        ASSERT_EQ(bird->GetState(), Bird::kPerched) << Bird::kSpecies[species];
        Advance(step + 1, step + 40);
        step += 40;
        const Image32 picture = Frame(Vec3(1220, 7, 1204), Vec3(1220, 3, 1220));
        ExpectGolden(picture, std::string("bird-perched-") + Bird::kSpecies[species]);
        scene->DeleteObject(bird, true);
        perches.GetAt(0)->occupant = ObjectHandle();
    }
    scene->CommitChanges(true);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, WildlifeScenesTest, testing::Values(Kind::Software, Kind::Hardware),
                         [](const testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::Software ? std::string("Software") : std::string("Hardware");
                         });

} // namespace
