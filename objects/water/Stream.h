#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry/DownwardRayReach.h"
#include "engine/water/WaterRippleTarget.h"
#include "engine/water/WaterSurface.h"
#include "objects/terrain/ground/Path.h"

// A water course: a path whose bed is painted on the ground, with a rippling water surface over it that runs
// downhill from the stream's higher end (a stream drawn uphill is turned round), is hidden where the bed would climb
// (and wholly beyond a row that climbs everywhere), and fades out over its last 24 units where it runs into a pond
// or another stream. During the walkthrough its ends are linked to that water, so ripples pass across.
class Stream : public Path, public WaterRippleTarget
{
public:
    static constexpr float kMinStreamWidth = 24.0f;
    static constexpr float kMaxStreamWidth = 120.0f;
    static constexpr float kDefaultStreamWidth = 42.0f;
    static constexpr float kDefaultTransparency = 30.0f;
    static constexpr float kDefaultWave = 20.0f;
    static constexpr int32_t kMaxGrid = 180;
    // The water fades out over this many units where it runs into other water.
    static constexpr float kFadeLength = 24.0f;
    enum StreamPropId
    {
        kPropStreamTitle = 12,
    };

    explicit Stream(const ObjectHandle& handle);
    ~Stream() override;

    BRELLOW_CLASS(Stream, Path);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Stream); }

    // The add tool's creation: the control points (open), their sharpness and widths.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, const std::vector<float>& widths);

    // ---- Object ----

    void Load(PropertyStream& stream) override;
    // With the water flag (4) and water: the water's pick ribbon (water flag set); otherwise the bed's test.
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    // Water probes meet its water.
    bool IsPickedOnlyBySelection() const override { return false; }
    void BeginLiveview() override;
    void PrepareLiveview() override;
    void EndLiveview() override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- Region ----

    void Rebuild(int mode) override;
    bool DrawOutline(DrawContext& context) override;

    // ---- Water ----

    WaterRippleEmitter* EmitRippleAt(const Vec3& point, float strength, float frequency, Control* owner) override;
    bool HoldsWater(const WaterSurface* surface, uint64_t serial) const override
    {
        return surface && surface == water.get() && water->Serial == serial;
    }

    WaterSurface* GetWater() const { return water.get(); }
    bool IsDry() const { return dry; }
    // The two banks of the last rebuild, from the higher end to the lower.
    const Vec3List& GetBankA() const { return bankA; }
    const Vec3List& GetBankB() const { return bankB; }
    // The alpha of every water vertex before the smoothing, from the last build.
    const std::vector<uint8_t>& GetUnsmoothedAlpha() const { return unsmoothedAlpha; }
    const Vec3List& GetPickPoints() const { return pickPoints; }
    int64_t GetWaterBuilds() const { return waterBuilds; }

private:
    // The box in x and z outside which none of four triangles of the pick ribbon (a quad both ways round) accepts a
    // ray straight down: empty when none can, everywhere when it cannot be bounded.
    struct PickQuadReach
    {
        float lo[2];
        float hi[2];
    };

    void BuildWater();
    void SetWidthRange();
    // The first triangle of the pick ribbon, in index order, that the ray from start straight down (its direction's
    // x and z exactly 0) meets within reach: IntersectRayMesh's answer, testing only the triangles of the quads the
    // ray may meet that it does not surely miss.
    bool DownwardRibbonHit(const Vec3& start, const Vec3& dir, float reach, Vec3& point) const;

    std::unique_ptr<WaterSurface> water;
    float wave = kDefaultWave;
    float transparency = kDefaultTransparency;
    Vec3List pickPoints;
    std::vector<uint16_t> pickIndices;
    // One for each twelve indices of the ribbon: the ground probes of other water, by the thousand, pass over the
    // quads that lie elsewhere.
    std::vector<PickQuadReach> pickReach;
    // One for each kQuadsPerGroup quads in a row: the union of their boxes, so that a probe passes over a long
    // ribbon's quads a group at a time.
    static constexpr size_t kQuadsPerGroup = 8;
    std::vector<PickQuadReach> pickGroupReach;
    // One for each three indices: the triangle's own box (empty for one that faces away from a ray straight down), so
    // that a probe inside a quad's box passes over the triangles it surely misses.
    std::vector<PickQuadReach> pickTriangleReach;
    // One for each three indices: the edges that tell a ray straight down inside a quad's box but beside a triangle.
    std::vector<DownwardRayEdges> pickEdges;
    bool dry = false;
    Vec3List bankA;
    Vec3List bankB;
    std::vector<uint8_t> unsmoothedAlpha;
    int64_t waterBuilds = 0;
};
