#pragma once

#include <cstdint>

#include "core/math/Vec3.h"
#include "platform/seam/Seam.h"

class FontCache;

// What the drawing functions ask of the application while they draw: the scene's list of overlay
// lines (drawn as one coloured line list after the current tool and emptied every frame) and the
// application's font cache, which turns label texts into textures. The application installs its
// own host once its scene and font cache exist; until then (and in tests that install nothing) the
// default host answers as a program without either: overlay lines are dropped and no label is
// drawn.
class DrawHost : public Seam<DrawHost>
{
public:
    // Adds a line from `from` to `to` in the colour (ARGB) to the scene's overlay lines.
    virtual void AddLine(const Vec3& from, const Vec3& to, uint32_t color);
    // The application's font cache; null while there is none (labels then draw nothing).
    virtual FontCache* GetFontCache();
};

extern template class Seam<DrawHost>;
