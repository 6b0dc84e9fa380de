// Opening a landscape builds each edging, rock border, hedge and fence, each stream's water and each pond's rocks and
// water, once: not from its record on a ground that is not made yet and again when the first update makes it. The one
// build of an outline object stands on the finished ground: building it again there gives what the open gave. Each
// path and stream draws its mask once, from its open outline.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/model/Model.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/structures/fences/Fence.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/water/Stream.h"
#include "tests/objects/water/WaterTestSupport.h"

namespace {

std::string BoxText(const Box& box)
{
    std::ostringstream out;
    out << box.min.x << ',' << box.min.y << ',' << box.min.z << " - " << box.max.x << ',' << box.max.y << ','
        << box.max.z;
    return out.str();
}

// How many times the object was built, and what the build made; -1 for an object of another class.
struct Built
{
    int64_t builds = -1;
    std::string made;
};

Built BuiltOf(Object& object)
{
    if (auto* edging = dynamic_cast<Edging*>(&object))
        return {edging->GetBuildCount(), BoxText(edging->GetModel()->GetBounds())};
    if (auto* hedge = dynamic_cast<Hedge*>(&object))
        return {hedge->GetBuildCount(), BoxText(hedge->GetModel()->GetBounds())};
    if (auto* fence = dynamic_cast<Fence*>(&object))
        return {fence->GetBuildCount(), BoxText(fence->GetModel()->GetBounds())};
    if (auto* border = dynamic_cast<RockBorder*>(&object))
        return {border->GetBuildCount(), BoxText(border->GetModel()->GetBounds())};
    if (auto* stream = dynamic_cast<Stream*>(&object)) {
        std::ostringstream made;
        made << stream->GetBankA().Size() << ' ' << stream->GetBankB().Size();
        for (const uint8_t alpha : stream->GetUnsmoothedAlpha())
            made << ' ' << static_cast<int>(alpha);
        return {stream->GetWaterBuilds(), made.str()};
    }
    if (auto* pond = dynamic_cast<Pond*>(&object)) {
        std::ostringstream made;
        made << pond->GetRockCount() << ' ' << pond->GetRockRuns() << ' ' << pond->GetRockLength() << ' '
             << BoxText(pond->GetRockModel()->GetBounds());
        return {pond->GetWaterBuilds(), made.str()};
    }
    return {};
}

class OpenBuildsOnceTest : public WaterFixture, public testing::WithParamInterface<const char*>
{
};

TEST_P(OpenBuildsOnceTest, EachObjectFollowingTheGroundIsBuiltOnceOnTheFinishedGround)
{
    const std::filesystem::path seed =
        std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "scene_open" / GetParam();
    std::ifstream file(seed, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty()) << seed;
    ASSERT_TRUE(scene->OpenFromMemory(bytes.data(), bytes.size(), GetParam()));
    // The open's own update has run; the frames after it find nothing changed.
    Settle();
    std::vector<Object*> followers;
    const SceneObjectList& list = scene->GetObjects();
    int paths = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        Object* object = list.GetUpdateObject(i);
        if (auto* path = dynamic_cast<Path*>(object)) {
            ++paths;
            EXPECT_EQ(path->GetMaskDraws(), 1) << object->GetClassName() << " " << i;
        }
        const Built built = BuiltOf(*object);
        if (built.builds < 0)
            continue;
        followers.push_back(object);
        // A stream whose banks are no numbers, or a pond without area (hostile records), builds no water at all.
        if (dynamic_cast<Stream*>(object) || dynamic_cast<Pond*>(object))
            EXPECT_LE(built.builds, 1) << object->GetClassName() << " " << i;
        else
            EXPECT_EQ(built.builds, 1) << object->GetClassName() << " " << i;
    }
    EXPECT_FALSE(followers.empty());
    if (std::string(GetParam()).starts_with("water_features"))
        EXPECT_GT(paths, 0);
    for (Object* object : followers) {
        // A pond's rim reads the streams, which the open may have built after it: its rocks alone are compared.
        if (auto* pond = dynamic_cast<Pond*>(object)) {
            const Built opened = BuiltOf(*object);
            pond->Rebuild(Region::kRebuildChange);
            EXPECT_EQ(BuiltOf(*object).made, opened.made) << "the open laid the rocks on the finished ground";
            continue;
        }
        // A stream's water reads the ponds after it in the update order, which a change of the ground, the open's
        // among them, builds after it: a stream is not compared with a build on the settled landscape.
        auto* outline = dynamic_cast<OutlineObject*>(object);
        if (!outline)
            continue;
        const Built opened = BuiltOf(*object);
        outline->Rebuild();
        const Built again = BuiltOf(*object);
        EXPECT_EQ(again.builds, 2) << object->GetClassName();
        EXPECT_EQ(again.made, opened.made) << object->GetClassName() << ": the open built it on the finished ground";
    }
}

// Each class among them: the sample garden has every one, the others more of some.
INSTANTIATE_TEST_SUITE_P(Seeds, OpenBuildsOnceTest,
                         testing::Values("sample_garden.qdt", "water_features.qdt", "water_features_hostile.qdt",
                                         "walls.qdt", "fences.qdt", "fences_hostile.qdt", "hedges.qdt",
                                         "hedges_hostile.qdt"),
                         [](const testing::TestParamInfo<const char*>& seed) {
                             std::string name = seed.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
