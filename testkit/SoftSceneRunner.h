#pragma once

#include <cstdint>

#include "platform/gfx/Image32.h"
#include "testkit/DeviceScenes.h"

// Renders a device scene on a fresh software device over the graphics layer's
// memory backend, whose view window has the scene's size, with fresh resource
// registries and the text layer's overlay font (which draws only while a Qt
// GUI application exists). The rest of the application's state is the caller's (tests
// reset it around each scene). An empty picture when the device cannot be
// made.
Image32 RenderSceneOnSoftwareDevice(const DeviceScene& scene);

// Makes the graphics layer's memory backend the one every device opens from now on, with a view window of
// width x height pixels (the software device takes its size from it).
void UseMemoryWindowOfSize(uint32_t width, uint32_t height);

// The device name in golden file names.
constexpr const char* kSoftwareDeviceName = "software";
