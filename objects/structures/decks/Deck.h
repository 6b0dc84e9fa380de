#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/ObjectHandle.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"
#include "objects/structures/OutlineAttachment.h"
#include "objects/terrain/walls/OutlineObject.h"

class Model;
class PropList;
class Texture;

// A raised wooden deck: a closed outline drawn on the ground from which the deck builder lays the boards at one
// height (the highest ground under the outline raised by the elevation), frames the rim below them, stands support
// posts down to the ground and puts corner posts, caps and balustered railings on the edges the outline marks
// (channel 0, one value per segment). Nothing generated is stored; every change asks for a rebuild, which the next
// update does once.
//
// A deck is the host of the stairs that hang on its edges: it keeps their handles, finds the edge point nearest to a
// query segment, gives the placement of stairs at an edge point and opens its railing where they stand. Dragging the
// deck with a tool moves the model and the stairs rigidly; the release rebuilds both.
class Deck : public OutlineObject
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropTexture = 4,
        kPropElevation = 5,
        kPropBoardDir = 6,
        kPropCapStyle = 7,
        kPropEditPoints = 8,
        kPropRailing = 9,
        // In neither list; the panel never shows them.
        kPropFrameHeight = 11,
        kPropRailHeight = 12,
        kPropRailSpacing = 13,
    };
    static constexpr const char* kDefaultTexture = "data\\deck_fence\\wood1.jpg";
    static constexpr const char* kTextureFolder = "data\\deck_fence\\";
    static constexpr const char* kCapModels[3] = {"data\\deck_fence\\fence_model\\fence_cap_square.ism",
                                                  "data\\deck_fence\\fence_model\\fence_cap_round.ism",
                                                  "data\\deck_fence\\fence_model\\fence_cap_point.ism"};
    static constexpr uint32_t kUpdatePriority = 0x09000000u;
    static constexpr float kDefaultFrameHeight = 9.5f;
    static constexpr float kDefaultRailHeight = 36.0f;
    static constexpr float kDefaultRailSpacing = 4.0f;
    static constexpr int32_t kDefaultCapStyle = 1;
    static constexpr float kMinElevation = -600.0f, kMaxElevation = 600.0f;
    // The distance FindNearestEdgePoint answers when no edge qualifies.
    static constexpr float kNoEdge = OutlineAttachment::kNoHost;
    // String ids.
    static constexpr int kNameStringId = 1631;   // "Deck"
    static constexpr int kMaterialNameId = 1151; // "Deck"
    static constexpr int kRailingWordId = 1171;  // "Railing"

    explicit Deck(const ObjectHandle& handle);
    ~Deck() override;
    Deck(const Deck&) = delete;
    Deck& operator=(const Deck&) = delete;

    BRELLOW_CLASS(Deck, OutlineObject);

    static void InitClass();
    // The add tool's list: the defaults of a new deck.
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Deck); }

    // A newly drawn deck: the closed outline in world coordinates (identity transform, fresh ids, sharpness 1 at
    // every point), channel 0 the railing flag per segment (1 everywhere when railings is set), the elevation, board
    // direction, cap style and texture; frame height, rail height and spacing keep the constructor's. Then the deck
    // rebuilds.
    void Init(const Vec3List& points, const std::string& textureName, float elevation, float boardDir, int32_t capStyle,
              bool railings);
    // The texture by name (the registry's default for a missing file) and its boards beside it in the folder
    // "board", named "<title>_boards<extension>"; the deck texture serves the boards when that file is missing.
    void SetDeckTexture(const std::string& name);
    // The board texture's file name for a deck texture's.
    static std::string BoardTextureName(const std::string& textureName);

    // ---- Control / Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    uint32_t GetUpdatePriority() const override { return kUpdatePriority; }
    void CollectDependents(std::vector<Object*>& out, int mode) override;
    void SetTransform(const Matrix& transform) override;
    void BeginEdit(int kind) override;
    void EndEdit() override;
    void InsertPoint(int index, const ShapePoint& point, bool notify) override;
    int InsertPointAt(RayQuery& query, int mode) override;
    bool DeletePoint(int index, bool notify) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- The deck ----

    // The rebuild the next update does: corners sharp, the outline on the ground, then (outside a tool drag) the
    // geometry built and the stairs updated, or (during one) the stairs only moved with the deck.
    void Rebuild() override;
    // Builds the model from the outline, the numbers and the stairs (the deck builder) and keeps the inverse of the
    // outline's transform of this build.
    void BuildModel();
    bool NeedsRebuild() const { return needsRebuild; }
    void RequestRebuild() { needsRebuild = true; }

    // The attached stairs register themselves; each handle is held once, in the order of registration. Unless the
    // deck or the stairs is being edited, the deck rebuilds at its next update.
    void AddStairs(Object& stairs);
    void RemoveStairs(Object& stairs);
    const std::vector<ObjectHandle>& GetStairs() const { return stairs; }

    // The distance from the segment lineStart-lineEnd to the nearest edge (world coordinates, the closing edge
    // included; degenerate pairs skipped, the first edge winning a tie). When an edge qualifies the record names
    // this deck, the id of the edge's first point and the fraction along it; otherwise it is untouched and the
    // answer is kNoEdge.
    float FindNearestEdgePoint(const Vec3& lineStart, const Vec3& lineEnd, OutlineAttachment& record) const;
    // The placement of stairs at the record: the origin on the edge at board height, y up, z across the edge into
    // the deck whichever way the outline was drawn, x along the edge. False (out the identity) when the outline has
    // no point with the record's id.
    bool GetAttachmentTransform(Matrix& out, const OutlineAttachment& record) const;

    float GetElevation() const { return elevation; }
    float GetFrameHeight() const { return frameHeight; }
    float GetBoardDir() const { return boardDir; }
    float GetRailHeight() const { return railHeight; }
    float GetRailSpacing() const { return railSpacing; }
    int32_t GetCapStyle() const { return capStyle; }
    float GetTopHeight() const { return topHeight; }
    float GetRailingLength() const { return railingLength; }
    Texture* GetBoardTexture() const { return boardTexture; }
    const std::string& GetBoardTextureName() const { return boardTextureName; }
    // The cap model of the cap style (loaded by the last build); null for none.
    Model* GetCapModel() const { return capModel; }
    // How many times the geometry was built (tests and benchmarks count rebuilds).
    int64_t GetBuildCount() const { return buildCount; }

protected:
    // A change of the outline's points asks for a rebuild at the next update.
    void RebuildChanged() override;

private:
    // Channel 0 with its range and per-segment flag; values kept, or all 0 when there is none.
    void EnsureRailingChannel();
    // Every attached stairs object slides again to the nearest point of this deck's changed outline.
    void ReapplyStairs();
    // The cap model of the cap style, loaded through the model registry; none for a style outside 1 to 3.
    void LoadCapModel();
    // The outline's control points in world coordinates.
    Vec3List WorldPoints() const;

    Model* capModel = nullptr;
    Texture* boardTexture = nullptr;
    std::string boardTextureName;
    float elevation = 0.0f;
    float frameHeight = kDefaultFrameHeight;
    float boardDir = 0.0f;
    float railHeight = kDefaultRailHeight;
    float railSpacing = kDefaultRailSpacing;
    float topHeight = 0.0f;
    int32_t capStyle = kDefaultCapStyle;
    std::vector<ObjectHandle> stairs;
    bool needsRebuild = true;
    int editKind = -1;
    Matrix buildInverse;
    float railingLength = 0.0f;
    int64_t buildCount = 0;
};
