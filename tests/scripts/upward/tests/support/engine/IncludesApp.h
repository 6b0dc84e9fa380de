#pragma once

// The engine's test support reaches the application above it.
#include "app/base/App.h"
