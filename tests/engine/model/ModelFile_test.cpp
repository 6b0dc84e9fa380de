// The ".ism" reader and writer: record layout, byte-identical round trips,
// an independent Python reader of what we write, and damaged files.

#include "engine/model/ModelFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/SkinWeight.h"
#include "engine/resources/Resources.h"
#include "support/FatalError.h"
#include "support/OutsideJudge.h"
#include "support/SaveFaults.h"
#include "tests/engine/ModelFixture.h"

namespace {

// Nine significant digits are enough to tell any two floats apart, so equal text means equal
// values. The Python reader's output is compared with this text character for character, so
// changing the format here breaks that test even if the numbers agree.
std::string Num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// Joins the values with tabs, with none before the first or after the last, so callers put their
// own separators around the result. With n = 0 it returns an empty string.
std::string Numbers(const float* values, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "\t" : "") + Num(values[i]);
    return out;
}

std::string Numbers(const Matrix& m)
{
    float entries[16];
    m.ToArray(entries);
    return Numbers(entries, 16);
}

// Supplies the shared material of the tests: BuildSample makes a model in memory, Chain makes raw
// file bytes without the writer, and Describe turns a model into text. Many tests write the sample
// to bytes, change a copy at a known offset and check what reading it gives.
class ModelFileTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        // The sample's quad names this texture, so the file has to exist before a test builds or
        // reads the sample. It is written with forward slashes here and named with backslashes in
        // the material.
        WritePng("data/tex/bark.png", Image32(8, 8, 0xFF806040));
    }

    // A model with every kind of record: a textured quad at the root, a
    // swaying branch with a plain-colour triangle (an odd number of indices),
    // a skinned node whose two bones are recorded in the reverse of their tree
    // order, the bone chain, and a marker without meshes. Every mesh lists its
    // vertices in the order its triangles first use them, as a lit model's
    // meshes are kept, so reading changes nothing.
    void BuildSample(Model& model)
    {
        // Nodes are made with plain new and linked into one tree under root. The tree is handed
        // over in a unique_ptr near the end, so a node added here must be linked to a parent
        // before then.
        model.MakeEmpty();
        auto* root = new ModelNode("Sample", &model);
        root->SetTransform(Translation(5, 0, 0));
        // The indices below are 0, 1, 2, 0, 2, 3, so the first uses run 0, 1, 2, 3, the order in
        // which the vertices are listed. Listing them differently would let a read reorder them
        // and break the byte comparison.
        const Material bark(Color4(1, 1, 1, 1), "data\\tex\\bark.png", 0, 0);
        root->AddMesh(MakeMesh({Vertex(Vec3(0, 0, 0), 0, 1), Vertex(Vec3(0, 10, 0), 0, 0),
                                Vertex(Vec3(10, 10, 0), 1, 0), Vertex(Vec3(10, 0, 0), 1, 1)},
                               {0, 1, 2, 0, 2, 3}, bark));

        auto* branch = new ModelNode("Branch_Wind1", &model);
        Matrix turn;
        turn.RotateY(0.5f);
        turn.TranslateXYZ(0, 8, 0);
        branch->SetTransform(turn);
        // The null texture name makes this a plain-colour material: after a round trip the tests
        // expect SolidColor to be 1 and the alpha still 0.8. Its three indices take 6 bytes, so
        // the record after them does not start on a multiple of four.
        branch->AddMesh(Triangle(Vec3(0, 0, 0), Vec3(0, 3, 0), Vec3(3, 0, 0),
                                 Material(Color4(0.2f, 0.4f, 0.6f, 0.8f), static_cast<const char*>(nullptr), 0, 0)));
        root->AddChild(branch);

        auto* boneA = new ModelNode("bone_a", &model);
        auto* boneB = new ModelNode("bone_b", &model);
        boneB->SetTransform(Translation(0, 5, 0));
        boneA->AddChild(boneB);
        root->AddChild(boneA);

        auto* skin = new ModelNode("skin", &model);
        Mesh* mesh = Triangle(Vec3(0, 0, 0), Vec3(0, 8, 0), Vec3(2, 0, 0));
        {
            // The bind pose is a separate copy of the three vertices, taken while the buffer is
            // locked for reading. The inner block ends the lock before the mesh is used further.
            // Writing and Describe both prefer this copy to the vertex buffer.
            auto pose = std::make_shared<std::vector<MeshVertex>>(3);
            MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, D3DLOCK_READONLY);
            std::copy_n(lock.As<MeshVertex>(), 3, pose->begin());
            mesh->BindPose = std::move(pose);
        }
        // Each entry holds three weights and then four bone numbers. Bone numbers count from 1,
        // matching paletteIndex, and 0 refers to no bone. The second vertex gives 0.25 to bone 1
        // and names bone 2 in the fourth slot, which has no stored weight of its own, so a reader
        // that drops that slot is noticed.
        mesh->SkinWeights = std::make_shared<const std::vector<SkinWeight>>(std::vector<SkinWeight>{
            SkinWeight{1, 0, 0, 1, 0, 0, 0},
            SkinWeight{0.25f, 0, 0, 1, 0, 0, 2},
            SkinWeight{0, 0, 0, 0, 0, 0, 2},
        });
        skin->AddMesh(mesh);
        BoneRecord b;
        b.paletteIndex = 1;
        b.name = "bone_b";
        b.offset = Translation(0, -5, 0);
        BoneRecord a;
        a.paletteIndex = 2;
        a.name = "bone_a";
        // The palette order is bone_b, bone_a, while the tree has bone_a as the parent of bone_b.
        // The weights refer to paletteIndex and not to the position in this vector, which is why
        // the vector can be sorted without touching the weights.
        skin->bones = {b, a};
        root->AddChild(skin);

        root->AddChild(new ModelNode("fx_Marker", &model));
        model.SetRootNode(std::unique_ptr<ModelNode>(root));
        // These two calls come last because they work on the finished tree: the names are matched
        // to nodes, then the records are put into tree order. Afterwards bones[0] is bone_a with
        // palette index 2 and bones[1] is bone_b with palette index 1.
        skin->BindBones({"bone_b", "bone_a"});
        skin->SortBones();
    }

    // The Python reader's description of a model as we hold it.
    static void Describe(const ModelNode& node, int depth, std::string& out)
    {
        out += "node\t" + std::to_string(depth) + "\t" + node.name + "\t" + std::to_string(node.bones.size()) + "\t" +
               std::to_string(node.meshes.GetCount()) + "\t" + std::to_string(node.children.GetCount()) + "\t" +
               Numbers(node.matrix) + "\n";
        std::vector<const BoneRecord*> order;
        for (const BoneRecord& bone : node.bones)
            order.push_back(&bone);
        // The bones are held in tree order but written in palette order, so they are sorted back
        // through pointers, leaving the const node alone. For the sample's skin this lists bone_b
        // (1) before bone_a (2).
        std::sort(order.begin(), order.end(),
                  [](const BoneRecord* x, const BoneRecord* y) { return x->paletteIndex < y->paletteIndex; });
        for (const BoneRecord* bone : order)
            out += "bone\t" + (bone->node ? bone->node->name : bone->name) + "\t" + Numbers(bone->offset) + "\n";
        for (int i = 0; i < node.meshes.GetCount(); ++i) {
            const Mesh& mesh = *node.meshes[i];
            std::vector<MeshVertex> vertices(static_cast<size_t>(mesh.VertexCount));
            // A skinned mesh may have a posed copy in its vertex buffer, so its bind pose is
            // described, as that is what the file holds. Other meshes have only the buffer.
            if (mesh.BindPose) {
                vertices = *mesh.BindPose;
            } else {
                MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
                std::copy_n(lock.As<MeshVertex>(), vertices.size(), vertices.begin());
            }
            // Stays -1 for a mesh without indices, which keeps that case apart from a mesh whose
            // highest index is 0.
            int maxIndex = -1;
            {
                MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, D3DLOCK_READONLY);
                for (int k = 0; k < mesh.IndexCount; ++k)
                    maxIndex = std::max<int>(maxIndex, lock.As<uint16_t>()[k]);
            }
            int boneMax = 0;
            if (mesh.SkinWeights) {
                for (const SkinWeight& w : *mesh.SkinWeights)
                    boneMax = std::max<int>({boneMax, w.b0, w.b1, w.b2, w.b3});
            }
            // Summed in double because Python's floats are doubles. Adding up in float could round
            // differently and make the text differ in the last digits.
            double sum[3] = {0, 0, 0};
            for (const MeshVertex& v : vertices) {
                sum[0] += v.position.x;
                sum[1] += v.position.y;
                sum[2] += v.position.z;
            }
            const Material& m = mesh.Material;
            const float color[4] = {m.Color.r, m.Color.g, m.Color.b, m.Color.a};
            // A plain-colour material is described with an empty texture name even if it holds a
            // texture object.
            const std::string texture = m.Texture && !m.SolidColor ? m.Texture->GetName() : "";
            char sums[128];
            std::snprintf(sums, sizeof sums, "%.9g\t%.9g\t%.9g", sum[0], sum[1], sum[2]);
            // The index count is divided by 3 because the file counts triangles. The last eight
            // numbers are read onwards from position.x of the first vertex, which relies on
            // MeshVertex being eight floats in a row, 32 bytes. The check for an empty vector
            // keeps vertices[0] from being touched when there is none.
            out += "mesh\t" + std::to_string(mesh.VertexCount) + "\t" + std::to_string(mesh.IndexCount / 3) + "\t" +
                   (mesh.SkinWeights ? "1" : "0") + "\t\t" + texture + "\t" + Numbers(color, 4) + "\t" +
                   std::to_string(maxIndex) + "\t" + std::to_string(boneMax) + "\t" + sums + "\t" +
                   (vertices.empty() ? std::string() : Numbers(&vertices[0].position.x, 8)) + "\n";
        }
        for (int i = 0; i < node.children.GetCount(); ++i)
            Describe(*node.children[i], depth + 1, out);
    }

    // The root record of a file starts after the header.
    static size_t RootOffset(const std::vector<uint8_t>& bytes)
    {
        return ModelFile::GetU32(bytes.data() + 4) == ModelFile::kVersion102 ? 8 : 12;
    }

    // A chain of nested nodes, each the only child of the one before.
    static std::vector<uint8_t> Chain(int levels)
    {
        // Twelve zero bytes make the header: magic, version and a flags word that stays 0. Each
        // level then adds one 336-byte record, so Chain(3) is 12 + 3 * 336 = 1020 bytes.
        std::vector<uint8_t> bytes(12, 0);
        ModelFile::PutU32(bytes.data(), ModelFile::kFileMagic);
        ModelFile::PutU32(bytes.data() + 4, ModelFile::kVersion103);
        for (int i = 0; i < levels; ++i) {
            uint8_t record[ModelFile::kNodeRecordSize] = {};
            ModelFile::PutU32(record, ModelFile::kNodeMagic);
            ModelFile::PutName(record + 4, "n" + std::to_string(i));
            // The matrix starts at 260, after the 4-byte magic and the 256-byte name. Bytes 0, 20,
            // 40 and 60 within it are entries 0, 5, 10 and 15, the diagonal, so each node gets the
            // identity matrix.
            ModelFile::PutF32(record + 260, 1.0f);
            ModelFile::PutF32(record + 260 + 20, 1.0f);
            ModelFile::PutF32(record + 260 + 40, 1.0f);
            ModelFile::PutF32(record + 260 + 60, 1.0f);
            // The word at 332 is the child count. Every level but the last announces one child:
            // for three levels the counts are 1, 1, 0. The bone and mesh counts at 324 and 328
            // stay 0.
            ModelFile::PutU32(record + 332, i + 1 < levels ? 1 : 0);
            bytes.insert(bytes.end(), record, record + sizeof record);
        }
        return bytes;
    }
};

// ---- Layout ----

TEST_F(ModelFileTest, RecordsFollowEachOtherWithoutPadding)
{
    Model model("layout");
    model.MakeEmpty();
    EXPECT_EQ(Bytes(model).size(), 12u + 336u) << "a bare node is exactly one node record";

    auto* root = new ModelNode("root", &model);
    root->AddMesh(Triangle(Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(1, 0, 0)));
    root->AddChild(new ModelNode("child", &model));
    model.SetRootNode(std::unique_ptr<ModelNode>(root));
    const std::vector<uint8_t> bytes = Bytes(model);
    // Header, root record, mesh header, material, 3 vertices, 3 indices (an
    // odd number of 16-bit values), then the child's record at once.
    const size_t mesh = 12 + 336;
    // 348 + 16 + 532 + 96 + 6 = 998, which is not a multiple of four. A writer that aligned the
    // child record would put it at 1000 and fail the size check below.
    const size_t child = mesh + 16 + 532 + 3 * 32 + 3 * 2;
    // This has to be an ASSERT: the checks below read at fixed offsets and would run past the end
    // of a shorter vector.
    ASSERT_EQ(bytes.size(), child + 336);
    EXPECT_EQ(ModelFile::GetU32(bytes.data()), ModelFile::kFileMagic);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 4), 103u) << "the writer writes version 103";
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 8), 0u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 12), ModelFile::kNodeMagic);
    EXPECT_EQ(ModelFile::GetName(bytes.data() + 16), "root");
    // The three words at 324, 328 and 332 are the bone, mesh and child counts of the root: no
    // bones, one mesh, one child.
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 12 + 324), 0u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 12 + 328), 1u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + 12 + 332), 1u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + mesh), ModelFile::kMeshMagic);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + mesh + 4), 3u);
    // The header counts triangles, so this is 1 although three indices follow.
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + mesh + 8), 1u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + mesh + 12), 0u);
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + mesh + 16), ModelFile::kMaterialMagic);
    EXPECT_EQ(ModelFile::GetName(bytes.data() + mesh + 20), "") << "the writer writes no material name";
    EXPECT_EQ(ModelFile::GetU32(bytes.data() + child), ModelFile::kNodeMagic);
    EXPECT_EQ(ModelFile::GetName(bytes.data() + child + 4), "child");
}

TEST_F(ModelFileTest, Version102HasNoFlagsWordAndReadsLike103)
{
    Model model("sample");
    BuildSample(model);
    const std::vector<uint8_t> bytes103 = Bytes(model);
    std::vector<uint8_t> bytes102 = bytes103;
    ModelFile::PutU32(bytes102.data() + 4, ModelFile::kVersion102);
    // Removing bytes 8 to 11 takes out the flags word and moves everything after it forward by
    // four. The sample was written with flags 0, so nothing is lost and saving the 102 file again
    // can give exactly the 103 bytes.
    bytes102.erase(bytes102.begin() + 8, bytes102.begin() + 12);
    EXPECT_EQ(ModelFile::GetU32(bytes102.data() + 8), ModelFile::kNodeMagic) << "root record at offset 8";

    std::unique_ptr<Model> read = ReadModel(bytes102);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->root->name, "Sample");
    EXPECT_EQ(Bytes(*read), bytes103) << "saved again as version 103";
}

TEST_F(ModelFileTest, FlagsWordBitZeroMakesTheModelVertexLit)
{
    Model model("sample");
    BuildSample(model);
    std::vector<uint8_t> bytes = Bytes(model);
    // The values are bit 0 clear and set, each once with the other 31 bits clear and once with
    // them set. 0xFFFFFFFE must therefore read as lit, which fails if the reader tests the whole
    // word for non-zero.
    for (uint32_t flags : {0u, 1u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        PutU32(bytes, 8, flags);
        std::unique_ptr<Model> read = ReadModel(bytes);
        ASSERT_TRUE(read);
        const bool vertexLit = (flags & 1) != 0;
        EXPECT_EQ((read->flags & Model::VertexLit) != 0, vertexLit) << flags;
        // Only a lit model's meshes are prepared for lightmaps.
        EXPECT_EQ(read->root->meshes[0]->Parts == nullptr, vertexLit) << flags;
        EXPECT_EQ(ModelFile::GetU32(Bytes(*read).data() + 8), vertexLit ? 1u : 0u) << "other bits are written 0";
    }
}

// ---- Round trips ----

TEST_F(ModelFileTest, WrittenFilesReadBackByteIdentical)
{
    Model model("sample");
    BuildSample(model);
    const std::vector<uint8_t> bytes = Bytes(model);
    std::unique_ptr<Model> read = ReadModel(bytes);
    ASSERT_TRUE(read);
    // Equal bytes alone would not reveal a value that is lost on writing, since it would be
    // missing both times. The checks that follow compare the read model with the values given in
    // BuildSample.
    EXPECT_EQ(Bytes(*read), bytes);

    // What was read is what was written.
    ModelNode* skin = read->FindNode("skin");
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->bones.size(), 2u);
    // The file lists bone_b first, so the order here comes from sorting after the read. Each
    // record keeps its palette index, 2 for bone_a and 1 for bone_b, and so the skin weights still
    // point at the right bones.
    EXPECT_EQ(skin->bones[0].node, read->FindNode("bone_a")) << "bones sorted into tree order";
    EXPECT_EQ(skin->bones[0].paletteIndex, 2u);
    EXPECT_EQ(skin->bones[1].node, read->FindNode("bone_b"));
    EXPECT_EQ(skin->bones[1].paletteIndex, 1u);
    EXPECT_TRUE(skin->bones[1].offset == Translation(0, -5, 0));
    const Mesh& skinned = *skin->meshes[0];
    ASSERT_TRUE(skinned.SkinWeights && skinned.BindPose);
    EXPECT_EQ((*skinned.SkinWeights)[1].w0, 0.25f);
    EXPECT_EQ((*skinned.SkinWeights)[1].b3, 2);
    EXPECT_EQ((*skinned.BindPose)[1].position, Vec3(0, 8, 0));
    const Mesh& quad = *read->root->meshes[0];
    ASSERT_NE(quad.Material.Texture, nullptr);
    EXPECT_EQ(quad.Material.Texture->GetName(), "data\\tex\\bark.png");
    EXPECT_EQ(quad.Material.SolidColor, 0);
    // The node is called Branch_Wind1, so this lookup also depends on FindNode ignoring case.
    const Mesh& plain = *read->FindNode("branch_wind1")->meshes[0];
    EXPECT_EQ(plain.Material.SolidColor, 1);
    EXPECT_EQ(plain.Material.Color.a, 0.8f);
    EXPECT_EQ(quad.Bounds, Box(Vec3(0, 0, 0), Vec3(10, 10, 0)));
}

TEST_F(ModelFileTest, SaveWritesTheFileAndAFailedSaveKeepsTheOldOne)
{
    Model model("sample");
    BuildSample(model);
    std::string pattern = (std::filesystem::temp_directory_path() / "brellow-model-save-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string itself, so pattern holds the real directory name
    // only after this call, and path must be built afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path path = std::filesystem::path(pattern) / "sample.ism";
    // The helper gets the save as a callback so that it can run it repeatedly against the same
    // path. The file it leaves behind is then compared with the bytes the writer gives in memory.
    CheckFailedSavesKeepTheOldFile(path, [&] { return model.Save(path.c_str()); });
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument are needed: without them C++ takes this line
    // as the declaration of a function.
    const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, Bytes(model));
    EXPECT_FALSE(model.Save(nullptr));
    std::filesystem::remove_all(pattern);
}

TEST_F(ModelFileTest, SkinnedMeshesWriteTheirBindPoseNotTheLastDrawnPose)
{
    Model model("sample");
    BuildSample(model);
    const std::vector<uint8_t> before = Bytes(model);
    // A drawn skinned mesh holds a posed copy in its vertex buffer.
    Mesh& skinned = *model.FindNode("skin")->meshes[0];
    {
        // The lock is taken with flags 0 instead of D3DLOCK_READONLY because the buffer is
        // changed. The block closes it before Bytes goes through the meshes again.
        MeshBufferLock<GfxVertexBuffer> lock(skinned.VertexBuffer, 0);
        lock.As<MeshVertex>()[1].position = Vec3(99, 99, 99);
    }
    EXPECT_EQ(Bytes(model), before);
}

TEST_F(ModelFileTest, TheIndependentPythonReaderParsesWhatWeWrite)
{
    if (!OutsideJudge::Has())
        GTEST_SKIP() << "/usr/bin/python3 is not available";
    Model model("sample");
    BuildSample(model);
    const std::vector<uint8_t> bytes = Bytes(model);
    folder->WriteBytes("sample.ism", bytes);

    const std::filesystem::path reader = BRELLOW_SOURCE_DIR "/tests/engine/ism_reader.py";
    const JudgeRun run = OutsideJudge::RunFile(reader, {folder->Path("sample.ism")});
    ASSERT_TRUE(run.Ok()) << run.output << run.errors;
    const std::string& out = run.output;
    // The first line gives version, flags and file size. Everything after it is described from the
    // model that was built, not from one read back, so an error shared by our reader and writer
    // cannot hide.
    std::string expected = "file\t103\t0\t" + std::to_string(bytes.size()) + "\n";
    Describe(*model.root, 0, expected);
    EXPECT_EQ(out, expected);

    // It refuses what it should: the check is not a rubber stamp.
    std::vector<uint8_t> damaged = bytes;
    // One surplus byte after the last record must be refused, which shows that the script accounts
    // for the whole file.
    damaged.push_back(0);
    folder->WriteBytes("damaged.ism", damaged);
    EXPECT_FALSE(OutsideJudge::RunFile(reader, {folder->Path("damaged.ism")}).Ok());
}

// ---- Materials ----

TEST_F(ModelFileTest, OnlyAMaterialNameEndingInShaderWaterGivesTheWaterMode)
{
    struct Case
    {
        const char* name;
        bool water;
    };
    // Case does not matter and text may come before the suffix. The last name does end in
    // shader_water and is still not water: its first occurrence is followed by more text. A plain
    // ends-with test would therefore fail this case.
    const Case cases[] = {
        {"shader_water", true},
        {"Pond_SHADER_Water", true},
        {"treeshader_WATER", true},
        {"shader_waterx", false},
        {"shader_", false},
        {"water", false},
        {"", false},
        {"shader_ water", false},
        {"shader_watershader_water", false},
    };
    for (const Case& c : cases) {
        // The record is all zeros apart from the magic and the name, so the render mode can depend
        // on nothing but the name.
        uint8_t record[ModelFile::kMaterialRecordSize] = {};
        ModelFile::PutU32(record, ModelFile::kMaterialMagic);
        ModelFile::PutName(record + 4, c.name);
        MemoryDataStream stream;
        stream.SetData(record, sizeof record);
        Material material;
        ASSERT_TRUE(ModelFile::ReadMaterial(stream, 103, material)) << c.name;
        EXPECT_EQ(material.RenderMode, c.water ? RenderModeWater : RenderModeModel) << c.name;
    }
}

TEST_F(ModelFileTest, NameFieldsEndAtTheFirstZeroOrAtTheFieldEnd)
{
    uint8_t field[ModelFile::kNameSize];
    std::fill(std::begin(field), std::end(field), 'x');
    // With no zero in the field, all 256 bytes are the name. A reader using strlen would run past
    // the array here.
    EXPECT_EQ(ModelFile::GetName(field), std::string(256, 'x'));
    field[3] = 0;
    // This byte lies behind the zero at 3 and must not show up in the name.
    field[9] = 'y';
    EXPECT_EQ(ModelFile::GetName(field), "xxx");
    ModelFile::PutName(field, std::string(300, 'z'));
    // The 256-byte field is left with two zero bytes at the end, at 254 and 255, so a name that
    // was cut is still terminated.
    EXPECT_EQ(ModelFile::GetName(field), std::string(254, 'z')) << "written names are cut to 254";
    EXPECT_EQ(field[255], 0);
}

// ---- Damaged files ----

TEST_F(ModelFileTest, InvalidHeadersAreLoggedAndRefused)
{
    Model model("sample");
    BuildSample(model);
    const std::vector<uint8_t> good = Bytes(model);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Returns a changed copy, so good stays intact for the cases after it.
    auto version = [&](uint32_t v) {
        std::vector<uint8_t> b = good;
        ModelFile::PutU32(b.data() + 4, v);
        return b;
    };
    // 101 and 104 lie just outside the accepted versions 102 and 103.
    cases.push_back({"version 101", version(101)});
    cases.push_back({"version 104", version(104)});
    cases.push_back({"magic", version(103)});
    // Changes the case added last, a valid 103 file until now, so this line must stay directly
    // behind its push_back.
    ModelFile::PutU32(cases.back().bytes.data(), 0x11111112u);
    // Seven bytes end inside the version word. The ten bytes of the next case hold a complete
    // version but only half of the flags word that 103 requires.
    cases.push_back({"seven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7)});
    cases.push_back({"103 without flags", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        // Every case uses the same file name and the log keeps growing, so the count is compared
        // with the one taken just before the read.
        const int before = LogCount("bad.ism is not a valid model");
        EXPECT_FALSE(ReadModel(c.bytes, "bad.ism")) << c.what;
        EXPECT_EQ(LogCount("bad.ism is not a valid model"), before + 1) << c.what;
    }
}

TEST_F(ModelFileTest, EveryTruncationFailsQuietly)
{
    Model model("sample");
    BuildSample(model);
    const std::vector<uint8_t> bytes = Bytes(model);
    const int logged = LogCount("is not a valid model");
    // Starts at 12 because shorter files lack a complete header, and those are logged. At 12 the
    // header is whole and the root record is missing; the last size tried lacks one byte.
    for (size_t size = 12; size < bytes.size(); ++size) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        EXPECT_FALSE(ReadModel(cut)) << size;
    }
    EXPECT_EQ(LogCount("is not a valid model"), logged) << "record failures are not the reader's to log";
}

TEST_F(ModelFileTest, CountsAndIndicesThatDoNotFitTheDataFailTheRead)
{
    // One node with one bone (itself), one skinned triangle and one child.
    Model model("bones");
    model.MakeEmpty();
    auto* root = new ModelNode("root", &model);
    Mesh* mesh = Triangle(Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(1, 0, 0));
    // All three vertices use bone 1, the only one. Valid bone numbers in this file are thus 0 and
    // 1, which makes 2 the smallest bad value.
    mesh->SkinWeights = std::make_shared<const std::vector<SkinWeight>>(3, SkinWeight{1, 0, 0, 1, 0, 0, 0});
    mesh->BindPose = std::make_shared<const std::vector<MeshVertex>>(3);
    root->AddMesh(mesh);
    root->AddChild(new ModelNode("leaf", &model));
    BoneRecord bone;
    bone.paletteIndex = 1;
    bone.name = "root";
    root->bones = {bone};
    model.SetRootNode(std::unique_ptr<ModelNode>(root));
    const std::vector<uint8_t> good = Bytes(model);
    // 12 header + 336 root + 320 bone + 16 + 532 + 96 + 6 mesh + 48 weights + 336 leaf = 1702. If
    // this fails, the layout has changed and the offsets below no longer point at the fields they
    // are named after.
    ASSERT_EQ(good.size(), 1702u);
    // The unchanged file must read, otherwise the failures below would prove nothing about the
    // patched fields.
    ASSERT_TRUE(ReadModel(good));

    // Offsets in this file.
    constexpr size_t kBones = 12 + 324, kMeshes = 12 + 328, kChildren = 12 + 332;
    // The 320 bytes are the bone record, a 256-byte name and a matrix of 64, which sits between
    // the node record and its first mesh.
    constexpr size_t kMesh = 12 + 336 + 320;
    constexpr size_t kIndices = kMesh + 16 + 532 + 96;
    constexpr size_t kSkin = kIndices + 6;
    constexpr size_t kChild = kSkin + 48;
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        int width; // bytes written at `at`
    };
    // Each case changes one field. Six bones need 6 * 320 = 1920 bytes, more than the 1354 left
    // after the root record. 0x40000000 triangles need 6 bytes each, which wraps in 32 bits. Four
    // vertices shift the indices and weights by 32 bytes. At kSkin, 12 bytes of weights precede
    // the bone numbers, so + 12 is the first vertex's first bone and + 16 + 15 the second vertex's
    // fourth.
    const Case cases[] = {
        {"bone count", kBones, 0xFFFFFFFFu, 4},
        {"bone count beyond the data", kBones, 6, 4},
        {"mesh count", kMeshes, 0x7FFFFFFFu, 4},
        {"child count", kChildren, 0xFFFFFFFFu, 4},
        {"child count one too many", kChildren, 2, 4},
        {"vertex count", kMesh + 4, 0xFFFFFFFFu, 4},
        {"vertex count that moves the arrays", kMesh + 4, 4, 4},
        {"triangle count", kMesh + 8, 0x40000000u, 4},
        {"triangles without vertices", kMesh + 4, 0, 4},
        {"index beyond the vertices", kIndices + 2, 3, 2},
        {"index far beyond the vertices", kIndices + 4, 0xFFFF, 2},
        {"bone index beyond the bones", kSkin + 12, 2, 1},
        {"fourth bone index beyond the bones", kSkin + 16 + 15, 200, 1},
        {"node magic", 12, 0x22222223u, 4},
        {"mesh magic", kMesh, 0, 4},
        {"material magic", kMesh + 16, 0x33333334u, 4},
        {"child magic", kChild, 0x11111111u, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        // Writes the value lowest byte first and only as wide as the field, so the neighbours keep
        // their contents: 3 with width 2 becomes 03 00.
        for (int i = 0; i < c.width; ++i)
            bytes[c.at + static_cast<size_t>(i)] = static_cast<uint8_t>(c.value >> (8 * i));
        EXPECT_FALSE(ReadModel(bytes)) << c.what;
    }
}

TEST_F(ModelFileTest, TreesDeeperThanTheLimitFail)
{
    // A chain of exactly kMaxNodeDepth levels is still allowed. Names count from n0, so the
    // deepest node carries the limit minus one.
    std::unique_ptr<Model> deepest = ReadModel(Chain(ModelFile::kMaxNodeDepth));
    ASSERT_TRUE(deepest);
    EXPECT_NE(deepest->FindNode("n" + std::to_string(ModelFile::kMaxNodeDepth - 1)), nullptr);
    EXPECT_FALSE(ReadModel(Chain(ModelFile::kMaxNodeDepth + 1)));
    // The depth has to be checked on the way down. A reader that first recursed through all 20000
    // levels and checked later could run out of stack.
    EXPECT_FALSE(ReadModel(Chain(20000))) << "no stack exhaustion";
}

TEST_F(ModelFileTest, AFailedReadLeavesTheDefaultModelInItsPlace)
{
    Model model("sample");
    BuildSample(model);
    std::vector<uint8_t> bytes = Bytes(model);
    // The cut falls in the last node record, so most of the tree has been read when the failure
    // comes. That makes the later check for leftovers meaningful.
    bytes.resize(bytes.size() - 10);
    folder->WriteBytes("data/broken.ism", bytes);
    folder->WriteBytes("data/old.ism", Chain(1));
    // The same shortened bytes now fail at the version already, which is why only this file leads
    // to the "not a valid model" message.
    PutU32(bytes, 4, 101);
    folder->WriteBytes("data/v101.ism", bytes);

    struct Case
    {
        const char* name;
        bool invalidHeader;
    };
    for (const Case& c :
         {Case{"data\\missing.ism", false}, Case{"data\\broken.ism", false}, Case{"data\\v101.ism", true}}) {
        Model* loaded = Resources::GetModel(c.name);
        // Each name is loaded once in this test, so the count can be compared with 1 directly.
        EXPECT_EQ(LogCount(std::string("Model ") + c.name + " not found, loading .\\data\\default\\default.ism"), 1)
            << c.name;
        EXPECT_EQ(LogCount(std::string(c.name) + " is not a valid model"), c.invalidHeader ? 1 : 0) << c.name;
        EXPECT_EQ(loaded->root->name, "default") << c.name;
        EXPECT_EQ(loaded->root->children.GetCount(), 0) << "nothing of the failed file is left: " << c.name;
        EXPECT_EQ(loaded->root->meshes.GetCount(), 1) << c.name;
        // OwnFile tells whether the contents came from the model's own file. It must be clear here
        // even though the model counts as loaded, and set for old.ism below.
        EXPECT_FALSE(loaded->flags & Model::OwnFile) << c.name;
        EXPECT_TRUE(loaded->IsLoaded());
    }
    Model* own = Resources::GetModel("data\\old.ism");
    EXPECT_TRUE(own->flags & Model::OwnFile);
    EXPECT_EQ(own->root->name, "n0");
}

TEST_F(ModelFileTest, AMissingDefaultModelIsFatal)
{
    // With the fallback gone as well, the load of a missing model has nothing left to show. The
    // error must name the default file and not the one that was asked for.
    std::filesystem::remove(folder->Path("data/default/default.ism"));
    try {
        Resources::GetModel("data\\missing.ism");
        FAIL() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Error opening .\\data\\default\\default.ism");
    }
}

// ---- Bundled files ----

TEST_F(ModelFileTest, TheBundledDefaultsAndTheFuzzSeedsRead)
{
    const std::filesystem::path source(BRELLOW_SOURCE_DIR);
    auto bytesOf = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        // The empty braces become a default-constructed iterator, which marks the end of the
        // stream.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    std::unique_ptr<Model> model = ReadModel(bytesOf(source / "data/default/default.ism"), "default.ism");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->root->name, "default");
    // Twelve triangles and these bounds fit a box 24 units on each side that stands on the ground
    // plane.
    EXPECT_EQ(model->CountTriangles(), 12);
    EXPECT_EQ(model->GetBounds(), Box(Vec3(-12, 0, -12), Vec3(12, 24, 12)));
    ASSERT_NE(model->root->meshes[0]->Material.Texture, nullptr);
    EXPECT_EQ(model->root->meshes[0]->Material.Texture->GetName(), "data\\default\\default.jpg");
    AnimationClip clip("default.isa");
    EXPECT_TRUE(clip.Read(*Stream(bytesOf(source / "data/default/default.isa"))));

    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source / "fuzz/corpus/ism_reader")) {
        EXPECT_TRUE(ReadModel(bytesOf(entry.path()))) << entry.path();
        ++seeds;
    }
    for (const auto& entry : std::filesystem::directory_iterator(source / "fuzz/corpus/isa_reader")) {
        AnimationClip seed("seed.isa");
        EXPECT_TRUE(seed.Read(*Stream(bytesOf(entry.path())))) << entry.path();
        ++seeds;
    }
    // Counts both directories together. Without a minimum, empty seed directories would let the
    // loops pass with nothing read.
    EXPECT_GE(seeds, 7);
}

} // namespace
