/*
 * Supplies the fallback answers a program gets when no host of its own is installed. Most queries
 * return a fixed false or zero, while those that fill references or arrays write neutral values.
 * Nothing here keeps state, so calls may come in any order.
 */
#include "engine/device/RenderHost.h"

// The header declares this instantiation extern, so its one definition has to be emitted here.
template class Seam<RenderHost>;

bool RenderHost::IsWalkthroughRunning() const
{
    return false;
}

bool RenderHost::IsFrameSizingOrMoving() const
{
    return false;
}

bool RenderHost::HasSettings() const
{
    return false;
}

bool RenderHost::IsGammaEnabled() const
{
    return false;
}

void RenderHost::GetGammaPoints(float& blackPoint, float& whitePoint) const
{
    blackPoint = 0.0f;
    whitePoint = 1.0f;
}

Vec3 RenderHost::GetSunDirection() const
{
    return {0.0f, -1.0f, 0.0f};
}

bool RenderHost::IsBackPictureEnabled() const
{
    return false;
}

void RenderHost::GetLightColors(float ambient[3], float diffuse[3]) const
{
    for (int i = 0; i < 3; ++i) {
        ambient[i] = 0.5f;
        diffuse[i] = 0.5f;
    }
}

void RenderHost::GetEnvironmentMap(CubeTexture*& cube, Texture*& texture) const
{
    // Both pointers are written, so a caller never reads what its variables held before.
    cube = nullptr;
    texture = nullptr;
}

bool RenderHost::GetWindowScreenRect(GfxWindow, GfxRect&) const
{
    // The rectangle stays untouched, so the caller must test the result before reading it.
    return false;
}

bool RenderHost::GetFullscreenResolution(int32_t&, int32_t&) const
{
    return false;
}

bool RenderHost::IsAntiAliasingEnabled() const
{
    return false;
}

bool RenderHost::IsAnisotropicFilteringEnabled() const
{
    return false;
}

bool RenderHost::IsWireframeEnabled() const
{
    return false;
}

void RenderHost::DrawSceneObjects(DrawContext&) {}

bool RenderHost::RenderFrame()
{
    return false;
}

bool RenderHost::IsFrameRateShown() const
{
    return false;
}

bool RenderHost::GetFrameStatistics(uint32_t&, uint32_t&, uint32_t&) const
{
    return false;
}

void RenderHost::ResetFrameCount() {}

int32_t RenderHost::GetSoftwareThreads() const
{
    return 0;
}
