// Fences over a real terrain: the span walk (posts at most a post spacing apart, closed fences, short pieces,
// openings), boards, rails, ranch fences and caps, draping and steps on a slope; the style values' rules, style files
// read, kept in the record and written back; the material list; and records a hostile file may hold.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/document/PriceList.h"
#include "app/document/properties/PropList.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/objects/structures/FencesFixture.h"

namespace {

// A style file whose values differ from the default style's: the tests below get post height 48,
// rail style 1, three rails and cap style 3 from it, so a switch to it shows in each of these.
constexpr const char* kRanchStyle = "data\\deck_fence\\fence_style\\fence style3.sty";

class FencesTest : public FencesFixture
{
protected:
    // The fence rebuilt with the post spacing.
    Fence* Spaced(const std::vector<Vec3>& points, float spacing)
    {
        // Built first with the spacing its style gives; the next line rebuilds it, so the fence
        // returned already has the layout for the wanted spacing.
        Fence* fence = MakeFence(points);
        // Properties are set as text. std::to_string writes six decimals, so 96 goes in as
        // 96.000000, and a spacing below 0.0000005 would arrive as 0.
        Set(fence, Fence::kPropPostSpacing, std::to_string(spacing));
        return fence;
    }
    // Lengths in the order of the walk. Openings are not filtered out, so a fence with a gate
    // lists the gap among them.
    static std::vector<float> SpanLengths(const Fence& fence)
    {
        std::vector<float> lengths;
        for (const FenceSpan& span : fence.GetLayout().spans)
            lengths.push_back(GroundLength(span.start, span.end));
        return lengths;
    }
    // The vertices of the fence's model.
    static int64_t ModelVertices(const Fence& fence)
    {
        // Counts the meshes hanging directly on the root node and not those of child nodes; a
        // model without a root gives 0.
        int64_t total = 0;
        ModelNode* root = fence.GetModel()->GetRootNode();
        for (int m = 0; root && m < root->meshes.GetCount(); ++m)
            total += root->meshes[m]->VertexCount;
        return total;
    }
    // The limit is exclusive: a post exactly that far away does not count as near.
    static bool HasPostNear(const Fence& fence, const Vec3& at, float within)
    {
        for (const Vec3& post : fence.GetLayout().posts)
            if (GroundLength(post, at) < within)
                return true;
        return false;
    }
};

// The message boxes of a test, kept.
class RecordedBoxes
{
public:
    // The callback holds this object's address, so the object must stay where it was built: a copy
    // or a move would leave the callback writing to the old one.
    RecordedBoxes()
        : boxes([this](const std::string& text, uint32_t, QWidget*) {
              // The text is kept before the answer is given, so the texts stand in the order in
              // which the boxes came up. OK is the answer to every box, whatever its buttons.
              texts.push_back(text);
              return App::kIdOk;
          })
    {
        // Done in the body, when both members are already constructed, so a box can be answered
        // from the first moment.
        install.Install(&boxes);
    }
    // Declared before the boxes that write to it, so it is built before them and destroyed after
    // them.
    std::vector<std::string> texts;

private:
    // Must stay above the install: members are destroyed in reverse order, so the installation
    // ends while the boxes it points to still exist.
    AnsweringMessageBoxes boxes;
    ScopedInstall<MessageBoxHost> install;
};

// The lengths must match in number, in order and within 0.05, which leaves room for expected
// values rounded to two decimals.
void ExpectLengths(const std::vector<float>& got, const std::vector<float>& expected, const char* name)
{
    // Stops the loop below from reading past the shorter list. A fatal failure leaves this helper
    // only; the calling test goes on to its next check.
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 0.05f) << name << " span " << i;
}

} // namespace

// Each case gives a spacing, the span lengths in walk order and the number of posts. An open run
// has one post more than it has spans, a closed one as many: the square has 4 and 4, the same
// square left 0.01 open 4 and 5.
TEST_F(FencesTest, TheSpanWalkStandsPostsAtMostASpacingApart)
{
    const struct
    {
        const char* name;
        std::vector<Vec3> points;
        float spacing;
        // The 12.17 of the case with the skipped point: the first span ends at about (695.9,
        // 1004.7), 5.1 short of the point. From there to (900, 1000) it is 204.17, which is two
        // spans of 96 and a rest of 12.17.
        std::vector<float> spans;
        size_t posts;
    } cases[] = {
        {"a straight run of 240 at 96", FenceRun(600, 600, 240), 96, {96, 96, 48}, 4},
        {"a run shorter than the spacing", FenceRun(600, 700, 80), 96, {80}, 2},
        // A corner 4 past a post is passed by: the run cuts it and ends its last 4 short of the end point.
        {"a corner just past a post", {{600, 0, 800}, {700, 0, 800}, {700, 0, 900}}, 96, {96, 96}, 3},
        // The closed square's last point repeats its first: its first post already stands there.
        {"a closed square",
         {{1200, 0, 600}, {1440, 0, 600}, {1440, 0, 840}, {1200, 0, 840}, {1200, 0, 600}},
         240,
         {240, 240, 240, 240},
         4},
        {"the same square left open by a hair",
         {{1200, 0, 1000}, {1440, 0, 1000}, {1440, 0, 1240}, {1200, 0, 1240}, {1200.01f, 0, 1000}},
         240,
         {240, 240, 240, 240},
         5},
        // A point 5 past the first post gets none: the fence runs from that post straight on to the next point.
        {"a point within 8 of the last post",
         {{600, 0, 1000}, {701, 0, 1005}, {900, 0, 1000}},
         96,
         {96, 96, 96, 12.17f},
         5},
        // A spacing of 0 (a style without "PostSpacing") walks each segment as one span.
        {"no spacing", {{600, 0, 1200}, {900, 0, 1200}, {900, 0, 1500}}, 0, {300, 300}, 3},
    };
    for (const auto& c : cases) {
        Fence* fence = Spaced(c.points, c.spacing);
        ExpectLengths(SpanLengths(*fence), c.spans, c.name);
        EXPECT_EQ(fence->GetLayout().posts.size(), c.posts) << c.name;
        // Removed before the next case, so that no fence of an earlier case stands in the scene
        // while the next is built.
        scene->DeleteObject(fence, true);
        Settle();
    }
    // The lengths and the post count alone do not say where the posts stand. The nearest one is
    // about 5.1 from the skipped point, well outside the limit of 1.
    Fence* past = Spaced({{600, 0, 1000}, {701, 0, 1005}, {900, 0, 1000}}, 96);
    EXPECT_FALSE(HasPostNear(*past, Vec3(701, 0, 1005), 1.0f));
}

// The gate is 36 wide and a post 3.5, so the opening is 39.5, or 19.75 to each side of the centre
// at 648: from 628.25 to 667.75. The fence, 96 long, becomes three spans of 28.25, 39.5 and 28.25.
TEST_F(FencesTest, AGateOpensItsWidthAndAPostWidthWithPostsAtBothEnds)
{
    Fence* fence = MakeFence(FenceRun(600, 600, 96));
    // Placed 10 beside the fence line, which is near enough for the gate to attach itself.
    FenceGate* gate = MakeGate(Vec3(648, 0, 610));
    ASSERT_TRUE(gate->HasFence());
    // The record holds a fraction of the segment and not a length: (648 - 600) / 96 = 0.5.
    EXPECT_NEAR(gate->GetRecord().dist, 0.5f, 1e-5f);
    const auto& spans = fence->GetLayout().spans;
    // Fatal, because the checks below index the spans 0 to 2.
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_NEAR(spans[1].start.x, 628.25f, 0.01f);
    EXPECT_NEAR(spans[1].end.x, 667.75f, 0.01f);
    EXPECT_TRUE(spans[1].gap);
    EXPECT_FALSE(spans[0].gap || spans[2].gap);
    // Posts at both ends of the opening; rails and boards only outside it.
    EXPECT_TRUE(HasPostNear(*fence, Vec3(628.25f, 0, 600), 0.01f));
    EXPECT_TRUE(HasPostNear(*fence, Vec3(667.75f, 0, 600), 0.01f));
    // The board counts run parallel to the spans, so index 1 is the opening.
    EXPECT_EQ(fence->GetLayout().boardsPerSpan[1], 0);
    // The bounds lie 0.05 inside the opening, so a rail placed right at one of its posts does not
    // count as standing in it.
    for (const Matrix& rail : fence->GetLayout().rails)
        EXPECT_FALSE(rail._41 > 628.3f && rail._41 < 667.7f) << "a rail in the opening at " << rail._41;
    // Without the gate the fence closes again.
    scene->DeleteObject(gate, true);
    Settle();
    EXPECT_EQ(fence->GetLayout().spans.size(), 1u);
}

TEST_F(FencesTest, BoardsRailsRanchAndCaps)
{
    // A span of 20 with boards 6 and spacing 1: (20 - 1 - 3.5) / 7 = 2.2 boards.
    Fence* fence = MakeFence(FenceRun(600, 600, 20));
    // Just whole boards are built, so the 2.2 becomes 2. The 1 in the sum is the board spacing and
    // the 3.5 the post's width.
    EXPECT_EQ(fence->GetLayout().boardsPerSpan, std::vector<int>{2});
    // One rail at half the post height whatever the offset; no rails at all.
    Set(fence, Fence::kPropNumRails, "1");
    Set(fence, Fence::kPropRailOffset, "20");
    ASSERT_EQ(fence->GetLayout().rails.size(), 1u);
    // 36 is half the post height of 72. The offset of 20 set above has no say while there is a
    // single rail.
    EXPECT_NEAR(fence->GetLayout().rails[0]._42, 36.0f, 0.01f);
    Set(fence, Fence::kPropNumRails, "0");
    EXPECT_TRUE(fence->GetLayout().rails.empty());
    Set(fence, Fence::kPropNumRails, "2");
    // Two rails again, which the ranch check below needs to show that the rails remain when the
    // boards go.
    EXPECT_EQ(fence->GetLayout().rails.size(), 2u);
    // Ranch: rails and posts, no boards.
    Set(fence, Fence::kPropRailStyle, "1");
    EXPECT_EQ(fence->GetLayout().boardsPerSpan, std::vector<int>{0});
    EXPECT_EQ(fence->GetLayout().rails.size(), 2u);
    // Cap style 0: bare posts, each cap's triangles fewer.
    Set(fence, Fence::kPropCapStyle, "1");
    // Read while the caps are still on; the count after the change to style 0 is compared with it.
    const int32_t capped = fence->GetModel()->CountTriangles();
    Set(fence, Fence::kPropCapStyle, "0");
    Model* cap = App::GetModel(Fence::CapModelFile(1));
    ASSERT_NE(cap, nullptr);
    // The run of 20 is one span with two posts, so exactly two caps' triangles go and nothing else
    // in the model changes.
    EXPECT_EQ(fence->GetModel()->CountTriangles(), capped - 2 * cap->CountTriangles());
}

TEST_F(FencesTest, OnASlopeRailsTiltUnsteppedAndLevelPerStepWithPostsToTheHigherStep)
{
    // The ground rises 0.1 a unit along x.
    Shaper(Box(Vec3(0, 0, 0), Vec3(2400, 0, 2400)), TestModifier::Rule::kTilt, 0.0f, 0.1f);
    // Both fences cover the same x range. The ground rises along x only, so the different z leaves
    // their ground the same and the stepped flag makes the difference.
    Fence* draped = MakeFence(FenceRun(600, 600, 288));
    const auto& d = draped->GetLayout();
    ASSERT_EQ(d.spans.size(), 3u);
    // _11 and _12 are the x and y parts of the rail's long axis. Their ratio is its slope, and any
    // scaling of the rail to its length cancels out.
    for (const Matrix& rail : d.rails)
        EXPECT_NEAR(rail._12 / rail._11, 0.1f, 0.02f) << "the rail follows the slope";
    Fence* stepped = MakeFence(FenceRun(600, 900, 288), Fence::kDefaultStyle, true);
    const auto& s = stepped->GetLayout();
    ASSERT_EQ(s.spans.size(), 3u);
    for (const Matrix& rail : s.rails)
        EXPECT_NEAR(rail._12, 0.0f, 1e-4f) << "a stepped rail is level";
    for (size_t i = 0; i < s.spans.size(); ++i) {
        const FenceSpan& span = s.spans[i];
        // Each step stands on the highest ground under it: its upper end here.
        EXPECT_NEAR(span.base, span.end.y, 0.2f);
        // A step's top is the post height above its base. The first post has no step before it, so
        // its own top stands in for the previous one.
        const float top = 72.0f + span.base;
        const float previous = i > 0 ? 72.0f + s.spans[i - 1].base : top;
        // The height at index i belongs to the post at the start of span i, which has to reach the
        // higher of the two steps it joins. A span of 96 rises 9.6, so these posts are about 72 +
        // 9.6 = 81.6 high.
        EXPECT_NEAR(s.postHeights[i], std::max(top, previous) - span.start.y, 1e-3f) << i;
        EXPECT_GT(s.postHeights[i], 72.0f) << "a post on the slope reaches the top of its step";
    }
    // The boards of a step stand level too: their feet all at the step's base; draped, they step up the slope.
    size_t board = 0;
    // The boards of all spans lie in one flat list, so the board index runs on across the spans
    // while k counts within one.
    for (size_t i = 0; i < s.spans.size(); ++i)
        for (int k = 0; k < s.boardsPerSpan[i]; ++k, ++board)
            EXPECT_NEAR(s.boards[board]._42, s.spans[i].base, 1e-3f) << i;
    // The counts per span must add up to the whole list; a board belonging to no span would show
    // here.
    EXPECT_EQ(board, s.boards.size());
    // Guards the two reads below.
    ASSERT_GT(d.boards.size(), 2u);
    EXPECT_GT(d.boards[1]._42, d.boards[0]._42);
}

// The limit of the rail offset falls as rails are added. Both clamped numbers fit (72 - rails x
// 3.5) / 2: for two rails (72 - 7) / 2 = 32.5, for six (72 - 21) / 2 = 25.5. An offset of 10 lies
// below the limit and is stored as given.
TEST_F(FencesTest, TheRailOffsetAndTheBoardLimits)
{
    Fence* fence = MakeFence(FenceRun(600, 600, 96));
    const struct
    {
        const char* rails;
        const char* offset;
        float stored;
    } cases[] = {{"2", "40", 32.5f}, {"6", "40", 25.5f}, {"2", "10", 10.0f}};
    for (const auto& c : cases) {
        // The number of rails goes in before the offset, because the limit applied to the offset
        // depends on it.
        Set(fence, Fence::kPropNumRails, c.rails);
        Set(fence, Fence::kPropRailOffset, c.offset);
        EXPECT_FLOAT_EQ(std::stof(Get(fence, Fence::kPropRailOffset)), c.stored) << c.rails << " rails";
    }
    // The board offset may not exceed the board height, and the value being set is the one that
    // gives way: a height of 5 is raised to the offset of 10, and later an offset of 100 is
    // lowered to the height of 60.
    Set(fence, Fence::kPropBoardOffset, "10");
    Set(fence, Fence::kPropBoardHeight, "5");
    EXPECT_FLOAT_EQ(fence->GetStyleValues().boardHeight, 10.0f);
    Set(fence, Fence::kPropBoardHeight, "60");
    Set(fence, Fence::kPropBoardOffset, "100");
    EXPECT_FLOAT_EQ(fence->GetStyleValues().boardOffset, 60.0f);
}

TEST_F(FencesTest, ChoosingStylesReadsOnlyAnotherFileAndKeepsTheTexture)
{
    Fence* fence = MakeFence(FenceRun(600, 600, 96));
    Set(fence, Fence::kPropTexture, "data\\deck_fence\\cedar1.jpg");
    // Taken after the fence is made and its texture chosen, so the reads of the setup do not
    // count.
    const int64_t reads = fence->GetStyleReads();
    // The style the fence already has, spelled in another letter case: paths are compared without
    // regard to case, so nothing is read again.
    Set(fence, Fence::kPropStyle, "DATA\\Deck_Fence\\FENCE_STYLE\\Fence Style4.STY");
    EXPECT_EQ(fence->GetStyleReads(), reads);
    Set(fence, Fence::kPropStyle, kRanchStyle);
    // Another file is read exactly once, and the values checked below come from that read.
    EXPECT_EQ(fence->GetStyleReads(), reads + 1);
    EXPECT_EQ(fence->GetStyleValues().railStyle, 1);
    EXPECT_EQ(fence->GetStyleValues().numRails, 3);
    EXPECT_EQ(fence->GetCapStyle(), 3);
    EXPECT_EQ(fence->GetTextureName(), "data\\deck_fence\\cedar1.jpg");
    EXPECT_EQ(fence->GetStyleTexture(), "data\\deck_fence\\cedar1.jpg") << "the ranch style's own wood";
}

TEST_F(FencesTest, AStyleThatCannotBeOpenedSaysSoAndKeepsTheValues)
{
    Fence* fence = MakeFence(FenceRun(600, 600, 96));
    // Differs from the 72 of the style file, so a failed style change that fell back to the file's
    // values would show.
    Set(fence, Fence::kPropPostHeight, "50");
    // Created after the fence, so it holds just the messages of the style changes below.
    RecordedBoxes boxes;
    const std::string missing = "data\\deck_fence\\fence_style\\no such style.sty";
    Set(fence, Fence::kPropStyle, missing);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Error opening " + missing);
    EXPECT_FLOAT_EQ(fence->GetStyleValues().postHeight, 50.0f);
    // A style path outside the data folder is never opened.
    Set(fence, Fence::kPropStyle, "/etc/passwd");
    // The texts pile up over the test: the second refusal makes two.
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_FLOAT_EQ(fence->GetStyleValues().postHeight, 50.0f);
}

TEST_F(FencesTest, RecordsKeepTheStyleKeysAndOlderRecordsReadTheStyleFile)
{
    // 240 long, so that the older record at the end of the test, with the style file's spacing of
    // 96, must give three spans: 96, 96 and 48.
    Fence* fence = MakeFence(FenceRun(600, 600, 240));
    Set(fence, Fence::kPropPostHeight, "50");
    Set(fence, Fence::kPropStepped, "1");
    const std::string file = Saved();
    const std::string record = Record(file, "Fence");
    const size_t present = record.find("StylePropsPresent=1\n");
    ASSERT_NE(present, std::string::npos);
    // In the order in which the record has them. Texture= stands here twice: once among the
    // fence's own keys and once more as the last of the style keys.
    const char* keys[] = {"Style=",
                          "Texture=",
                          "Elevation=",
                          "Stepped=1",
                          "SwitchSides=",
                          "NumPoints=",
                          "StylePropsPresent=1",
                          "PostHeight=50.000000",
                          "BoardWidth=",
                          "BoardHeight=",
                          "BoardSpacing=",
                          "BoardOffset=",
                          "PostSpacing=",
                          "RailOffset=",
                          "RailStyle=",
                          "BoardStyle=",
                          "CapStyle=",
                          "NumRails=",
                          "Texture="};
    size_t at = 0;
    for (const char* key : keys) {
        // The leading newline ties the key to the start of a line, so BoardOffset= or RailOffset=
        // cannot match in the middle of another key. Searching on from the last hit checks the
        // order and makes the second Texture= a separate line.
        const size_t found = record.find(std::string("\n") + key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found + 1;
    }
    // With the keys the record's values hold, whatever the style file says.
    ASSERT_TRUE(Open(file));
    // Fetched anew, since opening a file replaces the scene's objects; the pointer from before
    // must not be used any more.
    auto fences = OfClass<Fence>(ClassIds::Fence);
    ASSERT_EQ(fences.size(), 1u);
    EXPECT_FLOAT_EQ(fences[0]->GetStyleValues().postHeight, 50.0f);
    EXPECT_TRUE(fences[0]->GetStyleValues().stepped);
    // Without them (a record of an older file) the style file's.
    std::string older = file;
    const size_t begin = older.find("StylePropsPresent=1\n");
    // The search starts at NumRails= to pass over the fence's own Texture= line, which stands
    // before the style keys and has to stay.
    const size_t end = older.find("Texture=", older.find("NumRails=", begin));
    // Cuts from the marker line through the style keys' Texture= line with its newline, so the
    // lines around the cut stay whole.
    older.erase(begin, older.find('\n', end) + 1 - begin);
    ASSERT_TRUE(Open(older));
    fences = OfClass<Fence>(ClassIds::Fence);
    ASSERT_EQ(fences.size(), 1u);
    // The 50 went with the erased keys, so the 72 can only come from the style file.
    EXPECT_FLOAT_EQ(fences[0]->GetStyleValues().postHeight, 72.0f);
    EXPECT_EQ(fences[0]->GetLayout().spans.size(), 3u);
}

TEST_F(FencesTest, AStyleWrittenAndReadBackReproducesItsKeys)
{
    Fence* fence = MakeFence(FenceRun(600, 600, 96), kRanchStyle);
    // Set by hand so that the written file must hold the fence's present values and not a copy of
    // the style file it was made from.
    Set(fence, Fence::kPropBoardWidth, "4.5");
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "brellow-fence-style-test.sty";
    std::string error;
    ASSERT_TRUE(fence->WriteStyleFile(path.string(), &error)) << error;
    // Binary, so that line ends are compared as they were written.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // Compared as a whole, which fixes the heading, the order of the keys and the six decimals of
    // the lengths.
    EXPECT_EQ(text, "[Class]=Fence\nPostHeight=48.000000\nBoardWidth=4.500000\nBoardHeight=48.000000\n"
                    "BoardSpacing=1.000000\nBoardOffset=0.000000\nPostSpacing=96.000000\nRailOffset=6.000000\n"
                    "RailStyle=1\nBoardStyle=0\nCapStyle=3\nNumRails=3\nTexture=data\\deck_fence\\wood1.jpg\n");
    // Read into another fence, the same keys come out again.
    Fence* other = MakeFence(FenceRun(600, 800, 96));
    MemoryDataStream stream;
    stream.SetData(text.data(), static_cast<uint32_t>(text.size()));
    PropertyStream reader(&stream);
    std::string className;
    // The heading is the first line of the text and is taken off before the style keys that follow
    // it are read.
    reader.ReadString("[Class]", className);
    other->ReadStyleKeys(reader);
    // Compared as property text, so whole numbers and lengths go through the same check.
    for (int id : {Fence::kPropPostHeight, Fence::kPropBoardWidth, Fence::kPropBoardHeight, Fence::kPropBoardSpacing,
                   Fence::kPropBoardOffset, Fence::kPropPostSpacing, Fence::kPropRailOffset, Fence::kPropRailStyle,
                   Fence::kPropBoardStyle, Fence::kPropCapStyle, Fence::kPropNumRails})
        EXPECT_EQ(Get(other, id), Get(fence, id)) << id;
    EXPECT_EQ(className, "Fence");
}

TEST_F(FencesTest, TheMaterialListHasTheFenceByLengthAndEachGate)
{
    MakeFence({{600, 0, 600}, {840, 0, 600}, {840, 0, 720}});
    MakeGate(Vec3(700, 0, 600));
    PriceList list;
    scene->BuildMaterialList(list);
    // Counted because the checks sit inside the name matches: a missing row would otherwise pass
    // unnoticed, and a doubled one makes three.
    int rows = 0;
    for (const PriceCategory& category : list.GetCategories())
        for (const PriceItem& item : category.items) {
            if (item.name == "Fence (wood1)") {
                ++rows;
                EXPECT_EQ(category.name, "Building");
                // 240 + 120 along the two segments. The gate's opening is not taken off: it would
                // be 39.5, far more than the tolerance.
                EXPECT_NEAR(item.quantity, 360.0f, 0.5f);
                // Kind 1 goes with the fence's length, kind 0 below with a count of pieces.
                EXPECT_EQ(item.unitKind, 1);
            } else if (item.name == "Fence Gate (wood1)") {
                ++rows;
                EXPECT_EQ(category.name, "Building");
                EXPECT_FLOAT_EQ(item.quantity, 1.0f);
                EXPECT_EQ(item.unitKind, 0);
            }
        }
    EXPECT_EQ(rows, 2);
}

TEST_F(FencesTest, TheClassDefaultsAreTheAddPanels)
{
    const PropList& fence = Fence::DefaultProps();
    EXPECT_EQ(fence.GetString(Fence::kPropStyle, ""), Fence::kDefaultStyle);
    EXPECT_EQ(fence.GetString(Fence::kPropTexture, ""), Fence::kDefaultTexture);
    // Find gives -1 for a property the list does not have.
    EXPECT_EQ(fence.Find(Fence::kPropPostHeight), -1) << "the advanced rows are the edit panel's";
    const PropList& gate = FenceGate::DefaultProps();
    EXPECT_EQ(gate.GetString(FenceGate::kPropModel, ""), FenceGate::kDefaultModel);
    // The fallback of 0 differs from the expected 36, so a missing row fails here.
    EXPECT_FLOAT_EQ(gate.GetFloat(FenceGate::kPropWidth, 0.0f), 36.0f);
    const PropList& boundary = LotBoundary::DefaultProps();
    EXPECT_EQ(boundary.GetString(LotBoundary::kPropColor, ""), std::to_string(LotBoundary::kDefaultColor));
}

TEST_F(FencesTest, HostileStyleValuesBuildBoundedFences)
{
    Fence* fence = MakeFence({{600, 0, 600}, {840, 0, 600}, {840, 0, 840}});
    const struct
    {
        int id;
        const char* text;
    } values[] = {{Fence::kPropNumRails, "1000000"},  {Fence::kPropBoardWidth, "0"},
                  {Fence::kPropBoardSpacing, "0"},    {Fence::kPropPostHeight, "nan"},
                  {Fence::kPropPostSpacing, "1e-30"}, {Fence::kPropBoardWidth, "1e30"}};
    // The values are set on one fence without a reset, so they pile up: the thin and zero board
    // sizes are built with the million rails still set.
    for (const auto& v : values) {
        Set(fence, v.id, v.text);
        const auto& layout = fence->GetLayout();
        EXPECT_LE(layout.spans.size(), static_cast<size_t>(FenceBuilder::kMaxSpans)) << v.text;
        EXPECT_LE(layout.rails.size(), layout.spans.size() * FenceBuilder::kMaxRails) << v.text;
        EXPECT_LE(layout.boards.size(), layout.spans.size() * FenceBuilder::kMaxBoardsPerSpan) << v.text;
    }
    // The limits apply when the parts are built; the property keeps what was typed.
    EXPECT_EQ(Get(fence, Fence::kPropNumRails), "1000000") << "the stored value stays";
    // A record far out and one whose points all coincide.
    Fence* far = MakeFence({{-1e30f, 0, -1e30f}, {1e30f, 0, 1e30f}});
    // Walking this length in steps of 96 would take about 3e28 spans.
    EXPECT_LE(far->GetLayout().spans.size(), 2u);
    Fence* same = MakeFence({{900, 0, 900}, {900, 0, 900}, {900, 0, 900}});
    EXPECT_LE(same->GetLayout().spans.size(), 1u);
}

// A fence of thousands of points jumping about the lot, and one round the lot with hair-thin boards, build their spans
// while the parts stay within the budget of vertices and end there with an end post; a fence round the lot in the
// default style builds every span, closed, as it did.
TEST_F(FencesTest, LongFencesAndThinBoardsBuildWithinABudgetOfVertices)
{
    std::vector<Vec3> scattered;
    for (int i = 0; i < 4096; ++i) {
        // A fixed hash of the index, so the points are scattered but the same in every run. The
        // product wraps, which is well defined for unsigned numbers.
        const uint32_t hash = static_cast<uint32_t>(i + 1) * 2654435761u;
        // The low 16 bits give x and the high 16 give z. Each divided by 65536 is a fraction below
        // 1, so both lie between 100 and 2588, the square that the round fence follows.
        scattered.push_back(Vec3(100.0f + static_cast<float>(hash & 0xFFFFu) / 65536.0f * 2488.0f, 0.0f,
                                 100.0f + static_cast<float>(hash >> 16) / 65536.0f * 2488.0f));
    }
    const std::vector<Vec3> round = {{100, 0, 100}, {2588, 0, 100}, {2588, 0, 2588}, {100, 0, 2588}, {100, 0, 100}};
    const struct
    {
        const char* name;
        // A reference, so the vectors above must outlive the table.
        const std::vector<Vec3>& points;
        bool thinBoards;
        bool cut;
    } cases[] = {
        {"scattered", scattered, false, true},
        {"round the lot, thin boards", round, true, true},
        {"round the lot", round, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fence* fence = MakeFence(c.points);
        if (c.thinBoards) {
            // Boards and gaps of 0.001 repeat every 0.002, so by the sum used for the boards above
            // a span of 96 would ask for some 46,000 boards.
            Set(fence, Fence::kPropBoardWidth, "0.001");
            Set(fence, Fence::kPropBoardSpacing, "0.001");
        }
        const FenceBuilder::Layout& layout = fence->GetLayout();
        const Vec3List points = ListOf(c.points);
        // The spans of the whole outline, split directly and without the vertex budget, as the
        // measure for what was built. The 96 has to match the spacing of the default style.
        const size_t every =
            FenceBuilder::SplitIntoSpans(points, 96.0f, false, FenceBuilder::IsClosed(points), {}).size();
        const int64_t vertices = ModelVertices(*fence);
        EXPECT_LE(vertices, FenceBuilder::kMaxVertices);
        if (c.cut) {
            EXPECT_LT(layout.spans.size(), every);
            EXPECT_GT(vertices, FenceBuilder::kMaxVertices / 2) << "the spans are built until the budget is spent";
            // A cut fence does not come back to its first post, so it counts as open even when its
            // outline is closed, and it needs an end post of its own.
            EXPECT_FALSE(layout.closed);
            EXPECT_EQ(layout.posts.size(), layout.spans.size() + 1) << "the end post stands";
        } else {
            EXPECT_EQ(layout.spans.size(), every);
            EXPECT_TRUE(layout.closed);
            EXPECT_EQ(layout.posts.size(), layout.spans.size());
        }
        scene->DeleteObject(fence, true);
        Settle();
    }
}
