/*
 * Drops overlay lines and offers no font cache by default.
 */
#include "engine/draw/DrawHost.h"

template class Seam<DrawHost>;

void DrawHost::AddLine(const Vec3&, const Vec3&, uint32_t) {}

FontCache* DrawHost::GetFontCache()
{
    return nullptr;
}
