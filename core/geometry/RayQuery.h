#pragma once

#include <cstdint>
#include <functional>

#include "core/math/Box.h"
#include "core/math/Vec3.h"

class Control;
class ModelNode;

// The record through which the program asks what lies along a segment: the pick under the
// mouse, the ground under a point, the camera kept above the ground, a corona's occlusion test,
// stair and fish placement. The caller builds it from two points and the acceptance flags and
// hands it to the scene's pick or to one object's hit test; each hit test first asks Accepts,
// then reports the surfaces it meets with RecordHit (or lets a nested test of its model write
// the hit and claims it with SetCurrentObject). The query keeps the nearest hit.
struct RayQuery
{
    // Flags: what takes part in the query.
    static constexpr uint32_t kFirstHit = 0x00001;   // stop at the first recorded hit
    static constexpr uint32_t kWantNormal = 0x00002; // the caller reads hitNormal
    static constexpr uint32_t kWater = 0x00004;      // ponds, streams and water surfaces
    static constexpr uint32_t kTerrain = 0x10000;    // the terrain
    static constexpr uint32_t kWalkable = 0x20000;   // the terrain, patios and patio stairs
    static constexpr uint32_t kObjects = 0x40000;    // every other object, subject to the filter
    static constexpr uint32_t kEverything = 0xFFFF0000;
    static constexpr uint32_t kAllButTerrain = 0xFFFC0000;

    // Purposes: why the query is made; hit tests may leave out parts by it.
    static constexpr int kPurposeGeneral = 0;
    static constexpr int kPurposeSelection = 1;
    static constexpr int kPurposeGround = 2;
    static constexpr int kPurposeFish = 4;
    static constexpr int kPurposeLightVisibility = 5;
    static constexpr int kPurposeFishFood = 6;

    // hitDistance while nothing was hit (the empty box bound).
    static constexpr float kNoHit = 9999999.0f;

    // Decides for the objects admitted by kObjects; carries its own context.
    using Filter = std::function<bool(const RayQuery& query, Control* object)>;
    // Called whenever a hit is recorded or claimed.
    using Notify = std::function<void(RayQuery& query)>;

    RayQuery(const Vec3& start, const Vec3& end, uint32_t flags, Filter filter = {}, Notify notify = {},
             Control* exclude = nullptr, int purpose = kPurposeGeneral);

    // Whether the object takes part.
    bool Accepts(Control* object) const;
    // Claims the hit that a nested test just made nearer for the object; then notify.
    void SetCurrentObject(Control* object);
    // Keeps the hit when 0 <= distance < length and distance < hitDistance (the first of equally
    // near hits wins); then notify. water is 1 for a hit on a water surface, else 0.
    void RecordHit(Control* object, const Vec3& point, const Vec3& normal, float distance, int part, int water);

    bool HasHit() const { return hitDistance < kNoHit; }

    Vec3 start;
    Vec3 end;
    Vec3 dir;            // (end - start) normalised; unnormalised when 0.000001 long or less
    float length = 0.0f; // |end - start|: hits at this distance or beyond are refused
    Vec3 hitPoint{kNoHit, kNoHit, kNoHit};
    Vec3 hitNormal{0.0f, 1.0f, 0.0f};
    float hitDistance = kNoHit;
    int32_t hitData = 0; // 1 when the kept hit lies on water
    uint32_t flags = 0;
    Control* hitObject = nullptr;
    int32_t hitPart = -1;         // segment or control point index given with the hit
    ModelNode* hitNode = nullptr; // model node of a hit inside a model
    Filter filter;
    Notify notify;
    Control* exclude = nullptr; // never takes part (the object being placed)
    Box bounds;                 // the box of start and end, for quick rejection
    int32_t purpose = kPurposeGeneral;
};
