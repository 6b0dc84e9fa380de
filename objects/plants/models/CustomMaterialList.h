#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Vec3.h"

class Model;
class ModelNode;
class Object;
class PropertyStream;

// One part's change of a placed model's material: which mesh (the part's number in the walk below and the mesh's
// index within it), whether it shows its texture or a flat colour (-1 leaves that as it is), the colour (0 leaves it)
// and the texture file (empty leaves it).
struct CustomMaterial
{
    int32_t partNumber = 0;
    int32_t meshIndex = 0;
    int32_t useColor = -1;
    uint32_t color = 0;
    std::string texture;

    bool operator==(const CustomMaterial&) const = default;
};

// The materials of a placed model, part by part: one record per drawn mesh in the walk order, and the name of the
// model they describe. The walk visits the model's nodes depth first, parent before children, counting each node it
// enters from 1 (the root); a node that is not drawn ends its branch, so its descendants are neither counted nor
// described. A list matches a model when its records follow that walk exactly.
//
// The packed form carries the list with the object's size in property changes and their undo: the model name in 259
// bytes and a filler, the record count, then per record part, mesh, colour mode, colour and texture (259 bytes and a
// filler), then the three floats of the size: 276 x (n + 1) bytes in all.
class CustomMaterialList
{
public:
    // Longest name or texture the packed form keeps; longer ones are cut.
    static constexpr size_t kPackedTextLength = 258;
    static constexpr size_t kPackedTextField = 259;
    static constexpr size_t kRecordSize = 276;
    static constexpr size_t kHeaderSize = 264;
    static constexpr size_t kSizeBytes = 12;

    void Clear() { records.clear(); }
    bool IsEmpty() const { return records.empty(); }
    int GetCount() const { return static_cast<int>(records.size()); }

    // The name becomes the model's file name and the records describe every drawn mesh as it is now.
    void Snapshot(Model& model);
    // Applies the records to the model's meshes in walk order; stops at the first mesh without a matching record and
    // answers false (what came before stays applied).
    bool Apply(Model& model) const;
    // The name is the model's (case ignored) and the records follow its walk; nothing changes.
    bool Matches(Model& model) const;
    // The node of record i's part, or null.
    ModelNode* FindPart(int index, Model& model) const;
    // Copies this list's changes into target when both describe the same model with the same records; stops with
    // false at the first record whose part or mesh differs.
    bool MergeInto(CustomMaterialList& target) const;

    // The packed form followed by size.
    std::vector<uint8_t> ToBlob(const Vec3& size) const;
    // Reads the packed form: size from the last 12 bytes (when there are 12), and, only when the blob holds more, the
    // list (answering true). A blob whose count does not fit its length is refused and leaves the list as it was.
    bool FromBlob(const uint8_t* data, size_t length, Vec3& size);

    void Save(PropertyStream& stream) const;
    // A stored count is bounded by what the records read can hold: a negative count reads none, and records are
    // added only as they are found.
    void Load(PropertyStream& stream);

    bool operator==(const CustomMaterialList&) const = default;

    std::vector<CustomMaterial> records;
    std::string name;
};

// One list for the objects: the first object's materials, with a colour mode, colour or texture that differs on a
// later object made mixed (-1, colour 0, no texture). Collecting stops at an object with another number of records,
// and at the first record of another part or mesh.
void CollectCustomMaterials(const std::vector<Object*>& objects, CustomMaterialList& out);
