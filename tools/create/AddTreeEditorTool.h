#pragma once

#include "tools/create/SingleClickTool.h"

// Grows a designed tree where the user clicks on the terrain: the preview designer is stood at the ground point and
// grown again at every cursor move, so the user sees the whole tree before placing it.
class AddTreeEditorTool : public SingleClickTool
{
public:
    static constexpr uint32_t kPickMode = 0x10000;

    explicit AddTreeEditorTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddTreeEditorTool, SingleClickTool);

    uint32_t GetPickMode() const override { return kPickMode; }
    void InitObject(const Vec3& at) override;
};

// The same for a designed shrub, on the terrain, patios and patio stairs.
class AddShrubEditorTool : public SingleClickTool
{
public:
    static constexpr uint32_t kPickMode = 0x20000;

    explicit AddShrubEditorTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddShrubEditorTool, SingleClickTool);

    uint32_t GetPickMode() const override { return kPickMode; }
    void InitObject(const Vec3& at) override;
};
