// Sprinkler heads and lines: the head's fan for its angle (from local +z towards +x) and the nozzles that spray, the
// radius's scale of every spray value, the drag's radius, picks on the fan and nowhere else, the walkthrough switch,
// perches, records and hostile values; the line's length in the material list, its draping over raised ground and
// after a move, the colour a record without one loads, the colour it is drawn in alone and inside a group, and lines of
// huge or broken point lists.

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PerchList.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/RayQuery.h"
#include "core/io/ByteSink.h"
#include "engine/effects/ParticleEmitter.h"
#include "core/math/ViewMatrix.h"
#include "engine/effects/SoundEffect.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "objects/water/SprinklerHead.h"
#include "objects/water/SprinklerLine.h"
#include "tests/objects/water/WaterFeatureTestSupport.h"

namespace {

// A value with no order: each comparison with it is false, so a plain clamp can let it through.
// Tests that expect it ask std::isnan, since it is not equal to itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each helper works on the fixture's app and scene. The Add helpers end with Settle, so a test can
// read the outline, the curve or the bounds as soon as they return.
class SprinklersTest : public WaterFeatureFixture
{
protected:
    // The default head made in code: a post 4 high with the nine nozzles round its top (0 towards +z, 45 degrees
    // apart towards +x), a ripple part at its foot and a perch on its top.
    static void HeadModel()
    {
        std::vector<NamedPart> parts{{"post", Solid(Vec3(-1, 0, -1), Vec3(1, 4, 1))}};
        // Nine markers stand in eight directions: k = 8 is a full turn and lands where k = 0 does.
        // That is why a 360-degree head counts nine nozzles and not eight.
        for (int k = 0; k <= 8; ++k) {
            // The factor is 45 degrees in radians. For k = 2 the angle is 90 degrees, so sine and
            // cosine give (1, 4.5, 0), straight along +x.
            const float a = static_cast<float>(k) * 0.78539816f;
            parts.push_back({"fx_sprn" + std::to_string(k), Marker(Vec3(std::sin(a), 4.5f, std::cos(a)))});
        }
        parts.push_back({"fx_rip", Marker(Vec3(0, 0.5f, 3))});
        parts.push_back({"fx_bird", Marker(Vec3(0, 5, 0))});
        // The parts are stored under the name of the head's default model, so this has to run
        // before the first AddHead of a test.
        MakeModel(SprinklerHead::kDefaultModel, parts);
    }
    // Angle and radius go to Init as they are given, so a test can pass NaN or huge values and see
    // what the head makes of them. The scene holds the head afterwards.
    SprinklerHead* AddHead(const Vec3& at, float angle, float radius, bool on = true)
    {
        auto* head = static_cast<SprinklerHead*>(app.CreateObject(ClassIds::SprinklerHead));
        head->Init(at, angle, radius, 0.0f, on);
        scene->AddObject(head, true);
        Settle();
        return head;
    }
    // Init takes a list of floats beside the points; it is filled with one zero for each point so
    // that the two lengths agree.
    SprinklerLine* AddLine(const Vec3List& points, uint32_t color = SprinklerLine::kDefaultColor)
    {
        auto* line = static_cast<SprinklerLine*>(app.CreateObject(ClassIds::SprinklerLine));
        line->Init(points, std::vector<float>(static_cast<size_t>(points.Size()), 0.0f), color);
        scene->AddObject(line, true);
        Settle();
        return line;
    }
    // Returns the exact bytes that Save writes. Read takes the same text, so a round trip can be
    // checked by comparing two strings.
    static std::string Written(Object& object)
    {
        ByteSink sink;
        PropertyStream stream(&sink);
        object.Save(stream);
        return std::string(sink.bytes.begin(), sink.bytes.end());
    }
    // The scene's effect list also holds other kinds, such as the sound, so the cast picks out the
    // emitters. The pointers belong to the running walkthrough: read them before EndWalkthrough,
    // after which the list has no emitters left.
    std::vector<ParticleEmitter*> Sprays()
    {
        std::vector<ParticleEmitter*> out;
        EffectList& list = scene->GetEffects();
        for (int i = 0; i < list.GetCount(); ++i)
            if (auto* emitter = dynamic_cast<ParticleEmitter*>(list.GetAt(i)))
                out.push_back(emitter);
        return out;
    }
    // Shoots one vertical ray from 600 down to -600 at (x, z) and hands it to this head alone, so
    // no other object of the scene can supply the hit. The purpose is selection, the one that the
    // fan answers.
    static bool Picks(SprinklerHead& head, float x, float z)
    {
        RayQuery query(Vec3(x, 600, z), Vec3(x, -600, z), RayQuery::kAllButTerrain, {}, {}, nullptr,
                       RayQuery::kPurposeSelection);
        head.HitTest(query);
        return query.HasHit();
    }
};

// Records every perch offered.
class RecordingPerches : public PerchHost
{
public:
    // Keeps the owner's address only to compare it later; the list is not cleared between
    // walkthroughs, so its size counts the offers of the whole test.
    void OfferPerch(const Vec3& point, Control& owner) override { offers.emplace_back(point, &owner); }
    std::vector<std::pair<Vec3, Control*>> offers;
};

} // namespace

// Runs each angle through the whole chain: outline, fan vertices, last nozzle, then the emitters
// that a walkthrough really starts. The head is deleted at the end of each case so that the next
// begins with none.
TEST_F(SprinklersTest, TheFanFollowsTheAngleFromPlusZTowardsPlusXAndFeedsTheNozzlesItCovers)
{
    HeadModel();
    const Vec3 at(1000, 0, 1000);
    // Nozzle k sprays when k times 45 degrees is within the angle. 90 covers 0, 45 and 90, which
    // makes three; 180 makes five; 10 reaches only nozzle 0.
    const struct
    {
        float angle;
        int nozzles;
        bool full;
    } cases[] = {{360.0f, 9, true}, {90.0f, 3, false}, {180.0f, 5, false}, {10.0f, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        SprinklerHead* head = AddHead(at, c.angle, 120.0f);
        const Vec3List& points = head->GetOutline().points;
        // The centre, the arc of 16 control points at 4 samples a span, the centre again.
        ASSERT_EQ(points.Size(), 2 + (c.full ? 16 : 15) * 4);
        const Vec3 centre = points[0];
        EXPECT_NEAR(centre.x, at.x, 1e-3f);
        EXPECT_NEAR(centre.z, at.z, 1e-3f);
        // Compared exactly, not within a tolerance: the outline has to end on the very point it
        // started from. With the counts above, a full circle has 2 + 64 = 66 points and a part
        // circle 2 + 60 = 62.
        EXPECT_EQ(points[points.Size() - 1], centre);
        // The arc starts along +z; the quarter ends along +x.
        EXPECT_NEAR((points[1] - centre).z, 120.0f, 1e-2f);
        EXPECT_NEAR((points[1] - centre).x, 0.0f, 1e-2f);
        if (c.angle == 90.0f) {
            // The last point is the centre again, so the arc's end is the one before it.
            EXPECT_NEAR((points[points.Size() - 2] - centre).x, 120.0f, 1e-2f);
            EXPECT_NEAR((points[points.Size() - 2] - centre).z, 0.0f, 1e-2f);
        }
        // On a full circle the arc has to come back to its own start, or a gap would show along
        // +z.
        if (c.full)
            EXPECT_NEAR((points[points.Size() - 2] - points[1]).Length(), 0.0f, 1e-2f);
        EXPECT_EQ(head->GetFanVertices().size(), static_cast<size_t>(points.Size()));
        // LastNozzle is an index counted from 0, so three nozzles give 2.
        EXPECT_EQ(head->LastNozzle(), c.nozzles - 1);
        // The markers never show, in the editor either.
        EXPECT_TRUE(Nodes(*head, "fx_").empty());
        StartWalkthrough({head});
        EXPECT_EQ(static_cast<int>(Sprays().size()), c.nozzles);
        // One sound for the whole head, however many nozzles spray.
        EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 1);
        EndWalkthrough({head});
        EXPECT_TRUE(Sprays().empty());
        EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
        scene->DeleteObject(head, true);
    }
}

// The first half reads the emitters of a running walkthrough, the second drags the radius with the
// walkthrough ended.
TEST_F(SprinklersTest, TheRadiusScalesEverySprayValueAndTheDragGrowsItFromItsStart)
{
    HeadModel();
    // 45 degrees covers nozzles 0 and 1, hence the two sprays expected below.
    SprinklerHead* head = AddHead(Vec3(1000, 0, 1000), 45.0f, 60.0f);
    StartWalkthrough({head});
    const std::vector<ParticleEmitter*> sprays = Sprays();
    ASSERT_EQ(sprays.size(), 2u);
    // The mist's file: Vel 0,0,6; Accel 0,-2,0; sizes 0.3, 0.6, 0.4, 0.9 - each times 60 / 15.
    for (ParticleEmitter* spray : sprays) {
        // The length is compared and not the components, so the check holds whichever way a nozzle
        // points: 6 times 4 is 24.
        EXPECT_NEAR(spray->Vel.Length(), 24.0f, 1e-4f);
        EXPECT_NEAR(spray->Accel.y, -8.0f, 1e-4f);
        EXPECT_NEAR(spray->MinSize, 1.2f, 1e-4f);
        EXPECT_NEAR(spray->MaxSize, 2.4f, 1e-4f);
        EXPECT_NEAR(spray->MinSizeVel, 1.6f, 1e-4f);
        EXPECT_NEAR(spray->MaxSizeVel, 3.6f, 1e-4f);
    }
    EndWalkthrough({head});
    // A scale step of +1 on x adds 20 to the radius the drag started from, never beyond 12 .. 600.
    EXPECT_EQ(head->GetSize(), Vec3(60, 60, 60));
    // Each step is counted from 60: +1 gives 60 + 20 = 80 and -1 gives 40. +100 would give 2060
    // and is held to 600; -100 would give -1940 and is held to 12.
    const struct
    {
        float step;
        float radius;
    } steps[] = {{1.0f, 80.0f}, {-1.0f, 40.0f}, {100.0f, 600.0f}, {-100.0f, 12.0f}, {0.0f, 60.0f}};
    for (const auto& s : steps) {
        // The size at the drag's start is passed as 60 each time, though the radius has changed
        // since. If the step were added to the current radius instead, the last case, a step of 0
        // after 12, would stay at 12 and not return to 60.
        head->Scale(Matrix(), Vec3(1000, 0, 1000), Vec3(1000, 0, 1000), Vec3(60, 60, 60), Vec3(s.step, 0, 0));
        EXPECT_FLOAT_EQ(head->GetRadius(), s.radius) << s.step;
    }
    // The outline is read only after the updates have run; it then has the radius of the last
    // step.
    Settle();
    EXPECT_NEAR((head->GetOutline().points[1] - head->GetOutline().points[0]).Length(), 60.0f, 1e-2f);
}

// The offsets from the head decide each case. (40, 40) is about 57 away and inside the quarter;
// (-40, 40) lies on the wrong side of +z; (100, 100) is in the right direction but about 141 away,
// beyond the radius of 120.
TEST_F(SprinklersTest, APickInsideTheFanHitsTheHeadAndNothingElseDoes)
{
    HeadModel();
    SprinklerHead* head = AddHead(Vec3(1000, 0, 1000), 90.0f, 120.0f);
    // Inside the quarter (+z towards +x), and its far side beyond the model, where the quarter does not reach.
    EXPECT_TRUE(Picks(*head, 1040, 1040));
    EXPECT_TRUE(Picks(*head, 1005, 1100));
    EXPECT_FALSE(Picks(*head, 990, 990));
    EXPECT_FALSE(Picks(*head, 960, 1040));
    EXPECT_FALSE(Picks(*head, 1100, 1100));
    // Every other ray passes through the head, its model too.
    RayQuery ground(Vec3(1000, 600, 1000), Vec3(1000, -600, 1000), RayQuery::kAllButTerrain, {}, {}, nullptr,
                    RayQuery::kPurposeGround);
    head->HitTest(ground);
    EXPECT_FALSE(ground.HasHit());
    EXPECT_TRUE(head->IsPickedOnlyBySelection());
}

// Two ways to the switch are tried: set off through Init, and read from a record whose line for it
// has been cut out.
TEST_F(SprinklersTest, OffDuringTheWalkthroughTheHeadShowsItsModelAloneAndARecordWithoutTheKeySprays)
{
    HeadModel();
    SprinklerHead* off = AddHead(Vec3(1000, 0, 1000), 360.0f, 120.0f, false);
    StartWalkthrough({off});
    EXPECT_TRUE(Sprays().empty());
    EXPECT_EQ(CountEffects(ClassIds::SoundEffect), 0);
    EXPECT_TRUE(Nodes(*off, "fx_").empty());
    EndWalkthrough({off});

    // The keys after the accessory's, in order; without "OnDuringLiveview" the head sprays.
    const std::string text = Written(*off);
    const size_t angle = text.find("Angle=360.000000"), radius = text.find("Radius=120.000000"),
                 on = text.find("OnDuringLiveview=0");
    // Stops here if the key is missing, because the erase below needs a valid position and would
    // throw on npos.
    ASSERT_NE(on, std::string::npos) << text;
    // A key that is not found gives npos, the largest size_t, which cannot be less than the next
    // position. The chain therefore checks that the keys are present as well as their order.
    EXPECT_TRUE(text.find("Aspect=") < angle && angle < radius && radius < on) << text;
    std::string without = text;
    // Cuts from the key up to and including its line break, so the lines around it stay whole.
    without.erase(on, without.find('\n', on) + 1 - on);
    auto* loaded = static_cast<SprinklerHead*>(app.CreateObject(ClassIds::SprinklerHead));
    Read(*loaded, without);
    EXPECT_TRUE(loaded->IsOnDuringLiveview());
    scene->AddObject(loaded, true);
    Settle();
    StartWalkthrough({loaded});
    // All nine, since the angle of 360 was still in the record; only the switch was left out.
    EXPECT_EQ(Sprays().size(), 9u);
    EndWalkthrough({loaded});

    auto* again = static_cast<SprinklerHead*>(app.CreateObject(ClassIds::SprinklerHead));
    Read(*again, text);
    EXPECT_EQ(Written(*again), text);
    // This head was read but never added to the scene, so the test has to delete it itself.
    ObjectTable::Get().DeleteObject(again);
}

TEST_F(SprinklersTest, TheBirdPartOffersItsPerchOncePerWalkthrough)
{
    HeadModel();
    SprinklerHead* head = AddHead(Vec3(1000, 0, 1000), 360.0f, 120.0f);
    // Declared before the install, so it is destroyed after it and outlives the time it is
    // installed.
    RecordingPerches perches;
    ScopedInstall<PerchHost> install(&perches);
    Settle();
    // Adding the head and letting updates run offers nothing; the offer comes with the start of
    // the walkthrough.
    EXPECT_TRUE(perches.offers.empty());
    StartWalkthrough({head});
    ASSERT_EQ(perches.offers.size(), 1u);
    EXPECT_NEAR(perches.offers[0].first.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(perches.offers[0].first.z, 1000.0f, 1e-3f);
    EXPECT_EQ(perches.offers[0].second, head);
    EndWalkthrough({head});
    StartWalkthrough({head});
    EXPECT_EQ(perches.offers.size(), 2u);
    EndWalkthrough({head});
}

TEST_F(SprinklersTest, AnglesAndRadiiThatAreNoneNegativeOrHugeAreHeldToThePanelsRanges)
{
    HeadModel();
    // The ranges are 10 to 360 degrees and 12 to 600 units. NaN falls to the low end of each,
    // while an infinite radius goes to the high end. The last nozzle follows the held angle: 10
    // gives 0 and 360 gives 8.
    const struct
    {
        float angle, radius;
        float heldAngle, heldRadius;
        int lastNozzle;
    } cases[] = {{kNaN, kNaN, 10.0f, 12.0f, 0},
                 {-5.0f, -5.0f, 10.0f, 12.0f, 0},
                 {1e9f, 1e9f, 360.0f, 600.0f, 8},
                 {-1e30f, std::numeric_limits<float>::infinity(), 10.0f, 600.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.radius));
        SprinklerHead* head = AddHead(Vec3(1000, 0, 1000), c.angle, c.radius);
        EXPECT_FLOAT_EQ(head->HeldAngle(), c.heldAngle);
        EXPECT_FLOAT_EQ(head->HeldRadius(), c.heldRadius);
        EXPECT_EQ(head->LastNozzle(), c.lastNozzle);
        // The stored values are kept as read.
        EXPECT_EQ(std::isnan(head->GetAngleValue()), std::isnan(c.angle));
        // A single NaN or infinity that got past the limits would show in the sines and cosines of
        // the arc, so each point is checked.
        for (const Vec3& p : head->GetOutline().points)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_LE((head->GetOutline().points[1] - head->GetOutline().points[0]).Length(), c.heldRadius + 0.01f);
        scene->DeleteObject(head, true);
    }
}

TEST_F(SprinklersTest, TheHeadsPanelRowsAndMaterialItem)
{
    HeadModel();
    SprinklerHead* head = AddHead(Vec3(1000, 0, 1000), 360.0f, 120.0f);
    PropList list;
    head->GetProps(list);
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list[i].id);
    // Comparing the whole list fixes the order of the rows too, and fails on an extra row as well
    // as on a missing one.
    EXPECT_EQ(ids, (std::vector<int>{16, 3, 17, 18, 19, 6}));
    EXPECT_EQ(list[0].value, "Edit Sprinkler Head");
    EXPECT_EQ(list[list.Find(17)].type, Prop::kTypeCheck);
    const auto materials = Materials();
    // Asserted before the lookups below, because at() throws when the name is missing.
    ASSERT_EQ(materials.count("Sprinkler Head"), 1u);
    EXPECT_EQ(materials.at("Sprinkler Head").category, "Water Features");
    EXPECT_FLOAT_EQ(materials.at("Sprinkler Head").quantity, 1.0f);
}

// The line gets to the ground in two ways: a change of the terrain waits for the next update,
// while a move of the line itself updates it within the call.
TEST_F(SprinklersTest, ALineIsPricedByItsLengthAndFollowsTheGroundAndItsMoves)
{
    SprinklerLine* line = AddLine(Vec3List{Vec3(600, 0, 600), Vec3(1800, 0, 600)});
    auto materials = Materials();
    ASSERT_EQ(materials.count("Sprinkler Line"), 1u);
    EXPECT_EQ(materials.at("Sprinkler Line").category, "Water Features");
    // The line runs from x = 600 to 1800 on level ground, so its length is 1200.
    EXPECT_NEAR(materials.at("Sprinkler Line").quantity, 1200.0f, 0.05f);
    EXPECT_EQ(materials.at("Sprinkler Line").unitKind, 1);
    // Raised ground under the middle: the next update drapes the line over it.
    const int64_t before = line->GetUpdateCount();
    AddRegion(Square(1100, 500, 200), 30.0f);
    Settle();
    EXPECT_GT(line->GetUpdateCount(), before);
    // Starts below the level ground, so a curve without points fails the check that follows.
    float highest = -1.0f;
    for (const Vec3& p : line->GetShape()->GetCurve().points)
        highest = std::max(highest, p.y);
    EXPECT_GT(highest, 20.0f);
    // A move drapes it at once, before any update.
    const int64_t moved = line->GetUpdateCount();
    Matrix m = line->GetTransform();
    // Takes the line from z = 600 to 1400, clear of the raised region, so its heights have to fall
    // back to 0.
    m.Translate(Vec3(0, 0, 800));
    line->SetTransform(m);
    // There is no Settle since the move, so the one extra update can only come from SetTransform
    // itself.
    EXPECT_EQ(line->GetUpdateCount(), moved + 1);
    for (const Vec3& p : line->GetShape()->GetCurve().points)
        EXPECT_NEAR(p.y, 0.0f, 0.5f);
    EXPECT_NEAR(line->GetBounds().min.z, 1400.0f, 0.5f);
}

TEST_F(SprinklersTest, ALineRecordKeepsItsColourAndOneWithoutAColourLoadsTransparentBlack)
{
    SprinklerLine* line = AddLine(Vec3List{Vec3(600, 0, 600), Vec3(900, 0, 700), Vec3(1200, 0, 600)}, 0xFF00FF00u);
    const std::string text = Written(*line);
    // The colour is written as a decimal number: 4278255360 is 0xFF00FF00.
    ASSERT_NE(text.find("Color=4278255360"), std::string::npos) << text;
    EXPECT_LT(text.find("Color="), text.find("NumPoints="));
    auto* back = static_cast<SprinklerLine*>(app.CreateObject(ClassIds::SprinklerLine));
    Read(*back, text);
    EXPECT_EQ(Written(*back), text);
    EXPECT_EQ(back->GetColor(), 0xFF00FF00u);
    std::string without = text;
    const size_t color = without.find("Color=");
    without.erase(color, without.find('\n', color) + 1 - color);
    auto* black = static_cast<SprinklerLine*>(app.CreateObject(ClassIds::SprinklerLine));
    Read(*black, without);
    // Zero in each channel, alpha included. A record without the key does not take the colour that
    // a newly added line would get.
    EXPECT_EQ(black->GetColor(), 0u);
    // The missing key does not disturb the reading of what follows it.
    EXPECT_EQ(black->GetShape()->GetNumPoints(), 3);
    ObjectTable::Get().DeleteObject(back);
    ObjectTable::Get().DeleteObject(black);
    // The panel's rows and the class's add defaults.
    PropList list;
    line->GetProps(list);
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list[i].id);
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 4, 5, 6}));
    // Has to run before DefaultProps is read below. The value expected there, 4278190335, is
    // 0xFF0000FF in decimal.
    SprinklerLine::InitClass();
    EXPECT_EQ(SprinklerLine::DefaultProps().GetString(4, ""), "4278190335");
}

TEST_F(SprinklersTest, LinesOfBrokenOrHugePointListsOpenWithFiniteCurves)
{
    std::string record = "Index=-1\nMagic=0\nColor=4278190335\nClosed=0\nNumData=0\nNumPoints=65536\n";
    // Writes five numbers for each point. The remainders keep x within 100 to 2099 and z within
    // 100 to 2499, so the list is long but its coordinates stay ordinary; the last number differs
    // for each point.
    for (int i = 0; i < 65536; ++i)
        record += "P" + std::to_string(i) + "=" + std::to_string(100 + (i % 2000)) + ".000000,0.000000," +
                  std::to_string(100 + (i * 7) % 2400) + ".000000,0.000000," + std::to_string(1000 + i) + "\n";
    auto* huge = static_cast<SprinklerLine*>(app.CreateObject(ClassIds::SprinklerLine));
    Read(*huge, record);
    EXPECT_EQ(huge->GetShape()->GetNumPoints(), 65536);
    // The second and third points hold NaN, infinities and a very large height between two good
    // ones, and the record claims to be closed.
    const std::string broken = "Index=-1\nMagic=0\nClosed=1\nNumData=0\nNumPoints=4\n"
                               "P0=100,0,100,0,1000\nP1=nan,0,100,0,1001\nP2=inf,1e30,-inf,2,1002\n"
                               "P3=400,0,400,0,1003\n";
    auto* line = static_cast<SprinklerLine*>(app.CreateObject(ClassIds::SprinklerLine));
    Read(*line, broken);
    // Broken points are not dropped: the count stays at four and it is the curve that has to come
    // out finite.
    EXPECT_EQ(line->GetShape()->GetNumPoints(), 4);
    // The line loads open although the record says Closed=1.
    EXPECT_FALSE(line->GetShape()->IsClosed());
    for (const Vec3& p : line->GetShape()->GetCurve().points)
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // The length adds up the whole curve, so one bad stretch would spoil the total.
    EXPECT_TRUE(std::isfinite(line->CurveLength()));
    ObjectTable::Get().DeleteObject(huge);
    ObjectTable::Get().DeleteObject(line);
}

// Sets only the scene's walkthrough flag and does not start the line's walkthrough, so the result
// depends on what Draw reads from the scene.
TEST_F(SprinklersTest, ALineIsDrawnInTheEditorAndNotWhileTheWalkthroughRuns)
{
    SprinklerLine* line = AddLine(Vec3List{Vec3(600, 0, 600), Vec3(1800, 0, 600)});
    // Clears the list before and after the draw, so the count is that of this one call and nothing
    // queued is left for the next.
    const auto queued = [&] {
        RenderList::Get().Clear();
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 800, 600));
        line->Draw(context);
        const int count = RenderList::Get().items.GetCount();
        RenderList::Get().Clear();
        return count;
    };
    EXPECT_EQ(queued(), 1);
    line->SetSelected(true);
    // Selection changes how the line looks but does not queue a second item.
    EXPECT_EQ(queued(), 1);
    scene->SetLiveviewRunning(true);
    EXPECT_EQ(queued(), 0);
    scene->SetLiveviewRunning(false);
    EXPECT_EQ(queued(), 1);
}

// Selected or highlighted at the top level the line takes the editor's white or grey; inside a group it keeps its own
// colour whatever its state.
TEST_F(SprinklersTest, ALineInsideAGroupDrawsInItsColourEvenWhenSelected)
{
    constexpr uint32_t kGreen = 0xFF20C040u;
    SprinklerLine* line = AddLine(Vec3List{Vec3(600, 0, 600), Vec3(1200, 0, 760), Vec3(1800, 0, 600)}, kGreen);
    // The colours of the line strips one editor frame sends to the device.
    const auto drawnColours = [&] {
        RenderList::Get().Clear();
        device->ClearCalls();
        DrawContext context(ViewMatrix(), Matrix(), ScreenRect(0, 0, 800, 600));
        line->Draw(context);
        // Draw only puts the line in the render list; the device gets its strips at this flush, so
        // without it there would be no calls to read.
        context.FlushRenderItems();
        // A set, so that comparing it with a single colour asks for two things: at least one strip
        // was drawn, and no vertex had another colour.
        std::set<uint32_t> colours;
        for (const DeviceCall& call : device->CallsNamed("DrawLineStrip"))
            for (const LineVertex& vertex : call.lineVertices)
                colours.insert(vertex.color);
        return colours;
    };
    Control* group = app.CreateObject(ClassIds::Group);
    const struct
    {
        const char* name;
        bool grouped;
        bool selected;
        bool highlighted;
        uint32_t colour;
    } cases[] = {
        {"plain", false, false, false, kGreen},
        {"selected", false, true, false, SprinklerLine::kSelectedColor},
        {"highlighted", false, false, true, SprinklerLine::kHighlightColor},
        {"grouped", true, false, false, kGreen},
        {"grouped and selected", true, true, false, kGreen},
        {"grouped and highlighted", true, false, true, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parent, selection and highlight are all set anew in each case, so nothing carries over
        // from the case before.
        line->SetParent(c.grouped ? group : nullptr);
        line->SetSelected(c.selected);
        line->SetFlag(Object::kFlagHighlighted, c.highlighted);
        EXPECT_EQ(drawnColours(), std::set<uint32_t>{c.colour});
    }
    line->SetSelected(false);
    line->SetFlag(Object::kFlagHighlighted, false);
    // The line is taken out of the group before the group is deleted, so it keeps no pointer to a
    // parent that is gone.
    line->SetParent(nullptr);
    ObjectTable::Get().DeleteObject(group);
}

TEST_F(SprinklersTest, TheFanIsQueuedInTheEditorOnlyAndAHeadDeletedWhileQueuedLeavesNoItemBehind)
{
    HeadModel();
    SprinklerHead* head = AddHead(Vec3(1000, 0, 1000), 90.0f, 120.0f);
    RenderList::Get().Clear();
    ViewMatrix camera;
    // The camera stands 600 above the head and 300 to its side, about 671 away, which is well
    // within the depths of 6 to 30000 set below.
    camera.LookAt(Vec3(1000, 600, 700), Vec3(1000, 0, 1000), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, 4.0f / 3.0f, 6.0f, 30000.0f);
    DrawContext context(camera, projection, ScreenRect(0, 0, 800, 600));
    head->Draw(context);
    const int editor = RenderList::Get().items.GetCount();
    RenderList::Get().Clear();
    // Only the flag changes between the two draws, with the same head and camera, so the
    // difference in the counts is the fan.
    scene->SetLiveviewRunning(true);
    head->Draw(context);
    const int walkthrough = RenderList::Get().items.GetCount();
    RenderList::Get().Clear();
    scene->SetLiveviewRunning(false);
    // At least one, as the fan itself is an item; the model's items come on top and their number
    // is not fixed here.
    EXPECT_GE(editor, 1);
    EXPECT_EQ(walkthrough, editor - 1);
    // Drawn twice in a frame: the second draw queues an item of its own.
    head->Draw(context);
    head->Draw(context);
    // The list is not cleared between the two draws, so their items add up.
    EXPECT_EQ(RenderList::Get().items.GetCount(), 2 * editor);
    // The head's own item leaves the queue with the head; the list draws what is left without it.
    scene->RemoveObject(head, true);
    ObjectTable::Get().DeleteObject(head);
    // Exactly one item goes with the head. Were the editor's count 1, the two draws would leave 2
    // in the list and the deletion 1, the item of the second draw.
    EXPECT_EQ(RenderList::Get().items.GetCount(), 2 * editor - 1);
    RenderList::Get().Clear();
}
