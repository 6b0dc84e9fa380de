#pragma once

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"
#include "tools/create/CreateTool.h"

class Object;

// Places a model on the ground: once the cursor first meets the ground (the terrain, patios and patio stairs) a
// preview of the class is made, kept out of the scene and drawn under the cursor, initialised again from the class's
// defaults at every move; the press makes the preview itself the new object. Off the ground the preview goes until
// the cursor meets the ground again, and a click there makes nothing. The preview is held in one interactive edit
// (kind 2) from its first placement to the click.
//
// The tools of the other model-based classes derive from it and replace the class, the initialisation, the panel
// and the command.
class AddAccessoryTool : public CreateTool
{
public:
    // The pick of the ground under the cursor: the terrain, patios and patio stairs.
    static constexpr uint32_t kPickMode = 0x20000;
    // The interactive edit the preview is held in.
    static constexpr int kPreviewEditKind = 2;
    static constexpr int kCommandId = 1207;

    explicit AddAccessoryTool(const ObjectHandle& handle);
    // A preview never placed is deleted at once, unless the program is ending.
    ~AddAccessoryTool() override;

    BRELLOW_CLASS(AddAccessoryTool, CreateTool);

    // ---- Control ----

    // The preview, which is not in the scene, draws itself here.
    void Draw(DrawContext& context) override;
    // Places the preview at the press.
    bool OnLButtonDown(const ScreenPoint& point) override;
    // The preview follows the cursor.
    bool OnMouseMove(const ScreenPoint& point) override;
    // ESC: the Move tool becomes current (this tool is gone then).
    bool OnKeyDown(int virtualKey) override;

    // ---- Tool ----

    int GetCommandId() const override { return kCommandId; }
    // Replaced by another tool: the preview goes now, then the creation is cancelled.
    void Deactivate() override;

    // ---- CreateTool ----

    void CreatePanel() override;

    // ---- AddAccessoryTool ----

    // Follows the ground under the last cursor point while a creation is open: the preview is made when the ground
    // is first met, initialised there again at every step, and dropped when the cursor leaves the ground.
    virtual void TrackCursor();
    // Makes the preview of the tool's class when there is none.
    virtual void CreateObject();
    // Initialises the preview at the ground point from the class's defaults; nothing without a preview.
    virtual void InitObject(const Vec3& at);
    // The class the tool places.
    virtual int GetObjectClassId() const;

    // The preview; null when there is none.
    Object* GetPreview() const;

protected:
    // Ends the preview's edit and deletes it (deferred when later is set); nothing without a preview.
    void DropPreview(bool later);

    ObjectHandle preview;
    // The preview's edit is open.
    bool previewEditing = false;
};
