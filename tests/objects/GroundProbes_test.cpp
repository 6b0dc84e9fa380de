// The ground probes of a landscape (rays straight down, by the thousand in a stream's water or a model's placing)
// and the other rays meet the meshes of its rock borders, edgings, hedges, fences, walls, ponds' rocks and placed
// models exactly where a test of every triangle in order meets them: the same hit, point, distance and normal, to
// the bit, through the meshes' grids.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/SceneGroundHeightHost.h"
#include "app/document/SceneQueries.h"
#include "app/document/objects/SceneObjectList.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "objects/plants/models/Accessory.h"
#include "objects/terrain/walls/OutlineObject.h"
#include "objects/water/Pond.h"
#include "objects/water/Stream.h"
#include "support/TestClass.h"
#include "testkit/HostileLandscapes.h"
#include "tests/engine/mesh/EveryTriangle.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"

namespace {

// A mesh of the landscape with the matrix its model's hit test gives it, and the class of its object.
struct PlacedMesh
{
    const Mesh* mesh;
    Matrix world;
    std::string owner;
};

void CollectMeshes(const ModelNode& node, const Matrix& parent, const std::string& owner, std::vector<PlacedMesh>& out)
{
    const Matrix accumulated = node.matrix * parent;
    for (int i = 0; i < node.meshes.GetCount(); ++i)
        out.push_back({node.meshes[i], accumulated, owner});
    for (int i = 0; i < node.children.GetCount(); ++i)
        CollectMeshes(*node.children[i], accumulated, owner, out);
}

class GroundProbesTest : public HeadlessTerrainFixture
{
protected:
    // Every mesh of the objects' models, at most a few of each class.
    std::vector<PlacedMesh> Meshes()
    {
        std::vector<PlacedMesh> out;
        const SceneObjectList& list = scene->GetObjects();
        for (int i = 0; i < list.GetCount(); ++i) {
            Object* object = list.GetUpdateObject(i);
            Model* model = nullptr;
            if (auto* outline = dynamic_cast<OutlineObject*>(object))
                model = outline->GetModel();
            else if (auto* pond = dynamic_cast<Pond*>(object))
                model = pond->GetRockModel();
            else if (auto* placed = dynamic_cast<Accessory*>(object))
                model = placed->GetModel();
            const std::string owner = object->GetClassName();
            const auto already =
                std::count_if(out.begin(), out.end(), [&](const PlacedMesh& m) { return m.owner == owner; });
            if (model && model->GetRootNode() && already < 12)
                CollectMeshes(*model->GetRootNode(), Matrix(), owner, out);
        }
        return out;
    }

    // Rays over the mesh's box in the world: straight down on a lattice and through its vertices (over its edges),
    // a float's step beside them, from within, up, and slanting.
    static std::vector<std::pair<Vec3, Vec3>> RaysOver(const PlacedMesh& placed,
                                                       const std::vector<MeshVertex>& vertices)
    {
        Box box;
        for (const MeshVertex& v : vertices)
            box.Extend(v.position.TransformCoord(placed.world));
        std::vector<std::pair<Vec3, Vec3>> rays;
        const auto down = [&](float x, float z) { rays.push_back({Vec3(x, 1200.0f, z), Vec3(x, -1200.0f, z)}); };
        for (int i = 0; i <= 10; ++i)
            for (int k = 0; k <= 10; ++k)
                down(box.min.x + (box.max.x - box.min.x) * float(i) / 10.0f,
                     box.min.z + (box.max.z - box.min.z) * float(k) / 10.0f);
        const size_t step = std::max<size_t>(1, vertices.size() / 60);
        for (size_t i = 0; i < vertices.size(); i += step) {
            const Vec3 p = vertices[i].position.TransformCoord(placed.world);
            down(p.x, p.z);
            down(std::nextafter(p.x, 1e9f), std::nextafter(p.z, -1e9f));
        }
        std::mt19937 random(static_cast<uint32_t>(vertices.size()));
        std::uniform_real_distribution<float> share(-0.1f, 1.1f);
        const auto at = [&](float y) {
            return Vec3(box.min.x + (box.max.x - box.min.x) * share(random), y,
                        box.min.z + (box.max.z - box.min.z) * share(random));
        };
        for (int i = 0; i < 24; ++i) {
            const Vec3 inside = at(box.min.y + (box.max.y - box.min.y) * share(random));
            rays.push_back({inside, Vec3(inside.x, -1200.0f, inside.z)});
            rays.push_back({Vec3(inside.x, -1200.0f, inside.z), Vec3(inside.x, 1200.0f, inside.z)});
            rays.push_back({at(box.max.y + 40.0f), at(box.min.y - 40.0f)});
        }
        return rays;
    }

    void ExpectEveryRayAsEveryTriangle(const std::string& landscape)
    {
        const std::vector<PlacedMesh> meshes = Meshes();
        ASSERT_FALSE(meshes.empty());
        size_t rays = 0, hits = 0;
        for (const PlacedMesh& placed : meshes) {
            const Mesh& mesh = *placed.mesh;
            if (mesh.VertexCount <= 0)
                continue;
            std::vector<MeshVertex> vertices;
            std::vector<uint16_t> indices;
            {
                MeshBufferLock<GfxVertexBuffer> vertexLock(mesh.VertexBuffer, D3DLOCK_READONLY);
                MeshBufferLock<GfxIndexBuffer> indexLock(mesh.IndexBuffer, D3DLOCK_READONLY);
                const size_t vertexCount = std::min<size_t>(size_t(mesh.VertexCount), vertexLock.CountOf<MeshVertex>());
                const size_t indexCount = std::min<size_t>(size_t(mesh.IndexCount), indexLock.CountOf<uint16_t>());
                vertices.assign(vertexLock.As<MeshVertex>(), vertexLock.As<MeshVertex>() + vertexCount);
                indices.assign(indexLock.As<uint16_t>(), indexLock.As<uint16_t>() + indexCount / 3 * 3);
            }
            for (const auto& [from, to] : RaysOver(placed, vertices))
                for (const uint32_t flags : {RayQuery::kWater, RayQuery::kWater | RayQuery::kFirstHit}) {
                    const EveryTriangleHit expected =
                        EveryTriangle(vertices.data(), vertices.size(), indices.data(), indices.size(), mesh.Bounds,
                                      placed.world, from, to, flags);
                    RayQuery query(from, to, flags, {}, {}, nullptr, RayQuery::kPurposeGround);
                    mesh.RayTest(placed.world, query, nullptr);
                    ++rays;
                    ASSERT_EQ(query.HasHit(), expected.hit)
                        << landscape << ", " << placed.owner << ": " << from.x << ", " << from.y << ", " << from.z
                        << " to " << to.x << ", " << to.y << ", " << to.z;
                    if (!(flags & RayQuery::kFirstHit))
                        ExpectNearerHitsAsEveryTriangle(placed, vertices, indices, from, to, expected.distance,
                                                        landscape);
                    if (!expected.hit)
                        continue;
                    ++hits;
                    EXPECT_EQ(query.hitDistance, expected.distance) << landscape << ", " << placed.owner;
                    EXPECT_TRUE(SameBits(query.hitPoint, expected.point)) << landscape << ", " << placed.owner;
                    EXPECT_TRUE(SameBits(query.hitNormal, expected.normal))
                        << landscape << ", " << placed.owner << ": another triangle was hit";
                }
        }
        EXPECT_GT(hits, rays / 10) << landscape << ": the rays meet the meshes";
    }

    // A query that comes with a hit (another object's, nearer, as far, or farther than the mesh's own) keeps only a
    // nearer one, as the test of every triangle does, however near the mesh's hit lies to the one it came with.
    static void ExpectNearerHitsAsEveryTriangle(const PlacedMesh& placed, const std::vector<MeshVertex>& vertices,
                                                const std::vector<uint16_t>& indices, const Vec3& from, const Vec3& to,
                                                float own, const std::string& landscape)
    {
        const float length = (to - from).Length();
        std::vector<float> before = {length * 0.5f, 1.0f, std::nextafter(length, 0.0f)};
        if (own < RayQuery::kNoHit)
            for (float d : {own, std::nextafter(own, 0.0f), std::nextafter(own, length), own - 1e-3f, own + 1e-3f,
                            own - 0.5f, own + 0.5f, own * 0.5f})
                before.push_back(d);
        for (const float nearest : before) {
            if (!(nearest > 0.0f))
                continue;
            const EveryTriangleHit expected =
                EveryTriangle(vertices.data(), vertices.size(), indices.data(), indices.size(), placed.mesh->Bounds,
                              placed.world, from, to, RayQuery::kWater, nearest);
            RayQuery query(from, to, RayQuery::kWater, {}, {}, nullptr, RayQuery::kPurposeGround);
            query.hitDistance = nearest;
            placed.mesh->RayTest(placed.world, query, nullptr);
            ASSERT_EQ(query.hitDistance, expected.distance)
                << landscape << ", " << placed.owner << ": " << from.x << ", " << from.y << ", " << from.z << " to "
                << to.x << ", " << to.y << ", " << to.z << " with a hit " << nearest << " away";
            if (expected.hit) {
                EXPECT_TRUE(SameBits(query.hitPoint, expected.point)) << landscape << ", " << placed.owner;
                EXPECT_TRUE(SameBits(query.hitNormal, expected.normal)) << landscape << ", " << placed.owner;
            }
        }
    }
};

TEST_F(GroundProbesTest, RaysMeetTheMeshesOfEveryClassWhereATestOfEveryTriangleMeetsThem)
{
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::EveryClass(76));
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "every.qdt"));
    scene->Update();
    ExpectEveryRayAsEveryTriangle("every class");
}

// The scene's probes, through its pick index, meet what asking every object meets: over the retaining walls, whose
// bounds take in the ground their cut reshapes while the index finds them by their walls alone, and over the lot.
TEST_F(GroundProbesTest, TheScenesProbesMeetWhatAskingEveryObjectMeets)
{
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::EveryClass(76));
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "every.qdt"));
    scene->Update();
    std::vector<Box> areas;
    const SceneObjectList& list = scene->GetObjects();
    for (int i = 0; i < list.GetCount(); ++i)
        if (Object* object = list.GetUpdateObject(i); object && object->GetBounds() != object->GetPickBounds())
            areas.push_back(object->GetBounds());
    ASSERT_GE(areas.size(), 3u) << "the retaining walls reach beyond their walls";
    areas.push_back(Box(Vec3(100, 0, 100), Vec3(2588, 0, 2588)));
    const auto probe = [&](float x, float z, bool indexed) {
        RayQuery query(Vec3(x, 1200.0f, z), Vec3(x, -1200.0f, z),
                       RayQuery::kTerrain | RayQuery::kObjects | RayQuery::kWater, {}, {}, nullptr,
                       RayQuery::kPurposeGround);
        if (indexed)
            scene->Pick(query);
        else
            scene->GetObjects().PickEveryObject(query);
        return query;
    };
    // Two picks with nothing changed between them build the index.
    probe(0.0f, 0.0f, true);
    probe(0.0f, 0.0f, true);
    size_t probes = 0, onObjects = 0;
    for (const Box& area : areas)
        for (int i = 0; i <= 40; ++i)
            for (int k = 0; k <= 40; ++k) {
                const float x = area.min.x + (area.max.x - area.min.x) * static_cast<float>(i) / 40.0f;
                const float z = area.min.z + (area.max.z - area.min.z) * static_cast<float>(k) / 40.0f;
                const RayQuery indexed = probe(x, z, true);
                const RayQuery every = probe(x, z, false);
                ++probes;
                ASSERT_EQ(indexed.hitObject, every.hitObject) << x << ", " << z;
                EXPECT_EQ(indexed.hitDistance, every.hitDistance) << x << ", " << z;
                EXPECT_TRUE(SameBits(indexed.hitPoint, every.hitPoint)) << x << ", " << z;
                EXPECT_TRUE(SameBits(indexed.hitNormal, every.hitNormal)) << x << ", " << z;
                EXPECT_EQ(indexed.hitData, every.hitData) << x << ", " << z;
                if (every.hitObject && every.hitObject != scene->GetTerrain())
                    ++onObjects;
            }
    EXPECT_GT(onObjects, 50u) << "the probes meet objects, not the terrain alone (of " << probes << ")";
}

// Every output of two queries, bit for bit.
void ExpectSameQuery(const RayQuery& batched, const RayQuery& alone, const std::string& where)
{
    ASSERT_EQ(batched.hitObject, alone.hitObject) << where;
    EXPECT_EQ(std::memcmp(&batched.hitDistance, &alone.hitDistance, sizeof(float)), 0) << where;
    EXPECT_TRUE(SameBits(batched.hitPoint, alone.hitPoint)) << where;
    EXPECT_TRUE(SameBits(batched.hitNormal, alone.hitNormal)) << where;
    EXPECT_EQ(batched.hitData, alone.hitData) << where;
    EXPECT_EQ(batched.hitPart, alone.hitPart) << where;
    EXPECT_EQ(batched.hitNode, alone.hitNode) << where;
}

// The probes straight down of a water course's grid, asked as one batch, meet what each meets asked alone: over
// every stream and pond of a dense lot (models, walls, rock borders, edgings, other water, two streams that turn back
// on themselves, one so tightly that its ribbon folds over itself), through the corners, edges and diagonals of the
// streams' ribbons and a float's step beside them, and beyond the lot; with the first-hit stop and with a filter
// that refuses the outline objects.
TEST_F(GroundProbesTest, ABatchOfProbesMeetsWhatEachProbeMeetsAlone)
{
    // Outlines lie on the scene's ground, as in the program.
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> install(&ground);
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::EveryClass(1500));
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "every.qdt"));
    scene->Update();
    std::vector<Object*> hairpins;
    for (const float gap : {90.0f, 24.0f}) {
        auto* hairpin = static_cast<Stream*>(app.CreateObject(ClassIds::Stream));
        // One along x, the other along z across both its legs.
        const bool across = gap < 50.0f;
        const auto at = [across](float along, float aside) {
            return across ? Vec3(900.0f + aside, 0.0f, along) : Vec3(along, 0.0f, 700.0f + aside);
        };
        const float from = across ? 600.0f : 500.0f;
        const Vec3List course{at(from, 0), at(from + 400, 0), at(from + 440, gap * 0.5f), at(from + 400, gap),
                              at(from, gap)};
        hairpin->Init(course, std::vector<float>(5, 0.0f), std::vector<float>(5, 60.0f));
        scene->AddObject(hairpin, true);
        hairpins.push_back(hairpin);
    }
    scene->Update();
    scene->Update();

    // Every third stream and pond of the lot, and the two that turn back on themselves.
    std::vector<Object*> waters = hairpins;
    const SceneObjectList& list = scene->GetObjects();
    size_t seen = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        if (Object* object = list.GetUpdateObject(i);
            object && (object->IsKindOf(ClassIds::Stream) || object->IsKindOf(ClassIds::Pond)) &&
            std::find(hairpins.begin(), hairpins.end(), object) == hairpins.end() && seen++ % 3 == 0)
            waters.push_back(object);
    ASSERT_GE(waters.size(), 20u);
    const RayQuery::Filter noOutlines = [](const RayQuery&, Control* object) {
        return dynamic_cast<OutlineObject*>(object) == nullptr;
    };
    // Two picks with nothing changed between them build the index.
    RayQuery warm(Vec3(0, 1200, 0), Vec3(0, -1200, 0), RayQuery::kTerrain | RayQuery::kObjects);
    scene->Pick(warm);
    scene->Pick(warm);
    size_t probes = 0, onOtherWater = 0, onObjects = 0, onTerrain = 0;
    for (Object* water : waters) {
        std::vector<Vec3> points;
        const auto beside = [&points](const Vec3& p) {
            points.push_back(p);
            points.emplace_back(std::nextafter(p.x, 1e9f), p.y, std::nextafter(p.z, -1e9f));
            points.emplace_back(std::nextafter(p.x, -1e9f), p.y, p.z);
        };
        Box box = water->GetBounds();
        box.min -= Vec3(30, 0, 30);
        box.max += Vec3(30, 0, 30);
        for (int i = 0; i <= 23; ++i)
            for (int k = 0; k <= 23; ++k)
                points.emplace_back(box.min.x + (box.max.x - box.min.x) * static_cast<float>(i) / 23.0f, 0.0f,
                                    box.min.z + (box.max.z - box.min.z) * static_cast<float>(k) / 23.0f);
        if (auto* stream = dynamic_cast<Stream*>(water)) {
            // The ribbon's corners, and the middles of its quads' sides and diagonals.
            const Vec3List& ribbon = stream->GetPickPoints();
            for (int i = 0; i < ribbon.Size(); ++i)
                beside(ribbon[i]);
            for (int i = 0; i + 3 < ribbon.Size(); i += 2)
                for (const auto& [a, b] :
                     {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 3}, std::pair{0, 3}, std::pair{1, 2}})
                    beside((ribbon[i + a] + ribbon[i + b]) * 0.5f);
        }
        for (const float far : {-3000.0f, 9000.0f, 1e7f})
            points.emplace_back(far, 0.0f, far);

        for (const int variant : {0, 1, 2}) {
            const uint32_t flags =
                RayQuery::kTerrain | RayQuery::kObjects | RayQuery::kWater | (variant == 1 ? RayQuery::kFirstHit : 0u);
            const RayQuery::Filter filter = variant == 2 ? noOutlines : RayQuery::Filter();
            std::vector<RayQuery> batch;
            for (const Vec3& p : points)
                batch.emplace_back(Vec3(p.x, SceneQueries::kProbeHeight, p.z),
                                   Vec3(p.x, -SceneQueries::kProbeHeight, p.z), flags, filter, RayQuery::Notify(),
                                   water, RayQuery::kPurposeGround);
            std::vector<RayQuery> alone = batch;
            scene->PickBatch(batch);
            for (size_t i = 0; i < alone.size(); ++i) {
                scene->Pick(alone[i]);
                ExpectSameQuery(batch[i], alone[i],
                                std::string(water->GetClassName()) + " " + std::to_string(variant) + ": " +
                                    std::to_string(points[i].x) + ", " + std::to_string(points[i].z));
                if (HasFatalFailure())
                    return;
                ++probes;
                Control* hit = alone[i].hitObject;
                if (hit == scene->GetTerrain())
                    ++onTerrain;
                else if (alone[i].hitData)
                    ++onOtherWater;
                else if (hit)
                    ++onObjects;
            }
        }

        // The heights and objects the stream's build reads.
        std::vector<float> heights;
        std::vector<Object*> found;
        GroundHeightsAt(points, heights, found, water, RayQuery::kWater | RayQuery::kObjects, 0, {});
        ASSERT_EQ(heights.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            Object* object = nullptr;
            const float h = GroundHeightAt(points[i], nullptr, nullptr, &object, water, 3, nullptr,
                                           RayQuery::kWater | RayQuery::kObjects, 0, {});
            EXPECT_EQ(std::memcmp(&h, &heights[i], sizeof h), 0) << points[i].x << ", " << points[i].z;
            EXPECT_EQ(object, found[i]) << points[i].x << ", " << points[i].z;
        }
    }
    EXPECT_GT(onOtherWater, 100u) << "of " << probes;
    EXPECT_GT(onObjects, 100u) << "of " << probes;
    EXPECT_GT(onTerrain, 100u) << "of " << probes;
}

// The block of queries kept from one call to the next: a call made from within another (here from the filter of its
// queries) and the calls after it meet what each meets alone, over runs of every length.
TEST_F(GroundProbesTest, ProbesAskedFromWithinAProbeMeetWhatTheyMeetAlone)
{
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> install(&ground);
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::EveryClass(600));
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "every.qdt"));
    scene->Update();
    const auto lattice = [](int count, float offset) {
        std::vector<Vec3> points;
        for (int i = 0; i < count; ++i)
            points.emplace_back(100.0f + offset + static_cast<float>(i % 29) * 85.0f, 0.0f,
                                100.0f + offset + static_cast<float>(i / 29) * 83.0f);
        return points;
    };
    const std::vector<Vec3> outer = lattice(700, 0.0f);
    const std::vector<Vec3> inner = lattice(300, 41.0f);
    const uint32_t flags = RayQuery::kWater | RayQuery::kObjects;
    std::vector<float> outerAlone, innerAlone;
    std::vector<Object*> outerFound, innerFound;
    GroundHeightsAt(outer, outerAlone, outerFound, nullptr, flags, 0, {});
    GroundHeightsAt(inner, innerAlone, innerFound, nullptr, flags, 0, {});
    size_t onObjects = 0;
    for (Object* object : outerFound)
        onObjects += object && object != scene->GetTerrain() ? 1 : 0;
    EXPECT_GT(onObjects, 10u);

    std::vector<float> innerWithin;
    std::vector<Object*> innerWithinFound;
    int nested = 0;
    const RayQuery::Filter asking = [&](const RayQuery&, Control*) {
        if (nested++ == 0)
            GroundHeightsAt(inner, innerWithin, innerWithinFound, nullptr, flags, 0, {});
        return true;
    };
    std::vector<float> outerWithin;
    std::vector<Object*> outerWithinFound;
    GroundHeightsAt(outer, outerWithin, outerWithinFound, nullptr, flags, 0, asking);
    ASSERT_GT(nested, 0);
    const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    };
    EXPECT_TRUE(same(outerWithin, outerAlone));
    EXPECT_EQ(outerWithinFound, outerFound);
    EXPECT_TRUE(same(innerWithin, innerAlone));
    EXPECT_EQ(innerWithinFound, innerFound);
    // A lattice over the lot of more probes than a call asks at once: the runs after the first meet what each probe
    // meets alone too.
    std::vector<Vec3> dense;
    for (int i = 0; i < 9000; ++i)
        dense.emplace_back(110.0f + static_cast<float>(i % 95) * 25.7f, 0.0f,
                           105.0f + static_cast<float>(i / 95) * 25.3f);
    // After, short runs and long ones alike.
    for (const std::vector<Vec3>& points : {inner, outer, lattice(5, 17.0f), outer, dense, inner}) {
        std::vector<float> again, alone;
        std::vector<Object*> againFound, aloneFound;
        GroundHeightsAt(points, again, againFound, nullptr, flags, 0, {});
        for (const Vec3& p : points) {
            Object* object = nullptr;
            alone.push_back(GroundHeightAt(p, nullptr, nullptr, &object, nullptr, 3, nullptr, flags, 0, {}));
            aloneFound.push_back(object);
        }
        EXPECT_TRUE(same(again, alone));
        EXPECT_EQ(againFound, aloneFound);
    }
}

TEST_F(GroundProbesTest, RaysMeetTheMeshesOfTheSampleGardenWhereATestOfEveryTriangleMeetsThem)
{
    const std::filesystem::path sample =
        std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "sample" / "Sample Garden.qdt";
    std::ifstream in(sample, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "sample.qdt"));
    scene->Update();
    ExpectEveryRayAsEveryTriangle("sample garden");
}

// The objects that say only the user's picks meet them record nothing for any other query through their boxes: the
// pick index leaves them out of those.
TEST_F(GroundProbesTest, ObjectsPickedOnlyBySelectionRecordNothingForOtherQueries)
{
    const std::filesystem::path sample =
        std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "sample" / "Sample Garden.qdt";
    std::ifstream in(sample, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "sample.qdt"));
    scene->Update();
    std::vector<std::string> classes;
    const SceneObjectList& list = scene->GetObjects();
    for (int i = 0; i < list.GetCount(); ++i) {
        Object* object = list.GetUpdateObject(i);
        if (!object || !object->IsPickedOnlyBySelection())
            continue;
        classes.push_back(object->GetClassName());
        Box box = object->GetBounds();
        if (box.IsEmpty())
            box = Box(Vec3(100, -50, 100), Vec3(2588, 50, 2588));
        const Vec3 centre = box.Center();
        const Vec3 grow(10.0f, 10.0f, 10.0f);
        const std::pair<Vec3, Vec3> rays[] = {
            {Vec3(centre.x, 1200.0f, centre.z), Vec3(centre.x, -1200.0f, centre.z)},
            {box.max + grow, box.min - grow},
            {Vec3(box.min.x, centre.y, centre.z) - grow, Vec3(box.max.x, centre.y, centre.z) + grow}};
        for (const auto& [from, to] : rays)
            for (const int purpose : {RayQuery::kPurposeGeneral, RayQuery::kPurposeGround, RayQuery::kPurposeFish,
                                      RayQuery::kPurposeLightVisibility, RayQuery::kPurposeFishFood}) {
                RayQuery query(from, to, RayQuery::kTerrain | RayQuery::kObjects | RayQuery::kWater, {}, {}, nullptr,
                               purpose);
                object->HitTest(query);
                EXPECT_FALSE(query.HasHit()) << object->GetClassName() << ", purpose " << purpose;
            }
    }
    EXPECT_NE(std::find(classes.begin(), classes.end(), "Skybox"), classes.end());
    EXPECT_GE(classes.size(), 3u);
}

// The probe threads the tests ask for, let go at the end of the test.
struct ProbeThreads
{
    ProbeThreads(int32_t threads, size_t fewest)
    {
        SceneObjectList::SetProbeThreads(threads);
        SceneObjectList::SetFewestSharedProbes(fewest);
    }
    ~ProbeThreads()
    {
        SceneObjectList::SetProbeThreads(0);
        SceneObjectList::SetFewestSharedProbes(0);
    }
};

// A water course whose hit test tells the scene its box changed whenever it is met (as an object that rebuilds
// itself when asked would): a batch that may meet it is asked one probe after another.
class RestlessStream : public Stream
{
public:
    explicit RestlessStream(const ObjectHandle& handle) : Stream(handle) {}
    TEST_CLASS(RestlessStream, Stream, ClassIds::Stream);

    void HitTest(RayQuery& query) override
    {
        Stream::HitTest(query);
        if (query.hitObject == this) {
            ++met;
            NoteBoundsChanged();
        }
    }

    int met = 0;
};

// The probes of a lot's water courses and ponds, a lattice over each and its ribbon's corners, in batches shared out
// to 2, 3, 4 and 8 threads (from batches of two probes up), or kept on the calling thread (1), meet what each meets
// alone, to the bit: models, walls, rock borders, edgings, other water and the terrain; with the first-hit stop; and
// the objects' meshes build their grids as they would one probe after another.
TEST_F(GroundProbesTest, ProbesSharedOutToThreadsMeetWhatEachMeetsAlone)
{
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> install(&ground);
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::EveryClass(1200));
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "every.qdt"));
    scene->Update();
    std::vector<Object*> waters;
    const SceneObjectList& list = scene->GetObjects();
    size_t seen = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        if (Object* object = list.GetUpdateObject(i);
            object && (object->IsKindOf(ClassIds::Stream) || object->IsKindOf(ClassIds::Pond)) && seen++ % 5 == 0)
            waters.push_back(object);
    ASSERT_GE(waters.size(), 12u);
    // And over a few objects of each class a probe may meet, asked with nothing left out.
    const size_t courses = waters.size();
    std::map<std::string, int> taken;
    for (int i = 0; i < list.GetCount(); ++i)
        if (Object* object = list.GetUpdateObject(i); object && !object->IsKindOf(ClassIds::Stream) &&
                                                      !object->IsKindOf(ClassIds::Pond) &&
                                                      taken[object->GetClassName()]++ < 3)
            waters.push_back(object);
    RayQuery warm(Vec3(0, 1200, 0), Vec3(0, -1200, 0), RayQuery::kTerrain | RayQuery::kObjects);
    scene->Pick(warm);
    scene->Pick(warm);
    std::map<std::string, size_t> metByClass;
    size_t probes = 0;
    for (const int32_t threads : {2, 3, 1, 4, 8}) {
        ProbeThreads sharing(threads, 2);
        for (size_t w = 0; w < waters.size(); ++w) {
            Object* water = waters[w];
            std::vector<Vec3> points;
            Box box = water->GetBounds();
            box.min -= Vec3(20, 0, 20);
            box.max += Vec3(20, 0, 20);
            for (int i = 0; i <= 19; ++i)
                for (int k = 0; k <= 19; ++k)
                    points.emplace_back(box.min.x + (box.max.x - box.min.x) * static_cast<float>(i) / 19.0f, 0.0f,
                                        box.min.z + (box.max.z - box.min.z) * static_cast<float>(k) / 19.0f);
            if (auto* stream = dynamic_cast<Stream*>(water)) {
                const Vec3List& ribbon = stream->GetPickPoints();
                for (int i = 0; i < ribbon.Size(); ++i) {
                    points.push_back(ribbon[i]);
                    points.emplace_back(std::nextafter(ribbon[i].x, 1e9f), 0.0f, std::nextafter(ribbon[i].z, -1e9f));
                }
            }
            // Batches of every size from two probes up, so that some run on the calling thread alone.
            const size_t size = w < courses ? std::max<size_t>(2, points.size() >> (w % 8)) : points.size();
            points.resize(std::min(points.size(), size));
            const bool firstHit = (w + static_cast<size_t>(threads)) % 3 == 0;
            const uint32_t flags =
                RayQuery::kTerrain | RayQuery::kObjects | RayQuery::kWater | (firstHit ? RayQuery::kFirstHit : 0u);
            std::vector<RayQuery> batch;
            for (const Vec3& p : points)
                batch.emplace_back(Vec3(p.x, SceneQueries::kProbeHeight, p.z),
                                   Vec3(p.x, -SceneQueries::kProbeHeight, p.z), flags, RayQuery::Filter(),
                                   RayQuery::Notify(), w < courses ? water : nullptr, RayQuery::kPurposeGround);
            std::vector<RayQuery> alone = batch;
            const uint64_t shared = SceneObjectList::GetSharedProbeBatches();
            scene->PickBatch(batch);
            ASSERT_EQ(SceneObjectList::GetSharedProbeBatches(), shared + (threads > 1 ? 1 : 0))
                << water->GetClassName() << " " << w;
            for (size_t i = 0; i < alone.size(); ++i) {
                scene->Pick(alone[i]);
                ExpectSameQuery(batch[i], alone[i],
                                std::string(water->GetClassName()) + " on " + std::to_string(threads) +
                                    " threads: " + std::to_string(points[i].x) + ", " + std::to_string(points[i].z));
                if (HasFatalFailure())
                    return;
                ++probes;
                if (const auto* object = dynamic_cast<const Object*>(alone[i].hitObject))
                    ++metByClass[object->GetClassName()];
            }
        }
    }
    EXPECT_GT(probes, 10000u);
    for (const char* name : {"Terrain", "Stream", "Pond", "Accessory", "Rock", "Edging", "RetWall", "RockBorder"})
        EXPECT_GT(metByClass[name], 0u) << name;
}

// A batch that may meet an object whose hit test tells of a change is asked one probe after another, on the calling
// thread, and meets what each probe meets alone; the same batch over a water course that only reads is shared out.
TEST_F(GroundProbesTest, ABatchThatMayMeetAnObjectWhoseTestChangesTheSceneStaysOnOneThread)
{
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> install(&ground);
    const std::string text = HostileLandscapes::Landscape(HostileLandscapes::EveryClass(300));
    ASSERT_TRUE(scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "every.qdt"));
    scene->Update();
    auto* restless = CreateObjectOf<RestlessStream>(RestlessStream::Register());
    ASSERT_NE(restless, nullptr);
    auto* calm = static_cast<Stream*>(app.CreateObject(ClassIds::Stream));
    const auto course = [](float z) {
        return Vec3List{Vec3(600, 0, z), Vec3(900, 0, z + 40), Vec3(1200, 0, z), Vec3(1500, 0, z + 60)};
    };
    restless->Init(course(800.0f), std::vector<float>(4, 0.0f), std::vector<float>(4, 60.0f));
    calm->Init(course(1400.0f), std::vector<float>(4, 0.0f), std::vector<float>(4, 60.0f));
    scene->AddObject(restless, true);
    scene->AddObject(calm, true);
    scene->Update();
    scene->Update();
    RayQuery warm(Vec3(0, 1200, 0), Vec3(0, -1200, 0), RayQuery::kTerrain | RayQuery::kObjects);
    scene->Pick(warm);
    scene->Pick(warm);
    ProbeThreads sharing(4, 2);
    for (Stream* stream : {static_cast<Stream*>(restless), calm}) {
        std::vector<RayQuery> batch;
        const Box box = stream->GetBounds();
        for (int i = 0; i <= 30; ++i)
            for (int k = 0; k <= 8; ++k) {
                const float x = box.min.x + (box.max.x - box.min.x) * static_cast<float>(i) / 30.0f;
                const float z = box.min.z + (box.max.z - box.min.z) * static_cast<float>(k) / 8.0f;
                batch.emplace_back(Vec3(x, SceneQueries::kProbeHeight, z), Vec3(x, -SceneQueries::kProbeHeight, z),
                                   RayQuery::kTerrain | RayQuery::kObjects | RayQuery::kWater, RayQuery::Filter(),
                                   RayQuery::Notify(), nullptr, RayQuery::kPurposeGround);
            }
        std::vector<RayQuery> alone = batch;
        const uint64_t shared = SceneObjectList::GetSharedProbeBatches();
        restless->met = 0;
        scene->PickBatch(batch);
        const int metInBatch = restless->met;
        EXPECT_EQ(SceneObjectList::GetSharedProbeBatches(), shared + (stream == calm ? 1 : 0));
        size_t onStream = 0;
        for (size_t i = 0; i < alone.size(); ++i) {
            scene->Pick(alone[i]);
            ExpectSameQuery(batch[i], alone[i],
                            std::string(stream == calm ? "calm " : "restless ") + std::to_string(i));
            onStream += alone[i].hitObject == stream ? 1 : 0;
        }
        EXPECT_GT(onStream, 20u);
        if (stream == restless)
            EXPECT_GT(metInBatch, 20);
    }
}

} // namespace
