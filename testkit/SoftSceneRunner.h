#pragma once

#include "platform/gfx/Image32.h"
#include "testkit/DeviceScenes.h"

// Renders a device scene on a fresh software device over the graphics layer's
// memory backend, whose view window has the scene's size, with fresh resource
// registries and the text layer's overlay font (which draws only while a Qt
// GUI application exists). The rest of the application's state is the caller's (tests
// reset it around each scene). An empty picture when the device cannot be
// made.
Image32 RenderSceneOnSoftwareDevice(const DeviceScene& scene);

// The device name in golden file names.
constexpr const char* kSoftwareDeviceName = "software";
