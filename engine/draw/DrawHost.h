#pragma once

#include <cstdint>

#include "core/math/Vec3.h"

class FontCache;

// What the drawing functions ask of the application while they draw: the scene's list of overlay
// lines (drawn as one coloured line list after the current tool and emptied every frame) and the
// application's font cache, which turns label texts into textures. The application installs its
// own host once its scene and font cache exist; until then (and in tests that install nothing) the
// default host answers as a program without either: overlay lines are dropped and no label is
// drawn.
class DrawHost
{
public:
    DrawHost() = default;
    DrawHost(const DrawHost&) = delete;
    DrawHost& operator=(const DrawHost&) = delete;
    virtual ~DrawHost();

    // The installed host, or the default host when none is installed.
    static DrawHost& Get();
    // Installs a host (null: the default host again) and answers the one installed before (null for
    // the default). The host must outlive its installation.
    static DrawHost* Install(DrawHost* host);

    // Adds a line from `from` to `to` in the colour (ARGB) to the scene's overlay lines.
    virtual void AddLine(const Vec3& from, const Vec3& to, uint32_t color);
    // The application's font cache; null while there is none (labels then draw nothing).
    virtual FontCache* GetFontCache();
};
