#pragma once

// A file of a lower folder that includes a higher one: scripts/check-layers must refuse it.
#include "engine/device/Device.h"
