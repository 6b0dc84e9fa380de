#pragma once

// The OpenGL backend of the graphics layer: its API object (GlApi.h) and device (GlDevice.h).

#include "platform/gfx/gl/GlApi.h"
#include "platform/gfx/gl/GlDevice.h"
