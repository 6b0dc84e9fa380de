// ".3ds" files turned into models: the axes, the faces' order and the picture
// rows of the file against the program's, materials merged by what they look
// like, the model standing centred on the origin, the generated names, damaged
// files and picture names that try to leave the import folder. The files are
// written by our chunk writer; assimp's "info" judges that our reading of the
// objects and faces is the usual one.

#include "engine/model/Import3ds.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/MemoryDataStream.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/resources/Texture.h"
#include "testkit/Chunk3dsWriter.h"
#include "tests/engine/ModelFixture.h"

namespace {

namespace fs = std::filesystem;

// One triangle of a mesh as drawn: its three vertices in index order.
struct DrawnTriangle
{
    // Copies, so that a triangle can still be read after the buffer locks are released.
    MeshVertex corners[3];
};

// Each import runs from bytes in memory under a made-up path: the path decides where pictures are
// looked for and how their copies are named. Tests then look at the returned model through its
// nodes, meshes and locked buffers, or call ReadChunk themselves to see the importer's data before
// a model is built from it.
class Import3dsTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so this one has to
        // check before it writes into the folder.
        if (HasFatalFailure())
            return;
        // Imported materials refer to these two pictures: the white one where no picture of their
        // own is found, the grey one as detail texture.
        WriteJpeg("data/default/default_white.jpg", Image32(8, 8, 0xFFFFFFFFu));
        WriteJpeg("data/default/empty_detail.jpg", Image32(8, 8, 0xFF808080u));
    }

    // The import of the bytes as if they came from path.
    Model* Import(const std::vector<uint8_t>& bytes, const std::string& path = "models/garden.3ds",
                  const std::string& target = "data\\import\\")
    {
        MemoryDataStream stream;
        // The data pointer of an empty vector may be null, so the empty stream is made by
        // allocating 0 bytes instead.
        if (!bytes.empty())
            EXPECT_TRUE(stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size())));
        else
            EXPECT_TRUE(stream.Allocate(0));
        // The importer ends with this call, but the model it returns stays in the resource
        // registry, which holds a reference to it.
        Import3ds importer;
        return importer.Import(stream, path, target);
    }

    // The nodes below the model's root.
    static std::vector<ModelNode*> Nodes(Model& model)
    {
        std::vector<ModelNode*> nodes;
        ModelNode* root = model.GetRootNode();
        for (int i = 0; i < root->children.GetCount(); ++i)
            nodes.push_back(root->children[i]);
        return nodes;
    }

    static std::vector<DrawnTriangle> Triangles(const Mesh& mesh)
    {
        // Both locks last until the function returns, and the triangles are copied out before
        // that.
        MeshBufferLock<GfxVertexBuffer> vertices(mesh.VertexBuffer, 0);
        MeshBufferLock<GfxIndexBuffer> indices(mesh.IndexBuffer, 0);
        const auto* v = vertices.As<MeshVertex>();
        const auto* i = indices.As<uint16_t>();
        std::vector<DrawnTriangle> triangles;
        // Writing the test as t + 2 < count leaves out an incomplete last triple and does not wrap
        // below zero for an empty index buffer.
        for (uint32_t t = 0; t + 2 < indices.CountOf<uint16_t>(); t += 3) {
            DrawnTriangle triangle;
            for (int k = 0; k < 3; ++k) {
                EXPECT_LT(i[t + k], vertices.CountOf<MeshVertex>());
                triangle.corners[k] = v[i[t + k]];
            }
            triangles.push_back(triangle);
        }
        return triangles;
    }

    // A tetrahedron-like object of four vertices and the given faces.
    static File3dsObject Object(const std::string& name, std::vector<std::array<uint16_t, 3>> faces,
                                const Vec3& offset = Vec3())
    {
        File3dsObject object;
        object.name = name;
        // Vertex indices 0 to 3 are valid, so 4 is the first one past the end. In file axes the
        // box is 4 wide, 6 deep and 2 high, as z is the height there.
        object.vertices = {offset + Vec3(0, 0, 0), offset + Vec3(4, 0, 0), offset + Vec3(0, 6, 0),
                           offset + Vec3(0, 0, 2)};
        object.faces = std::move(faces);
        return object;
    }

    static void ExpectNear(const Vec3& a, const Vec3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }

    // Every regular file under the scratch folder's parent, relative to it.
    std::set<std::string> FilesAround() const
    {
        std::set<std::string> found;
        // The search starts one level above the scratch folder: a name with "..\\..\\" taken
        // literally from models/ would land there, outside the folder itself.
        const fs::path root = fs::path(folder->Path()).parent_path();
        std::error_code error;
        // The error code versions are used so that an entry that cannot be read gives no
        // exception.
        for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            if (!error && it->is_regular_file(error))
                found.insert(fs::relative(it->path(), root, error).string());
        }
        return found;
    }
};

// ---- The file's axes, faces and picture rows ----

TEST_F(Import3dsTest, AxesFacesAndPictureRowsTurnIntoTheProgramsOwn)
{
    File3ds file;
    File3dsObject object;
    object.name = "Leaf";
    // The coordinates are chosen so that a wrong swap shows: y and z differ at each vertex, and
    // the first one, (1, 2, 3), must become (1, 3, 2).
    object.vertices = {Vec3(1, 2, 3), Vec3(5, 2, 3), Vec3(1, 8, 7)};
    object.uvs = {{0.25f, 0.25f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    object.faces = {{0, 1, 2}};
    file.objects.push_back(object);
    const std::vector<uint8_t> bytes = Write3ds(file);

    // As read: position (x, z, y), the face's corners reversed, v flipped.
    MemoryDataStream stream;
    ASSERT_TRUE(stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    Import3ds reader;
    // ReadChunk alone fills the importer's lists, so the conversion can be checked before the
    // centring and the building of meshes change the numbers.
    ASSERT_TRUE(reader.ReadChunk(stream));
    ASSERT_EQ(reader.objects.size(), 1u);
    const ImportObject& read = *reader.objects[0];
    EXPECT_EQ(read.name, "Leaf");
    ASSERT_EQ(read.vertices.size(), 3u);
    ExpectNear(read.vertices[0].position, Vec3(1, 3, 2));
    EXPECT_FLOAT_EQ(read.vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(read.vertices[0].v, 0.75f);
    ExpectNear(read.vertices[1].position, Vec3(5, 3, 2));
    EXPECT_FLOAT_EQ(read.vertices[1].v, 1.0f);
    ASSERT_EQ(read.faces.size(), 1u);
    EXPECT_EQ(read.faces[0].a, 2u);
    EXPECT_EQ(read.faces[0].b, 1u);
    EXPECT_EQ(read.faces[0].c, 0u);

    // As drawn: the same triangle, moved so that its box stands centred on
    // the origin (x 1..5 -> centre 3, y 3..7 -> bottom 3, z 2..8 -> centre 5).
    Model* model = Import(bytes);
    ASSERT_NE(model, nullptr);
    std::vector<Mesh*> meshes;
    model->CollectMeshes(meshes);
    ASSERT_EQ(meshes.size(), 1u);
    const std::vector<DrawnTriangle> triangles = Triangles(*meshes[0]);
    ASSERT_EQ(triangles.size(), 1u);
    const Vec3 shift(-3, -3, -5);
    // Corner 0 is the file's vertex 2: (1, 8, 7) is read as (1, 7, 8), and the shift puts it at
    // (-2, 4, 3).
    ExpectNear(triangles[0].corners[0].position, Vec3(1, 7, 8) + shift);
    ExpectNear(triangles[0].corners[1].position, Vec3(5, 3, 2) + shift);
    ExpectNear(triangles[0].corners[2].position, Vec3(1, 3, 2) + shift);
    EXPECT_FLOAT_EQ(triangles[0].corners[2].u, 0.25f);
    EXPECT_FLOAT_EQ(triangles[0].corners[2].v, 0.75f);
    // The reversed corners keep the face turned the way the file's face was:
    // the normal is the file's normal with y and z swapped.
    const Vec3 fileNormal = (Vec3(5, 2, 3) - Vec3(1, 2, 3)).Cross(Vec3(1, 8, 7) - Vec3(1, 2, 3));
    // The file's edges (4, 0, 0) and (0, 6, 4) give the normal (0, -16, 24), expected here as (0,
    // 24, -16) before normalising. Swapping two axes mirrors the shape and would turn the normal
    // round; reversing the corners turns it back. Without one of the two steps the face would
    // point the wrong way.
    const Vec3 expected = Vec3(fileNormal.x, fileNormal.z, fileNormal.y).Normalized();
    for (const MeshVertex& corner : triangles[0].corners)
        ExpectNear(corner.normal, expected);
}

TEST_F(Import3dsTest, TheModelStandsOnTheOriginCentredAndIsLitPerVertex)
{
    File3ds file;
    file.objects.push_back(Object("A", {{0, 1, 2}, {0, 2, 3}}, Vec3(10, -20, 5)));
    // The two objects lie far apart, so centring them one by one would give another result than
    // moving the model as a whole. Their z ranges are 5 to 7 and 40 to 42, which makes the common
    // height 42 - 5 = 37.
    file.objects.push_back(Object("B", {{0, 3, 1}}, Vec3(-7, 3, 40)));
    Model* model = Import(Write3ds(file));
    ASSERT_NE(model, nullptr);
    // Discards bounds worked out earlier, so the box below comes from the vertices as they are
    // now.
    model->SetBoundsDirty();
    const Box& bounds = model->GetBounds();
    EXPECT_NEAR(bounds.min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.Center().x, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.Center().z, 0.0f, 1e-4f);
    // File z spans 5..42 and becomes the height.
    EXPECT_NEAR(bounds.max.y, 37.0f, 1e-4f);
    // An identity matrix at the root means that code reading raw vertex positions sees the centred
    // model too.
    EXPECT_TRUE(model->GetRootNode()->matrix == Matrix()) << "the move is baked into the vertices";
    EXPECT_TRUE(model->flags & Model::VertexLit);

    const std::vector<ModelNode*> nodes = Nodes(*model);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->name, "A");
    EXPECT_EQ(nodes[1]->name, "B");
    std::vector<Mesh*> meshes;
    model->CollectMeshes(meshes);
    for (Mesh* mesh : meshes) {
        EXPECT_TRUE(mesh->Colors) << "vertex-lit";
        EXPECT_FALSE(mesh->Parts) << "no lightmap parts";
        ASSERT_NE(mesh->Material.NearDetailTexture, nullptr);
        EXPECT_EQ(mesh->Material.NearDetailTexture->GetName(), "data\\default\\empty_detail.jpg");
        EXPECT_EQ(mesh->Material.FarDetailTexture, mesh->Material.NearDetailTexture);
    }
}

// ---- Materials ----

TEST_F(Import3dsTest, MaterialsThatLookAlikeShareMeshesAndOthersDoNot)
{
    File3ds file;
    file.materials = {{"Bark", 0x804020, true, ""}, {"BarkToo", 0x804020, true, ""}, {"Leaf", 0x20A020, true, ""}};
    File3dsObject tree = Object("Tree", {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
    // The group names differ in case from the materials, so they must be matched without regard to
    // it. Faces 0 and 2 share a look but are not neighbours in the file: they have to be gathered
    // into one mesh, not merely joined where they follow each other.
    tree.groups = {{"Bark", {0}}, {"barktoo", {2}}, {"LEAF", {1, 3}}};
    file.objects.push_back(tree);
    Model* model = Import(Write3ds(file));
    ASSERT_NE(model, nullptr);
    std::vector<Mesh*> meshes;
    model->CollectMeshes(meshes);
    ASSERT_EQ(meshes.size(), 2u) << "Bark and BarkToo look the same: one run";
    auto trianglesOf = [&](uint32_t color) {
        // The file stores colors without alpha; the importer sets it to FF, so 0x804020 is looked
        // for as 0xFF804020.
        int32_t count = 0;
        for (Mesh* mesh : meshes)
            count += mesh->Material.Color == Color4(color) ? mesh->IndexCount / 3 : 0;
        return count;
    };
    EXPECT_EQ(trianglesOf(0xFF804020u), 2);
    EXPECT_EQ(trianglesOf(0xFF20A020u), 2);
    // Sorted by the color word: the leaf's is the smaller.
    EXPECT_EQ(meshes[0]->Material.Color, Color4(0xFF20A020u));
    EXPECT_EQ(meshes[1]->Material.Color, Color4(0xFF804020u));
    for (Mesh* mesh : meshes) {
        EXPECT_EQ(mesh->Material.Texture, nullptr) << "no picture: the color alone";
        EXPECT_EQ(mesh->Material.RenderMode, 0);
        EXPECT_EQ(mesh->Material.SolidColor, 0);
        EXPECT_EQ(mesh->Material.IsWater, 0);
    }
}

TEST_F(Import3dsTest, GroupsChooseMaterialsByNameAndAnUnknownNameTakesTheFirstSorted)
{
    struct Case
    {
        const char* title;
        std::vector<File3dsGroup> groups;
        uint32_t expected;
    };
    // A face refers to a group by index, and that index starts at 0. In the last case face 5 does
    // not exist, so the one face keeps index 0, which is the name "Red" and gives red. Without a
    // group there is no name to look up, and index 0 picks the first material after sorting:
    // 0xFF0000FF comes before 0xFFFF0000, so it is blue although the file lists Red first.
    const Case cases[] = {
        {"named Red", {{"red", {0}}}, 0xFFFF0000u},
        {"named Blue", {{"Blue", {0}}}, 0xFF0000FFu},
        {"unknown name: the first after sorting (blue's word is the smaller)", {{"Nope", {0}}}, 0xFF0000FFu},
        {"no group at all: material 0", {}, 0xFF0000FFu},
        {"listed past the faces: ignored, the face keeps group 0", {{"Red", {5}}}, 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        File3ds file;
        file.materials = {{"Red", 0xFF0000, true, ""}, {"Blue", 0x0000FF, true, ""}};
        File3dsObject object = Object("O", {{0, 1, 2}});
        object.groups = c.groups;
        file.objects.push_back(object);
        Model* model = Import(Write3ds(file));
        ASSERT_NE(model, nullptr);
        std::vector<Mesh*> meshes;
        model->CollectMeshes(meshes);
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(meshes[0]->Material.Color, Color4(c.expected));
    }
}

TEST_F(Import3dsTest, AFileWithoutMaterialsDrawsWhite)
{
    File3ds file;
    file.objects.push_back(Object("O", {{0, 1, 2}}));
    Model* model = Import(Write3ds(file));
    ASSERT_NE(model, nullptr);
    std::vector<Mesh*> meshes;
    model->CollectMeshes(meshes);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->Material.Color, Color4(0xFFFFFFFFu));
    // Here the white picture is set, unlike a material that has a color but no picture, whose
    // texture stays null.
    EXPECT_EQ(meshes[0]->Material.Texture->GetName(), "data\\default\\default_white.jpg");
}

// ---- Pictures ----

TEST_F(Import3dsTest, PicturesAreCopiedIntoTheTargetFolderOnlyUnderTheirLastName)
{
    WriteJpeg("models/evil.jpg", Image32(8, 8, 0xFF102030u));
    WritePng("models/bark.png", Image32(8, 8, 0xFF804020u));
    // Taken after the source pictures are written, so that only what the import adds counts as
    // new.
    const std::set<std::string> before = FilesAround();

    File3ds file;
    // Both kinds of slash must be cut. What remains, evil.jpg and bark.png, is looked for next to
    // the model file, in models/, where the test put them.
    file.materials = {{"Evil", 0x0000FF, true, "..\\..\\evil.jpg"}, {"Bark", 0x00FF00, true, "../bark.png"}};
    File3dsObject object = Object("O", {{0, 1, 2}, {0, 2, 3}});
    object.groups = {{"Evil", {0}}, {"Bark", {1}}};
    file.objects.push_back(object);
    Model* model = Import(Write3ds(file));
    ASSERT_NE(model, nullptr);

    std::set<std::string> added;
    for (const std::string& name : FilesAround()) {
        // Each new file is reduced to its name and the folder directly above it, for example
        // "garden_evil.jpg@import", because the path also contains the scratch folder's own name.
        if (!before.count(name))
            added.insert(fs::path(name).filename().string() + "@" + fs::path(name).parent_path().filename().string());
    }
    EXPECT_EQ(added, (std::set<std::string>{"garden_evil.jpg@import", "garden_bark.png@import"}));
    // The copy is byte for byte the source: the picture is not decoded and written anew.
    EXPECT_EQ(folder->Read("data/import/garden_evil.jpg"), folder->Read("models/evil.jpg"));

    std::vector<Mesh*> meshes;
    model->CollectMeshes(meshes);
    ASSERT_EQ(meshes.size(), 2u);
    std::set<std::string> textures;
    for (Mesh* mesh : meshes)
        textures.insert(mesh->Material.Texture->GetName());
    // The texture names are the target folder as passed in, the model file's name with an
    // underscore, and the picture's last name.
    EXPECT_EQ(textures, (std::set<std::string>{"data\\import\\garden_evil.jpg", "data\\import\\garden_bark.png"}));
}

TEST_F(Import3dsTest, EmptyDotAndMissingPictureNamesImportNothingAndDrawWhite)
{
    WritePng("models/bark.png", Image32(8, 8, 0xFF804020u));
    // After cutting the folders, "models/" leaves an empty name and "..\\..\\.." leaves "..",
    // neither of which names a file. bark.png exists beside the model, yet "bark.ism" must not
    // lead to it.
    for (const char* name : {"", ".", "..", "..\\..\\..", "models/", "missing.png", "bark.ism"}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        const std::set<std::string> before = FilesAround();
        // Write3ds leaves out an empty name: the material is written by hand.
        Chunk3dsWriter w;
        w.Begin(Import3ds::kMainChunk);
        w.Begin(Import3ds::kEditorChunk);
        w.Begin(Import3ds::kMaterialEntry);
        w.Begin(Import3ds::kMaterialName);
        w.String("M");
        w.End();
        w.Begin(Import3ds::kTextureMap);
        w.Begin(Import3ds::kMapFileName);
        w.String(name);
        w.End();
        w.End();
        // Closes the material entry. The editor and main chunks stay open on purpose, because the
        // object still has to go inside them.
        w.End();
        File3ds objectOnly;
        objectOnly.objects.push_back(Object("O", {{0, 1, 2}}));
        const std::vector<uint8_t> objectBytes = Write3ds(objectOnly);
        // The object chunk of the written file: past the main, version and editor headers.
        const size_t objectStart = 6 + 10 + 6;
        // Copying from byte 22 skips 6 bytes of main header, the 10 byte version chunk and 6 bytes
        // of editor header. The object's own lengths stay right, as they do not depend on where it
        // stands.
        w.bytes.insert(w.bytes.end(), objectBytes.begin() + objectStart, objectBytes.end());
        // End patches the lengths over the appended object.
        w.End();
        w.End();
        Model* model = Import(w.bytes);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(FilesAround(), before) << "nothing copied anywhere";
        std::vector<Mesh*> meshes;
        model->CollectMeshes(meshes);
        ASSERT_EQ(meshes.size(), 1u);
        // The material gives neither a color nor a usable picture, so it ends up with the white
        // picture instead of failing the import.
        EXPECT_EQ(meshes[0]->Material.Texture->GetName(), "data\\default\\default_white.jpg");
    }
}

// ---- Names ----

TEST_F(Import3dsTest, EveryImportTakesTheNextGeneratedName)
{
    File3ds file;
    file.objects.push_back(Object("O", {{0, 1, 2}}));
    const std::vector<uint8_t> bytes = Write3ds(file);
    Resources::Get().NextGeneratedNameNumber(); // someone else took number 1
    Model* first = Import(bytes);
    Model* second = Import(bytes);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Number 1 was taken before the first import, so the counter hands out 2 and then 3.
    EXPECT_EQ(first->GetName(), "Import3DS2");
    EXPECT_EQ(second->GetName(), "Import3DS3");
    ResourceRegistry* models = Resources::Get().GetRegistry(Resources::RegistryKind::Models);
    // The registry finds the name regardless of case.
    EXPECT_EQ(models->Find("import3ds2"), first);
    EXPECT_EQ(first->refCount, 1) << "only the registry's reference is left";

    // A name a model already holds is passed over, never made twice.
    Resources::CreateModel("Import3DS4");
    // The counter stands at 3, so this import first comes to 4, finds it held by the model made
    // above and goes on to 5. The counter keeps the number that was used in the end.
    Model* third = Import(bytes);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetName(), "Import3DS5");
    EXPECT_EQ(Resources::Get().GetGeneratedNameCounter(), 5);
}

// ---- Nothing to import ----

TEST_F(Import3dsTest, FilesWithoutDrawableFacesImportNothing)
{
    Chunk3dsWriter emptyMain;
    emptyMain.Begin(Import3ds::kMainChunk);
    emptyMain.End();

    File3ds noFaces;
    noFaces.objects.push_back(Object("Points", {}));
    File3ds degenerate;
    // Both faces name one vertex three times, so they have no area and nothing is left to draw.
    degenerate.objects.push_back(Object("Flat", {{1, 1, 1}, {2, 2, 2}}));
    File3ds noVertices;
    noVertices.objects.push_back(Object("Empty", {{0, 1, 2}}));
    // The face stays in the file while its vertices go, which makes even index 0 lie past the end.
    noVertices.objects[0].vertices.clear();
    File3ds outside;
    // Index 4 is just past the four vertices; the second face also repeats an index, so two
    // reasons to drop a face meet.
    outside.objects.push_back(Object("Outside", {{0, 1, 4}, {9, 9, 2}}));

    const struct
    {
        const char* title;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"an empty main chunk", emptyMain.bytes},
        {"an object without faces", Write3ds(noFaces)},
        {"only faces of one vertex", Write3ds(degenerate)},
        {"faces without vertices", Write3ds(noVertices)},
        {"only faces past the vertices", Write3ds(outside)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Read anew for each case, because a failed import uses up a number as well.
        const int32_t counter = Resources::Get().GetGeneratedNameCounter();
        EXPECT_EQ(Import(c.bytes), nullptr);
        EXPECT_EQ(Resources::Get().GetGeneratedNameCounter(), counter + 1) << "a model was made and stays, empty";
    }
}

TEST_F(Import3dsTest, AFaceNamingAVertexPastTheObjectsIsLeftOut)
{
    File3ds file;
    // Index 4 is the first one past the end and 65535 the largest the file can hold. The good
    // faces before and after them must survive, so a bad face is skipped and does not end the
    // reading of the list.
    file.objects.push_back(Object("O", {{0, 1, 2}, {0, 1, 4}, {65535, 0, 1}, {0, 2, 3}}));
    Model* model = Import(Write3ds(file));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->CountTriangles(), 2);
}

// ---- Damaged files ----

// A good file of two objects and two materials with a picture name.
std::vector<uint8_t> GoodFile()
{
    File3ds file;
    // No test here writes red.png, so this file also shows that a missing picture does not fail an
    // import.
    file.materials = {{"Red", 0xFF0000, true, "red.png"}, {"Blue", 0x0000FF, true, ""}};
    File3dsObject a;
    a.name = "A";
    a.vertices = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
    a.uvs = {{0, 0}, {1, 0}, {0, 1}};
    a.faces = {{0, 1, 2}};
    a.groups = {{"Red", {0}}};
    file.objects.push_back(a);
    // The list holds a copy of the first object, so the same variable can be changed and added
    // again as the second.
    a.name = "B";
    a.groups = {{"Blue", {0}}};
    file.objects.push_back(a);
    return Write3ds(file);
}

TEST_F(Import3dsTest, EveryTruncationOfAGoodFileFails)
{
    const std::vector<uint8_t> good = GoodFile();
    // Without this check the loop would prove nothing: a file that was bad from the start would
    // fail at each size too.
    ASSERT_NE(Import(good), nullptr);
    for (size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(Import(cut), nullptr);
        // The same with the main chunk's length cut to match: the inner
        // chunks are what fails then.
        if (size >= 6) {
            // The main chunk's length is a 32-bit number, low byte first, right behind the 2 byte
            // id. At 6 and 16 bytes the cut falls between whole chunks, leaving an empty main
            // chunk or one with just the version; these give null because there is nothing to
            // draw.
            for (int i = 0; i < 4; ++i)
                cut[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
            EXPECT_EQ(Import(cut), nullptr);
        }
    }
}

TEST_F(Import3dsTest, BrokenChunksFailTheImport)
{
    auto chunk = [](uint16_t id, const std::vector<uint8_t>& data, int64_t lengthChange = 0) {
        Chunk3dsWriter w;
        // The length field counts the 6 header bytes as well. The change alters the stated length
        // only, the data is written whole: -6 on an empty chunk states 0, and 4 states 10 where 6
        // bytes exist.
        w.Header(id, static_cast<uint32_t>(6 + static_cast<int64_t>(data.size()) + lengthChange));
        w.bytes.insert(w.bytes.end(), data.begin(), data.end());
        return w.bytes;
    };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end() + 1); };
    auto u16 = [](uint16_t v) { return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; };
    // A whole object of one triangle, to show what each case breaks.
    // Coordinates 0, 1, 4, 9, ...: three distinct corners of a real triangle.
    auto vertices = [&](uint16_t count, size_t floats) {
        Chunk3dsWriter w;
        w.U16(count);
        // Squares give the corners (0, 1, 4), (9, 16, 25) and (36, 49, 64). Counting up plainly
        // would give (0, 1, 2), (3, 4, 5) and (6, 7, 8), which lie on one line and draw nothing,
        // so the import would fail for the wrong reason. The count and the number of floats are
        // separate so that they can disagree.
        for (size_t i = 0; i < floats; ++i)
            w.F32(static_cast<float>(i * i));
        return chunk(Import3ds::kVertexList, w.bytes);
    };
    // One face: the count, three corners and a fourth word that belongs to each face in the file.
    auto faces = chunk(Import3ds::kFaceList, join({u16(1), u16(0), u16(1), u16(2), u16(0)}));
    auto object = [&](const std::vector<uint8_t>& mesh) {
        return chunk(Import3ds::kNamedObject, join({text("O"), chunk(Import3ds::kTriangleMesh, mesh)}));
    };
    auto file = [&](const std::vector<uint8_t>& editor) {
        return chunk(Import3ds::kMainChunk, chunk(Import3ds::kEditorChunk, editor));
    };
    // Sanity: the good one imports.
    ASSERT_NE(Import(file(object(join({vertices(3, 9), faces})))), nullptr);

    std::vector<uint8_t> deep = file(object(join({vertices(3, 9), faces})));
    // Each layer is a correct chunk with the right length, and the file inside is the one that
    // imported above, so the depth is the sole reason left to refuse it. Reading goes down by
    // nested calls, which a file must not be able to drive without end.
    for (int i = 0; i < 40; ++i)
        deep = chunk(Import3ds::kMainChunk, deep);

    // Most cases keep a complete, drawable object, so null means that the whole file was refused
    // and not that it was empty. A length below 6 does not even cover the chunk's own header, and
    // stepping on by 0 would read the same chunk for ever. The uv count of 3 equals the number of
    // vertices on purpose: a count that differs would be ignored instead of read.
    const struct
    {
        const char* title;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"an empty stream", {}},
        {"a main chunk of length 0", join({chunk(Import3ds::kMainChunk, {}, -6)})},
        {"a child of length 0", file(join({chunk(0x1234, {}, -6), object(join({vertices(3, 9), faces}))}))},
        {"a child of length 5", file(join({chunk(0x1234, {}, -1), object(join({vertices(3, 9), faces}))}))},
        {"an unknown child past its parent", file(join({object(join({vertices(3, 9), faces})), chunk(0x1234, {}, 4)}))},
        {"a vertex list past its object", file(object(join({vertices(3, 9), faces, chunk(0x4150, {}, 100)})))},
        {"the main chunk past the file", chunk(Import3ds::kMainChunk, {}, 1)},
        {"a vertex count past its chunk", file(object(join({vertices(4, 9), faces})))},
        {"a face count past its chunk",
         file(object(join({vertices(3, 9), chunk(Import3ds::kFaceList, join({u16(2), u16(0), u16(1), u16(2)}))})))},
        {"a group count past its chunk",
         file(object(join({vertices(3, 9),
                           chunk(Import3ds::kFaceList,
                                 join({u16(1), u16(0), u16(1), u16(2), u16(0),
                                       chunk(Import3ds::kFaceMaterialGroup, join({text("M"), u16(3), u16(0)}))}))})))},
        {"a uv count that matches but runs past its chunk",
         file(object(join({vertices(3, 9), faces, chunk(Import3ds::kTextureCoordinates, join({u16(3), u16(0)}))})))},
        {"an object name without its end", file(chunk(Import3ds::kNamedObject, {'O', 'b', 'j'}))},
        {"a vertex list outside any object", file(vertices(3, 9))},
        {"a face list outside any object", file(faces)},
        {"a material name outside any material", file(chunk(Import3ds::kMaterialName, text("M")))},
        {"a diffuse color outside any material", file(chunk(Import3ds::kDiffuseColor, {}))},
        {"a map name outside any material", file(chunk(Import3ds::kMapFileName, text("a.png")))},
        {"a short 24-bit color in a diffuse color",
         file(chunk(Import3ds::kMaterialEntry, chunk(Import3ds::kDiffuseColor, chunk(Import3ds::kColor24, {1, 2}))))},
        {"chunks nested past the limit", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Import(c.bytes), nullptr);
    }
}

TEST_F(Import3dsTest, ChunksTheImportDoesNotNeedAreTolerated)
{
    auto u16 = [](Chunk3dsWriter& w, uint16_t v) { w.U16(v); };
    Chunk3dsWriter w;
    w.Begin(Import3ds::kMainChunk);
    w.Begin(Import3ds::kEditorChunk);
    // A 24-bit color outside a diffuse color, and a material without name.
    w.Begin(Import3ds::kMaterialEntry);
    w.Begin(0xA010); // ambient: skipped whole with its color
    w.Begin(Import3ds::kColor24);
    for (uint8_t byte : {1, 2, 3})
        w.U8(byte);
    // The ambient chunk has to be skipped together with its color inside, or that color would be
    // taken for the material's.
    w.End();
    w.End();
    w.End();
    w.Begin(Import3ds::kNamedObject);
    w.String("O");
    w.Begin(Import3ds::kTriangleMesh);
    w.Begin(Import3ds::kTextureCoordinates); // a count that does not match: ignored
    // The coordinates come before the vertex list, so 2 pairs meet an object without vertices.
    // Their 4 floats are there in full, so the chunk is sound and just has to be passed over.
    u16(w, 2);
    for (int i = 0; i < 4; ++i)
        w.F32(0);
    w.End();
    for (int list = 0; list < 2; ++list) { // the second vertex list is ignored
        w.Begin(Import3ds::kVertexList);
        u16(w, 3);
        for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
            w.F32(list == 0 ? f : f * 100);
        w.End();
    }
    for (int list = 0; list < 2; ++list) { // the second face list is ignored with its groups
        w.Begin(Import3ds::kFaceList);
        u16(w, 1);
        for (uint16_t value : {0, 1, 2, 0})
            u16(w, value);
        w.Begin(Import3ds::kFaceMaterialGroup);
        // The empty group name is a real entry in the importer's list of names.
        w.String("");
        u16(w, 1);
        u16(w, 0);
        w.End();
        w.End();
    }
    w.End();
    w.End();
    w.End();
    w.End();
    MemoryDataStream stream;
    ASSERT_TRUE(stream.SetData(w.bytes.data(), static_cast<uint32_t>(w.bytes.size())));
    Import3ds importer;
    ASSERT_TRUE(importer.ReadChunk(stream));
    // The material is kept although it has no name.
    ASSERT_EQ(importer.materials.size(), 1u);
    EXPECT_EQ(importer.materials[0]->color, 0xFFFFFFFFu) << "the ambient color is not the diffuse one";
    ASSERT_EQ(importer.objects.size(), 1u);
    EXPECT_EQ(importer.objects[0]->vertices[1].position.x, 1.0f);
    // A v of 0 taken from the file would have been flipped to 1, so 0 shows that the coordinates
    // were not used.
    EXPECT_EQ(importer.objects[0]->vertices[1].v, 0.0f);
    EXPECT_EQ(importer.objects[0]->faces.size(), 1u);
    // One entry, though the file holds two groups: the one inside the ignored second face list
    // added none.
    EXPECT_EQ(importer.materialNames, std::vector<std::string>{""});
}

TEST_F(Import3dsTest, ReadingAFileFromTheDataFileSystem)
{
    File3ds file;
    file.objects.push_back(Object("O", {{0, 1, 2}}));
    folder->WriteBytes("models/Garden.3ds", Write3ds(file));
    Import3ds importer;
    Model* model = importer.Import(folder->Path("models/Garden.3ds"), "data\\import\\");
    ASSERT_NE(model, nullptr);
    // The prefix keeps the file's spelling, including the capital G.
    EXPECT_EQ(importer.texturePrefix, "Garden_");
    EXPECT_EQ(importer.textureSourceFolder, folder->Path("models") + "/");
    // A file that cannot be opened gives null like a damaged one, without a fatal error.
    Import3ds missing;
    EXPECT_EQ(missing.Import("models/none.3ds", "data\\import\\"), nullptr);
}

// ---- Outside judge ----

// assimp's "info" of a file: per object (the number in each mesh line's
// parentheses), its faces and vertices summed over its meshes.
struct JudgedObject
{
    int meshes = 0;
    int faces = 0;
    int vertices = 0;
};

std::map<int, JudgedObject> AssimpObjects(const std::string& path, std::string& output)
{
    output.clear();
    // Error output is joined to the normal output so that a failure message shows what the tool
    // said. The path stands in single quotes for the shell.
    FILE* pipe = ::popen(("assimp info '" + path + "' 2>&1").c_str(), "r");
    if (!pipe)
        return {};
    char chunk[4096];
    size_t got = 0;
    // The pipe is read to its end before it is closed, so the tool can write out its whole report.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    const int status = ::pclose(pipe);
    // The status holds more than the exit code, so a normal end is checked before the code itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    std::map<int, JudgedObject> objects;
    // A line such as "0 (2): [24 / 0 / 8 |" counts 24 vertices and 8 faces for object 2. Lines of
    // another form are skipped.
    const std::regex line(R"(^\s*\d+ \((\d+)\): \[(\d+) / \d+ / (\d+) \|)");
    std::istringstream lines(output);
    std::string text;
    while (std::getline(lines, text)) {
        std::smatch match;
        if (std::regex_search(text, match, line)) {
            // The first mesh of an object creates its entry with zeros and further ones add to it.
            // The map sorts by object number, which the comparison relies on to pair objects with
            // nodes.
            JudgedObject& object = objects[std::stoi(match[1])];
            ++object.meshes;
            object.vertices += std::stoi(match[2]);
            object.faces += std::stoi(match[3]);
        }
    }
    return objects;
}

TEST_F(Import3dsTest, AssimpReadsTheSameObjectsAndFaces)
{
    // The tool is required: without it the test fails and is not skipped.
    ASSERT_EQ(std::system("assimp version >/dev/null 2>&1"), 0) << "assimp-utils is needed";
    File3ds trees;
    // No group uses Stone, so it must not produce a mesh; each tree has two, for Bark and Leaf.
    trees.materials = {{"Bark", 0x804020, true, ""}, {"Leaf", 0x20A020, true, ""}, {"Stone", 0x808080, true, ""}};
    for (int t = 0; t < 3; ++t) {
        File3dsObject object;
        object.name = "Tree" + std::to_string(t);
        // A strip of quads: shared vertices that welding keeps shared.
        const int columns = 6 + t;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < columns; ++c)
                object.vertices.push_back(Vec3(static_cast<float>(c), static_cast<float>(t), static_cast<float>(r)));
        }
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c + 1 < columns; ++c) {
                // The index of the quad's first corner; adding columns gives the vertex in the
                // next row. With 6 columns the first quad becomes the triangles 0, 1, 6 and 1, 7,
                // 6, which run the same way round and share an edge.
                const auto i = static_cast<uint16_t>(r * columns + c);
                object.faces.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + columns)});
                object.faces.push_back({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + columns + 1),
                                        static_cast<uint16_t>(i + columns)});
            }
        }
        File3dsGroup bark{"Bark", {}}, leaf{"Leaf", {}};
        // Every third face is bark, starting at face t. The first tree has 2 * 5 quads, so 20
        // faces: 7 of bark and 13 of leaf. The two materials alternate along the strip, and
        // vertices at their borders are needed by both meshes.
        for (uint16_t f = 0; f < object.faces.size(); ++f)
            (f % 3 == t % 3 ? bark : leaf).faces.push_back(f);
        object.groups = {bark, leaf};
        trees.objects.push_back(object);
    }
    File3ds single;
    single.objects.push_back(Object("One", {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}));

    int number = 0;
    for (const File3ds* file : {&trees, &single}) {
        SCOPED_TRACE(number);
        const std::string relative = "judge" + std::to_string(number++) + ".3ds";
        const std::vector<uint8_t> bytes = Write3ds(*file);
        folder->WriteBytes(relative, bytes);
        std::string output;
        const std::map<int, JudgedObject> judged = AssimpObjects(folder->Path(relative), output);
        Model* model = Import(bytes);
        ASSERT_NE(model, nullptr);
        const std::vector<ModelNode*> nodes = Nodes(*model);
        // This also catches a tool that could not be started, since the map is empty then.
        ASSERT_EQ(nodes.size(), judged.size()) << output;
        int index = 0;
        for (const auto& [objectIndex, object] : judged) {
            SCOPED_TRACE(nodes[static_cast<size_t>(index)]->name);
            ModelNode& node = *nodes[static_cast<size_t>(index++)];
            EXPECT_EQ(node.CountTriangles(), object.faces) << output;
            EXPECT_EQ(node.meshes.GetCount(), object.meshes) << "every material here looks different";
            int vertices = 0;
            for (int m = 0; m < node.meshes.GetCount(); ++m)
                vertices += node.meshes[m]->VertexCount;
            // The importer may join equal vertices that the tool keeps apart, so a smaller number
            // is fine, while a larger one would mean that shared corners were split.
            EXPECT_LE(vertices, object.vertices) << "welding may only share more";
            EXPECT_GT(vertices, 0);
        }
    }
}

} // namespace

namespace {

// The seeds of the importer's fuzz target: files of our chunk writer, and
// files the importer must refuse.
TEST_F(Import3dsTest, FuzzSeedsAreFilesOfOurWriterAndFilesTheImporterRefuses)
{
    const fs::path corpus = fs::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "import3ds";
    File3ds textured;
    textured.materials = {{"Evil", 0x0000FF, true, "..\\..\\default.jpg"}, {"Plain", 0xFF8000, true, ""}};
    File3dsObject object = Object("Box", {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
    object.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Three ways to a material in one seed: one with a picture, one with a color alone and a name
    // that is not in the material list.
    object.groups = {{"Evil", {0, 1}}, {"Plain", {2}}, {"Unknown", {3}}};
    textured.objects.push_back(object);
    textured.objects.push_back(Object("Second", {{0, 1, 2}}, Vec3(5, 5, 5)));
    std::vector<uint8_t> cut = GoodFile();
    // Two thirds of a good file, which is refused like the other cuts of it.
    cut.resize(cut.size() * 2 / 3);
    std::vector<uint8_t> zeroLength = GoodFile();
    // The version chunk's length (after the main chunk's header) set to 0.
    zeroLength[6 + 2] = 0;
    const std::map<std::string, std::vector<uint8_t>> seeds = {{"good.3ds", GoodFile()},
                                                               {"textured.3ds", Write3ds(textured)},
                                                               {"cut_short.3ds", cut},
                                                               {"zero_length.3ds", zeroLength}};
    // BRELLOW_WRITE_FUZZ_SEEDS=1 writes them anew after a reviewed change of the writer.
    if (std::getenv("BRELLOW_WRITE_FUZZ_SEEDS")) {
        // The variable counts as set whatever its value, even an empty one. Existing folders are
        // no error here.
        fs::create_directories(corpus);
        for (const auto& [name, bytes] : seeds) {
            std::FILE* file = std::fopen((corpus / name).c_str(), "wb");
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
            EXPECT_EQ(std::fclose(file), 0);
        }
    }
    // Runs after a rewrite too, so files that were just written are read back and compared.
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> stored;
        // A seed that cannot be opened leaves the stored bytes empty, and the comparison below
        // reports it under its name.
        if (std::FILE* file = std::fopen((corpus / name).c_str(), "rb")) {
            uint8_t buffer[4096];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                stored.insert(stored.end(), buffer, buffer + got);
            std::fclose(file);
        }
        EXPECT_EQ(stored, bytes) << "missing or stale seed";
        const bool good = name == "good.3ds" || name == "textured.3ds";
        // Besides matching its file, each seed must still play its part: the first two import and
        // the damaged ones are refused.
        EXPECT_EQ(Import(bytes) != nullptr, good);
    }
}

} // namespace
