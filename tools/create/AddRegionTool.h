#pragma once

#include <vector>

#include "tools/create/AddShapeTool.h"

class Object;

// Draws a region: a closed outline of at least three points on the terrain, each corner as sharp as the class's
// default corner sharpness, textured with the class's default material at its default size.
class AddRegionTool : public AddShapeTool
{
public:
    // The application's region cursor.
    static constexpr int kRegionCursor = 26;
    // The terrain only.
    static constexpr uint32_t kPickMode = 0x10000;
    static constexpr int kCommandId = 1200;
    static constexpr int kMinPoints = 3;

    explicit AddRegionTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddRegionTool, AddShapeTool);

    int GetCommandId() const override { return kCommandId; }
    void SetCursor() override;
    void CreatePanel() override;
    // Three points or more: the region, always closed.
    void FinishShape(bool closed) override;
    // The curve through the points with the class's corner sharpness, laid on the ground.
    void BuildPreviewLine(const Vec3List& points, Vec3List& out) override;
    uint32_t GetPickMode() const override { return kPickMode; }

    // A new region of the points, their sharpness and the material size; null when none can be made.
    virtual Object* CreateObject(const std::vector<float>& sharpness, float materialSize);

protected:
    // The class's default corner sharpness as a share (0 to 1); a value that is not a number reads 0.
    static float DefaultSharpness();
};
