#pragma once

#include <cstdint>

#include "core/math/ScreenPoint.h"
#include "core/math/Vec3.h"
#include "tools/create/AddHostedObjectTool.h"

class WallObject;

// Hangs a window, door or house light on a house wall: the preview hangs on the wall nearest to the point under the
// cursor of the nearest house. The kinds give their class's set-up.
class AddWallObjectTool : public AddHostedObjectTool
{
public:
    explicit AddWallObjectTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddWallObjectTool, AddHostedObjectTool);

    // The preview, when it is a wall object.
    WallObject* GetWallPreview() const;
    // The preview hangs on a house.
    bool IsPreviewAttached() const override;

protected:
    void AttachPreview(const ScreenPoint& point) override;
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
