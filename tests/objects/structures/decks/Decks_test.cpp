// Decks over a real terrain: the geometry (railings and balusters, stair openings, the frame, support posts, both
// windings, the 16-bit meshes), the behaviour (defaults of the tool and of old records, the board texture, drags,
// point edits, the railing's mixed state, the material list), the stairs (steps, low and hostile heights, the
// measured height, the filler board, orphans, deletion and undo) and the records in files.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/resources/Texture.h"
#include "objects/structures/decks/DeckBuilder.h"
#include "support/LogCapture.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/objects/structures/DecksFixture.h"

namespace {

// A flat square a ray meets at its height, standing in for a patio below the stairs.
class TestPatio : public Object
{
public:
    explicit TestPatio(const ObjectHandle& ownHandle) : Object(ownHandle) {}
    TEST_CLASS(TestPatio, Object, ClassIds::Patio);

    void HitTest(RayQuery& query) override
    {
        if (!query.Accepts(this))
            return;
        const float dy = query.end.y - query.start.y;
        if (std::fabs(dy) < 1e-6f)
            return;
        const float t = (height - query.start.y) / dy;
        if (t < 0.0f || t > 1.0f)
            return;
        const Vec3 p = query.start + (query.end - query.start) * t;
        if (p.x < box.min.x || p.x > box.max.x || p.z < box.min.z || p.z > box.max.z)
            return;
        query.RecordHit(this, p, Vec3(0, 1, 0), t * query.length, -1, 0);
    }
    const Box& GetBounds() override { return box; }
    Matrix GetTransform() override { return Matrix(); }
    void SetTransform(const Matrix&) override {}

    float height = 0.0f;
    Box box{Vec3(-1e5f, -1e5f, -1e5f), Vec3(1e5f, 1e5f, 1e5f)};
};

class DecksTest : public DecksFixture
{
protected:
    static void SetUpTestSuite()
    {
        DecksFixture::SetUpTestSuite();
        TestPatio::Register();
    }
    // The frame node's meshes: the railing sections first, the frame mesh last.
    static std::vector<Mesh*> FrameMeshes(Deck* deck) { return OwnMeshes(DeckNode(deck, "Frame")); }
    // The landscape's text without the objects' handles, which each open numbers anew.
    static std::string WithoutHandles(const std::string& text)
    {
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            if (line.rfind("Index=", 0) != 0 && line.rfind("Magic=", 0) != 0)
                out += line + "\n";
            at = end + 1;
        }
        return out;
    }
    static std::vector<Mesh*> AllMeshes(Model* model)
    {
        std::vector<Mesh*> meshes;
        if (model)
            model->CollectMeshes(meshes);
        return meshes;
    }
};

constexpr float kPostHalf = DeckBuilder::kPostHalfWidth;

// ---- Geometry

TEST_F(DecksTest, ARailingSectionHoldsItsBalustersAndRails)
{
    // Each baluster is four sides and a top (20 vertices); the two rails are whole boxes (48).
    const struct
    {
        float length;
        float spacing;
        int balusters;
    } cases[] = {
        {100.0f, 4.0f, 20},
        {4.9f, 4.0f, 0},
        {5.0f, 4.0f, 1},
        {100.0f, -0.9f, 100},
        {100.0f, -50.0f, 100},
        {100.0f, std::numeric_limits<float>::quiet_NaN(), 100},
        {1.0e6f, 0.0f, DeckBuilder::kMaxBalustersPerSegment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.spacing));
        EXPECT_EQ(DeckBuilder::BalusterCount(c.length, c.spacing), c.balusters);
        if (c.length > 1e5f)
            continue;
        MeshBuilder builder(false);
        int budget = DeckBuilder::kMaxBalusters;
        DeckBuilder::AddRailingSection(builder, Vec3(0, 10, 0), Vec3(c.length, 10, 0), 36.0f, c.spacing, budget);
        EXPECT_EQ(builder.GetVertexCount(), 20 * c.balusters + 48);
        EXPECT_EQ(budget, DeckBuilder::kMaxBalusters - c.balusters);
    }
}

TEST_F(DecksTest, StairsOpenTheRailingAroundThemOrFromTheCornerOn)
{
    const std::vector<Vec3> square = {{0, 0, 0}, {120, 0, 0}, {120, 0, 120}, {0, 0, 120}};
    const std::vector<int32_t> ids = {1000, 1001, 1002, 1003};
    const float half = 39.5f / 240.0f;
    const struct
    {
        const char* name;
        float dist;
        std::vector<float> fractions;
        std::vector<uint8_t> flags;
    } cases[] = {
        // Centred: the opening's two ends become points, the span between them loses its railing.
        {"in the middle", 0.5f, {0.5f - half, 0.5f + half}, {1, 0, 1, 1, 1, 1}},
        // Near the first corner: no split at the corner side, the railing starts again after the opening.
        {"near the corner", 0.1f, {0.1f + half}, {0, 1, 1, 1, 1}},
        // Near the far corner: the opening runs to the segment's end.
        {"near the end", 0.9f, {0.9f - half}, {1, 0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec3> points = square;
        std::vector<uint8_t> flags = {1, 1, 1, 1};
        DeckBuilder::OpenRailingAtStairs({{1000, c.dist, 36.0f}}, points, flags, ids);
        EXPECT_EQ(flags, c.flags);
        ASSERT_EQ(points.size(), 4 + c.fractions.size());
        for (size_t k = 0; k < c.fractions.size(); ++k)
            EXPECT_NEAR(points[1 + k].x, 120.0f * c.fractions[k], 1e-3f);
    }
    // Stairs on a point id the outline lacks, or of no width, open nothing.
    std::vector<Vec3> points = square;
    std::vector<uint8_t> flags = {1, 1, 1, 1};
    DeckBuilder::OpenRailingAtStairs({{4242, 0.5f, 36.0f}, {1000, 0.5f, std::nanf("")}}, points, flags, ids);
    EXPECT_EQ(points.size(), 4u);
    EXPECT_EQ(flags, (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST_F(DecksTest, TheDecksNodesFollowItsRailingsStairsFrameAndGround)
{
    const std::vector<Vec3> outline = RectangleOutline(600, 600, 240, 120);
    // No railing: rim and support posts, but no corner posts, caps or railing meshes.
    Deck* bare = MakeDeck(outline, 24.0f, false);
    ASSERT_EQ(FrameMeshes(bare).size(), 1u);
    EXPECT_EQ(CountChildren(DeckNode(bare, "Frame"), "Cap"), 0);
    const int rimOnly = 4 * 4;
    EXPECT_GT(Vertices(FrameMeshes(bare)[0]), rimOnly);
    EXPECT_EQ(bare->GetRailingLength(), 0.0f);
    // Railed all round: four sections, a corner post with its cap at each corner.
    Deck* railed = MakeDeck(RectangleOutline(1200, 600, 240, 120), 24.0f, true);
    EXPECT_EQ(FrameMeshes(railed).size(), 5u);
    EXPECT_EQ(CountChildren(DeckNode(railed, "Frame"), "Cap"), 4);
    EXPECT_FLOAT_EQ(railed->GetRailingLength(), 720.0f);
    // Stairs in the middle of the long first edge split its railing in two and add two corner posts.
    HangStairs(Vec3(1320, 0, 590));
    EXPECT_EQ(FrameMeshes(railed).size(), 6u);
    EXPECT_EQ(CountChildren(DeckNode(railed, "Frame"), "Cap"), 6);
    EXPECT_NEAR(railed->GetRailingLength(), 720.0f - 39.5f, 0.01f);
    // The boards stand at the ground plus the elevation; the underside one frame height lower.
    const float ground = GroundHeightHost::Get().GroundHeight(Vec3(700, 0, 650), GroundHeightHost::kWalkways);
    EXPECT_NEAR(bare->GetTopHeight(), ground + 24.0f, 0.01f);
    float low = 1e9f, high = -1e9f;
    for (const MeshVertex& v : VerticesOfMesh(*OwnMeshes(DeckNode(bare, "Deck")).at(0))) {
        low = std::min(low, v.position.y);
        high = std::max(high, v.position.y);
    }
    EXPECT_NEAR(high, bare->GetTopHeight(), 0.01f);
    EXPECT_NEAR(low, bare->GetTopHeight() - Deck::kDefaultFrameHeight, 0.01f);
    // Frame height 0: the underside lies on the boards.
    bare->SetPropertyText(Deck::kPropFrameHeight, "0", nullptr);
    Settle();
    for (const MeshVertex& v : VerticesOfMesh(*OwnMeshes(DeckNode(bare, "Deck")).at(0)))
        EXPECT_NEAR(v.position.y, bare->GetTopHeight(), 0.01f);
}

TEST_F(DecksTest, SupportPostsStandOnlyWhereTheGroundLiesMoreThanAnInchBelow)
{
    // Without a railing the frame mesh is the rim and the posts; the rim is four faces.
    const int rim = 4 * 4;
    const struct
    {
        float clearance;
        bool posts;
    } cases[] = {{0.5f, false}, {0.99f, false}, {2.0f, true}, {48.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clearance);
        Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 240), Deck::kDefaultFrameHeight + c.clearance, false);
        ASSERT_EQ(FrameMeshes(deck).size(), 1u);
        const int vertices = Vertices(FrameMeshes(deck)[0]);
        if (c.posts) {
            EXPECT_GT(vertices, rim);
            EXPECT_EQ((vertices - rim) % 24, 0);
        } else {
            EXPECT_EQ(vertices, rim);
        }
        scene->DeleteObject(deck, true);
        Settle();
    }
}

TEST_F(DecksTest, BothWindingsOfAnOutlineGiveTheSameModel)
{
    for (const std::vector<Vec3>& outline : {RectangleOutline(600, 600, 240, 120), LOutline(1200, 600)}) {
        const std::vector<Vec3> reversed(outline.rbegin(), outline.rend());
        Deck* a = MakeDeck(outline, 30.0f, true);
        Deck* b = MakeDeck(reversed, 30.0f, true);
        EXPECT_EQ(SortedPoints(a->GetModel()), SortedPoints(b->GetModel()));
        EXPECT_FLOAT_EQ(a->GetRailingLength(), b->GetRailingLength());
        scene->DeleteObject(a, true);
        scene->DeleteObject(b, true);
        Settle();
    }
}

TEST_F(DecksTest, LargeAndDamagedOutlinesKeepEveryMeshWithinSixteenBitIndices)
{
    // A deck of 2,000 x 2,000 inches over the terrain: many support posts, every mesh within 65,535 vertices.
    Deck* large = MakeDeck(RectangleOutline(100, 100, 2000, 2000), 60.0f, true);
    int total = 0;
    for (Mesh* mesh : AllMeshes(large->GetModel())) {
        EXPECT_LE(mesh->VertexCount, 65535);
        total += mesh->VertexCount;
    }
    EXPECT_GT(total, 1000 * 24);
    // An outline of repeated points and one of 65,536 points: the zero-length segments are skipped, the meshes split.
    std::vector<Vec3> repeated;
    for (const Vec3& p : RectangleOutline(2600, 600, 240, 240))
        for (int k = 0; k < 3; ++k)
            repeated.push_back(p);
    Deck* twice = MakeDeck(repeated, 24.0f, true);
    EXPECT_EQ(FrameMeshes(twice).size(), 5u);
    std::vector<Vec3> many;
    for (int i = 0; i < 65536; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 65536.0f;
        many.push_back(Vec3(1400.0f + 600.0f * std::cos(a), 0, 1400.0f + 600.0f * std::sin(a)));
    }
    Deck* round = MakeDeck(many, 24.0f, true);
    for (Mesh* mesh : AllMeshes(round->GetModel()))
        EXPECT_LE(mesh->VertexCount, 65535);
    EXPECT_GT(round->GetRailingLength(), 3000.0f);
}

// ---- Behaviour

TEST_F(DecksTest, ANewDeckHasTheFrameAndRailingDefaultsWhileAnOldRecordReadsZero)
{
    Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 120));
    EXPECT_FLOAT_EQ(deck->GetFrameHeight(), 9.5f);
    EXPECT_FLOAT_EQ(deck->GetRailHeight(), 36.0f);
    EXPECT_FLOAT_EQ(deck->GetRailSpacing(), 4.0f);
    std::string file = Saved();
    for (const char* key : {"FrameHeight=", "RailHeight=", "RailSpacing="}) {
        const size_t at = file.find(key);
        ASSERT_NE(at, std::string::npos);
        file.erase(at, file.find('\n', at) + 1 - at);
    }
    ASSERT_TRUE(Open(file));
    const std::vector<Deck*> decks = OfClass<Deck>(ClassIds::Deck);
    ASSERT_EQ(decks.size(), 1u);
    EXPECT_EQ(decks[0]->GetFrameHeight(), 0.0f);
    EXPECT_EQ(decks[0]->GetRailHeight(), 0.0f);
    EXPECT_EQ(decks[0]->GetRailSpacing(), 0.0f);
}

TEST_F(DecksTest, TheBoardsTakeTheirTextureBesideTheDecksOrTheDecksOwn)
{
    EXPECT_EQ(Deck::BoardTextureName("data\\deck\\oak.jpg"), "data\\deck\\board\\oak_boards.jpg");
    EXPECT_EQ(Deck::BoardTextureName(Deck::kDefaultTexture), "data\\deck_fence\\board\\wood1_boards.jpg");
    Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 120));
    const Mesh* boards = OwnMeshes(DeckNode(deck, "Deck")).at(0);
    ASSERT_NE(deck->GetBoardTexture(), nullptr);
    EXPECT_TRUE(deck->GetBoardTexture()->IsFromFile());
    EXPECT_EQ(boards->Material.Texture, deck->GetBoardTexture());
    EXPECT_EQ(FrameMeshes(deck).back()->Material.Texture, deck->GetTexture());
    // A texture without boards beside it: the boards take the deck's texture.
    deck->SetPropertyText(Deck::kPropTexture, "data\\deck_fence\\board\\wood1_boards.jpg", nullptr);
    Settle();
    EXPECT_EQ(deck->GetBoardTextureName(), "data\\deck_fence\\board\\board\\wood1_boards_boards.jpg");
    EXPECT_EQ(OwnMeshes(DeckNode(deck, "Deck")).at(0)->Material.Texture, deck->GetTexture());
}

TEST_F(DecksTest, ADragMovesModelAndStairsAndTheReleaseRebuildsEachOnce)
{
    Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 120));
    DeckStairs* stairs = HangStairs(Vec3(720, 0, 590));
    const int64_t deckBuilds = deck->GetBuildCount(), stairsBuilds = stairs->GetBuildCount();
    const Vec3 before = OriginOf(stairs);
    deck->BeginEdit(1);
    Matrix moved = deck->GetTransform();
    moved._41 += 48.0f;
    moved._43 += 24.0f;
    deck->SetTransform(moved);
    Settle();
    EXPECT_EQ(deck->GetBuildCount(), deckBuilds);
    EXPECT_EQ(stairs->GetBuildCount(), stairsBuilds);
    EXPECT_NEAR(deck->GetModel()->GetRootNode()->matrix._41, 48.0f, 1e-3f);
    EXPECT_NEAR(OriginOf(stairs).x, before.x + 48.0f, 0.01f);
    EXPECT_NEAR(OriginOf(stairs).z, before.z + 24.0f, 0.01f);
    deck->EndEdit();
    Settle();
    EXPECT_EQ(deck->GetBuildCount(), deckBuilds + 1);
    EXPECT_EQ(stairs->GetBuildCount(), stairsBuilds + 1);
    EXPECT_NEAR(OriginOf(stairs).x, before.x + 48.0f, 0.01f);
}

TEST_F(DecksTest, InsertingAPointKeepsTheStairsWhereTheyStand)
{
    Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 120));
    DeckStairs* stairs = HangStairs(Vec3(700, 0, 590));
    const Vec3 before = OriginOf(stairs);
    const int32_t id = stairs->GetRecord().pointId;
    // A point in the middle of the far edge, before the stairs' own edge in no way.
    std::unique_ptr<ShapePoint> point = deck->GetShape()->CopyPoint(2);
    deck->InsertPoint(3, *point, true);
    deck->GetShape()->SetPoint(3, Vec3(720, 0, 720));
    deck->OnShapeChanged();
    Settle();
    EXPECT_EQ(deck->GetShape()->GetNumPoints(), 5);
    EXPECT_EQ(stairs->GetRecord().pointId, id);
    EXPECT_NEAR(OriginOf(stairs).x, before.x, 0.01f);
    EXPECT_NEAR(OriginOf(stairs).z, before.z, 0.01f);
}

TEST_F(DecksTest, TheRailingRowShowsTheMixedStateOfDifferingSegments)
{
    Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 120));
    auto railing = [&] {
        PropList list;
        deck->GetProps(list);
        return list.GetString(Deck::kPropRailing, "missing");
    };
    EXPECT_EQ(railing(), "1");
    std::vector<float> mixed = {1, 0, 1, 1};
    deck->GetShape()->SetChannelInfo(0, 0.0f, 1.0f, &mixed, true);
    EXPECT_EQ(railing(), Prop::IntValueText(0x7FFFFFFF));
    deck->SetPropertyText(Deck::kPropRailing, "0", nullptr);
    Settle();
    EXPECT_EQ(railing(), "0");
    EXPECT_EQ(FrameMeshes(deck).size(), 1u);
}

TEST_F(DecksTest, TheMaterialListHasTheDeckAndARailingOnlyWhenOneIsThere)
{
    for (const bool railed : {true, false}) {
        SCOPED_TRACE(railed);
        scene->NewDocument();
        Settle();
        MakeDeck(RectangleOutline(600, 600, 240, 120), 24.0f, railed);
        PriceList list;
        scene->BuildMaterialList(list);
        int decks = 0, railings = 0;
        for (const PriceCategory& category : list.GetCategories())
            for (const PriceItem& item : category.items) {
                if (item.name == "Deck (wood1)") {
                    ++decks;
                    EXPECT_EQ(category.name, "Building");
                    EXPECT_NEAR(item.quantity, 240.0f * 120.0f, 1.0f);
                    EXPECT_EQ(item.unitKind, 5);
                }
                if (item.name == "Deck (wood1) - Railing") {
                    ++railings;
                    EXPECT_NEAR(item.quantity, 720.0f, 0.01f);
                    EXPECT_EQ(item.unitKind, 1);
                }
            }
        EXPECT_EQ(decks, 1);
        EXPECT_EQ(railings, railed ? 1 : 0);
    }
}

// ---- Stairs

TEST_F(DecksTest, TheStepsFollowTheHeightRiseAndRun)
{
    MakeDeck(RectangleOutline(600, 600, 240, 120), 60.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        float height, rise, run;
        int steps;
        float builtRise, totalRun;
    } cases[] = {
        {"36 by 7 and 7", 36, 7, 7, 5, 6, 35},
        {"the margin keeps 14 to one step", 14, 7, 7, 1, 7, 7},
        {"low stairs get one step", 5, 7, 7, 1, 2.5f, 7},
        {"no rise builds with 7", 36, 0, 7, 5, 6, 35},
        {"a negative rise builds with 7", 36, -3, 7, 5, 6, 35},
        {"no run builds with 7", 36, 7, 0, 5, 6, 35},
        {"a rise that is no number builds with 7", 36, nan, 7, 5, 6, 35},
        {"a huge height builds a bounded flight", 1e30f, 7, 7, DeckStairs::kMaxSteps,
         DeckStairs::kMaxHeight / (DeckStairs::kMaxSteps + 1), DeckStairs::kMaxSteps * 7.0f},
        {"a height that is no number builds nothing", nan, 7, 7, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeckStairs* stairs = HangStairs(Vec3(700, 0, 590), c.height, false, c.rise, c.run);
        ASSERT_TRUE(stairs->HasDeck());
        EXPECT_EQ(stairs->GetStepCount(), c.steps);
        EXPECT_NEAR(stairs->GetBuiltRise(), c.builtRise, 1e-3f);
        EXPECT_NEAR(stairs->GetTotalRun(), c.totalRun, 1e-3f);
        // The stored values stay as given.
        EXPECT_TRUE(std::isnan(c.rise) ? std::isnan(stairs->GetMaxRise()) : stairs->GetMaxRise() == c.rise);
        const Box box = stairs->GetModel()->GetBounds();
        if (c.steps > 0) {
            EXPECT_TRUE(std::isfinite(box.min.y) && std::isfinite(box.max.y));
            EXPECT_LE(box.max.y - box.min.y, DeckStairs::kMaxHeight + 200.0f);
            // The flight runs away from the deck: its far end lies outside the outline.
            EXPECT_LT(box.min.z, 600.0f - c.totalRun + 1.0f);
        }
        scene->DeleteObject(stairs, true);
        Settle();
    }
}

TEST_F(DecksTest, TheMeasuredHeightReachesTheGroundOrWhatStandsBelowButNeverItsOwnDeck)
{
    const float ground = GroundHeightHost::Get().GroundHeight(Vec3(700, 0, 560), GroundHeightHost::kWalkways);
    Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 120), 20.0f);
    DeckStairs* stairs = HangStairs(Vec3(700, 0, 590), 99.0f, true);
    EXPECT_NEAR(stairs->GetBuiltHeight(), deck->GetTopHeight() - ground, 0.05f);
    EXPECT_NEAR(stairs->GetBuiltHeight(), 20.0f, 0.5f);
    // A drop smaller than the rise gives the rise.
    deck->SetPropertyText(Deck::kPropElevation, "3", nullptr);
    Settle();
    EXPECT_NEAR(stairs->GetBuiltHeight(), 7.0f, 1e-3f);
    // A patio 8 below the boards in front of the deck stops the ray.
    deck->SetPropertyText(Deck::kPropElevation, "40", nullptr);
    Settle();
    auto* patio = static_cast<TestPatio*>(app.CreateObject(TestPatio::classId));
    patio->height = deck->GetTopHeight() - 8.0f;
    patio->box = Box(Vec3(500, -1e4f, 300), Vec3(900, 1e4f, 599));
    scene->AddObject(patio, true);
    stairs->SetPropertyText(DeckStairs::kPropAutoHeight, "1", nullptr);
    Settle();
    EXPECT_NEAR(stairs->GetBuiltHeight(), 8.0f, 0.05f);
    // Without the patio the ray reaches the ground again.
    scene->DeleteObject(patio, true);
    Settle();
    stairs->SetPropertyText(DeckStairs::kPropAutoHeight, "1", nullptr);
    Settle();
    EXPECT_NEAR(stairs->GetBuiltHeight(), 40.0f, 0.5f);
}

TEST_F(DecksTest, AFillerBoardClosesTheGapUnderAShallowFrame)
{
    Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 120), 60.0f);
    DeckStairs* stairs = HangStairs(Vec3(700, 0, 590), 36.0f, false, 6.0f, 10.0f);
    ASSERT_NEAR(stairs->GetBuiltRise(), 6.0f, 1e-3f);
    auto frameVertices = [&] { return Vertices(OwnMeshes(NodeOf(stairs->GetModel(), "Frame")).at(0)); };
    const int deep = frameVertices();
    deck->SetPropertyText(Deck::kPropFrameHeight, "2", nullptr);
    Settle();
    EXPECT_EQ(frameVertices(), deep + 8);
}

TEST_F(DecksTest, OrphanedStairsSnapToAnotherDeckOrGoOnceAndUndoBringsThemBack)
{
    Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 120));
    DeckStairs* stairs = HangStairs(Vec3(700, 0, 590));
    // Deleting the deck alone: the stairs say so once and are gone after the next frame.
    {
        LogCapture captured;
        scene->DeleteObject(deck, true);
        Settle();
        Settle();
        EXPECT_EQ(captured.CountLines(DeckStairs::kOrphanLogLine), 1);
        EXPECT_TRUE(OfClass(ClassIds::DeckStairs).empty());
    }
    // Deleted with its stairs as one step, and undone: both come back attached.
    deck = MakeDeck(RectangleOutline(600, 600, 240, 120));
    stairs = HangStairs(Vec3(700, 0, 590));
    scene->Select({deck});
    scene->DeleteSelection();
    Settle();
    EXPECT_TRUE(OfClass(ClassIds::DeckStairs).empty());
    app.Undo();
    Settle();
    ASSERT_EQ(OfClass(ClassIds::DeckStairs).size(), 1u);
    EXPECT_EQ(stairs->GetHost(), deck);
    EXPECT_EQ(deck->GetStairs().size(), 1u);
    // A record of stairs without their deck: opened beside another deck they hang on it; alone they go, once.
    const std::string file = Saved();
    std::string alone = file;
    const std::string deckRecord = Record(alone, "Deck");
    alone.erase(alone.find(deckRecord), deckRecord.size());
    // The deck under another handle than the one the stairs name.
    std::string beside = file;
    const size_t magic = beside.find("Magic=", beside.find("[Class]=Deck\n"));
    beside.replace(magic, beside.find('\n', magic) - magic, "Magic=987654");
    ASSERT_TRUE(Open(beside));
    ASSERT_EQ(OfClass<DeckStairs>(ClassIds::DeckStairs).size(), 1u);
    EXPECT_NE(OfClass<DeckStairs>(ClassIds::DeckStairs)[0]->GetHost(), nullptr);
    LogCapture captured;
    ASSERT_TRUE(Open(alone));
    Settle();
    EXPECT_TRUE(OfClass(ClassIds::DeckStairs).empty());
    EXPECT_EQ(captured.CountLines(DeckStairs::kOrphanLogLine), 1);
}

// ---- Files

TEST_F(DecksTest, RecordsKeepTheirKeysInOrderAndSaveAgainToTheSameBytes)
{
    Deck* deck = MakeDeck(RectangleOutline(600, 600, 240, 120), 30.0f);
    std::vector<float> some = {1, 0, 1, 0};
    deck->GetShape()->SetChannelInfo(0, 0.0f, 1.0f, &some, true);
    deck->RequestRebuild();
    HangStairs(Vec3(700, 0, 590), 30.0f, true);
    HangStairs(Vec3(850, 0, 730), 24.0f, false, 6.0f, 10.0f, 48.0f);
    Settle();
    const std::string first = Saved();
    const std::vector<std::string> deckKeys = Keys(Record(first, "Deck"));
    ASSERT_GE(deckKeys.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(deckKeys.begin() + 5, deckKeys.begin() + 12),
              (std::vector<std::string>{"Texture", "Elevation", "FrameHeight", "BoardDir", "RailHeight", "RailSpacing",
                                        "CapStyle"}));
    EXPECT_EQ(Keys(Record(first, "DeckStairs")),
              (std::vector<std::string>{"[Class]", "Index", "Magic", "Index", "Magic", "Xform", "Width", "Rise", "Run",
                                        "AutoHeight", "Height", "LeftRailing", "RightRailing", "Index", "Magic", "ID",
                                        "Dist"}));
    ASSERT_TRUE(Open(first));
    const std::vector<Deck*> decks = OfClass<Deck>(ClassIds::Deck);
    ASSERT_EQ(decks.size(), 1u);
    EXPECT_EQ(decks[0]->GetStairs().size(), 2u);
    // The fraction along the edge is kept to six places: opened, the stairs stand within a thousandth of an inch
    // of where they stood, and from then on every save is the same.
    const auto withoutPlaces = [](const std::string& text) {
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = std::min(text.find('\n', at), text.size());
            if (text.compare(at, 6, "Xform=") != 0)
                out += text.substr(at, end - at) + "\n";
            at = end + 1;
        }
        return out;
    };
    EXPECT_EQ(withoutPlaces(WithoutHandles(Saved())), withoutPlaces(WithoutHandles(first)));
    const std::string second = Saved();
    ASSERT_TRUE(Open(second));
    EXPECT_EQ(WithoutHandles(Saved()), WithoutHandles(second));
    ExpectFuzzSeed("scene_open", "decks.qdt", WithoutDefaults(first));
}

TEST_F(DecksTest, HostileRecordsOpenQuicklyWithBoundedGeometry)
{
    MakeDeck(RectangleOutline(600, 600, 240, 120), 30.0f);
    HangStairs(Vec3(700, 0, 590), 30.0f);
    std::string file = Saved();
    auto replace = [&file](const std::string& key, const std::string& value) {
        const size_t at = file.find("\n" + key + "=", file.find("[Class]=Deck"));
        ASSERT_NE(at, std::string::npos) << key;
        const size_t begin = at + key.size() + 2;
        file.replace(begin, file.find('\n', begin) - begin, value);
    };
    replace("RailSpacing", "-0.999999");
    replace("RailHeight", "nan");
    replace("FrameHeight", "1e30");
    replace("CapStyle", "7");
    replace("Rise", "0");
    replace("Run", "-4");
    replace("Height", "1e30");
    replace("Texture", "..\\..\\etc\\passwd");
    ASSERT_TRUE(Open(file));
    const std::vector<Deck*> decks = OfClass<Deck>(ClassIds::Deck);
    const std::vector<DeckStairs*> stairs = OfClass<DeckStairs>(ClassIds::DeckStairs);
    ASSERT_EQ(decks.size(), 1u);
    ASSERT_EQ(stairs.size(), 1u);
    // The stored values stay as read; what is built is bounded and finite.
    EXPECT_FLOAT_EQ(decks[0]->GetRailSpacing(), -0.999999f);
    EXPECT_TRUE(std::isnan(decks[0]->GetRailHeight()));
    EXPECT_EQ(decks[0]->GetCapModel(), nullptr);
    EXPECT_EQ(CountChildren(DeckNode(decks[0], "Frame"), "Cap"), 0);
    EXPECT_EQ(stairs[0]->GetMaxRise(), 0.0f);
    EXPECT_LE(stairs[0]->GetStepCount(), DeckStairs::kMaxSteps);
    for (Mesh* mesh : AllMeshes(decks[0]->GetModel()))
        EXPECT_LE(mesh->VertexCount, 65535);
    const Box box = stairs[0]->GetModel()->GetBounds();
    EXPECT_TRUE(std::isfinite(box.min.y) && std::isfinite(box.max.y));
    ExpectFuzzSeed("scene_open", "decks_hostile.qdt", WithoutDefaults(file));
}

} // namespace
