// Regions: the height profile and its place in the terrain's rebuild, edits and their terrain bracket, the mask,
// the file keys, picking and the material list.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Texture.h"
#include "tests/objects/terrain/ground/GroundTestSupport.h"

namespace {

class RegionTest : public GroundFixture
{
protected:
    // The sample of the terrain at the cell.
    int16_t Sample(int x, int z) { return Ground().Heights()[static_cast<size_t>(z * Ground().GetWidth() + x)]; }
    static int16_t Delta(const std::vector<int16_t>& deltas, const GridRect& rect, int x, int z)
    {
        return deltas[static_cast<size_t>((z - rect.top) * rect.Width() + (x - rect.left))];
    }
};

struct HardShape
{
    const char* name;
    Vec3List outline;
};

// Outlines whose nearest points are found among few sparse points, many dense ones, repeated ones and along a
// sliver, grown or shrunk by scale about the middle of the lot.
std::vector<HardShape> HardShapes(float scale = 1.0f)
{
    Vec3List star, wavy, repeated, sliver;
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 24.0f;
        const float r = i % 2 == 0 ? 420.0f : 170.0f;
        star.PushBack(Vec3(1300.0f + r * std::cos(a), 0.0f, 1300.0f + r * std::sin(a)));
    }
    for (int i = 0; i < 200; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 200.0f;
        const float r = 700.0f - 60.0f * std::sin(9.0f * a) + 25.0f * std::cos(23.0f * a);
        wavy.PushBack(Vec3(1344.0f + r * std::cos(a), 0.0f, 1344.0f + r * std::sin(a)));
    }
    for (const Vec3& p : Vec3List{Vec3(900.0f, 0.0f, 900.0f), Vec3(900.0f, 0.0f, 1400.0f), Vec3(1400.0f, 0.0f, 1400.0f),
                                  Vec3(1400.0f, 0.0f, 900.0f)}) {
        repeated.PushBack(p);
        repeated.PushBack(p);
    }
    sliver = Vec3List{Vec3(400.0f, 0.0f, 1000.0f), Vec3(2200.0f, 0.0f, 1040.0f), Vec3(2210.0f, 0.0f, 1090.0f),
                      Vec3(410.0f, 0.0f, 1060.0f)};
    std::vector<HardShape> shapes{{"star", star}, {"wavy", wavy}, {"repeated", repeated}, {"sliver", sliver}};
    if (scale != 1.0f)
        for (HardShape& shape : shapes)
            for (Vec3& p : shape.outline)
                p = Vec3(1344.0f + (p.x - 1344.0f) * scale, 0.0f, 1344.0f + (p.z - 1344.0f) * scale);
    return shapes;
}

} // namespace

TEST_F(RegionTest, TheProfileRisesFromTheOutlineByTheTaper)
{
    // A 240 x 240 square of height 24 on the flat terrain (cells of 6 units): its centre lies 120 units from the
    // outline, the farthest of any cell; a cell 12 units inside lies at a tenth of that, a cell 6 units inside
    // within the two-cell margin.
    struct Case
    {
        float taper;
        double exponent;
    };
    for (const Case& c : {Case{0.0f, 2.4}, Case{100.0f, 10.0}}) {
        SCOPED_TRACE(c.taper);
        scene->NewDocument();
        Settle();
        Region* region = AddRegion(Square(600, 600, 240), 24.0f, c.taper);
        Settle();
        const std::vector<int16_t>& raw = region->GetUnsmoothedDeltas();
        const GridRect rect = region->GetDeltaRect();
        ASSERT_FALSE(raw.empty());
        // Distances to the nearest outline point, found by brute force; the largest is the centre's.
        const Vec3List& outline = region->GetOutline();
        auto distance = [&](int x, int z) {
            float best = 1e9f;
            for (const Vec3& p : outline)
                best =
                    std::min(best, std::hypot(p.x - 6.0f * static_cast<float>(x), p.z - 6.0f * static_cast<float>(z)));
            return best;
        };
        const double maxD = distance(120, 120);
        EXPECT_NEAR(maxD, 120.0, 4.0);
        auto expected = [&](int x, int z) {
            const double d = distance(x, z);
            return static_cast<int16_t>(std::trunc(16.0 * 24.0 * (1.0 - std::pow(1.0 - d / maxD, c.exponent))));
        };
        EXPECT_EQ(Delta(raw, rect, 120, 120), expected(120, 120));
        EXPECT_EQ(Delta(raw, rect, 120, 102), expected(120, 102));
        EXPECT_EQ(Delta(raw, rect, 102, 120), expected(102, 120));
        EXPECT_EQ(Delta(raw, rect, 110, 130), expected(110, 130));
        // Every cell: the profile inside, 0 outside and on the margin.
        int differing = 0;
        for (int z = rect.top; z < rect.bottom; ++z)
            for (int x = rect.left; x < rect.right; ++x) {
                const bool inside =
                    PointInPolygon(outline, Vec2(6.0f * static_cast<float>(x), 6.0f * static_cast<float>(z)));
                const int16_t want = inside && distance(x, z) >= 12.0f ? expected(x, z) : 0;
                differing += Delta(raw, rect, x, z) != want ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(Delta(raw, rect, 120, 101), 0) << "inside the two-cell margin";
        EXPECT_EQ(Delta(raw, rect, 101, 101), 0);
        EXPECT_EQ(Delta(raw, rect, 120, 100), 0) << "on the outline";

        // After the update the terrain holds the smoothed profile: the centre within 1/16 unit of it, every sample
        // outside the region's cells untouched.
        const std::vector<int16_t>* smoothed = region->GetTerrainDeltas();
        ASSERT_NE(smoothed, nullptr);
        EXPECT_NEAR(Sample(120, 120), Delta(*smoothed, rect, 120, 120), 1);
        EXPECT_GT(Sample(120, 120), 300);
        const Terrain& terrain = Ground();
        int outside = 0;
        for (int z = 0; z < terrain.GetHeight(); ++z)
            for (int x = 0; x < terrain.GetWidth(); ++x)
                if ((x < rect.left || x >= rect.right || z < rect.top || z >= rect.bottom) && Sample(x, z) != 0)
                    ++outside;
        EXPECT_EQ(outside, 0);

        // Height back to 0: the terrain is flat again.
        region->SetPropertyText(Region::kPropHeight, "0", nullptr);
        Settle();
        EXPECT_EQ(terrain.Heights(), std::vector<int16_t>(terrain.Heights().size(), 0));
    }
}

TEST_F(RegionTest, TwoRaisingRegionsOnOneSpotAddUpInEitherOrder)
{
    auto grid = [&](bool firstA) {
        scene->NewDocument();
        Settle();
        if (firstA) {
            AddRegion(Square(600, 600, 240), 24.0f);
            AddRegion(Square(660, 640, 200), 12.0f, 50.0f);
        } else {
            AddRegion(Square(660, 640, 200), 12.0f, 50.0f);
            AddRegion(Square(600, 600, 240), 24.0f);
        }
        Settle();
        return Ground().Heights();
    };
    auto alone = [&](bool a) {
        scene->NewDocument();
        Settle();
        if (a)
            AddRegion(Square(600, 600, 240), 24.0f);
        else
            AddRegion(Square(660, 640, 200), 12.0f, 50.0f);
        Settle();
        return Ground().Heights();
    };
    const std::vector<int16_t> a = alone(true), b = alone(false);
    std::vector<int16_t> sum(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        sum[i] = static_cast<int16_t>(a[i] + b[i]);
    EXPECT_EQ(grid(true), sum);
    EXPECT_EQ(grid(false), sum);
}

TEST_F(RegionTest, EditsHoldTheTerrainBracketUnlessAFlatRegionIsDragged)
{
    Region* flat = AddRegion(Square(300, 300, 120));
    Settle();
    flat->BeginEdit(1);
    EXPECT_FALSE(flat->IsTerrainEditOpen());
    EXPECT_FALSE(Ground().IsBeingEdited());
    flat->EndEdit();
    flat->BeginEdit(2);
    EXPECT_TRUE(flat->IsTerrainEditOpen());
    EXPECT_TRUE(Ground().IsBeingEdited());
    flat->EndEdit();
    EXPECT_FALSE(Ground().IsBeingEdited());

    Region* raised = AddRegion(Square(900, 900, 240), 24.0f);
    Settle();
    raised->BeginEdit(1);
    ASSERT_TRUE(raised->IsTerrainEditOpen());
    // While dragged, a change rebuilds the profile smoothed once and the mask without smoothing.
    raised->SetPropertyText(Region::kPropHeight, "30", nullptr);
    EXPECT_EQ(raised->GetLastMaskPasses(), 0);
    Settle();
    EXPECT_EQ(raised->GetLastProfilePasses(), 1);
    const int masks = raised->GetMaskDraws();
    raised->EndEdit();
    EXPECT_EQ(raised->GetMaskDraws(), masks + 1);
    EXPECT_EQ(raised->GetLastMaskPasses(), Region::kMaskSmoothing);
    Settle();
    // The bracket's end rebuilt the whole terrain once, with the profile smoothed fully again.
    EXPECT_EQ(Ground().GetLastUpdatedRect().Width(), Ground().GetGridRect().Width());
    EXPECT_EQ(Ground().GetLastUpdatedRect().Height(), Ground().GetGridRect().Height());
    EXPECT_EQ(raised->GetLastProfilePasses(), Region::kProfileSmoothing);
}

TEST_F(RegionTest, ATranslationKeepsMaskAndProfileARotationRedrawsBoth)
{
    Region* region = AddRegion(Square(600, 600, 240), 24.0f);
    Settle();
    const int masks = region->GetMaskDraws(), profiles = region->GetProfileBuilds();
    Matrix moved = region->GetTransform();
    moved.TranslateXYZ(48.0f, 0.0f, 96.0f);
    region->SetTransform(moved);
    Settle();
    EXPECT_EQ(region->GetMaskDraws(), masks);
    EXPECT_EQ(region->GetProfileBuilds(), profiles);
    // The relief moved with it.
    EXPECT_GT(Ground().Heights()[static_cast<size_t>((120 + 16) * Ground().GetWidth() + 120 + 8)], 300);

    Matrix turned;
    turned.TranslateXYZ(-768.0f, 0.0f, -816.0f);
    turned.RotateY(0.4f);
    turned.TranslateXYZ(768.0f, 0.0f, 816.0f);
    region->SetTransform(moved * turned);
    Settle();
    EXPECT_EQ(region->GetMaskDraws(), masks + 1);
    EXPECT_EQ(region->GetProfileBuilds(), profiles + 1);
}

TEST_F(RegionTest, TheMaskIsOpaqueInsideAndClearAtTheCornersSizedByTheExtent)
{
    struct Case
    {
        float side;
        int texels;
    };
    for (const Case& c : {Case{10.0f, 64}, Case{40.0f, 256}, Case{100.0f, 512}, Case{600.0f, 512}}) {
        SCOPED_TRACE(c.side);
        Region* region = AddRegion(Square(300, 300, c.side));
        Texture* mask = region->GetMaskTexture();
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->GetWidth(), c.texels);
        EXPECT_EQ(mask->GetHeight(), c.texels);
        TextureLock lock(*mask, 1, 0);
        const auto* bits = static_cast<const uint8_t*>(lock.Bits());
        ASSERT_NE(bits, nullptr);
        auto texel = [&](int x, int y) {
            uint16_t value;
            std::memcpy(&value, bits + static_cast<size_t>(y) * lock.Pitch() + static_cast<size_t>(x) * 2, 2);
            return value;
        };
        EXPECT_EQ(texel(c.texels / 2, c.texels / 2) >> 12, 0xF);
        EXPECT_EQ(texel(0, 0) >> 12, 0);
        EXPECT_EQ(texel(c.texels - 1, c.texels - 1) >> 12, 0);
    }
}

TEST_F(RegionTest, SaveWritesTheKeysInOrderWithTheShellTextureAlways)
{
    Region* region = AddRegion(Square(600, 600, 240), 24.0f, 30.0f);
    region->SetUpdatePriority(0x03000007u);
    region->SetRenderPriority(0x03000009u);
    const std::string text = Record(*region);
    const std::string head = "Index=-1\r\nMagic=0\r\n"
                             "GroundTexture=data\\region\\grass13.jpg\r\n"
                             "GrassTexture=data\\region\\grass_shell.tga\r\n"
                             "TopologyHeight=24.000000\r\n"
                             "TopologyTaper=30.000000\r\n"
                             "RenderPriority=50331657\r\n"
                             "UpdatePriority=50331655\r\n"
                             "MaterialSize=36.000000\r\n"
                             "Closed=1\r\n";
    std::string normalised = text;
    // Lines end as the stream writes them; compare without carriage returns.
    std::string expected = head;
    for (std::string* s : {&normalised, &expected})
        s->erase(std::remove(s->begin(), s->end(), '\r'), s->end());
    EXPECT_EQ(normalised.substr(0, expected.size()), expected);

    // Any other shell texture read saves as the shell name; a priority of another band loads into the band.
    std::string other = text;
    other.replace(other.find("grass_shell.tga"), 15, "mine.tga");
    other.replace(other.find("UpdatePriority=50331655"), 23, "UpdatePriority=83886096");
    Region* loaded = FromRecord<Region>(ClassIds::Region, other);
    EXPECT_EQ(loaded->GetUpdatePriority(), 0x03000010u);
    EXPECT_NE(Record(*loaded).find("GrassTexture=data\\region\\grass_shell.tga"), std::string::npos);
    EXPECT_EQ(loaded->GetTopologyHeight(), 24.0f);
    EXPECT_EQ(loaded->GetShape()->GetNumPoints(), 4);
}

TEST_F(RegionTest, OnlyScreenPicksFindTheRegionAtTheGroundInsideItsOutline)
{
    Region* region = AddRegion(Square(600, 600, 240), 24.0f);
    Settle();
    struct Case
    {
        float x, z;
        int purpose;
        bool hit;
    };
    for (const Case& c :
         {Case{720, 720, RayQuery::kPurposeSelection, true}, Case{610, 830, RayQuery::kPurposeSelection, true},
          Case{720, 720, RayQuery::kPurposeGeneral, false}, Case{720, 720, RayQuery::kPurposeGround, false},
          Case{590, 720, RayQuery::kPurposeSelection, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " purpose " << c.purpose);
        RayQuery query(Vec3(c.x, 2000, c.z), Vec3(c.x, -2000, c.z), RayQuery::kEverything, {}, {}, nullptr, c.purpose);
        region->HitTest(query);
        EXPECT_EQ(query.HasHit(), c.hit);
        if (c.hit) {
            EXPECT_EQ(query.hitObject, region);
            EXPECT_NEAR(query.hitPoint.y, Ground().HeightAt(Vec3(c.x, 0, c.z)), 1.0f);
        }
    }
}

// A frame drawn fast during a drag (the settings' boxes-only bit, as the viewport raises it on the software device)
// shows an unselected region by its white outline alone, without its layer on the ground; a selected one is drawn
// whole.
TEST_F(RegionTest, AFastFrameDrawsAnUnselectedRegionAsItsOutlineAlone)
{
    Region* region = AddRegion(Square(600, 600, 240));
    Settle();
    struct Case
    {
        bool fast;
        bool selected;
        bool layer;
        bool outline;
    };
    for (const Case& c : {Case{false, false, true, false}, Case{true, false, false, true}, Case{true, true, true, true},
                          Case{false, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "fast " << c.fast << ", selected " << c.selected);
        settings->drawingFlags = c.fast ? Settings::kDrawBoxesOnly : 0u;
        region->SetSelected(c.selected);
        ViewMatrix camera;
        camera.LookAt(Vec3(720, 2000, 720), Vec3(720, 0, 720), Vec3(0, 0, 1));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, 1.0f, 6.0f, 30000.0f);
        DrawContext context(camera, projection, ScreenRect(0, 0, 512, 512));
        // The terrain's frame first, as the scene draws it: it chooses the tiles the region's layer is drawn over.
        scene->GetTerrain()->Draw(context);
        device->ClearCalls();
        region->Draw(context);
        context.FlushRenderItems();
        EXPECT_EQ(!device->CallsNamed("DrawIndexedTriStrip").empty(), c.layer);
        bool white = false;
        for (const char* kind : {"DrawLineStrip", "DrawLineList"})
            for (const DeviceCall& call : device->CallsNamed(kind))
                for (const LineVertex& v : call.lineVertices)
                    white = white || v.color == 0xFFFFFFFFu;
        EXPECT_EQ(white, c.outline);
    }
    settings->drawingFlags = 0;
}

TEST_F(RegionTest, TheMaterialListGivesTheFillByTheOutlinesArea)
{
    AddRegion(Square(600, 600, 240));
    const PriceList list = MaterialList();
    const PriceItem* item = list.FindItem("Landscaping", "grass13 (Fill Region)");
    ASSERT_NE(item, nullptr);
    EXPECT_NEAR(item->quantity, 240.0f * 240.0f, 1.0f);
    EXPECT_EQ(item->unitKind, 5);
}

TEST_F(RegionTest, TheProfileOfAWavyOutlineMatchesDistancesFoundByBruteForce)
{
    Vec3List outline;
    for (int i = 0; i < 40; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 40.0f;
        const float r = 300.0f + 90.0f * std::sin(5.0f * a);
        outline.PushBack(Vec3(1000.0f + r * std::cos(a), 0.0f, 1000.0f + r * std::sin(a)));
    }
    Region* region = AddRegion(outline, -30.0f, 40.0f);
    Settle();
    const std::vector<int16_t>& raw = region->GetUnsmoothedDeltas();
    const GridRect rect = region->GetDeltaRect();
    ASSERT_FALSE(raw.empty());
    const Vec3List& curve = region->GetOutline();
    auto distance = [&](int x, int z) {
        float best = 1e9f;
        for (const Vec3& p : curve)
            best = std::min(best, std::hypot(p.x - 6.0f * static_cast<float>(x), p.z - 6.0f * static_cast<float>(z)));
        return best;
    };
    std::vector<float> d(raw.size(), 0.0f);
    double maxD = 0.0;
    for (int z = rect.top; z < rect.bottom; ++z)
        for (int x = rect.left; x < rect.right; ++x) {
            const size_t k = static_cast<size_t>((z - rect.top) * rect.Width() + (x - rect.left));
            if (PointInPolygon(curve, Vec2(6.0f * static_cast<float>(x), 6.0f * static_cast<float>(z))) &&
                distance(x, z) >= 12.0f)
                d[k] = distance(x, z);
            maxD = std::max(maxD, static_cast<double>(d[k]));
        }
    const double e = 40.0 * 0.01 * 7.6 + 2.4;
    int differing = 0;
    for (size_t k = 0; k < raw.size(); ++k) {
        const int16_t want =
            d[k] > 0.0f ? static_cast<int16_t>(std::trunc(16.0 * -30.0 * (1.0 - std::pow(1.0 - d[k] / maxD, e)))) : 0;
        differing += raw[k] != want ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}

// Outlines whose nearest points are found among few sparse points, many dense ones, repeated ones and along a sliver:
// every profile step matches the one distances from a search over every outline point give.
TEST_F(RegionTest, TheProfileMatchesASearchOverEveryOutlinePointForManyShapes)
{
    for (const HardShape& c : HardShapes()) {
        SCOPED_TRACE(c.name);
        Region* region = AddRegion(c.outline, 20.0f, 30.0f);
        Settle();
        const std::vector<int16_t>& raw = region->GetUnsmoothedDeltas();
        const GridRect rect = region->GetDeltaRect();
        ASSERT_FALSE(raw.empty());
        const Vec3List& curve = region->GetOutline();
        auto distance = [&](int x, int z) {
            const float cx = 6.0f * static_cast<float>(x), cz = 6.0f * static_cast<float>(z);
            float best = std::numeric_limits<float>::infinity();
            for (const Vec3& p : curve) {
                const float dx = p.x - cx, dz = p.z - cz;
                best = std::min(best, dx * dx + dz * dz);
            }
            return std::sqrt(best);
        };
        // The raised cells give the inside; the farthest of them sets the plateau.
        float maxD = 0.0f;
        for (int z = rect.top; z < rect.bottom; ++z)
            for (int x = rect.left; x < rect.right; ++x)
                if (Delta(raw, rect, x, z) != 0)
                    maxD = std::max(maxD, distance(x, z));
        ASSERT_GT(maxD, 12.0f);
        const double e = static_cast<double>(30.0f * 0.01f * 7.6f + 2.4f);
        int differing = 0, missing = 0;
        for (int z = rect.top; z < rect.bottom; ++z)
            for (int x = rect.left; x < rect.right; ++x) {
                const float d = distance(x, z);
                const int16_t want =
                    static_cast<int16_t>(std::trunc(16.0 * 20.0 * (1.0 - std::pow(1.0 - d / maxD, e))));
                const int16_t got = Delta(raw, rect, x, z);
                if (got != 0)
                    differing += got != want ? 1 : 0;
                else if (d >= 13.0f &&
                         PointInPolygon(curve, Vec2(6.0f * static_cast<float>(x), 6.0f * static_cast<float>(z))))
                    missing += want != 0 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(missing, 0);
        scene->DeleteObject(region, true);
    }
}

// The profile's rows shared out to 2, 3 and 8 threads give one thread's heights to the bit, raw and smoothed, for
// the hard shapes at several sizes (the smallest too few rows to share) and a dense wavy outline, still and dragged.
TEST_F(RegionTest, TheProfileIsTheSameOnAnyNumberOfThreads)
{
    std::vector<HardShape> shapes;
    for (const float scale : {0.04f, 0.5f, 1.0f, 1.3f})
        for (HardShape& shape : HardShapes(scale))
            shapes.push_back(shape);
    Vec3List dense;
    for (int i = 0; i < 2000; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 2000.0f;
        const float r = 1000.0f - 40.0f * std::sin(7.0f * a) + 9.0f * std::cos(61.0f * a);
        dense.PushBack(Vec3(1344.0f + r * std::cos(a), 0.0f, 1344.0f + r * std::sin(a)));
    }
    shapes.push_back({"dense", dense});
    int compared = 0;
    for (const HardShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Region* region = AddRegion(shape.outline, -20.0f, 55.0f);
        Settle();
        for (const bool dragged : {false, true}) {
            if (dragged)
                region->Object::BeginEdit(0);
            Region::SetProfileThreads(1);
            region->BuildTerrainDeltas();
            const std::vector<int16_t> raw = region->GetUnsmoothedDeltas();
            const std::vector<int16_t>* smoothed = region->GetTerrainDeltas();
            const std::vector<int16_t> heights = smoothed ? *smoothed : std::vector<int16_t>();
            for (const int32_t threads : {2, 3, 8}) {
                SCOPED_TRACE(testing::Message() << threads << " threads" << (dragged ? ", dragged" : ""));
                Region::SetProfileThreads(threads);
                region->BuildTerrainDeltas();
                EXPECT_EQ(region->GetUnsmoothedDeltas(), raw);
                smoothed = region->GetTerrainDeltas();
                ASSERT_EQ(smoothed != nullptr, !heights.empty());
                if (smoothed) {
                    EXPECT_EQ(*smoothed, heights);
                }
                compared += raw.empty() ? 0 : 1;
            }
            if (dragged)
                region->Object::EndEdit();
        }
        scene->DeleteObject(region, true);
    }
    Region::SetProfileThreads(0);
    EXPECT_GE(compared, 40);
}

// An outline of hundreds of points jumping about the lot crosses each row of cells a hundred times and more: its
// raised cells are those an even-odd count of every edge (in double) puts inside, and every inside cell away from the
// outline's points is raised. Cells within a hair of a crossing are not judged.
TEST_F(RegionTest, AnOutlineCrossingEachRowManyTimesRaisesTheEvenOddInside)
{
    Vec3List outline;
    for (int i = 0; i < 300; ++i) {
        const uint32_t hash = static_cast<uint32_t>(i + 1) * 2654435761u;
        outline.PushBack(Vec3(100.0f + static_cast<float>(hash & 0xFFFFu) / 65536.0f * 2488.0f, 0.0f,
                              100.0f + static_cast<float>(hash >> 16) / 65536.0f * 2488.0f));
    }
    Region* region = AddRegion(outline, 20.0f, 30.0f);
    Settle();
    const std::vector<int16_t>& raw = region->GetUnsmoothedDeltas();
    const GridRect rect = region->GetDeltaRect();
    ASSERT_FALSE(raw.empty());
    const Vec3List& curve = region->GetOutline();
    const int n = curve.Size();
    int manyRows = 0;
    int judged = 0, raised = 0, wrong = 0, missing = 0;
    for (int z = rect.top; z < rect.bottom; ++z) {
        const double cz = 6.0 * z;
        std::vector<double> crossings;
        for (int k = 0; k < n; ++k) {
            const Vec3& p = curve[k];
            const Vec3& q = curve[(k + 1) % n];
            if (std::min(p.z, q.z) <= cz && cz < std::max(p.z, q.z))
                crossings.push_back(p.x + (cz - p.z) * (q.x - p.x) / (static_cast<double>(q.z) - p.z));
        }
        manyRows += crossings.size() >= 64 ? 1 : 0;
        std::sort(crossings.begin(), crossings.end());
        for (int x = rect.left; x < rect.right; ++x) {
            const double cx = 6.0 * x;
            const auto right = std::lower_bound(crossings.begin(), crossings.end(), cx);
            if ((right != crossings.end() && *right - cx < 0.01) ||
                (right != crossings.begin() && cx - *(right - 1) < 0.01))
                continue;
            const bool inside = (right - crossings.begin()) % 2 == 1;
            const bool up = Delta(raw, rect, x, z) != 0;
            ++judged;
            raised += up ? 1 : 0;
            wrong += up && !inside ? 1 : 0;
            // Every third cell each way is searched for its nearest outline point.
            if (inside && !up && x % 3 == 0 && z % 3 == 0) {
                float best = std::numeric_limits<float>::infinity();
                for (const Vec3& p : curve)
                    best = std::min(best, std::hypot(p.x - static_cast<float>(cx), p.z - static_cast<float>(cz)));
                missing += best >= 13.0f ? 1 : 0;
            }
        }
    }
    EXPECT_GT(manyRows, static_cast<int>(rect.Height()) / 2) << "most rows are crossed many times";
    EXPECT_GT(judged, 100000);
    EXPECT_GT(raised, 10000);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(missing, 0);
}
