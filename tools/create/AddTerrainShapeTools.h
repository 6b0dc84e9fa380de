#pragma once

#include "tools/create/TwoPointTool.h"

// The tools that shape the terrain from two clicks.

// A height grid over the rectangle of two corners: each side between 24 and 5952 while the rubber corner moves,
// a square of the longer side while SHIFT (or CTRL) is held.
class AddHeightGridTool : public TwoPointTool
{
public:
    static constexpr float kMinSide = 24.0f;
    static constexpr float kMaxSide = 5952.0f;

    explicit AddHeightGridTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddHeightGridTool, TwoPointTool);

    // The rectangle on the terrain.
    void Draw(DrawContext& context) override;
    void ApplySizeRule() override;
    // The rectangle's centre, its sides (held between 24 and 5952), the grid's points across and along, no turn.
    Object* CreateObject() override;
};

// A height map over the rectangle of two corners: a square of the longer side while SHIFT (or CTRL) is held, each
// side at least 24 when the map is made.
class AddHeightMapTool : public TwoPointTool
{
public:
    static constexpr float kMinSide = 24.0f;

    explicit AddHeightMapTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddHeightMapTool, TwoPointTool);

    // The rectangle on the terrain.
    void Draw(DrawContext& context) override;
    void ApplySizeRule() override;
    // The picture, the rectangle's centre, its sides (at least 24), the height, no turn.
    Object* CreateObject() override;
};

// A slope from the first click towards the second: an arrow shows its direction.
class AddSlopeTool : public TwoPointTool
{
public:
    // The arrow's width.
    static constexpr float kArrowScale = 6.0f;

    explicit AddSlopeTool(const ObjectHandle& handle);
    BRELLOW_CLASS(AddSlopeTool, TwoPointTool);

    // The arrow from the first point to the second, the first point's sprite and, with automatic dimensions on, the
    // distance between them.
    void Draw(DrawContext& context) override;
    // The first point, the second, the rise.
    Object* CreateObject() override;
};
