#pragma once

#include "tools/create/SingleClickTool.h"

// Lays a text label on the terrain with one click (the terrain only: a click over a patio puts the label on the
// ground beneath it). The preview shows the class's default text, font, style, colour, height, angle and alignment
// under the cursor.
class AddTextTool : public SingleClickTool
{
public:
    static constexpr uint32_t kPickMode = 0x10000;

    explicit AddTextTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddTextTool, SingleClickTool);

    uint32_t GetPickMode() const override { return kPickMode; }
    void InitObject(const Vec3& at) override;
};
