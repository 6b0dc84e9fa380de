#include "engine/model/Import3ds.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "core/io/DataFileSystem.h"
#include "core/io/DataStream.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/ResourceRegistry.h"
#include "core/math/Color4.h"
#include "core/math/Matrix.h"
#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/resources/TextureFiles.h"

namespace {

constexpr uint32_t kHeaderSize = 6;

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

float F32(const uint8_t* p)
{
    return std::bit_cast<float>(U32(p));
}

// Whether n more bytes lie inside the chunk that ends at end.
bool Fits(DataStream& stream, uint64_t n, uint32_t end)
{
    return static_cast<uint64_t>(stream.Tell()) + n <= end;
}

// Exactly n bytes of the chunk that ends at end; false when they would run
// past it or the stream comes up short.
bool ReadBytes(DataStream& stream, void* buffer, uint32_t n, uint32_t end)
{
    return Fits(stream, n, end) && stream.Read(buffer, n) == n;
}

bool ReadU16(DataStream& stream, uint16_t& value, uint32_t end)
{
    uint8_t bytes[2];
    if (!ReadBytes(stream, bytes, 2, end))
        return false;
    value = U16(bytes);
    return true;
}

// A zero-terminated string inside the chunk: false when the chunk (or the
// stream) ends before the terminator. Characters past the limit are dropped.
bool ReadString(DataStream& stream, std::string& text, uint32_t end)
{
    text.clear();
    uint8_t buffer[256];
    for (;;) {
        const uint32_t position = stream.Tell();
        if (position >= end)
            return false;
        const uint32_t want = std::min<uint32_t>(sizeof buffer, end - position);
        const uint32_t got = stream.Read(buffer, want);
        if (got == 0)
            return false;
        const uint8_t* zero = std::find(buffer, buffer + got, uint8_t{0});
        const size_t length = static_cast<size_t>(zero - buffer);
        if (text.size() < Import3ds::kMaxStringLength)
            text.append(reinterpret_cast<const char*>(buffer),
                        std::min(length, Import3ds::kMaxStringLength - text.size()));
        if (zero != buffer + got) {
            // Give back what was read past the terminator.
            stream.Seek(position + static_cast<uint32_t>(length) + 1);
            return true;
        }
    }
}

// Gives the model back its building reference when the import leaves.
struct ModelReference
{
    explicit ModelReference(Model* m) : model(m) { model->AddRef(); }
    ~ModelReference() { model->Release(); }
    ModelReference(const ModelReference&) = delete;
    ModelReference& operator=(const ModelReference&) = delete;
    Model* model;
};

} // namespace

Import3ds::Import3ds() = default;

Import3ds::~Import3ds() = default;

Model* Import3ds::Import(std::string_view path, std::string_view folder)
{
    DataFileSystem* files = DataFileSystem::Get();
    std::unique_ptr<MemoryDataStream> stream = files ? files->Open(path, true) : nullptr;
    if (!stream)
        return nullptr;
    return Import(*stream, path, folder);
}

Model* Import3ds::Import(DataStream& stream, std::string_view path, std::string_view folder)
{
    objects.clear();
    materialNames.clear();
    materials.clear();
    inDiffuse = false;
    targetFolder = std::string(folder);
    const PathParts parts = SplitPath(path);
    textureSourceFolder = parts.drive + parts.folder;
    texturePrefix = parts.name + "_";

    if (!ReadChunk(stream))
        return nullptr;
    return BuildModel();
}

bool Import3ds::ReadChunk(DataStream& stream)
{
    return ReadChunk(stream, stream.GetSize(), 0);
}

bool Import3ds::ReadChunk(DataStream& stream, uint32_t limit, int depth)
{
    const uint32_t start = stream.Tell();
    uint8_t header[kHeaderSize];
    if (!ReadBytes(stream, header, kHeaderSize, limit))
        return false;
    const uint16_t id = U16(header);
    const uint32_t length = U32(header + 2);
    // A length below the header would read the same header again for ever; a
    // chunk reaching past its parent would read the parent's neighbours.
    if (length < kHeaderSize || static_cast<uint64_t>(start) + length > limit)
        return false;
    const uint32_t end = start + length;

    bool read = true;
    switch (id) {
    case kMainChunk:
    case kEditorChunk:
    case kTriangleMesh:
    case kTextureMap:
        read = ReadChildren(stream, end, depth);
        break;
    case kNamedObject: {
        auto object = std::make_unique<ImportObject>();
        read = ReadString(stream, object->name, end);
        objects.push_back(std::move(object));
        read = read && ReadChildren(stream, end, depth);
        break;
    }
    case kVertexList:
        read = ReadVertexList(stream, end);
        break;
    case kFaceList:
        read = ReadFaceList(stream, end, depth);
        break;
    case kFaceMaterialGroup:
        read = ReadFaceMaterialGroup(stream, end);
        break;
    case kTextureCoordinates:
        read = ReadTextureCoordinates(stream, end);
        break;
    case kMaterialEntry:
        materials.push_back(std::make_unique<ImportMaterial>());
        read = ReadChildren(stream, end, depth);
        break;
    case kMaterialName:
        read = !materials.empty() && ReadString(stream, materials.back()->name, end);
        break;
    case kDiffuseColor: {
        if (materials.empty())
            return false;
        const bool outer = inDiffuse;
        inDiffuse = true;
        read = ReadChildren(stream, end, depth);
        inDiffuse = outer;
        break;
    }
    case kColor24:
        if (inDiffuse && !materials.empty()) {
            uint8_t rgb[3];
            read = ReadBytes(stream, rgb, 3, end);
            if (read)
                materials.back()->color =
                    0xFF000000u | (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8) | rgb[2];
        }
        break;
    case kMapFileName:
        read = ReadMapFileName(stream, end);
        break;
    default:
        break;
    }
    if (!read)
        return false;
    stream.Seek(end);
    return stream.Tell() == end;
}

bool Import3ds::ReadChildren(DataStream& stream, uint32_t end, int depth)
{
    if (depth >= kMaxDepth)
        return false;
    // Every child that reads advances by at least its header, so this ends.
    while (stream.Tell() < end) {
        if (!ReadChunk(stream, end, depth + 1))
            return false;
    }
    return true;
}

bool Import3ds::ReadVertexList(DataStream& stream, uint32_t end)
{
    if (objects.empty())
        return false;
    ImportObject& object = *objects.back();
    uint16_t count = 0;
    if (!ReadU16(stream, count, end))
        return false;
    if (!object.vertices.empty())
        return true;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 12);
    if (!ReadBytes(stream, bytes.data(), static_cast<uint32_t>(bytes.size()), end))
        return false;
    object.vertices.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes.data() + static_cast<size_t>(i) * 12;
        // The file's z points up; the program's y does.
        object.vertices[i] = MeshVertex(Vec3(F32(p), F32(p + 8), F32(p + 4)), Vec3(0, 1, 0), 0.0f, 0.0f);
    }
    return true;
}

bool Import3ds::ReadFaceList(DataStream& stream, uint32_t end, int depth)
{
    if (objects.empty())
        return false;
    ImportObject& object = *objects.back();
    uint16_t count = 0;
    if (!ReadU16(stream, count, end))
        return false;
    // A second face list is passed over with its groups, which would
    // otherwise land on the first list's faces.
    if (!object.faces.empty())
        return true;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 8);
    if (!ReadBytes(stream, bytes.data(), static_cast<uint32_t>(bytes.size()), end))
        return false;
    object.faces.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes.data() + static_cast<size_t>(i) * 8;
        // Swapping two axes mirrors the object: reversing the corners keeps
        // the faces turned outwards. The edge flags are not needed.
        ImportObject::Face& face = object.faces[i];
        face.a = U16(p + 4);
        face.b = U16(p + 2);
        face.c = U16(p);
        face.material = 0;
    }
    return ReadChildren(stream, end, depth);
}

bool Import3ds::ReadFaceMaterialGroup(DataStream& stream, uint32_t end)
{
    if (objects.empty())
        return false;
    ImportObject& object = *objects.back();
    std::string name;
    uint16_t count = 0;
    if (!ReadString(stream, name, end) || !ReadU16(stream, count, end))
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
    if (!ReadBytes(stream, bytes.data(), static_cast<uint32_t>(bytes.size()), end))
        return false;
    auto known = std::find_if(materialNames.begin(), materialNames.end(),
                              [&](const std::string& other) { return EqualsNoCase(other, name); });
    if (known == materialNames.end())
        known = materialNames.insert(materialNames.end(), name);
    const auto group = static_cast<uint32_t>(known - materialNames.begin());
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t face = U16(bytes.data() + static_cast<size_t>(i) * 2);
        if (face < object.faces.size())
            object.faces[face].material = group;
    }
    return true;
}

bool Import3ds::ReadTextureCoordinates(DataStream& stream, uint32_t end)
{
    if (objects.empty())
        return false;
    ImportObject& object = *objects.back();
    uint16_t count = 0;
    if (!ReadU16(stream, count, end))
        return false;
    if (count != object.vertices.size())
        return true;
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 8);
    if (!ReadBytes(stream, bytes.data(), static_cast<uint32_t>(bytes.size()), end))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes.data() + static_cast<size_t>(i) * 8;
        // The file's v runs up the picture, the program's down.
        object.vertices[i].u = F32(p);
        object.vertices[i].v = 1.0f - F32(p + 4);
    }
    return true;
}

bool Import3ds::ReadMapFileName(DataStream& stream, uint32_t end)
{
    if (materials.empty())
        return false;
    ImportMaterial& material = *materials.back();
    if (!ReadString(stream, material.textureFile, end))
        return false;
    // The name is the user's: the copy lands in the target folder under its
    // last component only, and a name that is no picture imports nothing.
    Texture* texture = ImportDataFile(material.textureFile, textureSourceFolder, targetFolder, texturePrefix);
    material.textureFile = texture ? texture->GetName() : kWhiteTexture;
    return true;
}

Model* Import3ds::BuildModel()
{
    if (materials.empty()) {
        auto material = std::make_unique<ImportMaterial>();
        material->textureFile = kWhiteTexture;
        materials.push_back(std::move(material));
    }
    std::stable_sort(materials.begin(), materials.end(), [](const auto& a, const auto& b) {
        if (a->color != b->color)
            return a->color < b->color;
        return CompareNoCase(a->textureFile, b->textureFile) < 0;
    });

    // Every generated name is taken once; a name that a file model of the
    // same name already holds is passed over rather than made twice.
    Resources& resources = Resources::Get();
    ResourceRegistry* models = resources.GetRegistry(Resources::RegistryKind::Models);
    char name[32];
    do {
        std::snprintf(name, sizeof name, kModelNameFormat, resources.NextGeneratedNameNumber());
    } while (models->Find(name));
    ModelReference reference(Resources::CreateModel(name));
    Model& model = *reference.model;
    // Imported models are lit per vertex.
    model.DiscardLightmaps();

    std::vector<uint32_t> materialMap(materialNames.size(), 0);
    for (size_t i = 0; i < materialNames.size(); ++i) {
        for (size_t m = 0; m < materials.size(); ++m) {
            if (EqualsNoCase(materials[m]->name, materialNames[i])) {
                materialMap[i] = static_cast<uint32_t>(m);
                break;
            }
        }
    }
    for (const std::unique_ptr<ImportObject>& object : objects) {
        if (object->vertices.empty() || object->faces.empty())
            continue;
        if (std::unique_ptr<ModelNode> node = BuildNode(*object, model, materialMap))
            model.GetRootNode()->AddChild(node.release());
    }

    std::vector<Mesh*> meshes;
    model.CollectMeshes(meshes);
    if (meshes.empty())
        return nullptr;
    Texture* emptyDetail = Resources::GetTexture(kEmptyDetailTexture);
    for (Mesh* mesh : meshes) {
        mesh->Material.SetDetailTexture(emptyDetail);
        mesh->Material.SetFarDetailTexture(emptyDetail);
        mesh->ComputeBounds();
        mesh->ComputeNormals(true);
    }

    // The model stands on the ground at the origin.
    const Box bounds = model.GetBounds();
    const Vec3 centre = bounds.Center();
    Matrix translation;
    translation.SetTranslationXYZ(-centre.x, -bounds.min.y, -centre.z);
    model.GetRootNode()->SetTransform(translation);
    model.BakeTransforms();
    for (Mesh* mesh : meshes)
        mesh->ComputeBounds();
    return &model;
}

std::unique_ptr<ModelNode> Import3ds::BuildNode(ImportObject& object, Model& model,
                                                const std::vector<uint32_t>& materialMap)
{
    auto node = std::make_unique<ModelNode>(object.name, &model);
    for (ImportObject::Face& face : object.faces)
        face.material = face.material < materialMap.size() ? materialMap[face.material] : 0;
    std::stable_sort(object.faces.begin(), object.faces.end(),
                     [](const ImportObject::Face& a, const ImportObject::Face& b) { return a.material < b.material; });

    // An object holds at most 65,535 vertices, so no run passes the builder's
    // 16-bit indices however its faces are welded.
    MeshBuilder builder(true);
    const ImportMaterial* current = materials[object.faces.front().material].get();
    const size_t vertexCount = object.vertices.size();
    for (const ImportObject::Face& face : object.faces) {
        if (face.a == face.b && face.b == face.c)
            continue;
        // The indices are the file's: a face naming a vertex the object does
        // not have is left out.
        if (face.a >= vertexCount || face.b >= vertexCount || face.c >= vertexCount)
            continue;
        const ImportMaterial* material = materials[face.material].get();
        if (material != current &&
            (material->color != current->color || !EqualsNoCase(material->textureFile, current->textureFile))) {
            FlushRun(builder, *current, *node);
            current = material;
        }
        builder.AddTriangle(object.vertices[face.a], object.vertices[face.b], object.vertices[face.c]);
    }
    FlushRun(builder, *current, *node);
    if (node->meshes.IsEmpty())
        return nullptr;
    return node;
}

void Import3ds::FlushRun(MeshBuilder& builder, const ImportMaterial& material, ModelNode& node)
{
    if (!builder.Indices.empty() && builder.GetVertexCount() > 2) {
        // A material without a picture draws its color alone, never as a
        // solid-color material.
        const ::Material surface = material.textureFile.empty()
                                       ? ::Material(Color4(material.color), static_cast<Texture*>(nullptr), 0, 0, 0)
                                       : ::Material(Color4(material.color), material.textureFile.c_str(), 0, 0);
        node.AddMesh(builder.CreateMesh(surface, true).release());
    }
    builder.Clear();
}
