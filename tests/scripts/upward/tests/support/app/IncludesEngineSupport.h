#pragma once

// The application's test support stands on the engine's and on the document.
#include "app/document/Settings.h"
#include "tests/support/engine/EngineServices.h"
