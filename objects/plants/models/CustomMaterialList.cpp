/*
 * Records the materials of a model's drawn meshes and carries them to other models, lists, byte
 * blobs and property streams. Records are tied to meshes by position: one numbered walk over the
 * node tree produces them, and applying or matching a list repeats that walk and compares part and
 * mesh numbers step by step. In a record, colour mode -1, colour 0 and an empty texture mean
 * "leave as it is", which is how merging and collecting over several objects express partial or
 * mixed values.
 */
#include "objects/plants/models/CustomMaterialList.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "app/document/objects/Object.h"
#include "core/io/PropertyStream.h"
#include "core/math/Color4.h"
#include "core/text/TextUtils.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

// Visits every drawn mesh in walk order: visit(node, part number, mesh index, mesh) answers false to stop the walk.
// Answers false when the walk was stopped.
using MeshVisit = std::function<bool(ModelNode& node, int part, int meshIndex, Mesh& mesh)>;

// The counter is shared by the whole recursion, so numbers run on across branches. With a root, an
// undrawn first child and a drawn second child, the numbers are 1, 2 and 3, whatever lies below
// the undrawn one.
bool Walk(ModelNode& node, int& counter, const MeshVisit& visit)
{
    const int part = ++counter;
    // True here skips only this branch; the walk goes on with the node's siblings. The number was
    // already taken above, so an undrawn node still shifts the ones after it.
    if (!(node.flags & ModelNode::Drawn))
        return true;
    for (int i = 0; i < node.meshes.GetCount(); ++i)
        if (!visit(node, part, i, *node.meshes[i]))
            return false;
    for (int i = 0; i < node.children.GetCount(); ++i)
        if (!Walk(*node.children[i], counter, visit))
            return false;
    return true;
}

bool WalkModel(Model& model, const MeshVisit& visit)
{
    ModelNode* root = model.GetRootNode();
    int counter = 0;
    // A model without a root counts as a completed walk with no meshes.
    return !root || Walk(*root, counter, visit);
}

void PutText(uint8_t* field, const std::string& text)
{
    // At most 258 bytes are copied, so the terminator lands at index 258 at the latest, the last
    // byte of the 259-byte field.
    const size_t length = std::min(text.size(), CustomMaterialList::kPackedTextLength);
    std::memcpy(field, text.data(), length);
    field[length] = 0;
}

std::string GetText(const uint8_t* field)
{
    const auto* begin = reinterpret_cast<const char*>(field);
    // The bounded length keeps the read inside the field even when the bytes hold no terminator.
    return std::string(begin, strnlen(begin, CustomMaterialList::kPackedTextLength));
}

void PutI32(uint8_t* at, uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 260 is stored as 4, 1, 0, 0. A -1
    // passed as unsigned becomes four 255 bytes and reads back as -1.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    // Each byte is widened before its shift; otherwise the top byte would be shifted as a signed
    // int.
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

} // namespace

void CustomMaterialList::Snapshot(Model& model)
{
    name = model.GetName();
    records.clear();
    WalkModel(model, [this](ModelNode&, int part, int meshIndex, Mesh& mesh) {
        CustomMaterial record;
        record.partNumber = part;
        record.meshIndex = meshIndex;
        record.useColor = mesh.Material.Texture ? 0 : 1;
        record.color = mesh.Material.Color.Float4ToColor();
        record.texture = mesh.Material.Texture ? mesh.Material.Texture->GetName() : std::string();
        records.push_back(std::move(record));
        return true;
    });
}

// The model's name is not compared here; Matches does that, and it changes nothing, so it can be
// asked first.
bool CustomMaterialList::Apply(Model& model) const
{
    size_t next = 0;
    return WalkModel(model, [&](ModelNode&, int part, int meshIndex, Mesh& mesh) {
        if (next >= records.size())
            return false;
        const CustomMaterial& record = records[next++];
        if (record.partNumber != part || record.meshIndex != meshIndex)
            return false;
        Material& material = mesh.Material;
        if (!record.texture.empty())
            AssignResource(material.Texture, Resources::GetTexture(record.texture));
        // Mode -1 skips the colour too, so a record's colour counts only together with a definite
        // mode.
        if (record.useColor != -1) {
            material.UpdateColorTexture(record.useColor >= 1 ? 1 : 0);
            if (record.color != 0)
                material.Color = Color4(record.color);
        }
        return true;
    });
}

bool CustomMaterialList::Matches(Model& model) const
{
    if (!EqualsNoCase(name, model.GetName()))
        return false;
    size_t next = 0;
    return WalkModel(model, [&](ModelNode&, int part, int meshIndex, Mesh&) {
        if (next >= records.size())
            return false;
        const CustomMaterial& record = records[next++];
        return record.partNumber == part && record.meshIndex == meshIndex;
    });
}

ModelNode* CustomMaterialList::FindPart(int index, Model& model) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    const int wanted = records[static_cast<size_t>(index)].partNumber;
    ModelNode* found = nullptr;
    // Numbers nodes exactly as Walk does, and the two must stay in step, or a record would lead to
    // another node than the one it was taken from.
    std::function<void(ModelNode&, int&)> search = [&](ModelNode& node, int& counter) {
        if (found)
            return;
        if (++counter == wanted) {
            found = &node;
            return;
        }
        if (!(node.flags & ModelNode::Drawn))
            return;
        for (int i = 0; i < node.children.GetCount() && !found; ++i)
            search(*node.children[i], counter);
    };
    int counter = 0;
    if (ModelNode* root = model.GetRootNode())
        search(*root, counter);
    return found;
}

bool CustomMaterialList::MergeInto(CustomMaterialList& target) const
{
    // These checks come before any change, so a different model or record count leaves target
    // untouched. A mismatch found later in the loop keeps the records already merged.
    if (records.size() != target.records.size() || !EqualsNoCase(name, target.name))
        return false;
    for (size_t i = 0; i < records.size(); ++i) {
        const CustomMaterial& from = records[i];
        CustomMaterial& to = target.records[i];
        if (from.partNumber != to.partNumber || from.meshIndex != to.meshIndex)
            return false;
        if (!from.texture.empty())
            to.texture = from.texture;
        // A record with mode 1, colour 0 and no texture changes only the mode in target; its
        // colour and texture stay.
        if (from.useColor != -1) {
            to.useColor = from.useColor;
            if (from.color != 0)
                to.color = from.color;
        }
    }
    return true;
}

std::vector<uint8_t> CustomMaterialList::ToBlob(const Vec3& size) const
{
    std::vector<uint8_t> blob;
    if (!records.empty()) {
        // Zero filling gives the filler bytes and the unused ends of the text fields a fixed
        // value. Two records take 264 + 2 x 276 bytes, and the size added below brings the blob to
        // 828.
        blob.assign(kHeaderSize + kRecordSize * records.size(), 0);
        PutText(blob.data(), name);
        PutI32(blob.data() + kPackedTextField + 1, static_cast<uint32_t>(records.size()));
        for (size_t i = 0; i < records.size(); ++i) {
            uint8_t* at = blob.data() + kHeaderSize + kRecordSize * i;
            PutI32(at, static_cast<uint32_t>(records[i].partNumber));
            PutI32(at + 4, static_cast<uint32_t>(records[i].meshIndex));
            PutI32(at + 8, static_cast<uint32_t>(records[i].useColor));
            PutI32(at + 12, records[i].color);
            PutText(at + 16, records[i].texture);
        }
    }
    // The size is added even without records; such a blob is just these 12 bytes, and the list's
    // name is not kept.
    const float floats[3] = {size.x, size.y, size.z};
    const auto* bytes = reinterpret_cast<const uint8_t*>(floats);
    blob.insert(blob.end(), bytes, bytes + kSizeBytes);
    return blob;
}

bool CustomMaterialList::FromBlob(const uint8_t* data, size_t length, Vec3& size)
{
    if (!data || length < kSizeBytes)
        return false;
    float floats[3];
    std::memcpy(floats, data + length - kSizeBytes, kSizeBytes);
    // Set before the list is checked, so the caller gets the size even when the answer is false.
    size = Vec3(floats[0], floats[1], floats[2]);
    if (length <= kSizeBytes)
        return false;
    // The count must describe exactly the bytes between the header and the size.
    if (length < kHeaderSize + kSizeBytes)
        return false;
    const uint32_t count = GetU32(data + kPackedTextField + 1);
    // Dividing first bounds the count before it is multiplied, so a huge count cannot overflow
    // into a matching length. For 828 bytes the limit is 2; a count of 1 passes it but describes
    // 552 bytes and is refused.
    if (count > (length - kHeaderSize - kSizeBytes) / kRecordSize ||
        kHeaderSize + kRecordSize * static_cast<size_t>(count) + kSizeBytes != length)
        return false;
    std::vector<CustomMaterial> read(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* at = data + kHeaderSize + kRecordSize * i;
        read[i].partNumber = static_cast<int32_t>(GetU32(at));
        read[i].meshIndex = static_cast<int32_t>(GetU32(at + 4));
        read[i].useColor = static_cast<int32_t>(GetU32(at + 8));
        read[i].color = GetU32(at + 12);
        read[i].texture = GetText(at + 16);
    }
    name = GetText(data);
    records = std::move(read);
    return true;
}

void CustomMaterialList::Save(PropertyStream& stream) const
{
    stream.WriteString("Path", name);
    stream.WriteInt("Count", static_cast<int32_t>(records.size()));
    for (const CustomMaterial& record : records) {
        stream.WriteInt("PartNumber", record.partNumber);
        stream.WriteInt("MeshIndex", record.meshIndex);
        stream.WriteInt("UseColor", record.useColor);
        stream.WriteUInt("Color", record.color);
        // Generated colour textures live only while the program runs.
        const bool temporary = FindNoCase(record.texture, Material::kColorTexturePrefix) != std::string_view::npos;
        // After loading, an empty name makes Apply leave the model's own texture alone; colour
        // mode and colour are still stored.
        stream.WriteString("Texture", temporary ? std::string_view() : std::string_view(record.texture));
    }
}

void CustomMaterialList::Load(PropertyStream& stream)
{
    Clear();
    stream.ReadString("Path", name, "");
    int32_t count = 0;
    stream.ReadInt("Count", count, 0);
    for (int32_t i = 0; i < count; ++i) {
        CustomMaterial record;
        bool found = stream.ReadInt("PartNumber", record.partNumber, 0);
        // The read stands left of the || so that it runs even when an earlier key was found; the
        // other way round, short-circuiting would skip it.
        found = stream.ReadInt("MeshIndex", record.meshIndex, 0) || found;
        found = stream.ReadInt("UseColor", record.useColor, 0) || found;
        found = stream.ReadUInt("Color", record.color, 0) || found;
        found = stream.ReadDataName("Texture", record.texture, "") || found;
        // A record with none of its keys ends the list: a count larger than the records stored adds nothing.
        if (!found)
            break;
        records.push_back(std::move(record));
    }
}

void CollectCustomMaterials(const std::vector<Object*>& objects, CustomMaterialList& out)
{
    out = CustomMaterialList();
    bool first = true;
    for (Object* object : objects) {
        if (!object)
            continue;
        CustomMaterialList list;
        object->GetCustomMaterials(list);
        // The first object that is not null sets the model name and the record layout for the
        // result; later names are not compared.
        if (first) {
            out = std::move(list);
            first = false;
            continue;
        }
        if (list.GetCount() != out.GetCount())
            return;
        for (size_t i = 0; i < list.records.size(); ++i) {
            CustomMaterial& merged = out.records[i];
            const CustomMaterial& other = list.records[i];
            if (other.partNumber != merged.partNumber || other.meshIndex != merged.meshIndex)
                return;
            // A mixed value stays mixed: once the mode is -1, a later object with mode 0 or 1
            // differs again and gives -1.
            if (other.useColor != merged.useColor) {
                merged.useColor = -1;
                merged.color = 0;
            }
            // Zero sticks the same way. Colours 5, 7 and 5 give 0 at the second object, and the
            // third differs from 0, so the result stays 0.
            if (other.color != merged.color)
                merged.color = 0;
            if (!EqualsNoCase(other.texture, merged.texture))
                merged.texture.clear();
        }
    }
}
