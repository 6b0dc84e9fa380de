#pragma once

// The catalogue stands on the panels.
#include "ui/ModelPanel.h"
