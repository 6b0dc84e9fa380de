#pragma once

#include "app/document/tools/Tool.h"
#include "app/document/tools/ToolCommands.h"

// The base of the tools that put one view motion on the left button, for a mouse without the other buttons: a
// left drag runs the motion from the camera saved at the press; the navigation of every tool (middle, right, both
// buttons, wheel, keys) stays. The drag is marked by the capture alone (no navigation drag runs). They select
// nothing, show no panel for the selection and offer no context menu. Not a registered class.
class LeftDragViewTool : public Tool
{
public:
    explicit LeftDragViewTool(const ObjectHandle& handle);

    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnLButtonUp(const ScreenPoint& point) override;
    bool OnMouseMove(const ScreenPoint& point) override;
    // Not while the left drag runs.
    bool OnMouseWheel(int lines) override;
    bool KeyboardNavigate() override;
    void SetCursor() override;

protected:
    // Whether a press may start the drag now. Base: always.
    virtual bool CanStartDrag() const;
    // One step of the drag from the saved camera.
    virtual void DragStep() = 0;
    // The application's cursor of the tool.
    virtual int GetCursorIndex() const = 0;
    // The left drag runs.
    bool IsLeftDragRunning() const { return captured && dragMode == DragMode::None; }
};

// Orbits the camera with the left button (the Orbit command): nothing from above.
class OrbitTool : public LeftDragViewTool
{
public:
    static constexpr int kCommandId = ToolCommands::kOrbit;
    static constexpr int kCursor = 7;

    explicit OrbitTool(const ObjectHandle& handle);

    BRELLOW_CLASS(OrbitTool, LeftDragViewTool);

    int GetCommandId() const override;

protected:
    // Not in the top-down view: there is no orbit from above.
    bool CanStartDrag() const override;
    void DragStep() override;
    int GetCursorIndex() const override { return kCursor; }
};

// Pans the view with the left button (the Pan command); with the background picture shown, the picture.
class PanTool : public LeftDragViewTool
{
public:
    static constexpr int kCommandId = ToolCommands::kPan;
    static constexpr int kCursor = 5;

    explicit PanTool(const ObjectHandle& handle);

    BRELLOW_CLASS(PanTool, LeftDragViewTool);

    int GetCommandId() const override;

protected:
    void DragStep() override;
    int GetCursorIndex() const override { return kCursor; }
};

// Zooms the view with the left button (the Zoom command); with the background picture shown, the picture's zoom.
class ZoomTool : public LeftDragViewTool
{
public:
    static constexpr int kCommandId = ToolCommands::kZoom;
    static constexpr int kCursor = 6;

    explicit ZoomTool(const ObjectHandle& handle);

    BRELLOW_CLASS(ZoomTool, LeftDragViewTool);

    int GetCommandId() const override;

protected:
    void DragStep() override;
    int GetCursorIndex() const override { return kCursor; }
};
