#pragma once

// A family that includes an earlier family.
#include "objects/terrain/Terrain.h"
