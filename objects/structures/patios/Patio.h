#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/ObjectHandle.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"
#include "objects/structures/OutlineAttachment.h"
#include "objects/terrain/walls/OutlineObject.h"

class PatioStairs;
class PropList;

// A paved slab drawn as a closed outline on the ground. It does not follow the slope: its bottom lies at the lowest
// ground point under the outline raised by the elevation and its top the height above that, so on sloping ground it
// stands out of the higher side. The model has the top and bottom faces, tiled every material size and turned by the
// material angle, and the side band between them. Nothing generated is stored: the file keeps the texture, four
// numbers and the outline.
//
// A patio is also the host of the stairs clicked onto its edges: it keeps their handles, keeps every edge that
// carries stairs straight whatever the corner sharpness of its ends, finds the edge point nearest to a query segment
// and gives the stairs' frame at an edge point. A tool drag only moves the built model and the stairs' models; the
// release rebuilds both.
class Patio : public OutlineObject
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropTexture = 4,
        kPropMatSize = 5,
        kPropMatAngle = 6,
        kPropElevation = 7,
        kPropHeight = 8,
        kPropEditPoints = 9,
        kPropSharpness = 10,
    };
    static constexpr const char* kDefaultTexture = "data\\region\\brick15.jpg";
    static constexpr const char* kTextureFolder = "data\\region\\";
    static constexpr uint32_t kUpdatePriority = 0x04000000u;
    static constexpr float kDefaultMatSize = 36.0f;
    static constexpr float kDefaultHeight = 2.0f;
    static constexpr float kMinMatSize = 12.0f, kMaxMatSize = 144.0f;
    static constexpr float kMinElevation = -600.0f, kMaxElevation = 600.0f;
    static constexpr float kMinHeight = 1.0f, kMaxHeight = 600.0f;
    // The side band's columns: one per this many inches of perimeter, within the limits.
    static constexpr float kBandColumnSpacing = 6.0f;
    static constexpr int kMinBandColumns = 32, kMaxBandColumns = 2000;
    // Points closer or more nearly in line than this are merged before the faces are built.
    static constexpr float kCleanupTolerance = 0.1f;
    // A top face of more corners than this is left out (with the bottom): only a damaged record holds one, and the
    // faces of one builder must stay within 16-bit indices.
    static constexpr int kMaxFaceCorners = 16000;
    // An outline of more corners finds its lowest ground under its corners rather than under its whole curve.
    static constexpr int kMaxDrapedCorners = 4096;
    // Numbers a damaged record may hold are used within this magnitude, so the geometry stays finite.
    static constexpr float kLargestValue = 1.0e6f;
    // String ids.
    static constexpr int kNameStringId = 1839;         // "Patio" in panel titles
    static constexpr int kMaterialItemStringId = 1409; // "Patio" in the material list
    static constexpr int kCategoryStringId = 1543;     // "Patio" as the texture chooser's category
    static constexpr int kMatSizeStringId = 1828;
    static constexpr int kMatAngleStringId = 1840;

    explicit Patio(const ObjectHandle& handle);
    ~Patio() override;
    Patio(const Patio&) = delete;
    Patio& operator=(const Patio&) = delete;

    BRELLOW_CLASS(Patio, OutlineObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Patio); }

    // A newly drawn patio: the closed outline in world coordinates (identity transform, fresh point ids) with the
    // corner sharpness of each point, the texture by name and the numbers; then it rebuilds at once.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, const std::string& textureName,
              float elevation, float height, float matSize, float matAngle);
    // The texture by name (the registry's default for a missing file); the next update rebuilds.
    void SetPatioTexture(const std::string& name);

    // ---- Control / Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    uint32_t GetUpdatePriority() const override { return kUpdatePriority; }
    void CollectDependents(std::vector<Object*>& out, int mode) override;
    void BeginEdit(int kind) override;
    void EndEdit() override;
    // The outline takes the transform; the built model follows rigidly at once and the next update rebuilds.
    void SetTransform(const Matrix& transform) override;
    void InsertPoint(int index, const ShapePoint& point, bool notify) override;
    int InsertPointAt(RayQuery& query, int mode) override;
    bool DeletePoint(int index, bool notify) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- The patio ----

    // The outline on the ground, the top height, the outline flattened at it; then the model and the stairs (or,
    // during a tool drag, only the stairs' models moved).
    void Rebuild() override;
    bool NeedsRebuild() const { return needsRebuild; }

    // The stairs register themselves; each handle is held once, in the order of registration. Either change asks
    // for a rebuild unless the patio or the stairs is being edited.
    void AddStairs(PatioStairs& stairs);
    void RemoveStairs(PatioStairs& stairs);
    const std::vector<ObjectHandle>& GetStairs() const { return stairs; }

    // The distance from the segment a-b to the nearest edge of the outline's control points (world coordinates;
    // each segment's parameter limited to 0..1, degenerate pairs skipped, the first edge winning a tie). When an
    // edge qualifies the record names this patio, the id of the point the edge starts at and the fraction along it;
    // otherwise the record is left as it was and the answer is OutlineAttachment::kNoHost.
    float FindNearestEdgePoint(const Vec3& a, const Vec3& b, OutlineAttachment& record) const;
    // The stairs' frame at the record's edge point at the top height: origin on the edge, y up, z across the edge
    // into the patio whichever way the outline was drawn. False (out the identity) when the outline has no point
    // with the record's id.
    bool GetAttachmentTransform(Matrix& out, const OutlineAttachment& record) const;

    float GetMatSize() const { return matSize; }
    float GetMatAngle() const { return matAngle; }
    float GetElevation() const { return elevation; }
    float GetHeight() const { return height; }
    float GetTopHeight() const { return topHeight; }
    // The numbers the build uses: a damaged value replaced (a material size of 0 or none by 36) or limited.
    float UsableMatSize() const;
    float UsableHeight() const;
    // The side band's columns for a perimeter.
    static int BandColumns(float perimeter);
    // How many times the model was built (tests and benchmarks count rebuilds).
    int64_t GetBuildCount() const { return buildCount; }

protected:
    // A change of the outline's points is built at the next update.
    void RebuildChanged() override { needsRebuild = true; }

private:
    void BuildMesh();
    // The stairs whose handles resolve, in the order held.
    std::vector<PatioStairs*> AttachedStairs() const;
    // Every attached stairs object takes its own transform again: it slides to the nearest point of the changed
    // outline.
    void ReapplyStairs();

    float matSize = kDefaultMatSize;
    float matAngle = 0.0f;
    float elevation = 0.0f;
    float height = kDefaultHeight;
    float topHeight = 0.0f;
    std::vector<ObjectHandle> stairs;
    bool needsRebuild = true;
    int editKind = -1;
    Matrix modelToWorldAtBuild;
    int64_t buildCount = 0;
};
