// brellow-defaultmodel: writes the default model and the default animation
// that stand in for missing ".ism" and ".isa" files, with the engine's own
// writers, into a folder (the repository's "data/default"):
//   default.ism  a 24-inch cube under the default texture, in a root node
//                named "default": easy to spot where a model is missing
//   default.isa  a clip of one second without tracks: it fits every model
//                and moves nothing
// With a second folder it also writes seed files for the fuzz targets of the
// two readers there (ism_reader/ and isa_reader/): a version 102 file, a
// skinned model with bones, a tree with marker, wind and water names, and
// clips with tracks.
//
//   brellow-defaultmodel DATA_DEFAULT_FOLDER [FUZZ_CORPUS_FOLDER]
//
// Every file is read back through the engine's readers and written again;
// the tool fails unless the bytes come back the same.

#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/text/PathUtils.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/SkinWeight.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/Model.h"
#include "engine/model/ModelFile.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/device/HeadlessDevice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<MemoryDataStream> Over(const std::vector<uint8_t>& bytes)
{
    auto stream = std::make_unique<MemoryDataStream>();
    stream->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return stream;
}

// The six faces of an axis-aligned box, four vertices and two triangles each,
// every vertex in the order the triangles first use it.
Mesh* BoxMesh(const Vec3& lo, const Vec3& hi, const Material& material, bool vertexLit)
{
    struct Face
    {
        Vec3 normal;
        Vec3 corners[4];
    };
    const Face faces[6] = {
        {{0, 0, -1}, {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}}},
        {{0, 0, 1}, {{hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}}},
        {{-1, 0, 0}, {{lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}}},
        {{1, 0, 0}, {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}},
        {{0, 1, 0}, {{lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}}},
        {{0, -1, 0}, {{lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}}},
    };
    static constexpr float kU[4] = {0, 0, 1, 1};
    static constexpr float kV[4] = {1, 0, 0, 1};
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    for (const Face& face : faces) {
        const auto base = static_cast<uint16_t>(vertices.size());
        for (int i = 0; i < 4; ++i)
            vertices.emplace_back(face.corners[i], face.normal, kU[i], kV[i]);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + i));
    }
    return new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                    static_cast<int32_t>(indices.size()), material, vertexLit);
}

Material Plain(float r, float g, float b)
{
    return Material(Color4(r, g, b, 1.0f), static_cast<const char*>(nullptr), 0, 0);
}

Matrix Translation(float x, float y, float z)
{
    Matrix m;
    m.SetTranslationXYZ(x, y, z);
    return m;
}

// The default model: a cube standing on the ground.
void BuildDefaultModel(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("default", &model);
    const Material textured(Color4(1.0f, 1.0f, 1.0f, 1.0f), "data\\default\\default.jpg", 0, 0);
    root->AddMesh(BoxMesh(Vec3(-12, 0, -12), Vec3(12, 24, 12), textured, false));
    model.SetRootNode(std::move(root));
}

// A tree of parts whose names carry meaning: a marker, a swaying branch, a
// vertex-lit part.
void BuildNamedTree(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("plant", &model);
    root->AddMesh(BoxMesh(Vec3(-2, 0, -2), Vec3(2, 40, 2), Plain(0.4f, 0.3f, 0.2f), false));
    auto* branch = new ModelNode("Branch1_Wind1", &model);
    branch->SetTransform(Translation(0, 30, 0));
    branch->AddMesh(BoxMesh(Vec3(0, -1, -1), Vec3(20, 1, 1), Plain(0.4f, 0.3f, 0.2f), false));
    auto* leaves = new ModelNode("Foliage", &model);
    leaves->AddMesh(BoxMesh(Vec3(15, -5, -5), Vec3(25, 5, 5), Plain(0.2f, 0.6f, 0.2f), true));
    branch->AddChild(leaves);
    root->AddChild(branch);
    auto* marker = new ModelNode("fx_bell", &model);
    marker->SetTransform(Translation(0, 42, 0));
    root->AddChild(marker);
    model.SetRootNode(std::move(root));
}

// A two-bone arm: a root, the upper and lower bone nodes and a skinned node
// whose mesh follows them.
void BuildSkinnedArm(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("arm", &model);
    auto* upper = new ModelNode("bone_upper", &model);
    auto* lower = new ModelNode("bone_lower", &model);
    lower->SetTransform(Translation(10, 0, 0));
    upper->AddChild(lower);
    root->AddChild(upper);
    auto* skin = new ModelNode("skin", &model);
    Mesh* mesh = BoxMesh(Vec3(0, -1, -1), Vec3(20, 1, 1), Plain(0.8f, 0.7f, 0.6f), true);
    auto weights = std::make_shared<std::vector<SkinWeight>>(static_cast<size_t>(mesh->VertexCount));
    auto pose = std::make_shared<std::vector<MeshVertex>>(static_cast<size_t>(mesh->VertexCount));
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, D3DLOCK_READONLY);
        std::memcpy(pose->data(), lock.Data(), lock.Size());
    }
    for (size_t i = 0; i < weights->size(); ++i) {
        SkinWeight& w = (*weights)[i];
        const float x = (*pose)[i].position.x;
        w.w0 = x < 10 ? 1.0f : 0.0f;
        w.b0 = 1;
        w.b3 = 2;
    }
    mesh->SkinWeights = std::move(weights);
    mesh->BindPose = std::move(pose);
    skin->AddMesh(mesh);
    BoneRecord first;
    first.paletteIndex = 1;
    first.name = "bone_upper";
    BoneRecord second;
    second.paletteIndex = 2;
    second.name = "bone_lower";
    second.offset = Translation(-10, 0, 0);
    skin->bones = {first, second};
    root->AddChild(skin);
    model.SetRootNode(std::move(root));
    skin->BindBones({"bone_upper", "bone_lower"});
    skin->SortBones();
}

std::vector<uint8_t> Written(const Model& model)
{
    ByteSink sink;
    model.Write(sink);
    return sink.bytes;
}

std::vector<uint8_t> Written(const AnimationClip& clip)
{
    ByteSink sink;
    clip.Write(sink);
    return sink.bytes;
}

// The same bytes in the older version: no flags word.
std::vector<uint8_t> AsVersion102(std::vector<uint8_t> bytes)
{
    ModelFile::PutU32(bytes.data() + 4, ModelFile::kVersion102);
    bytes.erase(bytes.begin() + 8, bytes.begin() + 12);
    return bytes;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "brellow-defaultmodel: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Reads the bytes back and writes them again: the same bytes must come out.
bool ModelReadsBack(const std::string& label, const std::vector<uint8_t>& bytes)
{
    Model model(label);
    if (!model.Read(*Over(bytes))) {
        std::fprintf(stderr, "brellow-defaultmodel: %s does not read back\n", label.c_str());
        return false;
    }
    std::vector<uint8_t> again = Written(model);
    // A version 102 file is written back as 103.
    if (bytes.size() > 4 && ModelFile::GetU32(bytes.data() + 4) == ModelFile::kVersion102)
        again = AsVersion102(again);
    if (again != bytes) {
        std::fprintf(stderr, "brellow-defaultmodel: %s reads back differently\n", label.c_str());
        return false;
    }
    return true;
}

bool ClipReadsBack(const std::string& label, const std::vector<uint8_t>& bytes)
{
    AnimationClip clip(label);
    if (!clip.Read(*Over(bytes)) || Written(clip) != bytes) {
        std::fprintf(stderr, "brellow-defaultmodel: %s does not read back\n", label.c_str());
        return false;
    }
    return true;
}

bool WriteChecked(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, bool model)
{
    const std::string label = path.filename().string();
    if (!(model ? ModelReadsBack(label, bytes) : ClipReadsBack(label, bytes)))
        return false;
    return WriteFile(path, bytes);
}

AnimationKey Key(float time, const Vec3& translation, const Quaternion& rotation)
{
    AnimationKey key;
    key.time = time;
    key.translation = translation;
    key.rotation = rotation;
    return key;
}

bool WriteSeeds(const std::filesystem::path& corpus)
{
    const std::filesystem::path models = corpus / "ism_reader";
    const std::filesystem::path clips = corpus / "isa_reader";
    std::filesystem::create_directories(models);
    std::filesystem::create_directories(clips);

    Model model("seed");
    BuildDefaultModel(model);
    const std::vector<uint8_t> cube = Written(model);
    bool ok = WriteChecked(models / "cube.ism", cube, true);
    ok = ok && WriteChecked(models / "cube_v102.ism", AsVersion102(cube), true);
    BuildNamedTree(model);
    ok = ok && WriteChecked(models / "named_tree.ism", Written(model), true);
    BuildSkinnedArm(model);
    ok = ok && WriteChecked(models / "skinned_arm.ism", Written(model), true);
    model.MakeEmpty();
    model.flags |= Model::VertexLit;
    ok = ok && WriteChecked(models / "empty_vertex_lit.ism", Written(model), true);

    AnimationClip clip("seed");
    clip.length = 2.0f;
    clip.time2 = 0.5f;
    const float s = std::sqrt(0.5f);
    AnimationTrack upper;
    upper.name = "bone_upper";
    upper.keys = {Key(0.0f, Vec3(), Quaternion{}), Key(1.0f, Vec3(0, 1, 0), Quaternion{0, 0, s, s}),
                  Key(2.0f, Vec3(), Quaternion{})};
    AnimationTrack lower;
    lower.name = "bone_lower";
    lower.flipped = true;
    lower.keys = {Key(0.0f, Vec3(10, 0, 0), Quaternion{}), Key(1.5f, Vec3(10, 0, 0), Quaternion{s, 0, 0, s})};
    clip.tracks = {upper, lower};
    ok = ok && WriteChecked(clips / "arm_wave.isa", Written(clip), false);
    clip.tracks = {AnimationTrack{"default", {}, false}};
    ok = ok && WriteChecked(clips / "track_without_keys.isa", Written(clip), false);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: brellow-defaultmodel DATA_DEFAULT_FOLDER [FUZZ_CORPUS_FOLDER]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    // The default texture that the cube names is found beside this program.
    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-defaultmodel: no memory device\n");
        return 1;
    }

    bool ok = true;
    {
        Model model(Model::kDefaultFile);
        BuildDefaultModel(model);
        ok = WriteChecked(folder / "default.ism", Written(model), true);

        AnimationClip clip(AnimationClip::kDefaultFile);
        clip.length = 1.0f;
        ok = ok && WriteChecked(folder / "default.isa", Written(clip), false);

        if (ok && argc == 3)
            ok = WriteSeeds(argv[2]);
    }
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-defaultmodel: wrote the default model and animation into %s\n", folder.c_str());
    return 0;
}
