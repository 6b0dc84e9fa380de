#pragma once

#include <cstdint>
#include <functional>

#include "core/geometry/RayQuery.h"
#include "core/math/ScreenPoint.h"
#include "core/math/Vec3.h"
#include "tools/create/SingleClickTool.h"

class WallObject;

// Hangs a window, door or house light on a house wall: from the first mouse move a preview of the class follows the
// cursor, set up again from the class's defaults at every move and hung on the wall nearest to the point under the
// cursor, over the ground as well, of the nearest house however far. It is drawn and placed only while it hangs on
// a house: in a landscape without a house nothing shows and a click adds nothing. The kinds give their class's
// set-up.
//
// The host placement is shared with the tools of the other attached objects (stairs on decks and patios, gates in
// fences), which give their own host class, pick purpose and snap operation.
class AddWallObjectTool : public SingleClickTool
{
public:
    // The purpose the host pick runs with.
    static constexpr int kHostPickPurpose = RayQuery::kPurposeGround;

    explicit AddWallObjectTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddWallObjectTool, SingleClickTool);

    // What attaches the preview to the nearest host from a point.
    using SnapOperation = std::function<void(const Vec3& point)>;
    // The cursor's pick ray through the terrain, patios and the objects of the host class: on a hit, the point
    // (on the grid when grid snapping is on) is handed to the snap operation and the answer is true. A ray that
    // meets nothing (above the horizon) leaves the preview where it is: false.
    static bool PlaceOnHost(const ScreenPoint& point, int hostClassId, int pickPurpose, const SnapOperation& snap);

    // ---- Control ----

    // The preview, only while it hangs on a house.
    void Draw(DrawContext& context) override;
    // Places the preview when it hangs on a house; otherwise nothing.
    bool OnLButtonDown(const ScreenPoint& point) override;

    // ---- SingleClickTool ----

    // While a creation is open: the preview (made at the first move and kept while the tool lives) set up again
    // and hung on the nearest wall.
    void TrackCursor() override;
    uint32_t GetPickMode() const override { return RayQuery::kEverything; }

    // The preview, when it is a wall object.
    WallObject* GetWallPreview() const;
    // The preview hangs on a house.
    bool IsPreviewAttached() const;
};

// A window from the class's defaults: the model and the elevation.
class AddWindowTool : public AddWallObjectTool
{
public:
    explicit AddWindowTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddWindowTool, AddWallObjectTool);
    void InitObject(const Vec3& at) override;
};

// A door from the class's defaults: the model and the elevation.
class AddDoorTool : public AddWallObjectTool
{
public:
    explicit AddDoorTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddDoorTool, AddWallObjectTool);
    void InitObject(const Vec3& at) override;
};

// A house light from the class's defaults: the model, the elevation and the light colour.
class AddBuildingLightTool : public AddWallObjectTool
{
public:
    explicit AddBuildingLightTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddBuildingLightTool, AddWallObjectTool);
    void InitObject(const Vec3& at) override;
};
