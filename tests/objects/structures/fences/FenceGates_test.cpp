// Fence gates over a real terrain: the limits that keep a gate off the open ends of its fence, the width a new model
// brings, the double gate's leaves, the board height's scale, the orphan that deletes itself once, undoing a
// gate's deletion, point edits, coinciding points, and the records of a saved landscape.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "support/LogCapture.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/objects/structures/FencesFixture.h"

namespace {

constexpr const char* kDoubleGate = "data\\deck_fence\\gate\\gate3.ism";

using FenceGatesTest = FencesFixture;

// Where a point of a leaf's own space ends up under the node's matrix.
Vec3 Through(const Matrix& m, const Vec3& p)
{
    Vec3 q = p;
    m.TransformPoints(&q, 1);
    return q;
}

} // namespace

TEST_F(FenceGatesTest, AGateKeepsHalfItsWidthAndEightMoreFromTheOpenEnds)
{
    const struct
    {
        const char* name;
        std::vector<Vec3> points;
        Vec3 dragTo;
        float expectedX;
    } cases[] = {
        // Dragged towards the start: its centre stops 18 + 8 from it.
        {"towards the start", {{600, 0, 600}, {840, 0, 600}, {840, 0, 840}}, {560, 0, 600}, 626.0f},
        // A first segment shorter than 26: the gate stands at the segment's end.
        {"a short first segment", {{600, 0, 900}, {620, 0, 900}, {620, 0, 1200}}, {560, 0, 900}, 620.0f},
        // A fence of one segment is limited at its start only: at its far end the gate may reach the end point.
        {"one segment, far end", {{1000, 0, 600}, {1240, 0, 600}}, {1300, 0, 600}, 1240.0f},
        {"one segment, start", {{1000, 0, 900}, {1240, 0, 900}}, {900, 0, 900}, 1026.0f},
        // The last segment of a longer fence is limited at the fence's end.
        {"towards the end", {{1400, 0, 1200}, {1400, 0, 1000}, {1640, 0, 1000}}, {1700, 0, 1000}, 1614.0f},
    };
    for (const auto& c : cases) {
        Fence* fence = MakeFence(c.points);
        FenceGate* gate = MakeGate(c.points[1] + Vec3(-30, 0, 0));
        ASSERT_TRUE(gate->HasFence()) << c.name;
        Matrix to;
        to.SetTranslation(c.dragTo);
        gate->SetTransform(to);
        Settle();
        EXPECT_NEAR(Origin(gate->GetTransform()).x, c.expectedX, 0.01f) << c.name;
        EXPECT_EQ(gate->GetHost(), fence) << c.name;
        scene->DeleteObject(gate, true);
        scene->DeleteObject(fence, true);
        Settle();
    }
}

TEST_F(FenceGatesTest, ANewModelBringsItsOwnWidthAndTheBoardHeightScalesTheGate)
{
    Fence* fence = MakeFence(FenceRun(600, 600, 480));
    FenceGate* gate = MakeGate(Vec3(800, 0, 610));
    Set(gate, FenceGate::kPropWidth, "50");
    EXPECT_FLOAT_EQ(gate->GetWidth(), 50.0f);
    Set(gate, FenceGate::kPropModel, kDoubleGate);
    EXPECT_TRUE(gate->HasTwoLeaves());
    EXPECT_NEAR(gate->GetWidth(), 72.0f, 0.01f) << "the double gate's own width";
    // The fence opens the gate's width and a post's.
    bool opened = false;
    for (const FenceSpan& span : fence->GetLayout().spans)
        if (span.gap) {
            opened = true;
            EXPECT_NEAR(GroundLength(span.start, span.end), 72.0f + 3.5f, 0.01f);
        }
    EXPECT_TRUE(opened);
    Set(fence, Fence::kPropBoardHeight, "36");
    EXPECT_NEAR(gate->GetTransform()._22, 0.5f, 1e-5f);
}

TEST_F(FenceGatesTest, ADoubleGateOpensBothLeavesAQuarterTurnToOneSide)
{
    MakeFence(FenceRun(600, 600, 480));
    FenceGate* gate = MakeGate(Vec3(800, 0, 610), 0.0f, kDoubleGate);
    ASSERT_TRUE(gate->HasTwoLeaves());
    Set(gate, FenceGate::kPropOpenAngle, "90");
    ModelNode* left = gate->GetModel()->FindNode(FenceGate::kLeftLeaf);
    ModelNode* right = gate->GetModel()->FindNode(FenceGate::kRightLeaf);
    ASSERT_TRUE(left && right);
    const float hw = gate->GetWidth() * 0.5f;
    const float sx = gate->GetWidth() / gate->GetModelWidth();
    const float a = 90.0f * 0.017453292f;
    // The products: rest · scale(sx, 1, 1) · translate(±hw, 0, 0) · rotate-about-y(±a) · translate(∓hw, 0, 0).
    auto product = [sx](const Matrix& rest, float hinge, float angle) {
        Matrix s, t, r, back;
        s.SetDiagonal(sx, 1.0f, 1.0f);
        t.SetTranslationXYZ(hinge, 0.0f, 0.0f);
        r.RotateY(angle);
        back.SetTranslationXYZ(-hinge, 0.0f, 0.0f);
        return rest * s * t * r * back;
    };
    EXPECT_TRUE(left->matrix.NearlyEqual(product(gate->GetLeafRest(), hw, a), 1e-4f));
    EXPECT_TRUE(right->matrix.NearlyEqual(product(gate->GetRightLeafRest(), -hw, -a), 1e-4f));
    // What that does: each leaf's free edge (the middle of the opening) swings round its own hinge to the same side.
    const Vec3 l = Through(left->matrix, Vec3(0, 0, 0));
    const Vec3 r = Through(right->matrix, Vec3(0, 0, 0));
    EXPECT_NEAR(l.x, -hw, 1e-3f);
    EXPECT_NEAR(r.x, hw, 1e-3f);
    EXPECT_NEAR(std::fabs(l.z), hw, 1e-3f);
    EXPECT_NEAR(l.z, r.z, 1e-3f) << "both leaves open to the same side";
    // The hinge side does not change a double gate.
    Set(gate, FenceGate::kPropSwitchHinge, "1");
    EXPECT_NEAR(Through(left->matrix, Vec3(0, 0, 0)).z, l.z, 1e-4f);
}

TEST_F(FenceGatesTest, ASingleLeafHingesOnItsLeftEdgeOrItsRight)
{
    MakeFence(FenceRun(600, 600, 480));
    FenceGate* gate = MakeGate(Vec3(800, 0, 610));
    ASSERT_FALSE(gate->HasTwoLeaves());
    ModelNode* leaf = gate->GetModel()->FindNode(FenceGate::kLeafRoot);
    ASSERT_NE(leaf, nullptr);
    Set(gate, FenceGate::kPropOpenAngle, "90");
    const float hw = gate->GetWidth() * 0.5f;
    // The hinge edge stays; the latch edge swings a quarter turn round it.
    EXPECT_NEAR(Through(leaf->matrix, Vec3(-hw, 0, 0)).x, -hw, 1e-3f);
    EXPECT_NEAR(Through(leaf->matrix, Vec3(hw, 0, 0)).x, -hw, 1e-3f);
    Set(gate, FenceGate::kPropSwitchHinge, "1");
    EXPECT_NEAR(Through(leaf->matrix, Vec3(hw, 0, 0)).x, hw, 1e-3f);
    EXPECT_NEAR(Through(leaf->matrix, Vec3(-hw, 0, 0)).x, hw, 1e-3f);
}

TEST_F(FenceGatesTest, AnOrphanDeletesItselfOnceAndUndoingADeletionReattachesIt)
{
    Fence* fence = MakeFence({{600, 0, 600}, {840, 0, 600}, {840, 0, 840}});
    FenceGate* a = MakeGate(Vec3(700, 0, 610));
    MakeGate(Vec3(850, 0, 720));
    ASSERT_EQ(fence->GetGates().size(), 2u);
    const OutlineAttachment before = a->GetRecord();
    // A gate deleted alone and taken back stands where it stood.
    scene->Select({a});
    scene->DeleteSelection();
    Settle();
    EXPECT_EQ(fence->GetGates().size(), 1u);
    app.Undo();
    Settle();
    ASSERT_EQ(OfClass(ClassIds::FenceGate).size(), 2u);
    EXPECT_EQ(a->GetHost(), fence);
    EXPECT_EQ(a->GetRecord().pointId, before.pointId);
    EXPECT_FLOAT_EQ(a->GetRecord().dist, before.dist);
    // The fence deleted with its gates as one step comes back with them.
    scene->Select({fence});
    scene->DeleteSelection();
    Settle();
    EXPECT_TRUE(OfClass(ClassIds::FenceGate).empty());
    app.Undo();
    Settle();
    ASSERT_EQ(OfClass(ClassIds::FenceGate).size(), 2u);
    // The fence alone goes: each gate says so once and is gone.
    LogCapture captured;
    scene->DeleteObject(fence, true);
    Settle();
    Settle();
    EXPECT_EQ(captured.CountLines(FenceGate::kOrphanLogLine), 2);
    EXPECT_TRUE(OfClass(ClassIds::FenceGate).empty());
}

TEST_F(FenceGatesTest, PointEditsSlideTheGatesAndCoincidingPointsKeepANumber)
{
    Fence* fence = MakeFence({{600, 0, 600}, {840, 0, 600}, {840, 0, 840}});
    FenceGate* gate = MakeGate(Vec3(720, 0, 610));
    // The first point deleted: the gate slides onto the fence that is left.
    fence->DeletePoint(0, true);
    Settle();
    ASSERT_TRUE(gate->HasFence());
    EXPECT_NEAR(Origin(gate->GetTransform()).x, 840.0f, 0.01f);
    // A segment of no length (two coinciding points) keeps the fraction: it never becomes 0 / 0.
    Fence* same = MakeFence({{1200, 0, 1200}, {1200, 0, 1200}, {1400, 0, 1200}});
    OutlineAttachment record;
    record.host = ObjectHandle(same);
    record.pointId = same->GetShape()->GetPointId(0);
    record.dist = 0.5f;
    Matrix placed;
    EXPECT_TRUE(same->GetAttachmentTransform(placed, record, 36.0f));
    EXPECT_FLOAT_EQ(record.dist, 0.5f);
    EXPECT_TRUE(std::isfinite(placed._41) && std::isfinite(placed._43));
    MakeGate(Vec3(1200, 0, 1190));
    EXPECT_EQ(Saved().find("nan"), std::string::npos);
}

TEST_F(FenceGatesTest, RecordsEndWithTheAttachmentAndOpenInTheirFence)
{
    Fence* fence = MakeFence({{600, 0, 600}, {840, 0, 600}, {840, 0, 840}});
    FenceGate* gate = MakeGate(Vec3(700, 0, 610), 40.0f);
    Set(gate, FenceGate::kPropOpenAngle, "30");
    const std::string file = Saved();
    const std::string record = Record(file, "FenceGate");
    size_t at = 0;
    for (const char* key : {"Path=", "Xform=", "Width=40.000000", "OpenAngle=30.000000", "SwitchHingeSide=0",
                            "Index=", "Magic=", "ID=", "Dist="}) {
        const size_t found = record.find(std::string("\n") + key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found + 1;
    }
    EXPECT_NE(record.find("gate2.ism"), std::string::npos);
    const float dist = gate->GetRecord().dist;
    (void)fence;
    ASSERT_TRUE(Open(file));
    auto gates = OfClass<FenceGate>(ClassIds::FenceGate);
    auto fences = OfClass<Fence>(ClassIds::Fence);
    ASSERT_EQ(gates.size(), 1u);
    ASSERT_EQ(fences.size(), 1u);
    EXPECT_EQ(gates[0]->GetHost(), fences[0]);
    EXPECT_NEAR(gates[0]->GetRecord().dist, dist, 1e-5f);
    EXPECT_FLOAT_EQ(gates[0]->GetWidth(), 40.0f);
    bool opened = false;
    for (const FenceSpan& span : fences[0]->GetLayout().spans)
        opened = opened || span.gap;
    EXPECT_TRUE(opened);
}

namespace {

// The text with the first occurrence of the line that starts with the key replaced (an empty line: removed).
std::string WithLine(const std::string& text, const std::string& key, const std::string& line, size_t from = 0)
{
    const size_t at = text.find("\n" + key, from);
    if (at == std::string::npos)
        return text;
    const size_t end = text.find('\n', at + 1);
    return text.substr(0, at + 1) + (line.empty() ? "" : line + "\n") + text.substr(end + 1);
}

} // namespace

// The landscape fuzz target's seeds with fences: a fence with its style keys, one of an older file without them
// (stepped, closed), a board gate and a double gate, and a lot boundary; and the same landscape damaged as a hostile
// file may be: a million rails, no post spacing, lengths that are no numbers or 1e30, a gate of no width, a style
// outside the data folder and a boundary without its colour. Both open with every object bounded and finite.
TEST_F(FenceGatesTest, TheSeedsWithFencesOpenAsTheyWereSaved)
{
    MakeFence({{600, 0, 600}, {840, 0, 600}, {840, 0, 840}});
    Fence* older = MakeFence({{1200, 0, 600}, {1440, 0, 600}, {1440, 0, 840}, {1200, 0, 600}},
                             "data\\deck_fence\\fence_style\\fence style1.sty", true);
    MakeGate(Vec3(700, 0, 610));
    MakeGate(Vec3(850, 0, 760), 0.0f, kDoubleGate);
    MakeBoundary({{300, 0, 300}, {2000, 0, 300}, {2000, 0, 2000}, {300, 0, 2000}});
    (void)older;
    std::string file = WithoutDefaults(Saved());
    // The first fence's record as an older file writes it: no style keys after its outline, so its style file is
    // read.
    const size_t first = file.find("[Class]=Fence\n");
    ASSERT_NE(first, std::string::npos);
    const size_t present = file.find("StylePropsPresent=1\n", first);
    const size_t last = file.find("\nTexture=", file.find("\nNumRails=", present)) + 1;
    file.erase(present, file.find('\n', last) + 1 - present);
    ExpectFuzzSeed("scene_open", "fences.qdt", file);
    ASSERT_TRUE(Open(file));
    EXPECT_EQ(OfClass(ClassIds::Fence).size(), 2u);
    EXPECT_EQ(OfClass(ClassIds::FenceGate).size(), 2u);
    EXPECT_EQ(OfClass(ClassIds::LotBoundary).size(), 1u);
    for (Fence* fence : OfClass<Fence>(ClassIds::Fence))
        EXPECT_GT(fence->GetLayout().spans.size(), 2u);
    for (FenceGate* gate : OfClass<FenceGate>(ClassIds::FenceGate))
        EXPECT_TRUE(gate->HasFence());

    std::string hostile = WithLine(file, "NumRails=", "NumRails=1000000");
    hostile = WithLine(hostile, "PostSpacing=", "");
    hostile = WithLine(hostile, "PostHeight=", "PostHeight=nan");
    hostile = WithLine(hostile, "BoardWidth=", "BoardWidth=1e30");
    hostile = WithLine(hostile, "BoardSpacing=", "BoardSpacing=-1e30");
    hostile = WithLine(hostile, "Width=", "Width=nan", hostile.find("[Class]=FenceGate"));
    hostile = WithLine(hostile, "Style=", "Style=data\\..\\..\\..\\etc\\passwd", first);
    hostile = WithLine(hostile, "Color=", "");
    ExpectFuzzSeed("scene_open", "fences_hostile.qdt", hostile);
    ASSERT_TRUE(Open(hostile));
    for (Fence* fence : OfClass<Fence>(ClassIds::Fence)) {
        const FenceBuilder::Layout& layout = fence->GetLayout();
        EXPECT_LE(layout.rails.size(), layout.spans.size() * FenceBuilder::kMaxRails);
        EXPECT_EQ(fence->GetStyle().find(".."), std::string::npos);
    }
    for (FenceGate* gate : OfClass<FenceGate>(ClassIds::FenceGate))
        EXPECT_TRUE(std::isfinite(gate->GetWidth()) && std::isfinite(gate->GetRecord().dist));
    const auto boundaries = OfClass<LotBoundary>(ClassIds::LotBoundary);
    ASSERT_EQ(boundaries.size(), 1u);
    EXPECT_EQ(boundaries[0]->GetColor(), 0u);
}
