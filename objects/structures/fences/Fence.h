#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/ObjectHandle.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"
#include "objects/structures/OutlineAttachment.h"
#include "objects/structures/fences/FenceBuilder.h"
#include "objects/terrain/walls/OutlineObject.h"

class FenceGate;
class PropList;

// A fence drawn as an open outline on the ground: posts stand along it at most a post spacing apart, rails run
// from post to post, boards fill the spans and a cap may sit on every post. Its look is eleven style values that
// come from a style file picked in the panel and travel with the fence in the landscape; the fence builder makes
// the model from them and the outline.
//
// A fence is also the host of its gates: it keeps their handles, leaves an opening where each one stands, finds
// the segment nearest to a query and gives the placement of a gate on a segment (a segment is named by the id of
// the point it starts at, and a gate by the fraction along it). An outline whose last point repeats the first is a
// closed fence.
class Fence : public OutlineObject
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropStyle = 4,
        kPropStepped = 5,
        kPropSwitchSides = 6,
        kPropEditPoints = 7,
        kPropAdvanced = 8,
        kPropTexture = 9,
        kPropRailStyle = 10,
        kPropPostHeight = 11,
        kPropPostSpacing = 12,
        kPropRailOffset = 13,
        kPropElevation = 14,
        kPropNumRails = 15,
        kPropCapStyle = 16,
        kPropBoardStyle = 17,
        kPropBoardWidth = 18,
        kPropBoardHeight = 19,
        kPropBoardSpacing = 20,
        kPropBoardOffset = 21,
        kPropSaveStyle = 22,
    };
    static constexpr const char* kDefaultTexture = "data\\deck_fence\\wood1.jpg";
    static constexpr const char* kTextureFolder = "data\\deck_fence\\";
    static constexpr const char* kStyleFolder = "data\\deck_fence\\fence_style\\";
    static constexpr const char* kDefaultStyle = "data\\deck_fence\\fence_style\\fence style4.sty";
    static constexpr const char* kStyleExtension = ".sty";
    static constexpr const char* kStyleClass = "Fence";
    static constexpr const char* kDetailTexture = "data\\deck_fence\\board\\detail\\board_detail.jpg";
    static constexpr const char* kPostModel = "data\\deck_fence\\fence_model\\fence_post.ism";
    static constexpr const char* kRailModel = "data\\deck_fence\\fence_model\\fence_rail.ism";
    static constexpr uint32_t kUpdatePriority = 0x0B000000u;
    static constexpr float kMaxElevation = 360.0f;
    // String ids.
    static constexpr int kNameStringId = 1612;         // "Fence"
    static constexpr int kMaterialNameStringId = 1146; // "Fence" in the material list
    static constexpr int kStylesStringId = 1524;       // "Fence Styles"
    static constexpr int kErrorOpeningStringId = 1100; // "Error opening %s"

    explicit Fence(const ObjectHandle& handle);
    ~Fence() override;
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;

    BRELLOW_CLASS(Fence, OutlineObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Fence); }

    // A newly drawn fence: the points in world coordinates (open, identity transform, fresh ids, every corner
    // sharp), the style file read, the texture by name (empty: the style's texture); then it builds.
    void Init(const Vec3List& points, const std::string& texturePath, const std::string& stylePath, float elevation,
              bool stepped, bool switchSides);

    // ---- Style files ----

    // Reads the style file named by the style path; one that cannot be opened shows "Error opening %s" and the
    // values stay as they are.
    void LoadStyle();
    // The twelve style keys in their order: the numbers into the fields (0 for a missing one), "Texture" into the
    // style's texture name.
    void ReadStyleKeys(PropertyStream& stream);
    void WriteStyleKeys(PropertyStream& stream);
    // The current style as a style file ("[Class]=Fence", then the style keys) at the path, saved safely (a
    // temporary file renamed over the old one); false, with error set, when it could not be written.
    bool WriteStyleFile(const std::string& path, std::string* error = nullptr);

    // ---- Gates ----

    // The gate's handle is listed once; a change outside an edit rebuilds the fence at its next update.
    void AddGate(const ObjectHandle& gate);
    void RemoveGate(const ObjectHandle& gate);
    // Every gate takes its own transform again, which slides it to the nearest point of the changed outline.
    void RefreshGates();
    const std::vector<ObjectHandle>& GetGates() const { return gates; }

    // The distance from the query segment p-q to the nearest segment of the open outline (the record filled in:
    // this fence, the id of the segment's first point, the fraction along it); kNoHost, the record untouched, when
    // no segment qualifies.
    float FindNearestSegment(const Vec3& p, const Vec3& q, OutlineAttachment& record) const;
    // The world placement of a gate of the width at the record: on the segment's ground line, kept half its width
    // and 8 more from the open ends of the fence (which may change the record's fraction), standing on the highest
    // ground under it, raised by the elevation and scaled to the board height. False (out the identity) when the
    // record's point id names no segment.
    bool GetAttachmentTransform(Matrix& out, OutlineAttachment& record, float width) const;

    // ---- Building ----

    // Lays the outline on the ground and builds (or, during a drag, only moves the gates), then tells the scene.
    void Rebuild() override;
    // The part models by the style, then the builder.
    void BuildGeometry();

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    uint32_t GetUpdatePriority() const override { return kUpdatePriority; }
    void CollectDependents(std::vector<Object*>& out, int mode) override;
    void BeginEdit(int kind) override;
    void EndEdit() override;
    void SetTransform(const Matrix& transform) override;
    void InsertPoint(int index, const ShapePoint& point, bool notify) override;
    int InsertPointAt(RayQuery& query, int mode) override;
    bool DeletePoint(int index, bool notify) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- Values ----

    const std::string& GetStyle() const { return style; }
    const std::string& GetStyleTexture() const { return styleTexture; }
    // The style values as the next build uses them.
    const FenceBuilder::Style& GetStyleValues() const { return values; }
    int32_t GetBoardStyle() const { return boardStyle; }
    int32_t GetCapStyle() const { return capStyle; }
    Model* GetPickModel() const { return pickModel; }
    bool NeedsRebuild() const { return needsRebuild; }
    // What the last build laid out, and how many builds there were (tests and benchmarks).
    const FenceBuilder::Layout& GetLayout() const { return layout; }
    int64_t GetBuildCount() const { return buildCount; }
    // How many times a style file was read.
    int64_t GetStyleReads() const { return styleReads; }

    // The part model files by style value.
    static const char* BoardModelFile(int32_t boardStyle);
    static const char* CapModelFile(int32_t capStyle);

private:
    void RebuildChanged() override { needsRebuild = true; }
    // The control points in world coordinates and their ids.
    void WorldPoints(Vec3List& points, std::vector<int32_t>& ids) const;
    // The attached gates that resolve.
    std::vector<FenceGate*> ResolvedGates() const;

    Model* pickModel = nullptr;
    FenceBuilder::Style values;
    int32_t boardStyle = 0;
    int32_t capStyle = 1;
    Model* boardModel = nullptr;
    Model* capModel = nullptr;
    Model* postModel = nullptr;
    Model* railModel = nullptr;
    int editKind = -1;
    Matrix modelToWorldAtBuild;
    std::string style;
    std::string styleTexture = kDefaultTexture;
    bool needsRebuild = true;
    std::vector<ObjectHandle> gates;
    FenceBuilder::Layout layout;
    int64_t buildCount = 0;
    int64_t styleReads = 0;
};
