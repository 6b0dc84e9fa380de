#pragma once

// A library file that includes the test kit: scripts/check-layers must refuse it.
#include "testkit/DeviceScenes.h"
