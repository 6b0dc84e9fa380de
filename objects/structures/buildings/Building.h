#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/ObjectHandle.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"
#include "objects/terrain/walls/OutlineObject.h"

class PropList;
class Texture;

// The house of the landscape: a closed outline drawn on the ground from which the house builder raises the walls
// with corner trim, the roof from the outline's straight skeleton (hip or, per wall, gable) with its overhang,
// soffits and fascia, and the floor. Nothing generated is stored: the file keeps the outline (its data channel 0
// marks the gable walls, one value per segment) and six keys, and every change rebuilds the model.
//
// A house is also the host of the windows, doors and house lights that hang on its walls: it keeps the handles of
// the objects attached to it, finds the wall point nearest to a query segment and gives the world placement of an
// object at a wall point. A wall is named by the id of the outline point it starts at (ids survive point edits)
// and a fraction along it, 0 at that point and 1 at the next one (the first after the last).
class Building : public OutlineObject
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropRoofTexture = 4,
        kPropWallTexture = 5,
        kPropWallHeight = 6,
        kPropElevation = 7,
        kPropRoofPitch = 8,
        kPropTrimColor = 9,
        kPropEditPoints = 10,
        kPropGable = 11,
    };
    static constexpr const char* kDefaultRoofTexture = "data\\building\\roof\\roof46.jpg";
    static constexpr const char* kDefaultWallTexture = "data\\building\\wall\\wall1.jpg";
    static constexpr const char* kRoofFolder = "data\\building\\roof\\";
    static constexpr const char* kWallFolders = "data\\building\\wall\\,data\\retwall\\";
    static constexpr uint32_t kUpdatePriority = 0x07000000u;
    static constexpr uint32_t kRenderPriority = 0x06000000u;
    static constexpr uint32_t kDefaultTrimColor = 0xFFFFD2A6u;
    static constexpr float kDefaultWallHeight = 120.0f;
    static constexpr float kMinWallHeight = 12.0f, kMaxWallHeight = 600.0f;
    static constexpr float kMinElevation = -600.0f, kMaxElevation = 600.0f;
    static constexpr float kDefaultRoofPitch = 45.0f;
    static constexpr float kMaxRoofPitch = 70.0f;
    static constexpr float kDefaultOverhang = 12.0f;
    static constexpr float kDefaultCornerTrimWidth = 4.0f;
    static constexpr float kDefaultFasciaWidth = 4.0f;
    // The distance FindNearestEdgePoint answers when no wall qualifies.
    static constexpr float kNoWall = 9999999.0f;
    // String ids.
    static constexpr int kNameStringId = 1142; // "House"

    explicit Building(const ObjectHandle& handle);
    ~Building() override;
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

    BRELLOW_CLASS(Building, OutlineObject);

    static void InitClass();
    // The add tool's list: the defaults of a new house.
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Building); }

    // A newly drawn house: the closed outline in world coordinates (identity transform, every corner sharp, fresh
    // point ids, every wall a hip), the numbers and the textures by name (a missing file gives the registry's
    // default texture, an empty name none); then the house rebuilds.
    void Init(const Vec3List& points, float wallHeight, float elevation, float roofPitch,
              const std::string& roofTextureName, const std::string& wallTextureName, uint32_t trimColor);

    // ---- Control / Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    // Rebuilds only when the ground changed.
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kWhenTerrainChanged; }
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    uint32_t GetUpdatePriority() const override { return kUpdatePriority; }
    uint32_t GetRenderPriority() const override { return kRenderPriority; }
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

    // ---- The house ----

    // The one path by which every change reaches the model: sharp corners, the outline on the ground, the model
    // built, then every attached wall object updated at once and the scene told.
    void Rebuild() override;
    // Builds the model from the outline and the numbers (the house builder) and keeps the inverse of the outline's
    // transform of this build.
    void BuildModel();
    // Every attached wall object snaps again to the nearest wall (after the points changed).
    void ReapplyWallObjects();

    // The attached objects register themselves; each handle is held at most once, in the order of registration.
    void AddWallObject(const ObjectHandle& object);
    void RemoveWallObject(const ObjectHandle& object);
    const std::vector<ObjectHandle>& GetWallObjects() const { return wallObjects; }

    // The distance from the segment lineStart-lineEnd to the nearest wall (world coordinates; each segment's
    // parameter limited to 0..1, degenerate pairs skipped, the first wall winning a tie). When a wall qualifies,
    // pointId becomes the id of the point the wall starts at and dist the fraction along it; otherwise both are
    // left as they were and the answer is kNoWall.
    float FindNearestEdgePoint(const Vec3& lineStart, const Vec3& lineEnd, int32_t& pointId, float& dist) const;
    // The world matrix of a wall object at the wall of pointId, the fraction dist along it, elevation above the
    // base height and scaled by (scaleX, scaleY, 1): its z axis leaves the wall outward whichever way the outline
    // was drawn, its y axis is up. False (out the identity) when the outline has no point with that id.
    bool GetAttachmentTransform(Matrix& out, int32_t pointId, float dist, float elevation, float scaleX,
                                float scaleY) const;
    // The wall of pointId in world coordinates at the base height: from that point to the next. False when the
    // outline has no point with that id.
    bool GetWall(int32_t pointId, Vec3& start, Vec3& end) const;
    // The wall that starts at the point with that id is a gable end (its gable value is above 0); false for an id
    // the outline lacks.
    bool IsGableWall(int32_t pointId) const;
    // The same by outline index (the wall from point index to the next one).
    bool IsGableEdge(int index) const;

    float GetWallHeight() const { return wallHeight; }
    float GetElevation() const { return elevation; }
    float GetRoofPitch() const { return roofPitch; }
    float GetOverhang() const { return overhang; }
    // The lowest ground height under the outline raised by the elevation, as the last build found it.
    float GetBaseHeight() const { return baseHeight; }
    uint32_t GetTrimColor() const { return trimColor; }
    Texture* GetRoofTexture() const { return roofTexture; }
    const std::string& GetRoofTextureName() const { return roofTextureName; }
    Texture* GetWallTexture() const { return texture; }
    const std::string& GetWallTextureName() const { return textureName; }
    bool HasCornerTrim() const { return cornerTrim; }
    void SetCornerTrim(bool on) { cornerTrim = on; }
    // How many times the model was built (tests and benchmarks count rebuilds).
    int64_t GetBuildCount() const { return buildCount; }
    // The result of the last build: false when the outline was invalid or the roof could not be built.
    bool LastBuildSucceeded() const { return lastBuildOk; }

private:
    // The gable channel: one, per segment, 0..1; values kept, or all 0 when there is none.
    void EnsureGableChannel();
    // The outline's control points in world coordinates.
    Vec3List WorldPoints() const;

    float wallHeight = kDefaultWallHeight;
    float elevation = 0.0f;
    float roofPitch = kDefaultRoofPitch;
    float overhang = kDefaultOverhang;
    float baseHeight = 0.0f;
    std::string roofTextureName;
    Texture* roofTexture = nullptr;
    uint32_t trimColor = kDefaultTrimColor;
    bool cornerTrim = true;
    float cornerTrimWidth = kDefaultCornerTrimWidth;
    float fasciaWidth = kDefaultFasciaWidth;
    std::vector<ObjectHandle> wallObjects;
    int editKind = -1;
    Matrix buildInverse;
    int64_t buildCount = 0;
    bool lastBuildOk = false;
};
