#pragma once

#include "engine/draw/DrawHost.h"

// The application's answers to the drawing functions: overlay lines go to the current scene's list (dropped while
// there is none) and labels take their textures from the application's font cache.
class AppDrawHost : public DrawHost
{
public:
    void AddLine(const Vec3& from, const Vec3& to, uint32_t color) override;
    FontCache* GetFontCache() override;
};
