#pragma once

// The document includes its own scene.
#include "app/document/Scene.h"
