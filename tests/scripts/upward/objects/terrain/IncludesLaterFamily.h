#pragma once

// A family that includes a later family.
#include "objects/water/Pond.h"
