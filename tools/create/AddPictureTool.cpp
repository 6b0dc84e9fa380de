/*
 * Fills the picture preview from the class's defaults, and derives the default height from the
 * texture while the sides are kept in proportion.
 */
#include "tools/create/AddPictureTool.h"

#include <cmath>

#include "objects/plants/models/Picture.h"

AddPictureTool::AddPictureTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

void AddPictureTool::InitObject(const Vec3& at)
{
    auto* picture = dynamic_cast<Picture*>(GetPreview());
    if (!picture)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string texture = defaults.Text(Picture::kPropTexture);
    const float width = defaults.Number(Picture::kPropWidth);
    const float height = defaults.Number(Picture::kPropHeight);
    const float elevation = defaults.Number(Picture::kPropElevation);
    const bool keepAspect = defaults.Flag(Picture::kPropAspect);
    const bool facing = defaults.Flag(Picture::kPropFacing);
    const float tilt = defaults.Number(Picture::kPropTilt);
    picture->Init(texture, at, width, height, 0.0f, elevation, keepAspect, facing, tilt);
    if (keepAspect) {
        // The ratio is width over height, so width 3 at ratio 0.5 writes height 6. Only a finite
        // ratio above zero may divide; otherwise the default height stays as it was.
        const float aspect = picture->GetTextureAspect();
        if (std::isfinite(aspect) && aspect > 0.0f)
            WriteDefault(Picture::kPropHeight, defaults.Number(Picture::kPropWidth) / aspect);
    }
}
