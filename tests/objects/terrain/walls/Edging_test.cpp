// Edgings over a real terrain and over a walkway: their meshes, how they follow the ground, their records, panels
// and material list entries.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/properties/PropList.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "tests/objects/terrain/walls/WallsFixture.h"

namespace {

// The scene's ground, with a walkway 20 units high over a box that only the walkway mode (2) sees.
class WalkwayGround : public GroundHeightHost
{
public:
    // The scene answers first, and inside the box its answer is raised to at least 20. Taking the
    // larger of the two lets ground higher than the walkway win, so a plateau at 30 still answers
    // 30 there.
    float GroundHeight(const Vec3& point, int mode) override
    {
        const float ground = scene.GroundHeight(point, mode);
        // The box includes its edges and covers x and z from 1100 to 1300. The other modes get the
        // plain terrain even inside it.
        if (mode == kWalkways && point.x >= 1100 && point.x <= 1300 && point.z >= 1100 && point.z <= 1300)
            return std::max(ground, 20.0f);
        return ground;
    }
    SceneGroundHeightHost scene;
};

// Counts the scene's change messages about one object.
class TestChangeCounter : public TestObject
{
public:
    // The handle goes straight to the base; what to watch is set afterwards through the field.
    explicit TestChangeCounter(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    TEST_CLASS(TestChangeCounter, TestObject);
    void OnNotify(Control*, uintptr_t message, uintptr_t object, uintptr_t) override
    {
        // The message code sits in the low 16 bits, so the rest is masked off before comparing.
        // The object arrives as an integer and is matched by address, without being dereferenced.
        if ((message & 0xFFFF) == Scene::kObjectChanged && object == reinterpret_cast<uintptr_t>(watched))
            ++changes;
    }
    // Set this before adding the counter as a dependent, or changes sent in between go uncounted.
    Object* watched = nullptr;
    int changes = 0;
};

class EdgingTest : public WallsFixture
{
protected:
    static void SetUpTestSuite()
    {
        WallsFixture::SetUpTestSuite();
        // Registered once for the suite, since the rebuild test creates the counter through the
        // app by its class id.
        TestChangeCounter::Register();
    }
    void SetUp() override
    {
        WallsFixture::SetUp();
        // The walkway replaces the ground host after the base fixture is set up, and TearDown
        // takes it out again before the base is torn down.
        walkwayInstall.Install(&walkway);
    }
    void TearDown() override
    {
        walkwayInstall.Restore();
        WallsFixture::TearDown();
    }
    WalkwayGround walkway;
    // Declared after the walkway, so it is destroyed before the host it points to.
    ScopedInstall<GroundHeightHost> walkwayInstall;
};

} // namespace

// An open edging has two meshes more than a closed one, 5 against 3. The closed flag needs three
// points to take effect: with two, the edging is still built as an open one.
TEST_F(EdgingTest, OpenEdgingsHaveEndsAndClosedOnesOfThreePointsDoNot)
{
    struct Case
    {
        std::vector<Vec3> points;
        bool closed;
        size_t meshes;
    };
    const Case cases[] = {
        {{{500, 0, 500}, {700, 0, 500}, {700, 0, 700}}, false, 5},
        {{{500, 0, 500}, {700, 0, 500}, {700, 0, 700}}, true, 3},
        {{{500, 0, 500}, {700, 0, 500}}, true, 5},
    };
    for (const Case& c : cases) {
        Edging* edging = MakeEdging(c.points, c.closed);
        EXPECT_EQ(MeshesOf(edging->GetModel()).size(), c.meshes);
        const Box box = edging->GetModel()->GetBounds();
        // The terrain here is flat at 0, so the bounds show the edging's own height of 6.
        EXPECT_NEAR(box.min.y, 0.0f, 0.01f);
        EXPECT_NEAR(box.max.y, 6.0f, 0.01f);
        scene->DeleteObject(edging, true);
    }
}

// An edging of thousands of points around a circle (its centre and edges sampled with fewer steps a span, in step
// with each other) builds the band of an edging of a few: out to the circle plus half its width, to its height.
TEST_F(EdgingTest, AnEdgingOfThousandsOfPointsBuildsTheBandOfOneOfAFew)
{
    // Both counts describe the same circle of radius 150: 24 points lie about 39 units apart,
    // 16384 points about 0.06.
    for (const int count : {24, 16384}) {
        SCOPED_TRACE(count);
        std::vector<Vec3> circle;
        for (int i = 0; i < count; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
            circle.push_back({1200.0f + 150.0f * std::cos(a), 0, 1200.0f + 150.0f * std::sin(a)});
        }
        Edging* edging = MakeEdging(circle, true);
        EXPECT_EQ(MeshesOf(edging->GetModel()).size(), 3u);
        const Box box = edging->GetModel()->GetBounds();
        // An edging 4 wide reaches 2 beyond the radius of 150, so x and z should run from 1048 to
        // 1352. The tolerance of 1 leaves room for the straight pieces between curve samples.
        EXPECT_NEAR(box.min.x, 1200.0f - 152.0f, 1.0f);
        EXPECT_NEAR(box.max.x, 1200.0f + 152.0f, 1.0f);
        EXPECT_NEAR(box.min.z, 1200.0f - 152.0f, 1.0f);
        EXPECT_NEAR(box.max.z, 1200.0f + 152.0f, 1.0f);
        EXPECT_NEAR(box.min.y, 0.0f, 0.01f);
        EXPECT_NEAR(box.max.y, 6.0f, 0.01f);
        scene->DeleteObject(edging, true);
    }
}

// With the terrain at 5, the walkway at 20 and an edging 6 high, the top must lie at 26 over the
// walkway and at 11 on both sides of it.
TEST_F(EdgingTest, TheBandFollowsAWalkwayUnderItNotTheTerrain)
{
    Plateau(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), 5.0f);
    // The line runs along z 1200 through the middle of the walkway's box, with 100 units of plain
    // terrain before and after it.
    Edging* edging = MakeEdging({{1000, 0, 1200}, {1200, 0, 1200}, {1400, 0, 1200}}, false);
    const std::vector<Mesh*> meshes = MeshesOf(edging->GetModel());
    ASSERT_EQ(meshes.size(), 5u);
    int over = 0, beside = 0;
    for (const Vec3& p : PositionsOf(*meshes[0])) {
        // Vertices within 10 units of the walkway's edges at 1100 and 1300 are left out, because
        // the band changes height there.
        if (p.x > 1110 && p.x < 1290) {
            EXPECT_NEAR(p.y, 26.0f, 0.01f);
            ++over;
        } else if (p.x < 1090 || p.x > 1310) {
            EXPECT_NEAR(p.y, 11.0f, 0.01f);
            ++beside;
        }
    }
    // The two counts make sure both stretches really had vertices to check; otherwise the loop
    // could pass without comparing anything.
    EXPECT_GT(over, 10);
    EXPECT_GT(beside, 10);
    // The outline lies on the walkway too.
    EXPECT_NEAR(edging->GetShape()->GetPoint(1).y, 20.0f, 0.01f);
}

TEST_F(EdgingTest, AFrameInWhichTheTerrainChangedRebuildsTheBandOnce)
{
    Edging* edging = MakeEdging({{600, 0, 600}, {800, 0, 600}}, false);
    auto* counter = static_cast<TestChangeCounter*>(app.CreateObject(TestChangeCounter::classId));
    counter->watched = edging;
    scene->AddDependent(counter);
    // Read after the edging exists, so the builds of its creation don't count.
    const int64_t before = edging->GetBuildCount();
    // An update with unchanged ground must neither rebuild the edging nor announce a change.
    Settle();
    EXPECT_EQ(edging->GetBuildCount(), before) << "nothing changed";
    EXPECT_EQ(counter->changes, 0);
    // Raising the ground from 0 to 30 must give exactly one build and one message. The top then
    // lies at 30 + 6 = 36, and the outline's points move up to 30.
    Plateau(Box(Vec3(300, 0, 300), Vec3(2100, 0, 2100)), 30.0f);
    EXPECT_EQ(edging->GetBuildCount(), before + 1);
    EXPECT_EQ(counter->changes, 1) << "told once";
    EXPECT_NEAR(edging->GetModel()->GetBounds().max.y, 36.0f, 0.01f);
    EXPECT_NEAR(edging->GetShape()->GetPoint(0).y, 30.0f, 0.01f);
}

TEST_F(EdgingTest, TheRecordAlwaysHoldsItsFixedKeysAndReadsBackToTheSameBytes)
{
    MakeEdging({{600, 0, 600}, {800, 0, 600}, {800, 0, 800}}, true);
    const std::string first = SaveText();
    // The keys are matched as one run of text, so their order and the lack of other keys between
    // them are checked along with their values.
    EXPECT_NE(first.find("\nUpright=1\nLevel=0\nTexture=data\\retwall\\brick19.jpg\nUseCap=0\nCapTexture=\n"
                         "Closed=1\n"),
              std::string::npos)
        << first;
    // Just the edging's records are compared, so differences elsewhere in the file don't matter.
    const std::string records = RecordsOf("Edging");
    ASSERT_TRUE(OpenText(first));
    Settle();
    EXPECT_EQ(RecordsOf("Edging"), records);

    // Whatever a file held in those keys, they are saved with their fixed values.
    std::string odd = first;
    // Each pair changes the first place where its text occurs. All three texts must be present,
    // since replacing at a position that was not found throws. The line break in the last pair
    // restricts it to an empty value.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"Upright=1", "Upright=0"}, {"UseCap=0", "UseCap=1"}, {"CapTexture=\n", "CapTexture=x.jpg\n"}})
        odd.replace(odd.find(from), from.size(), to);
    ASSERT_TRUE(OpenText(odd));
    Settle();
    EXPECT_EQ(RecordsOf("Edging"), records);
}

TEST_F(EdgingTest, DamagedRecordsLoadWithTheDesignedDefaults)
{
    MakeEdging({{600, 0, 600}, {800, 0, 600}, {800, 0, 800}}, false);
    const std::string saved = SaveText();
    // Edits are searched for from here on, so keys of the same name in earlier records stay as
    // they were.
    const size_t at = saved.find("[Class]=Edging");
    ASSERT_NE(at, std::string::npos);
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = saved;
        const size_t found = text.find(from, at);
        // Text that isn't found leaves the copy unchanged instead of failing.
        if (found != std::string::npos)
            text.replace(found, from.size(), to);
        return text;
    };
    // The cases cover point counts that are huge or negative, a data count of zero, coordinates
    // that are not finite or are extreme, an empty texture, and a file that ends shortly after the
    // record's start. The added X key takes over the rest of the line that was split.
    const std::string cases[] = {
        with("NumPoints=3", "NumPoints=99999999"), with("NumPoints=3", "NumPoints=-1"), with("NumData=2", "NumData=0"),
        with("P1=", "P1=inf nan 1e38 0 1001\nX="), with("Texture=", "Texture=\nX="),    saved.substr(0, at + 60),
    };
    for (const std::string& text : cases) {
        // The result is ignored on purpose: a damaged file may be refused or opened, and the test
        // requires finite vertices from whatever edgings are there afterwards.
        OpenText(text);
        Settle();
        for (Edging* edging : OfClass<Edging>(ClassIds::Edging))
            for (Mesh* mesh : MeshesOf(edging->GetModel()))
                for (const Vec3& p : PositionsOf(*mesh))
                    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

TEST_F(EdgingTest, ThePanelsAndTheMaterialList)
{
    PropList add = Edging::DefaultProps();
    std::vector<int32_t> ids;
    for (const Prop& p : add)
        ids.push_back(p.id);
    // The order matters as well as the ids: 10 comes before 9. The panel of an existing edging has
    // one more entry, 5, after 4.
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4, 7, 8, 10, 9}));
    Edging* edging = MakeEdging({{600, 0, 600}, {800, 0, 600}}, false);
    PropList edit;
    edging->GetProps(edit);
    ids.clear();
    for (const Prop& p : edit)
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 4, 5, 7, 8, 10, 9}));
    int32_t unit = 0, decimals = 0;
    float min = 0, max = 0, sliderMin = 0, sliderMax = 0;
    std::string label;
    // The call fills all the variables from the property's parameter text. The slider ends below
    // the largest allowed value, at 24 of 60 here and at 36 of 120 for id 10.
    edit[edit.Find(8)].ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label);
    EXPECT_EQ(max, 60.0f);
    EXPECT_EQ(sliderMax, 24.0f);
    edit[edit.Find(10)].ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label);
    EXPECT_EQ(max, 120.0f);
    EXPECT_EQ(sliderMax, 36.0f);

    const std::vector<std::pair<int, std::string>> settings = {
        {4, "data\\retwall\\timber2.jpg"}, {5, "1"}, {8, "10.000000"}, {9, "25.000000"}, {10, "12.000000"}};
    for (const auto& [id, value] : settings) {
        // Read again for every setting, so each one has to cause exactly one build by itself.
        // Floats are written with six decimals because the text must read back unchanged.
        const int64_t before = edging->GetBuildCount();
        edging->SetPropertyText(id, value, nullptr);
        EXPECT_EQ(edging->GetBuildCount(), before + 1) << id;
        std::string text;
        edging->GetPropertyText(id, text, nullptr);
        EXPECT_EQ(text, value) << id;
    }
    // The list names its item after the texture, so brick19 has to be back before the list is
    // built.
    edging->SetPropertyText(4, "data\\retwall\\brick19.jpg", nullptr);
    edging->SetPropertyText(5, "0", nullptr);

    PriceList list;
    scene->BuildMaterialList(list);
    bool found = false;
    for (const PriceCategory& category : list.GetCategories())
        for (const PriceItem& item : category.items)
            if (item.name == "Edging (brick19)") {
                found = true;
                EXPECT_EQ(category.name, "Landscaping");
                // The edging runs from x 600 to 800, so its quantity is its length of 200.
                EXPECT_NEAR(item.quantity, 200.0f, 0.5f);
                EXPECT_EQ(item.unitKind, 1);
            }
    // Without this, a list lacking the item would pass, since the checks above run just for a
    // matching name.
    EXPECT_TRUE(found);
}

namespace {

// The scene's answers, but with the walkthrough running or not as the test says.
class WalkthroughHost : public SceneHost
{
public:
    bool IsWalkthroughRunning() const override { return running; }
    bool running = false;
};

// How many items an object's drawing queues for after the scene.
int QueuedWhileDrawing(Object& object)
{
    // Emptied first so that items queued earlier aren't counted, and again at the end so that this
    // drawing leaves none behind for the next one.
    RenderList::Get().Clear();
    DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 800, 600));
    object.Draw(context);
    const int count = RenderList::Get().items.GetCount();
    RenderList::Get().Clear();
    return count;
}

} // namespace

// A selected edging's outline is drawn while the walkthrough runs too; a selected wall's outline and handles are
// not.
TEST_F(EdgingTest, AnEdgingsOutlineShowsDuringTheWalkthroughAndAWallsDoesNot)
{
    Edging* edging = MakeEdging({{600, 0, 600}, {800, 0, 600}}, false);
    WallSpec spec;
    spec.points = {{1000, 0, 1000}, {1200, 0, 1000}};
    RetWall* wall = Wall(spec);
    WalkthroughHost host;
    ScopedInstall<SceneHost> install(&host);
    // Counts the items that selection adds: the object is drawn unselected and then selected, and
    // the difference cancels whatever it queues either way. It ends unselected, so each call
    // starts from the same state.
    auto outlineItems = [](Object& object) {
        object.SetSelected(false);
        const int plain = QueuedWhileDrawing(object);
        object.SetSelected(true);
        const int selected = QueuedWhileDrawing(object);
        object.SetSelected(false);
        return selected - plain;
    };
    for (bool running : {false, true}) {
        host.running = running;
        EXPECT_EQ(outlineItems(*edging), 1) << running;
        // The wall's 2 items are its outline and its handles, and both go away during the
        // walkthrough. The edging keeps its single item in both states.
        EXPECT_EQ(outlineItems(*wall), running ? 0 : 2) << running;
    }
}
