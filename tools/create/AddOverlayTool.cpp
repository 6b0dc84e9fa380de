/*
 * Fills the overlay preview from the class's defaults, and derives the default length from the
 * picture while the sides are kept in proportion. InitObject may force the preview to show in
 * perspective, so OnPlacing puts the default's own setting back on the object being placed.
 */
#include "tools/create/AddOverlayTool.h"

#include <cmath>

#include "app/document/ToolHost.h"
#include "objects/terrain/ground/Overlay.h"

AddOverlayTool::AddOverlayTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

void AddOverlayTool::InitObject(const Vec3& at)
{
    auto* overlay = dynamic_cast<Overlay*>(GetPreview());
    if (!overlay)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string texture = defaults.Text(Region::kPropMaterial);
    const float width = defaults.Number(Overlay::kPropWidth);
    const float length = defaults.Number(Overlay::kPropLength);
    const bool keepAspect = defaults.Flag(Overlay::kPropKeepAspect);
    // Seen in perspective the preview shows whatever the default says.
    const bool showInPersp = defaults.Flag(Overlay::kPropShowInPersp) || !ToolHost::Get().IsTopDown();
    const bool showInLiveview = defaults.Flag(Overlay::kPropShowInLiveview);
    overlay->Init(texture, at, width, length, keepAspect, showInPersp, showInLiveview, 0.0f);
    if (keepAspect) {
        // The ratio is asked for after Init has handed over the texture. A zero, negative or
        // non-finite ratio leaves the default length alone; width 6 at ratio 1.5 writes length 4.
        const float aspect = overlay->GetAspectRatio();
        if (std::isfinite(aspect) && aspect > 0.0f)
            WriteDefault(Overlay::kPropLength, defaults.Number(Overlay::kPropWidth) / aspect);
    }
}

void AddOverlayTool::OnPlacing(Object* object)
{
    if (auto* overlay = dynamic_cast<Overlay*>(object))
        overlay->SetPropertyText(Overlay::kPropShowInPersp, Defaults().Flag(Overlay::kPropShowInPersp) ? "1" : "0",
                                 nullptr);
}
