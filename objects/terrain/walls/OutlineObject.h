#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/objects/OutlineOwner.h"
#include "core/math/Vec3List.h"

class Model;
class Texture;

// The texture of the file name (none without a device or name) in the slot, which holds a counted reference; the
// name is kept either way, so an object made without a device loads its texture once one exists.
void AssignNamedTexture(Texture*& slot, std::string& slotName, const std::string& name);
// Loads the slot's named texture once a device exists and the slot is still empty.
void EnsureNamedTexture(Texture*& slot, const std::string& name);

// What the objects built along an editable outline into one generated model of their own share (garden edgings,
// retaining walls, rock borders): the outline and the model, picking by the model, the lightmaps kept in the
// model, the outline's transform, the main texture and the properties of the texture and the outline (closed,
// corner sharpness and, for a band, the width and height channels). Each class builds its model its own way in
// Rebuild, which every change of the outline and every new transform call. It is no class of the class table: the
// classes built on it name it as their base and are kinds of Object alone.
class OutlineObject : public OutlineOwner
{
public:
    // The ids the class gives the main texture's and the outline's properties; -1 for one it does not have.
    struct OutlinePropIds
    {
        int32_t texture = -1;
        int32_t closed = -1;
        int32_t sharpness = -1;
        int32_t width = -1;
        int32_t height = -1;
    };

    // A band's width (channel 0) and height (channel 1): their ranges and the values a record without them gets.
    struct BandChannels
    {
        float minWidth, maxWidth;
        float minHeight, maxHeight;
        float defaultWidth, defaultHeight;
    };

    ~OutlineObject() override;
    OutlineObject(const OutlineObject&) = delete;
    OutlineObject& operator=(const OutlineObject&) = delete;

    // Builds the object again from its outline and tells the scene.
    virtual void Rebuild() = 0;

    // ---- Object ----

    // Follows the walkable ground: rebuilds whenever the terrain changed.
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kWhenTerrainChanged; }
    // The texture's and the outline's properties; any other id is left alone (a class's own ids come first).
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    bool IsPickBoundedByBox() const override { return true; }
    const Box& GetBounds() override;
    void ComputeLighting(LightingJob& job) override;
    void ReleaseLighting() override;
    void SaveLighting(DataStream& stream) override;
    bool LoadLighting(DataStream& stream) override;

    Model* GetModel() const { return model; }
    Texture* GetTexture() const { return texture; }
    const std::string& GetTextureName() const { return textureName; }

protected:
    // keptClosing: what the point operations leave of the outline's closed flag (a hedge's stays open).
    OutlineObject(const ObjectHandle& handle, const OutlinePropIds& outlineProps, Closing closing = Closing::kAsEdited);
    // Readies the model for HitTest's ground probes on several threads at once (a class whose test is this one's).
    bool ReadyModelForSharedGroundProbes();

    // ---- OutlineOwner ----

    void RebuildChanged() override { Rebuild(); }

    // Builds the object after its record was read, except in a landscape being opened: there the open's first
    // update builds it on the finished ground (the terrain changed), and it is built once.
    void BuildAfterLoad();

    // The generated model, named after the prefix and the application's next generated name number.
    void CreateModel(const char* namePrefix);
    void SetTexture(const std::string& name);
    // Draws the model, or only its box while boxes alone are drawn and the object is not selected (then false).
    bool DrawModel(DrawContext& context);
    // The length of the outline's curve without a closing segment.
    float CurveLength() const;
    // The material list's line "Name (texture title)" in the category, as long as the outline.
    void AddLengthToMaterialList(const std::string& category, int nameStringId) const;

    // A band's outline from an add tool: one sharpness, width and height per point.
    void SetBandOutline(const BandChannels& channels, const Vec3List& points, const std::vector<float>& sharpness,
                        bool closed, const std::vector<float>& widths, const std::vector<float>& heights);
    // Sets the band's channel ranges again, keeping the values; a record with fewer channels gets the defaults for
    // the missing ones.
    void ApplyBandChannelRanges(const BandChannels& channels);

    Model* model = nullptr;
    std::string textureName;
    Texture* texture = nullptr;

private:
    OutlinePropIds outlineProps;
};
