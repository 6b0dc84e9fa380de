#pragma once

#include <cstdint>
#include <functional>

#include "platform/gfx/Gfx.h"

// The API object of a backend (one reference), or null when the version is not D3D_SDK_VERSION.
// OpenGL when a 3.3 core context can be made; otherwise (no OpenGL, or no GUI application to make
// a context in) an API object that offers no device type (GetDeviceCaps and CreateDevice answer
// D3DERR_NOTAVAILABLE), as on a machine without usable hardware. Memory API objects made here
// present into Qt windows (QtPresenter).
GfxApi* GfxCreateApi(GfxBackend backend, uint32_t sdkVersion = D3D_SDK_VERSION);
// Tests: every GfxCreateApi call asks this factory instead while it is set (an empty function
// restores the backends).
void GfxSetApiFactory(std::function<GfxApi*(GfxBackend)> factory);
