// Every class whose record ends with an outline (and the height grid, whose control points are a list of heights),
// with the outlines a hostile file may hold: a claim of 65,536 points with none listed, 65,536 points listed at one
// place, 65,536 on a circle over the lot, and four points at +-1e30. Each opens, updates and saves, its outline holds
// no point the record did not list, and the save writes no more points than the record listed. (The benchmark
// bench/outline_records.cpp times the same records.)

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/HostileLandscapes.h"
#include "tests/objects/water/WaterTestSupport.h"

namespace {

using HostileLandscapes::OutlineCase;
using HostileLandscapes::OutlineClass;

// The "P%d" lines of a saved landscape.
int SavedPoints(const std::vector<uint8_t>& bytes)
{
    int count = 0;
    bool lineStart = true;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (lineStart && bytes[i] == 'P' && bytes[i + 1] >= '0' && bytes[i + 1] <= '9')
            ++count;
        lineStart = bytes[i] == '\n';
    }
    return count;
}

class OutlineRecordsTest : public WaterFixture,
                           public testing::WithParamInterface<std::tuple<OutlineClass, OutlineCase>>
{
};

TEST_P(OutlineRecordsTest, OpensUpdatesAndSavesNoMorePointsThanItListed)
{
    const auto [kind, outline] = GetParam();
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::OutlineRecord(kind, outline));
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "outline.qdt"));
    Settle();
    std::vector<Object*> made;
    const SceneObjectList& list = scene->GetObjects();
    for (int i = 0; i < list.GetCount(); ++i)
        if (std::string(list.GetUpdateObject(i)->GetClassName()) == HostileLandscapes::ClassName(kind))
            made.push_back(list.GetUpdateObject(i));
    ASSERT_EQ(made.size(), 1u) << "the record makes its object";
    const int listed = HostileLandscapes::ListedPoints(outline);
    const int saved = SavedPoints(scene->SaveToMemory());
    if (kind == OutlineClass::HeightGrid) {
        // Its control points are its lattice's (17 x 17 here): heights the record lists beyond them are dropped, and
        // a claim makes none.
        EXPECT_EQ(made[0]->GetNumPoints(), 17 * 17);
        EXPECT_EQ(saved, 17 * 17);
        return;
    }
    EXPECT_EQ(made[0]->GetNumPoints(), listed) << "points are those the record lists, whatever it claims";
    EXPECT_EQ(saved, listed);
    // The saved landscape opens again to the same points.
    const std::vector<uint8_t> again = scene->SaveToMemory();
    ASSERT_TRUE(scene->OpenFromMemory(again.data(), again.size(), "again.qdt"));
    Settle();
    EXPECT_EQ(SavedPoints(scene->SaveToMemory()), listed);
}

INSTANTIATE_TEST_SUITE_P(EveryOutlineClass, OutlineRecordsTest,
                         testing::Combine(testing::ValuesIn(HostileLandscapes::AllOutlineClasses()),
                                          testing::ValuesIn(HostileLandscapes::AllOutlineCases())),
                         [](const testing::TestParamInfo<OutlineRecordsTest::ParamType>& info) {
                             return std::string(HostileLandscapes::ClassName(std::get<0>(info.param))) + "_" +
                                    HostileLandscapes::CaseName(std::get<1>(info.param));
                         });

} // namespace
