#pragma once

#include "tools/create/SingleClickTool.h"

// Stands a picture (a cut-out of a tree, a person) on the ground with one click: on the terrain, patios and patio
// stairs. With its sides kept in proportion, the default height follows the default width and the picture's
// proportions after every set-up, so that the panel shows the height the picture will have.
class AddPictureTool : public SingleClickTool
{
public:
    static constexpr uint32_t kPickMode = 0x20000;

    explicit AddPictureTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddPictureTool, SingleClickTool);

    uint32_t GetPickMode() const override { return kPickMode; }
    // The picture, the point, the width and the height, no turn, the elevation, keep aspect, facing the camera, the
    // tilt.
    void InitObject(const Vec3& at) override;
};
