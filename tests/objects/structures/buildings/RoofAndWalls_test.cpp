// The house's walls, roof and floor over a table of outlines, each drawn both ways: hip and gable roofs, the flat
// roof, merged points, the overhang's limit, and the ridge height judged by shapely's inward offset.

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/GeometricQueries.h"
#include "objects/structures/buildings/HouseBuilder.h"
#include "support/LogCapture.h"
#include "support/OutsideJudge.h"
#include "tests/objects/structures/BuildingsFixture.h"

namespace {

struct OutlineCase
{
    const char* name;
    std::vector<Vec3> points;
};

std::vector<OutlineCase> Outlines()
{
    return {{"rectangle", RectangleOutline(1000, 1000, 240, 360)},
            {"L", LOutline(1000, 1000)},
            {"U", UOutline(1000, 1000)},
            {"twenty corners", TwentyCornerOutline(1000, 1000)}};
}

HouseOutline Plain(const std::vector<Vec3>& points)
{
    return {points, std::vector<float>(points.size(), 0.0f)};
}

class RoofAndWallsTest : public BuildingsFixture
{
};

} // namespace

TEST_F(RoofAndWallsTest, WithoutGablesEveryWallCarriesOneSlopedFaceInBothWindings)
{
    for (const OutlineCase& c : Outlines()) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? " reversed" : ""));
            const HouseOutline outline = reversed ? Reversed(Plain(c.points)) : Plain(c.points);
            Building* house = MakeHouse(outline);
            EXPECT_TRUE(house->LastBuildSucceeded());
            ModelNode* roof = Node(house, "Roof");
            ModelNode* walls = Node(house, "Walls");
            ASSERT_NE(roof, nullptr);
            ASSERT_NE(walls, nullptr);
            ASSERT_NE(Node(house, "Floor"), nullptr);
            // Roof mesh and the soffit and fascia mesh.
            EXPECT_EQ(roof->meshes.GetCount(), 2);
            std::vector<std::array<long, 3>> normals;
            for (const MeshVertex& v : VerticesOf(*roof->meshes[0]))
                normals.push_back({std::lround(v.normal.x * 1000.0f), std::lround(v.normal.y * 1000.0f),
                                   std::lround(v.normal.z * 1000.0f)});
            std::sort(normals.begin(), normals.end());
            normals.erase(std::unique(normals.begin(), normals.end()), normals.end());
            if (std::string(c.name) == "rectangle")
                EXPECT_EQ(normals.size(), 4u) << "a hip roof of four faces";
            for (const auto& n : normals)
                EXPECT_GT(n[1], 0) << "every roof face looks up";
            // One wall quad per wall, and the corner trim; no gable walls.
            EXPECT_EQ(walls->meshes.GetCount(), static_cast<int>(c.points.size()) + 1);
            scene->DeleteObject(house);
            Settle();
        }
    }
}

namespace {

std::vector<std::array<long, 3>> RoofNormals(ModelNode* roof)
{
    std::vector<std::array<long, 3>> normals;
    if (!roof || roof->meshes.GetCount() == 0)
        return normals;
    for (const MeshVertex& v : VerticesOfMesh(*roof->meshes[0]))
        normals.push_back(
            {std::lround(v.normal.x * 1000.0f), std::lround(v.normal.y * 1000.0f), std::lround(v.normal.z * 1000.0f)});
    std::sort(normals.begin(), normals.end());
    normals.erase(std::unique(normals.begin(), normals.end()), normals.end());
    return normals;
}

// The walls node's mesh that rises above the wall top: the gable end walls.
Mesh* GableMesh(ModelNode* walls, float wallTop)
{
    for (Mesh* mesh : walls->meshes)
        for (const MeshVertex& v : VerticesOfMesh(*mesh))
            if (v.position.y > wallTop + 1.0f)
                return mesh;
    return nullptr;
}

// Every point of a within the tolerance of some point of b and the other way round.
bool SamePointSets(const std::vector<std::array<long, 3>>& a, const std::vector<std::array<long, 3>>& b, long tolerance,
                   std::string& why)
{
    auto covered = [&](const std::vector<std::array<long, 3>>& from, const std::vector<std::array<long, 3>>& in) {
        for (const auto& p : from) {
            bool found = false;
            for (const auto& q : in)
                if (std::labs(p[0] - q[0]) <= tolerance && std::labs(p[1] - q[1]) <= tolerance &&
                    std::labs(p[2] - q[2]) <= tolerance) {
                    found = true;
                    break;
                }
            if (!found) {
                why = "no match for (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                      std::to_string(p[2]) + ")";
                return false;
            }
        }
        return true;
    };
    return covered(a, b) && covered(b, a);
}

} // namespace

TEST_F(RoofAndWallsTest, GablesFlatRoofsAndMergedPointsOverTheTable)
{
    // The rectangle's short walls are 0 and 2 (240 long).
    const std::vector<Vec3> rectangle = RectangleOutline(1000, 1000, 240, 360);
    struct Case
    {
        const char* name;
        HouseOutline outline;
        float pitch;
        size_t slopedPlanes; // distinct planes of the roof mesh; 0 for the flat roof
        int gableTriangles;  // triangles of the gable end walls
    };
    const Case cases[] = {
        {"hip", {rectangle, {0, 0, 0, 0}}, 45.0f, 4, 0},
        {"two gables", {rectangle, {1, 0, 1, 0}}, 45.0f, 2, 2},
        {"every wall a gable", {rectangle, {1, 1, 1, 1}}, 30.0f, 1, 3},
        {"flat", {rectangle, {1, 0, 1, 0}}, 0.0f, 0, 0},
        {"L two gables", {LOutline(1000, 1000), {0, 1, 0, 0, 1, 0}}, 40.0f, 0, 2},
    };
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? " reversed" : ""));
            Building* house = MakeHouse(reversed ? Reversed(c.outline) : c.outline, c.pitch);
            const float wallTop = house->GetBaseHeight() + house->GetWallHeight();
            ModelNode* roof = Node(house, "Roof");
            ModelNode* walls = Node(house, "Walls");
            ASSERT_TRUE(roof && walls);
            if (c.pitch == 0.0f) {
                // One polygon at the wall top looking up; no soffit, no fascia, no overhang.
                ASSERT_EQ(roof->meshes.GetCount(), 1);
                EXPECT_FLOAT_EQ(roof->matrix._42, wallTop);
                const std::vector<MeshVertex> top = VerticesOfMesh(*roof->meshes[0]);
                for (const MeshVertex& v : top) {
                    EXPECT_FLOAT_EQ(v.position.y, 0.0f);
                    EXPECT_FLOAT_EQ(v.normal.y, 1.0f);
                    EXPECT_GE(v.position.x, 1000.0f);
                    EXPECT_LE(v.position.x, 1240.0f);
                }
                EXPECT_EQ(GableMesh(walls, wallTop), nullptr);
                scene->DeleteObject(house);
                Settle();
                continue;
            }
            EXPECT_TRUE(house->LastBuildSucceeded());
            ASSERT_EQ(roof->meshes.GetCount(), 2) << "the roof and its soffits and fascia";
            EXPECT_FLOAT_EQ(roof->matrix._42, wallTop + Building::kDefaultFasciaWidth);
            if (c.slopedPlanes)
                EXPECT_EQ(RoofNormals(roof).size(), c.slopedPlanes);
            Mesh* gables = GableMesh(walls, wallTop);
            if (c.gableTriangles == 0) {
                EXPECT_EQ(gables, nullptr);
            } else {
                ASSERT_NE(gables, nullptr);
                EXPECT_EQ(gables->Material.Texture, house->GetWallTexture()) << "gables in the wall material";
                EXPECT_GE(gables->IndexCount / 3, c.gableTriangles);
                // The fascia runs along the rakes: the trim mesh has faces looking out of each gable.
                std::vector<Vec3> gableNormals;
                for (const MeshVertex& v : VerticesOfMesh(*gables))
                    gableNormals.push_back(v.normal);
                int rakeBoards = 0;
                for (const MeshVertex& v : VerticesOfMesh(*roof->meshes[1]))
                    for (const Vec3& g : gableNormals)
                        if ((v.normal - g).Length() < 1e-3f && std::fabs(v.normal.y) < 0.02f) {
                            ++rakeBoards;
                            break;
                        }
                EXPECT_GT(rakeBoards, 0) << "fascia boards along the rakes";
            }
            scene->DeleteObject(house);
            Settle();
        }
    }
}

TEST_F(RoofAndWallsTest, BothWindingsAndMergedPointsGiveTheSameHouse)
{
    const std::vector<Vec3> rectangle = RectangleOutline(1000, 1000, 240, 360);
    const HouseOutline gabled{rectangle, {1, 0, 1, 0}};
    // A point 1 unit from a corner, and one halfway along a long wall; both go, and their gable values with them.
    const HouseOutline merged{
        {rectangle[0], {1001, 0, 1000}, rectangle[1], rectangle[2], {1120, 0, 1360}, rectangle[3]}, {1, 1, 0, 1, 1, 0}};
    struct Case
    {
        const char* name;
        HouseOutline a;
        HouseOutline b;
    };
    std::vector<Case> cases{{"merged points", gabled, merged}};
    for (const OutlineCase& c : Outlines()) {
        HouseOutline some = Plain(c.points);
        some.gables[1] = 1.0f;
        cases.push_back({c.name, Plain(c.points), Reversed(Plain(c.points))});
        cases.push_back({c.name, some, Reversed(some)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Building* a = MakeHouse(c.a);
        Building* b = MakeHouse(c.b);
        const auto pa = SortedModelPoints(a);
        const auto pb = SortedModelPoints(b);
        std::string why;
        EXPECT_TRUE(SamePointSets(pa, pb, 2, why)) << why;
        EXPECT_EQ(pa.size(), pb.size());
        scene->DeleteObject(a);
        scene->DeleteObject(b);
        Settle();
    }
}

TEST_F(RoofAndWallsTest, AnOverhangBeyondANarrowFaceIsCutJustBeforeTheFold)
{
    // A U whose yard is 30 wide: the roof face of the yard's back wall narrows outward between its two valleys and
    // would fold 15 out.
    Vec3List points{{0, 0, 0},   {185, 0, 0}, {185, 0, 150}, {215, 0, 150},
                    {215, 0, 0}, {400, 0, 0}, {400, 0, 300}, {0, 0, 300}};
    if (PolygonNormalOfList(points).y < 0.0f)
        std::reverse(points.begin(), points.end());
    const std::vector<double> slopes(static_cast<size_t>(points.Size()), 45.0 * HouseBuilder::kDegreesToRadians);
    HouseBuilder builder;
    std::vector<RoofFace> faces;
    ASSERT_TRUE(builder.BuildRoofFaces(faces, points, slopes));
    const float overhang = 200.0f;
    const float limit = builder.OverhangLimit(faces, overhang);
    EXPECT_NEAR(limit, 15.0f, 0.01f);
    const std::vector<RoofFace> before = faces;
    builder.ApplyOverhang(faces, overhang);
    for (size_t f = 0; f < faces.size(); ++f) {
        // Each eave moved out by the limit less 0.1, horizontally.
        const Vec3 a = before[f].points[0], b = before[f].points[1];
        Vec3 out = (b - a).Cross(Vec3(0, 1, 0));
        out.y = 0.0f;
        out = out * (1.0f / out.Length());
        EXPECT_NEAR((faces[f].points[0] - a).Dot(out), limit - 0.1f, 1e-3f);
        EXPECT_NEAR((faces[f].points[1] - b).Dot(out), limit - 0.1f, 1e-3f);
        // No face folded over.
        Vec3List polygon;
        for (const Vec3& p : faces[f].points)
            polygon.PushBack(p);
        EXPECT_GT(PolygonNormalOfList(polygon).Dot(before[f].normal), 0.0f);
    }
}

namespace {

// The distance at which shapely's mitred inward offset of each outline vanishes (the outlines as arguments, "x z"
// pairs separated by spaces), one number a line.
constexpr const char* kVanishJudge = R"PY(
import sys
from shapely.geometry import Polygon
for arg in sys.argv[1:]:
    v = [float(t) for t in arg.split()]
    polygon = Polygon(list(zip(v[0::2], v[1::2])))
    low, high = 0.0, max(polygon.bounds[2] - polygon.bounds[0], polygon.bounds[3] - polygon.bounds[1])
    while high - low > 1e-5:
        mid = 0.5 * (low + high)
        if polygon.buffer(-mid, join_style=2, mitre_limit=100.0).is_empty:
            high = mid
        else:
            low = mid
    print(repr(0.5 * (low + high)))
)PY";

} // namespace

TEST_F(RoofAndWallsTest, TheRidgeStandsWhereShapelysInwardOffsetVanishes)
{
    if (!OutsideJudge::Has("shapely"))
        GTEST_SKIP() << "python3 with shapely is not available";
    const float pitch = 35.0f;
    std::vector<std::string> arguments;
    std::vector<float> ridges;
    for (const OutlineCase& c : Outlines()) {
        for (bool reversed : {false, true}) {
            const HouseOutline outline = reversed ? Reversed(Plain(c.points)) : Plain(c.points);
            std::string coordinates;
            for (const Vec3& p : outline.points)
                coordinates += std::to_string(p.x) + " " + std::to_string(p.z) + " ";
            arguments.push_back(coordinates);
            Building* house = MakeHouse(outline, pitch);
            ModelNode* roof = Node(house, "Roof");
            ASSERT_TRUE(roof && roof->meshes.GetCount() > 0) << c.name;
            float top = -1e30f;
            for (const MeshVertex& v : VerticesOfMesh(*roof->meshes[0]))
                top = std::max(top, v.position.y);
            ridges.push_back(top);
            scene->DeleteObject(house);
            Settle();
        }
    }
    const JudgeRun run = OutsideJudge::Run(kVanishJudge, arguments);
    ASSERT_TRUE(run.Ok()) << run.output << run.errors;
    std::istringstream lines(run.output);
    const double tangent = std::tan(pitch * 3.14159265358979 / 180.0);
    for (size_t i = 0; i < ridges.size(); ++i) {
        double vanish = 0.0;
        ASSERT_TRUE(lines >> vanish) << run.output;
        SCOPED_TRACE(arguments[i]);
        EXPECT_NEAR(ridges[i], tangent * vanish, 0.01);
    }
}

TEST(HouseBuilderTest, ErasingInTurnMatchesErasingOneByOne)
{
    std::mt19937 random(17);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + static_cast<int>(random() % 300);
        std::vector<double> values(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            values[static_cast<size_t>(i)] = i;
        std::vector<double> expected = values;
        std::vector<int> positions;
        const int removals = static_cast<int>(random() % static_cast<unsigned>(n + 3));
        for (int r = 0; r < removals; ++r) {
            // Now and then a position past the end, which names nothing.
            const int live = static_cast<int>(expected.size());
            const int position = static_cast<int>(random() % static_cast<unsigned>(live + 2));
            positions.push_back(position);
            if (position < live)
                expected.erase(expected.begin() + position);
        }
        HouseBuilder::EraseInTurn(values, positions);
        EXPECT_EQ(values, expected) << round;
    }
}

TEST_F(RoofAndWallsTest, WallsAndCornerTrimFaceOutOfTheHouseInBothWindings)
{
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as drawn");
        const HouseOutline plain = Plain(RectangleOutline(1000, 1000, 240, 360));
        Building* house = MakeHouse(reversed ? Reversed(plain) : plain);
        const Vec3 centre(1120, 0, 1180);
        int walls = 0, trimOut = 0, trimIn = 0;
        for (Mesh* mesh : MeshesOf(Node(house, "Walls")))
            for (const MeshVertex& v : VerticesOfMesh(*mesh)) {
                Vec3 away = v.position - centre;
                away.y = 0.0f;
                if (mesh->Material.Texture == house->GetWallTexture()) {
                    EXPECT_GT(v.normal.Dot(away), 0.0f) << v.position.x << " " << v.position.z;
                    ++walls;
                } else {
                    // The trim's outer faces stand 0.5 outside the walls and look out (the ends of its boards look
                    // along the walls).
                    const bool outerX =
                        std::fabs(v.position.x - 999.5f) < 0.01f || std::fabs(v.position.x - 1240.5f) < 0.01f;
                    const bool outerZ =
                        std::fabs(v.position.z - 999.5f) < 0.01f || std::fabs(v.position.z - 1360.5f) < 0.01f;
                    if ((outerX && std::fabs(v.normal.x) > 0.99f) || (outerZ && std::fabs(v.normal.z) > 0.99f))
                        (v.normal.Dot(away) > 0.0f ? trimOut : trimIn) += 1;
                }
            }
        EXPECT_EQ(walls, 16);
        EXPECT_EQ(trimOut, 32) << "two outer faces at each of the four corners";
        EXPECT_EQ(trimIn, 0);
        scene->DeleteObject(house);
        Settle();
    }
}
