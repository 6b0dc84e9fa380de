// Dimension chains: plain and marked lines, the height over the highest ground, a colour seen without a rebuild,
// the class hidden and shown by the "Dimensions" setting, and their records in landscapes.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "app/document/TimeOfDaySubscriber.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "tests/objects/structures/AnnotationsFixture.h"

namespace {

// Builds dimensions from chains of points over a ground the tests can raise, and checks them at
// three levels: the computed points, the line strips sent to the device and the text of a saved
// scene. Changes to elevation or ground need a rebuild, while colour and selection are read when
// the lines are drawn; the build count tells the two apart. The helpers empty the device's record
// before drawing, gather a saved scene as a string and look the class up among the scene's hidden
// ones.
class DimensionTest : public AnnotationsFixture
{
protected:
    // The line strips DrawLines sends to the device.
    std::vector<std::vector<LineVertex>> DrawnStrips(Dimension& dimension)
    {
        // The device keeps a record of its calls, so it is emptied first and the strips returned
        // belong to this draw alone.
        device->ClearCalls();
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 800, 600));
        dimension.DrawLines(context);
        std::vector<std::vector<LineVertex>> strips;
        // The strips stay in the order they were drawn. The tests rely on this, taking the first
        // strip for the first dimension line.
        for (const DeviceCall& call : device->CallsNamed("DrawLineStrip"))
            strips.push_back(call.lineVertices);
        return strips;
    }
    std::string Saved()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    bool Hidden() const
    {
        const std::vector<int32_t>& hidden = scene->GetObjects().GetHiddenClasses();
        return std::find(hidden.begin(), hidden.end(), ClassIds::Dimension) != hidden.end();
    }
};

TEST_F(DimensionTest, ALineOfTwelveIsPlainAndALongerOneIsMarkedAndShortened)
{
    // A line is marked only when it is longer than 12. It then loses 6 at each end: the one of 240
    // runs from 606 to 834, and the one of 12.01 still keeps 0.01, so its ends never cross.
    const struct
    {
        float length;
        bool marked;
    } cases[] = {{12.0f, false}, {12.01f, true}, {5.0f, false}, {240.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Dimension* dimension = MakeDimension({Vec3(600, 0, 600), Vec3(600 + c.length, 0, 600)});
        const std::vector<std::vector<LineVertex>> strips = DrawnStrips(*dimension);
        // Fatal, because the next lines read the first strip, which must exist.
        ASSERT_GE(strips.size(), 3u) << "the line and the two extension lines";
        const std::vector<LineVertex>& line = strips.front();
        ASSERT_EQ(line.size(), 2u);
        const float inset = c.marked ? 6.0f : 0.0f;
        EXPECT_NEAR(line[0].x, 600.0f + inset, 1e-3f);
        EXPECT_NEAR(line[1].x, 600.0f + c.length - inset, 1e-3f);
        // The decision is also asked of RunOf with the shape's own points, so the rule and the
        // drawn line have to agree.
        EXPECT_EQ(Dimension::RunOf(dimension->GetShape()->GetPoint(0), dimension->GetShape()->GetPoint(1)).marked,
                  c.marked);
        // Removed before the next case, so that each length is tried with a single dimension in
        // the scene.
        scene->DeleteObject(dimension, true);
        Settle();
    }
}

TEST_F(DimensionTest, RaisingTheGroundUnderAnyPointLiftsEveryLine)
{
    const std::vector<Vec3> chain = {Vec3(600, 0, 600), Vec3(840, 0, 600), Vec3(840, 0, 900)};
    Dimension* dimension = MakeDimension(chain, 48.0f);
    // The line height on flat ground, with the elevation of 48 already in it. A point raised to
    // flat + 30 therefore puts the lines at flat + 30 + 48 = flat + 78.
    const float flat = dimension->GetLineHeight();
    for (size_t raised = 0; raised < chain.size(); ++raised) {
        SCOPED_TRACE(raised);
        ground.RaiseAround(chain[raised], flat + 30.0f);
        dimension->Rebuild();
        EXPECT_NEAR(dimension->GetLineHeight(), flat + 30.0f + 48.0f, 1e-3f);
        // Every point is checked, not just the raised one: the highest ground sets one height for
        // the whole chain, and the top points lie six above it, at flat + 84.
        for (int i = 0; i < dimension->GetShape()->GetNumPoints(); ++i) {
            EXPECT_NEAR(dimension->GetShape()->GetPoint(i).y, flat + 78.0f, 1e-3f) << i;
            EXPECT_NEAR(dimension->GetTopPoints()[i].y, flat + 84.0f, 1e-3f) << i;
        }
        // The extension lines rise from the ground under each point.
        EXPECT_NEAR(dimension->GetGroundPoints()[static_cast<int>(raised)].y, flat + 30.0f, 1e-3f);
        // Levelled again so that the next point is alone in being high; otherwise the one before
        // would keep the lines up and hide a point that was left out.
        ground.Flatten();
        dimension->Rebuild();
    }
}

TEST_F(DimensionTest, AColourChangeShowsInTheNextFrameWithoutARebuild)
{
    Dimension* dimension = MakeDimension({Vec3(600, 0, 600), Vec3(700, 0, 600)});
    // Taken before any change, so that the last check of the test counts the builds of all its
    // steps together.
    const int64_t builds = dimension->GetBuildCount();
    // The colour is given as an unsigned decimal number: 4278255360 is 0xFF00FF00.
    dimension->SetPropertyText(Dimension::kPropLineColor, "4278255360", nullptr);
    EXPECT_EQ(dimension->GetBuildCount(), builds);
    EXPECT_EQ(dimension->GetLineColor(), 0xFF00FF00u);
    const std::vector<std::vector<LineVertex>> strips = DrawnStrips(*dimension);
    ASSERT_FALSE(strips.empty());
    EXPECT_EQ(strips.front()[0].color, 0xFF00FF00u);
    // Selected, white; the elevation rebuilds.
    dimension->SetSelected(true);
    // White takes the place of the line colour only while drawing; the stored colour is left
    // alone.
    EXPECT_EQ(DrawnStrips(*dimension).front()[0].color, 0xFFFFFFFFu);
    dimension->SetSelected(false);
    dimension->SetPropertyText(Dimension::kPropElevation, "100", nullptr);
    // One build more than at the start: the elevation caused it, and neither the colour nor the
    // two changes of selection added another.
    EXPECT_EQ(dimension->GetBuildCount(), builds + 1);
}

TEST_F(DimensionTest, TheDimensionsSettingHidesTheClassAndShowsItAgain)
{
    MakeDimension({Vec3(600, 0, 600), Vec3(700, 0, 600)});
    ASSERT_FALSE(Hidden());
    const int32_t timeBefore = settings->GetTimeOfDay();
    settings->SetAutoDimensions(false);
    EXPECT_TRUE(Hidden());
    // Switching off twice must not list the class twice, or a later switching on that takes out
    // one entry would leave the class hidden.
    settings->SetAutoDimensions(false);
    EXPECT_EQ(std::count(scene->GetObjects().GetHiddenClasses().begin(), scene->GetObjects().GetHiddenClasses().end(),
                         ClassIds::Dimension),
              1);
    settings->SetAutoDimensions(true);
    EXPECT_FALSE(Hidden());
    // The followers of the time of day still hear of its changes.
    struct Follower : TimeOfDaySubscriber
    {
        void TimeOfDayChanged(int32_t timeOfDay) override { heard.push_back(timeOfDay); }
        std::vector<int32_t> heard;
    } follower;
    // A value that differs from the present one, so that setting it is a real change and the
    // follower has something to hear.
    const int32_t other = timeBefore == 0 ? 1 : 0;
    settings->SetTimeOfDay(other);
    EXPECT_EQ(follower.heard, std::vector<int32_t>{other});
    settings->SetAutoDimensions(false);
    // Still the one call from before: the switch for dimensions does not reach the followers of
    // the time of day.
    EXPECT_EQ(follower.heard.size(), 1u);
    EXPECT_TRUE(Hidden());
}

TEST_F(DimensionTest, ItsRecordSavesAndOpensAndOldRecordsTakeZeros)
{
    Dimension* dimension = MakeDimension({Vec3(600, 0, 600), Vec3(700, 0, 600), Vec3(700, 0, 800)}, 60.0f);
    dimension->SetPropertyText(Dimension::kPropLineColor, "4294901760", nullptr);
    const std::string file = Saved();
    const size_t at = file.find("[Class]=Dimension");
    ASSERT_NE(at, std::string::npos);
    // The record runs to the next class heading. If it is the last one, find gives npos, the
    // length becomes huge and substr stops at the end of the file.
    const std::string record = file.substr(at, file.find("[Class]=", at + 1) - at);
    // The three keys are sought as one piece, which fixes their order and leaves no room for
    // another key between them.
    EXPECT_NE(record.find("LineColor=4294901760\nElevation=60.000000\nClosed=0"), std::string::npos) << record;
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "d.qdt"));
    Settle();
    std::vector<Dimension*> opened = OfClass<Dimension>(ClassIds::Dimension);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->GetLineColor(), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(opened[0]->GetElevation(), 60.0f);
    EXPECT_EQ(opened[0]->GetShape()->GetNumPoints(), 3);
    EXPECT_FALSE(opened[0]->GetShape()->IsClosed());
    // Without the colour and the elevation: 0 for each, not the add tool's values.
    std::string old = file;
    // The line feed is part of each key, so the whole line goes and no blank one is left. The text
    // must be present: erase throws when find has returned npos.
    for (const char* key : {"LineColor=4294901760\n", "Elevation=60.000000\n"})
        old.erase(old.find(key), std::string(key).size());
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(old.data()), old.size(), "d.qdt"));
    Settle();
    // Gathered anew after the second opening, because the pointers from the first belong to the
    // scene it replaced.
    opened = OfClass<Dimension>(ClassIds::Dimension);
    ASSERT_EQ(opened.size(), 1u);
    // The add tool would give 0xFFFFFF40 and 48, so zeros show that reading a record does not fall
    // back on the tool's defaults.
    EXPECT_EQ(opened[0]->GetLineColor(), 0u);
    EXPECT_FLOAT_EQ(opened[0]->GetElevation(), 0.0f);
}

TEST_F(DimensionTest, ElevationsThatAreNoNumbersBuildFiniteLinesAndStayStored)
{
    // Not a number, huge either way and infinite: the lines must be built with finite heights from
    // each, while GetElevation goes on answering with the value as given.
    for (const float elevation : {std::nanf(""), 1e30f, -1e30f, INFINITY}) {
        Dimension* dimension = MakeDimension({Vec3(600, 0, 600), Vec3(700, 0, 600)}, elevation);
        EXPECT_TRUE(std::isfinite(dimension->GetLineHeight()));
        for (int i = 0; i < dimension->GetTopPoints().Size(); ++i)
            EXPECT_TRUE(std::isfinite(dimension->GetTopPoints()[i].y));
        // NaN never equals itself, so it is tested by isnan and the others by exact equality.
        EXPECT_TRUE(std::isnan(elevation) ? std::isnan(dimension->GetElevation())
                                          : dimension->GetElevation() == elevation);
        // The bounds are checked too, as one height that is not finite would spread from the
        // points into the box.
        const Box& box = dimension->GetBounds();
        EXPECT_TRUE(std::isfinite(box.min.y) && std::isfinite(box.max.y));
        scene->DeleteObject(dimension, true);
        Settle();
    }
}

TEST_F(DimensionTest, ItsRowsAndDefaultsAsTheAddToolShowsThem)
{
    const PropList& defaults = Dimension::DefaultProps();
    // The default colour is kept as decimal text, the same form in which SetPropertyText takes it.
    EXPECT_EQ(defaults.GetString(Dimension::kPropLineColor, ""), std::to_string(0xFFFFFF40u));
    EXPECT_FLOAT_EQ(defaults.GetFloat(Dimension::kPropElevation, 0.0f), 48.0f);
    Dimension* dimension = MakeDimension({Vec3(600, 0, 600), Vec3(700, 0, 600)});
    PropList list;
    dimension->GetProps(list);
    std::vector<int32_t> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list[i].id);
    // Both the ids and the order of the rows are fixed by this comparison.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4, 5, 6}));
    // Not drawn in the walkthrough.
    RenderList::Get().Clear();
    scene->SetLiveviewRunning(true);
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 800, 600));
    dimension->Draw(context);
    // In the walkthrough Draw must queue nothing. The same context and object then queue one item
    // once it has ended, which proves that the walkthrough alone made the difference.
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
    scene->SetLiveviewRunning(false);
    dimension->Draw(context);
    EXPECT_EQ(RenderList::Get().items.GetCount(), 1);
    RenderList::Get().Clear();
}

} // namespace
