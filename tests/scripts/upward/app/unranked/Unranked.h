#pragma once

// A library folder the layers do not place.
#include "core/base/Control.h"
