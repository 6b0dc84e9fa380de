/*
 * Checks three things a mesh does with its streams: sorting into parts, dropping its lighting, and
 * saving and loading that lighting. SortByParts groups triangles joined by shared vertex indices
 * and renumbers both triangles and vertices, so that each part owns one unbroken run of each. The
 * lighting tests create colour and lightmap coordinate streams and check what remains after a
 * release. The saved block is compared byte by byte, loaded into a second mesh, and then cut short
 * or built with wrong counts to see that loading refuses it.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/io/MemoryDataStream.h"
#include "engine/mesh/Mesh.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "tests/engine/MeshFixture.h"
#include "tests/engine/TextureFixture.h"

namespace {

using testing::ElementsAre;

using Triangle = std::array<float, 9>;

// The triangles of a mesh as corner positions, in a canonical order, so that
// two meshes with the same triangles compare equal however they are indexed.
std::vector<Triangle> TrianglesOf(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices)
{
    std::vector<Triangle> triangles;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Triangle tri{};
        for (int c = 0; c < 3; ++c) {
            // Indices are followed without a check, so this helper must only be given meshes whose
            // indices all name a vertex.
            const Vec3& p = vertices[indices[t + c]].position;
            tri[3 * c] = p.x;
            tri[3 * c + 1] = p.y;
            tri[3 * c + 2] = p.z;
        }
        triangles.push_back(tri);
    }
    // Only the order of the triangles is evened out. The corners keep theirs, so a triangle that
    // was turned over or started at another corner counts as different.
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

class MeshPartsTest : public MeshFixture
{
};

TEST_F(MeshPartsTest, InterleavedQuadsBecomeContiguousParts)
{
    // Three separate quads of four vertices each; their triangles interleaved.
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> quads;
    for (int q = 0; q < 3; ++q)
        AddUpQuad(vertices, quads, 2.0f * q, 0, 0);
    // The first triangles of the three quads come first, then their second ones. Quad 0 owns
    // triangles 0 and 3 here and must own 0 and 1 after sorting.
    const std::vector<uint16_t> indices = {
        quads[0], quads[1], quads[2], quads[6], quads[7],  quads[8],  quads[12], quads[13], quads[14],
        quads[3], quads[4], quads[5], quads[9], quads[10], quads[11], quads[15], quads[16], quads[17],
    };
    auto mesh = RawMesh(vertices, indices);
    const auto before = TrianglesOf(vertices, indices);
    mesh->SortByParts();

    ASSERT_NE(mesh->Parts, nullptr);
    // Each quad has two triangles and four vertices, so part q starts at triangle 2q and vertex
    // 4q.
    EXPECT_THAT(*mesh->Parts, ElementsAre(MeshPart{0, 0, 0, 0}, MeshPart{2, 4, 0, 0}, MeshPart{4, 8, 0, 0}));
    const std::vector<MeshVertex> sortedVertices = VerticesOf(*mesh);
    const std::vector<uint16_t> sortedIndices = IndicesOf(*mesh);
    EXPECT_EQ(TrianglesOf(sortedVertices, sortedIndices), before);
    for (int part = 0; part < 3; ++part) {
        for (int i = 0; i < 6; ++i) {
            const uint16_t index = sortedIndices[part * 6 + i];
            EXPECT_GE(index, part * 4);
            EXPECT_LT(index, part * 4 + 4);
            EXPECT_GE(sortedVertices[index].position.x, 2.0f * part) << "the part's vertices are its quad's";
            EXPECT_LE(sortedVertices[index].position.x, 2.0f * part + 1.0f);
        }
    }
}

TEST_F(MeshPartsTest, SharingAPositionIsNotSharingAVertex)
{
    const std::vector<MeshVertex> vertices = {
        MeshVertex({0, 0, 0}, {0, 1, 0}, 0, 0), MeshVertex({0, 0, 1}, {0, 1, 0}, 0, 0),
        MeshVertex({1, 0, 0}, {0, 1, 0}, 0, 0), MeshVertex({1, 0, 0}, {0, 1, 0}, 0, 0), // vertex 2 again
        MeshVertex({0, 0, 1}, {0, 1, 0}, 0, 0), MeshVertex({1, 0, 1}, {0, 1, 0}, 0, 0),
    };
    // Vertices 3 and 4 repeat the positions of 2 and 1, but the two triangles have no index in
    // common. Parts are joined by index alone, so there are two.
    auto mesh = RawMesh(vertices, {0, 1, 2, 3, 4, 5});
    mesh->SortByParts();
    ASSERT_NE(mesh->Parts, nullptr);
    EXPECT_EQ(mesh->Parts->size(), 2u);
}

// Random meshes: every part is one connected piece over its own vertex range,
// the parts follow their lowest triangle, and the triangles are the same.
TEST_F(MeshPartsTest, RandomMeshesSortIntoConnectedVertexRanges)
{
    // The fixed seed brings the same sequence of numbers on each run, so a failing round can be
    // repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        const int vertexCount = 3 + static_cast<int>(random() % 60);
        // Each vertex gets its own number as x. No two positions are equal, and TrianglesOf can
        // tell when a triangle was given the wrong vertex.
        std::vector<MeshVertex> vertices(vertexCount);
        for (int i = 0; i < vertexCount; ++i)
            vertices[i] = MeshVertex({float(i), float(i % 7), float(i % 3)}, {0, 1, 0}, float(i), 0);
        // Every vertex used at least once, then some random triangles.
        std::vector<uint16_t> indices;
        // A vertex that no triangle uses would belong to no part, and the check that the vertex
        // ranges cover the whole mesh could not hold. The shuffled order uses each one once.
        std::vector<uint16_t> order(vertexCount);
        std::iota(order.begin(), order.end(), uint16_t{0});
        std::shuffle(order.begin(), order.end(), random);
        for (int i = 0; i < vertexCount; ++i)
            indices.push_back(order[i]);
        // Fills up the last triangle; 10 vertices, for instance, give 12 indices.
        while (indices.size() % 3)
            indices.push_back(order[random() % vertexCount]);
        // Up to nine more triangles may bridge the pieces made so far, so the number of parts
        // varies from round to round.
        const int extra = static_cast<int>(random() % 10);
        for (int i = 0; i < 3 * extra; ++i)
            indices.push_back(static_cast<uint16_t>(random() % vertexCount));
        const auto before = TrianglesOf(vertices, indices);
        auto mesh = RawMesh(vertices, indices);
        mesh->SortByParts();

        const std::vector<MeshVertex> outVertices = VerticesOf(*mesh);
        const std::vector<uint16_t> outIndices = IndicesOf(*mesh);
        EXPECT_EQ(TrianglesOf(outVertices, outIndices), before);
        ASSERT_NE(mesh->Parts, nullptr);
        const std::vector<MeshPart>& parts = *mesh->Parts;
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts[0], (MeshPart{0, 0, 0, 0}));
        const int triangleCount = static_cast<int>(outIndices.size() / 3);
        for (size_t p = 0; p < parts.size(); ++p) {
            const int firstT = parts[p].FirstTriangle;
            // A part stores only where it starts. It ends where the next one begins, or at the end
            // of the mesh for the last part.
            const int endT = p + 1 < parts.size() ? parts[p + 1].FirstTriangle : triangleCount;
            const int firstV = parts[p].FirstVertex;
            const int endV = p + 1 < parts.size() ? parts[p + 1].FirstVertex : vertexCount;
            // Neither range of a part may be empty.
            ASSERT_LT(firstT, endT);
            ASSERT_LT(firstV, endV);
            // Every index of the part lies in its vertex range, and its
            // triangles are joined through shared indices (union-find).
            std::vector<int> root(vertexCount);
            std::iota(root.begin(), root.end(), 0);
            // Follows the links up to the representative of a vertex and shortens the path on the
            // way by pointing each visited vertex at its grandparent.
            auto find = [&root](int v) {
                while (root[v] != v)
                    v = root[v] = root[root[v]];
                return v;
            };
            for (int t = firstT; t < endT; ++t) {
                for (int k = 0; k < 3; ++k) {
                    // The range is asserted before the index is used on root, so a wrong index
                    // ends the test instead of reaching outside the array.
                    ASSERT_GE(outIndices[3 * t + k], firstV);
                    ASSERT_LT(outIndices[3 * t + k], endV);
                    // Joins each corner to the first corner of its triangle, which makes all three
                    // share one representative.
                    root[find(outIndices[3 * t + k])] = find(outIndices[3 * t]);
                }
            }
            // This needs a second loop: two triangles of a part may be linked only by a later one,
            // so the representatives are compared after all joins are made.
            for (int t = firstT; t < endT; ++t)
                EXPECT_EQ(find(outIndices[3 * t]), find(outIndices[3 * firstT]))
                    << "part " << p << " of round " << round << " is not connected";
            if (p > 0) {
                // Parts are apart: no index of this part joins an earlier one.
                EXPECT_GE(parts[p].FirstVertex, parts[p - 1].FirstVertex);
            }
        }
    }
}

TEST_F(MeshPartsTest, SortingHappensOnceAndNeverOnSkinnedMeshes)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddUpQuad(vertices, indices, 0, 0, 0);
    AddUpQuad(vertices, indices, 5, 0, 0);
    // Trades the first triangles of the two quads, so that the quad of vertices 4 to 7 owns
    // triangles 0 and 3. Sorting would have to reorder this list, and an unchanged one shows that
    // it was left alone.
    std::swap(indices[0], indices[6]);
    std::swap(indices[1], indices[7]);
    std::swap(indices[2], indices[8]);

    auto skinned = RawMesh(vertices, indices);
    // Weights belong to vertices by number. Renumbering the vertices would give them the wrong
    // weights, so having weights is enough to prevent the sort.
    skinned->SkinWeights = std::make_shared<const std::vector<SkinWeight>>(vertices.size());
    skinned->SortByParts();
    EXPECT_EQ(skinned->Parts, nullptr);
    EXPECT_EQ(IndicesOf(*skinned), indices);

    auto twice = RawMesh(vertices, indices);
    twice->SortByParts();
    const std::vector<uint16_t> once = IndicesOf(*twice);
    // Comparing the address and not just the content shows that the second call does not build a
    // new list.
    const std::vector<MeshPart>* parts = twice->Parts.get();
    twice->SortByParts();
    EXPECT_EQ(twice->Parts.get(), parts);
    EXPECT_EQ(IndicesOf(*twice), once);
}

TEST_F(MeshPartsTest, IndicesThatNameNoVertexAreKeptAndNeverFollowed)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddUpQuad(vertices, indices, 0, 0, 0);
    // The new first triangle has one valid corner, vertex 2, and two far beyond the four vertices
    // there are. Following those as vertex numbers would read outside the buffers.
    indices.insert(indices.begin(), {2, 65535, 40000});
    auto mesh = RawMesh(vertices, indices);
    mesh->SortByParts();
    ASSERT_NE(mesh->Parts, nullptr);
    const std::vector<uint16_t> out = IndicesOf(*mesh);
    EXPECT_EQ(out.size(), 9u);
    EXPECT_EQ(std::count(out.begin(), out.end(), 65535), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 40000), 1);
    // The valid indices may be renumbered but must stay below 4.
    for (uint16_t index : out)
        EXPECT_TRUE(index < 4 || index == 65535 || index == 40000);
}

// ---- Lighting states ----

TEST_F(MeshPartsTest, DiscardingTheLightmapLeavesAWhiteColorStream)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddUpQuad(vertices, indices, 0, 0, 0);
    Mesh mesh(vertices.data(), indices.data(), 0, 4, 6, Material(), false);
    mesh.CreateLightmapUVStream();
    ASSERT_NE(mesh.Parts, nullptr);
    {
        // The copy shares its parts with the source. It lives in a block of its own, so the check
        // after the block covers its destruction as well as its DiscardLightmap.
        Mesh copy(mesh);
        copy.CreateLightmapUVStream();
        copy.DiscardLightmap();
        EXPECT_EQ(copy.Parts, nullptr);
        EXPECT_NE(copy.Colors, nullptr);
    }
    ASSERT_NE(mesh.Parts, nullptr) << "the shared parts stay with the source";
    EXPECT_EQ(mesh.Parts->size(), 1u);

    mesh.DiscardLightmap();
    EXPECT_EQ(mesh.Parts, nullptr);
    EXPECT_EQ(mesh.LightmapUVs, nullptr);
    ASSERT_NE(mesh.Colors, nullptr);
    // One word for each of the four vertices, all opaque white.
    EXPECT_EQ(WordsOf(mesh.Colors), std::vector<uint32_t>(4, 0xFFFFFFFFu));
}

TEST_F(MeshPartsTest, ReleasingLightingGoesBackToTheBaseModeWithoutALightmapTexture)
{
    // Modes 0 to 2 go back to 0, 3 and 4 to 3, and 8 and 9 to 8. Modes 10 and 13 are their own
    // base and stay.
    const std::pair<int32_t, int32_t> modes[] = {{0, 0}, {1, 0}, {2, 0},   {3, 3},  {4, 3},
                                                 {8, 8}, {9, 8}, {10, 10}, {13, 13}};
    for (const auto& [mode, base] : modes) {
        // The sheet is declared before the mesh, so it outlives the mesh that refers to it. Its
        // count must be back at 0 after the release.
        Texture sheet("data\\sheet.bmp");
        Mesh mesh;
        AssignResource(mesh.Material.LightmapTexture, &sheet);
        mesh.Material.RenderMode = mode;
        mesh.CreateColorStream();
        mesh.ReleaseLighting();
        EXPECT_EQ(mesh.Material.RenderMode, base) << "mode " << mode;
        EXPECT_EQ(mesh.Material.LightmapTexture, nullptr);
        EXPECT_EQ(sheet.refCount, 0);
    }
}

// ---- The saved lighting block ----

std::vector<uint8_t> Saved(const Mesh& mesh)
{
    MemoryDataStream stream;
    EXPECT_TRUE(stream.Allocate(1 << 16));
    mesh.SaveLightmap(stream);
    // The buffer is larger than these small meshes need, so only the bytes up to the write
    // position are taken.
    std::vector<uint8_t> bytes(stream.Tell());
    std::memcpy(bytes.data(), stream.GetData(), bytes.size());
    return bytes;
}

void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    // Lowest byte first, whatever the machine: 0x80402010 becomes 10 20 40 80.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

bool Load(Mesh& mesh, const std::vector<uint8_t>& bytes)
{
    // An empty block is a stream that is not open: every read gives nothing.
    MemoryDataStream stream;
    if (!bytes.empty()) {
        EXPECT_TRUE(stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    return mesh.LoadLightmap(stream);
}

TEST_F(MeshPartsTest, AVertexLitMeshSavesItsColorsAndAnEmptyName)
{
    auto mesh = RawMesh({MeshVertex(), MeshVertex()}, {0, 1, 1});
    mesh->CreateColorStream();
    {
        // The block ends the lock before the colours are read again for saving.
        MeshBufferLock<GfxVertexBuffer> lock(mesh->Colors, 0);
        // Vertex 0 keeps the white that CreateColorStream fills in, which accounts for the
        // 0xFFFFFFFF expected below.
        lock.As<uint32_t>()[1] = 0x80402010;
    }
    mesh->Material.RenderMode = 1;
    // The block holds the vertex count, the colour count and the colours, the coordinate count
    // with no coordinates here, the length of the sheet name, the name and the render mode. An
    // empty name has length 1, because its closing zero byte counts.
    std::vector<uint8_t> expected;
    PutWord(expected, 2);
    PutWord(expected, 2);
    PutWord(expected, 0xFFFFFFFF);
    PutWord(expected, 0x80402010);
    PutWord(expected, 0);
    PutWord(expected, 1);
    expected.push_back(0);
    PutWord(expected, 1);
    EXPECT_EQ(Saved(*mesh), expected);
}

TEST_F(MeshPartsTest, SavedLightingComesBackAndRefusesOtherMeshes)
{
    auto source = RawMesh({MeshVertex(), MeshVertex(), MeshVertex()}, {0, 1, 2});
    source->CreateColorStream();
    source->CreateLightmapUVStream();
    {
        MeshBufferLock<GfxVertexBuffer> colors(source->Colors, 0);
        MeshBufferLock<GfxVertexBuffer> uvs(source->LightmapUVs, 0);
        // Every vertex gets different values, so streams that are mixed up or shifted by an entry
        // do not compare equal.
        for (uint32_t i = 0; i < 3; ++i) {
            colors.As<uint32_t>()[i] = 0xFF000000u + i;
            uvs.As<float>()[2 * i] = 0.25f * i;
            uvs.As<float>()[2 * i + 1] = 1.0f - 0.25f * i;
        }
    }
    source->Material.RenderMode = 2;
    const std::vector<uint8_t> bytes = Saved(*source);

    auto target = RawMesh({MeshVertex(), MeshVertex(), MeshVertex()}, {0, 1, 2});
    ASSERT_TRUE(Load(*target, bytes));
    EXPECT_EQ(WordsOf(target->Colors), WordsOf(source->Colors));
    EXPECT_EQ(WordsOf(target->LightmapUVs), WordsOf(source->LightmapUVs));
    EXPECT_EQ(target->Material.RenderMode, 2);
    // Saving the loaded mesh again must give the same bytes, which also covers the name and the
    // order of the fields.
    EXPECT_EQ(Saved(*target), bytes);

    // The block was saved for three vertices and this mesh has two. It is refused before anything
    // is assigned, so the mode of 7 stays and no colour stream appears.
    auto other = RawMesh({MeshVertex(), MeshVertex()}, {0, 1, 1});
    other->Material.RenderMode = 7;
    EXPECT_FALSE(Load(*other, bytes)) << "another vertex count";
    EXPECT_EQ(other->Colors, nullptr);
    EXPECT_EQ(other->Material.RenderMode, 7);
}

TEST_F(MeshPartsTest, LoadingWithoutColorsDropsTheColorStream)
{
    auto mesh = RawMesh({MeshVertex(), MeshVertex()}, {0, 1, 1});
    mesh->CreateColorStream();
    // A block for two vertices with no colours, no coordinates, an empty name and mode 0.
    std::vector<uint8_t> bytes;
    PutWord(bytes, 2);
    PutWord(bytes, 0);
    PutWord(bytes, 0);
    PutWord(bytes, 1);
    bytes.push_back(0);
    PutWord(bytes, 0);
    ASSERT_TRUE(Load(*mesh, bytes));
    // A colour count of zero removes the stream the mesh had; it does not mean that the colours
    // stay as they are.
    EXPECT_EQ(mesh->Colors, nullptr);
    EXPECT_EQ(mesh->LightmapUVs, nullptr);
}

TEST_F(MeshPartsTest, DamagedBlocksFailWithoutReadingPastTheData)
{
    auto source = RawMesh({MeshVertex(), MeshVertex()}, {0, 1, 1});
    source->CreateColorStream();
    source->CreateLightmapUVStream();
    const std::vector<uint8_t> bytes = Saved(*source);
    // Tries each shorter length of the 45 bytes, from an empty stream to one that lacks only the
    // last byte of the render mode. None may pass as a complete block.
    for (size_t length = 0; length < bytes.size(); ++length) {
        auto mesh = RawMesh({MeshVertex(), MeshVertex()}, {0, 1, 1});
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(Load(*mesh, cut)) << "cut after " << length << " bytes";
    }

    // Counts that do not match the mesh are refused before anything is made.
    const uint32_t counts[][2] = {{0xFFFFFFFFu, 0}, {2, 0x40000000u}, {2, 3}};
    for (const auto& c : counts) {
        std::vector<uint8_t> damaged;
        PutWord(damaged, c[0]);
        PutWord(damaged, c[1]);
        auto mesh = RawMesh({MeshVertex(), MeshVertex()}, {0, 1, 1});
        // Building the mesh makes vertex buffers too, so the record is cleared after that and
        // before the load.
        device->ClearCalls();
        EXPECT_FALSE(Load(*mesh, damaged));
        EXPECT_EQ(device->CountOf("CreateVertexBuffer"), 0);
    }

    // A uv count that does not fit leaves the colours that were read.
    std::vector<uint8_t> partial;
    PutWord(partial, 2);
    PutWord(partial, 2);
    PutWord(partial, 0xFF112233);
    PutWord(partial, 0xFF445566);
    // Five coordinate pairs for two vertices: the load fails here, after the colours have already
    // been taken over.
    PutWord(partial, 5);
    auto mesh = RawMesh({MeshVertex(), MeshVertex()}, {0, 1, 1});
    EXPECT_FALSE(Load(*mesh, partial));
    // A failed load can therefore leave a mesh partly changed, and callers cannot count on the old
    // lighting still being there.
    ASSERT_NE(mesh->Colors, nullptr);
    EXPECT_THAT(WordsOf(mesh->Colors), ElementsAre(0xFF112233u, 0xFF445566u));
}

// The lightmap sheet comes back by name from the texture registry.
class MeshLightmapNameTest : public TextureFixture, public MeshTestData
{
};

TEST_F(MeshLightmapNameTest, TheSheetIsFoundByItsName)
{
    WritePng("data/sheet.png", Image32(4, 4, 0xFF808080));
    Texture* sheet = Resources::GetTexture("data\\sheet.png");
    auto source = RawMesh({MeshVertex()}, {0, 0, 0});
    AssignResource(source->Material.LightmapTexture, sheet);
    source->Material.RenderMode = 2;
    const std::vector<uint8_t> bytes = Saved(*source);

    auto target = RawMesh({MeshVertex()}, {0, 0, 0});
    ASSERT_TRUE(Load(*target, bytes));
    // The same pointer, not just an equal image: the loaded name leads to the texture that is
    // already registered.
    EXPECT_EQ(target->Material.LightmapTexture, sheet);

    // An empty name leaves the texture as it is.
    auto unnamed = RawMesh({MeshVertex()}, {0, 0, 0});
    AssignResource(unnamed->Material.LightmapTexture, static_cast<Texture*>(nullptr));
    const std::vector<uint8_t> empty = Saved(*unnamed);
    ASSERT_TRUE(Load(*target, empty));
    // Unlike a colour count of zero, which drops the stream, an empty name does not clear the
    // sheet the target already has.
    EXPECT_EQ(target->Material.LightmapTexture, sheet);
}

} // namespace
