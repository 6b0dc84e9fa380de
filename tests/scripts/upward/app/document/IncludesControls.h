#pragma once

// The document (no Qt Widgets) that includes the UI toolkit above it.
#include "app/controls/SkinButton.h"
