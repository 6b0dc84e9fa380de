// Hedges over a real terrain: their geometry, leaves, records, properties, the ground they follow, their drawing
// and their material list entry.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/objects/Group.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/Random.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/NullDevice.h"
#include "support/FatalError.h"
#include "tests/objects/plants/hedges/HedgesFixture.h"

namespace {

using HedgeGeometry::Output;

// Counts the scene's change messages about one object.
class HedgeChangeCounter : public TestObject
{
public:
    explicit HedgeChangeCounter(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    TEST_CLASS(HedgeChangeCounter, TestObject);
    void OnNotify(Control*, uintptr_t message, uintptr_t object, uintptr_t) override
    {
        // The message's number is in the low 16 bits, so anything carried above them is masked
        // off. The object arrives as a pointer in an integer and is only compared, never followed.
        if ((message & 0xFFFF) == Scene::kObjectChanged && object == reinterpret_cast<uintptr_t>(watched))
            ++changes;
    }
    Object* watched = nullptr;
    int changes = 0;
};

class HedgeTest : public HedgesFixture
{
protected:
    static void SetUpTestSuite()
    {
        // The base class's setup comes first, then the counter's class is registered, since a test
        // creates the counter by its class id.
        HedgesFixture::SetUpTestSuite();
        HedgeChangeCounter::Register();
    }
};

// The text without its handles' lines: an open gives the objects new ones.
std::string WithoutHandles(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The line keeps its newline, so the kept lines join up unchanged; a last line without one
        // ends at the text's end. "A=1\nIndex=5\nB=2" becomes "A=1\nB=2".
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        // rfind with position 0 tests the start of the line only, so a key that merely contains
        // "Index=" further on is kept.
        if (line.rfind("Index=", 0) != 0 && line.rfind("Magic=", 0) != 0)
            out += line;
        at = end;
    }
    return out;
}

bool SameVertices(const std::vector<MeshVertex>& a, const std::vector<MeshVertex>& b)
{
    // Compares bytes, not values within a tolerance: 0 and -0 count as different. The sizes are
    // compared first so that memcmp never reads past the shorter list.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(MeshVertex)) == 0;
}

// Looks through every vertex list of a build for infinities and NaN. An empty list passes, so
// hedges without leaves can be checked as well.
bool AllFinite(const Output& out)
{
    auto finite = [](const std::vector<MeshVertex>& list) {
        for (const MeshVertex& v : list)
            if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z) ||
                !std::isfinite(v.normal.x) || !std::isfinite(v.u) || !std::isfinite(v.v))
                return false;
        return true;
    };
    return finite(out.body) && finite(out.caps[0]) && finite(out.caps[1]) && finite(out.endBlends[0]) &&
           finite(out.endBlends[1]) && finite(out.topBlend) && finite(out.leaves);
}

} // namespace

TEST_F(HedgeTest, RadiusSectionsAndLeavesFollowTheWidthsHeightsLengthAndDensity)
{
    struct Case
    {
        const char* name;
        float length;
        float width, height, roundness, density;
        float radius;
        int sections;
        int leaves; // -1: not checked
    };
    // The expected sections fit one per 12 units, held between 32 and 200: 300 / 12 = 25 becomes
    // 32, 1200 gives 100, 12000 gives 200. The leaves fit sections * density * 0.4, at most 4000:
    // 32 * 50 * 0.4 = 640, while 32 * 0.7 * 0.4 = 8.96 leaves 8, too few to build. The radii fit a
    // ceiling of 0.4 of the width, 24 at 60 and 2.4 at 6, which the narrowest hedge meets even at
    // roundness 0.
    const Case cases[] = {
        {"wide and tall, fully round", 300, 60, 60, 100, 50, 24.0f, 32, 640},
        {"wide and tall, not round", 300, 60, 60, 0, 50, 3.0f, 32, 640},
        {"narrowest, not round", 300, 6, 60, 0, 50, 2.4f, 32, -1},
        {"narrowest, fully round", 300, 6, 60, 100, 50, 2.4f, 32, -1},
        {"1200 long", 1200, 36, 48, 25, 50, -1.0f, 100, 2000},
        {"12000 long", 12000, 36, 48, 25, 100, -1.0f, 200, 4000},
        {"no leaves at density 0", 300, 36, 48, 25, 0, -1.0f, 32, 0},
        {"8 leaves are too few", 300, 36, 48, 25, 0.7f, -1.0f, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hedge* hedge = MakeHedge({Line(100, 1200, c.length), c.width, c.height, c.roundness, c.density});
        const Output& out = hedge->GetGeometry();
        // A negative radius in the table means that the case does not check it.
        if (c.radius >= 0.0f)
            EXPECT_NEAR(hedge->GetCornerRadius(), c.radius, 1e-4f);
        EXPECT_EQ(out.sections, c.sections);
        EXPECT_EQ(out.body.size(), static_cast<size_t>(10 * c.sections));
        // A cross-section has 10 vertices, and two neighbouring ones are joined by 14 triangles,
        // or 42 indices. For 32 sections that is 320 vertices and 42 * 31 = 1302 indices.
        EXPECT_EQ(out.bodyIndices.size(), static_cast<size_t>(42 * (c.sections - 1)));
        EXPECT_EQ(out.topBlend.size(), static_cast<size_t>(4 * c.sections));
        if (c.leaves >= 0) {
            EXPECT_EQ(out.leaves.size(), static_cast<size_t>(3 * c.leaves));
            EXPECT_EQ(LeafNode(*hedge) != nullptr, c.leaves > 0) << "a leaf node only with leaves";
        }
        EXPECT_TRUE(AllFinite(out));
        // Each case removes its hedge and lets the scene settle, so the next one starts on an
        // empty lot.
        scene->DeleteObject(hedge, true);
        Settle();
    }
}

TEST_F(HedgeTest, AHedgeAcrossASlopeStandsOnTheLowerGroundOnBothSides)
{
    // The ground rises 0.1 a unit along x; the hedge runs along z, so its first side (+x) is the higher one.
    Shaper(Box(Vec3(0, 0, 0), Vec3(2400, 0, 2400)), TestModifier::Rule::kTilt, 0.0f, 0.1f);
    // With a width of 36 the sides stand near x = 982 and x = 1018, where the ground is 98.2 and
    // 101.8 high. Both feet are expected at the lower one, 98.2, so neither side hangs above the
    // ground.
    Hedge* hedge = MakeHedge({{{1000, 0, 600}, {1000, 0, 900}}, 36.0f, 48.0f});
    const Output& out = hedge->GetGeometry();
    // Without sections the loop below would check nothing and still pass.
    ASSERT_GT(out.sections, 0);
    for (int k = 0; k < out.sections; ++k) {
        const MeshVertex* s = &out.body[static_cast<size_t>(10 * k)];
        EXPECT_NEAR(s[0].position.y, s[9].position.y, 1e-4f);
        // Vertices 0 and 9 are the two feet of a cross-section. The lower ground is worked out
        // from where they really are, so the check does not depend on which side comes first.
        const float lower = std::min(s[0].position.x, s[9].position.x) * 0.1f;
        EXPECT_NEAR(s[0].position.y, lower, 0.2f) << k;
        EXPECT_GT(s[4].position.y, lower + 40.0f) << "the crest stands above the ground";
    }
}

TEST_F(HedgeTest, LeavesStandingFlatHaveOneFaceAndTheOthersTwo)
{
    Hedge* hedge = MakeHedge({Line(100, 1200, 600), 36.0f, 48.0f, 50.0f, 100.0f});
    const Output& out = hedge->GetGeometry();
    ASSERT_FALSE(out.leaves.empty());
    // The position in the index list. It has to be carried from leaf to leaf, because a leaf takes
    // 3 or 6 indices and its place cannot be computed from its number.
    size_t at = 0;
    int single = 0, both = 0;
    for (size_t leaf = 0; leaf * 3 < out.leaves.size(); ++leaf) {
        const MeshVertex* v = &out.leaves[leaf * 3];
        Vec3 n;
        TriangleNormal(n, v[0].position, v[1].position, v[2].position);
        const auto f = static_cast<uint16_t>(leaf * 3);
        // Keeps the iterators below inside the list when it is shorter than the leaves call for.
        ASSERT_LE(at + 3, out.leafIndices.size());
        // A leaf whose normal is steeper than 0.75 lies flat and gets one face, wound so that it
        // looks up. For leaf 2 the vertices start at 6: a normal of y = 0.9 expects 6, 7, 8, one
        // of y = -0.9 expects 6, 8, 7.
        if (std::fabs(n.y) > 0.75f) {
            const std::vector<uint16_t> face =
                n.y > 0 ? std::vector<uint16_t>{f, static_cast<uint16_t>(f + 1), static_cast<uint16_t>(f + 2)}
                        : std::vector<uint16_t>{f, static_cast<uint16_t>(f + 2), static_cast<uint16_t>(f + 1)};
            EXPECT_EQ(std::vector<uint16_t>(out.leafIndices.begin() + at, out.leafIndices.begin() + at + 3), face);
            at += 3;
            ++single;
        } else {
            at += 6;
            ++both;
        }
    }
    // The walk must end exactly at the list's end, which also catches leaves with the wrong number
    // of faces.
    EXPECT_EQ(at, out.leafIndices.size());
    // Both kinds have to occur, or one branch of the loop would have gone untested.
    EXPECT_GT(single, 0);
    EXPECT_GT(both, 0);
    // Each leaf stands one leaf size (4 to 6) out along the surface's normal at its foot.
    for (size_t leaf = 0; leaf * 3 < out.leaves.size(); ++leaf) {
        const MeshVertex* v = &out.leaves[leaf * 3];
        // The third vertex lies 1.2 leaf sizes from the first, so a distance of 6 means a size of
        // 5.
        const float size = (v[2].position - v[0].position).Length() / 1.2f;
        EXPECT_GE(size, 4.0f - 1e-3f);
        EXPECT_LE(size, 6.0f + 1e-3f);
    }
}

TEST_F(HedgeTest, TheEndCapsUseTheirQuadListAsItStands)
{
    Hedge* hedge = MakeHedge({Line(100, 1200, 300)});
    const Output& out = hedge->GetGeometry();
    // Each row names the corners of a quad in the cap's 24 vertices, and -1 marks a single
    // triangle. The 11 quads and 4 triangles make 11 * 2 + 4 = 26 triangles.
    const int quads[15][4] = {{0, 1, 11, 10},   {1, 2, 12, 11},   {2, 3, 13, 12},   {4, 5, 15, 14},   {6, 7, 17, 16},
                              {7, 8, 18, 17},   {8, 9, 19, 18},   {10, 11, 21, 20}, {11, 12, 21, -1}, {12, 13, 21, -1},
                              {14, 15, 22, 21}, {16, 17, 22, -1}, {17, 18, 22, -1}, {18, 19, 23, 22}, {20, 21, 22, 23}};
    std::vector<uint16_t> expected;
    for (const auto& q : quads) {
        // A quad is split along its first and third corner: {0, 1, 11, 10} becomes 0, 1, 11 and 0,
        // 11, 10. The order matters, since the lists are compared index by index.
        for (int i : {q[0], q[1], q[2]})
            expected.push_back(static_cast<uint16_t>(i));
        if (q[3] >= 0)
            for (int i : {q[0], q[2], q[3]})
                expected.push_back(static_cast<uint16_t>(i));
    }
    ASSERT_EQ(expected.size(), 78u) << "26 triangles";
    // Both caps share one index list. That works because the end cap takes its cross-section in
    // reverse, which turns its faces outward just like those at the start.
    for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(out.capIndices[static_cast<size_t>(e)], expected);
        EXPECT_EQ(out.caps[static_cast<size_t>(e)].size(), 24u);
    }
    // The start cap begins with the first cross-section, the end cap with the last one reversed.
    EXPECT_EQ(out.caps[0][0].position, out.body[0].position);
    EXPECT_EQ(out.caps[1][0].position, out.body[out.body.size() - 1].position);
    // The caps reach out beyond the ends of the body.
    EXPECT_LT(out.caps[0][20].position.x, out.body[0].position.x);
    EXPECT_GT(out.caps[1][20].position.x, out.body.back().position.x);
    EXPECT_EQ(hedge->GetModel()->GetRootNode()->meshes.GetCount(), 3);
}

TEST_F(HedgeTest, LeavesRepeatForOneHedgeDifferBetweenHedgesAndLeaveTheSharedSequenceAlone)
{
    const HedgePlan plan{Line(100, 1200, 600)};
    Hedge* first = MakeHedge(plan);
    // A copy, because the rebuild replaces the hedge's own geometry and there would be nothing
    // left to compare with.
    const std::vector<MeshVertex> leaves = first->GetGeometry().leaves;
    ASSERT_FALSE(leaves.empty());
    first->Rebuild();
    EXPECT_TRUE(SameVertices(first->GetGeometry().leaves, leaves)) << "the same hedge, the same leaves";
    Hedge* second = MakeHedge(plan);
    // The same plan gives the same body, so the difference in the next check comes from the leaves
    // alone.
    EXPECT_TRUE(SameVertices(second->GetGeometry().body, first->GetGeometry().body));
    EXPECT_FALSE(SameVertices(second->GetGeometry().leaves, leaves)) << "another hedge, other leaves";

    // The first draw after seeding is noted, then the same seed is set again and a build put in
    // between. If the build took even one number from the shared sequence, the next draw would be
    // a different one.
    RandomSeed = 4242;
    const int32_t without = RandomInt(0, 1 << 30);
    RandomSeed = 4242;
    first->Rebuild();
    EXPECT_EQ(RandomInt(0, 1 << 30), without) << "a build draws nothing from the shared sequence";
}

TEST_F(HedgeTest, TheRecordKeepsItsKeysInOrderAndReadsBackToTheSameBytes)
{
    Hedge* hedge = MakeHedge({Line(600, 1200, 300, 3), 30.0f, 40.0f, 60.0f, 20.0f, 50.0f});
    const std::string saved = SaveText();
    const size_t record = saved.find("[Class]=Hedge\n");
    ASSERT_NE(record, std::string::npos);
    // The three keys are searched as one text that starts with a newline, so they must follow each
    // other directly and in this order.
    const size_t texture = saved.find("\nTexture=data\\hedge\\Hedge Cotoneaster.jpg\nLeafDensity=20.000000\n"
                                      "Roundness=60.000000\n",
                                      record);
    EXPECT_NE(texture, std::string::npos) << saved.substr(record, 400);
    const size_t outline = saved.find("\nNumPoints=3\n", record);
    EXPECT_GT(outline, texture) << "the outline comes last";
    // Opening replaces the scene's contents, as the single hedge counted below shows. From here on
    // the old pointer must not be used; hedges are fetched again with OfClass.
    ASSERT_TRUE(OpenText(saved));
    EXPECT_EQ(WithoutHandles(SaveText()), WithoutHandles(saved));
    ASSERT_EQ(OfClass<Hedge>(ClassIds::Hedge).size(), 1u);
    (void)hedge;

    // Without its two numbers a record reads a new hedge's.
    std::string older = saved;
    // The saved values 20 and 60 differ from a new hedge's 50 and 25, so the checks below can tell
    // a default from a number that was read.
    for (const char* line : {"LeafDensity=20.000000\n", "Roundness=60.000000\n"})
        older.erase(older.find(line), std::strlen(line));
    ASSERT_TRUE(OpenText(older));
    const std::vector<Hedge*> opened = OfClass<Hedge>(ClassIds::Hedge);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->GetLeafDensity(), 50.0f);
    EXPECT_EQ(opened[0]->GetRoundness(), 25.0f);
}

TEST_F(HedgeTest, PropertiesRebuildOnlyWhenTheyChangeSomething)
{
    Hedge* hedge = MakeHedge({Line(600, 1200, 300), 30.0f, 40.0f});
    struct Case
    {
        int id;
        std::string text;
        bool rebuilds;
        std::string reads; // empty: not checked
    };
    // The cases run in order on one hedge, so each starts from what the earlier ones left.
    // 25.0000005 is exactly 25 as a float and changes nothing. Widths of 97 and 5.9 are refused
    // and the old 30 stays, while the limit 96 itself is taken; for the height 120 is taken and
    // 121 refused.
    const Case cases[] = {
        {Hedge::kPropRoundness, "25.0000005", false, "25.000000"},
        {Hedge::kPropRoundness, "80", true, "80.000000"},
        {Hedge::kPropLeafDensity, "50.0000001", false, "50.000000"},
        {Hedge::kPropLeafDensity, "10", true, "10.000000"},
        {Hedge::kPropWidth, "97", false, "30.000000"},
        {Hedge::kPropWidth, "5.9", false, "30.000000"},
        {Hedge::kPropWidth, "96", true, "96.000000"},
        {Hedge::kPropHeight, "121", false, "40.000000"},
        {Hedge::kPropHeight, "120", true, "120.000000"},
        {Hedge::kPropSharpness, "50", true, ""},
        {Hedge::kPropTexture, "data\\hedge\\Hedge Yew.jpg", true, "data\\hedge\\Hedge Yew.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        // The build counter is read anew for each case, so a refused or equal value must leave it
        // alone and a real change must raise it by exactly one.
        const int64_t before = hedge->GetBuildCount();
        hedge->SetPropertyText(c.id, c.text, nullptr);
        EXPECT_EQ(hedge->GetBuildCount(), before + (c.rebuilds ? 1 : 0));
        if (!c.reads.empty()) {
            std::string text;
            hedge->GetPropertyText(c.id, text, nullptr);
            EXPECT_EQ(text, c.reads);
        }
    }
}

TEST_F(HedgeTest, TheLeavesArePickedBesideTheBodyPictureAndAPictureWithoutThemHasNone)
{
    Hedge* hedge = MakeHedge({Line(600, 1200, 300)});
    // The leaf picture's name comes from the body picture's: same base name, in the folder "leaf",
    // with "_leaf.tga" in place of ".jpg".
    EXPECT_EQ(hedge->GetLeafTextureName(), "data\\hedge\\leaf\\Hedge Cotoneaster_leaf.tga");
    ASSERT_NE(hedge->GetLeafTexture(), nullptr);
    EXPECT_TRUE(hedge->GetLeafTexture()->IsFromFile());
    EXPECT_NE(LeafNode(*hedge), nullptr);
    hedge->SetTexture("data\\hedge\\Hedge Yew.jpg");
    // SetTexture is followed by a rebuild of its own here, whereas setting the texture as a
    // property, as done further down, rebuilds by itself.
    hedge->Rebuild();
    EXPECT_EQ(hedge->GetLeafTexture(), nullptr);
    EXPECT_EQ(LeafNode(*hedge), nullptr);
    EXPECT_TRUE(hedge->GetGeometry().leaves.empty());
    EXPECT_EQ(hedge->GetGeometry().sections, 32) << "the body is built all the same";
    // A body picture that is missing: the loader's default picture, and no leaves.
    hedge->SetPropertyText(Hedge::kPropTexture, "data\\hedge\\Missing Hedge.jpg", nullptr);
    ASSERT_NE(hedge->GetTexture(), nullptr);
    EXPECT_FALSE(hedge->GetTexture()->IsFromFile());
    EXPECT_EQ(LeafNode(*hedge), nullptr);
}

TEST_F(HedgeTest, AFrameInWhichTheTerrainChangedRebuildsTheHedgeOnceOnTheNewGround)
{
    Hedge* hedge = MakeHedge({Line(600, 1200, 300), 36.0f, 48.0f});
    auto* counter = static_cast<HedgeChangeCounter*>(app.CreateObject(HedgeChangeCounter::classId));
    // The counter must know its hedge before it is added as a dependent, or it would compare the
    // messages with null and count none.
    counter->watched = hedge;
    scene->AddDependent(counter);
    const int64_t before = hedge->GetBuildCount();
    // A frame without changes comes first, so the build counted after the ground is raised can
    // only come from that change.
    Settle();
    EXPECT_EQ(hedge->GetBuildCount(), before) << "nothing changed";
    Shaper(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), TestModifier::Rule::kOverwrite, 30.0f);
    EXPECT_EQ(hedge->GetBuildCount(), before + 1);
    EXPECT_EQ(counter->changes, 1) << "told once";
    EXPECT_NEAR(hedge->GetShape()->GetPoint(0).y, 30.0f, 0.01f);
    EXPECT_NEAR(hedge->GetGeometry().body[0].position.y, 30.0f, 0.01f);
    // Steps by 10 to look at the first foot of each cross-section, so the whole length must have
    // followed the ground and not just its start.
    for (size_t k = 0; k < hedge->GetGeometry().body.size(); k += 10)
        EXPECT_NEAR(hedge->GetGeometry().body[k].position.y, 30.0f, 0.01f) << k;
    // The ground at 30 plus a height of 48 puts the crest at 78; the tolerance of 6 leaves room
    // for leaves standing out of it.
    EXPECT_NEAR(hedge->GetModel()->GetBounds().max.y, 78.0f, 6.0f) << "the crest 48 above, leaves beyond it";
}

namespace {

// How many items an object's drawing queues for after the scene.
int QueuedWhileDrawing(Object& object)
{
    // The render list is shared, so it is emptied before the draw to count this object alone, and
    // again afterwards so that no item stays queued for a later flush.
    RenderList::Get().Clear();
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 800, 600));
    object.Draw(context);
    const int count = RenderList::Get().items.GetCount();
    RenderList::Get().Clear();
    return count;
}

} // namespace

TEST_F(HedgeTest, AHedgeInAGroupDrawsNoOutlineEvenWhenSelected)
{
    Hedge* hedge = MakeHedge({Line(600, 1200, 300)});
    // Measures the outline as the difference between drawing selected and unselected, so the item
    // for the blend overlays cancels out: 2 - 1 = 1 alone, 1 - 1 = 0 in a group. The hedge is left
    // unselected for the next call.
    auto outlineItems = [&]() {
        hedge->SetSelected(false);
        const int plain = QueuedWhileDrawing(*hedge);
        hedge->SetSelected(true);
        const int selected = QueuedWhileDrawing(*hedge);
        hedge->SetSelected(false);
        return selected - plain;
    };
    EXPECT_EQ(QueuedWhileDrawing(*hedge), 1) << "the blend overlays";
    EXPECT_EQ(outlineItems(), 1);
    Control* group = app.CreateObject(ClassIds::Group);
    hedge->SetParent(group);
    EXPECT_EQ(outlineItems(), 0);
    // The hedge is taken out of the group before the group is deleted, so it is not left with a
    // parent that no longer exists.
    hedge->SetParent(nullptr);
    ObjectTable::Get().DeleteObject(group);
}

TEST_F(HedgeTest, TheMaterialListPricesTheCurveLengthAlsoWhenItWindsBack)
{
    MakeHedge({Line(300, 600, 400)});
    // Out and back along the same line: the hedge's length is both ways.
    MakeHedge({{{300, 0, 1200}, {700, 0, 1200}, {500, 0, 1200}}, 36.0f, 48.0f, 25.0f, 50.0f, 1.0f});
    PriceList list;
    scene->BuildMaterialList(list);
    std::vector<float> lengths;
    for (const PriceCategory& category : list.GetCategories())
        for (const PriceItem& item : category.items)
            if (item.name == "Hedge (Hedge Cotoneaster)") {
                EXPECT_EQ(category.name, "Landscaping");
                EXPECT_EQ(item.unitKind, 1);
                lengths.push_back(item.quantity);
            }
    ASSERT_FALSE(lengths.empty());
    // The total is checked and not the single items, so it does not matter how the two hedges of
    // the same name are spread over the list. The first is 400 long; the second runs 400 out and
    // 200 back, although its ends are only 200 apart.
    float total = 0;
    for (float l : lengths)
        total += l;
    EXPECT_NEAR(total, 400.0f + 600.0f, 1.0f);
}

TEST_F(HedgeTest, HostileOutlinesAndNumbersBuildFiniteGeometryWithinItsBounds)
{
    struct Case
    {
        const char* name;
        std::vector<Vec3> points;
        float width, height, roundness, density;
    };
    std::vector<Vec3> many;
    // Rows of 1000 points, 20 units apart, with a long jump back at each row's end. The 65,536
    // points are one more than a 16-bit count can hold.
    for (int i = 0; i < 65536; ++i)
        many.push_back({300.0f + static_cast<float>(i % 1000), 0.0f, 300.0f + static_cast<float>(i / 1000) * 20.0f});
    const float nan = std::nanf("");
    const Case cases[] = {
        {"two points on each other", {{600, 0, 600}, {600, 0, 600}}, 36, 48, 25, 50},
        {"repeated points", {{600, 0, 600}, {600, 0, 600}, {700, 0, 600}, {700, 0, 600}}, 36, 48, 25, 50},
        {"a point that is no number", {{600, 0, 600}, {nan, 0, 600}}, 36, 48, 25, 50},
        {"numbers that are none", Line(600, 600, 300), nan, nan, nan, nan},
        {"huge numbers", Line(600, 600, 300), 1e30f, -1e30f, 1e30f, 1e30f},
        {"65,536 points", many, 36, 48, 25, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hedge* hedge = MakeHedge({c.points, c.width, c.height, c.roundness, c.density});
        const Output& out = hedge->GetGeometry();
        EXPECT_TRUE(AllFinite(out));
        // The same ceilings as for a long, dense hedge: 200 sections and 4000 leaves of 3
        // vertices, whatever the outline or the numbers ask for.
        EXPECT_LE(out.sections, 200);
        EXPECT_LE(out.leaves.size(), 3u * 4000u);
        EXPECT_TRUE(std::isfinite(hedge->GetCornerRadius()));
        scene->DeleteObject(hedge, true);
        Settle();
    }
}

// After the scene, the hedge's item draws the two ends' blends (20 vertices, 14 triangles each) and the top's blend
// (4 vertices and 4 triangles per cross-section, less one step) with the colour stream's alpha.
TEST_F(HedgeTest, TheBlendOverlaysAreDrawnAfterTheSceneInTheVertexAlphaMode)
{
    Hedge* hedge = MakeHedge({Line(600, 1200, 300)});
    const int sections = hedge->GetGeometry().sections;
    RenderList::Get().Clear();
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 800, 600));
    hedge->Draw(context);
    // The calls made by the scene draw are dropped here, so that only those of the flush are left
    // to compare.
    device->ClearCalls();
    context.FlushRenderItems();
    std::vector<std::vector<int64_t>> draws;
    for (const DeviceCall& call : device->CallsNamed("DrawIndexedTriList"))
        draws.push_back(call.ints);
    // Each entry holds a draw's vertices and triangles, and their order counts: both ends, then
    // the top. With 32 sections the top has 128 vertices and 4 * 31 = 124 triangles.
    EXPECT_EQ(draws, (std::vector<std::vector<int64_t>>{{20, 14}, {20, 14}, {4 * sections, 4 * sections - 4}}));
    bool blended = false;
    for (const DeviceCall& call : device->CallsNamed("SetRenderMode"))
        blended = blended || call.ints == std::vector<int64_t>{RenderModeModelValpha};
    EXPECT_TRUE(blended);
}

namespace {

// Hedges over the null device, which fails the calls a test names.
class HedgeOnAFailingDeviceTest : public HedgeTest
{
protected:
    // GoogleTest runs the constructor before SetUp, so the choice of device is already made when
    // the fixture sets itself up.
    HedgeOnAFailingDeviceTest() { api = HeadlessDevice::Api::Null; }
};

} // namespace

// A device that lost its context fails the buffers of a build: the engine reports it as its DirectX error (a fatal
// error), and the hedge itself goes on to be deleted cleanly.
TEST_F(HedgeOnAFailingDeviceTest, ABufferTheDeviceCannotMakeIsTheEnginesDirectXError)
{
    // The hedge is first built while the device still works; only the later rebuilds meet a
    // failing call.
    Hedge* hedge = MakeHedge({Line(600, 1200, 300)});
    ASSERT_NE(device->Null(), nullptr);
    // The two roundness values differ from each other and from a new hedge's 25. An unchanged
    // value would not rebuild, no buffer would be asked for and nothing could fail.
    const std::pair<const char*, const char*> cases[] = {{"CreateVertexBuffer", "60"}, {"CreateIndexBuffer", "70"}};
    for (const auto& [call, roundness] : cases) {
        SCOPED_TRACE(call);
        // The failure is set up just before the property is changed, so it meets the buffer made
        // by that rebuild.
        device->Null()->FailNext(call, D3DERR_DEVICELOST);
        EXPECT_THROW(hedge->SetPropertyText(Hedge::kPropRoundness, roundness, nullptr), FatalError);
        EXPECT_THAT(log->Text(), testing::HasSubstr("DirectX error 88760868H: D3DERR_DEVICELOST"));
    }
    // After two broken builds the hedge must still be deletable, and the scene must settle without
    // it.
    scene->DeleteObject(hedge, true);
    Settle();
}
