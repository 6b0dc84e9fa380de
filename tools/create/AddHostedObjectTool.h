#pragma once

#include <cstdint>
#include <functional>

#include "core/geometry/RayQuery.h"
#include "core/math/ScreenPoint.h"
#include "core/math/Vec3.h"
#include "tools/create/SingleClickTool.h"

// Adds an object that stands on a host: a window on a house wall, stairs on a deck or patio edge, a gate in a fence.
// From the first mouse move a preview of the class follows the cursor, set up again from the class's defaults at
// every move and attached to the host nearest to the point under the cursor, over the ground as well, however far.
// It is drawn and placed only while it has a host: in a landscape without one nothing shows and a click adds
// nothing. The kinds give their set-up and how the preview finds its host.
class AddHostedObjectTool : public SingleClickTool
{
public:
    // The purpose the host pick runs with, unless a kind says otherwise.
    static constexpr int kHostPickPurpose = RayQuery::kPurposeGround;

    // What attaches the preview to the nearest host from a point.
    using SnapOperation = std::function<void(const Vec3& point)>;

    // The cursor's pick ray through the terrain, patios and the objects of the host class: on a hit, the point
    // (on the grid when grid snapping is on) is handed to the snap operation and the answer is true. A ray that
    // meets nothing (above the horizon) leaves the preview where it is: false.
    static bool PlaceOnHost(const ScreenPoint& point, int hostClassId, int pickPurpose, const SnapOperation& snap);

    explicit AddHostedObjectTool(const ObjectHandle& handle);

    // ---- Control ----

    // The preview, only while it has a host.
    void Draw(DrawContext& context) override;
    // Places the preview when it has a host; otherwise nothing.
    bool OnLButtonDown(const ScreenPoint& point) override;

    // ---- SingleClickTool ----

    // While a creation is open: the preview (made at the first move and kept while the tool lives) set up again
    // and attached to the nearest host.
    void TrackCursor() override;
    uint32_t GetPickMode() const override { return RayQuery::kEverything; }

    // The preview has a host.
    virtual bool IsPreviewAttached() const = 0;

protected:
    // Attaches the preview to the nearest host from the point under the cursor (PlaceOnHost with the kind's host).
    virtual void AttachPreview(const ScreenPoint& point) = 0;
};
