#pragma once

#include <cstdint>

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"
#include "tools/create/CreateTool.h"

class Object;

// Places an object with one click: once the cursor first meets the ground the tool's pick takes, a preview of the
// row's class is made, kept out of the scene and drawn under the cursor, set up again from the class's defaults at
// every move; the press makes the preview itself the new object. Off the ground the preview goes until the cursor
// meets the ground again, and a click there makes nothing. The preview is held in one interactive edit (the add
// tools' kind, 2) from its first set-up to the click.
//
// The model tools and the single-click tools (overlays, pictures, and the text and designer tools to come) derive
// from it and give their pick and their set-up. It has no row of its own: each of them is a creation tool of its
// own in the class table.
class SingleClickTool : public CreateTool
{
public:
    // The interactive edit the preview is held in.
    static constexpr int kPreviewEditKind = 2;

    explicit SingleClickTool(const ObjectHandle& handle);
    // A preview never placed is deleted at once, unless the program is ending.
    ~SingleClickTool() override;

    // ---- Control ----

    // The preview, which is not in the scene, draws itself here.
    void Draw(DrawContext& context) override;
    // Places the preview at the press.
    bool OnLButtonDown(const ScreenPoint& point) override;
    // The preview follows the cursor.
    bool OnMouseMove(const ScreenPoint& point) override;

    // ---- Tool ----

    // Replaced by another tool: the preview goes now, then the creation is cancelled.
    void Deactivate() override;

    // ---- SingleClickTool ----

    // Follows the ground under the last cursor point while a creation is open: the preview is made when the ground
    // is first met, set up there again at every step, and dropped when the cursor leaves the ground.
    virtual void TrackCursor();
    // Makes the preview of the tool's class when there is none.
    virtual void CreateObject();
    // Sets the preview up at the ground point from the class's defaults; nothing without a preview.
    virtual void InitObject(const Vec3& at) = 0;
    // The pick of the ground under the cursor.
    virtual uint32_t GetPickMode() const = 0;
    // The preview is about to become the new object (its edit has ended). Base: nothing.
    virtual void OnPlacing(Object* object);

    // The preview; null when there is none.
    Object* GetPreview() const;

protected:
    // Ends the preview's edit and deletes it (deferred when later is set); nothing without a preview.
    void DropPreview(bool later);

    ObjectHandle preview;
    // The preview's edit is open.
    bool previewEditing = false;
};
