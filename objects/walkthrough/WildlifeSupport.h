#pragma once

#include "core/math/Vec3.h"

// The eye of the current view (the walker's during the walkthrough); false without a view.
bool ViewEye(Vec3& eye);
