#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/ImportMaterial.h"
#include "engine/model/ImportObject.h"

class DataStream;
class MeshBuilder;
class Model;
class ModelNode;

// Turns a 3D Studio ".3ds" file into a new registered model: the triangle
// objects become nodes with one mesh per run of faces of one picture and
// color, the materials' pictures are copied into the import folder. A
// one-shot object: construct, Import, destroy.
//
// The file is a tree of chunks, each a 6-byte header (uint16 id, uint32
// length counting the whole chunk, little-endian) followed by its own data
// and its children. Everything in it is outside input: a chunk shorter than
// its header, a child reaching past its parent, data running past its chunk,
// a string without its terminator inside its chunk or nesting deeper than
// kMaxDepth fails the whole import, and faces naming vertices the object does
// not have are left out.
class Import3ds
{
public:
    // The chunks read; every other chunk is skipped whole.
    enum ChunkId : uint16_t
    {
        kColor24 = 0x0011,
        kMainChunk = 0x4D4D,
        kEditorChunk = 0x3D3D,
        kNamedObject = 0x4000,
        kTriangleMesh = 0x4100,
        kVertexList = 0x4110,
        kFaceList = 0x4120,
        kFaceMaterialGroup = 0x4130,
        kTextureCoordinates = 0x4140,
        kMaterialEntry = 0xAFFF,
        kMaterialName = 0xA000,
        kDiffuseColor = 0xA020,
        kTextureMap = 0xA200,
        kMapFileName = 0xA300,
    };
    // The picture of materials without one, or whose picture cannot be imported.
    static constexpr const char* kWhiteTexture = "data\\default\\default_white.jpg";
    // The near and far detail texture of every imported mesh.
    static constexpr const char* kEmptyDetailTexture = "data\\default\\empty_detail.jpg";
    // The names of imported models, numbered by the generated-name counter.
    static constexpr const char* kModelNameFormat = "Import3DS%d";
    // Strings keep at most this many characters (the rest is read and dropped).
    static constexpr size_t kMaxStringLength = 4095;
    // Chunks nested deeper than this fail the import; real files nest about
    // six deep, and the limit keeps a file of nested headers off the stack.
    static constexpr int kMaxDepth = 32;

    Import3ds();
    Import3ds(const Import3ds&) = delete;
    Import3ds& operator=(const Import3ds&) = delete;
    ~Import3ds();

    // Reads the ".3ds" file at path through the data file system and imports
    // it (below). Null when the file cannot be opened.
    Model* Import(std::string_view path, std::string_view targetFolder);
    // Imports the ".3ds" bytes of the stream (from its current position): the
    // program's, the tests' and the fuzzer's one entry point. path names the
    // file the bytes came from: its folder is where pictures are looked for
    // besides their own path, and its file title and "_" prefix the copies
    // made in targetFolder. Returns a new model named kModelNameFormat with the
    // next generated number, registered in the model registry (which holds
    // its reference), with its bottom centre at the origin; null when the read
    // fails or nothing drawable was read (a model made by then stays
    // registered, empty). Nothing is logged.
    Model* Import(DataStream& stream, std::string_view path, std::string_view targetFolder);
    // Reads one chunk and everything under it at the stream's position, which
    // must end inside the stream; false stops the whole import.
    bool ReadChunk(DataStream& stream);

    // The triangle objects in file order.
    std::vector<std::unique_ptr<ImportObject>> objects;
    // The material names of the face groups in the order first met (case
    // ignored): a face's group index points here.
    std::vector<std::string> materialNames;
    // The material entries in file order; sorted by color, then picture, once
    // the file is read.
    std::vector<std::unique_ptr<ImportMaterial>> materials;
    // Set while the children of a diffuse color are read.
    bool inDiffuse = false;
    // The folder of the ".3ds" file (with its drive, if any).
    std::string textureSourceFolder;
    // The data folder the pictures are copied into.
    std::string targetFolder;
    // The ".3ds" file's title and "_", put in front of the copies' names.
    std::string texturePrefix;

private:
    // One chunk that must end at or before limit.
    bool ReadChunk(DataStream& stream, uint32_t limit, int depth);
    // The chunks from the stream's position up to end.
    bool ReadChildren(DataStream& stream, uint32_t end, int depth);
    bool ReadVertexList(DataStream& stream, uint32_t end);
    bool ReadFaceList(DataStream& stream, uint32_t end, int depth);
    bool ReadFaceMaterialGroup(DataStream& stream, uint32_t end);
    bool ReadTextureCoordinates(DataStream& stream, uint32_t end);
    bool ReadMapFileName(DataStream& stream, uint32_t end);

    // The model of what was read (steps after the file has been read).
    Model* BuildModel();
    // One node of the object's faces with one mesh per run of equal materials;
    // null when no mesh came of it.
    std::unique_ptr<ModelNode> BuildNode(ImportObject& object, Model& model, const std::vector<uint32_t>& materialMap);
    // Makes a mesh of what the builder collected (when it holds a triangle),
    // adds it to the node and empties the builder.
    static void FlushRun(MeshBuilder& builder, const ImportMaterial& material, ModelNode& node);
};
