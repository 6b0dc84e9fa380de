#pragma once

// The memory backend of the graphics layer: its API object (MemoryApi.h) and device
// (MemoryDevice.h).

#include "platform/gfx/memory/MemoryApi.h"
#include "platform/gfx/memory/MemoryDevice.h"
